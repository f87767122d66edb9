// Printing the security rule grid of the bundled policy as a person does it:
// File > Print and Print Preview from the main frame. The screen's layout
// stays as it was, and the printed pages are readable: the headings on
// every page, the rows filling each page, nothing cut at the edges.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/qt/winutil.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/support/printedpages.h"

namespace {

// A DC like the printer's page (A4 at 150 dpi) that records what is drawn.
void MakePrinterLike(CRecordingDC &dc)
{
  dc.SetPrinting(true);
  dc.SetCaps(LOGPIXELSX, 150);
  dc.SetCaps(LOGPIXELSY, 150);
  dc.SetCaps(HORZRES, 1240);
  dc.SetCaps(VERTRES, 1754);
}

class GridPrintTest : public AppFixture {
protected:
  CNxRulesView *View() { return dynamic_cast<CNxRulesView *>(app->m_securityRuleView); }
  // What the screen shows of the grid: each column's width, the content's
  // extent and every row's height and top.
  struct ScreenLayout {
    std::vector<int> widths;
    std::vector<int> heights, tops;
    CSize extent;
    bool operator==(const ScreenLayout &) const = default;
    friend void PrintTo(const ScreenLayout &s, std::ostream *out)
    {
      *out << "extent " << s.extent.cx << "x" << s.extent.cy << ", widths";
      for (int w : s.widths)
        *out << " " << w;
    }
  };
  ScreenLayout Screen()
  {
    ScreenLayout s;
    CNxRulesView *view = View();
    for (int i = 0; i < view->GetColumnCount(); ++i)
      s.widths.push_back(view->GetColumn(i)->m_width);
    for (int row = 0; row < view->GetRuleCount(); ++row) {
      s.heights.push_back(view->GetRuleLayout(row)->entry[RuleRowLayout::kHeight]);
      s.tops.push_back(view->GetRuleLayout(row)->entry[RuleRowLayout::kTop]);
    }
    s.extent = view->GetContentExtent();
    return s;
  }
  void Paint() { NxPaintWindowNow(View()); }
  // Adds rules at the bottom with the Edit menu's command until the tab has count.
  void GrowTo(int count)
  {
    NxUiDriver person(app->GetMainFrame());
    while (View()->GetRuleCount() < count)
      ASSERT_TRUE(person.PickMenu(ID_RULE_ADD_BOTTOM));
    Paint();
  }
  std::string Pdf(const char *name) { return reg.dir() + "/" + name; }
};

TEST_F(GridPrintTest, PrintingAndPreviewLeaveTheScreensColumnsAsTheyWere)
{
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(View(), nullptr);
  Paint();
  ScreenLayout before = Screen();
  ASSERT_GT(before.widths.size(), 5u);
  ASSERT_GT(before.heights.size(), 0u);

  NxUiDriver person(app->GetMainFrame());
  NxDialogScript script;
  std::string pdf = Pdf("grid.pdf");
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT));
  EXPECT_GE(NxPdfPageCount(pdf.c_str()), 1);
  EXPECT_EQ(Screen(), before);
  Paint();
  EXPECT_EQ(Screen(), before) << "the next paint keeps the screen's layout too";

  // The preview: the screen is painted while it is open, between its pages.
  ASSERT_TRUE(person.PickMenu(ID_RULE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(View());
  ASSERT_NE(preview, nullptr);
  Paint();
  EXPECT_EQ(Screen(), before);
  NxUiDriver(preview).Click(NX_ID_PREVIEW_ZOOMIN);
  NxUiDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
  Paint();
  EXPECT_EQ(Screen(), before);
}

TEST_F(GridPrintTest, PagesAreFullAndEachHasTheColumnHeadings)
{
  // A long comment: the printed grid fits it on the page rather than cut it.
  Edit("rules.nxs", ":comments (\"Everything else is dropped\")",
       ":comments (\"Everything else is dropped: no other traffic from any source to any destination is allowed "
       "through any of the gateways, whatever the service, at any time of the day or of the week\")");
  ASSERT_TRUE(StartLocal());
  GrowTo(150);
  CNxRulesView *view = View();
  NxUiDriver person(app->GetMainFrame());
  ASSERT_TRUE(person.PickMenu(ID_RULE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(view);
  ASSERT_NE(preview, nullptr);
  UINT pages = preview->NxPageCount();
  ASSERT_GE(pages, 2u);
  const std::vector<int> &starts = view->GetPageStarts();
  ASSERT_EQ(starts.size(), size_t(pages) + 1);
  CSize page = preview->NxPageSize();
  NxUiDriver user(preview);
  CString firstHeading = view->GetColumn(1)->m_header;
  for (UINT p = 1; p <= pages; ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    ASSERT_EQ(preview->NxCurrentPage(), p);
    CRect ink = preview->NxInkBounds();
    // Across the page's width inside its margins, never cut at an edge.
    EXPECT_GT(ink.Width(), page.cx * 8 / 10);
    EXPECT_GT(ink.left, 0);
    EXPECT_LT(ink.right, page.cx);
    EXPECT_LT(ink.bottom, page.cy);
    // Every page but the last is filled: the next row would not have fitted.
    if (p < pages) {
      EXPECT_GT(ink.bottom, page.cy * 8 / 10) << "the page breaks before it is full";
      user.Click(NX_ID_PREVIEW_NEXT);
    }
  }
  preview->NxClose();

  // The headings are drawn on every page, above the page's rows.
  CPrintInfo info;
  CRecordingDC sizing(1240, 1754, RGB(255, 255, 255), true);
  MakePrinterLike(sizing);
  view->OnBeginPrinting(&sizing, &info);
  for (UINT p = 1; p <= info.GetMaxPage(); ++p) {
    SCOPED_TRACE("page " + std::to_string(p));
    CRecordingDC dc(1240, 1754, RGB(255, 255, 255), true);
    MakePrinterLike(dc);
    info.m_nCurPage = p;
    view->OnPrepareDC(&dc, &info);
    ASSERT_TRUE(info.m_bContinuePrinting);
    view->OnPrint(&dc, &info);
    int headingY = -1, firstNumberY = -1;
    for (const NxDcOp &op : dc.Texts()) {
      if (headingY < 0 && std::string(op.text) == std::string(firstHeading))
        headingY = op.rect.top;
      if (firstNumberY < 0 && std::string(op.text) == std::to_string(view->GetPageStarts()[p] + 1))
        firstNumberY = op.rect.top;
    }
    // Nothing is cut at the grid's right edge: every text ends inside the
    // printed area (the page less its margins).
    int margin = 1240 / 40;
    for (const NxDcOp &op : dc.Texts())
      EXPECT_LE(op.rect.right, 1240 - margin + 1) << op.text;
    EXPECT_GE(headingY, 0) << "no headings";
    EXPECT_GT(firstNumberY, headingY) << "the page's first rule is below the headings";
  }
  view->OnEndPrinting(&sizing, &info);
}

// File > Print on portrait and on landscape paper (File > Print Setup): the
// headings and every row's first cell lie inside the margins a printer
// leaves unprinted, never at the paper's edge.
TEST_F(GridPrintTest, PrintedPagesKeepTheirInkInsideThePrintersMargins)
{
  ASSERT_TRUE(StartLocal());
  GrowTo(60);
  struct PutBack {
    NxPageSetup setup = NxGetPageSetup();
    ~PutBack() { NxSetPageSetup(setup); }
  } putBack;
  NxUiDriver person(app->GetMainFrame());
  for (UINT orientation : {NX_IDC_SETUP_PORTRAIT, NX_IDC_SETUP_LANDSCAPE}) {
    SCOPED_TRACE(orientation == NX_IDC_SETUP_PORTRAIT ? "portrait" : "landscape");
    NxDialogScript setup;
    setup.Expect(NX_IDD_PRINTSETUP, [&](NxDialogDriver &d) {
      d.Click(orientation);
      d.Click(IDOK);
    });
    ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT_SETUP));
    ASSERT_EQ(orientation == NX_IDC_SETUP_LANDSCAPE, NxGetPageSetup().landscape);
    std::string pdf = Pdf(orientation == NX_IDC_SETUP_LANDSCAPE ? "landscape.pdf" : "portrait.pdf");
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
    ASSERT_TRUE(person.PickMenu(ID_FILE_PRINT));
    const int pages = NxPdfPageCount(pdf.c_str());
    ASSERT_GE(pages, 2);
    nxtest::ExpectInkInsideMargins(pdf, NxGetPageSetup(), size_t(pages));
  }
}

}  // namespace
