// The device context and drawing objects over QImage. Raster operations are
// done pixel by pixel so that monochrome conversion and SRCAND/SRCPAINT work
// exactly as the drawing code expects; text, and lines wider than one pixel,
// go through QPainter.
#include "platform/qt/cdc.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <cstdlib>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "platform/qt/bitmaps.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/dcstate.h"
#include "platform/qt/measureahead.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/surfacepool.h"

namespace {

// NewRecord stores one of these in the record it makes. SelectObject for bitmaps compares against
// kBitmap before a memory DC takes the object.
enum GdiKind { kPen = 1, kBrush, kFont, kBitmap, kPalette };

// Both carry an alpha of 0xFF. Blt masks colours with 0xFFFFFF before comparing them, so that
// alpha plays no part in a match.
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kWhite = 0xFFFFFFFFu;

// COLORREF keeps red in its low byte while QRgb keeps it in bits 16 to 23, so values must cross
// through this pair: RGB(255, 0, 0) is 0x000000FF and becomes 0xFFFF0000. qRgb sets the alpha to
// 255; the way back drops it.
QRgb ToQRgb(COLORREF c) { return qRgb(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF FromQRgb(QRgb c) { return RGB(qRed(c), qGreen(c), qBlue(c)); }

}  // namespace

// ---------------------------------------------------------------------------
// Drawing objects

CGdiObject::~CGdiObject() { DeleteObject(); }

// Refuses when a handle is already held, since overwriting it would lose a record nobody could
// delete. On success this object owns h, and its destructor deletes it.
BOOL CGdiObject::Attach(HGDIOBJ h)
{
  if (!h || m_hObject)
    return FALSE;
  m_hObject = h;
  return TRUE;
}

// Hands ownership to the caller: with m_hObject null, the destructor's DeleteObject returns at
// once and the record lives on.
HGDIOBJ CGdiObject::Detach()
{
  HGDIOBJ h = m_hObject;
  m_hObject = nullptr;
  return h;
}

// A record may hold a wrapper in temp (see CBitmap::FromHandle) that points back at it. Deleting
// the record destroys that wrapper, whose destructor comes back here, so its handle is cleared
// first. If this object is that wrapper, the delete below destroys it too, which is why no member
// is touched afterwards.
BOOL CGdiObject::DeleteObject()
{
  if (!m_hObject)
    return FALSE;
  NxGdiRecord *r = m_hObject;
  m_hObject = nullptr;
  if (r->temp)
    r->temp->m_hObject = nullptr;  // the lasting wrapper must not delete it again
  delete r;
  return TRUE;
}

static NxGdiRecord *NewRecord(int kind)
{
  auto *r = new NxGdiRecord;
  r->kind = kind;
  return r;
}

// A width of 0 or less becomes 1, so a pen has some thickness. PS_NULL is kept as the null flag,
// which LineTo and Rectangle test to leave the line or outline out.
BOOL CPen::CreatePen(int style, int width, COLORREF colour)
{
  if (m_hObject)
    return FALSE;
  m_hObject = NewRecord(kPen);
  m_hObject->style = style;
  m_hObject->width = std::max(1, width);
  m_hObject->colour = colour;
  m_hObject->null = style == PS_NULL;
  return TRUE;
}

BOOL CBrush::CreateSolidBrush(COLORREF colour)
{
  if (m_hObject)
    return FALSE;
  m_hObject = NewRecord(kBrush);
  m_hObject->colour = colour;
  return TRUE;
}

BOOL CBrush::CreateStockObject(int index)
{
  if (m_hObject)
    return FALSE;
  m_hObject = NewRecord(kBrush);
  switch (index) {
  case WHITE_BRUSH: m_hObject->colour = RGB(255, 255, 255); break;
  case LTGRAY_BRUSH: m_hObject->colour = RGB(192, 192, 192); break;
  case GRAY_BRUSH: m_hObject->colour = RGB(128, 128, 128); break;
  case BLACK_BRUSH: m_hObject->colour = 0; break;
  // An index outside the four colours gives a brush marked null, which FillRect, Rectangle and
  // PatBlt skip. SelectStockObject depends on this for hollow brushes.
  default: m_hObject->null = true; break;
  }
  return TRUE;
}

// Copies the description, so lf need not outlive the call. The last byte of the face name is
// forced to zero because MakeFont and FontBits search the name with strstr, which would run past
// an unterminated array.
BOOL CFont::CreateFontIndirect(const LOGFONT *lf)
{
  if (m_hObject || !lf)
    return FALSE;
  m_hObject = NewRecord(kFont);
  m_hObject->lf = *lf;
  m_hObject->lf.lfFaceName[sizeof lf->lfFaceName - 1] = 0;
  return TRUE;
}

// The size is in tenths of a point and an inch has 72 points, hence 720. With 80 and no DC, 80 *
// 96 / 720 is 10.67, which MulDiv rounds to 11, stored as -11. The structure starts zeroed, so
// copying one byte less than the array leaves the name terminated.
BOOL CFont::CreatePointFont(int pointSizeTenths, const char *face, CDC *dc)
{
  LOGFONT lf{};
  int dpi = dc ? dc->GetDeviceCaps(LOGPIXELSY) : 96;
  lf.lfHeight = -MulDiv(pointSizeTenths, dpi, 720);
  lf.lfWeight = FW_NORMAL;
  if (face)
    strncpy(lf.lfFaceName, face, sizeof lf.lfFaceName - 1);
  return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONT *lf) const
{
  if (!m_hObject || !lf)
    return 0;
  *lf = m_hObject->lf;
  return int(sizeof *lf);
}

namespace {

// Standard 16 colours of 4-bit bitmaps.
const COLORREF kStandard16[16] = {
    RGB(0, 0, 0),     RGB(128, 0, 0),     RGB(0, 128, 0),     RGB(128, 128, 0),   RGB(0, 0, 128), RGB(128, 0, 128),
    RGB(0, 128, 128), RGB(192, 192, 192), RGB(128, 128, 128), RGB(255, 0, 0),     RGB(0, 255, 0), RGB(255, 255, 0),
    RGB(0, 0, 255),   RGB(255, 0, 255),   RGB(0, 255, 255),   RGB(255, 255, 255),
};

// In a one-bit resource '#' is black and everything else white. Otherwise '#' and '.' are black
// and white, and a hex digit picks from kStandard16: 'a' gives 10, which is RGB(0, 255, 0). An
// unknown character falls to 15, white.
QRgb PixelOf(char c, int bitsPixel)
{
  if (bitsPixel == 1)
    return c == '#' ? kBlack : kWhite;
  if (c == '#')
    return kBlack;
  if (c == '.')
    return kWhite;
  int i = c >= '0' && c <= '9'   ? c - '0'
          : c >= 'a' && c <= 'f' ? c - 'a' + 10
          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                 : 15;
  return ToQRgb(kStandard16[i]);
}

// Bitmaps are small images; anything bigger in a table is refused.
constexpr int kMaxResourceSide = 4096;

// A resource either has its own pixel characters or names, in monoOf, another one to derive a
// monochrome picture from. Deriving recurses, and depth stops entries that refer to each other in
// a circle: depths 0 to 4 are taken, so a chain holds at most five resources.
bool FillFromResource(NxGdiRecord *r, const NxBitmapResource *res, int depth)
{
  if (!res || res->width <= 0 || res->height <= 0 || res->width > kMaxResourceSide || res->height > kMaxResourceSide ||
      depth > 4)
    return false;
  if (!res->pixels) {
    // The source is decoded in full into a local record, then reduced pixel by pixel to black or
    // white. The result takes its size from the decoded source, not from this entry's own width
    // and height.
    const NxBitmapResource *from = res->monoOf ? NxFindBitmap(res->monoOf) : nullptr;
    NxGdiRecord colour;
    if (!from || !FillFromResource(&colour, from, depth + 1))
      return false;
    r->image = QImage(colour.image.size(), QImage::Format_RGB32);
    for (int y = 0; y < r->image.height(); ++y)
      for (int x = 0; x < r->image.width(); ++x)
        r->image.setPixel(x, y, NxMonoIsWhite(colour.image.pixel(x, y)) ? kWhite : kBlack);
    r->bitsPixel = 1;
    return true;
  }
  // The size limits above keep the product at 4096 * 4096 or less. strnlen stops after that many
  // characters, so a string too short for the picture is refused before the loop indexes into it.
  size_t need = size_t(res->width) * size_t(res->height);
  if (strnlen(res->pixels, need) < need)
    return false;
  // Depths other than 1 are treated as 4, and the settled value is what PixelOf receives. Rows
  // follow each other without separators, top row first: in a picture 16 wide, pixel (3, 2) is
  // character 2 * 16 + 3 = 35.
  r->bitsPixel = res->bitsPixel == 1 ? 1 : 4;
  r->image = QImage(res->width, res->height, QImage::Format_RGB32);
  for (int y = 0; y < res->height; ++y)
    for (int x = 0; x < res->width; ++x)
      r->image.setPixel(x, y, PixelOf(res->pixels[size_t(y) * size_t(res->width) + size_t(x)], r->bitsPixel));
  return true;
}

struct DecodedBitmap {
  QImage image;
  int bitsPixel;
};

// One table for the whole process, built on first use and keyed by the address of the resource
// entry. It has no lock, so bitmaps must be loaded and forgotten from one thread.
std::map<const NxBitmapResource *, DecodedBitmap> &Decoded()
{
  static std::map<const NxBitmapResource *, DecodedBitmap> decoded;
  return decoded;
}

}  // namespace

// Bitmaps already loaded keep their pictures, because QImage counts the references to its shared
// pixels. The next LoadBitmap of a resource decodes it again.
void NxForgetDecodedBitmaps() { Decoded().clear(); }

// Gives a COLORREF, not a QRgb. An index outside 0 to 15 gives 0, which is black.
DWORD NxStandardColour(int index) { return index >= 0 && index < 16 ? kStandard16[index] : 0; }

BOOL CBitmap::LoadBitmap(const char *resourceName)
{
  if (m_hObject || !resourceName)
    return FALSE;
  const NxBitmapResource *res = NxFindBitmap(resourceName);
  if (!res)
    return FALSE;
  // Overlays are loaded for every item drawn: decode each resource once and
  // hand out shared copies of its pixels (a bitmap drawn into detaches its own).
  auto &decoded = Decoded();
  auto it = decoded.find(res);
  if (it == decoded.end()) {
    // Decoding goes into a local record, so a resource that fails leaves neither a table entry nor
    // a handle behind.
    NxGdiRecord scratch;
    if (!FillFromResource(&scratch, res, 0))
      return FALSE;
    it = decoded.emplace(res, DecodedBitmap{scratch.image, scratch.bitsPixel}).first;
  }
  auto *r = NewRecord(kBitmap);
  r->image = it->second.image;
  r->bitsPixel = it->second.bitsPixel;
  r->name = resourceName;
  // The tag starts equal to the name but has its own life: Blt overwrites a destination's tag with
  // the source's, while the name stays what GetResourceName reports.
  r->tag = resourceName;
  m_hObject = r;
  return TRUE;
}

// The surface starts black, and bits is read for monochrome bitmaps alone. Sides outside 1 to
// 16384 are refused before anything is allocated, and an object that already holds a handle is
// left as it was.
BOOL CBitmap::CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void *bits)
{
  if (m_hObject || width <= 0 || height <= 0 || width > 16384 || height > 16384)
    return FALSE;
  auto *r = NewRecord(kBitmap);
  r->bitsPixel = bitsPerPixel == 1 ? 1 : int(bitsPerPixel);
  r->image = NxNewSurface(width, height);
  r->image.fill(kBlack);
  if (bitsPerPixel == 1 && bits) {
    const unsigned char *b = static_cast<const unsigned char *>(bits);
    // Rows of monochrome data are padded to whole 16-bit words: a width of 17 gives (17 + 15) / 16
    // = 2 words, so 4 bytes a row.
    int stride = ((width + 15) / 16) * 2;
    // The highest bit of a byte is its leftmost pixel. For x = 10 that is byte 1 and mask 0x80 >>
    // 2 = 0x20. A set bit is white; clear bits keep the black of the fill.
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x)
        if (b[y * stride + x / 8] & (0x80 >> (x % 8)))
          r->image.setPixel(x, y, kWhite);
  }
  m_hObject = r;
  return TRUE;
}

