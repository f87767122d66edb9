// The target lists of Install, Uninstall and Install Database as a person
// uses them: boxes clicked with the mouse, Clear All and Select All pressed,
// the screen checked after every step against what will be done, and the
// requests the test server gets going only to the ticked targets.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjlist.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "nxset/nxset.h"
#include "platform/core/msgqueue.h"
#include "platform/test/uidriver.h"
#include "common/policywarning.h"
#include "common/serveroperationdlg.h"
#include "platform/qt/listctrl.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/installdlg.h"
#include "shell/installrun.h"
#include "rules/rulesdoc.h"
#include "rules/addobjdlg.h"
#include "netobj/res/rwdeviceres.h"
#include "shell/usersmgr.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

enum : UINT {
  kInstall = 32772,
  kUninstall = 32773,
  kInstallDatabase = 32833,
  kInstalledPolicies = 32951,
  kManageUsers = 32818
};
const char kServerSilent[] = "No response from server!";

class InstallTargets : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    // A firewalled gateway, two bandwidth modules, a host.
    Edit("objects.nxs", "\t\t: (web-srv\n",
         "\t\t: (bw-gw\n\t\t\t:type (gateway)\n\t\t\t:ipaddr (192.0.2.2)\n\t\t\t:quaydam (installed)\n\t\t)\n"
         "\t\t: (bw-gw2\n\t\t\t:type (gateway)\n\t\t\t:ipaddr (192.0.2.3)\n\t\t\t:quaydam (installed)\n\t\t)\n"
         "\t\t: (web-srv\n");
    // corp-gw runs the firewall only here.
    Edit("objects.nxs", "\t\t\t:compression (installed)\n\t\t\t:nxver", "\t\t\t:nxver");
    Edit("objects.nxs", "\t\t\t:quaydam (installed)\n", "");
    Edit("objects.nxs", "\t\t\t:firewall (installed)\n\t\t\t:color (red)\n",
         "\t\t\t:firewall (installed)\n\t\t\t:if-0 (eth0\n\t\t\t\t:ipaddr (192.0.2.1)\n\t\t\t)\n\t\t\t:color (red)\n");
    ServePolicyAndConnect();
    // The gateway's interface is protected: no anti-spoofing question on the way.
    NxSet *gw = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw")->GetSet();
    gw->Find(NxAtom("if-0"))->Set(NxAtom("netaccess"), new NxSet(NxAtom("This net")));
    ASSERT_EQ("ok", server->Command("rule subject=get-candidates count=-1 body=(body :candidates (c : (corp-gw :type "
                                    "(gateway)) : (bw-gw :type (gateway)) : (bw-gw2 :type (gateway)) : (web-srv "
                                    ":type (host))))"));
  }
  void TearDown() override
  {
    NxSetIdleHandler(nullptr);
    EditorServerFixture::TearDown();
  }
  CMainFrame *Frame() { return app->GetMainFrame(); }
  // While the editor waits for answers that will not come, time runs on,
  // a second at each idle turn, until count boxes have been shown; then
  // the clock stands again.
  void TimeRunsUntilBoxes(size_t count)
  {
    NxSetIdleHandler([this, count](LONG) {
      if (boxes.Shown().size() >= count)
        return FALSE;
      clock.Advance(1000);
      return TRUE;
    });
  }
  std::vector<std::string> BoxTexts()
  {
    std::vector<std::string> out;
    for (auto &b : boxes.Shown())
      out.push_back(b.text);
    return out;
  }
  static int Seq(NxSet *request) { return atoi(GetAttrString(request, NxAtom("seq"))); }

  using Rows = std::vector<std::pair<std::string, std::vector<int>>>;
  // What will be done: the grid's rows by name with their three cells.
  static Rows Cells(CInstallTargetsDlg *dlg)
  {
    Rows out;
    for (int i = 0; i < dlg->m_grid->GetItemCount(); ++i) {
      CCheckBoxListItem *row = dlg->m_grid->Row(i);
      out.push_back({row->GetText(), {row->m_cells[0], row->m_cells[1], row->m_cells[2]}});
    }
    return out;
  }
  // The centre of the cell of row and column in the grid.
  static CPoint CellPoint(CInstallTargetsDlg *dlg, int row, int column)
  {
    CRect r;
    dlg->m_grid->GetSubItemRect(row, column, LVIR_BOUNDS, r);
    return CPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // In the targets dialog: Clear All, then corp-gw's Security box alone;
  // beforeOk runs just before OK is clicked.
  static void OkCorpGwSecurityAlone(NxDialogDriver &d, const std::function<void()> &beforeOk = nullptr)
  {
    auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
    NxUiDriver ui(d.Window());
    ui.Click(IDC_CLEAR_ALL);
    ui.Click(dlg->m_grid, CellPoint(dlg, 0, 1));  // corp-gw, Security
    if (beforeOk)
      beforeOk();
    ui.Click(IDOK);
  }
  // Policy > Install as a person gives it: the warning taken, corp-gw's
  // Security box alone ticked, and the report closed once the install ended.
  void InstallOnCorpGwSecurityAlone()
  {
    NxDialogScript script;
    script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
        .Expect(IDD_INSTALL_TARGETS, [&](NxDialogDriver &d) { OkCorpGwSecurityAlone(d); })
        .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
          NxUiDriver::SettleUntil([&] { return g_installPending == 0; });
          NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
        });
    ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstall));
    ASSERT_EQ(script.Remaining(), 0u);
  }
  // File > Installed Policies as a person uses it to look at the first
  // installed policy: its row picked, Show Policy clicked, and the operation
  // window left to end by itself.
  static void ExpectShowFirstInstalled(NxDialogScript &script)
  {
    script
        .Expect(IDD_INSTALLED_POLICIES,
                [](NxDialogDriver &d) {
                  d.ClickListItem(IDC_INSTALLED_LIST, 0);
                  d.Click(IDC_SHOW_POLICY);
                })
        .Expect(IDD_SERVER_OPERATION,
                [](NxDialogDriver &d) { NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); }); });
  }
  // The pixels shown of a box of the grid.
  static std::vector<COLORREF> Box(CInstallTargetsDlg *dlg, int row, int column)
  {
    CPoint c = CellPoint(dlg, row, column);
    return NxUiDriver::ShownPixels(dlg->m_grid, CRect(c.x - 5, c.y - 5, c.x + 5, c.y + 5));
  }
  static std::vector<std::string> TargetNames(NxSet *request)
  {
    std::vector<std::string> out;
    NxSet *targets = request->Find(NxAtom("body"))->Find(NxAtom("targets"));
    for (int i = 0; targets && i < targets->Count(); ++i)
      out.push_back(targets->ValueAt(i)->Name().Text());
    return out;
  }
};

