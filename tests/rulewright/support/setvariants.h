// Stored states an object may come in that the editor would not write
// itself, made from one stored object: each optional key left out, each list
// in another order, a machine's interfaces out of order or numbered with a
// gap, and each word the reader takes without regard to case in another
// case. The untouched-OK sweep loads each, OKs the object untouched and
// expects the files back as loaded.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <set>
#include <string>
#include <vector>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace setvariants {

enum class Change { Without, Reordered, Renumbered, Recased };

struct Variant {
  Change change;
  std::vector<int> path;  // the entries' places from the object down to the one changed
  std::string key;        // the keys down to it, interfaces as "if-N" and list elements as "[]"
  std::string what;       // for a person: "without if-1:qd_inbound_rate"
  std::vector<std::string> steps;  // the keys down to it, a list element as "[name]"
};

// The keys whose values (or, for a list, whose elements) the editor reads
// without regard to case, with where it does. Only these are re-cased: any
// other word in another case is another value.
inline const std::set<std::string> &CaselessKeys()
{
  static const std::set<std::string> keys = {
      "location",          // internal/external: the IKE, key manager and translation pages
      "firewall",          // installed: the encryption and key manager pages
      "quaydam",           // installed: the Interfaces tab's bandwidth columns
      "vendor",            // the router and embedded devices' kinds
      "netaccess",         // Any, Others, This net, No Security Policy: the interface's valid addresses
      "ipsec_options",     // ESP and AH: a check box's element in its list
      "cryptalg",          // a manual key's algorithms
      "authalg",           //
      "keyloc",            // local/none: a key's place
      "cacheufp",          // the URI resource's UFP caching
      "disabled",          // a rule's and a bandwidth rule's state
      "exportable",        // the encryption domain's export
      "encryption_defined" // an action's scheme entries
  };
  return keys;
}

inline bool IsInterfaceKey(const char *key)
{
  return std::strncmp(key, "if-", 3) == 0 && std::isdigit(static_cast<unsigned char>(key[3]));
}

inline bool IsReference(NxSet *set)
{
  NxSet *type = set ? set->Find(NxAtom("type")) : nullptr;
  return type && std::strcmp(type->Name().Text(), "refobj") == 0 && set->Find(NxAtom("refname"));
}

// A list: two entries or more, every key empty.
inline bool IsList(NxSet *set)
{
  if (!set || set->Count() < 2)
    return false;
  for (int i = 0; i < set->Count(); ++i)
    if (*set->KeyAt(i).Text())
      return false;
  return true;
}

inline std::string KeyName(NxSet *parent, int i)
{
  const char *key = parent->KeyAt(i).Text();
  return !*key ? "[]" : IsInterfaceKey(key) ? "if-N" : key;
}

inline std::string Shown(NxSet *parent, int i)
{
  const char *key = parent->KeyAt(i).Text();
  return *key ? key : "[" + std::string(parent->ValueAt(i)->Name().Text()) + "]";
}

