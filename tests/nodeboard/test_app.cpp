// The status viewer started as a person starts it: the real frame and view
// offscreen, a login to the test management server over TCP, generated
// modules, the manual clock and scripted boxes.
#include "appfixture.h"

#include "nxset/NxScope.h"

#include <sys/socket.h>

#include <atomic>
#include <thread>

namespace {

TEST_F(AppTest, StartsLogsInAndShowsEveryModule)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  // After the login and the objects: the alert subscription, the candidates,
  // the update notices and the statuses, in this order.
  auto s = subjects();
  auto first = std::find(s.begin(), s.end(), "register-service");
  ASSERT_NE(s.end(), first);
  EXPECT_EQ((std::vector<std::string>{"register-service", "get-candidates", "register-service",
                                      "fetch-product-statuses"}),
            std::vector<std::string>(first, s.end()));
  for (auto &r : server.Requests())
    if (r.second.find("register-service") != std::string::npos) {
      EXPECT_NE(std::string::npos, r.second.find("nxm-alert"));  // the first one
      break;
    }
  EXPECT_TRUE(app->m_connected);
  EXPECT_EQ(24, app->m_view->List().GetItemCount());
  // Cluster members first: gw00001 and gw00002 form cluster0.
  EXPECT_STREQ("gw00001", app->m_view->List().GetItemText(0, 0));
  EXPECT_STREQ("gw00011", app->m_view->List().GetItemText(2, 0));
  NxFrameDriver d(frame());
  EXPECT_EQ("127.0.0.1", std::string(d.PaneText(2)));
  EXPECT_EQ("For Help, press F1.", std::string(d.PaneText(0)));
  // Every module has a status now: no row still waits.
  for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
    EXPECT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << r;
  // F5 goes out and is enabled again once answered.
  EXPECT_TRUE(d.Command(ID_NB_UPDATE_STATUS));
  settle();
  EXPECT_EQ(1, d.UpdateState(ID_NB_DETAILS_VIEW).check);
  NxSaveWindowPng(frame(), "nodeboard_details.png");
  EXPECT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  EXPECT_EQ(1, d.UpdateState(ID_NB_ICONS_VIEW).check);
  EXPECT_FALSE(d.UpdateState(ID_NB_NX_DETAILS).enabled);
  NxSaveWindowPng(frame(), "nodeboard_icons.png");
}

// The start reads every answer against the objects the store holds, and
// each module's status comes as an answer of its own: taking every object
// again for each answer made the start grow with the square of the modules
// (twenty thousand took minutes). Counted: the objects the start took one
// by one number a dozen times those held at most (once per request it
// writes and once per change of the objects), not once per answer, of
// which there are more than the modules.
TEST_F(AppTest, TheStartTakesTheObjectsOncePerRequestNotOncePerAnswer)
{
  const long long before = nxscope_definitions_taken();
  ASSERT_TRUE(app->InitInstance());
  settle();
  const long long taken = nxscope_definitions_taken() - before;
  CNxSession *session = GetSession();
  ASSERT_NE(nullptr, session);
  long long held = 0;
  NxSetIter lists(session->GetDefinitions());
  while (NxSet *list = lists.Next()) {
    NxSetIter elements(list, NxAtom(""));
    while (elements.Next())
      ++held;
  }
  ASSERT_GE(held, 24);
  ASSERT_EQ(24u, app->m_doc->Modules().size());
  for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
    ASSERT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << "row " << r << " has no status";
  EXPECT_LE(taken, 12 * held) << "the start took the " << held << " objects " << double(taken) / double(held)
                             << " times over";
}

// A document still open when the program object goes closes while the
// program is whole and still its host: the settings file is written at the
// end only while the program is connected.
TEST_F(AppTest, DocumentsLeftOpenCloseUnderTheirProgram)
{
  for (int connected : {0, 1}) {
    SCOPED_TRACE(connected);
    if (!app) {
      app = std::make_unique<CNodeboardApp>();
      app->m_args = {"connect", "127.0.0.1", "alice", "s3cret-pw"};
    }
    ASSERT_TRUE(app->InitInstance());
    settle();
    std::filesystem::remove("monitor.nxs");
    app->m_connected = connected;
    // The frame goes without closing its document, as at a forced end.
    app->m_pMainWnd->DestroyWindow();
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    app->ExitInstance();
    app.reset();
    EXPECT_EQ(connected != 0, std::filesystem::exists(std::filesystem::path(dbDir) / "monitor.nxs"));
  }
}

TEST_F(AppTest, ARefusedAlertSubscriptionEndsTheStartUp)
{
  ASSERT_TRUE(server.Rule("subject=register-service status=error code=12 errtext=no%20alerts"));
  boxes.Answer(IDOK);
  EXPECT_FALSE(app->InitInstance());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("The server refused to send its alerts to the viewer:\nno alerts", boxes.Shown()[0].text);
  auto s = subjects();
  EXPECT_EQ(s.end(), std::find(s.begin(), s.end(), "get-candidates"));
}

