// Pictures arrive as packed DIBs read from files: a damaged or hostile block
// must be refused or drawn without reading outside it. The input is the
// block; it is checked, painted unscaled and stretched, and its palette made.
#include <cstdint>
#include <cstddef>

#include "common/dibutil.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
  HDIB dib = DibFromBytes(data, size);
  if (!dib)
    return 0;
  if (DibIsValid(dib)) {
    CDC dc;
    NxCreateImageDC(dc, 24, 24, RGB(255, 255, 255));
    const BYTE *p = DibLock(dib);
    LONG w = DibWidth(p), h = DibHeight(p) < 0 ? -DibHeight(p) : DibHeight(p);
    CRect whole(0, 0, int(w), int(h)), part(0, 0, 7, 5), small(2, 2, 9, 7);
    DibPaint(dc, &whole, dib, &whole, nullptr);
    DibPaint(dc, &small, dib, &part, nullptr);
    CPalette palette;
    if (DibCreatePalette(dib, &palette))
      DibPaint(dc, &part, dib, &whole, &palette);
  }
  HDIB copy = DibCopyHandle(dib);
  DibFree(copy);
  DibFree(dib);
  return 0;
}
