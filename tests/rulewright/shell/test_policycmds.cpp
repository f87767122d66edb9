// The rules document's whole-policy commands over the bundled policy (local
// files) and over the test management server: when each is offered, New,
// Save As, the removal of chosen rule bases, Refresh, and the dialogs.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "common/registryfuncs.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/clock.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "rules/model/rulebase.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/policydlgs.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

// Sends the policy commands through the main frame as menu choices would and checks what they
// leave in the document, in the message boxes and in the stored policy. NxFrameDriver issues
// commands and reads their enable and check states, NxDialogScript plays the user inside a modal
// dialog, and boxes holds queued answers to message boxes. Scripts and answers have to be in place
// before the command, because the dialog opens and closes inside that call. The first tests start
// the editor on a local policy folder; the later ones log in to a server process and also look at
// the requests it recorded.
enum : UINT { kRefresh = 32877, kImplied = 32892, kDeleteCmds = 32950 };

class PolicyCmdTest : public AppFixture {
protected:
  // Asks the running application at each call. A test that resets app and starts again gets the
  // new document here, while rule base pointers taken before the reset are dead.
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
};

// Permissions and the loaded flag act separately: with the full word and loaded 0, New and Open
// stay enabled while Save and Save As go off.
TEST_F(PolicyCmdTest, EnableRulesFollowThePermissionWordAndTheLoadedFlag)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  struct Case {
    const char *name;
    DWORD word;
    int loaded;
    // Delete and Refresh are false in all four rows because a local start has no session. Their
    // enabled state is checked by the server tests below.
    bool newOn, openOn, saveOn, saveAsOn, deleteOn, refreshOn, impliedOn;
  } cases[] = {
      {"writer", 0x7fffffff, 1, true, true, true, true, false, false, true},
      {"security reader", 0x40, 1, false, true, false, false, false, false, false},
      {"bandwidth writer on the security tab", 0x400, 1, true, true, true, false, false, false, true},
      {"writer before a reload succeeded", 0x7fffffff, 0, true, true, false, false, false, false, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Word and flag are changed in the running editor and each state is asked for afresh, so one
    // start serves the whole table.
    app->GetStore()->SetPermissions(c.word);
    Doc()->SetLoaded(c.loaded);
    EXPECT_EQ(driver.UpdateState(ID_FILE_NEW).enabled, c.newOn);
    EXPECT_EQ(driver.UpdateState(ID_FILE_OPEN).enabled, c.openOn);
    EXPECT_EQ(driver.UpdateState(ID_FILE_SAVE).enabled, c.saveOn);
    EXPECT_EQ(driver.UpdateState(ID_FILE_SAVE_AS).enabled, c.saveAsOn);
    EXPECT_EQ(driver.UpdateState(kDeleteCmds).enabled, c.deleteOn) << "never without a session";
    EXPECT_EQ(driver.UpdateState(kRefresh).enabled, c.refreshOn) << "never without a session";
    EXPECT_EQ(driver.UpdateState(kImplied).enabled, c.impliedOn);
  }
}

// A setup without implied-rule definitions: the tab refuses the mode, and
// nothing else changes.
TEST_F(PolicyCmdTest, ImpliedRulesRefusedByTheTabChangeNothing)
{
  ASSERT_TRUE(StartLocal());
  // Removed from the set in memory after the start; the policy's files are left alone.
  app->GetStore()->GetSetupSet()->Remove(NxAtom("prop2pseudo"));
  NxFrameDriver driver(app->GetMainFrame());
  CRuleBaseTab *tab = Doc()->GetSelected(0)->GetTab(0);
  int rules = tab->GetRuleCount();
  EXPECT_EQ(driver.UpdateState(kImplied).check, 0);
  boxes.Answer(IDOK);
  ASSERT_TRUE(driver.Command(kImplied));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(tab->GetImpliedMode(), 0);
  EXPECT_EQ(driver.UpdateState(kImplied).check, 0);
  EXPECT_EQ(tab->GetRuleCount(), rules);
  EXPECT_FALSE(Doc()->IsModified());
  EXPECT_EQ(Doc()->SetImpliedRulesMode(1, 0, 1), 0) << "bandwidth has no implied rules";
}