// A server that serves no objects database answers the load with "ok" and
// nothing in it: start-up says so and ends, never silently.
TEST_F(AppTest, AServerWithoutTheObjectsSaysSoAndEndsTheStartUp)
{
  ASSERT_TRUE(server.Rule("subject=load-conf-objects"));
  boxes.Answer(IDOK);
  EXPECT_FALSE(app->InitInstance());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("The server refused to send the network objects database:\nits answer held no objects.\n\n"
            "System Status cannot start without it.",
            boxes.Shown()[0].text);
  EXPECT_EQ(1, app->ExitInstance()) << "a failed start-up is no clean end";
  app.reset();
}

// The server closes the connection while the status viewer loads: said at
// once, not a start-up that just ends.
TEST_F(AppTest, AServerThatClosesDuringTheLoadIsSaidToHaveClosed)
{
  ASSERT_TRUE(server.Rule("subject=load-conf-objects mode=close"));
  boxes.Answer(IDOK);
  EXPECT_FALSE(app->InitInstance());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("The management server closed the connection.", boxes.Shown()[0].text);
  EXPECT_EQ(1, app->ExitInstance()) << "a failed start-up is no clean end";
  app.reset();
}

TEST_F(AppTest, LocalModeIsRefused)
{
  app->m_args = {"connect", "*local", "alice", "pw"};
  boxes.Answer(IDOK);
  EXPECT_FALSE(app->InitInstance());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("System Status is not supported in local mode.", boxes.Shown()[0].text);
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(AppTest, RidesOutALostConnection)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxFrameDriver d(frame());
  CRect row;
  ASSERT_TRUE(app->m_view->List().GetItemRect(0, &row, LVIR_BOUNDS));
  // The first row is drawn selected while connected.
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), NxWindowPixel(&app->m_view->List(), row.left + 2, row.top + 2));
  boxes.Answer(IDOK);  // "Server is disconnected !"
  ASSERT_EQ("ok", server.Command("loginfault version=refuse msg=later"));
  server.Command("close");
  pumpUntil([&] { return !app->m_connected; });
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Server is disconnected !", boxes.Shown()[0].text);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ("127.0.0.1 (Dis.)", std::string(d.PaneText(2)));
  EXPECT_FALSE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);
  EXPECT_FALSE(d.UpdateState(ID_NB_AUTO_UPDATE).enabled);
  // No row is painted while disconnected.
  EXPECT_EQ(24, app->m_view->List().GetItemCount());
  EXPECT_NE(GetSysColor(COLOR_HIGHLIGHT), NxWindowPixel(&app->m_view->List(), row.left + 2, row.top + 2));

  // Timer 2 tries every 5 seconds; the server refuses logins for now (the
  // login shows the server's word).
  boxes.Answer(IDOK);
  size_t before = server.Requests().size();
  clock.Advance(5000);
  pumpUntil([&] { return server.Requests().size() > before; });
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_FALSE(app->m_connected);
  EXPECT_EQ("later", boxes.Shown().back().text);
  size_t tries = server.Requests().size();
  EXPECT_GT(tries, before);

  // It answers again: the next tick logs in and the modules reload.
  ASSERT_EQ("ok", server.Command("loginfault"));
  server.Command("clear-requests");
  clock.Advance(5000);
  pumpUntil([&] { return app->m_connected != 0; });
  settle();
  EXPECT_EQ("127.0.0.1", std::string(d.PaneText(2)));
  auto s = subjects();
  EXPECT_NE(s.end(), std::find(s.begin(), s.end(), "get-candidates"));
  EXPECT_NE(s.end(), std::find(s.begin(), s.end(), "fetch-product-statuses"));
  EXPECT_EQ(24, app->m_view->List().GetItemCount());
  EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);
  EXPECT_EQ(GetSysColor(COLOR_HIGHLIGHT), NxWindowPixel(&app->m_view->List(), row.left + 2, row.top + 2));
}

// A server that stops answering without closing (its host gone silent):
// the keep-alives fill the buffers between until one cannot go out within
// the time-out; the viewer then shows " (Dis.)" and retries every 5 seconds,
// as for a closed connection.
TEST_F(AppTest, NoticesASilentServerByTheKeepAlivesFailure)
{
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "SS_ALIVE_TO", 1));
  ASSERT_TRUE(app->InitInstance());
  settle();
  ASSERT_EQ("ok 1", server.Command("stall"));
  // The system's buffers stand between the two: a small one here fills sooner.
  int small = 4096;
  ASSERT_EQ(0, setsockopt(GetSession()->m_hSocket, SOL_SOCKET, SO_SNDBUF, &small, sizeof small));
  // What else waits on the silent server in the meantime may say so.
  boxes.onUnscripted = [](const std::string &) {};
  // Time runs on (an hour at most) while the viewer sends and waits: each
  // step once the viewer has done what it could and waits again, however
  // slowly the machine runs it.
  std::atomic<bool> ended{false}, outOfTime{false};
  std::thread time([&] {
    uint64_t seen = NxClockWaitsEntered();
    for (int i = 0; i < 3600 && !ended; ++i) {
      while (!ended && (NxClockWaitsEntered() == seen || NxClockWaiting() == 0))
        std::this_thread::yield();
      seen = NxClockWaitsEntered();
      clock.Advance(1000);
    }
    outOfTime = true;
    clock.Advance(1);  // wakes the last wait
  });
  pumpUntil([&] { return !app->m_connected || outOfTime; });
  ended = true;
  time.join();
  ASSERT_FALSE(app->m_connected) << "an hour of silence went unnoticed";
  bool told = false;
  for (auto &b : boxes.Shown())
    told = told || b.text == "Server is disconnected !";
  EXPECT_TRUE(told);
  NxFrameDriver d(frame());
  EXPECT_EQ("127.0.0.1 (Dis.)", std::string(d.PaneText(2)));
  // Timer 2 logs in again within 5 seconds; the server serves new clients.
  auto candidates = [&] {
    auto s = subjects();
    return std::count(s.begin(), s.end(), "get-candidates");
  };
  const long before = candidates();
  clock.Advance(5000);
  pumpUntil([&] { return app->m_connected != 0; });
  settle();
  EXPECT_EQ("127.0.0.1", std::string(d.PaneText(2)));
  EXPECT_GT(candidates(), before);
}

