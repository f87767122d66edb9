// The editor says an outcome only in the words its table of request outcomes
// gives the request's subject: a word the table does not give is not said,
// and the asking is noted for the sweep to report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgqueue.h"
#include "props/res/rwpropsres.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwanswerres.h"
#include "rules/res/rwdocres.h"
#include "rules/unanswered.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

TEST(OutcomeWords, EachSubjectGetsOnlyTheWordsOfItsRow)
{
  RwTakeOutcomeFaults();
  struct Case {
    const char *subject;
    RwOutcomeSaid said;
    UINT word;
    bool given;
  } cases[] = {
      {"store-rules", kSaysDone, IDS_SAVE_COMPLETED, true},
      {"store-rules", kSaysRefused, IDS_SAVE_FAILED, true},
      {"store-rules", kSaysNotKnown, IDS_SAVE_NOT_KNOWN, true},
      {"send-conf-objects", kSaysRefused, IDS_COMMAND_REFUSED, true},
      // A save does not say another request's done.
      {"store-rules", kSaysDone, IDS_PROPERTIES_SAVED, false},
      {"send-properties", kSaysDone, IDS_PROPERTIES_SAVED, true},
      // Done is never said for not known, nor failed for done.
      {"store-rules", kSaysNotKnown, IDS_SAVE_COMPLETED, false},
      {"store-rules", kSaysDone, IDS_SAVE_FAILED, false},
      // A subject matched by a row ending in '*'; and each kind's own words.
      {"modify-net-obj", kSaysNotKnown, IDS_OBJECT_SAVE_NOT_KNOWN, true},
      {"modify-net-obj", kSaysLateDone, IDS_OBJECT_SAVED_LATE, true},
      {"modify-net-obj", kSaysLateRefused, IDS_OBJECT_NOT_SAVED_LATE, true},
      {"modify-net-obj", kSaysLateDone, IDS_OBJECT_REMOVED_LATE, false},
      {"remove-srv-obj", kSaysLateDone, IDS_OBJECT_REMOVED_LATE, true},
      {"remove-srv-obj", kSaysNotKnown, IDS_OBJECT_SAVE_NOT_KNOWN, false},
      // The users' manager says what the other managers say.
      {"delete-user", kSaysNotKnown, IDS_OBJECT_REMOVAL_NOT_KNOWN, true},
      {"delete-user", kSaysNotKnown, IDS_OBJECT_SAVE_NOT_KNOWN, false},
      // A router's SNMP settings are no manager's object.
      {"snmp-set-info", kSaysNotKnown, IDS_OBJECT_SAVE_NOT_KNOWN, false},
      {"get-installed-candidates", kSaysRefused, IDS_INSTALLED_LIST_REFUSED, true},
      {"get-installed-candidates", kSaysNotKnown, IDS_INSTALLED_LIST_NOT_KNOWN, true},
      {"load-rules", kSaysNotKnown, IDS_INSTALLED_LIST_NOT_KNOWN, false},
      // An unload never answered is not known: it is not called failed.
      {"unload-target-objects", kSaysRefused, IDS_UNLOAD_TARGET_FAILED, true},
      {"unload-target-objects", kSaysNotKnown, IDS_UNLOAD_TARGET_FAILED, false},
      // Nothing waits for a keep-alive's answer: no command names it.
      {"keep-alive", kSaysRefused, IDS_COMMAND_REFUSED, false},
      // No row: no words at all.
      {"no-such-request", kSaysRefused, IDS_COMMAND_REFUSED, false},
      {"", kSaysDone, IDS_SAVE_COMPLETED, false},
      {nullptr, kSaysDone, IDS_SAVE_COMPLETED, false},
  };
  size_t declined = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.subject ? c.subject : "(null)") + " " + std::to_string(c.said) + " " +
                 std::to_string(c.word));
    EXPECT_EQ(c.given ? c.word : 0u, RwOutcomeWord(c.subject, c.said, c.word));
    declined += c.given ? 0 : 1;
    EXPECT_EQ(c.given ? 0u : 1u, RwTakeOutcomeFaults().size());
  }
  EXPECT_GT(declined, 0u);
}

