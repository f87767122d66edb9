// The main frame's answers on the local bus, asked by a second client of the
// same user over the frame's socket; the keep-alive against the test
// management server; the Window menu's programs.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include <atomic>
#include <fstream>
#include <filesystem>
#include <dirent.h>
#include <thread>

#include "common/nxobjstore.h"
#include "common/nxrun.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/clock.h"
#include "platform/core/endsignals.h"
#include "platform/core/localbus.h"
#include "platform/core/msgbox.h"
#include "platform/core/process.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/rulesdoc.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

// The one endpoint in the bus folder: the frame's.
std::string FrameSocket()
{
  std::string dir = NxBusFolder(), found;
  if (DIR *d = opendir(dir.c_str())) {
    while (dirent *e = readdir(d)) {
      std::string name = e->d_name;
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0)
        found = dir + "/" + name;
    }
    closedir(d);
  }
  return found;
}

struct Waker : NxMessageTarget {
  LRESULT DispatchQueuedMessage(UINT, WPARAM, LPARAM) override { return 0; }
};

// Asks the frame one question from another thread over its socket, as
// another program would, while this thread runs the queue. -1: no answer.
int64_t Ask(const char *message, const char *server)
{
  std::string path = FrameSocket();
  EXPECT_FALSE(path.empty());
  std::atomic<bool> done{false};
  int64_t answer = -1;
  Waker waker;
  std::thread client([&] {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (fd >= 0 && connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0) {
      std::string m = message, s = server;
      std::string req = "NXB1";
      req += char(m.size() >> 8);
      req += char(m.size() & 0xff);
      req += char(s.size() >> 8);
      req += char(s.size() & 0xff);
      req += m + s;
      unsigned char in[4];
      size_t got = 0;
      if (send(fd, req.data(), req.size(), MSG_NOSIGNAL) == ssize_t(req.size()))
        while (got < 4) {
          ssize_t k = recv(fd, in + got, 4 - got, 0);
          if (k <= 0)
            break;
          got += size_t(k);
        }
      if (got == 4)
        answer = int64_t(DWORD(in[0]) << 24 | DWORD(in[1]) << 16 | DWORD(in[2]) << 8 | in[3]);
    }
    if (fd >= 0)
      close(fd);
    done = true;
    PostMessage(&waker, WM_USER, 0, 0);
  });
  while (!done)
    if (!NxPumpMessage(NX_MSG_ALL))
      NxWaitMessage(NX_MSG_ALL, -1);
  client.join();
  // What the answer posted runs now.
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  NxRemoveMessages(&waker);
  return answer;
}

class FrameBusTest : public AppFixture {
protected:
  std::vector<std::pair<std::string, std::string>> toContainer;
  void TearDown() override
  {
    NxBusSetPeerUidFilter(nullptr);
    AppFixture::TearDown();
  }
  CMainFrame *Frame() { return app->GetMainFrame(); }
  void Record()
  {
    Frame()->Bus().sendToContainer = [this](const char *m, const char *c) { toContainer.emplace_back(m, c); };
  }
  // An installation of the sibling programs in the folder install, each a
  // script that does nothing, registered as where the siblings are found.
  static void InstallSiblings(const std::string &install, std::initializer_list<const char *> programs)
  {
    std::filesystem::create_directories(install);
    for (const char *program : programs) {
      std::string path = install + "/" + program;
      std::ofstream(path) << "#!/bin/sh\n";
      std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    }
    HKEY key = RegOpenAppPathsKey(NX_APP_PATHS_EXECUTABLE);
    ASSERT_NE(nullptr, key);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(install.c_str()),
                                           DWORD(install.size() + 1)));
    RegCloseKey(key);
  }
};

