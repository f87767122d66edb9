// Dialogs whose template has a sizing frame: a person drags the size grip,
// the dialog hears of its new size through OnSize, and it never gets smaller
// than its template. Dialogs without the frame keep their size.
#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/afxids.h"
#include "platform/qt/dialog.h"
#include "platform/qt/winutil.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

// The numeric ids are local to these tests. The fixture starts from an empty template set, so they
// need to be distinct just within this table.
enum : UINT { IDD_SIZED = 9101, IDD_FIXED = 9102, IDD_SIZED_AUTO = 9103, IDC_ITEMS = 1001 };

const NxDlgItem kItems[] = {
    {IDC_ITEMS, NX_CTL_LISTBOX, "", LBS_NOTIFY, 7, 7, 100, 60},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 115, 7, 40, 14},
};

// The zero rectangles leave placement to the framework's layout, unlike kItems, where each control
// has its own position and size.
const NxDlgItem kAutoItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 0, 0, 0, 0},
    {1002, NX_CTL_EDIT, "", 0, 0, 0, 0, 0},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 0, 0, 0, 0},
};

// The first two rows share kItems and differ in WS_THICKFRAME, so the frame alone explains a
// difference in behaviour. The third has no size of its own. The last number of a row is its item
// count and must follow any change to the item arrays.
const NxDlgTemplate kTemplatesResize[] = {
    {IDD_SIZED, "Sized", WS_CAPTION | DS_MODALFRAME | WS_THICKFRAME, 0, 0, 160, 80, nullptr, 8, kItems, 2},
    {IDD_FIXED, "Fixed", WS_CAPTION | DS_MODALFRAME, 0, 0, 160, 80, nullptr, 8, kItems, 2},
    {IDD_SIZED_AUTO, "Laid out", WS_CAPTION | WS_THICKFRAME, 0, 0, 0, 0, nullptr, 8, kAutoItems, 3},
};

// Keeps the sizes in order of arrival, so a test can compare the newest with the client area the
// driver measures.
class SizeNoted : public CDialog {
public:
  explicit SizeNoted(UINT id) : CDialog(id) {}
  std::vector<CSize> sizes;
  void OnSize(UINT type, int cx, int cy) override
  {
    EXPECT_EQ(type, UINT(SIZE_RESTORED));
    sizes.emplace_back(cx, cy);
  }
  // The size OnSize heard of last (none: empty).
  CSize Last() const { return sizes.empty() ? CSize() : sizes.back(); }
};

class DialogResizeTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    NxAddDialogTemplates(kTemplatesResize, 3);
  }
  void TearDown() override { NxClearDialogTemplates(); }
};

TEST_F(DialogResizeTest, TheGripResizesAndOnSizeHearsOfIt)
{
  SizeNoted dlg(IDD_SIZED);
  CSize made, grown, shrunk;
  NxDialogScript script;
  // The step runs inside DoModal, while the dialog is open. A failed ASSERT leaves just this
  // lambda, so the checks after DoModal still run.
  script.Expect(IDD_SIZED, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    made = ui.ClientSize();
    ASSERT_FALSE(dlg.sizes.empty()) << "shown at its size";
    EXPECT_EQ(dlg.Last(), made);
    ASSERT_TRUE(ui.DragSizeGrip(90, 70));
    grown = ui.ClientSize();
    EXPECT_EQ(dlg.Last(), grown);
    // Dragged far back: no smaller than the template.
    ASSERT_TRUE(ui.DragSizeGrip(-400, -400));
    shrunk = ui.ClientSize();
    EXPECT_EQ(dlg.Last(), shrunk);
    d.Click(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  // The whole drag goes to the client area: 90 pixels in width and 70 in height, with nothing lost
  // to the frame.
  EXPECT_EQ(grown, CSize(made.cx + 90, made.cy + 70));
  EXPECT_EQ(shrunk, made);
}

TEST_F(DialogResizeTest, TheProgramSetsTheSizeAndHearsOfIt)
{
  SizeNoted dlg(IDD_SIZED);
  CSize made, set, tooSmall;
  NxDialogScript script;
  script.Expect(IDD_SIZED, [&](NxDialogDriver &d) {
    made = NxUiDriver(d.Window()).ClientSize();
    // SWP_NOMOVE makes the two zeros for the position irrelevant. The requested size is expected
    // back as the client size.
    dlg.SetWindowPos(nullptr, 0, 0, made.cx + 50, made.cy + 40, SWP_NOMOVE | SWP_NOZORDER);
    NxUiDriver::Settle();
    set = NxUiDriver(d.Window()).ClientSize();
    EXPECT_EQ(dlg.Last(), set);
    dlg.SetWindowPos(nullptr, 0, 0, 10, 10, SWP_NOMOVE | SWP_NOZORDER);
    NxUiDriver::Settle();
    tooSmall = NxUiDriver(d.Window()).ClientSize();
    d.Click(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(set, CSize(made.cx + 50, made.cy + 40));
  EXPECT_EQ(tooSmall, made) << "bounded by the template's size";
}

TEST_F(DialogResizeTest, WithoutASizingFrameThereIsNoGrip)
{
  SizeNoted dlg(IDD_FIXED);
  CSize before, after;
  // Starts as true, so the check below passes only if the step ran and the drag was refused.
  bool dragged = true;
  NxDialogScript script;
  script.Expect(IDD_FIXED, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    before = ui.ClientSize();
    dragged = ui.DragSizeGrip(90, 70);
    after = ui.ClientSize();
    d.Click(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_FALSE(dragged);
  EXPECT_EQ(after, before);
}

TEST_F(DialogResizeTest, ALaidOutTemplateGrowsFromItsMeasuredSize)
{
  SizeNoted dlg(IDD_SIZED_AUTO);
  CSize made, grown;
  CRect field;
  NxDialogScript script;
  script.Expect(IDD_SIZED_AUTO, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    made = ui.ClientSize();
    ASSERT_TRUE(ui.DragSizeGrip(60, 0));
    grown = ui.ClientSize();
    EXPECT_EQ(dlg.Last(), grown);
    // The template's own size is 0 by 0, so the lower bound here has to be the measured size.
    ASSERT_TRUE(ui.DragSizeGrip(-300, -300));
    EXPECT_EQ(ui.ClientSize(), made);
    d.Click(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(grown, CSize(made.cx + 60, made.cy));
}

TEST(ScreenMetrics, TheFillableAreaIsWithinTheScreen)
{
  // GetSystemMetrics answers 0 for an index it does not support, hence the checks above zero.
  EXPECT_GT(GetSystemMetrics(SM_CXFULLSCREEN), 0);
  EXPECT_GT(GetSystemMetrics(SM_CYFULLSCREEN), 0);
  EXPECT_LE(GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_LE(GetSystemMetrics(SM_CYFULLSCREEN), GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace
