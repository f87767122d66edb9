// The editor logging in to the test management server: the login dialog, the
// refusals of the login and of "lock-database", the permission word after a
// reduced grant, and the policy kinds that the word hides.
#include <filesystem>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

#include <gtest/gtest.h>

#include "common/nxedenc.h"
#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nxcrypto/nxwipe.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/clock.h"
#include "platform/test/uidriver.h"
#include "rules/rulesdoc.h"
#include "shell/logindlg.h"
#include "shell/maintabview.h"
#include "platform/test/recordingdc.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/loopbacklistener.h"
#include "tests/support/memscan.h"

namespace {

const char kCannotConnect[] = "Cannot connect to server!";
const char kAuthFailed[] = "Authentication failed ";
const char kNotAuthorized[] = "User's not authorized to access Policy Editor";
const char kAuditLog[] = "Server could not write to log file nvmgmt.aud";
const char kOldWords[] = "Old permissions are being used.\nPlease convert nxmusers file using $NXDIR/bin/userconv.";
const char kNotGuiClient[] = "Verify this machine is an authorized GUI client.";
const char kNoResponse[] = "No response from server!";
const char kReduced[] = "Server's database is being used. Permissions temporarily reduced to read only.";

class EditorLogin : public AppFixture {
protected:
  NxScopedManualClock clock;
  std::unique_ptr<nxtest::ServerProcess> server;
  NxDialogScript dialogs;

  void SetUp() override
  {
    AppFixture::SetUp();
    server = std::make_unique<nxtest::ServerProcess>();
    ASSERT_TRUE(server->Running());
    ASSERT_EQ("ok", server->Command("login users=" NX_SOURCE_DIR "/tests/fixtures/login/users.nxs key=" + reg.dir() +
                                    "/server.key"));
    ASSERT_EQ(0u, server->Command("database " + policy).rfind("ok", 0));
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
  }
  void TearDown() override
  {
    NxSetIdleHandler(nullptr);
    app.reset();
    server.reset();
    AppFixture::TearDown();
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  }
  // Ends the editor without its exit (no "exit-client") and waits until the
  // server has seen its connection go, so the next editor does not find the
  // database still locked by it.
  void EndEditor()
  {
    app.reset();
    ASSERT_EQ("ok 0", server->Command("waitclients 0"));
  }
  std::vector<std::string> Texts()
  {
    std::vector<std::string> out;
    for (auto &b : boxes.Shown())
      out.push_back(b.text);
    return out;
  }
  // The body of the last "lock-database" request, in the text form ("" when
  // it had none; "-" when there was no such request).
  std::string LockBody()
  {
    std::string body = "-";
    for (auto &r : server->Requests()) {
      NxSet *s = nxset_from_string(r.second.c_str());
      NxSet *subject = s ? s->Find(NxAtom("subject")) : nullptr;
      if (subject && std::string(subject->Name().Text()) == "lock-database") {
        NxSet *b = s->Find(NxAtom("body"));
        NxSet *asked = b ? b->Find(NxAtom("requested-permissions")) : nullptr;
        body = asked ? asked->Name().Text() : "";
      }
      nxset_release(s);
    }
    return body;
  }
  // The next login dialog: checks what it shows, then types and presses OK,
  // or Quit when password is null.
  void NextLogin(const char *server, const char *user, const char *password, const char *expectServer = nullptr,
                 const char *expectUser = nullptr)
  {
    std::string es = expectServer ? expectServer : "", eu = expectUser ? expectUser : "";
    std::string s = server ? server : "", u = user ? user : "", p = password ? password : "";
    bool quit = password == nullptr;
    dialogs.Expect(IDD_LOGIN, [=](NxDialogDriver &d) {
      if (!es.empty()) {
        EXPECT_EQ(d.Text(IDC_LOGIN_SERVER), es.c_str());
      }
      if (!eu.empty()) {
        EXPECT_EQ(d.Text(IDC_LOGIN_USER), eu.c_str());
      }
      if (quit) {
        d.Click(IDCANCEL);
        return;
      }
      d.Type(IDC_LOGIN_SERVER, s.c_str());
      d.Type(IDC_LOGIN_USER, u.c_str());
      d.Type(IDC_LOGIN_PASSWORD, p.c_str());
      d.Click(IDOK);
    });
  }
  // While the session waits for a server that will not answer, time runs on
  // (only then: an answer from the other process may take a while).
  void SilentServerTimesOut(bool on)
  {
    if (on)
      NxSetIdleHandler([this](LONG) {
        clock.Advance(1000);
        return TRUE;
      });
    else
      NxSetIdleHandler(nullptr);
  }
  std::vector<int> TabKinds()
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    std::vector<int> out;
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      out.push_back(tabs->KindOfView(tabs->GetViewAt(i)));
    return out;
  }
  // The texts the main tab view draws, each followed by between, into
  // shown; false when there is no tab view.
  static bool DrawnTabTexts(std::string &shown, const char *between = "")
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    if (!tabs)
      return false;
    CRecordingDC dc(800, 600);
    tabs->NxDrawInto(&dc);
    for (const NxDcOp &op : dc.Texts())
      shown += op.text.GetString() + std::string(between);
    return true;
  }
};

