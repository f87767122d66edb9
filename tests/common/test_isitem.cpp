/*
 * Runs the validators and text converters of isitem.h over tables of input, expected return and
 * expected output. Most tests preset their outputs to marker values, so that a function which
 * reports success without storing, or which writes where it must not, is noticed. Several
 * functions edit the text they are given, and those tables also state the text afterwards. The SPI
 * tests read their limits from store properties, so their fixture installs TestProperty as the
 * source before each test and resets the access after it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/isitem.h"
#include "common/storeaccess.h"

namespace {

TEST(Validators, ParseDecimal)
{
  // An empty text counts as 0, and leading zeros stay decimal: "0042" is 42. The largest int
  // passes and one more is refused instead of wrapping. A sign, a trailing blank or a letter
  // refuses the whole text.
  struct Case {
    const char *text;
    int ok;
    int value;
  } cases[] = {
      {"", 1, 0},          {"0", 1, 0},           {"0042", 1, 42},        {"2147483647", 1, 2147483647},
      {"2147483648", 0, 0}, {"99999999999", 0, 0}, {"-1", 0, 0},           {"1 ", 0, 0},
      {"1a", 0, 0},
  };
  for (const Case &c : cases) {
    // No row expects -7, so a success that stored nothing would show.
    int v = -7;
    EXPECT_EQ(ParseDecimal(c.text, &v), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(v, c.value) << c.text;
    }
  }
  // The output pointer may be null when only the check is wanted.
  EXPECT_EQ(ParseDecimal("12", nullptr), 1);
}

TEST(Validators, MonthsDaysAndYears)
{
  int m = 0;
  EXPECT_EQ(MonthFromName("jan", &m), 1);
  EXPECT_EQ(m, 1);
  EXPECT_EQ(MonthFromName("DEC", &m), 1);
  EXPECT_EQ(m, 12);
  // A month is exactly three letters in either case; a longer text is not cut down to fit.
  EXPECT_EQ(MonthFromName("Janu", &m), 0);
  EXPECT_EQ(MonthFromName("", &m), 0);

  // February follows the Gregorian rule: 2000 is a leap year, 1900 is not. A two-digit year works
  // too, 96 being divisible by 4.
  struct Day {
    int d, m, y, ok;
  } days[] = {
      {31, 1, 1999, 1}, {31, 4, 1999, 0}, {30, 4, 1999, 1}, {29, 2, 96, 1},  {29, 2, 1900, 0},
      {29, 2, 2000, 1}, {29, 2, 1999, 0}, {28, 2, 1999, 1}, {0, 1, 1999, 0}, {1, 13, 1999, 0},
      {1, 0, 1999, 0},  {32, 1, 1999, 0},
  };
  for (const Day &c : days)
    EXPECT_EQ(IsValidDayOfMonth(c.d, c.m, c.y), c.ok) << c.d << "/" << c.m << "/" << c.y;

  // Years come in two ranges, 90 to 99 and 1990 to 2038. The refused list holds the neighbours of
  // those limits: 89, 100, 1989 and 2039.
  for (int y : {90, 99, 1990, 2000, 2038})
    EXPECT_EQ(IsValidYear(y), 1) << y;
  for (int y : {89, 100, 1989, 2039, 0, 5})
    EXPECT_EQ(IsValidYear(y), 0) << y;
}

TEST(Validators, SplitAndJoinTimeTexts)
{
  // A part that is absent becomes "00", but one that is present and empty stays empty: "12:" gives
  // minutes "". The seconds take all that is left, colons included. An empty text leaves the three
  // outputs as they were.
  struct Split {
    const char *text, *h, *m, *s;
  } splits[] = {
      {"7", "7", "00", "00"},
      {"7:30", "7", "30", "00"},
      {"7:30:15", "7", "30", "15"},
      {"1:2:3:4", "1", "2", "3:4"},
      {"12:", "12", "", "00"},
      {"", "keep-h", "keep-m", "keep-s"},
  };
  for (const Split &c : splits) {
    CString h = "keep-h", m = "keep-m", s = "keep-s";
    SplitTimeText(c.text, h, m, s);
    EXPECT_EQ(h, c.h) << c.text;
    EXPECT_EQ(m, c.m) << c.text;
    EXPECT_EQ(s, c.s) << c.text;
  }

  // The result is appended to out, which is why it starts as ">". Seconds without minutes would
  // read as minutes, so "00" is put in for them and also written back to m. Without an hour
  // nothing is appended and m stays.
  struct Join {
    const char *h, *m, *s, *out, *mAfter;
  } joins[] = {
      {"9", "", "", ">9", ""},
      {"9", "", "30", ">9:00:30", "00"},
      {"9", "5", "", ">9:5", "5"},
      {"9", "5", "7", ">9:5:7", "5"},
      {"", "5", "7", ">", "5"},
  };
  for (const Join &c : joins) {
    CString m = c.m, out = ">";
    JoinTimeText(c.h, m, c.s, out);
    EXPECT_EQ(out, c.out);
    EXPECT_EQ(m, c.mAfter);
  }
}

TEST(Validators, ParseTime)
{
  // With allow set, the hour may pass 23, as in "24:00" and "100:5". Empty parts count as 0, so
  // ":" is midnight.
  struct Case {
    const char *text;
    int allow, ok, h, m, s;
  } cases[] = {
      {"7", 0, 1, 7, 0, 0},       {"23:59:59", 0, 1, 23, 59, 59}, {"12:", 0, 1, 12, 0, 0},
      {"24:00", 0, 0, 0, 0, 0},   {"24:00", 1, 1, 24, 0, 0},      {"100:5", 1, 1, 100, 5, 0},
      {"12:60", 0, 0, 0, 0, 0},   {"12:00:60", 0, 0, 0, 0, 0},    {"1:2:3:4", 0, 0, 0, 0, 0},
      {"a", 0, 0, 0, 0, 0},       {" 7", 0, 0, 0, 0, 0},          {":", 0, 1, 0, 0, 0},
  };
  for (const Case &c : cases) {
    NxxDateTime t{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    ASSERT_EQ(ParseTime(c.text, &t, c.allow), c.ok) << c.text;
    if (!c.ok)
      continue;
    EXPECT_EQ(t.tm_hour, c.h) << c.text;
    EXPECT_EQ(t.tm_min, c.m) << c.text;
    EXPECT_EQ(t.tm_sec, c.s) << c.text;
    EXPECT_EQ(t.tm_mday, -1) << "the date part is not touched";
  }
  // The seconds of the text are dropped, yet bad minutes still refuse it.
  NxxDateTime t{};
  EXPECT_EQ(ParseTimeNoSeconds("10:20:30", &t, 0), 1);
  EXPECT_EQ(t.tm_sec, 0);
  EXPECT_EQ(t.tm_min, 20);
  EXPECT_EQ(ParseTimeNoSeconds("10:61", &t, 0), 0);

  NxxDateTime a{}, b{};
  ParseTime("10:20:30", &a, 0);
  ParseTime("10:20:31", &b, 0);
  EXPECT_EQ(TimeLess(a, b), 1);
  EXPECT_EQ(TimeLess(b, a), 0);
  EXPECT_EQ(TimeLess(a, a), 0);
  // The hour outweighs the rest: 9:59:59 comes before 10:20:30.
  ParseTime("9:59:59", &b, 0);
  EXPECT_EQ(TimeLess(b, a), 1);
}

TEST(Validators, ParseDates)
{
  // The mdy flag picks the parser for the row. Months are stored from 1, unlike the C library's
  // tm_mon, and the year is stored as written, so 96 stays 96.
  struct Case {
    int mdy;
    const char *text;
    int ok, d, m, y;
  } cases[] = {
      {0, "29-feb-96", 1, 29, 2, 96},     {0, "01-Jan-2038", 1, 1, 1, 2038},
      {0, "29-Feb-1900", 0, 0, 0, 0},     {0, "31-Apr-1999", 0, 0, 0, 0},
      {0, "1-Foo-1999", 0, 0, 0, 0},      {0, "1-Jan", 0, 0, 0, 0},
      {0, "1-Jan-1999-", 0, 0, 0, 0},     {0, "x1-Jan-1999", 0, 0, 0, 0},
      {1, "12/31/1999", 1, 31, 12, 1999}, {1, "02/29/96", 1, 29, 2, 96},
      // A 31st of February is refused: the day is checked against the month.
      {1, "02/31/1999", 0, 0, 0, 0},      {1, "13/01/1999", 0, 0, 0, 0},
      {1, "01/01/1989", 0, 0, 0, 0},      {1, "01/01", 0, 0, 0, 0},
      {1, "1/1/1999/", 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    NxxDateTime t{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    int ok = c.mdy ? ParseDateMDY(c.text, &t) : ParseDateDMonY(c.text, &t);
    ASSERT_EQ(ok, c.ok) << c.text;
    if (!ok)
      continue;
    EXPECT_EQ(t.tm_mday, c.d) << c.text;
    EXPECT_EQ(t.tm_mon, c.m) << c.text;
    EXPECT_EQ(t.tm_year, c.y) << c.text;
    EXPECT_EQ(t.tm_hour, -1) << "the time part is not touched";
  }
  NxxDateTime a{}, b{};
  // Month first: these are the 10th and 11th of May.
  ParseDateMDY("05/10/1999", &a);
  ParseDateMDY("05/11/1999", &b);
  EXPECT_EQ(DateNotAfter(a, b), 1);
  EXPECT_EQ(DateNotAfter(b, a), 0);
  EXPECT_EQ(DateNotAfter(a, a), 1);
  ParseDateMDY("01/01/2000", &b);
  EXPECT_EQ(DateNotAfter(a, b), 1);
  EXPECT_EQ(DateNotAfter(b, a), 0);
}

TEST(Validators, ParseIPv4)
{
  // Leading zeros do not mean octal: "010" is 10. Four parts of at most 255 with single dots
  // between them are required, and nothing may stand before or after.
  struct Case {
    const char *text;
    int ok;
    int parts[4];
  } cases[] = {
      {"10.0.0.1", 1, {10, 0, 0, 1}},
      {"010.000.000.001", 1, {10, 0, 0, 1}},
      {"255.255.255.255", 1, {255, 255, 255, 255}},
      {"10.0.0", 0, {}},
      {"10.0.0.256", 0, {}},
      {"10..0.1", 0, {}},
      {"10.0.0.1 ", 0, {}},
      {" 10.0.0.1", 0, {}},
      {"10.0.0.1.", 0, {}},
      {"10,0.0.1", 0, {}},
      {"99999999999999.0.0.1", 0, {}},
      {"", 0, {}},
  };
  for (const Case &c : cases) {
    int parts[4] = {-1, -1, -1, -1};
    ASSERT_EQ(ParseIPv4(c.text, parts), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(0, std::memcmp(parts, c.parts, sizeof parts)) << c.text;
    }
  }
  int a[4] = {10, 0, 0, 1}, b[4] = {10, 0, 1, 0}, c[4] = {9, 255, 255, 255};
  EXPECT_EQ(AddressNotAfter(a, b), 1);
  EXPECT_EQ(AddressNotAfter(b, a), 0);
  EXPECT_EQ(AddressNotAfter(a, a), 1);
  EXPECT_EQ(AddressNotAfter(c, a), 1);
  EXPECT_EQ(AddressNotAfter(a, c), 0);
}

// Store properties answered from a test table.
const char *g_spiMin = nullptr;
const char *g_spiMax = nullptr;
// Only the name is passed in, so the answers come from the two globals above, which a test may
// change between calls.
const char *TestProperty(const char *name)
{
  if (std::strcmp(name, "IPSEC_SPI_alloc_min") == 0)
    return g_spiMin;
  if (std::strcmp(name, "IPSEC_SPI_alloc_max") == 0)
    return g_spiMax;
  return nullptr;
}

class SpiTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxStoreAccess a{};
    a.property = TestProperty;
    NxSetStoreAccess(a);
    // The globals outlive a test, so limits set by an earlier one are cleared here.
    g_spiMin = g_spiMax = nullptr;
  }
  void TearDown() override { NxResetStoreAccess(); }
};

TEST_F(SpiTest, HexSpiTextsAndRanges)
{
  // The fixed range is 0x100 to 0xFFFF. A hex number is rewritten with a small "0x" and no leading
  // zeros even when its value is refused, so "0x0" ends as "0x". Text that is not prefixed hex
  // stays as it was.
  struct Case {
    const char *text;
    int store;
    int ok;
    const char *after;
  } cases[] = {
      {"0x0ff1", 0, 1, "0xff1"},   {"0XFFFF", 0, 1, "0xFFFF"},  {"0x100", 0, 1, "0x100"},
      {"0xFF", 0, 0, "0xFF"},       {"0x10000", 0, 0, "0x10000"}, {"0x0", 0, 0, "0x"},
      {"0x", 0, 0, "0x"},           {"0x00000000000000001000", 0, 1, "0x1000"},
      {"0x123456789abcdef", 0, 0, "0x123456789abcdef"},
      {"ff12", 0, 0, "ff12"},       {"0xfg", 0, 0, "0xfg"},     {"", 0, 0, ""},
  };
  for (const Case &c : cases) {
    CString t = c.text;
    EXPECT_EQ(ParseHexSpi(t, c.store), c.ok) << c.text;
    EXPECT_EQ(t, c.after) << c.text;
  }

  // The store's range narrows the fixed one; empty properties are the defaults.
  g_spiMin = "200";
  g_spiMax = "2ff";
  // The property texts are hex without a prefix: "200" and "2ff" admit 0x200 to 0x2ff, both ends
  // included. With store 0 they are ignored, so 0x1ff passes.
  struct Range {
    unsigned long value;
    int store, ok;
  } ranges[] = {
      {0x1ff, 1, 0}, {0x200, 1, 1}, {0x2ff, 1, 1}, {0x300, 1, 0}, {0x1ff, 0, 1}, {0xff, 0, 0},
  };
  for (const Range &r : ranges)
    EXPECT_EQ(IsValidSpi(r.value, r.store), r.ok) << std::hex << r.value << " store " << r.store;
  g_spiMin = "";
  g_spiMax = nullptr;
  EXPECT_EQ(IsValidSpi(0x100, 1), 1);
  EXPECT_EQ(IsValidSpi(0xFFFF, 1), 1);
  CString t = "0x0300";
  g_spiMax = "2ff";
  // 0x300 is above the store's 2ff and refused, but the text has already been tidied.
  EXPECT_EQ(ParseHexSpi(t, 1), 0);
  EXPECT_EQ(t, "0x300");
}

TEST(Validators, HexTextsAndDateYears)
{
  // The prefix is cut off only when the rest is hex; a refused text keeps it. No digits at all is
  // still accepted.
  struct Hex {
    const char *text;
    int ok;
    const char *after;
  } hex[] = {
      {"0XaBc", 1, "aBc"}, {"0x12", 1, "12"}, {"ff", 1, "ff"}, {"", 1, ""},
      {"0x", 1, ""},       {"0xg", 0, "0xg"}, {"x12", 0, "x12"}, {"1 2", 0, "1 2"},
  };
  for (const Hex &c : hex) {
    CString t = c.text;
    EXPECT_EQ(IsHexText(t), c.ok) << c.text;
    EXPECT_EQ(t, c.after) << c.text;
  }

  // Years 1999 and 2001 show the two forms kept: two digits for the 1900s, four for the 2000s. For
  // two-digit input the turn lies between 39, which becomes 2039, and 40, which stays. Day and
  // month need two digits each.
  struct Year {
    const char *text;
    int ok;
    const char *after;
  } years[] = {
      {"01-02-1999", 1, "01-02-99"}, {"01-02-2001", 1, "01-02-2001"}, {"01-02-05", 1, "01-02-2005"},
      {"01-02-39", 1, "01-02-2039"}, {"01-02-40", 1, "01-02-40"},     {"01-02-99", 1, "01-02-99"},
      {"1-2-99", 0, "1-2-99"},       {"", 0, ""},
  };
  for (const Year &c : years) {
    CString t = c.text;
    EXPECT_EQ(NormalizeDateYear(t), c.ok) << c.text;
    EXPECT_EQ(t, c.after) << c.text;
  }
}

}  // namespace
