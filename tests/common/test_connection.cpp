#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>

#include "common/nxlogin.h"
#include "nxcrypto/nxcomcrypt.h"
#include "nxu/error.h"
#include "sessionfixture.h"
#include "tests/support/loopbacklistener.h"

namespace {

TEST(PacketHeader, KindsAndTheLengthLimit) {
  struct Case { uint32_t kind, length; int binary, valid; } cases[] = {
      {1, 0, 0, 1},          {2, 100, 0, 1},        {3, 10, 0, 0}, {3, 10, 1, 1},
      {1, 0x1FFFFFF, 0, 1},  {1, 0x2000000, 0, 0},  {2, 0xFFFFFFFF, 1, 0},
      {0, 4, 1, 0},          {4, 4, 1, 0},          {0x01000000, 4, 1, 0},
  };
  for (const Case &c : cases) {
    NxPacketHeader h;
    h.Set(c.kind, c.length);
    EXPECT_EQ(c.kind, h.Kind());
    EXPECT_EQ(c.length, h.Length());
    EXPECT_EQ(c.valid, h.IsValid(c.binary)) << c.kind << " " << c.length << " " << c.binary;
  }
}

// The debug log of these tests, so that they can see dropped packets.
class ConnectionTest : public SessionFixture {
protected:
  std::string logPath;
  void SetUp() override {
    char tmpl[] = "/tmp/nxconnlogXXXXXX";
    int fd = mkstemp(tmpl);
    ASSERT_GE(fd, 0);
    close(fd);
    logPath = tmpl;
    ASSERT_EQ(1, error_log_open_path(logPath.c_str()));
    SessionFixture::SetUp();
  }
  void TearDown() override {
    SessionFixture::TearDown();
    error_log_close();
    unlink(logPath.c_str());
  }
  std::string log() {
    fflush(nullptr);
    std::ifstream f(logPath);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
  }
};

// The close notice, with the boxes shown by the time it came.
struct CloseRecorder : CNxNotifyHandler {
  CloseRecorder(CNxSession *s, const NxScriptedMessageBoxes &b) : CNxNotifyHandler(s, "AppOnCloseSocket"), boxes(b) {}
  const NxScriptedMessageBoxes &boxes;
  std::vector<size_t> boxesBefore;  // one entry per close told
  void OnNotification(NxSet *) override { boxesBefore.push_back(boxes.Shown().size()); }
};

// Every way the stream loses its packet borders ends the connection as the
// server's close does: the close notice every program answers with its own
// way out (the editor's copy of unsaved work among them), after the words
// of what went wrong when the close alone does not say it. The program is
// not ended from under its close handler.
TEST_F(ConnectionTest, AStreamWithoutPacketBordersEndsAsTheServersCloseDoes) {
  struct Case {
    std::string raw;
    bool closeAfter;
    const char *text;  // said before the close, or null
  } cases[] = {
      {"0000000300000004", false, "Error: Bad packet header."},  // kind 3 while binary data is off
      {"0000000102000000", false, "Error: Bad packet header."},  // 0x2000000 is refused
      {"00000009000000000000000900000000", false, "Error: Bad packet header."},
      // The peer leaves inside a header, or inside a body: the close says it.
      {"000000", true, nullptr},
      {"0000000100000064" "0102030405", true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.raw);
    // The previous case's connection is gone from the server before the next
    // one connects: the raw bytes go to every connection the server holds, so
    // the new one must have been accepted when they are sent.
    session.reset();
    NxResetQueue();
    boxes.Clear();
    ASSERT_TRUE(waitForClients(0));
    session = std::make_unique<CNxSession>();
    CloseRecorder closed(session.get(), boxes);
    ASSERT_EQ(1, session->ConnectSocket("127.0.0.1", "rule-editor"));
    ASSERT_TRUE(waitForClients(1));
    ASSERT_EQ("ok", server.Command("raw " + c.raw));
    if (c.closeAfter) {
      ASSERT_EQ("ok", server.Command("close"));
    }
    if (c.text) boxes.Answer(IDOK);
    pumpUntil([&] { return !closed.boxesBefore.empty(); });
    ASSERT_TRUE(session->IsClosed());
    EXPECT_FALSE(NxQuitPosted()) << "the close handler, not the connection, ends a program";
    ASSERT_EQ(c.text ? 1u : 0u, boxes.Shown().size());
    ASSERT_EQ(1u, closed.boxesBefore.size());
    EXPECT_EQ(boxes.Shown().size(), closed.boxesBefore[0]) << "what went wrong is said before the close";
    if (c.text) {
      EXPECT_EQ(c.text, boxes.Shown()[0].text);
      EXPECT_EQ(UINT(MB_OK), boxes.Shown()[0].buttons());
      EXPECT_EQ(UINT(MB_ICONSTOP), boxes.Shown()[0].icon()) << "an error, shown as one";
      EXPECT_TRUE(session->IsBroken());
    }
    // The connection is given up here too: the server finds it gone.
    EXPECT_TRUE(waitForClients(0));
  }
}

TEST_F(ConnectionTest, AfterABadHeaderFurtherBytesRaiseNoMoreNotices) {
  // The connection is over: bytes that were on their way must not keep the
  // loops busy with notices that read nothing.
  ASSERT_EQ("ok", server.Command("raw 0000000900000000" + std::string(64, 'a')));
  boxes.Answer(IDOK);
  pumpUntil([&] { return session->IsClosed(); });
  ASSERT_TRUE(session->IsClosed());
  int notices = 0;
  while (notices < 50 && NxPumpMessage(NX_MSG_SOCKET)) ++notices;
  EXPECT_LT(notices, 50);
  EXPECT_EQ(1u, boxes.Shown().size());
  EXPECT_TRUE(waitForClients(0));
}

TEST_F(ConnectionTest, ABadHeaderDuringAWaitEndsItWithOneMessage) {
  CloseRecorder closed(session.get(), boxes);
  ASSERT_TRUE(server.Rule("subject=lock-database mode=none pre=0000000300000004"));
  boxes.Answer(IDOK);
  // No clock move: the wait must end because the conversation is over.
  EXPECT_EQ(10000, session->SendCommand("lock-database", nullptr, nullptr, 1, 1, 0, 1));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Error: Bad packet header.", boxes.Shown()[0].text);
  EXPECT_EQ(std::vector<size_t>{1}, closed.boxesBefore) << "the close's own way out follows";
  EXPECT_FALSE(NxQuitPosted());
}

// Moves the manual clock on and on, on a thread of its own, while the
// program is held in a blocking read (which no loop of its own can move).
class ClockMover {
public:
  explicit ClockMover(NxScopedManualClock &clock)
      : m_thread([this, &clock] {
          while (!m_done) {
            clock.Advance(16000);
            std::this_thread::yield();
          }
        }) {}
  ~ClockMover() { Stop(); }
  void Stop() {
    m_done = true;
    if (m_thread.joinable()) m_thread.join();
  }

private:
  std::atomic<bool> m_done{false};
  std::thread m_thread;
};

TEST_F(ConnectionTest, TheLargestLengthIsAcceptedAndAStalledBodyWaitsForItsRest) {
  // A header announcing 0x1FFFFFF bytes and only 20 of them: the read waits
  // for the rest until the reply time-out, on the manual clock, and keeps
  // what came for the rest to come.
  ASSERT_EQ("ok", server.Command("raw 0000000101ffffff" + std::string(20, 'a')));
  {
    ClockMover mover(clock);
    pumpUntil([&] { return log().find("10 of 33554431 body bytes came, the rest is awaited") != std::string::npos; });
  }
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_FALSE(NxQuitPosted());
  EXPECT_FALSE(session->IsBroken());
  EXPECT_FALSE(session->IsClosed());
  EXPECT_EQ(std::string::npos, log().find("Error while reading set"));
  // The server's close then cuts it: said as the close.
  CloseRecorder closed(session.get(), boxes);
  ASSERT_EQ("ok", server.Command("close"));
  pumpUntil([&] { return !closed.boxesBefore.empty(); });
  EXPECT_TRUE(boxes.Shown().empty());
}

// A reply cut where the time-out found it (inside its header, right after
// it, inside its body): the request says that no answer came, and once the
// rest comes it is that reply's rest, whose late answer goes to whoever
// follows it; the stream stays in step for the next request.
TEST_F(ConnectionTest, TheRestOfAReplyCutByTheTimeOutIsThatReplysRest) {
  struct Case {
    const char *where;
    int headerBytes;  // sent by hand: the first bytes of the packet, the rest at the end (-1: a partial rule)
    const char *partial;
  } cases[] = {
      {"inside its header", 3, nullptr},
      {"right after its header", -1, "partial:0"},
      {"inside its body", -1, "partial:10"},
  };
  int owner = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.where);
    boxes.Clear();
    const int number = session->GetSequence() + 1;
    const std::string reply = nxtest::HexDecode(packetHex(
        ("(reply :type (reply) :subject (x) :seq (" + std::to_string(number) + ") :status (ok) :body (b :v (7)))").c_str(),
        1));
    if (c.partial) {
      ASSERT_TRUE(server.Rule(std::string("subject=x count=1 mode=") + c.partial + " body=(b :v (7))"));
    } else {
      ASSERT_TRUE(server.Rule("subject=x count=1 mode=none"));
      ASSERT_EQ("ok", server.Command("raw " + nxtest::HexEncode(reply.substr(0, size_t(c.headerBytes)))));
    }
    std::string late;
    session->FollowLateReply(&owner, [&late](NxSet *set) {
      NxSet *body = set->Find(NxAtom("body"));
      const char *v = body ? get(body, "v") : nullptr;
      late = v ? v : "<none>";
    });
    boxes.Answer(IDOK);
    {
      ClockMover mover(clock);
      EXPECT_EQ(10000, session->SendCommand("x", nullptr, nullptr, 1, 1, 0, 1));
    }
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
    if (c.partial)
      ASSERT_EQ("ok", server.Command("release"));
    else
      ASSERT_EQ("ok", server.Command("raw " + nxtest::HexEncode(reply.substr(size_t(c.headerBytes)))));
    pumpUntil([&] { return !late.empty(); });
    EXPECT_EQ("7", late);
    EXPECT_EQ(1u, boxes.Shown().size()) << boxes.Shown().back().text;
    EXPECT_FALSE(session->IsBroken());
    EXPECT_FALSE(session->IsClosed());
    ASSERT_TRUE(server.Rule("subject=after count=1 body=(b :v (8))"));
    NxSet *next = nullptr;
    EXPECT_EQ(0, session->SendCommand("after", nullptr, &next, 1, 1, 0, 1));
    EXPECT_STREQ("8", get(next ? next->Find(NxAtom("body")) : nullptr, "v"));
    nxset_release(next);
  }
}

