#include "shell/rulewright.h"

#include "rules/awaitedchanges.h"

#include "netobj/netobjeditors.h"
#include "netobj/routerprompts.h"
#include "shell/installrun.h"
#include "objdlg/reseditors.h"
#include "props/propsheet.h"
#include "bandwidth/propqdpage.h"
#include "objdlg/srveditors.h"
#include "objdlg/srvwithres.h"
#include "objdlg/timeobj.h"
#include "objdlg/urimatchpages.h"
#include "objdlg/openaudlg.h"
#include "vpn/actioneditors.h"
#include "vpn/actionschemes.h"
#include "vpn/encobjeditors.h"
#include "objdlg/svreditors.h"
#include "objdlg/usersheet.h"
#include "shell/usersmgr.h"
#include "vpn/certdlgs.h"
#include "wizards/wizactions.h"

#include <unistd.h>

#include <ctime>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bandwidth/cmaddifdlg.h"
#include "bandwidth/model/cmrulebase.h"
#include "bandwidth/model/qdrulebase.h"
#include "common/cancelwindows.h"
#include "common/nxbaseobj.h"
#include "common/nxedenc.h"
#include "common/nxlogin.h"
#include "common/nxobjstore.h"
#include "common/nxseedstore.h"
#include "common/nxsession.h"
#include "common/nxx.h"
#include "common/registryfuncs.h"
#include "common/startfolder.h"
#include "common/statushandler.h"
#include "common/uidrag.h"
#include "nxcrypto/nxwipe.h"
#include "nxset/nxset.h"
#include "nxu/error.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/core/modalstand.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/afxids.h"
#include "platform/qt/print.h"
#include "platform/qt/menu.h"
#include "platform/qt/print.h"
#include "platform/qt/winutil.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulebase.h"
#include "rules/res/rwanswerres.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "rules/lateowner.h"
#include "rules/unanswered.h"
#include "shell/logindlg.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "shell/res/rwres.h"
#include "shell/verifyview.h"

namespace {

// Whether a modal window, a box, a pop-up menu or a held wait stands: the
// code that opened it goes on when it ends.
bool CallersStand() { return NxModalStands() || NxInputHold::Current(); }

CRulewrightApp *g_rwApp = nullptr;

const int kMessageIds[] = {131, 132, 133, 259, 243, 244, 245, 246, 247, 248, 256, 257, 258, -1};

// The profile of the editor (the user's settings): HKEY_CURRENT_USER
// Software\Norvane\Policy Editor\4.1\<section>.
const char kProfileKey[] = "Software\\Norvane\\Policy Editor\\4.1\\";

CString ProfileString(const char *section, const char *entry)
{
  CString out;
  RegReadStringHKCU((CString(kProfileKey) + section), entry, &out, "");
  return out;
}

void WriteProfileString(const char *section, const char *entry, const char *value)
{
  RegWriteStringHKCU((CString(kProfileKey) + section), entry, value ? value : "");
}

CNxObjectStore *HookStore() { return g_rwApp ? g_rwApp->GetStore() : nullptr; }
CNxSession *HookSession()
{
  // The window left holding the only copy of the work edits it as a local
  // editor does: what an OK or a removal gives stays in the window, unsaved,
  // for the next try of the folders, rather than going to a connection that
  // is gone.
  CNxObjectStore *store = HookStore();
  return store ? (store->IsHeldInMemory() ? nullptr : store->GetSessionPtr()) : nullptr;
}

}  // namespace

CRulewrightApp *RwGetApp() { return g_rwApp; }

int RwGetAppMessageId(int index) { return NxMessageIdFromTable(kMessageIds, index); }

