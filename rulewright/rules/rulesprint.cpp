// The rule grid's printing: the printer's own layout of the rows (its fonts
// measure other widths and heights than the screen's), page breaks where a
// page is full, the grid's title line and column headings at the top of
// every page, and the screen's layout kept apart from all of it.
#include <algorithm>

#include "common/nxdraw.h"
#include "platform/qt/cdc.h"
#include "platform/qt/print.h"
#include "rules/model/nxrule.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"

namespace {

// The blank edge a printed page keeps around the grid: a fortieth of its width.
int PrintMargin(CDC *dc) { return dc->GetDeviceCaps(HORZRES) / 40; }

// The band a title line takes above the headings, in the layout's units.
constexpr int kTitleBand = 24;

// What of a page the grid may use, in device pixels.
CSize PrintableArea(CDC *dc)
{
  int margin = PrintMargin(dc);
  return CSize(std::max(1, dc->GetDeviceCaps(HORZRES) - 2 * margin),
               std::max(1, dc->GetDeviceCaps(VERTRES) - 2 * margin));
}

}  // namespace

CNxRulesView::LayoutCopy CNxRulesView::TakeLayout()
{
  LayoutCopy copy;
  for (int i = 0; i < m_columnCount; ++i)
    copy.widths.push_back(m_columns[i]->m_width);
  int count = GetRuleCount();
  copy.rows.reserve(size_t(std::max(count, 0)));
  for (int row = 0; row < count; ++row) {
    RuleRowLayout *layout = GetRuleLayout(row);
    copy.rows.push_back(layout ? *layout : RuleRowLayout{});
  }
  copy.contentWidth = m_contentWidth;
  copy.contentHeight = m_contentHeight;
  copy.rowsEnd = m_rowsEnd;
  copy.rowsHeight = m_rowsHeight;
  copy.topsCount = m_topsCount;
  copy.topsStart = m_topsStart;
  copy.laidOut = m_laidOut;
  copy.topsDirty = m_topsDirty;
  return copy;
}

void CNxRulesView::PutLayout(const LayoutCopy &copy)
{
  for (int i = 0; i < m_columnCount && size_t(i) < copy.widths.size(); ++i)
    m_columns[i]->m_width = copy.widths[size_t(i)];
  int count = GetRuleCount();
  for (int row = 0; row < count; ++row) {
    RuleRowLayout *layout = GetRuleLayout(row);
    if (!layout)
      continue;
    if (size_t(row) < copy.rows.size())
      *layout = copy.rows[size_t(row)];
    else
      layout->MarkChanged();
  }
  m_contentWidth = copy.contentWidth;
  m_contentHeight = copy.contentHeight;
  m_rowsEnd = copy.rowsEnd;
  m_rowsHeight = copy.rowsHeight;
  m_topsCount = copy.topsCount;
  m_topsStart = copy.topsStart;
  m_laidOut = copy.laidOut;
  // Rules that came or went meanwhile are summed again.
  m_topsDirty = copy.topsDirty || size_t(count) != copy.rows.size();
}

int CNxRulesView::PrintRowsTop(int row)
{
  int *e = GetRuleLayout(row)->entry;
  int bands = RowBands(row);
  return e[RuleRowLayout::kTop] - ((bands & 1) ? 10 : 0) - ((bands & 2) ? 13 : 0);
}

int CNxRulesView::PrintRowsBottom(int row)
{
  int *e = GetRuleLayout(row)->entry;
  int after = (RowBands(row) & 4) ? 10 : 0;
  // A run of hidden rows is one strip, its first row's.
  if (IsRowCollapsed(row) && e[RuleRowLayout::kHeight] == 0)
    return e[RuleRowLayout::kTop] + after;
  return e[RuleRowLayout::kTop] + e[RuleRowLayout::kHeight] + 3 + after;
}

void CNxRulesView::OnPrepareDC(CDC *dc, CPrintInfo *info)
{
  CScrollView::OnPrepareDC(dc, info);
  if (!info || !dc->IsPrinting())
    return;
  UINT page = info->m_nCurPage;
  if (page < 1 || page >= m_pageStarts.size()) {
    info->m_bContinuePrinting = FALSE;
    return;
  }
  info->m_bContinuePrinting = TRUE;
  // Every page has the scale of the whole job: the grid as wide as the page.
  CSize area = PrintableArea(dc);
  dc->SetMapMode(MM_ISOTROPIC);
  dc->SetWindowExt(std::max(1, int(m_printWindow.cx)), std::max(1, int(m_printWindow.cy)));
  dc->SetViewportExt(area.cx, area.cy);
}

BOOL CNxRulesView::OnPreparePrinting(CPrintInfo *info) { return DoPreparePrinting(info); }

