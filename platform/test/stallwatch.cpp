// Every test program that links this library fails the running test, and
// ends, when the program blocks in one wait on the manual clock and nothing
// wakes it for kNxStallBoundMs of real time: no message, no socket event, no
// move of the clock. On the manual clock such a wait ends only when the test
// moves the clock or the awaited event comes, so it is a test waiting for
// something that never comes (a reply the server holds, a time-out the test
// never reaches, a window that never opens); the process cannot go on from
// it, so it ends with the test's failure written out rather than hanging
// until CTest's time-out.
//
// The library's CMakeLists makes every program that links it take this file
// (through nx_test_stall_watch), whether or not the program uses anything
// else of it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "platform/core/clock.h"
#include "platform/test/waitbound.h"

namespace {

class StallWatch : public ::testing::Environment {
public:
  // The environment is deleted with GoogleTest's own state at exit, after
  // the handler below has stopped the watch.
  ~StallWatch() override
  {
    Stop();
    if (s_running == this)
      s_running = nullptr;
  }
  void SetUp() override
  {
    // The watch's own test sets a short bound.
    if (const char *ms = std::getenv("NX_TEST_STALL_BOUND_MS"))
      m_boundMs = std::max(1, std::atoi(ms));
    m_owner = getpid();
    m_done = false;
    m_thread = NxThreadWithoutSignals([this] { Watch(); });
    // A process that ends by exit() without the tear-down (a death test's
    // child started afresh, which runs this set-up too, and calls exit()
    // in its statement) destroys the clocks and GoogleTest's state while
    // the watch would go on reading them: the watch stops first. exit()
    // calls this before destroying any object made before the set-up, the
    // system clock and this environment among them.
    if (!m_atExit) {
      m_atExit = true;
      s_running = this;
      std::atexit([] {
        if (s_running)
          s_running->Stop();
      });
    }
  }
  void TearDown() override { Stop(); }

private:
  // Ends and joins the watch. A child forked for a death test has a copy of
  // the thread's handle but no such thread: it has nothing to stop.
  void Stop()
  {
    if (!m_thread.joinable())
      return;
    if (getpid() != m_owner) {
      m_thread.detach();
      return;
    }
    {
      std::lock_guard<std::mutex> lock(m_lock);
      m_done = true;
    }
    m_stop.notify_all();
    m_thread.join();
  }

private:
  void Watch()
  {
    using namespace std::chrono;
    uint64_t entered = NxClockWaitsEntered();
    int64_t now = NxNowMs();
    auto since = steady_clock::now();
    std::unique_lock<std::mutex> lock(m_lock);
    while (!m_stop.wait_for(lock, milliseconds(250), [this] { return m_done; })) {
      const bool manual = NxGetClock()->IsManual();
      const uint64_t e = NxClockWaitsEntered();
      const int64_t n = manual ? NxNowMs() : 0;
      if (!manual || NxClockWaiting() == 0 || e != entered || n != now) {
        entered = e;
        now = n;
        since = steady_clock::now();
        continue;
      }
      if (steady_clock::now() - since < milliseconds(m_boundMs))
        continue;
      ADD_FAILURE() << "the program has waited " << m_boundMs << " ms on the manual clock with nothing happening: it waits for something that never comes "
                       "(a reply, a window, a box, or a time-out the test never reaches by moving the clock); "
                       "the test program ends here";
      std::fflush(stdout);
      std::fflush(stderr);
      _exit(1);
    }
  }

  std::mutex m_lock;
  std::condition_variable m_stop;
  bool m_done = false;
  int m_boundMs = kNxStallBoundMs;
  pid_t m_owner = 0;
  bool m_atExit = false;
  std::thread m_thread;
  static StallWatch *s_running;
};

StallWatch *StallWatch::s_running = nullptr;

struct Install {
  Install() { ::testing::AddGlobalTestEnvironment(new StallWatch); }
} g_install;

}  // namespace

extern const int nx_test_stall_watch;
const int nx_test_stall_watch = 1;