BEGIN_MESSAGE_MAP(CRulewrightApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
  ON_COMMAND(ID_FILE_PRINT_SETUP, OnFilePrintSetup)
  ON_COMMAND(ID_EXIT_WHEN_UNWOUND, OnExitWhenUnwound)
END_MESSAGE_MAP()

CRulewrightApp::CRulewrightApp() : CWinApp("Policy Editor")
{
  // A missing log file only means no log.
  error_log_open_from_env();
  m_store = new CNxObjectStore();
  // No write of the tables to the server puts back an object whose removal
  // waits for its answer.
  m_store->SetWithheldObjects(RwWithholdAwaitedRemovals);
  g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  g_rwApp = this;
  // The rule grids read the application mode (columns, features) from here.
  RwGridSetAppConf(&m_appConf);
  NxSetRuleModelHost(&m_modelHost);
  RwSetEditorHost(&m_editorHost);
  CNxRulesDoc::SetCommandMap(CNxRulesDoc::PolicyCommandMap());
  NxInstallBandwidthRuleBases();
  NxInstallCompressionRuleBases();
  NxSetAppHooks({HookStore, HookSession, NxSessionServerVersion, RwGetAppMessageId});
}

CRulewrightApp::~CRulewrightApp()
{
  // This application's own ties to its frame go first: the frame reaches
  // back through the current application, which is another one when a
  // second was made since, and would leave this one holding it once gone.
  m_appConf.DetachFrame();
  // Documents and frames go first: they reach back to the application.
  for (int i = 0; i < GetDocTemplateCount(); ++i)
    GetDocTemplate(i)->CloseAllDocuments(TRUE);
  m_mainFrame = nullptr;
  if (m_store || m_session)
    ExitInstance();
  delete m_dragManager;
  m_dragManager = nullptr;
  m_password.Clear();
  if (RwGridAppConf() == &m_appConf)
    RwGridSetAppConf(nullptr);
  if (NxGetRuleModelHost() == &m_modelHost)
    NxSetRuleModelHost(nullptr);
  if (RwGetEditorHost() == &m_editorHost)
    RwSetEditorHost(nullptr);
  if (g_rwApp == this) {
    g_rwApp = nullptr;
    NxSetAppHooks({});
  }
}

void CRulewrightApp::TakeCommandLine(const std::vector<std::string> &words)
{
  RwCommandLine cmd = ::ParseCommandLine(words);
  for (const CString &w : cmd.unknownWords)
    std::fprintf(stderr, "rulewright: ignoring the unknown word \"%s\"\n", static_cast<const char *>(w));
  m_server = cmd.server;
  m_displayTitle = cmd.displayTitle;
  m_user = cmd.user;
  if (cmd.readOnly)
    m_readOnly = 1;
  m_accountName = cmd.accountName;
  if (cmd.globalMode)
    m_globalMode = 1;
  m_ruleBaseName = cmd.ruleBaseName;
  m_policyDir = cmd.policyDir;
  m_hasPolicyDir = cmd.hasPolicyDir;
  if (cmd.passwordSource != RW_PASSWORD_NONE) {
    RwTakePassword(cmd);
    m_password = std::move(cmd.password);
    // A password is needed for a server only; for the local files none is.
    m_loginDialogNeeded = m_password.IsEmpty() && m_server != "*local";
  }
  cmd.password.Clear();
  m_commandLineTaken = TRUE;
}

BOOL CRulewrightApp::InitInstance()
{
  const struct timespec started = nxfile_clock_now();
  NxInstallRegistrySeedStore();
  RwRegisterNetObjEditors();
  // Routers whose login is typed at install ask it in their vendor's prompt.
  g_routerLoginPrompt = RwPromptRouterLogin;
  RwRegisterServiceEditors();
  RwRegisterServiceWithResourceEditor();
  RwRegisterTimeObjectEditor();
  RwRegisterActionEditors();
  RwRegisterEncryptionObjectEditors();
  RwRegisterServerEditors();
  RwRegisterUserEditors();
  RwRegisterResourceEditors();
  RwSetUriMatchPageMakers(RwMakeUriFilePage, RwMakeUriUfpPage);
  RwSetTrafficControlPageMaker(RwMakeTrafficControlPage);
  RwRegisterCertificateDialogs();
  RwRegisterWizards();
  RwInstallCompressionAddInterface();
  // The users manager is the editor's own Add Object dialog over the users.
  if (!CMainFrame::s_runUsersManager)
    CMainFrame::s_runUsersManager = [] { RwOpenUsersManager(AfxGetMainWnd()); };
  // Users on account units: the editor's own dialog, which starts the
  // account-management program.
  RwRegisterAccountUnitUsers();
  if (!CMainFrame::s_runAccountUnitUsers)
    CMainFrame::s_runAccountUnitUsers = [] { RwOpenAccountUnitUsers(AfxGetMainWnd()); };
  if (!getcwd(m_startDirectory, sizeof m_startDirectory))
    std::strcpy(m_startDirectory, "/");
  // The programs started from the editor work in this folder too.
  NxRememberStartFolder();
  if (!m_commandLineTaken) {
    std::vector<std::string> words;
    for (CString &w : m_args)
      words.emplace_back(static_cast<const char *>(w));
    TakeCommandLine(words);
    // The framework's copies of the password word go at once.
    for (std::string &w : words)
      nxwipe(w.data(), w.size());
    for (CString &w : m_args)
      if (!m_password.IsEmpty() && m_password == w.GetString())
        nxwipe(w.GetBuffer(0), size_t(w.GetLength()));
    nxwipe(m_lpCmdLine.GetBuffer(0), size_t(m_lpCmdLine.GetLength()));
  }
  if (m_hasPolicyDir) {
    // The folder is resolved once, before the change into it: a relative name
    // means the folder it names from where the editor started.
    char resolved[PATH_MAX];
    CString folder = realpath(m_policyDir, resolved) ? CString(resolved) : m_policyDir;
    CString objects = folder + "/objects.nxs";
    // Opened as the load will open it (a regular file, without blocking), so
    // that a file that is there and cannot be read is not called missing.
    int error = 0;
    int fd = nxfile_open_read_fd(objects, &error);
    if (fd >= 0)
      close(fd);
    else if (error == 0)
      error = ENOENT;
    if (!error && chdir(folder) != 0)
      error = errno;
    if (error) {
      CString text;
      if (error == ENOENT)
        AfxFormatString1(text, IDS_NO_POLICY, m_policyDir);
      else
        AfxFormatString2(text, IDS_POLICY_UNREADABLE, m_policyDir, nxfile_reason(error).c_str());
      AfxMessageBox(text, MB_OK | MB_ICONSTOP);
      m_exitCode = 1;
      return FALSE;
    }
    m_store->SetLocalFolder(folder);
    // One editor saves a folder at a time: a second one is told who holds
    // it and opens read-only, as the server's database lock has it.
    CString holder;
    if (!m_readOnly && m_folderLock.Take(folder, &holder) == CPolicyFolderLock::HELD_BY_ANOTHER) {
      CString text;
      AfxFormatString2(text, IDS_FOLDER_LOCKED, holder, m_policyDir);
      AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
      m_readOnly = 1;
    }
  } else if (!ChangeToInstallDir()) {
    std::strcpy(m_startDirectory, "/");
  }
  if (m_globalMode) {
    m_store->SetGlobalMode(1);
    m_store->SetFilePrefix("g");
  }
  m_rateUnits.SelectUnit();
  // The lists and trees drag their items through the process's one manager.
  if (!m_dragManager && !CUIDragManager::Get())
    m_dragManager = new CUIDragManager(this);
  AddDocTemplate(new CSingleDocTemplate(IDR_MAINFRAME, RUNTIME_CLASS(CNxRulesDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CNorvaneMainTabView)));
  NxxSetMessageTable(&NxxRulewrightMessages);
  LoadExternalApps(m_userApps);

  OnFileNew();
  if (!AfxGetMainWnd() || !m_rulesDoc)
    return FALSE;
  m_pMainWnd = AfxGetMainWnd();
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_pMainWnd->UpdateWindow();
  CString last = ProfileString("login", "server");
  m_rulesDoc->SetTitle(last.IsEmpty() ? "Unknown" : static_cast<const char *>(last));

  // A log-in whose loads the server cut by closing the connection did not
  // complete: what it loaded goes and the login dialog comes back, as for a
  // close at the lock.
  for (;;) {
    const int loaded = ConnectAndLoad();
    if (loaded == kLoginCut)
      continue;
    if (!loaded)
      return FALSE;  // a load that failed has set the exit code
    m_rulesDoc->SetTitle(m_displayTitle);
    if (m_mainFrame) {
      m_mainFrame->OnLoggedIn();
      m_mainFrame->NotifyContainerTitleChanged();
    }
    if (!m_rulesDoc->InitialLoad()) {
      m_exitCode = 1;
      return FALSE;
    }
    if (!ForgetLoginCutByClose())
      break;
    m_rulesDoc->ForgetCutLogin();
  }
  // What prints of an editor killed meanwhile left, wherever they went.
  NxRemoveStalePrintTemporaries(m_rulesDoc->GetTitle(), started);
  if (auto *view = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()))
    view->CreatePolicyTabs();
  if (m_mainFrame)
    m_mainFrame->SetTimer(1, UINT(RegGetEditorDword("UI_ALIVE_TO", 60)) * 1000);
  return TRUE;
}

