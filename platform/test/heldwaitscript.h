// What a person does while a print job's wait holds the program (a page the
// job waits for the server to send): each step runs once, in order, the next
// time the wait has nothing to do but wait, with the wait's loop the
// innermost one (a driver's Settle then runs what the wait runs). With no
// step left the wait just waits.
#pragma once

#include <deque>
#include <functional>

#include "platform/qt/heldwait.h"

class NxHeldWaitScript : public NxHeldWaitHook {
public:
  NxHeldWaitScript();            // installs itself
  ~NxHeldWaitScript() override;  // fails the test if steps were left; restores the previous hook

  NxHeldWaitScript &Then(std::function<void()> step);
  size_t Remaining() const { return m_steps.size(); }
  // How many times a step ran.
  int Ran() const { return m_ran; }
  // Takes back the steps no wait came for: how many there were.
  size_t DropRemaining()
  {
    size_t n = m_steps.size();
    m_steps.clear();
    return n;
  }
  void Waiting() override;

private:
  NxHeldWaitHook *m_prev;
  std::deque<std::function<void()>> m_steps;
  int m_ran = 0;
};
