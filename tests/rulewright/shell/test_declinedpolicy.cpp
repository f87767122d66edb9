// A new policy answered No at "Save changes?" leaves the session: the Open
// list no longer offers it, no later save writes it, and the objects still
// waiting for their wizard that only it used go with it, so that they hold
// back no other policy's save. Taken as a person takes it, with the keys,
// the menus and the dialogs, on a copy of the bundled policy and against the
// test management server.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxgroupobj.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/qt/controls.h"
#include "platform/test/uidriver.h"
#include "rules/model/ruletab.h"
#include "rules/res/rwdocres.h"
#include "shell/maintabview.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/tabtitles.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/support/filetext.h"
#include "wizards/rbchooser.h"

namespace {

// What the person meets: the frame on screen, the keys and the dialogs.
template <class Base> class DeclinedPolicyBase : public Base {
protected:
  CNxRulesDoc *Doc() { return this->app->GetRulesDoc(); }
  CMainFrame *Shown()
  {
    CMainFrame *frame = this->app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    return frame;
  }
  std::vector<std::string> TakeBoxes()
  {
    std::vector<std::string> texts;
    for (const auto &box : this->boxes.Shown())
      texts.push_back(box.text);
    this->boxes.Clear();
    return texts;
  }
  // Ctrl+N: the New Policy dialog filled in with the kinds ticked and the
  // helper chosen; a template is taken as the chooser offers it.
  void NewPolicy(NxUiDriver &ui, const char *name, std::vector<int> kinds, int helper)
  {
    NxDialogScript script;
    script.Expect(IDD_NEW_POLICY, [=](NxDialogDriver &d) {
      d.Type(IDC_NEW_POLICY_NAME, name);
      for (int kind : kinds)
        d.Click(kind);
      d.Click(helper);
      d.Click(IDOK);
    });
    if (helper == IDC_HELPER_TEMPLATE)
      script.Expect(IDD_RBWIZ_CHOOSER, [](NxDialogDriver &d) { d.Click(IDOK); });
    ui.Key('N', MK_CONTROL);
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // Ctrl+O answered `answer` at "Save changes?": the names the Open dialog
  // offers, and the one picked (null: Cancel).
  std::vector<std::string> Open(NxUiDriver &ui, int answer, const char *pick)
  {
    std::vector<std::string> offered;
    NxDialogScript script;
    script.Expect(IDD_OPEN_POLICY, [&](NxDialogDriver &d) {
      auto *names = static_cast<CComboBox *>(d.Item(IDC_CHOOSE_NAME));
      for (int i = 0; i < names->GetCount(); ++i) {
        CString text;
        names->GetLBText(i, text);
        offered.push_back(text.GetString());
      }
      if (!pick) {
        d.Click(IDCANCEL);
        return;
      }
      EXPECT_TRUE(NxUiDriver(d.Window()).PickComboItem(IDC_CHOOSE_NAME, pick));
      d.Click(IDOK);
    });
    this->boxes.Answer(answer);
    ui.Key('O', MK_CONTROL);
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
    return offered;
  }
  int Rules(int kind) { return Doc()->GetSelected(kind)->GetTab(0)->GetRuleCount(); }
  std::vector<std::string> TabTitles() { return MainTabTitles(); }
};

using DeclinedPolicyTest = DeclinedPolicyBase<AppFixture>;

const std::vector<std::string> kSaveQuestion = {"Save changes?"};

// File New "T10" from the template, Ctrl+O answered No, Standard opened,
// Ctrl+S: the save goes through without a word, writes the files as they
// were, and a new start finds no T10 and no template object.
TEST_F(DeclinedPolicyTest, ATemplatePolicyDeclinedLeavesWithTheObjectsOnlyItUsed)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(Shown());
  const std::string rules = nxtest::FileText(policy + "/rules.nxs"),
                    objects = nxtest::FileText(policy + "/objects.nxs");
  NewPolicy(ui, "T10", {IDC_POLICY_KIND_SECURITY}, IDC_HELPER_TEMPLATE);
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(0), "T10");
  ASSERT_NE(app->GetStore()->FindObject("wizard-net"), nullptr);
  ASSERT_TRUE(app->GetStore()->HasWizardObjects());
  boxes.Clear();