bool CRulewrightApp::ForgetLoginCutByClose()
{
  // A close the document's handler took (the loads were done) ends the
  // program its own way.
  if (!m_session || !m_session->IsClosed() || m_serverDisconnected)
    return false;
  m_store->SetSession(nullptr);
  delete m_session;
  m_session = nullptr;
  // The kinds the cut loads left out are the server's to say again.
  g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  m_loginDialogNeeded = 1;
  return true;
}

int CRulewrightApp::ConnectAndLoad()
{
  for (int connected = 0; !connected;) {
    if (m_loginDialogNeeded && !DoLogin())
      return FALSE;
    while (NxPumpMessage(NX_MSG_PAINT)) {
    }
    auto *handler = new CStatusMessageHandler();
    m_store->SetStatusHandler(handler);
    if (m_server != "*local") {
      handler->ShowStatus(UINT(IDS_CONNECTING));
      // Every attempt that fails without a refusal of its own says so, the
      // first one too: a login dialog that only comes back tells nothing.
      m_reportConnectFailure = 1;
      m_connectFailure.Empty();
      connected = ConnectToServer();
      if (!connected && m_reportConnectFailure && !m_connectFailure.IsEmpty())
        AfxMessageBox(m_connectFailure, MB_OK | MB_ICONEXCLAMATION);
    } else {
      m_store->SetPermissions(m_readOnly ? RW_PERM_READ_ONLY_SET : RW_PERM_ALL);
      WriteProfileString("login", "server", m_server);
      WriteProfileString("login", "user", m_user);
      connected = 1;
    }
    if (!connected)
      m_store->SetStatusHandler(nullptr);  // deletes the new handler
    m_loginDialogNeeded = 1;
  }

  if (m_session) {
    DWORD word = m_store->GetPermissions();
    if (!(word & (RW_PERM_SECURITY_READ | RW_PERM_SECURITY_WRITE)))
      g_bSecurityPolicy = 0;
    if (!(word & (RW_PERM_BANDWIDTH_READ | RW_PERM_BANDWIDTH_WRITE)))
      g_bBandwidthPolicy = 0;
    if (!(word & (RW_PERM_COMPRESSION_READ | RW_PERM_COMPRESSION_WRITE)))
      g_bCompressionPolicy = 0;
    if (!g_bSecurityPolicy)
      word &= ~DWORD(0xC0);
    if (!g_bBandwidthPolicy)
      word &= ~DWORD(0x600);
    if (!g_bCompressionPolicy)
      word &= ~DWORD(0x3000);
    m_store->SetPermissions(word);
  }

  // Every load that fails ends the program with exit code 1. The loads
  // leave a refusal by the server unsaid: it is said here, once.
  if (!m_store->Load(GetPolicyKindMask(), 1, 1)) {
    if (ForgetLoginCutByClose())
      return kLoginCut;
    ReportRefusedLoad();
    m_exitCode = 1;
    return FALSE;
  }

  const char *config = GetAttrString(m_store->GetSetupSet(), NxAtom("app_config"));
  unsigned mode = RW_MODE_STANDARD;
  if (CString(config).CompareNoCase("config_routers") == 0)
    mode = RW_MODE_ROUTERS;
  else if (CString(config).CompareNoCase("config_vlan") == 0)
    mode = RW_MODE_VLAN;
  m_appConf.SetMode(mode);
  if (mode == RW_MODE_STANDARD)
    AppendUserApplications();

  if (!m_store->LoadEncryptionMethods()) {
    if (ForgetLoginCutByClose())
      return kLoginCut;
    ReportRefusedLoad();
    m_exitCode = 1;
    return FALSE;
  }
  // The schemes the editors offer follow the methods just loaded.
  BuildEncryptionMethodList();
  BuildEncryptionSchemeTable();
  if (!m_store->GetUsers(3)) {
    if (ForgetLoginCutByClose())
      return kLoginCut;
    m_exitCode = 1;
    return FALSE;
  }
  return TRUE;
}

