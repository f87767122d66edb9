// The log viewer started against the test management server (and in local
// mode): command line, login errors, start-up requests, paging events with
// their bodies, queueing, abort, split answers, the slow-response question,
// the keep-alive and the virtual scroll bar.
#include "auditrafixture.h"

#include <sys/stat.h>

#include <fstream>
#include <functional>

#include "platform/qt/afxids.h"
#include "platform/qt/filedlg.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "platform/test/windowshot.h"
#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "common/nxobjstore.h"
#include "common/nxrun.h"
#include "common/nxsession.h"
#include "platform/core/process.h"
#include "platform/core/apphooks.h"
#include "tests/server/src/logservice.h"

std::string Shape(const std::string &bodyText)
{
  NxSet *b = nxset_from_string(bodyText.c_str());
  if (!b)
    return "<unreadable>";
  nxset_addref(b);
  std::string out;
  for (int i = 0; i < b->Count(); ++i) {
    NxSet *v = b->ValueAt(i);
    std::string key = b->KeyAt(i).Text();
    if (!out.empty())
      out += ' ';
    if (key == "goto") {
      out += "goto(" + std::string(nxobj_get(v, "goto_type")) + "," + nxobj_get(v, "val") + ")";
    } else if (v->Count() > 0 || key == "options" || key == "selection") {
      out += key + "{}";
    } else {
      out += key + "=" + v->Name().Text();
    }
  }
  nxset_release(b);
  return out;
}

namespace {


TEST(AuditraCommandLine, ConnectWordsFillTheLogin)
{
  struct Case {
    std::vector<CString> words;
    const char *server, *user, *password, *clm;
    int readOnly;
    bool dialog;
  } cases[] = {
      {{"connect", "gw", "admin", "pw", "readonly", "/CLM:", "host7"}, "gw", "admin", "pw", "host7", 1, false},
      {{"connect", "gw", "admin"}, "gw", "admin", "", "", 0, true},
      {{"connect", "gw", "admin", "pw", "other"}, "gw", "admin", "pw", "", 0, false},
      {{"Connect", "gw", "admin", "pw"}, "", "", "", "", 0, true},  // keywords keep their case
      {{"-x", "connect", "gw"}, "gw", "", "", "", 0, true},
      {{"connect", "gw", "admin", "pw", "/CLM:", "h2"}, "gw", "admin", "pw", "h2", 0, false},
  };
  // A long line is read whole.
  CString longServer(std::string(300, 's').c_str());
  for (const Case &c : cases) {
    AuditraLogin l;
    AuditraParseCommandLine(c.words, l);
    EXPECT_EQ(l.server, c.server);
    EXPECT_EQ(l.user, c.user);
    EXPECT_EQ(l.password, c.password);
    EXPECT_EQ(l.clmName, c.clm);
    EXPECT_EQ(l.readOnly, c.readOnly);
    EXPECT_EQ(l.dialogNeeded, c.dialog);
  }
  AuditraLogin l;
  AuditraParseCommandLine({"connect", longServer, "u", "p"}, l);
  EXPECT_EQ(l.server.GetLength(), 300);
  EXPECT_EQ(l.password, "p");
}

class AuditraTest : public AuditraFixture {
protected:
  // A start-up that failed: the program ends as main() ends it then, with
  // a failure status.
  void ExpectTheFailedStartEndsWithAFailure()
  {
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
      app->m_pMainWnd->DestroyWindow();
    NxResetQueue();
    EXPECT_EQ(app->ExitInstance(), 1);
    app.reset();
  }
};

TEST_F(AuditraTest, StartsAndAsksForTheFirstPageAfterItsSetup)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  std::vector<std::string> subjects = Subjects();
  auto at = std::find(subjects.begin(), subjects.end(), "log-init");
  ASSERT_NE(at, subjects.end());
  std::vector<std::string> bodies = MoveBodies();
  ASSERT_EQ(bodies.size(), 3u);
  int cap = Client().Capacity();
  ASSERT_GT(cap, 0);
  EXPECT_EQ(Shape(bodies[0]), "parameter_type=options options{} " + Move("By-Records", "0", "setup_without_get_records", 0, "true"));
  EXPECT_EQ(Shape(bodies[1]), "parameter_type=selection selection{} " + Move("By-Records", "0", "setup_without_get_records", 0, "true"));
  EXPECT_EQ(Shape(bodies[2]), Move("By-Records", "0", "refresh", cap, "true"));
  EXPECT_EQ(Client().FilledCount(), cap);
  EXPECT_EQ(Num(0), "0");
  EXPECT_EQ(Num(cap - 1), std::to_string(cap - 1));
  EXPECT_EQ(app->m_pDoc->GetCurrentLogFile(), "nx.log");
  CString title;
  app->m_pMainWnd->GetWindowText(title);
  EXPECT_EQ(title, "127.0.0.1 - Norvane Log Viewer - [nx.log]");
  // Write permission (bit 2) of alice's 1f.
  EXPECT_EQ(app->GetStore()->GetPermissions(), 2u);
  // The page as drawn: the header's titles and the first row's cells.
  CRecordingDC dc(900, 600);
  View()->NxDrawInto(&dc);
  std::vector<std::string> texts;
  for (const NxDcOp &op : dc.Texts())
    texts.push_back(std::string(op.text));
  // Every column of the shipped selection is shown: one title each.
  const size_t columns = size_t(View()->Layout()->GetColumnCount());
  ASSERT_GE(texts.size(), columns + columns);
  EXPECT_EQ(texts[0], "No.");
  EXPECT_EQ(texts[1], "Date");
  EXPECT_EQ(texts[columns - 1], "Info.");
  EXPECT_EQ(texts[columns], "0");  // the first record's number under "No."
  EXPECT_EQ(texts[columns + 1], "01/01/26");
  // A picture of the whole window to look at.
  if (!getenv("NX_TEST_BINARY_DIR"))
    setenv("NX_TEST_BINARY_DIR", NX_BINARY_DIR, 0);
  EXPECT_FALSE(NxSaveWindowPng(app->m_pMainWnd, "auditra_page.png").IsEmpty());
}

