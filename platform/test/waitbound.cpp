/*
 * Waits for a condition while dispatching messages, with a helper thread waking the blocked queue
 * so the time bound is checked about every 100 ms.
 */
#include "platform/test/waitbound.h"

#include <chrono>

#include "platform/core/msgqueue.h"

NxWaitWaker::NxWaitWaker()
    : m_thread(NxThreadWithoutSignals([this] {
        std::unique_lock<std::mutex> lock(m_lock);
        while (!m_stop.wait_for(lock, std::chrono::milliseconds(100), [this] { return m_done; }))
          NxQueueWake();
      }))
{
}

NxWaitWaker::~NxWaitWaker()
{
  {
    std::lock_guard<std::mutex> lock(m_lock);
    m_done = true;
  }
  m_stop.notify_all();
  m_thread.join();
}

bool NxPumpUntil(const std::function<bool()> &pred, int boundMs)
{
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
  NxWaitWaker waker;
  while (!pred()) {
    // Tested only after pred fails, so even a bound of 0 gives pred one chance.
    if (std::chrono::steady_clock::now() >= giveUp)
      return false;
    if (!NxPumpMessage(NX_MSG_ALL))
      NxWaitMessage(NX_MSG_ALL, -1);
  }
  return true;
}
