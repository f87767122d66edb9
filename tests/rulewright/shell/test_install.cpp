// Installing and uninstalling against the test server: the candidates the
// server names, the target grid, the requests per policy kind, the report
// and its button, the anti-spoofing question and the user database.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <cstring>
#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjlist.h"
#include "common/nxobjstore.h"
#include "common/policywarning.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/serveroperationdlg.h"
#include "common/statushandler.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/test/framedriver.h"
#include "rules/model/rulebase.h"
#include "rules/rulesdoc.h"
#include "shell/installdlg.h"
#include "shell/installrun.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/server/src/serverproc.h"

namespace {

const char *kCandidates =
    "rule subject=get-candidates count=-1 body=(body :candidates (c : (corp-gw :type (gateway)) : (bw-gw :type (gateway) "
    ":cluster_member (TRUE)) : (bw-gw2 :type (gateway)) : (cmp-gw :type (gateway)) : (web-srv :type (host)) "
    ": (member-gw :type (gateway) :cluster_member (true)) : (ghost :type (host))))";

class Install : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    // Targets: a firewalled gateway (one interface that accepts any
    // address), two bandwidth modules, a compression module, a cluster
    // member the server names but the editor never offers.
    Edit("objects.nxs", "\t\t: (web-srv\n",
         "\t\t: (bw-gw\n\t\t\t:type (gateway)\n\t\t\t:ipaddr (192.0.2.2)\n\t\t\t:quaydam (installed)\n\t\t)\n"
         "\t\t: (bw-gw2\n\t\t\t:type (gateway)\n\t\t\t:ipaddr (192.0.2.3)\n\t\t\t:quaydam (installed)\n\t\t)\n"
         "\t\t: (cmp-gw\n\t\t\t:type (gateway)\n\t\t\t:ipaddr (192.0.2.4)\n\t\t\t:compression (installed)\n\t\t)\n"
         "\t\t: (member-gw\n\t\t\t:type (gateway)\n\t\t\t:ipaddr (192.0.2.5)\n\t\t\t:firewall (installed)\n\t\t)\n"
         // Routers: two want their login typed at install, one keeps it.
         "\t\t: (rtr-a\n\t\t\t:type (router)\n\t\t\t:vendor (cisco)\n\t\t\t:password_choice (prompt)\n\t\t)\n"
         "\t\t: (rtr-b\n\t\t\t:type (router)\n\t\t\t:vendor (3com)\n\t\t\t:username_choice (Prompt)\n\t\t)\n"
         "\t\t: (rtr-c\n\t\t\t:type (router)\n\t\t\t:vendor (cisco)\n\t\t\t:password_choice (stored)\n\t\t)\n"
         "\t\t: (web-srv\n");
    // corp-gw runs the firewall only here: the compression and bandwidth
    // the bundled policy gives it are not among the modules these tests count.
    Edit("objects.nxs", "\t\t\t:compression (installed)\n\t\t\t:nxver", "\t\t\t:nxver");
    Edit("objects.nxs", "\t\t\t:quaydam (installed)\n", "");
    Edit("objects.nxs", "\t\t\t:firewall (installed)\n\t\t\t:color (red)\n",
         "\t\t\t:firewall (installed)\n\t\t\t:if-0 (eth0\n\t\t\t\t:ipaddr (192.0.2.1)\n\t\t\t)\n\t\t\t:color (red)\n");
    ServePolicyAndConnect();
    ASSERT_EQ("ok", server->Command(kCandidates));
  }
  void TearDown() override {
    g_routerLoginPrompt = nullptr;
    EditorServerFixture::TearDown();
  }
  CNxRulesDoc *Doc() { return app->GetRulesDoc(); }
  void Run(UINT command) { Doc()->OnCmdMsg(command, CN_COMMAND, nullptr, nullptr); }
  static std::vector<std::string> Keys(NxSet *set) {
    std::vector<std::string> out;
    for (int i = 0; set && i < set->Count(); ++i)
      out.push_back(set->KeyAt(i).Text());
    return out;
  }
  static std::vector<std::string> TargetNames(NxSet *request) {
    std::vector<std::string> out;
    NxSet *targets = request->Find(NxAtom("body"))->Find(NxAtom("targets"));
    for (int i = 0; targets && i < targets->Count(); ++i)
      out.push_back(targets->ValueAt(i)->Name().Text());
    return out;
  }
  static void Pump() {
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  }
  template <class F> static void PumpUntil(F done) {
    while (!done())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
  // The grid of dialog 483: rows by name with their three cells.
  static std::vector<std::pair<std::string, std::vector<int>>> Cells(NxDialogDriver &d) {
    auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
    std::vector<std::pair<std::string, std::vector<int>>> out;
    for (int i = 0; i < dlg->m_grid->GetItemCount(); ++i) {
      CCheckBoxListItem *row = dlg->m_grid->Row(i);
      out.push_back({row->GetText(), {row->m_cells[0], row->m_cells[1], row->m_cells[2]}});
    }
    return out;
  }
  static void Release(std::vector<NxSet *> &sets) {
    for (NxSet *s : sets) nxset_release(s);
  }
};

