// A rename the database took: an object modified under a new name with
// `#oldname` naming its former self, or an entry of the user database (a
// user, template or group) set under a new name with `old-name` naming its
// former self. What named it by the former name, the groups and references
// of the object tables, the users' groups, members and locations and the
// rule cells of the rule-base collections, names it by the new one, as in a
// database where every use points at the object itself. Without this a
// client that renames an object and then does not save its policy would find
// the groups and rules naming an object that no longer exists.
#pragma once

#include <string>

class NxSet;

namespace nxtest {

// The former name that a modified object's `#oldname` gives: a reference
// {type refobj, refname "#_NAME"} as the clients send it, or a plain name;
// null when the object has none.
const char *FormerName(NxSet *object);

// In the object tables: every table's group members (an object's list
// elements) and every reference {type refobj, refname "#_OLD"} at any depth.
// Returns how many names changed.
int FollowRenameInObjects(NxSet *objects, const char *oldName, const char *newName);

// In the users file: the groups' members (an entry's list elements), the
// users' and templates' `groups`, `sources` and `destinations`, and every
// reference {type refobj, refname "#_OLD"} at any depth (a user's RADIUS or
// TACACS server, an external group's account unit).
int FollowRenameInUsers(NxSet *users, const char *oldName, const char *newName);

// Every reference {type refobj, refname "#_OLD"} at any depth of set names
// "#_NEW": what any stored file holds of a renamed object, whatever key or
// list holds it. Returns how many changed.
int FollowRenameInReferences(NxSet *set, const char *oldName, const char *newName);

// In the rule-base collections of the folder (rules.nxs, qdrules.nxs,
// cmprules.nxs): the elements of the rule cells, the user-access entries of a
// group ("GROUP@WHERE" of type usrgroup), the `target` of interface targets
// and every reference {type refobj, refname "#_OLD"} at any depth. Each collection that changed is written again. False when one
// could not be read or written (error says which).
bool FollowRenameInRuleFiles(const std::string &dir, const char *oldName, const char *newName, std::string &error);

}  // namespace nxtest
