// The monitor run as a person runs it: started with a full connect line
// against the test management server (login, objects from its database), the
// seeded setup file sent with the new session id, pushed updates charted as
// lines and bars, Suspend/Resume following the server's answer, and the setup
// file written at a normal exit. Offscreen, on a manual clock, in a temp folder.
#include "programfixture.h"

#include <fstream>

#include "nxu/safefile.h"
#include "platform/test/uidriver.h"
#include "tests/support/endrows.h"
#include "tests/support/fulldisk.h"

namespace {



TEST_F(ProgramTest, ASeededSetupIsChartedAsLinesAndBarsAndSavedAtExit)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  ASSERT_NE(nullptr, frame());
  ASSERT_NE(nullptr, doc());
  // The seeded file went out with the new session's id, not the file's 5.
  const std::string sent = lastSetupRequest();
  char id[32];
  snprintf(id, sizeof id, ":session-id (%d)", doc()->GetSessionId());
  EXPECT_NE(std::string::npos, sent.find(id)) << sent;
  EXPECT_NE(std::string::npos, sent.find("smtp"));
  EXPECT_EQ("Module: gw1 -  Interface: eth0 - State: Active Scheduling", std::string(doc()->GetTitle()));
  // Rates of gw1's if-0 (8000 in, 3000 out): bytes either way, 11000.
  EXPECT_EQ(11000, view()->GetYMax());
  XrtHandle chart = view()->Chart();
  XrtSetRecording(chart, true);

  push();
  EXPECT_EQ(4, doc()->GetBarCount());  // three services and the aggregate
  const int x = doc()->GetHistory().WritePos();
  EXPECT_EQ(16, x);
  NxPaintWindowNow(&view()->ChartWindow());
  const XrtShown &lines = XrtGetShown(chart);
  ASSERT_EQ(4u, lines.lines.size());
  for (const XrtShownSeries &s : lines.lines) {
    EXPECT_EQ(CSessionView::Colour(s.set), s.color) << s.set;
    ASSERT_EQ(1u, s.points.size());
    EXPECT_EQ(16.0, s.points[0].first);
  }
  EXPECT_EQ((std::vector<std::string>{"Legend", "http", "smtp", "ftp", "Aggregate"}), lines.legend);
  ASSERT_EQ(1u, lines.pointLabels.size());
  EXPECT_EQ(16, lines.pointLabels[0].first);

  // The bar display: one bar per value and the aggregate, the time under them.
  NxFrameDriver d(frame());
  EXPECT_TRUE(d.Command(ID_BAR_GRAPH));
  EXPECT_EQ(1, d.UpdateState(ID_BAR_GRAPH).check);
  NxPaintWindowNow(&view()->ChartWindow());
  const XrtShown &bars = XrtGetShown(chart);
  EXPECT_EQ(XRT_TYPE_BAR, bars.type);
  ASSERT_EQ(4u, bars.bars.size());
  const std::string barsPng(NxSaveWindowPng(frame(), "flowatch_bars.png"));
  EXPECT_TRUE(fs::exists(barsPng)) << barsPng;
  EXPECT_NE(0u, barsPng.find(reg.dir())) << "kept after the run";
  EXPECT_TRUE(d.Command(ID_LINE_GRAPH));
  for (int i = 0; i < 3; ++i)
    push();
  NxPaintWindowNow(&view()->ChartWindow());
  EXPECT_EQ(4u, XrtGetShown(chart).lines.size());
  EXPECT_EQ(4u, XrtGetShown(chart).lines[0].points.size());
  const std::string linesPng(NxSaveWindowPng(frame(), "flowatch_lines.png"));
  EXPECT_TRUE(fs::exists(linesPng)) << linesPng;
  EXPECT_NE(0u, linesPng.find(reg.dir())) << "kept after the run";

  // Suspend: the menu and button follow the server's answer; a refusal changes neither.
  EXPECT_TRUE(d.Command(ID_SUSPEND_RESUME));
  EXPECT_EQ(0, doc()->GetScheduling());
  CString text;
  frame()->GetMenu()->GetMenuString(ID_SUSPEND_RESUME, text, MF_BYCOMMAND);
  EXPECT_EQ("&Resume Module", std::string(text));
  EXPECT_FALSE(frame()->m_suspendFace);
  ASSERT_EQ("ok", server.Command("monitor schedule=5"));
  boxes.Answer(IDOK);
  EXPECT_TRUE(d.Command(ID_SUSPEND_RESUME));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(0, doc()->GetScheduling());
  frame()->GetMenu()->GetMenuString(ID_SUSPEND_RESUME, text, MF_BYCOMMAND);
  EXPECT_EQ("&Resume Module", std::string(text));
  ASSERT_EQ("ok", server.Command("monitor schedule=0"));
  EXPECT_TRUE(d.Command(ID_SUSPEND_RESUME));
  EXPECT_EQ(1, doc()->GetScheduling());
  frame()->GetMenu()->GetMenuString(ID_SUSPEND_RESUME, text, MF_BYCOMMAND);
  EXPECT_EQ("Suspend &Module", std::string(text));
  EXPECT_TRUE(frame()->m_suspendFace);

  // A quantity change resends the setup with the new y-value.
  EXPECT_TRUE(d.Command(ID_LINE_UTILIZATION));
  EXPECT_NE(std::string::npos, lastSetupRequest().find("compression-rate"));
  EXPECT_EQ(100, view()->GetYMax());
  EXPECT_EQ(1, d.UpdateState(ID_LINE_UTILIZATION).check);

  // A normal exit says nothing and leaves the setup for the next run.
  fs::remove(folder / "alice_127.0.0.1_rtm_setup.C");
  frame()->SendMessage(WM_CLOSE);
  app->m_pMainWnd = nullptr;
  std::ifstream in(folder / "alice_127.0.0.1_rtm_setup.C");
  std::stringstream written;
  written << in.rdbuf();
  EXPECT_NE(std::string::npos, written.str().find("compression-rate")) << written.str();
  EXPECT_EQ(1u, boxes.Shown().size());
}

// Individual connections charted as lines, then switched to bars: each
// connection's bar shows its service's colour at once, the same as after
// the next update, through the chart's own paint.
// The Monitor menu's sub-menus show the current choice checked when they
// open, and follow a new choice picked through the menu.
TEST_F(ProgramTest, TheMonitorMenusSubMenusCheckTheCurrentChoice)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  NxUiDriver ui(frame());
  const UINT choices[] = {ID_BYTES_PER_SECOND, ID_PACKETS_PER_SECOND, ID_LINE_UTILIZATION, ID_GROUPED_BY_TYPE,
                          ID_INDIVIDUAL_CONNECTION, ID_LINE_GRAPH, ID_BAR_GRAPH};
  auto checked = [&] {
    std::vector<UINT> out;
    for (UINT id : choices) {
      NxUiDriver::MenuState shown = ui.MenuShows(id);
      EXPECT_TRUE(shown.found) << id;
      if (shown.checked)
        out.push_back(id);
    }
    return out;
  };
  EXPECT_EQ((std::vector<UINT>{ID_BYTES_PER_SECOND, ID_GROUPED_BY_TYPE, ID_LINE_GRAPH}), checked());
  ASSERT_TRUE(ui.PickMenu(ID_BAR_GRAPH));
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  EXPECT_EQ((std::vector<UINT>{ID_PACKETS_PER_SECOND, ID_GROUPED_BY_TYPE, ID_BAR_GRAPH}), checked());
}

TEST_F(ProgramTest, ConnectionBarsTakeTheirColoursWhenTheDisplaySwitches)
{
  std::string setup = kThreeServices;
  setup.replace(setup.find(":connection-mode (false)"), 24, ":connection-mode (true)");
  seed(setup);
  ASSERT_EQ("ok", server.Command("monitor items=3"));
  ASSERT_TRUE(start());
  XrtHandle chart = view()->Chart();
  XrtSetRecording(chart, true);
  push();
  push();
  NxPaintWindowNow(&view()->ChartWindow());
  ASSERT_EQ(3u, XrtGetShown(chart).lines.size());

  NxFrameDriver d(frame());
  ASSERT_TRUE(d.Command(ID_BAR_GRAPH));
  NxPaintWindowNow(&view()->ChartWindow());
  std::vector<std::pair<int, COLORREF>> atSwitch;
  for (const XrtShownBar &b : XrtGetShown(chart).bars)
    atSwitch.emplace_back(b.set, b.color);
  ASSERT_EQ(3u, atSwitch.size());
  push();
  NxPaintWindowNow(&view()->ChartWindow());
  std::vector<std::pair<int, COLORREF>> afterUpdate;
  for (const XrtShownBar &b : XrtGetShown(chart).bars)
    afterUpdate.emplace_back(b.set, b.color);
  EXPECT_EQ(atSwitch, afterUpdate);
  // Each connection of service k (http, smtp, ftp) in that service's colour.
  std::set<COLORREF> colours;
  for (auto &b : afterUpdate)
    colours.insert(b.second);
  EXPECT_EQ(colours, (std::set<COLORREF>{CSessionView::Colour(0), CSessionView::Colour(1), CSessionView::Colour(2)}));
}

TEST_F(ProgramTest, TheHistoryBarPagesAndSelectsHomeAndFollow)
{
  ASSERT_NO_FATAL_FAILURE(startWithSamples(40));  // positions 16 to 55
  CHistoryWindow &h = doc()->GetHistory();
  CScrollBar &bar = view()->HistoryBar();
  ASSERT_EQ(55, h.WritePos());
  EXPECT_EQ(CHistoryWindow::Follow, h.GetMode());
  EXPECT_EQ(55, bar.GetScrollPos());
  EXPECT_EQ(std::make_pair(40.0, 55.0), shownX());
  int lo = 0, hi = 0;
  bar.GetScrollRange(&lo, &hi);
  EXPECT_EQ(16, lo);
  EXPECT_EQ(899, hi);

  // The box dragged to the start shows the oldest samples at once.
  NxDialogDriver user(view());
  user.DragThumb(IDC_HISTORY_BAR, 16);
  EXPECT_EQ(CHistoryWindow::Home, h.GetMode());
  EXPECT_EQ(std::make_pair(16.0, 31.0), shownX());
  push();
  EXPECT_EQ(std::make_pair(16.0, 31.0), shownX());
  EXPECT_EQ(16, bar.GetScrollPos());

  // A line and a page to the right move the window by one and by sixteen
  // positions; the box then stands where the window ends.
  user.ClickScroll(IDC_HISTORY_BAR, SB_LINERIGHT);
  EXPECT_EQ(CHistoryWindow::Scrolled, h.GetMode());
  EXPECT_EQ(32, bar.GetScrollPos());
  EXPECT_EQ(std::make_pair(17.0, 32.0), shownX());
  user.ClickScroll(IDC_HISTORY_BAR, SB_PAGERIGHT);
  EXPECT_EQ(48, bar.GetScrollPos());
  EXPECT_EQ(CHistoryWindow::Scrolled, h.GetMode());
  EXPECT_EQ(std::make_pair(33.0, 48.0), shownX());
  push();
  EXPECT_EQ(std::make_pair(33.0, 48.0), shownX());
  EXPECT_EQ(48, bar.GetScrollPos());
  // A page back, then one more that would start before the oldest sample:
  // Home again.
  user.ClickScroll(IDC_HISTORY_BAR, SB_PAGELEFT);
  EXPECT_EQ(32, bar.GetScrollPos());
  EXPECT_EQ(CHistoryWindow::Scrolled, h.GetMode());
  user.ClickScroll(IDC_HISTORY_BAR, SB_PAGELEFT);
  EXPECT_EQ(16, bar.GetScrollPos());
  EXPECT_EQ(CHistoryWindow::Home, h.GetMode());
  EXPECT_EQ(std::make_pair(16.0, 31.0), shownX());
  push();
  EXPECT_EQ(std::make_pair(16.0, 31.0), shownX());
  EXPECT_EQ(16, bar.GetScrollPos());

  // Dragged to the end it follows the newest sample again.
  user.DragThumb(IDC_HISTORY_BAR, 899);
  EXPECT_EQ(CHistoryWindow::Follow, h.GetMode());
  EXPECT_EQ(std::make_pair(43.0, 58.0), shownX());
  push();
  EXPECT_EQ(59, h.WritePos());
  EXPECT_EQ(std::make_pair(44.0, 59.0), shownX());
  EXPECT_EQ(59, bar.GetScrollPos());
}

