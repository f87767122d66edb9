// Named masks on a real grid: the Manage Masks command opens the dialog on
// the grid's tab; its buttons store, fetch and remove the hidden rules.
#include "common/nxedserver.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "rules/editorhost.h"
#include "rules/maskdlg.h"
#include "rules/model/ruletab.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/gridfixture.h"

namespace {

// Drives the Manage Masks command on a rule grid inside a frame and checks what its dialog does to
// the tab's hidden rows, its stored mask names and the view's modify count. Open turns a rule
// count and an optional mask text into a loaded policy shown in a view; a test then hides rows
// through Tab and sends the command. Dialog steps and box answers have to be queued beforehand,
// because the dialog runs while the command is being handled. Hidden and Names reduce the outcome
// to short strings for comparison.
class MaskDlgTest : public RuleGridFixture<CNxRulesRBView> {
protected:
  void Open(int rules, const char *masks = "")
  {
    std::string text = "(policy";
    // Ids start at 1, so the rule with id n sits in row n - 1 and the ids in a mask text equal the
    // numbers Hidden reports.
    for (int i = 0; i < rules; ++i)
      text += " :rule " + RuleText("(: (web))", (" :id (" + std::to_string(i + 1) + ")").c_str());
    base = Load(text + masks + ")");
    view = new CNxRulesRBView;
    view->SetRuleBase(base.get());
    ASSERT_TRUE(
        view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame, AFX_IDW_PANE_FIRST));
    frame.SetActiveView(view);
  }
  CRuleBaseTab *Tab() { return view->GetTab(); }
  // Numbers rows from 1 with one space between: rows 0 and 2 hidden give "1 3", and no hidden row
  // gives an empty string.
  std::string Hidden()
  {
    std::string out;
    for (int row = 0; row < view->GetRuleCount(); ++row)
      if (Tab()->IsRuleHidden(row))
        out += (out.empty() ? "" : " ") + std::to_string(row + 1);
    return out;
  }
  std::string Names()
  {
    std::string out;
    // The tab holds the position of the walk, so it has to be reset before NextMaskName is called;
    // null ends the walk.
    Tab()->BeginMaskNames();
    while (const char *name = Tab()->NextMaskName())
      out += (out.empty() ? "" : " ") + std::string(name);
    return out;
  }
  // Runs Ctrl+M's command with one step on the dialog.
  void RunMasks(NxDialogScript::Step step)
  {
    NxDialogScript script;
    script.Expect(IDD_MASKS, std::move(step));
    NxFrameDriver driver(&frame);
    ASSERT_TRUE(driver.UpdateState(ID_RULE_MANAGE_MASKS).enabled);
    driver.Command(ID_RULE_MANAGE_MASKS);
    // A step left over means the dialog never opened and the checks inside the step never ran.
    EXPECT_EQ(script.Remaining(), 0u);
  }
};

// List position 0 is "dmz", which hides rule 2; position 1 is "edge", which hides rules 1 and 3.
const char kTwoMasks[] = " :masks (:dmz (: (2)) :edge (: (1) : (3)))";