void CRulewrightApp::ReportRefusedLoad()
{
  CString text = m_store->LoadRefusalText("Policy Editor");
  if (!text.IsEmpty())  // else not refused: whatever failed has said so
    AfxMessageBox(text, MB_OK | MB_ICONSTOP);
}

void CRulewrightApp::AppendUserApplications()
{
  CMenu *menu = m_appConf.GetMainMenu();
  CMenu *window = menu ? menu->GetSubMenu(5) : nullptr;
  if (!window)
    return;
  bool separated = false;
  for (int i = 0; i < NX_EXTERNAL_APPS; ++i) {
    if (!m_userApps[i].text || !m_userApps[i].command)
      continue;
    if (!separated) {
      window->AppendMenu(MF_SEPARATOR);
      separated = true;
    }
    window->AppendMenu(MF_STRING, ID_USER_APP_FIRST + UINT(i), m_userApps[i].text);
  }
}

int CRulewrightApp::ConnectToServer()
{
  m_session = new CNxSession();
  // A refusal no command names says what was refused all the same.
  m_session->SetPlainRefusalTeller(RwTellPlainRefusal);
  // ... and a late answer that no work follows has an owner all the same.
  RwOwnPlainLateAnswers(m_session);
  unsigned error = 0;
  const char *kind = m_globalMode ? "global-rule-editor" : "rule-editor";
  if (!m_session->Connect(m_server, m_user, m_password, kind, &error)) {
    // A refusal by a code this program has no text for is still a refusal
    // the person must hear of: the code is all the server said.
    const bool ownText = error == 1 || error == 2 || error == 3 || error == NX_LOGIN_UNAUTHORIZED_CLIENT ||
                         error == NX_LOGIN_NO_ANSWER;
    if (error && !ownText && !*m_session->GetConnectFailure()) {
      CString refused;
      refused.Format("the server refused the login with error code %u", error);
      m_session->SetConnectFailure(refused);
    }
    // Why, when the login has not said it itself: taken before the session goes.
    CString reason = m_session->GetConnectFailure();
    bool told = reason.IsEmpty();
    delete m_session;
    m_session = nullptr;
    // A refusal that names its reason says only that: a second box saying
    // "cannot connect" would tell the person the server could not be
    // reached when it answered. The unauthorized client (20) keeps its one
    // box, and a silent server has had its "No response from server!".
    switch (error) {
    case 1: m_reportConnectFailure = 0; AfxMessageBox(IDS_AUTH_FAILED, MB_OK | MB_ICONSTOP); break;
    case 2: m_reportConnectFailure = 0; AfxMessageBox(IDS_NOT_AUTHORIZED, MB_OK | MB_ICONSTOP); break;
    case 3: m_reportConnectFailure = 0; AfxMessageBox(IDS_AUDIT_LOG, MB_OK | MB_ICONSTOP); break;
    case NX_LOGIN_UNAUTHORIZED_CLIENT:
      AfxMessageBox("Verify this machine is an authorized GUI client.", MB_OK);
      m_reportConnectFailure = 0;
      break;
    case NX_LOGIN_NO_ANSWER: m_reportConnectFailure = 0; break;
    default:
      if (!told)
        m_connectFailure = NxCannotConnectText(IDS_CANNOT_CONNECT, reason);
      break;
    }
    return FALSE;
  }
  uint32_t granted = m_session->GetPermissions();
  if (granted == 0 || granted == 0x100 || granted == 0x01010101 || granted == 0x40000000) {
    delete m_session;
    m_session = nullptr;
    m_reportConnectFailure = 0;
    AfxMessageBox(IDS_OLD_PERMISSIONS, MB_OK | MB_ICONSTOP);
    return FALSE;
  }
  m_store->SetSession(m_session);
  m_store->SetPermissions(m_readOnly ? (granted & RW_PERM_READ_ONLY_SET) : granted);

  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  if (m_readOnly) {
    char text[16];
    std::snprintf(text, sizeof text, "%8x", unsigned(RW_PERM_READ_ONLY_SET));
    SetAttrString(body, NxAtom("requested-permissions"), text);
  }
  WriteProfileString("login", "server", m_server);
  WriteProfileString("login", "user", m_user);
  NxSet *reply = nullptr;
  CRwRequestRun run(m_session, IDS_COMMAND_LOGIN);
  int result = m_session->SendCommand("lock-database", body, &reply, 0, 1, 0, 1);
  nxset_release(body);
  if (result == 0) {
    if (reply) {
      NxSet *replyBody = reply->Find(NxAtom("body"));
      NxSet *grant = replyBody ? replyBody->Find(NxAtom("granted-permissions")) : nullptr;
      if (grant) {
        DWORD word = DWORD(std::strtoul(grant->Name().Text(), nullptr, 16));
        if (!m_readOnly && word != m_store->GetPermissions()) {
          AfxMessageBox(IDS_PERMISSIONS_REDUCED, MB_OK | MB_ICONEXCLAMATION);
          m_readOnly = 1;
        }
        m_store->SetPermissions(word);
      }
    }
    nxset_release(reply);
    return TRUE;
  }
  ShowLockFailure(reply);
  nxset_release(reply);
  run.End();
  m_store->SetSession(nullptr);
  delete m_session;
  m_session = nullptr;
  return FALSE;
}

