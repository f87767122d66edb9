#include "common/nxdraw.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "common/showntext.h"

namespace {

CFont *g_font = nullptr;
int g_fontSize = 0;

struct FontCacheCleanup {
  ~FontCacheCleanup() { NxDrawCleanup(); }
} g_fontCleanup;

CString LoadText(UINT id)
{
  CString s;
  s.LoadString(id);
  return s;
}

}  // namespace

void NxDrawCleanup()
{
  delete g_font;
  g_font = nullptr;
  g_fontSize = 0;
}

int NxDrawGetFont(CDC *dc, int pointSize, CFont **font)
{
  if (g_font && g_fontSize == pointSize) {
    if (font)
      *font = g_font;
    return 1;
  }
  LOGFONT lf;
  memset(&lf, 0, sizeof lf);
  lf.lfHeight = -MulDiv(pointSize, dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96, 72);
  if (dc) {
    CSize window = dc->GetWindowExt(), viewport = dc->GetViewportExt();
    lf.lfHeight = MulDiv(lf.lfHeight, window.cy, viewport.cy);
  }
  lf.lfWeight = FW_NORMAL;
  lf.lfQuality = PROOF_QUALITY;
  lf.lfPitchAndFamily = BYTE(int(VARIABLE_PITCH) | int(FF_SWISS));
  strcpy(lf.lfFaceName, "Arial");
  auto *made = new CFont;
  if (!made->CreateFontIndirect(&lf)) {
    delete made;
    if (font)
      *font = nullptr;
    return 0;
  }
  delete g_font;
  g_font = made;
  g_fontSize = pointSize;
  if (font)
    *font = g_font;
  return 1;
}

BOOL NxDrawIsPrinting(CDC *dc) { return dc && dc->IsPrinting(); }

CSize NxDrawTextExtent(CDC *dc, const char *text, SIZE *cache)
{
  bool printing = NxDrawIsPrinting(dc);
  if (cache && (cache->cx || cache->cy) && !printing)
    return CSize(*cache);
  // A name read from a file may be of any length: what is measured is what
  // an item shows of it.
  CString shown = NxShownLine(text);
  CSize size = dc->GetTextExtent(shown, shown.GetLength());
  if (cache && !printing)
    *cache = size;
  return size;
}

CSize NxDrawGetBitmapSize(CBitmap *bitmap)
{
  BITMAP bm;
  if (!bitmap || !bitmap->GetBitmap(&bm))
    return CSize();
  return CSize(bm.bmWidth, bm.bmHeight);
}

CSize NxDrawSymbolExtent(CDC *dc, CBitmap *symbol)
{
  CSize bitmap = NxDrawGetBitmapSize(symbol);
  if (!NxDrawIsPrinting(dc) || bitmap.cx <= 0 || bitmap.cy <= 0)
    return bitmap;
  // A printed page may scale its two axes apart, and may shrink the
  // screen's layout to the paper's width. A symbol is a picture of single
  // pixels: on paper it keeps its own proportions and at least one dot a
  // pixel (squeezed into fewer dots its lines merge into blots), and takes
  // the logical units that give it that size.
  POINT p[2] = {{0, 0}, {bitmap.cx, bitmap.cy}};
  dc->LPtoDP(p, 2);
  long long across = std::llabs(static_cast<long long>(p[1].x) - p[0].x);
  long long down = std::llabs(static_cast<long long>(p[1].y) - p[0].y);
  if (across <= 0 || down <= 0)
    return bitmap;
  long long tall = std::max(down, static_cast<long long>(bitmap.cy));  // dots on paper
  long long wide = (tall * bitmap.cx + bitmap.cy - 1) / bitmap.cy;
  if (std::llabs(wide - across) <= 1 && tall == down)
    return bitmap;
  // Rounded up: a dot short would drop one of the symbol's rows or columns.
  long long width = (wide * bitmap.cx + across - 1) / across;
  long long height = (tall * bitmap.cy + down - 1) / down;
  return CSize(int(std::clamp<long long>(width, 1, 64LL * bitmap.cx)),
               int(std::clamp<long long>(height, 1, 64LL * bitmap.cy)));
}

