// Opening and deleting policies and showing the policy installed on a
// target: the Delete Policy and Open Policy dialogs over the bundled policy,
// and the Open Security Policy and View Installed Policies flows against the
// test management server.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/test/framedriver.h"
#include "rules/model/rulebase.h"
#include "rules/rulesdoc.h"
#include "shell/mainfrm.h"
#include "shell/openpolicydlgs.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/res/rwpolicyres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// Opens each dialog modally with its steps queued beforehand: NxDialogScript holds lambdas that
// run while a dialog is up, do the clicks, record what they see and end it, after which the test
// checks what was chosen. Answers for message boxes are queued in boxes before the click that
// raises them, since the box comes up inside that click. The fixtures build on one another: one
// starts on local files, one first removes two rule files, and one writes installed policies and
// connects to the test server. Sets returned by Requests are references the test has to release.
// Slot 0 of m_chosen, GetSelected and RuleBaseNames is the security kind.
enum : UINT { kDelete = 32950, kInstalledPolicies = 32951, kProperties = 32819 };

// Reads the entries in list order, so tests can compare both content and order. A missing control
// gives an empty vector, because the loop condition tests the pointer first, and the comparison in
// the caller then fails instead of crashing.
std::vector<std::string> ComboItems(NxDialogDriver &d, int id)
{
  auto *combo = static_cast<CComboBox *>(d.Item(id));
  std::vector<std::string> out;
  CString text;
  for (int i = 0; combo && i < combo->GetCount(); ++i) {
    combo->GetLBText(i, text);
    out.push_back(text.GetString());
  }
  return out;
}

class OpenPolicyTest : public AppFixture {
protected:
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  // Starts on the local files and then sets every permission bit but the top one. The rights go on
  // the store, so this has to follow StartLocal; a test that needs fewer rights sets them again
  // afterwards.
  void StartWriter()
  {
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
  }
};

