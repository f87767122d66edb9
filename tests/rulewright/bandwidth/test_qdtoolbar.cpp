// The bandwidth tab's rule commands on the tool bar and in the Edit menu, as
// a person uses them: after a sub-rule is added, Add Rule Before/After and
// Delete Rule show the same state on the bar as in the menu, and the bar's
// buttons do what the menu items do.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/qdtreeview.h"
#include "bandwidth/qdview.h"
#include "platform/qt/tabctrl.h"
#include "platform/test/uidriver.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

class QDToolBarTest : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/rulewright/qdtree/qdrules.nxs", policy + "/qdrules.nxs",
                               std::filesystem::copy_options::overwrite_existing);
    Edit("objects.nxs", ":firewall (installed)", ":firewall (installed)\n\t\t\t:quaydam (installed)");
    ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
  CQDRuleBase *Base() { return dynamic_cast<CQDRuleBase *>(app->GetRulesDoc()->GetSelected(1)); }
  // Brings the bandwidth tab forward with a click on its tab.
  CQDView *ClickBandwidthTab(NxUiDriver &ui)
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      if (auto *view = dynamic_cast<CQDView *>(tabs->GetViewAt(i))) {
        ui.ClickTab(tabs->GetTabCtrl().GetDlgCtrlID(), i);
        NxUiDriver::Settle();
        return view;
      }
    return nullptr;
  }
  // Tool bar and Edit menu agree on each rule command; what they show.
  std::string Agreement(NxUiDriver &ui, int line)
  {
    SCOPED_TRACE(line);
    std::string out;
    for (UINT id : {UINT(ID_RULE_INSERT_BEFORE), UINT(ID_RULE_INSERT_AFTER), UINT(ID_RULE_DELETE)}) {
      bool bar = ui.ToolButtonEnabled(id);
      NxUiDriver::MenuState menu = ui.MenuShows(id);
      EXPECT_TRUE(menu.found) << id;
      EXPECT_EQ(bar, menu.enabled) << "command " << id << ": the tool bar and the menu disagree";
      out += bar ? "1" : "0";
    }
    return out;
  }
};

TEST_F(QDToolBarTest, AfterASubRuleTheBarAndTheMenuAgreeAndTheBarsButtonsWork)
{
  ASSERT_TRUE(StartConnected());
  boxes.AllowUnscriptedOk(false);
  NxUiDriver ui(app->GetMainFrame());
  CQDView *tab = ClickBandwidthTab(ui);
  ASSERT_NE(tab, nullptr);
  CQDTreeCtrl *tree = tab->GetTreeView()->GetTreeCtrl();
  CQDRulesView *grid = tab->GetRulesView();
  CQDRule *guest = Base()->GetRootLevel()->GetQDRule(1);
  ASSERT_STREQ(guest->GetName(), "Guest");

  // Guest clicked in the tree: a rule is current.
  CRect r;
  ASSERT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(tree->FindItem(guest)), &r, TRUE));
  ui.Click(tree, r.CenterPoint());
  ASSERT_EQ(grid->GetCurrentRow(), 1);
  EXPECT_EQ(Agreement(ui, __LINE__), "111");

  // Add Sub-Rule from Guest's pop-up menu in the tree: the grid shows
  // Guest's new level.
  {
    NxDialogScript script;
    script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) {
      d.Type(IDC_RULE_NAME, "Kiosk");
      NxUiDriver(d.Window()).Click(IDOK);
    });
    NxPopupMenuPicks popups;
    popups.Pick(ID_QD_ADD_SUBRULE);
    ui.RightClick(tree, r.CenterPoint());
    NxUiDriver::Settle();
    EXPECT_EQ(popups.Remaining(), 0u);
  }
  ASSERT_NE(guest->GetSubRules(), nullptr);
  EXPECT_STREQ(guest->GetSubRules()->GetQDRule(0)->GetName(), "Kiosk");
  EXPECT_EQ(Agreement(ui, __LINE__), "111") << "the new sub-rule is current: every rule command applies to it";

  // Add Rule After from the tool bar puts a rule after Kiosk.
  {
    NxDialogScript script;
    script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) {
      d.Type(IDC_RULE_NAME, "Lobby");
      NxUiDriver(d.Window()).Click(IDOK);
    });
    ASSERT_TRUE(ui.PressToolButton(ID_RULE_INSERT_AFTER));
  }
  CQDRuleTab *level = guest->GetSubRules();
  ASSERT_GE(level->GetRuleCount(), 3);
  EXPECT_STREQ(level->GetQDRule(0)->GetName(), "Kiosk");
  EXPECT_STREQ(level->GetQDRule(1)->GetName(), "Lobby");
  EXPECT_EQ(Agreement(ui, __LINE__), "111");

  // Delete Rule from the tool bar, answered Yes.
  boxes.Answer(IDYES);
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_DELETE));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_STREQ(level->GetQDRule(0)->GetName(), "Kiosk");
  EXPECT_STRNE(level->GetQDRule(1)->GetName(), "Lobby");
  Agreement(ui, __LINE__);
}

// The prompt a pop-up menu's item showed in the status bar while the pointer
// rested on it goes when the menu closes: after Add Sub-Rule the bar reads
// the idle text, not "Add a sub-rule" for good.
TEST_F(QDToolBarTest, APopUpItemsPromptGoesWhenTheMenuCloses)
{
  ASSERT_TRUE(StartConnected());
  boxes.AllowUnscriptedOk(false);
  NxUiDriver ui(app->GetMainFrame());
  CQDView *tab = ClickBandwidthTab(ui);
  ASSERT_NE(tab, nullptr);
  CQDTreeCtrl *tree = tab->GetTreeView()->GetTreeCtrl();
  CQDRule *guest = Base()->GetRootLevel()->GetQDRule(1);
  CRect r;
  ASSERT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(tree->FindItem(guest)), &r, TRUE));
  ui.Click(tree, r.CenterPoint());
  auto *bar = DYNAMIC_DOWNCAST(CStatusBar, app->GetMainFrame()->GetMessageBar());
  ASSERT_NE(bar, nullptr);
  CString idle;
  idle.LoadString(AFX_IDS_IDLEMESSAGE);
  CString shownDuring, shownAfter;
  {
    NxDialogScript script;
    script.Expect(IDD_RULE_NAME, [&](NxDialogDriver &d) {
      shownDuring = bar->GetPaneText(0);
      d.Type(IDC_RULE_NAME, "Kiosk");
      NxUiDriver(d.Window()).Click(IDOK);
    });
    NxPopupMenuPicks popups;
    popups.Pick(ID_QD_ADD_SUBRULE);
    ui.RightClick(tree, r.CenterPoint());
    NxUiDriver::Settle();
    EXPECT_EQ(popups.Remaining(), 0u);
  }
  shownAfter = bar->GetPaneText(0);
  ASSERT_NE(guest->GetSubRules(), nullptr);
  EXPECT_EQ(shownDuring, idle) << "the menu was closed when the command's window came";
  EXPECT_EQ(shownAfter, idle);
}

}  // namespace