CSize NxDrawMeasureItem(CDC *dc, CBitmap *symbol, const char *text, DWORD flags, int pointSize, SIZE *cache,
                        SIZE *symbolSize, SIZE *textSize)
{
  CFont *font = nullptr;
  NxDrawGetFont(dc, pointSize, &font);
  CFont *old = font ? dc->SelectObject(font) : nullptr;
  CSize symbolExtent = (flags & NXDRAW_NO_SYMBOL) ? CSize() : NxDrawSymbolExtent(dc, symbol);
  CSize textExtent = NxDrawTextExtent(dc, text, cache);
  if (symbolSize)
    *symbolSize = symbolExtent;
  if (textSize)
    *textSize = textExtent;
  TEXTMETRIC tm;
  if (!dc->GetTextMetrics(&tm))
    tm.tmAveCharWidth = 0;
  if (old)
    dc->SelectObject(old);
  return CSize(symbolExtent.cx + tm.tmAveCharWidth + textExtent.cx, std::max(symbolExtent.cy, textExtent.cy));
}

CSize NxDrawMeasureItemRes(CDC *dc, CBitmap *symbol, UINT textId, DWORD flags, int pointSize, SIZE *cache,
                           SIZE *symbolSize, SIZE *textSize)
{
  CString text = LoadText(textId);
  return NxDrawMeasureItem(dc, symbol, text, flags, pointSize, cache, symbolSize, textSize);
}

int NxDrawFitText(CDC *dc, const char *text, int maxWidth, CString &out, SIZE *cache)
{
  CString bounded = NxShownLine(text);
  text = bounded;
  CSize whole = NxDrawTextExtent(dc, text, cache);
  if (whole.cx < maxWidth) {
    out = text;
    return 0;
  }
  CSize dots = dc->GetTextExtent("...", 3);
  if (dots.cx > maxWidth) {
    out.Empty();
    return 1;
  }
  int room = maxWidth - dots.cx;
  int n = int(strlen(text));
  // The longest prefix (shorter than the text) that fits the room. Prefix
  // widths only grow with length, so halving finds the same prefix as trying
  // every length from the longest down, without measuring a long name
  // hundreds of times.
  int lo = 0, hi = n - 1;
  while (lo < hi) {
    int mid = (lo + hi + 1) / 2;
    if (dc->GetTextExtent(text, mid).cx <= room)
      lo = mid;
    else
      hi = mid - 1;
  }
  // Texts are UTF-8: a prefix that ends inside a character would show a
  // broken glyph before the dots, so it gives up that character entirely.
  while (lo > 0 && (static_cast<unsigned char>(text[lo]) & 0xC0) == 0x80)
    --lo;
  out = CString(text, lo) + "...";
  return 1;
}

void NxDrawMaskBitmap(CDC *dc, int x, int y, CBitmap *bitmap)
{
  CSize size = NxDrawGetBitmapSize(bitmap);
  CDC mem;
  if (!mem.CreateCompatibleDC(dc))
    return;
  CBitmap *old = mem.SelectObject(bitmap);
  if (!old)
    return;
  dc->BitBlt(x, y, size.cx, size.cy, &mem, 0, 0, SRCAND);
  mem.SelectObject(old);
}

BOOL NxDrawIsYAxisDown(CDC *dc)
{
  POINT p[2] = {{0, 0}, {0, 1}};
  dc->LPtoDP(p, 2);
  return p[1].y > p[0].y;
}

void NxDrawBlit(CDC *dc, BOOL yDown, int x, int y, int width, int height, CDC *sourceDc, int xSource, int ySource)
{
  if (yDown) {
    dc->BitBlt(x, y, width, height, sourceDc, xSource, ySource, SRCCOPY);
    return;
  }
  POINT corners[3] = {{x, y + height}, {x + width, y + height}, {x, y}};
  dc->PlgBlt(corners, sourceDc, xSource, ySource, width, height, nullptr, 0, 0);
}