// "Standard" is in every kind once; "Branch" and "_active" are security rule
// bases too, the second a name the document uses for its revert copies.
TEST_F(OpenPolicyTest, DeleteAllNamedRefusesTheLastOfAKindAndLeavesOutRevertCopies)
{
  StartWriter();
  // The returned pointer is kept so that the dialog's choice can be checked as this very rule
  // base, not just as one with the same name.
  CRuleBase *branch = Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch");
  Doc()->CopyRuleBase(Doc()->GetSelected(0), "_active");
  struct Case {
    int name;                           // entry of the name list
    std::vector<std::string> messages;  // none: ends with OK
  } cases[] = {
      // "Standard": one bandwidth and one compression rule base.
      {0, {"You can not delete the last Bandwidth Policy!", "You may not delete the last Compression Policy!"}},
      {1, {}},  // "Branch": security only, two there
  };
  for (const Case &c : cases) {
    // Entry 0, "Standard", expects two messages, so two answers are queued and the dialog is
    // cancelled. Entry 1, "Branch", expects none: security then has two rule bases and the other
    // kinds have nothing by that name, so OK ends the dialog.
    SCOPED_TRACE(c.name);
    boxes.Clear();
    CDeletePolicyDlg dlg(Doc());
    NxDialogScript script;
    script.Expect(IDD_DELETE_POLICY, [&](NxDialogDriver &d) {
      EXPECT_EQ(ComboItems(d, IDC_CHOOSE_NAME), (std::vector<std::string>{"Standard", "Branch"}));
      EXPECT_EQ(ComboItems(d, IDC_CHOOSE_SECURITY_LIST), (std::vector<std::string>{"Standard", "Branch"}));
      EXPECT_EQ(d.Check(IDC_CHOOSE_ALL_NAMED), 1);
      EXPECT_FALSE(d.Enabled(IDC_CHOOSE_SECURITY));
      d.Select(IDC_CHOOSE_NAME, c.name);
      // One answer for each expected box, queued before the click. Both refusals come from a
      // single OK, so the check of the kinds goes on after the first refusal.
      for (size_t i = 0; i < c.messages.size(); ++i)
        boxes.Answer(IDOK);
      d.Click(IDOK);
      if (!c.messages.empty()) {
        // A refusal leaves the dialog up, so the step has to cancel it itself for DoModal to
        // return.
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    int result = int(dlg.DoModal());
    if (!c.messages.empty()) {
      // Comparing the whole list checks the wording, the order and the number of boxes at once.
      std::vector<std::string> shown;
      for (auto &b : boxes.Shown())
        shown.push_back(b.text);
      EXPECT_EQ(shown, c.messages);
      EXPECT_EQ(result, IDCANCEL);
      for (CRuleBase *chosen : dlg.m_chosen)
        EXPECT_EQ(chosen, nullptr) << "a refused kind clears every choice";
    } else {
      EXPECT_EQ(result, IDOK);
      EXPECT_EQ(dlg.m_chosen[0], branch);
      EXPECT_EQ(dlg.m_chosen[1], nullptr);
    }
  }
}

// Walks one dialog through its refusals to a valid choice: nothing ticked, then security with
// "Branch" plus the last bandwidth policy, then security alone. The dialog keeps its ticks and
// selections after a refusal, so each step builds on the one before.
TEST_F(OpenPolicyTest, DeleteIndividualPoliciesByKind)
{
  StartWriter();
  CRuleBase *branch = Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch");
  CDeletePolicyDlg dlg(Doc());
  NxDialogScript script;
  script.Expect(IDD_DELETE_POLICY, [&](NxDialogDriver &d) {
    d.Click(IDC_CHOOSE_INDIVIDUAL);
    EXPECT_FALSE(d.Enabled(IDC_CHOOSE_NAME));
    EXPECT_TRUE(d.Enabled(IDC_CHOOSE_SECURITY));
    EXPECT_FALSE(d.Enabled(IDC_CHOOSE_SECURITY_LIST)) << "until its kind is ticked";
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(boxes.Shown().back().text, "Please select a policy to delete");
    d.Click(IDC_CHOOSE_SECURITY);
    EXPECT_TRUE(d.Enabled(IDC_CHOOSE_SECURITY_LIST));
    EXPECT_EQ(d.CurSel(IDC_CHOOSE_SECURITY_LIST), 0) << "a ticked kind gets its first entry";
    d.Select(IDC_CHOOSE_SECURITY_LIST, 1);
    d.Click(IDC_CHOOSE_BANDWIDTH);
    boxes.Answer(IDOK);
    d.Click(IDOK);
    EXPECT_EQ(boxes.Shown().back().text, "You can not delete the last Bandwidth Policy!");
    EXPECT_TRUE(d.IsOpen());
    // A second click unticks bandwidth. The security choice made earlier still stands, so OK now
    // passes with slot 0 filled and slot 1 null.
    d.Click(IDC_CHOOSE_BANDWIDTH);
    d.Click(IDOK);
  });
  ASSERT_EQ(int(dlg.DoModal()), IDOK);
  EXPECT_EQ(dlg.m_chosen[0], branch);
  EXPECT_EQ(dlg.m_chosen[1], nullptr);
}

// A user who may not change every kind deletes one kind at a time, and only
// the kinds he writes.
TEST_F(OpenPolicyTest, DeleteWithoutEveryWriteBitIsIndividualOnly)
{
  StartWriter();
  // These rights replace the full ones of StartWriter before the dialog is made: writing for
  // bandwidth, reading for security. The read bit is there to show that reading a kind does not
  // make it deletable.
  app->GetStore()->SetPermissions(RW_PERM_BANDWIDTH_WRITE | RW_PERM_SECURITY_READ);
  CDeletePolicyDlg dlg(Doc());
  NxDialogScript script;
  script.Expect(IDD_DELETE_POLICY, [&](NxDialogDriver &d) {
    // The individual choice is ticked yet disabled, as there is no other mode to switch to.
    EXPECT_EQ(d.Check(IDC_CHOOSE_INDIVIDUAL), 1);
    EXPECT_FALSE(d.Enabled(IDC_CHOOSE_ALL_NAMED));
    EXPECT_FALSE(d.Enabled(IDC_CHOOSE_INDIVIDUAL));
    EXPECT_FALSE(d.Enabled(IDC_CHOOSE_NAME));
    EXPECT_FALSE(d.Enabled(IDC_CHOOSE_SECURITY));
    EXPECT_TRUE(d.Enabled(IDC_CHOOSE_BANDWIDTH));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(int(dlg.DoModal()), IDCANCEL);
}

// Runs the dialog twice on its own to check what it reports in m_chosen, then once through the
// Open command to check what the document does with the choice. The inner scopes end each script
// and dialog before the next one starts.
TEST_F(OpenPolicyTest, OpenAllNamedOrOnePerKind)
{
  StartWriter();
  CRuleBase *branch = Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch");
  // Read after the copy was made: the check against list entry 0 below holds because copying
  // leaves "Standard" selected.
  CRuleBase *standard = Doc()->GetSelected(0);
  {
    COpenPolicyDlg dlg(Doc());
    NxDialogScript script;
    script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) {
      d.Select(IDC_CHOOSE_NAME, 0);
      d.Click(IDOK);
    });
    ASSERT_EQ(int(dlg.DoModal()), IDOK);
    EXPECT_EQ(dlg.m_chosen[0], standard);
    EXPECT_EQ(dlg.m_chosen[1], Doc()->GetSelected(1)) << "every kind with the name";
  }
  {
    COpenPolicyDlg dlg(Doc());
    NxDialogScript script;
    script.Expect(IDD_OPEN_POLICY, [&](NxDialogDriver &d) {
      d.Click(IDC_CHOOSE_INDIVIDUAL);
      boxes.Answer(IDOK);
      d.Click(IDOK);
      EXPECT_EQ(boxes.Shown().back().text, "Please select a policy to open");
      d.Click(IDC_CHOOSE_SECURITY);
      d.Select(IDC_CHOOSE_SECURITY_LIST, 1);
      d.Click(IDOK);
    });
    ASSERT_EQ(int(dlg.DoModal()), IDOK);
    EXPECT_EQ(dlg.m_chosen[0], branch);
    EXPECT_EQ(dlg.m_chosen[1], nullptr);
  }
  // The command selects what was chosen and keeps a revert copy of it.
  NxFrameDriver driver(app->GetMainFrame());
  NxDialogScript script;
  script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) {
    // "Branch" is a security rule base alone, so the command changes the security selection to it.
    d.Select(IDC_CHOOSE_NAME, 1);
    d.Click(IDOK);
  });
  ASSERT_TRUE(driver.Command(ID_FILE_OPEN));
  EXPECT_EQ(Doc()->GetSelected(0), branch);
  // The revert copy is compared by the rule count of its first tab. The list of names after it
  // shows that making this copy adds no visible policy.
  EXPECT_EQ(Doc()->GetRevertCopy(0)->GetTab(0)->GetRuleCount(), branch->GetTab(0)->GetRuleCount());
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard", "Branch"}));
}

// Security alone: Open shows the security rule bases, which it may rename and
// delete, the last one excepted.
class SecurityOnlyTest : public OpenPolicyTest {
protected:
  // The two rule files have to go before StartLocal, so that the editor starts with security
  // alone. Boxes raised during that start are accepted and then forgotten, and unscripted boxes
  // are forbidden again, so the test meets just the boxes of its own actions.
  void SetUp() override
  {
    OpenPolicyTest::SetUp();
    std::filesystem::remove(policy + "/qdrules.nxs");
    std::filesystem::remove(policy + "/cmprules.nxs");
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(StartLocal());
    boxes.Clear();
    boxes.AllowUnscriptedOk(false);
    app->GetStore()->SetPermissions(0x7fffffff);
  }
};

TEST_F(SecurityOnlyTest, OpenSecurityPolicyRenamesDeletesAndOpens)
{
  ASSERT_FALSE(g_bBandwidthPolicy || g_bCompressionPolicy);
  NxFrameDriver driver(app->GetMainFrame());
  CRuleBase *standard = Doc()->GetSelected(0);
  CRuleBase *branch = Doc()->CopyRuleBase(standard, "Branch");
  NxDialogScript script;
  script.Expect(IDD_OPEN_SECURITY_POLICY, [&](NxDialogDriver &d) {
    EXPECT_EQ(d.CurSel(IDC_AVAILABLE_POLICIES), 0) << "the selected rule base";
    EXPECT_FALSE(d.Enabled(IDC_SHOW_POLICY));
    EXPECT_EQ(static_cast<CListCtrl *>(d.Item(IDC_INSTALLED_LIST))->GetItemCount(), 0) << "no session";
    d.Select(IDC_AVAILABLE_POLICIES, 1);
    // The click opens the rename dialog inside this one. The second scripted step types the name
    // and closes it before the click returns, so the list can be read right after.
    d.Click(IDC_RENAME_POLICY);
    auto *list = static_cast<CListBox *>(d.Item(IDC_AVAILABLE_POLICIES));
    CString renamed;
    list->GetText(list->GetCurSel(), renamed);
    EXPECT_EQ(renamed, "Outpost");
    // The deleted one gives way to the first.
    boxes.Answer(IDOK);
    d.Click(IDC_DELETE_POLICY);
    EXPECT_EQ(boxes.Shown().back().text, "You are about to delete policy: Outpost\nAre you sure?");
    // The first deletion left "Standard" alone and selected. One answer is queued this time, for
    // the refusal: no confirmation question is expected before it.
    boxes.Answer(IDOK);
    d.Click(IDC_DELETE_POLICY);
    EXPECT_EQ(boxes.Shown().back().text, "You can not delete the last policy!");
    d.Click(IDOK);
  }).Expect(IDD_RENAME_POLICY, [](NxDialogDriver &d) {
    d.Type(IDC_POLICY_NAME_EDIT, "Outpost");
    d.Click(IDOK);
  });
  ASSERT_TRUE(driver.Command(ID_FILE_OPEN));
  // The deleted rule base can still be read through its pointer, since the document counts it
  // among the removed ones until the save.
  EXPECT_EQ(branch->GetName(), "Outpost");
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  EXPECT_EQ(Doc()->GetRemovedCount(0), 1);
  EXPECT_EQ(Doc()->GetSelected(0), standard);
  EXPECT_TRUE(Doc()->IsModified()) << "the rename and the deletion wait for the save";
}

// ------------------------------------------------------------ installed policies

class InstalledPolicyTest : public EditorServerFixture<OpenPolicyTest> {
protected:
  // Writes what the server will serve and connects last, so the files are in place when the server
  // takes the folder. The streams are temporaries, closed at the end of their statements, which
  // puts the content on disk by then. A fatal failure in the base set-up leaves just that
  // function, hence the check before going on.
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    std::filesystem::create_directories(policy + "/installed");
    std::filesystem::create_directories(policy + "/targets");
    // Three rows for three cases: row 0 can be shown, row 1 has a policy name ending in "_ver40"
    // and is refused as too old, and row 2 is named exactly "_ver40", which is not taken for that
    // ending.
    std::ofstream(policy + "/installed.nxs")
        << "(\n: (corp-gw :target (corp-gw) :policy (Standard) :time (\"12Mar2005 10:00:01\") :status (Installed))\n"
           ": (old-gw :target (old-gw) :policy (Standard_ver40) :time (x) :status (Installed))\n"
           ": (tiny :target (tiny) :policy (_ver40) :time (y) :status (Installed))\n)\n";
    // One rule, so the rule count of 1 tells this policy from the editor's own when it is shown.
    std::ofstream(policy + "/installed/corp-gw.nxs")
        << "(##Installed\n:default (1)\n:rule (\n:src (\n: (Any)\n)\n:dst (\n: (Any)\n)\n:services (\n: (Any)\n)\n"
           ":action (\n: (drop)\n)\n:install (\n: (Gateways)\n)\n:id (1)\n)\n)\n";
    // Objects exist for corp-gw alone. Asking for those of "tiny" is what brings the server's "no
    // such target".
    std::ofstream(policy + "/targets/corp-gw.nxs")
        << "(objects :netobj (\n: (corp-gw :type (gateway) :firewall (installed))\n: (dmz :type (network))) "
           ":servobj (\n))\n";
    ServePolicyAndConnect();
  }
  void Run(UINT command) { Doc()->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr); }
  // Counts the requests of a subject and gives their references back. The size is that of the
  // vector, so it may be read after the sets are released.
  size_t Count(const char *subject)
  {
    std::vector<NxSet *> sent = Requests(subject);
    for (NxSet *s : sent)
      nxset_release(s);
    return sent.size();
  }
  // The operation dialog's step: the server ends the fetch, the dialog waits for it.
  void EndFetch(NxDialogDriver &d)
  {
    // Needs the operation set up beforehand with end=control, which keeps the fetch open until
    // this command. "ok 1" confirms that one was ended; without it the step leaves here, since the
    // loop below would have nothing to end the dialog.
    ASSERT_EQ("ok 1", server->Command("opend"));
    // Messages are pumped until the dialog ends itself, as no button is clicked. When none is
    // pending the loop waits for one instead of spinning.
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
};

