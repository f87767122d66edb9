#include "shell/mainfrm.h"

#include <cstdio>

#include "common/latework.h"
#include "common/nxobjstore.h"
#include "common/nxrun.h"
#include "common/nxsession.h"
#include "common/registry.h"
#include "common/statushandler.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/afxids.h"
#include "platform/qt/winutil.h"
#include "rules/accountunits.h"
#include "rules/res/rwdocres.h"
#include "rules/rulesdoc.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

std::function<void()> CMainFrame::s_runUsersManager;
std::function<void()> CMainFrame::s_runAccountUnitUsers;

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_COMMAND_RANGE(ID_USER_APP_FIRST, ID_USER_APP_LAST, OnUserApplication)
  ON_COMMAND(ID_WINDOW_LOG_VIEWER, OnLogViewer)
  ON_COMMAND(ID_WINDOW_SYSTEM_STATUS, OnSystemStatus)
  ON_COMMAND(ID_WINDOW_MONITOR, OnRealTimeMonitor)
  ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateExit)
  ON_COMMAND(ID_WINDOW_EXIT_ALL, OnExitAll)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_LOG_VIEWER, OnUpdateLogViewer)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_SYSTEM_STATUS, OnUpdateSystemStatus)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_MONITOR, OnUpdateRealTimeMonitor)
  ON_WM_TIMER()
  ON_COMMAND(ID_TRIGGER_RELOAD, OnTriggerReload)
  ON_COMMAND(ID_MANAGE_USERS, OnUsers)
  ON_COMMAND(ID_MANAGE_ACCOUNT_UNIT_USERS, OnAccountUnitUsers)
  ON_UPDATE_COMMAND_UI(ID_MANAGE_USERS, OnUpdateUsers)
  ON_UPDATE_COMMAND_UI(ID_MANAGE_ACCOUNT_UNIT_USERS, OnUpdateAccountUnitUsers)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SERVER, OnUpdateServerPane)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_ACCESS, OnUpdateAccessPane)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
  CNxViewerBus::Handlers h;
  h.activate = [this] {
    if (!m_hWnd)
      return;
    if (IsIconic(m_hWnd))
      ShowWindow(SW_RESTORE);
    BringWindowToTop(m_hWnd);
  };
  h.close = [] {
    if (CRulewrightApp *app = RwGetApp())
      app->CloseAllAndExit();
  };
  // The container going away closes the editor as Exit would: the
  // document's save question and the session's "exit-client" come first,
  // so that no edit is lost without being asked about.
  h.containerDead = [this] {
    if (m_hWnd)
      SendMessage(WM_CLOSE);
  };
  h.isModified = [] {
    CRulewrightApp *app = RwGetApp();
    CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
    return doc && doc->IsModified();
  };
  m_bus = std::make_unique<CNxViewerBus>(NX_SIBLING_EDITOR, std::move(h));
}

CMainFrame::~CMainFrame()
{
  CRulewrightApp *app = RwGetApp();
  if (app && app->GetMainFrame() == this) {
    app->GetAppConf().DetachFrame();
    app->SetMainFrame(nullptr);
  }
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
  if (CFrameWnd::OnCreate(cs) == -1)
    return -1;
  if (RegHasNx1Value("VLAN")) {
    MoveWindow(100, 100, 380, 380);
    ModifyStyle(WS_THICKFRAME | WS_MAXIMIZEBOX, 0);
  }
  CRulewrightApp *app = RwGetApp();
  if (app) {
    app->GetAppConf().SetMainFrame(this);
    app->GetAppConf().LoadMainMenu();
  }
  EnableDocking(CBRS_ALIGN_ANY);
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP))
    return -1;
  if (app) {
    app->GetAppConf().SetToolBar(&m_wndToolBar);
    if (!app->GetAppConf().LoadToolBar(TRUE))
      return -1;
  }
  m_wndToolBar.ModifyToolBarStyle(0, TBSTYLE_FLAT);
  static const UINT indicators[] = {ID_SEPARATOR,      ID_INDICATOR_SERVER, ID_INDICATOR_ACCESS,
                                    ID_INDICATOR_CAPS, ID_INDICATOR_NUM,    ID_INDICATOR_SCRL};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 6))
    return -1;
  m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
  DockControlBar(&m_wndToolBar);
  m_wndToolBar.SetBarStyle(m_wndToolBar.GetBarStyle() | CBRS_TOOLTIPS | CBRS_FLYBY);
  if (app) {
    app->SetMainFrame(this);
    if (app->m_globalMode) {
      CString title;
      title.LoadString(IDS_GLOBAL_EDITOR_TITLE);
      SetTitle(title);
    }
  }
  return 0;
}

