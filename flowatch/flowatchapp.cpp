#include "flowatch/flowatchapp.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sstream>
#include <string>
#include <strings.h>
#include <vector>

#include "nxu/safefile.h"
#include "common/cancelwindows.h"
#include "common/nxlogin.h"
#include "common/nxobjstore.h"
#include "common/storerefusal.h"
#include "common/nxrun.h"
#include "common/nxupdatedata.h"
#include "common/passwordline.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/secretfield.h"
#include "common/startfolder.h"
#include "common/statushandler.h"
#include "common/transbitmap.h"
#include "common/viewerdlgs.h"
#include "flowatch/director.h"
#include "flowatch/mainframe.h"
#include "flowatch/model/sessionsetup.h"
#include "flowatch/res/fwres.h"
#include "flowatch/sessiondoc.h"
#include "flowatch/sessionview.h"
#include "nxcrypto/nxwipe.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/controls.h"
#include "platform/qt/gdi.h"
#include "platform/qt/winutil.h"

namespace {

CFlowatchApp *g_app = nullptr;

// The profile's "login" section under the user's key of the program.
constexpr const char kProfileKey[] = "Software\\Norvane\\Real-Time Monitor\\login";

CString ProfileString(const char *name)
{
  CString value;
  RegReadStringHKCU(kProfileKey, name, &value, "");
  return value;
}

}  // namespace

CFlowatchApp *FlowatchApp() { return g_app; }

void FlowatchInstallHooks()
{
  NxSetAppHooks({[]() -> CNxObjectStore * { return g_app ? g_app->m_store : nullptr; },
                 []() -> CNxSession * { return g_app && g_app->m_store ? g_app->m_store->GetSessionPtr() : nullptr; },
                 nullptr,
                 [](int index) -> int { return index >= 0 && index <= 12 ? int(IDS_MESSAGE_FIRST) + index
                                                                         : int(IDS_UNKNOWN_ERROR); }});
}

// ---------------------------------------------------------------------------

CCloseSocketHandler::CCloseSocketHandler(CNxSession *session) : CNxNotifyHandler(session, "AppOnCloseSocket") {}

void CCloseSocketHandler::OnNotification(NxSet *)
{
  if (!m_armed)
    return;
  m_armed = false;  // one message however often the socket reports it
  // The windows over the main window (a Session Setup and the box over it)
  // served the connection that is gone: they end as cancelled before the
  // close is told, so that its box stands alone.
  NxCancelWindowsBesides(AfxGetMainWnd());
  AfxMessageBox(IDS_DISCONNECTED, MB_OK);
  if (g_app)
    g_app->EndOnLostConnection();
}

// ---------------------------------------------------------------------------

CLoginDlg::CLoginDlg(CWnd *parent) : CDialog(IDD_LOGIN, parent) {}

BOOL CLoginDlg::OnInitDialog()
{
  const UINT pictures[] = {IDC_PICTURE, IDC_PICTURE_OEM, IDC_PICTURE_PALISOR, IDC_PICTURE_VLAN};
  const char *names[] = {"FW_LOGIN", "FW_LOGIN_OEM", "FW_LOGIN_PALISOR", "FW_LOGIN_VLAN"};
  for (UINT id : pictures)
    if (CWnd *w = GetDlgItem(int(id)))
      w->ShowWindow(SW_HIDE);
  UINT picture = IDC_PICTURE;
  if (strcasecmp(RegGetVendorName(), "Vantrel") == 0) {
    picture = IDC_PICTURE_OEM;
  } else {
    UINT candidate = IDC_PICTURE;
    if (RegHasNx1Value("PALISOR")) {
      SetWindowText("PALISOR Security Policy Login");
      candidate = IDC_PICTURE_PALISOR;
    }
    picture = RegHasNx1Value("VLAN") ? IDC_PICTURE_VLAN : RegHasNx1Value("Nexora") ? IDC_PICTURE : candidate;
  }
  for (int i = 0; i < 4; ++i)
    if (pictures[i] == picture)
      if (auto *w = dynamic_cast<CStatic *>(GetDlgItem(int(picture)))) {
        static CBitmap bitmaps[4];
        if (!bitmaps[i].GetSafeHandle())
          bitmaps[i].LoadBitmap(names[i]);
        NxShowPictureFitted(w, &bitmaps[i], &m_fittedPicture);
        w->ShowWindow(SW_SHOW);
      }
  m_shownPicture = picture;
  CDialog::OnInitDialog();
  if (auto *e = dynamic_cast<CEdit *>(GetDlgItem(IDC_USER)))
    e->LimitText(50);
  if (auto *e = dynamic_cast<CEdit *>(GetDlgItem(IDC_PASSWORD)))
    e->LimitText(50);
  return TRUE;
}

void CLoginDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  DDX_Text(dx, IDC_USER, m_user);
  DDX_Text(dx, IDC_SERVER, m_server);
  DDX_Check(dx, IDC_READ_ONLY, m_readOnly);
  if (!dx->m_bSaveAndValidate)
    return;
  UINT empty = 0;
  if (m_user.IsEmpty())
    empty = IDS_USER_EMPTY;
  else if (NxSecretFieldIsEmpty(this, IDC_PASSWORD))
    empty = IDS_PASSWORD_EMPTY;
  else if (m_server.IsEmpty())
    empty = IDS_SERVER_EMPTY;
  if (empty) {
    AfxMessageBox(empty, MB_OK);
    dx->Fail();
  }
  // Last, once nothing is refused: the field is wiped as it is taken.
  NxTakeSecretFromField(this, IDC_PASSWORD, m_password);
}

// ---------------------------------------------------------------------------

void CWindowDrag::Down(CWnd *wnd, CPoint point)
{
  m_grab = point;
  m_dragging = true;
  SetCapture(wnd);
}

void CWindowDrag::Move(CWnd *wnd, UINT flags, CPoint point)
{
  if (!m_dragging || !(flags & MK_LBUTTON))
    return;
  // The window moves under the mouse, so the grabbed point stays where it was
  // in the window.
  CRect rect;
  wnd->GetWindowRect(&rect);
  rect.OffsetRect(point.x - m_grab.x, point.y - m_grab.y);
  wnd->MoveWindow(&rect);
}

void CWindowDrag::Up()
{
  if (!m_dragging)
    return;
  m_dragging = false;
  ReleaseCapture();
}

void CLoginDlg::OnLButtonDown(UINT flags, CPoint point)
{
  m_drag.Down(this, point);
  CDialog::OnLButtonDown(flags, point);
}

void CLoginDlg::OnMouseMove(UINT flags, CPoint point)
{
  m_drag.Move(this, flags, point);
  CDialog::OnMouseMove(flags, point);
}

void CLoginDlg::OnLButtonUp(UINT flags, CPoint point)
{
  m_drag.Up();
  CDialog::OnLButtonUp(flags, point);
}

// ---------------------------------------------------------------------------

namespace {

CString BuildFormat()
{
  CString format;
  format.LoadString(IDS_BUILD);
  return format;
}

}  // namespace

CAboutDlg::CAboutDlg(CWnd *parent)
    : CViewerAboutDlg("FW_ABOUT", IDC_ABOUT_BUILD, BuildFormat(), NX_FLOWATCH_VERSION, parent)
{
}

BOOL CAboutDlg::OnInitDialog()
{
  CViewerAboutDlg::OnInitDialog();
  if (CWnd *ok = GetDlgItem(IDOK))
    ok->MoveWindow(&kOkRect);
  if (CWnd *label = GetDlgItem(IDC_ABOUT_BUILD))
    label->MoveWindow(&kLabelRect);
  return TRUE;
}

void CAboutDlg::OnLButtonDown(UINT flags, CPoint point)
{
  m_drag.Down(this, point);
  CViewerAboutDlg::OnLButtonDown(flags, point);
}

void CAboutDlg::OnMouseMove(UINT flags, CPoint point)
{
  m_drag.Move(this, flags, point);
  CViewerAboutDlg::OnMouseMove(flags, point);
}

