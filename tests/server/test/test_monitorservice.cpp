// The monitoring sessions of the test server: replies under each knob, kept
// setups and the data updates built from them.
#include <gtest/gtest.h>

#include <string>

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/server/src/monitorservice.h"

namespace {

// Drives a monitoring service directly, without a socket, and compares its textual replies and
// binary updates with exact expectations. Each request goes through a helper that parses the
// command text, takes a reference for the duration of the call, expects the subject to be handled
// and hands back the reply body. Knobs set beforehand shape the replies, while setup requests
// leave sessions behind in the service object. Updates are then built from those sessions, so
// setups have to come first, and their fields are read back as big-endian words.
std::string answer(nxtest::MonitorService &m, const char *subject, const char *command = "(c)") {
  NxSet *c = nxset_addref(nxset_from_string(command));
  std::string body;
  EXPECT_TRUE(m.Answer(subject, c, body));
  nxset_release(c);
  return body;
}

// Reads four bytes, most significant first: 0a 00 00 01 gives 0x0a000001. The cast to uint8_t
// keeps a byte of 0x80 or above from being sign-extended into the higher bits. There is no bounds
// check, so callers assert the update's size before reading at fixed offsets.
uint32_t word(const std::string &b, size_t at) {
  return uint32_t(uint8_t(b[at])) << 24 | uint32_t(uint8_t(b[at + 1])) << 16 | uint32_t(uint8_t(b[at + 2])) << 8 |
         uint8_t(b[at + 3]);
}

TEST(MonitorService, StartReplyUnderEachKnob) {
  struct Row { const char *knob, *body; } rows[] = {
      {"start=ok", "(\n:result (0) :session-id (0))"},
      {"start=hex", "(\n:result (0) :session-id (0x01))"},
      {"start=id100", "(\n:result (0) :session-id (100))"},
      {"start=nokey", "(\n:result (0))"},
      {"start=refuse", "(\n:result (5) :session-id (4))"},
  };
  // One service runs through all the rows, so each start value must fully replace the one before
  // it.
  nxtest::MonitorService m;
  std::string error;
  for (const Row &r : rows) {
    ASSERT_TRUE(m.SetKnobs(r.knob, error)) << error;
    EXPECT_EQ(r.body, answer(m, "RTM-start-session-request")) << r.knob;
  }
  // An unknown knob value is reported by a false return, as is a subject the service does not
  // handle.
  EXPECT_FALSE(m.SetKnobs("start=maybe", error));
  std::string body;
  EXPECT_FALSE(m.Answer("load-conf-objects", nullptr, body));
}

TEST(MonitorService, SetupIsKeptAndAnsweredUnderEachKnob) {
  const char *setup = "(c :body (\n:module (gw1) :session-id (7) :interval (4) :connection-mode (false)"
                      " :data-group-entities (\n: (http) : (ftp))))";
  // Session id 7 comes from the request and is echoed, except under otherid, where 8 is expected.
  // The last column is the number of setups held afterwards.
  struct Row { const char *knob, *body; size_t kept; } rows[] = {
      {"setup=ok status=2", "(\n:session-id (7) :result (0) :status (2))", 1},
      {"setup=ok status=0", "(\n:session-id (7) :result (0) :status (0))", 1},
      {"setup=otherid", "(\n:session-id (8) :result (0) :status (2))", 1},
      {"setup=nostatus", "(\n:session-id (7) :result (0))", 1},
  };
  for (const Row &r : rows) {
    // A fresh service for each row keeps the count at one; a shared one would carry setups over
    // from earlier rows.
    nxtest::MonitorService m;
    std::string error;
    ASSERT_TRUE(m.SetKnobs(r.knob, error));
    EXPECT_EQ(r.body, answer(m, "RTM-session-setup-request", setup)) << r.knob;
    EXPECT_EQ(r.kept, m.Setups());
    EXPECT_EQ(4, m.Interval());
  }
  // A refused setup still gets a full reply with the session id, but leaves nothing behind, so
  // there is no session to build an update from.
  nxtest::MonitorService refused;
  std::string error;
  ASSERT_TRUE(refused.SetKnobs("setup=refuse", error));
  EXPECT_EQ("(\n:session-id (7) :result (3) :status (2))", answer(refused, "RTM-session-setup-request", setup));
  EXPECT_EQ(0u, refused.Setups());
  EXPECT_TRUE(refused.Updates(1).empty());
}

TEST(MonitorService, ScheduleReply) {
  nxtest::MonitorService m;
  EXPECT_EQ("(\n:result (0))", answer(m, "RTM-set-schedule-request"));
  std::string error;
  ASSERT_TRUE(m.SetKnobs("schedule=7", error));
  EXPECT_EQ("(\n:result (7))", answer(m, "RTM-set-schedule-request"));
}

// A module's scheduling switched off stays off in the next setup replies
// for it, until a request switches it on; a refused request changes
// nothing, and other modules answer as the knob says.
TEST(MonitorService, SetupRepliesSayTheSchedulingAModuleWasLeftIn) {
  const char *gw1 = "(c :body (\n:module (gw1) :session-id (1)))";
  const char *gw2 = "(c :body (\n:module (gw2) :session-id (2)))";
  auto schedule = [](const char *module, const char *state) {
    return std::string("(c :body (\n:module (") + module + ") :state (" + state + ")))";
  };
  nxtest::MonitorService m;
  std::string error;
  // Steps build on each other, because the service remembers each module's state. Scheduling is
  // the bit worth 2 in the status: with status=6, a module switched off answers 4. In the last
  // step the knob gives 0, yet both modules answer 2 because each was explicitly switched on.
  struct Step {
    const char *knob, *module, *state;  // the request (null: none)
    const char *gw1Status, *gw2Status;  // then the setup replies' status
  } steps[] = {
      {nullptr, nullptr, nullptr, "2", "2"},
      {nullptr, "gw1", "off", "0", "2"},
      {"schedule=5", "gw1", "on", "0", "2"},   // refused
      {"schedule=0", nullptr, nullptr, "0", "2"},
      {"status=6", nullptr, nullptr, "4", "6"},  // the knob's other bits stay
      {nullptr, "gw1", "on", "6", "6"},
      {"status=0", "gw2", "on", "2", "2"},
  };
  for (const Step &st : steps) {
    SCOPED_TRACE(std::string(st.knob ? st.knob : "") + " " + (st.module ? st.module : "") + " " +
                 (st.state ? st.state : ""));
    // The knob goes in before the request, so schedule=5 already refuses the request of its own
    // step.
    if (st.knob) {
      ASSERT_TRUE(m.SetKnobs(st.knob, error)) << error;
    }
    if (st.module) answer(m, "RTM-set-schedule-request", schedule(st.module, st.state).c_str());
    EXPECT_EQ(std::string("(\n:session-id (1) :result (0) :status (") + st.gw1Status + "))",
              answer(m, "RTM-session-setup-request", gw1));
    EXPECT_EQ(std::string("(\n:session-id (2) :result (0) :status (") + st.gw2Status + "))",
              answer(m, "RTM-session-setup-request", gw2));
  }
}

TEST(MonitorService, UpdatesFollowEachKeptSetup) {
  nxtest::MonitorService m;
  answer(m, "RTM-session-setup-request",
         "(c :body (\n:session-id (3) :connection-mode (false) :data-group-criteria (by-service)"
         " :data-group-entities (\n: (http) : (ftp) : (smtp))))");
  answer(m, "RTM-session-setup-request",
         "(c :body (\n:session-id (4) :connection-mode (true) :data-group-criteria (by-src)"
         " :data-group-entities (\n: (web) : (mail))))");
  std::string error;
  // Set after both setups, these knobs still shape their updates, since items are made when
  // updates are requested.
  ASSERT_TRUE(m.SetKnobs("items=5 firstid=40", error));
  std::vector<std::string> u = m.Updates(1234);
  ASSERT_EQ(2u, u.size());
  // Values per entity: header and three values whose sum is the total.
  ASSERT_EQ(32u, u[0].size());
  // The header is five words: session id, the time passed in, total, item kind and count. With
  // three entities the size is 20 + 3 * 4 = 32 bytes.
  EXPECT_EQ(3u, word(u[0], 0));
  EXPECT_EQ(1234u, word(u[0], 4));
  EXPECT_EQ(0u, word(u[0], 12));
  EXPECT_EQ(3u, word(u[0], 16));
  EXPECT_EQ(word(u[0], 8), word(u[0], 20) + word(u[0], 24) + word(u[0], 28));
  // Individual address items with stable ids from 40, keys 10.0.0.1 and 10.0.0.2.
  ASSERT_EQ(20u + 5 * 16, u[1].size());
  EXPECT_EQ(1u, word(u[1], 12));
  EXPECT_EQ(5u, word(u[1], 16));
  // Each item takes 16 bytes after the 20-byte header, so item 2 starts at 52 with id 42. Five
  // items share two entities, so the keys alternate between them.
  for (uint32_t i = 0; i < 5; ++i) {
    EXPECT_EQ(40 + i, word(u[1], 20 + 16 * i));
    EXPECT_EQ(1u, word(u[1], 24 + 16 * i));
    EXPECT_EQ(0x0a000001u + i % 2, word(u[1], 28 + 16 * i));
  }
  // The next push keeps the ids and changes the values.
  std::vector<std::string> next = m.Updates(1236);
  EXPECT_EQ(word(u[1], 20), word(next[1], 20));
  // Skipping the 20 header bytes matters: the time there differs anyway, and would hide values
  // that had not changed.
  EXPECT_NE(u[0].substr(20), next[0].substr(20));
}

}  // namespace
