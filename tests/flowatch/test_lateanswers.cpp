// Answers that come after "No response from server!": the server held them
// past the time-out and then did what was asked, so the window must end up
// showing what the server did. Each request is made as a person makes it,
// through the menus, against the test server, with the manual clock moving
// past the time-out once the server has the request.
#include "programfixture.h"

#include "common/nxsession.h"
#include "platform/core/msgqueue.h"

namespace {

class LateAnswerTest : public ProgramTest {
protected:
  ~LateAnswerTest() override { NxSetIdleHandler(nullptr); }
  // The next request runs into its time-out once the server has it.
  void timeOutNextRequest() { TimeOutNextRequest(server, clock, boxes); }
  // The held answer goes out, then a sample: once the sample is charted, the
  // answer before it on the connection has been taken.
  void releaseAndSync()
  {
    NxSetIdleHandler(nullptr);
    ASSERT_EQ(0u, server.Command("release").find("ok"));
    push();
  }
  std::string menuText()
  {
    CString text;
    frame()->GetMenu()->GetMenuString(ID_SUSPEND_RESUME, text, MF_BYCOMMAND);
    return text.GetString();
  }
  std::string title() { return doc()->GetTitle().GetString(); }
  std::string yTitle()
  {
    XrtValue v;
    XrtGetValues(view()->Chart(), XRT_AXIS_Y_TITLE, &v);
    return v.text ? v.text : "";
  }
};

TEST_F(LateAnswerTest, ASuspendTheServerTookAfterTheTimeOutShowsOnceItsAnswerComes)
{
  startWithSamples(1);
  ASSERT_EQ("Module: gw1 -  Interface: eth0 - State: Active Scheduling", title());
  ASSERT_EQ("Suspend &Module", menuText());
  ASSERT_TRUE(server.Rule("subject=RTM-set-schedule-request mode=hold body=(body :result (0))"));
  NxUiDriver ui(frame());
  timeOutNextRequest();
  ASSERT_TRUE(ui.PickMenu(ID_SUSPEND_RESUME));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  // Nothing is known yet: the window still shows what the server last said.
  EXPECT_EQ(1, doc()->GetScheduling());
  EXPECT_EQ("Suspend &Module", menuText());

  releaseAndSync();
  EXPECT_EQ(0, doc()->GetScheduling());
  EXPECT_EQ("&Resume Module", menuText());
  EXPECT_FALSE(frame()->m_suspendFace);
  EXPECT_EQ("Module: gw1 -  Interface: eth0 - State: No Scheduling", title());
  EXPECT_EQ(1u, boxes.Shown().size());

  // The menu now offers what the server can do next: Resume asks for "on".
  ASSERT_TRUE(ui.PickMenu(ID_SUSPEND_RESUME));
  std::string last;
  for (auto &r : server.Requests())
    if (r.second.find("RTM-set-schedule-request") != std::string::npos)
      last = r.second;
  EXPECT_NE(std::string::npos, last.find(":state (on)")) << last;
  EXPECT_EQ("Suspend &Module", menuText());
  EXPECT_EQ("Module: gw1 -  Interface: eth0 - State: Active Scheduling", title());
}

TEST_F(LateAnswerTest, ALateRefusalLeavesTheSchedulingAsItWas)
{
  startWithSamples(1);
  ASSERT_TRUE(server.Rule("subject=RTM-set-schedule-request mode=hold body=(body :result (5))"));
  NxUiDriver ui(frame());
  timeOutNextRequest();
  ASSERT_TRUE(ui.PickMenu(ID_SUSPEND_RESUME));
  boxes.Answer(IDOK);
  releaseAndSync();
  // The server denied it: the module runs on as shown, and the person,
  // told only that no answer came, hears the denial as in time.
  EXPECT_EQ(1, doc()->GetScheduling());
  EXPECT_EQ("Suspend &Module", menuText());
  EXPECT_EQ("Module: gw1 -  Interface: eth0 - State: Active Scheduling", title());
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  EXPECT_EQ("Server denied scheduling request, reply=5", boxes.Shown()[1].text);
}

// A setup not answered in time is not said to have failed: the server may
// yet run it, and the chart then follows. The person is told only that the
// server did not answer.
TEST_F(LateAnswerTest, AQuantityTheServerTookAfterTheTimeOutRelabelsTheChart)
{
  startWithSamples(1);
  ASSERT_EQ("bytes-per-second", yTitle());
  const int id = doc()->GetSessionId();
  ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request mode=hold body=(body :session-id (" +
                          std::to_string(id) + ") :result (0) :status (2))"));
  NxUiDriver ui(frame());
  timeOutNextRequest();
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  EXPECT_EQ("bytes-per-second", yTitle());  // the chart as it was, for now

  releaseAndSync();
  // The server sends packets now: the chart says so.
  EXPECT_EQ("packets-per-second", yTitle());
  EXPECT_EQ(1u, boxes.Shown().size());
}

// A setup the server's late answer denies by its result is said as the
// denial in time is, and the chart stays as it was.
TEST_F(LateAnswerTest, ASetupDeniedLateIsSaidAndTheChartStays)
{
  startWithSamples(1);
  ASSERT_EQ("bytes-per-second", yTitle());
  const int id = doc()->GetSessionId();
  ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request mode=hold body=(body :session-id (" +
                          std::to_string(id) + ") :result (5) :status (2))"));
  NxUiDriver ui(frame());
  timeOutNextRequest();
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  ASSERT_EQ(1u, boxes.Shown().size());
  boxes.Answer(IDOK);
  releaseAndSync();
  EXPECT_EQ("bytes-per-second", yTitle());
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  EXPECT_EQ("Setup request failed", boxes.Shown()[1].text);
}

// A Chart Criteria change whose setup the server never answers: the server
// charts as before, and so the menu's tick, the chart and the setup file
// written at the end stay as they were, for the quantity and the connection
// mode alike; the next change is sent and taken as ever.
TEST_F(LateAnswerTest, ACriterionNeverAnsweredLeavesTheTickTheChartAndTheFileAsTheServerCharts)
{
  startWithSamples(1);
  ASSERT_EQ("bytes-per-second", yTitle());
  NxUiDriver ui(frame());
  const struct {
    UINT pick, stays;
  } changes[] = {{ID_PACKETS_PER_SECOND, ID_BYTES_PER_SECOND}, {ID_INDIVIDUAL_CONNECTION, ID_GROUPED_BY_TYPE}};
  const bool individual = ui.MenuShows(ID_INDIVIDUAL_CONNECTION).checked;
  const int yMax = view()->GetYMax();
  for (const auto &change : changes) {
    SCOPED_TRACE(change.pick);
    if (change.pick == ID_INDIVIDUAL_CONNECTION && individual)
      continue;  // already on: no request
    ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request mode=none count=1"));
    const size_t shown = boxes.Shown().size();
    timeOutNextRequest();
    ASSERT_TRUE(ui.PickMenu(change.pick));
    NxSetIdleHandler(nullptr);
    ASSERT_EQ(shown + 1, boxes.Shown().size());
    EXPECT_EQ("No response from server!", boxes.Shown().back().text);
    push();  // the server answers again
    EXPECT_TRUE(ui.MenuShows(change.stays).checked) << "the tick left what the server charts";
    EXPECT_FALSE(ui.MenuShows(change.pick).checked) << "the menu ticks what the server never took";
  }
  EXPECT_EQ("bytes-per-second", yTitle());
  EXPECT_EQ(yMax, view()->GetYMax());
  // Picked again with the server answering, the quantity is taken.
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  EXPECT_EQ("packets-per-second", yTitle());
  EXPECT_TRUE(ui.MenuShows(ID_PACKETS_PER_SECOND).checked);
  ASSERT_TRUE(ui.PickMenu(ID_BYTES_PER_SECOND));
  EXPECT_EQ("bytes-per-second", yTitle());
  fs::remove(setupFile());
  frame()->SendMessage(WM_CLOSE);
  app->m_pMainWnd = nullptr;
  std::ifstream in(setupFile());
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_NE(std::string::npos, written.str().find(":y-value (bytes-per-second)")) << written.str();
  if (!individual) {
    EXPECT_EQ(std::string::npos, written.str().find(":connection-mode (true)")) << written.str();
  }
}

// The late answer comes while "No response from server!" stands, and the
// box's loop takes it: the chart takes the setup, and nothing then says
// that the setup failed.
class ReleasingBox : public NxMessageBoxService {
public:
  explicit ReleasingBox(std::function<void()> underTheBox) : m_under(std::move(underTheBox)), m_prev(NxGetMessageBoxService())
  {
    NxSetMessageBoxService(this);
  }
  ~ReleasingBox() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *caption, UINT type) override
  {
    if (m_under && text && std::string(text) == "No response from server!") {
      NxPumpScope scope(NX_MSG_ALL, false);
      m_under();
      m_under = nullptr;
    }
    return m_prev->Show(text, caption, type);
  }

private:
  std::function<void()> m_under;
  NxMessageBoxService *m_prev;
};

