/*
 * Checks the colour table in both directions, the two pseudo colours that follow the system
 * colours, the palette of offered colours and the combo box that lists and draws them. One test
 * also reads data files from the source tree and looks up every colour name it collects from them.
 * System colours are shared by the whole program, so the tests that change them save the old
 * values first and set them again at the end.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <strings.h>
#include <vector>

#include "common/nxcolor.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/qt/dialog.h"
#include "platform/test/recordingdc.h"

namespace {

TEST(NxColor, NamesToIndexesIgnoringCase)
{
  // The table is built before its size is asked for. Its 737 entries have the indexes 0 to 736,
  // the last being "gray100".
  CNxColorTable::Build();
  EXPECT_EQ(CNxColorTable::GetCount(), 737);
  // An unknown, empty or null name gives the foreground index instead of an error. Spelling
  // variants count only if they are in the table: "grey0" is, "grey100" and "dark grey" are not.
  struct Case {
    const char *name;
    int index;
  } cases[] = {
      {"black", 40}, {"BLACK", 40}, {"Black", 40},
      {"Foreground", NX_COLOR_FOREGROUND}, {"foreground", NX_COLOR_FOREGROUND}, {"FOREGROUND", NX_COLOR_FOREGROUND},
      {"Background", NX_COLOR_BACKGROUND}, {"background", NX_COLOR_BACKGROUND},
      {"grey100", NX_COLOR_FOREGROUND}, {"", NX_COLOR_FOREGROUND}, {nullptr, NX_COLOR_FOREGROUND},
      {"no such colour", NX_COLOR_FOREGROUND}, {"dark grey", NX_COLOR_FOREGROUND},
      {"light green", NX_COLOR_FOREGROUND}, {"snow", 0}, {"thistle", 223}, {"snow1", 224},
      {"gray0", 536}, {"grey0", 537}, {"gray100", 736},
  };
  for (const Case &c : cases)
    EXPECT_EQ(ColorIndexFromName(c.name), c.index) << (c.name ? c.name : "(null)");

  // Colours from the table carry the PALETTERGB marker in their high byte, so they do not equal a
  // plain RGB of the same parts. The values are the table's own: "Dark Green" is 128, 128, 0.
  EXPECT_EQ(ColorFromName("Dark Green"), PALETTERGB(128, 128, 0));
  EXPECT_EQ(ColorFromName("darkorchid"), PALETTERGB(128, 0, 128));
  EXPECT_EQ(ColorFromName("gray50"), PALETTERGB(127, 127, 127));
  EXPECT_EQ(ColorFromName("gray10"), PALETTERGB(26, 26, 26));
  EXPECT_EQ(ColorFromName("navy blue"), PALETTERGB(0, 0, 128));
  // The way back gives the table's spelling, not the caller's.
  EXPECT_STREQ(ColorNameFromIndex(ColorIndexFromName("Navy Blue")), "navy blue");
  EXPECT_STREQ(ColorNameFromIndex(NX_COLOR_FOREGROUND), "Foreground");
  EXPECT_STREQ(ColorNameFromIndex(NX_COLOR_BACKGROUND), "Background");
  EXPECT_STREQ(ColorNameFromIndex(-5), "Foreground") << "an index from nowhere is the foreground";
}

TEST(NxColor, PseudoColoursFollowTheSystem)
{
  const int indexes[] = {COLOR_WINDOWTEXT, COLOR_WINDOW};
  // Kept so that the real system colours can be set again at the end of the test.
  const COLORREF before[] = {GetSysColor(COLOR_WINDOWTEXT), GetSysColor(COLOR_WINDOW)};
  const COLORREF now[] = {RGB(1, 2, 3), RGB(250, 240, 230)};
  SetSysColors(2, indexes, now);
  // The system colour is looked up at the time of the call, and an unknown name gets the same
  // value as the foreground.
  EXPECT_EQ(ColorFromIndex(NX_COLOR_FOREGROUND), RGB(1, 2, 3));
  EXPECT_EQ(ColorFromName("background"), RGB(250, 240, 230));
  EXPECT_EQ(ColorFromName("unknown"), RGB(1, 2, 3));

  CPalette palette;
  ASSERT_TRUE(CreateOfferedColorPalette(&palette));
  // One entry for each offered name, in the same order: entry 0 is the foreground.
  ASSERT_EQ(palette.GetEntryCount(), 17);
  PALETTEENTRY e[17];
  ASSERT_EQ(palette.GetPaletteEntries(0, 17, e), 17u);
  EXPECT_EQ(RGB(e[0].peRed, e[0].peGreen, e[0].peBlue), RGB(1, 2, 3)) << "foreground as it is now";
  EXPECT_EQ(RGB(e[2].peRed, e[2].peGreen, e[2].peBlue), RGB(0, 0, 128));
  EXPECT_EQ(e[2].peFlags, 0);
  SetSysColors(2, indexes, before);

  const char *const *offered = GetOfferedColorNames();
  int n = 0;
  // The list has no count of its own and ends with a null pointer.
  while (offered[n])
    ++n;
  EXPECT_EQ(n, 17);
  EXPECT_STREQ(offered[16], "black");
}

// The colour names a set holds: an object's `color` and the values of a
// selection's `colors` (a record's colour by its action or type).
void CollectColourNames(NxSet *set, bool inColours, std::vector<std::string> &out)
{
  // A null set skips the loop, so callers need not check. The walk goes down through the whole
  // tree.
  for (int i = 0; set && i < set->Count(); ++i) {
    NxSet *value = set->ValueAt(i);
    if (!value)
      continue;
    const char *key = set->KeyAt(i).Text();
    // A value without children holds its text as its own name. Directly under "colors" such a
    // value counts whatever its key is; elsewhere only the key "color" counts. The flag is worked
    // out anew at each level, so it does not reach deeper ones.
    if (value->Count() == 0 && (inColours || !strcmp(key, "color")))
      out.push_back(value->Name().Text());
    else
      CollectColourNames(value, !strcmp(key, "colors"), out);
  }
}

// Every colour a shipped file names is one the table knows: a name outside
// it would be drawn in the foreground colour, not as the file says.
TEST(NxColor, EveryColourTheShippedFilesNameIsInTheTable)
{
  CNxColorTable::Build();
  // The rule files name objects by their bare names, as the editor writes
  // them; those references hold no colour and are passed over.
  nxset_io_lenient(1);
  int files = 0;
  size_t names = 0, selectionNames = 0;
  for (const char *folder : {"auditra/res", "nodeboard/res", "flowatch/res", "policy"}) {
    for (const auto &entry : std::filesystem::directory_iterator(std::string(NX_SOURCE_DIR) + "/" + folder)) {
      std::string ext = entry.path().extension().string();
      if (ext != ".nx" && ext != ".nxs" && ext != ".nxt" && ext != ".dat" && ext != ".wiz")
        continue;
      std::string path = entry.path().string();
      FILE *f = fopen(path.c_str(), "r");
      ASSERT_NE(nullptr, f) << path;
      NxSet *set = nxset_read(f, nullptr);
      fclose(f);
      EXPECT_NE(nullptr, set) << path;
      if (!set)
        continue;
      // Holds the set while it is walked and is paired with the release below. The names found are
      // copies, so they stay usable after that.
      nxset_addref(set);
      ++files;
      std::vector<std::string> found;
      CollectColourNames(set, false, found);
      nxset_release(set);
      for (const std::string &name : found) {
        // An unknown name also gets the foreground index, so a real "foreground" has to be
        // recognised by its text first.
        bool pseudo = !strcasecmp(name.c_str(), "foreground") || !strcasecmp(name.c_str(), "background");
        EXPECT_TRUE(pseudo || ColorIndexFromName(name.c_str()) != NX_COLOR_FOREGROUND)
            << path << " names the colour \"" << name << "\", which the table does not know";
      }
      names += found.size();
      if (ext == ".nx")
        selectionNames += found.size();
    }
  }
  // Undoes the lenient reading turned on above, which would otherwise stay on for the tests that
  // follow.
  nxset_io_lenient(0);
  // Without these counts the test would also pass if no file or no colour had been read.
  EXPECT_GT(files, 10);
  EXPECT_GT(selectionNames, 8u) << "the selection files' colours were read";
  EXPECT_GT(names, selectionNames) << "the policy's objects' colours were read";
}

enum : UINT { IDD_COLOR = 9301, IDC_COLOR = 1301 };
// The owner-drawn style has the box call DrawItem, and with CBS_HASSTRINGS it still keeps the
// names, so GetLBText can return them.
const NxDlgItem kItems[] = {
    {IDC_COLOR, NX_CTL_COMBOBOX, "", CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS, 7, 7, 80, 100}};
const NxDlgTemplate kTemplate[] = {{IDD_COLOR, "Colour", WS_CAPTION, 0, 0, 100, 40, nullptr, 8, kItems, 1}};

class ColorComboTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    NxAddDialogTemplates(kTemplate, 1);
    ASSERT_TRUE(dlg.Create(IDD_COLOR));
    // Ties combo to the control the dialog has already created, so Create must come first.
    ASSERT_TRUE(combo.SubclassDlgItem(IDC_COLOR, &dlg));
  }
  CDialog dlg{IDD_COLOR};
  CNxColorCombobox combo;
};

TEST_F(ColorComboTest, SelectColorFillsOnceAndSelects)
{
  // The first call fills the list with the 17 offered names and then selects, ignoring case.
  combo.SelectColor("Navy Blue");
  EXPECT_EQ(combo.GetCount(), 17);
  CString text;
  combo.GetLBText(combo.GetCurSel(), text);
  EXPECT_EQ(text, "navy blue");
  EXPECT_EQ(combo.GetSelectedColorIndex(), ColorIndexFromName("navy blue"));
  combo.SelectColor("pink");  // not offered
  EXPECT_EQ(combo.GetCurSel(), 0);
  EXPECT_EQ(combo.GetSelectedColorIndex(), NX_COLOR_FOREGROUND);
  combo.SelectColor("DARK ORCHID");
  EXPECT_EQ(combo.GetCurSel(), 15);
  EXPECT_EQ(combo.GetCount(), 17) << "a second call adds nothing";
  EXPECT_EQ(combo.FindColor(ColorIndexFromName("RED")), 3);
  EXPECT_EQ(combo.FindColor(NX_COLOR_FOREGROUND), 0) << "the item foreground, case ignored";
  // Here a colour that is not offered gives -1, whereas SelectColor falls back to item 0.
  EXPECT_EQ(combo.FindColor(ColorIndexFromName("pink")), -1) << "pink is not offered";
  EXPECT_EQ(combo.FindColor(ColorIndexFromName("gold")), 13);
  EXPECT_EQ(combo.FindColor(ColorIndexFromName("snow")), -1);
  MEASUREITEMSTRUCT mis{};
  combo.MeasureItem(&mis);
  EXPECT_EQ(mis.itemHeight, 10u);
  EXPECT_GT(mis.itemWidth, 0u);
}

TEST_F(ColorComboTest, ItemsDrawSwatchesOfTheirColour)
{
  combo.SelectColor("red");
  const int idx[] = {COLOR_WINDOWTEXT};
  const COLORREF before[] = {GetSysColor(COLOR_WINDOWTEXT)};
  const COLORREF text[] = {RGB(10, 20, 30)};
  SetSysColors(1, idx, text);
  struct Case {
    // Items 2 and 3 are navy blue and red. The selected row must keep its swatch colour and change
    // only what lies around it.
    UINT item;
    UINT state;
    COLORREF swatch;
  } cases[] = {
      {0, 0, RGB(10, 20, 30)},  // "foreground": the window text of the moment
      {2, 0, RGB(0, 0, 128)},
      {3, ODS_SELECTED, RGB(255, 0, 0)},
  };
  for (const Case &c : cases) {
    // A new surface for each item, as large as the item's rectangle, so nothing drawn earlier can
    // be mistaken for this one's pixels.
    CRecordingDC dc(100, 10);
    DRAWITEMSTRUCT dis{ODT_COMBOBOX, IDC_COLOR, c.item, ODA_DRAWENTIRE, c.state, combo.m_hWnd, dc.m_hDC,
                       RECT{0, 0, 100, 10}, 0};
    combo.DrawItem(&dis);
    // The three points lie in the middle of the swatch, on its outline and in the margin outside
    // it. The margin shows whether the row was painted as selected.
    EXPECT_EQ(dc.GetPixel(50, 5), c.swatch) << c.item;
    EXPECT_EQ(dc.GetPixel(4, 2), RGB(0, 0, 0)) << "outlined with the current pen";
    EXPECT_EQ(dc.GetPixel(1, 1), (c.state & ODS_SELECTED) ? GetSysColor(COLOR_HIGHLIGHT) : RGB(255, 255, 255));
  }
  SetSysColors(1, idx, before);
}

}  // namespace