// Edits Standard in memory, saves the edit as B and then restarts. With three stored rules, B ends
// up with two and Standard still has three.
TEST_F(PolicyCmdTest, SaveAsKeepsTheStoredContentUnderTheOldName)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  CRuleBase *standard = Doc()->GetSelected(0);
  // Counted before the deletion, as the baseline for both names: stored - 1 under B, stored under
  // Standard.
  int stored = standard->GetTab(0)->GetRuleCount();
  standard->DeleteRule(0);
  // Marks the document changed, so that the later IsModified check shows that Save As cleared the
  // mark.
  Doc()->SetModifiedFlag(0, 1);
  NxDialogScript script;
  script.Expect(IDD_SAVE_RULEBASE_AS, [](NxDialogDriver &d) {
    d.Type(IDC_POLICY_NAME_EDIT, "Standard");  // taken: the validator refuses
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Type(IDC_POLICY_NAME_EDIT, "B");
    d.Click(IDOK);
  });
  boxes.Answer(IDOK);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE_AS));
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "B");
  EXPECT_EQ(Doc()->GetSelected(0)->GetTab(0)->GetRuleCount(), stored - 1);
  // The comparison includes the order: B stands first and the restored Standard follows it.
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"B", "Standard"}));
  EXPECT_FALSE(Doc()->IsModified());
  // Ends the first editor, so that the next start has to read the rule bases from the policy
  // folder and nothing held only in memory can satisfy the last check.
  app.reset();
  ASSERT_TRUE(StartLocal({"/RuleBaseName:", "Standard"}));
  EXPECT_EQ(Doc()->GetSelected(0)->GetTab(0)->GetRuleCount(), stored) << "the old content under the old name";
}

// Removal is provisional until a save: the rule base leaves the list but is kept aside, and
// answering No puts it back and empties the removed list.
TEST_F(PolicyCmdTest, RemovedRuleBasesComeBackWhenTheSaveIsDeclined)
{
  ASSERT_TRUE(StartLocal());
  CRuleBase *branch = Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch");
  // One slot for each kind of policy, with security at index 0. A null slot names nothing to
  // remove.
  CRuleBase *chosen[3] = {Doc()->GetSelected(0), nullptr, nullptr};
  Doc()->RemoveChosenRuleBases(chosen);
  EXPECT_EQ(Doc()->GetSelected(0), branch) << "the first left takes the place";
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Branch"}));
  boxes.Answer(IDNO);
  EXPECT_EQ(Doc()->PromptSaveChanges(), 1);
  // Standard returns behind Branch, not to its former first place.
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Branch", "Standard"}));
  EXPECT_EQ(Doc()->GetRemovedCount(0), 0);
}

// A taken name gets the first free number: Standard exists, so the first request gives Standard1,
// the second finds that taken too and gives Standard2, and Fresh is free and stays as it is.
TEST_F(PolicyCmdTest, ATemplateRuleBaseTakesAFreeName)
{
  ASSERT_TRUE(StartLocal());
  std::vector<std::string> got;
  for (const char *name : {"Standard", "Standard", "Fresh"}) {
    // Each pass copies the rule base selected by the pass before, so the last copy is made from
    // Standard2 and still becomes Fresh: the number belongs to the requested name, not to the
    // source.
    CRuleBase *made = Doc()->CopyRuleBase(Doc()->GetSelected(0), name);
    EXPECT_EQ(Doc()->OpenInstalledPolicy(made), 0);
    EXPECT_EQ(Doc()->GetSelected(0), made);
    got.push_back(made->GetName().GetString());
  }
  EXPECT_EQ(got, (std::vector<std::string>{"Standard1", "Standard2", "Fresh"}));
}

