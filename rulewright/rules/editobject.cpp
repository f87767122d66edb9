#include "rules/editobject.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxgroupobj.h"
#include "common/nxkeyobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxrefwalk.h"
#include "common/nxrenamemark.h"
#include "common/nxsession.h"
#include "common/nxusrgroups.h"
#include "common/untouchedpage.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/okpress.h"
#include "rules/addobjdlg.h"
#include "rules/awaitedchanges.h"
#include "rules/model/rulemodelhost.h"
#include "rules/objectchange.h"
#include "rules/objrefs.h"
#include "rules/readback.h"
#include "rules/res/rwaddobjres.h"
#include "rules/res/rwanswerres.h"
#include "rules/unanswered.h"

int IsObjectReadOnly(CNxObject *object)
{
  NxSet *set = object->GetSet();
  const char *readOnly = GetAttrString(set, NxAtom("read_only"));
  if (readOnly && strcmp(readOnly, "true") == 0)
    return 1;
  const char *level = GetAttrString(set, NxAtom("level"));
  return !NxGetRuleModelHost()->IsGlobalPolicyMode() && level && strcmp(level, "1") == 0;
}

void EditObject(CNxObject *object, CWnd *, int *result, int wizardMode)
{
  if (wizardMode) {
    int answer = RunWizardOfObject(object, 0);
    if (answer >= 0) {
      if (result)
        *result = answer;
      return;
    }
  }
  CNxObjectStore *store = GetObjectStore();
  int readOnly = IsObjectReadOnly(object);
  DWORD saved = store ? store->GetPermissions() : 0;
  if (readOnly && store)
    store->SetPermissions(0);
  int answer = object->Edit();
  if (readOnly && store)
    store->SetPermissions(saved);
  if (result)
    *result = answer;
}

int RwEditInnerObject(CNxObject *object, CWnd *owner, int marks)
{
  if (!object || !object->Fetch() || !object->GetSet())
    return -1;
  static const NxAtom oldNameKey("#oldname");
  CNxObjectCategory *category = object->GetCategory();
  if (category)
    category->Remove(object, nullptr);
  object->GetSet()->Set(oldNameKey, MakeObjectRef(object->GetSet()));
  CString oldName = object->GetName();
  CRefusableEdit edit(object);
  int result = 2;
  EditObject(object, owner, &result);
  result = edit.Save(owner, result);
  if (result != 2) {
    if (marks & RW_INNER_MARK_STORE) {
      if (category)
        category->SetModified(1);
      if (CNxObjectStore *store = GetObjectStore())
        store->SetObjectsModified(1);
    }
    if (marks & RW_INNER_MARK_GROUP)
      if (CNxUserGroupObj *group = DYNAMIC_DOWNCAST(CNxUserGroupObj, object))
        group->SetChanged(1);
  } else if (edit.WasRefused()) {
    edit.PutBack();
  }
  RemoveAttr(object->GetSet(), oldNameKey);
  if (category)
    category->Add(object, nullptr);
  if (result != 2)
    RwFollowKeptEdit(object, category, oldName, edit.Before());
  edit.End();
  return result;
}

