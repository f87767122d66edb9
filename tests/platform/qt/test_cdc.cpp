#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qt/bitmaps.h"
#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"
#include "platform/test/recordingdc.h"

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255), kBlack = RGB(0, 0, 0), kRed = RGB(255, 0, 0);

TEST(Cdc, ShapesLeaveOutTheirRightAndBottomEdges)
{
  CRecordingDC dc(10, 10);
  CPen pen(PS_SOLID, 1, kRed);
  CBrush brush(RGB(0, 0, 255));
  dc.SelectObject(&pen);
  dc.SelectObject(&brush);
  dc.Rectangle(1, 1, 5, 5);
  EXPECT_EQ(dc.GetPixel(1, 1), kRed);
  EXPECT_EQ(dc.GetPixel(4, 4), kRed) << "outline on the last pixel inside";
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(0, 0, 255));
  EXPECT_EQ(dc.GetPixel(5, 5), kWhite);

  dc.MoveTo(-2000000000, 9);
  dc.LineTo(2000000000, 9);  // far outside: clipped, not walked
  EXPECT_EQ(dc.GetPixel(3, 9), kRed);
  dc.MoveTo(0, 8);
  dc.LineTo(6, 8);
  EXPECT_EQ(dc.GetPixel(5, 8), kRed);
  EXPECT_EQ(dc.GetPixel(6, 8), kWhite) << "the end point is not drawn";

  dc.FillSolidRect(7, 0, 2, 2, RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(8, 1), RGB(1, 2, 3));
  EXPECT_EQ(dc.GetPixel(9, 1), kWhite);
  EXPECT_EQ(dc.GetBkColor(), RGB(1, 2, 3)) << "FillSolidRect leaves its colour as the background";

  CRecordingDC frame(6, 6);
  frame.Draw3dRect(CRect(0, 0, 6, 6), kWhite - 1, kBlack);
  EXPECT_EQ(frame.GetPixel(0, 0), kWhite - 1);
  EXPECT_EQ(frame.GetPixel(5, 5), kBlack);
  EXPECT_EQ(frame.GetPixel(5, 0), kBlack);
  EXPECT_EQ(frame.GetPixel(2, 2), kWhite);
}

// Lines and fills paint exactly their pixels: a line from its start up to
// but not its end point, whichever way it runs; a fill of any width to its
// rectangle's last pixel inside; both clipped at the picture's edges.
TEST(Cdc, LinesAndFillsPaintExactlyTheirPixels)
{
  struct Case {
    const char *what;
    CPoint from, to;  // a line; a fill when `fill` is set
    bool fill;
    std::vector<CPoint> painted;  // every pixel expected red
  };
  auto run = [](int x0, int x1, int y) {
    std::vector<CPoint> points;
    for (int x = x0; x <= x1; ++x)
      points.push_back(CPoint(x, y));
    return points;
  };
  auto column = [](int x, int y0, int y1) {
    std::vector<CPoint> points;
    for (int y = y0; y <= y1; ++y)
      points.push_back(CPoint(x, y));
    return points;
  };
  auto block = [&](int x0, int y0, int x1, int y1) {
    std::vector<CPoint> points;
    for (int y = y0; y <= y1; ++y)
      for (const CPoint &p : run(x0, x1, y))
        points.push_back(p);
    return points;
  };
  const Case cases[] = {
      {"rightwards", {2, 3}, {9, 3}, false, run(2, 8, 3)},
      {"leftwards", {9, 3}, {2, 3}, false, run(3, 9, 3)},
      {"downwards", {4, 1}, {4, 7}, false, column(4, 1, 6)},
      {"upwards", {4, 7}, {4, 1}, false, column(4, 2, 7)},
      {"one pixel long", {5, 5}, {6, 5}, false, {CPoint(5, 5)}},
      {"a point", {5, 5}, {5, 5}, false, {}},
      {"diagonal", {1, 1}, {4, 4}, false, {CPoint(1, 1), CPoint(2, 2), CPoint(3, 3)}},
      {"level, out past both edges", {-5, 2}, {20, 2}, false, run(0, 11, 2)},
      {"upright, out past both edges", {7, -3}, {7, 30}, false, column(7, 0, 9)},
      {"level, wholly above", {0, -1}, {12, -1}, false, {}},
      {"a fill one pixel wide", {3, 2}, {4, 6}, true, column(3, 2, 5)},
      {"a fill of three", {1, 1}, {4, 3}, true, block(1, 1, 3, 2)},
      {"a fill of five", {2, 4}, {7, 5}, true, run(2, 6, 4)},
      {"a fill of nine", {1, 0}, {10, 2}, true, block(1, 0, 9, 1)},
      {"a fill past the edges", {-4, 8}, {40, 40}, true, block(0, 8, 11, 9)},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CRecordingDC dc(12, 10);
    CPen pen(PS_SOLID, 1, kRed);
    dc.SelectObject(&pen);
    if (c.fill) {
      CRect rect(c.from.x, c.from.y, c.to.x, c.to.y);
      dc.FillSolidRect(&rect, kRed);
    } else {
      dc.MoveTo(c.from);
      dc.LineTo(c.to);
    }
    std::string wrong;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 12; ++x) {
        const bool expected = std::count(c.painted.begin(), c.painted.end(), CPoint(x, y)) > 0;
        if ((dc.GetPixel(x, y) == kRed) != expected)
          wrong += " (" + std::to_string(x) + "," + std::to_string(y) + (expected ? " left out)" : " painted)");
      }
    EXPECT_EQ(wrong, "");
  }
}

