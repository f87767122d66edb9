// The Alerts window: alerts pushed by the test management server, the
// window's check boxes and buttons, and the subscription surviving a
// reconnection.
#include "appfixture.h"
#include "nodeboard/ssalerts.h"
#include "platform/qt/window.h"
#include "nxset/nxset.h"
#include "platform/test/dialogscript.h"

namespace {

class AlertsTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    ASSERT_TRUE(app->InitInstance());
    settle();
  }
  CSsAlertsDlg *alerts() { return app->m_view->Alerts(); }
  std::vector<std::string> lines()
  {
    std::vector<std::string> out;
    for (int i = 0; i < alerts()->LineCount(); ++i)
      out.push_back(alerts()->Line(i).GetString());
    return out;
  }
  // Pushes one "nxm-alert" with these messages and waits until its lines
  // are in (or, for one without messages, until arrived() holds).
  void push(const std::vector<std::string> &messages, int extraKeys = 0, std::function<bool()> arrived = nullptr)
  {
    std::string body = "(body";
    if (extraKeys)
      body += " :severity (high)";
    for (auto &m : messages)
      body += " :message (\"" + m + "\")";
    body += ")";
    size_t want = size_t(alerts()->LineCount()) + messages.size();
    ASSERT_EQ("ok", server.Command("notify subject=nxm-alert body=" + body));
    pumpUntil([&] { return size_t(alerts()->LineCount()) >= want && (!arrived || arrived()); });
    while (NxPumpMessage(NX_MSG_ALL)) {}
  }
};

TEST_F(AlertsTest, AnAlertAddsItsMessagesInOrderShowsTheWindowAndBeeps)
{
  NxDialogDriver d(alerts());
  EXPECT_FALSE(alerts()->IsWindowVisible());
  EXPECT_EQ(1, d.Check(IDC_ALERT_BEEP));
  EXPECT_EQ(1, d.Check(IDC_ALERT_SHOW));
  int beeps = NxBeepCount();
  push({"gw00003: policy unloaded", "gw00004: disk full", "gw00007: interface down"}, 1);
  EXPECT_EQ((std::vector<std::string>{"gw00003: policy unloaded", "gw00004: disk full", "gw00007: interface down"}),
            lines());
  EXPECT_TRUE(alerts()->IsWindowVisible());
  EXPECT_EQ(beeps + 1, NxBeepCount());
  push({"gw00009: back"});
  EXPECT_EQ(4u, lines().size());
  EXPECT_EQ("gw00009: back", lines().back());
  EXPECT_EQ(beeps + 2, NxBeepCount());
}

TEST_F(AlertsTest, TheCheckBoxesDecideWhetherTheWindowComesUpAndBeeps)
{
  NxDialogDriver d(alerts());
  // Shown off: the lines still come, the window stays hidden, the beep sounds.
  d.Click(IDC_ALERT_SHOW);
  int beeps = NxBeepCount();
  push({"one", "two"});
  EXPECT_EQ((std::vector<std::string>{"one", "two"}), lines());
  EXPECT_FALSE(alerts()->IsWindowVisible());
  EXPECT_EQ(beeps + 1, NxBeepCount());
  // Beep off as well: silent.
  d.Click(IDC_ALERT_BEEP);
  push({"three"});
  EXPECT_EQ(3u, lines().size());
  EXPECT_FALSE(alerts()->IsWindowVisible());
  EXPECT_EQ(beeps + 1, NxBeepCount());
  // Shown on, beep still off: the window comes up without a sound; an
  // alert without messages adds nothing.
  d.Click(IDC_ALERT_SHOW);
  push({}, 1, [&] { return alerts()->IsWindowVisible() != FALSE; });
  EXPECT_EQ(3u, lines().size());
  EXPECT_TRUE(alerts()->IsWindowVisible());
  EXPECT_EQ(beeps + 1, NxBeepCount());
}