// Following the newest samples, the history bar's left arrow moves the
// window back by one position a click, from the live view too, and each
// later click moves it by one again, whatever samples came between; its
// right arrow moves it forward until it follows again; a page is sixteen,
// and the thumb dragged anywhere shows the window that ends there.
TEST_F(ProgramTest, TheHistoryBarsArrowsMoveTheWindowByOnePositionFromTheLiveView)
{
  ASSERT_NO_FATAL_FAILURE(startWithSamples(50));  // positions 16 to 65
  CHistoryWindow &h = doc()->GetHistory();
  CScrollBar &bar = view()->HistoryBar();
  ASSERT_EQ(65, h.WritePos());
  ASSERT_EQ(CHistoryWindow::Follow, h.GetMode());
  ASSERT_EQ(std::make_pair(50.0, 65.0), shownX());
  NxDialogDriver user(view());

  // Ten clicks: ten positions back, shown as each click ends.
  for (int i = 0; i < 10; ++i)
    user.ClickScroll(IDC_HISTORY_BAR, SB_LINELEFT);
  EXPECT_EQ(CHistoryWindow::Scrolled, h.GetMode());
  EXPECT_EQ(55, bar.GetScrollPos());
  EXPECT_EQ(std::make_pair(40.0, 55.0), shownX());
  push();
  EXPECT_EQ(std::make_pair(40.0, 55.0), shownX());
  EXPECT_EQ(55, bar.GetScrollPos());

  // Each later click, with samples between, one position.
  const struct Step {
    UINT part;
    double start;
  } steps[] = {{SB_LINELEFT, 39}, {SB_LINELEFT, 38}, {SB_LINERIGHT, 39}, {SB_LINELEFT, 38},
               {SB_PAGELEFT, 22}, {SB_PAGERIGHT, 38}, {SB_LINERIGHT, 39}};
  for (const Step &step : steps) {
    SCOPED_TRACE(std::to_string(step.part) + " to " + std::to_string(step.start));
    user.ClickScroll(IDC_HISTORY_BAR, step.part);
    EXPECT_EQ(std::make_pair(step.start, step.start + 15), shownX()) << "at once";
    push();
    push();
    EXPECT_EQ(CHistoryWindow::Scrolled, h.GetMode());
    EXPECT_EQ(std::make_pair(step.start, step.start + 15), shownX());
    EXPECT_EQ(int(step.start) + 15, bar.GetScrollPos());
  }

  // The thumb dragged to a position: the window ending there, the box kept.
  user.DragThumb(IDC_HISTORY_BAR, 45);
  EXPECT_EQ(CHistoryWindow::Scrolled, h.GetMode());
  const int dropped = bar.GetScrollPos();  // as near 45 as the mouse's pixels come
  EXPECT_NEAR(45, dropped, 2);
  EXPECT_EQ(std::make_pair(double(dropped - 15), double(dropped)), shownX()) << "at the drop";
  push();
  EXPECT_EQ(std::make_pair(double(dropped - 15), double(dropped)), shownX())
      << "the window ending at the dropped position";
  EXPECT_EQ(dropped, bar.GetScrollPos());

  // Forward by the right arrow until it reaches the newest sample: it follows.
  const int newest = h.WritePos();
  for (int i = dropped; i < newest; ++i) {
    EXPECT_EQ(CHistoryWindow::Scrolled, h.GetMode()) << i;
    user.ClickScroll(IDC_HISTORY_BAR, SB_LINERIGHT);
  }
  EXPECT_EQ(CHistoryWindow::Follow, h.GetMode());
  push();
  EXPECT_EQ(std::make_pair(double(h.WritePos() - 15), double(h.WritePos())), shownX());
  EXPECT_EQ(h.WritePos(), bar.GetScrollPos());
}

// Samples that arrive while the person holds the history bar's thumb leave
// the drag alone: the window that ends where the thumb is let go shows at
// the drop, and stays through later samples.
TEST_F(ProgramTest, TheHistoryBarsThumbHeldOverSamplesKeepsItsDrag)
{
  ASSERT_NO_FATAL_FAILURE(startWithSamples(50));  // positions 16 to 65
  CHistoryWindow &h = doc()->GetHistory();
  CScrollBar &bar = view()->HistoryBar();
  ASSERT_EQ(CHistoryWindow::Follow, h.GetMode());
  NxDialogDriver user(view());
  user.DragThumb(IDC_HISTORY_BAR, 35, [&] {
    push();
    push();
  });
  EXPECT_EQ(CHistoryWindow::Scrolled, h.GetMode());
  const int dropped = bar.GetScrollPos();
  EXPECT_NEAR(35, dropped, 2);
  EXPECT_EQ(std::make_pair(double(dropped - 15), double(dropped)), shownX());
  push();
  EXPECT_EQ(std::make_pair(double(dropped - 15), double(dropped)), shownX());
  EXPECT_EQ(dropped, bar.GetScrollPos());
}

// What the program told a container, after the queue ran.
struct ContainerLog {
  std::vector<std::pair<std::string, std::string>> sent;
  void Attach(CMainFrame *frame)
  {
    frame->Bus().sendToContainer = [this](const char *m, const char *c) { sent.emplace_back(m, c); };
  }
};

TEST_F(ProgramTest, TheFrameAnswersItsSiblingsAndAContainer)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  ContainerLog log;
  log.Attach(frame());
  struct {
    const char *message, *server;
    DWORD answer;
  } cases[] = {
      {"qd-real-time-monitor", "", NX_SIBLING_ACTIVATE_ACK},
      {"qd-real-time-monitor", "127.0.0.1", NX_SIBLING_ACTIVATE_ACK},
      {"qd-real-time-monitor", "gw-other", 0},
      {"kill-qd-real-time-monitor", "gw-other", 0},
      {"nx-log-viewer", "", 0},
      {NX_CONTAINER_STATUS, "", NX_CONTAINER_NOT_MODIFIED},
      // Not hosted: another program's container ending is no news here.
      {NX_CONTAINER_DEAD, "", 0},
      {NX_CONTAINER_DEAD, "shell-3", 0},
  };
  fs::remove(setupFile());
  for (auto &c : cases)
    EXPECT_EQ(c.answer, frame()->Bus().Answer(c.message, c.server)) << c.message << "|" << c.server;
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  if (fs::exists(setupFile())) {
    app->m_pMainWnd = nullptr;  // closed and gone
    FAIL() << "the monitor closed (its setup file was written)";
  }
  ASSERT_NE(nullptr, frame());
  EXPECT_TRUE(frame()->m_hWnd) << "nothing closed";
  NxFrameDriver d(frame());
  EXPECT_TRUE(d.UpdateState(ID_APP_EXIT).enabled);
  EXPECT_EQ(1u, frame()->Bus().Answer(NX_CONTAINER_HELLO, "shell-3"));
  EXPECT_TRUE(frame()->IsHosted());
  EXPECT_FALSE(d.UpdateState(ID_APP_EXIT).enabled) << "the container ends the monitor";
  EXPECT_EQ(NX_CONTAINER_NOT_MODIFIED, frame()->Bus().Answer(NX_CONTAINER_STATUS, ""));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  using Sent = std::vector<std::pair<std::string, std::string>>;
  EXPECT_EQ((Sent{{"HelloFatherTakeCareOfme!", "shell-3"}}), log.sent);

  // A sibling's kill ends the monitor without a question, and the container hears of it.
  EXPECT_EQ(NX_SIBLING_CLOSE_ACK, frame()->Bus().Answer("kill-qd-real-time-monitor", ""));
  pumpUntilClosed();
  EXPECT_EQ((Sent{{"HelloFatherTakeCareOfme!", "shell-3"}, {"ProvideClient_@_SelfClose", "shell-3"}}), log.sent);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ProgramTest, ADeadContainerClosesTheMonitor)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  ContainerLog log;
  log.Attach(frame());
  EXPECT_EQ(1u, frame()->Bus().Answer(NX_CONTAINER_HELLO, "shell-9"));
  EXPECT_EQ(1u, frame()->Bus().Answer(NX_CONTAINER_DEAD, ""));
  pumpUntilClosed();
  ASSERT_EQ(1u, log.sent.size());
  EXPECT_EQ("HelloFatherTakeCareOfme!", log.sent[0].first);
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ProgramTest, AboutBoxAndLoginDialogMoveWithTheHeldMouse)
{
  seed(kThreeServices);
  // Without a password on the command line the login dialog asks, with the server and user filled in.
  NxDialogScript script;
  auto drag = [](CWnd *dlg) {
    CRect before, after;
    dlg->GetWindowRect(&before);
    dlg->OnLButtonDown(MK_LBUTTON, CPoint(10, 10));
    dlg->OnMouseMove(MK_LBUTTON, CPoint(30, 5));  // 20 right, 5 up
    dlg->OnMouseMove(MK_LBUTTON, CPoint(30, 5));  // the window moved under it: again
    dlg->OnMouseMove(0, CPoint(90, 90));          // no button held: stays
    dlg->OnLButtonUp(0, CPoint(30, 5));
    dlg->OnMouseMove(MK_LBUTTON, CPoint(90, 90));  // released: stays
    dlg->GetWindowRect(&after);
    EXPECT_EQ(CPoint(40, -10), CPoint(after.left - before.left, after.top - before.top));
    EXPECT_EQ(before.Size(), after.Size());
  };
  script.Expect(IDD_LOGIN, [&](NxDialogDriver &d) {
    EXPECT_EQ("127.0.0.1", d.Text(IDC_SERVER));
    EXPECT_EQ("alice", d.Text(IDC_USER));
    drag(d.Window());
    d.Type(IDC_PASSWORD, "s3cret-pw");
    d.Click(IDOK);
  });
  script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
  ASSERT_TRUE(start("connect 127.0.0.1 alice", kNoSheet));
  ASSERT_NE(nullptr, doc());

  // About: the monitor's picture gives the size, OK and the build text sit where they belong.
  script.Expect(NX_IDD_VIEWER_ABOUT, [&](NxDialogDriver &d) {
    CRect client;
    d.Window()->GetClientRect(&client);
    EXPECT_EQ(CSize(432, 396), client.Size());
    auto placed = [&](int id) {
      CRect r;
      d.Item(id)->GetWindowRect(&r);
      d.Window()->ScreenToClient(&r);
      return r;
    };
    EXPECT_EQ(CRect(CAboutDlg::kOkRect), placed(IDOK));
    EXPECT_EQ(CRect(CAboutDlg::kLabelRect), placed(IDC_ABOUT_BUILD));
    EXPECT_EQ("Build: 4.1", d.Text(IDC_ABOUT_BUILD));
    drag(d.Window());
    d.Click(IDOK);
  });
  NxFrameDriver f(frame());
  EXPECT_TRUE(f.Command(ID_APP_ABOUT));
  EXPECT_EQ(0u, script.Remaining());
}

const char kIndividualServices[] =
    "(\n\t:module (gw1)\n\t:interface (eth0)\n\t:session-id (5)\n\t:interval (2)\n\t:y-value (bytes-per-second)\n"
    "\t:direction (eitherbound)\n\t:connection-mode (true)\n\t:data-group-criteria (by-service)\n"
    "\t:data-group-entities (\n\t\t: (http)\n\t\t: (smtp)\n\t\t: (ftp)\n\t)\n)\n";

TEST_F(ProgramTest, ConnectionsKeepTheirSeriesAndOnlyFiftyItemsAnd450SeriesAreCharted)
{
  seed(kIndividualServices);
  ASSERT_TRUE(start());
  ASSERT_EQ("ok", server.Command("monitor items=3 firstid=7"));
  push();
  const CConnectionIndex &c = doc()->GetConnections();
  ASSERT_EQ(3, c.Count());
  std::vector<int> series;
  for (uint32_t id = 7; id < 10; ++id)
    series.push_back(c.Find(id));
  EXPECT_EQ((std::vector<int>{0, 1, 2}), series);
  // The same ids again: no new series, each id where it was.
  push();
  push();
  ASSERT_EQ(3, c.Count());
  for (uint32_t id = 7; id < 10; ++id)
    EXPECT_EQ(series[id - 7], c.Find(id));

  // 60 items in one update: the first 50 are charted, the rest ignored.
  ASSERT_EQ("ok", server.Command("monitor items=60 firstid=1000"));
  push();
  EXPECT_EQ(53, c.Count());
  EXPECT_GE(c.Find(1049), 0);
  EXPECT_LT(c.Find(1050), 0);
  EXPECT_LT(c.Find(1059), 0);

  // New ids until 450 series are taken: the 451st connection gets none.
  for (int batch = 0; batch < 8; ++batch) {
    ASSERT_EQ("ok", server.Command("monitor items=50 firstid=" + std::to_string(2000 + batch * 50)));
    push();
  }
  EXPECT_EQ(450, c.Count());
  ASSERT_EQ("ok", server.Command("monitor items=1 firstid=5000"));
  push();
  EXPECT_EQ(450, c.Count());
  EXPECT_LT(c.Find(5000), 0);
  ASSERT_EQ("ok", server.Command("monitor items=1 firstid=7"));
  push();  // a known id still charts
  double y = -1;
  ASSERT_TRUE(XrtDataGetYElementIndirect(doc()->GetLineData(), series[0], doc()->GetHistory().WritePos(), &y));
  EXPECT_GE(y, 0.0);
}

