/*
 * Edits workstations and networks in modal sheets that work on a copy of the object's set, so a
 * cancel leaves the object's own set as it was. For a workstation the interface and certificate
 * entries are unfolded from the copy into objects in the tabs' categories before the sheet runs,
 * and folded back into numbered or listed entries after OK. Comparisons with the stored set come
 * before the copy is assigned, because afterwards the old values are gone. A further group of
 * helpers takes out defaults that were merely shown, so that an OK without changes writes the set
 * much as it was stored.
 */
#include "netobj/netobjeditors.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <strings.h>
#include <string>
#include <utility>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxprop.h"
#include "common/nxquery.h"
#include "common/nxsession.h"
#include "netobj/hostadtr.h"
#include "netobj/resgroupdlg.h"
#include "netobj/hostenctabs.h"
#include "netobj/hostgeneral.h"
#include "netobj/hostsheet.h"
#include "netobj/hosttabs.h"
#include "netobj/interfacestab.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/editcopy.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "rules/objrefs.h"
#include "rules/model/rateunits.h"
#include "rules/rulesdoc.h"
#include "nxobj/objtype.h"

namespace {

// Null until RwSetNetworkPageFactory is called; RwEditNetwork then runs its sheet without a
// general page.
RwNetworkPageFactory g_networkPages = nullptr;

CNxObjectStore *Store() { return GetObjectStore(); }

CNxObjectCategory *Servers()
{
  CNxObjectStore *store = Store();
  return store ? store->GetCategory(NXCAT_SERVERS) : nullptr;
}

// The number after the pattern's prefix when the key is exactly the prefix
// and a decimal number; -1 otherwise.
long EntryNumber(const char *key, const char *prefix)
{
  size_t n = strlen(prefix);
  // A key equal to the bare prefix is refused as well. With the prefix "if-", "if-12" gives 12,
  // while "if-", "if-1a" and "vlan-3" give -1.
  if (strncmp(key, prefix, n) != 0 || !key[n])
    return -1;
  long value = 0;
  for (const char *p = key + n; *p; ++p) {
    // The limit is tested before the next digit is taken in, so the largest result is 100000000 *
    // 10 + 9 = 1000000009, which still fits a 32-bit long.
    if (*p < '0' || *p > '9' || value > 100000000)
      return -1;
    value = value * 10 + (*p - '0');
  }
  return value;
}

// "if-%d" gives "if-"; a pattern without a percent sign is its own prefix.
CString PatternPrefix(const char *pattern)
{
  CString prefix(pattern);
  int at = prefix.Find('%');
  return at >= 0 ? prefix.Left(at) : prefix;
}

// Files an entry under its name, or under a key no name can have when the
// name is empty or taken, so that no entry is lost.
void AddUnique(CNxObjectCategory *category, CNxObject *object, const char *name, int number)
{
  if (*name && category->Add(object, name))
    return;
  CString key;
  for (int attempt = 0;; ++attempt) {
    // The control character keeps the made-up key apart from real names. A second "eth0" with
    // number 3 is filed under "eth0", the character and "3.0"; if that is taken too, the attempt
    // number rises to "3.1" and so on until the category accepts one.
    key.Format("%s\x01%d.%d", name, number, attempt);
    if (category->Add(object, key))
      return;
  }
}

}  // namespace

void RwFileEntryUnique(CNxObjectCategory *category, CNxObject *object, const char *name, int number)
{
  AddUnique(category, object, name ? name : "", number);
}

namespace {

int HostEdit(CNxObject *object, int startPage, int)
{
  // Opened through the registered editor there is no interface to start with, so no name is passed
  // on.
  return RwEditHost(object, startPage, nullptr);
}

int NetworkEdit(CNxObject *object, int, int)
{
  return RwEditNetwork(object);
}

const NxObjectEditor kHostEditor = {HostEdit, nullptr};
const NxObjectEditor kNetworkEditor = {NetworkEdit, nullptr};

int GroupMatches(CNxObject *group, CNxQuery &query, int depth)
{
  CNxGroupObj *g = DYNAMIC_DOWNCAST(CNxGroupObj, group);
  // Groups may nest, and the depth limit ends the recursion should a group contain itself. Beyond
  // 64 levels a group counts as having no match.
  if (!g || depth > 64)
    return 0;
  POSITION pos = g->GetMembers().GetHeadPosition();
  while (pos) {
    CNxObject *member = static_cast<CNxObject *>(g->GetMembers().GetNext(pos));
    if (!member)
      continue;
    int result = 0;
    if (member->IsKindOf(RUNTIME_CLASS(CNxGroupObj))) {
      result = GroupMatches(member, query, depth + 1);
    } else {
      int truth = 0;
      if (member->GetSet() && query.Evaluate(member->GetSet(), truth))
        result = truth;
    }
    // The first match ends the search, so members after it are not evaluated.
    if (result)
      return result;
  }
  return 0;
}

}  // namespace

// Folds two independent answers into one code: a change of what is shown, a change of the address
// translation settings, both, or neither. RW_EDIT_OK therefore means that OK was pressed and no
// difference was found.
int RwEditResult(int shownChanged, int adtrChanged)
{
  if (shownChanged)
    return adtrChanged ? RW_EDIT_SHOWN_AND_ADTR : RW_EDIT_SHOWN_CHANGED;
  return adtrChanged ? RW_EDIT_ADTR_ONLY : RW_EDIT_OK;
}

