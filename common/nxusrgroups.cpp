#include "common/nxusrgroups.h"

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "common/nxobjcategory.h"
#include "common/nxsession.h"
#include "common/nxusrobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"

namespace {

const NxAtom &EmptyKey() {
  static const NxAtom key("");
  return key;
}

const NxAtom &GroupsKey() {
  static const NxAtom key("groups");
  return key;
}

// Users belong to groups; templates only hand their `groups` to new users.
bool IsUser(CNxObject *object) { return object && object->IsKindOf(RUNTIME_CLASS(CNxUserObj)) && object->GetSet(); }

// The names the set's `groups` gives.
void NamedGroups(NxSet *set, CMapStringToPtr &names) {
  NxSet *groups = set ? set->Find(GroupsKey()) : nullptr;
  for (int i = 0; groups && i < groups->Count(); ++i)
    if (groups->KeyAt(i) == EmptyKey()) names.SetAt(groups->ValueAt(i)->Name().Text(), nullptr);
}

bool Has(const CMapStringToPtr &names, const char *name) {
  void *unused;
  return names.Lookup(name, unused) != 0;
}

// An entry of `groups` as the user's Groups page writes it: the group's name
// with its type.
NxSet *EntryFor(CNxObject *group) {
  NxSet *entry = new NxSet(NxAtom(group->GetName()));
  static const NxAtom typeKey("type");
  SetAttrString(entry, typeKey, GetAttrString(group->GetSet(), typeKey));
  return entry;
}

// A `groups` list's attributes, key and value, in order.
using Entries = std::vector<std::pair<NxAtom, NxSet *>>;

Entries EntriesOf(NxSet *set) {
  Entries entries;
  NxSet *groups = set->Find(GroupsKey());
  for (int i = 0; groups && i < groups->Count(); ++i) entries.emplace_back(groups->KeyAt(i), groups->ValueAt(i));
  return entries;
}

// Gives the set a new `groups` list holding entries, in order. The old list
// and its entries are left as they are: the file reader may share them.
void ReplaceGroups(NxSet *set, const Entries &entries) {
  NxSet *old = set->Find(GroupsKey());
  NxSet *list = nxset_addref(new NxSet(old ? old->Name() : NxAtom("")));
  for (const auto &[key, value] : entries) list->Add(key, value);
  set->Set(GroupsKey(), list);
  nxset_release(list);
}

// The entries of the set's `groups` with the two names given (old and new
// names of one group): how many, and whether the one there is named now.
struct Naming {
  int count = 0;
  bool current = false;
};
Naming NamingOf(NxSet *set, const char *oldName, const char *name) {
  Naming naming;
  NxSet *groups = set ? set->Find(GroupsKey()) : nullptr;
  for (int i = 0; groups && i < groups->Count(); ++i) {
    if (!(groups->KeyAt(i) == EmptyKey())) continue;
    const char *text = groups->ValueAt(i)->Name().Text();
    bool isNew = !strcmp(text, name);
    if (!isNew && !(oldName && !strcmp(text, oldName))) continue;
    ++naming.count;
    naming.current = isNew;
  }
  return naming;
}

bool NeedsChange(const Naming &naming, bool member) {
  return member ? !(naming.count == 1 && naming.current) : naming.count > 0;
}

// The user's `groups` naming the group once, by its name now, where it named
// it first (at the end when it did not); or not at all.
void RenameInGroups(NxSet *set, CNxUserGroupObj *group, const char *oldName, bool member) {
  const char *name = group->GetName();
  Entries entries;
  bool placed = false;
  for (const auto &[key, entry] : EntriesOf(set)) {
    if (key == EmptyKey()) {
      const char *text = entry->Name().Text();
      if (!strcmp(text, name) || (oldName && !strcmp(text, oldName))) {
        if (member && !placed) entries.emplace_back(EmptyKey(), EntryFor(group));
        placed = true;
        continue;
      }
    }
    entries.emplace_back(key, entry);
  }
  if (member && !placed) entries.emplace_back(EmptyKey(), EntryFor(group));
  ReplaceGroups(set, entries);
}

void RemoveMember(CObList &members, CNxObject *object) {
  while (POSITION at = members.Find(object)) members.RemoveAt(at);
}

// A user's set as it was before a group's follow changed it.
struct UserBefore {
  CNxObject *user;
  NxSet *set;  // one reference held
};

// A group the server would not update (or read) for user: the user's
// `groups` names it exactly when the group holds the user, here and on the
// server, so that neither side names a membership the other lacks.
void FollowHeldGroup(CNxObject *user, CNxUserGroupObj *group) {
  const bool holds = group->GetMembers().Find(user) != nullptr;
  if (!NeedsChange(NamingOf(user->GetSet(), nullptr, group->GetName()), holds)) return;
  RenameInGroups(user->GetSet(), group, nullptr, holds);
  NxSendNamingItself(user);
}

// The groups of users hold user exactly when its `groups` names them; a
// user whose sheet left its groups as shown changes none.
int FollowUser(CNxObjectCategory *users, CNxObject *user, NxMembershipParts *parts) {
  if (static_cast<CNxUserTemplateObj *>(user)->TakeGroupsKept()) return 0;
  CMapStringToPtr names;
  NamedGroups(user->GetSet(), names);
  const bool online = GetSession() != nullptr;
  int changed = 0;
  bool held = false;
  CNxObject *object = nullptr;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    users->GetNextObject(pos, object);
    if (!NxIsMemberListGroup(object) || object == user) continue;
    auto *group = static_cast<CNxUserGroupObj *>(object);
    bool named = Has(names, group->GetName());
    if (named == (group->GetMembers().Find(user) != nullptr)) continue;
    if (parts && !parts->Follows(group)) continue;
    // A part left unanswered: nothing more goes until its answer.
    if (held) {
      parts->NotSent(group);
      continue;
    }
    // The server's members, not the list as loaded: the group goes back whole.
    if (online && parts) {
      const NxMembershipParts::Sent read = parts->Read(group, [group] { return group->Fetch() != 0; });
      if (read == NxMembershipParts::STOP) return changed;
      if (read == NxMembershipParts::NOT_KNOWN) {
        held = true;
        parts->NotSent(group);
        continue;
      }
    } else if (online && !group->Fetch()) {
      // Refused (not merely unanswered): the group stays as the server
      // holds it, and so does the user's side of it.
      if (!GetSession()->IsRunUnanswered()) FollowHeldGroup(user, group);
      continue;
    }
    if (online && named == (group->GetMembers().Find(user) != nullptr)) continue;
    NxSet *prior = parts ? nxset_addref(nxset_copy(group->GetSet(), -1)) : nullptr;
    if (named)
      group->GetMembers().AddTail(user);
    else
      RemoveMember(group->GetMembers(), user);
    ++changed;
    // Locally this writes the members into the group's set, from which a
    // fetch takes them again; against a server it sends the group, which is
    // not renamed here: it names itself in `old-name`, as a user does.
    SetAttrString(group->GetSet(), NxAtom("old-name"), group->GetName());
    if (parts) {
      const NxMembershipParts::Sent sent =
          parts->Update(group, prior, [group] { return group->SaveToServer() != 0; });
      nxset_release(prior);
      if (sent == NxMembershipParts::STOP) return changed;
      held = sent == NxMembershipParts::NOT_KNOWN;
      continue;
    }
    // Refused, the server keeps the group's members as they were: so does
    // the editor, which takes them from it again, so that the group shows
    // what the server holds.
    if (!group->SaveToServer() && online && !GetSession()->IsRunUnanswered()) {
      group->Fetch();
      FollowHeldGroup(user, group);
    }
  }
  return changed;
}

