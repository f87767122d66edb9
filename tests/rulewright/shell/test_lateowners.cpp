// Every request a person's command sends has an owner for its late answer.
// Sent by work that follows none of its own and answered only after its
// time-out, a refusal is told with the server's words, naming what was
// refused, and an answer that took it is taken: the status bar says the
// row's late word (or no longer that an answer is awaited), and nothing is
// left named as not answered. The rows come from the editor's table of
// request outcomes, so that a request new to the table is held too.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "netobj/res/rwhostres.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/controls.h"
#include "platform/test/uidriver.h"
#include "rules/awaitedchanges.h"
#include "rules/editorhost.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwanswerres.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/boxwords.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

constexpr char kNoResponse[] = "No response from server!";
constexpr char kLateReason[] = "The database is locked by another administrator";
constexpr char kLateReasonEscaped[] = "The%20database%20is%20locked%20by%20another%20administrator";

class LateOwners : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
    boxes.AllowUnscriptedOk(true);
    app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    RwAddAnswerResources();
  }
  void TearDown() override
  {
    NxSetIdleHandler(nullptr);
    EditorServerFixture::TearDown();
  }
  static std::string Text(UINT id)
  {
    CString text;
    AfxLoadString(id, text);
    return text.GetString();
  }
  // The held answers go; one answered at once comes after them on the
  // connection, so once it is in they have all been read, and what they
  // leave for the program's loop has run.
  void Release()
  {
    ASSERT_EQ("ok", server->Command("release"));
    ASSERT_EQ(0, app->GetSessionPtr()->SendCommand("late-sync", nullptr, nullptr, 1, 1, 0, 1));
    NxUiDriver::Settle();
  }
};

TEST_F(LateOwners, EveryRequestOfTheOutcomeTableRefusedOrAnsweredLateIsTaken)
{
  CNxSession *session = app->GetSessionPtr();
  ASSERT_NE(session, nullptr);
  const std::string idle = Text(AFX_IDS_IDLEMESSAGE);
  size_t rows = 0;
  for (const RwRequestOutcome *row = RwRequestOutcomes(); row->subject; ++row) {
    // Nothing waits for such a request's answer (the keep-alive's).
    if (row->refusedPlace == kRefusalNone)
      continue;
    ++rows;
    std::string subject = row->subject;
    if (subject.back() == '*')
      subject.back() = 'x';
    for (bool refused : {true, false}) {
      SCOPED_TRACE(subject + (refused ? ", refused late" : ", answered late"));
      boxes.Clear();
      ShowStatusMessage(AFX_IDS_IDLEMESSAGE);
      ASSERT_EQ("ok", server->Command("rule subject=" + subject + " count=1 mode=hold" +
                                      (refused ? std::string(" status=error code=9 errtext=") + kLateReasonEscaped
                                               : std::string())));
      TimeOutEachRequestOnceHeld(session, subject.c_str());
      EXPECT_EQ(NX_RESULT_NO_REPLY, session->SendCommand(subject.c_str(), nullptr, nullptr, 1, 1, 0, 1));
      NxSetIdleHandler(nullptr);
      NxUiDriver::Settle();
      EXPECT_EQ(ShownBoxTexts(boxes), std::vector<std::string>{kNoResponse});
      // A change the request sends is named among those not answered.
      if (row->changePart) {
        EXPECT_NE(RwChangesNotKnownText().Find(Text(row->changePart).c_str()), -1) << RwChangesNotKnownText();
      }
      ASSERT_NO_FATAL_FAILURE(Release());
      const std::vector<std::string> texts = ShownBoxTexts(boxes);
      if (refused) {
        ASSERT_EQ(texts.size(), 2u) << "the late refusal is told once: " << ::testing::PrintToString(texts);
        const std::string &box = texts.back();
        EXPECT_NE(box.find(std::string(" was refused by the server:\n\n") + kLateReason), std::string::npos) << box;
        EXPECT_NE(box.rfind(" was refused by the server:", 0), 0u) << "what was refused is named: " << box;
      } else {
        EXPECT_EQ(texts, std::vector<std::string>{kNoResponse});
        const std::string late = row->lateSays[0] ? Text(row->lateSays[0]) : std::string();
        EXPECT_EQ(StatusPaneWord(app.get()), late.empty() || late.find("%1") != std::string::npos ? idle : late);
      }
      EXPECT_TRUE(session->FollowedSubjects(session->PlainLateOwner()).empty()) << "an answer left awaited";
      EXPECT_EQ(RwChangesNotKnownText(), "") << "named not answered after its answer";
      ASSERT_EQ("ok", server->Command("clear-rules"));
    }
  }
  EXPECT_GT(rows, 80u);
  RwTakeOutcomeFaults();
}

// A gateway's Get version whose request the server refuses only after the
// time-out, while its sheet still stands: the refusal is told over the
// sheet, naming what was refused, as the person's own Get would have it.
TEST_F(LateOwners, AGetVersionRefusedLateIsToldOverItsSheet)
{
  CNxObject *host = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("web-srv");
  ASSERT_NE(host, nullptr);
  ASSERT_EQ("ok", server->Command(std::string("rule subject=fetch-nxversion count=1 mode=hold status=error code=9 "
                                              "errtext=") +
                                  kLateReasonEscaped));
  std::vector<std::string> underTheSheet;
  NxDialogScript script;
  script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
    d.Click(IDC_HOST_FIREWALL);
    ASSERT_TRUE(d.Enabled(IDC_HOST_GET_VERSION));
    TimeOutEachRequestOnceHeld(app->GetSessionPtr(), "fetch-nxversion");
    d.Click(IDC_HOST_GET_VERSION);
    NxSetIdleHandler(nullptr);
    Release();
    underTheSheet = ShownBoxTexts(boxes);
    d.Click(IDCANCEL);
  });
  host->Edit();
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(underTheSheet, (std::vector<std::string>{kNoResponse, std::string("Getting the version was refused by the "
                                                                                "server:\n\n") +
                                                                        kLateReason}));
}

}  // namespace