TEST_F(ConnectionTest, PacketsAroundAReplyAreReadOrDroppedInStep) {
  RecordingHandler note(session.get(), "operation-note");
  struct Case {
    std::string pre;
    const char *logLine;  // what the connection says about the extra packet
    size_t notes;
  } cases[] = {
      // A text set without its NUL is dropped.
      {nxtest::Header(2, 4).size() ? nxtest::HexEncode(nxtest::Header(2, 4) + "(x)x") : "",
       "Error decoding string set in OnReceiveReadData", 0},
      // An empty text body too.
      {nxtest::HexEncode(nxtest::Header(2, 0)), "Error decoding string set in OnReceiveReadData", 0},
      // A binary set that does not decode is dropped.
      {nxtest::HexEncode(nxtest::Header(1, 4) + "zzzz"), "Error decoding set in OnReceiveReadData", 0},
      // A "Reply" is not a "reply": it is not delivered (it would fail the request).
      {packetHex("(reply :type (Reply) :subject (x) :seq (1) :status (error) :error-code (5))", 1), "type Reply", 0},
      // A notification in the same segment as the reply is delivered too.
      {packetHex("(notification :type (notification) :subject (operation-note) :body (b :t (hi)))", 1), "", 1},
  };
  size_t notes = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.logLine);
    ASSERT_TRUE(server.Rule("subject=x pre=" + c.pre));
    EXPECT_EQ(0, session->SendCommand("x", nullptr, nullptr, 1, 1, 0, 0));
    EXPECT_NE(std::string::npos, log().find(c.logLine));
    notes += c.notes;
    EXPECT_EQ(notes, note.bodies.size());
  }
  ASSERT_EQ(1u, note.bodies.size());
  EXPECT_NE(std::string::npos, note.bodies[0].find("hi"));
}