// The users of users name the group exactly when it holds them. A group
// its dialog kept under its name changes only the users whose membership
// the dialog changed: a member the group listed whose `groups` does not name
// it (or the other way round) is left as stored.
int FollowGroup(CNxObjectCategory *users, CNxUserGroupObj *group, const char *oldName, NxMembershipParts *parts) {
  const char *name = group->GetName();
  const bool online = GetSession() != nullptr;
  // The users sent so far, as they were: a refusal takes them back.
  std::vector<UserBefore> sent;
  CMapPtrToPtr members;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    members.SetAt(group->GetMembers().GetNext(pos), nullptr);
  CObList opened;
  const bool noted = group->TakeOpenedMembers(opened) && !(oldName && strcmp(oldName, name) != 0);
  int changed = 0;
  bool held = false;
  // The follow stops at a user the server refused: those sent before it go
  // back as they were, last first, and nothing counts as changed.
  auto takeBack = [&] {
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      it->user->AssignSet(it->set);
      it->set = nullptr;
      NxSendNamingItself(it->user);
    }
    sent.clear();
    changed = 0;
  };
  CNxObject *object = nullptr;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    users->GetNextObject(pos, object);
    if (!IsUser(object)) continue;
    void *unused;
    bool member = members.Lookup(object, unused) != 0;
    if (noted && (opened.Find(object) != nullptr) == member) continue;
    if (!NeedsChange(NamingOf(object->GetSet(), oldName, name), member)) continue;
    if (parts && !parts->Follows(object)) continue;
    // A part left unanswered: nothing more goes until its answer.
    if (held) {
      parts->NotSent(object);
      continue;
    }
    // The user's whole set from the server, which the send gives back.
    // A read the server refused stops the follow as a refused update does.
    bool read = true;
    if (online && parts) {
      const NxMembershipParts::Sent sent = parts->Read(object, [object] { return object->Fetch() != 0; });
      if (sent == NxMembershipParts::STOP) break;
      if (sent == NxMembershipParts::NOT_KNOWN) {
        held = true;
        parts->NotSent(object);
        continue;
      }
    } else if (online && !object->Fetch()) {
      if (GetSession()->IsRunUnanswered()) continue;
      read = false;
    }
    if (read && online && (!object->GetSet() || !NeedsChange(NamingOf(object->GetSet(), oldName, name), member)))
      continue;
    if (!read) {
      takeBack();
      break;
    }
    NxSet *before = online ? nxset_addref(nxset_copy(object->GetSet(), -1)) : nullptr;
    RenameInGroups(object->GetSet(), group, oldName, member);
    ++changed;
    if (!online) continue;
    if (parts) {
      const NxMembershipParts::Sent sent = parts->Update(object, before, [object] { return NxSendNamingItself(object); });
      nxset_release(before);
      if (sent == NxMembershipParts::STOP) break;
      held = sent == NxMembershipParts::NOT_KNOWN;
      continue;
    }
    if (NxSendNamingItself(object)) {
      sent.push_back(UserBefore{object, before});
      continue;
    }
    // Refused (not merely unanswered: the server may yet have taken it):
    // the membership stops here, half followed. The user stays as the
    // server keeps it, and those sent before go back as they were; the
    // caller takes the group's own change back.
    if (GetSession()->IsRunUnanswered()) {
      nxset_release(before);
      continue;
    }
    object->AssignSet(before);
    takeBack();
    break;
  }
  for (UserBefore &user : sent)
    if (user.set) nxset_release(user.set);
  return changed;
}

}  // namespace

