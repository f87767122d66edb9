/*
 * Gives the network object classes their symbols, editing behaviour and defaults, mostly through
 * macros that differ only in what Edit does. Classes whose picture depends on their set, or whose
 * editor opens at a given page, spell those methods out. A compound install target is tied to a
 * host by Fetch; after that its colour, bitmap and identity come from the host, and saving derives
 * its name from the host as well. The rest builds network sets, tells an interface about the
 * device it belongs to, and passes certificate editing to a function registered at run time.
 */
#include "common/nxnetobj.h"

#include <cstdlib>
#include <cstring>
#include <strings.h>

#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "nxobj/objtype.h"

IMPLEMENT_DYNCREATE(CNxNetObj, CNxObject)

int CNxNetObj::Edit() {
  AfxMessageBox(517, MB_OK);
  return 2;
}

void CNxNetObj::InitDefaults() {}

// The symbol record and bitmap of each class; the printing flag is ignored.
#define NX_SYMBOL(cls, typeName, bitmapName)                                                      \
  static CNxSymbolInfo g_symbol##cls(typeName);                                                   \
  CNxSymbolInfo *cls::GetSymbolInfo() { return &g_symbol##cls; }                                  \
  CBitmap *cls::GetBitmap(int) { return g_symbol##cls.GetBitmap(0, bitmapName); }

// Edit through the program's editor; EditPage as the base (the result of Edit).
#define NX_EDITED(cls)                                                                            \
  int cls::Edit() { return NxRunObjectEditor(this); }                                             \
  int cls::EditPage(int, int) { return Edit(); }                                                 \
  void cls::InitDefaults() {}

// For classes without an editor: 2 comes back silently, whereas CNxNetObj::Edit shows a message
// first. EditPage calls the virtual Edit, so a subclass that overrides Edit changes both.
#define NX_NOT_EDITED(cls)                                                                        \
  int cls::Edit() { return 2; }                                                                   \
  int cls::EditPage(int, int) { return Edit(); }                                                 \
  void cls::InitDefaults() {}

// For classes that answer an edit request with the base's message. The call names CNxNetObj
// explicitly, because a plain Edit() would call itself.
#define NX_NETOBJ_MESSAGE(cls)                                                                    \
  int cls::Edit() { return CNxNetObj::Edit(); }                                                   \
  int cls::EditPage(int, int) { return Edit(); }                                                 \
  void cls::InitDefaults() {}

// Each block below registers a class for creation at run time, then adds its symbol and its
// editing behaviour. NX_SYMBOL pastes the class name into the name of a static record, so it can
// be used once per class; two classes may still share a bitmap name, as the two network classes
// do.
IMPLEMENT_DYNCREATE(CNxDomainNetObj, CNxNetObj)
NX_SYMBOL(CNxDomainNetObj, "domain", "symbol_domain")
NX_EDITED(CNxDomainNetObj)

IMPLEMENT_DYNCREATE(CNxGatewayClusterNetObj, CNxNetObj)
NX_SYMBOL(CNxGatewayClusterNetObj, "gateway_cluster", "symbol_gw_cluster")
NX_EDITED(CNxGatewayClusterNetObj)

IMPLEMENT_DYNCREATE(CNxNetworkNetObj, CNxNetObj)
NX_SYMBOL(CNxNetworkNetObj, "network", "symbol_network")
NX_EDITED(CNxNetworkNetObj)

IMPLEMENT_DYNCREATE(CNxNetworkWithoutIpNetObj, CNxNetObj)
NX_SYMBOL(CNxNetworkWithoutIpNetObj, "network_without_ip", "symbol_network")
NX_NOT_EDITED(CNxNetworkWithoutIpNetObj)

IMPLEMENT_DYNCREATE(CNxMachinesRangeNetObj, CNxNetObj)
NX_SYMBOL(CNxMachinesRangeNetObj, "machines_range", "symbol_machines_range")
NX_EDITED(CNxMachinesRangeNetObj)

IMPLEMENT_DYNCREATE(CNxLogicalServerObj, CNxNetObj)
NX_SYMBOL(CNxLogicalServerObj, "logical", "symbol_logical")
NX_EDITED(CNxLogicalServerObj)

IMPLEMENT_DYNCREATE(CNxSwitchNetObj, CNxNetObj)
NX_SYMBOL(CNxSwitchNetObj, "switch", "symbol_switch")
int CNxSwitchNetObj::Edit() { return NxRunObjectEditor(this); }
// The start page and flags reach the editor here, whereas NX_EDITED drops them and opens it as
// Edit does.
int CNxSwitchNetObj::EditPage(int startPage, int flags) { return NxRunObjectEditor(this, startPage, flags); }
// Defaults come from the program's registered routine, not from the empty body that the macros
// supply.
void CNxSwitchNetObj::InitDefaults() { NxRunObjectDefaults(this); }

IMPLEMENT_DYNCREATE(CNxBlackboxNetObj, CNxNetObj)
NX_SYMBOL(CNxBlackboxNetObj, "blackbox", "symbol_blackbox")
int CNxBlackboxNetObj::Edit() { return NxRunObjectEditor(this); }
// The page and flags are ignored, so this always opens the editor as Edit does.
int CNxBlackboxNetObj::EditPage(int, int) { return Edit(); }
void CNxBlackboxNetObj::InitDefaults() { NxRunObjectDefaults(this); }

IMPLEMENT_DYNCREATE(CNxGatewayNetObj, CNxNetObj)
NX_SYMBOL(CNxGatewayNetObj, "gateway", "symbol_gateway")
NX_NETOBJ_MESSAGE(CNxGatewayNetObj)

IMPLEMENT_DYNCREATE(CNxCatagoryObj, CNxNetObj)
NX_SYMBOL(CNxCatagoryObj, "catagory", "symbol_cat")
NX_NETOBJ_MESSAGE(CNxCatagoryObj)

IMPLEMENT_DYNCREATE(CNxInternetCloudNetObj, CNxNetObj)
NX_SYMBOL(CNxInternetCloudNetObj, "internet_cloud", "symbol_cloud_big")
NX_NOT_EDITED(CNxInternetCloudNetObj)

IMPLEMENT_DYNCREATE(CNxNetworkCloudObj, CNxNetObj)
static CNxSymbolInfo g_symbolCNxNetworkCloudObj("network_cloud");
// NX_SYMBOL cannot serve here, since it ties a class to one bitmap and this one has three.
CNxSymbolInfo *CNxNetworkCloudObj::GetSymbolInfo() { return &g_symbolCNxNetworkCloudObj; }
CBitmap *CNxNetworkCloudObj::GetBitmap(int) {
  // Asked for every cell a grid lays out: the key is interned once.
  static const NxAtom sizeKey("size");
  const char *size = GetAttrString(m_set, sizeKey);
  // Each picture has its own index in the shared record (small 0, medium 1, big 2), so an index
  // and its name must stay paired. Case is ignored, and any other size gets the small cloud.
  if (!strcasecmp(size, "medium")) return g_symbolCNxNetworkCloudObj.GetBitmap(1, "symbol_cloud_medium");
  if (!strcasecmp(size, "big")) return g_symbolCNxNetworkCloudObj.GetBitmap(2, "symbol_cloud_big");
  return g_symbolCNxNetworkCloudObj.GetBitmap(0, "symbol_cloud_small");
}
NX_NOT_EDITED(CNxNetworkCloudObj)

// ------------------------------------------------------------ hosts, routers

IMPLEMENT_DYNCREATE(CNxHostNetObj, CNxNetObj)
static CNxSymbolInfo g_symbolCNxHostNetObj("host");
CNxSymbolInfo *CNxHostNetObj::GetSymbolInfo() { return &g_symbolCNxHostNetObj; }
CBitmap *CNxHostNetObj::GetBitmap(int) {
  // Asked for every cell a grid lays out: the key is interned once.
  static const NxAtom typeKey("type");
  // Only the first letter is tested, and in lower case: any type starting with 'g' gets the
  // gateway symbol and everything else, an empty type included, the host symbol.
  if (GetAttrString(m_set, typeKey)[0] == 'g') return g_symbolCNxHostNetObj.GetBitmap(1, "symbol_gateway");
  return g_symbolCNxHostNetObj.GetBitmap(0, "symbol_host");
}
// Index 2 keeps this picture apart from the two that GetBitmap uses in the same record.
CBitmap *CNxHostNetObj::GetAltBitmap(int) { return g_symbolCNxHostNetObj.GetBitmap(2, "symbol_gateway_brickwall"); }
int CNxHostNetObj::Edit() { return NxRunObjectEditor(this); }
int CNxHostNetObj::EditPage(int startPage, int flags) { return NxRunObjectEditor(this, startPage, flags); }

IMPLEMENT_DYNCREATE(CNxRouterNetObj, CNxNetObj)
NX_SYMBOL(CNxRouterNetObj, "Router", "symbol_router")
int CNxRouterNetObj::Edit() { return NxRunObjectEditor(this); }
int CNxRouterNetObj::EditPage(int startPage, int flags) { return NxRunObjectEditor(this, startPage, flags); }

// Answers 1 when the router is of the given vendor and at least one of its four login settings is
// "prompt", ignoring case. A null vendor is compared as an empty string, and a set without a
// vendor attribute always gives 0.
int CNxRouterNetObj::NeedsLoginPrompt(const char *vendor) {
  if (!m_set || !HasAttr(m_set, "vendor") || strcasecmp(GetAttrString(m_set, "vendor"), vendor ? vendor : ""))
    return 0;
  static const char *const choices[] = {"username_choice", "password_choice", "enable_username_choice",
                                        "enable_password_choice"};
  for (const char *choice : choices)
    if (HasAttr(m_set, choice) && !strcasecmp(GetAttrString(m_set, choice), "prompt")) return 1;
  return 0;
}

// ------------------------------------------------------------ symbolic objects

IMPLEMENT_DYNCREATE(CNxAnyObj, CNxObject)
NX_SYMBOL(CNxAnyObj, "any", "symbol_any")
IMPLEMENT_DYNCREATE(CNxPseudoObj, CNxObject)
NX_SYMBOL(CNxPseudoObj, "Pseudo", "symbol_pseudo")
IMPLEMENT_DYNCREATE(CNxSrcObj, CNxObject)
NX_SYMBOL(CNxSrcObj, "src", "symbol_src")
IMPLEMENT_DYNCREATE(CNxDstObj, CNxObject)
NX_SYMBOL(CNxDstObj, "dst", "symbol_dst")

// ------------------------------------------------------------ compound install target

IMPLEMENT_DYNCREATE(CNxCompoundInstallObj, CNxCompoundObject)

int CNxCompoundInstallObj::Fetch() {
  CNxObjectStore *store = GetObjectStore();
  // The set stores the host by name, which is looked up among the network objects. When the lookup
  // fails, m_host keeps its earlier value and 0 is returned.
  CNxObject *host = store ? store->GetCategory(NXCAT_NETOBJ)->Lookup(GetAttrString(m_set, "host")) : nullptr;
  if (!host) return 0;
  m_host = host;
  return 1;
}

int CNxCompoundInstallObj::SaveToServer() {
  if (!m_host || !m_set) return 1;  // unbound: the set stays as loaded
  bool changed = false;
  CString name;
  // The name is derived, so it follows a renamed host at the next save: direction "in", interface
  // "eth1" and host "gw" give "in.eth1@gw".
  name.Format("%s.%s@%s", GetAttrString(m_set, "direction"), GetAttrString(m_set, "interface"), m_host->GetName());
  if (strcmp(name, GetName()) != 0) {
    SetName(name);
    changed = true;
  }
  NxSet *hostSet = m_host->GetSet();
  static const NxAtom colorKey("color");
  // A colour is held as a subset whose name is its value, so the names are compared. A host
  // without a colour leaves the target's own untouched.
  if (NxSet *colour = hostSet ? hostSet->Find(colorKey) : nullptr) {
    NxSet *own = m_set->Find(colorKey);
    if (!own || strcmp(own->Name().Text(), colour->Name().Text()) != 0) {
      // The target gets a copy, so that the two sets do not share one node.
      m_set->Set(colorKey, nxset_copy(colour, -1));
      changed = true;
    }
  }
  // Filling in the type does not set changed; only a new name or colour marks the object as
  // modified.
  if (!AttrEquals(m_set, "type", "interface")) SetAttrString(m_set, "type", "interface");
  // A repaint that changed nothing must not count as a change of the policy.
  if (changed) MarkModified();
  return 1;
}

// Without a host the target falls back to the base's colour; the two methods below then give no
// bitmap and no match.
int CNxCompoundInstallObj::GetColorIndex() { return m_host ? m_host->GetColorIndex() : CNxObject::GetColorIndex(); }

CBitmap *CNxCompoundInstallObj::GetBitmap(int printing) { return m_host ? m_host->GetBitmap(printing) : nullptr; }

// The question is passed to the host, so a target counts as the same object as its host. Contains
// is the stricter test between two targets.
int CNxCompoundInstallObj::IsSameObject(CNxObject *other) { return m_host ? m_host->IsSameObject(other) : 0; }

// Two targets match only when they point to the same host object and agree in interface and
// direction, case included. The downcast gives null for an object of another class, which yields
// 0.
int CNxCompoundInstallObj::Contains(CNxObject *other) {
  CNxCompoundInstallObj *target = DYNAMIC_DOWNCAST(CNxCompoundInstallObj, other);
  if (!m_host || !target || target->m_host != m_host) return 0;
  return !strcmp(GetAttrString(m_set, "interface"), GetAttrString(target->m_set, "interface")) &&
         !strcmp(GetAttrString(m_set, "direction"), GetAttrString(target->m_set, "direction"));
}

void CNxCompoundInstallObj::OnLoaded() { m_flags |= NXOBJ_COPY_ON_CLONE; }

// The copy takes over the host pointer, so it is bound without another Fetch. The cast relies on
// NewCopy making an object of this same class.
CNxObject *CNxCompoundInstallObj::Clone(int runOnLoaded, int context) {
  CNxCompoundInstallObj *copy = static_cast<CNxCompoundInstallObj *>(NewCopy());
  if (!copy) return nullptr;
  copy->m_context = context;
  copy->m_text = m_text;
  copy->m_host = m_host;
  // OnLoaded is what sets the copy-on-clone flag, and it runs on the copy only on request.
  if (runOnLoaded) copy->OnLoaded();
  return copy;
}

int CNxCompoundInstallObj::Edit() { return 2; }

// ------------------------------------------------------------ set builders

NxSet *NxMakeNetworkSet(const char *name, const char *ipaddr, const char *netmask, const char *comments) {
  // A null name becomes an empty one. The set is new and is not entered in any store here; that is
  // left to the caller.
  NxSet *set = new NxSet(NxAtom(name ? name : ""));
  SetAttrString(set, "color", "black");
  SetAttrString(set, "type", "network");
  SetAttrString(set, "location", "internal");
  SetAttrString(set, "comments", comments);
  SetAttrString(set, "broadcast", "allow");
  SetAttrString(set, "ipaddr", ipaddr);
  SetAttrString(set, "netmask", netmask);
  return set;
}

NxSet *NxMakeNetworkWithoutIpSet(const char *name, const char *comments, NxSet *source) {
  NxSet *set = new NxSet(NxAtom(name ? name : ""));
  SetAttrString(set, "type", "network_without_ip");
  SetAttrString(set, "comments", comments);
  SetAttrString(set, "is_network_without_ip", "true");
  SetAttrString(set, "read_only", "true");
  // The set refers to its source object through a reference and does not embed the source's
  // attributes.
  set->Set(NxAtom("source_obj"), MakeObjectRef(source));
  return set;
}

int NxIsSingleAddressRange(CNxObject *range) {
  NxSet *set = range ? range->GetSet() : nullptr;
  return HasAttr(set, "ipaddr_first") && HasAttr(set, "ipaddr_last") &&
         !strcmp(GetAttrString(set, "ipaddr_first"), GetAttrString(set, "ipaddr_last"));
}

// All three conditions must hold: the type is exactly "gateway", the location internal and the
// firewall installed. A null set gives false.
bool NxGatewayNeedsInterfaces(NxSet *set) {
  return set && !strcmp(GetAttrString(set, "type"), "gateway") && objtype_word_is(set, "location", "internal") &&
         objtype_word_is(set, "firewall", "installed");
}

// ------------------------------------------------------------ interfaces, VLANs, certificates

IMPLEMENT_DYNCREATE(CNxInterface, CNxObject)

int CNxInterface::Edit() { return NxRunObjectEditor(this); }

// Records what the interface needs to know of its owner, and overwrites every field it covers, so
// it can be called again for another owner.
void CNxInterface::SetOwnerContext(NxSet *owner, int number, CNxObjectCategory *networkObjects) {
  const char *type = GetAttrString(owner, "type");
  const char *vendor = GetAttrString(owner, "vendor");
  m_ownerIsHost = !strcmp(type, "host");
  bool router = !strcasecmp(type, "router");
  // Both permissions are withdrawn for routers of this one vendor; every other owner, a blackbox
  // of the same vendor included, keeps them.
  m_othersAllowed = m_specificAllowed = (router && !strcasecmp(vendor, "Cisco")) ? 0 : 1;
  // The kind is a bit set. A router has bit 1 and at most one vendor bit, giving 1, 3, 9 or 17. A
  // blackbox gets 1 or 4 depending on its vendor, and any other owner stays 0.
  m_deviceKind = 0;
  if (router) {
    m_deviceKind = 1;
    if (!strcasecmp(vendor, "3Com")) m_deviceKind |= 2;
    if (!strcasecmp(vendor, "steelhead")) m_deviceKind |= 8;
    if (!strcasecmp(vendor, "other")) m_deviceKind |= 16;
  } else if (!strcasecmp(type, "blackbox")) {
    m_deviceKind = !strcasecmp(vendor, "Cisco") ? 1 : 4;
  }
  m_firewallInstalled = objtype_word_is(owner, "firewall", "installed");
  m_bandwidthInstalled = objtype_word_is(owner, "quaydam", "installed");
  m_compressionInstalled = objtype_word_is(owner, "compression", "installed");
  m_number = number;
  // Only the pointer is kept, so the category must stay valid for as long as the interface uses
  // it.
  m_networkObjects = networkObjects;
}

IMPLEMENT_DYNCREATE(CNxVlan, CNxInterface)
NX_SYMBOL(CNxVlan, "vlan", "symbol_network")
int CNxVlan::Edit() { return NxRunObjectEditor(this); }

CString CNxVlan::GetDisplayText() {
  // Built whole: however long the name, the drawing shortens it to fit.
  CString text;
  // The number is padded to two places so that the points line up up to 99: name "7" gives " 7."
  // and "12" gives "12.". A name that does not start with a number shows as 0.
  text.Format("%2d.   ", atoi(GetName()));
  text += GetAttrString(m_set, "vlan-name");
  return text;
}

void CNxVlan::Draw(CDC *dc, const RECT *rect, DWORD flags, int) {
  // Draws the composed number and name, not the plain object name that GetName returns.
  NxDrawItem(dc, rect, GetColor(), GetBitmap(NxDrawIsPrinting(dc)), GetDisplayText(), flags, &m_textExtent, 8, 0);
}

IMPLEMENT_DYNCREATE(CNxCertificates, CNxObject)

namespace {
// One editor serves the whole program; a later registration replaces the earlier one, and null
// removes it.
NxCertificateEditor g_certificateEditor = nullptr;
}  // namespace

void NxSetCertificateEditor(NxCertificateEditor editor) { g_certificateEditor = editor; }

int CNxCertificates::EditCertificate(NxSet *host, CNxObjectCategory *hostCertificates) {
  // With no editor registered the caller sees the same result as a cancelled dialog.
  return g_certificateEditor ? g_certificateEditor(this, host, hostCertificates) : IDCANCEL;
}
