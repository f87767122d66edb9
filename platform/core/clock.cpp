/*
 * Supplies the time from a replaceable clock and waits on descriptors until a deadline on that
 * clock. Replacing or moving the clock raises a wake pipe that each poll also watches, so a waiter
 * reads the time again. A replacement is held by bare pointer and must outlive its use.
 */
#include "platform/core/clock.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <mutex>
#include <poll.h>
#include <unistd.h>
#include <vector>

#include "platform/core/msgqueue.h"
#include "platform/core/wakepipe.h"

namespace {

class SystemClock : public NxClock {
public:
  int64_t NowMs() const override
  {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
  }
};

SystemClock g_system;
std::atomic<NxClock *> g_clock{&g_system};
std::atomic<uint64_t> g_generation{0};
std::atomic<uint64_t> g_waitsEntered{0};
std::atomic<int> g_waiting{0};

// Readable once the clock moved: waiters poll it with their descriptors and
// then compare the generation counter.
NxWakePipe &clockWake()
{
  static NxWakePipe pipe;
  return pipe;
}

}  // namespace

void NxSetClock(NxClock *clock)
{
  g_clock.store(clock ? clock : &g_system);
  NxClockChanged();
}

NxClock *NxGetClock() { return g_clock.load(); }
int64_t NxNowMs() { return g_clock.load()->NowMs(); }
// Keeps the low 32 bits, so it wraps about every 49.7 days: 4294967297 ms gives 1.
DWORD GetTickCount() { return DWORD(uint64_t(NxNowMs())); }

void NxManualClock::Advance(int64_t ms)
{
  m_now.fetch_add(ms);
  NxClockChanged();
}

void NxManualClock::Set(int64_t ms)
{
  m_now.store(ms);
  NxClockChanged();
}

uint64_t NxClockWaitsEntered() { return g_waitsEntered.load(); }
int NxClockWaiting() { return g_waiting.load(); }

NxClockWaitScope::NxClockWaitScope(bool manual) : m_manual(manual)
{
  if (!m_manual)
    return;
  g_waiting.fetch_add(1);
  g_waitsEntered.fetch_add(1);
}

NxClockWaitScope::~NxClockWaitScope()
{
  if (m_manual)
    g_waiting.fetch_sub(1);
}

void NxClockChanged()
{
  g_generation.fetch_add(1);
  clockWake().Wake();
  NxQueueWake();
}

int NxPollUntil(struct pollfd *fds, int count, int64_t deadlineMs)
{
  std::vector<pollfd> all(fds, fds + count);
  int wake = clockWake().ReadFd();
  all.push_back(pollfd{wake, POLLIN, 0});
  for (;;) {
    int64_t timeout = -1;
    if (deadlineMs >= 0) {
      int64_t now = NxNowMs();
      if (now >= deadlineMs)
        return 0;
      // Real time can't measure a wait on a manual clock: the timeout stays -1 and the wake pipe
      // ends the poll.
      if (!NxGetClock()->IsManual())
        timeout = deadlineMs - now;
    }
    for (pollfd &p : all)
      p.revents = 0;
    int n;
    {
      NxClockWaitScope waiting(deadlineMs >= 0 && NxGetClock()->IsManual());
      // A clamped timeout only ends the poll early; the loop then works out the rest.
      n = poll(all.data(), nfds_t(all.size()), timeout > INT32_MAX ? INT32_MAX : int(timeout));
    }
    if (n < 0) {
      if (errno == EINTR)
        continue;
      return -1;
    }
    // The wake entry isn't the caller's, so it leaves the count: an n of 1 from it alone becomes 0
    // and the loop checks the deadline again.
    if (all.back().revents) {
      clockWake().Drain();
      --n;
    }
    if (n > 0) {
      for (int i = 0; i < count; ++i)
        fds[i].revents = all[size_t(i)].revents;
      return n;
    }
  }
}
