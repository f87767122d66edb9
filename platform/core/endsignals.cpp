#include "platform/core/endsignals.h"

#include <pthread.h>
#include <signal.h>

#include <mutex>
#include <thread>

#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"

namespace {

// Below WM_USER and of no other class: delivered also inside a message box's
// own loop.
constexpr UINT kEndSignal = 0x0060;

std::mutex g_lock;
std::function<void()> g_onEnd;

class EndTarget : public NxMessageTarget {
public:
  LRESULT DispatchQueuedMessage(UINT message, WPARAM, LPARAM) override
  {
    if (message != kEndSignal)
      return 0;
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
    return 0;
  }
};

sigset_t EndSet()
{
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGINT);
  return set;
}

}  // namespace

void NxBlockEndSignals()
{
  sigset_t set = EndSet();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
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
    std::thread([] {
      sigset_t set = EndSet();
      for (;;) {
        int sig = 0;
        if (sigwait(&set, &sig) == 0)
          PostMessage(target, kEndSignal, WPARAM(sig), 0);
      }
    }).detach();
  });
}