void CMainFrame::OnIdleUpdateCmdUI()
{
  CFrameWnd::OnIdleUpdateCmdUI();
  NxKeepIdleWordTrue();
  CRulewrightApp *app = RwGetApp();
  CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
  if (!m_hWnd || !doc || !doc->IsSaveReportStale())
    return;
  doc->ForgetSaveReport();
  // Only the save's own word goes: whatever replaced it since stays.
  CString saved;
  saved.LoadString(IDS_SAVE_COMPLETED);
  if (m_wndStatusBar.m_hWnd && m_wndStatusBar.GetPaneText(0) == saved)
    SetMessageText(AFX_IDS_IDLEMESSAGE);
}

void CMainFrame::GetMessageString(UINT id, CString &message) const
{
  // While the window holds the only copy of the work, that is what the
  // status bar says whenever no prompt shows: after a menu as before it.
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  if (id == AFX_IDS_IDLEMESSAGE && store && store->IsHeldInMemory()) {
    message.LoadString(IDS_RECOVERY_HELD);
    return;
  }
  // An answer that waits for a window or menu to close is said until it is
  // taken in: a menu that closes, or a window that opens, says no "Ready".
  if (id == AFX_IDS_IDLEMESSAGE && NxLateWorkWaitText(message))
    return;
  CFrameWnd::GetMessageString(id, message);
}

void CMainFrame::OnLoggedIn()
{
  if (CRulewrightApp *app = RwGetApp())
    m_bus->SetSession(app->m_server, app->m_user);
  m_bus->Register();
}

void CMainFrame::OnDestroy()
{
  m_bus->Unregister();
  CRulewrightApp *app = RwGetApp();
  if (app) {
    // A status handler left installed by a command goes with the frame.
    if (CNxObjectStore *store = app->GetStore())
      store->SetStatusHandler(nullptr);
    if (app->GetMainFrame() == this)
      app->GetAppConf().DetachFrame();
  }
  CFrameWnd::OnDestroy();
}

void CMainFrame::PostNcDestroy()
{
  m_bus->Unregister();
  CFrameWnd::PostNcDestroy();
}

void CMainFrame::NotifyContainerTitleChanged() { m_bus->NotifyContainerTitleChanged(); }

int CMainFrame::NotifyContainerSelfClose()
{
  if (!m_bus->IsHosted())
    return 0;
  m_bus->NotifyContainerSelfClose();
  return 1;
}

CString CMainFrame::AccessModeText(DWORD word)
{
  if (int32_t(word) < 0)
    return CString();
  if (word & 0x40000)
    return "Read/Write";
  if (word & (0x80 | 0x400 | 0x2000))
    return "Rules Edit";
  if (word & 0x10)
    return "User Edit";
  if (word & (0x40 | 0x200 | 0x1000))
    return "Read Only";
  char text[16];
  std::snprintf(text, sizeof text, "%08lx", static_cast<unsigned long>(word));
  return text;
}

void CMainFrame::OnTimer(UINT_PTR id)
{
  if (id == 1) {
    int major = 0;
    GetServerVersion(&major, nullptr);
    CRulewrightApp *app = RwGetApp();
    CNxObjectStore *store = app ? app->GetStore() : nullptr;
    CNxSession *session = store ? store->GetSessionPtr() : nullptr;
    if (major > 2 && session)
      session->SendCommand("keep-alive", nullptr, nullptr, 0, 0, 0, 0);
  }
  CFrameWnd::OnTimer(id);
}

void CMainFrame::LaunchSibling(int index, UINT failureText, UINT icon)
{
  CRulewrightApp *app = RwGetApp();
  if (!app)
    return;
  // The log viewer reads a local policy's records itself; the status viewer
  // and the monitor work with a management server only, and an editor on
  // local files has no login of one to hand on: they ask for their own.
  bool ownLogin = app->m_server == "*local" && index != NX_SIBLING_LOG_VIEWER;
  int started = ownLogin ? LaunchSiblingProgram(index, "", "", nullptr, 0, nullptr)
                         : LaunchSiblingProgram(index, app->m_server, app->m_user, app->m_password,
                                                app->m_readOnly, app->m_accountName);
  if (!started)
    AfxMessageBox(failureText, MB_OK | icon);
}

