// Ctrl+P in the status viewer as a person presses it, against the test
// server: the details list prints its titles and rows at the size the
// screen shows them, in strips of its columns where it is wider than the
// paper, the icon view its tiles, each whole inside the page, on as many
// pages as they take; the Print dialog names no command this program lacks
// and changes the paper's orientation itself.
#include "appfixture.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <set>

#include "platform/qt/heldwait.h"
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
  int PrinterDpi()
  {
    CPrintDialog printer(FALSE);
    return CDC::FromHandle(printer.NxPreviewDC())->GetDeviceCaps(LOGPIXELSX);
  }
  // The pages that print a module's name: one for each strip of columns.
  size_t PagesNaming(const CString &name)
  {
    size_t pages = 0;
    for (const std::vector<NxDcOp> &page : NxPrintedPages())
      pages += std::any_of(page.begin(), page.end(),
                           [&](const NxDcOp &op) { return op.kind == NxDcOp::kText && op.text == name; });
    return pages;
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
  // The name heads each strip of the module's row, its address prints once.
  const size_t strips = PagesNaming(list.GetItemText(0, 0));
  ASSERT_GE(strips, 1u);
  for (int row = 0; row < rows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(strips, printed.count(list.GetItemText(row, 0).GetString())) << "the module's name";
    EXPECT_GE(printed.count(list.GetItemText(row, 1).GetString()), 1u) << "its address";
  }
  // The name's title heads every page, the address's the first strip of each set of rows.
  EXPECT_GE(printed.count("Name"), NxPrintedPages().size());
  EXPECT_GE(printed.count("IP Address"), NxPrintedPages().size() / strips);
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

// The details list with every product's columns, far wider than the paper:
// every text prints at least at the size the screen shows it, the columns
// go on in strips, each headed by the modules' names, the strips of one
// set of rows following each other; every title and every row is on paper.
TEST_F(NodeboardPrintTest, AListWiderThanThePaperPrintsAtTheScreensSizeInStrips)
{
  frame()->MoveWindow(0, 0, 1000, 700);
  NxUiDriver person(frame());
  person.Settle();
  ASSERT_TRUE(view()->IsDetailsMode());
  // Every product's columns shown, as the product commands expand them.
  for (UINT product : {ID_NB_NX_DETAILS, ID_NB_QD_DETAILS, ID_NB_COMPRESSION_DETAILS, ID_NB_HA_DETAILS}) {
    NxUiDriver::MenuState state = person.MenuShows(product);
    if (state.enabled && !state.checked) {
      ASSERT_TRUE(person.PickMenu(product));
      EXPECT_TRUE(person.MenuShows(product).checked);
    }
  }
  person.Settle();
  CSsStatusListCtrl &list = view()->List();
  const int rows = list.GetItemCount();
  ASSERT_GT(rows, 250);
  int width = 0;
  for (int c = 0; c < list.GetColumnCount(); ++c)
    width += list.GetColumnWidth(c);
  const CRect area = NxPrintableArea(NxGetPageSetup());
  const int dpi = PrinterDpi();
  ASSERT_GT(int64_t(width) * dpi, 2 * int64_t(area.Width()) * 96) << "the list is more than two pages wide";

  std::string pdf = dbDir + "/wide.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) { dlg.PrintTo(pdf.c_str()); });
  person.Key('P', MK_CONTROL);
  person.Settle();
  ASSERT_EQ(0u, script.Remaining());
  const size_t pages = NxPrintedPages().size();
  nxtest::ExpectInkInsideMargins(pdf, NxGetPageSetup(), pages);

  int texts = 0;
  std::multiset<std::string> printed;
  for (const std::vector<NxDcOp> &page : NxPrintedPages())
    for (const NxDcOp &op : page) {
      if (op.kind != NxDcOp::kText || op.text.IsEmpty() || op.device.right <= 0 || op.device.left >= area.Width())
        continue;
      ++texts;
      printed.insert(op.text.GetString());
      EXPECT_GE(op.device.Height() * 96 + 96, op.rect.Height() * dpi)
          << op.text.GetString() << ": " << op.device.Height() << " dots for " << op.rect.Height() << " pixels";
    }
  EXPECT_GT(texts, 1000);
  // The strips side by side hold the whole list at the screen's size.
  const size_t strips = PagesNaming(list.GetItemText(0, 0));
  EXPECT_GE(int64_t(strips) * area.Width() * 96, int64_t(width) * dpi) << strips << " strips";
  ASSERT_GE(strips, 3u);
  ASSERT_EQ(0u, pages % strips) << pages << " pages";
  EXPECT_GE(pages / strips, 2u) << "the rows go on to further pages";
  // Each row's name on every strip of its page, and on the same pages.
  for (int row = 0; row < rows; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(strips, PagesNaming(list.GetItemText(row, 0))) << list.GetItemText(row, 0).GetString();
    EXPECT_EQ(strips, printed.count(list.GetItemText(row, 0).GetString()));
  }
  // Every column's title heads a page.
  for (int c = 0; c < list.GetColumnCount(); ++c) {
    char title[256] = "";
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = int(sizeof title);
    list.GetColumn(c, &column);
    if (!title[0])
      continue;
    EXPECT_GE(printed.count(title), pages / strips) << title;
  }
}

// Landscape paper and every product's columns, as a person sets them: the
// strips share the columns out, so that no sheet holds one column alone
// beside the modules' names (the last column, "Priority", had every third
// sheet to itself), and each still has the names at its left.
TEST_F(NodeboardPrintTest, ALandscapeListLeavesNoColumnAloneOnASheet)
{
  struct PutBack {
    NxPageSetup setup = NxGetPageSetup();
    ~PutBack() { NxSetPageSetup(setup); }
  } putBack;
  frame()->MoveWindow(0, 0, 1000, 700);
  NxUiDriver person(frame());
  person.Settle();
  ASSERT_TRUE(view()->IsDetailsMode());
  for (UINT product : {ID_NB_NX_DETAILS, ID_NB_QD_DETAILS, ID_NB_COMPRESSION_DETAILS, ID_NB_HA_DETAILS}) {
    NxUiDriver::MenuState state = person.MenuShows(product);
    if (state.enabled && !state.checked) {
      ASSERT_TRUE(person.PickMenu(product));
    }
  }
  person.Settle();
  CSsStatusListCtrl &list = view()->List();
  std::set<std::string> titles;
  for (int c = 1; c < list.GetColumnCount(); ++c) {
    char title[256] = "";
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = int(sizeof title);
    list.GetColumn(c, &column);
    if (title[0])
      titles.insert(title);
  }
  ASSERT_EQ(1u, titles.count("Priority"));

  std::string pdf = dbDir + "/landscape-wide.pdf";
  NxDialogScript script;
  script
      .Expect(NX_IDD_PRINT,
              [&](NxDialogDriver &dlg) {
                NxUiDriver(dlg.Window()).Click(NX_IDC_PRINT_CHANGE);
                dlg.PrintTo(pdf.c_str());
              })
      .Expect(NX_IDD_PRINTSETUP, [](NxDialogDriver &setup) {
        setup.Click(NX_IDC_SETUP_LANDSCAPE);
        setup.Click(IDOK);
      });
  person.Key('P', MK_CONTROL);
  person.Settle();
  ASSERT_EQ(0u, script.Remaining());
  ASSERT_TRUE(NxGetPageSetup().landscape);
  const size_t strips = PagesNaming(list.GetItemText(0, 0));
  ASSERT_GE(strips, 2u) << "the list is wider than the landscape paper";
  const std::string name = list.GetItemText(0, 0).GetString();
  // The column titles each sheet of the first rows heads, the names' aside.
  for (size_t page = 0; page < strips; ++page) {
    SCOPED_TRACE("sheet " + std::to_string(page + 1));
    const std::vector<NxDcOp> &ops = NxPrintedPages()[page];
    int firstRow = INT_MAX;
    for (const NxDcOp &op : ops)
      if (op.kind == NxDcOp::kText && op.text.GetString() == name)
        firstRow = std::min(firstRow, int(op.rect.top));
    ASSERT_NE(INT_MAX, firstRow) << "the names head every sheet";
    std::set<std::string> headed;
    for (const NxDcOp &op : ops)
      if (op.kind == NxDcOp::kText && op.rect.top >= CSsGroupHeader::kHeight && op.rect.top < firstRow &&
          titles.count(op.text.GetString()))
        headed.insert(op.text.GetString());
    EXPECT_TRUE(ops.end() != std::find_if(ops.begin(), ops.end(), [&](const NxDcOp &op) {
                  return op.kind == NxDcOp::kText && op.text == "Name" && op.rect.top < firstRow;
                })) << "the names' title";
    std::string shown;
    for (const std::string &t : headed)
      shown += " \"" + t + "\"";
    EXPECT_GE(headed.size(), 2u) << "the columns on the sheet:" << shown;
  }
}

// Pages typed past the last one the list prints: no file of blank sheets,
// and a box says how many sheets the printout has; the dialog does not
// know them yet, the view counts them as the job begins.
TEST_F(NodeboardPrintTest, PagesPastTheListsLastPagePrintNothingAndSaySo)
{
  frame()->MoveWindow(0, 0, 1000, 700);
  NxUiDriver person(frame());
  person.Settle();
  CString pageLine;
  PressCtrlPInto(person, dbDir + "/all.pdf", &pageLine);
  const size_t sheets = NxPrintedPages().size();
  ASSERT_GE(sheets, 2u);
  const std::string pdf = dbDir + "/past.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
    dlg.Click(NX_IDC_PRINT_PAGES);
    dlg.Type(NX_IDC_PRINT_FROM, std::to_string(sheets + 1).c_str());
    dlg.Type(NX_IDC_PRINT_TO, std::to_string(sheets + 2).c_str());
    dlg.Type(NX_IDC_PRINT_FILE, pdf.c_str());
    dlg.Click(IDOK);
  });
  boxes.Answer(IDOK);
  const size_t before = boxes.Shown().size();
  person.Key('P', MK_CONTROL);
  person.Settle();
  ASSERT_EQ(0u, script.Remaining());
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "a file of blank sheets";
  ASSERT_EQ(before + 1, boxes.Shown().size());
  EXPECT_EQ("There is no page " + std::to_string(sheets + 1) + ": the printout has " + std::to_string(sheets) +
                " pages. Nothing was printed.",
            boxes.Shown().back().text);
  EXPECT_EQ(MB_ICONEXCLAMATION, boxes.Shown().back().icon());
}