namespace {

// A renamed object's edit taken back (before: its set before the edit): on
// the server, sent under its former name with the marker naming the one it
// has there now, so that the server renames it back; here, its set, its
// key in its category and what names it here.
// gave: the set the edit gave it (null: not known). One saved again since
// (a later sheet's OK, which the server took while this change's answer
// was out) has only its name taken back: it keeps what that sheet showed,
// here and on the server, rather than the set of before this edit.
bool RenameBack(CNxObject *object, CNxObjectCategory *category, NxSet *before, NxSet *gave = nullptr)
{
  const CString now = object->GetName();
  NxSet *marker = MakeObjectRef(object->GetSet());
  RwHeldSet later;
  if (gave && object->GetSet() && !NxSameSetTree(object->GetSet(), gave)) {
    later = RwHoldSetCopy(object->GetSet());
    later->Rename(before->Name());
  }
  RwPutSetBack(object, later ? later.get() : before);
  object->GetSet()->Set(NxRenameMarkerKey(), marker);
  // An entry of the users file is renamed on the server by the `old-name`
  // it is sent with, not by the marker.
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *users = store ? store->GetCategory(NXCAT_USERS) : nullptr;
  const bool user = category && category == users;
  if (user)
    SetAttrString(object->GetSet(), NxAtom("old-name"), now);
  const bool sent = object->SaveToServer() != 0;
  RemoveAttr(object->GetSet(), NxRenameMarkerKey());
  if (user)
    RemoveAttr(object->GetSet(), NxAtom("old-name"));
  if (category && category->Lookup(now) == object) {
    category->Remove(object, now);
    category->Add(object, nullptr);
  }
  // The user groups put back before it (their sets naming it by its
  // former name, which it did not have then) find it as their member again.
  if (user)
    for (POSITION pos = users->GetStartPosition(); pos;) {
      CNxObject *entry = nullptr;
      users->GetNextObject(pos, entry);
      auto *group = DYNAMIC_DOWNCAST(CNxUserGroupObj, entry);
      if (group && !DYNAMIC_DOWNCAST(CNxExternalUserGroupObj, entry) && !group->GetMembers().Find(object))
        group->ResolveMembers(users);
    }
  // What names it here (the rule cells) by its name again; the referrers
  // sent went back as parts of their own, and one never sent names it
  // anew here alone: nothing more goes to the server.
  RenameObjectReferences(object, category, now, nullptr,
                         [](CNxObject *, NxSet *, const std::function<bool()> &) { return true; });
  return sent;
}

// What follows a kept edit on the server (the referrers of its rename, the
// other side of its user-group membership) goes as parts of one change
// whose first part is the edit's own save, which the server took: refused
// at any part, every part the server took goes back, the last first, the
// save with it, here and on the server, in one box; cut or unanswered,
// what went through is told and the rest is not known. Null when the
// follow-ups cannot be one change (no server, the connection gone, the
// save's answer not come; an object that existed whose set of before is
// not known, which could not be put back): they are then sent as they come.
// former: the object's name before the edit (empty: new, and its take-back
// has it leave the server, the caller dropping it here).
// *noted: set once its rename is noted for the stored files, so that its
// take-back notes the rename back.
// gave: the set the edit gave the object (null: the one it has now), which
// tells a rename's take-back whether a later sheet saved it again since.
std::unique_ptr<CRwChange> BeginEditChange(CNxObject *object, CNxObjectCategory *category, const CString &former,
                                           NxSet *before, CRefusableEdit *edit, std::shared_ptr<bool> noted,
                                           NxSet *gave = nullptr)
{
  CNxSession *session = GetSession();
  CNxObjectStore *store = GetObjectStore();
  if (!object || !session || session->IsClosed() || session->IsRunUnanswered() || !store || !category ||
      (!before && !former.IsEmpty()))
    return nullptr;
  const CString now = object->GetName();
  const bool renamed = !former.IsEmpty() && former != now;
  auto change = std::make_unique<CRwChange>(renamed ? RwAnswerText(IDS_NAME_RENAME_OF, former, now)
                                                    : RwAnswerText(IDS_NAME_SAVE_OF, now));
  if (edit) {
    int categoryWas = 0, objectsWere = 0, policyWas = 0;
    CRwRuleMarks rulesWere;
    edit->MarksBefore(&categoryWas, &objectsWere, &policyWas, &rulesWere);
    change->MarkedBefore(category, categoryWas, objectsWere, policyWas, rulesWere);
  } else {
    change->Marking(category);
  }
  // The object's own save, answered: the first part, taken.
  change->Sending(RwAnswerText(IDS_PART_SAVE_OF, now), now);
  if (renamed)
    change->Renames(former, now);
  if (!before) {
    change->Took([object, category] {
      if (!object->RemoveFromServer())
        return false;
      // Taken back by a late refusal, once its caller has gone: the object
      // leaves the editor here too (an entry of the users file, which its
      // removal on the server leaves listed), as a new object whose own
      // save the server refused late does.
      if (CRwChange::TakingBackLate() && category->Lookup(object->GetName()) == object)
        RwTakeBackObjectHere(object);
      return true;
    });
    return change;
  }
  const RwHeldSet was = RwHoldSetCopy(before);
  RemoveAttr(was.get(), NxRenameMarkerKey());
  const bool users = category == store->GetCategory(NXCAT_USERS);
  // The users file's objects are changed by the follows of their membership
  // too: they are put back whole.
  const RwHeldSet given = renamed && !users ? RwHoldSetCopy(gave ? gave : object->GetSet()) : RwHeldSet();
  change->Took([object, category, was, renamed, users, noted, given] {
    if (!renamed) {
      RwPutSetBack(object, was.get());
      return users ? NxSendNamingItself(object) : object->SaveToServer() != 0;
    }
    const CString now = object->GetName();
    const bool sent = RenameBack(object, category, was.get(), given.get());
    if (*noted)
      if (CNxObjectStore *here = GetObjectStore())
        here->NoteRename(category, now, object->GetName());
    return sent;
  });
  return change;
}

// Whether an edit's change goes on after one of its parts ended so: taken,
// it does; refused, what the server took goes back and the change ends;
// not known or cut by the close, it ends there, naming what was not sent.
bool EditPartGoesOn(CRwChange &change, CRwChange::PartEnd end)
{
  if (end == CRwChange::TAKEN)
    return true;
  if (end == CRwChange::REFUSED)
    change.TakeBack();
  change.End();
  return false;
}

// An object's update (send) as a part of change after the object's own
// save: taken, its take-back puts its set as it was (prior; a group's
// members resolved from members) and sends it again (resend); refused, it is
// put back here at once.
// alsoBack: what waits behind it, put back here with it should its answer
// come late and say refused (the words of what went back).
CRwChange::PartEnd UpdatePart(CRwChange &change, CNxObject *object, NxSet *prior, const std::function<bool()> &send,
                              bool (*resend)(CNxObject *), CNxObjectCategory *members = nullptr,
                              std::function<std::vector<CString>()> alsoBack = nullptr)
{
  change.Sending(RwAnswerText(IDS_PART_UPDATE_OF, object->GetName()), object->GetName());
  change.Marking(object->GetCategory());
  const RwHeldSet held = RwHoldSetCopy(prior);
  // Refused late, it is as the server holds it here too.
  change.HereIfRefusedLate([object, held, members, alsoBack] {
    RwPutSetBack(object, held.get(), members);
    return alsoBack ? alsoBack() : std::vector<CString>();
  });
  const CRwChange::PartEnd end = change.Outcome(send());
  if (end == CRwChange::TAKEN)
    change.Took([object, held, members, resend] {
      RwPutSetBack(object, held.get(), members);
      return resend(object);
    });
  else if (end == CRwChange::REFUSED)
    RwPutSetBack(object, held.get(), members);
  return end;
}

bool SaveAgain(CNxObject *object) { return object->SaveToServer() != 0; }

// A renamed key's entry under its former SPI removed, as a part of its
// rename's change after the store under the new one. Refused, the caller
// takes the rename back: its take-back stores the key under its former SPI
// again and removes the entry just made under the new one.
CRwChange::PartEnd RemoveFormerKeyEntry(CRwChange &change, CNxSpiKeyObj *key, const CString &former,
                                        const std::string &spi)
{
  change.Sending(RwAnswerText(IDS_PART_REMOVAL_OF, former), former);
  const int deleted = key->DeleteEntry(spi.c_str());
  CNxSession *session = GetSession();
  if (session && !session->IsClosed() && deleted >= NX_RESULT_NO_REPLY && !session->IsRunUnanswered()) {
    change.NotKnownPart();
    return CRwChange::NOT_KNOWN;
  }
  const CRwChange::PartEnd sent = change.Outcome(deleted == 0);
  // Taken back with the rename, whose take-back stores the former entry.
  if (sent == CRwChange::TAKEN)
    change.Took([] { return true; });
  return sent;
}

// A key renamed whose store under its new SPI met no answer in time: once
// the late answer says the server took it, its entry under the former SPI
// goes, as the rename's second part, in a change of its own (the store its
// first part, taken). Left alone when the key is gone meanwhile, or the
// editor holds a key under the former SPI again (that entry is its own).
void FollowKeyRenameOnceTaken(CNxObject *object, const CString &former, const std::string &spi, NxSet *before)
{
  const CString now = object->GetName();
  const RwHeldSet was = RwHoldSetCopy(before);
  CRefusableEdit::ThenWhenSaveTaken(object, [now, former, spi, was] {
    CNxObjectStore *store = GetObjectStore();
    CNxObjectCategory *keys = store ? store->GetCategory(NXCAT_KEYS) : nullptr;
    auto *key = keys ? dynamic_cast<CNxSpiKeyObj *>(keys->Lookup(now)) : nullptr;
    if (!key || keys->Lookup(former))
      return;
    // Its rename was noted for the stored files when its edit was kept.
    const std::unique_ptr<CRwChange> change =
        BeginEditChange(key, keys, former, was.get(), nullptr, std::make_shared<bool>(true));
    if (!change)
      return;
    if (RemoveFormerKeyEntry(*change, key, former, spi) == CRwChange::REFUSED)
      change->TakeBack();
    change->End();
  });
}

// The names of the objects a membership's follow left not sent.
using RwNotSent = std::shared_ptr<std::vector<CString>>;

bool FollowMembership(CRwChange *change, CNxObject *object, const char *oldName, const RwNotSent &only = nullptr);

// A referrer of a rename, named anew here, whose update waits for the
// answer of a part before it: its set as it was, as named anew, and where
// to find it again; the rename's names, new and former.
struct HeldReferrer {
  CNxObjectCategory *category;
  CString name;
  RwHeldSet prior;
  RwHeldSet named;
  CString renamed, former;
};

// A held referrer of object, just named anew (prior: its set before).
HeldReferrer HoldReferrer(CNxObject *referrer, NxSet *prior, const CString &renamed, const CString &former)
{
  return HeldReferrer{referrer->GetCategory(), referrer->GetName(), RwHoldSetCopy(prior),
                      RwHoldSetCopy(referrer->GetSet()), renamed, former};
}
using RwHeldReferrers = std::shared_ptr<std::vector<HeldReferrer>>;

// The held referrers from the from-th on, named as parts the change will send.
void PlanHeldReferrers(CRwChange &change, const RwHeldReferrers &referrers, size_t from)
{
  for (size_t i = from; i < referrers->size(); ++i)
    change.Planned(RwAnswerText(IDS_PART_UPDATE_OF, (*referrers)[i].name));
}

// The held referrers from the from-th on, each still the one listed under
// its name, put back here as they were (the server never had them named
// anew): the words of what went back. One a later sheet saved meanwhile
// (the server took it naming the new name) has only the name taken back:
// it keeps what that sheet gave, as the server does once the rename goes
// back there, which renames what names it.
std::vector<CString> PutHeldReferrersBack(const RwHeldReferrers &referrers, size_t from)
{
  std::vector<CString> back;
  for (size_t i = from; i < referrers->size(); ++i) {
    const HeldReferrer &r = (*referrers)[i];
    CNxObject *referrer = r.category->Lookup(r.name);
    if (!referrer || !r.prior || !referrer->GetSet())
      continue;
    if (r.named && !NxSameSetTree(referrer->GetSet(), r.named.get())) {
      NxRetargetReferences(referrer->GetSet(), r.renamed, r.former);
      back.push_back(RwAnswerText(IDS_PART_NAME_BACK_KEPT, r.name, r.renamed));
      continue;
    }
    RwPutSetBack(referrer, r.prior.get());
    back.push_back(RwAnswerText(IDS_PART_UPDATE_OF, r.name));
  }
  referrers->resize(std::min(from, referrers->size()));
  return back;
}

bool FollowHeldReferrers(CRwChange &change, const RwHeldReferrers &referrers, size_t from, const CString &name,
                         CNxObjectCategory *category, const CString &former);

// The update of referrer (prior: its set as it was) about to go as a part
// of a rename's change, with the held referrers from the next-th on (and,
// of the users file's objects, the membership's other side) after it:
// should its answer not come in time, they wait for it. Taken late, they
// go on as the rest of the same change; refused late, they go back here
// with it, never having been sent.
CRwChange::PartEnd UpdateReferrer(CRwChange &change, CNxObject *referrer, NxSet *prior,
                                  const std::function<bool()> &send, const RwHeldReferrers &referrers, size_t next,
                                  const CString &name, CNxObjectCategory *category, const CString &former)
{
  const RwHeldSet was = RwHoldSetCopy(prior);
  change.RestOnceTaken(
      [referrers, next, name, category, former](CRwChange &rest) {
        PlanHeldReferrers(rest, referrers, next);
        FollowHeldReferrers(rest, referrers, next, name, category, former);
      },
      [referrer, was] {
        RwPutSetBack(referrer, was.get());
        return SaveAgain(referrer);
      });
  const CRwChange::PartEnd end = UpdatePart(change, referrer, prior, send, SaveAgain, nullptr,
                                            [referrers, next] { return PutHeldReferrersBack(referrers, next); });
  // Answered: nothing waits on it.
  if (end != CRwChange::NOT_KNOWN)
    change.RestOnceTaken(nullptr, nullptr);
  return end;
}

// A rename's referrers held behind a part, from the from-th on, sent as
// parts of change, each once the one before it is taken; then, of the
// users file's objects, the other side of the membership (name: the
// object's name now, former its name before). False when the change went
// no further: refused (and taken back), cut, or a part left unanswered,
// which holds the rest.
bool FollowHeldReferrers(CRwChange &change, const RwHeldReferrers &referrers, size_t from, const CString &name,
                         CNxObjectCategory *category, const CString &former)
{
  for (size_t i = from; i < referrers->size(); ++i) {
    const HeldReferrer &r = (*referrers)[i];
    CNxObject *referrer = r.category->Lookup(r.name);
    if (!referrer)
      continue;
    const CRwChange::PartEnd end = UpdateReferrer(
        change, referrer, r.prior.get(), [referrer] { return referrer->SaveToServer() != 0; }, referrers, i + 1,
        name, category, former);
    if (!EditPartGoesOn(change, end))
      return false;
  }
  CNxObjectStore *store = GetObjectStore();
  CNxObject *object = category ? category->Lookup(name) : nullptr;
  if (object && store && category == store->GetCategory(NXCAT_USERS))
    return FollowMembership(&change, object, former.IsEmpty() ? nullptr : former.GetString());
  return true;
}

// A rename's referrers (the users that name a renamed server, the users
// of a renamed user group, ...) sent after the object's own save, as parts
// of change, each once the one before it is taken. False when refused at
// one of them (the change then taken back and ended). *cut: the close cut
// it (what is left follows here only). *held: a part's answer did not come
// in time: the referrers after it are named anew here and wait for it
// (and so does the membership's other side), going on once it says taken.
bool FollowRename(CRwChange &change, CNxObject *object, CNxObjectCategory *category, const CString &former,
                  CRefusableEdit *edit, bool *cut, bool *held)
{
  bool refused = false;
  // A key's entry under its former SPI goes as the second part.
  if (edit && !edit->KeyEntryLeft().empty())
    switch (RemoveFormerKeyEntry(change, static_cast<CNxSpiKeyObj *>(object), former, edit->KeyEntryLeft())) {
    case CRwChange::REFUSED:
      change.TakeBack();
      change.End();
      return false;
    case CRwChange::CUT:
      *cut = true;
      break;
    case CRwChange::TAKEN:
    case CRwChange::NOT_KNOWN:
      break;
    }
  const CString name = object->GetName();
  auto waiting = std::make_shared<std::vector<HeldReferrer>>();
  RenameObjectReferences(object, category, former, nullptr,
                         [&](CNxObject *referrer, NxSet *prior, const std::function<bool()> &send) {
                           const CString part = RwAnswerText(IDS_PART_UPDATE_OF, referrer->GetName());
                           // Past the close, the rest follows here only.
                           if (*cut) {
                             change.Planned(part);
                             return true;
                           }
                           // Behind a part whose answer has not come, named
                           // anew here alone until that answer.
                           if (*held) {
                             change.Planned(part);
                             waiting->push_back(HoldReferrer(referrer, prior, name, former));
                             return true;
                           }
                           switch (UpdateReferrer(change, referrer, prior, send, waiting, 0, name, category,
                                                  former)) {
                           case CRwChange::TAKEN:
                             return true;
                           case CRwChange::NOT_KNOWN:
                             *held = true;
                             return true;
                           case CRwChange::REFUSED:
                             refused = true;
                             return false;
                           case CRwChange::CUT:
                             *cut = true;
                             return true;
                           }
                           return true;
                         });
  if (refused) {
    change.TakeBack();
    change.End();
    return false;
  }
  return true;
}


// The reads and updates of a membership's follow, as parts of a kept
// edit's change: each object is read afresh ("the read of" it), then
// updated ("the update of" it). A part refused or cut stops the follow; a
// refused update puts its object here as the server still holds it. A part
// left unanswered holds the rest, each object named as not sent: once its
// late answer says taken, the follow of object (named so, oldName its name
// before) goes on with those objects, as the rest of the same change.
// only: the objects a follow taken up again goes on with (null: all).
class MembershipParts : public NxMembershipParts {
public:
  MembershipParts(CRwChange &change, CNxObjectCategory *users, CNxObject *object, const char *oldName,
                  RwNotSent only)
      : m_change(change), m_users(users), m_name(object->GetName()), m_oldName(oldName ? oldName : ""),
        m_only(std::move(only))
  {
  }
  bool Refused() const { return m_refused; }

