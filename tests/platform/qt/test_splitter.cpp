// The static splitter: a view that holds two views side by side, as a
// container view makes it when it is created.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

#include <vector>

#include "platform/qt/document.h"
#include "platform/qt/frame.h"
#include "platform/qt/splitter.h"
#include "platform/qt/view.h"
#include "platform/qt/wininternal.h"

namespace {

// The two pane classes draw nothing and differ only in their runtime class, which is how the tests
// tell which pane landed in which cell.
class CLeftPane : public CView {
  DECLARE_DYNCREATE(CLeftPane)
public:
  void OnDraw(CDC *) override {}
};
// CreateView gets only a RUNTIME_CLASS and makes the object from it, so a pane class needs this
// pair of macros and a default constructor.
IMPLEMENT_DYNCREATE(CLeftPane, CView)

class CRightPane : public CView {
  DECLARE_DYNCREATE(CRightPane)
public:
  void OnDraw(CDC *) override {}
};
IMPLEMENT_DYNCREATE(CRightPane, CView)

// A tree 150 pixels wide on the left, a grid on the right, filling the view.
class CHolderView : public CView {
  DECLARE_DYNCREATE(CHolderView)
public:
  CSplitterWnd m_split;
  // Both stay null until OnCreate has asked the splitter for its panes.
  CWnd *m_left = nullptr;
  CWnd *m_right = nullptr;
  // True only when both panes exist. OnSize looks at it because a size message may come before the
  // splitter can be moved.
  bool m_created = false;

  // The order matters: the base view first, then the splitter as its child, then the panes inside
  // the splitter. Returning -1 makes the creation of the window fail.
  int OnCreate(LPCREATESTRUCT cs) override
  {
    if (CView::OnCreate(cs) == -1)
      return -1;
    // The context given to the frame's Create arrives here, and passing it on is what ties the
    // panes to the same document.
    auto *context = static_cast<CCreateContext *>(cs->lpCreateParams);
    if (!m_split.CreateStatic(this, 1, 2, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST))
      return -1;
    // Only the 150 counts as a wish: column 0 gets that width, while the last column and the only
    // row take whatever space is left.
    m_split.CreateView(0, 0, RUNTIME_CLASS(CLeftPane), CSize(150, 0), context);
    m_split.CreateView(0, 1, RUNTIME_CLASS(CRightPane), CSize(0, 0), context);
    m_left = m_split.GetPane(0, 0);
    m_right = m_split.GetPane(0, 1);
    m_created = m_left && m_right;
    // A pane that could not be made does not fail the creation; it shows in m_created, which SetUp
    // asserts.
    return 0;
  }
  void OnSize(UINT type, int cx, int cy) override
  {
    CView::OnSize(type, cx, cy);
    if (m_created)
      m_split.MoveWindow(0, 0, cx, cy);
  }
  void OnDraw(CDC *) override {}
};
IMPLEMENT_DYNCREATE(CHolderView, CView)

CRect ClientRectIn(CWnd *wnd, CWnd *of)
{
  CRect r;
  // Window rectangles come in screen coordinates. Converting them to the other window's client
  // area makes the results independent of where the frame stands on the screen.
  wnd->GetWindowRect(&r);
  of->ScreenToClient(&r);
  return r;
}

// Sends the event straight to the window's widget and returns when it has been handled, so a test
// can check the result on its next line. The point is in the widget's own coordinates, and no
// search for the widget under the mouse takes place.
void Mouse(CWnd *wnd, QEvent::Type type, CPoint at, bool held)
{
  QWidget *w = wnd->m_hWnd->widget;
  QPointF p(at.x, at.y);
  // Qt names no causing button for a move; a button that is down during it appears only in the set
  // of held buttons. A release therefore passes held as false, since its button is already up.
  Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent e(type, p, w->mapToGlobal(p), button, held ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(w, &e);
}

// Builds the chain each test starts from: the frame creates the holder from the context's view
// class, and the holder's OnCreate makes the splitter and its panes.
class SplitterTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CHolderView);
    context.m_pCurrentDoc = &doc;
    ASSERT_TRUE(frame.Create(nullptr, "Bandwidth", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 600, 400), nullptr,
                             nullptr, 0, &context));
    holder = DYNAMIC_DOWNCAST(CHolderView, frame.GetDlgItem(AFX_IDW_PANE_FIRST));
    ASSERT_NE(holder, nullptr);
    ASSERT_TRUE(holder->m_created);
  }
  // Declared before the frame so that it is destroyed after it: the views in the frame still have
  // their document while they go.
  CDocument doc;
  CFrameWnd frame;
  CHolderView *holder = nullptr;
};

