/*
 * Runs the step-by-step wizard dialogs: a sheet hosts pages, and each page sets the sheet's
 * buttons, notes which way the user moves and exchanges its fields with a working set. The
 * direction is shared through the sheet's m_lastMove, which the Next, Back and Finish handlers
 * write and the data exchange reads, so fields are checked and kept going forward but not after
 * Back. Pages reach name rules and options through a cast to the general sheet and fall back to
 * defaults under another kind of sheet. The home page can cut the wizard short by offering Finish
 * at once.
 */
#include "common/nxwiz.h"

#include "common/nxbaseobj.h"
#include "common/nxx.h"
#include "common/res/nxwizres.h"
#include "platform/qt/controls.h"

IMPLEMENT_DYNAMIC(CNxWizardSheet, CPropertySheet)
IMPLEMENT_DYNAMIC(CNxWizardGenSheet, CNxWizardSheet)
IMPLEMENT_DYNAMIC(CNxWizardPage, CPropertyPage)
IMPLEMENT_DYNAMIC(CWizGeneralTab, CNxWizardPage)

CNxWizardSheet::CNxWizardSheet(UINT captionId, CWnd *parent, UINT firstPage)
    : CPropertySheet(captionId, parent, firstPage)
{
  SetWizardMode();
  // The wizards have no help to show: no button that would do nothing.
  m_psh.dwFlags &= ~PSH_HASHELP;
}

BOOL CNxWizardSheet::OnInitDialog()
{
  // Straight to the last page: the first one is never made, so its empty
  // fields are not checked on the way.
  if (m_openOnLastPage && GetPageCount() > 0) {
    SetActivePage(GetPageCount() - 1);
    return TRUE;
  }
  return CPropertySheet::OnInitDialog();
}

// ---------------------------------------------------------------------------

CNxWizardPage::CNxWizardPage(UINT templateId, const char *picture)
    : CPropertyPage(templateId), m_pictureName(picture)
{
}

// Gives the buttons for the page's place in the sheet, or 0 without a sheet. With four pages and
// bit 0 of m_finishFlags set, index 0 gets Next (Back too if chained), index 2 gets Back and Next,
// and index 3 adds Finish. A sole unchained page gets Next and Finish.
DWORD CNxWizardPage::GetWizardButtons() const
{
  if (!m_wizSheet)
    return 0;
  int active = m_wizSheet->GetActiveIndex();
  DWORD buttons = active > 0 || m_chained ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_NEXT;
  if (active == m_wizSheet->GetPageCount() - 1 && (m_wizSheet->m_finishFlags & 1))
    buttons |= PSWIZB_FINISH;
  return buttons;
}

void CNxWizardPage::ApplyButtons(DWORD buttons)
{
  if (!m_wizSheet || !m_wizSheet->m_hWnd)
    return;
  if ((buttons & PSWIZB_FINISH) && m_wizSheet->m_finishText)
    if (CWnd *finish = m_wizSheet->GetDlgItem(ID_WIZFINISH))
      finish->SetWindowText(m_wizSheet->m_finishText);
  m_wizSheet->SetWizardButtons(buttons);
}

BOOL CNxWizardPage::OnInitDialog()
{
  BOOL result = CPropertyPage::OnInitDialog();
  auto *picture = static_cast<CStatic *>(GetDlgItem(IDC_WIZ_PICTURE));
  if (m_pictureName && picture) {
    // Drawn at the control's size: neither cut at its edges nor short of them.
    CRect area;
    picture->GetClientRect(&area);
    // The bitmap is kept in a member because the control only borrows its handle; a local one
    // would be destroyed while still on display.
    if (m_picture.LoadBitmap(NxWizardPictureAt(m_pictureName, area.Width(), area.Height())))
      picture->SetBitmap(HBITMAP(m_picture.GetSafeHandle()));
  }
  return result;
}

BOOL CNxWizardPage::OnSetActive()
{
  if (m_wizSheet)
    ApplyButtons(GetWizardButtons());
  return CPropertyPage::OnSetActive();
}

