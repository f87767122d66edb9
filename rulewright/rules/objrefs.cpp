#include "rules/objrefs.h"

#include <cstring>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "common/nxencobj.h"

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxkeyobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxrefwalk.h"
#include "common/nxsrvrobj.h"
#include "common/nxusrobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/changeincopy.h"
#include "rules/editobject.h"
#include "rules/readback.h"
#include "rules/removeobjdlg.h"
#include "rules/ruleguard.h"
#include "rules/unanswered.h"
#include "rules/res/rwaddobjres.h"
#include "rules/res/rwanswerres.h"
#include "platform/core/cstring.h"
#include "platform/core/strtable.h"

namespace {

CRuleBaseSource *g_source = nullptr;

int IsRevertCopy(CRuleBase *base) { return base && base->GetName() == "_Active"; }

// The Install On cell of a rule, or null.
CRuleCell *InstallCell(CNxRuleGeneral *rule)
{
  if (dynamic_cast<CNxRuleAdTr *>(rule))
    return rule->GetCell(NXADTR_INSTALL);
  if (dynamic_cast<CNxRule *>(rule))
    return rule->GetCell(NXRULE_INSTALL);
  return nullptr;
}

int IsOnlyTarget(CRuleBase *base, CNxObject *object)
{
  for (int t = 0; t < base->GetTabCount(); ++t) {
    CRuleBaseTab *tab = base->GetTab(t);
    int count = tab->GetRuleCount();
    for (int row = 0; row < count; ++row) {
      CRuleCell *cell = InstallCell(tab->GetRule(row));
      if (cell && cell->GetCount() == 1 && cell->GetAt(0) == object)
        return 1;
    }
  }
  return 0;
}

void AddObjectEntry(NxSet *result, CNxObject *referrer)
{
  if (result && referrer && referrer->GetSet())
    result->Add(NxAtom("object"), referrer->GetSet());
}

// Whether the value of key (a plain name or a reference) names name.
int Names(NxSet *set, const NxAtom &key, const char *name)
{
  NxSet *value = set ? set->Find(key) : nullptr;
  if (!value)
    return 0;
  if (strcmp(value->Name().Text(), name) == 0)
    return 1;
  // A reference's target name comes without its "#_".
  const char *ref = GetRefName(set, key);
  return ref && *ref && strcmp(ref, name) == 0;
}

// The name a value stands for: a reference's target or the value's text.
const char *ValueName(NxSet *value)
{
  if (!value)
    return nullptr;
  if (AttrEquals(value, NxAtom("type"), "refobj")) {
    const char *ref = GetAttrString(value, NxAtom("refname"));
    return strlen(ref) >= 2 && ref[0] == '#' && ref[1] == '_' ? ref + 2 : ref;
  }
  return value->Name().Text();
}

bool NamesValue(NxSet *set, const NxAtom &key, const char *name)
{
  const char *target = ValueName(set ? set->Find(key) : nullptr);
  return target && name && *name && strcmp(target, name) == 0;
}

// Whether the value or one of its list elements names it.
bool Holds(NxSet *set, const NxAtom &key, const char *name)
{
  NxSet *value = set ? set->Find(key) : nullptr;
  if (!value || !name || !*name)
    return false;
  if (strcmp(ValueName(value), name) == 0)
    return true;
  for (int i = 0; i < value->Count(); ++i)
    if (value->KeyAt(i) == NxAtom("") && strcmp(ValueName(value->ValueAt(i)), name) == 0)
      return true;
  return false;
}

bool Is(NxSet *set, const NxAtom &key, const char *value)
{
  NxSet *found = set ? set->Find(key) : nullptr;
  return found && strcmp(found->Name().Text(), value) == 0;
}

// The keys the scans ask of every network object, made once rather than
// looked up in the atom table per object.
struct NetKeys {
  NxAtom type{"type"}, vendor{"vendor"}, gatewayCluster{"gateway_cluster"}, backupGateway{"backup_gateway"},
      authServer{"auth_server"}, remotePixs{"remote_pixs"}, remotePix{"remote_pix"}, internalIf{"internal_if"},
      encdomain{"encdomain"}, addAdtrRule{"add_adtr_rule"}, firewallingObj{"the_firewalling_obj"},
      farlinkPool{"ip_pool_farlink_allocation_name"}, servers{"servers"};
};
const NetKeys &Net()
{
  static const NetKeys keys;
  return keys;
}

bool IsA(CNxObject *object, const CRuntimeClass *cls)
{
  return object && object->IsKindOf(cls);
}

// The kinds of object that may be another's firewalling object in its
// automatic address translation (not the install-target query of the
// translation rules, which answers for one object by its attributes).
bool MayFirewallAutoAdtr(CNxObject *object)
{
  return IsA(object, RUNTIME_CLASS(CNxHostNetObj)) || IsA(object, RUNTIME_CLASS(CNxGatewayClusterNetObj)) || IsA(object, RUNTIME_CLASS(CNxRouterNetObj)) ||
         IsA(object, RUNTIME_CLASS(CNxSwitchNetObj)) || IsA(object, RUNTIME_CLASS(CNxBlackboxNetObj));
}

// The categories whose objects have names of their own: the object tables,
// the users and the keys. Every object that may name another is in one.
const int kNamedCategories[] = {NXCAT_NETOBJ,       NXCAT_USERS, NXCAT_SERVOBJ, NXCAT_RESOURCES, NXCAT_NETOBJ_ADTR,
                                NXCAT_SERVOBJ_ADTR, NXCAT_KEYS,  NXCAT_SERVERS, NXCAT_TIMEOBJ,   NXCAT_GRAPH};

// The referring-object checks, each over a category, and the walk over the
// references every object stores, run in one pass over the objects of the
// named categories, each object visited once for all of them (a category
// holds tens of thousands of objects). A check's hit sets its bit and, with
// a result set, adds the referrer (unless noEntry). An object that holds a
// reference no check named sets NXREF_OTHER; with a result set it is added
// too, after the checks' entries (as is one that only a noEntry check
// named: the removal names every object that refers to it). The entries go
// into the result check by check, in the order the checks were added, each
// check's in category order, then the others in category order.
class ReferrerChecks {
public:
  using Match = std::function<bool(NxSet *)>;
  // useText: how a refusal names the use (%1 the referrer), 0 for none.
  void Add(CNxObjectCategory *category, unsigned bit, bool noEntry, Match match, UINT useText = 0)
  {
    if (category)
      m_checks.push_back({category, bit, noEntry, std::move(match), {}, useText});
  }
  // With uses, each hit of a check that names its use adds that use, once.
  void CollectUses(std::vector<CString> *uses) { m_uses = uses; }
  // names: the names a reference may hold (the object's, and in rename
  // mode its former one); self is never its own referrer.
  void Run(CNxObjectStore *store, CNxObject *self, const std::vector<const char *> &names, NxSet *result,
           unsigned &flags)
  {
    std::unordered_set<NxSet *> seen;
    std::vector<NxSet *> others;
    std::vector<Check *> here;
    for (int index : kNamedCategories) {
      CNxObjectCategory *category = store->GetCategory(index);
      here.clear();
      for (Check &check : m_checks)
        if (check.category == category)
          here.push_back(&check);
      for (POSITION pos = category->GetStartPosition(); pos;) {
        CNxObject *referrer = nullptr;
        category->GetNextObject(pos, referrer);
        NxSet *set = referrer ? referrer->GetSet() : nullptr;
        if (!set || referrer == self || set == self->GetSet() || !seen.insert(set).second)
          continue;
        bool matched = false, listed = false;
        for (Check *check : here) {
          if (!check->match(set))
            continue;
          flags |= check->bit;
          matched = true;
          if (m_uses && check->useText)
            AddUse(check->useText, set->Name().Text());
          if (!check->noEntry) {
            listed = true;
            if (result)
              check->hits.push_back(set);
          }
        }
        if (listed)
          continue;
        bool holds = false;
        for (const char *name : names)
          holds = holds || NxHoldsReferenceTo(set, name);
        if (!holds)
          continue;
        if (!matched)
          flags |= NXREF_OTHER;
        if (result)
          others.push_back(set);
      }
    }
    if (!result)
      return;
    for (const Check &check : m_checks)
      for (NxSet *set : check.hits)
        result->Add(NxAtom("object"), set);
    for (NxSet *set : others)
      result->Add(NxAtom("object"), set);
  }

private:
  struct Check {
    CNxObjectCategory *category;
    unsigned bit;
    bool noEntry;
    Match match;
    std::vector<NxSet *> hits;
    UINT useText;
  };
  void AddUse(UINT useText, const char *referrer)
  {
    CString use;
    AfxFormatString1(use, useText, referrer);
    for (const CString &known : *m_uses)
      if (known == use)
        return;
    m_uses->push_back(use);
  }
  std::vector<Check> m_checks;
  std::vector<CString> *m_uses = nullptr;
};

}  // namespace

