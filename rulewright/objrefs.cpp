/*
 * Answers where an object is used by searching the document's rule bases, then the groups of a
 * given category, then the stored objects that refer to others by name. FindObjectReferences
 * decides from the object's class or category which attributes could point to it and runs Scan for
 * each such relation, gathering bits in one flag word and referrers in the optional result set.
 * ValueName makes references and plain names comparable, and the matching helpers build on it.
 * AdtrSettingsDiffer stands apart and compares two states of one object's translation settings.
 */
#include "objrefs.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsrvrobj.h"
#include "common/nxusrobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rulesdoc.h"
#include "rulewright/model/rulebase.h"

namespace {

// The name a value stands for: a reference's target or the value's text.
const char *ValueName(NxSet *value)
{
  if (!value)
    return nullptr;
  if (AttrEquals(value, NxAtom("type"), "refobj")) {
    const char *ref = GetAttrString(value, NxAtom("refname"));
    // A refname of "#_gw1" yields "gw1"; one without the "#_" prefix is returned whole. The result
    // points into the set's own text, so it must not outlive the value.
    return strlen(ref) >= 2 && ref[0] == '#' && ref[1] == '_' ? ref + 2 : ref;
  }
  return value->Name().Text();
}

// Compares one attribute only. A missing set, a missing attribute or an empty name is no match, so
// an unnamed object never counts as used through it.
bool Names(NxSet *set, const char *key, const char *name)
{
  const char *target = ValueName(set ? set->Find(NxAtom(key)) : nullptr);
  return target && name && *name && strcmp(target, name) == 0;
}

// Whether the value or one of its list elements names it.
bool Holds(NxSet *set, const char *key, const char *name)
{
  NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
  if (!value || !name || !*name)
    return false;
  // The value may itself be the reference, or a list whose elements are references, so its own
  // name is tried before the elements.
  if (strcmp(ValueName(value), name) == 0)
    return true;
  for (int i = 0; i < value->Count(); ++i)
    if (value->KeyAt(i) == NxAtom("") && strcmp(ValueName(value->ValueAt(i)), name) == 0)
      return true;
  return false;
}

// HasAttr comes first so that a missing attribute is no match, whatever GetAttrString returns for
// it.
bool Is(NxSet *set, const char *key, const char *value)
{
  return set && HasAttr(set, NxAtom(key)) && strcmp(GetAttrString(set, NxAtom(key)), value) == 0;
}

// IsKindOf also accepts derived classes, so a check on a base class covers its descendants.
bool IsA(CNxObject *object, const CRuntimeClass *cls)
{
  return object && object->IsKindOf(cls);
}

bool IsAdtrInstallTarget(CNxObject *object)
{
  return IsA(object, RUNTIME_CLASS(CNxHostNetObj)) || IsA(object, RUNTIME_CLASS(CNxGatewayClusterNetObj)) || IsA(object, RUNTIME_CLASS(CNxRouterNetObj)) ||
         IsA(object, RUNTIME_CLASS(CNxSwitchNetObj)) || IsA(object, RUNTIME_CLASS(CNxBlackboxNetObj));
}

// One referring-object check over a category: every hit sets the bit and,
// with a result set, adds the referrer (unless noEntry, which stops at the
// first hit). Without a result set a check stops at its first hit.
template <class Match>
void Scan(CNxObjectCategory *category, NxSet *result, int bit, bool noEntry, int &flags, Match match)
{
  if (!category)
    return;
  POSITION pos = category->GetStartPosition();
  while (pos) {
    CNxObject *referrer = nullptr;
    category->GetNextObject(pos, referrer);
    NxSet *set = referrer ? referrer->GetSet() : nullptr;
    // Matchers run only on a non-null set, which is why the lambdas passed in use theirs without a
    // test.
    if (!set || !match(set))
      continue;
    flags |= bit;
    if (noEntry || !result)
      return;
    result->Add(NxAtom("object"), set);
  }
}

}  // namespace

