#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "common/nxdraw.h"
#include "common/res/nxbitmaps.h"
#include "platform/core/strtable.h"
#include "platform/test/recordingdc.h"

namespace {

constexpr int W = CRecordingDC::kCharWidth;
constexpr int H = CRecordingDC::kCharHeight;
constexpr COLORREF kRedDraw = RGB(255, 0, 0);
constexpr COLORREF kWhiteDraw = RGB(255, 255, 255);

// Small bitmaps whose pixels the tests can predict.
const NxBitmapResource kTestBitmaps[] = {
    // Top row black, the rest white: shows whether a blit came out upright.
    {"test_arrow", 4, 4, 1,
     "####"
     "...."
     "...."
     "....",
     nullptr},
    // Red is the key colour; lime and black are picture.
    {"test_key", 3, 1, 4, "9a0", nullptr},
};

class NxDrawTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearBitmapTables();
    NxAddCommonBitmaps();
    NxAddBitmapTable(kTestBitmaps, 2);
    NxDrawCleanup();
    ASSERT_TRUE(host.LoadBitmap("symbol_host"));
  }
  CBitmap host;  // 16 x 16, one bit
};

TEST_F(NxDrawTest, MeasureCountsSymbolGapAndText)
{
  CRecordingDC dc;
  SIZE symbol{}, text{};
  CSize item = NxDrawMeasureItem(&dc, &host, "host1", 0, 8, nullptr, &symbol, &text);
  EXPECT_EQ(item, CSize(16 + W + 5 * W, 16));
  EXPECT_EQ(CSize(symbol), CSize(16, 16));
  EXPECT_EQ(CSize(text), CSize(5 * W, H));
  // The gap stays without a symbol.
  EXPECT_EQ(NxDrawMeasureItem(&dc, &host, "host1", NXDRAW_NO_SYMBOL, 8, nullptr, nullptr, nullptr),
            CSize(W + 5 * W, H));
  // A filled cache answers instead of measuring; an empty one is filled.
  SIZE cache{77, 9};
  dc.Clear();
  EXPECT_EQ(NxDrawTextExtent(&dc, "host1", &cache), CSize(77, 9));
  EXPECT_EQ(dc.Measurements(), 0);
  SIZE empty{0, 0};
  NxDrawTextExtent(&dc, "abc", &empty);
  EXPECT_EQ(CSize(empty), CSize(3 * W, H));
}

TEST_F(NxDrawTest, ItemPlacesSymbolAndTextAndTintsTheSymbol)
{
  CRecordingDC dc;
  CRect rect(0, 0, 200, 20);
  NxDrawItem(&dc, &rect, kRedDraw, &host, "host1", 0x3024, nullptr, 8, RGB(0, 0, 0));
  // indent 3, centred: the item is 16 high in 20, so y = 2; the text (12
  // high) sits 2 lower and after the symbol and one character.
  auto pictures = dc.Pictures();
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].bitmap, "symbol_host");
  EXPECT_EQ(pictures[0].rect, CRect(3, 2, 19, 18));
  EXPECT_EQ(pictures[0].textColour, kRedDraw) << "a one-bit symbol is painted in the object's colour";
  auto texts = dc.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "host1");
  EXPECT_EQ(texts[0].rect.TopLeft(), CPoint(3 + 16 + W, 4));
  EXPECT_EQ(texts[0].textColour, RGB(0, 0, 0));
  // The DC keeps its colours and font.
  EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetBkColor(), kWhiteDraw);

  // The black pixels of the symbol came out red, its white ones in the background colour.
  bool sawRed = false;
  for (int y = 2; y < 18; ++y)
    for (int x = 3; x < 19; ++x) {
      COLORREF c = dc.GetPixel(x, y);
      EXPECT_TRUE(c == kRedDraw || c == kWhiteDraw) << x << "," << y;
      sawRed |= c == kRedDraw;
    }
  EXPECT_TRUE(sawRed);
}

TEST_F(NxDrawTest, ZeroWidthRectangleDrawsNothing)
{
  CRecordingDC dc;
  CRect rect(10, 0, 10, 20);
  NxDrawItem(&dc, &rect, kRedDraw, &host, "host1", NXDRAW_FILL | NXDRAW_SELECTED, nullptr, 8, 0);
  EXPECT_TRUE(dc.Ops().empty());
}

