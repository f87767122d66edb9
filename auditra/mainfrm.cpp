#include "auditra/mainfrm.h"

#include "auditra/auditraapp.h"
#include "auditra/auditradoc.h"
#include "auditra/auditraview.h"
#include "auditra/recordclient.h"
#include "auditra/res/auditrares.h"
#include "common/framebus.h"
#include "common/latework.h"
#include "common/nxrun.h"
#include "common/nxsession.h"
#include "common/viewerdlgs.h"
#include "common/registry.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/winutil.h"
#include "platform/qt/wndwatch.h"

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

namespace {
// Posted by PostQuit: the main window closes from the queue, never under a caller.
constexpr UINT WM_AUDITRA_QUIT = WM_USER + 0x120;
}  // namespace

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_CBN_SELENDOK(IDC_MODE_COMBO, OnModeSelected)
  ON_COMMAND(ID_WINDOW_POLICY_EDITOR, OnPolicyEditor)
  ON_COMMAND(ID_WINDOW_SYSTEM_STATUS, OnSystemStatus)
  ON_UPDATE_COMMAND_UI(ID_WINDOW_SYSTEM_STATUS, OnUpdateSystemStatus)
  ON_COMMAND_RANGE(ID_EXTERNAL_FIRST, ID_EXTERNAL_LAST, OnExternalApp)
  ON_COMMAND(ID_CLOSE_ALL, OnCloseAll)
  ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateExit)
  ON_UPDATE_COMMAND_UI(ID_NAVIGATION_GUARD, OnUpdateGuard)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SELECTION, OnUpdateSelectionPane)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SERVER, OnUpdateServerPane)
  ON_MESSAGE(WM_AUDITRA_QUIT, OnQuitPosted)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
  CNxViewerBus::Handlers h = NxFrameBusHandlers(this);
  h.close = [] {
    // The kill message keeps its question.
    if (AfxMessageBox(41516, MB_YESNO | MB_ICONQUESTION) == IDYES && AuditraApp())
      AuditraApp()->CloseMainWindow();
  };
  h.containerDead = [this] {
    if (m_hWnd)
      DestroyWindow();
  };
  m_bus = std::make_unique<CNxViewerBus>(NX_SIBLING_LOG_VIEWER, std::move(h));
}

CMainFrame::~CMainFrame()
{
  if (AuditraApp() && AuditraApp()->m_pFrame == this) {
    AuditraApp()->m_pFrame = nullptr;
    AuditraApp()->m_pStatusBar = nullptr;
  }
}

void CMainFrame::PostNcDestroy()
{
  m_bus->Unregister();
  CFrameWnd::PostNcDestroy();
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
  if (CFrameWnd::OnCreate(cs) == -1)
    return -1;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(IDR_TOOLBAR))
    return -1;
  m_wndToolBar.SetButtonInfo(20, ID_SEPARATOR, TBBS_SEPARATOR, 12);
  m_wndToolBar.SetButtonInfo(21, IDC_MODE_COMBO, TBBS_SEPARATOR, 100);
  CRect r;
  m_wndToolBar.GetItemRect(21, &r);
  r.bottom = r.top + 100;
  if (!m_modeCombo.SubclassWindow(
          NxCreateControl(&m_wndToolBar, NX_CTL_COMBOBOX, IDC_MODE_COMBO, "", WS_VISIBLE | CBS_DROPDOWNLIST, r)))
    return -1;
  for (UINT id : {116u, 117u, 118u}) {
    CString text;
    text.LoadString(id);
    m_modeCombo.AddString(text);
  }
  m_modeCombo.SetCurSel(0);
  if (RegHasNx1Value("VLAN"))
    m_modeCombo.EnableWindow(FALSE);
  static const UINT indicators[] = {ID_SEPARATOR,      ID_INDICATOR_SELECTION, ID_INDICATOR_SERVER,
                                    ID_INDICATOR_CAPS, ID_INDICATOR_NUM,       ID_INDICATOR_SCRL};
  if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 6))
    return -1;
  if (CAuditraApp *app = AuditraApp()) {
    app->m_pFrame = this;
    app->m_pStatusBar = &m_wndStatusBar;
  }
  return 0;
}

void CMainFrame::OnLoggedIn()
{
  if (CAuditraApp *app = AuditraApp())
    m_bus->SetSession(app->Login().server, app->Login().user);
  m_bus->Register();
}

void CMainFrame::OnUpdateFrameTitle(BOOL addToTitle)
{
  CAuditraApp *app = AuditraApp();
  if (!app || !app->m_pDoc) {
    CFrameWnd::OnUpdateFrameTitle(addToTitle);
    return;
  }
  CString text = app->Login().clmName.IsEmpty() ? app->Login().server : app->Login().clmName;
  text += " - Norvane Log Viewer - [";
  text += app->m_pDoc->GetCurrentLogFile();
  text += "]";
  CString now;
  GetWindowText(now);
  if (now != text)
    SetWindowText(text);
}

void CMainFrame::PostQuit() { PostMessage(WM_AUDITRA_QUIT, 0, 0); }

LRESULT CMainFrame::OnQuitPosted(WPARAM, LPARAM)
{
  CAuditraApp *app = AuditraApp();
  if (!app)
    return 0;
  // Run by a loop under a print's code (a question's box while a page is
  // awaited): the view goes once that code has returned.
  if (app->m_pView && app->m_pView->InPrintCall()) {
    app->m_pView->CloseAfterPrintCall();
    return 0;
  }
  app->CloseMainWindow();
  return 0;
}

void CMainFrame::NotifyContainerTitleChanged() { m_bus->NotifyContainerTitleChanged(); }
void CMainFrame::NotifyContainerSelfClose() { m_bus->NotifyContainerSelfClose(); }

