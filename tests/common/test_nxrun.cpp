#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <map>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include "common/nxrun.h"
#include "nxcrypto/nxsecret.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/startfolder.h"
#include "platform/core/clock.h"
#include "platform/core/localbus.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/process.h"
#include "tests/support/childproc.h"
#include "tests/support/regtestdir.h"

namespace fs = std::filesystem;

namespace {

void setAppPath(const std::string &dir) {
  HKEY key = RegOpenAppPathsKey(NX_APP_PATHS_EXECUTABLE);
  ASSERT_NE(nullptr, key);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(dir.c_str()),
                                         DWORD(dir.size() + 1)));
  RegCloseKey(key);
}

class SiblingLauncher : public ::testing::Test {
protected:
  ScopedRuntimeDir runtime;
  ScopedRegistryDir reg;
  NxScopedManualClock clock;
  std::string install;  // the installation directory the App Paths entry names

  void SetUp() override {
    NxResetQueue();
    install = reg.dir() + "/install";
    fs::create_directories(install);
    setAppPath(install);
  }
  void TearDown() override { NxResetQueue(); }

  // A running sibling: program index, working with server.
  void startReceiver(ChildProcess &p, int index, const char *server) {
    ASSERT_TRUE(p.Start({NX_SIBLING_PEER, "receive", std::to_string(index), server}));
    ASSERT_EQ("ready", p.ReadLine());
  }
  // The program of row index, installed as the sibling peer.
  void installSibling(int index) {
    fs::create_symlink(NX_SIBLING_PEER, install + "/" + NxSiblingProgram[index].executable);
  }
};

TEST(SiblingTable, RowsAndAcknowledgements) {
  const char *rows[][3] = {{"rulewright", "nx-policy-editor", "kill-nx-policy-editor"},
                           {"auditra", "nx-log-viewer", "kill-nx-log-viewer"},
                           {"nodeboard", "nx-system-status", "kill-nx-system-status"},
                           {"flowatch", "qd-real-time-monitor", "kill-qd-real-time-monitor"}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_STREQ(rows[i][0], NxSiblingProgram[i].executable);
    EXPECT_STREQ(rows[i][1], NxSiblingProgram[i].activateMessage);
    EXPECT_STREQ(rows[i][2], NxSiblingProgram[i].closeMessage);
  }
  EXPECT_EQ(nullptr, NxSiblingProgram[4].executable);
  EXPECT_NE(0u, NX_SIBLING_ACTIVATE_ACK);
  EXPECT_NE(0u, NX_SIBLING_CLOSE_ACK);
  EXPECT_NE(NX_SIBLING_ACTIVATE_ACK, NX_SIBLING_CLOSE_ACK);
}

TEST(SiblingReceiver, AnswersOnlyItsOwnRowForItsServer) {
  int activated = 0, closed = 0;
  CNxSiblingReceiver r(NX_SIBLING_LOG_VIEWER, [&] { ++activated; }, [&] { ++closed; });
  struct Case {
    const char *own, *message, *server;
    DWORD reply;
    int activations, closes;
  } cases[] = {
      {"alpha", "nx-log-viewer", "ALPHA", NX_SIBLING_ACTIVATE_ACK, 1, 0},
      {"alpha", "nx-log-viewer", "", NX_SIBLING_ACTIVATE_ACK, 1, 0},
      {"alpha", "nx-log-viewer", "beta", 0, 0, 0},
      {"", "nx-log-viewer", "beta", 0, 0, 0},  // not logged in: not the one for beta
      {"alpha", "nx-policy-editor", "alpha", 0, 0, 0},  // another program's message
      {"alpha", "kill-nx-log-viewer", "Alpha", NX_SIBLING_CLOSE_ACK, 0, 1},
      {"alpha", "kill-nx-log-viewer", "", NX_SIBLING_CLOSE_ACK, 0, 1},
      {"alpha", "kill-nx-log-viewer", "beta", 0, 0, 0},
      {"", "kill-nx-log-viewer", "beta", NX_SIBLING_CLOSE_ACK, 0, 1},  // one without a server closes too
      {"alpha", "kill-nx-system-status", "alpha", 0, 0, 0},
  };
  for (const Case &c : cases) {
    activated = closed = 0;
    r.SetSession(c.own, "admin");
    EXPECT_EQ(c.reply, r.Answer(c.message, c.server)) << c.own << " " << c.message << " " << c.server;
    EXPECT_EQ(c.activations, activated) << c.message << " " << c.server;
    EXPECT_EQ(c.closes, closed) << c.message << " " << c.server;
  }
}

