// The viewers' shared shell pieces: the login dialog, the About box, the navy
// label, the flat tool bar and the answers on the local bus.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/viewerbus.h"
#include "common/viewerdlgs.h"
#include "platform/core/localbus.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"

namespace {

// Pictures of the tests, filled in at start.
std::string g_bannerPixels(60 * 20, 'c');
// The picture table below stores pointers into this string and the one above. Both must be defined
// before the table and must not be changed afterwards.
std::string g_aboutPixels(452 * 395, '4');
// The size of test_about comes back in the About box test, which expects a client area of 452 by
// 395.
const NxBitmapResource kPictures[] = {
    {"test_banner", 60, 20, 4, g_bannerPixels.c_str(), nullptr},
    {"test_about", 452, 395, 4, g_aboutPixels.c_str(), nullptr},
};
// The ids are passed to the login dialog in this order: user, password, server. SetUp gives the
// length as 3, so a new entry needs a new count.
const NxStringResource kStrings[] = {
    {282, "User Name cannot be empty!"}, {283, "Password cannot be empty!"}, {284, "Server name cannot be empty!"}};

class ViewerShellTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The application object comes first. The queue and the string tables are then emptied, so
    // nothing from an earlier test can run or supply a text here.
    NxQtEnsureApplication();
    NxResetQueue();
    NxClearStringTables();
    NxAddStringTable(kStrings, 3);
    NxAddBitmapTable(kPictures, 2);
    // 1073 is the id of the version label. The About tests pass the same number to the dialog, and
    // it finds its label by it.
    NxAddViewerDialogTemplates(1073);
  }
  // Messages still waiting must not run in the next test, when the objects of this one are gone.
  void TearDown() override { NxResetQueue(); }
};

// Only the first empty field is reported. With three empty fields the user gets the name message
// alone, and the focus goes to the field that the message is about.
TEST_F(ViewerShellTest, LoginChecksUserThenPasswordThenServer)
{
  struct Case {
    const char *user, *password, *server;
    const char *message;  // null: accepted
    int focus;
  } cases[] = {
      {"", "", "", "User Name cannot be empty!", NX_IDC_LOGIN_USER},
      {"", "pw", "srv", "User Name cannot be empty!", NX_IDC_LOGIN_USER},
      {"admin", "", "", "Password cannot be empty!", NX_IDC_LOGIN_PASSWORD},
      {"admin", "pw", "", "Server name cannot be empty!", NX_IDC_LOGIN_SERVER},
      {"admin", "pw", "srv", nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password + "/" + c.server);
    NxTestMessageBoxes boxes;
    // An answer is prepared only where a box is expected. In the accepted case the list of shown
    // boxes must stay empty.
    if (c.message)
      boxes.Answer(IDOK);
    CViewerLoginDlg dlg("test_banner", 282, 283, 284);
    dlg.m_server = "prefilled";
    NxDialogScript script;
    // The steps run while DoModal is active below, so the references they capture are still alive.
    script.Expect(NX_IDD_VIEWER_LOGIN, [&](NxDialogDriver &d) {
      EXPECT_EQ(d.Text(NX_IDC_LOGIN_SERVER), "prefilled");
      d.Type(NX_IDC_LOGIN_USER, c.user);
      d.Type(NX_IDC_LOGIN_PASSWORD, c.password);
      // Typing replaces what is there: "srv" is expected afterwards, not "prefilledsrv", and an
      // empty string clears the field.
      d.Type(NX_IDC_LOGIN_SERVER, c.server);
      d.Click(IDOK);
      if (c.message) {
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusId(), c.focus);
        // A refused OK leaves the dialog open, so the script has to cancel it or DoModal would not
        // return.
        d.Click(IDCANCEL);  // Quit
      }
    });
    INT_PTR result = dlg.DoModal();
    if (c.message) {
      EXPECT_EQ(result, IDCANCEL);
      // This has to be an ASSERT, as the next line reads the first element.
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
      EXPECT_EQ(dlg.m_server, "prefilled");  // a failed OK takes nothing
    } else {
      EXPECT_EQ(result, IDOK);
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_EQ(dlg.m_user, "admin");
      EXPECT_EQ(dlg.m_password, "pw");
      EXPECT_EQ(dlg.m_server, "srv");
    }
  }
}