TEST_F(ProgramTest, TheWriteAtTheRingsEndIsMirroredAtItsStart)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  while (doc()->GetHistory().WritePos() < 885)
    push();
  CHistoryWindow &h = doc()->GetHistory();
  ASSERT_EQ(885, h.WritePos());
  EXPECT_EQ(1, h.MirrorPos());
  XrtDataHandle line = doc()->GetLineData();
  for (int set = 0; set < 4; ++set) {  // the three services and the aggregate
    double at885 = -1, at1 = -2;
    ASSERT_TRUE(XrtDataGetYElementIndirect(line, set, 885, &at885));
    ASSERT_TRUE(XrtDataGetYElementIndirect(line, set, 1, &at1));
    EXPECT_GE(at885, 0.0) << set;
    EXPECT_EQ(at885, at1) << set;
  }
  // Position 2 holds no mirrored sample yet.
  double at2 = 0;
  ASSERT_TRUE(XrtDataGetYElementIndirect(line, 0, 2, &at2));
  EXPECT_EQ(-1.0, at2);
}

// Every way the connection ends (the server's close, a garbled packet, a
// header or a body cut by the close) is the one way out of a lost
// connection: told once (a garbled packet's own words before it), the
// session's setup written, the program ended as after a close.
TEST_F(ProgramTest, ALostConnectionIsToldOnceAndEndsTheProgram)
{
  for (const ConnectionEndRow &row : kConnectionEndRows) {
    SCOPED_TRACE(row.what);
    seed(kThreeServices);
    ASSERT_TRUE(start());
    const size_t first = row.words ? 1 : 0;
    for (size_t k = 0; k <= first; ++k)
      boxes.Answer(IDOK);
    ASSERT_TRUE(EndTheConnection(server, row));
    fs::remove(setupFile());
    pumpUntil([&] { return boxes.Shown().size() > first; });
    pumpUntil([&] { return fs::exists(setupFile()); });
    app->m_pMainWnd = nullptr;
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    ASSERT_EQ(first + 1, boxes.Shown().size());
    if (row.words) {
      EXPECT_EQ(row.words, boxes.Shown()[0].text);
    }
    EXPECT_EQ("Server is disconnected !", boxes.Shown()[first].text);
    int code = -1;
    EXPECT_FALSE(NxQuitPosted(&code) && code != 0) << "ended as a failure: " << code;
    endMonitor();
    NxResetQueue();
    boxes.Clear();
    ASSERT_EQ("ok 0", server.Command("waitclients 0"));
  }
}

TEST_F(ProgramTest, ASetupFileThatCannotBeWrittenIsTold)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  fs::remove(setupFile());
  fs::create_directory(setupFile());  // not writable as a file, even for root
  boxes.Answer(IDOK);
  frame()->SendMessage(WM_CLOSE);
  app->m_pMainWnd = nullptr;
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Failed to save session setup\n" + setupFile().filename().string() + ": " + nxfile_reason(EISDIR), boxes.Shown()[0].text);
}

// A disk that takes no more (a file-size limit fails each write as a full
// disk does): the person's close tells the file and the system's reason,
// and the setup file there before stays as it was.
TEST_F(ProgramTest, ASetupFileOnAFullDiskIsToldWithTheReason)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  std::ofstream(setupFile(), std::ios::trunc) << "the setup before\n";
  {
    const ScopedFullDisk full;
    ASSERT_TRUE(full.Set());
    boxes.Answer(IDOK);
    NxUiDriver(frame()).CloseWindow();
  }
  app->m_pMainWnd = nullptr;
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Failed to save session setup\n" + setupFile().filename().string() + ": " + nxfile_reason(EFBIG), boxes.Shown()[0].text);
  std::ifstream in(setupFile());
  std::string kept((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ("the setup before\n", kept);
}

// A setup file that cannot be read is told with its name and the reason, kept
// aside as ".bad" and not overwritten; a FIFO in its place does not hold the
// program. The defaults saved at exit go through a new file.
TEST_F(ProgramTest, AnUnreadableSetupFileIsToldAndKeptAside)
{
  const std::string name = "alice_127.0.0.1_rtm_setup.C";
  std::string deep;
  for (int i = 0; i < 5000; ++i)
    deep += "(: ";
  struct Case {
    const char *what;
    std::string content;  // written as the setup file; "<fifo>": a FIFO
    std::string reason;   // what the message says after the file's name
  } cases[] = {
      {"truncated", std::string(kThreeServices).substr(0, 80), "\"" + name + "\", line"},
      {"garbage", "\x01\x02garbage)(", "\"" + name + "\", line 1: "},
      {"too deep", deep, "\"" + name + "\", line 1: "},
      {"empty", "", "the file is empty"},
      {"fifo", "<fifo>", "not a regular file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(setupFile());
    fs::remove(folder / (name + ".bad"));
    if (c.content == "<fifo>")
      ASSERT_EQ(0, mkfifo(setupFile().c_str(), 0600));
    else
      seed(c.content);
    boxes.Clear();
    boxes.Answer(IDOK);
    start("connect 127.0.0.1 alice s3cret-pw", kSheetCancel);
    ASSERT_GE(boxes.Shown().size(), 1u);
    const std::string text = boxes.Shown()[0].text;
    EXPECT_EQ(0u, text.find("The session setup file " + name + " cannot be read: " + c.reason)) << text;
    EXPECT_NE(std::string::npos, text.find("It was kept as " + name + ".bad")) << text;
    EXPECT_EQ(MB_ICONWARNING, boxes.Shown()[0].icon());
    if (c.content == "<fifo>") {
      EXPECT_TRUE(fs::is_fifo(folder / (name + ".bad")));
    } else {
      std::stringstream kept;
      kept << std::ifstream(folder / (name + ".bad"), std::ios::binary).rdbuf();
      EXPECT_EQ(c.content, kept.str());
    }
    if (app->m_pMainWnd) {
      app->m_pMainWnd->SendMessage(WM_CLOSE);
      app->m_pMainWnd = nullptr;
    }
    app->ExitInstance();
    app.reset();
    Director::DestroyInstance();
    NxResetQueue();
    // The defaults were saved whole, beside the damaged file.
    std::stringstream saved;
    saved << std::ifstream(setupFile()).rdbuf();
    EXPECT_NE(std::string::npos, saved.str().find(":data-group-criteria (by-service)")) << saved.str();
    for (auto &e : fs::directory_iterator(folder))
      EXPECT_TRUE(e.path().filename() == name || e.path().filename() == name + ".bad") << e.path();
  }
}

TEST_F(ProgramTest, WithoutInterfacesTheProgramEnds)
{
  // The fixture's database with the gateway's interfaces taken out.
  const fs::path db = fs::path(reg.dir()) / "noif";
  fs::create_directories(db);
  for (const char *name : {"objects.nxs", "setup.nxs", "demo_setup.C"})
    fs::copy_file(fs::path(NX_FIXTURES) / "flowatch" / name, db / name);
  std::stringstream objects;
  objects << std::ifstream(db / "objects.nxs").rdbuf();
  std::string text = objects.str();
  const size_t from = text.find("\t\t\t:if-0 (");
  const size_t to = text.find("\t\t)\n\t)\n\t:servobj");
  ASSERT_NE(std::string::npos, from);
  ASSERT_NE(std::string::npos, to);
  text.erase(from, to - from);
  std::ofstream(db / "objects.nxs", std::ios::trunc) << text;
  ASSERT_EQ(0u, server.Command("database " + db.string()).find("ok "));
  seed(kThreeServices);
  boxes.Answer(IDOK);
  start("connect 127.0.0.1 alice s3cret-pw", kNoSheet);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  app->m_pMainWnd = nullptr;
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(0u, boxes.Shown()[0].text.find("There are no interfaces defined")) << boxes.Shown()[0].text;
  EXPECT_EQ("", lastSetupRequest());
}

TEST_F(ProgramTest, SendSetupUnderTheServersAnswers)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  struct {
    const char *knobs;
    int result;
  } cases[] = {
      {"setup=ok status=2", 0},
      {"setup=otherid", -2},
      {"setup=refuse", -2},
      {"setup=nostatus", -5},
      {"setup=ok status=2", 0},
  };
  for (auto &c : cases) {
    ASSERT_EQ("ok", server.Command(std::string("monitor ") + c.knobs));
    EXPECT_EQ(c.result, doc()->SendSetup()) << c.knobs;
  }
}

TEST(FlowatchColours, TheHundredChartColoursAreDistinctAndNotTheBackground)
{
  std::set<COLORREF> seen;
  for (int n = 0; n < CSessionView::kColours; ++n) {
    EXPECT_NE(RGB(115, 138, 156), CSessionView::Colour(n)) << n;
    seen.insert(CSessionView::Colour(n));
  }
  EXPECT_EQ(size_t(CSessionView::kColours), seen.size());
}

TEST(FlowatchCommandLine, ConnectLines)
{
  NxQtEnsureApplication();
  struct {
    std::vector<CString> words;
    const char *server, *user, *password, *clm;
    int readOnly;
    bool needDialog;
  } cases[] = {
      {{"connect", "srv", "bob", "pw"}, "srv", "bob", "pw", "", 0, false},
      {{"connect", "srv", "bob", "pw", "readonly", "/CLM:site-2"}, "srv", "bob", "pw", "site-2", 1, false},
      {{"connect", "srv", "bob", "pw", "/CLM:c"}, "srv", "bob", "pw", "c", 0, false},
      {{"connect", "srv", "bob"}, "srv", "bob", "", "", 0, true},
      {{"connect", "*local", "bob", "pw"}, "*local", "", "", "", 0, true},
      {{"CONNECT", "srv", "bob", "pw"}, "", "", "", "", 0, true},
      {{"-x", "connect", "srv", "bob", "pw", "extra"}, "srv", "bob", "pw", "", 0, false},
      {{}, "", "", "", "", 0, true},
      // As a sibling starts it: the password word empty (the pipe carries
      // it), the CLM name a word of its own.
      {{"connect", "srv", "bob", "", "readonly", "/CLM:", "site-3"}, "srv", "bob", "", "site-3", 1, false},
      {{"connect", "srv", "bob", "", "/CLM:", "c"}, "srv", "bob", "", "c", 0, false},
  };
  for (auto &c : cases) {
    std::string line;
    for (const CString &w : c.words)
      line += std::string(w.GetString()) + "|";
    CFlowatchApp app;
    app.ParseCommandLine(c.words);
    EXPECT_EQ(c.server, std::string(app.m_server)) << line;
    EXPECT_EQ(c.user, std::string(app.m_user)) << line;
    EXPECT_EQ(c.password, std::string(app.m_password)) << line;
    EXPECT_EQ(c.clm, std::string(app.m_clmName)) << line;
    EXPECT_EQ(c.readOnly, app.m_readOnly) << line;
    EXPECT_EQ(c.needDialog, app.m_needLoginDialog) << line;
  }
}

// A server that serves no objects database answers the load with "ok" and
// nothing in it: start-up says so and ends, never silently.
TEST_F(ProgramTest, AServerWithoutTheObjectsSaysSoAndTheProgramEnds)
{
  ASSERT_EQ("ok", server.Command("rule subject=load-conf-objects"));
  boxes.Answer(IDOK);
  EXPECT_FALSE(start("connect 127.0.0.1 alice s3cret-pw", kNoSheet));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("The server refused to send the network objects database:\nits answer held no objects.\n\n"
            "Real-Time Monitor cannot start without it.",
            boxes.Shown()[0].text);
  EXPECT_EQ(1, app->ExitInstance()) << "a failed start-up is no clean end";
  app.reset();
}

TEST_F(ProgramTest, WithoutASessionTheProgramEnds)
{
  seed(kThreeServices);
  ASSERT_EQ("ok", server.Command("monitor start=refuse"));
  boxes.Answer(IDOK);
  start("connect 127.0.0.1 alice s3cret-pw", kNoSheet);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(0u, boxes.Shown()[0].text.find("Unable to establish monitoring session."));
}

// The subscription to the objects' changes refused: the box says what was
// refused, with the server's reason, and the monitor goes on.
TEST_F(ProgramTest, ARefusedUpdateSubscriptionSaysWhatWasRefused)
{
  seed(kThreeServices);
  ASSERT_EQ("ok", server.Command("rule subject=register-service status=error code=12 errtext=no%20notices"));
  boxes.Answer(IDOK);
  ASSERT_TRUE(start());
  ASSERT_FALSE(boxes.Shown().empty());
  EXPECT_EQ("The server refused to tell the monitor of changes to the objects:\nno notices", boxes.Shown()[0].text);
}

// A change another client made reaches the monitor as an update notice: the
// objects are loaded again through the main window.
TEST_F(ProgramTest, AnUpdateNoticeReloadsTheObjects)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  auto count = [&](const char *subject) {
    int n = 0;
    for (auto &r : server.Requests())
      if (r.second.find(std::string(":subject (") + subject + ")") != std::string::npos)
        ++n;
    return n;
  };
  const int loads = count("load-conf-objects");
  ASSERT_GT(loads, 0);
  ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
  // The notice arrives on the socket; what it starts runs before the queue is empty.
  NxWaitMessage(NX_MSG_SOCKET, -1);
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(1, count("unload-scope"));
  EXPECT_GT(count("load-conf-objects"), loads);
}

}  // namespace

// ------------------------------------------------------------ the setup sheet

