// The login end to end: the real session against the test management server
// over loopback, for each client kind, with the server's faults.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "common/nxlogin.h"
#include "common/nxsession.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "nxcrypto/nxcomcrypt.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/qtqueue.h"
#include "tests/support/regtestdir.h"
#include "tests/server/src/serverproc.h"
#include "tests/server/src/testserver.h"

namespace {

// The hook set in SetUp turns an index into the id at that position, so the order of the entries
// matters.
const int kLoginMessageIds[] = {131, 132, 133, 259, 243, 246, 245, -1};
const char kIncompatible[] = "Server version is incompatible. ";
const char kNoResponse[] = "No response from server!";
const std::string kAlicePw = "s3cret-pw";

// Gives back one reference when it goes out of scope. Copying is ruled out because two owners
// would release the same reference twice.
struct Owned {
  NxSet *p;
  explicit Owned(NxSet *s) : p(s) {}
  ~Owned() { nxset_release(p); }
  Owned(const Owned &) = delete;
  Owned &operator=(const Owned &) = delete;
};

// Each test gets its own registry folder, manual clock, scripted message boxes and server process.
// Members are destroyed in reverse order, so the registry folder, declared first, outlasts the
// server that keeps its key file there.
class LoginTest : public ::testing::Test {
protected:
  ScopedRegistryDir reg;
  NxScopedManualClock clock;
  NxScriptedMessageBoxes boxes;
  nxtest::ServerProcess server;
  std::unique_ptr<CNxSession> session;

  void SetUp() override {
    static const NxStringResource strings[] = {
        {259, kNoResponse}, {246, kIncompatible}, {243, "Incorrect reply from server (seq or subject mismatch)."}};
    NxAddStringTable(strings, sizeof strings / sizeof strings[0]);
    NxSetAppHooks({nullptr, nullptr, nullptr, [](int i) { return NxMessageIdFromTable(kLoginMessageIds, i); }});
    // A message box that no test scripted an answer for becomes a test failure.
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxQtEnsureApplication();
    NxResetQueue();
    ASSERT_TRUE(server.Running());
    // Connect takes no port, so the server's port has to be in the registry before the first
    // login.
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server.Port())));
    useKey("server.key");
  }

  void TearDown() override {
    // The session goes first, while the queue and the hooks it may use are still in place. The
    // idle handler is removed because a test's handler can hold a pointer to this fixture.
    session.reset();
    NxSetIdleHandler(nullptr);
    NxResetQueue();
    NxSetAppHooks({});
  }

  // Points the server at a key file in the test's folder (made when new).
  void useKey(const std::string &name) {
    ASSERT_EQ("ok", server.Command("login users=" + std::string(NX_FIXTURES) + "/login/users.nxs key=" + reg.dir() +
                                   "/" + name));
  }
  // A failed ASSERT in a helper leaves only the helper; the test that called it goes on.
  void faults(const std::string &spec) { ASSERT_EQ("ok", server.Command("loginfault " + spec)); }
  // The answer is "ok " followed by the key, so the first three characters are cut off. Any other
  // answer gives an empty string.
  std::string serverKey() {
    std::string line = server.Command("serverkey");
    return line.rfind("ok ", 0) == 0 ? line.substr(3) : "";
  }

  // Every call starts from a new session, and the old one is destroyed only after the new one
  // exists. The result is 1 for a login and 0 for a refusal.
  int connect(const char *kind, const char *user, const std::string &password, unsigned *error) {
    session = std::make_unique<CNxSession>();
    return session->Connect("127.0.0.1", user, password.c_str(), kind, error);
  }

  std::string stored(const char *server = "127.0.0.1") {
    CString key;
    return RegReadStringHKLM(NX_KNOWN_SERVERS_KEY, server, &key, nullptr) ? std::string(key) : "<none>";
  }

  // The sets the server received, in order.
  std::vector<std::string> received() {
    std::vector<std::string> out;
    for (auto &r : server.Requests()) out.push_back(r.second);
    return out;
  }
};

std::string attr(const std::string &text, const char *key) {
  // The returned string is built before s releases the set, so it does not point into freed
  // memory.
  Owned s(nxset_from_string(text.c_str()));
  return s.p ? nxobj_get(s.p, key) : "<unreadable>";
}

