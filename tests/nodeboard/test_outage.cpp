// A server outage as a person lives through it: the automatic update and the
// keep-alive running, the "Server is disconnected !" box standing open on the
// screen while time passes, the server coming back behind it.
#include "appfixture.h"

#include "common/latework.h"
#include "standingboxes.h"

#include "nodeboard/ssview.h"
#include "platform/test/uidriver.h"

#include <fstream>

namespace {

class OutageTest : public AppTest {
protected:
  // Automatic update every minute, as the user's settings file says.
  void autoUpdateEveryMinute()
  {
    std::ofstream out(dbDir + "/monitor.nxs");
    out << "(\n\t: (automatic-update\n\t\t:timer-value (1)\n\t\t:enable (true)\n\t)\n)\n";
  }
  long count(const char *subject)
  {
    auto s = subjects();
    return long(std::count(s.begin(), s.end(), subject));
  }
  // Time passes in steps while everything due is dispatched.
  // The viewer's attempts to log in again, each whole inside its timer
  // tick: true once it is connected.
  bool waitForReturn()
  {
    for (int tick = 0; tick < 3 && !app->m_connected; ++tick)
      pass(5000);
    return app->m_connected != 0;
  }
  void pass(int64_t ms, int64_t step = 5000)
  {
    for (int64_t t = 0; t < ms; t += step) {
      clock.Advance(step);
      while (NxPumpMessage(NX_MSG_ALL)) {
      }
    }
  }
};

TEST_F(OutageTest, OneBoxStandsWhileTheViewerReconnectsBehindItAndFetchesTheStatuses)
{
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "SS_ALIVE_TO", 30));
  autoUpdateEveryMinute();
  ASSERT_TRUE(app->InitInstance());
  settle();
  ASSERT_TRUE(app->m_doc->m_autoEnabled);
  NxFrameDriver d(frame());

  StandingBoxes screen;
  bool reconnectedBehind = false;
  screen.whileOpen = [&](const std::string &text) {
    EXPECT_EQ("Server is disconnected !", text);
    // The outage is shown at once, not only once the box is closed: the
    // pane as drawn now, before any idle time.
    ASSERT_FALSE(app->m_connected) << "the viewer counts itself connected while the box stands";
    CStatusBar &bar = frame()->m_wndStatusBar;
    EXPECT_EQ("127.0.0.1 (Dis.)", std::string(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_SERVER))));
    EXPECT_EQ("127.0.0.1 (Dis.)", std::string(d.PaneText(2)));
    // Three minutes of the server refusing: the automatic update, the
    // keep-alive and the reconnection attempts all come due, and none of
    // them stacks a box on the one standing open.
    pass(3 * 60000);
    EXPECT_FALSE(app->m_connected);
    EXPECT_TRUE(screen.stacked.empty()) << screen.stacked.front();

    // The server is back: the next attempt logs in behind the box. The
    // module list the new connection gives waits for the box, as a
    // notice's reload waits for the windows.
    ASSERT_EQ("ok", server.Command("loginfault"));
    server.Command("clear-requests");
    ASSERT_TRUE(waitForReturn());
    settle();
    reconnectedBehind = true;
    EXPECT_EQ("127.0.0.1", std::string(bar.GetPaneText(bar.CommandToIndex(ID_INDICATOR_SERVER))));
    EXPECT_EQ("127.0.0.1", std::string(d.PaneText(2)));
    EXPECT_EQ(0, count("get-candidates")) << "the module list was reloaded under the box";
    EXPECT_TRUE(NxLateWorkWaits()) << "the reload did not wait for the box";
    // Minutes more with the box still open: the working connection stays,
    // nobody logs in a second time, and the automatic update goes on; what
    // its statuses change in the rows waits for the box.
    const long fetches = count("fetch-product-statuses");
    pass(3 * 60000);
    EXPECT_EQ(0, count("get-candidates"));
    EXPECT_GT(count("fetch-product-statuses"), fetches);
  };

  ASSERT_EQ("ok", server.Command("loginfault version=refuse msg=down"));
  server.Command("close");
  pumpUntil([&] { return !screen.shown.empty(); });
  ASSERT_TRUE(reconnectedBehind) << "no reconnection while the box stood open";
  ASSERT_EQ(1u, screen.shown.size());
  EXPECT_TRUE(screen.stacked.empty());

  // OK pressed: the viewer stays connected, the pane stays right, and the
  // next minutes bring statuses and no second login.
  settle();
  EXPECT_TRUE(app->m_connected);
  EXPECT_EQ("127.0.0.1", std::string(d.PaneText(2)));
  for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
    EXPECT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << r;
  CString waits;
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  EXPECT_NE(std::string(waits), std::string(d.PaneText(0))) << "the status bar still says the statuses wait";
  const long fetches = count("fetch-product-statuses");
  pass(3 * 60000);
  settle();
  EXPECT_EQ(1, count("get-candidates"));
  EXPECT_GT(count("fetch-product-statuses"), fetches);
  EXPECT_EQ("127.0.0.1", std::string(d.PaneText(2)));
  EXPECT_EQ(1u, screen.shown.size());
  EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);
}

