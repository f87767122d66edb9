// Policy > Properties picked from the menu bar on the bundled policy: the
// sheet, frame and title bar included, fits a 1280x800 screen with all its
// pages, and every page shows its controls whole, apart, with number fields
// as wide as their numbers and labels on one line where they fit.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/propsheet.h"
#include "platform/test/layoutcheck.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/props/propsfixture.h"

namespace {

using PropertiesLayout = PropsTest;

// Room a window manager's frame and title bar take around a window.
constexpr int kFrameW = 16, kFrameH = 38;
// Ten digits and the field's frame, with room to spare.
constexpr int kNumberFieldMax = 150;

TEST_F(PropertiesLayout, TheSheetFitsTheScreenAndEveryPageShowsItsControlsWhole)
{
  ASSERT_TRUE(StartLocal());
  boxes.AllowUnscriptedOk(true);  // a page may warn on leaving it
  std::vector<std::string> faults;
  int pages = 0;
  NxDialogScript script;
  script.Expect("Properties Setup", [&](NxDialogDriver &d) {
    CPropertySheet *sheet = d.Sheet();
    ASSERT_NE(sheet, nullptr);
    CRect outer;
    sheet->GetWindowRect(&outer);
    EXPECT_LE(outer.Width() + kFrameW, 1280) << "sheet " << outer.Width() << "x" << outer.Height();
    EXPECT_LE(outer.Height() + kFrameH, 800) << "sheet " << outer.Width() << "x" << outer.Height();
    CRect client;
    sheet->GetClientRect(&client);
    for (int i = 0; i < sheet->GetPageCount(); ++i) {
      d.SelectTab(i);
      CPropertyPage *page = sheet->GetActivePage();
      if (page != sheet->GetPage(i)) {
        faults.push_back("tab " + std::to_string(i) + " could not be reached");
        continue;
      }
      ++pages;
      std::string name = page->GetCaption().GetString();
      CRect shown;
      page->GetWindowRect(&shown);
      sheet->ScreenToClient(&shown);
      if (shown.left < 0 || shown.top < 0 || shown.right > client.right || shown.bottom > client.bottom)
        faults.push_back(name + ": the page runs past the sheet");
      for (const std::string &fault : NxCheckShownLayout(page))
        faults.push_back(name + ": " + fault);
      const NxDlgTemplate *t = NxFindDialogTemplate(page->GetTemplateId());
      for (size_t k = 0; t && k < t->count; ++k) {
        const NxDlgItem &item = t->items[k];
        CWnd *c = item.kind == NX_CTL_EDIT && (item.style & ES_NUMBER) ? page->GetDlgItem(int(item.id)) : nullptr;
        if (!c || !c->IsWindowVisible())
          continue;
        CRect field;
        c->GetWindowRect(&field);
        if (field.Width() > kNumberFieldMax)
          faults.push_back(name + ": number field " + std::to_string(item.id) + " is " +
                           std::to_string(field.Width()) + " pixels wide");
      }
    }
    d.Click(IDCANCEL);
  });
  NxUiDriver ui(app->GetMainFrame());
  ASSERT_TRUE(ui.PickMenu(kPropertiesCommand));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(pages, 14);
  EXPECT_EQ(faults, std::vector<std::string>{});
}

}  // namespace