void RwSetNetworkPageFactory(RwNetworkPageFactory factory)
{
  g_networkPages = factory;
}

// ------------------------------------------------------------ shared by the editors

int RwStorePropertyIsTrue(const char *name)
{
  CNxObjectStore *store = Store();
  const char *value = store ? store->GetProperty(name) : nullptr;
  return value && strcasecmp(value, "true") == 0;
}

// SNMP is supported by a connected server unless its version reply says otherwise.
int RwServerSupportsSnmp()
{
  CNxObjectStore *store = Store();
  // A store held in memory counts as having no session, and so as having no SNMP support.
  CNxSession *session = store ? (store->IsHeldInMemory() ? nullptr : store->GetSessionPtr()) : nullptr;
  if (!session)
    return 0;
  NxSet *reply = session->GetVersionReply();
  // A missing reply or a reply without the attribute counts as support; just a value other than
  // "true" denies it.
  if (!reply || !HasAttr(reply, NxAtom("SNMP-support")))
    return 1;
  return strcmp(GetAttrString(reply, NxAtom("SNMP-support")), "true") == 0;
}

void RwRemoveKeyMarkers(NxSet *set, int includeIsakmp, int perCertificate)
{
  // The inner loop repeats until the key is gone, because a set can hold the same key more than
  // once and one removal would leave the others behind.
  for (const char *key : {"#cert-get", "#cert-get-skip", "#cert-gen", "#cert-gen-skip", "#dh-genget",
                          "#dh-genget-skip", "#dh-genget-skip512"})
    while (set->Find(NxAtom(key)))
      set->Remove(NxAtom(key));
  if (includeIsakmp)
    RemoveAttr(set, NxAtom("#isakmp-gen"));
  if (NxSet *list = perCertificate ? set->Find(NxAtom("certificates")) : nullptr)
    for (int i = 0; i < list->Count(); ++i)
      for (const char *key : {"#dorazor-pki-gen", "#certreq-pki-gen", "#pki-host-cert-set"})
        RemoveAttr(list->ValueAt(i), NxAtom(key));
}

// custom_au_list while the sheet is open: the servers' own sets in place of references.
void RwExpandAccountUnits(NxSet *copy)
{
  NxSet *list = copy->Find(NxAtom("custom_au_list"));
  if (!list)
    return;
  CNxObjectCategory *servers = Servers();
  // The count is fixed before the loop because the list is turned round in place: each pass
  // appends a replacement for the first element and then removes that element. [A, B] becomes [B,
  // A'] and then [A', B'], so the order is kept. The element has to be copied before RemoveAt,
  // which may free it.
  int count = list->Count();
  for (int i = 0; i < count; ++i) {
    NxSet *element = list->ValueAt(0);
    NxAtom key = list->KeyAt(0);
    NxSet *replacement = nullptr;
    if (AttrEquals(element, NxAtom("type"), "refobj")) {
      const char *ref = GetAttrString(element, NxAtom("refname"));
      // The first two characters of the reference are skipped to reach the name the category is
      // searched by. A shorter reference is not looked up at all.
      CNxObject *target = servers && strlen(ref) >= 2 ? servers->Lookup(ref + 2) : nullptr;
      if (target && target->GetSet())
        replacement = nxset_copy(target->GetSet(), -1);
    }
    // An element that is no reference, or whose server cannot be found, stays in the list as a
    // plain copy. RwCollapseAccountUnits later recognises an unresolved one by its type and leaves
    // it a reference.
    if (!replacement)
      replacement = nxset_copy(element, -1);
    list->Add(key, replacement);
    list->RemoveAt(0);
  }
}

// Undoes RwExpandAccountUnits with the same rotation: full server sets become references again,
// and elements that stayed references are copied unchanged. It has to run before the copy is
// assigned, or the object would store whole servers inside its list.
void RwCollapseAccountUnits(NxSet *copy)
{
  NxSet *list = copy->Find(NxAtom("custom_au_list"));
  if (!list)
    return;
  int count = list->Count();
  for (int i = 0; i < count; ++i) {
    NxSet *element = list->ValueAt(0);
    NxAtom key = list->KeyAt(0);
    NxSet *replacement =
        AttrEquals(element, NxAtom("type"), "refobj") ? nxset_copy(element, -1) : MakeObjectRef(element);
    list->Add(key, replacement);
    list->RemoveAt(0);
  }
}

// ------------------------------------------------------------ entries

