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
#include "common/nxrenamemark.h"
#include "common/nxsession.h"
#include "common/nxusrgroups.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/okpress.h"
#include "rules/awaitedchanges.h"
#include "rules/res/rwaddobjres.h"
#include "rules/model/rulemodelhost.h"
#include "rules/objectchange.h"
#include "rules/objrefs.h"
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

// A user group whose members the server would not all follow, as it was
// before its edit (before) again: on the server, where it was saved (renamed
// back under its former name), and here, its members, its name in its
// category and what followed its rename. A new one (no before) leaves the
// server; the caller drops it here.
void TakeBackGroup(CNxUserGroupObj *group, NxSet *before)
{
  if (!before) {
    group->RemoveFromServer();
    return;
  }
  CNxObjectCategory *category = group->GetCategory();
  const CString now = group->GetName();
  NxSet *was = nxset_addref(nxset_copy(before, -1));
  RemoveAttr(was, NxAtom("#oldname"));
  // AssignSet takes the reference over.
  group->AssignSet(was);
  const bool renamed = now != group->GetName();
  // The server holds it under the new name: sent naming that as its
  // former one, it is renamed back.
  if (renamed)
    SetAttrString(group->GetSet(), NxAtom("old-name"), now);
  group->GetMembers().RemoveAll();
  if (CNxObjectStore *store = GetObjectStore())
    group->ResolveMembers(store->GetCategory(NXCAT_USERS));
  group->SaveToServer();
  if (!renamed)
    return;
  if (category && category->Lookup(now) == group) {
    category->Remove(group, now);
    category->Add(group, nullptr);
  }
  RenameObjectReferences(group, category, now);
  if (CNxObjectStore *store = GetObjectStore())
    store->NoteRename(category ? category : group->GetCategory(), now, group->GetName());
}

// What follows a kept edit on the server (its user-group membership, a
// user group's users after its rename), as one change of its own: it owns
// the requests' run and their outcome, and stands among the changes for
// the copies and the close's boxes. A user saved whose groups the server
// will not update is told as such at once, in one box; a user group's
// refusal is held, to be told once its change is taken back.
class KeptEditFollow : public CRwStandingChange {
public:
  // given: the follow is the person's given work while it is sent (the
  // object may have reached the server and its groups not). tellCut: a
  // close that cuts it tells, among its own boxes, that the object reached
  // the server and whether its groups did is not known (the object's own
  // save was answered).
  KeptEditFollow(CNxObject *object, bool given, bool tellCut)
      : m_name(object ? object->GetName() : ""), m_group(NxIsMemberListGroup(object)), m_given(given),
        m_tellCut(tellCut), m_run(GetSession(), [this](const char *subject, const char *reason) {
          m_told = true;
          if (!m_group) {
            RwTellGroupsNotFollowed(subject, m_name, reason);
            return;
          }
          m_heard = true;
          m_subject = subject ? subject : "";
          m_reason = reason ? reason : "";
        })
  {
  }
  bool Given() const override { return m_given && CRwStandingChange::Given(); }
  // Told before the program ends: told after the wait, the box would meet
  // the ending.
  void TellCutByTheClose() override
  {
    if (!m_tellCut || m_cutTold)
      return;
    m_cutTold = true;
    RwTellGroupsNotKnown(m_name, m_group);
  }
  // Ends the run (once): whether its requests were answered. A part whose
  // answer did not come (the connection lost at it) is told, unless a
  // refusal or the close's boxes told the follow already.
  void End()
  {
    const CNxSession::RunEnd &end = m_run.End();
    if (m_tellCut && !m_told && !end.Known() && !m_cutTold)
      RwTellGroupsNotKnown(m_name, m_group);
  }
  // A refusal heard that took nothing back: told as it is.
  void TellAsItIs()
  {
    if (m_heard)
      RwTellPlainRefusal(m_subject.c_str(), m_reason.c_str());
    m_heard = false;
  }
  // The group's change (isNew: the group made) taken back for member: one
  // box, once the run has ended.
  void TellTakenBack(const std::string &member, bool isNew)
  {
    m_run.End();
    if (m_heard)
      RwTellMembersNotFollowed(m_subject.c_str(), m_name, member.c_str(), m_reason.c_str(), isNew);
    m_heard = false;
  }

private:
  const CString m_name;
  const bool m_group;
  const bool m_given, m_tellCut;
  bool m_heard = false;
  bool m_told = false;
  bool m_cutTold = false;
  std::string m_subject, m_reason;
  CRwRequestRun m_run;
};

// A renamed object's edit taken back (before: its set before the edit): on
// the server, sent under its former name with the marker naming the one it
// has there now, so that the server renames it back; here, its set, its
// key in its category and what names it here.
bool RenameBack(CNxObject *object, CNxObjectCategory *category, NxSet *before)
{
  const CString now = object->GetName();
  NxSet *marker = MakeObjectRef(object->GetSet());
  RwPutSetBack(object, before);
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
  // sent went back as parts of their own.
  RenameObjectReferences(object, category, now);
  return sent;
}