// Takes one bit per pixel when the DC's surface has one, and 32 otherwise or without a DC. A width
// or height of 0 or less is raised to 1, so that a caller with an empty area still gets a bitmap
// it can select.
BOOL CBitmap::CreateCompatibleBitmap(CDC *dc, int width, int height)
{
  int bits = dc && dc->m_hDC ? dc->m_hDC->SurfaceBits() : 32;
  if (width <= 0)
    width = 1;
  if (height <= 0)
    height = 1;
  return CreateBitmap(width, height, 1, bits == 1 ? 1 : 32, nullptr);
}

int CBitmap::GetBitmap(BITMAP *bm) const
{
  if (!m_hObject || !bm)
    return 0;
  *bm = BITMAP{};
  bm->bmWidth = m_hObject->image.width();
  bm->bmHeight = m_hObject->image.height();
  bm->bmPlanes = 1;
  bm->bmBitsPixel = WORD(m_hObject->bitsPixel);
  // Rows count as padded to 16 bits: 5 pixels of 4 bits are 20 bits, (20 + 15) / 16 = 2 words, 4
  // bytes. This describes the stated depth; the QImage itself holds 32-bit pixels. The pixel
  // pointer stays null from the clearing above.
  bm->bmWidthBytes = ((bm->bmWidth * bm->bmBitsPixel + 15) / 16) * 2;
  return int(sizeof *bm);
}

CSize CBitmap::GetBitmapDimension() const
{
  return m_hObject ? CSize(m_hObject->image.width(), m_hObject->image.height()) : CSize();
}

// The pointer belongs to the record, so it must not be used after the bitmap is deleted.
const char *CBitmap::GetResourceName() const { return m_hObject ? m_hObject->name.c_str() : ""; }

// The wrapper is made on the first call and kept in the record, so later calls give the same
// pointer. The record owns it: callers must not delete it, nor use it once the bitmap is gone. The
// cast holds because what is stored here is a CBitmap.
CBitmap *CBitmap::FromHandle(HBITMAP h)
{
  if (!h)
    return nullptr;
  if (!h->temp) {
    auto *b = new CBitmap;
    b->m_hObject = h;
    h->temp.reset(b);
  }
  return static_cast<CBitmap *>(h->temp.get());
}

// Copies the entries, so the caller may free lp afterwards. The structure must really be followed
// by palNumEntries entries, as that many are read.
BOOL CPalette::CreatePalette(const LOGPALETTE *lp)
{
  if (m_hObject || !lp || lp->palNumEntries == 0)
    return FALSE;
  m_hObject = NewRecord(kPalette);
  m_hObject->entries.assign(lp->palPalEntry, lp->palPalEntry + lp->palNumEntries);
  return TRUE;
}

int CPalette::GetEntryCount() const { return m_hObject ? int(m_hObject->entries.size()) : 0; }

// Copies what exists from start on and returns how many that was: with 16 entries, start 10 and
// count 20 give 6. A start past the end gives 0 and leaves the array alone.
UINT CPalette::GetPaletteEntries(UINT start, UINT count, PALETTEENTRY *entries) const
{
  if (!m_hObject || !entries)
    return 0;
  UINT n = 0;
  for (; n < count && start + n < m_hObject->entries.size(); ++n)
    entries[n] = m_hObject->entries[start + n];
  return n;
}

HINSTANCE AfxFindResourceHandle(const char *name, const char *)
{
  // Its address serves as a non-null token meaning that the name was found. The same one is
  // returned for each known name, and the value behind it means nothing.
  static int module;
  return name && NxFindBitmap(name) ? &module : nullptr;
}

// ---------------------------------------------------------------------------
// System colours

namespace {

struct SysColour {
  int index;
  COLORREF fallback;
};
const SysColour kSysColours[] = {
    {COLOR_WINDOW, RGB(255, 255, 255)},       {COLOR_WINDOWTEXT, RGB(0, 0, 0)},
    {COLOR_HIGHLIGHT, RGB(0, 0, 128)},        {COLOR_HIGHLIGHTTEXT, RGB(255, 255, 255)},
    {COLOR_BTNFACE, RGB(192, 192, 192)},      {COLOR_BTNSHADOW, RGB(128, 128, 128)},
    {COLOR_GRAYTEXT, RGB(128, 128, 128)},     {COLOR_BTNTEXT, RGB(0, 0, 0)},
    {COLOR_BTNHIGHLIGHT, RGB(255, 255, 255)},
};

std::map<int, COLORREF> &SysOverrides()
{
  static std::map<int, COLORREF> m;
  return m;
}

}  // namespace

// An override set through SetSysColors wins over the built-in table. An index found in neither
// gives 0, black.
COLORREF GetSysColor(int index)
{
  auto it = SysOverrides().find(index);
  if (it != SysOverrides().end())
    return it->second;
  for (const SysColour &s : kSysColours)
    if (s.index == index)
      return s.fallback;
  return 0;
}

// The arguments are checked before the first write, so a refused call changes nothing. A count of
// 0 is accepted even with null arrays. The mask drops the top byte, leaving plain red, green and
// blue.
BOOL SetSysColors(int count, const int *indexes, const COLORREF *colours)
{
  if (count < 0 || (count && (!indexes || !colours)))
    return FALSE;
  for (int i = 0; i < count; ++i)
    SysOverrides()[indexes[i]] = colours[i] & 0xFFFFFF;
  return TRUE;
}

// ---------------------------------------------------------------------------
// The device context

void NxEnsureGuiApp() { NxQtEnsureApplication(); }