// Every click, Clear All and Select All shows at once what will be done.
TEST_F(InstallTargets, TheGridShowsEveryChangeAtOnce)
{
  NxDialogScript script;
  script.Expect(IDD_INSTALL_TARGETS, [&](NxDialogDriver &d) {
    auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
    NxUiDriver ui(d.Window());
    ASSERT_EQ(Cells(dlg), (Rows{{"corp-gw", {1, -1, -1}},
                                {"bw-gw", {-1, 1, -1}},
                                {"bw-gw2", {-1, 1, -1}},
                                {"web-srv", {1, -1, -1}}}));
    EXPECT_TRUE(NxUiDriver::ShowsLatest(dlg->m_grid));
    std::vector<COLORREF> ticked = Box(dlg, 0, 1);
    ASSERT_FALSE(ticked.empty());

    ui.Click(IDC_CLEAR_ALL);
    EXPECT_EQ(Cells(dlg), (Rows{{"corp-gw", {0, -1, -1}},
                                {"bw-gw", {-1, 0, -1}},
                                {"bw-gw2", {-1, 0, -1}},
                                {"web-srv", {0, -1, -1}}}));
    EXPECT_TRUE(NxUiDriver::ShowsLatest(dlg->m_grid)) << "Clear All left boxes drawn ticked";
    std::vector<COLORREF> clear = Box(dlg, 0, 1);
    EXPECT_NE(clear, ticked);
    EXPECT_EQ(Box(dlg, 1, 2), clear);
    EXPECT_EQ(Box(dlg, 3, 1), clear);

    // A click on bw-gw's Bandwidth box ticks it, on screen too.
    ui.Click(dlg->m_grid, CellPoint(dlg, 1, 2));
    EXPECT_EQ(Cells(dlg)[1].second, (std::vector<int>{-1, 1, -1}));
    EXPECT_TRUE(NxUiDriver::ShowsLatest(dlg->m_grid)) << "the click changed nothing on screen";
    EXPECT_EQ(Box(dlg, 1, 2), ticked);
    EXPECT_EQ(Box(dlg, 2, 2), clear);
    // Again: unticked.
    ui.Click(dlg->m_grid, CellPoint(dlg, 1, 2));
    EXPECT_EQ(Cells(dlg)[1].second, (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(Box(dlg, 1, 2), clear);

    ui.Click(IDC_SELECT_ALL);
    EXPECT_EQ(Cells(dlg)[2].second, (std::vector<int>{-1, 1, -1}));
    EXPECT_TRUE(NxUiDriver::ShowsLatest(dlg->m_grid));
    EXPECT_EQ(Box(dlg, 2, 2), ticked);
    EXPECT_EQ(Box(dlg, 3, 1), ticked);
    ui.Click(IDCANCEL);
  });
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(kUninstall));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(RequestCount("do-command"), 0u);
}

// Select All is offered only while a box is clear and Clear All only while
// one is ticked: a button that would change nothing is greyed, and comes
// back as soon as a click, the space bar or the other button gives it work.
TEST_F(InstallTargets, SelectAllAndClearAllAreGreyWhenTheyHaveNothingToDo)
{
  NxDialogScript script;
  script.Expect(IDD_INSTALL_TARGETS, [&](NxDialogDriver &d) {
    auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
    NxUiDriver ui(d.Window());
    // Everything is ticked when the dialog opens.
    EXPECT_FALSE(ui.Enabled(IDC_SELECT_ALL));
    EXPECT_TRUE(ui.Enabled(IDC_CLEAR_ALL));
    // A press on the greyed button changes nothing.
    ui.Click(IDC_SELECT_ALL);
    EXPECT_EQ(Cells(dlg)[0].second, (std::vector<int>{1, -1, -1}));

    // One box unticked: both have work.
    ui.Click(dlg->m_grid, CellPoint(dlg, 1, 2));
    EXPECT_EQ(Cells(dlg)[1].second, (std::vector<int>{-1, 0, -1}));
    EXPECT_TRUE(ui.Enabled(IDC_SELECT_ALL));
    EXPECT_TRUE(ui.Enabled(IDC_CLEAR_ALL));

    ui.Click(IDC_CLEAR_ALL);
    EXPECT_EQ(Cells(dlg)[3].second, (std::vector<int>{0, -1, -1}));
    EXPECT_TRUE(ui.Enabled(IDC_SELECT_ALL));
    EXPECT_FALSE(ui.Enabled(IDC_CLEAR_ALL));
    EXPECT_TRUE(NxUiDriver::ShowsLatest(d.Window())) << "the buttons' new states are not drawn";

    // The space bar ticks the selected row's boxes: Clear All is back. The
    // row is selected by a click on its name.
    CRect name;
    dlg->m_grid->GetSubItemRect(3, 0, LVIR_BOUNDS, name);
    ui.Click(dlg->m_grid, CPoint(name.left + 30, (name.top + name.bottom) / 2));
    ASSERT_EQ(dlg->m_grid->GetFirstSelectedItem(), dlg->m_grid->Row(3));
    ui.Key(VK_SPACE);
    EXPECT_EQ(Cells(dlg)[3].second, (std::vector<int>{1, -1, -1}));
    EXPECT_TRUE(ui.Enabled(IDC_CLEAR_ALL));
    EXPECT_TRUE(ui.Enabled(IDC_SELECT_ALL));

    ui.Click(IDC_SELECT_ALL);
    EXPECT_EQ(Cells(dlg), (Rows{{"corp-gw", {1, -1, -1}},
                                {"bw-gw", {-1, 1, -1}},
                                {"bw-gw2", {-1, 1, -1}},
                                {"web-srv", {1, -1, -1}}}));
    EXPECT_FALSE(ui.Enabled(IDC_SELECT_ALL));
    EXPECT_TRUE(ui.Enabled(IDC_CLEAR_ALL));
    ui.Click(IDCANCEL);
  });
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(kUninstall));
  EXPECT_EQ(script.Remaining(), 0u);
}

