// Faults the sweeps meet that are being mended elsewhere right now: each
// entry names the program, its state, the item as the sweep names it, and
// the fault in words. Clear an entry when its mend lands (the sweep then
// says it no longer meets it).
#pragma once

#include <vector>

#include "tests/sweep/harness/sweep.h"

namespace sweep {

inline const std::vector<KnownFault> kKnownFaults = {
    {"flowatch", "session running", "Monitor > Connection Display > Grouped By Type",
     "the current choice shows no check mark, so picking it seems to do nothing"},
    {"flowatch", "session running", "Monitor > Display Type > Line Graph",
     "the current choice shows no check mark, so picking it seems to do nothing"},
    {"rulewright", "editor", "Policy > Uninstall > Uninstall Policy > Select All",
     "the target boxes do not show the selection: Select All changes nothing on screen"},
    {"rulewright", "editor", "Policy > Uninstall > Uninstall Policy > Clear All",
     "the target boxes do not show the selection: Clear All leaves every box drawn ticked"},
    {"rulewright", "nobw", "Policy > Uninstall > Uninstall Policy > Select All",
     "the target boxes do not show the selection: Select All changes nothing on screen"},
    {"rulewright", "nobw", "Policy > Uninstall > Uninstall Policy > Clear All",
     "the target boxes do not show the selection: Clear All leaves every box drawn ticked"},
};

}  // namespace sweep
