// The editor's settings, the registry's login profile (the server and the
// user a person typed into the login dialog, written as the login took
// them), as the program leaves them on every way it ends, idle and while
// File > Refresh waits for a server that holds every answer (the table of
// tests/support/endrows.h). The editor's waits hold the person's input, so
// an Exit or a close picked during one is not a row of its own. Every end
// that runs to the program's own close says "exit-client" on the way out,
// within the good-bye bound, so that the database lock goes back.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <thread>

#include "common/registry.h"
#include "common/registryfuncs.h"
#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/qt/menu.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/logindlg.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/wholepolicy.h"
#include "tests/support/endrows.h"

namespace {

constexpr UINT kRefreshCommand = 32877;
constexpr char kLoginKey[] = "Software\\Norvane\\Policy Editor\\4.1\\login";

// As the editor's main ends it on a signal.
void EndEditorOnSignal()
{
  if (CRulewrightApp *running = RwGetApp())
    running->EndWithoutAsking();
  else
    PostQuitMessage(0);
}

// The program's loop to its end, as NxWinMain runs it. After the take of a
// signal the end's good-bye ("exit-client") waits no longer than the
// good-bye bound. Once the bound has passed on the manual clock, each wait
// the program blocks in is moved one step on, from another thread once the
// program waits again; a wait that takes step after step has outlived the
// bound.
int RunPastTheGoodbyeBound(CRulewrightApp &running, NxScopedManualClock &clock)
{
  std::atomic<bool> ended{false};
  std::atomic<int> steps{0};
  // Taken here, before the program can wait again.
  uint64_t seen = NxClockWaitsEntered();
  std::thread stepper([&] {
    while (!ended) {
      if (steps == 100) {
        // Held there for good: the row fails now rather than at the parent's time-out.
        ADD_FAILURE() << "a wait outlived the good-bye bound";
        EndRowChildExit(0);
      }
      const int64_t bound = NxEndSignalReplyDeadline();
      if (bound < 0 || NxNowMs() <= bound || NxClockWaiting() == 0 || NxClockWaitsEntered() == seen) {
        std::this_thread::yield();
        continue;
      }
      seen = NxClockWaitsEntered();
      ++steps;
      clock.Advance(1);
    }
  });
  const int code = running.Run();
  ended = true;
  stepper.join();
  return code;
}

// The editor as its main runs it, for the row the parent named.
class EditorEndChild : public EditorServerFixture<AppFixture> {
protected:
  const EndRow *row = EndRowOfThisChild();
  void SetUp() override
  {
    WatchEndSignalsForRow(row, EndEditorOnSignal);
    EditorServerFixture<AppFixture>::SetUp();
  }
};

TEST_F(EditorEndChild, EndsAsTheRowSays)
{
  if (!row)
    GTEST_SKIP() << "run by EditorEndSettings in a process of its own";
  ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok", 0));
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  // The login before this one, which the dialog offers.
  ASSERT_TRUE(RegWriteStringHKCU(kLoginKey, "server", "old-station"));
  ASSERT_TRUE(RegWriteStringHKCU(kLoginKey, "user", "alice"));
  NxDialogScript dialogs;
  dialogs.Expect(IDD_LOGIN, [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_LOGIN_SERVER), "old-station");
    EXPECT_EQ(d.Text(IDC_LOGIN_USER), "alice");
    d.Type(IDC_LOGIN_SERVER, "127.0.0.1");
    d.Type(IDC_LOGIN_USER, "editor");
    d.Type(IDC_LOGIN_PASSWORD, "ed1tor-pw");
    d.Click(IDOK);
  });
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(Start({}));
  ASSERT_EQ(0u, dialogs.Remaining());
  CMainFrame *frame = ShowMainFrame();
  // Another administrator changed the database: Refresh is offered.
  ASSERT_TRUE(server->Notify("subject=nxm-update-data"));
  for (int i = 0; i < 1000 && !frame->m_reloadPending; ++i)
    NxPumpMessage(NX_MSG_ALL);
  ASSERT_TRUE(NxUiDriver(frame).MenuShows(kRefreshCommand).enabled);
  ASSERT_EQ("ok", server->Command("clear-requests"));
  // The registry's key file of the profile, named as the registry names its files.
  SayToParent("file " + reg.dir() + "/user/software%5cnorvane%5cpolicy editor%5c4.1%5clogin.key");
  SayToParent("folders " + reg.dir());
  EndAfter(*row, *server, clock, frame,
           [&] { ASSERT_TRUE(NxUiDriver(frame).PickMenu(kRefreshCommand)); });
  const int code = RunPastTheGoodbyeBound(*app, clock);
  // The good-bye went out, the lock given back, whether the server answered
  // it or not: once the server saw the editor go it has read all it sent.
  app.reset();
  EXPECT_EQ("ok 0", server->Command("waitclients 0"));
  EXPECT_EQ(1u, RequestCount("exit-client"));
  EndRowChildExit(code);
}