TEST_F(LoginTest, EveryClientKindLogsInAndTalksEnciphered) {
  // The timeout is the text the client sends in its first message while the registry sets no other
  // value.
  struct Case {
    const char *kind;
    const char *timeout;
  } cases[] = {{"rule-editor", "60"},   {"global-rule-editor", "0"}, {"multi-domain-gui", "0"},
               {"log-viewer", "120"},   {"system-status", "180"},    {"real-time-monitor", "0"}};
  for (const Case &c : cases) {
    ASSERT_EQ("ok", server.Command("clear-requests"));
    // A successful login must leave error alone, which the 77 shows.
    unsigned error = 77;
    ASSERT_EQ(1, connect(c.kind, "alice", kAlicePw, &error)) << c.kind;
    EXPECT_EQ(77u, error);
    EXPECT_EQ(0x1fu, session->GetPermissions());
    int major = 0, minor = 0;
    session->GetServerRelease(&major, &minor);
    EXPECT_EQ(4, major);
    EXPECT_EQ(1, minor);
    EXPECT_EQ(1, nxcomm_has_crypto(session->GetCommId()));
    // A request after the login goes through the cipher both ways.
    ASSERT_TRUE(server.Rule("subject=after-login body=(b :answer (fine))"));
    NxSet *reply = nullptr;
    EXPECT_EQ(0, session->SendCommand("after-login", nullptr, &reply, 1, 1, 0, 1)) << c.kind;
    Owned hold(reply);
    ASSERT_NE(nullptr, reply);
    EXPECT_STREQ("fine", nxobj_get(nxobj_child(reply, "body", 0), "answer"));

    std::vector<std::string> got = received();
    // The four messages are the client's description, the user name, the password message and the
    // request made after the login. Clearing the list at the top of the loop keeps the count the
    // same for each kind.
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ(c.kind, attr(got[0], "type"));
    EXPECT_EQ(c.timeout, attr(got[0], "timeout"));
    EXPECT_EQ("true", attr(got[0], "encryption_on"));
    EXPECT_EQ("alice", attr(got[1], "name"));
    // The password may not appear readable in any of them, including the message that carries it.
    for (const std::string &t : got) EXPECT_EQ(std::string::npos, t.find(kAlicePw)) << c.kind;
  }
  // The first login pinned the key without a question, and the later ones found it matching.
  EXPECT_EQ(serverKey(), stored());
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(LoginTest, PasswordsUpToTheLongestThatTheExchangeCarries) {
  unsigned error = 0;
  // 54 + 54 = 108 characters, the longest password accepted. The two halves differ, so a password
  // cut after the first half would not match.
  ASSERT_EQ(1, connect("rule-editor", "carol", std::string(54, 'c') + std::string(54, 'C'), &error));
  EXPECT_EQ(0x8000u, session->GetPermissions());
  // Empty permissions read as none.
  ASSERT_EQ(1, connect("log-viewer", "bob", "pw4bob", &error));
  EXPECT_EQ(0u, session->GetPermissions());

  // One character more is refused before anything is sent.
  ASSERT_EQ("ok", server.Command("clear-requests"));
  boxes.Answer(IDOK);
  EXPECT_EQ(0, connect("rule-editor", "carol", std::string(109, 'c'), &error));
  ASSERT_EQ(1u, boxes.Shown().size());
  // The message tells the user the limit.
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("108"));
  EXPECT_TRUE(received().empty());
}

