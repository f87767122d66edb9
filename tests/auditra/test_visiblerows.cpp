// The page holds the rows a person sees: a horizontal scroll bar that comes
// (a column widened, shown, the window made narrower) covers the grid's
// last row, and the page follows, so that End and the online poll show the
// log's last record above the bar; when the bar goes, the page takes the row
// back.
#include "auditrafixture.h"

#include <cctype>

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"

namespace {

class AuditraVisibleRows : public AuditraFixture {
protected:
  // Sizes the frame so that every column fits beside the vertical bar (no
  // horizontal bar) and the view's rows leave 5 pixels under the last one:
  // a horizontal bar, 16 pixels high, then covers that row.
  void SizeFrameWithoutHorizontalBar()
  {
    CRect frame, view;
    Frame()->GetWindowRect(&frame);
    View()->GetWindowRect(&view);
    int dw = frame.Width() - view.Width(), dh = frame.Height() - view.Height();
    int width = View()->Layout()->TotalWidth() + 16 + 40;
    int height = CAuditraView::kHeaderHeight + 20 * CAuditraView::kRowHeight + 5;
    Frame()->MoveWindow(0, 0, width + dw, height + dh);
    NxUiDriver::Settle();
    Settle();
    ASSERT_FALSE(HorizontalBarShown()) << "the columns fit";
  }
  bool HorizontalBarShown()
  {
    CRect client, view;
    View()->GetClientRect(&client);
    View()->GetWindowRect(&view);
    return client.Height() < view.Height();
  }
  // The rows a person sees in full: those above the bottom of the client
  // area, which ends where a horizontal bar begins.
  int RowsSeen()
  {
    CRect client;
    View()->GetClientRect(&client);
    return (client.Height() - CAuditraView::kHeaderHeight) / CAuditraView::kRowHeight;
  }
  // The record numbers the grid paints wholly inside the client area, top
  // to bottom: the texts of the Number column (the first).
  std::vector<long> ShownNums()
  {
    CRect client;
    View()->GetClientRect(&client);
    CRecordingDC dc(client.Width(), client.Height());
    View()->NxDrawInto(&dc);
    int right = View()->Layout()->GetColumnWidthAt(0) - View()->GetScrollPosition().x;
    std::vector<long> out;
    for (const NxDcOp &op : dc.Texts()) {
      std::string t = op.text.GetString();
      if (t.empty() || op.rect.left >= right || op.rect.top < CAuditraView::kHeaderHeight ||
          op.rect.bottom > client.bottom || !std::all_of(t.begin(), t.end(), [](char c) { return isdigit(c); }))
        continue;
      out.push_back(std::stol(t));
    }
    return out;
  }
  long LastShown()
  {
    std::vector<long> nums = ShownNums();
    return nums.empty() ? -1 : nums.back();
  }
  // The header cell of field as a person finds it: x in view coordinates.
  int HeaderX(const char *field)
  {
    CAuditraColumnLayout *layout = View()->Layout();
    int index = layout->FindColumn(field), left = 0;
    for (int i = 0; i < index; ++i)
      left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
    return left + 10 - View()->GetScrollPosition().x;
  }
  // Right-click on field's header, Width..., the width typed, OK.
  void WidenThroughTheColumnMenu(NxUiDriver &ui, const char *field, const char *width)
  {
    NxPopupMenuPicks popups;
    popups.Pick(ID_COLUMN_WIDTH);
    NxDialogScript script;
    script.Expect(IDD_COLUMN_WIDTH, [&](NxDialogDriver &dlg) {
      dlg.Type(IDC_WIDTH_EDIT, width);
      dlg.Click(IDOK);
    });
    ui.RightClick(View(), CPoint(HeaderX(field), 10));
    NxUiDriver::Settle();
    Settle();
    EXPECT_EQ(0u, script.Remaining());
  }
  // A key in the grid, acted on at its release, and the server's answer.
  void KeyInGrid(NxUiDriver &ui, UINT vk)
  {
    ui.Key(vk);
    NxUiDriver::Settle();
    Settle();
  }
};

// The steps: Source widened to 300 through its header's menu, a
// click in the grid, End: the last record stands in the last row above the
// bar; Up and Down move by one and Down brings it back; Online shows the
// records that come after it above the bar too.
TEST_F(AuditraVisibleRows, AfterAWideningEndAndTheOnlinePollShowTheLastRecordAboveTheBar)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  SizeFrameWithoutHorizontalBar();
  const int rowsBefore = RowsSeen();
  NxUiDriver ui(Frame());

  WidenThroughTheColumnMenu(ui, "src", "300");
  ASSERT_EQ(300, View()->Layout()->GetColumnWidthAt(View()->Layout()->FindColumn("src")));
  ASSERT_TRUE(HorizontalBarShown());
  ASSERT_EQ(rowsBefore - 1, RowsSeen()) << "the bar covers the last row";
  EXPECT_EQ(RowsSeen(), Client().Capacity());

