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
  // Only digits make a width: anything else would read as 0 and hide the
  // column without a word. The message says what is wrong with the text.
  const char *p = text.GetString();
  bool blank = true, digits = *p != '\0';
  for (; *p; ++p) {
    blank = blank && *p == ' ';
    digits = digits && *p >= '0' && *p <= '9';
  }
  if (!digits) {
    CString message;
    if (blank)
      message = "No width was typed. Type the width of the column in pixels, a whole number from 0 to 5000.";
    else {
      // A long paste is quoted by its start only.
      CString quoted = text.GetLength() > 24 ? text.Left(24) + "..." : text;
      message.Format("\"%s\" is not a width. Type the width of the column in pixels, a whole number from 0 to 5000.",
                     quoted.GetString());
    }
    AfxMessageBox(message);
    SetDlgItemText(IDC_WIDTH_EDIT, m_width);
    return;
  }
  if (text.GetLength() > 9 || atol(text) > kMaxWidth) {
    AfxMessageBox("The width of a column is limited to 5000");
    SetDlgItemText(IDC_WIDTH_EDIT, "5000");
    return;
  }
  m_width = text;
  CDialog::OnOK();
}
