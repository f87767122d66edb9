#include "auditra/auditraapp.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <ctime>
#include <unistd.h>

#include "auditra/blockdlgs.h"
#include "auditra/auditradoc.h"
#include "auditra/auditraview.h"
#include "auditra/mainfrm.h"
#include "auditra/res/auditrares.h"
#include "nxcrypto/nxwipe.h"
#include "common/nxlogin.h"
#include "common/nxobjstore.h"
#include "common/storerefusal.h"
#include "common/nxrun.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/passwordline.h"
#include "common/registryfuncs.h"
#include "common/startfolder.h"
#include "common/statushandler.h"
#include "common/viewerdlgs.h"
#include "nxu/error.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/document.h"
#include "platform/qt/menu.h"
#include "platform/qt/print.h"

namespace {

CAuditraApp *g_app = nullptr;

const int kMessageIds[] = {124, 125, 126, 259, 243, 244, 245, 246, 247, 248, 256, 257, 258, -1};

CNxObjectStore *HookStore() { return g_app ? g_app->GetStore() : nullptr; }
CNxSession *HookSession() { return g_app && g_app->GetStore() ? g_app->GetStore()->GetSessionPtr() : nullptr; }
int HookServerVersion(int *major, int *minor)
{
  if (CNxSession *s = HookSession())
    return s->GetServerRelease(major, minor);
  if (major)
    *major = 4;
  if (minor)
    *minor = 1;
  return 4;
}
int HookMessageId(int index) { return NxMessageIdFromTable(kMessageIds, index); }

// A refusal the session shows for the viewer (a request sent with its
// errors shown) names what was refused before the server's reason.
void TellPlainRefusal(const char *subject, const char *reason)
{
  const char *what = nullptr;
  if (subject && !strcasecmp(subject, "get-auditra-records-files-list"))
    what = "The server refused to list the log files";
  else if (subject && !strcasecmp(subject, "register-service"))
    what = "The server refused to tell the viewer of changes to the objects";
  // Else the objects' loads, as a reload after a change asks for them again.
  NxTellRefusal(what, subject, reason);
}

}  // namespace

CAuditraApp *AuditraApp() { return g_app; }

void AuditraParseCommandLine(const std::vector<CString> &words, AuditraLogin &login)
{
  // The whole command line is read: no length limit cuts it.
  for (size_t i = 0; i < words.size(); ++i) {
    if (strcmp(words[i], "connect") != 0)
      continue;
    size_t k = i + 1;
    if (k >= words.size())
      break;
    login.server = words[k++];
    login.user = "";
    if (k >= words.size())
      break;
    login.user = words[k++];
    if (k >= words.size())
      break;
    login.password = words[k++];
    login.dialogNeeded = false;
    if (k >= words.size())
      break;
    login.readOnly = strcmp(words[k], "readonly") == 0;
    if (login.readOnly)
      ++k;
    if (k + 1 < words.size() && strcmp(words[k], "/CLM:") == 0) {
      login.clmName = words[k + 1];
      k += 2;
    }
    i = k - 1;
  }
}

