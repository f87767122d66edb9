#include "platform/core/modalstand.h"

#include <utility>

#include "platform/core/idlerun.h"
#include <vector>

namespace {

int g_standing = 0;
int g_commands = 0;  // of them, picked commands running with their menu's standing
std::vector<std::function<void()>> g_watchers;

}  // namespace

NxModalStanding::NxModalStanding() { ++g_standing; }

NxModalStanding::~NxModalStanding()
{
  if (--g_standing > 0)
    return;
  g_standing = 0;
  // The loop's idle work starts over: what it put off while a window
  // stood (an end that waits for the windows to go) runs now, whether or
  // not the person's input comes to wake it.
  NxMainIdleRun().Dispatched();
  // Taken off first: a watcher may open a window and ask again.
  std::vector<std::function<void()>> told = std::move(g_watchers);
  g_watchers.clear();
  for (auto &watcher : told)
    watcher();
}

int NxModalsStanding() { return g_standing; }

NxPickedCommandRuns::NxPickedCommandRuns() { ++g_commands; }

NxPickedCommandRuns::~NxPickedCommandRuns() { --g_commands; }

int NxModalsStandingOnScreen() { return g_standing > g_commands ? g_standing - g_commands : 0; }

void NxWhenNoModalStands(std::function<void()> told)
{
  if (told)
    g_watchers.push_back(std::move(told));
}
