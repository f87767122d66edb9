// A view's printing into a PDF and its print preview.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/modalstand.h"
#include "platform/qt/frame.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/view.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"

namespace {

class TempDirForPrint {
public:
  TempDirForPrint()
  {
    char pattern[] = "/tmp/nx-viewprint-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDirForPrint()
  {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string File(const char *name) const { return path + "/" + name; }
  std::string path;
};

// A view whose page p is a black bar p * 100 pixels wide and 100 high, and
// that notes each printing step.
class PagesView : public CView {
public:
  UINT maxPage = 0;    // 0: the view does not say how many pages
  UINT lastPage = 0;   // not 0: the view ends the job after this page itself
  UINT countedPages = 0;  // not 0: the view sets its last page as it begins (after the dialog)
  std::vector<std::string> log;

  // The screen is painted while a job runs (the window stays responsive):
  // only what is drawn for the printer is noted.
  void OnDraw(CDC *dc) override
  {
    if (dc->IsPrinting())
      log.push_back("draw");
  }
  BOOL OnPreparePrinting(CPrintInfo *info) override
  {
    log.push_back(info->m_bPreview ? "prepare preview" : "prepare");
    if (maxPage)
      info->SetMaxPage(maxPage);
    return DoPreparePrinting(info);
  }
  void OnBeginPrinting(CDC *dc, CPrintInfo *info) override
  {
    log.push_back(dc->IsPrinting() ? "begin" : "begin?");
    if (countedPages)
      info->SetMaxPage(countedPages);
  }
  void OnPrepareDC(CDC *dc, CPrintInfo *info) override
  {
    CView::OnPrepareDC(dc, info);
    if (info && lastPage)
      info->m_bContinuePrinting = info->m_nCurPage <= lastPage;
  }
  void OnPrint(CDC *dc, CPrintInfo *info) override
  {
    log.push_back("page " + std::to_string(info->m_nCurPage) + (info->m_bPreview ? " preview" : "") + " " +
                  std::to_string(info->m_rectDraw.Width()) + "x" + std::to_string(info->m_rectDraw.Height()));
    dc->FillSolidRect(CRect(0, 0, int(info->m_nCurPage) * 100, 100), RGB(0, 0, 0));
  }
  void OnEndPrinting(CDC *, CPrintInfo *) override { log.push_back("end"); }
  void OnEndPrintPreview(CDC *dc, CPrintInfo *info, POINT point, CPreviewView *preview) override
  {
    log.push_back("end preview");
    CView::OnEndPrintPreview(dc, info, point, preview);
  }
};

class ViewPrintTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(frame.Create(nullptr, "Pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
    ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &frame, AFX_IDW_PANE_FIRST));
  }
  CFrameWnd frame;
  PagesView view;
  TempDirForPrint dir;
  NxDialogScript script;
};

TEST_F(ViewPrintTest, PagesGoIntoThePdfBetweenBeginAndEnd)
{
  std::string pdf = dir.File("three.pdf");
  view.maxPage = 3;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  view.OnFilePrint();
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), 3);
  EXPECT_EQ(view.log, (std::vector<std::string>{"prepare", "begin", "page 1 1090x1604", "page 2 1090x1604",
                                                "page 3 1090x1604", "end"}));
}

TEST_F(ViewPrintTest, WithoutALastPageTheViewOrTheDefaultEndsTheJob)
{
  struct Case {
    UINT lastPage;
    int pages;
  } cases[] = {{0, 1}, {2, 2}, {5, 5}};
  for (const Case &c : cases) {
    std::string pdf = dir.File(("job" + std::to_string(c.lastPage) + ".pdf").c_str());
    view.lastPage = c.lastPage;
    view.log.clear();
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
    view.OnFilePrint();
    EXPECT_EQ(NxPdfPageCount(pdf.c_str()), c.pages) << c.lastPage;
    EXPECT_EQ(view.log.back(), "end");
  }
  // Cancelled in the dialog: nothing begins, no file.
  view.log.clear();
  script.Expect(NX_IDD_PRINT, [](NxDialogDriver &d) { d.PrintTo(nullptr); });
  view.OnFilePrint();
  EXPECT_EQ(view.log, (std::vector<std::string>{"prepare"}));
}

