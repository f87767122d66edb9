// The editor's application object run in the test program: a temporary
// registry and runtime folder, a copy of the bundled policy, scripted
// message boxes and dialogs, and the editor's resources.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/menu.h"
#include "platform/qt/qtqueue.h"
#include "platform/core/strtable.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulebase.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"
#include "tests/support/childproc.h"
#include "tests/support/regtestdir.h"

inline void InstallEditorResourcesOnce()
{
  static bool done = false;
  // A test before may have cleared the string tables (the model fixtures
  // do): the editor's come back, or its frame has no title to load.
  if (!done || !NxFindString(IDR_MAINFRAME))
    RwInstallResources();
  done = true;
}

class AppFixture : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  ScopedRuntimeDir runtime;
  NxTestMessageBoxes boxes;
  std::string policy;
  std::unique_ptr<CRulewrightApp> app;
  char cwd[4096] = {};

  void SetUp() override
  {
    InstallEditorResourcesOnce();
    NxQtEnsureApplication();
    NxResetQueue();
    ASSERT_NE(nullptr, getcwd(cwd, sizeof cwd));
    policy = reg.dir() + "/policy";
    std::filesystem::copy(NX_SOURCE_DIR "/policy", policy);
    // A global-mode editor reads its security rule bases from the prefixed file.
    std::filesystem::copy_file(policy + "/rules.nxs", policy + "/grules.nxs");
  }
  void TearDown() override
  {
    app.reset();
    NxResetQueue();
    ASSERT_EQ(0, chdir(cwd));
  }
  // Replaces a line of a policy file that holds `from`.
  void Edit(const std::string &file, const std::string &from, const std::string &to)
  {
    std::ifstream in(policy + "/" + file);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    size_t at = text.find(from);
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    std::ofstream(policy + "/" + file, std::ios::trunc) << text;
  }
  BOOL Start(std::vector<std::string> words)
  {
    app = std::make_unique<CRulewrightApp>();
    for (const std::string &w : words)
      app->m_args.emplace_back(w.c_str());
    return app->InitInstance();
  }
  BOOL StartLocal(std::vector<std::string> extra = {})
  {
    std::vector<std::string> words = {"connect", "*local", "admin", "", "--policy", policy};
    words.insert(words.end(), extra.begin(), extra.end());
    return Start(words);
  }
  // What the policy says of its unsaved work.
  std::string Marks()
  {
    CNxObjectStore *store = app->GetStore();
    return "objects " + std::to_string(store->IsObjectsModified()) + ", policy " +
           std::to_string(store->IsPolicyModified()) + ", rules " +
           std::to_string(app->GetRulesDoc()->IsModified() ? 1 : 0);
  }
  // The main window shown as a person sees it, laid out.
  CMainFrame *ShowMainFrame()
  {
    CMainFrame *frame = app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    return frame;
  }
  // The main window shown, its tabs and the security rule grid the first
  // tab shows.
  void ShowSecurityGrid(CMainTabView *&tabs, CNxRulesView *&grid)
  {
    ShowMainFrame();
    tabs = GetMainTabView();
    ASSERT_NE(tabs, nullptr);
    ASSERT_GE(tabs->GetTabCount(), 2);
    grid = dynamic_cast<CNxRulesView *>(tabs->GetViewAt(0));
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(grid->IsWindowVisible());
  }
  // Another tab clicked, then the security tab again: the grid laid out
  // afresh shows in area what it showed before (`shown`).
  void ExpectFreshLayoutShows(CMainTabView *tabs, CNxRulesView *grid, const CRect &area,
                              const std::vector<COLORREF> &shown)
  {
    NxUiDriver(tabs).ClickTab(1, 1);
    NxUiDriver::Settle();
    NxUiDriver(tabs).ClickTab(1, 0);
    NxUiDriver::Settle();
    ASSERT_TRUE(grid->IsWindowVisible());
    EXPECT_TRUE(NxUiDriver::ShownPixels(grid, area) == shown) << "the grid showed what a fresh layout shows";
  }
  // Manage > Users, Close: the objects file is written on the way in.
  void OpenUsers()
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDOK); });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_USERS));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // File > Exit, "Save changes?" answered when asked (with nothing unsaved
  // the editor asks nothing); the editor ends.
  void ExitAnswering(int answer, bool asked = true)
  {
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    boxes.Answer(answer);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_APP_EXIT));
    NxUiDriver::Settle();
    ASSERT_EQ(boxes.Shown().empty(), !asked);
    if (asked) {
      EXPECT_EQ(boxes.Shown()[0].text, "Save changes?");
    }
    EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor ended";
    app->ExitInstance();
    app.reset();
    NxResetQueue();
    boxes.Clear();
  }
  // A new start as InitInstance runs it, local or connected to the test
  // server as the writer: the texts of the boxes it showed. The writer's
  // word is put back, as a reduced one would grey what the test picks.
  std::vector<std::string> StartAgain(bool connected = false)
  {
    boxes.Clear();
    boxes.AllowUnscriptedOk(true);
    EXPECT_TRUE(connected ? Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}) : StartLocal());
    std::vector<std::string> shown;
    for (const auto &box : boxes.Shown())
      shown.push_back(box.text);
    boxes.Clear();
    boxes.AllowUnscriptedOk(false);
    if (app && app->GetStore())
      app->GetStore()->SetPermissions(0x7fffffff);
    return shown;
  }
  CMenu *MainMenu() { return app->GetAppConf().GetMainMenu(); }
  // Whether a command is offered under a permission word and policy mode,
  // a row a case; the mode is local again afterwards.
  struct OfferCase {
    const char *name;
    DWORD word;
    int global;
    bool on;
  };
  void ExpectOffered(UINT command, std::initializer_list<OfferCase> cases)
  {
    NxFrameDriver driver(app->GetMainFrame());
    for (const OfferCase &c : cases) {
      SCOPED_TRACE(c.name);
      app->GetStore()->SetPermissions(c.word);
      app->m_globalMode = c.global;
      EXPECT_EQ(c.on, driver.UpdateState(command).enabled);
    }
    app->m_globalMode = 0;
  }
  // The names of the document's rule bases of a kind in its order, without
  // the revert copy kept behind them.
  std::vector<std::string> RuleBaseNames(int kind)
  {
    CNxRulesDoc *doc = app->GetRulesDoc();
    std::vector<std::string> out;
    for (int i = 0; i < doc->GetRuleBaseCount(kind); ++i)
      if (doc->GetRuleBase(i, kind) != doc->GetRevertCopy(kind))
        out.push_back(doc->GetRuleBase(i, kind)->GetName().GetString());
    return out;
  }
  std::vector<std::string> TopLevel()
  {
    std::vector<std::string> out;
    for (const NxMenuItemInfo &i : NxMenuItems(MainMenu()->GetSafeHmenu()))
      out.push_back(static_cast<const char *>(i.text));
    return out;
  }
};