TEST(Cdc, ClippedTextStaysInItsRectangle)
{
  CRecordingDC dc(60, 20);
  dc.SetTextColor(kBlack);
  dc.SetBkMode(TRANSPARENT);
  CRect clip(0, 0, 12, 20);
  dc.ExtTextOut(0, 2, ETO_CLIPPED, &clip, "WWWWWWWW", 8);
  bool inside = false, outside = false;
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 60; ++x)
      if (dc.GetPixel(x, y) != kWhite)
        (x < 12 ? inside : outside) = true;
  EXPECT_TRUE(inside);
  EXPECT_FALSE(outside);
  ASSERT_EQ(dc.Texts().size(), 1u);
  EXPECT_TRUE(dc.Texts()[0].clipped);
  EXPECT_EQ(dc.Texts()[0].rect, CRect(0, 2, 8 * CRecordingDC::kCharWidth, 2 + CRecordingDC::kCharHeight));
}

TEST(Cdc, MonochromeConversionsFollowTheColours)
{
  static const NxBitmapResource pictures[] = {
      {"cdc_mono", 2, 1, 1, "#.", nullptr},      // black, white
      {"cdc_colour", 2, 1, 4, "9c", nullptr},    // red, blue
  };
  NxAddBitmapTable(pictures, 2);
  CBitmap mono, colour;
  ASSERT_TRUE(mono.LoadBitmap("cdc_mono"));
  ASSERT_TRUE(colour.LoadBitmap("cdc_colour"));
  BITMAP bm;
  mono.GetBitmap(&bm);
  EXPECT_EQ(bm.bmBitsPixel, 1);

  // One bit onto colour: black takes the target's text colour, white its background.
  CRecordingDC target(4, 1);
  target.SetTextColor(RGB(0, 128, 0));
  target.SetBkColor(RGB(255, 255, 0));
  CDC source;
  source.CreateCompatibleDC(&target);
  source.SelectObject(&mono);
  target.BitBlt(0, 0, 2, 1, &source, 0, 0, SRCCOPY);
  EXPECT_EQ(target.GetPixel(0, 0), RGB(0, 128, 0));
  EXPECT_EQ(target.GetPixel(1, 0), RGB(255, 255, 0));
  EXPECT_EQ(target.Pictures()[0].bitmap, "cdc_mono");

  // Colour onto one bit: the source's background colour becomes white, the rest black.
  CDC maskDc;
  maskDc.CreateCompatibleDC(nullptr);
  CBitmap mask;
  ASSERT_TRUE(mask.CreateCompatibleBitmap(&maskDc, 2, 1));
  mask.GetBitmap(&bm);
  EXPECT_EQ(bm.bmBitsPixel, 1) << "a fresh memory DC makes monochrome bitmaps";
  maskDc.SelectObject(&mask);
  CDC colourDc;
  colourDc.CreateCompatibleDC(&target);
  colourDc.SelectObject(&colour);
  colourDc.SetBkColor(kRed);
  maskDc.BitBlt(0, 0, 2, 1, &colourDc, 0, 0, SRCCOPY);
  EXPECT_EQ(maskDc.GetPixel(0, 0), kWhite);
  EXPECT_EQ(maskDc.GetPixel(1, 0), kBlack);

  // SRCAND and SRCPAINT combine with what is there.
  CRecordingDC mix(2, 1, RGB(0x0F, 0xF0, 0x33));
  mix.BitBlt(0, 0, 2, 1, &colourDc, 0, 0, SRCAND);
  EXPECT_EQ(mix.GetPixel(0, 0), RGB(0x0F, 0, 0));
  mix.BitBlt(0, 0, 2, 1, &colourDc, 0, 0, SRCPAINT);
  EXPECT_EQ(mix.GetPixel(0, 0), RGB(0xFF, 0, 0));
  NxClearBitmapTables();
}

