// Rule-base queries of the test server: "apply-rules-selection" {selection,
// rules} is answered with status ok and, as the body, the numbers of the
// rules the selection picks (the list that the editor's own offline
// selection gives for the same two sets). A rule for the subject comes first
// and can refuse it.
//
// The client sends the objects of its definitions by name alone (the binary
// form), so a rule cell or a clause arrives holding bare names. As a real
// server decodes them against its own objects, the names that the database's
// object tables hold are read as those objects (a group with its members)
// before the rules are picked.
#pragma once

class NxSet;

namespace nxtest {

// The reply body for a request body (may be null), one reference; null when
// the body lacks either set, and the request is then refused. objects: the
// database's object tables ({table: (list of named objects)}), or null.
NxSet *ApplyRulesSelection(NxSet *body, NxSet *objects = nullptr);

}  // namespace nxtest
