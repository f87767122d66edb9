#include "nodeboard/nbapp.h"
#include "nodeboard/nbrefusal.h"

#include <climits>
#include <cstring>
#include <string>
#include <strings.h>
#include <ctime>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "nxu/safefile.h"
#include "common/latework.h"
#include "common/nxlogin.h"
#include "common/nxsession.h"
#include "common/passwordline.h"
#include "common/registryfuncs.h"
#include "common/res/statusres.h"
#include "common/startfolder.h"
#include "common/statushandler.h"
#include "common/viewerdlgs.h"
#include "nodeboard/mainfrm.h"
#include "nodeboard/res/nbres.h"
#include "platform/qt/print.h"
#include "nxcrypto/nxwipe.h"
#include "nxset/nxset.h"
#include "nxu/error.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/document.h"
#include "platform/qt/menu.h"

namespace {

CNodeboardApp *g_app = nullptr;

constexpr const char *kClientKind = "system-status";
constexpr DWORD kDefaultKeepAliveSeconds = 180;

CNxObjectStore *HookStore() { return g_app ? &g_app->m_store : nullptr; }
CNxSession *HookSession() { return g_app ? g_app->m_store.GetSessionPtr() : nullptr; }

}  // namespace

CNodeboardApp *NbGetApp() { return g_app; }

bool NbStillRunning() { return !g_app || !g_app->m_exiting; }

void NbEndOnSignal()
{
  if (g_app && g_app->m_doc)
    g_app->m_doc->WriteSessionSettings();
  NxEndViewerWithoutAsking();
}

void CNodeboardApp::BeginExit()
{
  m_exiting = true;
  if (m_view)
    m_view->CancelOwnDialogs();
}

