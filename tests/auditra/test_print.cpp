// Printing the log as a person does it, against the test server: a page
// range typed in the print dialog, a log too big for one PDF file, the
// printed symbols in black and white and at their own proportions, and Print
// Setup's page settings.
#include "auditrafixture.h"

#include <filesystem>

#include "auditra/columnlayout.h"
#include "common/nxdraw.h"
#include "platform/qt/afxids.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/test/framedriver.h"
#include "platform/test/pdfimages.h"
#include "platform/test/uidriver.h"
#include "tests/support/printedpages.h"

namespace {

class AuditraPrintTest : public AuditraFixture {
protected:
  std::vector<std::string> BodiesFrom(size_t from)
  {
    std::vector<std::string> all = MoveBodies(), out;
    for (size_t i = from; i < all.size(); ++i)
      out.push_back(Shape(all[i]));
    return out;
  }
  // File > Print Setup, the paper's orientation (its button) clicked, OK.
  // The script stays the caller's, to answer what the test opens next.
  void PickPaper(NxUiDriver &person, NxDialogScript &script, UINT orientation)
  {
    script.Expect(NX_IDD_PRINTSETUP, [orientation](NxDialogDriver &p) {
      p.Click(orientation);
      p.Click(IDOK);
    });
    ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT_SETUP));
  }
  // File > Print, the pages `from` to `to` typed, into the PDF file `pdf`;
  // false when the menu did not take the pick.
  bool PrintPagesInto(NxUiDriver &person, const char *from, const char *to, const std::string &pdf)
  {
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
      dlg.Click(NX_IDC_PRINT_PAGES);
      dlg.Type(NX_IDC_PRINT_FROM, from);
      dlg.Type(NX_IDC_PRINT_TO, to);
      dlg.Type(NX_IDC_PRINT_FILE, pdf.c_str());
      dlg.Click(IDOK);
    });
    return person.PickMenu(ID_FILE_PRINT);
  }
};

// The pages of the third and fourth pages of records typed (each page of
// records prints in as many pages as the grid has strips of columns): the
// printout goes from the log's first record forward, page after page, and
// prints those only.
TEST_F(AuditraPrintTest, ThePagesTypedInThePrintDialogArePrinted)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  int rows = RowsPerPrintedPage();
  ASSERT_GT(rows, 5);
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(6 * rows)));
  Client().GotoBottom();
  Settle();
  size_t strips = PrintedStripCount();
  ASSERT_GE(strips, 1u);
  size_t before = MoveBodies().size();
  std::string pdf = reg.dir() + "/range.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
    ASSERT_TRUE(dlg.Enabled(NX_IDC_PRINT_PAGES));
    dlg.Click(NX_IDC_PRINT_PAGES);
    dlg.Type(NX_IDC_PRINT_FROM, std::to_string(2 * strips + 1).c_str());
    dlg.Type(NX_IDC_PRINT_TO, std::to_string(4 * strips).c_str());
    dlg.Type(NX_IDC_PRINT_FILE, pdf.c_str());
    dlg.Click(IDOK);
  });
  NxUiDriver person(Frame());
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT));
  EXPECT_EQ(int(2 * strips), NxPdfPageCount(pdf.c_str()));
  std::vector<std::string> bodies = BodiesFrom(before);
  ASSERT_EQ(4u, bodies.size());
  // From the first record, then on from the last record of each page.
  EXPECT_EQ(Move("By-Records", "0", "sync_page_forward", rows, "true"), bodies[0]);
  for (int page = 1; page < 4; ++page)
    EXPECT_EQ(Move("By-Records", std::to_string(page * rows - 1), "sync_page_forward", rows, "false"),
              bodies[size_t(page)]);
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
  int strips = int(PrintedStripCount());
  std::string pdf = reg.dir() + "/eight.pdf";
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) { dlg.PrintTo(pdf.c_str()); });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_PRINT));
  ASSERT_EQ(8 * strips, NxPdfPageCount(pdf.c_str()));
  int64_t perPage = int64_t(std::filesystem::file_size(pdf)) / (8 * strips);
  int64_t pages = (1000000 / rows + 1) * strips;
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

