// The editor started on a copy of the bundled policy: the security tab's
// grids show the document's selected rule base, follow its selection, and an
// edit in the grid goes through the document to the saved file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/qt/cdc.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulebase.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/appconf.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

class EditorGrid : public AppFixture {
protected:
  CNxRulesView *SecurityView() { return dynamic_cast<CNxRulesView *>(app->m_securityRuleView); }
  CNxRulesView *AdtrView() { return dynamic_cast<CNxRulesView *>(app->m_adtrRuleView); }
  // The header captions and every text the view's columns draw into the
  // cells of its rows (what goes into each row's cached picture).
  static std::vector<std::string> PaintedTexts(CNxRulesView *view)
  {
    std::vector<std::string> texts;
    CRecordingDC dc(1400, 900);
    for (int column = 0; column < view->GetColumnCount(); ++column) {
      texts.emplace_back(static_cast<const char *>(view->GetColumn(column)->m_header));
      for (int row = 0; row < view->GetRuleCount(); ++row)
        view->GetColumn(column)->DrawCell(&dc, row, view->GetCellRect(row, column));
    }
    for (const NxDcOp &op : dc.Texts())
      texts.emplace_back(static_cast<const char *>(op.text));
    return texts;
  }
  static bool Has(const std::vector<std::string> &texts, const std::string &text)
  {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }
  static bool HasPart(const std::vector<std::string> &texts, const std::string &part)
  {
    for (const std::string &t : texts)
      if (t.find(part) != std::string::npos)
        return true;
    return false;
  }
  std::string ReadPolicyFile(const char *name)
  {
    std::ifstream in(policy + "/" + name);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }
};

TEST_F(EditorGrid, SecurityTabShowsTheBundledRules)
{
  ASSERT_TRUE(StartLocal());
  CNxRulesDoc *doc = app->GetRulesDoc();
  CNxRulesView *view = SecurityView();
  ASSERT_NE(view, nullptr);
  ASSERT_NE(doc->GetSelectedRuleBase(0), nullptr);
  EXPECT_EQ(view->GetRuleBase(), doc->GetSelectedRuleBase(0));
  // Both security tabs show the same rule base, each its own tab of it.
  ASSERT_NE(AdtrView(), nullptr);
  EXPECT_EQ(AdtrView()->GetRuleBase(), doc->GetSelectedRuleBase(0));
  // The program's mode reaches the grid: the standard mode has the time column.
  EXPECT_EQ(RwGridAppConf(), &app->GetAppConf());
  EXPECT_EQ(view->GetColumnCount(), 9);

  ASSERT_EQ(view->GetRuleCount(), 3);
  EXPECT_EQ(view->GetCurrentRow(), 0);
  EXPECT_GE(view->GetCurrentColumn(), 0) << "the first cell is current at start-up";
  // Painted on screen: the three rows are laid out one under the other
  // and the scroll extent covers them.
  CDC screen;
  ASSERT_TRUE(NxCreateImageDC(screen, 1200, 800, RGB(255, 255, 255)));
  view->NxDrawInto(&screen);
  int bottom = 0;
  for (int row = 0; row < 3; ++row) {
    CRect r = view->GetRowRect(row);
    EXPECT_GT(r.Height(), 0) << row;
    EXPECT_GE(r.top, bottom) << row;
    bottom = r.bottom;
  }
  EXPECT_GE(view->GetContentExtent().cy, bottom);
  std::vector<std::string> texts = PaintedTexts(view);
  for (const char *text : {"Source", "Destination", "corp-lan", "dmz-servers", "https", "smtp",
                           "Staff browse the web", "Public services in the DMZ", "Everything else is dropped"})
    EXPECT_TRUE(Has(texts, text)) << text;
  for (int row = 0; row < 3; ++row)
    EXPECT_TRUE(Has(texts, std::to_string(row + 1))) << "row number " << row + 1;
}

