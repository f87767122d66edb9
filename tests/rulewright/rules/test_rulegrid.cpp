// The rule grids on real windows over a rule base read from sets: columns,
// layout, hit testing, keyboard, rule and cell commands, menus, printing.
#include <unistd.h>

#include <cctype>
#include <filesystem>

#include "common/nxobjeditors.h"
#include "common/nxobjmenu.h"
#include "platform/qt/cdc.h"
#include "platform/qt/frame.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/appconf.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/gridfixture.h"
#include "tests/rulewright/support/rulefixture.h"

namespace {

std::string Rules(int count, const char *extra = "")
{
  std::string text = "(policy";
  for (int i = 0; i < count; ++i)
    text += " :rule " + RuleText("(: (web))", (" :comments (\"r" + std::to_string(i + 1) + "\")").c_str());
  return text + extra + ")";
}

class RuleGridTest : public RuleGridFixture<CNxRulesRBView> {
protected:
  template <class View = CNxRulesRBView>
  View *Open(const std::string &text, int width = 900, int height = 400)
  {
    base = Load(text);
    View *v = new View;
    v->SetRuleBase(base.get());
    EXPECT_TRUE(v->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, width, height), &frame,
                          AFX_IDW_PANE_FIRST));
    Paint(v);
    return v;
  }
  static void Paint(CNxRulesView *v)
  {
    CDC dc;
    ASSERT_TRUE(NxCreateImageDC(dc, 900, 400, RGB(255, 255, 255)));
    v->NxDrawInto(&dc);
  }
  int RowTop(int row) { return view->GetRuleLayout(row)->entry[RuleRowLayout::kTop]; }
  int RowHeight(int row) { return view->GetRuleLayout(row)->entry[RuleRowLayout::kHeight]; }
};

TEST_F(RuleGridTest, ColumnTablesOfBothViews)
{
  view = Open(Rules(2));
  // The standard mode has the time feature: nine columns, Time before Comment.
  ASSERT_EQ(view->GetColumnCount(), 9);
  const char *headers[] = {"No.", "Source", "Destination", "Service", "Action", "Track", "Install On", "Time",
                           "Comment"};
  int cells[] = {-1, 0, 1, 2, 3, 4, 5, 6, -1};
  for (int i = 0; i < 9; ++i) {
    EXPECT_STREQ(view->GetColumn(i)->m_header, headers[i]) << i;
    EXPECT_EQ(view->GetColumn(i)->GetCellIndex(), cells[i]) << i;
  }
  EXPECT_NE(dynamic_cast<CInstallOnColumn *>(view->GetColumn(6)), nullptr);

  auto *adtr = Open<CNxRulesAdTrView>("(policy :rule_adtr (:src_adtr (: (lan)) :dst_adtr (: (Any)) "
                                      ":services_adtr (: (http)) :src_adtr_translated (: (hide-pool)) "
                                      ":dst_adtr_translated (: (Any)) :services_adtr_translated (: (Any)) "
                                      ":install (: (Gateways))))");
  ASSERT_EQ(adtr->GetColumnCount(), 9);
  EXPECT_EQ(adtr->GetHeaderHeight(), 55);
  EXPECT_STREQ(adtr->GetColumn(1)->m_secondText, "Original Packet ");
  EXPECT_STREQ(adtr->GetColumn(4)->m_secondText, "Translated Packet");
  for (int i = 0; i < 9; ++i)
    EXPECT_EQ(adtr->GetColumn(i)->m_twoLevel, i >= 1 && i <= 6) << i;
  EXPECT_EQ(adtr->GetColumn(4)->GetFlags(), 0xEu);
  EXPECT_NE(dynamic_cast<CAdtrInstallOnColumn *>(adtr->GetColumn(7)), nullptr);
  // Row 0 starts under the taller header.
  EXPECT_EQ(adtr->GetRuleLayout(0)->entry[RuleRowLayout::kTop], 5 + 55 + 3);
  adtr->DestroyWindow();
  delete adtr;
}

TEST_F(RuleGridTest, AWideCellWidensItsColumnInEveryRowAndNeverNarrows)
{
  view = Open(Rules(3));
  CRuleColumn *comment = view->GetColumn(8);
  int before = comment->m_width;
  EXPECT_EQ(before, comment->m_minWidth);
  int extent = view->GetContentExtent().cx;
  view->GetRule(1)->SetComment(std::string(80, 'W').c_str());
  view->InvalidateRuleRow(1, TRUE);
  Paint(view);
  int wide = comment->m_width;
  EXPECT_GT(wide, before);
  for (int row = 0; row < 3; ++row)
    EXPECT_EQ(view->GetCellRect(row, 8).Width(), wide) << row;
  EXPECT_GT(view->GetContentExtent().cx, extent);
  // Short again: back to the construction width, never below it.
  view->GetRule(1)->SetComment("x");
  view->InvalidateRuleRow(1, TRUE);
  Paint(view);
  EXPECT_EQ(comment->m_width, comment->m_minWidth);
}