TEST_F(ConnectionTest, APacketSentByteByByteArrivesWhole) {
  ASSERT_TRUE(server.Rule("subject=load mode=drip body=(body :rules (r1))"));
  NxSet *reply = nullptr;
  ASSERT_EQ(0, session->SendCommand("load", nullptr, &reply, 1, 1, 0, 1));
  ASSERT_NE(nullptr, reply);
  NxSet *body = reply->Find(NxAtom("body"));
  ASSERT_NE(nullptr, body);
  EXPECT_NE(nullptr, body->Find(NxAtom("rules")));
  nxset_release(reply);
}

TEST_F(ConnectionTest, ADecodeFailureUnderTheCipherKeepsBothStreamsAligned) {
  const std::string key = "00112233445566778899aabbccddeeff";
  ASSERT_EQ("ok", server.Command("cipher " + key));
  std::string k = nxtest::HexDecode(key);
  unsigned char kb[16];
  memcpy(kb, k.data(), 16);
  ASSERT_EQ(0, nxcomm_setcrypto(session->GetCommId(), kb, 1));

  ASSERT_TRUE(server.Rule("subject=one pre=" + nxtest::HexEncode(nxtest::Header(1, 6) + "junk!!") +
                          " body=(body :v (1))"));
  ASSERT_TRUE(server.Rule("subject=two body=(body :v (2))"));
  NxSet *reply = nullptr;
  ASSERT_EQ(0, session->SendCommand("one", nullptr, &reply, 1, 1, 0, 1));
  EXPECT_STREQ("1", get(reply->Find(NxAtom("body")), "v"));
  nxset_release(reply);
  ASSERT_EQ(0, session->SendCommand("two", nullptr, &reply, 1, 1, 0, 1));
  EXPECT_STREQ("2", get(reply->Find(NxAtom("body")), "v"));
  nxset_release(reply);
  EXPECT_NE(std::string::npos, log().find("Error decoding set in OnReceiveReadData"));
  // The server read our requests through its side of the cipher.
  std::vector<NxSet *> reqs = requests();
  ASSERT_EQ(2u, reqs.size());
  EXPECT_STREQ("two", get(reqs[1], "subject"));
  Release(reqs);
}

