#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>

#include <csignal>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/core/localbus.h"
#include "platform/core/msgqueue.h"
#include "tests/support/childproc.h"

namespace {

class LocalBus : public ::testing::Test {
protected:
  ScopedRuntimeDir runtime;
  NxScopedManualClock clock;
  void SetUp() override { NxResetQueue(); }
  void TearDown() override { NxResetQueue(); }

  // A peer program; returns its socket's path once it listens.
  std::string startPeer(ChildProcess &peer, std::vector<std::string> args) {
    args.insert(args.begin(), NX_BUS_PEER);
    EXPECT_TRUE(peer.Start(args));
    std::string ready = peer.ReadLine();
    EXPECT_EQ(0u, ready.rfind("ready ", 0)) << ready;
    return ready.substr(6);
  }

  std::vector<DWORD> broadcast(const char *message, const char *server, bool stopAtFirst = false) {
    std::vector<DWORD> replies;
    NxBusBroadcast(message, server, [&](DWORD r) {
      replies.push_back(r);
      return !stopAtFirst;
    });
    return replies;
  }
};

TEST_F(LocalBus, TheFolderIsTheUsersAlone) {
  std::string dir = NxBusFolder();
  ASSERT_EQ(runtime.dir() + "/nexora-bus", dir);
  struct stat st;
  ASSERT_EQ(0, lstat(dir.c_str(), &st));
  EXPECT_EQ(0700u, st.st_mode & 0777);
  // One that others may enter is not used: nothing is opened or asked there.
  chmod(dir.c_str(), 0755);
  EXPECT_EQ("", NxBusFolder());
  NxBusEndpoint e;
  EXPECT_FALSE(e.Open([](const char *, const char *) { return DWORD(1); }));
  chmod(dir.c_str(), 0700);
  EXPECT_TRUE(e.Open([](const char *, const char *) { return DWORD(1); }));
}

TEST_F(LocalBus, AnotherProgramAnswersWhatItIsAsked) {
  ChildProcess peer;
  startPeer(peer, {"77", "Alpha"});
  EXPECT_EQ(std::vector<DWORD>{77}, broadcast("nx-log-viewer", "Alpha"));
  EXPECT_EQ("got nx-log-viewer|Alpha", peer.ReadLine());
  EXPECT_EQ(std::vector<DWORD>{0}, broadcast("kill-nx-log-viewer", "beta"));
  EXPECT_EQ("got kill-nx-log-viewer|beta", peer.ReadLine());
  EXPECT_EQ(std::vector<DWORD>{0}, broadcast("x", nullptr));
  EXPECT_EQ("got x|", peer.ReadLine());  // no server travels as an empty name
  peer.CloseInput();
  EXPECT_EQ(0, peer.Wait());
}

TEST_F(LocalBus, EveryEndpointIsAskedInTurnUntilTheSenderStops) {
  ChildProcess a, b;
  std::string pa = startPeer(a, {"1"}), pb = startPeer(b, {"2"});
  NxBusEndpoint own;  // this process's own endpoint is answered by a direct call
  int ownCalls = 0;
  ASSERT_TRUE(own.Open([&](const char *m, const char *s) {
    ++ownCalls;
    EXPECT_STREQ("m", m);
    EXPECT_STREQ("s", s);
    return DWORD(3);
  }));
  // The order is that of the socket names.
  std::vector<std::pair<std::string, DWORD>> byName = {{pa, 1}, {pb, 2}, {own.Path(), 3}};
  std::sort(byName.begin(), byName.end());
  std::vector<DWORD> expected;
  for (auto &p : byName) expected.push_back(p.second);
  EXPECT_EQ(expected, broadcast("m", "s"));
  EXPECT_EQ(1, ownCalls);
  EXPECT_EQ(std::vector<DWORD>{expected[0]}, broadcast("m", "s", true));
}

TEST_F(LocalBus, ADeadSocketFileIsRemovedAndOthersAreLeftAlone) {
  std::string dir = NxBusFolder();
  // A socket nobody listens on any more, as a crashed program leaves it.
  std::string stale = dir + "/99999999-1.sock";
  sockaddr_un a{};
  a.sun_family = AF_UNIX;
  strncpy(a.sun_path, stale.c_str(), sizeof a.sun_path - 1);
  int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_EQ(0, bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a));
  close(fd);
  // Not sockets of the bus: a plain file with the suffix, and a socket bound
  // but not yet listening under the name an opening endpoint of a running
  // program has until it listens (refused now, it must not be taken for a
  // dead one).
  std::string plain = dir + "/plain.sock";
  close(open(plain.c_str(), O_CREAT | O_WRONLY, 0600));
  auto bindAt = [&](const std::string &path) {
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    strncpy(at.sun_path, path.c_str(), sizeof at.sun_path - 1);
    int s = socket(AF_UNIX, SOCK_STREAM, 0);
    EXPECT_EQ(0, bind(s, reinterpret_cast<sockaddr *>(&at), sizeof at)) << path;
    return s;
  };
  ChildProcess opener;
  startPeer(opener, {"6"});
  std::string opening = dir + "/." + std::to_string(opener.Pid()) + "-7.new";
  int half = bindAt(opening);
  // The opening name of a program that ended before it listened: nobody
  // will ever give it its real name.
  std::string ended = dir + "/.99999998-1.new";
  close(bindAt(ended));
  ChildProcess peer;
  startPeer(peer, {"5"});
  EXPECT_EQ(2u, broadcast("m", "").size());
  EXPECT_NE(0, access(stale.c_str(), F_OK)) << "the dead socket file is still there";
  EXPECT_NE(0, access(ended.c_str(), F_OK)) << "the ended program's opening name is still there";
  EXPECT_EQ(0, access(plain.c_str(), F_OK));
  EXPECT_EQ(0, access(opening.c_str(), F_OK));
  close(half);
}