BEGIN_MESSAGE_MAP(CNodeboardApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
END_MESSAGE_MAP()

void CNodeboardApp::OnAppAbout()
{
  CViewerAboutDlg dlg(NB_ABOUT_PICTURE, IDC_NB_ABOUT_LABEL, "Build %s", NB_VERSION);
  dlg.DoModal();
}

CNodeboardApp::CNodeboardApp() : CWinApp("Norvane System Status") { g_app = this; }

CNodeboardApp::~CNodeboardApp()
{
  // The documents would otherwise close in CWinApp's destructor, when this
  // object's host part is gone already: close them while it is whole.
  for (int i = 0; i < GetDocTemplateCount(); ++i)
    GetDocTemplate(i)->CloseAllDocuments(TRUE);
  m_doc = nullptr;
  m_view = nullptr;
  m_frame = nullptr;
  if (g_app == this)
    g_app = nullptr;
}

BOOL CNodeboardApp::InitInstance()
{
  // What was there before this start and nobody holds now, a killed
  // instance left; what another instance writes is its own.
  const struct timespec started = nxfile_clock_now();
  NbInstallResources();
  NxAddStatusResources(NX_PROGRAM_STATUS_VIEWER);
  NxSetStatusTexts(kNxStatusTextsStatusViewer);
  NxSetAppHooks({HookStore, HookSession, NxSessionServerVersion,
                 [](int i) { return NxMessageIdFromTable(kNbMessageIds, i); }});
  m_store.InitServerTables();
  m_store.CreateDefaultObjects();

  // The folder the person started from, for the programs started from here.
  NxRememberStartFolder();
  char cwd[PATH_MAX];
  m_restoreDir = getcwd(cwd, sizeof cwd) != nullptr;
  if (m_restoreDir)
    m_startDir = cwd;
  if (!ChangeToInstallDir())
    m_restoreDir = false;
  SetRegistryKey("Norvane");
  LoadStdProfileSettings(4);

  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CSsDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CSsView)));
  LoadExternalApps(m_externalApps);
  // The frame stays hidden until the login is done: it shows with the server
  // in its title, never empty behind the login dialog.
  if (CDocTemplate *docTemplate = GetDocTemplate(0))
    docTemplate->OpenDocumentFile(nullptr, FALSE);
  m_frame = dynamic_cast<CMainFrame *>(m_pMainWnd);
  if (!m_frame)
    return FALSE;
  m_view = dynamic_cast<CSsView *>(m_frame->GetActiveView());
  m_doc = m_view ? m_view->GetDocument() : nullptr;
  if (!m_view || !m_doc)
    return FALSE;
  m_doc->SetHost(this);
  m_view->SetHost(this);

  RegReadStringHKCU(NB_PROFILE_KEY, "server", &m_server, "");
  RegReadStringHKCU(NB_PROFILE_KEY, "user", &m_user, "");
  ParseCommandLine(m_args);
  // The password word "-": the password is read from standard input.
  NxTakeStdinPassword(&m_password);
  // An empty password word: the password came another way (off the command
  // line by main, or through the launcher's pipe); without one the login
  // dialog asks.
  NxSecret taken;
  if (NxTakeLoginPassword(&taken) && !m_loginDialogNeeded && m_password.IsEmpty())
    m_password = std::move(taken);
  if (m_password.IsEmpty())
    m_loginDialogNeeded = 1;
  if (!LoginLoop())
    return FALSE;

  m_connected = 1;
  m_store.SetStatusHandler(new CStatusBarHandler);
  // From the start's first request on, a closed connection is told and the
  // viewer logs in again, as at any later time; the reconnection's reload
  // then lists the modules and asks their statuses. It waits for the start
  // to unwind: the start's steps must not run inside its own requests' waits.
  m_starting = true;
  m_doc->HearClose();
  // A refused subscription ends the start; one the close cut short is made
  // again by the reconnection.
  if (!RegisterAlerts() && !(m_session && m_session->IsClosed())) {
    m_starting = false;
    // Refused or unanswered, it ends with a failure status, as a failed load does.
    m_exitCode = 1;
    return FALSE;
  }
  nxfile_remove_stale_temporaries(SettingsFile(), started);
  m_doc->Start();
  m_starting = false;
  NxRemoveStalePrintTemporaries(m_doc->GetTitle(), started);
  m_frame->ReportTitleChange();
  m_frame->ShowWindow(SW_SHOW);
  DWORD seconds = kDefaultKeepAliveSeconds;
  RegReadDwordDefaultHKLM(NX_EDITOR_KEY, "SS_ALIVE_TO", &seconds, kDefaultKeepAliveSeconds);
  m_frame->StartKeepAlive(UINT(seconds) * 1000u);

  // The user's applications at the end of the Window menu.
  if (CMenu *menu = m_frame->GetMenu())
    if (CMenu *window = menu->GetSubMenu(2)) {
      bool first = true;
      for (int row = 0; row < NX_EXTERNAL_APPS; ++row) {
        const NxExternalApp &app = m_externalApps[row];
        if (!app.text || !app.command || !*app.text || !*app.command)
          continue;
        if (first)
          window->AppendMenu(MF_SEPARATOR, 0, nullptr);
        first = false;
        window->AppendMenu(MF_STRING, ID_NB_EXTERNAL_FIRST + UINT(row), app.text);
      }
    }
  return TRUE;
}

int CNodeboardApp::ExitInstance()
{
  CNxSession *session = m_session;
  m_store.SetSession(nullptr);
  m_session = nullptr;
  delete session;
  if (m_restoreDir && chdir(m_startDir) != 0)
    m_restoreDir = false;
  FreeExternalApps(m_externalApps);
  int code = CWinApp::ExitInstance();
  return m_exitCode ? m_exitCode : code;
}

void CNodeboardApp::ParseCommandLine(const std::vector<CString> &words)
{
  size_t n = words.size();
  for (size_t i = 0; i < n;) {
    if (words[i] != "connect") {
      ++i;
      continue;
    }
    ++i;
    if (i >= n)
      break;
    m_server = words[i++];
    m_user.Empty();
    if (i >= n)
      break;
    m_user = words[i++];
    if (i >= n)
      break;
    m_password = words[i++];
    m_loginDialogNeeded = 0;
    if (i >= n)
      break;
    if (words[i] == "readonly") {
      m_readOnly = 1;
      ++i;
      if (i >= n)
        return;  // nothing after "readonly" ends the parsing
    } else {
      m_readOnly = 0;
    }
    if (words[i] == "/CLM:" && i + 1 < n) {
      m_clmName = words[i + 1];
      i += 2;
    }
  }
}