TEST(Cdc, MappingModesMoveAndScale)
{
  CRecordingDC dc(200, 200);
  dc.SetCaps(LOGPIXELSX, 100);
  dc.SetCaps(LOGPIXELSY, 100);
  dc.SetMapMode(MM_LOENGLISH);  // hundredths of an inch, y up
  dc.SetViewportOrg(0, 199);
  POINT p[2] = {{100, 0}, {0, 100}};
  dc.LPtoDP(p, 2);
  EXPECT_EQ(p[0].x, 100);
  EXPECT_EQ(p[0].y, 199);
  EXPECT_EQ(p[1].y, 99);
  POINT back = p[1];
  dc.DPtoLP(&back);
  EXPECT_EQ(back.y, 100);
  EXPECT_EQ(dc.SetMapMode(MM_TEXT), MM_LOENGLISH);
  CSize ext = dc.GetWindowExt();
  EXPECT_EQ(ext, CSize(1, 1));
}

TEST(Cdc, HandlesAttachAndDetach)
{
  CRecordingDC dc(4, 4);
  CDC view;
  ASSERT_TRUE(view.Attach(dc.m_hDC));
  view.SetPixel(1, 1, kRed);
  EXPECT_EQ(view.Detach(), dc.m_hDC);
  EXPECT_EQ(dc.GetPixel(1, 1), kRed) << "both wrappers drew on one DC";
  EXPECT_EQ(CDC::FromHandle(dc.m_hDC)->GetPixel(1, 1), kRed);
  CBitmap missing;
  EXPECT_FALSE(missing.LoadBitmap("no such bitmap"));
  EXPECT_EQ(AfxFindResourceHandle("no such bitmap", RT_BITMAP), nullptr);
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  EXPECT_EQ(mem.SelectObject(&missing), nullptr) << "an empty bitmap cannot be selected";
}

TEST(Cdc, LaterBitmapTablesWinAndMonoFormsFollow)
{
  static const NxBitmapResource first[] = {{"cdc_mark", 1, 1, 4, "9", nullptr},
                                           {"cdc_mark_MONO", 1, 1, 1, nullptr, "cdc_mark"}};
  static const NxBitmapResource second[] = {{"cdc_mark", 1, 1, 4, "f", nullptr}};
  NxClearBitmapTables();
  NxAddBitmapTable(first, 2);
  auto pixelOf = [](const char *name) {
    CBitmap b;
    EXPECT_TRUE(b.LoadBitmap(name)) << name;
    CRecordingDC dc(1, 1);
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    mem.SelectObject(&b);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkColor(RGB(255, 255, 255));
    dc.BitBlt(0, 0, 1, 1, &mem, 0, 0, SRCCOPY);
    return dc.GetPixel(0, 0);
  };
  EXPECT_EQ(pixelOf("cdc_mark"), kRed);
  EXPECT_EQ(pixelOf("cdc_mark_MONO"), kBlack) << "not white: black in the one-bit form";
  NxAddBitmapTable(second, 1);
  EXPECT_EQ(pixelOf("cdc_mark"), kWhite);
  EXPECT_EQ(pixelOf("cdc_mark_MONO"), kWhite);
  NxClearBitmapTables();
}

