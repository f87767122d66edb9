// Waiting for long server operations against the test server: notes, the
// end and its outcome, ends that arrive while the request is still being
// sent, aborts by the seq of each request, and the abort time-outs.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/res/serveropres.h"
#include "common/serveroperation.h"
#include "platform/qt/dlgtemplate.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "operationfixture.h"
#include "pumpingmodal.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"

namespace {

class ServerOperation : public ServerOperationFixture {
protected:
  // The seq of every recorded abort request, in order.
  std::vector<std::string> abortSeqs() {
    std::vector<std::string> out;
    for (auto &r : server.Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      if (!s) continue;
      nxset_addref(s);
      NxSet *sub = s->Find(NxAtom("subject"));
      NxSet *body = s->Find(NxAtom("body"));
      NxSet *seq = body ? body->Find(NxAtom("seq")) : nullptr;
      if (sub && std::string(sub->Name().Text()) == "abort-command") out.push_back(seq ? seq->Name().Text() : "-");
      nxset_release(s);
    }
    return out;
  }
  // Handles every message waiting now (timers included).
  static void pump() {
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  }
  int sendPlain(const char *subject) {
    NxSet *body = new NxSet(NxAtom("body"));
    int rc = session->SendCommand(subject, body, nullptr, 1, 1, 0, 1);
    nxset_release(body);
    return rc;
  }
};

// The outcomes of operations that end by themselves: the dialog waits for the
// end the server pushes after its reply, or ends at once when the end came
// while the request was being sent.
TEST_F(ServerOperation, OutcomesNotesAndResultsOfOperationsThatEnd) {
  struct Case {
    const char *what;
    const char *setup;  // an operation rule, or "rule ..." for an end pushed before the reply
    int flags;
    UINT defaultText;
    NxOperationOutcome outcome;
    const char *text;
    int error;
    const char *notes;
    const char *message;  // the box after the end
    bool endedAtOnce;     // the dialog never waited
  } cases[] = {
      {"done ok with notes in order", "operation subject=verify-filter notes=one%0A,two%0A,three end=ok result=fine",
       0, 0, NX_OPERATION_OK, "fine", 0, "one\r\ntwo\r\nthree", nullptr, false},
      {"failed", "operation subject=verify-filter end=failed error=line%201%0Aline%202", 0, 0, NX_OPERATION_FAILED,
       "line 1\r\nline 2", 1, "", nullptr, false},
      {"done without result, no default text", "operation subject=verify-filter end=ok",
       COperationResultHandler::END_ON_SUCCESS, 0, NX_OPERATION_OK, "", 0, "", nullptr, false},
      {"done without result takes the default text", "operation subject=verify-filter end=ok",
       COperationResultHandler::END_ON_SUCCESS, 269, NX_OPERATION_OK, "Copy Done", 0, "", nullptr, false},
      {"a message after the end", "operation subject=verify-filter end=ok result=r message=see%20log",
       COperationResultHandler::END_ON_SUCCESS, 0, NX_OPERATION_OK, "r", 0, "", "see log", false},
      {"True in other letters is a failure",
       "rule subject=verify-filter notify=operation-done notifybody=(body%20:operation-ok%20(True)%20:error%20(x))", 0,
       0, NX_OPERATION_FAILED, "x", 1, "", nullptr, true},
      {"done during the send", "rule subject=verify-filter notify=operation-done notifybody=(body%20:operation-ok%20(true))",
       0, 0, NX_OPERATION_OK, "", 0, "", nullptr, true},
      {"aborted during the send", "rule subject=verify-filter notify=operation-aborted", 0, 0, NX_OPERATION_CLOSED, "", 0,
       "", nullptr, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    boxes.Clear();
    ASSERT_EQ("ok", server.Command("clear-rules"));
    ASSERT_EQ("ok", server.Command(k.setup));
    if (k.message) boxes.Answer(IDOK);
    CServerOperationDlg dialog("Verifying", nullptr, "abort-command");
    COperationResultHandler done(session.get(), &dialog, k.flags, 0, 0, k.defaultText);
    COperationNoteHandler notes(session.get(), nullptr);
    PumpingModal modal;
    bool waited = false;  // the modal run started at all
    modal.onShow = [&](CWnd *w) {
      waited = !dialog.IsEnded();
      while (!dialog.IsEnded() && dialog.m_state != CServerOperationDlg::STATE_DONE)
        if (!NxPumpMessage(NX_MSG_ALL)) NxWaitMessage(NX_MSG_ALL, -1);
      if (!dialog.IsEnded()) {
        // Done and waiting for the user: the button reads Close.
        CString t;
        w->GetDlgItemText(IDC_OPERATION_BUTTON, t);
        EXPECT_STREQ("&Close", t);
        dialog.OnAbortOrClose();
      }
    };
    NxSet *body = new NxSet(NxAtom("body"));
    EXPECT_EQ(k.outcome, RunServerOperation(dialog, done, "verify-filter", body));
    nxset_release(body);
    EXPECT_EQ(!k.endedAtOnce, waited);
    EXPECT_STREQ(k.text, done.m_resultText);
    EXPECT_EQ(k.error, done.m_error);
    EXPECT_STREQ(k.notes, notes.m_noteText);
    ASSERT_EQ(k.message ? 1u : 0u, boxes.Shown().size());
    if (k.message) {
      EXPECT_EQ(k.message, boxes.Shown()[0].text);
    }
    EXPECT_EQ(0u, dialog.RunningCount());
  }
}

TEST_F(ServerOperation, ARefusedRequestShowsNoWaitAndKeepsTheServersText) {
  ASSERT_EQ("ok", server.Command("operation subject=install-filter reply=error"));
  boxes.Answer(IDOK);
  CServerOperationDlg dialog("Installing", nullptr, "abort-command");
  COperationResultHandler done(session.get(), &dialog, 0);
  PumpingModal modal;
  NxSet *body = new NxSet(NxAtom("body"));
  EXPECT_EQ(NX_OPERATION_NOT_STARTED, RunServerOperation(dialog, done, "install-filter", body));
  nxset_release(body);
  EXPECT_TRUE(modal.shown.empty());
  EXPECT_STREQ("refused", done.m_resultText);
  EXPECT_EQ(1, done.m_error);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("refused", boxes.Shown()[0].text);
}

// The request answered only after its time-out: a refusal ends the wait
// window at once, as a refusal in time does (no operation ran, the
// server's words told and kept); an acceptance leaves the window waiting
// for the operation's end.
TEST_F(ServerOperation, ALateAnswerToTheRequestEndsTheWaitOnlyWhenItRefuses) {
  struct Case {
    const char *what;
    const char *rule;
    NxOperationOutcome outcome;
    bool endedByTheAnswer;  // the window ended without the person
    const char *text;
    const char *told;  // the box after the time-out's own (null: none)
  } cases[] = {
      {"refused late", "rule subject=verify-filter status=error code=9 errtext=Not%20now mode=hold",
       NX_OPERATION_NOT_STARTED, true, "Not now", "Not now"},
      {"accepted late: the end decides", "operation subject=verify-filter end=control result=fine",
       NX_OPERATION_OK, false, "fine", nullptr},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    boxes.Clear();
    ASSERT_EQ("ok", server.Command("clear-rules"));
    ASSERT_EQ("ok", server.Command("clear-requests"));
    ASSERT_EQ("ok", server.Command(k.rule));
    // The accepted one is held by holding everything while it is sent.
    const bool accepted = k.outcome == NX_OPERATION_OK;
    if (accepted) {
      ASSERT_EQ("ok", server.Command("holdall on"));
    }
    boxes.Answer(IDOK);  // the time-out's
    if (k.told)
      boxes.Answer(IDOK);
    bool moved = false;
    NxSetIdleHandler([&](LONG) {
      if (!moved) {
        server.WaitRequests(1);
        moved = true;
        clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
      }
      return FALSE;
    });
    CServerOperationDlg dialog("Verifying", nullptr, "abort-command");
    COperationResultHandler done(session.get(), &dialog, COperationResultHandler::END_ON_SUCCESS);
    PumpingModal modal;
    bool endedByTheAnswer = false;
    modal.onShow = [&](CWnd *) {
      NxSetIdleHandler(nullptr);
      if (accepted) {
        ASSERT_EQ("ok", server.Command("holdall off"));
      }
      ASSERT_EQ("ok", server.Command("release"));
      // The server answers in order: once a later request is answered, the
      // late answer has been read.
      ASSERT_EQ(0, sendPlain("fetch-nxversion"));
      pump();
      endedByTheAnswer = dialog.IsEnded();
      if (accepted && !dialog.IsEnded()) {
        ASSERT_EQ("ok 1", server.Command("opend"));
      } else if (!dialog.IsEnded()) {
        dialog.EndDialog(IDCANCEL);  // the person's Esc
      }
    };
    NxSet *body = new NxSet(NxAtom("body"));
    EXPECT_EQ(k.outcome, RunServerOperation(dialog, done, "verify-filter", body));
    nxset_release(body);
    NxSetIdleHandler(nullptr);
    EXPECT_EQ(k.endedByTheAnswer, endedByTheAnswer);
    EXPECT_STREQ(k.text, done.m_resultText);
    EXPECT_EQ(accepted ? 0 : 1, done.m_error);
    ASSERT_EQ(boxes.Shown().size(), k.told ? 2u : 1u);
    if (k.told)
      EXPECT_EQ(boxes.Shown()[1].text, k.told);
    EXPECT_EQ(0u, dialog.RunningCount());
  }
}

// A caller that registered nothing still gets the wait window: it brings its
// own templates (else the wait ended at once, reported as closed).
TEST_F(ServerOperation, TheWaitWindowBringsItsOwnTemplates) {
  NxClearDialogTemplates();
  ASSERT_EQ("ok", server.Command("operation subject=verify-filter end=ok result=fine"));
  CServerOperationDlg dialog("Verifying", nullptr, "abort-command");
  COperationResultHandler done(session.get(), &dialog, COperationResultHandler::END_ON_SUCCESS, 0, 0, 0);
  PumpingModal modal;
  bool waited = false;
  modal.onShow = [&](CWnd *) {
    waited = true;
    while (!dialog.IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL)) NxWaitMessage(NX_MSG_ALL, -1);
  };
  NxSet *body = new NxSet(NxAtom("body"));
  EXPECT_EQ(NX_OPERATION_OK, RunServerOperation(dialog, done, "verify-filter", body));
  nxset_release(body);
  EXPECT_TRUE(waited);
  EXPECT_STREQ("fine", done.m_resultText);
}

// Abort names the operation's own request, also when another request went
// out after it; the server's answer decides how the dialog ends.
TEST_F(ServerOperation, AbortNamesTheOperationsRequestAndEndsByTheAnswer) {
  struct Case {
    const char *what;
    const char *abort;
    NxOperationOutcome outcome;
    bool box;
  } cases[] = {
      {"accepted", "ok", NX_OPERATION_ABORTED, false},
      {"refused: ends at once, state 0", "refuse", NX_OPERATION_CLOSED, true},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    boxes.Clear();
    ASSERT_EQ("ok", server.Command("clear-requests"));
    ASSERT_EQ("ok", server.Command(std::string("operation subject=view-filter end=never abort=") + k.abort));
    if (k.box) boxes.Answer(IDOK);
    CServerOperationDlg dialog("Viewing", nullptr, "abort-command");
    COperationResultHandler done(session.get(), &dialog, 0);
    PumpingModal modal;
    int opSeq = 0;
    modal.onShow = [&](CWnd *) {
      opSeq = session->GetSequence();
      ASSERT_EQ(0, sendPlain("fetch-nxversion"));  // an unrelated request in between
      dialog.OnAbortOrClose();
    };
    NxSet *body = new NxSet(NxAtom("body"));
    EXPECT_EQ(k.outcome, RunServerOperation(dialog, done, "view-filter", body));
    nxset_release(body);
    EXPECT_EQ(std::vector<std::string>{std::to_string(opSeq)}, abortSeqs());
    EXPECT_EQ(k.box ? 1u : 0u, boxes.Shown().size());
    EXPECT_EQ(0u, dialog.m_abortTimer);
  }
}

// Without an answer to the abort the operation dialog ends after 60 s.
TEST_F(ServerOperation, AnUnansweredAbortEndsTheDialogAfterSixtySeconds) {
  ASSERT_EQ("ok", server.Command("operation subject=verify-filter end=never abort=ignore"));
  CServerOperationDlg dialog("Verifying", nullptr, "abort-command");
  COperationResultHandler done(session.get(), &dialog, 0);
  PumpingModal modal;
  bool endedEarly = true;
  modal.onShow = [&](CWnd *w) {
    dialog.OnAbortOrClose();
    EXPECT_FALSE(w->GetDlgItem(IDC_OPERATION_BUTTON)->IsWindowEnabled());
    dialog.OnAbortOrClose();  // aborting already: nothing more is sent
    clock.Advance(59999);
    pump();
    endedEarly = dialog.IsEnded();
    clock.Advance(1);
  };
  NxSet *body = new NxSet(NxAtom("body"));
  EXPECT_EQ(NX_OPERATION_ABORTED, RunServerOperation(dialog, done, "verify-filter", body));
  nxset_release(body);
  EXPECT_FALSE(endedEarly);
  EXPECT_EQ(1u, abortSeqs().size());
}

// The report window of several requests: one abort each for those still
// running; an aborted one ends like a done one; Close once none runs, else
// the 30 s time-out ends the window.
TEST_F(ServerOperation, TheReportAbortsEveryRunningRequestAndEndsByTheLastOrItsTimeOut) {
  struct Case {
    const char *what;
    const char *secondAbort;
    bool closeAfter;  // the button turns to Close
  } cases[] = {{"both aborted", "ok", true}, {"the second ignores it", "ignore", false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    ASSERT_EQ("ok", server.Command("clear-requests"));
    ASSERT_EQ("ok", server.Command("operation subject=install-filter match=gw1 end=never abort=ok"));
    ASSERT_EQ("ok", server.Command("operation subject=install-filter match=gw2 end=control abort=" +
                                   std::string(k.secondAbort)));
    ASSERT_EQ("ok", server.Command("operation subject=install-filter match=gw3 end=ok"));
    COperationReportDlg report(COperationReportDlg::MODE_ABORT, nullptr, "abort-command");
    CReportAbortHandler aborted(session.get(), &report);
    std::vector<std::string> seqs;
    for (const char *target : {"gw1", "gw2", "gw3"}) {
      NxSet *body = new NxSet(NxAtom("body"));
      body->Add(NxAtom("target"), new NxSet(NxAtom(target)));
      report.AddRequest(session->GetSequence() + 1);
      seqs.push_back(std::to_string(session->GetSequence() + 1));
      ASSERT_EQ(0, session->SendCommand("install-filter", body, nullptr, 1, 1, 0, 1));
      nxset_release(body);
    }
    report.RequestEnded(std::stoi(seqs[2]));  // gw3 ended by itself
    PumpingModal modal;
    std::string button;
    bool endedEarly = true;
    modal.onShow = [&](CWnd *w) {
      report.OnButton();
      pump();
      CString t;
      w->GetDlgItemText(IDC_OPERATION_BUTTON, t);
      button = t.GetString();
      if (k.closeAfter) {
        EXPECT_TRUE(w->GetDlgItem(IDC_OPERATION_BUTTON)->IsWindowEnabled());
        clock.Advance(30000);  // no time-out runs any more
        pump();
        endedEarly = report.IsEnded();
        report.OnButton();
      } else {
        clock.Advance(29999);
        pump();
        endedEarly = report.IsEnded();
        clock.Advance(1);
      }
    };
    report.DoModal();
    EXPECT_EQ((std::vector<std::string>{seqs[0], seqs[1]}), abortSeqs());
    EXPECT_FALSE(endedEarly);
    EXPECT_EQ(k.closeAfter ? "&Close" : "&Abort", button);
    EXPECT_EQ(k.closeAfter ? 0u : 1u, report.RunningCount());
    ASSERT_EQ("ok", server.Command("clear-rules"));
    server.Command("opend");
  }
}

}  // namespace
