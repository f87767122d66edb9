// Bounds on a test's waits for what the program does: a reply, a window, a
// box. The program runs on the manual clock, so a wait whose awaited state
// never comes would block for good and hold the test until CTest kills it;
// these end the wait after a bound of real time instead, so that the test
// fails in seconds and says what it waited for. They move no time the
// program sees.
//
// Besides these, every program that links the library takes stallwatch.cpp,
// which fails the running test when the program itself blocks in one wait
// on the manual clock with nothing happening for kNxStallBoundMs (a request
// waiting for a reply that never comes, a time-out the test never reaches).
#pragma once

#include <signal.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Real time a test waits for the program before it gives up.
inline constexpr int kNxWaitBoundMs = 60000;
// Real time the program may block in one wait on the manual clock, nothing
// waking it, before the running test fails and its process ends.
inline constexpr int kNxStallBoundMs = 30000;

// A thread of the test's own that takes no signal: the program's end
// signals reach the thread that watches for them, as in the program.
template <class F> std::thread NxThreadWithoutSignals(F body)
{
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &old);
  std::thread thread(std::move(body));
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  return thread;
}

// While it lives, wakes the message queue's wait every tenth of a second,
// so that a loop blocked in NxWaitMessage on the manual clock looks at the
// wall clock again.
class NxWaitWaker {
public:
  NxWaitWaker();
  ~NxWaitWaker();
  NxWaitWaker(const NxWaitWaker &) = delete;
  NxWaitWaker &operator=(const NxWaitWaker &) = delete;

private:
  std::mutex m_lock;
  std::condition_variable m_stop;
  bool m_done = false;
  std::thread m_thread;
};

// Dispatches every kind of message until pred holds, blocking for events in
// between. FALSE when boundMs of real time passed and it still did not hold;
// the caller fails the test with what it waited for.
bool NxPumpUntil(const std::function<bool()> &pred, int boundMs = kNxWaitBoundMs);
