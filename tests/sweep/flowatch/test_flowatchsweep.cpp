// The bandwidth monitor's command and dialog sweep: every menu item and tool
// button with a session running against the test server, one start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "common/latework.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "flowatch/director.h"
#include "flowatch/flowatchapp.h"
#include "flowatch/mainframe.h"
#include "flowatch/res/fwres.h"
#include "flowatch/sessiondoc.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/modalstand.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"
#include "tests/support/viewerserver.h"
#include "tests/flowatch/workfolder.h"
#include "tests/sweep/harness/closedperson.h"
#include "tests/sweep/harness/closeeach.h"
#include "tests/sweep/harness/laterefusals.h"
#include "tests/sweep/harness/silentserver.h"
#include "tests/sweep/harness/silentsteps.h"
#include "tests/sweep/harness/sweep.h"
#include "tests/sweep/harness/sweepdriver.h"
#include "tests/support/childproc.h"
#include "tests/sweep/knownfaults.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

namespace {

namespace fs = std::filesystem;

class FlowatchSweep : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  // The program's own sibling bus, away from the other tests' programs: a
  // question to a sibling that never answers would wait on the test's clock.
  ScopedRuntimeDir runtime;
  NxScopedManualClock clock;
  nxtest::ServerProcess server;
  fs::path folder, saved;
  std::unique_ptr<CFlowatchApp> app;

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PrepareServedViewer(server, reg));
    ASSERT_NO_FATAL_FAILURE(EnterMonitorFolder(server, reg, folder, saved));
    std::ofstream(folder / "alice_127.0.0.1_rtm_setup.C") << kThreeServices;
  }
  void TearDown() override
  {
    EndApp();
    fs::current_path(saved);
    NxSetAppHooks({});
  }
  // The program closed and gone, with its director and whatever it left queued.
  void EndApp()
  {
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
      app->m_pMainWnd->SendMessage(WM_CLOSE);
    if (app)
      app->ExitInstance();
    app.reset();
    Director::DestroyInstance();
    NxResetQueue();
  }
  // A new program with the command line of a person's start: connect as alice.
  void NewApp()
  {
    app = std::make_unique<CFlowatchApp>();
    const char *line = "connect 127.0.0.1 alice s3cret-pw";
    app->m_lpCmdLine = line;
    std::istringstream words(line);
    for (std::string w; words >> w;)
      app->m_args.emplace_back(w.c_str());
  }
  // The start as a person makes it, the first Session Setup answered by
  // sheet (OK when null).
  bool StartAsAPerson(std::function<void(NxDialogDriver &)> sheet = nullptr)
  {
    NxDialogScript script;
    script.Expect("Session Setup", [sheet](NxDialogDriver &d) {
      if (sheet)
        sheet(d);
      if (d.IsOpen())
        d.Click(IDOK);
    });
    // Each start from the same setup: the one an earlier start saved at its
    // end would already have the change a command makes.
    std::ofstream(folder / "alice_127.0.0.1_rtm_setup.C") << kThreeServices;
    NewApp();
    const bool started = app->InitInstance();
    script.DropRemaining();
    return started;
  }
  CMainFrame *frame() const { return app ? dynamic_cast<CMainFrame *>(app->m_pMainWnd) : nullptr; }
  CSessionDoc *doc() const { return frame() ? dynamic_cast<CSessionDoc *>(frame()->GetActiveDocument()) : nullptr; }
  // The sweep with a session running; describe adds to the sweep's program
  // what the state does (may be empty).
  void SweepSessionRunning(const char *state, std::function<void(sweep::Program &)> describe);
};

TEST_F(FlowatchSweep, SessionRunning) { SweepSessionRunning("session running", nullptr); }

std::string SuspendMenuText(CFrameWnd *frame)
{
  CString text;
  if (frame && frame->GetMenu())
    frame->GetMenu()->GetMenuString(ID_SUSPEND_RESUME, text, MF_BYCOMMAND);
  return text.GetString();
}

