// Verify and View from the rules document against the test server: the
// kinds asked, the requests sent, the sections of the verification text and
// the windows that show the results.
#include <gtest/gtest.h>

#include "platform/test/uidriver.h"
#include "platform/qt/frame.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "shell/verifyview.h"
#include "rules/adtrrouting.h"
#include "common/nxbaseobj.h"
#include "platform/core/apphooks.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

TEST(PolicyText, LineFeedsGetCarriageReturns) {
  struct Case {
    const char *in, *out;
  } cases[] = {
      {"", ""},
      {"a\nb", "a\r\nb"},
      {"a\r\nb", "a\r\nb"},          // already a pair
      {"\nfirst", "\nfirst"},        // a line feed at the start stays bare
      {"\n\n", "\n\r\n"},            // only the first one is at the start
      {"x\n\ny\r\n", "x\r\n\r\ny\r\n"},
      {"end\n", "end\r\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_STREQ(c.out, ToCrLfText(c.in));
  }
}

class VerifyView : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    ServePolicyAndConnect();
  }
  void TearDown() override {
    NxSetIdleHandler(nullptr);
    EditorServerFixture::TearDown();
  }
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  void Run(UINT command) { Doc()->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr); }
  // What the status bar's message pane says.
  std::string StatusText() {
    auto *bar = DYNAMIC_DOWNCAST(CStatusBar, app->GetMainFrame()->GetMessageBar());
    return bar ? std::string(bar->GetPaneText(0).GetString()) : std::string("(no status bar)");
  }
  // A step for the operation dialog: the server ends the operation, and
  // the dialog waits until that arrives.
  void Wait(NxDialogDriver &d) {
    ASSERT_EQ("ok 1", server->Command("opend"));
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
};

// Every kind whose box the user sees is verified, in order; compression,
// whose box is hidden, is neither ticked nor run.
TEST_F(VerifyView, VerifyOfEveryKindShowsTheSectionsInOrder) {
  ASSERT_EQ("ok", server->Command("operation subject=verify-filter end=control result=Security%20fine"));
  ASSERT_EQ("ok", server->Command("operation subject=do-command notes=bw%201%0A,bw%202%0A end=control outcome=failed error=x"));
  std::string text, caption;
  auto wait = [this](NxDialogDriver &d) { Wait(d); };
  NxDialogScript script;
  script
      .Expect(IDD_VERIFY_POLICY,
              [](NxDialogDriver &d) {
                EXPECT_EQ(1, d.Check(IDC_KIND_SECURITY));
                EXPECT_EQ(1, d.Check(IDC_KIND_BANDWIDTH));
                EXPECT_FALSE(d.Visible(IDC_KIND_COMPRESSION));
                EXPECT_EQ(0, d.Check(IDC_KIND_COMPRESSION));
                d.Click(IDOK);
              })
      .Expect(IDD_SERVER_OPERATION, wait)
      .Expect(IDD_SERVER_OPERATION, wait)
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        CString t;
        d.Window()->GetWindowText(t);
        caption = t.GetString();
        text = static_cast<CPolicyTextDlg *>(d.Dialog())->m_text.GetString();
        d.Click(IDOK);
      });
  Run(32771);
  EXPECT_EQ("Policy Verification", caption);
  // The failed bandwidth check gives the server's reason after its notes.
  EXPECT_EQ("Security and Address Translation  Policy Verification:\r\nSecurity fine\r\n"
            "Bandwidth Policy Verification:\r\nbw 1\r\nbw 2\r\nx\r\n",
            text);
  std::vector<NxSet *> verify = Requests("verify-filter");
  ASSERT_EQ(1u, verify.size());
  NxSet *body = verify[0]->Find(NxAtom("body"));
  std::string security = Doc()->GetSelectedRuleBaseName(0).GetString();
  EXPECT_EQ(security, body->Find(NxAtom("rulename"))->Name().Text());
  ASSERT_NE(nullptr, body->Find(NxAtom("rule-base")));
  EXPECT_STREQ("", body->Find(NxAtom("rule-base"))->Name().Text());
  EXPECT_NE(nullptr, body->Find(NxAtom("rule-base"))->Find(NxAtom("rule")));
  std::vector<NxSet *> commands = Requests("do-command");
  ASSERT_EQ(1u, commands.size());
  std::string bw = Doc()->GetSelected(1)->GetName().GetString();
  EXPECT_EQ((std::vector<std::string>{"quaydam", "verify", bw + ".F"}), Words(commands[0]));
  NxSet *notifications = commands[0]->Find(NxAtom("body"))->Find(NxAtom("notifications"));
  ASSERT_NE(nullptr, notifications);
  EXPECT_EQ(0, notifications->Count());
  EXPECT_STREQ("notifications", commands[0]->Find(NxAtom("body"))->KeyAt(0).Text());
  for (NxSet *s : verify) nxset_release(s);
  for (NxSet *s : commands) nxset_release(s);
}

