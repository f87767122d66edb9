// The editor left holding the only copy of the person's work: the server's
// connection went with a rule added, no folder took the copy (a file stands
// where the recovery folder and the temporary folder would go) and the
// folder dialog was cancelled. What needs the server is not offered, as
// without a session; Save says why it cannot save; Exit and the window's
// close try the folders again and ask before the work goes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "platform/qt/filedlg.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

const char kKeptNowhere[] =
    "The changes that were not saved are kept nowhere but in this window. Policy Editor stays open without its "
    "server, holding them, until you end it: they are lost then.";
const char kSaveNotConnected[] =
    "Not saved: the connection to the server is gone, and the policy is saved only to its server.\nThe changes "
    "that were not saved are held only in this window. File > Exit tries again to keep them in a folder.";
const char kEndLoses[] =
    "The changes that were not saved are kept in no folder: if Policy Editor ends now, they are lost.\n\nEnd "
    "Policy Editor all the same?";
const char kKeptIn[] = "The changes that were not saved are kept in ";
const char kHeldHere[] = "Not connected: the changes that were not saved are held only in this window";

// An environment variable set for the life of the object.
class HeldWorkEnv {
public:
  HeldWorkEnv(const char *name, const std::string &value) : m_name(name)
  {
    if (const char *old = getenv(name)) {
      m_had = true;
      m_old = old;
    }
    setenv(name, value.c_str(), 1);
  }
  ~HeldWorkEnv()
  {
    if (m_had)
      setenv(m_name.c_str(), m_old.c_str(), 1);
    else
      unsetenv(m_name.c_str());
  }
  HeldWorkEnv(const HeldWorkEnv &) = delete;
  HeldWorkEnv &operator=(const HeldWorkEnv &) = delete;

private:
  std::string m_name, m_old;
  bool m_had = false;
};

int HeldRuleCount(CRulewrightApp *app)
{
  CRuleBase *selected = app->GetRulesDoc()->GetSelected(0);
  CRuleBaseTab *tab = selected ? selected->GetTab(0) : nullptr;
  return tab ? tab->GetRuleCount() : -1;
}

// Every command of the frame's menus and tool bars that its update handler
// leaves enabled now, each once.
std::vector<UINT> OfferedCommands(CMainFrame *frame)
{
  NxUiDriver ui(frame);
  NxFrameDriver driver(frame);
  std::vector<UINT> ids = ui.MenuCommands();
  for (UINT id : ui.ToolButtonCommands())
    ids.push_back(id);
  std::sort(ids.begin(), ids.end());
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  std::vector<UINT> offered;
  for (UINT id : ids)
    if (driver.UpdateState(id).enabled)
      offered.push_back(id);
  return offered;
}

