#include "objrefs.h"

#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "rulewright/model/nxrule.h"
#include "rulewright/model/rulebase.h"
#include "rulewright/model/rulecell.h"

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
int Names(NxSet *set, const char *key, const char *name)
{
  NxSet *value = set ? set->Find(NxAtom(key)) : nullptr;
  if (!value)
    return 0;
  if (strcmp(value->Name().Text(), name) == 0)
    return 1;
  const char *ref = GetRefName(set, NxAtom(key));
  return ref && strncmp(ref, "#_", 2) == 0 && strcmp(ref + 2, name) == 0;
}

// Whether a list-valued attribute holds an entry with refname "#_" + name.
int ListRefers(NxSet *set, const char *key, const char *name)
{
  NxSet *list = set ? set->Find(NxAtom(key)) : nullptr;
  for (int i = 0; list && i < list->Count(); ++i) {
    const char *ref = GetAttrString(list->ValueAt(i), NxAtom("refname"));
    if (ref && strncmp(ref, "#_", 2) == 0 && strcmp(ref + 2, name) == 0)
      return 1;
  }
  return 0;
}

}  // namespace

void RwSetRuleBaseSource(CRuleBaseSource *source) { g_source = source; }
CRuleBaseSource *RwGetRuleBaseSource() { return g_source; }

unsigned FindObjectReferences(CRuleBaseSource *source, CNxObject *object, CNxObjectCategory *category,
                              int includeRevertCopies, NxSet *result, int renameMode)
{
  unsigned flags = 0;
  if (!object)
    return 0;
  const char *name = object->GetName();
  const char *oldName = renameMode ? GetRefName(object->GetSet(), NxAtom("#oldname")) : nullptr;
  if (oldName && strncmp(oldName, "#_", 2) == 0)
    oldName += 2;

  // Rules, the only-target mark and compound services.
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
      if (kind == 0 && !(flags & NXREF_ONLY_TARGET) && IsOnlyTarget(base, object))
        flags |= NXREF_ONLY_TARGET;
      if ((result || !compoundHit) && base->FindCompoundServiceUse(object, result)) {
        compoundHit = true;
        flags |= NXREF_COMPOUND;
      }
    }
  }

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

  // Objects that name it.
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return flags & 0xFFFF;
  auto scan = [&](int categoryIndex, unsigned bit, auto matches) {
    CNxObjectCategory *objects = store->GetCategory(categoryIndex);
    CNxObject *other = nullptr;
    for (POSITION pos = objects->GetStartPosition(); pos;) {
      objects->GetNextObject(pos, other);
      if (other == object || !other->GetSet() || !matches(other->GetSet()))
        continue;
      flags |= bit;
      AddObjectEntry(result, other);
      if (!result)
        return;
    }
  };
  auto named = [&](NxSet *set, const char *key) {
    return Names(set, key, name) || (oldName && Names(set, key, oldName));
  };
  scan(NXCAT_NETOBJ, NXREF_OBJECT, [&](NxSet *set) {
    return named(set, "gateway_cluster") || named(set, "backup_gateway") ||
           named(set, "ip_pool_farlink_allocation_name") || named(set, "the_firewalling_obj") ||
           ListRefers(set, "encdomain", name) || (IsAttrValue(set, NxAtom("type"), "blackbox") && named(set, "auth_server"));
  });
  scan(NXCAT_SERVERS, NXREF_OBJECT, [&](NxSet *set) {
    return named(set, "server") || named(set, "backup_server") || named(set, "service") ||
           named(set, "auth_user_group");
  });
  scan(NXCAT_RESOURCES, NXREF_OBJECT,
       [&](NxSet *set) { return named(set, "av_server") || named(set, "ufpserver"); });
  scan(NXCAT_USERS, NXREF_RADIUS_USER, [&](NxSet *set) { return Names(set, "radius_server", name); });
  scan(NXCAT_USERS, NXREF_TACACS_USER, [&](NxSet *set) { return Names(set, "tacacs_server", name); });
  scan(NXCAT_USERS, NXREF_EXTERNAL_GROUP, [&](NxSet *set) { return Names(set, "au", name); });
  return flags & 0xFFFF;
}

void RemoveObjectReferences(CRuleBaseSource *source, CNxObject *object, CNxObjectCategory *category, unsigned what)
{
  if (!object)
    return;
  if (what & NXREF_RULE) {
    for (int kind = 0; source && kind < 3; ++kind) {
      int removed = 0;
      for (int i = 0; i < source->GetRuleBaseCount(kind); ++i)
        if (CRuleBase *base = source->GetRuleBaseAt(kind, i))
          removed += base->RemoveObject(object);
      if (removed)
        source->SetKindModified(kind);
      if (CRuleBase *selected = source->GetSelectedRuleBase(kind))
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
      if (changed)
        group->StoreMembers();
    }
  }
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return;
  if (store->m_copyBufferA == object)
    store->SetCopyBufferA(nullptr);
  if (store->m_copyBufferB == object)
    store->SetCopyBufferB(nullptr);
  CNxObjectCategory *users = store->GetCategory(NXCAT_USERS);
  CNxObject *user = nullptr;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    users->GetNextObject(pos, user);
    for (const char *key : {"radius_server", "tacacs_server"})
      if (user->GetSet() && Names(user->GetSet(), key, object->GetName()))
        RemoveAttr(user->GetSet(), NxAtom(key));
  }
}
