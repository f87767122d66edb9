// The status viewer's command and dialog sweep: every menu item and tool
// button, logged in to the test server, one start.
#include "tests/nodeboard/appfixture.h"
#include "tests/sweep/harness/sweep.h"
#include "tests/support/childproc.h"
#include "tests/sweep/knownfaults.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

// The program's own sibling bus, away from the other tests' programs: a
// question to a sibling that never answers would wait on the test's clock.
class NodeboardSweep : public AppTest {
protected:
  ScopedRuntimeDir runtime;
};

TEST_F(NodeboardSweep, LoggedIn)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  sweep::Program p;
  p.name = "nodeboard";
  p.state = "logged in";
  // The main window as the program has it now: none once Exit has closed
  // it (the frame and its document are gone then).
  p.frame = []() -> CFrameWnd * { return dynamic_cast<CFrameWnd *>(AfxGetMainWnd()); };
  p.settle = [this] {
    if (AfxGetMainWnd() && app && app->m_doc)
      settle();
  };
  p.requests = [this] { return server.Requests().size(); };
  p.folders = {dbDir};
  sweep::Sweep s(p);
  // Exit ends the program: picked last, its effect is the window going.
  s.Ending(ID_APP_EXIT);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}


// The closed state: the server closes the connection at the k-th request of
// one command, for every request of every command that talks to the server
// (the start's among them: the login's loads, the subscriptions, the
// module list, the first status request), learnt from the server's log of
// one run of the command; one start each. Each time the person is told
// once that the server is gone; a close during the login's loads ends the
// start, and any later one leaves a viewer that logs in again by itself
// once the server is back, lists the modules and asks their statuses.
struct ClosedCommand {
  const char *name;
  // The person's steps (null: the start itself is the command).
  std::function<void(NxUiDriver &)> act;
};

TEST_F(NodeboardSweep, ClosedAtEachRequestOfEachCommand)
{
  const std::string disconnected = "Server is disconnected !";
  auto commands = [this] { return sweep::CommandCount(server.Requests()); };
  auto quit = [this] { EndApp(); };
  auto fresh = [this] { NewApp(); };
  auto settleAll = [this] {
    NxUiDriver::SettleUntil([&] { return !app->m_connected || app->m_doc->OutstandingFetches() == 0; });
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  };
  const ClosedCommand steps[] = {
      {"the start", nullptr},
      {"View > Update Status", [](NxUiDriver &ui) { EXPECT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS)); }},
      {"Automatic Update, OK", [](NxUiDriver &ui) {
         NxDialogScript script;
         script.Expect(IDD_NB_AUTO_UPDATE, [](NxDialogDriver &d) { d.Click(IDOK); });
         EXPECT_TRUE(ui.PickMenu(ID_NB_AUTO_UPDATE));
       }},
      // Another administrator's change of the objects: the viewer reloads
      // them and the module list.
      {"the objects changed", [this](NxUiDriver &) { ASSERT_TRUE(server.Notify("subject=nxm-update-data")); }},
  };
  app.reset();
  size_t starts = 0;
  for (const ClosedCommand &step : steps) {
    // One run as it goes without a close: its requests, from the server's log.
    fresh();
    ASSERT_EQ("ok", server.Command("clear-requests"));
    size_t from = 0;
    {
      sweep::DefaultBoxes said;
      ASSERT_TRUE(app->InitInstance());
      ++starts;
      settleAll();
      from = commands();
      if (step.act) {
        NxUiDriver ui(frame());
        step.act(ui);
        settleAll();
        ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return commands() > from; }));
        settleAll();
      } else {
        from = 0;
      }
      EXPECT_EQ(0u, said.Count()) << step.name << " said: " << said.Texts().front();
    }
    const size_t requests = commands() - from;
    quit();
    ASSERT_GE(requests, 1u) << step.name;
    std::cout << step.name << ": " << requests << " requests\n";
    for (size_t k = 1; k <= requests; ++k) {
      SCOPED_TRACE(std::string(step.name) + ", closed at its request " + std::to_string(k));
      fresh();
      ASSERT_EQ("ok", server.Command("clear-requests"));
      sweep::DefaultBoxes said;
      bool started = true;
      if (!step.act) {
        ASSERT_EQ("ok", server.Command("rule subject=* skip=" + std::to_string(k - 1) + " mode=close"));
        started = app->InitInstance();
      } else {
        ASSERT_TRUE(app->InitInstance());
        settleAll();
        ASSERT_EQ("ok", server.Command("rule subject=* skip=" + std::to_string(k - 1) + " mode=close"));
        NxUiDriver ui(frame());
        step.act(ui);
        EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !app->m_connected; })) << "the close was not seen";
      }
      ++starts;
      while (NxPumpMessage(NX_MSG_ALL)) {
      }
      ASSERT_EQ("ok", server.Command("clear-rules"));
      if (!started) {
        // The login's loads were cut: the login did not complete, which
        // says so once, and the program ends.
        EXPECT_EQ(std::vector<std::string>{kClosedText}, said.Texts()) << "the person was told this of the close";
        EXPECT_FALSE(app->m_doc && app->m_doc->Modules().size() > 0);
        quit();
        continue;
      }
      EXPECT_EQ(std::vector<std::string>{disconnected}, said.Texts()) << "the person was told this of the close";
      ASSERT_NE(nullptr, frame());
      EXPECT_FALSE(app->m_connected) << "the viewer counts itself connected on a closed connection";
      // The viewer logs in again within its next attempts, then lists the
      // modules and asks their statuses.
      for (int tick = 0; tick < 4 && !app->m_connected; ++tick) {
        clock.Advance(5000);
        NxUiDriver::SettleUntil([&] { return app->m_connected != 0; }, 2000);
      }
      EXPECT_TRUE(app->m_connected) << "the viewer did not log in again";
      settleAll();
      EXPECT_EQ(24u, app->m_doc->Modules().size()) << "the modules were not listed again";
      NxFrameDriver d(frame());
      EXPECT_EQ("127.0.0.1", std::string(d.PaneText(2)));
      EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled) << "F5 stays off";
      for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
        EXPECT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << "row " << r << " has no status";
      EXPECT_EQ(std::vector<std::string>{disconnected}, said.Texts()) << "the return said more";
      quit();
    }
  }
  std::cout << starts << " starts\n";
}

}  // namespace
