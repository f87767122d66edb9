// The status viewer started as a person starts it: the real frame and view
// offscreen, a login to the test management server over TCP, generated
// modules, the manual clock and scripted boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nodeboard/mainfrm.h"
#include "nodeboard/nbapp.h"
#include "nodeboard/res/nbres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/framedriver.h"
#include "platform/test/windowshot.h"
#include "tests/server/src/serverproc.h"
#include "tests/server/src/statusservice.h"
#include "tests/server/src/testserver.h"
#include "tests/support/regtestdir.h"

namespace {

class AppTest : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  NxScopedManualClock clock;
  NxScriptedMessageBoxes boxes;
  nxtest::ServerProcess server;
  std::string dbDir;
  std::unique_ptr<CNodeboardApp> app;

  void SetUp() override
  {
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxQtEnsureApplication();
    NxResetQueue();
    ASSERT_TRUE(server.Running());
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    ASSERT_EQ("ok", server.Command("login users=" + std::string(NX_FIXTURES) + "/login/users.nxs key=" + reg.dir() +
                                   "/server.key"));
    char tmpl[] = "/tmp/nb-app-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dbDir = tmpl;
    std::string error;
    ASSERT_TRUE(nxtest::GenerateModules(24, dbDir, error)) << error;
    ASSERT_EQ(0u, server.Command("database " + dbDir).find("ok "));
    ASSERT_EQ("ok", server.Command("statusfile " + dbDir + "/candidates.nxs"));
    app = std::make_unique<CNodeboardApp>();
    app->m_args = {"connect", "127.0.0.1", "alice", "s3cret-pw"};
  }
  void TearDown() override
  {
    if (app) {
      if (app->m_pMainWnd)
        app->m_pMainWnd->DestroyWindow();
      app->ExitInstance();
      app.reset();
    }
    NxResetQueue();
    NxSetAppHooks({});
    std::error_code ec;
    std::filesystem::remove_all(dbDir, ec);
  }

  template <class P> void pumpUntil(P pred)
  {
    while (!pred())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
  void settle()
  {
    pumpUntil([&] { return app->m_doc->OutstandingFetches() == 0; });
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  }
  std::vector<std::string> subjects()
  {
    std::vector<std::string> out;
    for (auto &r : server.Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      NxSet *subject = s ? s->Find(NxAtom("subject")) : nullptr;
      if (subject)
        out.push_back(subject->Name().Text());
      if (s)
        nxset_release(s);
    }
    return out;
  }
  CMainFrame *frame() { return app->m_frame; }
};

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

TEST_F(AppTest, ARefusedAlertSubscriptionEndsTheStartUp)
{
  ASSERT_TRUE(server.Rule("subject=register-service status=error code=12 errtext=no%20alerts"));
  boxes.Answer(IDOK);
  EXPECT_FALSE(app->InitInstance());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("no alerts", boxes.Shown()[0].text);
  auto s = subjects();
  EXPECT_EQ(s.end(), std::find(s.begin(), s.end(), "get-candidates"));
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