// The lock's body asks for the read-only set only when the editor runs
// read-only, as "%8x" gives it; the grant becomes the store's word.
TEST_F(EditorLogin, LockBodyAndGrantedWord)
{
  struct {
    bool readOnly;
    std::string body;
    DWORD word;
  } cases[] = {{false, "", 0x436d0}, {true, "    1240", 0x1240}};
  for (auto &c : cases) {
    SCOPED_TRACE(c.readOnly);
    std::vector<std::string> words = {"connect", "127.0.0.1", "editor", "ed1tor-pw"};
    if (c.readOnly)
      words.push_back("readonly");
    ASSERT_TRUE(Start(words));
    EXPECT_EQ(LockBody(), c.body);
    EXPECT_EQ(app->GetStore()->GetPermissions(), c.word);
    EXPECT_EQ(app->m_readOnly, c.readOnly ? 1 : 0);
    EXPECT_TRUE(boxes.Shown().empty()) << Texts()[0];
    EXPECT_NE(nullptr, app->GetSessionPtr());
    EXPECT_EQ(TabKinds(), (std::vector<int>{0, 1, 2, 3}));
    CString lastServer, lastUser;
    RegReadStringHKCU("Software\\Norvane\\Policy Editor\\4.1\\login", "server", &lastServer, "");
    RegReadStringHKCU("Software\\Norvane\\Policy Editor\\4.1\\login", "user", &lastUser, "");
    EXPECT_EQ(lastServer, "127.0.0.1");
    EXPECT_EQ(lastUser, "editor");
    EndEditor();  // the lock goes with the connection
    server->Command("clear-requests");
  }
}

// Start-up against the server builds the encryption methods it offers from
// the ones the server sent.
TEST_F(EditorLogin, StartUpBuildsTheOfferedEncryptionMethods)
{
  BuildEncryptionMethodList();  // no store yet: nothing offered
  ASSERT_EQ(GetOfferedEncryptionMethodCount(), 0);
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  EXPECT_GT(GetOfferedEncryptionMethodCount(), 0);
  EndEditor();
}

// The monitor's Window > Policy Editor starts the editor on the database the
// monitor's server serves: the bandwidth test database is a whole policy
// database, so the editor loads it, encryption methods included, and stays up.
TEST_F(EditorLogin, TheMonitorsBandwidthDatabaseOpensInTheEditor)
{
  namespace fs = std::filesystem;
  const fs::path db = fs::path(reg.dir()) / "bandwidth-db";
  fs::copy(fs::path(NX_FIXTURES) / "flowatch", db);
  ASSERT_EQ(0u, server->Command("database " + db.string()).rfind("ok", 0));
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  EXPECT_EQ(app->m_exitCode, 0);
  EXPECT_NE(nullptr, app->m_pMainWnd);
  EndEditor();
}

// A grant that differs from the login's word: one warning, then read-only on
// the granted word; asked for read-only, no warning whatever comes back.
TEST_F(EditorLogin, ReducedGrant)
{
  struct {
    bool readOnly;
    const char *grant;
    std::vector<std::string> texts;
    DWORD word;
  } cases[] = {
      {false, "1240", {kReduced}, 0x1240},
      {true, "1040", {}, 0x1040},
      {false, "436d0", {}, 0x436d0},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.grant);
    ASSERT_TRUE(server->Rule(std::string("subject=lock-database body=(body :granted-permissions (") + c.grant + "))"));
    if (!c.texts.empty())
      boxes.Answer(IDOK);
    std::vector<std::string> words = {"connect", "127.0.0.1", "editor", "ed1tor-pw"};
    if (c.readOnly)
      words.push_back("readonly");
    ASSERT_TRUE(Start(words));
    EXPECT_EQ(Texts(), c.texts);
    if (!c.texts.empty()) {
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
    }
    EXPECT_EQ(app->m_readOnly, c.readOnly || !c.texts.empty() ? 1 : 0);
    EXPECT_EQ(app->GetStore()->GetPermissions(), c.word);
    EXPECT_NE(nullptr, app->GetMainFrame());
    EndEditor();
    boxes.Clear();
  }
}

// The test server's own lock: a second editor while the first holds it gets
// the read-only word.
TEST_F(EditorLogin, SecondEditorWhileTheLockIsHeldGoesReadOnly)
{
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  std::unique_ptr<CRulewrightApp> first = std::move(app);
  boxes.Answer(IDOK);
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{kReduced});
  EXPECT_EQ(app->GetStore()->GetPermissions(), 0x1240u);
  app.reset();
  first.reset();
}

