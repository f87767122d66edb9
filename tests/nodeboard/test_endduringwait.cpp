// The person ends the status viewer while Update Status (F5) waits for a
// server that holds every answer: File > Exit picked from the menu, or the
// window closed as the window manager closes it. The program ends at once,
// asking and saying nothing; the request is given up and its answer is
// nobody's. Meanwhile the status bar says that the viewer gets data from
// the server, also after a menu was opened and closed, and the menus offer
// nothing but Exit.
#include "appfixture.h"

#include "platform/qt/afxids.h"
#include "platform/test/heldwaitscript.h"
#include "platform/test/uidriver.h"
#include "tests/support/loopbacklistener.h"

#include <fcntl.h>

#include <vector>

namespace {

enum class WaitEndWay { kFileExit, kWindowClose };

class EndDuringWaitTest : public AppTest, public ::testing::WithParamInterface<WaitEndWay> {
protected:
  ~EndDuringWaitTest() override { NxSetIdleHandler(nullptr); }
};

TEST_P(EndDuringWaitTest, TheEndAskedDuringAStatusRequestEndsTheViewerAtOnce)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  ASSERT_EQ("ok", server.Command("holdall on"));
  CNxSession *session = ::GetSession();
  const void *follower = app->m_doc;
  NxUiDriver ui(frame());
  NxHeldWaitScript script;
  bool unheld = false;
  std::string waitingText, afterMenu;
  NxUiDriver::MenuState exitShown, optionsShown;
  const int64_t asked = NxNowMs();
  ActDuringNextWait(
      server, clock, script,
      [&] {
        NxFrameDriver d(frame());
        waitingText = d.PaneText(0).GetString();
        optionsShown = ui.MenuShows(ID_NB_OPTIONS);
        exitShown = ui.MenuShows(ID_APP_EXIT);
        afterMenu = d.PaneText(0).GetString();
        if (GetParam() == WaitEndWay::kFileExit)
          EXPECT_TRUE(ui.PickMenu(ID_APP_EXIT)) << "Exit could not be picked";
        else
          ui.CloseWindow();
      },
      &unheld);
  ui.Key(VK_F1 + 4);  // F5
  NxUiDriver::Settle();
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(1, script.Ran()) << "F5 sent no request that waited";
  EXPECT_EQ("Getting data from server...", waitingText);
  EXPECT_EQ(waitingText, afterMenu) << "the menu took the waiting text away";
  EXPECT_TRUE(exitShown.enabled);
  EXPECT_FALSE(optionsShown.enabled) << "a command that talks to the server was offered during the wait";
  ASSERT_FALSE(unheld) << "the wait took no input and ran into its time-out";

  // The end runs once F5 has unwound, without a box and without the clock
  // passing the bound.
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; })) << "the viewer did not end";
  EXPECT_EQ(nullptr, app->m_frame);
  EXPECT_LT(NxNowMs() - asked, 3000);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
  // The answer the server holds is nobody's.
  EXPECT_FALSE(session->FollowsLateReply(follower));
}

// The server closes the connection; once "Server is disconnected !" is
// answered the viewer logs in again, and the server, back but silent,
// holds the login's answers. The end the person asks for meanwhile ends the
// viewer at once, as during any other request's wait: no further attempt
// to log in, and nothing waits for the silent server on the way out.
TEST_P(EndDuringWaitTest, TheEndAskedDuringTheLoginAgainEndsTheViewerAtOnce)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  boxes.Answer(IDOK);  // "Server is disconnected !"
  ASSERT_EQ("ok", server.Command("close"));
  pumpUntil([&] { return !app->m_connected && boxes.Shown().size() == 1; });
  ASSERT_EQ("Server is disconnected !", boxes.Shown()[0].text);
  ASSERT_EQ("ok", server.Command("holdall on"));
  NxUiDriver ui(frame());
  NxHeldWaitScript script;
  bool unheld = false;
  ActDuringNextWait(
      server, clock, script,
      [&] {
        if (GetParam() == WaitEndWay::kFileExit)
          EXPECT_TRUE(ui.PickMenu(ID_APP_EXIT)) << "Exit could not be picked";
        else
          ui.CloseWindow();
      },
      &unheld);
  const size_t recorded = server.Requests().size();
  const int64_t asked = NxNowMs();
  clock.Advance(5000);  // the reconnection's tick
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr || script.Ran() > 0; }));
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(1, script.Ran()) << "no wait of the login took the person's input";
  EXPECT_FALSE(unheld) << "the wait took no input and ran into its time-out";
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; })) << "the viewer did not end";
  EXPECT_EQ(nullptr, app->m_frame);
  EXPECT_LT(NxNowMs() - asked, 5000 + 3000) << "the end waited for the silent server";
  EXPECT_GT(server.Requests().size(), recorded) << "the viewer never logged in again";
  EXPECT_EQ(1u, boxes.Shown().size()) << boxes.Shown().back().text;
}

// The same while the login again waits for a server that takes no more
// connections (its queue of connections not yet taken is full): the wait
// for the connection itself takes the person's end as the login's waits
// do, and the viewer ends at once instead of after the connection's
// time-out.
TEST_P(EndDuringWaitTest, TheEndAskedWhileTheLoginAgainWaitsForTheConnectionEndsTheViewerAtOnce)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  // A listener that never takes a connection, its queue filled.
  int port = 0;
  const int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  std::vector<int> queued;
  for (int i = 0; i < 8; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(uint16_t(port));
    connect(fd, reinterpret_cast<sockaddr *>(&addr), sizeof addr);
    queued.push_back(fd);
  }
  boxes.Answer(IDOK);  // "Server is disconnected !"
  ASSERT_EQ("ok", server.Command("close"));
  pumpUntil([&] { return !app->m_connected && boxes.Shown().size() == 1; });
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(port)));
  NxUiDriver ui(frame());
  NxHeldWaitScript script;
  script.Then([&] {
    if (GetParam() == WaitEndWay::kFileExit)
      EXPECT_TRUE(ui.PickMenu(ID_APP_EXIT)) << "Exit could not be picked";
    else
      ui.CloseWindow();
  });
  const int64_t asked = NxNowMs();
  clock.Advance(5000);  // the reconnection's tick
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; }, 20000)) << "the viewer did not end";
  EXPECT_EQ(1, script.Ran()) << "the wait for the connection took no input";
  EXPECT_EQ(nullptr, app->m_frame);
  EXPECT_LT(NxNowMs() - asked, 5000 + 3000) << "the end waited for the connection's time-out";
  EXPECT_EQ(1u, boxes.Shown().size()) << boxes.Shown().back().text;
  for (int fd : queued)
    close(fd);
  close(listener);
}

INSTANTIATE_TEST_SUITE_P(Ways, EndDuringWaitTest, ::testing::Values(WaitEndWay::kFileExit, WaitEndWay::kWindowClose),
                         [](const ::testing::TestParamInfo<WaitEndWay> &info) {
                           return info.param == WaitEndWay::kFileExit ? "FileExit" : "WindowClose";
                         });

}  // namespace
