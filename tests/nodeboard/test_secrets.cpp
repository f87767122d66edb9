// The login password in the status viewer's memory: handed over on the
// command line, on standard input or through the launcher's pipe, it is held
// once while the program runs (it reconnects with it) and nowhere once the
// program ended.
#include "appfixture.h"

#include <memory>

#include "common/nxrun.h"
#include "common/viewerdlgs.h"
#include "nxcrypto/nxwipe.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "tests/support/memscan.h"
#include "tests/support/typedsecret.h"

namespace {

TEST_F(AppTest, ThePasswordIsHeldOnceWhileRunningAndGoneAfterTheEnd)
{
  for (const char *way : {"word", "pipe", "standard input"}) {
    SCOPED_TRACE(way);
    const std::string how = way;
    char password[25];
    MaskedSecret secret(24, password);
    ASSERT_TRUE(WriteOneUserFile(dbDir + "/users.nxs", "alice", password));
    ASSERT_EQ("ok", server.Command("login users=" + dbDir + "/users.nxs key=" + reg.dir() + "/server.key"));
    // As main() gets it: the words of the command line, the password's own
    // word then wiped from them before the program object sees them; the
    // word "-" stays, and the password waits on standard input.
    char program[] = "nodeboard", connect[] = "connect", host[] = "127.0.0.1", user[] = "alice", none[] = "",
         dash[] = "-";
    char *word = how == "word" ? password : how == "pipe" ? none : dash;
    char *argv[] = {program, connect, host, user, word, nullptr};
    std::unique_ptr<PasswordOnStandardInput> input;
    if (how == "pipe") {
      ASSERT_TRUE(PipePasswordToStartUp(password));
    } else if (how == "word") {
      ASSERT_EQ(1, NxHideCommandLinePassword(5, argv, "nodeboard"));
    } else {
      input = std::make_unique<PasswordOnStandardInput>(password);
      ASSERT_TRUE(input->ok());
      ASSERT_EQ(0, NxHideCommandLinePassword(5, argv, "nodeboard"));
      EXPECT_STREQ("-", argv[4]);
    }
    nxwipe(password, sizeof password);
    app = std::make_unique<CNodeboardApp>();
    app->m_args.clear();
    for (int i = 1; i < 5; ++i)
      app->m_args.emplace_back(argv[i]);

    BOOL started = app->InitInstance();
    input.reset();
    ASSERT_TRUE(started);
    settle();
    ASSERT_TRUE(app->m_connected);
    EXPECT_EQ(1, secret.CountInMemory());

    app->m_pMainWnd->DestroyWindow();
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    app->ExitInstance();
    app.reset();
    EXPECT_EQ(0, secret.CountInMemory());
  }
}

// Typed into the login dialog key by key: once OK has handed it on, the
// viewer holds it once and the field keeps no copy in any form.
TEST_F(AppTest, APasswordTypedInTheLoginDialogIsHeldOnceAndTheFieldKeepsNone)
{
  char password[25];
  MaskedSecret secret(24, password);
  ASSERT_TRUE(WriteOneUserFile(dbDir + "/users.nxs", "alice", password));
  ASSERT_EQ("ok", server.Command("login users=" + dbDir + "/users.nxs key=" + reg.dir() + "/server.key"));
  app->m_args.clear();
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_LOGIN, [&](NxDialogDriver &d) {
    d.Type(NX_IDC_LOGIN_SERVER, "127.0.0.1");
    d.Type(NX_IDC_LOGIN_USER, "alice");
    nxtest::TypeSecretAndOk(d, NX_IDC_LOGIN_PASSWORD, password, sizeof password, secret);
  });
  ASSERT_TRUE(app->InitInstance());
  settle();
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_TRUE(app->m_connected);
  EXPECT_EQ(1, secret.CountInMemory());
  EXPECT_EQ(0, secret.CountWideInMemory());

  app->m_pMainWnd->DestroyWindow();
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  app->ExitInstance();
  app.reset();
  EXPECT_EQ(0, secret.CountInMemory());
  EXPECT_EQ(0, secret.CountWideInMemory());
}

}  // namespace
