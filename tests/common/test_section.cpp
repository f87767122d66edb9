// Sections: sub-pages whose controls live in the host dialog, switched by
// owner-drawn tab buttons or by the host itself.
#include <gtest/gtest.h>

#include <string>

#include "common/res/nxbitmaps.h"
#include "common/section.h"
#include "platform/qt/dialog.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/recordingdc.h"
#include "platform/test/windowshot.h"

namespace {

enum : UINT { kHost = 9340, kNarrowHost = 9341, kPageA = 9342, kPageB = 9343, kEmptyPage = 9344 };
enum : int {
  kPlaceholder = 3000, kHostEdit = 3001, kButtonA = 3010, kButtonB = 3011,
  kEditA = 3101, kCheckA = 3102, kEditB = 3201,
};

// Positions are in dialog units. The placeholder marks where the section goes, and the edit
// outside it shows when the host itself is reloaded.
const NxDlgItem kHostItems[] = {
    {UINT(kPlaceholder), NX_CTL_STATIC, "", SS_BITMAP, 10, 10, 200, 110},
    {UINT(kHostEdit), NX_CTL_EDIT, "", WS_TABSTOP, 10, 125, 100, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_GROUP, 120, 125, 40, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON, 165, 125, 40, 14},
};
// This placeholder is narrower than two tab buttons of 80 pixels, which forces the area to widen,
// and there is no OK button, which matters for the font lookup.
const NxDlgItem kNarrowItems[] = {
    {UINT(kPlaceholder), NX_CTL_STATIC, "", SS_BITMAP, 10, 10, 40, 60},
    {UINT(kHostEdit), NX_CTL_EDIT, "", WS_TABSTOP, 10, 125, 100, 12},
};
const NxDlgItem kPageAItems[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Name:", 0, 0, 0, 40, 8},
    {UINT(kEditA), NX_CTL_EDIT, "", WS_TABSTOP, 45, 0, 80, 12},
    {UINT(kCheckA), NX_CTL_BUTTON, "Logged", BS_AUTOCHECKBOX | WS_TABSTOP, 45, 16, 60, 10},
};
const NxDlgItem kPageBItems[] = {
    {UINT(kEditB), NX_CTL_EDIT, "", WS_TABSTOP, 0, 0, 60, 12},
};
// The last number in each row is the length of its item array and has to be changed along with it.
// Ids 9998 and 9999 are left out, as tests use them for missing templates.
const NxDlgTemplate kTemplates[] = {
    {kHost, "Section host", WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 0, 0, 220, 145, nullptr, 8, kHostItems, 4},
    {kNarrowHost, "Narrow host", WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 220, 145, nullptr, 8, kNarrowItems, 2},
    {kPageA, nullptr, WS_CHILD, 0, 0, 130, 30, nullptr, 8, kPageAItems, 3},
    {kPageB, nullptr, WS_CHILD | DS_SETFONT, 0, 0, 60, 12, nullptr, 8, kPageBItems, 1},
    {kEmptyPage, nullptr, WS_CHILD, 0, 0, 10, 10, nullptr, 8, nullptr, 0},
};

// A page that counts its loads and saves through one edit.
struct CountingPage : CSubDialogPage {
  CountingPage(CSubDialogSheet *sheet, int templ, const char *title, int buttonId, int flags, int editId)
      : CSubDialogPage(sheet, templ, title, buttonId, 0, flags), edit(editId) {}
  // The load or save is counted on entry and completed only at the end, so a gap between the two
  // shows an exchange that was cut short by Fail, which does not return.
  void DoDataExchange(CDataExchange *dx) override {
    if (dx->m_bSaveAndValidate) ++saves; else ++loads;
    DDX_Text(dx, edit, value);
    if (failLoads && !dx->m_bSaveAndValidate) {
      dx->PrepareEditCtrl(edit);
      dx->Fail();
    }
    ++completed;
  }
  // The states are strung together, so "10" means checked and then unchecked, and an empty string
  // means no notification came.
  void OnCheckChanged(int state) override { changes += std::to_string(state); }
  int edit;
  CString value;
  int loads = 0, saves = 0, completed = 0;
  bool failLoads = false;
  std::string changes;
};

// The pages enter the sheet in the order they are constructed, so pageA is index 0 and pageB index
// 1. Side 0 puts the buttons on top, 1 left, 2 right, 3 at the bottom, and 4 means no buttons.
struct HostDialog : CDialog {
  explicit HostDialog(UINT templ, int side, int width = 0, int height = 0, int flagsA = 0)
      : CDialog(templ), side(side), width(width), height(height),
        pageA(&sheet, kPageA, "General", kButtonA, flagsA, kEditA),
        pageB(&sheet, kPageB, "Advanced", kButtonB, 0, kEditB) {}
  // Init resets the button size, so width and height are set after it and before Create uses them;
  // zero leaves them to be measured. The base class comes last because it runs the first data
  // exchange, which needs the controls of the first page.
  BOOL OnInitDialog() override {
    sheet.Init(this, kPlaceholder, side);
    sheet.buttonWidth = width;
    sheet.buttonHeight = height;
    created = sheet.Create();
    return CDialog::OnInitDialog();
  }
  void DoDataExchange(CDataExchange *dx) override {
    DDX_Text(dx, kHostEdit, hostValue);
    // An index of -1 passes the exchange on to the pages as a group; pages that were never shown
    // are left out by the sheet.
    sheet.UpdatePages(dx, -1);
  }
  // The control must exist, as the result of GetDlgItem is used unchecked; tests on controls that
  // may be missing go through Visible or compare with null.
  CRect ClientRectOf(int id) {
    CRect r;
    GetDlgItem(id)->GetWindowRect(&r);
    ScreenToClient(&r);
    return r;
  }
  int side, width, height;
  CSubDialogSheet sheet;  // before the pages: they add themselves to it
  CountingPage pageA, pageB;
  CString hostValue = "host";
  int created = -1;
};

class Sections : public ::testing::Test {
protected:
  void SetUp() override {
    NxQtEnsureApplication();
    NxAddDialogTemplates(kTemplates, sizeof kTemplates / sizeof kTemplates[0]);
    NxAddCommonBitmaps();
  }
};

// A control that was never created counts as not visible.
bool Visible(CWnd *w) { return w && w->IsWindowVisible(); }

TEST_F(Sections, TwoPagesOnTopGetButtonsSixAndEightySixAlongTheArea) {
  HostDialog d(kHost, 0, 80, 22);
  ASSERT_TRUE(d.Create(kHost));
  ASSERT_EQ(d.created, 1);
  CRect p = d.ClientRectOf(kPlaceholder), a;
  d.sheet.PageAreaRect(a);
  // The buttons take their 22 pixels from the top of the placeholder, and the page then lies 3
  // pixels inside the area on every side, clear of the frame.
  EXPECT_EQ(a, CRect(p.left, p.top + 22, p.right, p.bottom));
  CRect page;
  d.sheet.PageRect(page);
  EXPECT_EQ(page, CRect(a.left + 3, a.top + 3, a.right - 3, a.bottom - 3));
  CRect b0, b1;
  EXPECT_EQ(d.sheet.ButtonRect(0, b0), 0);
  d.sheet.ButtonRect(1, b1);
  // The first button starts 6 pixels in from the area's left edge and each next one 80 further, so
  // they cover 6 to 86 and 86 to 166, with their lower edge on the top of the area.
  EXPECT_EQ(b0, CRect(a.left + 6, a.top - 22, a.left + 86, a.top));
  EXPECT_EQ(b1, CRect(a.left + 86, a.top - 22, a.left + 166, a.top));
  // The windows stand where the rectangles say, and page 0 is on show.
  EXPECT_EQ(d.ClientRectOf(kButtonA), b0);
  EXPECT_EQ(d.ClientRectOf(kButtonB), b1);
  EXPECT_EQ(d.sheet.current, 0);
  EXPECT_TRUE(Visible(d.GetDlgItem(kEditA)));
  // A page's controls are made when it is first shown, so the second page has no edit yet.
  EXPECT_EQ(d.GetDlgItem(kEditB), nullptr);
  // Only the first button starts a group, which makes the tabs one group for the arrow keys.
  EXPECT_NE(d.GetDlgItem(kButtonA)->GetStyle() & WS_GROUP, 0u);
  EXPECT_EQ(d.GetDlgItem(kButtonB)->GetStyle() & WS_GROUP, 0u);
}

TEST_F(Sections, ButtonsAlongEachSideAndTheAreaWidensForThem) {
  for (int side : {0, 1, 2, 3}) {
    SCOPED_TRACE(side);
    HostDialog d(kNarrowHost, side, 80, 22);
    ASSERT_TRUE(d.Create(kNarrowHost));
    CRect p = d.ClientRectOf(kPlaceholder), a, b1;
    d.sheet.PageAreaRect(a);
    d.sheet.ButtonRect(1, b1);
    switch (side) {
    case 0:
      // Along the top or bottom the area gives up 22 pixels of height and is at least 2 * 80 = 160
      // wide, whatever the width of the placeholder.
      EXPECT_EQ(a, CRect(p.left, p.top + 22, std::max(p.right, p.left + 160), p.bottom));
      EXPECT_EQ(b1, CRect(a.left + 86, a.top - 22, a.left + 166, a.top));
      break;
    case 3:
      EXPECT_EQ(a, CRect(p.left, p.top, std::max(p.right, p.left + 160), p.bottom - 22));
      EXPECT_EQ(b1, CRect(a.left + 86, a.bottom, a.left + 166, a.bottom + 22));
      break;
    case 1:
      // At the left or right the area gives up 80 pixels of width and is at least 2 * 22 = 44
      // high. The second button begins at 6 + 22 = 28 and ends at 50.
      EXPECT_EQ(a, CRect(p.left + 80, p.top, p.right, std::max(p.bottom, p.top + 44)));
      EXPECT_EQ(b1, CRect(a.left - 80, a.top + 28, a.left, a.top + 50));
      break;
    case 2:
      EXPECT_EQ(a, CRect(p.left, p.top, p.right - 80, std::max(p.bottom, p.top + 44)));
      EXPECT_EQ(b1, CRect(a.right, a.top + 28, a.right + 80, a.top + 50));
      break;
    }
    if (side == 0 || side == 3) {
      EXPECT_EQ(a.Width(), 160);  // the placeholder is narrower than two buttons
    }
    EXPECT_EQ(d.ClientRectOf(kButtonB), b1);
  }
}

TEST_F(Sections, MeasuredButtonsFitTheWidestTitleAndTheCheckBox) {
  HostDialog plain(kHost, 0);
  ASSERT_TRUE(plain.Create(kHost));
  HostDialog checked(kHost, 0, 0, 0, CSubDialogPage::kCheckBox);
  ASSERT_TRUE(checked.Create(kHost));
  CClientDC dc(&plain);
  // The title is measured in the bold font, the wider of the two a tab is drawn with; the button
  // adds 12 pixels to the width of the text and 8 to its height.
  CFont *old = dc.SelectObject(&plain.sheet.boldFont);
  CSize widest = dc.GetTextExtent(CString("Advanced"));
  dc.SelectObject(old);
  EXPECT_EQ(plain.sheet.buttonWidth, widest.cx + 12);
  EXPECT_EQ(plain.sheet.buttonHeight, std::max(widest.cy + 8, 0));
  EXPECT_GE(checked.sheet.buttonWidth, plain.sheet.buttonWidth);
  // With a check box the button may not be lower than 22 pixels, even if the title alone would
  // need less.
  EXPECT_GE(checked.sheet.buttonHeight, 22);
  LOGFONT lf{};
  plain.sheet.boldFont.GetLogFont(&lf);
  EXPECT_EQ(lf.lfWeight, 700);
  plain.sheet.lightFont.GetLogFont(&lf);
  EXPECT_EQ(lf.lfWeight, 300);
}

TEST_F(Sections, WithoutButtonsTheHostSwitchesPagesAndNothingIsDrawn) {
  HostDialog d(kHost, 4);
  ASSERT_TRUE(d.Create(kHost));
  EXPECT_EQ(d.GetDlgItem(kButtonA), nullptr);
  EXPECT_EQ(d.GetDlgItem(kButtonB), nullptr);
  // Without tabs there are no titles to draw, so the fonts are not created and the page area is
  // the whole placeholder.
  EXPECT_EQ(d.sheet.boldFont.GetSafeHandle(), nullptr);
  CRect a;
  d.sheet.PageAreaRect(a);
  EXPECT_EQ(a, d.ClientRectOf(kPlaceholder));
  EXPECT_TRUE(Visible(d.GetDlgItem(kEditA)));
  d.sheet.SelectPage(1);
  EXPECT_FALSE(Visible(d.GetDlgItem(kEditA)));
  EXPECT_TRUE(Visible(d.GetDlgItem(kEditB)));
  // The first show creates the controls and loads them once; the host did not have to call
  // UpdateData for it.
  EXPECT_EQ(d.pageB.loads, 1);
  d.sheet.SelectPage(0);
  EXPECT_TRUE(Visible(d.GetDlgItem(kEditA)));
  EXPECT_FALSE(Visible(d.GetDlgItem(kEditB)));
  // Shown again: no second creation, no second load of its own.
  int loads = d.pageA.loads;
  d.sheet.SelectPage(1);
  d.sheet.SelectPage(0);
  EXPECT_EQ(d.pageA.loads, loads);
}

TEST_F(Sections, ClickingTheCurrentTabTogglesItsCheckAndEveryClickReloadsTheHost) {
  HostDialog d(kHost, 0, 80, 22, CSubDialogPage::kCheckBox);
  ASSERT_TRUE(d.Create(kHost));
  auto *buttonA = static_cast<CButton *>(d.GetDlgItem(kButtonA));
  auto *buttonB = static_cast<CButton *>(d.GetDlgItem(kButtonB));
  // The window in the dialog is the page's own button object, so settings made on pageA.button act
  // on the tab the user clicks.
  ASSERT_EQ(buttonA, &d.pageA.button);
  // Each click reloads the host from its data without saving first, so text typed but not yet
  // saved is lost.
  d.SetDlgItemText(kHostEdit, "typed");
  buttonA->Click();
  EXPECT_EQ(d.pageA.checked, 1);
  EXPECT_EQ(d.pageA.changes, "1");
  EXPECT_EQ(d.sheet.current, 0);
  CString shown;
  d.GetDlgItemText(kHostEdit, shown);
  EXPECT_EQ(shown, "host");  // reloaded from the data
  buttonA->Click();
  EXPECT_EQ(d.pageA.checked, 0);
  EXPECT_EQ(d.pageA.changes, "10");
  // Another page's tab only selects it.
  d.SetDlgItemText(kHostEdit, "typed again");
  // The current page was A, so this click selects B and leaves both checks alone; a toggle needs a
  // click on the tab that is already current.
  buttonB->Click();
  EXPECT_EQ(d.sheet.current, 1);
  EXPECT_EQ(d.pageA.checked, 0);
  EXPECT_EQ(d.pageB.checked, 0);
  d.GetDlgItemText(kHostEdit, shown);
  EXPECT_EQ(shown, "host");
  // A tab whose check box is held cannot be toggled.
  d.pageA.button.checkEnabled = 0;
  // Two clicks are needed: the first brings page A back, and only the second falls on the current
  // tab, where the check would have changed.
  buttonA->Click();
  buttonA->Click();
  EXPECT_EQ(d.pageA.checked, 0);
  EXPECT_EQ(d.sheet.current, 0);
}

TEST_F(Sections, AnUncheckedPageThatNeedsItsCheckShowsDisabledControls) {
  HostDialog d(kHost, 0, 80, 22, CSubDialogPage::kCheckBox | CSubDialogPage::kEnableByCheck);
  ASSERT_TRUE(d.Create(kHost));
  EXPECT_FALSE(d.GetDlgItem(kEditA)->IsWindowEnabled());
  EXPECT_FALSE(d.GetDlgItem(kCheckA)->IsWindowEnabled());
  // Setting the check from code enables the controls and also calls OnCheckChanged, just as a
  // click does.
  d.pageA.SetChecked(1);
  EXPECT_TRUE(d.GetDlgItem(kEditA)->IsWindowEnabled());
  EXPECT_TRUE(d.GetDlgItem(kCheckA)->IsWindowEnabled());
  EXPECT_EQ(d.pageA.changes, "1");
  d.pageA.SetChecked(0);
  d.sheet.SelectPage(1);
  // The page is hidden at this point; showing it again has to apply the check anew instead of
  // trusting the state its controls were left in.
  d.GetDlgItem(kEditA)->EnableWindow(TRUE);  // anything may have enabled it meanwhile
  d.sheet.SelectPage(0);
  EXPECT_FALSE(d.GetDlgItem(kEditA)->IsWindowEnabled());
  // A page without the check box ignores its check beyond storing it.
  d.pageB.SetChecked(1);
  EXPECT_EQ(d.pageB.checked, 1);
  EXPECT_EQ(d.pageB.changes, "");
}

TEST_F(Sections, ANeverShownPageIsNeitherLoadedNorSaved) {
  HostDialog d(kHost, 0, 80, 22);
  ASSERT_TRUE(d.Create(kHost));
  d.pageA.value = "alpha";
  d.pageB.value = "beta";
  ASSERT_TRUE(d.UpdateData(FALSE));
  // The new text reaches pageA.value only through the save below, while page B, having no controls
  // yet, keeps its value untouched.
  d.SetDlgItemText(kEditA, "alpha 2");
  ASSERT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.pageA.value, "alpha 2");
  EXPECT_EQ(d.pageA.saves, 1);
  EXPECT_EQ(d.pageB.loads, 0);
  EXPECT_EQ(d.pageB.saves, 0);
  EXPECT_EQ(d.pageB.value, "beta");
  // Once shown it takes part, loaded from the data on its first show.
  d.sheet.SelectPage(1);
  CString shown;
  d.GetDlgItemText(kEditB, shown);
  EXPECT_EQ(shown, "beta");
  d.SetDlgItemText(kEditB, "beta 2");
  ASSERT_TRUE(d.UpdateData(TRUE));
  EXPECT_EQ(d.pageB.value, "beta 2");
  // This save ran over both pages, so A now stands at 2 and B at 1.
  EXPECT_EQ(d.pageA.saves, 2);
  // One page alone.
  d.sheet.UpdatePages(nullptr, 5);  // no such page: nothing runs
  CDataExchange dx(&d, TRUE);
  d.sheet.UpdatePages(&dx, 1);
  // Index 1 limits the save to page B, which goes from 1 to 2 while A stays at 2.
  EXPECT_EQ(d.pageB.saves, 2);
  EXPECT_EQ(d.pageA.saves, 2);
}