class HeldWorkTest : public EditorServerFixture<AppFixture> {
protected:
  std::string blocker, data;
  std::unique_ptr<HeldWorkEnv> dataEnv, tmpEnv;
  int rules = 0;

  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    blocker = reg.dir() + "/not-a-folder";
    std::ofstream(blocker) << "a file where a folder would go\n";
    data = reg.dir() + "/data";
  }
  void TearDown() override
  {
    EditorServerFixture::TearDown();
    dataEnv.reset();
    tmpEnv.reset();
  }
  // No folder can be made for the copy, or (room made) the recovery folder can.
  void BlockFolders(bool blocked)
  {
    dataEnv.reset();
    tmpEnv.reset();
    dataEnv = std::make_unique<HeldWorkEnv>("XDG_DATA_HOME", blocked ? blocker : data);
    tmpEnv = std::make_unique<HeldWorkEnv>("TMPDIR", blocked ? blocker : reg.dir());
  }
  CMainFrame *ShownFrame()
  {
    CMainFrame *frame = app->GetMainFrame();
    frame->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    return frame;
  }
  // Logged in, Edit > Add Rule > Bottom, then the server's connection
  // closes: no folder takes the copy, and the person cancels the folder
  // dialog. The editor stays open holding the rule alone.
  void HoldTheWorkAlone()
  {
    BlockFolders(true);
    std::string served;
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
    CMainFrame *frame = ShownFrame();
    ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_RULE_ADD_BOTTOM));
    rules = HeldRuleCount(app.get());
    NxDialogScript dialogs;
    dialogs.Expect(NX_IDD_FOLDER, [](NxDialogDriver &d) { d.ChooseFile(nullptr); });
    boxes.AllowUnscriptedOk(true);
    ASSERT_EQ(0u, server->Command("close").rfind("ok", 0));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return app->m_serverDisconnected != 0; }));
    NxUiDriver::Settle();
    ASSERT_EQ(dialogs.Remaining(), 0u);
    ASSERT_EQ(frame, app->GetMainFrame()) << "the editor stays open";
    ASSERT_FALSE(boxes.Shown().empty());
    ASSERT_EQ(boxes.Shown().back().text, kKeptNowhere);
    boxes.Clear();
    boxes.AllowUnscriptedOk(false);
  }
  std::vector<std::string> Said()
  {
    std::vector<std::string> said;
    for (const auto &box : boxes.Shown())
      said.push_back(box.text);
    return said;
  }
  // The folder the box names opens as a local policy with the added rule.
  void ExpectKeptWithTheRule(const std::string &said)
  {
    ASSERT_EQ(said.rfind(kKeptIn + data + "/nexora/recovery/policy-", 0), 0u) << said;
    const std::string folder = said.substr(strlen(kKeptIn), said.find('\n') - strlen(kKeptIn));
    app.reset();
    boxes.Clear();
    ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", folder}))
        << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
    EXPECT_EQ(HeldRuleCount(app.get()), rules) << "the added rule is there";
  }
};

