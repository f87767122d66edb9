// A stalled connection (the control line's "stall": read and answered no
// more) still goes when its client goes: a reset or a normal close drops it
// at once, so "waitclients 0" is answered and the loop has nothing left to
// wake for. While its client stays, it stays, unread.
//
// The in-process server is stepped with Poll(-1): a step returns when the
// server has something to handle, so nothing here waits on time. A reset
// that the server left in its set would wake every step at once, so the
// steps are counted: the drop must come within the first.
#include <gtest/gtest.h>

#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

#include "tests/server/src/serverproc.h"
#include "tests/server/src/testserver.h"
#include "tests/server/test/rawclient.h"

// Named, so that its helpers never meet those of the other files of the
// test program when they are compiled together.
namespace stalledclients {

using namespace rawclient;

// Closes the client's socket with a reset (SO_LINGER 0) rather than the
// orderly end of the stream.
void resetConnection(RawClient &c) {
  linger hard{1, 0};
  ASSERT_EQ(0, setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard));
  ASSERT_EQ(0, close(c.fd));
  c.fd = -1;
}

void closeConnection(RawClient &c) {
  ASSERT_EQ(0, close(c.fd));
  c.fd = -1;
}

class StalledClientsTest : public ::testing::Test {
protected:
  nxtest::Server server;
  int port = 0;
  std::vector<std::string> said;  // the control line's answers
  void SetUp() override {
    port = server.Listen(0);
    ASSERT_GT(port, 0);
    server.emit = [this](const std::string &line) { said.push_back(line); };
  }
  // Steps the server until it holds n connections, at most `steps` times;
  // returns how many steps it took (steps + 1 when it never got there).
  int stepUntilClients(size_t n, int steps) {
    for (int step = 1; step <= steps; ++step) {
      server.Poll(-1);
      if (server.Clients() == n) return step;
    }
    return steps + 1;
  }
  // A client let in and heard, then stalled. It asks for no reply, so that
  // nothing it left unread turns its own close into a reset.
  void stalledClient(RawClient &c) {
    ASSERT_EQ(1, stepUntilClients(1, 1));
    c.put(command("fetch-nxversion", 1, true, true));
    while (server.Requests().empty()) server.Poll(-1);
    server.Control("stall");
    ASSERT_EQ("ok 1", said.back());
    said.clear();
  }
};

TEST_F(StalledClientsTest, AResetStalledConnectionIsDroppedAtOnce) {
  RawClient c(port);
  ASSERT_NO_FATAL_FAILURE(stalledClient(c));
  server.Control("waitclients 0");
  EXPECT_TRUE(said.empty()) << "answered while the stalled client was still connected";
  ASSERT_NO_FATAL_FAILURE(resetConnection(c));
  // The reset is the one thing the server has to handle: its first step
  // drops the connection. Kept, the reset would end every step at once.
  EXPECT_EQ(1, stepUntilClients(0, 5)) << "the reset connection was kept";
  EXPECT_EQ((std::vector<std::string>{"ok 0"}), said);
  EXPECT_EQ(1u, server.Requests().size()) << "a stalled connection was read";
}

TEST_F(StalledClientsTest, AStalledConnectionThatItsClientClosesIsDropped) {
  RawClient c(port);
  // What the client sends after the stall stays unread, and its close is
  // still seen behind it.
  ASSERT_NO_FATAL_FAILURE(stalledClient(c));
  c.put(command("fetch-nxversion", 2, true, true));
  server.Control("waitclients 0");
  ASSERT_NO_FATAL_FAILURE(closeConnection(c));
  EXPECT_EQ(1, stepUntilClients(0, 5)) << "the closed connection was kept";
  EXPECT_EQ((std::vector<std::string>{"ok 0"}), said);
  EXPECT_EQ(1u, server.Requests().size()) << "a stalled connection was read";
}

// Stalled is not gone: while its client stays, the connection stays, read
// no more, and the server goes on letting others in and answering them.
TEST_F(StalledClientsTest, AStalledConnectionWhoseClientStaysIsKeptUnread) {
  RawClient c(port);
  ASSERT_NO_FATAL_FAILURE(stalledClient(c));
  c.put(command("fetch-nxversion", 2, true, true));
  RawClient other(port);
  ASSERT_EQ(1, stepUntilClients(2, 1)) << "the stalled connection went, or the new one was not let in";
  other.put(command("fetch-nxversion", 7, true));
  while (server.Requests().size() < 2) server.Poll(-1);
  EXPECT_EQ(2u, server.Clients());
  ASSERT_EQ(2u, server.Requests().size());
  EXPECT_EQ(7, server.Requests().back().seq) << "the stalled connection's request was read";
  ASSERT_NO_FATAL_FAILURE(resetConnection(c));
  EXPECT_EQ(1, stepUntilClients(1, 5));
}

// The program, as the other tests drive it: its control line answers
// "waitclients 0" once the stalled client reset its connection, and again
// after another stalled client closed its connection normally.
TEST(StalledClientsProgramTest, WaitClientsIsAnsweredOnceStalledClientsAreGone) {
  nxtest::ServerProcess server;
  ASSERT_TRUE(server.Running());
  {
    RawClient c(server.Port());
    ASSERT_EQ("ok 1", server.Command("waitclients 1"));
    ASSERT_EQ("ok 1", server.Command("stall"));
    ASSERT_NO_FATAL_FAILURE(resetConnection(c));
    EXPECT_EQ("ok 0", server.Command("waitclients 0"));
  }
  {
    RawClient c(server.Port());
    ASSERT_EQ("ok 1", server.Command("waitclients 1"));
    ASSERT_EQ("ok 1", server.Command("stall"));
    ASSERT_NO_FATAL_FAILURE(closeConnection(c));
    EXPECT_EQ("ok 0", server.Command("waitclients 0"));
  }
  EXPECT_EQ("ok 0", server.Command("clients"));
}

}  // namespace stalledclients
