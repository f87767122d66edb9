/*
 * Waits for operations that the server finishes after answering the request, and stops them on
 * demand. Notification handlers read what arrives, strike the ended request from the dialog's
 * running list, and then end the dialog or change its button. Control also runs the other way: the
 * button sends the aborts and starts a timer, so a missing answer cannot hold the window open. An
 * end may come before the window exists, so the waiting dialog keeps it as pending flags that
 * OnInitDialog acts on. Handlers hold plain pointers to their dialog, which must outlive them.
 */
#include "common/serveroperationdlg.h"

#include <cstring>
#include <string>

#include "common/nxedtext.h"
#include "common/nxobjstore.h"
#include "common/res/serveropres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dlgtemplate.h"

namespace {

// Null covers a null set, a missing key and a value without text alike, so a lookup in a body that
// was not found needs no check of its own.
const char *attrText(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

void showStatus(UINT id) {
  if (!id)
    return;
  if (CNxObjectStore *store = GetObjectStore())
    if (CStatusHandler *handler = store->GetStatusHandler())
      handler->ShowStatus(id);
}

}  // namespace

bool SendAbortCommand(const char *subject, int seq) {
  CNxSession *session = GetSession();
  if (!session)
    return false;
  NxSet *body = new NxSet(NxAtom("body"));
  // Must be read before the send, which takes the next number: after command 41 the body names 41,
  // while the abort itself goes out as 42.
  if (seq < 0)
    seq = session->GetSequence();
  body->Add(NxAtom("seq"), new NxSet(NxAtom(std::to_string(seq).c_str())));
  NxSet *reply = nullptr;
  int rc = session->SendCommand(subject, body, &reply, 1, 1, 0, 1);
  nxset_release(body);
  // A send without error is not enough: without a reply whose status is ok, the caller treats the
  // abort as not sent.
  bool ok = rc == 0 && reply && session->CheckReplyStatus(reply, 0) == 0;
  if (reply)
    nxset_release(reply);
  return ok;
}

void COperationRequests::RequestEnded(int seq) {
  if (seq < 0) {
    m_running.clear();
    return;
  }
  // A number not in the list changes nothing. m_tracked stays true when the list runs empty, so a
  // later SendAborts sends nothing instead of aborting the session's last command.
  std::erase(m_running, seq);
}

bool COperationRequests::SendAborts(const char *subject) {
  if (!m_tracked)
    return SendAbortCommand(subject);
  bool sent = false;
  // A copy: a notification handled while an abort waits for its reply may
  // end a request.
  const std::vector<int> running = m_running;
  // One failure does not stop the loop: with 7 and 9 running and only the abort for 9 accepted,
  // both are tried and the result is true.
  for (int seq : running)
    if (SendAbortCommand(subject, seq))
      sent = true;
  return sent;
}

int NotificationSeq(NxSet *notification) {
  const char *seq = attrText(notification, "seq");
  if (!seq || !*seq)
    return -1;
  char *end = nullptr;
  long v = strtol(seq, &end, 10);
  // The whole text must be a number that fits an int: "12" gives 12, while "12x" and "-3" give -1.
  // RequestEnded takes -1 as the end of every request, so a malformed number never leaves one
  // running.
  return (*end || v < 0 || v > 0x7fffffff) ? -1 : int(v);
}

CServerOperationDlg::CServerOperationDlg(UINT descriptionId, CWnd *parent, const char *abortSubject)
    : CDialog(IDD_SERVER_OPERATION, parent), m_abortSubject(abortSubject) {
  // Shared by every program and many callers: the window brings its own templates
  // and strings, so no caller can forget them and have the wait fail without a word.
  NxAddServerOperationResources();
  // Comes after the registration above, because the description may be one of the strings it
  // brings.
  AfxLoadString(descriptionId, m_description);
}

CServerOperationDlg::CServerOperationDlg(const char *description, CWnd *parent, const char *abortSubject)
    : CDialog(IDD_SERVER_OPERATION, parent), m_description(description), m_abortSubject(abortSubject) {
  NxAddServerOperationResources();
}

BOOL CServerOperationDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_description.IsEmpty())
    SetDlgItemText(IDC_OPERATION_TEXT, m_description);
  // SetDone ran without a window and could not reach the button, so it is repeated now that the
  // controls exist.
  if (m_donePending)
    SetDone();
  // The operation ended while its request was still on its way: nothing to wait for.
  if (m_endPending)
    EndDialog(IDOK);
  return TRUE;
}

void CServerOperationDlg::SetText(const char *text) {
  m_description = text;
  if (m_hWnd)
    SetDlgItemText(IDC_OPERATION_TEXT, text);
}

void CServerOperationDlg::SetTextId(UINT id) {
  CString text;
  AfxLoadString(id, text);
  SetText(text);
}