// Each row shows its object's symbol and name; the selected row keeps both,
// highlighted, rather than losing its name.
TEST_F(InstallTargets, EveryRowShowsItsSymbolAndNameTheSelectedOneHighlighted)
{
  NxDialogScript script;
  script.Expect(IDD_INSTALL_TARGETS, [&](NxDialogDriver &d) {
    auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
    NxUiDriver ui(d.Window());
    ui.Click(dlg->m_grid, CellPoint(dlg, 2, 0));
    ASSERT_EQ(dlg->m_grid->GetFirstSelectedItem(), dlg->m_grid->Row(2));
    // Colours shown in a part of a row's name cell.
    auto colours = [&](int row, int from, int to) {
      CRect cell;
      dlg->m_grid->GetSubItemRect(row, 0, LVIR_BOUNDS, cell);
      std::vector<COLORREF> px =
          NxUiDriver::ShownPixels(dlg->m_grid, CRect(cell.left + from, cell.top + 2, cell.left + to, cell.bottom - 2));
      std::sort(px.begin(), px.end());
      px.erase(std::unique(px.begin(), px.end()), px.end());
      return px;
    };
    for (int row = 0; row < 4; ++row) {
      SCOPED_TRACE(dlg->m_grid->Row(row)->GetText());
      EXPECT_GT(colours(row, 2, 20).size(), 1u) << "no symbol shown";
      EXPECT_GT(colours(row, 24, 60).size(), 1u) << "no name shown";
    }
    std::vector<COLORREF> selected = colours(2, 24, 60);
    EXPECT_NE(std::find(selected.begin(), selected.end(), GetSysColor(COLOR_HIGHLIGHT)), selected.end())
        << "the selected row is not highlighted";
    ui.Click(IDCANCEL);
  });
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(kUninstall));
}

// The person clears every box and ticks only bw-gw2 and web-srv: the
// requests go to those two, nowhere else.
TEST_F(InstallTargets, TheInstallGoesOnlyToTheTickedTargets)
{
  ASSERT_EQ("ok", server->Command("operation subject=install-filter end=control"));
  ASSERT_EQ("ok", server->Command("operation subject=do-command end=control"));
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_INSTALL_TARGETS,
              [&](NxDialogDriver &d) {
                auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
                NxUiDriver ui(d.Window());
                ui.Click(IDC_CLEAR_ALL);
                ui.Click(dlg->m_grid, CellPoint(dlg, 2, 2));  // bw-gw2, Bandwidth
                ui.Click(dlg->m_grid, CellPoint(dlg, 3, 1));  // web-srv, Security
                EXPECT_TRUE(NxUiDriver::ShowsLatest(dlg->m_grid));
                ui.Click(IDOK);
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        NxUiDriver::Settle();
        EXPECT_EQ("ok 2", server->Command("opend"));
        NxUiDriver::SettleUntil([&] { return g_installPending == 0; });
        NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
      });
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(kInstall));
  std::vector<NxSet *> security = Requests("install-filter");
  ASSERT_EQ(1u, security.size());
  EXPECT_EQ(TargetNames(security[0]), std::vector<std::string>{"web-srv"});
  std::vector<NxSet *> commands = Requests("do-command");
  ASSERT_EQ(1u, commands.size());
  std::vector<std::string> words = Words(commands[0]);
  ASSERT_FALSE(words.empty());
  EXPECT_EQ(words.back(), "bw-gw2");
  for (NxSet *s : security)
    nxset_release(s);
  for (NxSet *s : commands)
    nxset_release(s);
}

