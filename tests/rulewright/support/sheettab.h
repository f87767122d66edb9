// A property sheet's tab clicked by its caption, as a person picks it.
#pragma once

#include <gtest/gtest.h>

#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

// Clicks the tab of the sheet's page whose caption is caption; the test
// fails when the sheet has no such page or the click does not make it active.
inline void ClickSheetTab(NxDialogDriver &d, const char *caption)
{
  CPropertySheet *sheet = d.Sheet();
  ASSERT_NE(sheet, nullptr);
  for (int i = 0; i < sheet->GetPageCount(); ++i)
    if (sheet->GetPage(i)->GetCaption() == caption) {
      NxUiDriver(d.Window()).ClickTab(0, i);
      ASSERT_EQ(sheet->GetActivePage(), sheet->GetPage(i));
      return;
    }
  FAIL() << "no tab " << caption;
}
