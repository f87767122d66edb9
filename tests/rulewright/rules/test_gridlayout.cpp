// The rule grid's layout over a long rule base: after the first layout a
// paint measures only the rows it shows, the row tops stay running sums of
// the heights, and a paint that starts inside a hidden run still draws its
// strip.
#include <set>
#include <string>

#include "platform/qt/cdc.h"
#include "platform/qt/frame.h"
#include "platform/test/recordingdc.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/gridfixture.h"
#include "tests/rulewright/support/rulefixture.h"

namespace {

std::string Rules(int count)
{
  std::string text = "(policy";
  for (int i = 0; i < count; ++i)
    text += " :rule " + RuleText("(: (web))", (" :comments (\"r" + std::to_string(i + 1) + "\")").c_str());
  return text + ")";
}

// The comment column, noting every row it is asked to measure.
class CountingCommentColumn : public CCommentColumn {
public:
  CountingCommentColumn(CNxRulesView *view, int index, std::multiset<int> *measured)
      : CCommentColumn(view, 686, 100, index, RWCOL_END_BOX, -1), m_measured(measured)
  {
  }
  CSize GetCellSize(CDC *dc, int row) override
  {
    m_measured->insert(row);
    return CCommentColumn::GetCellSize(dc, row);
  }

private:
  std::multiset<int> *m_measured;
};

class CountingView : public CNxRulesRBView {
public:
  std::multiset<int> measured;
  void CreateColumns() override
  {
    CNxRulesRBView::CreateColumns();
    int last = m_columnCount - 1;
    UINT help = m_columns[last]->m_helpContext;
    delete m_columns[last];
    m_columns[last] = new CountingCommentColumn(this, last, &measured);
    m_columns[last]->m_helpContext = help;
  }
};

constexpr int kWidth = 900, kHeight = 400;

class GridLayoutTest : public RuleGridFixture<CountingView> {
protected:
  void Open(int rules)
  {
    base = Load(Rules(rules));
    view = new CountingView;
    view->SetRuleBase(base.get());
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &frame,
                             AFX_IDW_PANE_FIRST));
    Paint();
  }
  void Paint()
  {
    CDC dc;
    ASSERT_TRUE(NxCreateImageDC(dc, kWidth, kHeight, RGB(255, 255, 255)));
    view->NxDrawInto(&dc);
  }
  int RowTop(int row) { return view->GetRuleLayout(row)->entry[RuleRowLayout::kTop]; }
  int RowHeight(int row) { return view->GetRuleLayout(row)->entry[RuleRowLayout::kHeight]; }
  bool Measured(int row) { return view->GetRuleLayout(row)->entry[RuleRowLayout::kMeasured] != 0; }
  // Whether the row reaches into the window at the current scroll position.
  bool Shown(int row)
  {
    int top = view->GetScrollPosition().y;
    return RowTop(row) < top + kHeight && RowTop(row) + RowHeight(row) + 3 > top;
  }
  // Every row measured since the last look is shown; with allChanged every
  // row shown was measured. The number of rows measured is returned.
  int ExpectOnlyShownMeasured(bool allChanged = true)
  {
    int count = view->GetRuleCount();
    for (int row : view->measured)
      EXPECT_TRUE(Shown(row)) << "row " << row << " measured while not shown";
    int shown = 0;
    for (int row = 0; row < count; ++row) {
      if (!Shown(row))
        continue;
      ++shown;
      if (allChanged) {
        EXPECT_EQ(view->measured.count(row), 1u) << "row " << row;
      }
    }
    int measured = int(view->measured.size());
    view->measured.clear();
    EXPECT_GT(shown, 0);
    return measured;
  }
  void ExpectTopsAreRunningSums()
  {
    for (int row = 0; row + 1 < view->GetRuleCount(); ++row)
      ASSERT_EQ(RowTop(row + 1), RowTop(row) + RowHeight(row) + 3) << row;
    EXPECT_EQ(view->GetContentExtent().cy, view->GetRowsHeight(0, -1) + 2);
  }
};

TEST_F(GridLayoutTest, AfterTheFirstLayoutAPaintMeasuresOnlyTheRowsShown)
{
  constexpr int kRules = 200;
  Open(kRules);
  // The first layout measures every row (the columns are as wide as the
  // widest cell anywhere); a repaint with nothing changed measures none.
  for (int row = 0; row < kRules; ++row)
    ASSERT_GE(view->measured.count(row), 1u) << row;
  view->measured.clear();
  Paint();
  EXPECT_TRUE(view->measured.empty());
  ExpectTopsAreRunningSums();

  // Every row changed: a paint measures the rows on screen alone, the rows
  // below wait until they are shown.
  view->MarkAllRowsChanged();
  Paint();
  EXPECT_LT(ExpectOnlyShownMeasured(), 20);
  EXPECT_FALSE(Measured(kRules / 2));
  EXPECT_FALSE(Measured(kRules - 1));

  // Scrolled to the middle: the rows now shown, and no others.
  view->ScrollToPosition(CPoint(0, RowTop(kRules / 2)));
  Paint();
  EXPECT_LT(ExpectOnlyShownMeasured(), 20);
  EXPECT_TRUE(Measured(kRules / 2));
  EXPECT_FALSE(Measured(kRules - 1));
  // Back up: those rows were measured already.
  view->ScrollToPosition(CPoint(0, 0));
  Paint();
  EXPECT_TRUE(view->measured.empty());

  // A row shown grows: the rows below it move down by as much, and the
  // extent with them.
  view->ScrollToPosition(CPoint(0, RowTop(kRules / 2)));
  Paint();
  view->measured.clear();
  int row = kRules / 2 + 1;
  int height = RowHeight(row);
  int lastTop = RowTop(kRules - 1);
  int extent = view->GetContentExtent().cy;
  view->GetRule(row)->SetComment("one;two;three;four;five;six");
  view->InvalidateRuleRow(row, TRUE);
  Paint();
  EXPECT_EQ(view->measured.count(row), 1u);
  EXPECT_EQ(ExpectOnlyShownMeasured(false), 1);
  int grown = RowHeight(row) - height;
  EXPECT_GT(grown, 0);
  EXPECT_EQ(RowTop(kRules - 1), lastTop + grown);
  EXPECT_EQ(view->GetContentExtent().cy, extent + grown);
  ExpectTopsAreRunningSums();

  // At the bottom the last rows are measured when they show.
  view->ScrollToPosition(CPoint(0, view->GetContentExtent().cy));
  Paint();
  ExpectOnlyShownMeasured(false);
  EXPECT_TRUE(Measured(kRules - 1));
  ExpectTopsAreRunningSums();
}