TEST_F(Install, CandidatesAreTheStoresObjectsTheServerNames) {
  CObList list;
  EXPECT_EQ(0, GetCandidates(1, list, 0));  // without the list dialog
  std::vector<std::string> names;
  for (POSITION pos = list.GetHeadPosition(); pos;)
    names.push_back(static_cast<CNxObject *>(list.GetNext(pos))->GetName());
  // "TRUE" is not "true": only the exact value marks a cluster member;
  // "ghost" is not in the store.
  EXPECT_EQ((std::vector<std::string>{"corp-gw", "bw-gw", "bw-gw2", "cmp-gw", "web-srv"}), names);
  std::vector<NxSet *> asked = Requests("get-candidates");
  ASSERT_EQ(1u, asked.size());
  EXPECT_STREQ("uninstall", asked[0]->Find(NxAtom("body"))->Find(NxAtom("operation"))->Name().Text());
  Release(asked);

  ASSERT_EQ("ok", server->Command("clear-rules"));
  ASSERT_EQ("ok", server->Command("rule subject=get-candidates body=(body :candidates (c : (ghost :type (host))))"));
  boxes.Answer(IDOK);
  EXPECT_EQ(0, GetCandidates(0, list, 1));
  EXPECT_TRUE(list.IsEmpty());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No machines eligible for Policy installation!", boxes.Shown()[0].text);
}

// The server names nothing the editor can install on: the person is told
// so and no empty target list follows.
TEST_F(Install, NoEligibleMachineEndsTheCommandAfterSayingSo) {
  ASSERT_EQ("ok", server->Command("clear-rules"));
  ASSERT_EQ("ok", server->Command("rule subject=get-candidates body=(body :candidates (c : (ghost :type (host))))"));
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { d.Click(IDOK); });
  boxes.Answer(IDOK);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32772));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ((std::vector<UINT>{IDD_POLICY_WARNING}), script.Shown()) << "no target list";
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("No machines eligible for Policy installation!", boxes.Shown()[0].text);
  std::vector<NxSet *> installs = Requests("install-filter");
  EXPECT_TRUE(installs.empty());
  Release(installs);
}

// The test server on the bundled policy, as the README starts it (no
// candidates file): its gateways are the candidates, so Install lists them.
class InstallBundled : public EditorServerFixture<AppFixture> {};

TEST_F(InstallBundled, TheDatabasesGatewaysAreOffered) {
  ServePolicyAndConnect();
  std::vector<std::string> rows;
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_INSTALL_TARGETS, [&](NxDialogDriver &d) {
        auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
        for (int i = 0; i < dlg->m_grid->GetItemCount(); ++i)
          rows.push_back(dlg->m_grid->Row(i)->GetText());
        d.Click(IDCANCEL);
      });
  boxes.AllowUnscriptedOk(true);  // the anti-spoofing notes of the bundled gateways, if any
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32772));
  EXPECT_EQ(0u, script.Remaining());
  for (const char *gateway : {"corp-gw", "branch-gw", "gw-cluster"})
    EXPECT_NE(std::find(rows.begin(), rows.end(), gateway), rows.end()) << gateway;
  // Cluster members go with their cluster.
  EXPECT_EQ(std::find(rows.begin(), rows.end(), "cl-node-a"), rows.end());
}