// The word in another case: a word in small letters gets a capital, any
// other its small letters.
inline std::string OtherCase(const std::string &word)
{
  std::string out = word;
  bool small = std::none_of(word.begin(), word.end(), [](char c) { return std::isupper(static_cast<unsigned char>(c)); });
  if (small) {
    for (char &c : out)
      if (std::isalpha(static_cast<unsigned char>(c))) {
        c = char(std::toupper(static_cast<unsigned char>(c)));
        break;
      }
  } else {
    for (char &c : out)
      c = char(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

inline bool HasLetter(const char *word)
{
  for (; *word; ++word)
    if (std::isalpha(static_cast<unsigned char>(*word)))
      return true;
  return false;
}

inline void Walk(NxSet *set, std::vector<int> path, const std::string &key, const std::string &shown, bool top,
                 const std::vector<std::string> &steps, std::vector<Variant> &out)
{
  const std::string prefix = key.empty() ? "" : key + ":";
  const std::string shownPrefix = shown.empty() ? "" : shown + ":";
  if (IsList(set))
    out.push_back({Change::Reordered, path, key, shown + " in reverse order", steps});
  std::vector<int> interfaces;
  for (int i = 0; i < set->Count(); ++i)
    if (top && IsInterfaceKey(set->KeyAt(i).Text()))
      interfaces.push_back(i);
  if (interfaces.size() >= 2)
    out.push_back({Change::Reordered, path, "if-N order", "the last interface stored first", steps});
  if (!interfaces.empty())
    out.push_back({Change::Renumbered, path, "if-N gap", "the last interface numbered one further", steps});
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    std::vector<int> at = path;
    at.push_back(i);
    const std::string name = prefix + KeyName(set, i), seen = shownPrefix + Shown(set, i);
    std::vector<std::string> down = steps;
    down.push_back(Shown(set, i));
    // The object's kind is what it is; a reference is whole or none.
    bool kind = top && std::strcmp(set->KeyAt(i).Text(), "type") == 0;
    if (!kind)
      out.push_back({Change::Without, at, name, "without " + seen, down});
    const char *own = set->KeyAt(i).Text();
    bool caseless = CaselessKeys().count(*own ? own : key.substr(key.rfind(':') == std::string::npos ? 0 : key.rfind(':') + 1)) > 0;
    if (caseless && value->Count() == 0 && HasLetter(value->Name().Text()) &&
        OtherCase(value->Name().Text()) != value->Name().Text())
      out.push_back({Change::Recased, at, name + " case", seen + " written " + OtherCase(value->Name().Text()), down});
    if (value->Count() > 0 && !IsReference(value))
      Walk(value, at, name, seen, false, down, out);
  }
}

// Every variant of `object`, in the order of its keys.
inline std::vector<Variant> VariantsOf(NxSet *object)
{
  std::vector<Variant> out;
  if (object)
    Walk(object, {}, "", "", true, {}, out);
  return out;
}

// The set's entries in a new order: `order` gives the old place of each.
inline void Reorder(NxSet *set, const std::vector<int> &order)
{
  std::vector<std::pair<NxAtom, NxSet *>> entries;
  for (int i = 0; i < set->Count(); ++i)
    entries.push_back({set->KeyAt(i), nxset_addref(set->ValueAt(i))});
  while (set->Count() > 0)
    set->RemoveAt(set->Count() - 1);
  for (int from : order)
    set->Add(entries[from].first, entries[from].second);
  for (auto &entry : entries)
    nxset_release(entry.second);
}

// Takes out of `object` the entry the steps lead to (list elements found by
// name without regard to case), when there is one.
inline void Strip(NxSet *object, const std::vector<std::string> &steps)
{
  NxSet *at = object;
  for (size_t d = 0; at && d < steps.size(); ++d) {
    const std::string &step = steps[d];
    bool element = step.size() >= 2 && step.front() == '[' && step.back() == ']';
    int found = -1;
    for (int i = 0; i < at->Count() && found < 0; ++i)
      if (element ? !*at->KeyAt(i).Text() && strcasecmp(at->ValueAt(i)->Name().Text(),
                                                         step.substr(1, step.size() - 2).c_str()) == 0
                  : step == at->KeyAt(i).Text())
        found = i;
    if (found < 0)
      return;
    if (d + 1 == steps.size())
      at->RemoveAt(found);
    else
      at = at->ValueAt(found);
  }
}

// A copy of `object` with the variant's change made, owned by the caller.
inline NxSet *Apply(NxSet *object, const Variant &variant)
{
  NxSet *copy = nxset_copy(object, -1);
  NxSet *parent = copy;
  size_t depth = variant.change == Change::Without || variant.change == Change::Recased ? variant.path.size() - 1
                                                                                         : variant.path.size();
  for (size_t d = 0; d < depth; ++d)
    parent = parent->ValueAt(variant.path[d]);
  std::vector<int> order;
  for (int i = 0; i < parent->Count(); ++i)
    order.push_back(i);
  switch (variant.change) {
  case Change::Without:
    parent->RemoveAt(variant.path.back());
    break;
  case Change::Recased:
    parent->ValueAt(variant.path.back())->Rename(NxAtom(OtherCase(parent->ValueAt(variant.path.back())->Name().Text()).c_str()));
    break;
  case Change::Reordered:
    if (IsList(parent) && variant.key != "if-N order") {
      std::reverse(order.begin(), order.end());
    } else {
      // The interfaces' places taken in turn, the last one's first.
      std::vector<int> interfaces;
      for (int i = 0; i < parent->Count(); ++i)
        if (IsInterfaceKey(parent->KeyAt(i).Text()))
          interfaces.push_back(i);
      for (size_t k = 0; k < interfaces.size(); ++k)
        order[interfaces[k]] = interfaces[(k + interfaces.size() - 1) % interfaces.size()];
    }
    Reorder(parent, order);
    break;
  case Change::Renumbered: {
    int last = -1, number = -1;
    for (int i = 0; i < parent->Count(); ++i)
      if (IsInterfaceKey(parent->KeyAt(i).Text()) && std::atoi(parent->KeyAt(i).Text() + 3) > number) {
        last = i;
        number = std::atoi(parent->KeyAt(i).Text() + 3);
      }
    const std::string key = "if-" + std::to_string(number + 1);
    const NxAtom was = parent->KeyAt(last);
    parent->RenameKey(was, NxAtom(key.c_str()));
    NxSet *entry = parent->ValueAt(last);
    if (entry->Find(NxAtom("ifindex")))
      entry->Set(NxAtom("ifindex"), new NxSet(NxAtom(std::to_string(number + 1).c_str())));
    break;
  }
  }
  return copy;
}

}  // namespace setvariants
