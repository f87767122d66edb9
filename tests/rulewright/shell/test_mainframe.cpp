// The main frame on the bundled local policy: its panes, the update rules of
// its commands, its title, and the tab view with one tab per policy kind.
#include <gtest/gtest.h>

#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "common/nxobjstore.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/statushandler.h"
#include "platform/core/registry.h"
#include "platform/qt/print.h"
#include "platform/qt/winutil.h"
#include "platform/test/framedriver.h"
#include "platform/test/paintwatch.h"
#include "platform/test/layoutcheck.h"
#include "platform/test/uidriver.h"
#include "platform/test/windowshot.h"
#include "rules/rulesdoc.h"
#include "rules/accountunits.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/tabtitles.h"
#include "tests/support/filetext.h"

namespace {

void DeleteMachineValue(const char *path, const char *name)
{
  HKEY key = nullptr;
  ASSERT_EQ(ERROR_SUCCESS, RegOpenKeyEx(HKEY_LOCAL_MACHINE, path, 0, KEY_ALL_ACCESS, &key));
  EXPECT_EQ(ERROR_SUCCESS, RegDeleteValue(key, name));
  RegCloseKey(key);
}

class MainFrameTest : public AppFixture {
protected:
  void TearDown() override
  {
    CMainFrame::s_runUsersManager = nullptr;
    CMainFrame::s_runAccountUnitUsers = nullptr;
    AppFixture::TearDown();
  }
  void SetUp() override
  {
    AppFixture::SetUp();
    // Global mode reads the same policy under the "g" names.
    for (const char *name : {"objects.nxs", "setup.nxs", "encrypt.nxs", "users.nxs", "keys.nxs"})
      if (std::filesystem::exists(policy + "/" + name))
        std::filesystem::copy_file(policy + "/" + name, policy + "/g" + name);
  }
  CMainFrame *Frame() { return app->GetMainFrame(); }
  CNorvaneMainTabView *Tabs() { return dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()); }
  std::vector<std::string> TabTitles() { return MainTabTitles(); }
  // Starts on the local policy with only the given kinds available, as the
  // server's permission check leaves them.
  BOOL StartWithKinds(bool global, int security, int bandwidth, int compression)
  {
    app = std::make_unique<CRulewrightApp>();
    g_bSecurityPolicy = security;
    g_bBandwidthPolicy = bandwidth;
    g_bCompressionPolicy = compression;
    std::vector<std::string> words = {"connect", "*local", "admin", "", "--policy", policy};
    if (global)
      words.push_back("global");
    for (const std::string &w : words)
      app->m_args.emplace_back(w.c_str());
    return app->InitInstance();
  }
  std::vector<int> TabKinds()
  {
    std::vector<int> out;
    for (int i = 0; i < Tabs()->GetTabCount(); ++i)
      out.push_back(Tabs()->KindOfView(Tabs()->GetViewAt(i)));
    return out;
  }
};

TEST(AccessModeText, FirstMatchingRuleWins)
{
  struct {
    DWORD word;
    const char *text;
  } cases[] = {
      {0xFFFFFFFF, ""},          {0x80000000, ""},           {0x40000, "Read/Write"},   {0x40000 | 0x10, "Read/Write"},
      {0x400, "Rules Edit"},     {0x80, "Rules Edit"},       {0x2000 | 0x10, "Rules Edit"}, {0x10, "User Edit"},
      {0x10 | 0x1240, "User Edit"}, {0x1240, "Read Only"},   {0x200, "Read Only"},      {0x20, "00000020"},
      {0, "00000000"},           {0x1234000, "01234000"},
  };
  for (auto &c : cases)
    EXPECT_EQ(CMainFrame::AccessModeText(c.word), c.text) << std::hex << c.word;
}