TEST_F(AlertsTest, ClearCloseAndEscape)
{
  NxFrameDriver frameDriver(frame());
  NxDialogDriver d(alerts());
  push({"first", "second"});
  ASSERT_TRUE(alerts()->IsWindowVisible());
  d.Click(IDC_ALERT_CLEAR);
  EXPECT_EQ(0, alerts()->LineCount());
  d.Click(IDC_ALERT_CLOSE);
  EXPECT_FALSE(alerts()->IsWindowVisible());
  EXPECT_EQ(&app->m_view->List(), CWnd::GetFocus());  // back to the module list
  EXPECT_TRUE(frameDriver.Command(ID_NB_ALERTS));
  EXPECT_TRUE(alerts()->IsWindowVisible());
  EXPECT_EQ(0, alerts()->LineCount());
  // Closing keeps the lines; Esc hides like Close.
  push({"third"});
  d.Key(IDC_ALERT_LIST, VK_ESCAPE);
  EXPECT_FALSE(alerts()->IsWindowVisible());
  EXPECT_TRUE(frameDriver.Command(ID_NB_ALERTS));
  EXPECT_EQ((std::vector<std::string>{"third"}), lines());
  // In icon mode Esc gives the focus to the view itself.
  EXPECT_TRUE(frameDriver.Command(ID_NB_ICONS_VIEW));
  d.Key(IDC_ALERT_LIST, VK_ESCAPE);
  EXPECT_EQ(app->m_view, CWnd::GetFocus());
}

// The window keeps the newest 10,000 lines and shows at most 1,024 bytes of a
// message (never half a character), and says so; a burst costs per alert what
// a single one does (bench/alerts_window.cpp measures it).
TEST_F(AlertsTest, TheHistoryIsBoundedAndLongMessagesAreShortened)
{
  NxDialogDriver d(alerts());
  EXPECT_EQ("The newest 10,000 alerts are kept; a long message is shortened.", d.Text(IDC_ALERT_NOTE));
  d.Click(IDC_ALERT_BEEP);
  NxSet *body = nxset_addref(new NxSet(NxAtom("body")));
  for (int i = 0; i < 10005; ++i)
    body->Add(NxAtom("message"), new NxSet(NxAtom(("alert " + std::to_string(i)).c_str())));
  alerts()->AddAlert(body);
  nxset_release(body);
  ASSERT_EQ(10000, alerts()->LineCount());
  EXPECT_EQ("alert 5", lines().front());
  EXPECT_EQ("alert 10004", lines().back());

  // 1,023 plain bytes, then a two-byte character across the cut.
  // Pushed by the server; the window is full, so the last line tells the arrival.
  auto pushOne = [&](const std::string &message, const std::string &shown) {
    ASSERT_EQ("ok", server.Command("notify subject=nxm-alert body=(body :message (\"" + message + "\"))"));
    pumpUntil([&] { return alerts()->Line(alerts()->LineCount() - 1).GetString() == shown; });
  };
  pushOne(std::string(1023, 'a') + "\xc3\xa9" + std::string(5000, 'b'), std::string(1023, 'a') + " ...");
  EXPECT_EQ(10000, alerts()->LineCount());
  pushOne(std::string(1024, 'c'), std::string(1024, 'c'));  // the limit's length stays whole
  EXPECT_EQ("alert 7", lines().front());
}

TEST_F(AlertsTest, AlertsStillArriveAfterAReconnection)
{
  push({"before"});
  boxes.Answer(IDOK);  // "Server is disconnected !"
  server.Command("close");
  pumpUntil([&] { return !app->m_connected; });
  while (NxPumpMessage(NX_MSG_ALL)) {}
  server.Command("clear-requests");
  clock.Advance(5000);
  pumpUntil([&] { return app->m_connected != 0; });
  settle();
  auto s = subjects();
  EXPECT_NE(s.end(), std::find(s.begin(), s.end(), "register-service"));
  push({"after"});
  EXPECT_EQ((std::vector<std::string>{"before", "after"}), lines());
}

}  // namespace
