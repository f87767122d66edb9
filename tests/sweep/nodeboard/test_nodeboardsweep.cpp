// The status viewer's command and dialog sweep: every menu item and tool
// button, logged in to the test server, one start.
#include "tests/nodeboard/appfixture.h"
#include "tests/sweep/harness/closedperson.h"
#include "tests/sweep/harness/closeeach.h"
#include "tests/sweep/harness/laterefusals.h"
#include "tests/sweep/harness/silentserver.h"
#include "tests/sweep/harness/silentsteps.h"
#include "tests/sweep/harness/outcomes.h"
#include "tests/sweep/harness/sweep.h"
#include "tests/sweep/harness/sweepdriver.h"
#include "tests/support/childproc.h"
#include "tests/sweep/knownfaults.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "nodeboard/ssview.h"
#include "common/latework.h"
#include "common/nxrun.h"
#include "platform/core/modalstand.h"
#include "platform/qt/menu.h"

namespace {

// A command that talks to the server.
struct ClosedCommand {
  const char *name;
  // The person's steps (null: the start itself is the command).
  std::function<void(NxUiDriver &)> act;
};

// The program's own sibling bus, away from the other tests' programs: a
// question to a sibling that never answers would wait on the test's clock.
class NodeboardSweep : public AppTest {
protected:
  ScopedRuntimeDir runtime;

  // The commands that talk to the server, the start first.
  std::vector<ClosedCommand> Commands()
  {
    return {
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
  }
  size_t RequestCount() { return sweep::CommandCount(server.Requests()); }
  // How many requests of subject the server took.
  size_t Subjects(const char *subject)
  {
    size_t n = 0;
    for (const auto &r : server.Requests()) {
      NxSet *request = nxset_from_string(r.second.c_str());
      NxSet *named = request ? request->Find(NxAtom("subject")) : nullptr;
      n += named && !strcmp(named->Name().Text(), subject);
      if (request)
        nxset_release(request);
    }
    return n;
  }
  void SweepLoggedIn(const char *state, std::function<void()> underEachWindow);
  // The same, describe adding to the sweep's program what the state does.
  void SweepLoggedInDescribed(const char *state, const std::function<void(sweep::Program &)> &describe);
  // The services "register-service" asked for, in the server's log from
  // its request `from` on.
  std::set<std::string> Subscriptions(size_t from = 0)
  {
    std::set<std::string> services;
    const auto requests = server.Requests();
    for (size_t i = from; i < requests.size(); ++i) {
      NxSet *request = nxset_from_string(requests[i].second.c_str());
      NxSet *subject = request ? request->Find(NxAtom("subject")) : nullptr;
      NxSet *body = request ? request->Find(NxAtom("body")) : nullptr;
      NxSet *service = body ? body->Find(NxAtom("service")) : nullptr;
      if (subject && service && !strcmp(subject->Name().Text(), "register-service"))
        services.insert(service->Name().Text());
      if (request)
        nxset_release(request);
    }
    return services;
  }
  // The viewer started, in a window large enough for rows of tiles, its
  // View > Icons picked.
  void ShowTiles()
  {
    SettleAll();
    frame()->MoveWindow(0, 0, 1000, 800);
    ASSERT_TRUE(NxUiDriver(frame()).PickMenu(ID_NB_ICONS_VIEW));
    SettleAll();
  }
  void SettleAll()
  {
    NxUiDriver::SettleUntil(
        [&] { return !app->m_connected || !app->m_doc || app->m_doc->OutstandingFetches() == 0; });
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
  }
  // The viewer's next attempts to log in again after a close, run on the
  // manual clock at its five-second pace, each given its time to connect;
  // they end once it is connected, after four at the most.
  void RunTheLoginAttempts()
  {
    for (int tick = 0; tick < 4 && !app->m_connected; ++tick) {
      clock.Advance(5000);
      NxUiDriver::SettleUntil([&] { return app->m_connected != 0; }, 2000);
    }
  }
  // How many requests the command sends when the server answers them all.
  size_t RequestsOf(const ClosedCommand &step)
  {
    NewApp();
    EXPECT_EQ("ok", server.Command("clear-requests"));
    size_t from = 0;
    sweep::DefaultBoxes said;
    EXPECT_TRUE(app->InitInstance());
    SettleAll();
    from = RequestCount();
    if (step.act) {
      NxUiDriver ui(frame());
      step.act(ui);
      SettleAll();
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return RequestCount() > from; }));
      SettleAll();
    } else {
      from = 0;
    }
    EXPECT_EQ(0u, said.Count()) << step.name << " said: " << said.Texts().front();
    const size_t requests = RequestCount() - from;
    EndApp();
    return requests;
  }
};

void NodeboardSweep::SweepLoggedIn(const char *state, std::function<void()> underEachWindow)
{
  SweepLoggedInDescribed(state, [&](sweep::Program &p) { p.underEachWindow = std::move(underEachWindow); });
}

void NodeboardSweep::SweepLoggedInDescribed(const char *state, const std::function<void(sweep::Program &)> &describe)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  sweep::Program p;
  p.name = "nodeboard";
  p.state = state;
  // The main window as the program has it now: none once Exit has closed
  // it (the frame and its document are gone then).
  p.frame = []() -> CFrameWnd * { return dynamic_cast<CFrameWnd *>(AfxGetMainWnd()); };
  p.settle = [this] {
    if (AfxGetMainWnd() && app && app->m_doc)
      settle();
  };
  p.requests = [this] { return server.Requests().size(); };
  p.folders = {dbDir};
  describe(p);
  sweep::Sweep s(p);
  // Exit ends the program: picked last, its effect is the window going.
  s.Ending(ID_APP_EXIT);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}

TEST_F(NodeboardSweep, LoggedIn) { SweepLoggedIn("logged in", nullptr); }

