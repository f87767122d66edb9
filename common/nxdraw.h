// How every policy object is shown wherever it appears: its symbol tinted
// with the object's colour, a gap of one average character, its name, and
// overlay marks over the symbol. Free functions on a CDC; the one piece of
// global state is the cached font.
#pragma once

#include "platform/qt/cdc.h"

// Draw flags of NxDrawItem and NxDrawMeasureItem.
enum : DWORD {
  NXDRAW_XLATE_HIDE = 0x00000001,      // overlay BITMAP_MODIF3
  NXDRAW_XLATE_STATIC = 0x00000002,    // overlay BITMAP_MODIF4
  NXDRAW_VCENTER = 0x00000004,         // centre the item vertically
  NXDRAW_WIZARD = 0x00000008,          // overlay BITMAP_MODIF_WIZARD
  NXDRAW_SELECTED = 0x00000010,        // highlight
  NXDRAW_FILL = 0x00000020,            // fill the rectangle with the background colour first
  NXDRAW_SELECT_ALL = 0x00000040,      // with SELECTED: highlight the whole rectangle
  NXDRAW_PRODUCT_FW = 0x00000080,      // firewall module installed
  NXDRAW_PRODUCT_QD = 0x00000100,      // bandwidth module installed
  NXDRAW_PRODUCT_CM = 0x00000200,      // compression module installed
  NXDRAW_GLOBAL = 0x00000400,          // overlay BITMAP_MODIF_GLOBAL
  NXDRAW_INDENT_MASK = 0x0000F000,     // added to the left edge
  NXDRAW_TOP_MASK = 0x00FF0000,        // top margin without VCENTER
  NXDRAW_FIT_TEXT = 0x02000000,        // shorten the text with "..."
  NXDRAW_SYMBOL_PLAIN = 0x04000000,    // with SELECTED: leave the symbol unhighlighted
  NXDRAW_NEGATED = 0x08000000,         // overlay BITMAP_MODIF2
  NXDRAW_ENCRYPT = 0x10000000,         // overlay BITMAP_MODIF_ENCRYPT
  NXDRAW_NO_SYMBOL = 0x20000000,       // no symbol and no overlays
  NXDRAW_TRANSPARENT = 0x40000000,     // the colour argument is the symbol's transparent colour
  NXDRAW_GRAYED = 0x80000000,          // symbol and text in the grey-text colour
};

// The font of pointSize, cached across DCs while the size stays; nonzero when it exists.
int NxDrawGetFont(CDC *dc, int pointSize, CFont **font);
// Extent in the selected font; a given cache with a nonzero size answers
// instead of measuring, and is filled after measuring (neither on a printer).
CSize NxDrawTextExtent(CDC *dc, const char *text, SIZE *cache);
BOOL NxDrawIsPrinting(CDC *dc);
CSize NxDrawGetBitmapSize(CBitmap *bitmap);
// The size in logical units a symbol is drawn at: its bitmap's, except on a
// printer whose axes scale apart, where the width keeps the bitmap's own
// proportions on paper at its height.
CSize NxDrawSymbolExtent(CDC *dc, CBitmap *symbol);
// Symbol width + one average character + text width, by the larger height.
CSize NxDrawMeasureItem(CDC *dc, CBitmap *symbol, const char *text, DWORD flags, int pointSize, SIZE *cache,
                        SIZE *symbolSize, SIZE *textSize);
CSize NxDrawMeasureItemRes(CDC *dc, CBitmap *symbol, UINT textId, DWORD flags, int pointSize, SIZE *cache,
                           SIZE *symbolSize, SIZE *textSize);
// Nonzero when text had to be shortened to fit maxWidth (out ends in "...",
// or is empty when not even "..." fits).
int NxDrawFitText(CDC *dc, const char *text, int maxWidth, CString &out, SIZE *cache);
void NxDrawItem(CDC *dc, const RECT *rect, COLORREF colour, CBitmap *symbol, const char *text, DWORD flags,
                SIZE *cache, int pointSize, COLORREF textColour);
void NxDrawItemRes(CDC *dc, const RECT *rect, COLORREF colour, CBitmap *symbol, UINT textId, DWORD flags,
                   SIZE *cache, int pointSize, COLORREF textColour);
// The colour a text meant in colour text is drawn in on background: text
// itself when the two contrast enough to read (a contrast ratio of their
// luminances of 2.5 to 1 or more), else black or white, whichever contrasts
// more with the background. A text in a row's mark colour (a blue "Any" on
// a hidden rule's blue) stays readable while the row keeps its mark.
COLORREF NxReadableTextColour(COLORREF text, COLORREF background);
// Every pixel of keyColour stays transparent.
void NxDrawTransparentBitmap(CDC *dc, int x, int y, CBitmap *bitmap, COLORREF keyColour);
// ANDs the bitmap onto the DC.
void NxDrawMaskBitmap(CDC *dc, int x, int y, CBitmap *bitmap);
// One overlay, monoName on a printer; a bitmap that does not load is skipped.
void NxDrawModifier(const char *name, const char *monoName, CDC *dc, int x, int y, int yOffset);
// A plain copy when yDown, else a copy that stays upright on a DC whose y axis points up.
void NxDrawBlit(CDC *dc, BOOL yDown, int x, int y, int width, int height, CDC *sourceDc, int xSource,
                int ySource);
BOOL NxDrawIsYAxisDown(CDC *dc);
void NxDrawButtonFace(CDC *dc, const RECT *rect, int style);
// Frees the cached font (at exit).
void NxDrawCleanup();

// A 3-D frame of the rule views' headers and cells.
class CNxBevelStyle {
public:
  enum : WORD { kRaised = 0x1, kOuterFrame = 0x2, kNoFill = 0x4 };
  CNxBevelStyle(COLORREF face = RGB(192, 192, 192), WORD style = kRaised | kOuterFrame) : m_face(face), m_style(style) {}
  void Draw(CDC *dc, const RECT *rect) const;

  COLORREF m_face;
  WORD m_style;
};

// The symbol bitmaps of one object class: slot 0 its symbol, 1 and 2
// alternatives. A bitmap is loaded on first use and kept until exit.
class CNxSymbolInfo {
public:
  explicit CNxSymbolInfo(const char *typeName);
  ~CNxSymbolInfo();
  CNxSymbolInfo(const CNxSymbolInfo &) = delete;
  CNxSymbolInfo &operator=(const CNxSymbolInfo &) = delete;

  // The bitmap of slot (0..2), loaded from resourceName the first time; a
  // bitmap that failed to load stays empty (and is not tried again).
  CBitmap *GetBitmap(int slot, const char *resourceName);
  BOOL IsLoaded(int slot) const { return slot >= 0 && slot < 3 && m_loaded[slot]; }
  const char *GetTypeName() const { return m_typeName; }

private:
  CBitmap m_bitmaps[3];
  BOOL m_loaded[3] = {FALSE, FALSE, FALSE};
  const char *m_typeName;
};
