#include "platform/core/endsignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/wakepipe.h"

namespace {

// Of the class every loop takes, whatever else it lets run (NX_MSG_SENT):
// a message box's own loop, and a request's wait for its answer too, so
// that a program waiting on a silent server still ends its own way, with
// its settings written, instead of being ended by the take bound.
constexpr UINT kEndSignal = WM_NX_SENT;

std::mutex g_lock;
std::function<void()> g_onEnd;

std::atomic<int> g_takeMs{3000}, g_endMs{15000};
// Set when the UI thread took the last signal.
std::atomic<bool> g_taken{false};
// The process clock's time past which the ending program waits for no reply.
std::atomic<int64_t> g_replyDeadline{-1};

std::mutex g_holdLock;
std::condition_variable g_holdsGone;
int g_holds = 0;
std::atomic<bool> g_waitingForHolds{false};
// Under g_holdLock: the signal the watcher handed over and the UI thread has
// not taken yet (0: none), and the hold the take keeps over the end's first
// part (the settings written, the work kept), which a second signal does not
// cut.
int g_pendingSignal = 0;
bool g_firstPartHeld = false;
std::condition_variable g_takenChanged;

// Readable while a signal waits to be taken: a UI thread blocked in a read
// (the rest of a reply) polls it, so that it takes the signal there.
NxWakePipe &EndWake()
{
  static NxWakePipe pipe;
  return pipe;
}

// The files a forced end removes, by the id their holder got.
std::mutex g_tempLock;
std::map<int, std::string> g_temporaries;
int g_nextTemporary = 0;

// The end the bounds force: the holds finish first (within the end bound),
// then the process goes without running anything more of its own; a hold
// that would begin once the wait is over waits on the lock this keeps.
[[noreturn]] void EndNow(int sig)
{
  std::unique_lock<std::mutex> g(g_holdLock);
  g_waitingForHolds = true;
  g_holdsGone.wait_for(g, std::chrono::milliseconds(g_endMs.load()), [] { return g_holds == 0; });
  {
    std::lock_guard<std::mutex> t(g_tempLock);
    for (const auto &entry : g_temporaries)
      unlink(entry.second.c_str());
  }
  _exit(128 + sig);
}

// Waits up to ms for another of the signals; true (and its number) when one came.
bool NextSignal(const sigset_t &set, int ms, int *sig)
{
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    timespec wait{time_t(left.count() / 1000000000), long(left.count() % 1000000000)};
    int got = sigtimedwait(&set, nullptr, &wait);
    if (got > 0) {
      *sig = got;
      return true;
    }
    if (errno != EINTR)
      return false;
  }
}

// Takes the signal the watcher handed over, once: the end's first part
// (the boxes ended, onEnd) runs under a hold that a second signal waits for.
void TakeEndSignal()
{
  {
    std::lock_guard<std::mutex> g(g_holdLock);
    if (g_pendingSignal == 0)
      return;
    g_pendingSignal = 0;
    g_taken = true;
    ++g_holds;
    g_firstPartHeld = true;
  }
  g_takenChanged.notify_all();
  EndWake().Drain();
  if (g_replyDeadline.load() < 0)
    g_replyDeadline = NxNowMs() + NX_END_SIGNAL_GOODBYE_MS;
  NxEndMessageBoxes();
  std::function<void()> onEnd;
  {
    std::lock_guard<std::mutex> g(g_lock);
    onEnd = g_onEnd;
  }
  if (onEnd)
    onEnd();
  else
    PostQuitMessage(0);
  NxEndSignalFirstPartDone();
}

class EndTarget : public NxMessageTarget {
public:
  LRESULT DispatchQueuedMessage(UINT message, WPARAM, LPARAM) override
  {
    if (message == kEndSignal)
      TakeEndSignal();
    return 0;
  }
};

// Until deadline (steady clock): whether the UI thread took the signal.
bool WaitTaken(std::chrono::steady_clock::time_point deadline)
{
  std::unique_lock<std::mutex> g(g_holdLock);
  return g_takenChanged.wait_until(g, deadline, [] { return g_taken.load(); });
}

