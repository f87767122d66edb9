// The pixel memory kept for later images: a surface made after one of its
// size went takes that one's memory, and what is drawn on it is what would
// be drawn on fresh memory; a copy keeps its pixels; the memory kept stays
// bounded. And the whole-run copy of a plain blit gives the pixels of the
// blit it replaces.
#include <gtest/gtest.h>

#include <QImage>

#include <memory>
#include <vector>

#include "platform/qt/cdc.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/gdi.h"
#include "platform/qt/surfacepool.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0);

TEST(SurfacePool, AGoneSurfacesMemoryServesTheNextOfItsSize)
{
  NxEnsureGuiApp();
  NxReleaseKeptSurfaces();
  const uchar *first = nullptr;
  {
    QImage image = NxNewSurface(400, 300);
    ASSERT_EQ(image.size(), QSize(400, 300));
    EXPECT_EQ(image.format(), QImage::Format_RGB32);
    image.fill(0xFF123456u);
    first = image.constBits();
    EXPECT_EQ(NxKeptSurfaceBytes(), 0u);
  }
  EXPECT_GE(NxKeptSurfaceBytes(), size_t(400 * 300 * 4));
  QImage again = NxNewSurface(400, 300);
  EXPECT_EQ(again.constBits(), first) << "the kept memory serves again";
  EXPECT_EQ(NxKeptSurfaceBytes(), 0u);
  // Writable like any image of its own.
  again.setPixel(3, 4, 0xFF00FF00u);
  EXPECT_EQ(again.pixel(3, 4), 0xFF00FF00u);
  // Too small to keep: memory of its own, the same image as ever.
  QImage small = NxNewSurface(20, 20);
  EXPECT_EQ(small.size(), QSize(20, 20));
  EXPECT_TRUE(NxNewSurface(0, 10).isNull());
}

TEST(SurfacePool, ACopyKeepsItsPixelsAfterTheOriginalGoes)
{
  NxEnsureGuiApp();
  NxReleaseKeptSurfaces();
  QImage copy;
  const uchar *bits = nullptr;
  {
    QImage image = NxNewSurface(300, 300);
    image.fill(0xFF0000FFu);
    bits = image.constBits();
    copy = image;
  }
  // The memory is still the copy's: not kept, not handed out again.
  EXPECT_EQ(NxKeptSurfaceBytes(), 0u);
  QImage other = NxNewSurface(300, 300);
  EXPECT_NE(other.constBits(), bits);
  other.fill(0xFFFFFFFFu);
  EXPECT_EQ(copy.pixel(150, 150), 0xFF0000FFu);
  copy = QImage();
  EXPECT_GE(NxKeptSurfaceBytes(), size_t(300 * 300 * 4));
}

TEST(SurfacePool, DcsAndBitmapsOnKeptMemoryStartAsOnFreshMemory)
{
  NxEnsureGuiApp();
  for (int round = 0; round < 3; ++round) {
    // A DC drawn all over, then gone: the next one of its size starts in its
    // own colour everywhere.
    {
      CDC dc;
      ASSERT_TRUE(NxCreateImageDC(dc, 500, 200, kWhite));
      dc.FillSolidRect(CRect(0, 0, 500, 200), RGB(10, 20, 30));
    }
    CDC dc;
    ASSERT_TRUE(NxCreateImageDC(dc, 500, 200, RGB(1, 2, 3)));
    for (int y = 0; y < 200; y += 7)
      for (int x = 0; x < 500; x += 11)
        ASSERT_EQ(dc.GetPixel(x, y), RGB(1, 2, 3)) << x << "," << y;
    // A bitmap made to draw into starts black, as it always did.
    {
      CBitmap used;
      ASSERT_TRUE(used.CreateCompatibleBitmap(&dc, 300, 60));
      CDC memory;
      ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
      CBitmap *old = memory.SelectObject(&used);
      memory.FillSolidRect(CRect(0, 0, 300, 60), kWhite);
      memory.SelectObject(old);
    }
    CBitmap fresh;
    ASSERT_TRUE(fresh.CreateCompatibleBitmap(&dc, 300, 60));
    CDC memory;
    ASSERT_TRUE(memory.CreateCompatibleDC(&dc));
    CBitmap *old = memory.SelectObject(&fresh);
    for (int y = 0; y < 60; y += 5)
      for (int x = 0; x < 300; x += 13)
        ASSERT_EQ(memory.GetPixel(x, y), kBlack) << x << "," << y;
    memory.SelectObject(old);
  }
}

TEST(SurfacePool, WhatIsKeptStaysBounded)
{
  NxEnsureGuiApp();
  {
    std::vector<QImage> many;
    for (int i = 0; i < 40; ++i)
      many.push_back(NxNewSurface(1000 + i, 1000));
  }
  EXPECT_LE(NxKeptSurfaceBytes(), size_t(48) << 20);
  EXPECT_GT(NxKeptSurfaceBytes(), 0u);
  NxReleaseKeptSurfaces();
  EXPECT_EQ(NxKeptSurfaceBytes(), 0u);
}

// What a plain copy gave pixel by pixel: each target pixel inside the target
// picture takes the source pixel at the same offset when that lies inside
// the source picture, and stays as it was otherwise.
TEST(SurfacePool, APlainBlitCopiesWhatThePixelByPixelCopyDid)
{
  NxEnsureGuiApp();
  CDC target;
  ASSERT_TRUE(NxCreateImageDC(target, 120, 80, kWhite));
  CBitmap picture;
  ASSERT_TRUE(picture.CreateCompatibleBitmap(&target, 50, 40));
  CDC source;
  ASSERT_TRUE(source.CreateCompatibleDC(&target));
  CBitmap *old = source.SelectObject(&picture);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 50; ++x)
      source.SetPixel(x, y, RGB(x * 5, y * 6, (x + y) % 256));
  struct Case {
    int x, y, width, height, xSource, ySource;
  };
  const Case cases[] = {
      {10, 10, 50, 40, 0, 0},    // the whole picture
      {-5, -7, 30, 20, 3, 4},    // over the target's top left corner
      {100, 70, 50, 40, 0, 0},   // over its bottom right corner
      {20, 20, 40, 30, 30, 25},  // reaching past the picture's own edges
      {0, 0, 10, 10, -4, -3},    // from before the picture's corner
  };
  for (const Case &c : cases) {
    target.FillSolidRect(CRect(0, 0, 120, 80), kWhite);
    ASSERT_TRUE(target.BitBlt(c.x, c.y, c.width, c.height, &source, c.xSource, c.ySource, SRCCOPY));
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) {
        int sx = c.xSource + x - c.x, sy = c.ySource + y - c.y;
        bool inside =
            x >= c.x && x < c.x + c.width && y >= c.y && y < c.y + c.height && sx >= 0 && sx < 50 && sy >= 0 && sy < 40;
        COLORREF expected = inside ? RGB(sx * 5, sy * 6, (sx + sy) % 256) : kWhite;
        ASSERT_EQ(target.GetPixel(x, y), expected) << "case at " << c.x << "," << c.y << " pixel " << x << "," << y;
      }
  }
  source.SelectObject(old);
}

}  // namespace
