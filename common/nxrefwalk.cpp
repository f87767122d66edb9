#include "common/nxrefwalk.h"

#include <cstring>
#include <string>

#include "nxset/nxset.h"

namespace {

// Objects nest a few levels deep (an interface's valid addresses, a
// certificate in a list); a bound keeps a hostile file from running the
// walk off the stack.
constexpr int kMaxDepth = 64;

struct Keys {
  NxAtom type{"type"}, refname{"refname"}, refobj{"refobj"};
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

bool Holds(NxSet *set, const char *name, int depth)
{
  if (!set || depth > kMaxDepth)
    return false;
  const Keys &k = K();
  for (int i = 0; i < set->Count(); ++i) {
    const NxAtom &key = set->KeyAt(i);
    if (IsMarker(key))
      continue;
    NxSet *value = set->ValueAt(i);
    if (key == k.refname && NamesTarget(value, name) && IsReference(set))
      return true;
    if (value->Count() > 0 && Holds(value, name, depth + 1))
      return true;
  }
  return false;
}

int Retarget(NxSet *set, const char *oldName, const NxAtom &to, const NxRefWalkSkip *skipped, int depth)
{
  if (!set || depth > kMaxDepth)
    return 0;
  const Keys &k = K();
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
    if (value->Count() > 0 && !(skipped && skipped->Skip(value)))
      changed += Retarget(value, oldName, to, skipped, depth + 1);
  }
  return changed;
}

}  // namespace

bool NxHoldsReferenceTo(NxSet *set, const char *name)
{
  return name && *name && Holds(set, name, 0);
}

int NxRetargetReferences(NxSet *set, const char *oldName, const char *newName, const NxRefWalkSkip *skipped)
{
  if (!set || !oldName || !*oldName || !newName || !*newName || strcmp(oldName, newName) == 0)
    return 0;
  return Retarget(set, oldName, NxAtom((std::string("#_") + newName).c_str()), skipped, 0);
}
