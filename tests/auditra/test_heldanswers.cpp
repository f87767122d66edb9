// An answer that comes while a window of the log viewer stands: the records
// it brings wait while the window (here the column header's menu) stands,
// the status bar says so, and they are taken in once it has closed.
#include "auditrafixture.h"

#include <algorithm>

#include "auditra/recordclient.h"
#include "auditra/res/auditrares.h"
#include "common/latework.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"

namespace {

class HeldAnswerTest : public AuditraFixture {
protected:
  std::string Pane() { return std::string(NxFrameDriver(Frame()).PaneText(0)); }
  std::string FirstNumber()
  {
    const char *num = Client().GetRecord(0).GetField("num");
    return num ? num : "";
  }
};

// Go To Top with its answer held, the Rule header's menu opened, the answer
// let go under the menu: the page stays as the menu showed it until the
// menu closes, then shows the top of the log.
TEST_F(HeldAnswerTest, RecordsAnsweredUnderTheHeadersMenuWaitForItsClose)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
  Settle();
  const std::string bottom = FirstNumber();
  ASSERT_FALSE(bottom.empty());

  ASSERT_EQ("ok", server.Command("holdall on"));
  const size_t sent = server.Requests().size();
  ASSERT_TRUE(ui.PressToolButton(ID_GOTO_TOP));
  server.WaitRequests(sent + 1);
  ASSERT_TRUE(Client().IsBusy());
  // What was held stays held until let go; later requests are answered.
  ASSERT_EQ("ok", server.Command("holdall off"));

  CString waits;
  NxAddLateWorkResources();
  waits.LoadString(IDS_LATE_ANSWER_WAITS);
  bool seen = false;
  NxPopupMenuPicks popups;
  popups.Pick(0, [&](const std::vector<NxMenuItemInfo> &) {
    // The answer comes while the menu stands.
    ASSERT_EQ("ok", server.Command("release"));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return Client().DeferredCount() > 0 || !Client().IsBusy(); }))
        << "no answer came";
    NxUiDriver::Settle();
    EXPECT_EQ(bottom, FirstNumber()) << "the records changed under the menu";
    EXPECT_EQ(std::string(waits), Pane()) << "the status bar does not say that the answer waits";
    seen = true;
  });
  ASSERT_NO_FATAL_FAILURE(RightClickColumnHeader(ui, "rule"));
  ASSERT_TRUE(seen) << "the header's menu did not open";
  Settle();
  EXPECT_EQ(0u, Client().DeferredCount());
  EXPECT_NE(bottom, FirstNumber()) << "the answer was not taken in once the menu closed";
  EXPECT_NE(std::string(waits), Pane());
}

// Another administrator's change told while the Rule header's menu stands:
// nobody here asked for it, so the status bar says that a change waits, not
// that the server has answered; an answer to the person's own move that
// comes under the same menu is said as an answer. Both are taken in once
// the menu closes, and the word goes.
TEST_F(HeldAnswerTest, ANoticeUnderTheMenuIsSaidAsAChangeAndAnAnswerAsAnAnswer)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  ASSERT_EQ("ok", server.Command("holdall on"));
  const size_t sent = server.Requests().size();
  ASSERT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
  server.WaitRequests(sent + 1);
  ASSERT_EQ("ok", server.Command("holdall off"));
  auto loads = [this] {
    const std::vector<std::string> s = Subjects();
    return std::count(s.begin(), s.end(), "load-conf-objects");
  };
  const auto loaded = loads();
  CString answer, notice;
  NxAddLateWorkResources();
  answer.LoadString(IDS_LATE_ANSWER_WAITS);
  notice.LoadString(IDS_LATE_NOTICE_WAITS);
  ASSERT_NE(answer, notice);
  bool seen = false;
  NxPopupMenuPicks popups;
  popups.Pick(0, [&](const std::vector<NxMenuItemInfo> &) {
    ASSERT_TRUE(server.Notify("subject=nxm-update-data"));
    ASSERT_TRUE(NxUiDriver::SettleUntil([] { return NxLateWorkWaits(); })) << "the notice did not wait";
    NxUiDriver::Settle();
    EXPECT_EQ(std::string(notice), Pane()) << "the status bar does not say that a change waits";
    ASSERT_EQ("ok", server.Command("release"));
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return Client().DeferredCount() > 0; })) << "no answer came";
    NxUiDriver::Settle();
    EXPECT_EQ(std::string(answer), Pane()) << "the status bar does not say that the answer waits";
    EXPECT_EQ(loaded, loads()) << "the objects were reloaded under the menu";
    seen = true;
  });
  ASSERT_NO_FATAL_FAILURE(RightClickColumnHeader(ui, "rule"));
  ASSERT_TRUE(seen) << "the header's menu did not open";
  Settle();
  EXPECT_GT(loads(), loaded) << "the notice was not taken in once the menu closed";
  EXPECT_NE(std::string(answer), Pane());
  EXPECT_NE(std::string(notice), Pane());
}

}  // namespace
