#include "rules/awaitedchanges.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "common/latework.h"
#include "common/lostrequest.h"
#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/takebackbox.h"
#include "rules/addobjdlg.h"
#include "rules/editobject.h"
#include "rules/editorhost.h"
#include "rules/lateowner.h"
#include "rules/objectchange.h"
#include "rules/objrefs.h"
#include "rules/readback.h"
#include "rules/requestoutcomes.h"
#include "rules/ruleguard.h"
#include "rules/rulesdoc.h"
#include "rules/res/rwanswerres.h"
#include "rules/unanswered.h"

namespace {

// A change whose late answers are awaited: the numbers of its unanswered
// requests, and whether one of the answers that came said no.
struct AwaitedChange {
  CObjectChangeSend::Kind kind;
  std::string subject;  // whose words tell it: its first unanswered request's
  CString name;
  CNxObjectCategory *category;
  unsigned flags;
  std::vector<int> numbers;
  bool refused;
  bool savedWithout;  // a save's tables may have gone without the object
  std::function<void()> then;  // a save's follow, once taken
  std::function<void()> otherwise;  // ... and what it leaves when refused
  // A removal: the object was saved since, and the server took it. The
  // server answers in order, so it holds the object again, as saved.
  bool savedSince = false;
  // A save's take-back here, once refused: the words of what went back.
  std::function<std::vector<CString>()> takeBack;
  // A change's part: the change's and the part's words, for its refusal;
  // once refused, the change's take-back, which gives the words of what
  // went back.
  CString change, part;
  std::function<CString(bool heldBySave)> changeBack;
  // ... and the objects the change named, brought to what is shown.
  std::function<std::vector<RwNamedByChange>()> changeNamed;
  CString reason;  // the first refusal's words of the server
  // A policy Save stored the object tables and the rules while the answer
  // was out: they went as the change had left them.
  bool storedSince = false;
  // A save's name before its edit, of a rename (empty: none).
  CString former;
};

// A late refusal's box: what was refused (the object's save or removal, or
// the change and its part), the server's words, what went back here, and
// what was sent for the server to hold what is shown here.
// Nothing is said of a refusal without words that took nothing back.
void TellLateRefusal(const AwaitedChange &change, const std::vector<CString> &back, const CString &more = CString(),
                     bool heldBySave = false, const RwSentToServer &sent = RwSentToServer())
{
  if (change.reason.IsEmpty() && back.empty() && more.IsEmpty())
    return;
  RwAddAnswerResources();
  const char *subject = change.subject.c_str();
  auto word = [subject](UINT id) { return !*subject || RwOutcomeWord(subject, kSaysRefused, id) != 0; };
  const CString why = change.reason.IsEmpty() ? RwAnswerText(IDS_REFUSAL_NO_REASON, "") : change.reason;
  const CString what = !change.change.IsEmpty()                 ? change.change
                       : change.kind == CObjectChangeSend::SAVE ? RwAnswerText(IDS_NAME_SAVE_OF, change.name)
                                                                : RwAnswerText(IDS_NAME_REMOVAL_OF, change.name);
  CString text = word(IDS_COMMAND_REFUSED) ? RwAnswerText(IDS_COMMAND_REFUSED, what, why) : why;
  if (!change.part.IsEmpty() && word(IDS_CHANGE_REFUSED_PART))
    text += "\n\n" + RwAnswerText(IDS_CHANGE_REFUSED_PART, change.part);
  const UINT backWord = heldBySave ? IDS_CHANGE_BACK_HERE_SAVED : IDS_CHANGE_TAKEN_BACK_HERE;
  if (!back.empty() && word(backWord))
    text += "\n\n" + RwAnswerText(backWord, RwPartList(back));
  text += more;
  if (!sent.taken.empty() && word(IDS_CHANGE_SENT_AGAIN))
    text += "\n\n" + RwAnswerText(IDS_CHANGE_SENT_AGAIN, RwPartList(sent.taken));
  if (!sent.refused.empty() && word(IDS_CHANGE_NOT_TAKEN_BACK_HELD))
    text += "\n\n" + RwAnswerText(IDS_CHANGE_NOT_TAKEN_BACK_HELD, RwPartList(sent.refused));
  text += RwTakeRulesLeftOutText();
  // The rules behind the box show what it says went back, not what the
  // refused change had them name.
  RwRedrawRuleGrids();
  // Taken in by the program's end (an end signal), which shows no box: the
  // end says it on standard error, before it names the copy of the unsaved
  // work, which then lacks what the refusal took back.
  if (NxMessageBoxesEnded()) {
    std::fprintf(stderr, "rulewright: %s\n", static_cast<const char *>(text));
    std::fflush(stderr);
    return;
  }
  AfxMessageBox(text, MB_OK | MB_ICONWARNING);
}

std::vector<AwaitedChange> &Awaited()
{
  static std::vector<AwaitedChange> awaited;
  return awaited;
}

// The categories a policy Save writes whole in the object tables.
const int kTableCategories[] = {NXCAT_NETOBJ,      NXCAT_SERVOBJ,      NXCAT_RESOURCES, NXCAT_NETOBJ_ADTR,
                                NXCAT_SERVOBJ_ADTR, NXCAT_TIMEOBJ,      NXCAT_SERVERS,   NXCAT_GRAPH};

// The object a change's save named (its category's, or, of a change's
// part, any of the tables'), and whether the object tables hold it.
CNxObject *SavedObject(const AwaitedChange &change, bool *inTables)
{
  *inTables = false;
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return nullptr;
  for (int index : kTableCategories) {
    CNxObjectCategory *category = store->GetCategory(index);
    if (change.category && change.category != category)
      continue;
    if (CNxObject *object = category->Lookup(change.name)) {
      *inTables = true;
      return object;
    }
  }
  return change.category ? change.category->Lookup(change.name) : nullptr;
}

// A save refused late whose change a policy Save stored meanwhile, now
// put back here: the server keeps what that Save stored, so what differs
// stays marked for the next Save, which stores it as shown here. The
// tables hold the object itself; the rules name it, under a name it no
// longer has here. Whether anything of it is held so.
bool MarkHeldBySave(const AwaitedChange &change, bool inTables, bool namedBefore)
{
  CNxObjectStore *store = GetObjectStore();
  bool inTablesNow = false;
  const bool renamedBack = namedBefore && !SavedObject(change, &inTablesNow);
  if (inTables && store) {
    store->SetObjectsModified(1);
    store->SetPolicyModified(1);
    if (change.category)
      change.category->SetModified(1);
  }
  if (renamedBack)
    if (CRuleBaseSource *source = RwGetRuleBaseSource())
      for (int kind = 0; kind < 3; ++kind)
        if (source->GetRuleBaseCount(kind) > 0)
          source->PutKindModified(kind, 1);
  return inTables || renamedBack;
}

void Settle(const AwaitedChange &change)
{
  if (change.kind == CObjectChangeSend::SAVE) {
    // Refused: what it gave here goes back, and one box says so. What a
    // policy Save stored meanwhile the server keeps: the box says so
    // rather than that it went back, and it stays marked for Save.
    if (change.refused && (change.takeBack || change.changeBack)) {
      bool inTables = false;
      const bool named = change.storedSince && SavedObject(change, &inTables);
      // What the take-back sends as it puts the editor back is named too.
      CRwSentByTakeBack sentBack;
      if (change.takeBack) {
        // Every take-back changes the rules under the guard of their
        // meaning: an object's set put back (a group's members, a rename)
        // as much as a made object taken out.
        std::vector<CString> back;
        RwChangeRulesGuarded([&] { back = change.takeBack(); });
        const bool held = named && MarkHeldBySave(change, inTables, named);
        // The server may hold more than the editor took back (a part it
        // took, a later sheet's save): read back and brought to what is
        // shown. What a policy Save stored meanwhile waits for the next.
        RwSentToServer sent = sentBack.Sent();
        if (!held) {
          const RwSentToServer readBack = RwBringServerToShown(change.category, change.former, change.name);
          sent.taken.insert(sent.taken.end(), readBack.taken.begin(), readBack.taken.end());
          sent.refused.insert(sent.refused.end(), readBack.refused.begin(), readBack.refused.end());
        }
        TellLateRefusal(change, back, CString(), held, sent);
      } else {
        // The change words what goes back as it goes: the tables' object
        // is known to be held before.
        CString more;
        RwChangeRulesGuarded([&] { more = change.changeBack(named && inTables); });
        if (named)
          MarkHeldBySave(change, inTables, named);
        // As for an object's own save: the server may hold more than the
        // change's take-back put back (a later sheet's save naming what
        // went, an object a part made that a take-back removed there
        // while something still names it), read back for every object
        // the change named. What a policy Save stored waits for the next.
        RwSentToServer sent = sentBack.Sent();
        if (!named && change.changeNamed) {
          const RwSentToServer readBack = RwBringNamedToShown(change.changeNamed());
          sent.taken.insert(sent.taken.end(), readBack.taken.begin(), readBack.taken.end());
          sent.refused.insert(sent.refused.end(), readBack.refused.begin(), readBack.refused.end());
        }
        TellLateRefusal(change, {}, more, false, sent);
      }
    }
    // A part that only read (a secret read before its removal) has no
    // words of its own for the late answer: the status bar stays.
    const RwRequestOutcome *row = RwFindRequestOutcome(change.subject.c_str());
    if (!row || row->lateSays[0] || row->lateSays[1])
      RwShowObjectSaveHeard(change.subject.c_str(), change.name, change.refused);
    if (!change.refused && change.then)
      change.then();
    if (change.refused && change.otherwise)
      change.otherwise();
    return;
  }
  bool kept = change.refused;
  bool cut = false;
  // The groups and users that follow the removal, and the object's going
  // here, are one change of the rules under one guard: a group a negated
  // cell names leaving it out no more widens that cell as its own going
  // would.
  if (!change.refused && !change.savedSince)
    RwChangeRulesGuarded([&] {
      // Removed on the server: here too, found again by its name (the
      // object of then may have been read anew since), once the groups and
      // users that name it have followed, as the rest of the same change.
      CNxObject *object = change.category ? change.category->Lookup(change.name) : nullptr;
      const RwRequestEnd rest = object ? RwFollowLateRemoval(object) : RW_REQUEST_DONE;
      if (rest != RW_REQUEST_DONE) {
        // Taken back (its box said so), or cut by the close: it stays. Its
        // rest held by a part's late answer: it goes once that has followed.
        CNxSession *session = GetSession();
        cut = !session || session->IsClosed();
        kept = rest == RW_REQUEST_REFUSED;
        return;
      }
      if (!object)
        return;
      CNxObjectStore *store = GetObjectStore();
      const int objectsWere = store ? store->IsObjectsModified() : 0;
      const int categoryWas = change.category->IsModified();
      RwRemoveHereAsTheServerDid(object, change.category, change.flags);
      // A save's tables went without it: the server's tables lack it as
      // these do now, so its leaving is no work to save (what named it in
      // the rules is, and marks its kind).
      if (change.savedWithout && store) {
        store->SetObjectsModified(objectsWere);
        change.category->SetModified(categoryWas);
      }
    });
  // Cut by the close, the server having made the removal: after it the
  // copy names it as made by the server and not in it.
  if (cut) {
    RwNoteRemovalTakenCut(change.name);
    return;
  }
  RwTellRulesLeftOutBy(RwAnswerText(IDS_OBJECT_REMOVED_LATE, change.name));
  // Kept by the server after a save's tables went without it: the next
  // save puts it back.
  if (kept && change.savedWithout)
    if (CNxObjectStore *store = GetObjectStore())
      store->SetObjectsModified(1);
  RwShowObjectRemovalHeard(change.subject.c_str(), change.name, kept);
}

// The late answers come in but not yet taken in (a window stands): what
// the server did is known from their coming, though the editor follows it
// only once they are taken in.
struct ComeIn {
  int seq;
  bool refused;
};

std::vector<ComeIn> &ComeInNotTakenIn()
{
  static std::vector<ComeIn> come;
  return come;
}

// The late answers of requests whose change was still being sent when they
// came (its "No response" box stood, with the answer read in its loop):
// no change awaited them yet. heard: taken in already, with no change to
// follow them; the change that ends unanswered takes them on.
struct EarlyAnswer {
  RwLateAnswer answer;
  bool heard;
};

std::vector<EarlyAnswer> &EarlyAnswers()
{
  static std::vector<EarlyAnswer> early;
  return early;
}

// Whether every answer change awaits has come (taken in or not), and
// whether each said the server took it.
bool AllCome(const AwaitedChange &change, bool *taken)
{
  *taken = !change.refused;
  for (int number : change.numbers) {
    const auto &come = ComeInNotTakenIn();
    auto at = std::find_if(come.begin(), come.end(), [number](const ComeIn &c) { return c.seq == number; });
    if (at == come.end())
      return false;
    *taken = *taken && !at->refused;
  }
  return true;
}

void Heard(const RwLateAnswer &answer);

// A change now awaits the answers numbered numbers: those that came while
// it was still being sent are its own, counted come, and followed now when
// they were taken in before it awaited them.
void TakeOnEarlyAnswers(const std::vector<int> &numbers)
{
  for (auto early = EarlyAnswers().begin(); early != EarlyAnswers().end();) {
    if (std::find(numbers.begin(), numbers.end(), early->answer.seq) == numbers.end()) {
      ++early;
      continue;
    }
    ComeInNotTakenIn().push_back(ComeIn{early->answer.seq, early->answer.refused});
    if (early->heard)
      RwRunLater(RwLateAnswerFollower(), [answer = early->answer] {
        Heard(answer);
        RwRedrawRuleGrids();
      });
    early = EarlyAnswers().erase(early);
  }
}

void Heard(const RwLateAnswer &answer)
{
  std::erase_if(ComeInNotTakenIn(), [&answer](const ComeIn &c) { return c.seq == answer.seq; });
  auto &awaited = Awaited();
  const bool followed = std::any_of(awaited.begin(), awaited.end(), [&answer](const AwaitedChange &change) {
    return std::find(change.numbers.begin(), change.numbers.end(), answer.seq) != change.numbers.end();
  });
  if (!followed) {
    for (EarlyAnswer &early : EarlyAnswers())
      if (early.answer.seq == answer.seq)
        early.heard = true;
    return;
  }
  for (size_t i = 0; i < awaited.size(); ++i) {
    auto &numbers = awaited[i].numbers;
    auto at = std::find(numbers.begin(), numbers.end(), answer.seq);
    if (at == numbers.end())
      continue;
    numbers.erase(at);
    if (answer.refused) {
      if (!awaited[i].refused)
        awaited[i].reason = answer.reason;
      awaited[i].refused = true;
      // A save with a take-back tells its refusal once taken back.
      if (!awaited[i].takeBack && !awaited[i].changeBack) {
        AwaitedChange told = awaited[i];
        told.reason = answer.reason;
        TellLateRefusal(told, {});
      }
    }
    if (!numbers.empty())
      return;
    // Taken off the list before it is told: telling may wait on a box,
    // during which other answers come.
    AwaitedChange change = awaited[i];
    awaited.erase(awaited.begin() + long(i));
    Settle(change);
    return;
  }
}

// The removals the connection's close cut at their own request: whether
// the server made them is never heard now.
std::vector<CString> &RemovalsLost()
{
  static std::vector<CString> lost;
  return lost;
}

// The removals the server took whose rest the connection's close cut: the
// editor holds them, and what names them, as before.
std::vector<CString> &RemovalsTakenCut()
{
  static std::vector<CString> cut;
  return cut;
}

}  // namespace