// The same with a notice and a late answer under each dialog, sheet, box
// and pop-up menu the sweep meets. Before each pick the person suspends or
// resumes the module, and the server answers only after the time-out
// ("No response from server!"); under each window it tells that another
// administrator changed the objects and lets the answer go. The reload and
// what the answer says wait while the window stands (Session Setup lists
// the modules: nothing is taken from under it), and the status bar says
// so; they are taken in once the windows have closed (seen under the next
// window that stands alone, and at the end).
TEST_F(FlowatchSweep, SessionRunningWithANoticeAndALateAnswerUnderEachWindow)
{
  auto loads = [this] {
    size_t n = 0;
    for (const auto &r : server.Requests())
      n += r.second.find(":subject (load-conf-objects)") != std::string::npos;
    return n;
  };
  size_t pushed = 0;
  bool waiting = false;     // a notice waits for the windows
  bool held = false;        // the server holds the answer to the person's suspend or resume
  std::string answered;     // the menu's word once the last answer let go is taken in
  bool answerWaits = false; // an answer to the person's suspend or resume waits with the notice
  // The status bar says that the server has answered while an answer to
  // the person's request waits, and that a change waits while only another
  // administrator's notice does.
  CString answerWord, noticeWord;
  NxAddLateWorkResources();
  answerWord.LoadString(IDS_LATE_ANSWER_WAITS);
  noticeWord.LoadString(IDS_LATE_NOTICE_WAITS);
  auto letGo = [&] {
    ASSERT_EQ(0u, server.Command("release").find("ok"));
    held = false;
  };
  auto describe = [&](sweep::Program &p) {
    p.beforeEachPick = [&](UINT id) {
      if (held || id == ID_SUSPEND_RESUME || id == ID_APP_EXIT || !doc() || NxModalStands())
        return;
      const std::string word = SuspendMenuText(frame());
      ASSERT_TRUE(server.Rule("subject=RTM-set-schedule-request mode=hold body=(body :result (0))"));
      // The clock moves past the time-out once the server has the request.
      const size_t recorded = server.Requests().size();
      CNxSession *session = ::GetSession();
      ASSERT_NE(nullptr, session);
      const int sent = session->GetSequence();
      bool moved = false;
      NxSetIdleHandler([&](LONG) {
        if (!moved && session->GetSequence() > sent) {
          server.WaitRequests(recorded + 1);
          clock.Advance(15001);
          moved = true;
        }
        return FALSE;
      });
      NxUiDriver ui(frame());
      EXPECT_TRUE(ui.PickMenu(ID_SUSPEND_RESUME));
      NxSetIdleHandler(nullptr);
      ASSERT_TRUE(moved) << "the suspend was not sent";
      EXPECT_EQ(word, SuspendMenuText(frame())) << "the menu changed before the answer came";
      answered = word == "Suspend &Module" ? "&Resume Module" : "Suspend &Module";
      held = true;
    };
    p.settle = [&] {
      if (held && !NxModalStands()) {
        letGo();
        EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return SuspendMenuText(frame()) == answered; }))
            << "the answer let go never changed the menu to " << answered;
      }
    };
    p.underEachWindow = [&] {
    if (waiting && NxModalsStanding() == 1) {
      // Every window that stood at the last notice has closed since.
      EXPECT_GT(loads(), pushed) << "the notice was not taken in once its windows closed";
      waiting = false;
      answerWaits = false;
    }
    const size_t before = loads();
    const std::string word = SuspendMenuText(frame());
    const bool answering = held;
    answerWaits = answerWaits || answering;
    if (held)
      letGo();
    ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
    // The server's log is read once the notice is in (each read takes it
    // whole); a monitor that reloads under the window fails below after
    // the bound.
    NxUiDriver::SettleUntil([&] { return NxLateWorkWaits(); }, 2000);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(before, loads()) << "the monitor reloaded the objects under the window";
    if (answering)
      EXPECT_EQ(word, SuspendMenuText(frame())) << "the answer changed the module's state under the window";
    if (frame()) {
      // Whether the answer let go has come by now is not known here: it
      // may be said as an answer or not yet; a notice alone is a change.
      const std::string pane(NxFrameDriver(frame()).PaneText(0));
      if (answerWaits)
        EXPECT_TRUE(pane == std::string(answerWord) || pane == std::string(noticeWord)) << pane;
      else
        EXPECT_EQ(std::string(noticeWord), pane) << "the status bar does not say that a change waits";
    }
    if (!waiting)
      pushed = before;
    waiting = true;
    };
  };
  SweepSessionRunning("a notice and a late answer under each window", describe);
  if (waiting && frame()) {
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_GT(loads(), pushed) << "the last notice was not taken in";
  }
}

void FlowatchSweep::SweepSessionRunning(const char *state, std::function<void(sweep::Program &)> describe)
{
  {
    NxDialogScript script;
    script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
    NewApp();
    ASSERT_TRUE(app->InitInstance());
  }
  ASSERT_NE(nullptr, doc());
  // A session runs: one update charted.
  const int before = doc()->GetHistory().WritePos();
  ASSERT_EQ(0u, server.Command("monitor push").find("ok"));
  for (int guard = 0; doc()->GetHistory().WritePos() == before; ++guard) {
    ASSERT_LT(guard, 100000);
    if (!NxPumpMessage(NX_MSG_ALL))
      NxWaitMessage(NX_MSG_ALL, NxNowMs() + 50);
  }
  sweep::Program p;
  p.name = "flowatch";
  p.state = state;
  p.frame = [this]() -> CFrameWnd * { return frame(); };
  p.requests = [this] { return server.Requests().size(); };
  p.folders = {folder.string()};
  if (describe)
    describe(p);
  sweep::Sweep s(p);
  // Exit ends the program: picked last, its effect is the window going.
  s.Ending(ID_APP_EXIT);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}


