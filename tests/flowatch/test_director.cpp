// The session director against the test server over loopback: the requests it
// sends, the results it gives under the server's knobs, its slot table and
// the routing of pushed data updates and module-state notifications.
#include "tests/common/sessionfixture.h"

#include "blockbuilder.h"
#include "flowatch/director.h"
#include "flowatch/model/rtmp.h"

namespace {

// Runs the real Director singleton on a live test session and checks it from three sides: return
// values, message boxes, and the request the server recorded last. The fixture publishes the
// session through a global hook, then creates the director, so each test starts with a new one.
// RecordingDoc takes a document's place in a slot and notes what is routed to it. Server commands
// set the next reply or send blocks and notifications, which arrive only while the test pumps
// messages.
struct RecordingDoc : CSessionTarget {
    std::vector<std::pair<uint32_t, int>> updates;  // session id, item count
    std::vector<int> states;
    int scheduling = 1;
    std::string module = "gw1";
    int OnDataUpdate(const unsigned char *, int, RtmpUpdate *u) override
    {
        updates.emplace_back(u->sessionId, u->itemCount);
        // A value other than 0, so that a test can tell a block this target took from one the
        // director dropped.
        return 7;
    }
    int SetModuleState(int state) override
    {
        states.push_back(state);
        return 0;
    }
    void SetScheduling(int active) override { scheduling = active; }
    int GetScheduling() const override { return scheduling; }
    const char *GetModuleName() const override { return module.c_str(); }
};

// The hook lambdas capture nothing, so the fixture's session can reach them only through a global.
CNxSession *g_session = nullptr;

class DirectorTest : public SessionFixture {
protected:
    Director *director = nullptr;
    void SetUp() override
    {
        SessionFixture::SetUp();
        g_session = session.get();
        // Instance() takes no session argument, so the hook and g_session have to be in place
        // before the director is created.
        NxSetAppHooks({nullptr, [] { return g_session; }, nullptr,
                       [](int i) { return NxMessageIdFromTable(kMessageIds, i); }});
        director = Director::Instance();
    }
    void TearDown() override
    {
        // Destroying the singleton while the session still exists also keeps slots and the data
        // switch from carrying over into the next test.
        Director::DestroyInstance();
        g_session = nullptr;
        SessionFixture::TearDown();
    }
    // A failed ASSERT here leaves only this helper; the calling test records the failure and runs
    // on.
    void knob(const std::string &k) { ASSERT_EQ("ok", server.Command("monitor " + k)); }
    // Pushes one block and waits until the session has handed it on.
    void push(const BlockBuilder &b)
    {
        ASSERT_EQ("ok", server.Command("binary " + nxtest::HexEncode(std::string(b.bytes.begin(), b.bytes.end()))));
        // A dropped block leaves no trace in a target, so the wait watches the session instead;
        // otherwise "no update" would also hold before the block had arrived.
        pumpUntil([&] { return session->GetNotified() != 0; });
    }
    std::string lastRequest()
    {
        // With no request recorded the result is an empty text, so a find() in it fails the check
        // instead of back() reading an empty list.
        auto r = server.Requests();
        return r.empty() ? std::string() : r.back().second;
    }
};

TEST_F(DirectorTest, ConstructionTurnsRawBlocksOnForItsHandler)
{
    EXPECT_TRUE(session->IsBinaryEnabled());
    EXPECT_STREQ("AppOnBinaryData", session->GetBinarySubject());
    EXPECT_NE(nullptr, session->FindHandler("AppOnBinaryData"));
    EXPECT_EQ(director, Director::Instance());
}

TEST_F(DirectorTest, CreateSessionUnderTheServersKnobs)
{
    struct Row {
        const char *knob;
        int expected;
        size_t boxes;
    } rows[] = {
        {"start=ok", 0, 0},
        {"start=hex", 1, 0},      // "0x01"
        {"start=id100", 100, 0},
        {"start=nokey", -3, 0},
        {"start=refuse", -2, 0},
    };
    for (const Row &r : rows) {
        knob(r.knob);
        // A reply without the key (-3) and a refusal (-2) are told apart by the result alone:
        // neither shows a box.
        EXPECT_EQ(r.expected, director->CreateSession()) << r.knob;
        EXPECT_EQ(r.boxes, boxes.Shown().size());
    }
    EXPECT_NE(std::string::npos, lastRequest().find("RTM-start-session-request"));
    // An error reply: the warning names the command and the reply's texts.
    ASSERT_EQ("ok", server.Command("rule subject=RTM-start-session-request status=error code=12 errtext=no%20licence"));
    // The answer is queued first because the box opens inside CreateSession, before the call
    // returns.
    boxes.Answer(IDOK);
    EXPECT_EQ(-1, director->CreateSession());
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("Command execution failed\n  command=RTM-start-session-request\n  status=error\n  code=12\n  message=no licence",
              boxes.Shown()[0].text);
    EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown()[0].icon());
    // No reply at all, the server closed the connection: -1, and only the
    // connection's own box, which says so.
    ASSERT_EQ("ok", server.Command("rule subject=RTM-start-session-request mode=close"));
    boxes.Answer(IDOK);
    EXPECT_EQ(-1, director->CreateSession());
    ASSERT_EQ(2u, boxes.Shown().size());
    EXPECT_EQ("The management server closed the connection.", boxes.Shown()[1].text);
}

