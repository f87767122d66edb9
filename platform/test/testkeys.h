// The Qt key a virtual-key code stands for, shared by the test drivers so
// that both press the same keys.
#pragma once

#include "platform/core/basetypes.h"

// Qt's key code for vk (a VK_ code, an upper-case letter or a digit); 0 for
// a code no driver presses.
int NxTestQtKey(UINT vk);