namespace {

// The rate an interface stored without one shows, as its entry holds it.
CString DefaultInterfaceRate()
{
  CEditorHost *host = RwGetEditorHost();
  CString rate;
  // Without an editor host there are no rate units to ask, and 192000 stands in.
  FormatDoubleTrimmed(host ? host->GetRateUnits().m_defaults[2] : 192000, rate);
  return rate;
}

// A set's text, to compare two sets whole.
std::string SetText(NxSet *set)
{
  const char *text = set ? nxset_to_string(nullptr, 0, set) : nullptr;
  return text ? text : "";
}

// The text of an object's set without its interface entries: those are
// compared entry by entry, each with what its load gave it.
std::string TextWithoutInterfaces(NxSet *set)
{
  // The entries are cut from a copy, so the caller's set keeps them. Going backwards keeps the
  // indexes still to be visited valid after a removal.
  NxSet *copy = nxset_addref(nxset_copy(set, -1));
  for (int i = copy->Count() - 1; i >= 0; --i)
    if (EntryNumber(copy->KeyAt(i).Text(), "if-") >= 0)
      copy->RemoveAt(i);
  std::string text = SetText(copy);
  nxset_release(copy);
  return text;
}

// Gives each interface entry of the sheet's copy that was stored without a
// uid a new one: (entry key, uid) of those given.
std::vector<std::pair<CString, CString>> GiveInterfacesUids(NxSet *copy)
{
  std::vector<std::pair<CString, CString>> given;
  for (int i = 0; copy && i < copy->Count(); ++i) {
    NxSet *entry = copy->ValueAt(i);
    // Entries that already have a uid are left out of the result, so the caller learns just of the
    // new ones.
    if (EntryNumber(copy->KeyAt(i).Text(), "if-") < 0 || !entry || HasAttr(entry, NxAtom("uid")))
      continue;
    CString uid;
    RwFormatNewGuid(uid);
    SetAttrString(entry, NxAtom("uid"), uid);
    given.emplace_back(copy->KeyAt(i).Text(), uid);
  }
  return given;
}

// The rules installed on the object's interfaces know them by name until
// they know a uid. Before the sheet's result replaces the object, its own
// entries take the uids the sheet gave and the rules learn them there, under
// the names they know; a rename in the sheet then leaves no rule behind.
void TeachTargetsUids(CNxObject *object, const std::vector<std::pair<CString, CString>> &given)
{
  CEditorHost *host = RwGetEditorHost();
  CNxRulesDoc *doc = host ? host->GetRulesDoc() : nullptr;
  // With no new uids or no open rules there is nothing to teach, and the object's set is left
  // untouched.
  if (given.empty() || !doc)
    return;
  // The keys were taken from the sheet's copy before any renumbering, so they still name the same
  // entries in the object's own set. A uid found there is kept.
  for (const auto &[key, uid] : given)
    if (NxSet *entry = object->GetSet()->Find(NxAtom(key)))
      if (!HasAttr(entry, NxAtom("uid")))
        SetAttrString(entry, NxAtom("uid"), uid);
  doc->UpdateInterfaceTargets(object);
}

}  // namespace

// Turns the numbered entries of a set into interface or VLAN objects in the category, each with
// its own copy of the entry, so edits reach the set only through StoreInterfaceObjects. A pattern
// starting with "vlan" selects the VLAN class and name attribute. The load also adds a uid and
// rates where they are missing, which RwFindUntouchedInterfaceEntries has to allow for when it
// compares.
void LoadInterfaceObjects(NxSet *set, CNxObjectCategory *category, const char *pattern, int deviceKind,
                          int ownerFirewall, std::vector<NxSet *> *keptAside)
{
  if (!set || !category)
    return;
  CString prefix = PatternPrefix(pattern);
  bool vlans = strncmp(prefix, "vlan", 4) == 0;
  std::vector<std::pair<long, NxSet *>> entries;
  for (int i = 0; i < set->Count(); ++i) {
    long number = EntryNumber(set->KeyAt(i).Text(), prefix);
    if (number >= 0)
      entries.emplace_back(number, set->ValueAt(i));
  }
  // The order is by number, not by text, so "if-10" comes after "if-9". Entries with equal
  // numbers, such as "if-1" and "if-01", keep the order they have in the set.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto &a, const auto &b) { return a.first < b.first; });
  CNxObjectStore *store = Store();
  CString rate = DefaultInterfaceRate();
  for (auto &[number, entry] : entries) {
    // These VLANs get no object and so do not appear in the category. The caller receives a
    // referenced copy of each and has to hand the same vector to StoreInterfaceObjects, which adds
    // them back and releases them; without a vector they are just skipped.
    if (vlans && strcmp(GetAttrString(entry, NxAtom("vLanAuthGroup")), "2") == 0) {
      if (keptAside)
        keptAside->push_back(nxset_addref(nxset_copy(entry, -1)));
      continue;
    }
    NxSet *copy = nxset_copy(entry, -1);
    if (!copy)
      continue;
    CNxInterface *object = vlans ? new CNxVlan : new CNxInterface;
    object->AttachSet(copy);
    // The owner's context (its kind, vendor and modules) decides the pages
    // the entry's editor shows; the caller's device kind and firewall word
    // stand where the owner's own type says less.
    object->SetOwnerContext(set, int(number), store ? store->GetCategory(NXCAT_NETOBJ) : nullptr);
    // The caller's kind is a fallback for an owner whose context left the kind at zero, whereas
    // the firewall word below replaces whatever the context set.
    if (!object->m_deviceKind)
      object->m_deviceKind = deviceKind;
    object->m_firewallInstalled = ownerFirewall;
    object->m_fromOwner = 1;
    if (!HasAttr(copy, NxAtom("uid"))) {
      CString guid;
      RwFormatNewGuid(guid);
      SetAttrString(copy, NxAtom("uid"), guid);
    }
    for (const char *key : {"qd_inbound_rate", "qd_outbound_rate"})
      if (!HasAttr(copy, NxAtom(key)))
        SetAttrString(copy, NxAtom(key), rate);
    // Read from the copy now owned by the object. An empty or repeated name is no obstacle, since
    // AddUnique then files the entry under a key of its own.
    const char *name = GetAttrString(copy, NxAtom(vlans ? "vLanDescription" : "officialname"));
    AddUnique(category, object, name, int(number));
  }
}