TEST_F(AppTest, LocalTimeIsWrittenTheStatusBarsWay)
{
  struct tm t {};
  t.tm_mday = 3;
  t.tm_mon = 11;
  t.tm_year = 99;
  t.tm_hour = 7;
  t.tm_min = 5;
  t.tm_sec = 9;
  EXPECT_STREQ("3Dec99 07:05:09", FormatLocalTime(t));
  t.tm_mday = 24;
  t.tm_mon = 0;
  t.tm_year = 105;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 58;
  EXPECT_STREQ("24Jan2005 23:59:58", FormatLocalTime(t));
}

}  // namespace

#include "nodeboard/sspages.h"
#include "platform/qt/cdc.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "tests/support/picturefill.h"
#include "tests/support/printedpages.h"

namespace {

class ViewTest : public AppTest {
protected:
  CSsView *view() { return app->m_view; }
  void start(int shown)
  {
    ASSERT_TRUE(app->InitInstance());
    settle();
    CSsModuleTable &table = app->m_doc->Table();
    // Keep the first `shown` modules of the display order.
    std::vector<CString> hide;
    for (int r = shown; r < table.DisplayCount(); ++r)
      hide.push_back(table.DisplayRecord(r)->name);
    for (const CString &name : hide) {
      app->m_doc->SetEntryShown(app->m_doc->FindEntry(name), 0);
      table.SetShown(name, 0);
    }
    view()->RefillRows();
  }
  // Keeps only the named modules shown.
  void showOnly(const std::vector<std::string> &names)
  {
    CSsModuleTable &table = app->m_doc->Table();
    for (CSsModuleEntry *e : app->m_doc->Modules()) {
      int shown = std::find(names.begin(), names.end(), e->name.GetString()) != names.end();
      app->m_doc->SetEntryShown(e, shown);
      table.SetShown(e->name, shown);
    }
    view()->RefillRows();
  }
  CPoint tileCentre(int index)
  {
    int n = view()->TilesPerRow();
    return CPoint((index % n) * CSsView::kTileWidth + 60, (index / n) * view()->TileHeight() + 30);
  }
};

TEST_F(ViewTest, TileKeysMoveTheSelectionAcrossRows)
{
  start(5);
  frame()->MoveWindow(0, 0, 3 * CSsView::kTileWidth + 40, 600);
  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  ASSERT_EQ(3, view()->TilesPerRow());
  ASSERT_EQ(5, app->m_doc->Table().DisplayCount());
  struct KeyCase {
    int from;
    UINT key;
    int to;
  } cases[] = {
      {4, VK_RIGHT, 2}, {2, VK_RIGHT, 3}, {0, VK_RIGHT, 1}, {1, VK_LEFT, 0}, {3, VK_LEFT, 3},  {4, VK_UP, 1},
      {1, VK_UP, 1},    {1, VK_DOWN, 4},  {2, VK_DOWN, 2},  {3, VK_DOWN, 3}, {0, VK_SPACE, 0},
  };
  for (const KeyCase &c : cases) {
    view()->SetSelectedTile(c.from);
    d.Key(view(), c.key);
    EXPECT_EQ(c.to, view()->SelectedTile()) << "from " << c.from << " key " << c.key;
  }
  // A click selects the tile under the pointer, outside any tile nothing.
  d.Click(view(), tileCentre(4));
  EXPECT_EQ(4, view()->SelectedTile());
  d.Click(view(), CPoint(3 * CSsView::kTileWidth + 20, 10));
  EXPECT_EQ(-1, view()->SelectedTile());
}

TEST_F(ViewTest, ContextMenuActsOnTheModuleDrawnInTheTile)
{
  start(6);
  showOnly({"gw00001", "gw00003", "gw00011"});
  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  CSsModuleTable &table = app->m_doc->Table();
  // Display order puts the cluster members first: tile 1 is gw00011, while
  // the second shown module of the module list is gw00003.
  ASSERT_STREQ("gw00011", table.DisplayRecord(1)->name);
  ASSERT_STREQ("gw00003", app->m_doc->ShownEntry(1)->name);
  NxPopupMenuScript popups;
  popups.Pick(ID_NB_MODULE_HIDE, [](const std::vector<NxMenuItemInfo> &items) {
    ASSERT_EQ(2u, items.size());
    EXPECT_TRUE(items[0].flags & MF_CHECKED);  // it takes part in the automatic update
  });
  d.RightClick(view(), tileCentre(1));
  EXPECT_EQ(0, table.IsShown("gw00011"));
  EXPECT_EQ(0, app->m_doc->FindEntry("gw00011")->shown);
  EXPECT_EQ(1, table.IsShown("gw00003"));
  EXPECT_EQ(2, table.DisplayCount());

  // "Update Status" on a module that takes part only clears its flag.
  popups.Pick(ID_NB_MODULE_UPDATE);
  size_t before = server.Requests().size();
  d.RightClick(view(), tileCentre(0));
  EXPECT_EQ(0, app->m_doc->FindEntry("gw00001")->updated);
  EXPECT_EQ(before, server.Requests().size());
  // Again: it asks for that module alone, then takes part again.
  popups.Pick(ID_NB_MODULE_UPDATE);
  d.RightClick(view(), tileCentre(0));
  settle();
  EXPECT_EQ(1, app->m_doc->FindEntry("gw00001")->updated);
  const std::string last = server.Requests().back().second;  // a copy: Requests() returns a temporary
  EXPECT_NE(std::string::npos, last.find("fetch-product-statuses"));
  EXPECT_NE(std::string::npos, last.find("gw00001"));
  EXPECT_EQ(std::string::npos, last.find("gw00002"));
}

TEST_F(ViewTest, DoubleClickOpensTheModulesSheet)
{
  start(6);
  NxFrameDriver d(frame());
  NxDialogScript script;
  script.Expect(0, [](NxDialogDriver &dd) {
    EXPECT_STREQ("gw00002", dd.Text(IDC_PP_NAME));
    EXPECT_STREQ("cluster0", dd.Text(IDC_PP_CLUSTER));
    EXPECT_EQ(3, dd.Sheet()->GetPageCount());  // General, firewall, high availability
    EXPECT_FALSE(dd.Enabled(9));                // Help, which has nothing to show
    dd.Key(IDC_PP_NAME, VK_ESCAPE);
  });
  CRect row;
  ASSERT_TRUE(view()->List().GetItemRect(1, &row, LVIR_BOUNDS));
  d.DoubleClick(&view()->List(), CPoint(row.left + 20, row.top + 3));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(0u, script.Remaining());
  // In icon mode: the tile's sheet; below the last tile nothing opens.
  ASSERT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  script.Expect(0, [](NxDialogDriver &dd) {
    EXPECT_STREQ("gw00011", dd.Text(IDC_PP_NAME));
    EXPECT_STREQ("cluster1", dd.Text(IDC_PP_CLUSTER));
    dd.Click(IDOK);
  });
  d.DoubleClick(view(), tileCentre(2));
  EXPECT_EQ(0u, script.Remaining());
  // An unscripted sheet would fail the test here.
  d.DoubleClick(view(), CPoint(5, 2000));
  // A module of no cluster: no cluster line, its own name (every field refilled).
  CSsModuleTable &table = app->m_doc->Table();
  showOnly({"gw00002", "gw00003"});
  int lone = 1;
  ASSERT_EQ(0, table.DisplayRecord(lone)->clusterMember);
  CString loneName = table.DisplayRecord(lone)->name;
  script.Expect(0, [&](NxDialogDriver &dd) {
    EXPECT_STREQ(loneName, dd.Text(IDC_PP_NAME));
    EXPECT_FALSE(dd.Visible(IDC_PP_CLUSTER));
    EXPECT_FALSE(dd.Visible(IDC_PP_CLUSTER_LABEL));
    EXPECT_TRUE(dd.Visible(IDC_PP_IPADDR));
    dd.Key(IDC_PP_NAME, VK_ESCAPE);
  });
  d.DoubleClick(view(), tileCentre(lone));
  EXPECT_EQ(0u, script.Remaining());
}

TEST_F(ViewTest, CtrlPPrintsTheTilesOnOnePage)
{
  start(6);
  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  NxDialogScript script;
  std::string pdf = dbDir + "/tiles.pdf";
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dd) { dd.PrintTo(pdf.c_str()); });
  d.Key(view(), 'P', MK_CONTROL);
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(1, NxPdfPageCount(pdf.c_str()));

  // The page carries the tiles OnDraw paints: fewer modules, less ink.
  auto ink = [&] {
    view()->OnFilePrintPreview();
    CPreviewView *preview = CPreviewView::NxActive(view());
    EXPECT_NE(nullptr, preview);
    if (!preview)
      return -1;
    EXPECT_EQ(1u, preview->NxPageCount());
    int count = preview->NxInkCount();
    NxDialogDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
    return count;
  };
  int six = ink();
  showOnly({"gw00003", "gw00004"});
  int two = ink();
  EXPECT_GT(two, 0);
  EXPECT_GT(six, two + two);
}