// The bundled bandwidth rules are installed on corp-gw's interfaces: Install
// offers corp-gw a Bandwidth cell, as it does Security and Compression.
TEST_F(InstallBundled, ThePerimeterGatewayTakesEveryKindOfPolicy) {
  ServePolicyAndConnect();
  std::vector<std::pair<std::string, std::vector<int>>> cells;
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_INSTALL_TARGETS, [&](NxDialogDriver &d) {
        auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
        for (int i = 0; i < dlg->m_grid->GetItemCount(); ++i) {
          CCheckBoxListItem *row = dlg->m_grid->Row(i);
          cells.push_back({row->GetText(), {row->m_cells[0], row->m_cells[1], row->m_cells[2]}});
        }
        d.Click(IDCANCEL);
      });
  boxes.AllowUnscriptedOk(true);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32772));
  EXPECT_EQ(0u, script.Remaining());
  auto corp = std::find_if(cells.begin(), cells.end(), [](const auto &row) { return row.first == "corp-gw"; });
  ASSERT_NE(corp, cells.end());
  // Offered (ticked at first), not greyed (-1), in each of the three columns.
  EXPECT_EQ(corp->second, (std::vector<int>{1, 1, 1}));
}

// Rules stored naming the time object night, which the server's objects do
// not define (as a server that let an object go under its rules would hold
// them): Install on corp-gw of every kind has its security policy refused by
// the server's compile while the bandwidth and compression policies go; the
// report says why, and its last line names what was not installed, never
// that the operation completed; nothing is recorded as installed there.
TEST_F(InstallBundled, AnInstallOfRulesNamingAMissingObjectIsRefusedAndSaysWhy) {
  Edit("rules.nxs", "\t\t\t:time (\n\t\t\t\t: (Any)\n", "\t\t\t:time (\n\t\t\t\t: (night)\n");
  // The warnings before an install were silenced on this policy.
  Edit("objects.nxs", "\t:props (\n", "\t:props (\n\t\t:warn_install_pseudo_rules (true)\n\t\t:anti_spoofing_warning (true)\n");
  std::string database;
  ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(database));
  std::string report;
  NxDialogScript script;
  script
      .Expect(IDD_INSTALL_TARGETS,
              [](NxDialogDriver &d) {
                CCheckBoxListCtrl *grid = static_cast<CInstallTargetsDlg *>(d.Dialog())->m_grid;
                d.Click(IDC_CLEAR_ALL);
                for (int i = 0; i < grid->GetItemCount(); ++i)
                  if (std::string(grid->Row(i)->GetText()) == "corp-gw")
                    for (const char *kind : {"Security", "Bandwidth", "Compression"})
                      grid->OnSubItemClicked(grid->Row(i), kind);
                d.Click(IDOK);
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        // The requests go once the report is up; it ends when their
        // operations did.
        while (NxPumpMessage(NX_MSG_ALL)) {
        }
        while (g_installPending > 0)
          if (!NxPumpMessage(NX_MSG_ALL))
            NxWaitMessage(NX_MSG_ALL, -1);
        report = static_cast<CInstallPolicyDlg *>(d.Dialog())->m_reportText.GetString();
        d.Click(IDC_OPERATION_BUTTON);
      });
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(32772));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(report.rfind("Installing policy Standard on corp-gw\r\nStandard: Rule 1: unknown object night\r\n", 0), 0u)
      << report;
  const std::string last = "Not installed: Security policy on corp-gw.\r\n";
  ASSERT_GE(report.size(), last.size());
  EXPECT_EQ(report.substr(report.size() - last.size()), last) << report;
  EXPECT_EQ(report.find("completed"), std::string::npos) << report;
  std::vector<NxSet *> commands = Requests("do-command");
  EXPECT_EQ(commands.size(), 2u) << "the bandwidth and compression policies went";
  for (NxSet *c : commands)
    nxset_release(c);
  EXPECT_FALSE(std::filesystem::exists(database + "/installed/corp-gw.nxs"));
}

