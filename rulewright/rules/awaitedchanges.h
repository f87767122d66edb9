// An object's change sent from a manager (made, edited or renamed; or
// removed) as one piece of work, and what became of it. Done and refused
// are as the server answered. Not known: the person is told so, the edit is
// kept here as unsaved work and a removed object stays listed; the late
// answers are followed beyond the manager's window, and once they are in
// the status bar says what the server did, and a removal it made is made
// here too.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "common/nxobjstore.h"
#include "platform/core/cstring.h"
#include "rules/changeincopy.h"
#include "rules/marksbefore.h"
#include "rules/readback.h"
#include "rules/unanswered.h"

class CNxObject;
class CNxObjectCategory;
class NxSet;

// It stands as a change (CRwStandingChange) while it is sent: unsaved work,
// since the server may never have taken it.
class CObjectChangeSend : public CRwStandingChange {
public:
  enum Kind { SAVE, REMOVAL };
  // Begins the run of object's change: the requests sent until End.
  // removalFlags: what ConfirmRemove found naming it, for a late removal.
  // former: the name the object had when its edit began (a rename's).
  CObjectChangeSend(CNxObject *object, Kind kind, unsigned removalFlags = 0, const char *former = nullptr);
  ~CObjectChangeSend() override;
  // A removal the close cut at its own request: whether the server removed
  // the object is not known, told once.
  void TellCutByTheClose() override;
  // Whether it is a removal still being sent: its object is not known to
  // be removed, and stays (the copy holds it).
  bool RemovalUnderWay() const { return m_kind == REMOVAL && !m_ended; }
  // Whether every answer of what it sent has come while it is still being
  // sent (its "No response" box stands), and whether each said the server
  // took it.
  bool AnsweredWhileSent(bool *taken) const;
  const CString &Name() const { return m_name; }
  // Ends the run; sent: what the sending said (a refusal shows its reason
  // there). Not known is told here, once.
  RwRequestEnd End(bool sent);
  // Whether the request just sent, which failed (sent false), was answered
  // no: the server refused it, rather than leaving it unanswered or the
  // connection going. A refused edit is taken back and left open.
  bool Refused(bool sent) const;
  // What follows a save whose answer has not come (the users of a user
  // group, the groups of a user, a renamed key's former entry): run once
  // its late answer says the server took it, in the order given; dropped
  // when it says no, or the connection goes.
  void ThenWhenTaken(std::function<void()> then);
  // What a save whose answer has not come gave here beyond the server (the
  // object as edited, the referrers of its rename named anew): taken back
  // once its late answer says the server refused it, giving the words of
  // what went back, which the refusal's box names.
  void TakeBackWhenRefused(std::function<std::vector<CString>()> takeBack);
  // The marks of unsaved work before the edit it sends: a take-back that
  // puts the whole edit back puts them back too, unless something was
  // marked or saved after the edit was done (CRwMarksBefore).
  void MarksBefore(const CRwMarksBefore &marks) { m_marksBefore = std::make_unique<CRwMarksBefore>(marks); }

private:
  std::unique_ptr<CRwMarksBefore> m_marksBefore;
  std::function<void()> m_then;
  std::function<std::vector<CString>()> m_takeBack;
  CRwRequestRun *m_run;
  Kind m_kind;
  CString m_name;
  CNxObjectCategory *m_category;
  unsigned m_flags;
  CString m_former;  // a rename's name before
  int m_after = 0;  // the session's last request number before its own
  bool m_ended = false;
  bool m_toldCut = false;
  // A refusal told names the object.
  std::unique_ptr<CRwObjectInHand> m_inHand;
};

// The one follower of the late answers of the editor's changes (a
// manager's send, a change of several requests): the owner and the
// handler their runs follow an unanswered request with. An answer is told
// once no window that lists objects stands.
const void *RwLateAnswerFollower();
void RwHeardLateAnswer(NxSet *reply);
// A part of a change of several requests whose answer did not come (its
// request number): once the answer comes, the status bar says what the
// server did with the part's object (name); a refusal's box names the
// change (change) and the part (part). then: the rest of the change, sent
// once the answer says the server took the part; otherwise: what puts back
// what was given with it, once the answer says refused (each null: none).
void RwAwaitChangePart(int number, const CString &name, const CString &change, const CString &part,
                       std::function<void()> then = nullptr, std::function<void()> otherwise = nullptr);