// The category argument serves only the group search; the later scans take their categories from
// the object store. A null object has no uses and gives 0.
int FindObjectReferences(CNxRulesDoc *doc, CNxObject *object, CNxObjectCategory *category, int includeRevertCopies,
                         NxSet *result, int renameMode)
{
  if (!object)
    return 0;
  int flags = 0;
  if (doc) {
    for (int kind = 0; kind < CNxRulesDoc::kKinds; ++kind) {
      bool stop = false;
      for (int i = 0; i < doc->GetRuleBaseCount(kind) && !stop; ++i) {
        CRuleBase *base = doc->GetRuleBase(i, kind);
        if (!base || (!includeRevertCopies && base->GetName() == "_Active"))
          continue;
        if (base->FindObjectUse(object, result)) {
          // The low two bits are replaced, not accumulated. A hit in a selected rule base gives
          // 0x3; a later hit in an unselected one of another kind turns that into 0x2.
          flags = (flags & ~0x3) | (base == doc->GetSelected(kind) ? 0x3 : 0x2);
          // Without a result set one hit per kind settles the answer. With one, the search goes on
          // so that FindObjectUse sees the remaining rule bases too.
          stop = !result;
        }
      }
    }
    // A pass of its own, because a hit here sets a separate bit and must leave the low two bits as
    // the first pass left them.
    for (int kind = 0; kind < CNxRulesDoc::kKinds; ++kind) {
      bool stop = false;
      for (int i = 0; i < doc->GetRuleBaseCount(kind) && !stop; ++i) {
        CRuleBase *base = doc->GetRuleBase(i, kind);
        if (!base || (!includeRevertCopies && base->GetName() == "_Active"))
          continue;
        if (base->FindCompoundServiceUse(object, result)) {
          flags |= RW_REF_COMPOUND;
          stop = !result;
        }
      }
    }
  }
  if (category) {
    POSITION pos = category->GetStartPosition();
    while (pos) {
      CNxObject *candidate = nullptr;
      category->GetNextObject(pos, candidate);
      CNxGroupObj *group = DYNAMIC_DOWNCAST(CNxGroupObj, candidate);
      // The object itself is skipped, since a group being checked may belong to the very category
      // that is searched.
      if (!group || group == object || group->GetMembers().Find(object) == nullptr)
        continue;
      flags |= RW_REF_GROUPS;
      if (result)
        result->Add(NxAtom("object"), group->GetSet());
    }
  }

  CNxObjectStore *store = GetObjectStore();
  // The scans below need the store; without it the answer is what the rule bases and groups gave.
  if (!store)
    return flags & 0xFFFF;
  CNxObjectCategory *netobj = store->GetCategory(NXCAT_NETOBJ);
  CNxObjectCategory *servers = store->GetCategory(NXCAT_SERVERS);
  CNxObjectCategory *users = store->GetCategory(NXCAT_USERS);
  CNxObjectCategory *resources = store->GetCategory(NXCAT_RESOURCES);
  const char *name = object->GetName();
  NxSet *own = object->GetSet();
  // Stays null outside rename mode or when no "#oldname" is kept, and the matchers test it before
  // use.
  const char *oldName = renameMode ? ValueName(own ? own->Find(NxAtom("#oldname")) : nullptr) : nullptr;
  bool host = IsA(object, RUNTIME_CLASS(CNxHostNetObj));
  bool network = IsA(object, RUNTIME_CLASS(CNxNetworkNetObj));
  bool group = IsA(object, RUNTIME_CLASS(CNxGroupObj));
  auto ciscoBox = [&](NxSet *set) { return Is(set, "type", "blackbox") && Is(set, "vendor", "cisco"); };

  if (host)
    Scan(servers, result, RW_REF_OBJECTS, false, flags,
         [&](NxSet *s) { return Names(s, "server", name) || Names(s, "backup_server", name); });
  if (IsA(object, RUNTIME_CLASS(CNxMachinesRangeNetObj)) || network || group)
    Scan(netobj, result, RW_REF_OBJECTS, false, flags,
         [&](NxSet *s) { return Names(s, "ip_pool_farlink_allocation_name", name); });
  if (IsA(object, RUNTIME_CLASS(CNxGatewayClusterNetObj)) || host)
    Scan(netobj, result, RW_REF_OBJECTS, false, flags,
         [&](NxSet *s) { return Names(s, "gateway_cluster", name) || Names(s, "backup_gateway", name); });
  if (host)
    Scan(netobj, result, RW_REF_OBJECTS, false, flags,
         [&](NxSet *s) { return ciscoBox(s) && Names(s, "auth_server", name); });
  if (IsA(object, RUNTIME_CLASS(CNxBlackboxNetObj)))
    Scan(netobj, result, RW_REF_OBJECTS, false, flags, [&](NxSet *s) {
      // Each element of "remote_pixs" is a set with its own "remote_pix" reference, so the name is
      // looked up one level down.
      NxSet *list = s->Find(NxAtom("remote_pixs"));
      for (int i = 0; ciscoBox(s) && list && i < list->Count(); ++i)
        if (Names(list->ValueAt(i), "remote_pix", name))
          return true;
      return false;
    });
  if (network) {
    Scan(netobj, result, RW_REF_OBJECTS, false, flags, [&](NxSet *s) {
      // Here the elements of "internal_if" are themselves the references, so ValueName is applied
      // to them directly.
      NxSet *list = s->Find(NxAtom("internal_if"));
      for (int i = 0; ciscoBox(s) && list && i < list->Count(); ++i)
        if (strcmp(ValueName(list->ValueAt(i)), name) == 0)
          return true;
      return false;
    });
    // The true argument is noEntry: a gateway with this encryption domain sets the bit but adds no
    // entry to the result. The "logical" scan further down does the same.
    Scan(netobj, result, RW_REF_OBJECTS, true, flags,
         [&](NxSet *s) { return Is(s, "type", "gateway") && Names(s, "encdomain", name); });
  }
  if (object->GetCategory() == store->GetCategory(NXCAT_SERVOBJ) && !group)
    Scan(servers, result, RW_REF_OBJECTS, false, flags,
         [&](NxSet *s) { return Names(s, "service", name) || (oldName && Names(s, "service", oldName)); });
  // "auth_user_group" can be a single value or a list, hence Holds and not Names for the current
  // name.
  if (group)
    Scan(servers, result, RW_REF_OBJECTS, false, flags, [&](NxSet *s) {
      return Holds(s, "auth_user_group", name) || (oldName && Names(s, "auth_user_group", oldName));
    });
  // A user's RADIUS or TACACS server may be a group of servers, so a group from the servers
  // category goes through both user scans.
  bool serverGroup = group && object->GetCategory() == servers;
  if (IsA(object, RUNTIME_CLASS(CNxRadiusObj)) || serverGroup)
    Scan(users, result, RW_REF_RADIUS_USERS, false, flags, [&](NxSet *s) { return Names(s, "radius_server", name); });
  if (IsA(object, RUNTIME_CLASS(CNxTacacsObj)) || serverGroup)
    Scan(users, result, RW_REF_TACACS_USERS, false, flags, [&](NxSet *s) { return Names(s, "tacacs_server", name); });
  if (IsA(object, RUNTIME_CLASS(CNxLdapAuObj)))
    Scan(users, result, RW_REF_EXTERNAL_GROUPS, false, flags, [&](NxSet *s) {
      return Is(s, "type", "external_group") && Names(s, "au", name);
    });
  // The server can be named on the resource itself or inside its nested "response" set; Names
  // accepts a null set, so a resource without one is no match.
  if (IsA(object, RUNTIME_CLASS(CNxCvpObj)))
    Scan(resources, result, RW_REF_OBJECTS, false, flags,
         [&](NxSet *s) { return Names(s, "av_server", name) || Names(s->Find(NxAtom("response")), "av_server", name); });
  if (IsA(object, RUNTIME_CLASS(CNxUfpSrvrObj)))
    Scan(resources, result, RW_REF_OBJECTS, false, flags, [&](NxSet *s) { return Names(s, "ufpserver", name); });
  // Compares the exact class, unlike IsA, so objects of a derived class do not take part.
  if (object->GetRuntimeClass() == RUNTIME_CLASS(CNxUserTemplateObj))
    Scan(servers, result, RW_REF_OBJECTS, false, flags, [&](NxSet *s) {
      return Is(s, "type", "ldap_au") &&
             (Names(s, "default_template", name) || (oldName && Names(s, "default_template", oldName)));
    });
  if (group)
    Scan(netobj, result, RW_REF_OBJECTS, true, flags,
         [&](NxSet *s) { return Is(s, "type", "logical") && Names(s, "servers", name); });
  if (IsAdtrInstallTarget(object))
    Scan(netobj, result, RW_REF_OBJECTS, false, flags,
         [&](NxSet *s) { return Is(s, "add_adtr_rule", "true") && Names(s, "the_firewalling_obj", name); });
  // Covers an encryption domain that is a list: its elements are searched, and only those of type
  // "refobj" count. The earlier "encdomain" scan handles a domain that is one direct reference.
  if (group || network)
    Scan(netobj, result, RW_REF_OBJECTS, false, flags, [&](NxSet *s) {
      NxSet *domain = s->Find(NxAtom("encdomain"));
      for (int i = 0; domain && i < domain->Count(); ++i)
        if (AttrEquals(domain->ValueAt(i), NxAtom("type"), "refobj") &&
            strcmp(ValueName(domain->ValueAt(i)), name) == 0)
          return true;
      return false;
    });
  return flags & 0xFFFF;
}

int AdtrSettingsDiffer(NxSet *oldSet, NxSet *newSet)
{
  bool a = Is(oldSet, "add_adtr_rule", "true");
  bool b = Is(newSet, "add_adtr_rule", "true");
  if (a != b)
    return 1;
  // With translation off before and after, the remaining settings have no effect and need no
  // comparison.
  if (!a)
    return 0;
  // Reduces the method to 1 for static, 2 for hide and 0 for anything else, so two unrecognized
  // texts count as equal.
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
  // Both sets are non-null by now, as Is returned true for each. Comparing the objects found, not
  // the texts, makes a reference "#_gw1" equal to a plain "gw1".
  auto firewalling = [&](NxSet *set) -> CNxObject * {
    const char *target = ValueName(set->Find(NxAtom("the_firewalling_obj")));
    return target && netobj ? netobj->Lookup(target) : nullptr;
  };
  return firewalling(oldSet) != firewalling(newSet) ? 1 : 0;
}

void RwShowRenameRefusal(NxSet *, UINT messageId)
{
  AfxMessageBox(messageId, MB_OK | MB_ICONSTOP);
}