void CRulewrightApp::ShowLockFailure(NxSet *reply)
{
  if (!reply)
    return;
  long code = std::strtol(GetAttrString(reply, NxAtom("error-code")), nullptr, 10);
  // The first value of the parameter list; a lone value is taken as it is.
  CString param;
  if (NxSet *params = reply->Find(NxAtom("error-params"))) {
    param = params->Name().Text();
    for (int i = 0; i < params->Count(); ++i)
      if (params->KeyAt(i) == NxAtom("")) {
        param = params->ValueAt(i)->Name().Text();
        break;
      }
  }
  if (code == 702) {
    AfxMessageBox(IDS_BACKUP_FAILED, MB_OK | MB_ICONEXCLAMATION);
  } else if (code == 600) {
    CString text;
    AfxFormatString1(text, IDS_LOCKED_BY, param);
    AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  } else if (m_session) {
    // Any other refusal is the server's own: its reason, lest the person
    // take the login window coming back for a wrong password.
    m_session->TellRefusal("lock-database", GetAttrString(reply, NxAtom("error-text")));
  }
}

int CRulewrightApp::DoLogin()
{
  CLoginDlg dlg(m_pMainWnd);
  dlg.m_server = m_server.IsEmpty() ? ProfileString("login", "server") : m_server;
  dlg.m_user = m_user.IsEmpty() ? ProfileString("login", "user") : m_user;
  dlg.m_readOnly = m_readOnly;
  INT_PTR answer = dlg.DoModal();
  if (answer == IDOK) {
    m_server = dlg.m_server;
    m_user = dlg.m_user;
    // The dialog's one copy moves here: no other is made.
    m_password = std::move(dlg.m_password);
    m_readOnly = dlg.m_readOnly;
    m_displayTitle = m_server;
  }
  return answer == IDOK;
}

