// The log grid's parts on their own: the field-value classes, the columns
// built from a "fields" set (with the defaults written back into it), the
// border hit test and drag, text shortening, export lines, and cells drawn
// through the recording DC.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "auditra/cellobj.h"
#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "auditra/valueobjs.h"
#include "common/nxbaseobj.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/recordingdc.h"

namespace {

class LayoutTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxQtEnsureApplication();
    AuditraInstallResources();
  }
  void TearDown() override
  {
    for (NxSet *s : m_sets)
      nxset_release(s);
  }
  // The reader wants a line break between "(" and a set's first key.
  NxSet *Parse(const std::string &written)
  {
    std::string text;
    for (size_t i = 0; i < written.size(); ++i) {
      text += written[i];
      size_t next = written.find_first_not_of(' ', i + 1);
      if (written[i] == '(' && next != std::string::npos && written[next] == ':')
        text += '\n';
    }
    NxSet *s = nxset_from_string(text.c_str());
    EXPECT_NE(nullptr, s) << text;
    if (s) {
      nxset_addref(s);
      m_sets.push_back(s);
    }
    return s;
  }
  // The fields set of text, laid out without a record client.
  std::unique_ptr<CAuditraColumnLayout> Layout(const std::string &fields)
  {
    m_fields = Parse(fields);
    return std::make_unique<CAuditraColumnLayout>(m_fields, nullptr);
  }
  std::string Attr(NxSet *set, const char *key)
  {
    NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
    return v ? v->Name().Text() : "<absent>";
  }
  std::string Export(CAuditraColumnLayout &layout, NxSet *record)
  {
    FILE *f = tmpfile();
    layout.WriteRowText(f, record);
    long n = ftell(f);
    rewind(f);
    std::string out(size_t(n), '\0');
    EXPECT_EQ(size_t(n), fread(out.data(), 1, size_t(n), f));
    fclose(f);
    return out;
  }

  NxSet *m_fields = nullptr;
  std::vector<NxSet *> m_sets;
};

TEST_F(LayoutTest, ValueTypesPickTheirClassAndUnknownOnesAPlainMenuObject)
{
  struct Case {
    const char *set;
    const char *cls;
  } cases[] = {
      {"(ACCEPT)", "CAuditraAcceptMenuObj"},
      {"(mine :type (accept))", "CAuditraAcceptMenuObj"},
      {"(nx)", "CAuditraFirewallMenuObj"},
      {"(x :type (QD))", "CAuditraQuaydamMenuObj"},
      {"(inbound)", "CAuditraInboundMenuObj"},
      {"(keyinst)", "CAuditraKeyinstMenuObj"},
      {"(empty)", "CAuditraEmptyMenuObj"},
      {"(strange)", "CNxMenuObj"},
      {"(log :type (nothing-known))", "CNxMenuObj"},
  };
  for (const Case &c : cases) {
    CNxMenuObj *o = CreateValueObject(Parse(c.set));
    ASSERT_NE(nullptr, o) << c.set;
    EXPECT_STREQ(c.cls, o->GetRuntimeClass()->m_lpszClassName) << c.set;
    delete o;
  }
  CNxMenuObj *none = CreateValueObject(nullptr);
  ASSERT_NE(nullptr, none);
  delete none;
}

