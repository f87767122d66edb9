// The validation messages of the dialog data exchange as each program's
// string table carries them (the status viewer only the one on double quotes).
#pragma once

#include "common/res/statusres.h"

// Adds the program's message strings to the layer's string tables.
void NxAddValidationStrings(NxProgramKind program);