// The closed state: the server closes the connection at the k-th request of
// one command, for every request of every command that talks to the server
// (the start's among them: the login's loads, the session's request, the
// first Session Setup's OK), learnt from the server's log of one run of the
// command, one start each; right after the answers to the start's
// subscription and its session's start; and while the first Session Setup
// stands. Each
// time the person is told once that the server is gone, and the program
// ends: nothing is left open on the dead connection.
struct ClosedMonitorCommand {
  const char *name;
  // The person's steps once the session runs (null: the start is the command).
  std::function<void(NxUiDriver &)> act;
};

// A close under each drop-down menu of the menu bar, opened as a person
// opens it, one start each: the close is told once, its OK ends the
// monitor (which never works without its server), the menu left by the
// person after it, and the session's setup is kept.
TEST_F(FlowatchSweep, ACloseUnderEachDropDownMenu)
{
  std::optional<sweep::DefaultBoxes> said;
  const size_t menus = sweep::UnderEachDropDownMenu(
      [&]() -> CFrameWnd * {
        if (!StartAsAPerson())
          return nullptr;
        NxUiDriver::Settle();
        said.emplace();
        return frame();
      },
      [&] {
        ASSERT_NO_FATAL_FAILURE(sweep::CloseAndSeeItTold([&] { return server.Command("close"); }, *said, 0));
      },
      [&] {
        EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !app->m_pMainWnd; })) << "the monitor went on closed";
        EXPECT_EQ(std::vector<std::string>{"Server is disconnected !"}, said->Texts());
        std::ifstream in(folder / "alice_127.0.0.1_rtm_setup.C");
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(std::string::npos, text.str().find("gw1")) << "the setup was lost: " << text.str();
      },
      [&] {
        EndApp();
        said.reset();
      });
  std::cout << menus << " drop-down menus, a close under each\n";
  EXPECT_GE(menus, 3u) << "the menu bar's drop-down menus were not all opened";
}

TEST_F(FlowatchSweep, ClosedAtEachRequestOfEachCommand)
{
  const std::string disconnected = "Server is disconnected !";
  auto commands = [this] { return sweep::CommandCount(server.Requests()); };
  auto start = [this](std::function<void(NxDialogDriver &)> sheet = nullptr) { return StartAsAPerson(sheet); };
  auto ended = [this] { return !app || !app->m_pMainWnd; };
  auto quit = [this] { EndApp(); };
  const ClosedMonitorCommand steps[] = {
      {"the start", nullptr},
      {"Monitor > Session Setup, OK", [](NxUiDriver &ui) {
         NxDialogScript script;
         script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
         EXPECT_TRUE(ui.PickMenu(ID_SESSION_SETUP));
         script.DropRemaining();
       }},
      {"Monitor > Chart Criteria > Packets", [](NxUiDriver &ui) { EXPECT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND)); }},
      {"Monitor > Connection Display > Individual", [](NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickMenu(ID_INDIVIDUAL_CONNECTION));
       }},
      {"Monitor > Suspend Module", [](NxUiDriver &ui) { EXPECT_TRUE(ui.PickMenu(ID_SUSPEND_RESUME)); }},
  };
  size_t starts = 0;
  for (const ClosedMonitorCommand &step : steps) {
    size_t requests = 0;
    {
      ASSERT_EQ("ok", server.Command("clear-requests"));
      sweep::DefaultBoxes said;
      ASSERT_TRUE(start());
      ++starts;
      NxUiDriver::Settle();
      size_t from = 0;
      if (step.act) {
        from = commands();
        NxUiDriver ui(frame());
        step.act(ui);
        NxUiDriver::Settle();
      }
      requests = commands() - from;
      EXPECT_EQ(0u, said.Count()) << step.name << " said: " << said.Texts().front();
      quit();
    }
    ASSERT_GE(requests, 1u) << step.name;
    std::cout << step.name << ": " << requests << " requests\n";
    for (size_t k = 1; k <= requests; ++k) {
      SCOPED_TRACE(std::string(step.name) + ", closed at its request " + std::to_string(k));
      ASSERT_EQ("ok", server.Command("clear-requests"));
      sweep::DefaultBoxes said;
      const std::string rule = "rule subject=* skip=" + std::to_string(k - 1) + " mode=close";
      bool started = true;
      if (!step.act) {
        ASSERT_EQ("ok", server.Command(rule));
        started = start();
      } else {
        ASSERT_TRUE(start());
        NxUiDriver::Settle();
        ASSERT_EQ("ok", server.Command(rule));
        NxUiDriver ui(frame());
        step.act(ui);
      }
      ++starts;
      if (started)
        EXPECT_TRUE(NxUiDriver::SettleUntil(ended)) << "the monitor stays open on a closed connection";
      // Told once that the server is gone (the login's loads, cut, say it in
      // the login's words: the login did not complete).
      const std::vector<std::string> &told = said.Texts();
      EXPECT_TRUE(told.size() == 1 && (told[0] == disconnected || told[0] == kClosedText))
          << "the person was told " << told.size() << " things of the close, the first: "
          << (told.empty() ? std::string() : told[0]) << (told.size() > 1 ? "; the second: " + told[1] : std::string());
      quit();
      ASSERT_EQ("ok", server.Command("clear-rules"));
    }
  }
  // The start closed right after the answer to its subscription to the
  // objects' changes, and to its session's start: an answer that starts
  // session 1, and the rule's own answer, which names no session and would
  // have the monitor say it could not start one, were the connection still
  // there (the close arrives with it, before the answer is judged).
  const std::pair<std::string, std::string> answers[] = {
      {"register-service", ""},
      {"RTM-start-session-request", " body=(body :result (0) :session-id (1))"},
      {"RTM-start-session-request", ""}};
  for (const auto &[subject, body] : answers) {
    SCOPED_TRACE("the start, closed right after the answer to " + subject + body);
    ASSERT_EQ("ok", server.Command("clear-requests"));
    sweep::DefaultBoxes said;
    ASSERT_EQ("ok", server.Command("rule subject=" + subject + " mode=closeafter" + body));
    const bool started = start();
    ++starts;
    if (started)
      EXPECT_TRUE(NxUiDriver::SettleUntil(ended)) << "the monitor stays open on a closed connection";
    const std::vector<std::string> &told = said.Texts();
    EXPECT_TRUE(told.size() == 1 && (told[0] == disconnected || told[0] == kClosedText))
        << "the person was told " << told.size() << " things of the close, the first: "
        << (told.empty() ? std::string() : told[0]) << (told.size() > 1 ? "; the second: " + told[1] : std::string());
    quit();
    ASSERT_EQ("ok", server.Command("clear-rules"));
  }
  // The close while the first Session Setup stands, then its OK.
  {
    SCOPED_TRACE("closed while the first Session Setup stands");
    sweep::DefaultBoxes said;
    const bool started = start([this](NxDialogDriver &d) {
      ASSERT_EQ("ok", server.Command("close"));
      NxUiDriver::SettleUntil([&] { return !d.IsOpen() || ::GetSession()->IsClosed(); });
    });
    ++starts;
    if (started)
      EXPECT_TRUE(NxUiDriver::SettleUntil(ended)) << "the monitor stays open on a closed connection";
    EXPECT_EQ(std::vector<std::string>{disconnected}, said.Texts()) << "the person was told this of the close";
    quit();
  }
  std::cout << starts << " starts\n";
}

