// What each request of an install, uninstall or database install was for,
// so that the report's last line says which targets and kinds were not done:
// a refusal is never followed by words of success.
#pragma once

#include <string>
#include <vector>

// The kinds a request installs: the three policy kinds and the user database.
enum { INSTALL_SECURITY = 0, INSTALL_BANDWIDTH = 1, INSTALL_COMPRESSION = 2, INSTALL_USER_DATABASE = 3 };

class CInstallOutcome {
public:
  // Starts over for one report (operation: 0 install, 1 uninstall, 2 the
  // user database).
  void Reset(int operation);
  // A request went out (seq: its number) for kind on these targets.
  void Sent(int seq, int kind, std::vector<std::string> targets);
  // Its operation ended; failed: refused, not successful or aborted. seq
  // < 0 (a notification without one): every request still running.
  void Ended(int seq, bool failed);
  // Whether something was not done.
  bool AnyFailed() const;
  // "Operation completed." when everything was done, else "Not installed:
  // Security policy on corp-gw, web-srv; Bandwidth policy on bw-gw2." (or
  // "Not uninstalled: ..."), with a line feed.
  std::string LastLine() const;

private:
  struct Request {
    int seq;
    int kind;
    std::vector<std::string> targets;
    bool running;
    bool failed;
  };
  int m_operation = 0;
  std::vector<Request> m_requests;
};

// The outcome of the report that runs now (shared by the report and its
// "operation-done" handlers, as the count of running requests is).
extern CInstallOutcome g_installOutcome;