// A policy installed on the test server is then listed by File > Installed
// Policies with its target, name, time and status; uninstalling takes it
// off the list again.
TEST_F(InstallTargets, AnInstalledPolicyIsListedAfterwards)
{
  auto installVia = [&](UINT command) {
    NxDialogScript script;
    // Only an install warns about the policy first.
    if (command == kInstall)
      script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
    script.Expect(IDD_INSTALL_TARGETS,
                [&](NxDialogDriver &d) { OkCorpGwSecurityAlone(d); })
        .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
          NxUiDriver::SettleUntil([&] { return g_installPending == 0; });
          NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
        });
    NxUiDriver ui(Frame());
    ASSERT_TRUE(ui.PickMenu(command));
    EXPECT_EQ(script.Remaining(), 0u);
  };
  auto listed = [&]() {
    std::vector<std::vector<std::string>> rows;
    NxDialogScript script;
    script.Expect(IDD_INSTALLED_POLICIES, [&](NxDialogDriver &d) {
      auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_INSTALLED_LIST));
      for (int i = 0; list && i < list->GetItemCount(); ++i) {
        std::vector<std::string> row;
        for (int column = 0; column < 4; ++column)
          row.push_back(list->GetItemText(i, column).GetString());
        rows.push_back(row);
      }
      NxUiDriver(d.Window()).Click(IDCANCEL);
    });
    NxUiDriver ui(Frame());
    EXPECT_TRUE(ui.PickMenu(kInstalledPolicies));
    EXPECT_EQ(script.Remaining(), 0u);
    return rows;
  };
  EXPECT_TRUE(listed().empty()) << "nothing is installed yet";
  installVia(kInstall);
  std::vector<std::vector<std::string>> rows = listed();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "corp-gw");
  EXPECT_EQ(rows[0][1], std::string(app->GetRulesDoc()->GetSelectedRuleBaseName(0).GetString()));
  EXPECT_FALSE(rows[0][2].empty()) << "the install time";
  EXPECT_EQ(rows[0][3], "Installed");

  installVia(kUninstall);
  EXPECT_TRUE(listed().empty()) << "uninstalled";
}

// The policy just installed is shown from File > Installed Policies: the
// server tells which policy each module holds and the operation window
// ends by itself, leaving the installed rule base on the screen.
TEST_F(InstallTargets, AnInstalledPolicyIsShownFromTheList)
{
  ASSERT_NO_FATAL_FAILURE(InstallOnCorpGwSecurityAlone());
  const std::string policy = app->GetRulesDoc()->GetSelectedRuleBaseName(0).GetString();
  bool ended = false;
  {
    NxDialogScript script;
    script
        .Expect(IDD_INSTALLED_POLICIES,
                [&](NxDialogDriver &d) {
                  auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_INSTALLED_LIST));
                  ASSERT_TRUE(list);
                  ASSERT_EQ(list->GetItemCount(), 1);
                  d.ClickListItem(IDC_INSTALLED_LIST, 0);
                  d.Click(IDC_SHOW_POLICY);
                })
        .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
          ended = NxUiDriver::SettleUntil([&] { return d.Dialog()->IsEnded(); });
        });
    NxUiDriver ui(Frame());
    ASSERT_TRUE(ui.PickMenu(kInstalledPolicies));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_TRUE(ended) << "the status request was never answered";
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown().front().text;
  EXPECT_TRUE(app->GetRulesDoc()->IsShowingInstalledPolicy());
  EXPECT_EQ(std::string(app->GetRulesDoc()->GetSelectedRuleBaseName(0).GetString()),
            policy + " (installed on corp-gw)");
}

// Show Policy whose installed rule base the server refuses: one box names
// the command and gives the reason, and the editor's own policy is in
// front again.
TEST_F(InstallTargets, ARefusedInstalledPolicyIsSaidAndTheOwnPolicyStays)
{
  ASSERT_NO_FATAL_FAILURE(InstallOnCorpGwSecurityAlone());
  const std::string policy = app->GetRulesDoc()->GetSelectedRuleBaseName(0).GetString();
  ASSERT_EQ("ok", server->Command("rule subject=load-installed-rulebase status=error code=7 "
                                  "errtext=rule%20base%20busy"));
  boxes.Clear();
  boxes.Answer(IDOK);
  NxDialogScript script;
  ExpectShowFirstInstalled(script);
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstalledPolicies));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(RequestCount("load-installed-rulebase"), 1u);
  std::vector<std::string> texts;
  for (auto &b : boxes.Shown())
    texts.push_back(b.text);
  EXPECT_EQ(texts, std::vector<std::string>{"Show Policy was refused by the server:\n\nrule base busy"});
  EXPECT_FALSE(app->GetRulesDoc()->IsShowingInstalledPolicy());
  EXPECT_EQ(std::string(app->GetRulesDoc()->GetSelectedRuleBaseName(0).GetString()), policy);
}

// Show Policy whose requests the server answers late, each past its
// time-out: what is said is that no answer came, never that the server
// holds no objects for the target (it holds them, and they come later);
// the editor's own policy is in front again, and the late answers change
// nothing of it.
TEST_F(InstallTargets, AnInstalledPolicyAnsweredLateIsNotSaidToHaveNoObjects)
{
  ASSERT_NO_FATAL_FAILURE(InstallOnCorpGwSecurityAlone());
  const std::string policy = app->GetRulesDoc()->GetSelectedRuleBaseName(0).GetString();
  for (const char *late : {"load-target-objects"}) {
    SCOPED_TRACE(late);
    ASSERT_EQ("ok", server->Command("clear-rules"));
    ASSERT_EQ("ok", server->Command(std::string("rule subject=") + late + " mode=hold"));
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    TimeOutEachRequestOnceHeld(app->GetSessionPtr(), late);
    {
      NxDialogScript script;
      ExpectShowFirstInstalled(script);
      ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstalledPolicies));
      script.DropRemaining();
    }
    NxSetIdleHandler(nullptr);
    ASSERT_EQ("ok", server->Command("release"));
    NxUiDriver::SettleUntil([&] { return false; }, 300);
    std::vector<std::string> texts;
    for (auto &b : boxes.Shown())
      texts.push_back(b.text);
    std::string all;
    for (const std::string &t : texts)
      all += t + "\n--\n";
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "Can't load installed Policy (No Objects)"), texts.end())
        << all;
    EXPECT_NE(std::find(texts.begin(), texts.end(), "No response from server!"), texts.end()) << all;
    EXPECT_FALSE(app->GetRulesDoc()->IsShowingInstalledPolicy());
    EXPECT_EQ(std::string(app->GetRulesDoc()->GetSelectedRuleBaseName(0).GetString()), policy);
  }
}