LRESULT CNxWizardPage::OnWizardNext()
{
  if (m_wizSheet)
    m_wizSheet->m_lastMove = NX_WIZ_MOVE_NEXT;
  return CPropertyPage::OnWizardNext();
}

LRESULT CNxWizardPage::OnWizardBack()
{
  if (!m_wizSheet)
    return CPropertyPage::OnWizardBack();
  m_wizSheet->m_lastMove = NX_WIZ_MOVE_BACK;
  // On the first page of a chained wizard, Back leaves the whole dialog: NX_WIZARD_BACK tells the
  // caller to return to what came before, and -1 stops the sheet from turning a page itself.
  if (m_chained && m_wizSheet->GetActiveIndex() == 0 && m_wizSheet->GetActivePage() == this) {
    m_wizSheet->EndDialog(NX_WIZARD_BACK);
    return -1;
  }
  return CPropertyPage::OnWizardBack();
}

BOOL CNxWizardPage::OnWizardFinish()
{
  // Finish moves forward: what the page shows is checked and kept, also
  // when the page was reached by Back.
  if (m_wizSheet)
    m_wizSheet->m_lastMove = NX_WIZ_MOVE_NEXT;
  // A failed check returns FALSE here, which keeps the wizard open.
  return UpdateData(TRUE);
}

// A derived page must call this before its own exchanges: after Back it turns the save into a
// load, so half-filled fields are neither checked nor stored, and later exchanges see the changed
// flag.
void CNxWizardPage::DoDataExchange(CDataExchange *dx)
{
  CPropertyPage::DoDataExchange(dx);
  if (m_wizSheet && m_wizSheet->m_lastMove == NX_WIZ_MOVE_BACK)
    dx->m_bSaveAndValidate = FALSE;
}

// Without a general sheet the name counts as editable.
int CNxWizardPage::NameEditable() const
{
  auto *sheet = dynamic_cast<CNxWizardGenSheet *>(m_wizSheet);
  return sheet ? sheet->m_nameEditable : 1;
}

int CNxWizardPage::WithHomePage() const
{
  auto *sheet = dynamic_cast<CNxWizardGenSheet *>(m_wizSheet);
  return sheet ? sheet->m_withHomePage : 0;
}

// Does nothing on a page without a name field. The length limit applies only on saving, to an
// editable name, under a general sheet with a positive limit; spaces at the ends don't count, and
// a name of exactly the limit passes.
void CNxWizardPage::ExchangeName(CNxDataExchange &x, int letterRule, int editable)
{
  if (!GetDlgItem(IDC_WIZ_NAME))
    return;
  x.DDX_ObjectName(IDC_WIZ_NAME, letterRule, nullptr, 0);
  if (x.dx->m_bSaveAndValidate) {
    auto *sheet = dynamic_cast<CNxWizardGenSheet *>(m_wizSheet);
    if (!editable || !sheet || sheet->m_nameMaxLength <= 0)
      return;
    CString name;
    GetDlgItemText(IDC_WIZ_NAME, name);
    name.Trim();
    if (name.GetLength() > sheet->m_nameMaxLength) {
      // Names the field before Fail ends the exchange, so that the focus can go back to it.
      x.dx->PrepareEditCtrl(IDC_WIZ_NAME);
      AfxMessageBox(sheet->m_nameTooLong, MB_OK | MB_ICONERROR);
      x.dx->Fail();
    }
    return;
  }
  GetDlgItem(IDC_WIZ_NAME)->EnableWindow(editable ? TRUE : FALSE);
  if (CWnd *label = GetDlgItem(IDC_WIZ_NAME_LABEL))
    label->ShowWindow(editable ? SW_SHOW : SW_HIDE);
}