TEST_F(SiblingLauncher, ARunningSiblingForTheSameServerIsBroughtForwardAndNothingStarts) {
  installSibling(NX_SIBLING_LOG_VIEWER);
  ChildProcess alpha;
  startReceiver(alpha, NX_SIBLING_LOG_VIEWER, "alpha");
  NxRecordingLauncher launcher;
  EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_LOG_VIEWER, "ALPHA", "admin", "pw", 0, nullptr));
  EXPECT_EQ("activate", alpha.ReadLine());
  EXPECT_TRUE(launcher.Launches().empty());
  alpha.CloseInput();
  EXPECT_EQ("bye", alpha.ReadLine());
}

TEST_F(SiblingLauncher, AnEmptyServerBringsForwardTheFirstSiblingOnly) {
  ChildProcess a, b;
  startReceiver(a, NX_SIBLING_LOG_VIEWER, "alpha");
  startReceiver(b, NX_SIBLING_LOG_VIEWER, "gamma");
  NxRecordingLauncher launcher;
  EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_LOG_VIEWER, "", "admin", "pw", 0, nullptr));
  EXPECT_TRUE(launcher.Launches().empty());
  a.CloseInput();
  b.CloseInput();
  std::string first = a.ReadLine(), second = b.ReadLine();
  // Exactly one was activated; the other only says goodbye.
  EXPECT_TRUE((first == "activate") != (second == "activate")) << first << " / " << second;
  EXPECT_EQ("bye", first == "activate" ? a.ReadLine() : b.ReadLine());
}

// An environment variable set for the object's life, then put back.
class ScopedEnv {
public:
  ScopedEnv(const char *name, const std::string &value) : m_name(name) {
    if (const char *old = getenv(name)) {
      m_had = true;
      m_old = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~ScopedEnv() {
    if (m_had) setenv(m_name.c_str(), m_old.c_str(), 1);
    else unsetenv(m_name.c_str());
  }

private:
  std::string m_name, m_old;
  bool m_had = false;
};

// Two sessions of one person share the bus: another display with its own
// registry (another server port), logged in to the same server as the same
// user. Ours never brings forward or closes the other session's status
// viewer, nor one of another user in our session; its own sibling it does.
TEST_F(SiblingLauncher, SiblingsOfAnotherSessionOrUserNeverAnswer) {
  installSibling(NX_SIBLING_STATUS);
  ScopedEnv display("DISPLAY", ":16");
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", 18190));
  ChildProcess otherSession, otherUser, ours;
  {
    std::string otherRegistry = reg.dir() + "/other-session";
    fs::create_directories(otherRegistry);
    ScopedEnv otherDisplay("DISPLAY", ":17");
    ScopedEnv registry("NX_REGISTRY_DIR", otherRegistry);
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", 18191));
    startReceiver(otherSession, NX_SIBLING_STATUS, "127.0.0.1");
  }
  // A question for any server stays in our session: the other session's
  // viewer does not answer, and a new one starts on our display.
  {
    NxRecordingLauncher launcher;
    EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "", "", "pw", 0, nullptr));
    EXPECT_EQ(1u, launcher.Launches().size());
  }
  ASSERT_TRUE(otherUser.Start({NX_SIBLING_PEER, "receive", std::to_string(NX_SIBLING_STATUS), "127.0.0.1", "bob"}));
  ASSERT_EQ("ready", otherUser.ReadLine());
  // Nothing of ours for this server and user runs: a new one starts.
  {
    NxRecordingLauncher launcher;
    EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "127.0.0.1", "admin", "pw", 0, nullptr));
    EXPECT_EQ(1u, launcher.Launches().size());
  }
  // Ours is brought forward, and Exit All closes ours alone.
  startReceiver(ours, NX_SIBLING_STATUS, "127.0.0.1");
  {
    NxRecordingLauncher launcher;
    EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "127.0.0.1", "admin", "pw", 0, nullptr));
    EXPECT_TRUE(launcher.Launches().empty());
    EXPECT_EQ("activate", ours.ReadLine());
  }
  CloseSiblingPrograms(NX_SIBLING_STATUS, "127.0.0.1", "admin");
  EXPECT_EQ("close", ours.ReadLine());
  EXPECT_EQ(0, ours.Wait());
  otherSession.CloseInput();
  otherUser.CloseInput();
  EXPECT_EQ("bye", otherSession.ReadLine()) << "neither brought forward nor closed";
  EXPECT_EQ("bye", otherUser.ReadLine()) << "neither brought forward nor closed";
}

