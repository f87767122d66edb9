// An end signal while a box of a lost connection is up: "Server is
// disconnected !", the box that says where the unsaved work went, the
// folder dialog asked when no folder took it, and the boxes after a chosen
// folder. The rows come from the boxes the editor shows: the parent runs
// the close once for each way a person can go through it (the recovery
// folder takes the work; no folder takes it, a chosen one does not, room
// is made and it does; the folder dialog cancelled), records each box and
// dialog in order, and then runs a child per box that sends no answer to
// it but takes the signal while it is up. Judged by data: the program ends
// its own way (no forced end), every folder that holds the work is named on
// standard error or in a box the person read, and holds the added rule;
// nothing is said to be kept where it is not; work no folder holds is said
// to be lost.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/takebackbox.h"
#include "platform/qt/controls.h"
#include "platform/qt/filedlg.h"
#include "platform/test/dialogscript.h"
#include "netobj/res/rwnetobjres.h"
#include "rules/unanswered.h"
#include "rules/addobjdlg.h"
#include "rules/awaitedchanges.h"
#include "rules/removeobjdlg.h"
#include "rules/rulesdoc.h"
#include "shell/mainfrm.h"
#include "rules/rulesview.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "tests/support/endrows.h"

namespace {

constexpr char kCloseRowVariable[] = "NX_END_CLOSE_ROW";  // "WAY BOXES K"
constexpr char kClosedRemovalVariable[] = "NX_END_CLOSED_REMOVAL_ROW";  // the row's index
constexpr char kLateAtExitVariable[] = "NX_END_LATE_AT_EXIT";  // "1": the child of the late answer at Exit
// The child of the signal while the wizard waits: the file its standard
// error goes to.
constexpr char kWizardWaitVariable[] = "NX_END_WIZARD_WAIT";
constexpr off_t kNoRoom = 8192;                           // smaller than the copy's objects file

// How the person goes through the close: the recovery folder takes the
// work; or no file can grow (a full disk), a chosen folder does not take
// it, room is made and the chosen folder does; or the folder dialog is
// cancelled.
enum class CloseWay { Recovery = 0, ChosenAfterRoom = 1, Cancelled = 2 };
constexpr CloseWay kCloseWays[] = {CloseWay::Recovery, CloseWay::ChosenAfterRoom, CloseWay::Cancelled};

bool SetFileRoom(bool room)
{
  struct rlimit limit {};
  if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
    return false;
  limit.rlim_cur = room ? limit.rlim_max : kNoRoom;
  return setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

// Every box and dialog shown, in order, each as the letter of its kind
// ('b' a box, 'd' the folder dialog); at the box numbered `at` nothing is
// answered: the parent is told, and the box waits until the end closes it.
class BoxesOfTheClose : public NxMessageBoxService {
public:
  explicit BoxesOfTheClose(int at) : m_at(at) {}
  ~BoxesOfTheClose() override
  {
    if (m_installed)
      NxSetMessageBoxService(m_prev);
  }
  // From the close's first step on: the log-in's boxes are not the close's.
  void Install()
  {
    m_prev = NxGetMessageBoxService();
    NxSetMessageBoxService(this);
    m_installed = true;
  }
  int Show(const char *text, const char *, UINT type) override
  {
    texts.push_back(text ? text : "");
    if (!Reached('b'))
      return IDOK;
    PumpWhileOpen([this] { return m_closed; });
    return NxDismissButton(type);
  }
  void CloseOpenBoxes() override { m_closed = true; }
  // True at the box that is left up (and the parent told). A dialog's
  // answer is noted after it (`answers`: the kinds with each answer).
  bool Reached(char kind)
  {
    kinds += kind;
    answers += kind;
    if (int(kinds.size()) - 1 != m_at)
      return false;
    SayToParent("ready");
    return true;
  }
  // As a box's own loop: every message runs until the box is closed.
  void PumpWhileOpen(const std::function<bool()> &open)
  {
    if (!NxPumpUntil(open, kNxWaitBoundMs)) {
      ADD_FAILURE() << "box " << m_at << " (" << kinds.back() << ") stayed up after the end signal";
      EndRowChildExit(0);
    }
  }
  std::string kinds, answers;
  std::vector<std::string> texts;

private:
  NxMessageBoxService *m_prev = nullptr;
  int m_at;
  bool m_installed = false;
  bool m_closed = false;
};

class CloseBoxesFixture : public EditorServerFixture<AppFixture> {
protected:
  std::string data, tmp, chosen;

  void SetUp() override
  {
    // The child watches the end signals as the editor's main does, first.
    if (std::getenv(kCloseRowVariable) || std::getenv(kClosedRemovalVariable) || std::getenv(kLateAtExitVariable) ||
        std::getenv(kWizardWaitVariable)) {
      NxSetEndSignalBounds(60000, 60000);
      NxWatchEndSignals([] {
        if (CRulewrightApp *running = RwGetApp())
          running->EndWithoutAsking();
        else
          PostQuitMessage(0);
      });
    }
    EditorServerFixture<AppFixture>::SetUp();
    data = reg.dir() + "/data";
    tmp = reg.dir() + "/tmp";
    chosen = reg.dir() + "/chosen";
    for (const std::string &folder : {tmp, chosen})
      ASSERT_TRUE(std::filesystem::create_directories(folder));
    ASSERT_EQ(0, setenv("XDG_DATA_HOME", data.c_str(), 1));
    ASSERT_EQ(0, setenv("TMPDIR", tmp.c_str(), 1));
  }

  // Logged in, a rule added, Save cut by the server's close (or, garbled,
  // ended by a packet header no packet has, which ends the connection as
  // the close does); the person answers each box and folder dialog as way
  // says, but the one seen leaves up.
  void SaveCutByTheClose(CloseWay way, BoxesOfTheClose &seen, bool garbled = false)
  {
    std::string served;
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    CMainFrame *frame = ShowMainFrame();
    NxUiDriver ui(frame);
    ASSERT_TRUE(ui.PickMenu(ID_RULE_ADD_BOTTOM));
    seen.Install();
    struct FolderAnswers : NxModalHook {
      NxModalHook *prev = NxGetModalHook();
      std::function<void(CFileDialog *)> answer;
      FolderAnswers() { NxSetModalHook(this); }
      ~FolderAnswers() override { NxSetModalHook(prev); }
      void RunModal(CWnd *wnd, UINT templateId) override
      {
        auto *dialog = dynamic_cast<CFileDialog *>(wnd);
        if (templateId != NX_IDD_FOLDER || !dialog) {
          ADD_FAILURE() << "a modal window of template " << templateId << " in the close";
          return;
        }
        answer(dialog);
      }
    } dialogs;
    int dialogsSeen = 0;
    dialogs.answer = [&, way](CFileDialog *d) {
      const int n = dialogsSeen++;
      if (seen.Reached('d')) {
        seen.PumpWhileOpen([d] { return d->NxAnswered(); });
        return;
      }
      if (way == CloseWay::Cancelled) {
        seen.answers += 'x';
        d->NxAnswer(nullptr);
        return;
      }
      seen.answers += n > 0 ? 'r' : 'c';
      if (n > 0)
        EXPECT_TRUE(SetFileRoom(true));  // room made
      d->NxAnswer(chosen.c_str());
    };
    if (way != CloseWay::Recovery)
      ASSERT_TRUE(SetFileRoom(false));
    ASSERT_TRUE(server->Rule(garbled ? "subject=store-rules mode=none pre=00000009000000000000000900000000"
                                     : "subject=store-rules mode=close"));
    ui.PickMenu(ID_FILE_SAVE);
    NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; });
    NxUiDriver::Settle();
  }
};

