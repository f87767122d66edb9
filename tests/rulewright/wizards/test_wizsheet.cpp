// The wizard sheet and its pages: which buttons a page offers, Back out of a
// chained sheet, the load-only exchange after Back, Finish that fails, the
// Finish text, opening on the last page, and the home page.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/wiznet.h"

namespace {

// Fixture for sheets of network pages that share one working set: Next and Finish write a page's
// fields into it, and pages load from it. Run builds a sheet with its pages, the test sets the
// sheet's options before DoModal, and the script then moves through the pages while checking both
// the controls and the set.
class WizardSheet : public WizardFixture {
protected:
  NxSet *working = nullptr;
  void SetUp() override
  {
    WizardFixture::SetUp();
    working = nxset_addref(ParseSet("(net1 :type (network) :ipaddr (10.1.0.0) :netmask (255.255.0.0))"));
  }
  void TearDown() override
  {
    // Gives back the reference taken in SetUp, before the base fixture is torn down.
    nxset_release(working);
    WizardFixture::TearDown();
  }
  // A sheet of n network pages on the working set.
  struct Run {
    // The sheet is handed plain pointers while the vector owns the pages. Each page is allocated
    // on its own, so its address stays valid as the vector grows.
    CNxWizardGenSheet sheet;
    std::vector<std::unique_ptr<CWizNetTab>> pages;
    Run(NxSet *working, int n, int chained)
    {
      sheet.m_working = working;
      for (int i = 0; i < n; ++i) {
        pages.push_back(std::make_unique<CWizNetTab>());
        pages.back()->m_working = working;
        pages.back()->m_wizSheet = &sheet;
        pages.back()->m_chained = chained;
        sheet.AddPage(pages.back().get());
      }
    }
  };
  // The buttons a user could press, as the same bits that GetWizardButtons returns. A button
  // counts only when it is both visible and enabled.
  static DWORD Shown(NxDialogDriver &d)
  {
    DWORD shown = 0;
    if (d.Visible(ID_WIZBACK) && d.Enabled(ID_WIZBACK)) shown |= PSWIZB_BACK;
    if (d.Visible(ID_WIZNEXT) && d.Enabled(ID_WIZNEXT)) shown |= PSWIZB_NEXT;
    if (d.Visible(ID_WIZFINISH) && d.Enabled(ID_WIZFINISH)) shown |= PSWIZB_FINISH;
    return shown;
  }
};

TEST_F(WizardSheet, ButtonsByPlaceChainAndFinishFlags)
{
  // Back is missing only on the first page of an unchained sheet, Next is offered on each page,
  // and Finish comes only on the last page and only when finishFlags is set.
  struct Case {
    int pages, chained, finishFlags;
    std::vector<DWORD> atIndex;  // the page's buttons on each page in turn
  } cases[] = {
      {1, 0, 1, {PSWIZB_NEXT | PSWIZB_FINISH}},
      {1, 1, 1, {PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH}},
      {3, 0, 1, {PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH}},
      {3, 0, 0, {PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_NEXT}},
      {2, 1, 1, {PSWIZB_BACK | PSWIZB_NEXT, PSWIZB_BACK | PSWIZB_NEXT | PSWIZB_FINISH}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << k.pages << " pages, chained " << k.chained << ", flags " << k.finishFlags);
    Run run(working, k.pages, k.chained);
    run.sheet.m_finishFlags = k.finishFlags;
    NxDialogScript script;
    script.Expect(0, [&](NxDialogDriver &d) {
      for (int i = 0; i < k.pages; ++i) {
        if (i > 0) d.Next();
        ASSERT_EQ(i, d.Sheet()->GetActiveIndex());
        EXPECT_EQ(k.atIndex[size_t(i)], run.pages[size_t(i)]->GetWizardButtons()) << "page " << i;
        // Next gives way to Finish: both are one place.
        DWORD expected = k.atIndex[size_t(i)];
        // With one page, unchained, GetWizardButtons gives Next and Finish together, yet only
        // Finish is expected on the screen.
        if (expected & PSWIZB_FINISH) expected &= ~DWORD(PSWIZB_NEXT);
        EXPECT_EQ(expected, Shown(d)) << "page " << i;
      }
      d.CloseBox();
    });
    EXPECT_EQ(IDCANCEL, run.sheet.DoModal());
  }
  // A page that belongs to no sheet offers no buttons.
  CWizNetTab alone;
  EXPECT_EQ(0u, alone.GetWizardButtons());
}

TEST_F(WizardSheet, BackOnTheFirstPageOfAChainedSheetLeavesIt)
{
  Run run(working, 2, 1);
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) { d.Back(); });
  EXPECT_EQ(NX_WIZARD_BACK, run.sheet.DoModal());
  // The sheet also records the move, besides returning its own result for it.
  EXPECT_EQ(NX_WIZ_MOVE_BACK, run.sheet.m_lastMove);
}