TEST_F(NxDrawTest, FitTextShortensWithDots)
{
  CRecordingDC dc;
  struct Case {
    const char *text;
    int maxWidth;
    const char *out;
    int shortened;
  } cases[] = {
      {"abc", 3 * W + 1, "abc", 0},
      {"abc", 3 * W, "...", 1},  // equal is not less: shortened, and no prefix fits beside "..."
      {"abc", 3 * W - 1, "", 1},
      {"abcdef", 5 * W, "ab...", 1},
      {"abcdef", 5 * W + W - 1, "ab...", 1},
      {"", 1, "", 0},
  };
  for (const Case &c : cases) {
    CString out("junk");
    EXPECT_EQ(NxDrawFitText(&dc, c.text, c.maxWidth, out, nullptr), c.shortened) << c.text << " " << c.maxWidth;
    EXPECT_EQ(out, c.out) << c.text << " " << c.maxWidth;
  }
}

TEST_F(NxDrawTest, FitTextNeverCutsACharacterInTwo)
{
  // With a real font a partial character can measure narrower than the
  // whole one; the shortened text must still end on a character boundary.
  CRecordingDC dc(400, 40, kWhiteDraw, true);
  CFont *font = nullptr;
  ASSERT_TRUE(NxDrawGetFont(&dc, 8, &font));
  dc.SelectObject(font);
  const char *texts[] = {
      "\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac\xe2\x82\xac",  // euro signs
      "h\xc3\xa9ll\xc3\xb6 w\xc3\xb6rld",
      "\xe4\xb8\xad\xe6\x96\x87\xe4\xb8\xad\xe6\x96\x87",
  };
  int shortened = 0;
  for (const char *text : texts)
    for (int width = 1; width < 120; ++width) {
      CString out;
      if (!NxDrawFitText(&dc, text, width, out, nullptr) || out.IsEmpty())
        continue;
      ++shortened;
      int kept = out.GetLength() - 3;
      ASSERT_GE(kept, 0);
      EXPECT_EQ(strncmp(out.GetString(), text, size_t(kept)), 0);
      EXPECT_NE(static_cast<unsigned char>(text[kept]) & 0xC0, 0x80)
          << "cut inside a character at width " << width << ": " << out.GetString();
    }
  EXPECT_GT(shortened, 20);
}

TEST_F(NxDrawTest, FitFlagInDrawItem)
{
  const char *name = "averyveryverylongname";
  struct Case {
    int width;
    const char *text;      // null: no text drawn at all
    bool symbol;
  } cases[] = {
      {60, "ave...", true},  // room 60 - (16 + 6) = 38: "..." and three characters
      {30, "", true},        // room 8: not even "..." fits
      {10, "", false},       // the symbol is wider than the rectangle: left out too
  };
  for (const Case &c : cases) {
    CRecordingDC dc;
    CRect rect(0, 0, c.width, 20);
    NxDrawItem(&dc, &rect, kRedDraw, &host, name, NXDRAW_FIT_TEXT | NXDRAW_PRODUCT_FW, nullptr, 8, 0);
    auto texts = dc.Texts();
    ASSERT_EQ(texts.size(), 1u) << c.width;
    EXPECT_EQ(texts[0].text, c.text) << c.width;
    EXPECT_EQ(dc.Pictures().empty(), !c.symbol) << "symbol and overlays go together: " << c.width;
  }
}

