// SIGTERM, SIGINT and SIGHUP in a program of their own (a child of the test,
// which watches the signals as the editor's main does): the UI thread that
// takes the signal ends the program its own way; one too busy to take it is
// ended within the bound; a second signal ends it at once, but never in the
// middle of the end's first part (what the take runs); a hold is finished
// first; a read the UI thread is blocked in takes the signal; SIGXFSZ is
// ignored; a SIGHUP the program was started to ignore stays ignored.
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/endsignals.h"
#include "platform/core/msgqueue.h"

namespace {

struct Child {
  pid_t pid = -1;
  int from = -1;  // what the child writes
};

// Runs body in a child process that writes to the given descriptor; the
// child never returns into the test.
Child Start(const std::function<void(int out)> &body)
{
  int fds[2];
  Child c;
  if (pipe(fds) != 0)
    return c;
  c.pid = fork();
  if (c.pid == 0) {
    close(fds[0]);
    body(fds[1]);
    _exit(99);
  }
  close(fds[1]);
  c.from = fds[0];
  return c;
}

// The next byte the child writes, or 0 when none came within ms.
char Read(const Child &c, int ms)
{
  pollfd p{c.from, POLLIN, 0};
  char byte = 0;
  if (poll(&p, 1, ms) == 1 && read(c.from, &byte, 1) == 1)
    return byte;
  return 0;
}

// The child's exit status once it ended, waiting at most ms; -1 (and the
// child killed) when it was still running.
int EndStatus(Child &c, int ms)
{
  int fd = int(syscall(SYS_pidfd_open, c.pid, 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, ms);
    close(fd);
  }
  int status = -1;
  if (waitpid(c.pid, &status, WNOHANG) != c.pid) {
    kill(c.pid, SIGKILL);
    waitpid(c.pid, nullptr, 0);
    status = -1;
  }
  close(c.from);
  return status;
}

[[noreturn]] void Spin()
{
  volatile unsigned long n = 0;
  for (;;)
    n = n + 1;
}

constexpr int kWaitMs = 20000;  // far beyond every bound below

TEST(EndSignals, TheProgramEndsWhetherItsUiThreadTakesTheSignalOrNot)
{
  // A UI thread that runs its loop: it ends its own way, with 7.
  auto runsItsLoop = [](int out) {
    NxSetEndSignalBounds(5000, 5000);
    NxWatchEndSignals(nullptr);
    (void)!write(out, "r", 1);
    int rc = NxRunMessageLoop();
    _exit(rc == 0 ? 7 : 8);
  };
  struct Case {
    const char *what;
    std::vector<int> signals;
    std::function<void(int out)> body;
    std::vector<int> statuses;  // exit codes any of which is right
  } cases[] = {
      {"a UI thread running its loop ends its own way",
       {SIGTERM},
       runsItsLoop,
       {7}},
      {"a UI thread that never comes back to its messages is ended",
       {SIGTERM},
       [](int out) {
         NxSetEndSignalBounds(200, 500);
         NxWatchEndSignals(nullptr);
         (void)!write(out, "r", 1);
         Spin();
       },
       {128 + SIGTERM}},
      {"SIGINT as well",
       {SIGINT},
       [](int out) {
         NxSetEndSignalBounds(200, 500);
         NxWatchEndSignals(nullptr);
         (void)!write(out, "r", 1);
         Spin();
       },
       {128 + SIGINT}},
      {"SIGHUP as well: the terminal or the session that ran it ended",
       {SIGHUP},
       runsItsLoop,
       {7}},
      {"a second signal to a UI thread that never takes the first waits for the take bound, not the end's",
       {SIGTERM, SIGINT},
       [](int out) {
         NxSetEndSignalBounds(200, 600000);
         NxWatchEndSignals(nullptr);
         (void)!write(out, "r", 1);
         Spin();
       },
       // Both pending at once, the system hands over the lower number first.
       {128 + SIGTERM, 128 + SIGINT}},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    Child child = Start(c.body);
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(Read(child, kWaitMs), 'r');
    for (int sig : c.signals)
      kill(child.pid, sig);
    int status = EndStatus(child, kWaitMs);
    ASSERT_NE(status, -1) << "still running after the signal";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_NE(std::find(c.statuses.begin(), c.statuses.end(), WEXITSTATUS(status)), c.statuses.end())
        << WEXITSTATUS(status);
  }
}

// A busy UI thread inside a hold (a save's renames): the forced end waits
// until the hold is let go, then ends the program.
TEST(EndSignals, AForcedEndWaitsForTheHoldsToGo)
{
  Child child = Start([](int out) {
    NxSetEndSignalBounds(100, 10000);
    auto *hold = new NxEndSignalHold;
    NxWatchEndSignals(nullptr);
    (void)!write(out, "r", 1);
    while (!NxEndSignalWaitsForHolds()) {
    }
    (void)!write(out, "h", 1);
    delete hold;
    Spin();
  });
  ASSERT_GT(child.pid, 0);
  ASSERT_EQ(Read(child, kWaitMs), 'r');
  kill(child.pid, SIGTERM);
  EXPECT_EQ(Read(child, kWaitMs), 'h') << "the end did not wait for the hold";
  int status = EndStatus(child, kWaitMs);
  ASSERT_NE(status, -1) << "still running after the hold went";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);
}

