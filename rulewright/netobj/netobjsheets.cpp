// The editors of the network classes besides workstations and networks:
// gateway clusters, routers, switches, integrated firewalls, address ranges,
// logical servers, domains and groups, and of the entries of a network object's
// interface, VLAN and certificate lists. Each builds its sheet on a copy of
// the object's set, prepares the copy, runs the sheet and, on OK, hands the
// copy to the object with the result code the callers act on.
#include <initializer_list>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/nxxchoice.h"
#include "netobj/hostadtr.h"
#include "netobj/blackboxpages.h"
#include "netobj/clusterpages.h"
#include "netobj/groupdlg.h"
#include "netobj/hostenctabs.h"
#include "netobj/hostgeneral.h"
#include "netobj/hostsheet.h"
#include "netobj/hosttabs.h"
#include "netobj/interfacepages.h"
#include "netobj/interfacestab.h"
#include "netobj/res/rwhostres.h"
#include "netobj/logicalgeneral.h"
#include "netobj/netobjeditors.h"
#include "netobj/netobjpages.h"
#include "netobj/networkgeneral.h"
#include "netobj/routerpages.h"
#include "netobj/res/rwdeviceres.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/editcopy.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "rules/objrefs.h"
#include "nxobj/objtype.h"

namespace {

// Null when there is no object store yet, so callers that walk the category have to test it, as
// CollectNetworks does.
CNxObjectCategory *Category(int which)
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetCategory(which) : nullptr;
}

// Whether the application's mode has the bit (the standard mode has them all).
bool ModeHas(unsigned bit)
{
  CEditorHost *host = RwGetEditorHost();
  return host && (host->GetMode() & bit) != 0;
}

// The VPN, authentication and certificate work belongs to the full product only.
bool EncryptionModes()
{
  return !RwIsAppMode(RW_MODE_VLAN) && !RwIsAppMode(RW_MODE_ROUTERS);
}

// The page takes its set from the sheet at this moment, so sheet.set must be assigned before the
// first Add. The sheet gets the page's address, not a copy: the pages are locals of the editor and
// have to live until the sheet has closed.
void Add(CNxPropertySheet &sheet, CNxPropertyPage &page)
{
  page.set = sheet.set;
  sheet.AddPage(&page);
}

// Name or colour, then the class's further tested attributes.
int ShownChanged(CNxObject *object, NxSet *copy, std::initializer_list<const char *> keys)
{
  int shown = object->DiffersFrom(copy);
  for (const char *key : keys)
    shown = shown || object->AttrDiffers(copy, key);
  return shown;
}

// LoadInterfaceObjects takes this as a number, 1 or 0, and the editors work it out from the copy
// before the sheet opens. A change of the firewall setting inside the sheet does not alter it.
int OwnerFirewall(NxSet *set)
{
  return objtype_word_is(set, "firewall", "installed") ? 1 : 0;
}

// The flow after OK shared by the sheets with address translation.
int TakeCopy(CNxObject *object, NxSet *copy, std::initializer_list<const char *> keys)
{
  // Both comparisons have to come before AssignSet. Afterwards the object holds the edited values,
  // there is nothing stored left to compare with, and the result would report no change.
  int shown = ShownChanged(object, copy, keys);
  int adtr = AdtrSettingsDiffer(object->GetSet(), copy);
  object->AssignSet(copy);
  return RwEditResult(shown, adtr);
}

