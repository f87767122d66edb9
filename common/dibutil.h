// Packed device-independent bitmaps held in one block of memory (the policy
// wizard shows its template pictures this way): the header queries, a palette
// from the colour table, painting and copying.
//
// A header is told apart by its first word alone: 40 is an info header
// (4-byte colour entries), anything else the 12-byte core header (3-byte
// entries). The header queries take a locked pointer and trust it; the calls
// that take a block check it first (DibIsValid), since a DIB may come from a file.
#pragma once

#include <cstddef>

#include "platform/qt/dib.h"

// One block of memory holding a packed DIB.
struct NxDibBlock;
typedef NxDibBlock *HDIB;

// A zero-filled block of size bytes; null for 0 or when memory ran out.
HDIB DibAlloc(size_t size);
// A block holding a copy of bytes.
HDIB DibFromBytes(const void *bytes, size_t size);
void DibFree(HDIB dib);
size_t DibBlockSize(HDIB dib);
BYTE *DibLock(HDIB dib);
void DibUnlock(HDIB dib);
// Whether the block holds a whole DIB the layer can draw: a known header,
// a sane size, and the colour table and every row inside the block.
bool DibIsValid(HDIB dib);

// biClrUsed when set (info header), else 2, 16 or 256 for 1, 4 or 8 bits, else 0.
WORD DibNumColors(const void *header);
// The colour table's size in bytes.
WORD DibPaletteSize(const void *header);
// The first row: behind the header and the colour table.
const BYTE *DibFindBits(const void *header);
LONG DibWidth(const void *header);
LONG DibHeight(const void *header);

// A palette from the colour table, attached to palette. FALSE for a null or
// broken block or a DIB without a colour table.
BOOL DibCreatePalette(HDIB dib, CPalette *palette);
// Paints the source rectangle of the DIB onto the destination rectangle:
// unscaled when both have the same size, stretched otherwise; with palette
// selected as a background palette meanwhile. Nothing for a null or broken block.
void DibPaint(HDC dc, LPCRECT destination, HDIB dib, LPCRECT source, CPalette *palette);
// A new block with a copy of the whole block; null for null.
HDIB DibCopyHandle(HDIB dib);
