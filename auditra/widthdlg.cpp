#include "auditra/widthdlg.h"

#include <cstdlib>

#include "auditra/res/auditrares.h"
#include "platform/core/msgbox.h"
#include "platform/qt/spinctrl.h"

BEGIN_MESSAGE_MAP(CColumnWidthDlg, CDialog)
  ON_BN_CLICKED(IDC_WIDTH_DEFAULT, OnDefault)
END_MESSAGE_MAP()

CColumnWidthDlg::CColumnWidthDlg(CWnd *parent) : CDialog(IDD_COLUMN_WIDTH, parent) {}

BOOL CColumnWidthDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  SetWindowText(m_title + " Width");
  if (auto *spin = static_cast<CSpinButtonCtrl *>(GetDlgItem(IDC_WIDTH_SPIN))) {
    spin->SetBuddy(GetDlgItem(IDC_WIDTH_EDIT));
    spin->SetRange(0, kMaxWidth);
  }
  SetDlgItemText(IDC_WIDTH_EDIT, m_width);
  return TRUE;
}

void CColumnWidthDlg::OnDefault() { SetDlgItemText(IDC_WIDTH_EDIT, m_defaultWidth); }

void CColumnWidthDlg::OnOK()
{
  CString text;
  GetDlgItemText(IDC_WIDTH_EDIT, text);
  if (atol(text) > kMaxWidth) {
    AfxMessageBox("The width of a column is limited to 5000");
    SetDlgItemText(IDC_WIDTH_EDIT, "5000");
    return;
  }
  m_width = text;
  CDialog::OnOK();
}