TEST_F(MainFrameTest, PanesShowTheServerAndTheAccessOfTheStore)
{
  ASSERT_TRUE(StartLocal());
  CStatusBar &bar = Frame()->m_wndStatusBar;
  std::vector<UINT> ids;
  for (int i = 0; i < bar.GetCount(); ++i)
    ids.push_back(bar.GetItemID(i));
  EXPECT_EQ(ids, (std::vector<UINT>{ID_SEPARATOR, 59142, 59143, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                    ID_INDICATOR_SCRL}));
  NxFrameDriver driver(Frame());
  EXPECT_EQ(driver.PaneText(1), "*local");
  EXPECT_EQ(driver.PaneText(2), "") << "all bits of the local policy";
  app->GetStore()->SetPermissions(0x1240);
  EXPECT_EQ(driver.PaneText(2), "Read Only");
  app->GetStore()->SetPermissions(0x400);
  EXPECT_EQ(driver.PaneText(2), "Rules Edit");
  EXPECT_NE(0u, Frame()->m_wndToolBar.GetToolBarStyle() & TBSTYLE_FLAT);
  EXPECT_GT(Frame()->m_wndToolBar.GetCount(), 0);
}

TEST_F(MainFrameTest, UpdateRulesOfTheCommands)
{
  struct Case {
    const char *name;
    bool global = false, vlan = false, noBandwidth = false, targetStore = false, ldap = false, hosted = false;
    bool hooks = true;
    // 32830, 32831, 32961, 32818, 32903, 57665
    bool expect[6];
    // On the local policy itself, not as if logged in to a server.
    bool local = false;
  } cases[] = {
      // The status viewer and the monitor ask for their own login.
      {"local policy", false, false, false, false, false, false, true, {true, true, true, true, false, true}, true},
      {"local policy, LDAP", false, false, false, false, true, false, true, {true, true, true, true, true, true}, true},
      {"plain", false, false, false, false, false, false, true, {true, true, true, true, false, true}},
      {"global mode", true, false, false, false, false, false, true, {false, false, false, true, false, true}},
      {"NX1 VLAN", false, true, false, false, false, false, true, {true, false, true, true, false, true}},
      {"no bandwidth", false, false, true, false, false, false, true, {true, true, false, true, false, true}},
      {"target store", false, false, false, true, true, false, true, {true, true, true, false, false, true}},
      {"LDAP", false, false, false, false, true, false, true, {true, true, true, true, true, true}},
      // The users manager and the account-units dialog are the editor's own.
      {"LDAP, no hooks set before", false, false, false, false, true, false, false, {true, true, true, true, true, true}},
      {"hosted", false, false, false, false, false, true, true, {true, true, true, true, false, false}},
  };
  const UINT ids[] = {32830, 32831, 32961, 32818, 32903, ID_APP_EXIT};
  // No account-management program is configured: Users on account unit
  // follows the policy's LDAP setting alone.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.vlan) {
      ASSERT_TRUE(RegWriteStringHKLM("SOFTWARE\\Norvane\\NX1", "VLAN", ""));
    }
    // The bundled policy uses LDAP account management; the other cases turn it
    // off (a global editor reads the prefixed copy).
    const char *objects = c.global ? "gobjects.nxs" : "objects.nxs";
    if (c.ldap)
      Edit(objects, ":nxldap_UseLDAP (true)", ":nxldap_UseLDAP (TRUE)");
    else
      Edit(objects, ":nxldap_UseLDAP (true)", ":nxldap_UseLDAP (false)");
    if (c.hooks) {
      CMainFrame::s_runUsersManager = [] {};
      CMainFrame::s_runAccountUnitUsers = [] {};
    }
    ASSERT_TRUE(c.global ? StartLocal({"global"}) : StartLocal());
    if (c.noBandwidth)
      g_bBandwidthPolicy = 0;
    if (c.targetStore)
      app->PushTargetStore(new CNxObjectStore());
    if (c.hosted) {
      ASSERT_EQ(1u, Frame()->Bus().Answer(NX_CONTAINER_HELLO, "shell-1"));
    }
    // The other cases check the rules of a logged-in editor.
    if (!c.local)
      app->m_server = "mgmt";
    NxFrameDriver driver(Frame());
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(driver.UpdateState(ids[i]).enabled, c.expect[i]) << ids[i];
    CRect r;
    Frame()->GetWindowRect(&r);
    if (c.vlan) {
      EXPECT_EQ(r, CRect(100, 100, 480, 480));
      EXPECT_EQ(0u, Frame()->GetStyle() & (WS_THICKFRAME | WS_MAXIMIZEBOX));
    } else {
      EXPECT_NE(0u, Frame()->GetStyle() & WS_THICKFRAME);
    }
    if (c.global) {
      EXPECT_EQ(Frame()->GetTitle(), "Norvane Global Policy Editor");
    }
    // The help commands have no help system behind them.
    for (UINT help : {ID_HELP_FINDER, ID_HELP_INDEX, ID_HELP_USING, ID_HELP, ID_CONTEXT_HELP, ID_DEFAULT_HELP})
      EXPECT_FALSE(driver.UpdateState(help).enabled) << help;
    app.reset();
    CMainFrame::s_runUsersManager = nullptr;
    CMainFrame::s_runAccountUnitUsers = nullptr;
    g_bBandwidthPolicy = 1;
    if (c.vlan)
      DeleteMachineValue("SOFTWARE\\Norvane\\NX1", "VLAN");
    Edit(objects, c.ldap ? ":nxldap_UseLDAP (TRUE)" : ":nxldap_UseLDAP (false)", ":nxldap_UseLDAP (true)");
  }
}