// These adapters fit the editors to the signature of the editor table. Most drop the start page.
// The router and switch pass it on as the mode but with no interface name, so they too open on the
// General tab; opening at an interface needs a direct call of RwEditRouter or RwEditSwitch.
int ClusterEdit(CNxObject *object, int, int) { return RwEditCluster(object); }
int RouterEdit(CNxObject *object, int startPage, int) { return RwEditRouter(object, startPage, nullptr); }
int SwitchEdit(CNxObject *object, int startPage, int) { return RwEditSwitch(object, startPage, nullptr); }
int FirewallEdit(CNxObject *object, int, int) { return RwEditIntegratedFirewall(object); }
int RangeEdit(CNxObject *object, int, int) { return RwEditAddressRange(object); }
int LogicalEdit(CNxObject *object, int, int) { return RwEditLogicalServer(object); }
int DomainEdit(CNxObject *object, int, int) { return RwEditDomain(object); }
int GroupEdit(CNxObject *object, int, int) { return RwEditGroup(object); }
int UserGroupEdit(CNxObject *object, int, int) { return RwEditUserGroup(object); }
int InterfaceEdit(CNxObject *object, int, int) { return RwEditInterface(object); }
int VlanEdit(CNxObject *object, int, int) { return RwEditVlan(object); }

// New objects: replace semantics; an object already filed marks its
// category and the store modified.
void MarkIfFiled(CNxObject *object)
{
  if (object->GetCategory())
    object->MarkModified();
}

// The vendor matters beyond the General tab: RwEditSwitch loads and shows VLANs only for "xylan",
// so a new switch has its VLANs tab from the first edit where the application has the feature.
void SwitchDefaults(CNxObject *object)
{
  SetAttrString(object->GetSet(), NxAtom("vendor"), "xylan");
  MarkIfFiled(object);
}

void FirewallDefaults(CNxObject *object)
{
  SetAttrString(object->GetSet(), NxAtom("key_age"), "10");
  SetAttrString(object->GetSet(), NxAtom("xlate_timeout"), "600");
  SetAttrString(object->GetSet(), NxAtom("conn_timeout"), "600");
  MarkIfFiled(object);
}

// Each table pairs the editor with the function that fills a new object, null where the class has
// no defaults here. Registration takes the addresses of these tables, so they need static storage
// and may not become locals.
const NxObjectEditor kClusterEditor = {ClusterEdit, nullptr};
const NxObjectEditor kRouterEditor = {RouterEdit, nullptr};
const NxObjectEditor kSwitchEditor = {SwitchEdit, SwitchDefaults};
const NxObjectEditor kFirewallEditor = {FirewallEdit, FirewallDefaults};
const NxObjectEditor kRangeEditor = {RangeEdit, nullptr};
const NxObjectEditor kLogicalEditor = {LogicalEdit, nullptr};
const NxObjectEditor kDomainEditor = {DomainEdit, nullptr};
const NxObjectEditor kGroupEditor = {GroupEdit, nullptr};
const NxObjectEditor kUserGroupEditor = {UserGroupEdit, nullptr};
const NxObjectEditor kInterfaceEditor = {InterfaceEdit, nullptr};
const NxObjectEditor kVlanEditor = {VlanEdit, nullptr};

}  // namespace

// ------------------------------------------------------------ gateway clusters