TEST_F(NxDrawTest, OverlayRulesOrderAndPlaces)
{
  // Text 20 high and symbol 16 high: the symbol sits 2 lower, and so do the
  // overlays that follow it; the others stay at the top of the item.
  struct Case {
    DWORD flags;
    std::vector<std::pair<const char *, int>> want;  // bitmap, y
  } cases[] = {
      {NXDRAW_PRODUCT_FW | NXDRAW_PRODUCT_QD, {{"symbol_host", 2}, {"BITMAP_MODIF_NRVN", 0}}},
      {NXDRAW_PRODUCT_QD | NXDRAW_PRODUCT_CM, {{"symbol_host", 2}, {"BITMAP_MODIF_NRVN", 0}}},
      {NXDRAW_PRODUCT_FW, {{"symbol_host", 2}, {"BITMAP_MODIF1", 2}}},
      {NXDRAW_PRODUCT_QD, {{"symbol_host", 2}, {"BITMAP_MODIF_QD", 0}}},
      {NXDRAW_PRODUCT_CM, {{"symbol_host", 2}, {"BITMAP_MODIF_CM", 0}}},
      {NXDRAW_NEGATED | NXDRAW_XLATE_HIDE | NXDRAW_XLATE_STATIC | NXDRAW_ENCRYPT | NXDRAW_WIZARD | NXDRAW_GLOBAL,
       {{"symbol_host", 2},
        {"BITMAP_MODIF2", 2},
        {"BITMAP_MODIF3", 2},
        {"BITMAP_MODIF4", 2},
        {"BITMAP_MODIF_ENCRYPT", 0},
        {"BITMAP_MODIF_WIZARD", 0},
        {"BITMAP_MODIF_GLOBAL", 0}}},
      {NXDRAW_NO_SYMBOL | NXDRAW_GLOBAL | NXDRAW_PRODUCT_FW, {}},
  };
  for (const Case &c : cases) {
    CRecordingDC dc;
    NxDcSetFixedMetrics(dc, W, 20);
    CRect rect(0, 0, 200, 30);
    NxDrawItem(&dc, &rect, kRedDraw, &host, "gw", c.flags, nullptr, 8, 0);
    auto pictures = dc.Pictures();
    ASSERT_EQ(pictures.size(), c.want.size()) << std::hex << c.flags;
    for (size_t i = 0; i < pictures.size(); ++i) {
      EXPECT_EQ(pictures[i].bitmap, c.want[i].first) << std::hex << c.flags;
      EXPECT_EQ(pictures[i].rect.TopLeft(), CPoint(0, c.want[i].second)) << pictures[i].bitmap;
    }
  }
}

TEST_F(NxDrawTest, SymbolColourFollowsBackgroundAndGrayedFlags)
{
  COLORREF highlightText = GetSysColor(COLOR_HIGHLIGHTTEXT);
  struct Case {
    COLORREF colour;
    DWORD flags;
    COLORREF symbolInk;
  } cases[] = {
      {kWhiteDraw, 0, highlightText},                    // would vanish on the white background
      {PALETTERGB(255, 255, 255), 0, highlightText},  // the nearest colour counts
      {kRedDraw, 0, kRedDraw},
      {kRedDraw, NXDRAW_GRAYED, GetSysColor(COLOR_GRAYTEXT)},
  };
  for (const Case &c : cases) {
    CRecordingDC dc;
    CRect rect(0, 0, 200, 20);
    NxDrawItem(&dc, &rect, c.colour, &host, "x", c.flags, nullptr, 8, RGB(0, 0, 1));
    auto pictures = dc.Pictures();
    ASSERT_FALSE(pictures.empty());
    EXPECT_EQ(pictures[0].textColour, c.symbolInk) << std::hex << c.colour << " " << c.flags;
    EXPECT_EQ(dc.Texts()[0].textColour, (c.flags & NXDRAW_GRAYED) ? GetSysColor(COLOR_GRAYTEXT) : RGB(0, 0, 1));
  }
  // A two-colour device leaves the text colour alone for the symbol.
  CRecordingDC mono;
  mono.SetCaps(NUMCOLORS, 2);
  mono.SetCaps(BITSPIXEL, 1);
  mono.SetTextColor(RGB(1, 2, 3));
  CRect rect(0, 0, 200, 20);
  NxDrawItem(&mono, &rect, kRedDraw, &host, "x", 0, nullptr, 8, 0);
  EXPECT_EQ(mono.Pictures()[0].textColour, RGB(1, 2, 3));
}

