// The person ends the monitor while a setup request waits for a server that
// holds its answer: File > Exit picked from the menu, or the window closed as
// the window manager closes it. The program ends at once, asking and saying
// nothing; the request is given up and its answer, when it comes, is
// nobody's. Meanwhile the status bar says that the monitor waits, the menus
// open with every command but Exit greyed.
#include "programfixture.h"

#include "common/nxsession.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/test/heldwaitscript.h"

namespace {

enum class WaitEndWay { kFileExit, kWindowClose };

class EndDuringWaitTest : public ProgramTest, public ::testing::WithParamInterface<WaitEndWay> {
protected:
  ~EndDuringWaitTest() override { NxSetIdleHandler(nullptr); }
};

TEST_P(EndDuringWaitTest, TheEndAskedDuringASetupRequestEndsTheMonitorAtOnce)
{
  startWithSamples(1);
  const int id = doc()->GetSessionId();
  ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request mode=hold body=(body :session-id (" + std::to_string(id) +
                          ") :result (0) :status (2))"));
  CNxSession *session = ::GetSession();
  const void *follower = doc();
  NxUiDriver ui(frame());
  NxHeldWaitScript script;
  bool unheld = false;
  std::string waitingText, afterMenu;
  NxUiDriver::MenuState exitShown, setupShown;
  const int64_t asked = NxNowMs();
  ActDuringNextWait(
      server, clock, script,
      [&] {
        NxFrameDriver d(frame());
        waitingText = d.PaneText(0).GetString();
        setupShown = ui.MenuShows(ID_SESSION_SETUP);
        exitShown = ui.MenuShows(ID_APP_EXIT);
        afterMenu = d.PaneText(0).GetString();
        if (GetParam() == WaitEndWay::kFileExit)
          EXPECT_TRUE(ui.PickMenu(ID_APP_EXIT)) << "Exit could not be picked";
        else
          ui.CloseWindow();
      },
      &unheld);
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  NxSetIdleHandler(nullptr);
  EXPECT_EQ("Waiting for the server's answer...", waitingText);
  EXPECT_EQ(waitingText, afterMenu) << "the menu took the waiting text away";
  EXPECT_TRUE(exitShown.enabled);
  EXPECT_FALSE(setupShown.enabled) << "a command that talks to the server was offered during the wait";
  ASSERT_FALSE(unheld) << "the wait took no input and ran into its time-out";

  // The end runs once the command has unwound: the window goes, without a
  // box and without the clock passing the bound.
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; })) << "the monitor did not end";
  EXPECT_LT(NxNowMs() - asked, 3000);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;

  // The answer the server holds is nobody's.
  EXPECT_FALSE(session->FollowsLateReply(follower));
}

INSTANTIATE_TEST_SUITE_P(Ways, EndDuringWaitTest, ::testing::Values(WaitEndWay::kFileExit, WaitEndWay::kWindowClose),
                         [](const ::testing::TestParamInfo<WaitEndWay> &info) {
                           return info.param == WaitEndWay::kFileExit ? "FileExit" : "WindowClose";
                         });

}  // namespace