int RwEditCluster(CNxObject *object)
{
  // The sheet works on a copy so that Cancel leaves the object as it was. When no copy can be
  // made, the caller sees the same result as for Cancel.
  NxSet *copy = RwCopyObjectSet(object);
  if (!copy)
    return RW_EDIT_CANCEL;
  CNxClusterPropertySheet sheet(756, nullptr, 0, RW_PERM_EVERYTHING);
  // The cluster keeps interface entries although its sheet shows no Interfaces tab.
  CNxObjectCategory *netobj = Category(NXCAT_NETOBJ);
  // The tabs are built in the order they depend on each other: the encryption and VPN tabs take
  // the address of this one, and the General tab takes those of nearly all the others. A tab moved
  // above one it refers to would not compile.
  CHostNetObjDlgInterfacesTab interfaces(object, netobj, nullptr, RW_IFTAB_INTERFACES, IDD_HOST_INTERFACES);
  // Handed to the cluster's General tab, which keeps it; no sheet shows it.
  CHostNetObjDlgEncryptionTab encryption(netobj, &interfaces);
  CHostCertificateTab certificates(Category(NXCAT_SERVERS), nullptr);
  CHostNetObjDlgEncryptionMethodsTab vpn(nullptr, netobj, &interfaces, &certificates);
  CHostNetObjDlgNoEncryptionBayTab embeddedNote;
  CHostNetObjDlgNoEncryptionTab noFirewallNote;
  CGwClusterNetObjDlgHighAvailabilityTab members;
  CHostNetObjDlgAuthenticationTab authentication(nullptr);
  CGatewayClusterNetObjDlgGeneralTab general(netobj, &sheet, &encryption, &noFirewallNote, &embeddedNote, &vpn,
                                             &certificates);
  CHostNetObjDlgLdapAuTab accountUnits(nullptr);

  RwKeepStored(RwEditsStoredObject(object), {&general, &members, &authentication, &vpn, &certificates, &accountUnits});
  sheet.m_objectName = object->GetName();
  // The copy is prepared before a page sees it. Account units are expanded here and turned back
  // into references after OK; the default schemes are filled in here and taken out again by
  // RwKeepStoredDefaults if they come back unchanged. The key markers go too, "#isakmp-gen"
  // included, but not those of the single certificate entries.
  RwExpandAccountUnits(copy);
  NxSetDefaultAuthenticationSchemes(copy);
  RwRemoveKeyMarkers(copy, 1, 0);
  LoadInterfaceObjects(copy, interfaces.GetCategory(), "if-%d", 0, OwnerFirewall(copy), nullptr);
  LoadCertificateObjects(copy, certificates.GetCategory(), Category(NXCAT_SERVERS));

  sheet.set = copy;
  Add(sheet, general);
  Add(sheet, members);
  if (EncryptionModes()) {
    Add(sheet, authentication);
    Add(sheet, vpn);
    Add(sheet, certificates);
    // Without the security policy kind no scheme can be set up: the tab
    // lists none and OK writes none back.
    if (g_bSecurityPolicy)
      vpn.CreateSchemeObjects(netobj, object);
    if (RwStorePropertyIsTrue("nxldap_UseLDAP"))
      Add(sheet, accountUnits);
  }

  // DoModal is called directly because Cancel has more to undo than the copy: the scheme objects
  // made for the VPN tab have to go as well, and then the copy is released by hand.
  if (sheet.DoModal() != IDOK) {
    if (EncryptionModes())
      vpn.DeleteSchemeObjects();
    nxset_release(copy);
    return RW_EDIT_CANCEL;
  }
  // Tested right after the sheet closes, while the object still holds its stored set and before
  // the steps below rework the copy.
  int shown = ShownChanged(object, copy, {"type", "firewall"});
  RwCollapseAccountUnits(copy);
  if (EncryptionModes()) {
    vpn.CommitSharedSecrets();
    vpn.ApplySchemeSettings(copy);
  }
  // Defaults that only the opener put in are removed before the translation settings are compared,
  // so that the comparison sees the copy as it will be stored.
  RwKeepStoredDefaults(object->GetSet(), copy);
  int adtr = AdtrSettingsDiffer(object->GetSet(), copy);
  // This must look at the set as stored, so it runs before AssignSet replaces it. The result owns
  // references to the old entries, which RwPutBackUntouchedInterfaceEntries releases; a return
  // between the two calls would leak them.
  std::vector<RwStoredInterfaceEntry> untouched =
      RwFindUntouchedInterfaceEntries(object->GetSet(), interfaces.GetCategory(), "if-%d");
  object->AssignSet(copy);
  // The entries go into the object's own set, after AssignSet, since that set is now the edited
  // one. They are first renumbered from 0, and only then are the untouched ones put back as
  // stored; the other way round the renumbering would write over them.
  StoreInterfaceObjects(object->GetSet(), interfaces.GetCategory(), "if-%d", nullptr);
  RwPutBackUntouchedInterfaceEntries(object->GetSet(), untouched);
  StoreCertificateObjects(object->GetSet(), certificates.GetCategory(), Category(NXCAT_SERVERS));
  // The code 0 means that something shown changed, not that nothing did. Shown alone gives 0,
  // shown with translation 3, translation alone 4, and neither gives 1.
  return RwEditResult(shown, adtr);
}

// ------------------------------------------------------------ routers and switches

