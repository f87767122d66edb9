// Requests whose outcome is not known. A request ends done (the server's
// answer says so), refused (the server's reason shown as it gave it) or not
// known (no answer within the time-out, or the connection lost). A not-known
// outcome is never told as done or failed: the person's work is kept, and
// the late answer, when it comes, settles it and is told. What the editor
// says of each kind of request is said here, in one place, in the words the
// table of request outcomes gives the request's subject.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/nxsession.h"
#include "platform/core/cstring.h"
#include "rules/requestoutcomes.h"

enum RwRequestEnd { RW_REQUEST_DONE, RW_REQUEST_REFUSED, RW_REQUEST_NOT_KNOWN };

// The requests of one piece of work, sent as a run of the session (see
// CNxSession::BeginRun) for the length of this object or until End. It is
// the one place that knows whether the work was done, refused or is not
// known: End says which.
class CRwRequestRun {
public:
  // command (a string id, or 0): the command whose refusal it tells, when no
  // run around it names one.
  CRwRequestRun(CNxSession *session, const void *owner, CNxSession::LateReply onLate, bool goOn, UINT command = 0);
  // The run of a command a person picked (command: the string id of its
  // name): a refusal of any of its requests is told once, in one box that
  // names the command and gives the server's reason, and then (a string
  // id, or 0) after it: what became of the person's change, where the
  // refused request's row gives it.
  CRwRequestRun(CNxSession *session, UINT command, UINT then = 0);
  // The run of a command that words its refusal itself: tell has the
  // refused request's subject and the server's reason, once.
  CRwRequestRun(CNxSession *session, CNxSession::RefusalTeller tell);
  // A run whose refusal tell takes (RwRefusedParts' teller).
  CRwRequestRun(CNxSession *session, const void *owner, CNxSession::LateReply onLate, bool goOn,
                CNxSession::RefusalTeller tell);
  ~CRwRequestRun();
  CRwRequestRun(const CRwRequestRun &) = delete;
  CRwRequestRun &operator=(const CRwRequestRun &) = delete;
  // Ends the run (once): the numbers of its unanswered requests, and whether
  // one found the connection gone.
  const CNxSession::RunEnd &End();
  // What End says, in one word (ending the run).
  RwRequestEnd Outcome();

private:
  CNxSession *m_session;
  bool m_running;
  CNxSession::RunEnd m_end;
};

// A step of the standing run that the server runs apart from the others
// (CNxSession::BeginStep): one of Install's batches.
class CRwRequestStep {
public:
  explicit CRwRequestStep(CNxSession *session) : m_session(session)
  {
    if (m_session)
      m_session->BeginStep();
  }
  ~CRwRequestStep()
  {
    if (m_session)
      m_session->EndRun();
  }
  CRwRequestStep(const CRwRequestStep &) = delete;
  CRwRequestStep &operator=(const CRwRequestStep &) = delete;

private:
  CNxSession *m_session;
};

// What a late reply says: the request it answers, and whether it says no,
// with the server's reason.
struct RwLateAnswer {
  int seq = 0;
  bool refused = false;
  CString reason;
};
RwLateAnswer RwReadLateAnswer(CNxSession *session, NxSet *reply);
// A refusal's reason, shown as the server gave it (nothing when it gave none).
void RwShowRefusal(const RwLateAnswer &answer);
// A refusal that no command a person picked tells (the session's plain
// teller): one box naming what the refused request's row says was refused,
// with the server's reason. An object's save or removal names the object
// in hand (CRwObjectInHand), a rename its two names.
void RwTellPlainRefusal(const char *subject, const char *reason);
// The object whose change is sent while this stands (the innermost one
// counts): a refusal of its save or removal names it. former: the name it
// had before a rename (empty or the same: no rename).
class CRwObjectInHand {
public:
  CRwObjectInHand(const char *name, const char *former, bool removal);
  ~CRwObjectInHand();
  CRwObjectInHand(const CRwObjectInHand &) = delete;
  CRwObjectInHand &operator=(const CRwObjectInHand &) = delete;
  // What a refusal of its change names, removal: of a removal's request
  // (empty without one in hand, or when the request is not of its kind:
  // the row's words name it then).
  static CString Named(bool removal);

private:
  CString m_name, m_former;
  bool m_removal;
};

