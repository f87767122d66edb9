#include "platform/qt/windowteardown.h"

#include <algorithm>
#include <unordered_map>

#include "platform/qt/window.h"
#include "platform/qt/wndwatch.h"

namespace {

// How many handlers of each window object run now (only those running).
std::unordered_map<const CWnd *, int> &Running()
{
  static auto *running = new std::unordered_map<const CWnd *, int>;
  return *running;
}

// The windows destroyed under a handler of theirs, each with its objects in
// order (few: one close at a time).
std::vector<std::vector<CWnd *>> g_waiting;

bool AnyRuns(const std::vector<CWnd *> &owners)
{
  const auto &running = Running();
  return std::any_of(owners.begin(), owners.end(), [&](const CWnd *w) { return running.count(w) > 0; });
}

void RunTeardown(const std::vector<CWnd *> &owners)
{
  for (CWnd *w : owners)
    if (w)
      w->PostNcDestroy();
}

// Those whose last handler has returned go now; a deletion may destroy
// more, so the list is taken anew after each.
void RunUnheld()
{
  for (size_t i = 0; i < g_waiting.size();) {
    if (AnyRuns(g_waiting[i])) {
      ++i;
      continue;
    }
    std::vector<CWnd *> owners = std::move(g_waiting[i]);
    g_waiting.erase(g_waiting.begin() + std::ptrdiff_t(i));
    RunTeardown(owners);
    i = 0;
  }
}

}  // namespace

NxHandlerRuns::NxHandlerRuns(CWnd *wnd) : m_wnd(wnd)
{
  if (m_wnd)
    ++Running()[m_wnd];
}

NxHandlerRuns::~NxHandlerRuns()
{
  if (!m_wnd)
    return;
  auto &running = Running();
  auto it = running.find(m_wnd);
  if (it == running.end() || --it->second > 0)
    return;
  running.erase(it);
  if (!g_waiting.empty())
    RunUnheld();
}

void NxTearDownObjects(std::vector<CWnd *> owners)
{
  if (!AnyRuns(owners)) {
    RunTeardown(owners);
    return;
  }
  // The window is gone for the code that unwinds: it asks its watches.
  for (CWnd *w : owners)
    NxWndWatchForget(w);
  g_waiting.push_back(std::move(owners));
}

void NxTeardownForget(const CWnd *wnd)
{
  for (auto &owners : g_waiting)
    std::replace(owners.begin(), owners.end(), const_cast<CWnd *>(wnd), static_cast<CWnd *>(nullptr));
  // The count stays: the handler that runs returns through it.
}
