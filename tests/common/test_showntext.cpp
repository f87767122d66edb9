// How much of a long text read from a file is measured and drawn: one line
// up to a bound, cut before a whole character with "..." after it; a
// many-line text up to a number of lines, the last one kept "..." when more
// follow. Items drawn through NxDrawItem measure and draw no more.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxdraw.h"
#include "common/showntext.h"
#include "platform/core/strtable.h"
#include "platform/test/recordingdc.h"

namespace {

const std::string kBound(size_t(kNxShownLineBytes), 'a');

TEST(ShownText, ALineIsShownWholeUpToTheBoundAndCutWithDotsPastIt)
{
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  struct Case {
    const char *name;
    std::string text, shown;
  } cases[] = {
      {"empty", "", ""},
      {"short", "Staff browse the web", "Staff browse the web"},
      {"at the bound", kBound, kBound},
      {"one past", kBound + "b", kBound + "..."},
      {"megabytes", std::string(size_t(4) << 20, 'x'), std::string(size_t(kNxShownLineBytes), 'x') + "..."},
      // The bound falls inside the euro sign: the cut goes before it.
      {"a character across the bound", std::string(size_t(kNxShownLineBytes) - 1, 'a') + euro + "tail",
       std::string(size_t(kNxShownLineBytes) - 1, 'a') + "..."},
      {"a character ending at the bound", std::string(size_t(kNxShownLineBytes) - 3, 'a') + euro + "tail",
       std::string(size_t(kNxShownLineBytes) - 3, 'a') + euro + "..."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(std::string(NxShownLine(std::string_view(c.text)).GetString()), c.shown);
    EXPECT_EQ(std::string(NxShownLine(c.text.c_str()).GetString()), c.shown);
  }
  EXPECT_EQ(std::string(NxShownLine(static_cast<const char *>(nullptr)).GetString()), "");
}

TEST(ShownText, ManyLinesAreShownUpToTheirNumberAndTheLastKeptSaysMoreFollow)
{
  auto lines = [](const std::string &text, int most) {
    std::vector<std::string> out;
    for (const CString &line : NxShownLines(text, ';', most))
      out.emplace_back(line.GetString());
    return out;
  };
  using V = std::vector<std::string>;
  EXPECT_EQ(lines("", 3), V{""});
  EXPECT_EQ(lines("a;b", 3), (V{"a", "b"}));
  EXPECT_EQ(lines("a;;b;", 4), (V{"a", "", "b", ""}));
  EXPECT_EQ(lines("a;b;c", 3), (V{"a", "b", "c"})) << "exactly as many as shown";
  EXPECT_EQ(lines("a;b;c;d", 3), (V{"a", "b", "..."}));
  EXPECT_EQ(lines("a;" + kBound + "b;c", 3), (V{"a", kBound + "...", "c"}));
  std::string many;
  for (int i = 0; i < 100000; ++i)
    many += "Staff browse the web;";
  V shown = lines(many, 256);
  ASSERT_EQ(shown.size(), 256u);
  EXPECT_EQ(shown[0], "Staff browse the web");
  EXPECT_EQ(shown[254], "Staff browse the web");
  EXPECT_EQ(shown[255], "...");
}

// What a multi-line edit is given of a text: its shown lines joined by the
// edit's line break, and whether that is less than the whole text.
TEST(ShownText, AnEditGetsTheShownLinesAndLearnsWhetherTheyAreTheWholeText)
{
  struct Case {
    const char *name;
    std::string text;
    char separator;
    int most;
    std::string shown;
    bool cut;
  } cases[] = {
      {"empty", "", ';', 3, "", false},
      {"one line", "Staff browse the web", ';', 3, "Staff browse the web", false},
      {"parts", "a;;b;", ';', 4, "a\r\n\r\nb\r\n", false},
      {"as many lines as shown", "a;b;c", ';', 3, "a\r\nb\r\nc", false},
      {"more lines", "a;b;c;d", ';', 3, "a\r\nb\r\n...", true},
      {"a line at the bound", kBound, ';', 3, kBound, false},
      {"a longer line", "a;" + kBound + "b", ';', 3, "a\r\n" + kBound + "...", true},
      // Lines with their own line breaks: a "\r" before the "\n" is part of the break.
      {"CR LF lines", "one\r\ntwo\r\n", '\n', 5, "one\r\ntwo\r\n", false},
      {"LF lines", "one\ntwo", '\n', 5, "one\r\ntwo", false},
      {"a cut CR LF line", kBound + "b\r\nend", '\n', 5, kBound + "...\r\nend", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool cut = !c.cut;
    EXPECT_EQ(std::string(NxShownEditText(c.text, c.separator, c.most, &cut).GetString()), c.shown);
    EXPECT_EQ(cut, c.cut);
    bool linesCut = !c.cut;
    NxShownLines(c.text, c.separator, c.most, &linesCut);
    EXPECT_EQ(linesCut, c.cut);
  }
  // Megabytes on many lines: the edit gets what a cell would show.
  std::string many;
  for (int i = 0; i < 20000; ++i)
    many += std::string(3000, 'x') + ";";
  bool cut = false;
  CString shown = NxShownEditText(many, ';', 256, &cut);
  EXPECT_TRUE(cut);
  EXPECT_EQ(shown.GetLength(), 255 * (kNxShownLineBytes + 3 + 2) + 3);
}

// What a person edits of a long text: the lines an edit is shown, without a
// mark: only bytes of the text, so that nothing the display adds can be
// stored as part of it; and whether that is less than the whole text.
TEST(ShownText, AnEditedStartHoldsOnlyBytesOfTheText)
{
  const std::string euro = "\xE2\x82\xAC";
  struct Case {
    const char *name;
    std::string text;
    int most;
    std::string start;
    bool cut;
  } cases[] = {
      {"empty", "", 3, "", false},
      {"parts", "a;;b;", 4, "a\r\n\r\nb\r\n", false},
      {"as many lines as there is room for", "a;b;c", 3, "a\r\nb\r\nc", false},
      // Where a display gives two lines and "...", the edit gets three lines.
      {"more lines", "a;b;c;d", 3, "a\r\nb\r\nc", true},
      {"an empty line past the room", "a;b;c;", 3, "a\r\nb\r\nc", true},
      {"a line at the bound", kBound, 3, kBound, false},
      {"a longer line", "a;" + kBound + "b;c", 3, "a\r\n" + kBound + "\r\nc", true},
      {"a character across the bound", std::string(size_t(kNxShownLineBytes) - 1, 'a') + euro, 3,
       std::string(size_t(kNxShownLineBytes) - 1, 'a'), true},
      {"a megabyte on one line", std::string(size_t(1) << 20, 'w'), 3, std::string(size_t(kNxShownLineBytes), 'w'), true},
      {"no room", "a", 0, "", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    bool cut = !c.cut;
    EXPECT_EQ(std::string(NxEditableStart(c.text, ';', c.most, &cut).GetString()), c.start);
    EXPECT_EQ(cut, c.cut);
  }
}

// An object's name of megabytes (a file may hold one) is measured and drawn
// by its shown part.
TEST(ShownText, AnItemOfALongNameMeasuresAndDrawsItsShownPart)
{
  NxDrawCleanup();
  const std::string name = std::string(size_t(1) << 20, 'n');
  const std::string shown = std::string(size_t(kNxShownLineBytes), 'n') + "...";
  CRecordingDC dc;
  CRect rect(0, 0, 200, 20);
  NxDrawItem(&dc, &rect, RGB(0, 0, 0), nullptr, name.c_str(), NXDRAW_NO_SYMBOL, nullptr, 8, RGB(0, 0, 0));
  auto texts = dc.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(std::string(texts[0].text.GetString()), shown);
  for (const NxDcOp &op : dc.Ops())
    EXPECT_LE(op.text.GetLength(), int(shown.size())) << "nothing measures the whole name";
  EXPECT_EQ(NxDrawTextExtent(&dc, name.c_str(), nullptr), NxDrawTextExtent(&dc, shown.c_str(), nullptr));
}

}  // namespace