TEST_F(VerifyView, AnEmptySecurityRuleBaseStopsVerifyBeforeAnyRequest) {
  CRuleBaseTab *rules = Doc()->GetSelected(0)->GetTab(0);
  while (rules->GetRuleCount() > 0) rules->DeleteRule(0);
  NxDialogScript script;
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { d.Click(IDOK); });
  boxes.Answer(IDOK);
  Run(32771);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Rule Base is empty !", boxes.Shown()[0].text);
  EXPECT_EQ(RequestCount("verify-filter"), 0u);
  EXPECT_EQ(RequestCount("do-command"), 0u);
}

// Against the server as its page starts it (no rules): every kind ends by
// itself; the security check's notes reach the report with its outcome.
TEST_F(VerifyView, VerifyEndsByItselfAgainstThePlainServer) {
  std::string text;
  auto untilEnded = [](NxDialogDriver &d) {
    while (!d.Dialog()->IsEnded())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  };
  NxDialogScript script;
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_SERVER_OPERATION, untilEnded)
      .Expect(IDD_SERVER_OPERATION, untilEnded)
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        text = static_cast<CPolicyTextDlg *>(d.Dialog())->m_text.GetString();
        d.Click(IDOK);
      });
  Run(32771);
  EXPECT_EQ(0u, script.Remaining());
  std::string security = Doc()->GetSelectedRuleBaseName(0).GetString();
  std::string bw = Doc()->GetSelected(1)->GetName().GetString();
  EXPECT_EQ("Security and Address Translation  Policy Verification:\r\nVerifying policy " + security +
                "\r\nRules Verified OK!\r\n"
                "Bandwidth Policy Verification:\r\nquaydam verify " + bw + ".F: done\r\n\r\n",
            text);
}

// Abort ends a run when the server says it aborted, or at the time-out when
// it says nothing; the report names each kind that was aborted.
TEST_F(VerifyView, AbortedKindsAreNamedInTheReport) {
  ASSERT_EQ("ok", server->Command("operation subject=verify-filter notes=started%0A end=never abort=ignore"));
  ASSERT_EQ("ok", server->Command("operation subject=do-command end=never abort=ok"));
  std::string text;
  bool aborted = false;
  NxDialogScript script;
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_SERVER_OPERATION,
              [&](NxDialogDriver &d) {
                // The note shows while the check runs.
                while (d.Text(1106) != "started")
                  if (!NxPumpMessage(NX_MSG_ALL))
                    NxWaitMessage(NX_MSG_ALL, -1);
                d.Click(1105);
                ASSERT_FALSE(d.Dialog()->IsEnded());
                clock.Advance(60000);
                while (!d.Dialog()->IsEnded())
                  if (!NxPumpMessage(NX_MSG_ALL))
                    NxWaitMessage(NX_MSG_ALL, -1);
              })
      .Expect(IDD_SERVER_OPERATION,
              [&](NxDialogDriver &d) {
                d.Click(1105);
                while (!d.Dialog()->IsEnded())
                  if (!NxPumpMessage(NX_MSG_ALL))
                    NxWaitMessage(NX_MSG_ALL, -1);
                aborted = RequestCount("abort-command") == 2;
              })
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        text = static_cast<CPolicyTextDlg *>(d.Dialog())->m_text.GetString();
        d.Click(IDOK);
      });
  Run(32771);
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_TRUE(aborted);
  EXPECT_EQ("Security and Address Translation  Policy Verification:\r\nstarted\r\nVerification aborted.\r\n\r\n"
            "Bandwidth Policy Verification:\r\nVerification aborted.\r\n\r\n",
            text);
}

