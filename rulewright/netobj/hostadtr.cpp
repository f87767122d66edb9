/*
 * Runs the NAT page of a host sheet, which keeps an object's translation rule settings and its IP
 * pool settings in its attribute set. DoDataExchange carries them both ways and removes the
 * attributes of an option that is switched off, so unused values do not linger. The click handlers
 * change only what the controls show and whether they are enabled, and the exchange and page
 * opening call them too. Enabling comes before m_policy.Apply(), which then limits the controls to
 * what the user may write.
 */
#include "netobj/hostadtr.h"

#include <strings.h>

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/controls.h"
#include "netobj/res/rwhostres.h"
#include "rules/model/adtrrules.h"
#include "rules/model/rulemodelhost.h"
#include "nxobj/objtype.h"

IMPLEMENT_DYNAMIC(CHostAdtr, CHostPropertyPage)

BEGIN_MESSAGE_MAP(CHostAdtr, CHostPropertyPage)
  ON_BN_CLICKED(IDC_NAT_ADD_RULE, OnAddRuleClicked)
  ON_CBN_SELCHANGE(IDC_NAT_METHOD, OnMethodChanged)
  ON_BN_CLICKED(IDC_NAT_USE_POOL, OnUsePoolClicked)
END_MESSAGE_MAP()

namespace {

constexpr unsigned kEditObjects = 0x40000;
// The order matters: OnAddRuleClicked takes combo row 1 to be adtr_hide when it picks the address
// label.
const NxxValueChoice kMethods[] = {{"adtr_static", 136}, {"adtr_hide", 137}, {nullptr, 0}};
const char kPoolQuery[] = "type ='machines_range' | type = 'network' | type = 'group'";
const char kInterval[] = "ip_pool_unused_return_interval";

CNxObjectCategory *NetObjects() {
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
}

// The pool is off unless the property reads "true" in any letter case; a missing store or property
// also means off.
bool PoolEnabledInPolicy() {
  CNxObjectStore *store = GetObjectStore();
  const char *value = store ? store->GetProperty("enable_ip_pool") : nullptr;
  return value && strcasecmp(value, "true") == 0;
}

// The controls that depend on the pool box. The box itself is left out, since disabling it here
// would leave no way to tick it again.
const int kPoolControls[] = {IDC_NAT_POOL, IDC_NAT_POOL_LABEL, IDC_NAT_RETURN, IDC_NAT_RETURN_SPIN,
                             IDC_NAT_RETURN_LABEL, IDC_NAT_RETURN_UNIT};

}  // namespace

CHostAdtr::CHostAdtr(UINT staticLabel, UINT hideLabel, IHostSheet *owner)
    : CHostPropertyPage(IDD_HOST_NAT, owner), m_staticLabel(staticLabel), m_hideLabel(hideLabel),
      m_policy(kEditObjects, 0) {}

void CHostAdtr::SetupConditions() {
  SetShowByDefault(1);
  SetExcludeCondition(HostConditionFromText("9;8;1"));
}

// A control that is missing or is not a button counts as not checked.
bool CHostAdtr::Checked(int id) {
  CButton *box = dynamic_cast<CButton *>(GetDlgItem(id));
  return box && box->GetCheck() == BST_CHECKED;
}

