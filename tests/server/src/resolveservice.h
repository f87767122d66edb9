// Name resolution of the test server: "resolve-name" {type, name} is answered
// from the table resolve.nxs of the database folder (or, without a database,
// of the fixtures folder): the reply, then "operation-done" with the
// request's seq at the top level, {operation-ok "true", result} when the
// table names it under its type, else {operation-ok "false", error}.
//
// The table: one entry per type, each holding one entry per name (names
// compared ignoring case), the value being the answer:
//
//   (resolve
//     :tcp-port (
//       :http (80)
//       :smtp (25)
//     )
//     :rpc (
//       :nfs (100003)
//     )
//   )
//
// Without the file the request goes on to the other services and the
// fixture files. Rules and operation rules come first.
#pragma once

#include <string>

class NxSet;

namespace nxtest {

struct ResolveAnswer {
  bool ok = false;
  std::string result;  // the answer when ok
  std::string error;   // why not, when not ok
};

// False when the folder has no resolve.nxs. body: the request's body (may be null).
bool ResolveFromFolder(const std::string &dir, NxSet *body, ResolveAnswer &out);
// The "operation-done" notification of an answer, one reference.
NxSet *ResolveDoneNotification(int seq, const ResolveAnswer &answer);

// "fetch-nxversion" {target} in database mode, from the network objects of
// objects: a module whose object has `nxver` reports it (the done
// notification's `version`); any other target ends with {operation-ok
// "false", error} naming it.
void VersionFromObjects(NxSet *objects, NxSet *body, ResolveAnswer &out);
NxSet *VersionDoneNotification(int seq, const ResolveAnswer &answer);

}  // namespace nxtest