TEST_F(SplitterTest, PanesAreViewsOfTheDocumentSideBySide)
{
  CSplitterWnd &split = holder->m_split;
  EXPECT_EQ(split.GetRowCount(), 1);
  EXPECT_EQ(split.GetColumnCount(), 2);
  EXPECT_TRUE(holder->m_left->IsKindOf(RUNTIME_CLASS(CLeftPane)));
  EXPECT_TRUE(holder->m_right->IsKindOf(RUNTIME_CLASS(CRightPane)));
  EXPECT_EQ(holder->m_left->GetDlgCtrlID(), int(AFX_IDW_PANE_FIRST));
  // A pane's id is the first pane id plus 16 times its row plus its column, so cell (0, 1) gets
  // +1.
  EXPECT_EQ(holder->m_right->GetDlgCtrlID(), int(AFX_IDW_PANE_FIRST) + 1);
  EXPECT_EQ(split.GetPane(0, 2), nullptr);
  EXPECT_EQ(split.GetPane(1, 0), nullptr);
  EXPECT_FALSE(split.CreateView(0, 0, RUNTIME_CLASS(CRightPane), CSize(10, 0), nullptr)) << "the pane is taken";

  // The document knows the holder and both panes.
  std::vector<CView *> views;
  // GetNextView moves pos on itself and makes it null after the last view, which ends the loop.
  for (void *pos = doc.GetFirstViewPosition(); pos;)
    views.push_back(doc.GetNextView(pos));
  EXPECT_EQ(views.size(), 3u);
  EXPECT_NE(std::find(views.begin(), views.end(), static_cast<CView *>(holder->m_right)), views.end());

  // The splitter fills the holder; the left pane is 150 wide, a bar, the rest.
  CRect holderClient, splitRect, left, right;
  holder->GetClientRect(&holderClient);
  split.GetWindowRect(&splitRect);
  EXPECT_EQ(splitRect.Width(), holderClient.Width());
  EXPECT_EQ(splitRect.Height(), holderClient.Height());
  left = ClientRectIn(holder->m_left, &split);
  right = ClientRectIn(holder->m_right, &split);
  EXPECT_EQ(left, CRect(0, 0, 150, holderClient.Height()));
  EXPECT_EQ(right, CRect(150 + CSplitterWnd::kBar, 0, holderClient.Width(), holderClient.Height()));
  // The minimum starts at -1 so that the 0 expected below must have been written by the call.
  int current = 0, minimum = -1;
  split.GetColumnInfo(0, current, minimum);
  EXPECT_EQ(current, 150);
  EXPECT_EQ(minimum, 0);

  // A resized frame: the left pane keeps its width, the right one takes the rest.
  frame.MoveWindow(0, 0, 800, 500);
  holder->GetClientRect(&holderClient);
  right = ClientRectIn(holder->m_right, &split);
  EXPECT_EQ(ClientRectIn(holder->m_left, &split).Width(), 150);
  EXPECT_EQ(right.right, holderClient.Width());
  EXPECT_EQ(right.Height(), holderClient.Height());
}

