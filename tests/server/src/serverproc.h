// Starts nx-test-server as a child process and drives it over its control
// channel (its standard input and output). A test scripts the answers before
// the client asks, waits for requests to arrive and reads back what the
// server received. Every call is synchronous; a helper thread may call it while
// the test's own thread waits inside a request.
#pragma once

#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

namespace nxtest {

class ServerProcess {
public:
  // exe: the server program; fixtureDir: its reply fixtures (may be empty);
  // filesDir: the folder of its file transfers (may be empty).
  explicit ServerProcess(const std::string &exe = DefaultExecutable(), const std::string &fixtureDir = "",
                         const std::string &filesDir = "");
  ~ServerProcess();
  ServerProcess(const ServerProcess &) = delete;
  ServerProcess &operator=(const ServerProcess &) = delete;

  bool Running() const { return pid_ > 0 && port_ > 0; }
  int Port() const { return port_; }

  // One control line; returns the first answer line ("ok ..." or "error ...").
  std::string Command(const std::string &line);
  // Adds a rule ("subject=... mode=... body=..."); false when the server refused it.
  bool Rule(const std::string &spec);
  bool Notify(const std::string &spec);
  // Returns once at least n requests have been recorded.
  void WaitRequests(size_t n);
  // Every request so far: packet kind and set text.
  std::vector<std::pair<int, std::string>> Requests();

  // Stops the server's process as job control or a debugger does (SIGSTOP),
  // and lets it go on (SIGCONT): a server gone silent that later does what
  // it was asked meanwhile. Not the control channel's to ask: it is stopped too.
  void Pause();
  void Resume();

  // The server built beside the tests (NX_TEST_BINARY_DIR or the build's path).
  static std::string DefaultExecutable();

private:
  pid_t pid_ = -1;
  bool paused_ = false;
  int toServer_ = -1;
  int fromServer_ = -1;
  int port_ = 0;
  std::string buffered_;
  std::mutex lock_;
  std::string readLine();
  void writeLine(const std::string &line);
};

}  // namespace nxtest
