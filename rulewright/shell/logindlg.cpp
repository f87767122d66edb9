/*
 * Runs two caption-less dialogs that the user drags by their surface: one collects and checks a
 * login, the other shows the program's name and build over a picture. The shared base keeps the
 * grab point between mouse messages. The login picks its picture once, from registry values, and
 * checks its fields each time controls are read back. The About box settles sizes and texts at
 * initialisation, and painting relies on what was stored then.
 */
#include "shell/logindlg.h"

#include "common/registry.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "shell/appconf.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"

#ifndef NX_BUILD_VERSION
#define NX_BUILD_VERSION ""
#endif

const char *RwBuildVersion() { return NX_BUILD_VERSION; }

// ---------------------------------------------------------------------------

void CDragDialog::OnLButtonDown(UINT, CPoint point)
{
  // Capture keeps the moves coming when a fast drag takes the pointer outside the window before
  // the window catches up.
  SetCapture(this);
  m_dragX = point.x;
  m_dragY = point.y;
  m_dragging = 1;
}

void CDragDialog::OnMouseMove(UINT flags, CPoint point)
{
  if (!m_dragging || !(flags & MK_LBUTTON))
    return;
  CRect r;
  GetWindowRect(&r);
  // The point is relative to the window, so its distance from the grab point is the step to add:
  // grabbed at x 10, now at 15, a window at left 100 goes to 105. The pointer is then over the
  // grab point again, so the stored values stay valid.
  MoveWindow(r.left + point.x - m_dragX, r.top + point.y - m_dragY, r.Width(), r.Height());
}

void CDragDialog::OnLButtonUp(UINT, CPoint)
{
  m_dragging = 0;
  if (GetCapture() == this)
    ReleaseCapture();
}

// ---------------------------------------------------------------------------

namespace {

struct PictureRow {
  UINT control;
  const char *bitmap;
};
// Row i pairs with m_bitmaps[i], so the table and that array must keep the same length.
const PictureRow kPictures[5] = {
    {IDC_PICTURE_STANDARD, RW_BITMAP_LOGIN_STANDARD}, {IDC_PICTURE_OEM, RW_BITMAP_LOGIN_OEM},
    {IDC_PICTURE_ROUTERS, RW_BITMAP_LOGIN_ROUTERS},   {IDC_PICTURE_VLAN, RW_BITMAP_LOGIN_VLAN},
    {IDC_PICTURE_UNUSED, RW_BITMAP_LOGIN_UNUSED},
};

}  // namespace

CLoginDlg::CLoginDlg(CWnd *parent) : CDragDialog(IDD_LOGIN, parent) {}

BOOL CLoginDlg::OnInitDialog()
{
  for (int i = 0; i < 5; ++i) {
    CWnd *picture = GetDlgItem(int(kPictures[i].control));
    if (!picture)
      continue;
    picture->ShowWindow(SW_HIDE);
    // The control borrows the handle; the member array owns the bitmap and must outlive the
    // control's use of it.
    if (m_bitmaps[i].LoadBitmap(kPictures[i].bitmap))
      static_cast<CStatic *>(picture)->SetBitmap(HBITMAP(m_bitmaps[i].GetSafeHandle()));
  }
  // The picture: the OEM vendor's, else the product's that the machine has.
  UINT chosen;
  // The first match wins, so the order of these tests is the priority; the last branch serves a
  // machine with none of the values.
  if (CString(RegGetVendorName()).CompareNoCase("Vantrel") == 0)
    chosen = IDC_PICTURE_OEM;
  else if (RegHasNx1Value("VLAN"))
    chosen = IDC_PICTURE_VLAN;
  else if (RegHasNx1Value("Nexora"))
    chosen = IDC_PICTURE_STANDARD;
  else if (RegHasNx1Value("PALISOR"))
    chosen = IDC_PICTURE_ROUTERS;
  else
    chosen = IDC_PICTURE_STANDARD;
  // Tested apart from the picture: a machine that matched an earlier branch can still get this
  // title.
  if (RegHasNx1Value("PALISOR"))
    SetWindowText("PALISOR Security Policy Login");
  m_chosen = chosen;
  if (CWnd *picture = GetDlgItem(int(chosen)))
    picture->ShowWindow(SW_SHOW);
  m_picture.SubclassDlgItem(int(chosen), this);
  BOOL result = CDragDialog::OnInitDialog();
  if (auto *user = static_cast<CEdit *>(GetDlgItem(IDC_LOGIN_USER)))
    user->LimitText(50);
  if (auto *password = static_cast<CEdit *>(GetDlgItem(IDC_LOGIN_PASSWORD)))
    password->LimitText(50);
  return result;
}

