// What the rule bases of the database folder name, and what a policy sent
// for compiling names that the database does not hold.
//
// A rule cell names an object in several forms, as the clients write them:
// an element that is the object's definition (the bare name of a file the
// editor saved locally), an element of that name alone ("(name)", as a
// collection stored through the server holds it), a user group's access
// entry "GROUP@WHERE" of type usrgroup, an interface target's `target`, a
// manual IPsec action's key `manual.SPI`, and a reference {type refobj,
// refname "#_NAME"}. The database keeps an object, a user group or a key
// that a stored collection names in any of these forms, so that the stored
// policy never names what is gone; and its compile refuses a policy naming
// what it does not hold, as a real management server does.
#pragma once

#include <string>
#include <unordered_set>
#include <vector>

class NxSet;

namespace nxtest {

using NameSet = std::unordered_set<std::string>;

// Adds to names every name under set that may name an object, a user group
// or a key (the forms above; any list element's name at any depth, so that
// more is kept rather than less).
void CollectNamesInRules(NxSet *set, NameSet &names);

// Adds to names the network objects the users' Locations name (their
// sources and destinations: the naming lists of plain names the table of
// naming keys gives). A user's groups and a group's members are left out:
// the editor takes a removed group out of them itself.
void CollectLocationNames(NxSet *users, NameSet &names);

// The names the folder's rule-base collections (rules.nxs, qdrules.nxs,
// cmprules.nxs) use. Each file is read as the editor reads its local ones;
// alsoDefined are names its bare names may use besides those the folder's
// objects and setup define (objects removed from the tables and kept).
// A missing or unreadable file names nothing.
NameSet StoredRuleNames(const std::string &dir, const std::vector<std::string> &alsoDefined);

// The names the database holds for a compile: the elements of every table of
// objects, the elements of the setup at any depth (install groups and
// targets), the entries of users and keys, and the program's own "Any" and
// "All Users". Each may be null.
NameSet HeldNames(NxSet *objects, NxSet *setup, NxSet *users, NxSet *keys);

// The first name a rule base uses that held does not hold, in a compiler's
// words ("Rule 2: unknown object night"); empty when it names nothing
// missing. The rules are counted from 1 in the order they stand (an
// address-translation rule on its own count). The elements named alone in
// a rule's cells are checked, but for its actions and tracks (the setup's,
// named by the program); a cell's elements that carry their own definition
// (an action, a service with a resource, an interface target) are read for
// the names inside them (a manual IPsec key, the service and resource, the
// target).
std::string UndefinedInRuleBase(NxSet *ruleBase, const NameSet &held);

}  // namespace nxtest
