// CDC: the device context that program code draws with. Every DC draws into
// an image in memory (a window's paint DC is blitted to the window when the
// paint handler returns), so that the raster operations the drawing code
// relies on (SRCAND, SRCPAINT, monochrome conversion through the background
// and text colours) behave the same on screen, on printer pages and in tests.
//
// The output DC and the attribute DC are one: m_hDC == m_hAttribDC.
//
// A DC can also record what is drawn onto it (NxDcSetRecording): each text,
// fill, line and blit with its logical position, the colours in force and,
// for blits, the resource name of the bitmap whose pixels were copied (traced
// through memory DCs). Tests read the record; platform/test wraps it.
#pragma once

#include <vector>

#include "platform/qt/gdi.h"

struct NxDcState;
typedef NxDcState *HDC;

// A DC over an image of its own (width x height device pixels, filled with
// fill), the base of paint, item and recording DCs. False when dc has a DC.
BOOL NxCreateImageDC(CDC &dc, int width, int height, COLORREF fill);

class CDC {
public:
  CDC() = default;
  virtual ~CDC();
  CDC(const CDC &) = delete;
  CDC &operator=(const CDC &) = delete;

  // The wrapper of a DC handle (a lasting one owned by the handle's record).
  static CDC *FromHandle(HDC h);
  BOOL Attach(HDC h);
  HDC Detach();
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }

  // A memory DC compatible with dc (the screen when null). It starts with a
  // 1 x 1 monochrome bitmap selected, so CreateCompatibleBitmap on it gives a
  // monochrome bitmap.
  BOOL CreateCompatibleDC(CDC *dc);
  BOOL DeleteDC();

  BOOL IsPrinting() const;
  int GetDeviceCaps(int index) const;
  // A print job on a printer DC (print.h): each page is drawn between
  // StartPage and EndPage; > 0 on success, SP_ERROR (-1) on failure.
  int StartDoc(const struct DOCINFO *info);
  int StartPage();
  int EndPage();
  int EndDoc();
  int AbortDoc();

  CFont *SelectObject(CFont *font);
  CBitmap *SelectObject(CBitmap *bitmap);
  CPen *SelectObject(CPen *pen);
  CBrush *SelectObject(CBrush *brush);
  CGdiObject *SelectStockObject(int index);
  CFont *GetCurrentFont() const;
  CBitmap *GetCurrentBitmap() const;
  CPen *GetCurrentPen() const;
  CBrush *GetCurrentBrush() const;
  CPalette *SelectPalette(CPalette *palette, BOOL forceBackground);
  UINT RealizePalette();

  COLORREF SetTextColor(COLORREF c);
  COLORREF GetTextColor() const;
  COLORREF SetBkColor(COLORREF c);
  COLORREF GetBkColor() const;
  int SetBkMode(int mode);
  int GetBkMode() const;
  // The colour the device shows for c (palette-relative colours lose their flag).
  COLORREF GetNearestColor(COLORREF c) const;

  int SetMapMode(int mode);
  int GetMapMode() const;
  CSize SetWindowExt(int cx, int cy);
  CSize GetWindowExt() const;
  CSize SetViewportExt(int cx, int cy);
  CSize GetViewportExt() const;
  CPoint SetWindowOrg(int x, int y);
  CPoint SetViewportOrg(int x, int y);
  void LPtoDP(POINT *points, int count = 1) const;
  void DPtoLP(POINT *points, int count = 1) const;

  CSize GetTextExtent(const char *text, int length) const;
  CSize GetTextExtent(const CString &text) const { return GetTextExtent(text, text.GetLength()); }
  BOOL GetTextMetrics(TEXTMETRIC *tm) const;
  BOOL TextOut(int x, int y, const char *text, int length);
  BOOL TextOut(int x, int y, const CString &text) { return TextOut(x, y, text, text.GetLength()); }
  // ETO_CLIPPED keeps the text inside rect; ETO_OPAQUE fills rect with the background colour.
  BOOL ExtTextOut(int x, int y, UINT options, LPCRECT rect, const char *text, UINT length, const int *dx = nullptr);
  // Single-line drawing in rect (DT_LEFT/CENTER/RIGHT, DT_VCENTER, DT_END_ELLIPSIS, DT_CALCRECT).
  int DrawText(const char *text, int length, LPRECT rect, UINT format);
  int DrawText(const CString &text, LPRECT rect, UINT format) { return DrawText(text, text.GetLength(), rect, format); }

  CPoint MoveTo(int x, int y);
  CPoint MoveTo(POINT p) { return MoveTo(p.x, p.y); }
  // Draws with the current pen up to, not including, (x, y).
  BOOL LineTo(int x, int y);
  BOOL LineTo(POINT p) { return LineTo(p.x, p.y); }
  // Outline with the pen, inside with the brush; right and bottom excluded.
  BOOL Rectangle(int l, int t, int r, int b);
  BOOL Rectangle(LPCRECT r) { return Rectangle(r->left, r->top, r->right, r->bottom); }
  void FillRect(LPCRECT rect, CBrush *brush);
  void FrameRect(LPCRECT rect, CBrush *brush);
  // Fills with c by way of the background colour, which stays c afterwards.
  void FillSolidRect(LPCRECT rect, COLORREF c);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF c);
  void Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight);
  void Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight);
  COLORREF GetPixel(int x, int y) const;
  COLORREF SetPixel(int x, int y, COLORREF c);

  BOOL BitBlt(int x, int y, int width, int height, CDC *source, int xSource, int ySource, DWORD rop);
  BOOL StretchBlt(int x, int y, int width, int height, CDC *source, int xSource, int ySource, int sourceWidth,
                  int sourceHeight, DWORD rop);
  // Copies the source rectangle onto the parallelogram whose upper-left,
  // upper-right and lower-left corners are points[0..2] (axis-parallel ones:
  // a flip or a stretch).
  BOOL PlgBlt(const POINT *points, CDC *source, int xSource, int ySource, int width, int height, CBitmap *mask,
              int xMask, int yMask);
  BOOL PatBlt(int x, int y, int width, int height, DWORD rop);

  // The clip box: what is to be shown of the surface (a paint DC: the part
  // that needs painting), in logical units. Drawing code may leave out what
  // lies outside it; a paint DC puts only that part on the window.
  int GetClipBox(LPRECT rect) const;
  int IntersectClipRect(int l, int t, int r, int b);
  int IntersectClipRect(LPCRECT rect) { return IntersectClipRect(rect->left, rect->top, rect->right, rect->bottom); }
  // Saves colours, modes, mapping, selected objects and the clip box; RestoreDC(-1) takes back the last save.
  int SaveDC();
  BOOL RestoreDC(int saved);
  // Line drawing mode of one-pixel pens: R2_COPYPEN, R2_NOT, R2_XORPEN, R2_NOTXORPEN.
  int SetROP2(int mode);
  int GetROP2() const;
  // The dotted rectangle of the keyboard focus, drawn by inverting: a second call takes it away.
  void DrawFocusRect(LPCRECT rect);

  HDC m_hDC = nullptr;
  HDC m_hAttribDC = nullptr;