// A close that comes while a status request waits for its answer: the box
// says it once, and the request's own wait does not add a second box.
TEST_F(OutageTest, ACloseDuringARequestShowsOneBox)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  StandingBoxes screen;
  screen.whileOpen = [&](const std::string &) {
    pass(60000);
    EXPECT_TRUE(screen.stacked.empty());
  };
  ASSERT_EQ("ok", server.Command("loginfault version=refuse msg=down"));
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses mode=close"));
  NxFrameDriver d(frame());
  EXPECT_TRUE(d.Command(ID_NB_UPDATE_STATUS));
  pumpUntil([&] { return !app->m_connected; });
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ((std::vector<std::string>{"Server is disconnected !"}), screen.shown);
  EXPECT_EQ("127.0.0.1 (Dis.)", std::string(d.PaneText(2)));
}

// A status request cut short by the close ends once the box is closed; by
// then the viewer is back and its automatic update has asked again. The old
// request's end leaves the new one counted: F5 stays off until its answer.
TEST_F(OutageTest, ARequestCutShortLeavesTheNewConnectionsRequestCounted)
{
  autoUpdateEveryMinute();
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxFrameDriver d(frame());
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses mode=close"));
  // The request after the return is acknowledged; its statuses do not come yet.
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses status=ok"));
  StandingBoxes screen;
  bool back = false;
  screen.whileOpen = [&](const std::string &) {
    back = waitForReturn();
    pass(60000);
    EXPECT_EQ(1, app->m_doc->OutstandingFetches());
  };
  EXPECT_TRUE(d.Command(ID_NB_UPDATE_STATUS));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  ASSERT_TRUE(back);
  EXPECT_EQ((std::vector<std::string>{"Server is disconnected !"}), screen.shown);
  EXPECT_EQ(1, app->m_doc->OutstandingFetches());
  EXPECT_FALSE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);
}

// The tile menu's Update Status on a module that takes no part in the
// automatic update asks for its status, and the connection closes at that
// request. While "Server is disconnected !" stands, the viewer logs in again
// and asks for the statuses: the module is among them, and once the box is
// closed it takes part in the update and its tile shows its status.
TEST_F(OutageTest, UpdateStatusCutByACloseLeavesTheModuleInTheNewLoginsRequest)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  frame()->MoveWindow(0, 0, 1000, 800);
  NxUiDriver ui(frame());
  ASSERT_TRUE(ui.PickMenu(ID_NB_ICONS_VIEW));
  settle();
  const char *const module = "gw00005";
  CSsModuleTable &table = app->m_doc->Table();
  // Taken out of the update first, then put back: that request is closed.
  NxPopupMenuPicks menu;
  menu.Pick(ID_NB_MODULE_UPDATE);
  ui.RightClick(app->m_view, tileOf(module));
  settle();
  ASSERT_EQ(0, app->m_doc->FindEntry(module)->updated);
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses mode=close"));
  StandingBoxes screen;
  bool back = false;
  size_t closedAt = 0;
  screen.whileOpen = [&](const std::string &) {
    closedAt = server.Requests().size();
    back = waitForReturn();
    settle();
  };
  menu.Pick(ID_NB_MODULE_UPDATE);
  ui.RightClick(app->m_view, tileOf(module));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  settle();
  ASSERT_TRUE(back) << "no reconnection while the box stood";
  EXPECT_EQ((std::vector<std::string>{"Server is disconnected !"}), screen.shown);
  bool asked = false;
  const auto requests = server.Requests();
  for (size_t i = closedAt; i < requests.size(); ++i)
    asked |= requests[i].second.find("fetch-product-statuses") != std::string::npos &&
             requests[i].second.find(module) != std::string::npos;
  EXPECT_TRUE(asked) << "the new login's status request left " << module << " out";
  ASSERT_NE(nullptr, app->m_doc->FindEntry(module));
  EXPECT_EQ(1, app->m_doc->FindEntry(module)->updated);
  ASSERT_GE(table.DisplayRowOf(module), 0);
  EXPECT_NE(SS_ICON_WAITING, table.DisplayRecord(table.DisplayRowOf(module))->state);
}

