// A test's waits on a program that runs on the manual clock: when what the
// test waits for never comes, the wait gives up after its bound of real time
// and the test fails in seconds, instead of the process blocking until
// CTest's time-out ends it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/uidriver.h"
#include "platform/test/waitbound.h"
#include "tests/support/childproc.h"

namespace {

using std::chrono::seconds;
using std::chrono::steady_clock;

// Nothing is posted, no socket is watched and the clock stands: only the
// bound can end these waits.
TEST(WaitBound, TheDriversWaitsGiveUpWhenNothingComesOnTheManualClock)
{
  NxQtEnsureApplication();
  NxScopedManualClock clock;
  const auto start = steady_clock::now();
  EXPECT_FALSE(NxUiDriver::SettleUntil([] { return false; }, 200));
  EXPECT_FALSE(NxPumpUntil([] { return false; }, 200));
  EXPECT_LT(steady_clock::now() - start, seconds(20));
}

// The child: blocks in the program's own wait on the manual clock, as a
// request does whose reply never comes.
TEST(StallWatchChild, WaitsForWhatNeverComes)
{
  if (!std::getenv("NX_TEST_STALL_BOUND_MS"))
    GTEST_SKIP() << "run by StallWatch in a process of its own";
  NxQtEnsureApplication();
  NxScopedManualClock clock;
  std::printf("\nwaiting\n");
  std::fflush(stdout);
  while (!NxPumpMessage(NX_MSG_ALL))
    NxWaitMessage(NX_MSG_ALL, NxNowMs() + 1000);
  std::printf("\nreturned\n");
  std::fflush(stdout);
}

TEST(StallWatch, AProgramBlockedForGoodOnTheManualClockFailsItsTestAndEnds)
{
  setenv("NX_TEST_STALL_BOUND_MS", "300", 1);
  ChildProcess child;
  const bool started = child.Start({std::filesystem::read_symlink("/proc/self/exe").string(),
                                    "--gtest_filter=StallWatchChild.WaitsForWhatNeverComes"});
  unsetenv("NX_TEST_STALL_BOUND_MS");
  ASSERT_TRUE(started);
  std::string said, line;
  do {
    line = child.ReadLine();
    said += line + "\n";
  } while (line != "<eof>" && line != "<silent>");
  ASSERT_EQ("<eof>", line) << "the blocked child was never ended\n" << said;
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(1, WEXITSTATUS(status)) << said;
  EXPECT_NE(std::string::npos, said.find("on the manual clock with nothing happening")) << said;
  EXPECT_NE(std::string::npos, said.find("waiting")) << said;
  EXPECT_EQ(std::string::npos, said.find("returned")) << said;
}

}  // namespace
