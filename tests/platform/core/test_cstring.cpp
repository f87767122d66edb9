/*
 * Checks CString formatting, searching, slicing and buffer access, then text lookup through the
 * string tables. The tables are shared by the whole program, so that test clears them before
 * adding its own and again at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/cstring.h"
#include "platform/core/strtable.h"

TEST(CStringTest, FormatGrowsPastSmallBuffers) {
  CString s;
  std::string big(1000, 'q');
  s.Format("%s-%d", big.c_str(), 7);
  EXPECT_EQ(1002, s.GetLength());
  EXPECT_EQ(big + "-7", std::string(s));
  s.AppendFormat("%03d", 5);
  EXPECT_EQ("-7005", std::string(s.Right(5)));
}

TEST(CStringTest, SlicingFindingAndCaseAreBounded) {
  CString s("Hello##World##x");
  EXPECT_EQ(5, s.Find("##"));
  // The search from 6 starts on the second # of the first pair, so it skips that pair and finds
  // the next at 12.
  EXPECT_EQ(12, s.Find("##", 6));
  EXPECT_EQ(-1, s.Find("##", 99));
  EXPECT_EQ("Hello", s.Left(5));
  EXPECT_EQ("World##x", s.Mid(7));
  EXPECT_EQ("", s.Mid(50));
  EXPECT_EQ("", s.Left(-3));
  EXPECT_EQ(s, s.Right(100));
  EXPECT_EQ(0, CString("VANTREL").CompareNoCase("Vantrel"));
  // Ignoring case, a sorts before B; a plain byte comparison would put it after.
  EXPECT_LT(CString("a").CompareNoCase("B"), 0);
  CString t("  pad \t");
  t.Trim();
  EXPECT_EQ("pad", t);
  EXPECT_EQ(2, s.Replace("##", "/"));
  EXPECT_EQ("Hello/World/x", s);
}

TEST(CStringTest, GetBufferAndReleaseBufferCutAtNul) {
  CString s;
  char *p = s.GetBuffer(10);
  strcpy(p, "abc");
  s.ReleaseBuffer();
  EXPECT_EQ(3, s.GetLength());
}

TEST(StringTable, LoadAndFormatTexts) {
  static const NxStringResource table[] = {{256, "Unable to open file: %1"}, {110, "Server is disconnected !"}};
  NxClearStringTables();
  NxAddStringTable(table, 2);
  CString s;
  EXPECT_TRUE(s.LoadString(110));
  EXPECT_EQ("Server is disconnected !", s);
  // A failed load also empties the string, so the text of 110 does not linger.
  EXPECT_FALSE(s.LoadString(999));
  EXPECT_TRUE(s.IsEmpty());
  AfxFormatString1(s, 256, "a%1b");  // an argument is not expanded again
  EXPECT_EQ("Unable to open file: a%1b", s);
  EXPECT_EQ("50%", NxFormatText("50%", "x"));
  NxClearStringTables();
}
