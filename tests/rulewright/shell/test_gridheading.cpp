// The column headings of the rule grids over rule bases longer than the
// window, as a person scrolls them with the wheel, the scroll bar and the
// keys: the headings stay at the top of the window while the rows scroll
// under them and move sideways with the rows; the rows under the headings
// are neither shown nor hit, and the keys and the scroll bar's pages keep
// the rules they bring into view below the headings.
#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "platform/test/uidriver.h"
#include "platform/test/windowshot.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

constexpr int kRules = 60;

// Rules as the editor writes them, one attribute a line; "#" stands for the
// rule's number.
const char kSecurityRule[] = R"(		:rule (
			:src (
				: (corp-lan)
			)
			:dst (
				: (Any)
			)
			:services (
				: (web)
			)
			:action (
				: (accept)
			)
			:track (
				: (Short)
			)
			:install (
				: (Gateways)
			)
			:time (
				: (Any)
			)
			:comments ("Rule #")
			:id (#)
		)
)";

const char kTranslationRule[] = R"(		:rule_adtr (
			:src_adtr (
				: (corp-lan)
			)
			:dst_adtr (
				: (Any)
			)
			:services_adtr (
				: (http)
			)
			:src_adtr_translated (
				: (dmz-servers)
				:adtr_method (adtr_method_hide)
			)
			:dst_adtr_translated (
				:adtr_method (adtr_method_static)
			)
			:services_adtr_translated ()
			:install (
				: (Gateways)
			)
			:comments ("Translation #")
		)
)";

const char kBandwidthRule[] = R"(			:rule (
				:profile (
					:src (
						: (Any)
					)
					:dst (
						: (Any)
					)
					:services (
						: (web)
					)
				)
				:props (
					:objid (1#)
					:rule_name (Share#)
					:rate_weight (10)
				)
				:installon (
					: (
						:target (corp-gw)
						:interface (eth0)
						:direction (outbound)
					)
				)
				:track (
					: (Short)
				)
				:time (
					: (Any)
				)
				:comments ("Share #")
			)
)";

const char kCompressionRule[] = R"(			:rule (
				:profile (
					:src (
						: (Any)
					)
					:dst (
						: (Any)
					)
					:services (
						: (http)
					)
				)
				:props (
					:compress (true)
					:DictionaryUpdate (20)
					:DictionarySize (10)
					:IntDictionarySize (5)
					:objid (1#)
				)
				:installon (
					: (
						:target (corp-gw)
						:interface (eth0)
						:direction (outbound)
					)
				)
				:time (
					: (Any)
				)
				:comments ("Packed #")
			)
)";

// count rules of a form, numbered from 1 (objids from 101, after the bundled ones).
std::string Numbered(const char *form, int count)
{
  std::string out;
  for (int n = 1; n <= count; ++n) {
    std::string rule = form;
    std::string number = (n < 10 ? "0" : "") + std::to_string(n);
    for (size_t at = rule.find('#'); at != std::string::npos; at = rule.find('#', at + number.size()))
      rule.replace(at, 1, number);
    out += rule;
  }
  return out;
}

// The grids' tabs in the order the main view shows them.
enum Tab { kSecurity = 0, kTranslation = 1, kBandwidth = 2, kCompression = 3 };