TEST_F(LoginTest, ServerRefusalsCarryTheirCode) {
  // An unknown user and a wrong password share code 1, so the answer does not tell which it was.
  // Code 2 means the user is known but may not use this kind of client.
  struct Case {
    const char *kind, *user;
    std::string password;
    unsigned code;
  } cases[] = {
      {"rule-editor", "alice", "wrong-password", 1},
      {"rule-editor", "alice", "s3cret-p", 1},  // a prefix of the right one
      {"rule-editor", "nobody", kAlicePw, 1},
      {"rule-editor", "bob", "pw4bob", 2},      // bob may use the log viewer only
  };
  for (const Case &c : cases) {
    unsigned error = 0;
    EXPECT_EQ(0, connect(c.kind, c.user, c.password, &error)) << c.user << " " << c.password;
    EXPECT_EQ(c.code, error) << c.user << " " << c.password;
    // A refused login must not leave a cipher on the connection.
    EXPECT_EQ(0, nxcomm_has_crypto(session->GetCommId()));
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(LoginTest, OnlyAnOkStatusLogsIn) {
  // The result column serves twice: the cipher is expected to be on exactly when the login
  // succeeds.
  struct Case {
    const char *status;
    int result;
  } cases[] = {{"OK", 1}, {"Error", 0}, {"-", 0}, {"fine", 0}};
  for (const Case &c : cases) {
    faults(std::string("status=") + c.status);
    // Starting at 55 shows that a refusal without a code sets error to 0.
    unsigned error = 55;
    EXPECT_EQ(c.result, connect("rule-editor", "alice", kAlicePw, &error)) << c.status;
    EXPECT_EQ(c.result, nxcomm_has_crypto(session->GetCommId())) << c.status;
    if (!c.result) {
      EXPECT_EQ(0u, error) << c.status;  // no error-code in the answer
    }
  }
}

TEST_F(LoginTest, IncompatibleServerVersionsAreRefused) {
  // Each fault spoils one thing in the version answer, and each must bring up the same message
  // once, hence four boxes at the end.
  for (const char *fault : {"release3", "norelease", "noipaddr", "minor1"}) {
    faults(std::string("version=") + fault);
    boxes.Answer(IDOK);
    unsigned error = 0;
    EXPECT_EQ(0, connect("rule-editor", "alice", kAlicePw, &error)) << fault;
    ASSERT_FALSE(boxes.Shown().empty());
    EXPECT_EQ(kIncompatible, boxes.Shown().back().text) << fault;
  }
  EXPECT_EQ(4u, boxes.Shown().size());
  // The refusal comes before the key is pinned.
  EXPECT_EQ("<none>", stored());
}

TEST_F(LoginTest, AVersionRefusalShowsTheServersText) {
  // The blanks are written as %20 because blanks separate the parts of a command; the box shows
  // the decoded text.
  faults("version=refuse msg=Too%20many%20editors%20connected.");
  boxes.Answer(IDOK);
  unsigned error = 0;
  EXPECT_EQ(0, connect("rule-editor", "alice", kAlicePw, &error));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Too many editors connected.", boxes.Shown()[0].text);
  // Without a text the refusal is silent.
  faults("version=refuse");
  EXPECT_EQ(0, connect("rule-editor", "alice", kAlicePw, &error));
  // Still the one box from before. No answer was scripted, so a second box would also have been
  // reported as a failure.
  EXPECT_EQ(1u, boxes.Shown().size());
}

TEST_F(LoginTest, NoVersionAnswerEndsWithItsOwnCode) {
  faults("version=silent");
  boxes.Answer(IDOK);
  // While the session waits with nothing to do, time runs on.
  NxSetIdleHandler([this](LONG) {
    // The clock moves only when told to. Without this step the wait for an answer would never
    // reach its time limit.
    clock.Advance(1000);
    return TRUE;
  });
  unsigned error = 0;
  EXPECT_EQ(0, connect("rule-editor", "alice", kAlicePw, &error));
  EXPECT_EQ(NX_LOGIN_NO_ANSWER, error);
  EXPECT_NE(NX_LOGIN_UNAUTHORIZED_CLIENT, error) << "a silent server is not a refusal";
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ(kNoResponse, boxes.Shown()[0].text);
}

TEST_F(LoginTest, FaultyKeyExchangeAnswersEndTheLoginSilently) {
  for (const char *fault : {"tamper", "badsig", "ekeylen", "clear"}) {
    faults(std::string("answer=") + fault);
    ASSERT_EQ("ok", server.Command("clear-requests"));
    unsigned error = 0;
    EXPECT_EQ(0, connect("rule-editor", "alice", kAlicePw, &error)) << fault;
    EXPECT_EQ(0, nxcomm_has_crypto(session->GetCommId()));
    // No password message went out, and the key was not pinned.
    EXPECT_EQ(2u, received().size()) << fault;
    EXPECT_EQ("<none>", stored()) << fault;
  }
  EXPECT_TRUE(boxes.Shown().empty());
}

TEST_F(LoginTest, NewServerIsAskedAboutWhenNewServersAreNotTrusted) {
  // With this value at 0 an unknown server leads to a question. When it is absent, the key is
  // pinned silently.
  ASSERT_TRUE(RegWriteDwordHKLM(NX_CONNECTION_KEY, "NewServerOK", 0));
  // 16 bytes as two hex digits each, 15 colons and the terminator: 32 + 15 + 1 = 48.
  char fingerprint[48];
  std::string key = serverKey();
  ServerKeyFingerprint(key.c_str(), fingerprint);

  boxes.Answer(IDNO);
  unsigned error = 0;
  EXPECT_EQ(0, connect("rule-editor", "alice", kAlicePw, &error));
  ASSERT_EQ(1u, boxes.Shown().size());
  const auto &box = boxes.Shown()[0];
  EXPECT_EQ(UINT(MB_YESNO), box.buttons());
  EXPECT_EQ(UINT(MB_ICONWARNING), box.icon());
  EXPECT_NE(std::string::npos, box.text.find(fingerprint));
  EXPECT_NE(std::string::npos, box.text.find("management station \"127.0.0.1\""));
  EXPECT_EQ("<none>", stored());
  EXPECT_EQ(2u, received().size());  // the password was not sent

  boxes.Answer(IDYES);
  EXPECT_EQ(1, connect("rule-editor", "alice", kAlicePw, &error));
  // Yes stores the key under the name that was used to connect.
  EXPECT_EQ(key, stored());
  // Known now: no question.
  EXPECT_EQ(1, connect("rule-editor", "alice", kAlicePw, &error));
  EXPECT_EQ(2u, boxes.Shown().size());
  // The same server by another name is another server.
  boxes.Answer(IDNO);
  // Written out because connect() is fixed to 127.0.0.1. Keys are stored by name, so "localhost"
  // has none yet.
  session = std::make_unique<CNxSession>();
  EXPECT_EQ(0, session->Connect("localhost", "alice", kAlicePw.c_str(), "rule-editor", &error));
  EXPECT_EQ(3u, boxes.Shown().size());
}

TEST_F(LoginTest, AChangedServerKeyIsAskedAbout) {
  unsigned error = 0;
  ASSERT_EQ(1, connect("rule-editor", "alice", kAlicePw, &error));  // NewServerOK absent: pinned silently
  std::string first = stored();
  EXPECT_EQ(serverKey(), first);
  EXPECT_TRUE(boxes.Shown().empty());

  // The server takes another key file while it runs, so the pinned key no longer matches.
  useKey("regenerated.key");
  std::string second = serverKey();
  ASSERT_NE(first, second);
  char fingerprint[48];
  ServerKeyFingerprint(second.c_str(), fingerprint);
  boxes.Answer(IDNO);
  EXPECT_EQ(0, connect("rule-editor", "alice", kAlicePw, &error));
  ASSERT_EQ(1u, boxes.Shown().size());
  // A changed key is shown as an error, whereas an unknown server brings only a warning.
  EXPECT_EQ(UINT(MB_ICONERROR), boxes.Shown()[0].icon());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find(fingerprint));
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("were regenerated.  To protect"));
  // No keeps the old key pinned; only the Yes below replaces it.
  EXPECT_EQ(first, stored());

  boxes.Answer(IDYES);
  EXPECT_EQ(1, connect("rule-editor", "alice", kAlicePw, &error));
  EXPECT_EQ(second, stored());
}