// Install Database: the check list shows its ticks as they change, and the
// database goes only to the ticked targets.
TEST_F(InstallTargets, TheDatabaseListShowsItsTicksAndSendsOnlyThem)
{
  ASSERT_EQ("ok", server->Command("operation subject=database-download end=control"));
  NxDialogScript script;
  script
      .Expect(IDD_INSTALL_TARGET_LIST,
              [&](NxDialogDriver &d) {
                auto *dlg = static_cast<CInstallTargetListDlg *>(d.Dialog());
                NxUiDriver ui(d.Window());
                CWnd *list = ui.Item(IDC_TARGET_LIST);
                ASSERT_EQ(dlg->List().GetCount(), 4);
                for (int i = 0; i < 4; ++i)
                  EXPECT_EQ(dlg->List().GetCheck(i), 1) << i;
                EXPECT_TRUE(NxUiDriver::ShowsLatest(list));
                ui.Click(IDC_TARGET_CLEAR);
                for (int i = 0; i < 4; ++i)
                  EXPECT_EQ(dlg->List().GetCheck(i), 0) << i;
                EXPECT_TRUE(NxUiDriver::ShowsLatest(list)) << "Clear left ticks drawn";
                // A click on the box of bw-gw (row 1) ticks it.
                CRect r;
                dlg->List().GetItemRect(1, &r);
                ui.Click(list, CPoint(r.left + 8, (r.top + r.bottom) / 2));
                EXPECT_EQ(dlg->List().GetCheck(1), 1);
                EXPECT_TRUE(NxUiDriver::ShowsLatest(list));
                ui.Click(IDOK);
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        EXPECT_EQ("ok 1", server->Command("opend"));
        NxUiDriver::SettleUntil([&] { return d.Text(IDC_OPERATION_BUTTON) == "&Close"; });
        NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
      });
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(kInstallDatabase));
  std::vector<NxSet *> downloads = Requests("database-download");
  ASSERT_EQ(1u, downloads.size());
  EXPECT_EQ(TargetNames(downloads[0]), std::vector<std::string>{"bw-gw"});
  for (NxSet *s : downloads)
    nxset_release(s);
}

// A stopped server answers neither the install nor the abort the editor
// sends for it: nobody knows whether the server will do it when it goes on,
// so the report says neither that the policy was installed nor that it was
// not, but that the server did not answer and where to see what it holds.
// The abort goes out behind the unanswered request without a wait of its
// own: one "No response from server!" for the command. Uninstall alike.
TEST_F(InstallTargets, AnInstallTheServerNeverAnswersIsAbortedAndItsOutcomeIsNotKnown)
{
  struct Case {
    UINT command;
    const char *subject;
    const char *report;
  } cases[] = {
      {kInstall, "install-filter",
       "No answer from the server: the Security policy on corp-gw may still be installed. File > Installed "
       "Policies shows what the server holds.\r\n"},
      {kUninstall, "uninstall-filter",
       "No answer from the server: the Security policy on corp-gw may still be uninstalled. File > Installed "
       "Policies shows what the server holds.\r\n"},
      {kInstallDatabase, "database-download", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subject);
    ASSERT_EQ("ok", server->Command("clear-requests"));
    ASSERT_EQ("ok", server->Command(std::string("rule subject=") + c.subject + " mode=none"));
    ASSERT_EQ("ok", server->Command("rule subject=abort-command mode=none"));
    boxes.Clear();
    boxes.Answer(IDOK);
    std::string report, button;
    NxDialogScript script;
    if (c.command == kInstall)
      script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
    if (c.command == kInstallDatabase)
      script.Expect(IDD_INSTALL_TARGET_LIST, [&](NxDialogDriver &d) {
        NxUiDriver ui(d.Window());
        ui.Click(IDC_TARGET_CLEAR);
        CRect r;
        static_cast<CInstallTargetListDlg *>(d.Dialog())->List().GetItemRect(0, &r);
        ui.Click(ui.Item(IDC_TARGET_LIST), CPoint(r.left + 8, (r.top + r.bottom) / 2));  // corp-gw
        TimeRunsUntilBoxes(1);
        ui.Click(IDOK);
      });
    else
      script.Expect(IDD_INSTALL_TARGETS,
                    [&](NxDialogDriver &d) { OkCorpGwSecurityAlone(d, [&] { TimeRunsUntilBoxes(1); }); });
    script
        .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
          NxUiDriver::SettleUntil([&] { return boxes.Shown().size() == 1 && g_installPending == 0; });
          NxUiDriver::Settle();
          report = static_cast<COperationReportDlg *>(d.Dialog())->m_reportText.GetString();
          button = d.Text(IDC_OPERATION_BUTTON).GetString();
          NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
        });
    NxUiDriver ui(Frame());
    ASSERT_TRUE(ui.PickMenu(c.command));
    NxSetIdleHandler(nullptr);
    EXPECT_EQ(script.Remaining(), 0u);
    // The request's own time-out, and no second one for the abort.
    EXPECT_EQ(BoxTexts(), (std::vector<std::string>{kServerSilent}));
    if (c.report)
      EXPECT_EQ(report, c.report);
    EXPECT_NE(report.find("No answer from the server"), std::string::npos) << report;
    EXPECT_EQ(report.find("Not "), std::string::npos) << report;
    EXPECT_EQ(button, "&Close") << "nothing is left running to abort";
    std::vector<NxSet *> sent = Requests(c.subject);
    std::vector<NxSet *> aborts = Requests("abort-command");
    ASSERT_EQ(sent.size(), 1u);
    ASSERT_EQ(aborts.size(), 1u) << "the abort the report's Abort would send";
    EXPECT_EQ(atoi(GetAttrString(aborts[0]->Find(NxAtom("body")), NxAtom("seq"))), Seq(sent[0]));
    for (NxSet *r : sent)
      nxset_release(r);
    for (NxSet *r : aborts)
      nxset_release(r);
  }
}

