/*
 * Moves the settings of four encryption schemes between an attribute set and the controls of their
 * property pages. Each page's DoDataExchange does both directions: m_bSaveAndValidate tells saving
 * from loading, and without a set it exchanges no attributes. The choices for methods come from
 * the object store's encryption methods and the peer gateways from a query per scheme. Where one
 * option rules another control, a click handler and the exchange share one enabling helper, and
 * the write permission policy is applied after it.
 */
#include "vpn/schemepages.h"

#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"
#include "rules/editorhost.h"
#include "vpn/pagekit.h"
#include "vpn/res/rwactres.h"

namespace {

// This query also asks for an installed firewall; the other three test only the object type and
// their own scheme's key manager attribute.
const char kNxzGatewayQuery[] =
    "firewall = 'installed' & ( type = 'gateway_cluster' | type = 'gateway' | type = 'host' ) & keymanager = ''";
const char kIkeGatewayQuery[] =
    "( type = 'gateway_cluster' | type = 'gateway' | type = 'host' ) & isakmpkeymanager = '' ";
const char kManualGatewayQuery[] =
    "( type = 'gateway_cluster' | type = 'host' | type = 'gateway' ) & manualkeymanager = '' ";
const char kSkipGatewayQuery[] =
    "( type = 'gateway_cluster' | type = 'host' | type = 'gateway' ) & skipkeymanager = '' ";

// The order of these three arrays must match the order of the radio buttons they are exchanged
// with. Their sizes are passed as the literals 2, 2 and 3, so a new entry needs its count changed
// too.
const char *const kMdm[] = {"", "MD5"};
const char *const kTransforms[] = {"ESP", "AH"};
const char *const kNsid[] = {"None", "SKIP MD5", "IP Address"};
const NxxValueChoice kIntegrity[] = {{"MD5", IDS_MD5}, {"SHA1", IDS_SHA1}, {nullptr, 0}};

NxSet *Methods()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetEncryptionMethods() : nullptr;
}

// Null when there is no store, no method set or no such child; callers pass that on or test it.
NxSet *MethodsChild(const char *key)
{
  NxSet *methods = Methods();
  return methods ? methods->Find(NxAtom(key)) : nullptr;
}

bool Checked(CWnd *page, int id) { return page->IsDlgButtonChecked(id) == BST_CHECKED; }

void Enable(CWnd *page, int id, BOOL on)
{
  if (CWnd *control = page->GetDlgItem(id))
    control->EnableWindow(on);
}

void ApplyPolicy(CWritePermissionPolicy &policy, CWnd *page)
{
  policy.dialog = page;
  policy.Apply();
}

}  // namespace

// ------------------------------------------------------------ NXZ methods

std::vector<NxzMethodRow> RwNxzMethodTable()
{
  std::vector<NxzMethodRow> rows;
  NxSet *methods = Methods();
  NxAtom element("");
  for (int i = 0; methods && i < methods->Count(); ++i) {
    // Method entries are the elements with an empty key; named elements are passed over.
    if (!(methods->KeyAt(i) == element))
      continue;
    const char *value = methods->ValueAt(i)->Name().Text();
    // The position counts accepted rows, not elements: with an unnamed, a named and another
    // unnamed element, the last has i = 2 but rows.size() = 1 and gets IDS_METHOD_FIRST + 1.
    UINT id = IDS_METHOD_FIRST + UINT(rows.size());
    // Only the first three positions have a method string of their own.
    const char *text = id <= IDS_METHOD_LAST ? NxFindString(id) : nullptr;
    rows.push_back({value, text ? text : value});
  }
  // Added even when no methods are loaded, so the table has at least this row.
  const char *any = NxFindString(IDS_METHOD_ANY);
  rows.push_back({"Any", any ? any : "Any"});
  return rows;
}

