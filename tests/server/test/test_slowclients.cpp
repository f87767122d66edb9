// A client that does not read its replies holds up no one else: what it does
// not take waits in its own connection's queue while the server's one loop
// serves the other clients, the control line and new connections; what
// waits goes whole and in order (enciphered once, in order, under the
// cipher) when the client reads, a close asked by a rule waits for it, a
// client that goes meanwhile leaves nothing held, and one that leaves more
// than the bound untaken is dropped and the log says so.
//
// The slow client asks for more than the system's socket buffers can hold
// between the server and it (its own receive buffer made small), so the
// server has bytes left over whatever the scheduling: nothing here waits on
// time. The in-process server is stepped with the clients' descriptors
// watched, so a step returns when the server has work or a client has bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "nxcrypto/nxcomcrypt.h"
#include "tests/server/src/serverproc.h"
#include "tests/server/src/statusservice.h"
#include "tests/server/src/testserver.h"
#include "tests/server/test/rawclient.h"

// Named, so that its helpers never meet those of the other files of the
// test program when they are compiled together.
namespace slowclients {

using namespace rawclient;

constexpr int kModules = 20000;  // a large installation's "get-candidates" runs to about a megabyte

// A command in the text form with a body given as set text.
std::string request(const char *subject, int seq, const std::string &body = "(body)") {
  std::string text = std::string("(command :type (command) :subject (") + subject + ") :seq (" +
                     std::to_string(seq) + ") :body " + body + ")";
  return Header(2, uint32_t(text.size() + 1)) + text + std::string(1, '\0');
}

// The length of the packets that arrived whole, and how many there are.
size_t wholeLength(const std::string &bytes, size_t *count = nullptr) {
  size_t pos = 0, n = 0;
  while (pos + 8 <= bytes.size()) {
    const unsigned char *h = reinterpret_cast<const unsigned char *>(bytes.data() + pos);
    size_t len = size_t(h[4]) << 24 | size_t(h[5]) << 16 | size_t(h[6]) << 8 | h[7];
    if (pos + 8 + len > bytes.size()) break;
    pos += 8 + len;
    ++n;
  }
  if (count) *count = n;
  return pos;
}

size_t countWhole(const std::string &bytes) {
  size_t n = 0;
  wholeLength(bytes, &n);
  return n;
}

// The packets that arrived whole, decoded.
std::vector<Packet> wholePackets(const std::string &bytes) { return packets(bytes.substr(0, wholeLength(bytes))); }

void release(std::vector<Packet> &ps) {
  for (Packet &p : ps) nxset_release(p.set);
  ps.clear();
}

// Reads from c until n packets came whole: for a reply that the server sent
// at once, without stepping it.
std::string readWhole(RawClient &c, size_t n) {
  std::string got;
  char buf[65536];
  while (countWhole(got) < n) {
    ssize_t r = recv(c.fd, buf, sizeof buf, 0);
    if (r <= 0) break;
    got.append(buf, size_t(r));
  }
  return got;
}

// The most that the system's buffers can hold between the server and a
// client that reads nothing: the server's send buffer at its largest and the
// client's receive buffer, counted twice over for the kernel's own share.
size_t socketBuffering(int clientFd) {
  size_t sendMax = size_t(4) << 20;
  std::ifstream wmem("/proc/sys/net/ipv4/tcp_wmem");
  size_t least = 0, initial = 0, most = 0;
  if (wmem >> least >> initial >> most) sendMax = most;
  int receive = 0;
  socklen_t len = sizeof receive;
  getsockopt(clientFd, SOL_SOCKET, SO_RCVBUF, &receive, &len);
  return 2 * (sendMax + size_t(receive));
}

// The number of modules a "get-candidates" reply lists.
int candidateCount(NxSet *reply) {
  NxSet *body = reply ? reply->Find(NxAtom("body")) : nullptr;
  NxSet *list = body ? body->Find(NxAtom("candidates")) : nullptr;
  return list ? list->Count() : -1;
}

class SlowClientsTest : public ::testing::Test {
protected:
  static std::string modules_;
  static void SetUpTestSuite() {
    char dir[] = "/tmp/nxslowXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    modules_ = dir;
    std::string error;
    ASSERT_TRUE(nxtest::GenerateModules(kModules, modules_, error)) << error;
  }
  static void TearDownTestSuite() {
    std::error_code ec;
    std::filesystem::remove_all(modules_, ec);
  }