namespace {

// The selected font, pen and brush point at members of the same state, so a new DC can draw at
// once, but the state must stay where it was allocated: a copy would point into the original. The
// caller owns the result.
NxDcState *NewDcState()
{
  auto *s = new NxDcState;
  LOGFONT lf{};
  lf.lfHeight = -11;  // 8 points at 96 pixels an inch
  lf.lfWeight = FW_NORMAL;
  strcpy(lf.lfFaceName, "MS Sans Serif");
  s->stockFont.CreateFontIndirect(&lf);
  s->stockPen.CreatePen(PS_SOLID, 1, 0);
  s->stockBrush.CreateSolidBrush(RGB(255, 255, 255));
  s->font = &s->stockFont;
  s->pen = &s->stockPen;
  s->brush = &s->stockBrush;
  return s;
}

// A font's height in logical units, the size its texts are laid out at. A
// DC whose mapping scales (a printed page at the screen's layout) draws them
// scaled as a whole by its y scale, as a font keeps its own proportions
// however the axes scale: a text takes the logical width it takes on the
// screen, so what fits a cell there fits it on the page.
int LogicalFontPixels(const NxDcState *s)
{
  // One branch is a temporary, so the conditional yields a copy whose life the reference extends
  // to the end of the function. The height's sign is dropped and 0 stands for 11; the clamp also
  // keeps the value small enough for FontBits to shift.
  const LOGFONT &lf = s->font && s->font->m_hObject ? s->font->m_hObject->lf : LOGFONT{};
  int h = lf.lfHeight ? std::abs(int(lf.lfHeight)) : 11;
  return std::clamp(h, 1, 2000);
}

// Device pixels per logical pixel of a text.
double TextScale(const NxDcState *s) { return s->ScaleY(); }

// The face matters just by whether it contains "Courier", in that exact case. Anything new that
// changes the font here must also go into FontBits, or the caches would hand one font's sizes to
// another.
QFont MakeFont(const NxDcState *s)
{
  const LOGFONT &lf = s->font && s->font->m_hObject ? s->font->m_hObject->lf : LOGFONT{};
  QFont f;
  f.setStyleHint(strstr(lf.lfFaceName, "Courier") ? QFont::Monospace : QFont::SansSerif);
  f.setFamily(strstr(lf.lfFaceName, "Courier") ? "monospace" : "sans-serif");
  f.setPixelSize(LogicalFontPixels(s));
  f.setWeight(lf.lfWeight >= FW_BOLD ? QFont::Bold : QFont::Normal);
  f.setItalic(lf.lfItalic != 0);
  f.setUnderline(lf.lfUnderline != 0);
  return f;
}

// What MakeFont makes a font of, packed: equal keys, equal fonts.
unsigned FontBits(const NxDcState *s)
{
  const LOGFONT &lf = s->font && s->font->m_hObject ? s->font->m_hObject->lf : LOGFONT{};
  // The height sits from bit 4 up and the four style flags below it. A bold Courier font of 11
  // pixels gives 11 * 16 + 1 + 2 = 179.
  return unsigned(LogicalFontPixels(s)) << 4 | (strstr(lf.lfFaceName, "Courier") ? 1u : 0u) |
         (lf.lfWeight >= FW_BOLD ? 2u : 0u) | (lf.lfItalic ? 4u : 0u) | (lf.lfUnderline ? 8u : 0u);
}

// Tables keyed by bytes that are looked up without making a string.
struct BytesHash {
  using is_transparent = void;
  size_t operator()(std::string_view bytes) const { return std::hash<std::string_view>{}(bytes); }
};
// Looking up by string_view works because both the hash and std::equal_to<> are transparent. The
// standard gives a string and a string_view of the same bytes equal hashes, so a stored key is
// found without building a string.
template <class T>
using BytesKeyed = std::unordered_map<std::string, T, BytesHash, std::equal_to<>>;

// A key of the font's bits followed by more bytes, on the stack when short.
class FontKeyed {
public:
  // The font bits come first at a fixed size, so equal keys mean the same bits and the same bytes
  // after them. Key() looks into this object's own buffer and is valid just as long as the object
  // lives; whoever stores a key must copy it into a string, as the tables do.
  FontKeyed(unsigned bits, const void *more, size_t length)
  {
    size_t size = sizeof bits + length;
    char *to = size <= sizeof m_small ? m_small : (m_large.resize(size), m_large.data());
    memcpy(to, &bits, sizeof bits);
    // With nothing to add, the pointer may be null, and memcpy must not be given a null pointer
    // even for zero bytes.
    if (length)
      memcpy(to + sizeof bits, more, length);
    m_key = std::string_view(to, size);
  }
  // A copied m_key would still point into the buffer of the original, so copying is ruled out.
  FontKeyed(const FontKeyed &) = delete;
  FontKeyed &operator=(const FontKeyed &) = delete;
  std::string_view Key() const { return m_key; }

private:
  char m_small[128];
  std::string m_large;
  std::string_view m_key;
};

// At most this many text extents are kept; past it they are measured afresh.
constexpr size_t kKnownExtents = 1 << 16;
// Texts longer than this many bytes are measured afresh each time.
constexpr int kKnownExtentLength = 4096;

// The length counts UTF-8 bytes, not characters. Null text or a length of 0 or less gives an empty
// string.
QString ToQString(const char *text, int length)
{
  if (!text || length <= 0)
    return QString();
  return QString::fromUtf8(text, length);
}

// A rule grid measures the same few thousand names over and over (every
// cell of every row, at each layout): the extents are kept per font and
// text, as shaping a text costs far more than finding it again.
BytesKeyed<QSize> &KnownExtents()
{
  // One table per thread, so no lock is needed. It also means that filling or clearing it on one
  // thread does nothing for another.
  static thread_local BytesKeyed<QSize> known;
  return known;
}

// A text's extent in its font at the logical size (see LogicalFontPixels).
QSize LayoutTextSize(const NxDcState *s, const char *text, int length)
{
  NxEnsureGuiApp();
  BytesKeyed<QSize> &known = KnownExtents();
  // Null text and lengths of 0 or less share the key made of the font bits alone. Their extent is
  // 0 wide but still as tall as the font, since the height below comes from the font and not from
  // the text.
  FontKeyed key(FontBits(s), text, text && length > 0 ? size_t(length) : 0);
  auto it = known.find(key.Key());
  if (it != known.end())
    return it->second;
  QFontMetrics fm(MakeFont(s));
  QSize size(fm.horizontalAdvance(ToQString(text, length)), fm.height());
  // Only short texts are kept: a long one would hold its whole copy in the
  // table, and is seldom measured again.
  if (length > kKnownExtentLength)
    return size;
  // A full table is emptied as a whole instead of dropping single entries, which would need a
  // record of their use. The key is copied into a string because the table outlives the buffer it
  // was built in.
  if (known.size() >= kKnownExtents)
    known.clear();
  known.emplace(std::string(key.Key()), size);
  return size;
}

// Device-pixel extent of a text.
QSize DevTextSize(const NxDcState *s, const char *text, int length)
{
  // With fixed metrics the size is computed without a font: 5 bytes at a width of 8 and a scale of
  // 1.5 give 5 * 8 * 1.5 = 60 device pixels. Adding 0.5 before the cut rounds to the nearest.
  if (s->fixedW > 0) {
    int n = std::max(0, length);
    return QSize(int(n * s->fixedW * s->ScaleX() + 0.5), int(s->fixedH * s->ScaleY() + 0.5));
  }
  QSize size = LayoutTextSize(s, text, length);
  double k = TextScale(s);
  if (k == 1.0)
    return size;
  return QSize(int(size.width() * k + 0.5), int(size.height() * k + 0.5));
}

// Logical extent of a text: on a DC whose axes scale alike, the extent it
// has on the screen.
CSize LogicalTextSize(const NxDcState *s, const char *text, int length)
{
  if (s->fixedW > 0) {
    QSize d = DevTextSize(s, text, length);
    return CSize(int(d.width() / s->ScaleX() + 0.5), int(d.height() / s->ScaleY() + 0.5));
  }
  QSize size = LayoutTextSize(s, text, length);
  // Text is drawn scaled by the y scale in both directions, so its device width must be divided by
  // the x scale to get logical units. With y scale 4 and x scale 2, a text laid out 50 wide takes
  // 50 * 4 / 2 = 100. The height needs no change, as the y scale cancels out.
  double across = TextScale(s) / s->ScaleX();
  if (across == 1.0)
    return CSize(size.width(), size.height());
  return CSize(int(size.width() * across + 0.5), size.height());
}

// Distance in device pixels from the top of a text to its baseline. With fixed metrics it is four
// fifths of the cell, cut to a whole number before scaling: a height of 16 gives 12, as
// GetTextMetrics also reports.
int DevAscent(const NxDcState *s)
{
  if (s->fixedW > 0)
    return int(s->fixedH * 4 / 5 * s->ScaleY());
  NxEnsureGuiApp();
  return int(QFontMetrics(MakeFont(s)).ascent() * TextScale(s) + 0.5);
}

// Writes straight into the image's memory, so it relies on 32-bit pixels and on the clipping below
// to stay inside the picture. The colour is stored as it comes, alpha included. A null image or a
// rectangle wholly outside is simply left undone.
void FillDev(QImage *img, QRect r, QRgb c)
{
  if (!img)
    return;
  r = r.intersected(img->rect());
  if (r.isEmpty())
    return;
  // The first line is filled by doubling copies, the others copied from it:
  // memcpy's speed whatever the compiler's optimisation, where a loop over
  // the pixels is most of the time of painting a window.
  uchar *bits = img->bits();
  const qsizetype stride = img->bytesPerLine();
  QRgb *first = reinterpret_cast<QRgb *>(bits + stride * r.top()) + r.left();
  const size_t width = size_t(r.width());
  // Doubling for a width of 10: one pixel is set, then runs of 1, 2 and 4 are copied, and the last
  // copy is cut to the 2 that remain.
  first[0] = c;
  for (size_t done = 1; done < width; done *= 2)
    memcpy(first + done, first, std::min(done, width - done) * sizeof(QRgb));
  for (int y = r.top() + 1; y <= r.bottom(); ++y)
    memcpy(reinterpret_cast<QRgb *>(bits + stride * y) + r.left(), first, width * sizeof(QRgb));
}

// Coerces a colour to what the surface holds: black or white on a monochrome one.
QRgb ForSurface(const NxDcState *s, QRgb c)
{
  // SurfaceBits is not const, hence the cast. The cut is by brightness: pure red has a qGray of 87
  // and turns black, while yellow has 215 and turns white.
  NxDcState *m = const_cast<NxDcState *>(s);
  if (m->SurfaceBits() != 1)
    return c;
  return qGray(c) >= 128 ? kWhite : kBlack;
}

// Takes p and the clip in device pixels. The clip is set first, so that it also limits the opaque
// background, which is painted before the letters. A length of 0 draws nothing, not even
// background.
void PaintText(NxDcState *s, QPoint p, const char *text, int length, const QRect *clip)
{
  QImage *img = s->Surface();
  if (!img || length <= 0)
    return;
  NxEnsureGuiApp();
  QPainter painter(img);
  if (clip)
    painter.setClipRect(*clip);
  QSize size = DevTextSize(s, text, length);
  if (s->bkMode == OPAQUE)
    painter.fillRect(QRect(p, size), QColor(ForSurface(s, ToQRgb(s->bk))));
  painter.setPen(QColor(ForSurface(s, ToQRgb(s->text))));
  QFont f = MakeFont(s);
  painter.setFont(f);
  if (s->fixedW > 0) {
    // Keep the fixed advance so the picture matches the recorded positions.
    int step = int(s->fixedW * s->ScaleX() + 0.5);
    QString q = ToQString(text, length);
    int asc = DevAscent(s);
    for (int i = 0; i < q.size(); ++i)
      painter.drawText(p.x() + i * step, p.y() + asc, QString(q[i]));
  } else if (double k = TextScale(s); k != 1.0) {
    // Laid out in the logical font, scaled as a whole onto the device.
    painter.translate(p);
    // The origin is moved to p before scaling, so p itself is not multiplied. drawText expects the
    // baseline, hence the ascent as y, here still in unscaled font pixels.
    painter.scale(k, k);
    painter.drawText(0, QFontMetrics(f).ascent(), ToQString(text, length));
  } else {
    painter.drawText(p.x(), p.y() + QFontMetrics(f).ascent(), ToQString(text, length));
  }
}

// One-pixel line from a to b, b excluded (Bresenham).
void PlotLine(QImage *img, QPoint a, QPoint b, QRgb c)
{
  if (!img)
    return;
  // In 64 bits: the ends may lie anywhere in the int range.
  const long long spanX = std::llabs(static_cast<long long>(b.x()) - a.x());
  const long long spanY = std::llabs(static_cast<long long>(b.y()) - a.y());
  // The walk below takes time in proportion to the line's length, even where it lies outside. In a
  // picture of 100 by 50, a line whose spans add up to more than 300 is handed to QPainter.
  if (spanX + spanY > 2LL * (img->width() + img->height())) {
    // A line mostly outside the picture: let QPainter clip it instead of walking it.
    QPainter p(img);
    p.setPen(QColor(c));
    p.drawLine(a, b);
    return;
  }
  const QImage::Format format = img->format();
  // The test holds when exactly one coordinate matches. Two equal points fail it and reach the
  // loop below, which ends at once: a line without its end point has no pixel there.
  if ((a.x() == b.x()) != (a.y() == b.y()) && (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32)) {
    // A level or upright line (the frames and grid lines of a window) is a
    // one-pixel-wide fill; a picture without alpha keeps its pixels opaque,
    // as setPixel does.
    const QRgb pixel = format == QImage::Format_RGB32 ? 0xFF000000u | c : c;
    // The end is left out whichever way the line runs: from x = 2 to 6 it covers 2 to 5, from 6 to
    // 2 it covers 3 to 6. That is why the reversed case starts one past b.
    if (a.y() == b.y())
      FillDev(img, a.x() < b.x() ? QRect(a.x(), a.y(), b.x() - a.x(), 1) : QRect(b.x() + 1, a.y(), a.x() - b.x(), 1),
              pixel);
    else
      FillDev(img, a.y() < b.y() ? QRect(a.x(), a.y(), 1, b.y() - a.y()) : QRect(a.x(), b.y() + 1, 1, a.y() - b.y()),
              pixel);
    return;
  }
  int x0 = a.x(), y0 = a.y(), x1 = b.x(), y1 = b.y();
  int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
  int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
  // err tracks the distance from the true line, with dy held negative. Both tests in the loop use
  // the same e2, so one turn may step both ways. From (0, 0) to (4, 2) this plots (0, 0), (1, 1),
  // (2, 1) and (3, 2).
  int err = dx + dy;
  while (!(x0 == x1 && y0 == y1)) {
    if (img->rect().contains(x0, y0))
      img->setPixel(x0, y0, c);
    int e2 = 2 * err;
    if (e2 >= dy)
      err += dy, x0 += sx;
    if (e2 <= dx)
      err += dx, y0 += sy;
  }
}

// Combines one source pixel with the one already there. SRCAND with a black and white mask keeps
// what lies under white and blackens the rest; SRCPAINT can then add a picture into the black
// part. Alpha is put back by hand, as XOR of two opaque pixels would clear it. Codes not listed,
// SRCCOPY among them, give the source.
DWORD CombineRop(DWORD rop, QRgb s, QRgb d)
{
  switch (rop) {
  case SRCAND: return (s & d) | 0xFF000000u;
  case SRCPAINT: return (s | d) | 0xFF000000u;
  case SRCINVERT: return ((s ^ d) & 0x00FFFFFFu) | 0xFF000000u;
  case BLACKNESS: return kBlack;
  case WHITENESS: return kWhite;
  default: return s;
  }
}

// The pixel blit under BitBlt, StretchBlt and PlgBlt, in device coordinates.
bool Blt(NxDcState *dst, QRect d, bool flipH, bool flipV, NxDcState *src, QRect sr, DWORD rop)
{
  QImage *di = dst->Surface();
  QImage *si = src ? src->Surface() : nullptr;
  if (!di || !si || d.isEmpty() || sr.isEmpty())
    return false;
  // These decide how colours convert. A monochrome source on a colour surface paints its black in
  // the destination's text colour and the rest in its background colour. A colour source on a
  // monochrome surface turns white where it equals the source DC's background colour and black
  // elsewhere, which is how masks are made.
  bool srcMono = src->SurfaceBits() == 1, dstMono = dst->SurfaceBits() == 1;
  QRgb dText = ToQRgb(dst->text & 0xFFFFFF), dBk = ToQRgb(dst->bk & 0xFFFFFF);
  QRgb sBk = ToQRgb(src->bk & 0xFFFFFF);
  QRect clipped = d.intersected(di->rect());
  if (rop == SRCCOPY && !srcMono && !dstMono && !flipH && !flipV && sr.size() == d.size()) {
    // A plain copy, pixel for pixel: whole runs of a line at a time (what
    // the loop below gives, without its sums per pixel).
    QRect from = clipped.translated(sr.topLeft() - d.topLeft()).intersected(si->rect());
    // The area is clipped to the destination, moved into the source and clipped there, then moved
    // back. Both line pointers are thus inside their pictures for the full run, and parts without
    // source pixels stay as they were.
    QRect to = from.translated(d.topLeft() - sr.topLeft());
    for (int y = to.top(); y <= to.bottom(); ++y) {
      const QRgb *sline = reinterpret_cast<const QRgb *>(si->constScanLine(from.top() + (y - to.top()))) + from.left();
      QRgb *dline = reinterpret_cast<QRgb *>(di->scanLine(y)) + to.left();
      for (int i = 0, n = to.width(); i < n; ++i)
        dline[i] = sline[i] | 0xFF000000u;
    }
  } else {
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
      // Picks the nearest source row by proportion: row 7 of 10 from a source of 5 rows is 7 * 5 /
      // 10 = 3, or 5 - 1 - 3 = 1 when flipped. The product is taken in 64 bits so large sizes
      // cannot overflow it. Rows and columns outside the source are skipped, leaving the
      // destination unchanged.
      int v = int((long long)(y - d.top()) * sr.height() / d.height());
      if (flipV)
        v = sr.height() - 1 - v;
      int sy = sr.top() + v;
      if (sy < 0 || sy >= si->height())
        continue;
      const QRgb *sline = reinterpret_cast<const QRgb *>(si->constScanLine(sy));
      QRgb *dline = reinterpret_cast<QRgb *>(di->scanLine(y));
      for (int x = clipped.left(); x <= clipped.right(); ++x) {
        int u = int((long long)(x - d.left()) * sr.width() / d.width());
        if (flipH)
          u = sr.width() - 1 - u;
        int sx = sr.left() + u;
        if (sx < 0 || sx >= si->width())
          continue;
        QRgb s = sline[sx] | 0xFF000000u;
        if (srcMono && !dstMono)
          s = (s & 0xFFFFFF) == 0 ? dText : dBk;
        else if (!srcMono && dstMono)
          s = (s & 0xFFFFFF) == (sBk & 0xFFFFFF) ? kWhite : kBlack;
        QRgb r = CombineRop(rop, s, dline[x]);
        // A raster operation may leave a colour on a monochrome surface, so the result is forced
        // back: anything but pure black becomes white.
        if (dstMono)
          r = (r & 0xFFFFFF) ? kWhite : kBlack;
        dline[x] = r;
      }
    }
  }
  // The pixels now hold the source bitmap's picture: keep its name with them.
  NxGdiRecord *from = src->SurfaceRecord();
  if (NxGdiRecord *to = dst->SurfaceRecord(); to && from && !from->tag.empty())
    to->tag = from->tag;
  return true;
}