// An item's text in a colour too close to its background's to read (a blue
// "Any" on a hidden rule's blue) is drawn black or white, whichever reads
// better there; a text that reads keeps its colour, and a greyed or selected
// one keeps its own.
TEST_F(NxDrawTest, ATextThatWouldNotReadOnItsBackgroundIsDrawnInOneThatDoes)
{
  const COLORREF blue = RGB(0, 0, 255), black = RGB(0, 0, 0), white = RGB(255, 255, 255);
  struct Case {
    const char *name;
    COLORREF text, background, drawn;
  } cases[] = {
      {"blue on blue", blue, blue, white},
      {"black on blue", black, blue, white},
      {"black on navy", black, RGB(0, 0, 128), white},
      {"white on white", white, white, black},
      {"yellow on white", RGB(255, 255, 0), white, black},
      {"blue on white", blue, white, blue},
      {"blue on the light grey", blue, RGB(192, 192, 192), blue},
      {"blue on a global rule's grey", blue, RGB(150, 150, 150), blue},
      {"blue on cyan", blue, RGB(0, 255, 255), blue},
      {"black on white", black, white, black},
      {"white on blue", white, blue, white},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(NxReadableTextColour(c.text, c.background), c.drawn);
    CRecordingDC dc;
    dc.SetBkColor(c.background);
    CRect rect(0, 0, 200, 20);
    NxDrawItem(&dc, &rect, kRedDraw, &host, "Any", 0, nullptr, 8, c.text);
    ASSERT_EQ(dc.Texts().size(), 1u);
    EXPECT_EQ(dc.Texts()[0].textColour, c.drawn);
  }
  CRecordingDC dc;
  dc.SetBkColor(GetSysColor(COLOR_GRAYTEXT));
  CRect rect(0, 0, 200, 20);
  NxDrawItem(&dc, &rect, kRedDraw, &host, "Any", NXDRAW_GRAYED, nullptr, 8, blue);
  EXPECT_EQ(dc.Texts()[0].textColour, GetSysColor(COLOR_GRAYTEXT)) << "greyed stays grey";
}

TEST_F(NxDrawTest, SelectionHighlights)
{
  COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  struct Case {
    DWORD flags;
    CRect box;
  } cases[] = {
      // the item's box: x 3, y 2, item 16 + 6 + 12 wide, 16 high
      {0x3014, CRect(3, 2, 3 + 34, 18)},
      {0x3014 | NXDRAW_SYMBOL_PLAIN, CRect(3 + 16 + 4, 2, 3 + 34, 18)},
      {0x3014 | NXDRAW_SELECT_ALL, CRect(0, 0, 200, 20)},
      {0x3014 | NXDRAW_SELECT_ALL | NXDRAW_SYMBOL_PLAIN, CRect(16 + 3 + 4, 0, 200, 20)},
  };
  for (const Case &c : cases) {
    CRecordingDC dc;
    CRect rect(0, 0, 200, 20);
    NxDrawItem(&dc, &rect, kRedDraw, &host, "ab", c.flags, nullptr, 8, 0);
    auto fills = dc.OpsOf(NxDcOp::kFill);
    ASSERT_EQ(fills.size(), 1u) << std::hex << c.flags;
    EXPECT_EQ(fills[0].rect, c.box) << std::hex << c.flags;
    EXPECT_EQ(fills[0].colour, highlight);
    auto texts = dc.Texts();
    EXPECT_EQ(texts[0].textColour, GetSysColor(COLOR_HIGHLIGHTTEXT));
    EXPECT_EQ(texts[0].bkColour, highlight);
    EXPECT_EQ(dc.GetBkColor(), kWhiteDraw) << "the DC's colours are restored";
  }
}

TEST_F(NxDrawTest, PrinterUsesMonoOverlaysSkipsHighlightAndCache)
{
  CRecordingDC dc;
  dc.SetPrinting(true);
  SIZE cache{999, 99};
  CRect rect(0, 0, 200, 20);
  NxDrawItem(&dc, &rect, kRedDraw, &host, "host1",
             NXDRAW_SELECTED | NXDRAW_PRODUCT_FW | NXDRAW_GLOBAL | NXDRAW_FILL, &cache, 8, 0);
  EXPECT_EQ(CSize(cache), CSize(999, 99)) << "a printer neither reads nor writes the cache";
  auto texts = dc.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].rect.left, 16 + W) << "measured, not taken from the cache";
  for (const NxDcOp &fill : dc.OpsOf(NxDcOp::kFill))
    EXPECT_NE(fill.colour, GetSysColor(COLOR_HIGHLIGHT)) << "no highlight fill on paper";
  auto pictures = dc.Pictures();
  ASSERT_EQ(pictures.size(), 3u);
  EXPECT_EQ(pictures[1].bitmap, "BITMAP_MODIF1_MONO");
  EXPECT_EQ(pictures[1].rop, SRCAND);
  EXPECT_EQ(pictures[2].bitmap, "BITMAP_MODIF_GLOBAL_MONO");
  EXPECT_EQ(pictures[2].rop, SRCAND);

  // On screen the overlays are transparent blits of the colour forms.
  CRecordingDC screen;
  NxDrawItem(&screen, &rect, kRedDraw, &host, "host1", NXDRAW_PRODUCT_FW, &cache, 8, 0);
  EXPECT_EQ(screen.Pictures()[1].bitmap, "BITMAP_MODIF1");
  EXPECT_EQ(screen.Pictures()[1].rop, SRCPAINT);
  // The cached extent (99 high) is used on screen: the symbol is centred on it.
  EXPECT_EQ(screen.Pictures()[0].rect.top, (99 - 16) / 2);
  EXPECT_EQ(pictures[0].rect.top, 0);
}