TEST_F(LoginTest, AKnownServersStoreThatCannotBeWrittenIsReported) {
  // Put a folder where the store's file goes: reading finds nothing, writing fails.
  ASSERT_TRUE(RegWriteStringHKLM(NX_KNOWN_SERVERS_KEY, "placeholder", "x"));
  // The write above made the store's file exist, so its path can be found by the "known" in its
  // name.
  std::string folder = NxRegistryFolder(1), file;
  for (auto &e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().find("known") != std::string::npos) file = e.path().string();
  ASSERT_FALSE(file.empty());
  std::filesystem::remove(file);
  // The entry inside keeps the folder from being empty, so a file cannot simply be renamed over
  // it.
  std::filesystem::create_directories(file + "/blocked");

  boxes.Answer(IDOK);
  unsigned error = 0;
  // The login itself still succeeds; only the saving of the key failed, and the user is told.
  EXPECT_EQ(1, connect("rule-editor", "alice", kAlicePw, &error));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("could not be saved"));
}

TEST_F(LoginTest, TrafficAfterTheLoginIsUnreadable) {
  unsigned error = 0;
  ASSERT_EQ(1, connect("rule-editor", "alice", kAlicePw, &error));
  ASSERT_TRUE(server.Rule("subject=secret-subject body=(b :payload (visible-only-in-clear))"));
  EXPECT_EQ(0, session->SendCommand("secret-subject", nullptr, nullptr, 1, 1, 0, 1));
  std::string line = server.Command("capture");
  ASSERT_EQ(0u, line.rfind("ok ", 0)) << line;
  // The line is "ok ", the received bytes in hex, a blank and the sent bytes in hex. The search
  // starts at 3 to pass the blank after "ok".
  size_t sp = line.find(' ', 3);
  ASSERT_NE(std::string::npos, sp);
  std::string in = nxtest::HexDecode(line.substr(3, sp - 3)), out = nxtest::HexDecode(line.substr(sp + 1));
  // An empty capture would pass the searches below without proving anything.
  EXPECT_GT(in.size(), 8u);
  EXPECT_GT(out.size(), 8u);
  EXPECT_EQ(std::string::npos, in.find("secret-subject"));
  EXPECT_EQ(std::string::npos, out.find("secret-subject"));
  EXPECT_EQ(std::string::npos, out.find("visible-only-in-clear"));
  // The server read it all the same.
  EXPECT_NE(std::string::npos, received().back().find("secret-subject"));
}