// A close under the box a Session Setup's OK shows (its interval left
// empty), on the first sheet of the start and on the one the Monitor
// menu opens, one start each: the box goes with its sheet, the close is
// told once, and its OK ends the monitor.
TEST_F(FlowatchSweep, ACloseUnderTheBoxOfEachSessionSetup)
{
  const auto wordForInterval = [](NxDialogDriver &d) {
    d.Type(IDC_SETUP_INTERVAL, "");
    d.Click(IDOK);
  };
  for (const bool first : {true, false}) {
    SCOPED_TRACE(first ? "the first Session Setup" : "Monitor > Session Setup");
    std::ofstream(folder / "alice_127.0.0.1_rtm_setup.C") << kThreeServices;
    sweep::DefaultBoxes said;
    // What stood when the close was told: it is told alone, its sheet and
    // the sheet's box already gone.
    std::vector<std::string> standingWhenTold;
    said.underEach = [&] {
      if (said.Count() == 2) {
        if (said.TakenAway().empty())
          standingWhenTold.push_back(said.Texts().front());
        for (HWND h : sweep::ShownTopLevelWindows()) {
          CString caption;
          if (CWnd *w = CWnd::FromHandle(h))
            w->GetWindowText(caption);
          if (caption == "Session Setup")
            standingWhenTold.push_back("Session Setup");
        }
      }
      if (said.Count() > 1)
        return;
      ASSERT_NO_FATAL_FAILURE(sweep::CloseAndSeeItTold([&] { return server.Command("close"); }, said, 1));
    };
    bool started = false;
    {
      NxDialogScript script;
      if (first)
        script.Expect("Session Setup", wordForInterval);
      else
        script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
      NewApp();
      started = app->InitInstance();
      EXPECT_EQ(0u, script.Remaining());
    }
    if (!first) {
      ASSERT_TRUE(started);
      NxDialogScript script;
      script.Expect("Session Setup", wordForInterval);
      NxUiDriver ui(frame());
      EXPECT_TRUE(ui.PickMenu(ID_SESSION_SETUP));
      EXPECT_EQ(0u, script.Remaining());
    }
    if (started)
      EXPECT_TRUE(NxUiDriver::SettleUntil([this] { return !app || !app->m_pMainWnd; }))
          << "the monitor stays open on a closed connection";
    EXPECT_EQ((std::vector<std::string>{"Please enter an integer.", "Server is disconnected !"}), said.Texts());
    EXPECT_EQ(std::vector<std::string>{"Please enter an integer."}, said.TakenAway())
        << "the box outlived its sheet's close";
    EXPECT_EQ(std::vector<std::string>{}, standingWhenTold) << "still on the screen under the close's box";
    EndApp();
  }
}

