// The monitor's application: start-up, command line, login loop, the program
// hooks of the shared code, the handler that ends the program when the
// server connection drops, and the exit.
#pragma once

#include <memory>
#include <string>

#include "common/nxsession.h"
#include "platform/qt/dialog.h"
#include "platform/qt/winapp.h"

class CNxObjectStore;
class CNxUpdateDataHandler;
class CModuleStateNotificationHandler;

// "AppOnCloseSocket": the server went away.
class CCloseSocketHandler : public CNxNotifyHandler {
public:
  explicit CCloseSocketHandler(CNxSession *session);
  void OnNotification(NxSet *set) override;
  void OnBinaryData(const unsigned char *, int) override {}
  bool m_armed = true;
};

// Dialog 132.
class CLoginDlg : public CDialog {
public:
  explicit CLoginDlg(CWnd *parent = nullptr);
  CString m_user, m_password, m_server;
  int m_readOnly = 0;
  UINT m_shownPicture = 0;  // the picture control shown
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
};

class CAboutDlg : public CDialog {
public:
  CAboutDlg();
  BOOL OnInitDialog() override;
};

class CFlowatchApp : public CWinApp {
public:
  CFlowatchApp();
  ~CFlowatchApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  void ParseCommandLine(const char *line);
  BOOL LoginLoop();
  BOOL Connect();
  const char *GetSetupFileName();
  void ExitToContainer();

  CNxObjectStore *m_store = nullptr;
  CNxSession *m_session = nullptr;
  CString m_user, m_password, m_server, m_clmName;
  int m_readOnly = 0;
  bool m_needLoginDialog = true;
  bool m_cannotConnect = false;
  bool m_exitAfterStart = false;
  std::string m_setupFileName;
  CCloseSocketHandler *m_closeHandler = nullptr;
  CModuleStateNotificationHandler *m_stateHandler = nullptr;
  CNxUpdateDataHandler *m_updateHandler = nullptr;

protected:
  afx_msg void OnAppAbout();
  DECLARE_MESSAGE_MAP()
};

// The running application, or null.
CFlowatchApp *FlowatchApp();
// The program's hooks for the shared code (GetObjectStore, GetSession, GetAppMessageId).
void FlowatchInstallHooks();