// The server stops while the install is sent (as SIGSTOP stops it), so the
// install and its abort go unanswered; when it goes on it installs the
// policy after all: the report, still open, says so once it hears the end.
TEST_F(InstallTargets, AStoppedServerThatGoesOnAndInstallsIsHeardLate)
{
  boxes.Answer(IDOK);
  std::string given, heard;
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_INSTALL_TARGETS,
              [&](NxDialogDriver &d) {
                OkCorpGwSecurityAlone(d, [&] {
                  server->Pause();
                  TimeRunsUntilBoxes(1);
                });
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        auto *dlg = static_cast<COperationReportDlg *>(d.Dialog());
        NxUiDriver::SettleUntil([&] { return boxes.Shown().size() == 1 && g_installPending == 0; });
        NxUiDriver::Settle();
        given = dlg->m_reportText.GetString();
        server->Resume();
        NxUiDriver::SettleUntil(
            [&] { return std::string(dlg->m_reportText.GetString()).find("completed") != std::string::npos; });
        heard = dlg->m_reportText.GetString();
        NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
      });
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(kInstall));
  server->Resume();
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
  const std::string unknown = "No answer from the server: the Security policy on corp-gw may still be installed. "
                              "File > Installed Policies shows what the server holds.\r\n";
  EXPECT_EQ(given, unknown);
  const std::string policy = app->GetRulesDoc()->GetSelectedRuleBaseName(0).GetString();
  EXPECT_EQ(heard, unknown + "Installing policy " + policy + " on corp-gw\r\nOperation completed.\r\n");
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kServerSilent}) << "one for the command, none for its abort";
}

// The server does not answer the install within the time-out but takes the
// abort sent for it: the taking says no more than the silence did, so the
// report says at once that nobody knows whether the policy was installed,
// with nothing left to abort. Once the server says the operation was
// aborted, the policy is known not to be installed, and the report says so.
TEST_F(InstallTargets, AnUnansweredInstallIsNotInstalledOnlyOnceTheServerConfirmsItsAbort)
{
  ASSERT_EQ("ok", server->Command("rule subject=install-filter mode=none"));
  boxes.Answer(IDOK);
  std::string before, after, buttonBefore, buttonAfter;
  int pendingBefore = -1;
  size_t abortsBefore = 0;
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_INSTALL_TARGETS,
              [&](NxDialogDriver &d) { OkCorpGwSecurityAlone(d, [&] { TimeRunsUntilBoxes(1); }); })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        auto *dlg = static_cast<COperationReportDlg *>(d.Dialog());
        NxUiDriver::SettleUntil([&] { return boxes.Shown().size() == 1; });
        NxUiDriver::Settle();
        abortsBefore = RequestCount("abort-command");
        pendingBefore = g_installPending;
        before = dlg->m_reportText.GetString();
        buttonBefore = d.Text(IDC_OPERATION_BUTTON).GetString();
        ASSERT_EQ("ok", server->Command("notify subject=operation-aborted"));
        NxUiDriver::SettleUntil([&] { return std::string(dlg->m_reportText.GetString()) != before; });
        after = dlg->m_reportText.GetString();
        buttonAfter = d.Text(IDC_OPERATION_BUTTON).GetString();
        NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
      });
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(kInstall));
  NxSetIdleHandler(nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{kServerSilent});
  EXPECT_EQ(abortsBefore, 1u);
  EXPECT_EQ(pendingBefore, 0) << "nothing is left running to abort";
  const std::string unknown = "No answer from the server: the Security policy on corp-gw may still be installed. "
                              "File > Installed Policies shows what the server holds.\r\n";
  EXPECT_EQ(before, unknown);
  EXPECT_EQ(buttonBefore, "&Close");
  EXPECT_EQ(after, unknown + "Not installed: Security policy on corp-gw.\r\n");
  EXPECT_EQ(buttonAfter, "&Close");
  EXPECT_EQ(RequestCount("abort-command"), 1u) << "Close aborts nothing that was aborted already";
}

// A hold on "install-filter" alone: the request waits past its time-out,
// the abort sent for it is acknowledged, and the server's answer comes only
// later. The report says at once that nobody knows whether the policy was
// installed, never that it was or was not; Close sends no second abort.
// When the held answer is a refusal, the report, still open, gives the
// server's reason and says the policy was not installed; when it is an
// acceptance, the operation's end is still to come and the report stays.
TEST_F(InstallTargets, AHeldInstallIsOfUnknownOutcomeUntilItsLateAnswer)
{
  struct Case {
    const char *rule;
    const char *late;  // what the report adds once the held answer came
  } cases[] = {
      {"rule subject=install-filter mode=hold", ""},
      {"rule subject=install-filter mode=hold status=error code=9 errtext=corp-gw%20is%20being%20installed%20by%20"
       "another%20administrator",
       "corp-gw is being installed by another administrator\r\nNot installed: Security policy on corp-gw.\r\n"},
  };
  const std::string unknown = "No answer from the server: the Security policy on corp-gw may still be installed. "
                              "File > Installed Policies shows what the server holds.\r\n";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.rule);
    ASSERT_EQ("ok", server->Command("clear-requests"));
    ASSERT_EQ("ok", server->Command(c.rule));
    boxes.Clear();
    boxes.Answer(IDOK);
    std::string given, button, heard;
    NxDialogScript script;
    script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
        .Expect(IDD_INSTALL_TARGETS,
                [&](NxDialogDriver &d) { OkCorpGwSecurityAlone(d, [&] { TimeRunsUntilBoxes(1); }); })
        .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
          auto *dlg = static_cast<COperationReportDlg *>(d.Dialog());
          NxUiDriver::SettleUntil([&] { return boxes.Shown().size() == 1 && g_installPending == 0; });
          NxUiDriver::Settle();
          NxSetIdleHandler(nullptr);
          given = dlg->m_reportText.GetString();
          button = d.Text(IDC_OPERATION_BUTTON).GetString();
          ASSERT_EQ("ok", server->Command("release"));
          // The report follows the request until its answer has come.
          NxUiDriver::SettleUntil([&] { return !GetSession()->FollowsLateReply(dlg); });
          NxUiDriver::Settle();
          heard = dlg->m_reportText.GetString();
          NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
        });
    NxUiDriver ui(Frame());
    ASSERT_TRUE(ui.PickMenu(kInstall));
    NxSetIdleHandler(nullptr);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(BoxTexts(), std::vector<std::string>{kServerSilent});
    EXPECT_EQ(given, unknown);
    EXPECT_EQ(button, "&Close");
    EXPECT_EQ(heard, unknown + c.late);
    EXPECT_EQ(RequestCount("abort-command"), 1u) << "one abort, none at Close";
  }
}