// The same with a notice under each dialog and box the sweep meets: the
// server tells that another administrator changed the objects. The reload
// waits while the window stands, and the status bar says so; it is taken
// in once the windows have closed (seen under the next window that stands
// alone, and at the end). Each window still does what its buttons say,
// and a Cancel changes nothing.
TEST_F(NodeboardSweep, LoggedInWithANoticeUnderEachWindow)
{
  size_t pushed = 0;      // the module lists asked for when the last notice came
  bool waiting = false;   // a notice waits for the windows
  // Nobody here asked for the change: the status bar says that a change
  // waits, not that the server has answered.
  CString waits;
  NxAddLateWorkResources();
  waits.LoadString(IDS_LATE_NOTICE_WAITS);
  SweepLoggedIn("a notice under each window", [&] {
    if (waiting && NxModalsStanding() == 1) {
      // Every window that stood at the last notice has closed since.
      EXPECT_GT(Subjects("get-candidates"), pushed) << "the notice was not taken in once its windows closed";
      waiting = false;
    }
    const size_t listed = Subjects("get-candidates");
    ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return NxLateWorkWaits(); }))
        << "the notice did not wait for the window (" << Subjects("get-candidates") - listed << " reloads under it)";
    SettleAll();
    EXPECT_EQ(listed, Subjects("get-candidates")) << "the viewer reloaded under the window";
    if (frame())
      EXPECT_EQ(std::string(waits), std::string(NxFrameDriver(frame()).PaneText(0)))
          << "the status bar does not say that the notice waits";
    if (!waiting)
      pushed = listed;
    waiting = true;
  });
  if (app && app->m_doc && waiting) {
    SettleAll();
    EXPECT_GT(Subjects("get-candidates"), pushed) << "the last notice was not taken in";
  }
}

// The same with a close under each dialog and box the sweep meets, and the
// login again under it once "Server is disconnected !" is answered: the
// module list the new connection gives waits while the window stands (the
// status bar says so), so that nothing the person changed in it is filled
// over; it is taken in once the windows have closed (seen under the next
// window that stands alone, and at the end). Each window still does what
// its buttons say.
TEST_F(NodeboardSweep, LoggedInWithACloseAndTheLoginAgainUnderEachWindow)
{
  size_t pushed = 0;     // the module lists asked for at the last login again
  bool waiting = false;  // a login again's reload waits for the windows
  bool closing = false;  // under the close's own box: no close in the close
  CString waits;
  NxAddLateWorkResources();
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  SweepLoggedIn("a close and the login again under each window", [&] {
    if (closing || !app || !app->m_connected)
      return;
    if (waiting && NxModalsStanding() == 1) {
      EXPECT_GT(Subjects("get-candidates"), pushed) << "the login again's list was not taken in once its windows closed";
      waiting = false;
    }
    const size_t listed = Subjects("get-candidates");
    closing = true;
    ASSERT_EQ("ok", server.Command("close"));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return !app->m_connected; })) << "the close was not seen";
    RunTheLoginAttempts();
    closing = false;
    ASSERT_TRUE(app->m_connected) << "the viewer did not log in again under the window";
    SettleAll();
    EXPECT_TRUE(NxLateWorkWaits()) << "the login again's reload did not wait for the window";
    EXPECT_EQ(listed, Subjects("get-candidates")) << "the viewer listed the modules again under the window";
    if (frame()) {
      EXPECT_EQ(std::string(waits), std::string(NxFrameDriver(frame()).PaneText(0)))
          << "the status bar does not say that the reload waits";
    }
    if (!waiting)
      pushed = listed;
    waiting = true;
  });
  if (app && app->m_doc && waiting && frame()) {
    SettleAll();
    EXPECT_GT(Subjects("get-candidates"), pushed) << "the last login again's list was not taken in";
  }
}

// The same with a module's status told under each dialog, box and pop-up
// menu the sweep meets, as the server tells it on its own or as the
// answers of a fetch taken after its time-out come: gw00001's firewall
// policy is another each time. The status waits while the window stands
// (the grid's rows, the tiles and the detail sheets show it), and the
// status bar says so; it is taken in once the windows have closed (seen
// under the next window that stands alone, and at the end). The server
// answers later fetches with the same status, so that the person's own
// Update Status does not put the old one back.
TEST_F(NodeboardSweep, LoggedInWithAStatusUnderEachWindow)
{
  // Whether the viewer's record of gw00001 shows the policy named.
  auto shows = [this](const std::string &policy) {
    if (!app || !app->m_doc)
      return false;
    CSsModuleTable &table = app->m_doc->Table();
    for (int i = 0; i < table.ModuleCount(); ++i) {
      const CSsModuleRecord *record = table.Module(i);
      if (!record || record->name != "gw00001")
        continue;
      for (const CSsCells &cells : record->cells)
        for (const CSsCell &cell : cells)
          if (cell.text == policy.c_str())
            return true;
    }
    return false;
  };
  int pushes = 0;
  std::string told;      // the policy the last status told
  bool waiting = false;  // a status waits for the windows
  CString waits;
  NxAddLateWorkResources();
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  SweepLoggedIn("a status under each window", [&] {
    if (waiting && NxModalsStanding() == 1) {
      // Every window that stood at the last status has closed since.
      EXPECT_TRUE(shows(told)) << "the status " << told << " was not taken in once its windows closed";
      waiting = false;
    }
    told = "Told" + std::to_string(++pushes);
    ASSERT_EQ("ok", server.Command("status gw00001 nexora installed policy_name=" + told));
    ASSERT_EQ("ok", server.Command("notify subject=product-info body=(body :operation-ok (true) :result (r :object "
                                   "(gw00001) :product (p :product_name (nexora) :state (installed) :policy_name (" +
                                   told + "))))"));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return NxLateWorkWaits() || shows(told); }))
        << "the status " << told << " did not come";
    SettleAll();
    EXPECT_FALSE(shows(told)) << "the status " << told << " was taken in under the window";
    if (frame())
      EXPECT_EQ(std::string(waits), std::string(NxFrameDriver(frame()).PaneText(0)))
          << "the status bar does not say that the status waits";
    waiting = true;
  });
  // Exit ends the sweep: a status that came under its last window is
  // taken in only while the program still runs.
  if (app && app->m_doc && waiting && frame()) {
    SettleAll();
    EXPECT_TRUE(shows(told)) << "the last status " << told << " was not taken in";
  }
}

