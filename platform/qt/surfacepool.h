// Pixel memory for the images DCs draw into and the bitmaps made to draw
// into: the memory of an image that went is kept for the next one of about
// its size. The system hands out fresh memory a page at a time, faulting on
// the first write to each page, which costs far more than filling it; and
// the same sizes come back over and over (a window painted again, its rows'
// pictures drawn afresh). Internal to platform/qt; Qt types by name only.
#pragma once

#include <cstddef>

class QImage;

// A 32-bit RGB image of width x height whose pixels are not set yet.
// Images too small to matter come from Qt as before.
QImage NxNewSurface(int width, int height);
// The bytes kept for later images now.
size_t NxKeptSurfaceBytes();
// Gives every kept block back to the system.
void NxReleaseKeptSurfaces();
