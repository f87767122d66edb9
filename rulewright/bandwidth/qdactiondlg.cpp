/*
 * Fills a dialog from one CQDRule, keeps linked fields in step while the user types, and writes
 * the rule back once its checks have passed. OnInitDialog turns the stored bytes per second into
 * unit texts and keeps copies in the m_shown members, which OnOK compares to decide what to
 * rewrite. Weight edit and slider drive each other under m_inWeightChange, while guarantee and
 * connection count yield the budget through RecomputeBudget. m_ready holds notifications back
 * until the controls are filled. The peer name ends in m_peerGateway, not in the rule.
 */
#include "bandwidth/qdactiondlg.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "bandwidth/model/qdrule.h"
#include "common/nxbaseobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxxchoice.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"

namespace {

constexpr double kLargestBytes = 2147483647.0;

CRateUnitSettings &Units() { return NxGetRuleModelHost()->GetRateUnits(); }

CString FormatUnits(double bytesPerSecond)
{
  CString text;
  FormatDoubleTrimmed(Units().ToUnits(bytesPerSecond), text);
  return text;
}

// Reads a leading number and ignores what follows, so "12x" gives 12 and "x" gives 0; OnOK
// therefore asks IsNumber about the text as well.
double Number(const CString &text) { return std::strtod(text.GetString(), nullptr); }

// The integer part of a text (0 for none), never beyond what a double holds.
double WholePart(const CString &text)
{
  double value = Number(text);
  // strtod can return infinity or NaN, and converting either to int is undefined, so both become 0
  // here.
  return std::isfinite(value) ? std::trunc(value) : 0;
}

CString LoadText(UINT id)
{
  CString text;
  AfxLoadString(id, text);
  return text;
}

}  // namespace

// Weight and admission need no unit conversion and are copied at once; the rates wait for
// OnInitDialog. The rule must outlive the dialog, as OnOK writes to it.
CQDActionDlg::CQDActionDlg(CQDRule *rule, CWnd *parent) : CDialog(IDD_QD_ACTION, parent), m_rule(rule)
{
  RwAddQDActionResources();
  if (rule) {
    m_weight = rule->m_weight;
    m_admission = rule->m_admission;
  }
}