// The closed state: the server closes the connection at the k-th request of
// one command, for every request of every command that talks to the server
// (the start's among them: the login's loads, the subscriptions, the
// module list, the first status request), learnt from the server's log of
// one run of the command; one start each. Each time the person is told
// once that the server is gone; a close during the login's loads ends the
// start, and any later one leaves a viewer that logs in again by itself
// once the server is back, lists the modules and asks their statuses, and
// subscribes again to every service the start subscribed to.
TEST_F(NodeboardSweep, ClosedAtEachRequestOfEachCommand)
{
  const std::string disconnected = "Server is disconnected !";
  auto commands = [this] { return sweep::CommandCount(server.Requests()); };
  auto quit = [this] { EndApp(); };
  auto fresh = [this] { NewApp(); };
  const std::vector<ClosedCommand> steps = Commands();
  app.reset();
  size_t starts = 0;
  std::set<std::string> startSubscribes;
  for (const ClosedCommand &step : steps) {
    // One run as it goes without a close: its requests, from the server's log.
    fresh();
    ASSERT_EQ("ok", server.Command("clear-requests"));
    size_t from = 0;
    {
      sweep::DefaultBoxes said;
      ASSERT_TRUE(app->InitInstance());
      ++starts;
      SettleAll();
      from = commands();
      if (step.act) {
        NxUiDriver ui(frame());
        step.act(ui);
        SettleAll();
        ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return commands() > from; }));
        SettleAll();
      } else {
        from = 0;
        startSubscribes = Subscriptions();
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
        SettleAll();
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
      const size_t closedAt = server.Requests().size();
      RunTheLoginAttempts();
      EXPECT_TRUE(app->m_connected) << "the viewer did not log in again";
      SettleAll();
      EXPECT_EQ(24u, app->m_doc->Modules().size()) << "the modules were not listed again";
      NxFrameDriver d(frame());
      EXPECT_EQ("127.0.0.1", std::string(d.PaneText(2)));
      EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled) << "F5 stays off";
      for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
        EXPECT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << "row " << r << " has no status";
      EXPECT_EQ(std::vector<std::string>{disconnected}, said.Texts()) << "the return said more";
      const std::set<std::string> again = Subscriptions(closedAt);
      ASSERT_FALSE(startSubscribes.empty());
      for (const std::string &service : startSubscribes)
        EXPECT_TRUE(again.count(service)) << "not subscribed to " << service << " on the new connection";
      quit();
    }
  }
  std::cout << starts << " starts\n";
}

// A notice under each pop-up menu: while the pop-up menu of a tile stands,
// the server tells that another administrator changed the objects (a
// module is gone). The reload waits while the menu stands, with the
// command picked from it, and the status bar says so; then the viewer
// reloads and lays the tiles out again. Every item of the program's own
// pop-up menu, once with another module gone and once with the module
// right-clicked gone: the command acts on the module right-clicked, and on
// no other; on the module right-clicked gone it acts on none, and says so.
TEST_F(NodeboardSweep, ANoticeUnderEachItemOfTheTilesMenu)
{
  const std::string original = dbDir + "/candidates.nxs";
  // The module list without one module, as the server gives it after the change.
  auto without = [&](const std::string &name) {
    std::ifstream in(original);
    std::ostringstream kept;
    std::string line;
    while (std::getline(in, line))
      if (line.find("(" + name + " ") == std::string::npos)
        kept << line << "\n";
    const std::string file = dbDir + "/candidates-without.nxs";
    std::ofstream(file) << kept.str();
    return file;
  };
  // The command items of the tile's menu, from the program's menu table.
  std::vector<NxMenuItemInfo> items;
  {
    ASSERT_TRUE(app->InitInstance());
    SettleAll();
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(IDR_MODULE_POPUP));
    for (const NxMenuItemInfo &i : NxMenuItems(menu.GetSubMenu(0)->m_hMenu))
      if (!(i.flags & (MF_SEPARATOR | MF_POPUP)) && i.id != 0)
        items.push_back(i);
    EndApp();
  }
  ASSERT_GE(items.size(), 2u);
  // Neither is a cluster member; the gone one comes first in the display order.
  const std::string clicked = "gw00005", gone = "gw00003";
  for (const NxMenuItemInfo &item : items) {
    for (bool clickedGoes : {false, true}) {
      const std::string leaves = clickedGoes ? clicked : gone;
      SCOPED_TRACE(sweep::Caption(item.text) + " on " + clicked + ", " + leaves + " gone under the menu");
      ASSERT_EQ("ok", server.Command("statusfile " + original));
      // Each case starts with every module shown and updated: the settings
      // the last one wrote at its end go.
      std::filesystem::remove(dbDir + "/monitor.nxs");
      NewApp();
      sweep::DefaultBoxes said;
      ASSERT_TRUE(app->InitInstance());
      ASSERT_NO_FATAL_FAILURE(ShowTiles());
      NxUiDriver ui(frame());
      CSsView *view = app->m_view;
      CSsModuleTable &table = app->m_doc->Table();
      const int row = table.DisplayRowOf(clicked.c_str());
      ASSERT_GE(row, 0);
      ASSERT_LT(table.DisplayRowOf(gone.c_str()), row);
      // Each module's flags (takes part in the update, shown) before.
      auto flags = [&] {
        std::map<std::string, std::pair<int, int>> out;
        for (const CSsModuleEntry *e : app->m_doc->Modules())
          out[e->name.GetString()] = {e->updated, e->shown};
        return out;
      };
      std::map<std::string, std::pair<int, int>> expected = flags();
      const int n = view->TilesPerRow();
      const CPoint at((row % n) * CSsView::kTileWidth + 60, (row / n) * view->TileHeight() + 30);
      const size_t listed = RequestCount();
      bool held = false;
      NxPopupMenuPicks menu;
      menu.Pick(item.id, [&](const std::vector<NxMenuItemInfo> &) {
        ASSERT_EQ("ok", server.Command("statusfile " + without(leaves)));
        ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
        // The viewer's messages run while the menu stands.
        NxPumpScope scope(NX_MSG_ALL, false);
        held = NxUiDriver::SettleUntil([&] { return NxLateWorkWaits() || table.DisplayRowOf(leaves.c_str()) < 0; });
        SettleAll();
        held = held && table.DisplayRowOf(leaves.c_str()) >= 0;
      });
      ui.RightClick(view, at);
      SettleAll();
      ASSERT_TRUE(held) << "the viewer reloaded under the menu";
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return table.DisplayRowOf(leaves.c_str()) < 0; }))
          << "the viewer did not reload once the menu had closed";
      SettleAll();
      EXPECT_GT(RequestCount(), listed);
      expected.erase(leaves);
      if (!clickedGoes) {
        if (item.id == ID_NB_MODULE_HIDE)
          expected[clicked].second = 0;
        else
          expected[clicked].first = !expected[clicked].first;
      }
      const auto now = flags();
      for (const auto &[name, was] : expected) {
        auto it = now.find(name);
        ASSERT_NE(now.end(), it) << name << " is gone";
        EXPECT_EQ(was.first, it->second.first) << name << ": takes part in the update";
        EXPECT_EQ(was.second, it->second.second) << name << ": shown";
      }
      EXPECT_EQ(expected.size(), now.size());
      if (clickedGoes) {
        // Said, never done in silence on a module the person no longer sees.
        const std::string notDone = item.id == ID_NB_MODULE_HIDE ? "It was not hidden." : "Its status was not updated.";
        EXPECT_EQ(std::vector<std::string>{"The module " + clicked +
                                           " is no longer among the server's objects: another administrator has "
                                           "changed them. " + notDone},
                  said.Texts());
      } else {
        EXPECT_EQ(0u, said.Count()) << said.Texts().front();
      }
      EndApp();
    }
  }
  ASSERT_EQ("ok", server.Command("statusfile " + original));
}