namespace {

// Each row is the stored vendor value and the string id of its label, and the null row ends the
// list. The stored values also serve as keys of the vendor page tables below, so the spelling has
// to agree in both places.
const NxxValueChoice kRouterVendors[] = {{"cisco", 619},     {"bay networks", 715}, {"3Com", 61675},
                                         {"steelhead", 61719}, {"other", 621},        {nullptr, 0}};
// The shorter list goes to the General tab beside the full one. Its one vendor is the router
// vendor that has a "-nx1" row in RwEditRouter's page table.
const NxxValueChoice kRouterFirewallVendors[] = {{"bay networks", 715}, {nullptr, 0}};
const NxxValueChoice kSwitchVendors[] = {{"xylan", 61667}, {"other", 621}, {nullptr, 0}};
const NxxValueChoice kSwitchFirewallVendors[] = {{"xylan", 61667}, {nullptr, 0}};
const NxxValueChoice kFirewallVendors[] = {{"RAMP", 61872}, {"CES", 26}, {"cisco", 619}, {"other", 621}, {nullptr, 0}};
const NxxValueChoice kFirewallModuleVendors[] = {{"RAMP", 61872}, {"CES", 26}, {nullptr, 0}};

// The network objects a PIX may name as its inside addresses.
void CollectNetworks(CObList &out)
{
  // The list receives pointers to the stored objects, not copies, in the category's order. Without
  // a category, or if the query does not parse, it stays empty.
  CNxObjectCategory *netobj = Category(NXCAT_NETOBJ);
  CNxQuery query("type = 'network' | type = 'net'");
  if (!netobj || !query.Parse())
    return;
  POSITION pos = netobj->GetStartPosition();
  while (pos) {
    CNxObject *object = nullptr;
    netobj->GetNextObject(pos, object);
    // Evaluate's return value and the truth it reports are separate answers. An object is taken
    // only when the evaluation succeeded and the query also held.
    int truth = 0;
    if (object && object->GetSet() && query.Evaluate(object->GetSet(), truth) && truth)
      out.AddTail(object);
  }
}

}  // namespace

int RwEditRouter(CNxObject *object, int mode, const char *interfaceName)
{
  NxSet *copy = RwCopyObjectSet(object);
  if (!copy)
    return RW_EDIT_CANCEL;
  // Both conditions are needed: mode 0 with a null or empty name opens on the General tab, like
  // mode -1. With mode 0 and "eth0" the sheet starts at page 1 and the Interfaces tab is told
  // which entry to open.
  bool atInterface = mode == 0 && interfaceName && *interfaceName;
  CNxPropertySheet sheet(618, nullptr, atInterface ? 1 : 0, RW_PERM_EVERYTHING);
  CHostNetObjDlgInterfacesTab interfaces(object, Category(NXCAT_NETOBJ), nullptr, RW_IFTAB_INTERFACES,
                                         IDD_HOST_INTERFACES);
  if (atInterface)
    interfaces.SetInitialInterface(interfaceName);
  CHostNetObjDlgSNMPTab snmp(nullptr);
  CHostAdtr nat(143, 144, nullptr);
  CRouterNetObjDlgCISCOtab cisco;
  CRouterNetObjDlg3COMtab threeCom;
  CRouterNetObjDlgSHtab steelhead;
  CRouterNetObjDlgWellfleetTab wellfleet;
  CHostNetObjDlgEmbeddedTab embedded;
  // The rows hold the pages that belong to each vendor, and the null row ends the table. The
  // General tab is given the table and the sheet; these pages are not added below, but they are
  // listed for RwKeepStored all the same.
  const RwVendorPages pages[] = {{"cisco", {&cisco}},         {"bay networks", {&wellfleet}},
                                 {"3Com", {&threeCom}},       {"steelhead", {&steelhead}},
                                 {"bay networks-nx1", {&embedded}}, {nullptr, {}}};
  CRouterNetObjDlgGeneralTab general(&sheet, pages, Category(NXCAT_NETOBJ), kRouterVendors, kRouterFirewallVendors,
                                     0, &interfaces);

  LoadInterfaceObjects(copy, interfaces.GetCategory(), "if-%d", 1, OwnerFirewall(copy), nullptr);
  RwKeepStored(RwEditsStoredObject(object),
             {&general, &interfaces, &nat, &snmp, &cisco, &threeCom, &steelhead, &wellfleet, &embedded});
  sheet.set = copy;
  // The start page chosen above is an index into this order. Interfaces has to stay the second
  // page added, or opening at an interface would show another tab.
  Add(sheet, general);
  Add(sheet, interfaces);
  Add(sheet, nat);
  if (RwServerSupportsSnmp())
    Add(sheet, snmp);
  // Unlike the cluster and switch editors, this one has nothing but the copy to give up on Cancel
  // and leaves that to RwRunOnCopy.
  if (!RwRunOnCopy(sheet, copy))
    return RW_EDIT_CANCEL;
  std::vector<RwStoredInterfaceEntry> untouched =
      RwFindUntouchedInterfaceEntries(object->GetSet(), interfaces.GetCategory(), "if-%d");
  // The result is settled before the interface entries are written back, so it does not speak for
  // changes made to them below. The search for untouched entries above must stay ahead of this
  // call, which replaces the stored set.
  int result = TakeCopy(object, copy, {"type", "firewall"});
  StoreInterfaceObjects(object->GetSet(), interfaces.GetCategory(), "if-%d", nullptr);
  RwPutBackUntouchedInterfaceEntries(object->GetSet(), untouched);
  return result;
}