// The printed page is the screen's grid at the screen's size on either
// paper (the shipped columns are wider than both, and go on in strips): its
// first page holds the Type and Action columns. A symbol keeps its own
// proportions there and every dot of its one-bit form: accept, drop, reject
// and encrypt print as round as they are, the log's page as tall and
// narrow, on either paper.
TEST_F(AuditraPrintTest, PrintedSymbolsKeepTheirOwnProportions)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  // The paper is the program's for every later job: put back as found.
  struct PutBack {
    NxPageSetup setup = NxGetPageSetup();
    ~PutBack() { NxSetPageSetup(setup); }
  } putBack;
  // The ink box of each one-bit form, in its own pixels.
  auto inkBox = [](const char *name) {
    CBitmap mono;
    EXPECT_TRUE(mono.LoadBitmap(name)) << name;
    CSize size = NxDrawGetBitmapSize(&mono);
    CDC target;
    NxCreateImageDC(target, size.cx, size.cy, RGB(255, 255, 255));
    CDC source;
    source.CreateCompatibleDC(&target);
    CBitmap *old = source.SelectObject(&mono);
    target.BitBlt(0, 0, size.cx, size.cy, &source, 0, 0, SRCCOPY);
    source.SelectObject(old);
    CRect box(size.cx, size.cy, 0, 0);
    for (int y = 0; y < size.cy; ++y)
      for (int x = 0; x < size.cx; ++x)
        if (target.GetPixel(x, y) == RGB(0, 0, 0))
          box = CRect(std::min(box.left, LONG(x)), std::min(box.top, LONG(y)), std::max(box.right, LONG(x + 1)),
                      std::max(box.bottom, LONG(y + 1)));
    return box;
  };
  struct Symbol {
    const char *field, *value, *mono;
    CRect own;
  } symbols[] = {
      {"action", "accept", "symbol_accept_mono", {}}, {"action", "drop", "symbol_drop_mono", {}},
      {"action", "reject", "symbol_reject_mono", {}}, {"action", "encrypt", "symbol_encrypt_mono", {}},
      {"type", "log", "symbol_log_mono", {}},
  };
  for (Symbol &s : symbols) {
    s.own = inkBox(s.mono);
    ASSERT_GT(s.own.Width(), 4) << s.mono;
    ASSERT_GT(s.own.Height(), 4) << s.mono;
  }
  // The records of the first page as the screen shows them.
  const int rows = 12;
  std::vector<std::string> actions, types;
  for (int row = 0; row < rows; ++row) {
    const char *a = Client().GetRecord(row).GetField("action"), *t = Client().GetRecord(row).GetField("type");
    actions.push_back(a ? a : "");
    types.push_back(t ? t : "");
  }
  CAuditraColumnLayout *layout = View()->Layout();
  auto columnLeft = [&](const char *name) {
    int index = layout->FindColumn(name), left = 0;
    for (int i = 0; i < index; ++i)
      left += layout->IsColumnShown(i) ? layout->GetColumnWidthAt(i) : 0;
    return left;
  };
  const int total = std::max(1, int(View()->GetTotalSize().cx));
  int dpi = 0;
  {
    CPrintDialog printer(FALSE);
    dpi = CDC::FromHandle(printer.NxPreviewDC())->GetDeviceCaps(LOGPIXELSX);
  }

  const struct Paper {
    const char *name;
    UINT orientation;  // the Print Setup button
  } papers[] = {{"portrait", NX_IDC_SETUP_PORTRAIT}, {"landscape", NX_IDC_SETUP_LANDSCAPE}};
  NxUiDriver person(Frame());
  int measured = 0;
  for (const Paper &paper : papers) {
    SCOPED_TRACE(paper.name);
    NxDialogScript script;
    ASSERT_NO_FATAL_FAILURE(PickPaper(person, script, paper.orientation));
    ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT_PREVIEW));
    CPreviewView *preview = CPreviewView::NxActive(View());
    ASSERT_NE(nullptr, preview);
    ASSERT_TRUE(preview->GetDlgItem(NX_ID_PREVIEW_ZOOMIN)->IsWindowEnabled());
    NxUiDriver(preview).Click(NX_ID_PREVIEW_ZOOMIN);
    ASSERT_GT(preview->NxZoom(), 0);
    // The grid lies inside the printable area at one scale, the screen's size.
    const CRect area = NxPrintableArea(NxGetPageSetup());
    const double sx = double(dpi) / 96;
    ASSERT_GT(total * sx, area.Width()) << "the grid is wider than the paper";
    auto dark = [&](int x, int y) {
      COLORREF c = preview->NxPagePixel(x, y);
      return GetRValue(c) + GetGValue(c) + GetBValue(c) < 3 * 128;
    };
    const int pageHeight = int(preview->NxPageSize().cy);
    for (const char *field : {"action", "type"}) {
      SCOPED_TRACE(field);
      const int index = layout->FindColumn(field);
      ASSERT_GE(index, 0);
      // The cell's symbol starts at the column's left edge.
      const int left = area.left + int(columnLeft(field) * sx);
      const int right = area.left + int((columnLeft(field) + layout->GetColumnWidthAt(index) - 2) * sx);
      auto rowHasInk = [&](int y) {
        for (int x = left; x < right; ++x)
          if (dark(x, y))
            return true;
        return false;
      };
      // The header ends with a line across the column.
      int below = 0;
      while (below < pageHeight) {
        int across = 0;
        for (int x = left + 2; x < right; ++x)
          across += dark(x, below);
        ++below;
        if (across == right - left - 2)
          break;
      }
      ASSERT_LT(below, pageHeight / 4) << "the header's line";
      // The printed rows under it, each in its band of the page.
      std::vector<std::pair<int, int>> bands;
      for (int row = 0; row < rows; ++row) {
        const int top = area.top + int(CNxColumnLayout::RowTop(row) * sx);
        const int bottom = area.top + int(CNxColumnLayout::RowTop(row + 1) * sx);
        bool ink = false;
        for (int y = std::max(top, below); y < bottom && !ink; ++y)
          ink = rowHasInk(y);
        EXPECT_TRUE(ink) << "row " << row << " is printed";
        bands.emplace_back(std::max(top, below), bottom);
      }
      for (int row = 0; row < rows; ++row) {
        const std::string &value = std::string(field) == "action" ? actions[size_t(row)] : types[size_t(row)];
        const Symbol *s = nullptr;
        for (const Symbol &candidate : symbols)
          if (field == std::string(candidate.field) && value == candidate.value)
            s = &candidate;
        if (!s)
          continue;
        SCOPED_TRACE(std::to_string(row) + " " + s->value);
        const int top = bands[size_t(row)].first, bottom = bands[size_t(row)].second;
        // The symbol: the first run of columns with ink in the row, before the gap to its name.
        auto inkIn = [&](int x, int *y0, int *y1) {
          bool any = false;
          for (int y = top; y < bottom; ++y)
            if (dark(x, y)) {
              *y0 = any ? std::min(*y0, y) : y;
              *y1 = y + 1;
              any = true;
            }
          return any;
        };
        int x = left, y0 = 0, y1 = 0;
        while (x < right && !inkIn(x, &y0, &y1))
          ++x;
        ASSERT_LT(x, right) << "the symbol is printed";
        CRect box(x, y0, x, y1);
        for (; x < right; ++x) {
          int a = 0, b = 0;
          if (!inkIn(x, &a, &b))
            break;
          box.right = x + 1;
          box.top = std::min(box.top, LONG(a));
          box.bottom = std::max(box.bottom, LONG(b));
        }
        const double shown = double(box.Width()) / box.Height(), own = double(s->own.Width()) / s->own.Height();
        EXPECT_NEAR(own, shown, 0.2 * own) << "printed " << box.Width() << " x " << box.Height() << ", its own "
                                           << s->own.Width() << " x " << s->own.Height();
        // Every dot of the one-bit form kept: not squeezed into fewer dots.
        EXPECT_GE(box.Height(), s->own.Height()) << "printed " << box.Width() << " x " << box.Height();
        EXPECT_GE(box.Width(), s->own.Width()) << "printed " << box.Width() << " x " << box.Height();
        ++measured;
      }
    }
    NxUiDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
    ASSERT_EQ(nullptr, CPreviewView::NxActive(View()));
  }
  EXPECT_GE(measured, 8);
}