TEST_F(SiblingLauncher, CloseReachesTheSameServersSiblingOfThatProgramOnly) {
  ChildProcess alpha, gamma, statusAlpha;
  startReceiver(alpha, NX_SIBLING_LOG_VIEWER, "alpha");
  startReceiver(gamma, NX_SIBLING_LOG_VIEWER, "gamma");
  startReceiver(statusAlpha, NX_SIBLING_STATUS, "alpha");
  CloseSiblingPrograms(NX_SIBLING_LOG_VIEWER, "Alpha", "admin");
  EXPECT_EQ("close", alpha.ReadLine());
  EXPECT_EQ(0, alpha.Wait());  // its normal exit ran
  gamma.CloseInput();
  statusAlpha.CloseInput();
  EXPECT_EQ("bye", gamma.ReadLine());
  EXPECT_EQ("bye", statusAlpha.ReadLine());
}

// Reads a report FIFO to its end; a probe that never opens it fails the
// test after half a minute instead of hanging it.
std::map<std::string, std::string> readReport(const std::string &fifo, std::vector<std::string> &args) {
  std::map<std::string, std::string> values;
  int fd = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  std::string text;
  while (fd >= 0 && text.find("end\n") == std::string::npos) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) <= 0) break;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) text.append(buf, size_t(n));
    else if (n == 0 && (p.revents & POLLHUP)) break;
  }
  if (fd >= 0) close(fd);
  std::string::size_type pos = 0;
  while (pos < text.size()) {
    auto nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    auto sp = line.find(' ');
    std::string k = line.substr(0, sp), v = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (k == "arg") args.push_back(v);
    else values[k] = v;
  }
  return values;
}