// A close under the tile's pop-up menu, opened by a right-click as a person
// opens it, and left: the person is told once that the server is gone, and
// the viewer, its view still there, logs in again by itself and lists the
// modules again, the right-clicked one as it was.
TEST_F(NodeboardSweep, ACloseUnderTheTilesMenu)
{
  ASSERT_TRUE(app->InitInstance());
  ASSERT_NO_FATAL_FAILURE(ShowTiles());
  NxUiDriver ui(frame());
  CSsView *view = app->m_view;
  const int row = app->m_doc->Table().DisplayRowOf("gw00005");
  ASSERT_GE(row, 0);
  const int n = view->TilesPerRow();
  const bool updated = app->m_doc->FindEntry("gw00005")->updated;
  sweep::DefaultBoxes said;
  {
    sweep::Popups menus;
    menus.underEach = [&] {
      ASSERT_NO_FATAL_FAILURE(sweep::CloseAndSeeItTold([&] { return server.Command("close"); }, said, 0));
    };
    ui.RightClick(view, CPoint((row % n) * CSsView::kTileWidth + 60, (row / n) * view->TileHeight() + 30));
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(1u, menus.Count()) << "no menu opened";
  }
  EXPECT_EQ(std::vector<std::string>{"Server is disconnected !"}, said.Texts());
  ASSERT_EQ(view, app->m_view) << "the view went with the close";
  RunTheLoginAttempts();
  ASSERT_TRUE(app->m_connected) << "the viewer did not log in again";
  SettleAll();
  EXPECT_EQ(24u, app->m_doc->Modules().size()) << "the modules were not listed again";
  ASSERT_NE(nullptr, app->m_doc->FindEntry("gw00005"));
  EXPECT_EQ(updated, bool(app->m_doc->FindEntry("gw00005")->updated));
  EXPECT_EQ(1u, said.Count()) << "the person was told more: " << said.Texts().back();
}

// A sibling program's kill question, answered Yes, under the tile's pop-up
// menu and under the sheet a tile's double-click opens, each opened as a
// person opens it, one start each: the program ends under the menu or the
// sheet, and the view whose handler ran it is touched no more as that
// handler returns.
TEST_F(NodeboardSweep, AKillUnderTheTilesMenuAndUnderItsSheet)
{
  for (const bool sheet : {false, true}) {
    SCOPED_TRACE(sheet ? "under the tile's sheet" : "under the tile's menu");
    if (!app)
      NewApp();
    ASSERT_TRUE(app->InitInstance());
    ASSERT_NO_FATAL_FAILURE(ShowTiles());
    CMainFrame *main = frame();
    NxUiDriver ui(main);
    const CPoint tile = tileOf("gw00005");
    sweep::DefaultBoxes said;
    // The question comes from the queue while the menu or the sheet stands,
    // and so does the exit its Yes asks for.
    auto killed = [&] {
      EXPECT_EQ(NX_SIBLING_CLOSE_ACK, main->Bus()->Answer("kill-nx-system-status", "127.0.0.1"));
      NxUiDriver::Settle();
    };
    if (sheet) {
      NxDialogScript script;
      script.Expect(0, [&](NxDialogDriver &) { killed(); });
      ui.DoubleClick(app->m_view, tile);
      EXPECT_EQ(0u, script.Remaining()) << "no sheet opened";
    } else {
      sweep::Popups menus;
      menus.underEach = killed;
      ui.RightClick(app->m_view, tile);
      EXPECT_EQ(1u, menus.Count()) << "no menu opened";
    }
    NxUiDriver::SettleUntil([&] { return app->m_pMainWnd == nullptr; });
    EXPECT_EQ(std::vector<std::string>{"Are you sure you want to kill System Status.exe ?"}, said.Texts());
    EXPECT_EQ(nullptr, app->m_frame) << "the program went on after the kill";
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
}

// A close under the box that says Update Status was never answered: the
// box speaks of a request of the connection that went, and goes with it;
// the close is told, the viewer logs in again under its box, and after its
// OK nothing of the old connection stands over the grid.
TEST_F(NodeboardSweep, ACloseUnderTheBoxOfAnUnansweredUpdate)
{
  ASSERT_TRUE(app->InitInstance());
  SettleAll();
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses mode=none count=1"));
  const size_t asked = Subjects("fetch-product-statuses");
  // The request's time passes once the server holds it.
  bool passed = false;
  NxSetIdleHandler([&](LONG) {
    if (!passed && Subjects("fetch-product-statuses") > asked) {
      passed = true;
      clock.Advance(15001);
    }
    return FALSE;
  });
  sweep::DefaultBoxes said;
  said.underEach = [&] {
    NxPumpScope scope(NX_MSG_ALL, false);
    if (said.Count() == 1) {
      ASSERT_EQ("ok", server.Command("close"));
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return said.Count() > 1; })) << "the close was not told";
      return;
    }
    // Under the close's box the viewer logs in again.
    RunTheLoginAttempts();
  };
  NxUiDriver ui(frame());
  EXPECT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS));
  SettleAll();
  NxSetIdleHandler(nullptr);
  ASSERT_TRUE(passed) << "Update Status asked nothing";
  EXPECT_EQ((std::vector<std::string>{"No response from server!", "Server is disconnected !"}), said.Texts());
  EXPECT_EQ(std::vector<std::string>{"No response from server!"}, said.TakenAway())
      << "the box of the gone connection's request outlived it";
  EXPECT_TRUE(app->m_connected) << "the viewer did not log in again";
}

