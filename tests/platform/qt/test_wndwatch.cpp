// A watch on a window object says gone once the object is deleted (as a
// frame the layer made is when its window is destroyed), and only then;
// watches on other windows, and watches that end in any order, stay right.
#include <gtest/gtest.h>

#include <memory>

#include "platform/qt/frame.h"
#include "platform/qt/wndwatch.h"

namespace {

CFrameWnd *NewFrame(const char *title)
{
  auto *frame = new CFrameWnd;
  frame->m_bNxAutoDelete = TRUE;  // deleted with its window, as the layer's frames are
  EXPECT_TRUE(frame->Create(nullptr, title, WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100)));
  return frame;
}

TEST(WndWatch, SaysGoneOnceTheWatchedWindowIsDeletedAndOnlyThen)
{
  CFrameWnd *first = NewFrame("first");
  CFrameWnd *second = NewFrame("second");
  NxWndWatch onSecond(second);
  auto early = std::make_unique<NxWndWatch>(first);
  NxWndWatch onFirst(first);
  auto late = std::make_unique<NxWndWatch>(first);
  early.reset();  // a watch that ends before the window, out of order
  EXPECT_FALSE(onFirst.Gone());
  EXPECT_FALSE(late->Gone());
  first->DestroyWindow();
  EXPECT_TRUE(onFirst.Gone());
  EXPECT_TRUE(late->Gone());
  EXPECT_FALSE(onSecond.Gone()) << "another window's watch was told";
  late.reset();
  {
    NxWndWatch again(second);
    EXPECT_FALSE(again.Gone());
  }
  second->DestroyWindow();
  EXPECT_TRUE(onSecond.Gone());
  EXPECT_TRUE(NxWndWatch(nullptr).Gone());
}

}  // namespace
