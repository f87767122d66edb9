// Printing the security rule grid of the bundled policy as a person does it:
// File > Print and Print Preview from the main frame. The screen's layout
// stays as it was, and the printed pages are readable: the headings on
// every page, the rows filling each page, nothing cut at the edges.
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/qdtreeview.h"
#include "bandwidth/qdview.h"
#include "platform/qt/preview.h"
#include "platform/qt/print.h"
#include "platform/qt/tabctrl.h"
#include "platform/qt/winutil.h"
#include "platform/test/pdfimages.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/support/printedpages.h"
#include "tests/rulewright/support/bundledqd.h"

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
  CNorvaneMainTabView *Tabs() { return dynamic_cast<CNorvaneMainTabView *>(GetMainTabView()); }
  // The tab of a policy kind clicked as a person does; its view.
  CView *ClickTabOfKind(NxUiDriver &person, int kind)
  {
    for (int i = 0; Tabs() && i < Tabs()->GetTabCount(); ++i)
      if (Tabs()->KindOfView(Tabs()->GetViewAt(i)) == kind) {
        person.ClickTab(Tabs()->GetTabCtrl().GetDlgCtrlID(), i);
        NxUiDriver::Settle();
        EXPECT_EQ(Tabs()->GetTabCtrl().GetCurSel(), i);
        return Tabs()->GetViewAt(i);
      }
    ADD_FAILURE() << "no tab of kind " << kind;
    return nullptr;
  }
  // File > Print into pdf, what each page drew kept.
  std::vector<std::vector<NxDcOp>> PrintRecorded(const std::string &pdf)
  {
    NxUiDriver person(app->GetMainFrame());
    NxDialogScript script;
    script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
    NxSetPrintRecording(true);
    EXPECT_TRUE(person.PickMenu(ID_FILE_PRINT));
    std::vector<std::vector<NxDcOp>> pages = NxPrintedPages();
    NxSetPrintRecording(false);
    EXPECT_EQ(script.Remaining(), 0u);
    return pages;
  }
  // The texts of a page that say text.
  static std::vector<NxDcOp> TextsSaying(const std::vector<NxDcOp> &page, const CString &text)
  {
    std::vector<NxDcOp> out;
    for (const NxDcOp &op : page)
      if (op.kind == NxDcOp::kText && op.text == text)
        out.push_back(op);
    return out;
  }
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

