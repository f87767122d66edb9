// Printed pages as a person reads them, against the test server: a page
// range typed in the Print dialog under a selection prints the pages the
// whole printout has at those numbers, and one past the printout's end
// prints nothing and says so; a grid wider than the paper goes on in strips
// of its columns at the size the screen shows it, each strip headed by the
// records' numbers; Print Preview shows every page the printout has.
#include "auditrafixture.h"

#include <algorithm>
#include <map>
#include <set>

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/test/pdfimages.h"
#include "platform/test/uidriver.h"
#include "tests/support/printedpages.h"

namespace {

class AuditraPrintedPagesTest : public AuditraFixture {
protected:
  void TearDown() override
  {
    NxSetPrintRecording(false);
    AuditraFixture::TearDown();
  }
  // The printer's resolution and the rows of a printed page.
  int PrinterDpi()
  {
    CPrintDialog printer(FALSE);
    return CDC::FromHandle(printer.NxPreviewDC())->GetDeviceCaps(LOGPIXELSX);
  }
  // File > Print, the pages from..to typed, into pdf: what each page drew.
  std::vector<std::vector<NxDcOp>> PrintPages(NxUiDriver &person, const std::string &from, const std::string &to,
                                              const std::string &pdf)
  {
    NxSetPrintRecording(true);
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
      dlg.Click(NX_IDC_PRINT_PAGES);
      dlg.Type(NX_IDC_PRINT_FROM, from.c_str());
      dlg.Type(NX_IDC_PRINT_TO, to.c_str());
      dlg.Type(NX_IDC_PRINT_FILE, pdf.c_str());
      dlg.Click(IDOK);
    });
    EXPECT_TRUE(person.PickMenu(ID_FILE_PRINT));
    EXPECT_EQ(0u, script.Remaining());
    std::vector<std::vector<NxDcOp>> pages = NxPrintedPages();
    NxSetPrintRecording(false);
    return pages;
  }
  // A page's texts with their places, in the order drawn.
  static std::vector<std::string> TextsOf(const std::vector<NxDcOp> &page)
  {
    std::vector<std::string> texts;
    for (const NxDcOp &op : page)
      if (op.kind == NxDcOp::kText && !op.text.IsEmpty())
        texts.push_back(std::to_string(op.device.left) + "," + std::to_string(op.device.top) + " " +
                        op.text.GetString());
    return texts;
  }
  // The page the preview shows, one byte a dot: 0 white, 1 grey, 2 dark.
  static std::vector<uint8_t> DotsOf(CPreviewView *preview)
  {
    const CSize size = preview->NxPageSize();
    std::vector<uint8_t> dots(size_t(size.cx) * size_t(size.cy));
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x) {
        COLORREF c = preview->NxPagePixel(x, y);
        int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
        dots[size_t(y) * size_t(size.cx) + size_t(x)] = sum >= 3 * 255 ? 0 : sum < 3 * 128 ? 2 : 1;
      }
    return dots;
  }
  // Dots the sheet on paper has otherwise than the preview showed them: a
  // dark one left white, or ink where the page is white (a grey may go
  // either way on one-bit paper).
  static int64_t Differences(const std::vector<uint8_t> &shown, const NxPdfImage &paper)
  {
    if (shown.size() != size_t(paper.width) * size_t(paper.height))
      return -1;
    int64_t differ = 0;
    for (int y = 0; y < paper.height; ++y)
      for (int x = 0; x < paper.width; ++x) {
        uint8_t s = shown[size_t(y) * size_t(paper.width) + size_t(x)];
        differ += (s == 2 && !paper.Dark(x, y)) || (s == 0 && paper.Dark(x, y));
      }
    return differ;
  }
  static bool Enabled(CPreviewView *preview, UINT id) { return preview->GetDlgItem(id)->IsWindowEnabled() != 0; }
  // The record numbers in a page's first column, top to bottom.
  std::vector<std::string> NumbersOn(const std::vector<NxDcOp> &page)
  {
    CAuditraColumnLayout *layout = View()->Layout();
    const int width = layout->GetColumnWidthAt(layout->FindColumn("num"));
    std::map<int, std::string> byRow;
    for (const NxDcOp &op : page)
      if (op.kind == NxDcOp::kText && !op.text.IsEmpty() && op.rect.top >= CNxColumnLayout::RowTop(0) &&
          op.rect.left >= 0 && op.rect.right <= width)
        byRow[op.rect.top] = op.text.GetString();
    std::vector<std::string> numbers;
    for (const auto &row : byRow)
      numbers.push_back(row.second);
    return numbers;
  }
};