// Fills gaps in entries fetched from a device and in their owner; attributes already present are
// not overwritten. The compression switches start as "true" when the owner has compression
// installed, and the bandwidth switches start as "false".
void RwGiveFetchedEntryDefaults(NxSet *fetched, const char *pattern, NxSet *owner)
{
  if (!fetched || !owner)
    return;
  CString prefix = PatternPrefix(pattern);
  const char *slc = objtype_word_is(owner, "compression", "installed") ? "true" : "false";
  const std::pair<const char *, const char *> defaults[] = {{"qd_inbound_active", "false"},
                                                            {"qd_outbound_active", "false"},
                                                            {"slc_inbound_active", slc},
                                                            {"slc_outbound_active", slc}};
  for (int i = 0; i < fetched->Count(); ++i) {
    NxSet *entry = fetched->ValueAt(i);
    if (!entry || EntryNumber(fetched->KeyAt(i).Text(), prefix) < 0)
      continue;
    for (const auto &[key, value] : defaults)
      if (!HasAttr(entry, NxAtom(key)))
        SetAttrString(entry, NxAtom(key), value);
  }
  // The setup's lists are shared: the owner takes copies of their unnamed
  // entries, the address menu's without its own marks.
  CNxObjectStore *store = Store();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  static const struct {
    const char *key, *list;
    bool unmarked;
  } kChoices[] = {{"netaccesslog", "iflogmenu", false}, {"netaccess", "ifmenu", true}};
  for (const auto &choice : kChoices) {
    // Each step passes null on to the next, so an owner that already has the attribute, a missing
    // setup set, a missing menu or a missing entry all end at the same test below.
    NxSet *menu = setup && !HasAttr(owner, NxAtom(choice.key)) ? setup->Find(NxAtom(choice.list)) : nullptr;
    NxSet *none = menu ? FindAttrValue(menu, "", "") : nullptr;
    NxSet *copy = none ? nxset_copy(none, -1) : nullptr;
    if (!copy)
      continue;
    if (choice.unmarked) {
      RemoveAttr(copy, NxAtom("include"));
      RemoveAttr(copy, NxAtom("menu"));
    }
    owner->Set(NxAtom(choice.key), copy);
  }
}

// Replaces the set's numbered entries with the category's objects, in the category's order and
// numbered from 0 without gaps. The objects' own sets go in, not copies, and
// RwPutBackUntouchedInterfaceEntries later finds them by pointer.
void StoreInterfaceObjects(NxSet *set, CNxObjectCategory *category, const char *pattern,
                           std::vector<NxSet *> *keptAside)
{
  if (!set || !category)
    return;
  CString prefix = PatternPrefix(pattern);
  // The old entries go first, or the new ones would stand beside them under the same keys. The
  // backward walk keeps the remaining indexes valid.
  for (int i = set->Count() - 1; i >= 0; --i)
    if (EntryNumber(set->KeyAt(i).Text(), prefix) >= 0)
      set->RemoveAt(i);
  int n = 0;
  CString key, number;
  POSITION pos = category->GetStartPosition();
  while (pos) {
    CNxObject *object = nullptr;
    category->GetNextObject(pos, object);
    if (!object || !object->GetSet())
      continue;
    number.Format("%d", n);
    // The index equals the number in the key, because n rises only when the key is formatted: the
    // third object gets ifindex 2 and, with "if-%d", the key "if-2".
    SetAttrString(object->GetSet(), NxAtom("ifindex"), number);
    category->SetModified(1);
    key.Format(pattern, n++);
    set->Add(NxAtom(key), object->GetSet());
  }
  if (keptAside) {
    // Entries kept aside by the load follow the listed ones and continue their numbers: after
    // three objects the first becomes number 3. The reference taken at the load is given up once
    // the set has the entry, and the vector is emptied so that none is released twice.
    for (NxSet *kept : *keptAside) {
      key.Format(pattern, n++);
      set->Add(NxAtom(key), kept);
      nxset_release(kept);
    }
    keptAside->clear();
  }
}