// File > Print puts on paper what Print Preview shows: the page's ink dot for
// dot, black on white, kept one bit a pixel in the PDF (a long log's file
// stays small) and never inverted or thinned.
TEST_F(AuditraPrintTest, ThePrintedPageIsThePreviewsPageDotForDot)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver person(Frame());
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(View());
  ASSERT_NE(nullptr, preview);
  const CSize page = preview->NxPageSize();
  std::vector<uint8_t> shown(size_t(page.cx) * size_t(page.cy));  // 0 white, 1 grey, 2 dark
  for (int y = 0; y < page.cy; ++y)
    for (int x = 0; x < page.cx; ++x) {
      COLORREF c = preview->NxPagePixel(x, y);
      int sum = GetRValue(c) + GetGValue(c) + GetBValue(c);
      shown[size_t(y) * size_t(page.cx) + size_t(x)] = sum >= 3 * 255 ? 0 : sum < 3 * 128 ? 2 : 1;
    }
  NxUiDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
  ASSERT_EQ(nullptr, CPreviewView::NxActive(View()));

  std::string pdf = reg.dir() + "/first.pdf";
  ASSERT_TRUE(PrintPagesInto(person, "1", "1", pdf));
  std::vector<NxPdfImage> images;
  std::string why;
  ASSERT_TRUE(NxReadPdfImages(pdf, &images, &why)) << why;
  ASSERT_EQ(1u, images.size());
  const NxPdfImage &paper = images[0];
  ASSERT_EQ(page.cx, paper.width);
  ASSERT_EQ(page.cy, paper.height);
  EXPECT_EQ(1, paper.bits) << "a page of greys, one bit a pixel";
  EXPECT_EQ(1, paper.components);
  int ink = 0, lost = 0, stray = 0;
  for (int y = 0; y < page.cy; ++y)
    for (int x = 0; x < page.cx; ++x) {
      uint8_t s = shown[size_t(y) * size_t(page.cx) + size_t(x)];
      bool dark = paper.Dark(x, y);
      ink += s == 2;
      lost += s == 2 && !dark;
      stray += s == 0 && dark;
    }
  EXPECT_GT(ink, 1000) << "the page has text and symbols";
  EXPECT_EQ(0, lost) << "dark dots of the page missing on paper";
  EXPECT_EQ(0, stray) << "ink on paper where the page is white";
}