std::string commandLineAsPsShows(const std::string &pid) {
  std::string out;
  if (FILE *f = popen(("ps -ww -o args= -p " + pid).c_str(), "r")) {
    char buf[4096];
    while (fgets(buf, sizeof buf, f)) out += buf;
    pclose(f);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

TEST_F(SiblingLauncher, ASiblingStartsWithTheLoginAndThePasswordOnlyInItsPipe) {
  installSibling(NX_SIBLING_LOG_VIEWER);
  ChildProcess alpha;  // works with another server: not brought forward
  startReceiver(alpha, NX_SIBLING_LOG_VIEWER, "alpha");
  std::string report = reg.dir() + "/report", release = reg.dir() + "/release";
  ASSERT_EQ(0, mkfifo(report.c_str(), 0600));
  ASSERT_EQ(0, mkfifo(release.c_str(), 0600));
  setenv("NX_SIBLING_REPORT", report.c_str(), 1);
  setenv("NX_SIBLING_RELEASE", release.c_str(), 1);
  struct Case {
    const char *server, *user, *password;
    int readOnly;
    const char *clm;
    std::vector<std::string> args;
  } cases[] = {
      {"beta", "admin", "s3cret", 0, nullptr, {"connect", "beta", "admin", ""}},
      {"beta", "admin", "s3cret", 0, "", {"connect", "beta", "admin", ""}},
      {"beta", "jo", "pw two", 1, "west", {"connect", "beta", "jo", "", "readonly", "/CLM:", "west"}},
      {"be ta", "jo smith", "a b", 0, "clm one", {"connect", "be ta", "jo smith", "", "/CLM:", "clm one"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.server) + "/" + c.user);
    ASSERT_EQ(1, LaunchSiblingProgram(NX_SIBLING_LOG_VIEWER, c.server, c.user, c.password, c.readOnly, c.clm));
    std::vector<std::string> args;
    auto values = readReport(report, args);
    EXPECT_EQ(c.args, args);
    EXPECT_EQ(c.password, values["password"]);
    EXPECT_EQ("<unset>", values["variable"]);  // taken at start-up, not passed on
    std::string shown = commandLineAsPsShows(values["pid"]);
    EXPECT_NE(std::string::npos, shown.find("auditra connect")) << shown;
    EXPECT_EQ(std::string::npos, shown.find(c.password)) << shown;
    int fd = open(release.c_str(), O_WRONLY);
    if (fd >= 0) close(fd);
  }
  unsetenv("NX_SIBLING_REPORT");
  unsetenv("NX_SIBLING_RELEASE");
  alpha.CloseInput();
  EXPECT_EQ("bye", alpha.ReadLine());  // never brought forward
}

TEST_F(SiblingLauncher, AStaleSocketIsRemovedOnTheWayToStartingTheSibling) {
  installSibling(NX_SIBLING_STATUS);
  std::string dir = NxBusFolder(), stale = dir + "/99999999-1.sock";
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  strncpy(a.sun_path, stale.c_str(), sizeof a.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a));
  close(fd);
  NxRecordingLauncher launcher;
  EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "beta", "admin", "pw", 1, "c"));
  EXPECT_NE(0, access(stale.c_str(), F_OK));
  ASSERT_EQ(1u, launcher.Launches().size());
  const NxLaunchRequest &req = launcher.Launches()[0].request;
  std::string path = install + "/nodeboard";
  EXPECT_EQ(path, req.program);
  EXPECT_EQ((std::vector<std::string>{path, "connect", "beta", "admin", "", "readonly", "/CLM:", "c"}), req.args);
  // In the person's folder, not the installation's (common/startfolder.h).
  EXPECT_EQ(std::string(NxPersonFolder()), req.workingDir);
  EXPECT_NE(install, req.workingDir);
  EXPECT_EQ(std::vector<std::string>{"NX_PASSWORD_FD=3"}, req.env);
  EXPECT_EQ(std::vector<std::string>{"pw"}, launcher.Launches()[0].inherited);
}

// A launcher without a server (an editor on local files) has no login to
// hand on: the sibling starts bare and asks for its own; no password goes
// with it.
TEST_F(SiblingLauncher, WithoutAServerTheSiblingStartsWithoutALogin) {
  installSibling(NX_SIBLING_STATUS);
  for (const char *server : {"", static_cast<const char *>(nullptr)}) {
    NxRecordingLauncher launcher;
    EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, server, "admin", "pw", 1, "c"));
    ASSERT_EQ(1u, launcher.Launches().size());
    const NxLaunchRequest &req = launcher.Launches()[0].request;
    std::string path = install + "/nodeboard";
    EXPECT_EQ((std::vector<std::string>{path}), req.args);
    EXPECT_TRUE(req.env.empty());
    EXPECT_TRUE(launcher.Launches()[0].inherited.empty());
  }
}

