// What a connection holds is its own and goes with it: the database lock
// is free once its holder said it leaves, or once its close is seen,
// whichever connection the server let in meanwhile; a new connection, even
// one given the descriptor of a closed one, meets none of what that one set
// up (the log it had open, its file transfer).
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "tests/server/src/testserver.h"
#include "tests/server/test/rawclient.h"

namespace {

using namespace rawclient;

// A command in the text form with a body given as set text.
std::string request(const char *subject, int seq, const std::string &body) {
  std::string text = std::string("(command :type (command) :subject (") + subject + ") :seq (" +
                     std::to_string(seq) + ") :body " + body + ")";
  return Header(2, uint32_t(text.size() + 1)) + text + std::string(1, '\0');
}

class ConnectionsTest : public ::testing::Test {
protected:
  nxtest::Server server;
  int port = 0;
  std::string files;
  void SetUp() override {
    port = server.Listen(0);
    ASSERT_GT(port, 0);
    std::string error;
    ASSERT_TRUE(server.OpenDatabase(NX_FIXTURES "/auditra/db", error)) << error;
    char dir[] = "/tmp/nxconnXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    files = dir;
    server.SetFileDir(files);
  }
  void TearDown() override {
    std::error_code ec;
    std::filesystem::remove_all(files, ec);
  }
  // Steps the server until it holds n connections: it sees closes and lets
  // new connections in when it gets to them.
  void stepUntilClients(size_t n) {
    while (server.Clients() != n) server.Poll(-1);
  }
  // Sends a request, steps the server until it took it, and reads what comes
  // back until a packet meets last: the packets up to and including it (none
  // when the connection ends first).
  template <class P> std::vector<Packet> ask(RawClient &c, const std::string &bytes, P last) {
    size_t before = server.Requests().size();
    c.put(bytes);
    while (server.Requests().size() == before) server.Poll(-1);
    std::string got;
    for (;;) {
      std::vector<Packet> ps = packets(got);
      for (const Packet &p : ps)
        if (last(p.set)) return ps;
      release(ps);
      pollfd w{c.fd, POLLIN, 0};
      char buf[65536];
      if (poll(&w, 1, -1) <= 0) return {};
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n <= 0) return {};
      got.append(buf, size_t(n));
    }
  }
  // Until the reply to seq.
  std::vector<Packet> ask(RawClient &c, const std::string &bytes, int seq) {
    return ask(c, bytes, [seq](NxSet *s) {
      return !strcmp(get(s, "type"), "reply") && get(s, "seq") == std::to_string(seq);
    });
  }
  // The permission word a "lock-database" grants the client ("error" when refused).
  std::string lock(RawClient &c, int seq) {
    std::vector<Packet> ps = ask(c, request("lock-database", seq, "(body)"), seq);
    std::string word = ps.empty() ? "no answer" : get(ps.back().set, "status");
    if (word == "ok") word = get(ps.back().set->Find(NxAtom("body")), "granted-permissions");
    for (Packet &p : ps) nxset_release(p.set);
    return word;
  }
  static void release(std::vector<Packet> &ps) {
    for (Packet &p : ps) nxset_release(p.set);
  }
};

TEST_F(ConnectionsTest, AnEditorThatSaidItLeavesHoldsTheLockNoMoreThoughItsCloseIsNotSeen) {
  // The server's answer to the leave does not matter: a rule may refuse it.
  for (const char *exitRule : {"", "subject=exit-client status=error code=5"}) {
    SCOPED_TRACE(*exitRule ? exitRule : "answered by the database");
    std::string error;
    ASSERT_TRUE(server.OpenDatabase(NX_FIXTURES "/auditra/db", error)) << error;
    if (*exitRule) {
      nxtest::Rule r;
      ASSERT_TRUE(nxtest::ParseRule(exitRule, r, error)) << error;
      server.AddRule(r);
    }
    RawClient first(port);
    EXPECT_EQ("7fffffff", lock(first, 1));
    std::vector<Packet> left = ask(first, request("exit-client", 2, "(body :read-only (false) :save-data (true))"), 2);
    ASSERT_FALSE(left.empty());
    release(left);
    // Its connection is still open (the server has not seen it go) when the
    // same person logs in again.
    RawClient again(port);
    EXPECT_EQ("7fffffff", lock(again, 1)) << "the one who left still held the database";
    RawClient third(port);
    EXPECT_EQ("1240", lock(third, 1)) << "the new session holds it";
    server.CloseClients();
  }
}