// Reject records only, chosen as a person chooses them; then the whole
// printout's first three pages of records and, apart, the same pages from
// the second on: each page of the range is the one the whole printout has
// at its number, the records following each other without a repeat.
TEST_F(AuditraPrintedPagesTest, APageRangeUnderASelectionPrintsTheWholePrintoutsPages)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver person(Frame());
  SelectThroughTheColumnMenu(person, "action", 226, TickValueAndOk("reject"));
  ASSERT_EQ(1, View()->GetSelections()->Count());
  ASSERT_GT(Client().FilledCount(), 0);
  // The screen shows reject records from the log's start, far apart in it.
  EXPECT_GT(std::stoll(Num(Client().FilledCount() - 1)), Client().FilledCount());

  // The pages one page of records takes (its strips of columns), found
  // from the whole printout: the pages that repeat its first numbers.
  std::vector<std::vector<NxDcOp>> whole = PrintPages(person, "1", "12", reg.dir() + "/whole.pdf");
  ASSERT_EQ(12u, whole.size());
  const std::vector<std::string> first = NumbersOn(whole[0]);
  ASSERT_EQ(size_t(RowsPerPrintedPage()), first.size());
  size_t strips = 1;
  while (strips < whole.size() && NumbersOn(whole[strips]) == first)
    ++strips;
  ASSERT_LE(strips * 3, whole.size());
  // Page after page of records, each after the one before.
  for (size_t page = strips; page < 3 * strips; page += strips) {
    std::vector<std::string> before = NumbersOn(whole[page - strips]), now = NumbersOn(whole[page]);
    ASSERT_FALSE(now.empty());
    EXPECT_LT(std::stoll(before.back()), std::stoll(now.front())) << "page " << page + 1 << " repeats records";
  }

  const std::string from = std::to_string(strips + 1), to = std::to_string(3 * strips);
  std::vector<std::vector<NxDcOp>> range = PrintPages(person, from, to, reg.dir() + "/range.pdf");
  ASSERT_EQ(2 * strips, range.size());
  for (size_t i = 0; i < range.size(); ++i) {
    SCOPED_TRACE("page " + std::to_string(strips + 1 + i));
    EXPECT_EQ(NumbersOn(whole[strips + i]), NumbersOn(range[i]));
    EXPECT_EQ(TextsOf(whole[strips + i]), TextsOf(range[i]));
  }
  EXPECT_FALSE(View()->IsPrinting());
}