  nxtest::Server server;
  int port = 0;
  // The watched clients stay open until the end, so that no later socket
  // takes the descriptor of one the server still watches.
  std::vector<std::unique_ptr<RawClient>> watched_;
  std::vector<std::unique_ptr<std::string>> read_;

  void SetUp() override {
    port = server.Listen(0);
    ASSERT_GT(port, 0);
    std::string error;
    ASSERT_TRUE(server.OpenDatabase(modules_, error)) << error;
    ASSERT_TRUE(server.OpenStatus(modules_ + "/candidates.nxs", error)) << error;
    // However large this system's socket buffers, what these tests leave
    // waiting is never dropped, but where the bound is what they try.
    server.SetQueueLimit(SIZE_MAX);
  }
  // From now on every step of the server also reads what reached c; the
  // returned text grows with it. c must stay open as long as the server.
  std::string &watch(RawClient &c) {
    read_.push_back(std::make_unique<std::string>());
    std::string *into = read_.back().get();
    int fd = c.fd;
    server.WatchFd(fd, [fd, into] {
      char buf[65536];
      ssize_t n = recv(fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n > 0) into->append(buf, size_t(n));
    });
    return *into;
  }
  // A new client that reads, watched.
  RawClient &reader() {
    watched_.push_back(std::make_unique<RawClient>(port));
    return *watched_.back();
  }
  void stepUntilRequests(size_t n) {
    while (server.Requests().size() < n) server.Poll(-1);
  }
  void stepUntilWhole(const std::string &got, size_t n) {
    while (countWhole(got) < n) server.Poll(-1);
  }
  void stepUntilClients(size_t n) {
    while (server.Clients() != n) server.Poll(-1);
  }
  // The size of one "get-candidates" reply, asked by a client that reads.
  size_t replySize() {
    RawClient &probe = reader();
    std::string &got = watch(probe);
    probe.put(request("get-candidates", 1));
    stepUntilWhole(got, 1);
    return got.size();
  }
  // Sends enough "get-candidates" (seq 1...) that the buffers between the
  // server and slow cannot hold the replies and `beyond` bytes more.
  // Returns how many it sent.
  int flood(RawClient &slow, size_t beyond, size_t reply) {
    int n = int((socketBuffering(slow.fd) + beyond) / reply) + 2;
    for (int seq = 1; seq <= n; ++seq) slow.put(request("get-candidates", seq));
    return n;
  }
};

std::string SlowClientsTest::modules_;

TEST_F(SlowClientsTest, AClientThatDoesNotReadHoldsUpNoOtherClient) {
  const size_t reply = replySize();
  RawClient &there = reader();
  std::string &thereGot = watch(there);
  auto slow = std::make_unique<RawClient>(port, 1);
  size_t before = server.Requests().size();
  const int asked = flood(*slow, 0, reply);
  stepUntilRequests(before + size_t(asked));

  // A client that was there, and one that comes now, get their replies.
  RawClient &comes = reader();
  std::string &comesGot = watch(comes);
  for (auto [c, got] : {std::pair{&there, &thereGot}, std::pair{&comes, &comesGot}}) {
    c->put(request("get-candidates", 7));
    stepUntilWhole(*got, 1);
    std::vector<Packet> ps = wholePackets(*got);
    ASSERT_EQ(1u, ps.size());
    EXPECT_STREQ("7", get(ps[0].set, "seq"));
    EXPECT_EQ(kModules, candidateCount(ps[0].set));
    release(ps);
  }

  // The slow client gets every reply, whole and in order, once it reads.
  std::string &slowGot = watch(*slow);
  watched_.push_back(std::move(slow));
  stepUntilWhole(slowGot, size_t(asked));
  std::vector<Packet> ps = wholePackets(slowGot);
  ASSERT_EQ(size_t(asked), ps.size());
  EXPECT_EQ(slowGot.size(), wholeLength(slowGot)) << "bytes beyond the replies";
  for (int i = 0; i < asked; ++i) {
    EXPECT_EQ(std::to_string(i + 1), get(ps[size_t(i)].set, "seq"));
    EXPECT_EQ(kModules, candidateCount(ps[size_t(i)].set)) << "reply " << i + 1;
  }
  release(ps);
}

TEST_F(SlowClientsTest, WhatWaitsGoesInOrderEncipheredOnceAndACloseWaitsForIt) {
  nxtest::Rule held, bye;
  std::string error;
  ASSERT_TRUE(nxtest::ParseRule("subject=held mode=hold", held, error)) << error;
  ASSERT_TRUE(nxtest::ParseRule("subject=bye mode=closeafter", bye, error)) << error;
  server.AddRule(held);
  server.AddRule(bye);
  const size_t reply = replySize();
  const size_t others = server.Clients();
  auto slowOwned = std::make_unique<RawClient>(port, 1);
  RawClient &slow = *slowOwned;
  watched_.push_back(std::move(slowOwned));
  stepUntilClients(others + 1);
  // Both sides encipher from here on, as after a login.
  const std::string key = nxtest::HexDecode("00112233445566778899aabbccddeeff");
  server.StartCipher(key);
  unsigned char k[16];
  memcpy(k, key.data(), sizeof k);
  ASSERT_EQ(0, nxcomm_setcrypto(slow.fd, k, 1));
  auto put = [&](std::string bytes) {
    nxcomm_encrypt_inplace(slow.fd, reinterpret_cast<unsigned char *>(bytes.data()), int(bytes.size()));
    slow.put(bytes);
  };

  const int n = int(socketBuffering(slow.fd) / reply) + 2;
  size_t before = server.Requests().size();
  for (int seq = 1; seq <= n; ++seq) put(request("get-candidates", seq));
  put(request("held", n + 1));
  stepUntilRequests(before + size_t(n) + 1);
  server.Notify("pushed", "", false);
  server.Release();
  put(request("bye", n + 2));
  stepUntilRequests(before + size_t(n) + 2);
  server.Poll(0);
  EXPECT_EQ(others + 1, server.Clients()) << "closed before its replies went";

  std::string &got = watch(slow);
  while (!slow.closedByPeer()) server.Poll(-1);
  int length = int(got.size());
  comm_decrypt_buf(slow.fd, reinterpret_cast<unsigned char *>(got.data()), &length);
  nxcomm_setcrypto(slow.fd, nullptr, 1);
  std::vector<Packet> ps = wholePackets(got);
  ASSERT_EQ(size_t(n) + 3, ps.size());
  EXPECT_EQ(got.size(), wholeLength(got)) << "bytes beyond the replies";
  for (int i = 0; i < n; ++i) {
    EXPECT_EQ(std::to_string(i + 1), get(ps[size_t(i)].set, "seq"));
    EXPECT_EQ(kModules, candidateCount(ps[size_t(i)].set)) << "reply " << i + 1;
  }
  EXPECT_STREQ("pushed", get(ps[size_t(n)].set, "subject"));
  EXPECT_STREQ("held", get(ps[size_t(n) + 1].set, "subject"));
  EXPECT_STREQ("bye", get(ps[size_t(n) + 2].set, "subject"));
  release(ps);
  EXPECT_EQ(others, server.Clients());
}

TEST_F(SlowClientsTest, AClientThatGoesWithRepliesWaitingLeavesNothingHeld) {
  const size_t reply = replySize();
  const size_t others = server.Clients();
  auto slow = std::make_unique<RawClient>(port, 1);
  slow->put(request("lock-database", 100));
  stepUntilRequests(server.Requests().size() + 1);
  std::vector<Packet> ps = wholePackets(readWhole(*slow, 1));
  ASSERT_EQ(1u, ps.size());
  ASSERT_STREQ("7fffffff", get(ps[0].set->Find(NxAtom("body")), "granted-permissions"));
  release(ps);
  size_t before = server.Requests().size();
  const int asked = flood(*slow, 0, reply);
  stepUntilRequests(before + size_t(asked));
  slow.reset();  // gone without reading
  stepUntilClients(others);

  RawClient next(port);
  next.put(request("lock-database", 1));
  stepUntilRequests(before + size_t(asked) + 1);
  ps = wholePackets(readWhole(next, 1));
  ASSERT_EQ(1u, ps.size());
  EXPECT_STREQ("7fffffff", get(ps[0].set->Find(NxAtom("body")), "granted-permissions"))
      << "the one gone still held the database";
  release(ps);
}

TEST_F(SlowClientsTest, AClientThatLeavesMoreThanTheBoundUnreadIsDroppedAndTheLogSaysSo) {
  const size_t limit = size_t(2) << 20;
  server.SetQueueLimit(limit);
  const size_t reply = replySize();
  const size_t others = server.Clients();
  RawClient slow(port, 1);
  testing::internal::CaptureStderr();
  flood(slow, 2 * limit, reply);
  stepUntilClients(others + 1);
  stepUntilClients(others);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, log.find("dropped")) << log;
  EXPECT_NE(std::string::npos, log.find("unread")) << log;