TEST_F(Install, TheGridOffersEachKindWhereItsFilterAndThePermissionAllow) {
  // Without the compression write bit the compression module has no
  // eligible cell left and is not shown.
  app->GetStore()->SetPermissions(0x7fffffff & ~DWORD(8192));
  NxDialogScript script;
  script.Expect(IDD_INSTALL_TARGETS, [](NxDialogDriver &d) {
    CString caption;
    d.Window()->GetWindowText(caption);
    EXPECT_STREQ("Uninstall Policy", caption);
    EXPECT_FALSE(d.Visible(IDC_TARGET_GRID));
    auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
    ASSERT_EQ(4, dlg->m_grid->GetColumnCount());
    EXPECT_STREQ("Network Objects", dlg->m_grid->GetColumnTitle(0));
    EXPECT_STREQ("Compression", dlg->m_grid->GetColumnTitle(3));
    using Rows = std::vector<std::pair<std::string, std::vector<int>>>;
    EXPECT_EQ((Rows{{"corp-gw", {1, -1, -1}}, {"bw-gw", {-1, 1, -1}}, {"bw-gw2", {-1, 1, -1}},
                    {"web-srv", {1, -1, -1}}}),
              Cells(d));
    d.Click(IDC_CLEAR_ALL);
    EXPECT_EQ((Rows{{"corp-gw", {0, -1, -1}}, {"bw-gw", {-1, 0, -1}}, {"bw-gw2", {-1, 0, -1}},
                    {"web-srv", {0, -1, -1}}}),
              Cells(d));
    CCheckBoxListCtrl *grid = dlg->m_grid;
    grid->OnSubItemClicked(grid->Row(1), "Bandwidth");
    grid->OnSubItemClicked(grid->Row(1), "Security");  // not eligible: stays
    EXPECT_EQ((std::vector<int>{-1, 1, -1}), Cells(d)[1].second);
    grid->SelectItem(grid->Row(3), false);
    EXPECT_TRUE(grid->OnKey(VK_SPACE));
    EXPECT_EQ((std::vector<int>{1, -1, -1}), Cells(d)[3].second);
    EXPECT_TRUE(grid->OnKey(VK_SPACE));
    EXPECT_EQ((std::vector<int>{0, -1, -1}), Cells(d)[3].second);
    d.Click(IDC_SELECT_ALL);
    EXPECT_EQ((std::vector<int>{1, -1, -1}), Cells(d)[3].second);
    // Boxes sit in the middle of their columns.
    EXPECT_EQ(43, CCheckBoxListCtrl::CellIconOffset(100, 13));
    d.Click(IDCANCEL);
  });
  Run(32773);
  EXPECT_EQ(RequestCount("uninstall-filter"), 0u);
  EXPECT_EQ(RequestCount("do-command"), 0u);
}

TEST_F(Install, InstallSendsOneSecurityRequestAndOneCommandPerModule) {
  // The gateway's interface is protected: no anti-spoofing question.
  NxSet *gw = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw")->GetSet();
  gw->Find(NxAtom("if-0"))->Set(NxAtom("netaccess"), new NxSet(NxAtom("This net")));
  ASSERT_EQ("ok", server->Command("operation subject=install-filter notes=compiled%0A end=control"));
  ASSERT_EQ("ok", server->Command("operation subject=do-command end=control"));
  std::string report, button;
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_INSTALL_TARGETS,
              [](NxDialogDriver &d) {
                auto *grid = static_cast<CInstallTargetsDlg *>(d.Dialog())->m_grid;
                grid->OnSubItemClicked(grid->Row(2), "Bandwidth");  // bw-gw2 stays out
                grid->OnSubItemClicked(grid->Row(3), "Compression");  // cmp-gw too
                d.Click(IDOK);
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        auto *dlg = static_cast<CInstallPolicyDlg *>(d.Dialog());
        EXPECT_EQ(CInstallPolicyDlg::MODE_CLOSE, dlg->m_buttonMode);
        CString caption;
        d.Window()->GetWindowText(caption);
        EXPECT_STREQ("Install Policy", caption);
        Pump();
        EXPECT_EQ(2, g_installPending);
        EXPECT_EQ("ok 2", server->Command("opend"));
        PumpUntil([&] { return g_installPending == 0; });
        report = static_cast<CInstallPolicyDlg *>(d.Dialog())->m_reportText.GetString();
        d.Click(IDC_OPERATION_BUTTON);
      });
  Run(32772);
  EXPECT_EQ("compiled\r\nOperation completed.\r\n", report) << "the install says it finished";
  std::vector<NxSet *> security = Requests("install-filter");
  ASSERT_EQ(1u, security.size());
  NxSet *body = security[0]->Find(NxAtom("body"));
  EXPECT_EQ((std::vector<std::string>{"all_or_none", "all_or_none_for_clusters", "targets", "rule-base", "rulename"}),
            Keys(body));
  EXPECT_STREQ("false", body->Find(NxAtom("all_or_none"))->Name().Text());
  EXPECT_STREQ("", body->Find(NxAtom("all_or_none_for_clusters"))->Name().Text());
  EXPECT_STREQ("target", body->Find(NxAtom("targets"))->Name().Text());
  EXPECT_EQ((std::vector<std::string>{"corp-gw", "web-srv"}), TargetNames(security[0]));
  EXPECT_STREQ("", body->Find(NxAtom("rule-base"))->Name().Text());
  EXPECT_STREQ(Doc()->GetSelectedRuleBaseName(0), body->Find(NxAtom("rulename"))->Name().Text());
  std::vector<NxSet *> commands = Requests("do-command");
  ASSERT_EQ(1u, commands.size());
  std::string bw = Doc()->GetSelectedRuleBaseName(1).GetString();
  EXPECT_EQ((std::vector<std::string>{"quaydam", "load", bw + ".F", "bw-gw"}), Words(commands[0]));
  EXPECT_STREQ("notifications", commands[0]->Find(NxAtom("body"))->KeyAt(0).Text());
  Release(security);
  Release(commands);
}

