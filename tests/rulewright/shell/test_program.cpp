// The built editor run as a person runs it, offscreen: on a copy of the
// bundled policy as scripts/run starts it, and logged in to the test
// management server. It loads, answers on the bus, keeps the password out of
// its argument list and its debug log, and ends cleanly on SIGTERM.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/nxrun.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/viewerbus.h"
#include "platform/core/localbus.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/childproc.h"


namespace {

std::string ReadFile(const std::string &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class Program : public AppFixture {
protected:
  std::string state, out;
  pid_t pid = -1;

  void SetUp() override
  {
    AppFixture::SetUp();
    state = reg.dir() + "/state";
    out = reg.dir() + "/output";
    std::filesystem::create_directories(state + "/nexora");
    // The debug log is written only where its file already exists.
    std::ofstream(state + "/nexora/rulewright.log") << "old line\n";
  }
  void TearDown() override
  {
    if (pid > 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    AppFixture::TearDown();
  }
  // Starts the editor with these words; its standard output and error go to
  // one file. False when it could not be started.
  // stdinText: what its standard input reads (else the null device);
  // pipedPassword: a password in the launcher's inherited pipe.
  bool Spawn(const std::vector<std::string> &words, const char *stdinText = nullptr,
             const char *pipedPassword = nullptr)
  {
    std::vector<std::string> set = {"QT_QPA_PLATFORM=offscreen", "DEBUG_RULEWRIGHT=1", "XDG_STATE_HOME=" + state};
    if (pipedPassword)
      set.push_back(NX_PASSWORD_FD_VARIABLE "=3");
    std::vector<std::string> env = EnvironmentWith(set);
    std::vector<std::string> args = {NX_RULEWRIGHT};
    args.insert(args.end(), words.begin(), words.end());
    std::vector<char *> argv = NullEnded(args), envp = NullEnded(env);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&fa, 1, 2);
    int input[2] = {-1, -1}, piped[2] = {-1, -1};
    auto filled = [](int fds[2], const char *text) {
      if (pipe2(fds, O_CLOEXEC) != 0)
        return false;
      bool ok = write(fds[1], text, strlen(text)) == ssize_t(strlen(text));
      close(fds[1]);
      return ok;
    };
    if (stdinText && filled(input, stdinText))
      posix_spawn_file_actions_adddup2(&fa, input[0], 0);
    else
      posix_spawn_file_actions_addopen(&fa, 0, "/dev/null", O_RDONLY, 0);
    if (pipedPassword && filled(piped, pipedPassword))
      posix_spawn_file_actions_adddup2(&fa, piped[0], 3);
    int rc = posix_spawn(&pid, argv[0], &fa, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&fa);
    for (int fd : {input[0], piped[0]})
      if (fd >= 0)
        close(fd);
    if (rc != 0)
      pid = -1;
    return rc == 0;
  }
  // Spawn, then returns once its frame's bus socket exists (false if it
  // ended or stayed silent for a minute).
  bool Launch(const std::vector<std::string> &words, const char *stdinText = nullptr,
              const char *pipedPassword = nullptr)
  {
    std::string bus = NxBusFolder();
    if (bus.empty())
      return false;
    int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    inotify_add_watch(watch, bus.c_str(), IN_CREATE | IN_MOVED_TO);
    if (!Spawn(words, stdinText, pipedPassword)) {
      close(watch);
      return false;
    }
    bool found = false;
    while (!found) {
      pollfd p{watch, POLLIN, 0};
      if (poll(&p, 1, 60000) <= 0)
        break;
      alignas(inotify_event) char buf[4096];
      ssize_t n = read(watch, buf, sizeof buf);
      for (ssize_t at = 0; at < n;) {
        auto *e = reinterpret_cast<inotify_event *>(buf + at);
        std::string name = e->len ? e->name : "";
        found = found || (name.size() > 5 && name.compare(name.size() - 5, 5, ".sock") == 0);
        at += ssize_t(sizeof(inotify_event) + e->len);
      }
      if (waitpid(pid, nullptr, WNOHANG) == pid) {
        pid = -1;
        break;
      }
    }
    close(watch);
    return found;
  }
  // Asks the frame for its status over the bus, as a sibling program would:
  // it answers from its message loop, so an answer means that start-up is
  // over and the editor runs.
  bool Answers()
  {
    std::string bus = NxBusFolder(), path;
    for (auto &e : std::filesystem::directory_iterator(bus))
      if (e.path().extension() == ".sock")
        path = e.path();
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    timeval limit{60, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    sockaddr_un a{};
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    std::string m = NX_CONTAINER_STATUS, s = "";
    std::string req = "NXB1";
    req += char(m.size() >> 8);
    req += char(m.size() & 0xff);
    req += char(0);
    req += char(0);
    req += m + s;
    unsigned char in[4];
    size_t got = 0;
    if (connect(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 &&
        send(fd, req.data(), req.size(), MSG_NOSIGNAL) == ssize_t(req.size()))
      while (got < 4) {
        ssize_t k = recv(fd, in + got, 4 - got, 0);
        if (k <= 0)
          break;
        got += size_t(k);
      }
    close(fd);
    return got == 4;
  }
  // SIGTERM, then the exit status.
  int Terminate()
  {
    kill(pid, SIGTERM);
    int status = -1;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    return status;
  }
  // The exit status once the editor ended, waiting at most a minute (-1:
  // still running then).
  int EndStatus()
  {
    int status = EndStatusOf(pid);
    if (status != -1)
      pid = -1;
    return status;
  }
  std::string CmdLine() { return ReadFile("/proc/" + std::to_string(pid) + "/cmdline"); }
  // The processor time the running editor used so far, in user and system
  // mode, all its threads (-1 when it cannot be read): what its own work
  // cost, whatever else the machine runs meanwhile.
  double CpuSeconds()
  {
    const std::string stat = ReadFile("/proc/" + std::to_string(pid) + "/stat");
    size_t end = stat.rfind(')');
    if (end == std::string::npos)
      return -1;
    std::istringstream fields(stat.substr(end + 1));
    std::string field;
    unsigned long long ticks = 0;
    // After the name: the state is field 3; user time is 14, system time 15.
    for (int n = 3; n <= 15 && fields >> field; ++n)
      if (n >= 14)
        ticks += std::stoull(field);
    return double(ticks) / double(sysconf(_SC_CLK_TCK));
  }
};

TEST_F(Program, RunsOnTheLocalPolicyAsScriptsRunStartsIt)
{
  ASSERT_TRUE(Launch({"connect", "*local", "", "", "--policy", policy})) << ReadFile(out);
  EXPECT_TRUE(Answers()) << ReadFile(out);
  std::string cmdline = CmdLine();
  EXPECT_NE(cmdline.find(policy), std::string::npos);
  int status = Terminate();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(out);
  // The local start wrote the profile; the policy folder is unchanged.
  CString last;
  RegReadStringHKCU("Software\\Norvane\\Policy Editor\\4.1\\login", "server", &last, "");
  EXPECT_EQ(last, "*local");
  EXPECT_EQ(ReadFile(policy + "/objects.nxs"), ReadFile(NX_SOURCE_DIR "/policy/objects.nxs"));
}

// A password given as a word: gone from the argument list once the editor
// runs, said to be unsafe on standard error, never in the debug log, which
// does record the session's requests.
TEST_F(Program, LoggedInThePasswordStaysOutOfArgumentsAndLog)
{
  nxtest::ServerProcess server;
  ASSERT_TRUE(server.Running());
  ASSERT_EQ("ok", server.Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" + reg.dir() +
                                 "/server.key"));
  ASSERT_EQ(0u, server.Command("database " + policy).rfind("ok", 0));
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
  const std::string password = "ed1tor-pw";
  ASSERT_TRUE(Launch({"connect", "127.0.0.1", "editor", password})) << ReadFile(out);
  EXPECT_TRUE(Answers()) << ReadFile(out);
  std::string cmdline = CmdLine();
  EXPECT_NE(cmdline.find("editor"), std::string::npos);
  EXPECT_EQ(cmdline.find(password), std::string::npos);
  int status = Terminate();
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(out);

  std::string log = ReadFile(state + "/nexora/rulewright.log");
  EXPECT_NE(log.find("lock-database"), std::string::npos) << "the log records requests";
  EXPECT_EQ(log.find("old line"), std::string::npos) << "emptied at start";
  EXPECT_EQ(log.find(password), std::string::npos);
  std::string output = ReadFile(out);
  EXPECT_NE(output.find("warning: a password on the command line"), std::string::npos) << output;
  EXPECT_EQ(output.find(password), std::string::npos);
  // The server saw the editor's requests, the lock among them.
  bool locked = false;
  for (auto &r : server.Requests())
    locked = locked || r.second.find("lock-database") != std::string::npos;
  EXPECT_TRUE(locked);
  // The login seeded the random generator: its seed is in the registry,
  // owner-only, for the next run.
  bool seedFile = false;
  for (auto &e : std::filesystem::recursive_directory_iterator(reg.dir() + "/machine")) {
    struct stat st {};
    ASSERT_EQ(0, lstat(e.path().c_str(), &st));
    EXPECT_EQ(st.st_mode & 077, 0u) << e.path();
    seedFile = seedFile || e.path().string().find("prng") != std::string::npos;
  }
  EXPECT_TRUE(seedFile);
}

// A signal while a message box waits for its answer (the reduced-permissions
// notice of the login) ends the editor as the kill message does, asking
// nothing: the box goes, the session ends with "exit-client", status 0.
// SIGHUP (its terminal or session gone) as well. A server that holds the
// answer to "exit-client" gets the request, but does not hold the end: the
// editor waits for the answer only briefly. The bound of ten seconds cannot
// be lost to a busy machine: the editor waits a second and a half on its
// clock and then ends; an editor that waits the reply time-out cannot end
// before fifteen seconds on any machine.
TEST_F(Program, ASignalEndsItWhileABoxIsOpen)
{
  struct Case {
    int sig;
    bool answered;  // whether the server answers "exit-client"
  } cases[] = {{SIGTERM, true}, {SIGHUP, false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.sig);
    nxtest::ServerProcess server;
    ASSERT_TRUE(server.Running());
    ASSERT_EQ("ok", server.Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" + reg.dir() +
                                   "/server.key"));
    ASSERT_EQ(0u, server.Command("database " + policy).rfind("ok", 0));
    ASSERT_EQ("ok", server.Command("rule subject=lock-database body=(body :granted-permissions (1240))"));
    if (!c.answered)
      ASSERT_EQ("ok", server.Command("rule subject=exit-client mode=hold"));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    ASSERT_TRUE(Spawn({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    // The lock's answer is out: the notice opens over the starting editor.
    bool locked = false;
    for (int guard = 0; guard < 600; ++guard) {
      std::vector<std::pair<int, std::string>> seen = server.Requests();
      for (auto &r : seen)
        locked = locked || r.second.find("lock-database") != std::string::npos;
      if (locked || waitpid(pid, nullptr, WNOHANG) == pid)
        break;
      server.WaitRequests(seen.size() + 1);
    }
    ASSERT_TRUE(locked) << ReadFile(out);
    kill(pid, c.sig);
    int status = EndStatusOf(pid, 10000);
    ASSERT_NE(status, -1) << "still running ten seconds after the signal: " << ReadFile(out);
    pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << ReadFile(out);
    bool exitClient = false;
    for (auto &r : server.Requests())
      exitClient = exitClient || r.second.find("exit-client") != std::string::npos;
    EXPECT_TRUE(exitClient) << "the session ended as an exit does";
  }
}

// Started with its password in each of the three ways (a word, standard
// input, the launcher's pipe), logged in and running, the editor crashes:
// no core file is written, even where the shell allows them.
TEST_F(Program, ACrashAfterTheLoginLeavesNoCoreFile)
{
  struct rlimit old {};
  getrlimit(RLIMIT_CORE, &old);
  struct rlimit open = {old.rlim_max, old.rlim_max};
  ASSERT_EQ(0, setrlimit(RLIMIT_CORE, &open));
  struct Way {
    const char *name;
    const char *word, *stdinText, *piped;
  } ways[] = {
      {"word", "ed1tor-pw", nullptr, nullptr},
      {"standard input", "-", "ed1tor-pw\n", nullptr},
      {"pipe", "", nullptr, "ed1tor-pw"},
  };
  for (const Way &w : ways) {
    SCOPED_TRACE(w.name);
    nxtest::ServerProcess server;
    ASSERT_TRUE(server.Running());
    ASSERT_EQ("ok", server.Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" + reg.dir() +
                                   "/server.key"));
    ASSERT_EQ(0u, server.Command("database " + policy).rfind("ok", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    std::string folder = reg.dir() + "/run-" + std::to_string(&w - ways);
    std::filesystem::create_directories(folder);
    ASSERT_EQ(0, chdir(folder.c_str()));
    bool up = Launch({"connect", "127.0.0.1", "editor", w.word}, w.stdinText, w.piped);
    ASSERT_EQ(0, chdir(cwd));
    ASSERT_TRUE(up) << ReadFile(out);
    ASSERT_TRUE(Answers()) << ReadFile(out);
    bool locked = false;
    for (auto &r : server.Requests())
      locked = locked || r.second.find("lock-database") != std::string::npos;
    EXPECT_TRUE(locked) << "logged in";
    kill(pid, SIGABRT);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    pid = -1;
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(SIGABRT, WTERMSIG(status));
    EXPECT_FALSE(WCOREDUMP(status));
    for (auto &e : std::filesystem::directory_iterator(folder))
      ADD_FAILURE() << "left " << e.path();
    // The crashed editor's bus socket stays behind; the next one makes its own.
    for (auto &e : std::filesystem::directory_iterator(NxBusFolder()))
      std::filesystem::remove(e.path());
  }
  setrlimit(RLIMIT_CORE, &old);
}

// A rule comment of 40 MiB in rules.nxs, on one line or on many: the editor
// starts on it within seconds (measuring and drawing what a cell shows, not
// the whole text), and a SIGTERM then ends it as its own end does.
TEST_F(Program, StartsWithinSecondsOnARuleCommentOfFortyMegabytes)
{
  const std::string original = ReadFile(policy + "/rules.nxs");
  const std::string from = ":comments (\"Staff browse the web\")";
  ASSERT_NE(original.find(from), std::string::npos);
  struct Case {
    const char *name;
    const char *piece;  // repeated to 40 MiB
  } cases[] = {
      {"one line", "Staff browse the web "},
      {"short lines", "Staff browse the web;"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string comment;
    comment.reserve(size_t(40) << 20);
    while (comment.size() < (size_t(40) << 20))
      comment += c.piece;
    std::string rules = original;
    rules.replace(rules.find(from), from.size(), ":comments (\"" + comment + "\")");
    std::ofstream(policy + "/rules.nxs", std::ios::trunc) << rules;
    rules.clear();
    rules.shrink_to_fit();

    ASSERT_TRUE(Launch({"connect", "*local", "", "", "--policy", policy})) << ReadFile(out);
    ASSERT_TRUE(Answers()) << ReadFile(out);
    // The processor time of the start-up, not the time on the clock: that
    // depends on what else the machine runs (on two busy cores it took over
    // 20 seconds where the editor itself used between three and four). The
    // bound leaves room for a sanitizer build and still lies far below the
    // minute and more that measuring the whole text took.
    const double seconds = CpuSeconds();
    EXPECT_GE(seconds, 0.0) << "the editor's processor time was not read";
    EXPECT_LT(seconds, 20.0) << "start-up on a 40 MiB comment";
    int status = Terminate();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0) << "ended by its own end, not forced: " << ReadFile(out);
  }
}

}  // namespace
