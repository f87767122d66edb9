#include "rules/objectchange.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "common/lostrequest.h"
#include "common/nxbaseobj.h"
#include "common/nxencobj.h"
#include "common/nxgroupobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxrefwalk.h"
#include "common/nxrenamemark.h"
#include "common/nxsession.h"
#include "common/nxusrgroups.h"
#include "common/nxusrobj.h"
#include "nxcrypto/nxwipe.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/addobjdlg.h"
#include "rules/awaitedchanges.h"
#include "rules/editobject.h"
#include "rules/editorhost.h"
#include "rules/objrefs.h"
#include "rules/unanswered.h"
#include "rules/readback.h"
#include "rules/res/rwanswerres.h"

namespace {

// A change's word (id) for what became of the part sent as subject: given
// by that subject's row of the table of outcomes, which is the source of
// what the editor says of a request (0 when it does not give it, which is
// noted). A part whose subject is not known says the change's own word.
UINT ChangeWord(const std::string &subject, RwOutcomeSaid said, UINT id)
{
  return subject.empty() ? id : RwOutcomeWord(subject.c_str(), said, id);
}

// The object the store lists under name (the first category that does).
const CNxObject *ListedAs(const CString &name)
{
  CNxObjectStore *store = GetObjectStore();
  for (int index = 0; store && !name.IsEmpty() && index < NXCAT_COUNT; ++index)
    if (CNxObject *object = store->GetCategory(index)->Lookup(name))
      return object;
  return nullptr;
}

// The objects a change's parts were sent for, by name and as they were
// then, with the store and how often it was emptied: what is held for a
// late answer (a take-back, the rest) acts on them only while they stand.
struct SentFor {
  CNxObjectStore *store = nullptr;
  int clears = 0;
  std::vector<std::pair<CString, const CNxObject *>> objects;
  bool Stands() const
  {
    if (!store || GetObjectStore() != store || store->Clears() != clears)
      return false;
    for (const auto &[name, object] : objects)
      if (ListedAs(name) != object)
        return false;
    return true;
  }
};

// Whether a category of the store lists object under name.
bool Lists(const CString &name, const CNxObject *object)
{
  CNxObjectStore *store = GetObjectStore();
  for (int index = 0; store && !name.IsEmpty() && index < NXCAT_COUNT; ++index)
    if (store->GetCategory(index)->Lookup(name) == object)
      return true;
  return false;
}

// A part's take-back the server would not take leaves the part here as
// shown. The next Save sends it when that take-back was an object's of the
// object tables (its kind's modify or remove request), for every Save
// sends those tables whole: its kind is marked so that the Save does. No
// Save sends the users file, the keys or a pair's secret: the server holds
// those as the change left it. sentBefore: the session's last request
// number before the take-back ran.
bool KeptForTheSave(int sentBefore)
{
  CNxSession *session = GetSession();
  CNxObjectStore *store = GetObjectStore();
  if (!session || !store || session->GetSequence() == sentBefore)
    return false;
  const std::string &refused = NxLastSentSubject();
  for (int index = 0; index < NXCAT_COUNT; ++index) {
    CNxObjectCategory *category = store->GetCategory(index);
    const char *save = category->GetSaveSubject();
    const char *remove = category->GetRemoveSubject();
    if ((save && refused == save) || (remove && refused == remove)) {
      category->SetModified(1);
      store->SetObjectsModified(1);
      return true;
    }
  }
  return false;
}

// The parts a take-back did not put back, each under the words that say
// what becomes of it.
struct PartsNotBack {
  std::vector<CString> forSave, held;
  bool Empty() const { return forSave.empty() && held.empty(); }
  // Runs undo (of part): whether it went back; if not, where it is noted.
  bool Undo(const std::function<bool()> &undo, const CString &part)
  {
    CNxSession *session = GetSession();
    const int sentBefore = session ? session->GetSequence() : 0;
    if (undo())
      return true;
    (KeptForTheSave(sentBefore) ? forSave : held).push_back(part);
    return false;
  }
  // Their words, as word gives them (subject's row).
  CString Text(const std::function<UINT(UINT)> &word) const
  {
    CString text;
    if (!forSave.empty() && word(IDS_CHANGE_NOT_TAKEN_BACK))
      text += "\n\n" + RwAnswerText(IDS_CHANGE_NOT_TAKEN_BACK, RwPartList(forSave));
    if (!held.empty() && word(IDS_CHANGE_NOT_TAKEN_BACK_HELD))
      text += "\n\n" + RwAnswerText(IDS_CHANGE_NOT_TAKEN_BACK_HELD, RwPartList(held));
    return text;
  }
};

}  // namespace

CString RwPartList(const std::vector<CString> &parts)
{
  CString out;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i > 0)
      out += i + 1 == parts.size() ? " and " : ", ";
    out += parts[i];
  }
  return out;
}

namespace {

void MarkPartChanged(CNxObject *object)
{
  if (CNxObjectCategory *category = object->GetCategory())
    category->SetModified(1);
  if (CNxObjectStore *store = GetObjectStore())
    store->SetObjectsModified(1);
}

// A secret of the server's, held only as long as a take-back may give it
// again: wiped when it goes.
struct HeldSecret {
  std::string value;
  HeldSecret() = default;
  HeldSecret(const HeldSecret &) = delete;
  HeldSecret &operator=(const HeldSecret &) = delete;
  ~HeldSecret() { nxwipe(value.data(), value.size()); }
};

// A peer is sent naming itself as its former self: it is not renamed.
int SendPeerNamingItself(CNxObject *peer)
{
  NxSet *set = peer->GetSet();
  if (!set)
    return 0;
  set->Set(NxRenameMarkerKey(), nxobj_make_ref_to_name(peer->GetName()));
  const int saved = peer->SaveToServer();
  RemoveAttr(peer->GetSet(), NxRenameMarkerKey());
  return saved;
}

// A user group is sent naming itself in `old-name`: it is not renamed.
bool SendGroupNamingItself(CNxGroupObj *group)
{
  return NxIsMemberListGroup(group) ? NxSendNamingItself(group) : group->SaveToServer() != 0;
}

}  // namespace

RwHeldSet RwHoldSetCopy(NxSet *set)
{
  return RwHeldSet(nxset_addref(nxset_copy(set, -1)), [](NxSet *held) { nxset_release(held); });
}