// An editor that exits with File > Exit and is started again at once holds
// the database every time, read and write, with no word of a reduced grant:
// its exit gave the lock back before the exit was over, so the next login
// never meets its own earlier session, even while the server has not yet
// seen that session's connection close (every other round its socket is
// kept open here, as a server busy elsewhere sees a close late).
TEST_F(EditorLogin, ExitAndStartAgainAtOnceHoldsTheDatabaseEveryTime)
{
  std::vector<int> unseenCloses;
  const int rounds = 12;
  for (int round = 0; round < rounds; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    EXPECT_TRUE(boxes.Shown().empty()) << Texts()[0];
    EXPECT_EQ(app->GetStore()->GetPermissions(), 0x436d0u);
    EXPECT_EQ(app->m_readOnly, 0);
    ASSERT_NE(nullptr, app->GetSessionPtr());
    if (round % 2)
      unseenCloses.push_back(dup(app->GetSessionPtr()->m_hSocket));
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_APP_EXIT));
    NxUiDriver::Settle();
    EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor ended";
    app->ExitInstance();
    app.reset();
    NxResetQueue();
    boxes.Clear();
  }
  size_t exits = 0;
  for (auto &r : server->Requests())
    exits += r.second.find("(exit-client)") != std::string::npos;
  EXPECT_EQ(exits, size_t(rounds));
  for (int fd : unseenCloses)
    close(fd);
}

// A refused lock: the message for its code (600 names the first value of the
// parameter list), then the login dialog again; Quit there ends start-up.
TEST_F(EditorLogin, LockRefusalShowsItsMessageAndTheDialogAgain)
{
  struct {
    const char *rule;
    std::vector<std::string> texts;
  } cases[] = {
      {"code=600 params=admin,root",
       {"Someone else (admin) is using Policy Editor - Information is locked. You can either retry connecting when "
        "admin logs out, or login again in read-only mode."}},
      {"code=702", {"Failed to create backup files. Verify you have free disk space on the management server."}},
      // Any other refusal: the server's reason, else that it gave none; the
      // login window coming back alone would read as a wrong password.
      {"code=599 params=x", {"The log-in was refused by the server:\n\nno reason was given."}},
      {"code=9 errtext=maintenance%20window", {"The log-in was refused by the server:\n\nmaintenance window"}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.rule);
    ASSERT_TRUE(server->Rule(std::string("subject=lock-database status=error ") + c.rule));
    for (size_t i = 0; i < c.texts.size(); ++i)
      boxes.Answer(IDOK);
    NextLogin(nullptr, nullptr, nullptr, "127.0.0.1", "editor");
    EXPECT_FALSE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    EXPECT_EQ(Texts(), c.texts);
    EXPECT_EQ(dialogs.Remaining(), 0u);
    EXPECT_EQ(nullptr, app->GetSessionPtr());
    EXPECT_EQ(nullptr, app->GetStore()->GetSessionPtr());
    EndEditor();
    boxes.Clear();
  }
}