// The list shows the installed policies, the list's elements only (a keyed
// attribute of the answer is no policy); a refused request shows the
// server's reason and leaves the list empty.
TEST_F(InstalledPolicyTest, TheListShowsTheAnswersElementsAndARefusalsReason)
{
  std::ofstream(policy + "/installed.nxs", std::ios::trunc)
      << "(\n:version (\"4.1\")\n"
         ": (corp-gw :target (corp-gw) :policy (Standard) :time (\"12Mar2005 10:00:01\") :status (Installed))\n)\n";
  // The server already took the folder during set-up, so it is told to load it again to see the
  // rewritten list. Just the start of the reply is compared: rfind from position 0 can match
  // nowhere else.
  ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok ", 0));
  // Each row with what its target names: the server names the target by
  // the store's definitions, and the answer read with them gives the
  // store's own object.
  std::vector<std::string> targets;
  // Makes a dialog step that appends each row to out as "name|policy", describes its target in
  // targets, and cancels. Both vectors are held by reference and have to outlive the script that
  // runs the step.
  auto rows = [&](std::vector<std::string> &out) {
    return [&out, &targets](NxDialogDriver &d) {
      auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_INSTALLED_LIST));
      for (int i = 0; list && i < list->GetItemCount(); ++i) {
        out.push_back(std::string(list->GetItemText(i, 0).GetString()) + "|" + list->GetItemText(i, 1).GetString());
        auto *entry = reinterpret_cast<NxSet *>(list->GetItemData(i));
        NxSet *target = entry ? entry->Find(NxAtom("target")) : nullptr;
        targets.push_back(target ? std::string(target->Name().Text()) + " " + GetAttrString(target, NxAtom("type"))
                                 : "none");
      }
      d.Click(IDCANCEL);
    };
  };
  boxes.Clear();
  std::vector<std::string> listed;
  {
    NxDialogScript script;
    script.Expect(IDD_INSTALLED_POLICIES, rows(listed));
    Run(kInstalledPolicies);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(listed, std::vector<std::string>{"corp-gw|Standard"});
  // The file gives the target as a bare name, so the word "gateway" can come just from the
  // definition that name was resolved to.
  EXPECT_EQ(targets, std::vector<std::string>{"corp-gw gateway"});
  EXPECT_TRUE(boxes.Shown().empty());

  ASSERT_EQ("ok", server->Command("rule subject=get-installed-candidates status=error code=5 errtext=busy"));
  boxes.Answer(IDOK);
  std::vector<std::string> refused;
  std::string caption;
  {
    NxDialogScript script;
    script.Expect(IDD_INSTALLED_POLICIES, [&](NxDialogDriver &d) {
      CString text;
      d.Window()->GetWindowText(text);
      caption = text.GetString();
      // The caption is read first because this step closes the dialog.
      rows(refused)(d);
    });
    Run(kInstalledPolicies);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_TRUE(refused.empty());
  // An empty list alone would read as no policy installed: the refusal is
  // told once, naming the command, with the reason as the server gave it,
  // and the empty list's caption says it was refused.
  std::vector<std::string> texts;
  for (auto &b : boxes.Shown())
    texts.push_back(b.text);
  EXPECT_EQ(texts, std::vector<std::string>{"Installed Policies was refused by the server:\n\nbusy"});
  EXPECT_EQ(caption, "View Installed Policies (refused by the server)");
}

// Open leaves an installed policy: the target's store goes and the editor's
// own rule bases come back.
TEST_F(InstalledPolicyTest, OpenLeavesTheInstalledPolicy)
{
  CRuleBase *standard = Doc()->GetSelected(0);
  ASSERT_EQ("ok", server->Command("operation subject=fetch-product-statuses end=control"));
  {
    NxDialogScript script;
    script
        .Expect(IDD_INSTALLED_POLICIES,
                [](NxDialogDriver &d) { d.DoubleClickListItem(IDC_INSTALLED_LIST, 0); })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) { EndFetch(d); });
    Run(kInstalledPolicies);
  }
  ASSERT_TRUE(app->IsTargetStoreActive());
  // The requests made while showing the policy are dropped, so the count of unloads below covers
  // the Open command alone.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  NxDialogScript script;
  script.Expect(IDD_OPEN_POLICY, [](NxDialogDriver &d) {
    // Just a bandwidth policy is picked, so the security rule base checked afterwards comes from
    // leaving the installed policy and not from the choice.
    d.Click(IDC_CHOOSE_INDIVIDUAL);
    d.Click(IDC_CHOOSE_BANDWIDTH);
    d.Click(IDOK);
  });
  Run(ID_FILE_OPEN);
  EXPECT_FALSE(app->IsTargetStoreActive());
  EXPECT_FALSE(Doc()->IsShowingInstalledPolicy());
  EXPECT_EQ(Doc()->GetSelected(0), standard) << "the first security rule base";
  EXPECT_EQ(Count("unload-target-objects"), 1u);
  EXPECT_EQ(app->GetStore()->GetPermissions(), DWORD(0x7fffffff));
}

