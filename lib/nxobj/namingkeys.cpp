#include "nxobj/namingkeys.h"

#include <cstring>

#include "nxset/nxset.h"

namespace {

// Sets nest a few levels deep; a bound keeps a hostile file from running a
// walk off the stack.
constexpr int kMaxDepth = 64;

struct Entry {
  const char *key;
  NxNaming naming;
  // Only in a set that has this key (null: in any set): the encryption
  // action's own "gateway" is told from other gateways by its "scheme".
  const char *beside;
};

// Every key under which a stored set names an object by its name.
const Entry kEntries[] = {
    // The actions of the security rules.
    {"isakmp.gateway", NxNaming::Value, nullptr},
    {"manual.gateway", NxNaming::Value, nullptr},
    {"skip.gateway", NxNaming::Value, nullptr},
    {"gateway", NxNaming::Value, "scheme"},
    {"manual.SPI", NxNaming::Value, nullptr},
    {"snauth.verifier_ps", NxNaming::Value, nullptr},
    {"snauth.agent", NxNaming::Value, nullptr},
    // The network objects and servers.
    {"gateway_cluster", NxNaming::Value, nullptr},
    {"backup_gateway", NxNaming::Value, nullptr},
    {"auth_server", NxNaming::Value, nullptr},
    {"servers", NxNaming::Value, nullptr},
    {"the_firewalling_obj", NxNaming::Value, nullptr},
    {"ip_pool_farlink_allocation_name", NxNaming::Value, nullptr},
    {"server", NxNaming::Value, nullptr},
    {"backup_server", NxNaming::Value, nullptr},
    // The users.
    {"sources", NxNaming::List, nullptr},
    {"destinations", NxNaming::List, nullptr},
    {"groups", NxNaming::TypedList, nullptr},
};

struct Keys {
  Keys()
  {
    for (size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i) {
      atoms[i] = NxAtom(kEntries[i].key);
      beside[i] = NxAtom(kEntries[i].beside ? kEntries[i].beside : "");
    }
  }
  NxAtom atoms[sizeof kEntries / sizeof kEntries[0]];
  NxAtom beside[sizeof kEntries / sizeof kEntries[0]];
  NxAtom type{"type"}, refobj{"refobj"}, refname{"refname"}, group{"group"}, usrgroup{"usrgroup"}, empty{""};
};
const Keys &K()
{
  static const Keys keys;
  return keys;
}

bool IsReference(NxSet *value)
{
  NxSet *type = value ? value->Find(K().type) : nullptr;
  return type && type->Name() == K().refobj;
}

void Collect(NxSet *set, void (*visit)(const char *, void *), void *context, int depth)
{
  if (!set || depth > kMaxDepth)
    return;
  const Keys &k = K();
  const bool members = NxIsMemberList(set);
  for (int i = 0; i < set->Count(); ++i) {
    const NxAtom &key = set->KeyAt(i);
    NxSet *value = set->ValueAt(i);
    if (key.Text()[0] == '#')
      continue;
    if (key == k.refname && IsReference(set)) {
      const char *text = value->Name().Text();
      if (text[0] == '#' && text[1] == '_' && NxIsObjectName(text + 2))
        visit(text + 2, context);
      continue;
    }
    if (members && key == k.empty) {
      if (NxIsObjectName(value->Name().Text()))
        visit(value->Name().Text(), context);
      continue;
    }
    switch (NxNamingOf(set, key)) {
    case NxNaming::Value:
      // A reference is read as one below; an unnamed value (a table that
      // shares the key) holds no name of its own.
      if (!IsReference(value) && !value->Name().IsEmpty()) {
        if (NxIsObjectName(value->Name().Text()))
          visit(value->Name().Text(), context);
        continue;
      }
      break;
    case NxNaming::List:
    case NxNaming::TypedList:
      for (int e = 0; e < value->Count(); ++e)
        if (value->KeyAt(e) == k.empty && NxIsObjectName(value->ValueAt(e)->Name().Text()))
          visit(value->ValueAt(e)->Name().Text(), context);
      continue;
    case NxNaming::None:
      break;
    }
    Collect(value, visit, context, depth + 1);
  }
}

}  // namespace

NxNaming NxNamingOf(NxSet *owner, const NxAtom &key)
{
  const Keys &k = K();
  for (size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i)
    if (key == k.atoms[i] && (!kEntries[i].beside || (owner && owner->Find(k.beside[i]))))
      return kEntries[i].naming;
  return NxNaming::None;
}

bool NxIsMemberList(NxSet *set)
{
  NxSet *type = set ? set->Find(K().type) : nullptr;
  return type && (type->Name() == K().group || type->Name() == K().usrgroup);
}

bool NxIsObjectName(const char *text)
{
  return text && *text && strcmp(text, "Any") != 0 && strcmp(text, "Src") != 0 && strcmp(text, "Dst") != 0;
}

void NxCollectNamedObjects(NxSet *set, void (*visit)(const char *name, void *context), void *context)
{
  if (visit)
    Collect(set, visit, context, 0);
}
