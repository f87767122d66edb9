#include "platform/core/timers.h"

#include <mutex>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"

namespace {

struct Timer {
  NxMessageTarget *target;
  UINT_PTR id;
  int64_t period;
  int64_t due;
  uint64_t order;  // start order, so timers due together fire in that order
};

std::mutex g_lock;
std::vector<Timer> g_timers;  // few timers live at once: a scan is cheapest
uint64_t g_order = 0;

}  // namespace

UINT_PTR SetTimer(NxMessageTarget *target, UINT_PTR id, UINT elapseMs)
{
  if (!target || !id)
    return 0;
  // As on the system, a shorter period is the shortest one: a timer due again
  // at once would keep a loop that serves timers first from anything else.
  if (elapseMs < NX_TIMER_MINIMUM_MS)
    elapseMs = NX_TIMER_MINIMUM_MS;
  int64_t now = NxNowMs();
  {
    std::lock_guard<std::mutex> g(g_lock);
    bool found = false;
    for (Timer &t : g_timers) {
      if (t.target == target && t.id == id) {
        t.period = elapseMs;
        t.due = now + elapseMs;
        found = true;
        break;
      }
    }
    if (!found)
      g_timers.push_back(Timer{target, id, int64_t(elapseMs), now + int64_t(elapseMs), ++g_order});
  }
  NxQueueWake();  // a waiting loop may need an earlier deadline now
  return id;
}

BOOL KillTimer(NxMessageTarget *target, UINT_PTR id)
{
  std::lock_guard<std::mutex> g(g_lock);
  for (size_t i = 0; i < g_timers.size(); ++i) {
    if (g_timers[i].target == target && g_timers[i].id == id) {
      g_timers.erase(g_timers.begin() + long(i));
      return TRUE;
    }
  }
  return FALSE;
}

int64_t NxTimersNextDue()
{
  std::lock_guard<std::mutex> g(g_lock);
  int64_t best = -1;
  for (const Timer &t : g_timers)
    if (best < 0 || t.due < best)
      best = t.due;
  return best;
}

bool NxTimersTakeDue(NxMessageTarget **target, UINT_PTR *id, bool take)
{
  int64_t now = NxNowMs();
  std::lock_guard<std::mutex> g(g_lock);
  Timer *first = nullptr;
  for (Timer &t : g_timers) {
    if (t.due > now)
      continue;
    if (!first || t.due < first->due || (t.due == first->due && t.order < first->order))
      first = &t;
  }
  if (!first)
    return false;
  *target = first->target;
  *id = first->id;
  if (take)
    first->due = now + (first->period > 0 ? first->period : 1);
  return true;
}

void NxTimersRemoveTarget(NxMessageTarget *target)
{
  std::lock_guard<std::mutex> g(g_lock);
  std::erase_if(g_timers, [target](const Timer &t) { return t.target == target; });
}

void NxTimersReset()
{
  std::lock_guard<std::mutex> g(g_lock);
  g_timers.clear();
}
