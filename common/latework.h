// Work that a server's notice or a late answer asks for, held while a
// window of the program stands before the person.
//
// A late answer or a notice comes while the connection is being read, where
// nothing may wait for the server or the person: what it settles runs from
// the program's own loop. What it changes (objects taken away, records or
// modules changed, rows renumbered) must not be pulled from under a dialog,
// sheet, box or menu that shows them, nor under a command picked for them:
// while one stands (NxModalStands), the work waits, the status bar says so,
// and it runs, in the order it came, once the last has closed. Every
// program holds its late work here, so that each of its windows is covered
// by the one rule. UI thread only.
#pragma once

#include <functional>

#include "common/res/statusres.h"  // IDS_LATE_ANSWER_WAITS and IDS_LATE_NOTICE_WAITS, the words that late work waits
#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"

// Runs work once no window stands (soon, from the program's loop, when none
// does). owner names who asked, for NxForgetLater.
void NxRunLater(const void *owner, std::function<void()> work);
// The same for what a server's notice of another administrator's change
// asks for: nobody here asked, so while only such work waits the status bar
// says that a change waits (IDS_LATE_NOTICE_WAITS), not that the server
// has answered.
void NxRunLaterForNotice(const void *owner, std::function<void()> work);
// The same for work that fills only the window that asked (its list of the
// server's answer, the question it put about its own request) and changes
// nothing another window shows: it runs while windows stand.
void NxRunLaterInWindow(const void *owner, std::function<void()> work);
// Drops the work owner asked for and that has not run yet.
void NxForgetLater(const void *owner);
// Whether late work waits for the windows to close: the status bar's idle
// word says so until it has run, whatever a command said meanwhile.
bool NxLateWorkWaits();
// Runs now what waits, when no window stands any more: for a window's
// caller that acts on what the window showed once it has closed, after
// what came meanwhile has been taken in. The standing of a menu whose
// picked command runs (the caller, or what opened it) does not count: the
// menu has gone from the screen.
void NxRunLateWorkNow();
// Runs all that waits now, whatever window stands: before a save that must
// hold what the server answered meanwhile, and before the program ends.
void NxRunAllLateWork();
// Whether a piece of late work is running now (a take-back it started
// must not be recorded as the person's own change).
bool NxRunningLateWork();
// How the program says that late work waits (null: the main frame's
// message text, IDS_LATE_ANSWER_WAITS, or IDS_LATE_NOTICE_WAITS while only
// notices' work waits).
void NxSetLateWorkSay(std::function<void()> say);
// The status bar's idle text while late work waits, or while a window
// waits for a late answer (NxLateAnswerAwaited): false while neither does.
bool NxLateWorkWaitText(CString &message);

// A window that waits for the answer of a request past its time-out (an
// operation's window for its own request, a wizard for its object's
// saves): while it stands the status bar says that the program waits for
// the server's answer (IDS_LATE_ANSWER_AWAITED), not that it is ready. An
// answer that has come and waits for the windows says so first.
class NxLateAnswerAwaited {
public:
  NxLateAnswerAwaited();
  ~NxLateAnswerAwaited();
  NxLateAnswerAwaited(const NxLateAnswerAwaited &) = delete;
  NxLateAnswerAwaited &operator=(const NxLateAnswerAwaited &) = delete;
};
// Whether one stands.
bool NxLateAnswerAwaitedNow();
// Whether the program awaits the late answer of a change the person gave
// though no window waits for it (a removal whose answer did not come in
// time): the status bar's idle text then says that an answer is awaited,
// as while a window waits for one, not that the program is ready.
void NxSetLateAnswersOut(std::function<bool()> out);
// The frame's idle turn: the status bar's idle word follows whether an
// answer is awaited now, whichever way that changed since it was said (a
// removal's not-known box that left "Ready" behind it).
void NxKeepIdleWordTrue();