void RwSetRuleBaseSource(CRuleBaseSource *source) { g_source = source; }
CRuleBaseSource *RwGetRuleBaseSource() { return g_source; }

namespace {

// The flags only the rule bases give.
constexpr unsigned kRuleFlags = NXREF_RULE | NXREF_SELECTED | NXREF_ONLY_TARGET | NXREF_COMPOUND;

// Rules, the only-target mark and compound services.
unsigned ScanRuleBases(CRuleBaseSource *source, CNxObject *object, int includeRevertCopies, NxSet *result)
{
  unsigned flags = 0;
  for (int kind = 0; source && kind < 3; ++kind) {
    int count = source->GetRuleBaseCount(kind);
    CRuleBase *selected = source->GetSelectedRuleBase(kind);
    bool ruleHit = false, compoundHit = false;
    for (int i = 0; i < count; ++i) {
      CRuleBase *base = source->GetRuleBaseAt(kind, i);
      if (!base || (IsRevertCopy(base) && !includeRevertCopies))
        continue;
      if ((result || !ruleHit) && base->FindObjectUse(object, result)) {
        ruleHit = true;
        flags = (flags & ~0x3u) | (base == selected ? 0x3u : NXREF_RULE);
      }
      if (!(flags & NXREF_ONLY_TARGET) && (kind == 0 ? IsOnlyTarget(base, object) : base->IsOnlyInstallTarget(object)))
        flags |= NXREF_ONLY_TARGET;
      if ((result || !compoundHit) && base->FindCompoundServiceUse(object, result)) {
        compoundHit = true;
        flags |= NXREF_COMPOUND;
      }
    }
  }
  return flags;
}

}  // namespace

