/*
 * Edits the program-wide bandwidth defaults through a private copy made when the page is
 * constructed, so the controls never write to the shared set directly. DoDataExchange both fills
 * the controls from that copy and reads them back, checking the weights on the way back. OK puts
 * the copies in place of the shared defaults and marks the rules document; Cancel just releases
 * them. Either one leaves the page's set pointers null, which later exchanges and a second OK test
 * before going on.
 */
#include "bandwidth/propqdpage.h"

#include <cstdlib>
#include <string>

#include "bandwidth/model/cmdefaults.h"
#include "bandwidth/model/qddefaults.h"
#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "rules/editorhost.h"
#include "rules/model/rateunits.h"
#include "rules/model/rulemodelhost.h"
#include "rules/rulesdoc.h"

namespace {

// One combo row: value is the text stored in the set, text the string resource shown. A row's
// position in its table is also its row in the combo, so the order of both must agree.
struct RateRow {
  const char *value;
  UINT text;
};

const RateRow kInterfaceRates[] = {
    {"5898240", 5564}, {"1310720", 5597}, {"262144", 5598}, {"192000", 5573}, {"131072", 5599},
    {"65536", 5574},   {"32768", 5576},   {"16384", 5577},  {"8192", 5578},   {"7168", 5579},
};

const RateRow kUnits[] = {
    {"bps", 5569}, {"Kbps", 5570}, {"Bps", 5571}, {"KBps", 5572}, {"Mbps", 5581}, {"MBps", 5580},
};

constexpr int kRateCount = int(sizeof kInterfaceRates / sizeof kInterfaceRates[0]);
constexpr int kUnitCount = int(sizeof kUnits / sizeof kUnits[0]);

// Returns a string of its own, so OnOK can keep the earlier text while asking for a new one. A
// null set reads as empty text and can still be compared.
std::string SetText(NxSet *set)
{
  if (!set)
    return std::string();
  const char *text = nxset_to_string(nullptr, 0, set);
  return text ? text : "";
}

CComboBox *Combo(CWnd *page, int id) { return dynamic_cast<CComboBox *>(page->GetDlgItem(id)); }

// Empty or non-numeric text reads as 0, which CheckWeight then refuses as below 1.
int ItemInt(CWnd *page, int id)
{
  CString text;
  page->GetDlgItemText(id, text);
  return std::atoi(text);
}

}  // namespace

IMPLEMENT_DYNAMIC(CPropQDPage, CNxPropertyPage)

CPropQDPage::CPropQDPage() : CNxPropertyPage(IDD_PROP_TRAFFIC_CONTROL), m_policy(RW_PERM_EVERYTHING, 0)
{
  RwAddTrafficControlResources();
  // Brings the defaults up to date before they are copied, since the page shows and edits only the
  // copy.
  SyncBandwidthDefaults();
  if (NxSet *defaults = GetBandwidthDefaults())
    m_bandwidth = nxset_addref(nxset_copy(defaults, -1));
  if (NxSet *defaults = GetCompressionDefaults())
    m_compression = nxset_addref(nxset_copy(defaults, -1));
}

// OnOK and OnCancel null these pointers after releasing them, so no set is released twice here.
CPropQDPage::~CPropQDPage()
{
  nxset_release(m_bandwidth);
  nxset_release(m_compression);
}

BOOL CPropQDPage::OnInitDialog()
{
  // The page edits the bandwidth defaults, not the sheet's properties.
  set = m_bandwidth;
  return CNxPropertyPage::OnInitDialog();
}