// The box of a refused command: its name and the server's reason, and then
// (a string id, or 0) after it.
CString RwCommandRefusedText(UINT command, const char *reason, UINT then = 0);
// The refusal of a piece of work of several parts (a save), told once every
// part has gone: in one box naming the command, with the server's reason,
// the parts not stored, those the server stored, which it keeps, and those
// whose answer has not come, which are not known until it does.
class RwRefusedParts {
public:
  // The teller of the work's run: it notes the refusal for Tell.
  CNxSession::RefusalTeller Teller();
  // A part of the work (its name as the box gives it), stored or not.
  void Part(const CString &name, bool stored);
  // A part sent whose answer has not come: neither stored nor refused.
  void PartNotKnown(const CString &name);
  // The box, when a refusal was noted (once).
  void Tell(UINT command);

private:
  bool m_heard = false;
  std::string m_subject, m_reason;
  std::vector<CString> m_stored, m_notStored, m_notKnown;
};

// word, said in the status bar when subject's row gives it for said (else
// nothing): whether it was said.
bool RwShowOutcome(const char *subject, RwOutcomeSaid said, UINT word);
// A late reply comes while the connection is being read, where nothing may
// wait for the server or the person: what it settles runs from the
// program's own loop, after the reply has been taken. owner names who asked,
// for RwForgetLater. What it changes in the objects and rules must not be
// pulled from under a dialog, sheet or menu that shows them: while one
// stands, the work waits (the status bar says so) and runs, in the order it
// came, once the last has closed.
void RwRunLater(const void *owner, std::function<void()> work);
// The same for work that fills only the window that asked (its list of the
// server's answer) and changes no object or rule: it runs while windows stand.
void RwRunLaterInWindow(const void *owner, std::function<void()> work);
// Drops the work owner asked for and that has not run yet.
void RwForgetLater(const void *owner);
// Whether late work waits for the windows to close: the status bar's idle
// word says so until it has run, whatever a command said meanwhile.
bool RwLateWorkWaits();
// Runs now, in the order it came, the work left for the windows to close,
// whatever stands: the program's end (Exit, the main window's close, an end
// signal) and the save "Save changes?" leads to cannot wait for that, and
// what they store or leave on the server must follow what it answered.
void RwTakeInLateWork();
// Whether the work of a late answer runs now (rather than the person's
// command or the work its own requests' answers follow).
bool RwRunningLateWork();

// The policy's save ("send-conf-objects", "store-objects", "store-rules",
// "store-command"): said in the status bar, where the save says done or
// failed.
void RwShowSaveNotKnown();
// An object made, edited or renamed in a manager (subject: its "modify-…"):
// a box; its late answer goes to the status bar.
void RwTellObjectSaveNotKnown(const char *subject, const char *name);
// Show Policy of target ended without the installed policy, subject's
// answer not come: the status bar says that it is not shown.
void RwShowInstalledPolicyNotShown(const char *subject, const char *target);
void RwShowObjectSaveHeard(const char *subject, const char *name, bool refused);
// A later save of name (made again, or given again) that the server took:
// the status bar no longer says that name was not saved, while it still
// says so.
void RwObjectSaveTaken(const char *name);
// An object removed in a manager (subject: its "remove-…"): a box; its late
// answer goes to the status bar.
void RwTellObjectRemovalNotKnown(const char *subject, const char *name);
// ... when the connection went at its request: a box too.
void RwTellObjectRemovalLost(const char *subject, const char *name);
void RwShowObjectRemovalHeard(const char *subject, const char *name, bool refused);
// The installed policies' list ("get-installed-candidates"): the caption
// of its window while the answer is out.
CString RwInstalledListNotKnownCaption(const char *caption);
// ... and when the server refused it.
CString RwInstalledListRefusedCaption(const char *caption);
