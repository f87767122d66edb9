/*
 * Draws device-independent bitmaps on a DC, turns them into bitmap handles, and packs the
 * program's character-drawn bitmap resources into the same memory form. A header is first reduced
 * to one common description, from which the pixels are decoded to a top-down 32-bit image. The two
 * drawing calls put that image in a temporary memory DC and hand the transfer to the target's
 * BitBlt or StretchBlt, while bitmap creation stores it in the new bitmap. Packing runs the other
 * way: header, colour table and bottom-up rows go into a buffer that is kept and lent to callers.
 */
#include "platform/qt/dib.h"

#include <QImage>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "platform/qt/bitmaps.h"
#include "platform/qt/cdcinternal.h"

namespace {

// The table pointer leads into the caller's header memory and is not a copy, so a form must not
// outlive the BITMAPINFO it was read from.
struct DibForm {
  int width = 0, height = 0;  // height > 0
  bool bottomUp = true;
  int bits = 0;
  const BYTE *table = nullptr;
  int tableEntries = 0;
  int entrySize = 4;
};

// The size, row order and colour table of a DIB header; false for a form
// the layer does not draw.
bool ReadForm(const BITMAPINFO *info, DibForm &f)
{
  if (!info)
    return false;
  DWORD size;
  // Both header kinds begin with their own size in four bytes, and that size alone tells them
  // apart.
  memcpy(&size, info, 4);
  const BYTE *header = reinterpret_cast<const BYTE *>(info);
  if (size >= sizeof(BITMAPINFOHEADER)) {
    BITMAPINFOHEADER h;
    memcpy(&h, header, sizeof h);
    // INT32_MIN has no positive counterpart in an int, so it is refused before the height is
    // negated below.
    if (h.biCompression != BI_RGB || h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN)
      return false;
    f.width = h.biWidth;
    f.height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    f.bottomUp = h.biHeight > 0;
    f.bits = h.biBitCount;
    f.entrySize = 4;
    // A zero biClrUsed means the full table for the depth: 16 entries at 4 bits, 256 at 8, none at
    // 16 and above.
    f.tableEntries = h.biClrUsed ? int(std::min<DWORD>(h.biClrUsed, 256)) : (f.bits <= 8 ? 1 << f.bits : 0);
    // Found by the size the header states, since a longer header pushes the table further back.
    f.table = header + size;
  } else {
    BITMAPCOREHEADER h;
    memcpy(&h, header, sizeof h);
    if (h.bcWidth == 0 || h.bcHeight == 0)
      return false;
    // Sizes are unsigned here and cannot mark a top-down picture, so bottomUp keeps its default.
    f.width = h.bcWidth;
    f.height = h.bcHeight;
    f.bits = h.bcBitCount;
    f.entrySize = 3;
    f.tableEntries = f.bits <= 8 ? 1 << f.bits : 0;
    f.table = header + sizeof(BITMAPCOREHEADER);
  }
  if (f.width > 16384 || f.height > 16384)
    return false;
  return f.bits == 1 || f.bits == 4 || f.bits == 8 || f.bits == 16 || f.bits == 24 || f.bits == 32;
}

QRgb TableColour(const DibForm &f, int index)
{
  // Pixel data may name an entry the table lacks, such as index 200 with 16 colours; it comes out
  // black instead of reading past the table.
  if (index < 0 || index >= f.tableEntries)
    return qRgb(0, 0, 0);
  const BYTE *e = f.table + size_t(index) * size_t(f.entrySize);
  return qRgb(e[2], e[1], e[0]);
}

// The DIB as a top-down image; rows outside [first, first + count) (bottom-up
// numbering) are left out and reported in drawn.
QImage Decode(const DibForm &f, const void *bits, int first, int count, std::vector<bool> *drawn)
{
  QImage img(f.width, f.height, QImage::Format_RGB32);
  img.fill(qRgb(0, 0, 0));
  // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, which take 8 words
  // or 32 bytes.
  size_t stride = ((size_t(f.width) * size_t(f.bits) + 31) / 32) * 4;
  const BYTE *base = static_cast<const BYTE *>(bits);
  if (drawn)
    drawn->assign(size_t(f.height), false);
  for (int r = 0; r < count; ++r) {
    int row = first + r;  // counted from the bottom for bottom-up DIBs, from the top otherwise
    if (row < 0 || row >= f.height)
      continue;
    int y = f.bottomUp ? f.height - 1 - row : row;
    const BYTE *line = base + size_t(r) * stride;
    QRgb *out = reinterpret_cast<QRgb *>(img.scanLine(y));
    for (int x = 0; x < f.width; ++x) {
      switch (f.bits) {
      case 1: out[x] = TableColour(f, (line[x / 8] >> (7 - x % 8)) & 1); break;
      case 4: out[x] = TableColour(f, (line[x / 2] >> (x % 2 ? 0 : 4)) & 0xF); break;
      case 8: out[x] = TableColour(f, line[x]); break;
      case 16: {
        // Five bits per channel, little-endian, the top bit ignored; each is scaled to 0-255, so
        // 31 gives 255 and 16 gives 131.
        unsigned v = line[2 * x] | (line[2 * x + 1] << 8);
        out[x] = qRgb(((v >> 10) & 31) * 255 / 31, ((v >> 5) & 31) * 255 / 31, (v & 31) * 255 / 31);
        break;
      }
      case 24: out[x] = qRgb(line[3 * x + 2], line[3 * x + 1], line[3 * x]); break;
      case 32: out[x] = qRgb(line[4 * x + 2], line[4 * x + 1], line[4 * x]); break;
      }
    }
    if (drawn)
      (*drawn)[size_t(y)] = true;
  }
  return img;
}

// The decoded DIB in a memory DC compatible with dc.
bool MakeSource(HDC dc, const QImage &img, CDC &memory, CBitmap &bitmap)
{
  CDC *target = CDC::FromHandle(dc);
  if (!memory.CreateCompatibleDC(target) || !bitmap.CreateBitmap(img.width(), img.height(), 1, 32, nullptr))
    return false;
  // Selected before the surface is fetched, because a memory DC's pixels are those of its selected
  // bitmap. Both objects belong to the caller, who draws from them after this returns.
  memory.SelectObject(&bitmap);
  QImage *surface = NxDcImage(memory);
  if (!surface)
    return false;
  *surface = img.convertToFormat(QImage::Format_RGB32);
  return true;
}

}  // namespace