TEST_F(ConnectionTest, BinaryDataGoesToTheHandlerOfTheBinarySubject) {
  RecordingHandler h(session.get(), "data-update");
  session->SetBinarySubject("data-update");
  session->EnableBinary();
  ASSERT_EQ(1, session->IsBinaryEnabled());
  ASSERT_EQ("ok", server.Command("binary 00ff10"));
  pumpUntil([&] { return h.binary.size() == 3; });
  EXPECT_EQ(std::string("\x00\xff\x10", 3), h.binary);
  EXPECT_EQ(1, session->GetNotified());
}

}  // namespace

// A server that takes the connection and closes it before the login says a
// word: the login's hello finds it gone. That is a closed connection, said
// as the login's failure ("the server closed the connection during the
// login"), never "No response from server!".
TEST_F(ConnectionTest, ALoginToAServerThatClosedAtOnceFindsTheConnectionClosed) {
  int port = 0;
  int listener = ListenOnLoopback(&port);
  ASSERT_GE(listener, 0);
  ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(port)));
  ASSERT_EQ(1, session->ConnectSocket("127.0.0.1", "rule-editor"));
  // Taken and closed before the client sends anything.
  int taken = accept(listener, nullptr, nullptr);
  ASSERT_GE(taken, 0);
  close(taken);
  close(listener);
  unsigned error = 0;
  // The clock stands: only the close can end the login.
  EXPECT_EQ(0, session->Login("127.0.0.1", "editor", "ed1tor-pw", "rule-editor", &error));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  EXPECT_TRUE(session->IsClosed());
  EXPECT_NE(NX_LOGIN_NO_ANSWER, error);
  EXPECT_NE(std::string(session->GetConnectFailure()).find("the server closed the connection during the login"),
            std::string::npos)
      << session->GetConnectFailure();
}