// File > Print, pages 1 to 2, on portrait and on landscape paper: the grid's
// header and the first characters of every row lie inside the margins a
// printer leaves unprinted, each page's strip of columns from the printable
// area's left edge.
TEST_F(AuditraPrintTest, PrintedPagesKeepTheirInkInsideThePrintersMargins)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(6 * RowsPerPrintedPage())));
  Client().GotoBottom();
  Settle();
  struct PutBack {
    NxPageSetup setup = NxGetPageSetup();
    ~PutBack() { NxSetPageSetup(setup); }
  } putBack;
  NxUiDriver person(Frame());
  for (UINT orientation : {NX_IDC_SETUP_PORTRAIT, NX_IDC_SETUP_LANDSCAPE}) {
    SCOPED_TRACE(orientation == NX_IDC_SETUP_PORTRAIT ? "portrait" : "landscape");
    NxDialogScript setup;
    ASSERT_NO_FATAL_FAILURE(PickPaper(person, setup, orientation));
    ASSERT_EQ(orientation == NX_IDC_SETUP_LANDSCAPE, NxGetPageSetup().landscape);
    std::string pdf = reg.dir() + (orientation == NX_IDC_SETUP_LANDSCAPE ? "/landscape.pdf" : "/portrait.pdf");
    ASSERT_TRUE(PrintPagesInto(person, "1", "2", pdf));
    ASSERT_EQ(2, NxPdfPageCount(pdf.c_str()));
    const CRect area = NxPrintableArea(NxGetPageSetup());
    for (const CRect &ink : nxtest::ExpectInkInsideMargins(pdf, NxGetPageSetup(), 2)) {
      // The header starts the page at its top left corner.
      EXPECT_LE(ink.top, area.top + 2);
      EXPECT_LE(ink.left, area.left + 2);
      EXPECT_GT(ink.Width(), area.Width() / 4);
    }
  }
}