void CMainFrame::OnLogViewer() { LaunchSibling(NX_SIBLING_LOG_VIEWER, IDS_NO_LOG_VIEWER, MB_ICONWARNING); }
void CMainFrame::OnSystemStatus() { LaunchSibling(NX_SIBLING_STATUS, IDS_NO_SYSTEM_STATUS, MB_ICONWARNING); }
void CMainFrame::OnRealTimeMonitor() { LaunchSibling(NX_SIBLING_MONITOR, IDS_NO_MONITOR, MB_ICONWARNING); }

void CMainFrame::OnUserApplication(UINT id)
{
  CRulewrightApp *app = RwGetApp();
  UINT row = id - ID_USER_APP_FIRST;
  if (!app || row >= UINT(NX_EXTERNAL_APPS) || !app->m_userApps[row].command)
    return;
  if (!LaunchExternalApplication(app->m_userApps[row].command, app->m_server, app->m_user, app->m_password,
                                 app->m_readOnly, app->m_accountName))
    AfxMessageBox(IDS_CANNOT_RUN_APPLICATION, MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnExitAll()
{
  CRulewrightApp *app = RwGetApp();
  CString server = app ? app->m_server : CString(), user = app ? app->m_user : CString();
  CloseSiblingPrograms(NX_SIBLING_LOG_VIEWER, server, user);
  CloseSiblingPrograms(NX_SIBLING_STATUS, server, user);
  PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
}

void CMainFrame::OnUpdateExit(CCmdUI *cmdUI) { cmdUI->Enable(!m_bus->IsHosted()); }

void CMainFrame::OnUpdateLogViewer(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  cmdUI->Enable(!(app && app->m_globalMode));
}

void CMainFrame::OnUpdateSystemStatus(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  if (RegHasNx1Value("VLAN") || (app && app->m_globalMode))
    cmdUI->Enable(FALSE);
}

void CMainFrame::OnUpdateRealTimeMonitor(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  cmdUI->Enable(g_bBandwidthPolicy && !(app && app->m_globalMode));
}

void CMainFrame::OnTriggerReload() { m_reloadPending = 1; }

void CMainFrame::OnUsers()
{
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  if (!store || !s_runUsersManager)
    return;
  // The objects go to the server before users are edited; a window shows
  // the progress when there is something to send. The window stands in for
  // the store's handler and gives it back after. Locally nothing is written:
  // Save alone writes the person's files.
  if (GetSession()) {
    int sent;
    if (store->IsObjectsModified() || store->GetUsersLevel() < 3) {
      CStatusWindowStandIn window(store);
      sent = store->SendConfObjects();
    } else {
      sent = store->SendConfObjects();
    }
    if (!sent)
      return;
  }
  s_runUsersManager();
}

void CMainFrame::OnAccountUnitUsers()
{
  if (RwAccountManagementConfigured()) {
    if (s_runAccountUnitUsers)
      s_runAccountUnitUsers();
  } else {
    AfxMessageBox(IDS_NO_ACCOUNT_MANAGEMENT, MB_OK);
  }
}

void CMainFrame::OnUpdateUsers(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  cmdUI->Enable(s_runUsersManager && !(app && app->IsTargetStoreActive()));
}

void CMainFrame::OnUpdateAccountUnitUsers(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  const char *ldap = store ? store->GetProperty("nxldap_UseLDAP") : nullptr;
  // Offered wherever the policy keeps its users in LDAP: without the
  // account-management program the command says what is missing.
  cmdUI->Enable(s_runAccountUnitUsers && app && !app->IsTargetStoreActive() && ldap &&
                CString(ldap).CompareNoCase("true") == 0);
}

void CMainFrame::OnUpdateServerPane(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  cmdUI->Enable(TRUE);
  cmdUI->SetText(app ? app->m_server : CString());
}

void CMainFrame::OnUpdateAccessPane(CCmdUI *cmdUI)
{
  CRulewrightApp *app = RwGetApp();
  CNxObjectStore *store = app ? app->GetStore() : nullptr;
  cmdUI->Enable(TRUE);
  cmdUI->SetText(store ? AccessModeText(store->GetPermissions()) : CString());
}
