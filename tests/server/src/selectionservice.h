// Rule-base queries of the test server: "apply-rules-selection" {selection,
// rules} is answered with status ok and, as the body, the numbers of the
// rules the selection picks (the list that the editor's own offline
// selection gives for the same two sets). A rule for the subject comes first
// and can refuse it.
#pragma once

class NxSet;

namespace nxtest {

// The reply body for a request body (may be null), one reference; null when
// the body lacks either set, and the request is then refused.
NxSet *ApplyRulesSelection(NxSet *body);

}  // namespace nxtest
