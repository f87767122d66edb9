// The rule-base kinds beside the security kind (1 bandwidth, 2 compression):
// the area that models a kind installs its class here at start-up, so that
// the rules document makes, recognises and clears that kind's rule bases
// without knowing the area. A kind none installed is kept as read.
#pragma once

#include "platform/core/object.h"

class CRuleBase;

struct NxRuleBaseKind {
  // The class of the kind's rule bases.
  const CRuntimeClass *ruleBaseClass = nullptr;
  // A new empty rule base of the kind named name.
  CRuleBase *(*make)(const char *name) = nullptr;
  // Forgets what the kind keeps program-wide (its clipboard, its defaults):
  // run when a rules document comes and goes.
  void (*clearShared)() = nullptr;
};

// Installs (null make: removes) the kind; kind 1 or 2.
void NxSetRuleBaseKind(int kind, const NxRuleBaseKind &entry);
// The installed kind, or null.
const NxRuleBaseKind *NxGetRuleBaseKind(int kind);
// The kind whose class ruleBase is of, 0 when none is.
int NxRuleBaseKindOf(const CRuleBase *ruleBase);
// Runs every installed kind's clearShared.
void NxClearRuleBaseKinds();