// Pairs each stored entry with an object whose set still says the same once the additions of the
// load are discounted. It has to run while the stored set is still intact and before
// StoreInterfaceObjects writes ifindex into the objects, which could make equal entries differ.
// The result holds references that RwPutBackUntouchedInterfaceEntries releases.
std::vector<RwStoredInterfaceEntry> RwFindUntouchedInterfaceEntries(NxSet *stored, CNxObjectCategory *category,
                                                                    const char *pattern)
{
  std::vector<RwStoredInterfaceEntry> found;
  if (!stored || !category)
    return found;
  CString prefix = PatternPrefix(pattern);
  const CString rate = DefaultInterfaceRate();
  const NxAtom uid("uid");
  const char *const rates[] = {"qd_inbound_rate", "qd_outbound_rate"};
  std::vector<NxSet *> shown;
  POSITION pos = category->GetStartPosition();
  while (pos) {
    CNxObject *object = nullptr;
    category->GetNextObject(pos, object);
    if (object && object->GetSet())
      shown.push_back(object->GetSet());
  }
  // A machine has a handful of interfaces.
  size_t storedEntries = 0;
  for (int i = 0; i < stored->Count(); ++i) {
    NxSet *entry = stored->ValueAt(i);
    if (EntryNumber(stored->KeyAt(i).Text(), prefix) < 0 || !entry)
      continue;
    // Counted before the test for an empty entry. An empty one is thus never matched but still
    // counts, which rules out wholeList below.
    ++storedEntries;
    if (entry->Count() == 0)
      continue;
    const std::string was = SetText(entry);
    for (NxSet *&candidate : shown) {
      if (!candidate)
        continue;
      NxSet *bare = nxset_addref(nxset_copy(candidate, -1));
      // Takes off just what the load may have added: a uid the stored entry lacks, and a rate it
      // lacks that still equals the default. An entry stored without a rate whose rate was then
      // edited keeps the new value here, and the texts differ.
      if (!HasAttr(entry, uid))
        RemoveAttr(bare, uid);
      for (const char *key : rates)
        if (!HasAttr(entry, NxAtom(key)) && AttrEquals(bare, NxAtom(key), rate))
          RemoveAttr(bare, NxAtom(key));
      bool same = SetText(bare) == was;
      nxset_release(bare);
      if (same) {
        RwStoredInterfaceEntry kept;
        kept.shown = nxset_addref(candidate);
        kept.stored = nxset_addref(nxset_copy(entry, -1));
        kept.key = stored->KeyAt(i).Text();
        kept.prefix = prefix.GetString();
        found.push_back(kept);
        // A matched object is struck from the candidates, so two identical stored entries cannot
        // both claim it.
        candidate = nullptr;
        break;
      }
    }
  }
  // True only when nothing was added, removed or edited. With three stored, three shown and three
  // found it holds; after one removal there are two shown against three stored, and it does not.
  for (RwStoredInterfaceEntry &entry : found)
    entry.wholeList = found.size() == storedEntries && found.size() == shown.size();
  // Carried by the first entry alone, where RwPutBackUntouchedInterfaceEntries reads it.
  if (!found.empty())
    found.front().storedRest = TextWithoutInterfaces(stored);
  return found;
}

void RwPutBackUntouchedInterfaceEntries(NxSet *set, std::vector<RwStoredInterfaceEntry> &entries)
{
  // Every interface given back untouched, and nothing else of the object
  // changed: the entries keep the keys and the order they were stored in,
  // out of order or with a gap as they may be. Any change numbers them all
  // afresh.
  bool whole = set && !entries.empty() && entries.front().wholeList &&
               TextWithoutInterfaces(set) == entries.front().storedRest;
  // The stored keys may return only if the set now holds exactly the sets that were found
  // untouched: each numbered entry has to be one of them, and their number has to agree.
  size_t listed = 0;
  for (int i = 0; whole && i < set->Count(); ++i)
    if (EntryNumber(set->KeyAt(i).Text(), entries.front().prefix.c_str()) >= 0) {
      ++listed;
      whole = std::any_of(entries.begin(), entries.end(),
                          [&](const RwStoredInterfaceEntry &entry) { return entry.shown == set->ValueAt(i); });
    }
  if (whole && listed == entries.size()) {
    for (int i = set->Count() - 1; i >= 0; --i)
      if (EntryNumber(set->KeyAt(i).Text(), entries.front().prefix.c_str()) >= 0)
        set->RemoveAt(i);
    // Keys come back as stored, so "if-0" and "if-4" stay "if-0" and "if-4" where the renumbering
    // had made them "if-0" and "if-1".
    for (RwStoredInterfaceEntry &entry : entries)
      set->Add(NxAtom(entry.key.c_str()), entry.stored);
  } else {
    for (RwStoredInterfaceEntry &entry : entries)
      for (int i = 0; set && i < set->Count(); ++i)
        if (set->ValueAt(i) == entry.shown) {
          // Numbered as every entry is: in the order the sheet gives back.
          SetAttrString(entry.stored, NxAtom("ifindex"), GetAttrString(entry.shown, NxAtom("ifindex")));
          set->Set(set->KeyAt(i), entry.stored);
          break;
        }
  }
  // Gives up the references taken when the entries were found. This runs on both paths above and
  // also with a null set, so the vector can be passed in whatever happened before.
  for (RwStoredInterfaceEntry &entry : entries) {
    nxset_release(entry.shown);
    nxset_release(entry.stored);
  }
  entries.clear();
}

namespace {

// The list an opener gives a machine stored without a mask, in its order.
bool IsDefaultSchemeList(NxSet *names)
{
  static const char *const kDefault[] = {"SecurID", "S/Key", "RADIUS", "Defender", "TACACS"};
  if (!names || names->Count() != int(std::size(kDefault)))
    return false;
  // The elements have to be unnamed keys whose sets carry the scheme names, in the same order as
  // the array. The same names in another order do not count as the default.
  for (int i = 0; i < names->Count(); ++i)
    if (*names->KeyAt(i).Text() || strcmp(names->ValueAt(i)->Name().Text(), kDefault[i]) != 0)
      return false;
  return true;
}

// The schemes are a mask and the list of its names. A machine stored with
// one of them alone is shown the mask it has or the default one, and an OK
// of what was shown writes both; a list that disagrees with its mask is
// written as the mask says. Given back as shown, the schemes are written as
// they were stored.
void KeepStoredSchemes(NxSet *stored, NxSet *result)
{
  const NxAtom valKey("host_schemes_val"), namesKey("host_schemes_names");
  // Goes on only if the schemes are as they were shown. With a stored mask the result's mask has
  // to be equal; without one it has to be "115" together with the default list. Any other result
  // is the user's change and stays as written.
  if (HasAttr(stored, valKey) ? strcmp(GetAttrString(stored, valKey), GetAttrString(result, valKey)) != 0
                              : !AttrEquals(result, valKey, "115") || !IsDefaultSchemeList(result->Find(namesKey)))
    return;
  if (!HasAttr(stored, valKey))
    RemoveAttr(result, valKey);
  if (NxSet *names = stored->Find(namesKey))
    result->Set(namesKey, nxset_copy(names, -1));
  else
    RemoveAttr(result, namesKey);
}

}  // namespace

