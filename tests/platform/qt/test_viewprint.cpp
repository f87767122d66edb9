// A view's printing into a PDF and its print preview.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/qt/frame.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/view.h"
#include "platform/test/dialogscript.h"

namespace {

class TempDir {
public:
  TempDir()
  {
    char pattern[] = "/tmp/nx-viewprint-XXXXXX";
    path = mkdtemp(pattern) ? pattern : "";
  }
  ~TempDir()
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
  std::vector<std::string> log;

  void OnDraw(CDC *dc) override { log.push_back("draw"); (void)dc; }
  BOOL OnPreparePrinting(CPrintInfo *info) override
  {
    log.push_back(info->m_bPreview ? "prepare preview" : "prepare");
    if (maxPage)
      info->SetMaxPage(maxPage);
    return DoPreparePrinting(info);
  }
  void OnBeginPrinting(CDC *dc, CPrintInfo *) override { log.push_back(dc->IsPrinting() ? "begin" : "begin?"); }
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
  TempDir dir;
  NxDialogScript script;
};

TEST_F(ViewPrintTest, PagesGoIntoThePdfBetweenBeginAndEnd)
{
  std::string pdf = dir.File("three.pdf");
  view.maxPage = 3;
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  view.OnFilePrint();
  EXPECT_EQ(NxPdfPageCount(pdf.c_str()), 3);
  EXPECT_EQ(view.log, (std::vector<std::string>{"prepare", "begin", "page 1 1240x1754", "page 2 1240x1754",
                                                "page 3 1240x1754", "end"}));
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
  EXPECT_EQ(view.log, (std::vector<std::string>{"prepare preview", "begin", "page 1 preview 1240x1754"}));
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
  EXPECT_EQ(view.log, (std::vector<std::string>{"page 2 preview 1240x1754", "page 3 preview 1240x1754",
                                                "page 2 preview 1240x1754"}));

  // Asked again, the open preview comes forward.
  view.OnFilePrintPreview();
  EXPECT_EQ(CPreviewView::NxActive(&view), preview);

  view.log.clear();
  user.Click(NX_ID_PREVIEW_CLOSE);
  EXPECT_EQ(view.log, (std::vector<std::string>{"end preview", "end"}));
  EXPECT_EQ(CPreviewView::NxActive(&view), nullptr);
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