TEST_F(AuditraTest, EveryNavigationSendsItsBody)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  int cap = Client().Capacity();
  ASSERT_GT(cap, 2);
  NxFrameDriver d(Frame());
  struct Step {
    std::function<void()> act;
    std::string body;     // expected shape
    std::string first;    // num of slot 0 after the answer
  };
  std::string c = std::to_string(cap), last0 = std::to_string(cap - 1);
  std::vector<Step> steps = {
      {[&] { d.Command(ID_PAGE_FORWARD); }, Move("By-Records", last0, "page_forward", cap - 1, "false"), last0},
      {[&] { d.Key(View(), VK_DOWN); }, Move("By-Records", std::to_string(2 * cap - 2), "lines_forward", 1, "false"),
       std::to_string(cap)},
      {[&] { d.Key(View(), VK_UP); }, Move("By-Records", std::to_string(cap), "line_backward", -1, "false"), last0},
      {[&] { d.Key(View(), VK_PRIOR); }, Move("By-Records", last0, "page_backward", -(cap - 1), "false"), "0"},
      {[&] { d.Command(ID_GOTO_BOTTOM); }, Move("To-End", "last", "goto_bottom", -cap, "true"),
       std::to_string(1000000 - cap)},
      {[&] { d.Command(ID_GOTO_TOP); }, Move("By-Records", "0", "goto_top", cap, "true"), "0"},
      {[&] { d.Command(ID_RELOAD); }, Move("By-Records", "0", "refresh", cap, "true"), "0"},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i);
    size_t before = MoveBodies().size();
    steps[i].act();
    Settle();
    std::vector<std::string> bodies = MoveBodies();
    ASSERT_EQ(bodies.size(), before + 1);
    EXPECT_EQ(Shape(bodies.back()), steps[i].body);
    EXPECT_EQ(Num(0), steps[i].first);
    EXPECT_EQ(Client().FilledCount(), cap);
  }
  // At record 0, a line back sends nothing.
  size_t before = MoveBodies().size();
  d.Key(View(), VK_UP);
  Settle();
  EXPECT_EQ(MoveBodies().size(), before);
}

// Once started, the log window takes the person's keys: End, Home and the
// page keys move the log, and Esc stops a request that waits, with no
// click into the records first.
TEST_F(AuditraTest, TheKeysMoveTheLogFromTheStart)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  const struct {
    UINT key;
    const char *event;
  } keys[] = {{VK_END, "goto_bottom"}, {VK_HOME, "goto_top"}, {VK_NEXT, "page_forward"}, {VK_PRIOR, "page_backward"}};
  for (const auto &k : keys) {
    SCOPED_TRACE(k.event);
    const size_t before = MoveBodies().size();
    ui.Key(k.key);
    Settle();
    const std::vector<std::string> bodies = MoveBodies();
    ASSERT_EQ(before + 1, bodies.size()) << "the key sent nothing";
    EXPECT_NE(std::string::npos, bodies.back().find(k.event)) << bodies.back();
  }
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  const size_t sent = server.Requests().size();
  ui.Key(VK_END);
  server.WaitRequests(sent + 1);
  ASSERT_TRUE(Client().IsBusy());
  ui.Key(VK_ESCAPE);
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return Subjects().back() == "abort-log"; })) << "Esc stopped nothing";
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  Settle();
}

