// The bandwidth tab as the editor makes it at start-up: the rule tree beside
// the grid, over a three-level policy (Office > Mail > Bulk, a disabled
// Guest, a terminal Mail). A user script clicks, adds, deletes, renames and
// disables through the tree and the grid; after every step the tree shows
// what the rule model holds, and the grid the selected item's level and row.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/qdtreeview.h"
#include "bandwidth/qdview.h"
#include "common/uidrag.h"
#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/winutil.h"
#include "shell/maintabview.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

class QDTreeTest : public AppFixture {
protected:
  CQDView *tab = nullptr;
  CQDTreeView *treeView = nullptr;
  CQDTreeCtrl *tree = nullptr;
  CQDRulesView *grid = nullptr;

  void SetUp() override
  {
    AppFixture::SetUp();
    if (HasFatalFailure())
      return;
    std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/rulewright/qdtree/qdrules.nxs", policy + "/qdrules.nxs",
                               std::filesystem::copy_options::overwrite_existing);
  }
  // Starts the editor on the policy and brings the bandwidth tab forward.
  void Open()
  {
    ASSERT_TRUE(StartLocal());
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    ASSERT_NE(tabs, nullptr);
    for (int i = 0; i < tabs->GetTabCount(); ++i)
      if (auto *view = dynamic_cast<CQDView *>(tabs->GetViewAt(i))) {
        tab = view;
        tabs->GetTabCtrl().SetCurSel(i);
        tabs->ActivateSelected();
      }
    ASSERT_NE(tab, nullptr) << "the bandwidth tab holds the tree and the grid";
    treeView = tab->GetTreeView();
    grid = tab->GetRulesView();
    ASSERT_NE(treeView, nullptr);
    ASSERT_NE(grid, nullptr);
    tree = treeView->GetTreeCtrl();
    ASSERT_NE(tree, nullptr) << "the tab made its tree";
    boxes.AllowUnscriptedOk(false);
  }
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  CQDRuleBase *Base() { return dynamic_cast<CQDRuleBase *>(Doc()->GetSelected(1)); }
  CQDRuleTab *Root() { return Base()->GetRootLevel(); }
  CQDRule *Rule(CQDRuleTab *level, const char *name)
  {
    for (int i = 0; level && i < level->GetRuleCount(); ++i) {
      CQDRule *rule = level->GetQDRule(i);
      if (rule->GetName() == name)
        return rule;
      if (CQDRule *below = Rule(rule->GetSubRules(), name))
        return below;
    }
    return nullptr;
  }
  CQDRule *Rule(const char *name) { return Rule(Root(), name); }
  CQDTreeItem *Item(const char *name) { return tree->FindItem(Rule(name)); }
  CPoint Centre(CUIListItem *item)
  {
    CRect r;
    EXPECT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(item), &r, TRUE));
    return r.CenterPoint();
  }
  // A click on an item selects it (the tree control's own mouse handling
  // is the platform's; the selection it makes is what the tree answers).
  void Click(CUIListItem *item)
  {
    ASSERT_NE(item, nullptr);
    tree->EnsureVisible(item);
    tree->SelectItem(item);
  }
  void RightClick(CUIListItem *item)
  {
    CPoint at = Centre(item);
    tree->SendMessage(WM_RBUTTONDOWN, 0, MAKELPARAM(at.x, at.y));
  }
  bool Command(UINT id) { return NxFrameDriver(app->GetMainFrame()).Command(id); }

  // The tree as shown: text, then * bold, ~ grey, ! red, > selected.
  std::string Shown(CUIListItem *item)
  {
    std::string text = item->GetText();
    if (item->bold)
      text += "*";
    if (item->color == GetSysColor(COLOR_GRAYTEXT))
      text += "~";
    if (item->color == RGB(255, 0, 0))
      text += "!";
    if (tree->GetSelectedItem() == item)
      text += ">";
    std::string children;
    for (CUIListItem *c = tree->GetChildItem(item); c; c = tree->GetNextSiblingItem(c))
      children += (children.empty() ? "" : ",") + Shown(c);
    return children.empty() ? text : text + "[" + children + "]";
  }
  std::string Shown() { return tree->GetRootItem() ? Shown(tree->GetRootItem()) : ""; }

  // The same notation worked out from the rule model: what a fresh fill of
  // the rule base shows, with the grid's current rule selected.
  std::string Expected(CQDRuleTab *level, const CQDRule *selected)
  {
    std::string out;
    for (int i = 0; i < level->GetRuleCount(); ++i) {
      CQDRule *rule = level->GetQDRule(i);
      std::string text = rule->GetName().GetString();
      if (rule->IsDefault() && !rule->IsDisabled())
        text += "*";
      if (rule->IsDisabled())
        text += "~";
      else if (rule->m_terminal)
        text += "!";
      if (rule == selected)
        text += ">";
      if (rule->GetSubRules() && rule->GetSubRules()->GetRuleCount() > 0)
        text += "[" + Expected(rule->GetSubRules(), selected) + "]";
      out += (i ? "," : "") + text;
    }
    return out;
  }
  std::string Expected()
  {
    CQDRuleTab *level = Base()->GetCurrentLevel();
    int row = grid->GetCurrentRow();
    const CQDRule *current = row >= 0 && row < level->GetRuleCount() ? level->GetQDRule(row) : nullptr;
    return std::string(Base()->GetName()) + "[" + Expected(Root(), current) + "]";
  }
  // The grid's rows by name.
  std::vector<std::string> Rows()
  {
    std::vector<std::string> names;
    for (int i = 0; i < grid->GetRuleCount(); ++i)
      names.push_back(grid->GetQDRule(i)->GetName().GetString());
    return names;
  }
  // Every rule item carries the pictures of its kind.
  void ExpectIcons()
  {
    CUIDragManager *icons = CUIDragManager::Get();
    ASSERT_NE(icons, nullptr);
    for (CUIListItem *item = tree->GetRootItem(); item; item = tree->GetNextItemInOrder(item)) {
      auto *qd = dynamic_cast<CQDTreeItem *>(item);
      ASSERT_NE(qd, nullptr);
      if (!qd->m_rule)
        continue;
      bool isDefault = qd->m_rule->IsDefault();
      EXPECT_EQ(item->icon, icons->GetIconIndex(QDTreeIcon(isDefault ? IDI_QD_DEFAULT : IDI_QD_RULE))) << item->text;
      EXPECT_EQ(item->selectedIcon,
                icons->GetIconIndex(QDTreeIcon(isDefault ? IDI_QD_DEFAULT_SELECTED : IDI_QD_RULE_SELECTED)))
          << item->text;
    }
  }
  void NameDialog(NxDialogScript &script, const char *name)
  {
    script.Expect(IDD_RULE_NAME, [name](NxDialogDriver &d) {
      d.Type(IDC_RULE_NAME, name);
      d.Click(IDOK);
    });
  }
};