void CAboutDlg::OnLButtonUp(UINT flags, CPoint point)
{
  m_drag.Up();
  CViewerAboutDlg::OnLButtonUp(flags, point);
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFlowatchApp, CWinApp)
  ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
  ON_COMMAND(ID_FILE_NEW, OnFileNew)
END_MESSAGE_MAP()

CFlowatchApp::CFlowatchApp() : CWinApp("Norvane Real-Time Monitor")
{
  g_app = this;
  m_store = new CNxObjectStore;
}

CFlowatchApp::~CFlowatchApp()
{
  delete m_store;
  if (g_app == this)
    g_app = nullptr;
}

const char *CFlowatchApp::GetSetupFileName()
{
  // In the person's folder, never beside the program (a start by hand in the
  // program's own folder keeps it in the home folder). Empty when there is
  // no such folder: nothing is read, and the save at the end says it failed.
  if (m_setupFileName.empty())
    m_setupFileName = NxPersonFilePath(FlowatchSetupFileName(m_user, m_server).c_str()).str();
  return m_setupFileName.c_str();
}

void CFlowatchApp::ExitToContainer()
{
  auto *frame = dynamic_cast<CMainFrame *>(m_pMainWnd);
  if (frame && frame->m_openSheet)
    frame->m_openSheet->PostMessage(WM_CLOSE);
  // The container hears of it before File Exit takes the frame and its bus away.
  if (frame)
    frame->Bus().NotifyContainerSelfClose();
  if (m_pMainWnd)
    m_pMainWnd->PostMessage(WM_COMMAND, ID_APP_EXIT);
}

void CFlowatchApp::EndOnLostConnection()
{
  if (m_started) {
    ExitToContainer();
    return;
  }
  // Before the start is over the frame is not yet the main window, and
  // nothing posted to it would end the program: the start ends it as it
  // unwinds, and a sheet standing meanwhile ends as cancelled, so that
  // nothing more is asked of a dead connection.
  m_exitAfterStart = true;
  NxCancelWindowsBesides(AfxGetMainWnd());
}

void FlowatchEndOnSignal()
{
  if (CFlowatchApp *app = FlowatchApp())
    app->EndWithoutAsking();
  else
    PostQuitMessage(0);
}

void CFlowatchApp::EndWithoutAsking()
{
  // The setup first, at once, even while a request waits for a silent
  // server: an end the bounds force from here on finds it written.
  if (CWnd *main = AfxGetMainWnd())
    if (auto *frame = dynamic_cast<CFrameWnd *>(main))
      if (auto *doc = dynamic_cast<CSessionDoc *>(frame->GetActiveDocument()))
        if (!doc->WriteSetupFile())  // no box is shown any more: standard error says it
          fprintf(stderr, "flowatch: could not write the session setup file %s: %s\n", GetSetupFileName(),
                  doc->SetupWriteReason().c_str());
  // Not closed from here: this may run inside a dialog whose loop still uses
  // its windows. They end as cancelled and unwind first.
  NxCancelWindowsBesides(AfxGetMainWnd());
  if (m_started)
    ExitToContainer();
  else
    m_exitAfterStart = true;
}

void CFlowatchApp::ParseCommandLine(const std::vector<CString> &words)
{
  if (words.empty())
    return;
  // The words as the program got them: an empty password word stays a word.
  std::vector<std::string> tokens;
  for (const CString &w : words)
    tokens.emplace_back(w.GetString());
  m_needLoginDialog = m_server.IsEmpty() || m_user.IsEmpty() || m_password.IsEmpty();
  for (size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i] != "connect")
      continue;
    if (++i >= tokens.size())
      break;
    m_server = tokens[i].c_str();
    if (tokens[i] == "*local")
      break;
    if (++i >= tokens.size())
      break;
    m_user = tokens[i].c_str();
    if (++i >= tokens.size())
      break;
    m_password = tokens[i].c_str();
    m_needLoginDialog = false;
    m_readOnly = 0;
    if (i + 1 < tokens.size() && tokens[i + 1] == "readonly") {
      m_readOnly = 1;
      ++i;
    }
    if (i + 2 < tokens.size() && tokens[i + 1] == "/CLM:") {
      m_clmName = tokens[i + 2].c_str();
      i += 2;
    } else if (i + 1 < tokens.size() && tokens[i + 1].rfind("/CLM:", 0) == 0) {
      m_clmName = tokens[i + 1].substr(5).c_str();
      ++i;
    }
  }
  for (std::string &t : tokens)
    nxwipe(t.data(), t.size());
}