TEST_F(Sections, AFailWhileAPageLoadsOnItsFirstShowEndsOnlyThatLoad) {
  HostDialog d(kHost, 4);
  ASSERT_TRUE(d.Create(kHost));
  d.pageB.failLoads = true;
  // Taken before the page is shown, so the comparison below tells whether its load ran to the end.
  int completed = d.pageB.completed;
  d.sheet.SelectPage(1);
  EXPECT_EQ(d.pageB.loads, 1);
  EXPECT_EQ(d.pageB.completed, completed);  // stopped at the Fail
  // The page still counts as created, is visible and becomes the current one; the failed load does
  // not undo the switch.
  EXPECT_EQ(d.pageB.area.created, 1);
  EXPECT_TRUE(Visible(d.GetDlgItem(kEditB)));
  EXPECT_EQ(d.sheet.current, 1);
}

TEST_F(Sections, PageControlsAreCentredInTheirRectangleOrKeepTheTemplatePlaces) {
  HostDialog d(kHost, 0, 80, 22);
  ASSERT_TRUE(d.Create(kHost));
  CRect page = d.pageA.area.rect;
  ASSERT_FALSE(page.IsRectEmpty());
  CRect edit = d.ClientRectOf(kEditA), check = d.ClientRectOf(kCheckA);
  CRect label;
  // The label has the id IDC_STATIC, which is not unique, so it is taken from the page's list,
  // where position 0 is the first item of the template.
  CWnd::FromHandle(static_cast<HWND>(d.pageA.area.controls.GetAt(0)))->GetWindowRect(&label);
  d.ScreenToClient(&label);
  ASSERT_EQ(d.pageA.area.controls.GetSize(), 3);
  // The smallest rectangle round all three controls is what gets centred, not each control by
  // itself. The tolerance of 1 below covers the rounding of the halves.
  CRect bounds(std::min({label.left, edit.left, check.left}), std::min({label.top, edit.top, check.top}),
               std::max({label.right, edit.right, check.right}), std::max({label.bottom, edit.bottom, check.bottom}));
  EXPECT_NEAR((bounds.left + bounds.right) / 2, (page.left + page.right) / 2, 1);
  EXPECT_NEAR((bounds.top + bounds.bottom) / 2, (page.top + page.bottom) / 2, 1);
  // Sizes and the template's relative places stay.
  CRect unit(45, 16, 105, 26);
  MapDialogRect(d.m_hWnd, &unit);
  EXPECT_EQ(check.Width(), unit.Width());
  EXPECT_NEAR(check.left - label.left, unit.left, 1);

  // A zero rectangle: the controls stand at its corner as the template places them.
  CPtrArray handles;
  // The controls are made a second time with ids that page A already uses, so they are reached
  // through this separate list; GetDlgItem could return the page's own.
  EXPECT_EQ(CreateDialogControls(&d, NxFindDialogTemplate(kPageA), 0, 0, &handles), 3);
  CRect at;
  CWnd::FromHandle(static_cast<HWND>(handles.GetAt(1)))->GetWindowRect(&at);
  d.ScreenToClient(&at);
  CRect expected(45, 0, 125, 12);
  MapDialogRect(d.m_hWnd, &expected);
  EXPECT_EQ(at.left, expected.left);
  EXPECT_EQ(at.top, expected.top);
  EXPECT_FALSE(Visible(CWnd::FromHandle(static_cast<HWND>(handles.GetAt(1)))));  // made hidden
}