// Notes the call in the caller's logical units, with the colours in force at that moment. The
// bitmap is named by its tag, so a picture copied through a memory DC keeps the name of the
// resource it came from.
void RecordBlit(NxDcState *dst, NxDcState *src, int x, int y, int w, int h, DWORD rop, bool mirrored)
{
  if (!dst->recording)
    return;
  NxDcOp op;
  op.kind = NxDcOp::kBlit;
  op.rect = CRect(x, y, x + w, y + h);
  op.rop = rop;
  op.textColour = dst->text;
  op.bkColour = dst->bk;
  NxGdiRecord *from = src ? src->SurfaceRecord() : nullptr;
  op.bitmap = from ? from->tag.c_str() : "";
  op.mirrored = mirrored;
  dst->Record(std::move(op));
}

}  // namespace

QImage *NxDcImage(const CDC &dc) { return dc.m_hDC ? dc.m_hDC->Surface() : nullptr; }

CDC::~CDC() { DeleteDC(); }

// The wrapper is kept in the state and returned again on later calls. It belongs to the state and
// goes with it, so callers must not hold on to it after the DC is deleted.
CDC *CDC::FromHandle(HDC h)
{
  if (!h)
    return nullptr;
  if (!h->wrapper) {
    h->wrapper.reset(new CDC);
    h->wrapper->m_hDC = h->wrapper->m_hAttribDC = h;
  }
  return h->wrapper.get();
}