namespace {

// A refusal the session shows for the monitor (a request sent with its
// errors shown) names what was refused before the server's reason.
void TellPlainRefusal(const char *subject, const char *reason)
{
  const char *what = subject && !strcasecmp(subject, "register-service")
                         ? "The server refused to tell the monitor of changes to the objects"
                         : nullptr;
  // Else the objects' loads, as a reload after a change asks for them again.
  NxTellRefusal(what, subject, reason);
}

}  // namespace

BOOL CFlowatchApp::Connect()
{
  m_session = new CNxSession;
  NxViewerEndableWaits(m_session);
  m_session->SetPlainRefusalTeller(TellPlainRefusal);
  unsigned error = 0;
  if (m_session->Connect(m_server, m_user, m_password, "real-time-monitor", &error) != 1) {
    // Why, taken before the session goes; empty when the login told it.
    m_connectFailure = m_session->GetConnectFailure();
    delete m_session;
    m_session = nullptr;
    m_cannotConnect = !m_connectFailure.IsEmpty() || error;
    // A refusal with its reason says only that: the server did answer, so
    // "Cannot connect" after it would be wrong.
    switch (error) {
    case 1: AfxMessageBox(IDS_AUTH_FAILED, MB_ICONERROR); m_cannotConnect = false; break;
    case 2: AfxMessageBox(IDS_NOT_AUTHORIZED, MB_ICONERROR); m_cannotConnect = false; break;
    case 3: AfxMessageBox(IDS_AUDIT_FAILED, MB_ICONERROR); m_cannotConnect = false; break;
    case NX_LOGIN_UNAUTHORIZED_CLIENT:
      AfxMessageBox("Verify this machine is an authorized GUI client", MB_OK);
      m_cannotConnect = false;
      break;
    case NX_LOGIN_NO_ANSWER: m_cannotConnect = false; break;  // "No response from server!" has said it
    default: break;
    }
    return FALSE;
  }
  m_store->SetSession(m_session);
  m_store->SetPermissions(m_session->GetPermissions() & 0x1240);
  RegWriteStringHKCU(kProfileKey, "server", m_server);
  RegWriteStringHKCU(kProfileKey, "user", m_user);
  return TRUE;
}