// Two signals at once: whether the second comes before the UI thread took
// the first or while it runs the end's first part (its settings, the
// person's work kept), that part is done whole, and only then does the
// second signal end the program. The first part here waits until the
// second signal's end is waiting for it.
TEST(EndSignals, ASecondSignalDoesNotCutTheFirstOnesTake)
{
  for (int gap : {0, 1}) {
    SCOPED_TRACE(gap ? "the second once the first was taken" : "both at once");
    Child child = Start([](int out) {
      NxSetEndSignalBounds(5000, 600000);
      static int written = out;
      NxWatchEndSignals([] {
        (void)!write(written, "t", 1);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!NxEndSignalWaitsForHolds() && std::chrono::steady_clock::now() < until) {
        }
        (void)!write(written, NxEndSignalWaitsForHolds() ? "w" : "x", 1);
      });
      (void)!write(out, "r", 1);
      int rc = NxRunMessageLoop();
      _exit(rc == 0 ? 7 : 8);
    });
    ASSERT_GT(child.pid, 0);
    ASSERT_EQ(Read(child, kWaitMs), 'r');
    kill(child.pid, SIGTERM);
    if (gap) {
      ASSERT_EQ(Read(child, kWaitMs), 't');
    }
    kill(child.pid, SIGINT);
    if (!gap) {
      EXPECT_EQ(Read(child, kWaitMs), 't') << "the first signal was not taken";
    }
    EXPECT_EQ(Read(child, kWaitMs), 'w') << "the first part was cut, or the second signal did not wait for it";
    int status = EndStatus(child, kWaitMs);
    ASSERT_NE(status, -1) << "still running after the signals";
    ASSERT_TRUE(WIFEXITED(status)) << status;
    // Both pending at once, the system hands over the lower number first.
    if (gap) {
      EXPECT_EQ(WEXITSTATUS(status), 128 + SIGINT);
    } else {
      EXPECT_TRUE(WEXITSTATUS(status) == 128 + SIGINT || WEXITSTATUS(status) == 128 + SIGTERM)
          << WEXITSTATUS(status);
    }
  }
}