unsigned FindActionUsesNeeding(CRuleBaseSource *source, const char *name, const char *need, NxSet *result)
{
  unsigned flags = 0;
  if (!source || !name || !*name || !need)
    return 0;
  CRuleBase *selected = source->GetSelectedRuleBase(0);
  for (int i = 0; i < source->GetRuleBaseCount(0); ++i) {
    CRuleBase *base = source->GetRuleBaseAt(0, i);
    if (!base || IsRevertCopy(base) || !base->FindActionNeeding(name, need, result))
      continue;
    flags |= base == selected ? 0x3u : NXREF_RULE;
  }
  return flags;
}

namespace {
// The objects that refer to object under name (or, when given, oldName): its
// flags, and with result its "object" entries; with uses, how a refusal
// names each use found.
unsigned ScanReferrers(CNxObject *object, const char *name, const char *oldName, NxSet *result,
                       std::vector<CString> *uses = nullptr);
}  // namespace

unsigned FindObjectReferences(CRuleBaseSource *source, CNxObject *object, CNxObjectCategory *category,
                              int includeRevertCopies, NxSet *result, int renameMode)
{
  if (!object)
    return 0;
  const char *name = object->GetName();
  const char *oldName = renameMode ? GetRefName(object->GetSet(), NxAtom("#oldname")) : nullptr;
  if (oldName && strncmp(oldName, "#_", 2) == 0)
    oldName += 2;

  unsigned flags = ScanRuleBases(source, object, includeRevertCopies, result);

  // Groups of the category.
  if (category) {
    CNxObject *member = nullptr;
    for (POSITION pos = category->GetStartPosition(); pos;) {
      category->GetNextObject(pos, member);
      auto *group = dynamic_cast<CNxGroupObj *>(member);
      if (!group || group == object || !group->GetMembers().Find(object))
        continue;
      flags |= NXREF_GROUP;
      AddObjectEntry(result, group);
      if (!result)
        break;
    }
  }

  return (flags | ScanReferrers(object, name, oldName, result)) & 0xFFFF;
}

