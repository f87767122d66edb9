// The Log / Account / Active box on the tool bar, used as a person uses it:
// its list opened and an entry picked with the mouse or the keys. The pick
// opens the mode's selection file and log on the server; a refusal puts the
// box back; local mode says it has no other modes. In Active mode Block
// Intruder and Clear Blocking are reachable from the tool bar.
#include "auditrafixture.h"

#include "auditra/res/auditrares.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/test/uidriver.h"

namespace {

class ModeComboTest : public AuditraFixture {
protected:
  void SetUp() override
  {
    AuditraFixture::SetUp();
    ASSERT_EQ("ok", server.Command("log nx.alog=50"));
    ASSERT_EQ("ok", server.Command("log nx.vlog=40"));
  }
  // The log files opened since move request index from, in order.
  std::vector<std::string> Opened(size_t from)
  {
    std::vector<std::string> out;
    std::vector<std::string> bodies = MoveBodies();
    for (size_t i = from; i < bodies.size(); ++i) {
      NxSet *b = nxset_from_string(bodies[i].c_str());
      if (!b)
        continue;
      nxset_addref(b);
      if (std::string(nxobj_get(b, "user_event")) == "file_records_open")
        out.push_back(nxobj_get(b, "file_records_open"));
      nxset_release(b);
    }
    return out;
  }
  std::string Title()
  {
    CString t;
    app->m_pMainWnd->GetWindowText(t);
    return std::string(t);
  }
  std::string Selection() { return std::string(app->m_pDoc->GetSelectionFileName()); }
  std::string Log() { return std::string(app->m_pDoc->GetCurrentLogFile()); }
  static std::string Str(UINT id)
  {
    CString s;
    s.LoadString(id);
    return std::string(s);
  }
};

TEST_F(ModeComboTest, EachModePickedWithTheMouseOrTheKeysOpensItsSelectionAndLog)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_EQ(ui.CurSel(IDC_MODE_COMBO), 0);

  // Account, with the mouse.
  size_t from = MoveBodies().size();
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 1));
  Settle();
  EXPECT_EQ(Opened(from), std::vector<std::string>{"nx.alog"});
  EXPECT_EQ(app->GetLogMode(), 1);
  EXPECT_EQ(Selection(), "logaccount.nx");
  EXPECT_EQ(Log(), "nx.alog");
  EXPECT_EQ(Title(), "127.0.0.1 - Norvane Log Viewer - [nx.alog]");
  EXPECT_EQ(ui.CurSel(IDC_MODE_COMBO), 1);
  EXPECT_FALSE(View()->IsActiveMode());

  // Active, with the keys.
  from = MoveBodies().size();
  ASSERT_TRUE(ui.PickComboItemByKeys(IDC_MODE_COMBO, 2));
  Settle();
  EXPECT_EQ(Opened(from), std::vector<std::string>{"nx.vlog"});
  EXPECT_EQ(app->GetLogMode(), 2);
  EXPECT_EQ(Selection(), "logactive.nx");
  EXPECT_TRUE(View()->IsActiveMode());
  EXPECT_EQ(Title(), "127.0.0.1 - Norvane Log Viewer - [nx.vlog]");

  // Back to Log, with the mouse.
  from = MoveBodies().size();
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 0));
  Settle();
  EXPECT_EQ(Opened(from), std::vector<std::string>{"nx.log"});
  EXPECT_EQ(app->GetLogMode(), 0);
  EXPECT_EQ(Selection(), "logview.nx");
  EXPECT_FALSE(View()->IsActiveMode());
  EXPECT_TRUE(boxes.Shown().empty());
}