// The combo holds only texts while the attribute holds a value, so both directions go through
// rows. Saving needs the same texts the combo was loaded with; otherwise the shown text itself is
// stored.
void RwExchangeNxzMethod(CDataExchange *dx, CWnd *page, int comboId, NxSet *set, const char *attr,
                         const std::vector<NxzMethodRow> &rows)
{
  auto *combo = dynamic_cast<CComboBox *>(page->GetDlgItem(comboId));
  if (!combo)
    return;
  dx->PrepareCtrl(comboId);
  NxAtom key(attr);
  if (dx->m_bSaveAndValidate) {
    CString shown;
    combo->GetWindowText(shown);
    // An exact, case-sensitive match on the text; with two equal texts the first row's value is
    // stored.
    for (const NxzMethodRow &row : rows)
      if (row.text == shown.GetString()) {
        SetAttrString(set, key, row.value.c_str());
        return;
      }
    SetAttrString(set, key, shown);
    return;
  }
  // Loading can happen more than once for a page, and without the reset the rows would pile up.
  combo->ResetContent();
  const char *stored = GetAttrString(set, key);
  int selected = 0;
  for (size_t i = 0; i < rows.size(); ++i) {
    combo->AddString(rows[i].text.c_str());
    if (strcasecmp(rows[i].value.c_str(), stored) == 0 && selected == 0)
      selected = int(i);
  }
  combo->SetCurSel(rows.empty() ? -1 : selected);
}

// ------------------------------------------------------------ NXZ

IMPLEMENT_DYNAMIC(CEncNXZObjDlgGeneral, CNxPropertyPage)

CEncNXZObjDlgGeneral::CEncNXZObjDlgGeneral()
    : CNxPropertyPage(IDD_SCHEME_NXZ), m_policy(RW_PERM_EVERYTHING, 0)
{
}

// The gateway combo is attached before the test for a set, so m_gateway is bound to its control
// even when there is nothing to exchange.
void CEncNXZObjDlgGeneral::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_SCHEME_GATEWAY, m_gateway);
  if (!set)
    return;
  // Read anew each time: the methods may have been reloaded meanwhile.
  std::vector<NxzMethodRow> rows = RwNxzMethodTable();
  CNxDataExchange x(dx, set, this);
  RwExchangeNxzMethod(dx, this, IDC_NXZ_KEY_METHOD, set, "keym", rows);
  RwExchangeNxzMethod(dx, this, IDC_NXZ_DATA_METHOD, set, "datam", rows);
  x.DDX_RadioChoice(IDC_NXZ_MD_NONE, "mdm", kMdm, 2, nullptr, 1);
  // A new action names no peer: any, as on the IKE page.
  RwExchangePeerGateway(x, m_gateway, "gateway", kNxzGatewayQuery, 1);
  if (!dx->m_bSaveAndValidate)
    ApplyPolicy(m_policy, this);
}

// ------------------------------------------------------------ IKE

IMPLEMENT_DYNAMIC(CEncISAKMPObjDlgGeneral, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CEncISAKMPObjDlgGeneral, CNxPropertyPage)
  ON_BN_CLICKED(IDC_IKE_ESP, OnTransformClicked)
  ON_BN_CLICKED(IDC_IKE_AH, OnTransformClicked)
  ON_CBN_SELCHANGE(IDC_IKE_ENCRYPTION, OnEncryptionChanged)
END_MESSAGE_MAP()

CEncISAKMPObjDlgGeneral::CEncISAKMPObjDlgGeneral()
    : CNxPropertyPage(IDD_SCHEME_IKE), m_policy(RW_PERM_EVERYTHING, 0)
{
}

BOOL CEncISAKMPObjDlgGeneral::OnInitDialog()
{
  BOOL result = CNxPropertyPage::OnInitDialog();
  // Must follow the base call, which loads the controls: an action that has no PFS attribute at
  // all then starts with the box cleared, whatever the load left there.
  if (set && !HasAttr(set, NxAtom("isakmp.use_pfs")))
    CheckDlgButton(IDC_IKE_PFS, BST_UNCHECKED);
  return result;
}