int CNodeboardApp::LoginDialogRound()
{
  if (m_server.IsEmpty())
    RegReadStringHKCU(NB_PROFILE_KEY, "server", &m_server, "");
  if (m_user.IsEmpty())
    RegReadStringHKCU(NB_PROFILE_KEY, "user", &m_user, "");
  CViewerLoginDlg dlg(NB_LOGIN_PICTURE, IDS_USER_EMPTY, IDS_PASSWORD_EMPTY, IDS_SERVER_EMPTY, m_pMainWnd);
  dlg.m_server = m_server;
  dlg.m_user = m_user;
  if (dlg.DoModal() != IDOK)
    return 0;
  m_server = dlg.m_server;
  m_user = dlg.m_user;
  m_password = std::move(dlg.m_password);
  if (m_server == "*local") {
    AfxMessageBox(IDS_LOCAL_MODE, MB_OK | MB_ICONERROR);
    return 0;
  }
  return 1;
}

int CNodeboardApp::LoginLoop()
{
  while (!m_loginDialogNeeded || LoginDialogRound()) {
    if (m_server == "*local") {
      AfxMessageBox(IDS_LOCAL_MODE, MB_OK | MB_ICONERROR);
      return 0;
    }
    while (NxPumpMessage(NX_MSG_PAINT)) {
    }
    auto *messages = new CStatusMessageHandler;
    m_store.SetStatusHandler(messages);
    messages->ShowStatus(UINT(IDS_CONNECTING));
    int ok = ConnectAndLogin();
    if (!ok) {
      if (m_connectErrorWanted)
        AfxMessageBox(NxCannotConnectText(IDS_CANNOT_CONNECT, m_connectFailure), MB_OK | MB_ICONWARNING);
      m_store.SetStatusHandler(nullptr);
    }
    m_loginDialogNeeded = 1;
    if (ok) {
      RegWriteStringHKCU(NB_PROFILE_KEY, "server", m_server);
      RegWriteStringHKCU(NB_PROFILE_KEY, "user", m_user);
      m_serverPane = m_server;
      if (m_frame && m_frame->Bus())
        m_frame->Bus()->SetSession(m_server, m_user);
      if (m_store.Load(1, 1, 0))
        return 1;
      // A start-up that failed ends with a failure status, for whatever started it.
      m_exitCode = 1;
      // A refusal (or an answer without the objects, as from a server that
      // serves no database) is said here: start-up does not just end.
      CString refused = m_store.LoadRefusalText("System Status");
      if (!refused.IsEmpty())
        AfxMessageBox(refused, MB_OK | MB_ICONSTOP);
      // The requests leave a closed connection to the outage box, which
      // start-up never shows: said here, once.
      else if (m_session && m_session->IsClosed())
        AfxMessageBox(kClosedText, MB_OK | MB_ICONSTOP);
      return 0;
    }
  }
  return 0;
}

int CNodeboardApp::ConnectAndLogin()
{
  m_session = new CNxSession;
  m_session->SetPlainRefusalTeller(NbTellPlainRefusal);
  // The objects change only by a reload, which replaces them: the start's
  // tens of thousands of statuses are each read in the time of its own size.
  m_session->SetStableDefinitions(true);
  m_session->SetReplyTimeout(int(RegGetServerTimeout(15)));
  NxViewerEndableWaits(m_session);
  // "Server is disconnected !" tells of a lost connection; the requests it
  // cut short add nothing to it.
  m_session->SetQuietOnClose(true);
  m_connectErrorWanted = 1;
  unsigned error = 0;
  if (m_session->Connect(m_server, m_user, m_password, kClientKind, &error)) {
    m_store.SetSession(m_session);
    return 1;
  }
  // Why, taken before the session goes; empty when the login told it.
  m_connectFailure = m_session->GetConnectFailure();
  if (m_connectFailure.IsEmpty() && !error)
    m_connectErrorWanted = 0;
  delete m_session;
  m_session = nullptr;
  // A refusal with its reason says only that: the server did answer, so
  // "Cannot connect" after it would be wrong.
  switch (error) {
    case 1: AfxMessageBox(IDS_AUTH_FAILED, MB_OK | MB_ICONERROR); m_connectErrorWanted = 0; break;
    case 2: AfxMessageBox(IDS_NOT_AUTHORIZED, MB_OK | MB_ICONERROR); m_connectErrorWanted = 0; break;
    case 3: AfxMessageBox(IDS_AUDIT_LOG, MB_OK | MB_ICONERROR); m_connectErrorWanted = 0; break;
    case NX_LOGIN_UNAUTHORIZED_CLIENT:
      AfxMessageBox("Verify this machine is an authorized GUI client.", MB_OK);
      m_connectErrorWanted = 0;
      break;
    case NX_LOGIN_NO_ANSWER: m_connectErrorWanted = 0; break;  // "No response from server!" has said it
    default: break;
  }
  return 0;
}