// A close under each box of each dialog a person opens: every drop-down
// menu command, every item of a tile's pop-up menu and a tile's
// double-click, each dialog upset as a person upsets it (each field
// cleared, a number field given letters or too large a number, OK; OK as
// it stands), and the server's close under each box that raises, one
// start each. The viewer's windows outlive a close: the box stands on over
// its dialog, the close is told once and no box comes after it; the
// viewer, its view still there, logs in again by itself and lists the
// modules again.
TEST_F(NodeboardSweep, ACloseUnderEachBoxOfEachDialogReached)
{
  const auto tile = [this] { return tileOf("gw00005"); };
  sweep::CloseEachProgram program;
  program.start = [this]() -> CFrameWnd * {
    NewApp();
    if (!app->InitInstance())
      return nullptr;
    ShowTiles();
    return frame();
  };
  program.frame = [this]() -> CFrameWnd * {
    return app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd ? frame() : nullptr;
  };
  program.close = [this] { return server.Command("close"); };
  program.dialogsGo = false;
  program.judge = [this] {
    ASSERT_TRUE(app->m_pMainWnd && app->m_pMainWnd->m_hWnd) << "the viewer ended with the close";
    ASSERT_NE(nullptr, app->m_view) << "the view went with the close";
    RunTheLoginAttempts();
    ASSERT_TRUE(app->m_connected) << "the viewer did not log in again";
    SettleAll();
    EXPECT_EQ(24u, app->m_doc->Modules().size()) << "the modules were not listed again";
  };
  program.end = [this] { EndApp(); };
  const std::vector<sweep::MenuOpener> openers = {
      {"a right-click on gw00005's tile", [this, tile] { NxUiDriver(frame()).RightClick(app->m_view, tile()); }},
  };
  const std::vector<sweep::Reach> doubleClicks = {
      {"a double-click on gw00005's tile", "a double-click on a tile",
       [this, tile] { NxUiDriver(frame()).DoubleClick(app->m_view, tile()); }},
  };
  app.reset();
  ASSERT_NE(nullptr, program.start());
  // Hide takes the module off the viewer for good: the later starts would
  // not show the tile double-clicked.
  const std::vector<sweep::Reach> reaches =
      sweep::ReachesOf(program.frame, {ID_APP_EXIT, ID_NB_MODULE_HIDE}, openers, doubleClicks);
  EndApp();
  const sweep::CloseEachCount count = sweep::CloseUnderEachBoxOfEachDialog(reaches, program);
  std::cout << count.reaches << " reaches, " << count.dialogs << " dialogs upset, a close under each of " << count.boxes
            << " boxes, " << count.starts << " starts\n";
  EXPECT_GE(count.boxes, 1u) << "the dialogs' boxes were not reached";
}

// A close under each drop-down menu of the menu bar, opened as a person
// opens it, one start each: the close is told once and the viewer stays.
// While the connection is out, every item shows as its handler says, and
// those that talk to the server or choose what is kept (Update Status,
// Show/Hide Objects, Automatic Update, Options) show greyed; the viewer
// then logs in again by itself, lists the modules again, and they are
// offered again.
TEST_F(NodeboardSweep, ACloseUnderEachDropDownMenu)
{
  const UINT kNeedTheServer[] = {ID_NB_UPDATE_STATUS, ID_NB_SHOW_HIDE, ID_NB_AUTO_UPDATE, ID_NB_OPTIONS};
  std::optional<sweep::DefaultBoxes> said;
  app.reset();
  const size_t menus = sweep::UnderEachDropDownMenu(
      [&]() -> CFrameWnd * {
        NewApp();
        if (!app->InitInstance())
          return nullptr;
        SettleAll();
        said.emplace();
        return frame();
      },
      [&] {
        ASSERT_NO_FATAL_FAILURE(sweep::CloseAndSeeItTold([&] { return server.Command("close"); }, *said, 0));
      },
      [&] {
        NxUiDriver::Settle();
        EXPECT_EQ(std::vector<std::string>{"Server is disconnected !"}, said->Texts());
        ASSERT_TRUE(app->m_pMainWnd && app->m_pMainWnd->m_hWnd) << "the viewer ended with the close";
        ASSERT_FALSE(app->m_connected);
        NxUiDriver ui(frame());
        for (UINT id : kNeedTheServer)
          EXPECT_FALSE(ui.MenuShows(id).enabled) << "command " << id << " offered while the connection is out";
        for (const std::string &unlike : sweep::MenuItemsUnlikeTheirHandlers(frame()))
          ADD_FAILURE() << unlike;
        RunTheLoginAttempts();
        ASSERT_TRUE(app->m_connected) << "the viewer did not log in again";
        SettleAll();
        EXPECT_EQ(24u, app->m_doc->Modules().size()) << "the modules were not listed again";
        for (UINT id : kNeedTheServer)
          EXPECT_TRUE(ui.MenuShows(id).enabled) << "command " << id << " not offered once logged in again";
        EXPECT_EQ(1u, said->Count()) << "the person was told more: " << said->Texts().back();
      },
      [&] {
        EndApp();
        said.reset();
      });
  std::cout << menus << " drop-down menus, a close under each\n";
  EXPECT_GE(menus, 4u) << "the menu bar's drop-down menus were not all opened";
}

