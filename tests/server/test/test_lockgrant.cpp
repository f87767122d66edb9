// What "lock-database" grants: an editor started read-only asks for the read
// bits alone ("    1240", as the editor formats them) and works without the
// lock, so it is granted those bits whoever holds the lock and never keeps a
// writer that comes after it from the database; a writer takes the lock,
// and while one holds it the other writers get the read bits or, in the
// refusing mode, error 600 naming the holder.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/server/src/testserver.h"
#include "tests/server/test/rawclient.h"

// Named, so that its helpers never meet those of the other files of the
// test program when they are compiled together.
namespace lockgrant {

using namespace rawclient;

constexpr const char *kReadOnly = "(body :requested-permissions (\"    1240\"))";
constexpr const char *kWriter = "(body)";

struct Step {
  int client;            // which editor (0, 1, 2), each on its own connection
  const char *subject;   // "lock-database" or "exit-client"
  const char *body;
  const char *expected;  // the granted word, "error 600 HOLDER", or "ok" for a plain reply
};

struct Case {
  const char *name;
  bool refuseWithError;  // the control line's lockmode error
  std::vector<Step> steps;
};

void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class LockGrantTest : public ::testing::TestWithParam<Case> {
protected:
  nxtest::Server server;
  int port = 0;
  int seq = 0;
  void SetUp() override {
    port = server.Listen(0);
    ASSERT_GT(port, 0);
    std::string error;
    ASSERT_TRUE(server.OpenDatabase(NX_FIXTURES "/auditra/db", error)) << error;
  }
  // Sends the request, steps the server until it took it, and tells its
  // answer: the granted word, "error CODE PARAMS", or the status.
  std::string ask(RawClient &c, const char *subject, const char *body) {
    ++seq;
    std::string text = std::string("(command :type (command) :subject (") + subject + ") :seq (" +
                       std::to_string(seq) + ") :body " + body + ")";
    size_t before = server.Requests().size();
    c.put(Header(2, uint32_t(text.size() + 1)) + text + std::string(1, '\0'));
    while (server.Requests().size() == before) server.Poll(-1);
    std::string got;
    char buf[4096];
    for (;;) {
      if (got.size() >= 8) {
        const unsigned char *h = reinterpret_cast<const unsigned char *>(got.data());
        size_t len = size_t(h[4]) << 24 | size_t(h[5]) << 16 | size_t(h[6]) << 8 | h[7];
        if (got.size() >= 8 + len) return describe(got.substr(0, 8 + len));
      }
      ssize_t n = recv(c.fd, buf, sizeof buf, 0);
      if (n <= 0) return "no answer";
      got.append(buf, size_t(n));
    }
  }
  // A reply as the cases write it.
  static std::string describe(const std::string &packet) {
    std::vector<Packet> ps = packets(packet);
    NxSet *reply = ps.empty() ? nullptr : ps[0].set;
    std::string status = get(reply, "status");
    NxSet *body = reply ? reply->Find(NxAtom("body")) : nullptr;
    std::string answer;
    if (status != "ok") answer = status + " " + get(reply, "error-code") + " " + get(reply, "error-params");
    else if (body && body->Find(NxAtom("granted-permissions"))) answer = get(body, "granted-permissions");
    else answer = status;
    for (Packet &p : ps) nxset_release(p.set);
    return answer;
  }
};

TEST_P(LockGrantTest, GrantsAsTheEditorsAskIt) {
  const Case &c = GetParam();
  if (c.refuseWithError) server.Control("lockmode error");
  std::vector<std::unique_ptr<RawClient>> editors;
  for (int i = 0; i < 3; ++i) editors.push_back(std::make_unique<RawClient>(port));
  for (size_t i = 0; i < c.steps.size(); ++i) {
    const Step &s = c.steps[i];
    EXPECT_EQ(s.expected, ask(*editors[size_t(s.client)], s.subject, s.body))
        << "step " << i + 1 << ": editor " << s.client << " " << s.subject << " " << s.body;
  }
}

// The connections are numbered in the order the server lets them in, so
// the first editor is client-1.
INSTANTIATE_TEST_SUITE_P(
    Editors, LockGrantTest,
    ::testing::Values(
        Case{"AReadOnlyEditorLeavesTheDatabaseToTheWriterAfterIt", false,
             {{0, "lock-database", kReadOnly, "1240"},
              {1, "lock-database", kWriter, "7fffffff"},
              {2, "lock-database", kWriter, "1240"}}},
        Case{"AReadOnlyEditorIsNotRefusedWhileAWriterHoldsTheLock", true,
             {{0, "lock-database", kWriter, "7fffffff"},
              {1, "lock-database", kReadOnly, "1240"},
              {2, "lock-database", kWriter, "error 600 client-1"}}},
        Case{"AReadOnlyEditorLeavingFreesNoOnesLock", false,
             {{0, "lock-database", kWriter, "7fffffff"},
              {1, "lock-database", kReadOnly, "1240"},
              {1, "exit-client", "(body :read-only (true) :save-data (false))", "ok"},
              {2, "lock-database", kWriter, "1240"},
              {0, "exit-client", "(body :read-only (false) :save-data (false))", "ok"},
              {2, "lock-database", kWriter, "7fffffff"}}},
        Case{"AWriterAskingForMoreThanTheReadBitsTakesTheLock", false,
             {{0, "lock-database", "(body :requested-permissions (40080))", "40080"},
              {1, "lock-database", kReadOnly, "1240"},
              {2, "lock-database", kWriter, "1240"}}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

}  // namespace lockgrant