TEST_F(PolicyCmdTest, NewSecurityPolicyAndThePermissionWordAfterCancel)
{
  // Without their files the other kinds drop out: security alone.
  std::filesystem::remove(policy + "/qdrules.nxs");
  // The files have to go before StartLocal, since the start settles which kinds of policy exist;
  // the assertion on the two flags below confirms it.
  std::filesystem::remove(policy + "/cmprules.nxs");
  // Without template objects neither the wizard nor the templates are offered.
  std::filesystem::remove(policy + "/objects.nxt");
  boxes.AllowUnscriptedOk(true);  // the two files that are missing
  ASSERT_TRUE(StartLocal());
  boxes.Clear();
  // The start-up boxes are over, so the tolerance ends here and the boxes of the New command have
  // to be answered by the test.
  boxes.AllowUnscriptedOk(false);
  ASSERT_FALSE(g_bBandwidthPolicy || g_bCompressionPolicy);
  NxFrameDriver driver(app->GetMainFrame());
  DWORD saved = Doc()->GetSavedPermissions();
  // Adds one bit to the saved word. The test can tell the two words apart only while the saved
  // word lacks that bit.
  const DWORD other = saved | 0x100000;
  app->GetStore()->SetPermissions(other);
  {
    NxDialogScript script;
    // No choice of method is offered: the empty rule base is asked for at once.
    script.Expect(IDD_NEW_SECURITY_POLICY, [&](NxDialogDriver &d) {
      EXPECT_EQ(app->GetStore()->GetPermissions(), saved) << "the saved word while the dialog is open";
      d.Click(IDCANCEL);
    });
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  }
  // Cancel gives back the word that was in force before the command, not the saved one used while
  // the dialog was open.
  EXPECT_EQ(app->GetStore()->GetPermissions(), other);
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  {
    NxDialogScript script;
    script.Expect(IDD_NEW_SECURITY_POLICY, [](NxDialogDriver &d) {
      // One character over the limit of 31, so OK is refused and the same dialog takes the second
      // name.
      d.Type(IDC_POLICY_NAME_EDIT, std::string(32, 'n').c_str());
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen()) << "32 characters";
      d.Type(IDC_POLICY_NAME_EDIT, "Branch");
      d.Click(IDOK);
    });
    boxes.Answer(IDOK);
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
  }
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Branch");
  EXPECT_EQ(Doc()->GetSelected(0)->GetTab(0)->GetRuleCount(), 0);
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard", "Branch"}));
}

// Runs the dialog directly, without the New command, to read its result members. Each row takes
// the same path through the kinds and helpers and differs only in how OK ends.
TEST_F(PolicyCmdTest, NewPolicyDialogNameLengthKindsAndHelpers)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  struct Case {
    std::string name;
    const char *message;  // null: the dialog ends with OK
  } cases[] = {
      {std::string(31, 'a'), nullptr},
      {std::string(32, 'a'), "The name you have chosen is too long.\nThe Policy name can be no longer than 31 "
                             "characters.\nPlease choose a shorter name."},
      {"Standard", "This Policy name is already in use, please choose a different name."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Forgets the boxes of earlier rows, so that the count of one below belongs to this row.
    boxes.Clear();
    CNewPolicyDlg dlg(Doc(), 1);
    NxDialogScript script;
    script.Expect(IDD_NEW_POLICY, [&](NxDialogDriver &d) {
      EXPECT_FALSE(d.Enabled(IDOK)) << "no name, no kind";
      EXPECT_EQ(d.Check(IDC_HELPER_EMPTY), 1);
      d.Type(IDC_NEW_POLICY_NAME, c.name.c_str());
      d.Click(IDC_POLICY_KIND_SECURITY);
      EXPECT_TRUE(d.Enabled(IDOK));
      EXPECT_TRUE(d.Enabled(IDC_HELPER_WIZARD)) << "security alone with 0x40000 and 0x80";
      // The wizard needs security as the only kind, so a second kind disables it.
      d.Click(IDC_POLICY_KIND_BANDWIDTH);
      EXPECT_FALSE(d.Enabled(IDC_HELPER_WIZARD));
      EXPECT_EQ(d.Check(IDC_HELPER_EMPTY), 1);
      // A second click takes bandwidth out again and leaves security alone, which is why m_chosen
      // ends as 1, 0.
      d.Click(IDC_POLICY_KIND_BANDWIDTH);
      EXPECT_TRUE(d.Enabled(IDC_HELPER_TEMPLATE));
      if (c.message)
        boxes.Answer(IDOK);
      d.Click(IDOK);
      if (c.message) {
        EXPECT_TRUE(d.IsOpen());
        // A refused name leaves the dialog open, and DoModal would not return without this cancel.
        d.Click(IDCANCEL);
      }
    });
    int result = int(dlg.DoModal());
    if (c.message) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
      EXPECT_EQ(result, IDCANCEL);
    } else {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(dlg.m_chosen[0], 1);
      EXPECT_EQ(dlg.m_chosen[1], 0);
      // Method 2 goes with the empty rule base, the helper that was checked from the start and not
      // changed.
      EXPECT_EQ(dlg.m_method, 2);
    }
  }
}