void RwForgetAwaitedChanges()
{
  // Taken off the list first: what an entry holds may ask the list as it
  // goes.
  std::vector<AwaitedChange> gone;
  gone.swap(Awaited());
  gone.clear();
  ComeInNotTakenIn().clear();
  EarlyAnswers().clear();
  RemovalsLost().clear();
  RemovalsTakenCut().clear();
}

void RwNoteRemovalTakenCut(const CString &name)
{
  if (std::find(RemovalsTakenCut().begin(), RemovalsTakenCut().end(), name) == RemovalsTakenCut().end())
    RemovalsTakenCut().push_back(name);
}

// Who follows the late answers: they outlive every manager's window and
// every change.
const void *RwLateAnswerFollower()
{
  static const char follower = 0;
  return &follower;
}

void RwHeardLateAnswer(NxSet *reply)
{
  RwLateAnswer answer = RwReadLateAnswer(GetSession(), reply);
  bool awaited = false;
  for (const AwaitedChange &change : Awaited())
    if (std::find(change.numbers.begin(), change.numbers.end(), answer.seq) != change.numbers.end()) {
      ComeInNotTakenIn().push_back(ComeIn{answer.seq, answer.refused});
      awaited = true;
    }
  // Its change is still being sent: what the answer says is known now all
  // the same, to a copy written before that change ends.
  if (!awaited)
    EarlyAnswers().push_back(EarlyAnswer{answer, false});
  else
    RwNotKnownAnswerCame();
  // What the answer made the editor follow (a take-back, a rename, a
  // removal) may be in rules the grids show.
  RwRunLater(RwLateAnswerFollower(), [answer] {
    Heard(answer);
    RwRedrawRuleGrids();
  });
}