// A key that closed a box or menu over the log (Esc on the header's menu)
// was that window's: its release, which the log gets once the window has
// gone, neither stops the request that waits nor moves the log.
TEST_F(AuditraTest, TheReleaseOfAKeyPressedElsewhereIsNotTheLogs)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  const size_t sent = server.Requests().size();
  ui.Key(VK_END);
  server.WaitRequests(sent + 1);
  ASSERT_TRUE(Client().IsBusy());
  const size_t moves = MoveBodies().size();
  for (const UINT key : {UINT(VK_ESCAPE), UINT(VK_HOME), UINT(VK_NEXT)})
    ui.KeyReleasedHere(key);
  NxUiDriver::Settle();
  EXPECT_NE(Subjects().back(), "abort-log") << "a key pressed on another window stopped the request";
  EXPECT_TRUE(Client().IsBusy());
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  Settle();
  EXPECT_EQ(MoveBodies().size(), moves) << "a key pressed on another window moved the log";
  // The log's own keys still act, press and release.
  ui.Key(VK_HOME);
  Settle();
  ASSERT_EQ(MoveBodies().size(), moves + 1);
  EXPECT_NE(MoveBodies().back().find("goto_top"), std::string::npos) << MoveBodies().back();
}

TEST_F(AuditraTest, EventsWaitBehindAHeldAnswerAndSizeGoesFirst)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  size_t before = MoveBodies().size();
  Client().PageForward();
  server.WaitRequests(server.Requests().size());
  Client().GotoTop();
  Client().GotoBottomOnline();
  Client().Size();  // jumps the queue
  EXPECT_TRUE(Client().IsBusy());
  EXPECT_EQ(Client().QueueLength(), 3u);
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  Settle();
  std::vector<std::string> bodies = MoveBodies();
  ASSERT_EQ(bodies.size(), before + 2);  // page_forward, then goto_top; the online poll is dropped
  EXPECT_NE(bodies[before].find("page_forward"), std::string::npos);
  EXPECT_NE(bodies[before + 1].find("goto_top"), std::string::npos);
}

TEST_F(AuditraTest, AbortDiscardsTheLateAnswer)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  Client().PageForward();
  Client().GotoTop();
  NxFrameDriver d(Frame());
  EXPECT_TRUE(d.UpdateState(ID_STOP).enabled);
  d.Key(View(), VK_ESCAPE);
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  PumpUntil([&] { return !Client().IsBusy() && Client().DeferredCount() == 0; });
  EXPECT_EQ(Subjects().back(), "abort-log");
  EXPECT_EQ(Client().FilledCount(), 0);
  EXPECT_EQ(Client().QueueLength(), 0u);
  EXPECT_TRUE(Client().IsInterrupted());
  EXPECT_EQ(d.PaneText(0), "Aborted. Press Reload in Toolbar, or change Selection if needed.");
  // The next event sends the setup first.
  size_t before = MoveBodies().size();
  d.Command(ID_RELOAD);
  Settle();
  std::vector<std::string> bodies = MoveBodies();
  ASSERT_EQ(bodies.size(), before + 3);
  EXPECT_NE(bodies[before].find("options"), std::string::npos);
  EXPECT_NE(bodies[before + 1].find("selection"), std::string::npos);
  EXPECT_NE(bodies[before + 2].find("refresh"), std::string::npos);
  EXPECT_EQ(Client().FilledCount(), Client().Capacity());
}

// A resize is the first event after an abort: the setup goes before it, and
// the page is fetched whole at the new size.
TEST_F(AuditraTest, ResizeAfterAbortSendsTheSetupFirst)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  Client().PageForward();
  NxFrameDriver d(Frame());
  d.Key(View(), VK_ESCAPE);
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  PumpUntil([&] { return !Client().IsBusy() && Client().DeferredCount() == 0; });
  ASSERT_EQ(Client().FilledCount(), 0);
  int cap = Client().Capacity();
  size_t before = MoveBodies().size();
  CRect r;
  app->m_pMainWnd->GetWindowRect(&r);
  app->m_pMainWnd->MoveWindow(r.left, r.top, r.Width(), r.Height() + 160);
  Settle();
  ASSERT_GT(Client().Capacity(), cap) << "the view grew";
  std::vector<std::string> bodies = MoveBodies();
  ASSERT_EQ(bodies.size(), before + 3);
  EXPECT_EQ(Shape(bodies[before]), "parameter_type=options options{} " +
                                       Move("By-Records", "0", "setup_without_get_records", 0, "true"));
  EXPECT_EQ(Shape(bodies[before + 1]), "parameter_type=selection selection{} " +
                                           Move("By-Records", "0", "setup_without_get_records", 0, "true"));
  EXPECT_EQ(Shape(bodies[before + 2]), Move("By-Records", "0", "refresh", Client().Capacity(), "true"));
  EXPECT_EQ(Client().FilledCount(), Client().Capacity());
}

