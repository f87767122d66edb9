// A command the server refuses says so once: one box that names the
// command and gives the server's reason, however many of its requests the
// server refused, and no word of done. The check a refusal kept from
// running is not verified, not failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/policywarning.h"
#include "common/serveroperationdlg.h"
#include "common/nxsession.h"
#include "platform/core/msgqueue.h"
#include "platform/test/uidriver.h"
#include "shell/installdlg.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/test/framedriver.h"
#include "shell/maintabview.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "platform/test/dialogscript.h"
#include "shell/res/rwpolicyres.h"
#include "shell/verifyview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/boxwords.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/tabtitles.h"

namespace {

enum : UINT { kRefusedVerify = 32771, kRefusedInstall = 32772, kRefusedView = 32815, kRefusedRefresh = 32877 };

class RefusedCommands : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
    app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    // Every box is counted, none answered by a script.
    boxes.AllowUnscriptedOk(true);
    boxes.Clear();
  }
  CMainFrame *Frame() { return app->GetMainFrame(); }
  std::string StatusText()
  {
    auto *bar = DYNAMIC_DOWNCAST(CStatusBar, Frame()->GetMessageBar());
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string();
  }
  // dmz-net renamed through its manager as a person renames it, so that the
  // objects are to be saved; the server set to refuse their save, and the
  // requests and boxes so far forgotten.
  void RenameAnObjectWhoseSaveIsRefused()
  {
    NxFrameDriver driver(Frame());
    ASSERT_TRUE(EditThroughManager(driver, kManageNetworkObjects, "dmz-net", "Network Properties",
                                   [](NxDialogDriver &d) { TypeNameOverAndOk(d, IDC_NETWORK_NAME, "dmznet2"); }));
    ASSERT_TRUE(app->GetStore()->IsObjectsModified());
    ASSERT_EQ("ok", server->Command("rule subject=send-conf-objects status=error code=9 errtext=objects%20locked"));
    ASSERT_EQ("ok", server->Command("clear-requests"));
    boxes.Clear();
  }
  // A security rule added, then a bandwidth rule on the Bandwidth tab (its
  // name's dialog said OK): both rule bases have an edit to save.
  void AddASecurityAndABandwidthRule(NxUiDriver &ui)
  {
    CMainTabView *tabs = GetMainTabView();
    ASSERT_NE(tabs, nullptr);
    ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
    ASSERT_GE(MainTabOfKind(RW_TAB_BANDWIDTH), 0);
    NxUiDriver(tabs).ClickTab(1, MainTabOfKind(RW_TAB_BANDWIDTH));
    NxUiDriver::Settle();
    CRuleBase *bandwidth = app->GetRulesDoc()->GetSelected(1);
    ASSERT_NE(bandwidth, nullptr);
    const int bandwidthRules = bandwidth->GetTab(0)->GetRuleCount();
    {
      NxDialogScript named;
      named.Expect(445, [](NxDialogDriver &d) { d.Click(IDOK); });
      ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
    }
    ASSERT_EQ(bandwidth->GetTab(0)->GetRuleCount(), bandwidthRules + 1);
  }
};

// Under refuseall: Save, Install with an unsaved rule (its save refused, so
// nothing is tried again), Refresh and Verify each show one box, naming the
// command, with the server's reason.
TEST_F(RefusedCommands, EachRefusedCommandShowsOneBoxThatNamesItAndGivesTheReason)
{
  struct Case {
    const char *name;
    UINT command;
    bool unsavedRule;
    const char *box;
    const char *status;  // what the status bar says after ("": not checked)
  } cases[] = {
      // While the policy holds no unsaved work.
      {"Refresh", kRefusedRefresh, false, "Refresh was refused by the server:\n\nmaintenance window",
       "Error reloading objects"},
      {"Verify", kRefusedVerify, false, "Verify was refused by the server:\n\nmaintenance window",
       "Rules Not Verified!"},
      {"Save", ID_FILE_SAVE, true,
       "Save was refused by the server:\n\nmaintenance window\n\nNot stored: the Security and Address Translation "
       "rule bases, the Bandwidth rule bases and the Compression rule bases.",
       "Unable to save!"},
      {"Install", kRefusedInstall, true, "Install was refused by the server:\n\nmaintenance window",
       "Unable to save!"},
  };
  NxUiDriver ui(Frame());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ("ok", server->Command("refuseall off"));
    if (c.unsavedRule)
      ASSERT_TRUE(ui.PressToolButton(ID_RULE_ADD_BOTTOM));
    if (c.command == kRefusedRefresh) {
      // Another administrator changed the database: Refresh is offered.
      ASSERT_TRUE(server->Notify("subject=nxm-update-data"));
      ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return Frame()->m_reloadPending != 0; }));
    }
    ASSERT_EQ("ok", server->Command("refuseall code=9 errtext=maintenance%20window"));
    boxes.Clear();
    std::string report;
    NxDialogScript script;
    if (c.command == kRefusedInstall)
      script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
    if (c.command == kRefusedVerify)
      script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
          .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
            report = static_cast<CPolicyTextDlg *>(d.Dialog())->m_text.GetString();
            NxUiDriver(d.Window()).Click(IDOK);
          });
    ASSERT_TRUE(ui.PickMenu(c.command));
    NxUiDriver::Settle();
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{c.box});
    for (auto &b : boxes.Shown())
      EXPECT_EQ(b.icon(), UINT(MB_ICONWARNING));
    EXPECT_EQ(StatusText(), c.status);
    if (c.command == kRefusedVerify) {
      // The check never ran: not verified, with the reason; never "failed".
      EXPECT_NE(report.find("maintenance window\r\nRules Not Verified!"), std::string::npos) << report;
      EXPECT_EQ(report.find("Rules Verification Failed!"), std::string::npos) << report;
    }
  }
  ASSERT_EQ("ok", server->Command("refuseall off"));
}