// Exit while an installed policy is shown: the main store waits behind the
// shown one's and lets go of the session too before it is deleted (the
// sanitizers see a freed session read otherwise).
TEST_F(InstalledPolicyTest, ExitWhileAnInstalledPolicyIsShown)
{
  ASSERT_EQ("ok", server->Command("operation subject=fetch-product-statuses end=control"));
  {
    NxDialogScript script;
    script
        .Expect(IDD_INSTALLED_POLICIES,
                [](NxDialogDriver &d) { d.DoubleClickListItem(IDC_INSTALLED_LIST, 0); })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) { EndFetch(d); });
    Run(kInstalledPolicies);
  }
  ASSERT_TRUE(app->IsTargetStoreActive());
  app->ExitInstance();
  EXPECT_EQ(app->GetStore(), nullptr);
  EXPECT_EQ(app->GetSessionPtr(), nullptr);
  EXPECT_FALSE(app->IsTargetStoreActive());
}

// Shows an installed policy after one refused row and a warning, checks what was asked of the
// server, then makes the load fail twice. The first failure starts from the shown target and the
// second from the editor's own store, so both ways back are covered.
TEST_F(InstalledPolicyTest, ShowsTheInstalledPolicyReadOnlyAndComesBackAfterFailedLoads)
{
  NxFrameDriver driver(app->GetMainFrame());
  EXPECT_TRUE(driver.UpdateState(kInstalledPolicies).enabled);
  CRuleBase *standard = Doc()->GetSelected(0);
  ASSERT_EQ("ok", server->Command("operation subject=fetch-product-statuses end=control"));
  {
    NxDialogScript script;
    script
        .Expect(IDD_INSTALLED_POLICIES,
                [&](NxDialogDriver &d) {
                  auto *list = static_cast<CListCtrl *>(d.Item(IDC_INSTALLED_LIST));
                  ASSERT_EQ(list->GetItemCount(), 3);
                  EXPECT_EQ(list->GetItemText(0, 2), "12Mar2005 10:00:01");
                  EXPECT_FALSE(d.Enabled(IDC_SHOW_POLICY));
                  d.ClickListItem(IDC_INSTALLED_LIST, 1);
                  EXPECT_TRUE(d.Enabled(IDC_SHOW_POLICY));
                  boxes.Answer(IDOK);
                  d.Click(IDC_SHOW_POLICY);
                  EXPECT_EQ(boxes.Shown().back().text,
                            "Only policies compiled and installed on version 4.1 targets can be viewed.");
                  EXPECT_TRUE(d.IsOpen());
                  d.ClickListItem(IDC_INSTALLED_LIST, 0);
                  d.Click(IDC_SHOW_POLICY);
                })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
          boxes.Answer(IDOK);
          // The notice names the policy "Other" while the list says "Standard". That difference
          // raises the warning checked below as the second box, so its answer is queued first and
          // the fetch is ended after it.
          ASSERT_TRUE(server->Notify(
              "subject=product-info body=(body :operation-ok (true) :result (result :object (corp-gw) :product "
              "(product :product_name (nexora) :state (installed) :policy_name (Other))))"));
          EndFetch(d);
        });
    Run(kInstalledPolicies);
  }
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[1].text.find("The policy currently installed on the Firewalled machine was not installed"),
            0u);
  ASSERT_TRUE(app->IsTargetStoreActive());
  EXPECT_TRUE(Doc()->IsShowingInstalledPolicy());
  EXPECT_EQ(Doc()->GetSelectedRuleBaseName(0), "Standard (installed on corp-gw)");
  EXPECT_EQ(Doc()->GetSelected(0)->GetTab(0)->GetRuleCount(), 1);
  EXPECT_EQ(app->GetStore()->GetPermissions(), DWORD(RW_PERM_READ_ONLY_SET));
  std::vector<NxSet *> fetch = Requests("fetch-product-statuses");
  ASSERT_EQ(fetch.size(), 1u);
  NxSet *body = fetch[0]->Find(NxAtom("body"));
  EXPECT_STREQ(body->Find(NxAtom("doasync"))->Name().Text(), "true");
  // The statuses are asked for the chosen target alone, not for the whole list.
  EXPECT_EQ(Words(fetch[0]), (std::vector<std::string>{"corp-gw"}));
  for (NxSet *s : fetch)
    nxset_release(s);
  std::vector<NxSet *> load = Requests("load-installed-rulebase");
  ASSERT_EQ(load.size(), 1u);
  EXPECT_STREQ(load[0]->Find(NxAtom("body"))->Find(NxAtom("target"))->Name().Text(), "corp-gw");
  for (NxSet *s : load)
    nxset_release(s);

  // Twice a policy that does not come: the editor's own store and rule base
  // come back each time, never the deleted installed one.
  ASSERT_TRUE(server->Rule("subject=load-installed-rulebase count=2 status=error code=5 errtext=gone"));
  for (int attempt = 0; attempt < 2; ++attempt) {
    SCOPED_TRACE(attempt);
    // The held operation is set up anew for each fetch, and the requests are cleared so that the
    // unload count starts from zero in each attempt.
    ASSERT_EQ("ok", server->Command("operation subject=fetch-product-statuses end=control"));
    ASSERT_EQ("ok", server->Command("clear-requests"));
    boxes.Clear();
    NxDialogScript script;
    script
        .Expect(IDD_INSTALLED_POLICIES,
                [&](NxDialogDriver &d) {
                  if (attempt == 0) {
                    EXPECT_TRUE(d.Enabled(IDC_SHOW_POLICY)) << "the shown target is chosen";
                    EXPECT_EQ(static_cast<CListCtrl *>(d.Item(IDC_INSTALLED_LIST))->GetNextItem(-1, LVNI_SELECTED),
                              0);
                  }
                  d.ClickListItem(IDC_INSTALLED_LIST, 0);
                  d.Click(IDC_SHOW_POLICY);
                })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) { EndFetch(d); });
    boxes.Answer(IDOK);
    Run(kInstalledPolicies);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Show Policy was refused by the server:\n\ngone");
    EXPECT_FALSE(app->IsTargetStoreActive());
    EXPECT_FALSE(Doc()->IsShowingInstalledPolicy());
    EXPECT_EQ(Doc()->GetSelected(0), standard);
    // The first attempt unloads the target that was shown and then the one whose policy did not
    // come, which makes 2. The second starts with no target active, so just the failed one is
    // unloaded, which makes 1.
    EXPECT_EQ(Count("unload-target-objects"), attempt == 0 ? 2u : 1u) << "left and popped again";
    EXPECT_EQ(app->GetStore()->GetPermissions(), DWORD(0x7fffffff));
  }
}

