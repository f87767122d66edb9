// The real viewers started by the sibling launcher, as the editor's Window
// menu starts them: the password goes through the inherited pipe with an
// empty password word, and each viewer logs in to the test management
// server without asking.
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "common/nxrun.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/localbus.h"
#include "platform/core/msgqueue.h"
#include "platform/core/process.h"
#include "tests/server/src/serverproc.h"
#include "tests/server/src/statusservice.h"
#include "tests/support/childproc.h"
#include "tests/support/regtestdir.h"

extern char **environ;

namespace fs = std::filesystem;

namespace {

// Starts for real and keeps the children's ids, so that the test ends them.
class KeptLauncher : public NxProcessLauncher {
public:
  KeptLauncher() : m_prev(NxGetProcessLauncher())
  {
    // The test waits for its children itself: their exit status is looked at.
    m_spawn.collect = false;
    NxSetProcessLauncher(this);
  }
  ~KeptLauncher() override
  {
    NxSetProcessLauncher(m_prev);
    for (int pid : pids) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  int Launch(const NxLaunchRequest &request, int *pid) override
  {
    int started = 0;
    int ok = m_spawn.Launch(request, &started);
    if (ok && started > 0)
      pids.push_back(started);
    if (pid)
      *pid = started;
    return ok;
  }
  std::vector<int> pids;

private:
  NxProcessLauncher *m_prev;
  NxSpawnLauncher m_spawn;
};

class SiblingViewers : public ::testing::Test {
protected:
  ScopedRuntimeDir runtime;
  ScopedRegistryDir reg;
  nxtest::ServerProcess server;
  std::string install;

  void SetUp() override
  {
    NxResetQueue();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    ASSERT_EQ("ok", server.Command("login users=" + std::string(NX_FIXTURES) + "/login/users.nxs key=" + reg.dir() +
                                   "/server.key"));
    std::string db = reg.dir() + "/db", error;
    ASSERT_TRUE(nxtest::GenerateModules(4, db, error)) << error;
    ASSERT_EQ(0u, server.Command("database " + db).find("ok "));
    ASSERT_EQ("ok", server.Command("statusfile " + db + "/candidates.nxs"));
    ASSERT_EQ("ok", server.Command("log nx.log=100"));
    // The installation: the viewers and the log viewer's selection files.
    install = reg.dir() + "/install";
    fs::create_directories(install);
    for (const char *f : {"logview.nx", "logaccount.nx", "logactive.nx", "logview.dat"})
      fs::copy_file(std::string(NX_AUDITRA_RES) + "/" + f, install + "/" + f);
    fs::create_symlink(NX_AUDITRA_EXE, install + "/auditra");
    fs::create_symlink(NX_NODEBOARD_EXE, install + "/nodeboard");
    fs::create_symlink(NX_FLOWATCH_EXE, install + "/flowatch");
#ifdef NX_RULEWRIGHT_EXE
    fs::create_symlink(NX_RULEWRIGHT_EXE, install + "/rulewright");
#endif
    HKEY key = RegOpenAppPathsKey(NX_APP_PATHS_EXECUTABLE);
    ASSERT_NE(nullptr, key);
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(install.c_str()),
                                           DWORD(install.size() + 1)));
    RegCloseKey(key);
  }
  void TearDown() override { NxResetQueue(); }

  std::vector<std::string> Subjects()
  {
    std::vector<std::string> out;
    for (auto &r : server.Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      if (!s)
        continue;
      nxset_addref(s);
      if (NxSet *subject = s->Find(NxAtom("subject")))
        out.push_back(subject->Name().Text());
      nxset_release(s);
    }
    return out;
  }
  // Waits (for another process, so on the wall clock, bounded) until the
  // server was asked for subject, or the child ended.
  bool AskedFor(const std::string &subject, int pid)
  {
    for (int i = 0; i < 3000; ++i) {
      std::vector<std::string> s = Subjects();
      if (std::find(s.begin(), s.end(), subject) != s.end())
        return true;
      if (waitpid(pid, nullptr, WNOHANG) == pid)
        return false;
      usleep(20000);
    }
    return false;
  }
};