int CNodeboardApp::RegisterAlerts()
{
  // The subscription is part of the start-up: a refusal ends it.
  return m_view ? m_view->RegisterAlerts() : 0;
}

// ---------------------------------------------------------------------------
// The lost connection and the reconnection

namespace {

// While the outage's box stands open, the work that goes on behind it (the
// reconnection attempts and what a successful one reloads) says nothing of
// its own: a person meets one box at a time, and a second one stacked on the
// first would hold the program until every box is closed. Questions still
// come through: they need their answer.
class COutageBoxGate : public NxMessageBoxService {
public:
  COutageBoxGate() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
  ~COutageBoxGate() override { NxSetMessageBoxService(m_prev); }
  COutageBoxGate(const COutageBoxGate &) = delete;
  COutageBoxGate &operator=(const COutageBoxGate &) = delete;

  int Show(const char *text, const char *caption, UINT type) override
  {
    if (m_open > 0 && (type & MB_TYPEMASK) == MB_OK) {
      error_log_print(0, 0, "nodeboard: not shown over the outage box: %s", text ? text : "");
      return IDOK;
    }
    ++m_open;
    int answer = forward(text, caption, type);
    --m_open;
    return answer;
  }
  void CloseOpenBoxes() override
  {
    if (m_prev)
      m_prev->CloseOpenBoxes();
  }

private:
  int forward(const char *text, const char *caption, UINT type)
  {
    if (m_prev)
      return m_prev->Show(text, caption, type);
    return NxDismissButton(type);
  }
  NxMessageBoxService *m_prev;
  int m_open = 0;
};

}  // namespace

void CNodeboardApp::OnServerDisconnected()
{
  // A close seen again while the outage is known already (the socket's
  // notice after a failed keep-alive, a login attempt's own socket) changes
  // nothing and is not told twice.
  if (!m_connected)
    return;
  // The outage shows at once and the reconnection starts now: it goes on
  // behind the box, which may stand open for minutes.
  m_connected = 0;
  if (m_view)
    m_view->StartReconnectTimer();
  CString suffix;
  suffix.LoadString(IDS_DISCONNECTED_SUFFIX);
  m_serverPane += suffix;
  showServerPane();
  if (m_view) {
    m_view->RefillRows();
    m_view->Invalidate();
  }
  if (m_outageBoxOpen)
    return;  // the box standing open says it already
  m_outageBoxOpen = true;
  {
    COutageBoxGate gate;
    // Boxes come to the front here; the foreground flag of the desktop has no counterpart.
    AfxMessageBox(IDS_SERVER_DISCONNECTED, MB_OK);
  }
  m_outageBoxOpen = false;
}

void CNodeboardApp::showServerPane()
{
  // The pane follows its text at idle time, which a box standing open holds
  // off: the outage and the return show at once.
  if (!m_frame || !m_frame->m_wndStatusBar.m_hWnd)
    return;
  int index = m_frame->m_wndStatusBar.CommandToIndex(ID_INDICATOR_SERVER);
  if (index >= 0)
    m_frame->m_wndStatusBar.SetPaneText(index, m_serverPane);
}