void RwKeepStored(bool stored, std::initializer_list<CNxPropertyPage *> pages)
{
  for (CNxPropertyPage *page : pages)
    page->keepsStored = stored;
}

// Compares the object's old set with the edited one and removes values that the old set lacked and
// that equal the default shown for them. A default picked on purpose looks the same and is left
// out too. It has to run before the result is assigned, while the old set can still be read.
void RwKeepStoredDefaults(NxSet *stored, NxSet *result)
{
  if (!stored || !result)
    return;
  const NxAtom member("cluster_member");
  // An absent attribute and any value but "true" both count as no membership. When membership
  // changed in the sheet, the schemes are left as the sheet wrote them.
  bool sameMembership = AttrEquals(stored, member, "true") == AttrEquals(result, member, "true");
  if (sameMembership)
    KeepStoredSchemes(stored, result);
  if (!HasAttr(stored, NxAtom("IPSec_cluster_nat")) && AttrEquals(result, NxAtom("IPSec_cluster_nat"), "true"))
    RemoveAttr(result, NxAtom("IPSec_cluster_nat"));
  // The default "4.1" is taken out only if the module's installed state is unchanged; after a
  // change the version is part of what the sheet set up.
  bool sameModule = objtype_word_is(stored, "quaydam", "installed") == objtype_word_is(result, "quaydam", "installed");
  if (sameModule && !HasAttr(stored, NxAtom("qdver")) && AttrEquals(result, NxAtom("qdver"), "4.1"))
    RemoveAttr(result, NxAtom("qdver"));
  // A pool stored without its return interval shows an hour.
  if (AttrEquals(stored, NxAtom("ip_pool_farlink"), "true") && !HasAttr(stored, NxAtom("ip_pool_unused_return_interval")) &&
      AttrEquals(result, NxAtom("ip_pool_unused_return_interval"), "60"))
    RemoveAttr(result, NxAtom("ip_pool_unused_return_interval"));
  // The Account Units tab writes its choice of none.
  if (!HasAttr(stored, NxAtom("use_custom_au_list")) && AttrEquals(result, NxAtom("use_custom_au_list"), "false")) {
    RemoveAttr(result, NxAtom("use_custom_au_list"));
    // An empty list is removed together with the choice, provided the object was stored without a
    // list. A list with entries stays.
    NxSet *units = result->Find(NxAtom("custom_au_list"));
    if (!HasAttr(stored, NxAtom("custom_au_list")) && units && units->Count() == 0)
      RemoveAttr(result, NxAtom("custom_au_list"));
  }
}

// Gives each element of the certificate list an object with its own copy, filed under the
// element's name, or under a unique key when the name is empty or repeated. The servers category
// is handed to each entry.
void LoadCertificateObjects(NxSet *set, CNxObjectCategory *category, CNxObjectCategory *servers)
{
  NxSet *list = set ? set->Find(NxAtom("certificates")) : nullptr;
  if (!list || !category)
    return;
  for (int i = 0; i < list->Count(); ++i) {
    NxSet *copy = nxset_copy(list->ValueAt(i), -1);
    if (!copy)
      continue;
    CNxCertificates *entry = new CNxCertificates;
    entry->AttachSet(copy);
    entry->m_servers = servers;
    AddUnique(category, entry, copy->Name().Text(), i);
  }
}

void StoreCertificateObjects(NxSet *set, CNxObjectCategory *category, CNxObjectCategory *servers)
{
  if (!set || !category)
    return;
  // The list keeps the name it was stored with.
  NxSet *stored = set->Find(NxAtom("certificates"));
  // The stored list's name has to be read before the next line puts the new list in its place,
  // which may free the old one.
  NxSet *list = new NxSet(stored ? stored->Name() : NxAtom("certificates"));
  set->Set(NxAtom("certificates"), list);
  POSITION pos = category->GetStartPosition();
  while (pos) {
    CNxObject *object = nullptr;
    category->GetNextObject(pos, object);
    if (!object || !object->GetSet())
      continue;
    NxSet *element = object->GetSet();
    // The object's own set goes into the list, so the attributes removed from it below vanish from
    // the stored certificate as well.
    list->Add(NxAtom(""), element);
    RemoveAttr(element, NxAtom("temp_cert"));
    if (HasAttr(element, NxAtom("_cachange")) && HasAttr(element, NxAtom("ca"))) {
      // The entry asks for a new certificate of its authority.
      CNxObject *authority = FindRefObject(servers, element, "ca");
      // The request is carried out on the authority, not on the entry: it receives the new key and
      // dn, its certificate is emptied, and it is marked modified.
      if (authority && authority->GetSet()) {
        SetAttrString(authority->GetSet(), NxAtom("cacertsignkey"), GetAttrString(element, NxAtom("_cacertificate")));
        SetAttrString(authority->GetSet(), NxAtom("dn"), GetAttrString(element, NxAtom("_dn")));
        SetAttrString(authority->GetSet(), NxAtom("cacertificate"), "");
        authority->MarkModified();
      }
      // The request's working attributes are removed even when no authority was found, so they are
      // not stored with the certificate.
      for (const char *key : {"_cachange", "_cacertificate", "_dn"})
        RemoveAttr(element, NxAtom(key));
    }
  }
  // An object without certificates has no list at all, instead of an empty one.
  if (list->Count() == 0)
    RemoveAttr(set, NxAtom("certificates"));
}