namespace {

// The request text's value of key ("" when absent).
std::string RequestValue(const std::string &request, const std::string &key)
{
  const std::string open = ":" + key + " (";
  const size_t at = request.find(open);
  if (at == std::string::npos)
    return "";
  const size_t from = at + open.size();
  return request.substr(from, request.find(')', from) - from);
}

// Picks the rows of list id whose texts are names (list boxes of the data page).
void SelectNames(NxDialogDriver &d, int id, std::initializer_list<const char *> names)
{
  auto *list = dynamic_cast<CListBox *>(d.Item(id));
  ASSERT_NE(nullptr, list);
  // The first as the user clicks it, the others added to the selection.
  bool first = true;
  for (int i = 0; i < list->GetCount(); ++i) {
    CString text;
    list->GetText(i, text);
    bool wanted = false;
    for (const char *n : names)
      wanted = wanted || text == n;
    if (wanted && first) {
      d.Select(id, i);
      first = false;
    } else if (wanted) {
      list->SetSel(i, TRUE);
    }
  }
}

std::vector<std::string> ListTexts(NxDialogDriver &d, int id)
{
  std::vector<std::string> out;
  auto *list = dynamic_cast<CListBox *>(d.Item(id));
  for (int i = 0; list && i < list->GetCount(); ++i) {
    CString text;
    list->GetText(i, text);
    out.emplace_back(text.GetString());
  }
  return out;
}

std::vector<std::string> RowTexts(NxDialogDriver &d)
{
  std::vector<std::string> out;
  auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_SETUP_INTERFACES));
  for (int i = 0; list && i < list->GetItemCount(); ++i)
    out.emplace_back(list->GetItemText(i, 0).GetString());
  return out;
}

}  // namespace

// No setup file: the sheet comes first with the defaults; the module row
// alone is refused, the interface row and two services are sent.
// Cancelling the first Session Setup leaves no session: the window says so
// and how to start one, instead of an "Untitled" chart that looks idle.
TEST_F(ProgramTest, ACancelledFirstSetupSaysNoSessionRuns)
{
  ASSERT_TRUE(start("connect 127.0.0.1 alice s3cret-pw", kSheetCancel));
  ASSERT_NE(nullptr, doc());
  EXPECT_EQ("", lastSetupRequest());
  EXPECT_EQ("No session runs - Monitor > Session Setup starts one", std::string(doc()->GetTitle()));
  NxFrameDriver d(frame());
  d.Idle();
  CString caption;
  frame()->GetWindowText(caption);
  EXPECT_NE(std::string::npos, std::string(caption).find("No session runs")) << caption.GetString();
}

// Suspend Module names the running session's module: with no session
// running (a first start whose sheet was cancelled, or a setup file's module
// never sent) it is greyed in the menu and on the tool bar and sends nothing;
// once a setup naming a module is accepted it suspends that module.
TEST_F(ProgramTest, SuspendModuleIsGreyedUntilASessionNamesAModule)
{
  auto scheduleRequests = [&] {
    size_t n = 0;
    for (auto &r : server.Requests())
      n += r.second.find("RTM-set-schedule-request") != std::string::npos;
    return n;
  };
  for (bool seeded : {false, true}) {
    SCOPED_TRACE(seeded ? "setup file naming gw1" : "no setup file");
    if (seeded)
      seed(kThreeServices);
    ASSERT_TRUE(start("connect 127.0.0.1 alice s3cret-pw", kSheetCancel));
    NxUiDriver ui(frame());
    NxUiDriver::Settle();
    EXPECT_FALSE(ui.ToolButtonEnabled(ID_SUSPEND_RESUME));
    EXPECT_FALSE(ui.PickMenu(ID_SUSPEND_RESUME));
    EXPECT_FALSE(ui.PressToolButton(ID_SUSPEND_RESUME));
    EXPECT_EQ(0u, scheduleRequests());
    endMonitor();
    NxResetQueue();
  }

  // Monitor > Session Setup..., the gateway's eth0, OK: the session runs.
  ASSERT_TRUE(start("connect 127.0.0.1 alice s3cret-pw", kSheetCancel));
  NxUiDriver ui(frame());
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    d.ClickListItem(IDC_SETUP_INTERFACES, 1);
    d.Click(IDOK);
  });
  ASSERT_TRUE(ui.PickMenu(ID_SESSION_SETUP));
  NxUiDriver::Settle();
  ASSERT_EQ(0u, script.Remaining());
  ASSERT_EQ("gw1", RequestValue(lastSetupRequest(), "module"));
  EXPECT_TRUE(ui.PressToolButton(ID_SUSPEND_RESUME));
  NxUiDriver::Settle();
  ASSERT_EQ(1u, scheduleRequests());
  std::string request;
  for (auto &r : server.Requests())
    if (r.second.find("RTM-set-schedule-request") != std::string::npos)
      request = r.second;
  EXPECT_EQ("gw1", RequestValue(request, "module"));
}

// Suspend, then a change of the chart, which sends the setup again: the
// server's answer says the module is still suspended, and the window goes
// on saying so; Resume and another change say it schedules again.
TEST_F(ProgramTest, ASuspendedModuleStaysSuspendedWhenTheChartChanges)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  NxUiDriver ui(frame());
  auto SetupRequests = [&] {
    size_t n = 0;
    for (auto &r : server.Requests())
      n += r.second.find("RTM-session-setup-request") != std::string::npos;
    return n;
  };
  auto shows = [&](const char *state, const char *command) {
    CString text;
    frame()->GetMenu()->GetMenuString(ID_SUSPEND_RESUME, text, MF_BYCOMMAND);
    EXPECT_EQ(std::string("Module: gw1 -  Interface: eth0 - State: ") + state, std::string(doc()->GetTitle()));
    EXPECT_EQ(command, std::string(text));
  };
  ASSERT_NO_FATAL_FAILURE(shows("Active Scheduling", "Suspend &Module"));
  for (bool suspend : {true, false}) {
    SCOPED_TRACE(suspend ? "suspended" : "resumed");
    const size_t setups = SetupRequests();
    EXPECT_TRUE(ui.PressToolButton(ID_SUSPEND_RESUME));
    NxUiDriver::Settle();
    EXPECT_TRUE(ui.PickMenu(suspend ? ID_LINE_UTILIZATION : ID_BYTES_PER_SECOND));
    NxUiDriver::Settle();
    EXPECT_EQ(setups + 1, SetupRequests()) << "the chart's change sent no setup";
    EXPECT_EQ(suspend ? 0 : 1, doc()->GetScheduling());
    shows(suspend ? "No Scheduling" : "Active Scheduling", suspend ? "&Resume Module" : "Suspend &Module");
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(ProgramTest, WithoutASetupFileTheSheetComesFirstAndItsChoiceIsSent)
{
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    EXPECT_EQ((std::vector<std::string>{"gw1", "eth0", "gw2", "wan2", "eth2", "bulk"}), RowTexts(d));
    EXPECT_FALSE(d.Enabled(IDHELP));  // no help files go with the program
    EXPECT_EQ("2", d.Text(IDC_SETUP_INTERVAL));
    EXPECT_EQ(1, d.Check(IDC_SETUP_EITHERBOUND));
    // The module row is no interface.
    boxes.Answer(IDOK);
    d.ClickListItem(IDC_SETUP_INTERFACES, 0);
    EXPECT_EQ(0, d.Check(IDC_SETUP_EITHERBOUND));
    d.SelectTab(1);
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("Interface should be selected", boxes.Shown()[0].text);
    d.ClickListItem(IDC_SETUP_INTERFACES, 1);
    EXPECT_EQ(1, d.Check(IDC_SETUP_EITHERBOUND));
    EXPECT_TRUE(d.Enabled(IDC_SETUP_INBOUND));
    d.SelectTab(1);
    EXPECT_EQ(1, d.Check(IDC_SETUP_SERVICES));
    EXPECT_FALSE(d.Enabled(IDC_SETUP_SOURCE));
    EXPECT_EQ("bytes per second.", d.Text(IDC_SETUP_UNIT));
    EXPECT_EQ((std::vector<std::string>{"ftp", "http", "smtp", "telnet", "web-mail"}),
              ListTexts(d, IDC_SETUP_SRV_AVAILABLE));
    SelectNames(d, IDC_SETUP_SRV_AVAILABLE, {"http", "smtp"});
    d.Click(IDC_SETUP_ADD);
    EXPECT_EQ((std::vector<std::string>{"http", "smtp"}), ListTexts(d, IDC_SETUP_SRV_SELECTED));
    EXPECT_EQ((std::vector<std::string>{"ftp", "telnet", "web-mail"}), ListTexts(d, IDC_SETUP_SRV_AVAILABLE));
    d.Click(IDOK);
  });
  ASSERT_TRUE(start("connect 127.0.0.1 alice s3cret-pw", kNoSheet));
  EXPECT_EQ(0u, script.Remaining());
  const std::string request = lastSetupRequest();
  EXPECT_EQ("gw1", RequestValue(request, "module"));
  EXPECT_EQ("eth0", RequestValue(request, "interface"));
  EXPECT_EQ("eitherbound", RequestValue(request, "direction"));
  EXPECT_EQ("2", RequestValue(request, "interval"));
  EXPECT_EQ("by-service", RequestValue(request, "data-group-criteria"));
  EXPECT_NE(std::string::npos, request.find(": (http)")) << request;
  EXPECT_NE(std::string::npos, request.find(": (smtp)")) << request;
  EXPECT_EQ(std::string::npos, request.find(": (telnet)")) << request;
  // Default scaling over eth0's 8000 in and 3000 out.
  EXPECT_EQ(11000, view()->GetYMax());
  EXPECT_EQ(8000, doc()->GetInboundRate());
  EXPECT_EQ(3000, doc()->GetOutboundRate());
}

// Session Setup... starts from the chart's maximum, and what it confirms is resent.
TEST_F(ProgramTest, SessionSetupIsPresetWithTheChartsMaximumAndResends)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  ASSERT_EQ(11000, view()->GetYMax());
  NxFrameDriver f(frame());
  EXPECT_TRUE(f.UpdateState(ID_SESSION_SETUP).enabled);
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    EXPECT_EQ(frame()->m_openSheet, d.Window());
    d.Type(IDC_SETUP_INTERVAL, "7");
    d.SelectTab(1);
    EXPECT_EQ("11000", d.Text(IDC_SETUP_MAXIMUM));
    d.Click(IDC_SETUP_PACKETS);
    EXPECT_EQ("packets per second.", d.Text(IDC_SETUP_UNIT));
    d.Click(IDC_SETUP_SET_MAXIMUM);
    d.Type(IDC_SETUP_MAXIMUM, "200");
    d.Click(IDOK);
  });
  const size_t before = server.Requests().size();
  EXPECT_TRUE(f.Command(ID_SESSION_SETUP));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(nullptr, frame()->m_openSheet);
  EXPECT_GT(server.Requests().size(), before);
  const std::string request = lastSetupRequest();
  EXPECT_EQ("7", RequestValue(request, "interval"));
  EXPECT_EQ("packets-per-second", RequestValue(request, "y-value"));
  EXPECT_EQ(200, view()->GetYMax());
  EXPECT_FALSE(frame()->m_pageState);
}

// A check that fails keeps the sheet open; Cancel then sends nothing, and
// the file written at exit still holds the setup the session had.
TEST_F(ProgramTest, ACancelledSheetSendsNothingAndKeepsTheOldSetup)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    d.Type(IDC_SETUP_INTERVAL, "10");
    d.SelectTab(1);
    d.Click(IDC_SETUP_SET_MAXIMUM);
    d.Type(IDC_SETUP_MAXIMUM, "11001");
    boxes.Answer(IDOK);
    d.Click(IDOK);
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("Maximum value should be between 1 to 11000.", boxes.Shown()[0].text);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  });
  const size_t before = server.Requests().size();
  NxFrameDriver f(frame());
  EXPECT_TRUE(f.Command(ID_SESSION_SETUP));
  EXPECT_EQ(0u, script.Remaining());
  for (size_t i = before; i < server.Requests().size(); ++i)
    EXPECT_EQ(std::string::npos, server.Requests()[i].second.find("RTM-session-setup-request"));
  app->m_pMainWnd->SendMessage(WM_CLOSE);
  app->m_pMainWnd = nullptr;
  std::stringstream saved;
  saved << std::ifstream(setupFile()).rdbuf();
  EXPECT_NE(std::string::npos, saved.str().find(":interval (2)")) << saved.str();
}