// The child: the close with the row's box left up, the signal taken there,
// the program's loop run to its end.
class CloseBoxesChild : public CloseBoxesFixture {};

// A close that cuts an object manager's removal at its own request, each
// box OK'd, run to the program's own end as its main runs it. The manager's
// loop goes on after the Remove as the program's does when the person's
// click came in that loop's poll: the message the Remove's handler left
// posted is dispatched before the loop looks whether its window ended. In a
// row the close's first box stands past the frame's keep-alive period, the
// timers that come due meanwhile running as in the box's own loop. In the
// rows of an unanswered removal (a rule added first) the server holds its
// answer past the time-out, the manager is closed, and an end signal ends
// the program. In the rows answered late, the held answer is let go while
// the time-out's "No response" box stands, read in that box's loop, and
// the signal comes there, before the removal has ended: the copy says what
// the answer said (taken: made by the server; refused: kept, and nothing
// said of it), never that it is not known.
struct ClosedRemovalRow {
  const char *what;
  UINT manager;  // the Manage menu's command
  const char *object;
  const char *subject;  // the removal's own request
  bool boxStands;
  bool unanswered = false;
  const char *answeredUnder = nullptr;  // the box the answer comes under
  bool refusedLate = false;
};

const ClosedRemovalRow kClosedRemovalRows[] = {
    {"Services > echo-request > Remove, closed at it", kManageServices, "echo-request", "remove-srv-obj", false},
    {"Services > echo-request > Remove, the close's box standing a minute", kManageServices, "echo-request",
     "remove-srv-obj", true},
    {"Users > alice > Remove, closed at it", ID_MANAGE_USERS, "alice", "delete-user", false},
    {"Keys > 0x1000 > Remove, closed at it", ID_MANAGE_KEYS, "0x1000", "delete-spi-key", false},
    {"Users > alice > Remove unanswered, then SIGTERM", ID_MANAGE_USERS, "alice", "delete-user", false, true},
    {"Keys > 0x1000 > Remove unanswered, then SIGTERM", ID_MANAGE_KEYS, "0x1000", "delete-spi-key", false, true},
    {"Users > alice > Remove, taken under No response, SIGTERM", ID_MANAGE_USERS, "alice", "delete-user", false, true,
     "No response from server!"},
    {"Keys > 0x1000 > Remove, refused under No response, SIGTERM", ID_MANAGE_KEYS, "0x1000", "delete-spi-key", false,
     true, "No response from server!", true},
};