TEST_F(AuditraTest, SplitAnswersFillOnePage)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_EQ("ok", server.Command("logfault split=3"));
  Client().GotoBottom();
  Settle();
  int cap = Client().Capacity();
  EXPECT_EQ(Client().FilledCount(), cap);
  EXPECT_EQ(Num(0), std::to_string(1000000 - cap));
  EXPECT_EQ(Num(cap - 1), "999999");
  EXPECT_TRUE(Client().IsEndOfFile());
}

TEST_F(AuditraTest, SlowResponseQuestion)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  // No: the question is not asked again for the same request.
  boxes.Answer(IDNO);
  Client().PageForward();
  clock.Advance(120000);
  PumpUntil([&] { return boxes.Shown().size() == 1; });
  EXPECT_EQ(boxes.Shown()[0].text, "Slow response from server. Abort?");
  clock.Advance(240000);
  for (int i = 0; i < 20; ++i)
    NxPumpMessage(NX_MSG_ALL);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  EXPECT_TRUE(Client().IsBusy());
  // Yes aborts.
  ASSERT_EQ("ok", server.Command("release"));
  Settle();
  boxes.Answer(IDYES);
  Client().GotoTop();
  clock.Advance(120000);
  PumpUntil([&] { return boxes.Shown().size() == 2; });
  PumpUntil([&] { return Subjects().back() == "abort-log"; });
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  PumpUntil([&] { return !Client().IsBusy(); });
  EXPECT_EQ(Client().FilledCount(), 0);
}

TEST_F(AuditraTest, LoginErrors)
{
  struct Case {
    const char *user;
    std::string password;
    const char *fault;
    std::vector<std::string> messages;
  } cases[] = {
      // A refusal with its reason: that reason alone, the server did answer.
      {"alice", "wrong", "", {"Authentication Failed "}},
      {"carol", std::string(54, 'c') + std::string(54, 'C'), "", {"User's not authorized to access the Log Viewer"}},
      // No answer to the version set: only the client's own message.
      {"alice", kAlicePw, "code=20", {"Verify this machine is an authorized GUI client."}},
      {"alice", kAlicePw, "version=silent", {"No response from server!"}},
      // A server that closes the connection in the login: said when it
      // closes, with where and what happened.
      {"alice", kAlicePw, "version=close",
       {"Cannot connect to server!\n\n127.0.0.1, port " + std::to_string(server.Port()) +
        ": the server closed the connection during the login."}},
      {"alice", kAlicePw, "answer=close",
       {"Cannot connect to server!\n\n127.0.0.1, port " + std::to_string(server.Port()) +
        ": the server closed the connection during the login."}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.user);
    // While the login waits for an answer that never comes, time runs on.
    if (!strcmp(c.fault, "version=silent"))
      NxSetIdleHandler([this](LONG) {
        clock.Advance(1000);
        return TRUE;
      });
    else
      NxSetIdleHandler(nullptr);  // the clock stands: only the server ends a wait
    ASSERT_EQ("ok", server.Command(std::string("loginfault ") + c.fault));
    boxes.Clear();
    for (size_t i = 0; i < c.messages.size(); ++i)
      boxes.Answer(IDOK);
    NxDialogScript script;
    script.Expect(NX_IDD_VIEWER_LOGIN, [](NxDialogDriver &d) {
      // The failed attempt's server and user come back.
      EXPECT_EQ(d.Text(NX_IDC_LOGIN_SERVER), "127.0.0.1");
      d.Click(IDCANCEL);
    });
    EXPECT_FALSE(Start({"connect", "127.0.0.1", c.user, c.password.c_str()}));
    std::vector<std::string> shown;
    for (auto &b : boxes.Shown())
      shown.push_back(b.text);
    EXPECT_EQ(shown, c.messages);
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
      app->m_pMainWnd->DestroyWindow();
    NxResetQueue();
    app.reset();
  }
  NxSetIdleHandler(nullptr);
}