TEST_F(LocalBus, AnEndpointAppearsOnlyOnceItListens) {
  NxBusEndpoint endpoint;
  ASSERT_TRUE(endpoint.Open([](const std::string &, const std::string &) { return DWORD(1); }));
  std::vector<std::string> names;
  for (auto &e : std::filesystem::directory_iterator(NxBusFolder())) names.push_back(e.path().filename());
  ASSERT_EQ(1u, names.size());
  EXPECT_EQ(".sock", names[0].substr(names[0].size() - 5));
}

TEST_F(LocalBus, ASilentEndpointIsPassedOverWhenTheWaitEnds) {
  ChildProcess silent, peer;
  startPeer(silent, {"silent"});  // its name sorts first
  startPeer(peer, {"9"});
  // Move the clock past the wait once the silent one has its question.
  std::thread mover([&] {
    EXPECT_EQ("got", silent.ReadLine());
    clock.Advance(NX_BUS_REPLY_WAIT_MS);
  });
  EXPECT_EQ(std::vector<DWORD>{9}, broadcast("m", "s"));
  mover.join();
  EXPECT_EQ("got m|s", peer.ReadLine());
}

// Two programs that ask each other at the same moment: each, while it waits
// for the other's reply, answers the question the other put to it, so both
// get every reply. (Each waiting for the other's loop instead, neither reply
// came before the wait ended; a test's wait, on its own clock, never ends.)
TEST_F(LocalBus, TwoProgramsAskingEachOtherAtOnceBothGetEveryReply) {
  NxBusEndpoint own;
  ASSERT_TRUE(own.Open([](const char *, const char *) { return DWORD(7); }));
  ChildProcess peer;
  startPeer(peer, {"9"});
  ASSERT_TRUE(peer.WriteLine("ask q s"));
  ASSERT_EQ("asking", peer.ReadLine());
  // The peer now waits for this program's reply while this one asks it.
  std::vector<DWORD> replies = broadcast("m", "s");
  std::sort(replies.begin(), replies.end());
  EXPECT_EQ((std::vector<DWORD>{7, 9}), replies);
  // The peer's question may reach this program only after its own round
  // ended: its loop runs meanwhile, as a program's does, until the peer has
  // every reply.
  std::string line;
  std::atomic<bool> read{false};
  std::thread reader([&] {
    for (int i = 0; i < 4 && line.rfind("replies", 0) != 0; ++i)
      line = peer.ReadLine();
    read = true;
    NxQueueWake();
  });
  NxRunModalLoop([&] { return read.load(); });
  reader.join();
  EXPECT_TRUE(line == "replies 7 9" || line == "replies 9 7") << line;
  peer.CloseInput();
  EXPECT_EQ(0, peer.Wait());
}

// A silent peer is passed over also when the process clock never moves (a
// test's manual clock, or a stuck program on the bus): the real-time bound
// ends the wait.
TEST_F(LocalBus, ASilentEndpointIsPassedOverInRealTimeOnAClockThatStands) {
  ChildProcess silent, peer;
  startPeer(silent, {"silent"});
  startPeer(peer, {"9"});
  NxBusSetStuckPeerMs(300);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(std::vector<DWORD>{9}, broadcast("m", "s"));
  NxBusSetStuckPeerMs(0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(300));
  EXPECT_EQ("got", silent.ReadLine());
  EXPECT_EQ("got m|s", peer.ReadLine());
}

