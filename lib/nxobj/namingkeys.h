// The places where a stored set names another object by its plain name
// rather than by a reference {type refobj, refname "#_NAME"}: one table that
// every walk over stored objects reads (the where-used scan, the rename and
// the removal in the editor; the names the test server keeps and its check
// of what the rules name), so that a kind of use added here is followed
// everywhere at once.
//
// - a naming value: the value under the key is an object's name (a rule
//   action's peer gateway, a session agent; a cluster's or backup's
//   gateway, a server's host, ...);
// - a naming list: the list elements under the key are objects' names (a
//   user's Location sources and destinations, the objects a saved query's
//   clause looks for);
// - "Others" plus a network: an interface's valid addresses, the text " + "
//   and the network's name, holding a reference to the network too;
// - a membership list: a user's groups, the other side of the groups'
//   member lists: its elements follow a rename and leave with a removal,
//   but they are the membership a group's check counts, not another
//   object's use of the group;
// - members: the list elements of a group (type "group" or "usrgroup") are
//   its members, named by their names. After the group is edited they may be
//   the members' own sets: what a member names is the member's, never the
//   group's, so a walk does not enter them.
#pragma once

#include <string>
#include <vector>

class NxSet;
class NxAtom;

enum class NxNaming {
  None,
  Value,        // the value's text is an object's name
  // The same, but whether it is a use is for the where-used scan's own
  // check of the key to say (a firewalling object only while the address
  // translation is on, an authentication server only of a Cisco router):
  // followed by a rename, never counted by the walk.
  CheckedValue,
  List,         // the list elements' names are objects' names, kept as bare names
  Membership,   // a user's groups: named elements, each keeping what it carries (its type)
  OthersPlus,   // the text " + NAME" names an object, beside what it holds
};

// How the value under key, held by owner, names objects.
NxNaming NxNamingOf(NxSet *owner, const NxAtom &key);

// The attribute the object named under key, held by owner, must hold for
// the use to stand, or null when any object of the name will do: a rule
// action's peer gateway is one that runs the action's encryption scheme
// (its key manager), so a gateway that stops running it leaves the rule
// naming a peer it no longer offers.
const char *NxNamingNeeds(NxSet *owner, const NxAtom &key);

// The object an OthersPlus text names (what follows " + "), or null when
// the text is not of that form.
const char *NxOthersPlusName(const char *text);
// The OthersPlus text that names name.
std::string NxOthersPlusText(const char *name);

// A rule cell's element that joins objects is named after them: a user
// access entry (type "usrgroup", with "at" or an '@' in its name)
// "GROUP@WHERE", WHERE "Any" for
// anywhere; a service with a resource (with "service" and "resource")
// "SERVICE->RESOURCE". The parts its name names, in that order, or none
// when set is no such element.
std::vector<std::string> NxCompoundNameParts(NxSet *set);
// The name such an element takes once every part named oldName is named
// newName; empty when no part is.
std::string NxRenamedCompoundName(NxSet *set, const char *oldName, const char *newName);

// Whether set is a group whose list elements are its members.
bool NxIsMemberList(NxSet *set);

// Whether text, found where an object is named, may be an object's name:
// not empty, and not one of the words that stand for no stored object
// ("Any", and a session agent's "Src" and "Dst").
bool NxIsObjectName(const char *text);
