/*
 * Drives the platform message queue and its timers and checks what is delivered, in what order and
 * to whom. Tests post messages or set timers, pull them out through NxPumpMessage with a mask of
 * message classes, and read back what a Recorder target noted down. The queue is shared state, so
 * the fixture resets it before and after each test. Timers run on a manual clock and come due only
 * when a test advances it.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/core/timers.h"

namespace {

// A message is recorded before the optional callback runs, so a callback already finds it in got.
struct Recorder : NxMessageTarget {
  std::vector<std::pair<UINT, WPARAM>> got;
  std::function<void(UINT, WPARAM)> onMessage;
  LRESULT DispatchQueuedMessage(UINT m, WPARAM w, LPARAM) override {
    got.emplace_back(m, w);
    if (onMessage) onMessage(m, w);
    return 0;
  }
};

class Queue : public ::testing::Test {
protected:
  // Being a member, the manual clock is in place before SetUp and outlives TearDown, so both queue
  // resets run under it.
  NxScopedManualClock clock;
  void SetUp() override { NxResetQueue(); }
  void TearDown() override { NxResetQueue(); }
};

TEST_F(Queue, ClassesAreTakenFromTheMessageNumber) {
  // WM_CLOSE and WM_USER + 5 count as commands although neither is WM_COMMAND, and both socket
  // messages share one class.
  struct Case { UINT message; UINT cls; } cases[] = {
      {WM_TIMER, NX_MSG_TIMER},         {WM_PAINT, NX_MSG_PAINT},        {WM_SOCKET_NOTIFY, NX_MSG_SOCKET},
      {WM_SOCKET_DEAD, NX_MSG_SOCKET},  {WM_COMMAND, NX_MSG_COMMAND},    {WM_USER + 5, NX_MSG_COMMAND},
      {WM_CLOSE, NX_MSG_COMMAND},       {0x0100, NX_MSG_INPUT},          {0x0201, NX_MSG_INPUT},
      {0x0050, NX_MSG_OTHER},
  };
  for (const Case &c : cases) EXPECT_EQ(c.cls, NxMessageClass(c.message)) << c.message;
}

TEST_F(Queue, ARestrictedPumpLeavesCommandsAndInputQueuedInOrder) {
  Recorder r;
  PostMessage(&r, WM_COMMAND, 1, 0);
  PostMessage(&r, 0x0201, 2, 0);  // a mouse click
  PostMessage(&r, WM_SOCKET_NOTIFY, 3, 0);
  PostMessage(&r, WM_PAINT, 4, 0);
  SetTimer(&r, 9, 100);
  clock.Advance(100);

  const UINT waitMask = NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET;
  // The loop ends when nothing in the mask is left, even though the command and the click are
  // still queued.
  while (NxPumpMessage(waitMask)) {
  }
  ASSERT_EQ(3u, r.got.size());
  EXPECT_EQ(WM_SOCKET_NOTIFY, r.got[0].first);
  EXPECT_EQ(WM_PAINT, r.got[1].first);
  EXPECT_EQ(std::make_pair(UINT(WM_TIMER), WPARAM(9)), r.got[2]);
  EXPECT_TRUE(NxHasMessage(NX_MSG_COMMAND));
  EXPECT_TRUE(NxHasMessage(NX_MSG_INPUT));

  r.got.clear();
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  // Only the two skipped messages remain, still in posting order. The timer adds nothing because
  // the clock has not moved since it fired.
  ASSERT_EQ(2u, r.got.size());
  EXPECT_EQ(WPARAM(1), r.got[0].second);
  EXPECT_EQ(WPARAM(2), r.got[1].second);
  KillTimer(&r, 9);
}

TEST_F(Queue, TimersFireOnTheClockCoalesceAndStop) {
  Recorder r;
  ASSERT_EQ(UINT_PTR(1), SetTimer(&r, 1, 1000));
  EXPECT_EQ(UINT_PTR(0), SetTimer(nullptr, 1, 1000));
  clock.Advance(999);
  EXPECT_FALSE(NxPumpMessage(NX_MSG_ALL));
  clock.Advance(1);
  EXPECT_TRUE(NxPumpMessage(NX_MSG_TIMER));
  EXPECT_FALSE(NxPumpMessage(NX_MSG_ALL));  // the next period starts now
  // Counted from the start of the test, the clock goes from 1000 to 4500, past the due times 2000,
  // 3000 and 4000.
  clock.Advance(3500);                      // three periods late: still one message
  EXPECT_TRUE(NxPumpMessage(NX_MSG_TIMER));
  EXPECT_FALSE(NxPumpMessage(NX_MSG_TIMER));
  EXPECT_EQ(2u, r.got.size());
  // Restarting moves the due time; killing stops it.
  SetTimer(&r, 1, 5000);
  // The restart at 4500 sets the due time to 9500. At 5500 the old 1000 ms period would have been
  // due, the new one is not.
  clock.Advance(1000);
  EXPECT_FALSE(NxHasMessage(NX_MSG_TIMER));
  EXPECT_TRUE(KillTimer(&r, 1));
  EXPECT_FALSE(KillTimer(&r, 1));
  clock.Advance(10000);
  EXPECT_FALSE(NxHasMessage(NX_MSG_TIMER));
}

TEST_F(Queue, AZeroPeriodTimerLeavesTheLoopsRoomToServeOtherMessages) {
  // A loop that serves timers first (a request's wait) would otherwise never
  // reach a socket notice again while the clock stands still.
  Recorder r;
  SetTimer(&r, 1, 0);
  EXPECT_FALSE(NxHasMessage(NX_MSG_TIMER));
  // Even a zero period needs the clock to move before the timer is due. After one message it waits
  // for the next move, so a loop that pumps until false can end.
  clock.Advance(10);
  EXPECT_TRUE(NxPumpMessage(NX_MSG_TIMER));
  EXPECT_FALSE(NxPumpMessage(NX_MSG_TIMER));
  KillTimer(&r, 1);
}

TEST_F(Queue, ADestroyedTargetTakesItsMessagesAndTimers) {
  Recorder keep;
  {
    // Leaves scope with a message queued and a timer pending. Both must go with it, or the pump
    // below would dispatch to a dead object.
    Recorder gone;
    PostMessage(&gone, WM_COMMAND, 1, 0);
    SetTimer(&gone, 1, 10);
    PostMessage(&keep, WM_COMMAND, 2, 0);
  }
  clock.Advance(100);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  ASSERT_EQ(1u, keep.got.size());
  EXPECT_EQ(WPARAM(2), keep.got[0].second);
}

TEST_F(Queue, AWaitEndsWhenTheManualClockPassesTheDeadlineOrAPostArrives) {
  int64_t deadline = clock.NowMs() + 15000;
  // One millisecond more than the deadline, because the loop below keeps waiting while the time
  // equals it.
  std::thread mover([this] { clock.Advance(15001); });
  // Blocks until the other thread moves the clock: no wall time involved.
  while (NxNowMs() <= deadline) NxWaitMessage(NX_MSG_ALL, deadline);
  mover.join();

  Recorder r;
  // With -1 there is no deadline, so only the post from this thread can end the wait.
  std::thread poster([&r] { PostMessage(&r, WM_USER, 7, 0); });
  while (!NxHasMessage(NX_MSG_COMMAND)) NxWaitMessage(NX_MSG_COMMAND, -1);
  poster.join();
  EXPECT_TRUE(NxPumpMessage(NX_MSG_COMMAND));
  EXPECT_EQ(WPARAM(7), r.got.at(0).second);
}

TEST_F(Queue, TheMainLoopRunsIdleThenEndsOnQuitAndModalLoopsLeaveTheQuitQueued) {
  Recorder r;
  int idleCalls = 0;
  // Returning TRUE asks for another idle call. Call 1 posts work, call 2 comes with count 0 once
  // that work is done, and call 3 with count 1 posts the quit.
  NxSetIdleHandler([&](LONG count) {
    ++idleCalls;
    // The first idle posts work; after it ran, idle starts counting from 0 again.
    if (idleCalls == 1) PostMessage(&r, WM_USER, 1, 0);
    else if (count == 1) PostQuitMessage(3);
    return TRUE;
  });
  // The main loop returns the quit code and consumes the quit, which is why none is pending
  // afterwards.
  EXPECT_EQ(3, NxRunMessageLoop());
  EXPECT_EQ(1u, r.got.size());
  EXPECT_FALSE(NxQuitPosted());

  NxSetIdleHandler([](LONG) { PostQuitMessage(5); return FALSE; });
  // The condition never becomes true, so only the quit can end this loop. It stays queued with its
  // code for the outer loop.
  EXPECT_FALSE(NxRunModalLoop([] { return false; }));
  int code = 0;
  EXPECT_TRUE(NxQuitPosted(&code));
  EXPECT_EQ(5, code);
  NxSetIdleHandler(nullptr);
  EXPECT_GE(idleCalls, 2);
}

TEST_F(Queue, DrainingFromAForeignLoopRespectsTheInnermostScope) {
  Recorder r;
  PostMessage(&r, WM_COMMAND, 1, 0);
  {
    NxPumpScope ours(NX_MSG_SOCKET);
    NxDrainForeign();  // our own loop is innermost: it dispatches by itself
    EXPECT_TRUE(r.got.empty());
    // Passing false marks a loop that does not dispatch our messages itself. As the innermost
    // scope it lets the drain deliver the command, which its mask admits.
    NxPumpScope dialog(NX_MSG_ALL, false);
    NxDrainForeign();
    EXPECT_EQ(1u, r.got.size());
  }
}

}  // namespace
