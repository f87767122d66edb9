/*
 * Runs the status viewer's main window: its toolbar and status bar, its timers, and the commands
 * that start or close other programs. The constructor prepares the bus with callbacks into this
 * frame, OnCreate builds the bars, publishes the frame in the application object and registers on
 * the bus, and OnDestroy unregisters. Server, user and password are read from the application
 * object at the time of each command, and most handlers allow for that object being absent. Two
 * timers share OnTimer: one refreshes the status bar, the other keeps the server session alive.
 */
#include "nodeboard/mainfrm.h"

#include "common/framebus.h"
#include "common/nxrun.h"
#include "common/nxsession.h"
#include "nodeboard/nbapp.h"
#include "nodeboard/res/nbres.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/afxids.h"
#include "platform/qt/winutil.h"

namespace {
const char *const kMonths[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const UINT kIndicators[] = {ID_SEPARATOR,      ID_INDICATOR_CLOCK, ID_INDICATOR_SERVER,
                            ID_INDICATOR_CAPS, ID_INDICATOR_NUM,   ID_INDICATOR_SCRL};
}  // namespace

// Years from 2000 on are written in full, earlier ones less 1900: "5Mar2024 09:07:03" but "5Mar99
// 09:07:03". The double modulo keeps the month index within 0 to 11 even for a negative tm_mon, so
// -1 gives Dec.
CString FormatLocalTime(const struct tm &local)
{
  int year = local.tm_year + 1900;
  CString text;
  text.Format("%d%s%d %02d:%02d:%02d", local.tm_mday, kMonths[(local.tm_mon % 12 + 12) % 12],
              year >= 2000 ? year : year - 1900, local.tm_hour, local.tm_min, local.tm_sec);
  return text;
}

CString FormatLocalTime()
{
  time_t now = time(nullptr);
  struct tm local {};
  localtime_r(&now, &local);
  return FormatLocalTime(local);
}

IMPLEMENT_DYNCREATE(CMainFrame, CFrameWnd)

BEGIN_MESSAGE_MAP(CMainFrame, CFrameWnd)
  ON_WM_CREATE()
  ON_WM_TIMER()
  ON_COMMAND(ID_NB_POLICY_EDITOR, OnPolicyEditor)
  ON_COMMAND(ID_NB_LOG_VIEWER, OnLogViewer)
  ON_COMMAND(ID_NB_REALTIME_MONITOR, OnRealTimeMonitor)
  ON_COMMAND_RANGE(ID_NB_EXTERNAL_FIRST, ID_NB_EXTERNAL_LAST, OnExternalApp)
  ON_COMMAND(ID_NB_QUIT_ALL, OnQuitAll)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_SERVER, OnUpdateServerPane)
  ON_UPDATE_COMMAND_UI(ID_INDICATOR_CLOCK, OnUpdateClockPane)
  ON_UPDATE_COMMAND_UI(ID_APP_EXIT, OnUpdateExit)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
  // Starts from the common frame handlers and replaces the three that need this window or the
  // application. The lambdas hold a bare this, so they must not be called once the frame is gone.
  CNxViewerBus::Handlers h = NxFrameBusHandlers(this);
  h.activate = [this] { OnActivateRequest(); };
  h.close = [this] { OnCloseRequest(); };
  // Unlike a close request, this asks nothing and destroys the window directly. The handle is
  // tested because the bus exists before the window does.
  h.containerDead = [this] {
    if (CNodeboardApp *app = NbGetApp())
      app->BeginExit();
    if (m_hWnd)
      DestroyWindow();
  };
  m_bus = std::make_unique<CNxViewerBus>(NX_SIBLING_STATUS, std::move(h));
}
CMainFrame::~CMainFrame()
{
  // The program outlives its frame when a kill closes it from inside one of
  // its dialogs: nothing may reach the frame through it afterwards.
  if (CNodeboardApp *app = NbGetApp())
    if (app->m_frame == this)
      app->m_frame = nullptr;
}

int CMainFrame::OnCreate(LPCREATESTRUCT cs)
{
  // Returning -1 from here or from the bar steps below makes the window's creation fail.
  if (CFrameWnd::OnCreate(cs) == -1)
    return -1;
  if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_TOOLTIPS | CBRS_FLYBY) ||
      !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
    return -1;
  if (!m_wndStatusBar.Create(this) ||
      !m_wndStatusBar.SetIndicators(kIndicators, int(sizeof kIndicators / sizeof kIndicators[0])))
    return -1;
  // The application learns of the frame only after both bars exist, so code that reaches it
  // through m_frame finds them built.
  if (CNodeboardApp *app = NbGetApp())
    app->m_frame = this;
  SetTimer(kClockTimer, 1000);
  // The bus gets its server and user before Register, so it does not register without them when
  // the application object exists.
  if (CNodeboardApp *app = NbGetApp())
    m_bus->SetSession(app->m_server, app->m_user);
  m_bus->Register();
  return 0;
}

void CMainFrame::OnDestroy()
{
  // Unregisters while the frame is still whole, before the base class handles the destruction.
  m_bus->Unregister();
  CFrameWnd::OnDestroy();
}

void CMainFrame::GetMessageString(UINT id, CString &message) const
{
  // Only the idle text is replaced, so menu and toolbar hints still come from the base class. The
  // shared wait text goes first, then the document's own count of outstanding fetches.
  if (id == AFX_IDS_IDLEMESSAGE) {
    if (NxViewerWaitText(IDS_GETTING_DATA, message))
      return;
    CNodeboardApp *app = NbGetApp();
    if (app && app->m_doc && app->m_doc->OutstandingFetches() > 0) {
      message.LoadString(IDS_GETTING_DATA);
      return;
    }
  }
  CFrameWnd::GetMessageString(id, message);
}

