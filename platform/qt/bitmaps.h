// Bitmap resources: the images behind the names program code loads
// (CBitmap::LoadBitmap("BITMAP_MODIF1")). They are data of each program's
// res/ folder (shared ones in common/res/), handed over at start-up like the
// string tables, and drawn as character rows so they can be read and edited
// in the source:
//   1 bit per pixel: '#' is a black (0) pixel, any other character white (1);
//   4 bits per pixel: a hex digit picks one of the 16 standard colours
//     (0 black, 1 maroon, 2 green, 3 olive, 4 navy, 5 purple, 6 teal,
//      7 silver, 8 grey, 9 red, a lime, b yellow, c blue, d fuchsia, e aqua,
//      f white); '.' is white and '#' black as well.
// A resource with no pixels but a `monoOf` name is the one-bit form of that
// resource: its white pixels stay white, every other pixel becomes black.
#pragma once

#include <cstddef>

#include "platform/core/basetypes.h"

struct NxBitmapResource {
  const char *name;
  int width;
  int height;
  int bitsPixel;       // 1 or 4
  const char *pixels;  // width * height characters, row by row from the top
  const char *monoOf;  // when pixels is null
};

// Adds count entries (borrowed: they must outlive their use). A later table
// wins for a name both define.
void NxAddBitmapTable(const NxBitmapResource *entries, size_t count);
void NxClearBitmapTables();
// The entry of name (ASCII case ignored, as resource names are), or null;
// null too for a numeric id (MAKEINTRESOURCE) in the name's place.
const NxBitmapResource *NxFindBitmap(const char *name);

// The 16 standard colours of 4-bit bitmaps, as COLORREF (red in the low byte).
DWORD NxStandardColour(int index);
