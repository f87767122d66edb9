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
#pragma once

#include <memory>

#include "platform/core/basetypes.h"

class CWnd;

class NxInputHold {
public:
  NxInputHold();   // the innermost hold from now on
  ~NxInputHold();  // the one it hid is again
  NxInputHold(const NxInputHold &) = delete;
  NxInputHold &operator=(const NxInputHold &) = delete;

  // Input to wnd and to the windows inside it; a close of the top-level
  // window that holds it.
  void AdmitWindow(CWnd *wnd);
  // A menu command the person may pick; the pick ends the hold.
  void AdmitCommand(UINT id);
  bool AdmitsCommand(UINT id) const;
  // The person asked for the job to end: its wait returns.
  void End();
  bool Ended() const { return m_ended; }

  // The innermost hold (null: none).
  static NxInputHold *Current();

  // What it admits (the layer's input filter reads it).
  struct Impl;
  const Impl *Admitted() const { return m_impl.get(); }

private:
  void GreyToolBars();
  std::unique_ptr<Impl> m_impl;
  NxInputHold *m_prev;
  bool m_ended = false;
};

// One round of a held wait: dispatches one waiting socket, timer or paint
// message, else waits until one comes (the person's input to what the
// innermost hold admits is taken as it comes meanwhile). FALSE when the wait
// is to stop: the innermost hold ended, or the program is quitting.
BOOL NxHeldWaitStep();

// Tests act while a held wait waits: the hook is called each time the wait
// has nothing to do but wait, with the wait's loop the innermost one.
class NxHeldWaitHook {
public:
  virtual ~NxHeldWaitHook() = default;
  virtual void Waiting() = 0;
};
void NxSetHeldWaitHook(NxHeldWaitHook *hook);
NxHeldWaitHook *NxGetHeldWaitHook();
