// Points, sizes, rectangles, colours and the drawing objects (pens, brushes,
// fonts, bitmaps, palettes) of the MFC-shaped API. Plain C++: the Qt side lives
// in the .cpp files. Drawing objects are handles to shared records, as the
// program code expects: Attach/Detach move a record between wrappers and
// DeleteObject frees it.
#pragma once

#include <cstdint>

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"

typedef DWORD COLORREF;
inline constexpr COLORREF RGB(int r, int g, int b)
{
  return COLORREF((r & 0xff) | ((g & 0xff) << 8) | ((b & 0xff) << 16));
}
inline constexpr int GetRValue(COLORREF c) { return int(c & 0xff); }
inline constexpr int GetGValue(COLORREF c) { return int((c >> 8) & 0xff); }
inline constexpr int GetBValue(COLORREF c) { return int((c >> 16) & 0xff); }
// A palette-relative colour: drawing maps it to the nearest palette entry.
inline constexpr COLORREF PALETTERGB(int r, int g, int b) { return 0x02000000u | RGB(r, g, b); }

// Line drawing modes and clip results.
enum : int { R2_NOT = 6, R2_XORPEN = 7, R2_NOTXORPEN = 10, R2_COPYPEN = 13 };
enum : int { NULLREGION = 1, SIMPLEREGION = 2, ERROR_REGION = 0 };

struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};
struct RECT {
  LONG left, top, right, bottom;
};
typedef RECT *LPRECT;
typedef POINT *LPPOINT;
typedef const RECT *LPCRECT;

class CPoint : public POINT {
public:
  CPoint() : POINT{0, 0} {}
  CPoint(int x_, int y_) : POINT{x_, y_} {}
  CPoint(POINT p) : POINT(p) {}
  bool operator==(const CPoint &o) const { return x == o.x && y == o.y; }
};

class CSize : public SIZE {
public:
  CSize() : SIZE{0, 0} {}
  CSize(int cx_, int cy_) : SIZE{cx_, cy_} {}
  CSize(SIZE s) : SIZE(s) {}
  bool operator==(const CSize &o) const { return cx == o.cx && cy == o.cy; }
};