// Every box answered with its default button, its text added to a file as
// it comes (the parent reads it whatever the end); the screen's boxes
// stand while they are answered.
class DefaultAnsweredBoxes : public NxMessageBoxService, public NxStandingBoxes {
public:
  DefaultAnsweredBoxes(NxManualClock &clock, bool firstStands, std::string file)
      : m_clock(clock), m_firstStands(firstStands), m_file(std::move(file)), m_prev(NxGetMessageBoxService())
  {
    NxSetMessageBoxService(this);
  }
  ~DefaultAnsweredBoxes() override { NxSetMessageBoxService(m_prev); }
  // The box whose text starts with under stands until the end closes it;
  // while it does, letGo runs once, and then the parent is told.
  void StandUnder(const char *under, std::function<void()> letGo)
  {
    m_under = under ? under : "";
    m_letGo = std::move(letGo);
  }
  void CloseOpenBoxes() override { m_closed = true; }
  int Show(const char *text, const char *, UINT type) override
  {
    const std::string t = text ? text : "";
    std::ofstream(m_file, std::ios::app) << t << "\n\f\n";
    if (!m_under.empty() && t.rfind(m_under, 0) == 0) {
      m_under.clear();
      ++m_open;
      m_letGo();
      SayToParent("ready");
      if (!NxPumpUntil([this] { return m_closed; }, kNxWaitBoundMs))
        ADD_FAILURE() << "the box stayed up after the end signal: " << t;
      --m_open;
      return NxDismissButton(type);
    }
    ++m_open;
    if (m_firstStands && !m_stood && t == "Server is disconnected !") {
      m_stood = true;
      m_clock.Advance(kStandsMs);
      while (NxPumpMessage(NX_MSG_TIMER | NX_MSG_PAINT)) {
      }
    }
    --m_open;
    return NxDefaultButton(type);
  }
  size_t OpenBoxCount() override { return m_open; }
  void CloseBoxesFrom(size_t) override {}
  static constexpr int64_t kStandsMs = 61000;  // past the keep-alive's minute

private:
  NxManualClock &m_clock;
  bool m_firstStands;
  bool m_stood = false;
  bool m_closed = false;
  std::string m_under;
  std::function<void()> m_letGo;
  size_t m_open = 0;
  std::string m_file;
  NxMessageBoxService *m_prev;
};

