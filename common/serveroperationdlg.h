// Waiting for an operation that runs on the management server: the request
// starts it, and the server reports its end later as notifications on the
// same connection ("operation-done", "operation-aborted"). The caller shows
// the modal operation dialog (template 224) with its Abort button while the
// handlers below wait for those notifications and end it.
//
// The recipe: build the body; construct the dialog, then the result and
// abort handlers bound to it (they register at once, so a notification that
// comes while the request is being sent already finds them); send the
// request; run the dialog modally; read the outcome from the dialog's state
// and the result handler; destroy the handlers.
#pragma once

#include "common/nxsession.h"
#include "common/res/serveropres.h"
#include "platform/qt/dialog.h"

constexpr UINT IDD_SERVER_OPERATION = 224;
constexpr int IDC_OPERATION_BUTTON = 1105;
constexpr int IDC_OPERATION_TEXT = 1106;
constexpr UINT IDD_OPERATION_REPORT = 225;
constexpr int IDC_REPORT_TEXT = 1107;

#include <vector>

class COperationReportDlg;

// Sends the abort request (subject) for the operation that request seq
// started (seq < 0: the session's last numbered command); true when the
// reply's status is ok.
bool SendAbortCommand(const char *subject, int seq = -1);

// The requests whose operations a dialog waits for, by seq: Abort stops
// each one still running, not merely the last command the session sent.
class COperationRequests {
public:
  void AddRequest(int seq) {
    m_running.push_back(seq);
    m_tracked = true;
  }
  // An operation ended ("operation-done" or "operation-aborted" naming seq;
  // seq < 0, a notification without one: every request of the dialog).
  void RequestEnded(int seq);
  size_t RunningCount() const { return m_running.size(); }
  bool Tracks() const { return m_tracked; }
  // Sends one abort per running request (or, for a dialog that was told of
  // none, the abort of the last numbered command); true when one was sent.
  bool SendAborts(const char *subject);
  const std::vector<int> &Running() const { return m_running; }

protected:
  std::vector<int> m_running;
  bool m_tracked = false;  // requests were added
  friend class CServerOperationDlg;
  friend class COperationReportDlg;
};

// The seq at the top of a notification, or -1.
int NotificationSeq(NxSet *notification);

class CServerOperationDlg : public CDialog, public COperationRequests {
public:
  enum { STATE_RUNNING = 0, STATE_DONE = 1, STATE_ABORT_SENT = 3 };

  CServerOperationDlg(UINT descriptionId, CWnd *parent, const char *abortSubject);
  CServerOperationDlg(const char *description, CWnd *parent, const char *abortSubject);

  BOOL OnInitDialog() override;
  void SetText(const char *text);
  void SetTextId(UINT id);
  // The button becomes "&Close"; state done. Before the dialog shows (the
  // operation ended while its request was being sent) its run ends at once.
  void SetDone();
  // Ends the dialog with IDOK (also when the operation ends before the
  // dialog is shown: it then ends as soon as it starts).
  void EndOperation();
  void OnAbortOrClose();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

  int m_state = STATE_RUNNING;
  CString m_description;
  UINT_PTR m_abortTimer = 0;
  int m_abortTimeoutMs = 60000;
  CString m_abortSubject;

private:
  bool m_endPending = false;
  bool m_donePending = false;
};

// "operation-done": keeps the outcome and ends or completes the dialog.
class COperationResultHandler : public CNxNotifyHandler {
public:
  enum { END_ON_SUCCESS = 1, KEEP_RESULT = 2 };
  // successId and errorId (0: none) are shown through the object store's
  // current status handler when the operation succeeds or fails.
  COperationResultHandler(CNxSession *session, CServerOperationDlg *dialog, int flags, UINT successId = 0,
                          UINT errorId = 0, UINT defaultTextId = 0);
  ~COperationResultHandler() override;
  void OnNotification(NxSet *set) override;
  // The kept result set (KEEP_RESULT); the caller takes it over and releases it.
  NxSet *TakeResult();

  CServerOperationDlg *m_dialog;
  CString m_resultText;
  int m_error = 0;
  int m_flags;
  UINT m_successId, m_errorId, m_defaultTextId;
  NxSet *m_result = nullptr;
};

// "operation-aborted": ends the dialog, its state unchanged.
class COperationAbortHandler : public CNxNotifyHandler {
public:
  COperationAbortHandler(CNxSession *session, CServerOperationDlg *dialog);
  void OnNotification(NxSet *set) override;
  CServerOperationDlg *m_dialog;
};

// "operation-note": collects the operation's notes (line feeds as CR LF).
class COperationNoteHandler : public CNxNotifyHandler {
public:
  COperationNoteHandler(CNxSession *session, CDialog *dialog);
  void OnNotification(NxSet *set) override;
  CDialog *m_dialog;
  CString m_noteText;
};

// "operation-aborted" for the report window: the request ends like by
// "operation-done"; the button turns to Close when none runs any more.
class CReportAbortHandler : public CNxNotifyHandler {
public:
  CReportAbortHandler(CNxSession *session, COperationReportDlg *dialog);
  void OnNotification(NxSet *set) override;
  COperationReportDlg *m_dialog;
};

// A window that shows a report text (template 225) and, in mode 1, stops the
// operation that writes it.
class COperationReportDlg : public CDialog, public COperationRequests {
public:
  enum { MODE_CLOSE = 0, MODE_ABORT = 1, MODE_ABORTING = 2 };

  COperationReportDlg(int buttonMode, CWnd *parent, const char *abortSubject);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void SetButtonMode(int mode);
  // Appends text (line feeds as CR LF), shows the whole report; control 1107.
  CWnd *AppendText(const char *text);
  void End();
  void OnButton();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  // Enter closes a finished report, wherever the focus is; while the
  // operation runs it does nothing (it never aborts by accident).
  BOOL PreTranslateMessage(MSG *msg) override;

  CString m_caption;
  int m_buttonMode;
  UINT_PTR m_abortTimer = 0;
  CString m_abortSubject;
  CString m_reportText;
};
