#include <gtest/gtest.h>

#include "common/nxobjlist.h"
#include "platform/qt/dialog.h"
#include "res/testdialogs.h"

namespace {

TEST(ComboWidth, DropDownWidensToTheLongestTextAndNeverNarrows)
{
  NxClearDialogTemplates();
  AddTestDialogs();
  CDialog dlg(IDD_NXX_FIELDS);
  ASSERT_TRUE(dlg.Create(IDD_NXX_FIELDS));
  CNxCombobox combo;
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_COMBO, &dlg));
  const char *longest = "a much longer item text than the box is wide";
  combo.AddString("short");
  combo.AddString(longest);
  combo.AddString("middle sized");
  int before = combo.GetDroppedWidth();
  CDC *dc = combo.GetDC();
  int expected = dc->GetTextExtent(CString(longest)).cx;
  combo.ReleaseDC(dc);
  ASSERT_GT(expected, before) << "the fixture needs an item wider than the box";

  combo.FitDroppedWidth();
  EXPECT_EQ(combo.GetDroppedWidth(), expected);

  // Already wider than every item: kept.
  combo.SetDroppedWidth(UINT(expected + 50));
  combo.FitDroppedWidth();
  EXPECT_EQ(combo.GetDroppedWidth(), expected + 50);

  // The free form works on an ordinary combo box too.
  auto *plain = static_cast<CComboBox *>(dlg.GetDlgItem(IDC_COMBO));
  plain->ResetContent();
  plain->AddString(longest);
  plain->AddString("and an even longer one that is longer than the longest");
  NxFitDroppedWidth(plain);
  EXPECT_GT(plain->GetDroppedWidth(), expected + 50);
  combo.UnsubclassWindow();
}

}  // namespace