class GridHeadingTest : public AppFixture {
protected:
  void SetUp() override
  {
    AppFixture::SetUp();
    // Long rule bases of every kind, in the files the editor reads.
    std::ofstream(policy + "/rules.nxs", std::ios::trunc)
        << "(\n\t:rule-base (##Standard\n\t\t:default (1)\n"
        << Numbered(kSecurityRule, kRules) << Numbered(kTranslationRule, kRules) << "\t)\n)\n";
    Edit("qdrules.nxs", "\t\t:rnode (\n", "\t\t:rnode (\n" + Numbered(kBandwidthRule, kRules));
    Edit("cmprules.nxs", "\t\t:rnode (\n", "\t\t:rnode (\n" + Numbered(kCompressionRule, kRules));
  }
  // Starts the editor on the policy and shows its window as a person sees it.
  void StartShown()
  {
    ASSERT_TRUE(StartLocal());
    app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
  }
  CMainTabView *Tabs() { return dynamic_cast<CMainTabView *>(GetMainTabView()); }
  // The person picks the tab; its grid.
  CNxRulesView *Show(Tab tab)
  {
    NxUiDriver(Tabs()).ClickTab(1, tab);
    NxUiDriver::Settle();
    CView *view = Tabs()->GetViewAt(tab);
    if (auto *container = dynamic_cast<CQDView *>(view))
      return container->GetRulesView();
    return dynamic_cast<CNxRulesView *>(view);
  }
  static CRect Client(CNxRulesView *view)
  {
    CRect client;
    view->GetClientRect(&client);
    return client;
  }
  // Where a cell is seen in the window.
  static CRect Seen(CNxRulesView *view, int row, int column)
  {
    CRect cell = view->GetCellRect(row, column);
    CPoint scroll = view->GetScrollPosition();
    cell.OffsetRect(-scroll.x, -scroll.y);
    return cell;
  }
  // The first rule any of whose row is seen below the headings.
  static int FirstRowSeen(CNxRulesView *view)
  {
    for (int row = 0; row < view->GetRuleCount(); ++row)
      if (Seen(view, row, 0).bottom > view->GetHeadingBand())
        return row;
    return -1;
  }
  static std::vector<COLORREF> HeadingPixels(CNxRulesView *view)
  {
    return NxUiDriver::ShownPixels(view, CRect(0, 0, Client(view).right, view->GetHeadingBand()));
  }
  static std::vector<COLORREF> CellPixels(CNxRulesView *view, int row, int column)
  {
    return NxUiDriver::ShownPixels(view, Seen(view, row, column));
  }
  // A point inside the heading of column, in the window, a little above the
  // headings' lower edge.
  static CPoint OnHeading(CNxRulesView *view, int column)
  {
    CRect cell = Seen(view, -1, column);
    return CPoint(cell.left + 6, view->GetHeadingBand() - 6);
  }
};

// The headings drawn at the top of the window, and the rules below them,
// whatever the wheel and the scroll bar's arrows and pages did, on every
// rule grid.
TEST_F(GridHeadingTest, HeadingsAreDrawnAtTheTopOfEveryGridWhileItsRowsScroll)
{
  StartShown();
  for (Tab tab : {kSecurity, kTranslation, kBandwidth, kCompression}) {
    SCOPED_TRACE(testing::Message() << "tab " << tab);
    CNxRulesView *view = Show(tab);
    ASSERT_NE(view, nullptr);
    ASSERT_GE(view->GetRuleCount(), kRules);
    NxUiDriver ui(view);
    CRect client = Client(view);
    ASSERT_GT(view->GetContentExtent().cy, client.Height() * 2) << "the rule base is longer than the window";
    ASSERT_EQ(view->GetScrollPosition().y, 0);
    const std::vector<COLORREF> unscrolled = HeadingPixels(view);
    ASSERT_FALSE(unscrolled.empty());
    // The heading colour is there to be seen, in the first box.
    EXPECT_EQ(NxWindowPixel(view, Seen(view, -1, 0).left + 3, 12), COLORREF(RWGRID_HEADER));

    // A rule's cell as it is drawn unscrolled; the generated rules all have
    // the same destination.
    int sampleRow = view->GetCurrentRow() == 1 ? 2 : 1;
    const std::vector<COLORREF> sample = CellPixels(view, sampleRow, 2);
    ASSERT_FALSE(sample.empty());
    CPoint middle = client.CenterPoint();
    struct Step {
      const char *what;
      std::function<void()> act;
    } steps[] = {
        {"wheel", [&] { ui.Wheel(view, middle, -2); }},
        {"wheel again", [&] { ui.Wheel(view, middle, -3); }},
        {"arrow", [&] { ASSERT_TRUE(ui.ClickScrollBar(view, true, SB_LINEDOWN)); }},
        {"page", [&] { ASSERT_TRUE(ui.ClickScrollBar(view, true, SB_PAGEDOWN)); }},
        {"wheel back", [&] { ui.Wheel(view, middle, 1); }},
    };
    int last = 0;
    for (const Step &step : steps) {
      SCOPED_TRACE(step.what);
      step.act();
      NxUiDriver::Settle();
      int y = view->GetScrollPosition().y;
      ASSERT_NE(y, last) << "the grid scrolled";
      ASSERT_GT(y, 0);
      last = y;
      EXPECT_TRUE(HeadingPixels(view) == unscrolled) << "the headings at the top of the window, scrolled by " << y;
      // Below the headings the rows go on: a whole rule seen there is drawn
      // as the same rule was unscrolled.
      int whole = FirstRowSeen(view);
      while (whole >= 0 && (Seen(view, whole, 2).top < view->GetHeadingBand() || whole == view->GetCurrentRow()))
        ++whole;
      ASSERT_LT(whole, kRules);
      ASSERT_LE(Seen(view, whole, 2).bottom, client.bottom);
      EXPECT_TRUE(CellPixels(view, whole, 2) == sample) << "rule " << whole + 1 << " as rule " << sampleRow + 1;
    }
  }
}