TEST_F(FrameBusTest, ActivationStatusAndHelloFromAnotherClientOfTheUser)
{
  ASSERT_TRUE(StartLocal());
  Record();
  struct {
    const char *message, *server;
    int64_t answer;
  } cases[] = {
      {"nx-policy-editor", "*local", NX_SIBLING_ACTIVATE_ACK},
      {"nx-policy-editor", "*LOCAL", NX_SIBLING_ACTIVATE_ACK},
      {"nx-policy-editor", "", NX_SIBLING_ACTIVATE_ACK},
      {"nx-policy-editor", "gw-other", 0},
      {"kill-nx-policy-editor", "gw-other", 0},
      {"nx-log-viewer", "", 0},
      {NX_CONTAINER_STATUS, "", NX_CONTAINER_NOT_MODIFIED},
  };
  for (auto &c : cases)
    EXPECT_EQ(Ask(c.message, c.server), c.answer) << c.message << "|" << c.server;
  EXPECT_TRUE(Frame()->m_hWnd) << "nothing closed";
  app->GetRulesDoc()->SetModifiedFlag(0, TRUE);
  EXPECT_EQ(Ask(NX_CONTAINER_STATUS, ""), NX_CONTAINER_MODIFIED);

  // The title was set at start-up, before any container: the hello gets both answers.
  EXPECT_FALSE(Frame()->IsHosted());
  NxFrameDriver driver(Frame());
  EXPECT_TRUE(driver.UpdateState(ID_APP_EXIT).enabled);
  EXPECT_EQ(Ask(NX_CONTAINER_HELLO, "shell-7"), 1);
  EXPECT_TRUE(Frame()->IsHosted());
  EXPECT_EQ(toContainer, (std::vector<std::pair<std::string, std::string>>{
                             {"HelloFatherTakeCareOfme!", "shell-7"}, {"ProvideClient_@_TitleChanged", "shell-7"}}));
  EXPECT_FALSE(driver.UpdateState(ID_APP_EXIT).enabled) << "the container ends the editor";
  Frame()->NotifyContainerTitleChanged();
  EXPECT_EQ(1, Frame()->NotifyContainerSelfClose());
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  ASSERT_EQ(toContainer.size(), 4u);
  EXPECT_EQ(toContainer[2].first, "ProvideClient_@_TitleChanged");
  EXPECT_EQ(toContainer[3].first, "ProvideClient_@_SelfClose");
}

TEST_F(FrameBusTest, APeerOfAnotherUserIsRefused)
{
  ASSERT_TRUE(StartLocal());
  Record();
  NxBusSetPeerUidFilter([](unsigned uid) { return uid + 1; });
  for (const char *m : {NX_CONTAINER_HELLO, "nx-policy-editor", "kill-nx-policy-editor", NX_CONTAINER_DEAD})
    EXPECT_EQ(Ask(m, ""), -1) << m;
  EXPECT_FALSE(Frame()->IsHosted());
  EXPECT_TRUE(toContainer.empty());
  EXPECT_TRUE(Frame()->m_hWnd);
  NxBusSetPeerUidFilter(nullptr);
  EXPECT_EQ(Ask(NX_CONTAINER_STATUS, ""), NX_CONTAINER_NOT_MODIFIED) << "the same user is still answered";
}

TEST_F(FrameBusTest, KillAsksTheDocumentsQuestion)
{
  ASSERT_TRUE(StartLocal());
  app->GetRulesDoc()->SetModifiedFlag(0, TRUE);
  boxes.Answer(IDCANCEL);
  EXPECT_EQ(Ask("kill-nx-policy-editor", ""), NX_SIBLING_CLOSE_ACK);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(boxes.Shown()[0].text, "Save changes?");
  EXPECT_TRUE(Frame() && Frame()->m_hWnd) << "Cancel keeps the editor";
  boxes.Answer(IDNO);
  EXPECT_EQ(Ask("kill-nx-policy-editor", "*local"), NX_SIBLING_CLOSE_ACK);
  EXPECT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ(nullptr, app->GetMainFrame()) << "No closes it";
}