// The program has no Print Setup: the Print dialog's Page Setup turns the page
// to landscape for this job and the later ones, and the pages come out of
// the printer landscape.
TEST_F(NodeboardPrintTest, LandscapeIsChosenInThePrintDialog)
{
  struct PutBack {
    NxPageSetup setup = NxGetPageSetup();
    ~PutBack() { NxSetPageSetup(setup); }
  } putBack;
  ASSERT_FALSE(NxGetPageSetup().landscape);
  frame()->MoveWindow(0, 0, 1000, 700);
  NxUiDriver person(frame());
  person.Settle();
  std::string pdf = dbDir + "/landscape.pdf";
  NxDialogScript script;
  script
      .Expect(NX_IDD_PRINT,
              [&](NxDialogDriver &dlg) {
                EXPECT_STREQ("A4 (210 x 297 mm), portrait", dlg.Text(NX_IDC_PRINT_SETTINGS).GetString());
                NxUiDriver(dlg.Window()).Click(NX_IDC_PRINT_CHANGE);
                EXPECT_STREQ("A4 (210 x 297 mm), landscape", dlg.Text(NX_IDC_PRINT_SETTINGS).GetString());
                dlg.PrintTo(pdf.c_str());
              })
      .Expect(NX_IDD_PRINTSETUP, [](NxDialogDriver &setup) {
        EXPECT_EQ(BST_CHECKED, setup.Check(NX_IDC_SETUP_PORTRAIT));
        setup.Click(NX_IDC_SETUP_LANDSCAPE);
        setup.Click(IDOK);
      });
  person.Key('P', MK_CONTROL);
  person.Settle();
  ASSERT_EQ(0u, script.Remaining());
  ASSERT_TRUE(NxGetPageSetup().landscape);
  const size_t pages = NxPrintedPages().size();
  ASSERT_GE(pages, 1u);
  std::vector<NxPdfImage> images;
  std::string why;
  ASSERT_TRUE(NxReadPdfImages(pdf, &images, &why)) << why;
  ASSERT_EQ(pages, images.size());
  for (const NxPdfImage &page : images)
    EXPECT_GT(page.width, page.height) << "a landscape sheet";
  nxtest::ExpectInkInsideMargins(pdf, NxGetPageSetup(), pages);

  // The next Ctrl+P prints on the same paper.
  NxDialogScript again;
  again.Expect(NX_IDD_PRINT, [](NxDialogDriver &dlg) {
    EXPECT_STREQ("A4 (210 x 297 mm), landscape", dlg.Text(NX_IDC_PRINT_SETTINGS).GetString());
    dlg.Click(IDCANCEL);
  });
  person.Key('P', MK_CONTROL);
  person.Settle();
  EXPECT_EQ(0u, again.Remaining());
}


