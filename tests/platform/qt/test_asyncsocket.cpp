#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "platform/core/clock.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/asyncsocket.h"
#include "platform/qt/qtqueue.h"
#include "platform/core/timers.h"

namespace {

// A plain listening socket on loopback, the peer of the socket under test.
struct Listener {
  int fd = -1;
  UINT port = 0;
  Listener() {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
    listen(fd, 4);
    socklen_t len = sizeof a;
    getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
    port = ntohs(a.sin_port);
  }
  int accept() { return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
  ~Listener() { close(fd); }
};

struct Probe : CSocket {
  std::vector<std::pair<char, int>> events;  // 'r' read, 'c' close
  std::string data;
  bool readOnNotice = true;
  void OnReceive(int error) override {
    events.emplace_back('r', error);
    if (!readOnNotice) return;
    char buf[64];
    int n = CAsyncSocket::Receive(buf, sizeof buf);
    if (n > 0) data.append(buf, size_t(n));
  }
  void OnClose(int error) override { events.emplace_back('c', error); }
};

class Sockets : public ::testing::Test {
protected:
  void SetUp() override {
    NxQtEnsureApplication();
    NxResetQueue();
  }
  void TearDown() override { NxResetQueue(); }

  // Pumps socket-class messages until pred holds (every wait is for an event).
  template <class P> void pumpUntil(P pred, UINT mask = NX_MSG_SOCKET) {
    while (!pred()) {
      if (!NxPumpMessage(mask)) NxWaitMessage(mask, -1);
    }
  }
};

TEST_F(Sockets, DataArrivesAsSocketMessagesThatCommandPumpsLeaveAlone) {
  Listener l;
  Probe s;
  ASSERT_TRUE(s.Create());
  ASSERT_TRUE(s.Connect("127.0.0.1", l.port));
  int peer = l.accept();
  ASSERT_GE(peer, 0);
  ASSERT_EQ(5, write(peer, "hello", 5));
  // Wait until the notice is queued; a command-only pump does not take it.
  while (!NxHasMessage(NX_MSG_SOCKET)) NxWaitMessage(NX_MSG_SOCKET, -1);
  EXPECT_FALSE(NxPumpMessage(NX_MSG_COMMAND));
  EXPECT_TRUE(s.events.empty());
  pumpUntil([&] { return s.data == "hello"; });
  ASSERT_EQ(1u, s.events.size());
  EXPECT_EQ('r', s.events[0].first);

  // The next arrival is noticed again because the handler read.
  ASSERT_EQ(3, write(peer, "abc", 3));
  pumpUntil([&] { return s.data == "helloabc"; });
  close(peer);
  pumpUntil([&] { return !s.events.empty() && s.events.back().first == 'c'; });
  EXPECT_EQ(0, s.events.back().second);
  // The close is told once.
  EXPECT_FALSE(NxPumpMessage(NX_MSG_SOCKET));
}

TEST_F(Sockets, OneUnreadArrivalGivesOneNotice) {
  Listener l;
  Probe s;
  s.readOnNotice = false;
  ASSERT_TRUE(s.Create());
  ASSERT_TRUE(s.Connect("127.0.0.1", l.port));
  int peer = l.accept();
  ASSERT_EQ(2, write(peer, "xy", 2));
  pumpUntil([&] { return s.events.size() == 1; });
  ASSERT_EQ(1, write(peer, "z", 1));
  // More data but no read since the notice: nothing more is queued.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(NxPumpMessage(NX_MSG_SOCKET));
  DWORD waiting = 0;
  ASSERT_TRUE(s.IOCtl(FIONREAD, &waiting));
  EXPECT_EQ(3u, waiting);
  char buf[8];
  EXPECT_EQ(3, s.CAsyncSocket::Receive(buf, sizeof buf));
  close(peer);
}

TEST_F(Sockets, BlockingReceiveEndsAtTheDeadlineOfTheManualClock) {
  NxScopedManualClock clock;
  Listener l;
  CSocket s;
  ASSERT_TRUE(s.Create());
  ASSERT_TRUE(s.Connect("127.0.0.1", l.port));
  int peer = l.accept();
  s.SetDeadline(clock.NowMs() + 15000);
  std::thread mover([&] { clock.Advance(15000); });
  char buf[4];
  EXPECT_EQ(SOCKET_ERROR, s.Receive(buf, sizeof buf));
  EXPECT_EQ(WSAETIMEDOUT, CAsyncSocket::GetLastError());
  mover.join();
  // Data that is there is read at once, deadline or not.
  s.SetDeadline(-1);
  ASSERT_EQ(2, write(peer, "ok", 2));
  EXPECT_EQ(2, s.Receive(buf, sizeof buf));
  close(peer);
}

TEST_F(Sockets, ConnectFailuresAndSendsAfterThePeerLeftAreErrors) {
  int port;
  {
    Listener gone;
    port = int(gone.port);
  }
  CSocket s;
  ASSERT_TRUE(s.Create());
  EXPECT_FALSE(s.Connect("127.0.0.1", UINT(port)));
  EXPECT_EQ(WSAECONNREFUSED, CAsyncSocket::GetLastError());

  Listener l;
  CSocket t;
  ASSERT_TRUE(t.Create());
  ASSERT_TRUE(t.Connect("localhost", l.port));
  int peer = l.accept();
  close(peer);
  // The first send may still be taken by the kernel; the reset makes a later one fail.
  std::string big(1 << 16, 'x');
  int result = 0;
  for (int i = 0; i < 50 && result != SOCKET_ERROR; ++i) result = t.Send(big.data(), int(big.size()));
  EXPECT_EQ(SOCKET_ERROR, result);
  EXPECT_FALSE(t.Connect("no.such.host.invalid", 1));
}

TEST_F(Sockets, QueuedMessagesReachAForeignQtLoop) {
  struct Cmd : NxMessageTarget {
    int got = 0;
    LRESULT DispatchQueuedMessage(UINT, WPARAM, LPARAM) override { return ++got; }
  } cmd;
  PostMessage(&cmd, WM_COMMAND, 1, 0);
  QEventLoop loop;
  {
    NxPumpScope dialog(NX_MSG_ALL, false);  // what a modal dialog's exec holds
    QTimer::singleShot(0, &loop, [&] {
      PostMessage(&cmd, WM_COMMAND, 2, 0);
      QTimer::singleShot(0, &loop, [&] { loop.quit(); });
    });
    loop.exec();
    QCoreApplication::processEvents();
  }
  EXPECT_EQ(2, cmd.got);
}

TEST_F(Sockets, TimersFireInsideAForeignQtLoop) {
  NxScopedManualClock clock;
  struct Tick : NxMessageTarget {
    QEventLoop *loop = nullptr;
    int ticks = 0;
    LRESULT DispatchQueuedMessage(UINT message, WPARAM, LPARAM) override {
      if (message == WM_TIMER && ++ticks == 1) loop->quit();
      return 0;
    }
  } tick;
  QEventLoop loop;
  tick.loop = &loop;
  SetTimer(&tick, 1, 500);
  NxPumpScope dialog(NX_MSG_ALL, false);
  QTimer::singleShot(0, &loop, [&] { clock.Advance(500); });  // the clock moves while the dialog runs
  loop.exec();
  EXPECT_EQ(1, tick.ticks);
  KillTimer(&tick, 1);
}

}  // namespace