// Users > Install... to a gateway, the border router and a host, the
// router's password prompt cancelled: the database goes to the other two,
// and the report that follows the router names it as not installed.
TEST_F(InstallTargets, ARouterLeftOutOfTheUserDatabaseInstallIsNamedInTheReport)
{
  ASSERT_EQ("ok", server->Command("clear-rules"));
  ASSERT_EQ("ok", server->Command("rule subject=get-candidates count=-1 body=(body :candidates (c : (corp-gw :type "
                                  "(gateway)) : (edge-rtr :type (router)) : (web-srv :type (host))))"));
  std::vector<std::string> reports;
  auto readReport = [&](NxDialogDriver &d) {
    NxUiDriver::SettleUntil([&] { return d.Text(IDC_OPERATION_BUTTON) == "&Close"; });
    reports.push_back(static_cast<COperationReportDlg *>(d.Dialog())->m_reportText.GetString());
    NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
  };
  std::vector<int> ticks;
  NxDialogScript script;
  script
      .Expect(IDD_ADD_OBJECT,
              [](NxDialogDriver &d) {
                NxUiDriver ui(d.Window());
                ui.Click(ID_USERS_INSTALL);
                ui.Click(IDOK);
              })
      .Expect(IDD_INSTALL_TARGET_LIST,
              [&](NxDialogDriver &d) {
                auto *dlg = static_cast<CInstallTargetListDlg *>(d.Dialog());
                for (int i = 0; i < dlg->List().GetCount(); ++i)
                  ticks.push_back(dlg->List().GetCheck(i));
                NxUiDriver(d.Window()).Click(IDOK);
              })
      .Expect(IDD_OPERATION_REPORT, readReport)
      .Expect(IDD_CISCO_PASSWORDS, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDCANCEL); })
      .Expect(IDD_OPERATION_REPORT, readReport);
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(kManageUsers));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(ticks, (std::vector<int>{1, 1, 1}));
  ASSERT_EQ(reports.size(), 2u);
  EXPECT_EQ(reports[0], "Installing the user database on corp-gw\r\nOperation completed.\r\n");
  EXPECT_EQ(reports[1], "Installing the user database on web-srv\r\nNot installed: User database on edge-rtr.\r\n");
  std::vector<NxSet *> downloads = Requests("database-download");
  ASSERT_EQ(downloads.size(), 2u);
  EXPECT_EQ(TargetNames(downloads[0]), std::vector<std::string>{"corp-gw"});
  EXPECT_EQ(TargetNames(downloads[1]), std::vector<std::string>{"web-srv"});
  for (NxSet *s : downloads)
    nxset_release(s);
}

// A close row's name, read off its server rule: "rule subject=do-command
// skip=1 mode=close" is DoCommandAfter1. Its printed form is the rule.
std::string CutRowName(const char *rule)
{
  const std::string text = rule;
  std::string name;
  const size_t subject = text.find("subject=");
  bool upper = true;
  for (size_t i = subject + 8; subject != std::string::npos && i < text.size() && text[i] != ' '; ++i) {
    if (!std::isalnum(static_cast<unsigned char>(text[i]))) {
      upper = true;
      continue;
    }
    name += upper ? char(std::toupper(static_cast<unsigned char>(text[i]))) : text[i];
    upper = false;
  }
  const size_t skip = text.find("skip=");
  if (skip != std::string::npos)
    name += "After" + text.substr(skip + 5, text.find(' ', skip) - skip - 5);
  return name;
}

// An install with the connection closed at each of its requests in turn:
// no question more, no later request sent; the report names what was not
// sent and the one request whose outcome is not known.
struct InstallCutRow {
  const char *rule;
  const char *notSent;  // null: every request went
  const char *unknown;
  size_t commands;  // do-commands sent
};
void PrintTo(const InstallCutRow &row, std::ostream *os) { *os << row.rule; }
class InstallCut : public InstallTargets, public ::testing::WithParamInterface<InstallCutRow> {};

