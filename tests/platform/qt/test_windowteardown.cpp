// A window destroyed under a loop that one of its own handlers runs (a box,
// a dialog, a menu) leaves the screen and its records at once, its watches
// saying gone, while its objects stay until the handler has returned: the
// handler's code and what unwinds with it reach no freed memory, and what
// it asks of or posts to the gone window does nothing. A box goes with the
// window it stands over, and a dispatch goes on only with the object it
// began with.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/qt/dialog.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/document.h"
#include "platform/qt/frame.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/menu.h"
#include "platform/qt/qtmsgbox.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/treectrl.h"
#include "platform/qt/view.h"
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

// ---------------------------------------------------------------------------
// A handler that goes on with its window after a loop of its own (a box, a
// pop-up menu) under which the program closed the window (the document's
// close, the main window's destroy): nothing it reaches has been freed,
// what it asks of the gone window answers as of no window (its parent, the
// row or item at a point, a drop target, a dialog's control, the view's
// document once that closed), its base class's handler does nothing, and
// what it posts to the window, or to the parent it knew, never arrives.
// So the handlers of the programs go on after such a loop unwatched.

enum : UINT { kLateNotice = WM_USER + 941 };

struct GoneScene {
  enum Loop { Box, Menu };
  enum Close { DocumentCloses, FrameGoes };
  Loop loop = Box;
  Close close = DocumentCloses;
  CFrameWnd *frame = nullptr;
  CDocument *doc = nullptr;
  int made = 0, deleted = 0;  // the scene's window objects made, and deleted by now
  int lateArrived = 0;        // notices posted after the loop that reached a handler
  bool goneOn = false;        // the clicked handler went on after its loop

  // The clicked handler's loop, under which the program closes the window.
  void RunLoop(CWnd *owner)
  {
    auto closeNow = [this] {
      if (close == DocumentCloses)
        doc->NxCloseDocument();
      else
        frame->DestroyWindow();
    };
    if (loop == Box) {
      LoopBoxes boxes;
      boxes.underBox = closeNow;
      AfxMessageBox("Go on?", MB_OK);
      return;
    }
    struct UnderMenu : NxPopupMenuHook {
      std::function<void()> under;
      UINT TrackPopup(CMenu *, UINT, int, int, CWnd *) override
      {
        under();
        return 0;
      }
    } hook;
    hook.under = closeNow;
    NxPopupMenuHook *previous = NxGetPopupMenuHook();
    NxSetPopupMenuHook(&hook);
    CMenu menu;
    menu.CreatePopupMenu();
    menu.AppendMenu(MF_STRING, 100, "Details");
    menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, 0, 0, owner);
    NxSetPopupMenuHook(previous);
  }
  // After the loop, what every handler may do with its window, and what
  // its kind asks besides (asked).
  void GoOn(CWnd *wnd, CWnd *parentBefore, const std::function<void()> &asked)
  {
    goneOn = true;
    EXPECT_EQ(0, deleted) << "an object of the closed window was freed under its handler";
    EXPECT_EQ(nullptr, wnd->m_hWnd);
    EXPECT_EQ(nullptr, wnd->GetParent());
    EXPECT_EQ(nullptr, wnd->GetDlgItem(1));
    wnd->PostMessage(kLateNotice, 0, 0);
    if (parentBefore)
      parentBefore->PostMessage(kLateNotice, 0, 0);
    asked();
  }
};

// A window of the scene that says when it goes and counts the late notices.
template <class Base> class SceneWnd : public Base {
public:
  explicit SceneWnd(GoneScene &scene) : m_scene(scene) { ++m_scene.made; }
  ~SceneWnd() override { ++m_scene.deleted; }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == kLateNotice)
      ++m_scene.lateArrived;
    return Base::WindowProc(message, wParam, lParam);
  }

protected:
  GoneScene &m_scene;
};

// A list whose row double-click runs the loop, then the base class's
// handler, then asks for the row and tells its parent.
class GoingList : public SceneWnd<CListCtrl> {
public:
  using SceneWnd::SceneWnd;
  void OnLButtonDblClk(UINT flags, CPoint point) override
  {
    CWnd *parent = GetParent();
    m_scene.RunLoop(this);
    CListCtrl::OnLButtonDblClk(flags, point);
    m_scene.GoOn(this, parent, [&] { EXPECT_EQ(-1, HitTest(point)); });
  }
};

// A tree whose right-click shows the item as the drop target over the
// loop, then gives the target back, asks for the item and runs the base
// class's handler.
class GoingTree : public SceneWnd<CTreeCtrl> {
public:
  using SceneWnd::SceneWnd;
  void OnRButtonDown(UINT flags, CPoint point) override
  {
    CWnd *parent = GetParent();
    EXPECT_TRUE(SelectDropTarget(HitTest(point)));
    m_scene.RunLoop(this);
    m_scene.GoOn(this, parent, [&] {
      EXPECT_FALSE(SelectDropTarget(nullptr));
      EXPECT_EQ(nullptr, HitTest(point));
      EXPECT_EQ(nullptr, GetSelectedItem());
    });
    CTreeCtrl::OnRButtonDown(flags, point);
  }
};