TEST_F(ViewPrintTest, PreviewShowsOnePageAtATimeAndEndsWithTheView)
{
  view.maxPage = 3;
  view.OnFilePrintPreview();  // no dialog: an unscripted one would fail the test
  CPreviewView *preview = CPreviewView::NxActive(&view);
  ASSERT_NE(preview, nullptr);
  EXPECT_TRUE(preview->GetPrintInfo()->m_bPreview);
  EXPECT_EQ(view.log, (std::vector<std::string>{"prepare preview", "begin", "page 1 preview 1090x1604"}));
  EXPECT_EQ(preview->NxPageCount(), 3u);
  EXPECT_EQ(preview->NxCurrentPage(), 1u);
  EXPECT_EQ(preview->NxInkCount(), 100 * 100);
  EXPECT_FALSE(preview->GetDlgItem(NX_ID_PREVIEW_PREV)->IsWindowEnabled());

  // The buttons, as the user presses them: only the page shown is drawn.
  view.log.clear();
  NxDialogDriver user(preview);
  user.Click(NX_ID_PREVIEW_NEXT);
  user.Click(NX_ID_PREVIEW_NEXT);
  EXPECT_EQ(preview->NxCurrentPage(), 3u);
  EXPECT_EQ(preview->NxInkCount(), 300 * 100);
  EXPECT_FALSE(preview->GetDlgItem(NX_ID_PREVIEW_NEXT)->IsWindowEnabled());
  EXPECT_FALSE(preview->NxNextPage());
  user.Click(NX_ID_PREVIEW_PREV);
  EXPECT_EQ(preview->NxCurrentPage(), 2u);
  EXPECT_EQ(preview->NxInkCount(), 200 * 100);
  EXPECT_EQ(view.log, (std::vector<std::string>{"page 2 preview 1090x1604", "page 3 preview 1090x1604",
                                                "page 2 preview 1090x1604"}));

  // Asked again, the open preview comes forward.
  view.OnFilePrintPreview();
  EXPECT_EQ(CPreviewView::NxActive(&view), preview);

  view.log.clear();
  user.Click(NX_ID_PREVIEW_CLOSE);
  EXPECT_EQ(view.log, (std::vector<std::string>{"end preview", "end"}));
  EXPECT_EQ(CPreviewView::NxActive(&view), nullptr);
}

// The preview is a window of its own that shows the view's data: while it
// is up it stands as a modal window does, so that late work waits for it,
// and its close (the button or the window's close box) tells the watchers.
TEST_F(ViewPrintTest, PreviewStandsWhileItIsUp)
{
  view.maxPage = 2;
  for (bool closeBox : {false, true}) {
    SCOPED_TRACE(closeBox ? "the close box" : "Close");
    ASSERT_FALSE(NxModalStands());
    view.OnFilePrintPreview();
    CPreviewView *preview = CPreviewView::NxActive(&view);
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(NxModalStands()) << "late work would change the pages under the preview";
    int told = 0;
    NxWhenNoModalStands([&told] { ++told; });
    NxDialogDriver(preview).Click(NX_ID_PREVIEW_NEXT);
    EXPECT_EQ(told, 0);
    if (closeBox)
      NxUiDriver(preview).CloseWindow();
    else
      NxDialogDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
    NxUiDriver::Settle();
    EXPECT_EQ(CPreviewView::NxActive(&view), nullptr);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(NxModalStands());
  }
}