int RwEditSwitch(CNxObject *object, int mode, const char *interfaceName)
{
  NxSet *copy = RwCopyObjectSet(object);
  if (!copy)
    return RW_EDIT_CANCEL;
  bool atInterface = mode == 0 && interfaceName && *interfaceName;
  CNxPropertySheet sheet(61668, nullptr, atInterface ? 1 : 0, RW_PERM_EVERYTHING);
  CHostNetObjDlgInterfacesTab interfaces(object, Category(NXCAT_NETOBJ), nullptr, RW_IFTAB_INTERFACES,
                                         IDD_HOST_INTERFACES);
  if (atInterface)
    interfaces.SetInitialInterface(interfaceName);
  CHostNetObjDlgInterfacesTab vlans(object, Category(NXCAT_NETOBJ), nullptr, RW_IFTAB_VLANS, IDD_SWITCH_VLANS);
  CHostNetObjDlgSNMPTab snmp(nullptr);
  CHostAdtr nat(143, 144, nullptr);
  CHostNetObjDlgEmbeddedTab embedded;
  // In VLAN mode a switch shows no firewall pages.
  const RwVendorPages standard[] = {{"xylan-nx1", {&embedded}}, {nullptr, {}}};
  const RwVendorPages none[] = {{nullptr, {}}};
  CRouterNetObjDlgGeneralTab general(&sheet, RwIsAppMode(RW_MODE_VLAN) ? none : standard, Category(NXCAT_NETOBJ),
                                     kSwitchVendors, kSwitchFirewallVendors, 0, nullptr);

  // VLANs are kept only by switches of the vendor that has them, and only
  // where the application has the feature; otherwise they stay as stored.
  bool withVlans = ModeHas(RW_MODE_VLAN) && AttrEquals(copy, NxAtom("vendor"), "xylan");
  RwKeepStored(RwEditsStoredObject(object), {&general, &interfaces, &vlans, &snmp, &nat, &embedded});
  // Owned references to the VLANs that are loaded but not shown. After OK StoreInterfaceObjects
  // writes them back and releases them; on Cancel the loop below has to do it. withVlans is fixed
  // before the sheet opens, so loading, showing and storing agree even if the vendor is changed in
  // the sheet.
  std::vector<NxSet *> keptVlans;
  LoadInterfaceObjects(copy, interfaces.GetCategory(), "if-%d", 1, OwnerFirewall(copy), nullptr);
  if (withVlans)
    LoadInterfaceObjects(copy, vlans.GetCategory(), "vlan-%d", 1, OwnerFirewall(copy), &keptVlans);
  sheet.set = copy;
  // General and Interfaces come first here as well, because the start page 1 counts on it. The
  // tabs that depend on the mode, SNMP or the vendor follow and may be missing without shifting
  // these two.
  Add(sheet, general);
  Add(sheet, interfaces);
  if (!RwIsAppMode(RW_MODE_VLAN))
    Add(sheet, nat);
  if (RwServerSupportsSnmp())
    Add(sheet, snmp);
  if (withVlans)
    Add(sheet, vlans);
  if (sheet.DoModal() != IDOK) {
    for (NxSet *kept : keptVlans)
      nxset_release(kept);
    nxset_release(copy);
    return RW_EDIT_CANCEL;
  }
  std::vector<RwStoredInterfaceEntry> untouched =
      RwFindUntouchedInterfaceEntries(object->GetSet(), interfaces.GetCategory(), "if-%d");
  int result = TakeCopy(object, copy, {"type", "firewall"});
  StoreInterfaceObjects(object->GetSet(), interfaces.GetCategory(), "if-%d", nullptr);
  RwPutBackUntouchedInterfaceEntries(object->GetSet(), untouched);
  // The shown VLANs are numbered first and the kept ones follow: with three shown and one kept
  // aside, they become vlan-0 to vlan-2 and vlan-3. Without the feature the "vlan-" entries were
  // never loaded and must not be stored, since an empty list would remove them.
  if (withVlans)
    StoreInterfaceObjects(object->GetSet(), vlans.GetCategory(), "vlan-%d", &keptVlans);
  return result;
}

