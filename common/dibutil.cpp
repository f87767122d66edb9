/*
 * Holds a packed DIB as one run of bytes behind an HDIB: header, colour table, then pixel rows.
 * DibCreatePalette and DibPaint pass the block through DibIsValid before they use the header
 * queries, which do no checking themselves, so a new caller must do the same. Locking keeps no
 * count; the pointer from DibLock stays good until DibFree.
 */
#include "common/dibutil.h"

#include <cstring>
#include <new>
#include <vector>

struct NxDibBlock {
  std::vector<BYTE> bytes;
};

namespace {

// Both header forms begin with their own size in four bytes, so this can be read before the form
// is known. Copying it out means the pointer needs no alignment.
DWORD HeaderSize(const void *header)
{
  DWORD size;
  memcpy(&size, header, 4);
  return size;
}

bool IsInfo(const void *header) { return HeaderSize(header) == sizeof(BITMAPINFOHEADER); }

BITMAPINFOHEADER Info(const void *header)
{
  BITMAPINFOHEADER h;
  memcpy(&h, header, sizeof h);
  return h;
}

BITMAPCOREHEADER Core(const void *header)
{
  BITMAPCOREHEADER h;
  memcpy(&h, header, sizeof h);
  return h;
}

int BitCount(const void *header) { return IsInfo(header) ? Info(header).biBitCount : Core(header).bcBitCount; }

// The header the drawing calls read: a core header's block is read as one
// (the layer's calls tell the forms apart by size as well).
const BITMAPINFO *AsInfo(const BYTE *p) { return reinterpret_cast<const BITMAPINFO *>(p); }

}  // namespace

HDIB DibAlloc(size_t size)
{
  if (size == 0)
    return nullptr;
  auto *b = new (std::nothrow) NxDibBlock;
  if (!b)
    return nullptr;
  // Filling the vector can throw when memory is short; the caller gets null instead and the empty
  // block is freed.
  try {
    b->bytes.assign(size, 0);
  } catch (...) {
    delete b;
    return nullptr;
  }
  return b;
}

HDIB DibFromBytes(const void *bytes, size_t size)
{
  HDIB d = bytes ? DibAlloc(size) : nullptr;
  if (d)
    memcpy(d->bytes.data(), bytes, size);
  return d;
}

void DibFree(HDIB dib) { delete dib; }
size_t DibBlockSize(HDIB dib) { return dib ? dib->bytes.size() : 0; }
BYTE *DibLock(HDIB dib) { return dib ? dib->bytes.data() : nullptr; }
void DibUnlock(HDIB) {}

bool DibIsValid(HDIB dib)
{
  // A null block has size 0 and fails here too. Twelve bytes are enough to read the size word and
  // a whole core header.
  size_t size = DibBlockSize(dib);
  if (size < sizeof(BITMAPCOREHEADER))
    return false;
  const BYTE *p = dib->bytes.data();
  DWORD headerSize = HeaderSize(p);
  long long width, height;
  int bits;
  if (headerSize == sizeof(BITMAPINFOHEADER)) {
    if (size < sizeof(BITMAPINFOHEADER))
      return false;
    BITMAPINFOHEADER h = Info(p);
    // The row size computed below holds only for uncompressed pixels. The limit of 256 colours
    // also keeps the narrowing to WORD in DibNumColors exact.
    if (h.biCompression != BI_RGB || h.biClrUsed > 256)
      return false;
    // A negative height marks a top-down DIB. It is widened before negation because the lowest
    // LONG has no positive counterpart in 32 bits.
    width = h.biWidth, height = h.biHeight < 0 ? -(long long)h.biHeight : h.biHeight;
    bits = h.biBitCount;
  } else {
    if (headerSize != sizeof(BITMAPCOREHEADER))
      return false;  // neither form: nothing to read it by
    BITMAPCOREHEADER h = Core(p);
    width = h.bcWidth, height = h.bcHeight;
    bits = h.bcBitCount;
  }
  // With both sides at most 16384 and 32 bits a pixel, the rows take at most 1 GiB, so the product
  // below cannot overflow.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384)
    return false;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
    return false;
  // Each row is padded to a multiple of four bytes: 10 pixels at 24 bits are 240 bits, which round
  // up to 8 words, or 32 bytes.
  size_t rows = size_t(height) * (((size_t(width) * size_t(bits) + 31) / 32) * 4);
  size_t offset = size_t(headerSize) + DibPaletteSize(p);
  // The offset is compared first, since the unsigned subtraction would wrap if it were larger than
  // the block.
  return offset <= size && rows <= size - offset;
}