  Sent Read(CNxObject *object, const std::function<bool()> &read) override
  {
    // A read has nothing to take back.
    HoldRest(nullptr);
    m_change.Sending(RwAnswerText(IDS_PART_READ_OF, object->GetName()), object->GetName());
    const CRwChange::PartEnd end = m_change.Outcome(read());
    if (end == CRwChange::TAKEN)
      m_change.Answered();
    return Followed(end);
  }

  Sent Update(CNxObject *object, NxSet *prior, const std::function<bool()> &send) override
  {
    const RwHeldSet held = RwHoldSetCopy(prior);
    CNxObjectCategory *users = m_users;
    HoldRest([object, held, users] {
      RwPutSetBack(object, held.get(), users);
      return NxSendNamingItself(object);
    });
    return Followed(UpdatePart(m_change, object, prior, send, NxSendNamingItself, m_users));
  }

  void NotSent(CNxObject *object) override
  {
    m_change.Planned(RwAnswerText(IDS_PART_UPDATE_OF, object->GetName()));
    m_notSent->push_back(object->GetName());
  }

  bool Follows(CNxObject *object) override
  {
    return !m_only || std::find(m_only->begin(), m_only->end(), object->GetName()) != m_only->end();
  }

private:
  // Should the part about to go be left unanswered, the rest waits for its
  // answer (undo: its take-back once taken).
  void HoldRest(std::function<bool()> undo)
  {
    m_notSent = std::make_shared<std::vector<CString>>();
    m_change.RestOnceTaken(
        [name = m_name, oldName = m_oldName, notSent = m_notSent](CRwChange &rest) {
          CNxObjectStore *store = GetObjectStore();
          CNxObjectCategory *users = store ? store->GetCategory(NXCAT_USERS) : nullptr;
          if (CNxObject *object = users ? users->Lookup(name) : nullptr)
            FollowMembership(&rest, object, oldName.IsEmpty() ? nullptr : oldName.GetString(), notSent);
        },
        std::move(undo));
  }