// The data page's checks, each from the same start: the service list as given.
TEST_F(ProgramTest, TheDataPageChecksWhatItSaves)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  struct Case {
    const char *what;
    std::function<void(NxDialogDriver &)> act;
    const char *message;  // "" when OK passes
    const char *criteria;
  } cases[] = {
      {"network without source or destination",
       [](NxDialogDriver &d) {
         d.Click(IDC_SETUP_NETWORK);
         SelectNames(d, IDC_SETUP_NET_AVAILABLE, {"web"});
         d.Click(IDC_SETUP_ADD);
       },
       "Choose Source, Destination or both them. ", ""},
      {"network with nothing selected",
       [](NxDialogDriver &d) {
         d.Click(IDC_SETUP_NETWORK);
         d.Click(IDC_SETUP_SOURCE);
       },
       "At Least One Value Should Be Selected ", ""},
      {"by source",
       [](NxDialogDriver &d) {
         d.Click(IDC_SETUP_NETWORK);
         d.Click(IDC_SETUP_SOURCE);
         SelectNames(d, IDC_SETUP_NET_AVAILABLE, {"web", "mail"});
         d.Click(IDC_SETUP_ADD);
       },
       "", "by-src"},
      {"by both, after by-src loaded as Network Objects and Source",
       [](NxDialogDriver &d) {
         EXPECT_EQ(1, d.Check(IDC_SETUP_NETWORK));
         EXPECT_EQ(1, d.Check(IDC_SETUP_SOURCE));
         EXPECT_EQ(0, d.Check(IDC_SETUP_DESTINATION));
         EXPECT_TRUE(d.Visible(IDC_SETUP_NET_SELECTED));
         EXPECT_FALSE(d.Visible(IDC_SETUP_SRV_SELECTED));
         d.Click(IDC_SETUP_DESTINATION);
         SelectNames(d, IDC_SETUP_NET_AVAILABLE, {"web"});
         d.Click(IDC_SETUP_ADD);
       },
       "", "by-ip"},
      {"by destination only",
       [](NxDialogDriver &d) {
         EXPECT_EQ(1, d.Check(IDC_SETUP_SOURCE));
         EXPECT_EQ(1, d.Check(IDC_SETUP_DESTINATION));
         d.Click(IDC_SETUP_SOURCE);
       },
       "", "by-dst"},
      {"line utilization above 100",
       [](NxDialogDriver &d) {
         d.Click(IDC_SETUP_LINE);
         d.Click(IDC_SETUP_SET_MAXIMUM);
         d.Type(IDC_SETUP_MAXIMUM, "101");
       },
       "Maximum value should be between 1 to 100.", ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    boxes.Clear();
    NxDialogScript script;
    script.Expect("Session Setup", [&](NxDialogDriver &d) {
      d.SelectTab(1);
      c.act(d);
      if (*c.message)
        boxes.Answer(IDOK);
      d.Click(IDOK);
      if (*c.message) {
        ASSERT_EQ(1u, boxes.Shown().size());
        EXPECT_EQ(c.message, boxes.Shown()[0].text);
        d.Click(IDCANCEL);
      }
    });
    NxFrameDriver f(frame());
    EXPECT_TRUE(f.Command(ID_SESSION_SETUP));
    EXPECT_EQ(0u, script.Remaining());
    if (!*c.message) {
      EXPECT_EQ(c.criteria, RequestValue(lastSetupRequest(), "data-group-criteria"));
    }
  }
  // Only the active mode's choice is sent: the services chosen at the start
  // stay in their list but are not charted.
  const std::string request = lastSetupRequest();
  EXPECT_NE(std::string::npos, request.find(": (web)")) << request;
  EXPECT_EQ(std::string::npos, request.find(": (http)")) << request;
}

// An update notice while the sheet is open waits for the sheet: one reload
// when it closes.
TEST_F(ProgramTest, AnUpdateNoticeWhileTheSheetIsOpenReloadsWhenItCloses)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  auto count = [&](const char *subject) {
    int n = 0;
    for (auto &r : server.Requests())
      if (r.second.find(std::string(":subject (") + subject + ")") != std::string::npos)
        ++n;
    return n;
  };
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
    NxWaitMessage(NX_MSG_SOCKET, -1);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(0, count("unload-scope"));
    d.Click(IDCANCEL);
  });
  NxFrameDriver f(frame());
  EXPECT_TRUE(f.Command(ID_SESSION_SETUP));
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ(1, count("unload-scope"));
}

// ------------------------------------------------------------ the setup pages

namespace {

// Runs Session Setup..., picked from the Monitor menu as a person does,
// with the step answering the sheet.
void RunSheet(CMainFrame *frame, const std::function<void(NxDialogDriver &)> &step)
{
  NxDialogScript script;
  script.Expect("Session Setup", step);
  NxUiDriver ui(frame);
  EXPECT_TRUE(ui.PickMenu(ID_SESSION_SETUP));
  EXPECT_EQ(0u, script.Remaining());
}

// Clicks the interface row of that text.
void PickRow(NxDialogDriver &d, const std::string &text)
{
  std::vector<std::string> rows = RowTexts(d);
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i] == text) {
      d.ClickListItem(IDC_SETUP_INTERFACES, int(i));
      return;
    }
  ADD_FAILURE() << "no row " << text;
}

// The network object's interface entry `if-N`.
NxSet *Interface(const char *module, int n)
{
  CNxObject *object = GetObjectStore()->GetCategory(NXCAT_NETOBJ)->Lookup(module);
  NxSet *set = object ? object->GetSet() : nullptr;
  return set ? set->Find(NxAtom(("if-" + std::to_string(n)).c_str())) : nullptr;
}

bool IsGuidText(const std::string &t)
{
  static const std::regex guid("\\{[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\}");
  return std::regex_match(t, guid);
}

}  // namespace

// Internal modules with an active interface, each above its active
// interfaces; an interface without uid is given one; the rows show pictures.
TEST_F(ProgramTest, TheModulePageListsActiveInterfacesUnderTheirModules)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  RunSheet(frame(), [&](NxDialogDriver &d) {
    // Not: dmz2 (active in no direction), gw3 (no active interface), edge (external).
    EXPECT_EQ((std::vector<std::string>{"gw1", "eth0", "gw2", "wan2", "eth2", "bulk"}), RowTexts(d));
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_SETUP_INTERFACES));
    ASSERT_NE(nullptr, list);
    for (int row = 0; row < list->GetItemCount(); ++row) {
      auto *target = reinterpret_cast<CInterfaceTargetObj *>(list->GetItemData(row));
      ASSERT_NE(nullptr, target) << row;
      CNxObject *drawn = target->IsWholeGateway() ? target->GetGateway() : target;
      CBitmap *picture = drawn->GetBitmap(0);
      BITMAP bm{};
      EXPECT_TRUE(picture && picture->GetBitmap(&bm) && bm.bmWidth > 0) << "row " << row << " has no picture";
    }
    d.Click(IDCANCEL);
  });
  const std::string wan = GetAttrString(Interface("gw2", 0), NxAtom("uid"));
  const std::string eth0 = GetAttrString(Interface("gw1", 0), NxAtom("uid"));
  EXPECT_TRUE(IsGuidText(wan)) << wan;
  EXPECT_TRUE(IsGuidText(eth0)) << eth0;
  EXPECT_NE(wan, eth0);
  EXPECT_EQ("{0A1B2C3D-0000-4000-8000-00000000E002}", std::string(GetAttrString(Interface("gw2", 2), NxAtom("uid"))));
  // Every interface of a listed module has one, active or not; a module the
  // page does not list is left as it is.
  EXPECT_TRUE(IsGuidText(GetAttrString(Interface("gw3", 0), NxAtom("uid"))));
  EXPECT_FALSE(HasAttr(Interface("edge", 0), NxAtom("uid")));
}

// The monitor's fixture database copied to folder, the first from in its
// objects replaced by to.
::testing::AssertionResult CopyDatabaseReplacing(const fs::path &folder, const std::string &from,
                                                 const std::string &to)
{
  fs::copy(fs::path(NX_FIXTURES) / "flowatch", folder);
  std::ifstream in(folder / "objects.nxs");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = text.find(from);
  if (at == std::string::npos)
    return ::testing::AssertionFailure() << "the objects hold no " << from;
  text.replace(at, from.size(), to);
  std::ofstream(folder / "objects.nxs", std::ios::trunc) << text;
  return ::testing::AssertionSuccess();
}

// Two gateways with an eth0: the setup of the second's opens on the second's
// row, and a plain OK keeps the session there; so does the file written at
// exit.
TEST_F(ProgramTest, TheModulePageOpensOnTheSetupsGatewayAndInterface)
{
  fs::path database = fs::path(reg.dir()) / "twin-eth0";
  ASSERT_TRUE(CopyDatabaseReplacing(database, ":officialname (wan2)", ":officialname (eth0)"));
  ASSERT_EQ(0u, server.Command("database " + database.string()).find("ok "));
  std::string setup = kThreeServices;
  setup.replace(setup.find(":module (gw1)"), 13, ":module (gw2)");
  setup.replace(setup.find(":direction (eitherbound)"), 24, ":direction (inbound)");
  seed(setup);
  std::vector<std::string> rows, selected;
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    rows = RowTexts(d);
    auto *list = dynamic_cast<CListCtrl *>(d.Item(IDC_SETUP_INTERFACES));
    ASSERT_NE(nullptr, list);
    for (int row = list->GetNextItem(-1, LVNI_SELECTED); row >= 0; row = list->GetNextItem(row, LVNI_SELECTED)) {
      auto *target = reinterpret_cast<CInterfaceTargetObj *>(list->GetItemData(row));
      selected.push_back(std::string(target->GetGateway()->GetName()) + "/" + target->GetInterfaceName().GetString());
    }
    d.Click(IDOK);
  });
  ASSERT_TRUE(start("connect 127.0.0.1 alice s3cret-pw", kNoSheet));
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_EQ((std::vector<std::string>{"gw1", "eth0", "gw2", "eth0", "eth2", "bulk"}), rows);
  EXPECT_EQ((std::vector<std::string>{"gw2/eth0"}), selected);
  EXPECT_EQ("gw2", RequestValue(lastSetupRequest(), "module"));
  EXPECT_EQ("eth0", RequestValue(lastSetupRequest(), "interface"));
  EXPECT_EQ("inbound", RequestValue(lastSetupRequest(), "direction"));
  fs::remove(setupFile());
  app->m_pMainWnd->SendMessage(WM_CLOSE);
  app->m_pMainWnd = nullptr;
  std::stringstream written;
  written << std::ifstream(setupFile()).rdbuf();
  EXPECT_NE(std::string::npos, written.str().find(":module (gw2)")) << written.str();
}

// The direction the setup saved, or the person chose, stays when the person
// picks another interface, of another module or not: the sheet shows it
// before OK, and OK sends it.
TEST_F(ProgramTest, AnotherInterfaceKeepsTheChosenDirection)
{
  std::string setup = kThreeServices;
  setup.replace(setup.find(":direction (eitherbound)"), 24, ":direction (outbound)");
  seed(setup);
  ASSERT_TRUE(start());
  auto shown = [](NxDialogDriver &d) {
    return std::string(d.Check(IDC_SETUP_INBOUND) ? "inbound" : "") + (d.Check(IDC_SETUP_OUTBOUND) ? "outbound" : "") +
           (d.Check(IDC_SETUP_EITHERBOUND) ? "eitherbound" : "");
  };
  struct Case {
    const char *click;  // a direction button's, or none
    std::vector<std::string> rows;
    const char *module, *interface, *direction;
  } cases[] = {
      {nullptr, {"gw2", "wan2"}, "gw2", "wan2", "outbound"},
      {"inbound", {"eth0"}, "gw1", "eth0", "inbound"},
      {"eitherbound", {"gw2", "eth2"}, "gw2", "eth2", "eitherbound"},
  };
  std::string was = "outbound";
  for (const Case &c : cases) {
    SCOPED_TRACE(c.direction);
    std::string before, after;
    RunSheet(frame(), [&](NxDialogDriver &d) {
      before = shown(d);
      if (c.click)
        d.Click(std::string(c.click) == "inbound" ? IDC_SETUP_INBOUND : IDC_SETUP_EITHERBOUND);
      for (const std::string &row : c.rows)
        PickRow(d, row);
      after = shown(d);
      d.Click(IDOK);
    });
    EXPECT_EQ(was, before) << "the sheet did not open on the saved direction";
    EXPECT_EQ(c.direction, after) << "the sheet showed another direction before OK";
    EXPECT_EQ(c.module, RequestValue(lastSetupRequest(), "module"));
    EXPECT_EQ(c.interface, RequestValue(lastSetupRequest(), "interface"));
    EXPECT_EQ(c.direction, RequestValue(lastSetupRequest(), "direction"));
    was = c.direction;
  }
}

// Session Setup with gw2's wan2 chosen, the first sheet of the start or one
// picked from the Monitor menu; meanwhile another administrator's change
// takes gw2 away and the server says so. The reload waits for the sheet,
// and its OK, once the reload is in, sets up no session on the module that
// has gone: a box says so, no request names gw2, and neither the title nor
// the setup file written at exit names it.
namespace {
class GoneModuleTest : public ProgramTest, public ::testing::WithParamInterface<bool> {};
}  // namespace

