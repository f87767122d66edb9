// Stop against a server that never answers: after a bound the person is
// told, once, and the request is counted lost: the viewer waits for it no
// more, and a late answer to it is dropped. An abort answered in time says nothing. Exit
// ends the program while a request is out, and "Slow response" answered
// Yes stops the request: the question is not asked again for it.
#include "auditrafixture.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "standingquestion.h"

#include "auditra/recordclient.h"
#include "auditra/res/auditrares.h"
#include "platform/qt/afxids.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"

namespace {

const char *const kUnanswered =
    "The server has not answered the request to stop getting data.\n"
    "The request is given up: Reload gets the records again.";

// How long the viewer waits for the abort's answer before it tells the person.
constexpr unsigned kBound = 10000;

class AbortWaitTest : public AuditraFixture {
protected:
  std::string Pane() { return std::string(NxFrameDriver(Frame()).PaneText(0)); }
  // Go To Bottom on the tool bar: a request the server receives.
  void AskForRecords(NxUiDriver &ui)
  {
    size_t sent = server.Requests().size();
    ASSERT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
    server.WaitRequests(sent + 1);
    ASSERT_TRUE(Client().IsBusy());
  }
  // Alice's window, the server told how to fault its log requests (fault:
  // "logfault mode=none", none answered; "logfault mode=hold", answers
  // held), and Go To Bottom asked of it.
  void StartAndAskForRecords(const char *fault)
  {
    ASSERT_TRUE(StartAlice());
    Settle();
    NxUiDriver ui(Frame());
    ASSERT_EQ("ok", server.Command(fault));
    AskForRecords(ui);
  }
  // Stop on the tool bar, until its abort is at the server.
  void StopReachingTheServer(NxUiDriver &ui)
  {
    ASSERT_TRUE(ui.PressToolButton(ID_STOP));
    PumpUntil([&] { return Subjects().back() == "abort-log"; });
  }
  // Stop on the tool bar, its abort left unanswered past the bound, until
  // the person is told: shown boxes in all by then, that one the last.
  void StopUntilTold(NxUiDriver &ui, size_t shown)
  {
    ASSERT_NO_FATAL_FAILURE(StopReachingTheServer(ui));
    boxes.Answer(IDOK);
    clock.Advance(kBound);
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return boxes.Shown().size() == shown; })) << "nobody was told";
  }
  // The same as the first box: the person is told so, once.
  void StopAndSeeItUnanswered(NxUiDriver &ui)
  {
    ASSERT_NO_FATAL_FAILURE(StopUntilTold(ui, 1));
    ASSERT_EQ(kUnanswered, boxes.Shown()[0].text);
  }
};

TEST_F(AbortWaitTest, AnUnansweredAbortIsToldOnceAndTheRequestIsCountedLost)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  // An abort answered in time: the answer is discarded, and the bound
  // passes without a word.
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  AskForRecords(ui);
  ASSERT_NO_FATAL_FAILURE(StopReachingTheServer(ui));
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  PumpUntil([&] { return !Client().IsBusy() && Client().DeferredCount() == 0; });
  EXPECT_EQ(Pane(), "Aborted. Press Reload in Toolbar, or change Selection if needed.");
  clock.Advance(kBound * 2);
  NxUiDriver::Settle();
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(Pane(), "Aborted. Press Reload in Toolbar, or change Selection if needed.");

  // A server that answers nothing, not even the abort.
  ASSERT_EQ("ok", server.Command("logfault mode=none"));
  AskForRecords(ui);
  EXPECT_EQ(Pane(), "Getting data from server...");
  // A menu opened and closed meanwhile leaves that said.
  EXPECT_TRUE(ui.MenuShows(ID_APP_EXIT).enabled);
  EXPECT_EQ(Pane(), "Getting data from server...") << "the menu took the busy text away";

  // Stop: "abort-log" goes out, and no answer comes.
  ASSERT_NO_FATAL_FAILURE(StopReachingTheServer(ui));
  clock.Advance(kBound - 1);
  NxUiDriver::Settle();
  EXPECT_TRUE(boxes.Shown().empty());

  // At the bound the person is told, once.
  boxes.Answer(IDOK);
  clock.Advance(1);
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return boxes.Shown().size() == 1; })) << "nobody was told";
  // After the first Stop the setup goes first again: the server left that
  // unanswered, and Go To Bottom waited behind it and goes with it.
  EXPECT_EQ(std::string(kUnanswered) + "\nNot done, picked while it waited: Go To Bottom.", boxes.Shown()[0].text);
  EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown()[0].type & MB_ICONMASK);
  // Told, the request is lost: nothing waits for it, and the pane says
  // what a stopped request leaves.
  EXPECT_FALSE(Client().IsBusy()) << "the lost request is still waited for";
  EXPECT_EQ(Pane(), "Aborted. Press Reload in Toolbar, or change Selection if needed.");
  clock.Advance(kBound * 3);
  NxUiDriver::Settle();
  EXPECT_EQ(1u, boxes.Shown().size());

  // Exit now ends the program.
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); })) << "Exit did not end the program";
  EXPECT_EQ(1u, boxes.Shown().size());
}