void RwAwaitChangePart(int number, const CString &name, const CString &change, const CString &part,
                       std::function<void()> then, std::function<void()> otherwise)
{
  CNxSession *session = GetSession();
  const std::string subject = session ? session->FollowedSubject(number) : std::string();
  Awaited().push_back(AwaitedChange{CObjectChangeSend::SAVE,
                                    subject,
                                    name,
                                    nullptr,
                                    0,
                                    {number},
                                    false,
                                    false,
                                    std::move(then),
                                    std::move(otherwise),
                                    false,
                                    nullptr,
                                    change,
                                    part,
                                    nullptr,
                                    nullptr,
                                    CString(),
                                    false,
                                    CString()});
  TakeOnEarlyAnswers({number});
}

void RwTakeBackWhenPartRefused(int number, std::function<CString(bool heldBySave)> takeBack,
                               std::function<std::vector<RwNamedByChange>()> named)
{
  for (AwaitedChange &awaited : Awaited())
    if (awaited.numbers.size() == 1 && awaited.numbers.front() == number && !awaited.change.IsEmpty()) {
      awaited.changeBack = std::move(takeBack);
      awaited.changeNamed = std::move(named);
      return;
    }
}

std::vector<CString> RwRemovalsNotKnown()
{
  std::vector<CString> names;
  auto add = [&names](const CString &name) {
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  };
  for (const CRwStandingChange *change : CRwStandingChange::Standing())
    if (auto *send = dynamic_cast<const CObjectChangeSend *>(change); send && send->RemovalUnderWay()) {
      bool taken = false;
      if (!send->AnsweredWhileSent(&taken))
        add(send->Name());
    }
  for (const CString &name : RemovalsLost())
    add(name);
  for (const AwaitedChange &change : Awaited()) {
    bool taken = false;
    if (change.kind == CObjectChangeSend::REMOVAL && !AllCome(change, &taken))
      add(change.name);
  }
  return names;
}

