// The extents a layout pass remembers: the memo answers what was put, and a
// grid laid out with it gives every cell the width and height that measuring
// the cell on its own gives, measures an object standing in many cells once
// per pass, and shows a renamed object's new width in the next pass.
#include <map>
#include <string>
#include <vector>

#include "common/nxdraw.h"
#include "platform/qt/cdc.h"
#include "platform/qt/frame.h"
#include "platform/qt/measureahead.h"
#include "platform/test/recordingdc.h"
#include "rules/extentmemo.h"
#include "rules/model/rulecell.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/gridfixture.h"
#include "tests/rulewright/support/rulefixture.h"

namespace {

TEST(ItemExtentMemo, AnswersWhatWasPutAndNothingElse)
{
  CItemExtentMemo memo;
  std::vector<long long> things(5000);
  CSize found;
  EXPECT_FALSE(memo.Find(&things[0], &found));
  // Enough keys to grow the table several times, each with its own extent.
  for (size_t i = 0; i < things.size(); ++i)
    memo.Put(&things[i], CSize(int(i), int(i % 7)));
  EXPECT_EQ(memo.GetCount(), int(things.size()));
  for (size_t i = 0; i < things.size(); ++i) {
    ASSERT_TRUE(memo.Find(&things[i], &found)) << i;
    EXPECT_EQ(found, CSize(int(i), int(i % 7))) << i;
  }
  long long stranger = 0;
  EXPECT_FALSE(memo.Find(&stranger, &found));
  EXPECT_FALSE(memo.Find(nullptr, &found));
  // A key put again keeps the newer extent, and counts once.
  memo.Put(&things[10], CSize(99, 98));
  ASSERT_TRUE(memo.Find(&things[10], &found));
  EXPECT_EQ(found, CSize(99, 98));
  EXPECT_EQ(memo.GetCount(), int(things.size()));
  memo.Clear();
  EXPECT_EQ(memo.GetCount(), 0);
  EXPECT_FALSE(memo.Find(&things[10], &found));
  memo.Put(&things[3], CSize(1, 2));
  ASSERT_TRUE(memo.Find(&things[3], &found));
  EXPECT_EQ(found, CSize(1, 2));
}

// Rules whose cells share objects: the same host alone and among others, a
// cell that shows a text of its own, empty cells.
std::string SharedRules(int count = 60)
{
  const char *sources[] = {"(: (web))", "(: (web) : (mail) : (lan))", "(: (mail))", "(: (lan) : (web))", "()"};
  std::string text = "(policy";
  for (int i = 0; i < count; ++i)
    text += " :rule " + RuleText(sources[i % 5], (" :comments (\"rule " + std::to_string(i) + "\")").c_str());
  return text + ")";
}

// The security grid with its layout pass open to the test.
class LayoutView : public CNxRulesRBView {
public:
  BOOL Relayout(CDC *dc) { return RecalcLayout(dc, TRUE); }
};

class ExtentMemoTest : public RuleGridFixture<LayoutView> {
protected:
  void Open(int rules = 60)
  {
    base = Load(SharedRules(rules));
    // One cell shows a text of its own instead of its object's name.
    CRuleCell *shown = base->GetTab(0)->GetRule(5)->GetCell(NXRULE_SRC);
    ASSERT_NE(shown, nullptr);
    shown->SetDisplayText("a text of the cell's own, longer than any name");
    view = new LayoutView;
    view->SetRuleBase(base.get());
    ASSERT_TRUE(
        view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame, AFX_IDW_PANE_FIRST));
  }
  // Every measured row's cells as measuring them one by one outside a pass
  // gives them (what the grid did before it remembered extents).
  void ExpectCellsMeasuredAlone(CDC *dc)
  {
    ASSERT_EQ(view->GetExtentMemo(), nullptr);
    for (int row = 0; row < view->GetRuleCount(); ++row) {
      const int *e = view->GetRuleLayout(row)->entry;
      ASSERT_TRUE(e[RuleRowLayout::kMeasured]) << row;
      int height = 0;
      for (int i = 0; i < view->GetColumnCount(); ++i) {
        CRuleColumn *column = view->GetColumn(i);
        CSize alone = column->GetCellSize(dc, row);
        EXPECT_EQ(e[RuleRowLayout::kCellWidth + i], std::max(int(alone.cx) + 8, column->m_minWidth))
            << "row " << row << " column " << i;
        height = std::max(height, int(alone.cy) + 5);
      }
      EXPECT_EQ(e[RuleRowLayout::kHeight], height) << row;
    }
  }
};

TEST_F(ExtentMemoTest, TheFirstLayoutGivesEachCellWhatMeasuringItAloneGives)
{
  Open();
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 900, 400, RGB(255, 255, 255)));
  view->NxDrawInto(&dc);
  ExpectCellsMeasuredAlone(&dc);
  // The text of its own widens its column past every name.
  CRect shown = view->GetCellRect(5, 1);
  CDC probe;
  ASSERT_TRUE(NxCreateImageDC(probe, 10, 10, RGB(255, 255, 255)));
  EXPECT_GT(shown.Width(), probe.GetTextExtent("a text of the cell's own, longer").cx);
}

TEST_F(ExtentMemoTest, APassMeasuresAnObjectOnceAndTheNextPassAfresh)
{
  Open();
  CRecordingDC dc(900, 400, RGB(255, 255, 255), true);
  auto measured = [&dc](const char *text) {
    int n = 0;
    for (const NxDcOp &op : dc.OpsOf(NxDcOp::kMeasure))
      n += op.text == text;
    return n;
  };
  dc.Clear();
  view->Relayout(&dc);
  // "mail" stands in every destination cell and in 24 source cells,
  // "Gateways" in every Install On cell.
  EXPECT_EQ(measured("mail"), 1);
  EXPECT_EQ(measured("Gateways"), 1);
  ExpectCellsMeasuredAlone(&dc);
  int before = view->GetColumn(2)->m_width;

  // Renamed between passes: the next pass measures the new name.
  CNxObject *mail = Net("mail");
  ASSERT_NE(mail, nullptr);
  mail->SetName("mail-relay-of-the-second-building-beside-the-gate");
  view->MarkAllRowsChanged();
  dc.Clear();
  view->Relayout(&dc);
  EXPECT_EQ(measured("mail"), 0);
  EXPECT_EQ(measured("mail-relay-of-the-second-building-beside-the-gate"), 1);
  ExpectCellsMeasuredAlone(&dc);
  EXPECT_GT(view->GetColumn(2)->m_width, before);
}

// A long grid's first layout measures its texts ahead, on threads, when they
// are new: its cells get what measuring each alone (afresh) gives, and the
// texts are known afterwards.
TEST_F(ExtentMemoTest, ALongGridsFirstLayoutMeasuresItsNewTextsAhead)
{
  Open(300);
  NxDcForgetTextExtents();
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 900, 400, RGB(255, 255, 255)));
  view->NxDrawInto(&dc);
  // The comments' texts are known now, in the names' font.
  CFont *font = nullptr;
  ASSERT_TRUE(NxDrawGetFont(&dc, 8, &font));
  CFont *old = dc.SelectObject(font);
  std::vector<std::string> comments;
  for (int i = 0; i < 300; ++i)
    comments.push_back("rule " + std::to_string(i));
  std::vector<std::string_view> views(comments.begin(), comments.end());
  EXPECT_EQ(NxDcMeasureAhead(dc, views), 0);
  dc.SelectObject(old);
  // Measured afresh, one by one: the same cells.
  NxDcForgetTextExtents();
  ExpectCellsMeasuredAlone(&dc);
}

}  // namespace