// The change of such a part (number) ended before its answer came: once
// that answer says refused, takeBack takes back what the change did, and
// gives the words of what went back for the refusal's box (heldBySave: a
// policy Save stored the part's object meanwhile, which the server keeps
// until the next Save). named: the objects the change named, which the
// server is then brought to as shown here (see RwBringNamedToShown;
// none once the change's objects are gone from the editor).
void RwTakeBackWhenPartRefused(int number, std::function<CString(bool heldBySave)> takeBack,
                               std::function<std::vector<RwNamedByChange>()> named = nullptr);

// The objects whose removal was asked and whose outcome is not known: being
// sent now, cut by the connection's close, or waiting for a late answer.
// They stay here, and in a copy of the unsaved work, as they were.
std::vector<CString> RwRemovalsNotKnown();
// The changes whose late answers have not come, in the words of their
// parts ("the save of a", "the removal of b", "the properties", "the save
// of the policy"): what the server did with them is not known. The end
// names them, since it leaves them so for good, and so do Open and New.
std::vector<CString> RwChangesNotKnown();
// Their sentence ("Not known, the server has not answered yet: ..."), or
// nothing when every answer has come.
CString RwChangesNotKnownText();
// Asks text (a question of type) with that sentence after it, once what
// came has been taken in. Should an answer of a change it names come while
// it stands, the question goes and is asked again in the words true then,
// so that it never names as not known what the server has answered. An
// empty text: the sentence alone, in a box of its own (none once every
// answer has come).
int RwAskNamingNotKnown(const CString &text, UINT type);
// Tells text, a box saying that an answer did not come and what is not
// known for it (of type). Should an awaited answer come while it stands,
// it goes: its words are no longer true, and what came is told in its own
// words, never under a box that still says it is not known.
void RwTellNotKnown(const CString &text, UINT type);
// An answer the editor awaited came: a question that names the changes not
// known goes, to be asked again, and so does every box that says an answer
// did not come.
void RwNotKnownAnswerCame();
// The objects whose removal the server took while the editor still holds
// them and what names them as before (the rest of their change cut by the
// close or under way, or their late answer not yet taken in): a copy
// written now holds them so, and names the removal it lacks.
std::vector<CString> RwRemovalsTakenNotInCopy();
// Whether the server took name's removal while the editor still holds the
// object (one of RwRemovalsTakenNotInCopy): a window that stood over it,
// its answer come meanwhile, sends nothing of it, since any save of it
// would make the server hold it again.
bool RwRemovedByTheServer(const CString &name);
// The objects whose removal waits for its outcome here (RwRemovalsNotKnown
// and RwRemovalsTakenNotInCopy): no window offers them to a rule's cell, a
// group or a user group's access, since whatever took one now would lose
// it when the answer comes (a cell it alone filled reading Any). The
// managers still list them, as the removal leaves them until then.
std::vector<CString> RwRemovalsWaiting();
// What a window that gives objects to a rule's cell, a group or a user
// group's access offers: every object but those RwRemovalsWaiting names,
// read once for the window's list. all: a manager's list, which lists
// them all.
class CRwOfferedObjects {
public:
  explicit CRwOfferedObjects(bool all = false);
  bool Offers(CNxObject *object) const;

private:
  std::unordered_set<std::string> m_waiting;
};
// name's removal, taken by the server, had the rest of its change cut by
// the close: every later copy names it too (one the person asks a folder
// for, or the end's).
void RwNoteRemovalTakenCut(const CString &name);

// The editor's document goes (the program ends): what the late answers
// were awaited for, and the removals whose outcome the copies name, go
// with it.
void RwForgetAwaitedChanges();

// A policy Save stored the object tables and the rules while saves'
// answers were out: a late refusal of one puts its change back here only,
// and what the server then holds otherwise stays marked for the next Save.
void RwCountAwaitedSavesStored();

// The removals that wait for the server's answer count as saved without
// their objects: once the server has taken them, their leaving is no work
// left to save.
void RwCountAwaitedRemovalsSaved();
// The objects whose removal waits for the server's answer, asked by the
// store at every write of its tables, which leave them out (see
// CNxObjectStore::SetWithheldObjects): they count as saved without them.
std::vector<CNxObjectStore::Withheld> RwWithholdAwaitedRemovals();

// Waits, as long as a request waits for its own answer (the editor's
// time-out), for the late answers of the requests numbered after sequence
// that the editor awaits, then takes in what they bring (a refusal's
// take-back, a change's rest). True when none is left to come; false when
// one has not come by then, or the connection went.
bool RwAwaitLateAnswersAfter(int sequence);