namespace {

unsigned ScanReferrers(CNxObject *object, const char *name, const char *oldName, NxSet *result,
                       std::vector<CString> *uses)
{
  // Objects that refer to it: the checks by what the object is, and every
  // reference to it that an object stores.
  CNxObjectStore *store = GetObjectStore();
  if (!store || !object || !name)
    return 0;
  unsigned flags = 0;
  CNxObjectCategory *netobj = store->GetCategory(NXCAT_NETOBJ);
  CNxObjectCategory *servers = store->GetCategory(NXCAT_SERVERS);
  CNxObjectCategory *users = store->GetCategory(NXCAT_USERS);
  CNxObjectCategory *resources = store->GetCategory(NXCAT_RESOURCES);
  bool host = IsA(object, RUNTIME_CLASS(CNxHostNetObj));
  bool network = IsA(object, RUNTIME_CLASS(CNxNetworkNetObj));
  bool group = IsA(object, RUNTIME_CLASS(CNxGroupObj));
  const NetKeys &k = Net();
  ReferrerChecks checks;
  auto ciscoBox = [&](NxSet *set) { return Is(set, k.type, "blackbox") && Is(set, k.vendor, "cisco"); };

  if (host)
    checks.Add(servers, NXREF_OBJECT, false,
               [&](NxSet *s) { return NamesValue(s, "server", name) || NamesValue(s, "backup_server", name); });
  if (IsA(object, RUNTIME_CLASS(CNxMachinesRangeNetObj)) || network || group)
    checks.Add(netobj, NXREF_OBJECT, false, [&](NxSet *s) { return NamesValue(s, k.farlinkPool, name); },
               IDS_USE_FARLINK_POOL);
  if (IsA(object, RUNTIME_CLASS(CNxGatewayClusterNetObj)) || host)
    checks.Add(netobj, NXREF_OBJECT, false,
               [&](NxSet *s) { return NamesValue(s, k.gatewayCluster, name) || NamesValue(s, k.backupGateway, name); });
  if (host)
    checks.Add(netobj, NXREF_OBJECT, false, [&](NxSet *s) { return ciscoBox(s) && NamesValue(s, k.authServer, name); });
  if (IsA(object, RUNTIME_CLASS(CNxBlackboxNetObj)))
    checks.Add(netobj, NXREF_OBJECT, false, [&](NxSet *s) {
      NxSet *list = s->Find(k.remotePixs);
      for (int i = 0; ciscoBox(s) && list && i < list->Count(); ++i)
        if (NamesValue(list->ValueAt(i), k.remotePix, name))
          return true;
      return false;
    });
  if (network) {
    checks.Add(netobj, NXREF_OBJECT, false, [&](NxSet *s) {
      NxSet *list = s->Find(k.internalIf);
      for (int i = 0; ciscoBox(s) && list && i < list->Count(); ++i)
        if (strcmp(ValueName(list->ValueAt(i)), name) == 0)
          return true;
      return false;
    }, IDS_USE_CISCO_INTERNAL);
    checks.Add(netobj, NXREF_OBJECT, true,
               [&](NxSet *s) { return Is(s, k.type, "gateway") && NamesValue(s, k.encdomain, name); },
               IDS_USE_ENCRYPTION_DOMAIN);
  }
  if (object->GetCategory() == store->GetCategory(NXCAT_SERVOBJ) && !group)
    checks.Add(servers, NXREF_OBJECT, false, [&](NxSet *s) {
      return NamesValue(s, "service", name) || (oldName && NamesValue(s, "service", oldName));
    });
  if (group)
    checks.Add(servers, NXREF_OBJECT, false, [&](NxSet *s) {
      return Holds(s, "auth_user_group", name) || (oldName && NamesValue(s, "auth_user_group", oldName));
    }, IDS_USE_AUTH_USER_GROUP);
  bool serverGroup = group && object->GetCategory() == servers;
  if (IsA(object, RUNTIME_CLASS(CNxRadiusObj)) || serverGroup)
    checks.Add(users, NXREF_RADIUS_USER, false, [&](NxSet *s) { return NamesValue(s, "radius_server", name); });
  if (IsA(object, RUNTIME_CLASS(CNxTacacsObj)) || serverGroup)
    checks.Add(users, NXREF_TACACS_USER, false, [&](NxSet *s) { return NamesValue(s, "tacacs_server", name); });
  if (IsA(object, RUNTIME_CLASS(CNxLdapAuObj)))
    checks.Add(users, NXREF_EXTERNAL_GROUP, false,
               [&](NxSet *s) { return Is(s, "type", "extusrgroup") && NamesValue(s, "au", name); });
  if (IsA(object, RUNTIME_CLASS(CNxCvpObj)))
    checks.Add(resources, NXREF_OBJECT, false, [&](NxSet *s) {
      return NamesValue(s, "av_server", name) || NamesValue(s->Find(NxAtom("response")), "av_server", name);
    });
  if (IsA(object, RUNTIME_CLASS(CNxUfpSrvrObj)))
    checks.Add(resources, NXREF_OBJECT, false, [&](NxSet *s) { return NamesValue(s, "ufpserver", name); });
  if (object->GetRuntimeClass() == RUNTIME_CLASS(CNxUserTemplateObj))
    checks.Add(servers, NXREF_OBJECT, false, [&](NxSet *s) {
      return Is(s, "type", "ldap_au") &&
             (NamesValue(s, "default_template", name) || (oldName && NamesValue(s, "default_template", oldName)));
    });
  // A logical server balances a group or one host; each such server is
  // listed, so that a removal names what would be left without servers.
  if (group || host)
    checks.Add(netobj, NXREF_OBJECT, false,
               [&](NxSet *s) { return Is(s, k.type, "logical") && NamesValue(s, k.servers, name); },
               IDS_USE_LOGICAL_SERVER);
  if (MayFirewallAutoAdtr(object))
    checks.Add(netobj, NXREF_OBJECT, false,
               [&](NxSet *s) { return Is(s, k.addAdtrRule, "true") && NamesValue(s, k.firewallingObj, name); },
               IDS_USE_FIREWALLING_OBJECT);
  if (group || network)
    checks.Add(netobj, NXREF_OBJECT, false, [&](NxSet *s) {
      NxSet *domain = s->Find(k.encdomain);
      for (int i = 0; domain && i < domain->Count(); ++i)
        if (AttrEquals(domain->ValueAt(i), NxAtom("type"), "refobj") &&
            strcmp(ValueName(domain->ValueAt(i)), name) == 0)
          return true;
      return false;
    }, IDS_USE_ENCRYPTION_DOMAIN);
  std::vector<const char *> names{name};
  if (oldName && *oldName)
    names.push_back(oldName);
  checks.CollectUses(uses);
  checks.Run(store, object, names, result, flags);
  return flags;
}

}  // namespace