// A bus folder that cannot be used (open to others, another user's, a file
// or a link in its place) leaves the programs unable to find one another:
// the first command that finds it so tells the person, naming the folder,
// the later ones say nothing more, and each still does what it can (the
// sibling starts). Made usable and then unusable again, in whatever form,
// it is said again, in the same run of the program.
TEST_F(SiblingLauncher, EachUnusableFormOfTheBusFolderIsSaidOnceAndTheSiblingStillStarts) {
  installSibling(NX_SIBLING_STATUS);
  const std::string dir = NxBusFolderPath();
  struct Form {
    const char *name;
    std::function<bool()> make;  // false: this run cannot make it
  } forms[] = {
      {"open to others", [&] { return mkdir(dir.c_str(), 0755) == 0 && chmod(dir.c_str(), 0755) == 0; }},
      {"another user's",
       [&] {
         // Only the superuser can give a folder away.
         return geteuid() == 0 && mkdir(dir.c_str(), 0700) == 0 && chown(dir.c_str(), 65534, 65534) == 0;
       }},
      {"a file", [&] { return close(open(dir.c_str(), O_CREAT | O_WRONLY, 0600)) == 0; }},
      {"a link to a folder of ours",
       [&] {
         std::string real = runtime.dir() + "/elsewhere";
         fs::create_directory(real);
         return chmod(real.c_str(), 0700) == 0 && symlink(real.c_str(), dir.c_str()) == 0;
       }},
  };
  int made = 0;
  for (const Form &form : forms) {
    SCOPED_TRACE(form.name);
    // Usable first: the commands say nothing.
    fs::remove_all(dir);
    {
      NxScriptedMessageBoxes quiet;
      quiet.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
      NxRecordingLauncher launcher;
      EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "beta", "admin", "pw", 0, nullptr));
      EXPECT_TRUE(quiet.Shown().empty());
      ASSERT_FALSE(NxBusFolder().empty());
    }
    fs::remove_all(dir);
    if (!form.make())
      continue;
    ++made;
    ASSERT_TRUE(NxBusFolder().empty()) << "the form is not taken as usable";
    NxScriptedMessageBoxes boxes;
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    boxes.Answer(IDOK);
    NxRecordingLauncher launcher;
    EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "beta", "admin", "pw", 0, nullptr));
    EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "beta", "admin", "pw", 0, nullptr));
    CloseSiblingPrograms(NX_SIBLING_STATUS, "beta", "admin");
    EXPECT_EQ(2u, launcher.Launches().size());
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find(dir + " cannot be used")) << boxes.Shown()[0].text;
    EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown()[0].icon());
  }
  EXPECT_GE(made, 3);
  fs::remove_all(dir);
}

// One unusable form followed at once by another (a folder open to others
// replaced by a file) is said for each; the same form met again is not.
TEST_F(SiblingLauncher, AnotherUnusableFormInTheFoldersPlaceIsSaidAgain) {
  installSibling(NX_SIBLING_STATUS);
  const std::string dir = NxBusFolder();
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(0, chmod(dir.c_str(), 0755));
  NxScriptedMessageBoxes boxes;
  boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
  boxes.Answer(IDOK).Answer(IDOK);
  NxRecordingLauncher launcher;
  EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "beta", "admin", "pw", 0, nullptr));
  EXPECT_EQ(1u, boxes.Shown().size());
  fs::remove_all(dir);
  close(open(dir.c_str(), O_CREAT | O_WRONLY, 0600));
  EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "beta", "admin", "pw", 0, nullptr));
  EXPECT_EQ(1, LaunchSiblingProgram(NX_SIBLING_STATUS, "beta", "admin", "pw", 0, nullptr));
  EXPECT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ(3u, launcher.Launches().size());
  fs::remove(dir);
}

TEST_F(SiblingLauncher, AMissingExecutableGivesZeroAndStartsNothing) {
  NxRecordingLauncher launcher;
  EXPECT_EQ(0, LaunchSiblingProgram(NX_SIBLING_MONITOR, "beta", "admin", "pw", 0, nullptr));
  // Not executable, or not a regular file: the same.
  close(open((install + "/flowatch").c_str(), O_CREAT | O_WRONLY, 0644));
  EXPECT_EQ(0, LaunchSiblingProgram(NX_SIBLING_MONITOR, "beta", "admin", "pw", 0, nullptr));
  fs::create_directory(install + "/auditra");
  EXPECT_EQ(0, LaunchSiblingProgram(NX_SIBLING_LOG_VIEWER, "beta", "admin", "pw", 0, nullptr));
  EXPECT_EQ(0, LaunchSiblingProgram(7, "beta", "admin", "pw", 0, nullptr));
  EXPECT_TRUE(launcher.Launches().empty());
}