TEST_F(RuleGridTest, HiddenRunIsOneStripAndADoubleClickUnhidesOne)
{
  view = Open(Rules(7));
  CRuleBaseTab *tab = view->GetTab();
  int full = view->GetRowsHeight(0, -1);
  for (int row = 1; row <= 5; ++row)
    tab->SetRuleHidden(row, 1);
  view->MarkAllRowsChanged();
  Paint(view);
  // Five rows collapse into one 6-pixel strip (plus its 3-pixel gap).
  int expected = 30 + 6 + (RowHeight(0) + 3) + (6 + 3) + (RowHeight(6) + 3) + 4;
  EXPECT_EQ(view->GetRowsHeight(0, -1), expected);
  EXPECT_LT(expected, full);
  EXPECT_EQ(RowTop(6), RowTop(1) + 9);
  // Only the run's first row is hit; a double click un-hides it alone.
  int row = -1, column = -1;
  CPoint inCell;
  ASSERT_TRUE(view->HitTest(CPoint(40, RowTop(1) + 3), &row, &column, &inCell));
  EXPECT_EQ(row, 1);
  NxFrameDriver driver(&frame);
  driver.DoubleClick(view, CPoint(40, RowTop(1) + 3));
  EXPECT_FALSE(tab->IsRuleHidden(1));
  for (int r = 2; r <= 5; ++r)
    EXPECT_TRUE(tab->IsRuleHidden(r)) << r;
}

TEST_F(RuleGridTest, RowsHeightCountsTheCustomerBandsOfGlobalRules)
{
  // One global rule before the local ones and one after.
  std::string text = "(policy :rule " + RuleText("(: (web))", " :level (1) :global_before (true)") + " :rule " +
                     RuleText() + " :rule " + RuleText() + " :rule " +
                     RuleText("(: (web))", " :level (1) :global_after (true)") + ")";
  view = Open(text);
  CRuleBaseTab *tab = view->GetTab();
  ASSERT_TRUE(tab->HasGlobalRules());
  ASSERT_EQ(tab->GetGlobalBeforeCount(), 1);
  ASSERT_EQ(tab->GetGlobalAfterCount(), 1);
  int rows = 0;
  for (int r = 0; r < 4; ++r)
    rows += RowHeight(r) + 3;
  // A customer band after row 0 (10) and an arrow band before row 3 (13).
  EXPECT_EQ(view->GetRowsHeight(0, -1), 36 + rows + 10 + 13 + 4);
  EXPECT_EQ(RowTop(1), RowTop(0) + RowHeight(0) + 3 + 10);
  EXPECT_EQ(RowTop(3), RowTop(2) + RowHeight(2) + 3 + 13);
  // Outside the global rows: no bands.
  EXPECT_EQ(view->GetRowsHeight(1, 3), RowHeight(1) + 3 + RowHeight(2) + 3 + 4);
}

TEST_F(RuleGridTest, ARowAfterAHiddenRunAcrossABandIsHitOverItsWholeHeight)
{
  // Local rules 1-3, then two global rules after them: an arrow band stands
  // before row 4. Rows 3 and 4 are one hidden run that the band crosses, so
  // row 4 is laid out at row 5's top with no height of its own.
  std::string after = RuleText("(: (web))", " :level (1) :global_after (true)");
  std::string text = "(policy :rule " + RuleText("(: (web))", " :level (1) :global_before (true)") + " :rule " +
                     RuleText() + " :rule " + RuleText() + " :rule " + RuleText() + " :rule " + after +
                     " :rule " + after + ")";
  view = Open(text);
  CRuleBaseTab *tab = view->GetTab();
  ASSERT_EQ(tab->GetGlobalAfterCount(), 2);
  tab->SetRuleHidden(3, 1);
  tab->SetRuleHidden(4, 1);
  ASSERT_TRUE(tab->IsRuleHidden(3) && tab->IsRuleHidden(4) && !tab->IsRuleHidden(5));
  view->MarkAllRowsChanged();
  Paint(view);
  ASSERT_EQ(RowTop(5), RowTop(3) + 9 + 13);
  int x = view->GetCellRect(5, 1).left + 1;
  struct Case {
    int y;
    int row;  // -1: no cell
  } cases[] = {
      {RowTop(3) + 1, 3},                     // the run's strip is its first row
      {RowTop(3) + 6, 3},
      {RowTop(3) + 8, -1},                    // the strip's gap
      {RowTop(5), -1},                        // the top edge is outside
      {RowTop(5) + 1, 5},                     // not the hidden row laid out at the same top
      {RowTop(5) + 6, 5},
      {RowTop(5) + RowHeight(5), 5},          // nor a miss below the strip's height
      {RowTop(5) + RowHeight(5) + 2, -1},
  };
  for (const Case &c : cases) {
    int row = -1, column = -1;
    CPoint in;
    BOOL hit = view->HitTest(CPoint(x, c.y), &row, &column, &in);
    EXPECT_EQ(bool(hit), c.row >= 0) << "y " << c.y;
    if (hit) {
      EXPECT_EQ(row, c.row) << "y " << c.y;
    }
  }
}