// Made once, before any thread exists (NxBlockEndSignals comes first in
// main): SIGHUP is left out when the program was started with it ignored,
// as nohup starts it, so that it outlives its terminal as asked.
const sigset_t &EndSet()
{
  static const sigset_t set = [] {
    sigset_t s;
    sigemptyset(&s);
    sigaddset(&s, SIGTERM);
    sigaddset(&s, SIGINT);
    struct sigaction hup {};
    if (sigaction(SIGHUP, nullptr, &hup) != 0 || hup.sa_handler != SIG_IGN)
      sigaddset(&s, SIGHUP);
    return s;
  }();
  return set;
}

}  // namespace

void NxBlockEndSignals()
{
  pthread_sigmask(SIG_BLOCK, &EndSet(), nullptr);
}

void NxWatchEndSignals(std::function<void()> onEnd)
{
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_onEnd = std::move(onEnd);
  }
  static EndTarget *target = new EndTarget;  // lives as long as the thread that posts to it
  static std::once_flag started;
  std::call_once(started, [] {
    NxBlockEndSignals();
    signal(SIGXFSZ, SIG_IGN);
    std::thread([] {
      const sigset_t &set = EndSet();
      for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) != 0)
          continue;
        const auto takeBy = std::chrono::steady_clock::now() + std::chrono::milliseconds(g_takeMs.load());
        {
          std::lock_guard<std::mutex> g(g_holdLock);
          g_taken = false;
          g_pendingSignal = sig;
        }
        EndWake().Wake();
        PostMessage(target, kEndSignal, WPARAM(sig), 0);
        // A second signal ends it at once, but not before the first one's
        // take has run the end's first part (its settings, the person's
        // work kept): a person who presses Ctrl+C twice, or a session that
        // sends TERM and then HUP, still finds them written. A UI thread too
        // busy to take the first within the take bound, or an end that does
        // not finish, ends it all the same.
        int again = 0;
        if (NextSignal(set, g_takeMs.load(), &again)) {
          WaitTaken(takeBy);
          EndNow(again);
        }
        if (!WaitTaken(std::chrono::steady_clock::now()))
          EndNow(sig);
        if (NextSignal(set, g_endMs.load(), &again))
          EndNow(again);
        EndNow(sig);
      }
    }).detach();
  });
}

void NxSetEndSignalBounds(int takeMs, int endMs)
{
  g_takeMs = takeMs > 0 ? takeMs : 1;
  g_endMs = endMs > 0 ? endMs : 1;
}

NxEndSignalHold::NxEndSignalHold()
{
  std::lock_guard<std::mutex> g(g_holdLock);
  ++g_holds;
}

NxEndSignalHold::~NxEndSignalHold()
{
  std::lock_guard<std::mutex> g(g_holdLock);
  if (--g_holds == 0)
    g_holdsGone.notify_all();
}

NxEndSignalTemporary::NxEndSignalTemporary(const char *path)
{
  std::lock_guard<std::mutex> g(g_tempLock);
  m_id = g_nextTemporary++;
  g_temporaries[m_id] = path ? path : "";
}

NxEndSignalTemporary::~NxEndSignalTemporary()
{
  std::lock_guard<std::mutex> g(g_tempLock);
  g_temporaries.erase(m_id);
}

bool NxEndSignalWaitsForHolds() { return g_waitingForHolds.load(); }

void NxEndSignalFirstPartDone()
{
  std::lock_guard<std::mutex> g(g_holdLock);
  if (!g_firstPartHeld)
    return;
  g_firstPartHeld = false;
  if (--g_holds == 0)
    g_holdsGone.notify_all();
}

int NxEndSignalWaitingFd() { return EndWake().ReadFd(); }

bool NxTakeWaitingEndSignal()
{
  {
    std::lock_guard<std::mutex> g(g_holdLock);
    if (g_pendingSignal == 0) {
      EndWake().Drain();
      return false;
    }
  }
  TakeEndSignal();
  return true;
}

int64_t NxEndSignalReplyDeadline() { return g_replyDeadline.load(); }