BOOL CFlowatchApp::LoginLoop()
{
  for (;;) {
    if (m_needLoginDialog) {
      if (m_exitAfterStart)
        return FALSE;  // ended while a login was under way
      CLoginDlg dlg(m_pMainWnd);
      dlg.m_server = m_server.IsEmpty() ? ProfileString("server") : m_server;
      dlg.m_user = m_user.IsEmpty() ? ProfileString("user") : m_user;
      dlg.m_readOnly = m_readOnly;
      if (dlg.DoModal() != IDOK)
        return FALSE;
      m_server = dlg.m_server;
      m_user = dlg.m_user;
      m_password = std::move(dlg.m_password);
      m_readOnly = dlg.m_readOnly;
    }
    auto *status = new CStatusMessageHandler;
    m_store->SetStatusHandler(status);
    bool connected = false;
    m_cannotConnect = false;
    if (m_server == "*local") {
      AfxMessageBox(IDS_NO_LOCAL_MODE, MB_ICONWARNING);
    } else {
      status->ShowStatus(UINT(IDS_CONNECTING));
      connected = Connect();
      // Other administrators' changes are followed from the login on, so
      // that one made while the first Session Setup stands is taken in
      // before its OK acts, as under the menu's. Their reload goes through
      // the main frame, which tells the handler once it is made.
      if (connected && !m_updateHandler)
        m_updateHandler = new CNxUpdateDataHandler(ID_TRIGGER_RELOAD, m_pMainWnd, true);
      if (!connected && m_cannotConnect)
        AfxMessageBox(NxCannotConnectText(IDS_CANNOT_CONNECT, m_connectFailure), MB_ICONWARNING);
    }
    int loaded = 0;
    if (connected) {
      loaded = m_store->Load(2, 0, 0);
      // A refusal (or an answer without the objects, as from a server that
      // serves no database) is said here: start-up does not just end.
      // A start-up that failed ends with a failure status, for whatever started it.
      if (!loaded)
        m_exitCode = 1;
      CString refused = loaded ? CString() : m_store->LoadRefusalText("Real-Time Monitor");
      if (!refused.IsEmpty())
        AfxMessageBox(refused, MB_OK | MB_ICONSTOP);
    }
    m_store->SetStatusHandler(nullptr);
    m_needLoginDialog = true;
    if (connected)
      return loaded ? TRUE : FALSE;
  }
}

BOOL CFlowatchApp::InitInstance()
{
  // What was there before this start and nobody holds now, a killed
  // instance left; what another instance writes is its own.
  const struct timespec started = nxfile_clock_now();
  // The setup file and the programs started from here go to the folder the
  // person started from (or the home folder when that is the program's own).
  NxRememberStartFolder();
  FlowatchInstallResources();
  FlowatchInstallHooks();
  NxSetStatusTexts(kNxStatusTextsMonitor);
  NxSetStatusWindow({IDD_STATUS, IDC_STATUS_LINE, IDC_STATUS_ANIM});
  SetRegistryKey("Norvane");
  LoadStdProfileSettings(4);
  AddDocTemplate(new CSingleDocTemplate(IDR_FLOWATCHTYPE, RUNTIME_CLASS(CSessionDoc), RUNTIME_CLASS(CMainFrame),
                                        RUNTIME_CLASS(CSessionView)));
  ParseCommandLine(m_args);
  // The password word "-": the password is read from standard input.
  NxTakeStdinPassword(&m_password);
  // An empty password word: the password came another way (off the command
  // line by main, or through the launcher's pipe); without one the login
  // dialog asks.
  NxSecret taken;
  if (NxTakeLoginPassword(&taken) && !m_server.IsEmpty() && m_password.IsEmpty())
    m_password = std::move(taken);
  m_needLoginDialog = m_server.IsEmpty() || m_user.IsEmpty() || m_password.IsEmpty();
  if (!LoginLoop())
    return FALSE;
  nxfile_remove_stale_temporaries(GetSetupFileName(), started);
  m_closeHandler = new CCloseSocketHandler(m_session);
  m_stateHandler = new CModuleStateNotificationHandler(m_session, Director::Instance());
  OnFileNew();
  if (auto *frame = dynamic_cast<CMainFrame *>(m_pMainWnd))
    frame->OnLoggedIn(m_server, m_user);
  if (m_exitAfterStart || !m_pMainWnd) {
    if (m_pMainWnd)
      ExitToContainer();
    return m_pMainWnd != nullptr;
  }
  m_pMainWnd->ShowWindow(SW_SHOW);
  m_started = true;
  return TRUE;
}

int CFlowatchApp::ExitInstance()
{
  delete m_closeHandler;
  m_closeHandler = nullptr;
  delete m_stateHandler;
  m_stateHandler = nullptr;
  delete m_updateHandler;
  m_updateHandler = nullptr;
  Director::DestroyInstance();
  m_store->SetSession(nullptr);
  delete m_session;
  m_session = nullptr;
  int code = CWinApp::ExitInstance();
  return m_exitCode ? m_exitCode : code;
}

void CFlowatchApp::OnAppAbout()
{
  CAboutDlg dlg;
  dlg.DoModal();
}
