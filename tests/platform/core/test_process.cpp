#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/core/process.h"

namespace {

std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    out.append(buf, size_t(n));
  }
  return out;
}

// The probe's report as key -> value lines (args gathered in order).
struct Report {
  std::vector<std::string> args;
  std::map<std::string, std::string> values;
};
Report parse(const std::string &text) {
  Report r;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string::npos) nl = text.size();
    std::string line = text.substr(pos, nl - pos);
    pos = nl + 1;
    size_t sp = line.find(' ');
    std::string key = line.substr(0, sp), value = sp == std::string::npos ? "" : line.substr(sp + 1);
    if (key == "arg") r.args.push_back(value);
    else r.values[key] = value;
  }
  return r;
}

// Runs the probe through the system launcher with a report pipe (its
// descriptor 3) and a data pipe (its 4) holding data.
Report runProbe(NxLaunchRequest request, const std::string &data, int *started) {
  int report[2], input[2];
  EXPECT_EQ(0, pipe2(report, O_CLOEXEC));
  EXPECT_EQ(0, pipe2(input, O_CLOEXEC));
  EXPECT_EQ(ssize_t(data.size()), write(input[1], data.data(), data.size()));
  close(input[1]);
  request.inheritFds = {report[1], input[0]};
  NxSpawnLauncher launcher;
  launcher.collect = false;
  int pid = -1;
  *started = launcher.Launch(request, &pid);
  close(report[1]);
  close(input[0]);
  std::string text = *started ? readAll(report[0]) : "";
  close(report[0]);
  if (*started) {
    int status = 0;
    EXPECT_EQ(pid, waitpid(pid, &status, 0));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  return parse(text);
}

TEST(ProcessLaunch, TheChildGetsItsArgumentsFolderDescriptorsAndACleanStart) {
  // What the caller has set up for itself must not reach the child: an
  // ignored and a blocked signal, and a descriptor open without close-on-exec.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGUSR1, &ignore, &old);
  sigset_t block, oldMask;
  sigemptyset(&block);
  sigaddset(&block, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &block, &oldMask);
  int stray = open("/dev/null", O_RDONLY);  // inheritable
  setenv("NX_PROBE_GONE", "here", 1);

  std::string folder = std::filesystem::temp_directory_path();
  NxLaunchRequest req;
  req.program = NX_PROCESS_PROBE;
  req.args = {"probe", "a b", "", "$HOME;ls", "\"q\""};
  req.workingDir = folder;
  req.env = {"NX_PROBE_VALUE=x=y", "NX_PROBE_GONE"};
  int started = 0;
  Report r = runProbe(req, "pass word\n", &started);

  sigaction(SIGUSR1, &old, nullptr);
  pthread_sigmask(SIG_SETMASK, &oldMask, nullptr);
  close(stray);
  unsetenv("NX_PROBE_GONE");

  ASSERT_EQ(1, started);
  EXPECT_EQ(req.args, r.args);  // every argument as it was: no shell, no splitting
  EXPECT_EQ(std::filesystem::canonical(folder).string(), r.values["cwd"]);
  EXPECT_EQ("null", r.values["stdin"]);
  EXPECT_EQ("pass word", r.values["fd4"]);  // the line end is the report's
  EXPECT_EQ("", r.values["extra"]) << "descriptors beyond the inherited ones reached the child";
  EXPECT_EQ("open", r.values["usr2"]);
  EXPECT_EQ("default", r.values["usr1"]);
  EXPECT_EQ("x=y", r.values["value"]);
  EXPECT_EQ("<unset>", r.values["gone"]);
}

TEST(ProcessLaunch, InheritedDescriptorsArePlacedEvenWhenTheyCrossTheirTargets) {
  // Our descriptors 4 and 3 are to become the child's 3 and 4: placing one
  // must not overwrite the other. Whatever this process had there is kept
  // aside and put back afterwards.
  int saved[2] = {fcntl(3, F_DUPFD_CLOEXEC, 200), fcntl(4, F_DUPFD_CLOEXEC, 200)};
  int report[2], input[2];
  ASSERT_EQ(0, pipe2(report, O_CLOEXEC));
  ASSERT_EQ(0, pipe2(input, O_CLOEXEC));
  ASSERT_EQ(1, write(input[1], "z", 1));
  close(input[1]);
  for (int *fd : {&report[0], &report[1], &input[0]}) {  // out of the way of 3 and 4 first
    int high = fcntl(*fd, F_DUPFD_CLOEXEC, 300);
    close(*fd);
    *fd = high;
  }
  ASSERT_EQ(4, dup3(report[1], 4, O_CLOEXEC));
  ASSERT_EQ(3, dup3(input[0], 3, O_CLOEXEC));
  close(report[1]);
  close(input[0]);
  NxLaunchRequest req;
  req.program = NX_PROCESS_PROBE;
  req.args = {"probe"};
  req.inheritFds = {4, 3};
  NxSpawnLauncher launcher;
  launcher.collect = false;
  int pid = -1;
  int started = launcher.Launch(req, &pid);
  for (int fd = 3; fd <= 4; ++fd) {
    if (saved[fd - 3] >= 0) {
      dup3(saved[fd - 3], fd, O_CLOEXEC);
      close(saved[fd - 3]);
    } else {
      close(fd);
    }
  }
  ASSERT_EQ(1, started);
  Report r = parse(readAll(report[0]));
  close(report[0]);
  waitpid(pid, nullptr, 0);
  EXPECT_EQ("z", r.values["fd4"]);
  EXPECT_EQ("", r.values["extra"]);
}

TEST(ProcessLaunch, AProgramThatCannotStartGivesZero) {
  struct Case {
    const char *program;
    bool search;
  } cases[] = {{"/nonexistent/program", false}, {"nx-no-such-program-anywhere", true}, {"", false}};
  for (const Case &c : cases) {
    NxLaunchRequest req;
    req.program = c.program;
    req.searchPath = c.search;
    req.args = {"x"};
    int pid = 12345;
    EXPECT_EQ(0, NxSpawnLauncher().Launch(req, &pid)) << c.program;
    EXPECT_EQ(12345, pid) << c.program;
  }
  NxLaunchRequest req;
  req.program = "/bin/true";  // no argument vector at all
  EXPECT_EQ(0, NxSpawnLauncher().Launch(req, nullptr));
}

TEST(ProcessLaunch, TheRecordingFormRecordsAndStartsNothing) {
  int fds[2];
  ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
  ASSERT_EQ(6, write(fds[1], "secret", 6));
  close(fds[1]);
  {
    NxRecordingLauncher rec;
    NxLaunchRequest req;
    req.program = "/nonexistent/program";
    req.args = {"p", "1"};
    req.inheritFds = {fds[0]};
    EXPECT_EQ(1, NxLaunchProcess(req));
    rec.result = 0;
    EXPECT_EQ(0, NxLaunchProcess(req));
    ASSERT_EQ(2u, rec.Launches().size());
    EXPECT_EQ(req.args, rec.Launches()[0].request.args);
    EXPECT_EQ(std::vector<std::string>{"secret"}, rec.Launches()[0].inherited);
    EXPECT_EQ(std::vector<std::string>{""}, rec.Launches()[1].inherited);  // already read
  }
  close(fds[0]);
  EXPECT_NE(nullptr, dynamic_cast<NxSpawnLauncher *>(NxGetProcessLauncher()));  // uninstalled with its scope
}

}  // namespace
