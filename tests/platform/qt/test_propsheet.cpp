/*
 * Opens property sheets and wizards under a script that plays the user, and checks when pages are
 * made, left, applied, reset and removed. The page classes count the calls the sheet makes to
 * them, and their data members receive what the exchange saves. Apart from one test that never
 * opens its sheet, each test adds pages, gives the script a lambda and calls DoModal; the lambda
 * acts while the sheet is open, and the checks after DoModal read counters and data that outlive
 * the windows. The wizard tests put pages of their own on the fixture's templates.
 */
#include <gtest/gtest.h>

#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"

namespace {

enum : UINT {
  IDD_PAGE_A = 9101,
  IDD_PAGE_B = 9102,
  IDD_PAGE_C = 9103,
  IDC_MORE = 1101,
  IDC_VALUE = 1102,
  IDC_EXTRA = 1103,
};

const NxDlgItem kPageA[] = {{IDC_MORE, NX_CTL_BUTTON, "&More", BS_AUTOCHECKBOX, 7, 7, 80, 10}};
// Neither this page nor its controls have a position or size in the template, so the tests that
// show it also cover a page without geometry.
const NxDlgItem kPageB[] = {
    {IDC_STATIC, NX_CTL_STATIC, "&Value:", 0, 0, 0, 0, 0},
    {IDC_VALUE, NX_CTL_EDIT, "", 0, 0, 0, 0, 0},
};
const NxDlgItem kPageC[] = {{IDC_EXTRA, NX_CTL_EDIT, "", 0, 7, 7, 100, 12}};
// The last field is the number of items in the page's array and is kept by hand: a control added
// to an array needs its count raised here too.
const NxDlgTemplate kPages[] = {
    {IDD_PAGE_A, "General", WS_CHILD, 0, 0, 200, 100, nullptr, 8, kPageA, 1},
    {IDD_PAGE_B, "Value", WS_CHILD, 0, 0, 0, 0, nullptr, 8, kPageB, 2},
    {IDD_PAGE_C, "Extra", WS_CHILD, 0, 0, 150, 60, nullptr, 8, kPageC, 1},
};

// Each counter goes up before the base class is asked, so a call that the base then refuses is
// counted as well. The counters belong to the page object and not to its window: a page removed
// and shown again reaches inits == 2.
class CountingPage : public CPropertyPage {
public:
  explicit CountingPage(UINT id) : CPropertyPage(id) {}
  int inits = 0, setActive = 0, killActive = 0, applies = 0, resets = 0;
  BOOL OnInitDialog() override
  {
    ++inits;
    return CPropertyPage::OnInitDialog();
  }
  BOOL OnSetActive() override
  {
    ++setActive;
    return CPropertyPage::OnSetActive();
  }
  BOOL OnKillActive() override
  {
    ++killActive;
    return CPropertyPage::OnKillActive();
  }
  BOOL OnApply() override
  {
    ++applies;
    return CPropertyPage::OnApply();
  }
  void OnReset() override { ++resets; }
};

class ValuePage : public CountingPage {
public:
  ValuePage() : CountingPage(IDD_PAGE_B) {}
  CString value = "v0";
  // The exchange copies the control's text into value before the check, so after a refused save
  // value is already empty. The check runs only when saving; loading an empty value into the
  // control raises no box.
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Text(dx, IDC_VALUE, value);
    if (dx->m_bSaveAndValidate && value.IsEmpty()) {
      AfxMessageBox("Value is required!", MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
  }
};

class ExtraPage : public CountingPage {
public:
  ExtraPage() : CountingPage(IDD_PAGE_C) {}
  CString extra;
  void DoDataExchange(CDataExchange *dx) override { DDX_Text(dx, IDC_EXTRA, extra); }
};

// The first page shows the extra page while its box is checked.
class GeneralPage : public CountingPage {
public:
  GeneralPage() : CountingPage(IDD_PAGE_A) {}
  int more = 0;
  // Not owned; the fixture points it at its own extra page before each test.
  CPropertyPage *extra = nullptr;
  void DoDataExchange(CDataExchange *dx) override { DDX_Check(dx, IDC_MORE, more); }
  BOOL OnCommand(WPARAM w, LPARAM l) override
  {
    if (LOWORD(w) == IDC_MORE && HIWORD(w) == BN_CLICKED) {
      // Asks the control itself, since more changes only when the page's data is exchanged and is
      // still the old value at the click.
      if (IsDlgButtonChecked(IDC_MORE))
        GetSheet()->AddPage(extra);
      else
        GetSheet()->RemovePage(extra);
      // Marks the page as changed, which is what enables the Apply button.
      SetModified(TRUE);
      return TRUE;
    }
    return CountingPage::OnCommand(w, l);
  }
};

class NoApplySheet : public CPropertySheet {
public:
  using CPropertySheet::CPropertySheet;
  BOOL OnInitDialog() override
  {
    // The base goes first, as the button must exist before it can be found and destroyed.
    BOOL r = CPropertySheet::OnInitDialog();
    if (CWnd *apply = GetDlgItem(ID_APPLY_NOW))
      apply->DestroyWindow();
    return r;
  }
};

class SheetTest : public ::testing::Test {
protected:
  // Clears first so that templates left by an earlier test don't mix with these. The pages need no
  // reset: googletest builds a new fixture for each test, so their counters start at 0.
  void SetUp() override
  {
    NxClearDialogTemplates();
    NxAddDialogTemplates(kPages, 3);
    general.extra = &extra;
  }
  // As fixture members, these pages outlive a sheet that is local to a test body.
  GeneralPage general;
  ValuePage value;
  ExtraPage extra;
};

TEST_F(SheetTest, PagesComeAndGoWhileOpen)
{
  NoApplySheet sheet("Workstation Properties");
  sheet.AddPage(&general);
  sheet.AddPage(&value);
  NxDialogScript script;
  // The sheet itself has no template among kPages; the script expects it under id 0.
  script.Expect(0, [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Visible(ID_APPLY_NOW)) << "the program removed Apply";
    EXPECT_TRUE(d.Visible(IDHELP));
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    EXPECT_EQ(value.m_hWnd, nullptr) << "pages are made when first shown";
    // Checking the box appends the extra page after the two others, so it becomes tab 2.
    d.Click(IDC_MORE);
    ASSERT_EQ(sheet.GetPageCount(), 3);
    d.SelectTab(2);
    EXPECT_EQ(sheet.GetActivePage(), &extra);
    EXPECT_EQ(extra.inits, 1);
    d.Type(IDC_EXTRA, "kept");

    // Leaving the tab saves "kept" into extra.extra. The next click removes the page and its
    // window, so the text survives only through this save.
    d.SelectTab(0);
    d.Click(IDC_MORE);
    EXPECT_EQ(sheet.GetPageCount(), 2);
    EXPECT_EQ(extra.m_hWnd, nullptr) << "a removed page loses its window";

    d.Click(IDC_MORE);
    d.SelectTab(2);
    EXPECT_EQ(extra.inits, 2) << "made anew";
    EXPECT_EQ(d.Text(IDC_EXTRA), "kept") << "and loaded from the data it saved when left";
    d.Click(IDOK);
  });
  EXPECT_EQ(sheet.DoModal(), IDOK);
  // The box was clicked three times (on, off, on), so it ends checked and the extra page is in the
  // sheet when OK applies.
  EXPECT_EQ(general.more, 1);
  EXPECT_EQ(general.applies, 1);
  EXPECT_EQ(value.applies, 0) << "a page never shown has nothing to apply";
  EXPECT_EQ(extra.applies, 1);
  EXPECT_EQ(extra.extra, "kept");
}

TEST_F(SheetTest, FailingPageKeepsItsTabAndCloseBoxCancels)
{
  NxTestMessageBoxes boxes;
  boxes.Answer(IDOK);
  // The third argument is the index of the page to open on.
  CPropertySheet sheet("Properties", nullptr, 1);
  sheet.AddPage(&general);
  sheet.AddPage(&value);
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) {
    EXPECT_EQ(sheet.GetActivePage(), &value) << "the page asked for first";
    EXPECT_EQ(d.Text(IDC_VALUE), "v0");
    // Emptying the field makes the exchange fail when the tab is left. That shows the one box
    // answered above, and the sheet stays on tab 1 with the focus in the field.
    d.Type(IDC_VALUE, "");
    d.SelectTab(0);
    EXPECT_EQ(sheet.GetActiveIndex(), 1) << "the page refused to go";
    EXPECT_EQ(d.FocusId(), int(IDC_VALUE));
    d.Type(IDC_VALUE, "v1");
    d.SelectTab(0);
    EXPECT_EQ(sheet.GetActiveIndex(), 0);
    d.CloseBox();
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  // Only the first try to leave was refused; the second, with "v1", passes without a box.
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(value.resets, 1);
  EXPECT_EQ(general.resets, 1);
  EXPECT_EQ(value.applies, 0);
  EXPECT_EQ(value.value, "v1") << "leaving the tab saved it; Cancel is the caller's to undo";
}

TEST_F(SheetTest, ApplyButtonFollowsModifiedPages)
{
  CPropertySheet sheet("Properties");
  sheet.AddPage(&general);
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) {
    ASSERT_TRUE(d.Visible(ID_APPLY_NOW));
    EXPECT_FALSE(d.Enabled(ID_APPLY_NOW));
    d.Click(IDC_MORE);  // also adds the extra page
    EXPECT_TRUE(d.Enabled(ID_APPLY_NOW));
    // Apply saves the page's data and keeps the sheet open. With nothing modified any more, the
    // button goes grey again.
    d.Click(ID_APPLY_NOW);
    EXPECT_EQ(general.applies, 1);
    EXPECT_FALSE(d.Enabled(ID_APPLY_NOW));
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(general.more, 1) << "applied before the cancel";
}

// A three-page wizard: the first page offers Next only, the middle one Back
// and Next (and refuses Next while its value is empty), the last Back and Finish.
class WizardPage : public CountingPage {
public:
  WizardPage(UINT id, DWORD buttons) : CountingPage(id), buttons(buttons) {}
  DWORD buttons;
  int backs = 0, nexts = 0, finishes = 0;
  // What OnWizardNext returns: 0 goes on to the following page, -1 stays, and a page's template id
  // jumps to that page.
  LRESULT nextAnswer = 0;
  BOOL OnSetActive() override
  {
    // The buttons belong to the sheet, not the page, so each page sets its own whenever it becomes
    // active, also on the way back.
    GetSheet()->SetWizardButtons(buttons);
    return CountingPage::OnSetActive();
  }
  LRESULT OnWizardNext() override
  {
    ++nexts;
    return nextAnswer;
  }
  LRESULT OnWizardBack() override
  {
    ++backs;
    return CPropertyPage::OnWizardBack();
  }
  BOOL OnWizardFinish() override
  {
    ++finishes;
    // Saves the page's data; a failed exchange returns FALSE, which keeps the wizard from
    // finishing.
    return UpdateData(TRUE);
  }
};

class WizardValuePage : public WizardPage {
public:
  WizardValuePage() : WizardPage(IDD_PAGE_B, PSWIZB_BACK | PSWIZB_NEXT) {}
  CString value = "v0";
  void DoDataExchange(CDataExchange *dx) override
  {
    DDX_Text(dx, IDC_VALUE, value);
    if (dx->m_bSaveAndValidate && value.IsEmpty()) {
      AfxMessageBox("Value is required!", MB_OK | MB_ICONEXCLAMATION);
      dx->Fail();
    }
  }
  LRESULT OnWizardNext() override
  {
    // Called for its count only; its answer is dropped, so nextAnswer has no effect on this page.
    WizardPage::OnWizardNext();
    // Refuses to go on while the value is "stop".
    CString now;
    // Reads the control, because value is not updated until the page is left, which comes after
    // this answer.
    GetDlgItemText(IDC_VALUE, now);
    return now == "stop" ? -1 : 0;
  }
};

TEST_F(SheetTest, APageDestroyedFirstLeavesItsSheet)
{
  // Pages that are members of a sheet's subclass go before the sheet.
  CPropertySheet sheet("Pages");
  CPropertyPage kept(IDD_PAGE_A);
  {
    CPropertyPage gone(IDD_PAGE_B);
    sheet.AddPage(&kept);
    sheet.AddPage(&gone);
    EXPECT_EQ(sheet.GetPageCount(), 2);
  }
  // The page took itself out of the sheet when it was destroyed at the end of the block. The
  // wizard tests rely on this, as their pages are declared after the sheet and so are destroyed
  // before it.
  EXPECT_EQ(sheet.GetPageCount(), 1);
  EXPECT_EQ(sheet.GetPageIndex(&kept), 0);
  EXPECT_EQ(kept.GetSheet(), &sheet);
}

TEST_F(SheetTest, WizardStepsBackNextAndFinish)
{
  CPropertySheet wizard("Wizard");
  WizardPage first(IDD_PAGE_A, PSWIZB_NEXT);
  WizardValuePage middle;
  WizardPage last(IDD_PAGE_C, PSWIZB_BACK | PSWIZB_FINISH);
  wizard.AddPage(&first);
  wizard.AddPage(&middle);
  wizard.AddPage(&last);
  wizard.SetWizardMode();
  NxTestMessageBoxes boxes;
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) {
    EXPECT_EQ(wizard.GetActiveIndex(), 0);
    EXPECT_FALSE(d.Visible(IDOK));  // no OK nor tabs in a wizard
    EXPECT_FALSE(d.Enabled(ID_WIZBACK));
    EXPECT_TRUE(d.Visible(ID_WIZNEXT));
    EXPECT_FALSE(d.Visible(ID_WIZFINISH));
    d.Back();  // disabled: nothing
    EXPECT_EQ(first.backs, 0);
    d.Next();
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_TRUE(d.Enabled(ID_WIZBACK));

    // The page refuses Next: it stays, and its exchange was not asked.
    d.Type(IDC_VALUE, "stop");
    // OnWizardNext is asked before OnKillActive. An answer of -1 ends the step there, so the kill
    // count must not move.
    int kills = middle.killActive;
    d.Next();
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_EQ(middle.killActive, kills);
    // An empty value fails the page's exchange when it is left: a box, and it stays.
    d.Type(IDC_VALUE, "");
    // Here OnWizardNext answers 0, and it is the exchange on leaving that refuses.
    d.Next();
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    d.Type(IDC_VALUE, "v1");
    d.Next();
    EXPECT_EQ(wizard.GetActiveIndex(), 2);
    EXPECT_EQ(middle.value, CString("v1"));
    EXPECT_TRUE(d.Visible(ID_WIZFINISH));
    EXPECT_FALSE(d.Visible(ID_WIZNEXT));

    d.Back();
    EXPECT_EQ(last.backs, 1);
    EXPECT_EQ(wizard.GetActiveIndex(), 1);
    EXPECT_EQ(d.Text(IDC_VALUE), CString("v1"));  // loaded again
    d.Next();
    EXPECT_EQ(wizard.GetActiveIndex(), 2);
    d.Finish();
  });
  EXPECT_EQ(wizard.DoModal(), ID_WIZFINISH);
  EXPECT_EQ(last.finishes, 1);
  EXPECT_EQ(first.nexts, 1);
  // Refused for "stop", refused for the empty value, passed with "v1", and passed once more after
  // Back: four calls, though the page was left forwards only twice.
  EXPECT_EQ(middle.nexts, 4);
  EXPECT_EQ(first.applies + middle.applies + last.applies, 0);  // a wizard applies nothing
}

TEST_F(SheetTest, WizardJumpsByTemplateIdAndShowsAFinishText)
{
  CPropertySheet wizard("Wizard");
  WizardPage first(IDD_PAGE_A, PSWIZB_NEXT);
  ValuePage skipped;
  WizardPage last(IDD_PAGE_C, PSWIZB_BACK | PSWIZB_FINISH);
  // Next on the first page names the last page's template, so the wizard goes from index 0 to 2.
  first.nextAnswer = IDD_PAGE_C;
  wizard.AddPage(&first);
  wizard.AddPage(&skipped);
  wizard.AddPage(&last);
  wizard.SetWizardMode();
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) {
    d.Next();
    EXPECT_EQ(wizard.GetActiveIndex(), 2);
    EXPECT_EQ(skipped.inits, 0);  // never shown
    wizard.SetFinishText("&Next>");
    EXPECT_EQ(d.Text(ID_WIZFINISH), CString("&Next>"));
    // The finish text takes Back away, although the last page had asked for it with PSWIZB_BACK.
    EXPECT_FALSE(d.Visible(ID_WIZBACK));
    d.CloseBox();
  });
  EXPECT_EQ(wizard.DoModal(), IDCANCEL);
}

}  // namespace
