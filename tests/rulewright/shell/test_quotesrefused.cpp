// The names and texts typed into the editor's smaller dialogs go to the
// policy files, which write a double quote as an apostrophe: a query's
// name, a stored mask's name, an account unit's branch, a bandwidth rule's
// name. Typed with one, OK
// says so naming the field and the dialog stays open on it; mended, OK
// takes it as typed.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreeview.h"
#include "bandwidth/qdview.h"
#include "bandwidth/rulenamedlg.h"
#include "common/nxbaseobj.h"
#include "common/nxedserver.h"
#include "nxset/nxset.h"
#include "objdlg/ldapbranch.h"
#include "objdlg/res/rwldapres.h"
#include "objdlg/res/rwuserres.h"
#include "platform/qt/controls.h"
#include "platform/qt/tabctrl.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/maskdlg.h"
#include "rules/model/ruletab.h"
#include "rules/querydlgs.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/bundledqd.h"
#include "tests/rulewright/support/tabtitles.h"

namespace {

using Step = std::function<void(NxDialogDriver &)>;

// Begins with a space because the expected message is the case's label with this joined on: "Name"
// gives "Name cannot hold double quotes (\"): ...". The comparison is exact, so a change in the
// editor's wording or its line break has to be made here too.
const std::string kRefusedTail = " cannot hold double quotes (\"): the policy files have no way to store them.\n"
                                 "Please use apostrophes (') instead.";

// The helpers read the policy held by the running editor, not the dialogs, so a test can tell a
// text that was really taken from one merely shown in a field.
class QuotesRefusedTest : public AppFixture {
protected:
  // Returns void because the ASSERT macros need it. A failed ASSERT leaves only this function, so
  // callers wrap the call in ASSERT_NO_FATAL_FAILURE to stop as well.
  void StartEditor()
  {
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
    ShowMainFrame();
  }
  CNorvaneMainTabView *Tabs() { return dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()); }
  int TabOfKind(int kind) { return MainTabOfKind(kind); }
  // The bandwidth tab in front, and its rule Mail (a sub-rule of Office).
  CQDRule *ShowMail()
  {
    // This function returns a value, so ASSERT cannot be used in it: a missing tab is recorded by
    // EXPECT and then answered with null, which the caller has to check.
    int bandwidth = TabOfKind(2);
    EXPECT_GE(bandwidth, 0);
    if (bandwidth < 0)
      return nullptr;
    NxUiDriver ui(app->GetMainFrame());
    ui.ClickTab(Tabs()->GetTabCtrl().GetDlgCtrlID(), bandwidth);
    NxUiDriver::Settle();
    // Both start as null, so a rule that is not found comes back as null and not as a stray
    // pointer.
    CQDRule *office = nullptr, *mail = nullptr;
    FindOfficeAndMail(dynamic_cast<CQDRuleBase *>(app->GetRulesDoc()->GetSelected(1)), office, mail);
    return mail;
  }
  NxSet *Query(const char *name)
  {
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    CRuleBaseTab *tab = base ? base->GetTab(0) : nullptr;
    // A missing rule base, tab or query list gives null just as an unknown name does; the caller
    // sees one answer for all of them.
    NxSet *queries = tab ? tab->GetQueries() : nullptr;
    return queries ? queries->Find(NxAtom(name)) : nullptr;
  }
  // The branches of the account unit corp-au, in order.
  std::vector<std::string> Branches()
  {
    std::vector<std::string> out;
    CNxObject *unit = app->GetStore()->FindObject("corp-au");
    NxSet *list = unit && unit->GetSet() ? unit->GetSet()->Find(NxAtom("branches")) : nullptr;
    // Without the unit, its set or its branches the list is null, the loop does not run and the
    // result is empty.
    for (int i = 0; list && i < list->Count(); ++i)
      out.push_back(list->ValueAt(i)->Name().Text());
    return out;
  }
};

// A field typed over as a person does: all of it selected, then the text.
void TypeOver(NxUiDriver &ui, int id, const char *text)
{
  // Control+A first, so that the typing replaces what the field holds. Without it the mended text
  // would be added to the refused one, and the double quotes would still be there.
  ui.KeyIn(id, 'A', MK_CONTROL);
  ui.Type(text);
}