// A picture's one-bit form for paper keeps its light colours white: a symbol
// on a silver ground, or with light parts, keeps its shape instead of
// printing as a black block.
TEST(Cdc, MonoFormsKeepLightColoursWhiteAndDarkOnesBlack)
{
  // white, silver, yellow, aqua | grey, red, maroon, navy, lime
  static const NxBitmapResource table[] = {{"cdc_shades", 9, 1, 4, "f7be8914a", nullptr},
                                           {"cdc_shades_mono", 9, 1, 1, nullptr, "cdc_shades"}};
  NxClearBitmapTables();
  NxAddBitmapTable(table, 2);
  CBitmap b;
  ASSERT_TRUE(b.LoadBitmap("cdc_shades_mono"));
  CRecordingDC dc(9, 1);
  CDC mem;
  mem.CreateCompatibleDC(&dc);
  mem.SelectObject(&b);
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetBkColor(RGB(255, 255, 255));
  dc.BitBlt(0, 0, 9, 1, &mem, 0, 0, SRCCOPY);
  const COLORREF expected[] = {kWhite, kWhite, kWhite, kWhite, kBlack, kBlack, kBlack, kBlack, kBlack};
  for (int x = 0; x < 9; ++x)
    EXPECT_EQ(dc.GetPixel(x, 0), expected[x]) << "pixel " << x;
  NxClearBitmapTables();
}

}  // namespace

TEST(Cdc, DrawTextShowsMnemonicMarksOnlyWhenAskedNotTo)
{
  struct Case {
    const char *text;
    UINT format;
    const char *shown;
  } cases[] = {
      {"Tunvara && Nexora", 0, "Tunvara & Nexora"},
      {"&Port:", 0, "Port:"},
      {"ends with &", 0, "ends with "},
      {"a &&& b", 0, "a & b"},
      {"Tunvara && Nexora", DT_NOPREFIX, "Tunvara && Nexora"},
  };
  for (const Case &c : cases) {
    CRecordingDC dc(200, 20);
    CRect r(0, 0, 200, 20);
    dc.DrawText(c.text, -1, &r, c.format | DT_SINGLELINE);
    ASSERT_EQ(dc.Texts().size(), 1u) << c.text;
    EXPECT_STREQ(dc.Texts()[0].text, c.shown) << c.text;
    // The box is measured on what is shown.
    EXPECT_EQ(dc.Texts()[0].rect.Width(), int(strlen(c.shown)) * CRecordingDC::kCharWidth) << c.text;
  }
}