int CRulewrightApp::ExitInstance()
{
  // Ended by a signal: the frame closes now that no caller uses it, as Exit
  // closes it (the document asks nothing and ends the session).
  if (m_endWithoutAsking && m_pMainWnd && m_pMainWnd->m_hWnd)
    m_pMainWnd->SendMessage(WM_CLOSE);
  // The login profile the session could not write is lost for the next
  // start: the person is told, not only standard error.
  RegTellUnwrittenUserSettings();
  delete m_dragManager;
  m_dragManager = nullptr;
  // Both stores let go of the session before it goes: the main store waits
  // behind a shown installed policy's and still holds it.
  if (m_store)
    m_store->SetSession(nullptr);
  if (m_savedStore)
    m_savedStore->SetSession(nullptr);
  delete m_session;
  m_session = nullptr;
  if (m_targetStoreActive)
    PopTargetStore();
  delete m_store;
  m_store = nullptr;
  // "/" marks a start folder that could not be read or is not to be restored.
  if (m_startDirectory[0] && std::strcmp(m_startDirectory, "/") != 0 && chdir(m_startDirectory) != 0)
    m_startDirectory[0] = '\0';
  FreeExternalApps(m_userApps);
  m_password.Clear();
  // The flock went with an end in any way; an orderly end takes its file too.
  m_folderLock.Release(true);
  error_log_close();
  return m_exitCode;
}

