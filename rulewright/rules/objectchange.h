// A change the person gave that sends several requests (an object removed
// together with the groups and users that name it): one object owns its
// requests, its outcome, its take-back and its place in the lost
// connection's copy, so that the person hears one outcome of the whole:
// all taken; or refused, what the server had taken named and taken back,
// here and on the server; or, when an answer does not come, what went
// through named and the rest not known, the change kept as unsaved work.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/cstring.h"
#include "rules/changeincopy.h"
#include "rules/objrefs.h"
#include "rules/readback.h"
#include "rules/unanswered.h"

class CNxObject;
class CNxObjectCategory;
class NxSet;

// A copy of a set held for a part's take-back (one reference, let go with
// the last holder).
using RwHeldSet = std::shared_ptr<NxSet>;
RwHeldSet RwHoldSetCopy(NxSet *set);
// An object's set as it was (held) again; a group's members as that set
// names them, resolved from members (null: the group's own category).
void RwPutSetBack(CNxObject *object, NxSet *held, CNxObjectCategory *members = nullptr);

// "a", "a and b", "a, b and c": the parts a change's boxes name.
CString RwPartList(const std::vector<CString> &parts);

class CRwChange : public CRwStandingChange {
public:
  // name: what the change does, as its boxes name it ("Removing web-srv").
  explicit CRwChange(const CString &name);
  ~CRwChange() override;

  // The part about to be sent (its words: "the update of web-grp", and the
  // object it sends): named as not known when its answer does not come.
  // ownRemoval: the object's own removal, whose not-known box is its own.
  void Sending(const CString &part, const CString &object, bool ownRemoval = false);
  // The change renames its object from former to now: should a part's late
  // refusal take the change back, the server is read back under both
  // names (as under the name of each part's object).
  void Renames(const CString &former, const CString &now);
  // Whether the parts' take-backs running now are those of a late
  // refusal, run once the change has ended (its caller gone).
  static bool TakingBackLate();
  // The part just sent was taken by the server; undo puts it back as it
  // was, here and on the server (false when the server would not take that).
  void Took(std::function<bool()> undo);
  // The part just sent only read what the server holds, and was answered:
  // nothing of it to take back, nor left to be known.
  void Answered();
  // A part the change will send later (its words): told as not sent when
  // the change stops before it.
  void Planned(const CString &part);
  // The part just sent got no answer in time: sent, its outcome not known
  // until its late answer (the change goes on, as a save does).
  // here: what the part changed here, put back should its late answer say
  // refused.
  void NotKnownPart(std::function<std::vector<CString>()> here = nullptr);
  // What the part about to go changes here, put back should its answer
  // come late and say refused (the change's take-back then runs too).
  // putBack returns the words of what else it took back here with the
  // part (what waited behind it), for the refusal's box.
  void HereIfRefusedLate(std::function<std::vector<CString>()> putBack) { m_lateHere = std::move(putBack); }
  // What the change sends after the part about to go, should that part's
  // answer not come in time: the change stops there, and rest runs once
  // the late answer says the server took the part (never when refused),
  // going on as this change: in a change of its name that holds as taken
  // the parts taken before and this one (its take-back undo; null for a
  // read, which has none), so that a refusal of the rest takes the whole
  // back. It runs only while the objects those parts were sent for are
  // still the ones listed under their names.
  void RestOnceTaken(std::function<void(CRwChange &rest)> rest, std::function<bool()> undo);
  // A category (and the store) about to be marked changed by a part: its
  // marks as they were come back when every part is taken back.
  void Marking(CNxObjectCategory *category);
  // What else the change's boxes tell: what waits for a part's late answer
  // (its not-known box), and what went with the change when that answer
  // said refused (its refusal box).
  void AlsoTell(const CString &waits, const CString &dropped)
  {
    m_alsoWaits = waits;
    m_alsoDropped = dropped;
  }
  // The marks as they were before the change's first part, which was sent
  // before the change began (an edit's own save): they come back, with the
  // category's and the rules', when every part is taken back.
  void MarkedBefore(CNxObjectCategory *category, int categoryWas, int objectsWere, int policyWas,
                    const CRwRuleMarks &rulesWere);
  // Whether the part just sent, which failed, was refused by the server
  // (rather than left unanswered, or cut by the connection's close).
  bool Refused() const;
  // What became of the part just sent (ok: whether its request said done):
  // taken; not known (unanswered: noted so here, and the change goes on, as
  // a save does); refused (the change is to be taken back); or cut by the
  // close (it stops there, kept as given).
  enum PartEnd { TAKEN, NOT_KNOWN, REFUSED, CUT };
  PartEnd Outcome(bool ok);
  // After a refusal: the parts the server took go back, the last first, and
  // one box says what was refused, why (and, past the first part, which
  // part the server refused), and what went back. The change ends as
  // refused.
  void TakeBack();
  // Ends the change (once). A part whose answer did not come is told, with
  // the parts that went through, unless the close's boxes told it already.
  RwRequestEnd End();

