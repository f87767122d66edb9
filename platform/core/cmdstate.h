// Asking a command's update handlers about it without a menu item or a button
// to show it: what a frame and a view check before they carry a command out.
#pragma once

#include "platform/core/cmdtarget.h"

// Whether the update handlers along target's route leave command id enabled;
// a command nobody handles is not.
BOOL NxCommandEnabled(CCmdTarget *target, UINT id);
