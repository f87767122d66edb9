/*
 * Runs queued test steps from inside a held wait, one per Waiting call.
 */
#include "platform/test/heldwaitscript.h"

#include <gtest/gtest.h>

NxHeldWaitScript::NxHeldWaitScript() : m_prev(NxGetHeldWaitHook()) { NxSetHeldWaitHook(this); }

NxHeldWaitScript::~NxHeldWaitScript()
{
  NxSetHeldWaitHook(m_prev);
  if (!m_steps.empty())
    ADD_FAILURE() << m_steps.size() << " step(s) for a held wait never ran";
}

NxHeldWaitScript &NxHeldWaitScript::Then(std::function<void()> step)
{
  m_steps.push_back(std::move(step));
  return *this;
}

void NxHeldWaitScript::Waiting()
{
  if (m_steps.empty())
    return;
  // Taken off the queue before it runs, so a step that enters another wait gets the next step, not
  // itself.
  std::function<void()> step = std::move(m_steps.front());
  m_steps.pop_front();
  ++m_ran;
  step();
}