#define EXPECT_IN_STEP(step)                                                       \
  do {                                                                             \
    SCOPED_TRACE(step);                                                            \
    EXPECT_EQ(Shown(), Expected());                                                \
    ExpectIcons();                                                                 \
    CQDTreeItem *selected = tree->GetSelected();                                   \
    ASSERT_NE(selected, nullptr);                                                  \
    EXPECT_EQ(selected->m_level, Base()->GetCurrentLevel()) << "the grid's level"; \
    EXPECT_EQ(grid->GetQDRule(grid->GetCurrentRow()), selected->m_rule);           \
  } while (0)

TEST_F(QDTreeTest, TheTreeFollowsWhatTheUserDoes)
{
  Open();
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(Shown(), "Standard[Office>[Mail![Bulk,Default*],Default*],Guest~,Default*]");
  EXPECT_IN_STEP("start");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Office", "Guest", "Default"}));

  // The root stands for no rule: the rule selected before stays selected.
  Click(tree->GetRoot());
  EXPECT_EQ(tree->GetSelected(), Item("Office"));
  EXPECT_IN_STEP("root clicked");

  // A sub-rule: the grid shows its level, the sub-rule current.
  Click(Item("Bulk"));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Bulk", "Default"}));
  EXPECT_EQ(grid->GetCurrentRow(), 0);
  EXPECT_IN_STEP("Bulk clicked");
  Click(tree->FindItem(Rule("Office")->GetSubRules()->GetQDRule(1)));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Mail", "Default"}));
  EXPECT_EQ(grid->GetCurrentRow(), 1);
  EXPECT_IN_STEP("Office's Default clicked");

  // A new rule after Office, then its first sub-rule: two items under it,
  // the sub-rule and a bold Default.
  Click(Item("Office"));
  {
    NxDialogScript script;
    NameDialog(script, "Video");
    EXPECT_TRUE(Command(ID_RULE_INSERT_AFTER));
  }
  EXPECT_EQ(Shown(), "Standard[Office[Mail![Bulk,Default*],Default*],Video>,Guest~,Default*]");
  EXPECT_IN_STEP("Video added");
  {
    NxDialogScript script;
    NameDialog(script, "Streams");
    EXPECT_TRUE(Command(ID_QD_ADD_SUBRULE));
  }
  EXPECT_EQ(Shown(), "Standard[Office[Mail![Bulk,Default*],Default*],Video[Streams>,Default*],Guest~,Default*]");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Streams", "Default"}));
  EXPECT_IN_STEP("Streams added");

  // Deleting the only ordinary sub-rule takes the level's Default with it.
  boxes.Answer(IDYES);
  EXPECT_TRUE(Command(ID_RULE_DELETE));
  ASSERT_NE(Rule("Video")->GetSubRules(), nullptr);
  EXPECT_EQ(Rule("Video")->GetSubRules()->GetRuleCount(), 0);
  EXPECT_EQ(Shown(), "Standard[Office[Mail![Bulk,Default*],Default*],Video>,Guest~,Default*]");
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Office", "Video", "Guest", "Default"}));
  EXPECT_IN_STEP("Streams deleted");
  EXPECT_TRUE(Doc()->GetModifiedFlag(1));

  // Renaming through the tree: a name of another level is refused, the own
  // name changes nothing, a free one renames the rule.
  Doc()->SetModifiedFlag(1, 0);
  boxes.Answer(IDOK);
  tree->EditLabel(Item("Video"));
  ASSERT_TRUE(NxEndLabelEdit(tree, "Bulk"));
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "Rule name already exists");
  EXPECT_NE(Rule("Video"), nullptr);
  tree->EditLabel(Item("Video"));
  ASSERT_TRUE(NxEndLabelEdit(tree, "Video"));
  EXPECT_EQ(boxes.Shown().size(), 2u) << "its own name is no clash";
  EXPECT_FALSE(Doc()->GetModifiedFlag(1));
  // The user's key for it: F2 on the selected item.
  Click(Item("Video"));
  NxFrameDriver(app->GetMainFrame()).Key(tree, VK_F1 + 1);
  ASSERT_TRUE(NxEndLabelEdit(tree, "Movies"));
  EXPECT_NE(Rule("Movies"), nullptr);
  EXPECT_TRUE(Doc()->GetModifiedFlag(1));
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Office", "Movies", "Guest", "Default"}));
  EXPECT_IN_STEP("renamed in the tree");

  // Disabling greys the rule and everything below; enabling shows the
  // terminal sub-rule red again and the Defaults bold.
  Click(Item("Office"));
  EXPECT_TRUE(Command(ID_RULE_DISABLE));
  EXPECT_EQ(Shown(), "Standard[Office~>[Mail~[Bulk~,Default~],Default~],Movies,Guest~,Default*]");
  EXPECT_IN_STEP("Office disabled");
  EXPECT_TRUE(Command(ID_RULE_DISABLE));
  EXPECT_EQ(Shown(), "Standard[Office>[Mail![Bulk,Default*],Default*],Movies,Guest~,Default*]");
  EXPECT_IN_STEP("Office enabled");

  // No label editing on the root or a Default rule; the root stays open.
  for (CUIListItem *fixed : {static_cast<CUIListItem *>(tree->GetRoot()),
                             static_cast<CUIListItem *>(tree->FindItem(Root()->GetQDRule(3)))}) {
    tree->EditLabel(fixed);
    EXPECT_FALSE(NxLabelEditText(tree, nullptr)) << fixed->GetText();
  }
  EXPECT_FALSE(tree->CanCollapse(tree->GetRoot()));
  EXPECT_TRUE(tree->CanCollapse(Item("Office")));

  // The grid's current row selects the tree's item.
  grid->SetCurrentCell(2, 0);
  EXPECT_EQ(tree->GetSelected(), Item("Guest"));
  EXPECT_IN_STEP("grid row moved");
}