TEST_F(MaskDlgTest, StoreAsKeepsTheHiddenRulesUnderANameAndFetchBringsThemBack)
{
  Open(3);
  Tab()->SetRuleHidden(0, 1);
  Tab()->SetRuleHidden(2, 1);
  {
    // The block ends this script before RunMasks creates its own further down.
    NxDialogScript script;
    script.Expect(IDD_MASKS, [](NxDialogDriver &d) {
      // No names yet: only Store as works.
      EXPECT_FALSE(d.Enabled(IDOK));
      EXPECT_FALSE(d.Enabled(IDC_MASK_STORE));
      EXPECT_FALSE(d.Enabled(IDC_MASK_REMOVE));
      EXPECT_TRUE(d.Enabled(IDC_MASK_STORE_AS));
      d.Click(IDC_MASK_STORE_AS);
    });
    // This box opens from inside the Store as click, while the step above is still running, so it
    // is queued second.
    script.Expect(IDD_INPUT_BOX, [](NxDialogDriver &d) {
      EXPECT_STREQ(d.Text(IDC_INPUT_PROMPT), "Enter new or existing mask name:");
      d.Type(IDC_INPUT_VALUE, "outer");
      d.Click(IDOK);
    });
    NxFrameDriver driver(&frame);
    driver.Command(ID_RULE_MANAGE_MASKS);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(Names(), "outer");
  // Stored masks go out with the rule base: the kind is marked for saving.
  EXPECT_EQ(view->GetModifyCount(), 1);
  EXPECT_EQ(boxes.Shown().size(), 0u);

  // With the view emptied first, any hidden row seen later must come from the fetch.
  Tab()->ClearMask();
  // No, then Cancel: nothing fetched, the dialog stays; Yes fetches and closes.
  boxes.Answer(IDNO).Answer(IDCANCEL).Answer(IDYES);
  RunMasks([this](NxDialogDriver &d) {
    EXPECT_EQ(d.CurSel(IDC_MASK_LIST), 0);
    // Nothing is hidden now: neither store button works.
    EXPECT_FALSE(d.Enabled(IDC_MASK_STORE));
    EXPECT_FALSE(d.Enabled(IDC_MASK_STORE_AS));
    // Each OK click uses up one queued answer: No here, Cancel on the next click, Yes on the last.
    d.Click(IDOK);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(Hidden(), "");
    d.Click(IDOK);
  });
  ASSERT_EQ(boxes.Shown().size(), 3u);
  EXPECT_EQ(boxes.Shown()[0].text, "Use mask 'outer' as current mask?");
  EXPECT_EQ(boxes.Shown()[0].buttons(), UINT(MB_YESNOCANCEL));
  EXPECT_EQ(Hidden(), "1 3");
  // Rows count from 0, so -1 says that no row is current after the fetch.
  EXPECT_EQ(view->GetCurrentRow(), -1);
  EXPECT_EQ(view->GetModifyCount(), 1) << "fetching changes no stored data";
}

TEST_F(MaskDlgTest, StoreAsUnderAnExistingNameReplacesItWithoutAQuestion)
{
  Open(3, kTwoMasks);
  // Rows 2 and 3 differ from the stored "edge" (1 and 3), so the fetch below can tell the new
  // content from the old.
  Tab()->SetRuleHidden(1, 1);
  Tab()->SetRuleHidden(2, 1);
  NxDialogScript script;
  script.Expect(IDD_MASKS, [](NxDialogDriver &d) { d.Click(IDC_MASK_STORE_AS); });
  script.Expect(IDD_INPUT_BOX, [](NxDialogDriver &d) {
    d.Type(IDC_INPUT_VALUE, "edge");
    d.Click(IDOK);
  });
  NxFrameDriver driver(&frame);
  driver.Command(ID_RULE_MANAGE_MASKS);
  // The name appears once and in its old place: the entry was replaced, not added again.
  EXPECT_EQ(Names(), "dmz edge");
  Tab()->ClearMask();
  ASSERT_TRUE(Tab()->FetchNamedMask("edge"));
  EXPECT_EQ(Hidden(), "2 3");
  EXPECT_EQ(boxes.Shown().size(), 0u);
}

TEST_F(MaskDlgTest, AnEmptyNameStoresNothingAndTheDialogStaysOpen)
{
  Open(2);
  Tab()->SetRuleHidden(0, 1);
  NxDialogScript script;
  script.Expect(IDD_MASKS, [](NxDialogDriver &d) {
    d.Click(IDC_MASK_STORE_AS);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  });
  // OK with nothing typed hands over an empty name, which must leave both the names and the modify
  // count untouched.
  script.Expect(IDD_INPUT_BOX, [](NxDialogDriver &d) { d.Click(IDOK); });
  NxFrameDriver driver(&frame);
  driver.Command(ID_RULE_MANAGE_MASKS);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(Names(), "");
  EXPECT_EQ(view->GetModifyCount(), 0);
}

TEST_F(MaskDlgTest, StoreAndRemoveActOnTheSelectedNameOnlyAfterYes)
{
  Open(3, kTwoMasks);
  Tab()->SetRuleHidden(0, 1);
  // Store over "edge" (the second name): Cancel first, then Yes.
  boxes.Answer(IDCANCEL).Answer(IDYES);
  RunMasks([](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_MASK_STORE));
    // Position 1 is "edge"; without this the first name would be the one acted on, as the Remove
    // step below shows.
    d.Select(IDC_MASK_LIST, 1);
    d.Click(IDC_MASK_STORE);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDC_MASK_STORE);
  });
  EXPECT_EQ(boxes.Shown().back().text, "Store current mask as 'edge'?");
  // One change for two clicks: the cancelled Store did not count.
  EXPECT_EQ(view->GetModifyCount(), 1);
  Tab()->ClearMask();
  Tab()->FetchNamedMask("edge");
  // "edge" used to hide 1 and 3, so "1" alone proves that the confirmed Store replaced it.
  EXPECT_EQ(Hidden(), "1");

  // Nothing hidden: Remove still works.
  Tab()->ClearMask();
  boxes.Answer(IDYES);
  RunMasks([](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_MASK_REMOVE));
    EXPECT_FALSE(d.Enabled(IDC_MASK_STORE));
    // Nothing is selected in this step, so Remove takes the first name, "dmz".
    d.Click(IDC_MASK_REMOVE);
  });
  EXPECT_EQ(boxes.Shown().back().text, "Delete mask 'dmz'?");
  EXPECT_EQ(Names(), "edge");
  EXPECT_EQ(view->GetModifyCount(), 2);
}