// A close under each box of each dialog a drop-down menu's command opens,
// each dialog upset as a person upsets it (each field cleared, a number
// field given letters or too large a number, OK; OK as it stands), and
// the server's close under each box that raises, one start each. The box
// goes with its dialog, the close is told once and no box comes after it,
// its OK ends the monitor, and the session's setup is kept.
TEST_F(FlowatchSweep, ACloseUnderEachBoxOfEachDialogReached)
{
  sweep::CloseEachProgram program;
  program.start = [this]() -> CFrameWnd * {
    if (!StartAsAPerson())
      return nullptr;
    NxUiDriver::Settle();
    return frame();
  };
  program.frame = [this]() -> CFrameWnd * {
    return app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd ? frame() : nullptr;
  };
  program.close = [this] { return server.Command("close"); };
  program.judge = [this] {
    EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !app->m_pMainWnd; })) << "the monitor went on closed";
    std::ifstream in(folder / "alice_127.0.0.1_rtm_setup.C");
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("gw1")) << "the setup was lost: " << text.str();
  };
  program.end = [this] { EndApp(); };
  ASSERT_NE(nullptr, program.start());
  const std::vector<sweep::Reach> reaches = sweep::ReachesOf(program.frame, {ID_APP_EXIT}, {}, {});
  EndApp();
  const sweep::CloseEachCount count = sweep::CloseUnderEachBoxOfEachDialog(reaches, program);
  std::cout << count.reaches << " reaches, " << count.dialogs << " dialogs upset, a close under each of " << count.boxes
            << " boxes, " << count.starts << " starts\n";
  EXPECT_GE(count.boxes, 1u) << "the dialogs' boxes were not reached";
}

