// The log viewer's start and frame: the status window's texts while the
// objects load, a failed load that ends the program, the title as the
// framework renews it, Print Setup, and the debug log's life.
#include "auditrafixture.h"

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>

#include "auditra/res/auditrares.h"
#include "auditra/valueobjs.h"
#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/statushandler.h"
#include "nxu/error.h"
#include "platform/qt/afxids.h"
#include "platform/qt/print.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "tests/support/picturefill.h"

namespace {

class AuditraStartTest : public AuditraFixture {};

// The status window that the login's attempt shows names each step of the
// objects load in the viewer's words (its string table), not blank.
TEST_F(AuditraStartTest, StatusWindowNamesEachLoadStep)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CStatusMessageHandler attempt;  // as the login loop makes it for each attempt
  struct Step {
    void (CStatusHandler::*begin)();
    const char *text;
  } steps[] = {
      {&CStatusHandler::BeginLoadObjects, "Loading objects..."},
      {&CStatusHandler::BeginLoadSetup, "Loading setup..."},
      {&CStatusHandler::BeginSaveObjects, "Saving objects..."},
      {&CStatusHandler::BeginLoadUsers, "Loading user list..."},
      {&CStatusHandler::BeginLoadKeys, "Loading authentication keys..."},
  };
  for (const Step &step : steps) {
    (attempt.*step.begin)();
    CString text;
    attempt.Window().GetDlgItemText(IDC_STATUS_TEXT, text);
    EXPECT_EQ(text, step.text);
  }
  // The end steps and the encryption methods' begin show nothing new.
  attempt.BeginLoadEncryptionMethods();
  attempt.EndLoadObjects();
  CString text;
  attempt.Window().GetDlgItemText(IDC_STATUS_TEXT, text);
  EXPECT_EQ(text, "Loading authentication keys...");
}

// The objects cannot be loaded: the program ends, asking for no second
// login, and its connection is closed.
TEST_F(AuditraStartTest, FailedObjectsLoadEndsTheProgram)
{
  ASSERT_EQ("ok", server.Command("rule subject=load-conf-objects status=error code=7 errtext=no%20objects count=-1"));
  boxes.onUnscripted = [](const auto &) {};  // the load's own error box, if any
  NxDialogScript script;                      // a login dialog would fail the test
  EXPECT_FALSE(StartAlice());
  EXPECT_EQ(app->GetStore()->GetSessionPtr(), nullptr);
  // The server notices the close on its own schedule: answered once it has.
  EXPECT_EQ(server.Command("waitclients 0"), "ok 0") << "the connection outlived the failed start";
  size_t logins = 0;
  for (const std::string &s : Subjects())
    logins += s == "load-conf-objects";
  EXPECT_EQ(logins, 1u) << "one attempt only";
}

// The title stays "SERVER - Norvane Log Viewer - [LOG]" when the framework
// renews it at idle, with the /CLM: name in the server's place.
TEST_F(AuditraStartTest, TitleSurvivesTheIdleRenewal)
{
  ASSERT_TRUE(Start({"connect", "gw-name", "alice", kAlicePw.c_str(), "/CLM:", "127.0.0.1"}));
  Settle();
  NxFrameDriver d(Frame());
  d.Idle();
  CString title;
  app->m_pMainWnd->GetWindowText(title);
  EXPECT_EQ(title, "127.0.0.1 - Norvane Log Viewer - [nx.log]");
  app->m_pDoc->SetCurrentLogFile("kept.log");
  d.Idle();
  app->m_pMainWnd->GetWindowText(title);
  EXPECT_EQ(title, "127.0.0.1 - Norvane Log Viewer - [kept.log]");
}

TEST_F(AuditraStartTest, PrintSetupOpensThePageSettingsWhenConnected)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxFrameDriver d(Frame());
  EXPECT_TRUE(d.UpdateState(ID_FILE_PRINT_SETUP).enabled);
  NxDialogScript script;
  int asked = 0;
  script.Expect(NX_IDD_PRINTSETUP, [&](NxDialogDriver &p) {
    ++asked;
    p.Click(IDCANCEL);
  });
  EXPECT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_PRINT_SETUP));
  EXPECT_EQ(asked, 1);
}

TEST_F(AuditraStartTest, PrintSetupIsOffInLocalMode)
{
  ASSERT_TRUE(Start({"connect", "*local", "alice", "pw"}));
  NxFrameDriver d(Frame());
  EXPECT_FALSE(d.UpdateState(ID_FILE_PRINT_SETUP).enabled);
}

// With DEBUG_RULEWRIGHT the existing log is opened (emptied) when the
// application is made, traces the session, and is closed at exit.
TEST_F(AuditraStartTest, DebugLogOpensAtConstructionAndClosesAtExit)
{
  std::string state = reg.dir() + "/state";
  std::filesystem::create_directories(state + "/nexora");
  std::string path = state + "/nexora/rulewright.log";
  std::ofstream(path) << "old line\n";
  const char *oldState = getenv("XDG_STATE_HOME");
  std::string keep = oldState ? oldState : "";
  setenv("XDG_STATE_HOME", state.c_str(), 1);
  setenv("DEBUG_RULEWRIGHT", "1", 1);
  app = std::make_unique<CAuditraApp>();
  unsetenv("DEBUG_RULEWRIGHT");
  oldState ? setenv("XDG_STATE_HOME", keep.c_str(), 1) : unsetenv("XDG_STATE_HOME");
  EXPECT_EQ(error_log_verbose, 1);
  app->m_args = {"connect", "127.0.0.1", "alice", kAlicePw.c_str()};
  ASSERT_TRUE(app->InitInstance());
  Settle();
  app->m_pMainWnd->DestroyWindow();
  NxResetQueue();
  app->ExitInstance();
  EXPECT_EQ(error_log_verbose, 0);
  app.reset();
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  EXPECT_EQ(s.str().find("old line"), std::string::npos) << "emptied at start";
  EXPECT_NE(s.str().find("log-init"), std::string::npos) << "the session's requests are traced";
  EXPECT_EQ(s.str().find(kAlicePw), std::string::npos);
}