TEST_F(Sections, TemplatesThatAreMissingOrEmptyAndTheDialogFont) {
  HostDialog d(kHost, 4);
  ASSERT_TRUE(d.Create(kHost));
  CPtrArray handles;
  // A missing template or a null dialog gives -1, while a template without items is a success with
  // 0 controls.
  EXPECT_EQ(LoadDialogControls(&d, 9999, 0, 0, &handles), -1);
  EXPECT_EQ(LoadDialogControls(&d, kEmptyPage, 0, 0, &handles), 0);
  EXPECT_EQ(CreateDialogControls(nullptr, NxFindDialogTemplate(kPageA), 0, 0, &handles), -1);
  // A page whose template is missing is created empty and shows nothing.
  CountingPage ghost(&d.sheet, 9998, "Ghost", 3012, 0, 3999);
  d.sheet.SelectPage(2);
  // Marked as created although its template was not found, so the empty list is its final state
  // and not a sign that creation is still to come.
  EXPECT_EQ(ghost.area.created, 1);
  EXPECT_EQ(ghost.area.controls.GetSize(), 0);

  EXPECT_EQ(GetDialogFont(&d), d.GetDlgItem(IDOK)->GetFont());
  HostDialog narrow(kNarrowHost, 4);
  ASSERT_TRUE(narrow.Create(kNarrowHost));
  // This host has no OK button, so the font is compared with that of its first control instead.
  EXPECT_EQ(GetDialogFont(&narrow), narrow.GetDlgItem(kPlaceholder)->GetFont());
  EXPECT_NE(GetDialogFont(&narrow), nullptr);
  EXPECT_EQ(GetDialogFont(nullptr), nullptr);
}