void CLoginDlg::DoDataExchange(CDataExchange *dx)
{
  // The transfer comes before the checks, so the members already hold the new text when a field is
  // refused.
  DDX_Text(dx, IDC_LOGIN_PASSWORD, m_password);
  DDX_Text(dx, IDC_LOGIN_SERVER, m_server);
  DDX_Text(dx, IDC_LOGIN_USER, m_user);
  DDX_Check(dx, IDC_LOGIN_READONLY, m_readOnly);
  if (!dx->m_bSaveAndValidate)
    return;
  // The first empty field is refused, in the order the user fills them;
  // blanks count as text.
  struct Field {
    const CString &value;
    UINT control, message;
  } fields[] = {{m_user, IDC_LOGIN_USER, IDS_USER_EMPTY},
                {m_password, IDC_LOGIN_PASSWORD, IDS_PASSWORD_EMPTY},
                {m_server, IDC_LOGIN_SERVER, IDS_SERVER_EMPTY}};
  for (const Field &f : fields)
    if (f.value.IsEmpty()) {
      // Marks the control that Fail puts the focus in. Fail leaves by an exception, so the user
      // sees one message at a time.
      dx->PrepareEditCtrl(int(f.control));
      AfxMessageBox(f.message, MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
}

// ---------------------------------------------------------------------------

CAboutDlg::CAboutDlg(CWnd *parent) : CDragDialog(IDD_ABOUT, parent) {}

BOOL CAboutDlg::OnInitDialog()
{
  CDragDialog::OnInitDialog();
  CRulewrightApp *app = RwGetApp();
  unsigned mode = app ? app->GetAppConf().GetMode() : 0;
  CString caption;
  if (mode == RW_MODE_ROUTERS && AfxLoadString(IDS_ABOUT_ROUTERS, caption))
    SetWindowText(caption);
  else if (mode == RW_MODE_VLAN && AfxLoadString(IDS_ABOUT_VLAN, caption))
    SetWindowText(caption);
  bool global = app && app->m_globalMode;
  // If the bitmap fails to load, width and height stay 0, the window keeps its size and OnPaint
  // skips the copy.
  if (m_picture.LoadBitmap(global ? RW_BITMAP_ABOUT_GLOBAL : RW_BITMAP_ABOUT)) {
    BITMAP bm{};
    m_picture.GetBitmap(&bm);
    m_width = bm.bmWidth;
    m_height = bm.bmHeight;
    CRect r;
    GetWindowRect(&r);
    MoveWindow(r.left, r.top, m_width, m_height);
  }
  // The picture carries no words: the program's name is drawn over it.
  UINT product = global                      ? UINT(IDS_GLOBAL_EDITOR_TITLE)
                 : mode == RW_MODE_ROUTERS ? UINT(IDS_ABOUT_PRODUCT_ROUTERS)
                 : mode == RW_MODE_VLAN    ? UINT(IDS_ABOUT_PRODUCT_VLAN)
                                           : UINT(IDS_ABOUT_PRODUCT);
  AfxLoadString(product, m_product);
  CString format;
  AfxLoadString(IDS_BUILD, format);
  m_build.Format(format, RwBuildVersion());
  if (CWnd *ok = GetDlgItem(IDOK))
    ok->MoveWindow(378, 366, 48, 23);
  return TRUE;
}

void CAboutDlg::OnPaint()
{
  CPaintDC dc(this);
  CDC memory;
  if (m_width && memory.CreateCompatibleDC(&dc)) {
    CBitmap *old = memory.SelectObject(&m_picture);
    dc.BitBlt(0, 0, m_width, m_height, &memory, 0, 0, SRCCOPY);
    // The bitmap must leave the memory context before that context is destroyed.
    memory.SelectObject(old);
  }
  // Centred at each point, three times for an embossed look.
  dc.SetBkMode(TRANSPARENT);
  // The program's name, on the silver band under the build's lines.
  int nameHalf = dc.GetTextExtent(m_product).cx / 2;
  dc.SetTextColor(RGB(0, 0, 128));
  dc.TextOut(270 - nameHalf, 176, m_product);
  int half = dc.GetTextExtent(m_build).cx / 2;
  // White goes one pixel down and right, the lighter blue one up and left, and the dark text last
  // so that it lies over both.
  const struct {
    int x, y;
    COLORREF colour;
  } passes[] = {{271, 141, RGB(255, 255, 255)}, {269, 139, RGB(109, 107, 178)}, {270, 140, RGB(0, 0, 128)}};
  for (const auto &p : passes) {
    dc.SetTextColor(p.colour);
    dc.TextOut(p.x - half, p.y, m_build);
  }
}