BEGIN_MESSAGE_MAP(CAuditraApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
END_MESSAGE_MAP()

CAuditraApp::CAuditraApp() : CWinApp("Norvane Log Viewer"), m_store(new CNxObjectStore)
{
  g_app = this;
  NxSetAppHooks({HookStore, HookSession, HookServerVersion, HookMessageId});
  // A developer's trace: only into a log file that already exists.
  error_log_open_from_env();
}

CAuditraApp::~CAuditraApp()
{
  if (m_store) {
    CNxSession *session = m_store->GetSessionPtr();
    m_store->SetSession(nullptr);
    delete session;
  }
  delete m_store;
  if (g_app == this) {
    g_app = nullptr;
    NxSetAppHooks({});
  }
}

bool CAuditraApp::IsLocal() const { return !m_store || !m_store->GetSessionPtr(); }

BOOL CAuditraApp::InitInstance()
{
  // What was there before this start and nobody holds now, a killed
  // instance left; what another instance writes is its own.
  const struct timespec started = nxfile_clock_now();
  AuditraInstallResources();
  // The status window names each step of the objects load in the viewer's words.
  NxSetStatusTexts(kNxStatusTextsLogViewer);
  // Sockets, OLE, 3-D controls and automation have nothing to start here.
  // The folder the person started from: the selections saved and the
  // programs started from here go there, not into the installation.
  NxRememberStartFolder();
  char cwd[4096];
  if (getcwd(cwd, sizeof cwd))
    m_startDir = cwd;
  if (!ChangeToInstallDir())
    m_startDir = "";
  LoadExternalApps(m_externalApps);

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CAuditraDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CAuditraView)));
  AuditraParseCommandLine(m_args, m_login);
  // The password word "-": the password is read from standard input.
  NxTakeStdinPassword(&m_login.password);
  // An empty password word: the password came another way (off the
  // command line by main, or through the launcher's pipe); without one the
  // login dialog asks.
  NxSecret taken;
  if (NxTakeLoginPassword(&taken) && !m_login.server.IsEmpty() && m_login.password.IsEmpty()) {
    m_login.password = std::move(taken);
    m_login.dialogNeeded = false;
  }
  // A local record file needs no login: the policy editor on a local
  // policy starts the viewer with an empty password.
  if (m_login.password.IsEmpty() && m_login.server != "*local")
    m_login.dialogNeeded = true;
  // The document loads the default selection file; without it the program
  // ends. The frame stays hidden until the login is done: it shows with the
  // server in its title, never empty behind the login dialog.
  if (CDocTemplate *docTemplate = GetDocTemplate(0))
    docTemplate->OpenDocumentFile(nullptr, FALSE);
  if (!m_pDoc || !m_pDoc->HasSelection() || !m_pMainWnd)
    return FALSE;
  if (!LoginLoop())
    return FALSE;
  m_pDoc->SetReady(true);
  m_pDoc->UpdateTitle();
  NxRemoveStalePrintTemporaries(m_pDoc->GetTitle(), started);
  if (m_pFrame)
    m_pFrame->OnLoggedIn();
  if (m_pView) {
    m_pView->Start();
    // A connection closed during the start's waits has told the person and
    // closes the main window (maybe closed already): the start failed.
    CNxSession *session = m_store->GetSessionPtr();
    if (!m_pMainWnd || (session && session->IsClosed())) {
      m_exitCode = 1;
      return FALSE;
    }
    // A log the server did not open (no answer to its "log-init", or a
    // refusal) has been said to be unsupported, and ends the start.
    if (session && !m_pView->Client().IsInitialised()) {
      m_exitCode = 1;
      return FALSE;
    }
  }
  if (m_pFrame)
    m_pFrame->NotifyContainerTitleChanged();
  m_store->SetStatusHandler(new CStatusBarHandler);  // the store deletes the one before
  NxxSetMessageTable(&NxxAuditraMessages);
  AddExternalAppsToMenu();
  m_keepAliveMs = RegGetEditorDword("AUDITRA_ALIVE_TO", 180) * 1000;
  if (m_pFrame)
    m_pFrame->SetTimer(1, m_keepAliveMs, nullptr);
  m_pMainWnd->ShowWindow(SW_SHOW);
  // The records take the keys from the start (End, Home, the page keys,
  // Esc's Stop), not only once they are clicked.
  if (m_pView)
    m_pView->SetFocus();
  return TRUE;
}

