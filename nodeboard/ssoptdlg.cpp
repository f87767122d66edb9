/*
 * Moves six action settings between m_actions and the dialog's combo boxes, showing a known value
 * by its label. kCombos and m_actions are paired by index, so both must keep the same order.
 */
#include "nodeboard/ssoptdlg.h"

#include "nodeboard/res/nbres.h"
#include "nodeboard/ssdoc.h"
#include "platform/core/strtable.h"

const int CSsOptionsDlg::kCombos[6] = {IDC_OPT_DISC_INST,    IDC_OPT_DISC_NOTINST, IDC_OPT_INST_DISC,
                                       IDC_OPT_INST_NOTINST, IDC_OPT_NOTINST_DISC, IDC_OPT_NOTINST_INST};

void DDX_ActionCombo(CDataExchange *dx, int comboId, CString &setting)
{
  auto *combo = dynamic_cast<CComboBox *>(CWnd::FromHandle(dx->PrepareCtrl(comboId)));
  if (!combo)
    return;
  // Empty and blank settings both become a single space, the form compared below.
  setting.Trim();
  if (setting.IsEmpty())
    setting = " ";
  const CSsActionChoice *rows = SsActionChoices();
  if (!dx->m_bSaveAndValidate) {
    combo->ResetContent();
    int position = -1;
    for (int i = 0; i < kSsActionChoiceCount; ++i) {
      CString label;
      label.LoadString(rows[i].label);
      // The position is taken from AddString, not from i, since a sorted combo box may place the
      // label elsewhere.
      int at = combo->AddString(label);
      if (setting == rows[i].value)
        position = at;
    }
    // An unknown value joins the list as its own text, so saving returns it unchanged.
    if (position < 0 && setting != " ")
      position = combo->AddString(setting);
    combo->SetCurSel(position);
    return;
  }
  CString text;
  int selected = combo->GetCurSel();
  if (selected >= 0)
    combo->GetLBText(selected, text);
  text.TrimRight();
  if (text.IsEmpty())
    text = " ";
  // The text stands as the value unless a label matches it.
  setting = text;
  for (int i = 0; i < kSsActionChoiceCount; ++i) {
    CString label;
    label.LoadString(rows[i].label);
    if (label == text) {
      setting = rows[i].value;
      break;
    }
  }
}

CSsOptionsDlg::CSsOptionsDlg(CWnd *parent) : CDialog(IDD_NB_OPTIONS, parent) {}

BOOL CSsOptionsDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  // The bitmap is a member because the picture controls keep using its handle.
  if (m_arrow.LoadBitmap(NB_ARROW_PICTURE))
    for (int i = 0; i < 6; ++i)
      if (auto *picture = dynamic_cast<CStatic *>(GetDlgItem(IDC_OPT_ARROW_FIRST + i)))
        picture->SetBitmap((HBITMAP)m_arrow.GetSafeHandle());
  return TRUE;
}

void CSsOptionsDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  for (int i = 0; i < 6; ++i)
    DDX_ActionCombo(dx, kCombos[i], m_actions[i]);
}