// Sideways, the headings move with the rows: a column's heading stays over
// its cells.
TEST_F(GridHeadingTest, HeadingsMoveSidewaysWithTheRows)
{
  StartShown();
  // A narrow window: the grid is wider than it.
  app->GetMainFrame()->MoveWindow(0, 0, 520, 460);
  NxUiDriver::Settle();
  CNxRulesView *view = Show(kSecurity);
  ASSERT_NE(view, nullptr);
  NxUiDriver ui(view);
  ASSERT_GT(view->GetContentExtent().cx, Client(view).Width());
  const std::vector<COLORREF> unscrolled = HeadingPixels(view);
  ui.Wheel(view, Client(view).CenterPoint(), -4);
  ASSERT_TRUE(ui.ClickScrollBar(view, false, SB_LINEDOWN));
  ASSERT_TRUE(ui.ClickScrollBar(view, false, SB_LINEDOWN));
  NxUiDriver::Settle();
  CPoint scroll = view->GetScrollPosition();
  ASSERT_GT(scroll.x, 0);
  ASSERT_GT(scroll.y, 0);
  // What was drawn from x = scroll.x on is now drawn from 0.
  int width = Client(view).Width();
  std::vector<COLORREF> moved = HeadingPixels(view);
  int band = view->GetHeadingBand();
  int differ = 0;
  for (int y = 0; y < band; ++y)
    for (int x = 0; x + scroll.x < width; ++x)
      differ += moved[size_t(y * width + x)] != unscrolled[size_t(y * width + x + scroll.x)];
  EXPECT_EQ(differ, 0) << "the headings moved by " << scroll.x << " with the rows";
  // The second column's heading over its cells.
  CRect heading = Seen(view, -1, 2), cell = Seen(view, FirstRowSeen(view) + 1, 2);
  EXPECT_EQ(heading.left, cell.left);
  EXPECT_EQ(heading.right, cell.right);
}

// The keys move the current rule; the grid scrolls so that the rule is seen
// below the headings, never under them.
TEST_F(GridHeadingTest, KeysKeepTheCurrentRuleBelowTheHeadings)
{
  StartShown();
  for (Tab tab : {kSecurity, kTranslation}) {
    SCOPED_TRACE(testing::Message() << "tab " << tab);
    CNxRulesView *view = Show(tab);
    ASSERT_NE(view, nullptr);
    NxUiDriver ui(view);
    int band = view->GetHeadingBand();
    auto seenBelowHeadings = [&](int row) {
      CRect cell = Seen(view, row, view->GetCurrentColumn());
      CRect client = Client(view);
      return cell.top >= band && cell.bottom <= client.bottom;
    };
    ui.Click(view, Seen(view, 0, 1).CenterPoint());
    ASSERT_EQ(view->GetCurrentRow(), 0);
    int count = view->GetRuleCount();
    bool scrolled = false;
    for (int row = 1; row < count; ++row) {
      ui.Key(VK_DOWN);
      NxUiDriver::Settle();
      ASSERT_EQ(view->GetCurrentRow(), row);
      scrolled = scrolled || view->GetScrollPosition().y > 0;
      ASSERT_TRUE(seenBelowHeadings(row)) << "rule " << row + 1 << " at " << Seen(view, row, 1).top << ", headings to "
                                          << band;
    }
    EXPECT_TRUE(scrolled);
    for (int row = count - 2; row >= 0; --row) {
      ui.Key(VK_UP);
      NxUiDriver::Settle();
      ASSERT_EQ(view->GetCurrentRow(), row);
      ASSERT_TRUE(seenBelowHeadings(row)) << "rule " << row + 1 << " going up";
    }
    // Page Down goes to the last rule, Page Up to the first.
    ui.Key(VK_NEXT);
    NxUiDriver::Settle();
    ASSERT_EQ(view->GetCurrentRow(), count - 1);
    EXPECT_TRUE(seenBelowHeadings(count - 1));
    ui.Key(VK_PRIOR);
    NxUiDriver::Settle();
    ASSERT_EQ(view->GetCurrentRow(), 0);
    EXPECT_TRUE(seenBelowHeadings(0));
    EXPECT_EQ(view->GetScrollPosition().y, 0);
  }
}