// The state is borrowed: with m_owned false, DeleteDC and the destructor forget the handle without
// deleting what it points to.
BOOL CDC::Attach(HDC h)
{
  if (!h || m_hDC)
    return FALSE;
  m_hDC = m_hAttribDC = h;
  m_owned = false;
  return TRUE;
}

HDC CDC::Detach()
{
  HDC h = m_hDC;
  m_hDC = m_hAttribDC = nullptr;
  m_owned = false;
  return h;
}

// Until a bitmap is selected, drawing goes to a monochrome bitmap of one pixel, so a colour bitmap
// must be selected before colour work. Device settings and fixed metrics are taken over from dc,
// so texts measure alike.
BOOL CDC::CreateCompatibleDC(CDC *dc)
{
  if (m_hDC)
    return FALSE;
  NxDcState *s = NewDcState();
  s->memory = true;
  s->stockBitmap.CreateBitmap(1, 1, 1, 1, nullptr);
  s->bitmap = &s->stockBitmap;
  if (dc && dc->m_hDC) {
    s->caps = dc->m_hDC->caps;
    // Depth and number of colours must follow the bitmap selected here, so values set on the other
    // DC are not taken over.
    s->caps.erase(BITSPIXEL);
    s->caps.erase(NUMCOLORS);
    s->fixedW = dc->m_hDC->fixedW;
    s->fixedH = dc->m_hDC->fixedH;
  }
  m_hDC = m_hAttribDC = s;
  m_owned = true;
  return TRUE;
}

BOOL CDC::DeleteDC()
{
  if (!m_hDC)
    return FALSE;
  if (m_owned) {
    NxDcState *s = m_hDC;
    m_hDC = m_hAttribDC = nullptr;
    // If this object is the wrapper the state holds, it is released first; otherwise deleting the
    // state would destroy the very object whose method is running.
    if (s->wrapper.get() == this)
      (void)s->wrapper.release();
    delete s;
  } else {
    m_hDC = m_hAttribDC = nullptr;
  }
  m_owned = false;
  return TRUE;
}

// Makes a DC that owns its picture. Sides are clamped to 1 to 16384 and not refused, so a width of
// 0 gives a picture one pixel wide.
BOOL NxCreateImageDC(CDC &dc, int width, int height, COLORREF fill)
{
  if (dc.m_hDC)
    return FALSE;
  NxEnsureGuiApp();
  NxDcState *s = NewDcState();
  s->own = NxNewSurface(std::clamp(width, 1, 16384), std::clamp(height, 1, 16384));
  s->own.fill(ToQRgb(fill & 0xFFFFFF));
  dc.m_hDC = dc.m_hAttribDC = s;
  dc.m_owned = true;
  return TRUE;
}

BOOL CDC::IsPrinting() const { return m_hDC && m_hDC->printing; }

int CDC::GetDeviceCaps(int index) const
{
  if (!m_hDC)
    return 0;
  // Values set by NxDcSetDeviceCaps come before what the surface would report, whatever the index.
  auto it = m_hDC->caps.find(index);
  if (it != m_hDC->caps.end())
    return it->second;
  QImage *img = m_hDC->Surface();
  switch (index) {
  case BITSPIXEL: return m_hDC->SurfaceBits() == 1 ? 1 : 32;
  case PLANES: return 1;
  case NUMCOLORS: return m_hDC->SurfaceBits() == 1 ? 2 : -1;
  case LOGPIXELSX: return m_hDC->LogPixelsX();
  case LOGPIXELSY: return m_hDC->LogPixelsY();
  case HORZRES: return img ? img->width() : 0;
  case VERTRES: return img ? img->height() : 0;
  default: return 0;
  }
}

// Selecting stores the pointer and copies nothing, so the font must outlive its selection. Callers
// keep the returned one and select it back before destroying their own. Null is refused, so a font
// stays selected. Pens and brushes work the same way.
CFont *CDC::SelectObject(CFont *font)
{
  if (!m_hDC || !font)
    return nullptr;
  CFont *old = m_hDC->font;
  m_hDC->font = font;
  return old;
}

CBitmap *CDC::SelectObject(CBitmap *bitmap)
{
  // Only a memory DC takes a bitmap, and only a monochrome or colour one that exists.
  if (!m_hDC || !bitmap || !m_hDC->memory || !bitmap->m_hObject || bitmap->m_hObject->kind != kBitmap)
    return nullptr;
  CBitmap *old = m_hDC->bitmap;
  m_hDC->bitmap = bitmap;
  return old;
}

CPen *CDC::SelectObject(CPen *pen)
{
  if (!m_hDC || !pen)
    return nullptr;
  CPen *old = m_hDC->pen;
  m_hDC->pen = pen;
  return old;
}

CBrush *CDC::SelectObject(CBrush *brush)
{
  if (!m_hDC || !brush)
    return nullptr;
  CBrush *old = m_hDC->brush;
  m_hDC->brush = brush;
  return old;
}

// Stock objects are made on first use and kept in the state by index, so their pointers stay good
// as long as the DC does. What comes back is the object selected before, not the stock one. The
// three pen indexes are picked out first; the others become brushes.
CGdiObject *CDC::SelectStockObject(int index)
{
  if (!m_hDC)
    return nullptr;
  auto &slot = m_hDC->stockObjects[index];
  if (index == WHITE_PEN || index == BLACK_PEN || index == NULL_PEN) {
    if (!slot) {
      auto *p = new CPen(index == NULL_PEN ? PS_NULL : PS_SOLID, 1, index == WHITE_PEN ? RGB(255, 255, 255) : 0);
      slot.reset(p);
    }
    return SelectObject(static_cast<CPen *>(slot.get()));
  }
  if (!slot) {
    auto *b = new CBrush;
    b->CreateStockObject(index);
    slot.reset(b);
  }
  return SelectObject(static_cast<CBrush *>(slot.get()));
}

CFont *CDC::GetCurrentFont() const { return m_hDC ? m_hDC->font : nullptr; }
CBitmap *CDC::GetCurrentBitmap() const { return m_hDC ? m_hDC->bitmap : nullptr; }
CPen *CDC::GetCurrentPen() const { return m_hDC ? m_hDC->pen : nullptr; }
CBrush *CDC::GetCurrentBrush() const { return m_hDC ? m_hDC->brush : nullptr; }

// Unlike the other selections, null is accepted here and leaves the DC without a palette.
CPalette *CDC::SelectPalette(CPalette *palette, BOOL)
{
  if (!m_hDC)
    return nullptr;
  CPalette *old = m_hDC->palette;
  m_hDC->palette = palette;
  return old;
}

UINT CDC::RealizePalette()
{
  // A true-colour surface shows every colour as it is; realizing maps nothing.
  return m_hDC && m_hDC->palette ? UINT(m_hDC->palette->GetEntryCount()) : 0;
}

COLORREF CDC::SetTextColor(COLORREF c)
{
  if (!m_hDC)
    return 0;
  COLORREF old = m_hDC->text;
  m_hDC->text = c;
  return old;
}
COLORREF CDC::GetTextColor() const { return m_hDC ? m_hDC->text : 0; }
COLORREF CDC::SetBkColor(COLORREF c)
{
  if (!m_hDC)
    return 0;
  COLORREF old = m_hDC->bk;
  m_hDC->bk = c;
  return old;
}
COLORREF CDC::GetBkColor() const { return m_hDC ? m_hDC->bk : 0; }
int CDC::SetBkMode(int mode)
{
  if (!m_hDC)
    return 0;
  int old = m_hDC->bkMode;
  m_hDC->bkMode = mode;
  return old;
}
int CDC::GetBkMode() const { return m_hDC ? m_hDC->bkMode : 0; }

// Uses the same brightness cut as ForSurface but asks GetDeviceCaps for the depth, so a depth set
// by NxDcSetDeviceCaps counts here too.
COLORREF CDC::GetNearestColor(COLORREF c) const
{
  c &= 0xFFFFFF;
  if (m_hDC && GetDeviceCaps(BITSPIXEL) == 1)
    return qGray(ToQRgb(c)) >= 128 ? RGB(255, 255, 255) : 0;
  return c;
}

int CDC::SetMapMode(int mode)
{
  if (!m_hDC)
    return 0;
  NxDcState *s = m_hDC;
  int old = s->mapMode;
  s->mapMode = mode;
  switch (mode) {
  case MM_TEXT: s->wExt = s->vExt = QSize(1, 1); break;
  case MM_LOENGLISH:  // 0.01 inch, y up
    // The window extent is one inch in logical units and the viewport extent one inch in pixels:
    // at 96 pixels an inch, 50 units span 48 pixels. The negative y extent is what makes y grow
    // upwards.
    s->wExt = QSize(100, 100);
    s->vExt = QSize(s->LogPixelsX(), -s->LogPixelsY());
    break;
  case MM_LOMETRIC:  // 0.1 mm, y up
    s->wExt = QSize(254, 254);
    s->vExt = QSize(s->LogPixelsX(), -s->LogPixelsY());
    break;
  default: break;  // the isotropic modes keep their extents until set
  }
  return old;
}
int CDC::GetMapMode() const { return m_hDC ? m_hDC->mapMode : 0; }

