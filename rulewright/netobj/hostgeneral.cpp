/*
 * Runs the General page of a host or gateway. DoDataExchange moves the fields between the controls
 * and the page's set, then applies the membership and location rules, since those read the
 * controls it has just filled. Clicks reach the same rules through the handlers, which ask before
 * they drop certificates or keys and put the box back on No. The rules tell the rest of the sheet
 * what they decided through condition values followed by UpdatePages, and they reach the VPN and
 * Certificates tabs directly. OnApply makes the last checks that need the interface list.
 */
#include "netobj/hostgeneral.h"
#include "netobj/interfacestab.h"

#include <cstring>
#include <strings.h>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedenc.h"
#include "common/nxedkeys.h"
#include "common/nxedserver.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxx.h"
#include "common/storeaccess.h"
#include "common/nxxchoice.h"
#include "netobj/hostenctabs.h"
#include "netobj/res/rwhostres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "rules/model/rulemodelhost.h"
#include "nxobj/objtype.h"

namespace {

// In the order of the radio buttons they are exchanged with: the internal button comes first in
// its group, and the host button in the other.
const char *const kLocations[] = {"internal", "external"};
const char *const kTypes[] = {"host", "gateway"};
// The firewall module's versions: shown text and stored value.
const char *const kVersionTexts[] = {"4.1", "4.0", "3.x"};
// Parallel to kVersionTexts, joined by index: choosing the third line, shown as 3.x, stores 3.0. A
// change to one array needs the same change in the other, and the loops and range checks below
// count on three entries.
const char *const kVersionValues[] = {"4.1", "4.0", "3.0"};
const char *const kAllClusters = "type = 'gateway_cluster'";
// A machine without the bandwidth module may join just these clusters; ClusterQuery and
// ApplyMembershipRule both go by that.
const char *const kClustersWithoutBandwidth = "type = 'gateway_cluster' & !(quaydam = 'installed')";
// The key managers a cluster member leaves to its cluster.
const int kKeyManagers[] = {NX_KEYMGR_NX, NX_KEYMGR_SKIP, NX_KEYMGR_MANUAL, NX_KEYMGR_ISAKMP};

// Can be null, so users of the result in this code test it before calling into it.
CNxObjectStore *Store() { return GetObjectStore(); }

// False without a store as well as without methods. The VPN controls and the key questions of the
// firewall box depend on it.
bool EncryptionMethodsLoaded()
{
  CNxObjectStore *store = Store();
  return store && store->GetEncryptionMethods();
}

// False for a null set and for an absent attribute, so a missing value is kept apart from a stored
// one. In OnApply, for example, a set with no type at all counts as no gateway and loses its pool
// settings.
bool Is(NxSet *set, const char *key, const char *value)
{
  return set && HasAttr(set, NxAtom(key)) && strcmp(GetAttrString(set, NxAtom(key)), value) == 0;
}

void Remove(NxSet *set, const char *key)
{
  RemoveAttr(set, NxAtom(key));
}

// The remote-access pool is a gateway's alone.
void RemovePoolSettings(NxSet *set)
{
  for (const char *key : {"ip_pool_farlink", "ip_pool_unused_return_interval", "ip_pool_farlink_allocation_name"})
    Remove(set, key);
}

// Folds the answer to 1 for Yes and 0 for No, so callers can negate it directly.
int AskYesNo(UINT id)
{
  return AfxMessageBox(id, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

// Without an editor host no mode is active and the answer is 0.
int RwIsAppMode(unsigned mode)
{
  CEditorHost *host = RwGetEditorHost();
  return host && host->GetMode() == mode;
}

// ------------------------------------------------------------ shared base

IMPLEMENT_DYNAMIC(CNetObjGeneralPage, CNxPropertyPage)

CNetObjGeneralPage::CNetObjGeneralPage(UINT templateId, UINT captionId) : CNxPropertyPage(templateId, captionId) {}

void CNetObjGeneralPage::CheckAddressChange(CDataExchange *dx, NxSet *set)
{
  const char *mask = GetAttrString(set, NxAtom("netmask"));
  const char *address = GetAttrString(set, NxAtom("ipaddr"));
  if (!dx->m_bSaveAndValidate) {
    m_loadedNetmask = mask;
    m_loadedAddress = address;
    return;
  }
  m_netmaskChanged = strcmp(mask, m_loadedNetmask) != 0;
  m_addressChanged = strcmp(address, m_loadedAddress) != 0;
  // The mask test comes first because a changed mask matters even when the address stayed the
  // same, and a mask added to an object that had none already makes it a network.
  if (m_netmaskChanged || (m_addressChanged && !m_loadedNetmask.IsEmpty()))
    WarnDuplicateNetwork(dx, set);
  else if (m_addressChanged)
    WarnDuplicateAddress(dx, set);
}

// A duplicate is a question, not an error: Yes keeps the address, while No calls Fail, which
// throws and so ends the exchange with the sheet still open.
void CNetObjGeneralPage::WarnDuplicateAddress(CDataExchange *dx, NxSet *set)
{
  CNxObjectStore *store = Store();
  const char *other = store ? store->FindNetObjByAddress(GetAttrString(set, NxAtom("ipaddr"))) : nullptr;
  if (!other)
    return;
  CString text;
  AfxFormatString1(text, 61811, other);
  if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
    dx->Fail();
}

// Works like WarnDuplicateAddress, but an object counts as a duplicate by address and mask
// together.
void CNetObjGeneralPage::WarnDuplicateNetwork(CDataExchange *dx, NxSet *set)
{
  CNxObjectStore *store = Store();
  const char *other = store ? store->FindNetObjByAddressAndMask(GetAttrString(set, NxAtom("ipaddr")),
                                                                GetAttrString(set, NxAtom("netmask")))
                            : nullptr;
  if (!other)
    return;
  CString text;
  AfxFormatString1(text, 61812, other);
  if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
    dx->Fail();
}

// ------------------------------------------------------------ the workstation's General tab

IMPLEMENT_DYNCREATE(CHostNetObjDlgGeneralTab, CNetObjGeneralPage)

BEGIN_MESSAGE_MAP(CHostNetObjDlgGeneralTab, CNetObjGeneralPage)
  ON_BN_CLICKED(IDC_HOST_GET_ADDRESS, OnGetAddress)
  ON_BN_CLICKED(IDC_HOST_FIREWALL, OnFirewallModule)
  ON_BN_CLICKED(IDC_HOST_HOST, OnTypeChanged)
  ON_BN_CLICKED(IDC_HOST_GATEWAY, OnTypeChanged)
  ON_BN_CLICKED(IDC_HOST_EXTERNAL, OnLocationExternal)
  ON_BN_CLICKED(IDC_HOST_INTERNAL, OnLocationInternal)
  ON_BN_CLICKED(IDC_HOST_MEMBER, OnClusterMember)
  ON_BN_CLICKED(IDC_HOST_MANAGEMENT, OnManagementStation)
  ON_CBN_SELCHANGE(IDC_HOST_VERSION, OnVersionChanged)
  ON_BN_CLICKED(IDC_HOST_BANDWIDTH, OnBandwidthModule)
  ON_BN_CLICKED(IDC_HOST_GET_VERSION, OnGetVersion)
  ON_BN_CLICKED(IDC_HOST_THIRD_PARTY, OnThirdPartyDevice)
  ON_CBN_DROPDOWN(IDC_HOST_CLUSTER, OnClusterDropDown)
END_MESSAGE_MAP()

CHostNetObjDlgGeneralTab::CHostNetObjDlgGeneralTab()
    : CNetObjGeneralPage(IDD_HOST_GENERAL), m_policy(RW_PERM_EVERYTHING, 0)
{
}

// The sheet may be null, which is why SetCondition and UpdatePages test it. Registering
// m_conditions ties this page's own conditions to the sheet that receives the values set later.
CHostNetObjDlgGeneralTab::CHostNetObjDlgGeneralTab(CNxObjectCategory *category, CNxPropertySheetHost *sheet,
                                                   CHostNetObjDlgEncryptionMethodsTab *vpnTab,
                                                   CHostCertificateTab *certificatesTab, CHostNetObjDlgInterfacesTab *interfacesTab)
    : CNetObjGeneralPage(IDD_HOST_GENERAL),
      m_policy(RW_PERM_EVERYTHING, 0),
      m_category(category),
      m_sheet(sheet),
      m_vpnTab(vpnTab),
      m_certificatesTab(certificatesTab),
      m_interfacesTab(interfacesTab)
{
  if (sheet)
    sheet->RegisterPage(&m_conditions);
}

// A control that does not exist reads as unchecked, so the rules can ask about any box without
// testing for it first.
int CHostNetObjDlgGeneralTab::Checked(int id)
{
  CButton *button = static_cast<CButton *>(GetDlgItem(id));
  return button && button->GetCheck() == BST_CHECKED;
}

// Setting a check by code sends no click message, so the handlers do not run. Callers that need
// the consequences of the new state call the handler themselves, as ApplyLocationRule does.
void CHostNetObjDlgGeneralTab::SetChecked(int id, int state)
{
  if (CButton *button = static_cast<CButton *>(GetDlgItem(id)))
    button->SetCheck(state ? BST_CHECKED : BST_UNCHECKED);
}

void CHostNetObjDlgGeneralTab::Enable(int id, bool enable)
{
  if (CWnd *control = GetDlgItem(id))
    control->EnableWindow(enable);
}

void CHostNetObjDlgGeneralTab::Show(int id, bool show)
{
  if (CWnd *control = GetDlgItem(id))
    control->ShowWindow(show ? SW_SHOW : SW_HIDE);
}

// Empty when the combo is missing or nothing is chosen; the rules then treat the machine as one
// that is not 4.1.
CString CHostNetObjDlgGeneralTab::VersionText()
{
  CString text;
  if (CWnd *combo = GetDlgItem(IDC_HOST_VERSION))
    combo->GetWindowText(text);
  return text;
}

// Follows the bandwidth box as it stands on screen, not the stored attribute, so the offered
// clusters match an unsaved change.
const char *CHostNetObjDlgGeneralTab::ClusterQuery()
{
  return Checked(IDC_HOST_BANDWIDTH) ? kAllClusters : kClustersWithoutBandwidth;
}

// Reduces the value to 0 or 1. Callers set the conditions they need first and call UpdatePages
// once afterwards.
void CHostNetObjDlgGeneralTab::SetCondition(int index, int value)
{
  if (m_sheet)
    m_sheet->SetConditionValue(index, value ? 1 : 0);
}

void CHostNetObjDlgGeneralTab::UpdatePages()
{
  if (m_sheet)
    m_sheet->UpdatePages();
}

void CHostNetObjDlgGeneralTab::Repaint()
{
  Invalidate(TRUE);
}

// Used for loading and saving alike. The order matters: fields first, then checks that can stop a
// save, then the rules. Fail throws, so a refused save runs none of the steps below the refusal.
void CHostNetObjDlgGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  if (!set)
    return;
  CNxDataExchange x(dx, set, this);
  const bool saving = dx->m_bSaveAndValidate;
  DDX_Control(dx, IDC_HOST_BANDWIDTH, m_bandwidthBox);
  DDX_Control(dx, IDC_HOST_VERSION, m_versionCombo);
  DDX_Control(dx, IDC_HOST_CLUSTER, m_clusterCombo);

  x.DDX_ObjectName(IDC_HOST_NAME, 1, m_category, 0);
  x.DDX_Color(IDC_HOST_COLOR, m_colorCombo);
  x.DDX_Comments(IDC_HOST_COMMENT);
  x.DDX_RadioChoice(IDC_HOST_INTERNAL, "location", kLocations, 2, nullptr, 0);
  x.DDX_RadioChoice(IDC_HOST_HOST, "type", kTypes, 2, nullptr, -1);
  x.DDX_CheckBool(IDC_HOST_FIREWALL, "firewall", "installed", "not-installed", 0);
  x.DDX_CheckBool(IDC_HOST_BANDWIDTH, "quaydam", "installed", "not-installed", 0);
  x.DDX_CheckBool(IDC_HOST_THIRD_PARTY, "third_party_encryption", "true", "false", 0);
  // Read once, on the first load, because a later save writes cluster_member and the set would
  // then no longer tell how the machine was stored. ApplyMembershipRule needs that to tell a
  // stored member from one made here.
  if (!saving && !m_storedMemberRead) {
    m_storedMember = Is(set, "cluster_member", "true");
    m_storedMemberRead = true;
  }
  x.DDX_CheckBool(IDC_HOST_MEMBER, "cluster_member", "true", "false", 0);

  // Comes after the exchange of the bandwidth box, since ClusterQuery reads that box to choose
  // which clusters are offered.
  x.DDX_ObjectChoice(IDC_HOST_CLUSTER, "gateway_cluster", m_category, nullptr, ClusterQuery(), NXX_REFERENCE, 0,
                     nullptr, 0);
  m_clusterCombo.SetItemHeightFromObjects(20);
  // A member must name its cluster; without a chosen one the save stops with the focus prepared on
  // the combo.
  if (saving && Checked(IDC_HOST_MEMBER) && !x.GetItemObject(IDC_HOST_CLUSTER, -1)) {
    dx->PrepareCtrl(IDC_HOST_CLUSTER);
    AfxMessageBox(771, MB_OK);
    dx->Fail();
  }

  // Encryption keys are filed under the object's name on the server.
  if (!saving) {
    // The name as loaded is the one the rename check compares with. An empty loaded name, as for
    // an object not named yet, can take any name; otherwise a rename is refused while the set
    // holds a key manager.
    m_loadedName = set->Name().Text();
  } else if (!m_loadedName.IsEmpty() && strcmp(m_loadedName, set->Name().Text()) != 0 && HasKeyManager(set, -1)) {
    dx->PrepareEditCtrl(IDC_HOST_NAME);
    AfxMessageBox(5549, MB_OK);
    dx->Fail();
  }

  x.DDX_CheckBool(IDC_HOST_MANAGEMENT, "management", "true", "false", 0);
  x.DDX_Text(IDC_HOST_ADDRESS, "ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_HOST_ADDRESS_LABEL);

  // Certificates are present and the address differs from the last accepted one, so the person has
  // to confirm.
  if (saving && EncryptionMethodsLoaded() && HasAttr(set, NxAtom("certificates")) &&
      strcmp(GetAttrString(set, NxAtom("ipaddr")), GetAttrString(set, NxAtom("_oldipaddr"))) != 0) {
    if (AfxMessageBox(61557, MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
      // Cancel puts the former address back in both the set and the field before failing;
      // restoring one alone would leave them disagreeing on the next exchange.
      CString old = GetAttrString(set, NxAtom("_oldipaddr"));
      SetAttrString(set, NxAtom("ipaddr"), old);
      SetDlgItemText(IDC_HOST_ADDRESS, old);
      dx->PrepareEditCtrl(IDC_HOST_ADDRESS);
      dx->Fail();
    }
  }

  CNxObjectStore *store = Store();
  // The version can be edited with the firewall box ticked, full permissions and a mode other than
  // VLAN. This is a first setting: the membership rule further down decides the same controls
  // again.
  if (!saving && g_bSecurityPolicy) {
    bool usable = Checked(IDC_HOST_FIREWALL) && store &&
                  (store->GetPermissions() & RW_PERM_EVERYTHING) == RW_PERM_EVERYTHING && !RwIsAppMode(RW_MODE_VLAN);
    Enable(IDC_HOST_VERSION, usable);
    Enable(IDC_HOST_VERSION_LABEL, usable);
    Enable(IDC_HOST_GET_VERSION, usable);
  }

  // The firewall module's version, shown as its text and stored as its value.
  if (m_versionCombo.GetCount() == 0)
    for (const char *text : kVersionTexts)
      m_versionCombo.AddString(text);
  // No selection leaves nxver as it was. On loading, a stored value outside the three gives index
  // -1 and a blank combo, so saving such a machine untouched does not overwrite its version.
  if (saving) {
    int sel = m_versionCombo.GetCurSel();
    if (sel >= 0 && sel < 3)
      SetAttrString(set, NxAtom("nxver"), kVersionValues[sel]);
  } else {
    int sel = -1;
    const char *nxver = GetAttrString(set, NxAtom("nxver"));
    for (int i = 0; i < 3; ++i)
      if (HasAttr(set, NxAtom("nxver")) && strcmp(nxver, kVersionValues[i]) == 0)
        sel = i;
    m_versionCombo.SetCurSel(sel);
  }

  CComboBox *qdver = static_cast<CComboBox *>(GetDlgItem(IDC_HOST_QDVER));
  // With the bandwidth policy on, loading gives a set without qdver the value 4.1, so that the
  // combo below has something to select.
  if (!saving && g_bBandwidthPolicy) {
    if (!HasAttr(set, NxAtom("qdver")))
      SetAttrString(set, NxAtom("qdver"), "4.1");
    Enable(IDC_HOST_QDVER, Checked(IDC_HOST_BANDWIDTH));
    Enable(IDC_HOST_QDVER_LABEL, Checked(IDC_HOST_BANDWIDTH));
  }
  if (qdver) {
    if (qdver->GetCount() == 0)
      qdver->AddString("4.1");
    if (saving) {
      if (qdver->GetCurSel() == 0)
        SetAttrString(set, NxAtom("qdver"), "4.1");
    } else {
      qdver->SetCurSel(Is(set, "qdver", "4.1") ? 0 : -1);
    }
  }

  SetAttrString(set, NxAtom("_oldipaddr"), GetAttrString(set, NxAtom("ipaddr")));

  // Unless this property reads true, in any letter case, membership is not offered: the box is
  // cleared and hidden, so a save then also drops gateway_cluster.
  const char *separate = store ? store->GetProperty("enable_sep_configuration") : nullptr;
  if (!separate || strcasecmp(separate, "true") != 0) {
    SetChecked(IDC_HOST_MEMBER, 0);
    Show(IDC_HOST_MEMBER, false);
    Show(IDC_HOST_CLUSTER, false);
  } else {
    bool memberUsable = Checked(IDC_HOST_FIREWALL) && Checked(IDC_HOST_GATEWAY) && !Checked(IDC_HOST_MANAGEMENT);
    Enable(IDC_HOST_MEMBER, memberUsable);
    Enable(IDC_HOST_CLUSTER, memberUsable && Checked(IDC_HOST_MEMBER));
  }

  // Attributes that hang on a box go with it: no membership means no cluster reference, and a
  // machine that is no gateway has no pool.
  if (saving) {
    if (!Checked(IDC_HOST_MEMBER))
      Remove(set, "gateway_cluster");
    if (!Checked(IDC_HOST_GATEWAY))
      RemovePoolSettings(set);
  }
  // The membership rule also puts the dependent controls right on loading.
  ApplyMembershipRule(true);
  // After the membership rule, because this rule judges by whether the external radio is enabled,
  // and the membership rule has just set that.
  ApplyLocationRule();
  Repaint();

  CheckAddressChange(dx, set);
  // The permission policy is applied last on loading, since the rules above enable controls and
  // would undo its greying.
  if (!saving) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

// The base call performs the loading exchange, so the version default must be in the set before it
// and the boxes can be read after it.
BOOL CHostNetObjDlgGeneralTab::OnInitDialog()
{
  // An object stored before versions were kept runs version 3; left alone,
  // it is kept as stored.
  SetUp([this] {
    if (set && !HasAttr(set, NxAtom("nxver")) && HasAttr(set, NxAtom("location")))
      SetAttrString(set, NxAtom("nxver"), "3.0");
  });
  BOOL result = CNetObjGeneralPage::OnInitDialog();
  bool member = Checked(IDC_HOST_MEMBER);
  if (!g_bSecurityPolicy) {
    for (int id : {int(IDC_HOST_FIREWALL), int(IDC_HOST_VERSION), int(IDC_HOST_VERSION_LABEL),
                   int(IDC_HOST_GET_VERSION)})
      Enable(id, false);
  } else {
    bool usable = Checked(IDC_HOST_FIREWALL) && !member;
    Enable(IDC_HOST_VERSION, usable);
    Enable(IDC_HOST_VERSION_LABEL, usable);
    Enable(IDC_HOST_GET_VERSION, usable);
  }
  bool bandwidth = Checked(IDC_HOST_BANDWIDTH) && !member;
  Enable(IDC_HOST_QDVER_LABEL, bandwidth);
  Enable(IDC_HOST_QDVER, bandwidth);
  if (!g_bBandwidthPolicy) {
    Enable(IDC_HOST_BANDWIDTH, false);
    Enable(IDC_HOST_QDVER, false);
  }
  ApplyLocationRule();
  // The sheet learns the state of the boxes here for the first time; afterwards the handlers keep
  // each condition current. All are set before one UpdatePages, so the pages are not rearranged
  // for half a state.
  SetCondition(HOSTCOND_FIREWALL, Checked(IDC_HOST_FIREWALL));
  SetCondition(HOSTCOND_INTERNAL, Checked(IDC_HOST_INTERNAL));
  SetCondition(HOSTCOND_MANAGEMENT, Checked(IDC_HOST_MANAGEMENT));
  SetCondition(HOSTCOND_THIRD_PARTY, Checked(IDC_HOST_THIRD_PARTY));
  SetCondition(HOSTCOND_CLUSTER_MEMBER, Checked(IDC_HOST_MEMBER));
  UpdatePages();
  Repaint();
  if (m_interfacesTab && m_interfacesTab->HasInitialInterface() && m_sheet)
    m_sheet->SetInitialPage(1);
  // The mode adjustments stand at the end because the rules above may enable these same controls.
  if (RwIsAppMode(RW_MODE_VLAN)) {
    for (int id : {int(IDC_HOST_INTERNAL), int(IDC_HOST_EXTERNAL), int(IDC_HOST_HOST), int(IDC_HOST_GATEWAY),
                   int(IDC_HOST_VERSION), int(IDC_HOST_VERSION_LABEL), int(IDC_HOST_GET_VERSION),
                   int(IDC_HOST_BANDWIDTH)})
      Enable(id, false);
    SetDlgItemText(IDC_HOST_FIREWALL, "DataBase Manager");
  }
  if (RwIsAppMode(RW_MODE_ROUTERS)) {
    for (int id : {int(IDC_HOST_FIREWALL), int(IDC_HOST_VERSION_LABEL), int(IDC_HOST_VERSION), int(IDC_HOST_HOST),
                   int(IDC_HOST_GATEWAY)})
      Show(id, false);
  }
  return result;
}

// Each refusal returns FALSE, which keeps the sheet open. The checks read the set rather than the
// controls and sit here because they also need the interface category, which belongs to another
// tab.
BOOL CHostNetObjDlgGeneralTab::OnApply()
{
  if (set) {
    CNxObjectCategory *interfaces = m_interfacesTab ? m_interfacesTab->GetCategory() : nullptr;
    // An encryption domain taken from the valid addresses needs at least one interface that names
    // a real network; interfaces set to Any or Others define none.
    if (Is(set, "encdomain", "Valid Addresses") && !HostInterfacesHaveValidAddresses(interfaces)) {
      AfxMessageBox(661, MB_OK | MB_ICONWARNING);
      return FALSE;
    }
    bool internalFirewall = objtype_word_is(set, "location", "internal") && objtype_word_is(set, "firewall", "installed");
    if (NxGatewayNeedsInterfaces(set) && (!interfaces || interfaces->GetCount() == 0)) {
      AfxMessageBox(61848, MB_OK | MB_ICONWARNING);
      return FALSE;
    }
    if (NxGetRuleModelHost()->IsGlobalPolicyMode() && internalFirewall) {
      AfxMessageBox(61850, MB_OK | MB_ICONWARNING);
      return FALSE;
    }
    // A machine that is no gateway keeps no remote-access pool settings,
    // whichever pages were visited: the NAT page writes its pool box when
    // it is left, which may come after this page took the settings away.
    if (!Is(set, "type", "gateway"))
      RemovePoolSettings(set);
  }
  return CNetObjGeneralPage::OnApply();
}

// ------------------------------------------------------------ rules

int CHostNetObjDlgGeneralTab::AskCertificateRemoval()
{
  return AskYesNo(61735);
}

// The tab's category is emptied along with the attributes, because the editors store the list from
// that category and would write the certificates back. The matching criteria that refer to
// certificates go too. The set must not be null; the callers have tested it.
void CHostNetObjDlgGeneralTab::RemoveCertificates()
{
  if (m_certificatesTab)
    m_certificatesTab->GetCategory()->RemoveAll();
  for (const char *key : {"certificates", "isakmp.allowed_cert", "isakmp.dn", "isakmp.matchpeer", "isakmp.allowed_ca"})
    Remove(set, key);
}

// Drops how a peer's certificate is matched but leaves the certificates themselves, unlike
// RemoveCertificates.
void CHostNetObjDlgGeneralTab::RemoveIkeMatchingCriteria()
{
  for (const char *key : {"isakmp.dn", "isakmp.email", "isakmp.matchpeer", "isakmp.allowed_ca"})
    Remove(set, key);
}

// Drops what a member leaves to its cluster: authentication, key managers and encryption domain.
// Since host_schemes_val goes as well, SetDefaultAuthenticationSchemes can fill in the defaults if
// the box is cleared again; the key managers do not come back that way.
void CHostNetObjDlgGeneralTab::ClearMemberSettings()
{
  for (const char *key : {"use_custom_au_list", "custom_au_list", "host_schemes_names", "host_schemes_val"})
    Remove(set, key);
  for (int kind : kKeyManagers)
    if (HasKeyManager(set, kind))
      ClearKeyManager(set, kind, 1);
  for (const char *key : {"exportable", "encdomain", "backup_gw", "backup_gateway", "cdomainmenu"})
    Remove(set, key);
}

// True means go on. With no key manager held there is nothing to ask. Otherwise the answer -1 (no
// rule is concerned) and 1 (Yes) both pass, and 0 (No) stops the joining.
bool CHostNetObjDlgGeneralTab::ConfirmPeerKeysRemoval()
{
  std::vector<int> held;
  for (int kind : kKeyManagers)
    if (HasKeyManager(set, kind))
      held.push_back(kind);
  return held.empty() || AskPeerKeyManagersRemoval(this, set, set->Name().Text(), held) != 0;
}

void CHostNetObjDlgGeneralTab::SetDefaultAuthenticationSchemes()
{
  NxSetDefaultAuthenticationSchemes(set);
}

// A machine with a module or the management role may choose its location; one with none of these
// is held external. m_locationHeldExternal remembers that this rule greyed the radios, so that it
// frees just what it greyed itself.
void CHostNetObjDlgGeneralTab::ApplyLocationRule()
{
  // A sheet the person may only look at shows the location as stored. Its
  // policy greys the radios too, which the rule would take for the ones it
  // greyed itself, and it would change the location, and ask about what
  // that removes, where nothing can be changed.
  if ((NxGetStoreAccess().permissions() & m_policy.required) != m_policy.required)
    return;
  if (Checked(IDC_HOST_FIREWALL) || Checked(IDC_HOST_BANDWIDTH) || Checked(IDC_HOST_MANAGEMENT)) {
    CWnd *external = GetDlgItem(IDC_HOST_EXTERNAL);
    // Enabled radios mean the choice is already the person's, so ticking a second module leaves
    // the location alone.
    if (external && external->IsWindowEnabled())
      return;
    // Radios greyed by another rule (a cluster member's location is the
    // cluster's business) are not this rule's to free: the location stays
    // as stored, and nothing is asked.
    if (!m_locationHeldExternal)
      return;
    // Example: a plain host is held external; ticking the firewall box lands here, frees the
    // radios and proposes internal. OnLocationInternal is called by hand because setting the check
    // sends no click, and it may still return to external if the person keeps the matching
    // criteria.
    m_locationHeldExternal = false;
    SetChecked(IDC_HOST_INTERNAL, 1);
    SetChecked(IDC_HOST_EXTERNAL, 0);
    Enable(IDC_HOST_INTERNAL, true);
    Enable(IDC_HOST_EXTERNAL, true);
    OnLocationInternal();
  } else {
    // A machine without modules that is not a management station is always external.
    bool wasExternal = Checked(IDC_HOST_EXTERNAL);
    // The former state is read before this line overwrites it, as it decides below whether the
    // location really changes.
    SetChecked(IDC_HOST_EXTERNAL, 1);
    SetChecked(IDC_HOST_INTERNAL, 0);
    Enable(IDC_HOST_INTERNAL, false);
    Enable(IDC_HOST_EXTERNAL, false);
    m_locationHeldExternal = true;
    // One that is external already keeps what it holds (its certificates):
    // its location does not change, so nothing is asked.
    if (wasExternal) {
      SetCondition(HOSTCOND_INTERNAL, 0);
      UpdatePages();
    } else {
      OnLocationExternal();
    }
  }
}

// An allowed CA belongs to an external machine's matching criteria, so becoming internal has to
// remove them. On No the radios go back and the condition stays as it was.
void CHostNetObjDlgGeneralTab::OnLocationInternal()
{
  if (set && HasAttr(set, NxAtom("isakmp.allowed_ca"))) {
    if (!AskYesNo(61800)) {
      SetChecked(IDC_HOST_INTERNAL, 0);
      SetChecked(IDC_HOST_EXTERNAL, 1);
      return;
    }
    RemoveIkeMatchingCriteria();
  }
  SetCondition(HOSTCOND_INTERNAL, 1);
  UpdatePages();
}

// The counterpart of OnLocationInternal: here the machine's own certificates must go. When a
// handler has already removed them before applying the location rule, the attribute is gone and no
// second question appears.
void CHostNetObjDlgGeneralTab::OnLocationExternal()
{
  if (set && HasAttr(set, NxAtom("certificates"))) {
    if (!AskCertificateRemoval()) {
      SetChecked(IDC_HOST_EXTERNAL, 0);
      SetChecked(IDC_HOST_INTERNAL, 1);
      return;
    }
    RemoveCertificates();
  }
  SetCondition(HOSTCOND_INTERNAL, 0);
  UpdatePages();
}

// Certificates need the management role or the firewall module, so the question comes when the
// last of the two is switched off. No restores the box and leaves everything else untouched.
void CHostNetObjDlgGeneralTab::OnManagementStation()
{
  if (!Checked(IDC_HOST_MANAGEMENT) && !Checked(IDC_HOST_FIREWALL) && set &&
      HasAttr(set, NxAtom("certificates"))) {
    if (!AskCertificateRemoval()) {
      SetChecked(IDC_HOST_MANAGEMENT, 1);
      return;
    }
    RemoveCertificates();
  }
  ApplyLocationRule();
  SetCondition(HOSTCOND_MANAGEMENT, Checked(IDC_HOST_MANAGEMENT));
  UpdateClusterMemberControls();
  UpdatePages();
}

void CHostNetObjDlgGeneralTab::OnFirewallModule()
{
  bool firewall = Checked(IDC_HOST_FIREWALL);
  // The same condition as in OnManagementStation, seen from the other box.
  if (!Checked(IDC_HOST_MANAGEMENT) && !firewall && set && HasAttr(set, NxAtom("certificates"))) {
    if (!AskCertificateRemoval()) {
      SetChecked(IDC_HOST_FIREWALL, 1);
      return;
    }
    RemoveCertificates();
  }
  if (!EncryptionMethodsLoaded())
    return;
  if (!firewall && set) {
    // The schemes whose key manager keeps a key for this machine lose it with the module.
    const NxEncryptionMethodRow *rows = GetOfferedEncryptionMethods();
    // One pass finds out whether any offered scheme holds a key and a second clears them, so the
    // person answers a single question for all schemes and No leaves every key in place.
    int count = GetOfferedEncryptionMethodCount();
    bool keeps = false;
    for (int i = 0; i < count; ++i)
      keeps = keeps || HasKeyManager(set, rows[i].keyManager);
    if (keeps) {
      if (!AskYesNo(101)) {
        SetChecked(IDC_HOST_FIREWALL, 1);
        return;
      }
      for (int i = 0; i < count; ++i)
        if (HasKeyManager(set, rows[i].keyManager))
          ClearKeyManager(set, rows[i].keyManager, 1);
    }
  }
  ShowVpnControls();
  Enable(IDC_HOST_VERSION, firewall);
  // Runs after the version combo is enabled; it settles the bandwidth box, which depends on the
  // version shown.
  ApplyVersionRule();
  Enable(IDC_HOST_VERSION_LABEL, firewall);
  Enable(IDC_HOST_GET_VERSION, firewall);
  ApplyLocationRule();
  SetCondition(HOSTCOND_FIREWALL, firewall);
  UpdatePages();
  UpdateClusterMemberControls();
  // False just for a ticked module of another version than 4.1. Ticked with 4.0 gives false;
  // ticked with 4.1, or not ticked at all, gives true.
  if (set)
    SetAttrString(set, NxAtom("ISAKMP_subnet_support"), firewall && VersionText() != "4.1" ? "false" : "true");
}

// The VPN tab shows its domain controls with the firewall module and a note in their place without
// it. Nothing happens while the sheet has no such tab or no methods are loaded.
void CHostNetObjDlgGeneralTab::ShowVpnControls()
{
  if (!m_vpnTab || !EncryptionMethodsLoaded())
    return;
  bool firewall = Checked(IDC_HOST_FIREWALL);
  m_vpnTab->ShowDomainControls(firewall);
  m_vpnTab->ShowEmbeddedNote(0);
  m_vpnTab->ShowModuleNote(!firewall);
}

void CHostNetObjDlgGeneralTab::OnTypeChanged()
{
  ShowVpnControls();
  if (EncryptionMethodsLoaded() && Checked(IDC_HOST_GATEWAY) && Checked(IDC_HOST_FIREWALL) &&
      !Checked(IDC_HOST_MANAGEMENT) && VersionText() == "4.1") {
    Enable(IDC_HOST_MEMBER, true);
    Enable(IDC_HOST_CLUSTER, Checked(IDC_HOST_MEMBER));
  }
  // The block above can just free the member controls; this call also greys them when the type
  // changes to host.
  UpdateClusterMemberControls();
}

void CHostNetObjDlgGeneralTab::OnClusterMember()
{
  ApplyMembershipRule(false);
}

// The flag fromExchange is true when loading or saving calls this and false for a click. The tests
// run from certificates to available clusters to rules naming the machine, and each can clear the
// box. Settings are dropped after all of them have passed.
void CHostNetObjDlgGeneralTab::ApplyMembershipRule(bool fromExchange)
{
  if (!set)
    return;
  if (Checked(IDC_HOST_MEMBER) && HasAttr(set, NxAtom("certificates"))) {
    if (!AskCertificateRemoval()) {
      SetChecked(IDC_HOST_MEMBER, 0);
      Enable(IDC_HOST_CLUSTER, false);
      return;
    }
    RemoveCertificates();
  }
  // With no cluster to join, the box is cleared but the method goes on, so the controls below are
  // set as for a machine that is no member.
  if (Checked(IDC_HOST_MEMBER) && !AnyNetObjectMatches(kAllClusters)) {
    AfxMessageBox(776, MB_OK);
    SetChecked(IDC_HOST_MEMBER, 0);
  }
  // A cluster exists, but each one has the bandwidth module, which this machine lacks. The test is
  // the one behind the combo's list, which would otherwise open empty.
  if (Checked(IDC_HOST_MEMBER) && !Checked(IDC_HOST_BANDWIDTH) && !AnyNetObjectMatches(kClustersWithoutBandwidth)) {
    CString name;
    GetDlgItemText(IDC_HOST_NAME, name);
    CString text;
    AfxFormatString1(text, 61868, name);
    AfxMessageBox(text, MB_OK);
    SetChecked(IDC_HOST_MEMBER, 0);
  }
  // Joining drops the machine's key managers: rules whose action names it
  // as its peer under one of their schemes would name a peer that runs
  // none, so the person is asked as when a scheme is switched off.
  if (Checked(IDC_HOST_MEMBER) && (!fromExchange || !m_storedMember) && !ConfirmPeerKeysRemoval()) {
    SetChecked(IDC_HOST_MEMBER, 0);
    Enable(IDC_HOST_CLUSTER, false);
    return;
  }
  bool member = Checked(IDC_HOST_MEMBER);
  Enable(IDC_HOST_CLUSTER, member);
  // A member takes these settings from its cluster, so they are greyed while the box is ticked and
  // freed when it is cleared.
  for (int id : {int(IDC_HOST_COLOR_LABEL), int(IDC_HOST_COLOR), int(IDC_HOST_TYPE_GROUP), int(IDC_HOST_HOST),
                 int(IDC_HOST_GATEWAY), int(IDC_HOST_LOCATION_GROUP), int(IDC_HOST_INTERNAL),
                 int(IDC_HOST_EXTERNAL), int(IDC_HOST_MANAGEMENT), int(IDC_HOST_THIRD_PARTY),
                 int(IDC_HOST_MODULES_GROUP)})
    Enable(id, !member);
  Enable(IDC_HOST_FIREWALL, g_bSecurityPolicy && !member);
  bool version = !member && Checked(IDC_HOST_FIREWALL);
  Enable(IDC_HOST_VERSION_LABEL, version);
  Enable(IDC_HOST_VERSION, version);
  Enable(IDC_HOST_GET_VERSION, version);
  // Greys the bandwidth box of a machine without the module for the moment; for version 4.1 under
  // the bandwidth policy, ApplyVersionRule below frees it again. For a member that call is not
  // made and the box stays grey.
  bool bandwidth = g_bBandwidthPolicy && !member && Checked(IDC_HOST_BANDWIDTH);
  Enable(IDC_HOST_BANDWIDTH, bandwidth);
  Enable(IDC_HOST_QDVER_LABEL, bandwidth);
  Enable(IDC_HOST_QDVER, bandwidth);
  SetCondition(HOSTCOND_CLUSTER_MEMBER, member);
  UpdatePages();
  Repaint();
  if (member) {
    SetChecked(IDC_HOST_THIRD_PARTY, 0);
    // A member as stored keeps what it was stored with (its schemes, key
    // managers, encryption domain, backup gateway): an untouched OK writes
    // it as it was. A machine made a member here drops them.
    if (!fromExchange || !m_storedMember)
      ClearMemberSettings();
  } else {
    // The order counts: ApplyVersionRule may free the member box without looking at the firewall
    // box, and UpdateClusterMemberControls then applies the full condition.
    ApplyVersionRule(fromExchange);
    UpdateClusterMemberControls();
    SetDefaultAuthenticationSchemes();
  }
}

void CHostNetObjDlgGeneralTab::OnVersionChanged()
{
  ApplyVersionRule();
  UpdateClusterMemberControls();
}

// Goes by the version shown in the combo, since the set receives a new choice at the next save. An
// older or blank version rules out the bandwidth module; 4.1 allows it and lets a gateway that is
// no management station be a member.
void CHostNetObjDlgGeneralTab::ApplyVersionRule(bool fromExchange)
{
  bool firewall = Checked(IDC_HOST_FIREWALL);
  if (VersionText() != "4.1") {
    // Choosing an older version takes the bandwidth module off. Opening or
    // OKing the sheet chooses nothing: a machine stored with the module
    // beside another version (one stored before versions were kept shows
    // 3.x) keeps it, and its box stays free for the person to take it off.
    if (fromExchange && Checked(IDC_HOST_BANDWIDTH))
      return;
    SetChecked(IDC_HOST_BANDWIDTH, 0);
    Enable(IDC_HOST_BANDWIDTH, false);
    Enable(IDC_HOST_QDVER_LABEL, false);
    Enable(IDC_HOST_QDVER, false);
    if (firewall && set && !fromExchange)
      SetAttrString(set, NxAtom("ISAKMP_subnet_support"), "false");
    return;
  }
  if (g_bBandwidthPolicy)
    Enable(IDC_HOST_BANDWIDTH, true);
  if (Checked(IDC_HOST_GATEWAY) && !Checked(IDC_HOST_MANAGEMENT))
    Enable(IDC_HOST_MEMBER, true);
  if (firewall && set && !Is(set, "nxver", "4.1"))
    SetAttrString(set, NxAtom("ISAKMP_subnet_support"), "true");
}

// Membership needs a gateway with the firewall module at version 4.1 that is no management
// station. Changing the version to 4.0, for example, greys both controls. The cluster combo also
// needs the member box ticked.
void CHostNetObjDlgGeneralTab::UpdateClusterMemberControls()
{
  bool usable = Checked(IDC_HOST_GATEWAY) && !Checked(IDC_HOST_MANAGEMENT) && VersionText() == "4.1" &&
                Checked(IDC_HOST_FIREWALL);
  Enable(IDC_HOST_MEMBER, usable);
  Enable(IDC_HOST_CLUSTER, usable && Checked(IDC_HOST_MEMBER));
}

// The module counts for the location rule, so ticking it may free the radios and clearing it may
// hold the machine external. The cluster list is not refilled here; that happens when it is next
// opened.
void CHostNetObjDlgGeneralTab::OnBandwidthModule()
{
  Enable(IDC_HOST_QDVER_LABEL, Checked(IDC_HOST_BANDWIDTH));
  Enable(IDC_HOST_QDVER, Checked(IDC_HOST_BANDWIDTH));
  ApplyLocationRule();
}

void CHostNetObjDlgGeneralTab::OnGetVersion()
{
  CString name;
  GetDlgItemText(IDC_HOST_NAME, name);
  // An empty answer leaves the selection alone. SelectString takes the first line that begins with
  // the answer, and when none does the selection stays too. It sends no change message, hence the
  // direct call below.
  CString answer = FetchNxVersion(name);
  if (!answer.IsEmpty())
    m_versionCombo.SelectString(-1, answer);
  OnVersionChanged();
}

// Fills the field alone; the set gets the address at the next save, with all its checks. If the
// name cannot be resolved, the field keeps what it had.
void CHostNetObjDlgGeneralTab::OnGetAddress()
{
  CString name;
  GetDlgItemText(IDC_HOST_NAME, name);
  if (name.IsEmpty()) {
    AfxMessageBox(103, MB_OK);
    return;
  }
  CString address;
  if (ResolveAddressOrPort(name, address, NX_RESOLVE_HOST))
    SetDlgItemText(IDC_HOST_ADDRESS, address);
}

void CHostNetObjDlgGeneralTab::OnThirdPartyDevice()
{
  SetCondition(HOSTCOND_THIRD_PARTY, Checked(IDC_HOST_THIRD_PARTY));
  UpdatePages();
}

// The list is built anew each time it opens, because the bandwidth box may have changed which
// clusters qualify since it was last filled.
void CHostNetObjDlgGeneralTab::OnClusterDropDown()
{
  FillWithObjects(IDC_HOST_CLUSTER, m_category, nullptr, ClusterQuery(), 0, this, set, 0, 0);
  m_clusterCombo.SetItemHeightFromObjects(20);
}

// ------------------------------------------------------------ helpers

void NxSetDefaultAuthenticationSchemes(NxSet *set)
{
  // A stored mask means the machine has its authentication settings already, and they are kept.
  // This makes repeated calls harmless, which matters because the membership rule calls this on
  // each exchange for a machine that is no member.
  if (!set || HasAttr(set, NxAtom("host_schemes_val")))
    return;
  // The mask and the list of names describe the same choice and are written together.
  SetAttrString(set, NxAtom("host_schemes_val"), "115");
  NxSet *names = new NxSet(NxAtom("host_schemes_names"));
  for (const char *scheme : {"SecurID", "S/Key", "RADIUS", "Defender", "TACACS"})
    names->Add(NxAtom(""), new NxSet(NxAtom(scheme)));
  // In the place of a list stored without its mask.
  set->Set(NxAtom("host_schemes_names"), names);
}

// Returns 1 at the first interface whose access setting names a definite network. With interfaces
// set to Any and to Net_A the answer is 1; with any and Others it is 0, since case is ignored. A
// null or empty category gives 0.
int HostInterfacesHaveValidAddresses(CNxObjectCategory *interfaces)
{
  if (!interfaces)
    return 0;
  POSITION pos = interfaces->GetStartPosition();
  while (pos) {
    CNxObject *entry = nullptr;
    interfaces->GetNextObject(pos, entry);
    NxSet *entrySet = entry ? entry->GetSet() : nullptr;
    NxSet *access = entrySet ? entrySet->Find(NxAtom("netaccess")) : nullptr;
    if (!access)
      continue;
    // The access setting is either a reference to an object, whose name comes from the reference,
    // or a set that carries the choice as its own name.
    const char *name =
        AttrEquals(access, NxAtom("type"), "refobj") ? GetRefName(entrySet, NxAtom("netaccess")) : access->Name().Text();
    if (name && *name && strcasecmp(name, "Any") && strcasecmp(name, "Others") &&
        strcasecmp(name, "No Security Policy"))
      return 1;
  }
  return 0;
}
