// The status window (template 220) and the texts of the status steps, as each
// program carries them.
#pragma once

enum NxProgramKind { NX_PROGRAM_EDITOR, NX_PROGRAM_LOG_VIEWER, NX_PROGRAM_STATUS_VIEWER, NX_PROGRAM_MONITOR };

// Adds the program's template 220 and its status texts to the layer's tables.
void NxAddStatusResources(NxProgramKind program);