void CServerOperationDlg::SetDone() {
  m_state = STATE_DONE;
  if (!m_hWnd) {
    m_donePending = true;
    m_endPending = true;
    return;
  }
  CString close;
  AfxLoadString(501, close);
  if (CWnd *button = GetDlgItem(IDC_OPERATION_BUTTON)) {
    button->SetWindowText(close);
    button->EnableWindow(TRUE);
  }
}

// Leaves m_state alone, since callers read the outcome from it: whoever ends the wait for another
// reason sets the state first.
void CServerOperationDlg::EndOperation() {
  if (m_abortTimer) {
    KillTimer(m_abortTimer);
    m_abortTimer = 0;
  }
  if (!m_hWnd) {
    m_endPending = true;
    return;
  }
  EndDialog(IDOK);
}

void CServerOperationDlg::OnAbortOrClose() {
  if (m_state == STATE_DONE) {
    EndDialog(IDOK);
  } else if (m_state == STATE_RUNNING) {
    // Disabled before sending, because messages can be handled while an abort waits for its reply,
    // and a second click would send the aborts again.
    if (CWnd *button = GetDlgItem(IDC_OPERATION_BUTTON))
      button->EnableWindow(FALSE);
    // Started before the aborts go out, so the time spent on their replies counts too; the default
    // of 60000 ms allows one minute from the click.
    m_abortTimer = SetTimer(1, UINT(m_abortTimeoutMs));
    // When no abort is accepted, the window closes at once. A state still at STATE_RUNNING is then
    // reported by RunServerOperation as NX_OPERATION_CLOSED, not as an abort.
    if (SendAborts(m_abortSubject))
      m_state = STATE_ABORT_SENT;
    else
      EndOperation();
  }
}

BOOL CServerOperationDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_OPERATION_BUTTON) {
    OnAbortOrClose();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

// The id can be ignored, as the abort time-out is the one timer set here. After a sent abort the
// state remains STATE_ABORT_SENT, so a time-out still counts as aborted.
void CServerOperationDlg::OnTimer(UINT_PTR) { EndOperation(); }

COperationResultHandler::COperationResultHandler(CNxSession *session, CServerOperationDlg *dialog, int flags,
                                                 UINT successId, UINT errorId, UINT defaultTextId)
    : CNxNotifyHandler(session, "operation-done"), m_dialog(dialog), m_flags(flags), m_successId(successId),
      m_errorId(errorId), m_defaultTextId(defaultTextId) {}

COperationResultHandler::~COperationResultHandler() {
  if (m_result)
    nxset_release(m_result);
}

NxSet *COperationResultHandler::TakeResult() {
  NxSet *r = m_result;
  // Cleared so that the destructor does not release a set the caller now owns.
  m_result = nullptr;
  return r;
}

void COperationResultHandler::OnNotification(NxSet *set) {
  m_dialog->RequestEnded(NotificationSeq(set));
  NxSet *body = set ? set->Find(NxAtom("body")) : nullptr;
  const char *ok = attrText(body, "operation-ok");
  // Success needs the exact text "true"; a missing body or flag counts as failure, with whatever
  // error text there is.
  if (!ok || strcmp(ok, "true") != 0) {
    AppendSplitLines(m_resultText, attrText(body, "error"));
    m_error = 1;
    m_dialog->m_state = CServerOperationDlg::STATE_DONE;
    m_dialog->EndOperation();
    showStatus(m_errorId);
    return;
  }
  showStatus(m_successId);
  // body cannot be null here, because the flag tested above was read from it.
  NxSet *result = body->Find(NxAtom("result"));
  if (result) {
    // A plain value is its text; a structured result its set text.
    const char *t = result->Count() == 0 ? result->Name().Text() : nxset_to_string(nullptr, 0, result);
    m_resultText += t ? t : "";
    m_error = 0;
  } else if (m_defaultTextId) {
    CString text;
    AfxLoadString(m_defaultTextId, text);
    m_resultText += text;
  }
  if (m_flags & END_ON_SUCCESS) {
    m_dialog->m_state = CServerOperationDlg::STATE_DONE;
    m_dialog->EndOperation();
  } else {
    // Without END_ON_SUCCESS the window stays open with the outcome in it until the user presses
    // Close.
    if (m_defaultTextId)
      m_dialog->SetTextId(m_defaultTextId);
    m_dialog->SetDone();
  }
  if ((m_flags & KEEP_RESULT) && result) {
    // A second notification would otherwise leak the set kept from the first.
    if (m_result)
      nxset_release(m_result);
    // The extra reference keeps the result alive after the notification that carries it is
    // released.
    m_result = nxset_addref(result);
  }
  // Comes last, as the box runs a message loop of its own: by then the state, text and kept result
  // are all in place.
  if (const char *message = attrText(body, "message"))
    AfxMessageBox(message, MB_OK);
}

COperationAbortHandler::COperationAbortHandler(CNxSession *session, CServerOperationDlg *dialog)
    : CNxNotifyHandler(session, "operation-aborted"), m_dialog(dialog) {}

void COperationAbortHandler::OnNotification(NxSet *set) {
  m_dialog->RequestEnded(NotificationSeq(set));
  m_dialog->EndOperation();
}

CReportAbortHandler::CReportAbortHandler(CNxSession *session, COperationReportDlg *dialog)
    : CNxNotifyHandler(session, "operation-aborted"), m_dialog(dialog) {}

void CReportAbortHandler::OnNotification(NxSet *set) {
  m_dialog->RequestEnded(NotificationSeq(set));
  // The report may cover several operations, so the button waits for the last of them; a
  // notification without a number empties the list at once.
  if (m_dialog->RunningCount() != 0)
    return;
  // Nothing left to abort: the abort's time-out has nothing to end.
  if (m_dialog->m_abortTimer && m_dialog->m_hWnd) {
    m_dialog->KillTimer(m_dialog->m_abortTimer);
    m_dialog->m_abortTimer = 0;
  }
  m_dialog->SetButtonMode(COperationReportDlg::MODE_CLOSE);
}

COperationNoteHandler::COperationNoteHandler(CNxSession *session, CDialog *dialog)
    : CNxNotifyHandler(session, "operation-note"), m_dialog(dialog) {}

void COperationNoteHandler::OnNotification(NxSet *set) {
  NxSet *body = set ? set->Find(NxAtom("body")) : nullptr;
  const char *note = attrText(body, "note");
  if (!note)
    return;
  AppendSplitLines(m_noteText, note);
  // The waiting window shows the newest note, so the user sees the run move.
  auto *wait = dynamic_cast<CServerOperationDlg *>(m_dialog);
  if (wait && wait->m_hWnd) {
    CString line(note);
    // Trims only the line on show; m_noteText keeps the note's line ends, so that the next note
    // starts on its own line.
    line.TrimRight();
    wait->SetText(line);
  }
}

COperationReportDlg::COperationReportDlg(int buttonMode, CWnd *parent, const char *abortSubject)
    : CDialog(IDD_OPERATION_REPORT, parent), m_buttonMode(buttonMode), m_abortSubject(abortSubject) {
  NxAddServerOperationResources();
}

BOOL COperationReportDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_caption.IsEmpty())
    SetWindowText(m_caption);
  // Applied again because a mode set before the window existed was only remembered.
  SetButtonMode(m_buttonMode);
  return TRUE;
}

