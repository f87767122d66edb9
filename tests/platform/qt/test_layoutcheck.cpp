// Dialog geometry from templates: the layout check finds what a person would
// see wrong, and a sheet of laid-out pages holds its largest page and lays it
// out again when the window grows.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFont>
#include <QFontMetrics>
#include <QLayout>
#include <QTabBar>
#include <QWidget>

#include "platform/qt/propsheet.h"
#include "platform/qt/wininternal.h"
#include "platform/test/dialogscript.h"
#include "platform/test/layoutcheck.h"

namespace {

enum : UINT { IDD_BAD = 9301, IDD_GOOD = 9302, IDD_TALL = 9303, IDD_SHORT = 9304 };

// Looks for a fragment in any of the messages, so the tests depend neither on their order nor on
// their full wording.
bool Mentions(const std::vector<std::string> &faults, const std::string &what)
{
  for (const std::string &f : faults)
    if (f.find(what) != std::string::npos)
      return true;
  return false;
}

// Each row shows one fault the check must name.
const NxDlgItem kBadItems[] = {
    {1201, NX_CTL_BUTTON, "Read &Only this very long label", BS_AUTOCHECKBOX, 7, 7, 40, 10},  // text too long
    {1202, NX_CTL_EDIT, "", 0, 7, 24, 80, 12},
    {1203, NX_CTL_EDIT, "", 0, 60, 30, 80, 12},  // on top of 1202
    {1204, NX_CTL_BUTTON, "OK", BS_PUSHBUTTON, 150, 80, 50, 14},  // past the window's edge
    {1205, NX_CTL_STATIC, "Hidden ones do not count, however long their text is", NXS_HIDDEN, 7, 50, 10, 8},
};
// A group box framing its controls and a picture under everything are as designed.
const NxDlgItem kGoodItems[] = {
    {1210, NX_CTL_STATIC, "", SS_BITMAP, 0, 0, 160, 90},
    {1211, NX_CTL_BUTTON, "Location", BS_GROUPBOX, 7, 7, 100, 40},
    {1212, NX_CTL_BUTTON, "&Internal", BS_AUTORADIOBUTTON, 14, 18, 80, 10},
    {1213, NX_CTL_BUTTON, "E&xternal", BS_AUTORADIOBUTTON, 14, 30, 80, 10},
    {1214, NX_CTL_BUTTON, "Tunvara && &Nexora", BS_AUTOCHECKBOX, 7, 52, 100, 10},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 103, 70, 50, 14},
};
// Positions and sizes are all zero, here and in the template's own row: such a page is laid out
// from its controls, and its size has to be measured instead of read.
const NxDlgItem kTallItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 0, 0, 0, 0},
    {1221, NX_CTL_EDIT, "", 0, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "IP &Address:", 0, 0, 0, 0, 0},
    {1222, NX_CTL_EDIT, "", 0, 0, 0, 0, 0},
    {IDC_STATIC, NX_CTL_STATIC, "&Comment:", 0, 0, 0, 0, 0},
    {1223, NX_CTL_EDIT, "", 0, 0, 0, 0, 0},
    {1224, NX_CTL_BUTTON, "Location: ", BS_GROUPBOX, 0, 0, 0, 0},
    {1225, NX_CTL_BUTTON, "&Internal", BS_AUTORADIOBUTTON, 0, 0, 0, 0},
    {1226, NX_CTL_BUTTON, "&External", BS_AUTORADIOBUTTON, 0, 0, 0, 0},
    {1227, NX_CTL_BUTTON, "Modules Installed", BS_GROUPBOX, 0, 0, 0, 0},
    {1228, NX_CTL_BUTTON, "Tunvara && &Nexora", BS_AUTOCHECKBOX, 0, 0, 0, 0},
    {1229, NX_CTL_BUTTON, "A check box with a label long enough to set the page's width", BS_AUTOCHECKBOX, 0, 0,
     0, 0},
};
const NxDlgItem kShortItems[] = {{IDC_STATIC, NX_CTL_STATIC, "VPN", 0, 0, 0, 0, 0}};
const NxDlgTemplate kTemplatesLayout[] = {
    {IDD_BAD, "Bad", WS_CAPTION, 0, 0, 180, 90, nullptr, 8, kBadItems, std::size(kBadItems)},
    {IDD_GOOD, "Good", WS_CAPTION, 0, 0, 160, 90, nullptr, 8, kGoodItems, std::size(kGoodItems)},
    {IDD_TALL, "General", WS_CHILD, 0, 0, 0, 0, nullptr, 8, kTallItems, std::size(kTallItems)},
    {IDD_SHORT, "Tunvara && Nexora", WS_CHILD, 0, 0, 0, 0, nullptr, 8, kShortItems, std::size(kShortItems)},
};