TEST_F(FrameBusTest, MissingSiblingsShowTheirMessagesAndUserApplicationsGetTheLogin)
{
  ASSERT_TRUE(RegWriteStringHKLM(NX_APPLICATIONS_KEY, "nxapp_1", "Trace##nx-trace --deep"));
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(Frame());
  struct {
    UINT id;
    const char *text;
  } cases[] = {{32830, "Error: Unable to run Log Viewer"},
               {32831, "Error: Unable to run system status monitor (NODEBOARD.EXE)"},
               {32961, "Error: Unable to run Real-Time Monitor"}};
  for (auto &c : cases) {
    boxes.Clear();
    boxes.Answer(IDOK);
    EXPECT_TRUE(driver.Command(c.id));
    ASSERT_EQ(1u, boxes.Shown().size()) << c.id;
    EXPECT_EQ(boxes.Shown()[0].text, c.text);
    EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
  }
  app->m_password = "pw-7";
  NxRecordingLauncher launcher;
  EXPECT_TRUE(driver.Command(ID_USER_APP_FIRST));
  ASSERT_EQ(1u, launcher.Launches().size());
  const NxLaunchRequest &req = launcher.Launches()[0].request;
  EXPECT_EQ(req.args, (std::vector<std::string>{"nx-trace", "--deep", "connect", "*local", "admin", ""}));
  EXPECT_EQ(launcher.Launches()[0].inherited, std::vector<std::string>{"pw-7"});
  launcher.result = 0;
  boxes.Clear();
  boxes.Answer(IDOK);
  EXPECT_TRUE(driver.Command(ID_USER_APP_FIRST));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(boxes.Shown()[0].text, "Can't run the requested Application");
}

// On the local policy the Window menu offers the status viewer and the
// monitor too. They work with a management server only, and the local
// editor has no login of one to hand on: they start without one and ask for
// their own. The log viewer reads the local records and gets the local login.
TEST_F(FrameBusTest, ALocalEditorStartsTheStatusViewerAndTheMonitorToAskTheirOwnLogin)
{
  // The installation the siblings are found in.
  std::string install = reg.dir() + "/install";
  ASSERT_NO_FATAL_FAILURE(InstallSiblings(install, {"auditra", "nodeboard", "flowatch"}));

  ASSERT_TRUE(StartLocal());
  ShowMainFrame();
  NxUiDriver person(Frame());
  struct {
    UINT id;
    std::vector<std::string> args;
    std::vector<std::string> password;
  } cases[] = {
      {32831, {install + "/nodeboard"}, {}},
      {32961, {install + "/flowatch"}, {}},
      {32830, {install + "/auditra", "connect", "*local", "admin", ""}, {""}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.id);
    NxRecordingLauncher launcher;
    ASSERT_TRUE(person.PickMenu(c.id)) << "offered on the local policy";
    ASSERT_EQ(1u, launcher.Launches().size());
    EXPECT_EQ(launcher.Launches()[0].request.args, c.args);
    EXPECT_EQ(launcher.Launches()[0].inherited, c.password);
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

// Another program brings the editor forward while a modal window of the
// editor is open: the modal window stays over the main window and stays the
// active one, for it is what the person must answer first. Left under the
// raised main window, which takes no input while it is open, with no window
// manager to bring it back, the editor would look frozen.
TEST_F(FrameBusTest, BroughtForwardWhileAModalWindowIsOpenTheModalWindowStaysActive)
{
  ASSERT_TRUE(StartLocal());
  ShowMainFrame();
  bool asked = false;
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    CWnd *manager = d.Window();
    NxUiDriver person(manager);
    person.Click(manager, CPoint(3, 3));
    ASSERT_EQ(NxUiDriver::ActiveWindow(), manager) << "the person works in the manager";
    EXPECT_EQ(Ask("nx-policy-editor", "*local"), NX_SIBLING_ACTIVATE_ACK);
    NxUiDriver::Settle();
    EXPECT_EQ(NxUiDriver::ActiveWindow(), manager) << "the modal window, not the main window, is active";
    asked = true;
    person.Click(IDOK);
  });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(32816));
  EXPECT_TRUE(asked);
  EXPECT_EQ(script.Remaining(), 0u);
  // With no modal window open, the main window itself is brought forward.
  EXPECT_EQ(Ask("nx-policy-editor", ""), NX_SIBLING_ACTIVATE_ACK);
  NxUiDriver::Settle();
  EXPECT_EQ(NxUiDriver::ActiveWindow(), Frame());
}