  // A part refused or cut stops the follow.
  Sent Followed(CRwChange::PartEnd end)
  {
    // Answered: nothing waits on it.
    if (end != CRwChange::NOT_KNOWN)
      m_change.RestOnceTaken(nullptr, nullptr);
    m_refused = m_refused || end == CRwChange::REFUSED;
    return end == CRwChange::TAKEN ? TAKEN : end == CRwChange::NOT_KNOWN ? NOT_KNOWN : STOP;
  }
  CRwChange &m_change;
  CNxObjectCategory *m_users;
  CString m_name, m_oldName;
  RwNotSent m_only, m_notSent;
  bool m_refused = false;
};

// The other side of a kept user's or user group's membership follows it
// (NxFollowMembership), as parts of change when there is one. False when
// refused at a part: the change is then taken back, whole.
bool FollowMembership(CRwChange *change, CNxObject *object, const char *oldName, const RwNotSent &only)
{
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *users = store ? store->GetCategory(NXCAT_USERS) : nullptr;
  CNxSession *session = GetSession();
  if (!store)
    return true;
  // Past the close (or without a change), the other side follows here only.
  if (!change || !session || session->IsClosed()) {
    if (NxFollowMembership(users, object, oldName))
      store->SetObjectsModified(1);
    return true;
  }
  change->Marking(users);
  MembershipParts parts(*change, users, object, oldName, only);
  if (NxFollowMembership(users, object, oldName, &parts))
    store->SetObjectsModified(1);
  if (parts.Refused()) {
    change->TakeBack();
    change->End();
    return false;
  }
  return true;
}

// The edit's own save has no answer yet: nothing more goes to the server
// before it comes, for a change sends its next part only once the part
// before it is taken. What the edit gives other objects here (its rename's
// referrers named anew, the rule cells too) is given at once, so that the
// editor shows the edit whole. Once the late answer says the server took
// the save, the referrers and the other side of a user's or user group's
// membership (read afresh then) follow as the rest of one change whose
// first part is that save; once it says refused, the edit is taken back
// here with what it gave, and the refusal's box names both. Whether the
// save so waits (false: no save waits, or the object as it was is not
// known, and the caller follows the edit at once).
bool FollowOnceAnswered(CNxObject *object, CNxObjectCategory *category, const CString &former, NxSet *before)
{
  CNxSession *session = GetSession();
  CNxObjectStore *store = GetObjectStore();
  if (!session || session->IsClosed() || !session->IsRunUnanswered() || !object || !store || !category ||
      (!before && !former.IsEmpty()))
    return false;
  const CString now = object->GetName();
  const bool renamed = !former.IsEmpty() && former != now;
  const bool users = category == store->GetCategory(NXCAT_USERS);
  const RwHeldSet was = before ? RwHoldSetCopy(before) : RwHeldSet();
  if (was)
    RemoveAttr(was.get(), NxRenameMarkerKey());
  // What the edit gave, for the object may be saved again before the answer.
  const RwHeldSet gave = RwHoldSetCopy(object->GetSet());
  auto referrers = std::make_shared<std::vector<HeldReferrer>>();
  const bool held = CRefusableEdit::ThenWhenSaveTaken(object, [=] {
    CNxObject *taken = category->Lookup(now);
    if (!taken || (referrers->empty() && !users))
      return;
    const std::unique_ptr<CRwChange> change =
        BeginEditChange(taken, category, former, was.get(), nullptr, std::make_shared<bool>(true), gave.get());
    if (!change)
      return;
    // A renamed user group names itself on the server once renamed there.
    const bool namesItself = renamed && users && NxIsMemberListGroup(taken);
    if (namesItself)
      change->Planned(RwAnswerText(IDS_PART_SAVE_NAMED_OF, now));
    for (const HeldReferrer &r : *referrers)
      change->Planned(RwAnswerText(IDS_PART_UPDATE_OF, r.name));
    if (namesItself) {
      change->Sending(RwAnswerText(IDS_PART_SAVE_NAMED_OF, now), now);
      // Its answer not come in time, the referrers wait for it. Taken back
      // with the rename, whose take-back names its former self.
      change->RestOnceTaken(
          [referrers, now, category, former](CRwChange &rest) {
            PlanHeldReferrers(rest, referrers, 0);
            FollowHeldReferrers(rest, referrers, 0, now, category, former);
          },
          [] { return true; });
      if (!EditPartGoesOn(*change, change->Outcome(NxSendNamingItself(taken))))
        return;
      change->Took([] { return true; });
    }
    // Each part goes once the one before it is taken.
    FollowHeldReferrers(*change, referrers, 0, now, category, former);
    change->End();
  });
  if (!held)
    return false;
  CRefusableEdit::TakeBackWhenSaveRefused(object, [=] {
    std::vector<CString> back;
    CNxObject *refused = category->Lookup(now);
    if (!refused || !refused->GetSet())
      return back;
    back.push_back(RwAnswerText(IDS_PART_SAVE_OF, now));
    if (!was) {
      // A new object the server never took leaves the editor, as one
      // whose save it refused at once is never made here.
      RwTakeBackObjectHere(refused);
      return back;
    }
    // Saved again since under its new name by a later sheet whose save the
    // server took: the server, which never renamed it, made that one anew
    // beside its former self. Only the refused name goes back: the object
    // keeps what that sheet gave, here and, sent under its former name, on
    // the server; the read-back that follows removes the one made anew.
    const bool laterSaved = renamed && !users && gave && !NxSameSetTree(refused->GetSet(), gave.get());
    RwHeldSet later;
    if (laterSaved) {
      later = RwHoldSetCopy(refused->GetSet());
      later->Rename(was->Name());
      RemoveAttr(later.get(), NxRenameMarkerKey());
      back.front() = RwAnswerText(IDS_PART_RENAME_LATER_KEPT, former, now);
    }
    RwPutSetBack(refused, later ? later.get() : was.get(), users ? category : nullptr);
    if (!renamed)
      return back;
    if (category->Lookup(now) == refused) {
      category->Remove(refused, now);
      category->Add(refused, nullptr);
    }
    if (laterSaved)
      CRwSentByTakeBack::Note(refused->SaveToServer() != 0, RwAnswerText(IDS_PART_UPDATE_OF, former));
    // What named it anew names it as before, here alone: the server never
    // had them so.
    RenameObjectReferences(refused, category, now, nullptr,
                           [&back](CNxObject *referrer, NxSet *, const std::function<bool()> &) {
                             back.push_back(RwAnswerText(IDS_PART_UPDATE_OF, referrer->GetName()));
                             return true;
                           });
    if (CNxObjectStore *here = GetObjectStore())
      here->NoteRename(category, now, former);
    return back;
  });
  if (renamed)
    RenameObjectReferences(
        object, category, former, nullptr,
        [referrers, now, former](CNxObject *referrer, NxSet *prior, const std::function<bool()> &) {
          referrers->push_back(HoldReferrer(referrer, prior, now, former));
          return true;
        });
  return true;
}

}  // namespace