// The person verifies the security policy once (the status bar says the
// rules were verified), then again while the server does not answer: after
// "No response from server!" the wait shows, the person aborts it; the
// abort goes out behind the unanswered request without a wait of its own
// (no second box, no second time-out), and the status bar no longer says
// verified.
TEST_F(VerifyView, AVerificationWithoutAnswerThatWasAbortedNeverSaysVerified) {
  auto securityOnly = [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.Click(IDC_KIND_BANDWIDTH);
    EXPECT_EQ(0, d.Check(IDC_KIND_BANDWIDTH));
    ui.Click(IDOK);
  };
  auto closeText = [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); };
  {
    NxDialogScript script;
    script.Expect(IDD_VERIFY_POLICY, securityOnly)
        .Expect(IDD_SERVER_OPERATION,
                [](NxDialogDriver &d) { NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }); })
        .Expect(IDD_POLICY_TEXT, closeText);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(32771));
    ASSERT_EQ(0u, script.Remaining());
  }
  ASSERT_EQ(StatusText(), "Rules Verified OK!");

  ASSERT_EQ("ok", server->Command("rule subject=verify-filter mode=none"));
  boxes.Answer(IDOK);
  std::string text, status;
  bool stillWaiting = false;
  NxDialogScript script;
  script
      .Expect(IDD_VERIFY_POLICY,
              [&](NxDialogDriver &d) {
                // Time runs on while the editor waits, until it gives up.
                NxSetIdleHandler([this](LONG) {
                  if (!boxes.Shown().empty())
                    return FALSE;
                  clock.Advance(1000);
                  return TRUE;
                });
                securityOnly(d);
              })
      .Expect(IDD_SERVER_OPERATION,
              [&](NxDialogDriver &d) {
                NxSetIdleHandler(nullptr);
                EXPECT_EQ(d.Text(1106), "Verifying Policy...");
                NxUiDriver(d.Window()).Click(1105);  // Abort
                NxUiDriver::Settle();
                stillWaiting = !d.Dialog()->IsEnded();
              })
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        text = static_cast<CPolicyTextDlg *>(d.Dialog())->m_text.GetString();
        status = StatusText();
        NxUiDriver(d.Window()).Click(IDOK);
      });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(32771));
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
  EXPECT_FALSE(stillWaiting) << "the abort is not waited for behind an unanswered request";
  EXPECT_EQ(RequestCount("abort-command"), 1u);
  EXPECT_EQ("Security and Address Translation  Policy Verification:\r\n"
            "No answer from the server: whether the rules verify is not known.\r\n\r\n",
            text);
  EXPECT_EQ(status, "Rules Not Verified!");
  EXPECT_EQ(StatusText(), "Rules Not Verified!");
}

// Security and Bandwidth ticked; the server's compile refuses the security
// policy (a rule names an object it does not know) and passes the bandwidth
// policy. The report shows the refusal as the server gave it, and the
// status bar ends on the failure, not on the later check's success.
TEST_F(VerifyView, ARefusedSecurityCheckIsNotHiddenByTheBandwidthChecksSuccess) {
  const std::string policy = Doc()->GetSelectedRuleBaseName(0).GetString();
  const std::string refusal = policy + ": Rule 1: unknown object ghost-host";
  std::string encoded;
  for (char c : refusal)
    encoded += c == ' ' ? std::string("%20") : c == ':' ? std::string("%3A") : std::string(1, c);
  ASSERT_EQ("ok", server->Command("operation subject=verify-filter end=failed error=" + encoded));
  std::string text, status;
  auto untilEnded = [](NxDialogDriver &d) { NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }); };
  NxDialogScript script;
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_SERVER_OPERATION, untilEnded)
      .Expect(IDD_SERVER_OPERATION, untilEnded)
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        text = static_cast<CPolicyTextDlg *>(d.Dialog())->m_text.GetString();
        status = StatusText();
        NxUiDriver(d.Window()).Click(IDOK);
      });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(32771));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(RequestCount("do-command"), 1u) << "the bandwidth check ran and ended well";
  const std::string bw = Doc()->GetSelected(1)->GetName().GetString();
  EXPECT_EQ("Security and Address Translation  Policy Verification:\r\n" + refusal +
                "\r\nBandwidth Policy Verification:\r\nquaydam verify " + bw + ".F: done\r\n\r\n",
            text);
  EXPECT_EQ(status, "Rules Verification Failed!");
  EXPECT_EQ(StatusText(), "Rules Verification Failed!");
}

