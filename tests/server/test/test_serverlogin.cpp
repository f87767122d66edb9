/*
 * Plays both ends of a login in one process, with no socket between them: a LoginState built on
 * the fixture's users and a fresh key file answers an nxkey_client. The fixture's login() carries
 * three messages through Handle in a fixed order: the version, the key request and the message
 * that get_session_key hands back. Each reply is parsed because the next client step needs a value
 * from it. The tests then compare the final answer, whether the cipher goes on and the key each
 * side ended up with.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "nxcrypto/keycache.h"
#include "tests/support/setholder.h"
#include "nxcrypto/nxcomcrypt.h"
#include "nxcrypto/nxkey_client.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/serverlogin.h"

namespace {

struct TempDir {
  std::string path;
  TempDir() {
    // mkdtemp writes the chosen name over the X's, so the template has to be a writable array and
    // not a string literal.
    char tmpl[] = "/tmp/nxloginXXXXXX";
    path = mkdtemp(tmpl);
  }
  ~TempDir() {
    // The error_code form keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
};

std::string text_of(NxSet *s) {
  const char *t = nxset_to_string(nullptr, 0, s);
  return t ? t : "";
}

using Owned = SetHolder;

class ServerLogin : public ::testing::Test {
protected:
  TempDir dir;
  nxtest::LoginConfig config;
  void SetUp() override {
    std::string error;
    ASSERT_TRUE(config.LoadUsers(std::string(NX_FIXTURES) + "/login/users.nxs", error)) << error;
    // The folder is new, so there is no key file yet and this call has to make one;
    // KeyFileIsMadeOnceAndKeptPrivate relies on that.
    ASSERT_TRUE(config.LoadKey(dir.path + "/server.key", error)) << error;
  }
  void TearDown() override { shared_key_cache_cleanup(); }

  // Runs the client's side against a LoginState; returns the final answer's text.
  std::string login(const char *user, const char *password, const char *kind, bool *cipherOn,
                    NxKeyRecord **key = nullptr, nxtest::LoginState **keep = nullptr) {
    // On the heap because a caller that passes keep goes on using the state after this function
    // returns.
    auto *state = new nxtest::LoginState(config);
    std::string reply;
    std::string version = std::string("(\n\t:major (1)\n\t:encryption_on (true)\n\t:type (") + kind + ")\n)\n";
    EXPECT_FALSE(state->Handle(version, reply));
    Owned vr(nxset_from_string(reply.c_str()));
    nxkey_client client;
    client.init(user, password, 1);
    NxSet *dst = nxobj_new_unnamed();
    NxSet *entry = nxobj_new_unnamed();
    NxSet *obj = nxobj_new_unnamed();
    nxobj_set(obj, "type", "node");
    // The request names the server by the ipaddr it gave in its version reply, so that reply must
    // be parsed before the request can be built.
    nxobj_append(obj, nxobj_new(nxobj_get(vr.p, "ipaddr")));
    nxobj_put(entry, "obj", obj);
    nxobj_append(dst, entry);
    Owned dsts(dst);
    Owned req(client.get_request(dst, nullptr));
    EXPECT_FALSE(state->Handle(text_of(req.p), reply));
    Owned answer(nxset_from_string(reply.c_str()));
    NxSet *keys = nullptr, *pw = nullptr;
    // Needs the client's own request as well as the server's answer, so both holders must still be
    // alive here. It returns the session key and leaves in pw the third message to send.
    NxKeyRecord *session = client.get_session_key(req.p, answer.p, &keys, &pw, 0);
    // EXPECT and not ASSERT, since gtest's ASSERT macros return without a value and cannot be used
    // in a function that returns a string.
    EXPECT_NE(session, nullptr);
    Owned msg(pw);
    *cipherOn = state->Handle(text_of(msg.p), reply);
    // With key given, the record passes to the caller, who must free it.
    if (key) *key = session;
    else free(session);
    if (keep) *keep = state;
    else delete state;
    return reply;
  }
};

TEST_F(ServerLogin, KeyFileIsMadeOnceAndKeptPrivate) {
  std::string path = dir.path + "/server.key";
  struct stat st;
  ASSERT_EQ(0, stat(path.c_str(), &st));
  EXPECT_EQ(0600u, st.st_mode & 0777);
  // A 512-bit number in hex: 128 digits, fewer when it happens to start
  // with zero bytes (about one key in 256).
  std::string first = config.PublicText();
  EXPECT_LE(first.size(), 128u);
  // The lower bound leaves room for 16 leading zero bytes: 128 - 2 * 16 = 96 digits.
  EXPECT_GE(first.size(), 96u);
  EXPECT_EQ(std::string::npos, first.find_first_not_of("0123456789abcdefABCDEF")) << first;
  // A second config on the same path must read the stored pair; if it made a new one, the public
  // texts would differ.
  nxtest::LoginConfig again;
  std::string error;
  ASSERT_TRUE(again.LoadKey(path, error)) << error;
  EXPECT_EQ(first, again.PublicText());
  // A file without a key pair is refused, not overwritten.
  std::string junk = dir.path + "/junk.key";
  FILE *f = fopen(junk.c_str(), "w");
  fputs("(x)\n", f);
  fclose(f);
  EXPECT_FALSE(again.LoadKey(junk, error));
}

TEST_F(ServerLogin, VerdictsAndTheCipherKey) {
  struct Case {
    const char *user, *password, *kind;
    std::string expect;
    bool on;
  } cases[] = {
      {"alice", "s3cret-pw", "log-viewer", "(\n\t:status (ok)\n\t:permissions (1f)\n)\n", true},
      {"alice", "s3cret-pX", "log-viewer", "(\n\t:status (error)\n\t:error-code (1)\n)\n", false},
      {"bob", "pw4bob", "rule-editor", "(\n\t:status (error)\n\t:error-code (2)\n)\n", false},
      {"mallory", "pw4bob", "log-viewer", "(\n\t:status (error)\n\t:error-code (1)\n)\n", false},
  };
  for (const Case &c : cases) {
    bool on = false;
    NxKeyRecord *key = nullptr;
    nxtest::LoginState *state = nullptr;
    EXPECT_EQ(c.expect, login(c.user, c.password, c.kind, &on, &key, &state)) << c.user << " " << c.password;
    EXPECT_EQ(c.on, on);
    if (on) {
      // Compared only after an accepted login: the 16 bytes the server enciphers with must equal
      // those made from the client's session key, though neither side sees the other's object.
      EXPECT_EQ(0, memcmp(state->Key(), nxcomm_make_key(key), 16));
    }
    free(key);
    delete state;
  }
}

TEST_F(ServerLogin, FaultsParse) {
  nxtest::LoginFaults f;
  std::string error;
  // A space ends a value, so one inside a value is written %20: msg=Go%20away arrives as "Go
  // away".
  ASSERT_TRUE(nxtest::ParseLoginFaults("version=refuse msg=Go%20away answer=badsig status=Error", f, error));
  EXPECT_EQ("refuse", f.version);
  EXPECT_EQ("Go away", f.clientMsg);
  EXPECT_EQ("badsig", f.answer);
  EXPECT_EQ("Error", f.status);
  EXPECT_FALSE(nxtest::ParseLoginFaults("bogus=1", f, error));
}

}  // namespace
