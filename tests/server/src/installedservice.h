// The policies installed on the targets, from the test server's database
// folder:
//
//   "get-installed-candidates"  body {objects: the list of installed.nxs}, each
//       element {target, policy, time, status}; an empty list without the file
//   "load-installed-rulebase" {target}  body {objects: the rule base in
//       installed/TARGET.nxs}; error 400 for a name that is not one plain file
//       name, 404 when the target has no installed policy, 500 unreadable
//   "unload-target-objects"     ok: the target's objects are forgotten
//
// Errors of any of them come from the server's ordinary rules, which are
// asked first (`subject=load-installed-rulebase status=error ...`, or a
// reply without a body for a load that returns nothing).
#pragma once

#include <string>

#include "tests/server/src/folderanswer.h"

class NxSet;

namespace nxtest {

// False when the subject is none of the three. body: the request's body (may be null).
bool HandleInstalledRequest(const std::string &dir, const std::string &subject, NxSet *body, FolderAnswer &out);

}  // namespace nxtest