// A server that serves no objects database (the test server without
// --database answers "ok" with nothing in it): the viewer cannot start, says
// why, and ends with a failure status.
TEST_F(AuditraTest, AServerWithoutTheObjectsSaysSoAndEndsWithAFailure)
{
  ASSERT_EQ("ok", server.Command("rule subject=load-conf-objects"));
  boxes.Answer(IDOK);
  EXPECT_FALSE(StartAlice());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "The server refused to send the network objects database:\n"
                                   "its answer held no objects.\n\nLog Viewer cannot start without it.");
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONSTOP));
  ExpectTheFailedStartEndsWithAFailure();
}

// The server closes the connection while the viewer loads: said at once as
// a closed connection, never taken for a silent server.
TEST_F(AuditraTest, AServerThatClosesDuringTheLoadIsSaidToHaveClosed)
{
  ASSERT_EQ("ok", server.Command("rule subject=load-conf-objects mode=close"));
  boxes.Answer(IDOK);
  EXPECT_FALSE(StartAlice());
  std::vector<std::string> shown;
  for (auto &b : boxes.Shown())
    shown.push_back(b.text);
  EXPECT_EQ(shown, std::vector<std::string>{"The management server closed the connection."});
  ExpectTheFailedStartEndsWithAFailure();
}

TEST_F(AuditraTest, KeepAliveOnlyAboveRelease2)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  EXPECT_EQ(app->m_keepAliveMs, 180000u);  // no AUDITRA_ALIVE_TO value
  size_t before = server.Requests().size();
  struct Case {
    int release, sent;
  } cases[] = {{2, 0}, {3, 1}, {4, 2}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.release);
    GetSession()->SetServerRelease(c.release, 0);
    clock.Advance(180000);
    while (NxPumpMessage(NX_MSG_TIMER)) {
    }
    EXPECT_EQ(Frame()->KeepAlivesSent(), c.sent);
  }
  server.WaitRequests(before + 2);
  std::vector<std::string> subjects = Subjects();
  EXPECT_EQ(std::count(subjects.begin(), subjects.end(), "keep-alive"), 2);
}

TEST_F(AuditraTest, ScrollScaleAndThumb)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CAuditraView *v = View();
  struct Case {
    int64_t size, expectScale;
  } cases[] = {{31999, 1}, {64000, 3}, {160000000, 5001}};
  for (const Case &c : cases) {
    v->UpdateVerticalScroll(c.size, 0, 0, false);
    EXPECT_EQ(v->ScrollScale(), c.expectScale);
    EXPECT_EQ(v->VirtualRange(), c.size / c.expectScale);
  }
  // The log's real size: 1,000,000 records.
  Client().GotoTop();
  Settle();
  int64_t range = v->VirtualRange(), scale = v->ScrollScale();
  ASSERT_GT(range, 1000);
  // A thumb in the middle asks for a byte position; one past the end for the bottom.
  size_t before = MoveBodies().size();
  v->OnVScroll(SB_THUMBPOSITION, UINT(range / 2), nullptr);
  Settle();
  auto bodies = MoveBodies();
  ASSERT_EQ(bodies.size(), before + 1);
  EXPECT_EQ(Shape(bodies.back()),
            Move("By-Bytes", std::to_string(range / 2 * scale), "thumb_position", Client().Capacity(), "true"));
  int64_t num = std::stoll(Num(0));
  EXPECT_NEAR(double(num), 500000.0, 1000.0);
  v->OnVScroll(SB_THUMBPOSITION, UINT(range - 1), nullptr);
  Settle();
  EXPECT_NE(MoveBodies().back().find("goto_bottom"), std::string::npos);
  EXPECT_EQ(Num(Client().Capacity() - 1), "999999");
}

