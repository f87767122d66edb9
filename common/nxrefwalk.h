// The references that stored sets make to objects, in every form the table
// of naming keys (nxobj/namingkeys.h) describes: every value {type refobj,
// refname "#_NAME"} at any depth of a set, the values that hold an object's
// plain name (a rule action's peer gateway, a session agent, a cluster's
// gateway, a server's host), the lists of plain names (a user's Location
// sources and destinations, a user's groups) and a group's members. One walk
// finds them all, whatever key or list holds them: where an object is used,
// what follows its rename, what its removal must name. A group's members
// are never entered: what a member names is the member's own, even once
// the group holds the member's set (the group's own check counts them). The markers an object carries while
// it is edited or sent ("#name", "#oldname": keys that begin with '#') name
// the object itself, never another, and are left out.
#pragma once

class NxSet;

// Whether set, at any depth, holds a reference to the object named name.
// An empty name is no object's and is never found. A user's groups are the
// membership the groups' member lists count, and are not read here.
bool NxHoldsReferenceTo(NxSet *set, const char *name);

// Whether set, at any depth, names the object named name under a key whose
// use needs the named object to hold the attribute need (the naming
// table's NxNamingNeeds): a rule action whose peer gateway must run the
// action's encryption scheme, asked before the gateway stops running it.
bool NxHoldsUseNeeding(NxSet *set, const char *name, const char *need);

// Every reference under set to the object named oldName names newName
// instead. Each changed reference is replaced in the set that holds it, so
// a reference set that other sets share is left as it is for them. Sets in
// skipped (when given: sets another owner keeps, such as the definitions a
// stored file is read against) are not entered. A group's members are left
// to the group, which names its members itself. Gives how many changed.
class NxRefWalkSkip {
public:
  virtual ~NxRefWalkSkip() = default;
  virtual bool Skip(NxSet *set) const = 0;
};
int NxRetargetReferences(NxSet *set, const char *oldName, const char *newName, const NxRefWalkSkip *skipped = nullptr);

// The lists of plain names under set (a user's groups, Location) lose
// their elements named name, once a removal took that object; each changed
// list is replaced in the set that holds it. Gives how many went.
int NxDropFromNamingLists(NxSet *set, const char *name);
