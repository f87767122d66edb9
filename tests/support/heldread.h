// A program held in its blocking read for the rest of a packet runs no loop
// of its own, so no idle turn can move the manual clock past the read's
// time-out. While a ReadTimeOutMover lives, a thread of the test's own
// watches for such a read and moves the clock past the reply time-out each
// time the program reads there, and at no other time.
#pragma once

#include <atomic>
#include <cstdint>
#include <thread>

#include "platform/core/clock.h"
#include "platform/qt/asyncsocket.h"
#include "platform/test/waitbound.h"

class ReadTimeOutMover {
public:
  // timeOutMs: the program's reply time-out; the clock moves a step past it.
  ReadTimeOutMover(NxScopedManualClock &clock, int64_t timeOutMs)
      : m_thread(NxThreadWithoutSignals([this, &clock, timeOutMs] {
          while (!m_done) {
            if (NxSocketWaitsNow() == 0) {
              std::this_thread::yield();
              continue;
            }
            clock.Advance(timeOutMs + 1);
            ++m_moves;
            while (!m_done && NxSocketWaitsNow() > 0)
              std::this_thread::yield();
          }
        }))
  {
  }
  ~ReadTimeOutMover() { Stop(); }
  ReadTimeOutMover(const ReadTimeOutMover &) = delete;
  ReadTimeOutMover &operator=(const ReadTimeOutMover &) = delete;

  void Stop()
  {
    m_done = true;
    if (m_thread.joinable())
      m_thread.join();
  }
  // How many reads it moved the clock past.
  int Moves() const { return m_moves; }

private:
  std::atomic<bool> m_done{false};
  std::atomic<int> m_moves{0};
  std::thread m_thread;
};