void CPropQDPage::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!m_bandwidth)
    return;
  set = m_bandwidth;
  CNxDataExchange x(dx, m_bandwidth, this);
  x.DDX_Text(IDC_QD_DEFAULT_WEIGHT, "default_weight", NXX_NUMBER | NXX_REQUIRED);
  x.DDX_Text(IDC_QD_MAX_WEIGHT, "default_max_weight", NXX_NUMBER | NXX_REQUIRED);
  if (dx->m_bSaveAndValidate) {
    // The rate-unit settings take only weights from 1 up: one the page let
    // through would be saved while new rules kept the old one.
    CheckWeight(dx, IDC_QD_MAX_WEIGHT, 2147483647L);
    // The maximum is checked first because it bounds this one: with a maximum of 100, a default
    // weight of 1 to 100 passes and 101 is refused.
    CheckWeight(dx, IDC_QD_DEFAULT_WEIGHT, ItemInt(this, IDC_QD_MAX_WEIGHT));
  }
  ExchangeInterfaceRate(dx);
  ExchangeUnits(dx);
  if (!dx->m_bSaveAndValidate) {
    // Applied after the controls are filled, and only in that direction.
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

void CPropQDPage::CheckWeight(CDataExchange *dx, int id, long highest)
{
  long weight = ItemInt(this, id);
  if (weight >= 1 && weight <= highest)
    return;
  CString text;
  text.Format("Error: Value Should be between %d and %ld.", 1, highest);
  // Names the control at fault before Fail ends the exchange.
  dx->PrepareEditCtrl(id);
  AfxMessageBox(text, MB_OK | MB_ICONEXCLAMATION);
  dx->Fail();
}

void CPropQDPage::ExchangeInterfaceRate(CDataExchange *dx)
{
  CComboBox *combo = Combo(this, IDC_QD_INTERFACE_RATE);
  dx->PrepareCtrl(IDC_QD_INTERFACE_RATE);
  if (!combo)
    return;
  const NxAtom key("default_interface_rate");
  if (dx->m_bSaveAndValidate) {
    int row = combo->GetCurSel();
    if (row < 0)
      return;
    if (row < kRateCount) {
      SetAttrString(m_bandwidth, key, kInterfaceRates[row].value);
      return;
    }
    // The extra row keeps the stored rate as it was.
    return;
  }
  // The exchange can fill the page more than once; without the reset the rows would pile up and no
  // longer match the table.
  combo->ResetContent();
  for (const RateRow &r : kInterfaceRates) {
    CString text;
    text.LoadString(r.text);
    combo->AddString(text);
  }
  // The table fills rows 0 to 9. A stored "100000" matches none, so it is added as "100000 Bps" in
  // row 10, and saving that row writes nothing. With no stored rate, row 0 is selected.
  CString stored = GetAttrString(m_bandwidth, key);
  int selected = -1;
  for (int i = 0; i < kRateCount; ++i)
    if (stored == kInterfaceRates[i].value)
      selected = i;
  // A rate the table lacks stays offered, and chosen, as it is stored.
  if (selected < 0 && !stored.IsEmpty())
    selected = combo->AddString(stored + " Bps");
  combo->SetCurSel(selected < 0 ? 0 : selected);
}

void CPropQDPage::ExchangeUnits(CDataExchange *dx)
{
  CComboBox *combo = Combo(this, IDC_QD_RATE_UNITS);
  dx->PrepareCtrl(IDC_QD_RATE_UNITS);
  if (!combo)
    return;
  const NxAtom key("rate_units");
  if (dx->m_bSaveAndValidate) {
    int row = combo->GetCurSel();
    if (row >= 0 && row < kUnitCount)
      SetAttrString(m_bandwidth, key, kUnits[row].value);
    return;
  }
  combo->ResetContent();
  for (const RateRow &r : kUnits) {
    CString text;
    text.LoadString(r.text);
    combo->AddString(text);
  }
  CString stored = GetAttrString(m_bandwidth, key);
  // Unlike the interface rate, a unit the table lacks gets no extra row: row 0 is shown, and
  // saving then stores "bps".
  int selected = 0;
  for (int i = 0; i < kUnitCount; ++i)
    if (stored == kUnits[i].value)
      selected = i;
  combo->SetCurSel(selected);
}

BOOL CPropQDPage::OnKillActive()
{
  // Tested on the controls' text before the base class acts, so a wrong order gets its own
  // message. Equal weights pass; a maximum of 50 with a default of 60 keeps the page active.
  if (ItemInt(this, IDC_QD_MAX_WEIGHT) < ItemInt(this, IDC_QD_DEFAULT_WEIGHT)) {
    AfxMessageBox(IDS_QD_WEIGHT_ORDER, MB_OK | MB_ICONWARNING);
    if (CWnd *weight = GetDlgItem(IDC_QD_DEFAULT_WEIGHT))
      weight->SetFocus();
    return FALSE;
  }
  return CNxPropertyPage::OnKillActive();
}

void CPropQDPage::OnOK()
{
  if (!m_bandwidth)
    return;
  // Taken before the replacement, as the old defaults can no longer be read afterwards.
  std::string before = SetText(GetBandwidthDefaults());
  // The settings follow the new set: weights, rate and the unit's factors.
  ReplaceBandwidthDefaults(m_bandwidth);
  // Gives up the reference the constructor took.
  nxset_release(m_bandwidth);
  m_bandwidth = nullptr;
  if (m_compression) {
    ReplaceCompressionDefaults(m_compression);
    nxset_release(m_compression);
    m_compression = nullptr;
  }
  // It pointed at the bandwidth copy the page has just released.
  set = nullptr;
  CEditorHost *host = RwGetEditorHost();
  CNxRulesDoc *doc = host ? host->GetRulesDoc() : nullptr;
  // With no editor host or document the new defaults still stand; there is just nothing to mark.
  if (!doc)
    return;
  doc->MarkAllRulesChanged();
  // The defaults are saved with the bandwidth rule base only: a change
  // marks it, for a user who may write it.
  CNxObjectStore *store = GetObjectStore();
  // Compares the texts because the set itself is a different one after each OK, even when no value
  // changed.
  if (before != SetText(GetBandwidthDefaults()) && store && (store->GetPermissions() & RW_PERM_BANDWIDTH_WRITE))
    doc->SetModifiedFlag(1, 1);
}

// The shared defaults were never touched, so dropping the copies undoes the edits.
void CPropQDPage::OnCancel()
{
  nxset_release(m_bandwidth);
  m_bandwidth = nullptr;
  nxset_release(m_compression);
  m_compression = nullptr;
  set = nullptr;
}

CNxPropertyPage *RwMakeTrafficControlPage() { return new CPropQDPage; }
