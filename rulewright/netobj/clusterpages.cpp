/*
 * Runs the two property pages of a gateway cluster: its general settings, and a list of the
 * gateways whose gateway_cluster reference names it. Both work on the attribute set held in `set`;
 * DoDataExchange carries values between it and the controls, in the direction m_bSaveAndValidate
 * gives, and a refused value ends a save through dx->Fail(). Between exchanges the click handlers
 * ask before dropping certificate attributes, look up an address or refuse the bandwidth box. The
 * location buttons also decide whether the certificates page is in the sheet, so
 * UpdateCertificatesPage has to run after the location changes.
 */
#include "netobj/clusterpages.h"

#include <cstring>
#include <strings.h>

#include "common/nxbaseobj.h"
#include "common/nxedkeys.h"
#include "common/nxedserver.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxx.h"
#include "common/nxxchoice.h"
#include "netobj/hostenctabs.h"
#include "netobj/res/rwdeviceres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "nxobj/objtype.h"

namespace {

// In the order of the radio buttons that start at IDC_CLG_INTERNAL: index 0 is internal, index 1
// external.
const char *const kLocations[] = {"internal", "external"};
// One version of each module is offered; a stored value the combo lacks
// (a cluster from before versions were kept says "3.0") shows as its own row.
const NxxValueChoice kVersions[] = {{"4.1", 775}, {nullptr, 0}};

bool Is(NxSet *set, const char *key, const char *value)
{
  return set && HasAttr(set, NxAtom(key)) && strcmp(GetAttrString(set, NxAtom(key)), value) == 0;
}

// Only Yes gives 1; on any other answer the location handlers put the previous radio button back.
int AskYesNo(UINT id)
{
  return AfxMessageBox(id, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace

// ------------------------------------------------------------ General

IMPLEMENT_DYNCREATE(CGatewayClusterNetObjDlgGeneralTab, CNetObjGeneralPage)

BEGIN_MESSAGE_MAP(CGatewayClusterNetObjDlgGeneralTab, CNetObjGeneralPage)
  ON_BN_CLICKED(IDC_CLG_GET_ADDRESS, OnGetAddress)
  ON_BN_CLICKED(IDC_CLG_EXTERNAL, OnLocationExternal)
  ON_BN_CLICKED(IDC_CLG_INTERNAL, OnLocationInternal)
  ON_BN_CLICKED(IDC_CLG_BANDWIDTH, OnBandwidthModule)
END_MESSAGE_MAP()

CGatewayClusterNetObjDlgGeneralTab::CGatewayClusterNetObjDlgGeneralTab()
    : CNetObjGeneralPage(IDD_CLUSTER_GENERAL), m_policy(RW_PERM_EVERYTHING, 0)
{
}

CGatewayClusterNetObjDlgGeneralTab::CGatewayClusterNetObjDlgGeneralTab(
    CNxObjectCategory *category, CNxPropertySheet *sheet, CHostNetObjDlgEncryptionTab *encryptionTab,
    CPropertyPage *noFirewallTab, CPropertyPage *embeddedTab, CHostNetObjDlgEncryptionMethodsTab *vpnTab,
    CHostCertificateTab *certificatesTab)
    : CNetObjGeneralPage(IDD_CLUSTER_GENERAL),
      m_policy(RW_PERM_EVERYTHING, 0),
      m_category(category),
      m_sheet(sheet),
      m_encryptionTab(encryptionTab),
      m_noFirewallTab(noFirewallTab),
      m_embeddedTab(embeddedTab),
      m_vpnTab(vpnTab),
      m_certificatesTab(certificatesTab)
{
}

// A control the dialog lacks counts as not checked, so callers need no null test.
int CGatewayClusterNetObjDlgGeneralTab::Checked(int id)
{
  CButton *button = static_cast<CButton *>(GetDlgItem(id));
  return button && button->GetCheck() == BST_CHECKED;
}

void CGatewayClusterNetObjDlgGeneralTab::SetChecked(int id, int state)
{
  if (CButton *button = static_cast<CButton *>(GetDlgItem(id)))
    button->SetCheck(state ? BST_CHECKED : BST_UNCHECKED);
}

void CGatewayClusterNetObjDlgGeneralTab::Enable(int id, bool enable)
{
  if (CWnd *control = GetDlgItem(id))
    control->EnableWindow(enable);
}

// The checks depend on the order: name and address go into the set first and are then compared
// with their remembered values, so a check moved above its DDX call would test the old value.
// Without a set the page's own fields are not exchanged.
void CGatewayClusterNetObjDlgGeneralTab::DoDataExchange(CDataExchange *dx)
{
  CNetObjGeneralPage::DoDataExchange(dx);
  if (!set)
    return;
  const bool saving = dx->m_bSaveAndValidate;
  DDX_Control(dx, IDC_CLG_BANDWIDTH, m_bandwidthBox);
  DDX_Control(dx, IDC_CLG_QDVER, m_qdverCombo);
  CNxDataExchange x(dx, set, this);

  x.DDX_ObjectName(IDC_CLG_NAME, 1, m_category, 0);
  x.DDX_Color(IDC_CLG_COLOR, m_colorCombo);
  x.DDX_Comments(IDC_CLG_COMMENT);
  x.DDX_RadioChoice(IDC_CLG_INTERNAL, "location", kLocations, 2, nullptr, 0);

  if (g_bBandwidthPolicy) {
    x.DDX_CheckBool(IDC_CLG_BANDWIDTH, "quaydam", "installed", "not-installed", 0);
    // The default version has to be in the set before the combo is exchanged below, or the combo
    // would find no value to show. On saving, the combo's own choice is what counts.
    if (!saving) {
      Enable(IDC_CLG_QDVER, Checked(IDC_CLG_BANDWIDTH));
      if (!HasAttr(set, NxAtom("qdver")))
        SetAttrString(set, NxAtom("qdver"), "4.1");
    }
    x.DDX_ComboChoice(IDC_CLG_QDVER, "qdver", kVersions, NXX_KEEP_UNKNOWN, nullptr);
  } else {
    // With the bandwidth policy off, quaydam and qdver are not exchanged at all: the box is shown
    // cleared, yet the stored values stay in the set.
    SetChecked(IDC_CLG_BANDWIDTH, 0);
    Enable(IDC_CLG_BANDWIDTH, false);
    Enable(IDC_CLG_QDVER, false);
  }

  // A cluster is a firewall by definition.
  if (saving && !objtype_word_is(set, "firewall", "installed"))
    SetAttrString(set, NxAtom("firewall"), "installed");
  // Encryption keys are filed under the object's name on the server.
  if (!saving) {
    // The name at loading is the one any keys are filed under. On saving, a different name is
    // refused if the object has a key manager; the comparison is case-sensitive, so "gw1" to "GW1"
    // counts as a rename. An empty loaded name skips the check.
    m_loadedName = set->Name().Text();
  } else if (!m_loadedName.IsEmpty() && strcmp(m_loadedName, set->Name().Text()) != 0 && HasKeyManager(set, -1)) {
    dx->PrepareEditCtrl(IDC_CLG_NAME);
    AfxMessageBox(5549, MB_OK);
    dx->Fail();
  }

  x.DDX_Text(IDC_CLG_ADDRESS, "ipaddr", NXX_REQUIRED | NXX_IPADDR, IDC_CLG_ADDRESS_LABEL);

  CNxObjectStore *store = GetObjectStore();
  // Changing the address of a cluster that holds certificates needs a confirmation. Declining puts
  // the old address back into both the set and the field, so that they agree, and then fails the
  // save to keep the page open.
  if (saving && store && store->GetEncryptionMethods() && HasAttr(set, NxAtom("certificates")) &&
      strcmp(GetAttrString(set, NxAtom("ipaddr")), GetAttrString(set, NxAtom("_oldipaddr"))) != 0) {
    if (AfxMessageBox(61557, MB_OKCANCEL | MB_ICONWARNING) != IDOK) {
      CString old = GetAttrString(set, NxAtom("_oldipaddr"));
      SetAttrString(set, NxAtom("ipaddr"), old);
      SetDlgItemText(IDC_CLG_ADDRESS, old);
      dx->PrepareEditCtrl(IDC_CLG_ADDRESS);
      dx->Fail();
    }
  }

  if (!saving && store && (store->GetPermissions() & RW_PERM_EVERYTHING) && !RwIsAppMode(RW_MODE_VLAN)) {
    Enable(IDC_CLG_VERSION_LABEL, true);
    Enable(IDC_CLG_VERSION, true);
  }
  x.DDX_ComboChoice(IDC_CLG_VERSION, "nxver", kVersions, NXX_KEEP_UNKNOWN, nullptr);

  // Becomes the baseline for the next save's comparison: the stored address after loading, the
  // accepted one after saving. It has to follow the confirmation above, which would otherwise see
  // no difference.
  SetAttrString(set, NxAtom("_oldipaddr"), GetAttrString(set, NxAtom("ipaddr")));
  CheckAddressChange(dx, set);
  // Applied after the enabling above, which could otherwise switch on controls that the write
  // permission holds back.
  if (!saving) {
    m_policy.dialog = this;
    m_policy.Apply();
  }
}

BOOL CGatewayClusterNetObjDlgGeneralTab::OnInitDialog()
{
  // A cluster stored before versions were kept runs version 3; left alone,
  // it is kept as stored.
  SetUp([this] {
    // A set without a location is not marked as version 3.0; it goes to the exchange with no
    // nxver.
    if (set && !HasAttr(set, NxAtom("nxver")) && HasAttr(set, NxAtom("location")))
      SetAttrString(set, NxAtom("nxver"), "3.0");
  });
  Invalidate(TRUE);
  BOOL result = CNetObjGeneralPage::OnInitDialog();
  // Needs the location buttons as the base class's first exchange has set them, so it cannot run
  // earlier.
  UpdateCertificatesPage();
  // Comes after the exchange so that this mode has the last word on the location and version
  // controls.
  if (RwIsAppMode(RW_MODE_VLAN))
    for (int id : {int(IDC_CLG_INTERNAL), int(IDC_CLG_EXTERNAL), int(IDC_CLG_LOCATION_GROUP),
                   int(IDC_CLG_VERSION_LABEL), int(IDC_CLG_VERSION)})
      Enable(id, false);
  return result;
}

void CGatewayClusterNetObjDlgGeneralTab::UpdateCertificatesPage()
{
  // The sheet has certificates only where encryption is set up at all.
  if (!m_sheet || !m_certificatesTab || RwIsAppMode(RW_MODE_VLAN) || RwIsAppMode(RW_MODE_ROUTERS))
    return;
  // The sheet itself is asked whether the page is in it, so repeated calls neither add it twice
  // nor remove a page that is absent.
  bool shown = m_sheet->GetPageIndex(m_certificatesTab) >= 0;
  if (Checked(IDC_CLG_INTERNAL) && !shown) {
    // The page gets the sheet's set before it is added, so that it opens on the same object as the
    // other pages.
    if (CNxPropertyPage *page = dynamic_cast<CNxPropertyPage *>(static_cast<CPropertyPage *>(m_certificatesTab)))
      page->set = m_sheet->set;
    m_sheet->AddPage(m_certificatesTab);
  } else if (!Checked(IDC_CLG_INTERNAL) && shown) {
    m_sheet->RemovePage(m_certificatesTab);
  }
}

// Moving to external drops the certificates and the matching criteria that go with them, after a
// question. The attributes leave the set at the click, not at the next save. Without certificates
// there is nothing to lose and no question.
void CGatewayClusterNetObjDlgGeneralTab::OnLocationExternal()
{
  if (set && HasAttr(set, NxAtom("certificates"))) {
    if (!AskYesNo(61735)) {
      SetChecked(IDC_CLG_EXTERNAL, 0);
      SetChecked(IDC_CLG_INTERNAL, 1);
      return;
    }
    if (m_certificatesTab)
      m_certificatesTab->GetCategory()->RemoveAll();
    for (const char *key :
         {"certificates", "isakmp.allowed_cert", "isakmp.dn", "isakmp.matchpeer", "isakmp.allowed_ca"})
      RemoveAttr(set, NxAtom(key));
  }
  UpdateCertificatesPage();
}

// The counterpart for moving to internal: isakmp.allowed_ca decides whether to ask, and only after
// a Yes are it and the peer matching attributes removed. If it is absent, the others are left as
// they are.
void CGatewayClusterNetObjDlgGeneralTab::OnLocationInternal()
{
  if (set && HasAttr(set, NxAtom("isakmp.allowed_ca"))) {
    if (!AskYesNo(61800)) {
      SetChecked(IDC_CLG_INTERNAL, 0);
      SetChecked(IDC_CLG_EXTERNAL, 1);
      return;
    }
    for (const char *key : {"isakmp.dn", "isakmp.email", "isakmp.matchpeer", "isakmp.allowed_ca"})
      RemoveAttr(set, NxAtom(key));
  }
  UpdateCertificatesPage();
}

// Looks up the name as typed, which may not be in the set yet. A result goes only into the address
// field and reaches the set at the next save; a failed lookup leaves the field unchanged.
void CGatewayClusterNetObjDlgGeneralTab::OnGetAddress()
{
  CString name;
  GetDlgItemText(IDC_CLG_NAME, name);
  if (name.IsEmpty()) {
    AfxMessageBox(103, MB_OK);
    return;
  }
  CString address;
  if (ResolveAddressOrPort(name, address, NX_RESOLVE_HOST))
    SetDlgItemText(IDC_CLG_ADDRESS, address);
}

// Walks the network objects for cluster members that refer to this cluster and are marked
// not-installed. Two such members a and b give "\na\nb", ready to stand between the two halves of
// the caller's message. Without a store or category the result is empty, which the caller takes as
// no objection.
CString CGatewayClusterNetObjDlgGeneralTab::CheckMembersHaveBandwidthModule()
{
  CString missing;
  CString cluster;
  GetDlgItemText(IDC_CLG_NAME, cluster);
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *netobj = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  CNxQuery query("cluster_member = 'true' ");
  if (!netobj || !query.Parse())
    return missing;
  POSITION pos = netobj->GetStartPosition();
  while (pos) {
    CNxObject *object = nullptr;
    netobj->GetNextObject(pos, object);
    NxSet *member = object ? object->GetSet() : nullptr;
    int truth = 0;
    if (!member || !query.Evaluate(member, truth) || !truth)
      continue;
    // Names are unique regardless of case, so the reference matches that way.
    const char *ref = GetRefName(member, NxAtom("gateway_cluster"));
    if (!ref || strcasecmp(ref, cluster) != 0 || !objtype_word_is(member, "quaydam", "not-installed"))
      continue;
    missing += "\n";
    missing += object->GetName();
  }
  return missing;
}

void CGatewayClusterNetObjDlgGeneralTab::OnBandwidthModule()
{
  if (Checked(IDC_CLG_BANDWIDTH)) {
    CString missing = CheckMembersHaveBandwidthModule();
    if (!missing.IsEmpty()) {
      CString first, last;
      AfxLoadString(61869, first);
      AfxLoadString(61870, last);
      AfxMessageBox(first + missing + last, MB_OK);
      SetChecked(IDC_CLG_BANDWIDTH, 0);
    }
  }
  // The box is read again because the refusal above may just have cleared it.
  Enable(IDC_CLG_QDVER, Checked(IDC_CLG_BANDWIDTH));
}

// ------------------------------------------------------------ Cluster Members

IMPLEMENT_DYNCREATE(CGwClusterNetObjDlgHighAvailabilityTab, CNxPropertyPage)

CGwClusterNetObjDlgHighAvailabilityTab::CGwClusterNetObjDlgHighAvailabilityTab()
    : CNxPropertyPage(IDD_CLUSTER_MEMBERS)
{
}

// Fills the list with the gateways that are members of some cluster, then strikes those that
// belong to another one, since the query text does not name the cluster.
void CGwClusterNetObjDlgHighAvailabilityTab::DoDataExchange(CDataExchange *dx)
{
  CNxPropertyPage::DoDataExchange(dx);
  DDX_Control(dx, IDC_CLM_LIST, m_members);
  if (!set)
    return;
  // The list is shown, never written.
  CNxDataExchange x(dx, set, this);
  CNxObjectStore *store = GetObjectStore();
  x.FillObjects(IDC_CLM_LIST, store ? store->GetCategory(NXCAT_NETOBJ) : nullptr, nullptr,
                "type = 'gateway' & cluster_member = 'true'", 0);
  const char *cluster = set->Name().Text();
  // Goes from the end because deleting a row moves the later ones up: with rows 0 to 2, deleting
  // row 1 turns row 2 into row 1, which has already been checked. Counting upwards would skip it.
  for (int i = m_members.GetCount() - 1; i >= 0; --i) {
    CNxObject *member = static_cast<CNxObject *>(m_members.GetItemDataPtr(i));
    const char *ref = member && member->GetSet() ? GetRefName(member->GetSet(), NxAtom("gateway_cluster")) : nullptr;
    if (!ref || strcasecmp(ref, cluster) != 0)
      m_members.DeleteString(i);
  }
  m_members.SetItemHeightFromObjects(20);
}