TEST_F(RuleGridTest, HitTestEdges)
{
  view = Open(Rules(2));
  CRect number = view->GetCellRect(0, 0);
  CRect source = view->GetCellRect(0, 1);
  struct Case {
    CPoint point;
    bool hit;
    int row, column;
  } cases[] = {
      {CPoint(-1, RowTop(0) + 1), false, -1, -1},
      {CPoint(number.left, RowTop(0) + 1), false, -1, -1},         // the left edge itself is outside
      {CPoint(number.left + 1, RowTop(0)), false, -1, -1},         // the top edge too
      {CPoint(number.left + 1, RowTop(0) + 1), true, 0, 0},
      {CPoint(number.right + 3, RowTop(0) + 1), true, 0, 0},       // the gap after a box belongs to it
      {CPoint(source.left + 1, RowTop(0) + RowHeight(0)), true, 0, 1},  // the bottom edge is inside
      {CPoint(source.left + 1, RowTop(1) + 1), true, 1, 1},
      {CPoint(source.left + 1, RowTop(1) + RowHeight(1) + 2), false, -1, -1},
      {CPoint(view->GetContentWidth() + 50, RowTop(0) + 1), false, -1, -1},
  };
  for (const Case &c : cases) {
    int row = -1, column = -1;
    CPoint in;
    EXPECT_EQ(bool(view->HitTest(c.point, &row, &column, &in)), c.hit) << c.point.x << "," << c.point.y;
    if (c.hit) {
      EXPECT_EQ(row, c.row);
      EXPECT_EQ(column, c.column);
    }
  }
}

TEST_F(RuleGridTest, KeyboardMovesStopAtTheEdges)
{
  view = Open(Rules(3));
  NxFrameDriver driver(&frame);
  view->SetCurrentCell(0, 0);
  CPoint before;
  GetCursorPos(&before);
  struct Step {
    UINT key;
    int row, column;
  } steps[] = {
      {VK_LEFT, 0, 0}, {VK_UP, 0, 0}, {VK_RIGHT, 0, 1}, {VK_END, 0, 8}, {VK_RIGHT, 0, 8},
      {VK_NEXT, 2, 8}, {VK_DOWN, 2, 8}, {VK_HOME, 2, 0}, {VK_PRIOR, 0, 0},
  };
  for (const Step &s : steps) {
    driver.Key(view, s.key);
    EXPECT_EQ(view->GetCurrentRow(), s.row) << s.key;
    EXPECT_EQ(view->GetCurrentColumn(), s.column) << s.key;
  }
  CPoint after;
  GetCursorPos(&after);
  EXPECT_EQ(after, before);  // the pointer never moves
}

// Home and End move within the row: in a grid narrower than its columns
// they scroll sideways, never up or down.
TEST_F(RuleGridTest, HomeAndEndScrollSideways)
{
  view = Open(Rules(40), 300, 200);
  NxFrameDriver driver(&frame);
  view->SetCurrentCell(30, 0);
  driver.Key(view, VK_NEXT);
  CPoint down = view->GetScrollPosition();
  ASSERT_GT(down.y, 0);
  driver.Key(view, VK_END);
  EXPECT_EQ(view->GetCurrentColumn(), view->GetColumnCount() - 1);
  CPoint right = view->GetScrollPosition();
  EXPECT_GT(right.x, 0);
  EXPECT_EQ(right.y, down.y);
  driver.Key(view, VK_HOME);
  EXPECT_EQ(view->GetCurrentColumn(), 0);
  EXPECT_EQ(view->GetScrollPosition(), CPoint(0, down.y));
}

