#include "tests/server/src/selectionservice.h"

#include <string>
#include <unordered_map>

#include "nxobj/rule_select.h"
#include "nxset/nxset.h"

namespace nxtest {

namespace {

using ObjectIndex = std::unordered_map<std::string, NxSet *>;

// Every object of the tables by name (the first of a name wins).
ObjectIndex IndexObjects(NxSet *objects) {
  ObjectIndex index;
  for (int t = 0; objects && t < objects->Count(); ++t) {
    NxSet *table = objects->ValueAt(t);
    for (int i = 0; table && i < table->Count(); ++i)
      if (!*table->KeyAt(i).Text()) index.emplace(table->ValueAt(i)->Name().Text(), table->ValueAt(i));
  }
  return index;
}

// A copy of the list whose bare names the index knows stand for their
// objects; null when no element is such a name (the list stays as it is).
NxSet *ResolvedList(NxSet *list, const ObjectIndex &index) {
  bool any = false;
  for (int i = 0; list && i < list->Count() && !any; ++i) {
    NxSet *v = list->ValueAt(i);
    any = !*list->KeyAt(i).Text() && v->Count() == 0 && index.count(v->Name().Text());
  }
  if (!any) return nullptr;
  NxSet *fresh = new NxSet(list->Name());
  for (int i = 0; i < list->Count(); ++i) {
    NxSet *v = list->ValueAt(i);
    auto at = !*list->KeyAt(i).Text() && v->Count() == 0 ? index.find(v->Name().Text()) : index.end();
    fresh->Add(list->KeyAt(i), at != index.end() ? at->second : v);
  }
  return fresh;
}

// Replaces, in each set under owner, the list under key (every child when
// key is null) by its resolved copy.
void ResolveChildren(NxSet *owner, const char *key, const ObjectIndex &index) {
  for (int i = 0; owner && i < owner->Count(); ++i) {
    NxSet *holder = owner->ValueAt(i);
    for (int k = 0; holder && k < holder->Count(); ++k) {
      if (key && std::string(holder->KeyAt(k).Text()) != key) continue;
      if (NxSet *fresh = ResolvedList(holder->ValueAt(k), index)) holder->Set(holder->KeyAt(k), fresh);
    }
  }
}

}  // namespace

NxSet *ApplyRulesSelection(NxSet *body, NxSet *objects) {
  if (!body) return nullptr;
  NxSet *selection = body->Find(NxAtom("selection"));
  NxSet *rules = body->Find(NxAtom("rules"));
  if (!selection || !rules) return nullptr;
  if (objects) {
    ObjectIndex index = IndexObjects(objects);
    ResolveChildren(rules, nullptr, index);        // each rule's cells
    ResolveChildren(selection, "contain", index);  // each clause's objects
  }
  NxSet *result = rule_select(rules, selection);
  return result ? nxset_addref(result) : nullptr;
}

}  // namespace nxtest
