// Device-independent bitmaps: the packed layout (an info or core header, the
// colour table, the rows from the bottom up, each padded to 4 bytes) and the
// calls that draw one onto a DC or make a bitmap from one. Uncompressed
// forms only (BI_RGB): 1, 4, 8, 16 (5-5-5), 24 and 32 bits a pixel.
//
// The calls trust the caller for the extent of bits: the rows that width,
// height and bit count give must lie in it. Code that holds a DIB read from
// outside checks the block first (common/dibutil.h).
#pragma once

#include "platform/qt/cdc.h"

struct BITMAPINFOHEADER {
  DWORD biSize;  // 40
  LONG biWidth;
  LONG biHeight;  // > 0: rows from the bottom up; < 0: from the top down
  WORD biPlanes;
  WORD biBitCount;
  DWORD biCompression;
  DWORD biSizeImage;
  LONG biXPelsPerMeter;
  LONG biYPelsPerMeter;
  DWORD biClrUsed;
  DWORD biClrImportant;
};
struct BITMAPCOREHEADER {
  DWORD bcSize;  // 12
  WORD bcWidth;
  WORD bcHeight;
  WORD bcPlanes;
  WORD bcBitCount;
};
struct RGBQUAD {
  BYTE rgbBlue, rgbGreen, rgbRed, rgbReserved;
};
struct RGBTRIPLE {
  BYTE rgbtBlue, rgbtGreen, rgbtRed;
};
struct BITMAPINFO {
  BITMAPINFOHEADER bmiHeader;
  RGBQUAD bmiColors[1];
};
typedef BITMAPINFOHEADER *LPBITMAPINFOHEADER;
typedef BITMAPINFO *LPBITMAPINFO;
static_assert(sizeof(BITMAPINFOHEADER) == 40 && sizeof(BITMAPCOREHEADER) == 12, "packed DIB headers");

enum : DWORD { BI_RGB = 0 };
enum : UINT { DIB_RGB_COLORS = 0 };
enum : DWORD { CBM_INIT = 4 };
// Stretch modes: the layer always stretches by dropping or repeating pixels,
// which is COLORONCOLOR; setting another mode changes nothing.
enum : int { BLACKONWHITE = 1, WHITEONBLACK = 2, COLORONCOLOR = 3, HALFTONE = 4 };

int SetStretchBltMode(HDC dc, int mode);
int GetStretchBltMode(HDC dc);

// Draws the DIB's rectangle (xSrc, ySrc, width, height) unscaled at (x, y).
// ySrc counts from the DIB's bottom row for a bottom-up DIB. bits holds
// lines rows from startScan (counted from the bottom); rows outside them are
// not drawn. Returns the rows drawn, 0 on failure.
int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan, UINT lines,
                      const void *bits, const BITMAPINFO *info, UINT usage);
// Stretches the DIB's rectangle onto the target rectangle with a raster
// operation. ySrc as above. Returns the rows copied, 0 on failure.
int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void *bits, const BITMAPINFO *info, UINT usage, DWORD rop);
// A colour bitmap of the header's size, with the DIB's pixels when init is
// CBM_INIT. Null on failure; the caller deletes it (CBitmap::Attach).
HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits, const BITMAPINFO *info,
                       UINT usage);

// The bitmap resource name of the program's bitmap tables (bitmaps.h) as a
// packed DIB with an info header: 1-bit resources with a black and white
// table, 4-bit ones with the 16 standard colours. The bytes stay valid until
// the tables change; null (size 0) for an unknown or broken resource.
const BYTE *NxLockDibResource(const char *name, size_t *size);