int GroupHasMemberMatching(CNxObject *group, const char *query)
{
  CNxQuery parsed(query ? query : "");
  // A query that cannot be parsed matches nothing. It is parsed once here and used for all nested
  // groups.
  if (!parsed.Parse())
    return 0;
  return GroupMatches(group, parsed, 0);
}

// ------------------------------------------------------------ workstations

int RwEditHost(CNxObject *object, int mode, const char *interfaceName)
{
  if (!object || !object->GetSet())
    return RW_EDIT_CANCEL;
  CNxObjectStore *store = Store();
  CNxObjectCategory *netobj = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  // The pages are built on the stack after the sheet because they keep to its address, and later
  // pages take earlier ones: vpn needs the interfaces and certificates, and general needs all
  // three.
  CNxPropertySheetHost sheet(574, nullptr, 0, RW_PERM_EVERYTHING);
  CHostNetObjDlgInterfacesTab interfaces(object, netobj, &sheet, RW_IFTAB_INTERFACES, IDD_HOST_INTERFACES);
  CHostNetObjDlgSNMPTab snmp(&sheet);
  CHostAdtr nat(143, 144, &sheet);
  CHostCertificateTab certificates(Servers(), &sheet);
  CHostNetObjDlgEncryptionMethodsTab vpn(&sheet, netobj, &interfaces, &certificates);
  CHostNetObjDlgAuthenticationTab authentication(&sheet);
  CHostNetObjDlgLdapAuTab accountUnits(&sheet);
  CHostNetObjDlgGeneralTab general(netobj, &sheet, &vpn, &certificates, &interfaces);
  RwKeepStored(RwEditsStoredObject(object),
               {&general, &interfaces, &snmp, &nat, &certificates, &vpn, &authentication, &accountUnits});

  NxSet *copy = RwCopyObjectSet(object);
  if (!copy)
    return RW_EDIT_CANCEL;
  sheet.m_objectName = object->GetName();
  if (mode == 0 && interfaceName && *interfaceName)
    interfaces.SetInitialInterface(interfaceName);

  RwExpandAccountUnits(copy);
  sheet.SetConditionValue(HOSTCOND_VLAN_MODE, RwIsAppMode(RW_MODE_VLAN));
  sheet.SetConditionValue(HOSTCOND_ROUTER_MODE, RwIsAppMode(RW_MODE_ROUTERS));
  sheet.SetConditionValue(HOSTCOND_SNMP, RwServerSupportsSnmp());
  sheet.SetConditionValue(HOSTCOND_LDAP, RwStorePropertyIsTrue("nxldap_UseLDAP"));
  // Defaults are written into the copy so that the pages have something to show.
  // RwKeepStoredDefaults takes them out again after OK if they are unchanged.
  NxSetDefaultAuthenticationSchemes(copy);
  if (!HasAttr(copy, NxAtom("IPSec_cluster_nat")))
    SetAttrString(copy, NxAtom("IPSec_cluster_nat"), "true");
  RwRemoveKeyMarkers(copy, 0, 1);

  // Has to come before LoadInterfaceObjects, which would itself give the missing uids without
  // reporting them, and the rules could then not be taught.
  std::vector<std::pair<CString, CString>> givenUids = GiveInterfacesUids(copy);
  LoadInterfaceObjects(copy, interfaces.GetCategory(), "if-%d", 0, 0, nullptr);
  LoadCertificateObjects(copy, certificates.GetCategory(), Servers());

  sheet.set = copy;
  general.set = copy;
  sheet.AddPage(&general);
  SetAttrString(copy, NxAtom("_oldipaddr"), GetAttrString(copy, NxAtom("ipaddr")));
  sheet.SetConditionValue(HOSTCOND_NO_SECURITY, !g_bSecurityPolicy);
  sheet.SetConditionValue(HOSTCOND_NO_BANDWIDTH, !g_bBandwidthPolicy);
  sheet.SetConditionValue(HOSTCOND_NO_COMPRESSION, !g_bCompressionPolicy);
  // The schemes exist only where encryption can be set up.
  bool schemes = g_bSecurityPolicy && !RwIsAppMode(RW_MODE_VLAN) && !RwIsAppMode(RW_MODE_ROUTERS);
  if (schemes) {
    vpn.set = copy;
    vpn.CreateSchemeObjects(netobj, object);
  }

  // On cancel the scheme objects made before the sheet opened have to be deleted here; the copy is
  // released and the object is not touched.
  if (sheet.DoModal() != IDOK) {
    if (schemes)
      vpn.DeleteSchemeObjects();
    nxset_release(copy);
    return RW_EDIT_CANCEL;
  }

  // Both comparisons need the object's old set, so they stand ahead of AssignSet. The four words
  // below are checked separately and any difference in them also counts as a shown change.
  int shown = object->DiffersFrom(copy);
  for (const char *key : {"type", "firewall", "quaydam", "compression"})
    shown = shown || object->AttrDiffers(copy, key);
  RwCollapseAccountUnits(copy);
  if (schemes) {
    vpn.CommitSharedSecrets();
    vpn.ApplySchemeSettings(copy);
  }
  RemoveAttr(copy, NxAtom("_oldipaddr"));
  RwKeepStoredDefaults(object->GetSet(), copy);
  int adtr = AdtrSettingsDiffer(object->GetSet(), copy);
  // An interface written back as stored keeps no identifier: its rules'
  // targets go on knowing it by name.
  std::vector<RwStoredInterfaceEntry> untouched =
      RwFindUntouchedInterfaceEntries(object->GetSet(), interfaces.GetCategory(), "if-%d");
  // Uids given to untouched interfaces are dropped from the list. If "if-0" and "if-1" both got
  // one and just "if-1" was edited, the rules learn the uid of "if-1" alone.
  std::erase_if(givenUids, [&](const std::pair<CString, CString> &given) {
    return std::any_of(untouched.begin(), untouched.end(), [&](const RwStoredInterfaceEntry &entry) {
      return given.second == GetAttrString(entry.shown, NxAtom("uid"));
    });
  });
  TeachTargetsUids(object, givenUids);
  // The order of the next steps is fixed: the copy still contains the entries as they were loaded,
  // StoreInterfaceObjects replaces them with the edited objects, and then the untouched ones can
  // be found among these and exchanged for their stored form.
  object->AssignSet(copy);
  StoreInterfaceObjects(object->GetSet(), interfaces.GetCategory(), "if-%d", nullptr);
  RwPutBackUntouchedInterfaceEntries(object->GetSet(), untouched);
  StoreCertificateObjects(object->GetSet(), certificates.GetCategory(), Servers());
  // The second update runs on the finished set, after the one in TeachTargetsUids ran on the old
  // one, so that targets known by uid can follow a rename.
  if (CEditorHost *host = RwGetEditorHost())
    if (CNxRulesDoc *doc = host->GetRulesDoc())
      doc->UpdateInterfaceTargets(object);
  return RwEditResult(shown, adtr);
}