TEST_F(LateAnswerTest, ASetupAnsweredUnderItsNoResponseBoxIsNotSaidToHaveFailed)
{
  startWithSamples(1);
  const int id = doc()->GetSessionId();
  ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request mode=hold body=(body :session-id (" +
                          std::to_string(id) + ") :result (0) :status (2))"));
  ReleasingBox releasing([&] {
    NxSetIdleHandler(nullptr);
    ASSERT_EQ(0u, server.Command("release").find("ok"));
    EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return yTitle() == "packets-per-second"; }))
        << "the box's loop did not take the late answer";
  });
  NxUiDriver ui(frame());
  timeOutNextRequest();
  boxes.AllowUnscriptedOk(true);
  boxes.onUnscripted = [](const std::string &) {};
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  std::vector<std::string> shown;
  for (const auto &box : boxes.Shown())
    shown.push_back(box.text);
  EXPECT_EQ(std::vector<std::string>{"No response from server!"}, shown);
  EXPECT_EQ("packets-per-second", yTitle());
}

// A box's own loop delivers every queued message while it is open, as the
// real boxes do; each box notes whether the monitor's window was still there.
class LoopingBoxes : public NxMessageBoxService {
public:
  explicit LoopingBoxes(const std::filesystem::path &setupFile)
      : m_setupFile(setupFile), m_prev(NxGetMessageBoxService())
  {
    NxSetMessageBoxService(this);
  }
  ~LoopingBoxes() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *caption, UINT type) override
  {
    {
      NxPumpScope scope(NX_MSG_ALL, false);
      while (NxPumpMessage(NX_MSG_ALL)) {
      }
    }
    // The window closes by writing the setup file.
    overClosedWindow.push_back(std::filesystem::exists(m_setupFile));
    return m_prev->Show(text, caption, type);
  }
  std::vector<bool> overClosedWindow;