unsigned FindObjectReferencesWithRevertCopies(CRuleBaseSource *source, CNxObject *object, unsigned flagsWithout)
{
  if (!object)
    return 0;
  return ScanRuleBases(source, object, 1, nullptr) | (flagsWithout & ~kRuleFlags & 0xFFFF);
}

void RemoveObjectReferences(CRuleBaseSource *source, CNxObject *object, CNxObjectCategory *category, unsigned what)
{
  if (!object)
    return;
  // A gateway with IKE leaves its peers: each drops the secret it shared with
  // it, on the server and in its own list. A removal the manager sends has
  // done so already, as parts of its change (RwRemoveObjectOnServer), and
  // finds no peer left here.
  if (GetSession() && object->GetSet() && HasAttr(object->GetSet(), NxAtom("isakmpkeymanager"))) {
    CNxEncryptISAKMPMachineObj scheme;
    scheme.AttachSet(nxset_copy(object->GetSet(), -1));
    scheme.QueueSharedKeyRemovals();
    scheme.SendSharedKeyChanges();
  }
  if (what & NXREF_RULE) {
    for (int kind = 0; source && kind < 3; ++kind) {
      CRuleBase *selected = source->GetSelectedRuleBase(kind);
      int removed = 0;
      bool shownChanged = false;
      for (int i = 0; i < source->GetRuleBaseCount(kind); ++i)
        if (CRuleBase *base = source->GetRuleBaseAt(kind, i)) {
          int here = base->RemoveObject(object);
          removed += here;
          shownChanged |= here > 0 && base == selected;
        }
      if (removed)
        source->SetKindModified(kind);
      if (shownChanged)
        source->SelectedRulesChanged(kind);
      if (selected)
        selected->RemoveObjectFromClipboard(object);
    }
  }
  if ((what & NXREF_GROUP) && category) {
    CNxObject *member = nullptr;
    for (POSITION pos = category->GetStartPosition(); pos;) {
      category->GetNextObject(pos, member);
      auto *group = dynamic_cast<CNxGroupObj *>(member);
      if (!group || group == object)
        continue;
      CObList &members = group->GetMembers();
      bool changed = false;
      while (POSITION at = members.Find(object)) {
        members.RemoveAt(at);
        changed = true;
      }
      if (!changed)
        continue;
      group->StoreMembers();
      // Against a server the group is sent without it, or the server's group
      // (All Users too) would go on naming what is gone; a late refusal's
      // take-back names it in its box.
      if (GetSession())
        CRwSentByTakeBack::Note(group->SaveToServer() != 0, RwAnswerText(IDS_PART_UPDATE_OF, group->GetName()));
    }
  }
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  if (store->m_copyBufferA == object)
    store->SetCopyBufferA(nullptr);
  if (store->m_copyBufferB == object)
    store->SetCopyBufferB(nullptr);
  // The users that named it as their server lose it, in the users file and
  // on the server alike; so do the lists of plain names (a removed user
  // group leaves its users' groups).
  CNxObjectCategory *users = store->GetCategory(NXCAT_USERS);
  CNxObject *user = nullptr;
  bool touched = false;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    users->GetNextObject(pos, user);
    if (user == object || !RwUserLeavesObject(user->GetSet(), object->GetName()))
      continue;
    touched = true;
    CRwSentByTakeBack::Note(user->SaveToServer() != 0, RwAnswerText(IDS_PART_UPDATE_OF, user->GetName()));
  }
  if (touched) {
    users->SetModified(1);
    store->SetObjectsModified(1);
  }
}