TEST_F(CloseBoxesChild, RunsAClosedRemovalToTheEnd)
{
  const char *spec = std::getenv(kClosedRemovalVariable);
  if (!spec)
    GTEST_SKIP() << "run by CloseBoxesFixture.AClosedRemovalRunsToTheProgramsEnd in a process of its own";
  const ClosedRemovalRow &row = kClosedRemovalRows[size_t(std::atoi(spec)) % std::size(kClosedRemovalRows)];
  const std::string said = reg.dir() + "/boxes.txt";
  ASSERT_TRUE(StderrToFile(reg.dir() + "/stderr.txt"));
  SayToParent("file " + said);
  SayToParent("folders " + reg.dir());
  std::string served;
  ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
  CMainFrame *frame = ShowMainFrame();
  if (row.boxStands) {
    // The frame sends its keep-alive only to such a server.
    int major = 0;
    GetServerVersion(&major, nullptr);
    ASSERT_GT(major, 2) << "no keep-alive comes due on this server";
  }
  // Other work unsaved at the signal: the end keeps it in a copy.
  if (row.unanswered) {
    ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_RULE_ADD_BOTTOM));
  }
  ASSERT_TRUE(server->Rule(std::string("subject=") + row.subject +
                           (row.refusedLate    ? " count=1 status=error code=9 errtext=In%20use mode=hold"
                            : row.unanswered ? " mode=hold"
                                             : " mode=close")));
  // Only the removal's wait runs into its time-out: another request (the
  // manager's own loading) waits for its answer, however long a loaded
  // machine takes to give it.
  if (row.unanswered)
    TimeOutEachRequestOnceHeld(app->GetSessionPtr(), row.subject);
  DefaultAnsweredBoxes seen(clock, row.boxStands, said);
  if (row.answeredUnder)
    seen.StandUnder(row.answeredUnder, [this] {
      // Let go and read in the box's loop: the editor has heard it, and
      // takes it in once the box has gone.
      CNxSession *session = app->GetSessionPtr();
      ASSERT_EQ("ok", server->Command("release"));
      EXPECT_TRUE(NxPumpUntil([session] { return !session->FollowsLateReply(RwLateAnswerFollower()); },
                              kNxWaitBoundMs))
          << "the answer let go was not read";
    });
  bool listed = false, frameStood = false;
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      const int at = list ? list->FindStringExact(-1, row.object) : -1;
      listed = at >= 0;
      NxUiDriver ui(d.Window());
      if (!listed) {
        ui.Click(IDCANCEL);
        return;
      }
      ui.ClickRow(IDC_ADDOBJ_LIST, at);
      ui.Click(IDC_ADDOBJ_REMOVE);
      NxPumpMessage(NX_MSG_ALL);
      frameStood = app->GetMainFrame() != nullptr;
      if (d.IsOpen())
        ui.Click(IDOK);  // the manager's Close
    });
    script.Expect(IDD_REMOVE_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_REMOVE_YES); });
    ASSERT_TRUE(NxUiDriver(frame).PickMenu(row.manager));
  }
  EXPECT_TRUE(listed) << row.object;
  EXPECT_TRUE(frameStood) << "the frame and its views closed while the manager still stood, its caller to go on";
  NxSetIdleHandler(nullptr);
  if (HasFailure())
    EndRowChildExit(0);
  if (row.unanswered && !row.answeredUnder)
    SayToParent("ready");
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST_F(CloseBoxesChild, EndsWhileTheRowsBoxIsUp)
{
  const char *spec = std::getenv(kCloseRowVariable);
  if (!spec)
    GTEST_SKIP() << "run by EditorEndDuringClose in a process of its own";
  std::istringstream words(spec);
  int way = 0, at = 0;
  std::string kinds, garbled;
  words >> way >> kinds >> at >> garbled;
  const std::string said = reg.dir() + "/stderr.txt";
  ASSERT_TRUE(StderrToFile(said));
  SayToParent("file " + reg.dir());
  SayToParent("folders " + reg.dir());
  {
    BoxesOfTheClose seen(at);
    SaveCutByTheClose(CloseWay(way), seen, garbled == "garbled");
    EXPECT_EQ(kinds.substr(0, size_t(at) + 1), seen.kinds.substr(0, size_t(at) + 1));
  }
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

size_t CountOf(const std::string &text, const std::string &what)
{
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
    ++n;
  return n;
}

std::string FileText(const std::string &path)
{
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST_F(CloseBoxesFixture, ASignalWhileEachBoxOfTheCloseIsUp)
{
  if (std::getenv(kCloseRowVariable))
    GTEST_SKIP();
  const size_t rules = CountOf(FileText(policy + "/rules.nxs"), ":rule (");
  // The boxes and dialogs of each way, as the editor shows them.
  struct Learned {
    CloseWay way;
    std::string kinds, answers;
  };
  std::vector<Learned> learned;
  void (*oldHandler)(int) = signal(SIGXFSZ, SIG_IGN);
  for (CloseWay way : kCloseWays) {
    BoxesOfTheClose seen(-1);
    SaveCutByTheClose(way, seen);
    EXPECT_TRUE(SetFileRoom(true));
    ASSERT_FALSE(HasFailure());
    learned.push_back({way, seen.kinds, seen.answers});
    app.reset();
    NxResetQueue();
    std::error_code ec;
    for (const std::string &folder : {data, tmp, chosen}) {
      std::filesystem::remove_all(folder, ec);
      std::filesystem::create_directories(folder, ec);
    }
  }
  signal(SIGXFSZ, oldHandler);
  // The ways no folder takes the work at first ask for one.
  EXPECT_EQ(std::string::npos, learned[0].kinds.find('d')) << learned[0].kinds;
  EXPECT_EQ(2u, CountOf(learned[1].kinds, "d")) << learned[1].kinds;
  EXPECT_EQ(1u, CountOf(learned[2].kinds, "d")) << learned[2].kinds;
  server.reset();
  app.reset();

  // The child of a row ("WAY BOXES K [garbled]"), judged.
  auto runRow = [&](const std::string &spec, bool mustHold = false) {
    SCOPED_TRACE(spec);
    ChildProcess child;
    ASSERT_TRUE(StartEndRowChild(child, kCloseRowVariable, spec, "CloseBoxesChild.EndsWhileTheRowsBoxIsUp"));
    std::string said;
    auto next = [&](const std::string &prefix) { return NextChildLine(child, prefix, said); };
    const std::string file = next("file ");
    ASSERT_EQ(0u, file.rfind("file ", 0)) << said;
    const std::string dir = file.substr(5);
    next("folders ");
    ASSERT_EQ("ready", next("ready")) << said;
    kill(child.Pid(), SIGTERM);
    next("<eof>");
    const int status = EndRowChildStatus(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << "not ended its own way: " << status << "\n" << said;
    const std::string text = FileText(dir + "/stderr.txt");
    // Every folder that holds the work, wherever it is.
    std::vector<std::string> holding;
    std::error_code ec;
    for (const std::string &base : {dir + "/data/nexora/recovery", dir + "/tmp", dir + "/chosen"})
      for (auto &e : std::filesystem::directory_iterator(base, ec))
        holding.push_back(e.path());
    // What a person read: the boxes answered before the row's, which the
    // child shows as it goes on, are not on standard error; the kept
    // folder of a box left up must be.
    for (const std::string &folder : holding) {
      EXPECT_EQ(rules + 1, CountOf(FileText(folder + "/rules.nxs"), ":rule (")) << folder;
      const bool namedOnStderr = text.find("kept in " + folder + "\n") != std::string::npos ||
                                 text.find("kept in " + folder + " instead") != std::string::npos;
      EXPECT_TRUE(namedOnStderr) << folder << " holds the work but standard error does not name it:\n" << text;
    }
    // Nothing said to be kept where it is not.
    const std::string kept = "are kept in ";
    for (size_t at2 = text.find(kept); at2 != std::string::npos; at2 = text.find(kept, at2 + 1)) {
      const size_t from = at2 + kept.size();
      std::string named = text.substr(from, text.find_first_of("\n ", from) - from);
      EXPECT_TRUE(std::filesystem::exists(named + "/rules.nxs")) << "said kept in " << named << ":\n" << text;
    }
    EXPECT_FALSE(mustHold && holding.empty()) << "no folder holds the work:\n" << text;
    if (holding.empty())
      EXPECT_NE(std::string::npos, text.find("The changes are lost.")) << text;
    else
      EXPECT_EQ(std::string::npos, text.find("The changes are lost.")) << text;
    std::filesystem::remove_all(dir, ec);
  };
  std::set<std::string> run;
  for (const auto &[way, kinds, answers] : learned)
    for (size_t at = 0, step = 0; at < kinds.size(); ++at, ++step) {
      // A box reached through the same answers in the same room is one row.
      while (step < answers.size() && answers[step] != kinds[at])
        ++step;
      const std::string key = (way == CloseWay::Recovery ? "room " : "none ") + answers.substr(0, step + 1);
      if (!run.insert(key).second)
        continue;
      runRow(std::to_string(int(way)) + " " + kinds + " " + std::to_string(at));
    }
  // A garbled packet's own box, before the close's: the signal there keeps
  // the work as under the close's boxes.
  runRow("0 b 0 garbled", true);
}

// Each row of kClosedRemovalRows in a child: the program ends by itself with
// 0 (no end by a signal), says that whether the object was removed is not
// known however long the close's first box stood, and the box that names
// the copy says which removal the copy does not hold, the object kept there.
// A removal whose answer came before the signal is said as it was answered.
TEST_F(CloseBoxesFixture, AClosedRemovalRunsToTheProgramsEnd)
{
  if (std::getenv(kCloseRowVariable) || std::getenv(kClosedRemovalVariable))
    GTEST_SKIP();
  server.reset();
  app.reset();
  for (size_t i = 0; i < std::size(kClosedRemovalRows); ++i) {
    const ClosedRemovalRow &row = kClosedRemovalRows[i];
    SCOPED_TRACE(row.what);
    ChildProcess child;
    ASSERT_TRUE(StartEndRowChild(child, kClosedRemovalVariable, std::to_string(i),
                                 "CloseBoxesChild.RunsAClosedRemovalToTheEnd"));
    std::string said;
    auto next = [&](const std::string &prefix) { return NextChildLine(child, prefix, said); };
    const std::string file = next("file ");
    ASSERT_EQ(0u, file.rfind("file ", 0)) << said;
    std::istringstream folders(next("folders "));
    if (row.unanswered) {
      ASSERT_EQ("ready", next("ready")) << said;
      kill(child.Pid(), SIGTERM);
    }
    next("<eof>");
    const int status = EndRowChildStatus(child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not ended its own way: " << status << "\n" << said;
    // What the person read: the boxes, and what the end said on standard
    // error of the boxes it closed unanswered.
    const std::string dir = file.substr(5, file.rfind('/') - 5);
    const std::string boxes = FileText(file.substr(5)) + FileText(dir + "/stderr.txt");
    const std::string object = row.object;
    if (!row.answeredUnder) {
      EXPECT_NE(std::string::npos, boxes.find("whether it removed " + object + " is not known"))
          << "no box says that whether " << object << " was removed is not known:\n" << boxes;
    }
    const std::string keptIn = "The changes that were not saved are kept in ";
    const size_t kept = boxes.find(keptIn);
    ASSERT_NE(std::string::npos, kept) << boxes;
    const std::string box = boxes.substr(kept, boxes.find('\f', kept) - kept);
    // What the copy says of the removal: not known, made by the server, or
    // nothing (refused, the object is kept as it was).
    const std::string notKnown = "Not in it: the removal of " + object + ". Whether the server made it is not known";
    const std::string made = "Not in it: the removal of " + object + ", which the server made.";
    if (!row.answeredUnder) {
      EXPECT_NE(std::string::npos, box.find(notKnown))
          << "the box that names the copy does not say that it lacks " << object << "'s removal:\n" << box;
    } else {
      EXPECT_EQ(std::string::npos, box.find(notKnown)) << "the answer came, yet the copy's box says:\n" << box;
      if (row.refusedLate) {
        EXPECT_EQ(std::string::npos, box.find(made)) << "the removal was refused, yet the copy's box says:\n" << box;
      } else {
        EXPECT_NE(std::string::npos, box.find(made)) << "the copy's box does not name the removal made:\n" << box;
      }
    }
    const size_t from = keptIn.size();
    const std::string folder = box.substr(from, box.find('\n') - from);
    EXPECT_NE(std::string::npos, FileText(folder + (row.manager == ID_MANAGE_USERS  ? "/users.nxs"
                                                    : row.manager == ID_MANAGE_KEYS ? "/keys.nxs"
                                                                                    : "/objects.nxs"))
                                     .find(object))
        << "the copy in " << folder << " lacks " << object;
    std::error_code ec;
    std::string path;
    folders >> path;  // the word "folders"
    while (folders >> path)
      std::filesystem::remove_all(path, ec);
  }
}

// Whether the users file in folder has ops list alice, and alice name ops
// among her groups: "ops-alice alice-ops", each 0 or 1 (- when absent).
std::string OpsAndAliceIn(const std::string &folder)
{
  std::ifstream in(folder + "/users.nxs");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  NxSet *top = nxset_from_string(text.c_str());
  if (!top)
    return "- -";
  nxset_addref(top);
  auto lists = [](NxSet *list, const char *name) {
    for (int i = 0; list && i < list->Count(); ++i)
      if (!*list->KeyAt(i).Text() && std::string(list->ValueAt(i)->Name().Text()) == name)
        return true;
    return false;
  };
  std::string ops = "-", alice = "-";
  for (int i = 0; i < top->Count(); ++i)
    if (!*top->KeyAt(i).Text()) {
      NxSet *entry = top->ValueAt(i);
      const std::string name = entry->Name().Text();
      if (name == "ops")
        ops = lists(entry, "alice") ? "1" : "0";
      else if (name == "alice")
        alice = lists(entry->Find(NxAtom("groups")), "ops") ? "1" : "0";
    }
  nxset_release(top);
  return ops + " " + alice;
}

// Users > ops > Edit, alice taken out, OK while the server holds every
// answer past its time-out: "No response", the not-known box. File > Exit
// asks "Save changes?"; while it stands the answers come (the server took
// ops without alice) and wait for it, and an end signal comes there. The
// program runs to its end as its main runs it.
TEST_F(CloseBoxesChild, TakesALateAnswerInAtASignalUnderSaveChanges)
{
  if (!std::getenv(kLateAtExitVariable))
    GTEST_SKIP() << "run by CloseBoxesFixture.ALateAnswerUnderSaveChangesIsFollowedAtASignal in a process of its own";
  std::string served;
  SayToParent("folders " + reg.dir());
  ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
  SayToParent("served " + served);
  CMainFrame *frame = ShowMainFrame();
  ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_RULE_ADD_BOTTOM));
  boxes.AllowUnscriptedOk(true);
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
      ClickListBoxName(d, IDC_ADDOBJ_LIST, "ops");
      NxUiDriver ui(d.Window());
      ui.Click(IDC_ADDOBJ_EDIT);
      if (d.IsOpen())
        ui.Click(IDOK);  // the manager's Close
    });
    script.Expect(IDD_GROUP_PROPERTIES, [&](NxDialogDriver &d) {
      ClickListBoxName(d, IDC_GROUP_IN, "alice");
      NxUiDriver ui(d.Window());
      ui.Click(IDC_GROUP_REMOVE);
      ASSERT_EQ("ok", server->Command("holdall on"));
      TimeOutEachRequestOnceHeld(app->GetSessionPtr());
      ui.Click(IDOK);
    });
    ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_MANAGE_USERS));
  }
  NxSetIdleHandler(nullptr);
  // "Save changes?" stands as a box does, its loop running every message;
  // the answers are let go under it, and once they wait the parent signals.
  struct UnderSaveChanges : NxMessageBoxService {
    NxMessageBoxService *prev = NxGetMessageBoxService();
    nxtest::ServerProcess *held = nullptr;
    bool closed = false;
    UnderSaveChanges() { NxSetMessageBoxService(this); }
    ~UnderSaveChanges() override { NxSetMessageBoxService(prev); }
    int Show(const char *text, const char *, UINT type) override
    {
      if (std::string(text ? text : "").rfind("Save changes?", 0) != 0)
        return NxDefaultButton(type);
      EXPECT_EQ("ok", held->Command("holdall off"));
      EXPECT_EQ("ok", held->Command("release"));
      EXPECT_TRUE(NxPumpUntil([] { return RwLateWorkWaits(); }));
      SayToParent("ready");
      EXPECT_TRUE(NxPumpUntil([this] { return closed; }));
      return NxDismissButton(type);
    }
    void CloseOpenBoxes() override { closed = true; }
  } standing;
  standing.held = server.get();
  frame->PostMessage(WM_COMMAND, ID_APP_EXIT, 0);
  const int code = app->Run();
  app.reset();
  // What the server holds once the program has ended, and what the copy the
  // signal made holds (the added rule is unsaved work: a copy is made).
  SayToParent("held " + OpsAndAliceIn(served));
  std::vector<std::string> copies;
  std::error_code ec;
  for (auto &e : std::filesystem::directory_iterator(data + "/nexora/recovery", ec))
    copies.push_back(e.path());
  SayToParent(copies.size() == 1 ? "copy " + OpsAndAliceIn(copies[0]) : "copies " + std::to_string(copies.size()));
  EndRowChildExit(code);
}