bool NxSendNamingItself(CNxObject *object) {
  SetAttrString(object->GetSet(), NxAtom("old-name"), object->GetName());
  return object->SaveToServer() != 0;
}

bool NxIsMemberListGroup(CNxObject *object) {
  return object && object->IsKindOf(RUNTIME_CLASS(CNxUserGroupObj)) &&
         !object->IsKindOf(RUNTIME_CLASS(CNxExternalUserGroupObj));
}

int NxNameHoldingGroups(CNxObjectCategory *users, CNxObject *user, NxSet *userSet) {
  if (!users || !user || !userSet) return 0;
  CMapStringToPtr names, left;
  NamedGroups(userSet, names);
  Entries added;
  CNxObject *object = nullptr;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    users->GetNextObject(pos, object);
    if (!NxIsMemberListGroup(object) || object == user || !object->GetSet()) continue;
    auto *group = static_cast<CNxUserGroupObj *>(object);
    const bool holds = group->GetMembers().Find(user) != nullptr;
    if (!holds && group->OpenedWith(user) && Has(names, group->GetName())) left.SetAt(group->GetName(), nullptr);
    if (Has(names, group->GetName()) || !holds) continue;
    names.SetAt(group->GetName(), nullptr);
    added.emplace_back(EmptyKey(), EntryFor(group));
  }
  if (added.empty() && left.IsEmpty()) return 0;
  Entries entries;
  int dropped = 0;
  for (const auto &[key, entry] : EntriesOf(userSet)) {
    if (key == EmptyKey() && Has(left, entry->Name().Text())) {
      ++dropped;
      continue;
    }
    entries.emplace_back(key, entry);
  }
  entries.insert(entries.end(), added.begin(), added.end());
  ReplaceGroups(userSet, entries);
  return int(added.size()) + dropped;
}

int NxTakeNamingUsers(CNxObjectCategory *users, CNxUserGroupObj *group) {
  if (!users || !NxIsMemberListGroup(group)) return 0;
  CMapPtrToPtr members;
  for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
    members.SetAt(group->GetMembers().GetNext(pos), nullptr);
  int added = 0;
  CNxObject *object = nullptr;
  for (POSITION pos = users->GetStartPosition(); pos;) {
    users->GetNextObject(pos, object);
    void *unused;
    if (!IsUser(object) || members.Lookup(object, unused)) continue;
    if (NamingOf(object->GetSet(), nullptr, group->GetName()).count == 0) continue;
    group->GetMembers().AddTail(object);
    ++added;
  }
  group->NoteOpenedMembers();
  return added;
}

int NxFollowMembership(CNxObjectCategory *users, CNxObject *object, const char *oldName, NxMembershipParts *parts) {
  if (!users || !object || !object->GetSet()) return 0;
  if (oldName && !*oldName) oldName = nullptr;
  int changed = 0;
  if (IsUser(object))
    changed = FollowUser(users, object, parts);
  else if (NxIsMemberListGroup(object))
    changed = FollowGroup(users, static_cast<CNxUserGroupObj *>(object), oldName, parts);
  if (changed) users->SetModified(1);
  return changed;
}
