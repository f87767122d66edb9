/*
 * Runs the test server as a child and talks to it in lines over two pipes, one to its standard
 * input and one from its standard output. The constructor returns once the server has reported its
 * port or failed to, and callers learn which from Running(). After that each exchange is a written
 * line followed by its answer, held together by one lock. Pausing and resuming go by signal
 * instead, since a stopped server cannot read its pipe.
 */
#include "tests/server/src/serverproc.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/server/src/testserver.h"

extern char **environ;

namespace nxtest {

// The environment variable comes before the path compiled in, and the current directory is the
// last resort. With the variable set to /b the result is /b/tests/server/nx-test-server.
std::string ServerProcess::DefaultExecutable() {
  const char *dir = getenv("NX_TEST_BINARY_DIR");
#ifdef NX_SERVER_BINARY_DIR
  if (!dir || !*dir) dir = NX_SERVER_BINARY_DIR;
#endif
  return std::string(dir ? dir : ".") + "/tests/server/nx-test-server";
}

ServerProcess::ServerProcess(const std::string &exe, const std::string &fixtureDir, const std::string &filesDir) {
  int in[2], out[2];
  // Close-on-exec keeps the parent's pipe ends out of the child, which would otherwise hold its
  // own input open and not see it end. The copies made by dup2 on 0 and 1 do not carry the flag.
  if (pipe2(in, O_CLOEXEC) != 0) return;
  if (pipe2(out, O_CLOEXEC) != 0) {
    close(in[0]);
    close(in[1]);
    return;
  }
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, in[0], 0);
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  std::vector<std::string> args = {exe, "--port", "0", "--control"};
  if (!fixtureDir.empty()) {
    args.push_back("--fixtures");
    args.push_back(fixtureDir);
  }
  if (!filesDir.empty()) {
    args.push_back("--files");
    args.push_back(filesDir);
  }
  std::vector<char *> argv;
  // These pointers lead into the strings of args, so args must not change between here and the
  // spawn.
  for (std::string &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int rc = posix_spawn(&pid_, exe.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  close(in[0]);
  // If the parent kept this end, readLine would wait forever after the server's death instead of
  // seeing the end of the stream.
  close(out[1]);
  toServer_ = in[1];
  fromServer_ = out[0];
  if (rc != 0) {
    pid_ = -1;
    return;
  }
  std::string first = readLine();
  // "port 40123" gives 40123. Another first line, or a server that ended early, leaves port_ at 0
  // and Running() false.
  if (first.rfind("port ", 0) == 0) port_ = atoi(first.c_str() + 5);
}

// A Command sent while the server is paused blocks with the lock held until another thread calls
// Resume.
void ServerProcess::Pause() {
  if (pid_ <= 0 || paused_) return;
  paused_ = true;
  kill(pid_, SIGSTOP);
  // Returns once it has stopped: what is sent after is not read before the
  // Resume, whatever the scheduler did meanwhile.
  int status = 0;
  // WUNTRACED makes waitpid report a stop too; without it the call would wait for the process to
  // end.
  while (waitpid(pid_, &status, WUNTRACED) == pid_ && !WIFSTOPPED(status) && !WIFEXITED(status) &&
         !WIFSIGNALED(status)) {
  }
}

void ServerProcess::Resume() {
  if (pid_ <= 0) return;
  paused_ = false;
  kill(pid_, SIGCONT);
}

// Asks for an orderly end and waits for the answer before closing the server's input, then reaps
// the child so that no zombie remains. A child that reported no port gets SIGTERM instead of the
// quit.
ServerProcess::~ServerProcess() {
  if (pid_ > 0) {
    // A server a test left stopped could not answer the quit.
    kill(pid_, SIGCONT);
    if (port_ > 0) {
      writeLine("quit");
      readLine();
    }
    if (toServer_ >= 0) close(toServer_);
    toServer_ = -1;
    int status = 0;
    if (port_ <= 0) kill(pid_, SIGTERM);
    waitpid(pid_, &status, 0);
  }
  if (toServer_ >= 0) close(toServer_);
  if (fromServer_ >= 0) close(fromServer_);
}

// One read may bring several lines or part of one, so what follows the newline stays buffered for
// the next call. A closed pipe yields an error line, which callers handle like a refusal.
std::string ServerProcess::readLine() {
  for (;;) {
    size_t nl = buffered_.find('\n');
    if (nl != std::string::npos) {
      std::string line = buffered_.substr(0, nl);
      buffered_.erase(0, nl + 1);
      return line;
    }
    char buf[4096];
    ssize_t n = read(fromServer_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::string("error server gone");
    buffered_.append(buf, size_t(n));
  }
}

// Repeats after a short write until the whole line is out. A failure is not reported here. Takes
// no lock itself, as is true of readLine.
void ServerProcess::writeLine(const std::string &line) {
  std::string l = line + "\n";
  size_t done = 0;
  while (done < l.size()) {
    ssize_t n = write(toServer_, l.data() + done, l.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += size_t(n);
  }
}

std::string ServerProcess::Command(const std::string &line) {
  std::lock_guard<std::mutex> g(lock_);
  writeLine(line);
  return readLine();
}

bool ServerProcess::Rule(const std::string &spec) { return Command("rule " + spec) == "ok"; }
bool ServerProcess::Notify(const std::string &spec) { return Command("notify " + spec) == "ok"; }
// Holds the lock for the whole wait, so commands from other threads queue behind it.
void ServerProcess::WaitRequests(size_t n) { Command("wait " + std::to_string(n)); }

// The answer is a "count N" line and then N lines, all read under one lock so that no other
// command can take some of them. Any other first line gives an empty list.
std::vector<std::pair<int, std::string>> ServerProcess::Requests() {
  std::lock_guard<std::mutex> g(lock_);
  writeLine("requests");
  std::vector<std::pair<int, std::string>> out;
  std::string head = readLine();
  if (head.rfind("count ", 0) != 0) return out;
  size_t n = size_t(strtoul(head.c_str() + 6, nullptr, 10));
  for (size_t i = 0; i < n; ++i) {
    std::string line = readLine();
    size_t sp = line.find(' ');
    out.emplace_back(atoi(line.c_str()), sp == std::string::npos ? std::string() : PercentDecode(line.substr(sp + 1)));
  }
  return out;
}

}  // namespace nxtest