TEST_F(DirectorTest, ParseResultReadsNumbersLikeStrtol)
{
    // The base follows the prefix: 0x0a is 10 and 010 is octal 8. Text without digits gives 0,
    // whereas an empty or missing value gives -999. 99999999999 is clamped to the largest int;
    // cutting it to 32 bits would give 1215752191.
    struct Row {
        const char *reply;
        int expected;
    } rows[] = {
        {"(r :body (\n:result (0)))", 0},
        {"(r :body (\n:result (0x0a)))", 10},
        {"(r :body (\n:result (010)))", 8},
        {"(r :body (\n:result (-7)))", -7},
        {"(r :body (\n:result (abc)))", 0},
        {"(r :body (\n:result (\"\")))", -999},
        {"(r :body (\n:other (1)))", -999},
        {"(r :status (ok))", -999},
        {"(r :body (\n:result (99999999999)))", 2147483647},
    };
    for (const Row &r : rows) {
        // The reference taken here is the one released at the end of the pass.
        NxSet *s = nxset_addref(nxset_from_string(r.reply));
        ASSERT_NE(nullptr, s) << r.reply;
        EXPECT_EQ(r.expected, Director::ParseResult(s, "result")) << r.reply;
        nxset_release(s);
    }
    EXPECT_EQ(-999, Director::ParseResult(nullptr, "result"));
}

TEST_F(DirectorTest, RegisterSessionBounds)
{
    RecordingDoc a, b;
    EXPECT_EQ(-1, director->RegisterSession(&a, -1));
    // Slots run from 0 to 99, so 100 is the first id past the end.
    EXPECT_EQ(-1, director->RegisterSession(&a, 100));
    EXPECT_EQ(0, director->RegisterSession(&a, 99));
    // One target may hold several slots: a now has both 99 and 0.
    EXPECT_EQ(0, director->RegisterSession(&a, 0));
    // A taken slot refuses a second target and keeps its first, as the lookup below confirms.
    EXPECT_EQ(-1, director->RegisterSession(&b, 99));
    EXPECT_EQ(&a, director->GetSession(99));
    EXPECT_TRUE(director->IsRegistered(0));
    EXPECT_FALSE(director->IsRegistered(1));
    EXPECT_FALSE(director->IsRegistered(100));
    EXPECT_EQ(nullptr, director->GetSession(-5));
    director->ReleaseAllSessions();
    EXPECT_FALSE(director->IsRegistered(0));
    EXPECT_FALSE(director->IsRegistered(99));
    EXPECT_EQ(0, director->RegisterSession(&b, 99));
}