// Another administrator changes the objects after the viewer has logged in
// again: the server pushes the change to the subscribed clients, and the
// viewer, subscribed anew on its new connection, reloads the modules.
TEST_F(OutageTest, AfterLoggingInAgainTheViewerStillFollowsObjectChanges)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  StandingBoxes screen;
  bool back = false;
  screen.whileOpen = [&](const std::string &) {
    back = waitForReturn();
  };
  server.Command("close");
  pumpUntil([&] { return !screen.shown.empty(); });
  ASSERT_TRUE(back) << "no reconnection";
  settle();
  EXPECT_EQ((std::vector<std::string>{"Server is disconnected !"}), screen.shown);
  const long listed = count("get-candidates");

  // The other administrator's client saves the policy properties.
  CNxSession other;
  unsigned error = 0;
  ASSERT_EQ(1, other.Connect("127.0.0.1", "alice", "s3cret-pw", "rule-editor", &error)) << error;
  NxSet *body = nxset_from_string("(body :objects (objects :props (props)))");
  ASSERT_NE(nullptr, body);
  ASSERT_EQ(0, other.SendCommand("send-properties", body, nullptr, 0, 1, 0, 1));
  nxset_release(body);
  pumpUntil([&] { return count("get-candidates") > listed; });
  settle();
  EXPECT_EQ(listed + 1, count("get-candidates")) << "the viewer did not reload after the change";
}

// The server takes the new login but never answers its module list: the
// grid draws the modules it showed again, as the start left them, and F5's
// statuses land in it.
TEST_F(OutageTest, ALoginAgainWhoseModuleListGoesUnansweredDrawsTheGridAgain)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  CSsStatusListCtrl &list = app->m_view->List();
  ASSERT_EQ(24, list.GetItemCount());
  CRect row;
  ASSERT_TRUE(list.GetItemRect(0, &row, LVIR_BOUNDS));
  // The first row is drawn selected while connected.
  ASSERT_EQ(GetSysColor(COLOR_HIGHLIGHT), NxWindowPixel(&list, row.left + 2, row.top + 2));
  ASSERT_TRUE(server.Rule("subject=get-candidates mode=none count=1"));
  // The listing the server never answers runs into its time-out: the clock
  // passes it once the request is in the server's hands.
  const size_t recorded = server.Requests().size();
  bool listed = false;
  NxSetIdleHandler([&](LONG) {
    if (!listed && subjects().size() > recorded && subjects().back() == "get-candidates") {
      listed = true;
      clock.Advance(15001);
    }
    return FALSE;
  });
  StandingBoxes screen;
  server.Command("close");
  pumpUntil([&] { return !screen.shown.empty(); });
  // The box closed, the next tick logs in.
  const bool back = waitForReturn();
  NxSetIdleHandler(nullptr);
  ASSERT_TRUE(back) << "no reconnection";
  ASSERT_TRUE(listed) << "the new login did not ask for the module list";
  settle();
  EXPECT_EQ((std::vector<std::string>{"Server is disconnected !", "No response from server!"}), screen.shown);
  EXPECT_EQ(24, list.GetItemCount());
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), NxWindowPixel(&list, row.left + 2, row.top + 2))
      << "the grid stays blank after the unanswered list";

  NxUiDriver ui(frame());
  ASSERT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS));
  settle();
  EXPECT_EQ(24, list.GetItemCount());
  for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
    EXPECT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << r;
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), NxWindowPixel(&list, row.left + 2, row.top + 2))
      << "the grid stays blank after F5's answer";
}

}  // namespace