TEST_F(ViewPrintTest, PreviewCountsPagesTheViewEndsItselfAndPrintsFromThePreview)
{
  view.lastPage = 4;
  view.OnFilePrintPreview();
  CPreviewView *preview = CPreviewView::NxActive(&view);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->NxPageCount(), 4u);
  EXPECT_EQ(preview->NxCurrentPage(), 1u);
  EXPECT_EQ(preview->NxInkCount(), 100 * 100);  // the page shown is drawn again after counting
  for (int i = 0; i < 5; ++i)
    preview->NxNextPage();
  EXPECT_EQ(preview->NxCurrentPage(), 4u);

  // Print from the preview: it closes, then the print dialog and the job.
  std::string pdf = dir.File("from-preview.pdf");
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  view.log.clear();
  NxDialogDriver(preview).Click(NX_ID_PREVIEW_PRINT);
  EXPECT_EQ(CPreviewView::NxActive(&view), nullptr);
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), 4);
  ASSERT_GE(view.log.size(), 4u);
  EXPECT_EQ(view.log[0], "end preview");
  EXPECT_EQ(view.log[2], "prepare");
  EXPECT_EQ(view.log.back(), "end");

  // A preview of a view that says it has one page shows that one.
  view.lastPage = 0;
  view.maxPage = 1;
  view.OnFilePrintPreview();
  preview = CPreviewView::NxActive(&view);
  ASSERT_NE(preview, nullptr);
  EXPECT_EQ(preview->NxPageCount(), 1u);
  EXPECT_FALSE(preview->NxNextPage());
  preview->NxClose();
}

// A view that ends the job itself: Next Page is offered while a page
// follows and greyed on the last one before anyone presses it, and the
// window says which page it shows.
TEST_F(ViewPrintTest, PreviewOffersNextPageExactlyWhileOneFollows)
{
  view.lastPage = 3;
  view.OnFilePrintPreview();
  CPreviewView *preview = CPreviewView::NxActive(&view);
  ASSERT_NE(preview, nullptr);
  NxUiDriver user(preview);
  CString label;
  for (UINT page = 1; page <= 3; ++page) {
    SCOPED_TRACE(page);
    EXPECT_EQ(preview->NxCurrentPage(), page);
    EXPECT_EQ(preview->NxInkCount(), int(page) * 100 * 100);
    EXPECT_EQ(preview->GetDlgItem(NX_ID_PREVIEW_NEXT)->IsWindowEnabled(), page < 3);
    preview->GetDlgItemText(NX_ID_PREVIEW_PAGE, label);
    EXPECT_EQ(std::string(label), page < 3 ? "Page " + std::to_string(page) : "Page 3 of 3");
    if (page < 3)
      user.Click(NX_ID_PREVIEW_NEXT);
  }
  user.Click(NX_ID_PREVIEW_PREV);
  EXPECT_EQ(preview->NxCurrentPage(), 2u);
  EXPECT_TRUE(preview->GetDlgItem(NX_ID_PREVIEW_NEXT)->IsWindowEnabled());
  preview->GetDlgItemText(NX_ID_PREVIEW_PAGE, label);
  EXPECT_EQ(std::string(label), "Page 2 of 3");
  // A job of one page: nothing to turn to.
  preview->NxClose();
  view.lastPage = 1;
  view.OnFilePrintPreview();
  preview = CPreviewView::NxActive(&view);
  ASSERT_NE(preview, nullptr);
  EXPECT_FALSE(preview->GetDlgItem(NX_ID_PREVIEW_NEXT)->IsWindowEnabled());
  EXPECT_FALSE(preview->GetDlgItem(NX_ID_PREVIEW_PREV)->IsWindowEnabled());
  preview->NxClose();
}