// The server closes the connection at a request of the log-in, the loads
// of the policy among them: the close is said once and the log-in did not
// complete, so the login dialog comes back (no main window over a policy
// cut short, whose saves could not be kept); logged in again, the editor
// holds the whole policy once, as a first log-in does.
TEST_F(EditorLogin, ACloseDuringTheLoginsLoadsGoesBackToTheLoginDialog)
{
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  const std::vector<std::string> names[3] = {RuleBaseNames(0), RuleBaseNames(1), RuleBaseNames(2)};
  const int objects = app->GetStore()->GetCategory(NXCAT_NETOBJ)->GetCount();
  const int users = app->GetStore()->GetUsers(3)->GetCount();
  ASSERT_FALSE(names[0].empty());
  ASSERT_FALSE(names[1].empty());
  ASSERT_GT(objects, 0);
  EndEditor();
  for (const char *subject : {"lock-database", "load-conf-objects", "load-encryption-methods", "get-users-list",
                              "get-keys-list", "load-rules", "load-command"}) {
    SCOPED_TRACE(subject);
    ASSERT_TRUE(server->Rule(std::string("subject=") + subject + " mode=close"));
    boxes.Answer(IDOK);
    NextLogin("127.0.0.1", "editor", "ed1tor-pw", "127.0.0.1", "editor");
    ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    EXPECT_EQ(Texts(), std::vector<std::string>{"The management server closed the connection."});
    EXPECT_EQ(dialogs.Remaining(), 0u) << "the login dialog came back";
    ASSERT_NE(nullptr, app->GetSessionPtr());
    EXPECT_FALSE(app->GetSessionPtr()->IsClosed());
    EXPECT_EQ(app->GetStore()->GetPermissions(), DWORD(0x436d0)) << "the writer's word";
    for (int kind = 0; kind < 3; ++kind)
      EXPECT_EQ(RuleBaseNames(kind), names[kind]) << kind;
    EXPECT_EQ(TabKinds(), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_EQ(app->GetStore()->GetCategory(NXCAT_NETOBJ)->GetCount(), objects);
    EXPECT_EQ(app->GetStore()->GetUsers(3)->GetCount(), users);
    EXPECT_FALSE(app->GetRulesDoc()->IsModified());
    EndEditor();
    boxes.Clear();
    server->Command("clear-requests");
  }
}

// The same refusal given as a lone value still names the holder.
TEST_F(EditorLogin, LockRefusalWithALoneParameter)
{
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  std::unique_ptr<CRulewrightApp> first = std::move(app);
  ASSERT_EQ("ok", server->Command("lockmode error"));
  boxes.Answer(IDOK);
  NextLogin(nullptr, nullptr, nullptr);
  EXPECT_FALSE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Someone else (editor) is using Policy Editor", 0), 0u) << Texts()[0];
  app.reset();
  first.reset();
}

// Refusals of the login: each its own message and no other (the server
// answered: "Cannot connect" would be wrong); the dialog comes back.
TEST_F(EditorLogin, LoginRefusalsByCode)
{
  struct Case {
    const char *name;
    const char *fault;
    const char *user, *password;
    std::vector<std::string> texts;
    std::vector<UINT> icons;
  } cases[] = {
      {"wrong password", "", "editor", "wrong", {kAuthFailed}, {MB_ICONSTOP}},
      {"not for this client", "", "bob", "pw4bob", {kNotAuthorized}, {MB_ICONSTOP}},
      {"audit log", "code=3", "editor", "ed1tor-pw", {kAuditLog}, {MB_ICONSTOP}},
      {"old words", "", "legacy", "legacy-pw", {kOldWords}, {MB_ICONSTOP}},
      {"unauthorized client", "code=20", "editor", "ed1tor-pw", {kNotGuiClient}, {0}},
      // A silent server: the session's own message only.
      {"no version answer", "version=silent", "editor", "ed1tor-pw", {kNoResponse}, {MB_ICONWARNING}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ("ok", server->Command(std::string("loginfault ") + c.fault));
    SilentServerTimesOut(std::string(c.fault) == "version=silent");
    for (size_t i = 0; i < c.texts.size(); ++i)
      boxes.Answer(IDOK);
    NextLogin(nullptr, nullptr, nullptr, "127.0.0.1", c.user);
    EXPECT_FALSE(Start({"connect", "127.0.0.1", c.user, c.password}));
    EXPECT_EQ(Texts(), c.texts);
    for (size_t i = 0; i < c.icons.size() && i < boxes.Shown().size(); ++i)
      EXPECT_EQ(boxes.Shown()[i].icon(), c.icons[i]) << i;
    EXPECT_EQ(LockBody(), "-") << "no lock without a login";
    EXPECT_EQ(dialogs.Remaining(), 0u);
    EXPECT_EQ(nullptr, app->GetSessionPtr());
    EndEditor();
    boxes.Clear();
  }
}

// A connection that cannot be made says so with where and why, every time:
// the first attempt from the command line, the dialog's OK after it, and
// after a refusal of any kind (each refusal keeps its own single box).
TEST_F(EditorLogin, EveryRefusedConnectionSaysCannotConnectAndWhy)
{
  const std::string refused = std::string(kCannotConnect) + "\n\n127.0.0.2, port " + std::to_string(server->Port()) +
                              ": connection refused (nothing answers on that port).";
  struct Case {
    const char *name;
    const char *fault;
    const char *password;
    std::vector<std::string> texts;
  } cases[] = {
      {"wrong password", "", "wrong", {kAuthFailed, refused}},
      {"unauthorized client", "code=20", "ed1tor-pw", {kNotGuiClient, refused}},
      {"no version answer", "version=silent", "ed1tor-pw", {kNoResponse, refused}},
      {"first attempt", "", nullptr, {refused, refused}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ("ok", server->Command(std::string("loginfault ") + c.fault));
    SilentServerTimesOut(std::string(c.fault) == "version=silent");
    for (size_t i = 0; i < c.texts.size(); ++i)
      boxes.Answer(IDOK);
    // Nothing listens on the port at 127.0.0.2: the connection is refused.
    NextLogin("127.0.0.2", "editor", "ed1tor-pw");
    NextLogin(nullptr, nullptr, nullptr, "127.0.0.2");
    EXPECT_FALSE(Start({"connect", c.password ? "127.0.0.1" : "127.0.0.2", "editor", c.password ? c.password : "pw"}));
    EXPECT_EQ(Texts(), c.texts);
    for (auto &b : boxes.Shown())
      if (b.text == refused) {
        EXPECT_EQ(b.icon(), UINT(MB_ICONEXCLAMATION));
      }
    EXPECT_EQ(dialogs.Remaining(), 0u);
    EndEditor();
    boxes.Clear();
  }
}

// A server that closes the connection in the middle of the login is said to
// have done so as soon as it closes, not taken for a silent one after the
// reply time-out.
TEST_F(EditorLogin, AServerThatClosesDuringTheLoginIsSaidAtOnce)
{
  const std::string closed = std::string(kCannotConnect) + "\n\n127.0.0.1, port " + std::to_string(server->Port()) +
                             ": the server closed the connection during the login.";
  for (const char *fault : {"version=close", "answer=close"}) {
    SCOPED_TRACE(fault);
    ASSERT_EQ("ok", server->Command(std::string("loginfault ") + fault));
    // The clock stands: only the close can end the login's wait.
    boxes.Answer(IDOK);
    NextLogin(nullptr, nullptr, nullptr, "127.0.0.1");
    EXPECT_FALSE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    EXPECT_EQ(Texts(), std::vector<std::string>{closed});
    EXPECT_EQ(dialogs.Remaining(), 0u);
    EndEditor();
    boxes.Clear();
  }
}

// A server that takes the connection and closes it at once, before the
// login has said anything: the editor's hello may fail to go out, or go
// out and be answered by the close; either way the editor says that the
// server closed the connection during the login, as soon as it does, never
// "No response from server!".
TEST_F(EditorLogin, AServerThatClosesAtOnceIsSaidToHaveClosedTheConnection)
{
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    int port = 0;
    int listener = ListenOnLoopback(&port);
    ASSERT_GE(listener, 0);
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(port)));
    std::thread closer([listener] {
      int fd = accept(listener, nullptr, nullptr);
      if (fd >= 0)
        close(fd);
    });
    const std::string closed = std::string(kCannotConnect) + "\n\n127.0.0.1, port " + std::to_string(port) +
                               ": the server closed the connection during the login.";
    // The clock stands: only the close can end the login's wait.
    boxes.Answer(IDOK);
    NextLogin(nullptr, nullptr, nullptr, "127.0.0.1");
    EXPECT_FALSE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    closer.join();
    close(listener);
    EXPECT_EQ(Texts(), std::vector<std::string>{closed});
    EXPECT_EQ(dialogs.Remaining(), 0u);
    app.reset();
    boxes.Clear();
  }
}