// The Info column widened to 3000 pixels in its Width dialog: the printout
// keeps every text at least at the size the screen shows it and goes on in
// strips of columns, the records' numbers at the left of each, every title
// on paper, every page's ink inside the printer's margins.
TEST_F(AuditraPrintedPagesTest, AGridWiderThanThePaperGoesOnInStripsAtTheScreensSize)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  const int rows = RowsPerPrintedPage();
  ASSERT_GT(rows, 5);
  // Two pages of records and a few more.
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(2 * rows + 3)));
  Client().GotoTop();
  Settle();
  CAuditraColumnLayout *layout = View()->Layout();
  const int info = layout->FindColumn("info");
  ASSERT_GE(info, 0);
  NxUiDriver person(Frame());
  NxDialogScript width;
  width.Expect(IDD_COLUMN_WIDTH, [](NxDialogDriver &dlg) {
    dlg.Type(IDC_WIDTH_EDIT, "3000");
    dlg.Click(IDOK);
  });
  ASSERT_TRUE(person.PickMenu(ID_WIDTH_FIRST + UINT(info)));
  ASSERT_EQ(3000, layout->GetColumnWidthAt(info));
  const int total = layout->TotalWidth();

  std::string pdf = reg.dir() + "/wide.pdf";
  std::vector<std::vector<NxDcOp>> pages = PrintPages(person, "1", "60", pdf);
  ASSERT_GE(pages.size(), 2u);
  const CRect area = NxPrintableArea(NxGetPageSetup());
  const int dpi = PrinterDpi();

  // Every text at the screen's size or larger: its dots per screen pixel
  // are at least the printer's dots per inch over the screen's 96.
  int texts = 0;
  for (const std::vector<NxDcOp> &page : pages)
    for (const NxDcOp &op : page) {
      if (op.kind != NxDcOp::kText || op.text.IsEmpty() || op.device.right <= 0 || op.device.left >= area.Width())
        continue;
      ++texts;
      EXPECT_GE(op.device.Height() * 96 + 96, op.rect.Height() * dpi)
          << op.text.GetString() << ": " << op.device.Height() << " dots for " << op.rect.Height() << " pixels";
    }
  EXPECT_GT(texts, 100);

  // The pages of one page of records: the strips that print its numbers.
  const std::vector<std::string> first = NumbersOn(pages[0]);
  ASSERT_EQ(size_t(rows), first.size());
  size_t strips = 1;
  while (strips < pages.size() && NumbersOn(pages[strips]) == first)
    ++strips;
  // The strips side by side hold the whole grid at the screen's size.
  EXPECT_GE(int64_t(strips) * area.Width() * 96, int64_t(total) * dpi) << strips << " strips";
  ASSERT_EQ(3 * strips, pages.size()) << "three pages of records, each in " << strips << " strips";
  std::vector<std::string> second = NumbersOn(pages[strips]), third = NumbersOn(pages[2 * strips]);
  EXPECT_EQ(size_t(rows), second.size());
  EXPECT_EQ(3u, third.size());
  for (size_t i = 0; i < strips; ++i) {
    EXPECT_EQ(second, NumbersOn(pages[strips + i])) << "page " << strips + i + 1;
    EXPECT_EQ(third, NumbersOn(pages[2 * strips + i])) << "page " << 2 * strips + i + 1;
  }
  ASSERT_FALSE(second.empty());
  EXPECT_LT(std::stoll(first.back()), std::stoll(second.front()));

  // Every column's title on the strips of the first page of records.
  std::multiset<std::string> printed;
  for (size_t i = 0; i < strips; ++i)
    for (const NxDcOp &op : pages[i])
      if (op.kind == NxDcOp::kText && op.rect.top < CNxColumnLayout::RowTop(0))
        printed.insert(op.text.GetString());
  for (int c = 0; c < layout->GetColumnCount(); ++c) {
    if (!layout->IsColumnShown(c))
      continue;
    EXPECT_GE(printed.count(layout->GetColumn(c)->GetTitle()), 1u) << layout->GetColumn(c)->GetTitle();
  }
  nxtest::ExpectInkInsideMargins(pdf, NxGetPageSetup(), pages.size());
}