std::vector<CString> RwChangesNotKnown()
{
  std::vector<CString> parts;
  for (const AwaitedChange &change : Awaited()) {
    bool taken = false;
    if (AllCome(change, &taken))
      continue;
    const CString part = !change.part.IsEmpty()                      ? change.part
                         : change.kind == CObjectChangeSend::REMOVAL ? RwAnswerText(IDS_PART_REMOVAL_OF, change.name)
                                                                     : RwAnswerText(IDS_PART_SAVE_OF, change.name);
    if (std::find(parts.begin(), parts.end(), part) == parts.end())
      parts.push_back(part);
  }
  // Every other change a person gave that is out: the sends nobody but the
  // plain follower awaits (the properties), and a policy Save.
  for (const CString &part : RwPlainChangesNotKnown())
    if (std::find(parts.begin(), parts.end(), part) == parts.end())
      parts.push_back(part);
  if (CEditorHost *host = RwGetEditorHost())
    if (CNxRulesDoc *doc = host->GetRulesDoc(); doc && doc->IsSaveAwaited())
      parts.push_back(RwAnswerText(IDS_PART_POLICY_SAVE, ""));
  return parts;
}

CString RwChangesNotKnownText()
{
  const std::vector<CString> parts = RwChangesNotKnown();
  return parts.empty() ? CString() : RwAnswerText(IDS_PARTS_NOT_KNOWN, RwPartList(parts));
}