// A signal while the warning about the bus folder is open: the half that
// runs in a process of its own (this test program started again by the test
// below, watching the signals as the editor's main does).
constexpr const char kEndWhileWarnedVariable[] = "NX_END_WHILE_WARNED_CHILD";

// A box as the screen shows one: open, with the program's messages going
// on, until the program's end closes it. It says on standard output that it
// opened, with its text.
class BoxOpenUntilTheEnd : public NxMessageBoxService {
public:
  BoxOpenUntilTheEnd() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
  ~BoxOpenUntilTheEnd() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *, UINT type) override
  {
    std::printf("\nbox open: %s\n", text ? text : "");
    std::fflush(stdout);
    while (!NxMessageBoxesEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
    return NxDismissButton(type);
  }

private:
  NxMessageBoxService *m_prev;
};

class EndWhileWarnedChild : public FrameBusTest {
protected:
  void SetUp() override
  {
    // First, before any thread exists, as in the editor's main.
    if (std::getenv(kEndWhileWarnedVariable))
      NxWatchEndSignals([] {
        if (CRulewrightApp *running = RwGetApp())
          running->EndWithoutAsking();
        else
          PostQuitMessage(0);
      });
    FrameBusTest::SetUp();
  }
};

TEST_F(EndWhileWarnedChild, PicksTheStatusViewerWithAnUnusableBusFolder)
{
  if (!std::getenv(kEndWhileWarnedVariable))
    GTEST_SKIP() << "run by EndWhileWarned in a process of its own";
  // The status viewer is installed: without the signal it would start.
  std::string install = reg.dir() + "/install";
  ASSERT_NO_FATAL_FAILURE(InstallSiblings(install, {"nodeboard"}));
  ASSERT_TRUE(StartLocal());
  ShowMainFrame();
  std::string bus = NxBusFolder();
  ASSERT_FALSE(bus.empty());
  ASSERT_EQ(0, chmod(bus.c_str(), 0755));
  NxRecordingLauncher launcher;
  BoxOpenUntilTheEnd box;
  NxUiDriver(Frame()).PickMenu(ID_WINDOW_SYSTEM_STATUS);
  std::printf("\nstarted: %zu\n", launcher.Launches().size());
  std::fflush(stdout);
}

TEST(EndWhileWarned, ASignalWhileTheBusWarningIsOpenStartsNothing)
{
  setenv(kEndWhileWarnedVariable, "1", 1);
  ChildProcess child;
  const bool started = child.Start({std::filesystem::read_symlink("/proc/self/exe").string(),
                                    "--gtest_filter=EndWhileWarnedChild.PicksTheStatusViewerWithAnUnusableBusFolder"});
  unsetenv(kEndWhileWarnedVariable);
  ASSERT_TRUE(started);
  auto next = [&](const std::string &prefix) {
    std::string line;
    do
      line = child.ReadLine();
    while (line.rfind(prefix, 0) != 0 && line != "<eof>" && line != "<silent>");
    return line;
  };
  std::string box = next("box open: ");
  ASSERT_EQ(box.rfind("box open: ", 0), 0u) << "the warning never opened";
  EXPECT_NE(box.find("/nexora-bus cannot be used"), std::string::npos) << box;
  kill(child.Pid(), SIGTERM);
  EXPECT_EQ(next("started: "), "started: 0") << "an editor that is ending starts no status viewer";
  const int status = child.Wait();
  EXPECT_TRUE(WIFEXITED(status)) << status;
}