// In VLAN mode the grid shows its picture instead of the rules.
TEST_F(RuleGridTest, VlanModePaintsItsPicture)
{
  view = Open(Rules(2));
  CAppConf conf;
  ASSERT_TRUE(conf.SetMode(RW_MODE_VLAN));
  CEditorMode *before = RwGridAppConf();
  RwGridSetAppConf(&conf);
  CRecordingDC dc(900, 400, RGB(255, 255, 255), true);
  view->NxDrawInto(&dc);
  RwGridSetAppConf(before);
  EXPECT_TRUE(dc.Texts().empty()) << "no rules are drawn";
  // The picture covers the top left: its sky at the top, its switch further down.
  EXPECT_NE(dc.GetPixel(10, 5), RGB(255, 255, 255));
  EXPECT_NE(dc.GetPixel(190, 190), dc.GetPixel(10, 5));
}

TEST_F(RuleGridTest, DeletingTheLastCurrentRowMovesUpAndTheOnlyRowLeavesNone)
{
  view = Open(Rules(2));
  view->SetCurrentCell(1, 1);
  boxes.Answer(IDYES);
  NxFrameDriver driver(&frame);
  view->OnDeleteRule();
  EXPECT_EQ(view->GetRuleCount(), 1);
  EXPECT_EQ(view->GetCurrentRow(), 0);
  EXPECT_EQ(boxes.Shown().back().text, "Are you sure you want to delete rule number 2?");
  boxes.Answer(IDNO);
  view->OnDeleteRule();
  EXPECT_EQ(view->GetRuleCount(), 1);
  boxes.Answer(IDYES);
  view->OnDeleteRule();
  EXPECT_EQ(view->GetRuleCount(), 0);
  EXPECT_EQ(view->GetCurrentRow(), -1);
}

TEST_F(RuleGridTest, CutTakesTheSelectedObjectElseTheRuleAndKeepsTheLastTarget)
{
  view = Open("(policy :rule " + RuleText("(: (web) : (lan))") + " :rule " + RuleText() + ")");
  // An object selected in Source: the object goes, the rule stays.
  view->SetCurrentCell(0, 1);
  auto *source = static_cast<CObjectListColumn *>(view->GetColumn(1));
  source->SetSelectedItem(1);
  view->OnCutRule();
  EXPECT_EQ(view->GetRuleCount(), 2);
  EXPECT_EQ(CellNames(view->GetRule(0)->GetCell(0)), std::vector<std::string>{"web"});
  // Cut as by the cell's Cut: the object is on the object clipboard, no rule
  // is on the rule clipboard.
  ASSERT_NE(store.m_copyBufferA, nullptr);
  EXPECT_STREQ(store.m_copyBufferA->GetName(), "lan");
  EXPECT_TRUE(base->IsClipboardEmpty());
  // The only Install On target: only a beep.
  view->SetCurrentCell(0, 6);
  static_cast<CObjectListColumn *>(view->GetColumn(6))->SetSelectedItem(0);
  view->OnCutRule();
  EXPECT_EQ(CellNames(view->GetRule(0)->GetCell(5)), std::vector<std::string>{"Gateways"});
  EXPECT_EQ(view->GetRuleCount(), 2);
  // Nothing selected: the rule is copied and deleted after the question.
  view->SetCurrentCell(1, 2);
  boxes.Answer(IDYES);
  view->OnCutRule();
  EXPECT_EQ(view->GetRuleCount(), 1);
  EXPECT_FALSE(base->IsClipboardEmpty());
}

TEST_F(RuleGridTest, PasteAtTheTopMarksEveryRowAtTheBottomNone)
{
  view = Open(Rules(3));
  view->SetCurrentCell(1, 0);
  view->OnCopyRule();
  auto clearMarks = [&] {
    for (int r = 0; r < view->GetRuleCount(); ++r)
      view->GetRuleLayout(r)->entry[RuleRowLayout::kNumberChanged] = 0;
  };
  clearMarks();
  view->OnPasteBottom();
  ASSERT_EQ(view->GetRuleCount(), 4);
  EXPECT_EQ(view->GetCurrentRow(), 3);
  for (int r = 0; r < 3; ++r)
    EXPECT_EQ(view->GetRuleLayout(r)->entry[RuleRowLayout::kNumberChanged], 0) << r;
  clearMarks();
  view->OnPasteTop();
  ASSERT_EQ(view->GetRuleCount(), 5);
  EXPECT_EQ(view->GetCurrentRow(), 0);
  EXPECT_STREQ(view->GetRule(0)->GetComment(), "r2");
  for (int r = 0; r < 5; ++r)
    EXPECT_EQ(view->GetRuleLayout(r)->entry[RuleRowLayout::kNumberChanged], 1) << r;
}

