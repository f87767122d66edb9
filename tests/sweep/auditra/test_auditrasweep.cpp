// The log viewer's command and dialog sweep: every menu item and tool
// button, logged in to the test server and in local mode, one start each.
#include "tests/auditra/auditrafixture.h"
#include "tests/sweep/harness/sweep.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "tests/support/childproc.h"
#include "tests/sweep/knownfaults.h"
#include "tests/sweep/harness/closedperson.h"
#include "tests/sweep/harness/closeeach.h"
#include "tests/sweep/harness/laterefusals.h"
#include "tests/sweep/harness/outcomes.h"
#include "tests/sweep/harness/silentserver.h"
#include "tests/sweep/harness/silentsteps.h"
#include "tests/sweep/harness/sweepdriver.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "auditra/blockdlgs.h"
#include "common/latework.h"
#include "common/viewerdlgs.h"
#include "platform/core/modalstand.h"
#include "auditra/columnlayout.h"
#include "auditra/logfiledlg.h"
#include "common/nxconnect.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/preview.h"

#include "auditra/res/auditrares.h"

namespace {

class AuditraSweep : public AuditraFixture {
protected:
  // The program's own sibling bus, away from the other tests' programs: a
  // question to a sibling that never answers would wait on the test's clock.
  ScopedRuntimeDir runtime;
  // Active mode over a log the server holds sixty records of, picked in
  // the mode box, then its addresses resolved through the Options (as
  // blocking needs them); ticked: Resolve Addresses at that OK.
  void ActiveModeResolved(NxUiDriver &ui, int &ticked)
  {
    ASSERT_EQ("ok", server.Command("log nx.vlog=60"));
    ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
    Settle();
    ASSERT_NO_FATAL_FAILURE(ResolveAddressesThroughOptions(ui, ticked));
  }
  sweep::Program Describe(const char *state)
  {
    sweep::Program p;
    p.name = "auditra";
    p.state = state;
    p.frame = [this]() -> CFrameWnd * { return app ? app->m_pFrame : nullptr; };
    p.settle = [this] {
      if (app && app->m_pView)
        Settle();
    };
    p.requests = [this] { return server.Requests().size(); };
    p.folders = {work};
    return p;
  }
  // The person's Go To Top or Go To Bottom, turn about (top: where the next
  // goes), its request held by the server's control line hold until the
  // control line others lets what follows be answered. Whether it went.
  bool PressMoveHeld(bool &top, const std::string &hold, const std::string &others)
  {
    if (!app || !app->m_pView || !MainWindowOpen() || Client().IsBusy())
      return false;
    NxUiDriver ui(Frame());
    const UINT move = top ? ID_GOTO_TOP : ID_GOTO_BOTTOM;
    if (!ui.ToolButtonEnabled(move))
      return false;
    top = !top;
    EXPECT_EQ("ok", server.Command(hold));
    const size_t sent = server.Requests().size();
    EXPECT_TRUE(ui.PressToolButton(move));
    server.WaitRequests(sent + 1);
    // What was held stays held until let go; the pick's own requests are answered.
    EXPECT_EQ("ok", server.Command(others));
    return true;
  }
  // The closed state's helpers.
  bool MainWindowOpen() { return app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd; }
  static bool SessionClosed()
  {
    CNxSession *session = ::GetSession();
    return !session || session->IsClosed();
  }
  bool ClientIdle()
  {
    return !app || !app->m_pView || (!Client().IsBusy() && Client().DeferredCount() == 0 && Client().QueueLength() == 0);
  }
  void Quit()
  {
    if (!app)
      return;
    if (MainWindowOpen())
      app->m_pMainWnd->DestroyWindow();
    // The program's end takes its other windows with it (a preview).
    for (CWnd *left : NxUiDriver::OpenWindows())
      if (left->m_hWnd)
        left->DestroyWindow();
    NxResetQueue();
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
  void Ends(sweep::Sweep &s)
  {
    // Exit ends the program: picked last, its effect is the window going.
    s.Ending(ID_APP_EXIT);
    // A new log file and another selection replace what the rest of the sweep looks at.
    s.Late(ID_LOGFILE_NEW);
    s.Late(ID_SELECTION_NEW);
    s.Late(ID_SELECTION_OPEN);
    // Unhide All and Default All have something to undo: a hidden column,
    // a column made wider, each through its own menu item.
    s.Before(ID_UNHIDE_ALL, [&s] { EXPECT_TRUE(s.PickPath("View > Hide / Unhide > Number")); });
    s.Before(ID_WIDTH_DEFAULT_ALL, [&s] {
      NxDialogScript script;
      script.Expect(IDD_COLUMN_WIDTH, [](NxDialogDriver &d) {
        d.Type(IDC_WIDTH_EDIT, "217");
        d.Click(IDOK);
      });
      EXPECT_TRUE(s.PickPath("View > Width > Number"));
    });
    // The width dialog's Default has a typed width to replace.
    s.BeforeButton(IDD_COLUMN_WIDTH, IDC_WIDTH_DEFAULT, [](CWnd *dialog) {
      NxUiDriver hands(dialog);
      hands.KeyIn(IDC_WIDTH_EDIT, VK_END);
      hands.Type("7");
    });
  }
};

TEST_F(AuditraSweep, LoggedIn)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  sweep::Sweep s(Describe("logged in"));
  Ends(s);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}

// Logged in, with a notice and a late answer under each dialog, box and
// pop-up menu the sweep meets. Before each pick the person moves to the
// top or the bottom of the log on the tool bar, and the server holds the
// answer; under each window it tells that another administrator changed
// the objects and lets the answer go. The objects' reload and the records
// wait while the window stands (the Selection Criterion dialogs list the
// objects, the view's menus its columns: nothing is taken from under
// them), and the status bar says so; both are taken in once the windows
// have closed (seen under the next window that stands alone, and at the
// end).
TEST_F(AuditraSweep, LoggedInWithANoticeAndALateAnswerUnderEachWindow)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  // The objects' reload is the store's load of them.
  auto loads = [this] {
    size_t n = 0;
    for (const std::string &subject : Subjects())
      n += subject == "load-conf-objects";
    return n;
  };
  ASSERT_GT(loads(), 0u) << "the start loads the objects by another request";
  auto firstNumber = [this] {
    const char *num = Client().GetRecord(0).GetField("num");
    return std::string(num ? num : "");
  };
  size_t pushed = 0;
  bool waiting = false;  // a notice waits for the windows
  bool held = false;     // the server holds the answer to the person's move
  bool top = true;       // where the next move goes
  // The status bar says that the server has answered while an answer to
  // the person's move waits, and that a change waits while only another
  // administrator's notice does.
  CString answerWord, noticeWord;
  NxAddLateWorkResources();
  answerWord.LoadString(IDS_LATE_ANSWER_WAITS);
  noticeWord.LoadString(IDS_LATE_NOTICE_WAITS);
  sweep::Program p = Describe("a notice and a late answer under each window");
  p.beforeEachPick = [&](UINT id) {
    // Printing waits for the records it prints: the answer held for good
    // would hold it for good.
    if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW)
      return;
    if (!PressMoveHeld(top, "holdall on", "holdall off"))
      return;
    held = true;
  };
  p.settle = [&] {
    if (!app || !app->m_pView)
      return;
    if (held && !NxModalStands()) {
      ASSERT_EQ("ok", server.Command("release"));
      held = false;
    }
    // Records answered under a window wait for it.
    PumpUntil([&] {
      return (!Client().IsBusy() && Client().DeferredCount() == 0 && Client().QueueLength() == 0) ||
             (NxModalStands() && (held || NxLateWorkWaits()));
    });
  };
  p.underEachWindow = [&] {
    if (waiting && NxModalsStanding() == 1 && !Client().IsBusy()) {
      // Every window that stood at the last notice has closed since (a
      // reload taken in while a request was out follows its answer).
      EXPECT_GT(loads(), pushed) << "the notice was not taken in once its windows closed";
      waiting = false;
    }
    const size_t before = loads();
    const std::string shown = firstNumber();
    const bool answering = held;
    ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
    if (held) {
      ASSERT_EQ("ok", server.Command("release"));
      held = false;
    }
    // The server's log is read once the notice and the answer are in (each
    // read takes it whole); a viewer that takes them in under the window
    // fails below after the bound.
    NxUiDriver::SettleUntil(
        [&] {
          return (NxLateWorkWaits() && (!answering || Client().DeferredCount() > 0)) ||
                 (answering && !Client().IsBusy());
        },
        2000);
    NxUiDriver::Settle();
    EXPECT_EQ(before, loads()) << "the viewer reloaded the objects under the window";
    EXPECT_EQ(shown, firstNumber()) << "the records changed under the window";
    // An answer waits while its records do (a stopped move's answer, or
    // one taken in under the client's own question, does not).
    const bool answerWaits = Client().DeferredCount() > 0;
    EXPECT_EQ(std::string(answerWaits ? answerWord : noticeWord), std::string(NxFrameDriver(Frame()).PaneText(0)))
        << "the status bar does not say what waits: " << (answerWaits ? "an answer" : "a notice");
    if (!waiting)
      pushed = before;
    waiting = true;
  };
  sweep::Sweep s(p);
  Ends(s);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
  if (waiting && app && app->m_pView) {
    Settle();
    EXPECT_GT(loads(), pushed) << "the last notice was not taken in";
  }
}