bool RwFollowKeptEdit(CNxObject *object, CNxObjectCategory *category, const char *oldName, NxSet *before)
{
  if (!object)
    return true;
  CNxObjectStore *store = GetObjectStore();
  CRefusableEdit *edit = CRefusableEdit::Innermost(object);
  // Copied: the caller's text may be the object's own name of before.
  const CString former = oldName ? oldName : "";
  const bool renamed = !former.IsEmpty() && former != object->GetName();
  const bool keyEntryLeft = edit && !edit->KeyEntryLeft().empty();
  CNxObjectCategory *users = store ? store->GetCategory(NXCAT_USERS) : nullptr;
  // One change for what follows an edit whose save the server took: its
  // rename's referrers, its membership's other side. A key's rename that
  // left no entry goes otherwise.
  auto noted = std::make_shared<bool>(false);
  std::unique_ptr<CRwChange> change;
  if (store && edit && edit->SaveTaken() && (renamed || (category && category == users)) &&
      !(category == store->GetCategory(NXCAT_KEYS) && !keyEntryLeft))
    change = BeginEditChange(object, category, former, before, edit, noted);
  // The save's answer not come yet: the rest waits for it.
  const bool awaited = !change && FollowOnceAnswered(object, category, former, before);
  bool held = false;
  if (renamed) {
    bool cut = false;
    CNxSession *session = GetSession();
    if (!change) {
      // A key's store under its new SPI that met no answer in time: its
      // former entry goes once the late answer says the server took it.
      if (keyEntryLeft && before && session && !session->IsClosed() && session->IsRunUnanswered())
        FollowKeyRenameOnceTaken(object, former, edit->KeyEntryLeft(), before);
      if (!awaited)
        RenameObjectReferences(object, category, former);
    } else if (!FollowRename(*change, object, category, former, edit, &cut, &held))
      return false;
    // The stored files follow once the renamed object reaches its file.
    if (store) {
      store->NoteRename(category ? category : object->GetCategory(), former, object->GetName());
      *noted = true;
    }
    // Only what the rename could not follow is left for the person to
    // choose again.
    if (FindUnfollowedReferences(object, former)) {
      RwAddObjectManagerResources();
      AfxMessageBox(RwUnfollowedRenameMessage(object), MB_OK | MB_ICONWARNING);
    }
  }
  // A referrer's answer not come: the membership's other side waits with
  // the referrers after it.
  if (awaited || held)
    return true;
  return FollowMembership(change.get(), object, oldName);
}