// With DT_END_ELLIPSIS a text wider than its rectangle shows the longest
// prefix that fits with "..." after it, never cut inside a character; a text
// of megabytes (read from a file) is cut as fast as a short one.
TEST(Cdc, EndEllipsisShowsTheLongestPrefixThatFits)
{
  CRecordingDC dc(200, 20);
  const int w = CRecordingDC::kCharWidth;
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    const char *name;
    std::string text;
    int width;
    std::string shown;
  } cases[] = {
      {"fits", "Staff browse", 12 * w, "Staff browse"},
      {"one too many", "Staff browse", 11 * w, "Staff br..."},
      {"room for the dots alone", "Staff browse", 3 * w, "..."},
      {"not even the dots", "Staff browse", 2 * w, "..."},
      // The recording DC counts bytes: the euro sign's three would fit, but
      // the cut would land inside it after one of them.
      {"before a character", "ab" + euro + "cdef", 6 * w, "ab..."},
      {"megabytes", std::string(size_t(8) << 20, 'x'), 40 * w, std::string(37, 'x') + "..."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    dc.Clear();
    CRect r(0, 0, c.width, 20);
    dc.DrawText(c.text.c_str(), int(c.text.size()), &r, DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    ASSERT_EQ(dc.Texts().size(), 1u);
    EXPECT_EQ(std::string(dc.Texts()[0].text.GetString()), c.shown);
    EXPECT_LT(dc.Measurements(), 64) << "halving, not one measurement per character";
  }
}

// Text extents are kept per font and text once measured: a text measured
// again, in another font or as a prefix of a longer one, gets the extent
// measuring it the first time gave.
// A page mapped at one scale for both axes (a printed screen layout) takes a
// text's logical extent as the screen does, whatever the scale, and draws
// it scaled as a whole: its ink spans its extent times the scale, so a text
// that fits a cell on the screen fits it on the page.
TEST(Cdc, TextOnAScaledPageKeepsTheScreensExtentAndScalesWithIt)
{
  LOGFONT lf{};
  lf.lfHeight = -11;
  CFont font;
  ASSERT_TRUE(font.CreateFontIndirect(&lf));
  const char text[] = "192.168.178.135 domain-udp";
  const int length = int(strlen(text));
  CDC screen;
  ASSERT_TRUE(NxCreateImageDC(screen, 400, 40, kWhite));
  screen.SelectObject(&font);
  const CSize onScreen = screen.GetTextExtent(text, length);
  ASSERT_GT(onScreen.cx, 100);
  const struct Scale {
    int logical, device;
  } scales[] = {{1205, 1090}, {1205, 1604}, {96, 150}, {3, 1}};
  for (const Scale &scale : scales) {
    SCOPED_TRACE(std::to_string(scale.logical) + ":" + std::to_string(scale.device));
    CDC page;
    ASSERT_TRUE(NxCreateImageDC(page, 1200, 200, kWhite));
    page.SetMapMode(MM_ANISOTROPIC);
    page.SetWindowExt(scale.logical, scale.logical);
    page.SetViewportExt(scale.device, scale.device);
    page.SelectObject(&font);
    EXPECT_EQ(onScreen, page.GetTextExtent(text, length));
    TEXTMETRIC onPage{}, there{};
    page.GetTextMetrics(&onPage);
    screen.GetTextMetrics(&there);
    EXPECT_EQ(there.tmHeight, onPage.tmHeight);
    EXPECT_EQ(there.tmAveCharWidth, onPage.tmAveCharWidth);
    page.SetTextColor(kBlack);
    page.SetBkMode(TRANSPARENT);
    page.TextOut(0, 0, text, length);
    page.SetMapMode(MM_TEXT);  // the page's own pixels
    int right = 0;
    for (int y = 0; y < 200; ++y)
      for (int x = 0; x < 1200; ++x)
        if (page.GetPixel(x, y) != kWhite)
          right = std::max(right, x + 1);
    const double wide = onScreen.cx * double(scale.device) / scale.logical;
    EXPECT_LE(right, int(wide) + 1) << "the ink runs past the text's scaled extent";
    EXPECT_GE(right, int(wide * 0.9)) << "the text is drawn at the page's scale";
  }
}

TEST(Cdc, KeptTextExtentsFollowTheFontAndTheLength)
{
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 200, 50, kWhite));
  LOGFONT small{}, large{}, bold{};
  small.lfHeight = 11;
  large.lfHeight = 23;
  bold.lfHeight = 11;
  bold.lfWeight = FW_BOLD;
  CFont smallFont, largeFont, boldFont;
  ASSERT_TRUE(smallFont.CreateFontIndirect(&small));
  ASSERT_TRUE(largeFont.CreateFontIndirect(&large));
  ASSERT_TRUE(boldFont.CreateFontIndirect(&bold));
  const char text[] = "kept-extent-host-01234";
  const char prefix[] = "kept-e";

  // First measurements, each text and font once.
  dc.SelectObject(&smallFont);
  CSize smallPrefix = dc.GetTextExtent(prefix, int(strlen(prefix)));
  CSize smallText = dc.GetTextExtent(text, int(strlen(text)));
  dc.SelectObject(&largeFont);
  CSize largeText = dc.GetTextExtent(text, int(strlen(text)));
  dc.SelectObject(&boldFont);
  CSize boldText = dc.GetTextExtent(text, int(strlen(text)));
  EXPECT_GT(largeText.cx, smallText.cx) << "a larger font measures wider";
  EXPECT_GT(largeText.cy, smallText.cy);
  EXPECT_LT(smallPrefix.cx, smallText.cx);

  // Again, in another order: the same extents, none taken from another font.
  dc.SelectObject(&largeFont);
  EXPECT_EQ(dc.GetTextExtent(text, int(strlen(text))), largeText);
  dc.SelectObject(&smallFont);
  EXPECT_EQ(dc.GetTextExtent(text, int(strlen(text))), smallText);
  EXPECT_EQ(dc.GetTextExtent(text, int(strlen(prefix))), smallPrefix) << "a length shorter than the text";
  dc.SelectObject(&boldFont);
  EXPECT_EQ(dc.GetTextExtent(text, int(strlen(text))), boldText);
}