// The server stops (as SIGSTOP stops it) before Verify sends anything: the
// security check's request and the abort the person sends for it go
// unanswered, and the bandwidth check is not sent into the same silence:
// one wait, one Abort, one box. The report says the outcome is not known;
// when the server goes on, it verifies the policy after all, and the report
// still open says so.
TEST_F(VerifyView, AServerThatStopsAnsweringGetsOneCheckAndItsLateAnswerIsShown) {
  boxes.Answer(IDOK);
  std::string given, status, heard, shown, statusHeard;
  size_t boxesAtReport = 0;
  NxDialogScript script;
  script
      .Expect(IDD_VERIFY_POLICY,
              [&](NxDialogDriver &d) {
                server->Pause();
                // Time runs on whenever the editor waits, until the report shows.
                NxSetIdleHandler([this](LONG) {
                  clock.Advance(1000);
                  return TRUE;
                });
                NxUiDriver(d.Window()).Click(IDOK);
              })
      .Expect(IDD_SERVER_OPERATION,
              [&](NxDialogDriver &d) {
                NxUiDriver(d.Window()).Click(1105);  // Abort
                NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); });
              })
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        NxSetIdleHandler(nullptr);
        auto *window = static_cast<CPolicyTextDlg *>(d.Dialog());
        boxesAtReport = boxes.Shown().size();
        given = window->m_text.GetString();
        status = StatusText();
        server->Resume();
        NxUiDriver::SettleUntil([&] { return std::string(window->m_text.GetString()) != given; });
        heard = window->m_text.GetString();
        shown = d.Text(IDC_POLICY_TEXT).GetString();
        statusHeard = StatusText();
        NxUiDriver(d.Window()).Click(IDOK);
      });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(32771));
  server->Resume();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(boxesAtReport, 1u);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "No response from server!");
  const std::string unknown = "Security and Address Translation  Policy Verification:\r\n"
                              "No answer from the server: whether the rules verify is not known.\r\n\r\n"
                              "Bandwidth Policy Verification:\r\n"
                              "Not sent: the server had not answered before.\r\n\r\n";
  EXPECT_EQ(given, unknown);
  EXPECT_EQ(status, "Rules Not Verified!");
  EXPECT_EQ(heard, unknown + "The server answered later, Security and Address Translation  Policy "
                             "Verification:\r\nRules Verified OK!\r\n");
  std::string heardOnScreen = heard;
  std::erase(heardOnScreen, '\r');
  EXPECT_EQ(shown, heardOnScreen) << "the window shows what it heard";
  EXPECT_EQ(statusHeard, "Rules Not Verified!") << "the bandwidth policy is still not verified";
  EXPECT_EQ(RequestCount("do-command"), 0u);
  EXPECT_EQ(RequestCount("verify-filter"), 1u);
  EXPECT_EQ(RequestCount("abort-command"), 1u);
}

// A kind that ends well after one that was aborted does not leave the
// success text on the status bar.
TEST_F(VerifyView, ALaterKindsSuccessDoesNotHideAnAbortedOne) {
  ASSERT_EQ("ok", server->Command("operation subject=verify-filter end=never abort=ok"));
  NxDialogScript script;
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_SERVER_OPERATION,
              [](NxDialogDriver &d) {
                NxUiDriver(d.Window()).Click(1105);  // Abort: the server confirms it
                NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); });
              })
      .Expect(IDD_SERVER_OPERATION,
              [](NxDialogDriver &d) { NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }); })
      .Expect(IDD_POLICY_TEXT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(32771));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(RequestCount("do-command"), 1u) << "the bandwidth check ran and ended well";
  EXPECT_EQ(StatusText(), "Rules Not Verified!");
}