bool RwFollowUserGroupMembership(CNxObject *object, const char *oldName, NxSet *before)
{
  CNxObjectStore *store = GetObjectStore();
  if (!object || !store)
    return true;
  // Only the users file's objects have a membership to follow.
  if (object->GetCategory() != store->GetCategory(NXCAT_USERS))
    return FollowMembership(nullptr, object, oldName);
  const CString former = oldName ? oldName : "";
  if (FollowOnceAnswered(object, object->GetCategory(), former, before))
    return true;
  std::unique_ptr<CRwChange> change =
      BeginEditChange(object, object->GetCategory(), former, before, nullptr, std::make_shared<bool>(true));
  return FollowMembership(change.get(), object, oldName);
}

namespace {

// The edits standing, in the order they began: one opened inside another's
// sheet comes after it, so the innermost is last.
std::vector<CRefusableEdit *> UnderWay()
{
  std::vector<CRefusableEdit *> edits;
  for (CRwStandingChange *change : CRwStandingChange::Standing())
    if (auto *edit = dynamic_cast<CRefusableEdit *>(change))
      edits.push_back(edit);
  return edits;
}

}  // namespace

// The OK of an edit's own sheet (the modal window one deeper than where the
// edit began) gives the edit when pressed; an OK that leaves the sheet open
// (a field to mend) takes it back.
struct RwEditOkWatch : NxOkPressWatch {
  static CRefusableEdit *EditOf(int depth)
  {
    const std::vector<CRefusableEdit *> edits = UnderWay();
    for (auto it = edits.rbegin(); it != edits.rend(); ++it)
      if ((*it)->m_depth + 1 == depth)
        return *it;
    return nullptr;
  }
  void Pressed(CWnd *, int depth) override
  {
    if (CRefusableEdit *edit = EditOf(depth))
      edit->m_pressed = true;
  }
  void Handled(CWnd *, int depth, bool ended) override
  {
    if (CRefusableEdit *edit = EditOf(depth); edit && !ended)
      edit->m_pressed = false;
  }
};