// The refused state: the server refuses the k-th request of one command
// with a reason, for every request of every command (the start's among
// them), learnt from the server's log of one run of the command. Whatever
// the request, the person is told what was refused with the server's
// reason, in one box: never the reason alone.
TEST_F(NodeboardSweep, RefusedAtEachRequestOfEachCommand)
{
  const std::string reason = "Busy now";
  app.reset();
  std::vector<std::string> faults;
  for (const ClosedCommand &step : Commands()) {
    const size_t requests = RequestsOf(step);
    ASSERT_GE(requests, 1u) << step.name;
    for (size_t k = 1; k <= requests; ++k) {
      const std::string where = std::string(step.name) + ", refused at its request " + std::to_string(k);
      SCOPED_TRACE(where);
      NewApp();
      ASSERT_EQ("ok", server.Command("clear-requests"));
      sweep::DefaultBoxes said;
      const std::string rule = "rule subject=* skip=" + std::to_string(k - 1) + " status=error code=9 errtext=Busy%20now";
      if (!step.act) {
        ASSERT_EQ("ok", server.Command(rule));
        if (app->InitInstance())
          SettleAll();
      } else {
        ASSERT_TRUE(app->InitInstance());
        SettleAll();
        ASSERT_EQ("ok", server.Command(rule));
        NxUiDriver ui(frame());
        step.act(ui);
        NxUiDriver::SettleUntil([&] { return said.Count() > 0; }, 2000);
        if (AfxGetMainWnd())
          SettleAll();
      }
      while (NxPumpMessage(NX_MSG_ALL)) {
      }
      ASSERT_EQ("ok", server.Command("clear-rules"));
      for (const std::string &fault : sweep::JudgeRefusalBox(said.Texts(), reason))
        faults.push_back(where + ": " + fault);
      EndApp();
    }
  }
  for (const std::string &fault : faults)
    ADD_FAILURE() << fault;
}

// The start's unanswered state: the server answers nothing from one
// request of the start on (each of the login's three messages, then each
// request the start sends before the main window shows, learnt from the
// server's log of one start), one start each, until the person is told.
// The person waits as a person does (the clock runs on through the
// request's time-out) and is told once that the server did not answer.
// Then, as the program's start has it: a silent login asks for the login
// again, and the person's OK logs in and starts the viewer; a silent load
// of the objects or a refused subscription to the alerts ends the start,
// with a failure status and nothing left written; a later request leaves a
// viewer that goes on, connected, whose next Update Status gives every
// module listed its status (a lost module list leaves none listed).
TEST_F(NodeboardSweep, AnswerThatNeverComesAtEachRequestOfTheStart)
{
  app.reset();
  // One start as it goes when every answer comes: what it sends before the
  // main window shows.
  std::vector<std::string> packets;
  {
    NewApp();
    ASSERT_EQ("ok", server.Command("clear-requests"));
    sweep::DefaultBoxes said;
    ASSERT_TRUE(app->InitInstance());
    for (const auto &r : server.Requests())
      packets.push_back(r.second);
    EXPECT_EQ(0u, said.Count()) << "the start said: " << said.Texts().front();
    EndApp();
  }
  size_t logins = 0, commands = 0;
  const std::vector<sweep::SilentStep> steps = sweep::SilentStepsOfTheStart(packets, nullptr, &logins, &commands);
  ASSERT_EQ(3u, logins) << "the login's messages were not seen";
  ASSERT_GE(commands, 4u) << "the start's loads, subscriptions and module list were not seen";
  size_t ended = 0, wentOn = 0;
  for (const sweep::SilentStep &step : steps) {
    SCOPED_TRACE(step.name + ", its answer never comes");
    ASSERT_EQ("ok", server.Command("clear-requests"));
    std::filesystem::remove(dbDir + "/monitor.nxs");
    NewApp();
    BOOL started = FALSE;
    {
      sweep::SilentServer silence(clock, server, step.silence, step.answer);
      // The login's session is the program's own until the login is done:
      // the program waits on the silence once the server has what it holds.
      silence.WaitsWhen([&] { return server.Requests().size() >= step.packet; });
      sweep::ClosedPerson &person = silence.Person();
      // A login asked again is answered as the person first gave it.
      person.Answer(NX_IDD_VIEWER_LOGIN, [](NxDialogDriver &d) {
        d.Type(NX_IDC_LOGIN_PASSWORD, "s3cret-pw");
        d.Click(IDOK);
      });
      ASSERT_TRUE(silence.Start());
      started = app->InitInstance();
      EXPECT_FALSE(silence.Silent()) << "the person was never told";
      for (const std::string &line : person.Boxes())
        std::cout << step.name << " unanswered: " << line << "\n";
      ASSERT_FALSE(person.Boxes().empty());
      EXPECT_EQ(1u, person.Boxes().size()) << "the person was told " << person.Boxes().size() << " things";
      EXPECT_EQ("No response from server!", person.Boxes()[0].substr(0, person.Boxes()[0].find('\t')));
      for (const std::string &fault : person.Faults())
        ADD_FAILURE() << fault;
    }
    ASSERT_EQ("ok", server.Command(step.answer));  // for a start that told nothing
    if (!started) {
      // The start ended: with a failure status, and nothing written.
      ++ended;
      if (app->m_pMainWnd)
        app->m_pMainWnd->DestroyWindow();
      EXPECT_NE(0, app->ExitInstance()) << "a start that failed ends with status 0";
      app.reset();
      NxResetQueue();
      EXPECT_FALSE(std::filesystem::exists(dbDir + "/monitor.nxs")) << "the failed start wrote its settings";
      EXPECT_EQ(std::vector<std::string>{}, sweep::TemporariesUnder(dbDir)) << "a temporary was left";
      continue;
    }
    // The viewer goes on, connected, and its next Update Status asks the
    // server and shows what it holds.
    ++wentOn;
    SettleAll();
    ASSERT_NE(nullptr, frame());
    EXPECT_TRUE(app->m_connected) << "a silent server is not a closed connection";
    {
      sweep::DefaultBoxes said;
      CNxSession *session = ::GetSession();
      ASSERT_NE(nullptr, session);
      EXPECT_FALSE(session->IsWaiting()) << "the viewer still waits for the lost answer";
      const size_t asked = Subjects("fetch-product-statuses");
      NxUiDriver ui(frame());
      EXPECT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS)) << "Update Status stays off after the lost answer";
      SettleAll();
      EXPECT_GT(Subjects("fetch-product-statuses"), asked) << "Update Status sent nothing";
      EXPECT_EQ(0, app->m_doc->OutstandingFetches()) << "the next update was not answered";
      for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
        EXPECT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << "row " << r << " has no status";
      // Without its list the viewer shows no module until the list is
      // asked again (a change of the objects, a new login); else all of them.
      EXPECT_EQ(step.subject == "get-candidates" ? 0u : 24u, app->m_doc->Modules().size());
      EXPECT_EQ(0u, said.Count()) << "the next command said: " << said.Texts().front();
    }
    EndApp();
  }
  std::cout << "the start: " << steps.size() << " requests unanswered once, " << ended << " ended, " << wentOn
            << " went on\n";
  EXPECT_GT(ended, 0u);
  EXPECT_GT(wentOn, 0u);
}