  ui.Click(View(), CPoint(20, CNxColumnLayout::RowTop(2) + 5));
  KeyInGrid(ui, VK_END);
  std::vector<long> nums = ShownNums();
  ASSERT_EQ(size_t(RowsSeen()), nums.size());
  EXPECT_EQ(999999, nums.back());
  EXPECT_EQ(999999 - RowsSeen() + 1, nums.front());
  EXPECT_EQ(RowsSeen(), Client().FilledCount());

  KeyInGrid(ui, VK_UP);
  EXPECT_EQ(999998, LastShown());
  KeyInGrid(ui, VK_DOWN);
  EXPECT_EQ(999999, LastShown());
  KeyInGrid(ui, VK_DOWN);  // nothing follows
  EXPECT_EQ(999999, LastShown());

  // Online: a poll with nothing new keeps polling; then the log grows by
  // three records, and the next poll shows them, the newest in the last row
  // above the bar.
  ASSERT_TRUE(ui.PickMenu(ID_ONLINE));
  Settle();
  ASSERT_TRUE(Client().IsOnlineTimerRunning());
  clock.Advance(5000);
  NxUiDriver::Settle();
  Settle();
  EXPECT_EQ(999999, LastShown());
  ASSERT_TRUE(Client().IsOnlineTimerRunning()) << "still at the end, still polling";
  ASSERT_EQ("ok", server.Command("log nx.log=1000003"));
  clock.Advance(5000);
  NxUiDriver::Settle();
  Settle();
  nums = ShownNums();
  ASSERT_EQ(size_t(RowsSeen()), nums.size());
  EXPECT_EQ(1000002, nums.back());
}

// Each way a scroll bar comes or goes: the page's capacity is the rows seen
// at once, and End shows the log's last record in the last row seen.
TEST_F(AuditraVisibleRows, ThePageFollowsTheBarWhateverBringsItOrTakesItAway)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  SizeFrameWithoutHorizontalBar();
  NxUiDriver ui(Frame());
  const int rowsWithout = RowsSeen();
  CAuditraColumnLayout *layout = View()->Layout();
  const int src = layout->FindColumn("src");
  struct Step {
    const char *what;
    std::function<void()> act;
    bool bar;
  } steps[] = {
      {"Source widened", [&] { WidenThroughTheColumnMenu(ui, "src", "300"); }, true},
      {"Source hidden from its menu",
       [&] {
         NxPopupMenuPicks popups;
         popups.Pick(ID_COLUMN_HIDE);
         ui.RightClick(View(), CPoint(HeaderX("src"), 10));
       },
       false},
      {"Unhide All", [&] { ASSERT_TRUE(ui.PickMenu(ID_UNHIDE_ALL)); }, true},
      {"Default All", [&] { ASSERT_TRUE(ui.PickMenu(ID_WIDTH_DEFAULT_ALL)); }, false},
      {"the window made narrower",
       [&] {
         CRect frame;
         Frame()->GetWindowRect(&frame);
         Frame()->MoveWindow(0, 0, frame.Width() - 100, frame.Height());
       },
       true},
      {"the window made wider again",
       [&] {
         CRect frame;
         Frame()->GetWindowRect(&frame);
         Frame()->MoveWindow(0, 0, frame.Width() + 100, frame.Height());
       },
       false},
  };
  for (const Step &s : steps) {
    SCOPED_TRACE(s.what);
    s.act();
    NxUiDriver::Settle();
    Settle();
    ASSERT_EQ(s.bar, HorizontalBarShown());
    ASSERT_EQ(s.bar ? rowsWithout - 1 : rowsWithout, RowsSeen());
    EXPECT_EQ(RowsSeen(), Client().Capacity());
    KeyInGrid(ui, VK_END);
    std::vector<long> nums = ShownNums();
    ASSERT_EQ(size_t(RowsSeen()), nums.size());
    EXPECT_EQ(999999, nums.back());
  }
  EXPECT_TRUE(layout->IsColumnShown(src));
}

// A mode change brings other columns: Account mode's page too holds the
// rows seen under its own columns' bar.
TEST_F(AuditraVisibleRows, AModeChangeTakesTheRowsSeenUnderTheNewColumns)
{
  ASSERT_EQ("ok", server.Command("log nx.alog=2000:7"));
  ASSERT_TRUE(StartAlice());
  Settle();
  SizeFrameWithoutHorizontalBar();
  NxUiDriver ui(Frame());
  WidenThroughTheColumnMenu(ui, "src", "300");
  ASSERT_TRUE(HorizontalBarShown());
  for (int mode : {1, 0}) {
    SCOPED_TRACE(mode);
    ASSERT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, mode));
    NxUiDriver::Settle();
    Settle();
    ASSERT_EQ(mode, app->GetLogMode());
    EXPECT_EQ(RowsSeen(), Client().Capacity());
    EXPECT_EQ(size_t(RowsSeen()), ShownNums().size());
  }
}

}  // namespace
