// The module statuses of the test management server (nx-test-server
// --status FILE, or --modules N): the status viewer's requests.
//
//   "get-candidates"          status ok, body {candidates: the module sets}
//   "fetch-product-statuses"  status ok; then one "product-info" per module
//       named in the body's list (an unknown name gets no notification), each
//       {operation-ok, result {object, product...}} from the status table;
//       then "operation-done" {operation-ok "true"} with the top-level
//       operation "fetch-product-statuses"
//   "nxm-state-transition"    no reply (the server records it)
//
// The status table holds one entry per module and product, set by the
// control line `status MODULE PRODUCT STATE [key=value ...]` (values
// %XX-escaped); `status ok=false` makes every later "product-info" carry
// operation-ok "false" (`status ok=true` goes back). A module without an
// entry for an installed product answers that product "installed".
//
// GenerateModules writes a database folder (objects.nxs with the modules as
// gateways, the traffic-control ones with an interface the bandwidth monitor
// charts, and policy properties naming the "alert", "alertcmd" and
// "mailcmd" actions; the encryption methods; the setup objects) and the
// matching candidates file: clusters of two members every tenth module, and
// a mix of products and states, so that every program can start on it.
#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

class NxSet;

namespace nxtest {

class StatusService {
public:
  StatusService();
  ~StatusService();
  StatusService(const StatusService &) = delete;
  StatusService &operator=(const StatusService &) = delete;

  // Reads the candidates file: {candidates (list of module sets)} or the list itself.
  bool Load(const std::string &file, std::string &error);
  // Answers subject when it is one of the status requests: the reply's body
  // (one reference, or null) and the notifications to send after the reply
  // (one reference each). False for any other subject.
  bool Answer(const std::string &subject, NxSet *command, NxSet *&replyBody, std::vector<NxSet *> &after);
  // One control line after "status"; false with a reason.
  bool Control(const std::string &rest, std::string &error);
  size_t ModuleCount() const;

private:
  NxSet *candidates_ = nullptr;  // the list of module sets
  std::unordered_map<std::string, NxSet *> byName_;  // a fetch looks each name up: flat in the module count
  // module -> product -> {state, fields}
  std::map<std::string, std::map<std::string, std::vector<std::pair<std::string, std::string>>>> table_;
  bool ok_ = true;
  NxSet *productInfo(NxSet *module);
};

// Writes dir/objects.nxs and dir/candidates.nxs for count modules. False with a reason.
bool GenerateModules(int count, const std::string &dir, std::string &error);

}  // namespace nxtest