// Each pop-up menu a person opens on the log with the mouse: the column's
// menu, by a right-click on a column's heading or on a record, and by a
// double-click on a record (where no blocking is offered). Under each, one
// start each, the server tells that another administrator changed the
// objects, or closes the connection. The notice waits while the menu
// stands (it lists the columns) and is taken in once the menu has closed;
// the close is told once, and its OK ends the program, the window the
// click went to gone with it and touched no more.
TEST_F(AuditraSweep, ANoticeOrACloseUnderEachMenuOfTheMouse)
{
  auto loads = [this] {
    size_t n = 0;
    for (const std::string &subject : Subjects())
      n += subject == "load-conf-objects";
    return n;
  };
  const CPoint record(30, CNxColumnLayout::RowTop(0) + CNxColumnLayout::kRowHeight / 2);
  struct Way {
    const char *name;
    std::function<void(NxUiDriver &)> open;
  };
  const std::vector<Way> ways = {
      {"a right-click on the Source heading", [this](NxUiDriver &ui) { RightClickColumnHeader(ui, "src"); }},
      {"a right-click on a record", [this, record](NxUiDriver &ui) { ui.RightClick(View(), record); }},
      {"a double-click on a record", [this, record](NxUiDriver &ui) { ui.DoubleClick(View(), record); }},
  };
  for (const Way &way : ways) {
    for (const bool close : {false, true}) {
      SCOPED_TRACE(std::string(close ? "a close" : "a notice") + " under the menu of " + way.name);
      ASSERT_TRUE(StartAlice());
      Settle();
      ASSERT_GT(Client().FilledCount(), 0);
      const size_t before = loads();
      bool waited = false;
      sweep::DefaultBoxes said;
      {
        sweep::Popups menus;
        menus.underEach = [&] {
          // The program's messages run while the menu stands.
          NxPumpScope scope(NX_MSG_ALL, false);
          if (close) {
            ASSERT_EQ("ok", server.Command("close"));
            EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return said.Count() > 0; })) << "the close was not told";
            return;
          }
          ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
          waited = NxUiDriver::SettleUntil([&] { return NxLateWorkWaits(); });
          NxUiDriver::Settle();
          EXPECT_EQ(before, loads()) << "the viewer reloaded the objects under the menu";
        };
        NxUiDriver ui(Frame());
        ASSERT_NO_FATAL_FAILURE(way.open(ui));
        NxUiDriver::Settle();
        EXPECT_EQ(1u, menus.Count()) << "no menu opened";
      }
      if (close) {
        EXPECT_EQ(std::vector<std::string>{"Server is disconnected !"}, said.Texts());
        EXPECT_FALSE(MainWindowOpen()) << "the program went on with its connection closed";
      } else {
        EXPECT_TRUE(waited) << "the notice did not wait for the menu";
        EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return loads() > before; }))
            << "the notice was not taken in once the menu had closed";
        Settle();
        EXPECT_TRUE(MainWindowOpen());
        EXPECT_EQ(0u, said.Count()) << said.Texts().front();
      }
      Quit();
    }
  }
}

// A close under each drop-down menu of the menu bar, opened as a person
// opens it, one start each: the close is told once, and its OK ends the
// program, the menu left by the person after it.
TEST_F(AuditraSweep, ACloseUnderEachDropDownMenu)
{
  std::optional<sweep::DefaultBoxes> said;
  const size_t menus = sweep::UnderEachDropDownMenu(
      [&]() -> CFrameWnd * {
        if (!StartAlice())
          return nullptr;
        Settle();
        said.emplace();
        return Frame();
      },
      [&] {
        ASSERT_NO_FATAL_FAILURE(sweep::CloseAndSeeItTold([&] { return server.Command("close"); }, *said, 0));
      },
      [&] {
        NxUiDriver::Settle();
        EXPECT_EQ(std::vector<std::string>{"Server is disconnected !"}, said->Texts());
        EXPECT_FALSE(MainWindowOpen()) << "the program went on with its connection closed";
      },
      [&] {
        Quit();
        said.reset();
      });
  std::cout << menus << " drop-down menus, a close under each\n";
  EXPECT_GE(menus, 5u) << "the menu bar's drop-down menus were not all opened";
}