// Pages typed past the end of a job whose length the dialog did not know:
// no file, no blank sheet, and the person is told how many pages there
// are; a range that starts inside the job prints the pages it has.
TEST_F(ViewPrintTest, ARangePastTheLastPagePrintsNothingAndSaysSo)
{
  struct Case {
    const char *what;
    UINT lastPage, countedPages;
    const char *from, *to;
    int pages;         // in the file; 0: no file
    const char *said;  // the box, or nothing
  } cases[] = {
      {"the view ends the job", 2, 0, "5", "6", 0, "There is no page 5: the printout has 2 pages. Nothing was printed."},
      {"just past the end", 2, 0, "3", "3", 0, "There is no page 3: the printout has 2 pages. Nothing was printed."},
      {"one page", 1, 0, "2", "4", 0, "There is no page 2: the printout has 1 page. Nothing was printed."},
      {"counted as the job begins", 0, 2, "5", "6", 0,
       "There is no page 5: the printout has 2 pages. Nothing was printed."},
      {"a range reaching past the end", 0, 2, "2", "6", 1, nullptr},
      {"counted, and ended sooner", 2, 5, "4", "4", 0,
       "There is no page 4: the printout has 2 pages. Nothing was printed."},
      {"the default's one page", 0, 0, "2", "2", 0, "There is no page 2: the printout has 1 page. Nothing was printed."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    view.lastPage = c.lastPage;
    view.countedPages = c.countedPages;
    view.log.clear();
    std::string pdf = dir.File((std::string(c.what) + ".pdf").c_str());
    NxTestMessageBoxes boxes;
    if (c.said)
      boxes.Answer(IDOK);
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) {
      d.Click(NX_IDC_PRINT_PAGES);
      d.Type(NX_IDC_PRINT_FROM, c.from);
      d.Type(NX_IDC_PRINT_TO, c.to);
      d.Type(NX_IDC_PRINT_FILE, pdf.c_str());
      d.Click(IDOK);
    });
    view.OnFilePrint();
    EXPECT_EQ(script.Remaining(), 0u);
    if (c.pages) {
      EXPECT_EQ(NxPdfPageCount(pdf.c_str()), c.pages);
    } else {
      EXPECT_FALSE(std::filesystem::exists(pdf)) << "a file of blank sheets";
    }
    ASSERT_EQ(boxes.Shown().size(), c.said ? 1u : 0u);
    if (c.said) {
      EXPECT_EQ(boxes.Shown()[0].text, c.said);
    }
    EXPECT_EQ(view.log.back(), "end");
    EXPECT_EQ(std::count_if(view.log.begin(), view.log.end(),
                            [](const std::string &step) { return step.rfind("page ", 0) == 0; }),
              c.pages)
        << "pages drawn";
  }
}

TEST_F(ViewPrintTest, APrintedScrollViewStartsAtTheDocumentsOrigin)
{
  class Scrolled : public CScrollView {
  public:
    CPoint origin;
    void OnDraw(CDC *dc) override { origin = Origin(dc); }
    static CPoint Origin(CDC *dc)
    {
      CPoint p(0, 0);
      dc->LPtoDP(&p, 1);
      return p;
    }
  } scrolled;
  ASSERT_TRUE(scrolled.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &frame, 0xE901));
  scrolled.SetScrollSizes(MM_TEXT, CSize(1000, 1000));
  scrolled.ScrollToPosition(CPoint(0, 300));
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  scrolled.OnPrepareDC(&screen);
  EXPECT_EQ(Scrolled::Origin(&screen), CPoint(0, -300));
  std::string pdf = dir.File("scrolled.pdf");
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  scrolled.OnFilePrint();
  EXPECT_EQ(scrolled.origin, CPoint(0, 0));
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), 1);
}

}  // namespace