// A refusal by a code the editor has no text of its own for, and without a
// reason text, still says that the login failed, with the code the server
// gave, as the viewers do; then the dialog comes back, and OK in it with
// the same refusal says so again.
TEST_F(EditorLogin, ARefusalByAnUnknownCodeSaysCannotConnectWithTheCode)
{
  for (const char *code : {"7", "404"}) {
    SCOPED_TRACE(code);
    ASSERT_EQ("ok", server->Command(std::string("loginfault code=") + code));
    const std::string refused = std::string(kCannotConnect) + "\n\n127.0.0.1, port " +
                                std::to_string(server->Port()) +
                                ": the server refused the login with error code " + code + ".";
    boxes.Answer(IDOK).Answer(IDOK);
    NextLogin("127.0.0.1", "editor", "ed1tor-pw", "127.0.0.1", "editor");
    NextLogin(nullptr, nullptr, nullptr, "127.0.0.1", "editor");
    EXPECT_FALSE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    EXPECT_EQ(Texts(), (std::vector<std::string>{refused, refused}));
    for (auto &b : boxes.Shown())
      EXPECT_EQ(b.icon(), UINT(MB_ICONEXCLAMATION));
    EXPECT_EQ(dialogs.Remaining(), 0u);
    EXPECT_EQ(nullptr, app->GetSessionPtr());
    EXPECT_EQ(LockBody(), "-") << "no lock without a login";
    EndEditor();
    boxes.Clear();
  }
}

// Without a password the dialog asks, prefilled from the command line or
// else from the last login; its values are the ones that connect, and the
// server becomes the title.
TEST_F(EditorLogin, DialogPrefillAndItsValuesConnect)
{
  ASSERT_TRUE(RegWriteStringHKCU("Software\\Norvane\\Policy Editor\\4.1\\login", "server", "last-server"));
  ASSERT_TRUE(RegWriteStringHKCU("Software\\Norvane\\Policy Editor\\4.1\\login", "user", "last-user"));
  struct {
    std::vector<std::string> words;
    const char *server, *user;
  } cases[] = {
      {{}, "last-server", "last-user"},
      {{"connect", "127.0.0.1$###$$Main site", "bob", ""}, "127.0.0.1", "bob"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.server);
    NextLogin("127.0.0.1", "editor", "ed1tor-pw", c.server, c.user);
    ASSERT_TRUE(Start(c.words));
    EXPECT_EQ(dialogs.Remaining(), 0u);
    EXPECT_EQ(app->m_user, "editor");
    EXPECT_EQ(app->m_password, "ed1tor-pw");
    EXPECT_EQ(app->GetRulesDoc()->GetTitle(), "127.0.0.1");
    EXPECT_EQ(LockBody(), "");
    EndEditor();
  }
}