// AH does not encrypt, so its choice disables the encryption combo. The policy comes after
// EnableWindow, which could otherwise re-enable a control the policy had disabled.
void CEncISAKMPObjDlgGeneral::EnableByTransform()
{
  Enable(this, IDC_IKE_ENCRYPTION, !Checked(this, IDC_IKE_AH));
  ApplyPolicy(m_policy, this);
}

void CEncISAKMPObjDlgGeneral::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!GetSafeHwnd() || !set)
    return;
  DDX_Control(dx, IDC_SCHEME_GATEWAY, m_gateway);
  CNxDataExchange x(dx, set, this);
  x.DDX_RadioChoice(IDC_IKE_ESP, "isakmp.transform", kTransforms, 2, nullptr, 0);
  x.DDX_ComboChoice(IDC_IKE_INTEGRITY, "isakmp.data.integrity", kIntegrity, 0, nullptr);
  // Either lookup may give null when the methods are not loaded; the combo then has no algorithm
  // set to draw on.
  NxSet *ike = MethodsChild("isakmp_encryption");
  NxSet *algorithms = ike ? ike->Find(NxAtom("encryption_algorithm")) : nullptr;
  // Holds nothing but the terminator: the entries offered come from the algorithms set, not from a
  // fixed list as for the integrity combo.
  static const NxxValueChoice kNone[] = {{nullptr, 0}};
  x.DDX_ComboChoice(IDC_IKE_ENCRYPTION, "isakmp.encryption", kNone, NXX_VALUE_TEXTS, algorithms);
  x.DDX_CheckBool(IDC_IKE_PFS, "isakmp.use_pfs");
  // Only a gateway that is not named at all means any peer; a name that
  // matches no object (a deleted gateway) is shown as none, not widened.
  RwExchangePeerGateway(x, m_gateway, "isakmp.gateway", kIkeGatewayQuery, 1);
  EnableByTransform();
}

void CEncISAKMPObjDlgGeneral::OnTransformClicked() { EnableByTransform(); }

// Only informs the user; the choice of NULL stands.
void CEncISAKMPObjDlgGeneral::OnEncryptionChanged()
{
  CString chosen;
  if (auto *combo = dynamic_cast<CComboBox *>(GetDlgItem(IDC_IKE_ENCRYPTION)))
    combo->GetWindowText(chosen);
  if (chosen.CompareNoCase("NULL") == 0)
    AfxMessageBox(IDS_NULL_ENCRYPTION, MB_OK | MB_ICONINFORMATION);
}

// ------------------------------------------------------------ manual IPsec

IMPLEMENT_DYNAMIC(CEncManualIPsecObjDlgGeneral, CNxPropertyPage)

CEncManualIPsecObjDlgGeneral::CEncManualIPsecObjDlgGeneral()
    : CNxPropertyPage(IDD_SCHEME_MANUAL), m_policy(RW_PERM_EVERYTHING, 0)
{
}

// Loading ends in its own branch, so everything after it runs only on saving. The last argument of
// the gateway exchange is 0 here and on the SKIP page, unlike the NXZ and IKE pages, where an
// unnamed gateway means any peer.
void CEncManualIPsecObjDlgGeneral::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_SCHEME_GATEWAY, m_gateway);
  DDX_Control(dx, IDC_MANUAL_SPI, m_spi);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  RwExchangePeerGateway(x, m_gateway, "manual.gateway", kManualGatewayQuery, 0);
  CNxObjectStore *store = GetObjectStore();
  if (!dx->m_bSaveAndValidate) {
    x.FillObjects(IDC_MANUAL_SPI, store ? store->GetKeys() : nullptr, nullptr, nullptr, 0);
    m_spi.SetItemHeightFromObjects(20);
    CNxObjectCategory *keys = store ? store->GetKeys() : nullptr;
    CNxObject *key = keys ? keys->Lookup(GetAttrString(set, NxAtom("manual.SPI"))) : nullptr;
    // A stored name that matches no key leaves the combo without a selection, and saving then asks
    // for one.
    m_spi.SetCurSel(key ? m_spi.FindObject(key) : -1);
    ApplyPolicy(m_policy, this);
    return;
  }
  CNxObject *key = x.GetItemObject(IDC_MANUAL_SPI, -1);
  // RwFailWith has to leave this method, as Fail does by throwing: key is null here and is used
  // right below.
  if (!key)
    RwFailWith(dx, IDC_MANUAL_SPI, IDS_SPI_REQUIRED, MB_ICONWARNING);
  SetAttrString(set, NxAtom("manual.SPI"), key->GetName());
}

