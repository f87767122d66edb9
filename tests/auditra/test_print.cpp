// Printing the log as a person does it, against the test server: a page
// range typed in the print dialog, a log too big for one PDF file, the
// printed symbols in black and white, and Print Setup's page settings.
#include "auditrafixture.h"

#include <filesystem>

#include "platform/qt/afxids.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"

namespace {

class AuditraPrintTest : public AuditraFixture {
protected:
  // Rows per printed page as the view counts them on the printer's DC.
  int RowsPerPrintedPage()
  {
    CPrintDialog measure(FALSE);
    CDC *dc = CDC::FromHandle(measure.NxPreviewDC());
    TEXTMETRIC tm{};
    dc->GetTextMetrics(&tm);
    return dc->GetDeviceCaps(VERTRES) / int(tm.tmHeight + tm.tmExternalLeading) - 2;
  }
  std::vector<std::string> BodiesFrom(size_t from)
  {
    std::vector<std::string> all = MoveBodies(), out;
    for (size_t i = from; i < all.size(); ++i)
      out.push_back(Shape(all[i]));
    return out;
  }
};

TEST_F(AuditraPrintTest, ThePagesTypedInThePrintDialogArePrinted)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  int rows = RowsPerPrintedPage();
  ASSERT_GT(rows, 5);
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(6 * rows)));
  Client().GotoBottom();
  Settle();
  size_t before = MoveBodies().size();
  std::string pdf = reg.dir() + "/range.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
    ASSERT_TRUE(dlg.Enabled(NX_IDC_PRINT_PAGES));
    dlg.Click(NX_IDC_PRINT_PAGES);
    dlg.Type(NX_IDC_PRINT_FROM, "3");
    dlg.Type(NX_IDC_PRINT_TO, "4");
    dlg.Type(NX_IDC_PRINT_FILE, pdf.c_str());
    dlg.Click(IDOK);
  });
  NxUiDriver person(Frame());
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT));
  EXPECT_EQ(2, NxPdfPageCount(pdf.c_str()));
  std::vector<std::string> bodies = BodiesFrom(before);
  ASSERT_EQ(2u, bodies.size());
  // Page 3 starts at the record after two pages' rows.
  EXPECT_EQ(Move("By-Records", std::to_string(2 * rows), "sync_page_forward", rows, "true"), bodies[0]);
  EXPECT_EQ(Move("By-Records", std::to_string(3 * rows - 1), "sync_page_forward", rows, "false"), bodies[1]);
  EXPECT_FALSE(View()->IsPrinting());
}

// A page of the log costs so little in the PDF that a million records print
// into one file below the bound, one a reader can open.
TEST_F(AuditraPrintTest, AMillionRecordsFitBelowThePdfBound)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  int rows = RowsPerPrintedPage();
  ASSERT_GT(rows, 5);
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(8 * rows)));
  Settle();
  std::string pdf = reg.dir() + "/eight.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) { dlg.PrintTo(pdf.c_str()); });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_PRINT));
  ASSERT_EQ(8, NxPdfPageCount(pdf.c_str()));
  int64_t perPage = int64_t(std::filesystem::file_size(pdf)) / 8;
  int64_t pages = 1000000 / rows + 1;
  EXPECT_LT(perPage * pages, NX_PDF_SIZE_LIMIT) << perPage << " bytes a page, " << pages << " pages";
}

TEST_F(AuditraPrintTest, ALogTooBigForOnePdfStopsWithAReasonAndLeavesNoFile)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  int rows = RowsPerPrintedPage();
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(30 * rows)));
  Settle();
  // The bound made small, as a million records meet the real one.
  NxSetPdfSizeLimit(64 * 1024);
  std::string pdf = reg.dir() + "/whole.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) { dlg.PrintTo(pdf.c_str()); });
  boxes.Answer(IDOK);
  size_t shown = boxes.Shown().size();
  NxUiDriver person(Frame());
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT));
  NxSetPdfSizeLimit(0);
  ASSERT_EQ(shown + 1, boxes.Shown().size());
  const std::string &text = boxes.Shown().back().text;
  EXPECT_NE(text.find("The printout was stopped at page "), std::string::npos) << text;
  EXPECT_NE(text.find("Print fewer pages at a time"), std::string::npos) << text;
  EXPECT_FALSE(std::filesystem::exists(pdf));
  // The viewer is back as it was: its page, online state and printing flag.
  EXPECT_FALSE(View()->IsPrinting());
  EXPECT_EQ(nullptr, NxPrintingWindow());
}

TEST_F(AuditraPrintTest, PrintedSymbolsAreBlackAndWhiteAndNoSolidSquares)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver person(Frame());
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(View());
  ASSERT_NE(nullptr, preview);
  ASSERT_GT(preview->NxInkCount(), 1000);
  CSize page = preview->NxPageSize();
  int coloured = 0;
  std::vector<int> darkRun(size_t(page.cx), 0);  // dark pixels straight above, per column
  int squares = 0;
  for (int y = 0; y < page.cy; ++y) {
    int across = 0;
    for (int x = 0; x < page.cx; ++x) {
      COLORREF c = preview->NxPagePixel(x, y);
      int r = GetRValue(c), g = GetGValue(c), b = GetBValue(c);
      if (std::abs(r - g) > 24 || std::abs(g - b) > 24 || std::abs(r - b) > 24)
        ++coloured;
      bool dark = r + g + b < 3 * 96;
      darkRun[size_t(x)] = dark ? darkRun[size_t(x)] + 1 : 0;
      // A block of 12 x 12 dark pixels: a symbol printed as a solid square.
      across = darkRun[size_t(x)] >= 12 ? across + 1 : 0;
      if (across == 12)
        ++squares;
    }
  }
  EXPECT_EQ(0, coloured) << "the printed page is black and white";
  EXPECT_EQ(0, squares) << "no symbol prints as a solid square";
  preview->NxClose();
}

TEST_F(AuditraPrintTest, PrintSetupGivesPageSettingsThatThePreviewUses)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxPageSetup before = NxGetPageSetup();
  NxUiDriver person(Frame());
  EXPECT_TRUE(person.MenuShows(ID_FILE_PRINT_SETUP).enabled);
  NxDialogScript script;
  script.Expect(NX_IDD_PRINTSETUP, [&](NxDialogDriver &p) {
    EXPECT_EQ(BST_CHECKED, p.Check(NX_IDC_SETUP_PORTRAIT));
    p.Click(NX_IDC_SETUP_LANDSCAPE);
    p.Click(IDOK);
  });
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT_SETUP));
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(View());
  ASSERT_NE(nullptr, preview);
  CSize page = preview->NxPageSize();
  preview->NxClose();
  NxSetPageSetup(before);
  EXPECT_GT(page.cx, page.cy) << "a landscape page";
}

}  // namespace
