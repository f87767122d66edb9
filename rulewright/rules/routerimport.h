// Importing a router's access lists into the policy: the server reads the
// router's filters and answers with a policy, the hosts and services it
// could not match to objects of the database ("Unknown_..." names), which
// become objects of the store, and the policy itself, which becomes a new
// security rule base of the rules document.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/cstring.h"

class CNxRulesDoc;
class CRuleBase;
class NxSet;

// Asks to save the document's changes, sends the objects, then
// "import-routers-filter" {info, targets} (neither is taken) and waits for
// the operation; its errors show in a report, its result is filed.
void ImportRouterAccessLists(NxSet *targets, NxSet *info);

// Files the result's "unknown_hosts" as network objects and its
// "unknown_services" as services, each saved to the server. A name the
// category already holds keeps its object: nothing is made or sent for it.
// They are one change: an object the server refuses is not made here
// either, the rest are not sent, and those the server took before it are
// taken back, here and on the server, in one box: false, and the import
// goes no further. Cut by the close: false, what went through named and
// the rest not known. Unanswered at one, the objects after it are made here
// and their saves wait for its late answer. then: what the import does
// once the server took every object (at once, or once those that waited
// were taken too; never after a refusal).
bool CreateImportedObjects(NxSet *result, std::function<void()> then = nullptr);

// name + "_" + the first number from 0 that no security rule base of the
// document has exactly.
CString ImportedPolicyName(CNxRulesDoc *doc, const char *name);

// Renames result's "policy" to a free name, puts the objects named
// "Unknown_..." of its cells in place of their elements, loads it into a new
// security rule base and selects that. Null (nothing added) when there is
// no policy or it does not load.
CRuleBase *CreateRuleBaseFromImport(CNxRulesDoc *doc, NxSet *result);
