#include "flowatch/mainframe.h"
#include "flowatch/setupsheet.h"

#include "common/nxobjstore.h"
#include "common/framebus.h"
#include "common/nxrun.h"
#include "common/nxupdatedata.h"
#include "common/statushandler.h"
#include "flowatch/director.h"
#include "flowatch/flowatchapp.h"
#include "flowatch/res/fwres.h"
#include "flowatch/sessiondoc.h"
#include "platform/core/msgbox.h"
#include "platform/qt/afxids.h"
#include "platform/qt/winutil.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_CLOSE()
  ON_COMMAND(ID_POLICY_EDITOR, OnPolicyEditor)
  ON_COMMAND(ID_TRIGGER_RELOAD, OnTriggerReload)
  ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateExit)
  ON_UPDATE_COMMAND_UI(ID_SUSPEND_RESUME, OnUpdateSuspendResume)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
  // The modified question goes to the session document, which never
  // reports itself modified.
  CNxViewerBus::Handlers h = NxFrameBusHandlers(this);
  // The kill message ends the program without a question.
  h.close = [] {
    if (CFlowatchApp *app = FlowatchApp())
      app->ExitToContainer();
  };
  h.containerDead = [this] {
    if (m_openSheet)
      m_openSheet->PostMessage(WM_CLOSE);
    if (m_hWnd)
      PostMessage(WM_CLOSE);
  };
  m_bus = std::make_unique<CNxViewerBus>(NX_SIBLING_MONITOR, std::move(h));
}

CMainFrame::~CMainFrame() = default;

void CMainFrame::OnLoggedIn(const char *server, const char *user)
{
  m_bus->SetSession(server, user);
  m_bus->Register();
}

void CMainFrame::PostNcDestroy()
{
  m_bus->Unregister();
  // A notice after the frame has gone reloads nothing through it.
  if (CFlowatchApp *app = FlowatchApp(); app && app->m_updateHandler && app->m_updateHandler->m_window == this)
    app->m_updateHandler->m_window = nullptr;
  CFrameWnd::PostNcDestroy();
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
  if (CFrameWnd::OnCreate(cs) == -1)
    return -1;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
    return -1;
  static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4))
    return -1;
  SetSuspendImage(true);
  // The notices of the login's subscription reload the objects through
  // this frame, which the first Session Setup already stands over.
  if (CFlowatchApp *app = FlowatchApp(); app && app->m_updateHandler)
    app->m_updateHandler->m_window = this;
  return 0;
}

void CMainFrame::SetSuspendImage(bool suspend)
{
  m_suspendFace = suspend;
  const int index = m_wndToolBar.CommandToIndex(ID_SUSPEND_RESUME);
  if (index >= 0)
    m_wndToolBar.SetButtonInfo(index, ID_SUSPEND_RESUME, TBBS_BUTTON, suspend ? FW_IMAGE_SUSPEND : FW_IMAGE_RESUME);
}

int CMainFrame::s_serverCommands = 0;

CMainFrame::ServerCommand::ServerCommand() { ++s_serverCommands; }

CMainFrame::ServerCommand::~ServerCommand()
{
  if (--s_serverCommands > 0)
    return;
  auto *frame = dynamic_cast<CMainFrame *>(AfxGetMainWnd());
  if (frame && frame->m_closeWaits && frame->m_hWnd) {
    frame->m_closeWaits = false;
    frame->PostMessage(WM_CLOSE);
  }
}

void CMainFrame::OnClose()
{
  if (s_serverCommands > 0) {
    m_closeWaits = true;
    return;
  }
  // A normal exit: the connection's end is no news, and nothing goes to the server.
  if (CFlowatchApp *app = FlowatchApp(); app && app->m_closeHandler)
    app->m_closeHandler->m_armed = false;
  Director::Instance()->DisableData();
  Director::Instance()->ReleaseAllSessions();
  CFrameWnd::OnClose();
}

void CMainFrame::GetMessageString(UINT id, CString &message) const
{
  if (id == AFX_IDS_IDLEMESSAGE && NxViewerWaitText(IDS_WAITING_FOR_SERVER, message))
    return;
  CFrameWnd::GetMessageString(id, message);
}

void CMainFrame::OnPolicyEditor()
{
  CFlowatchApp *app = FlowatchApp();
  if (!app || !LaunchSiblingProgram(0, app->m_server, app->m_user, app->m_password, app->m_readOnly, app->m_clmName))
    AfxMessageBox(IDS_POLICY_EDITOR_FAILED, MB_ICONERROR);
}

void CMainFrame::OnTriggerReload()
{
  // The notice waits while a window stands (common/latework.h): the
  // objects are reloaded once none does.
  CNxObjectStore *store = FlowatchApp() ? FlowatchApp()->m_store : nullptr;
  if (store && !store->Reload(0, 0) && store->GetStatusHandler())
    store->GetStatusHandler()->ShowStatus("Error reloading objects");
}

void CMainFrame::OnUpdateExit(CCmdUI *cmdUI) { cmdUI->Enable(!IsHosted()); }

void CMainFrame::OnUpdateSuspendResume(CCmdUI *cmdUI)
{
  // Suspending names the module of the running session: with none running
  // there is nothing to suspend.
  CFlowatchApp *app = FlowatchApp();
  auto *doc = dynamic_cast<CSessionDoc *>(GetActiveDocument());
  cmdUI->Enable(app && !app->m_readOnly && doc && !doc->RunningModule().empty());
}
