/*
 * Holds the shell parts the viewers share: dialog templates, the login and About dialogs, two
 * small controls, and the handling of waits and forced ending. NxAddViewerDialogTemplates has to
 * run before either dialog opens, since both refer to their templates by id. The login dialog is
 * filled from its public members and writes them back once OK accepts the fields. The About box
 * attaches its label and button classes to the template's controls, then fits itself to the
 * picture. During a request the session's watch makes the frame refresh its idle text, for which
 * NxViewerWaitText supplies the words.
 */
#include "common/viewerdlgs.h"

#include <deque>

#include "common/cancelwindows.h"
#include "common/latework.h"
#include "common/nxsession.h"
#include "common/secretfield.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/afxids.h"
#include "platform/qt/frame.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/winapp.h"
#include "platform/qt/window.h"
#include "platform/qt/winutil.h"

namespace {

constexpr DWORD kDialogStyle = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;

const NxDlgItem kLoginItems[] = {
    {NX_IDC_LOGIN_PICTURE, NX_CTL_STATIC, "", SS_BITMAP, 0, 0, 186, 40},
    {IDC_STATIC, NX_CTL_STATIC, "&User Name:", SS_LEFT, 8, 50, 70, 10},
    {NX_IDC_LOGIN_USER, NX_CTL_EDIT, "", WS_TABSTOP, 80, 48, 98, 12},
    {IDC_STATIC, NX_CTL_STATIC, "&Password:", SS_LEFT, 8, 68, 70, 10},
    {NX_IDC_LOGIN_PASSWORD, NX_CTL_EDIT, "", ES_PASSWORD | WS_TABSTOP, 80, 66, 98, 12},
    {IDC_STATIC, NX_CTL_STATIC, "&Management Server:", SS_LEFT, 8, 86, 70, 10},
    {NX_IDC_LOGIN_SERVER, NX_CTL_EDIT, "", WS_TABSTOP, 80, 84, 98, 12},
    {IDOK, NX_CTL_BUTTON, "&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 40, 106, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "&Quit", WS_TABSTOP, 100, 106, 50, 14},
};
const NxDlgTemplate kLoginTemplate[] = {
    {NX_IDD_VIEWER_LOGIN, "Login", kDialogStyle, 0, 0, 186, 128, nullptr, 8, kLoginItems,
     sizeof kLoginItems / sizeof kLoginItems[0]}};

// The About boxes differ only in their label's id; each kept alive here.
std::deque<NxDlgItem[3]> &AboutItems()
{
  // A deque does not move its existing elements when one is added at the end, so item pointers
  // stored in earlier templates stay valid. A vector would move them as it grew.
  static std::deque<NxDlgItem[3]> items;
  return items;
}
std::deque<NxDlgTemplate> &AboutTemplates()
{
  static std::deque<NxDlgTemplate> templates;
  return templates;
}

}  // namespace

void NxAddViewerDialogTemplates(UINT aboutLabelId)
{
  NxAddDialogTemplates(kLoginTemplate, 1);
  auto &items = AboutItems().emplace_back();
  items[0] = {NX_IDC_ABOUT_PICTURE, NX_CTL_STATIC, "", SS_BITMAP, 0, 0, 300, 260};
  items[1] = {aboutLabelId, NX_CTL_STATIC, "Build", SS_CENTER, 76, 90, 206, 9};
  items[2] = {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 253, 243, 40, 14};
  NxDlgTemplate t{NX_IDD_VIEWER_ABOUT, "About", kDialogStyle, 0, 0, 300, 260, nullptr, 8, items, 3};
  // The stored copy is registered, not the local t, whose address would dangle after the return.
  // Its item pointer leads to the array kept in AboutItems.
  AboutTemplates().push_back(t);
  NxAddDialogTemplates(&AboutTemplates().back(), 1);
}

// ---------------------------------------------------------------------------

void CNavyLabel::OnPaint()
{
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  CString text;
  GetWindowText(text);
  Draw(&dc, text, client);
}

void CNavyLabel::Draw(CDC *dc, const CString &text, const RECT &rect)
{
  CRect box(rect);
  int oldMode = dc->SetBkMode(TRANSPARENT);
  COLORREF oldColour = dc->SetTextColor(kNavy);
  dc->DrawText(text, &box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SetTextColor(oldColour);
  dc->SetBkMode(oldMode);
}

// TRUE reports the background as dealt with, so nothing is filled in before OnPaint draws its
// transparent text.
BOOL CNavyLabel::OnEraseBkgnd(CDC *) { return TRUE; }

// ---------------------------------------------------------------------------

BOOL CFlatToolBar::LoadToolBar(UINT resourceId)
{
  if (!CToolBar::LoadToolBar(resourceId))
    return FALSE;
  ModifyToolBarStyle(0, TBSTYLE_FLAT);
  return TRUE;
}

// ---------------------------------------------------------------------------

void NxShowPictureFitted(CStatic *control, CBitmap *picture, CBitmap *fitted)
{
  if (!control || !picture || !picture->GetSafeHandle())
    return;
  BITMAP bm{};
  picture->GetBitmap(&bm);
  CRect client;
  control->GetClientRect(&client);
  fitted->DeleteObject();
  // An exact fit needs no scaling and an empty client area allows none. Either way the control
  // shows picture itself, which must then live as long as the control shows it.
  if (client.Width() <= 0 || client.Height() <= 0 || (client.Width() == bm.bmWidth && client.Height() == bm.bmHeight)) {
    control->SetBitmap(HBITMAP(picture->GetSafeHandle()));
    return;
  }
  CClientDC screen(control);
  CDC from, to;
  from.CreateCompatibleDC(&screen);
  to.CreateCompatibleDC(&screen);
  if (!fitted->CreateCompatibleBitmap(&screen, client.Width(), client.Height())) {
    control->SetBitmap(HBITMAP(picture->GetSafeHandle()));
    return;
  }
  CBitmap *oldFrom = from.SelectObject(picture);
  CBitmap *oldTo = to.SelectObject(fitted);
  to.StretchBlt(0, 0, client.Width(), client.Height(), &from, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
  from.SelectObject(oldFrom);
  to.SelectObject(oldTo);
  control->SetBitmap(HBITMAP(fitted->GetSafeHandle()));
}

// ---------------------------------------------------------------------------

CViewerLoginDlg::CViewerLoginDlg(const char *banner, UINT userEmptyMsg, UINT passwordEmptyMsg, UINT serverEmptyMsg,
                                 CWnd *parent)
    : CDialog(NX_IDD_VIEWER_LOGIN, parent), m_banner(banner ? banner : ""),
      m_msg{userEmptyMsg, passwordEmptyMsg, serverEmptyMsg}
{
}

BOOL CViewerLoginDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  if (!m_banner.IsEmpty() && m_picture.LoadBitmap(m_banner)) {
    if (auto *picture = static_cast<CStatic *>(GetDlgItem(NX_IDC_LOGIN_PICTURE)))
      NxShowPictureFitted(picture, &m_picture, &m_fitted);
  }
  SetDlgItemText(NX_IDC_LOGIN_USER, m_user);
  if (!m_password.IsEmpty())
    SetDlgItemText(NX_IDC_LOGIN_PASSWORD, m_password.Get());
  SetDlgItemText(NX_IDC_LOGIN_SERVER, m_server);
  return TRUE;
}

void CViewerLoginDlg::OnOK()
{
  CString user, server;
  GetDlgItemText(NX_IDC_LOGIN_USER, user);
  GetDlgItemText(NX_IDC_LOGIN_SERVER, server);
  // The password field is only asked whether it is empty; its text is not copied out while the
  // attempt can still be refused.
  const bool empty[3] = {user.IsEmpty(), NxSecretFieldIsEmpty(this, NX_IDC_LOGIN_PASSWORD), server.IsEmpty()};
  const UINT ids[3] = {NX_IDC_LOGIN_USER, NX_IDC_LOGIN_PASSWORD, NX_IDC_LOGIN_SERVER};
  // The arrays share their order with m_msg, and the first empty field ends the attempt. With a
  // user name but neither password nor server, i = 1 shows m_msg[1] and focuses the password; the
  // server is not mentioned until a later OK.
  for (int i = 0; i < 3; ++i) {
    if (empty[i]) {
      AfxMessageBox(m_msg[i], MB_OK);
      if (CWnd *field = GetDlgItem(int(ids[i])))
        field->SetFocus();
      return;
    }
  }
  m_user = user;
  // Last, once nothing is refused: the field is wiped as it is taken.
  NxTakeSecretFromField(this, NX_IDC_LOGIN_PASSWORD, m_password);
  m_server = server;
  EndDialog(IDOK);
}

// ---------------------------------------------------------------------------

CViewerAboutDlg::CViewerAboutDlg(const char *picture, UINT labelId, const char *buildFormat, const char *version,
                                 CWnd *parent)
    : CDialog(NX_IDD_VIEWER_ABOUT, parent), m_pictureName(picture ? picture : ""), m_labelId(labelId),
      m_buildFormat(buildFormat ? buildFormat : "Build %s"), m_version(version ? version : "")
{
}

CViewerAboutDlg::~CViewerAboutDlg() = default;

BOOL CViewerAboutDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The two controls must be attached before they are moved or given text below. Attaching also
  // routes their painting and mouse messages to CNavyLabel and CDragButton.
  m_label.SubclassDlgItem(m_labelId, this);
  m_ok.SubclassDlgItem(IDOK, this);
  if (!m_pictureName.IsEmpty() && m_picture.LoadBitmap(m_pictureName)) {
    BITMAP bm{};
    m_picture.GetBitmap(&bm);
    if (auto *picture = static_cast<CStatic *>(GetDlgItem(NX_IDC_ABOUT_PICTURE))) {
      picture->SetBitmap(HBITMAP(m_picture.GetSafeHandle()));
      picture->MoveWindow(0, 0, bm.bmWidth, bm.bmHeight);
    }
    // The box takes the picture's size: its client area is the picture.
    CRect window, client;
    GetWindowRect(&window);
    GetClientRect(&client);
    // Window size less client size is the frame's share, which is added to the picture's size.
    // With a 306 x 285 window around a 300 x 260 client area, a 450 x 400 picture gives 306 - 300
    // + 450 = 456 by 285 - 260 + 400 = 425.
    SetWindowPos(nullptr, 0, 0, window.Width() - client.Width() + bm.bmWidth,
                 window.Height() - client.Height() + bm.bmHeight, SWP_NOMOVE | SWP_NOZORDER);
  }
  m_ok.MoveWindow(&kOkRect);
  m_label.MoveWindow(&kLabelRect);
  // The box names the program it is about.
  if (CWinApp *app = AfxGetApp(); app && app->m_pszAppName && *app->m_pszAppName) {
    CString caption;
    caption.Format("About %s", app->m_pszAppName);
    SetWindowText(caption);
  }
  if (!m_version.IsEmpty()) {
    CString text;
    // The format must take exactly one string: "Build %s" with version "12" shows "Build 12".
    text.Format(m_buildFormat, static_cast<const char *>(m_version));
    m_label.SetWindowText(text);
  }
  return TRUE;
}

CString CViewerAboutDlg::GetBuildText() const
{
  CString text;
  if (m_label.m_hWnd)
    m_label.GetWindowText(text);
  return text;
}

void CViewerAboutDlg::CDragButton::OnLButtonDown(UINT flags, CPoint point)
{
  CButton::OnLButtonDown(flags, point);
  // The point is kept in the dialog's coordinates, because the button's own origin moves during
  // the drag and would falsify the next difference.
  ClientToScreen(&point);
  GetParent()->ScreenToClient(&point);
  m_last = point;
  m_dragging = true;
  // Capture keeps the moves and the release coming to the button even when the mouse gets ahead of
  // it.
  SetCapture(this);
}

void CViewerAboutDlg::CDragButton::OnMouseMove(UINT flags, CPoint point)
{
  if (m_dragging) {
    ClientToScreen(&point);
    CWnd *parent = GetParent();
    parent->ScreenToClient(&point);
    CRect rect;
    GetWindowRect(&rect);
    parent->ScreenToClient(&rect);
    // The button shifts by the distance since the last move, so the grabbed spot stays under the
    // mouse. From m_last (400, 375) to (410, 370), a button at (380, 365) goes to (390, 360).
    rect.OffsetRect(point.x - m_last.x, point.y - m_last.y);
    m_last = point;
    MoveWindow(&rect);
  }
  CButton::OnMouseMove(flags, point);
}

void CViewerAboutDlg::CDragButton::OnLButtonUp(UINT flags, CPoint point)
{
  if (m_dragging) {
    m_dragging = false;
    ReleaseCapture();
  }
  CButton::OnLButtonUp(flags, point);
}

void NxEndViewerWithoutAsking()
{
  NxEndMessageBoxes();
  // Not closed from here: this may run inside a dialog or a print job that
  // still uses its windows. Every loop unwinds first.
  NxCancelWindowsBesides(AfxGetMainWnd());
  PostQuitMessage(0);
}

void NxViewerEndableWaits(CNxSession *session)
{
  if (!session)
    return;
  session->SetEndableWaits(true);
  // The status bar says it when the wait begins, and the idle text again
  // once it ends; between the two a menu that closes puts the same text back.
  session->SetWaitWatch([](bool) {
    // The frame is looked up at each call, not captured, so a watch that fires after the main
    // window has gone finds nothing to update. The flag can be ignored because beginning and end
    // need the same refresh.
    auto *frame = dynamic_cast<CFrameWnd *>(AfxGetMainWnd());
    if (frame && frame->m_hWnd)
      frame->SetMessageText(AFX_IDS_IDLEMESSAGE);
  });
}

bool NxViewerWaitText(UINT waitingText, CString &message)
{
  // An answer or a notice held for the open windows is said until it is
  // taken in.
  if (NxLateWorkWaitText(message))
    return true;
  CNxSession *session = GetSession();
  if (!session || !session->IsWaiting())
    return false;
  message.LoadString(waitingText);
  return true;
}
