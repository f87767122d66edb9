/*
 * Builds bitmaps byte by byte, hands them to the Dib functions and compares sizes, colour tables
 * and painted pixels with values worked out by hand. Put and InfoHeader assemble a block, Dib
 * holds the handle made from it, and a recording or memory DC shows what painting left behind. A
 * second group registers small pictures written as text and loads them by name as bitmaps,
 * palettes and window contents. The pixels are asymmetric, so a flipped row or swapped colour
 * channel changes a result.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/dibutil.h"
#include "common/transbitmap.h"
#include "common/win_ctrl.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/dib.h"
#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/test/recordingdc.h"
#include "platform/test/windowshot.h"

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255),
                   kYellow = RGB(255, 255, 0), kWhite = RGB(255, 255, 255);

// Copies the object's memory as it lies, so T has to be trivially copyable and free of padding;
// fields land in the machine's own byte order.
template <typename T>
void Put(std::vector<BYTE> &b, const T &v)
{
  const BYTE *p = reinterpret_cast<const BYTE *>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

// Fields without a parameter stay zero, which for biCompression means BI_RGB. A positive height
// means rows stored from the bottom up.
BITMAPINFOHEADER InfoHeader(int width, int height, int bits, DWORD clrUsed = 0)
{
  BITMAPINFOHEADER h{};
  h.biSize = 40;
  h.biWidth = width;
  h.biHeight = height;
  h.biPlanes = 1;
  h.biBitCount = WORD(bits);
  h.biClrUsed = clrUsed;
  return h;
}

// A 2 x 2 24-bit DIB, rows from the bottom: top row red, green; bottom row blue, yellow.
std::vector<BYTE> Rgb2x2()
{
  std::vector<BYTE> b;
  Put(b, InfoHeader(2, 2, 24));
  // A 24-bit DIB keeps a pixel as blue, green, red, the reverse of the order in which RGB() takes
  // them.
  auto px = [&](COLORREF c) {
    b.push_back(BYTE(GetBValue(c)));
    b.push_back(BYTE(GetGValue(c)));
    b.push_back(BYTE(GetRValue(c)));
  };
  // Two pixels take 6 bytes and a row has to end on a multiple of 4, hence two zeros. The whole
  // block is 40 + 2 * 8 = 56 bytes.
  px(kBlue), px(kYellow), b.push_back(0), b.push_back(0);  // bottom row, padded to 8 bytes
  px(kRed), px(kGreen), b.push_back(0), b.push_back(0);
  return b;
}

// Owns the block behind h for one scope. Keep one Dib per handle, since a copied one would free h
// a second time.
struct Dib {
  explicit Dib(const std::vector<BYTE> &bytes) : h(DibFromBytes(bytes.data(), bytes.size())) {}
  ~Dib() { DibFree(h); }
  HDIB h;
};

TEST(DibTest, TrueColourHasNoColourTable)
{
  std::vector<BYTE> bytes = Rgb2x2();
  Dib dib(bytes);
  const BYTE *p = DibLock(dib.h);
  // At 24 bits the colour sits in the pixel itself, so the table is empty and there is nothing to
  // make a palette from.
  EXPECT_EQ(DibNumColors(p), 0);
  EXPECT_EQ(DibPaletteSize(p), 0);
  EXPECT_EQ(DibFindBits(p), p + 40);  // right behind the header
  EXPECT_EQ(DibWidth(p), 2);
  EXPECT_EQ(DibHeight(p), 2);
  CPalette palette;
  EXPECT_FALSE(DibCreatePalette(dib.h, &palette));
  EXPECT_EQ(palette.GetSafeHandle(), nullptr);
}

TEST(DibTest, ColourTables)
{
  // Info header, 8 bits, 3 colours used: 4-byte entries.
  std::vector<BYTE> info;
  // biClrUsed cuts the table from the 256 entries that 8 bits allow to 3, so it takes 3 * 4 = 12
  // bytes and the pixels start at 40 + 12 = 52.
  Put(info, InfoHeader(4, 1, 8, 3));
  for (BYTE c : {BYTE(10), BYTE(20), BYTE(30)})
    info.insert(info.end(), {c, BYTE(c + 1), BYTE(c + 2), 0});
  // One row of four 8-bit indexes, already a multiple of 4 and so without padding.
  info.insert(info.end(), {0, 1, 2, 1});
  Dib a(info);
  const BYTE *p = DibLock(a.h);
  EXPECT_EQ(DibNumColors(p), 3);
  EXPECT_EQ(DibPaletteSize(p), 12);
  EXPECT_EQ(DibFindBits(p), p + 52);
  CPalette pa;
  ASSERT_TRUE(DibCreatePalette(a.h, &pa));
  ASSERT_EQ(pa.GetEntryCount(), 3);
  PALETTEENTRY e[3];
  pa.GetPaletteEntries(0, 3, e);
  EXPECT_EQ(e[1].peRed, 22);  // red is the third byte of an RGBQUAD
  EXPECT_EQ(e[1].peGreen, 21);
  EXPECT_EQ(e[1].peBlue, 20);
  EXPECT_EQ(e[1].peFlags, 0);

  // Core header, 4 bits: 3-byte entries throughout, 16-bit sizes.
  std::vector<BYTE> core;
  // Size 12, width 3, height 2, one plane, 4 bits. This header has no count of used colours, so
  // the table has its full 16 entries of 3 bytes, 48 in all.
  BITMAPCOREHEADER ch{12, 3, 2, 1, 4};
  Put(core, ch);
  for (int i = 0; i < 16; ++i)
    core.insert(core.end(), {BYTE(i), BYTE(2 * i), BYTE(3 * i)});
  // Three 4-bit pixels are 12 bits, filled up to 32 per row. The high half of a byte is the left
  // pixel, so a row reads 1, 2, 1.
  core.insert(core.end(), 8, BYTE(0x12));  // two rows of 4 bytes
  Dib c(core);
  const BYTE *q = DibLock(c.h);
  EXPECT_EQ(DibNumColors(q), 16);
  EXPECT_EQ(DibPaletteSize(q), 48);
  EXPECT_EQ(DibFindBits(q), q + 12 + 48);
  EXPECT_EQ(DibWidth(q), 3);
  EXPECT_EQ(DibHeight(q), 2);
  EXPECT_TRUE(DibIsValid(c.h));
  CPalette pc;
  ASSERT_TRUE(DibCreatePalette(c.h, &pc));
  ASSERT_EQ(pc.GetEntryCount(), 16);
  PALETTEENTRY f[16];
  pc.GetPaletteEntries(0, 16, f);
  // Entry i holds blue i, green 2 * i and red 3 * i, which makes 5, 10, 15 here.
  EXPECT_EQ(f[5].peBlue, 5);
  EXPECT_EQ(f[5].peGreen, 10);
  EXPECT_EQ(f[5].peRed, 15);
  // Painted, colour 2 of the core table shows (bits 0x12: indexes 1 and 2).
  CRecordingDC dc(8, 4);
  CRect r(0, 0, 3, 2);
  DibPaint(dc, &r, c.h, &r, nullptr);
  EXPECT_EQ(dc.GetPixel(1, 0), RGB(6, 4, 2));
  EXPECT_EQ(dc.GetPixel(0, 0), RGB(3, 2, 1));
}

TEST(DibTest, BrokenBlocksAreRefused)
{
  std::vector<BYTE> whole = Rgb2x2();
  // 55 of the 56 bytes the header calls for: a single missing padding byte is enough to refuse the
  // block.
  std::vector<BYTE> shortRows(whole.begin(), whole.end() - 1);
  std::vector<BYTE> wide = whole;
  // The header alone is replaced. A width of 1048576 asks for rows of 3145728 bytes, while 16
  // bytes of pixels follow.
  BITMAPINFOHEADER h = InfoHeader(1 << 20, 2, 24);
  memcpy(wide.data(), &h, sizeof h);
  std::vector<BYTE> odd = whole;
  // On a little-endian machine this is the low byte of biSize, which goes from 40 to 64.
  odd[0] = 64;  // neither header form
  std::vector<BYTE> manyColours;
  // 65536 colours are more than 8 bits can index, and at 4 bytes each the table would need 262144
  // bytes where 64 follow.
  Put(manyColours, InfoHeader(1, 1, 8, 0x10000));
  manyColours.resize(manyColours.size() + 64, 0);
  for (auto *bytes : {&shortRows, &wide, &odd, &manyColours}) {
    Dib d(*bytes);
    EXPECT_FALSE(DibIsValid(d.h));
    CRecordingDC dc(8, 8);
    CRect r(0, 0, 2, 2);
    DibPaint(dc, &r, d.h, &r, nullptr);  // draws nothing, reads nothing beyond the block
    // White is what a recording DC holds when it was given no colour; had shortRows been painted,
    // red would be here.
    EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
    CPalette p;
    EXPECT_FALSE(DibCreatePalette(d.h, &p));
  }
  Dib good(whole);
  EXPECT_TRUE(DibIsValid(good.h));
  EXPECT_FALSE(DibIsValid(nullptr));
  EXPECT_EQ(DibAlloc(0), nullptr);
}

TEST(DibTest, PaintStretchesOnlyForUnequalSizes)
{
  Dib dib(Rgb2x2());
  CRecordingDC dc(20, 20);
  CRect src(0, 0, 2, 2);
  CRect same(10, 10, 12, 12);
  DibPaint(dc, &same, dib.h, &src, nullptr);
  EXPECT_EQ(dc.GetPixel(10, 10), kRed);  // upright: the top row is the last one stored
  EXPECT_EQ(dc.GetPixel(11, 10), kGreen);
  EXPECT_EQ(dc.GetPixel(10, 11), kBlue);
  EXPECT_EQ(dc.GetPixel(11, 11), kYellow);
  EXPECT_EQ(dc.GetPixel(12, 10), kWhite);
  ASSERT_EQ(dc.OpsOf(NxDcOp::kBlit).size(), 1u);
  EXPECT_EQ(CRect(dc.OpsOf(NxDcOp::kBlit)[0].rect), same);

  // The recorded operations have to go as well, or the count below would be 2.
  dc.Clear();
  CRect wider(0, 0, 3, 2);  // one pixel more: stretched
  DibPaint(dc, &wider, dib.h, &src, nullptr);
  // Two source columns spread over three. The outer ones are certain; the middle one depends on
  // rounding and is left unchecked.
  EXPECT_EQ(dc.GetPixel(0, 0), kRed);
  EXPECT_EQ(dc.GetPixel(2, 0), kGreen);
  EXPECT_EQ(dc.GetPixel(2, 1), kYellow);
  ASSERT_EQ(dc.OpsOf(NxDcOp::kBlit).size(), 1u);
  EXPECT_EQ(CRect(dc.OpsOf(NxDcOp::kBlit)[0].rect), wider);

  // Part of the picture, both ways: the same source pixels arrive.
  CRecordingDC part(8, 8);
  // Source rectangles count from the top of the picture although rows are stored from the bottom:
  // topRight is the green pixel, bottomLeft the blue one.
  CRect topRight(1, 0, 2, 1), bottomLeft(0, 1, 1, 2);
  // The first and third match the source in size; the second enlarges one pixel to 2 x 2, so its
  // far corner (3, 1) must be green too.
  CRect one(0, 0, 1, 1), two(2, 0, 4, 2), three(5, 0, 6, 1);
  DibPaint(part, &one, dib.h, &topRight, nullptr);
  DibPaint(part, &two, dib.h, &topRight, nullptr);
  DibPaint(part, &three, dib.h, &bottomLeft, nullptr);
  EXPECT_EQ(part.GetPixel(0, 0), kGreen);
  EXPECT_EQ(part.GetPixel(3, 1), kGreen);
  EXPECT_EQ(part.GetPixel(5, 0), kBlue);
}

TEST(DibTest, PaintSelectsThePaletteMeanwhile)
{
  std::vector<BYTE> bytes;
  Put(bytes, InfoHeader(1, 1, 1));
  // Two table entries, black and white, then one row: the top bit of 0x80 is the leftmost pixel,
  // index 1, and three zeros fill the row to 4 bytes.
  bytes.insert(bytes.end(), {0, 0, 0, 0, 255, 255, 255, 0, 0x80, 0, 0, 0});
  Dib dib(bytes);
  CPalette palette;
  ASSERT_TRUE(DibCreatePalette(dib.h, &palette));
  // The background is not white, or an unpainted pixel would pass for the expected one.
  CRecordingDC dc(4, 4, RGB(1, 2, 3));
  CRect r(0, 0, 1, 1);
  DibPaint(dc, &r, dib.h, &r, &palette);
  EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
  EXPECT_EQ(dc.SelectPalette(nullptr, TRUE), nullptr);  // the old (no) palette is back
}

TEST(DibTest, CopyHandle)
{
  std::vector<BYTE> bytes = Rgb2x2();
  Dib dib(bytes);
  HDIB copy = DibCopyHandle(dib.h);
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, dib.h);
  ASSERT_EQ(DibBlockSize(copy), bytes.size());
  EXPECT_EQ(memcmp(DibLock(copy), bytes.data(), bytes.size()), 0);
  // Offset 40 is the first pixel byte, the 255 of kBlue, so 0x55 differs from what the copy holds.
  DibLock(dib.h)[40] = 0x55;  // the copy is its own
  EXPECT_NE(DibLock(copy)[40], 0x55);
  DibFree(copy);
  EXPECT_EQ(DibCopyHandle(nullptr), nullptr);
}

// A character is one pixel and adjacent literals join, so the first text is 79cc77, cut into rows
// by the width of 3. test_mono_of has no text: its last field names the picture it is made from.
const NxBitmapResource kPictures[] = {
    // Silver (7) is the key colour; red (9) and blue (c) are picture.
    {"test_vendor", 3, 2, 4,
     "79c"
     "c77",
     nullptr},
    {"test_opaque", 2, 1, 4, "9c", nullptr},
    {"test_mono", 3, 1, 1, "#.#", nullptr},
    {"test_mono_of", 3, 2, 1, nullptr, "test_vendor"},
};

class PictureTest : public ::testing::Test {
protected:
  void SetUp() override { NxAddBitmapTable(kPictures, sizeof kPictures / sizeof kPictures[0]); }
};

TEST_F(PictureTest, LoadDibResourceWithItsPalette)
{
  // Both handles pass to the caller; attached to CBitmap and CPalette, they are deleted at the end
  // of the scope.
  HPALETTE hp = nullptr;
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.Attach(LoadDibResource(nullptr, "test_vendor", &hp)));
  CPalette palette;
  ASSERT_TRUE(palette.Attach(hp));
  EXPECT_EQ(palette.GetEntryCount(), 16);
  BITMAP bm;
  bitmap.GetBitmap(&bm);
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap *old = mem.SelectObject(&bitmap);
  EXPECT_EQ(mem.GetPixel(0, 0), RGB(192, 192, 192));
  EXPECT_EQ(mem.GetPixel(1, 0), kRed);
  EXPECT_EQ(mem.GetPixel(2, 0), kBlue);
  EXPECT_EQ(mem.GetPixel(0, 1), kBlue);
  mem.SelectObject(old);

  HPALETTE monoPalette = nullptr;
  CBitmap mono, monoOf;
  ASSERT_TRUE(mono.Attach(LoadDibResource(nullptr, "test_mono", &monoPalette)));
  CPalette mp;
  mp.Attach(monoPalette);
  EXPECT_EQ(mp.GetEntryCount(), 2);
  ASSERT_TRUE(monoOf.Attach(LoadDibResource(nullptr, "test_mono_of", nullptr)));
  old = mem.SelectObject(&mono);
  EXPECT_EQ(mem.GetPixel(0, 0), RGB(0, 0, 0));
  EXPECT_EQ(mem.GetPixel(1, 0), kWhite);
  mem.SelectObject(&monoOf);
  EXPECT_EQ(mem.GetPixel(1, 0), RGB(0, 0, 0));  // red is not white: black in the one-bit form
  // mono and monoOf are declared after mem and so destroyed before it, and GDI does not delete a
  // bitmap that is still selected into a DC.
  mem.SelectObject(old);

  // A value other than null going in shows that the failed load clears the output itself.
  HPALETTE none = reinterpret_cast<HPALETTE>(1);
  EXPECT_EQ(LoadDibResource(nullptr, "no_such_picture", &none), nullptr);
  EXPECT_EQ(none, nullptr);
}

TEST_F(PictureTest, NumericIdsNameNoPicture)
{
  // A small number cast to a name (as MAKEINTRESOURCE makes) is no text to
  // compare: every way of finding a picture answers "none".
  for (UINT id : {1u, 2u, 851u, 0xFFFFu}) {
    SCOPED_TRACE(id);
    const char *name = MAKEINTRESOURCE(id);
    EXPECT_EQ(NxFindBitmap(name), nullptr);
    size_t size = 1;
    EXPECT_EQ(NxLockDibResource(name, &size), nullptr);
    EXPECT_EQ(size, 0u);
    HPALETTE hp = reinterpret_cast<HPALETTE>(1);
    EXPECT_EQ(LoadDibResource(nullptr, name, &hp), nullptr);
    EXPECT_EQ(hp, nullptr);
    CBitmap bitmap;
    EXPECT_FALSE(bitmap.LoadBitmap(name));
  }
  // Names still find their pictures.
  EXPECT_NE(NxFindBitmap("TEST_VENDOR"), nullptr);
}

TEST(DibResourcePaletteTest, CountFollowsTheBitCount)
{
  std::vector<BYTE> bytes;
  Put(bytes, InfoHeader(1, 1, 1, 1));  // biClrUsed is not consulted
  // Two entries and no pixels: header and table are enough to build the palette. The second entry
  // is blue 4, green 5, red 6.
  bytes.insert(bytes.end(), {1, 2, 3, 0, 4, 5, 6, 0});
  int count = -1;
  CPalette p;
  ASSERT_TRUE(p.Attach(CreateDibResourcePalette(reinterpret_cast<const BITMAPINFOHEADER *>(bytes.data()), &count)));
  EXPECT_EQ(count, 2);
  PALETTEENTRY e[2];
  p.GetPaletteEntries(0, 2, e);
  EXPECT_EQ(e[1].peRed, 6);
  EXPECT_EQ(e[1].peBlue, 4);
  BITMAPINFOHEADER deep = InfoHeader(1, 1, 24);
  EXPECT_EQ(CreateDibResourcePalette(&deep, &count), nullptr);
  EXPECT_EQ(count, 0);
}

TEST_F(PictureTest, TransparentBitmapKeepsTheBackgroundUnderKeyPixels)
{
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Login", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 210, 120)));
  ASSERT_NE(NxCreateControl(&frame, NX_CTL_STATIC, 1200, "", SS_BITMAP, CRect(4, 4, 40, 40)), nullptr);
  ASSERT_NE(NxCreateControl(&frame, NX_CTL_STATIC, 1201, "", SS_BITMAP, CRect(50, 4, 90, 40)), nullptr);
  CBitmap vendor, opaque;
  ASSERT_TRUE(vendor.LoadBitmap("test_vendor"));
  ASSERT_TRUE(opaque.LoadBitmap("test_opaque"));
  CTransparentBitmap picture, solid;
  // The control has to exist already: subclassing routes its window's messages, painting included,
  // to the C++ object.
  ASSERT_TRUE(picture.SubclassDlgItem(1200, &frame));
  ASSERT_TRUE(solid.SubclassDlgItem(1201, &frame));
  EXPECT_EQ(picture.SetBitmap(vendor), nullptr);
  solid.SetBitmap(opaque);
  EXPECT_EQ(picture.GetBitmap(), vendor.GetSafeHandle());
  // A face colour other than the key colour, so that the two can be told apart.
  const int face = COLOR_BTNFACE;
  // The old colour is kept for the last line. The checks up to there are EXPECTs, since a failed
  // ASSERT would return early and leave the changed colour to later tests.
  const COLORREF normalFace = GetSysColor(face), background = RGB(200, 220, 240);
  SetSysColors(1, &face, &background);
  // The rows are 79c and c77: the 7s at (0, 0) and (1, 1) give way to the background, 9 and c stay
  // red and blue.
  EXPECT_EQ(NxWindowPixel(&picture, 0, 0), background);
  EXPECT_EQ(NxWindowPixel(&picture, 1, 0), kRed);
  EXPECT_EQ(NxWindowPixel(&picture, 2, 0), kBlue);
  EXPECT_EQ(NxWindowPixel(&picture, 0, 1), kBlue);
  EXPECT_EQ(NxWindowPixel(&picture, 1, 1), background);
  // Without key pixels the picture is opaque.
  EXPECT_EQ(NxWindowPixel(&solid, 0, 0), kRed);
  EXPECT_EQ(NxWindowPixel(&solid, 1, 0), kBlue);

  // A plain picture control draws the key colour as it is.
  solid.UnsubclassWindow();
  // The window survives the unsubclassing, so control 1201 can be fetched again and paints as an
  // ordinary static.
  auto *plain = static_cast<CStatic *>(frame.GetDlgItem(1201));
  plain->SetBitmap(vendor);
  EXPECT_EQ(NxWindowPixel(plain, 0, 0), RGB(192, 192, 192));
  EXPECT_EQ(NxWindowPixel(plain, 1, 0), kRed);
  CSize size;
  EXPECT_FALSE(NxSaveWindowPng(&frame, "transparent_bitmap.png", &size).IsEmpty());
  SetSysColors(1, &face, &normalFace);
}

}  // namespace
