// A window destroyed under a loop that one of its own handlers runs (a box,
// a dialog, a menu) leaves the screen and its records at once, its watches
// saying gone, while its objects stay until the handler has returned: the
// handler's code and what unwinds with it reach no freed memory. A box goes
// with the window it stands over, and a dispatch goes on only with the
// object it began with.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <memory>
#include <string>

#include "platform/core/msgbox.h"
#include "platform/qt/dialog.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/window.h"
#include "platform/qt/wininternal.h"
#include "platform/qt/wndwatch.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

// A box whose loop runs what the program does meanwhile: here, what the
// test gives it.
class LoopBoxes : public NxMessageBoxService {
public:
  LoopBoxes() : m_prev(NxGetMessageBoxService()) { NxSetMessageBoxService(this); }
  ~LoopBoxes() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *, const char *, UINT) override
  {
    if (underBox)
      underBox();
    return IDOK;
  }
  std::function<void()> underBox;

private:
  NxMessageBoxService *m_prev;
};

// What a handler saw after its box, kept by the test.
struct AfterTheBox {
  bool ran = false, gone = false, deleted = false;
  std::string words;
};

// A view whose right-click asks a box, and reads what it owns after it.
class AskingView : public CWnd {
public:
  AskingView(bool *deleted, AfterTheBox *seen) : m_deleted(deleted), m_seen(seen) { m_bNxAutoDelete = TRUE; }
  ~AskingView() override { *m_deleted = true; }
  void OnRButtonDown(UINT, CPoint) override
  {
    NxWndWatch self(this);
    AfxMessageBox("Sure?", MB_OK);
    m_seen->ran = true;
    m_seen->gone = self.Gone();
    m_seen->deleted = *m_deleted;
    // What the handler owns is still there to read as it unwinds.
    m_seen->words = *m_words;
  }

private:
  bool *m_deleted;
  AfterTheBox *m_seen;
  std::unique_ptr<std::string> m_words = std::make_unique<std::string>("still here");
};

// A frame that deletes itself as it goes.
void NewTeardownFrame(CFrameWnd *&frame)
{
  NxQtEnsureApplication();
  frame = new CFrameWnd;
  frame->m_bNxAutoDelete = TRUE;
  ASSERT_TRUE(frame->Create(nullptr, "frame", WS_OVERLAPPEDWINDOW, CRect(0, 0, 300, 200)));
}

// Such a frame with an asking view in it, which says in viewDeleted when
// it goes and in seen what its handler saw after its box.
struct TeardownScene {
  CFrameWnd *frame = nullptr;
  AskingView *view = nullptr;
  bool viewDeleted = false;
  AfterTheBox seen;
};
void NewTeardownScene(TeardownScene &scene)
{
  ASSERT_NO_FATAL_FAILURE(NewTeardownFrame(scene.frame));
  scene.view = new AskingView(&scene.viewDeleted, &scene.seen);
  ASSERT_TRUE(scene.view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), scene.frame, 1));
}

TEST(WindowTeardown, AWindowDestroyedUnderItsHandlersLoopStaysUntilTheHandlerReturns)
{
  TeardownScene scene;
  ASSERT_NO_FATAL_FAILURE(NewTeardownScene(scene));
  scene.frame->ShowWindow(SW_SHOW);
  NxWndWatch frameWatch(scene.frame);
  // Under the box the program closes the main window, with its view.
  LoopBoxes boxes;
  boxes.underBox = [&] {
    scene.frame->DestroyWindow();
    EXPECT_TRUE(frameWatch.Gone()) << "the frame is still there for the code that unwinds";
    EXPECT_FALSE(scene.viewDeleted) << "the view went while its handler ran";
  };
  NxUiDriver(scene.frame).RightClick(scene.view, CPoint(10, 10));
  ASSERT_TRUE(scene.seen.ran) << "the right-click did not reach the view";
  EXPECT_TRUE(scene.seen.gone) << "the view's watch did not say gone after the box";
  EXPECT_FALSE(scene.seen.deleted) << "the view was deleted under its own handler";
  EXPECT_EQ("still here", scene.seen.words);
  EXPECT_TRUE(scene.viewDeleted) << "the view stayed after its handler returned";
  EXPECT_TRUE(frameWatch.Gone());
}

// A window destroyed with no handler of it running goes at once, as ever.
TEST(WindowTeardown, AWindowDestroyedFromOutsideItsHandlersGoesAtOnce)
{
  TeardownScene scene;
  ASSERT_NO_FATAL_FAILURE(NewTeardownScene(scene));
  scene.frame->DestroyWindow();
  EXPECT_TRUE(scene.viewDeleted);
}

