/*
 * Keeps posted messages in one deque and feeds them to loops that pick by class mask. A post
 * appends under g_lock, then notifies and wakes the driver; a pump polls the driver, takes the
 * first matching message and calls its target with the lock released. Due timers are never stored
 * here but turned into WM_TIMER messages when no posted message matches. Quit is a flag beside the
 * deque, so the loops test it separately, ahead of pumping. With nothing to dispatch, a loop runs
 * idle steps until they ask for no more, then blocks in the driver.
 */
#include "platform/core/msgqueue.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "platform/core/clock.h"
#include "platform/core/idlerun.h"
#include "platform/core/timers.h"

namespace {

// Waits for posts and clock moves only: the driver of programs and tests
// that have no outside event source.
class BuiltinDriver : public NxQueueDriver {
public:
  void Poll(UINT) override {}
  void Wait(UINT, int64_t timeoutMs) override
  {
    std::unique_lock<std::mutex> g(m_lock);
    if (timeoutMs < 0)
      m_cv.wait(g, [this] { return m_woken; });
    else
      m_cv.wait_for(g, std::chrono::milliseconds(timeoutMs), [this] { return m_woken; });
    // The flag is cleared only after a wait, so a Wake that comes before Wait makes that Wait
    // return at once instead of being lost. Several wakes in between count as one.
    m_woken = false;
  }
  void Wake() override
  {
    std::lock_guard<std::mutex> g(m_lock);
    m_woken = true;
    m_cv.notify_all();
  }

private:
  std::mutex m_lock;
  std::condition_variable m_cv;
  bool m_woken = false;
};

BuiltinDriver g_builtin;
// Atomic because posting threads read it while the driver may be replaced.
std::atomic<NxQueueDriver *> g_driver{&g_builtin};

// Guards g_posted, g_quit and g_quitCode. It is not recursive, so no driver or target is called
// while it is held.
std::mutex g_lock;
std::deque<MSG> g_posted;
bool g_quit = false;
int g_quitCode = 0;

std::function<BOOL(LONG)> g_idle;
std::atomic<unsigned long> g_input{0};  // the person's input handled by the window layer, counted
NxPumpScope *g_scope = nullptr;  // the UI thread's innermost pump scope

// Takes or peeks the first posted message of the classes; lock held by caller.
bool takePosted(MSG *msg, UINT mask, bool remove)
{
  for (auto it = g_posted.begin(); it != g_posted.end(); ++it) {
    if (!(NxMessageClass(it->message) & mask))
      continue;
    // A null msg asks only whether a match exists, as NxHasMessage does.
    if (msg)
      *msg = *it;
    if (remove)
      g_posted.erase(it);
    return true;
  }
  return false;
}

}  // namespace

UINT NxMessageClass(UINT m)
{
  if (m == WM_TIMER)
    return NX_MSG_TIMER;
  if (m == WM_PAINT)
    return NX_MSG_PAINT;
  if (m == WM_SOCKET_NOTIFY || m == WM_SOCKET_DEAD)
    return NX_MSG_SOCKET;
  if (m == WM_NX_SENT)
    return NX_MSG_SENT;
  if (m == WM_COMMAND || m == WM_CLOSE || m >= WM_USER)
    return NX_MSG_COMMAND;
  if ((m >= WM_KEYFIRST && m <= WM_KEYLAST) || (m >= WM_MOUSEFIRST && m <= WM_MOUSELAST))
    return NX_MSG_INPUT;
  return NX_MSG_OTHER;
}

NxMessageTarget::~NxMessageTarget()
{
  NxRemoveMessages(this);
  NxTimersRemoveTarget(this);
}

BOOL PostMessage(NxMessageTarget *target, UINT message, WPARAM wParam, LPARAM lParam)
{
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_posted.push_back(MSG{target, message, wParam, lParam, GetTickCount()});
  }
  // Called after the lock is released, since a driver that looks into the queue from here would
  // take g_lock again.
  NxQueueDriver *d = g_driver.load();
  d->Posted();
  d->Wake();
  return TRUE;
}

void PostQuitMessage(int exitCode)
{
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_quit = true;
    g_quitCode = exitCode;
  }
  NxQueueWake();
}

BOOL NxQuitPosted(int *exitCode)
{
  std::lock_guard<std::mutex> g(g_lock);
  // Without a posted quit, exitCode is left untouched.
  if (g_quit && exitCode)
    *exitCode = g_quitCode;
  return g_quit;
}

LRESULT SendMessage(NxMessageTarget *target, UINT message, WPARAM wParam, LPARAM lParam)
{
  return target ? target->DispatchQueuedMessage(message, wParam, lParam) : 0;
}