// Security alone: the Open Security Policy dialog lists the installed
// policies; a target the editor does not know is not asked for its statuses,
// and one without objects keeps the editor's own policy.
TEST_F(InstalledPolicyTest, OpenSecurityPolicyShowsAnInstalledOne)
{
  // With both flags off, the Open command brings up the security dialog with its list of installed
  // policies.
  g_bBandwidthPolicy = g_bCompressionPolicy = 0;
  CRuleBase *standard = Doc()->GetSelected(0);
  boxes.AllowUnscriptedOk(true);  // the server's refusal of the unknown target
  NxDialogScript script;
  script.Expect(IDD_OPEN_SECURITY_POLICY, [&](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDOK));
    EXPECT_FALSE(d.Enabled(IDC_SHOW_POLICY));
    d.ClickListItem(IDC_INSTALLED_LIST, 1);
    // Picking an installed row clears the choice among the editor's own policies, which disables
    // Open and Rename and leaves Show as the way on.
    EXPECT_EQ(d.CurSel(IDC_AVAILABLE_POLICIES), -1);
    EXPECT_FALSE(d.Enabled(IDOK));
    EXPECT_FALSE(d.Enabled(IDC_RENAME_POLICY));
    EXPECT_TRUE(d.Enabled(IDC_SHOW_POLICY));
    d.Click(IDC_SHOW_POLICY);
    EXPECT_TRUE(d.IsOpen()) << "compiled for older targets";
    d.DoubleClickListItem(IDC_INSTALLED_LIST, 2);  // exactly "_ver40": six characters
  });
  ASSERT_TRUE(Doc()->OnCmdMsg(ID_FILE_OPEN, CN_COMMAND, nullptr, nullptr));
  // No operation dialog is scripted either: for this target the editor goes straight to asking for
  // its objects.
  EXPECT_EQ(Count("fetch-product-statuses"), 0u);
  std::vector<std::string> texts;
  for (auto &b : boxes.Shown())
    texts.push_back(b.text);
  // The target's objects refused: one box, naming the command, says why.
  EXPECT_NE(std::find(texts.begin(), texts.end(), "Show Policy was refused by the server:\n\nno such target"),
            texts.end());
  EXPECT_EQ(std::find(texts.begin(), texts.end(), "Can't load installed Policy (No Objects)"), texts.end())
      << "a second box for the same refusal";
  EXPECT_FALSE(app->IsTargetStoreActive());
  EXPECT_EQ(Doc()->GetSelected(0), standard);
}