// Templates are a global registry. Clearing it before as well as after keeps the count of
// installed templates at these four, which the check over all of them relies on.
class LayoutCheck : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    NxAddDialogTemplates(kTemplatesLayout, std::size(kTemplatesLayout));
  }
  void TearDown() override { NxClearDialogTemplates(); }
};

TEST_F(LayoutCheck, NamesEachFaultByTemplateAndControl)
{
  std::vector<std::string> faults = NxCheckDialogLayout(NxFindDialogTemplate(IDD_BAD));
  EXPECT_TRUE(Mentions(faults, "template 9301 control 1201: its text")) << "a label wider than its check box";
  // In dialog units 1202 covers x 7 to 87 and y 24 to 36, and 1203 covers x 60 to 140 and y 30 to
  // 42, so they share 60 to 87 by 30 to 36.
  EXPECT_TRUE(Mentions(faults, "template 9301 control 1202: overlaps control 1203"));
  // The button ends at 150 + 50 = 200 in a window 180 wide, and at 80 + 14 = 94 in one 90 high.
  EXPECT_TRUE(Mentions(faults, "template 9301 control 1204: lies outside"));
  EXPECT_FALSE(Mentions(faults, "control 1205")) << "a hidden control is not seen";
  // Exactly three: the overlap is told once for the pair, not once for each control, and the
  // button that crosses two edges counts once.
  EXPECT_EQ(faults.size(), 3u);
  EXPECT_TRUE(NxCheckDialogLayout(NxFindDialogTemplate(IDD_GOOD)).empty())
      << "frames, backgrounds and \"&&\" are as designed";
  EXPECT_TRUE(NxCheckDialogLayout(NxFindDialogTemplate(IDD_TALL)).empty());
  // The other three templates add no fault, so the total over all four is still 3. This is also
  // where the short page gets checked.
  std::vector<std::string> all = NxCheckInstalledDialogLayouts("sample");
  ASSERT_EQ(all.size(), 3u) << "every template installed is checked";
  // Searching with rfind from position 0 can match only at the start, so this tests the prefix
  // made from the name passed in.
  EXPECT_EQ(all[0].rfind("sample: template 9301", 0), 0u);
}

TEST_F(LayoutCheck, TheDialogFontSetsTheUnitsAndTheControlsText)
{
  CDialog dialog(IDD_GOOD);
  ASSERT_TRUE(dialog.Create(IDD_GOOD, nullptr));
  QFont font = dialog.m_hWnd->widget->font();
  EXPECT_EQ(font.pixelSize(), NxDialogFont(nullptr, 8).pixelSize());
  EXPECT_EQ(dialog.GetDlgItem(1214)->m_hWnd->widget->font(), font) << "the controls draw at the dialog font";
  // Four horizontal and eight vertical dialog units make one base unit each way, so mapping this
  // rectangle yields the base width and height themselves.
  CRect r(0, 0, 4, 8);
  dialog.MapDialogRect(&r);
  EXPECT_EQ(r.Width(), NxDialogBaseX(nullptr, 8));
  EXPECT_EQ(r.Height(), QFontMetrics(font).height());
}