// A close under the box of each dialog reached from the column's menu
// (a right-click on a heading or a record, a double-click on a record) and
// from the drop-down menus, three loops deep: the menu, the dialog, and the
// box its OK shows. One start each. The close takes the box away with its
// dialog, is told once, and its OK ends the program; nothing of the gone
// window is touched as the loops unwind (the sanitizers see it), and the
// box does not stand again after the close.
TEST_F(AuditraSweep, ACloseUnderEachBoxOfEachDialogOfTheMenus)
{
  // The first record in the Source column.
  const auto sourceOfARecord = [this] {
    CAuditraColumnLayout *layout = View()->Layout();
    int left = 0;
    for (int i = 0; i < layout->FindColumn("src"); ++i)
      left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
    return CPoint(left + 10 - View()->GetScrollPosition().x, CNxColumnLayout::RowTop(0) + CNxColumnLayout::kRowHeight / 2);
  };
  struct Way {
    const char *name;
    UINT pick;  // the column menu's item, 0 for none
    std::function<void(NxUiDriver &)> open;
    UINT dialog;
    NxDialogScript::Step raise;  // what the person does in the dialog before OK
    const char *box;
    std::function<void(NxUiDriver &)> prepare = nullptr;  // what the person does first
  };
  const auto emptyFind = [](NxDialogDriver &d) { d.Type(1023, ""); };
  const auto tooWide = [](NxDialogDriver &d) { d.Type(IDC_WIDTH_EDIT, "9999"); };
  const auto noValue = [](NxDialogDriver &d) {
    auto *list = static_cast<CNxObjSelectListbox *>(d.Item(1108));
    for (int i = 0; i < list->GetCount(); ++i)
      if (list->GetCheck(i))
        d.ClickItem(1108, i, 2);  // its box unticked
  };
  const std::vector<Way> ways = {
      {"the Source heading's Find...", ID_COLUMN_FIND, [this](NxUiDriver &ui) { RightClickColumnHeader(ui, "src"); },
       150, emptyFind, "Value is required!"},
      {"the Source heading's Width...", ID_COLUMN_WIDTH, [this](NxUiDriver &ui) { RightClickColumnHeader(ui, "src"); },
       IDD_COLUMN_WIDTH, tooWide, "The width of a column is limited to 5000"},
      {"the Product heading's Selection...", ID_COLUMN_SELECTION,
       [this](NxUiDriver &ui) { RightClickColumnHeader(ui, "product"); }, 226, noValue, "An empty set is not valid!"},
      {"a record's Find...", ID_COLUMN_FIND,
       [&, this](NxUiDriver &ui) { ui.RightClick(View(), sourceOfARecord()); }, 150, emptyFind, "Value is required!"},
      {"a double-click's Find...", ID_COLUMN_FIND,
       [&, this](NxUiDriver &ui) { ui.DoubleClick(View(), sourceOfARecord()); }, 150, emptyFind,
       "Value is required!"},
      {"Edit > Find > Source", 0,
       [this](NxUiDriver &) { EXPECT_TRUE(sweep::PickMenuItem(Frame(), "Edit > Find > Source")); }, 150, emptyFind,
       "Value is required!"},
      {"File > Save As", 0, [this](NxUiDriver &) { EXPECT_TRUE(sweep::PickMenuItem(Frame(), "File > Save As")); },
       CLogFileDlg::IDD_SAVE,
       [](NxDialogDriver &d) { d.Type(CLogFileDlg::IDC_FILE_COMBO, "nx.vlog"); }, "Illegal Log File Name."},
      // In Active mode, addresses resolved, a record's double-click blocks
      // its connection: For, no hours.
      {"a double-click's Block Intruder", 0,
       [&, this](NxUiDriver &ui) { ui.DoubleClick(View(), sourceOfARecord()); }, 235,
       [](NxDialogDriver &d) {
         d.Click(1064);
         d.Click(1016);
         d.Type(1066, "");
       },
       "Please enter an integer.",
       [this](NxUiDriver &ui) {
         int ticked = -1;
         ASSERT_NO_FATAL_FAILURE(ActiveModeResolved(ui, ticked));
         NxUiDriver::Settle();
         Settle();
       }},
  };
  for (const Way &way : ways) {
    SCOPED_TRACE(std::string("a close under the box of ") + way.name);
    ASSERT_TRUE(StartAlice());
    Settle();
    ASSERT_GT(Client().FilledCount(), 0);
    if (way.prepare) {
      NxUiDriver ui(Frame());
      ASSERT_NO_FATAL_FAILURE(way.prepare(ui));
    }
    sweep::DefaultBoxes said;
    bool closed = false;
    said.underEach = [&] {
      if (closed)
        return;
      closed = true;
      // The program's messages run while the box stands.
      NxPumpScope scope(NX_MSG_ALL, false);
      ASSERT_EQ("ok", server.Command("close"));
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return said.Count() > 1; })) << "the close was not told";
      NxUiDriver::Settle();
    };
    {
      NxPopupMenuPicks menus;
      if (way.pick)
        menus.Pick(way.pick);
      NxDialogScript script;
      script.Expect(way.dialog, [&](NxDialogDriver &d) {
        way.raise(d);
        d.Click(IDOK);
      });
      NxUiDriver ui(Frame());
      ASSERT_NO_FATAL_FAILURE(way.open(ui));
      NxUiDriver::Settle();
      EXPECT_EQ(0u, script.Remaining()) << "the dialog did not open";
    }
    NxUiDriver::Settle();
    EXPECT_EQ((std::vector<std::string>{way.box, "Server is disconnected !"}), said.Texts());
    EXPECT_EQ(std::vector<std::string>{way.box}, said.TakenAway()) << "the box outlived its dialog's close";
    EXPECT_FALSE(MainWindowOpen()) << "the program went on with its connection closed";
    Quit();
  }
}

// The same, generated: every drop-down menu command, every item of the
// column's menu on a heading and on a record, and a record's double-click,
// each dialog it opens upset as a person upsets it (each field cleared, a
// number field given letters or too large a number, OK; OK as it stands),
// and a close under each box that raises, one start each. The box goes
// with its dialog, the close is told once and no box comes after it, and
// its OK ends the program.
TEST_F(AuditraSweep, ACloseUnderEachBoxOfEachDialogReached)
{
  // The first record in the Source column.
  const auto record = [this] {
    CAuditraColumnLayout *layout = View()->Layout();
    int left = 0;
    for (int i = 0; i < layout->FindColumn("src"); ++i)
      left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
    return CPoint(left + 10 - View()->GetScrollPosition().x, CNxColumnLayout::RowTop(0) + CNxColumnLayout::kRowHeight / 2);
  };
  sweep::CloseEachProgram program;
  program.start = [this]() -> CFrameWnd * {
    if (!StartAlice())
      return nullptr;
    Settle();
    return Frame();
  };
  program.frame = [this]() -> CFrameWnd * { return MainWindowOpen() ? Frame() : nullptr; };
  program.close = [this] { return server.Command("close"); };
  program.judge = [this] {
    NxUiDriver::Settle();
    EXPECT_FALSE(MainWindowOpen()) << "the program went on with its connection closed";
  };
  program.end = [this] { Quit(); };
  const std::vector<sweep::MenuOpener> openers = {
      {"a right-click on the Source heading", [this] {
         NxUiDriver ui(Frame());
         RightClickColumnHeader(ui, "src");
       }},
      {"a right-click on the Product heading", [this] {
         NxUiDriver ui(Frame());
         RightClickColumnHeader(ui, "product");
       }},
      {"a right-click on a record's Source", [this, record] { NxUiDriver(Frame()).RightClick(View(), record()); }},
      {"a double-click on a record's Source", [this, record] { NxUiDriver(Frame()).DoubleClick(View(), record()); }},
  };
  // In Active mode, addresses resolved, a record's double-click blocks its
  // connection.
  const std::vector<sweep::Reach> doubleClicks = {
      {"a double-click on a record's Source in Active mode", "a double-click in Active mode", [this, record] {
         NxUiDriver ui(Frame());
         int ticked = -1;
         ASSERT_NO_FATAL_FAILURE(ActiveModeResolved(ui, ticked));
         NxUiDriver::Settle();
         Settle();
         ui.DoubleClick(View(), record());
       }},
  };
  ASSERT_NE(nullptr, program.start());
  const std::vector<sweep::Reach> reaches = sweep::ReachesOf(program.frame, {ID_APP_EXIT}, openers, doubleClicks);
  Quit();
  const sweep::CloseEachCount count = sweep::CloseUnderEachBoxOfEachDialog(reaches, program);
  std::cout << count.reaches << " reaches, " << count.dialogs << " dialogs upset, a close under each of " << count.boxes
            << " boxes, " << count.starts << " starts\n";
  EXPECT_GE(count.boxes, 4u) << "the dialogs' boxes were not all reached";
}

TEST_F(AuditraSweep, LocalMode)
{
  ASSERT_TRUE(Start({"connect", "*local", "alice", "pw"}));
  Settle();
  sweep::Sweep s(Describe("local mode"));
  Ends(s);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}