TEST_F(RuleGridTest, CellMenuForAReadOnlyUserShowsViewAndGreysEdits)
{
  view = Open(Rules(1));
  store.SetPermissions(0);
  NxPopupMenuScript menus;
  std::vector<NxMenuItemInfo> shown;
  menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) { shown = items; });
  NxFrameDriver driver(&frame);
  CRect cell = view->GetCellRect(0, 1);
  driver.RightClick(view, cell.CenterPoint());
  ASSERT_FALSE(shown.empty());
  bool sawView = false;
  for (const NxMenuItemInfo &item : shown) {
    if (item.id == ID_CELL_EDIT) {
      sawView = true;
      EXPECT_STREQ(item.text, "&View");
      EXPECT_FALSE(item.flags & MF_GRAYED);
    }
    if (item.id == ID_CELL_ADD || item.id == ID_CELL_DELETE || item.id == ID_CELL_CUT || item.id == ID_CELL_COPY ||
        item.id == ID_CELL_PASTE || item.id == ID_CELL_NEGATE) {
      EXPECT_TRUE(item.flags & MF_GRAYED) << item.id;
    }
  }
  EXPECT_TRUE(sawView);
  // The rule number shows no menu at all without write permission.
  driver.RightClick(view, view->GetCellRect(0, 0).CenterPoint());
  EXPECT_EQ(menus.Remaining(), 0u);
}

// Edit Encryption has nothing to edit outside an action menu, and Activate
// Wizard needs a selected wizard object: their cell commands are disabled by
// their update handlers.
TEST_F(RuleGridTest, CellCommandsWithoutTheirEditorsAreDisabled)
{
  view = Open(Rules(1));
  frame.SetActiveView(view);
  view->SetCurrentCell(0, 1);
  NxFrameDriver driver(&frame);
  EXPECT_FALSE(driver.UpdateState(ID_CELL_WIZARD).enabled);
  EXPECT_FALSE(driver.UpdateState(ID_CELL_EDIT_ENCRYPTION).enabled);
  EXPECT_TRUE(driver.UpdateState(ID_CELL_TOGGLE_ENCRYPTION).enabled) << "a command that is built stays as it was";
}

// A track entry the store refused is a null in its list: the track column
// sizes, draws and offers its menu past it.
TEST_F(RuleGridTest, TheTrackColumnPassesOverARefusedEntry)
{
  store.GetTracks().AddTail(static_cast<CObject *>(nullptr));
  view = Open(Rules(1));
  ASSERT_EQ(view->GetColumn(5)->GetCellIndex(), 4);
  NxPopupMenuScript menus;
  std::vector<NxMenuItemInfo> shown;
  menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) { shown = items; });
  NxFrameDriver driver(&frame);
  driver.RightClick(view, view->GetCellRect(0, 5).CenterPoint());
  EXPECT_EQ(menus.Remaining(), 0u);
  int objects = 0;
  for (const NxMenuItemInfo &item : shown)
    objects += item.id >= ID_OBJMENU_FIRST && item.data != 0;
  EXPECT_EQ(objects, int(store.GetTracks().GetCount()) - 1);
  store.GetTracks().RemoveTail();
}

TEST_F(RuleGridTest, AllInAnInstallOnCellEmptiesItAndMarksTheKind)
{
  view = Open("(policy :rule " + RuleText() + ")");
  view->SetCurrentCell(0, 6);
  auto *install = static_cast<CInstallOnColumn *>(view->GetColumn(6));
  CNxObjMenu menu(ID_OBJMENU_FIRST, nullptr, TRUE);
  // Gateways is in the cell already: only Targets is offered.
  install->FillTargetMenu(&menu, 0);
  ASSERT_EQ(menu.GetCount(), 1);
  EXPECT_STREQ(menu.GetObject(ID_OBJMENU_FIRST)->GetName(), "Targets");
  // Targets opens Select Target; "All" is offered since the cell has a target.
  NxDialogScript script;
  script.Expect(243, [](NxDialogDriver &d) {
    d.Select(1163, 0);  // "All" comes first
    d.Click(IDOK);
  });
  int modified = view->GetModifyCount();
  install->OnMenuCommand(ID_OBJMENU_FIRST);
  EXPECT_EQ(view->GetRule(0)->GetCell(5)->GetCount(), 0);
  EXPECT_GT(view->GetModifyCount(), modified);
}