// ------------------------------------------------------------ integrated firewalls

int RwEditIntegratedFirewall(CNxObject *object)
{
  NxSet *copy = RwCopyObjectSet(object);
  if (!copy)
    return RW_EDIT_CANCEL;
  CNxPropertySheet sheet(61718, nullptr, 0, RW_PERM_EVERYTHING);
  CHostNetObjDlgAuthenticationTab authentication(nullptr);
  CHostNetObjDlgSNMPTab snmpTab(nullptr);
  CHostAdtr nat(143, 144, nullptr);
  CHostBlackboxPixSetup2 setupB;
  CHostNetObjDlgEmbeddedTab embedded;
  CHostNetObjDlgInterfacesTab interfaces(object, Category(NXCAT_NETOBJ), nullptr, RW_IFTAB_INTERFACES,
                                         IDD_HOST_INTERFACES);
  // The list is handed to the setup page by address, so it is declared before that page and
  // outlives it.
  CObList networks;
  CollectNetworks(networks);
  CHostBlackboxPixSetup1 setupA(&networks);
  // The vendor's pages, the Interfaces tab among them, are the General tab's to add.
  CPropertyPage *snmp = RwServerSupportsSnmp() ? &snmpTab : nullptr;
  // Router mode drops the translation page from the "cisco" row only; the other rows name it
  // directly. Like the SNMP page, a page left out is a null in its row.
  CPropertyPage *pixNat = RwIsAppMode(RW_MODE_ROUTERS) ? nullptr : &nat;
  const RwVendorPages pages[] = {
      {"RAMP", {&interfaces, snmp, &nat}},
      {"RAMP-nx1", {&interfaces, snmp, &nat, &embedded}},
      {"CES", {&interfaces, snmp, &nat}},
      {"CES-nx1", {&interfaces, snmp, &nat, &embedded}},
      {"time step", {&interfaces, &authentication, snmp, &nat}},
      {"time step-nx1", {&interfaces, &authentication, snmp, &nat, &embedded}},
      {"cisco", {&interfaces, snmp, pixNat, &setupA, &setupB}},
      {nullptr, {}},
  };
  CRouterNetObjDlgGeneralTab general(&sheet, pages, Category(NXCAT_NETOBJ), kFirewallVendors, kFirewallModuleVendors,
                                     0, nullptr);
  LoadInterfaceObjects(copy, interfaces.GetCategory(), "if-%d", 1, OwnerFirewall(copy), nullptr);
  RwKeepStored(RwEditsStoredObject(object),
             {&general, &authentication, &snmpTab, &nat, &setupA, &setupB, &embedded, &interfaces});
  sheet.set = copy;
  // Only the General tab is added here, so its table decides which other tabs appear. RwKeepStored
  // and LoadInterfaceObjects still cover the vendor pages, and both have run by the time the sheet
  // opens.
  Add(sheet, general);
  if (!RwRunOnCopy(sheet, copy))
    return RW_EDIT_CANCEL;
  std::vector<RwStoredInterfaceEntry> untouched =
      RwFindUntouchedInterfaceEntries(object->GetSet(), interfaces.GetCategory(), "if-%d");
  int result = TakeCopy(object, copy, {"type", "firewall"});
  StoreInterfaceObjects(object->GetSet(), interfaces.GetCategory(), "if-%d", nullptr);
  RwPutBackUntouchedInterfaceEntries(object->GetSet(), untouched);
  return result;
}