// The connection closes while the Print dialog stands; the viewer logs in
// again behind it, and the statuses come back meanwhile (they wait for the
// dialog). Print: the pages show the modules as the server has them again,
// as the list shows them once the dialog is gone, not as "Disconnected".
TEST_F(NodeboardPrintTest, APrintAfterAReconnectionUnderThePrintDialogShowsTheStatusesThatCame)
{
  NxUiDriver person(frame());
  person.Settle();
  CSsStatusListCtrl &list = view()->List();
  // The list's texts but the times of the statuses' arrival, which the
  // reconnection renews ("17-12-2026 at 10:00:01").
  auto texts = [&] {
    std::multiset<std::string> out;
    for (int row = 0; row < list.GetItemCount(); ++row)
      for (int column = 0; column < list.GetColumnCount(); ++column) {
        const std::string text = list.GetItemText(row, column).GetString();
        if (text.size() != 22 || text.compare(10, 4, " at ") != 0)
          out.insert(text);
      }
    return out;
  };
  const std::multiset<std::string> before = texts();
  ASSERT_LT(before.count("Disconnected"), size_t(list.GetItemCount())) << "the test wants modules connected";
  const std::string pdf = dbDir + "/again.pdf";
  boxes.Answer(IDOK);  // "Server is disconnected !"
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
    server.Command("close");
    pumpUntil([&] { return !app->m_connected && boxes.Shown().size() == 1; });
    for (int tick = 0; tick < 3 && !app->m_connected; ++tick) {
      clock.Advance(5000);
      while (NxPumpMessage(NX_MSG_ALL)) {
      }
    }
    ASSERT_TRUE(app->m_connected) << "no reconnection under the dialog";
    pumpUntil([&] { return app->m_doc->OutstandingFetches() == 0; });
    dlg.PrintTo(pdf.c_str());
  });
  person.Key('P', MK_CONTROL);
  person.Settle();
  EXPECT_EQ(0u, script.Remaining());
  ASSERT_EQ(1u, boxes.Shown().size());
  std::multiset<std::string> printed;
  for (const NxDcOp &op : PrintedTexts())
    printed.insert(op.text.GetString());
  EXPECT_EQ(before.count("Disconnected"), printed.count("Disconnected")) << "the pages show the modules disconnected";
  settle();
  EXPECT_EQ(before, texts()) << "the list after the reconnection is not the list before";
  // Every text of the list is on paper as often as in the list (a name once
  // per strip of columns); "#N" names a cell's picture, which prints no text.
  for (const std::string &text : std::set<std::string>(before.begin(), before.end()))
    if (!text.empty() && text[0] != '#')
      EXPECT_GE(printed.count(text), before.count(text)) << text << " is not on paper as often as in the list";
}