// Generated from the editor's own menus and tool bars: held alone, the
// editor offers no command that a local editor of the same policy, with the
// same rule added, does not offer, so nothing that needs the server.
TEST_F(HeldWorkTest, WhatNeedsTheServerIsNotOfferedAsWithoutASession)
{
  ASSERT_TRUE(StartLocal());
  CMainFrame *frame = ShownFrame();
  ASSERT_TRUE(NxUiDriver(frame).PickMenu(ID_RULE_ADD_BOTTOM));
  const std::vector<UINT> local = OfferedCommands(frame);
  app.reset();
  ASSERT_NO_FATAL_FAILURE(HoldTheWorkAlone());
  frame = app->GetMainFrame();
  const std::vector<UINT> held = OfferedCommands(frame);
  NxUiDriver ui(frame);
  for (UINT id : held)
    EXPECT_TRUE(std::binary_search(local.begin(), local.end(), id))
        << "command " << id << " (" << ui.MenuShows(id).text.GetString()
        << ") is offered with no server to do it";
  // What the window holds can still be looked at and changed.
  EXPECT_TRUE(std::binary_search(held.begin(), held.end(), UINT(ID_RULE_ADD_BOTTOM)));
  EXPECT_TRUE(std::binary_search(held.begin(), held.end(), UINT(ID_FILE_SAVE))) << "it says why it cannot";
  EXPECT_TRUE(std::binary_search(held.begin(), held.end(), UINT(ID_APP_EXIT)));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

// File > Save and Ctrl+S say why nothing is saved; the rule stays held.
TEST_F(HeldWorkTest, SaveSaysWhyItCannotSave)
{
  ASSERT_NO_FATAL_FAILURE(HoldTheWorkAlone());
  CMainFrame *frame = app->GetMainFrame();
  NxUiDriver ui(frame);
  boxes.Answer(IDOK).Answer(IDOK);
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  ui.Key('S', MK_CONTROL);
  NxUiDriver::Settle();
  EXPECT_EQ(Said(), (std::vector<std::string>{kSaveNotConnected, kSaveNotConnected}));
  EXPECT_EQ(frame, app->GetMainFrame());
  EXPECT_EQ(HeldRuleCount(app.get()), rules);
  EXPECT_TRUE(app->GetRulesDoc()->IsModified() || app->GetRulesDoc()->IsSaveAwaited());
}

// The status bar goes on saying where the work is once a menu has come and
// gone: a cell's menu right-clicked and left as a person leaves it.
TEST_F(HeldWorkTest, TheStatusBarSaysWhereTheWorkIsAfterAMenu)
{
  ASSERT_NO_FATAL_FAILURE(HoldTheWorkAlone());
  CMainFrame *frame = app->GetMainFrame();
  auto *view = dynamic_cast<CNxRulesView *>(app->m_securityRuleView);
  ASSERT_NE(view, nullptr);
  auto pane = [&] { return std::string(frame->m_wndStatusBar.GetPaneText(0).GetString()); };
  EXPECT_EQ(pane(), kHeldHere);
  {
    NxPopupMenuScript menus;
    menus.Pick(0);
    NxFrameDriver(frame).RightClick(view, view->GetCellRect(0, 1).CenterPoint());
  }
  NxUiDriver::Settle();
  EXPECT_EQ(pane(), kHeldHere);
}

// File > Exit and the window's close try the folders again. With no room
// still, another folder is asked for, and then the person is asked: No keeps
// the window with the rule, Yes lets it go. Once room is made the rule goes
// into the recovery folder, which the box names and which opens with it.
TEST_F(HeldWorkTest, ExitAndTheCloseTryTheFoldersAgainAndAskBeforeTheWorkGoes)
{
  struct Case {
    const char *name;
    bool close;  // the window's close, else File > Exit
    bool room;   // room made before it
  } cases[] = {
      {"File > Exit, no room", false, false},
      {"the window's close, no room", true, false},
      {"File > Exit once room is made", false, true},
      {"the window's close once room is made", true, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(HoldTheWorkAlone());
    CMainFrame *frame = app->GetMainFrame();
    auto end = [&] {
      if (c.close)
        NxUiDriver(frame).CloseWindow();
      else
        EXPECT_TRUE(NxUiDriver(frame).PickMenu(ID_APP_EXIT));
      NxUiDriver::Settle();
    };
    if (c.room) {
      BlockFolders(false);
      boxes.Answer(IDOK);
      end();
      EXPECT_EQ(nullptr, app->GetMainFrame()) << "ended once the rule was kept";
      std::vector<std::string> said = Said();
      ASSERT_EQ(said.size(), 1u);
      ASSERT_NO_FATAL_FAILURE(ExpectKeptWithTheRule(said[0]));
    } else {
      for (int answer : {IDNO, IDYES}) {
        NxDialogScript dialogs;
        dialogs.Expect(NX_IDD_FOLDER, [](NxDialogDriver &d) { d.ChooseFile(nullptr); });
        boxes.Answer(IDOK).Answer(answer);
        end();
        EXPECT_EQ(dialogs.Remaining(), 0u) << "another folder was asked for";
        std::vector<std::string> said = Said();
        ASSERT_EQ(said.size(), 2u);
        EXPECT_EQ(said[0].rfind("The changes that were not saved could not be kept in " + blocker, 0), 0u)
            << said[0];
        EXPECT_NE(said[0].find("Choose another folder to keep them in."), std::string::npos) << said[0];
        EXPECT_EQ(said[1], kEndLoses);
        EXPECT_EQ(boxes.Shown()[1].buttons(), UINT(MB_YESNO));
        boxes.Clear();
        if (answer == IDNO) {
          ASSERT_EQ(frame, app->GetMainFrame()) << "No keeps the window";
          EXPECT_EQ(HeldRuleCount(app.get()), rules);
        } else {
          EXPECT_EQ(nullptr, app->GetMainFrame()) << "Yes lets the work go";
        }
      }
      std::error_code ec;
      EXPECT_FALSE(std::filesystem::exists(data, ec)) << "nothing was written";
    }
    app.reset();
    boxes.Clear();
    // The next case has a server of its own.
    server.reset();
    ASSERT_NO_FATAL_FAILURE(StartLoginServer(server, reg.dir()));
  }
}

}  // namespace