TEST_F(LayoutCheck, ALaidOutTemplateIsMeasuredFromItsControls)
{
  CSize tall = NxTemplatePixelSize(NxFindDialogTemplate(IDD_TALL));
  CSize shortPage = NxTemplatePixelSize(NxFindDialogTemplate(IDD_SHORT));
  QFontMetrics fm(NxDialogFont(nullptr, 8));
  // Strictly wider than the bare text, since the check mark and margins need room too.
  EXPECT_GT(tall.cx, fm.horizontalAdvance("A check box with a label long enough to set the page's width"));
  EXPECT_GT(tall.cy, 8 * fm.height()) << "eight rows and two frames";
  EXPECT_GT(shortPage.cx, 0);
  EXPECT_LT(shortPage.cy, tall.cy);
}

TEST_F(LayoutCheck, ASheetHoldsItsLargestPageAndFollowsItsWindow)
{
  CPropertyPage general(IDD_TALL), vpn(IDD_SHORT);
  CPropertySheet sheet("Workstation Properties");
  // The small page goes in first, so a sheet sized from its first page alone would be too small
  // for the tall one and fail below.
  sheet.AddPage(&vpn);
  sheet.AddPage(&general);
  CSize largest = NxTemplatePixelSize(NxFindDialogTemplate(IDD_TALL));
  NxDialogScript script;
  // The steps are registered before DoModal and run while the sheet is open. They have to finish
  // by clicking Cancel, as that is what ends the modal loop and lets DoModal return.
  script.Expect(0, [&](NxDialogDriver &d) {
    QTabBar *tabs = sheet.m_hWnd->widget->findChild<QTabBar *>();
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->tabText(0), "Tunvara && Nexora") << "Qt shows \"&&\" as one '&'";
    // The tall page is second; it is brought to the front before its client area is measured.
    d.SelectTab(1);
    CRect page;
    general.GetClientRect(&page);
    EXPECT_GE(page.Width(), largest.cx);
    EXPECT_GE(page.Height(), largest.cy);
    EXPECT_TRUE(NxCheckDialogLayout(NxFindDialogTemplate(IDD_TALL)).empty());
    CRect before, ok, sheetRect;
    sheet.GetClientRect(&sheetRect);
    sheet.GetDlgItem(IDOK)->GetWindowRect(&ok);
    // Relative to the sheet's client area, the button's place can be compared before and after
    // even if the window itself moved on the screen.
    sheet.ScreenToClient(&ok);
    CWnd *name = general.GetDlgItem(1221);
    name->GetWindowRect(&before);
    // A wider, taller window: the page takes the room and lays its rows out again.
    sheet.m_hWnd->widget->resize(sheetRect.Width() + 120, sheetRect.Height() + 60);
    QCoreApplication::sendPostedEvents();  // the window system's resize, as a person's drag gives it
    CRect grown, after, okAfter;
    general.GetClientRect(&grown);
    // The page takes the whole growth: a page 400 wide becomes 520, with nothing kept back by the
    // sheet.
    EXPECT_EQ(grown.Width(), page.Width() + 120);
    EXPECT_EQ(grown.Height(), page.Height() + 60);
    // Qt may put off laying out again until a later event. Activating the layout now makes the
    // field's new rectangle current before it is read.
    if (QLayout *layout = general.m_hWnd->widget->layout())
      layout->activate();
    name->GetWindowRect(&after);
    EXPECT_GT(after.Width(), before.Width()) << "the field grows with the page";
    sheet.GetDlgItem(IDOK)->GetWindowRect(&okAfter);
    sheet.ScreenToClient(&okAfter);
    // The button moves by the very amounts the window grew, so its distance from the right and
    // bottom edges is unchanged.
    EXPECT_EQ(okAfter.left, ok.left + 120) << "the buttons keep to the bottom right corner";
    EXPECT_EQ(okAfter.top, ok.top + 60);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
}

}  // namespace