// The start's unanswered state: the server answers nothing from one
// request of the start on (each of the login's three messages, then each
// request the start sends before the main window shows, the first Session
// Setup's OK among them, learnt from the server's log of one start), one
// start each, until the person is told. The person waits as a person does
// (the clock runs on through the request's time-out, the Session Setup is
// OK'd) and is told that the server did not answer. Then, as the
// program's start has it: a silent login asks for the login again, and the
// person's OK starts the monitor; a start that cannot go on without the
// answer (the objects' load, the monitoring session, which says that the
// monitor ends) ends with a failure status, the setup file as it was, and
// nothing else written; a lost setup
// leaves a monitor that runs no session until the next Session Setup's OK,
// which goes out, is answered, and charts the server's data.
TEST_F(FlowatchSweep, AnswerThatNeverComesAtEachRequestOfTheStart)
{
  auto seedSetup = [this] { std::ofstream(folder / "alice_127.0.0.1_rtm_setup.C") << kThreeServices; };
  auto setupFile = [this] {
    std::ifstream in(folder / "alice_127.0.0.1_rtm_setup.C");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  // One start as it goes when every answer comes: what it sends before the
  // main window shows.
  std::vector<std::string> packets;
  {
    seedSetup();
    ASSERT_EQ("ok", server.Command("clear-requests"));
    sweep::DefaultBoxes said;
    NxDialogScript script;
    script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
    NewApp();
    ASSERT_TRUE(app->InitInstance());
    for (const auto &r : server.Requests())
      packets.push_back(r.second);
    EXPECT_EQ(0u, said.Count()) << "the start said: " << said.Texts().front();
    EndApp();
  }
  size_t logins = 0, commands = 0;
  const std::vector<sweep::SilentStep> steps = sweep::SilentStepsOfTheStart(packets, nullptr, &logins, &commands);
  ASSERT_EQ(3u, logins) << "the login's messages were not seen";
  ASSERT_GE(commands, 3u) << "the start's loads, session and setup were not seen";
  ASSERT_TRUE(std::any_of(steps.begin(), steps.end(), [](const sweep::SilentStep &st) {
    return st.subject == "RTM-session-setup-request";
  })) << "the first Session Setup's OK sent nothing";
  size_t ended = 0, wentOn = 0;
  for (const sweep::SilentStep &step : steps) {
    SCOPED_TRACE(step.name + ", its answer never comes");
    ASSERT_EQ("ok", server.Command("clear-requests"));
    seedSetup();
    NewApp();
    BOOL started = FALSE;
    bool ends = false;
    {
      sweep::SilentServer silence(clock, server, step.silence, step.answer);
      // The login's session is the program's own until the login is done:
      // the program waits on the silence once the server has what it holds.
      silence.WaitsWhen([&] { return server.Requests().size() >= step.packet; });
      sweep::ClosedPerson &person = silence.Person();
      person.Answer(IDD_LOGIN, [](NxDialogDriver &d) {
        d.Type(IDC_PASSWORD, "s3cret-pw");
        d.Click(IDOK);
      });
      person.Answer(0, [](NxDialogDriver &d) { d.Click(IDOK); });  // the Session Setup
      ASSERT_TRUE(silence.Start());
      started = app->InitInstance();
      // A start that asked for the program's end ends it from the program's loop.
      if (started)
        NxUiDriver::Settle();
      ends = !started || !app->m_pMainWnd;
      EXPECT_FALSE(silence.Silent()) << "the person was never told";
      for (const std::string &line : person.Boxes())
        std::cout << step.name << " unanswered: " << line << "\n";
      ASSERT_FALSE(person.Boxes().empty());
      EXPECT_EQ("No response from server!", person.Boxes()[0].substr(0, person.Boxes()[0].find('\t')));
      // Then nothing more, but the word that the monitor ends without a
      // monitoring session.
      CString noSession;
      noSession.LoadString(IDS_NO_SESSION);
      std::vector<std::string> expected = {person.Boxes()[0]};
      if (ends && step.subject == "RTM-start-session-request")
        expected.push_back(std::string(noSession.GetString()) + "\tOK");
      EXPECT_EQ(expected, person.Boxes()) << "the person was told other things";
      for (const std::string &fault : person.Faults())
        ADD_FAILURE() << fault;
    }
    ASSERT_EQ("ok", server.Command(step.answer));  // for a start that told nothing
    if (ends) {
      ++ended;
      if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
        app->m_pMainWnd->DestroyWindow();
      EXPECT_NE(0, app->ExitInstance()) << "a start that failed ends with status 0";
      app.reset();
      Director::DestroyInstance();
      NxResetQueue();
      EXPECT_EQ(kThreeServices, setupFile()) << "the failed start changed the setup file";
      EXPECT_EQ(std::vector<std::string>{}, sweep::TemporariesUnder(folder.string())) << "a temporary was left";
      continue;
    }
    ++wentOn;
    NxUiDriver::Settle();
    ASSERT_NE(nullptr, frame());
    ASSERT_NE(nullptr, doc());
    {
      // The next Session Setup's OK goes out and is answered, and the
      // server's data is charted.
      sweep::DefaultBoxes said;
      CNxSession *session = ::GetSession();
      ASSERT_NE(nullptr, session);
      EXPECT_FALSE(session->IsWaiting()) << "the monitor still waits for the lost answer";
      NxUiDriver ui(frame());
      const size_t asked = server.Requests().size();
      {
        NxDialogScript script;
        script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
        EXPECT_TRUE(ui.PickMenu(ID_SESSION_SETUP)) << "Session Setup is off after the lost answer";
      }
      NxUiDriver::Settle();
      EXPECT_GT(server.Requests().size(), asked) << "Session Setup's OK sent nothing";
      EXPECT_EQ(1, doc()->GetScheduling()) << "the window shows a scheduling the server does not run";
      const int before = doc()->GetHistory().WritePos();
      ASSERT_EQ(0u, server.Command("monitor push").find("ok"));
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return doc()->GetHistory().WritePos() != before; }, 2000))
          << "the server's data is not charted";
      EXPECT_EQ(0u, said.Count()) << "the next command said: " << said.Texts().front();
    }
    EndApp();
  }
  std::cout << "the start: " << steps.size() << " requests unanswered once, " << ended << " ended, " << wentOn
            << " went on\n";
  EXPECT_GT(ended, 0u);
  EXPECT_GT(wentOn, 0u);
}