// The object's own save, answered, as the first part of its rename's
// change: taken, and taken back by renaming it back (before: its set
// before the edit).
void BeginWithTheRenamesSave(CRwChange &change, CNxObject *object, CNxObjectCategory *category, NxSet *before)
{
  const CString now = object->GetName();
  change.Sending(RwAnswerText(IDS_PART_SAVE_OF, now), now);
  const RwHeldSet was = RwHoldSetCopy(before);
  RemoveAttr(was.get(), NxRenameMarkerKey());
  change.Took([object, category, was] { return RenameBack(object, category, was.get()); });
}

enum class KeyEntryPart { Taken, Refused, NotKnown, Cut };

// A renamed key's entry under its former SPI removed, as its rename's part
// after the store under the new one. Refused, the caller takes the rename
// back: its take-back stores the key under its former SPI again and removes
// the entry just made under the new one.
KeyEntryPart RemoveFormerKeyEntry(CRwChange &change, CNxSpiKeyObj *key, const CString &former,
                                  const std::string &spi)
{
  CNxSession *session = GetSession();
  change.Sending(RwAnswerText(IDS_PART_REMOVAL_OF, former), former);
  const int deleted = key->DeleteEntry(spi.c_str());
  if (!session || session->IsClosed())
    return KeyEntryPart::Cut;
  if (deleted >= NX_RESULT_NO_REPLY || session->IsRunUnanswered()) {
    change.NotKnownPart();
    return KeyEntryPart::NotKnown;
  }
  if (deleted == 0) {
    // Taken back with the rename, whose take-back stores the former entry.
    change.Took([] { return true; });
    return KeyEntryPart::Taken;
  }
  return change.Refused() ? KeyEntryPart::Refused : KeyEntryPart::Cut;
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
    CNxSession *session = GetSession();
    if (!key || keys->Lookup(former) || !session || session->IsClosed())
      return;
    CRwChange change(RwAnswerText(IDS_NAME_RENAME_OF, former, now));
    change.Marking(keys);
    BeginWithTheRenamesSave(change, key, keys, was.get());
    if (RemoveFormerKeyEntry(change, key, former, spi) == KeyEntryPart::Refused)
      change.TakeBack();
    change.End();
  });
}

// A rename's referrers (the users that name a renamed server, ...) sent
// after the object's own save, as parts of one change whose first part is
// that save: refused at any of them, what went before goes back, the
// rename with it, here and on the server, in one box (false then); cut or
// unanswered, what went through is told and the rest is not known. Without
// a save the server is known to have taken (unanswered, cut, or no server),
// or for a key, whose rename goes otherwise, the referrers are sent as they
// come.
bool FollowRenameAsOneChange(CNxObject *object, CNxObjectCategory *category, const CString &former, NxSet *before)
{
  CNxSession *session = GetSession();
  CNxObjectStore *store = GetObjectStore();
  CRefusableEdit *edit = CRefusableEdit::Innermost(object);
  const bool keyEntryLeft = edit && !edit->KeyEntryLeft().empty();
  if (!session || session->IsClosed() || session->IsRunUnanswered() || !store || !before || !edit ||
      !edit->SaveTaken() || !category || (category == store->GetCategory(NXCAT_KEYS) && !keyEntryLeft)) {
    // A key's store under its new SPI that met no answer in time: its
    // former entry goes once the late answer says the server took it.
    if (keyEntryLeft && session && !session->IsClosed() && session->IsRunUnanswered() && before)
      FollowKeyRenameOnceTaken(object, former, edit->KeyEntryLeft(), before);
    RenameObjectReferences(object, category, former);
    return true;
  }
  const CString now = object->GetName();
  CRwChange change(RwAnswerText(IDS_NAME_RENAME_OF, former, now));
  int categoryWas = 0, objectsWere = 0, policyWas = 0;
  edit->MarksBefore(&categoryWas, &objectsWere, &policyWas);
  change.MarkedBefore(category, categoryWas, objectsWere, policyWas);
  BeginWithTheRenamesSave(change, object, category, before);
  bool refused = false, cut = false;
  if (keyEntryLeft) {
    switch (RemoveFormerKeyEntry(change, static_cast<CNxSpiKeyObj *>(object), former, edit->KeyEntryLeft())) {
    case KeyEntryPart::Refused:
      change.TakeBack();
      change.End();
      return false;
    case KeyEntryPart::Cut:
      cut = true;
      break;
    case KeyEntryPart::Taken:
    case KeyEntryPart::NotKnown:
      break;
    }
  }
  RenameObjectReferences(object, category, former, nullptr,
                         [&](CNxObject *referrer, NxSet *prior, const std::function<bool()> &send) {
                           const CString part = RwAnswerText(IDS_PART_UPDATE_OF, referrer->GetName());
                           // Past the close, the rest follows here only.
                           if (cut) {
                             change.Planned(part);
                             return true;
                           }
                           change.Sending(part, referrer->GetName());
                           change.Marking(referrer->GetCategory());
                           const RwHeldSet held = RwHoldSetCopy(prior);
                           const bool ok = send();
                           if (session->IsClosed()) {
                             cut = true;
                             return true;
                           }
                           if (session->IsRunUnanswered()) {
                             change.NotKnownPart();
                             return true;
                           }
                           if (ok) {
                             change.Took([referrer, held] {
                               RwPutSetBack(referrer, held.get());
                               return referrer->SaveToServer() != 0;
                             });
                             return true;
                           }
                           if (change.Refused()) {
                             RwPutSetBack(referrer, held.get());
                             refused = true;
                             return false;
                           }
                           cut = true;
                           return true;
                         });
  if (refused) {
    change.TakeBack();
    change.End();
    return false;
  }
  change.End();
  return true;
}

}  // namespace