// Sets only the pace; OnTimer decides at each tick whether a keep-alive is sent.
void CMainFrame::StartKeepAlive(UINT periodMs) { SetTimer(kKeepAliveTimer, periodMs); }

void CMainFrame::OnTimer(UINT_PTR id)
{
  if (id == kKeepAliveTimer) {
    // Both start at 0, so a version that is not filled in counts as too old. Keep-alives need a
    // major version of 3 or more.
    int major = 0, minor = 0;
    GetServerVersion(&major, &minor);
    CNodeboardApp *app = NbGetApp();
    // Nothing to keep alive while the server is out: the reconnection runs.
    if (major > 2 && app && app->IsConnected())
      if (CNxSession *session = GetSession())
        // A keep-alive that cannot go out (the peer gone silent and its
        // buffers full, or the stream broken) ends the session as a close
        // seen on the socket does: " (Dis.)" and the retries.
        if (session->SendCommand("keep-alive", nullptr, nullptr, 0, 0, 0, 1) != 0)
          session->OnClose(0);
  } else if (id == kClockTimer) {
    // Asks for a repaint without erasing the background; the clock text itself comes from
    // OnUpdateClockPane.
    m_wndStatusBar.Invalidate(FALSE);
  }
  CFrameWnd::OnTimer(id);
}

void CMainFrame::ReportTitleChange() { m_bus->NotifyContainerTitleChanged(); }

void CMainFrame::OnActivateRequest()
{
  if (!m_hWnd)
    return;
  // Restores only a minimised window, since SW_RESTORE would also shrink a maximised one.
  if (IsIconic(m_hWnd))
    ShowWindow(SW_RESTORE);
  BringWindowToTop(m_hWnd);
}

void CMainFrame::OnCloseRequest()
{
  // Any answer but Yes leaves the program running with nothing changed.
  if (AfxMessageBox(IDS_KILL_QUESTION, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Only this program's own dialogs are cancelled, before anything closes:
  // their callers return first and see that the program is going; then the
  // normal exit from the queue.
  if (CNodeboardApp *app = NbGetApp())
    app->BeginExit();
  PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
}

// Hands the other program this one's server, user, password, read-only flag and m_clmName. When
// the start fails, failureId names the message shown; callers choose the icon, a warning for the
// monitor and an error for the other two.
void CMainFrame::launch(int sibling, UINT failureId, UINT icon)
{
  CNodeboardApp *app = NbGetApp();
  if (!app)
    return;
  if (!LaunchSiblingProgram(sibling, app->m_server, app->m_user, app->m_password, app->m_readOnly, app->m_clmName))
    AfxMessageBox(failureId, MB_OK | icon);
}

void CMainFrame::OnPolicyEditor() { launch(NX_SIBLING_EDITOR, IDS_RUN_EDITOR_FAILED, MB_ICONERROR); }
void CMainFrame::OnLogViewer() { launch(NX_SIBLING_LOG_VIEWER, IDS_RUN_LOGVIEWER_FAILED, MB_ICONERROR); }
void CMainFrame::OnRealTimeMonitor() { launch(NX_SIBLING_MONITOR, IDS_RUN_MONITOR_FAILED, MB_ICONWARNING); }

void CMainFrame::OnExternalApp(UINT id)
{
  CNodeboardApp *app = NbGetApp();
  // The command's offset in its ID range is the row in m_externalApps: ID_NB_EXTERNAL_FIRST + 2
  // means row 2. The bounds test protects the array should the ID range be wider than the table,
  // and rows without a command are ignored.
  int row = int(id - ID_NB_EXTERNAL_FIRST);
  if (!app || row < 0 || row >= NX_EXTERNAL_APPS || !app->m_externalApps[row].command)
    return;
  if (!LaunchExternalApplication(app->m_externalApps[row].command, app->m_server, app->m_user, app->m_password,
                                 app->m_readOnly, app->m_clmName))
    AfxMessageBox("Can't run the requested application", MB_OK | MB_ICONWARNING);
}

void CMainFrame::OnQuitAll()
{
  CNodeboardApp *app = NbGetApp();
  // Copies are taken so that both calls use the same server and user; without an application
  // object both are empty.
  CString server = app ? app->m_server : CString(), user = app ? app->m_user : CString();
  CloseSiblingPrograms(NX_SIBLING_LOG_VIEWER, server, user);
  CloseSiblingPrograms(NX_SIBLING_EDITOR, server, user);
  // Posted rather than called, so this handler returns before the exit command is handled.
  PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
}

void CMainFrame::OnUpdateServerPane(CCmdUI *cmdUI)
{
  CNodeboardApp *app = NbGetApp();
  cmdUI->Enable(TRUE);
  // With no application object the pane is blank, but it stays enabled.
  cmdUI->SetText(app ? app->m_serverPane.GetString() : "");
}

void CMainFrame::OnUpdateClockPane(CCmdUI *cmdUI)
{
  cmdUI->Enable(TRUE);
  cmdUI->SetText(FormatLocalTime());
}

// Exit is greyed out for as long as the bus reports the frame as hosted.
void CMainFrame::OnUpdateExit(CCmdUI *cmdUI) { cmdUI->Enable(!m_bus->IsHosted()); }