// Users on account unit is offered, in the menu and on the tool bar, on a
// policy that keeps its users in LDAP; without the account-management
// program's three values it says so and opens nothing, with them it runs.
TEST_F(MainFrameTest, AccountUnitUsersSaysWhatIsMissingUntilTheAccountManagementValuesExist)
{
  int runs = 0;
  CMainFrame::s_runAccountUnitUsers = [&] { ++runs; };
  ASSERT_TRUE(StartLocal());
  // The command reaches the rule view first, which runs the installed dialog.
  RwSetAccountUnitUsersDialog([](CWnd *) { CMainFrame::s_runAccountUnitUsers(); });
  ShowMainFrame();
  NxUiDriver ui(Frame());
  const char *key = "SOFTWARE\\Norvane\\Account Management";
  const char *missing = "Can't find account-management configuration in registry.\n"
                        "Please re-install account-management software.";
  ASSERT_TRUE(RegWriteStringHKLM(key, "AppPath", "/opt/am"));
  ASSERT_TRUE(RegWriteStringHKLM(key, "JavaProg", "am.jar"));
  NxUiDriver::Settle();
  boxes.Answer(IDOK);
  EXPECT_TRUE(ui.PickMenu(32903)) << "offered in the menu";
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(boxes.Shown()[0].text, missing);
  boxes.Answer(IDOK);
  EXPECT_TRUE(ui.PressToolButton(32903)) << "offered on the tool bar";
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ(boxes.Shown()[1].text, missing);
  EXPECT_EQ(runs, 0);
  ASSERT_TRUE(RegWriteStringHKLM(key, "JavaArgs", "-x"));
  NxUiDriver::Settle();
  EXPECT_TRUE(ui.PickMenu(32903));
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(ui.PressToolButton(32903));
  EXPECT_EQ(runs, 2);
  EXPECT_EQ(2u, boxes.Shown().size());
}

// Locally Users opens its manager over the objects in memory: the objects
// file is the person's stored policy, which Save alone writes, so the
// changed objects stay to be saved and no file is written. The store's
// handler is the same before and during the manager.
TEST_F(MainFrameTest, LocallyTheUsersManagerWritesNothingAndKeepsTheStatusHandler)
{
  int runs = 0;
  CStatusHandler *during = nullptr;
  ASSERT_TRUE(StartLocal());
  CNxObjectStore *store = app->GetStore();
  CMainFrame::s_runUsersManager = [&] {
    ++runs;
    during = store->GetStatusHandler();
  };
  store->SetStatusHandler(nullptr);
  CStatusHandler *standard = store->GetStatusHandler();
  store->SetObjectsModified(1);
  const std::string objects = nxtest::FileText(policy + "/objects.nxs");
  NxFrameDriver driver(Frame());
  EXPECT_TRUE(driver.Command(32818));
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(during, standard);
  EXPECT_EQ(store->IsObjectsModified(), 1) << "the objects wait for Save";
  EXPECT_EQ(nxtest::FileText(policy + "/objects.nxs"), objects);
  EXPECT_FALSE(std::filesystem::exists(policy + "/objects.old")) << "the objects file was replaced";
  EXPECT_EQ(store->GetStatusHandler(), standard);
}