class CRect : public RECT {
public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT &r) : RECT(r) {}
  CRect(POINT p, SIZE s) : RECT{p.x, p.y, p.x + s.cx, p.y + s.cy} {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CSize Size() const { return CSize(Width(), Height()); }
  CPoint TopLeft() const { return CPoint(left, top); }
  CPoint BottomRight() const { return CPoint(right, bottom); }
  CPoint CenterPoint() const { return CPoint((left + right) / 2, (top + bottom) / 2); }
  bool IsRectEmpty() const { return Width() <= 0 || Height() <= 0; }
  bool PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  void SetRect(int l, int t, int r, int b) { left = l, top = t, right = r, bottom = b; }
  void OffsetRect(int dx, int dy) { left += dx, right += dx, top += dy, bottom += dy; }
  void DeflateRect(int dx, int dy) { left += dx, right -= dx, top += dy, bottom -= dy; }
  void DeflateRect(int l, int t, int r, int b) { left += l, top += t, right -= r, bottom -= b; }
  void InflateRect(int dx, int dy) { DeflateRect(-dx, -dy); }
  bool operator==(const CRect &o) const
  {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

// number * numerator / denominator, rounded half away from zero; -1 when
// the denominator is 0.
inline int MulDiv(int number, int numerator, int denominator)
{
  if (denominator == 0)
    return -1;
  long long v = (long long)number * numerator, d = denominator;
  if (d < 0)
    v = -v, d = -d;
  return int(v >= 0 ? (v + d / 2) / d : -((-v + d / 2) / d));
}

// Raster operations of BitBlt (the result from source S and destination D).
enum : DWORD {
  SRCCOPY = 0x00CC0020,    // S
  SRCPAINT = 0x00EE0086,   // S | D
  SRCAND = 0x008800C6,     // S & D
  SRCINVERT = 0x00660046,  // S ^ D
  PATCOPY = 0x00F00021,    // the brush
  BLACKNESS = 0x00000042,
  WHITENESS = 0x00FF0062,
};

// GetDeviceCaps indexes.
enum { BITSPIXEL = 12, PLANES = 14, NUMCOLORS = 24, LOGPIXELSX = 88, LOGPIXELSY = 90, HORZRES = 8, VERTRES = 10 };
// A printer DC's paper: its size, and where the printable area (HORZRES by
// VERTRES, the DC's own pixels) lies on it.
enum { PHYSICALWIDTH = 110, PHYSICALHEIGHT = 111, PHYSICALOFFSETX = 112, PHYSICALOFFSETY = 113 };

// Mapping modes.
enum { MM_TEXT = 1, MM_LOMETRIC = 2, MM_LOENGLISH = 4, MM_ISOTROPIC = 7, MM_ANISOTROPIC = 8 };

// Background modes.
enum { TRANSPARENT = 1, OPAQUE = 2 };

// ExtTextOut options.
enum : UINT { ETO_OPAQUE = 0x2, ETO_CLIPPED = 0x4 };

// DrawText formats.
enum : UINT {
  DT_LEFT = 0x0,
  DT_CENTER = 0x1,
  DT_RIGHT = 0x2,
  DT_VCENTER = 0x4,
  DT_BOTTOM = 0x8,
  DT_SINGLELINE = 0x20,
  DT_NOCLIP = 0x100,
  DT_CALCRECT = 0x400,
  DT_NOPREFIX = 0x800,
  DT_END_ELLIPSIS = 0x8000,
};

// Pen styles.
enum { PS_SOLID = 0, PS_DASH = 1, PS_DOT = 2, PS_NULL = 5 };

// Stock objects.
enum {
  WHITE_BRUSH = 0,
  LTGRAY_BRUSH = 1,
  GRAY_BRUSH = 2,
  BLACK_BRUSH = 4,
  NULL_BRUSH = 5,
  WHITE_PEN = 6,
  BLACK_PEN = 7,
  NULL_PEN = 8
};

// System colours (GetSysColor indexes).
enum {
  COLOR_WINDOW = 5,
  COLOR_WINDOWTEXT = 8,
  COLOR_HIGHLIGHT = 13,
  COLOR_HIGHLIGHTTEXT = 14,
  COLOR_BTNFACE = 15,
  COLOR_BTNSHADOW = 16,
  COLOR_GRAYTEXT = 17,
  COLOR_BTNTEXT = 18,
  COLOR_BTNHIGHLIGHT = 20,
};
// The colour the system shows for index (palette of the running program;
// fixed defaults before one exists).
COLORREF GetSysColor(int index);
// Changes system colours for this program (tests use it to check drawing
// that follows the system's colours).
BOOL SetSysColors(int count, const int *indexes, const COLORREF *colours);

// Fonts.
enum { FW_NORMAL = 400, FW_BOLD = 700 };
enum { DEFAULT_QUALITY = 0, PROOF_QUALITY = 2 };
enum { DEFAULT_PITCH = 0, FIXED_PITCH = 1, VARIABLE_PITCH = 2 };
enum { FF_DONTCARE = 0x00, FF_ROMAN = 0x10, FF_SWISS = 0x20, FF_MODERN = 0x30 };
enum { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1 };

struct LOGFONT {
  LONG lfHeight;  // <0: character height, >0: cell height, in logical units
  LONG lfWidth;
  LONG lfEscapement;
  LONG lfOrientation;
  LONG lfWeight;
  BYTE lfItalic;
  BYTE lfUnderline;
  BYTE lfStrikeOut;
  BYTE lfCharSet;
  BYTE lfOutPrecision;
  BYTE lfClipPrecision;
  BYTE lfQuality;
  BYTE lfPitchAndFamily;
  char lfFaceName[32];
};
typedef LOGFONT *LPLOGFONT;

struct TEXTMETRIC {
  LONG tmHeight, tmAscent, tmDescent, tmInternalLeading, tmExternalLeading;
  LONG tmAveCharWidth, tmMaxCharWidth, tmWeight;
};

struct BITMAP {
  LONG bmType, bmWidth, bmHeight, bmWidthBytes;
  WORD bmPlanes, bmBitsPixel;
  void *bmBits;
};

struct PALETTEENTRY {
  BYTE peRed, peGreen, peBlue, peFlags;
};
struct LOGPALETTE {
  WORD palVersion;
  WORD palNumEntries;
  PALETTEENTRY palPalEntry[1];
};
typedef LOGPALETTE *LPLOGPALETTE;

class CDC;
struct NxGdiRecord;
typedef NxGdiRecord *HGDIOBJ;
typedef NxGdiRecord *HBITMAP;
typedef NxGdiRecord *HFONT;
typedef NxGdiRecord *HPEN;
typedef NxGdiRecord *HBRUSH;
typedef NxGdiRecord *HPALETTE;

// What a drawing object wraps: a record of one kind. Deleting the wrapper
// deletes the record it holds (as DeleteObject does).
class CGdiObject {
public:
  CGdiObject() = default;
  virtual ~CGdiObject();
  CGdiObject(const CGdiObject &) = delete;
  CGdiObject &operator=(const CGdiObject &) = delete;

  HGDIOBJ GetSafeHandle() const { return m_hObject; }
  operator HGDIOBJ() const { return m_hObject; }
  BOOL Attach(HGDIOBJ h);
  HGDIOBJ Detach();
  BOOL DeleteObject();

  HGDIOBJ m_hObject = nullptr;
};

class CPen : public CGdiObject {
public:
  CPen() = default;
  CPen(int style, int width, COLORREF colour) { CreatePen(style, width, colour); }
  BOOL CreatePen(int style, int width, COLORREF colour);
};

class CBrush : public CGdiObject {
public:
  CBrush() = default;
  explicit CBrush(COLORREF colour) { CreateSolidBrush(colour); }
  BOOL CreateSolidBrush(COLORREF colour);
  BOOL CreateStockObject(int index);
};

class CFont : public CGdiObject {
public:
  BOOL CreateFontIndirect(const LOGFONT *lf);
  // pointSize in tenths of a point on dc (the screen when null), face as given.
  BOOL CreatePointFont(int pointSizeTenths, const char *face, CDC *dc = nullptr);
  int GetLogFont(LOGFONT *lf) const;
};

class CBitmap : public CGdiObject {
public:
  // A bitmap of the program's bitmap tables (see bitmaps.h); false when absent.
  BOOL LoadBitmap(const char *resourceName);
  // bitsPerPixel 1: bits are rows of bits, each row padded to 16 bits (a set
  // bit is white); other depths make a colour bitmap (bits ignored, black).
  BOOL CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void *bits);
  BOOL CreateCompatibleBitmap(CDC *dc, int width, int height);
  int GetBitmap(BITMAP *bm) const;
  CSize GetBitmapDimension() const;
  // The resource name it was loaded from, or "".
  const char *GetResourceName() const;
  static CBitmap *FromHandle(HBITMAP h);
};

class CPalette : public CGdiObject {
public:
  BOOL CreatePalette(const LOGPALETTE *lp);
  int GetEntryCount() const;
  UINT GetPaletteEntries(UINT start, UINT count, PALETTEENTRY *entries) const;
};

// Resource look-up of bitmaps by name: there is one module, so the handle
// only says that the name is known.
typedef void *HINSTANCE;
#define RT_BITMAP ((const char *)2)
HINSTANCE AfxFindResourceHandle(const char *name, const char *type);