// A part of the policy that the server refuses to send at start-up is named
// to the person with the server's reason (or that it gave none), and the
// editor ends with a failing exit code and no main window left to use.
TEST_F(EditorLogin, ARefusedLoadAtStartUpSaysWhatAndWhyAndEnds)
{
  struct Case {
    const char *subject, *errtext, *what, *reason;
  } cases[] = {
      {"load-encryption-methods", "errtext=Methods%20table%20locked", "the encryption methods",
       "Methods table locked"},
      {"load-encryption-methods", "", "the encryption methods", "no reason was given."},
      {"load-setup-objects", "errtext=Setup%20unreadable", "the setup objects", "Setup unreadable"},
      {"load-conf-objects", "errtext=Database%20damaged", "the network objects database", "Database damaged"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.subject) + " " + c.errtext);
    ASSERT_EQ("ok", server->Command("clear-rules"));
    ASSERT_TRUE(server->Rule(std::string("subject=") + c.subject + " status=error code=17 " + c.errtext));
    boxes.Answer(IDOK);
    EXPECT_FALSE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
    EXPECT_EQ(app->m_exitCode, 1);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const std::string text = boxes.Shown()[0].text;
    EXPECT_EQ(text, std::string("The server refused to send ") + c.what + ":\n" + c.reason +
                        "\n\nPolicy Editor cannot start without it.");
    EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONSTOP));
    EndEditor();
    boxes.Clear();
  }
  // Loaded in full, the same editor starts and says nothing.
  ASSERT_EQ("ok", server->Command("clear-rules"));
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  EXPECT_EQ(app->m_exitCode, 0);
  EXPECT_TRUE(boxes.Shown().empty());
  EndEditor();
}

// The server refuses the security rule bases at log-in ("load-rules"): the
// editor starts with the kinds it was given, and the person is told which
// rule bases are not shown and the server's reason as it gave it. A server
// that has no collection of a kind leaves nothing out and says nothing of
// it (AServerWithoutAPolicyIsToldAsSuchNotAsMissingRights).
TEST_F(EditorLogin, RuleBasesTheServerRefusesAreNamedWithItsReason)
{
  ASSERT_TRUE(server->Rule("subject=load-rules status=error code=500 errtext=unreadable%20collection"));
  boxes.Answer(IDOK);
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  EXPECT_EQ(Texts(), std::vector<std::string>{"The server did not give the Security and Address Translation rule "
                                              "bases: unreadable collection\nThey are not shown, and Save leaves "
                                              "the server's copy of them as it is."});
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
  EXPECT_EQ(g_bSecurityPolicy, 0);
  EXPECT_EQ(TabKinds(), (std::vector<int>{2, 3})) << "the bandwidth and compression policies are shown";
}

// Two kinds refused at log-in make one report: a long reason for the first
// kind must not push the second kind out of it. Each reason is the server's
// and is cut on its own; the report around them is shown whole.
TEST_F(EditorLogin, AReportOfTwoRefusedKindsNamesBothWhateverTheFirstReason)
{
  const std::string longReason(1800, 'x');
  ASSERT_TRUE(server->Rule("subject=load-rules status=error code=500 errtext=" + longReason));
  ASSERT_TRUE(server->Rule("subject=load-command status=error code=500 errtext=queues%20table%20damaged"));
  const std::string endless(NX_BOX_TEXT_MAX * 4, 'y');
  ASSERT_TRUE(server->Rule("subject=load-command status=error code=500 errtext=" + endless));
  boxes.Answer(IDOK);
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string said = boxes.Shown()[0].text;
  EXPECT_NE(said.find("Security and Address Translation rule bases: " + longReason + "\n"), std::string::npos);
  EXPECT_NE(said.find("rule bases: queues table damaged\nThey are not shown"), std::string::npos) << said;
  // The third kind's reason, from the server, is cut where any box cuts it.
  EXPECT_NE(said.find(NxBoxShownText(endless.c_str()) + "\nThey are not shown"), std::string::npos);
  EXPECT_EQ(said.find(endless), std::string::npos) << "a server's reason is shown whole";
  const std::string end = "Save leaves the server's copy of them as it is.";
  EXPECT_EQ(said.substr(said.size() - end.size()), end) << "the report was cut";
}

// Quit in the first dialog ends start-up before anything reaches the server.
TEST_F(EditorLogin, QuitEndsStartUp)
{
  NextLogin(nullptr, nullptr, nullptr);
  EXPECT_FALSE(Start({}));
  EXPECT_EQ(dialogs.Remaining(), 0u);
  EXPECT_TRUE(server->Requests().empty());
  EXPECT_TRUE(boxes.Shown().empty());
}