// A page move given up (its Stop left unanswered) takes the page's records
// with it; the next Page Down goes on from the page the window showed, not
// back to that page's first record.
TEST_F(AbortWaitTest, PageDownAfterAGivenUpMoveGoesOnFromThePageShown)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  const int filled = Client().FilledCount();
  ASSERT_GT(filled, 2);
  const std::string first = Num(0), last = Num(filled - 1);
  ASSERT_EQ("ok", server.Command("logfault mode=none"));
  const size_t sent = server.Requests().size();
  ui.KeyIn(AFX_IDW_PANE_FIRST, VK_NEXT);
  server.WaitRequests(sent + 1);
  ASSERT_NO_FATAL_FAILURE(StopAndSeeItUnanswered(ui));
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_FALSE(Client().IsBusy());
  ui.KeyIn(AFX_IDW_PANE_FIRST, VK_NEXT);
  Settle();
  ASSERT_GT(Client().FilledCount(), 0);
  EXPECT_NE(first, Num(0)) << "Page Down fetched the page given up again";
  EXPECT_EQ(last, Num(0)) << "Page Down did not go on from the page shown";
}

// Go To Top picked while a move waits on a silent server waits behind it;
// the move given up takes it along, and its box says so rather than leave
// the person thinking the top is on its way.
TEST_F(AbortWaitTest, AMovePickedDuringTheWaitIsNamedAsNotDoneWhenTheWaitIsGivenUp)
{
  ASSERT_NO_FATAL_FAILURE(StartAndAskForRecords("logfault mode=none"));
  NxUiDriver ui(Frame());
  const size_t queued = server.Requests().size();
  ASSERT_TRUE(ui.PickMenu(ID_GOTO_TOP));
  NxUiDriver::Settle();
  ASSERT_EQ(queued, server.Requests().size()) << "Go To Top did not wait behind the move";
  ASSERT_NO_FATAL_FAILURE(StopUntilTold(ui, 1));
  EXPECT_EQ(std::string(kUnanswered) + "\nNot done, picked while it waited: Go To Top.", boxes.Shown()[0].text);
  EXPECT_EQ(0u, Client().QueueLength());
}

// File > New against a server that has gone silent. Picked while a move is
// out, it waits behind it; Stop given up says that the new log was not
// started. Picked again after that (the setup of the records still unsure),
// it goes to the server at once, not behind a setup the server leaves
// unanswered; Stop given up names it.
TEST_F(AbortWaitTest, FileNewAfterAGivenUpRequestIsSentAndItsGivingUpSaysSo)
{
  ASSERT_NO_FATAL_FAILURE(StartAndAskForRecords("logfault mode=none"));
  NxUiDriver ui(Frame());
  const size_t queued = server.Requests().size();
  boxes.Answer(IDOK);  // Start a new log file?
  ASSERT_TRUE(ui.PickMenu(ID_LOGFILE_NEW));
  NxUiDriver::Settle();
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(queued, server.Requests().size()) << "File > New did not wait behind the move";
  ASSERT_NO_FATAL_FAILURE(StopUntilTold(ui, 2));
  EXPECT_EQ(std::string(kUnanswered) + "\nThe request to start a new log file was not sent.", boxes.Shown()[1].text);
  ASSERT_FALSE(Client().IsBusy());

  const size_t sent = server.Requests().size();
  boxes.Answer(IDOK);  // Start a new log file?
  ASSERT_TRUE(ui.PickMenu(ID_LOGFILE_NEW));
  server.WaitRequests(sent + 1);
  const std::vector<std::string> bodies = MoveBodies();
  ASSERT_FALSE(bodies.empty());
  EXPECT_NE(std::string::npos, bodies.back().find("file_records_new")) << "File > New was not sent: " << bodies.back();
  ASSERT_NO_FATAL_FAILURE(StopUntilTold(ui, 4));
  EXPECT_EQ("The server has not answered the request to stop the request to start a new log file.\n"
            "The request is given up: whether the server did it is not known. Reload gets the records again.",
            boxes.Shown()[3].text);
}