bool RwUserLeavesObject(NxSet *user, const char *name)
{
  if (!user || !name || !*name)
    return false;
  bool hit = false;
  for (const char *key : {"radius_server", "tacacs_server"})
    if (Names(user, key, name)) {
      RemoveAttr(user, NxAtom(key));
      hit = true;
    }
  return NxDropFromNamingLists(user, name) > 0 || hit;
}

namespace {

// The user groups that held a renamed user (or group) by its old name: a
// group's set names its members, and the users file and the server keep
// only that. Each group's set names it anew; against a server each changed
// group is sent, or the server's groups would go on naming a user it no
// longer has.
// stopped: set when send stopped the following.
int RenameUserGroupMembers(CNxObjectCategory *users, CNxObject *object, const char *oldName, const char *newName,
                           const RwReferrerSend &send, bool &stopped)
{
  int changed = 0;
  bool touched = false;
  CNxObject *entry = nullptr;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    users->GetNextObject(pos, entry);
    auto *group = DYNAMIC_DOWNCAST(CNxUserGroupObj, entry);
    if (!group || group == object || DYNAMIC_DOWNCAST(CNxExternalUserGroupObj, entry))
      continue;
    // Its set as it was, for a change that may take it back.
    NxSet *was = send && group->GetSet() ? nxset_addref(nxset_copy(group->GetSet(), -1)) : nullptr;
    const bool renamed = group->RenameMemberElements(oldName, newName) != 0;
    bool goOn = true;
    // Sent only when the group knows its members (its set is written from
    // them): a group not read whole would go to the server emptied.
    if (renamed && GetSession() && group->GetMembers().Find(object)) {
      if (send && was)
        goOn = send(group, was, [group] { return group->SaveToServer() != 0; });
      else
        group->SaveToServer();
    }
    if (was)
      nxset_release(was);
    if (!renamed)
      continue;
    touched = true;
    ++changed;
    if (!goOn) {
      stopped = true;
      break;
    }
  }
  if (touched)
    users->SetModified(1);
  return changed;
}

// A manual IPsec rule names its key by the SPI, in its encryption action's
// settings: the security rules of every rule base (the revert copies too,
// so that declining the save does not bring back a key the server no longer
// keeps) and the rule on the clipboard name it anew.
int RenameKeyInRules(CRuleBaseSource *source, const char *oldName, const char *newName)
{
  static const NxAtom key("manual.SPI");
  auto follow = [&](CNxRuleGeneral *rule) {
    auto *security = dynamic_cast<CNxRule *>(rule);
    CRuleCell *action = security ? security->GetCell(NXRULE_ACTION) : nullptr;
    int hit = 0;
    for (int i = 0; action && i < action->GetCount(); ++i) {
      NxSet *settings = action->GetAt(i) ? action->GetAt(i)->GetSet() : nullptr;
      if (settings && HasAttr(settings, key) && strcmp(GetAttrString(settings, key), oldName) == 0) {
        SetAttrString(settings, key, newName);
        hit = 1;
      }
    }
    return hit;
  };
  int changed = 0;
  for (int i = 0; source && i < source->GetRuleBaseCount(0); ++i) {
    auto *base = dynamic_cast<CNxRuleBase *>(source->GetRuleBaseAt(0, i));
    CRuleBaseTab *tab = base ? base->GetSecurityTab() : nullptr;
    for (int row = 0; tab && row < tab->GetRuleCount(); ++row)
      changed += follow(tab->GetRule(row));
  }
  if (changed)
    source->SetKindModified(0);
  follow(CNxRuleBase::GetClipboardRule(0));
  return changed;
}

}  // namespace