// A page of the scroll bar moves by the rows seen below the headings: the
// rule cut at the bottom is seen again, no rule is passed over unseen.
TEST_F(GridHeadingTest, AScrollBarPageMovesByTheRowsSeenBelowTheHeadings)
{
  StartShown();
  CNxRulesView *view = Show(kSecurity);
  ASSERT_NE(view, nullptr);
  NxUiDriver ui(view);
  int band = view->GetHeadingBand();
  CRect client = Client(view);
  std::vector<bool> seen(size_t(view->GetRuleCount()), false);
  auto note = [&] {
    for (int row = 0; row < view->GetRuleCount(); ++row) {
      CRect cell = Seen(view, row, 1);
      if (cell.bottom > band && cell.top < client.bottom)
        seen[size_t(row)] = true;
    }
  };
  note();
  int pages = 0;
  for (; pages < 40; ++pages) {
    int before = view->GetScrollPosition().y;
    if (!ui.ClickScrollBar(view, true, SB_PAGEDOWN))
      break;
    NxUiDriver::Settle();
    int after = view->GetScrollPosition().y;
    if (after == before)
      break;
    note();
    if (after < view->GetContentExtent().cy - client.Height()) {
      EXPECT_EQ(after - before, client.Height() - band) << "page " << pages + 1;
    }
  }
  EXPECT_GT(pages, 1);
  for (size_t row = 0; row < seen.size(); ++row)
    EXPECT_TRUE(seen[row]) << "rule " << row + 1 << " was passed over unseen";
}

// A rule added by the Edit menu while the grid is scrolled is made current
// and seen whole below the headings.
TEST_F(GridHeadingTest, NewRulesAreSeenBelowTheHeadings)
{
  StartShown();
  CNxRulesView *view = Show(kSecurity);
  ASSERT_NE(view, nullptr);
  NxUiDriver ui(view), menus(app->GetMainFrame());
  int band = view->GetHeadingBand();
  auto seenWhole = [&](int row) {
    CRect cell = Seen(view, row, 1);
    return cell.top >= band && cell.bottom <= Client(view).bottom;
  };
  ui.Wheel(view, Client(view).CenterPoint(), -4);
  NxUiDriver::Settle();
  for (int i = 0; i < 40 && Seen(view, FirstRowSeen(view), 1).top >= band - 2; ++i) {
    ASSERT_TRUE(ui.ClickScrollBar(view, true, SB_LINEDOWN));
    NxUiDriver::Settle();
  }
  int first = FirstRowSeen(view);
  ASSERT_LT(Seen(view, first, 1).top, band - 2);
  ui.Click(view, CPoint(Seen(view, first, 1).left + 5, band + 1));
  ASSERT_EQ(view->GetCurrentRow(), first);
  int count = view->GetRuleCount();

  // Before the rule half under the headings: the new one takes its place.
  ASSERT_TRUE(menus.PickMenu(ID_RULE_INSERT_BEFORE));
  NxUiDriver::Settle();
  ASSERT_EQ(view->GetRuleCount(), count + 1);
  ASSERT_EQ(view->GetCurrentRow(), first);
  EXPECT_TRUE(seenWhole(first)) << "the new rule at " << Seen(view, first, 1).top << ", headings to " << band;

  // At the top of the rule base, scrolled down: the window goes up to it.
  ui.Wheel(view, Client(view).CenterPoint(), -4);
  NxUiDriver::Settle();
  ASSERT_GT(view->GetScrollPosition().y, band);
  ASSERT_TRUE(menus.PickMenu(ID_RULE_ADD_TOP));
  NxUiDriver::Settle();
  ASSERT_EQ(view->GetCurrentRow(), 0);
  EXPECT_TRUE(seenWhole(0));
  EXPECT_EQ(view->GetScrollPosition().y, 0);
}

// A click just below the headings picks the rule seen there; a click on the
// headings picks none of the rules scrolled under them.
TEST_F(GridHeadingTest, AClickJustBelowTheHeadingsPicksTheFirstRuleSeen)
{
  StartShown();
  for (Tab tab : {kSecurity, kTranslation, kCompression}) {
    SCOPED_TRACE(testing::Message() << "tab " << tab);
    CNxRulesView *view = Show(tab);
    ASSERT_NE(view, nullptr);
    NxUiDriver ui(view);
    int band = view->GetHeadingBand();
    const std::vector<COLORREF> unscrolled = HeadingPixels(view);
    ui.Click(view, Seen(view, 0, 1).CenterPoint());
    ASSERT_EQ(view->GetCurrentRow(), 0);
    // Scrolled until a rule stands half under the headings.
    ui.Wheel(view, Client(view).CenterPoint(), -3);
    NxUiDriver::Settle();
    for (int i = 0; i < 40 && Seen(view, FirstRowSeen(view), 1).top >= band - 2; ++i) {
      ASSERT_TRUE(ui.ClickScrollBar(view, true, SB_LINEDOWN));
      NxUiDriver::Settle();
    }
    int first = FirstRowSeen(view);
    CRect cell = Seen(view, first, 1);
    ASSERT_LT(cell.top, band - 2) << "rule " << first + 1 << " half under the headings";
    ASSERT_GT(cell.bottom, band + 1);

    // On the headings' lowest pixels: the rule there is under them.
    ui.Click(view, CPoint(cell.left + 5, band - 2));
    NxUiDriver::Settle();
    EXPECT_EQ(view->GetCurrentRow(), 0) << "a click on the headings picked a rule hidden under them";
    ui.Click(view, CPoint(cell.left + 5, band + 1));
    NxUiDriver::Settle();
    EXPECT_EQ(view->GetCurrentRow(), first);
    EXPECT_EQ(view->GetCurrentColumn(), 1);
    // The rule repainted as the current one stays under the headings.
    EXPECT_TRUE(HeadingPixels(view) == unscrolled);
  }
}