TEST_P(InstallCut, SendsNothingMoreAndNamesTheRest)
{
  const InstallCutRow &row = GetParam();
  ASSERT_EQ("ok", server->Command(row.rule));
  boxes.Clear();
  boxes.AllowUnscriptedOk(true);
  std::string report;
  NxDialogScript script;
  script.Expect(IDD_POLICY_WARNING, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_INSTALL_TARGETS,
              [&](NxDialogDriver &d) {
                auto *dlg = static_cast<CInstallTargetsDlg *>(d.Dialog());
                NxUiDriver ui(d.Window());
                ui.Click(IDC_CLEAR_ALL);
                ui.Click(dlg->m_grid, CellPoint(dlg, 0, 1));  // corp-gw, Security
                ui.Click(dlg->m_grid, CellPoint(dlg, 1, 2));  // bw-gw, Bandwidth
                ui.Click(dlg->m_grid, CellPoint(dlg, 2, 2));  // bw-gw2, Bandwidth
                ui.Click(IDOK);
              })
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        NxUiDriver::SettleUntil([&] { return g_installPending == 0; });
        NxUiDriver::Settle();
        if (d.IsOpen())
          NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
      })
      // The close ended the report with the other windows: a report of its
      // own says what became of each batch before the program ends.
      .Expect(IDD_OPERATION_REPORT, [&](NxDialogDriver &d) {
        report = static_cast<COperationReportDlg *>(d.Dialog())->m_reportText.GetString();
        NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
      });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kInstall));
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u) << "no report on the screen after the close";
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Server is disconnected !"}) << "said once";
  EXPECT_EQ(RequestCount("do-command"), row.commands) << "sent after the close";
  if (row.notSent)
    EXPECT_NE(report.find(row.notSent), std::string::npos) << report;
  else
    EXPECT_EQ(report.find("Not installed"), std::string::npos) << report;
  EXPECT_NE(report.find(row.unknown), std::string::npos) << report;
  app->ExitInstance();
  app.reset();
  NxResetQueue();
}

INSTANTIATE_TEST_SUITE_P(
    AtEachRequest, InstallCut,
    ::testing::Values(InstallCutRow{"rule subject=install-filter mode=close",
                                    "Not installed: Bandwidth policy on bw-gw, bw-gw2.",
                                    "the Security policy on corp-gw may still be installed", 0},
                      InstallCutRow{"rule subject=do-command mode=close", "Not installed: Bandwidth policy on bw-gw2.",
                                    "the Bandwidth policy on bw-gw may still be installed", 1},
                      InstallCutRow{"rule subject=do-command skip=1 mode=close", nullptr,
                                    "the Bandwidth policy on bw-gw2 may still be installed", 2}),
    [](const ::testing::TestParamInfo<InstallCutRow> &info) { return CutRowName(info.param.rule); });

// Users > Install with the connection closed at each of its requests in
// turn: no password is asked after the close, nothing more is sent, and the
// cut request's report names the targets never sent apart from the one
// whose outcome is not known.
struct UsersCutRow {
  const char *rule;
  bool prompted;       // the router's prompt came before the close
  const char *notSent;
  const char *unknown;
  size_t downloads;
};
void PrintTo(const UsersCutRow &row, std::ostream *os) { *os << row.rule; }
class UsersInstallCut : public InstallTargets, public ::testing::WithParamInterface<UsersCutRow> {};

TEST_P(UsersInstallCut, AsksAndSendsNothingMore)
{
  const UsersCutRow &row = GetParam();
  ASSERT_EQ("ok", server->Command("clear-rules"));
  ASSERT_EQ("ok", server->Command("rule subject=get-candidates count=-1 body=(body :candidates (c : (corp-gw :type "
                                  "(gateway)) : (edge-rtr :type (router)) : (web-srv :type (host))))"));
  ASSERT_EQ("ok", server->Command(row.rule));
  boxes.Clear();
  boxes.AllowUnscriptedOk(true);
  std::vector<std::string> reports;
  auto readReport = [&](NxDialogDriver &d) {
    NxUiDriver::SettleUntil([&] { return !d.IsOpen() || d.Text(IDC_OPERATION_BUTTON) == "&Close"; });
    reports.push_back(static_cast<COperationReportDlg *>(d.Dialog())->m_reportText.GetString());
    if (d.IsOpen())
      NxUiDriver(d.Window()).Click(IDC_OPERATION_BUTTON);
  };
  NxDialogScript script;
  script
      .Expect(IDD_ADD_OBJECT,
              [](NxDialogDriver &d) {
                NxUiDriver ui(d.Window());
                ui.Click(ID_USERS_INSTALL);
                ui.Click(IDOK);
              })
      .Expect(IDD_INSTALL_TARGET_LIST, [&](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); })
      .Expect(IDD_OPERATION_REPORT, readReport);
  if (row.prompted)
    script.Expect(IDD_CISCO_PASSWORDS, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDCANCEL); })
        .Expect(IDD_OPERATION_REPORT, readReport);
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(kManageUsers));
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(BoxTexts(), std::vector<std::string>{"Server is disconnected !"}) << "said once";
  EXPECT_EQ(RequestCount("database-download"), row.downloads) << "sent after the close";
  ASSERT_FALSE(reports.empty());
  EXPECT_NE(reports.back().find(row.notSent), std::string::npos) << reports.back();
  EXPECT_NE(reports.back().find(row.unknown), std::string::npos) << reports.back();
  app->ExitInstance();
  app.reset();
  NxResetQueue();
}

INSTANTIATE_TEST_SUITE_P(
    AtEachRequest, UsersInstallCut,
    ::testing::Values(UsersCutRow{"rule subject=database-download mode=close", false,
                                  "Not installed: User database on edge-rtr, web-srv.",
                                  "the User database on corp-gw may still be installed", 1},
                      UsersCutRow{"rule subject=database-download skip=1 mode=close", true,
                                  "Not installed: User database on edge-rtr.",
                                  "the User database on web-srv may still be installed", 2}),
    [](const ::testing::TestParamInfo<UsersCutRow> &info) { return CutRowName(info.param.rule); });

}  // namespace
