// The rule-base collections of the test server's database folder: the
// security collection in rules.nxs, the bandwidth and compression ones in
// qdrules.nxs and cmprules.nxs. "load-rules" and "load-command" answer them
// as read (error 404 when the folder has none), "store-rules" and
// "store-command" replace them, so that a client's next load returns what it
// stored. Rules of the server still come first: a test refuses a store with a
// rule for its subject.
#pragma once

#include <string>

#include "tests/server/src/folderanswer.h"

class NxSet;

namespace nxtest {

// False when the subject is none of the four. body: the request's body (may be null).
bool HandleRuleBaseRequest(const std::string &dir, const std::string &subject, NxSet *body, FolderAnswer &out);

}  // namespace nxtest