// ------------------------------------------------------------ ranges, logical servers, domains

int RwEditAddressRange(CNxObject *object)
{
  NxSet *copy = RwCopyObjectSet(object);
  if (!copy)
    return RW_EDIT_CANCEL;
  CNxPropertySheet sheet(669, nullptr, 0, RW_PERM_EVERYTHING);
  CMachinesRangeNetObjDlgGeneralTab general(Category(NXCAT_NETOBJ));
  CHostAdtr nat(146, 144, nullptr);
  RwKeepStored(RwEditsStoredObject(object), {&general, &nat});
  sheet.set = copy;
  Add(sheet, general);
  // The translation page is always built and listed for RwKeepStored, but it is shown only outside
  // router mode and when the application's mode has this bit.
  if (!RwIsAppMode(RW_MODE_ROUTERS) && ModeHas(4))
    Add(sheet, nat);
  if (!RwRunOnCopy(sheet, copy))
    return RW_EDIT_CANCEL;
  // No further keys are tested, so a new first or last address does not by itself count as a shown
  // change; only what DiffersFrom tests does.
  return TakeCopy(object, copy, {});
}

int RwEditLogicalServer(CNxObject *object)
{
  NxSet *copy = RwCopyObjectSet(object);
  if (!copy)
    return RW_EDIT_CANCEL;
  CNxPropertySheet sheet(691, nullptr, 0, RW_PERM_EVERYTHING);
  CLogicalServerObjDlgGeneralTab general(Category(NXCAT_NETOBJ));
  RwKeepStored(RwEditsStoredObject(object), {&general});
  sheet.set = copy;
  Add(sheet, general);
  if (!RwRunOnCopy(sheet, copy))
    return RW_EDIT_CANCEL;
  // There is no translation page here, so only two results are possible after OK: 0 when a shown
  // attribute changed and 1 otherwise. The test comes before AssignSet for the same reason as in
  // TakeCopy.
  int shown = ShownChanged(object, copy, {"type", "firewall"});
  object->AssignSet(copy);
  return shown ? RW_EDIT_SHOWN_CHANGED : RW_EDIT_OK;
}

int RwEditDomain(CNxObject *object)
{
  NxSet *copy = RwCopyObjectSet(object);
  if (!copy)
    return RW_EDIT_CANCEL;
  CNxPropertySheet sheet(589, nullptr, 0, RW_PERM_EVERYTHING);
  CDomainGeneralPage general(Category(NXCAT_NETOBJ));
  sheet.set = copy;
  Add(sheet, general);
  if (!RwRunOnCopy(sheet, copy))
    return RW_EDIT_CANCEL;
  // No comparison is made: each OK is reported as a shown change, even when the domain comes back
  // as it was.
  object->AssignSet(copy);
  return RW_EDIT_SHOWN_CHANGED;
}

// ------------------------------------------------------------ entries