// The unanswered state: once the session runs, the server answers nothing
// from the moment a command is picked, for every command that waits on the
// server (the setup's, the scheduling's), one start each. The person waits
// as a person does (the clock runs on while the monitor waits on the silent
// server, every question answered Yes) and is told that the server did not
// answer; the monitor stays, and from then on nothing waits for the lost
// answer. The server answers again: the next Session Setup's OK goes out
// and is answered, the server then runs the setup the window shows, the
// module runs as the server schedules it, and the server's next data is
// charted.
TEST_F(FlowatchSweep, AnswerThatNeverComesAtEachCommand)
{
  struct SilentCommand {
    const char *name;
    std::function<void(sweep::ClosedPerson &, NxUiDriver &)> pick;
  };
  const SilentCommand commands[] = {
      {"Monitor > Session Setup, OK", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         NxDialogScript script;
         script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
         EXPECT_TRUE(ui.PickMenu(ID_SESSION_SETUP));
       }},
      {"Monitor > Chart Criteria > Packets", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
       }},
      {"Monitor > Connection Display > Individual", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickMenu(ID_INDIVIDUAL_CONNECTION));
       }},
      {"Monitor > Suspend Module", [](sweep::ClosedPerson &, NxUiDriver &ui) { EXPECT_TRUE(ui.PickMenu(ID_SUSPEND_RESUME)); }},
  };
  // The body of the last session setup the server took, as text.
  auto setupText = [](NxSet *setup) {
    std::string text;
    std::vector<char> buf(1 << 16);
    for (int i = 0; setup && i < setup->Count(); ++i) {
      if (!strcmp(setup->KeyAt(i).Text(), "session-id"))
        continue;
      text += std::string(setup->KeyAt(i).Text()) + "=" +
              nxset_to_string(buf.data(), int(buf.size()), setup->ValueAt(i)) + "\n";
    }
    return text;
  };
  auto serversSetup = [&] {
    std::string text;
    for (const auto &r : server.Requests()) {
      NxSet *request = nxset_from_string(r.second.c_str());
      NxSet *subject = request ? request->Find(NxAtom("subject")) : nullptr;
      if (subject && !strcmp(subject->Name().Text(), "RTM-session-setup-request"))
        text = setupText(request->Find(NxAtom("body")));
      if (request)
        nxset_release(request);
    }
    return text;
  };
  for (const SilentCommand &command : commands) {
    SCOPED_TRACE(std::string(command.name) + ", its answer never comes");
    std::ofstream(folder / "alice_127.0.0.1_rtm_setup.C") << kThreeServices;
    {
      NxDialogScript script;
      script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
      NewApp();
      ASSERT_TRUE(app->InitInstance());
    }
    NxUiDriver::Settle();
    ASSERT_NE(nullptr, doc());
    ASSERT_EQ(1, doc()->GetScheduling());
    const size_t from = server.Requests().size();
    {
      sweep::SilentServer silence(clock, server);
      sweep::ClosedPerson &person = silence.Person();
      ASSERT_TRUE(silence.Start());
      NxUiDriver ui(frame());
      // While the monitor waits the person opens each menu of the menu bar
      // (all greyed then); once the wait is over each item shows as its
      // handlers say.
      int menusOpened = 0;
      person.WhileWaiting([&] {
        if (frame())
          sweep::OpenEachMenu(frame()), ++menusOpened;
      });
      command.pick(person, ui);
      ASSERT_GT(server.Requests().size(), from) << "the command asked nothing";
      EXPECT_TRUE(person.WaitUntil([&] { return !silence.Silent(); })) << "the person was never told";
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] {
        CNxSession *session = ::GetSession();
        return !frame() || (session && !session->IsWaiting() && NxUiDriver::OpenWindows().size() <= 1);
      }, 2000)) << "the monitor still waits for the lost answer";
      person.WhileWaiting(nullptr);
      EXPECT_GT(menusOpened, 0) << "no wait held the monitor";
      for (const std::string &item : sweep::MenuItemsUnlikeTheirHandlers(frame()))
        ADD_FAILURE() << "after the wait: " << item;
      size_t noResponse = 0;
      for (const std::string &line : person.Boxes()) {
        noResponse += line.rfind("No response from server!", 0) == 0;
        std::cout << command.name << " unanswered: " << line << "\n";
      }
      EXPECT_EQ(1u, noResponse) << "told " << noResponse << " times that the server did not answer";
      // And nothing more: a failure said of a request the server may yet
      // take would be untrue once it does.
      EXPECT_EQ(1u, person.Boxes().size()) << "the person was told " << person.Boxes().size() << " things";
      for (const std::string &fault : person.Faults())
        ADD_FAILURE() << fault;
    }
    ASSERT_EQ("ok", server.Command("clear-rules"));  // for a command that told nothing
    ASSERT_NE(nullptr, frame()) << "the monitor ended on a silent server";
    ASSERT_NE(nullptr, doc());
    // The server never took the lost request: the module still runs, and
    // the window says so.
    EXPECT_EQ(1, doc()->GetScheduling()) << "the window shows a scheduling the server does not run";
    EXPECT_EQ(1, doc()->GetModuleState()) << "the title shows a scheduling the server does not run";
    {
      sweep::DefaultBoxes said;
      NxUiDriver ui(frame());
      const size_t asked = server.Requests().size();
      {
        NxDialogScript script;
        script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
        EXPECT_TRUE(ui.PickMenu(ID_SESSION_SETUP)) << "Session Setup is off after the lost answer";
      }
      NxUiDriver::Settle();
      EXPECT_GT(server.Requests().size(), asked) << "Session Setup's OK sent nothing";
      EXPECT_EQ(setupText(doc()->GetSetup()), serversSetup()) << "the server runs another setup than the window shows";
      EXPECT_EQ(1, doc()->GetScheduling()) << "the window shows a scheduling the server does not run";
      const int before = doc()->GetHistory().WritePos();
      ASSERT_EQ(0u, server.Command("monitor push").find("ok"));
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return doc()->GetHistory().WritePos() != before; }, 2000))
          << "the server's data is not charted";
      for (const std::string &line : said.Texts())
        std::cout << command.name << " afterwards: " << line << "\n";
      EXPECT_EQ(0u, said.Count()) << "the next command said: " << said.Texts().front();
    }
    EndApp();
  }
}