// New offers no wizard and no template while neither is part of the editor:
// their choices stay disabled whatever the kinds.
TEST_F(PolicyCmdTest, NewOffersWizardAndTemplateOnlyWithTheirFiles)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(0x7fffffff);
  NxFrameDriver driver(app->GetMainFrame());
  // The pass with the files comes first, because the other deletes objects.nxt and nothing puts it
  // back. The editor keeps running in between, so the offer has to follow the file as it is when
  // New is chosen.
  for (bool files : {true, false}) {
    SCOPED_TRACE(files ? "template objects and template file there" : "template objects missing");
    if (!files)
      std::filesystem::remove(policy + "/objects.nxt");
    // Start as the opposite of what is expected, so a dialog that did not open fails the checks
    // below.
    bool wizard = !files, templ = !files;
    NxDialogScript script;
    script.Expect(IDD_NEW_POLICY, [&](NxDialogDriver &d) {
      d.Type(IDC_NEW_POLICY_NAME, "Branch");
      d.Click(IDC_POLICY_KIND_SECURITY);
      wizard = d.Enabled(IDC_HELPER_WIZARD);
      templ = d.Enabled(IDC_HELPER_TEMPLATE);
      d.Click(IDCANCEL);
    });
    ASSERT_TRUE(driver.Command(ID_FILE_NEW));
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(wizard, files);
    EXPECT_EQ(templ, files);
    EXPECT_EQ(driver.UpdateState(32901).enabled, files);
  }
}

