// Bandwidth Action Properties: the weight, guarantees, limits and admission
// setting of one bandwidth rule. Rates are shown and typed in the rate unit
// of the settings; the rule keeps bytes per second. A rate whose text the
// user left alone keeps its stored value, so that a plain OK never shifts a
// value by the rounding of the unit conversion.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/core/cstring.h"
#include "platform/qt/dialog.h"
#include "platform/qt/sliderctrl.h"

class CQDRule;

enum : UINT {
  IDD_QD_ACTION = 452,
  IDC_QDA_WEIGHT_BAR = 355,
  IDC_QDA_WEIGHT = 359,
  IDC_QDA_CONN_GUARANTEE = 1283,
  IDC_QDA_CONN_GUARANTEE_UNIT = 357,
  IDC_QDA_CONN_COUNT = 537,
  IDC_QDA_BUDGET = 360,
  IDC_QDA_BUDGET_UNIT = 358,
  IDC_QDA_ADMISSION = 361,
  IDC_QDA_GUARANTEE = 1285,
  IDC_QDA_GUARANTEE_UNIT = 363,
  IDC_QDA_CONN_LIMIT = 522,
  IDC_QDA_CONN_LIMIT_UNIT = 367,
  IDC_QDA_LIMIT = 365,
  IDC_QDA_LIMIT_UNIT = 366,
  IDC_QDA_VPN = 413,
  IDC_QDA_PEER = 399,
  IDC_QDA_SLA = 1284,
  IDC_QDA_SLA_UNIT = 364,
};

class CQDActionDlg : public CDialog {
public:
  CQDActionDlg(CQDRule *rule, CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnHScroll(UINT code, UINT pos, CWnd *scrollBar) override;
  void OnOK() override;

  // The nine relations between guarantees and limits (a limit of 0 is none);
  // a failing one is shown in a warning box and the result is FALSE.
  BOOL CheckRelations();

  // After OK: the chosen peer gateway, which the caller stores into the rule.
  CString m_peerGateway;

private:
  // The budget from the per-connection guarantee and the number of
  // guaranteed connections, and the text of edit 360.
  void RecomputeBudget();
  void OnWeightChanged();
  // Refuses with text and moves the focus to id.
  void Refuse(const CString &text, int id);
  // A rate text as bytes per second: the stored value while the text is the
  // one the dialog showed.
  int RateFromText(const CString &text, const CString &shown, int stored) const;

  CQDRule *m_rule;
  int m_maxWeight = 1000;
  CString m_budgetMessage;
  CNxObjCombobox m_peerCombo;
  CSliderCtrl m_weightBar;
  CString m_unit;
  int m_weight = 0;
  int m_admission = 0;
  CString m_connGuaranteeText, m_budgetText, m_slaText, m_limitText, m_guaranteeText, m_connLimitText;
  int m_vpn = 0;
  int m_connCount = 0;
  double m_budget = 0, m_connGuarantee = 0, m_guarantee = 0, m_connLimit = 0, m_limit = 0;
  CWritePermissionPolicy m_policy{0x400, 0};

  // What the dialog showed, to tell an untouched field from an edited one.
  CString m_shownConnGuarantee, m_shownSla, m_shownLimit, m_shownConnLimit, m_shownGuarantee;
  int m_shownConnCount = 0;
  // The stored peer gateway is none of the combo's entries.
  bool m_peerMissing = false;
  int m_peerShownSel = -1;
  bool m_ready = false;
  bool m_inWeightChange = false;
};

// Template 452 and its texts.
void RwAddQDActionResources();