TEST_F(VerifyView, VerifyWithNothingTickedCannotGoOn) {
  NxDialogScript script;
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDOK));
    d.Click(IDC_KIND_SECURITY);
    d.Click(IDC_KIND_BANDWIDTH);
    EXPECT_FALSE(d.Enabled(IDOK)) << "the hidden compression box was never ticked";
    d.Click(IDC_KIND_BANDWIDTH);
    EXPECT_TRUE(d.Enabled(IDOK));
    d.Click(IDC_KIND_BANDWIDTH);
    EXPECT_FALSE(d.Enabled(IDOK));
    d.Click(IDCANCEL);
  });
  Run(32771);
  EXPECT_TRUE(server->Requests().empty());
}

// The text window of View closes on Enter, with the focus in its text, as
// on its OK.
TEST_F(VerifyView, TheViewWindowClosesOnEnter) {
  bool ended = false;
  NxDialogScript script;
  script.Expect(IDD_VIEW_POLICY,
                [](NxDialogDriver &d) {
                  NxUiDriver ui(d.Window());
                  ui.Click(IDC_KIND_BANDWIDTH);
                  ui.Click(IDOK);
                })
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        NxUiDriver ui(d.Window());
        ui.Click(IDC_POLICY_TEXT);
        ui.KeyIn(IDC_POLICY_TEXT, VK_RETURN);
        ended = d.Dialog()->IsEnded();
        if (!ended)
          d.Click(IDOK);
      });
  NxUiDriver frame(app->GetMainFrame());
  ASSERT_TRUE(frame.PickMenu(32815));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_TRUE(ended) << "Enter closes the window";

  // The compiled security policy's report: Enter does nothing while the
  // operation runs, and closes the report once it ended.
  ASSERT_EQ("ok", server->Command("operation subject=view-filter end=control result=accept%20all"));
  bool openWhileRunning = false, endedOnEnter = false;
  script.Expect(IDD_VIEW_POLICY, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_SERVER_OPERATION,
              [&](NxDialogDriver &d) {
                NxUiDriver ui(d.Window());
                ui.Key(VK_RETURN);
                openWhileRunning = !d.Dialog()->IsEnded();
                Wait(d);
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        NxUiDriver ui(d.Window());
        ui.Click(IDC_REPORT_TEXT);
        ui.KeyIn(IDC_REPORT_TEXT, VK_RETURN);
        endedOnEnter = d.Dialog()->IsEnded();
        if (!endedOnEnter)
          d.Click(IDC_OPERATION_BUTTON);
      });
  ASSERT_TRUE(frame.PickMenu(32815));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_TRUE(openWhileRunning);
  EXPECT_TRUE(endedOnEnter) << "Enter closes the finished report";
}

