// Rule-base names, the bitmap-file reader and the global rules fetched from
// the test management server.
#include <unistd.h>

#include <fstream>

#include "tests/common/sessionfixture.h"
#include "tests/rulewright/support/rulefixture.h"

namespace {

// Checks three separate things: the rules for naming a rule base, reading a bitmap file into a
// memory block, and appending global rules fetched from a server. The name test runs a table of
// names against a small fixed directory and compares the error boxes. The bitmap tests write bytes
// to a temporary file and read them back. The global-rule tests script the server's reply, call
// LoadGlobalRules on a local rule base, then look at its security tab and, after a successful
// load, at the requests sent.
class Names : public CRuleBaseDirectory {
public:
  // Kinds have separate name lists, which is why "Standard" is refused for kind 0 yet accepted for
  // kind 1.
  int GetRuleBaseCount(int kind) override { return kind == 0 ? 2 : 1; }
  const char *GetRuleBaseName(int kind, int index) override {
    // Static storage keeps the returned pointers valid after the call.
    static const char *const security[] = {"Standard", "_active"};
    return kind == 0 ? security[index] : "Bandwidth";
  }
};

TEST(RuleBaseNames, Checks) {
  NxClearStringTables();
  NxScriptedMessageBoxes boxes;
  // A box without a queued answer fails the test, so accepted names are also proved to be silent.
  boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
  Names names;
  // The table sits on the edges: 31 characters pass and 32 fail, ".W" is refused but ".w" is not,
  // and existing names clash only in the same case. The reserved "_Active" is refused in either
  // spelling tried.
  struct Case {
    std::string name;
    int kind;
    const char *message;  // null: accepted
  } cases[] = {
      {std::string(31, 'a'), 0, nullptr},
      {std::string(32, 'a'), 0, "Name is too long (maximum length 31 characters)."},
      {"", 0, "Value is required!"},
      {"#first", 0, "Policy names may not start with '#' sign"},
      {"it's", 0, "Rule Base name may not include '   ! "},
      {"a/b", 0, "Invalid rule base name (includes slash)"},
      {"a\\b", 0, "Invalid rule base name (includes slash)"},
      {"a:b", 0, "Invalid rule base name (includes colon)"},
      {"policy.W", 0, "Name Contains \".W\", Please remove this suffix."},
      {"policy.w", 0, nullptr},
      {"Standard", 0, "Rule Base name already exists !"},
      {"standard", 0, nullptr},
      {"Standard", 1, nullptr},
      {"Bandwidth", 1, "Rule Base name already exists !"},
      {"_Active", 0, "\"_Active\" is the name the installed policy is kept under: please choose another name."},
      {"_ACTIVE", 2, "\"_Active\" is the name the installed policy is kept under: please choose another name."},
      {"the \"new\" one", 0,
       "A Policy name cannot hold double quotes (\"): the policy files have no way to store them.\n"
       "Please use apostrophes (') instead."},
      {"#a/b", 0, "Policy names may not start with '#' sign"},  // the first failing check speaks
  };
  for (const Case &c : cases) {
    // Boxes from the previous case must go, or the count of exactly one below would be off.
    boxes.Clear();
    if (c.message) boxes.Answer(IDOK);
    BOOL ok = ValidateRuleBaseName(&names, c.name.c_str(), c.kind);
    EXPECT_EQ(c.message == nullptr, ok != FALSE) << c.name;
    if (!c.message) continue;
    ASSERT_EQ(1u, boxes.Shown().size()) << c.name;
    EXPECT_EQ(c.message, boxes.Shown()[0].text) << c.name;
    EXPECT_EQ(unsigned(MB_ICONERROR), boxes.Shown()[0].icon());
  }
}

class DibFile : public ::testing::Test {
protected:
  std::string path;
  void SetUp() override {
    // Must be a writable array, because mkdtemp replaces the X characters in place.
    char dir[] = "/tmp/nxdibXXXXXX";
    ASSERT_NE(nullptr, mkdtemp(dir));
    path = std::string(dir) + "/t.bmp";
  }
  void TearDown() override {
    // The file goes first, since rmdir removes only an empty directory.
    unlink(path.c_str());
    // Cutting the path at its last slash gives back the directory that mkdtemp made.
    rmdir(path.substr(0, path.rfind('/')).c_str());
  }
  HDIB Read(const std::string &bytes) {
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before fopen reads it. Each call also replaces the earlier contents.
    std::ofstream(path, std::ios::binary) << bytes;
    FILE *f = fopen(path.c_str(), "rb");
    HDIB dib = ReadDibFromFile(f);
    fclose(f);
    return dib;
  }
};

TEST_F(DibFile, ReadsTheBytesBehindTheHeader) {
  // Two signature bytes and twelve zeros make the 14 bytes of a bitmap file header.
  std::string header = "BM" + std::string(12, '\0');
  // Twenty arbitrary bytes: the reader hands on whatever follows the header without demanding a
  // real bitmap, and the block must be exactly this long.
  std::string body = "0123456789abcdefghij";
  HDIB dib = Read(header + body);
  ASSERT_NE(nullptr, dib);
  ASSERT_EQ(body.size(), DibBlockSize(dib));
  EXPECT_EQ(body, std::string(reinterpret_cast<char *>(DibLock(dib)), body.size()));
  DibUnlock(dib);
  DibFree(dib);
}

TEST_F(DibFile, RefusesShortHeadersOtherFilesAndEmptyBodies) {
  // Seven bytes, so the header itself is incomplete.
  EXPECT_EQ(nullptr, Read("BM12345"));
  // Long enough at 42 bytes, so only the wrong signature can cause the refusal.
  EXPECT_EQ(nullptr, Read("PK" + std::string(40, 'x')));
  // A complete header with nothing behind it is refused as well.
  EXPECT_EQ(nullptr, Read("BM" + std::string(12, '\0')));
  EXPECT_EQ(nullptr, ReadDibFromFile(nullptr));
}

// The global rules answered by the server: the reply body's "objects".
class GlobalRules : public SessionFixture {
protected:
  CNxObjectStore store;
  CRuleModelHost host;