// The closed state: the server closes the connection at the k-th request of
// one command, for every k of it and every command that talks to the
// server, one start each; the questions that follow are answered Yes first,
// and again No first when there was one. Each time the person is told once
// that the server is gone, no wait holds the program on the dead connection
// (the program ends, as for any lost connection), nothing asks about the
// server's answers after it, and no temporary file is left.
struct ClosedCommand {
  const char *name;
  // The person's steps: the command picked through the program's windows,
  // with the dialogs it opens answered.
  std::function<void(sweep::ClosedPerson &, NxUiDriver &)> pick;
  // What the person does first, on a connection that lasts (a mode to be
  // in, a row to click); its requests are not the command's.
  std::function<void(NxUiDriver &)> prepare = nullptr;
};

// Where prints and exports go, and the logs the commands read: a log a print
// and an export go through in a few requests each, another log for File >
// Open to open, the accounting log and the active-connections log.
struct ClosedSetting {
  std::string out, pdf, exported;
};

class AuditraClosedSweep : public AuditraSweep {
protected:
  ClosedSetting setting;
  void SetUp() override
  {
    AuditraSweep::SetUp();
    setting.out = reg.dir() + "/out";
    std::filesystem::create_directories(setting.out);
    setting.pdf = setting.out + "/log.pdf";
    setting.exported = setting.out + "/export.txt";
    ASSERT_EQ("ok", server.Command("log nx.log=120"));
    ASSERT_EQ("ok", server.Command("log old.log=30"));
    ASSERT_EQ("ok", server.Command("log nx.alog=30"));
    ASSERT_EQ("ok", server.Command("log nx.vlog=30"));
  }
  void TearDown() override
  {
    AuditraSweep::TearDown();
    AuditraReleaseBlockSettings();  // the settings live for one run
  }
  // Every command of the log viewer that talks to the server.
  std::vector<ClosedCommand> Commands()
  {
    const std::string pdf = setting.pdf, exported = setting.exported;
    return {
      {"Go To Bottom", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
       }},
      {"Find", [](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(150, [](NxDialogDriver &d) {
           d.Type(1023, "accept");
           d.Click(IDOK);
         });
         EXPECT_TRUE(ui.PickMenu(ID_FIND_ALL));
       }},
      {"Find number", [this](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(164, [](NxDialogDriver &d) {
           d.Type(1048, "90");
           d.Click(IDOK);
         });
         EXPECT_TRUE(ui.PickMenu(ID_FIND_FIRST + UINT(View()->Layout()->FindColumn("num"))));
       }},
      {"Print", [pdf](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(NX_IDD_PRINT, [pdf](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
         EXPECT_TRUE(ui.PickMenu(ID_FILE_PRINT));
       }},
      {"Print Preview", [this](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickMenu(ID_FILE_PRINT_PREVIEW));
         // Every sheet, then Close, while the connection lasts.
         for (int sheet = 0; sheet < 8 && !SessionClosed(); ++sheet)
           if (CPreviewView *preview = app && app->m_pView ? CPreviewView::NxActive(View()) : nullptr)
             NxUiDriver(preview).Click(NX_ID_PREVIEW_NEXT);
         if (CPreviewView *preview = app && app->m_pView ? CPreviewView::NxActive(View()) : nullptr)
           if (!SessionClosed())
             NxUiDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
       }},
      {"Export", [exported](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(NX_IDD_FILESAVE, [exported](NxDialogDriver &d) { d.ChooseFile(exported.c_str()); });
         EXPECT_TRUE(ui.PickMenu(ID_EXPORT));
       }},
      {"File > Open", [](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(CLogFileDlg::IDD_OPEN, [](NxDialogDriver &d) {
           // A log other than the one shown.
           auto *list = static_cast<CListBox *>(d.Item(CLogFileDlg::IDC_FILE_LIST));
           for (int i = 0; list && i < list->GetCount(); ++i) {
             CString name;
             list->GetText(i, name);
             if (name != "nx.log") {
               d.Select(CLogFileDlg::IDC_FILE_LIST, i);
               break;
             }
           }
           d.Click(IDOK);
         });
         EXPECT_TRUE(ui.PickMenu(ID_LOGFILE_OPEN));
       }},
      {"Account mode", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 1));
       }},
      {"Active mode", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
       }},
      {"Purge", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickMenu(ID_LOGFILE_PURGE));
       }},
      // Following the end of the log (Online), where Reload is greyed.
      {"New", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickMenu(ID_LOGFILE_NEW));
       },
       [](NxUiDriver &ui) {
         ASSERT_TRUE(ui.PickMenu(ID_ONLINE));
         ASSERT_TRUE(ui.MenuShows(ID_ONLINE).checked);
       }},
      // In Active mode, with the addresses resolved and a row clicked: the
      // dialog's OK sends the block and then the page again.
      {"Block Intruder", [](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(235, [](NxDialogDriver &d) { d.Click(IDOK); });
         EXPECT_TRUE(ui.PressToolButton(ID_BLOCK_INTRUDER));
       },
       [this](NxUiDriver &ui) {
         int ticked = -1;
         ASSERT_NO_FATAL_FAILURE(ActiveModeResolved(ui, ticked));
         ASSERT_EQ(1, ticked);
         NxUiDriver::Settle();
         ASSERT_GT(Client().FilledCount(), 0);
         ui.Click(View(), CPoint(30, CNxColumnLayout::RowTop(0) + CNxColumnLayout::kRowHeight / 2));
         ASSERT_NE(nullptr, View()->ClickedRecord().Set());
       }},
    };
  }
  // Starts the viewer logged in, and takes the command's first steps.
  void StartFor(const ClosedCommand &command)
  {
    ASSERT_TRUE(StartAlice());
    Settle();
    if (command.prepare) {
      NxUiDriver ui(Frame());
      ASSERT_NO_FATAL_FAILURE(command.prepare(ui));
      Settle();
    }
  }
  // What a person checks after the close: told once that the server is
  // gone, asked nothing about it afterwards, and no temporary left.
  void CheckTheEnd(sweep::ClosedPerson &person)
  {
    const std::string disconnected = "Server is disconnected !";
    const auto &said = person.Boxes();
    size_t told = 0, at = said.size();
    for (size_t i = 0; i < said.size(); ++i)
      if (said[i].rfind(disconnected + "\t", 0) == 0 && told++ == 0)
        at = i;
    EXPECT_EQ(1u, told) << "the person was told of the lost connection " << told << " times";
    // A question the close took back was asked before it, and answered by it.
    for (size_t i = at + 1; i < said.size(); ++i) {
      if (said[i].find("\tTaken back") == std::string::npos) {
        EXPECT_EQ(std::string::npos, said[i].find("Slow response")) << "asked about a closed connection: " << said[i];
      }
    }
  }
  void CheckNothingLeft(sweep::ClosedPerson &person)
  {
    for (const std::string &fault : person.Faults())
      ADD_FAILURE() << fault;
    for (const std::string &folder : {setting.out, work})
      for (const std::string &left : sweep::TemporariesUnder(folder))
        ADD_FAILURE() << "left behind: " << left;
    std::error_code ec;
    std::filesystem::remove(setting.pdf, ec);
    std::filesystem::remove(setting.exported, ec);
  }
};