void CNxRulesView::OnBeginPrinting(CDC *dc, CPrintInfo *info)
{
  m_pageStarts.assign(1, 0);
  m_printing = TRUE;
  LayoutCopy screen = TakeLayout();
  int count = GetRuleCount();
  CSize area = PrintableArea(dc);

  // The printer's layout: its fonts follow the page's scale, and the scale
  // the grid's width as the printer measures it, so a few passes find the
  // width both agree on.
  // The cells' shared font is the screen's, made once: the printed grid is
  // the screen's at the page's scale. (Made on the printer first, it would
  // stay the screen's too.)
  if (m_hWnd) {
    CClientDC screenDc(this);
    NxDrawGetFont(&screenDc, 8, nullptr);
  }
  int saved = dc->SaveDC();
  dc->SetMapMode(MM_ISOTROPIC);
  m_printFirst = 0;
  m_printEnd = count;
  int width = std::max(1, GetContentWidth());
  for (int pass = 0; pass < 6; ++pass) {
    dc->SetWindowExt(width, std::max(1, MulDiv(width, area.cy, area.cx)));
    dc->SetViewportExt(area.cx, area.cy);
    RecalcLayout(dc);
    int measured = std::max(1, GetContentWidth());
    if (measured == width)
      break;
    width = measured;
  }
  // The page maps the width the rows were last laid out to, whether or not
  // the passes agreed to the pixel: the grid is never wider than the page.
  width = std::max(1, GetContentWidth());
  dc->RestoreDC(saved);
  int headerBottom = GetHeaderHeight() + 8;
  SumRowTops(headerBottom);
  m_printWindow = CSize(width, std::max(1, MulDiv(width, area.cy, area.cx)));
  m_printTitle = GetPrintTitle();
  m_printTitleBand = m_printTitle.IsEmpty() ? 0 : kTitleBand;

  // Page breaks: each page has the title, the headings and then as many
  // whole rows as fit below them; a row taller than a page gets a page of
  // its own.
  int room = m_printWindow.cy - m_printTitleBand - headerBottom - 4;
  m_pageStarts.push_back(0);
  int pageTop = count > 0 ? PrintRowsTop(0) : 0;
  for (int row = 0; row < count; ++row) {
    int start = m_pageStarts.back();
    if (row > start && PrintRowsBottom(row) - pageTop > room) {
      m_pageStarts.push_back(row);
      pageTop = PrintRowsTop(row);
    }
  }
  m_printLayout = TakeLayout();
  m_printLayout.contentWidth = GetContentWidth();
  PutLayout(screen);
  m_printFirst = 0;
  m_printEnd = 0;
  info->SetMaxPage(UINT(m_pageStarts.size() - 1));
  info->m_nCurPage = 1;
}

void CNxRulesView::OnPrint(CDC *dc, CPrintInfo *info)
{
  UINT page = info->m_nCurPage;
  if (page < 1 || page >= m_pageStarts.size())
    return;
  int count = GetRuleCount();
  int first = m_pageStarts[page];
  int end = page + 1 < m_pageStarts.size() ? m_pageStarts[page + 1] : count;
  // The printer's layout in place for this page only: the screen may be
  // painted between two pages of a preview.
  LayoutCopy screen = TakeLayout();
  PutLayout(m_printLayout);
  m_printLayoutIn = TRUE;
  int contentWidth = m_printLayout.contentWidth;
  int headerBottom = GetHeaderHeight() + 8;
  int margin = PrintMargin(dc);
  dc->SetViewportOrg(margin, margin);
  int band = m_printTitleBand;

  // The title line, then the column headings head every page.
  int saved;
  if (band > 0) {
    saved = dc->SaveDC();
    dc->SetWindowOrg(0, 0);
    dc->IntersectClipRect(0, 0, contentWidth, band);
    DrawPrintTitle(dc, CRect(5, 0, contentWidth - 3, band));
    dc->RestoreDC(saved);
  }
  saved = dc->SaveDC();
  dc->SetWindowOrg(0, -band);
  dc->IntersectClipRect(0, 0, contentWidth, headerBottom);
  DrawHeader(dc, 0);
  dc->RestoreDC(saved);

  if (first < end && first < count) {
    int top = PrintRowsTop(first);
    int bottom = PrintRowsBottom(end - 1);
    saved = dc->SaveDC();
    dc->SetWindowOrg(0, top - headerBottom - band);
    dc->IntersectClipRect(0, top, contentWidth, bottom);
    m_printFirst = first;
    m_printEnd = end;
    OnDraw(dc);
    dc->RestoreDC(saved);
  }
  m_printLayoutIn = FALSE;
  PutLayout(screen);
}

void CNxRulesView::DrawPrintTitle(CDC *dc, const CRect &rect)
{
  CFont font;
  SelectHeaderFont(dc, font);
  CFont *old = dc->SelectObject(&font);
  COLORREF oldColour = dc->SetTextColor(RGB(0, 0, 0));
  int oldMode = dc->SetBkMode(TRANSPARENT);
  CRect r = rect;
  dc->DrawText(m_printTitle, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
  dc->SelectObject(old);
}

void CNxRulesView::OnEndPrinting(CDC *, CPrintInfo *)
{
  m_printing = FALSE;
  m_printTitle.Empty();
  m_printTitleBand = 0;
  m_printFirst = 0;
  m_printEnd = 0;
  m_printLayout = LayoutCopy{};
  if (m_hWnd)
    Invalidate(TRUE);
}

void CNxRulesView::OnEndPrintPreview(CDC *dc, CPrintInfo *info, POINT point, CPreviewView *preview)
{
  if (m_hWnd)
    Invalidate(TRUE);
  CScrollView::OnEndPrintPreview(dc, info, point, preview);
}
