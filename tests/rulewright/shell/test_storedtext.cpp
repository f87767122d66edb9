// Texts the policy files cannot hold as typed: a double quote in a rule's
// comment or a policy name would come back as an apostrophe, so the person
// is told and changes it; nothing is changed silently.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>

#include "rules/model/nxrule.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "common/nxdraw.h"
#include "platform/qt/cdc.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/maintabview.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

// The tests compare the box's whole text with this, so a change of wording or of the line break
// has to be made here as well.
const char kCommentRefused[] =
    "A comment cannot hold double quotes (\"): the policy files have no way to store them.\n"
    "Please use apostrophes (') instead.";
const char kNameRefused[] =
    "A Policy name cannot hold double quotes (\"): the policy files have no way to store them.\n"
    "Please use apostrophes (') instead.";

class StoredText : public AppFixture {
protected:
  // Null when the first tab's view is not a rules grid, so callers assert on it before use.
  CNxRulesView *SecurityGrid() { return dynamic_cast<CNxRulesView *>(GetMainTabView()->GetViewAt(0)); }
  // Reads the rule in the model, not the grid's drawing. Rows count from 0, and neither cast is
  // checked, so the row has to exist.
  std::string Comment(int row)
  {
    CNxRuleBase *base = static_cast<CNxRuleBase *>(app->GetRulesDoc()->GetSelected(0));
    return static_cast<CNxRule *>(base->GetSecurityTab()->GetRule(row))->GetComment().GetString();
  }
};

TEST_F(StoredText, ACommentWithADoubleQuoteIsRefusedUntilChanged)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  CNxRulesView *grid = SecurityGrid();
  ASSERT_NE(grid, nullptr);
  // The command below carries no row, so the current cell has to lie in row 0, the row Comment(0)
  // reads.
  grid->SetCurrentCell(0, 1);
  bool stayedOpen = false;
  NxDialogScript script;
  script.Expect(319, [&](NxDialogDriver &d) {
    d.Type(1279, "the \"web\" rule");
    d.Click(IDOK);
    stayedOpen = d.IsOpen();
    // Typing replaces the refused text rather than adding to it, as the comment read back at the
    // end shows.
    d.Type(1279, "the 'web' rule");
    d.Click(IDOK);
  });
  // Queued before the command, because the box comes up inside the script's first OK. The second
  // OK must raise none: one box is expected in all.
  boxes.Answer(IDOK);
  ASSERT_TRUE(driver.Command(5004));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(stayedOpen);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kCommentRefused);
  EXPECT_EQ(Comment(0), "the 'web' rule");
  // Saved and read again as typed.
  boxes.Clear();
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  // The old application goes before the new one starts, so the comment read below comes from the
  // saved files and not from a rule still in memory. The grid and driver belong to the old one and
  // are not used after this.
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(Comment(0), "the 'web' rule");
}

TEST_F(StoredText, APolicyNameWithADoubleQuoteIsRefusedByNewAndSaveAs)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  {
    NxDialogScript script;
    script.Expect(IDD_NEW_POLICY, [](NxDialogDriver &d) {
      d.Type(IDC_NEW_POLICY_NAME, "the \"new\" one");
      d.Click(IDC_POLICY_KIND_SECURITY);
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen());
      // The refused OK leaves the dialog open, so Cancel is what ends it and lets the command
      // return.
      d.Click(IDCANCEL);
    });
    boxes.Answer(IDOK);
    driver.Command(ID_FILE_NEW);
    EXPECT_EQ(script.Remaining(), 0u);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, kNameRefused);
  }
  // Without this the New dialog's box would still be counted and the size of 1 expected below
  // would be 2.
  boxes.Clear();
  NxDialogScript script;
  script.Expect(IDD_SAVE_RULEBASE_AS, [](NxDialogDriver &d) {
    d.Type(IDC_POLICY_NAME_EDIT, "say \"hi\"");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  });
  boxes.Answer(IDOK);
  driver.Command(ID_FILE_SAVE_AS);
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kNameRefused);
  std::vector<std::string> names = RuleBaseNames(0);
  EXPECT_EQ(std::find(names.begin(), names.end(), "say \"hi\""), names.end());
  EXPECT_EQ(std::find(names.begin(), names.end(), "the \"new\" one"), names.end());
}

// A comment typed on several lines shows one line a part, and its column
// is as wide as the longest part, not as the whole text.
TEST_F(StoredText, ACommentOnSeveralLinesShowsOneLineAPart)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  CNxRulesView *grid = SecurityGrid();
  ASSERT_NE(grid, nullptr);
  grid->SetCurrentCell(0, 1);
  NxDialogScript script;
  script.Expect(319, [](NxDialogDriver &d) {
    d.Type(1279, "short\r\nthe longest line of the three\r\nmid line");
    d.Click(IDOK);
  });
  ASSERT_TRUE(driver.Command(5004));
  // Each typed line break is held as one semicolon, so three lines give two of them.
  ASSERT_EQ(Comment(0), "short;the longest line of the three;mid line");
  int comment = -1;
  // Found by type, so the test does not depend on the order of the columns; -1 is left when there
  // is none.
  for (int c = 0; c < grid->GetColumnCount(); ++c)
    if (dynamic_cast<CCommentColumn *>(grid->GetColumn(c)))
      comment = c;
  ASSERT_GE(comment, 0);
  CDC dc;
  // The cell's rectangle is used unshifted as image coordinates below, and the white ground lets
  // dark pixels stand for text.
  ASSERT_TRUE(NxCreateImageDC(dc, 1600, 600, RGB(255, 255, 255)));
  grid->NxDrawInto(&dc);
  CRect cell = grid->GetCellRect(0, comment);
  // The text's ink, row by row: three bands with white between them.
  int bands = 0;
  bool inInk = false;
  int inkRight = cell.left;
  // The scan stays inside the cell's edges: a dark vertical border would put ink in every row and
  // join the three bands into one.
  for (int y = cell.top + 1; y < cell.bottom - 1; ++y) {
    bool ink = false;
    for (int x = cell.left + 2; x < cell.right - 2; ++x)
      if (GetRValue(dc.GetPixel(x, y)) < 100 && GetGValue(dc.GetPixel(x, y)) < 100) {
        ink = true;
        inkRight = std::max(inkRight, x);
      }
    // A band counts where ink follows a blank row: ink, ink, blank, ink makes 2. One dark pixel
    // anywhere across makes a row ink, so taller letters bridge the gap under the dot of an "i".
    if (ink && !inInk)
      ++bands;
    inInk = ink;
  }
  EXPECT_EQ(bands, 3) << "one line a part";
  // The longest part fits; the cell is not as wide as the three together.
  CFont *font = nullptr;
  ASSERT_TRUE(NxDrawGetFont(&dc, 8, &font) && font);
  CFont *old = dc.SelectObject(font);
  // 29 and 44 are the lengths of the two strings and have to change with them.
  int longest = dc.GetTextExtent("the longest line of the three", 29).cx;
  int whole = dc.GetTextExtent("short the longest line of the three mid line", 44).cx;
  dc.SelectObject(old);
  EXPECT_GE(cell.Width(), longest);
  EXPECT_LT(cell.Width(), whole);
  EXPECT_LT(inkRight, cell.right - 1) << "nothing cut at the cell's edge";
}

}  // namespace
