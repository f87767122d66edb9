/*
 * Links a radio group to one number, so the checked button's index becomes the method.
 */
#include "bandwidth/matchingmethoddlg.h"

CMatchingMethodDlg::CMatchingMethodDlg(int method) : CDialog(IDD_MATCHING_METHOD, nullptr), m_method(method)
{
  RwAddMatchingMethodResources();
}

void CMatchingMethodDlg::DoDataExchange(CDataExchange *dx) { DDX_Radio(dx, IDC_MATCH_ALL, m_method); }