TEST_F(QDTreeTest, TheTreePopupIsTheGridsRulePopup)
{
  Open();
  ASSERT_FALSE(HasFatalFailure());
  CQDTreeItem *fallback = tree->FindItem(Root()->GetQDRule(2));
  {
    NxPopupMenuScript menus;
    menus.Pick(0, [](const std::vector<NxMenuItemInfo> &items) {
      std::vector<std::string> greyed;
      for (const NxMenuItemInfo &item : items)
        if (item.flags & MF_GRAYED)
          greyed.push_back(item.text.GetString());
      EXPECT_EQ(greyed, (std::vector<std::string>{"&Add rule below", "&Add Su&b-Rule", "&Delete rule", "&Copy rule",
                                                  "C&ut rule", "&Paste rule", "Di&sable rule", "&Rename Rule",
                                                  "&Matching Method"}));
    });
    RightClick(fallback);
  }
  EXPECT_EQ(tree->GetSelected(), fallback) << "the right button selects";
  EXPECT_EQ(grid->GetCurrentRow(), 2);
  // On an ordinary rule its commands are the grid's.
  {
    NxPopupMenuScript menus;
    menus.Pick(ID_QD_RENAME);
    NxDialogScript script;
    NameDialog(script, "Visitors");
    RightClick(Item("Guest"));
  }
  EXPECT_STREQ(Root()->GetQDRule(1)->GetName(), "Visitors");
  EXPECT_STREQ(Item("Visitors")->GetText(), "Visitors");
  // Without the bandwidth write bit the popup does not open (an unscripted
  // one would fail).
  app->GetStore()->SetPermissions(0x7fffffff & ~0x400);
  RightClick(Item("Office"));
}