// The main window's close (its title bar, Alt+F4) while the list prints:
// the job stops at once, its file is not left, and the program ends.
TEST_F(NodeboardPrintTest, TheMainWindowsCloseDuringThePrintEndsTheProgram)
{
  frame()->ShowWindow(SW_SHOW);
  NxUiDriver person(frame());
  person.Settle();
  std::string pdf = dbDir + "/closed.pdf";
  // The person closes the main window once the job has begun its pages.
  struct CloseBetweenPages : NxHeldWaitHook {
    NxUiDriver &person;
    NxHeldWaitHook *prev = NxGetHeldWaitHook();
    int pages = 0;
    explicit CloseBetweenPages(NxUiDriver &p) : person(p) { NxSetHeldWaitHook(this); }
    ~CloseBetweenPages() override { NxSetHeldWaitHook(prev); }
    void Waiting() override {}
    void BetweenPages() override
    {
      if (++pages == 2)
        person.CloseWindow();
    }
  } closer(person);
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) { dlg.PrintTo(pdf.c_str()); });
  person.Key('P', MK_CONTROL);
  EXPECT_GE(closer.pages, 2) << "the job had fewer pages than the test needs";
  EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !AfxGetMainWnd() || !AfxGetMainWnd()->m_hWnd; }))
      << "the close did not end the program";
  EXPECT_LE(closer.pages, 3) << "the job printed on after the close";
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "the file of the ended job was left";
}