// Close while the install still runs aborts what runs before the report
// goes, and no completion line is written for what was not completed.
TEST_F(Install, CloseDuringAnInstallAbortsIt) {
  NxSet *gw = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw")->GetSet();
  gw->Find(NxAtom("if-0"))->Set(NxAtom("netaccess"), new NxSet(NxAtom("This net")));
  ASSERT_EQ("ok", server->Command("operation subject=install-filter notes=compiling%0A end=never abort=ok"));
  ASSERT_EQ("ok", server->Command("operation subject=do-command end=never abort=ok count=-1"));
  std::string report;
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_INSTALL_TARGETS, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        auto *dlg = static_cast<CInstallPolicyDlg *>(d.Dialog());
        Pump();
        ASSERT_GT(dlg->Running().size(), 0u);
        EXPECT_EQ("&Close", d.Text(IDC_OPERATION_BUTTON));
        d.Click(IDC_OPERATION_BUTTON);
        EXPECT_FALSE(d.IsOpen());
        report = dlg->m_reportText.GetString();
      });
  Run(32772);
  EXPECT_EQ(0u, script.Remaining());
  std::vector<NxSet *> aborts = Requests("abort-command");
  std::vector<NxSet *> started = Requests("install-filter");
  std::vector<NxSet *> commands = Requests("do-command");
  EXPECT_EQ(aborts.size(), started.size() + commands.size()) << "one abort per running request";
  EXPECT_EQ(std::string::npos, report.find("completed"));
  Release(aborts);
  Release(started);
  Release(commands);
}

TEST_F(Install, UninstallStartsWithAbortAndClosesWhenEveryModuleEnded) {
  ASSERT_EQ("ok", server->Command("operation subject=do-command match=bw-gw2 notes=unloading%0A end=control "
                                  "outcome=failed error=module%20unreachable"));
  ASSERT_EQ("ok", server->Command("operation subject=do-command end=control"));
  std::vector<std::string> buttons;
  std::string report;
  NxDialogScript script;
  script
      .Expect(IDD_INSTALL_TARGETS,
              [](NxDialogDriver &d) {
                auto *grid = static_cast<CInstallTargetsDlg *>(d.Dialog())->m_grid;
                grid->OnSubItemClicked(grid->Row(0), "Security");
                grid->OnSubItemClicked(grid->Row(3), "Compression");
                grid->OnSubItemClicked(grid->Row(4), "Security");
                d.Click(IDOK);
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        buttons.push_back(d.Text(IDC_OPERATION_BUTTON).GetString());
        Pump();
        EXPECT_EQ(2, g_installPending);
        auto *dlg = static_cast<CInstallPolicyDlg *>(d.Dialog());
        ASSERT_EQ(2u, dlg->Running().size());
        EXPECT_EQ("ok 1", server->Command("opend seq=" + std::to_string(dlg->Running()[1])));
        PumpUntil([&] { return g_installPending == 1; });
        buttons.push_back(d.Text(IDC_OPERATION_BUTTON).GetString());
        EXPECT_EQ("ok 1", server->Command("opend"));
        PumpUntil([&] { return g_installPending == 0; });
        buttons.push_back(d.Text(IDC_OPERATION_BUTTON).GetString());
        report = static_cast<CInstallPolicyDlg *>(d.Dialog())->m_reportText.GetString();
        d.Click(IDC_OPERATION_BUTTON);
      });
  Run(32773);
  EXPECT_EQ((std::vector<std::string>{"&Abort", "&Abort", "&Close"}), buttons);
  EXPECT_EQ("unloading\r\nmodule unreachable\r\nNot uninstalled: Bandwidth policy on bw-gw2.\r\n", report);
  std::vector<NxSet *> commands = Requests("do-command");
  ASSERT_EQ(2u, commands.size());
  EXPECT_EQ((std::vector<std::string>{"quaydam", "unload", "bw-gw"}), Words(commands[0]));
  EXPECT_EQ((std::vector<std::string>{"quaydam", "unload", "bw-gw2"}), Words(commands[1]));
  Release(commands);
}