// ------------------------------------------------------------ networks

int RwEditNetwork(CNxObject *object)
{
  if (!object || !object->GetSet())
    return RW_EDIT_CANCEL;
  CNxObjectStore *store = Store();
  CNxObjectCategory *netobj = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  CNxPropertySheet sheet(590, nullptr, 0, RW_PERM_EVERYTHING);
  // The factory's page belongs to this function and is deleted on each way out after this point.
  // It may be null.
  CPropertyPage *general = g_networkPages ? g_networkPages(netobj) : nullptr;
  CHostAdtr nat(146, 144, nullptr);
  NxSet *copy = RwCopyObjectSet(object);
  if (!copy) {
    delete general;
    return RW_EDIT_CANCEL;
  }
  sheet.set = copy;
  RwKeepStored(RwEditsStoredObject(object), {&nat});
  // A page of another class is not added to the sheet, but is still deleted below.
  if (CNxPropertyPage *page = dynamic_cast<CNxPropertyPage *>(general)) {
    RwKeepStored(RwEditsStoredObject(object), {page});
    page->set = copy;
    sheet.AddPage(page);
  }
  nat.set = copy;
  if (!RwIsAppMode(RW_MODE_ROUTERS))
    sheet.AddPage(&nat);
  CString oldName = object->GetName();
  int answer = sheet.DoModal();
  // The pages are taken out of the sheet before they are destroyed, since the sheet outlives the
  // general page.
  sheet.RemovePage(&nat);
  if (general)
    sheet.RemovePage(general);
  delete general;
  if (answer != IDOK) {
    nxset_release(copy);
    return RW_EDIT_CANCEL;
  }
  // The sheet edits just the copy, so a new name shows as a difference between the two. A rename
  // is refused while the search reports a reference to the object, and the refusal drops the other
  // edits as well, because the whole copy is released.
  if (!oldName.IsEmpty() && strcmp(oldName, copy->Name().Text()) != 0) {
    NxSet *result = nxset_addref(new NxSet(NxAtom("")));
    result->Add(NxAtom("object_to_look_for"), object->GetSet());
    unsigned flags = FindObjectReferences(RwGetRuleBaseSource(), object, object->GetCategory(), 0, result, 0);
    if (flags & NXREF_OBJECT) {
      RwShowRenameRefusal(result, 61866, object, IDS_NETWORK_RENAME_IN_USE);
      nxset_release(result);
      nxset_release(copy);
      return RW_EDIT_CANCEL;
    }
    nxset_release(result);
  }
  // Both answers are worked out before AssignSet, after which there would be nothing left to
  // compare with.
  int shown = object->DiffersFrom(copy);
  int adtr = AdtrSettingsDiffer(object->GetSet(), copy);
  object->AssignSet(copy);
  return RwEditResult(shown, adtr);
}

// ------------------------------------------------------------ registration

void RwRegisterNetObjEditors()
{
  // The editors are passed by address, so they have to live as long as the registration; the
  // constants at file scope do.
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxHostNetObj), &kHostEditor);
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxNetworkNetObj), &kNetworkEditor);
  RwRegisterNetObjSheets();
  RwRegisterResourceGroupEditor();
}