  EXPECT_EQ(Open(ui, IDNO, "Standard"), (std::vector<std::string>{"Standard"})) << "T10 is not offered";
  EXPECT_EQ(TakeBoxes(), kSaveQuestion);
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Standard");
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(app->GetStore()->FindObject("wizard-net"), nullptr);
  EXPECT_EQ(app->GetStore()->FindObject("wizard-gw"), nullptr);
  EXPECT_FALSE(app->GetStore()->HasWizardObjects());

  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{}) << "nothing holds the save back";
  EXPECT_EQ(nxtest::FileText(policy + "/rules.nxs"), rules);
  EXPECT_EQ(nxtest::FileText(policy + "/objects.nxs"), objects);

  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(app->GetStore()->FindObject("wizard-net"), nullptr);
}

// File > New "E1", Security, Empty, and no edit: a policy never saved is
// unsaved work. Ctrl+O asks, No drops it (the Open list no longer offers
// it and a save of Standard writes no E1); Yes writes it. Exit asks too,
// and No leaves nothing of the new policy for the next start.
TEST_F(DeclinedPolicyTest, AnEmptyPolicyNeverSavedIsAskedForAndDroppedOnNo)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(Shown());
  const std::string rules = nxtest::FileText(policy + "/rules.nxs"),
                    bandwidth = nxtest::FileText(policy + "/qdrules.nxs");
  NewPolicy(ui, "E1", {IDC_POLICY_KIND_SECURITY}, IDC_HELPER_EMPTY);
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(0), "E1");
  boxes.Clear();
  EXPECT_EQ(Open(ui, IDNO, "Standard"), (std::vector<std::string>{"Standard"})) << "E1 is not offered";
  EXPECT_EQ(TakeBoxes(), kSaveQuestion);
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  EXPECT_EQ(nxtest::FileText(policy + "/rules.nxs"), rules);

  NewPolicy(ui, "E3", {IDC_POLICY_KIND_SECURITY}, IDC_HELPER_EMPTY);
  boxes.Clear();
  EXPECT_EQ(Open(ui, IDYES, "Standard"), (std::vector<std::string>{"Standard", "E3"}));
  EXPECT_EQ(TakeBoxes(), kSaveQuestion);
  EXPECT_NE(nxtest::FileText(policy + "/rules.nxs").find("##E3"), std::string::npos) << "Yes saves it";
  const std::string withE3 = nxtest::FileText(policy + "/rules.nxs");

  NewPolicy(ui, "E2", {IDC_POLICY_KIND_SECURITY, IDC_POLICY_KIND_BANDWIDTH}, IDC_HELPER_EMPTY);
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(1), "E2");
  boxes.Clear();
  boxes.Answer(IDNO);
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  NxUiDriver::Settle();
  EXPECT_EQ(TakeBoxes(), kSaveQuestion);
  EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor ended";
  app->ExitInstance();
  app.reset();
  NxResetQueue();
  EXPECT_EQ(nxtest::FileText(policy + "/rules.nxs"), withE3);
  EXPECT_EQ(nxtest::FileText(policy + "/qdrules.nxs"), bandwidth);
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard", "E3"}));
  EXPECT_EQ(RuleBaseNames(1), (std::vector<std::string>{"Standard"}));
}

