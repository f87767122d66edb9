// The bandwidth tab's rule commands on the tool bar and in the Edit menu, as
// a person uses them: after a sub-rule is added, Add Rule Before/After and
// Delete Rule show the same state on the bar as in the menu, and the bar's
// buttons do what the menu items do. On a level's Default rule, and on a
// compression rule, the menu and the bar offer what the row's own menu does.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "bandwidth/cmrulesview.h"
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

// Brings the first tab showing a View forward with a click on it.
template <class View>
View *ClickTabOf(NxUiDriver &ui)
{
  auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
  for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
    if (auto *view = dynamic_cast<View *>(tabs->GetViewAt(i))) {
      ui.ClickTab(tabs->GetTabCtrl().GetDlgCtrlID(), i);
      NxUiDriver::Settle();
      return view;
    }
  return nullptr;
}

// Right-click at `at` in the bandwidth tree, Add Sub-Rule, the new rule
// named `name`.
void AddSubRuleInTree(NxUiDriver &ui, CWnd *tree, CPoint at, const char *name)
{
  NxDialogScript script;
  script.Expect(IDD_RULE_NAME, [name](NxDialogDriver &d) {
    d.Type(IDC_RULE_NAME, name);
    NxUiDriver(d.Window()).Click(IDOK);
  });
  NxPopupMenuPicks popups;
  popups.Pick(ID_QD_ADD_SUBRULE);
  ui.RightClick(tree, at);
  NxUiDriver::Settle();
  EXPECT_EQ(popups.Remaining(), 0u);
}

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
  CQDView *ClickBandwidthTab(NxUiDriver &ui) { return ClickTabOf<CQDView>(ui); }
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
  AddSubRuleInTree(ui, tree, r.CenterPoint(), "Kiosk");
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