void COperationReportDlg::DoDataExchange(CDataExchange *dx) {
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_REPORT_TEXT, m_reportText);
}

void COperationReportDlg::SetButtonMode(int mode) {
  m_buttonMode = mode;
  CWnd *button = m_hWnd ? GetDlgItem(IDC_OPERATION_BUTTON) : nullptr;
  if (!button)
    return;
  if (mode == MODE_ABORTING) {
    button->EnableWindow(FALSE);
    return;
  }
  CString text;
  AfxLoadString(mode == MODE_ABORT ? 506 : 501, text);
  button->SetWindowText(text);
  button->EnableWindow(TRUE);
}

CWnd *COperationReportDlg::AppendText(const char *text) {
  // Stored even without a window, so text that arrives early is not lost.
  AppendSplitLines(m_reportText, text);
  if (!m_hWnd)
    return nullptr;
  UpdateData(FALSE);
  return GetDlgItem(IDC_REPORT_TEXT);
}

void COperationReportDlg::End() {
  if (m_abortTimer) {
    KillTimer(m_abortTimer);
    m_abortTimer = 0;
  }
  EndDialog(IDOK);
}

void COperationReportDlg::OnButton() {
  if (m_buttonMode == MODE_CLOSE) {
    End();
  } else if (m_buttonMode == MODE_ABORT) {
    // Runs before the aborts are sent and closes the report after 30 seconds, unless
    // CReportAbortHandler stops it first. In MODE_ABORTING a click does nothing.
    m_abortTimer = SetTimer(1, 30000);
    if (SendAborts(m_abortSubject))
      SetButtonMode(MODE_ABORTING);
    else
      End();
  }
}

BOOL COperationReportDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_OPERATION_BUTTON) {
    OnButton();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void COperationReportDlg::OnTimer(UINT_PTR) { End(); }

BOOL COperationReportDlg::PreTranslateMessage(MSG *msg) {
  if (msg->message == WM_KEYDOWN && msg->wParam == VK_RETURN) {
    if (m_buttonMode == MODE_CLOSE)
      End();
    // Swallowed in every mode, since Enter passed on could press the dialog's default button.
    return TRUE;
  }
  return CDialog::PreTranslateMessage(msg);
}