TEST_F(Install, CancelAtTheAntiSpoofingWarningStopsEveryLaterRequest) {
  // Silence the pseudo-rules warning; the gateway's interface takes any address.
  NxSet *props = app->GetStore()->GetObjectsSet()->Find(NxAtom("props"));
  props->Set(NxAtom("warn_install_pseudo_rules"), new NxSet(NxAtom("true")));
  std::string warning;
  bool reportEnded = false;
  NxDialogScript script;
  script.Expect(IDD_INSTALL_TARGETS, [](NxDialogDriver &d) { d.Click(IDOK); })
      .Expect(IDD_OPERATION_REPORT,
              [&](NxDialogDriver &d) {
                Pump();
                reportEnded = !d.IsOpen() || d.Dialog()->IsEnded();
              })
      .Expect(IDD_POLICY_WARNING, [&](NxDialogDriver &d) {
        warning = d.Text(145).GetString();
        d.Click(IDCANCEL);
      });
  Run(32772);
  EXPECT_TRUE(reportEnded);
  EXPECT_NE(std::string::npos, warning.find("install the security policy on corp-gw without limiting"));
  EXPECT_EQ(RequestCount("install-filter"), 0u);
  EXPECT_EQ(RequestCount("do-command"), 0u);
  EXPECT_STREQ("false", props->Find(NxAtom("anti_spoofing_warning"))->Name().Text());
}

TEST_F(Install, TheUserDatabaseGoesToTheTickedTargets) {
  ASSERT_EQ("ok", server->Command("operation subject=database-download end=control"));
  // The cluster setting does not bind targets that are no cluster.
  app->GetStore()->GetObjectsSet()->Find(NxAtom("props"))->Set(NxAtom("enforce_install_on_all_cluster_objects"),
                                                                 new NxSet(NxAtom("TRUE")));
  std::vector<std::string> buttons;
  NxDialogScript script;
  script
      .Expect(IDD_INSTALL_TARGET_LIST,
              [](NxDialogDriver &d) {
                CString caption;
                d.Window()->GetWindowText(caption);
                EXPECT_STREQ("Install User Database", caption);
                EXPECT_FALSE(d.Visible(IDC_TARGET_ROUTERS));
                auto *dlg = static_cast<CInstallTargetListDlg *>(d.Dialog());
                d.Click(IDC_TARGET_CLEAR);
                d.Click(IDOK);  // nothing ticked: refused
                EXPECT_TRUE(d.IsOpen());
                dlg->List().SetCheck(4, 1);  // web-srv
                dlg->List().SetCheck(1, 1);  // bw-gw
                d.Click(IDOK);
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        buttons.push_back(d.Text(IDC_OPERATION_BUTTON).GetString());
        EXPECT_EQ("ok 1", server->Command("opend"));
        PumpUntil([&] { return d.Text(IDC_OPERATION_BUTTON) == "&Close"; });
        d.Click(IDC_OPERATION_BUTTON);
      });
  boxes.Answer(IDOK);
  RunTargetOperation(2, nullptr);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Nothing was selected!", boxes.Shown()[0].text);
  EXPECT_EQ((std::vector<std::string>{"&Abort"}), buttons);
  std::vector<NxSet *> downloads = Requests("database-download");
  ASSERT_EQ(1u, downloads.size());
  EXPECT_EQ((std::vector<std::string>{"all_or_none", "targets"}), Keys(downloads[0]->Find(NxAtom("body"))));
  EXPECT_STREQ("false", downloads[0]->Find(NxAtom("body"))->Find(NxAtom("all_or_none"))->Name().Text());
  EXPECT_EQ((std::vector<std::string>{"bw-gw", "web-srv"}), TargetNames(downloads[0]));
  Release(downloads);
}