TEST_P(GoneModuleTest, TheSheetsOkOnAModuleTheReloadTookAwaySetsUpNoSession)
{
  const bool firstSheet = GetParam();
  seed(kThreeServices);
  fs::path database = fs::path(reg.dir()) / "without-gw2";
  ASSERT_TRUE(CopyDatabaseReplacing(database, ": (gw2\n", ": (gw9\n"));
  auto setupsNamingGw2 = [&] {
    int n = 0;
    for (auto &r : server.Requests())
      n += r.second.find(":subject (RTM-session-setup-request)") != std::string::npos &&
           r.second.find(":module (gw2)") != std::string::npos;
    return n;
  };
  auto step = [&](NxDialogDriver &d) {
    PickRow(d, "wan2");
    ASSERT_EQ(0u, server.Command("database " + database.string()).find("ok "));
    ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
    NxWaitMessage(NX_MSG_SOCKET, -1);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    d.Click(IDOK);
  };
  if (firstSheet) {
    boxes.Answer(IDOK);
    NxDialogScript script;
    script.Expect("Session Setup", step);
    ASSERT_TRUE(start("connect 127.0.0.1 alice s3cret-pw", kNoSheet));
    EXPECT_EQ(0u, script.Remaining());
  } else {
    ASSERT_TRUE(start());
    boxes.Answer(IDOK);
    RunSheet(frame(), step);
  }
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(1u, boxes.Shown().size()) << "the person was not told that the module has gone";
  if (!boxes.Shown().empty()) {
    EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("gw2")) << boxes.Shown()[0].text;
  }
  EXPECT_EQ(0, setupsNamingGw2()) << "a session was set up on the module that has gone";
  EXPECT_EQ(std::string::npos, std::string(doc()->GetTitle()).find("gw2")) << doc()->GetTitle();
  fs::remove(setupFile());
  app->m_pMainWnd->SendMessage(WM_CLOSE);
  app->m_pMainWnd = nullptr;
  std::stringstream written;
  written << std::ifstream(setupFile()).rdbuf();
  EXPECT_EQ(std::string::npos, written.str().find(":module (gw2)")) << written.str();
}

INSTANTIATE_TEST_SUITE_P(Sheets, GoneModuleTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return std::string(info.param ? "TheFirstSheet" : "SessionSetupFromTheMenu");
                         });

