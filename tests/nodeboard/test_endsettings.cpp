// The settings file as the session left it, on every way the status viewer
// ends: File > Exit, the window's close, SIGTERM, SIGINT, SIGHUP and an end
// the bounds force, while idle and while a request waits for a server that
// holds every answer. Each row runs the viewer in a program of its own (this
// test program started again, which watches the end signals as the viewer's
// main does), changes Automatic Update in the session, ends it, and the test
// reads the file the program left.
#include "appfixture.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/core/endsignals.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "tests/support/childproc.h"

namespace {

constexpr UINT kEndF5 = 0x74;
constexpr const char kEndRowVariable[] = "NX_NB_END_SETTINGS_ROW";  // "<way> <idle|wait>"

// How the child's program ends.
enum class EndWay { Exit, Close, Term, Int, Hup, Forced };

struct EndRow {
  EndWay way;
  bool inWait;
  const char *what;
  // A person's Exit or close while the request waits reaches the program's
  // end only once the wait lets them through: those rows are enabled with
  // that change.
  bool pendingWaitClose = false;
};

const EndRow kEndRows[] = {
    {EndWay::Exit, false, "File > Exit"},
    {EndWay::Close, false, "the window's close"},
    {EndWay::Term, false, "SIGTERM"},
    {EndWay::Int, false, "SIGINT"},
    {EndWay::Hup, false, "SIGHUP"},
    {EndWay::Forced, false, "a second signal while the end is held up"},
    {EndWay::Exit, true, "File > Exit during the wait", true},
    {EndWay::Close, true, "the window's close during the wait", true},
    {EndWay::Term, true, "SIGTERM during the wait"},
    {EndWay::Int, true, "SIGINT during the wait"},
    {EndWay::Hup, true, "SIGHUP during the wait"},
    {EndWay::Forced, true, "a second signal during the wait while the end is held up"},
};

std::string EndRowText(size_t index) { return std::to_string(index); }

const EndRow *EndRowOf(const char *text)
{
  if (!text)
    return nullptr;
  const size_t i = size_t(std::atoi(text));
  return i < sizeof kEndRows / sizeof kEndRows[0] ? &kEndRows[i] : nullptr;
}

void SayToParent(const std::string &line)
{
  std::printf("\n%s\n", line.c_str());
  std::fflush(stdout);
}

// The viewer as its main runs it, for the row the parent named.
class NodeboardEndChild : public AppTest {
protected:
  const EndRow *row = EndRowOf(std::getenv(kEndRowVariable));
  void SetUp() override
  {
    // First, before any thread exists, as in the viewer's main. The take
    // bound is far off: a busy machine must not turn the program's own end
    // into a forced one.
    if (row) {
      NxSetEndSignalBounds(60000, 60000);
      const bool heldUp = row->way == EndWay::Forced;
      NxWatchEndSignals([heldUp] {
        NbEndOnSignal();
        if (!heldUp)
          return;
        // A UI thread held up after it took the signal (a long layout):
        // the second signal ends the process where it stands.
        SayToParent("taken");
        for (;;)
          pause();
      });
    }
    AppTest::SetUp();
  }
};

TEST_F(NodeboardEndChild, EndsAsTheRowSays)
{
  if (!row)
    GTEST_SKIP() << "run by NodeboardEndSettings in a process of its own";
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxUiDriver ui(frame());
  // The session's change: Automatic Update on, every 7 minutes.
  {
    NxDialogScript script;
    script.Expect(IDD_NB_AUTO_UPDATE, [&](NxDialogDriver &d) {
      d.Click(IDC_SEL_ENABLED);
      d.Type(IDC_SEL_INTERVAL, "7");
      d.Click(IDOK);
    });
    ASSERT_TRUE(ui.PickMenu(ID_NB_AUTO_UPDATE));
  }
  settle();
  ASSERT_EQ(1, app->m_doc->m_autoEnabled);
  // Where the file goes, and the folders the parent clears once it read it.
  SayToParent("file " + std::string(app->SettingsFile()));
  SayToParent("folders " + dbDir + " " + reg.dir());
  auto act = [&] {
    if (row->way == EndWay::Exit)
      ui.PickMenu(ID_APP_EXIT);
    else if (row->way == EndWay::Close)
      NxDialogDriver(frame()).CloseBox();
    else
      SayToParent("ready");  // the parent sends the signal now
  };
  if (row->inWait) {
    // F5 against a server that holds every answer: once the server has the
    // request, the person acts (or the parent signals) inside its wait.
    ASSERT_EQ("ok", server.Command("holdall on"));
    const size_t recorded = server.Requests().size();
    CNxSession *session = ::GetSession();
    ASSERT_NE(nullptr, session);
    const int sent = session->GetSequence();
    bool acted = false;
    NxSetIdleHandler([&](LONG) {
      if (!acted && session->GetSequence() > sent) {
        acted = true;
        server.WaitRequests(recorded + 1);
        act();
      }
      return FALSE;
    });
    ui.Key(kEndF5);
    NxSetIdleHandler(nullptr);
    ASSERT_TRUE(acted) << "F5 sent nothing";
  } else {
    act();
  }
  // The program's loop runs on to its end, as NxWinMain runs it, and the
  // application goes as main returns.
  const int code = app->Run();
  app.reset();
  SayToParent("ended " + std::to_string(code));
  // Its files stay for the parent to read.
  std::_Exit(code);
}

std::string EndFileText(const std::string &path)
{
  std::ifstream in(path);
  if (!in)
    return "<none>";
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(NodeboardEndSettings, EveryWayToEndWritesTheSessionsSettings)
{
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  for (size_t i = 0; i < sizeof kEndRows / sizeof kEndRows[0]; ++i) {
    const EndRow &r = kEndRows[i];
    SCOPED_TRACE(r.what);
    if (r.pendingWaitClose)
      continue;
    setenv(kEndRowVariable, EndRowText(i).c_str(), 1);
    ChildProcess child;
    const bool started = child.Start({self, "--gtest_filter=NodeboardEndChild.EndsAsTheRowSays"});
    unsetenv(kEndRowVariable);
    ASSERT_TRUE(started);
    std::vector<std::string> said;
    auto next = [&](const std::string &prefix) {
      std::string line;
      do {
        line = child.ReadLine();
        said.push_back(line);
      } while (line.rfind(prefix, 0) != 0 && line != "<eof>" && line != "<silent>");
      return line;
    };
    auto told = [&] {
      std::string all;
      for (const std::string &l : said)
        all += l + "\n";
      return all;
    };
    const std::string fileLine = next("file ");
    ASSERT_EQ(0u, fileLine.rfind("file ", 0)) << told();
    const std::string file = fileLine.substr(5);
    std::istringstream folders(next("folders ").substr(8));
    std::string dbFolder, regFolder;
    folders >> dbFolder >> regFolder;
    ASSERT_FALSE(regFolder.empty()) << told();
    int endedBy = 0;
    if (r.way != EndWay::Exit && r.way != EndWay::Close) {
      ASSERT_EQ("ready", next("ready")) << told();
      const int sig = r.way == EndWay::Int ? SIGINT : r.way == EndWay::Hup ? SIGHUP : SIGTERM;
      kill(child.Pid(), sig);
      if (r.way == EndWay::Forced) {
        ASSERT_EQ("taken", next("taken")) << told();
        kill(child.Pid(), SIGINT);
        endedBy = SIGINT;
      }
    }
    next("<eof>");
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status << "\n" << told();
    EXPECT_EQ(endedBy ? 128 + endedBy : 0, WEXITSTATUS(status)) << told();
    // The file the session left: Automatic Update on, every 7 minutes.
    const std::string text = EndFileText(file);
    NxSet *top = nxset_from_string(text.c_str());
    EXPECT_NE(nullptr, top) << "no settings file\n" << told();
    NxSet *automatic = nullptr;
    for (int k = 0; top && k < top->Count(); ++k)
      if (!strcmp(top->ValueAt(k)->Name().Text(), "automatic-update"))
        automatic = top->ValueAt(k);
    NxSet *enable = automatic ? automatic->Find(NxAtom("enable")) : nullptr;
    NxSet *minutes = automatic ? automatic->Find(NxAtom("timer-value")) : nullptr;
    EXPECT_STREQ("true", enable ? enable->Name().Text() : "") << text;
    EXPECT_STREQ("7", minutes ? minutes->Name().Text() : "") << text;
    if (top)
      nxset_release(top);
    std::error_code ec;
    std::filesystem::remove_all(dbFolder, ec);
    std::filesystem::remove_all(regFolder, ec);
  }
}

}  // namespace
