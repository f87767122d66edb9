// The monitor as the program tests start it: InitInstance with a command
// line against the test management server (its flowatch database, alice's
// login), in a temp folder that holds the setup file, on a manual clock.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <sstream>

#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjlist.h"
#include "common/nxobjstore.h"
#include "common/nxrun.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/viewerbus.h"
#include "flowatch/director.h"
#include "flowatch/flowatchapp.h"
#include "flowatch/mainframe.h"
#include "flowatch/res/fwres.h"
#include "flowatch/sessiondoc.h"
#include "flowatch/sessionview.h"
#include "nxcrypto/nxwipe.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "platform/test/waitbound.h"
#include "platform/test/windowshot.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/memscan.h"
#include "tests/support/typedsecret.h"
#include "tests/support/picturefill.h"
#include "tests/support/regtestdir.h"
#include "tests/support/viewerserver.h"
#include "tests/flowatch/workfolder.h"

namespace {

namespace fs = std::filesystem;

class ProgramTest : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  NxScopedManualClock clock;
  NxScriptedMessageBoxes boxes;
  nxtest::ServerProcess server;
  fs::path folder, saved;
  std::unique_ptr<CFlowatchApp> app;

  void SetUp() override
  {
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    ASSERT_NO_FATAL_FAILURE(PrepareServedViewer(server, reg));
    ASSERT_NO_FATAL_FAILURE(EnterMonitorFolder(server, reg, folder, saved));
  }
  // The monitor's normal exit: the main window closed (the setup file is
  // written), the program ended and everything it queued run.
  void endMonitor()
  {
    if (app && app->m_pMainWnd) {
      app->m_pMainWnd->SendMessage(WM_CLOSE);
      app->m_pMainWnd = nullptr;
    }
    if (app)
      app->ExitInstance();
    app.reset();
    Director::DestroyInstance();
  }
  void TearDown() override
  {
    endMonitor();
    fs::current_path(saved);
    NxResetQueue();
    NxSetAppHooks({});
  }
  void seed(const std::string &text) { std::ofstream(folder / "alice_127.0.0.1_rtm_setup.C") << text; }
  // How the Session Setup sheet that the new session opens is answered.
  enum SheetAnswer { kSheetOk, kSheetCancel, kNoSheet };
  bool start(const char *commandLine = "connect 127.0.0.1 alice s3cret-pw", SheetAnswer sheet = kSheetOk)
  {
    std::optional<NxDialogScript> script;
    if (sheet != kNoSheet) {
      script.emplace();
      script->Expect("Session Setup", [sheet](NxDialogDriver &d) { d.Click(sheet == kSheetOk ? IDOK : IDCANCEL); });
    }
    app = std::make_unique<CFlowatchApp>();
    app->m_lpCmdLine = commandLine;
    std::istringstream words(commandLine);
    for (std::string w; words >> w;)
      app->m_args.emplace_back(w.c_str());
    return app->InitInstance();
  }
  fs::path setupFile() const { return folder / "alice_127.0.0.1_rtm_setup.C"; }
  // Pumps until the program has closed at its end (the setup file is then written).
  void pumpUntilClosed()
  {
    fs::remove(setupFile());
    pumpUntil([&] { return fs::exists(setupFile()); });
    app->m_pMainWnd = nullptr;
  }
  CMainFrame *frame() const { return dynamic_cast<CMainFrame *>(app->m_pMainWnd); }
  CSessionDoc *doc() const { return dynamic_cast<CSessionDoc *>(frame()->GetActiveDocument()); }
  CSessionView *view() const { return dynamic_cast<CSessionView *>(frame()->GetActiveView()); }
  // Dispatches until pred holds; a minute of real time without it fails the test.
  void pumpUntil(const std::function<bool()> &pred)
  {
    if (!NxPumpUntil(pred))
      ADD_FAILURE() << "the awaited state never came";
  }
  // Pushes one update of every kept setup and waits until it is charted.
  void push()
  {
    const int before = doc()->GetHistory().WritePos();
    ASSERT_EQ(0u, server.Command("monitor push").find("ok"));
    pumpUntil([&] { return doc()->GetHistory().WritePos() != before; });
  }
  // The three services' session started and charted over count samples,
  // at positions 16 onwards.
  void startWithSamples(int count)
  {
    seed(kThreeServices);
    ASSERT_TRUE(start());
    for (int i = 0; i < count; ++i)
      push();
  }
  // The X window the chart shows.
  std::pair<double, double> shownX() const
  {
    XrtValue lo, hi;
    XrtGetValues(view()->Chart(), XRT_AXIS_X_MIN, &lo);
    XrtGetValues(view()->Chart(), XRT_AXIS_X_MAX, &hi);
    return {lo.d, hi.d};
  }
  std::string lastSetupRequest()
  {
    std::string last;
    for (auto &r : server.Requests())
      if (r.second.find("RTM-session-setup-request") != std::string::npos)
        last = r.second;
    return last;
  }
};

}  // namespace