TEST_F(LayoutTest, ColumnsComeFromFieldsAndWriteTheirDefaultsBack)
{
  auto layout = Layout("(fields"
                       " :num (:text-rid (180) :long-text-rid (220) :screen_width (70) :screen_width_default (70)"
                       "       :selection_type (range) :icon-name (symbol-num))"
                       " :gone (:active (2))"
                       " :Origin (:active (0) :text-rid (176))"
                       " :action (:selection_type (enum) :cell_type (icon)"
                       "          :selection_enum_vals (:accept (:text-rid (41576)) :drop (:text-rid (41577)))"
                       "          :cell_enum_vals (:accept (:text-rid (41576))))"
                       " :rule (:cell_type (Icon) :screen_width (wide)))");
  ASSERT_EQ(4, layout->GetColumnCount());  // "gone" is no column at all
  EXPECT_EQ(-1, layout->FindColumn("gone"));
  EXPECT_EQ(1, layout->FindColumn("ORIGIN"));
  EXPECT_STREQ("origin", layout->GetColumn(1)->GetFieldName());

  // Titles: short from text-rid, long from long-text-rid, else the short one or the name.
  EXPECT_STREQ("No.", layout->GetColumn(0)->GetTitle());
  EXPECT_STREQ("Number", layout->GetLongTitleAt(0));
  EXPECT_STREQ("Origin", layout->GetLongTitleAt(1));
  EXPECT_STREQ("action", layout->GetLongTitleAt(2));
  EXPECT_EQ(nullptr, layout->GetLongTitleAt(4));

  // Given keys stay; missing ones are written at setup or first use.
  NxSet *num = m_fields->Find(NxAtom("num"));
  NxSet *action = m_fields->Find(NxAtom("action"));
  EXPECT_EQ("symbol-num", Attr(num, "icon-name"));
  EXPECT_EQ("range", Attr(num, "selection_type"));
  EXPECT_EQ("symbol-host", Attr(action, "icon-name"));
  EXPECT_EQ("not-implemented", Attr(m_fields->Find(NxAtom("rule")), "selection_type"));
  EXPECT_EQ("<absent>", Attr(action, "screen_width"));
  EXPECT_EQ("<absent>", Attr(action, "active"));
  EXPECT_EQ(70 + 100 + 0, layout->TotalWidth());  // origin hidden; "wide" counts as 0
  EXPECT_EQ("100", Attr(action, "screen_width"));
  EXPECT_EQ("1", Attr(action, "active"));
  EXPECT_EQ(100, layout->GetDefaultWidth(2));
  EXPECT_EQ("100", Attr(action, "screen_width_default"));
  EXPECT_EQ("0", Attr(m_fields->Find(NxAtom("Origin")), "active"));
  EXPECT_EQ("<absent>", Attr(m_fields->Find(NxAtom("gone")), "screen_width"));

  // Cells by exact cell_type; enumerated values only for enum kinds.
  EXPECT_STREQ("CCellTextObject", layout->GetColumn(0)->GetCell()->GetRuntimeClass()->m_lpszClassName);
  EXPECT_STREQ("CCellIconObject", layout->GetColumn(2)->GetCell()->GetRuntimeClass()->m_lpszClassName);
  EXPECT_STREQ("CCellTextObject", layout->GetColumn(3)->GetCell()->GetRuntimeClass()->m_lpszClassName);
  ASSERT_EQ(2u, layout->GetColumn(2)->GetEnumValues().size());
  EXPECT_STREQ("drop", layout->GetColumn(2)->GetEnumValues()[1]->GetName());
  EXPECT_STREQ("CAuditraDropMenuObj", layout->GetColumn(2)->GetEnumValues()[1]->GetRuntimeClass()->m_lpszClassName);
  EXPECT_TRUE(layout->GetColumn(0)->GetEnumValues().empty());
  // The cell's values give their list symbols.
  EXPECT_EQ("true", Attr(action->Find(NxAtom("cell_enum_vals"))->Find(NxAtom("accept")), "get_symbol_for_list"));

  // Widths and visibility go into the sets; a width forgets the measured characters.
  layout->GetColumn(0)->m_widthInChars = 11;
  EXPECT_TRUE(layout->SetColumnWidth(nullptr, 0, 123));
  EXPECT_EQ("123", Attr(num, "screen_width"));
  EXPECT_EQ(-1, layout->GetColumn(0)->m_widthInChars);
  EXPECT_TRUE(layout->ResetColumnWidth(nullptr, 0));
  EXPECT_EQ("70", Attr(num, "screen_width"));
  EXPECT_TRUE(layout->ShowColumn(1, true, nullptr));
  EXPECT_EQ("1", Attr(m_fields->Find(NxAtom("Origin")), "active"));
  EXPECT_FALSE(layout->ShowColumn(9, true, nullptr));
  EXPECT_FALSE(layout->SetColumnWidth(nullptr, 9, 5));
}