  // The object whose own removal the server took as the change's first
  // part. Until the rest has gone, a copy of the unsaved work holds the
  // object and what names it as they were before the change, whole, and
  // says that the removal is not in it.
  void RemovalTakenOf(const CString &object) { m_removalTaken = object; }
  // object, about to be changed by a part: as it was, for such a copy
  // (once per object; a group's members too).
  void Changing(CNxObject *object);
  // The removal the server took that a copy written now does not hold
  // ("": none).
  CString RemovalNotInCopy() const override { return Given() ? m_removalTaken : CString(); }
  void PlaceInCopy(CRwChangesInCopy &copy) override;

  // The connection's close cut it: told now (the close's own boxes come
  // before the program ends), what went through, and that whether the
  // server took the rest is not known. Told once.
  void TellCutByTheClose() override;

private:
  CString NotKnownText(bool lost) const;
  CString m_name;
  CString m_sending, m_sendingObject;
  bool m_ownRemoval = false;
  std::vector<CString> m_taken, m_notKnown, m_planned;
  std::vector<std::pair<CNxObjectCategory *, int>> m_marks;
  int m_objectsWere = 0, m_policyWas = 0;
  CRwRuleMarks m_rulesWere;
  std::vector<std::function<bool()>> m_undo;
  CString m_removalTaken;
  CString m_alsoWaits, m_alsoDropped;
  struct AsWas {
    CNxObject *object;
    RwHeldSet set;
    std::vector<CNxObject *> members;  // a group's
  };
  std::vector<AsWas> m_asWas;
  // The objects the parts taken were sent for, by name and as they were
  // then: a take-back held for a late refusal runs only while each is
  // still the one its category lists under that name.
  std::vector<std::pair<CString, const CNxObject *>> m_tookFor;
  // The names the parts were sent under, and the rename the change makes.
  std::vector<RwNamedByChange> m_named;
  std::function<void(CRwChange &)> m_restGoingOn;
  std::function<bool()> m_restUndo;
  std::function<std::vector<CString>()> m_lateHere;
  // The parts whose answer did not come: their request numbers, and what
  // each changed here.
  struct AwaitedPart {
    int number;
    CString words;
    CString objectName;
    const CNxObject *object;
    std::function<std::vector<CString>()> here;
  };
  std::vector<AwaitedPart> m_awaited;
  std::unique_ptr<CRwRequestRun> m_run;
  bool m_heard = false;
  std::string m_subject, m_reason;
  // The subject of the first part left unanswered (its row words the box).
  std::string m_notKnownSubject;
  bool m_told = false;
  bool m_ended = false;
  RwRequestEnd m_outcome = RW_REQUEST_DONE;
};

// An object's removal against a server, as one change: the groups that hold
// it and the users that name it are sent without it first, then the object's
// own removal. Refused at any of its requests, what went before is taken
// back and the object stays; cut or unanswered, what went through is told
// and the rest is not known. flags: what ConfirmRemove found naming it.
// Returns the outcome of the whole: done only when the server took every
// part and removed the object. *removedThere: whether the server removed
// the object and the change kept that (the object is then still listed
// here, for the caller to remove). Unanswered at a part after the
// object's own, the change stops there and the object stays listed, with
// what names it as before, until that part's late answer.
RwRequestEnd RwRemoveObjectOnServer(CNxObject *object, unsigned flags, bool *removedThere);

