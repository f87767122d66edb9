// A print job's held wait keeps the person's input from the program's windows
// but lets a question it asks meanwhile be answered: the box takes the click
// and closes with its answer. A request's wait that the person may end the
// program from takes the main window's close.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/qt/frame.h"
#include "platform/qt/heldwait.h"
#include "platform/qt/menu.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/uidriver.h"

TEST(HeldWait, AQuestionAskedWhileHeldIsAnsweredAndCloses)
{
  NxQtEnsureApplication();
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  NxInputHold hold;
  hold.AdmitCommand(0xE141);
  QPointer<QMessageBox> box;
  QTimer::singleShot(0, [&] {
    box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
    ASSERT_NE(nullptr, box);
    box->button(QMessageBox::Yes)->click();
  });
  // Queued after the click: a box the hold kept open is taken down, so that
  // the failure shows instead of a wait.
  QTimer::singleShot(0, [&] {
    if (box && box->isVisible()) {
      ADD_FAILURE() << "the answered box stayed open";
      box->hide();
    }
  });
  EXPECT_EQ(IDYES, AfxMessageBox("Slow response from server. Abort?", MB_YESNO | MB_ICONQUESTION));
  EXPECT_FALSE(hold.Ended());
  NxSetMessageBoxService(previous);
}

namespace {

// A main window that counts the closes it is asked for and ends none.
class CountingFrame : public CFrameWnd {
public:
  int closes = 0;
  void OnClose() override { ++closes; }
};

class EndableWaitTest : public ::testing::Test {
protected:
  CountingFrame frame;
  void SetUp() override
  {
    NxQtEnsureApplication();
    NxResetQueue();
    ASSERT_TRUE(frame.Create(nullptr, "Monitor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 410, 320)));
    NxSetMainWnd(&frame);
  }
  void TearDown() override
  {
    NxSetMainWnd(nullptr);
    frame.DestroyWindow();
    NxResetQueue();
  }
};

// The window manager's close of the main window during a request's wait
// ends the wait, and reaches the window once the wait is over: never from
// inside it, and once however often it was asked.
TEST_F(EndableWaitTest, TheMainWindowsCloseEndsTheWaitAndRunsAfterIt)
{
  {
    NxEndableWaitHold wait;
    ASSERT_TRUE(wait.Holds());
    EXPECT_TRUE(NxInputHold::Current()->AdmitsCommand(ID_APP_EXIT));
    NxUiDriver(&frame).CloseWindow();
    NxUiDriver(&frame).CloseWindow();
    EXPECT_TRUE(wait.Ended());
    // The wait's next round stops it, running nothing.
    EXPECT_FALSE(NxHeldWaitStep());
    EXPECT_EQ(0, frame.closes) << "the close ran inside the wait";
  }
  NxUiDriver::Settle();
  EXPECT_EQ(1, frame.closes);
  // A hold that does not take the close leaves the window as it is.
  {
    NxInputHold hold;
    hold.AdmitCommand(ID_APP_EXIT);
    NxUiDriver(&frame).CloseWindow();
    EXPECT_FALSE(hold.Ended());
  }
  NxUiDriver::Settle();
  EXPECT_EQ(1, frame.closes);
}

// A quick answer leaves the tool bars as they are: they show greyed only once
// the wait has lasted its bound.
TEST_F(EndableWaitTest, TheToolBarsGreyOnlyOnceTheWaitHasLasted)
{
  NxScopedManualClock clock;
  NxEndableWaitHold wait;
  ASSERT_TRUE(wait.Holds());
  EXPECT_TRUE(wait.Step(NxNowMs()));
  EXPECT_FALSE(NxInputHold::Current()->GreysToolBars());
  clock.Advance(NxEndableWaitHold::kGreyAfterMs - 1);
  EXPECT_TRUE(wait.Step(NxNowMs()));
  EXPECT_FALSE(NxInputHold::Current()->GreysToolBars());
  clock.Advance(1);
  EXPECT_TRUE(wait.Step(NxNowMs()));
  EXPECT_TRUE(NxInputHold::Current()->GreysToolBars());
}

// Inside a modal window, or with the main window hidden, a request's wait
// takes no input: there is no menu and no window the person could end it from.
TEST_F(EndableWaitTest, NoHoldInsideAModalWindowOrBehindAHiddenMainWindow)
{
  {
    QDialog modal;
    modal.setWindowModality(Qt::ApplicationModal);
    modal.show();
    NxEndableWaitHold wait;
    EXPECT_FALSE(wait.Holds());
    EXPECT_EQ(nullptr, NxInputHold::Current());
  }
  frame.ShowWindow(SW_HIDE);
  NxEndableWaitHold wait;
  EXPECT_FALSE(wait.Holds());
}

enum : UINT { IDR_HELD_MENU = 9401, ID_HELD_PLAIN = 9402, ID_HELD_TICKED = 9403, ID_HELD_OFF = 9404 };

const NxMenuRow kHeldMenu[] = {
    {MF_POPUP, 0, "&View"},
    {0, ID_HELD_PLAIN, "&Options..."},    // a command handler only
    {0, ID_HELD_TICKED, "&Icons"},        // an update handler that ticks it, nothing more
    {0, ID_HELD_OFF, "&Never"},           // greyed by its handler
    {NX_MENU_END, 0, nullptr},
};

class MenuFrame : public CFrameWnd {
protected:
  afx_msg void OnCommand() {}
  afx_msg void OnUpdateTicked(CCmdUI *ui) { ui->SetCheck(1); }
  afx_msg void OnUpdateOff(CCmdUI *ui) { ui->Enable(FALSE); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(MenuFrame, CFrameWnd)
  ON_COMMAND(ID_HELD_PLAIN, OnCommand)
  ON_COMMAND(ID_HELD_TICKED, OnCommand)
  ON_COMMAND(ID_HELD_OFF, OnCommand)
  ON_UPDATE_COMMAND_UI(ID_HELD_TICKED, OnUpdateTicked)
  ON_UPDATE_COMMAND_UI(ID_HELD_OFF, OnUpdateOff)
END_MESSAGE_MAP()

}  // namespace

// A menu opened while a wait holds the program shows its items greyed; once
// the wait is over each shows as its handlers say again, whether or not
// they enable it themselves.
TEST(HeldWait, AMenuOpenedDuringAWaitShowsAsItsHandlersSayOnceTheWaitIsOver)
{
  NxQtEnsureApplication();
  static const NxMenuResource menus[] = {{IDR_HELD_MENU, kHeldMenu, int(sizeof kHeldMenu / sizeof kHeldMenu[0])}};
  NxAddMenuResources(menus, 1);
  MenuFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "Viewer", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 410, 320), nullptr,
                           MAKEINTRESOURCE(IDR_HELD_MENU)));
  NxUiDriver hands(&frame);
  const UINT items[] = {ID_HELD_PLAIN, ID_HELD_TICKED, ID_HELD_OFF};
  const bool meant[] = {true, true, false};
  for (int round = 0; round < 2; ++round) {
    {
      NxInputHold hold;
      for (UINT id : items)
        EXPECT_FALSE(hands.MenuShows(id).enabled) << id << " can be picked during the wait";
    }
    for (size_t i = 0; i < 3; ++i) {
      const NxUiDriver::MenuState shown = hands.MenuShows(items[i]);
      EXPECT_EQ(shown.enabled, meant[i]) << items[i] << " after wait " << round + 1;
      EXPECT_EQ(shown.checked, items[i] == ID_HELD_TICKED) << items[i];
    }
  }
  frame.DestroyWindow();
  NxClearMenuResources();
}