TEST_F(DirectorTest, DataUpdatesReachOnlyRegisteredSessionsWhileEnabled)
{
    RecordingDoc five, six;
    ASSERT_EQ(0, director->RegisterSession(&five, 5));
    ASSERT_EQ(0, director->RegisterSession(&six, 6));
    BlockBuilder for5;
    for5.Header(5, 1, 2, 0, 1).Word(9);
    push(for5);  // before any setup succeeded: dropped
    EXPECT_TRUE(five.updates.empty());
    director->EnableData();
    BlockBuilder for6, for100, forMax, bad, unused;
    for6.Header(6, 1, 2, 1, 1).Address(1, 1, 2, 3);
    for100.Header(100, 1, 2, 0, 0);
    // As a signed int this id would be -1, so a check of the upper bound alone would let it
    // through.
    forMax.Header(0xffffffffu, 1, 2, 0, 0);
    // The header promises three items but one word follows; the block must be dropped although
    // slot 5 is registered.
    bad.Header(5, 1, 2, 0, 3).Word(1);
    unused.Header(7, 1, 2, 0, 0);
    // Calling the handler directly, without the server, exposes its return value: the target's 7,
    // or 0 for a dropped block.
    for (const BlockBuilder *b : {&for5, &for6, &for100, &forMax, &bad, &unused})
        EXPECT_EQ(b == &for5 || b == &for6 ? 7 : 0, director->OnBinaryData(b->data(), int(b->size())));
    // Two blocks named session 5, for5 and bad; a single update shows that bad never reached the
    // target.
    ASSERT_EQ(1u, five.updates.size());
    EXPECT_EQ(5u, five.updates[0].first);
    ASSERT_EQ(1u, six.updates.size());
    EXPECT_EQ(1, six.updates[0].second);
    director->DisableData();
    EXPECT_EQ(0, director->OnBinaryData(for5.data(), int(for5.size())));
    EXPECT_EQ(1u, five.updates.size());
}

TEST_F(DirectorTest, ModuleStateNotificationsMapStateOneToNoScheduling)
{
    RecordingDoc doc;
    ASSERT_EQ(0, director->RegisterSession(&doc, 3));
    CModuleStateNotificationHandler handler(session.get(), director);
    for (const char *body : {"(b :session-id (3) :state (1))", "(b :session-id (3) :state (0))",
                             "(b :session-id (0x3) :state (2))", "(b :session-id (3))", "(b :state (1))",
                             "(b :session-id (4) :state (1))"}) {
        ASSERT_EQ("ok", server.Command(std::string("notify subject=RTM-module-state-change body=") + body));
    }
    // This last notification marks the end: its state follows those of the earlier ones.
    ASSERT_EQ("ok", server.Command("notify subject=RTM-module-state-change body=(b :session-id (3) :state (1))"));
    pumpUntil([&] { return doc.states.size() >= 4; });
    // States 1, 0 and 2 become 0, 1 and 1, with 0x3 read as session 3; the closing 1 becomes 0. A
    // missing state taken for "not 1" would put an extra 1 before it.
    EXPECT_EQ((std::vector<int>{0, 1, 1, 0}), doc.states);
}

TEST_F(DirectorTest, StopSessionTogglesSchedulingOnlyWhenAccepted)
{
    RecordingDoc doc;
    doc.scheduling = 1;
    // The request asks for the opposite of the target's current scheduling: 1 sends off, and the
    // target is set to 0 once the server replies 0. The same call then sends on.
    EXPECT_EQ(0, director->StopSession(&doc));
    EXPECT_EQ(0, doc.scheduling);
    EXPECT_NE(std::string::npos, lastRequest().find(":module (gw1)"));
    EXPECT_NE(std::string::npos, lastRequest().find(":state (off)"));
    EXPECT_EQ(0, director->StopSession(&doc));
    EXPECT_EQ(1, doc.scheduling);
    EXPECT_NE(std::string::npos, lastRequest().find(":state (on)"));

    knob("schedule=7");
    boxes.Answer(IDOK);
    // A nonzero result is a denial: -2, a box quoting the number, and scheduling left alone.
    EXPECT_EQ(-2, director->StopSession(&doc));
    EXPECT_EQ(1, doc.scheduling);
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("Server denied scheduling request, reply=7", boxes.Shown()[0].text);

    ASSERT_EQ("ok", server.Command("rule subject=RTM-set-schedule-request body=(b :other (1))"));
    // A reply without a result gives -1 and no box, so no answer is queued for it.
    EXPECT_EQ(-1, director->StopSession(&doc));
    ASSERT_EQ("ok", server.Command("rule subject=RTM-set-schedule-request mode=close"));
    boxes.Answer(IDOK);  // the connection's own "The management server closed the connection."
    EXPECT_EQ(-3, director->StopSession(&doc));
    // The count covers the whole test: one box for the denial and one for the closed connection.
    EXPECT_EQ(2u, boxes.Shown().size());
    EXPECT_EQ(1, doc.scheduling);
}

}  // namespace