// A job that may go to a file: the answer is OK with PD_PRINTTOFILE and no
// printer DC (the program writes the file); a later PDF answer clears it.
TEST(PrintDialogTest, PrintingToAFileLeavesTheFileToTheProgram)
{
  NxQtEnsureApplication();
  CPrintDialog dialog(FALSE, PD_ALLPAGES | PD_NOPAGENUMS | PD_NOSELECTION);
  {
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [](NxDialogDriver &d) { d.PrintToFile(); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  EXPECT_NE(dialog.m_pd.Flags & PD_PRINTTOFILE, 0u);
  EXPECT_EQ(dialog.GetPrinterDC(), nullptr);
  std::string pdf = (std::filesystem::temp_directory_path() / "print-to-file-then-pdf.pdf").string();
  {
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  EXPECT_EQ(dialog.m_pd.Flags & PD_PRINTTOFILE, 0u);
  EXPECT_NE(dialog.GetPrinterDC(), nullptr);
}

namespace {

// The text of a file (the PDF's page boxes are plain text in it).
std::string ReadAll(const std::string &path)
{
  std::string out;
  if (FILE *f = fopen(path.c_str(), "rb")) {
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
      out.append(buffer, n);
    fclose(f);
  }
  return out;
}

TEST_F(ViewPrintTest, TheUserPrintsAPageRangeTypedInTheDialog)
{
  std::string pdf = dir.File("range.pdf");
  view.maxPage = 5;
  NxTestMessageBoxes boxes;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(NX_IDC_PRINT_PAGES));
    EXPECT_EQ(d.Check(NX_IDC_PRINT_ALL), BST_CHECKED);
    EXPECT_FALSE(d.Enabled(NX_IDC_PRINT_FROM));  // until Pages is picked
    d.Click(NX_IDC_PRINT_PAGES);
    EXPECT_TRUE(d.Enabled(NX_IDC_PRINT_FROM));
    EXPECT_EQ(std::string(d.Text(NX_IDC_PRINT_TO)), "5");
    // A range the document does not have is refused, and the dialog stays.
    d.Type(NX_IDC_PRINT_FROM, "4");
    d.Type(NX_IDC_PRINT_TO, "9");
    d.Type(NX_IDC_PRINT_FILE, pdf.c_str());
    boxes.Answer(IDOK);
    d.Click(IDOK);
    ASSERT_TRUE(d.IsOpen());
    d.Type(NX_IDC_PRINT_FROM, "2");
    d.Type(NX_IDC_PRINT_TO, "4");
    d.Click(IDOK);
  });
  view.OnFilePrint();
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Enter the pages to print as numbers from 1 to 5, the first no higher than the last.");
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), 3);
  EXPECT_EQ(view.log, (std::vector<std::string>{"prepare", "begin", "page 2 1090x1604", "page 3 1090x1604",
                                                "page 4 1090x1604", "end"}));
}

TEST_F(ViewPrintTest, TheFileIsProposedInTheUsersDocumentsUnderTheDocumentsTitle)
{
  class Titled : public CDocument {
  } doc;
  doc.SetTitle("*Standard/Policy");
  view.maxPage = 1;
  doc.AddView(&view);
  std::string proposed;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) {
    proposed = d.Text(NX_IDC_PRINT_FILE).GetString();
    d.PrintTo(nullptr);
  });
  view.OnFilePrint();
  doc.RemoveView(&view);
  std::string documents = NxUserDocumentsFolder();
  EXPECT_EQ(proposed, documents + "/Standard_Policy.pdf");
  char cwd[4096] = {};
  ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
  EXPECT_NE(std::filesystem::path(proposed).parent_path(), std::filesystem::path(cwd));
  const char *home = getenv("HOME");
  ASSERT_NE(home, nullptr);
  EXPECT_EQ(documents.rfind(home, 0), 0u) << documents;
}

TEST_F(ViewPrintTest, BrowseStartsInTheDocumentsFolderAndTakesTheFileChosen)
{
  view.maxPage = 1;
  std::string chosen = dir.File("chosen.pdf");
  std::string startedIn;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) {
    d.Click(NX_IDC_PRINT_BROWSE);
    EXPECT_EQ(std::string(d.Text(NX_IDC_PRINT_FILE)), chosen);
    d.Click(IDOK);
  });
  script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &f) {
    auto *file = dynamic_cast<CFileDialog *>(f.Window());
    ASSERT_NE(file, nullptr);
    startedIn = file->m_ofn.lpstrInitialDir ? file->m_ofn.lpstrInitialDir : "";
    f.ChooseFile(chosen.c_str());
  });
  view.OnFilePrint();
  EXPECT_EQ(startedIn, NxUserDocumentsFolder());
  EXPECT_EQ(NxPdfPageCount(chosen.c_str()), 1);
}