TEST_F(NxDrawTest, TransparentBlitKeepsKeyPixels)
{
  CRecordingDC dc(10, 4, RGB(255, 255, 0));
  CBitmap key;
  ASSERT_TRUE(key.LoadBitmap("test_key"));
  NxDrawTransparentBitmap(&dc, 2, 1, &key, kRedDraw);
  EXPECT_EQ(dc.GetPixel(2, 1), RGB(255, 255, 0)) << "the key colour lets the background through";
  EXPECT_EQ(dc.GetPixel(3, 1), RGB(0, 255, 0));
  EXPECT_EQ(dc.GetPixel(4, 1), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetPixel(5, 1), RGB(255, 255, 0));
  EXPECT_EQ(dc.GetTextColor(), RGB(0, 0, 0));
  EXPECT_EQ(dc.GetBkColor(), RGB(255, 255, 0)) << "colours restored";

  // An overlay's white is its transparent colour.
  CRecordingDC over(20, 20, RGB(0, 0, 255));
  NxDrawModifier("BITMAP_MODIF_GLOBAL", "BITMAP_MODIF_GLOBAL_MONO", &over, 0, 0, 0);
  EXPECT_EQ(over.GetPixel(0, 15), RGB(0, 0, 255));
  NxDrawModifier("NO_SUCH_BITMAP", "NO_SUCH_BITMAP_MONO", &over, 0, 0, 0);
  EXPECT_EQ(over.Pictures().size(), 1u) << "a missing overlay is skipped";
}

TEST_F(NxDrawTest, UpwardAxisBlitStaysUpright)
{
  // Logical y grows upwards; device row 19 is logical 0.
  CRecordingDC dc(20, 20);
  dc.SetMapMode(MM_ANISOTROPIC);
  dc.SetWindowExt(1, 1);
  dc.SetViewportExt(1, -1);
  dc.SetViewportOrg(0, 19);
  ASSERT_FALSE(NxDrawIsYAxisDown(&dc));
  CBitmap arrow;
  ASSERT_TRUE(arrow.LoadBitmap("test_arrow"));
  CDC mem;
  ASSERT_TRUE(mem.CreateCompatibleDC(&dc));
  mem.SelectObject(&arrow);
  // Logical y 14 down to 11 are device rows 5 to 8.
  NxDrawBlit(&dc, NxDrawIsYAxisDown(&dc), 2, 10, 4, 4, &mem, 0, 0);
  EXPECT_EQ(dc.GetPixel(2, 14), RGB(0, 0, 0)) << "the top row of the bitmap is at the top of the page";
  EXPECT_EQ(dc.GetPixel(2, 11), kWhiteDraw);
  // A plain copy on the same DC comes out upside down: that is what the upright path avoids.
  CRecordingDC plain(20, 20);
  plain.SetMapMode(MM_ANISOTROPIC);
  plain.SetViewportExt(1, -1);
  plain.SetViewportOrg(0, 19);
  CDC mem2;
  mem2.CreateCompatibleDC(&plain);
  mem2.SelectObject(&arrow);
  NxDrawBlit(&plain, TRUE, 2, 10, 4, 4, &mem2, 0, 0);
  EXPECT_EQ(plain.GetPixel(2, 11), RGB(0, 0, 0));
  EXPECT_EQ(plain.GetPixel(2, 14), kWhiteDraw);
  EXPECT_TRUE(plain.Pictures()[0].mirrored);
  EXPECT_FALSE(dc.Pictures()[0].mirrored);
}