TEST_F(Sections, InitForgetsTheControlsSoANewHostCreatesThemAgain) {
  HostDialog d(kHost, 4);
  ASSERT_TRUE(d.Create(kHost));
  // Both pages have been created by now, so the checks below show that Init clears each of them.
  d.sheet.SelectPage(1);
  ASSERT_EQ(d.pageB.area.created, 1);
  d.sheet.Init(&d, kPlaceholder, 4);
  EXPECT_EQ(d.pageA.area.created, 0);
  EXPECT_EQ(d.pageB.area.created, 0);
  EXPECT_EQ(d.pageB.area.controls.GetSize(), 0);
  // No page is current until Create or SelectPage chooses one, and a button size set earlier has
  // to be set again.
  EXPECT_EQ(d.sheet.current, -1);
  EXPECT_EQ(d.sheet.buttonWidth, 0);
}

TEST_F(Sections, TabsAndFrameAreDrawnWithTheirBevelsAndTheOpening) {
  HostDialog d(kHost, 0, 80, 22, CSubDialogPage::kCheckBox);
  ASSERT_TRUE(d.Create(kHost));
  const COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT), shadow = GetSysColor(COLOR_BTNSHADOW),
                 dark = GetSysColor(COLOR_BTNTEXT), face = GetSysColor(COLOR_BTNFACE);
  // The selected tab: full height, dark right edge with a shadow inside, the check box, the title.
  d.pageA.checked = 1;
  CRecordingDC dc(80, 22);
  // The tab is drawn into a recording device of the button's own size, which makes single pixels,
  // picture names and texts available without a screen.
  d.pageA.button.DrawTab(&dc, CRect(0, 0, 80, 22), 0, &d.sheet.boldFont, 1, 0);
  EXPECT_EQ(dc.GetPixel(0, 10), light);
  EXPECT_EQ(dc.GetPixel(1, 10), light);
  EXPECT_EQ(dc.GetPixel(40, 0), light);
  EXPECT_EQ(dc.GetPixel(79, 10), dark);
  EXPECT_EQ(dc.GetPixel(78, 10), shadow);
  EXPECT_EQ(dc.GetPixel(0, 0), face);  // the cut corner
  ASSERT_EQ(dc.PictureNames().size(), 1u);
  EXPECT_EQ(dc.PictureNames()[0], "BITMAP_CHECKBOX_SET");
  EXPECT_EQ(d.pageA.button.checkWidth, 13);
  ASSERT_EQ(dc.Texts().size(), 1u);
  EXPECT_EQ(dc.Texts()[0].text, "General");
  // Unselected: two pixels lower, shadow on the right, the held check box greyed.
  d.pageA.button.checkEnabled = 0;
  CRecordingDC other(80, 22);
  d.pageA.button.DrawTab(&other, CRect(0, 0, 80, 22), 0, &d.sheet.lightFont, 0, 0);
  // The top row still has the face colour and the light edge appears at y = 2, which is how an
  // unselected tab comes to look lower than the selected one.
  EXPECT_EQ(other.GetPixel(40, 0), face);
  EXPECT_EQ(other.GetPixel(40, 2), light);
  EXPECT_EQ(other.GetPixel(79, 10), shadow);
  // The page is still checked, so the picture shows the set mark in its disabled form.
  EXPECT_EQ(other.PictureNames()[0], "BITMAP_CHECKBOX_SET_DISABLED");

  // The frame round the area, open under the current tab.
  CRect a, b;
  d.sheet.PageAreaRect(a);
  d.sheet.ButtonRect(0, b);
  // DrawFrame works in the host's client coordinates, so the device has to reach past the right
  // and bottom edges of the area.
  CRecordingDC frame(a.right + 10, a.bottom + 10);
  d.sheet.DrawFrame(&frame);
  EXPECT_EQ(frame.GetPixel(a.left, a.top + 30), light);
  EXPECT_EQ(frame.GetPixel(a.left + 1, a.top + 30), light);
  EXPECT_EQ(frame.GetPixel(a.right - 1, a.top + 30), dark);
  EXPECT_EQ(frame.GetPixel(a.right - 2, a.top + 30), shadow);
  EXPECT_EQ(frame.GetPixel(a.left + 30, a.bottom - 1), dark);
  // Here the frame's top line is left open so the current tab runs into its page; 20 pixels past
  // that tab's right edge, under the second one, the line is closed again.
  EXPECT_EQ(frame.GetPixel(b.left + 20, a.top), face);
  EXPECT_EQ(frame.GetPixel(b.right + 20, a.top), light);

  // On screen: the placeholder paints the frame, the buttons their tabs.
  EXPECT_EQ(NxWindowPixel(&d, a.left, a.top + 30), light);
  EXPECT_EQ(NxWindowPixel(&d, a.right - 1, a.top + 30), dark);
  EXPECT_EQ(NxWindowPixel(&d, b.left + 20, a.top), face);
  EXPECT_EQ(NxWindowPixel(&d, b.right - 1, b.bottom - 2), dark);  // below the title
  EXPECT_EQ(NxWindowPixel(&d, b.right - 2, b.bottom - 2), shadow);
  EXPECT_EQ(NxWindowPixel(&d, b.left, b.bottom - 2), light);
  EXPECT_FALSE(NxSaveWindowPng(&d, "section_sheet.png").IsEmpty());
}

}  // namespace
