// Which user groups a user belongs to is said in two places: the group lists
// the user among its members, and the user's `groups` names the group (the
// users file and the server keep both). The editor shows one membership, the
// one either place gives, and after a user or a group is kept the other place
// follows it: the groups that hold the user, or the users that name the group
// (by its new name after a rename). Directory groups have no members and take
// no part; templates belong to no group.
#pragma once

#include <functional>

class CNxObject;
class CNxObjectCategory;
class CNxUserGroupObj;
class NxSet;

// Whether object is a user group that lists members (not a directory group).
bool NxIsMemberListGroup(CNxObject *object);

// Adds to userSet's `groups` (made when absent) an entry for each user group
// of users that holds user and that `groups` does not name yet, in the
// category's order: the sheet then shows every group the user is in. A
// group whose dialog took the user out, and whose follow has not reached
// the user yet (its save's answer, or an earlier part's, still out), is
// dropped from `groups`: the user's side names it only until that follow,
// and the group, here and on the server, holds the user no more. The
// number of entries added or dropped.
int NxNameHoldingGroups(CNxObjectCategory *users, CNxObject *user, NxSet *userSet);

// Appends to the group's members each user of users whose `groups` names the
// group and that it does not hold yet: the group's dialog then lists every
// user that is in it. The members so taken are noted on the group as those
// its dialog opened with. The number added.
int NxTakeNamingUsers(CNxObjectCategory *users, CNxUserGroupObj *group);

// After object was kept from its sheet or dialog (its name before was
// oldName, null or empty when it is new): for a user, each user group of
// users holds it exactly when its `groups` names the group; for a user group,
// each user names the group in `groups`, by its name now, exactly when the
// group holds the user (unless the user's sheet left its groups as shown);
// a group kept under its name with the members its
// dialog opened with noted changes only the users whose membership the dialog
// changed. Everything else is left alone. Each group or user
// changed marks users modified and, against a server, is read afresh, changed
// and sent (a user with `old-name` its own name, for it is not renamed). The
// number of objects changed.
// A user's group the server would not read or update keeps the members the
// server holds, and the user's `groups` follows it (the user sent again).
// A group's user whose read or update the server refuses stops the follow: that user
// keeps the set the server holds, and the users sent before it are sent again
// as they were. An unanswered update is no refusal: the follow goes on.
// With parts given, each read and update goes through it instead, as a part
// of the caller's change, which owns their outcome: the follow sends nothing
// after a part it stops at, and takes nothing back itself. Nor after a part
// left unanswered, for the next part goes only once the one before it is
// taken: each object it would still change is named to the parts as not
// sent, and left as it is, here too.
class NxMembershipParts {
public:
  enum Sent { TAKEN, NOT_KNOWN, STOP };
  // object (a group of the user, or a user of the group) read afresh from
  // the server by read(), before it is changed to follow.
  virtual Sent Read(CNxObject *object, const std::function<bool()> &read) = 0;
  // object changed to follow, sent by send(); prior: its set as read,
  // before the change.
  virtual Sent Update(CNxObject *object, NxSet *prior, const std::function<bool()> &send) = 0;
  // object, which the follow would still change, not sent after a part
  // left unanswered.
  virtual void NotSent(CNxObject *object) = 0;
  // Whether the follow takes object in at all (one taken up again after a
  // late answer goes on with the objects it named as not sent alone).
  virtual bool Follows(CNxObject *) { return true; }

protected:
  ~NxMembershipParts() = default;
};
int NxFollowMembership(CNxObjectCategory *users, CNxObject *object, const char *oldName,
                       NxMembershipParts *parts = nullptr);
// A user or a user group of the users file sent with `old-name` its own
// name, so that the server does not take it for a rename (a user edited
// last under another name keeps that name there): whether the server took
// it.
bool NxSendNamingItself(CNxObject *object);