protected:
  friend BOOL NxCreateImageDC(CDC &dc, int width, int height, COLORREF fill);
  bool m_owned = false;
};

// What a recording DC keeps of one drawing call, in logical coordinates.
struct NxDcOp {
  enum Kind { kText, kFill, kRectangle, kLine, kBlit, kMeasure, kPixel };
  int kind = kText;
  CRect rect;    // text: its box at the output position; blit: the target rectangle
  CRect device;  // text: its box on the device (the page's pixels when printing)
  CString text;  // text drawn or measured
  COLORREF textColour = 0;
  COLORREF bkColour = 0;
  COLORREF colour = 0;  // fill, pen or brush colour
  DWORD rop = 0;
  CString bitmap;         // blit: resource name of the bitmap copied ("" when none)
  bool mirrored = false;  // blit: flipped top to bottom on the device
  bool clipped = false;   // text: drawn with ETO_CLIPPED or clipped to rect
  CRect clip;
};

// Recording on or off; switching it on clears what was recorded.
void NxDcSetRecording(CDC &dc, bool on);
const std::vector<NxDcOp> &NxDcOps(const CDC &dc);
// Every character width x height, average width, so that positions in tests
// are exact; 0 gives back the font's own metrics.
void NxDcSetFixedMetrics(CDC &dc, int charWidth, int charHeight);
// Overrides what GetDeviceCaps answers (a printer's resolution, a monochrome device).
void NxDcSetDeviceCaps(CDC &dc, int index, int value);
void NxDcSetPrinting(CDC &dc, bool printing);
// Writes the DC's image as PNG.
BOOL NxDcSavePng(const CDC &dc, const char *path);
CSize NxDcImageSize(const CDC &dc);