// The extents change just in the two free mapping modes, and a zero is ignored because it would
// have to serve as a divisor. The old extent is returned either way. In MM_ISOTROPIC the scales
// are evened out in SetViewportExt alone, so the window extent has to be set first.
CSize CDC::SetWindowExt(int cx, int cy)
{
  if (!m_hDC)
    return CSize();
  CSize old(m_hDC->wExt.width(), m_hDC->wExt.height());
  if ((m_hDC->mapMode == MM_ANISOTROPIC || m_hDC->mapMode == MM_ISOTROPIC) && cx && cy)
    m_hDC->wExt = QSize(cx, cy);
  return old;
}
CSize CDC::GetWindowExt() const { return m_hDC ? CSize(m_hDC->wExt.width(), m_hDC->wExt.height()) : CSize(); }
CSize CDC::SetViewportExt(int cx, int cy)
{
  if (!m_hDC)
    return CSize();
  CSize old(m_hDC->vExt.width(), m_hDC->vExt.height());
  if ((m_hDC->mapMode == MM_ANISOTROPIC || m_hDC->mapMode == MM_ISOTROPIC) && cx && cy)
    m_hDC->vExt = QSize(cx, cy);
  if (m_hDC->mapMode == MM_ISOTROPIC && cx && cy && m_hDC->wExt.width() && m_hDC->wExt.height()) {
    // One scale for both axes, the smaller of the two: the window's extent
    // fits the viewport's and a circle stays round.
    double sx = std::abs(double(cx) / m_hDC->wExt.width()), sy = std::abs(double(cy) / m_hDC->wExt.height());
    // With a window of 100 by 100 and a viewport of 200 by 50 the scales are 2 and 0.5, so the
    // width becomes 100 * 0.5 = 50. The sign comes from the caller's cx or cy, so an axis asked
    // for mirrored stays mirrored.
    if (sx < sy)
      m_hDC->vExt.setHeight(int(std::lround(std::abs(m_hDC->wExt.height()) * sx)) * (cy < 0 ? -1 : 1));
    else
      m_hDC->vExt.setWidth(int(std::lround(std::abs(m_hDC->wExt.width()) * sy)) * (cx < 0 ? -1 : 1));
  }
  return old;
}
CSize CDC::GetViewportExt() const { return m_hDC ? CSize(m_hDC->vExt.width(), m_hDC->vExt.height()) : CSize(); }
CPoint CDC::SetWindowOrg(int x, int y)
{
  if (!m_hDC)
    return CPoint();
  CPoint old(m_hDC->wOrg.x(), m_hDC->wOrg.y());
  m_hDC->wOrg = QPoint(x, y);
  return old;
}
CPoint CDC::SetViewportOrg(int x, int y)
{
  if (!m_hDC)
    return CPoint();
  CPoint old(m_hDC->vOrg.x(), m_hDC->vOrg.y());
  m_hDC->vOrg = QPoint(x, y);
  return old;
}
void CDC::LPtoDP(POINT *points, int count) const
{
  if (!m_hDC || !points)
    return;
  for (int i = 0; i < count; ++i) {
    QPoint d = m_hDC->ToDev(points[i].x, points[i].y);
    points[i].x = d.x();
    points[i].y = d.y();
  }
}
void CDC::DPtoLP(POINT *points, int count) const
{
  if (!m_hDC || !points)
    return;
  for (int i = 0; i < count; ++i) {
    QPoint l = m_hDC->ToLog(points[i].x, points[i].y);
    points[i].x = l.x();
    points[i].y = l.y();
  }
}

// Gives logical units. While recording, a measurement is noted as an operation of its own, so the
// list shows measured texts as well as drawn ones.
CSize CDC::GetTextExtent(const char *text, int length) const
{
  if (!m_hDC)
    return CSize();
  if (!text)
    length = 0;
  CSize size = LogicalTextSize(m_hDC, text, length);
  if (m_hDC->recording) {
    NxDcOp op;
    op.kind = NxDcOp::kMeasure;
    op.text = CString(text, length);
    m_hDC->Record(std::move(op));
  }
  return size;
}

BOOL CDC::GetTextMetrics(TEXTMETRIC *tm) const
{
  if (!m_hDC || !tm)
    return FALSE;
  *tm = TEXTMETRIC{};
  double sx = m_hDC->ScaleX(), sy = m_hDC->ScaleY();
  if (m_hDC->fixedW > 0) {
    tm->tmHeight = m_hDC->fixedH;
    tm->tmAscent = m_hDC->fixedH * 4 / 5;
    tm->tmDescent = tm->tmHeight - tm->tmAscent;
    tm->tmAveCharWidth = tm->tmMaxCharWidth = m_hDC->fixedW;
  } else {
    NxEnsureGuiApp();
    // Asked for every item a rule grid measures: the metrics are kept per
    // font (as the text extents are) and scale, as making the font's
    // metrics costs far more than finding them again.
    struct Metrics {
      LONG height, ascent, descent, average, widest;
    };
    static thread_local BytesKeyed<Metrics> known;
    const double scales[2] = {sx, sy};
    // The key is the font bits followed by the raw bytes of both scales, as the widths below
    // depend on their ratio. Scales match when their bytes do.
    FontKeyed key(FontBits(m_hDC), scales, sizeof scales);
    auto it = known.find(key.Key());
    if (it == known.end()) {
      // The logical font's metrics: heights as they are, widths as its
      // texts' (see LogicalTextSize).
      QFontMetrics fm(MakeFont(m_hDC));
      const double across = sy / sx;
      Metrics m{LONG(fm.height()), LONG(fm.ascent()), LONG(fm.descent()),
                LONG(fm.averageCharWidth() * across + 0.5), LONG(fm.maxWidth() * across + 0.5)};
      // Each combination of font and scales seen takes an entry, so the table is emptied at 1024
      // to keep a run of changing scales from growing it without end.
      if (known.size() >= 1024)
        known.clear();
      it = known.emplace(std::string(key.Key()), m).first;
    }
    tm->tmHeight = it->second.height;
    tm->tmAscent = it->second.ascent;
    tm->tmDescent = it->second.descent;
    tm->tmAveCharWidth = it->second.average;
    tm->tmMaxCharWidth = it->second.widest;
  }
  tm->tmWeight = m_hDC->font && m_hDC->font->m_hObject ? m_hDC->font->m_hObject->lf.lfWeight : FW_NORMAL;
  return TRUE;
}

BOOL CDC::TextOut(int x, int y, const char *text, int length)
{
  return ExtTextOut(x, y, 0, nullptr, text, length > 0 ? UINT(length) : 0);
}

// The rectangle has two separate uses: ETO_OPAQUE fills it with the background colour, ETO_CLIPPED
// cuts the text to it. The fill has to come first or it would cover the text.
BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const char *text, UINT length, const int *)
{
  if (!m_hDC)
    return FALSE;
  NxDcState *s = m_hDC;
  if (!text)
    length = 0;
  QRect clip;
  bool clipped = rect && (options & ETO_CLIPPED);
  if (rect)
    clip = s->DevRect(rect->left, rect->top, rect->right, rect->bottom);
  if (rect && (options & ETO_OPAQUE))
    FillDev(s->Surface(), clip, ForSurface(s, ToQRgb(s->bk & 0xFFFFFF)));
  PaintText(s, s->ToDev(x, y), text, int(length), clipped ? &clip : nullptr);
  if (s->recording) {
    // Two rectangles are recorded: rect in logical units and device in pixels. The given rectangle
    // is noted even when it was used for the fill alone; clipped tells whether it cut the text.
    CSize size = LogicalTextSize(s, text, int(length));
    QSize d = DevTextSize(s, text, int(length));
    QPoint at = s->ToDev(x, y);
    NxDcOp op;
    op.kind = NxDcOp::kText;
    op.rect = CRect(x, y, x + size.cx, y + size.cy);
    op.device = CRect(at.x(), at.y(), at.x() + d.width(), at.y() + d.height());
    op.text = CString(text, int(length));
    op.textColour = s->text;
    op.bkColour = s->bk;
    op.clipped = clipped;
    if (rect)
      op.clip = CRect(*rect);
    s->Record(std::move(op));
  }
  return TRUE;
}

// Draws one line and returns its height in logical units, or 0 without a DC or rectangle. A
// negative length means text ends at its zero byte.
int CDC::DrawText(const char *text, int length, LPRECT rect, UINT format)
{
  if (!m_hDC || !rect)
    return 0;
  if (!text)
    length = 0;
  if (length < 0)
    length = int(strlen(text));
  // Unless told otherwise, "&" marks the next character as the mnemonic
  // (shown without the mark) and "&&" stands for one "&".
  std::string plain;
  plain.reserve(size_t(length));
  for (int i = 0; i < length; ++i) {
    // "A&&B &File" becomes "A&B File", and a single "&" at the very end disappears. With
    // DT_NOPREFIX the text passes unchanged.
    if (text[i] == '&' && !(format & DT_NOPREFIX)) {
      if (i + 1 < length && text[i + 1] == '&')
        plain += '&', ++i;
      continue;
    }
    plain += text[i];
  }
  // From here text points into plain, which must stay alive and unchanged until the end of the
  // function. c_str also supplies the zero byte the cut below may look at when lo equals length.
  text = plain.c_str();
  length = int(plain.size());
  CString shown(text, length);
  CSize ext = GetTextExtent(shown);
  // Measures without drawing: right and bottom are set from the full text, while left and top
  // stay.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + ext.cx;
    rect->bottom = rect->top + ext.cy;
    return ext.cy;
  }
  int width = rect->right - rect->left;
  if ((format & DT_END_ELLIPSIS) && ext.cx > width) {
    // The longest prefix that fits with "..." after it. A prefix's width
    // only grows with its length, so halving finds the same prefix as trying
    // every length from the longest down, measuring a long text a few dozen
    // times instead of once per character.
    int lo = 0, hi = length;
    while (lo < hi) {
      // Rounding up matters: with lo = 0 and hi = 1 the middle is 1, so either branch ends the
      // search. Rounded down it would be 0, and setting lo to it would loop for ever. A result of
      // 0 leaves the dots alone, which may still be wider than the rectangle.
      int mid = (lo + hi + 1) / 2;
      if (GetTextExtent(CString(text, mid) + "...").cx <= width)
        lo = mid;
      else
        hi = mid - 1;
    }
    // Texts are UTF-8: the cut goes before a character, not inside it.
    while (lo > 0 && (static_cast<unsigned char>(text[lo]) & 0xC0) == 0x80)
      --lo;
    shown = CString(text, lo) + "...";
    ext = GetTextExtent(shown);
  }
  int x = rect->left, y = rect->top;
  // Centring wins if both it and right alignment are given; with neither, the text starts at the
  // left. In a rectangle from 10 to 110, a text 40 wide starts at 10 + 60 / 2 = 40. Upright
  // placement works likewise.
  if (format & DT_CENTER)
    x = rect->left + (width - ext.cx) / 2;
  else if (format & DT_RIGHT)
    x = rect->right - ext.cx;
  if (format & DT_VCENTER)
    y = rect->top + (rect->bottom - rect->top - ext.cy) / 2;
  else if (format & DT_BOTTOM)
    y = rect->bottom - ext.cy;
  ExtTextOut(x, y, (format & DT_NOCLIP) ? 0u : UINT(ETO_CLIPPED), rect, shown, UINT(shown.GetLength()));
  return ext.cy;
}