void RwPutSetBack(CNxObject *object, NxSet *held, CNxObjectCategory *members)
{
  object->AssignSet(nxset_addref(nxset_copy(held, -1)));
  auto *group = dynamic_cast<CNxGroupObj *>(object);
  if (!group)
    return;
  if (!members)
    members = group->GetCategory();
  if (!members)
    return;
  group->GetMembers().RemoveAll();
  group->ResolveMembers(members);
}

namespace {

int &LateTakeBacks()
{
  static int running = 0;
  return running;
}

}  // namespace

bool CRwChange::TakingBackLate() { return LateTakeBacks() > 0; }

CRwChange::CRwChange(const CString &name)
    : m_name(name),
      m_run(std::make_unique<CRwRequestRun>(GetSession(), RwLateAnswerFollower(), RwHeardLateAnswer, true,
                                            [this](const char *subject, const char *reason) {
                                              if (m_heard)
                                                return;
                                              m_heard = true;
                                              m_subject = subject ? subject : "";
                                              m_reason = reason ? reason : "";
                                            }))
{
  if (CNxObjectStore *store = GetObjectStore()) {
    m_objectsWere = store->IsObjectsModified();
    m_policyWas = store->IsPolicyModified();
  }
}

void CRwChange::NotKnownPart(std::function<std::vector<CString>()> here)
{
  if (m_notKnownSubject.empty())
    m_notKnownSubject = NxLastSentSubject();
  // The rest goes on as this change, holding the parts taken so far and
  // this one, should its late answer say taken.
  std::function<void()> rest;
  if (m_restGoingOn) {
    struct Held : SentFor {
      CString name;
      std::vector<CString> taken;
      std::vector<std::function<bool()>> undo;
      std::vector<std::pair<CNxObjectCategory *, int>> marks;
      int objectsWere = 0, policyWas = 0;
      CRwRuleMarks rulesWere;
      std::vector<RwNamedByChange> named;
    };
    auto held = std::make_shared<Held>();
    held->store = GetObjectStore();
    held->clears = held->store ? held->store->Clears() : 0;
    held->objects = m_tookFor;
    held->name = m_name;
    held->taken = m_taken;
    held->undo = m_undo;
    held->marks = m_marks;
    held->objectsWere = m_objectsWere;
    held->policyWas = m_policyWas;
    held->rulesWere = m_rulesWere;
    held->named = m_named;
    if (m_restUndo) {
      held->taken.push_back(m_sending);
      held->undo.push_back(std::move(m_restUndo));
      held->objects.emplace_back(m_sendingObject, ListedAs(m_sendingObject));
    }
    rest = [held, goingOn = std::move(m_restGoingOn)] {
      CNxSession *session = GetSession();
      if (!held->Stands() || !session || session->IsClosed())
        return;
      CRwChange later(held->name);
      later.m_taken = held->taken;
      later.m_undo = held->undo;
      later.m_tookFor = held->objects;
      later.m_marks = held->marks;
      later.m_objectsWere = held->objectsWere;
      later.m_policyWas = held->policyWas;
      later.m_rulesWere = held->rulesWere;
      later.m_named = held->named;
      goingOn(later);
      later.End();
    };
  }
  m_restGoingOn = nullptr;
  m_restUndo = nullptr;
  // Its late answer says what the server did, in the status bar.
  if (CNxSession *session = GetSession()) {
    RwAwaitChangePart(session->GetSequence(), m_sendingObject, m_name, m_sending, std::move(rest));
    m_awaited.push_back(
        AwaitedPart{session->GetSequence(), m_sending, m_sendingObject, ListedAs(m_sendingObject), std::move(here)});
  }
  m_notKnown.push_back(m_sending);
  m_sending.Empty();
}

void CRwChange::Marking(CNxObjectCategory *category)
{
  if (!category)
    return;
  for (const auto &mark : m_marks)
    if (mark.first == category)
      return;
  m_marks.emplace_back(category, category->IsModified());
}

void CRwChange::MarkedBefore(CNxObjectCategory *category, int categoryWas, int objectsWere, int policyWas,
                             const CRwRuleMarks &rulesWere)
{
  if (category)
    m_marks.emplace_back(category, categoryWas);
  m_objectsWere = objectsWere;
  m_policyWas = policyWas;
  m_rulesWere = rulesWere;
}

CRwChange::~CRwChange() { End(); }

void CRwChange::Changing(CNxObject *object)
{
  if (!object || !object->GetSet())
    return;
  for (const AsWas &was : m_asWas)
    if (was.object == object)
      return;
  AsWas was{object, RwHoldSetCopy(object->GetSet()), {}};
  if (auto *group = dynamic_cast<CNxGroupObj *>(object))
    for (POSITION pos = group->GetMembers().GetHeadPosition(); pos;)
      was.members.push_back(static_cast<CNxObject *>(group->GetMembers().GetNext(pos)));
  m_asWas.push_back(std::move(was));
}

void CRwChange::PlaceInCopy(CRwChangesInCopy &copy)
{
  // The server's side of the change is half known at best: the copy holds
  // none of it, whole, rather than a holder that left an object it still
  // lists (the copy's box names the removal it lacks).
  if (RemovalNotInCopy().IsEmpty())
    return;
  for (const AsWas &was : m_asWas) {
    copy.Show(was.object, was.set.get());
    if (auto *group = dynamic_cast<CNxGroupObj *>(was.object))
      copy.ShowMembers(group, was.members);
  }
}

void CRwChange::Planned(const CString &part) { m_planned.push_back(part); }

void CRwChange::Renames(const CString &former, const CString &now)
{
  for (RwNamedByChange &named : m_named)
    if (named.now == now) {
      named.former = former;
      return;
    }
  m_named.push_back(RwNamedByChange{former, now});
}

void CRwChange::Sending(const CString &part, const CString &object, bool ownRemoval)
{
  if (!object.IsEmpty() && std::none_of(m_named.begin(), m_named.end(), [&object](const RwNamedByChange &named) {
        return named.now == object || named.former == object;
      }))
    m_named.push_back(RwNamedByChange{CString(), object});
  std::erase(m_planned, part);
  m_sending = part;
  m_sendingObject = object;
  m_ownRemoval = ownRemoval;
}

void CRwChange::RestOnceTaken(std::function<void(CRwChange &rest)> rest, std::function<bool()> undo)
{
  m_restGoingOn = std::move(rest);
  m_restUndo = std::move(undo);
}