TEST_F(GridLayoutTest, APaintStartingInsideAHiddenRunDrawsItsStrip)
{
  Open(200);
  CRuleBaseTab *tab = view->GetTab();
  for (int row = 100; row <= 150; ++row)
    tab->SetRuleHidden(row, 1);
  view->MarkAllRowsChanged();
  Paint();
  // The strip takes the run's first top; the rest of the run shares the top
  // of the row after it.
  ASSERT_EQ(RowTop(151), RowTop(100) + 9);
  ASSERT_EQ(RowTop(120), RowTop(151));
  // The first rows seen below the headings start inside the strip, and the
  // paint is of the rows' part of the window.
  int band = view->GetHeadingBand();
  view->ScrollToPosition(CPoint(0, RowTop(100) + 2 - band));
  int scroll = view->GetScrollPosition().y;
  ASSERT_EQ(scroll, RowTop(100) + 2 - band);
  CRecordingDC dc(kWidth, kHeight, RGB(255, 255, 255), true);
  dc.IntersectClipRect(0, band, kWidth, kHeight);
  view->NxDrawInto(&dc);
  EXPECT_EQ(dc.GetPixel(40, RowTop(100) + 4 - scroll), COLORREF(RWGRID_STRIP));
  // The row after the run follows the strip.
  CRect number = view->GetCellRect(151, 0);
  EXPECT_EQ(dc.GetPixel(number.right - 5, number.bottom - 5 - scroll), COLORREF(RWGRID_NUMBER));
}


// The first cell made current lays the rows out without a paint: the next
// paint shows the picture, and leaves the rows and the extent, that a grid
// laid out by its first paint shows and leaves; the scroll sizes follow the
// content at once.
TEST_F(GridLayoutTest, TheFirstCellsLayoutWithoutAPaintLeavesWhatAPaintsLayoutLeaves)
{
  base = Load(Rules(120));
  auto make = [this](CountingView *grid) {
    grid->SetRuleBase(base.get());
    return grid->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), &frame,
                        AFX_IDW_PANE_FIRST + 1);
  };
  // Laid out when its first cell becomes current.
  view = new CountingView;
  ASSERT_TRUE(make(view));
  view->OnInitialUpdate();
  EXPECT_EQ(view->measured.size(), 120u) << "every row measured once";
  EXPECT_EQ(view->GetTotalSize(), view->GetContentExtent());
  ExpectTopsAreRunningSums();
  // Laid out by a paint first.
  CountingView painted;
  ASSERT_TRUE(make(&painted));
  {
    CDC dc;
    ASSERT_TRUE(NxCreateImageDC(dc, kWidth, kHeight, RGB(255, 255, 255)));
    painted.NxDrawInto(&dc);
  }
  painted.OnInitialUpdate();

  EXPECT_EQ(view->GetCurrentRow(), painted.GetCurrentRow());
  EXPECT_EQ(view->GetCurrentColumn(), painted.GetCurrentColumn());
  EXPECT_EQ(view->GetContentExtent(), painted.GetContentExtent());
  for (int i = 0; i < view->GetColumnCount(); ++i)
    EXPECT_EQ(view->GetColumn(i)->m_width, painted.GetColumn(i)->m_width) << i;
  for (int row = 0; row < 120; ++row) {
    ASSERT_EQ(RowTop(row), painted.GetRuleLayout(row)->entry[RuleRowLayout::kTop]) << row;
    ASSERT_EQ(RowHeight(row), painted.GetRuleLayout(row)->entry[RuleRowLayout::kHeight]) << row;
  }
  CDC first, second;
  ASSERT_TRUE(NxCreateImageDC(first, kWidth, kHeight, RGB(255, 255, 255)));
  ASSERT_TRUE(NxCreateImageDC(second, kWidth, kHeight, RGB(255, 255, 255)));
  view->NxDrawInto(&first);
  painted.NxDrawInto(&second);
  int differ = 0;
  for (int y = 0; y < kHeight; ++y)
    for (int x = 0; x < kWidth; ++x)
      differ += first.GetPixel(x, y) != second.GetPixel(x, y);
  EXPECT_EQ(differ, 0);
  CRect number = view->GetCellRect(3, 0);
  EXPECT_EQ(first.GetPixel(number.right - 5, number.bottom - 5), COLORREF(RWGRID_NUMBER)) << "the grid was painted";
  painted.DestroyWindow();
}

}  // namespace
