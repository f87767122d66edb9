// Faults the sweeps meet that are being mended elsewhere right now: each
// entry names the program, its state, the item as the sweep names it, and
// the fault in words. Clear an entry when its mend lands (the sweep then
// says it no longer meets it).
#pragma once

#include <vector>

#include "tests/sweep/harness/sweep.h"

namespace sweep {

inline const std::vector<KnownFault> kKnownFaults = {
    {"rulewright", "editor", "Policy > Uninstall > Uninstall Policy > Select All",
     "the Uninstall dialog's target list: Select All changes nothing on screen"},
    {"rulewright", "editor", "Policy > Uninstall > Uninstall Policy > Clear All",
     "the Uninstall dialog's target list: Clear All changes nothing on screen"},
    {"rulewright", "nobw", "Policy > Uninstall > Uninstall Policy > Select All",
     "the Uninstall dialog's target list: Select All changes nothing on screen"},
    {"rulewright", "nobw", "Policy > Uninstall > Uninstall Policy > Clear All",
     "the Uninstall dialog's target list: Clear All changes nothing on screen"},
};

}  // namespace sweep