namespace {

// The question standing that names changes not known, while one does.
NxTakeBackBox *&NotKnownQuestion()
{
  static NxTakeBackBox *question = nullptr;
  return question;
}

// The boxes standing that say an answer did not come, outermost first.
std::vector<NxTakeBackBox *> &NotKnownBoxes()
{
  static std::vector<NxTakeBackBox *> boxes;
  return boxes;
}

}  // namespace

int RwAskNamingNotKnown(const CString &text, UINT type)
{
  for (;;) {
    RwTakeInLateWork();
    const CString notKnown = RwChangesNotKnownText();
    const CString question = notKnown.IsEmpty() ? text : text.IsEmpty() ? notKnown : text + "\n\n" + notKnown;
    // Nothing to ask or name (their answers came meanwhile): no box.
    if (question.IsEmpty())
      return IDOK;
    NxTakeBackBox box;
    NxTakeBackBox *const outer = NotKnownQuestion();
    if (!notKnown.IsEmpty())
      NotKnownQuestion() = &box;
    const int answer = box.Ask(question, type);
    NotKnownQuestion() = outer;
    if (!box.TakenBack())
      return answer;
  }
}

void RwTellNotKnown(const CString &text, UINT type)
{
  NxTakeBackBox box;
  NotKnownBoxes().push_back(&box);
  box.Ask(text, type);
  // Taken back, it is no longer listed.
  std::erase(NotKnownBoxes(), &box);
}

