// Faults the sweeps meet that are being mended elsewhere right now: each
// entry names the program, its state, the item as the sweep names it, and
// the fault in words. Clear an entry when its mend lands (the sweep then
// says it no longer meets it).
#pragma once

#include <vector>

#include "tests/sweep/harness/sweep.h"

namespace sweep {

inline const std::vector<KnownFault> kKnownFaults = {};

}  // namespace sweep
