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
// A finished install or uninstall is written into the same folder
// (`RecordInstallation`), so that a person who installs a policy then finds
// it in the list: an install sets each target's element of installed.nxs
// {target, policy, time, status "Installed", installed-by} and keeps the
// rule base sent (installed/TARGET.nxs) with the objects of that moment
// (targets/TARGET.nxs); an uninstall takes the target's element out.
//
// Errors of any of them come from the server's ordinary rules, which are
// asked first (`subject=load-installed-rulebase status=error ...`, or a
// reply without a body for a load that returns nothing).
#pragma once

#include <string>
#include <vector>

#include "tests/server/src/folderanswer.h"

class NxSet;

namespace nxtest {

// False when the subject is none of the three. body: the request's body (may be null).
bool HandleInstalledRequest(const std::string &dir, const std::string &subject, NxSet *body, FolderAnswer &out);

// Records an "install-filter" or "uninstall-filter" whose operation ended
// well. body: the request's body {targets, rule-base}; objects: the object
// tables of the moment (may be null); who: the user (or client) that
// installed; when: the install time as the list shows it. False when the
// subject is neither or a file could not be written; targets whose names are
// no plain file names are passed over.
bool RecordInstallation(const std::string &dir, const std::string &subject, NxSet *body, NxSet *objects,
                        const std::string &who, const std::string &when);

// The answer to "fetch-product-statuses" {doasync, the targets' objects} from
// the same folder, for a server run without a statuses file: per target a
// "product-info" notice whose firewall product is "installed" with the
// policy installed.nxs names for it, else "not installed", then the
// operation's "operation-done" under the request's seq. Notices go to after
// (one reference each).
void InstalledProductStatuses(const std::string &dir, NxSet *body, int seq, std::vector<NxSet *> &after);

}  // namespace nxtest