TEST_F(SiblingLauncher, TheSiblingIsLookedForBesideTheProgramThenInTheBuildTreeThenInstalled) {
  std::string root = reg.dir() + "/tree";
  fs::create_directories(root + "/rulewright");
  fs::create_directories(root + "/auditra");
  std::string own = root + "/rulewright/rulewright";
  auto makeExe = [](const std::string &p) {
    close(open(p.c_str(), O_CREAT | O_WRONLY, 0755));
    chmod(p.c_str(), 0755);
  };
  makeExe(install + "/auditra");
  EXPECT_EQ(install + "/auditra", std::string(NxFindSiblingExecutable(own.c_str(), "auditra")));
  makeExe(root + "/auditra/auditra");
  EXPECT_EQ(root + "/rulewright/../auditra/auditra", std::string(NxFindSiblingExecutable(own.c_str(), "auditra")));
  makeExe(root + "/rulewright/auditra");
  EXPECT_EQ(root + "/rulewright/auditra", std::string(NxFindSiblingExecutable(own.c_str(), "auditra")));
  EXPECT_EQ("", std::string(NxFindSiblingExecutable(own.c_str(), "nodeboard")));
}

TEST(ExternalApplication, TheCommandIsSplitWithoutAShellAndGetsTheLoginAfterIt) {
  NxRecordingLauncher launcher;
  EXPECT_EQ(1, LaunchExternalApplication("\"/opt/my tools/viewer\" -x $HOME;rm", "srv", "jo", "pw", 1, "c"));
  ASSERT_EQ(1u, launcher.Launches().size());
  const NxLaunchRequest &req = launcher.Launches()[0].request;
  EXPECT_EQ("/opt/my tools/viewer", req.program);
  EXPECT_TRUE(req.searchPath);
  EXPECT_EQ((std::vector<std::string>{"/opt/my tools/viewer", "-x", "$HOME;rm", "connect", "srv", "jo", "",
                                      "readonly", "/CLM:", "c"}),
            req.args);
  EXPECT_EQ(std::vector<std::string>{"pw"}, launcher.Launches()[0].inherited);
  EXPECT_EQ(0, LaunchExternalApplication("   ", "srv", "jo", "pw", 0, nullptr));
  launcher.result = 0;
  EXPECT_EQ(0, LaunchExternalApplication("viewer", "srv", "jo", "pw", 0, nullptr));
}

TEST(ExternalApplication, AProgramThatIsNowhereGivesZero) {
  EXPECT_EQ(0, LaunchExternalApplication("nx-no-such-program-anywhere", "srv", "jo", "pw", 0, nullptr));
}

TEST(InheritedPassword, IsReadToItsEndOnceAndTheVariableGoes) {
  int fds[2];
  ASSERT_EQ(0, pipe(fds));
  ASSERT_EQ(9, write(fds[1], "pass word", 9));
  close(fds[1]);
  setenv(NX_PASSWORD_FD_VARIABLE, std::to_string(fds[0]).c_str(), 1);
  NxSecret pw;
  EXPECT_EQ(1, NxTakeInheritedPassword(&pw));
  EXPECT_EQ("pass word", std::string(pw));
  EXPECT_EQ(nullptr, getenv(NX_PASSWORD_FD_VARIABLE));
  EXPECT_EQ(-1, fcntl(fds[0], F_GETFD));  // closed
  EXPECT_EQ(0, NxTakeInheritedPassword(&pw));

  for (const char *bad : {"", "abc", "2", "3x", "99999", "-4"}) {
    setenv(NX_PASSWORD_FD_VARIABLE, bad, 1);
    NxSecret p("kept");
    EXPECT_EQ(0, NxTakeInheritedPassword(&p)) << bad;
    EXPECT_EQ("kept", std::string(p)) << bad;
    EXPECT_EQ(nullptr, getenv(NX_PASSWORD_FD_VARIABLE)) << bad;
  }
}

}  // namespace
