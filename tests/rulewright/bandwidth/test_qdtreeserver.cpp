// The bandwidth tab against the test management server: the writer adds a
// sub-rule, edits a rule's action, renames a rule in the tree and saves; a
// new login shows the same tree. A second editor while the first holds the
// lock gets the values to view only.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdactiondlg.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/qdtreeview.h"
#include "bandwidth/qdview.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/winutil.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// Fixture whose policy files, server database and port setting are ready before a test starts its
// first editor. The helpers find the tab and the rule base through app on each call, so they go on
// working after a test replaces the running editor.
class QDTreeServerTest : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    // An ASSERT failing in the base SetUp only returns from that function, so without this check
    // the lines below would run on a half-built fixture.
    if (HasFatalFailure())
      return;
    // The server's database: the three-level bandwidth policy in Kbps over
    // the perimeter gateway, which installs bandwidth rules.
    std::filesystem::copy_file(NX_SOURCE_DIR "/tests/fixtures/rulewright/qdtree/qdrules.nxs", policy + "/qdrules.nxs",
                               std::filesystem::copy_options::overwrite_existing);
    Edit("objects.nxs", ":firewall (installed)", ":firewall (installed)\n\t\t\t:quaydam (installed)");
    // The files are changed before the server is pointed at them. rfind with position 0 matches
    // only at the start, so it gives 0 just when the reply begins with "ok ".
    ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
  // The bandwidth tab of the running editor, brought forward.
  CQDView *Tab()
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    // With no tab view the condition is false at once and the result is nullptr.
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      if (auto *view = dynamic_cast<CQDView *>(tabs->GetViewAt(i))) {
        // ActivateSelected takes no index, so the tab has to be selected first.
        tabs->GetTabCtrl().SetCurSel(i);
        tabs->ActivateSelected();
        return view;
      }
    return nullptr;
  }
  CQDRuleBase *Base() { return dynamic_cast<CQDRuleBase *>(app->GetRulesDoc()->GetSelected(1)); }
  // The tree's texts in order, children in brackets.
  static std::string Outline(CQDTreeCtrl *tree, CUIListItem *item)
  {
    std::string text = item->GetText();
    std::string children;
    // Depth first: for Mail the list grows from "Bulk" to "Bulk,Default" and the result is
    // "Mail[Bulk,Default]". A leaf is its text alone, without brackets.
    for (CUIListItem *c = tree->GetChildItem(item); c; c = tree->GetNextSiblingItem(c))
      children += (children.empty() ? "" : ",") + Outline(tree, c);
    return children.empty() ? text : text + "[" + children + "]";
  }
  std::string Outline()
  {
    // Reading the outline also brings the tab forward. A missing tab, tree or root gives an empty
    // text.
    CQDView *tab = Tab();
    CQDTreeCtrl *tree = tab && tab->GetTreeView() ? tab->GetTreeView()->GetTreeCtrl() : nullptr;
    return tree && tree->GetRootItem() ? Outline(tree, tree->GetRootItem()) : "";
  }
  CPoint Centre(CQDTreeCtrl *tree, CUIListItem *item)
  {
    CRect r;
    EXPECT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(item), &r, TRUE));
    return r.CenterPoint();
  }
};