bool RwFollowKeptEdit(CNxObject *object, CNxObjectCategory *category, const char *oldName, NxSet *before)
{
  if (!object)
    return true;
  if (oldName && *oldName && strcmp(oldName, object->GetName()) != 0) {
    // Copied: the caller's text may be the object's own name of before.
    CString former = oldName;
    // A user group's users name it anew (their `groups`): one the server
    // will not update takes the group's rename back.
    if (NxIsMemberListGroup(object)) {
      KeptEditFollow run(object, false, false);
      std::string refused;
      RenameObjectReferences(object, category, former, &refused);
      if (!refused.empty()) {
        TakeBackGroup(static_cast<CNxUserGroupObj *>(object), before);
        run.TellTakenBack(refused, before == nullptr);
        return false;
      }
      run.TellAsItIs();
    } else if (!FollowRenameAsOneChange(object, category, former, before)) {
      return false;
    }
    // The stored files follow once the renamed object reaches its file.
    if (CNxObjectStore *store = GetObjectStore())
      store->NoteRename(category ? category : object->GetCategory(), former, object->GetName());
    // Only what the rename could not follow is left for the person to
    // choose again.
    if (FindUnfollowedReferences(object, former)) {
      RwAddObjectManagerResources();
      AfxMessageBox(RwUnfollowedRenameMessage(object), MB_OK | MB_ICONWARNING);
    }
  }
  return RwFollowUserGroupMembership(object, oldName, before);
}

bool RwFollowUserGroupMembership(CNxObject *object, const char *oldName, NxSet *before)
{
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return true;
  // The object went to the server before the groups follow it: a group
  // the server will not update is told as such, in one box. A user group
  // whose member it will not update goes back as it was, and its box says
  // so once that is done.
  CNxSession *session = GetSession();
  // The object's own save has no answer yet: what the server holds of the
  // other side cannot be read now (each read would go unanswered too, and
  // its member left as it was). The other side follows once the late
  // answer says the server took the save, from the membership as the
  // dialog left it.
  if (session && !session->IsClosed() && session->IsRunUnanswered() && object) {
    const CString held = object->GetName(), former = oldName ? oldName : "";
    std::shared_ptr<NxSet> was(before ? nxset_addref(nxset_copy(before, -1)) : nullptr,
                               [](NxSet *set) { if (set) nxset_release(set); });
    if (CRefusableEdit::ThenWhenSaveTaken(object, [held, former, was] {
          CNxObjectStore *now = GetObjectStore();
          CNxObjectCategory *users = now ? now->GetCategory(NXCAT_USERS) : nullptr;
          if (CNxObject *taken = users ? users->Lookup(held) : nullptr)
            RwFollowUserGroupMembership(taken, former.IsEmpty() ? nullptr : former.GetString(), was.get());
        }))
      return true;
  }
  // Told only when the object's own save was answered: the connection
  // stands and no request of the work around went unanswered.
  const bool connected = session && !session->IsClosed() && !session->IsRunUnanswered();
  KeptEditFollow run(object, true, connected);
  std::string member;
  if (NxFollowMembership(store->GetCategory(NXCAT_USERS), object, oldName, &member))
    store->SetObjectsModified(1);
  if (member.empty()) {
    // Refused but not by a member's update (nothing half done): told as it is.
    run.TellAsItIs();
    // The object went before its groups: when an update of them met no
    // answer (the connection lost at it), the person is told that the
    // object reached the server and whether its groups did is not known.
    run.End();
    return true;
  }
  // Within the run: its refusal has been heard, and a refusal of the
  // taking back says nothing more.
  TakeBackGroup(static_cast<CNxUserGroupObj *>(object), before);
  run.TellTakenBack(member, before == nullptr);
  return false;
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

bool CRefusableEdit::ThenWhenSaveTaken(CNxObject *object, std::function<void()> then)
{
  const std::vector<CRefusableEdit *> edits = UnderWay();
  for (auto it = edits.rbegin(); it != edits.rend(); ++it)
    if ((*it)->m_object == object && (*it)->m_send) {
      (*it)->m_send->ThenWhenTaken(std::move(then));
      return true;
    }
  return false;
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
    m_send = std::make_unique<CObjectChangeSend>(m_object, CObjectChangeSend::SAVE, 0, former);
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

bool CRefusableEdit::SaveTaken() const { return m_send && m_sent; }

void CRefusableEdit::MarksBefore(int *categoryWas, int *objectsWere, int *policyWas) const
{
  *categoryWas = m_categoryWas;
  *objectsWere = m_objectsWere;
  *policyWas = m_policyWas;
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