// The order matters: the policy gets its handles first, values and combo entries come next, and
// UpdateData(FALSE) shows them before m_ready lets OnCommand and OnHScroll react.
BOOL CQDActionDlg::OnInitDialog()
{
  m_policy.dialog = this;
  for (int id : {int(IDCANCEL), 57670})
    if (CWnd *button = GetDlgItem(id))
      m_policy.controls.push_back(button->m_hWnd);
  BOOL result = CDialog::OnInitDialog();
  m_weightBar.SubclassDlgItem(IDC_QDA_WEIGHT_BAR, this);
  m_peerCombo.SubclassDlgItem(IDC_QDA_PEER, this);
  // No help files go with this program.
  if (CWnd *help = GetDlgItem(57670))
    help->EnableWindow(FALSE);

  CRateUnitSettings &units = Units();
  // The slider starts at 1, so a default of 0 or less becomes a maximum of 1.
  m_maxWeight = units.m_defaults[0] > 0 ? units.m_defaults[0] : 1;
  m_unit = units.m_unitName;
  CQDRule *rule = m_rule;
  if (rule) {
    m_connGuarantee = units.ToUnits(rule->m_connectionGuarantee);
    FormatDoubleTrimmed(m_connGuarantee, m_connGuaranteeText);
    m_budget = units.ToUnits(rule->m_guaranteeAllotment);
    FormatDoubleTrimmed(m_budget, m_budgetText);
    m_slaText = FormatUnits(Number(rule->m_minimum));
    m_limitText = FormatUnits(rule->m_limit);
    m_connLimitText = FormatUnits(rule->m_connectionLimit);
    m_guaranteeText = FormatUnits(rule->m_guarantee);
    if (m_connGuarantee != 0) {
      // The rule stores no count, so it is worked out from the budget: 4500 over a guarantee of
      // 1000 gives 4, the rest being dropped. The cap keeps the conversion to int in range.
      double count = std::trunc(m_budget / m_connGuarantee);
      m_connCount = count > 2147483647.0 ? 2147483647 : int(count);
    }
    m_peerGateway = rule->m_peerGateway;
  }
  m_vpn = m_peerGateway.IsEmpty() ? 0 : 1;
  m_shownConnGuarantee = m_connGuaranteeText;
  m_shownSla = m_slaText;
  m_shownLimit = m_limitText;
  m_shownConnLimit = m_connLimitText;
  m_shownGuarantee = m_guaranteeText;
  m_shownConnCount = m_connCount;

  m_weightBar.SetRange(1, m_maxWeight);
  int page = m_maxWeight / 10;
  m_weightBar.SetPageSize(page);
  m_weightBar.SetTicFreq(page);
  m_weightBar.SetPos(m_weight);

  for (int id : {IDC_QDA_CONN_GUARANTEE_UNIT, IDC_QDA_BUDGET_UNIT, IDC_QDA_GUARANTEE_UNIT, IDC_QDA_CONN_LIMIT_UNIT,
                 IDC_QDA_LIMIT_UNIT, IDC_QDA_SLA_UNIT})
    SetDlgItemText(id, m_unit);
  AfxFormatString2(m_budgetMessage, 61844, m_budgetText, m_unit);

  // Any first, then the gateways that run the VPN bandwidth module.
  CNxObjectStore *store = GetObjectStore();
  if (store && store->GetAnyObject()) {
    CNxObject *any = store->GetAnyObject();
    // Each entry carries a pointer to the store's object, and OnOK reads the name through it, so
    // these objects must live as long as the dialog.
    m_peerCombo.SetItemDataPtr(m_peerCombo.AddString(any->GetName()), any);
  }
  CNxObjectCategory *netobj = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  CNxQuery query("quaydam = 'installed'");
  if (netobj && query.Parse()) {
    CNxObject *object = nullptr;
    for (POSITION pos = netobj->GetStartPosition(); pos;) {
      netobj->GetNextObject(pos, object);
      if (object && ObjectMatchesQuery(object, &query))
        m_peerCombo.SetItemDataPtr(m_peerCombo.AddString(object->GetName()), object);
    }
  }
  int sel = m_peerGateway.IsEmpty() ? -1 : m_peerCombo.FindStringExact(-1, m_peerGateway);
  // A stored gateway without an entry shows the first one instead; m_peerMissing and
  // m_peerShownSel let OnOK tell that fallback from a real choice.
  m_peerMissing = !m_peerGateway.IsEmpty() && sel < 0;
  if (sel < 0 && m_peerCombo.GetCount() > 0)
    sel = 0;
  m_peerCombo.SetCurSel(sel);
  m_peerShownSel = sel;
  if (!m_vpn) {
    m_peerCombo.EnableWindow(FALSE);
    if (CWnd *sla = GetDlgItem(IDC_QDA_SLA))
      sla->EnableWindow(FALSE);
  }
  UpdateData(FALSE);
  m_policy.Apply();
  m_ready = true;
  return result;
}

// Edit 360 is exchanged with m_budgetMessage, the text built from number and unit. Reading the
// dialog thus leaves m_budgetText alone, and RecomputeBudget must bring it up to date.
void CQDActionDlg::DoDataExchange(CDataExchange *dx)
{
  DDX_Text(dx, IDC_QDA_WEIGHT, m_weight);
  DDX_Text(dx, IDC_QDA_CONN_GUARANTEE, m_connGuaranteeText);
  DDX_Text(dx, IDC_QDA_CONN_COUNT, m_connCount);
  DDV_MinMaxInt(dx, m_connCount, 0, 2147483647);
  DDX_Text(dx, IDC_QDA_BUDGET, m_budgetMessage);
  DDX_Check(dx, IDC_QDA_ADMISSION, m_admission);
  DDX_Text(dx, IDC_QDA_GUARANTEE, m_guaranteeText);
  DDX_Text(dx, IDC_QDA_CONN_LIMIT, m_connLimitText);
  DDX_Text(dx, IDC_QDA_LIMIT, m_limitText);
  DDX_Check(dx, IDC_QDA_VPN, m_vpn);
  DDX_Text(dx, IDC_QDA_SLA, m_slaText);
}

