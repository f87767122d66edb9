// The log viewer's command and dialog sweep: every menu item and tool
// button, logged in to the test server and in local mode, one start each.
#include "tests/auditra/auditrafixture.h"
#include "tests/sweep/harness/sweep.h"
#include "platform/test/uidriver.h"
#include "tests/support/childproc.h"
#include "tests/sweep/knownfaults.h"

#include "auditra/res/auditrares.h"

namespace {

class AuditraSweep : public AuditraFixture {
protected:
  // The program's own sibling bus, away from the other tests' programs: a
  // question to a sibling that never answers would wait on the test's clock.
  ScopedRuntimeDir runtime;
  sweep::Program Describe(const char *state)
  {
    sweep::Program p;
    p.name = "auditra";
    p.state = state;
    p.frame = [this]() -> CFrameWnd * { return app ? app->m_pFrame : nullptr; };
    p.settle = [this] {
      if (app && app->m_pView)
        Settle();
    };
    p.requests = [this] { return server.Requests().size(); };
    p.folders = {work};
    return p;
  }
  void Ends(sweep::Sweep &s)
  {
    // Exit ends the program: picked last, its effect is the window going.
    s.Ending(ID_APP_EXIT);
    // A new log file and another selection replace what the rest of the sweep looks at.
    s.Late(ID_LOGFILE_NEW);
    s.Late(ID_SELECTION_NEW);
    s.Late(ID_SELECTION_OPEN);
    // Unhide All and Default All have something to undo: a hidden column,
    // a column made wider, each through its own menu item.
    s.Before(ID_UNHIDE_ALL, [&s] { EXPECT_TRUE(s.PickPath("View > Hide / Unhide > Number")); });
    s.Before(ID_WIDTH_DEFAULT_ALL, [&s] {
      NxDialogScript script;
      script.Expect(IDD_COLUMN_WIDTH, [](NxDialogDriver &d) {
        d.Type(IDC_WIDTH_EDIT, "217");
        d.Click(IDOK);
      });
      EXPECT_TRUE(s.PickPath("View > Width > Number"));
    });
    // The width dialog's Default has a typed width to replace.
    s.BeforeButton(IDD_COLUMN_WIDTH, IDC_WIDTH_DEFAULT, [](CWnd *dialog) {
      NxUiDriver hands(dialog);
      hands.KeyIn(IDC_WIDTH_EDIT, VK_END);
      hands.Type("7");
    });
  }
};

TEST_F(AuditraSweep, LoggedIn)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  sweep::Sweep s(Describe("logged in"));
  Ends(s);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}

TEST_F(AuditraSweep, LocalMode)
{
  ASSERT_TRUE(Start({"connect", "*local", "alice", "pw"}));
  Settle();
  sweep::Sweep s(Describe("local mode"));
  Ends(s);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}

}  // namespace