// A program waiting for a server's reply takes only timers, paints and
// socket notices; a question from another program is taken there too, so
// it answers at once instead of being passed over as gone (and acting on
// the question later, when its asker has started another copy).
TEST_F(LocalBus, AProgramWaitingForAServersReplyAnswersAtOnce) {
  ChildProcess peer;
  startPeer(peer, {"9"});
  ASSERT_TRUE(peer.WriteLine("wait"));
  ASSERT_EQ("waiting", peer.ReadLine());
  // On this clock, which stands, only an answer ends the wait.
  EXPECT_EQ(std::vector<DWORD>{9}, broadcast("m", "s"));
  EXPECT_EQ("got m|s", peer.ReadLine());
  ASSERT_TRUE(peer.WriteLine("done"));
  EXPECT_EQ("waited", peer.ReadLine());
}

// A program too busy to take any message is passed over when the wait
// ends; when it gets to the question, its asker has gone on without it, and
// it must not act on it (bring itself forward beside the copy the asker
// started meanwhile).
TEST_F(LocalBus, AQuestionWhoseAskerGaveUpIsNotActedOn) {
  ChildProcess peer;
  startPeer(peer, {"9"});
  ASSERT_TRUE(peer.WriteLine("block"));
  ASSERT_EQ("blocked", peer.ReadLine());
  std::atomic<bool> asked{false};
  const uint64_t waits = NxClockWaitsEntered();
  std::thread mover([&] {
    // Once the question is out and this program waits for the answer (a
    // round that ends without waiting fails below instead of hanging).
    while (NxClockWaiting() == 0 && !asked) std::this_thread::yield();
    clock.Advance(NX_BUS_REPLY_WAIT_MS);
  });
  EXPECT_TRUE(broadcast("m", "s").empty());
  asked = true;
  mover.join();
  EXPECT_LT(waits, NxClockWaitsEntered()) << "the question was not put";
  ASSERT_TRUE(peer.WriteLine("unblock"));
  ASSERT_EQ("unblocked", peer.ReadLine());
  // The peer takes its questions in turn: the given-up one comes first.
  EXPECT_EQ(std::vector<DWORD>{9}, broadcast("probe", "s"));
  EXPECT_EQ("got probe|s", peer.ReadLine());
}

// A stopped program (SIGSTOP, a debugger) answers nothing until it goes on:
// it is passed over without a wait, and, going on, finds no question to act
// on.
TEST_F(LocalBus, AStoppedProgramIsPassedOverAtOnceAndLaterActsOnNothing) {
  ChildProcess peer;
  startPeer(peer, {"9"});
  ASSERT_EQ(0, kill(peer.Pid(), SIGSTOP));
  int status = 0;
  ASSERT_EQ(peer.Pid(), waitpid(peer.Pid(), &status, WUNTRACED));
  ASSERT_TRUE(WIFSTOPPED(status));
  // Bounds the wait of a sender that does wait for it.
  NxBusSetStuckPeerMs(300);
  const uint64_t waits = NxClockWaitsEntered();
  EXPECT_TRUE(broadcast("m", "s").empty());
  NxBusSetStuckPeerMs(0);
  EXPECT_EQ(waits, NxClockWaitsEntered()) << "the sender waited for a stopped program";
  ASSERT_EQ(0, kill(peer.Pid(), SIGCONT));
  EXPECT_EQ(std::vector<DWORD>{9}, broadcast("probe", "s"));
  EXPECT_EQ("got probe|s", peer.ReadLine());
}

TEST_F(LocalBus, OverlongNamesAreNotSent) {
  ChildProcess peer;
  startPeer(peer, {"5"});
  std::string longMessage(NX_BUS_MAX_MESSAGE + 1, 'm'), longServer(NX_BUS_MAX_SERVER + 1, 's');
  EXPECT_TRUE(broadcast(longMessage.c_str(), "").empty());
  EXPECT_TRUE(broadcast("m", longServer.c_str()).empty());
  std::string atLimit(NX_BUS_MAX_SERVER, 's');
  EXPECT_EQ(std::vector<DWORD>{5}, broadcast(std::string(NX_BUS_MAX_MESSAGE, 'm').c_str(), atLimit.c_str()));
}

TEST_F(LocalBus, AClosedEndpointLeavesNoSocketBehind) {
  NxBusEndpoint e;
  ASSERT_TRUE(e.Open([](const char *, const char *) { return DWORD(1); }));
  std::string path = e.Path();
  EXPECT_EQ(0, access(path.c_str(), F_OK));
  e.Close();
  EXPECT_NE(0, access(path.c_str(), F_OK));
  EXPECT_TRUE(broadcast("m", "").empty());
}

}  // namespace