// ------------------------------------------------------------ SKIP

IMPLEMENT_DYNAMIC(CEncSKIPObjDlgGeneral, CNxPropertyPage)

BEGIN_MESSAGE_MAP(CEncSKIPObjDlgGeneral, CNxPropertyPage)
  ON_BN_CLICKED(IDC_SKIP_ESP, OnOptionClicked)
  ON_BN_CLICKED(IDC_SKIP_AH, OnOptionClicked)
END_MESSAGE_MAP()

CEncSKIPObjDlgGeneral::CEncSKIPObjDlgGeneral()
    : CNxPropertyPage(IDD_SCHEME_SKIP), m_policy(RW_PERM_EVERYTHING, 0)
{
}

BOOL CEncSKIPObjDlgGeneral::OnInitDialog()
{
  // The base call loads the check boxes, so the dependent controls can only be set after it.
  BOOL result = CNxPropertyPage::OnInitDialog();
  EnableByOptions();
  return result;
}

// ESP rules the encryption combo and AH the MAC combo, each on its own: with ESP on and AH off,
// the first is enabled and the second disabled.
void CEncSKIPObjDlgGeneral::EnableByOptions()
{
  Enable(this, IDC_SKIP_CRYPT, Checked(this, IDC_SKIP_ESP));
  Enable(this, IDC_SKIP_MAC, Checked(this, IDC_SKIP_AH));
  ApplyPolicy(m_policy, this);
}

void CEncSKIPObjDlgGeneral::OnOptionClicked() { EnableByOptions(); }

void CEncSKIPObjDlgGeneral::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_SCHEME_GATEWAY, m_gateway);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  // Tested before this page's exchanges write to the set, so a save with neither option is refused
  // before they change it.
  if (dx->m_bSaveAndValidate && !Checked(this, IDC_SKIP_ESP) && !Checked(this, IDC_SKIP_AH))
    RwFailWith(dx, IDC_SKIP_ESP, IDS_IPSEC_OPTION_REQUIRED, MB_ICONWARNING);
  RwExchangePeerGateway(x, m_gateway, "skip.gateway", kSkipGatewayQuery, 0);
  NxSet *skip = MethodsChild("skip_encryption");
  x.DDX_MethodChoice(IDC_SKIP_KIJ, "skip.kijalg", "kijmenu", skip, 0);
  x.DDX_MethodChoice(IDC_SKIP_MAC, "skip.macalg", "macmenu", skip, 0);
  x.DDX_MethodChoice(IDC_SKIP_CRYPT, "skip.cryptalg", "dataencmenu", skip, 0);
  x.DDX_RadioChoice(IDC_SKIP_NSID_NONE, "skip.nsid", kNsid, 3, nullptr, 0);
  // Both boxes share one list attribute, each answering for its own word in it, so ESP and AH can
  // be stored together.
  x.DDX_CheckInList(IDC_SKIP_ESP, "skip.ipsec_options", "ESP", 1, 1);
  x.DDX_CheckInList(IDC_SKIP_AH, "skip.ipsec_options", "AH", 0, 1);
  if (!dx->m_bSaveAndValidate)
    EnableByOptions();
}