namespace {

// Every attribute a wizard page explains a step with.
const char *const kPageTexts[] = {
    // the home page
    "general_gen_exp", "general_spc_exp", "general_check_exp",
    // machine, gateway, encryption and anti-spoofing pages
    "ip_get_exp", "ip_add_exp", "gw_ifs_get_exp", "get_enc_exp", "enc_create_exp", "enc_warning", "as_exp_other",
    "as_exp_thisnet", "as_exp_group",
    // network, network-group and address-translation pages
    "specific_exp", "add_adtr_exp", "general_adtr_exp", "adtrhide_gen_exp", "adtrhide_auto_exp",
    "adtrhide_fixed_exp",
    // server and anti-virus pages
    "server_gen_exp", "server_host_exists", "server_no_host", "general_hostchoose_exp", "mark_catagories_exp",
    "av_gen_exp", "av_cvps_exists", "av_no_cvps", "ftp_av_choose_exp", "smtp_av_choose_exp", "ftp_av_gen_exp",
    "smtp_av_gen_exp", "ftp_av_check", "ftp_av_cure", "smtp_av_check", "smtp_av_cure", "ftp_av_getput_exp",
    // service-group and time pages
    "choose_exp", "first_exp_hours", "second_exp_hours", "general_exp_days",
};

}  // namespace

// Strips the explanatory texts from the set. A text attribute a page newly shows must also be
// listed in kPageTexts, or it stays in the set.
void RemoveWizardPageTexts(NxSet *set)
{
  if (!set)
    return;
  for (const char *key : kPageTexts)
    RemoveAttr(set, NxAtom(key));
}

void CNxWizardPage::Explain(CNxDataExchange &x, int control, const char *attr)
{
  x.DDX_Text(control, attr, NXX_DISPLAY_ONLY | NXX_KEEP_IF_ABSENT);
}

// ---------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CWizGeneralTab, CNxWizardPage)
  ON_BN_CLICKED(IDC_WIZ_DIRECT_EDIT, OnDirectEdit)
END_MESSAGE_MAP()

CWizGeneralTab::CWizGeneralTab() : CNxWizardPage(IDD_WIZ_GENERAL, "PICTURE_GENERAL") {}

BOOL CWizGeneralTab::OnInitDialog()
{
  BOOL result = CNxWizardPage::OnInitDialog();
  if (!m_title.IsEmpty())
    SetWindowText(m_title);
  auto *sheet = dynamic_cast<CNxWizardGenSheet *>(m_wizSheet);
  // The box is hidden only when a general sheet declines direct editing; under any other sheet it
  // stays visible.
  if (CWnd *box = GetDlgItem(IDC_WIZ_DIRECT_EDIT))
    box->ShowWindow(sheet && !sheet->m_offerDirectEditing ? SW_HIDE : SW_SHOW);
  return result;
}

BOOL CWizGeneralTab::OnSetActive()
{
  // The base call comes first because it applies the ordinary buttons, which would otherwise
  // replace the lone Finish.
  BOOL result = CNxWizardPage::OnSetActive();
  // A choice made before stepping on and back still leads to Finish.
  if (m_directEdit)
    ApplyButtons(PSWIZB_FINISH);
  return result;
}

void CWizGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxWizardPage::DoDataExchange(dx);
  if (!m_working)
    return;
  CNxDataExchange x(dx, m_working, this);
  Explain(x, IDC_WIZ_GENERAL_EXP, "general_gen_exp");
  Explain(x, IDC_WIZ_GENERAL_SPC, "general_spc_exp");
  ExchangeName(x, 1, NameEditable());
  Explain(x, IDC_WIZ_DIRECT_EDIT, "general_check_exp");
  // Only the loading side is needed here, since OnDirectEdit records each click in m_directEdit as
  // it happens.
  if (!dx->m_bSaveAndValidate)
    CheckDlgButton(IDC_WIZ_DIRECT_EDIT, m_directEdit ? BST_CHECKED : BST_UNCHECKED);
}

void CWizGeneralTab::OnDirectEdit()
{
  m_directEdit = IsDlgButtonChecked(IDC_WIZ_DIRECT_EDIT) == BST_CHECKED ? 1 : 0;
  ApplyButtons(m_directEdit ? PSWIZB_FINISH : PSWIZB_NEXT);
}