// The requested mode has no effect; any non-null DC reports COLORONCOLOR as its previous mode.
int SetStretchBltMode(HDC dc, int) { return dc ? COLORONCOLOR : 0; }

int GetStretchBltMode(HDC dc) { return dc ? COLORONCOLOR : 0; }

int SetDIBitsToDevice(HDC dc, int x, int y, DWORD width, DWORD height, int xSrc, int ySrc, UINT startScan, UINT lines,
                      const void *bits, const BITMAPINFO *info, UINT)
{
  DibForm f;
  if (!dc || !bits || !ReadForm(info, f) || width == 0 || height == 0 || width > 16384 || height > 16384)
    return 0;
  std::vector<bool> drawn;
  // Capping at 16384 keeps the casts and row sums within int and loses no row, as ReadForm admits
  // no greater height.
  QImage img = Decode(f, bits, int(std::min<UINT>(startScan, 16384)), int(std::min<UINT>(lines, 16384)), &drawn);
  int w = int(width), h = int(height);
  // The source rectangle from the top of the picture.
  int top = f.bottomUp ? f.height - ySrc - h : ySrc;
  CDC memory;
  CBitmap bitmap;
  if (!MakeSource(dc, img, memory, bitmap))
    return 0;
  CDC *target = CDC::FromHandle(dc);
  int rows = 0;
  // Only the rows the caller handed over are drawn, in bands of consecutive rows.
  for (int r = 0; r < h;) {
    int sy = top + r;
    if (sy < 0 || sy >= f.height || !drawn[size_t(sy)]) {
      ++r;
      continue;
    }
    int end = r;
    // Height 10, ySrc 2 and h 3, bottom-up, give top = 5. If scans 2 and 3 were supplied, picture
    // rows 7 and 6 are drawn: r = 0 is skipped, then one band from r = 1 to end = 3 is copied, and
    // the result is 2.
    while (end < h && top + end < f.height && drawn[size_t(top + end)])
      ++end;
    target->BitBlt(x, y + r, w, end - r, &memory, xSrc, sy, SRCCOPY);
    rows += end - r;
    r = end;
  }
  return rows;
}

