// What the editor says about unsaved work, as a person meets it on the
// bundled policy: the status bar's word that a save went well goes once the
// work in front is no longer the saved one, and a New cancelled in an object
// manager leaves nothing to be saved.
#include <gtest/gtest.h>

#include <string>

#include "platform/qt/controls.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/res/rwaddobjres.h"
#include "rules/res/rwdocres.h"
#include "rules/rulesview.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/wizards/rbnewscript.h"
#include "wizards/rbchooser.h"

namespace {

constexpr const char kSaved[] = "Save completed successfully!";

class UnsavedWorkTest : public AppFixture {
protected:
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  // The status bar's first pane, as the screen shows it now.
  std::string Word()
  {
    NxUiDriver::Settle();
    auto *bar = DYNAMIC_DOWNCAST(CStatusBar, app->GetMainFrame()->GetMessageBar());
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string("(no status bar)");
  }
  CMainFrame *Shown()
  {
    CMainFrame *frame = app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    return frame;
  }
};

// Save from the tool bar, then New with its keys (Ctrl+N) and the template:
// the new rule base in front is not saved, and the bar no longer says it was.
TEST_F(UnsavedWorkTest, TheSavesWordGoesWithANewPolicyFromTheTemplate)
{
  ASSERT_TRUE(StartLocal());
  boxes.AllowUnscriptedOk(true);
  NxUiDriver ui(Shown());
  ASSERT_TRUE(ui.PressToolButton(ID_FILE_SAVE));
  ASSERT_EQ(Word(), kSaved);
  NxDialogScript script;
  ExpectNewSecurityRuleBase(script, "Branch", IDC_HELPER_TEMPLATE);
  script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
  ui.Key('N', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(0), "Branch");
  EXPECT_EQ(Word(), "Ready");
}

// File > Save As under another name says the save went well; Open (Ctrl+O)
// of the other rule base puts a policy in front that this save did not write.
TEST_F(UnsavedWorkTest, TheSavesWordGoesWhenAnotherPolicyIsOpened)
{
  ASSERT_TRUE(StartLocal());
  boxes.AllowUnscriptedOk(true);
  NxUiDriver ui(Shown());
  {
    NxDialogScript script;
    script.Expect(IDD_SAVE_RULEBASE_AS, [](NxDialogDriver &d) {
      d.Type(IDC_POLICY_NAME_EDIT, "Branch");
      d.Click(IDOK);
    });
    ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE_AS));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(0), "Branch");
  ASSERT_EQ(Word(), kSaved);
  {
    NxDialogScript script;
    script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) {
      ASSERT_TRUE(NxUiDriver(d.Window()).PickComboItem(IDC_CHOOSE_NAME, "Standard"));
      d.Click(IDOK);
    });
    ui.Key('O', MK_CONTROL);
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(0), "Standard");
  EXPECT_EQ(Word(), "Ready");
  // A save of it says so again, and an edit takes the word away once more.
  ASSERT_TRUE(ui.PressToolButton(ID_FILE_SAVE));
  ASSERT_EQ(Word(), kSaved);
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  EXPECT_TRUE(Doc()->IsModified());
  EXPECT_EQ(Word(), "Ready");
}

// Manage > Time > New > Time..., Cancel in the new object's sheet, Close:
// nothing changed, so File > Exit ends without asking to save, and a save
// question that does come is not for this.
TEST_F(UnsavedWorkTest, ACancelledNewInAManagerLeavesNothingToSave)
{
  ASSERT_TRUE(StartLocal());
  boxes.AllowUnscriptedOk(false);
  NxUiDriver ui(Shown());
  ASSERT_FALSE(Doc()->IsModified());
  ASSERT_FALSE(app->GetStore()->IsObjectsModified());
  const INT_PTR before = app->GetStore()->GetCategory(NXCAT_TIMEOBJ)->GetCount();
  bool sheetOpened = false;
  {
    NxPopupMenuPicks popups;
    popups.Pick(32883);  // Time...
    NxDialogScript script;
    script.Expect(130, [](NxDialogDriver &d) {
      NxUiDriver person(d.Window());
      person.Click(IDC_ADDOBJ_NEW);
      person.Click(IDOK);  // Close
    });
    script.Expect("Time object Properties", [&](NxDialogDriver &d) {
      sheetOpened = true;
      NxUiDriver(d.Window()).Click(IDCANCEL);
    });
    ASSERT_TRUE(ui.PickMenu(32882));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_TRUE(sheetOpened);
  EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_TIMEOBJ)->GetCount(), before) << "nothing was made";
  EXPECT_FALSE(app->GetStore()->IsObjectsModified());
  EXPECT_FALSE(app->GetStore()->IsPolicyModified());
  // Were it asked, the question would be answered Cancel and the editor would stay.
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  std::vector<std::string> texts;
  for (const auto &box : boxes.Shown())
    texts.push_back(box.text);
  EXPECT_EQ(texts, std::vector<std::string>{}) << "no save question";
  EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor ended";
  boxes.Clear();
}

}  // namespace