BOOL CAuditraApp::LoginLoop()
{
  for (;;) {
    if (m_login.dialogNeeded) {
      CViewerLoginDlg dlg(AUDITRA_LOGIN_PICTURE, 282, 283, 284);
      CString server = m_login.clmName;
      if (server.IsEmpty())
        server = m_login.server;
      if (server.IsEmpty())
        RegReadStringHKCU(AUDITRA_PROFILE_KEY, "server", &server, "");
      CString user = m_login.user;
      if (user.IsEmpty())
        RegReadStringHKCU(AUDITRA_PROFILE_KEY, "user", &user, "");
      dlg.m_server = server;
      dlg.m_user = user;
      if (dlg.DoModal() != IDOK)
        return FALSE;
      if (!m_login.clmName.IsEmpty())
        m_login.clmName = dlg.m_server;
      else
        m_login.server = dlg.m_server;
      m_login.user = dlg.m_user;
      m_login.password = std::move(dlg.m_password);
    }
    while (NxPumpMessage(NX_MSG_PAINT)) {
    }
    auto *attempt = new CStatusMessageHandler;
    m_store->SetStatusHandler(attempt);
    BOOL ok = TRUE;
    if (m_login.server != "*local") {
      attempt->ShowStatus(277);
      ok = Connect();
    }
    if (!ok) {
      if (m_showConnectError)
        AfxMessageBox(NxCannotConnectText(41502, m_connectFailure), MB_OK | MB_ICONWARNING);
      m_store->SetStatusHandler(nullptr);  // deletes the attempt's handler
      m_login.dialogNeeded = true;
      continue;
    }
    RegWriteStringHKCU(AUDITRA_PROFILE_KEY, "server", m_login.server);
    RegWriteStringHKCU(AUDITRA_PROFILE_KEY, "user", m_login.user);
    ok = m_store->GetSessionPtr() ? m_store->Load(1, 1, 0) : TRUE;
    m_store->SetStatusHandler(nullptr);
    if (ok)
      return TRUE;
    // A failed load ends the program: no second login, and the connection
    // goes with it. A refusal (or an answer without the objects) is said
    // here; a lost or silent server has been told by the request.
    CString refused = m_store->LoadRefusalText("Log Viewer");
    if (!refused.IsEmpty())
      AfxMessageBox(refused, MB_OK | MB_ICONSTOP);
    m_exitCode = 1;
    CNxSession *session = m_store->GetSessionPtr();
    m_store->SetSession(nullptr);
    delete session;
    return FALSE;
  }
}

BOOL CAuditraApp::Connect()
{
  m_showConnectError = true;
  auto *session = new CNxSession;
  // The login's waits are the viewer's as the later ones are.
  NxViewerEndableWaits(session);
  unsigned error = 0;
  const char *host = m_login.clmName.IsEmpty() ? m_login.server : m_login.clmName;
  if (session->Connect(host, m_login.user, m_login.password, "log-viewer", &error)) {
    m_store->SetSession(session);
    session->SetPlainRefusalTeller(TellPlainRefusal);
    m_store->SetPermissions(session->GetPermissions() & (m_login.readOnly ? 1u : 2u));
    return TRUE;
  }
  // Why, taken before the session goes; empty when the login told it.
  m_connectFailure = session->GetConnectFailure();
  if (m_connectFailure.IsEmpty() && !error)
    m_showConnectError = false;
  delete session;
  // A refusal with its reason says only that: the server did answer, so
  // "Cannot connect" after it would be wrong.
  switch (error) {
  case 1:
    AfxMessageBox(41503, MB_OK | MB_ICONERROR);
    m_showConnectError = false;
    break;
  case 2:
    AfxMessageBox(139, MB_OK | MB_ICONERROR);
    m_showConnectError = false;
    break;
  case 3:
    AfxMessageBox(141, MB_OK | MB_ICONERROR);
    m_showConnectError = false;
    break;
  case NX_LOGIN_UNAUTHORIZED_CLIENT:
    AfxMessageBox("Verify this machine is an authorized GUI client.", MB_OK);
    m_showConnectError = false;
    break;
  case NX_LOGIN_NO_ANSWER:  // "No response from server!" has said it
    m_showConnectError = false;
    break;
  default:
    break;
  }
  return FALSE;
}

void CAuditraApp::AddExternalAppsToMenu()
{
  CMenu *menu = m_pMainWnd ? m_pMainWnd->GetMenu() : nullptr;
  CMenu *window = menu ? menu->GetSubMenu(4) : nullptr;
  if (!window)
    return;
  bool first = true;
  for (int i = 0; i < 10; ++i) {
    const NxExternalApp &row = m_externalApps[i];
    if (!row.text || !*row.text || !row.command || !*row.command)
      continue;
    if (first)
      window->AppendMenu(MF_SEPARATOR);
    first = false;
    window->AppendMenu(MF_STRING, ID_EXTERNAL_FIRST + UINT(i), row.text);
  }
}

