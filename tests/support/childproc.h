// Helpers for tests that run a second program: a private runtime folder (so
// that the local bus of a test never meets the user's real programs) and a
// child process whose standard input and output are pipes to the test.
#pragma once

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "tests/support/testfolder.h"

// XDG_RUNTIME_DIR points at a fresh owner-only folder for the object's life,
// inside the test program's own runtime folder (tests/support/testfolder.h):
// one a process ended by a signal leaves goes with that.
class ScopedRuntimeDir {
public:
  ScopedRuntimeDir() {
    if (const char *old = getenv("XDG_RUNTIME_DIR")) {
      had_ = true;
      old_ = old;
    }
    dir_ = NxMakeTestFolder("nxrun");
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
  }
  ~ScopedRuntimeDir() {
    if (had_) setenv("XDG_RUNTIME_DIR", old_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string &dir() const { return dir_; }

private:
  std::string dir_, old_;
  bool had_ = false;
};

// A program started with pipes on its standard input and output. Reading a
// line blocks until the child writes one or ends; a child that says nothing
// for half a minute counts as ended, so a broken child fails a test instead
// of hanging it.
class ChildProcess {
public:
  ChildProcess() = default;
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;
  ~ChildProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      Wait();
    }
    closeFd(in_);
    closeFd(out_);
  }

  bool Start(const std::vector<std::string> &args) {
    int in[2], out[2];
    if (pipe2(in, O_CLOEXEC) != 0) return false;
    if (pipe2(out, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_adddup2(&fa, in[0], 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], 1);
    std::vector<std::string> copy = args;
    std::vector<char *> argv;
    for (std::string &a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    extern char **environ;
    int rc = posix_spawn(&pid_, argv[0], &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    close(in[0]);
    close(out[1]);
    in_ = in[1];
    out_ = out[0];
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  std::string ReadLine() {
    for (;;) {
      size_t nl = buf_.find('\n');
      if (nl != std::string::npos) {
        std::string line = buf_.substr(0, nl);
        buf_.erase(0, nl + 1);
        return line;
      }
      pollfd p{out_, POLLIN, 0};
      int r = poll(&p, 1, 30000);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) return "<silent>";
      char b[4096];
      ssize_t n = read(out_, b, sizeof b);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return "<eof>";
      buf_.append(b, size_t(n));
    }
  }
  // Writes line and a line end to the child's standard input.
  bool WriteLine(const std::string &line) {
    std::string all = line + "\n";
    size_t done = 0;
    while (done < all.size()) {
      ssize_t n = write(in_, all.data() + done, all.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += size_t(n);
    }
    return true;
  }
  void CloseInput() { closeFd(in_); }
  // The exit status (as waitpid gives it), -1 when there is no child.
  int Wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    return status;
  }
  pid_t Pid() const { return pid_; }

private:
  pid_t pid_ = -1;
  int in_ = -1, out_ = -1;
  std::string buf_;
  static void closeFd(int &fd) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
};

// The wait status of child pid once it ended, waiting at most ms for it (a
// minute unless given; -1: still running then). The child is reaped when it
// ended.
inline int EndStatusOf(pid_t pid, int ms = 60000) {
  int fd = int(syscall(SYS_pidfd_open, pid, 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    poll(&p, 1, ms);
    close(fd);
  }
  int status = -1;
  return waitpid(pid, &status, WNOHANG) == pid ? status : -1;
}

// This process's environment for a child, the variables of `set`
// ("NAME=value") taking the place of its own.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string> &set) {
  extern char **environ;
  std::vector<std::string> env = set;
  for (char **e = environ; *e; ++e) {
    std::string v = *e;
    bool replaced = false;
    for (const std::string &s : set)
      replaced = replaced || v.rfind(s.substr(0, s.find('=') + 1), 0) == 0;
    if (!replaced) env.push_back(v);
  }
  return env;
}

// The pointers posix_spawn takes for an argument or environment list: each
// string's, then a null. The strings must outlive them.
inline std::vector<char *> NullEnded(std::vector<std::string> &strings) {
  std::vector<char *> out;
  for (std::string &s : strings) out.push_back(s.data());
  out.push_back(nullptr);
  return out;
}