int StretchDIBits(HDC dc, int x, int y, int width, int height, int xSrc, int ySrc, int srcWidth, int srcHeight,
                  const void *bits, const BITMAPINFO *info, UINT, DWORD rop)
{
  DibForm f;
  if (!dc || !bits || !ReadForm(info, f) || srcWidth == 0 || srcHeight == 0)
    return 0;
  // Unlike SetDIBitsToDevice, this decodes the whole picture, so bits must hold all f.height rows.
  QImage img = Decode(f, bits, 0, f.height, nullptr);
  int top = f.bottomUp ? f.height - ySrc - srcHeight : ySrc;
  CDC memory;
  CBitmap bitmap;
  if (!MakeSource(dc, img, memory, bitmap))
    return 0;
  return CDC::FromHandle(dc)->StretchBlt(x, y, width, height, &memory, xSrc, top, srcWidth, srcHeight, rop)
             ? std::abs(srcHeight)
             : 0;
}

HBITMAP CreateDIBitmap(HDC dc, const BITMAPINFOHEADER *header, DWORD init, const void *bits, const BITMAPINFO *info,
                       UINT)
{
  DibForm f;
  if (!header || !ReadForm(reinterpret_cast<const BITMAPINFO *>(header), f))
    return nullptr;
  CBitmap bitmap;
  if (!bitmap.CreateBitmap(f.width, f.height, 1, 32, nullptr))
    return nullptr;
  // The first header fixes the size of the new bitmap; info, when given, describes the layout and
  // colours of bits. Without CBM_INIT or bits no pixels are loaded.
  if ((init & CBM_INIT) && bits) {
    DibForm colours;
    if (!ReadForm(info ? info : reinterpret_cast<const BITMAPINFO *>(header), colours))
      return nullptr;
    CDC memory;
    memory.CreateCompatibleDC(dc ? CDC::FromHandle(dc) : nullptr);
    CBitmap *old = memory.SelectObject(&bitmap);
    if (QImage *surface = NxDcImage(memory))
      *surface = Decode(colours, bits, 0, colours.height, nullptr);
    memory.SelectObject(old);
  }
  // Detach passes the handle to the caller; on the failing returns above, the local wrapper still
  // holds it.
  return reinterpret_cast<HBITMAP>(bitmap.Detach());
}

