// How a grid too wide for the page is cut into printed strips: whole
// columns where they fit, as few strips as they go in, shared out so that
// no strip is left a narrow column it could share, the first column
// repeated at the left of the later strips when it leaves room, a column
// wider than a page cut at the page's edge and taken up at the next
// strip's left.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/printstrips.h"

namespace {

std::string StripsText(const std::vector<NxPrintStrip> &strips)
{
  std::string text;
  for (const NxPrintStrip &s : strips)
    text += (text.empty() ? "" : " ") + std::to_string(s.key) + "+" + std::to_string(s.from) + ".." +
            std::to_string(s.to);
  return text;
}

TEST(PrintStripsTest, ColumnsGoOnInStripsHeadedByTheFirstColumn)
{
  const struct Case {
    const char *what;
    std::vector<int> widths;
    int page;
    const char *strips;  // key+from..to of each strip
  } cases[] = {
      {"a grid that fits is one strip", {70, 90, 70}, 300, "0+0..230"},
      {"exactly the page's width", {100, 200}, 300, "0+0..300"},
      {"no columns", {}, 300, "0+0..0"},
      {"whole columns, the first repeated", {50, 100, 100, 100, 100}, 300, "0+0..250 50+250..450"},
      {"the room left by the repeated column", {50, 120, 120, 120, 120}, 300, "0+0..290 50+290..530"},
      {"a column wider than a page is cut at its edge", {50, 100, 1000, 60}, 300,
       "0+0..150 50+150..400 50+400..650 50+650..900 50+900..1150 50+1150..1210"},
      {"a first column too wide to repeat", {150, 200, 200}, 300, "0+0..150 0+150..350 0+350..550"},
      {"a first column wider than the page", {700, 100}, 300, "0+0..300 0+300..600 0+600..800"},
      // Filled in turn, the last strip of these would hold the last column alone.
      {"the last column does not stand alone", {50, 100, 240, 30}, 400, "0+0..150 50+150..420"},
      {"the columns spread over the strips", {50, 100, 100, 120, 120, 40}, 300,
       "0+0..250 50+250..370 50+370..530"},
      {"a column that goes with no other stays alone", {50, 100, 240, 30}, 300,
       "0+0..150 50+150..390 50+390..420"},
      {"columns that fill their strips are left as they are", {40, 150, 150, 150, 150, 20}, 300,
       "0+0..190 40+190..340 40+340..490 40+490..660"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<NxPrintStrip> strips = NxPrintStrips(c.widths, c.page);
    EXPECT_EQ(c.strips, StripsText(strips));
    int64_t shown = 0;
    for (const NxPrintStrip &s : strips) {
      EXPECT_LE(s.Width(), c.page) << "a strip fits its page";
      shown += s.to - s.from;
    }
    int64_t total = 0;
    for (int w : c.widths)
      total += w;
    EXPECT_EQ(total, shown) << "every part of the grid is on one strip";
  }
}

}  // namespace