// The unanswered state: from the moment a command is picked the server
// answers nothing, for every command that waits on the server, one start
// each. The person waits as a person does (the clock runs on while the
// viewer waits on the silent server, every question answered Yes) and is
// told once that the server did not answer; from then on nothing waits for
// the lost answer, and the server answers again. The next Update Status is
// enabled, goes out and is answered, and the window shows what the server
// holds: the status a module took at the server meanwhile, every module
// listed with a status. While the viewer waits the person opens each menu
// of the menu bar (all greyed then); once the wait is over each item shows
// as its handlers say.
TEST_F(NodeboardSweep, AnswerThatNeverComesAtEachCommand)
{
  app.reset();
  // A command, with what the person does first on a server that answers
  // (null: nothing).
  struct SilentCommand {
    std::string name;
    std::function<void(NxUiDriver &)> before, act;
  };
  std::vector<SilentCommand> commands;
  // The start's silence is not among them: its loads wait before the main
  // window shows, where no held wait lets the person move the clock.
  for (const ClosedCommand &step : Commands())
    if (step.act)
      commands.push_back({step.name, nullptr, step.act});
  // The tile's own Update: a module left out of the update is asked for alone.
  const std::string module = "gw00005";
  auto tileUpdate = [this, module](NxUiDriver &ui) {
    CSsView *view = app->m_view;
    const int row = app->m_doc->Table().DisplayRowOf(module.c_str());
    ASSERT_GE(row, 0);
    const int n = view->TilesPerRow();
    NxPopupMenuPicks menu;
    menu.Pick(ID_NB_MODULE_UPDATE);
    ui.RightClick(view, CPoint((row % n) * CSsView::kTileWidth + 60, (row / n) * view->TileHeight() + 30));
  };
  commands.push_back({"the tile's Update on " + module,
                      [this, tileUpdate, module](NxUiDriver &ui) {
                        frame()->MoveWindow(0, 0, 1000, 800);
                        ASSERT_TRUE(ui.PickMenu(ID_NB_ICONS_VIEW));
                        SettleAll();
                        tileUpdate(ui);  // out of the update: asks nothing
                        ASSERT_FALSE(app->m_doc->FindEntry(module.c_str())->updated);
                      },
                      tileUpdate});
  // The automatic update, every minute (as the dialog offers it), falling due.
  commands.push_back({"the automatic update falls due",
                      [this](NxUiDriver &ui) {
                        NxDialogScript script;
                        script.Expect(IDD_NB_AUTO_UPDATE, [](NxDialogDriver &d) {
                          if (!d.Check(IDC_SEL_ENABLED))
                            d.Click(IDC_SEL_ENABLED);
                          EXPECT_EQ("1", std::string(d.Text(IDC_SEL_INTERVAL)));
                          d.Click(IDOK);
                        });
                        ASSERT_TRUE(ui.PickMenu(ID_NB_AUTO_UPDATE));
                        SettleAll();
                        ASSERT_TRUE(app->m_doc->m_autoEnabled);
                      },
                      [this](NxUiDriver &) { clock.Advance(60000); }});
  size_t cases = 0;
  for (const SilentCommand &step : commands) {
    SCOPED_TRACE(step.name + ", its answer never comes");
    ++cases;
    ASSERT_EQ("ok", server.Command("status gw00001 nexora installed"));
    std::filesystem::remove(dbDir + "/monitor.nxs");
    NewApp();
    {
      sweep::DefaultBoxes quiet;
      ASSERT_TRUE(app->InitInstance());
      SettleAll();
      if (step.before) {
        NxUiDriver ui(frame());
        step.before(ui);
        SettleAll();
      }
      ASSERT_EQ(0u, quiet.Count()) << quiet.Texts().front();
    }
    const size_t requestsBefore = server.Requests().size();
    ASSERT_STREQ("installed", app->m_doc->FindComponentStatus("gw00001")->GetState());
    {
      sweep::SilentServer silence(clock, server);
      sweep::ClosedPerson &person = silence.Person();
      ASSERT_TRUE(silence.Start());
      NxUiDriver ui(frame());
      int menusOpened = 0;
      person.WhileWaiting([&] {
        if (frame())
          sweep::OpenEachMenu(frame()), ++menusOpened;
      });
      step.act(ui);
      EXPECT_TRUE(person.WaitUntil([&] { return !silence.Silent(); })) << "the person was never told";
      EXPECT_GT(server.Requests().size(), requestsBefore) << "the command asked nothing";
      EXPECT_TRUE(NxUiDriver::SettleUntil([&] {
        CNxSession *session = ::GetSession();
        return !AfxGetMainWnd() || (app->m_doc->OutstandingFetches() == 0 && session && !session->IsWaiting());
      }, 2000)) << "the viewer still waits for the lost answer";
      person.WhileWaiting(nullptr);
      EXPECT_GT(menusOpened, 0) << "no wait held the viewer";
      for (const std::string &item : sweep::MenuItemsUnlikeTheirHandlers(frame()))
        ADD_FAILURE() << "after the wait: " << item;
      for (const std::string &line : person.Boxes())
        std::cout << step.name << " unanswered: " << line << "\n";
      EXPECT_EQ(1u, person.Boxes().size()) << "the person was told " << person.Boxes().size() << " things";
      for (const std::string &fault : person.Faults())
        ADD_FAILURE() << fault;
    }
    ASSERT_EQ("ok", server.Command("clear-rules"));  // for a command that told nothing
    ASSERT_NE(nullptr, AfxGetMainWnd()) << "the viewer ended";
    EXPECT_TRUE(app->m_connected) << "a silent server is not a closed connection";
    {
      // What changed at the server meanwhile shows at the next Update Status.
      sweep::DefaultBoxes said;
      ASSERT_EQ("ok", server.Command("status gw00001 nexora disconnected"));
      const size_t asked = Subjects("fetch-product-statuses");
      NxUiDriver ui(frame());
      EXPECT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS)) << "Update Status stays off after the lost answer";
      SettleAll();
      EXPECT_GT(Subjects("fetch-product-statuses"), asked) << "Update Status sent nothing";
      EXPECT_EQ(0, app->m_doc->OutstandingFetches()) << "the next update was not answered";
      ASSERT_NE(nullptr, app->m_doc->FindComponentStatus("gw00001"));
      EXPECT_STREQ("disconnected", app->m_doc->FindComponentStatus("gw00001")->GetState())
          << "the window does not show the status the server holds";
      EXPECT_EQ(24u, app->m_doc->Modules().size()) << "the modules are not the server's";
      for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
        EXPECT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << "row " << r << " has no status";
      EXPECT_EQ(0u, said.Count()) << "the next command said: " << said.Texts().front();
    }
    EndApp();
  }
  ASSERT_EQ("ok", server.Command("status gw00001 nexora installed"));
  EXPECT_GE(cases, 5u);
}