void NxDrawTransparentBitmap(CDC *dc, int x, int y, CBitmap *bitmap, COLORREF keyColour)
{
  CSize size = NxDrawGetBitmapSize(bitmap);
  if (size.cx <= 0 || size.cy <= 0)
    return;
  BOOL yDown = NxDrawIsYAxisDown(dc);

  CDC source;
  source.CreateCompatibleDC(dc);
  CBitmap *oldSource = source.SelectObject(bitmap);
  if (!oldSource)
    return;
  source.SetBkColor(keyColour);

  // The mask: 1 where the key colour is, 0 where the picture is.
  CDC maskDc;
  maskDc.CreateCompatibleDC(dc);
  CDC fresh;
  fresh.CreateCompatibleDC(nullptr);
  CBitmap mask;
  mask.CreateCompatibleBitmap(&fresh, size.cx, size.cy);
  CBitmap *oldMask = maskDc.SelectObject(&mask);
  NxDrawBlit(&maskDc, yDown, 0, 0, size.cx, size.cy, &source, 0, 0);

  // Black out the picture's pixels on the target; key pixels keep the target.
  COLORREF oldBk = dc->SetBkColor(RGB(255, 255, 255));
  COLORREF oldText = dc->SetTextColor(RGB(0, 0, 0));
  dc->BitBlt(x, y, size.cx, size.cy, &maskDc, 0, 0, SRCAND);

  // The picture with its key pixels black, ORed over the hole.
  CDC pictureDc;
  pictureDc.CreateCompatibleDC(dc);
  CBitmap picture;
  picture.CreateCompatibleBitmap(dc, size.cx, size.cy);
  CBitmap *oldPicture = pictureDc.SelectObject(&picture);
  NxDrawBlit(&pictureDc, yDown, 0, 0, size.cx, size.cy, &source, 0, 0);
  pictureDc.SetTextColor(RGB(255, 255, 255));
  pictureDc.SetBkColor(RGB(0, 0, 0));
  pictureDc.BitBlt(0, 0, size.cx, size.cy, &maskDc, 0, 0, SRCAND);
  dc->BitBlt(x, y, size.cx, size.cy, &pictureDc, 0, 0, SRCPAINT);

  dc->SetBkColor(oldBk);
  dc->SetTextColor(oldText);
  pictureDc.SelectObject(oldPicture);
  maskDc.SelectObject(oldMask);
  source.SelectObject(oldSource);
}

void NxDrawModifier(const char *name, const char *monoName, CDC *dc, int x, int y, int yOffset)
{
  bool printing = NxDrawIsPrinting(dc);
  CBitmap overlay;
  if (!overlay.LoadBitmap(printing ? monoName : name))
    return;
  if (printing)
    NxDrawMaskBitmap(dc, x, y + yOffset, &overlay);
  else
    NxDrawTransparentBitmap(dc, x, y + yOffset, &overlay, RGB(255, 255, 255));
}

namespace {

void DrawOverlays(CDC *dc, DWORD flags, int x, int y, int symbolOffset)
{
  if (flags & NXDRAW_NEGATED)
    NxDrawModifier("BITMAP_MODIF2", "BITMAP_MODIF2_MONO", dc, x, y, symbolOffset);
  if (flags & NXDRAW_XLATE_HIDE)
    NxDrawModifier("BITMAP_MODIF3", "BITMAP_MODIF3_MONO", dc, x, y, symbolOffset);
  if (flags & NXDRAW_XLATE_STATIC)
    NxDrawModifier("BITMAP_MODIF4", "BITMAP_MODIF4_MONO", dc, x, y, symbolOffset);
  if (flags & NXDRAW_ENCRYPT)
    NxDrawModifier("BITMAP_MODIF_ENCRYPT", "BITMAP_MODIF_ENCRYPT_MONO", dc, x, y, 0);
  if (flags & NXDRAW_WIZARD)
    NxDrawModifier("BITMAP_MODIF_WIZARD", "BITMAP_MODIF_WIZARD_MONO", dc, x, y, 0);
  int products = !!(flags & NXDRAW_PRODUCT_FW) + !!(flags & NXDRAW_PRODUCT_QD) + !!(flags & NXDRAW_PRODUCT_CM);
  if (products >= 2)
    NxDrawModifier("BITMAP_MODIF_NRVN", "BITMAP_MODIF_NRVN_MONO", dc, x, y, 0);
  else if (flags & NXDRAW_PRODUCT_FW)
    NxDrawModifier("BITMAP_MODIF1", "BITMAP_MODIF1_MONO", dc, x, y, symbolOffset);
  else if (flags & NXDRAW_PRODUCT_QD)
    NxDrawModifier("BITMAP_MODIF_QD", "BITMAP_MODIF_QD_MONO", dc, x, y, 0);
  else if (flags & NXDRAW_PRODUCT_CM)
    NxDrawModifier("BITMAP_MODIF_CM", "BITMAP_MODIF_CM_MONO", dc, x, y, 0);
  if (flags & NXDRAW_GLOBAL)
    NxDrawModifier("BITMAP_MODIF_GLOBAL", "BITMAP_MODIF_GLOBAL_MONO", dc, x, y, 0);
}

}  // namespace