BOOL NxPeekMessage(MSG *msg, UINT mask, BOOL remove)
{
  // NX_MSG_TIMER (0x01) becomes 0x41, for instance, while a mask of 0 stays 0 and matches nothing.
  if (mask)
    mask |= NX_MSG_SENT;
  // Must come before the lock is taken: polling may post, and PostMessage locks g_lock.
  g_driver.load()->Poll(mask);
  {
    std::lock_guard<std::mutex> g(g_lock);
    if (takePosted(msg, mask, remove))
      return TRUE;
  }
  if (mask & NX_MSG_TIMER) {
    NxMessageTarget *target = nullptr;
    UINT_PTR id = 0;
    if (NxTimersTakeDue(&target, &id, remove)) {
      if (msg)
        *msg = MSG{target, WM_TIMER, id, 0, GetTickCount()};
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT DispatchMessage(const MSG *msg)
{
  if (!msg || !msg->target)
    return 0;
  return msg->target->DispatchQueuedMessage(msg->message, msg->wParam, msg->lParam);
}

BOOL NxPumpMessage(UINT mask)
{
  MSG msg;
  if (!NxPeekMessage(&msg, mask, TRUE))
    return FALSE;
  // The message is a copy already out of the queue, so its handler may post, remove messages or
  // run a nested loop.
  DispatchMessage(&msg);
  return TRUE;
}

BOOL NxHasMessage(UINT mask) { return NxPeekMessage(nullptr, mask, FALSE); }

void NxRemoveMessages(NxMessageTarget *target, UINT message)
{
  std::lock_guard<std::mutex> g(g_lock);
  std::erase_if(g_posted,
                [&](const MSG &m) { return m.target == target && (message == WM_NULL || m.message == message); });
}

void NxWaitMessage(UINT mask, int64_t deadlineMs)
{
  if (NxHasMessage(mask) || NxQuitPosted())
    return;
  int64_t until = deadlineMs;
  if (mask & NX_MSG_TIMER) {
    // The earlier of deadline and next timer wins: with deadline 500, a timer due at 300 and now
    // 250, the timeout is 50. A negative value means none on either side.
    int64_t due = NxTimersNextDue();
    if (due >= 0 && (until < 0 || due < until))
      until = due;
  }
  int64_t timeout = -1;
  if (until >= 0) {
    int64_t now = NxNowMs();
    if (now >= until)
      return;
    // A manual clock does not advance with real time, so the timeout stays -1 and a wake has to
    // end the wait.
    if (!NxGetClock()->IsManual())
      timeout = until - now;
  }
  NxClockWaitScope waiting(NxGetClock()->IsManual());
  g_driver.load()->Wait(mask, timeout);
}

void NxQueueWake() { g_driver.load()->Wake(); }

void NxSetIdleHandler(std::function<BOOL(LONG)> handler) { g_idle = std::move(handler); }

BOOL NxRunIdle(LONG count) { return g_idle ? g_idle(count) : FALSE; }

void NxNoteInput() { g_input.fetch_add(1, std::memory_order_relaxed); }

NxIdleRun::NxIdleRun() : m_input(g_input.load(std::memory_order_relaxed)) {}

BOOL NxIdleRun::Step(const std::function<BOOL(LONG)> &handler)
{
  unsigned long input = g_input.load(std::memory_order_relaxed);
  // Input handled by the window layer does not pass through the pump, so a changed count is
  // treated here like a dispatched message.
  if (input != m_input) {
    m_input = input;
    Dispatched();
  }
  if (m_done)
    return FALSE;
  BOOL more = handler ? handler(m_count) : NxRunIdle(m_count);
  ++m_count;
  if (!more)
    m_done = true;
  return more;
}

NxIdleRun &NxMainIdleRun()
{
  static NxIdleRun run;
  return run;
}

int NxRunMessageLoop()
{
  NxPumpScope scope(NX_MSG_ALL);
  NxIdleRun &idle = NxMainIdleRun();
  for (;;) {
    {
      std::lock_guard<std::mutex> g(g_lock);
      if (g_quit) {
        // Taking the quit resets the flag, so a later run of the loop does not end at once.
        // Messages still queued stay there.
        g_quit = false;
        return g_quitCode;
      }
    }
    if (NxPumpMessage(NX_MSG_ALL)) {
      idle.Dispatched();
      continue;
    }
    if (idle.Step())
      continue;
    NxWaitMessage(NX_MSG_ALL, -1);
  }
}

BOOL NxRunModalLoop(const std::function<bool()> &done)
{
  NxPumpScope scope(NX_MSG_ALL);
  NxIdleRun idle;
  while (!done()) {
    // Tested after done(), so a loop whose condition already holds returns TRUE even with a quit
    // pending.
    if (NxQuitPosted())
      return FALSE;
    if (NxPumpMessage(NX_MSG_ALL)) {
      idle.Dispatched();
      continue;
    }
    if (idle.Step())
      continue;
    NxWaitMessage(NX_MSG_ALL, -1);
  }
  return TRUE;
}

void NxResetQueue()
{
  {
    std::lock_guard<std::mutex> g(g_lock);
    g_posted.clear();
    g_quit = false;
    g_quitCode = 0;
  }
  NxTimersReset();
  // A fresh queue's loop runs its idle work first.
  NxMainIdleRun().Dispatched();
}

NxPumpScope::NxPumpScope(UINT classMask, bool selfPumping) : m_prev(g_scope), m_mask(classMask), m_self(selfPumping)
{
  g_scope = this;
  // A foreign loop starts: messages already queued must reach it too.
  if (!selfPumping)
    g_driver.load()->Posted();
}

// Scopes form a stack through m_prev and must end in reverse order of creation.
NxPumpScope::~NxPumpScope() { g_scope = m_prev; }

UINT NxDrainAllowed()
{
  if (!g_scope)
    return NX_MSG_ALL;
  return g_scope->m_self ? 0 : g_scope->m_mask;
}

UINT NxInnermostMask() { return g_scope ? g_scope->m_mask : NX_MSG_ALL; }

void NxSetQueueDriver(NxQueueDriver *driver) { g_driver.store(driver ? driver : &g_builtin); }

void NxDrainForeign()
{
  UINT allowed = NxDrainAllowed();
  if (!allowed)
    return;
  size_t budget;
  {
    std::lock_guard<std::mutex> g(g_lock);
    budget = g_posted.size() + 1;  // what is there now: posts made meanwhile wait for the next drain
  }
  // With 3 messages queued at most 4 are pumped; the extra turn lets a due timer run even when the
  // queue is empty.
  while (budget-- && NxPumpMessage(allowed)) {}
}