int CRulewrightApp::GetActiveRuleBaseIndex() const
{
  switch (m_activePolicyKind) {
  case 2: return 1;
  case 3: return 2;
  default: return 0;
  }
}

DWORD CRulewrightApp::GetActiveWritePermission() const
{
  switch (m_activePolicyKind) {
  case 2: return RW_PERM_BANDWIDTH_WRITE;
  case 3: return RW_PERM_COMPRESSION_WRITE;
  default: return RW_PERM_SECURITY_WRITE;
  }
}

DWORD CRulewrightApp::GetPolicyKindMask() const
{
  return (g_bSecurityPolicy ? 0x1 : 0) | (g_bBandwidthPolicy ? 0x2 : 0) | (g_bCompressionPolicy ? 0x8 : 0);
}

void CRulewrightApp::PushTargetStore(CNxObjectStore *store)
{
  if (!store || m_targetStoreActive)
    return;
  m_savedStore = m_store;
  m_store = store;
  m_targetStoreActive = 1;
}

void CRulewrightApp::PopTargetStore()
{
  if (!m_targetStoreActive)
    return;
  // A rule copied from the shown policy names objects of the store that goes.
  CNxRuleBase::ClearClipboards();
  delete m_store;
  m_store = m_savedStore;
  m_savedStore = nullptr;
  m_targetStoreActive = 0;
  if (m_session) {
    m_session->SetDefinitions(m_store->GetDefinitions());
    const int result = m_session->SendCommand("unload-target-objects", nullptr, nullptr, 1, 1, 0, 1);
    // Without an answer the session's own box said so: whether the server
    // unloaded them is not known, so nothing is called failed.
    if (result != 0 && result != 10000)
      if (UINT id = RwOutcomeWord("unload-target-objects", kSaysRefused, IDS_UNLOAD_TARGET_FAILED))
        AfxMessageBox(id, MB_OK | MB_ICONEXCLAMATION);
  }
}

