// The Properties sheet against the test management server on the bundled
// policy: OK sends the properties on their own and says so, a restarted
// editor reads them back, and a refused send leaves them for the next save.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "nxset/nxsetio.h"
#include "platform/test/framedriver.h"
#include "props/res/rwpropsres.h"
#include "props/propauth.h"
#include "platform/test/uidriver.h"
#include "rules/awaitedchanges.h"
#include "tests/rulewright/props/propsfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/sweep/harness/sweep.h"

namespace {

// The box for a send of the properties not answered in time, and the
// command's box for the server's read-only refusal of it.
const char *const kPropsNotKnownBox =
    "No answer from the server: whether it took the properties is not known.\nThey are kept here and go to the "
    "server with the next Save; when the server answers, the editor says what it did.";
const char *const kPropsReadOnlyRefused = "Properties was refused by the server:\n\nread-only database\n\nThe "
                                          "changed properties are kept here and go to the server with the next Save.";
// The server's answer that refuses a send for a read-only database.
const char *const kReadOnlyAnswer = " status=error code=5 errtext=read-only%20database";

class PropertiesServer : public EditorServerFixture<PropsTest> {
protected:
  std::string database;  // the server's private copy of the policy

  void Connect()
  {
    std::string answer = server->Command("database " + policy);
    ASSERT_EQ(0u, answer.rfind("ok ", 0)) << answer;
    database = answer.substr(3);
    ASSERT_TRUE(RegWriteDwordHKLM(NX_EDITOR_KEY, "Port", DWORD(server->Port())));
    ASSERT_TRUE(StartConnected());
    ASSERT_EQ("ok", server->Command("clear-requests"));
  }
  std::string StoredObjects()
  {
    std::ifstream in(database + "/objects.nxs");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
  std::string Status()
  {
    NxFrameDriver driver(app->GetMainFrame());
    return driver.PaneText(0).GetString();
  }
  static std::string Text(NxSet *set)
  {
    const char *text = nxset_to_string(nullptr, 0, set);
    return text ? text : "";
  }
  // The TCP time-out typed as 1234 and the sheet OK'd while the server holds
  // the send (answering it later with answer, "" to take it) past its time-out.
  void SendTimeoutHeldPastItsTimeOut(const std::string &answer)
  {
    ASSERT_EQ("ok", server->Command("rule subject=send-properties count=1 mode=hold" + answer));
    TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "send-properties");
    RunSheet([](NxDialogDriver &d) {
      d.Type(IDC_SEC_TCP_TIMEOUT, "1234");
      d.Click(IDOK);
    });
    NxSetIdleHandler(nullptr);
    NxUiDriver::Settle();
  }
};

TEST_F(PropertiesServer, OkSendsThePropertiesAndARestartedEditorReadsThemBack)
{
  Connect();
  RunSheet([](NxDialogDriver &d) {
    d.Type(IDC_SEC_TCP_TIMEOUT, "7200");
    d.Click(IDOK);
  });
  EXPECT_EQ(Status(), "System properties have been saved!");
  std::vector<NxSet *> sent = Requests("send-properties");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(Text(sent[0]).find(":tcptimeout (7200)"), std::string::npos);
  for (NxSet *s : sent)
    nxset_release(s);
  EXPECT_EQ(RequestCount("send-conf-objects"), 0u) << "the properties travel on their own";
  EXPECT_NE(StoredObjects().find(":tcptimeout (7200)"), std::string::npos);

  app.reset();
  ASSERT_TRUE(StartConnected());
  EXPECT_EQ(Prop("tcptimeout"), "7200");
}

// The administrator's round: a longer TCP session and the HTTP server
// "intra" on port 8080, sent, said, and there after a restart.
TEST_F(PropertiesServer, ATimeoutAndAnHttpServerSurviveARestart)
{
  Connect();
  RunSheet(
      [](NxDialogDriver &d) {
        d.Type(IDC_SEC_TCP_TIMEOUT, "7200");
        SelectPage(d, IDD_PROP_SECSERVERS);
        d.Click(IDC_SS_NEW);
        d.Click(IDOK);
      },
      [](NxDialogScript &s) {
        s.Expect("HTTP Server Definition", [](NxDialogDriver &d) {
          d.Type(IDC_HTTP_NAME, "intra");
          d.Type(IDC_HTTP_HOST, "10.1.0.30");
          d.Type(IDC_HTTP_PORT, "8080");
          d.Click(IDOK);
        });
      });
  EXPECT_EQ(Status(), "System properties have been saved!");
  EXPECT_EQ(RequestCount("send-properties"), 1u);

  app.reset();
  ASSERT_TRUE(StartConnected());
  EXPECT_EQ(Prop("tcptimeout"), "7200");
  NxSet *servers = Props()->Find(NxAtom("http_servers"));
  ASSERT_NE(servers, nullptr);
  NxSet *intra = nullptr;
  for (int i = 0; i < servers->Count(); ++i)
    if (!strcmp(servers->ValueAt(i)->Name().Text(), "intra"))
      intra = servers->ValueAt(i);
  ASSERT_NE(intra, nullptr);
  EXPECT_STREQ(GetAttrString(intra, NxAtom("port")), "8080");
  EXPECT_STREQ(GetAttrString(intra, NxAtom("host")), "10.1.0.30");
}

// A refused send is no save: no note, the properties and the flags stay,
// one box names the command and says that the change goes with the next
// Save, and Save then sends them with the objects.
TEST_F(PropertiesServer, ARefusedSendSaysNothingAndTheNextSaveCarriesTheProperties)
{
  Connect();
  ASSERT_EQ("ok", server->Command("rule subject=send-properties status=error code=5 errtext=read-only%20database"));
  boxes.Answer(IDOK);
  RunSheet([](NxDialogDriver &d) {
    d.Type(IDC_SEC_TCP_TIMEOUT, "7200");
    d.Click(IDOK);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, kPropsReadOnlyRefused);
  EXPECT_NE(Status(), "System properties have been saved!");
  EXPECT_EQ(Prop("tcptimeout"), "7200");
  EXPECT_TRUE(app->GetStore()->IsObjectsModified());
  EXPECT_EQ(StoredObjects().find(":tcptimeout (7200)"), std::string::npos);

  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  std::vector<NxSet *> saved = Requests("send-conf-objects");
  ASSERT_EQ(saved.size(), 1u);
  EXPECT_NE(Text(saved[0]).find(":tcptimeout (7200)"), std::string::npos);
  for (NxSet *s : saved)
    nxset_release(s);
  EXPECT_NE(StoredObjects().find(":tcptimeout (7200)"), std::string::npos);
}

// Sent with no answer in time, the properties are neither taken nor
// refused: the person hears so, they stay marked for the next Save, and
// they are named among the changes not answered. The late answer is told
// as the answer in time is: a refusal in the command's box, an answer that
// took them in the status bar; and they are no longer named.
TEST_F(PropertiesServer, ASendAnsweredLateIsToldAsTheAnswerInTime)
{
  Connect();
  boxes.AllowUnscriptedOk(true);
  const std::vector<std::string> notKnown = {"No response from server!", kPropsNotKnownBox};
  struct Case {
    const char *answer;
    const char *lateBox;    // null: none
    const char *lateWord;  // the status bar once it is told
  } cases[] = {
      {kReadOnlyAnswer, kPropsReadOnlyRefused, "Ready"},
      {"", nullptr, "The server answered: the properties saved."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lateBox ? "refused late" : "taken late");
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(SendTimeoutHeldPastItsTimeOut(c.answer));
    std::vector<std::string> shown;
    for (auto &b : boxes.Shown())
      shown.push_back(b.text);
    EXPECT_EQ(shown, notKnown);
    EXPECT_EQ(RwChangesNotKnownText(), "Not known, the server has not answered yet: the properties.");
    EXPECT_EQ(Status(), "Waiting for the server's answer, which did not come in time...")
        << "while their answer is out the editor awaits it";

    ASSERT_EQ("ok", server->Command("release"));
    ASSERT_EQ(0, app->GetSessionPtr()->SendCommand("late-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
    std::vector<std::string> after;
    for (auto &b : boxes.Shown())
      after.push_back(b.text);
    std::vector<std::string> expected = notKnown;
    if (c.lateBox)
      expected.push_back(c.lateBox);
    EXPECT_EQ(after, expected);
    EXPECT_EQ(Status(), c.lateWord) << "the word that an answer is awaited goes with it";
    EXPECT_EQ(RwChangesNotKnownText(), "");
    EXPECT_EQ(Prop("tcptimeout"), "1234");
    EXPECT_TRUE(app->GetStore()->IsObjectsModified()) << "the next Save sends them";
    ASSERT_EQ("ok", server->Command("clear-rules"));
  }
}

// The late answer comes while the box that says its answer did not come
// stands: that box goes, since it is no longer true, and the answer is
// told in its own box; nothing says afterwards that it is not known.
TEST_F(PropertiesServer, ALateAnswerUnderTheNotKnownBoxTakesThatBoxAway)
{
  Connect();
  const std::string notKnown = kPropsNotKnownBox;
  const std::string refused = kPropsReadOnlyRefused;
  sweep::DefaultBoxes said;
  said.underEach = [&] {
    if (said.Texts().back() != notKnown)
      return;
    // The answer is read, and told, while the box stands.
    ASSERT_EQ("ok", server->Command("release"));
    EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return said.Count() > 2; })) << "the late refusal was not told";
  };
  ASSERT_NO_FATAL_FAILURE(SendTimeoutHeldPastItsTimeOut(kReadOnlyAnswer));
  EXPECT_EQ((std::vector<std::string>{"No response from server!", notKnown, refused}), said.Texts());
  EXPECT_EQ(std::vector<std::string>{notKnown}, said.TakenAway()) << "it stood on, saying what was known by then";
  EXPECT_EQ(RwChangesNotKnownText(), "");
  EXPECT_EQ(Prop("tcptimeout"), "1234");
}

}  // namespace