// What the data page saves, by the chosen interface's rates, the direction,
// the measurement and the scale: the chart's maximum, or the refusal.
TEST_F(ProgramTest, TheMaximumFollowsTheInterfaceRatesAndTheMeasurement)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  struct Case {
    const char *row;
    int direction, unit;
    const char *maximum;  // null: default scaling
    int yMax;             // 0: refused
    const char *message;
  } cases[] = {
      {"eth2", IDC_SETUP_EITHERBOUND, IDC_SETUP_BYTES, nullptr, 10000, ""},
      {"eth2", IDC_SETUP_EITHERBOUND, IDC_SETUP_PACKETS, nullptr, 250, ""},
      {"eth2", IDC_SETUP_EITHERBOUND, IDC_SETUP_LINE, nullptr, 100, ""},
      {"eth2", IDC_SETUP_EITHERBOUND, IDC_SETUP_BYTES, "10000", 10000, ""},
      {"eth2", IDC_SETUP_EITHERBOUND, IDC_SETUP_BYTES, "10001", 0, "Maximum value should be between 1 to 10000."},
      {"eth2", IDC_SETUP_EITHERBOUND, IDC_SETUP_PACKETS, "251", 0, "Maximum value should be between 1 to 250."},
      {"eth2", IDC_SETUP_INBOUND, IDC_SETUP_BYTES, nullptr, 4000, ""},
      {"eth2", IDC_SETUP_OUTBOUND, IDC_SETUP_PACKETS, nullptr, 150, ""},
      {"eth2", IDC_SETUP_OUTBOUND, IDC_SETUP_BYTES, "6001", 0, "Maximum value should be between 1 to 6000."},
      // Two rates near the top of an int: their sum is held to the largest one.
      {"bulk", IDC_SETUP_EITHERBOUND, IDC_SETUP_BYTES, nullptr, 2147483647, ""},
      {"bulk", IDC_SETUP_EITHERBOUND, IDC_SETUP_BYTES, "2147483647", 2147483647, ""},
      {"bulk", IDC_SETUP_INBOUND, IDC_SETUP_BYTES, nullptr, 2000000000, ""},
      {"bulk", IDC_SETUP_INBOUND, IDC_SETUP_BYTES, "2000000001", 0, "Maximum value should be between 1 to 2000000000."},
      {"bulk", IDC_SETUP_EITHERBOUND, IDC_SETUP_PACKETS, nullptr, 100000000, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.row) + " " + std::to_string(c.direction) + " " + std::to_string(c.unit) + " " +
                 (c.maximum ? c.maximum : "default"));
    boxes.Clear();
    const int before = view()->GetYMax();
    RunSheet(frame(), [&](NxDialogDriver &d) {
      PickRow(d, c.row);
      d.Click(c.direction);
      d.SelectTab(1);
      d.Click(c.unit);
      if (c.maximum) {
        d.Click(IDC_SETUP_SET_MAXIMUM);
        d.Type(IDC_SETUP_MAXIMUM, c.maximum);
      } else {
        d.Click(IDC_SETUP_DEFAULT_SCALING);
      }
      if (*c.message)
        boxes.Answer(IDOK);
      d.Click(IDOK);
      if (*c.message) {
        ASSERT_EQ(1u, boxes.Shown().size());
        EXPECT_EQ(c.message, boxes.Shown()[0].text);
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    if (c.yMax) {
      EXPECT_EQ(c.yMax, view()->GetYMax());
      EXPECT_EQ(c.row, RequestValue(lastSetupRequest(), "interface"));
      EXPECT_EQ("gw2", RequestValue(lastSetupRequest(), "module"));
    } else {
      EXPECT_EQ(before, view()->GetYMax());
    }
  }
}

// The services offered are those the "All" query of services_etm lets
// through; a group only when all its members pass. A query that does not
// parse is told and the whole list shown.
TEST_F(ProgramTest, TheServicesListFollowsTheAllQuery)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  std::vector<std::string> offered;
  RunSheet(frame(), [&](NxDialogDriver &d) {
    d.SelectTab(1);
    offered = ListTexts(d, IDC_SETUP_SRV_AVAILABLE);
    std::vector<std::string> chosen = ListTexts(d, IDC_SETUP_SRV_SELECTED);
    offered.insert(offered.end(), chosen.begin(), chosen.end());
    d.Click(IDCANCEL);
  });
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ((std::vector<std::string>{"ftp", "http", "smtp", "telnet", "web-mail"}), offered);

  CNxObject *all = GetObjectStore()->GetCategory(NXCAT_ETM_SERVICE_RULES)->Lookup("All");
  ASSERT_NE(nullptr, all);
  SetAttrString(all->GetSet(), NxAtom("query"), "type = ");
  boxes.Answer(IDOK);
  RunSheet(frame(), [&](NxDialogDriver &d) {
    d.SelectTab(1);
    offered = ListTexts(d, IDC_SETUP_SRV_AVAILABLE);
    std::vector<std::string> chosen = ListTexts(d, IDC_SETUP_SRV_SELECTED);
    offered.insert(offered.end(), chosen.begin(), chosen.end());
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Error in query - Full list is shown", boxes.Shown()[0].text);
  std::sort(offered.begin(), offered.end());
  EXPECT_EQ((std::vector<std::string>{"dns", "ftp", "http", "name-lookup", "smtp", "telnet", "web-mail"}), offered);
}

// The interval: an odd one loads raised to the next even number, typed
// values outside 2..172800 are refused, the spin steps by two and stops at
// the bounds without rewriting the field.
TEST_F(ProgramTest, TheIntervalIsEvenOnLoadBoundedOnSaveAndSteppedByTwo)
{
  std::string setup = kThreeServices;
  setup.replace(setup.find(":interval (2)"), 13, ":interval (7)");
  seed(setup);
  ASSERT_TRUE(start());
  std::string shown;
  RunSheet(frame(), [&](NxDialogDriver &d) {
    shown = d.Text(IDC_SETUP_INTERVAL).GetString();
    d.Click(IDOK);
  });
  EXPECT_EQ("8", shown);
  EXPECT_EQ("8", RequestValue(lastSetupRequest(), "interval"));

  struct Case {
    const char *typed;
    const char *sent;  // null: refused
  } cases[] = {{"1", nullptr}, {"172801", nullptr}, {"2", "2"}, {"172800", "172800"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    boxes.Clear();
    RunSheet(frame(), [&](NxDialogDriver &d) {
      d.Type(IDC_SETUP_INTERVAL, c.typed);
      if (!c.sent)
        boxes.Answer(IDOK);
      d.Click(IDOK);
      if (!c.sent) {
        ASSERT_EQ(1u, boxes.Shown().size());
        EXPECT_EQ("Please enter an integer between 2 and 172800.", boxes.Shown()[0].text);
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    if (c.sent) {
      EXPECT_EQ(c.sent, RequestValue(lastSetupRequest(), "interval"));
    }
  }

  std::vector<std::string> steps;
  RunSheet(frame(), [&](NxDialogDriver &d) {
    auto step = [&](const char *from, bool up) {
      if (from)
        d.Type(IDC_SETUP_INTERVAL, from);
      if (up)
        d.SpinUp(IDC_SETUP_INTERVAL_SPIN);
      else
        d.SpinDown(IDC_SETUP_INTERVAL_SPIN);
      steps.emplace_back(d.Text(IDC_SETUP_INTERVAL).GetString());
    };
    step("10", true);
    step(nullptr, false);
    step(nullptr, false);
    step("172799", true);
    step("3", false);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ((std::vector<std::string>{"12", "10", "8", "172799", "3"}), steps);
}

// At most 49 objects are charted: 49 are sent, 50 are refused naming both.
TEST_F(ProgramTest, FortyNineEntitiesAreSentAndFiftyRefused)
{
  // The fixture database with fifty more hosts.
  const fs::path db = fs::path(reg.dir()) / "db";
  fs::create_directories(db);
  for (const auto &entry : fs::directory_iterator(std::string(NX_FIXTURES) + "/flowatch"))
    fs::copy(entry.path(), db / entry.path().filename());
  std::stringstream objects;
  objects << std::ifstream(db / "objects.nxs").rdbuf();
  std::string text = objects.str();
  std::string hosts;
  std::vector<std::string> names;
  for (int i = 1; i <= 50; ++i) {
    char name[8];
    snprintf(name, sizeof name, "h%02d", i);
    names.emplace_back(name);
    hosts += std::string("\t\t: (") + name + "\n\t\t\t:type (host)\n\t\t\t:ipaddr (10.9.0." + std::to_string(i) +
             ")\n\t\t)\n";
  }
  const size_t at = text.find("\t)\n\t:servobj (");
  ASSERT_NE(std::string::npos, at);
  text.insert(at, hosts);
  std::ofstream(db / "objects.nxs", std::ios::trunc) << text;
  ASSERT_EQ(0u, server.Command("database " + db.string()).find("ok "));
  seed(kThreeServices);
  ASSERT_TRUE(start());

  for (int count : {49, 50}) {
    SCOPED_TRACE(count);
    boxes.Clear();
    RunSheet(frame(), [&](NxDialogDriver &d) {
      d.SelectTab(1);
      d.Click(IDC_SETUP_NETWORK);
      if (!d.Check(IDC_SETUP_SOURCE))
        d.Click(IDC_SETUP_SOURCE);
      auto *available = dynamic_cast<CListBox *>(d.Item(IDC_SETUP_NET_AVAILABLE));
      ASSERT_NE(nullptr, available);
      bool first = true;
      for (int i = 0; i < available->GetCount(); ++i) {
        CString name;
        available->GetText(i, name);
        if (name.GetLength() != 3 || name[0] != 'h' || atoi(name.GetString() + 1) > count)
          continue;
        if (first)
          d.Select(IDC_SETUP_NET_AVAILABLE, i);
        else
          available->SetSel(i, TRUE);
        first = false;
      }
      d.Click(IDC_SETUP_ADD);
      EXPECT_EQ(size_t(count), ListTexts(d, IDC_SETUP_NET_SELECTED).size());
      if (count == 50)
        boxes.Answer(IDOK);
      d.Click(IDOK);
      if (count == 50) {
        ASSERT_EQ(1u, boxes.Shown().size());
        EXPECT_EQ("The number of items in the selected list is 50. \n It shouldn't exceed 49.", boxes.Shown()[0].text);
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    const std::string request = lastSetupRequest();
    const bool has49 = request.find(": (h49)") != std::string::npos;
    const bool has50 = request.find(": (h50)") != std::string::npos;
    EXPECT_TRUE(has49) << request;
    EXPECT_FALSE(has50) << request;
    EXPECT_EQ("by-src", RequestValue(request, "data-group-criteria"));
  }
}

// Any stands alone among the chosen objects: choosing it puts the others
// back, choosing another object puts Any back.
TEST_F(ProgramTest, AnyIsChosenAlone)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  std::vector<std::string> afterAny, offeredAfterAny, afterTelnet, offeredAfterTelnet;
  // Named as the server's objects name it (here: no name of its own).
  const std::string anyName = reinterpret_cast<CNxObject *>(GetObjectStore()->GetAnyObject())->GetName();
  RunSheet(frame(), [&](NxDialogDriver &d) {
    d.SelectTab(1);
    ASSERT_EQ((std::vector<std::string>{"http", "smtp", "ftp"}), ListTexts(d, IDC_SETUP_SRV_SELECTED));
    auto *available = dynamic_cast<CNxObjListbox *>(d.Item(IDC_SETUP_SRV_AVAILABLE));
    ASSERT_NE(nullptr, available);
    // A list that offers the store's Any.
    CNxObject *any = reinterpret_cast<CNxObject *>(GetObjectStore()->GetAnyObject());
    available->AddObject(any);
    d.Select(IDC_SETUP_SRV_AVAILABLE, available->FindObject(any));
    d.Click(IDC_SETUP_ADD);
    afterAny = ListTexts(d, IDC_SETUP_SRV_SELECTED);
    offeredAfterAny = ListTexts(d, IDC_SETUP_SRV_AVAILABLE);
    SelectNames(d, IDC_SETUP_SRV_AVAILABLE, {"telnet"});
    d.Click(IDC_SETUP_ADD);
    afterTelnet = ListTexts(d, IDC_SETUP_SRV_SELECTED);
    offeredAfterTelnet = ListTexts(d, IDC_SETUP_SRV_AVAILABLE);
    d.Click(IDOK);
  });
  std::sort(offeredAfterAny.begin(), offeredAfterAny.end());
  std::sort(offeredAfterTelnet.begin(), offeredAfterTelnet.end());
  EXPECT_EQ((std::vector<std::string>{anyName}), afterAny);
  EXPECT_EQ((std::vector<std::string>{"ftp", "http", "smtp", "telnet", "web-mail"}), offeredAfterAny);
  EXPECT_EQ((std::vector<std::string>{"telnet"}), afterTelnet);
  std::vector<std::string> expected{anyName, "ftp", "http", "smtp", "web-mail"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(expected, offeredAfterTelnet);
  const std::string request = lastSetupRequest();
  EXPECT_NE(std::string::npos, request.find(": (telnet)")) << request;
  EXPECT_EQ(std::string::npos, request.find(": (http)")) << request;
}

// The shipped sample setup file and the fixture's database agree: every
// service the file names is offered, chosen, and kept by OK without a word.
TEST_F(ProgramTest, TheSampleSetupFilesServicesAreAllOfferedAndKept)
{
  std::stringstream sample;
  sample << std::ifstream(fs::path(NX_FIXTURES) / "flowatch" / "demo_setup.C").rdbuf();
  seed(sample.str());
  ASSERT_TRUE(start());
  std::vector<std::string> chosen;
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    NxUiDriver sheet(d.Window());
    sheet.ClickTab(0, 1);
    chosen = ListTexts(d, IDC_SETUP_SRV_SELECTED);
    sheet.Click(IDOK);
  });
  NxUiDriver ui(frame());
  ASSERT_TRUE(ui.PickMenu(ID_SESSION_SETUP));
  NxUiDriver::Settle();
  EXPECT_EQ(0u, script.Remaining());
  EXPECT_EQ((std::vector<std::string>{"http", "smtp", "ftp"}), chosen);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  const std::string request = lastSetupRequest();
  for (const char *service : {": (http)", ": (smtp)", ": (ftp)"})
    EXPECT_NE(std::string::npos, request.find(service)) << service << " in " << request;
}

// A setup that names objects the database does not hold (a file from another
// server, say): Session Setup cannot offer them, and its OK says which it
// leaves out instead of dropping them without a word. A long list is named
// a screenful at a time.
TEST_F(ProgramTest, SessionSetupsOkSaysWhichNamedObjectsItLeavesOut)
{
  std::string many;
  for (int i = 0; i < 25; ++i)
    many += "\t\t: (gone" + std::to_string(i) + ")\n";
  // Names long enough that the twenty listed pass what a box of the
  // server's text shows: the program's own list is shown whole all the same.
  const std::string tail(110, 'x');
  std::string longNames;
  for (int i = 0; i < 25; ++i)
    longNames += "\t\t: (gone" + std::to_string(i) + tail + ")\n";
  const struct {
    std::string unknown;  // entities of the setup file
    const char *first;    // the first of them, as the request names it
    std::string told;     // the end of the box's text
  } cases[] = {
      {"\t\t: (irc)\n", ": (irc)", "leaves them out:\nirc"},
      {many, ": (gone0)", "gone18, gone19 and 5 more"},
      {longNames, ": (gone0", "gone18" + tail + ", gone19" + tail + " and 5 more"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.told);
    seed("(\n\t:module (gw1)\n\t:interface (eth0)\n\t:interval (2)\n\t:y-value (bytes-per-second)\n"
         "\t:direction (eitherbound)\n\t:connection-mode (false)\n\t:data-group-criteria (by-service)\n"
         "\t:data-group-entities (\n\t\t: (http)\n" +
         c.unknown + "\t\t: (smtp)\n\t)\n)\n");
    ASSERT_TRUE(start());
    // The session's first sheet was left at its first page: nothing dropped.
    ASSERT_NE(std::string::npos, lastSetupRequest().find(c.first));
    std::vector<std::string> chosen;
    NxDialogScript script;
    script.Expect("Session Setup", [&](NxDialogDriver &d) {
      NxUiDriver sheet(d.Window());
      sheet.ClickTab(0, 1);
      chosen = ListTexts(d, IDC_SETUP_SRV_SELECTED);
      // Back to the first page and OK there: the page's save ran on leaving
      // it, and the OK tells.
      sheet.ClickTab(0, 0);
      EXPECT_TRUE(boxes.Shown().empty());
      boxes.Answer(IDOK);
      sheet.Click(IDOK);
    });
    boxes.Clear();
    NxUiDriver ui(frame());
    ASSERT_TRUE(ui.PickMenu(ID_SESSION_SETUP));
    NxUiDriver::Settle();
    EXPECT_EQ(0u, script.Remaining());
    EXPECT_EQ((std::vector<std::string>{"http", "smtp"}), chosen);
    ASSERT_EQ(1u, boxes.Shown().size()) << "OK dropped them without a word";
    const std::string text = boxes.Shown()[0].text;
    EXPECT_EQ(0u, text.find("The setup names objects that Session Setup does not offer")) << text;
    EXPECT_EQ(c.told, text.substr(text.size() - std::min(text.size(), c.told.size()))) << text;
    EXPECT_EQ(std::string::npos, text.find("gone20")) << text;
    const std::string request = lastSetupRequest();
    EXPECT_NE(std::string::npos, request.find(": (http)")) << request;
    EXPECT_EQ(std::string::npos, request.find(c.first)) << request;
    endMonitor();
  }
}

namespace {

// The login password in the monitor's memory: handed over on the command
// line, on standard input or through the launcher's pipe, it is held once
// while the program runs (for the editor it starts) and nowhere once the
// program ended.
TEST_F(ProgramTest, ThePasswordIsHeldOnceWhileRunningAndGoneAfterTheEnd)
{
  for (const char *way : {"word", "pipe", "standard input"}) {
    SCOPED_TRACE(way);
    const std::string how = way;
    char password[25];
    MaskedSecret secret(24, password);
    ASSERT_TRUE(WriteOneUserFile((folder / "users.nxs").string(), "alice", password));
    ASSERT_EQ("ok", server.Command("login users=" + (folder / "users.nxs").string() + " key=" + reg.dir() +
                                   "/server.key"));
    // The word "-" stays on the command line; the password waits on standard input.
    char program[] = "flowatch", connect[] = "connect", host[] = "127.0.0.1", user[] = "alice", none[] = "",
         dash[] = "-";
    char *word = how == "word" ? password : how == "pipe" ? none : dash;
    char *argv[] = {program, connect, host, user, word, nullptr};
    std::unique_ptr<PasswordOnStandardInput> input;
    if (how == "pipe") {
      ASSERT_TRUE(PipePasswordToStartUp(password));
    } else if (how == "word") {
      ASSERT_EQ(1, NxHideCommandLinePassword(5, argv, "flowatch"));
    } else {
      input = std::make_unique<PasswordOnStandardInput>(password);
      ASSERT_TRUE(input->ok());
      ASSERT_EQ(0, NxHideCommandLinePassword(5, argv, "flowatch"));
      EXPECT_STREQ("-", argv[4]);
    }
    nxwipe(password, sizeof password);
    seed(kThreeServices);
    NxDialogScript script;
    script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
    app = std::make_unique<CFlowatchApp>();
    std::string line;
    for (int i = 1; i < 5; ++i) {
      app->m_args.emplace_back(argv[i]);
      line += std::string(i > 1 ? " " : "") + argv[i];
    }
    app->m_lpCmdLine = line.c_str();
    BOOL started = app->InitInstance();
    input.reset();
    ASSERT_TRUE(started);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    ASSERT_NE(nullptr, frame());
    EXPECT_EQ(1, secret.CountInMemory());

    endMonitor();
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(0, secret.CountInMemory());
  }
}

}  // namespace

namespace {

// A wrong password typed into the login dialog: the server answered, so the
// refusal's own reason is the one message, and the dialog asks again.
TEST_F(ProgramTest, AWrongPasswordIsToldOnceAndTheDialogAsksAgain)
{
  NxDialogScript script;
  script.Expect(IDD_LOGIN, [](NxDialogDriver &d) {
    d.Type(IDC_PASSWORD, "wrong");
    d.Click(IDOK);
  });
  boxes.Answer(IDOK);
  script.Expect(IDD_LOGIN, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  EXPECT_FALSE(start("connect 127.0.0.1 alice", kNoSheet));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Authentication failed ", boxes.Shown()[0].text);
  EXPECT_EQ(0u, script.Remaining());
}

// Typed into the login dialog key by key: once OK has handed it on, the
// monitor holds it once and the field keeps no copy in any form.
TEST_F(ProgramTest, APasswordTypedInTheLoginDialogIsHeldOnceAndTheFieldKeepsNone)
{
  char password[25];
  MaskedSecret secret(24, password);
  ASSERT_TRUE(WriteOneUserFile((folder / "users.nxs").string(), "alice", password));
  ASSERT_EQ("ok", server.Command("login users=" + (folder / "users.nxs").string() + " key=" + reg.dir() +
                                 "/server.key"));
  seed(kThreeServices);
  NxDialogScript script;
  script.Expect(IDD_LOGIN, [&](NxDialogDriver &d) {
    nxtest::TypeSecretAndOk(d, IDC_PASSWORD, password, sizeof password, secret);
  });
  script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
  ASSERT_TRUE(start("connect 127.0.0.1 alice", kNoSheet));
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_NE(nullptr, frame());
  EXPECT_EQ(1, secret.CountInMemory());
  EXPECT_EQ(0, secret.CountWideInMemory());

  endMonitor();
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_EQ(0, secret.CountInMemory());
  EXPECT_EQ(0, secret.CountWideInMemory());
}

}  // namespace

namespace {

// The login dialog's picture covers its whole band: no strip of the dialog's
// face at its right.
TEST_F(ProgramTest, TheLoginPictureFillsItsBand)
{
  NxDialogScript script;
  script.Expect(IDD_LOGIN, [](NxDialogDriver &d) {
    CWnd *picture = d.Window()->GetDlgItem(IDC_PICTURE);
    ASSERT_NE(nullptr, picture);
    EXPECT_GT(nxtest::PictureEdgeShare(picture), 0.9) << "the picture reaches the edges of its control";
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(start("", kNoSheet));
}

// The login as a person sees it: the picture's light grey band is
// see-through, so no grey strip stands under the picture; "Read" and the
// box's "Only" stand on one line, one word after the other.
TEST_F(ProgramTest, TheLoginShowsNoGreyStripAndReadOnlyOnOneLine)
{
  NxDialogScript script;
  script.Expect(IDD_LOGIN, [](NxDialogDriver &d) {
    CWnd *dialog = d.Window();
    auto rectOf = [&](int id) {
      CRect r;
      dialog->GetDlgItem(id)->GetWindowRect(&r);
      dialog->ScreenToClient(&r);
      return r;
    };
    const COLORREF silver = RGB(192, 192, 192), grey = RGB(128, 128, 128);
    CRect picture = rectOf(IDC_PICTURE);
    std::vector<COLORREF> px = NxUiDriver::ShownPixels(dialog, picture);
    ASSERT_FALSE(px.empty());
    EXPECT_EQ(0, std::count(px.begin(), px.end(), silver)) << "no grey strip in the picture";
    EXPECT_EQ(0, std::count(px.begin(), px.end(), grey)) << "no grey strip in the picture";
    // Under the chart the picture's own field runs to its bottom edge.
    const COLORREF field = px.at(0);
    CRect band(picture.left, picture.bottom - picture.Height() / 8, picture.right, picture.bottom);
    std::vector<COLORREF> under = NxUiDriver::ShownPixels(dialog, band);
    EXPECT_GT(std::count(under.begin(), under.end(), field), long(under.size() * 9 / 10));

    // The ink of "Read" and of "Only", in the dialog's coordinates.
    auto inkOf = [&](const CRect &area) {
      std::vector<COLORREF> p = NxUiDriver::ShownPixels(dialog, area);
      CRect ink(area.right, area.bottom, area.left, area.top);
      for (int y = 0; y < area.Height(); ++y)
        for (int x = 0; x < area.Width(); ++x) {
          COLORREF c = p[size_t(y * area.Width() + x)];
          if (GetRValue(c) + GetGValue(c) + GetBValue(c) >= 3 * 110)
            continue;
          ink.left = std::min(ink.left, LONG(area.left + x));
          ink.right = std::max(ink.right, LONG(area.left + x + 1));
          ink.top = std::min(ink.top, LONG(area.top + y));
          ink.bottom = std::max(ink.bottom, LONG(area.top + y + 1));
        }
      return ink;
    };
    CRect label = rectOf(IDC_READ_LABEL), box = rectOf(IDC_READ_ONLY);
    CRect read = inkOf(label);
    // The box's text: its word before the square, which sits at the right end.
    CRect text(box.left, box.top, box.right - box.Height() - 2, box.bottom);
    CRect only = inkOf(text);
    ASSERT_LT(read.left, read.right) << "\"Read\" is shown";
    ASSERT_LT(only.left, only.right) << "\"Only\" is shown";
    // One line: both words start with a capital, whose tops stand level.
    EXPECT_LE(std::abs(read.top - only.top), 1) << read.top << " and " << only.top;
    // One word after the other, a space apart.
    const int gap = only.left - read.right;
    const int letter = read.Width() / 4;
    EXPECT_GT(gap, 0);
    EXPECT_LE(gap, letter + 2) << "gap " << gap << ", a letter " << letter;
    d.Click(IDCANCEL);
  });
  EXPECT_FALSE(start("", kNoSheet));
}

}  // namespace

namespace {

// A database whose gw1 eth0 runs at a billion bytes a second each way.
fs::path FastDatabase(const fs::path &under)
{
  const fs::path db = under / "fastdb";
  fs::create_directories(db);
  for (const char *f : {"objects.nxs", "setup.nxs"})
    fs::copy_file(fs::path(NX_FIXTURES) / "flowatch" / f, db / f);
  std::ifstream in(db / "objects.nxs");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  for (const char *rate : {":qd_inbound_rate (8000)", ":qd_outbound_rate (3000)"}) {
    size_t at = text.find(rate);
    EXPECT_NE(std::string::npos, at) << rate;
    if (at != std::string::npos)
      text.replace(at, strlen(rate), std::string(rate).substr(0, std::string(rate).find('(')) + "(1000000000)");
  }
  std::ofstream(db / "objects.nxs") << text;
  return db;
}

// The Y axis of a two-billion rate: every label whole, inside the window,
// clear of the axis title.
TEST_F(ProgramTest, TheYAxisOfALargeRateShowsWholeLabelsClearOfItsTitle)
{
  ASSERT_EQ(0u, server.Command("database " + FastDatabase(folder).string()).find("ok "));
  seed(kThreeServices);
  ASSERT_TRUE(start());
  EXPECT_EQ(2000000000, view()->GetYMax());
  XrtHandle chart = view()->Chart();
  XrtSetRecording(chart, true);
  push();
  NxPaintWindowNow(&view()->ChartWindow());
  const XrtShown &shown = XrtGetShown(chart);
  ASSERT_EQ(6u, shown.yLabels.size());
  EXPECT_EQ("2,000,000,000", shown.yLabels.back().text);
  EXPECT_EQ("0", shown.yLabels.front().text);
  ASSERT_LT(shown.yTitle.left, shown.yTitle.right) << "the axis has its title";
  EXPECT_GE(shown.yTitle.left, 0);
  for (const XrtShownText &label : shown.yLabels) {
    SCOPED_TRACE(label.text);
    EXPECT_GE(label.rect.left, 0) << "not cut at the window's edge";
    EXPECT_GT(label.rect.left, shown.yTitle.right) << "clear of the title";
    EXPECT_LE(label.rect.right, shown.plotArea.left);
  }
}

// A maximum typed on the data page that five does not divide: each Y label
// is written in full, rounded from a thousand up, with thousands separators,
// never in the short form with an exponent; a small step keeps its fraction.
TEST_F(ProgramTest, ATypedMaximumGivesYLabelsInFullWithSeparators)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  XrtHandle chart = view()->Chart();
  XrtSetRecording(chart, true);
  struct Case {
    const char *maximum;
    std::vector<std::string> labels;
  } cases[] = {
      {"2147483647", {"0", "429,496,729", "858,993,459", "1,288,490,188", "1,717,986,918", "2,147,483,647"}},
      {"7777", {"0", "1,555", "3,111", "4,666", "6,222", "7,777"}},
      {"12", {"0", "2.4", "4.8", "7.2", "9.6", "12"}},
  };
  NxUiDriver person(frame());
  for (const Case &c : cases) {
    SCOPED_TRACE(c.maximum);
    NxDialogScript script;
    script.Expect("Session Setup", [&](NxDialogDriver &d) {
      PickRow(d, "bulk");
      d.Click(IDC_SETUP_EITHERBOUND);
      d.SelectTab(1);
      d.Click(IDC_SETUP_BYTES);
      d.Click(IDC_SETUP_SET_MAXIMUM);
      d.Type(IDC_SETUP_MAXIMUM, c.maximum);
      d.Click(IDOK);
    });
    ASSERT_TRUE(person.PickMenu(ID_SESSION_SETUP));
    ASSERT_EQ(0u, script.Remaining());
    ASSERT_EQ(atoi(c.maximum), view()->GetYMax());
    push();
    NxPaintWindowNow(&view()->ChartWindow());
    std::vector<std::string> shown;
    for (const XrtShownText &label : XrtGetShown(chart).yLabels)
      shown.push_back(label.text);
    EXPECT_EQ(c.labels, shown);
  }
}

// With a maximum below the aggregate, its bar is cut at the top of the plot
// and marked so; a click on what is shown of it shows its value, inside the
// plot where it can be read; a bar below the maximum is whole.
TEST_F(ProgramTest, ABarPastTheMaximumIsMarkedCutAndAClickShowsItsValue)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  XrtHandle chart = view()->Chart();
  XrtSetRecording(chart, true);
  NxUiDriver person(frame());
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    d.Click(IDC_SETUP_SET_MAXIMUM);
    d.Type(IDC_SETUP_MAXIMUM, "1500");
    d.Click(IDOK);
  });
  ASSERT_TRUE(person.PickMenu(ID_SESSION_SETUP));
  ASSERT_EQ(1500, view()->GetYMax());
  push();
  ASSERT_TRUE(person.PickMenu(ID_BAR_GRAPH));
  NxUiDriver::Settle();
  NxPaintWindowNow(&view()->ChartWindow());
  const XrtShown &drawn = XrtGetShown(chart);
  std::vector<XrtShownBar> bars = drawn.bars;
  const RECT plot = drawn.plotArea;
  ASSERT_GE(bars.size(), 2u);
  for (const XrtShownBar &b : bars)
    EXPECT_EQ(b.value > 1500, b.cut) << b.set << " of " << b.value;
  const XrtShownBar aggregate = bars.back();
  ASSERT_GT(aggregate.value, 1500);
  person.Click(&view()->ChartWindow(), CPoint((aggregate.rect.left + aggregate.rect.right) / 2, plot.top + 30));
  NxUiDriver::Settle();
  NxPaintWindowNow(&view()->ChartWindow());
  const XrtShown &shown = XrtGetShown(chart);
  ASSERT_EQ(1u, shown.texts.size());
  char value[48];
  snprintf(value, sizeof value, "%6.2f", aggregate.value);
  EXPECT_EQ(value, shown.texts[0]);
  const RECT tip = shown.textRects[0];
  EXPECT_GE(tip.top, plot.top) << "the value is drawn above the plot, where nothing shows";
  EXPECT_LE(tip.bottom, plot.bottom);
  EXPECT_GE(tip.left, plot.left);
  EXPECT_LE(tip.right, plot.right);
}

// In the bar chart a click on a bar shows its value over that bar.
TEST_F(ProgramTest, TheValueTipOfABarStandsAtThatBar)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  XrtHandle chart = view()->Chart();
  XrtSetRecording(chart, true);
  push();
  NxUiDriver person(frame());
  ASSERT_TRUE(person.PickMenu(ID_BAR_GRAPH));
  NxUiDriver::Settle();
  NxPaintWindowNow(&view()->ChartWindow());
  std::vector<XrtShownBar> bars = XrtGetShown(chart).bars;
  ASSERT_EQ(4u, bars.size());
  for (int pick : {2, 0}) {
    SCOPED_TRACE(pick);
    const RECT bar = bars[size_t(pick)].rect;
    person.Click(&view()->ChartWindow(), CPoint((bar.left + bar.right) / 2, bar.bottom - 2));
    NxUiDriver::Settle();
    NxPaintWindowNow(&view()->ChartWindow());
    const XrtShown &shown = XrtGetShown(chart);
    ASSERT_EQ(1u, shown.textRects.size());
    char value[48];
    snprintf(value, sizeof value, "%6.2f", bars[size_t(pick)].value);
    EXPECT_EQ(value, shown.texts[0]);
    const RECT tip = shown.textRects[0];
    EXPECT_GE(tip.left, bar.left) << "over its bar, not at the plot's left edge";
    EXPECT_LE(tip.left, bar.right);
    EXPECT_LE(tip.bottom, bar.top + 1) << "above the bar's top";
  }
}

}  // namespace

namespace {

// View > Legend shows its choice at once, also right after a setup change,
// when the chart holds its repaints back until the next sample.
TEST_F(ProgramTest, UntickingTheLegendTakesItOffTheScreenAtOnce)
{
  startWithSamples(2);
  NxUiDriver ui(frame());
  NxFrameDriver d(frame());
  ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND));
  NxUiDriver::Settle();
  ASSERT_EQ(1, d.UpdateState(ID_LEGEND).check);

  XrtHandle chart = view()->Chart();
  XrtSetRecording(chart, true);
  ASSERT_TRUE(ui.PickMenu(ID_LEGEND));
  EXPECT_EQ(0, d.UpdateState(ID_LEGEND).check);
  // What the screen shows is the chart without its legend, before any sample.
  EXPECT_TRUE(NxUiDriver::ShowsLatest(&view()->ChartWindow()));
  EXPECT_TRUE(XrtGetShown(chart).legend.empty());

  ASSERT_TRUE(ui.PickMenu(ID_LEGEND));
  EXPECT_EQ(1, d.UpdateState(ID_LEGEND).check);
  EXPECT_TRUE(NxUiDriver::ShowsLatest(&view()->ChartWindow()));
  EXPECT_FALSE(XrtGetShown(chart).legend.empty());
}

}  // namespace

namespace {

// A first setup the server refused leaves no chart; the session then
// started from Monitor > Session Setup is scaled to its rates as a first
// setup taken at the start is, not drawn on the empty chart's 0 to 100.
TEST_F(ProgramTest, ASessionStartedAfterARefusedFirstSetupIsScaledToItsRates)
{
  seed(kThreeServices);
  ASSERT_EQ("ok", server.Command("monitor setup=refuse"));
  boxes.Answer(IDOK);  // "Setup request failed"
  ASSERT_TRUE(start());
  ASSERT_EQ("No session runs - Monitor > Session Setup starts one", std::string(doc()->GetTitle()));
  ASSERT_EQ("ok", server.Command("monitor setup=ok status=2"));
  NxDialogScript script;
  script.Expect("Session Setup", [&](NxDialogDriver &d) { d.Click(IDOK); });
  ASSERT_TRUE(NxUiDriver(frame()).PickMenu(ID_SESSION_SETUP));
  EXPECT_EQ(11000, view()->GetYMax());
  XrtValue max;
  XrtGetValues(view()->Chart(), XRT_AXIS_Y_MAX, &max);
  EXPECT_EQ(11000.0, max.d);
}

// A chart change (Chart Criteria, Connection Display) or a Session Setup
// the server refuses is told in one box, with the server's reason.
TEST_F(ProgramTest, ARefusedChartChangeIsToldInOneBox)
{
  seed(kThreeServices);
  ASSERT_TRUE(start());
  for (UINT command : {UINT(ID_PACKETS_PER_SECOND), UINT(ID_INDIVIDUAL_CONNECTION), UINT(ID_SESSION_SETUP)}) {
    SCOPED_TRACE(command);
    ASSERT_TRUE(server.Rule("subject=RTM-session-setup-request status=error code=5 errtext=busy"));
    boxes.Answer(IDOK);
    NxDialogScript script;
    if (command == ID_SESSION_SETUP)
      script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
    const size_t before = boxes.Shown().size();
    ASSERT_TRUE(NxUiDriver(frame()).PickMenu(command));
    NxUiDriver::Settle();
    ASSERT_EQ(before + 1, boxes.Shown().size());
    EXPECT_NE(std::string::npos, boxes.Shown().back().text.find("busy")) << boxes.Shown().back().text;
  }
}

}  // namespace