// File > Exit while the server holds a page's answer ends the program at
// once, without a word: the request is stopped at the server, and its
// answer is nobody's.
TEST_F(AbortWaitTest, ExitWhileARequestIsOutEndsTheProgram)
{
  ASSERT_NO_FATAL_FAILURE(StartAndAskForRecords("logfault mode=hold"));
  NxUiDriver ui(Frame());
  size_t sent = server.Requests().size();
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); })) << "Exit did nothing";
  EXPECT_TRUE(boxes.Shown().empty());
  server.WaitRequests(sent + 1);
  EXPECT_EQ("abort-log", Subjects().back());
  ASSERT_EQ("ok", server.Command("release"));
  NxUiDriver::Settle();
  EXPECT_TRUE(boxes.Shown().empty());
}

// "Slow response from server. Abort?" answered Yes stops the request: from
// then on only the abort's own bound runs, and the question never comes
// back for it, however long the server stays silent.
TEST_F(AbortWaitTest, YesToSlowResponseStopsTheRequestAndIsNotAskedAgain)
{
  ASSERT_NO_FATAL_FAILURE(StartAndAskForRecords("logfault mode=none"));
  NxUiDriver ui(Frame());
  boxes.Answer(IDYES);
  clock.Advance(120000);
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return Subjects().back() == "abort-log"; })) << "Yes sent no abort";
  boxes.Answer(IDOK);
  clock.Advance(kBound);
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return boxes.Shown().size() == 2; })) << "nobody was told";
  for (int round = 0; round < 3; ++round) {
    clock.Advance(120000);
    NxUiDriver::Settle();
  }
  ASSERT_EQ(2u, boxes.Shown().size()) << boxes.Shown().back().text;
  EXPECT_EQ("Slow response from server. Abort?", boxes.Shown()[0].text);
  EXPECT_EQ(kUnanswered, boxes.Shown()[1].text);
  EXPECT_FALSE(Client().IsBusy());
}

// The answer to the abort comes late, after the person was told: it is
// still discarded, and the viewer goes on as after any abort.
TEST_F(AbortWaitTest, ALateAnswerAfterTheMessageIsDiscardedAndReloadWorks)
{
  ASSERT_NO_FATAL_FAILURE(StartAndAskForRecords("logfault mode=hold"));
  NxUiDriver ui(Frame());
  ASSERT_NO_FATAL_FAILURE(StopAndSeeItUnanswered(ui));
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  PumpUntil([&] { return !Client().IsBusy() && Client().DeferredCount() == 0; });
  EXPECT_EQ(Client().FilledCount(), 0);
  EXPECT_EQ(Pane(), "Aborted. Press Reload in Toolbar, or change Selection if needed.");
  ASSERT_TRUE(ui.PressToolButton(ID_RELOAD));
  Settle();
  EXPECT_EQ(Client().FilledCount(), Client().Capacity());
  EXPECT_EQ(1u, boxes.Shown().size());
}

// "Slow response from server. Abort?" while the server holds the page: the
// answer comes while the question stands, and the question goes with it;
// nothing is stopped, and the page shows what the server sent.
TEST_F(AbortWaitTest, TheSlowResponseQuestionGoesWhenTheAnswerComes)
{
  ASSERT_NO_FATAL_FAILURE(StartAndAskForRecords("logfault mode=hold"));
  NxUiDriver ui(Frame());
  const size_t sent = server.Requests().size();
  {
    StandingQuestionBoxes standing([&] {
      ASSERT_EQ("ok", server.Command("logfault"));
      ASSERT_EQ("ok", server.Command("release"));
    });
    clock.Advance(View()->GetSendTimeout());
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return !standing.said.empty(); })) << "nobody was asked";
    Settle();
    ASSERT_EQ(1u, standing.said.size());
    EXPECT_EQ("Slow response from server. Abort?", standing.said[0]);
    EXPECT_EQ(1, standing.takenBack) << "the question stayed after its answer came";
  }
  EXPECT_EQ(sent, server.Requests().size()) << "the answered request was stopped";
  EXPECT_FALSE(Client().IsInterrupted());
  EXPECT_EQ(Client().Capacity(), Client().FilledCount());
  EXPECT_EQ(Pane(), "For Help, press F1");
}