TEST_F(AuditraTest, ATenMillionRecordLogPagesAndScrollsAsTheSmallOneDoes)
{
  // The server makes each record from its index when it is asked for, so a
  // log ten times the usual size is served as it is.
  const int64_t total = 10000000;
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(total)));
  ASSERT_TRUE(StartAlice());
  Settle();
  CAuditraView *v = View();
  int cap = Client().Capacity();
  ASSERT_GT(cap, 2);
  NxFrameDriver d(Frame());
  // Every record shown is the one of its number, its byte offset included.
  auto pageIsWhole = [&](int64_t first) {
    for (int slot = 0; slot < cap; ++slot) {
      const CAuditraLogRecord &r = Client().GetRecord(slot);
      const char *num = r.GetField("num"), *offset = r.GetField("record_offset");
      if (!num || !offset || std::to_string(first + slot) != num ||
          std::to_string(nxtest::LogRecordOffset(first + slot, 0)) != offset)
        return false;
    }
    return true;
  };
  d.Command(ID_GOTO_BOTTOM);
  Settle();
  EXPECT_TRUE(pageIsWhole(total - cap));
  EXPECT_TRUE(Client().IsEndOfFile());
  EXPECT_EQ(nxtest::LogFileSize(total, 0), Client().FileSize());
  d.Key(View(), VK_PRIOR);
  Settle();
  EXPECT_TRUE(pageIsWhole(total - 2 * cap + 1));
  d.Command(ID_PAGE_FORWARD);
  Settle();
  EXPECT_TRUE(pageIsWhole(total - cap));

  // The thumb's scale keeps the byte size in range; its middle is the log's.
  int64_t range = v->VirtualRange(), scale = v->ScrollScale();
  EXPECT_EQ(nxtest::LogFileSize(total, 0) / 32000 + 1, scale);
  ASSERT_GT(range, 1000);
  v->OnVScroll(SB_THUMBPOSITION, UINT(range / 2), nullptr);
  Settle();
  int64_t middle = std::stoll(Num(0));
  EXPECT_NEAR(double(middle), total / 2.0, total / 1000.0);
  EXPECT_TRUE(pageIsWhole(middle));
  d.Command(ID_PAGE_FORWARD);
  Settle();
  EXPECT_TRUE(pageIsWhole(middle + cap - 1));
}

TEST_F(AuditraTest, DraggingTheThumbMovesTheLogWhereItIsLetGo)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CAuditraView *v = View();
  Client().GotoTop();
  Settle();
  int64_t range = v->VirtualRange(), scale = v->ScrollScale();
  ASSERT_GT(range, 1000);
  size_t before = MoveBodies().size();
  NxFrameDriver(Frame()).DragScrollThumb(v, SB_VERT, int(range / 2));
  Settle();
  auto bodies = MoveBodies();
  ASSERT_EQ(bodies.size(), before + 1) << "one move, when the thumb is let go";
  EXPECT_NE(bodies.back().find("thumb_position"), std::string::npos);
  EXPECT_NEAR(double(std::stoll(Num(0))), 500000.0, 0.05 * 1000000) << "the records around the thumb's place";
  (void)scale;
}

TEST_F(AuditraTest, LocalModeShowsTheLocalFileAndSendsNothing)
{
  {
    std::ofstream f(work + "/auditra_recs.nxs");
    f << "(records\n";
    for (int i = 0; i < 305; ++i)
      f << "\t: (r\n\t\t:num (" << i << ")\n\t\t:type (log)\n\t\t:action (accept)\n\t)\n";
    f << ")\n";
  }
  ASSERT_TRUE(Start({"connect", "*local", "me", "pw"}));
  EXPECT_TRUE(app->IsLocal());
  EXPECT_EQ(Client().FilledCount(), 300);
  EXPECT_EQ(Num(299), "299");
  NxFrameDriver d(Frame());
  d.Command(ID_PAGE_FORWARD);
  d.Key(View(), VK_NEXT);
  EXPECT_EQ(Num(0), "0");
  EXPECT_TRUE(server.Requests().empty());
  // The mode box refuses every change.
  boxes.Answer(IDOK);
  Frame()->SelectMode(1);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Not supported in local mode.");
  EXPECT_EQ(Frame()->m_modeCombo.GetCurSel(), 0);
}