// Ctrl+P to a PDF: the tiles' ink lies inside the margins a printer leaves
// unprinted, not at the paper's corner.
TEST_F(ViewTest, PrintedTilesStayInsideThePrintersMargins)
{
  start(6);
  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  NxDialogScript script;
  std::string pdf = dbDir + "/margins.pdf";
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dd) { dd.PrintTo(pdf.c_str()); });
  d.Key(view(), 'P', MK_CONTROL);
  ASSERT_EQ(0u, script.Remaining());
  const std::vector<CRect> inks = nxtest::ExpectInkInsideMargins(pdf, NxGetPageSetup(), 1);
  ASSERT_EQ(1u, inks.size());
  // The first tile starts at the printable area's corner.
  const CRect area = NxPrintableArea(NxGetPageSetup());
  EXPECT_LE(inks[0].left, area.left + 40);
  EXPECT_LE(inks[0].top, area.top + 40);
}

// A status coming in sets only the cells of its row whose text changed; the
// rows then read, and the columns are as wide, as when a refill sets every
// cell again from the table.
TEST_F(ViewTest, AStatusShowsItsRowAsARefillWould)
{
  start(24);
  NxFrameDriver d(frame());
  CSsStatusListCtrl &list = view()->List();
  struct Shown {
    std::vector<std::vector<std::string>> texts;
    std::vector<int> widths;
  };
  auto shown = [&] {
    Shown out;
    for (int c = 0; c < list.GetColumnCount(); ++c)
      out.widths.push_back(list.GetColumnWidth(c));
    for (int r = 0; r < list.GetItemCount(); ++r) {
      out.texts.emplace_back();
      for (int c = 0; c < list.GetColumnCount(); ++c)
        out.texts.back().push_back(list.GetItemText(r, c).GetString());
    }
    return out;
  };
  auto has = [](const std::vector<std::string> &row, const std::string &text) {
    return std::find(row.begin(), row.end(), text) != row.end();
  };
  int row = app->m_doc->Table().DisplayRowOf("gw00001");
  ASSERT_GE(row, 0);
  const std::string policy = "A policy name far longer than the standard one";
  Shown before = shown();
  ASSERT_FALSE(has(before.texts[size_t(row)], policy));
  struct Step {
    const char *status;
    bool longName;
  };
  for (const Step &step : {Step{"status gw00001 nexora installed policy_name=A%20policy%20name%20far%20longer%20than"
                                "%20the%20standard%20one accepted=424242",
                                true},
                           Step{"status gw00001 nexora installed", false}}) {
    SCOPED_TRACE(step.status);
    ASSERT_EQ("ok", server.Command(step.status));
    ASSERT_TRUE(d.Command(ID_NB_UPDATE_STATUS));
    settle();
    Shown updated = shown();
    ASSERT_EQ(before.texts.size(), updated.texts.size());
    EXPECT_EQ(step.longName, has(updated.texts[size_t(row)], policy));
    EXPECT_EQ(step.longName, has(updated.texts[size_t(row)], "424242"));
    if (step.longName) {
      // The long name's column grew to it.
      bool wider = false;
      for (size_t c = 0; c < updated.widths.size(); ++c)
        wider = wider || (updated.texts[size_t(row)][c] == policy && updated.widths[c] > before.widths[c]);
      EXPECT_TRUE(wider);
    }
    view()->RefillRows();
    Shown refilled = shown();
    EXPECT_EQ(refilled.texts, updated.texts);
    EXPECT_EQ(refilled.widths, updated.widths);
  }
}