  // Its connection ends: it reads what had reached it, then the end.
  char buf[65536];
  ssize_t got;
  while ((got = recv(slow.fd, buf, sizeof buf, 0)) > 0) {
  }
  EXPECT_TRUE(got == 0 || errno == ECONNRESET) << strerror(errno);

  // The others are served as before.
  RawClient &quick = reader();
  std::string &answer = watch(quick);
  quick.put(request("get-candidates", 1));
  stepUntilWhole(answer, 1);
  std::vector<Packet> ps = wholePackets(answer);
  ASSERT_EQ(1u, ps.size());
  EXPECT_EQ(kModules, candidateCount(ps[0].set));
  release(ps);
}

// The program, driven over its control line as the other tests drive it:
// its loop answers the control line and a new client while a client that
// does not read has megabytes waiting.
TEST(SlowClientsProgramTest, TheControlLineAndOtherClientsAreServedWhileAClientDoesNotRead) {
  char dir[] = "/tmp/nxslowprocXXXXXX";
  ASSERT_NE(nullptr, mkdtemp(dir));
  std::string error;
  ASSERT_TRUE(nxtest::GenerateModules(kModules, dir, error)) << error;
  {
    nxtest::ServerProcess server;
    ASSERT_TRUE(server.Running());
    ASSERT_EQ(0u, server.Command("database " + std::string(dir)).rfind("ok", 0));
    ASSERT_EQ("ok", server.Command("statusfile " + std::string(dir) + "/candidates.nxs"));

    size_t reply = 0;
    {
      RawClient probe(server.Port());
      probe.put(request("get-candidates", 1));
      reply = readWhole(probe, 1).size();
      ASSERT_GT(reply, 0u);
    }
    ASSERT_EQ("ok 0", server.Command("waitclients 0"));

    RawClient slow(server.Port(), 1);
    const int n = int(socketBuffering(slow.fd) / reply) + 2;
    for (int seq = 1; seq <= n; ++seq) slow.put(request("get-candidates", seq));
    server.WaitRequests(size_t(n) + 1);
    EXPECT_EQ("ok 1", server.Command("clients"));

    RawClient quick(server.Port());
    quick.put(request("get-candidates", 1));
    std::vector<Packet> ps = wholePackets(readWhole(quick, 1));
    ASSERT_EQ(1u, ps.size());
    EXPECT_EQ(kModules, candidateCount(ps[0].set));
    release(ps);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

}  // namespace slowclients
