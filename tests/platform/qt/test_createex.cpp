/*
 * Checks windows made through CreateEx: pop-ups that stand on their own, extended styles given at
 * creation or changed later, and client edges on child windows. A small CWnd subclass paints one
 * colour and keeps what OnCreate was told, so tests can compare that with what the window reports
 * afterwards. Where a window is destroyed, its raw handle is saved first, because the later
 * questions to IsWindow and to the enumeration of top-level windows need it.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <memory>
#include <vector>

#include "platform/qt/dlgtemplate.h"
#include "platform/qt/frame.h"
#include "platform/qt/wininternal.h"
#include "platform/qt/winutil.h"
#include "platform/test/windowshot.h"

namespace {

// A window that paints its client area in one colour and notes what it was
// made with.
class FilledWnd : public CWnd {
public:
  explicit FilledWnd(COLORREF colour = RGB(255, 0, 0)) : m_colour(colour) {}
  int OnCreate(LPCREATESTRUCT cs) override
  {
    m_created = *cs;
    // Read here rather than after CreateEx, to show that the extended style is already in place
    // while WM_CREATE is handled.
    m_exStyleAtCreate = GetExStyle();
    return 0;
  }
  void OnPaint() override
  {
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, m_colour);
  }
  COLORREF m_colour;
  CREATESTRUCT m_created{};
  DWORD m_exStyleAtCreate = 0;
};

BOOL CollectTop(HWND h, LPARAM lParam)
{
  reinterpret_cast<std::vector<HWND> *>(lParam)->push_back(h);
  // TRUE keeps the enumeration going; FALSE would end it after the first window.
  return TRUE;
}

// Collects the handles through the LPARAM, which carries the address of the local vector; that
// works because EnumWindows returns only after its last callback.
bool IsTopLevelListed(HWND h)
{
  std::vector<HWND> tops;
  EnumWindows(CollectTop, LPARAM(&tops));
  for (HWND t : tops)
    if (t == h)
      return true;
  return false;
}

TEST(CreateEx, PopUpIsATopLevelWindowOfItsOwn)
{
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 410, 320)));
  FilledWnd popup;
  // A parent given to a pop-up is not its parent: it stands on its own.
  ASSERT_TRUE(popup.CreateEx(WS_EX_DLGMODALFRAME, nullptr, "&Starting", WS_POPUP | WS_VISIBLE | DS_MODALFRAME,
                             CRect(100, 120, 160, 150), &frame, 0));
  // Closing the pop-up sets m_hWnd to null, so the checks at the end work on this copy.
  HWND h = popup.m_hWnd;
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(popup.GetParent(), nullptr);
  EXPECT_TRUE(h->widget->isWindow());
  EXPECT_TRUE(popup.IsWindowVisible());
  EXPECT_TRUE(IsTopLevelListed(h));
  // The widget title drops the mnemonic's ampersand, while GetWindowText gives back the text
  // exactly as it was set.
  EXPECT_EQ(h->widget->windowTitle().toStdString(), "Starting");
  CString text;
  popup.GetWindowText(text);
  EXPECT_STREQ(text, "&Starting");
  // No title bar without WS_CAPTION; a dialog's frame for the modal frame style.
  EXPECT_TRUE(h->widget->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(h->widget->windowType(), Qt::Dialog);
  EXPECT_EQ(popup.m_exStyleAtCreate, WS_EX_DLGMODALFRAME);
  // The creation data holds a size, not the right and bottom edges: 160 - 100 = 60 and 150 - 120 =
  // 30.
  EXPECT_EQ(popup.m_created.cx, 60);
  EXPECT_EQ(popup.m_created.cy, 30);

  CRect r;
  popup.GetWindowRect(&r);
  EXPECT_EQ(r, CRect(100, 120, 160, 150));
  NxPaintWindowNow(&popup);
  EXPECT_EQ(NxWindowPixel(&popup, 0, 0), RGB(255, 0, 0));
  // The last pixel of the 60 by 30 area; red here and at (0, 0) shows that the client area fills
  // the whole window.
  EXPECT_EQ(NxWindowPixel(&popup, 59, 29), RGB(255, 0, 0));

  // The title bar's close button destroys it.
  popup.SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
  EXPECT_EQ(popup.m_hWnd, nullptr);
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(IsTopLevelListed(h));
  // Closing the pop-up must leave the frame it was given as parent alive.
  EXPECT_TRUE(frame.IsWindow());
}

TEST(CreateEx, TopmostAndCaptionFollowTheStyles)
{
  FilledWnd plain, topmost;
  ASSERT_TRUE(plain.CreateEx(0, nullptr, "Plain", WS_POPUP | WS_CAPTION, CRect(0, 0, 50, 40), nullptr, 0));
  EXPECT_FALSE(plain.IsWindowVisible());  // no WS_VISIBLE
  EXPECT_FALSE(plain.m_hWnd->widget->windowFlags() & Qt::FramelessWindowHint);
  EXPECT_EQ(plain.m_hWnd->widget->windowType(), Qt::Window);
  EXPECT_EQ(plain.GetExStyle(), 0u);

  ASSERT_TRUE(topmost.CreateEx(WS_EX_TOPMOST, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 40), nullptr, 0));
  EXPECT_EQ(DWORD(GetWindowLong(topmost.m_hWnd, GWL_EXSTYLE)) & WS_EX_TOPMOST, WS_EX_TOPMOST);
  // Made topmost afterwards, and back: the other extended styles stay.
  FilledWnd edged;
  ASSERT_TRUE(edged.CreateEx(WS_EX_CLIENTEDGE, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 40), nullptr, 0));
  // The zeros for position and size are ignored because of SWP_NOMOVE and SWP_NOSIZE; only the
  // place in the stacking order changes.
  ASSERT_TRUE(SetWindowPos(edged.m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(edged.GetExStyle(), WS_EX_CLIENTEDGE | WS_EX_TOPMOST);
  EXPECT_TRUE(edged.IsWindowVisible());
  ASSERT_TRUE(SetWindowPos(edged.m_hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE));
  EXPECT_EQ(edged.GetExStyle(), WS_EX_CLIENTEDGE);
  // Destroyed with its object.
  auto owned = std::make_unique<FilledWnd>();
  ASSERT_TRUE(owned->CreateEx(0, nullptr, "", WS_POPUP | WS_VISIBLE, CRect(0, 0, 50, 40), nullptr, 0));
  // Taken before the reset, since m_hWnd can't be read once the object is deleted.
  HWND h = owned->m_hWnd;
  EXPECT_TRUE(IsTopLevelListed(h));
  owned.reset();
  EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(IsTopLevelListed(h));
}

TEST(CreateEx, ClientEdgeTakesItsWidthFromEachSide)
{
  int ex = GetSystemMetrics(SM_CXEDGE), ey = GetSystemMetrics(SM_CYEDGE);
  // With an edge of zero width the cases with and without WS_EX_CLIENTEDGE would expect the same
  // rectangles and prove nothing.
  ASSERT_GT(ex, 0);
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Host", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 410, 320)));
  // Each row pairs the rectangle asked for with the one left inside the edge. If both metrics were
  // 2, the second row would shrink (4, 4, 44, 34) to (6, 6, 42, 32), 36 by 26, and the third would
  // shrink a 4 by 4 window to the empty (2, 2, 2, 2).
  struct Case {
    DWORD exStyle;
    CRect rect;
    CRect client;  // in the parent's client coordinates
  } const cases[] = {
      {0, CRect(4, 4, 44, 34), CRect(4, 4, 44, 34)},
      {WS_EX_CLIENTEDGE, CRect(4, 4, 44, 34), CRect(4 + ex, 4 + ey, 44 - ex, 34 - ey)},
      {WS_EX_CLIENTEDGE, CRect(0, 0, 2 * ex, 2 * ey), CRect(ex, ey, ex, ey)},  // nothing left inside
  };
  UINT id = 700;
  for (const Case &c : cases) {
    SCOPED_TRACE(id);
    FilledWnd child(RGB(0, 0, 255));
    ASSERT_TRUE(child.CreateEx(c.exStyle, "STATIC", "child", WS_CHILD | WS_VISIBLE, c.rect, &frame, id));
    EXPECT_EQ(frame.GetDlgItem(int(id)), &child);
    EXPECT_EQ(child.GetParent(), &frame);
    EXPECT_FALSE(child.m_hWnd->widget->isWindow());
    EXPECT_EQ(child.GetExStyle(), c.exStyle);
    EXPECT_EQ(child.m_exStyleAtCreate, c.exStyle);
    CRect r;
    child.GetWindowRect(&r);
    // GetWindowRect answers in screen coordinates, so the result is moved into the frame's client
    // coordinates before the comparison. The expected value is the inner rectangle: the edge is
    // not counted as part of the window here.
    frame.ScreenToClient(&r);
    EXPECT_EQ(r, c.client);
    CRect client;
    child.GetClientRect(&client);
    EXPECT_EQ(client.Size(), c.client.Size());
    // OnCreate is also told the width without the edge, not the width passed to CreateEx.
    EXPECT_EQ(child.m_created.cx, c.client.Width());
    // Made once only.
    EXPECT_FALSE(child.CreateEx(c.exStyle, nullptr, "again", WS_CHILD, c.rect, &frame, id));
    ++id;
  }
  // A child needs a parent with a window.
  FilledWnd orphan;
  // Never created, so it is a valid object without a handle; both this and a null parent must be
  // refused.
  CWnd noWindow;
  EXPECT_FALSE(orphan.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), nullptr, 1));
  EXPECT_FALSE(orphan.CreateEx(0, nullptr, "", WS_CHILD, CRect(0, 0, 10, 10), &noWindow, 1));
  EXPECT_EQ(orphan.m_hWnd, nullptr);
}

}  // namespace