void CRulewrightApp::EndWithoutAsking()
{
  NxEndMessageBoxes();
  m_endWithoutAsking = true;
  if (CNxRulesDoc *doc = GetRulesDoc()) {
    doc->SetEndWithoutAsking();
    // The late answers that wait for the open windows are taken in before
    // the copy is written, as the end follows them: the copy holds what the
    // editor holds once they are. Their requests wait no longer than the
    // end's good-bye bound.
    RwTakeInLateWork();
    // Then, while nothing else of the end has run: what is not saved goes
    // into a recovery folder before an end the bounds force could take it.
    doc->KeepUnsavedWorkOnEnd();
  }
  // Open dialogs end as cancelled, as for the kill message. The frame is not
  // closed from here: this may run inside a box or dialog of a caller that
  // still uses it. Every loop unwinds first; ExitInstance closes it.
  NxCancelWindowsBesides(m_pMainWnd ? m_pMainWnd : AfxGetMainWnd());
  PostQuitMessage(0);
}

void CRulewrightApp::CloseAllAndExit()
{
  CWnd *main = m_pMainWnd ? m_pMainWnd : AfxGetMainWnd();
  // Every other top-level window of the program is owned by the main window:
  // its open dialogs end as cancelled.
  NxCancelWindowsBesides(main);
  // The Exit may not run from the loop of a window that is still on its
  // way out (a manager whose Remove the close cut, a box shown after this):
  // it would close the frame and its views under the code that opened that
  // window, which goes on with them once it returns.
  if (main)
    main->PostMessage(WM_COMMAND, ID_EXIT_WHEN_UNWOUND, 0);
  else
    PostQuitMessage(0);  // still starting: nothing to close yet
  if (m_mainFrame)
    m_mainFrame->NotifyContainerSelfClose();
}

void CRulewrightApp::OnExitWhenUnwound()
{
  // Run by a window's loop: the program's own loop posts it again once it
  // is idle with none of them left.
  if (CallersStand()) {
    m_exitWhenUnwound = true;
    return;
  }
  m_exitWhenUnwound = false;
  OnAppExit();
}

BOOL CRulewrightApp::OnIdle(LONG count)
{
  if (m_exitWhenUnwound && !CallersStand()) {
    m_exitWhenUnwound = false;
    if (CWnd *main = m_pMainWnd ? m_pMainWnd : AfxGetMainWnd())
      main->PostMessage(WM_COMMAND, ID_EXIT_WHEN_UNWOUND, 0);
    else
      PostQuitMessage(0);
  }
  return CWinApp::OnIdle(count);
}

void CRulewrightApp::OnFilePrintSetup()
{
  CPrintDialog dialog(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                      AfxGetMainWnd());
  dialog.DoModal();
}

void CRulewrightApp::OnAppAbout()
{
  CAboutDlg dlg(m_pMainWnd);
  dlg.DoModal();
}

// ------------------------------------------------------------ editor host

int CRulewrightApp::EditorHost::HasActiveTabView()
{
  CMainTabView *tabs = GetMainTabView();
  return tabs && tabs->GetActiveView();
}

void CRulewrightApp::EditorHost::StepTab(BOOL back)
{
  CMainTabView *tabs = GetMainTabView();
  if (!tabs)
    return;
  int count = tabs->GetTabCount();
  if (count > 0) {
    int sel = tabs->GetTabCtrl().GetCurSel();
    sel = back ? (sel + count - 1) % count : (sel + 1) % count;
    tabs->GetTabCtrl().SetCurSel(sel);
    tabs->ActivateSelected();
  }
}

void CRulewrightApp::EditorHost::RefreshTabs()
{
  if (auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()))
    tabs->RefreshTabs();
}

void CRulewrightApp::EditorHost::AddReportResources() { RwAddVerifyViewResources(); }

int CRulewrightApp::EditorHost::SendObjectsShowingProgress(CNxObjectStore *store)
{
  return ::SendObjectsShowingProgress(store);
}

void CRulewrightApp::EditorHost::RunFilterReport(int kind, NxSet *ruleBase, NxSet *targets, NxSet *info)
{
  ::RunFilterReport(kind, ruleBase, targets, info);
}