  void SetUp() override {
    // Runs first because the session pointer taken below comes from the base fixture.
    SessionFixture::SetUp();
    g_ruleStore = &store;
    s_session = session.get();
    // The lambdas capture nothing and read the static pointers on every call, so a test can drop
    // the session later just by clearing s_session.
    NxSetAppHooks({[] { return g_ruleStore; }, [] { return s_session; }, nullptr,
                   [](int i) { return NxMessageIdFromTable(kMessageIds, i); }});
    NxSetRuleModelHost(&host);
    store.CreateAnyAndPseudo();
  }
  void TearDown() override {
    NxSetRuleModelHost(nullptr);
    // The hooks stay installed, so the pointers are cleared before the base fixture is torn down
    // and the store goes away.
    g_ruleStore = nullptr;
    s_session = nullptr;
    SessionFixture::TearDown();
  }
  static std::string FixtureLine(const char *name) {
    std::ifstream in(std::string(NX_FIXTURES) + "/rulewright/" + name);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return OneLine(text);
  }
  // One local rule with the comment "mine" and one mask named "m" let the tests tell local content
  // from what the server adds.
  std::unique_ptr<CNxRuleBase> LocalBase() {
    auto base = std::make_unique<CNxRuleBase>("local");
    NxSet *set = nxset_addref(ParseSet("(local :rule (:src (: (Any)) :dst (: (Any)) :services (: (Any))"
                                       " :action (: (Any)) :track (: (Any)) :install (: (Any)) :time (: (Any))"
                                       " :comments (mine)) :masks (:m (: (1))))"));
    EXPECT_EQ(1, base->LoadFromSet(set, 1));
    nxset_release(set);
    return base;
  }
  static inline CNxSession *s_session = nullptr;
};

TEST_F(GlobalRules, WithoutSessionMinusOne) {
  // The hook now returns null, and the load reports -1, distinct from the -2 of a failed request
  // or reply.
  s_session = nullptr;
  CNxRuleBase base("b");
  EXPECT_EQ(-1, base.LoadGlobalRules());
}

TEST_F(GlobalRules, AppendedQuietlyAfterTheLocalRules) {
  ASSERT_TRUE(server.Rule("subject=load-global-rules body=" + FixtureLine("load-global-rules.nxs")));
  auto base = LocalBase();
  EXPECT_EQ(0, base->LoadGlobalRules());
  EXPECT_TRUE(boxes.Shown().empty()) << "the load is quiet about unknown names";
  CNxRuleTab *tab = base->GetSecurityTab();
  // One local rule plus two global ones; the local rule keeps row 0.
  ASSERT_EQ(3, tab->GetRuleCount());
  EXPECT_EQ("mine", std::string(tab->GetRule(0)->GetComment()));
  EXPECT_EQ("global first", std::string(tab->GetRule(1)->GetComment()));
  EXPECT_EQ(1, tab->GetGlobalBeforeCount());
  EXPECT_EQ(1, tab->GetGlobalAfterCount());
  EXPECT_TRUE(tab->HasGlobalRules());
  // Display numbers run on across local and global rules, so the last of the three shows 3.
  EXPECT_EQ(3, tab->GetRule(2)->GetDisplayNumber());
  tab->BeginMaskNames();
  EXPECT_STREQ("m", tab->NextMaskName()) << "the tab's own masks stay";
  auto sent = requests();
  // A Source name the network objects lack is looked for among the user
  // groups, which are asked for once.
  ASSERT_EQ(2u, sent.size());
  EXPECT_STREQ("load-global-rules", get(sent[0], "subject"));
  EXPECT_STREQ("get-users-list", get(sent[1], "subject"));
  NxSet *body = sent[0]->Find(NxAtom("body"));
  ASSERT_NE(nullptr, body);
  // The request carries a body, but an empty one.
  EXPECT_EQ(0, body->Count());
  Release(sent);
}

TEST_F(GlobalRules, NothingAppendedWhenTheRepliedSetFailsOrTheRequestFails) {
  // The second global rule lacks its cells: none of them may be appended.
  ASSERT_TRUE(server.Rule("subject=load-global-rules body=" +
                          OneLine("(body :objects (g :rule (:src (: (Any)) :dst (: (Any))"
                                  " :services (: (Any)) :action (: (Any)) :track (: (Any)) :install (: (Any))"
                                  " :level (1) :global_before (true)) :rule (:src (: (Any)))))")));
  auto base = LocalBase();
  // The first global rule in the reply is complete, yet it is not kept once the second fails: the
  // append is all or nothing.
  EXPECT_EQ(-2, base->LoadGlobalRules());
  EXPECT_EQ(1, base->GetSecurityTab()->GetRuleCount());
  EXPECT_EQ(0, base->GetSecurityTab()->GetGlobalBeforeCount());

  ASSERT_TRUE(server.Rule("subject=load-global-rules status=error code=5"));
  EXPECT_EQ(-2, base->LoadGlobalRules());
  // A reply that succeeds but has no "objects" entry counts as a failure too.
  ASSERT_TRUE(server.Rule("subject=load-global-rules body=(body :nothing (here))"));
  EXPECT_EQ(-2, base->LoadGlobalRules());
  // The same rule base has been through three failed loads and still holds only its local rule.
  EXPECT_EQ(1, base->GetSecurityTab()->GetRuleCount());
}

}  // namespace