void NxDrawItem(CDC *dc, const RECT *rc, COLORREF colour, CBitmap *symbol, const char *text, DWORD flags,
                SIZE *cache, int pointSize, COLORREF textColour)
{
  if (!dc || !rc)
    return;
  CRect rect(*rc);
  if (rect.Width() == 0)
    return;
  // A selection is the screen's: on paper the item is drawn as any other,
  // without the highlight's ground or its text colour.
  if (NxDrawIsPrinting(dc))
    flags &= ~DWORD(NXDRAW_SELECTED | NXDRAW_SELECT_ALL);
  // The item shows (and measures) a bounded part of a long text.
  CString bounded = NxShownLine(text);
  text = bounded;

  CFont *font = nullptr;
  NxDrawGetFont(dc, pointSize, &font);
  CFont *oldFont = font ? dc->SelectObject(font) : nullptr;
  CSize symbolSize, textSize;
  CSize item = NxDrawMeasureItem(dc, symbol, text, flags, pointSize, cache, &symbolSize, &textSize);
  if (NxDrawIsPrinting(dc) && symbolSize.cy > rect.Height() && rect.Height() > 0) {
    // A page shrunk so far that its rows have fewer dots than the symbol:
    // the symbol keeps to its row, at its own proportions.
    int narrower = std::max(1, int(int64_t(symbolSize.cx) * rect.Height() / symbolSize.cy));
    item.cx -= symbolSize.cx - narrower;
    symbolSize = CSize(narrower, rect.Height());
    item.cy = std::max(symbolSize.cy, textSize.cy);
  }
  int indent = int((flags & NXDRAW_INDENT_MASK) >> 12);

  CString shown(text);
  if (flags & NXDRAW_FIT_TEXT) {
    int room = std::max(0, int(rect.Width() - indent - (item.cx - textSize.cx)));
    CString fitted;
    if (NxDrawFitText(dc, text, room, fitted, cache)) {
      shown = fitted;
      CSize shorter = NxDrawTextExtent(dc, shown, nullptr);
      item.cx += shorter.cx - textSize.cx;
      item.cy = std::max(symbolSize.cy, shorter.cy);
      textSize = shorter;
    }
  }

  int symbolOffset = 0, textOffset = 0;
  if (symbolSize.cy < textSize.cy)
    symbolOffset = (textSize.cy - symbolSize.cy) / 2;
  else
    textOffset = (symbolSize.cy - textSize.cy) / 2;

  int x = rect.left + indent;
  int y = rect.top + ((flags & NXDRAW_VCENTER) ? (rect.Height() - item.cy) / 2 : int((flags & NXDRAW_TOP_MASK) >> 16));

  COLORREF oldBk = dc->GetBkColor();
  COLORREF oldText = dc->GetTextColor();
  if (flags & NXDRAW_FILL) {
    CBrush background(oldBk);
    dc->FillRect(&rect, &background);
  }

  if (flags & NXDRAW_SELECTED) {
    CBrush highlight(GetSysColor(COLOR_HIGHLIGHT));
    CRect box;
    if (flags & NXDRAW_SELECT_ALL) {
      box = rect;
      if (flags & NXDRAW_SYMBOL_PLAIN)
        box.left = rect.left + symbolSize.cx + indent + 4;
    } else {
      box = CRect(x, y, x + item.cx, y + item.cy);
      if (flags & NXDRAW_SYMBOL_PLAIN)
        box.left = x + symbolSize.cx + 4;
    }
    dc->FillRect(&box, &highlight);
  }

  bool drawSymbol = !(flags & NXDRAW_NO_SYMBOL) && !((flags & NXDRAW_FIT_TEXT) && symbolSize.cx > rect.Width());
  if (drawSymbol) {
    COLORREF beforeSymbol = dc->GetTextColor();
    if (dc->GetDeviceCaps(NUMCOLORS) > 4 || dc->GetDeviceCaps(BITSPIXEL) > 2) {
      // A symbol in the background's own colour would vanish: show it in the highlight text colour.
      if (dc->GetNearestColor(colour) == dc->GetBkColor())
        dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
      else
        dc->SetTextColor(colour);
      if (flags & NXDRAW_GRAYED)
        dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
    }
    if (flags & NXDRAW_TRANSPARENT) {
      NxDrawTransparentBitmap(dc, x, y + symbolOffset, symbol, colour);
    } else {
      CDC mem;
      if (mem.CreateCompatibleDC(dc)) {
        mem.SetBkColor(dc->GetBkColor());
        CBitmap *old = symbol ? mem.SelectObject(symbol) : nullptr;
        if (old) {
          CSize own = NxDrawGetBitmapSize(symbol);
          if (own == symbolSize) {
            NxDrawBlit(dc, NxDrawIsYAxisDown(dc), x, y + symbolOffset, symbolSize.cx, symbolSize.cy, &mem, 0, 0);
          } else if (NxDrawIsYAxisDown(dc)) {
            // Narrowed or widened to keep its proportions on paper.
            dc->StretchBlt(x, y + symbolOffset, symbolSize.cx, symbolSize.cy, &mem, 0, 0, own.cx, own.cy, SRCCOPY);
          } else {
            POINT corners[3] = {{x, y + symbolOffset + symbolSize.cy},
                                {x + symbolSize.cx, y + symbolOffset + symbolSize.cy},
                                {x, y + symbolOffset}};
            dc->PlgBlt(corners, &mem, 0, 0, own.cx, own.cy, nullptr, 0, 0);
          }
          mem.SelectObject(old);
        }
      }
    }
    DrawOverlays(dc, flags, x, y, symbolOffset);
    dc->SetTextColor(beforeSymbol);
  }

  if (flags & NXDRAW_SELECTED) {
    dc->SetBkColor(GetSysColor(COLOR_HIGHLIGHT));
    dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else if (flags & NXDRAW_GRAYED) {
    dc->SetTextColor(GetSysColor(COLOR_GRAYTEXT));
  } else {
    dc->SetTextColor(NxReadableTextColour(textColour, dc->GetBkColor()));
  }
  dc->TextOut(x + (item.cx - textSize.cx), y + textOffset, shown);

  dc->SetTextColor(oldText);
  dc->SetBkColor(oldBk);
  if (oldFont)
    dc->SelectObject(oldFont);
}

namespace {

// The relative luminance of a colour: its red, green and blue taken from
// their display curve to light and weighted as the eye sees them.
double Luminance(COLORREF colour)
{
  auto light = [](int channel) {
    double c = channel / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * light(GetRValue(colour)) + 0.7152 * light(GetGValue(colour)) + 0.0722 * light(GetBValue(colour));
}

double Contrast(double a, double b) { return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05); }

}  // namespace

COLORREF NxReadableTextColour(COLORREF text, COLORREF background)
{
  double back = Luminance(background);
  // Below 2.5 to 1 a text can hardly be told from its ground (a hidden
  // rule's blue under its blue "Any" or black comment); above it, the colours
  // the grid gives (a global rule's blue "Any" on its grey, 2.9 to 1) stay.
  if (Contrast(Luminance(text), back) >= 2.5)
    return text;
  return Contrast(0.0, back) >= Contrast(1.0, back) ? RGB(0, 0, 0) : RGB(255, 255, 255);
}

void NxDrawItemRes(CDC *dc, const RECT *rect, COLORREF colour, CBitmap *symbol, UINT textId, DWORD flags,
                   SIZE *cache, int pointSize, COLORREF textColour)
{
  CString text = LoadText(textId);
  NxDrawItem(dc, rect, colour, symbol, text, flags, cache, pointSize, textColour);
}

void CNxBevelStyle::Draw(CDC *dc, const RECT *rc) const
{
  if (!dc || !rc)
    return;
  CRect r(*rc);
  bool raised = (m_style & kRaised) != 0;
  CPen white(PS_SOLID, 1, RGB(255, 255, 255));
  CPen grey(PS_SOLID, 1, RGB(128, 128, 128));
  CPen black(PS_SOLID, 1, RGB(0, 0, 0));
  CPen *first = raised ? &white : &grey;
  CPen *second = raised ? &grey : &white;

  // The frame's lines run along the rectangle's corners, right and bottom
  // included, so that the fill of (left + 1, top + 1) to (right, bottom)
  // after the inset lies just inside them.
  auto shapes = [&](CPen *upperLeft, CPen *lowerRight) {
    dc->SelectObject(upperLeft);
    dc->MoveTo(r.left, r.bottom);
    dc->LineTo(r.left, r.top);
    dc->LineTo(r.right, r.top);
    dc->SelectObject(lowerRight);
    dc->MoveTo(r.right, r.top);
    dc->LineTo(r.right, r.bottom);
    dc->LineTo(r.left, r.bottom);
  };

  CPen *oldPen = dc->GetCurrentPen();
  if (m_style & kOuterFrame) {
    shapes(raised ? &white : &black, raised ? &black : &white);
    r.DeflateRect(1, 1);
  }
  shapes(first, second);
  if (!(m_style & kNoFill)) {
    CBrush face(m_face);
    CRect inside(r.left + 1, r.top + 1, r.right, r.bottom);
    dc->FillRect(&inside, &face);
  }
  if (oldPen)
    dc->SelectObject(oldPen);
}

void NxDrawButtonFace(CDC *dc, const RECT *rc, int style)
{
  if (!dc || !rc)
    return;
  CRect r(*rc);
  if (style == 1 || style == 2) {
    CBrush black(RGB(0, 0, 0));
    dc->FrameRect(&r, &black);
    r.DeflateRect(1, 1);
  }
  CBrush face(GetSysColor(COLOR_BTNFACE));
  dc->FillRect(&r, &face);
  if (style == 0 || style == 1) {
    CBrush white(RGB(255, 255, 255)), black(RGB(0, 0, 0)), grey(RGB(128, 128, 128));
    dc->FillRect(CRect(r.left, r.top, r.right, r.top + 1), &white);
    dc->FillRect(CRect(r.left, r.top, r.left + 1, r.bottom), &white);
    dc->FillRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), &black);
    dc->FillRect(CRect(r.right - 1, r.top, r.right, r.bottom), &black);
    dc->FillRect(CRect(r.left + 1, r.bottom - 2, r.right - 1, r.bottom - 1), &grey);
    dc->FillRect(CRect(r.right - 2, r.top + 1, r.right - 1, r.bottom - 1), &grey);
  } else if (style == 2) {
    CBrush grey(RGB(128, 128, 128));
    dc->FrameRect(&r, &grey);
  }
}

CNxSymbolInfo::CNxSymbolInfo(const char *typeName) : m_typeName(typeName) {}

CNxSymbolInfo::~CNxSymbolInfo()
{
  for (int i = 0; i < 3; ++i)
    if (m_loaded[i]) {
      m_bitmaps[i].DeleteObject();
      m_loaded[i] = FALSE;
    }
}

CBitmap *CNxSymbolInfo::GetBitmap(int slot, const char *resourceName)
{
  if (slot < 0 || slot > 2)
    return nullptr;
  if (!m_loaded[slot]) {
    if (AfxFindResourceHandle(resourceName, RT_BITMAP))
      m_bitmaps[slot].LoadBitmap(resourceName);
    m_loaded[slot] = TRUE;
  }
  return &m_bitmaps[slot];
}