// The login prompt of the router pages, as a test stands in for it: types a
// password into the copy for rtr-a, cancels for rtr-b, and keeps the copy
// to see what is left of it after the send.
std::vector<std::string> g_prompted;
NxSet *g_typedCopy = nullptr;
int TypeRouterLogin(CNxRouterNetObj *router, NxSet *copy) {
  g_prompted.push_back(router->GetName());
  if (!strcmp(router->GetName(), "rtr-b"))
    return IDCANCEL;
  SetAttrString(copy, NxAtom("password"), "s3cret");
  g_typedCopy = nxset_addref(copy);
  return IDOK;
}

TEST_F(Install, ARouterThatAsksForItsLoginGoesAloneWithTheTypedCopy) {
  // Every interface protected: no anti-spoofing question on the way.
  NxSet *gw = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw")->GetSet();
  gw->Find(NxAtom("if-0"))->Set(NxAtom("netaccess"), new NxSet(NxAtom("This net")));
  ASSERT_EQ("ok", server->Command("operation subject=install-filter end=never count=-1"));
  CNxObjectCategory *net = app->GetStore()->GetCategory(NXCAT_NETOBJ);
  CObList *lists[3] = {new CObList, new CObList, new CObList};
  for (const char *name : {"corp-gw", "rtr-a", "web-srv", "rtr-b", "rtr-c", "mail-srv"}) {
    ASSERT_NE(nullptr, net->Lookup(name)) << name;
    lists[0]->AddTail(net->Lookup(name));
  }
  NxSet *routerSet = net->Lookup("rtr-a")->GetSet();
  g_prompted.clear();
  g_typedCopy = nullptr;
  g_routerLoginPrompt = TypeRouterLogin;
  EXPECT_EQ(1, RunInstall(0, lists, nullptr));
  EXPECT_TRUE(lists[0]->IsEmpty());
  for (CObList *l : lists)
    delete l;

  // A prompting router ends the batch before it and goes alone; a
  // cancelled one is sent nowhere; each request counts as running.
  EXPECT_EQ((std::vector<std::string>{"rtr-a", "rtr-b"}), g_prompted);
  std::vector<NxSet *> sent = Requests("install-filter");
  ASSERT_EQ(4u, sent.size());
  EXPECT_EQ((std::vector<std::string>{"corp-gw"}), TargetNames(sent[0]));
  EXPECT_EQ((std::vector<std::string>{"rtr-a"}), TargetNames(sent[1]));
  EXPECT_EQ((std::vector<std::string>{"web-srv"}), TargetNames(sent[2]));
  EXPECT_EQ((std::vector<std::string>{"rtr-c", "mail-srv"}), TargetNames(sent[3]));
  EXPECT_EQ(4, g_installPending);
  NxSet *target = sent[1]->Find(NxAtom("body"))->Find(NxAtom("targets"))->ValueAt(0);
  EXPECT_STREQ("s3cret", GetAttrString(target, NxAtom("password")));
  // "#oldname" names the router by reference, as every rename does.
  EXPECT_STREQ("refobj", GetAttrString(target->Find(NxAtom("#oldname")), NxAtom("type")));
  EXPECT_STREQ("rtr-a", GetRefTargetName(target, "#oldname"));
  for (NxSet *r : sent)
    EXPECT_NE(nullptr, r->Find(NxAtom("body"))->Find(NxAtom("rule-base")));
  Release(sent);

  // The typed login lived in the request's copy only: the object is as
  // it was, nothing was saved, and the copy is empty after the send.
  EXPECT_EQ(routerSet, net->Lookup("rtr-a")->GetSet());
  EXPECT_FALSE(HasAttr(routerSet, NxAtom("password")));
  EXPECT_EQ(RequestCount("modify-net-obj"), 0u);
  ASSERT_NE(nullptr, g_typedCopy);
  EXPECT_EQ(0, g_typedCopy->Count());
  nxset_release(g_typedCopy);
  g_typedCopy = nullptr;
}