TEST_F(WizardSheet, AfterBackAPageOnlyLoads)
{
  Run run(working, 2, 0);
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) {
    // The address is typed on the first page and is in the set as soon as Next returns. The bad
    // text typed next is on the second page, and Back drops it, so both the set and the first page
    // still show 10.2.0.0.
    d.Type(IDC_WIZ_NET_ADDRESS, "10.2.0.0");
    d.Next();  // saved and checked
    EXPECT_STREQ("10.2.0.0", Attr(working, "ipaddr"));
    d.Type(IDC_WIZ_NET_ADDRESS, "not an address");
    d.Back();  // allowed: nothing is checked or kept
    EXPECT_EQ(0, d.Sheet()->GetActiveIndex());
    EXPECT_STREQ("10.2.0.0", Attr(working, "ipaddr"));
    EXPECT_EQ(CString("10.2.0.0"), d.Text(IDC_WIZ_NET_ADDRESS));
    d.Type(IDC_WIZ_NET_MASK, "255.255.255.0");
    d.Next();  // forward again: saved
    EXPECT_STREQ("255.255.255.0", Attr(working, "netmask"));
    EXPECT_EQ(CString("10.2.0.0"), d.Text(IDC_WIZ_NET_ADDRESS)) << "reloaded from the set";
    d.CloseBox();
  });
  EXPECT_EQ(IDCANCEL, run.sheet.DoModal());
  // No box at all: the bad address was never checked, since that page was left by Back only.
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(WizardSheet, FinishThatFailsStaysAndFinishAfterBackKeepsThePage)
{
  Run run(working, 2, 0);
  run.sheet.m_finishText = "&Next>";
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) {
    d.Next();
    EXPECT_EQ(CString("&Next>"), d.Text(ID_WIZFINISH));
    // The answer is queued before Finish, because the box appears inside that call.
    d.Type(IDC_WIZ_NET_MASK, "");
    boxes.Answer(IDOK);
    d.Finish();  // the required mask is missing: a box, and the sheet stays
    ASSERT_TRUE(d.IsOpen());
    EXPECT_EQ(1, d.Sheet()->GetActiveIndex());
    EXPECT_EQ(IDC_WIZ_NET_MASK, d.FocusId());
    // Going to and fro twice leaves the last page reached again after a Back. The load-only state
    // must have ended by then, or Finish would drop the values typed below.
    d.Back();
    d.Next();
    d.Back();
    d.Next();
    // Reached by Back and Next: what is typed now is kept by Finish.
    d.Type(IDC_WIZ_NET_MASK, "255.255.255.0");
    d.Type(IDC_WIZ_NET_ADDRESS, "10.1.1.0");
    d.Finish();
  });
  EXPECT_EQ(ID_WIZFINISH, run.sheet.DoModal());
  // Only the first Finish brought up a box; the second found both fields filled.
  EXPECT_EQ(1u, boxes.Shown().size());
  EXPECT_STREQ("255.255.255.0", Attr(working, "netmask"));
  EXPECT_STREQ("10.1.1.0", Attr(working, "ipaddr"));
}

