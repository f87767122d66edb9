// A wait that holds the program while a print job waits for what it prints
// (a page the program fetches from a server): its loop runs socket, timer
// and paint messages, and of the person's input only what can end the job.
// The input reaches the windows the hold admits (the Printing window, the
// preview's Close) and the frames' menus, where every command but those the
// hold admits shows greyed. A pick of an admitted command (Exit) ends the
// hold: the wait returns, the job stops, and the command runs from the
// program's loop once the job has unwound, so nothing re-enters the job. Any
// other input to the program's windows is dropped while the hold lasts; so
// is a close of a window the hold does not admit. The frames' tool bars
// show greyed meanwhile, as the menus' commands do.
//
// A request's wait for its server's answer can hold the program the same
// way (NxEndableWaitHold): File > Exit and the main window's close end the
// wait, and the program's end runs once the wait has unwound.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include "platform/core/basetypes.h"

class CWnd;

class NxInputHold {
public:
  NxInputHold();   // the innermost hold from now on
  ~NxInputHold();  // the one it hid is again
  // A hold whose tool bars show as they are until GreyToolBars: for a wait
  // that is mostly over before a person could see the bars change.
  struct KeepBars {};
  explicit NxInputHold(KeepBars);
  NxInputHold(const NxInputHold &) = delete;
  NxInputHold &operator=(const NxInputHold &) = delete;

  // Input to wnd and to the windows inside it; a close of the top-level
  // window that holds it.
  void AdmitWindow(CWnd *wnd);
  // A menu command the person may pick; the pick ends the hold.
  void AdmitCommand(UINT id);
  // The close of frame's window as the window manager asks it (the title
  // bar's close button, Alt+F4) is taken as the pick of an admitted command
  // is: the hold ends, and the close runs from the program's loop once the
  // wait has unwound.
  void AdmitFrameClose(CWnd *frame);
  bool AdmitsCommand(UINT id) const;
  // The person asked for the job to end: its wait returns.
  void End();
  // What the job does at once when the person ends it (a window that
  // stands for the wait ends).
  void OnEnd(std::function<void()> ended) { m_onEnd = std::move(ended); }
  // The tool bars show greyed from now on, but for the admitted commands.
  void GreyToolBars();
  // Whether the bars show greyed (this hold's, or one it hides).
  bool GreysToolBars() const;
  bool Ended() const { return m_ended; }

  // The innermost hold (null: none).
  static NxInputHold *Current();

  // What it admits (the layer's input filter reads it).
  struct Impl;
  const Impl *Admitted() const { return m_impl.get(); }

private:
  std::unique_ptr<Impl> m_impl;
  NxInputHold *m_prev;
  bool m_ended = false;
  bool m_greys = false;
  std::function<void()> m_onEnd;
};

// One round of a held wait: dispatches one waiting socket, timer or paint
// message, else waits until one comes or the clock reaches deadlineMs (below
// 0: none), the person's input to what the innermost hold admits taken as it
// comes meanwhile. FALSE when the wait is to stop: the innermost hold ended,
// or the program is quitting.
BOOL NxHeldWaitStep(int64_t deadlineMs = -1);

// Tests act while a held wait waits: the hook is called each time the wait
// has nothing to do but wait, with the wait's loop the innermost one; so is
// it in a request's wait that holds nothing (NxEndableWaitHold::Step).
class NxHeldWaitHook {
public:
  virtual ~NxHeldWaitHook() = default;
  virtual void Waiting() = 0;
  // Between two pages of a print job that waits for nothing: what the
  // person does while the job runs on, with the job's loop the innermost.
  virtual void BetweenPages() {}
};
void NxSetHeldWaitHook(NxHeldWaitHook *hook);
NxHeldWaitHook *NxGetHeldWaitHook();
// The clock time the innermost held wait stops at by itself (below 0:
// none), for the hook: a wait bounded by a time-out alone (a request's
// answer) has no timer that falls due at its end.
int64_t NxHeldWaitDeadline();

// The hold of a wait the person may end the program from (a request waiting
// for its server's answer): File > Exit picked from the menus and the main
// window's close. It holds only while the main window shows and no modal
// window stands open: a wait inside a dialog or a box leaves the person's
// input queued, as the dialog's own wait would.
class NxEndableWaitHold {
public:
  NxEndableWaitHold();
  ~NxEndableWaitHold();
  NxEndableWaitHold(const NxEndableWaitHold &) = delete;
  NxEndableWaitHold &operator=(const NxEndableWaitHold &) = delete;

  bool Holds() const { return m_hold != nullptr; }
  // The person asked for the program's end: the wait is to give up.
  bool Ended() const { return m_hold && m_hold->Ended(); }
  // One round of the wait (NxHeldWaitStep). The tool bars show greyed once
  // the wait has lasted kGreyAfterMs on the process clock: a quick answer
  // leaves them as they are instead of flashing them grey. Where it does
  // not hold (before the main window shows, under a modal window) the round
  // takes none of the person's input, and the held wait's hook sees it all
  // the same, with its deadline.
  BOOL Step(int64_t deadlineMs);
  static constexpr int64_t kGreyAfterMs = 300;

private:
  std::unique_ptr<NxInputHold> m_hold;
  int64_t m_greyAt = -1;
};
