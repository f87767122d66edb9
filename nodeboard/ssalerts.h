// The Alerts window: the alert messages the management server pushes
// ("nxm-alert"), one per line, kept until cleared; a new alert can bring the
// window up and beep. The window keeps the newest kMaxLines lines and shows at
// most kMaxText characters of a message, so that a burst of alerts or one huge
// alert costs the same per alert as a quiet day (and the window says so):
// the lines are the window's own and the list is virtual, drawing only the
// rows in sight.
#pragma once

#include <deque>

#include "common/nxsession.h"
#include "platform/qt/dialog.h"
#include "platform/qt/listctrl.h"

class CSsView;

class CSsAlertsDlg : public CDialog {
public:
  CSsAlertsDlg();
  // Creates the window hidden, without a parent; view gets the focus back
  // when the window is closed.
  BOOL CreateHidden(CSsView *view);
  BOOL OnInitDialog() override;
  void OnCancel() override;
  // Appends the body's message entries and brings the window up and beeps
  // as its check boxes say.
  void AddAlert(NxSet *body);
  // The view's "Alerts..." command.
  void ShowAlerts();
  int LineCount() const;
  CString Line(int index) const;

  static constexpr int kMaxLines = 10000;
  static constexpr int kMaxText = 1024;
  // The text shown for a message: cut after kMaxText bytes (not inside a
  // UTF-8 character) with " ..." added.
  static CString ShownText(const char *message);

  CListCtrl m_list;

protected:
  afx_msg void OnCloseButton();
  afx_msg void OnClear();
  BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT *result) override;
  void focusView();
  void widen(const CString &line);
  DECLARE_MESSAGE_MAP()

  CSsView *m_view = nullptr;
  std::deque<CString> m_lines;  // oldest first, at most kMaxLines
  int m_widest = 0;             // the column's width: the widest line so far
  bool m_placed = false;        // placed over the main window once
};

class CAlertNotifyHandler : public CNxNotifyHandler {
public:
  CAlertNotifyHandler(CNxSession *session, CSsAlertsDlg *window);
  void OnNotification(NxSet *set) override;

private:
  CSsAlertsDlg *m_window;
};