// The tree fills its pane, 150 pixels beside the grid, and never stays the
// view the frame's commands go to.
TEST_F(QDTreeTest, TheTreeFillsItsPaneAndTheGridKeepsTheCommands)
{
  Open();
  ASSERT_FALSE(HasFatalFailure());
  int width = 0, minimum = 0;
  tab->GetSplitter().GetColumnInfo(0, width, minimum);
  EXPECT_EQ(width, CQDView::kTreeWidth);
  tab->MoveWindow(0, 0, 700, 420);
  CRect pane, control;
  treeView->GetClientRect(&pane);
  tree->GetClientRect(&control);
  EXPECT_EQ(control.Width(), pane.Width());
  EXPECT_EQ(control.Height(), pane.Height());
  EXPECT_GT(pane.Height(), 300);
  app->GetMainFrame()->SetActiveView(treeView, FALSE);
  treeView->SetFocus();
  EXPECT_EQ(app->GetMainFrame()->GetActiveView(), grid);
}

TEST_F(QDTreeTest, SelectingAnotherRuleBaseBuildsTheTreeAgain)
{
  Open();
  ASSERT_FALSE(HasFatalFailure());
  CQDRuleBase *standard = Base();
  Click(Item("Bulk"));
  ASSERT_NE(standard->GetCurrentLevel(), standard->GetRootLevel());
  CRuleBase *other = Doc()->CopyRuleBase(Base(), "Branch");
  ASSERT_NE(other, nullptr);
  Doc()->SelectRuleBase(other, 1, 1);
  EXPECT_STREQ(tree->GetRoot()->GetText(), "Branch");
  EXPECT_EQ(Base(), other);
  EXPECT_EQ(Base()->GetCurrentLevel(), Root()) << "a new selection starts at the root level";
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Office", "Guest", "Default"}));
  EXPECT_EQ(tree->GetSelected()->m_rule, Root()->GetQDRule(0));
  EXPECT_IN_STEP("another rule base");
  // Back to the first: it shows its root level again, not the sub-rules
  // it showed when it was left.
  Doc()->SelectRuleBase(standard, 1, 1);
  EXPECT_STREQ(tree->GetRoot()->GetText(), "Standard");
  EXPECT_EQ(standard->GetCurrentLevel(), standard->GetRootLevel());
  EXPECT_EQ(Rows(), (std::vector<std::string>{"Office", "Guest", "Default"}));
  EXPECT_IN_STEP("the first rule base again");
}