CPoint CDC::MoveTo(int x, int y)
{
  if (!m_hDC)
    return CPoint();
  QPoint old = m_hDC->cur;
  m_hDC->cur = QPoint(x, y);
  return CPoint(old.x(), old.y());
}

BOOL CDC::LineTo(int x, int y)
{
  if (!m_hDC)
    return FALSE;
  NxDcState *s = m_hDC;
  NxGdiRecord *pen = s->pen ? s->pen->m_hObject : nullptr;
  QPoint from = s->cur;
  // The position moves before the pen is looked at, so a null pen still carries the path on,
  // though it draws and records nothing. It is kept in logical units.
  s->cur = QPoint(x, y);
  if (!pen || pen->null)
    return TRUE;
  QRgb c = ForSurface(s, ToQRgb(pen->colour & 0xFFFFFF));
  QPoint a = s->ToDev(from.x(), from.y()), b = s->ToDev(x, y);
  // The pen's width follows the x scale and is at least one pixel: width 2 at a scale of 1.5 gives
  // 3.
  int w = std::max(1, int(pen->width * s->ScaleX() + 0.5));
  if (s->rop2 != R2_COPYPEN && s->Surface()) {
    // Inverting modes (rubber bands): each pixel of the line is combined with what is there.
    QImage *img = s->Surface();
    // The line is first plotted on a clear picture of its own, where alpha marks the pixels it
    // touches. The surface can then be combined pixel by pixel, each touched one once.
    QImage line(img->size(), QImage::Format_ARGB32);
    line.fill(0);
    PlotLine(&line, a, b, 0xFF000000u | c);
    for (int yy = std::max(0, std::min(a.y(), b.y()) - w);
         yy <= std::min(img->height() - 1, std::max(a.y(), b.y()) + w); ++yy)
      for (int xx = std::max(0, std::min(a.x(), b.x()) - w);
           xx <= std::min(img->width() - 1, std::max(a.x(), b.x()) + w); ++xx) {
        QRgb m = line.pixel(xx, yy);
        if (!qAlpha(m))
          continue;
        QRgb old = img->pixel(xx, yy);
        // R2_NOT and both XOR modes undo themselves: drawing the same line again restores the old
        // pixels, which is how a rubber band is wiped. R2_NOT ignores the pen's colour, and other
        // modes write it plainly.
        QRgb out = s->rop2 == R2_NOT         ? old ^ 0x00FFFFFF
                   : s->rop2 == R2_XORPEN    ? old ^ (m & 0x00FFFFFF)
                   : s->rop2 == R2_NOTXORPEN ? ~(old ^ (m & 0x00FFFFFF))
                                             : m;
        img->setPixel(xx, yy, 0xFF000000u | (out & 0x00FFFFFF));
      }
  } else if (w == 1) {
    PlotLine(s->Surface(), a, b, c);
  } else if (QImage *img = s->Surface()) {
    QPainter p(img);
    p.setPen(QPen(QColor(c), w));
    p.drawLine(a, b);
  }
  if (s->recording) {
    NxDcOp op;
    op.kind = NxDcOp::kLine;
    // Holds the start in left and top and the end in right and bottom, not put in order, so the
    // line's direction can be read back.
    op.rect = CRect(from.x(), from.y(), x, y);
    op.colour = pen->colour;
    s->Record(std::move(op));
  }
  return TRUE;
}

// Fills first, then frames with four strips one device pixel thick. With an outline the fill is
// drawn in by a pixel on each side; in a very small rectangle nothing is left of it and FillDev
// returns.
BOOL CDC::Rectangle(int l, int t, int r, int b)
{
  if (!m_hDC)
    return FALSE;
  NxDcState *s = m_hDC;
  QRect d = s->DevRect(l, t, r, b);
  NxGdiRecord *pen = s->pen ? s->pen->m_hObject : nullptr;
  NxGdiRecord *brush = s->brush ? s->brush->m_hObject : nullptr;
  bool outline = pen && !pen->null;
  if (brush && !brush->null)
    FillDev(s->Surface(), outline ? d.adjusted(1, 1, -1, -1) : d, ForSurface(s, ToQRgb(brush->colour & 0xFFFFFF)));
  if (outline) {
    QRgb c = ForSurface(s, ToQRgb(pen->colour & 0xFFFFFF));
    FillDev(s->Surface(), QRect(d.left(), d.top(), d.width(), 1), c);
    FillDev(s->Surface(), QRect(d.left(), d.bottom(), d.width(), 1), c);
    FillDev(s->Surface(), QRect(d.left(), d.top(), 1, d.height()), c);
    FillDev(s->Surface(), QRect(d.right(), d.top(), 1, d.height()), c);
  }
  if (s->recording) {
    NxDcOp op;
    op.kind = NxDcOp::kRectangle;
    op.rect = CRect(l, t, r, b);
    op.colour = brush && !brush->null ? brush->colour : 0;
    op.textColour = outline ? pen->colour : 0;
    s->Record(std::move(op));
  }
  return TRUE;
}

void CDC::FillRect(LPCRECT rect, CBrush *brush)
{
  if (!m_hDC || !rect || !brush || !brush->m_hObject || brush->m_hObject->null)
    return;
  NxDcState *s = m_hDC;
  FillDev(s->Surface(), s->DevRect(rect->left, rect->top, rect->right, rect->bottom),
          ForSurface(s, ToQRgb(brush->m_hObject->colour & 0xFFFFFF)));
  if (s->recording) {
    NxDcOp op;
    op.kind = NxDcOp::kFill;
    op.rect = CRect(*rect);
    op.colour = brush->m_hObject->colour;
    s->Record(std::move(op));
  }
}

// The frame lies inside the rectangle, one logical unit thick. Right and bottom are exclusive, so
// the far strips start one unit before them. It is recorded as four separate fills.
void CDC::FrameRect(LPCRECT rect, CBrush *brush)
{
  if (!rect)
    return;
  CRect r(*rect);
  FillRect(CRect(r.left, r.top, r.right, r.top + 1), brush);
  FillRect(CRect(r.left, r.bottom - 1, r.right, r.bottom), brush);
  FillRect(CRect(r.left, r.top, r.left + 1, r.bottom), brush);
  FillRect(CRect(r.right - 1, r.top, r.right, r.bottom), brush);
}

// Leaves the DC's background colour set to c after the call, which affects later opaque text and
// monochrome blits. The brush is local and used just for this fill, so it is not selected.
void CDC::FillSolidRect(LPCRECT rect, COLORREF c)
{
  if (!m_hDC || !rect)
    return;
  SetBkColor(c);
  CBrush b(c);
  FillRect(rect, &b);
}

// A negative size extends to the left or upwards: x = 10 with cx = -3 covers 7 to 10. Draw3dRect
// uses this for its far edges.
void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF c)
{
  CRect r(x, y, x + cx, y + cy);
  if (cx < 0)
    std::swap(r.left, r.right);
  if (cy < 0)
    std::swap(r.top, r.bottom);
  FillSolidRect(&r, c);
}

void CDC::Draw3dRect(LPCRECT rect, COLORREF topLeft, COLORREF bottomRight)
{
  if (rect)
    Draw3dRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, topLeft, bottomRight);
}

// The first two strips stop one unit short, leaving the top right and bottom left corners to the
// second colour. A size of -1 from the far edge is the last column or row inside: with x = 0 and
// cx = 10 it is column 9.
void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF topLeft, COLORREF bottomRight)
{
  FillSolidRect(x, y, cx - 1, 1, topLeft);
  FillSolidRect(x, y, 1, cy - 1, topLeft);
  FillSolidRect(x + cx, y, -1, cy, bottomRight);
  FillSolidRect(x, y + cy, cx, -1, bottomRight);
}

COLORREF CDC::GetPixel(int x, int y) const
{
  if (!m_hDC)
    return 0xFFFFFFFF;
  QImage *img = m_hDC->Surface();
  QPoint d = m_hDC->ToDev(x, y);
  if (!img || !img->rect().contains(d))
    return 0xFFFFFFFF;  // CLR_INVALID
  return FromQRgb(img->pixel(d));
}