TEST_F(SiblingViewers, EachViewerStartedByASiblingLogsInWithThePipedPassword)
{
  struct Case {
    int index;
    int readOnly;
    const char *clm;
  } cases[] = {
      {NX_SIBLING_LOG_VIEWER, 0, nullptr},
      {NX_SIBLING_STATUS, 1, nullptr},
      {NX_SIBLING_MONITOR, 1, "site-2"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(NxSiblingProgram[c.index].executable);
    ASSERT_EQ("ok", server.Command("clear-requests"));
    KeptLauncher launcher;
    ASSERT_EQ(1, LaunchSiblingProgram(c.index, "127.0.0.1", "alice", "s3cret-pw", c.readOnly, c.clm));
    ASSERT_EQ(1u, launcher.pids.size());
    // Logged in: the objects are asked for, which only a logged-in client can.
    EXPECT_TRUE(AskedFor("load-conf-objects", launcher.pids[0]));
  }
}

#ifdef NX_RULEWRIGHT_EXE
// On the database the test server generates for the status viewer, every
// program that a Window menu starts runs: logged in, it answers a second
// start's activation from its message loop.
TEST_F(SiblingViewers, EveryProgramRunsOnTheGeneratedModulesDatabase)
{
  for (int index : {NX_SIBLING_EDITOR, NX_SIBLING_LOG_VIEWER, NX_SIBLING_STATUS, NX_SIBLING_MONITOR}) {
    SCOPED_TRACE(NxSiblingProgram[index].executable);
    KeptLauncher launcher;
    ASSERT_EQ(1, LaunchSiblingProgram(index, "127.0.0.1", "alice", "s3cret-pw", 0, nullptr));
    ASSERT_EQ(1u, launcher.pids.size());
    const std::string address = NxSiblingAddress("127.0.0.1", "alice");
    bool runs = false, ended = false;
    for (int i = 0; i < 3000 && !runs && !ended; ++i) {
      NxBusBroadcast(NxSiblingProgram[index].activateMessage, address.c_str(), [&](DWORD reply) {
        runs = runs || reply == NX_SIBLING_ACTIVATE_ACK;
        return !runs;
      });
      ended = waitpid(launcher.pids[0], nullptr, WNOHANG) == launcher.pids[0];
      if (!runs && !ended)
        usleep(20000);
    }
    if (ended)
      launcher.pids.clear();
    EXPECT_TRUE(runs) << (ended ? "it ended" : "no answer");
  }
}
#endif

// A password typed on the command line leaves the program's arguments at
// once, with a warning; the program still logs in with it.
TEST_F(SiblingViewers, APasswordTypedOnTheCommandLineIsWipedFromTheArguments)
{
  for (const char *exe : {NX_AUDITRA_EXE, NX_NODEBOARD_EXE, NX_FLOWATCH_EXE}) {
    SCOPED_TRACE(exe);
    ASSERT_EQ("ok", server.Command("clear-requests"));
    std::string errors = reg.dir() + "/stderr.txt";
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    std::vector<std::string> args = {exe, "connect", "127.0.0.1", "alice", "s3cret-pw"};
    std::vector<char *> argv;
    for (std::string &a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(0, posix_spawn(&pid, exe, &fa, nullptr, argv.data(), environ));
    posix_spawn_file_actions_destroy(&fa);
    bool loggedIn = AskedFor("load-conf-objects", pid);
    std::ifstream cmdline("/proc/" + std::to_string(pid) + "/cmdline");
    std::string words((std::istreambuf_iterator<char>(cmdline)), std::istreambuf_iterator<char>());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(loggedIn);
    EXPECT_EQ(std::string::npos, words.find("s3cret-pw"));
    EXPECT_NE(std::string::npos, words.find("alice"));
    std::ifstream err(errors);
    std::stringstream text;
    text << err.rdbuf();
    EXPECT_NE(std::string::npos, text.str().find("warning: a password on the command line")) << text.str();
  }
}

// Core files as the person's shell allows them (the limit raised to its
// ceiling for the children, as "ulimit -c unlimited" does), restored after.
class CoreFilesAllowed {
public:
  CoreFilesAllowed()
  {
    getrlimit(RLIMIT_CORE, &m_old);
    struct rlimit open = {m_old.rlim_max, m_old.rlim_max};
    setrlimit(RLIMIT_CORE, &open);
  }
  ~CoreFilesAllowed() { setrlimit(RLIMIT_CORE, &m_old); }

private:
  struct rlimit m_old {};
};

// The files a crash may have left in a folder ("core", "core.PID").
std::vector<std::string> CoreFilesIn(const std::string &folder)
{
  std::vector<std::string> found;
  std::error_code ec;
  for (auto &e : fs::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind("core", 0) == 0)
      found.push_back(e.path());
  return found;
}

// Ends a program the way a crash does and gives its wait status.
int Crash(int pid)
{
  if (kill(pid, SIGABRT) != 0)
    return -1;
  int status = -1;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return -2;
  }
  return status;
}

// A viewer that crashes after logging in writes no core file, whether its
// password came through the launcher's pipe or on its command line.
TEST_F(SiblingViewers, AViewerThatCrashesAfterItsLoginLeavesNoCoreFile)
{
  CoreFilesAllowed allowed;
  std::string cwd = fs::current_path();
  struct Case {
    int index;
    const char *exe;
  } cases[] = {
      {NX_SIBLING_LOG_VIEWER, NX_AUDITRA_EXE},
      {NX_SIBLING_STATUS, NX_NODEBOARD_EXE},
      {NX_SIBLING_MONITOR, NX_FLOWATCH_EXE},
  };
  for (const Case &c : cases) {
    for (bool piped : {true, false}) {
      SCOPED_TRACE(std::string(c.exe) + (piped ? " piped" : " typed"));
      ASSERT_EQ("ok", server.Command("clear-requests"));
      KeptLauncher launcher;
      int pid = -1;
      if (piped) {
        ASSERT_EQ(1, LaunchSiblingProgram(c.index, "127.0.0.1", "alice", "s3cret-pw", 0, nullptr));
        ASSERT_EQ(1u, launcher.pids.size());
        pid = launcher.pids[0];
      } else {
        NxLaunchRequest request;
        request.program = c.exe;
        request.args = {c.exe, "connect", "127.0.0.1", "alice", "s3cret-pw"};
        request.workingDir = install;
        ASSERT_EQ(1, NxLaunchProcess(request, &pid));
        ASSERT_EQ(1u, launcher.pids.size());
      }
      ASSERT_TRUE(AskedFor("load-conf-objects", pid));
      launcher.pids.clear();
      int status = Crash(pid);
      ASSERT_TRUE(WIFSIGNALED(status)) << status;
      EXPECT_EQ(SIGABRT, WTERMSIG(status));
      EXPECT_FALSE(WCOREDUMP(status));
      EXPECT_EQ(std::vector<std::string>(), CoreFilesIn(install));
      EXPECT_EQ(std::vector<std::string>(), CoreFilesIn(cwd));
    }
  }
}

}  // namespace