TEST_F(ViewerShellTest, AboutBoxTakesThePictureSizeAndPlacesItsControls)
{
  for (const char *version : {"4.1.7", ""}) {
    SCOPED_TRACE(version);
    CViewerAboutDlg dlg("test_about", 1073, "Build %s", version);
    NxDialogScript script;
    script.Expect(NX_IDD_VIEWER_ABOUT, [&](NxDialogDriver &d) {
      CRect client;
      d.Window()->GetClientRect(&client);
      EXPECT_EQ(client.Width(), 452);
      EXPECT_EQ(client.Height(), 395);
      // GetWindowRect gives screen coordinates, while the constants are relative to the dialog's
      // client area.
      auto placed = [&](int id) {
        CRect r;
        d.Item(id)->GetWindowRect(&r);
        d.Window()->ScreenToClient(&r);
        return r;
      };
      EXPECT_EQ(placed(IDOK), CRect(CViewerAboutDlg::kOkRect));
      EXPECT_EQ(placed(1073), CRect(CViewerAboutDlg::kLabelRect));
      // With an empty version the format leaves "Build " with a blank at its end, and the label is
      // expected to drop it.
      EXPECT_EQ(d.Text(1073), *version ? "Build 4.1.7" : "Build");
      d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
}

TEST_F(ViewerShellTest, AboutOkButtonFollowsTheHeldMouse)
{
  CViewerAboutDlg dlg("test_about", 1073, "Build %s", "1");
  NxDialogScript script;
  script.Expect(NX_IDD_VIEWER_ABOUT, [&](NxDialogDriver &d) {
    // The cast is unchecked, so it holds only as long as the dialog creates its OK button as a
    // CDragButton.
    auto *ok = static_cast<CViewerAboutDlg::CDragButton *>(d.Item(IDOK));
    // Mouse points are relative to the button. The grabbed spot (5, 5) is the reference for every
    // later move.
    ok->OnLButtonDown(MK_LBUTTON, CPoint(5, 5));
    ok->OnMouseMove(MK_LBUTTON, CPoint(25, -5));  // 20 right, 10 up
    ok->OnMouseMove(MK_LBUTTON, CPoint(25, -5));  // the button moved under the mouse: 20 right, 10 up again
    ok->OnLButtonUp(0, CPoint(5, 5));
    ok->OnMouseMove(0, CPoint(100, 100));         // released: stays
    CRect r;
    ok->GetWindowRect(&r);
    d.Window()->ScreenToClient(&r);
    CRect want(CViewerAboutDlg::kOkRect);
    // Two steps of (20, -10) add up to (40, -20). The move after the release adds nothing.
    want.OffsetRect(40, -20);
    EXPECT_EQ(r, want);
    d.Click(IDOK);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
}

TEST_F(ViewerShellTest, NavyLabelDrawsCentredWithoutBackground)
{
  CRecordingDC dc(200, 40, RGB(1, 2, 3));
  // OPAQUE is set so that the last check means something: if Draw switches the mode, it has to put
  // this one back.
  dc.SetBkMode(OPAQUE);
  CNavyLabel::Draw(&dc, "Build 7", CRect(20, 10, 180, 30));
  auto texts = dc.Texts();
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].text, "Build 7");
  EXPECT_EQ(texts[0].textColour, CNavyLabel::kNavy);
  EXPECT_TRUE(dc.OpsOf(NxDcOp::kFill).empty());
  // 7 characters of 6 pixels, centred in 160; 12 high centred in 20.
  EXPECT_EQ(texts[0].rect.left, 20 + (160 - 42) / 2);
  EXPECT_EQ(texts[0].rect.top, 10 + (20 - 12) / 2);
  EXPECT_EQ(dc.GetBkMode(), OPAQUE);  // the caller's mode comes back
}

// The bus answers of a viewer, as its main frame sets them up.
struct BusProbe {
  int activated = 0, closed = 0, dead = 0;
  // The lambda below reads this flag at each question, so a test can change it between two status
  // requests.
  bool modified = false;
  std::vector<std::pair<std::string, std::string>> sent;
  // The callbacks hold this, so a BusProbe must not be copied or moved. The bus is the last member
  // and is destroyed first, while the counters still exist.
  CNxViewerBus bus{NX_SIBLING_LOG_VIEWER,
                   {[this] { ++activated; }, [this] { ++closed; }, [this] { ++dead; }, [this] { return modified; }}};
  BusProbe()
  {
    // Messages to the container are recorded instead of sent. The pointers are turned into
    // strings, so the entries do not depend on the caller's buffers.
    bus.sendToContainer = [this](const char *m, const char *c) { sent.emplace_back(m, c); };
  }
};

void PumpAll()
{
  // It runs until the queue is empty, so messages posted by a handler along the way are handled
  // too.
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
}

// An empty server name fits any session, and a given one must match without regard to case. The
// message name is compared exactly, so "Kill-nx-log-viewer" gets 0.
TEST_F(ViewerShellTest, BusAnswersActivationAndCloseForItsServerOnly)
{
  struct Case {
    const char *message, *server;
    DWORD answer;
    int activated, closed;
  } cases[] = {
      {"nx-log-viewer", "", NX_SIBLING_ACTIVATE_ACK, 1, 0},
      {"nx-log-viewer", "GW-Main", NX_SIBLING_ACTIVATE_ACK, 1, 0},  // case ignored
      {"nx-log-viewer", "other", 0, 0, 0},
      {"kill-nx-log-viewer", "", NX_SIBLING_CLOSE_ACK, 0, 1},
      {"kill-nx-log-viewer", "gw-main", NX_SIBLING_CLOSE_ACK, 0, 1},
      {"kill-nx-log-viewer", "other", 0, 0, 0},
      {"nx-system-status", "", 0, 0, 0},  // another program's row
      {"Kill-nx-log-viewer", "", 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.message) + " " + c.server);
    BusProbe p;
    p.bus.SetSession("gw-main", "admin");
    EXPECT_EQ(p.bus.Answer(c.message, c.server), c.answer);
    // Activation happens during Answer itself, before the queue is pumped.
    EXPECT_EQ(p.activated, c.activated);
    // The close question runs from the queue, after the answer went back.
    EXPECT_EQ(p.closed, 0);
    PumpAll();
    EXPECT_EQ(p.closed, c.closed);
  }
}

TEST_F(ViewerShellTest, ContainerHelloTitleStatusAndDeath)
{
  BusProbe p;
  // A title change before any container is kept pending.
  p.bus.NotifyContainerTitleChanged();
  // Unlike the title change, this notice is not kept: it is missing from what is sent once a
  // container has said hello.
  p.bus.NotifyContainerSelfClose();
  PumpAll();
  EXPECT_TRUE(p.sent.empty());
  EXPECT_TRUE(p.bus.IsTitleChangePending());
  EXPECT_EQ(p.bus.Answer(NX_CONTAINER_HELLO, ""), 0u);  // nameless: cannot be answered
  EXPECT_FALSE(p.bus.IsHosted());

  p.bus.Answer(NX_CONTAINER_HELLO, "console-7");
  EXPECT_TRUE(p.bus.IsHosted());
  EXPECT_FALSE(p.bus.IsTitleChangePending());
  PumpAll();
  using Sent = std::vector<std::pair<std::string, std::string>>;
  // The reply to the hello goes out first and the title change that was waiting follows. Both
  // carry the name the container gave.
  EXPECT_EQ(p.sent, (Sent{{NX_CONTAINER_TAKE_CARE, "console-7"}, {NX_CONTAINER_TITLE_CHANGED, "console-7"}}));
  p.sent.clear();
  p.bus.NotifyContainerTitleChanged();
  p.bus.NotifyContainerSelfClose();
  PumpAll();
  EXPECT_EQ(p.sent, (Sent{{NX_CONTAINER_TITLE_CHANGED, "console-7"}, {NX_CONTAINER_SELF_CLOSE, "console-7"}}));

  EXPECT_EQ(p.bus.Answer(NX_CONTAINER_STATUS, ""), NX_CONTAINER_NOT_MODIFIED);
  p.modified = true;
  EXPECT_EQ(p.bus.Answer(NX_CONTAINER_STATUS, ""), NX_CONTAINER_MODIFIED);

  p.bus.Answer(NX_CONTAINER_DEAD, "");
  // Like the close question, the container's death is only queued by Answer, so the callback has
  // not run yet.
  EXPECT_EQ(p.dead, 0);
  PumpAll();
  EXPECT_EQ(p.dead, 1);
}

TEST_F(ViewerShellTest, BusEndpointAnswersABroadcast)
{
  BusProbe p;
  p.bus.SetSession("gw-main", "admin");
  // From here on the probe can be reached through the bus itself and not only by calling Answer.
  ASSERT_EQ(p.bus.Register(), 1);
  std::vector<DWORD> replies;
  NxBusBroadcast("nx-log-viewer", "gw-main", [&](DWORD r) {
    replies.push_back(r);
    return true;
  });
  // The reply is searched for among the others, since further endpoints on the bus may answer the
  // same broadcast.
  EXPECT_NE(std::find(replies.begin(), replies.end(), NX_SIBLING_ACTIVATE_ACK), replies.end());
  EXPECT_EQ(p.activated, 1);
  // The endpoint leaves the bus before the probe goes out of scope, so later broadcasts do not
  // reach it.
  p.bus.Unregister();
}

}  // namespace