WORD DibNumColors(const void *header)
{
  if (IsInfo(header)) {
    BITMAPINFOHEADER h = Info(header);
    if (h.biClrUsed)
      return WORD(h.biClrUsed);
  }
  switch (BitCount(header)) {
  case 1: return 2;
  case 4: return 16;
  case 8: return 256;
  default: return 0;
  }
}

WORD DibPaletteSize(const void *header)
{
  return WORD(DibNumColors(header) * (IsInfo(header) ? sizeof(RGBQUAD) : sizeof(RGBTRIPLE)));
}

const BYTE *DibFindBits(const void *header)
{
  // An 8-bit info header DIB with biClrUsed 0 has its rows at 40 + 256 * 4 = 1064.
  return static_cast<const BYTE *>(header) + HeaderSize(header) + DibPaletteSize(header);
}

LONG DibWidth(const void *header) { return IsInfo(header) ? Info(header).biWidth : Core(header).bcWidth; }
LONG DibHeight(const void *header) { return IsInfo(header) ? Info(header).biHeight : Core(header).bcHeight; }

BOOL DibCreatePalette(HDIB dib, CPalette *palette)
{
  if (!dib || !palette || !DibIsValid(dib))
    return FALSE;
  const BYTE *p = DibLock(dib);
  int n = DibNumColors(p);
  if (n == 0) {
    DibUnlock(dib);
    return FALSE;
  }
  std::vector<BYTE> block(sizeof(LOGPALETTE) + size_t(n) * sizeof(PALETTEENTRY));
  auto *lp = reinterpret_cast<LOGPALETTE *>(block.data());
  lp->palVersion = 0x300;
  lp->palNumEntries = WORD(n);
  bool info = IsInfo(p);
  const BYTE *table = p + HeaderSize(p);
  for (int i = 0; i < n; ++i) {
    const BYTE *e = table + size_t(i) * (info ? 4 : 3);
    // The colour table stores blue, green, red, while a palette entry starts with red.
    lp->palPalEntry[i] = PALETTEENTRY{e[2], e[1], e[0], 0};
  }
  CPalette made;
  BOOL ok = made.CreatePalette(lp);
  DibUnlock(dib);
  if (!ok)
    return FALSE;
  // The new palette is built apart, so a failure leaves the caller's untouched. Detach gives up
  // the handle, so the local object's destructor does not delete it.
  return palette->Attach(made.Detach());
}

void DibPaint(HDC dc, LPCRECT destination, HDIB dib, LPCRECT source, CPalette *palette)
{
  if (!dc || !dib || !destination || !source || !DibIsValid(dib))
    return;
  const BYTE *p = DibLock(dib);
  CDC *target = CDC::FromHandle(dc);
  CPalette *oldPalette = palette ? target->SelectPalette(palette, TRUE) : nullptr;
  SetStretchBltMode(dc, COLORONCOLOR);
  const CRect dst(*destination), src(*source);
  LONG height = DibHeight(p);
  if (dst.Width() == src.Width() && dst.Height() == src.Height()) {
    // Source y counts from the bottom row of a bottom-up DIB.
    int ySrc = height > 0 ? height - src.bottom : src.top;
    // The scan line count must be positive, so a top-down DIB's height is negated.
    SetDIBitsToDevice(dc, dst.left, dst.top, DWORD(dst.Width()), DWORD(dst.Height()), src.left, ySrc, 0,
                      UINT(height < 0 ? -height : height), DibFindBits(p), AsInfo(p), DIB_RGB_COLORS);
  } else {
    // In a 100-row bottom-up DIB, a source rectangle from 10 to 30 starts at 100 - 30 = 70.
    int ySrc = height > 0 ? height - src.bottom : src.top;
    StretchDIBits(dc, dst.left, dst.top, dst.Width(), dst.Height(), src.left, ySrc, src.Width(), src.Height(),
                  DibFindBits(p), AsInfo(p), DIB_RGB_COLORS, SRCCOPY);
  }
  // Puts the earlier palette back, so the caller's device context does not keep this one selected.
  if (palette)
    target->SelectPalette(oldPalette, TRUE);
  DibUnlock(dib);
}

HDIB DibCopyHandle(HDIB dib)
{
  if (!dib)
    return nullptr;
  return DibFromBytes(dib->bytes.data(), dib->bytes.size());
}