// A Save of which the server refuses one part, the bandwidth rule bases,
// and stores the others: one box names the part refused and those stored;
// the bandwidth edit stays unsaved, and the next Save stores it.
TEST_F(RefusedCommands, ASaveWithOnePartRefusedNamesItAndThePartsStored)
{
  NxUiDriver ui(Frame());
  ASSERT_NO_FATAL_FAILURE(AddASecurityAndABandwidthRule(ui));

  ASSERT_EQ("ok", server->Command("rule subject=store-command status=error code=7 errtext=rule%20base%20locked"));
  boxes.Clear();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  EXPECT_EQ(RequestCount("store-rules"), 1u);
  EXPECT_EQ(RequestCount("store-command"), 2u) << "the compression rule bases went after the refusal";
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{
                         "Save was refused by the server:\n\nrule base locked\n\nNot stored: the Bandwidth rule "
                         "bases.\nStored by the server: the Security and Address Translation rule bases and the "
                         "Compression rule bases."});
  EXPECT_EQ(StatusText(), "Unable to save!");
  EXPECT_TRUE(app->GetRulesDoc()->IsModified()) << "the bandwidth rule is not saved";

  // The next Save stores what is left.
  ASSERT_EQ("ok", server->Command("clear-requests"));
  boxes.Clear();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  EXPECT_TRUE(ShownBoxTexts(boxes).empty()) << ShownBoxTexts(boxes)[0];
  EXPECT_EQ(RequestCount("store-command"), 2u);
  EXPECT_FALSE(app->GetRulesDoc()->IsModified());
}

// A Save of which the server refuses one part (the security rule bases)
// and leaves the next unanswered (the bandwidth rule bases; the compression
// rule bases then go without waiting): the box names the refused part, and
// names the parts whose answer has not come as not known, never as stored.
TEST_F(RefusedCommands, ASaveWithOnePartRefusedAndOneUnansweredNamesTheUnansweredNotKnown)
{
  NxUiDriver ui(Frame());
  ASSERT_NO_FATAL_FAILURE(AddASecurityAndABandwidthRule(ui));
  ASSERT_EQ("ok", server->Command("rule subject=store-rules status=error code=7 errtext=locked count=1"));
  ASSERT_EQ("ok", server->Command("rule subject=store-command mode=none count=1"));
  CNxSession *session = app->GetStore()->GetSessionPtr();
  ASSERT_NE(session, nullptr);
  // The first store-command's wait runs into its time-out once the server
  // holds it; every other request is answered.
  bool timedOut = false;
  const UINT requestWait = NX_MSG_TIMER | NX_MSG_PAINT | NX_MSG_SOCKET;
  NxSetIdleHandler([&](LONG) -> BOOL {
    if (timedOut || NxInnermostMask() != requestWait)
      return FALSE;
    const std::string seq = ":seq (" + std::to_string(session->GetSequence()) + ")";
    for (size_t seen = 0;;) {
      const auto all = server->Requests();
      for (size_t i = 0; i < all.size(); ++i)
        if (all[i].second.find(seq) != std::string::npos) {
          if (all[i].second.find("store-command") != std::string::npos) {
            timedOut = true;
            clock.Advance(int64_t(session->GetReplyTimeout()) * 1000 + 1);
          }
          return FALSE;
        }
      seen = all.size();
      server->WaitRequests(seen + 1);
    }
  });
  boxes.Clear();
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxSetIdleHandler(nullptr);
  NxUiDriver::Settle();
  ASSERT_TRUE(timedOut);
  EXPECT_EQ(RequestCount("store-command"), 2u) << "the compression rule bases went without waiting";
  const std::vector<std::string> said = ShownBoxTexts(boxes);
  ASSERT_FALSE(said.empty());
  EXPECT_EQ(said.back(), "Save was refused by the server:\n\nlocked\n\nNot stored: the Security and Address "
                         "Translation rule bases.\nNot known, the server has not answered yet: the Bandwidth rule "
                         "bases and the Compression rule bases.");
  for (const std::string &text : said)
    EXPECT_EQ(text.find("Stored by the server"), std::string::npos) << text;
  EXPECT_TRUE(app->GetRulesDoc()->IsModified()) << "the refused security rule is not saved";
}