// Esc closes the preview as its Close does, whichever of its buttons was
// pressed last, and the grid is no longer printing.
TEST_F(GridPrintTest, EscClosesThePreview)
{
  ASSERT_TRUE(StartLocal());
  NxUiDriver person(app->GetMainFrame());
  for (UINT pressed : {0u, UINT(NX_ID_PREVIEW_ZOOMIN)}) {
    SCOPED_TRACE(pressed);
    ASSERT_TRUE(person.PickMenu(ID_RULE_PRINT_PREVIEW));
    CPreviewView *preview = CPreviewView::NxActive(View());
    ASSERT_NE(preview, nullptr);
    NxUiDriver keys(preview);
    if (pressed)
      keys.Click(int(pressed));
    keys.Key(VK_ESCAPE);
    NxUiDriver::Settle();
    EXPECT_EQ(CPreviewView::NxActive(View()), nullptr) << "Esc left the preview open";
    if (CPreviewView *left = CPreviewView::NxActive(View()))
      NxUiDriver(left).Click(NX_ID_PREVIEW_CLOSE);
  }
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

// The column headings print at the size they have beside the cells' texts
// on the screen, inside their heading boxes: on the security tab, and on
// the address translation tab whose headings stand in two rows.
TEST_F(GridPrintTest, HeadingsPrintAtTheTextsScaleInsideTheirBoxes)
{
  ASSERT_TRUE(StartLocal());
  ShowMainFrame();
  NxUiDriver person(app->GetMainFrame());
  ASSERT_NE(ClickTabOfKind(person, 0), nullptr);
  CNxRulesView *security = View();
  std::vector<std::vector<NxDcOp>> pages = PrintRecorded(Pdf("security.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  // A cell's text: rule 3's Comment.
  std::vector<NxDcOp> cell = TextsSaying(pages[0], "Everything else is dropped");
  ASSERT_EQ(cell.size(), 1u);
  const int textHeight = cell[0].device.Height();
  ASSERT_GT(textHeight, 0);
  const int box = security->GetHeaderHeight();
  for (int i = 0; i < security->GetColumnCount(); ++i) {
    const CString &heading = security->GetColumn(i)->m_header;
    SCOPED_TRACE(heading.GetString());
    std::vector<NxDcOp> drawn = TextsSaying(pages[0], heading);
    ASSERT_EQ(drawn.size(), 1u);
    // Bold and a little larger than the cells' texts, as on the screen.
    EXPECT_LE(drawn[0].device.Height() * 10, textHeight * 18);
    // Inside the heading box (5 to 5 + the header's height in the grid's units).
    EXPECT_GE(drawn[0].rect.top, 5);
    EXPECT_LE(drawn[0].rect.bottom, 5 + box);
  }

  auto *translation = dynamic_cast<CNxRulesView *>(ClickTabOfKind(person, 1));
  ASSERT_NE(translation, nullptr);
  pages = PrintRecorded(Pdf("translation.pdf"));
  ASSERT_EQ(pages.size(), 1u);
  // The group captions fill the upper row of their boxes, the headings
  // under them the lower row, each whole in its row.
  const int h = translation->GetHeaderHeight(), gap = 3, half = (h - gap) / 2;
  int twoLevel = 0;
  for (int i = 0; i < translation->GetColumnCount(); ++i) {
    CRuleColumn *column = translation->GetColumn(i);
    SCOPED_TRACE(column->m_header.GetString());
    std::vector<NxDcOp> drawn = TextsSaying(pages[0], column->m_header);
    ASSERT_FALSE(drawn.empty());
    EXPECT_LE(drawn[0].device.Height() * 10, textHeight * 18);
    if (!column->m_twoLevel) {
      EXPECT_GE(drawn[0].rect.top, 5);
      EXPECT_LE(drawn[0].rect.bottom, 5 + h);
      continue;
    }
    ++twoLevel;
    for (const NxDcOp &op : drawn) {
      EXPECT_GE(op.rect.top, 5 + half + gap) << "in the lower row";
      EXPECT_LE(op.rect.bottom, 5 + h) << "whole in the lower row";
    }
    if (!column->m_secondText.IsEmpty())
      for (const NxDcOp &op : TextsSaying(pages[0], column->m_secondText)) {
        EXPECT_GE(op.rect.top, 5);
        EXPECT_LE(op.rect.bottom, 5 + half) << "whole in the upper row";
      }
  }
  EXPECT_EQ(twoLevel, 6) << "the original and the translated packet's three columns each";
}

// An object selected in a cell is the screen's business: the printed page
// is the one printed while nothing in the cells was selected.
TEST_F(GridPrintTest, AnObjectSelectedInACellPrintsAsTheOthers)
{
  ASSERT_TRUE(StartLocal());
  ShowMainFrame();
  NxUiDriver person(app->GetMainFrame());
  CNxRulesView *view = View();
  ASSERT_NE(view, nullptr);
  int source = -1, comment = -1;
  for (int i = 0; i < view->GetColumnCount(); ++i) {
    if (view->GetColumn(i)->m_header == "Source")
      source = i;
    if (view->GetColumn(i)->m_header == "Comment")
      comment = i;
  }
  ASSERT_GE(source, 0);
  ASSERT_GE(comment, 0);
  auto *sources = dynamic_cast<CObjectListColumn *>(view->GetColumn(source));
  ASSERT_NE(sources, nullptr);

  // Rule 1 current, its comment the current cell: no object selected.
  person.Click(view, view->GetCellRect(0, comment).CenterPoint());
  NxUiDriver::Settle();
  ASSERT_EQ(view->GetCurrentRow(), 0);
  ASSERT_FALSE(sources->IsItemSelected(0, 0));
  std::string plain = Pdf("plain.pdf");
  ASSERT_EQ(PrintRecorded(plain).size(), 1u);

  // corp-lan, the first object of rule 1's Source, clicked: selected.
  CRect cell = view->GetCellRect(0, source);
  person.Click(view, CPoint(cell.left + 12, cell.top + 8));
  NxUiDriver::Settle();
  ASSERT_TRUE(sources->IsItemSelected(0, 0)) << "corp-lan is selected on the screen";
  std::string selected = Pdf("selected.pdf");
  std::vector<std::vector<NxDcOp>> pages = PrintRecorded(selected);
  ASSERT_EQ(pages.size(), 1u);
  std::vector<NxDcOp> name = TextsSaying(pages[0], "corp-lan");
  ASSERT_EQ(name.size(), 1u);
  EXPECT_NE(name[0].textColour, GetSysColor(COLOR_HIGHLIGHTTEXT));

  std::vector<NxPdfImage> a, b;
  std::string why;
  ASSERT_TRUE(NxReadPdfImages(plain, &a, &why)) << why;
  ASSERT_TRUE(NxReadPdfImages(selected, &b, &why)) << why;
  ASSERT_EQ(a.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  EXPECT_EQ(a[0].width, b[0].width);
  EXPECT_EQ(a[0].height, b[0].height);
  EXPECT_TRUE(a[0].samples == b[0].samples) << "the selection changed the printed page";
}

// The bandwidth tab's grid shows one level of the rule tree: its printout
// says which, above the headings, for the top level and for a level of
// sub-rules alike.
TEST_F(GridPrintTest, ABandwidthPrintoutNamesTheLevelItShows)
{
  ASSERT_TRUE(StartLocal());
  ShowMainFrame();
  NxUiDriver person(app->GetMainFrame());
  auto *tab = dynamic_cast<CQDView *>(ClickTabOfKind(person, 2));
  ASSERT_NE(tab, nullptr);
  CQDRulesView *grid = tab->GetRulesView();
  CQDTreeCtrl *tree = tab->GetTreeView()->GetTreeCtrl();
  auto *base = dynamic_cast<CQDRuleBase *>(app->GetRulesDoc()->GetSelected(1));
  CQDRule *office = nullptr, *mail = nullptr;
  ASSERT_NO_FATAL_FAILURE(FindOfficeAndMail(base, office, mail));

  struct {
    CQDRule *clicked;  // the tree item the person clicks
    const char *title;
    const char *firstRule;
  } cases[] = {
      {office, "Bandwidth Policy - Standard", "Office"},
      {mail, "Bandwidth Policy - Standard, sub-rules of \\Office", "Mail"},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.title);
    CRect r;
    ASSERT_TRUE(tree->GetItemRect(tree->GetItemTreeHandle(tree->FindItem(c.clicked)), &r, TRUE));
    person.Click(tree, r.CenterPoint());
    NxUiDriver::Settle();
    ASSERT_EQ(grid->GetQDRule(0) ? grid->GetQDRule(0)->GetName() : CString(), c.firstRule);
    std::vector<std::vector<NxDcOp>> pages = PrintRecorded(Pdf((std::string(c.firstRule) + ".pdf").c_str()));
    ASSERT_FALSE(pages.empty());
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      std::vector<NxDcOp> title = TextsSaying(pages[p], c.title);
      ASSERT_EQ(title.size(), 1u) << "the page names the level";
      std::vector<NxDcOp> heading = TextsSaying(pages[p], grid->GetColumn(1)->m_header);
      ASSERT_EQ(heading.size(), 1u);
      EXPECT_LE(title[0].device.bottom, heading[0].device.top) << "above the headings";
      EXPECT_EQ(title[0].textColour, RGB(0, 0, 0));
    }
    std::vector<NxDcOp> name = TextsSaying(pages[0], c.firstRule);
    ASSERT_FALSE(name.empty()) << "the level's first rule is printed";
  }
}

}  // namespace