void CMainFrame::OnTimer(UINT_PTR id)
{
  if (id != 1) {
    CFrameWnd::OnTimer(id);
    return;
  }
  int major = 0;
  GetServerVersion(&major, nullptr);
  CNxSession *session = GetSession();
  if (major > 2 && session) {
    session->SendCommand("keep-alive", nullptr, nullptr, 0, 0, 0, 1);
    ++m_keepAlives;
  }
}

void CMainFrame::OnClose()
{
  // Exit ends the program also while a record request is out (a server
  // gone silent would hold it for good): once the selection's question is
  // answered, the request is stopped and its answer left to nobody.
  CAuditraApp *app = AuditraApp();
  CAuditraView *view = app ? app->m_pView : nullptr;
  if (view && view->Client().IsBusy()) {
    CDocument *doc = GetActiveDocument();
    if (doc && !doc->CanCloseFrame(this))
      return;
    view->Client().EndForExit();
  }
  CFrameWnd::OnClose();
}

void CMainFrame::GetMessageString(UINT id, CString &message) const
{
  // The idle text is the record client's state while it has one to tell
  // ("Getting data from server..."): a menu or a tool tip that closes
  // meanwhile puts it back, not "For Help, press F1.".
  CAuditraApp *app = AuditraApp();
  // Records or a reload held for the open windows: the request is answered.
  if (id == AFX_IDS_IDLEMESSAGE && NxLateWorkWaitText(message))
    return;
  if (id == AFX_IDS_IDLEMESSAGE && app && app->m_pView && app->m_pView->ProgressText(message))
    return;
  // A request the program waits for (the list of logs): the person may end
  // the program meanwhile, and is told what it waits for.
  if (id == AFX_IDS_IDLEMESSAGE && NxViewerWaitText(101, message))
    return;
  CFrameWnd::GetMessageString(id, message);
}

void CMainFrame::ApplyMode(int index, const char *name)
{
  CAuditraApp *app = AuditraApp();
  if (!app)
    return;
  // The boxes on the way run the program's loop, which may close this window.
  NxWndWatch self(this);
  if (app->IsLocal()) {
    AfxMessageBox(664, MB_OK);
    if (self.Gone())
      return;
    m_modeCombo.SetCurSel(app->GetLogMode());
  } else if (!app->SetLogMode(index, name)) {
    if (self.Gone())
      return;
    m_modeCombo.SetCurSel(app->GetLogMode());
  }
  if (!self.Gone())
    SetFocus();
}

void CMainFrame::OnModeSelected() { ApplyMode(m_modeCombo.GetCurSel()); }

void CMainFrame::SelectMode(int index, const char *name)
{
  m_modeCombo.SetCurSel(index);
  ApplyMode(index, name);
}

void CMainFrame::OnPolicyEditor()
{
  const AuditraLogin &l = AuditraApp()->Login();
  if (!LaunchSiblingProgram(NX_SIBLING_EDITOR, l.server, l.user, l.password, l.readOnly, l.clmName))
    AfxMessageBox("Error: Cannot run policy editor", MB_OK | MB_ICONERROR);
}

void CMainFrame::OnSystemStatus()
{
  const AuditraLogin &l = AuditraApp()->Login();
  // The status viewer works with a management server only: a viewer of a
  // local record file has no login of one to hand on, and the status viewer
  // asks for its own.
  int started = AuditraApp()->IsLocal()
                    ? LaunchSiblingProgram(NX_SIBLING_STATUS, "", "", nullptr, 0, nullptr)
                    : LaunchSiblingProgram(NX_SIBLING_STATUS, l.server, l.user, l.password, l.readOnly, l.clmName);
  if (!started)
    AfxMessageBox("Error: Cannot run system status", MB_OK | MB_ICONERROR);
}

void CMainFrame::OnUpdateSystemStatus(CCmdUI *cmdUI) { cmdUI->Enable(!RegHasNx1Value("VLAN")); }

void CMainFrame::OnExternalApp(UINT id)
{
  CAuditraApp *app = AuditraApp();
  UINT row = id - ID_EXTERNAL_FIRST;
  if (!app || row >= 10 || !app->m_externalApps[row].command)
    return;
  const AuditraLogin &l = app->Login();
  if (!LaunchExternalApplication(app->m_externalApps[row].command, l.server, l.user, l.password, l.readOnly,
                                 l.clmName))
    AfxMessageBox("Can't run the requested application", MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnCloseAll()
{
  const CString &server = AuditraApp()->Login().server, &user = AuditraApp()->Login().user;
  CloseSiblingPrograms(NX_SIBLING_STATUS, server, user);
  CloseSiblingPrograms(NX_SIBLING_EDITOR, server, user);
  PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
}

void CMainFrame::OnUpdateExit(CCmdUI *cmdUI) { cmdUI->Enable(!m_bus->IsHosted()); }

void CMainFrame::OnUpdateGuard(CCmdUI *cmdUI)
{
  CAuditraApp *app = AuditraApp();
  cmdUI->Enable(!(app && app->m_pView && app->m_pView->Client().IsBusy()));
}

void CMainFrame::OnUpdateSelectionPane(CCmdUI *cmdUI)
{
  auto *doc = dynamic_cast<CAuditraDoc *>(GetActiveDocument());
  cmdUI->Enable(TRUE);
  cmdUI->SetText(doc ? doc->GetSelectionFileName() : CString());
}

void CMainFrame::OnUpdateServerPane(CCmdUI *cmdUI)
{
  cmdUI->Enable(TRUE);
  cmdUI->SetText(AuditraApp() ? AuditraApp()->Login().server : CString());
}
