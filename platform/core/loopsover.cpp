#include "platform/core/loopsover.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The loops standing now, innermost last.
std::vector<NxLoopOverWindow *> g_loops;
const void *(*g_owner)() = nullptr;

}  // namespace

NxLoopOverWindow::NxLoopOverWindow(const void *window, std::function<void()> end)
    : m_window(window), m_end(std::move(end))
{
  g_loops.push_back(this);
}

NxLoopOverWindow::~NxLoopOverWindow() { std::erase(g_loops, this); }

void NxEndLoopsOver(const void *window)
{
  if (!window)
    return;
  auto first = std::find_if(g_loops.begin(), g_loops.end(),
                            [window](const NxLoopOverWindow *l) { return l->m_window == window && !l->m_ended; });
  if (first == g_loops.end())
    return;
  // Those opened inside it stand on it: all end, innermost first. An end may
  // run the program's messages, and loops may go meanwhile.
  std::vector<NxLoopOverWindow *> ending(first, g_loops.end());
  for (NxLoopOverWindow *l : ending)
    l->m_ended = true;
  for (auto it = ending.rbegin(); it != ending.rend(); ++it)
    if (std::find(g_loops.begin(), g_loops.end(), *it) != g_loops.end() && (*it)->m_end)
      (*it)->m_end();
}

void NxSetLoopOwnerHook(const void *(*owner)()) { g_owner = owner; }

const void *NxLoopOwner() { return g_owner ? g_owner() : nullptr; }
