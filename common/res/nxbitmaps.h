// Bitmaps every program shares: object symbols, the overlay marks drawn over
// them, and the check and radio boxes of select lists.
#pragma once

#include "platform/qt/bitmaps.h"

// Hands the shared bitmaps to the layer; programs call it at start-up.
void NxAddCommonBitmaps();