private:
  std::filesystem::path m_setupFile;
  NxMessageBoxService *m_prev;
};

TEST_F(LateAnswerTest, ASiblingsCloseDuringASetupRequestWaitsForItsBoxes)
{
  startWithSamples(1);
  const int id = doc()->GetSessionId();
  ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request mode=hold body=(body :session-id (" +
                          std::to_string(id) + ") :result (0) :status (2))"));
  fs::remove(setupFile());
  LoopingBoxes looping(setupFile());
  NxUiDriver ui(frame());
  // While the request waits, a sibling program asks the monitor to close
  // (its question is answered from inside the wait).
  CNxSession *session = ::GetSession();
  const int sent = session->GetSequence();
  const size_t recorded = server.Requests().size();
  bool moved = false;
  NxSetIdleHandler([&](LONG) {
    if (!moved && session->GetSequence() > sent) {
      server.WaitRequests(recorded + 1);
      EXPECT_EQ(NX_SIBLING_CLOSE_ACK, frame()->Bus().Answer("kill-qd-real-time-monitor", ""));
      clock.Advance(15001);
      moved = true;
    }
    return FALSE;
  });
  boxes.Answer(IDOK);  // "No response from server!"
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  NxSetIdleHandler(nullptr);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  // The box stood over the window of the command that showed it.
  EXPECT_EQ((std::vector<bool>{false}), looping.overClosedWindow);
  // Then the monitor ends as the sibling asked.
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return fs::exists(setupFile()); }));
  app->m_pMainWnd = nullptr;
}

TEST_F(LateAnswerTest, AFirstSetupTheServerTookAfterTheTimeOutStartsTheSession)
{
  seed(kThreeServices);
  // The first session the fresh server gives is 0.
  ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request mode=hold body=(body :session-id (0) :result (0) "
                          ":status (2))"));
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    timeOutNextRequest();
    d.Click(IDOK);
  });
  ASSERT_TRUE(start("connect 127.0.0.1 alice s3cret-pw", kNoSheet));
  ASSERT_EQ(0u, script.Remaining());
  ASSERT_EQ(0, doc()->GetSessionId());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  EXPECT_NE(std::string::npos, title().find("No session runs")) << title();
  EXPECT_FALSE(Director::Instance()->DataEnabled());

  // The answer comes: the session runs as the server now runs it.
  NxSetIdleHandler(nullptr);
  ASSERT_EQ(0u, server.Command("release").find("ok"));
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return title().find("No session runs") == std::string::npos; }));
  EXPECT_EQ("Module: gw1 -  Interface: eth0 - State: Active Scheduling", title());
  EXPECT_EQ("Suspend &Module", menuText());
  EXPECT_TRUE(Director::Instance()->DataEnabled());
  // The chart is made for it: the rates of gw1's interface, bytes either way.
  EXPECT_EQ(11000, view()->GetYMax());
  EXPECT_EQ("bytes-per-second", yTitle());
  EXPECT_EQ(1u, boxes.Shown().size());
}

// The connection cut while a setup change waits for its answer: the lost
// connection is told in one box, and the monitor ends, with no second box
// about the setup that the cut took with it.
TEST_F(LateAnswerTest, AConnectionCutAtASetupChangeIsOneBoxAndTheEnd)
{
  startWithSamples(1);
  ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request mode=close"));
  NxUiDriver ui(frame());
  boxes.onUnscripted = [](const std::string &) {};
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr || !frame(); }))
      << "the monitor ran on after the lost connection";
  std::vector<std::string> shown;
  for (const auto &box : boxes.Shown())
    shown.push_back(box.text);
  EXPECT_EQ(std::vector<std::string>{"Server is disconnected !"}, shown);
}

}  // namespace