// The value pictures the log's values name, installed by the program: every
// one loads by its name (any case), and a value that names none shows
// icon_user with symbol_user.
void CheckValuePictures()
{
  AuditraInstallResources();
  const char *names[] = {
      "ICON_ACCEPT", "ICON_ACCOUNT", "ICON_ALERT", "ICON_DROP", "ICON_EMPTY", "ICON_LOG_LONG", "ICON_LOG_SHORT",
      "ICON_MAIL", "ICON_REJECT", "ICON_USER", "ICON_ACCEPT_MONO", "ICON_ALERT_MONO", "ICON_DROP_MONO",
      "ICON_EMPTY_MONO", "ICON_LOG_LONG_MONO", "ICON_LOG_SHORT_MONO", "ICON_MAIL_MONO", "ICON_REJECT_MONO",
      "ICON_USER_MONO", "SYMBOL_ACCEPT", "SYMBOL_ACCOUNT", "SYMBOL_ALERT", "SYMBOL_AUTHCRYPT", "SYMBOL_AUTHORIZE",
      "SYMBOL_CONTROL", "SYMBOL_DEAUTHORIZE", "SYMBOL_DECRYPT", "SYMBOL_DROP", "SYMBOL_EMPTY", "SYMBOL_ENCRYPT",
      "SYMBOL_FIREWALL", "SYMBOL_QUAYDAM", "SYMBOL_IF_IN", "SYMBOL_IF_OUT", "SYMBOL_KEYINSTALL", "SYMBOL_LOG",
      "SYMBOL_REJECT", "SYMBOL_USER", "SYMBOL_ACCEPT_MONO", "SYMBOL_ACCOUNT_MONO", "SYMBOL_ALERT_MONO",
      "SYMBOL_AUTHCRYPT_MONO", "SYMBOL_AUTHORIZE_MONO", "SYMBOL_CONTROL_MONO", "SYMBOL_DEAUTHORIZE_MONO",
      "SYMBOL_DECRYPT_MONO", "SYMBOL_DROP_MONO", "SYMBOL_ENCRYPT_MONO", "SYMBOL_FIREWALL_MONO", "SYMBOL_QUAYDAM_MONO",
      "SYMBOL_IF_IN_MONO", "SYMBOL_IF_OUT_MONO", "SYMBOL_KEYINSTALL_MONO", "SYMBOL_LOG_MONO", "SYMBOL_REJECT_MONO",
  };
  for (const char *name : names) {
    CBitmap b;
    EXPECT_TRUE(b.LoadBitmap(name)) << name;
  }
  // In a process of its own, ggp's pictures are loaded here first.
  NxSet *value = nxset_from_string("(ggp :text-rid (41467))");
  nxset_addref(value);
  CNxMenuObj *ggp = MakeValueObject(value, nullptr);
  nxset_release(value);
  ASSERT_NE(ggp->GetBitmap(0), nullptr);
  EXPECT_STRCASEEQ(ggp->GetBitmap(0)->GetResourceName(), "icon_user");
  SetAttrString(ggp->GetSet(), "get_symbol_for_list", "true");
  ASSERT_NE(ggp->GetBitmap(0), nullptr);
  EXPECT_STRCASEEQ(ggp->GetBitmap(0)->GetResourceName(), "symbol_user");
  delete ggp;
}

// A class's pictures are loaded once in a process, by the first value of it
// made, and a selection file of an earlier test may name ggp: the check runs
// in a process of its own.
TEST(AuditraValuePictures, InstalledAndTheUserPictureStandsIn)
{
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        CheckValuePictures();
        std::exit(::testing::Test::HasFailure() ? 1 : 0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

// Started without a password the login dialog asks first: the main window is
// not on screen behind it (it would show an empty server in its title), and
// the dialog's picture covers its whole band. After the login the main
// window shows, with the server in its title.
TEST_F(AuditraStartTest, OnlyTheLoginDialogShowsBeforeTheLoginAndItsPictureFillsItsBand)
{
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_LOGIN, [&](NxDialogDriver &d) {
    for (CWnd *w : NxUiDriver::OpenWindows())
      EXPECT_EQ(d.Window(), w) << "only the login dialog is on screen: " << NxUiDriver::CaptionOf(w).GetString();
    CWnd *picture = d.Window()->GetDlgItem(NX_IDC_LOGIN_PICTURE);
    ASSERT_NE(nullptr, picture);
    EXPECT_GT(nxtest::PictureEdgeShare(picture), 0.9) << "the picture reaches the dialog's right edge";
    d.Type(NX_IDC_LOGIN_PASSWORD, kAlicePw.c_str());
    d.Click(IDOK);
  });
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "alice"}));
  Settle();
  std::vector<CWnd *> open = NxUiDriver::OpenWindows();
  EXPECT_NE(std::find(open.begin(), open.end(), app->m_pMainWnd), open.end());
  CString title;
  app->m_pMainWnd->GetWindowText(title);
  EXPECT_EQ(0, title.Find("127.0.0.1 - ")) << title.GetString();
}

}  // namespace