// The editor on the bundled policy, as scripts/run starts it: what a grid
// row's own menu offers against what the Edit menu and the tool bar offer
// while that row is current.
class RowMenuAgreement : public AppFixture {
protected:
  // Each command of the row's menu (its sub-menus aside) and whether the
  // menu offers it, as a right click at point opens it.
  std::map<UINT, bool> RowMenu(NxUiDriver &ui, CWnd *grid, CPoint point)
  {
    std::map<UINT, bool> offered;
    NxPopupMenuPicks popups;
    popups.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
      for (const NxMenuItemInfo &item : items)
        if (item.id != 0 && item.id != UINT(-1))
          offered[item.id] = !(item.flags & (MF_GRAYED | MF_DISABLED));
    });
    ui.RightClick(grid, point);
    NxUiDriver::Settle();
    EXPECT_EQ(popups.Remaining(), 0u) << "no menu opened";
    return offered;
  }
  // Every command of the row's menu that the Edit menu or the tool bar
  // shows is offered there as the row's menu offers it (except those in
  // skip); the commands so compared.
  std::vector<UINT> ExpectAgreement(NxUiDriver &ui, const std::map<UINT, bool> &offered,
                                    std::initializer_list<UINT> skip = {})
  {
    std::vector<UINT> compared;
    for (auto [id, on] : offered) {
      if (std::find(skip.begin(), skip.end(), id) != skip.end())
        continue;
      NxUiDriver::MenuState menu = ui.MenuShows(id);
      if (menu.found) {
        EXPECT_EQ(menu.enabled, on) << "command " << id << " (" << menu.text << "): the Edit menu and the row's menu disagree";
        compared.push_back(id);
      }
      if (ui.ToolButtonExists(id)) {
        EXPECT_EQ(ui.ToolButtonEnabled(id), on) << "command " << id << ": the tool bar and the row's menu disagree";
        compared.push_back(id);
      }
    }
    return compared;
  }
  std::string Saved(const char *file)
  {
    std::ifstream in(policy + "/" + file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

// Bandwidth tab; right-click Mail > Add Sub-Rule; select its Default: the
// Edit menu and the tool bar grey what the row's menu greys (Delete, Cut,
// Copy, Disable, Paste After), the greyed commands do nothing from the menu,
// the bar or the keys, and the saved Default is not disabled.
TEST_F(RowMenuAgreement, OnADefaultRuleTheEditMenuAndTheBarOfferWhatItsMenuOffers)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(app->GetMainFrame());
  CQDView *tab = ClickTabOf<CQDView>(ui);
  ASSERT_NE(tab, nullptr);
  CQDTreeCtrl *tree = tab->GetTreeView()->GetTreeCtrl();
  CQDRulesView *grid = tab->GetRulesView();
  auto *base = dynamic_cast<CQDRuleBase *>(app->GetRulesDoc()->GetSelected(1));
  ASSERT_NE(base, nullptr);
  CQDRule *office = base->GetRootLevel()->GetQDRule(0);
  ASSERT_NE(office->GetSubRules(), nullptr);
  CQDRule *mail = office->GetSubRules()->GetQDRule(0);
  ASSERT_STREQ(mail->GetName(), "Mail");
  ASSERT_EQ(mail->GetSubRules(), nullptr);

  // Right-click Mail in the tree > Add Sub-Rule, named Kiosk.
  CQDTreeItem *item = tree->FindItem(mail);
  ASSERT_NE(item, nullptr);
  CRect r;
  ASSERT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(item), &r, TRUE));
  AddSubRuleInTree(ui, tree, r.CenterPoint(), "Kiosk");
  CQDRuleTab *level = mail->GetSubRules();
  ASSERT_NE(level, nullptr);
  ASSERT_EQ(level->GetRuleCount(), 2);
  ASSERT_EQ(grid->GetRuleCount(), 2) << "the grid shows Mail's sub-rules";

  // Kiosk copied from the Edit menu: the clipboard holds a rule.
  ui.Click(grid, grid->GetCellRect(0, 0).CenterPoint());
  ASSERT_EQ(grid->GetCurrentRow(), 0);
  EXPECT_TRUE(ui.MenuShows(ID_RULE_DELETE).enabled) << "a plain sub-rule can be deleted";
  ASSERT_TRUE(ui.PickMenu(ID_RULE_COPY));

  // The Default selected.
  const CPoint defaultName = grid->GetCellRect(1, 0).CenterPoint();
  ui.Click(grid, defaultName);
  ASSERT_EQ(grid->GetCurrentRow(), 1);
  CQDRule *fallback = level->GetQDRule(1);
  ASSERT_TRUE(fallback->IsDefault());
  std::map<UINT, bool> offered = RowMenu(ui, grid, defaultName);
  for (UINT id : {UINT(ID_RULE_DELETE), UINT(ID_RULE_CUT), UINT(ID_RULE_COPY), UINT(ID_RULE_DISABLE),
                  UINT(ID_RULE_INSERT_AFTER), UINT(ID_QD_ADD_SUBRULE)}) {
    ASSERT_EQ(offered.count(id), 1u) << id;
    EXPECT_FALSE(offered[id]) << "the Default row's menu greys " << id;
  }
  EXPECT_TRUE(offered[ID_RULE_INSERT_BEFORE]);
  std::vector<UINT> compared = ExpectAgreement(ui, offered);
  for (UINT id : {UINT(ID_RULE_DELETE), UINT(ID_RULE_CUT), UINT(ID_RULE_COPY), UINT(ID_RULE_DISABLE)})
    EXPECT_NE(std::find(compared.begin(), compared.end(), id), compared.end()) << id << " is in the Edit menu";
  // The Paste sub-menus: After (also on the bar) greyed, Before offered.
  EXPECT_FALSE(ui.MenuShows(ID_RULE_PASTE_AFTER).enabled);
  EXPECT_FALSE(ui.ToolButtonEnabled(ID_RULE_PASTE_AFTER));
  EXPECT_TRUE(ui.MenuShows(ID_RULE_PASTE_BEFORE).enabled);

  // Greyed, they do nothing: no box, no change (an unscripted box fails).
  EXPECT_FALSE(ui.PickMenu(ID_RULE_DISABLE));
  EXPECT_FALSE(ui.PickMenu(ID_RULE_DELETE));
  EXPECT_FALSE(ui.PressToolButton(ID_RULE_DELETE));
  EXPECT_FALSE(ui.PressToolButton(ID_RULE_CUT));
  ui.Click(grid, defaultName);
  ui.Key(VK_DELETE);
  ui.Key('X', MK_CONTROL);
  ui.Key('V', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
  ASSERT_EQ(level->GetRuleCount(), 2);
  EXPECT_STREQ(level->GetQDRule(0)->GetName(), "Kiosk");
  EXPECT_EQ(level->GetQDRule(1), fallback);
  EXPECT_FALSE(fallback->IsDisabled());
  // Del on Kiosk still asks whether to delete it (answered No).
  ui.Click(grid, grid->GetCellRect(0, 0).CenterPoint());
  boxes.Answer(IDNO);
  ui.Key(VK_DELETE);
  NxUiDriver::Settle();
  EXPECT_EQ(boxes.Shown().size(), 1u) << "the key reaches the grid";
  EXPECT_EQ(level->GetRuleCount(), 2);

  // Saved: Kiosk and the Default, neither disabled.
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  std::string saved = Saved("qdrules.nxs");
  EXPECT_NE(saved.find("Kiosk"), std::string::npos);
  EXPECT_EQ(saved.find(":disabled"), std::string::npos) << saved;
}

// The compression grid: a rule's number menu and the Edit menu and the bar
// offer the same.
TEST_F(RowMenuAgreement, OnACompressionRuleTheEditMenuAndTheBarOfferWhatItsMenuOffers)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(app->GetMainFrame());
  CCMRulesView *grid = ClickTabOf<CCMRulesView>(ui);
  ASSERT_NE(grid, nullptr);
  ASSERT_GT(grid->GetRuleCount(), 0);
  for (bool clipboard : {false, true}) {
    SCOPED_TRACE(clipboard ? "a rule copied" : "nothing copied");
    const CPoint number = grid->GetCellRect(0, 0).CenterPoint();
    ui.Click(grid, number);
    ASSERT_EQ(grid->GetCurrentRow(), 0);
    if (clipboard) {
      ASSERT_TRUE(ui.PickMenu(ID_RULE_COPY));
    }
    std::map<UINT, bool> offered = RowMenu(ui, grid, number);
    ASSERT_EQ(offered.count(ID_RULE_DELETE), 1u);
    EXPECT_TRUE(offered[ID_RULE_DELETE]);
    EXPECT_FALSE(offered[ID_RULE_DISABLE]);
    std::vector<UINT> compared = ExpectAgreement(ui, offered);
    EXPECT_GE(compared.size(), 6u);
    EXPECT_EQ(ui.MenuShows(ID_RULE_PASTE_AFTER).enabled, clipboard);
    EXPECT_EQ(ui.ToolButtonEnabled(ID_RULE_PASTE_AFTER), clipboard);
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

}  // namespace
