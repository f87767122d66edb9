// Where a window is drawn, beside which window it belongs to: the two differ
// for the controls a group box of a laid-out template holds, which are the
// dialog's children but drawn inside the group box.
#pragma once

#include "platform/qt/window.h"

// Whether inner is drawn inside outer, so that disabling or hiding outer
// takes inner with it.
BOOL NxWindowHolds(HWND outer, HWND inner);