namespace {

// A resource's pixel as a colour-table index (the rules of bitmaps.h).
int IndexOf(char c, int bitsPixel)
{
  // Results stay within 0-1 here and 0-15 below, so a packed pixel cannot spill into its
  // neighbour.
  if (bitsPixel == 1)
    return c == '#' ? 0 : 1;
  if (c == '#')
    return 0;
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return 15;  // '.' and anything else: white
}

bool PackResource(const NxBitmapResource *res, std::vector<BYTE> &out, int depth)
{
  // Depth counts the monoOf links followed, so resources that refer to each other in a circle end
  // in failure rather than endless recursion.
  if (!res || res->width <= 0 || res->height <= 0 || res->width > 4096 || res->height > 4096 || depth > 4)
    return false;
  int bits = res->pixels ? (res->bitsPixel == 1 ? 1 : 4) : 1;
  std::vector<int> index(size_t(res->width) * size_t(res->height));
  if (res->pixels) {
    // A pixel string shorter than width times height is refused before the loop could read beyond
    // its terminator.
    if (strnlen(res->pixels, index.size()) < index.size())
      return false;
    for (size_t i = 0; i < index.size(); ++i)
      index[i] = IndexOf(res->pixels[i], bits);
  } else {
    // The one-bit form of another resource: its light colours white, the rest black.
    std::vector<BYTE> from;
    const NxBitmapResource *src = res->monoOf ? NxFindBitmap(res->monoOf) : nullptr;
    if (!src || src->width != res->width || src->height != res->height || !PackResource(src, from, depth + 1))
      return false;
    // from is the packed source: read its indexes back through its table.
    const BYTE *srcTable = from.data() + sizeof(BITMAPINFOHEADER);
    BITMAPINFOHEADER sh;
    memcpy(&sh, from.data(), sizeof sh);
    size_t srcStride = ((size_t(src->width) * sh.biBitCount + 31) / 32) * 4;
    const BYTE *srcRows = srcTable + (size_t(1) << sh.biBitCount) * 4;
    for (int y = 0; y < res->height; ++y) {
      // The packed source is bottom-up while y counts from the top, hence the reversed row.
      const BYTE *line = srcRows + size_t(res->height - 1 - y) * srcStride;
      for (int x = 0; x < res->width; ++x) {
        int v = sh.biBitCount == 1 ? (line[x / 8] >> (7 - x % 8)) & 1 : (line[x / 2] >> (x % 2 ? 0 : 4)) & 0xF;
        const BYTE *e = srcTable + 4 * v;
        index[size_t(y) * size_t(res->width) + size_t(x)] = NxMonoIsWhite(qRgb(e[2], e[1], e[0])) ? 1 : 0;
      }
    }
  }
  int entries = 1 << bits;
  size_t stride = ((size_t(res->width) * size_t(bits) + 31) / 32) * 4;
  // A 16 by 16 picture at 4 bits needs 40 + 64 + 128 = 232 bytes. The zero fill matters: pixels
  // are ORed in below, and row padding and each table entry's fourth byte stay zero.
  out.assign(sizeof(BITMAPINFOHEADER) + size_t(entries) * 4 + stride * size_t(res->height), 0);
  BITMAPINFOHEADER h{};
  h.biSize = sizeof h;
  h.biWidth = res->width;
  h.biHeight = res->height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biCompression = BI_RGB;
  h.biSizeImage = DWORD(stride * size_t(res->height));
  memcpy(out.data(), &h, sizeof h);
  BYTE *table = out.data() + sizeof h;
  for (int i = 0; i < entries; ++i) {
    COLORREF c = bits == 1 ? (i ? RGB(255, 255, 255) : RGB(0, 0, 0)) : NxStandardColour(i);
    table[4 * i] = BYTE(GetBValue(c));
    table[4 * i + 1] = BYTE(GetGValue(c));
    table[4 * i + 2] = BYTE(GetRValue(c));
  }
  BYTE *rows = table + size_t(entries) * 4;
  for (int y = 0; y < res->height; ++y) {
    BYTE *line = rows + size_t(res->height - 1 - y) * stride;  // bottom-up
    for (int x = 0; x < res->width; ++x) {
      int v = index[size_t(y) * size_t(res->width) + size_t(x)];
      // The leftmost pixel takes the highest bits, as Decode expects: 4-bit indexes 10 and 3 side
      // by side make the byte 0xA3.
      if (bits == 1)
        line[x / 8] |= BYTE(v << (7 - x % 8));
      else
        line[x / 2] |= BYTE(x % 2 ? v : v << 4);
    }
  }
  return true;
}

}  // namespace

// The caller borrows the result and must not free it. Entries are never erased and a map does not
// move its elements, so the pointer stays good as other resources are added. On failure the result
// is null, the size 0, and nothing is cached.
const BYTE *NxLockDibResource(const char *name, size_t *size)
{
  if (size)
    *size = 0;
  const NxBitmapResource *res = name ? NxFindBitmap(name) : nullptr;
  if (!res)
    return nullptr;
  // Packed once per resource entry; tables are borrowed data that live as
  // long as the program uses them.
  static std::map<const NxBitmapResource *, std::vector<BYTE>> packed;
  auto it = packed.find(res);
  if (it == packed.end()) {
    std::vector<BYTE> bytes;
    if (!PackResource(res, bytes, 0))
      return nullptr;
    it = packed.emplace(res, std::move(bytes)).first;
  }
  if (size)
    *size = it->second.size();
  return it->second.data();
}
