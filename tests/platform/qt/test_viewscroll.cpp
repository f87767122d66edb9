// A scroll view's own scroll bar as the user works it: arrows and track
// clicks send their steps; a dragged thumb tracks and, let go, tells where
// it was dropped and then the end of the scroll.
#include <gtest/gtest.h>

#include <vector>

#include "platform/qt/frame.h"
#include "platform/qt/view.h"
#include "platform/test/framedriver.h"

namespace {

class NotedView : public CScrollView {
public:
  struct Note {
    UINT code, pos;
    bool operator==(const Note &) const = default;
  };
  std::vector<Note> notes;
  void OnDraw(CDC *) override {}
  void OnVScroll(UINT code, UINT pos, CWnd *bar) override
  {
    notes.push_back({code, pos});
    CScrollView::OnVScroll(code, pos, bar);
  }
  std::vector<UINT> Codes() const
  {
    std::vector<UINT> out;
    for (const Note &n : notes)
      out.push_back(n.code);
    return out;
  }
};

class ViewScrollTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(frame.Create(nullptr, "Scroll", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 300, 200), &frame, 0xE901));
    view.SetScrollSizes(MM_TEXT, CSize(200, 5000));
  }
  CFrameWnd frame;
  NotedView view;
  NxFrameDriver driver{&frame};
};

TEST_F(ViewScrollTest, ArrowsAndTrackSendTheirSteps)
{
  driver.ClickViewScroll(&view, SB_LINEDOWN);
  LONG afterLine = view.GetScrollPosition().y;
  driver.ClickViewScroll(&view, SB_PAGEDOWN);
  LONG afterPage = view.GetScrollPosition().y;
  driver.ClickViewScroll(&view, SB_PAGEUP);
  EXPECT_EQ(view.Codes(), (std::vector<UINT>{SB_LINEDOWN, SB_PAGEDOWN, SB_PAGEUP}));
  EXPECT_GT(afterLine, 0);
  EXPECT_GT(afterPage, afterLine);
  EXPECT_EQ(view.GetScrollPosition().y, afterLine);
}

TEST_F(ViewScrollTest, ALetGoThumbTellsWhereItWasDroppedThenEndsTheScroll)
{
  driver.DragScrollThumb(&view, SB_VERT, 2400);
  ASSERT_GE(view.notes.size(), 3u);
  std::vector<UINT> codes = view.Codes();
  EXPECT_EQ(codes.front(), UINT(SB_THUMBTRACK));
  NotedView::Note drop = view.notes[view.notes.size() - 2];
  EXPECT_EQ(drop.code, UINT(SB_THUMBPOSITION));
  // Where the drag let go, within a pixel's worth of positions.
  EXPECT_NEAR(double(drop.pos), 2400.0, 5000.0 / 150);
  EXPECT_EQ(view.notes.back(), (NotedView::Note{SB_ENDSCROLL, 0}));
  EXPECT_EQ(view.GetScrollPosition().y, LONG(drop.pos));
}

}  // namespace