int CNodeboardApp::Reconnect()
{
  if (m_server == "*local" || !m_session)
    return 0;
  unsigned error = 0;
  return m_session->Connect(m_server, m_user, m_password, kClientKind, &error);
}

void CNodeboardApp::OnReconnectTimer()
{
  if (m_view)
    m_view->StopReconnectTimer();
  if (m_connected)
    return;
  if (m_starting) {
    // The start is still unwinding from the close: the next tick logs in.
    if (m_view)
      m_view->StartReconnectTimer();
    return;
  }
  if (!Reconnect()) {
    // Still out: try again later, unless a close seen during the attempt
    // started the timer again already.
    if (m_view && !m_connected)
      m_view->StartReconnectTimer();
    return;
  }
  CString suffix;
  suffix.LoadString(IDS_DISCONNECTED_SUFFIX);
  if (m_serverPane.GetLength() >= suffix.GetLength() &&
      m_serverPane.Right(suffix.GetLength()) == suffix)
    m_serverPane = m_serverPane.Left(m_serverPane.GetLength() - suffix.GetLength());
  showServerPane();
  m_connected = 1;
  // The rows the outage left unpainted are drawn again now, as they stood:
  // a reload whose module list goes unanswered takes in no list that would
  // refill them, and F5's statuses only repaint the rows.
  if (m_view) {
    m_view->RefillRows();
    m_view->Invalidate();
  }
  if (m_doc)
    m_doc->ReloadAfterReconnection();
}

// ---------------------------------------------------------------------------
// What the document and the view ask

void CNodeboardApp::DocumentGone(CSsDoc *doc)
{
  // The document closes with the main window (Exit, its close): nothing
  // that runs after, a reconnection's reload among it, may reach it.
  if (m_doc == doc)
    m_doc = nullptr;
}

void CNodeboardApp::ModulesLoaded()
{
  if (!m_view)
    return;
  m_view->ApplyProducts();
  m_view->RefillRows();
}

void CNodeboardApp::ModuleRowChanged(int row)
{
  if (m_view)
    m_view->UpdateRow(row);
}

void CNodeboardApp::FetchBusy()
{
  SetCursor(LoadCursor(IDC_WAIT));
  CString text;
  text.LoadString(IDS_GETTING_DATA);
  SetMessageText(text);
}

void CNodeboardApp::FetchIdle()
{
  CString text;
  // A reload held for the open windows is said until it is taken in.
  if (!NxLateWorkWaitText(text))
    text.LoadString(IDS_HELP_PROMPT);
  SetMessageText(text);
  SetCursor(LoadCursor(IDC_ARROW));
}

void CNodeboardApp::StartAutoUpdate()
{
  if (m_view)
    m_view->StartAutoUpdate();
}

CWnd *CNodeboardApp::UpdateWindow() { return m_view; }

void CNodeboardApp::ShownChanged()
{
  if (!m_view)
    return;
  m_view->Invalidate();
  m_view->RefillRows();
}

void CNodeboardApp::FocusList()
{
  if (m_view && m_view->IsDetailsMode())
    m_view->List().SetFocus();
}

CString CNodeboardApp::SettingsFolder()
{
  // The user's home folder: the same for a start by hand and a start by a
  // sibling program (which runs the viewer in the program's own folder, one
  // an installation may keep read-only). Without one, the folder the
  // program was started in.
  struct stat st {};
  const char *home = getenv("HOME");
  if (home && *home && stat(home, &st) == 0 && S_ISDIR(st.st_mode))
    return home;
  return m_restoreDir ? m_startDir : CString();
}

CString CNodeboardApp::SettingsFile()
{
  CString name = CSsDocHost::SettingsFile();
  CString folder = SettingsFolder();
  if (folder.IsEmpty() || name.IsEmpty() || name[0] == '/')
    return name;
  return folder + "/" + name;
}

void CNodeboardApp::SetMessageText(const char *text)
{
  if (m_frame && m_frame->m_wndStatusBar.m_hWnd)
    m_frame->m_wndStatusBar.SetPaneText(0, text);
}
