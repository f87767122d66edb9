// The status viewer started as a person starts it: the real frame and view
// offscreen, a login to the test management server over TCP, generated
// modules in a temp folder the program runs in, the manual clock and
// scripted boxes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/viewerbus.h"
#include "common/viewerdlgs.h"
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
#include "platform/test/waitbound.h"
#include "platform/test/windowshot.h"
#include "tests/server/src/serverproc.h"
#include "tests/server/src/statusservice.h"
#include "tests/server/src/testserver.h"
#include "tests/support/regtestdir.h"
#include "tests/support/viewerserver.h"

class AppTest : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  NxScopedManualClock clock;
  NxScriptedMessageBoxes boxes;
  nxtest::ServerProcess server;
  std::string dbDir;
  std::unique_ptr<CNodeboardApp> app;
  std::filesystem::path startDir;
  std::string savedHome;

  void SetUp() override
  {
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    ASSERT_NO_FATAL_FAILURE(PrepareServedViewer(server, reg));
    char tmpl[] = "/tmp/nb-app-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dbDir = tmpl;
    // The program reads and writes its settings file in the folder it runs in;
    // pictures to look at go to the build folder, not there.
    setenv("NX_TEST_BINARY_DIR", NX_BINARY_DIR, 0);
    startDir = std::filesystem::current_path();
    std::filesystem::current_path(dbDir);
    // The user's folder, where the settings file lives, is the temp folder too.
    if (const char *home = getenv("HOME"))
      savedHome = home;
    setenv("HOME", dbDir.c_str(), 1);
    std::string error;
    ASSERT_TRUE(nxtest::GenerateModules(24, dbDir, error)) << error;
    ASSERT_EQ(0u, server.Command("database " + dbDir).find("ok "));
    ASSERT_EQ("ok", server.Command("statusfile " + dbDir + "/candidates.nxs"));
    NewApp();
  }
  // A new viewer with the command line of a person's start: connect as alice.
  void NewApp()
  {
    app = std::make_unique<CNodeboardApp>();
    app->m_args = {"connect", "127.0.0.1", "alice", "s3cret-pw"};
  }
  // The viewer's window and the viewer gone, with whatever it left queued.
  void EndApp()
  {
    if (app) {
      if (app->m_pMainWnd)
        app->m_pMainWnd->DestroyWindow();
      app->ExitInstance();
      app.reset();
    }
    NxResetQueue();
  }
  void TearDown() override
  {
    EndApp();
    NxSetAppHooks({});
    if (savedHome.empty())
      unsetenv("HOME");
    else
      setenv("HOME", savedHome.c_str(), 1);
    std::error_code ec;
    if (!startDir.empty())
      std::filesystem::current_path(startDir, ec);
    std::filesystem::remove_all(dbDir, ec);
  }

  // Dispatches until pred holds; a minute of real time without it fails the test.
  template <class P> void pumpUntil(P pred)
  {
    if (!NxPumpUntil(pred))
      ADD_FAILURE() << "the awaited state never came";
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
  // Where the person clicks the tile of module in the icons view.
  CPoint tileOf(const char *module)
  {
    const int row = app->m_doc->Table().DisplayRowOf(module);
    const int n = app->m_view->TilesPerRow();
    return CPoint((row % n) * CSsView::kTileWidth + 60, (row / n) * app->m_view->TileHeight() + 30);
  }
};
