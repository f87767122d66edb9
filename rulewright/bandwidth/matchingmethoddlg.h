// Matching Method of a bandwidth rule: whether the rules after a matching
// rule are considered too (0) or the match ends there, an exception (1).
#pragma once

#include "platform/qt/dialog.h"

enum : UINT {
  IDD_MATCHING_METHOD = 465,
  IDC_MATCH_ALL = 370,
  IDC_MATCH_THIS_ONLY = 371,
};

enum : int {
  RW_MATCH_ALL = 0,
  RW_MATCH_THIS_ONLY = 1,
};

class CMatchingMethodDlg : public CDialog {
public:
  // method: RW_MATCH_ALL or RW_MATCH_THIS_ONLY, shown checked.
  explicit CMatchingMethodDlg(int method);
  void DoDataExchange(CDataExchange *dx) override;

  // The method chosen, after OK.
  int m_method;
};

// Template 465.
void RwAddMatchingMethodResources();
