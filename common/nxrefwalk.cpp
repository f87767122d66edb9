#include "common/nxrefwalk.h"

#include <cstring>
#include <string>

#include "nxobj/namingkeys.h"
#include "nxset/nxset.h"

namespace {

// Objects nest a few levels deep (an interface's valid addresses, a
// certificate in a list); a bound keeps a hostile file from running the
// walk off the stack.
constexpr int kMaxDepth = 64;

struct Keys {
  NxAtom type{"type"}, refname{"refname"}, refobj{"refobj"}, empty{""};
};
const Keys &K()
{
  static const Keys keys;
  return keys;
}

bool IsMarker(const NxAtom &key) { return key.Text()[0] == '#'; }

// Whether the refname value names name: "#_" + name.
bool NamesTarget(NxSet *refname, const char *name)
{
  const char *text = refname->Name().Text();
  return text[0] == '#' && text[1] == '_' && strcmp(text + 2, name) == 0;
}

bool IsReference(NxSet *set)
{
  NxSet *type = set->Find(K().type);
  return type && type->Name() == K().refobj;
}

bool Named(NxSet *set, const char *name) { return strcmp(set->Name().Text(), name) == 0; }

// How the value under key names objects, as the walk reads it: a naming
// value that is a reference is read as a reference, and an unnamed one
// (a table that shares the key) names nothing of its own. A checked value
// stays one in either form: whether it is a use is the scan's own check's
// to say, whether it names the object by its name or by a reference.
NxNaming NamingOf(NxSet *set, const NxAtom &key, NxSet *value)
{
  NxNaming naming = NxNamingOf(set, key);
  if (naming == NxNaming::CheckedValue && IsReference(value))
    return naming;
  if ((naming == NxNaming::Value || naming == NxNaming::CheckedValue) &&
      (IsReference(value) || value->Name().IsEmpty()))
    return NxNaming::None;
  return naming;
}

bool NeedsOf(NxSet *set, const NxAtom &key, const char *need)
{
  const char *needs = NxNamingNeeds(set, key);
  return needs && strcmp(needs, need) == 0;
}

bool OthersPlusNames(NxSet *value, const char *name)
{
  const char *named = NxOthersPlusName(value->Name().Text());
  return named && strcmp(named, name) == 0;
}

bool ListNames(NxSet *list, const char *name)
{
  for (int e = 0; e < list->Count(); ++e)
    if (list->KeyAt(e) == K().empty && Named(list->ValueAt(e), name))
      return true;
  return false;
}

// need: only the plain names under keys whose use needs the named object
// to hold that attribute (NxNamingNeeds); null: every reference.
bool Holds(NxSet *set, const char *name, const char *need, int depth)
{
  if (!set || depth > kMaxDepth)
    return false;
  const Keys &k = K();
  const bool members = NxIsMemberList(set);
  for (int i = 0; i < set->Count(); ++i) {
    const NxAtom &key = set->KeyAt(i);
    if (IsMarker(key))
      continue;
    NxSet *value = set->ValueAt(i);
    if (!need && key == k.refname && NamesTarget(value, name) && IsReference(set))
      return true;
    // A group's members are counted by the group's own check, and never
    // entered: what a member names is its own.
    if (members && key == k.empty)
      continue;
    switch (NamingOf(set, key, value)) {
    case NxNaming::Value:
      if (Named(value, name) && (!need || NeedsOf(set, key, need)))
        return true;
      continue;
    case NxNaming::CheckedValue:
      // The scan's own check of the key says whether it is a use.
      continue;
    case NxNaming::List:
      if (!need && ListNames(value, name))
        return true;
      continue;
    case NxNaming::Membership:
      // Counted where the groups' member lists are.
      continue;
    case NxNaming::OthersPlus:
      if (!need && OthersPlusNames(value, name))
        return true;
      break;
    case NxNaming::None:
      break;
    }
    if (value->Count() > 0 && Holds(value, name, need, depth + 1))
      return true;
  }
  return false;
}

// A copy of list whose elements named name are named *renamed instead
// (bare names, or, typed: a user's groups, with what each carried), or,
// without renamed, left out. count gets how many were.
NxSet *EditedList(NxSet *list, const char *name, const NxAtom *renamed, bool typed, int &count)
{
  NxSet *copy = new NxSet(list->Name());
  for (int e = 0; e < list->Count(); ++e) {
    NxSet *element = list->ValueAt(e);
    if (list->KeyAt(e) == K().empty && Named(element, name)) {
      ++count;
      if (!renamed)
        continue;
      element = typed ? nxset_copy_named(element, 0, *renamed) : new NxSet(*renamed);
    }
    copy->Add(list->KeyAt(e), element);
  }
  return copy;
}

int Retarget(NxSet *set, const char *oldName, const NxAtom &to, const NxAtom &newName, const NxRefWalkSkip *skipped,
             int depth)
{
  if (!set || depth > kMaxDepth)
    return 0;
  const Keys &k = K();
  const bool members = NxIsMemberList(set);
  int changed = 0;
  for (int i = 0; i < set->Count(); ++i) {
    const NxAtom &key = set->KeyAt(i);
    if (IsMarker(key))
      continue;
    NxSet *value = set->ValueAt(i);
    if (key == k.refname && NamesTarget(value, oldName) && IsReference(set)) {
      set->Set(k.refname, new NxSet(to));
      ++changed;
      continue;
    }
    // A group's members follow through the group's own member list.
    if (members && key == k.empty)
      continue;
    // An element named after the objects it joins (a user access entry, a
    // service with a resource) lives only inside the one cell or file that
    // holds it: its name is made again where it stands.
    const std::string joined = NxRenamedCompoundName(value, oldName, newName.Text());
    if (!joined.empty()) {
      value->Rename(NxAtom(joined.c_str()));
      ++changed;
    }
    const NxNaming naming = NamingOf(set, key, value);
    switch (naming) {
    case NxNaming::Value:
    case NxNaming::CheckedValue:
      if (IsReference(value))
        break;
      if (Named(value, oldName)) {
        set->Set(key, new NxSet(newName));
        ++changed;
      }
      continue;
    case NxNaming::List:
    case NxNaming::Membership:
      if (ListNames(value, oldName))
        set->Set(key, EditedList(value, oldName, &newName, naming == NxNaming::Membership, changed));
      continue;
    case NxNaming::OthersPlus:
      // The text takes the new name, and what it holds (the reference to
      // the same object) follows below.
      if (OthersPlusNames(value, oldName)) {
        value = nxset_copy_named(value, 0, NxAtom(NxOthersPlusText(newName.Text()).c_str()));
        set->Set(key, value);
        ++changed;
      }
      break;
    case NxNaming::None:
      break;
    }
    if (value->Count() > 0 && !(skipped && skipped->Skip(value)))
      changed += Retarget(value, oldName, to, newName, skipped, depth + 1);
  }
  return changed;
}

// Every naming list under set loses its elements named name (each changed
// list replaced in the set that holds it).
int Drop(NxSet *set, const char *name, int depth)
{
  if (!set || depth > kMaxDepth)
    return 0;
  const Keys &k = K();
  const bool members = NxIsMemberList(set);
  int dropped = 0;
  for (int i = 0; i < set->Count(); ++i) {
    const NxAtom &key = set->KeyAt(i);
    NxSet *value = set->ValueAt(i);
    if (IsMarker(key) || (members && key == k.empty))
      continue;
    switch (NamingOf(set, key, value)) {
    case NxNaming::Value:
    case NxNaming::CheckedValue:
      continue;
    case NxNaming::List:
    case NxNaming::Membership:
      if (ListNames(value, name))
        set->Set(key, EditedList(value, name, nullptr, false, dropped));
      continue;
    case NxNaming::OthersPlus:
    case NxNaming::None:
      break;
    }
    if (value->Count() > 0)
      dropped += Drop(value, name, depth + 1);
  }
  return dropped;
}

}  // namespace

int NxDropFromNamingLists(NxSet *set, const char *name)
{
  return name && *name ? Drop(set, name, 0) : 0;
}

bool NxHoldsReferenceTo(NxSet *set, const char *name)
{
  return name && *name && Holds(set, name, nullptr, 0);
}

bool NxHoldsUseNeeding(NxSet *set, const char *name, const char *need)
{
  return name && *name && need && *need && Holds(set, name, need, 0);
}

int NxRetargetReferences(NxSet *set, const char *oldName, const char *newName, const NxRefWalkSkip *skipped)
{
  if (!set || !oldName || !*oldName || !newName || !*newName || strcmp(oldName, newName) == 0)
    return 0;
  return Retarget(set, oldName, NxAtom((std::string("#_") + newName).c_str()), NxAtom(newName), skipped, 0);
}