TEST_F(ViewTest, ARefillOfManyRowsAsksForTheHeaderOnce)
{
  start(24);
  frame()->MoveWindow(0, 0, 1600, 1000);
  CSsStatusListCtrl &list = view()->List();
  CSsModuleTable &table = app->m_doc->Table();
  // Takes every waiting message and counts the list's requests to the view.
  auto drain = [&] {
    int asked = 0;
    MSG msg;
    while (NxPeekMessage(&msg, NX_MSG_ALL, TRUE)) {
      if (msg.target == static_cast<NxMessageTarget *>(view()) &&
          (msg.message == WM_REDRAW_UP_HEADER || msg.message == WM_RESIZE_CONTROLS))
        ++asked;
      DispatchMessage(&msg);
    }
    return asked;
  };
  drain();
  list.SetItemState(5, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  list.Invalidate();
  drain();
  ASSERT_EQ(5, list.SelectedRow());

  for (int round = 0; round < 2; ++round) {
    view()->RefillRows();
    EXPECT_EQ(1, drain()) << round;
    // Every row was drawn: the selected one among them, in its place.
    EXPECT_EQ(5, list.SelectedRow());
    ASSERT_EQ(24, list.GetItemCount());
    for (int r = 0; r < 24; ++r)
      EXPECT_STREQ(table.DisplayRecord(r)->name, list.GetItemText(r, 0)) << r;
    EXPECT_EQ(5, list.GetNextItem(-1, LVNI_SELECTED));
    EXPECT_EQ(-1, list.GetNextItem(5, LVNI_SELECTED));
  }
  // The view took the request: the strip's groups are the table's and the
  // strip is as wide as the list.
  std::vector<CSsGroupDescriptor> groups;
  table.GroupDescriptors(groups);
  ASSERT_EQ(groups.size(), view()->Header().Groups().size());
  CRect strip, rows;
  view()->Header().GetWindowRect(&strip);
  list.GetWindowRect(&rows);
  EXPECT_EQ(rows.Width(), strip.Width());
  // Scrolling sideways asks once more.
  list.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
  list.SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
  EXPECT_EQ(1, drain());
}

TEST_F(ViewTest, AModeChangeMovesThePointerOverBothModeButtons)
{
  start(6);
  NxFrameDriver d(frame());
  CToolBar &bar = frame()->m_wndToolBar;
  // The mouse moves waiting for the tool bar, as (x, y) in its client area.
  auto moves = [&] {
    std::vector<CPoint> out;
    MSG msg;
    while (NxPeekMessage(&msg, NX_MSG_ALL, TRUE)) {
      if (msg.target == static_cast<NxMessageTarget *>(&bar) && msg.message == WM_MOUSEMOVE) {
        EXPECT_EQ(0u, msg.wParam);  // no buttons down
        out.emplace_back(int(short(LOWORD(msg.lParam))), int(short(HIWORD(msg.lParam))));
      }
      DispatchMessage(&msg);
    }
    return out;
  };
  d.Idle();
  moves();  // the first pass presses the details button
  d.Idle();
  EXPECT_TRUE(moves().empty());
  auto over = [&](UINT id) {
    CRect r;
    bar.GetItemRect(bar.CommandToIndex(id), &r);
    return CPoint(r.left + 5, r.top + 5);
  };
  struct Switch {
    UINT command;
    std::vector<UINT> nudged;
  } switches[] = {
      {ID_NB_ICONS_VIEW, {ID_NB_ICONS_VIEW, ID_NB_DETAILS_VIEW}},
      {ID_NB_ICONS_VIEW, {}},
      {ID_NB_DETAILS_VIEW, {ID_NB_ICONS_VIEW, ID_NB_DETAILS_VIEW}},
  };
  for (const Switch &sw : switches) {
    ASSERT_TRUE(d.Command(sw.command));
    d.Idle();
    std::vector<CPoint> expected;
    for (UINT id : sw.nudged)
      expected.push_back(over(id));
    std::vector<CPoint> got = moves();
    EXPECT_EQ(expected.size(), got.size()) << sw.command;
    for (size_t i = 0; i < expected.size() && i < got.size(); ++i)
      EXPECT_TRUE(expected[i] == got[i]) << sw.command << " " << i << ": " << got[i].x << "," << got[i].y;
    EXPECT_EQ(sw.command == ID_NB_ICONS_VIEW, d.ButtonChecked(ID_NB_ICONS_VIEW));
    EXPECT_EQ(sw.command == ID_NB_DETAILS_VIEW, d.ButtonChecked(ID_NB_DETAILS_VIEW));
    // The buttons show the modes now: the next pass moves nothing.
    d.Idle();
    EXPECT_TRUE(moves().empty()) << sw.command;
  }
}

TEST_F(ViewTest, AStatusHintRepaintsTheTileAndItsStatusLinesWithMargins)
{
  start(6);
  frame()->MoveWindow(0, 0, 3 * CSsView::kTileWidth + 40, 260);
  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  ASSERT_EQ(3, view()->TilesPerRow());
  // The document measured the status pictures and string 130.
  CSsDoc *doc = app->m_doc;
  EXPECT_EQ(CSize(16, 16), doc->InstalledBitmapSize());
  CDC dc;
  ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
  CSize text = dc.GetTextExtent(CString("      00MMM00 00:00:00 "));
  ASSERT_GT(text.cx, 0);
  EXPECT_EQ(CSize(text.cx, std::max(int(text.cy), 16)), doc->StatusLineSize());

  int h = view()->TileHeight();
  for (int y : {0, 40}) {
    view()->ScrollToPosition(CPoint(0, y));
    int scrolled = view()->GetScrollPosition().y;
    EXPECT_EQ(y, scrolled);
    CRect r = view()->HintRect(4);  // second row, second tile
    EXPECT_EQ(CSsView::kTileWidth - 30, r.left) << y;
    EXPECT_EQ(h - 30 - scrolled, r.top) << y;
    EXPECT_EQ(std::max(2 * CSsView::kTileWidth, CSsView::kTileWidth + int(text.cx)) + 30, r.right) << y;
    EXPECT_EQ(2 * h + 30 - scrolled, r.bottom) << y;
  }
}

TEST_F(ViewTest, IconTilesAreDrawnOnlyWhereTheRepaintReaches)
{
  start(24);
  frame()->MoveWindow(0, 0, 3 * CSsView::kTileWidth + 40, 420);
  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_NB_ICONS_VIEW));
  ASSERT_EQ(3, view()->TilesPerRow());
  CSsModuleTable &table = app->m_doc->Table();
  ASSERT_EQ(24, table.DisplayCount());
  int h = view()->TileHeight();
  CRect client;
  view()->GetClientRect(&client);
  ASSERT_GT(client.Height(), h);
  ASSERT_LT(client.Height(), 4 * h);
  // Down the middle, part way into a row of tiles.
  view()->ScrollToPosition(CPoint(0, 2 * h + 40));
  int y = view()->GetScrollPosition().y;
  ASSERT_EQ(2 * h + 40, y);

  // The module names a paint drew, in drawing order.
  auto namesDrawn = [&](const CRecordingDC &dc) {
    std::vector<std::string> out;
    for (const NxDcOp &op : dc.Texts())
      for (int i = 0; i < table.DisplayCount(); ++i)
        if (op.text == table.DisplayRecord(i)->name)
          out.push_back(op.text.GetString());
    return out;
  };
  // The tiles of the rows that reach into [top, bottom) of the client area.
  auto tilesOfRows = [&](int top, int bottom) {
    std::vector<std::string> out;
    for (int i = 0; i < table.DisplayCount(); ++i) {
      int row = i / 3;
      if (row * h - y < bottom && (row + 1) * h - y > top)
        out.push_back(table.DisplayRecord(i)->name.GetString());
    }
    return out;
  };

  CRecordingDC whole(client.Width(), client.Height());
  view()->NxDrawInto(&whole);
  std::vector<std::string> shown = tilesOfRows(0, client.Height());
  ASSERT_LT(shown.size(), 24u);
  EXPECT_EQ(shown, namesDrawn(whole));

  // A status's repaint: the tile, its neighbours' edges, nothing more; and
  // inside it the same pixels as the whole view's paint.
  int row = 7;  // the second tile of the third row, partly shown at the top
  CRect hint = view()->HintRect(row);
  CRecordingDC part(client.Width(), client.Height());
  part.IntersectClipRect(hint.left, hint.top, hint.right, hint.bottom);
  view()->NxDrawInto(&part);
  std::vector<std::string> expected;
  for (int i = 0; i < table.DisplayCount(); ++i) {
    int left = i % 3 * CSsView::kTileWidth, top = i / 3 * h - y;
    if (top < std::min(hint.bottom, client.bottom) && top + h > std::max(hint.top, client.top) && left < hint.right &&
        left + CSsView::kTileWidth > hint.left)
      expected.push_back(table.DisplayRecord(i)->name.GetString());
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_NE(expected.end(), std::find(expected.begin(), expected.end(), table.DisplayRecord(row)->name.GetString()));
  EXPECT_EQ(expected, namesDrawn(part));
  CRect inside(std::max(hint.left, client.left), std::max(hint.top, client.top), std::min(hint.right, client.right),
               std::min(hint.bottom, client.bottom));
  ASSERT_FALSE(inside.IsRectEmpty());
  int differ = 0;
  for (int py = inside.top; py < inside.bottom; ++py)
    for (int px = inside.left; px < inside.right; ++px)
      differ += whole.GetPixel(px, py) != part.GetPixel(px, py);
  EXPECT_EQ(0, differ);
}