// Returns the colour really stored, which on a monochrome surface is black or white whatever was
// asked. Outside the picture nothing is written and 0xFFFFFFFF comes back.
COLORREF CDC::SetPixel(int x, int y, COLORREF c)
{
  if (!m_hDC)
    return 0xFFFFFFFF;
  QImage *img = m_hDC->Surface();
  QPoint d = m_hDC->ToDev(x, y);
  if (!img || !img->rect().contains(d))
    return 0xFFFFFFFF;
  QRgb q = ForSurface(m_hDC, ToQRgb(c & 0xFFFFFF));
  img->setPixel(d, q);
  return FromQRgb(q);
}

// The sizes are equal in logical units alone: when the two DCs map differently, their device
// rectangles differ and the picture is still scaled.
BOOL CDC::BitBlt(int x, int y, int width, int height, CDC *source, int xSource, int ySource, DWORD rop)
{
  return StretchBlt(x, y, width, height, source, xSource, ySource, width, height, rop);
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC *source, int xSource, int ySource, int sourceWidth,
                     int sourceHeight, DWORD rop)
{
  if (!m_hDC)
    return FALSE;
  NxDcState *d = m_hDC;
  // Both corners are mapped and then put in order, since a mapping or a negative size may swap
  // them. QRect includes its second corner, hence the -1: ends at 10 and 20 cover pixels 10 to 19.
  QPoint a = d->ToDev(x, y), b = d->ToDev(x + width, y + height);
  QRect dr(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
           QPoint(std::max(a.x(), b.x()) - 1, std::max(a.y(), b.y()) - 1));
  bool flipH = b.x() < a.x(), flipV = b.y() < a.y();
  // These operations take no pixels from a source, so they are sent on before the source is
  // checked and may be called with a null one.
  if (rop == BLACKNESS || rop == WHITENESS || rop == PATCOPY)
    return PatBlt(x, y, width, height, rop);
  if (!source || !source->m_hDC)
    return FALSE;
  NxDcState *s = source->m_hDC;
  QPoint sa = s->ToDev(xSource, ySource), sb = s->ToDev(xSource + sourceWidth, ySource + sourceHeight);
  QRect sr(QPoint(std::min(sa.x(), sb.x()), std::min(sa.y(), sb.y())),
           QPoint(std::max(sa.x(), sb.x()) - 1, std::max(sa.y(), sb.y()) - 1));
  // A mirrored source and a mirrored destination cancel out, so the flags are combined by XOR.
  flipH ^= sb.x() < sa.x();
  flipV ^= sb.y() < sa.y();
  bool ok = Blt(d, dr, flipH, flipV, s, sr, rop);
  RecordBlit(d, s, x, y, width, height, rop, flipV);
  return ok;
}

// The points are the upper left, upper right and lower left corners. The picture is laid into an
// upright rectangle, using x from the first two and y from the first and third, and swapped
// corners mirror it: without scaling, (10, 0), (0, 0), (10, 20) fill 0 to 9 across, flipped
// sideways.
BOOL CDC::PlgBlt(const POINT *points, CDC *source, int xSource, int ySource, int width, int height, CBitmap *, int, int)
{
  if (!m_hDC || !points || !source || !source->m_hDC)
    return FALSE;
  NxDcState *d = m_hDC, *s = source->m_hDC;
  QPoint ul = d->ToDev(points[0].x, points[0].y), ur = d->ToDev(points[1].x, points[1].y),
         ll = d->ToDev(points[2].x, points[2].y);
  QRect dr(QPoint(std::min(ul.x(), ur.x()), std::min(ul.y(), ll.y())),
           QPoint(std::max(ul.x(), ur.x()) - 1, std::max(ul.y(), ll.y()) - 1));
  bool flipH = ur.x() < ul.x(), flipV = ll.y() < ul.y();
  QPoint sa = s->ToDev(xSource, ySource), sb = s->ToDev(xSource + width, ySource + height);
  QRect sr(QPoint(std::min(sa.x(), sb.x()), std::min(sa.y(), sb.y())),
           QPoint(std::max(sa.x(), sb.x()) - 1, std::max(sa.y(), sb.y()) - 1));
  bool ok = Blt(d, dr, flipH, flipV, s, sr, SRCCOPY);
  int lx = std::min(points[0].x, points[1].x), ly = std::min(points[0].y, points[2].y);
  RecordBlit(d, s, lx, ly, std::abs(int(points[1].x - points[0].x)), std::abs(int(points[2].y - points[0].y)), SRCCOPY,
             flipV);
  return ok;
}

// With neither a usable brush nor a fixed colour there is nothing to paint; that counts as success
// and is not recorded. The recorded colour is the one painted, after conversion for the surface.
BOOL CDC::PatBlt(int x, int y, int width, int height, DWORD rop)
{
  if (!m_hDC)
    return FALSE;
  NxDcState *s = m_hDC;
  QRgb c;
  if (rop == BLACKNESS)
    c = kBlack;
  else if (rop == WHITENESS)
    c = kWhite;
  else if (s->brush && s->brush->m_hObject && !s->brush->m_hObject->null)
    c = ForSurface(s, ToQRgb(s->brush->m_hObject->colour & 0xFFFFFF));
  else
    return TRUE;
  FillDev(s->Surface(), s->DevRect(x, y, x + width, y + height), c);
  if (s->recording) {
    NxDcOp op;
    op.kind = NxDcOp::kFill;
    op.rect = CRect(x, y, x + width, y + height);
    op.colour = FromQRgb(c);
    op.rop = rop;
    s->Record(std::move(op));
  }
  return TRUE;
}

// The list is cleared when recording stops as well as when it starts, so the operations must be
// read before switching it off.
void NxDcSetRecording(CDC &dc, bool on)
{
  if (!dc.m_hDC)
    return;
  dc.m_hDC->recording = on;
  dc.m_hDC->ops.clear();
}

// Gives a reference to the DC's own list, not a copy: later recorded drawing changes it, and it
// ends with the DC.
const std::vector<NxDcOp> &NxDcOps(const CDC &dc)
{
  static const std::vector<NxDcOp> none;
  return dc.m_hDC ? dc.m_hDC->ops : none;
}

// A width of 0 or less returns to real font metrics, since the measuring code tests for a width
// above 0.
void NxDcSetFixedMetrics(CDC &dc, int charWidth, int charHeight)
{
  if (!dc.m_hDC)
    return;
  dc.m_hDC->fixedW = std::max(0, charWidth);
  dc.m_hDC->fixedH = std::max(0, charHeight);
}

void NxDcSetDeviceCaps(CDC &dc, int index, int value)
{
  if (dc.m_hDC)
    dc.m_hDC->caps[index] = value;
}

void NxDcSetPrinting(CDC &dc, bool printing)
{
  if (dc.m_hDC)
    dc.m_hDC->printing = printing;
}

BOOL NxDcSavePng(const CDC &dc, const char *path)
{
  QImage *img = NxDcImage(dc);
  return img && path && img->save(QString::fromUtf8(path), "PNG");
}

CSize NxDcImageSize(const CDC &dc)
{
  QImage *img = NxDcImage(dc);
  return img ? CSize(img->width(), img->height()) : CSize();
}

// Fills the calling thread's table of extents in advance, so that later measuring finds its texts
// there. It returns how many were newly measured and blocks until they are done. DCs with fixed
// metrics, recording or printing are left alone.
int NxDcMeasureAhead(CDC &dc, const std::vector<std::string_view> &texts)
{
  NxDcState *s = dc.m_hDC;
  if (!s || s->fixedW > 0 || s->recording || s->printing || texts.empty())
    return 0;
  NxEnsureGuiApp();
  BytesKeyed<QSize> &known = KnownExtents();
  unsigned bits = FontBits(s);
  std::vector<std::string_view> missing;
  // Texts repeated in the list are measured once. Both this set and missing hold views into the
  // caller's memory, so the texts must stay put until the function returns.
  std::unordered_set<std::string_view> noted;
  for (std::string_view text : texts) {
    FontKeyed key(bits, text.data(), text.size());
    if (!text.empty() && known.find(key.Key()) == known.end() && noted.insert(text).second)
      missing.push_back(text);
  }
  if (missing.empty())
    return 0;
  // A few hundred texts a thread at least; the calling thread takes a share.
  size_t parts = std::clamp<size_t>(missing.size() / 256, 1, 4);
  std::vector<int> widths(missing.size());
  int height = 0;
  // The parts need no lock: each writes its own range of widths, and part 0 alone sets the height.
  // With 700 texts in 2 parts the ranges are 0 to 349 and 350 to 699. The table is not touched
  // here, as it belongs to the calling thread.
  auto measure = [&](size_t part) {
    // A font of its own: QFont and QFontMetrics may serve any thread, one
    // object per thread.
    QFontMetrics fm(MakeFont(s));
    if (part == 0)
      height = fm.height();
    for (size_t i = missing.size() * part / parts, end = missing.size() * (part + 1) / parts; i < end; ++i)
      widths[i] = fm.horizontalAdvance(ToQString(missing[i].data(), int(missing[i].size())));
  };
  std::vector<std::thread> threads;
  for (size_t part = 1; part < parts; ++part)
    threads.emplace_back(measure, part);
  measure(0);
  // The threads write into locals of this function, so they must have ended before the results are
  // read and before it returns.
  for (std::thread &t : threads)
    t.join();
  // Old entries give way when the new ones would not fit beside them. The loop still checks the
  // limit, for a list that is longer than the whole table.
  if (known.size() + missing.size() > kKnownExtents)
    known.clear();
  for (size_t i = 0; i < missing.size() && known.size() < kKnownExtents; ++i) {
    FontKeyed key(bits, missing[i].data(), missing[i].size());
    known.emplace(std::string(key.Key()), QSize(widths[i], height));
  }
  return int(missing.size());
}

// Clears the table of the calling thread alone. The metrics kept inside GetTextMetrics are
// separate and stay.
void NxDcForgetTextExtents() { KnownExtents().clear(); }