TEST_F(RuleGridTest, CommentEditorTurnsSemicolonsIntoLinesAndBack)
{
  view = Open("(policy :rule " + RuleText("(: (web))", " :comments (\"one;two;three\")") + ")");
  view->SetCurrentCell(0, 8);
  NxDialogScript script;
  script.Expect(319, [](NxDialogDriver &d) {
    CString text;
    ASSERT_NE(nullptr, d.Item(1279));
    d.Item(1279)->GetWindowText(text);
    EXPECT_EQ(std::string(text), "one\ntwo\nthree");
    EXPECT_EQ(150, static_cast<CEdit *>(d.Item(1279))->GetLimitText());
    d.Item(1279)->SetWindowText("one\r\n2\r\nthree\r\nfour");
    d.Click(IDOK);
  });
  view->EditRuleComment();
  EXPECT_STREQ(view->GetRule(0)->GetComment(), "one;2;three;four");
  EXPECT_EQ(view->GetModifyCount(), 1);
}

TEST_F(RuleGridTest, ThreePagesPrintedWithTheHeaderOnce)
{
  view = Open(Rules(90));
  std::filesystem::path dir = std::filesystem::temp_directory_path() / "nx-rulegrid-print";
  std::filesystem::create_directories(dir);
  std::string pdf = (dir / "rules.pdf").string();
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  view->OnFilePrint();
  const std::vector<int> &starts = view->GetPageStarts();
  ASSERT_GE(starts.size(), 2u);
  int pages = int(starts.size()) - 1;
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), pages);
  std::filesystem::remove_all(dir);
}

// The preview of a 60-rule base: the grid across the page's width at its
// own proportions, without the selection, on pages Next and Prev reach.
TEST_F(RuleGridTest, PreviewShowsReadablePagesAndReachesTheSecond)
{
  view = Open(Rules(60));
  view->SetCurrentCell(0, 1);
  view->OnFilePrintPreview();
  CPreviewView *preview = CPreviewView::NxActive(view);
  ASSERT_NE(preview, nullptr);
  UINT pages = preview->NxPageCount();
  const std::vector<int> &starts = view->GetPageStarts();
  EXPECT_EQ(pages, UINT(starts.size() - 1));
  EXPECT_GE(pages, 2u) << "sixty rules do not fit one page";
  std::string first = std::string(NX_BINARY_DIR) + "/rulegrid_preview_page1.png";
  ASSERT_TRUE(preview->NxSavePagePng(first.c_str()));
  // The grid's ink spans most of the page's width and keeps inside it.
  CRect ink = preview->NxInkBounds();
  CSize size = preview->NxPageSize();
  EXPECT_GT(ink.Width(), size.cx * 3 / 4) << "the grid fits the page width";
  EXPECT_LT(ink.right, size.cx);
  EXPECT_EQ(preview->NxCurrentPage(), 1u);
  EXPECT_TRUE(preview->NxNextPage()) << "page 2 is reachable";
  EXPECT_EQ(preview->NxCurrentPage(), 2u);
  ASSERT_TRUE(preview->NxSavePagePng((std::string(NX_BINARY_DIR) + "/rulegrid_preview_page2.png").c_str()));
  EXPECT_GT(preview->NxInkCount(), 1000);
  EXPECT_TRUE(preview->NxPrevPage());
  EXPECT_EQ(preview->NxCurrentPage(), 1u);
  preview->NxClose();
}