TEST_F(ViewTest, CollapsingAProductNarrowsItsGroupToOneColumn)
{
  start(6);
  frame()->MoveWindow(0, 0, 2400, 600);
  NxFrameDriver d(frame());
  int columns = view()->List().GetColumnCount();
  ASSERT_EQ(6 - 1 + 7 + 6 + 2 + 4, columns);
  EXPECT_EQ(1, d.UpdateState(ID_NB_QD_DETAILS).check);
  ASSERT_TRUE(d.Command(ID_NB_QD_DETAILS));
  EXPECT_EQ(0, d.UpdateState(ID_NB_QD_DETAILS).check);
  EXPECT_EQ(columns - 5, view()->List().GetColumnCount());
  const auto &groups = view()->Header().Groups();
  ASSERT_EQ(5u, groups.size());
  EXPECT_EQ(groups[2].first, groups[2].last);
  EXPECT_STREQ("Quaydam", groups[2].name);
  // The strip as drawn: the collapsed group spans its one column, with the
  // black line at its right edge.
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  CSize size;
  ASSERT_NE("", std::string(NxSaveWindowPng(&view()->Header(), "nodeboard_group_header.png", &size)));
  EXPECT_EQ(CSsGroupHeader::kHeight, size.cy);
  int left = 0;
  for (int c = 0; c < groups[2].first; ++c)
    left += view()->List().GetColumnWidth(c);
  int right = left + view()->List().GetColumnWidth(groups[2].first);
  EXPECT_EQ(RGB(0, 0, 0), NxWindowPixel(&view()->Header(), right - 1, 2));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), NxWindowPixel(&view()->Header(), right - 2, 2));
  EXPECT_EQ(GetSysColor(COLOR_BTNFACE), NxWindowPixel(&view()->Header(), left + 1, 2));
  EXPECT_EQ(RGB(0, 0, 0), NxWindowPixel(&view()->Header(), left - 1, 2));
  ASSERT_TRUE(d.Command(ID_NB_QD_DETAILS));
  EXPECT_EQ(columns, view()->List().GetColumnCount());
  EXPECT_STREQ("Policy Name", [&] {
    LVCOLUMN c{};
    static char title[64];
    c.mask = LVCF_TEXT;
    c.pszText = title;
    c.cchTextMax = sizeof title;
    view()->List().GetColumn(groups[2].first + 2, &c);
    return title;
  }());
}

}  // namespace