// A view holding the list (a member) and the tree (its own), whose
// double-click and right-click run the loop, then ask for its document
// and run the base class's handler.
class GoingView : public SceneWnd<CScrollView> {
public:
  explicit GoingView(GoneScene &scene) : SceneWnd(scene), list(scene) { m_bNxAutoDelete = TRUE; }
  ~GoingView() override { delete tree; }
  int OnCreate(LPCREATESTRUCT cs) override
  {
    if (CScrollView::OnCreate(cs) == -1)
      return -1;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, CRect(0, 0, 200, 100), this, 1);
    list.InsertColumn(0, "Module", LVCFMT_LEFT, 150);
    list.InsertItem(0, "gw-east");
    list.InsertItem(1, "gw-west");
    tree = new GoingTree(m_scene);
    tree->Create(WS_CHILD | WS_VISIBLE, CRect(0, 110, 200, 210), this, 2);
    item = tree->InsertItem("Standard");
    tree->InsertItem("Office", item);
    return 0;
  }
  void OnLButtonDblClk(UINT flags, CPoint point) override
  {
    m_scene.RunLoop(this);
    m_scene.GoOn(this, nullptr, [&] { askDocument(); });
    CScrollView::OnLButtonDblClk(flags, point);
  }
  void OnRButtonDown(UINT flags, CPoint point) override
  {
    m_scene.RunLoop(this);
    m_scene.GoOn(this, nullptr, [&] { askDocument(); });
    CScrollView::OnRButtonDown(flags, point);
  }
  void OnDraw(CDC *) override {}
  GoingList list;
  GoingTree *tree = nullptr;
  HTREEITEM item = nullptr;

private:
  // A closed document is no view's any more; one whose frame alone went
  // still lists the view until it is deleted.
  void askDocument()
  {
    EXPECT_EQ(m_scene.close == GoneScene::DocumentCloses ? nullptr : m_scene.doc, GetDocument());
  }
};

enum class GoneTarget { ListRow, TreeItem, ViewDoubleClick, ViewRightClick };

struct GoneRow {
  const char *what;
  GoneTarget target;
  GoneScene::Loop loop;
  GoneScene::Close close;
};

const GoneRow kGoneRows[] = {
    {"a list row's double-click, a box, the document's close", GoneTarget::ListRow, GoneScene::Box,
     GoneScene::DocumentCloses},
    {"a list row's double-click, a menu, the frame's destroy", GoneTarget::ListRow, GoneScene::Menu,
     GoneScene::FrameGoes},
    {"a tree item's right-click, a menu, the document's close", GoneTarget::TreeItem, GoneScene::Menu,
     GoneScene::DocumentCloses},
    {"a tree item's right-click, a box, the frame's destroy", GoneTarget::TreeItem, GoneScene::Box,
     GoneScene::FrameGoes},
    {"the view's double-click, a box, the document's close", GoneTarget::ViewDoubleClick, GoneScene::Box,
     GoneScene::DocumentCloses},
    {"the view's double-click, a box, the frame's destroy", GoneTarget::ViewDoubleClick, GoneScene::Box,
     GoneScene::FrameGoes},
    {"the view's right-click, a menu, the document's close", GoneTarget::ViewRightClick, GoneScene::Menu,
     GoneScene::DocumentCloses},
    {"the view's right-click, a menu, the frame's destroy", GoneTarget::ViewRightClick, GoneScene::Menu,
     GoneScene::FrameGoes},
};

TEST(WindowTeardown, AHandlerGoingOnAfterItsLoopClosedItsWindowReachesNothingOfIt)
{
  for (const GoneRow &row : kGoneRows) {
    SCOPED_TRACE(row.what);
    GoneScene scene;
    scene.loop = row.loop;
    scene.close = row.close;
    bool docDeleted = false;
    struct SceneDoc : CDocument {
      bool *gone = nullptr;
      ~SceneDoc() override { *gone = true; }
    };
    auto *doc = new SceneDoc;
    doc->gone = &docDeleted;
    scene.doc = doc;
    ASSERT_NO_FATAL_FAILURE(NewTeardownFrame(scene.frame));
    auto *view = new GoingView(scene);
    CCreateContext context;
    context.m_pCurrentDoc = doc;
    ASSERT_TRUE(view->Create(nullptr, "view", WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 250), scene.frame,
                             AFX_IDW_PANE_FIRST, &context));
    scene.frame->ShowWindow(SW_SHOW);
    NxUiDriver person(scene.frame);
    switch (row.target) {
    case GoneTarget::ListRow: {
      CRect first;
      ASSERT_TRUE(view->list.GetItemRect(0, &first, LVIR_BOUNDS));
      person.DoubleClick(&view->list, CPoint(first.left + 10, first.CenterPoint().y));
      break;
    }
    case GoneTarget::TreeItem: {
      CRect label;
      ASSERT_TRUE(view->tree->GetItemRect(view->item, &label, TRUE));
      person.RightClick(view->tree, label.CenterPoint());
      break;
    }
    case GoneTarget::ViewDoubleClick: person.DoubleClick(view, CPoint(250, 50)); break;
    case GoneTarget::ViewRightClick: person.RightClick(view, CPoint(250, 50)); break;
    }
    ASSERT_TRUE(scene.goneOn) << "the click did not reach its handler";
    EXPECT_EQ(scene.made, scene.deleted) << "the closed window's objects stayed after its handler returned";
    EXPECT_EQ(row.close == GoneScene::DocumentCloses, docDeleted);
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(0, scene.lateArrived) << "a notice posted to the gone window arrived";
    if (!docDeleted)
      delete doc;
  }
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
