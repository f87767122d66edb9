// The pictures at the left of the wizard pages, as the editor shows them on
// the bundled guided template started through New: each fills its place on
// the page to the bottom and right edges, its top and bottom bands whole.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxwiz.h"
#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"
#include "platform/qt/propsheet.h"
#include "platform/qt/window.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/windowshot.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "wizards/rbchooser.h"
#include "wizards/rbpages.h"

namespace {

class WizardPictures : public AppFixture {};

// The colours of a picture resource's first and last rows.
struct Bands {
  COLORREF top = 0, bottom = 0;
};

Bands BandsOf(const char *name)
{
  Bands b;
  CBitmap picture;
  EXPECT_TRUE(picture.LoadBitmap(name)) << name;
  BITMAP bm{};
  picture.GetBitmap(&bm);
  CDC dc;
  dc.CreateCompatibleDC(nullptr);
  CBitmap *old = dc.SelectObject(&picture);
  b.top = dc.GetPixel(1, 1);
  b.bottom = dc.GetPixel(1, bm.bmHeight - 2);
  dc.SelectObject(old);
  return b;
}

// The picture control of the sheet's active page, measured at its corners:
// what is wrong, or "" when it shows the picture's bands edge to edge.
std::string CheckPicture(NxDialogDriver &d, const char *name)
{
  CPropertySheet *sheet = d.Sheet();
  CPropertyPage *page = sheet ? sheet->GetActivePage() : nullptr;
  CWnd *picture = page ? page->GetDlgItem(IDC_WIZ_PICTURE) : nullptr;
  if (!picture)
    return "no picture";
  CRect r;
  picture->GetClientRect(&r);
  Bands want = BandsOf(name);
  std::string faults;
  struct Corner {
    const char *where;
    int x, y;
    COLORREF colour;
  } corners[] = {{"top left", 1, 1, want.top},
                 {"top right", r.Width() - 2, 1, want.top},
                 {"bottom left", 1, r.Height() - 2, want.bottom},
                 {"bottom right", r.Width() - 2, r.Height() - 2, want.bottom}};
  for (const Corner &c : corners)
    if (NxWindowPixel(picture, c.x, c.y) != c.colour)
      faults += std::string(faults.empty() ? "" : ", ") + c.where + " is not the picture's band";
  return faults;
}

TEST_F(WizardPictures, EveryPagesPictureFillsItsPlace)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  std::vector<std::string> faults;
  int pages = 0;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_WIZARD);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  script.Expect("Your gateway", [&](NxDialogDriver &d) {
    ++pages;
    if (std::string f = CheckPicture(d, "PICTURE_GENERAL"); !f.empty())
      faults.push_back("question page: " + f);
    d.Click(IDC_RBWIZ_YES);
    d.Finish();
  });
  // The gateway's wizard: its home page, then its address page.
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    ++pages;
    if (std::string f = CheckPicture(d, "PICTURE_GENERAL"); !f.empty())
      faults.push_back("home page: " + f);
    d.Next();
    ++pages;
    if (std::string f = CheckPicture(d, "PICTURE_GWWIZ"); !f.empty())
      faults.push_back("address page: " + f);
    d.CloseBox();
  });
  boxes.AllowUnscriptedOk(true);  // the cancelled run's group check
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(pages, 3);
  EXPECT_EQ(faults, std::vector<std::string>{});
}

// The chooser shows the bundled templates' picture (a network behind its
// firewall, the bricks red) in its description frame.
TEST_F(WizardPictures, TheChooserShowsTheBundledPicture)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  int red = -1, shown = 0;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_TEMPLATE);
  script.Expect(IDD_RBWIZ_CHOOSER, [&](NxDialogDriver &d) {
    CWnd *frame = d.Item(IDC_RBWIZ_PICTURE);
    ASSERT_NE(frame, nullptr);
    CRect area;
    frame->GetWindowRect(&area);
    d.Window()->ScreenToClient(&area);
    red = 0;
    for (COLORREF c : NxWindowPixels(d.Window(), area)) {
      shown += c != 0xFFFFFFFF;
      red += GetRValue(c) > 150 && GetGValue(c) < 70 && GetBValue(c) < 70;
    }
    d.Click(IDCANCEL);
  });
  ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_GT(shown, 1000) << "the picture's frame is not drawn";
  EXPECT_GT(red, 200) << "no firewall in the picture";
}

}  // namespace
