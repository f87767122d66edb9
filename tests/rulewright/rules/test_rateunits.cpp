// Rate units, number texts and the shared message table.
#include <gtest/gtest.h>

#include "rules/model/rateunits.h"
#include "shell/rulewright.h"

namespace {

TEST(RateUnits, ConversionsByUnit)
{
  struct {
    const char *unit;
    // Bit units count eight bits per byte and both kinds scale by 1024: 1000 bytes in Kbps is 1000
    // * 8 / 1024 = 7.8125.
    double bytes, units;
    int back;
  } cases[] = {
      {"Kbps", 1000, 7.8125, 1000}, {"MBps", 1048576, 1, 1048576}, {"bps", 1, 8, 1},
      {"Bps", 123, 123, 123},       {"KBps", 2048, 2, 2048},       {"Mbps", 131072, 1, 131072},
  };
  for (auto &c : cases) {
    CRateUnitSettings r;
    r.m_unitName = c.unit;
    r.SelectUnit();
    EXPECT_DOUBLE_EQ(r.ToUnits(c.bytes), c.units) << c.unit;
    EXPECT_EQ(r.FromUnits(c.units), c.back) << c.unit;
    // The upper limit is the largest int expressed in the selected unit, so it changes with each
    // SelectUnit.
    EXPECT_DOUBLE_EQ(r.m_largest, r.ToUnits(2147483647.0));
  }
}

TEST(RateUnits, SaturatesAndFallsBack)
{
  CRateUnitSettings r;
  EXPECT_EQ(r.m_unitName, "Bps");
  EXPECT_EQ((std::vector<int>(r.m_defaults, r.m_defaults + 6)), (std::vector<int>{1000, 10, 192000, 20, 10, 5}));
  r.m_unitName = "MBps";
  r.SelectUnit();
  // 4096 * 1048576 is 2^32, beyond an int, so the result stops at the int maximum.
  EXPECT_EQ(r.FromUnits(4096), 2147483647);
  EXPECT_EQ(r.FromUnits(-5), 0);
  r.m_unitName = "kbps";  // compared with case
  r.SelectUnit();
  // An unmatched name is itself replaced by Bps, and conversion is then one to one.
  EXPECT_EQ(r.m_unitName, "Bps");
  EXPECT_DOUBLE_EQ(r.ToUnits(10), 10);
}

TEST(RateUnits, TrimmedNumbersAndNumberTexts)
{
  struct {
    double v;
    const char *text;
  } trims[] = {{0, "0"}, {10, "10"}, {2.5, "2.5"}, {3, "3"}, {100.25, "100.25"}, {-1.5, "-1.5"}};
  for (auto &t : trims) {
    CString out;
    FormatDoubleTrimmed(t.v, out);
    EXPECT_EQ(out, t.text);
  }
  for (const char *yes : {"1", " 2.5 ", "-3", "+.5", "1e3", "7."})
    EXPECT_TRUE(CRateUnitSettings::IsNumber(yes)) << yes;
  // The whole text must parse: a second point, an exponent without digits or trailing letters
  // reject it, while surrounding blanks pass.
  for (const char *no : {"", " ", "abc", "1.2.3", "1e", "--1", "5 kb"})
    EXPECT_FALSE(CRateUnitSettings::IsNumber(no)) << no;
}

TEST(MessageTable, IndexesMapToTheEditorsStrings)
{
  // Indexes 9, 13 and -1 share id 248, so that id doesn't identify the index.
  struct {
    int index, id;
  } cases[] = {{0, 131}, {3, 259}, {9, 248}, {12, 258}, {13, 248}, {-1, 248}};
  for (auto &c : cases)
    EXPECT_EQ(RwGetAppMessageId(c.index), c.id) << c.index;
}

}  // namespace