TEST_F(EditorGrid, ViewsFollowTheDocumentsSelection)
{
  ASSERT_TRUE(StartLocal());
  CNxRulesDoc *doc = app->GetRulesDoc();
  CNxRulesView *view = SecurityView();
  ASSERT_NE(view, nullptr);
  CRuleBase *first = doc->GetSelected(0);
  CRuleBase *empty = CNxRulesDoc::NewRuleBase(0, "Empty");
  ASSERT_NE(empty, nullptr);
  CRuleBase *copy = doc->CopyRuleBase(first, "Copied");
  ASSERT_NE(copy, nullptr);

  doc->SelectRuleBase(copy, 0, 1);
  EXPECT_EQ(view->GetRuleBase(), copy);
  EXPECT_EQ(AdtrView()->GetRuleBase(), copy);
  EXPECT_EQ(view->GetRuleCount(), 3);
  EXPECT_TRUE(Has(PaintedTexts(view), "Everything else is dropped"));

  // A rule base without rules: no current row, nothing of the old one painted.
  doc->SelectRuleBase(empty, 0, 1);
  EXPECT_EQ(view->GetRuleBase(), empty);
  EXPECT_EQ(view->GetRuleCount(), 0);
  EXPECT_EQ(view->GetCurrentRow(), -1);
  EXPECT_FALSE(Has(PaintedTexts(view), "Everything else is dropped"));

  // Another kind's selection leaves the security grids alone.
  view->OnRuleBaseSelected(1);
  EXPECT_EQ(view->GetRuleBase(), empty);

  doc->SelectRuleBase(first, 0, 1);
  EXPECT_EQ(view->GetRuleBase(), first);
  EXPECT_EQ(view->GetCurrentRow(), 0);
  // The document moves the current row of every view.
  doc->SetCurrentRowInViews(2);
  EXPECT_EQ(view->GetCurrentRow(), 2);
  EXPECT_EQ(AdtrView()->GetCurrentRow(), -1) << "the address-translation tab has no rules";
  doc->SetCurrentRowInViews(-5);
  EXPECT_EQ(view->GetCurrentRow(), -1);
  delete empty;
}

TEST_F(EditorGrid, AnEditMarksTheDocumentAndSaveKeepsIt)
{
  ASSERT_TRUE(StartLocal());
  CNxRulesDoc *doc = app->GetRulesDoc();
  CNxRulesView *view = SecurityView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetRuleCount(), 3);
  EXPECT_FALSE(doc->IsModified());

  view->SetCurrentCell(1, view->GetColumnCount() - 1);
  {
    NxDialogScript script;
    script.Expect(319, [](NxDialogDriver &d) {
      d.Item(1279)->SetWindowText("Public services\r\nreviewed");
      d.Click(IDOK);
    });
    view->EditRuleComment();
  }
  EXPECT_EQ(doc->GetModifiedFlag(0), 1);
  EXPECT_TRUE(doc->IsModified());
  EXPECT_TRUE(HasPart(PaintedTexts(view), "reviewed"));

  ASSERT_TRUE(doc->OnSaveDocument(nullptr));
  EXPECT_FALSE(doc->IsModified());
  std::string saved = ReadPolicyFile("rules.nxs");
  EXPECT_NE(saved.find("Public services;reviewed"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("Public services in the DMZ"), std::string::npos);

  // A new start reads the edit back into the grid.
  app.reset();
  ASSERT_TRUE(StartLocal());
  view = SecurityView();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(view->GetRuleCount(), 3);
  EXPECT_STREQ(view->GetRule(1)->GetComment(), "Public services;reviewed");
  std::vector<std::string> texts = PaintedTexts(view);
  EXPECT_TRUE(HasPart(texts, "reviewed"));
  EXPECT_FALSE(HasPart(texts, "in the DMZ"));
}