// T10 from the template saved as "T11" (refused: its objects still wait
// for their wizard), then Ctrl+O answered No and the Open dialog cancelled:
// neither name stays, the tabs name Standard, and Standard saves.
TEST_F(DeclinedPolicyTest, ASaveAsCopyOfANewPolicyDeclinedLeavesToo)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(Shown());
  const std::string rules = nxtest::FileText(policy + "/rules.nxs");
  NewPolicy(ui, "T10", {IDC_POLICY_KIND_SECURITY}, IDC_HELPER_TEMPLATE);
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(0), "T10");
  boxes.Clear();
  {
    NxDialogScript script;
    script.Expect(IDD_SAVE_RULEBASE_AS, [](NxDialogDriver &d) {
      d.Type(IDC_POLICY_NAME_EDIT, "T11");
      d.Click(IDOK);
    });
    boxes.Answer(IDNO);  // the wizards are not run now
    ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE_AS));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  std::vector<std::string> said = TakeBoxes();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0].rfind("Sorry! can't save because some of your objects are still wizard based.", 0), 0u);
  ASSERT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard", "T11", "T10"}));

  EXPECT_EQ(Open(ui, IDNO, nullptr), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(TakeBoxes(), kSaveQuestion);
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Standard");
  EXPECT_EQ(TabTitles(), (std::vector<std::string>{"Security Policy - Standard", "Address Translation - Standard",
                                                   "Bandwidth Policy - Standard", "Compression Policy - Standard"}));
  EXPECT_FALSE(app->GetStore()->HasWizardObjects());
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  EXPECT_EQ(nxtest::FileText(policy + "/rules.nxs"), rules);
}

// A template object that a group of the policy took in while T10 was in
// front is not T10's alone: after No it stays in the group and still waits
// for its wizard, and only it holds the save back; the one only T10 used
// went.
TEST_F(DeclinedPolicyTest, AWizardObjectAGroupHoldsStays)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(Shown());
  NewPolicy(ui, "T10", {IDC_POLICY_KIND_SECURITY}, IDC_HELPER_TEMPLATE);
  NxFrameDriver frame(app->GetMainFrame());
  ASSERT_TRUE(EditThroughManager(frame, kManageNetworkObjects, "dmz-servers", "Group Properties", [](NxDialogDriver &d) {
    auto *out = static_cast<CListBox *>(d.Item(IDC_GROUP_OUT));
    int at = out->FindStringExact(-1, "wizard-net");
    ASSERT_GE(at, 0);
    d.Select(IDC_GROUP_OUT, at);
    d.Click(IDC_GROUP_ADD);
    d.Click(IDOK);
  }));
  boxes.Clear();

  EXPECT_EQ(Open(ui, IDNO, "Standard"), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(TakeBoxes(), kSaveQuestion);
  EXPECT_EQ(app->GetStore()->FindObject("wizard-gw"), nullptr);
  CNxObject *net = app->GetStore()->FindObject("wizard-net");
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(net->GetFlags() & NXOBJ_WIZARD);
  auto *group = dynamic_cast<CNxGroupObj *>(app->GetStore()->FindObject("dmz-servers"));
  ASSERT_NE(group, nullptr);
  EXPECT_NE(group->GetMembers().Find(net), nullptr);

  boxes.Answer(IDNO);  // the wizard is not run now
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  std::vector<std::string> said = TakeBoxes();
  ASSERT_EQ(said.size(), 1u);
  EXPECT_NE(said[0].find("    wizard-net"), std::string::npos) << said[0];
  EXPECT_EQ(said[0].find("wizard-gw"), std::string::npos) << said[0];
}

