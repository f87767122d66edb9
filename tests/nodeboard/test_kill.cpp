// The kill question of a sibling program answered Yes while one of the
// viewer's own dialogs is open: the dialog ends first, its caller returns
// without touching the closing document, and then the program exits.
#include "appfixture.h"

#include "platform/core/process.h"
#include "platform/test/dialogscript.h"

namespace {

TEST_F(AppTest, KillAnsweredYesInsideADialogEndsItAndThenTheProgram)
{
  struct Case {
    UINT command, dialog;
  } cases[] = {
      {ID_NB_SHOW_HIDE, IDD_NB_SELECT_MODULES},
      {ID_NB_AUTO_UPDATE, IDD_NB_AUTO_UPDATE},
      {ID_NB_OPTIONS, IDD_NB_OPTIONS},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dialog);
    if (!app) {
      app = std::make_unique<CNodeboardApp>();
      app->m_args = {"connect", "127.0.0.1", "alice", "s3cret-pw"};
    }
    ASSERT_TRUE(app->InitInstance());
    settle();
    CMainFrame *main = frame();
    bool asked = false;
    NxDialogScript script;
    script.Expect(c.dialog, [&](NxDialogDriver &dlg) {
      boxes.Answer(IDYES);
      EXPECT_EQ(NX_SIBLING_CLOSE_ACK, main->Bus()->Answer("kill-nx-system-status", "127.0.0.1"));
      asked = true;
      // The question comes from the queue while the dialog is open.
      while (dlg.IsOpen() && NxPumpMessage(NX_MSG_ALL)) {
      }
    });
    NxFrameDriver d(main);
    EXPECT_TRUE(d.Command(c.command));
    EXPECT_TRUE(asked);
    EXPECT_EQ(0u, script.Remaining());
    ASSERT_EQ(1u, boxes.Shown().size());
    EXPECT_EQ("Are you sure you want to kill System Status.exe ?", boxes.Shown()[0].text);
    // The exit waits in the queue until the dialog's caller has returned.
    pumpUntil([&] { return app->m_pMainWnd == nullptr; });
    EXPECT_EQ(nullptr, app->m_frame) << "the frame is gone";
    app->ExitInstance();
    app.reset();
    NxResetQueue();
    boxes.Clear();
  }
}

}  // namespace

namespace {

TEST_F(AppTest, AUserApplicationThatDoesNotStartIsReported)
{
  ASSERT_TRUE(RegWriteStringHKLM(NX_APPLICATIONS_KEY, "nxapp_1", "Trace##nx-trace --deep"));
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxFrameDriver d(frame());
  NxRecordingLauncher launcher;
  launcher.result = 0;
  boxes.Answer(IDOK);
  EXPECT_TRUE(d.Command(ID_NB_EXTERNAL_FIRST));
  ASSERT_EQ(1u, launcher.Launches().size());
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Can't run the requested application", boxes.Shown()[0].text);
  EXPECT_EQ(UINT(MB_ICONWARNING), boxes.Shown()[0].icon());
}

}  // namespace