TEST(EditorEndSettings, EveryWayToEndKeepsTheSessionsLogin)
{
  RunEndRows("EditorEndChild.EndsAsTheRowSays", [](const std::string &text) {
    EXPECT_NE(std::string::npos, text.find("\nsz\tserver\t127.0.0.1\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nsz\tuser\teditor\n")) << text;
  });
}

// Once the program runs its loop, the first rule's Source cell is
// right-clicked as a person does, and its menu left up as on a screen (in
// its own loop); the parent is told to send the signal from inside that
// loop.
class CellMenuLeftUp : public NxPopupMenuHook, public NxMessageTarget {
public:
  CellMenuLeftUp(CFrameWnd *frame, CView *view) : m_frame(frame), m_view(dynamic_cast<CNxRulesView *>(view))
  {
    NxSetPopupMenuHook(this);
    PostMessage(this, kRightClick, 0, 0);
  }
  ~CellMenuLeftUp() override { NxSetPopupMenuHook(m_prev); }
  UINT TrackPopup(CMenu *menu, UINT, int x, int y, CWnd *owner) override
  {
    shown = true;
    PostMessage(this, kSayReady, 0, 0);
    return NxShowPopupMenu(menu, x, y, owner);
  }
  LRESULT DispatchQueuedMessage(UINT message, WPARAM, LPARAM) override
  {
    if (message == kSayReady)
      SayToParent("ready");
    else if (message == kRightClick && m_view)
      NxFrameDriver(m_frame).RightClick(m_view, m_view->GetCellRect(0, 1).CenterPoint());
    return 0;
  }
  bool shown = false;

private:
  enum : UINT { kRightClick = WM_USER + 71, kSayReady };
  CFrameWnd *m_frame;
  CNxRulesView *m_view;
  NxPopupMenuHook *m_prev = NxGetPopupMenuHook();
};

// The editor holding the person's work when an end signal comes (the row
// of kWorkEndRows the parent named): a rule added, idle, or a rule added
// and saved to a server that never answered the save. What the program
// says on standard error goes to the file the parent reads, after a first
// line that names the data folder the recovery folder goes under.
class EditorWorkEndChild : public EditorServerFixture<AppFixture> {
protected:
  const EndRow *row = EndRowOfThisChild(kWorkEndRows);
  void SetUp() override
  {
    WatchEndSignalsForRow(row, EndEditorOnSignal);
    EditorServerFixture<AppFixture>::SetUp();
  }
};

TEST_F(EditorWorkEndChild, KeepsTheWorkAsTheRowSays)
{
  if (!row)
    GTEST_SKIP() << "run by EditorEndWork in a process of its own";
  const std::string said = reg.dir() + "/stderr.txt", data = reg.dir() + "/data";
  ASSERT_EQ(0, setenv("XDG_DATA_HOME", data.c_str(), 1));
  if (row->work == EndWork::UnsavedNoFolder) {
    // A file where the data folder's and the temporary folder's children would go.
    std::ofstream(data) << "not a folder\n";
    ASSERT_EQ(0, setenv("TMPDIR", data.c_str(), 1));
  }
  ASSERT_TRUE(StderrToFile(said));
  std::fprintf(stderr, "data %s\n", data.c_str());
  std::fflush(stderr);
  // Local mode in two rows, the server in the others.
  if ((row->way == EndWay::Int && row->work == EndWork::Unsaved) || row->work == EndWork::UnsavedObject) {
    ASSERT_TRUE(StartLocal());
  } else {
    std::string served;
    ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
  }
  boxes.AllowUnscriptedOk(true);
  CMainFrame *frame = ShowMainFrame();
  NxUiDriver ui(frame);
  if (row->work == EndWork::UnsavedObject) {
    // Manage > Network Objects, dmz-net's comment typed: kept in the store
    // until Save.
    NxFrameDriver driver(frame);
    ASSERT_TRUE(EditThroughManager(driver, kManageNetworkObjects, "dmz-net", "Network Properties",
                                   [](NxDialogDriver &d) { TypeNameOverAndOk(d, IDC_NETWORK_COMMENT, "kept aside"); }));
    ASSERT_TRUE(app->GetStore()->IsObjectsModified());
  } else {
    if (row->work != EndWork::None)
      ASSERT_TRUE(ui.PickMenu(ID_RULE_ADD_BOTTOM));
    ASSERT_TRUE(app->GetRulesDoc()->IsModified() == (row->work != EndWork::None));
  }
  if (row->work == EndWork::SaveNotKnown) {
    ASSERT_TRUE(server->Rule("subject=store-rules mode=none count=-1"));
    TimeOutEachRequestOnceHeld(app->GetSessionPtr());
    ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
    NxSetIdleHandler(nullptr);
    ASSERT_TRUE(app->GetRulesDoc()->IsSaveAwaited());
  }
  SayToParent("file " + said);
  SayToParent("folders " + reg.dir());
  if (row->work == EndWork::UnsavedNoRoom) {
    // The folders can be made, but no file in them grows past a few pages:
    // the copy's objects file cannot be written, as on a full disk.
    struct rlimit limit {};
    ASSERT_EQ(0, getrlimit(RLIMIT_FSIZE, &limit));
    limit.rlim_cur = 8192;
    ASSERT_EQ(0, setrlimit(RLIMIT_FSIZE, &limit));
  }
  std::unique_ptr<CellMenuLeftUp> menuUp;
  if (row->work == EndWork::UnsavedMenuUp)
    menuUp = std::make_unique<CellMenuLeftUp>(frame, app->m_securityRuleView);
  else if (row->partial)
    EndAfter(*row, *server, clock, frame, [&] { ui.PickMenu(ID_FILE_SAVE); });
  else
    ActToEnd(*row, frame);
  const int code = RunPastTheGoodbyeBound(*app, clock);
  if (menuUp && !menuUp->shown) {
    ADD_FAILURE() << "no pop-up menu came";
  }
  menuUp.reset();
  app.reset();
  EndRowChildExit(code);
}