// The rest of an object's removal whose own request was answered only
// after its time-out, once that answer said the server removed it: the
// groups and users that name it follow as parts of one change (the
// object's removal its first part, taken), as RwRemoveObjectOnServer sends
// them. Refused at any of them, what went through is taken back, the
// object's removal with it, and the object stays (refused); cut, what went
// through is told and the rest is not known; a part unanswered holds the
// rest until its late answer, which then removes the object here too (not
// known both). Done: the object is to go here now.
RwRequestEnd RwFollowLateRemoval(CNxObject *object);

// An object whose removal the server made, and whose holders have followed
// it there, removed here, with what names it here now (flags: what was
// found naming it before), under the guard of the rules' meaning: a rule
// its going would widen is left out, and a box names each such rule.
void RwRemoveHereAsTheServerDid(CNxObject *object, CNxObjectCategory *category, unsigned flags);

// An object a wizard run described, to the server as one change: saved,
// then saved again under a reference to itself (so that the server knows it
// by the name the run gave it). before: the object as the run found it
// (null for one the run made, which the server does not hold yet). Refused
// at either request, what the server took goes back and the answer is
// false: the run opens again. Cut or unanswered, what went through is told
// and the rest is not known. The editor's NxWizardObjectSaver.
bool RwSaveWizardObject(CNxObject *object, NxSet *before);

// A wizard run that goes on past its object only once the server has
// answered the object's saves: made before the object's wizard runs, it
// waits, after it, for the late answers of what the run sent. While it
// waits, a late refusal of the save of an object the server never held
// leaves the object here still to be described (marked a wizard object
// again, not saved by a wizard), so that its wizard opens again over what
// was typed, as after a refusal in time; the run goes on only past saves
// the server answered.
class CRwWizardSavesAwaited {
public:
  explicit CRwWizardSavesAwaited(CNxObject *object);
  ~CRwWizardSavesAwaited();
  CRwWizardSavesAwaited(const CRwWizardSavesAwaited &) = delete;
  CRwWizardSavesAwaited &operator=(const CRwWizardSavesAwaited &) = delete;
  // Waits for the answers of the requests sent since it was made, as long
  // as a request waits for its own, and takes in what they bring. False
  // when one has not come by then, or the connection went. object: the
  // object after its run (its name may be new).
  bool Wait(CNxObject *object);
  // Whether a late answer taken in meanwhile refused the object's save.
  bool Refused() const { return m_refused; }

private:
  int m_sequence;
  CNxObjectCategory *m_category;
  CString m_name;
  bool m_refused = false;
};

// The objects whose wizard's run waits for the answers of their saves
// (CRwWizardSavesAwaited::Wait): an end now ends that run unfinished.
std::vector<CString> RwWizardRunsWaiting();

// Objects a command makes and saves one after another (a router import's
// objects, the users of a wizard's answers), as one change. Refused at one,
// that one is not made, those made before it go, here and on the server,
// and one box says so; cut by the close, what went through is named and the
// rest not known, the objects made kept as given. Unanswered at one, the
// saves after it wait for its late answer: the objects the command makes
// meanwhile are made here, and the box names their saves as not sent; once
// the answer says taken, they go, in order, as the rest of the change;
// once it says refused, the change goes back, those waiting with it.
// name: the command, as its boxes name it.
class CRwMadeObjects {
public:
  explicit CRwMadeObjects(const CString &name);
  // Before an object is made in category: its unsaved mark as it was comes
  // back when everything is taken back.
  void Making(CNxObjectCategory *category) { m_change.Marking(category); }
  // Saves object, just made and filed in its category and the category's
  // table (marked modified), or holds its save behind one unanswered. False
  // when the command goes no further: refused (object deleted, and those
  // before it taken back) or cut.
  bool Save(CNxObject *object);
  // What the command does once the server took every object (run at End,
  // or once the saves that waited have all been taken).
  void ThenOnceAllTaken(std::function<void()> then);
  RwRequestEnd End();
  // What its boxes tell besides: see CRwChange::AlsoTell.
  void AlsoTell(const CString &waits, const CString &dropped);

  struct Made;

private:
  // The saves that waited, going on in rest: the change that holds the
  // objects the server took before.
  explicit CRwMadeObjects(CRwChange &rest);
  std::unique_ptr<CRwChange> m_own;
  CRwChange &m_change;
  std::shared_ptr<Made> m_made;
};