// A late refusal under each dialog, box and pop-up menu the sweep meets.
// Before each pick the person updates the status of the modules (View >
// Update Status), the server holds its answer, a refusal, and the time-out
// passes ("No response from server!"); under the next window the refusal
// is let go. It is told once, with the server's words and the request it
// refused, over the window or once it has closed; no update is counted as
// running for it, and each window still does what its buttons say.
TEST_F(NodeboardSweep, LoggedInWithALateRefusalUnderEachWindow)
{
  sweep::LateRefusals refusals("Status service restarting");
  bool held = false;     // the server holds the refusal of the person's update
  bool refused = false;  // let go, its outcome not yet checked once the windows closed
  auto letGo = [&] {
    refusals.LetGo(sweep::WhatStandsInFront(), sweep::SweepBoxTexts().size());
    ASSERT_EQ("ok", server.Command("release"));
    held = false;
    refused = true;
  };
  SweepLoggedInDescribed("a late refusal under each window", [&](sweep::Program &p) {
    p.beforeEachPick = [&](UINT id) {
      if (held || NxModalStands())
        return;
      // The last refusal was told by now.
      refusals.Judge(sweep::SweepBoxTexts());
      // The commands that update themselves, and the end, go as they are.
      if (id == ID_NB_UPDATE_STATUS || id == ID_NB_AUTO_UPDATE || id == ID_APP_EXIT || !frame() || !app->m_connected)
        return;
      NxUiDriver ui(frame());
      if (!ui.MenuShows(ID_NB_UPDATE_STATUS).enabled)
        return;
      ASSERT_TRUE(server.Rule("subject=fetch-product-statuses mode=hold status=error code=9 "
                              "errtext=Status%20service%20restarting"));
      const size_t asked = Subjects("fetch-product-statuses");
      // The request's time passes once the server holds it.
      bool passed = false;
      NxSetIdleHandler([&](LONG) {
        if (!passed && Subjects("fetch-product-statuses") > asked) {
          passed = true;
          clock.Advance(15001);
        }
        return FALSE;
      });
      EXPECT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS));
      NxSetIdleHandler(nullptr);
      ASSERT_TRUE(passed) << "Update Status asked nothing";
      held = true;
    };
    p.settle = [&] {
      if (!AfxGetMainWnd() || !app || !app->m_doc)
        return;
      // Under the held update's own box its fetch is still out.
      if (NxModalStands()) {
        if (app->m_doc->OutstandingFetches() == 0)
          settle();
        return;
      }
      settle();
      // A pick that opened no window: the refusal comes with none standing.
      if (held)
        letGo();
      if (refused) {
        NxUiDriver::SettleUntil([&] { return refusals.Told(sweep::SweepBoxTexts()); }, 2000);
        SettleAll();
        EXPECT_EQ(0, app->m_doc->OutstandingFetches()) << "the refused update is counted as running";
        refused = false;
      }
    };
    p.underEachWindow = [&] {
      if (!held)
        return;
      letGo();
      // Told over the window, or held until it closes: either way read by then.
      refusals.SettleUntilRead(NxLateWorkWaits);
    };
  });
  refusals.Judge(sweep::SweepBoxTexts());
  for (const std::string &fault : refusals.Faults())
    ADD_FAILURE() << fault;
  std::cout << refusals.LetGoCount() << " refusals let go late, " << refusals.UnderWindows() << " under a window\n";
  EXPECT_GE(refusals.UnderWindows(), 3u) << "the refusals did not come under the windows";
}

}  // namespace