// Logged in, Users and the keys manager send the objects first: a progress
// window stands in for the handler the document installed and gives that
// very handler back, so later texts still reach the status bar. (Locally
// nothing is sent, and nothing stands in.)
class ServedMainFrameTest : public EditorServerFixture<MainFrameTest> {};

TEST_F(ServedMainFrameTest, UsersAndTheKeysManagerGiveTheInstalledStatusHandlerBack)
{
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  CNxObjectStore *store = app->GetStore();
  CStatusHandler *installed = store->GetStatusHandler();
  CStatusHandler *during = nullptr;
  CMainFrame::s_runUsersManager = [&] { during = store->GetStatusHandler(); };
  store->SetObjectsModified(1);
  NxFrameDriver driver(Frame());
  EXPECT_TRUE(driver.Command(32818));
  EXPECT_EQ(during, installed) << "the window is gone before the manager opens";
  EXPECT_EQ(store->GetStatusHandler(), installed);

  auto *view = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(view, nullptr);
  store->SetObjectsModified(1);
  NxDialogScript script;
  script.Expect(130, [](NxDialogDriver &d) { d.Click(IDOK); });
  view->OnCmdMsg(ID_MANAGE_KEYS, CN_COMMAND, nullptr, nullptr);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(store->GetStatusHandler(), installed);
  EXPECT_EQ(RequestCount("send-conf-objects"), 2u) << "the objects did not go first";
  installed->ShowStatus("Still shown");
  EXPECT_EQ(driver.PaneText(0), "Still shown");
}

// A rule added at the bottom of a rule base longer than the window is
// scrolled into view, by the menu and by the tool bar.
TEST_F(MainFrameTest, ARuleAddedAtTheBottomIsScrolledIntoView)
{
  ASSERT_TRUE(StartLocal());
  Frame()->ShowWindow(SW_SHOW);
  NxUiDriver ui(Frame());
  NxUiDriver::Settle();
  auto *view = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(view, nullptr);
  auto inSight = [&](int row) {
    CRect cell = view->GetCellRect(row, 0);
    CPoint scroll = view->GetScrollPosition();
    CRect client;
    view->GetClientRect(&client);
    return cell.top >= scroll.y && cell.bottom <= scroll.y + client.Height();
  };
  view->ScrollToPosition(CPoint(0, 0));
  for (int i = 0; i < 40; ++i) {
    ASSERT_TRUE(i % 2 ? ui.PressToolButton(ID_RULE_ADD_BOTTOM) : ui.PickMenu(ID_RULE_ADD_BOTTOM)) << i;
    NxUiDriver::Settle();
    int last = view->GetRuleCount() - 1;
    CRect cell = view->GetCellRect(last, 0), client;
    view->GetClientRect(&client);
    ASSERT_TRUE(inSight(last)) << "rule " << last + 1 << " after " << i + 1 << " additions: cell " << cell.top << "-"
                               << cell.bottom << ", scroll " << view->GetScrollPosition().y << ", height "
                               << client.Height();
  }
  CRect client;
  view->GetClientRect(&client);
  CRect last = view->GetCellRect(view->GetRuleCount() - 1, 0);
  EXPECT_GT(view->GetScrollPosition().y, 0)
      << "the rule base is longer than the window: " << client.Height() << " " << last.bottom;
}

// Print Setup gives the page settings (paper, orientation), not the print
// dialog again; what it chose holds for the next print.
TEST_F(MainFrameTest, PrintSetupGivesThePaperAndOrientation)
{
  ASSERT_TRUE(StartLocal());
  NxPageSetup before = NxGetPageSetup();
  NxUiDriver person(Frame());
  EXPECT_TRUE(person.MenuShows(ID_FILE_PRINT_SETUP).enabled);
  NxDialogScript script;
  script.Expect(NX_IDD_PRINTSETUP, [&](NxDialogDriver &d) {
    d.Select(NX_IDC_SETUP_PAPER, 1);
    d.Click(NX_IDC_SETUP_LANDSCAPE);
    d.Click(IDOK);
  });
  EXPECT_TRUE(person.PickMenu(ID_FILE_PRINT_SETUP));
  EXPECT_EQ(script.Remaining(), 0u);
  NxPageSetup chosen = NxGetPageSetup();
  NxSetPageSetup(before);
  EXPECT_EQ(chosen.paper, 1);
  EXPECT_TRUE(chosen.landscape);
}

