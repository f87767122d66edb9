/*
 * Checks what the test server sends back, byte for byte where it matters, when rules, fixture
 * files and control lines shape its answers. Most tests use a server living in the test itself:
 * the test puts bytes on a raw connection, polls until the request is recorded, then drains the
 * connection and splits the bytes into packets. Request counts run from the server's start, so the
 * number waited for grows through a test and must include commands that get no reply. The last
 * test drives the server as a separate process instead.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "tests/server/src/serverproc.h"
#include "tests/server/src/testserver.h"
#include "tests/server/test/rawclient.h"

namespace {

using namespace rawclient;

// Googletest builds a new fixture object for each test, so rules, recorded requests and control
// settings never carry over from one test to the next.
class ServerTest : public ::testing::Test {
protected:
  nxtest::Server server;
  int port = 0;
  void SetUp() override {
    // Port 0 asks the system for a free port, and the clients connect to the number Listen
    // returns. A failed assertion here keeps the test body from running.
    port = server.Listen(0);
    ASSERT_GT(port, 0);
    server.SetFixtureDir(NX_FIXTURES "/server");
  }
  // Steps the server until it has recorded n requests.
  void stepUntil(size_t n) {
    while (server.Requests().size() < n) server.Poll(-1);
  }
  // The test has to release the set of each packet it parsed. The vector is not emptied, so its
  // sets must not be read again until ps is assigned anew.
  void release(std::vector<Packet> &ps) {
    for (Packet &p : ps) nxset_release(p.set);
  }
};

// The rule's lower-case subject also matches LOAD-RULES, while the reply carries the subject as
// the client spelled it. The second command matches no rule and is answered from the fixture
// directory.
TEST_F(ServerTest, AnswersBothFormsFromRulesAndFixturesAndRecordsRequests) {
  RawClient c(port);
  nxtest::Rule r;
  std::string err;
  ASSERT_TRUE(nxtest::ParseRule("subject=load-rules body=(body :n (1))", r, err)) << err;
  server.AddRule(r);
  // Two packets in one segment: both are taken.
  c.put(command("LOAD-RULES", 7, false) + command("fetch-nxversion", 8, true));
  stepUntil(2);
  // Waiting for the third request proves that the keep-alive was taken in, so the two packets
  // drained afterwards show that it was left unanswered, not merely unread.
  c.put(command("keep-alive", 9, false, true));
  stepUntil(3);
  std::vector<Packet> ps = packets(c.drain());
  ASSERT_EQ(2u, ps.size());  // no reply to the no-reply request
  EXPECT_EQ(1u, ps[0].kind);
  EXPECT_STREQ("reply", get(ps[0].set, "type"));
  EXPECT_STREQ("LOAD-RULES", get(ps[0].set, "subject"));
  EXPECT_STREQ("7", get(ps[0].set, "seq"));
  EXPECT_STREQ("ok", get(ps[0].set, "status"));
  EXPECT_STREQ("1", get(ps[0].set->Find(NxAtom("body")), "n"));
  EXPECT_STREQ("42", get(ps[1].set->Find(NxAtom("body")), "answer"));  // from the fixture file
  release(ps);

  const auto &reqs = server.Requests();
  EXPECT_EQ(1, reqs[0].kind);
  EXPECT_EQ(2, reqs[1].kind);
  EXPECT_EQ("keep-alive", reqs[2].subject);
  EXPECT_EQ(9, reqs[2].seq);
  EXPECT_TRUE(reqs[2].noReply);
  EXPECT_NE(std::string::npos, reqs[0].text.find("LOAD-RULES"));
}

// Each rule changes one thing in the answer to a command sent with seq 1: seq=+1 gives "2", and
// seq=none leaves the field out, which get reports as "<absent>". A rule answers one command and
// is then spent, so the rules of earlier rounds do not disturb later ones.
TEST_F(ServerTest, FaultsChangeTheReplyAsScripted) {
  RawClient c(port);
  struct Case {
    const char *rule;
    const char *field;
    const char *expect;
  } cases[] = {
      {"seq=+1", "seq", "2"},
      {"seq=none", "seq", "<absent>"},
      {"rsubject=other", "subject", "other"},
      {"status=error code=7 errtext=Bad%20thing", "error-code", "7"},
      {"status=error errtext=No%20code", "error-text", "No code"},
  };
  size_t n = 0;
  for (const Case &k : cases) {
    nxtest::Rule r;
    std::string err;
    ASSERT_TRUE(nxtest::ParseRule(k.rule, r, err)) << err;
    server.AddRule(r);
    c.put(command("x", 1, false));
    // The server and its request list last through the whole loop, so round k has to wait for k
    // requests in total.
    stepUntil(++n);
    std::vector<Packet> ps = packets(c.drain());
    ASSERT_EQ(1u, ps.size()) << k.rule;
    EXPECT_STREQ(k.expect, get(ps[0].set, k.field)) << k.rule;
    release(ps);
  }
}

// A rule with skip lets that many of the commands it matches by, answered
// as without it, and answers the next: here a status the fixture does not give.
TEST_F(ServerTest, ARuleWithSkipAnswersOnlyTheCommandAfterThoseItLetsBy) {
  RawClient c(port);
  nxtest::Rule r;
  std::string err;
  ASSERT_TRUE(nxtest::ParseRule("subject=* skip=2 status=error code=9", r, err)) << err;
  EXPECT_EQ(2, r.skip);
  server.AddRule(r);
  // With skip=2, commands 1 and 2 pass by the rule, 3 gets the error, and 4 is answered normally
  // again because the rule has been used up.
  for (int seq = 1; seq <= 4; ++seq) {
    c.put(command("fetch-nxversion", seq, false));
    stepUntil(size_t(seq));
  }
  std::vector<Packet> ps = packets(c.drain());
  ASSERT_EQ(4u, ps.size());
  const char *statuses[] = {"ok", "ok", "error", "ok"};
  for (size_t i = 0; i < ps.size(); ++i) EXPECT_STREQ(statuses[i], get(ps[i].set, "status")) << i;
  EXPECT_STREQ("9", get(ps[2].set, "error-code"));
  EXPECT_STREQ("42", get(ps[1].set->Find(NxAtom("body")), "answer")) << "let by: the fixture's answer";
  release(ps);
  // A skip that is negative, not a number or empty must make the whole rule fail to parse.
  for (const char *bad : {"skip=-1", "skip=x", "skip="}) EXPECT_FALSE(nxtest::ParseRule(bad, r, err)) << bad;
}

// Follows one connection through a held answer, a packet cut short and bare bytes in place of a
// reply. The order of the commands matters: a is held before b is cut, and d is sent while b is
// still incomplete.
TEST_F(ServerTest, HeldPartialAndRawFaults) {
  RawClient c(port);
  nxtest::Rule hold, partial, pre;
  std::string err;
  ASSERT_TRUE(nxtest::ParseRule("subject=a mode=hold", hold, err));
  ASSERT_TRUE(nxtest::ParseRule("subject=b mode=partial:2", partial, err));
  // The hex after pre= is sent as eight raw bytes: 00000003 is the kind and 00000010 the length,
  // 16. Since mode=none suppresses the reply, the client sees exactly Header(3, 16) with no body
  // behind it.
  ASSERT_TRUE(nxtest::ParseRule("subject=c mode=none pre=0000000300000010", pre, err));
  server.AddRule(hold);
  server.AddRule(partial);
  server.AddRule(pre);
  c.put(command("a", 1, false));
  stepUntil(1);
  EXPECT_EQ("", c.drain());
  c.put(command("b", 2, false));
  stepUntil(2);
  std::string got = c.drain();
  ASSERT_EQ(10u, got.size());  // the header and two body bytes
  // An answer made meanwhile waits behind b's rest: nothing comes between
  // the parts of a packet.
  c.put(command("d", 4, false));
  stepUntil(3);
  EXPECT_EQ("", c.drain());
  server.Release();
  // The first ten bytes of b were drained earlier, so the rest must be appended to them before
  // packets can read b as a whole.
  got += c.drain();
  std::vector<Packet> ps = packets(got);
  ASSERT_EQ(3u, ps.size());  // b completed, then the held a, then d
  EXPECT_STREQ("2", get(ps[0].set, "seq"));
  EXPECT_STREQ("1", get(ps[1].set, "seq"));
  EXPECT_STREQ("4", get(ps[2].set, "seq"));
  release(ps);
  c.put(command("c", 3, false));
  stepUntil(4);
  EXPECT_EQ(Header(3, 16), c.drain());
  // The body goes out as given: the length is 3, with no closing zero byte counted as there is for
  // the text packets built in the tests below.
  server.SendBinary("xyz");
  EXPECT_EQ(Header(3, 3) + "xyz", c.drain());
}

TEST_F(ServerTest, HoldAllKeepsEveryAnswerUntilReleaseAndRefuseAllRefusesWhatWaits) {
  RawClient c(port);
  nxtest::Rule r;
  std::string err;
  // The notification a rule pushes before its reply is part of the answer.
  ASSERT_TRUE(nxtest::ParseRule("subject=a notify=pushed", r, err)) << err;
  server.AddRule(r);
  server.Control("holdall on");
  c.put(command("a", 1, false) + command("fetch-nxversion", 2, true));
  stepUntil(2);
  EXPECT_EQ("", c.drain());
  // Turning holdall off comes first, and the release then lets out what had gathered. Two commands
  // yield three packets because the pushed notification is held along with its reply.
  server.Control("holdall off");
  server.Control("release");
  std::vector<Packet> ps = packets(c.drain());
  ASSERT_EQ(3u, ps.size());  // in the order the answers were made
  EXPECT_STREQ("pushed", get(ps[0].set, "subject"));
  EXPECT_STREQ("1", get(ps[1].set, "seq"));
  EXPECT_STREQ("2", get(ps[2].set, "seq"));
  EXPECT_STREQ("42", get(ps[2].set->Find(NxAtom("body")), "answer"));  // the fixture's own answer
  release(ps);

  std::string said;
  // Control reports its outcome through emit, so said always holds the line for the latest
  // command.
  server.emit = [&](const std::string &line) { said = line; };
  server.Control("refuseall code=9");
  // rfind with position 0 can match only at the start, so this checks that the line begins with
  // "error ".
  EXPECT_EQ(0u, said.rfind("error ", 0)) << said;
  server.Control("refuseall code=503 errtext=Busy%20now");
  EXPECT_EQ("ok", said);
  // Both commands count as requests, which makes four with the two above, though only the first of
  // them is owed an answer.
  c.put(command("fetch-nxversion", 3, false) + command("keep-alive", 4, false, true));
  stepUntil(4);
  ps = packets(c.drain());
  ASSERT_EQ(1u, ps.size());  // the keep-alive wants no answer and gets none
  EXPECT_STREQ("error", get(ps[0].set, "status"));
  EXPECT_STREQ("503", get(ps[0].set, "error-code"));
  EXPECT_STREQ("Busy now", get(ps[0].set, "error-text"));
  release(ps);
  server.Control("refuseall off");
  c.put(command("fetch-nxversion", 5, false));
  stepUntil(5);
  ps = packets(c.drain());
  ASSERT_EQ(1u, ps.size());
  EXPECT_STREQ("ok", get(ps[0].set, "status"));
  release(ps);
}

TEST_F(ServerTest, ABrokenClientHeaderDropsTheConnection) {
  RawClient c(port);
  // The header announces a body of 0x2000000 bytes, 32 MiB, and none follows. The server records a
  // request with empty text as soon as it sees the header, which is what lets stepUntil return,
  // and closes the connection.
  c.put(Header(2, 0x2000000));
  stepUntil(1);
  EXPECT_EQ(1u, server.Requests().size());
  EXPECT_TRUE(server.Requests()[0].text.empty());
  EXPECT_EQ(0u, server.Clients());
  EXPECT_TRUE(c.closedByPeer());
  std::string err;
  nxtest::Rule r;
  EXPECT_FALSE(nxtest::ParseRule("colour=red", r, err));
  EXPECT_FALSE(nxtest::ParseRule("pre=zz", r, err));
}

// Monitor data goes to the session that asked for it only: six clients in the
// middle of their login (version answered, key exchange not yet sent) must
// not meet a data packet where their next login answer belongs.
TEST_F(ServerTest, MonitorUpdatesGoOnlyToTheConnectionThatSetTheSessionUp) {
  auto monitorRequest = [](const char *subject, int seq, const std::string &body) {
    std::string text = std::string("(command :type (command) :subject (") + subject + ") :seq (" +
                       std::to_string(seq) + ") :body " + body + ")";
    // The length in the header counts the zero byte that ends the text, hence size() + 1.
    return Header(2, uint32_t(text.size() + 1)) + text + std::string(1, '\0');
  };
  auto monitor = std::make_unique<RawClient>(port);
  // The session is set up before login is enabled and before the other clients connect, so from
  // then on exactly one of the seven connections is due monitor data.
  monitor->put(monitorRequest("RTM-start-session-request", 1, "(body)"));
  monitor->put(monitorRequest("RTM-session-setup-request", 2,
                              "(body :session-id (0) :connection-mode (false) :data-group-entities (\n: (http)\n: (smtp)\n))"));
  stepUntil(2);
  std::vector<Packet> replies = packets(monitor->drain());
  ASSERT_EQ(2u, replies.size());
  release(replies);

  std::string error;
  // mkdtemp writes the final name over the X's, so this has to be a writable array and not a
  // pointer to a literal.
  char dir[] = "/tmp/nxmonpushXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  ASSERT_TRUE(server.EnableLogin(NX_FIXTURES "/login/users.nxs", std::string(dir) + "/server.key", error)) << error;
  std::vector<std::unique_ptr<RawClient>> logins;
  const std::string version = "(\n\t:major (1)\n\t:encryption_on (true)\n\t:type (real-time-monitor)\n)\n";
  for (int i = 0; i < 6; ++i) {
    logins.push_back(std::make_unique<RawClient>(port));
    logins.back()->put(Header(2, uint32_t(version.size() + 1)) + version + std::string(1, '\0'));
    // The monitor's two requests come first, so login client i is request 3 + i: the first waits
    // for 3, the sixth for 8.
    stepUntil(3 + size_t(i));
    std::vector<Packet> answer = packets(logins.back()->drain());
    ASSERT_EQ(1u, answer.size()) << "the version answer";
    EXPECT_EQ(2u, answer[0].kind);
    release(answer);
  }
  for (uint32_t t = 1; t <= 3; ++t) {
    // The return value is the number of sessions served: 1 while the monitor is connected, 0 once
    // it is gone.
    EXPECT_EQ(1, server.PushMonitorUpdates(t));
    std::vector<Packet> data = packets(monitor->drain());
    ASSERT_EQ(1u, data.size());
    EXPECT_EQ(3u, data[0].kind);
    for (auto &c : logins) EXPECT_EQ("", c->drain()) << "a client logging in got monitor data";
  }
  // The session ends with its connection.
  monitor.reset();
  while (server.Clients() > logins.size()) server.Poll(-1);
  // A closing connection records no request, so the loop above watches the client count fall to
  // the six logins before this push is made.
  EXPECT_EQ(0, server.PushMonitorUpdates(4));
  std::filesystem::remove_all(dir);
}

TEST_F(ServerTest, VersionAttributesGoIntoLaterVersionReplies) {
  std::vector<std::string> said;
  server.emit = [&](const std::string &line) { said.push_back(line); };
  char tmpl[] = "/tmp/nx-version-XXXXXX";
  std::string dir = mkdtemp(tmpl);
  // The adjacent literals are joined by the compiler before dir is added. Login is switched on
  // first, and its "ok" is the first of the six lines compared below.
  server.Control("login users=" NX_FIXTURES "/login/users.nxs key=" + dir + "/server.key");
  server.Control("versionattr can-resolve-RPC=false");
  server.Control("versionattr can-resolve-net=true");
  server.Control("versionattr note=two%20words");
  // A value of "-" takes the attribute out again, so can-resolve-net, set to true just before,
  // must be absent from the reply. The next line has no "=" and is turned down with the usage
  // text.
  server.Control("versionattr can-resolve-net=-");
  server.Control("versionattr nothing");
  EXPECT_EQ((std::vector<std::string>{"ok", "ok", "ok", "ok", "ok", "error versionattr KEY=VALUE"}), said);
  const std::string version = "(\n\t:major (1)\n\t:encryption_on (true)\n\t:type (gui)\n)\n";
  RawClient c(port);
  c.put(Header(2, uint32_t(version.size() + 1)) + version + std::string(1, '\0'));
  stepUntil(1);
  std::vector<Packet> ps = packets(c.drain());
  ASSERT_EQ(1u, ps.size());
  EXPECT_STREQ("false", get(ps[0].set, "can-resolve-RPC"));
  EXPECT_STREQ("two words", get(ps[0].set, "note"));
  EXPECT_STREQ("<absent>", get(ps[0].set, "can-resolve-net"));
  EXPECT_STREQ("1", get(ps[0].set, "major"));
  release(ps);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// Here the server polls in its own process, so the test waits with WaitRequests instead of
// stepping it. Requests come back as pairs of kind and text.
TEST(ServerProcessTest, RunsAsAProgramUnderTheTestsControl) {
  nxtest::ServerProcess proc;
  ASSERT_TRUE(proc.Running());
  EXPECT_TRUE(proc.Rule("subject=ping body=(body :pong (yes))"));
  // An unknown mode is refused, and the false result shows that the refusal travels back from the
  // other process.
  EXPECT_FALSE(proc.Rule("mode=sideways"));
  RawClient c(proc.Port());
  c.put(command("ping", 1, true));
  proc.WaitRequests(1);
  auto reqs = proc.Requests();
  ASSERT_EQ(1u, reqs.size());
  EXPECT_EQ(2, reqs[0].first);
  EXPECT_NE(std::string::npos, reqs[0].second.find("ping"));
  EXPECT_EQ("ok 1", proc.Command("clients"));
  // The reply is in the socket before the wait returned.
  std::vector<Packet> ps = packets(c.drain());
  ASSERT_EQ(1u, ps.size());
  EXPECT_STREQ("yes", get(ps[0].set->Find(NxAtom("body")), "pong"));
  // This is a plain TEST without the ServerTest fixture, so its release helper is not available
  // and the sets are released by hand.
  for (Packet &p : ps) nxset_release(p.set);
}

}  // namespace