// A word without either bandwidth bit hides the bandwidth policy: no tab, no
// such kind in the mask; the other kinds stay.
TEST_F(EditorLogin, NoBandwidthBitsHideTheBandwidthPolicy)
{
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "nobw", "nobw-pw"}));
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(g_bBandwidthPolicy, 0);
  EXPECT_EQ(g_bSecurityPolicy, 1);
  EXPECT_EQ(g_bCompressionPolicy, 1);
  EXPECT_EQ(app->GetPolicyKindMask(), 0x9u);
  EXPECT_EQ(app->GetStore()->GetPermissions() & 0x600u, 0u);
  EXPECT_EQ(app->GetStore()->GetPermissions(), 0x430d0u);
  EXPECT_EQ(TabKinds(), (std::vector<int>{0, 1, 3}));
}

// A user without policy permissions sees no tab, and the window says why
// instead of staying blank.
TEST_F(EditorLogin, AUserWithoutPolicyRightsIsToldWhyTheWindowIsEmpty)
{
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "alice", "s3cret-pw"}));
  EXPECT_EQ(TabKinds(), std::vector<int>{});
  auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
  ASSERT_NE(tabs, nullptr);
  app->GetMainFrame()->ShowWindow(SW_SHOW);
  NxUiDriver::Settle();
  EXPECT_FALSE(tabs->GetTabCtrl().IsWindowVisible()) << "no empty tab row over the words";
  CRecordingDC dc(800, 600);
  tabs->NxDrawInto(&dc);
  std::string shown;
  for (const NxDcOp &op : dc.Texts())
    shown += op.text.GetString();
  EXPECT_NE(shown.find("no permission to read or edit"), std::string::npos) << shown;
}

// While the login dialog is up nobody is logged in yet: the window behind it
// does not tell of missing rights. Once the user without policy rights has
// logged in, it does.
TEST_F(EditorLogin, TheWindowBehindTheLoginDialogTellsOfNoMissingRights)
{
  auto drawnText = [] {
    std::string shown;
    DrawnTabTexts(shown);
    return shown;
  };
  bool sawView = false;
  std::string behindDialog;
  dialogs.Expect(IDD_LOGIN, [&](NxDialogDriver &d) {
    sawView = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()) != nullptr;
    behindDialog = drawnText();
    d.Type(IDC_LOGIN_SERVER, "127.0.0.1");
    d.Type(IDC_LOGIN_USER, "alice");
    d.Type(IDC_LOGIN_PASSWORD, "s3cret-pw");
    d.Click(IDOK);
  });
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(Start({}));
  EXPECT_EQ(dialogs.Remaining(), 0u);
  EXPECT_TRUE(sawView) << "the main window stands behind the dialog";
  EXPECT_EQ(behindDialog.find("no permission"), std::string::npos) << behindDialog;
  EXPECT_NE(drawnText().find("no permission to read or edit"), std::string::npos);
}

// A user with every policy right against a server whose database holds no
// policy (no rule file of any kind): the window says that the server holds
// none, not that the user may read none.
TEST_F(EditorLogin, AServerWithoutAPolicyIsToldAsSuchNotAsMissingRights)
{
  const std::string empty = reg.dir() + "/no-policy";
  std::filesystem::copy(policy, empty);
  for (const char *file : {"rules.nxs", "qdrules.nxs", "cmprules.nxs"})
    std::filesystem::remove(empty + "/" + file);
  ASSERT_EQ(0u, server->Command("database " + empty).rfind("ok", 0));
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
  ASSERT_EQ(app->GetStore()->GetPermissions(), 0x436d0u);
  EXPECT_EQ(TabKinds(), std::vector<int>{});
  std::string shown;
  ASSERT_TRUE(DrawnTabTexts(shown, "\n")) << "no tab view";
  EXPECT_NE(shown.find("The management server holds no Security, Bandwidth or Compression policy."),
            std::string::npos)
      << shown;
  EXPECT_EQ(shown.find("no permission"), std::string::npos) << shown;
}