// Reject records only, on a log of a few printed pages of them; File >
// Print Preview, and Next Page pressed while it is offered: the preview
// shows every sheet the printout has, the strips of each page of records
// and the pages after it, each dot for dot the sheet File > Print writes,
// though the person went to the log's end in its window meanwhile; Prev
// Page back to the first shows each sheet again as it was.
TEST_F(AuditraPrintedPagesTest, PrintPreviewShowsEveryPageThePrintoutHas)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  const int rows = RowsPerPrintedPage();
  ASSERT_GT(rows, 5);
  // About one record in seven is a reject: some three pages of them.
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(16 * rows)));
  Client().GotoTop();
  Settle();
  NxUiDriver person(Frame());
  SelectThroughTheColumnMenu(person, "action", 226, TickValueAndOk("reject"));
  ASSERT_EQ(1, View()->GetSelections()->Count());

  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(View());
  ASSERT_NE(nullptr, preview);
  NxUiDriver buttons(preview);
  std::vector<std::vector<uint8_t>> shown{DotsOf(preview)};
  EXPECT_FALSE(Enabled(preview, NX_ID_PREVIEW_PREV));
  // The log's window stays the person's meanwhile: a move to its end there
  // leaves the preview's pages as they are.
  person.Click(View(), CPoint(200, 60));
  person.Key(VK_END);
  Settle();
  ASSERT_TRUE(Client().IsEndOfFile()) << "the log's window shows its end";
  while (Enabled(preview, NX_ID_PREVIEW_NEXT)) {
    ASSERT_LT(shown.size(), 200u) << "the preview never ends";
    buttons.Click(NX_ID_PREVIEW_NEXT);
    ASSERT_EQ(shown.size() + 1, preview->NxCurrentPage());
    shown.push_back(DotsOf(preview));
  }
  size_t strips = PrintedStripCount();
  ASSERT_GE(strips, 2u) << "the shipped columns go on in strips";
  EXPECT_GE(shown.size(), 3 * strips) << "the pages of records after the first are shown";
  EXPECT_EQ(0u, shown.size() % strips) << "each page of records in all its strips";
  CString label;
  preview->GetDlgItemText(NX_ID_PREVIEW_PAGE, label);
  EXPECT_EQ("Page " + std::to_string(shown.size()) + " of " + std::to_string(shown.size()), label.GetString());

  // Back to the first sheet: each as it was shown on the way.
  for (size_t page = shown.size(); page > 1; --page) {
    ASSERT_TRUE(Enabled(preview, NX_ID_PREVIEW_PREV));
    buttons.Click(NX_ID_PREVIEW_PREV);
    ASSERT_EQ(page - 1, preview->NxCurrentPage());
    EXPECT_TRUE(DotsOf(preview) == shown[page - 2]) << "sheet " << page - 1 << " shown again otherwise";
  }
  buttons.Click(NX_ID_PREVIEW_CLOSE);
  ASSERT_EQ(nullptr, CPreviewView::NxActive(View()));
  EXPECT_FALSE(View()->IsPrinting());

  // The printout has the same sheets.
  std::string pdf = reg.dir() + "/all.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) { dlg.PrintTo(pdf.c_str()); });
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT));
  std::vector<NxPdfImage> images;
  std::string why;
  ASSERT_TRUE(NxReadPdfImages(pdf, &images, &why)) << why;
  ASSERT_EQ(shown.size(), images.size());
  for (size_t i = 0; i < images.size(); ++i)
    EXPECT_EQ(0, Differences(shown[i], images[i])) << "sheet " << i + 1 << " printed otherwise than shown";
}

// A log of two pages of records: pages typed past the printout's last
// sheet write no file of blank sheets; the person is told how many
// sheets the printout has.
TEST_F(AuditraPrintedPagesTest, APageRangePastThePrintoutsEndPrintsNothingAndSaysSo)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  const int rows = RowsPerPrintedPage();
  ASSERT_GT(rows, 5);
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(2 * rows)));
  Client().GotoTop();
  Settle();
  size_t strips = PrintedStripCount();
  ASSERT_GE(strips, 1u);
  const size_t sheets = 2 * strips;
  NxUiDriver person(Frame());
  const std::string pdf = reg.dir() + "/past.pdf";
  boxes.Answer(IDOK);
  const size_t before = boxes.Shown().size();
  std::vector<std::vector<NxDcOp>> pages =
      PrintPages(person, std::to_string(sheets + 3), std::to_string(sheets + 4), pdf);
  EXPECT_TRUE(pages.empty()) << pages.size() << " sheets drawn";
  EXPECT_FALSE(std::filesystem::exists(pdf)) << "a file of blank sheets";
  ASSERT_EQ(before + 1, boxes.Shown().size());
  EXPECT_EQ("There is no page " + std::to_string(sheets + 3) + ": the printout has " + std::to_string(sheets) +
                " pages. Nothing was printed.",
            boxes.Shown().back().text);
  EXPECT_FALSE(View()->IsPrinting());

  // The last sheet itself prints.
  pages = PrintPages(person, std::to_string(sheets), std::to_string(sheets + 4), pdf);
  EXPECT_EQ(1u, pages.size());
  EXPECT_EQ(1, NxPdfPageCount(pdf.c_str()));
  EXPECT_EQ(before + 1, boxes.Shown().size());
}

}  // namespace