void RwNotKnownAnswerCame()
{
  if (NxTakeBackBox *question = NotKnownQuestion()) {
    NotKnownQuestion() = nullptr;
    question->TakeBack();
  }
  // Innermost first, as their loops unwind; each forgotten before it is
  // taken back, since taking it back returns its teller.
  std::vector<NxTakeBackBox *> standing = std::move(NotKnownBoxes());
  NotKnownBoxes().clear();
  for (auto it = standing.rbegin(); it != standing.rend(); ++it)
    (*it)->TakeBack();
}

std::vector<CString> RwRemovalsTakenNotInCopy()
{
  std::vector<CString> names;
  auto add = [&names](const CString &name) {
    if (!name.IsEmpty() && std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  };
  for (const CRwStandingChange *change : CRwStandingChange::Standing()) {
    add(change->RemovalNotInCopy());
    // Answered, removed, while the removal's own request is still told as
    // unanswered: the editor still holds the object.
    bool taken = false;
    if (auto *send = dynamic_cast<const CObjectChangeSend *>(change);
        send && send->RemovalUnderWay() && send->AnsweredWhileSent(&taken) && taken)
      add(send->Name());
  }
  for (const CString &name : RemovalsTakenCut())
    add(name);
  // Answered, removed, and not yet followed here: the editor, and so the
  // copy, still hold the object and what names it.
  for (const AwaitedChange &change : Awaited()) {
    bool taken = false;
    if (change.kind == CObjectChangeSend::REMOVAL && !change.savedSince && AllCome(change, &taken) && taken)
      add(change.name);
  }
  return names;
}

std::vector<CString> RwRemovalsWaiting()
{
  std::vector<CString> names = RwRemovalsNotKnown();
  for (const CString &name : RwRemovalsTakenNotInCopy())
    if (std::find(names.begin(), names.end(), name) == names.end())
      names.push_back(name);
  return names;
}

CRwOfferedObjects::CRwOfferedObjects(bool all)
{
  if (!all)
    for (const CString &name : RwRemovalsWaiting())
      m_waiting.insert(name.GetString());
}

bool CRwOfferedObjects::Offers(CNxObject *object) const
{
  const char *name = object ? object->GetName() : nullptr;
  return object && (m_waiting.empty() || !name || !m_waiting.count(name));
}

bool RwRemovedByTheServer(const CString &name)
{
  const std::vector<CString> removed = RwRemovalsTakenNotInCopy();
  return !name.IsEmpty() && std::find(removed.begin(), removed.end(), name) != removed.end();
}

void CObjectChangeSend::TellCutByTheClose()
{
  if (!RemovalUnderWay() || m_toldCut)
    return;
  m_toldCut = true;
  RwTellObjectRemovalLost(NxLastSentSubject().c_str(), m_name);
}

CObjectChangeSend::CObjectChangeSend(CNxObject *object, Kind kind, unsigned removalFlags, const char *former)
    : m_run(nullptr), m_kind(kind), m_name(object ? object->GetName() : ""),
      m_category(object ? object->GetCategory() : nullptr), m_flags(removalFlags), m_former(former ? former : ""),
      m_inHand(std::make_unique<CRwObjectInHand>(m_name, former, kind == REMOVAL))
{
  if (CNxSession *session = GetSession())
    m_after = session->GetSequence();
  // A removal sent again: what became of one the close cut before is
  // superseded by this one's outcome.
  if (kind == REMOVAL) {
    std::erase(RemovalsLost(), m_name);
    std::erase(RemovalsTakenCut(), m_name);
  }
  // A save goes on past an unanswered request (a rename's referrers are
  // sent after it); a removal stops, the object kept, until it is answered.
  if (CNxSession *session = GetSession())
    m_run = new CRwRequestRun(session, RwLateAnswerFollower(), RwHeardLateAnswer, kind == SAVE);
}

CObjectChangeSend::~CObjectChangeSend()
{
  if (!m_ended)
    End(true);
  delete m_run;
}

RwRequestEnd CObjectChangeSend::End(bool sent)
{
  if (m_ended || !m_run)
    return sent ? RW_REQUEST_DONE : RW_REQUEST_REFUSED;
  m_ended = true;
  m_inHand.reset();
  const CNxSession::RunEnd &end = m_run->End();
  EndStanding();
  const bool told = m_toldCut;
  if (end.unanswered.empty()) {
    // A save the server took after a removal of the object it has not
    // answered yet (its sheet was open meanwhile): the server holds it
    // again, and so does the editor once that answer comes.
    if (!end.lost && sent && m_kind == SAVE) {
      RwObjectSaveTaken(m_name);
      for (AwaitedChange &change : Awaited())
        if (change.kind == REMOVAL && change.category == m_category && change.name == m_name)
          change.savedSince = true;
    }
    if (!end.lost)
      return sent ? RW_REQUEST_DONE : RW_REQUEST_REFUSED;
    // The connection went at the removal's request: whether the server
    // removed the object is not known, as when it does not answer; the
    // object stays here, and in the copy of the unsaved work.
    if (m_kind == REMOVAL && !sent) {
      RemovalsLost().push_back(m_name);
      if (!told && !NxLostRequestSubject().empty())
        RwTellObjectRemovalLost(NxLostRequestSubject().c_str(), m_name);
    }
    return RW_REQUEST_NOT_KNOWN;
  }
  // A save names the object as it is now: its new name after a rename.
  CNxSession *session = GetSession();
  const std::string subject = session ? session->FollowedSubject(end.unanswered.front()) : std::string();
  // What the edit marked is all marked now.
  if (m_marksBefore)
    m_takeBack = m_marksBefore->Around(std::move(m_takeBack));
  Awaited().push_back(AwaitedChange{m_kind, subject, m_name, m_category, m_flags, end.unanswered, false, false,
                                    std::move(m_then), nullptr, false, std::move(m_takeBack), CString(), CString(),
                                    nullptr, nullptr, CString(), false, m_former});
  TakeOnEarlyAnswers(end.unanswered);
  if (m_kind == SAVE)
    RwTellObjectSaveNotKnown(subject.c_str(), m_name);
  else
    RwTellObjectRemovalNotKnown(subject.c_str(), m_name);
  return RW_REQUEST_NOT_KNOWN;
}

bool CObjectChangeSend::AnsweredWhileSent(bool *taken) const
{
  *taken = false;
  CNxSession *session = GetSession();
  if (m_ended || !session)
    return false;
  bool come = false, refused = false;
  for (const EarlyAnswer &early : EarlyAnswers())
    if (early.answer.seq > m_after) {
      come = true;
      refused = refused || early.answer.refused;
    }
  // Every request it sent that is followed has had its answer.
  for (int number = m_after + 1; come && number <= session->GetSequence(); ++number)
    if (!session->FollowedSubject(number).empty())
      return false;
  *taken = come && !refused;
  return come;
}

void CObjectChangeSend::ThenWhenTaken(std::function<void()> then)
{
  if (!then)
    return;
  if (!m_then) {
    m_then = std::move(then);
    return;
  }
  m_then = [first = std::move(m_then), next = std::move(then)] {
    first();
    next();
  };
}

void CObjectChangeSend::TakeBackWhenRefused(std::function<std::vector<CString>()> takeBack)
{
  m_takeBack = std::move(takeBack);
}

bool CObjectChangeSend::Refused(bool sent) const
{
  CNxSession *session = GetSession();
  return !sent && m_run && !m_ended && session && !session->IsRunUnanswered();
}

void RwCountAwaitedSavesStored()
{
  for (AwaitedChange &change : Awaited())
    if (change.kind == CObjectChangeSend::SAVE)
      change.storedSince = true;
}

void RwCountAwaitedRemovalsSaved()
{
  for (AwaitedChange &change : Awaited())
    if (change.kind == CObjectChangeSend::REMOVAL)
      change.savedWithout = true;
}

std::vector<CNxObjectStore::Withheld> RwWithholdAwaitedRemovals()
{
  RwCountAwaitedRemovalsSaved();
  std::vector<CNxObjectStore::Withheld> removals;
  for (const AwaitedChange &change : Awaited())
    if (change.kind == CObjectChangeSend::REMOVAL)
      removals.push_back(CNxObjectStore::Withheld{change.category, change.name});
  return removals;
}

bool RwAwaitLateAnswersAfter(int sequence)
{
  CNxSession *session = GetSession();
  auto outstanding = [sequence] {
    for (const AwaitedChange &change : Awaited()) {
      bool taken = false;
      if (!AllCome(change, &taken) &&
          std::any_of(change.numbers.begin(), change.numbers.end(), [sequence](int n) { return n > sequence; }))
        return true;
    }
    return false;
  };
  if (!session || session->IsClosed() || !outstanding())
    return true;
  // The person waits as for an answer in time: only timers, paints and the
  // socket's notices run meanwhile. What the answers bring is taken in, and
  // what that sends (a change's rest) is waited for in turn, each for as
  // long as its own request would wait.
  constexpr UINT kWaits = NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET;
  for (;;) {
    const int64_t until = NxNowMs() + int64_t(session->GetReplyTimeout()) * 1000;
    {
      // The person's window waits on: the status bar says for what.
      NxLateAnswerAwaited awaited;
      NxPumpScope scope(kWaits);
      LONG idle = 0;
      while (outstanding() && !session->IsClosed() && NxNowMs() <= until) {
        if (NxPumpMessage(NX_MSG_TIMER))
          continue;
        if (NxHasMessage(NX_MSG_ALL) && session->PumpSocketMessages()) {
          idle = 0;
          continue;
        }
        if (NxRunIdle(idle++))
          continue;
        NxWaitMessage(kWaits, until + 1);
      }
    }
    if (session->IsClosed())
      return false;
    const bool come = !outstanding();
    RwTakeInLateWork();
    if (!come || session->IsClosed())
      return false;
    if (!outstanding())
      return true;
  }
}