int RenameObjectReferences(CNxObject *object, CNxObjectCategory *category, const char *oldName, std::string *refused,
                           const RwReferrerSend &send)
{
  CNxObjectStore *store = GetObjectStore();
  if (!object || !store || !oldName || !*oldName)
    return 0;
  const char *newName = object->GetName();
  if (!newName || !*newName || strcmp(oldName, newName) == 0)
    return 0;
  // A take-back's rename, under the guard of the rules' meaning: the rules
  // that name the object mean what they did.
  RwGuardFollowsRename(object, oldName);
  int changed = 0;
  bool stopped = false;
  if (category && category == store->GetCategory(NXCAT_USERS))
    changed += RenameUserGroupMembers(category, object, oldName, newName, send, stopped);
  if (IsA(object, RUNTIME_CLASS(CNxSpiKeyObj)))
    changed += RenameKeyInRules(RwGetRuleBaseSource(), oldName, newName);
  std::unordered_set<NxSet *> seen;
  for (int index : kNamedCategories) {
    if (stopped)
      return changed;
    CNxObjectCategory *referrers = store->GetCategory(index);
    bool touched = false;
    CNxObject *referrer = nullptr;
    for (POSITION pos = referrers->GetStartPosition(); pos && !stopped;) {
      referrers->GetNextObject(pos, referrer);
      NxSet *set = referrer ? referrer->GetSet() : nullptr;
      if (!set || referrer == object || set == object->GetSet() || !seen.insert(set).second)
        continue;
      // What the editor may not change keeps the old name; the warning
      // after the rename says so.
      if (IsObjectReadOnly(referrer))
        continue;
      // Its set as it was, for a change that may take it back.
      NxSet *was = send ? nxset_addref(nxset_copy(set, -1)) : nullptr;
      // The references and the plain names alike (the one table of where
      // a stored object names another).
      int hits = NxRetargetReferences(set, oldName, newName);
      if (!hits) {
        if (was)
          nxset_release(was);
        continue;
      }
      touched = true;
      ++changed;
      if (was) {
        stopped = !send(referrer, was, [referrer] { return referrer->SaveToServer() != 0; });
        nxset_release(was);
        continue;
      }
      // Refused (not merely unanswered), the referrer keeps the old name on
      // the server: the caller may take the rename back.
      if (!referrer->SaveToServer() && refused && refused->empty() && GetSession() &&
          !GetSession()->IsRunUnanswered())
        *refused = referrer->GetName();
    }
    if (touched)
      referrers->SetModified(1);
  }
  if (stopped)
    return changed;
  // The elements the rule cells own, in every rule base of every kind (the
  // revert copies too, so that declining the save brings back no name that
  // is gone).
  if (CRuleBaseSource *source = RwGetRuleBaseSource())
    for (int kind = 0; kind < 3; ++kind) {
      int here = 0;
      for (int i = 0; i < source->GetRuleBaseCount(kind); ++i)
        if (CRuleBase *base = source->GetRuleBaseAt(kind, i))
          for (int t = 0; t < base->GetTabCount(); ++t)
            here += base->GetTab(t)->RetargetReferences(oldName, newName);
      // The rows that show the new name are laid out and painted again.
      if (here) {
        source->SetKindModified(kind);
        source->SelectedRulesChanged(kind);
      }
      changed += here;
    }
  if (changed)
    store->SetObjectsModified(1);
  return changed;
}

void RwShowRenameFollowed(CRwChangesInCopy &copy, CNxObject *object, const char *oldName)
{
  CNxObjectStore *store = GetObjectStore();
  const char *newName = object ? object->GetName() : nullptr;
  if (!store || !oldName || !*oldName || !newName || !*newName || strcmp(oldName, newName) == 0)
    return;
  for (int index : kNamedCategories) {
    CNxObjectCategory *referrers = store->GetCategory(index);
    CNxObject *referrer = nullptr;
    for (POSITION pos = referrers ? referrers->GetStartPosition() : nullptr; pos;) {
      referrers->GetNextObject(pos, referrer);
      NxSet *set = referrer ? referrer->GetSet() : nullptr;
      if (!set || referrer == object || set == object->GetSet() || IsObjectReadOnly(referrer))
        continue;
      NxSet *renamed = nxset_addref(nxset_copy(set, -1));
      if (NxRetargetReferences(renamed, oldName, newName) > 0)
        copy.Show(referrer, renamed);
      nxset_release(renamed);
    }
  }
}