TEST_F(LayoutTest, BorderHitTest)
{
  // Borders at 100, 112 (hidden column between), 212.
  auto layout = Layout("(fields :a (:screen_width (100)) :b (:screen_width (12)) :h (:active (0))"
                       " :c (:screen_width (100)))");
  struct Case {
    int x, y, index, left;
  } cases[] = {
      {95, 10, 0, 0},      // 5 left of the first border
      {91, 10, -1, 0},     // 9 left: outside the zone, inside column a
      {104, 10, 1, 100},   // 4 right of the first, 8 left of the second: the second
      {103, 10, 0, 0},     // 3 right of the first, 9 left of the second: the first
      {100, 10, 0, 0},     // on the border
      {207, 10, 3, 112},   // the hidden column counts in the index
      {217, 10, 3, 112},   // 5 right of the last border
      {221, 10, -1, 0},    // 9 right of it
      {50, 10, -1, 0},
      {95, 0, -1, 0},      // y = 0 and y = 23 are outside the header
      {95, 23, -1, 0},
      {95, 22, 0, 0},
  };
  for (const Case &c : cases) {
    int left = -7;
    EXPECT_EQ(c.index, layout->HitTestBorder(c.x, c.y, &left)) << c.x << "," << c.y;
    if (c.index >= 0) {
      EXPECT_EQ(c.left, left) << c.x;
    }
  }
  // A pointer 5 right of a border between two wide columns grabs it.
  auto wide = Layout("(fields :a (:screen_width (100)) :b (:screen_width (100)))");
  EXPECT_EQ(0, wide->HitTestBorder(105, 5, nullptr));
  EXPECT_EQ(0, wide->HitTestBorder(95, 5, nullptr));
  // The column under x: strictly inside its band, borders belong to neither.
  int index = -5;
  EXPECT_EQ(wide->GetColumn(1), wide->ColumnAtX(150, &index));
  EXPECT_EQ(1, index);
  EXPECT_EQ(nullptr, wide->ColumnAtX(100, &index));
  EXPECT_EQ(-1, index);
}

TEST_F(LayoutTest, DraggingABorderWritesTheWidthAtOnceAndClampsAtZero)
{
  auto layout = Layout("(fields :a (:screen_width (100)) :b (:screen_width (50)))");
  EXPECT_FALSE(layout->OnSetCursor());
  EXPECT_TRUE(layout->OnMouseMove(nullptr, 146, 10));  // over b's border
  EXPECT_EQ(1, layout->DragState());
  EXPECT_TRUE(layout->OnSetCursor());
  EXPECT_FALSE(layout->OnMouseMove(nullptr, 120, 10));
  EXPECT_EQ(0, layout->DragState());
  EXPECT_FALSE(layout->OnLButtonDown(nullptr, 120, 10));

  ASSERT_TRUE(layout->OnLButtonDown(nullptr, 148, 10));
  EXPECT_EQ(2, layout->DragState());
  EXPECT_TRUE(layout->OnMouseMove(nullptr, 180, 300));  // y no longer matters
  EXPECT_EQ("80", Attr(m_fields->Find(NxAtom("b")), "screen_width"));
  EXPECT_TRUE(layout->OnMouseMove(nullptr, 40, 10));  // left of the column's left edge
  EXPECT_EQ("0", Attr(m_fields->Find(NxAtom("b")), "screen_width"));
  EXPECT_TRUE(layout->OnLButtonUp(nullptr, 40, 10));
  EXPECT_EQ(0, layout->DragState());
  EXPECT_FALSE(layout->OnLButtonUp(nullptr, 40, 10));
  EXPECT_EQ("100", Attr(m_fields->Find(NxAtom("a")), "screen_width"));
}

TEST_F(LayoutTest, FitTextToWidthHalvesToTheLongestPrefix)
{
  CRecordingDC dc;  // 6 pixels a character: ".." is 12
  struct Case {
    const char *text;
    int width;
    const char *fitted;
  } cases[] = {
      {"abcdef", 37, "abcdef"},  // 36 < 37: whole
      {"abcdef", 36, "abcd.."},  // not less: 24 left for the prefix
      {"abcdef", 35, "abc.."},
      {"abcdef", 12, ".."},
      {"abcdef", 11, ""},
      {"a", 12, "a"},
      {"ab", 12, ".."},
      {"", 0, ""},
      {"abcdefghijklmnopqrstuvwxyz0123456789", 100, "abcdefghijklmn.."},
  };
  for (const Case &c : cases)
    EXPECT_STREQ(c.fitted, FitTextToWidth(&dc, c.text, c.width).GetString()) << c.text << " " << c.width;
}

TEST_F(LayoutTest, ExportLinesQuoteEveryShownFieldAndDoubleInnerQuotes)
{
  auto layout = Layout("(fields :src () :hidden (:active (0)) :service () :info ()"
                       " :action (:cell_type (icon) :cell_enum_vals (:accept (:text-rid (41576))))"
                       " :iface (:cell_type (text_icon)))");
  NxSet *record = Parse("(r :src (a) :hidden (secret) :info (\"b c\") :action (accept)"
                        " :iface (:text_val (le0) :icon_val (inbound)))");
  // CR LF ends each line, for the tools that read exports.
  EXPECT_EQ("\"a\"  \"\"  \"b c\"  \"accept\"  \"le0\"  \r\n", Export(*layout, record));
  NxSet *quoted = Parse("(r :info (x))");
  SetAttrString(quoted, NxAtom("src"), "say \"hi\"");
  EXPECT_EQ("\"say \"\"hi\"\"\"  \"\"  \"x\"  \"\"  \"\"  \r\n", Export(*layout, quoted));
  // Nothing of one record stays for the next: missing fields export empty.
  EXPECT_EQ("\"\"  \"\"  \"\"  \"\"  \"\"  \r\n", Export(*layout, nullptr));
}

