#include "tests/server/src/rulenames.h"

#include <cstring>

#include "nxobj/namingkeys.h"
#include "nxset/nxset.h"
#include "tests/server/src/folderanswer.h"

namespace nxtest {

namespace {

// Sets nest a few levels deep; a bound keeps a hostile file or request from
// running a walk off the stack.
constexpr int kMaxDepth = 64;

// The objects an element named after the objects it joins names by its name
// (a user access entry's group and location, a service with a resource's
// service and resource: the table of naming keys), but for "Any".
std::vector<std::string> JoinedNames(NxSet *element) {
  std::vector<std::string> names;
  for (std::string &part : NxCompoundNameParts(element))
    if (NxIsObjectName(part.c_str())) names.push_back(std::move(part));
  return names;
}

// The keys under which a rule names an object by a plain value: an
// interface target, and what the table of naming keys gives (an action's
// peer gateway, key, session agent and policy server, a user access entry's
// location, the parts of a service with a resource).
bool NamingKey(NxSet *owner, const NxAtom &key) {
  static const NxAtom target("target");
  return key == target || NxNamingOf(owner, key) == NxNaming::Value;
}

// The object a reference {type refobj, refname "#_NAME"} names, or null.
const char *Referenced(NxSet *set) {
  const char *type = BodyText(set, "type");
  const char *ref = BodyText(set, "refname");
  if (!type || !ref || strcmp(type, "refobj") != 0) return nullptr;
  return strncmp(ref, "#_", 2) == 0 ? ref + 2 : ref;
}

void Collect(NxSet *set, NameSet &names, int depth) {
  if (!set || depth > kMaxDepth) return;
  if (const char *ref = Referenced(set)) names.insert(ref);
  for (int i = 0; i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    const NxAtom &key = set->KeyAt(i);
    if (key == EmptyKey() && !value->Name().IsEmpty()) {
      names.insert(value->Name().Text());
      for (const std::string &part : JoinedNames(value)) names.insert(part);
    } else if (NamingKey(set, key) && value->Count() == 0 && NxIsObjectName(value->Name().Text())) {
      names.insert(value->Name().Text());
    }
    Collect(value, names, depth + 1);
  }
}

void AddElements(NxSet *list, NameSet &names, int depth) {
  for (int i = 0; list && depth <= kMaxDepth && i < list->Count(); ++i) {
    if (!(list->KeyAt(i) == EmptyKey())) continue;
    NxSet *element = list->ValueAt(i);
    if (!element->Name().IsEmpty()) names.insert(element->Name().Text());
    if (depth > 0) AddElements(element, names, depth - 1);
  }
}

// A rule's check: what its cells name, element by element.
class RuleCheck {
public:
  explicit RuleCheck(const NameSet &held) : held_(held) {}

  // The first missing name under the rule, or empty.
  std::string Missing(NxSet *rule) {
    missing_.clear();
    static const NxAtom profile("profile"), action("action"), track("track");
    for (int i = 0; i < rule->Count() && missing_.empty(); ++i) {
      NxSet *value = rule->ValueAt(i);
      const NxAtom &key = rule->KeyAt(i);
      if (key == profile)
        for (int j = 0; j < value->Count() && missing_.empty(); ++j) Cell(value->ValueAt(j), true);
      else
        // Actions and tracks are the setup's own, named by the program;
        // what an action names inside (its key) is the policy's.
        Cell(value, !(key == action) && !(key == track));
    }
    return missing_;
  }

private:
  const NameSet &held_;
  std::string missing_;

  void Need(const char *name) {
    if (missing_.empty() && name && *name && !held_.count(name)) missing_ = name;
  }
  void Cell(NxSet *cell, bool namesObjects) {
    for (int i = 0; i < cell->Count() && missing_.empty(); ++i) {
      const NxAtom &key = cell->KeyAt(i);
      NxSet *element = cell->ValueAt(i);
      const std::vector<std::string> joined = key == EmptyKey() ? JoinedNames(element) : std::vector<std::string>();
      if (!joined.empty()) {
        // Named after what it joins: each part is needed, whether what it
        // carries names them by their names or holds their sets.
        for (const std::string &part : joined) Need(part.c_str());
      } else if (key == EmptyKey() && element->Count() == 0) {
        if (namesObjects) Need(element->Name().Text());
      } else if (key == EmptyKey()) {
        // An element with its own definition: an action, an interface
        // target. What it names inside is needed.
        Inside(element, 0);
      }
    }
  }
  void Inside(NxSet *set, int depth) {
    if (depth > kMaxDepth) return;
    if (const char *ref = Referenced(set)) Need(ref);
    for (int i = 0; i < set->Count() && missing_.empty(); ++i) {
      NxSet *value = set->ValueAt(i);
      if (NamingKey(set, set->KeyAt(i)) && value->Count() == 0 && NxIsObjectName(value->Name().Text()))
        Need(value->Name().Text());
      else
        Inside(value, depth + 1);
    }
  }
};

// The rules of a rule base in the order they stand: `rule` and `rule_adtr`
// entries at any depth (the bandwidth and compression rules nest).
void Rules(NxSet *set, std::vector<std::pair<bool, NxSet *>> &out, int depth) {
  static const NxAtom rule("rule"), adtr("rule_adtr");
  for (int i = 0; set && depth <= kMaxDepth && i < set->Count(); ++i) {
    if (set->KeyAt(i) == rule || set->KeyAt(i) == adtr) out.emplace_back(set->KeyAt(i) == adtr, set->ValueAt(i));
    Rules(set->ValueAt(i), out, depth + 1);
  }
}

}  // namespace

void CollectNamesInRules(NxSet *set, NameSet &names) { Collect(set, names, 0); }

void CollectLocationNames(NxSet *users, NameSet &names) {
  for (int i = 0; users && i < users->Count(); ++i) {
    NxSet *entry = users->ValueAt(i);
    for (int k = 0; k < entry->Count(); ++k)
      if (NxNamingOf(entry, entry->KeyAt(k)) == NxNaming::List) AddElements(entry->ValueAt(k), names, 0);
  }
}

NameSet StoredRuleNames(const std::string &dir, const std::vector<std::string> &alsoDefined) {
  NameSet names;
  for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"}) {
    bool missing = false;
    NxSet *set = ReadRuleFolderSet(dir, dir + "/" + file, missing, alsoDefined);
    Collect(set, names, 0);
    nxset_release(set);
  }
  return names;
}

NameSet HeldNames(NxSet *objects, NxSet *setup, NxSet *users, NxSet *keys) {
  // "Any" and "All Users" are the program's own objects.
  NameSet held{"Any", "All Users"};
  for (int t = 0; objects && t < objects->Count(); ++t) AddElements(objects->ValueAt(t), held, 0);
  for (int t = 0; setup && t < setup->Count(); ++t) AddElements(setup->ValueAt(t), held, kMaxDepth);
  AddElements(users, held, 0);
  AddElements(keys, held, 0);
  return held;
}

std::string UndefinedInRuleBase(NxSet *ruleBase, const NameSet &held) {
  std::vector<std::pair<bool, NxSet *>> rules;
  Rules(ruleBase, rules, 0);
  RuleCheck check(held);
  int number[2] = {0, 0};
  for (const auto &[adtr, rule] : rules) {
    ++number[adtr];
    std::string missing = check.Missing(rule);
    if (!missing.empty())
      return std::string(adtr ? "Address translation rule " : "Rule ") + std::to_string(number[adtr]) +
             ": unknown object " + missing;
  }
  return std::string();
}

}  // namespace nxtest