// File > Print Setup: each paper size picked in the box reads whole there.
TEST_F(MainFrameTest, PrintSetupShowsEachPaperSizeWhole)
{
  ASSERT_TRUE(StartLocal());
  NxPageSetup before = NxGetPageSetup();
  NxUiDriver person(Frame());
  std::vector<std::string> faults, picked;
  NxDialogScript script;
  script.Expect(NX_IDD_PRINTSETUP, [&](NxDialogDriver &d) {
    NxUiDriver hands(d.Dialog());
    for (const std::string &fault : NxCheckShownComboTexts(d.Dialog()))
      faults.push_back("as opened: " + fault);
    for (int i = 0; i < NxPaperCount(); ++i) {
      EXPECT_TRUE(hands.PickComboItem(NX_IDC_SETUP_PAPER, NxPaperName(i)));
      picked.push_back(d.Text(NX_IDC_SETUP_PAPER).GetString());
      for (const std::string &fault : NxCheckShownComboTexts(d.Dialog()))
        faults.push_back(fault);
    }
    hands.Click(IDCANCEL);
  });
  EXPECT_TRUE(person.PickMenu(ID_FILE_PRINT_SETUP));
  EXPECT_EQ(script.Remaining(), 0u);
  NxSetPageSetup(before);
  EXPECT_EQ(faults, std::vector<std::string>{});
  ASSERT_EQ(int(picked.size()), NxPaperCount());
  for (int i = 0; i < NxPaperCount(); ++i)
    EXPECT_EQ(picked[size_t(i)], NxPaperName(i));
}

