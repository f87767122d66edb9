#include "common/serveroperation.h"

#include <optional>

#include "common/latework.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

NxOperationOutcome RunServerOperation(CServerOperationDlg &dialog, COperationResultHandler &done,
                                      const char *subject, NxSet *body, bool endOnSilence) {
  CNxSession *session = GetSession();
  if (!session) {
    done.m_error = 1;
    return NX_OPERATION_NOT_STARTED;
  }
  COperationAbortHandler aborted(session, &dialog);
  // The number the request is about to get: an end arriving during the
  // send already names it.
  const int number = session->GetSequence() + 1;
  dialog.AddRequest(number);
  // Refused after its time-out: the operation never started, and no end
  // of it will come. The window stops waiting, and what the server said
  // is told once it has gone, as a refusal in time is.
  struct LateRefusal {
    CNxSession *session;
    int number;
    bool heard = false;
    CString reason;
    ~LateRefusal() { session->ForgetLateWatch(number); }
  } late{session, number, false, CString()};
  // While the window waits for the answer that did not come in time, the
  // status bar says so.
  std::optional<NxLateAnswerAwaited> awaited;
  session->WatchLateReply(number, subject, [&late, &dialog, &awaited, session](NxSet *reply) {
    awaited.reset();
    // Answered after all: what the work sends next need not go behind a
    // silence. Accepted, the operation runs, and its end says how it went.
    session->NoteLateAnswerTaken(late.number);
    if (session->CheckReplyStatus(reply, 0) == 0)
      return false;
    late.heard = true;
    NxSet *text = reply->Find(NxAtom("error-text"));
    if (text && text->Name().Text())
      late.reason = text->Name().Text();
    dialog.RequestEnded(late.number);
    dialog.EndOperation();
    return true;
  });
  auto refusedLate = [&] {
    done.m_resultText = late.reason;
    done.m_error = 1;
    session->TellLateRefusal(subject, late.reason.GetString());
    return NX_OPERATION_NOT_STARTED;
  };
  NxSet *reply = nullptr;
  int rc = session->SendCommand(subject, body, &reply, 1, 1, 0, 1);
  bool refused = rc != 0 && rc != NX_RESULT_NO_REPLY && rc != NX_RESULT_MISMATCH && reply;
  if (refused) {
    NxSet *text = reply->Find(NxAtom("error-text"));
    if (text && text->Name().Text())
      done.m_resultText = text->Name().Text();
    done.m_error = 1;
    dialog.RequestEnded(-1);
  }
  if (reply)
    nxset_release(reply);
  if (refused)
    return NX_OPERATION_NOT_STARTED;
  // The connection went while the request was out: its close has been told,
  // and no end of the operation can come on it now. No window waits for one.
  if (session->IsClosed())
    return NX_OPERATION_CLOSED;
  // Unanswered in a piece of work that knows it (a run): the person has
  // heard that the server does not answer, and a window waiting for the end
  // of an operation the server may never have started, whose end nobody
  // would take, would wait on a silence. Its abort goes out, as the
  // window's Abort sends it, and the wait ends: what the server did is not
  // known.
  if (endOnSilence && rc == NX_RESULT_NO_REPLY && session->IsRunUnanswered() &&
      dialog.m_state == CServerOperationDlg::STATE_RUNNING) {
    dialog.SendAborts(dialog.m_abortSubject);
    return NX_OPERATION_CLOSED;
  }
  // Refused late already (while the person read that no answer came).
  if (late.heard)
    return refusedLate();
  if (rc == NX_RESULT_NO_REPLY)
    awaited.emplace();
  dialog.DoModal();
  awaited.reset();
  if (late.heard)
    return refusedLate();
  switch (dialog.m_state) {
  case CServerOperationDlg::STATE_DONE:
    return done.m_error ? NX_OPERATION_FAILED : NX_OPERATION_OK;
  case CServerOperationDlg::STATE_ABORT_SENT:
    return NX_OPERATION_ABORTED;
  default:
    return NX_OPERATION_CLOSED;
  }
}