namespace {

TEST_F(AppTest, TheLoginDialogAsksAgainAfterAWrongPassword)
{
  app->m_args.clear();
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_LOGIN, [](NxDialogDriver &d) {
    d.Type(NX_IDC_LOGIN_SERVER, "127.0.0.1");
    d.Type(NX_IDC_LOGIN_USER, "alice");
    d.Type(NX_IDC_LOGIN_PASSWORD, "wrong");
    d.Click(IDOK);
  });
  boxes.Answer(IDOK);  // Authentication Failed, and no "Cannot connect" after it
  script.Expect(NX_IDD_VIEWER_LOGIN, [](NxDialogDriver &d) {
    EXPECT_STREQ("127.0.0.1", d.Text(NX_IDC_LOGIN_SERVER));
    EXPECT_STREQ("alice", d.Text(NX_IDC_LOGIN_USER));
    EXPECT_STREQ("", d.Text(NX_IDC_LOGIN_PASSWORD));
    d.Type(NX_IDC_LOGIN_PASSWORD, "s3cret-pw");
    d.Click(IDOK);
  });
  ASSERT_TRUE(app->InitInstance());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Authentication Failed ", boxes.Shown()[0].text);
  settle();
  EXPECT_EQ(24, app->m_view->List().GetItemCount());
  // The profile remembers the login for the next start.
  CString server, user;
  RegReadStringHKCU(NB_PROFILE_KEY, "server", &server, "");
  RegReadStringHKCU(NB_PROFILE_KEY, "user", &user, "");
  EXPECT_STREQ("127.0.0.1", server);
  EXPECT_STREQ("alice", user);
}