TEST_F(AuditraClosedSweep, ClosedAtEachRequestOfEachCommand)
{
  size_t starts = 0;
  for (const ClosedCommand &command : Commands()) {
    int requests = -1;  // the command's, once a k beyond them was reached
    for (int k = 1; k <= 12 && requests < 0; ++k) {
      for (sweep::FirstAnswer first : {sweep::FirstAnswer::Yes, sweep::FirstAnswer::No}) {
        const bool yes = first == sweep::FirstAnswer::Yes;
        SCOPED_TRACE(std::string(command.name) + ", closed at its request " + std::to_string(k) + ", " +
                     (yes ? "Yes first" : "No first"));
        ASSERT_NO_FATAL_FAILURE(StartFor(command));
        ++starts;
        int questions = 0;
        {
          sweep::ClosedPerson person(clock, first, [] { return SessionClosed(); });
          NxUiDriver ui(Frame());
          const size_t from = server.Requests().size();
          ASSERT_EQ("ok", server.Command("rule subject=* skip=" + std::to_string(k - 1) + " mode=close"));
          command.pick(person, ui);
          NxUiDriver::SettleUntil([&] { return SessionClosed() || ClientIdle(); });
          const size_t sent = server.Requests().size() - from;
          if (sent < size_t(k)) {
            // The command was done before its k-th request (or, answered
            // No first, the person declined it before it sent as much).
            if (yes)
              requests = int(sent);
            EXPECT_FALSE(SessionClosed());
            EXPECT_TRUE(MainWindowOpen());
          } else {
            EXPECT_TRUE(person.WaitUntil([&] { return !MainWindowOpen(); }))
                << "the program went on with its connection closed";
            CheckTheEnd(person);
          }
          CheckNothingLeft(person);
          for (const std::string &line : person.Boxes())
            std::cout << command.name << " k=" << k << (yes ? " yes-first" : " no-first") << ": " << line << "\n";
          questions = person.Questions();
        }
        Quit();
        ASSERT_EQ("ok", server.Command("clear-rules"));
        // Without a question the order of the answers changes nothing.
        if (questions == 0)
          break;
      }
    }
    EXPECT_GE(requests, 1) << command.name << " sent nothing, or more than the sweep closes";
    std::cout << command.name << ": each of its " << requests << " requests closed the connection once\n";
  }
  std::cout << starts << " starts\n";
}

// The start closed at each of its requests: the login's loads, the
// subscription to changes of the objects, the opening of the log and the
// first page's requests, learnt from the server's log of one start, one
// start each; and closed right after the answer to each, from the
// subscription on. Each time the person is told once that the server is gone
// (in the login's words while the objects load), and the program ends
// without touching what the close took away: the main window closes, or
// the start says it failed.
TEST_F(AuditraClosedSweep, ClosedAtEachRequestOfTheStart)
{
  ASSERT_EQ("ok", server.Command("clear-requests"));
  size_t requests = 0;
  {
    sweep::DefaultBoxes said;
    ASSERT_TRUE(StartAlice());
    Settle();
    requests = sweep::CommandCount(server.Requests());
    EXPECT_EQ(0u, said.Count()) << "the start said: " << said.Texts().front();
  }
  std::vector<std::string> subjects;
  for (const std::string &subject : Subjects())
    if (!subject.empty())
      subjects.push_back(subject);
  Quit();
  // Closed right after an answer too, from the subscription on (a rule's
  // own answer to an objects load holds no objects, which no close says).
  const size_t subscription =
      size_t(std::find(subjects.begin(), subjects.end(), "register-service") - subjects.begin()) + 1;
  EXPECT_LE(subscription, subjects.size()) << "the start subscribed to no changes";
  for (const std::string mode : {"close", "closeafter"})
  for (size_t k = mode == "close" ? 1 : subscription; k <= requests; ++k) {
    SCOPED_TRACE("the start, closed " + std::string(mode == "close" ? "at" : "right after the answer to") +
                 " its request " + std::to_string(k) + " (" +
                 (k <= subjects.size() ? subjects[k - 1] : std::string("?")) + ")");
    ASSERT_EQ("ok", server.Command("clear-requests"));
    {
      // Until the login is done the program's session is its own: a wait
      // then is for an answer on its way, not on a closed connection.
      sweep::ClosedPerson person(clock, sweep::FirstAnswer::Yes, [] {
        CNxSession *session = ::GetSession();
        return session && session->IsClosed();
      });
      ASSERT_EQ("ok", server.Command("rule subject=* skip=" + std::to_string(k - 1) + " mode=" + mode));
      // A start that failed ends the program; one that went through ends
      // it once the close is seen.
      if (StartAlice()) {
        EXPECT_TRUE(person.WaitUntil([&] { return !MainWindowOpen(); }))
            << "the program went on with its connection closed";
      }
      const auto &said = person.Boxes();
      EXPECT_EQ(1u, said.size()) << "the person was told " << said.size() << " things of the close";
      if (!said.empty()) {
        const std::string first = said[0].substr(0, said[0].find('\t'));
        EXPECT_TRUE(first == "Server is disconnected !" || first == kClosedText) << "told: " << first;
      }
      CheckNothingLeft(person);
      for (const std::string &line : said)
        std::cout << "the start k=" << k << ": " << line << "\n";
    }
    Quit();
    ASSERT_EQ("ok", server.Command("clear-rules"));
  }
  std::cout << "the start: each of its " << requests << " requests closed the connection once\n";
}

// The start's unanswered state: the server answers nothing from one
// request of the start on (each of the login's three messages, then each
// request the start waits on before the main window shows, up to the
// log's opening, learnt from the server's log of one start), one start
// each, until the person is told. The person waits as a person does (the
// clock runs on through the request's time-out) and is told first that
// the server did not answer. Then, as the program's start has it: a silent
// login asks for the login again, and the person's OK starts the viewer; a
// silent load of the objects ends the start, and so does an unopened log,
// said to be unsupported: with a failure status and nothing left written;
// a start that goes on leaves a viewer whose Reload or Go To Top goes out
// and is answered.
TEST_F(AuditraClosedSweep, AnswerThatNeverComesAtEachRequestOfTheStart)
{
  std::vector<std::string> packets;
  {
    ASSERT_EQ("ok", server.Command("clear-requests"));
    sweep::DefaultBoxes said;
    ASSERT_TRUE(StartAlice());
    for (const auto &r : server.Requests())
      packets.push_back(r.second);
    EXPECT_EQ(0u, said.Count()) << "the start said: " << said.Texts().front();
    Quit();
  }
  // Up to the log's opening: what follows it is the record client's first
  // page, sent as the window shows, which waits by the client's own
  // time-out and question as every later page does; the commands'
  // unanswered state holds that (Reload asks for the same page).
  size_t logins = 0, commands = 0;
  const std::vector<sweep::SilentStep> steps = sweep::SilentStepsOfTheStart(packets, "log-init", &logins, &commands);
  ASSERT_EQ(3u, logins) << "the login's messages were not seen";
  ASSERT_GE(commands, 5u) << "the start's loads, subscription and log were not seen";
  ASSERT_EQ("log-init", steps.back().subject) << "the log was not opened";
  size_t ended = 0, wentOn = 0;
  for (const sweep::SilentStep &step : steps) {
    SCOPED_TRACE(step.name + ", its answer never comes");
    ASSERT_EQ("ok", server.Command("clear-requests"));
    BOOL started = FALSE;
    {
      sweep::SilentServer silence(clock, server, step.silence, step.answer);
      silence.WaitsWhen([&] { return server.Requests().size() >= step.packet; });
      sweep::ClosedPerson &person = silence.Person();
      person.Answer(NX_IDD_VIEWER_LOGIN, [](NxDialogDriver &d) {
        d.Type(NX_IDC_LOGIN_PASSWORD, kAlicePw.c_str());
        d.Click(IDOK);
      });
      ASSERT_TRUE(silence.Start());
      started = StartAlice();
      if (started)
        person.WaitUntil([&] { return ClientIdle(); });
      EXPECT_FALSE(silence.Silent()) << "the person was never told";
      for (const std::string &line : person.Boxes())
        std::cout << step.name << " unanswered: " << line << "\n";
      ASSERT_FALSE(person.Boxes().empty());
      EXPECT_EQ("No response from server!", person.Boxes()[0].substr(0, person.Boxes()[0].find('\t')));
      // Then nothing more, but the word that the viewer ends without the
      // log the server did not open.
      CString unsupported;
      unsupported.LoadString(193);
      std::vector<std::string> expected = {person.Boxes()[0]};
      if (step.subject == "log-init")
        expected.push_back(std::string(unsupported.GetString()) + "\tOK");
      EXPECT_EQ(expected, person.Boxes()) << "the person was told other things";
      CheckNothingLeft(person);
    }
    ASSERT_EQ("ok", server.Command(step.answer));  // for a start that told nothing
    if (!started || !MainWindowOpen()) {
      ++ended;
      if (MainWindowOpen())
        app->m_pMainWnd->DestroyWindow();
      NxResetQueue();
      EXPECT_NE(0, app->ExitInstance()) << "a start that failed ends with status 0";
      app.reset();
      NxResetQueue();
      continue;
    }
    ++wentOn;
    {
      sweep::DefaultBoxes said;
      NxUiDriver ui(Frame());
      const size_t from = server.Requests().size();
      const UINT next = ui.ToolButtonEnabled(ID_RELOAD) ? ID_RELOAD : ID_GOTO_TOP;
      ASSERT_TRUE(ui.PressToolButton(next)) << "neither Reload nor Go To Top is on after the lost answer";
      Settle();
      EXPECT_GT(server.Requests().size(), from) << (next == ID_RELOAD ? "Reload" : "Go To Top") << " sent nothing";
      EXPECT_GT(Client().FilledCount(), 0) << "no records after the next command";
      EXPECT_EQ(0u, said.Count()) << "the next command said: " << said.Texts().front();
    }
    Quit();
  }
  std::cout << "the start: " << steps.size() << " requests unanswered once, " << ended << " ended, " << wentOn
            << " went on\n";
  EXPECT_GT(ended, 0u);
  EXPECT_GT(wentOn, 0u);
}