TEST_F(VerifyView, ViewShowsTheBandwidthSetAndTheCompiledSecurityPolicy) {
  std::string text, caption;
  auto wait = [this](NxDialogDriver &d) { Wait(d); };
  NxDialogScript script;
  script
      .Expect(IDD_VIEW_POLICY,
              [](NxDialogDriver &d) {
                EXPECT_EQ(1, d.Check(IDC_KIND_SECURITY));  // the first available kind
                d.Click(IDC_KIND_BANDWIDTH);
                d.Click(IDOK);
              })
      .Expect(IDD_POLICY_TEXT, [&](NxDialogDriver &d) {
        CString t;
        d.Window()->GetWindowText(t);
        caption = t.GetString();
        text = d.Text(IDC_POLICY_TEXT).GetString();
        d.Click(IDOK);
      });
  Run(32815);
  EXPECT_EQ("Bandwidth Set", caption);
  // The bundled policy's bandwidth rules, sub-rules, Default rules and
  // preferences, line by line; the rule ids are numbered by each load.
  std::ifstream known(NX_FIXTURES "/bandwidth/policy-view.txt");
  std::string expected((std::istreambuf_iterator<char>(known)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(expected.empty());
  std::string shown;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);)
    if (line.find(":objid (") == std::string::npos) shown += line + "\n";
  EXPECT_EQ(expected, shown);
  EXPECT_TRUE(server->Requests().empty());

  ASSERT_EQ("ok", server->Command("operation subject=view-filter end=control result=accept%20all"));
  std::string report;
  script.Expect(IDD_VIEW_POLICY, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_SERVER_OPERATION, wait)
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        CString t;
        d.Window()->GetWindowText(t);
        caption = t.GetString();
        report = d.Text(IDC_REPORT_TEXT).GetString();
        d.Click(IDC_OPERATION_BUTTON);
      });
  Run(32815);
  EXPECT_EQ("Policy Script", caption);
  EXPECT_EQ("accept all", report);
  std::vector<NxSet *> views = Requests("view-filter");
  EXPECT_EQ(1u, views.size());
  for (NxSet *s : views)
    nxset_release(s);
}



// With address-translation rules the routing warning comes first; Cancel ends
// the command before any request, OK with its box ticked silences it for the
// policy and sends the properties.
class RoutingWarning : public VerifyView {
protected:
  void SetUp() override {
    VerifyView::SetUp();
    if (HasFatalFailure())
      return;
    CRuleBaseTab *adtr = Doc()->GetSelected(0)->GetTab(1);
    if (adtr->GetRuleCount() == 0)
      adtr->InsertNewRule(0);
  }
  NxSet *Props() { return GetObjectStore()->GetObjectsSet()->Find(NxAtom("props")); }
};

TEST_F(RoutingWarning, CancelStopsVerifyAndViewBeforeAnyRequest) {
  NxDialogScript script;
  script.Expect(IDD_ADTR_ROUTING, [](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_ADTR_ROUTING_SKIP));
    EXPECT_EQ(0, d.Check(IDC_ADTR_ROUTING_SKIP));
    d.Click(IDCANCEL);
  });
  Run(32771);
  EXPECT_EQ(0u, script.Remaining());
  script.Expect(IDD_VIEW_POLICY, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_ADTR_ROUTING, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  Run(32815);
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(RequestCount("verify-filter"), 0u);
  EXPECT_EQ(RequestCount("view-filter"), 0u);
  EXPECT_EQ(RequestCount("do-command"), 0u);
  EXPECT_STREQ("false", GetAttrString(Props(), NxAtom("adtr_skip_routing_msg")));
}

TEST_F(RoutingWarning, TickedBoxSilencesTheWarningForThePolicy) {
  NxDialogScript script;
  script.Expect(IDD_ADTR_ROUTING, [](NxDialogDriver &d) {
    d.Click(IDC_ADTR_ROUTING_SKIP);
    d.Click(IDOK);
  });
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  Run(32771);
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_STREQ("true", GetAttrString(Props(), NxAtom("adtr_skip_routing_msg")));
  std::vector<NxSet *> sent = Requests("send-properties");
  ASSERT_EQ(1u, sent.size());
  EXPECT_NE(std::string::npos, std::string(nxset_to_string(nullptr, 0, sent[0])).find("adtr_skip_routing_msg (true)"));
  for (NxSet *s : sent) nxset_release(s);
  // The next Verify goes straight to its question.
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  Run(32771);
  EXPECT_EQ(0u, script.Remaining());
}

TEST_F(RoutingWarning, AReadOnlyUserSeesTheBoxDisabled) {
  CNxObjectStore *store = GetObjectStore();
  store->SetPermissions(store->GetPermissions() & ~DWORD(0x40000));
  NxDialogScript script;
  script.Expect(IDD_ADTR_ROUTING, [](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_ADTR_ROUTING_SKIP));
    EXPECT_TRUE(d.Enabled(IDOK));
    d.Click(IDOK);
  });
  script.Expect(IDD_VERIFY_POLICY, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  Run(32771);
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(RequestCount("send-properties"), 0u);
}

}  // namespace