// A viewer switched to Active and ended with File > Exit, and a new viewer
// started at once, again and again: each new one opens in Log mode on the
// standard log and shows that log's records, never the Active log the
// viewer before it had open, whether or not the server saw the earlier
// connection close before it let the new one in (every other round the test
// waits until it has: the new connection then gets the same descriptor).
TEST_F(ModeComboTest, ANewViewerAfterOneThatExitedInActiveModeShowsTheStandardLog)
{
  for (int round = 0; round < 8; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(StartAlice());
    Settle();
    EXPECT_EQ(Title(), "127.0.0.1 - Norvane Log Viewer - [nx.log]");
    EXPECT_EQ(app->GetLogMode(), 0);
    ASSERT_GT(Client().FilledCount(), 0);
    for (int slot = 0; slot < Client().FilledCount(); ++slot)
      ASSERT_EQ(Client().GetRecord(slot).GetField("conn_id"), nullptr) << "an Active log's record, slot " << slot;

    NxUiDriver ui(Frame());
    ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
    Settle();
    ASSERT_EQ(Log(), "nx.vlog");
    ASSERT_NE(Client().GetRecord(0).GetField("conn_id"), nullptr) << "the Active log is shown";
    ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return !app->m_pMainWnd || !app->m_pMainWnd->m_hWnd; }))
        << "Exit did not end the viewer";
    NxResetQueue();
    app->ExitInstance();
    app.reset();
    if (round % 2) {
      ASSERT_EQ("ok 0", server.Command("waitclients 0"));
    }
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ModeComboTest, ARefusedOpenShowsTheServersMessageAndPutsTheBoxBack)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_EQ("ok", server.Command("logfault error=no%20account%20log event=file_records_open"));
  boxes.Answer(IDOK);
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 1));
  Settle();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "The server refused to open the log file nx.alog:\nno account log");
  EXPECT_EQ(app->GetLogMode(), 0);
  EXPECT_EQ(ui.CurSel(IDC_MODE_COMBO), 0) << "the box shows the mode in force";
  EXPECT_EQ(Selection(), "logview.nx");
  EXPECT_EQ(Log(), "nx.log");
}

TEST_F(ModeComboTest, InLocalModeThePickSaysSoAndChangesNothing)
{
  ASSERT_TRUE(Start({"connect", "*local", "me", "x"}));
  NxUiDriver::Settle();
  NxUiDriver ui(Frame());
  size_t requests = server.Requests().size();
  boxes.Answer(IDOK);
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, Str(664));
  EXPECT_FALSE(boxes.Shown()[0].text.empty());
  EXPECT_EQ(ui.CurSel(IDC_MODE_COMBO), 0);
  EXPECT_EQ(app->GetLogMode(), 0);
  EXPECT_EQ(server.Requests().size(), requests) << "local mode sends nothing";
}

TEST_F(ModeComboTest, InActiveModeBlockingIsReachableFromTheToolBar)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  // Not in Log mode.
  EXPECT_FALSE(ui.ToolButtonEnabled(ID_BLOCK_INTRUDER));
  EXPECT_FALSE(ui.ToolButtonEnabled(ID_CLEAR_BLOCKING));
  ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
  Settle();
  ASSERT_TRUE(View()->IsActiveMode());
  // Names are resolved (Options > Resolve), as blocking needs.
  int ticked = -1;
  ASSERT_NO_FATAL_FAILURE(ResolveAddressesThroughOptions(ui, ticked));
  EXPECT_EQ(ticked, 1);
  EXPECT_TRUE(ui.ToolButtonEnabled(ID_BLOCK_INTRUDER));
  EXPECT_TRUE(ui.ToolButtonEnabled(ID_CLEAR_BLOCKING));
  // Block Intruder without a clicked record asks for a connection ID.
  {
    NxDialogScript blocking;
    blocking.Expect(238, [](NxDialogDriver &d) { NxUiDriver(d.Window()).Click(IDCANCEL); });
    ASSERT_TRUE(ui.PressToolButton(ID_BLOCK_INTRUDER));
  }
  // Clear Blocking asks first, then sends its request, and says it is done.
  boxes.Answer(IDYES).Answer(IDOK);
  size_t from = MoveBodies().size();
  ASSERT_TRUE(ui.PressToolButton(ID_CLEAR_BLOCKING));
  Settle();
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, Str(140));
  EXPECT_EQ(boxes.Shown()[1].text, Str(137));
  std::vector<std::string> bodies = MoveBodies();
  ASSERT_EQ(bodies.size(), from + 1);
  EXPECT_NE(bodies.back().find("clear_block_intruder"), std::string::npos) << bodies.back();
}

}  // namespace