void CRwChange::Took(std::function<bool()> undo)
{
  m_restGoingOn = nullptr;
  m_restUndo = nullptr;
  m_tookFor.emplace_back(m_sendingObject, ListedAs(m_sendingObject));
  m_taken.push_back(m_sending);
  m_undo.push_back(std::move(undo));
  m_sending.Empty();
  m_ownRemoval = false;
}

void CRwChange::Answered()
{
  m_restGoingOn = nullptr;
  m_restUndo = nullptr;
  m_sending.Empty();
  m_ownRemoval = false;
}

bool CRwChange::Refused() const
{
  CNxSession *session = GetSession();
  return m_heard && session && !session->IsClosed() && !session->IsRunUnanswered();
}

CRwChange::PartEnd CRwChange::Outcome(bool ok)
{
  std::function<std::vector<CString>()> here = std::move(m_lateHere);
  m_lateHere = nullptr;
  CNxSession *session = GetSession();
  if (!session || session->IsClosed())
    return CUT;
  if (session->IsRunUnanswered()) {
    NotKnownPart(std::move(here));
    return NOT_KNOWN;
  }
  if (ok)
    return TAKEN;
  return Refused() ? REFUSED : CUT;
}

void CRwChange::TakeBack()
{
  // The part refused, named when parts went through before it (refused
  // at its first, the change's own name says what was refused).
  const CString refusedPart = m_taken.empty() ? CString() : m_sending;
  std::vector<CString> back;
  PartsNotBack notBack;
  for (size_t i = m_undo.size(); i-- > 0;)
    if (notBack.Undo(m_undo[i], m_taken[i]))
      back.push_back(m_taken[i]);
  m_undo.clear();
  m_taken.clear();
  m_removalTaken.Empty();
  m_tookFor.clear();
  m_outcome = RW_REQUEST_REFUSED;
  // Everything as it was: so are the marks of what is unsaved.
  if (notBack.Empty()) {
    for (const auto &[category, was] : m_marks)
      category->SetModified(was);
    if (CNxObjectStore *store = GetObjectStore()) {
      store->SetObjectsModified(m_objectsWere);
      store->SetPolicyModified(m_policyWas);
    }
    m_rulesWere.PutBack();
  }
  m_told = true;
  CString reason = m_reason.c_str();
  if (reason.IsEmpty())
    reason = RwAnswerText(IDS_REFUSAL_NO_REASON, "");
  auto word = [this](UINT id) { return ChangeWord(m_subject, kSaysRefused, id); };
  CString text = word(IDS_COMMAND_REFUSED) ? RwAnswerText(IDS_COMMAND_REFUSED, m_name, reason) : reason;
  if (!refusedPart.IsEmpty() && word(IDS_CHANGE_REFUSED_PART))
    text += "\n\n" + RwAnswerText(IDS_CHANGE_REFUSED_PART, refusedPart);
  if (!back.empty() && word(IDS_CHANGE_TAKEN_BACK))
    text += "\n\n" + RwAnswerText(IDS_CHANGE_TAKEN_BACK, RwPartList(back));
  text += notBack.Text(word);
  text += RwTakeRulesLeftOutText();
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

CString CRwChange::NotKnownText(bool lost) const
{
  CString text;
  // A removal's own request not known is told by its own box: what went
  // before it is added here.
  std::vector<CString> unsettled = m_notKnown;
  if (!m_ownRemoval && !m_sending.IsEmpty())
    unsettled.push_back(m_sending);
  // Worded by the row of the part whose answer did not come (the one the
  // close cut, or the first left unanswered).
  const std::string subject = lost && !m_sending.IsEmpty() ? NxLastSentSubject() : m_notKnownSubject;
  const UINT unsettledWord = lost ? IDS_CHANGE_LOST : IDS_CHANGE_NOT_KNOWN;
  if (!unsettled.empty() && ChangeWord(subject, kSaysNotKnown, unsettledWord))
    text = RwAnswerText(unsettledWord, m_name, RwPartList(unsettled));
  if (!m_taken.empty())
    text = text.IsEmpty() ? (ChangeWord(subject, kSaysNotKnown, IDS_CHANGE_TOOK_ONLY)
                                 ? RwAnswerText(IDS_CHANGE_TOOK_ONLY, m_name, RwPartList(m_taken))
                                 : CString())
                          : text + " " + RwAnswerText(IDS_CHANGE_TOOK_BEFORE, RwPartList(m_taken));
  if (!text.IsEmpty() && !m_planned.empty())
    text += " " + RwAnswerText(IDS_CHANGE_NOT_SENT, RwPartList(m_planned));
  // A removal the server took whose rest the close cut is in no copy: the
  // copy holds the object and what names it as they were (its box says so).
  // One whose rest waits for a part's late answer stays here as it was
  // until that answer.
  if (!text.IsEmpty())
    text += "\n" + (lost && !m_removalTaken.IsEmpty() ? RwAnswerText(IDS_CHANGE_COPY_AS_BEFORE, m_removalTaken)
                    : !lost && !m_removalTaken.IsEmpty() && !m_notKnown.empty()
                        ? RwAnswerText(IDS_CHANGE_REST_WAITS, m_removalTaken, m_notKnown.back())
                        : RwAnswerText(lost ? IDS_CHANGE_KEPT_ASIDE : IDS_CHANGE_KEPT_HERE, ""));
  if (!text.IsEmpty() && !lost && !m_notKnown.empty() && !m_alsoWaits.IsEmpty())
    text += "\n" + m_alsoWaits;
  return text;
}

RwRequestEnd CRwChange::End()
{
  if (m_ended)
    return m_outcome;
  m_ended = true;
  CNxSession *session = GetSession();
  const CNxSession::RunEnd end = m_run->End();
  EndStanding();
  if (m_outcome == RW_REQUEST_REFUSED)
    return m_outcome;
  if (end.Known() && !(session && session->IsClosed()))
    return m_outcome = RW_REQUEST_DONE;
  m_outcome = RW_REQUEST_NOT_KNOWN;
  // The close cut the rest of a removal the server took: the editor holds
  // the object and what names it as before, as the copy does and its box
  // says, rather than holders that left an object still listed.
  if (!m_removalTaken.IsEmpty() && (end.lost || !session || session->IsClosed())) {
    RwNoteRemovalTakenCut(m_removalTaken);
    for (const AsWas &was : m_asWas) {
      was.object->AssignSet(nxset_addref(nxset_copy(was.set.get(), -1)));
      if (auto *group = dynamic_cast<CNxGroupObj *>(was.object))
        RwListMembers(group, was.members);
    }
  }
  // A part whose answer comes late and says refused ends the change as a
  // refusal does: what the server took goes back, the last first, with
  // what the refused part changed here, and its box says so. Once.
  if (!end.lost && session && !session->IsClosed() && !m_awaited.empty()) {
    // Its take-back points at the objects of then, which an emptied
    // store no longer has.
    struct LateBack : SentFor {
      std::vector<std::function<bool()>> undo;
      std::vector<CString> taken;
      std::string subject;
      CString dropped;
      // The unsaved marks as they were before the change.
      std::vector<std::pair<CNxObjectCategory *, int>> marks;
      int objectsWere = 0, policyWas = 0;
      bool done = false;
      // Whether the change's objects still stood when its take-back ran,
      // and whether the server was read back for them since.
      bool stood = false, readBack = false;
      std::vector<RwNamedByChange> named;
    };
    auto back = std::make_shared<LateBack>();
    back->objects = m_tookFor;
    back->store = GetObjectStore();
    back->clears = back->store ? back->store->Clears() : 0;
    back->undo = std::move(m_undo);
    back->taken = m_taken;
    back->subject = m_notKnownSubject;
    back->dropped = m_alsoDropped;
    back->marks = m_marks;
    back->objectsWere = m_objectsWere;
    back->policyWas = m_policyWas;
    back->named = m_named;
    m_undo.clear();
    for (AwaitedPart &part : m_awaited)
      RwTakeBackWhenPartRefused(part.number, [back, words = part.words, name = part.objectName, object = part.object,
                                              here = std::move(part.here)](bool heldBySave) {
        CString text;
        if (!back->Stands())
          return text;
        back->stood = true;
        // What the refused part changed here goes back while its object is
        // still the one it was sent for (only here, when a policy Save
        // stored it meanwhile: the server keeps that until the next Save).
        if (here && ListedAs(name) == object) {
          std::vector<CString> hereBack{words};
          for (const CString &also : here())
            hereBack.push_back(also);
          const UINT backWord = heldBySave ? IDS_CHANGE_BACK_HERE_SAVED : IDS_CHANGE_TAKEN_BACK_HERE;
          if (ChangeWord(back->subject, kSaysRefused, backWord))
            text += "\n\n" + RwAnswerText(backWord, RwPartList(hereBack));
        }
        if (back->done)
          return text;
        back->done = true;
        std::vector<CString> went;
        PartsNotBack stayed;
        ++LateTakeBacks();
        for (size_t i = back->undo.size(); i-- > 0;)
          if (stayed.Undo(back->undo[i], back->taken[i]))
            went.push_back(back->taken[i]);
        --LateTakeBacks();
        back->undo.clear();
        if (!went.empty() && ChangeWord(back->subject, kSaysRefused, IDS_CHANGE_TAKEN_BACK))
          text += "\n\n" + RwAnswerText(IDS_CHANGE_TAKEN_BACK, RwPartList(went));
        text += stayed.Text([&back](UINT id) { return ChangeWord(back->subject, kSaysRefused, id); });
        // A change dropped whole (what it made gone, here and on the
        // server) leaves nothing to save, as when refused in time; the
        // rules keep their marks, as in every late take-back.
        if (!back->dropped.IsEmpty() && stayed.Empty() && ListedAs(name) == nullptr) {
          for (const auto &[category, was] : back->marks)
            category->SetModified(was);
          if (back->store && back->store == GetObjectStore()) {
            back->store->SetObjectsModified(back->objectsWere);
            back->store->SetPolicyModified(back->policyWas);
          }
          if (!back->dropped.IsEmpty())
            text += "\n\n" + back->dropped;
        }
        return text;
      },
      // Once, after the take-back, while what it was sent for stood.
      [back] {
        if (!back->stood || back->readBack)
          return std::vector<RwNamedByChange>();
        back->readBack = true;
        return back->named;
      });
    m_awaited.clear();
  }
  if (!m_told) {
    m_told = true;
    const CString text = NotKnownText(end.lost || !session || session->IsClosed());
    if (!text.IsEmpty())
      RwTellNotKnown(text, MB_OK | MB_ICONWARNING);
  }
  return m_outcome;
}

void CRwChange::TellCutByTheClose()
{
  if (m_told || m_ended)
    return;
  m_told = true;
  const CString text = NotKnownText(true);
  if (!text.IsEmpty())
    AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

namespace {

// The object's removal taken by the server, a part of change: listed here
// until the rest has gone, with the rules that name it, so that what the
// lost connection keeps is what the editor shows, whole (the caller removes
// it here once the change has ended); taken back, it is made again on the
// server.
void RemovalTaken(CRwChange &change, CNxObject *object, CNxObjectCategory *category)
{
  const CString name = object->GetName();
  if (category && category->Lookup(name) != object) {
    category->Add(object, nullptr);
    if (NxSet *table = category->GetTable())
      table->Add(NxAtom(""), object->GetSet());
  }
  const RwHeldSet was = RwHoldSetCopy(object->GetSet());
  change.RemovalTakenOf(name);
  change.Took([object, category, was] {
    object->AssignSet(nxset_addref(nxset_copy(was.get(), -1)));
    if (auto *group = dynamic_cast<CNxGroupObj *>(object)) {
      group->GetMembers().RemoveAll();
      group->ResolveMembers(category);
    }
    return object->SaveToServer() != 0;
  });
}

// One part of the rest of an object's removal: the update of a holder
// without it, or the read or the removal of a secret a peer shares with it.
struct RestPart {
  CString words;  // "the update of echo-only"
  CNxObject *holder;
  CString holderName;
  // What it changes in its holder here before it goes (null: nothing),
  // and that put back as it was (the set held when it was changed).
  std::function<void()> apply;
  std::function<void()> putBack;
  // Its request: whether it said done.
  std::function<bool()> send;
  // Its take-back once taken (null: a read, answered, which takes nothing).
  std::function<bool()> undo;
};

// A removal the server took whose rest waits for the late answer of a
// part: the editor holds the object and what names it as before until
// that answer, and a copy written meanwhile names the removal as made by
// the server and not in it. Cut by the close, every later copy names it
// so.
class CRemovalRestWaits : public CRwStandingChange {
public:
  explicit CRemovalRestWaits(const CString &name) : m_name(name) {}
  CString RemovalNotInCopy() const override { return Given() ? m_name : CString(); }
  void TellCutByTheClose() override
  {
    if (!Given())
      return;
    RwNoteRemovalTakenCut(m_name);
    EndStanding();
  }

private:
  CString m_name;
};

// The rest of an object's removal once the server took the object's own:
// its parts in order, each sent once the one before it is taken.
struct RemovalRestPlan {
  CString name;
  CNxObject *object = nullptr;
  CNxObjectCategory *category = nullptr;
  std::vector<RestPart> parts;
  // While the change waits for a part's late answer.
  std::unique_ptr<CRemovalRestWaits> waits;
  // The store of then, and how often it was emptied: a store read anew no
  // longer has the objects the parts point at.
  CNxObjectStore *store = nullptr;
  int clears = 0;
  // Whether the object and each holder are still the ones listed under
  // their names.
  bool Stands() const
  {
    if (!store || GetObjectStore() != store || store->Clears() != clears || !category ||
        category->Lookup(name) != object)
      return false;
    for (const RestPart &part : parts)
      if (!Lists(part.holderName, part.holder))
        return false;
    return true;
  }
};

// The groups of its kind that hold object, the users that name it (in a
// list of names, or as their RADIUS or TACACS server) and, of a gateway
// with IKE, the peers that share a secret with it: each left without it,
// in that order. A peer's secret is read first, so that a take-back can
// give it again, then removed, and the peer's own list then goes without
// the gateway.
std::shared_ptr<RemovalRestPlan> PlanRest(CNxObject *object, CNxObjectCategory *category)
{
  auto plan = std::make_shared<RemovalRestPlan>();
  plan->name = object->GetName();
  plan->object = object;
  plan->category = category;
  plan->store = GetObjectStore();
  plan->clears = plan->store ? plan->store->Clears() : 0;
  const CString name = plan->name;
  CNxObject *entry = nullptr;
  for (POSITION pos = category ? category->GetStartPosition() : nullptr; pos;) {
    category->GetNextObject(pos, entry);
    auto *group = dynamic_cast<CNxGroupObj *>(entry);
    if (!group || group == object || !group->GetMembers().Find(object))
      continue;
    auto before = std::make_shared<RwHeldSet>();
    // Taken back after the object is listed again, so that it resolves.
    auto putBack = [group, before, category] { RwPutSetBack(group, before->get(), category); };
    plan->parts.push_back(RestPart{RwAnswerText(IDS_PART_UPDATE_OF, group->GetName()), group, group->GetName(),
                                   [group, before, object] {
                                     *before = RwHoldSetCopy(group->GetSet());
                                     while (POSITION at = group->GetMembers().Find(object))
                                       group->GetMembers().RemoveAt(at);
                                   },
                                   putBack, [group] { return SendGroupNamingItself(group); },
                                   [group, putBack] {
                                     putBack();
                                     return SendGroupNamingItself(group);
                                   }});
  }
  CNxObjectCategory *users = plan->store ? plan->store->GetCategory(NXCAT_USERS) : nullptr;
  for (POSITION pos = users ? users->GetStartPosition() : nullptr; pos;) {
    users->GetNextObject(pos, entry);
    if (!entry || entry == object || !entry->GetSet() || !entry->IsKindOf(RUNTIME_CLASS(CNxUserTemplateObj)))
      continue;
    NxSet *probe = nxset_addref(nxset_copy(entry->GetSet(), -1));
    const bool names = RwUserLeavesObject(probe, name);
    nxset_release(probe);
    if (!names)
      continue;
    CNxObject *user = entry;
    auto before = std::make_shared<RwHeldSet>();
    auto putBack = [user, before] { user->AssignSet(nxset_addref(nxset_copy(before->get(), -1))); };
    plan->parts.push_back(RestPart{RwAnswerText(IDS_PART_UPDATE_OF, user->GetName()), user, user->GetName(),
                                   [user, before, name] {
                                     *before = RwHoldSetCopy(user->GetSet());
                                     RwUserLeavesObject(user->GetSet(), name);
                                   },
                                   putBack, [user] { return user->SaveToServer() != 0; },
                                   [user, putBack] {
                                     putBack();
                                     return user->SaveToServer() != 0;
                                   }});
  }
  if (!object->GetSet() || !HasAttr(object->GetSet(), NxAtom("isakmpkeymanager")))
    return plan;
  const RwHeldSet gateway = RwHoldSetCopy(object->GetSet());
  for (CNxObject *peer : CNxEncryptISAKMPMachineObj::PeersSharingWith(name)) {
    if (peer == object)
      continue;
    auto secret = std::make_shared<HeldSecret>();
    auto held = std::make_shared<bool>(false);
    // The read is named as a read: cut there, the secret's removal was not
    // sent.
    plan->parts.push_back(RestPart{RwAnswerText(IDS_PART_SECRET_READ, peer->GetName(), name), peer, peer->GetName(),
                                   nullptr, nullptr,
                                   [gateway, peer, secret, held] {
                                     return CNxEncryptISAKMPMachineObj::ReadPair(gateway.get(), peer->GetSet(),
                                                                                 held.get(), &secret->value);
                                   },
                                   nullptr});
    plan->parts.push_back(
        RestPart{RwAnswerText(IDS_PART_SECRET_REMOVAL, peer->GetName(), name), peer, peer->GetName(), nullptr,
                 nullptr, [gateway, peer] { return CNxEncryptISAKMPMachineObj::DeletePair(gateway.get(), peer->GetSet()); },
                 [gateway, peer, secret, held] {
                   return !*held ||
                          CNxEncryptISAKMPMachineObj::SetPair(gateway.get(), peer->GetSet(), secret->value.c_str());
                 }});
    auto before = std::make_shared<RwHeldSet>();
    auto putBack = [peer, before] { RwPutSetBack(peer, before->get()); };
    plan->parts.push_back(RestPart{RwAnswerText(IDS_PART_UPDATE_OF, peer->GetName()), peer, peer->GetName(),
                                   [peer, before, name] {
                                     *before = RwHoldSetCopy(peer->GetSet());
                                     CNxEncryptISAKMPMachineObj::LeaveSharedKey(peer->GetSet(), name);
                                   },
                                   putBack, [peer] { return SendPeerNamingItself(peer) != 0; },
                                   [peer, putBack] {
                                     putBack();
                                     return SendPeerNamingItself(peer) != 0;
                                   }});
  }
  return plan;
}

void ResumeRest(CRwChange &later, const std::shared_ptr<RemovalRestPlan> &plan, size_t from);

// The parts of plan from the from-th on, as parts of change, each sent
// once the one before it is taken. Refused at one, what went through is
// taken back, the object's removal with it, and the object stays; cut,
// what went through is told and the rest is not known. Left unanswered,
// the change stops there: the object and what names it stay here as they
// were until the late answer, which sends the parts after it, once it
// says the server took that part (ResumeRest), or takes the change back.
RwRequestEnd SendRest(CRwChange &change, const std::shared_ptr<RemovalRestPlan> &plan, size_t from)
{
  if (!GetObjectStore() || !GetSession())
    return change.End();
  for (size_t i = from; i < plan->parts.size(); ++i)
    if (plan->parts[i].undo)
      change.Planned(plan->parts[i].words);
  for (size_t i = from; i < plan->parts.size(); ++i) {
    const RestPart &part = plan->parts[i];
    if (part.apply) {
      change.Changing(part.holder);
      part.apply();
    }
    change.Sending(part.words, part.holderName);
    if (part.apply) {
      change.Marking(part.holder->GetCategory());
      MarkPartChanged(part.holder);
    }
    change.RestOnceTaken([plan, i](CRwChange &rest) { ResumeRest(rest, plan, i + 1); }, part.undo);
    switch (change.Outcome(part.send())) {
    case CRwChange::TAKEN:
      if (part.undo)
        change.Took(part.undo);
      else
        change.Answered();
      continue;
    case CRwChange::CUT:
      return change.End();
    case CRwChange::REFUSED:
      if (part.putBack)
        part.putBack();
      change.TakeBack();
      // The object is listed again: the groups hold it as their sets name it.
      for (const RestPart &other : plan->parts)
        if (auto *group = dynamic_cast<CNxGroupObj *>(other.holder); group && group->GetCategory() == plan->category) {
          group->GetMembers().RemoveAll();
          group->ResolveMembers(plan->category);
        }
      return change.End();
    case CRwChange::NOT_KNOWN:
      // What the parts changed here goes back until the answer, the last
      // first: the editor holds what a copy written meanwhile holds.
      for (size_t j = i + 1; j-- > 0;)
        if (plan->parts[j].putBack)
          plan->parts[j].putBack();
      plan->waits = std::make_unique<CRemovalRestWaits>(plan->name);
      return change.End();
    }
  }
  return change.End();
}

// The late answer of a part of plan (the one before the from-th) said the
// server took it: the change goes on as later, which holds what the server
// took before (the object's removal, the parts before the from-th), and
// sends the rest. Once every part has gone, the object goes here too.
void ResumeRest(CRwChange &later, const std::shared_ptr<RemovalRestPlan> &plan, size_t from)
{
  plan->waits.reset();
  CNxSession *session = GetSession();
  if (!session || session->IsClosed() || !plan->Stands())
    return;
  CNxObject *object = plan->object;
  // The holders' change and the object's going are one change of the
  // rules: a group a negated cell names leaving the object out no more
  // counts as the cell would.
  RwChangeRulesGuarded([&] {
    // The holders the parts taken left without the object, put back as
    // they were while the answer was out, are without it here again;
    // should the close cut the rest, the editor and the copy hold them as
    // before.
    later.RemovalTakenOf(plan->name);
    for (size_t j = 0; j < from && j < plan->parts.size(); ++j) {
      const RestPart &part = plan->parts[j];
      if (part.undo && part.apply) {
        later.Changing(part.holder);
        part.apply();
      }
    }
    if (SendRest(later, plan, from) == RW_REQUEST_DONE && !session->IsClosed())
      RwRemoveHereAsTheServerDid(object, plan->category, 0);
  });
  RwTellRulesLeftOutBy(RwAnswerText(IDS_OBJECT_REMOVED_LATE, plan->name));
}

}  // namespace

void RwRemoveHereAsTheServerDid(CNxObject *object, CNxObjectCategory *category, unsigned flags)
{
  if (!object || !category)
    return;
  if (NxSet *table = category->GetTable())
    NxRemoveListElementsNamed(table, object->GetName());
  // Where it is used now, not only where it was when the removal was sent:
  // no cell may keep it once it is gone. What the rules meant when the
  // person last saw them is kept: a rule its going would widen (a cell it
  // alone filled, a negated cell or group that left it out) is left out,
  // and a box names each.
  const CString name = object->GetName();
  flags |= FindObjectReferences(RwGetRuleBaseSource(), object, category, 1, nullptr, 0);
  RwChangeRulesGuarded([&] { RwRemoveObjectHere(RwGetRuleBaseSource(), RwRulesDocGrids(), object, flags); });
  RwTellRulesLeftOutBy(RwAnswerText(IDS_OBJECT_REMOVED_LATE, name));
}

RwRequestEnd RwRemoveObjectOnServer(CNxObject *object, unsigned flags, bool *removedThere)
{
  if (removedThere)
    *removedThere = false;
  CNxObjectStore *store = GetObjectStore();
  CNxObjectCategory *category = object ? object->GetCategory() : nullptr;
  CNxSession *session = GetSession();
  if (!object || !store || !session)
    return RW_REQUEST_REFUSED;
  const CString name = object->GetName();
  CRwChange change(RwAnswerText(IDS_NAME_REMOVAL_OF, name));
  // The object's own removal goes first: the server keeps an object its
  // stored rules name, whole, in the groups and users that name it, until
  // the rules are stored without it. Refused or not answered, nothing else
  // is sent (a late answer that says removed makes the rest follow, as a
  // change of its own: RwFollowLateRemoval).
  change.Sending(RwAnswerText(IDS_PART_REMOVAL_OF, name), name, true);
  change.Marking(category);
  RwRequestEnd removed;
  {
    CObjectChangeSend send(object, CObjectChangeSend::REMOVAL, flags);
    removed = send.End(object->RemoveFromServer() != 0);
  }
  if (removed == RW_REQUEST_REFUSED) {
    change.TakeBack();
    return change.End();
  }
  if (removed != RW_REQUEST_DONE)
    return change.End();
  RemovalTaken(change, object, category);
  const RwRequestEnd end = SendRest(change, PlanRest(object, category), 0);
  // Cut by the close, the caller keeps it as the copy holds it.
  if (removedThere)
    *removedThere = end == RW_REQUEST_DONE || session->IsClosed();
  return end;
}

RwRequestEnd RwFollowLateRemoval(CNxObject *object)
{
  CNxSession *session = GetSession();
  CNxObjectCategory *category = object ? object->GetCategory() : nullptr;
  if (!object || !session)
    return RW_REQUEST_NOT_KNOWN;
  // After a close nothing more can go: a removal that nothing else here
  // follows is whole as the server made it, and is followed here (the copy
  // then holds what the server holds); one whose groups or users would
  // follow stays as it was.
  if (session->IsClosed())
    return PlanRest(object, category)->parts.empty() ? RW_REQUEST_DONE : RW_REQUEST_NOT_KNOWN;
  const CString name = object->GetName();
  CRwChange change(RwAnswerText(IDS_NAME_REMOVAL_OF, name));
  // The object's own removal, answered: the first part, already taken.
  change.Sending(RwAnswerText(IDS_PART_REMOVAL_OF, name), name, true);
  change.Marking(category);
  RemovalTaken(change, object, category);
  return SendRest(change, PlanRest(object, category), 0);
}

namespace {

// A wizard's object taken back: a new one leaves the server, one it held
// has its set of before (was) again there, and keeps what was typed here
// for the run. Found by its name: a refusal's take-back here may have
// taken a new one out of the editor before.
std::function<bool()> WizardObjectUndo(CNxObjectCategory *category, const CString &name, const RwHeldSet &was)
{
  return [category, name, was] {
    if (!was)
      return RwRemoveFromServerOnly(category, name);
    CNxObject *object = category ? category->Lookup(name) : nullptr;
    if (!object)
      return false;
    const RwHeldSet typed = RwHoldSetCopy(object->GetSet());
    object->AssignSet(nxset_addref(nxset_copy(was.get(), -1)));
    const bool sent = object->SaveToServer() != 0;
    object->AssignSet(nxset_addref(nxset_copy(typed.get(), -1)));
    return sent;
  };
}

// The wizards' objects whose run waits for their saves' answers.
struct AwaitedWizardObject {
  CNxObjectCategory *category;
  CString name;
  bool *refused;
};

std::vector<AwaitedWizardObject> &AwaitedWizardObjects()
{
  static std::vector<AwaitedWizardObject> held;
  return held;
}

// A wizard's object whose save a late answer refused, here: one the server
// never held is, while its run waits for that answer, still to be
// described (its wizard opens again over what was typed), and otherwise
// leaves the editor; one it held is as the server holds it.
std::vector<CString> WizardObjectRefusedHere(CNxObjectCategory *category, const CString &name, const RwHeldSet &was)
{
  CNxObject *refused = category ? category->Lookup(name) : nullptr;
  if (!refused)
    return {};
  for (const AwaitedWizardObject &held : AwaitedWizardObjects())
    if (!was && held.category == category && held.name == name) {
      refused->ClearFlags(NXOBJ_WIZARD_SAVED);
      refused->MarkAsWizard();
      *held.refused = true;
      return {};
    }
  if (was)
    RwPutSetBack(refused, was.get());
  else
    RwTakeBackObjectHere(refused);
  return {};
}

// A wizard's object saved again under a reference to itself, the second
// part of change: false when the change goes no further (refused, and
// taken back; or cut).
bool SaveWizardObjectNamed(CRwChange &change, CNxObject *object, const std::function<bool()> &undo,
                           const RwHeldSet &was)
{
  NxSet *set = object->GetSet();
  if (!set || HasAttr(set, NxRenameMarkerKey()))
    return true;
  const CString name = object->GetName();
  set->Set(NxRenameMarkerKey(), MakeObjectRef(set));
  change.Sending(RwAnswerText(IDS_PART_SAVE_NAMED_OF, name), name);
  // Refused by its late answer, the first save goes back on the server
  // (the change's take-back), and the object here as after a refusal of
  // the first.
  change.HereIfRefusedLate(
      [category = object->GetCategory(), name, was] { return WizardObjectRefusedHere(category, name, was); });
  const CRwChange::PartEnd end = change.Outcome(object->SaveToServer() != 0);
  RemoveAttr(object->GetSet(), NxRenameMarkerKey());
  switch (end) {
  case CRwChange::TAKEN: change.Took(undo); return true;
  case CRwChange::NOT_KNOWN: return true;
  case CRwChange::REFUSED: change.TakeBack(); return false;
  case CRwChange::CUT: return false;
  }
  return false;
}

}  // namespace

CRwWizardSavesAwaited::CRwWizardSavesAwaited(CNxObject *object)
    : m_sequence(GetSession() ? GetSession()->GetSequence() : 0), m_category(object ? object->GetCategory() : nullptr),
      m_name(object ? object->GetName() : "")
{
}

CRwWizardSavesAwaited::~CRwWizardSavesAwaited()
{
  std::erase_if(AwaitedWizardObjects(), [this](const AwaitedWizardObject &held) { return held.refused == &m_refused; });
}

bool CRwWizardSavesAwaited::Wait(CNxObject *object)
{
  // Under the name the run gave it, in the category it went back to.
  if (object) {
    m_category = object->GetCategory();
    m_name = object->GetName();
  }
  AwaitedWizardObjects().push_back(AwaitedWizardObject{m_category, m_name, &m_refused});
  const bool come = RwAwaitLateAnswersAfter(m_sequence);
  std::erase_if(AwaitedWizardObjects(), [this](const AwaitedWizardObject &held) { return held.refused == &m_refused; });
  return come;
}

std::vector<CString> RwWizardRunsWaiting()
{
  std::vector<CString> names;
  for (const AwaitedWizardObject &held : AwaitedWizardObjects())
    if (std::find(names.begin(), names.end(), held.name) == names.end())
      names.push_back(held.name);
  return names;
}

bool RwSaveWizardObject(CNxObject *object, NxSet *before)
{
  CNxSession *session = GetSession();
  if (!object || !session)
    return object && object->SaveToServer() != 0;
  // The connection went before (the program is on its way out): nothing
  // goes, and there is nothing to tell.
  if (session->IsClosed())
    return true;
  const CString name = object->GetName();
  CRwChange change(RwAnswerText(IDS_NAME_SAVE_OF, name));
  const RwHeldSet was = before ? RwHoldSetCopy(before) : RwHeldSet();
  CNxObjectCategory *category = object->GetCategory();
  const std::function<bool()> undo = WizardObjectUndo(category, name, was);
  change.Sending(RwAnswerText(IDS_PART_SAVE_OF, name), name);
  // Its answer not come in time, the save under its name waits for it: once
  // it says taken, that save goes as the rest of the change (its first
  // part taken), while the object is still the one listed under its name.
  change.RestOnceTaken([object, undo, was](CRwChange &rest) { SaveWizardObjectNamed(rest, object, undo, was); },
                       undo);
  change.HereIfRefusedLate([category, name, was] { return WizardObjectRefusedHere(category, name, was); });
  // Refused, what went before goes back and the run opens again; cut, it
  // stops there (the close's boxes say what went through); unanswered, the
  // rest waits for the answer.
  switch (change.Outcome(object->SaveToServer() != 0)) {
  case CRwChange::TAKEN: change.Took(undo); break;
  case CRwChange::NOT_KNOWN:
  case CRwChange::CUT: return change.End() != RW_REQUEST_REFUSED;
  case CRwChange::REFUSED: change.TakeBack(); return change.End() != RW_REQUEST_REFUSED;
  }
  SaveWizardObjectNamed(change, object, undo, was);
  const RwRequestEnd end = change.End();
  if (end == RW_REQUEST_DONE)
    RwObjectSaveTaken(name);
  return end != RW_REQUEST_REFUSED;
}

namespace {

// A made object out of its category and the category's table here, and
// deleted.
void UnmakeHere(CNxObject *object)
{
  const CString name = object->GetName();
  CNxObjectCategory *category = object->GetCategory();
  // Listed, the person may have put it into rules and groups meanwhile:
  // it leaves them as a take-back leaves them.
  if (category && category->Lookup(name) == object) {
    RwTakeBackObjectHere(object);
    return;
  }
  if (category)
    if (NxSet *table = category->GetTable())
      NxRemoveListElementsNamed(table, name);
  delete object;
}

}  // namespace

// What a command made: whether an object's answer did not come, and those
// made since, whose saves wait for it (by name, as made).
struct CRwMadeObjects::Made {
  bool late = false;
  std::vector<std::pair<CString, CNxObject *>> waiting;
  std::function<void()> then;
  CString waits, dropped;
};

namespace {

// A made object taken back: removed on the server, then here.
std::function<bool()> UnmakeUndo(CNxObject *object)
{
  return [object] {
    if (!object->RemoveFromServer())
      return false;
    UnmakeHere(object);
    return true;
  };
}

}  // namespace

CRwMadeObjects::CRwMadeObjects(const CString &name)
    : m_own(std::make_unique<CRwChange>(name)), m_change(*m_own), m_made(std::make_shared<Made>())
{
}

CRwMadeObjects::CRwMadeObjects(CRwChange &rest) : m_change(rest), m_made(std::make_shared<Made>()) {}

void CRwMadeObjects::AlsoTell(const CString &waits, const CString &dropped)
{
  m_made->waits = waits;
  m_made->dropped = dropped;
  m_change.AlsoTell(waits, dropped);
}

void CRwMadeObjects::ThenOnceAllTaken(std::function<void()> then) { m_made->then = std::move(then); }

RwRequestEnd CRwMadeObjects::End()
{
  const RwRequestEnd end = m_change.End();
  if (end == RW_REQUEST_DONE && !m_made->late && m_made->then) {
    std::function<void()> then = std::move(m_made->then);
    m_made->then = nullptr;
    then();
  }
  return end;
}

bool CRwMadeObjects::Save(CNxObject *object)
{
  CNxSession *session = GetSession();
  const CString name = object->GetName();
  object->MarkModified();
  // Locally the object is made here alone, and goes with the next Save.
  if (!session) {
    object->SaveToServer();
    return true;
  }
  // An earlier save waits for its answer: this one waits behind it.
  if (m_made->late) {
    m_change.Planned(RwAnswerText(IDS_PART_SAVE_OF, name));
    m_made->waiting.emplace_back(name, object);
    return true;
  }
  m_change.Sending(RwAnswerText(IDS_PART_SAVE_OF, name), name);
  // Its answer not come in time, the saves of the objects made after it
  // wait for it: once it says taken, they go in order, as the rest of the
  // change; refused late, it is not made, nor are they.
  const std::shared_ptr<Made> made = m_made;
  const std::function<bool()> undo = UnmakeUndo(object);
  m_change.RestOnceTaken(
      [made](CRwChange &rest) {
        CRwMadeObjects later(rest);
        later.AlsoTell(made->waits, made->dropped);
        later.ThenOnceAllTaken(std::move(made->then));
        for (const auto &[waitingName, waiting] : made->waiting)
          if (Lists(waitingName, waiting) && !later.Save(waiting))
            break;
        later.End();
      },
      undo);
  m_change.HereIfRefusedLate([made, object] {
    // The objects made after it, whose saves waited for its answer, go too.
    std::vector<CString> alsoBack;
    for (const auto &[waitingName, waiting] : made->waiting)
      if (Lists(waitingName, waiting))
        alsoBack.push_back(RwAnswerText(IDS_PART_SAVE_OF, waitingName));
    for (auto it = made->waiting.rbegin(); it != made->waiting.rend(); ++it)
      if (Lists(it->first, it->second))
        UnmakeHere(it->second);
    made->waiting.clear();
    UnmakeHere(object);
    return alsoBack;
  });
  switch (m_change.Outcome(object->SaveToServer() != 0)) {
  case CRwChange::TAKEN:
    // Taken back: removed on the server, then here.
    m_change.Took(undo);
    return true;
  case CRwChange::NOT_KNOWN:
    m_made->late = true;
    return true;
  case CRwChange::REFUSED:
    UnmakeHere(object);
    m_change.TakeBack();
    return false;
  case CRwChange::CUT:
    return false;
  }
  return false;
}