TEST_F(NxDrawTest, FontIsCachedPerPointSize)
{
  CRecordingDC a, b;
  CFont *f8 = nullptr, *again = nullptr, *f10 = nullptr;
  ASSERT_TRUE(NxDrawGetFont(&a, 8, &f8));
  ASSERT_TRUE(NxDrawGetFont(&b, 8, &again));
  EXPECT_EQ(f8, again) << "one font for every DC while the size stays";
  ASSERT_TRUE(NxDrawGetFont(&a, 10, &f10));
  LOGFONT lf;
  f10->GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -MulDiv(10, 96, 72));
  EXPECT_STREQ(lf.lfFaceName, "Arial");
  EXPECT_EQ(lf.lfWeight, FW_NORMAL);
  CRecordingDC printer;
  printer.SetCaps(LOGPIXELSY, 600);
  CFont *f9 = nullptr;
  ASSERT_TRUE(NxDrawGetFont(&printer, 9, &f9));
  f9->GetLogFont(&lf);
  EXPECT_EQ(lf.lfHeight, -75);
}

TEST_F(NxDrawTest, BevelFrames)
{
  const COLORREF grey = RGB(128, 128, 128), black = RGB(0, 0, 0), face = RGB(192, 192, 192);
  const COLORREF bg = RGB(0, 0, 255);
  struct Case {
    WORD style;
    COLORREF outerTopLeft, outerBottomRight, innerTopLeft, innerBottomRight, inside;
  } cases[] = {
      {3, kWhiteDraw, black, kWhiteDraw, grey, face},  // raised with outer frame: the rule views' cells
      {2, black, kWhiteDraw, grey, kWhiteDraw, face},  // sunken with outer frame
      {1, kWhiteDraw, grey, bg, bg, face},         // raised, no outer frame: one ring only
      {1 | 4, kWhiteDraw, grey, bg, bg, bg},       // and no fill
  };
  for (const Case &c : cases) {
    CRecordingDC dc(12, 8, bg);
    CNxBevelStyle bevel(face, c.style);
    CRect r(0, 0, 10, 6);
    bevel.Draw(&dc, &r);
    EXPECT_EQ(dc.GetPixel(0, 0), c.outerTopLeft) << c.style;
    EXPECT_EQ(dc.GetPixel(10, 6), c.outerBottomRight) << c.style;
    if (c.style & 2) {
      EXPECT_EQ(dc.GetPixel(1, 1), c.innerTopLeft) << c.style;
      EXPECT_EQ(dc.GetPixel(9, 5), c.innerBottomRight) << c.style;
    }
    EXPECT_EQ(dc.GetPixel(3, 3), c.inside) << c.style;
    EXPECT_EQ(dc.GetPixel(11, 7), bg) << "nothing outside the rectangle";
  }
}

TEST_F(NxDrawTest, SymbolInfoLoadsOnceAndKeepsFailures)
{
  CNxSymbolInfo info("host");
  EXPECT_STREQ(info.GetTypeName(), "host");
  EXPECT_FALSE(info.IsLoaded(0));
  CBitmap *b = info.GetBitmap(0, "symbol_host");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(NxDrawGetBitmapSize(b), CSize(16, 16));
  EXPECT_EQ(info.GetBitmap(0, "symbol_host"), b);
  CBitmap *brick = info.GetBitmap(2, "symbol_gateway_brickwall");
  EXPECT_EQ(NxDrawGetBitmapSize(brick), CSize(43, 30));
  CBitmap *missing = info.GetBitmap(1, "symbol_nothing");
  EXPECT_TRUE(info.IsLoaded(1));
  EXPECT_EQ(missing->GetSafeHandle(), nullptr);
  EXPECT_EQ(info.GetBitmap(3, "symbol_host"), nullptr);
}

TEST_F(NxDrawTest, ResourceTextForPlaceholders)
{
  static const NxStringResource strings[] = {{64001, "Any"}};
  NxAddStringTable(strings, 1);
  CRecordingDC dc;
  CRect rect(0, 0, 200, 20);
  NxDrawItemRes(&dc, &rect, RGB(0, 0, 255), nullptr, 64001, NXDRAW_NO_SYMBOL | NXDRAW_VCENTER, nullptr, 8,
                RGB(0, 0, 255));
  ASSERT_EQ(dc.Texts().size(), 1u);
  EXPECT_EQ(dc.Texts()[0].text, "Any");
  EXPECT_EQ(dc.Texts()[0].rect.TopLeft(), CPoint(W, 4));
  EXPECT_EQ(NxDrawMeasureItemRes(&dc, nullptr, 64001, NXDRAW_NO_SYMBOL, 8, nullptr, nullptr, nullptr),
            CSize(W + 3 * W, H));
}

}  // namespace