TEST_F(SplitterTest, ColumnInfoAndTheUsersDragMoveTheBar)
{
  CSplitterWnd &split = holder->m_split;
  CRect client;
  split.GetClientRect(&client);
  split.SetColumnInfo(0, 220, 40);
  // SetColumnInfo only stores the numbers; RecalcLayout is what moves the panes.
  EXPECT_EQ(ClientRectIn(holder->m_left, &split).Width(), 150) << "only at the next layout";
  split.RecalcLayout();
  EXPECT_EQ(ClientRectIn(holder->m_left, &split).Width(), 220);
  // Less than the minimum: the pane is not shown and its neighbour widens.
  split.SetColumnInfo(0, 30, 40);
  split.RecalcLayout();
  EXPECT_FALSE(holder->m_left->IsWindowVisible());
  // The hidden pane takes no width, but the bar keeps its place at the left edge, so the neighbour
  // starts at kBar and not at 0.
  EXPECT_EQ(ClientRectIn(holder->m_right, &split).left, CSplitterWnd::kBar);
  split.SetColumnInfo(0, 150, 40);
  split.RecalcLayout();
  EXPECT_TRUE(holder->m_left->IsWindowVisible());
  // Wider than the window: the last pane gets nothing.
  split.SetColumnInfo(0, 5000, 0);
  split.RecalcLayout();
  EXPECT_EQ(ClientRectIn(holder->m_left, &split).Width(), client.Width());
  EXPECT_FALSE(holder->m_right->IsWindowVisible());
  // Back to 150 with no minimum, the state the drag below counts from.
  split.SetColumnInfo(0, 150, 0);
  split.RecalcLayout();

  // The user takes the bar two pixels into it and drags it 90 to the right.
  CPoint grab(150 + 2, 50);
  Mouse(&split, QEvent::MouseButtonPress, grab, true);
  EXPECT_EQ(GetCapture(), &split);
  Mouse(&split, QEvent::MouseMove, CPoint(200, 60), true);
  // The distance between the mouse and the bar's edge is kept from the press: grabbed at 152 with
  // the edge at 150, a mouse at 200 puts the edge at 198, and one at 242 puts it at 240.
  EXPECT_EQ(ClientRectIn(holder->m_left, &split).Width(), 198);
  Mouse(&split, QEvent::MouseMove, CPoint(242, 60), true);
  Mouse(&split, QEvent::MouseButtonRelease, CPoint(242, 60), false);
  EXPECT_EQ(GetCapture(), nullptr);
  CRect left = ClientRectIn(holder->m_left, &split), right = ClientRectIn(holder->m_right, &split);
  EXPECT_EQ(left.Width(), 240);
  EXPECT_EQ(right.left, 240 + CSplitterWnd::kBar);
  int current = 0, minimum = 0;
  split.GetColumnInfo(0, current, minimum);
  // The drag also writes the stored width, so a later layout keeps the bar where the user left it.
  EXPECT_EQ(current, 240);
  // A press inside a pane's area of the splitter's own window is no drag.
  Mouse(&split, QEvent::MouseButtonPress, CPoint(100, 50), true);
  EXPECT_EQ(GetCapture(), nullptr);
  Mouse(&split, QEvent::MouseButtonRelease, CPoint(100, 50), false);
}

TEST(Splitter, GridsOutsideTheLimitsAreRefusedAndRowsSplitToo)
{
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Rows", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 300, 300)));
  CSplitterWnd none, many, rows;
  EXPECT_FALSE(none.CreateStatic(&frame, 0, 1));
  // Sixteen is the most a row may hold: pane ids step by 16 from row to row, so a seventeenth
  // column would share its id with the next row's first pane.
  EXPECT_FALSE(many.CreateStatic(&frame, 1, 17));
  // Straight in a frame, as its view: the frame lays it out.
  ASSERT_TRUE(rows.CreateStatic(&frame, 2, 1));
  CCreateContext context;
  // For rows it is the height that counts: the first row asks for 100 and the last takes the rest.
  // The context names no document.
  ASSERT_TRUE(rows.CreateView(0, 0, RUNTIME_CLASS(CLeftPane), CSize(0, 100), &context));
  ASSERT_TRUE(rows.CreateView(1, 0, RUNTIME_CLASS(CRightPane), CSize(0, 0), &context));
  EXPECT_FALSE(rows.CreateView(2, 0, RUNTIME_CLASS(CRightPane), CSize(0, 0), &context));
  // The frame sizes the splitter here, so the rectangles below are read only after this call.
  frame.RecalcLayout();
  CRect client, top, bottom;
  rows.GetClientRect(&client);
  top = ClientRectIn(rows.GetPane(0, 0), &rows);
  bottom = ClientRectIn(rows.GetPane(1, 0), &rows);
  EXPECT_EQ(top, CRect(0, 0, client.Width(), 100));
  EXPECT_EQ(bottom, CRect(0, 100 + CSplitterWnd::kBar, client.Width(), client.Height()));
  EXPECT_EQ(rows.GetPane(1, 0)->GetDlgCtrlID(), int(AFX_IDW_PANE_FIRST) + 16);
  CRect frameClient;
  frame.GetClientRect(&frameClient);
  EXPECT_EQ(client.Height(), frameClient.Height());
}

}  // namespace