// A late refusal under each dialog, sheet, box and pop-up menu the sweep
// meets. Before each pick the person, in turn, suspends or resumes the
// module or OKs Session Setup as it stands; the server holds its answer, a
// refusal, and the time-out passes ("No response from server!"); under the
// next window the refusal is let go. It is told once, with the server's
// words and the request it refused, over the window or once it has
// closed; the module's state stays as the server keeps it, and each
// window still does what its buttons say.
TEST_F(FlowatchSweep, SessionRunningWithALateRefusalUnderEachWindow)
{
  sweep::LateRefusals refusals("Scheduling locked by the operator");
  bool held = false;  // the server holds the refusal of the person's request
  bool refused = false;  // let go, its outcome not yet checked once the windows closed
  bool setupNext = false;  // the next request held is Session Setup's, else the suspend's
  std::string word;   // the menu's word before it, which the refusal leaves
  auto setups = [this] {
    size_t n = 0;
    for (const auto &r : server.Requests())
      n += r.second.find(":subject (RTM-session-setup-request)") != std::string::npos;
    return n;
  };
  size_t setupsHeld = SIZE_MAX;  // the setups sent up to the one held, when one is
  size_t superseded = 0;
  auto letGo = [&] {
    // A setup the person sent since settles what the server runs: the
    // older one's answer, late, tells nothing any more.
    if (setups() > setupsHeld) {
      ++superseded;
    } else {
      refusals.LetGo(sweep::WhatStandsInFront(), sweep::SweepBoxTexts().size());
      refused = true;
    }
    ASSERT_EQ(0u, server.Command("release").find("ok"));
    held = false;
  };
  auto describe = [&](sweep::Program &p) {
    p.beforeEachPick = [&](UINT id) {
      if (held || NxModalStands())
        return;
      // The last refusal was told by now.
      refusals.Judge(sweep::SweepBoxTexts());
      if (id == ID_SUSPEND_RESUME || id == ID_APP_EXIT || !doc())
        return;
      word = SuspendMenuText(frame());
      // Session Setup's own OK would settle a setup held before it.
      const bool setup = setupNext && id != ID_SESSION_SETUP;
      const char *subject = setup ? "RTM-session-setup-request" : "RTM-set-schedule-request";
      ASSERT_TRUE(server.Rule(std::string("subject=") + subject +
                              " mode=hold status=error code=9 errtext=Scheduling%20locked%20by%20the%20operator"));
      // The clock moves past the time-out once the server has the request.
      const size_t recorded = server.Requests().size();
      CNxSession *session = ::GetSession();
      ASSERT_NE(nullptr, session);
      const int sent = session->GetSequence();
      bool moved = false;
      NxSetIdleHandler([&](LONG) {
        if (!moved && session->GetSequence() > sent) {
          server.WaitRequests(recorded + 1);
          clock.Advance(15001);
          moved = true;
        }
        return FALSE;
      });
      NxUiDriver ui(frame());
      if (setup) {
        NxDialogScript script;
        script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
        EXPECT_TRUE(ui.PickMenu(ID_SESSION_SETUP));
      } else {
        EXPECT_TRUE(ui.PickMenu(ID_SUSPEND_RESUME));
      }
      NxSetIdleHandler(nullptr);
      ASSERT_TRUE(moved) << subject << " was not sent";
      setupsHeld = setup ? setups() : SIZE_MAX;
      setupNext = !setup;
      held = true;
    };
    p.settle = [&] {
      if (NxModalStands())
        return;
      // A pick that opened no window: the refusal comes with none standing.
      if (held)
        letGo();
      if (refused) {
        // Once the windows have closed the refusal has been read, and the
        // module is as the server keeps it.
        NxUiDriver::SettleUntil([&] { return refusals.Told(sweep::SweepBoxTexts()); }, 2000);
        while (NxPumpMessage(NX_MSG_ALL)) {
        }
        EXPECT_EQ(word, SuspendMenuText(frame())) << "the refused request changed the module's state";
        refused = false;
      }
    };
    p.underEachWindow = [&] {
      if (!held)
        return;
      letGo();
      // Told over the window, or held until it closes: either way read by then.
      refusals.SettleUntilRead(NxLateWorkWaits);
      EXPECT_EQ(word, SuspendMenuText(frame())) << "the refusal changed the module's state under the window";
    };
  };
  SweepSessionRunning("a late refusal under each window", describe);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  refusals.Judge(sweep::SweepBoxTexts());
  for (const std::string &fault : refusals.Faults())
    ADD_FAILURE() << fault;
  std::cout << refusals.LetGoCount() << " refusals let go late, " << refusals.UnderWindows() << " under a window, "
            << superseded << " setups settled by a later one first\n";
  EXPECT_GE(refusals.UnderWindows(), 3u) << "the refusals did not come under the windows";
}

}  // namespace