// Ink: a pixel well darker than the window's white.
bool IsInk(COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) < 384; }

// The columns from the first to the last one with ink in pixels (row by
// row, width w); 0 when there is none.
int InkWidth(const std::vector<COLORREF> &pixels, int w)
{
  int first = w, last = -1;
  for (size_t i = 0; i < pixels.size(); ++i)
    if (IsInk(pixels[i])) {
      int x = int(i % size_t(w));
      first = std::min(first, x);
      last = std::max(last, x);
    }
  return last < first ? 0 : last - first + 1;
}

// The bold Default rules are drawn whole: as wide as the same text drawn in
// the tree's font made bold.
TEST_F(QDTreeTest, BoldItemsAreDrawnWhole)
{
  Open();
  ASSERT_FALSE(HasFatalFailure());
  CQDTreeItem *item = tree->FindItem(Root()->GetQDRule(2));
  ASSERT_NE(item, nullptr);
  ASSERT_TRUE(item->bold);
  ASSERT_STREQ(item->GetText(), "Default");
  CRect label;
  ASSERT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(item), &label, TRUE));
  // The row from the label on to the tree's right edge, well past where
  // the text ends.
  CRect client;
  tree->GetClientRect(&client);
  CRect band(label.left + 1, label.top + 1, client.right - 2, label.bottom - 1);
  ASSERT_GT(band.Width(), 80);
  std::vector<COLORREF> shown = NxUiDriver::ShownPixels(tree, band);
  ASSERT_EQ(shown.size(), size_t(band.Width() * band.Height())) << "the tree is not shown";
  // The same text in bold, black on white, measured the same way.
  LOGFONT lf{};
  ASSERT_NE(tree->GetFont(), nullptr);
  tree->GetFont()->GetLogFont(&lf);
  lf.lfWeight = FW_BOLD;
  CFont bold;
  ASSERT_TRUE(bold.CreateFontIndirect(&lf));
  CClientDC screen(tree);
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(&screen));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&screen, band.Width(), band.Height()));
  CBitmap *oldBitmap = dc.SelectObject(&bitmap);
  CFont *oldFont = dc.SelectObject(&bold);
  dc.FillSolidRect(0, 0, band.Width(), band.Height(), RGB(255, 255, 255));
  dc.SetTextColor(RGB(0, 0, 0));
  dc.SetBkMode(TRANSPARENT);
  dc.TextOut(4, 0, "Default");
  std::vector<COLORREF> reference;
  for (int y = 0; y < band.Height(); ++y)
    for (int x = 0; x < band.Width(); ++x)
      reference.push_back(dc.GetPixel(x, y));
  dc.SelectObject(oldFont);
  dc.SelectObject(oldBitmap);
  int expected = InkWidth(reference, band.Width());
  ASSERT_GT(expected, 20);
  EXPECT_GE(InkWidth(shown, band.Width()), expected) << "the bold text is cut";
}

// A right click on another item selects it and opens the rule menu; while
// the menu is open the tree shows its items (it is redrawn for the new
// selection then).
TEST_F(QDTreeTest, TheTreeStaysDrawnWhileItsMenuIsOpen)
{
  Open();
  ASSERT_FALSE(HasFatalFailure());
  CQDTreeItem *office = Item("Office"), *guest = Item("Guest");
  ASSERT_NE(office, nullptr);
  ASSERT_NE(guest, nullptr);
  ASSERT_NE(tree->GetSelected(), guest);
  CRect label;
  ASSERT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(office), &label, TRUE));
  int inkWhileOpen = -1;
  {
    NxPopupMenuPicks menus;
    menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &) {
      std::vector<COLORREF> shown = NxUiDriver::ShownPixels(tree, label);
      inkWhileOpen = 0;
      for (COLORREF c : shown)
        inkWhileOpen += IsInk(c);
    });
    NxUiDriver ui(app->GetMainFrame());
    ui.RightClick(tree, Centre(guest));
  }
  EXPECT_EQ(tree->GetSelected(), guest) << "the right button selects";
  EXPECT_GT(inkWhileOpen, 10) << "the item Office is not drawn while the menu is open";
}

}  // namespace