// Each case runs the same conversation: type the quoted text, press OK, expect one box and an open
// dialog, type the mended text, press OK, expect the dialog closed and the text in the policy. The
// cases share one editor, so what one leaves behind is there for the next.
TEST_F(QuotesRefusedTest, ANameOrPathWithADoubleQuoteIsRefusedAtOkAndTheDialogStaysOpen)
{
  ASSERT_NO_FATAL_FAILURE(StartEditor());
  struct Case {
    const char *what;
    int field;
    const char *label;   // as the message names the field
    const char *quoted;
    const char *mended;
    // Scripts the windows before and after the field's dialog (step).
    std::function<void(NxDialogScript &, Step)> windows;
    // What the person does to open them.
    std::function<void()> open;
    // The text the editor holds afterwards.
    std::function<std::string()> held;
    // Done in the dialog before its OK can be pressed.
    Step ready;
  };
  // Kept outside the table because the last case's open sets it and its held reads it afterwards,
  // both by reference.
  CQDRule *mail = nullptr;
  const Case cases[] = {
      {"a query's name", IDC_QUERY_NAME, "Name", "to \"web\"", "to 'web'",
       [](NxDialogScript &script, Step step) {
         script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
           NxUiDriver ui(d.Window());
           ui.Click(IDC_QUERIES_NEW);
           ui.Click(IDOK);  // Close
         });
         // The step stands where the field's dialog comes up. The clause dialog is scripted after
         // it because the case's ready, run inside the step, is what opens it.
         script.Expect(IDD_RULE_QUERY, step);
         // The query's one clause: the first object of the Source column.
         script.Expect(IDD_RULE_QUERY_CLAUSE, [](NxDialogDriver &d) {
           NxUiDriver ui(d.Window());
           ui.PickComboItem(IDC_CLAUSE_COLUMN, 1);
           ui.ClickRow(IDC_CLAUSE_OUT, 0);
           ui.Click(IDC_CLAUSE_ADD);
           ui.Click(IDOK);
         });
       },
       [&] { ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_RULE_QUERIES)); },
       [&]() -> std::string { return Query("to 'web'") ? "to 'web'" : "(none)"; },
       [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_QUERY_NEW); }},
      {"a stored mask's name", IDC_INPUT_VALUE, "Mask name", "web \"only\"", "web 'only'",
       [](NxDialogScript &script, Step step) {
         script.Expect(IDD_MASKS, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_MASK_STORE_AS); });
         script.Expect(IDD_INPUT_BOX, step);
       },
       [&] {
         // A mask to store: the first rule hidden, then Manage Masks.
         NxUiDriver ui(app->GetMainFrame());
         auto *grid = dynamic_cast<CNxRulesView *>(Tabs()->GetViewAt(TabOfKind(0)));
         ASSERT_NE(grid, nullptr);
         // The click on the first cell picks the rule that Hide then acts on.
         ui.Click(grid, grid->GetCellRect(0, 0).CenterPoint());
         ASSERT_TRUE(ui.PickMenu(ID_RULE_HIDE));
         ASSERT_TRUE(ui.PickMenu(ID_RULE_MANAGE_MASKS));
       },
       [&]() -> std::string {
         CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
         CRuleBaseTab *tab = base ? base->GetTab(0) : nullptr;
         return tab && tab->GetNamedMasks().FindMask("web 'only'") ? "web 'only'" : "(none)";
       },
       nullptr},
      {"an account unit's branch", IDC_LDAP_BRANCH_PATH, "Branch path", "ou=\"sales\",o=acme",
       "ou=sales,o=acme",
       [](NxDialogScript &script, Step step) {
         // Manage > Servers: corp-au picked and edited, a branch added, OK.
         script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
           NxUiDriver ui(d.Window());
           auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
           // The search from -1 starts at the top of the list. A missing list also gives -1, so
           // the one check below covers both failures.
           int at = list ? list->FindStringExact(-1, "corp-au") : -1;
           ASSERT_GE(at, 0);
           ui.ClickRow(IDC_ADDOBJ_LIST, at);
           ui.Click(IDC_ADDOBJ_EDIT);
           ui.Click(IDOK);
         });
         // This window is expected by its title, where the others around it are expected by their
         // resource number.
         script.Expect("LDAP Account Unit Properties", [](NxDialogDriver &d) {
           NxUiDriver ui(d.Window());
           ui.Click(IDC_LDAP_BRANCH_ADD);
           ui.Click(IDOK);
         });
         script.Expect(IDD_LDAP_BRANCH, step);
       },
       [&] { ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_SERVERS)); },
       [&]() -> std::string {
         std::vector<std::string> b = Branches();
         // The new branch counts only as the third, behind the two that were there in their old
         // order. With any other count or order the text is "(not added)", which can't equal the
         // mended one.
         return b.size() == 3 && b[0] == "ou=staff,o=acme" && b[1] == "ou=partners,o=acme" ? b[2] : "(not added)";
       },
       nullptr},
      {"an external group's subtree prefix", IDC_LDAPGRP_PREFIX, "Only SubTree ( [optional prefix] , branch )",
       "ou=\"x\"", "ou=x",
       [](NxDialogScript &script, Step step) {
         script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
           NxUiDriver ui(d.Window());
           auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
           int at = list ? list->FindStringExact(-1, "dir-staff") : -1;
           ASSERT_GE(at, 0);
           ui.ClickRow(IDC_ADDOBJ_LIST, at);
           ui.Click(IDC_ADDOBJ_EDIT);
           ui.Click(IDOK);
         });
         script.Expect("External User Group (LDAP)", step);
       },
       [&] { ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS)); },
       [&]() -> std::string {
         CNxObject *group = app->GetStore()->FindObject("dir-staff");
         return group && group->GetSet() ? GetAttrString(group->GetSet(), NxAtom("subtree_prefix")) : "(none)";
       },
       [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDC_LDAPGRP_SUBTREE); }},
      {"a bandwidth sub-rule's name", IDC_RULE_NAME, "Rule Name", "\"bulk\" mail", "'bulk' mail",
       [](NxDialogScript &script, Step step) { script.Expect(IDD_RULE_NAME, step); },
       [&] {
         mail = ShowMail();
         ASSERT_NE(mail, nullptr);
         // Mail must start without sub-rules; otherwise the rule read at the end could be an old
         // one.
         ASSERT_EQ(mail->GetSubRules(), nullptr);
         auto *qd = dynamic_cast<CQDView *>(Tabs()->GetViewAt(TabOfKind(2)));
         ASSERT_NE(qd, nullptr);
         CQDTreeCtrl *tree = qd->GetTreeView()->GetTreeCtrl();
         CRect r;
         // TRUE asks for the rectangle of the item's text alone, so the right click at its centre
         // lands on the label and not beside it.
         ASSERT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(tree->FindItem(mail)), &r, TRUE));
         NxPopupMenuPicks popups;
         // The pick is set before the right click, because the menu comes up during that click.
         popups.Pick(ID_QD_ADD_SUBRULE);
         NxUiDriver(app->GetMainFrame()).RightClick(tree, r.CenterPoint());
         NxUiDriver::Settle();
         EXPECT_EQ(popups.Remaining(), 0u);
       },
       [&]() -> std::string {
         CQDRuleTab *subs = mail ? mail->GetSubRules() : nullptr;
         // The new sub-rule comes first, above the Default one made with it.
         return subs && subs->GetRuleCount() > 0 ? subs->GetQDRule(0)->GetName().GetString() : "(none)";
       },
       nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Boxes of the previous case are forgotten, so that the count of one below is this case's own.
    boxes.Clear();
    boxes.Answer(IDOK);
    bool stayed = false, closed = false;
    int focus = 0;
    NxDialogScript script;
    // The step is only stored here and runs later, inside open. It writes its findings to the
    // locals above, which keep their failing values if the dialog never comes up.
    c.windows(script, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      if (c.ready)
        c.ready(d);
      TypeOver(ui, c.field, c.quoted);
      // Shows that the quotes did reach the field, so the refusal is judged on the intended text.
      ASSERT_EQ(d.Text(c.field), c.quoted);
      ui.Click(IDOK);
      stayed = d.IsOpen();
      // A dialog that has closed can't be typed into; stayed is left false and is reported after
      // open returns.
      if (!stayed)
        return;
      // Read before the field is typed over, since that would itself bring the focus there and
      // hide a wrong one.
      focus = ui.FocusId();
      EXPECT_EQ(d.Text(c.field), c.quoted) << "the typed text stays to be mended";
      TypeOver(ui, c.field, c.mended);
      ui.Click(IDOK);
      closed = !d.IsOpen();
    });
    c.open();
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_TRUE(stayed) << "the dialog stays open";
    EXPECT_EQ(focus, c.field) << "on the field";
    EXPECT_TRUE(closed) << "the mended text is taken";
    // Exactly one box for two presses of OK: the refusal speaks once and the mended text passes
    // without a word.
    EXPECT_EQ(boxes.Shown().size(), 1u);
    // The count above is an EXPECT and does not stop the test, so the first box is read only if
    // there is one.
    if (!boxes.Shown().empty()) {
      EXPECT_EQ(boxes.Shown()[0].text, c.label + kRefusedTail);
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONEXCLAMATION));
    }
    // The apostrophes must come through unchanged; a fallback such as "(none)" fails here too.
    EXPECT_EQ(c.held(), c.mended);
  }
}

}  // namespace