// File > Print, pages 1 to 2, at the shipped column widths, on portrait and
// on landscape paper: every address and service prints whole, as the screen
// shows it ("192.168.178.135", "domain-udp", never "192.168.178.1..." or
// "domain-u..."), inside its cell (found under its title on the page) and
// inside the page.
TEST_F(AuditraPrintTest, PrintedAddressesAndServicesAreWholeOnEitherPaper)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  struct PutBack {
    NxPageSetup setup = NxGetPageSetup();
    ~PutBack()
    {
      NxSetPageSetup(setup);
      NxSetPrintRecording(false);
    }
  } putBack;
  CAuditraColumnLayout *layout = View()->Layout();
  ASSERT_NE(nullptr, layout);
  struct Column {
    const char *name;
    std::string title = "";
    int width = 0;
    int left = 0, right = 0;  // on the page at hand, -1 when not on it
  } columns[] = {{"dst"}, {"service"}};
  for (Column &c : columns) {
    int index = layout->FindColumn(c.name);
    ASSERT_GE(index, 0) << c.name;
    ASSERT_TRUE(layout->IsColumnShown(index)) << c.name;
    c.title = layout->GetColumn(index)->GetTitle();
    c.width = layout->GetColumnWidthAt(index);
  }
  NxUiDriver person(Frame());
  for (UINT orientation : {NX_IDC_SETUP_PORTRAIT, NX_IDC_SETUP_LANDSCAPE}) {
    SCOPED_TRACE(orientation == NX_IDC_SETUP_PORTRAIT ? "portrait" : "landscape");
    NxDialogScript setup;
    ASSERT_NO_FATAL_FAILURE(PickPaper(person, setup, orientation));
    NxSetPrintRecording(true);
    std::string pdf = reg.dir() + (orientation == NX_IDC_SETUP_PORTRAIT ? "/portrait.pdf" : "/landscape.pdf");
    ASSERT_TRUE(PrintPagesInto(person, "1", "2", pdf));
    ASSERT_EQ(2u, NxPrintedPages().size());
    const CRect area = NxPrintableArea(NxGetPageSetup());
    int longAddresses = 0, cutServices = 0, domainUdp = 0;
    for (const std::vector<NxDcOp> &page : NxPrintedPages()) {
      // A column's title starts a pixel inside its left edge.
      for (Column &c : columns) {
        c.left = c.right = -1;
        for (const NxDcOp &op : page)
          if (op.kind == NxDcOp::kText && op.rect.top < CNxColumnLayout::RowTop(0) && c.title == op.text.GetString())
            c.left = op.rect.left - 1, c.right = c.left + c.width;
      }
      for (const NxDcOp &op : page) {
        if (op.kind != NxDcOp::kText || op.text.IsEmpty())
          continue;
        // Nothing drawn past the page's printable width.
        EXPECT_GE(op.device.left, 0) << op.text.GetString();
        EXPECT_LE(op.device.right, area.Width()) << op.text.GetString();
        if (op.rect.top < CNxColumnLayout::RowTop(0))
          continue;  // the header's titles
        std::string text = op.text.GetString();
        for (const Column &c : columns) {
          if (c.left < 0 || op.rect.left < c.left || op.rect.left >= c.right)
            continue;
          SCOPED_TRACE(std::string(c.name) + " " + text);
          EXPECT_EQ(std::string::npos, text.find("...")) << "a value cut short";
          EXPECT_LE(op.rect.right, c.right) << "the value runs out of its cell";
          if (std::string(c.name) == "dst") {
            EXPECT_EQ(0u, text.rfind("192.168.", 0));
            longAddresses += text.size() == 15;  // three digits in each of the last two parts
          } else {
            domainUdp += text == "domain-udp";
            cutServices += text.rfind("domain-u", 0) == 0 && text != "domain-udp";
          }
        }
      }
    }
    EXPECT_GT(longAddresses, 0) << "the pages hold addresses as long as 192.168.178.135";
    EXPECT_GT(domainUdp, 0) << "the pages hold domain-udp whole";
    EXPECT_EQ(0, cutServices);
    NxSetPrintRecording(false);
  }
}

// The Print dialog tells the paper a job prints on and where this program
// changes it: its File menu's Print Setup.
TEST_F(AuditraPrintTest, ThePrintDialogNamesThisProgramsPrintSetup)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_FALSE(NxGetPageSetup().landscape);
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &dlg) {
    EXPECT_STREQ("A4 (210 x 297 mm), portrait (File > Print Setup changes them)",
                 dlg.Text(NX_IDC_PRINT_SETTINGS).GetString());
    dlg.Click(IDCANCEL);
  });
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_PRINT));
}

// Esc closes the preview as its Close does, and printing ends.
TEST_F(AuditraPrintTest, EscClosesThePreview)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  ASSERT_TRUE(NxUiDriver(Frame()).PickMenu(ID_FILE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(View());
  ASSERT_NE(nullptr, preview);
  NxUiDriver keys(preview);
  keys.Click(NX_ID_PREVIEW_NEXT);
  keys.Key(VK_ESCAPE);
  NxUiDriver::Settle();
  EXPECT_EQ(nullptr, CPreviewView::NxActive(View())) << "Esc left the preview open";
  EXPECT_FALSE(View()->IsPrinting());
  if (CPreviewView *left = CPreviewView::NxActive(View()))
    NxUiDriver(left).Click(NX_ID_PREVIEW_CLOSE);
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