// Yes keeps what No discards: T10 from the template, Ctrl+O answered Yes
// and its objects' wizards not run, the Open is not reached and T10 stays
// with its objects.
TEST_F(DeclinedPolicyTest, CancelOrAFailedYesKeepsTheNewPolicy)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(Shown());
  NewPolicy(ui, "T10", {IDC_POLICY_KIND_SECURITY}, IDC_HELPER_TEMPLATE);
  boxes.Clear();
  for (int answer : {IDCANCEL, IDYES}) {
    SCOPED_TRACE(answer == IDYES ? "Yes" : "Cancel");
    NxDialogScript script;  // no Open dialog expected
    boxes.Answer(answer);
    if (answer == IDYES)
      boxes.Answer(IDNO);  // the wizards are not run now
    ui.Key('O', MK_CONTROL);
    NxUiDriver::Settle();
    EXPECT_EQ(TakeBoxes().size(), answer == IDYES ? 2u : 1u);
    EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "T10");
    EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard", "T10"}));
    EXPECT_NE(app->GetStore()->FindObject("wizard-net"), nullptr);
  }
}

// Against the test server: New "Decl1" (Empty) for the security and
// bandwidth kinds, Add Rule at Bottom, Ctrl+O answered No, Standard opened,
// a rule added there, Ctrl+S: the server holds Standard with that rule and
// no Decl1 in either file.
class ServerDeclinedPolicyTest : public DeclinedPolicyBase<EditorServerFixture<AppFixture>> {
protected:
  std::string database;  // the server's own copy of the policy
  void Serve()
  {
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
  }
};

TEST_F(ServerDeclinedPolicyTest, AnEmptyPolicyDeclinedIsNeverStored)
{
  Serve();
  NxUiDriver ui(Shown());
  const int standardRules = Rules(0);
  NewPolicy(ui, "Decl1", {IDC_POLICY_KIND_SECURITY, IDC_POLICY_KIND_BANDWIDTH}, IDC_HELPER_EMPTY);
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(0), "Decl1");
  ASSERT_EQ(Doc()->GetSelectedRuleBaseName(1), "Decl1");
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ASSERT_EQ(Rules(0), 1);

  EXPECT_EQ(Open(ui, IDNO, "Standard"), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(TakeBoxes(), kSaveQuestion);
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Standard");
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(1), "Standard");
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  const std::string rules = nxtest::FileText(database + "/rules.nxs"),
                    bandwidth = nxtest::FileText(database + "/qdrules.nxs");
  EXPECT_EQ(rules.find("Decl1"), std::string::npos) << rules.substr(0, 400);
  EXPECT_EQ(bandwidth.find("Decl1"), std::string::npos) << bandwidth.substr(0, 400);

  // A new session reads what the server holds.
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartConnected());
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(RuleBaseNames(1), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(Rules(0), standardRules + 1);
}

// Standard saved as "S2" while the server refuses the store, then Ctrl+O
// answered No: S2 goes, Standard keeps what the server holds, and the next
// save stores Standard alone.
TEST_F(ServerDeclinedPolicyTest, ASaveAsCopyTheServerRefusedGoesWhenDeclined)
{
  Serve();
  NxUiDriver ui(Shown());
  const int standardRules = Rules(0);
  ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
  ASSERT_TRUE(server->Rule("subject=store-rules status=error code=77 errtext=refused"));
  {
    NxDialogScript script;
    script.Expect(IDD_SAVE_RULEBASE_AS, [](NxDialogDriver &d) {
      d.Type(IDC_POLICY_NAME_EDIT, "S2");
      d.Click(IDOK);
    });
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE_AS));
    EXPECT_EQ(script.Remaining(), 0u);
    boxes.AllowUnscriptedOk(false);
  }
  boxes.Clear();
  ASSERT_EQ("ok", server->Command("clear-rules"));
  ASSERT_EQ(RuleBaseNames(0), (std::vector<std::string>{"S2", "Standard"}));

  EXPECT_EQ(Open(ui, IDNO, "Standard"), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(TakeBoxes(), kSaveQuestion);
  EXPECT_EQ(Rules(0), standardRules) << "the content the server holds";
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{});
  const std::string rules = nxtest::FileText(database + "/rules.nxs");
  EXPECT_EQ(rules.find("##S2"), std::string::npos) << rules.substr(0, 400);
  EXPECT_NE(rules.find("##Standard"), std::string::npos);
}

}  // namespace