// The parent of the child above: the child ends its own way, and the late
// answer the signal found waiting was followed before the end: the server's
// alice names ops no more, as the server's ops no longer lists her, and the
// copy the signal wrote holds the same.
TEST_F(CloseBoxesFixture, ALateAnswerUnderSaveChangesIsFollowedAtASignal)
{
  if (std::getenv(kCloseRowVariable) || std::getenv(kClosedRemovalVariable) || std::getenv(kLateAtExitVariable))
    GTEST_SKIP();
  server.reset();
  app.reset();
  ChildProcess child;
  ASSERT_TRUE(StartEndRowChild(child, kLateAtExitVariable, "1",
                               "CloseBoxesChild.TakesALateAnswerInAtASignalUnderSaveChanges"));
  std::string said;
  auto next = [&](const std::string &prefix) { return NextChildLine(child, prefix, said); };
  const std::string folders = next("folders ");
  ASSERT_EQ(0u, next("served ").rfind("served ", 0)) << said;
  ASSERT_EQ("ready", next("ready")) << said;
  kill(child.Pid(), SIGTERM);
  const std::string held = next("held ");
  const std::string copy = next("cop");
  next("<eof>");
  const int status = EndRowChildStatus(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not ended its own way: " << status << "\n" << said;
  EXPECT_EQ(held, "held 0 0") << "the server's ops lists alice, and alice names ops (1: yes):\n" << said;
  EXPECT_EQ(copy, "copy 0 0") << "the copy holds what the editor held before the late answer was taken in:\n" << said;
  std::error_code ec;
  if (folders.rfind("folders ", 0) == 0)
    std::filesystem::remove_all(folders.substr(8), ec);
}

// File > New, the guided rule-base wizard: site-gw described and saved,
// then its network site-lan, whose save the server holds past its time-out
// ("No response", then the box that keeps it here as given). The wizard
// waits for that answer before any page after it, and an end signal comes
// there. The program runs to its end as its main runs it; what it says on
// standard error goes to the file the parent named.
TEST_F(CloseBoxesChild, EndsWhileTheWizardWaitsForItsNetworksSave)
{
  const char *errors = std::getenv(kWizardWaitVariable);
  if (!errors)
    GTEST_SKIP() << "run by CloseBoxesFixture.ASignalWhileTheWizardWaitsNamesTheSaveAndTheRun in a process of its own";
  ASSERT_TRUE(StderrToFile(errors));
  SayToParent("folders " + reg.dir());
  std::string served;
  ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
  // The wizard's templates are read from the policy's folder, as the
  // editor started there reads them.
  ASSERT_EQ(0, chdir(policy.c_str()));
  g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  CMainFrame *frame = ShowMainFrame();
  boxes.AllowUnscriptedOk(true);
  CNxSession *session = app->GetSessionPtr();
  ASSERT_NE(session, nullptr);
  // The network's save: its own wait runs into its time-out once the
  // server holds it; the wizard's wait for its answer is where the parent
  // signals, and once the end has taken the signal that wait runs out too.
  int held = 0;
  bool ready = false;
  auto armAtNetwork = [&] {
    ASSERT_EQ("ok", server->Command("rule subject=modify-net-obj count=1 mode=hold"));
    const int before = session->GetSequence();
    NxSetIdleHandler([&, before](LONG) -> BOOL {
      if (NxInnermostMask() != (NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET))
        return FALSE;
      const int seq = session->GetSequence();
      if (held == 0 && seq > before) {
        // Another request of the Finish is answered as it comes.
        const std::string numbered = ":seq (" + std::to_string(seq) + ")";
        std::string request;
        for (size_t seen = 0; request.empty();) {
          const auto all = server->Requests();
          for (size_t i = seen; i < all.size() && request.empty(); ++i)
            if (all[i].second.find(numbered) != std::string::npos)
              request = all[i].second;
          if (!request.empty())
            break;
          seen = all.size();
          server->WaitRequests(seen + 1);
        }
        if (request.find("modify-net-obj") == std::string::npos)
          return FALSE;
        held = seq;
        clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
      } else if (held != 0 && seq == held && NxMessageBoxesEnded()) {
        clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
      } else if (held != 0 && seq == held && !std::exchange(ready, true)) {
        SayToParent("ready");
      }
      return FALSE;
    });
  };
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", [](NxDialogDriver &d) { d.Finish(); });
  ExpectSiteGatewayAndNetwork(script, nullptr, armAtNetwork);
  frame->PostMessage(WM_COMMAND, ID_FILE_NEW, 0);
  const int code = app->Run();
  NxSetIdleHandler(nullptr);
  app.reset();
  EXPECT_TRUE(ready) << "the wizard did not wait for the network's answer";
  SayToParent("ended");
  EndRowChildExit(code);
}

// The parent of the child above: the child ends its own way, and what the
// end says names the network's save as not answered (the copy holds the
// network as given) and the wizard's run the end left unfinished.
TEST_F(CloseBoxesFixture, ASignalWhileTheWizardWaitsNamesTheSaveAndTheRun)
{
  if (std::getenv(kCloseRowVariable) || std::getenv(kClosedRemovalVariable) || std::getenv(kLateAtExitVariable) ||
      std::getenv(kWizardWaitVariable))
    GTEST_SKIP();
  server.reset();
  app.reset();
  const std::string errors = reg.dir() + "/child-stderr";
  ChildProcess child;
  ASSERT_TRUE(StartEndRowChild(child, kWizardWaitVariable, errors,
                               "CloseBoxesChild.EndsWhileTheWizardWaitsForItsNetworksSave"));
  std::string said;
  auto next = [&](const std::string &prefix) { return NextChildLine(child, prefix, said); };
  const std::string folders = next("folders ");
  ASSERT_EQ("ready", next("ready")) << said;
  kill(child.Pid(), SIGTERM);
  EXPECT_EQ("ended", next("ended")) << said;
  next("<eof>");
  const int status = EndRowChildStatus(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "not ended its own way: " << status << "\n" << said;
  const std::string end = FileText(errors);
  EXPECT_NE(end.find("The changes that were not saved are kept in "), std::string::npos) << end;
  EXPECT_NE(end.find("In it as given: the save of site-lan."), std::string::npos) << end;
  EXPECT_NE(end.find("Not in it: the run of the wizard that waited for the server's answer about site-lan."),
            std::string::npos)
      << end;
  std::error_code ec;
  if (folders.rfind("folders ", 0) == 0)
    std::filesystem::remove_all(folders.substr(8), ec);
}

// Network Objects > corp-lan > Edit, Name corpD, OK: corp-gw's encryption
// domain names corp-lan, so the editor refuses the rename and aborts all
// that was typed. The connection closes while that refusal stands: the
// refused edit is no unsaved work. Alone, nothing is kept and nothing is
// said kept; with a rule added first, the copy holds the rule and corp-lan
// as it was, named so in the objects and the rules, and no corpD.
TEST_F(CloseBoxesFixture, ARenameTheEditorRefusedIsNotKept)
{
  if (std::getenv(kCloseRowVariable) || std::getenv(kClosedRemovalVariable))
    GTEST_SKIP();
  const std::string recovery = data + "/nexora/recovery";
  for (const bool withRule : {false, true}) {
    SCOPED_TRACE(withRule ? "a rule added first" : "nothing else unsaved");
    std::string served;
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    CMainFrame *frame = ShowMainFrame();
    if (withRule) {
      ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_RULE_ADD_BOTTOM));
    }
    const std::string said = reg.dir() + "/rename-boxes.txt";
    std::filesystem::remove(said);
    std::string refusal;
    {
      DefaultAnsweredBoxes seen(clock, false, said);
      NxDialogScript script;
      script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
        auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
        const int at = list ? list->FindStringExact(-1, "corp-lan") : -1;
        ASSERT_GE(at, 0);
        NxUiDriver ui(d.Window());
        ui.ClickRow(IDC_ADDOBJ_LIST, at);
        ui.Click(IDC_ADDOBJ_EDIT);
        if (d.IsOpen())
          ui.Click(IDCANCEL);
      });
      script.Expect(std::string("Network Properties"),
                    [](NxDialogDriver &d) { TypeNameOverAndOk(d, IDC_NETWORK_NAME, "corpD"); });
      script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
        refusal = d.Text(IDC_REMOVE_MESSAGE);
        ASSERT_EQ("ok", server->Command("close"));
        EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
        if (d.IsOpen())
          NxUiDriver(d.Window()).Click(IDC_REMOVE_CLOSE);
      });
      ASSERT_TRUE(NxUiDriver(frame).PickMenu(kManageNetworkObjects));
      NxUiDriver::Settle();
    }
    EXPECT_NE(std::string::npos, refusal.find("All modifications will be aborted.")) << refusal;
    const std::string boxes = FileText(said);
    std::vector<std::string> kept;
    std::error_code ec;
    for (auto &e : std::filesystem::directory_iterator(recovery, ec))
      kept.push_back(e.path());
    if (!withRule) {
      EXPECT_TRUE(kept.empty()) << "a copy was made of no work: " << kept.front();
      EXPECT_EQ(std::string::npos, boxes.find("are kept in")) << boxes;
    } else {
      ASSERT_EQ(1u, kept.size()) << boxes;
      const std::string objects = FileText(kept[0] + "/objects.nxs"), rules = FileText(kept[0] + "/rules.nxs");
      EXPECT_EQ(std::string::npos, objects.find("corpD")) << "the refused rename is in " << kept[0];
      EXPECT_EQ(std::string::npos, rules.find("corpD")) << "the refused rename is in " << kept[0];
      EXPECT_NE(std::string::npos, objects.find("(corp-lan")) << kept[0];
      EXPECT_NE(std::string::npos, rules.find("corp-lan")) << kept[0];
    }
    if (app && app->m_serverDisconnected)
      app->ExitInstance();
    app.reset();
    NxResetQueue();
    std::filesystem::remove_all(recovery, ec);
  }
}

}  // namespace
