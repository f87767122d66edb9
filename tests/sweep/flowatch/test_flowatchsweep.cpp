// The bandwidth monitor's command and dialog sweep: every menu item and tool
// button with a session running against the test server, one start.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "common/registry.h"
#include "common/registryfuncs.h"
#include "flowatch/director.h"
#include "flowatch/flowatchapp.h"
#include "flowatch/mainframe.h"
#include "flowatch/res/fwres.h"
#include "flowatch/sessiondoc.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"
#include "tests/support/viewerserver.h"
#include "tests/flowatch/workfolder.h"
#include "tests/sweep/harness/sweep.h"
#include "tests/support/childproc.h"
#include "tests/sweep/knownfaults.h"

namespace {

namespace fs = std::filesystem;

class FlowatchSweep : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  // The program's own sibling bus, away from the other tests' programs: a
  // question to a sibling that never answers would wait on the test's clock.
  ScopedRuntimeDir runtime;
  NxScopedManualClock clock;
  nxtest::ServerProcess server;
  fs::path folder, saved;
  std::unique_ptr<CFlowatchApp> app;

  void SetUp() override
  {
    ASSERT_NO_FATAL_FAILURE(PrepareServedViewer(server, reg));
    ASSERT_NO_FATAL_FAILURE(EnterMonitorFolder(server, reg, folder, saved));
    std::ofstream(folder / "alice_127.0.0.1_rtm_setup.C") << kThreeServices;
  }
  void TearDown() override
  {
    if (app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
      app->m_pMainWnd->SendMessage(WM_CLOSE);
    if (app)
      app->ExitInstance();
    app.reset();
    Director::DestroyInstance();
    fs::current_path(saved);
    NxResetQueue();
    NxSetAppHooks({});
  }
  CMainFrame *frame() const { return app ? dynamic_cast<CMainFrame *>(app->m_pMainWnd) : nullptr; }
  CSessionDoc *doc() const { return frame() ? dynamic_cast<CSessionDoc *>(frame()->GetActiveDocument()) : nullptr; }
};

TEST_F(FlowatchSweep, SessionRunning)
{
  {
    NxDialogScript script;
    script.Expect("Session Setup", [](NxDialogDriver &d) { d.Click(IDOK); });
    app = std::make_unique<CFlowatchApp>();
    const char *line = "connect 127.0.0.1 alice s3cret-pw";
    app->m_lpCmdLine = line;
    std::istringstream words(line);
    for (std::string w; words >> w;)
      app->m_args.emplace_back(w.c_str());
    ASSERT_TRUE(app->InitInstance());
  }
  ASSERT_NE(nullptr, doc());
  // A session runs: one update charted.
  const int before = doc()->GetHistory().WritePos();
  ASSERT_EQ(0u, server.Command("monitor push").find("ok"));
  for (int guard = 0; doc()->GetHistory().WritePos() == before; ++guard) {
    ASSERT_LT(guard, 100000);
    if (!NxPumpMessage(NX_MSG_ALL))
      NxWaitMessage(NX_MSG_ALL, NxNowMs() + 50);
  }
  sweep::Program p;
  p.name = "flowatch";
  p.state = "session running";
  p.frame = [this]() -> CFrameWnd * { return frame(); };
  p.requests = [this] { return server.Requests().size(); };
  p.folders = {folder.string()};
  sweep::Sweep s(p);
  // Exit ends the program: picked last, its effect is the window going.
  s.Ending(ID_APP_EXIT);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}

}  // namespace