BOOL CAuditraApp::SetLogMode(int mode, const char *name)
{
  int major = 0;
  GetServerVersion(&major, nullptr);
  if (major < 3) {
    AfxMessageBox(119, MB_OK);
    return FALSE;
  }
  if (!m_pDoc || mode == m_mode)
    return FALSE;
  // Kept until the server has opened the mode's log: a refusal puts it back.
  m_pDoc->KeepSelection();
  if (!m_pDoc->OpenModeDefaults(mode, m_mode))
    return FALSE;
  if (m_pView)
    m_pView->SetLogMode(mode, name, TRUE);
  m_mode = mode;
  return TRUE;
}

void CAuditraApp::OnLogOpenRefused()
{
  if (!m_pDoc)
    return;
  // The mode the shown log belongs to.
  CString shown = m_pDoc->GetCurrentLogFile();
  int length = shown.GetLength();
  int mode = shown == "nx.vlog" ? 2 : length >= 5 && !strcmp(shown.GetString() + length - 5, ".alog") ? 1 : 0;
  if (mode == m_mode)
    return;
  // The selection of before the switch, else the mode's default.
  if (!m_pDoc->PutBackKept())
    m_pDoc->OpenModeDefaults(mode, m_mode);
  if (m_pView) {
    m_pView->SetLogMode(mode, shown, FALSE);
    // The page comes back from the log still open, at the record it started with.
    m_pView->Client().Refresh();
  }
  m_mode = mode;
  if (m_pFrame)
    m_pFrame->ShowMode(mode);
}

void CAuditraApp::CloseMainWindow()
{
  if (m_pFrame)
    m_pFrame->NotifyContainerSelfClose();
  if (m_pMainWnd)
    m_pMainWnd->DestroyWindow();
}

void CAuditraApp::OnFilePrintSetup()
{
  CPrintDialog dialog(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                      m_pMainWnd);
  dialog.DoModal();
}

void CAuditraApp::OnAppAbout()
{
  CViewerAboutDlg dlg(AUDITRA_ABOUT_PICTURE, IDC_ABOUT_BUILD, "Build %s", NX_AUDITRA_VERSION);
  dlg.DoModal();
}

int CAuditraApp::ExitInstance()
{
  // The login profile the session could not write is lost for the next
  // start: the person is told, not only standard error.
  RegTellUnwrittenUserSettings();
  if (m_store) {
    CNxSession *session = m_store->GetSessionPtr();
    m_store->SetSession(nullptr);
    delete session;
  }
  if (!m_startDir.IsEmpty() && chdir(m_startDir) != 0)
    error_log_print(0, 0, "auditra: cannot change back to %s", static_cast<const char *>(m_startDir));
  AuditraReleaseBlockSettings();
  error_log_close();
  FreeExternalApps(m_externalApps);
  int code = CWinApp::ExitInstance();
  // A start-up that failed ends with a failure status, for whatever started it.
  return m_exitCode ? m_exitCode : code;
}

void AuditraTellSelectionNotSaved(const char *why)
{
  CAuditraApp *app = AuditraApp();
  CAuditraDoc *doc = app ? app->m_pDoc : nullptr;
  // The question Exit asks ("Save changes to Selection: ...?") has nobody to
  // answer it now: what it would have saved is said to be lost, once, with
  // the first reason (a signal during the close's box, or after it, ends
  // the same end).
  static bool told = false;
  if (!told && doc && doc->IsModified() && CAuditraDoc::CanWrite()) {
    told = true;
    const CString target = doc->SaveTarget();
    const CString &named = !target.IsEmpty() ? target : doc->GetSelectionPath();
    fprintf(stderr, "auditra: the changes to the selection %s were not saved: %s\n",
            named.IsEmpty() ? "Untitled" : named.GetString(), why);
  }
}

void AuditraEndWithoutAsking()
{
  AuditraTellSelectionNotSaved("the viewer was ended by a signal");
  NxEndViewerWithoutAsking();
}