// With one writable kind the dialog makes the choice itself: bandwidth is checked, security is
// disabled, and the wizard is off because it needs security.
TEST_F(PolicyCmdTest, NewPolicyWithOnlyTheBandwidthWriteBit)
{
  ASSERT_TRUE(StartLocal());
  app->GetStore()->SetPermissions(RW_PERM_BANDWIDTH_WRITE | RW_PERM_EVERYTHING);
  CNewPolicyDlg dlg(Doc(), 1);
  NxDialogScript script;
  script.Expect(IDD_NEW_POLICY, [](NxDialogDriver &d) {
    EXPECT_EQ(d.Check(IDC_POLICY_KIND_BANDWIDTH), 1);
    EXPECT_FALSE(d.Enabled(IDC_POLICY_KIND_SECURITY));
    EXPECT_FALSE(d.Enabled(IDC_HELPER_WIZARD));
    EXPECT_EQ(d.Check(IDC_HELPER_EMPTY), 1);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(int(dlg.DoModal()), IDCANCEL);
}

// The editor logged in to the test management server.
class ServerPolicyCmdTest : public PolicyCmdTest {
protected:
  NxScopedManualClock clock;
  std::unique_ptr<nxtest::ServerProcess> server;
  // The order matters: the server must be running, have its database and have its port in the
  // registry before Start makes the editor connect.
  void SetUp() override
  {
    PolicyCmdTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(StartLoginServer(server, reg.dir()));
    ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    // Lets the login's own boxes pass with OK. It stays on for the tests of this class, so they
    // check the boxes shown by count and text.
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    // Replaces the permissions the login granted, so the tests do not depend on that user's
    // rights.
    app->GetStore()->SetPermissions(0x7fffffff);
    boxes.Clear();
  }
  void TearDown() override
  {
    // The editor goes first, while the server is still there to take the end of its session.
    app.reset();
    server.reset();
    PolicyCmdTest::TearDown();
  }
  // Counts the recorded requests with this subject, written bare or in quotes. The two searches
  // are joined by an or, so a request adds at most one.
  size_t Sent(const char *subject)
  {
    size_t n = 0;
    for (auto &r : server->Requests())
      n += r.second.find(std::string("subject (") + subject + ")") != std::string::npos ||
           r.second.find(std::string("subject (\"") + subject + "\")") != std::string::npos;
    return n;
  }
};

TEST_F(ServerPolicyCmdTest, RefreshWaitsForTheNoticeAsksFirstAndAFailedReloadStoresNothing)
{
  NxFrameDriver driver(app->GetMainFrame());
  EXPECT_TRUE(driver.UpdateState(kDeleteCmds).enabled);
  EXPECT_FALSE(driver.UpdateState(kRefresh).enabled);
  ASSERT_TRUE(server->Notify("subject=nxm-update-data"));
  // The notice arrives through the message loop, so messages are pumped until the flag is set. The
  // limit of 1000 turns a lost notice into a failed check instead of a hang.
  for (int i = 0; i < 1000 && !app->GetMainFrame()->m_reloadPending; ++i)
    NxPumpMessage(NX_MSG_ALL);
  ASSERT_TRUE(driver.UpdateState(kRefresh).enabled);

  // Cancel at the question: nothing is dropped.
  CRuleBase *standard = Doc()->GetSelected(0);
  // The change mark is what makes Refresh ask about saving.
  Doc()->SetModifiedFlag(0, 1);
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(driver.Command(kRefresh));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Save changes?");
  EXPECT_EQ(Doc()->GetSelected(0), standard);
  EXPECT_TRUE(Doc()->IsLoaded());
  EXPECT_TRUE(driver.UpdateState(kRefresh).enabled);

  // A failing reload: the server's reason is said, the policy stays in
  // front as it was, nothing is stored, and Refresh is offered again.
  ASSERT_TRUE(server->Rule("subject=load-conf-objects status=error code=5 errtext=gone"));
  // Empties the record just before the failing refresh, so that the count of store-rules at the
  // end covers this refresh alone.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  boxes.Clear();
  // Answers are used in order: No to the save question, then OK to the box with the server's
  // reason.
  boxes.Answer(IDNO).Answer(IDOK);
  ASSERT_TRUE(driver.Command(kRefresh));
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text, "The server refused to send the network objects database:\ngone\n\nNothing was "
                                   "reloaded: the policy is shown as it was. Refresh tries again.");
  EXPECT_TRUE(driver.UpdateState(kRefresh).enabled) << "tries again";
  EXPECT_TRUE(Doc()->IsLoaded());
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Standard");
  EXPECT_EQ(driver.PaneText(0), "Error reloading objects");
  EXPECT_TRUE(driver.UpdateState(ID_FILE_SAVE).enabled);
  EXPECT_EQ(Sent("store-rules"), 0u);
}

TEST_F(ServerPolicyCmdTest, ASuccessfulRefreshReadsTheRuleBasesAgain)
{
  NxFrameDriver driver(app->GetMainFrame());
  // Sets the flag that the server's notice would set, so the test can go straight to the command.
  app->GetMainFrame()->m_reloadPending = 1;
  // This copy exists only in the editor's memory. Its absence after the refresh shows that the
  // list was read anew and not kept.
  Doc()->CopyRuleBase(Doc()->GetSelected(0), "Unsaved");
  ASSERT_TRUE(driver.Command(kRefresh));
  EXPECT_TRUE(Doc()->IsLoaded());
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Standard");
  EXPECT_EQ(Doc()->GetSelected(0)->GetTab(0)->GetRuleCount(), 3);
  EXPECT_EQ(driver.PaneText(0), "Reload successful");
  EXPECT_FALSE(Doc()->IsModified());
}

// A rule copied before a refresh names objects the reload deletes: the rule
// clipboard goes with them, and nothing pastes what is gone.
TEST_F(ServerPolicyCmdTest, RefreshEmptiesTheRuleClipboard)
{
  NxFrameDriver driver(app->GetMainFrame());
  auto *view = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(view, nullptr);
  view->SetCurrentCell(0, 1);
  ASSERT_TRUE(view->OnCmdMsg(ID_RULE_COPY, CN_COMMAND, nullptr, nullptr));
  // Shows that the copy filled the clipboard; without it the empty clipboard below would prove
  // nothing.
  ASSERT_TRUE(driver.UpdateState(ID_RULE_PASTE_BOTTOM).enabled);
  app->GetMainFrame()->m_reloadPending = 1;
  ASSERT_TRUE(driver.Command(kRefresh));
  ASSERT_TRUE(Doc()->IsLoaded());
  EXPECT_EQ(nullptr, CNxRuleBase::GetClipboardRule(0));
  EXPECT_FALSE(driver.UpdateState(ID_RULE_PASTE_BOTTOM).enabled);
  int rules = view->GetRuleCount();
  // Sent straight to the view although the command is disabled, so the paste itself has to cope
  // with an empty clipboard and add no rule.
  view->OnCmdMsg(ID_RULE_PASTE_BOTTOM, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(view->GetRuleCount(), rules);
}

// After a refresh that failed the grids still show the policy they showed.
TEST_F(ServerPolicyCmdTest, AfterAFailedRefreshTheGridsShowThePolicyStill)
{
  NxFrameDriver driver(app->GetMainFrame());
  auto *view = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(view, nullptr);
  // Kept to compare by address: after the failure the view must hold this very rule base, not a
  // newly read one with the same name.
  CRuleBase *shown = view->GetRuleBase();
  ASSERT_TRUE(server->Rule("subject=load-conf-objects status=error code=5 errtext=gone"));
  boxes.AllowUnscriptedOk(true);
  app->GetMainFrame()->m_reloadPending = 1;
  ASSERT_TRUE(driver.Command(kRefresh));
  EXPECT_TRUE(view->IsLoaded());
  EXPECT_EQ(view->GetRuleBase(), shown);
  // Drawing into a recording device shows that the grid still produces text, which the pointer
  // check alone would not prove.
  CRecordingDC dc(900, 400);
  view->NxDrawInto(&dc);
  EXPECT_FALSE(dc.Texts().empty());
}

}  // namespace