TEST_F(WizardSheet, OpensOnTheLastPageWithoutMakingTheFirst)
{
  Run run(working, 3, 1);
  run.sheet.m_openOnLastPage = 1;
  // With the address empty the first page would refuse Next, so a sheet that reached its last page
  // by stepping through the others would stop there.
  SetAttrString(working, NxAtom("ipaddr"), "");  // the first page could not be left
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) {
    EXPECT_EQ(2, d.Sheet()->GetActiveIndex());
    // No window yet: the first page is created only when Back reaches it. From index 2 the three
    // Backs go to 1, to 0 and then out.
    EXPECT_EQ(nullptr, run.pages[0]->m_hWnd);
    d.Back();
    d.Back();
    d.Back();  // chained: out of the sheet
  });
  EXPECT_EQ(NX_WIZARD_BACK, run.sheet.DoModal());
}

TEST_F(WizardSheet, HomePageNameAndDirectEditing)
{
  struct Case {
    int offerDirect, nameEditable;
  } cases[] = {{1, 1}, {0, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(testing::Message() << "direct " << k.offerDirect << " editable " << k.nameEditable);
    Run run(working, 1, 0);
    run.sheet.m_offerDirectEditing = k.offerDirect;
    run.sheet.m_nameEditable = k.nameEditable;
    CWizGeneralTab home;
    home.m_working = working;
    home.m_wizSheet = &run.sheet;
    // Pages are shown in the order they were added, so the network page is taken out and added
    // again to let the home page come first.
    run.sheet.RemovePage(run.pages[0].get());
    run.sheet.AddPage(&home);
    run.sheet.AddPage(run.pages[0].get());
    SetAttrString(working, NxAtom("general_gen_exp"), "Describe the network.");
    NxDialogScript script;
    script.Expect(0, [&](NxDialogDriver &d) {
      EXPECT_EQ(CString("Describe the network."), d.Text(IDC_WIZ_GENERAL_EXP));
      EXPECT_EQ(CString("Enter here the object's name:"), d.Text(IDC_WIZ_GENERAL_SPC)) << "absent: kept";
      EXPECT_EQ(k.nameEditable != 0, d.Enabled(IDC_WIZ_NAME));
      EXPECT_EQ(k.offerDirect != 0, d.Visible(IDC_WIZ_DIRECT_EDIT));
      // Clicked three times: on, off and on again. While it is on, Finish replaces Next, as there
      // are no further pages to visit; the last click leaves it on for Finish.
      if (k.offerDirect) {
        d.Click(IDC_WIZ_DIRECT_EDIT);
        EXPECT_EQ(DWORD(PSWIZB_FINISH), Shown(d));
        d.Click(IDC_WIZ_DIRECT_EDIT);
        EXPECT_EQ(DWORD(PSWIZB_NEXT), Shown(d));
        d.Click(IDC_WIZ_DIRECT_EDIT);
        d.Finish();
        return;
      }
      d.Next();
      // The content page's name follows the home page: not typed twice.
      EXPECT_FALSE(d.Enabled(IDC_WIZ_NAME));
      EXPECT_FALSE(d.Visible(IDC_WIZ_NAME_LABEL));
      d.Finish();
    });
    EXPECT_EQ(ID_WIZFINISH, run.sheet.DoModal());
    // An odd number of clicks leaves the flag at 1; where direct editing was not offered it stays
    // 0.
    EXPECT_EQ(k.offerDirect, home.m_directEdit);
    // The home page is a local destroyed before the sheet in run, so it is removed first and the
    // sheet keeps no pointer to it.
    run.sheet.RemovePage(&home);
  }
}

}  // namespace