unsigned FindUnfollowedReferences(CNxObject *object, const char *oldName)
{
  if (!object || !oldName || !*oldName || strcmp(oldName, object->GetName()) == 0)
    return 0;
  return ScanReferrers(object, oldName, nullptr, nullptr) &
         (NXREF_OBJECT | NXREF_OTHER | NXREF_RADIUS_USER | NXREF_TACACS_USER | NXREF_EXTERNAL_GROUP);
}

namespace {

std::vector<std::pair<const CRuntimeClass *, unsigned>> &UnfollowedMessages()
{
  static std::vector<std::pair<const CRuntimeClass *, unsigned>> messages;
  return messages;
}

}  // namespace

void RwSetUnfollowedRenameMessage(const CRuntimeClass *cls, unsigned messageId)
{
  for (auto &entry : UnfollowedMessages())
    if (entry.first == cls) {
      entry.second = messageId;
      return;
    }
  UnfollowedMessages().emplace_back(cls, messageId);
}

unsigned RwUnfollowedRenameMessage(CNxObject *object)
{
  for (const auto &entry : UnfollowedMessages())
    if (object && object->GetRuntimeClass() == entry.first)
      return entry.second;
  return 233;
}

int AdtrSettingsDiffer(NxSet *oldSet, NxSet *newSet)
{
  bool a = Is(oldSet, "add_adtr_rule", "true");
  bool b = Is(newSet, "add_adtr_rule", "true");
  if (a != b)
    return 1;
  if (!a)
    return 0;
  auto method = [](NxSet *set) {
    const char *m = GetAttrString(set, NxAtom("netobj_adtr_method"));
    return strcmp(m, "adtr_static") == 0 ? 1 : strcmp(m, "adtr_hide") == 0 ? 2 : 0;
  };
  if (method(oldSet) != method(newSet))
    return 1;
  if (strcmp(GetAttrString(oldSet, NxAtom("type")), GetAttrString(newSet, NxAtom("type"))) != 0)
    return 1;
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *netobj = store ? store->GetCategory(NXCAT_NETOBJ) : nullptr;
  auto firewalling = [&](NxSet *set) -> CNxObject * {
    const char *target = ValueName(set->Find(NxAtom("the_firewalling_obj")));
    return target && netobj ? netobj->Lookup(target) : nullptr;
  };
  return firewalling(oldSet) != firewalling(newSet) ? 1 : 0;
}

CString RwRenameRefusalText(CNxObject *object, unsigned messageId, unsigned usesMessageId)
{
  RwAddObjectManagerResources();
  std::vector<CString> uses;
  if (object && usesMessageId)
    ScanReferrers(object, object->GetName(), nullptr, nullptr, &uses);
  CString text;
  if (uses.empty()) {
    AfxLoadString(messageId, text);
    return text;
  }
  CString named, joint;
  AfxLoadString(IDS_USE_AND, joint);
  for (size_t i = 0; i < uses.size(); ++i) {
    if (i > 0)
      named += i + 1 == uses.size() ? joint : CString(", ");
    named += uses[i];
  }
  AfxFormatString1(text, usesMessageId, named);
  return text;
}

void RwShowRenameRefusal(NxSet *result, unsigned messageId, CNxObject *object, unsigned usesMessageId)
{
  // All that was typed is aborted: from here on it is not the person's
  // work, and a copy of the unsaved work written while this stands (a lost
  // connection, an end signal) holds the object as it was.
  CRefusableEdit::OkRefusedByTheEditor(object);
  CRemoveObjectDlg dialog(result, messageId, 0, 0, 1, nullptr);
  if (object && usesMessageId)
    dialog.SetMessage(RwRenameRefusalText(object, messageId, usesMessageId));
  dialog.DoModal();
}

CRwRuleMarks::CRwRuleMarks()
{
  if (CRuleBaseSource *source = RwGetRuleBaseSource()) {
    for (int kind = 0; kind < 3; ++kind)
      m_was[kind] = source->IsKindModified(kind);
    m_taken = true;
  }
}

void CRwRuleMarks::PutBack() const
{
  CRuleBaseSource *source = RwGetRuleBaseSource();
  if (!m_taken || !source || RwRunningLateWork())
    return;
  for (int kind = 0; kind < 3; ++kind)
    source->PutKindModified(kind, m_was[kind]);
}
