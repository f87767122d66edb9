// The main window's tool bar and menus as a person meets them on the
// bundled policy: the bar shows the state of the tab in front after the
// person's own clicks (with nothing but those clicks to tell the program's
// loop), a button's prompt shows in the status bar while the pointer rests
// on it, and every menu command has a prompt there.
#include <gtest/gtest.h>

#include <string>

#include <vector>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/qdtreeview.h"
#include "bandwidth/qdview.h"
#include "bandwidth/rulenamedlg.h"
#include "platform/qt/controls.h"
#include "platform/qt/tabctrl.h"
#include "platform/test/uidriver.h"
#include "rules/editormode.h"
#include "rules/rulesview.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/bundledqd.h"
#include "tests/rulewright/support/tabtitles.h"

namespace {

// Add Rule Before, Add Rule After, Delete Rule, and Add Sub-Rule, which only
// the bandwidth tab offers.
constexpr UINT kRuleCommands[] = {ID_RULE_INSERT_BEFORE, ID_RULE_INSERT_AFTER, ID_RULE_DELETE, ID_QD_ADD_SUBRULE};

class ToolBarTest : public AppFixture {
protected:
  CNorvaneMainTabView *Tabs() { return dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()); }
  int TabOfKind(int kind) { return MainTabOfKind(kind); }
  // The tool bar's rule commands as the screen shows them: "1" enabled, "0" greyed.
  std::string Shown(NxUiDriver &ui)
  {
    std::string out;
    for (UINT id : kRuleCommands)
      out += ui.ToolButtonEnabled(id) ? "1" : "0";
    return out;
  }
  std::string InMenu(NxUiDriver &ui)
  {
    std::string out;
    for (UINT id : kRuleCommands)
      out += ui.MenuShows(id).enabled ? "1" : "0";
    return out;
  }
};

// Bandwidth tab, a sub-rule added to Mail from its pop-up menu in the tree
// (Enter takes the offered name), then the Security tab and its rule 2
// clicked: the bar shows what the Edit menu shows for that rule.
TEST_F(ToolBarTest, AfterABandwidthSubRuleTheBarShowsTheSecurityTabsRule)
{
  ASSERT_TRUE(StartLocal());
  boxes.AllowUnscriptedOk(false);
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  NxUiDriver::Settle();
  const int bandwidth = TabOfKind(2), security = TabOfKind(0);
  ASSERT_GE(bandwidth, 0);
  ASSERT_GE(security, 0);
  const int tabsId = Tabs()->GetTabCtrl().GetDlgCtrlID();

  ui.ClickTab(tabsId, bandwidth);
  NxUiDriver::Settle();
  auto *qd = dynamic_cast<CQDView *>(Tabs()->GetViewAt(bandwidth));
  ASSERT_NE(qd, nullptr);
  CQDTreeCtrl *tree = qd->GetTreeView()->GetTreeCtrl();
  auto *base = dynamic_cast<CQDRuleBase *>(app->GetRulesDoc()->GetSelected(1));
  // Mail is one of Office's sub-rules.
  CQDRule *office = nullptr, *mail = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindOfficeAndMail(base, office, mail));
  ASSERT_EQ(mail->GetSubRules(), nullptr);
  CRect r;
  ASSERT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(tree->FindItem(mail)), &r, TRUE));
  {
    NxDialogScript script;
    script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Key(VK_RETURN); });
    NxPopupMenuPicks popups;
    popups.Pick(ID_QD_ADD_SUBRULE);
    ui.RightClick(tree, r.CenterPoint());
    NxUiDriver::Settle();
    EXPECT_EQ(popups.Remaining(), 0u);
  }
  ASSERT_NE(mail->GetSubRules(), nullptr) << "Enter added the sub-rule";
  ASSERT_GE(mail->GetSubRules()->GetRuleCount(), 1);
  EXPECT_EQ(Shown(ui), "1111") << "the new sub-rule is current on the bandwidth tab";

  ui.ClickTab(tabsId, security);
  NxUiDriver::Settle();  // the program's loop goes on between the person's clicks
  ASSERT_EQ(Tabs()->GetTabCtrl().GetCurSel(), security);
  auto *grid = dynamic_cast<CNxRulesView *>(Tabs()->GetViewAt(security));
  ASSERT_NE(grid, nullptr);
  ASSERT_GE(grid->GetRuleCount(), 2);
  ui.Click(grid, grid->GetCellRect(1, 0).CenterPoint());
  EXPECT_EQ(Shown(ui), "1110") << "rule 2 of the tab in front can have rules put before and after it, and go; "
                                  "the security tab has no sub-rules";
  EXPECT_EQ(Shown(ui), InMenu(ui)) << "the bar and the Edit menu agree";

  // The bar's Add Rule Before does what its label says, to that rule base.
  const int before = grid->GetRuleCount();
  const int qdBefore = mail->GetSubRules()->GetRuleCount();
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_INSERT_BEFORE));
  EXPECT_EQ(grid->GetRuleCount(), before + 1);
  EXPECT_EQ(mail->GetSubRules()->GetRuleCount(), qdBefore) << "not to the bandwidth tab behind";
}

// Fly-by help, in each mode's tool bar: while the pointer rests on a
// button the status bar shows the button's prompt, and "Ready" again once it
// has left.
TEST_F(ToolBarTest, ABarButtonsPromptShowsWhileThePointerRestsOnIt)
{
  ASSERT_TRUE(StartLocal());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  for (unsigned mode : {unsigned(RW_MODE_STANDARD), unsigned(RW_MODE_ROUTERS), unsigned(RW_MODE_VLAN)}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(app->GetAppConf().SetMode(mode));
    std::vector<UINT> buttons = ui.ToolButtonCommands();
    ASSERT_FALSE(buttons.empty());
    for (UINT id : buttons) {
      SCOPED_TRACE(id);
      CString text;
      ASSERT_TRUE(AfxLoadString(id, text));
      const std::string prompt = std::string(text.GetString()).substr(0, std::string(text.GetString()).find('\n'));
      CString after;
      EXPECT_EQ(std::string(ui.ToolButtonPrompt(id, &after).GetString()), prompt);
      EXPECT_FALSE(prompt.empty());
      EXPECT_EQ(std::string(after.GetString()), "Ready");
    }
  }
}

// Every command of each mode's menus says in the status bar what it does
// while it is highlighted.
TEST_F(ToolBarTest, EveryMenuCommandHasAPrompt)
{
  ASSERT_TRUE(StartLocal());
  CMainFrame *frame = app->GetMainFrame();
  frame->ShowWindow(SW_SHOW);
  NxUiDriver ui(frame);
  for (unsigned mode : {unsigned(RW_MODE_STANDARD), unsigned(RW_MODE_ROUTERS), unsigned(RW_MODE_VLAN)}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(app->GetAppConf().SetMode(mode));
    std::vector<UINT> commands = ui.MenuCommands();
    ASSERT_GT(commands.size(), 5u);
    std::vector<UINT> silent;
    for (UINT id : commands) {
      CString prompt = ui.MenuPrompt(id);
      if (prompt.IsEmpty() || prompt == "Ready")
        silent.push_back(id);
    }
    EXPECT_EQ(silent, std::vector<UINT>{}) << "menu commands without a prompt";
  }
  ASSERT_TRUE(app->GetAppConf().SetMode(RW_MODE_STANDARD));
  EXPECT_EQ(std::string(ui.MenuPrompt(ID_FILE_NEW).GetString()), "Make a new policy");
  EXPECT_EQ(std::string(ui.MenuPrompt(ID_FILE_OPEN).GetString()), "Open a policy of the database");
}

}  // namespace