int RwEditInterface(CNxObject *entry)
{
  // An entry of another class gives a null face, hence no copy, and the call ends as Cancel
  // without opening a sheet.
  CNxInterface *face = DYNAMIC_DOWNCAST(CNxInterface, entry);
  NxSet *copy = face ? RwCopyObjectSet(face) : nullptr;
  if (!copy)
    return RW_EDIT_CANCEL;
  CNxPropertySheet sheet(744, nullptr, 0, RW_PERM_EVERYTHING);
  CInterfaceEditGeneralPage general(face->GetCategory(), face->m_deviceKind);
  CInterfaceEditSpoofingPage security(face->m_networkObjects, face->m_othersAllowed, face->m_specificAllowed);
  CInterfaceEditQDPage traffic(face->m_bandwidthInstalled);
  RwKeepStored(face->m_fromOwner != 0, {&general, &security, &traffic});
  sheet.set = copy;
  Add(sheet, general);
  // Anti-spoofing is set on a device's interface unless the device is of a
  // vendor without it, and on a machine's when it is a gateway with the
  // firewall module.
  bool device = (face->m_deviceKind & 0x1) != 0;
  // For example, kind 0x01 is a device that gets the page and 0x11 one that does not. For kind 0
  // the owner's flags decide: the firewall module must be installed and the owner must not be a
  // plain host. The test below also leaves the page out for a virtual interface or without the
  // security policy.
  bool spoofing = device ? (face->m_deviceKind & 0x10) == 0 : face->m_firewallInstalled && !face->m_ownerIsHost;
  if (g_bSecurityPolicy && !AttrEquals(copy, NxAtom("virtual"), "true") && spoofing)
    Add(sheet, security);
  if ((g_bBandwidthPolicy && face->m_bandwidthInstalled) || (g_bCompressionPolicy && face->m_compressionInstalled))
    Add(sheet, traffic);
  if (!RwRunOnCopy(sheet, copy))
    return RW_EDIT_CANCEL;
  // An entry stored without valid addresses is shown Any.
  if (!face->GetSet()->Find(NxAtom("netaccess")) && AttrEquals(copy, NxAtom("netaccess"), "Any") &&
      copy->Find(NxAtom("netaccess"))->Count() == 0)
    RemoveAttr(copy, NxAtom("netaccess"));
  // Assigned last, because the test above asks the entry's stored set whether it had valid
  // addresses at all.
  face->AssignSet(copy);
  return RW_EDIT_OK;
}

int RwEditVlan(CNxObject *entry)
{
  NxSet *copy = RwCopyObjectSet(entry);
  if (!copy)
    return RW_EDIT_CANCEL;
  // The entry is passed along with its list so that the checks for a repeated name or number skip
  // it. The dialog edits a copy, so comparing sets alone would not recognise the entry, and an
  // unchanged VLAN would clash with itself.
  CVlanPropertiesDlg dialog(copy, nullptr, entry->GetCategory(), entry);
  if (!RwRunOnCopy(dialog, copy))
    return RW_EDIT_CANCEL;
  entry->AssignSet(copy);
  return RW_EDIT_OK;
}


// ------------------------------------------------------------ registration

void RwRegisterNetObjSheets()
{
  // Editors are filed by runtime class, so a class added to this file needs its adapter, its table
  // and a line here before it can be opened through the registry.
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxGatewayClusterNetObj), &kClusterEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxRouterNetObj), &kRouterEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxSwitchNetObj), &kSwitchEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxBlackboxNetObj), &kFirewallEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxMachinesRangeNetObj), &kRangeEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxLogicalServerObj), &kLogicalEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxDomainNetObj), &kDomainEditor);
  // Groups of network objects, services, times and servers; user and
  // resource groups have editors of their own.
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxGroupObj), &kGroupEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxUserGroupObj), &kUserGroupEditor);
  // This is not an editor: it supplies the page that a network's sheet shows before its
  // address-translation tab, and that sheet is built elsewhere.
  RwSetNetworkPageFactory(RwNewNetworkGeneralPage);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxInterface), &kInterfaceEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxVlan), &kVlanEditor);
}