void CHostAdtr::EnableIds(std::initializer_list<int> ids, bool enable) {
  for (int id : ids)
    if (CWnd *control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
}

BOOL CHostAdtr::OnInitDialog() {
  // Set before the base call, whose first exchange already ends in m_policy.Apply().
  m_policy.dialog = this;
  BOOL result = CHostPropertyPage::OnInitDialog();
  // The exchange does not set the state of the address controls or their label, so it is done once
  // here.
  OnAddRuleClicked();
  return result;
}

void CHostAdtr::DoDataExchange(CDataExchange *dx) {
  CHostPropertyPage::DoDataExchange(dx);
  if (!set) return;
  CNxDataExchange x(dx, set, this);
  const bool saving = dx->m_bSaveAndValidate;
  DDX_Control(dx, IDC_NAT_INSTALL_ON, m_installOn);
  DDX_Control(dx, IDC_NAT_POOL, m_pool);
  x.DDX_CheckBool(IDC_NAT_ADD_RULE, "add_adtr_rule");
  x.DDX_ComboChoice(IDC_NAT_METHOD, "netobj_adtr_method", kMethods, 0, nullptr);
  // The box has been exchanged just above, so in both directions it tells whether an address
  // belongs to the object. Unticked, the address attribute is removed, on loading as well as on
  // saving.
  if (Checked(IDC_NAT_ADD_RULE))
    x.DDX_Text(IDC_NAT_ADDRESS, "valid_ipaddr", NXX_IPADDR);
  else
    RemoveAttr(set, NxAtom("valid_ipaddr"));
  // Disabling this box reaches further than the rule: OnUsePoolClicked enables the pool controls
  // only while it is enabled.
  if (NxGetRuleModelHost()->IsGlobalPolicyMode()) EnableIds({IDC_NAT_ADD_RULE}, false);

  x.DDX_ObjectChoice(IDC_NAT_INSTALL_ON, "the_firewalling_obj", NetObjects(), nullptr, GetAdtrInstallOnFilter(),
                     NXX_REFERENCE, 0, "All", 0, 1);
  x.DDX_ObjectChoice(IDC_NAT_POOL, "ip_pool_farlink_allocation_name", NetObjects(), nullptr, kPoolQuery,
                     NXX_REFERENCE, 0, nullptr, 0);
  m_installOn.SetItemHeightFromObjects(20);
  m_pool.SetItemHeightFromObjects(20);
  x.DDX_CheckBool(IDC_NAT_USE_POOL, "ip_pool_farlink");
  // In minutes, as the hour's default of 60 below shows, so 4320 is 72 hours. The spin range
  // limits the arrows; the range check further down covers a typed number.
  x.SetSpinRange(IDC_NAT_RETURN_SPIN, 5, 4320);
  x.DDX_Text(IDC_NAT_RETURN, kInterval, NXX_NUMBER);
  x.DDV_NumberRange(IDC_NAT_RETURN, 5, 4320, NXX_NUMBER);

  // Works on the trimmed text, so blanks count as no interval. On loading, the default goes only
  // into the field and the set is left alone; on saving it is stored too. With the pool off, the
  // interval and the chosen pool are both removed.
  CString interval;
  GetDlgItemText(IDC_NAT_RETURN, interval);
  interval.Trim();
  bool pool = Checked(IDC_NAT_USE_POOL);
  if (interval.IsEmpty() && pool) {
    // A pool without an interval returns its addresses after an hour.
    SetDlgItemText(IDC_NAT_RETURN, "60");
    if (saving) SetAttrString(set, NxAtom(kInterval), "60");
  } else if (!pool) {
    RemoveAttr(set, NxAtom(kInterval));
    RemoveAttr(set, NxAtom("ip_pool_farlink_allocation_name"));
  }
  // Tests the set rather than the controls, so it has to follow the exchange of the box and the
  // address.
  if (saving && HasAddAdtrRule(set) && !HasValidIpAddr(set)) {
    dx->PrepareEditCtrl(IDC_NAT_ADDRESS);
    AfxMessageBox(145, MB_OK);
    dx->Fail();
  }
  ExchangePool(dx);
  OnUsePoolClicked();
  if (!saving) m_policy.Apply();
}

// Decides who sees the pool controls and who can use the pool box. With the pool enabled in the
// policy, gateways, hosts and cluster members see them, but only an internal gateway gets the box
// enabled: a host sees it greyed.
void CHostAdtr::ExchangePool(CDataExchange *dx) {
  const char *type = GetAttrString(set, NxAtom("type"));
  bool shown = PoolEnabledInPolicy() &&
               (!strcmp(type, "gateway") || !strcmp(type, "host") ||
                !strcmp(GetAttrString(set, NxAtom("cluster_member")), "true"));
  for (int id : {int(IDC_NAT_USE_POOL), int(IDC_NAT_POOL_GROUP), int(IDC_NAT_POOL), int(IDC_NAT_POOL_LABEL),
                 int(IDC_NAT_RETURN), int(IDC_NAT_RETURN_LABEL), int(IDC_NAT_RETURN_UNIT), int(IDC_NAT_RETURN_SPIN)})
    if (CWnd *control = GetDlgItem(id)) control->ShowWindow(shown ? SW_SHOW : SW_HIDE);
  bool gateway = !strcmp(type, "gateway");
  if (gateway) {
    OnUsePoolClicked();
    // A gateway that uses a pool must name one; a negative selection means no row is chosen, and
    // the save is refused.
    if (dx->m_bSaveAndValidate && Checked(IDC_NAT_USE_POOL) && m_pool.GetCurSel() < 0) {
      dx->PrepareCtrl(IDC_NAT_POOL);
      AfxMessageBox(778, MB_OK);
      dx->Fail();
    }
  }
  bool internalGateway = gateway && objtype_word_is(set, "location", "internal");
  EnableIds({IDC_NAT_USE_POOL, IDC_NAT_POOL, IDC_NAT_POOL_LABEL, IDC_NAT_RETURN, IDC_NAT_RETURN_SPIN,
             IDC_NAT_RETURN_LABEL, IDC_NAT_RETURN_UNIT},
            internalGateway);
}

// Ticking the pool box is not enough: the rule box must also be enabled, though it need not be
// ticked. An empty interval is filled with 60 as soon as the controls become usable, so the user
// starts from a valid value.
void CHostAdtr::OnUsePoolClicked() {
  CWnd *addRule = GetDlgItem(IDC_NAT_ADD_RULE);
  bool enable = Checked(IDC_NAT_USE_POOL) && addRule && addRule->IsWindowEnabled();
  for (int id : kPoolControls)
    if (CWnd *control = GetDlgItem(id)) control->EnableWindow(enable ? TRUE : FALSE);
  if (!enable) return;
  CString interval;
  GetDlgItemText(IDC_NAT_RETURN, interval);
  if (interval.IsEmpty()) SetDlgItemText(IDC_NAT_RETURN, "60");
}

// The method changes only the address label, which the shared refresh picks anew.
void CHostAdtr::OnMethodChanged() { OnAddRuleClicked(); }

void CHostAdtr::OnAddRuleClicked() {
  // Without a window there are no controls to update.
  if (!m_hWnd) return;
  bool on = Checked(IDC_NAT_ADD_RULE);
  EnableIds({IDC_NAT_ADDRESS, IDC_NAT_ADDRESS_LABEL, IDC_NAT_METHOD, IDC_NAT_METHOD_LABEL, IDC_NAT_INSTALL_ON,
             IDC_NAT_INSTALL_ON_LABEL},
            on);
  // Emptied only when it shows an address: an edit told its text tells of
  // a change, and a page opened without one is left alone.
  if (!on && GetDlgItem(IDC_NAT_ADDRESS) && GetDlgItem(IDC_NAT_ADDRESS)->GetWindowTextLength() > 0)
    SetDlgItemText(IDC_NAT_ADDRESS, "");
  // Row 1 takes the hide label; any other row, no selection or a missing combo takes the static
  // one.
  CComboBox *method = dynamic_cast<CComboBox *>(GetDlgItem(IDC_NAT_METHOD));
  CString label;
  AfxLoadString(method && method->GetCurSel() == 1 ? m_hideLabel : m_staticLabel, label);
  SetDlgItemText(IDC_NAT_ADDRESS_LABEL, label);
  // Repeated after the enabling above, which may have switched on controls the user may not write.
  m_policy.Apply();
  if (CWnd *labelWnd = GetDlgItem(IDC_NAT_ADDRESS_LABEL)) labelWnd->Invalidate();
}
