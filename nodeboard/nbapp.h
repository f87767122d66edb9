// The status viewer's application: start-up, command line, the login loop,
// refusal of local mode, reconnection after a lost connection, the callbacks
// the shared code asks for, and exit.
#pragma once

#include <functional>
#include <memory>

#include "common/nxobjstore.h"
#include "common/registry.h"
#include "nxcrypto/nxsecret.h"
#include "nodeboard/ssdoc.h"
#include "nodeboard/ssview.h"
#include "platform/qt/winapp.h"

class CNxSession;
class CMainFrame;

class CNodeboardApp : public CWinApp, public CSsDocHost, public CSsViewHost {
public:
  CNodeboardApp();
  ~CNodeboardApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  void ParseCommandLine(const std::vector<CString> &words);
  int LoginLoop();
  int LoginDialogRound();
  int ConnectAndLogin();
  int RegisterAlerts();
  int Reconnect();

  // The document's and the view's host.
  int IsConnected() override { return m_connected; }
  void OnServerDisconnected() override;
  CString ServerName() override { return m_server; }
  void ModulesLoaded() override;
  void ModuleRowChanged(int row) override;
  void FetchBusy() override;
  void FetchIdle() override;
  void StartAutoUpdate() override;
  CWnd *UpdateWindow() override;
  void ShownChanged() override;
  void FocusList() override;
  void DocumentGone(CSsDoc *doc) override;
  void SetMessageText(const char *text) override;
  void OnReconnectTimer() override;
  // The settings live in the user's folder, whichever folder the program
  // was started in (by hand, or by a sibling in the program's own folder).
  CString SettingsFile() override;
  CString SettingsFolder() override;
  // The program is going: every dialog it owns is ended, so that their
  // callers return before anything closes.
  void BeginExit();

protected:
  afx_msg void OnAppAbout();
  void showServerPane();
  DECLARE_MESSAGE_MAP()

public:

  CNxObjectStore m_store;
  CNxSession *m_session = nullptr;
  CString m_server, m_user, m_clmName;
  // Kept for the reconnections and the siblings started from here.
  NxSecret m_password;
  int m_readOnly = 0;
  CString m_serverPane;
  int m_loginDialogNeeded = 1;
  int m_connectErrorWanted = 1;
  CString m_connectFailure;  // why the last attempt failed (CNxSession::GetConnectFailure)
  int m_exitCode = 0;        // what the program ends with when its start-up failed
  int m_connected = 0;
  CSsDoc *m_doc = nullptr;
  CSsView *m_view = nullptr;
  CMainFrame *m_frame = nullptr;
  NxExternalApp m_externalApps[NX_EXTERNAL_APPS] = {};
  CString m_startDir;
  bool m_restoreDir = false;
  bool m_exiting = false;
  // The "Server is disconnected !" box stands open.
  bool m_outageBoxOpen = false;
  bool m_starting = false;  // from the login until the document's start is done
};

CNodeboardApp *NbGetApp();
// The viewer's end on SIGTERM, SIGINT or SIGHUP (NxWatchEndSignals): the
// session's settings are written first, at once, even while a request waits
// for a silent server; then it ends as NxEndViewerWithoutAsking does.
void NbEndOnSignal();
// False once the program is on its way out (the kill question was answered
// Yes, or the hosting container went away): a dialog's caller then leaves
// the document and the view alone.
bool NbStillRunning();
// The registry key of the program's profile under HKEY_CURRENT_USER.
#define NB_PROFILE_KEY "Software\\Norvane\\System Status\\4.1\\login"