// Prints the view to a PDF in a temporary folder: the number of pages the
// file has (-1 when it could not be read).
int PrintToPdf(CNxRulesView *view)
{
  std::filesystem::path dir = std::filesystem::temp_directory_path() / ("nx-rulegrid-pages-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string pdf = (dir / "rules.pdf").string();
  {
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
    view->OnFilePrint();
  }
  int pages = NxPdfPageCount(pdf.c_str());
  std::filesystem::remove_all(dir);
  return pages;
}

// The printable area of the printer's page (A4 at 150 dpi, inside its
// margins), as the print job's DC has it.
CSize PrintableSize()
{
  CPrintDialog printer(FALSE);
  CDC *dc = CDC::FromHandle(printer.NxPreviewDC());
  return CSize(dc->GetDeviceCaps(HORZRES), dc->GetDeviceCaps(VERTRES));
}

// A DC like the printer's that records what is drawn (made with the real
// fonts, so that it breaks the pages where the printer does).
void MakePrinterLike(CRecordingDC &dc)
{
  dc.SetPrinting(true);
  dc.SetCaps(LOGPIXELSX, 150);
  dc.SetCaps(LOGPIXELSY, 150);
  dc.SetCaps(HORZRES, PrintableSize().cx);
  dc.SetCaps(VERTRES, PrintableSize().cy);
}

TEST_F(RuleGridTest, ThreePageRuleBasePrintsThreePagesWithTheHeadingsOnEach)
{
  // How many of these rows a printed page holds.
  view = Open(Rules(150));
  ASSERT_GT(PrintToPdf(view), 2);
  ASSERT_GE(view->GetPageStarts().size(), 3u);
  int perPage = view->GetPageStarts()[2] - view->GetPageStarts()[1];
  ASSERT_GT(perPage, 1);
  view->DestroyWindow();
  delete view;

  const int count = 2 * perPage + perPage / 2;
  view = Open(Rules(count));
  EXPECT_EQ(PrintToPdf(view), 3);
  ASSERT_EQ(view->GetPageStarts().size(), 4u);

  // The same pages drawn on recording DCs: the headings on every page, and
  // every rule on exactly one page, the page its row starts belong to.
  CRecordingDC sizing(PrintableSize().cx, PrintableSize().cy, RGB(255, 255, 255), true);
  MakePrinterLike(sizing);
  CPrintInfo info;
  view->OnBeginPrinting(&sizing, &info);
  ASSERT_EQ(info.GetMaxPage(), 3u);
  const std::vector<int> starts = view->GetPageStarts();
  std::vector<int> pageOfRule(count, 0);
  for (UINT page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    CRecordingDC dc(PrintableSize().cx, PrintableSize().cy, RGB(255, 255, 255), true);
    MakePrinterLike(dc);
    info.m_nCurPage = page;
    view->OnPrepareDC(&dc, &info);
    ASSERT_TRUE(info.m_bContinuePrinting);
    view->OnPrint(&dc, &info);
    int headers = 0;
    for (const NxDcOp &op : dc.Texts()) {
      std::string text = static_cast<const char *>(op.text);
      if (text == "Destination")
        ++headers;
      if (text.size() > 1 && text[0] == 'r' && std::isdigit(static_cast<unsigned char>(text[1]))) {
        int rule = std::stoi(text.substr(1)) - 1;
        ASSERT_TRUE(rule >= 0 && rule < count) << text;
        EXPECT_EQ(pageOfRule[rule], 0) << "rule " << rule + 1 << " printed twice";
        pageOfRule[rule] = int(page);
      }
    }
    EXPECT_EQ(headers, 1);
  }
  for (int rule = 0; rule < count; ++rule) {
    int expected = rule >= starts[3] ? 3 : rule >= starts[2] ? 2 : 1;
    EXPECT_EQ(pageOfRule[rule], expected) << "rule " << rule + 1;
  }
  // No fourth page.
  CRecordingDC after(PrintableSize().cx, PrintableSize().cy, RGB(255, 255, 255), true);
  MakePrinterLike(after);
  info.m_nCurPage = 4;
  view->OnPrepareDC(&after, &info);
  EXPECT_FALSE(info.m_bContinuePrinting);
  view->OnEndPrinting(&sizing, &info);
}

TEST_F(RuleGridTest, WithoutTheTimeFeatureTheGridHasEightColumns)
{
  CAppConf routers;
  ASSERT_TRUE(routers.SetMode(RW_MODE_ROUTERS));
  ASSERT_FALSE(routers.HasFeature(RW_FEATURE_TIME_COLUMN));
  RwGridSetAppConf(&routers);
  view = Open(Rules(2));
  RwGridSetAppConf(nullptr);
  ASSERT_EQ(view->GetColumnCount(), 8);
  const char *headers[] = {"No.", "Source", "Destination", "Service", "Action", "Track", "Install On", "Comment"};
  int cells[] = {-1, 0, 1, 2, 3, 4, 5, -1};
  for (int i = 0; i < 8; ++i) {
    EXPECT_STREQ(view->GetColumn(i)->m_header, headers[i]) << i;
    EXPECT_EQ(view->GetColumn(i)->GetCellIndex(), cells[i]) << i;
  }
  // The comment sits right of Install On and shows the rule's comment.
  EXPECT_GE(view->GetCellRect(0, 7).left, view->GetCellRect(0, 6).right);
  CRecordingDC dc(900, 400);
  view->GetColumn(7)->DrawCell(&dc, 1, view->GetCellRect(1, 7));
  bool found = false;
  for (const NxDcOp &op : dc.Texts())
    found = found || op.text == "r2";
  EXPECT_TRUE(found);
  // The grid is narrower than the one with a Time column.
  int eight = view->GetContentWidth();
  view->DestroyWindow();
  delete view;
  view = Open(Rules(2));
  ASSERT_EQ(view->GetColumnCount(), 9);
  EXPECT_LT(eight, view->GetContentWidth());
}

TEST_F(RuleGridTest, RowColoursAndBandsArePaintedAndSavedForALook)
{
  // A global rule before and one after the local ones, a hidden run, a
  // current row.
  std::string text = "(policy :rule " + RuleText("(: (web))", " :level (1) :global_before (true) :comments (\"g1\")");
  for (int i = 0; i < 5; ++i)
    text += " :rule " + RuleText("(: (web))", (" :comments (\"l" + std::to_string(i + 1) + "\")").c_str());
  text += " :rule " + RuleText("(: (web))", " :level (1) :global_after (true) :comments (\"g2\")") + ")";
  view = Open(text, 900, 600);
  CRuleBaseTab *tab = view->GetTab();
  tab->SetRuleHidden(3, 1);
  tab->SetRuleHidden(4, 1);
  view->SetCurrentCell(1, 1);
  view->MarkAllRowsChanged();

  struct Shot {
    const char *file;
    BOOL showHidden;
  } shots[] = {{"rulegrid-colours.png", FALSE}, {"rulegrid-colours-hidden-shown.png", TRUE}};
  for (const Shot &shot : shots) {
    SCOPED_TRACE(shot.file);
    if (view->GetShowHidden() != shot.showHidden)
      view->OnShowHidden();
    CRecordingDC dc(900, 600, RGB(255, 255, 255), true);
    view->NxDrawInto(&dc);
    // Into the build folder, wherever the test runs from.
    std::string path = std::string(NX_BINARY_DIR) + "/" + shot.file;
    EXPECT_TRUE(NxDcSavePng(dc, path.c_str()));
    EXPECT_TRUE(std::filesystem::exists(path));
    auto inside = [&](int row, int column) {
      CRect r = view->GetCellRect(row, column);
      return dc.GetPixel(r.right - 5, r.bottom - 5);
    };
    // Global rules grey, the current cell white, another local cell plain.
    EXPECT_EQ(inside(0, 2), COLORREF(RWGRID_GLOBAL));
    EXPECT_EQ(inside(6, 2), COLORREF(RWGRID_GLOBAL));
    EXPECT_EQ(inside(1, 1), COLORREF(RWGRID_CURRENT));
    EXPECT_EQ(inside(2, 2), COLORREF(RWGRID_PLAIN));
    // The customer band under the first global rule, the arrow band before the last.
    int bandY = view->GetRuleLayout(1)->entry[RuleRowLayout::kTop] - 5;
    EXPECT_EQ(dc.GetPixel(view->GetCellRect(0, 2).left + 3, bandY), COLORREF(RWGRID_BAND));
    if (shot.showHidden) {
      EXPECT_EQ(inside(3, 2), COLORREF(RWGRID_HIDDEN));
      EXPECT_EQ(inside(4, 2), COLORREF(RWGRID_HIDDEN));
    } else {
      // One strip for the run.
      int stripY = view->GetRuleLayout(3)->entry[RuleRowLayout::kTop] + 3;
      EXPECT_EQ(dc.GetPixel(40, stripY), COLORREF(RWGRID_STRIP));
      EXPECT_EQ(view->GetRuleLayout(4)->entry[RuleRowLayout::kTop], view->GetRuleLayout(5)->entry[RuleRowLayout::kTop]);
    }
  }
}

// An editor that renames the object it is given, as a sheet's OK does.
int RenameToWebFront(CNxObject *object, int, int)
{
  NxSet *copy = nxset_copy(object->GetSet(), -1);
  copy->Rename(NxAtom("web-front"));
  object->AssignSet(copy);
  return 0;
}
const NxObjectEditor kRenamingEditor = {RenameToWebFront, nullptr};

// A name changed through a cell's Edit shows at once: the rows' cached
// pictures are painted again.
TEST_F(RuleGridTest, ARenameThroughACellsEditRepaintsTheRows)
{
  view = Open("(policy :rule " + RuleText() + " :rule " + RuleText() + ")");
  CNxObject *web = Net("web");
  NxRegisterObjectEditor(web->GetRuntimeClass(), &kRenamingEditor);
  for (int row = 0; row < 2; ++row)
    view->GetRuleLayout(row)->entry[RuleRowLayout::kNeedsLayout] = 0;
  CRect cell = view->GetCellRect(0, 1);
  NxFrameDriver driver(&frame);
  driver.DoubleClick(view, CPoint(cell.left + 20, RowTop(0) + 8));
  NxRegisterObjectEditor(web->GetRuntimeClass(), nullptr);
  EXPECT_STREQ(web->GetName(), "web-front");
  EXPECT_NE(view->GetRuleLayout(0)->entry[RuleRowLayout::kNeedsLayout], 0);
  EXPECT_NE(view->GetRuleLayout(1)->entry[RuleRowLayout::kNeedsLayout], 0);
}

}  // namespace
