// The editor's main window: the flat tool bar and the status bar with the
// server and access-mode panes, the keep-alive on timer 1, the Window menu's
// sibling programs and user applications, the users managers, and the
// answers on the local bus (the siblings' activation and close messages and
// the hosting container's protocol).
#pragma once

#include <functional>
#include <memory>

#include "common/viewerbus.h"
#include "common/viewerdlgs.h"
#include "platform/qt/frame.h"
#include "platform/qt/toolbar.h"

// Status panes and commands of the frame.
enum : UINT {
  ID_INDICATOR_SERVER = 59142,
  ID_INDICATOR_ACCESS = 59143,
  ID_WINDOW_LOG_VIEWER = 32830,
  ID_WINDOW_SYSTEM_STATUS = 32831,
  ID_WINDOW_MONITOR = 32961,
  ID_WINDOW_EXIT_ALL = 32832,
  ID_USER_APP_LAST = 32937,
  ID_MANAGE_USERS = 32818,
  ID_MANAGE_ACCOUNT_UNIT_USERS = 32903,
};

class CMainFrame : public CFrameWnd {
  DECLARE_DYNCREATE(CMainFrame)
public:
  CMainFrame();
  ~CMainFrame() override;

  CFlatToolBar m_wndToolBar;
  CStatusBar m_wndStatusBar;
  // Set by "Trigger to reload"; the document's Refresh runs only while it is set, and clears it.
  int m_reloadPending = 0;

  // Tells a hosting container that the title changed; without one the
  // change waits for the container's hello.
  void NotifyContainerTitleChanged();
  // Tells a hosting container that the editor closes itself; 0 when none hosts it.
  int NotifyContainerSelfClose();
  BOOL IsHosted() const { return m_bus->IsHosted(); }
  CNxViewerBus &Bus() { return *m_bus; }
  // After the login: the bus answers for the application's server from now on.
  void OnLoggedIn();

  // The access-mode pane's text for a permission word.
  static CString AccessModeText(DWORD permissions);

  // The users manager (the users variant of the Add Object dialog) and the
  // "Manage users on account units" dialog live with the object dialogs;
  // they register here, and the commands stay disabled until they do.
  static std::function<void()> s_runUsersManager;
  static std::function<void()> s_runAccountUnitUsers;

  void OnTimer(UINT_PTR id) override;
  // The bars' update, then the status bar's word of the last save taken off
  // once the work has changed since or another policy is in front.
  void OnIdleUpdateCmdUI() override;
  void GetMessageString(UINT id, CString &message) const override;

protected:
  int OnCreate(LPCREATESTRUCT cs) override;
  void OnDestroy() override;
  void PostNcDestroy() override;

  afx_msg void OnUserApplication(UINT id);
  afx_msg void OnLogViewer();
  afx_msg void OnSystemStatus();
  afx_msg void OnRealTimeMonitor();
  afx_msg void OnUpdateExit(CCmdUI *cmdUI);
  afx_msg void OnExitAll();
  afx_msg void OnUpdateLogViewer(CCmdUI *cmdUI);
  afx_msg void OnUpdateSystemStatus(CCmdUI *cmdUI);
  afx_msg void OnUpdateRealTimeMonitor(CCmdUI *cmdUI);
  afx_msg void OnTriggerReload();
  afx_msg void OnUsers();
  afx_msg void OnAccountUnitUsers();
  afx_msg void OnUpdateUsers(CCmdUI *cmdUI);
  afx_msg void OnUpdateAccountUnitUsers(CCmdUI *cmdUI);
  afx_msg void OnUpdateServerPane(CCmdUI *cmdUI);
  afx_msg void OnUpdateAccessPane(CCmdUI *cmdUI);
  DECLARE_MESSAGE_MAP()

private:
  void LaunchSibling(int index, UINT failureText, UINT icon);
  std::unique_ptr<CNxViewerBus> m_bus;
};
