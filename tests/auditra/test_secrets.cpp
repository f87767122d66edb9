// The login password in the log viewer's memory: handed over on the command
// line or through the launcher's pipe, it is held once while the program
// runs (it reconnects with it) and nowhere once the program ended.
#include "auditrafixture.h"

#include "common/nxrun.h"
#include "common/viewerdlgs.h"
#include "nxcrypto/nxwipe.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "tests/support/memscan.h"
#include "tests/support/typedsecret.h"

namespace {

class AuditraSecrets : public AuditraFixture {};

TEST_F(AuditraSecrets, ThePasswordIsHeldOnceWhileRunningAndGoneAfterTheEnd)
{
  for (bool piped : {false, true}) {
    SCOPED_TRACE(piped ? "piped" : "typed");
    char password[25];
    MaskedSecret secret(24, password);
    ASSERT_TRUE(WriteOneUserFile(work + "/users.nxs", "alice", password));
    ASSERT_EQ("ok", server.Command("login users=" + work + "/users.nxs key=" + reg.dir() + "/server.key"));
    // As main() gets it: the words of the command line, the password's own
    // word then wiped from them before the program object sees them.
    char program[] = "auditra", connect[] = "connect", host[] = "127.0.0.1", user[] = "alice", none[] = "";
    char *argv[] = {program, connect, host, user, piped ? none : password, nullptr};
    if (piped)
      ASSERT_TRUE(PipePasswordToStartUp(password));
    else
      ASSERT_EQ(1, NxHideCommandLinePassword(5, argv, "auditra"));
    nxwipe(password, sizeof password);
    std::vector<CString> words;
    for (int i = 1; i < 5; ++i)
      words.emplace_back(argv[i]);

    ASSERT_TRUE(Start(words));
    Settle();
    ASSERT_NE(nullptr, app->GetStore());
    EXPECT_FALSE(app->Login().password.IsEmpty()) << "logged in with it";
    EXPECT_EQ(1, secret.CountInMemory());

    if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
      app->m_pMainWnd->DestroyWindow();
    NxResetQueue();
    app->ExitInstance();
    app.reset();
    EXPECT_EQ(0, secret.CountInMemory());
  }
}

// Typed into the login dialog key by key: once OK has handed it on, the
// viewer holds it once and the field keeps no copy in any form.
TEST_F(AuditraSecrets, APasswordTypedInTheLoginDialogIsHeldOnceAndTheFieldKeepsNone)
{
  char password[25];
  MaskedSecret secret(24, password);
  ASSERT_TRUE(WriteOneUserFile(work + "/users.nxs", "alice", password));
  ASSERT_EQ("ok", server.Command("login users=" + work + "/users.nxs key=" + reg.dir() + "/server.key"));
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_LOGIN, [&](NxDialogDriver &d) {
    d.Type(NX_IDC_LOGIN_SERVER, "127.0.0.1");
    d.Type(NX_IDC_LOGIN_USER, "alice");
    nxtest::TypeSecretAndOk(d, NX_IDC_LOGIN_PASSWORD, password, sizeof password, secret);
  });
  ASSERT_TRUE(Start({"connect", "127.0.0.1", "alice", ""}));
  Settle();
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_NE(nullptr, app->GetStore());
  EXPECT_EQ(1, secret.CountInMemory());
  EXPECT_EQ(0, secret.CountWideInMemory());

  if (app->m_pMainWnd && app->m_pMainWnd->m_hWnd)
    app->m_pMainWnd->DestroyWindow();
  NxResetQueue();
  app->ExitInstance();
  app.reset();
  EXPECT_EQ(0, secret.CountInMemory());
  EXPECT_EQ(0, secret.CountWideInMemory());
}

}  // namespace
