// The clock behind timers, time-outs and GetTickCount. Programs run on the
// system's monotonic clock; tests install a manual clock and move it by hand,
// so time-outs happen exactly when a test says so and never on wall time.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/core/basetypes.h"

class NxClock {
public:
  virtual ~NxClock() = default;
  // Milliseconds on a monotonic scale with an arbitrary origin.
  virtual int64_t NowMs() const = 0;
  // True for a clock that only moves when told to: waits on it must not block
  // on real time, only until something happens or the clock is moved.
  virtual bool IsManual() const { return false; }
};

// Installs clock for the whole process (null restores the system clock). The
// caller keeps ownership and uninstalls it before destroying it.
void NxSetClock(NxClock *clock);
NxClock *NxGetClock();
int64_t NxNowMs();
DWORD GetTickCount();

// A clock that moves only when Advance or Set is called, from any thread.
// Moving it wakes whatever waits on the message queue or on a socket, so that
// they look at their deadlines again.
class NxManualClock : public NxClock {
public:
  explicit NxManualClock(int64_t startMs = 1000000) : m_now(startMs) {}
  int64_t NowMs() const override { return m_now.load(); }
  bool IsManual() const override { return true; }
  void Advance(int64_t ms);
  void Set(int64_t ms);

private:
  std::atomic<int64_t> m_now;
};

// Installs a manual clock for one scope (a test) and restores the previous one.
class NxScopedManualClock : public NxManualClock {
public:
  explicit NxScopedManualClock(int64_t startMs = 1000000) : NxManualClock(startMs), m_prev(NxGetClock())
  {
    NxSetClock(this);
  }
  ~NxScopedManualClock() override { NxSetClock(m_prev); }

private:
  NxClock *m_prev;
};

// Blocking waits for time on a manual clock (the message queue's and the
// descriptor waits below). A test that moves the clock from another thread
// moves it once the program has done what it can and waits again: after
// NxClockWaitsEntered() passed the count it saw at its last move, while
// NxClockWaiting() is above 0. Both stay 0 on the system clock.
uint64_t NxClockWaitsEntered();
int NxClockWaiting();
// Marks one such wait (used by the waits themselves).
class NxClockWaitScope {
public:
  explicit NxClockWaitScope(bool manual);
  ~NxClockWaitScope();
  NxClockWaitScope(const NxClockWaitScope &) = delete;
  NxClockWaitScope &operator=(const NxClockWaitScope &) = delete;

private:
  bool m_manual;
};

// Wakes every waiter once: the message queue's driver and the descriptor
// waits below. Called when the clock moves; a waiter re-checks its deadline.
void NxClockChanged();

struct pollfd;
// poll() on the descriptors until one of them has an event (returns poll's
// count, or -1 on error) or the clock reaches deadlineMs (returns 0; a
// deadline below 0 means none). On a manual clock it blocks until an event or
// until the clock is moved past the deadline. Meant for the UI thread only.
int NxPollUntil(struct pollfd *fds, int count, int64_t deadlineMs);
