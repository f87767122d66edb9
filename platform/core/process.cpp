#include "platform/core/process.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/core/msgbox.h"

extern char **environ;

namespace {

NxSpawnLauncher g_system;
NxProcessLauncher *g_launcher = nullptr;

// The caller's environment with the request's changes applied.
std::vector<std::string> childEnvironment(const std::vector<std::string> &changes)
{
  std::vector<std::string> out;
  auto nameOf = [](const std::string &entry) { return entry.substr(0, entry.find('=')); };
  for (char **e = environ; e && *e; ++e) {
    std::string entry(*e);
    std::string name = nameOf(entry);
    bool changed = false;
    for (const std::string &c : changes)
      changed = changed || nameOf(c) == name;
    if (!changed)
      out.push_back(std::move(entry));
  }
  for (const std::string &c : changes)
    if (c.find('=') != std::string::npos)
      out.push_back(c);
  return out;
}

}  // namespace

void NxSetProcessLauncher(NxProcessLauncher *launcher) { g_launcher = launcher; }
NxProcessLauncher *NxGetProcessLauncher() { return g_launcher ? g_launcher : &g_system; }

int NxLaunchProcess(const NxLaunchRequest &request, int *pid)
{
  // A program that is ending (a signal, an end without asking) starts
  // nothing: a command that was waiting on a box when the end came would
  // otherwise go on to start a program nobody wants any more, which then
  // outlives the one that started it.
  if (NxMessageBoxesEnded())
    return 0;
  return NxGetProcessLauncher()->Launch(request, pid);
}

int NxSpawnLauncher::Launch(const NxLaunchRequest &request, int *pidOut)
{
  if (request.program.empty() || request.args.empty())
    return 0;
  const int count = int(request.inheritFds.size());
  // Copies of the inherited descriptors above every target number (3 ..
  // 2 + count), so that placing one never overwrites another still to come,
  // and so that each target is a fresh copy without the close-on-exec mark.
  std::vector<int> temps;
  bool ok = true;
  for (int fd : request.inheritFds) {
    int t = fcntl(fd, F_DUPFD_CLOEXEC, 3 + count);
    if (t < 0) {
      ok = false;
      break;
    }
    temps.push_back(t);
  }
  posix_spawn_file_actions_t fa;
  posix_spawnattr_t attr;
  bool faOk = ok && posix_spawn_file_actions_init(&fa) == 0;
  bool attrOk = faOk && posix_spawnattr_init(&attr) == 0;
  ok = attrOk;
  if (ok) {
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    ok = posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0) == 0 &&
         posix_spawnattr_setsigmask(&attr, &none) == 0 && posix_spawnattr_setsigdefault(&attr, &all) == 0 &&
         posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF) == 0;
    for (int i = 0; ok && i < count; ++i)
      ok = posix_spawn_file_actions_adddup2(&fa, temps[size_t(i)], 3 + i) == 0;
    ok = ok && posix_spawn_file_actions_addclosefrom_np(&fa, 3 + count) == 0;
    if (ok && !request.workingDir.empty())
      ok = posix_spawn_file_actions_addchdir_np(&fa, request.workingDir.c_str()) == 0;
  }
  int result = 0;
  if (ok) {
    std::vector<std::string> args = request.args;
    std::vector<char *> argv;
    for (std::string &a : args)
      argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(request.env);
    std::vector<char *> envp;
    for (std::string &e : env)
      envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    int rc = request.searchPath ? posix_spawnp(&pid, request.program.c_str(), &fa, &attr, argv.data(), envp.data())
                                : posix_spawn(&pid, request.program.c_str(), &fa, &attr, argv.data(), envp.data());
    if (rc == 0) {
      result = 1;
      if (pidOut)
        *pidOut = int(pid);
      if (collect)
        std::thread([pid] {
          int status;
          while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {}
        }).detach();
    }
  }
  if (attrOk)
    posix_spawnattr_destroy(&attr);
  if (faOk)
    posix_spawn_file_actions_destroy(&fa);
  for (int t : temps)
    close(t);
  return result;
}

NxRecordingLauncher::NxRecordingLauncher() : m_prev(g_launcher) { g_launcher = this; }
NxRecordingLauncher::~NxRecordingLauncher() { g_launcher = m_prev; }

int NxRecordingLauncher::Launch(const NxLaunchRequest &request, int *pid)
{
  Launched l{request, {}};
  for (int fd : request.inheritFds) {
    std::string bytes;
    // Only what is there already: a descriptor still open for writing
    // elsewhere must not hang the test.
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0)
      fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    char buf[4096];
    for (;;) {
      ssize_t n = read(fd, buf, sizeof buf);
      if (n > 0) {
        bytes.append(buf, size_t(n));
        continue;
      }
      if (n < 0 && errno == EINTR)
        continue;
      break;
    }
    if (flags >= 0)
      fcntl(fd, F_SETFL, flags);
    l.inherited.push_back(std::move(bytes));
  }
  m_launches.push_back(std::move(l));
  if (result && pid)
    *pid = 0;
  return result;
}