// Stop while the server holds the switch to Active mode, and then the
// answer comes and is discarded: the open of the active-connections log
// never went out, so the window is back on the log the server has open,
// its title, mode box and records alike.
TEST_F(AbortWaitTest, AStoppedSwitchOfModeLeavesTheWindowOnTheLogTheServerHasOpen)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  const size_t sent = server.Requests().size();
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
  server.WaitRequests(sent + 1);
  ASSERT_TRUE(Client().IsBusy());
  ASSERT_NO_FATAL_FAILURE(StopReachingTheServer(ui));
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  Settle();
  CString title;
  Frame()->GetWindowText(title);
  EXPECT_EQ(title, "127.0.0.1 - Norvane Log Viewer - [nx.log]");
  EXPECT_EQ(0, Frame()->m_modeCombo.GetCurSel()) << "the mode box shows a mode whose log was never opened";
  ASSERT_GT(Client().FilledCount(), 0);
  for (int i = 0; i < Client().FilledCount(); ++i)
    EXPECT_EQ(nullptr, Client().GetRecord(i).GetField("conn_id")) << "a record of the active-connections log";
  EXPECT_TRUE(boxes.Shown().empty());
}

// Another administrator removes "mail" (its group then names "post") and
// the server says so while Go To Bottom's records are out: the reload waits
// for the request, and runs once its wait ends, whether Stop's answer came
// or the stop went unanswered and the request was given up. The Source
// dialog then offers the objects as the server now has them.
class NoticeUnderStopTest : public AbortWaitTest, public ::testing::WithParamInterface<bool> {};

TEST_P(NoticeUnderStopTest, TheReloadThatWaitedRunsOnceTheStopEndsTheWait)
{
  const bool givenUp = GetParam();
  const std::string database = reg.dir() + "/without-mail";
  std::filesystem::copy(std::string(NX_FIXTURES) + "/auditra/db", database);
  {
    std::ifstream in(database + "/objects.nxs");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (size_t at; (at = text.find("(mail")) != std::string::npos;)
      text.replace(at, 5, "(post");
    std::ofstream(database + "/objects.nxs", std::ios::trunc) << text;
  }
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_EQ("ok", server.Command(givenUp ? "logfault mode=none" : "logfault mode=hold"));
  AskForRecords(ui);
  ASSERT_EQ(0u, server.Command("database " + database).find("ok "));
  ASSERT_EQ("ok", server.Command("notify subject=nxm-update-data"));
  PumpUntil([&] { return Client().QueueLength() > 0; });
  if (givenUp) {
    ASSERT_NO_FATAL_FAILURE(StopAndSeeItUnanswered(ui));
  } else {
    ASSERT_NO_FATAL_FAILURE(StopReachingTheServer(ui));
    ASSERT_EQ("ok", server.Command("logfault"));
    ASSERT_EQ("ok", server.Command("release"));
  }
  ASSERT_EQ("ok", server.Command("logfault"));
  Settle();
  std::string offered;
  SelectThroughTheColumnMenu(ui, "src", 133, [&](NxDialogDriver &dlg) {
    auto *list = dynamic_cast<CListBox *>(dlg.Item(1007));
    ASSERT_NE(nullptr, list);
    for (int i = 0; i < list->GetCount(); ++i) {
      CString name;
      list->GetText(i, name);
      offered += (offered.empty() ? "" : " ") + std::string(name.GetString());
    }
    dlg.Click(IDCANCEL);
  });
  EXPECT_EQ("lan post servers web", offered) << "the change that waited for the request was never taken in";
}

INSTANTIATE_TEST_SUITE_P(Ends, NoticeUnderStopTest, ::testing::Bool(), [](const ::testing::TestParamInfo<bool> &info) {
  return std::string(info.param ? "GivenUp" : "StopAnswered");
});

}  // namespace
