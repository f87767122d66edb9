/*
 * Ties the controls of a small dialog to a borrowed set, loading and saving through one exchange
 * routine, and applies the write permission after each load.
 */
#include "objdlg/qduridlg.h"

#include "common/nxx.h"
#include "objdlg/res/rwresres.h"
#include "objdlg/respages.h"

CQDUriDlg::CQDUriDlg(NxSet *set, CWnd *parent)
    : CDialog(IDD_QD_URI, parent), m_policy(RW_RESOURCE_PERMISSION, 0), m_set(set)
{
}

BOOL CQDUriDlg::OnInitDialog()
{
  // Without the permission the dialog can still be left.
  if (CWnd *cancel = GetDlgItem(IDCANCEL))
    m_policy.controls.push_back(cancel->m_hWnd);
  // The base call runs the first load, which applies the policy, so Cancel must already be in its
  // list.
  return CDialog::OnInitDialog();
}

void CQDUriDlg::DoDataExchange(CDataExchange *dx)
{
  CDialog::DoDataExchange(dx);
  if (!m_set)
    return;
  CNxDataExchange x(dx, m_set, this);
  x.DDX_Color(IDC_QD_URI_COLOR, m_colorCombo);
  x.DDX_ObjectName(IDC_QD_URI_NAME, 0, nullptr, 0);
  x.DDX_Comments(IDC_QD_URI_COMMENT);
  x.DDX_Text(IDC_QD_URI_PATH, "path", 0);
  if (!dx->m_bSaveAndValidate) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}
