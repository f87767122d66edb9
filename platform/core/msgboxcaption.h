// A message box with a caption of its own instead of the program's name (the
// box names what went wrong, as "Value out of range").
#pragma once

#include "platform/core/basetypes.h"

// As AfxMessageBox with a text; a null or empty caption is the program's.
int NxMessageBoxCaptioned(const char *text, const char *caption, UINT type);