// The editor logged in to the test management server over its policy.
class ServerFrameTest : public FrameBusTest {
protected:
  NxScopedManualClock clock;
  std::unique_ptr<nxtest::ServerProcess> server;
  void SetUp() override
  {
    FrameBusTest::SetUp();
    server = std::make_unique<nxtest::ServerProcess>();
    ASSERT_TRUE(server->Running());
    ASSERT_EQ("ok", server->Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" + reg.dir() +
                                    "/server.key"));
    ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    boxes.AllowUnscriptedOk(true);
  }
  void TearDown() override
  {
    app.reset();
    server.reset();
    FrameBusTest::TearDown();
  }
  BOOL StartOnServer() { return Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}); }
  std::vector<std::string> Subjects()
  {
    std::vector<std::string> out;
    for (auto &r : server->Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      NxSet *subject = s ? s->Find(NxAtom("subject")) : nullptr;
      out.push_back(subject ? subject->Name().Text() : "");
      nxset_release(s);
    }
    return out;
  }
};

TEST_F(ServerFrameTest, KeepAliveOncePerPeriodUnnumberedWithoutReply)
{
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "UI_ALIVE_TO", 30));
  ASSERT_TRUE(StartOnServer());
  size_t before = server->Requests().size();
  auto keepAlives = [&] {
    std::vector<std::string> s = Subjects();
    return std::count(s.begin(), s.end(), "keep-alive");
  };
  clock.Advance(29999);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(keepAlives(), 0);
  for (int period = 1; period <= 2; ++period) {
    clock.Advance(period == 1 ? 1 : 30000);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    server->WaitRequests(before + size_t(period));
    EXPECT_EQ(keepAlives(), period);
  }
  auto requests = server->Requests();
  NxSet *last = nxset_from_string(requests.back().second.c_str());
  ASSERT_NE(nullptr, last);
  EXPECT_STREQ("keep-alive", last->Find(NxAtom("subject"))->Name().Text());
  EXPECT_EQ(nullptr, last->Find(NxAtom("seq")));
  ASSERT_NE(nullptr, last->Find(NxAtom("no-reply")));
  EXPECT_STREQ("true", last->Find(NxAtom("no-reply"))->Name().Text());
  EXPECT_EQ(nullptr, last->Find(NxAtom("body")));
  nxset_release(last);
  EXPECT_EQ(Frame()->m_wndStatusBar.GetCount(), 6);
  NxFrameDriver driver(Frame());
  EXPECT_EQ(driver.PaneText(1), "127.0.0.1");
}

TEST_F(ServerFrameTest, NoKeepAliveInLocalMode)
{
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "UI_ALIVE_TO", 30));
  ASSERT_TRUE(StartLocal());
  clock.Advance(90000);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_TRUE(server->Requests().empty());
}

TEST_F(ServerFrameTest, ContainerDeathAsksAboutChangesAndEndsTheSession)
{
  ASSERT_TRUE(StartOnServer());
  Record();
  EXPECT_EQ(Ask(NX_CONTAINER_HELLO, "shell-2"), 1);
  app->GetRulesDoc()->SetModifiedFlag(0, TRUE);
  boxes.Answer(IDNO);
  size_t before = server->Requests().size();
  EXPECT_EQ(Ask(NX_CONTAINER_DEAD, "shell-2"), 1);
  bool asked = false;
  for (auto &b : boxes.Shown())
    asked = asked || b.text == "Save changes?";
  EXPECT_TRUE(asked);
  EXPECT_EQ(nullptr, app->GetMainFrame()) << "the editor is gone";
  auto requests = server->Requests();
  ASSERT_GT(requests.size(), before);
  NxSet *last = nxset_from_string(requests.back().second.c_str());
  ASSERT_NE(nullptr, last);
  EXPECT_STREQ("exit-client", last->Find(NxAtom("subject"))->Name().Text());
  NxSet *body = last->Find(NxAtom("body"));
  ASSERT_NE(nullptr, body);
  EXPECT_STREQ("false", body->Find(NxAtom("read-only"))->Name().Text());
  EXPECT_STREQ("false", body->Find(NxAtom("save-data"))->Name().Text());
  nxset_release(last);
}

}  // namespace