CRefusableEdit::CRefusableEdit(CNxObject *object, bool isNew)
    : m_object(object), m_category(object ? object->GetCategory() : nullptr),
      m_before(object && object->GetSet() ? nxset_addref(nxset_copy(object->GetSet(), -1)) : nullptr),
      m_new(isNew), m_depth(NxModalDepth())
{
  static RwEditOkWatch watch;
  NxSetOkPressWatch(&watch);
  CNxObjectStore *store = GetObjectStore();
  m_objectsWere = store ? store->IsObjectsModified() : 0;
  m_policyWas = store ? store->IsPolicyModified() : 0;
  m_categoryWas = m_category ? m_category->IsModified() : 0;
}

CRefusableEdit::~CRefusableEdit()
{
  for (const OnItsWay &part : m_onItsWay)
    nxset_release(part.set);
  m_onItsWay.clear();
  // Ending, it is no edit under way: a box its end shows puts nothing
  // of it into a copy.
  m_ending = true;
  End();
  DropWorkingCopy();
  if (m_before)
    nxset_release(m_before);
}

void CRefusableEdit::NoteWorkingCopy(CNxObject *object, NxSet *copy)
{
  const std::vector<CRefusableEdit *> edits = UnderWay();
  for (auto it = edits.rbegin(); it != edits.rend(); ++it)
    if ((*it)->m_object == object) {
      (*it)->DropWorkingCopy();
      (*it)->m_working = nxset_addref(copy);
      return;
    }
}

void CRefusableEdit::OkRefusedByTheEditor(CNxObject *object)
{
  const std::vector<CRefusableEdit *> edits = UnderWay();
  for (auto it = edits.rbegin(); it != edits.rend(); ++it)
    if ((*it)->m_object == object) {
      (*it)->m_pressed = false;
      (*it)->DropWorkingCopy();
      return;
    }
}

CObjectChangeSend *CRefusableEdit::SaveUnderWay(CNxObject *object)
{
  const std::vector<CRefusableEdit *> edits = UnderWay();
  for (auto it = edits.rbegin(); it != edits.rend(); ++it)
    if ((*it)->m_object == object && (*it)->m_send)
      return (*it)->m_send.get();
  return nullptr;
}

bool CRefusableEdit::ThenWhenSaveTaken(CNxObject *object, std::function<void()> then)
{
  CObjectChangeSend *send = SaveUnderWay(object);
  if (send)
    send->ThenWhenTaken(std::move(then));
  return send != nullptr;
}

bool CRefusableEdit::TakeBackWhenSaveRefused(CNxObject *object, std::function<std::vector<CString>()> takeBack)
{
  CObjectChangeSend *send = SaveUnderWay(object);
  if (send)
    send->TakeBackWhenRefused(std::move(takeBack));
  return send != nullptr;
}

void CRefusableEdit::DropWorkingCopy()
{
  if (m_working)
    nxset_release(m_working);
  m_working = nullptr;
}

int CRefusableEdit::Save(CWnd *owner, int result, bool reopen)
{
  // The editor has returned: the object took its copy over, or dropped it.
  DropWorkingCopy();
  while (result != 2) {
    if (m_okRefused) {
      // A part of the OK was refused and told: the object is not sent.
      m_okRefused = false;
      m_refused = true;
      if (!reopen)
        return 2;
      EditObject(m_object, owner, &result);
      DropWorkingCopy();
      continue;
    }
    const char *former = !m_new && m_before ? m_before->Name().Text() : nullptr;
    // The server took the object's removal while its window stood (the
    // answer waits to be taken in here): a save would make the server hold
    // it again. Nothing goes, and the edit is put back as a refused one, so
    // that the removal, taken in once the windows close, finds the object
    // under the name it asked for.
    if (former && RwRemovedByTheServer(former)) {
      m_refused = true;
      AfxMessageBox(RwAnswerText(IDS_EDIT_OBJECT_REMOVED, former), MB_OK | MB_ICONWARNING);
      return 2;
    }
    m_send = std::make_unique<CObjectChangeSend>(m_object, CObjectChangeSend::SAVE, 0, former);
    m_send->MarksBefore(m_marksWere);
    m_keyEntryLeft.clear();
    // A key's rename is two requests (its store under the new SPI, the
    // removal of the former one's entry): the store goes here, the removal
    // as a part of the rename's change, so that its outcome is told with it.
    auto *key = dynamic_cast<CNxSpiKeyObj *>(m_object);
    const std::string formerSpi = key && GetSession() ? key->FormerSpi() : std::string();
    if (!formerSpi.empty()) {
      m_sent = key->StoreUnderItsSpi() != 0;
      if (m_sent)
        m_keyEntryLeft = formerSpi;
    } else {
      m_sent = m_object->SaveToServer() != 0;
    }
    if (!m_send->Refused(m_sent))
      return result;
    m_send->End(false);
    m_send.reset();
    m_refused = true;
    if (!reopen)
      return 2;
    EditObject(m_object, owner, &result);
    DropWorkingCopy();
  }
  return result;
}

