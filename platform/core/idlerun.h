// When a message loop runs its idle work (the bars' update handlers): after a
// dispatched message, and after the person's input that the window layer
// handled by itself.
#pragma once

#include <functional>

#include "platform/core/basetypes.h"

// The person's input that the window layer handled by itself (a click, a
// key, a move of the pointer) without posting a message: a loop's idle work
// runs again after it, as after a dispatched message, or the tool bar would
// go on showing the state from before the click. Called by the window layer.
void NxNoteInput();

// When a loop runs its idle work: from count 0 again after a dispatched
// message or the person's input, on with count + 1 while the work asks for
// more, and not again once it has said it is done.
class NxIdleRun {
public:
  NxIdleRun();
  // A message was dispatched: the idle work starts over.
  void Dispatched() { m_count = 0, m_done = false; }
  // Runs one step of the idle work when there is one to run (handler, or
  // the thread's idle handler when none is given). TRUE when it asks to be
  // run again before the loop blocks.
  BOOL Step(const std::function<BOOL(LONG)> &handler = nullptr);

private:
  LONG m_count = 0;
  bool m_done = false;
  unsigned long m_input;
};

// The main loop's idle state, which a test that settles the loop by hand
// goes through as the loop would (NxResetQueue starts it afresh).
NxIdleRun &NxMainIdleRun();