TEST_F(MaskDlgTest, WithoutTheWriteBitMasksChangeButTheKindIsNotMarked)
{
  store.SetPermissions(RW_PERM_SECURITY_READ);
  Open(3, kTwoMasks);
  Tab()->SetRuleHidden(2, 1);
  // Answers the question Remove asks; storing under a new name asks none.
  boxes.Answer(IDYES);
  RunMasks([](NxDialogDriver &d) { d.Click(IDC_MASK_REMOVE); });
  NxDialogScript script;
  script.Expect(IDD_MASKS, [](NxDialogDriver &d) { d.Click(IDC_MASK_STORE_AS); });
  script.Expect(IDD_INPUT_BOX, [](NxDialogDriver &d) {
    d.Type(IDC_INPUT_VALUE, "last");
    d.Click(IDOK);
  });
  NxFrameDriver driver(&frame);
  driver.Command(ID_RULE_MANAGE_MASKS);
  // Both edits took effect in the tab, "dmz" gone and "last" added at the end, although the modify
  // count below stays 0.
  EXPECT_EQ(Names(), "edge last");
  EXPECT_EQ(view->GetModifyCount(), 0);
}

TEST_F(MaskDlgTest, FetchingIdsNoRuleCarriesHidesNothingForThem)
{
  // The policy has ids 1 and 2 only, so of the mask's ids 2 and 9 just the first finds a row.
  Open(2, " :masks (:gone (: (2) : (9)))");
  boxes.Answer(IDYES);
  RunMasks([](NxDialogDriver &d) { d.Click(IDOK); });
  EXPECT_EQ(Hidden(), "2");
}

TEST_F(MaskDlgTest, ManageMasksIsDisabledWithoutARuleBase)
{
  Open(1);
  // The view and its window stay in place, so the missing rule base is the only reason left for
  // the command to be disabled.
  view->SetRuleBase(nullptr);
  NxFrameDriver driver(&frame);
  EXPECT_FALSE(driver.UpdateState(ID_RULE_MANAGE_MASKS).enabled);
}

}  // namespace