TEST_F(ViewPrintTest, CancelWhilePrintingStopsTheJobAndLeavesNoFile)
{
  class Cancelling : public PagesView {
  public:
    bool sawWindow = false;
    void OnPrint(CDC *dc, CPrintInfo *info) override
    {
      PagesView::OnPrint(dc, info);
      CWnd *progress = NxPrintingWindow();
      sawWindow = sawWindow || progress != nullptr;
      // The person clicks Cancel while page 2 is being drawn.
      if (progress && info->m_nCurPage == 2)
        NxUiDriver(progress).Click(IDCANCEL);
    }
  } cancelling;
  ASSERT_TRUE(cancelling.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &frame, 0xE902));
  cancelling.maxPage = 6;
  std::string pdf = dir.File("cancelled.pdf");
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  cancelling.OnFilePrint();  // an unscripted message box would fail the test
  EXPECT_TRUE(cancelling.sawWindow);
  EXPECT_EQ(cancelling.log, (std::vector<std::string>{"prepare", "begin", "page 1 1090x1604", "page 2 1090x1604",
                                                      "end"}));
  EXPECT_FALSE(std::filesystem::exists(pdf));
  EXPECT_EQ(NxPrintingWindow(), nullptr);
}

TEST_F(ViewPrintTest, AJobReachingTheSizeBoundStopsSaysWhyAndLeavesNoFile)
{
  // Pages that do not compress: each one adds much to the file.
  class Noisy : public PagesView {
  public:
    void OnPrint(CDC *dc, CPrintInfo *info) override
    {
      PagesView::OnPrint(dc, info);
      unsigned seed = info->m_nCurPage * 7919u;
      for (int y = 0; y < 300; y += 2)
        for (int x = 0; x < 600; x += 2) {
          seed = seed * 1103515245u + 12345u;
          dc->SetPixel(x, y, RGB(seed >> 24, seed >> 16, seed >> 8));
        }
    }
  } noisy;
  ASSERT_TRUE(noisy.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 200, 100), &frame, 0xE903));
  noisy.maxPage = 40;
  NxSetPdfSizeLimit(200 * 1024);
  std::string pdf = dir.File("bounded.pdf");
  NxTestMessageBoxes boxes;
  boxes.Answer(IDOK);
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  noisy.OnFilePrint();
  NxSetPdfSizeLimit(0);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_NE(boxes.Shown()[0].text.find("The printout was stopped at page "), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_NE(boxes.Shown()[0].text.find("Pages from"), std::string::npos);
  EXPECT_LT(noisy.log.size(), 40u);
  EXPECT_EQ(noisy.log.back(), "end");
  EXPECT_FALSE(std::filesystem::exists(pdf));
}

TEST_F(ViewPrintTest, PreviewZoomsInAndOutWithItsButtons)
{
  view.maxPage = 2;
  view.OnFilePrintPreview();
  CPreviewView *preview = CPreviewView::NxActive(&view);
  ASSERT_NE(preview, nullptr);
  NxUiDriver user(preview);
  CSize fitted = preview->NxShownPageSize();
  EXPECT_GT(fitted.cx, 0);
  EXPECT_FALSE(preview->GetDlgItem(NX_ID_PREVIEW_ZOOMOUT)->IsWindowEnabled());
  std::vector<CSize> sizes{fitted};
  for (int i = 0; i < CPreviewView::kMaxZoom; ++i) {
    ASSERT_TRUE(preview->GetDlgItem(NX_ID_PREVIEW_ZOOMIN)->IsWindowEnabled());
    user.Click(NX_ID_PREVIEW_ZOOMIN);
    CSize shown = preview->NxShownPageSize();
    EXPECT_GT(shown.cx, sizes.back().cx);
    // The page keeps its proportions.
    EXPECT_NEAR(double(shown.cy) / shown.cx, 1754.0 / 1240.0, 0.01);
    sizes.push_back(shown);
  }
  EXPECT_FALSE(preview->GetDlgItem(NX_ID_PREVIEW_ZOOMIN)->IsWindowEnabled());
  EXPECT_GE(sizes.back().cx, 1240);  // the page's own pixels and more: legible
  // The next page keeps the zoom.
  user.Click(NX_ID_PREVIEW_NEXT);
  EXPECT_EQ(preview->NxShownPageSize(), sizes.back());
  user.Click(NX_ID_PREVIEW_ZOOMOUT);
  EXPECT_EQ(preview->NxShownPageSize(), sizes[sizes.size() - 2]);
  preview->NxClose();
}