TEST_F(MainFrameTest, TabsPerAvailableKind)
{
  struct Case {
    const char *name;
    bool global;
    int security, bandwidth, compression;
    std::vector<std::string> titles;
    std::vector<int> kinds;
    int activeKind;
  } cases[] = {
      {"all kinds",
       false,
       1,
       1,
       1,
       {"Security Policy - Standard", "Address Translation - Standard", "Bandwidth Policy - Standard", "Compression Policy - Standard"},
       {0, 1, 2, 3},
       0},
      {"global mode: no address translation",
       true,
       1,
       0,
       0,
       {"Security Policy - Standard"},
       {0},
       0},
      {"global mode with bandwidth and compression",
       true,
       1,
       1,
       1,
       {"Security Policy - Standard", "Bandwidth Policy - Standard", "Compression Policy - Standard"},
       {0, 2, 3},
       0},
      {"bandwidth and compression only", false, 0, 1, 1, {"Bandwidth Policy - Standard", "Compression Policy - Standard"}, {2, 3}, 2},
      {"compression only", false, 0, 0, 1, {"Compression Policy - Standard"}, {3}, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(StartWithKinds(c.global, c.security, c.bandwidth, c.compression));
    CNorvaneMainTabView *tabs = Tabs();
    ASSERT_NE(nullptr, tabs);
    EXPECT_EQ(TabTitles(), c.titles);
    EXPECT_EQ(TabKinds(), c.kinds);
    EXPECT_EQ(app->GetActivePolicyKind(), c.activeKind);
    EXPECT_EQ(tabs->GetPolicyViewCount(), int(c.kinds.size())) << "each view made once";
    // The commands go to the first tab's rules view: the bandwidth tab's is
    // the grid beside its tree.
    CView *rules = tabs->GetViewAt(0);
    if (auto *bandwidth = dynamic_cast<CQDView *>(rules))
      rules = bandwidth->GetRulesView();
    EXPECT_EQ(Frame()->GetActiveView(), rules);
    EXPECT_TRUE(tabs->GetViewAt(0)->IsWindowVisible());
    for (int i = 1; i < tabs->GetTabCount(); ++i)
      EXPECT_FALSE(tabs->GetViewAt(i)->IsWindowVisible()) << i;
    // A second refresh puts nothing in twice.
    tabs->RefreshTabs();
    EXPECT_EQ(TabKinds(), c.kinds);
    app.reset();
  }
  g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
}

TEST_F(MainFrameTest, PickingTabsFollowsTheKindAndRenamesFollowTheRuleBases)
{
  ASSERT_TRUE(StartLocal());
  CNorvaneMainTabView *tabs = Tabs();
  ASSERT_EQ(4, tabs->GetTabCount());
  CTabCtrl &tc = tabs->GetTabCtrl();
  int updates = 0;
  struct Counter : CView {
    int *n;
    void OnDraw(CDC *) override {}
    void OnUpdate(CView *, LPARAM, CObject *) override { ++*n; }
  };
  // A user's pick of the compression tab: its view shows and the kind follows.
  tc.NxClickTab(3);
  EXPECT_EQ(app->GetActivePolicyKind(), 3);
  EXPECT_EQ(tabs->GetCurrentView(), tabs->GetViewAt(3));
  EXPECT_EQ(Frame()->GetActiveView(), tabs->GetViewAt(3));
  EXPECT_TRUE(tabs->GetViewAt(3)->IsWindowVisible());
  EXPECT_FALSE(tabs->GetViewAt(0)->IsWindowVisible());
  tc.NxClickTab(1);
  EXPECT_EQ(app->GetActivePolicyKind(), 1);
  // Selecting the selected tab again only makes its view active again.
  auto *extra = new Counter;
  extra->n = &updates;
  extra->m_bNxAutoDelete = FALSE;
  app->GetRulesDoc()->AddView(extra);
  app->SetActivePolicyKind(0);
  Frame()->SetActiveView(nullptr, FALSE);
  tabs->ActivateSelected();
  EXPECT_EQ(Frame()->GetActiveView(), tabs->GetViewAt(1));
  EXPECT_EQ(app->GetActivePolicyKind(), 0) << "the hook was not called";
  EXPECT_EQ(updates, 0);
  tc.NxClickTab(2);
  EXPECT_EQ(app->GetActivePolicyKind(), 2);
  EXPECT_EQ(updates, 1) << "the rows of the new tab are laid out again";
  app->GetRulesDoc()->RemoveView(extra);
  delete extra;

  // Renaming the selected security rule base renames both security tabs.
  app->GetRulesDoc()->SetSelectedRuleBaseName(0, "Branch");
  app->GetRulesDoc()->SetSelectedRuleBaseName(2, "Slim");
  tabs->RefreshTabs();
  EXPECT_EQ(TabTitles(), (std::vector<std::string>{"Security Policy - Branch", "Address Translation - Branch",
                                                    "Bandwidth Policy - Standard", "Compression Policy - Slim"}));
  int index = 0;
  EXPECT_EQ(tabs->FindViewByTitle("address translation - BRANCH", &index), tabs->GetViewAt(1));
  EXPECT_EQ(index, 1);
  EXPECT_EQ(tabs->FindViewByTitle("Nothing", &index), nullptr);
  EXPECT_EQ(index, -1);
  EXPECT_EQ(tabs->GetViewAt(4), nullptr);

  // The installed-policy viewer takes the bandwidth tab away; a refresh puts it back in its place, once.
  CView *bandwidth = tabs->GetViewAt(2);
  int icon = tabs->GetIconIndex(2);
  tabs->RemoveView(bandwidth);
  EXPECT_EQ(TabKinds(), (std::vector<int>{0, 1, 3}));
  EXPECT_EQ(tabs->GetActiveView(), tabs->GetViewAt(0)) << "tab 0 is selected and activated";
  app->GetRulesDoc()->SetShowingInstalledPolicy(TRUE);
  tabs->RefreshTabs();
  EXPECT_EQ(TabKinds(), (std::vector<int>{0, 1, 3}));
  app->GetRulesDoc()->SetShowingInstalledPolicy(FALSE);
  tabs->RefreshTabs();
  tabs->RefreshTabs();
  EXPECT_EQ(TabKinds(), (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(tabs->GetIconIndex(2), icon);

  // The views lie on the display rectangle, below the tab row.
  CRect display = tabs->GetDisplayRect(), r;
  tabs->GetViewAt(0)->GetWindowRect(&r);
  tabs->ScreenToClient(&r);
  EXPECT_EQ(display.left, 2 * GetSystemMetrics(SM_CXFRAME));
  EXPECT_GT(display.top, 0);
  EXPECT_EQ(r.Width(), display.Width());
  EXPECT_EQ(r.Height(), display.Height());

  // Removing the last tab leaves nothing selected and activates nothing.
  while (tabs->GetTabCount() > 1)
    tabs->RemoveViewAt(tabs->GetTabCount() - 1);
  CView *last = tabs->GetViewAt(0);
  app->SetActivePolicyKind(1);
  tabs->RemoveViewAt(0);
  EXPECT_EQ(tabs->GetTabCount(), 0);
  EXPECT_EQ(tabs->GetActiveView(), nullptr);
  EXPECT_EQ(tabs->GetCurrentView(), nullptr);
  EXPECT_NE(Frame()->GetActiveView(), last);
  EXPECT_EQ(app->GetActivePolicyKind(), 1);
  tabs->RemoveViewAt(0);  // nothing there: nothing happens
  EXPECT_EQ(tabs->GetTabCount(), 0);
}


TEST_F(MainFrameTest, PictureOfTheFrame)
{
  ASSERT_TRUE(StartLocal());
  Frame()->MoveWindow(0, 0, 760, 480);
  NxFrameDriver(Frame()).Idle();
  CSize size;
  // The picture goes to the test's own folder, not the policy's.
  ASSERT_EQ(0, chdir(cwd));
  CString path = NxSaveWindowPng(Frame(), "rulewright_mainframe.png", &size);
  ASSERT_FALSE(path.IsEmpty());
  EXPECT_TRUE(std::filesystem::exists(static_cast<const char *>(path)));
  EXPECT_GT(size.cx, 0);
  EXPECT_GT(size.cy, 0);
}

// The main window and the status window that says what is loading are on
// screen painted while the policy loads: a load takes its time, and a window
// shown but not painted meanwhile shows black (or nothing it means to say).
// The load's own warning is the moment to look.
class PaintedBeforeLoadBoxes : public NxScriptedMessageBoxes {
public:
  NxPaintWatch *watch = nullptr;
  int paintsAtFirstBox = -1;
  int statusPaintsAtFirstBox = -1;
  CString statusText, statusTextOnScreen;
  int Show(const char *text, const char *caption, UINT type) override
  {
    if (paintsAtFirstBox < 0 && AfxGetMainWnd()) {
      paintsAtFirstBox = watch->Paints(AfxGetMainWnd());
      if (CWnd *status = NxUiDriver::FindWindow(IDD_STATUS_WINDOW)) {
        statusPaintsAtFirstBox = watch->Paints(status);
        if (CWnd *line = status->GetDlgItem(IDC_STATUS_TEXT)) {
          line->GetWindowText(statusText);
          statusTextOnScreen = watch->PaintedText(line);
        }
      }
    }
    return NxScriptedMessageBoxes::Show(text, caption, type);
  }
};

TEST_F(MainFrameTest, TheMainWindowIsPaintedBeforeThePolicyLoads)
{
  Edit("rules.nxs", "\t\t\t:services (\n\t\t\t\t: web\n", "\t\t\t:services (\n\t\t\t\t: (gone-svc)\n");
  NxPaintWatch watch;
  PaintedBeforeLoadBoxes boxes;
  boxes.watch = &watch;
  boxes.onUnscripted = [](const std::string &p) { ADD_FAILURE() << p; };
  boxes.Answer(IDOK);
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("cannot locate object gone-svc"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_GT(boxes.paintsAtFirstBox, 0) << "the main window was not painted when the load began";
  EXPECT_GT(boxes.statusPaintsAtFirstBox, 0) << "the status window was missing or not painted";
  EXPECT_FALSE(boxes.statusText.IsEmpty());
  EXPECT_EQ(boxes.statusTextOnScreen, boxes.statusText) << "the status line shows an older text";
}

}  // namespace