TEST_F(LoginTest, VersionChecksAndHelpers) {
  CNxSession s;
  Owned ours(MakeVersionSet("rule-editor"));
  // Accepted are major 1, minor 0, authver 536870912, a release of at least 4 and an address that
  // is not empty. A missing minor or authver is let through, a missing release is not. Numbers may
  // be written in hex, as 0x5 is.
  struct Case {
    const char *reply;
    int ok;
  } cases[] = {
      {"(\n\t:major (1)\n\t:minor (0)\n\t:authver (536870912)\n\t:major_release_version (4)\n\t:ipaddr (a)\n)\n", 1},
      {"(\n\t:major (1)\n\t:major_release_version (0x5)\n\t:ipaddr (a)\n)\n", 1},  // minor and authver missing
      {"(\n\t:major (2)\n\t:major_release_version (4)\n\t:ipaddr (a)\n)\n", 0},
      {"(\n\t:major (1)\n\t:minor (1)\n\t:major_release_version (4)\n\t:ipaddr (a)\n)\n", 0},
      {"(\n\t:major (1)\n\t:authver (536870913)\n\t:major_release_version (4)\n\t:ipaddr (a)\n)\n", 0},
      {"(\n\t:major (1)\n\t:major_release_version (4)\n\t:ipaddr ()\n)\n", 0},
      {"(\n\t:major (1)\n\t:major_release_version (3)\n\t:ipaddr (a)\n)\n", 0},
      {"(\n\t:major (1)\n\t:ipaddr (a)\n)\n", 0},
  };
  for (const Case &c : cases) {
    Owned reply(nxset_from_string(c.reply));
    ASSERT_NE(nullptr, reply.p) << c.reply;
    // Started at -9 so that the 0 below must have been stored, even for the reply that has no
    // minor.
    int major = -9, minor = -9;
    EXPECT_EQ(c.ok, s.CheckServerVersion(reply.p, ours.p, &major, &minor)) << c.reply;
    if (c.ok) {
      EXPECT_EQ(0, minor);
    }
  }
  EXPECT_STREQ("60", nxobj_get(ours.p, "timeout"));
  // The registry value replaces the 60 seen above. It is found for the client kind in any case and
  // leaves the global editor at 0.
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "UI_ALIVE_TO", 30));
  EXPECT_EQ(30u, GetAliveTimeout("RULE-EDITOR"));
  EXPECT_EQ(0u, GetAliveTimeout("global-rule-editor"));
  EXPECT_EQ(8998u, CNxSession::DefaultPort("global-rule-editor"));
  EXPECT_EQ(8998u, CNxSession::DefaultPort("multi-domain-gui"));
  EXPECT_EQ(258u, CNxSession::DefaultPort("Global-Rule-Editor"));  // the port compares exactly
  EXPECT_EQ(258u, CNxSession::DefaultPort("log-viewer"));

  char fp[48];
  ServerKeyFingerprint("abc", fp);
  // This is the well-known MD5 digest of "abc", in capitals with colons between the bytes.
  EXPECT_STREQ("90:01:50:98:3C:D2:4F:B0:D6:96:3F:7D:28:E1:7F:72", fp);
  // The key's entry is there but its value is empty. That reads as no key at all, and the check
  // refuses the server without asking, since no box was scripted.
  Owned noKey(nxset_from_string("(\n\t:dst (key-sync\n\t\t:key-sync (\n\t\t\t:val ()\n\t\t)\n\t)\n)\n"));
  EXPECT_EQ(nullptr, GetServerPublicKey(noKey.p));
  EXPECT_EQ(0, s.CheckServerKey(noKey.p, "127.0.0.1"));
}

}  // namespace