// A user without policy rights (alice) logged in through the login dialog
// while another editor holds the database, or asking for read-only: the
// grant does not reach past the login's own rights, so the window shows no
// policy and says why, as it does for her alone.
TEST_F(EditorLogin, NoPolicyRightsStayNoneWhileAnotherEditorHoldsTheDatabase)
{
  for (bool otherEditor : {true, false}) {
    SCOPED_TRACE(otherEditor ? "another editor holds the lock" : "read-only asked for");
    std::unique_ptr<CRulewrightApp> first;
    if (otherEditor) {
      ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", "ed1tor-pw"}));
      ASSERT_EQ(app->GetStore()->GetPermissions(), 0x436d0u);
      first = std::move(app);
    }
    dialogs.Expect(IDD_LOGIN, [&](NxDialogDriver &d) {
      d.Type(IDC_LOGIN_SERVER, "127.0.0.1");
      d.Type(IDC_LOGIN_USER, "alice");
      d.Type(IDC_LOGIN_PASSWORD, "s3cret-pw");
      if (!otherEditor)
        d.Click(IDC_LOGIN_READONLY);
      d.Click(IDOK);
    });
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(Start({}));
    EXPECT_EQ(dialogs.Remaining(), 0u);
    EXPECT_EQ(app->GetStore()->GetPermissions() & ~0x1fu, 0u) << std::hex << app->GetStore()->GetPermissions();
    EXPECT_EQ(TabKinds(), std::vector<int>{});
    std::string shown;
    ASSERT_TRUE(DrawnTabTexts(shown)) << "no tab view";
    EXPECT_NE(shown.find("no permission to read or edit"), std::string::npos) << shown;
    app.reset();
    first.reset();
    EndEditor();  // the lock goes with the connections
    boxes.Clear();
  }
}

// The login password in the editor's memory: given as the password word, on
// standard input or through the launcher's pipe, it is held once while the
// editor runs (for the siblings it starts) and nowhere once it ended.
TEST_F(EditorLogin, ThePasswordIsHeldOnceWhileRunningAndGoneAfterTheEnd)
{
  for (const char *way : {"word", "standard input", "pipe"}) {
    SCOPED_TRACE(way);
    char password[25];
    MaskedSecret secret(24, password);
    ASSERT_TRUE(WriteOneUserFile(reg.dir() + "/users.nxs", "editor", password, "436d0"));
    ASSERT_EQ("ok", server->Command("login users=" + reg.dir() + "/users.nxs key=" + reg.dir() + "/server.key"));
    char connect[] = "connect", host[] = "127.0.0.1", user[] = "editor", dash[] = "-", none[] = "";
    const std::string how = way;
    char *word = how == "word" ? password : how == "pipe" ? none : dash;
    int savedInput = -1;
    if (how == "pipe") {
      ASSERT_TRUE(PipePasswordToStartUp(password));
    } else if (how == "standard input") {
      int fds[2];
      ASSERT_EQ(0, pipe(fds));
      size_t n = strlen(password);
      ASSERT_EQ(ssize_t(n), write(fds[1], password, n));
      ASSERT_EQ(1, write(fds[1], "\n", 1));
      close(fds[1]);
      savedInput = dup(0);
      dup2(fds[0], 0);
      close(fds[0]);
    }
    app = std::make_unique<CRulewrightApp>();
    for (char *w : {connect, host, user, word})
      app->m_args.emplace_back(w);
    nxwipe(password, sizeof password);
    boxes.AllowUnscriptedOk(true);
    BOOL started = app->InitInstance();
    if (savedInput >= 0) {
      dup2(savedInput, 0);
      close(savedInput);
    }
    ASSERT_TRUE(started);
    ASSERT_NE(nullptr, app->GetSessionPtr());
    EXPECT_EQ(1, secret.CountInMemory());
    EndEditor();
    EXPECT_EQ(0, secret.CountInMemory());
    boxes.Clear();
  }
}

// The password typed into the login dialog: once OK has handed it on, the
// editor holds it once (for the siblings it starts), the field keeps no copy
// of its own in any form, and once the editor ended nothing is left.
TEST_F(EditorLogin, APasswordTypedInTheDialogIsHeldOnceAndTheFieldKeepsNone)
{
  char password[25];
  MaskedSecret secret(24, password);
  ASSERT_TRUE(WriteOneUserFile(reg.dir() + "/users.nxs", "editor", password, "436d0"));
  ASSERT_EQ("ok", server->Command("login users=" + reg.dir() + "/users.nxs key=" + reg.dir() + "/server.key"));
  dialogs.Expect(IDD_LOGIN, [&](NxDialogDriver &d) {
    d.Type(IDC_LOGIN_SERVER, "127.0.0.1");
    d.Type(IDC_LOGIN_USER, "editor");
    // Typed key by key into the field, as a person types it.
    NxUiDriver hands(d.Dialog());
    hands.Click(IDC_LOGIN_PASSWORD);
    hands.Type(password);
    nxwipe(password, sizeof password);
    EXPECT_EQ(0, secret.CountInMemory()) << "the typed text lies in the field only";
    EXPECT_EQ(1, secret.CountWideInMemory()) << "the field's own text";
    hands.Click(IDOK);
  });
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "editor", ""}));
  EXPECT_EQ(dialogs.Remaining(), 0u);
  ASSERT_NE(nullptr, app->GetSessionPtr());
  EXPECT_EQ(1, secret.CountInMemory());
  EXPECT_EQ(0, secret.CountWideInMemory());
  EndEditor();
  EXPECT_EQ(0, secret.CountInMemory());
  EXPECT_EQ(0, secret.CountWideInMemory());
}

}  // namespace