// The unanswered state: from the moment a command is picked the server
// answers no log request, for every command that talks to the server, one
// start each. The person stops the request that waits (the slow answer's
// question answered Yes) and is told once that the stop went unanswered;
// from then on nothing waits for the lost request, and the server answers
// again. The box names what was given up: of a command that changes the
// server's logs or blocks, that whether the server did it is not known; and
// the way back to the records it names is a button that acts. The next
// command goes out and is answered, and what the window shows is the log
// the server has open: the title names it, the mode box is its mode, and
// the records are its own.
TEST_F(AuditraClosedSweep, AnswerThatNeverComesAtEachCommand)
{
  const std::string told = "The server has not answered the request to stop ";
  const std::set<std::string> changing = {"Purge", "New", "Block Intruder"};
  // The export's wait is not the record client's: it ends its own way, at
  // the slow answer's question answered Yes.
  const std::map<std::string, std::string> ownWaits = {{"Export", "Slow response from server. Abort?"}};
  // The log the page's records come from, told apart by what its records
  // hold and by how many there are (the last record's number at the end).
  auto logOfRecords = [this](NxUiDriver &ui) -> std::string {
    const int filled = Client().FilledCount();
    if (filled == 0)
      return "no records";
    bool connections = true, accounts = true;
    for (int i = 0; i < filled; ++i) {
      const char *type = Client().GetRecord(i).GetField("type");
      connections = connections && Client().GetRecord(i).GetField("conn_id");
      accounts = accounts && type && !strcmp(type, "account");
    }
    if (connections)
      return "nx.vlog";
    if (accounts)
      return "nx.alog";
    EXPECT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
    Settle();
    const int last = Client().FilledCount();
    const std::string num = last > 0 ? Num(last - 1) : "-";
    return num == "119" ? "nx.log" : num == "29" ? "old.log" : "a log ending at " + num;
  };
  for (const ClosedCommand &command : Commands()) {
    SCOPED_TRACE(std::string(command.name) + ", its answer never comes");
    ASSERT_NO_FATAL_FAILURE(StartFor(command));
    std::string toldText;  // the box that gave the request up
    {
      // While the server is silent and the viewer waits on it (a record
      // request out, a window of a wait open) the person waits: the clock
      // runs on until something falls due (past every time-out it is a
      // fault), and every question is answered Yes. What the server still
      // answers (the list of logs) is waited for as it comes. Once the
      // person is told, the server answers again (the lost request stays
      // unanswered).
      bool silent = true;
      auto waitsOnSilence = [&] {
        return silent && ((app && app->m_pView && Client().IsBusy()) || NxUiDriver::OpenWindows().size() > 1);
      };
      sweep::ClosedPerson person(clock, sweep::FirstAnswer::AlwaysYes, waitsOnSilence);
      const auto own = ownWaits.find(command.name);
      const std::string ends = own != ownWaits.end() ? own->second : told;
      person.OnBox([&](const std::string &text) {
        if (text.rfind(told, 0) == 0)
          toldText = text;
        if (silent && text.rfind(ends, 0) == 0) {
          EXPECT_EQ("ok", server.Command("logfault"));
          silent = false;
        }
      });
      NxUiDriver ui(Frame());
      ASSERT_EQ("ok", server.Command("logfault mode=none"));
      // While the viewer waits the person opens each menu of the menu bar
      // (all greyed then); once the wait is over each item shows as its
      // handlers say.
      int menusOpened = 0;
      person.WhileWaiting([&] {
        if (MainWindowOpen())
          sweep::OpenEachMenu(Frame()), ++menusOpened;
      });
      command.pick(person, ui);
      EXPECT_TRUE(person.WaitUntil([&] { return !silent; })) << "the person was never told";
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return ClientIdle(); })) << "the viewer still waits for the lost request";
      person.WhileWaiting(nullptr);
      EXPECT_GT(menusOpened, 0) << "no wait held the viewer";
      if (MainWindowOpen())
        for (const std::string &item : sweep::MenuItemsUnlikeTheirHandlers(Frame()))
          ADD_FAILURE() << "after the wait: " << item;
      size_t toldTimes = 0, endedTimes = 0;
      for (const std::string &line : person.Boxes()) {
        toldTimes += line.rfind(told, 0) == 0;
        endedTimes += line.rfind(ends, 0) == 0;
        std::cout << command.name << " unanswered: " << line << "\n";
      }
      EXPECT_EQ(1u, endedTimes) << "the person was told " << endedTimes << " times: " << ends;
      if (own != ownWaits.end()) {
        EXPECT_EQ(0u, toldTimes) << "a wait of its own said the record request's stop went unanswered";
      }
      CheckNothingLeft(person);
    }
    ASSERT_EQ("ok", server.Command("logfault"));  // for a command that told nothing
    ASSERT_TRUE(MainWindowOpen());
    if (!toldText.empty()) {
      const std::string notKnown = "whether the server did it is not known";
      EXPECT_EQ(changing.count(command.name) != 0, toldText.find(notKnown) != std::string::npos)
          << "what became of the command is not said as it is: " << toldText;
      UINT way = 0;
      if (toldText.find("Reload gets the records again") != std::string::npos)
        way = ID_RELOAD;
      else if (toldText.find("Go To Bottom gets the records again") != std::string::npos)
        way = ID_GOTO_BOTTOM;
      EXPECT_NE(0u, way) << "no way back to the records is named: " << toldText;
      NxUiDriver ui(Frame());
      NxUiDriver::Settle();
      EXPECT_TRUE(way == 0 || ui.ToolButtonEnabled(way)) << "the box names a greyed button: " << toldText;
    }
    {
      sweep::DefaultBoxes said;
      NxUiDriver ui(Frame());
      const size_t from = server.Requests().size();
      const UINT next = ui.ToolButtonEnabled(ID_RELOAD) ? ID_RELOAD : ID_GOTO_TOP;
      ASSERT_TRUE(ui.PressToolButton(next));
      Settle();
      EXPECT_GT(server.Requests().size(), from) << (next == ID_RELOAD ? "Reload" : "Go To Top") << " sent nothing";
      CString title;
      Frame()->GetWindowText(title);
      const std::string text = title.GetString();
      const size_t open = text.rfind('['), close = text.rfind(']');
      ASSERT_TRUE(open != std::string::npos && close != std::string::npos && open < close) << text;
      const std::string shown = text.substr(open + 1, close - open - 1);
      const int mode = shown == "nx.vlog" ? 2 : shown.size() > 5 && shown.substr(shown.size() - 5) == ".alog" ? 1 : 0;
      EXPECT_EQ(mode, Frame()->m_modeCombo.GetCurSel()) << "the mode box is not the mode of " << shown;
      EXPECT_EQ(shown, logOfRecords(ui)) << "the records are not those of the log the title names";
      for (const std::string &line : said.Texts())
        std::cout << command.name << " afterwards: " << line << "\n";
      EXPECT_EQ(0u, said.Count()) << "the next command said: " << said.Texts().front();
      std::cout << command.name << ": the window shows " << shown << " after the lost request\n";
    }
    Quit();
  }
}