// A UI thread blocked in a read of its own (the rest of a reply that came
// in part) takes the signal there; a write past the file-size limit fails
// with EFBIG instead of ending the program.
TEST(EndSignals, ABlockedReadTakesTheSignalAndAFileSizeLimitIsAWriteError)
{
  Child child = Start([](int out) {
    NxSetEndSignalBounds(600000, 600000);
    static int written = out;
    NxWatchEndSignals([] {
      (void)!write(written, "t", 1);
      PostQuitMessage(0);
    });
    struct rlimit limit {};
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = 0;
    setrlimit(RLIMIT_FSIZE, &limit);
    char name[] = "/tmp/nx-endsignals-XXXXXX";
    int file = mkstemp(name);
    unlink(name);
    const bool efbig = file >= 0 && write(file, "x", 1) < 0 && errno == EFBIG;
    (void)!write(out, efbig ? "f" : "n", 1);
    int never[2];
    if (pipe(never) != 0)
      _exit(97);
    (void)!write(out, "r", 1);
    // As a socket's read waits for the rest of a reply.
    for (;;) {
      pollfd p[2] = {{never[0], POLLIN, 0}, {NxEndSignalWaitingFd(), POLLIN, 0}};
      if (poll(p, 2, -1) > 0 && p[1].revents && NxTakeWaitingEndSignal())
        break;
    }
    _exit(NxQuitPosted() ? 7 : 8);
  });
  ASSERT_GT(child.pid, 0);
  EXPECT_EQ(Read(child, kWaitMs), 'f') << "the write past the limit did not fail with EFBIG";
  ASSERT_EQ(Read(child, kWaitMs), 'r');
  kill(child.pid, SIGTERM);
  EXPECT_EQ(Read(child, kWaitMs), 't') << "the blocked read did not take the signal";
  int status = EndStatus(child, kWaitMs);
  ASSERT_NE(status, -1) << "still running after the signal";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

// The signal masks of a process's main thread, from /proc: the blocked and
// the ignored ones. The main thread's mask is the one that decides whether
// the system drops a signal sent to the process that it ignores (another
// thread's is not: one in the midst of being started has every signal
// blocked for a moment).
struct Masks {
  unsigned long long blocked = 0, ignored = 0;
};

Masks MasksOf(pid_t pid)
{
  Masks m;
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("SigBlk:", 0) == 0)
      m.blocked = std::stoull(line.substr(7), nullptr, 16);
    else if (line.rfind("SigIgn:", 0) == 0)
      m.ignored = std::stoull(line.substr(7), nullptr, 16);
  }
  return m;
}

constexpr const char kNohupVariable[] = "NX_ENDSIGNALS_NOHUP_FD";  // the descriptor it writes to

// The program started as nohup starts it: runs only when the parent test
// starts this test program again with the variable set.
TEST(EndSignalsNohupChild, RunsUntilEnded)
{
  const char *fd = std::getenv(kNohupVariable);
  if (!fd)
    GTEST_SKIP() << "run by EndSignals.ASigHupIgnoredAtTheStartStaysIgnored in a process of its own";
  const int out = std::atoi(fd);
  NxSetEndSignalBounds(5000, 5000);
  NxWatchEndSignals(nullptr);
  (void)!write(out, "r", 1);
  int rc = NxRunMessageLoop();
  _exit(rc == 0 ? 7 : 8);
}

// Started with SIGHUP ignored, as nohup starts a program so that it outlives
// its terminal (a fresh program: this test program again, whose main has
// decided nothing yet): its main thread does not hold SIGHUP back for the
// watching thread, so the system drops every SIGHUP sent to it; the other
// signals still end it its own way.
TEST(EndSignals, ASigHupIgnoredAtTheStartStaysIgnored)
{
  Child child = Start([](int out) {
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    signal(SIGHUP, SIG_IGN);
    setenv(kNohupVariable, std::to_string(out).c_str(), 1);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0)
      _exit(98);
    self[n] = '\0';
    execl(self, self, "--gtest_filter=EndSignalsNohupChild.RunsUntilEnded", static_cast<char *>(nullptr));
  });
  ASSERT_GT(child.pid, 0);
  ASSERT_EQ(Read(child, kWaitMs), 'r');
  const unsigned long long hup = 1ull << (SIGHUP - 1), term = 1ull << (SIGTERM - 1);
  Masks masks = MasksOf(child.pid);
  EXPECT_NE(0u, masks.ignored & hup);
  EXPECT_EQ(0u, masks.blocked & hup) << "SIGHUP is held back for the watching thread: it would be taken";
  EXPECT_NE(0u, masks.blocked & term) << "the end signals are not watched";
  kill(child.pid, SIGHUP);
  kill(child.pid, SIGTERM);
  int status = EndStatus(child, kWaitMs);
  ASSERT_NE(status, -1) << "still running after the signals";
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 7);
}

}  // namespace
