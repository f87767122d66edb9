/*
 * Turns the steps of store operations into texts and shows them in a status window or the main
 * window's status bar. A begin step looks up its string id in the process-wide table, loads the
 * string and ends in the handler's own ShowStatus(text). The ids of the texts and of the window's
 * template are replaceable globals, so a program sets them before the steps or windows that use
 * them. CStatusWindowStandIn swaps a window handler into the store for a scope.
 */
#include "common/statushandler.h"

#include "common/nxobjstore.h"

#include "platform/qt/afxids.h"
#include "platform/qt/frame.h"

// The values follow the member order of NxStatusTexts. A 0 shows nothing: with the log viewer's
// table, loading encryption methods leaves the previous step's text standing.
const NxStatusTexts kNxStatusTextsEditor = {524, 525, 526, 532, 694, 57637};
const NxStatusTexts kNxStatusTextsLogViewer = {272, 273, 274, 280, 694, 0};
const NxStatusTexts kNxStatusTextsStatusViewer = {272, 273, 274, 280, 0, 0};
const NxStatusTexts kNxStatusTextsMonitor = {61447, 61446, 61448, 61449, 61451, 61450};

namespace {

NxStatusTexts g_texts = kNxStatusTextsEditor;

// A step without a text in this program leaves what is shown as it is.
void Show(CStatusHandler *handler, UINT id)
{
  if (id)
    handler->ShowStatus(id);
}

}  // namespace

IMPLEMENT_DYNAMIC(CStatusHandler, CObject)
IMPLEMENT_DYNAMIC(CUIStatusHandler, CStatusHandler)
IMPLEMENT_DYNAMIC(CStatusAnimationDlg, CDialog)
IMPLEMENT_DYNAMIC(CStatusMessageHandler, CUIStatusHandler)
IMPLEMENT_DYNAMIC(CStatusBarHandler, CUIStatusHandler)

void NxSetStatusTexts(const NxStatusTexts &texts) { g_texts = texts; }
const NxStatusTexts &NxGetStatusTexts() { return g_texts; }

// The text overload is virtual, so a handler that overrides it also receives the texts loaded here
// by id.
void CStatusHandler::ShowStatus(UINT stringId)
{
  CString text;
  text.LoadString(stringId);
  ShowStatus(text.GetString());
}

void CStatusHandler::ShowStatus(const char *) {}

void CUIStatusHandler::BeginLoadObjects() { Show(this, g_texts.loadObjects); }
void CUIStatusHandler::BeginLoadSetup() { Show(this, g_texts.loadSetup); }
void CUIStatusHandler::BeginSaveObjects() { Show(this, g_texts.saveObjects); }
void CUIStatusHandler::BeginLoadUsers() { Show(this, g_texts.loadUsers); }
void CUIStatusHandler::BeginLoadKeys() { Show(this, g_texts.loadKeys); }
void CUIStatusHandler::BeginLoadEncryptionMethods() { Show(this, g_texts.loadEncryptionMethods); }

namespace {
NxStatusWindow g_statusWindow = {IDD_STATUS_WINDOW, IDC_STATUS_TEXT, IDC_STATUS_ANIMATION};
}  // namespace

void NxSetStatusWindow(const NxStatusWindow &window) { g_statusWindow = window; }
const NxStatusWindow &NxGetStatusWindow() { return g_statusWindow; }

int CStatusAnimationDlg::OnCreate(LPCREATESTRUCT cs)
{
  // Returning -1 makes the creation of the window fail.
  if (CDialog::OnCreate(cs) == -1)
    return -1;
  CWnd *main = AfxGetMainWnd();
  if (!main || !main->m_hWnd)
    return 0;
  CRect outer, own;
  main->GetWindowRect(&outer);
  GetWindowRect(&own);
  // A main window at 100 that is 800 wide and a status window 200 wide give 100 + 600 / 2 = 400.
  int left = outer.left + (outer.Width() - own.Width()) / 2;
  int top = outer.top + (outer.Height() - own.Height()) / 2;
  MoveWindow(left, top, own.Width(), own.Height());
  return 0;
}

void CStatusAnimationDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  const UINT animation = NxGetStatusWindow().animationId;
  if (GetDlgItem(animation))  // the viewers' windows have no animation
    DDX_Control(dx, int(animation), m_animate);
}

BOOL CStatusAnimationDlg::OnInitDialog()
{
  // The base call runs DoDataExchange, which attaches m_animate, so the handle tested below is set
  // only after it.
  CDialog::OnInitDialog();
  // The clip is a file the programs do not carry; without it the control stays empty.
  if (m_animate.m_hWnd && m_animate.Open("Filecopy.avi"))
    m_animate.Play(0, UINT(-1), UINT(-1));
  return TRUE;
}

// m_window read its template id when it was constructed, just before this body, so
// NxSetStatusWindow has no effect on a handler that already exists.
CStatusMessageHandler::CStatusMessageHandler() { m_window.Create(m_window.GetTemplateId(), nullptr); }

CStatusMessageHandler::~CStatusMessageHandler() { m_window.DestroyWindow(); }

// Overriding one overload hides the other in this class, so both are declared and this one
// forwards to the base, which comes back through the text overload.
void CStatusMessageHandler::ShowStatus(UINT stringId) { CStatusHandler::ShowStatus(stringId); }

void CStatusMessageHandler::ShowStatus(const char *text)
{
  // When the window could not be created the text is dropped and the operation goes on.
  if (m_window.m_hWnd)
    m_window.SetDlgItemText(int(NxGetStatusWindow().textId), text);
}

void CStatusBarHandler::ShowStatus(UINT stringId) { CStatusHandler::ShowStatus(stringId); }

void CStatusBarHandler::ShowStatus(const char *text)
{
  // The cast gives null when there is no main window or it is not a frame; the text is then not
  // shown.
  if (auto *frame = dynamic_cast<CFrameWnd *>(AfxGetMainWnd()))
    frame->SetMessageText(text);
}

void CStatusBarHandler::Idle()
{
  if (auto *frame = dynamic_cast<CFrameWnd *>(AfxGetMainWnd()))
    frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
}

CStatusWindowStandIn::CStatusWindowStandIn(CNxObjectStore *store) : m_store(store)
{
  if (!m_store)
    return;
  m_window = new CStatusMessageHandler();
  m_previous = m_store->SwapStatusHandler(m_window);
}

CStatusWindowStandIn::~CStatusWindowStandIn()
{
  if (!m_store)
    return;
  m_store->SwapStatusHandler(m_previous);
  delete m_window;
}