// Each end signal with a rule added and not saved, locally and logged in,
// and after a save whose outcome is not known: the work is written into one
// new recovery folder, which standard error names, and which opens as a
// local policy with the added rule and every table of the policy, also
// those the run never read (locally, the keys: Manage > Keys was never
// opened). With nothing unsaved nothing is written.
class EditorEndWork : public AppFixture {};

TEST_F(EditorEndWork, AnEndSignalKeepsTheWorkInARecoveryFolder)
{
  ASSERT_TRUE(StartLocal());
  const int rules = app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount();
  const std::vector<std::string> whole = EveryTableOfThePolicy(app.get());
  ASSERT_NE(std::find(whole.begin(), whole.end(), "category " + std::to_string(NXCAT_KEYS) + ": 0x1000"),
            whole.end());
  app.reset();
  RunEndRows("EditorWorkEndChild.KeepsTheWorkAsTheRowSays", kWorkEndRows, false,
             [&](const EndRow &row, const std::string &text) {
               ASSERT_EQ(0u, text.rfind("data /", 0)) << text;
               const std::string root = text.substr(5, text.find('\n') - 5) + "/nexora/recovery";
               std::vector<std::string> folders;
               std::error_code ec;
               for (auto &e : std::filesystem::directory_iterator(root, ec))
                 folders.push_back(e.path());
               if (row.work == EndWork::None) {
                 EXPECT_TRUE(folders.empty());
                 EXPECT_EQ(std::string::npos, text.find("not saved")) << text;
                 return;
               }
               if (row.work == EndWork::UnsavedNoRoom) {
                 // Said as a full disk is: each folder with the file and why,
                 // none left, and the work lost.
                 EXPECT_TRUE(folders.empty()) << text;
                 EXPECT_NE(std::string::npos, text.find("/objects.nxs: File too large\n")) << text;
                 EXPECT_NE(std::string::npos, text.find("The changes are lost.\n")) << text;
                 return;
               }
               if (row.work == EndWork::UnsavedNoFolder) {
                 // Said as it is: no folder is asked for at the end.
                 const std::string data = root.substr(0, root.size() - std::string("/nexora/recovery").size());
                 EXPECT_NE(std::string::npos,
                           text.find("rulewright: The changes that were not saved could not be kept in " + data +
                                     "/nexora/recovery:\n" + data + ": Not a directory\n\nNor could they be kept in "
                                     "a new temporary folder:\n" + data + ": Not a directory\n\nThe changes are "
                                     "lost.\n"))
                     << text;
                 return;
               }
               ASSERT_EQ(1u, folders.size()) << text;
               const std::string folder = folders[0];
               EXPECT_NE(std::string::npos,
                         text.find("rulewright: The changes that were not saved are kept in " + folder + "\n"))
                   << text;
               const bool objectEdited = row.work == EndWork::UnsavedObject;
               boxes.Clear();
               ASSERT_TRUE(Start({"connect", "*local", "", "", "--policy", folder}))
                   << (boxes.Shown().empty() ? std::string() : boxes.Shown()[0].text);
               EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
               ASSERT_NE(nullptr, app->GetRulesDoc()->GetSelected(0));
               EXPECT_EQ(rules + (objectEdited ? 0 : 1),
                         app->GetRulesDoc()->GetSelected(0)->GetTab(0)->GetRuleCount())
                   << "the added rule is there";
               if (objectEdited) {
                 CNxObject *edited = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("dmz-net");
                 ASSERT_NE(nullptr, edited);
                 EXPECT_STREQ("kept aside", GetAttrString(edited->GetSet(), NxAtom("comments")))
                     << "the edited comment is there";
               }
               EXPECT_FALSE(app->GetRulesDoc()->IsModified());
               EXPECT_EQ(WholePolicyDifference(whole, EveryTableOfThePolicy(app.get())), "")
                   << "every table of the policy is in the folder";
               app.reset();
             });
}

}  // namespace