// The screen's pop-up menu of a window the program destroys while the
// menu stands (a close's OK ends the program): the menu goes with the
// window and picks nothing.
TEST(WindowTeardown, TheScreensPopupMenuGoesWithItsWindow)
{
  CFrameWnd *frame = nullptr;
  ASSERT_NO_FATAL_FAILURE(NewTeardownFrame(frame));
  frame->ShowWindow(SW_SHOW);
  CMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  ASSERT_TRUE(menu.AppendMenu(MF_STRING, 100, "Hide"));
  bool stoodOn = false, closedUnder = false;
  QTimer::singleShot(0, [&] {
    frame->DestroyWindow();
    closedUnder = true;
    if (QWidget *popup = QApplication::activePopupWidget()) {
      stoodOn = popup->isVisible();
      popup->close();  // as the person would, to go on
    }
  });
  EXPECT_EQ(0u, NxShowPopupMenu(&menu, 10, 10, frame));
  EXPECT_TRUE(closedUnder);
  EXPECT_FALSE(stoodOn) << "the menu stood on after its window went";
}

enum : UINT { IDD_ASKING = 9411, IDC_ASK = 1001, IDC_FIELD = 1002 };

const NxDlgItem kAskingItems[] = {
    {IDC_ASK, NX_CTL_BUTTON, "Ask", BS_PUSHBUTTON | WS_TABSTOP, 7, 7, 50, 14},
    {IDC_FIELD, NX_CTL_EDIT, "", ES_AUTOHSCROLL | WS_TABSTOP, 60, 7, 40, 12},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 50, 26, 50, 14},
    {IDCANCEL, NX_CTL_BUTTON, "Cancel", BS_PUSHBUTTON | WS_TABSTOP, 105, 26, 50, 14},
};
const NxDlgTemplate kAskingTemplates[] = {
    {IDD_ASKING, "Asking", WS_POPUP | WS_CAPTION | DS_MODALFRAME, 0, 0, 164, 47, nullptr, 8, kAskingItems,
     sizeof kAskingItems / sizeof kAskingItems[0]},
};

// A dialog whose button asks a question in a box.
class AskingDialog : public CDialog {
public:
  AskingDialog() : CDialog(IDD_ASKING) {}
  BOOL OnCommand(WPARAM w, LPARAM l) override
  {
    if (LOWORD(w) == IDC_ASK && HIWORD(w) == BN_CLICKED) {
      answer = AfxMessageBox("Keep the change?", MB_YESNO | MB_ICONQUESTION);
      return TRUE;
    }
    return CDialog::OnCommand(w, l);
  }
  int answer = 0;
};

// The screen's box over a dialog that a close cancels while the box
// stands: the box goes with the dialog at once, is never shown again, and
// its asker gets the answer of a box closed unanswered.
TEST(WindowTeardown, TheScreensBoxGoesWithTheDialogItStandsOver)
{
  NxQtEnsureApplication();
  NxAddDialogTemplates(kAskingTemplates, 1);
  NxMessageBoxService *previous = NxGetMessageBoxService();
  NxQtInstallMessageBoxService();
  bool stoodOn = false, closedUnder = false;
  AskingDialog dialog;
  NxDialogScript script;
  script.Expect(IDD_ASKING, [&](NxDialogDriver &d) {
    QTimer::singleShot(0, [&] {
      QPointer<QMessageBox> box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
      ASSERT_FALSE(box.isNull()) << "no box stood";
      // The close cancels the windows over the main window.
      dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      stoodOn = box && box->isVisible();
      if (stoodOn)
        box->button(QMessageBox::Yes)->click();  // as the person would, to go on
      closedUnder = true;
    });
    d.Click(IDC_ASK);
  });
  EXPECT_EQ(IDCANCEL, dialog.DoModal());
  NxSetMessageBoxService(previous);
  EXPECT_TRUE(closedUnder);
  EXPECT_FALSE(stoodOn) << "the box stood on after its dialog went";
  EXPECT_EQ(IDNO, dialog.answer) << "the box taken away did not answer as closed unanswered";
}

// A control taken over by an object whose key handler gives the control
// back (its subclassing undone) while the key is dispatched: the rest of
// that key's dispatch (its character) goes to no object, least of all the
// one that no longer handles the control.
class GivingBackEdit : public CEdit {
public:
  void OnKeyDown(UINT, UINT, UINT) override
  {
    Default();
    UnsubclassWindow();
  }
  void OnChar(UINT, UINT, UINT) override { ++chars; }
  int chars = 0;
};

TEST(WindowTeardown, ADispatchGoesOnOnlyWithTheObjectItBeganWith)
{
  NxQtEnsureApplication();
  NxAddDialogTemplates(kAskingTemplates, 1);
  CDialog dialog(IDD_ASKING);
  GivingBackEdit edit;
  ASSERT_TRUE(dialog.Create(IDD_ASKING, nullptr));
  ASSERT_TRUE(edit.SubclassDlgItem(IDC_FIELD, &dialog));
  dialog.ShowWindow(SW_SHOW);
  NxUiDriver ui(&dialog);
  ui.KeyIn(IDC_FIELD, 'A');
  EXPECT_EQ(nullptr, edit.m_hWnd) << "the key did not reach the object's handler";
  EXPECT_EQ(0, edit.chars) << "the character went to an object that no longer handles the control";
  dialog.DestroyWindow();
}

}  // namespace