// View > Mask > Show Hidden shows a hidden rule in its blue mark with the
// texts of its cells readable on it: the blue "Any" (blue on blue could not
// be read) and the black comment come out light there. Made current, the
// rule's light mark keeps the blue "Any".
TEST_F(EditorGrid, AHiddenRuleUnderShowHiddenIsMarkedAndItsTextsRead)
{
  ASSERT_TRUE(StartLocal());
  CNxRulesView *view = SecurityView();
  ASSERT_NE(view, nullptr);
  NxUiDriver ui(app->GetMainFrame());
  ASSERT_TRUE(ui.PickMenu(ID_RULE_SHOW_HIDDEN));
  auto paint = [view](CDC &dc) {
    ASSERT_TRUE(NxCreateImageDC(dc, 1600, 600, RGB(255, 255, 255)));
    view->NxDrawInto(&dc);
  };
  // The last rule drops everything: "Any" in Source, Destination and
  // Service, then its comment. Not current, not hidden: a plain row.
  const int row = 2;
  const int columns[] = {1, 2, 3, view->GetColumnCount() - 1};
  ASSERT_EQ(view->GetCurrentRow(), 0);
  CDC plain;
  paint(plain);
  // Its number clicked, then Hide Rule: hidden, and no row is current.
  ui.Click(view, view->GetCellRect(row, 0).CenterPoint());
  ASSERT_EQ(view->GetCurrentRow(), row);
  ASSERT_TRUE(ui.PickMenu(ID_RULE_HIDE));
  ASSERT_TRUE(view->GetTab()->IsRuleHidden(row));
  ASSERT_EQ(view->GetCurrentRow(), -1);
  CDC hidden;
  paint(hidden);
  // Clicked again: hidden and current.
  ui.Click(view, view->GetCellRect(row, 0).CenterPoint());
  ASSERT_EQ(view->GetCurrentRow(), row);
  CDC current;
  paint(current);

  // The texts' ink: where the plain row shows the blue "Any" or the black comment.
  auto isBlue = [](COLORREF c) { return GetBValue(c) > 160 && GetRValue(c) < 100 && GetGValue(c) < 100; };
  auto isBlack = [](COLORREF c) { return GetBValue(c) < 100 && GetRValue(c) < 100 && GetGValue(c) < 100; };
  // Far lighter than the mark, whose red and green are 0.
  auto isLight = [](COLORREF c) { return GetRValue(c) > 100 && GetGValue(c) > 100; };
  for (int column : columns) {
    SCOPED_TRACE(column);
    bool comment = column == columns[3];
    CRect cell = view->GetCellRect(row, column);
    cell.DeflateRect(4, 3);
    int ink = 0, lightOnMark = 0, blueOnCurrent = 0, mark = 0;
    for (int y = cell.top; y < cell.bottom; ++y)
      for (int x = cell.left; x < cell.right; ++x) {
        mark += hidden.GetPixel(x, y) == COLORREF(RWGRID_HIDDEN);
        if (!(comment ? isBlack : isBlue)(plain.GetPixel(x, y)))
          continue;
        ++ink;
        lightOnMark += isLight(hidden.GetPixel(x, y));
        // Blended with the cyan at its edges, the blue keeps little red.
        COLORREF onCurrent = current.GetPixel(x, y);
        blueOnCurrent += GetBValue(onCurrent) > 160 && GetRValue(onCurrent) < 100;
      }
    ASSERT_GT(ink, 20) << "the plain row shows text";
    EXPECT_GT(mark, cell.Width() * cell.Height() / 2) << "the hidden rule keeps its mark";
    EXPECT_GT(lightOnMark, ink * 9 / 10) << "the text reads on the mark";
    if (!comment) {
      EXPECT_GT(blueOnCurrent, ink * 9 / 10) << "on the current row's light mark \"Any\" stays blue";
    }
  }
}

// A picker whose New menu offers no kind of object shows New greyed instead
// of a button that opens an empty menu: the address translation's cells,
// on a rule added at the bottom of its tab. The security grid's Destination
// still offers New.
TEST_F(EditorGrid, APickerWhoseNewOffersNoKindOfObjectGreysNew)
{
  ASSERT_TRUE(StartLocal());
  ShowMainFrame();
  CMainTabView *tabs = GetMainTabView();
  ASSERT_NE(tabs, nullptr);
  NxUiDriver(tabs).ClickTab(1, 1);
  NxUiDriver::Settle();
  ASSERT_NE(AdtrView(), nullptr);
  ASSERT_TRUE(AdtrView()->IsWindowVisible());
  ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_RULE_ADD_BOTTOM));
  ASSERT_EQ(AdtrView()->GetRuleCount(), 1);
  const struct {
    const char *cell;
    int tab, column;
    bool offersNew;
  } cells[] = {{"original Source", 1, 1, false},
               {"translated Source", 1, 4, false},
               {"security Destination", 0, 2, true}};
  for (const auto &c : cells) {
    SCOPED_TRACE(c.cell);
    NxUiDriver(tabs).ClickTab(1, c.tab);
    NxUiDriver::Settle();
    CNxRulesView *view = c.tab ? AdtrView() : SecurityView();
    bool opened = false, newEnabled = false;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      opened = true;
      newEnabled = d.Item(IDC_ADDOBJ_NEW)->IsWindowEnabled();
      d.Click(IDCANCEL);
    });
    NxPopupMenuScript menus;
    menus.Pick(ID_CELL_ADD);
    NxFrameDriver(app->GetMainFrame()).RightClick(view, view->GetCellRect(0, c.column).CenterPoint());
    EXPECT_EQ(menus.Remaining(), 0u) << "the cell menu did not open";
    ASSERT_TRUE(opened) << "the picker did not open";
    EXPECT_EQ(newEnabled, c.offersNew);
  }
}

}  // namespace
