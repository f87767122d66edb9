// A server with its descriptors used up cannot take the connection waiting
// in its listener's queue: it says so once on standard error, leaves the
// listener alone instead of trying again every round (the queue stays
// readable, so each round would come back at once), serves the clients it
// has, and lets the waiting one in once a connection ends.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>

#include "tests/server/src/testserver.h"
#include "tests/server/test/rawclient.h"

namespace {

using namespace rawclient;

// The lowest descriptor number free now: with the limit there, no new
// descriptor can be made.
int LowestFreeDescriptor() {
  int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd;
}

TEST(ServerDescriptors, OutOfDescriptorsItWaitsForAConnectionToEndAndServesTheOthers) {
  nxtest::Server server;
  const int port = server.Listen(0);
  ASSERT_GT(port, 0);
  nxtest::Rule pong;
  pong.subject = "ping";
  pong.count = -1;
  server.AddRule(pong);
  auto first = std::make_unique<RawClient>(port);
  while (server.Clients() != 1) server.Poll(-1);
  // Connected, in the listener's queue: the system took it, the server has not.
  RawClient waiting(port);

  testing::internal::CaptureStderr();
  rlimit old{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &old));
  rlimit low = old;
  const int lowest = LowestFreeDescriptor();
  ASSERT_GT(lowest, 0);
  low.rlim_cur = rlim_t(lowest);
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &low));
  // Rounds on the readable listener: the accept fails once, then the
  // listener is no longer watched.
  for (int round = 0; round < 5; ++round) server.Poll(0);
  EXPECT_EQ(1u, server.Clients());
  // The client it has is served meanwhile.
  const size_t before = server.Requests().size();
  first->put(command("ping", 7, true));
  while (server.Requests().size() == before) server.Poll(-1);
  std::string reply;
  while (reply.empty()) {
    pollfd p{first->fd, POLLIN, 0};
    ASSERT_EQ(1, poll(&p, 1, -1));
    reply = first->drain();
  }
  EXPECT_NE(std::string::npos, reply.find("ping")) << reply;
  // Descriptors to spare again, but no connection has ended: the listener
  // is still left alone.
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &old));
  for (int round = 0; round < 5; ++round) server.Poll(0);
  EXPECT_EQ(1u, server.Clients()) << "the listener was watched while the server could not accept";
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, said.find("cannot accept")) << said;
  EXPECT_EQ(said.find("cannot accept"), said.rfind("cannot accept")) << "said more than once: " << said;

  // A connection ends: the waiting client comes in and is served.
  const size_t earlier = server.Requests().size();
  waiting.put(command("ping", 8, true));
  first.reset();
  while (server.Requests().size() == earlier) server.Poll(-1);
  EXPECT_EQ(8, server.Requests().back().seq);
  EXPECT_EQ(1u, server.Clients());
}

}  // namespace