TEST_F(InstalledPolicyTest, DeleteThenSaveStoresTheRestAndPropertiesNeedAPage)
{
  NxFrameDriver driver(app->GetMainFrame());
  Doc()->CopyRuleBase(Doc()->GetSelected(0), "Branch");
  NxDialogScript script;
  // Entry 1 is "Branch". The lambda captures nothing, so the same step serves both runs of the
  // command.
  auto chooseBranch = [](NxDialogDriver &d) {
    d.Select(IDC_CHOOSE_NAME, 1);
    d.Click(IDOK);
  };
  // As the Open dialog's Delete, File > Delete asks first: Cancel keeps it.
  script.Expect(IDD_DELETE_POLICY, chooseBranch);
  boxes.Clear();
  boxes.Answer(IDCANCEL);
  ASSERT_TRUE(driver.Command(kDelete));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "You are about to delete policy: Branch\nAre you sure?");
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard", "Branch"}));
  script.Expect(IDD_DELETE_POLICY, chooseBranch);
  boxes.Answer(IDOK);
  ASSERT_TRUE(driver.Command(kDelete));
  EXPECT_EQ(RuleBaseNames(0), (std::vector<std::string>{"Standard"}));
  EXPECT_TRUE(Doc()->IsModified());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  std::vector<NxSet *> stored = Requests("store-rules");
  ASSERT_EQ(stored.size(), 1u);
  std::string text = nxset_to_string(nullptr, 0, stored[0]);
  EXPECT_EQ(text.find("Branch"), std::string::npos);
  // "Standard" has to be there as well: without this check an empty request would also pass as one
  // without "Branch".
  EXPECT_NE(text.find("Standard"), std::string::npos);
  for (NxSet *s : stored)
    nxset_release(s);

  // Properties: offered with a read bit and a page to show.
  EXPECT_TRUE(driver.UpdateState(kProperties).enabled);
  app->GetStore()->SetPermissions(RW_PERM_SECURITY_WRITE);
  EXPECT_FALSE(driver.UpdateState(kProperties).enabled) << "no read bit";
  // Full rights come back before the mode changes, so the command is disabled by the router mode
  // and not by a missing read bit.
  app->GetStore()->SetPermissions(0x7fffffff);
  ASSERT_TRUE(app->GetAppConf().SetMode(RW_MODE_ROUTERS));
  EXPECT_FALSE(driver.UpdateState(kProperties).enabled) << "router mode adds no page";
}

}  // namespace