TEST(OutcomeWords, ASubjectWithNoRowGetsNoWordsAndIsNoted)
{
  RwTakeOutcomeFaults();
  for (RwOutcomeSaid said : {kSaysDone, kSaysRefused, kSaysNotKnown, kSaysLateDone, kSaysLateRefused})
    EXPECT_EQ(std::vector<UINT>(kRwOutcomeWords, 0), RwOutcomeSays("no-such-request", said));
  const std::vector<std::string> faults = RwTakeOutcomeFaults();
  ASSERT_EQ(5u, faults.size());
  EXPECT_EQ("no-such-request: no row in the table of outcomes", faults[0]);
  EXPECT_TRUE(RwTakeOutcomeFaults().empty()) << "taking the faults empties the list";
  // A row's words come as the table holds them.
  const std::vector<UINT> save = RwOutcomeSays("store-rules", kSaysDone);
  EXPECT_EQ(IDS_SAVE_COMPLETED, save[0]);
  EXPECT_EQ(IDS_SAVE_INCOMPLETE, save[1]);
  EXPECT_TRUE(RwTakeOutcomeFaults().empty());
}

// The words the table names by number are the editor's own strings.
TEST(OutcomeWords, TheTablesNumbersAreTheEditorsStrings)
{
  RwTakeOutcomeFaults();
  EXPECT_EQ(UINT(IDS_PROPERTIES_SAVED), RwOutcomeSays("send-properties", kSaysDone)[0]);
  EXPECT_EQ(UINT(IDS_UNLOAD_TARGET_FAILED), RwOutcomeSays("unload-target-objects", kSaysRefused)[0]);
  EXPECT_TRUE(RwTakeOutcomeFaults().empty());
}

// Every request whose refusal goes to a box: refused where no command a
// person picked names it (the session's plain teller), the box names what
// was refused, with the server's reason, never the reason alone; except a
// question whose window tells the refusal in its own words.
class PlainRefusals : public AppFixture {};

TEST_F(PlainRefusals, EveryBoxedRefusalNamesWhatWasRefused)
{
  boxes.AllowUnscriptedOk(true);
  size_t rows = 0;
  for (const RwRequestOutcome *row = RwRequestOutcomes(); row->subject; ++row) {
    if (row->refusedPlace != kRefusalBox || std::string(row->refusedShows) == "the window as it was")
      continue;
    std::string subject = row->subject;
    if (!subject.empty() && subject.back() == '*')
      subject.back() = 'x';
    SCOPED_TRACE(subject);
    ++rows;
    boxes.Clear();
    RwTellPlainRefusal(subject.c_str(), "why not");
    ASSERT_EQ(boxes.Shown().size(), 1u);
    const std::string &text = boxes.Shown()[0].text;
    EXPECT_NE(text.find(" was refused by the server:\n\nwhy not"), std::string::npos) << text;
    EXPECT_NE(text.rfind(" was refused by the server:", 0), 0u) << "something is named: " << text;
  }
  EXPECT_GT(rows, 30u);
  RwTakeOutcomeFaults();
}

class OutcomeWordsServed : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
    boxes.AllowUnscriptedOk(true);
    boxes.Clear();
    RwTakeOutcomeFaults();
  }
};

// A command's run names the command in its refusal box only for a request
// whose row says so; any other refusal shows the server's text as it gave
// it, and the word asked for is noted.
TEST_F(OutcomeWordsServed, ARefusalIsNamedForTheCommandOnlyWhereTheTableSaysSo)
{
  struct Case {
    const char *subject;
    const char *box;
    size_t noted;
  } cases[] = {
      {"store-rules", "Save was refused by the server:\n\nmaintenance window", 0},
      {"sweep-probe", "maintenance window", 1},
      {"keep-alive", "maintenance window", 1},
  };
  // The session's own word for a request without an answer, as the
  // running editor has it.
  EXPECT_EQ(UINT(GetAppMessageId(3)), RwOutcomeSays("load-rules", kSaysNotKnown)[0]);
  CNxSession *session = GetSession();
  ASSERT_NE(nullptr, session);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.subject);
    boxes.Clear();
    ASSERT_EQ("ok", server->Command(std::string("rule subject=") + c.subject +
                                    " status=error code=503 errtext=maintenance%20window"));
    {
      CRwRequestRun run(session, IDS_COMMAND_SAVE);
      EXPECT_EQ(503, session->SendCommand(c.subject, nullptr, nullptr, 1, 1, 0, 1));
      EXPECT_EQ(RW_REQUEST_REFUSED, run.Outcome());
    }
    std::vector<std::string> shown;
    for (auto &b : boxes.Shown())
      shown.push_back(b.text);
    EXPECT_EQ(std::vector<std::string>{c.box}, shown);
    EXPECT_EQ(c.noted, RwTakeOutcomeFaults().size());
  }
}

}  // namespace