TEST_F(Install, RoutersWhoseLoginIsNotGivenLeaveNothingRunning) {
  ASSERT_EQ("ok", server->Command("operation subject=install-filter end=never count=-1"));
  CNxObjectCategory *net = app->GetStore()->GetCategory(NXCAT_NETOBJ);
  CObList *lists[3] = {new CObList, new CObList, new CObList};
  lists[0]->AddTail(net->Lookup("rtr-b"));
  lists[0]->AddTail(net->Lookup("rtr-b"));
  lists[1]->AddTail(net->Lookup("bw-gw"));
  ASSERT_EQ("ok", server->Command("operation subject=do-command end=never"));
  g_prompted.clear();
  g_routerLoginPrompt = TypeRouterLogin;
  COperationReportDlg report(COperationReportDlg::MODE_ABORT, nullptr, "abort-command");
  EXPECT_EQ(1, RunInstall(0, lists, &report));
  for (CObList *l : lists)
    delete l;
  EXPECT_EQ(2u, g_prompted.size());
  EXPECT_EQ(RequestCount("install-filter"), 0u);
  // Only the bandwidth command runs: the report follows that one.
  EXPECT_EQ(1, g_installPending);
  EXPECT_EQ(1u, report.Running().size());
  EXPECT_EQ(COperationReportDlg::MODE_ABORT, report.m_buttonMode);

  // Without a prompt at all the router is skipped the same way.
  g_routerLoginPrompt = nullptr;
  CObList *again[3] = {new CObList, new CObList, new CObList};
  again[0]->AddTail(net->Lookup("rtr-a"));
  EXPECT_EQ(1, RunInstall(1, again, &report));
  for (CObList *l : again)
    delete l;
  EXPECT_EQ(RequestCount("uninstall-filter"), 0u);
  EXPECT_EQ(0, g_installPending);
  EXPECT_EQ(COperationReportDlg::MODE_CLOSE, report.m_buttonMode);
}

// What the store's own status handler is told.
struct RecordingStatus : CStatusHandler {
  std::vector<std::string> *texts;
  explicit RecordingStatus(std::vector<std::string> *t) : texts(t) {}
  void ShowStatus(const char *text) override { texts->push_back(text ? text : ""); }
};

TEST_F(Install, TheSaveBeforeChoosingTargetsShowsItsProgressInAStatusWindow) {
  std::vector<std::string> texts;
  auto *own = new RecordingStatus(&texts);
  app->GetStore()->SetStatusHandler(own);
  Doc()->SetModifiedFlag(0, 1);
  CStatusHandler *duringDialog = nullptr;
  BOOL modifiedAtDialog = TRUE;
  NxDialogScript script;
  script.Expect(IDD_INSTALL_TARGETS, [&](NxDialogDriver &d) {
    duringDialog = app->GetStore()->GetStatusHandler();
    modifiedAtDialog = Doc()->IsModified();
    d.Click(IDCANCEL);
  });
  Run(32773);
  EXPECT_FALSE(modifiedAtDialog) << "saved before the targets are chosen";
  EXPECT_EQ(own, duringDialog) << "the store's handler is back once the save is over";
  EXPECT_EQ(own, app->GetStore()->GetStatusHandler());
  EXPECT_TRUE(texts.empty()) << "the save's texts went to the status window";
}

TEST_F(Install, InstallDatabaseIsOfferedToAUserEditorAndAsksForTargets) {
  ExpectOffered(32833, {
      {"user editor only", 0x10, 0, true},
      {"rule writer without the user bit", 0x7fffffff & ~DWORD(0x10), 0, false},
      {"global policy", 0x7fffffff, 1, false},
  });
  // A user editor without rule rights: nothing is saved first, the target
  // list of the user database comes up.
  app->GetStore()->SetPermissions(0x10);
  NxDialogScript script;
  script.Expect(IDD_INSTALL_TARGET_LIST, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  Run(32833);
  std::vector<NxSet *> asked = Requests("get-candidates");
  ASSERT_EQ(1u, asked.size());
  EXPECT_STREQ("db-download", asked[0]->Find(NxAtom("body"))->Find(NxAtom("operation"))->Name().Text());
  Release(asked);
  EXPECT_EQ(RequestCount("database-download"), 0u);
}

class InstallLocal : public AppFixture {};

TEST_F(InstallLocal, NeitherTheDatabaseNorThePolicyInstallsWithoutAServer) {
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  boxes.AllowUnscriptedOk(false);
  boxes.Clear();
  boxes.Answer(IDOK).Answer(IDOK);
  RunTargetOperation(2, nullptr);
  app->GetRulesDoc()->OnCmdMsg(32772, CN_COMMAND, nullptr, nullptr);
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("\"Not supported in local mode\"", boxes.Shown()[0].text);
  EXPECT_EQ("\"Not supported in local mode\"", boxes.Shown()[1].text);
  EXPECT_EQ(0, CanInstallPolicies());
  EXPECT_EQ(0, CanInstallUserDatabase());
}

}  // namespace