// In local mode the records come from the local file, not from a server that
// answers a new selection: opening a selection (or making a new one) shows
// the same records again under its columns, and still sends nothing.
TEST_F(AuditraTest, LocalModeKeepsItsRecordsAcrossOpenAndNewSelection)
{
  {
    std::ofstream f(work + "/auditra_recs.nxs");
    f << "(records\n";
    for (int i = 0; i < 12; ++i)
      f << "\t: (r\n\t\t:num (" << i << ")\n\t\t:type (log)\n\t\t:action (accept)\n\t\t:src (10.9.8." << i
        << ")\n\t)\n";
    f << ")\n";
  }
  std::filesystem::copy_file(work + "/logview.nx", work + "/mine.nx");
  ASSERT_TRUE(Start({"connect", "*local", "me", "pw"}));
  NxUiDriver::Settle();
  ASSERT_EQ(Client().FilledCount(), 12);
  auto drawn = [&] {
    CRecordingDC dc(2400, 900, RGB(255, 255, 255), true);
    View()->NxDrawInto(&dc);
    std::vector<std::string> out;
    for (const NxDcOp &op : dc.Texts())
      out.push_back(std::string(op.text));
    return out;
  };
  auto shows = [&](const std::vector<std::string> &texts, const std::string &t) {
    return std::find(texts.begin(), texts.end(), t) != texts.end();
  };
  ASSERT_TRUE(shows(drawn(), "10.9.8.11"));
  const std::string mine = work + "/mine.nx";
  struct Step {
    const char *what;
    UINT command, dialog;
    std::function<void(NxDialogDriver &)> answer;
    const char *selection;  // the selection file after the step
  } steps[] = {
      {"Open Selection", ID_SELECTION_OPEN, NX_IDD_FILEOPEN,
       [&](NxDialogDriver &d) { d.ChooseFile(mine.c_str()); }, "mine.nx"},
      {"New Selection", ID_SELECTION_NEW, IDD_NEW_SELECTION,
       [](NxDialogDriver &d) {
         d.Type(IDC_SELECTION_NAME, "fresh");
         d.Click(IDOK);
       },
       "fresh.nx"},
  };
  NxUiDriver person(Frame());
  for (const Step &step : steps) {
    SCOPED_TRACE(step.what);
    ASSERT_TRUE(person.MenuShows(step.command).enabled);
    NxDialogScript script;
    script.Expect(step.dialog, step.answer);
    ASSERT_TRUE(person.PickMenu(step.command));
    NxUiDriver::Settle();
    EXPECT_EQ(std::string(step.selection), app->m_pDoc->GetSelectionFileName().GetString());
    ASSERT_EQ(Client().FilledCount(), 12) << "the local records are the page again";
    EXPECT_EQ(Num(0), "0");
    EXPECT_EQ(Num(11), "11");
    std::vector<std::string> texts = drawn();
    for (const char *src : {"10.9.8.0", "10.9.8.11"})
      EXPECT_TRUE(shows(texts, src)) << src << " is not drawn";
  }
  EXPECT_TRUE(server.Requests().empty());
}

// The policy editor on a local policy starts the viewer as "connect *local
// USER" with an empty password: the viewer opens its local file at once,
// with no login window (an unscripted window fails the test).
TEST_F(AuditraTest, LocalModeFromTheEditorAsksNoLogin)
{
  ASSERT_TRUE(Start({"connect", "*local", "admin", ""}));
  EXPECT_TRUE(app->IsLocal());
  EXPECT_NE(Frame(), nullptr);
  EXPECT_TRUE(server.Requests().empty());
}

