// Update Status answered after "No response from server!": the server ran
// the fetch all the same, so F5 and the status text follow it until its
// "operation-done", as they would have had its answer come in time.
#include "appfixture.h"

#include "common/latework.h"

#include "nodeboard/res/nbres.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "tests/support/heldread.h"

namespace {

class LateFetchTest : public AppTest {
protected:
  ~LateFetchTest() override { NxSetIdleHandler(nullptr); }
  // The next request runs into its time-out once the server has it.
  void timeOutNextRequest() { TimeOutNextRequest(server, clock, boxes); }
  // A status pushed for gw00001, and the wait until the viewer has it: the
  // answers the server sent before it on the connection are taken by then.
  void pushStatusAndSync(const char *state)
  {
    ASSERT_EQ("ok", server.Command(std::string("notify subject=product-info body=(body :operation-ok (true) "
                                               ":result (r :object (gw00001) :product (p :product_name (nexora) "
                                               ":state (") +
                                   state + "))))"));
    pumpUntil([&] {
      CSsCompStat *s = app->m_doc->FindComponentStatus("gw00001");
      return s && s->GetState() && std::string(s->GetState()) == state;
    });
  }
};

// Late in either way: the whole answer held by the server, or its header
// and first bytes come and the rest held, the viewer held in its read for
// that rest until the time-out (the rest, when it comes, is that answer's).
TEST_F(LateFetchTest, AFetchTheServerTookAfterTheTimeOutKeepsF5OffUntilItEnds)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxUiDriver ui(frame());
  NxFrameDriver d(frame());
  struct Late {
    const char *how;
    const char *mode;
    bool cutInItsRead;
    const char *state;  // the status the fetch brings
  } ways[] = {
      {"held whole", "hold", false, "stopped"},
      {"cut inside its body", "partial:10", true, "waiting"},
  };
  for (const Late &late : ways) {
    SCOPED_TRACE(late.how);
    boxes.Clear();
    ASSERT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);
    // The server holds its acknowledgement; the fetch's statuses come later.
    ASSERT_TRUE(server.Rule(std::string("subject=fetch-product-statuses count=1 mode=") + late.mode));
    {
      std::unique_ptr<ReadTimeOutMover> mover;
      if (late.cutInItsRead) {
        mover = std::make_unique<ReadTimeOutMover>(clock, 15000);
        boxes.Answer(IDOK);  // "No response from server!"
      } else {
        timeOutNextRequest();
      }
      ASSERT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS));
      if (mover) {
        mover->Stop();
        EXPECT_EQ(1, mover->Moves());
      }
    }
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("No response from server!", boxes.Shown()[0].text);
    // Nothing known to run: F5 is offered again.
    EXPECT_EQ(0, app->m_doc->OutstandingFetches());
    EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);

    // The acknowledgement comes: the fetch runs on the server.
    NxSetIdleHandler(nullptr);
    ASSERT_EQ("ok", server.Command("release"));
    pushStatusAndSync(late.state);
    EXPECT_EQ(1, app->m_doc->OutstandingFetches());
    EXPECT_FALSE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);
    EXPECT_EQ("Getting data from server...", std::string(d.PaneText(0)));

    // Its end: F5 comes back with the idle text.
    ASSERT_EQ("ok", server.Command("notify subject=operation-done operation=fetch-product-statuses "
                                   "body=(body :operation-ok (true))"));
    pumpUntil([&] { return app->m_doc->OutstandingFetches() == 0; });
    EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);
    EXPECT_NE("Getting data from server...", std::string(d.PaneText(0)));
    EXPECT_EQ(1u, boxes.Shown().size());
    EXPECT_TRUE(app->m_connected) << "the connection ended";
  }
}

// A late refusal started nothing: F5 stays offered, and the refusal is
// told with the server's words as one in time is.
TEST_F(LateFetchTest, ALateRefusalOfAFetchLeavesF5Offered)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxUiDriver ui(frame());
  NxFrameDriver d(frame());
  ASSERT_TRUE(server.Rule("subject=fetch-product-statuses mode=hold status=error code=5 errtext=busy"));
  timeOutNextRequest();
  ASSERT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS));
  NxSetIdleHandler(nullptr);
  boxes.Answer(IDOK);  // the refusal
  ASSERT_EQ("ok", server.Command("release"));
  pushStatusAndSync("stopped");
  EXPECT_EQ(0, app->m_doc->OutstandingFetches());
  EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled);
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("The server refused to update the status of the modules:\nbusy", boxes.Shown()[1].text);
}

// The fetch's answer comes after its time-out while the Options dialog
// stands: the fetch is counted at once (its end offers F5 again under the
// dialog), and the statuses it brings wait for the dialog, the status bar
// saying so; they are in once the dialog is closed.
TEST_F(LateFetchTest, StatusesOfAFetchAnsweredLateWaitForTheDialogOverThem)
{
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxUiDriver ui(frame());
  NxFrameDriver d(frame());
  auto state = [this] {
    CSsCompStat *s = app->m_doc->FindComponentStatus("gw00001");
    return std::string(s && s->GetState() ? s->GetState() : "");
  };
  ASSERT_NE("stopped", state());
  ASSERT_EQ("ok", server.Command("status gw00001 nexora stopped"));
  // The server keeps the fetch's whole answer, its statuses and end with it.
  ASSERT_EQ("ok", server.Command("holdall on"));
  timeOutNextRequest();
  ASSERT_TRUE(ui.PickMenu(ID_NB_UPDATE_STATUS));
  ASSERT_EQ(1u, boxes.Shown().size());
  NxSetIdleHandler(nullptr);
  ASSERT_EQ("ok", server.Command("holdall off"));
  CString waits;
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  bool opened = false;
  NxDialogScript script;
  script.Expect(IDD_NB_OPTIONS, [&](NxDialogDriver &dialog) {
    opened = true;
    ASSERT_EQ("ok", server.Command("release"));
    // The answer, the statuses and the fetch's end have come once the
    // statuses wait and the count is down again.
    pumpUntil([&] { return NxLateWorkWaits() && app->m_doc->OutstandingFetches() == 0; });
    EXPECT_NE("stopped", state()) << "the statuses were taken in under the dialog";
    EXPECT_EQ(std::string(waits), std::string(d.PaneText(0)));
    EXPECT_TRUE(d.UpdateState(ID_NB_UPDATE_STATUS).enabled) << "the fetch's end waited for the dialog";
    dialog.Click(IDCANCEL);
  });
  ASSERT_TRUE(ui.PickMenu(ID_NB_OPTIONS));
  ASSERT_TRUE(opened);
  settle();
  EXPECT_EQ("stopped", state()) << "the statuses were not taken in once the dialog closed";
  EXPECT_NE(std::string(waits), std::string(d.PaneText(0)));
  EXPECT_EQ(1u, boxes.Shown().size());
}

}  // namespace