// The connection closes while the Print dialog stands, in either view;
// "Server is disconnected !" answered, Print before the viewer has logged
// in again: the statuses are not known, so nothing is printed (no file of
// blank sheets) and a box says why.
TEST_F(NodeboardPrintTest, APrintWhileTheConnectionIsOutPrintsNothingAndSaysSo)
{
  frame()->MoveWindow(0, 0, 1000, 700);
  NxUiDriver person(frame());
  person.Settle();
  for (const bool icons : {false, true}) {
    SCOPED_TRACE(icons ? "icons view" : "details view");
    if (icons) {
      ASSERT_TRUE(person.PickMenu(ID_NB_ICONS_VIEW));
    }
    if (!app->m_connected) {
      // Back for the next row: the viewer logs in again on its timer.
      for (int tick = 0; tick < 3 && !app->m_connected; ++tick) {
        clock.Advance(5000);
        while (NxPumpMessage(NX_MSG_ALL)) {
        }
      }
      ASSERT_TRUE(app->m_connected);
      settle();
    }
    const std::string pdf = dbDir + (icons ? "/out-icons.pdf" : "/out-details.pdf");
    const size_t before = boxes.Shown().size();
    boxes.Answer(IDOK).Answer(IDOK);  // "Server is disconnected !", then what the print says
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
      ASSERT_EQ("ok", server.Command("close"));
      pumpUntil([&] { return !app->m_connected && boxes.Shown().size() == before + 1; });
      dlg.PrintTo(pdf.c_str());
    });
    person.Key('P', MK_CONTROL);
    person.Settle();
    ASSERT_EQ(0u, script.Remaining());
    EXPECT_TRUE(NxPrintedPages().empty()) << NxPrintedPages().size() << " sheets printed";
    EXPECT_FALSE(std::filesystem::exists(pdf)) << "a file of blank sheets";
    ASSERT_EQ(before + 2, boxes.Shown().size());
    EXPECT_EQ("The connection to the server is lost: the modules' statuses are not known until the viewer has "
              "logged in again. Nothing was printed.",
              boxes.Shown().back().text);
    EXPECT_EQ(MB_ICONEXCLAMATION, boxes.Shown().back().icon());
  }
}

// The connection closes between two pages of the job: the pages after it
// are not known, so the job stops there, leaves no file and says so.
TEST_F(NodeboardPrintTest, ACloseDuringTheJobStopsItAndSaysSo)
{
  frame()->MoveWindow(0, 0, 1000, 700);
  NxUiDriver person(frame());
  person.Settle();
  const std::string pdf = dbDir + "/cut.pdf";
  struct CloseBetweenPages : NxHeldWaitHook {
    nxtest::ServerProcess &server;
    NxHeldWaitHook *prev = NxGetHeldWaitHook();
    int pages = 0;
    explicit CloseBetweenPages(nxtest::ServerProcess &s) : server(s) { NxSetHeldWaitHook(this); }
    ~CloseBetweenPages() override { NxSetHeldWaitHook(prev); }
    void Waiting() override {}
    void BetweenPages() override
    {
      if (++pages == 2) {
        server.Command("close");
        NxPumpUntil([] { return !GetSession() || GetSession()->IsClosed(); });
      }
    }
  } closer(server);
  boxes.Answer(IDOK).Answer(IDOK);  // "Server is disconnected !", then what the print says
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) { dlg.PrintTo(pdf.c_str()); });
  person.Key('P', MK_CONTROL);
  person.Settle();
  ASSERT_EQ(0u, script.Remaining());
  ASSERT_GE(closer.pages, 2) << "the job had fewer pages than the test needs";
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "the file of a job cut short was left";
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ("Server is disconnected !", boxes.Shown()[0].text);
  EXPECT_EQ(0u, boxes.Shown()[1].text.find("The printout stopped at page 2")) << boxes.Shown()[1].text;
}

}  // namespace