// What a heading does with the mouse after scrolling is what it does
// unscrolled: a right-click opens no rule's menu, a press and a drag along a
// column's edge pick no rule and leave the columns as the rows made them.
TEST_F(GridHeadingTest, TheHeadingsTakeTheMouseAfterScrollingAsBefore)
{
  StartShown();
  for (Tab tab : {kSecurity, kTranslation, kBandwidth}) {
    SCOPED_TRACE(testing::Message() << "tab " << tab);
    CNxRulesView *view = Show(tab);
    ASSERT_NE(view, nullptr);
    NxUiDriver ui(view);
    ui.Click(view, Seen(view, 0, 1).CenterPoint());
    ASSERT_EQ(view->GetCurrentRow(), 0);
    std::vector<int> widths;
    for (int i = 0; i < view->GetColumnCount(); ++i)
      widths.push_back(view->GetColumn(i)->m_width);
    auto mouseOnHeadings = [&](const char *when) {
      SCOPED_TRACE(when);
      for (int column = 1; column < view->GetColumnCount(); ++column) {
        {
          // No pop-up is scripted: a rule's cell menu opening fails here.
          NxPopupMenuPicks none;
          ui.RightClick(view, OnHeading(view, column));
          NxUiDriver::Settle();
        }
        ui.Click(view, OnHeading(view, column));
        CRect heading = Seen(view, -1, column);
        CPoint edge(heading.right, view->GetHeadingBand() - 10);
        ui.Drag(view, edge, view, CPoint(edge.x + 40, edge.y));
        NxUiDriver::Settle();
        EXPECT_EQ(view->GetCurrentRow(), 0) << "column " << column;
        EXPECT_EQ(view->GetCurrentColumn(), 1) << "column " << column;
      }
      for (int i = 0; i < view->GetColumnCount(); ++i)
        EXPECT_EQ(view->GetColumn(i)->m_width, widths[size_t(i)]) << "column " << i;
    };
    mouseOnHeadings("unscrolled");
    ui.Wheel(view, Client(view).CenterPoint(), -5);
    NxUiDriver::Settle();
    ASSERT_GT(view->GetScrollPosition().y, view->GetHeadingBand());
    mouseOnHeadings("scrolled");
  }
}

}  // namespace

// A person who resizes the main window keeps the rules they scrolled to on
// every grid; the new size gives the scroll bar its new page.
TEST_F(GridHeadingTest, ResizingTheWindowKeepsWhereEachGridWasScrolled)
{
  StartShown();
  std::vector<int> firstSeen;
  for (Tab tab : {kSecurity, kTranslation, kBandwidth, kCompression}) {
    CNxRulesView *view = Show(tab);
    ASSERT_NE(view, nullptr);
    NxUiDriver(view).Wheel(view, Client(view).CenterPoint(), -4);
    NxUiDriver::Settle();
    ASSERT_GT(view->GetScrollPosition().y, 0);
    firstSeen.push_back(FirstRowSeen(view));
  }
  CRect frame;
  app->GetMainFrame()->GetWindowRect(&frame);
  app->GetMainFrame()->MoveWindow(frame.left, frame.top, frame.Width() - 40, frame.Height() - 60);
  NxUiDriver::Settle();
  for (Tab tab : {kSecurity, kTranslation, kBandwidth, kCompression}) {
    SCOPED_TRACE(testing::Message() << "tab " << tab);
    CNxRulesView *view = Show(tab);
    EXPECT_GT(view->GetScrollPosition().y, 0);
    EXPECT_EQ(FirstRowSeen(view), firstSeen[size_t(tab)]);
    EXPECT_GT(view->GetContentExtent().cy, Client(view).Height()) << "the scroll range is the rule base's";
  }
}
