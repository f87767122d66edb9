/*
 * Exercises the list control helpers on a real control in a dialog made from the test templates.
 * The fixture builds that dialog afresh for each test, so rows and selections do not carry over.
 * Rows are added through the helper under test itself, and the results are read back partly
 * through the helpers and partly from the control.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "common/listctrlex.h"
#include "platform/qt/dialog.h"
#include "res/testdialogs.h"

namespace {

class ListCtrlHelperTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    AddTestDialogs();
    ASSERT_TRUE(dlg.Create(IDD_REPORT_LIST));
    // The cast gives null if the id belongs to another kind of control. A failed ASSERT in SetUp
    // keeps the test body from running, so list is never used as null there.
    list = dynamic_cast<CListCtrl *>(dlg.GetDlgItem(IDC_REPORT));
    ASSERT_NE(list, nullptr);
  }
  // Rows of one column each, filled as the dialogs fill them.
  void Rows(std::initializer_list<const char *> texts)
  {
    // Writing column 0 at the index one past the last row appends a row.
    for (const char *text : texts)
      ListCtrlSetItemText(list, list->GetItemCount(), 0, text);
  }
  CDialog dlg{IDD_REPORT_LIST};
  CListCtrl *list = nullptr;
};

TEST_F(ListCtrlHelperTest, ColumnsAreAsWideAsTheirTitlePlus15)
{
  EXPECT_EQ(ListCtrlInsertColumn(list, "", 0, -1, LVCF_FMT | LVCF_TEXT | LVCF_WIDTH, LVCFMT_LEFT), 0);
  EXPECT_EQ(list->GetColumnWidth(0), 15);
  // Inserted before it; the width comes with the title even when the mask does not ask for it.
  EXPECT_EQ(ListCtrlInsertColumn(list, "Destination", 0, -1, LVCF_FMT | LVCF_SUBITEM, LVCFMT_RIGHT), 0);
  EXPECT_EQ(list->GetColumnWidth(0), list->GetStringWidth("Destination") + 15);
  EXPECT_GT(list->GetStringWidth("Destination"), list->GetStringWidth("Dst"));
  // The first column moved to index 1 and kept its width.
  EXPECT_EQ(list->GetColumnWidth(1), 15);
  LVCOLUMN info{};
  char title[32] = "";
  // The mask names the fields to be filled, and cchTextMax limits the copy into title.
  info.mask = LVCF_TEXT | LVCF_FMT;
  info.pszText = title;
  info.cchTextMax = sizeof title;
  ASSERT_TRUE(list->GetColumn(0, &info));
  EXPECT_STREQ(title, "Destination");
  EXPECT_EQ(info.fmt, LVCFMT_RIGHT);
  EXPECT_EQ(list->GetColumnCount(), 2);
}

TEST_F(ListCtrlHelperTest, ColumnZeroInsertsRowsAndOtherColumnsFillThem)
{
  ListCtrlInsertColumn(list, "Name", 0, -1, LVCF_TEXT | LVCF_WIDTH, LVCFMT_LEFT);
  ListCtrlInsertColumn(list, "Address", 1, -1, LVCF_TEXT | LVCF_WIDTH, LVCFMT_LEFT);
  // Past the end: appended, and the real index comes back.
  EXPECT_EQ(ListCtrlSetItemText(list, 10, 0, "gw"), 0);
  // For column 0 the return value is the row's index, so 0 is a success; for other columns it is a
  // true or false result.
  int row = ListCtrlSetItemText(list, 99, 0, "web");
  EXPECT_EQ(row, 1);
  EXPECT_TRUE(ListCtrlSetItemText(list, row, 1, "10.0.0.1"));
  // Inside: inserted before the row that was there.
  EXPECT_EQ(ListCtrlSetItemText(list, 0, 0, "lan"), 0);
  EXPECT_EQ(list->GetItemCount(), 3);
  EXPECT_STREQ(list->GetItemText(0, 0), "lan");
  EXPECT_STREQ(list->GetItemText(1, 0), "gw");
  EXPECT_STREQ(list->GetItemText(2, 0), "web");
  EXPECT_STREQ(list->GetItemText(2, 1), "10.0.0.1");
  EXPECT_STREQ(list->GetItemText(1, 1), "");
  // Another column of a row that does not exist: the control's refusal.
  EXPECT_FALSE(ListCtrlSetItemText(list, 7, 1, "x"));
  EXPECT_EQ(list->GetItemCount(), 3);
}

TEST_F(ListCtrlHelperTest, SelectedRowAndItsText)
{
  char buffer[16];
  std::strcpy(buffer, "untouched");
  EXPECT_FALSE(ListCtrlGetSelectedText(list, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "untouched") << "an empty list reads no row";
  EXPECT_EQ(ListCtrlGetSelectedIndex(list), -1);

  Rows({"gw", "a-rather-long-row-name", "lan", "web"});
  EXPECT_FALSE(ListCtrlGetSelectedText(list, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "web") << "without a selection the walk ends on the last row";

  EXPECT_TRUE(ListCtrlSelectItem(list, 3));
  // Selecting a row does not deselect the others: rows 3 and 2 are now both selected, and the
  // lower index is reported.
  EXPECT_TRUE(ListCtrlSelectItem(list, 2));
  EXPECT_EQ(list->GetItemState(2, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(ListCtrlGetSelectedIndex(list), 2) << "the first of several";
  EXPECT_TRUE(ListCtrlGetSelectedText(list, buffer, sizeof buffer));
  EXPECT_STREQ(buffer, "lan");

  // Row 1 is now the lowest selected row. A size of 8 leaves room for seven characters and the
  // terminator.
  ListCtrlSelectItem(list, 1);
  EXPECT_TRUE(ListCtrlGetSelectedText(list, buffer, 8));
  EXPECT_STREQ(buffer, "a-rathe") << "cut to the buffer, terminated";
  EXPECT_FALSE(ListCtrlSelectItem(list, 9));
}

TEST_F(ListCtrlHelperTest, FindTextMatchesWholeTextsFromTheTop)
{
  EXPECT_EQ(ListCtrlFindText(list, "gw"), -1) << "empty list";
  Rows({"gateway", "gw", "lan", "gw"});
  // "gw" stands in rows 1 and 3 and the upper one is found. "gate" only begins "gateway", so it
  // does not match.
  struct Case {
    const char *text;
    int row;
  } cases[] = {{"gw", 1}, {"lan", 2}, {"gate", -1}, {"", -1}, {"web", -1}};
  for (const Case &c : cases)
    EXPECT_EQ(ListCtrlFindText(list, c.text), c.row) << c.text;
}

}  // namespace
