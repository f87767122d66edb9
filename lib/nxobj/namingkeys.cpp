#include "nxobj/namingkeys.h"

#include <cstring>

#include "nxset/nxset.h"

namespace {

struct Entry {
  const char *key;
  NxNaming naming;
  // Only in a set that has this key (null: in any set): the encryption
  // action's own "gateway" is told from other gateways by its "scheme".
  const char *beside;
  // What the named object must hold for the use to stand (null: nothing):
  // an encryption action's peer gateway is one that runs the action's
  // scheme, its key manager.
  const char *needs = nullptr;
};

// Every key under which a stored set names an object by its name.
const Entry kEntries[] = {
    // The actions of the security rules.
    {"isakmp.gateway", NxNaming::Value, nullptr, "isakmpkeymanager"},
    {"manual.gateway", NxNaming::Value, nullptr, "manualkeymanager"},
    {"skip.gateway", NxNaming::Value, nullptr, "skipkeymanager"},
    {"gateway", NxNaming::Value, "scheme", "keymanager"},
    {"manual.SPI", NxNaming::Value, nullptr},
    {"snauth.verifier_ps", NxNaming::Value, nullptr},
    {"snauth.agent", NxNaming::Value, nullptr},
    // An interface target of the bandwidth and compression rules: its
    // gateway, beside the interface's direction.
    {"target", NxNaming::Value, "direction"},
    // The network objects and servers.
    {"gateway_cluster", NxNaming::Value, nullptr},
    {"backup_gateway", NxNaming::Value, nullptr},
    {"auth_server", NxNaming::CheckedValue, nullptr},
    {"servers", NxNaming::Value, nullptr},
    {"the_firewalling_obj", NxNaming::CheckedValue, nullptr},
    {"ip_pool_farlink_allocation_name", NxNaming::Value, nullptr},
    {"server", NxNaming::Value, nullptr},
    {"backup_server", NxNaming::Value, nullptr},
    // The users.
    {"sources", NxNaming::List, nullptr},
    {"destinations", NxNaming::List, nullptr},
    {"groups", NxNaming::Membership, nullptr},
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
  NxAtom type{"type"}, group{"group"}, usrgroup{"usrgroup"};
};
const Keys &K()
{
  static const Keys keys;
  return keys;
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

const char *NxNamingNeeds(NxSet *owner, const NxAtom &key)
{
  const Keys &k = K();
  for (size_t i = 0; i < sizeof kEntries / sizeof kEntries[0]; ++i)
    if (key == k.atoms[i] && (!kEntries[i].beside || (owner && owner->Find(k.beside[i]))))
      return kEntries[i].needs;
  return nullptr;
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
