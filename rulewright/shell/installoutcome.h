// What each request of an install, uninstall or database install was for,
// so that the report's last line says which targets and kinds were not done:
// a refusal is never followed by words of success, and a request the server
// never answered is said to be of unknown outcome, neither done nor refused.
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
  // Targets of kind that nothing was sent for (a router whose login was not
  // given): not done.
  void LeftOut(int kind, std::vector<std::string> targets);
  // Its operation ended; failed: refused, not successful or aborted. seq
  // < 0 (a notification without one): every request still running. An
  // end makes the outcome known again. False when no running request matched.
  bool Ended(int seq, bool failed);
  // The server did not answer the request: until its operation's end or
  // abort is heard, nobody knows whether it was done.
  void Unanswered(int seq);
  // Nothing more will be heard of the unanswered request: it stops running
  // with its outcome unknown.
  void GaveUp(int seq);
  // Whether seq names a request of this report that no longer runs: a late
  // end of it must not count again.
  bool IsSettled(int seq) const;
  // The end of a request given up on came after all: its outcome is known.
  // seq < 0 (an end that names no request): every request given up on.
  // False when seq names no such request.
  bool HeardLate(int seq, bool failed);
  // Whether something was not done / may or may not have been done.
  bool AnyFailed() const;
  bool AnyUnknown() const;
  // "Operation completed." when everything was done, else "Not installed:
  // Security policy on corp-gw, web-srv; Bandwidth policy on bw-gw2." (or
  // "Not uninstalled: ..."), and for the requests without an answer "No
  // answer from the server: the Security policy on corp-gw may still be
  // installed. ...", each with a line feed.
  std::string LastLine() const;

private:
  struct Request {
    int seq;
    int kind;
    std::vector<std::string> targets;
    bool running;
    bool failed;
    bool unanswered;
  };
  // "Security policy on corp-gw, web-srv; Bandwidth policy on bw-gw2" for
  // the requests that pick says yes to, joined by separator.
  template <class Pick> std::string Listed(Pick pick, const char *separator) const;
  int m_operation = 0;
  std::vector<Request> m_requests;
};

// The outcome of the report that runs now (shared by the report and its
// "operation-done" handlers, as the count of running requests is).
extern CInstallOutcome g_installOutcome;
