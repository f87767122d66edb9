// Ctrl+P in the status viewer as a person presses it, against the test
// server: the details list prints its titles and rows, the icon view its
// tiles, each whole inside the page, on as many pages as they take; the
// Print dialog names no command this program lacks.
#include "appfixture.h"

#include <set>

#include "platform/qt/print.h"
#include "platform/test/dialogscript.h"
#include "platform/test/pdfimages.h"
#include "platform/test/uidriver.h"
#include "tests/support/printedpages.h"

namespace {

class NodeboardPrintTest : public AppTest {
protected:
  void SetUp() override
  {
    AppTest::SetUp();
    // Modules enough for more than one printed page in either view.
    std::string error;
    ASSERT_TRUE(nxtest::GenerateModules(260, dbDir, error)) << error;
    ASSERT_EQ(0u, server.Command("database " + dbDir).find("ok "));
    ASSERT_EQ("ok", server.Command("statusfile " + dbDir + "/candidates.nxs"));
    ASSERT_TRUE(app->InitInstance());
    settle();
    NxSetPrintRecording(true);
  }
  void TearDown() override
  {
    NxSetPrintRecording(false);
    AppTest::TearDown();
  }
  CSsView *view() { return app->m_view; }
  // Ctrl+P, the dialog's page line read, Print into pdf.
  void PressCtrlPInto(NxUiDriver &person, const std::string &pdf, CString *pageLine)
  {
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
      *pageLine = dlg.Text(NX_IDC_PRINT_SETTINGS);
      dlg.PrintTo(pdf.c_str());
    });
    person.Key('P', MK_CONTROL);
    person.Settle();
  }
  // The texts every printed page drew, each checked to lie inside the page.
  std::vector<NxDcOp> PrintedTexts()
  {
    const CRect area = NxPrintableArea(NxGetPageSetup());
    std::vector<NxDcOp> texts;
    for (const std::vector<NxDcOp> &page : NxPrintedPages())
      for (const NxDcOp &op : page) {
        if (op.kind != NxDcOp::kText || op.text.IsEmpty())
          continue;
        EXPECT_GE(op.device.left, 0) << op.text.GetString();
        EXPECT_LE(op.device.right, area.Width()) << op.text.GetString() << " runs past the page's right edge";
        EXPECT_LE(op.device.bottom, area.Height()) << op.text.GetString();
        texts.push_back(op);
      }
    return texts;
  }
};

// The details list, the view the program starts in: its rows on paper, each
// module's name and address whole; the dialog tells the paper without
// sending the person to a Print Setup this program does not have.
TEST_F(NodeboardPrintTest, CtrlPFromTheDetailsListPrintsItsRowsWhole)
{
  frame()->MoveWindow(0, 0, 1000, 700);
  NxUiDriver person(frame());
  person.Settle();
  ASSERT_TRUE(view()->IsDetailsMode());
  CSsStatusListCtrl &list = view()->List();
  const int rows = list.GetItemCount();
  ASSERT_GT(rows, 250);
  person.ClickRow(1, 0);
  std::string pdf = dbDir + "/details.pdf";
  CString pageLine;
  PressCtrlPInto(person, pdf, &pageLine);
  EXPECT_STREQ("A4 (210 x 297 mm), portrait", pageLine.GetString()) << "the page line names only what the program offers";

  EXPECT_GE(NxPrintedPages().size(), 2u) << "the rows go on to a second page";
  nxtest::ExpectInkInsideMargins(pdf, NxGetPageSetup(), NxPrintedPages().size());
  std::multiset<std::string> printed;
  for (const NxDcOp &op : PrintedTexts()) {
    EXPECT_EQ(std::string::npos, std::string(op.text.GetString()).find("...")) << op.text.GetString();
    printed.insert(op.text.GetString());
  }
  for (int row = 0; row < rows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(1u, printed.count(list.GetItemText(row, 0).GetString())) << "the module's name";
    EXPECT_GE(printed.count(list.GetItemText(row, 1).GetString()), 1u) << "its address";
  }
  // The column titles head the page.
  for (const char *title : {"Name", "IP Address"})
    EXPECT_GE(printed.count(title), NxPrintedPages().size()) << title;
}

// The icon view of a window wider than the paper: every tile on paper, none
// cut at the page's right edge, the rows going on to further pages.
TEST_F(NodeboardPrintTest, CtrlPFromTheIconViewPrintsEveryTileWhole)
{
  frame()->MoveWindow(0, 0, 12 * CSsView::kTileWidth + 40, 700);
  NxUiDriver person(frame());
  ASSERT_TRUE(person.PickMenu(ID_NB_ICONS_VIEW));
  person.Settle();
  ASSERT_FALSE(view()->IsDetailsMode());
  ASSERT_GE(view()->TilesPerRow(), 12);
  CSsModuleTable &table = app->m_doc->Table();
  const int tiles = table.DisplayCount();
  ASSERT_GT(tiles, 250);
  std::string pdf = dbDir + "/icons.pdf";
  CString pageLine;
  PressCtrlPInto(person, pdf, &pageLine);
  EXPECT_EQ(std::string::npos, std::string(pageLine.GetString()).find("Print Setup")) << pageLine.GetString();

  EXPECT_GE(NxPrintedPages().size(), 2u) << "the tiles go on to a second page";
  nxtest::ExpectInkInsideMargins(pdf, NxGetPageSetup(), NxPrintedPages().size());
  std::multiset<std::string> printed;
  for (const NxDcOp &op : PrintedTexts())
    printed.insert(op.text.GetString());
  for (int i = 0; i < tiles; ++i) {
    std::vector<CSsTileEntry> lines;
    table.TileData(i, lines);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(1u, printed.count(lines[0].text.GetString())) << "tile " << i << " " << lines[0].text.GetString();
  }
}

}  // namespace