TEST_F(QDTreeServerTest, WhatTheWriterDidReadsBackAsTheSameTree)
{
  ASSERT_TRUE(StartConnected());
  boxes.AllowUnscriptedOk(false);
  CQDView *tab = Tab();
  ASSERT_NE(tab, nullptr);
  CQDTreeCtrl *tree = tab->GetTreeView()->GetTreeCtrl();
  CQDRulesView *grid = tab->GetRulesView();
  ASSERT_NE(tree, nullptr);
  // The indexes used below rest on this order: in the root level Office is rule 0 and Guest is
  // rule 1.
  EXPECT_EQ(Outline(), "Standard[Office[Mail[Bulk,Default],Default],Guest,Default]");
  NxFrameDriver driver(app->GetMainFrame());

  // A sub-rule under Guest.
  CQDRule *guest = Base()->GetRootLevel()->GetQDRule(1);
  tree->SelectItem(tree->FindItem(guest));
  ASSERT_EQ(grid->GetCurrentRow(), 1);
  {
    // Set up before the command, since the dialog opens and is answered while the command runs.
    NxDialogScript script;
    script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) {
      d.Type(IDC_RULE_NAME, "Kiosk");
      d.Click(IDOK);
    });
    EXPECT_TRUE(driver.Command(ID_QD_ADD_SUBRULE));
  }
  // Its action: a limit of 64 Kbps.
  {
    NxDialogScript script;
    script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
      d.Type(IDC_QDA_LIMIT, "64");
      d.Click(IDOK);
    });
    // Nothing is selected in between: the new sub-rule has become the current rule, so the command
    // edits Kiosk, as its limit shows below.
    EXPECT_TRUE(driver.Command(ID_QD_EDIT_PROPERTIES));
  }
  CQDRule *kiosk = guest->GetSubRules()->GetQDRule(0);
  // The typed 64 is held as 8192; one Kbit is 1024 bits, or 128 bytes.
  EXPECT_EQ(kiosk->m_limit, 64 * 128);
  // Office renamed in the tree.
  CQDTreeItem *office = tree->FindItem(Base()->GetRootLevel()->GetQDRule(0));
  tree->EditLabel(office);
  ASSERT_TRUE(NxEndLabelEdit(tree, "Head Office"));
  // A copy of the text, so it outlives the editor it was read from.
  const std::string edited = Outline();
  EXPECT_EQ(edited, "Standard[Head Office[Mail[Bulk,Default],Default],Guest[Kiosk,Default],Default]");
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(1));
  ASSERT_TRUE(app->GetRulesDoc()->OnSaveDocument(nullptr));

  // The writer must be gone before the next login, which would otherwise get the values to view
  // only. Rule and tree pointers taken so far are not used again.
  app.reset();
  ASSERT_TRUE(StartConnected());
  EXPECT_EQ(Outline(), edited);
  CQDRule *reread = Base()->GetRootLevel()->GetQDRule(1)->GetSubRules()->GetQDRule(0);
  EXPECT_STREQ(reread->GetName(), "Kiosk");
  EXPECT_EQ(reread->m_limit, 64 * 128);
  // No step above disables Guest; that state comes from the policy file and has to survive the
  // save.
  EXPECT_TRUE(Base()->GetRootLevel()->GetQDRule(1)->IsDisabled());
  EXPECT_TRUE(reread->IsDisabled()) << "a sub-rule of a disabled rule starts disabled";
}

TEST_F(QDTreeServerTest, ASecondEditorOnlyViewsTheValues)
{
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  // Start puts the new editor in app, so the first one is moved aside to stay alive and keep the
  // lock.
  std::unique_ptr<CRulewrightApp> first = std::move(app);
  // Queued ahead because the box appears during the second login.
  boxes.Answer(IDOK);  // the permissions were reduced
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  ASSERT_EQ(app->GetStore()->GetPermissions() & 0x400, 0u);
  boxes.AllowUnscriptedOk(false);
  CQDView *tab = Tab();
  ASSERT_NE(tab, nullptr);
  CQDRulesView *grid = tab->GetRulesView();
  EXPECT_FALSE(tab->HasWritePermission());
  CRect cell = grid->GetCellRect(0, 4);
  NxFrameDriver driver(app->GetMainFrame());
  {
    NxPopupMenuScript menus;
    // The callback sees the items as the menu opens; the picked command then brings up the dialog
    // scripted below.
    menus.Pick(ID_QD_EDIT_PROPERTIES, [](const std::vector<NxMenuItemInfo> &items) {
      ASSERT_EQ(items.size(), 2u);
      EXPECT_STREQ(items[0].text, "&View Properties");
      EXPECT_TRUE(items[1].flags & MF_GRAYED);
    });
    NxDialogScript script;
    script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
      // OK is greyed along with the value fields, so the dialog is left through Cancel.
      for (UINT id : {UINT(IDC_QDA_WEIGHT), UINT(IDC_QDA_LIMIT), UINT(IDC_QDA_GUARANTEE), UINT(IDC_QDA_CONN_LIMIT),
                      UINT(IDC_QDA_CONN_GUARANTEE), UINT(IDC_QDA_CONN_COUNT), UINT(IDC_QDA_ADMISSION), UINT(IDOK)})
        EXPECT_FALSE(d.Enabled(id)) << id;
      EXPECT_TRUE(d.Enabled(IDCANCEL));
      d.Click(IDCANCEL);
    });
    // This one click runs both scripts, so they have to be in scope here.
    driver.RightClick(grid, CPoint(cell.left + 3, cell.top + 3));
  }
  EXPECT_FALSE(app->GetRulesDoc()->GetModifiedFlag(1));
  // The second editor closes first; left to scope exit, the local one would go before app.
  app.reset();
  first.reset();
}

}  // namespace