// The close while a question stands: the send time-out is short, the server
// holds every answer, and the command's wait asks "Slow response from
// server. Abort?"; while that question stands the server closes the
// connection. The close ends the question with its wait: the person is told
// once that the server is gone, the question does not stay for an answer,
// and whichever answer the person would have given after the close, the
// program ends without touching what the close took away.
TEST_F(AuditraClosedSweep, ClosedWhileTheQuestionOfAHeldAnswerStands)
{
  // The selection files' send time-out, as a person shortens it.
  for (const char *file : {"logview.nx", "logaccount.nx", "logactive.nx"}) {
    const std::string path = work + "/" + file;
    std::ifstream in(path);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t at = text.find(":send_timeout (120000)");
    ASSERT_NE(std::string::npos, at) << file;
    text.replace(at, std::strlen(":send_timeout (120000)"), ":send_timeout (3000)");
    std::ofstream(path, std::ios::trunc) << text;
  }
  std::vector<std::string> asked, notAsked;
  for (const ClosedCommand &command : Commands()) {
    for (sweep::FirstAnswer first : {sweep::FirstAnswer::Yes, sweep::FirstAnswer::No}) {
      const bool yes = first == sweep::FirstAnswer::Yes;
      SCOPED_TRACE(std::string(command.name) + ", closed while its question stood, " + (yes ? "Yes" : "No"));
      ASSERT_NO_FATAL_FAILURE(StartFor(command));
      ASSERT_EQ(3000u, View()->GetSendTimeout());
      int stood = 0;
      {
        sweep::ClosedPerson person(clock, first, [] { return SessionClosed(); });
        person.HoldQuestionUntilClosed(
            [](const std::string &text) { return text == "Slow response from server. Abort?"; },
            [this] { EXPECT_EQ("ok", server.Command("close")); }, [this] { return !MainWindowOpen(); });
        NxUiDriver ui(Frame());
        ASSERT_EQ("ok", server.Command("holdall on"));
        command.pick(person, ui);
        person.WaitUntil([&] { return SessionClosed() && !MainWindowOpen(); });
        stood = person.QuestionsStood();
        if (stood > 0) {
          EXPECT_FALSE(MainWindowOpen()) << "the program went on with its connection closed";
          CheckTheEnd(person);
        } else if (yes) {
          // A wait of the session's own (the list of logs) that asks no
          // question: it ends by its own time-out and says so.
          EXPECT_TRUE(MainWindowOpen());
          EXPECT_FALSE(person.Boxes().empty()) << command.name << " waited without a word";
          notAsked.push_back(command.name);
        }
        CheckNothingLeft(person);
        for (const std::string &line : person.Boxes())
          std::cout << command.name << (yes ? " yes" : " no") << ": " << line << "\n";
      }
      ASSERT_EQ("ok", server.Command("holdall off"));
      ASSERT_EQ("ok", server.Command("release"));
      Quit();
      if (stood == 0)
        break;
      if (yes)
        asked.push_back(command.name);
    }
  }
  // Every command that waits on the server for records asks about a slow
  // answer, and each one's row was taken; File > Open's list of logs is a
  // wait of the session's own, with its own time-out.
  EXPECT_EQ(Commands().size(), asked.size() + notAsked.size());
  EXPECT_EQ(std::vector<std::string>{"File > Open"}, notAsked);
  for (const std::string &name : asked)
    std::cout << name << ": closed while its question stood\n";
}

// The slow answer's question answered No, as a person who waits on for the
// answer; every other box goes to the service before it (the sweep's).
class WaitOnForTheAnswer : public NxMessageBoxService {
public:
  WaitOnForTheAnswer() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
  ~WaitOnForTheAnswer() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *caption, UINT type) override
  {
    if (text && std::string(text) == "Slow response from server. Abort?") {
      ++asked;
      return IDNO;
    }
    return m_prev ? m_prev->Show(text, caption, type) : NxDefaultButton(type);
  }
  int asked = 0;

private:
  NxMessageBoxService *m_prev;
};

// Logged in, with a late refusal under each dialog, box and pop-up menu the
// sweep meets. Before each pick the person moves to the top or the bottom
// of the log on the tool bar; the server holds its answer, a refusal, the
// request's time passes and the person, asked whether to stop it, waits
// on. Under the next window the refusal is let go. The records stay as
// they are under the window; the refusal is told once, with the server's
// words and the move it refused, over the window or once it has closed,
// and each window still does what its buttons say.
TEST_F(AuditraSweep, LoggedInWithALateRefusalUnderEachWindow)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  auto firstNumber = [this] {
    const char *num = Client().GetRecord(0).GetField("num");
    return std::string(num ? num : "");
  };
  sweep::LateRefusals refusals("Log file locked by the auditor");
  bool held = false;     // the server holds the refusal of the person's move
  bool top = true;       // where the next move goes
  int waitedOn = 0;      // the slow answer's questions the person answered No
  auto letGo = [&] {
    refusals.LetGo(sweep::WhatStandsInFront(), sweep::SweepBoxTexts().size());
    ASSERT_EQ("ok", server.Command("release"));
    held = false;
  };
  sweep::Program p = Describe("a late refusal under each window");
  p.beforeEachPick = [&](UINT id) {
    if (held || NxModalStands())
      return;
    // The last refusal was told by now.
    refusals.Judge(sweep::SweepBoxTexts());
    // Printing waits for the records it prints, and the end ends.
    if (id == ID_FILE_PRINT || id == ID_FILE_PRINT_PREVIEW || id == ID_APP_EXIT)
      return;
    if (!PressMoveHeld(top, "logfault error=Log%20file%20locked%20by%20the%20auditor mode=hold", "logfault"))
      return;
    {
      WaitOnForTheAnswer person;
      clock.Advance(View()->GetSendTimeout() + 1);
      NxUiDriver::SettleUntil([&] { return person.asked > 0; }, 2000);
      EXPECT_EQ(1, person.asked) << "the move's time passed without a question";
      waitedOn += person.asked;
    }
    EXPECT_TRUE(Client().IsBusy()) << "the move waited on for is no longer awaited";
    held = true;
  };
  p.settle = [&] {
    if (!app || !app->m_pView)
      return;
    // Under a window (the refusal's own box among them) what is out waits for it.
    if (NxModalStands()) {
      NxUiDriver::Settle();
      return;
    }
    // A pick that opened no window: the refusal comes with none standing.
    if (held)
      letGo();
    Settle();
  };
  p.underEachWindow = [&] {
    if (!held)
      return;
    const std::string shown = firstNumber();
    letGo();
    // Told over the window, or held until it closes: either way read by then.
    NxUiDriver::SettleUntil(
        [&] { return refusals.Told(sweep::SweepBoxTexts()) || (NxLateWorkWaits() && Client().DeferredCount() > 0); },
        2000);
    NxUiDriver::Settle();
    EXPECT_EQ(shown, firstNumber()) << "the records changed under the window";
  };
  sweep::Sweep s(p);
  Ends(s);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
  refusals.Judge(s.Boxes().Texts());
  for (const std::string &fault : refusals.Faults())
    ADD_FAILURE() << fault;
  std::cout << refusals.LetGoCount() << " refusals let go late, " << refusals.UnderWindows() << " under a window, "
            << waitedOn << " waited on past the question\n";
  EXPECT_GE(refusals.UnderWindows(), 3u) << "the refusals did not come under the windows";
}