// A server that closes the connection in the middle of the login: the
// status viewer says so, with where, before the login dialog comes back
// (it used to come back with no word).
TEST_F(AppTest, AServerThatClosesDuringTheLoginIsSaidBeforeTheDialogComesBack)
{
  ASSERT_EQ("ok", server.Command("loginfault version=close"));
  app->m_args.clear();
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_LOGIN, [](NxDialogDriver &d) {
    d.Type(NX_IDC_LOGIN_SERVER, "127.0.0.1");
    d.Type(NX_IDC_LOGIN_USER, "alice");
    d.Type(NX_IDC_LOGIN_PASSWORD, "s3cret-pw");
    d.Click(IDOK);
  });
  boxes.Answer(IDOK);
  script.Expect(NX_IDD_VIEWER_LOGIN, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  EXPECT_FALSE(app->InitInstance());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Cannot connect to server!\n\n127.0.0.1, port " + std::to_string(server.Port()) +
                ": the server closed the connection during the login.",
            boxes.Shown()[0].text);
  EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown()[0].icon());
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_EQ("ok", server.Command("loginfault"));
}

TEST_F(AppTest, AnswersTheSiblingsQuestionsForItsServerOnly)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  CNxViewerBus *bus = frame()->Bus();
  EXPECT_EQ(NX_SIBLING_ACTIVATE_ACK, bus->Answer("nx-system-status", "127.0.0.1"));
  EXPECT_EQ(0u, bus->Answer("nx-system-status", "other-server"));
  EXPECT_EQ(0u, bus->Answer("kill-nx-system-status", "other-server"));
  EXPECT_EQ(0u, bus->Answer("kill-nx-log-viewer", "127.0.0.1"));
  boxes.Answer(IDNO);
  EXPECT_EQ(NX_SIBLING_CLOSE_ACK, bus->Answer("kill-nx-system-status", "127.0.0.1"));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Are you sure you want to kill System Status.exe ?", boxes.Shown()[0].text);
  EXPECT_TRUE(frame()->m_hWnd);
  NxFrameDriver d(frame());
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_ABOUT, [](NxDialogDriver &dd) { dd.Click(IDOK); });
  EXPECT_TRUE(d.Command(ID_APP_ABOUT));
  EXPECT_EQ(0u, script.Remaining());
}

}  // namespace

namespace {

// Without a password the login dialog asks first: the main window is not on
// screen behind it, and the dialog's picture covers its whole band. After
// the login the main window shows with the server in its title.
TEST_F(AppTest, OnlyTheLoginDialogShowsBeforeTheLoginAndItsPictureFillsItsBand)
{
  app->m_args.clear();
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_LOGIN, [](NxDialogDriver &d) {
    for (CWnd *w : NxUiDriver::OpenWindows())
      EXPECT_EQ(d.Window(), w) << "only the login dialog is on screen: " << NxUiDriver::CaptionOf(w).GetString();
    CWnd *picture = d.Window()->GetDlgItem(NX_IDC_LOGIN_PICTURE);
    ASSERT_NE(nullptr, picture);
    EXPECT_GT(nxtest::PictureEdgeShare(picture), 0.9) << "the picture reaches the dialog's right edge";
    d.Type(NX_IDC_LOGIN_SERVER, "127.0.0.1");
    d.Type(NX_IDC_LOGIN_USER, "alice");
    d.Type(NX_IDC_LOGIN_PASSWORD, "s3cret-pw");
    d.Click(IDOK);
  });
  ASSERT_TRUE(app->InitInstance());
  settle();
  std::vector<CWnd *> open = NxUiDriver::OpenWindows();
  EXPECT_NE(std::find(open.begin(), open.end(), app->m_pMainWnd), open.end());
  CString title;
  app->m_pMainWnd->GetWindowText(title);
  EXPECT_NE(-1, title.Find("127.0.0.1")) << title.GetString();
}

}  // namespace
