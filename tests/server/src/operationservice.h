// Long operations of the test management server: a request that the server
// answers at once and whose operation then runs on, reporting on the same
// connection with notifications that carry the request's seq:
//
//   "operation-note"    {note}            one per note, in order
//   "operation-done"    {operation-ok "true"|"false", error, result, message}
//   "operation-aborted" {}                after an accepted "abort-command" {seq}
//
// The control line `operation KEY=VALUE ...` adds an operation rule (values
// %XX-escaped; a rule answers `count` requests, default 1, -1 all):
//
//   subject=S     the request subject it starts on (ignoring case)
//   match=WORD    only requests whose body holds WORD as a whole word
//   notes=A,B     notes pushed after the reply (comma-separated, each escaped)
//   end=ok|failed|control|never   the operation ends at once (ok or failed),
//                 on the control line `opend`, or never by itself
//   outcome=ok|failed  the outcome of an `opend` end (default ok)
//   error=TEXT, result=TEXT (a value, or set text when it starts with "("),
//   message=TEXT  parts of the done body
//   abort=ok|refuse|ignore  "abort-command" for it: pushes "operation-aborted";
//                 is refused with error 7 "cannot abort"; is acknowledged only
//   reply=error   refuse the request itself (error 5 "refused"): no operation
//
// `opend [seq=N]` ends the running operations ended by control (all, or the
// one started by request N) and answers `ok COUNT`. "abort-command" for a
// seq that runs no operation is refused with error 404 "no such operation".
// Operation rules come after the ordinary rules and before every service.
//
// Without a rule, the policy operations a person starts by hand end by
// themselves (`Default`): "verify-filter", "verify-routers-filter",
// "install-filter", "uninstall-filter", "database-download" and "do-command"
// get their reply, a note per rule base and target, and a successful
// "operation-done"; "view-filter" and "view-routers-filter" a done whose
// result is the policy's script. In database mode a compile whose rule base
// names what the database does not hold ends failed (Database::CompileRefusal).
#pragma once

#include <string>
#include <vector>

class NxSet;

namespace nxtest {

class OperationService {
public:
  OperationService();
  ~OperationService();
  OperationService(const OperationService &) = delete;
  OperationService &operator=(const OperationService &) = delete;

  bool AddRule(const std::string &line, std::string &error);
  bool Active() const { return !rules_.empty() || !running_.empty(); }

  // The reply and what follows it for a request of a connection (its number), when an
  // operation rule or a running operation ("abort-command") answers it.
  struct Answer {
    std::string status = "ok";
    std::string errorCode, errorText;
    std::vector<NxSet *> after;  // notifications after the reply, one reference each
  };
  bool Handle(int client, const std::string &subject, int seq, const std::string &text, Answer &answer);
  // The answer of a policy operation no rule speaks for (above); false for
  // other subjects. A refusal (the compile's words) ends it failed with that
  // error instead.
  static bool Default(const std::string &subject, int seq, const std::string &text, Answer &answer,
                      const std::string &refusal = std::string());
  // Ends operations waiting for the control line (seq < 0: all): the
  // notifications to push, by connection.
  std::vector<std::pair<int, NxSet *>> End(int seq);
  // A closed connection's operations are gone.
  void Forget(int client);

private:
  struct OpRule {
    std::string subject, match;
    std::vector<std::string> notes;
    std::string end = "ok", outcome = "ok", error, result, message, abort = "ok";
    bool refuse = false;
    int count = 1;
  };
  struct Running {
    int client, seq;
    OpRule rule;
  };
  std::vector<OpRule> rules_;
  std::vector<Running> running_;
};

}  // namespace nxtest
