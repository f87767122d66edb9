// The log viewer's application object: start-up, command line, the login
// loop (or local mode), the program's hooks, the log modes and the exit.
#pragma once

#include <vector>

#include "common/registry.h"
#include "nxcrypto/nxsecret.h"
#include "platform/core/cstring.h"
#include "platform/qt/winapp.h"

class CNxObjectStore;
class CAuditraDoc;
class CAuditraView;
class CMainFrame;
class CStatusBar;

// What a command line gives: connect SERVER USER PASSWORD [readonly] [/CLM: NAME].
struct AuditraLogin {
  CString server, clmName, user;
  // Kept for the reconnections and the siblings started from here.
  NxSecret password;
  int readOnly = 0;
  bool dialogNeeded = true;
};
// Scans the words of a command line (keywords compared with their case).
void AuditraParseCommandLine(const std::vector<CString> &words, AuditraLogin &login);

class CAuditraApp : public CWinApp {
public:
  CAuditraApp();
  ~CAuditraApp() override;

  BOOL InitInstance() override;
  int ExitInstance() override;

  CNxObjectStore *GetStore() const { return m_store; }
  const AuditraLogin &Login() const { return m_login; }
  bool IsLocal() const;
  int GetLogMode() const { return m_mode; }
  // Switches the log mode and opens the mode's log on the server (name, or
  // the mode's live log when empty); FALSE when refused or when the mode's
  // selection file does not open.
  BOOL SetLogMode(int mode, const char *name = "");
  // The server refused to open the log of the new mode: the mode of the log
  // still open comes back, with the selection it had and the mode box, and
  // the page is asked for again from the record it started with.
  void OnLogOpenRefused();
  void CloseMainWindow();

  // Registered by them as they are made.
  CAuditraDoc *m_pDoc = nullptr;
  CAuditraView *m_pView = nullptr;
  CMainFrame *m_pFrame = nullptr;
  CStatusBar *m_pStatusBar = nullptr;

  // The keep-alive period in milliseconds, set at start-up.
  UINT m_keepAliveMs = 0;
  // The external applications' rows.
  NxExternalApp m_externalApps[10] = {};

protected:
  // The login loop: TRUE once connected (or local) and the objects loaded.
  BOOL LoginLoop();
  // One connection attempt; TRUE on success.
  BOOL Connect();
  void AddExternalAppsToMenu();

  afx_msg void OnAppAbout();
  afx_msg void OnFilePrintSetup();
  DECLARE_MESSAGE_MAP()

private:
  CNxObjectStore *m_store;
  AuditraLogin m_login;
  bool m_showConnectError = true;
  CString m_connectFailure;  // why the last attempt failed (CNxSession::GetConnectFailure)
  int m_exitCode = 0;         // what the program ends with when its start-up failed
  int m_mode = 0;
  CString m_startDir;
};

CAuditraApp *AuditraApp();

// What an end signal runs (SIGTERM, SIGINT, SIGHUP): the viewer ends as its
// own end does, asking nothing. A changed selection that Exit would have
// offered to save is named on standard error, as not saved.
void AuditraEndWithoutAsking();
// Standard error names the changed selection, when there is one, as not
// saved, and why: the end that comes asks nothing.
void AuditraTellSelectionNotSaved(const char *why);

// The settings keys.
#define AUDITRA_PROFILE_KEY "Software\\Norvane\\Log Viewer\\4.1\\login"