// The status viewer works with a management server only: a viewer of the
// local record file hands on no "*local" login (which the status viewer can
// only refuse), it starts the status viewer bare, to ask for its own login.
TEST_F(AuditraTest, LocalModeStartsTheStatusViewerWithItsOwnLogin)
{
  const std::string install = reg.dir() + "/install";
  std::filesystem::create_directories(install);
  const std::string nodeboard = install + "/nodeboard";
  std::ofstream(nodeboard) << "#!/bin/sh\n";
  chmod(nodeboard.c_str(), 0755);
  HKEY key = RegOpenAppPathsKey(NX_APP_PATHS_EXECUTABLE);
  ASSERT_NE(nullptr, key);
  ASSERT_EQ(ERROR_SUCCESS, RegSetValueEx(key, "Path", 0, REG_SZ, reinterpret_cast<const BYTE *>(install.c_str()),
                                         DWORD(install.size() + 1)));
  RegCloseKey(key);
  ASSERT_TRUE(Start({"connect", "*local", "me", "pw"}));
  Settle();
  NxRecordingLauncher launcher;
  NxUiDriver user(Frame());
  ASSERT_TRUE(user.PickMenu(ID_WINDOW_SYSTEM_STATUS));
  Settle();
  ASSERT_EQ(1u, launcher.Launches().size());
  EXPECT_EQ(std::vector<std::string>{nodeboard}, launcher.Launches()[0].request.args);
  EXPECT_TRUE(launcher.Launches()[0].request.env.empty());
  EXPECT_TRUE(launcher.Launches()[0].inherited.empty());
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(AuditraTest, LocalModeWithoutTheFileShowsAnEmptyPage)
{
  ASSERT_TRUE(Start({"connect", "*local", "me", "pw"}));
  EXPECT_EQ(Client().FilledCount(), 0);
  EXPECT_TRUE(server.Requests().empty());
}

// A record file that is there and cannot be read is told with its name and
// the reason; the page stays empty and a FIFO does not hold the start.
TEST_F(AuditraTest, LocalModeTellsARecordFileThatCannotBeRead)
{
  const std::string path = work + "/auditra_recs.nxs";
  struct Case {
    const char *what;
    std::string content;  // "<fifo>", "<folder>" or the file's bytes
    std::string reason;
  } cases[] = {
      {"truncated", "(records\n\t: (r\n\t\t:num (1)\n", "\"auditra_recs.nxs\", line 4: "},
      {"empty", "", "the file is empty"},
      {"fifo", "<fifo>", "not a regular file"},
      {"folder", "<folder>", "Is a directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove_all(path);
    if (c.content == "<fifo>")
      ASSERT_EQ(0, mkfifo(path.c_str(), 0600));
    else if (c.content == "<folder>")
      std::filesystem::create_directory(path);
    else
      std::ofstream(path) << c.content;
    boxes.Clear();
    boxes.Answer(IDOK);
    ASSERT_TRUE(Start({"connect", "*local", "me", "pw"}));
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(0u, boxes.Shown()[0].text.find("The record file auditra_recs.nxs cannot be read: " + c.reason))
        << boxes.Shown()[0].text;
    EXPECT_EQ(Client().FilledCount(), 0);
    EXPECT_TRUE(server.Requests().empty());
    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
      app->m_pMainWnd->DestroyWindow();
    NxResetQueue();
    app.reset();
  }
}

TEST_F(AuditraTest, MissingDefaultSelectionEndsTheStart)
{
  std::filesystem::remove(work + "/logview.nx");
  boxes.Answer(IDOK);
  EXPECT_FALSE(Start({"connect", "*local", "me", "pw"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Default selection file <logview.nx> is not found.");
}

}  // namespace

namespace {

TEST_F(AuditraTest, SelectionFilesSaveSafelyAndAskOnlyWriters)
{
  ASSERT_TRUE(Start({"connect", "*local", "me", "pw"}));
  CAuditraDoc *doc = app->m_pDoc;
  // Without permission bit 2 nothing is asked, whatever changed.
  app->GetStore()->SetPermissions(1);
  doc->SetModifiedFlag(TRUE);
  EXPECT_EQ(doc->PromptSave(), IDYES);
  EXPECT_TRUE(boxes.Shown().empty());

  // New Selection: the name gets ".nx"; nothing is written until a save.
  app->GetStore()->SetPermissions(2);
  doc->SetModifiedFlag(FALSE);
  NxDialogScript script;
  script.Expect(IDD_NEW_SELECTION, [](NxDialogDriver &d) {
    d.Type(IDC_SELECTION_NAME, "mysel");
    d.Click(IDOK);
  });
  NxFrameDriver f(Frame());
  EXPECT_TRUE(f.Command(ID_SELECTION_NEW));
  EXPECT_EQ(doc->GetSelectionPath(), "mysel.nx");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_FALSE(std::filesystem::exists(work + "/mysel.nx"));

  // A save that cannot be written says so and keeps the edits and the name.
  std::filesystem::create_directory(work + "/mysel.nx.tmp");  // the temporary file cannot be made
  boxes.Answer(IDOK);
  EXPECT_TRUE(f.Command(ID_SELECTION_SAVE));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Error while saving set file: mysel.nx");
  EXPECT_TRUE(doc->IsModified());
  EXPECT_EQ(doc->GetSelectionPath(), "mysel.nx");
  EXPECT_FALSE(std::filesystem::exists(work + "/mysel.nx"));

  // Once it can be written, the save goes through and reads back whole.
  std::filesystem::remove(work + "/mysel.nx.tmp");
  EXPECT_TRUE(f.Command(ID_SELECTION_SAVE));
  EXPECT_FALSE(doc->IsModified());
  FILE *file = fopen((work + "/mysel.nx").c_str(), "r");
  ASSERT_NE(file, nullptr);
  NxSet *back = nxset_read(file, nullptr);
  fclose(file);
  ASSERT_NE(back, nullptr);
  nxset_addref(back);
  EXPECT_NE(back->Find(NxAtom("log-props")), nullptr);
  nxset_release(back);

  // The question of a modified selection, with Yes saving it.
  doc->SetModifiedFlag(TRUE);
  boxes.Answer(IDYES);
  EXPECT_EQ(doc->PromptSave(), IDYES);
  EXPECT_EQ(boxes.Shown().back().text, "Save changes to Selection: mysel.nx?\n");
  EXPECT_FALSE(doc->IsModified());
}

}  // namespace