TEST_F(LayoutTest, IconCellsDrawTheValueSymbolAndFallBackToTheRawText)
{
  auto layout = Layout("(fields"
                       " :action (:cell_type (icon) :cell_enum_vals ("
                       "    :accept (:text-rid (41576) :icon-name (icon_accept))"
                       "    :drop (:text-rid (41577) :icon-name (icon-drop))))"
                       " :iface (:cell_type (text_icon) :cell_enum_vals (:inbound (:icon-name (icon_if_in)))))");
  CCellObject *icon = layout->GetColumn(0)->GetCell();
  CCellObject *textIcon = layout->GetColumn(1)->GetCell();
  CRect cell(0, 0, 120, 20);
  struct Case {
    CCellObject *cell;
    const char *record;
    bool printing;
    const char *picture;  // "" for none
    const char *text;
  } cases[] = {
      {icon, "(r :action (ACCEPT))", false, "symbol_accept", "accept"},  // display name, any case
      {icon, "(r :action (drop))", false, "symbol_drop", "drop"},       // a hyphen stands for '_'
      {icon, "(r :action (drop))", true, "symbol_drop_mono", "drop"},  // one-bit on a printer
      {icon, "(r :action (bounce))", false, "", "bounce"},               // no such value: the raw text
      {textIcon, "(r :iface (:text_val (le0) :icon_val (INBOUND)))", false, "symbol_if_in", "le0"},
      {textIcon, "(r :iface (:text_val (le0) :icon_val ()))", false, "", "le0"},
      {textIcon, "(r :iface (:text_val (le1)))", false, "", "le1"},
  };
  for (const Case &c : cases) {
    CRecordingDC dc(160, 20);
    dc.SetPrinting(c.printing);
    c.cell->SetValue(Parse(c.record));
    c.cell->SetTextColor(RGB(0, 0, 128));
    c.cell->SetSelected(false);
    c.cell->Draw(&dc, &cell);
    std::vector<CString> pictures = dc.PictureNames();
    if (*c.picture) {
      ASSERT_EQ(1u, pictures.size()) << c.record;
      EXPECT_STRCASEEQ(c.picture, pictures[0].GetString()) << c.record;
    } else {
      EXPECT_TRUE(pictures.empty()) << c.record;
    }
    std::string texts;
    for (const NxDcOp &op : dc.Texts())
      texts += op.text.GetString();
    EXPECT_EQ(c.text, texts) << c.record;
  }
  // An export of the icon cell writes the raw value, not the display name.
  FILE *f = tmpfile();
  icon->SetValue(Parse("(r :action (ACCEPT))"));
  icon->WriteText(f);
  rewind(f);
  char buf[32] = {};
  ASSERT_NE(nullptr, fgets(buf, sizeof buf, f));
  fclose(f);
  EXPECT_STREQ("\"ACCEPT\"  ", buf);
}

TEST_F(LayoutTest, AnEmptyCellIsFilledWithTheRowBackground)
{
  auto layout = Layout("(fields :src ())");
  CCellObject *cell = layout->GetColumn(0)->GetCell();
  CRect r(0, 0, 80, 20);
  // The row painter sets the DC's background (the highlight on a selected row).
  for (COLORREF background : {RGB(255, 255, 255), GetSysColor(COLOR_HIGHLIGHT), RGB(10, 200, 30)}) {
    CRecordingDC dc(80, 20, RGB(1, 2, 3));
    dc.SetBkColor(background);
    cell->SetValue(Parse("(r :src (stale))"));
    cell->SetValue(Parse("(r :dst (x))"));  // no such field: the text is emptied, not kept
    cell->Draw(&dc, &r);
    EXPECT_EQ(background, dc.GetPixel(40, 10));
    for (const NxDcOp &op : dc.Texts())
      EXPECT_TRUE(op.text.IsEmpty()) << op.text.GetString();
  }
}

}  // namespace
