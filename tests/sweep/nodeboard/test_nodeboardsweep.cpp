// The status viewer's command and dialog sweep: every menu item and tool
// button, logged in to the test server, one start.
#include "tests/nodeboard/appfixture.h"
#include "tests/sweep/harness/sweep.h"
#include "tests/support/childproc.h"
#include "tests/sweep/knownfaults.h"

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
  p.frame = [this]() -> CFrameWnd * { return app ? app->m_frame : nullptr; };
  p.settle = [this] {
    if (app && app->m_doc)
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

}  // namespace
