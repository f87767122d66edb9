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
    // An interface's valid addresses: "Others" plus a network.
    {"netaccess", NxNaming::OthersPlus, nullptr},
    // A user access entry's location (its plain name, or once the entry is
    // bound the location's own set); a service with a resource's parts.
    {"at", NxNaming::Value, "type"},
    {"service", NxNaming::Value, "resource"},
    {"resource", NxNaming::Value, "service"},
    // A saved query's clause: the objects it looks for in its column.
    {"contain", NxNaming::List, "column"},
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
  NxAtom type{"type"}, group{"group"}, usrgroup{"usrgroup"}, at{"at"}, service{"service"}, resource{"resource"};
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


const char *NxOthersPlusName(const char *text)
{
  return text && strncmp(text, " + ", 3) == 0 && text[3] ? text + 3 : nullptr;
}

std::string NxOthersPlusText(const char *name) { return std::string(" + ") + (name ? name : ""); }

namespace {

// The separator of a joining element's name, or null.
const char *CompoundSeparator(NxSet *set)
{
  const Keys &k = K();
  if (!set)
    return nullptr;
  NxSet *type = set->Find(k.type);
  // A user access entry carries its location in "at"; one written by hand
  // may name it in its name alone.
  if (type && type->Name() == k.usrgroup && (set->Find(k.at) || strchr(set->Name().Text(), '@')))
    return "@";
  if (set->Find(k.service) && set->Find(k.resource))
    return "->";
  return nullptr;
}

}  // namespace

std::vector<std::string> NxCompoundNameParts(NxSet *set)
{
  const char *separator = CompoundSeparator(set);
  if (!separator)
    return {};
  // The group or service is what comes before the first separator: the
  // location or resource may carry one in its own name.
  const std::string name = set->Name().Text();
  const size_t at = name.find(separator);
  if (at == std::string::npos)
    return {};
  return {name.substr(0, at), name.substr(at + strlen(separator))};
}

std::string NxRenamedCompoundName(NxSet *set, const char *oldName, const char *newName)
{
  std::vector<std::string> parts = NxCompoundNameParts(set);
  if (parts.empty() || !oldName || !*oldName || !newName || !*newName)
    return std::string();
  bool renamed = false;
  for (std::string &part : parts)
    if (part == oldName) {
      part = newName;
      renamed = true;
    }
  return renamed ? parts[0] + CompoundSeparator(set) + parts[1] : std::string();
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