// View when the save of the objects it sends first is refused: one box,
// naming the command, with the server's reason; the view is not asked for.
TEST_F(RefusedCommands, AViewWhoseObjectsSaveIsRefusedShowsOneBox)
{
  ASSERT_NO_FATAL_FAILURE(RenameAnObjectWhoseSaveIsRefused());
  NxDialogScript script;
  script.Expect(IDD_VIEW_POLICY, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kRefusedView));
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(RequestCount("send-conf-objects"), 1u);
  EXPECT_EQ(RequestCount("view-filter"), 0u) << "nothing is viewed over objects the server does not hold";
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{"View was refused by the server:\n\nobjects locked"});
  EXPECT_TRUE(app->GetStore()->IsObjectsModified()) << "the renamed object is still to be saved";
}

// Users with objects changed: their save goes to the server first, and the
// manager opens only once the server took it. Refused, one box names the
// command with the server's reason, the manager stays shut and the objects
// stay to be saved; taken, the manager opens.
TEST_F(RefusedCommands, TheUsersManagerOpensOnceTheServerTookTheObjects)
{
  ASSERT_NO_FATAL_FAILURE(RenameAnObjectWhoseSaveIsRefused());
  {
    NxDialogScript none;
    ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_MANAGE_USERS));
    NxUiDriver::Settle();
    EXPECT_EQ(RequestCount("send-conf-objects"), 1u);
    EXPECT_TRUE(app->GetStore()->IsObjectsModified()) << "the renamed object is still to be saved";
    ASSERT_EQ(ShownBoxTexts(boxes).size(), 1u);
    EXPECT_NE(ShownBoxTexts(boxes)[0].find("objects locked"), std::string::npos) << ShownBoxTexts(boxes)[0];
  }
  ASSERT_EQ("ok", server->Command("clear-rules"));
  boxes.Clear();
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_MANAGE_USERS));
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u) << "the manager did not open";
  EXPECT_EQ(RequestCount("send-conf-objects"), 2u);
  EXPECT_FALSE(app->GetStore()->IsObjectsModified());
}

// Only the check itself refused (the objects' save goes through): the
// report says the rules were not verified, with the server's reason; the
// status bar agrees.
TEST_F(RefusedCommands, ARefusedCheckIsNotVerifiedWithItsReason)
{
  ASSERT_EQ("ok", server->Command("rule subject=verify-filter status=error code=9 errtext=maintenance%20window"));
  std::string report;
  NxDialogScript script;
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_SERVER_OPERATION,
              [](NxDialogDriver &d) { NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }); })
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        report = static_cast<CPolicyTextDlg *>(d.Dialog())->m_text.GetString();
        NxUiDriver(d.Window()).Click(IDOK);
      });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kRefusedVerify));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{"Verify was refused by the server:\n\nmaintenance window"});
  EXPECT_EQ(report.rfind("Security and Address Translation  Policy Verification:\r\nmaintenance window\r\n"
                         "Rules Not Verified!\r\n",
                         0),
            0u)
      << report;
  EXPECT_EQ(report.find("Failed"), std::string::npos) << report;
  EXPECT_EQ(StatusText(), "Rules Not Verified!");
}

// View against a server that answers neither the request nor the abort:
// one "No response from server!" for the command, and the "Verifying
// Policy..." window does not stay to wait on the silence: its abort goes
// out at once (without a wait of its own behind the silence), and the
// editor says that the policy script did not come.
TEST_F(RefusedCommands, ViewAgainstASilentServerWaitsOnceAndItsAbortAtOnce)
{
  ASSERT_EQ("ok", server->Command("rule subject=view-filter mode=none"));
  ASSERT_EQ("ok", server->Command("rule subject=abort-command mode=none"));
  CNxSession *session = app->GetStore()->GetSessionPtr();
  ASSERT_NE(session, nullptr);
  TimeOutEachRequestOnceHeld(session);
  NxDialogScript script;
  script.Expect(IDD_VIEW_POLICY, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kRefusedView));
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(script.Shown(), std::vector<UINT>{IDD_VIEW_POLICY}) << "no window waited on the silence";
  EXPECT_EQ(ShownBoxTexts(boxes), (std::vector<std::string>{"No response from server!",
                                                "No answer from the server: the policy script did not come."}));
  EXPECT_EQ(RequestCount("abort-command"), 1u) << "the abort went out all the same";
}

}  // namespace