TEST_F(ViewPrintTest, PrintSetupChoosesThePaperAndOrientationOfLaterJobs)
{
  NxPageSetup before = NxGetPageSetup();
  CPrintDialog setup(TRUE, PD_ALLPAGES | PD_USEDEVMODECOPIES | PD_NOPAGENUMS | PD_HIDEPRINTTOFILE | PD_NOSELECTION,
                     &frame);
  script.Expect(NX_IDD_PRINTSETUP, [](NxDialogDriver &d) {
    EXPECT_EQ(d.Check(NX_IDC_SETUP_PORTRAIT), BST_CHECKED);
    EXPECT_EQ(std::string(d.Text(NX_IDC_SETUP_PAPER)), "A4 (210 x 297 mm)");
    d.Select(NX_IDC_SETUP_PAPER, 1);  // Letter
    d.Click(NX_IDC_SETUP_LANDSCAPE);
    d.Click(IDOK);
  });
  ASSERT_EQ(setup.DoModal(), IDOK);
  view.maxPage = 1;
  std::string pdf = dir.File("landscape.pdf");
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) {
    EXPECT_NE(std::string(d.Text(NX_IDC_PRINT_SETTINGS)).find("Letter (8.5 x 11 in), landscape"), std::string::npos);
    d.PrintTo(pdf.c_str());
  });
  view.OnFilePrint();
  NxSetPageSetup(before);
  // Letter on its side at 150 dpi, less half an inch of margin on every side.
  EXPECT_EQ(view.log, (std::vector<std::string>{"prepare", "begin", "page 1 1500x1125", "end"}));
  // The page in points: Letter on its side.
  std::string text = ReadAll(pdf);
  size_t box = text.find("/MediaBox");
  ASSERT_NE(box, std::string::npos);
  size_t open = text.find('[', box), close = text.find(']', box);
  ASSERT_LT(open, close);
  std::istringstream numbers(text.substr(open + 1, close - open - 1));
  std::vector<double> corners;
  for (double v; numbers >> v;)
    corners.push_back(v);
  ASSERT_EQ(corners.size(), 4u);
  EXPECT_NEAR(corners[2] - corners[0], 792, 1);
  EXPECT_NEAR(corners[3] - corners[1], 612, 1);
  // Cancel keeps what was chosen.
  CPrintDialog again(TRUE);
  script.Expect(NX_IDD_PRINTSETUP, [](NxDialogDriver &d) {
    d.Click(NX_IDC_SETUP_LANDSCAPE);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(again.DoModal(), IDCANCEL);
  EXPECT_FALSE(NxGetPageSetup().landscape);
}

}  // namespace

#include "platform/test/layoutcheck.h"

// The layer's own print dialogs read as designed: nothing cut or overlapping.
TEST(PrintDialogTest, ThePrintDialogsLayOutCleanly)
{
  NxQtEnsureApplication();
  CPrintDialog print(FALSE);
  NxDialogScript script;
  script.Expect(NX_IDD_PRINT, [](NxDialogDriver &d) { d.PrintTo(nullptr); });
  EXPECT_EQ(print.DoModal(), IDCANCEL);  // installs the templates
  for (UINT id : {UINT(NX_IDD_PRINT), UINT(NX_IDD_PRINTSETUP)}) {
    const NxDlgTemplate *t = NxFindDialogTemplate(id);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(NxCheckDialogLayout(t), std::vector<std::string>{});
  }
}
