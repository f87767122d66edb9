// Printed pages as a person reads them, against the test server: a page
// range typed in the Print dialog under a selection prints the pages the
// whole printout has at those numbers, and a grid wider than the paper goes
// on in strips of its columns at the size the screen shows it, each strip
// headed by the records' numbers.
#include "auditrafixture.h"

#include <algorithm>
#include <map>
#include <set>

#include "auditra/columnlayout.h"
#include "auditra/res/auditrares.h"
#include "platform/qt/print.h"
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
  int RowsPerPrintedPage()
  {
    CPrintDialog measure(FALSE);
    return View()->PrintedRows(CDC::FromHandle(measure.NxPreviewDC()));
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

}  // namespace
