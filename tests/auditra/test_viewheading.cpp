// The log view's column headers once a person has scrolled down a long log
// with the wheel, the scroll bar and the keys: they stay at the top of the
// window, a right click on one still opens its column's menu with that
// header highlighted, and a drag of a border still resizes its column.
#include "auditrafixture.h"

#include <algorithm>

#include "auditra/columnlayout.h"
#include "platform/test/uidriver.h"

namespace {

class AuditraHeadingTest : public AuditraFixture {};

// While the start's first page is awaited, the window already shows the
// column headers it will show over the records.
TEST_F(AuditraHeadingTest, TheHeadersShowWhileTheFirstPageIsAwaited)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CRect client;
  View()->GetClientRect(&client);
  const CRect band(0, 0, client.right, CNxColumnLayout::kHeaderHeight);
  const std::vector<COLORREF> headers = NxUiDriver::ShownPixels(View(), band);
  ASSERT_FALSE(headers.empty());
  EndViewer();

  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  ASSERT_TRUE(StartAlice());
  NxUiDriver::Settle();
  ASSERT_TRUE(Client().IsBusy()) << "the first page was not awaited";
  EXPECT_TRUE(NxUiDriver::ShownPixels(View(), band) == headers) << "no headers while the first page is awaited";
  ASSERT_EQ("ok", server.Command("logfault"));
  ASSERT_EQ("ok", server.Command("release"));
  Settle();
  EXPECT_GT(Client().FilledCount(), 0);
}

TEST_F(AuditraHeadingTest, HeadersStayAndWorkAfterScrollingDown)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CAuditraView *view = View();
  CAuditraColumnLayout *layout = view->Layout();
  ASSERT_NE(nullptr, layout);
  CRect client;
  view->GetClientRect(&client);
  CRect band(0, 0, client.right, CNxColumnLayout::kHeaderHeight);
  const std::vector<COLORREF> unscrolled = NxUiDriver::ShownPixels(view, band);
  ASSERT_FALSE(unscrolled.empty());
  const std::string first = Num(0);

  NxUiDriver person(Frame());
  person.Wheel(view, client.CenterPoint(), -3);
  Settle();
  ASSERT_TRUE(person.ClickScrollBar(view, true, SB_PAGEDOWN));
  Settle();
  person.Click(view, CPoint(30, CNxColumnLayout::RowTop(2) + 5));
  person.Key(VK_NEXT);
  Settle();
  ASSERT_NE(first, Num(0)) << "the log was scrolled";
  EXPECT_TRUE(NxUiDriver::ShownPixels(view, band) == unscrolled) << "the headers at the top of the window";

  // A right click on the "time" header: its menu, the header highlighted meanwhile.
  int index = layout->FindColumn("time");
  ASSERT_GE(index, 0);
  int left = 0;
  for (int i = 0; i < index; ++i)
    left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
  CRect header(left + 2, 2, left + layout->GetColumnWidthAt(index) - 3, CNxColumnLayout::kHeaderHeight - 3);
  const COLORREF highlight = GetSysColor(COLOR_HIGHLIGHT);
  double whileOpen = 0;
  {
    NxPopupMenuPicks menus;
    menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
      EXPECT_FALSE(items.empty());
      std::vector<COLORREF> px = NxUiDriver::ShownPixels(view, header);
      whileOpen = px.empty() ? 0.0 : double(std::count(px.begin(), px.end(), highlight)) / double(px.size());
    });
    person.RightClick(view, CPoint(left + 10, CNxColumnLayout::kHeaderHeight / 2));
    NxUiDriver::Settle();
  }
  EXPECT_EQ(index, view->RightClickedColumn());
  EXPECT_GT(whileOpen, 0.6);

  // The first border dragged to 40 pixels further right: the first column ends there.
  int right = layout->GetColumnWidthAt(0);
  person.MoveTo(view, CPoint(right - 3, 10));
  person.Drag(view, CPoint(right - 3, 10), view, CPoint(right + 40, 10));
  Settle();
  EXPECT_EQ(right + 40, layout->GetColumnWidthAt(0));
}

}  // namespace