// A text longer than the room a key has on the stack is kept as well: asked
// again it measures what it did the first time, wider than a prefix of it
// that fits the room, and a text one byte longer or shorter is another text.
TEST(Cdc, KeptExtentsOfLongTextsAreTheirOwn)
{
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 200, 50, kWhite));
  std::string text;
  for (int i = 0; text.size() < 300; ++i)
    text += "segment-" + std::to_string(i) + " ";
  int length = int(text.size());
  CSize whole = dc.GetTextExtent(text.c_str(), length);
  CSize shorter = dc.GetTextExtent(text.c_str(), length - 8);
  CSize prefix = dc.GetTextExtent(text.c_str(), 100);
  EXPECT_GT(whole.cx, shorter.cx);
  EXPECT_GT(shorter.cx, prefix.cx);
  EXPECT_EQ(dc.GetTextExtent(text.c_str(), length), whole);
  EXPECT_EQ(dc.GetTextExtent(text.c_str(), length - 8), shorter);
  EXPECT_EQ(dc.GetTextExtent(text.c_str(), 100), prefix);
  std::string changed = text;
  changed[length - 1] = 'W';
  changed += "WWWW";
  EXPECT_GT(dc.GetTextExtent(changed.c_str(), int(changed.size())).cx, whole.cx);
}

// Text metrics are kept per font and scale once made: asked again, in
// another order, they are what making them the first time gave, and the
// same pixel font at another scale gets its own, in its own units.
TEST(Cdc, KeptTextMetricsFollowTheFontAndTheScale)
{
  CDC plain, doubled;
  ASSERT_TRUE(NxCreateImageDC(plain, 200, 50, kWhite));
  ASSERT_TRUE(NxCreateImageDC(doubled, 200, 50, kWhite));
  doubled.SetMapMode(MM_ANISOTROPIC);
  doubled.SetWindowExt(1, 1);
  doubled.SetViewportExt(2, 2);
  LOGFONT small{}, large{}, bold{};
  small.lfHeight = 11;
  large.lfHeight = 22;
  bold.lfHeight = 11;
  bold.lfWeight = FW_BOLD;
  CFont smallFont, largeFont, boldFont;
  ASSERT_TRUE(smallFont.CreateFontIndirect(&small));
  ASSERT_TRUE(largeFont.CreateFontIndirect(&large));
  ASSERT_TRUE(boldFont.CreateFontIndirect(&bold));
  auto metrics = [](CDC &dc, CFont *font) {
    dc.SelectObject(font);
    TEXTMETRIC tm{};
    EXPECT_TRUE(dc.GetTextMetrics(&tm));
    return tm;
  };
  TEXTMETRIC smallTm = metrics(plain, &smallFont), largeTm = metrics(plain, &largeFont);
  TEXTMETRIC boldTm = metrics(plain, &boldFont);
  EXPECT_GT(largeTm.tmHeight, smallTm.tmHeight);
  EXPECT_GT(largeTm.tmAveCharWidth, smallTm.tmAveCharWidth);
  EXPECT_EQ(boldTm.tmWeight, FW_BOLD);

  // Twice the scale with half the height: the large font's pixels, in units
  // half its size.
  TEXTMETRIC scaledTm = metrics(doubled, &smallFont);
  EXPECT_NEAR(scaledTm.tmHeight, (largeTm.tmHeight + 1) / 2, 1);
  EXPECT_NEAR(scaledTm.tmAveCharWidth, (largeTm.tmAveCharWidth + 1) / 2, 1);
  EXPECT_LT(scaledTm.tmHeight, largeTm.tmHeight);

  for (auto [font, expected] : {std::pair{&boldFont, boldTm}, {&largeFont, largeTm}, {&smallFont, smallTm}}) {
    TEXTMETRIC again = metrics(plain, font);
    EXPECT_EQ(again.tmHeight, expected.tmHeight);
    EXPECT_EQ(again.tmAscent, expected.tmAscent);
    EXPECT_EQ(again.tmDescent, expected.tmDescent);
    EXPECT_EQ(again.tmAveCharWidth, expected.tmAveCharWidth);
    EXPECT_EQ(again.tmMaxCharWidth, expected.tmMaxCharWidth);
    EXPECT_EQ(again.tmWeight, expected.tmWeight);
  }
  EXPECT_EQ(metrics(doubled, &smallFont).tmHeight, scaledTm.tmHeight);
}
