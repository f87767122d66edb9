// The monitor's application: start-up, command line, login loop, the program
// hooks of the shared code, the handler that ends the program when the
// server connection drops, and the exit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/nxsession.h"
#include "common/viewerdlgs.h"
#include "nxcrypto/nxsecret.h"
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

// Moves a window without a caption bar with the mouse: the left button down
// records the point and captures the mouse, each move with the button held
// moves the window by the distance from that point, the button up lets go.
class CWindowDrag {
public:
  void Down(CWnd *wnd, CPoint point);
  void Move(CWnd *wnd, UINT flags, CPoint point);
  void Up();
  bool Dragging() const { return m_dragging; }

private:
  bool m_dragging = false;
  CPoint m_grab;  // client coordinates
};

// Dialog 132.
class CLoginDlg : public CDialog {
public:
  explicit CLoginDlg(CWnd *parent = nullptr);
  CString m_user, m_server;
  // Taken out of its field by OK, which wipes the field.
  NxSecret m_password;
  int m_readOnly = 0;
  UINT m_shownPicture = 0;  // the picture control shown
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

private:
  CWindowDrag m_drag;
  CBitmap m_fittedPicture;  // the shown picture, stretched over its control
};

// Dialog 100: the viewers' About box with the monitor's picture; the OK
// button sits at (378, 366), 48 x 23, the build text is centred on (270, 140),
// and the box moves with the held left button.
class CAboutDlg : public CViewerAboutDlg {
public:
  explicit CAboutDlg(CWnd *parent = nullptr);
  static constexpr RECT kOkRect = {378, 366, 426, 389};
  static constexpr RECT kLabelRect = {115, 133, 425, 147};
  BOOL OnInitDialog() override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;

private:
  CWindowDrag m_drag;
};

class CFlowatchApp : public CWinApp {
public:
  CFlowatchApp();
  ~CFlowatchApp() override;
  BOOL InitInstance() override;
  int ExitInstance() override;

  // The words after the program's name: connect SERVER USER PASSWORD [readonly] [/CLM: NAME].
  void ParseCommandLine(const std::vector<CString> &words);
  BOOL LoginLoop();
  BOOL Connect();
  // The per-login setup file in the person's folder (as the current folder
  // names it); empty when the person has no folder but the program's.
  const char *GetSetupFileName();
  void ExitToContainer();
  // SIGTERM, SIGINT or SIGHUP: the program ends as File Exit ends it (the setup file
  // written), asking nothing; open dialogs end as cancelled, and a start
  // still under way ends as soon as it is over.
  void EndWithoutAsking();
  // The connection closed: the program ends (once its start is over, when
  // the close comes during it).
  void EndOnLostConnection();

  CNxObjectStore *m_store = nullptr;
  CNxSession *m_session = nullptr;
  CString m_user, m_server, m_clmName;
  // Kept for the editor this program starts.
  NxSecret m_password;
  int m_readOnly = 0;
  bool m_needLoginDialog = true;
  bool m_cannotConnect = false;
  CString m_connectFailure;  // why the last attempt failed (CNxSession::GetConnectFailure)
  bool m_exitAfterStart = false;
  // InitInstance is over and the message loop runs the program.
  bool m_started = false;
  int m_exitCode = 0;  // what the program ends with when its start-up failed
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
// The monitor's end on SIGTERM, SIGINT or SIGHUP (NxWatchEndSignals): as
// EndWithoutAsking, or the message loop quit before the application exists.
void FlowatchEndOnSignal();
// The program's hooks for the shared code (GetObjectStore, GetSession, GetAppMessageId).
void FlowatchInstallHooks();