TEST_F(ConnectionsTest, AClosedHoldersLockIsFreeWhicheverTheServerSawFirst) {
  struct Case {
    const char *what;
    bool nextComesFirst;  // the next client let in before the holder's close is seen
  } cases[] = {{"close seen first", false}, {"next client let in first", true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    auto holder = std::make_unique<RawClient>(port);
    EXPECT_EQ("7fffffff", lock(*holder, 1));
    std::unique_ptr<RawClient> next;
    if (k.nextComesFirst) {
      next = std::make_unique<RawClient>(port);
      stepUntilClients(2);
    }
    holder.reset();
    stepUntilClients(k.nextComesFirst ? 1 : 0);
    if (!next) next = std::make_unique<RawClient>(port);
    EXPECT_EQ("7fffffff", lock(*next, 1)) << "a closed connection still held the database";
    next.reset();
    stepUntilClients(0);
  }
}

TEST_F(ConnectionsTest, ANewConnectionMeetsNoneOfWhatAClosedOneSetUp) {
  std::string error;
  ASSERT_TRUE(server.AddLog("nx.log=10", error)) << error;
  ASSERT_TRUE(server.AddLog("nx.vlog=5", error)) << error;
  const std::string open =
      "(body :user_event (file_records_open) :parameter_type (file_records_open) :file_records_open (nx.vlog) "
      ":goto (goto :goto_type (By-Records) :val (0)) :number_of_records (300) :send_the_goto_record (true))";
  const std::string page =
      "(body :user_event (goto_top) :goto (goto :goto_type (By-Records) :val (0)) :number_of_records (300) "
      ":send_the_goto_record (true))";
  // How many records the answer to a records request holds.
  auto records = [&](RawClient &c, const std::string &body, int seq) {
    std::vector<Packet> ps = ask(c, request("move-and-get-records", seq, body),
                                 [](NxSet *s) { return !strcmp(get(s, "status"), "done"); });
    std::string n = ps.empty() ? "no answer" : get(ps.back().set->Find(NxAtom("body")), "number_of_results");
    release(ps);
    return n;
  };
  auto x = std::make_unique<RawClient>(port);
  EXPECT_NE("no answer", records(*x, open, 1));
  EXPECT_EQ("5", records(*x, page, 2)) << "the active-connections log, kept open for the connection";
  // A file transfer begun and never ended.
  std::vector<Packet> begun = ask(*x, request("send-file-init", 3, "(body :file_type (left.txt))"), 3);
  ASSERT_EQ(1u, begun.size());
  EXPECT_STREQ("ok", get(begun[0].set, "status"));
  release(begun);
  x.reset();
  stepUntilClients(0);

  // The next one is given the same descriptor.
  RawClient y(port);
  EXPECT_EQ("10", records(y, page, 1)) << "the new connection reads the standard log";
  std::vector<Packet> block =
      ask(y, request("send-file-block", 2, "(body :last_block (yes) :the_block (\"from y\"))"), 2);
  for (const Packet &p : block) EXPECT_STRNE("operation-done", get(p.set, "subject")) << "another's transfer went on";
  release(block);
  EXPECT_FALSE(std::filesystem::exists(files + "/left.txt"));
  EXPECT_FALSE(std::filesystem::exists(files + "/left.txt.part")) << "the closed one's partial file stayed";
}

// "waitclients N" is answered once the server holds N connections, not before.
TEST_F(ConnectionsTest, WaitClientsIsAnsweredWhenTheCountIsReached) {
  std::vector<std::string> said;
  server.emit = [&](const std::string &line) { said.push_back(line); };
  server.Control("waitclients 0");
  EXPECT_EQ((std::vector<std::string>{"ok 0"}), said);
  server.Control("waitclients x");
  EXPECT_EQ("error waitclients N", said.back());
  said.clear();
  auto c = std::make_unique<RawClient>(port);
  server.Control("waitclients 1");
  EXPECT_TRUE(said.empty());
  stepUntilClients(1);
  EXPECT_EQ((std::vector<std::string>{"ok 1"}), said);
  server.Control("waitclients 0");
  c.reset();
  while (said.size() < 2) server.Poll(-1);
  EXPECT_EQ("ok 0", said.back());
  EXPECT_EQ(0u, server.Clients());
}

}  // namespace
