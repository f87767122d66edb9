// The Alerts window: the alert messages the management server pushes
// ("nxm-alert"), one per line, kept until cleared; a new alert can bring the
// window up and beep.
#pragma once

#include "common/nxsession.h"
#include "platform/qt/dialog.h"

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

  CListBox m_list;

protected:
  afx_msg void OnCloseButton();
  afx_msg void OnClear();
  void focusView();
  DECLARE_MESSAGE_MAP()

  CSsView *m_view = nullptr;
};

class CAlertNotifyHandler : public CNxNotifyHandler {
public:
  CAlertNotifyHandler(CNxSession *session, CSsAlertsDlg *window);
  void OnNotification(NxSet *set) override;

private:
  CSsAlertsDlg *m_window;
};