BOOL CQDActionDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  UINT id = LOWORD(wParam), code = HIWORD(wParam);
  if (m_ready && code == EN_CHANGE && id == IDC_QDA_WEIGHT) {
    OnWeightChanged();
    return TRUE;
  }
  // The budget waits until the field loses the focus, because UpdateData(TRUE) reads and validates
  // the whole dialog. When that fails, the old budget stays.
  if (m_ready && code == EN_KILLFOCUS && (id == IDC_QDA_CONN_GUARANTEE || id == IDC_QDA_CONN_COUNT)) {
    if (UpdateData(TRUE)) {
      RecomputeBudget();
      UpdateData(FALSE);
    }
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CQDActionDlg::OnHScroll(UINT code, UINT pos, CWnd *scrollBar)
{
  if (!m_ready || !scrollBar || scrollBar->m_hWnd != m_weightBar.m_hWnd)
    return CDialog::OnHScroll(code, pos, scrollBar);
  m_weight = m_weightBar.GetPos();
  CString text;
  text.Format("%d", m_weight);
  // SetDlgItemText raises EN_CHANGE, which would come back through OnWeightChanged and set the
  // slider again in mid-drag; the flag stops that.
  m_inWeightChange = true;
  SetDlgItemText(IDC_QDA_WEIGHT, text);
  m_inWeightChange = false;
}

// An emptied edit gets "1" at once. With a maximum of 1000, typing 5000 leaves 5000 in m_weight
// and the slider at 1000; OnOK refuses the value later.
void CQDActionDlg::OnWeightChanged()
{
  if (m_inWeightChange)
    return;
  m_inWeightChange = true;
  CString text;
  GetDlgItemText(IDC_QDA_WEIGHT, text);
  if (text.IsEmpty()) {
    text = "1";
    SetDlgItemText(IDC_QDA_WEIGHT, text);
  }
  // Only the weight is read: the other fields may hold half-typed values.
  double weight = WholePart(text);
  m_weight = weight > 2147483647.0 ? 2147483647 : int(weight);
  m_weightBar.SetPos(m_weight < m_maxWeight ? m_weight : m_maxWeight);
  m_inWeightChange = false;
}

void CQDActionDlg::RecomputeBudget()
{
  // In doubles: the product of two values up to 2^31 does not fit an int, and
  // a budget beyond the largest value is refused rather than wrapped.
  m_connGuarantee = WholePart(m_connGuaranteeText);
  m_budget = m_connGuarantee * double(m_connCount);
  // The number is kept even when the message below reports it as too large, so that the range
  // check in OnOK refuses it.
  m_budgetText.Format("%.0f", m_budget);
  if (m_budget > Units().m_largest || m_budget < 0)
    m_budgetMessage.LoadString(61852);
  else
    AfxFormatString2(m_budgetMessage, 61844, m_budgetText, m_unit);
}

void CQDActionDlg::Refuse(const CString &text, int id)
{
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  if (CWnd *control = GetDlgItem(id))
    control->SetFocus();
}

// Works on the member texts in the shown unit, so the fields must have been read and the budget
// recomputed first. In each pair the first value may equal but not exceed the second, and a second
// value of 0 switches the pair off: a guarantee of 50 fails against a limit of 40 but passes
// against 0. All failures go into one box.
BOOL CQDActionDlg::CheckRelations()
{
  m_guarantee = Number(m_guaranteeText);
  m_connLimit = Number(m_connLimitText);
  m_limit = Number(m_limitText);
  m_connGuarantee = Number(m_connGuaranteeText);
  m_budget = Number(m_budgetText);
  struct Value {
    double value;
    UINT name;
  };
  const Value connGuarantee{m_connGuarantee, 61825}, connLimit{m_connLimit, 61826}, budget{m_budget, 61827},
      guarantee{m_guarantee, 61828}, limit{m_limit, 61829};
  const Value pairs[][2] = {
      {connGuarantee, connLimit}, {connGuarantee, budget}, {connGuarantee, guarantee}, {connGuarantee, limit},
      {connLimit, guarantee},     {connLimit, limit},      {budget, guarantee},        {budget, limit},
      {guarantee, limit},
  };
  CString lines;
  int failed = 0;
  for (const auto &pair : pairs) {
    const Value &y = pair[0], &x = pair[1];
    if (!(y.value > x.value && x.value != 0))
      continue;
    lines += LoadText(x.name) + LoadText(61830) + LoadText(y.name) + ".\n";
    ++failed;
  }
  if (!failed)
    return TRUE;
  if (failed > 1)
    lines += LoadText(61831);
  AfxMessageBox(lines, MB_OK | MB_ICONEXCLAMATION);
  return FALSE;
}

int CQDActionDlg::RateFromText(const CString &text, const CString &shown, int stored) const
{
  // The texts are compared, not the values: retyping 1 as 1.0 counts as an edit and is converted.
  if (text == shown)
    return stored;
  return Units().FromUnits(Number(text));
}

// Every check comes before the first write, so a refusal leaves the rule untouched and the dialog
// open.
void CQDActionDlg::OnOK()
{
  if (!UpdateData(TRUE))
    return;
  // After Enter no field lost the focus: the budget is brought up to date
  // here so that the checks below see the one the fields give.
  RecomputeBudget();
  UpdateData(FALSE);
  if (m_weight < 1 || m_weight > m_maxWeight) {
    CString text;
    text.Format(LoadText(242), m_maxWeight);
    Refuse(text, IDC_QDA_WEIGHT);
    return;
  }
  CRateUnitSettings &units = Units();
  struct Field {
    const CString &text;
    UINT message;
    int focus;
  };
  const Field fields[] = {
      {m_connGuaranteeText, 249, IDC_QDA_CONN_GUARANTEE}, {m_budgetText, 250, IDC_QDA_BUDGET},
      {m_slaText, 61795, IDC_QDA_SLA},                     {m_limitText, 5560, IDC_QDA_LIMIT},
      {m_connLimitText, 5561, IDC_QDA_CONN_LIMIT},         {m_guaranteeText, 5562, IDC_QDA_GUARANTEE},
  };
  for (const Field &field : fields) {
    // Text without a number parses as 0 and would pass the range, hence IsNumber. The bounds are
    // in the shown unit, like the text.
    double value = Number(field.text);
    if (CRateUnitSettings::IsNumber(field.text) && value >= 0 && value <= units.m_largest)
      continue;
    CString range;
    range.Format("%.0f %s", units.m_largest, units.m_unitName.GetString());
    Refuse(LoadText(field.message) + LoadText(5563) + range, field.focus);
    return;
  }
  if (!CheckRelations())
    return;
  m_connGuarantee = Number(m_connGuaranteeText);
  // Guarantee and count go together: 5 connections with a guarantee of 0 are refused, and so is a
  // guarantee of 10 with no connections.
  if ((m_connCount != 0) != (m_connGuarantee != 0)) {
    Refuse(LoadText(61845), IDC_QDA_CONN_GUARANTEE);
    return;
  }

  CQDRule *rule = m_rule;
  if (rule) {
    bool guaranteeKept = m_connGuaranteeText == m_shownConnGuarantee;
    rule->m_weight = m_weight;
    rule->m_connectionGuarantee =
        RateFromText(m_connGuaranteeText, m_shownConnGuarantee, rule->m_connectionGuarantee);
    // An untouched pair keeps its stored allotment, since the shown count was rounded down: 4500
    // with a guarantee of 1000 shows 4 and would come back as 4000. Otherwise the product uses the
    // guarantee in bytes just written above, so that assignment must stay first.
    if (!guaranteeKept || m_connCount != m_shownConnCount) {
      double allotment = double(rule->m_connectionGuarantee) * double(m_connCount);
      rule->m_guaranteeAllotment = allotment >= kLargestBytes ? 2147483647 : int(allotment);
    }
    rule->m_limit = RateFromText(m_limitText, m_shownLimit, rule->m_limit);
    rule->m_connectionLimit = RateFromText(m_connLimitText, m_shownConnLimit, rule->m_connectionLimit);
    rule->m_guarantee = RateFromText(m_guaranteeText, m_shownGuarantee, rule->m_guarantee);
    // Without VPN the minimum is cleared. With it, an untouched text leaves the stored string
    // exactly as it was, even an empty one.
    if (!m_vpn)
      rule->m_minimum = "";
    else if (m_slaText != m_shownSla)
      rule->m_minimum.Format("%d", units.FromUnits(Number(m_slaText)));
    rule->m_admission = m_admission;
  }
  int sel = m_peerCombo.GetCurSel();
  if (!m_vpn) {
    m_peerGateway = "";
  } else if (!(m_peerMissing && sel == m_peerShownSel)) {
    // A stored gateway the combo does not list stays while the user chose
    // no other entry.
    auto *object = sel >= 0 ? static_cast<CNxObject *>(m_peerCombo.GetItemDataPtr(sel)) : nullptr;
    m_peerGateway = object ? CString(object->GetName()) : CString();
  }
  EndDialog(IDOK);
}