// The refused state: the server refuses the k-th request of one command
// with a reason, for every k of it and every command that talks to the
// server, one start each; each request is refused as the server refuses
// it: a log request in the notification that answers it, another in its
// reply. Whatever the request, the person is told what was refused with
// the server's words, in one box, never the words alone nor "Unknown
// error."; the viewer stays, and its next move goes out and is answered.
TEST_F(AuditraClosedSweep, RefusedAtEachRequestOfEachCommand)
{
  const std::string reason = "Busy now";
  // A request as the server's log holds it: its subject and, of a log
  // request, its user event; whether it asks for no answer.
  struct Sent {
    std::string subject, event;
    bool noReply = false;
  };
  auto read = [](const std::string &text) {
    Sent sent;
    if (NxSet *request = nxset_from_string(text.c_str())) {
      nxset_addref(request);
      NxSet *subject = request->Find(NxAtom("subject"));
      NxSet *noReply = request->Find(NxAtom("no-reply"));
      NxSet *body = request->Find(NxAtom("body"));
      NxSet *event = body ? body->Find(NxAtom("user_event")) : nullptr;
      sent.subject = subject ? subject->Name().Text() : "";
      sent.event = event ? event->Name().Text() : "";
      sent.noReply = noReply && !strcmp(noReply->Name().Text(), "true");
      nxset_release(request);
    }
    return sent;
  };
  size_t starts = 0, refusals = 0;
  std::vector<std::string> faults;
  for (const ClosedCommand &command : Commands()) {
    // One run as it goes when every answer comes: its requests.
    std::vector<Sent> requests;
    {
      ASSERT_NO_FATAL_FAILURE(StartFor(command));
      ++starts;
      sweep::ClosedPerson person(clock, sweep::FirstAnswer::AlwaysYes, [] { return false; });
      NxUiDriver ui(Frame());
      const size_t from = server.Requests().size();
      command.pick(person, ui);
      NxUiDriver::SettleUntil([&] { return !MainWindowOpen() || ClientIdle(); });
      const auto log = server.Requests();
      for (size_t i = from; i < log.size(); ++i)
        requests.push_back(read(log[i].second));
      Quit();
    }
    ASSERT_FALSE(requests.empty()) << command.name << " sent nothing";
    for (size_t k = 0; k < requests.size(); ++k) {
      const Sent &refused = requests[k];
      // How many of the same kind went before it: a log request's refusal
      // reaches the first of its event, another's is counted by subject.
      size_t before = 0;
      for (size_t i = 0; i < k; ++i)
        before += refused.subject == "move-and-get-records" ? requests[i].event == refused.event
                                                             : requests[i].subject == refused.subject;
      // A request that asks for no answer gets no refusal (but a log
      // request, answered by notifications), nor does one after the first
      // of its event.
      const bool log = refused.subject == "move-and-get-records";
      if ((refused.noReply && !log) || (log && before > 0))
        continue;
      const std::string where = std::string(command.name) + ", refused at its request " + std::to_string(k + 1) + " (" +
                                refused.subject + (log ? " " + refused.event : std::string()) + ")";
      SCOPED_TRACE(where);
      ASSERT_NO_FATAL_FAILURE(StartFor(command));
      ++starts;
      ++refusals;
      std::vector<std::string> said;
      {
        sweep::ClosedPerson person(clock, sweep::FirstAnswer::AlwaysYes, [] { return false; });
        // The log's refusal holds for every request of the event: once it
        // is told the server answers them again, so that only the first is
        // refused (the next goes out after the refusal's answer).
        person.OnBox([&](const std::string &text) {
          if (log && text.find(reason) != std::string::npos)
            EXPECT_EQ("ok", server.Command("logfault"));
        });
        NxUiDriver ui(Frame());
        ASSERT_EQ("ok", server.Command(log ? "logfault error=Busy%20now event=" + refused.event
                                           : "rule subject=" + refused.subject + " skip=" + std::to_string(before) +
                                                 " status=error code=9 errtext=Busy%20now"));
        command.pick(person, ui);
        NxUiDriver::SettleUntil([&] { return !MainWindowOpen() || ClientIdle(); });
        for (const std::string &box : person.Boxes())
          said.push_back(box.substr(0, box.find('\t')));
        for (const std::string &line : said)
          std::cout << where << ": " << line << "\n";
        if (!sweep::SaysWord(said, reason))
          faults.push_back(where + ": the server's words were never shown");
        for (const std::string &fault : sweep::JudgeRefusalBox(said, reason))
          faults.push_back(where + ": " + fault);
        for (const std::string &box : said)
          if (box.find("Unknown error.") != std::string::npos)
            faults.push_back(where + ": said \"" + box + "\"");
        CheckNothingLeft(person);
      }
      ASSERT_EQ("ok", server.Command("clear-rules"));
      ASSERT_EQ("ok", server.Command("logfault"));
      if (MainWindowOpen()) {
        // The viewer goes on: its next move goes out and is answered.
        sweep::DefaultBoxes after;
        NxUiDriver ui(Frame());
        const size_t from = server.Requests().size();
        const UINT next = ui.ToolButtonEnabled(ID_RELOAD) ? ID_RELOAD : ID_GOTO_TOP;
        EXPECT_TRUE(ui.PressToolButton(next)) << "neither Reload nor Go To Top is on after the refusal";
        NxUiDriver::SettleUntil([&] { return ClientIdle(); });
        EXPECT_TRUE(ClientIdle()) << "the next move was never answered";
        EXPECT_GT(server.Requests().size(), from) << "the next move sent nothing";
        EXPECT_EQ(0u, after.Count()) << "the next move said: " << after.Texts().front();
      } else {
        faults.push_back(where + ": the viewer ended");
      }
      Quit();
    }
    std::cout << command.name << ": " << requests.size() << " requests\n";
  }
  std::cout << starts << " starts, " << refusals << " refusals\n";
  for (const std::string &fault : faults)
    ADD_FAILURE() << fault;
}

}  // namespace