void CRefusableEdit::TakeBackOnCancel(std::function<void()> takeBack)
{
  const std::vector<CRefusableEdit *> edits = UnderWay();
  if (!edits.empty() && takeBack)
    edits.back()->m_takeBacks.push_back(std::move(takeBack));
}

bool CRefusableEdit::RefuseOk()
{
  const std::vector<CRefusableEdit *> edits = UnderWay();
  if (edits.empty())
    return false;
  edits.back()->m_okRefused = true;
  return true;
}

void CRefusableEdit::PutBack()
{
  // Taken back before the object is: they were done after its edit.
  while (!m_takeBacks.empty()) {
    std::function<void()> takeBack = std::move(m_takeBacks.back());
    m_takeBacks.pop_back();
    takeBack();
  }
  if (m_before) {
    // AssignSet takes the reference held here over.
    m_object->AssignSet(m_before);
    m_before = nullptr;
    // A group's members are held apart from its set: they are as the set
    // names them again, or the group would show the members its dialog left.
    if (auto *group = dynamic_cast<CNxGroupObj *>(m_object); group && m_category) {
      group->GetMembers().RemoveAll();
      group->ResolveMembers(m_category);
    }
  }
  if (CNxObjectStore *store = GetObjectStore()) {
    store->SetObjectsModified(m_objectsWere);
    store->SetPolicyModified(m_policyWas);
  }
  if (m_category)
    m_category->SetModified(m_categoryWas);
  m_rulesWere.PutBack();
}

CRwGivenOnItsWay::CRwGivenOnItsWay(CNxObject *object, NxSet *set) : m_edit(nullptr)
{
  const std::vector<CRefusableEdit *> edits = UnderWay();
  if (edits.empty() || !object || !set)
    return;
  m_edit = edits.back();
  m_edit->m_onItsWay.push_back(CRefusableEdit::OnItsWay{object, nxset_addref(set), this});
}

CRwGivenOnItsWay::~CRwGivenOnItsWay()
{
  if (!m_edit)
    return;
  // The edit may have ended first: only one that still stands holds it.
  const std::vector<CRefusableEdit *> edits = UnderWay();
  if (std::find(edits.begin(), edits.end(), m_edit) == edits.end())
    return;
  auto &parts = m_edit->m_onItsWay;
  for (auto it = parts.begin(); it != parts.end(); ++it)
    if (it->part == this) {
      nxset_release(it->set);
      parts.erase(it);
      return;
    }
}

CRefusableEdit *CRefusableEdit::Innermost(CNxObject *object)
{
  const std::vector<CRefusableEdit *> edits = UnderWay();
  for (auto it = edits.rbegin(); it != edits.rend(); ++it)
    if ((*it)->m_object == object)
      return *it;
  return nullptr;
}

CString CRefusableEdit::NameOnServer(CNxObject *object, const char *now)
{
  const CRefusableEdit *edit = Innermost(object);
  if (edit && edit->m_refused && !edit->m_new && edit->m_before)
    return edit->m_before->Name().Text();
  return now;
}

bool CRefusableEdit::SaveTaken() const { return m_send && m_sent; }

void CRefusableEdit::MarksBefore(int *categoryWas, int *objectsWere, int *policyWas, CRwRuleMarks *rulesWere) const
{
  *categoryWas = m_categoryWas;
  *objectsWere = m_objectsWere;
  *policyWas = m_policyWas;
  *rulesWere = m_rulesWere;
}

void CRefusableEdit::End()
{
  // Ended kept (or unanswered): what its OKs did stands.
  m_takeBacks.clear();
  if (m_send)
    m_send->End(m_sent);
  m_send.reset();
}

bool CRefusableEdit::Given() const
{
  return !m_ending && Pressed() && m_object && m_object->GetCategory() && m_object->GetSet();
}

void CRefusableEdit::PlaceInCopy(CRwChangesInCopy &copy)
{
  // What its OK gives other objects on their way to them shows as given,
  // whatever becomes of its own object.
  for (const OnItsWay &part : m_onItsWay)
    if (part.object->GetSet() && part.object->GetSet() != part.set)
      copy.Show(part.object, part.set);
  CNxObject *object = m_object;
  if (m_ending || !object || !object->GetCategory() || !object->GetSet())
    return;
  // A new object whose sheet is still open was never given: it is not
  // the person's work yet.
  if (m_new && !Pressed())
    return;
  // Given while its editor still works on a copy (the OK's own requests
  // under way before the object takes the copy over): the copy is what
  // the person gave, so the object shows it for as long as the copy's
  // scope lives.
  if (Pressed() && m_working && m_working != object->GetSet())
    copy.Show(object, m_working);
  // A rename given whose referrers have not followed yet (its own save
  // under way): they name it anew in the copy, as the rename gives them.
  if (Pressed() && !m_new && m_before && m_before->Name().Text() && object->GetSet())
    RwShowRenameFollowed(copy, object, m_before->Name().Text());
  // Given: its OK pressed or sent, whatever the server made of it.
  copy.PutBack(object, Pressed());
}
