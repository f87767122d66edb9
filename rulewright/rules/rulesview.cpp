// The rule grid: geometry, layout, painting with row caches, the current
// cell, mouse, keyboard, new rules, the comment editor and printing.
#include "rules/rulesview.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxcolor.h"
#include "common/nxdraw.h"
#include "common/nxobjstore.h"
#include "common/printscale.h"
#include "common/showntext.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/dialog.h"
#include "platform/qt/measureahead.h"
#include "platform/qt/print.h"
#include "rules/commentdlg.h"
#include "rules/editorhost.h"
#include "rules/editormode.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/rulemodelhost.h"
#include "rules/model/ruletab.h"
#include "rules/res/rwgridres.h"
#include "rules/rulecolumns.h"

namespace {
CEditorMode *g_gridConf = nullptr;
}

void RwGridSetAppConf(CEditorMode *conf) { g_gridConf = conf; }
CEditorMode *RwGridAppConf() { return g_gridConf; }
BOOL RwGridHasFeature(unsigned bits) { return g_gridConf ? g_gridConf->HasFeature(bits) : TRUE; }
unsigned RwGridMode() { return g_gridConf ? g_gridConf->GetMode() : RW_MODE_STANDARD; }

IMPLEMENT_DYNAMIC(CNxRulesView, CScrollView)

CNxRulesView::CNxRulesView() = default;

CNxRulesView::~CNxRulesView() { delete m_palette; }

void CNxRulesView::SetRuleBase(CRuleBase *base)
{
  m_ruleBase = base;
  m_laidOut = FALSE;
  m_topsDirty = TRUE;
  if (m_currentRow >= GetRuleCount())
    m_currentRow = GetRuleCount() - 1;
  if (m_hWnd)
    Invalidate(TRUE);
}

CRuleBaseTab *CNxRulesView::GetTab() { return m_ruleBase ? m_ruleBase->GetTab(GetActiveRuleTab()) : nullptr; }

int CNxRulesView::GetRuleCount()
{
  CRuleBaseTab *tab = GetTab();
  return tab ? tab->GetRuleCount() : 0;
}

CNxRuleGeneral *CNxRulesView::GetRule(int row)
{
  CRuleBaseTab *tab = GetTab();
  return tab ? tab->GetRule(row) : nullptr;
}

int CNxRulesView::Refused(int operation, int row)
{
  CRuleBaseTab *tab = GetTab();
  if (!tab)
    return 1;
  int message = tab->GetEditRestriction(operation, row);
  if (message)
    AfxMessageBox(UINT(message), MB_OK);
  return message;
}

CNxRulesDoc *CNxRulesView::GetRulesDoc() const { return dynamic_cast<CNxRulesDoc *>(GetDocument()); }

void CNxRulesView::SetKindModified()
{
  ++m_modifyCount;
  if (CNxRulesDoc *doc = GetRulesDoc())
    doc->SetCurrentKindModified();
  else if (CDocument *other = GetDocument())
    other->SetModifiedFlag(TRUE);
}

void CNxRulesView::InvalidateAllViews()
{
  if (CNxRulesDoc *doc = GetRulesDoc()) {
    doc->InvalidateAllViews(1);
    return;
  }
  CDocument *doc = GetDocument();
  if (!doc) {
    if (m_hWnd)
      Invalidate(TRUE);
    return;
  }
  void *pos = doc->GetFirstViewPosition();
  while (pos) {
    CView *view = doc->GetNextView(pos);
    if (view && view->m_hWnd)
      view->Invalidate(TRUE);
  }
}

void CNxRulesView::OnRuleBaseSelected(int kind)
{
  CNxRulesDoc *doc = GetRulesDoc();
  if (!doc || kind != GetActiveRuleBaseIndex())
    return;
  // GetSelectedRuleBase answers security rule bases only.
  CRuleBase *base = kind == 0 ? doc->GetSelectedRuleBase(kind) : doc->GetSelected(kind);
  if (base == m_ruleBase)
    return;
  // Another rule base: the current cell goes back to its first row.
  SetRuleBase(base);
  m_currentRow = GetRuleCount() > 0 ? 0 : -1;
  MarkAllRowsChanged();
}

void CNxRulesView::SetCurrentRow(int row)
{
  if (row == m_currentRow)
    return;
  InvalidateCurrentRow();
  m_currentRow = row >= 0 && row < GetRuleCount() ? row : -1;
  InvalidateCurrentRow();
}

CRwCurrentRulesKept::CRwCurrentRulesKept(const std::vector<CNxRulesView *> &grids)
{
  for (CNxRulesView *grid : grids)
    if (grid && grid->IsCurrentRowValid())
      m_kept.emplace_back(grid, grid->GetRule(grid->GetCurrentRow()));
}

CRwCurrentRulesKept::~CRwCurrentRulesKept()
{
  for (const auto &[grid, rule] : m_kept) {
    if (grid->IsCurrentRowValid() && grid->GetRule(grid->GetCurrentRow()) == rule)
      continue;
    int row = -1;
    for (int r = 0, n = grid->GetRuleCount(); r < n && row < 0; ++r)
      if (grid->GetRule(r) == rule)
        row = r;
    grid->SetCurrentRow(row);
  }
}

BOOL CNxRulesView::HasWritePermission()
{
  CNxObjectStore *store = GetObjectStore();
  return store && (store->GetPermissions() & 0x80);
}

BOOL CNxRulesView::IsCurrentRowValid() { return m_currentRow >= 0 && m_currentRow < GetRuleCount(); }

RuleRowLayout *CNxRulesView::GetRuleLayout(int row)
{
  CNxRuleGeneral *rule = GetRule(row);
  if (!rule)
    return nullptr;
  if (!rule->GetRowLayout())
    rule->CreateRowLayout();
  return rule->GetRowLayout();
}

void CNxRulesView::MarkAllRowsChanged()
{
  int count = GetRuleCount();
  for (int row = 0; row < count; ++row)
    if (RuleRowLayout *layout = GetRuleLayout(row))
      layout->MarkChanged();
  // Hidden rows may have changed too.
  m_topsDirty = TRUE;
}

BOOL CNxRulesView::IsRowCollapsed(int row)
{
  CRuleBaseTab *tab = GetTab();
  return !m_showHidden && tab && tab->IsRuleHidden(row);
}

// ------------------------------------------------------------------ geometry

namespace {
bool Overlaps(const CRect &a, const CRect &b)
{
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}
int GapAfter(DWORD flags) { return (flags & RWCOL_END_BOX) ? 3 : (flags & RWCOL_END_BOX_WIDE) ? 6 : 0; }
}  // namespace

CRect CNxRulesView::GetCellRect(int row, int column)
{
  CRect r;
  int left = 5;
  for (int i = 0; i < column && i < m_columnCount; ++i)
    left += m_columns[i]->m_width + GapAfter(m_columns[i]->GetFlags());
  r.left = left;
  r.right = left + (column >= 0 && column < m_columnCount ? m_columns[column]->m_width : 0);
  if (row == -1) {
    r.top = 9;
    r.bottom = 9 + GetHeaderHeight();
  } else if (RuleRowLayout *layout = GetRuleLayout(row)) {
    r.top = layout->entry[RuleRowLayout::kTop];
    r.bottom = r.top + layout->entry[RuleRowLayout::kHeight];
  }
  return r;
}

CRect CNxRulesView::GetRowRect(int row)
{
  CRect r(0, 0, m_contentWidth, 0);
  if (RuleRowLayout *layout = GetRuleLayout(row)) {
    r.top = layout->entry[RuleRowLayout::kTop];
    r.bottom = r.top + layout->entry[RuleRowLayout::kHeight];
  }
  return r;
}

int CNxRulesView::GetContentWidth()
{
  int width = 7;
  for (int i = 0; i < m_columnCount; ++i)
    width += m_columns[i]->m_width + GapAfter(m_columns[i]->GetFlags());
  return width;
}

int CNxRulesView::RowBands(int row)
{
  CRuleBaseTab *tab = GetTab();
  CRuleModelHost *host = NxGetRuleModelHost();
  if (!tab || host->IsGlobalPolicyMode() || !tab->HasGlobalRules())
    return 0;
  int count = tab->GetRuleCount();
  int before = tab->GetGlobalBeforeCount();
  int after = tab->GetGlobalAfterCount();
  int bands = 0;
  CNxRuleTab *ruleTab = GetActiveRuleTab() == 0 ? static_cast<CNxRuleTab *>(tab) : nullptr;
  int first = ruleTab ? ruleTab->GetFirstImpliedCount() : 0;
  int beforeLast = ruleTab ? ruleTab->GetBeforeLastImpliedCount() : 0;
  int last = ruleTab ? ruleTab->GetLastImpliedCount() : 0;
  if (first + beforeLast + last == 0) {
    if (before == 0 && row == 0)
      bands |= 1;
    if (before > 0 && row == before - 1)
      bands |= 4;
    if (after > 0 && row == count - after)
      bands |= 2;
  } else {
    if (row == first + before)
      bands |= 1;
    if (after > 0 ? row == count - after - last - beforeLast : row == count - last)
      bands |= 2;
  }
  return bands;
}

int CNxRulesView::GetRowsHeight(int first, int end)
{
  int count = GetRuleCount();
  if (end == -1)
    end = count;
  int height = first == 0 ? GetHeaderHeight() + 6 : 0;
  BOOL inRun = FALSE;
  for (int row = first; row < end && row < count; ++row) {
    int bands = RowBands(row);
    if (bands & (1 | 4))
      height += 10;
    if (bands & 2)
      height += 13;
    if (IsRowCollapsed(row)) {
      if (!inRun)
        height += 6 + 3;
      inRun = TRUE;
      continue;
    }
    inRun = FALSE;
    RuleRowLayout *layout = GetRuleLayout(row);
    height += (layout ? layout->entry[RuleRowLayout::kHeight] : 0) + 3;
  }
  return height + 4;
}

BOOL CNxRulesView::HitTest(CPoint point, int *row, int *column, CPoint *inCell)
{
  if (point.x < 0 || point.y < 0)
    return FALSE;
  // The headings stand over the rows scrolled under them: no row is hit there.
  if (point.y < GetHeadingBand())
    return FALSE;
  CPoint scroll = GetScrollPosition();
  point.x += scroll.x;
  point.y += scroll.y;
  int count = GetRuleCount();
  // Row tops rise with the row: a binary search finds the last row whose
  // top lies above the point.
  int lo = 0, hi = count - 1, found = -1;
  while (lo <= hi) {
    int mid = (lo + hi) / 2;
    RuleRowLayout *layout = GetRuleLayout(mid);
    if (layout->entry[RuleRowLayout::kTop] < point.y) {
      found = mid;
      lo = mid + 1;
    } else {
      hi = mid - 1;
    }
  }
  if (found < 0)
    return FALSE;
  // Rows of a collapsed run share their strip's top, and so does the row
  // after a run that a band crosses: the first of them whose height reaches
  // the point is hit. Only a run's first row has the strip's height; the
  // rest of the run has none.
  int top = GetRuleLayout(found)->entry[RuleRowLayout::kTop];
  while (found > 0 && GetRuleLayout(found - 1)->entry[RuleRowLayout::kTop] == top)
    --found;
  auto heightOf = [this](int row) {
    if (IsRowCollapsed(row))
      return row == 0 || !IsRowCollapsed(row - 1) ? 6 : 0;
    return GetRuleLayout(row)->entry[RuleRowLayout::kHeight];
  };
  while (point.y > top + heightOf(found)) {
    if (++found >= count || GetRuleLayout(found)->entry[RuleRowLayout::kTop] != top)
      return FALSE;
  }
  RuleRowLayout *layout = GetRuleLayout(found);
  int left = 5;
  for (int i = 0; i < m_columnCount; ++i) {
    int right = left + m_columns[i]->m_width;
    int gap = GapAfter(m_columns[i]->GetFlags());
    if (point.x > left && point.x <= right + gap) {
      *row = found;
      *column = i;
      *inCell = CPoint(point.x - left, point.y - layout->entry[RuleRowLayout::kTop]);
      return TRUE;
    }
    left = right + gap;
  }
  return FALSE;
}

// -------------------------------------------------------------- invalidation

void CNxRulesView::InvalidateRuleRow(int row, BOOL erase)
{
  if (row < 0)
    return;
  RuleRowLayout *layout = GetRuleLayout(row);
  if (!layout)
    return;
  layout->MarkChanged();
  if (!m_hWnd)
    return;
  CRect r = GetRowRect(row);
  r.bottom += 3;
  CPoint scroll = GetScrollPosition();
  r.OffsetRect(-scroll.x, -scroll.y);
  InvalidateRect(&r, erase);
}

void CNxRulesView::InvalidateCell(int row, int column, BOOL erase)
{
  RuleRowLayout *layout = GetRuleLayout(row);
  if (!layout)
    return;
  layout->MarkChanged();
  if (!m_hWnd)
    return;
  CRect r = GetCellRect(row, column);
  CPoint scroll = GetScrollPosition();
  r.OffsetRect(-scroll.x, -scroll.y);
  InvalidateRect(&r, erase);
}

void CNxRulesView::InvalidateCurrentRow()
{
  if (IsCurrentRowValid())
    InvalidateRuleRow(m_currentRow, TRUE);
}

void CNxRulesView::SetCurrentCell(int row, int column)
{
  if (row == m_currentRow) {
    if (column != m_currentColumn) {
      if (m_currentColumn >= 0 && IsCurrentRowValid())
        InvalidateCell(m_currentRow, m_currentColumn, FALSE);
      m_currentColumn = column;
      InvalidateCell(row, column, FALSE);
    }
    return;
  }
  if (IsCurrentRowValid())
    InvalidateRuleRow(m_currentRow, TRUE);
  m_currentRow = row;
  m_currentColumn = column;
  InvalidateRuleRow(row, TRUE);
}

// ------------------------------------------------------------------- layout

void CNxRulesView::SelectHeaderFont(CDC *dc, CFont &font)
{
  LOGFONT lf{};
  int height;
  if (dc->IsPrinting()) {
    // A printed page draws the screen's layout at its own scale, the cells'
    // texts with it: the headings keep their size beside those texts.
    height = NxPrintLayoutFontHeight(12);
  } else {
    height = -MulDiv(12, dc->GetDeviceCaps(LOGPIXELSY), 72);
    CSize window = dc->GetWindowExt(), viewport = dc->GetViewportExt();
    if (viewport.cy)
      height = MulDiv(height, window.cy, viewport.cy);
  }
  lf.lfHeight = height;
  lf.lfWeight = FW_BOLD;
  lf.lfPitchAndFamily = BYTE(int(VARIABLE_PITCH) | int(FF_SWISS));
  strcpy(lf.lfFaceName, dc->IsPrinting() ? "Ariel" : "MS Sans Serif");
  font.CreateFontIndirect(&lf);
}

int CNxRulesView::HeaderWidth(CDC *dc, int column)
{
  // A heading is drawn on one line: the column holds all of it, or the
  // headings of neighbouring columns run into each other.
  const CString &header = m_columns[column]->m_header;
  if (header.IsEmpty())
    return 6;
  return int(dc->GetTextExtent(header, header.GetLength()).cx) + 6;
}

BOOL CNxRulesView::MeasureRow(CDC *dc, int row, BOOL printing)
{
  int *e = GetRuleLayout(row)->entry;
  int height = 0;
  for (int i = 0; i < m_columnCount; ++i) {
    CSize size = m_columns[i]->GetCellSize(dc, row);
    e[RuleRowLayout::kCellWidth + i] = std::max(int(size.cx) + 8, m_columns[i]->m_minWidth);
    height = std::max(height, int(size.cy) + 5);
  }
  // Painted again in any case; a printer's sizes hold for the print only.
  e[RuleRowLayout::kNeedsLayout] = 1;
  e[RuleRowLayout::kMeasured] = printing ? 0 : 1;
  if (height == e[RuleRowLayout::kHeight])
    return FALSE;
  e[RuleRowLayout::kHeight] = height;
  return TRUE;
}

BOOL CNxRulesView::SumRowTops(int y)
{
  int count = GetRuleCount();
  BOOL changed = count != m_topsCount;
  // Besides the tops: the total that GetRowsHeight(0, -1) gives, which
  // counts the bands a little differently.
  int total = GetHeaderHeight() + 6;
  BOOL inRun = FALSE;
  for (int row = 0; row < count; ++row) {
    int bands = RowBands(row);
    if (bands & (1 | 4))
      total += 10;
    if (bands & 2)
      total += 13;
    if (bands & 1)
      y += 10;
    if (bands & 2)
      y += 13;
    int *e = GetRuleLayout(row)->entry;
    changed = changed || e[RuleRowLayout::kTop] != y;
    e[RuleRowLayout::kTop] = y;
    if (IsRowCollapsed(row)) {
      // A hidden run is one strip; its rows are measured again once shown.
      changed = changed || e[RuleRowLayout::kHeight] != (inRun ? 0 : 6);
      e[RuleRowLayout::kHeight] = inRun ? 0 : 6;
      e[RuleRowLayout::kNeedsLayout] = 1;
      e[RuleRowLayout::kMeasured] = 0;
      if (!inRun) {
        y += 6 + 3;
        total += 6 + 3;
      }
      inRun = TRUE;
      continue;
    }
    inRun = FALSE;
    y += e[RuleRowLayout::kHeight] + 3;
    total += e[RuleRowLayout::kHeight] + 3;
    if (bands & 4)
      y += 10;
  }
  changed = changed || m_rowsEnd != y || m_rowsHeight != total + 4;
  m_rowsEnd = y;
  m_rowsHeight = total + 4;
  m_topsCount = count;
  m_topsDirty = FALSE;
  return changed;
}

int CNxRulesView::FirstRowAt(int y)
{
  // Tops never fall from one row to the next.
  auto top = [this](int row) { return GetRuleLayout(row)->entry[RuleRowLayout::kTop]; };
  int lo = 0, hi = GetRuleCount();
  while (lo < hi) {
    int mid = lo + (hi - lo) / 2;
    if (top(mid) <= y)
      lo = mid + 1;
    else
      hi = mid;
  }
  if (lo == 0)
    return 0;
  // The rows of a hidden run share their top: back to the run's first.
  int runTop = top(lo - 1);
  int first = 0;
  hi = lo - 1;
  while (first < hi) {
    int mid = first + (hi - first) / 2;
    if (top(mid) < runTop)
      first = mid + 1;
    else
      hi = mid;
  }
  return first;
}

namespace {

// A first layout of at least this many rows measures its texts ahead, when
// the first rows' texts are mostly not known yet.
constexpr int kAheadRows = 200, kSampleRows = 64;

// What the cells of the grid's columns are measured by in the names' font:
// object cells by the names of their objects (or the text a cell shows of
// its own), comments by their longest line.
class CTextsAhead {
public:
  explicit CTextsAhead(CNxRulesView *view)
  {
    for (int i = 0; i < view->GetColumnCount(); ++i) {
      if (auto *list = dynamic_cast<CObjectListColumn *>(view->GetColumn(i)))
        m_lists.push_back(list);
      else if (auto *comment = dynamic_cast<CCommentColumn *>(view->GetColumn(i)))
        m_comments.push_back(comment);
    }
  }
  void Note(int row, std::vector<std::string_view> *texts) const
  {
    for (CObjectListColumn *list : m_lists) {
      CRuleCell *cell = list->GetCell(row);
      int n = cell ? cell->GetCount() : 0;
      if (n == 1 && !cell->GetDisplayText().IsEmpty()) {
        NoteShown(cell->GetDisplayText().GetString(), texts);
        continue;
      }
      if (n == 1 && cell->IsShowValidAddress())
        continue;
      for (int i = 0; i < n; ++i)
        if (const char *name = cell->GetAt(i)->GetName())
          NoteShown(name, texts);
    }
    for (CCommentColumn *comment : m_comments) {
      CNxRuleGeneral *rule = comment->GetRule(row);
      if (!rule)
        continue;
      std::string_view text(rule->GetComment().GetString(), size_t(rule->GetComment().GetLength()));
      std::string_view longest;
      // Among the lines a cell shows.
      int lines = 0;
      for (size_t start = 0; start <= text.size() && lines < CCommentColumn::kShownLines; ++lines) {
        size_t end = std::min(text.find(';', start), text.size());
        if (end - start > longest.size())
          longest = text.substr(start, end - start);
        start = end + 1;
      }
      if (!longest.empty() && longest.size() <= size_t(kNxShownLineBytes))
        texts->push_back(longest);
    }
  }
  bool IsEmpty() const { return m_lists.empty() && m_comments.empty(); }

private:
  // A text longer than a cell shows is measured by its shown part when
  // its cell is laid out, not ahead.
  static void NoteShown(const char *text, std::vector<std::string_view> *texts)
  {
    size_t length = strnlen(text, size_t(kNxShownLineBytes) + 1);
    if (length <= size_t(kNxShownLineBytes))
      texts->emplace_back(text, length);
  }

  std::vector<CObjectListColumn *> m_lists;
  std::vector<CCommentColumn *> m_comments;
};

// Before a long grid's first layout: its cells' texts measured ahead.
void MeasureTextsAhead(CNxRulesView *view, CDC *dc)
{
  int count = view->GetRuleCount();
  if (dc->IsPrinting() || count < kAheadRows)
    return;
  CTextsAhead ahead(view);
  CFont *font = nullptr;
  if (ahead.IsEmpty() || !NxDrawGetFont(dc, 8, &font) || !font)
    return;
  CFont *old = dc->SelectObject(font);
  std::vector<std::string_view> texts;
  auto note = [&](int from, int end) {
    for (int row = from; row < end; ++row)
      if (!view->IsRowCollapsed(row))
        ahead.Note(row, &texts);
  };
  note(0, kSampleRows);
  // Mostly known already (laid out before in this run): the pass finds the
  // few others.
  size_t sampled = texts.size();
  if (sampled > 0 && size_t(NxDcMeasureAhead(*dc, texts)) * 4 >= sampled) {
    texts.clear();
    note(kSampleRows, count);
    NxDcMeasureAhead(*dc, texts);
  }
  if (old)
    dc->SelectObject(old);
}

}  // namespace

BOOL CNxRulesView::RecalcLayout(CDC *dc, BOOL everyRow)
{
  BOOL printing = dc->IsPrinting();
  // A page being printed has the layout the job made for the printer.
  if (printing && m_printLayoutIn)
    return FALSE;
  int count = GetRuleCount();
  // The first layout and a print measure every row; later layouts only the
  // rows not measured yet that are shown (or, for everyRow, all of them).
  BOOL all = printing || !m_laidOut;
  int start = (!printing || m_pageStarts.size() < 2 || m_printFirst == 0) ? GetHeaderHeight() + 8
                                                                          : GetHeaderHeight() + 7;
  if (all || count != m_topsCount || start != m_topsStart || m_layoutChanged)
    m_topsDirty = TRUE;
  BOOL moved = FALSE;
  m_layoutChanged = FALSE;
  m_topsStart = start;

  int width[kMaxColumns];
  for (int i = 0; i < m_columnCount; ++i)
    width[i] = m_columns[i]->m_width;
  // Set when a column's widest cell may have narrowed: the widths are taken
  // again from every row's cells.
  BOOL rescan = all;
  auto measure = [&](int row) {
    int *e = GetRuleLayout(row)->entry;
    int before[kMaxColumns];
    for (int i = 0; i < m_columnCount; ++i)
      before[i] = e[RuleRowLayout::kCellWidth + i];
    BOOL taller = MeasureRow(dc, row, printing);
    for (int i = 0; i < m_columnCount; ++i) {
      int cell = e[RuleRowLayout::kCellWidth + i];
      width[i] = std::max(width[i], cell);
      if (cell < before[i] && before[i] >= m_columns[i]->m_width)
        rescan = TRUE;
    }
    return taller;
  };

  if (all || everyRow) {
    MeasureTextsAhead(this, dc);
    // Nothing the cells show changes while the pass runs: what it measured
    // once holds for the rest of it, and for no later pass.
    m_memoActive = true;
    for (int row = 0; row < count; ++row) {
      if (IsRowCollapsed(row))
        continue;
      if (all || !GetRuleLayout(row)->entry[RuleRowLayout::kMeasured])
        moved = measure(row) || moved;
    }
    m_memoActive = false;
    m_extentMemo.Clear();
    moved = SumRowTops(start) || moved;
  } else {
    if (m_topsDirty)
      moved = SumRowTops(start);
    CRect clip;
    dc->GetClipBox(&clip);
    // A row that changes height moves the ones below it: the tops are summed
    // again and the rows now shown looked at again.
    for (int round = 0; round < 8; ++round) {
      BOOL taller = FALSE;
      for (int row = FirstRowAt(clip.top); row < count; ++row) {
        int *e = GetRuleLayout(row)->entry;
        // Bands before a row reach at most 23 pixels above its top.
        if (e[RuleRowLayout::kTop] - 23 > clip.bottom)
          break;
        if (!e[RuleRowLayout::kMeasured] && !IsRowCollapsed(row))
          taller = measure(row) || taller;
      }
      if (!taller)
        break;
      moved = SumRowTops(start) || moved;
    }
  }

  if (rescan) {
    CFont font;
    SelectHeaderFont(dc, font);
    CFont *oldFont = dc->SelectObject(&font);
    for (int i = 0; i < m_columnCount; ++i)
      width[i] = std::max(m_columns[i]->m_minWidth, HeaderWidth(dc, i));
    dc->SelectObject(oldFont);
    for (int row = 0; row < count; ++row) {
      int *e = GetRuleLayout(row)->entry;
      // A hidden row holds its columns as wide as they are.
      BOOL collapsed = IsRowCollapsed(row);
      for (int i = 0; i < m_columnCount; ++i)
        width[i] = std::max(width[i], collapsed ? m_columns[i]->m_width : e[RuleRowLayout::kCellWidth + i]);
    }
  }
  BOOL widthChanged = FALSE;
  for (int i = 0; i < m_columnCount; ++i) {
    if (width[i] != m_columns[i]->m_width) {
      m_columns[i]->m_width = width[i];
      widthChanged = TRUE;
    }
  }
  if (widthChanged) {
    // Every row's picture has the old columns.
    for (int row = 0; row < count; ++row)
      GetRuleLayout(row)->entry[RuleRowLayout::kNeedsLayout] = 1;
    moved = TRUE;
  }
  m_laidOut = TRUE;
  if (moved && m_hWnd && !printing)
    Invalidate(FALSE);
  return moved;
}

// ------------------------------------------------------------------ painting

int CNxRulesView::DrawBoxes(CDC *dc, int top, int height, COLORREF first, COLORREF other, COLORREF light,
                            COLORREF dark, BOOL dividers)
{
  CRect clip;
  dc->GetClipBox(&clip);
  int x = 5;
  int i = 0;
  int boxIndex = 0;
  while (i < m_columnCount) {
    int start = x;
    int j = ColumnBoxEnd(i, x);
    CRect box(start, top, x, top + height);
    if (Overlaps(box, clip))
      CNxBevelStyle(boxIndex == 0 ? first : other, 0).Draw(dc, &box);
    if (dividers)
      DrawBoxDividers(dc, i, j, start, top, height, light, dark, false);
    x += GapAfterBox(j);
    i = j + 1;
    ++boxIndex;
  }
  return top + height + 3;
}

int CNxRulesView::ColumnBoxEnd(int first, int &x) const
{
  int j = first;
  for (; j < m_columnCount; ++j) {
    x += m_columns[j]->m_width;
    if (m_columns[j]->GetFlags() & (RWCOL_END_BOX | RWCOL_END_BOX_WIDE))
      break;
  }
  return j;
}

int CNxRulesView::GapAfterBox(int last) const
{
  return last >= 0 && last < m_columnCount ? GapAfter(m_columns[last]->GetFlags()) : 0;
}

void CNxRulesView::DrawBoxDividers(CDC *dc, int first, int last, int left, int top, int height, COLORREF light,
                                   COLORREF dark, bool splitTwoLevel)
{
  int edge = left;
  for (int k = first; k < last && k < m_columnCount; ++k) {
    edge += m_columns[k]->m_width;
    int from = splitTwoLevel && m_columns[k]->m_twoLevel ? top + height / 2 + 2 : top + 2;
    CPen lightPen(0, 1, light), darkPen(0, 1, dark);
    CPen *old = dc->SelectObject(&lightPen);
    dc->MoveTo(edge, from);
    dc->LineTo(edge, top + height - 1);
    dc->SelectObject(&darkPen);
    dc->MoveTo(edge + 1, from);
    dc->LineTo(edge + 1, top + height - 1);
    dc->SelectObject(old);
  }
}

int CNxRulesView::DrawHeader(CDC *dc, int top)
{
  int next = DrawBoxes(dc, top + 5, GetHeaderHeight(), RWGRID_HEADER, RWGRID_HEADER, 0xFFFFFF, 0x808080, TRUE);
  CFont font;
  SelectHeaderFont(dc, font);
  CFont *old = dc->SelectObject(&font);
  COLORREF oldColour = dc->SetTextColor(RGB(255, 255, 255));
  int oldMode = dc->SetBkMode(TRANSPARENT);
  for (int i = 0; i < m_columnCount; ++i) {
    CRect r = GetCellRect(-1, i);
    r.OffsetRect(0, top);
    dc->DrawText(m_columns[i]->m_header, &r, DT_CENTER | DT_NOPREFIX);
  }
  dc->SetBkMode(oldMode);
  dc->SetTextColor(oldColour);
  dc->SelectObject(old);
  return next;
}

// The raised strip both bands stand on, with its black line.
static void DrawBandFrame(CDC *dc, int y, int contentWidth)
{
  CRect band(5, y - 3, contentWidth - 3, y + 10);
  dc->FillSolidRect(&band, RWGRID_BAND);
  dc->Draw3dRect(&band, RGB(255, 255, 255), RGB(128, 128, 128));
  CPen black(0, 1, RGB(0, 0, 0));
  CPen *old = dc->SelectObject(&black);
  dc->MoveTo(band.left, y + 8);
  dc->LineTo(band.right - 1, y + 8);
  dc->SelectObject(old);
}

void CNxRulesView::DrawCustomerBand(CDC *dc, int y)
{
  DrawBandFrame(dc, y, m_contentWidth);
  if (m_columnCount < 6)
    return;
  LOGFONT lf{};
  lf.lfHeight = 4;
  lf.lfWidth = 7;
  lf.lfWeight = 1000;
  strcpy(lf.lfFaceName, "MS Sans Serif");
  CFont font;
  font.CreateFontIndirect(&lf);
  CFont *oldFont = dc->SelectObject(&font);
  int oldMode = dc->SetBkMode(TRANSPARENT);
  CString text;
  AfxLoadString(61837, text);
  CBitmap mark;
  BOOL haveMark = mark.LoadBitmap("850");
  int x = m_columns[1]->m_width - 2;
  for (int k = 0; k < 4 && 3 + k < m_columnCount; ++k) {
    int span = m_columns[2 + k]->m_width + m_columns[3 + k]->m_width - 2;
    CSize extent = dc->GetTextExtent(text);
    dc->SetTextColor(RGB(255, 255, 255));
    dc->TextOut(x - 1 - extent.cx / 2, y - 4, text);
    dc->SetTextColor(0x800000);
    dc->TextOut(x - extent.cx / 2, y - 3, text);
    if (haveMark)
      NxDrawTransparentBitmap(dc, x + span / 2, y + 1, &mark, RGB(255, 255, 255));
    x += span;
  }
  dc->SetBkMode(oldMode);
  dc->SelectObject(oldFont);
}

void CNxRulesView::DrawArrowBand(CDC *dc, int y)
{
  DrawBandFrame(dc, y, m_contentWidth);
  CBitmap arrow;
  if (m_columnCount < 6 || !arrow.LoadBitmap("851"))
    return;
  int x = m_columns[1]->m_width + 6;
  for (int j = 0; j < 4; ++j) {
    NxDrawTransparentBitmap(dc, x, y, &arrow, RGB(255, 255, 255));
    if (j < 3)
      x += m_columns[2 + j]->m_width + m_columns[3 + j]->m_width - 2;
  }
}

namespace {

struct RowColours {
  COLORREF number, cell, light, dark;
};

}  // namespace

void CNxRulesView::PaintRow(CDC *dc, int row, int y, BOOL printing)
{
  CNxRuleGeneral *rule = GetRule(row);
  RuleRowLayout *layout = GetRuleLayout(row);
  int height = layout->entry[RuleRowLayout::kHeight];
  BOOL current = printing || row == m_currentRow;
  CRuleBaseTab *tab = GetTab();
  BOOL hidden = m_showHidden && tab->IsRuleHidden(row);
  BOOL implied = rule->IsImplied();
  RowColours c;
  c.number = current ? RWGRID_NUMBER_CURRENT : RWGRID_NUMBER;
  if (rule->IsGlobalRule())
    c.cell = RWGRID_GLOBAL;
  else if (hidden)
    c.cell = current ? RWGRID_HIDDEN_CURRENT : RWGRID_HIDDEN;
  else if (implied)
    c.cell = current ? RWGRID_IMPLIED_CURRENT : RWGRID_IMPLIED;
  else
    c.cell = current ? RWGRID_CURRENT : RWGRID_PLAIN;
  c.light = current ? 0xC0C0C0 : 0xFFFFFF;
  c.dark = 0x808080;
  WORD plainStyle = (!current && !rule->IsGlobalRule() && !hidden && !implied) ? CNxBevelStyle::kNoFill : 0;

  CNxBevelStyle(RWGRID_BACKGROUND, 0x3).Draw(dc, CRect(0, y, m_contentWidth + 4, y + height + 3));
  if (rule->IsPlaceHolder()) {
    layout->entry[RuleRowLayout::kNeedsLayout] = 1;
    if (!NxGetRuleModelHost()->IsGlobalPolicyMode())
      return;
    CRect band(0, y, m_contentWidth, y + height);
    dc->FillSolidRect(&band, current ? RGB(255, 255, 255) : RWGRID_BAND);
    LOGFONT lf{};
    lf.lfHeight = 30;
    lf.lfWidth = 10;
    lf.lfWeight = 200;
    strcpy(lf.lfFaceName, "MS Sans Serif");
    CFont font;
    font.CreateFontIndirect(&lf);
    CFont *old = dc->SelectObject(&font);
    COLORREF oldColour = dc->SetTextColor(0xFF0000);
    int mode = dc->SetBkMode(TRANSPARENT);
    CString text;
    AfxLoadString(61836, text);
    dc->DrawText(text, &band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc->SetBkMode(mode);
    dc->SetTextColor(oldColour);
    dc->SelectObject(old);
    return;
  }
  // The boxes: the number cell, then the others in the row colour.
  int x = 5;
  int i = 0;
  int boxIndex = 0;
  while (i < m_columnCount) {
    int start = x;
    int j = i;
    for (; j < m_columnCount; ++j) {
      x += m_columns[j]->m_width;
      if (m_columns[j]->GetFlags() & (RWCOL_END_BOX | RWCOL_END_BOX_WIDE))
        break;
    }
    CRect box(start, y, x, y + height);
    if (boxIndex == 0)
      CNxBevelStyle(c.number, 0).Draw(dc, &box);
    else
      CNxBevelStyle(c.cell, plainStyle).Draw(dc, &box);
    int edge = start;
    for (int k = i; k < j && k < m_columnCount; ++k) {
      edge += m_columns[k]->m_width;
      CPen lightPen(0, 1, c.light), darkPen(0, 1, c.dark);
      CPen *old = dc->SelectObject(&lightPen);
      dc->MoveTo(edge, y + 2);
      dc->LineTo(edge, y + height - 1);
      dc->SelectObject(&darkPen);
      dc->MoveTo(edge + 1, y + 2);
      dc->LineTo(edge + 1, y + height - 1);
      dc->SelectObject(old);
    }
    if (j < m_columnCount)
      x += GapAfter(m_columns[j]->GetFlags());
    i = j + 1;
    ++boxIndex;
  }
  for (int col = 0; col < m_columnCount; ++col) {
    CRect r = GetCellRect(row, col);
    r.top = y;
    r.bottom = y + height;
    r.DeflateRect(4, 3);
    dc->SetBkColor(col == 0 ? c.number : c.cell);
    m_columns[col]->DrawCell(dc, row, r);
  }
}

void CNxRulesView::OnDraw(CDC *dc)
{
  BOOL printing = dc->IsPrinting();
  CRect client(0, 0, 0, 0);
  if (m_hWnd)
    GetClientRect(&client);
  CPoint scroll = printing ? CPoint(0, 0) : GetScrollPosition();
  client.OffsetRect(scroll.x, scroll.y);
  if (!IsLoaded()) {
    if (!printing)
      dc->FillSolidRect(&client, RWGRID_OUTSIDE);
    return;
  }
  if (RwGridMode() == RW_MODE_VLAN) {
    CBitmap picture;
    if (picture.LoadBitmap("408")) {
      CDC memory;
      memory.CreateCompatibleDC(dc);
      CBitmap *old = memory.SelectObject(&picture);
      dc->BitBlt(0, 0, 380, 380, &memory, 1, 1, SRCCOPY);
      memory.SelectObject(old);
    }
    return;
  }
  if (m_palette) {
    dc->SelectPalette(m_palette, FALSE);
    dc->RealizePalette();
  }
  RecalcLayout(dc);
  m_contentWidth = GetContentWidth();
  int count = GetRuleCount();
  CRect content(0, 0, m_contentWidth, m_rowsHeight);
  if (printing) {
    // A page holds its own rows only: the background stops where they do.
    CRect page;
    dc->GetClipBox(&page);
    content.top = std::max(content.top, page.top);
    content.bottom = std::min(content.bottom, page.bottom);
  }
  CNxBevelStyle(RWGRID_BACKGROUND, 0x3).Draw(dc, &content);
  if (!printing) {
    // Outside the content: grey.
    if (client.right > content.right + 1)
      dc->FillSolidRect(CRect(content.right + 1, client.top, client.right, client.bottom), RWGRID_OUTSIDE);
    if (client.bottom > content.bottom + 1)
      dc->FillSolidRect(CRect(client.left, content.bottom + 1, std::min(client.right, content.right + 1),
                              client.bottom),
                        RWGRID_OUTSIDE);
  }
  CRect clip;
  dc->GetClipBox(&clip);
  // A printed page's headings are drawn by the page itself; on the screen
  // they stand in their place at the top, or over the rows once scrolled.
  if (!printing && scroll.y == 0)
    DrawHeader(dc, 0);
  CDC memory;
  BOOL useCache = !printing && memory.CreateCompatibleDC(dc);
  if (useCache && m_palette) {
    memory.SelectPalette(m_palette, FALSE);
    memory.RealizePalette();
  }
  // Only the rows that reach into the clip: the first found by its top.
  int first = FirstRowAt(clip.top);
  BOOL inRun = first > 0 && IsRowCollapsed(first - 1);
  for (int row = first; row < count; ++row) {
    RuleRowLayout *layout = GetRuleLayout(row);
    int *e = layout->entry;
    // Bands before a row reach at most 23 pixels above its top.
    if (e[RuleRowLayout::kTop] - 23 > clip.bottom)
      break;
    int bands = RowBands(row);
    int y = e[RuleRowLayout::kTop] - ((bands & 1) ? 10 : 0) - ((bands & 2) ? 13 : 0);
    if (bands & 1) {
      if (y + 10 >= clip.top && y - 3 <= clip.bottom)
        DrawCustomerBand(dc, y);
      y += 10;
    }
    if (bands & 2) {
      if (y + 13 >= clip.top && y <= clip.bottom)
        DrawArrowBand(dc, y + 3);
      y += 13;
    }
    if (IsRowCollapsed(row)) {
      if (!inRun) {
        CRect strip(0, y, m_contentWidth, y + 9);
        if (Overlaps(strip, clip))
          dc->FillSolidRect(&strip, row == m_currentRow ? RWGRID_STRIP_CURRENT : RWGRID_STRIP);
      }
      inRun = TRUE;
      continue;
    }
    inRun = FALSE;
    int height = e[RuleRowLayout::kHeight];
    CRect rowRect(0, y, m_contentWidth, y + height + 3);
    if (Overlaps(rowRect, clip) && (!printing || (row >= m_printFirst && row < m_printEnd))) {
      CNxRuleGeneral *rule = GetRule(row);
      BOOL current = row == m_currentRow;
      if (!useCache) {
        PaintRow(dc, row, y, printing);
      } else {
        CBitmap *bitmap = rule->GetRowBitmap();
        if (bitmap && (e[RuleRowLayout::kNeedsLayout] || e[RuleRowLayout::kPaintedCurrent] != current)) {
          rule->SetRowBitmap(nullptr);
          bitmap = nullptr;
        }
        if (bitmap && e[RuleRowLayout::kNumberChanged]) {
          CBitmap *old = memory.SelectObject(bitmap);
          memory.SetWindowOrg(0, y);
          CRect r = GetCellRect(row, 0);
          r.top = y;
          r.bottom = y + height;
          CNxBevelStyle(current ? RWGRID_NUMBER_CURRENT : RWGRID_NUMBER, 0).Draw(&memory, &r);
          r.DeflateRect(4, 3);
          memory.SetBkColor(current ? RWGRID_NUMBER_CURRENT : RWGRID_NUMBER);
          if (m_columnCount > 0)
            m_columns[0]->DrawCell(&memory, row, r);
          memory.SetWindowOrg(0, 0);
          memory.SelectObject(old);
        }
        if (!bitmap) {
          bitmap = new CBitmap;
          bitmap->CreateCompatibleBitmap(dc, m_contentWidth + 4, height + 3);
          CBitmap *old = memory.SelectObject(bitmap);
          memory.SetWindowOrg(0, y);
          PaintRow(&memory, row, y, FALSE);
          memory.SetWindowOrg(0, 0);
          memory.SelectObject(old);
          rule->SetRowBitmap(bitmap);
          e[RuleRowLayout::kPaintedCurrent] = current;
          if (!rule->IsPlaceHolder())
            e[RuleRowLayout::kNeedsLayout] = 0;
        }
        e[RuleRowLayout::kNumberChanged] = 0;
        CBitmap *old = memory.SelectObject(bitmap);
        dc->BitBlt(0, y, m_contentWidth + 1, height + 3, &memory, 0, 0, SRCCOPY);
        memory.SelectObject(old);
      }
      if (printing)
        e[RuleRowLayout::kNeedsLayout] = 1;
    }
    y += height + 3;
    if (bands & 4) {
      if (y + 10 >= clip.top && y - 3 <= clip.bottom)
        DrawCustomerBand(dc, y);
    }
  }
  if (useCache)
    memory.DeleteDC();
  if (!printing && scroll.y > 0)
    DrawHeadingBand(dc, scroll);
  if (!printing) {
    m_contentHeight = m_rowsEnd + 4;
    SetExtent(m_contentWidth, m_contentHeight);
  }
}

void CNxRulesView::DrawHeadingBand(CDC *dc, CPoint scroll)
{
  int band = GetHeadingBand();
  CRect area(0, scroll.y, m_contentWidth + 1, scroll.y + band);
  CRect clip;
  dc->GetClipBox(&clip);
  if (!Overlaps(area, clip))
    return;
  // The top of the content as it looks unscrolled, its frame and headings,
  // painted into a picture of the band's size (which keeps the frame's
  // lower edges out) and put over the rows that went under it.
  CDC memory;
  if (!memory.CreateCompatibleDC(dc))
    return;
  CBitmap picture;
  picture.CreateCompatibleBitmap(dc, area.Width(), band);
  CBitmap *old = memory.SelectObject(&picture);
  if (m_palette) {
    memory.SelectPalette(m_palette, FALSE);
    memory.RealizePalette();
  }
  memory.SetWindowOrg(0, scroll.y);
  CNxBevelStyle(RWGRID_BACKGROUND, 0x3)
      .Draw(&memory, CRect(0, scroll.y, m_contentWidth, scroll.y + std::max(m_rowsHeight, band + 8)));
  DrawHeader(&memory, scroll.y);
  memory.SetWindowOrg(0, 0);
  dc->BitBlt(0, scroll.y, area.Width(), band, &memory, 0, 0, SRCCOPY);
  memory.SelectObject(old);
  memory.DeleteDC();
}

CRect CNxRulesView::GetRowsArea()
{
  CRect client(0, 0, 0, 0);
  if (m_hWnd)
    GetClientRect(&client);
  client.top = std::min(int(client.bottom), GetHeadingBand());
  return client;
}

void CNxRulesView::LayOut(CDC *dc)
{
  RecalcLayout(dc);
  m_contentWidth = GetContentWidth();
  m_contentHeight = m_rowsEnd + 4;
  SetExtent(m_contentWidth, m_contentHeight);
}

void CNxRulesView::SetExtent(int width, int height)
{
  // The tab view that holds the grid sets scroll sizes of its own when it
  // lays its pages out: the grid's are put back then.
  CSize total = GetTotalSize();
  if (m_lastExtent.cx == width && m_lastExtent.cy == height && total.cx == width && total.cy == height)
    return;
  m_lastExtent = CSize(width, height);
  CRect client(0, 0, 0, 0);
  if (m_hWnd)
    GetClientRect(&client);
  SetScrollExtent(m_lastExtent, client.Width(), client.Height());
}

void CNxRulesView::SetScrollExtent(CSize extent, int clientWidth, int clientHeight)
{
  // A page down shows the rows that stood just below the last whole one
  // seen: the rows under the headings are not seen.
  int page = std::max(1, clientHeight - GetHeadingBand());
  SetScrollSizes(MM_TEXT, extent, CSize(std::max(1, clientWidth), page));
  // The bars the extent needs take their room from the window.
  CRect client(0, 0, clientWidth, clientHeight);
  if (m_hWnd)
    GetClientRect(&client);
  int shown = std::max(1, int(client.Height()) - GetHeadingBand());
  if (shown != page || client.Width() != clientWidth)
    SetScrollSizes(MM_TEXT, extent, CSize(std::max(1, int(client.Width())), shown));
}

BOOL CNxRulesView::OnEraseBkgnd(CDC *) { return FALSE; }

void CNxRulesView::OnSize(UINT type, int cx, int cy)
{
  if (m_lastExtent.cx >= 0)
    SetScrollExtent(m_lastExtent, cx, cy);
  CScrollView::OnSize(type, cx, cy);
}

void CNxRulesView::OnVScroll(UINT code, UINT pos, CWnd *bar)
{
  CScrollView::OnVScroll(code, pos, bar);
  Invalidate(TRUE);
}

void CNxRulesView::OnUpdate(CView *, LPARAM hint, CObject *)
{
  // Rules may have come, gone or been hidden: the tops are summed again.
  m_topsDirty = TRUE;
  if (hint == NX_HINT_RULEBASE_SELECTED)
    OnRuleBaseSelected(GetActiveRuleBaseIndex());
  if (m_hWnd)
    Invalidate(TRUE);
}

int CNxRulesView::OnCreate(LPCREATESTRUCT cs)
{
  if (CScrollView::OnCreate(cs) == -1)
    return -1;
  RwAddGridResources();
  if (m_columnCount == 0) {
    CreateColumns();
    m_currentRow = 0;
  }
  return 0;
}

void CNxRulesView::OnInitialUpdate()
{
  CScrollView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, CSize(120, 60));
  // The first cell becomes current as a keyboard move would make it, without
  // a key sent through the system's input.
  if (GetRuleCount() > 0 && m_columnCount > 0 && m_currentColumn < 0) {
    m_currentRow = 0;
    m_currentColumn = -1;
    MoveBy(0, 1, -1, -1);
  }
}

// -------------------------------------------------------------------- mouse

BOOL CNxRulesView::ClickCell(CPoint point, int *row, int *column, CPoint *inCell)
{
  if (!IsLoaded() || !HitTest(point, row, column, inCell))
    return FALSE;
  SetCurrentCell(*row, *column);
  return TRUE;
}

void CNxRulesView::OnLButtonDown(UINT flags, CPoint point)
{
  CScrollView::OnLButtonDown(flags, point);
  int row, column;
  CPoint inCell;
  if (!ClickCell(point, &row, &column, &inCell))
    return;
  if (IsRowCollapsed(row))
    return;
  m_columns[column]->OnLButtonDown(flags, point, row, inCell);
}

void CNxRulesView::OnLButtonDblClk(UINT flags, CPoint point)
{
  CScrollView::OnLButtonDblClk(flags, point);
  int row, column;
  CPoint inCell;
  if (!ClickCell(point, &row, &column, &inCell))
    return;
  if (IsRowCollapsed(row)) {
    OnHideRule();
    return;
  }
  m_columns[column]->OnLButtonDblClk(flags, point, row, inCell);
  if (CDocument *doc = GetDocument())
    doc->UpdateAllViews(this, 1);
}

void CNxRulesView::OnRButtonDown(UINT flags, CPoint point)
{
  CScrollView::OnRButtonDown(flags, point);
  int row, column;
  CPoint inCell;
  if (!ClickCell(point, &row, &column, &inCell))
    return;
  if (IsRowCollapsed(row))
    return;
  m_columns[column]->OnRButtonDown(flags, point, row, inCell);
}

BOOL CNxRulesView::IsLoaded() const
{
  CNxRulesDoc *doc = GetRulesDoc();
  if (doc && !doc->IsLoaded())
    return FALSE;
  return m_ruleBase != nullptr;
}

// ----------------------------------------------------------------- keyboard

void CNxRulesView::MoveBy(int dRow, int dColumn, int toRow, int toColumn)
{
  int count = GetRuleCount();
  int row = toRow >= 0 ? toRow : m_currentRow + dRow;
  int column = toColumn >= 0 ? toColumn : m_currentColumn + dColumn;
  if (toRow == -2)
    row = count - 1;
  if (toColumn == -2)
    column = m_columnCount - 1;
  if (row < 0 || column < 0 || row >= count || column >= m_columnCount)
    return;
  SetCurrentCell(row, column);
  // The rows must have their tops before the cell's centre means anything:
  // laid out as a paint lays them out, on a DC that only measures (the
  // paint that shows them follows).
  if (m_hWnd && !m_laidOut && IsLoaded() && RwGridMode() != RW_MODE_VLAN) {
    CDC dc;
    if (dc.CreateCompatibleDC(nullptr))
      LayOut(&dc);
  }
  CRect cell = GetCellRect(row, column);
  CPoint centre = cell.CenterPoint();
  CPoint scroll = GetScrollPosition();
  // Rows are seen below the headings only. A row is in view when all of it
  // is seen there (a row taller than that part: its top); a row brought into
  // view stands just below the headings.
  CRect rows = GetRowsArea();
  int top = int(cell.top) - scroll.y, bottom = int(cell.bottom) - scroll.y;
  BOOL rowSeen = top >= rows.top && top < rows.bottom && (bottom <= rows.bottom || cell.Height() > rows.Height());
  int centreX = centre.x - scroll.x;
  BOOL columnSeen = centreX >= rows.left && centreX < rows.right;
  BOOL vertical = dRow != 0 || toRow != -1;
  if (m_hWnd && (!rowSeen || (!vertical && !columnSeen))) {
    int y = rowSeen ? int(scroll.y) : row == 0 ? 0 : int(cell.top) - GetHeadingBand();
    int x = vertical || columnSeen ? int(scroll.x) : column == 0 ? 0 : int(cell.left);
    ScrollToPosition(CPoint(x, y));
    scroll = GetScrollPosition();
    Invalidate(TRUE);
  }
  // A keyboard move acts as a click at the cell's centre; the pointer stays.
  CPoint client2(centre.x - scroll.x, centre.y - scroll.y);
  if (!IsRowCollapsed(row))
    m_columns[column]->OnLButtonDown(0, client2, row, CPoint(centre.x - cell.left, centre.y - cell.top));
}

void CNxRulesView::CellAction(BOOL menu)
{
  if (!IsCurrentRowValid() || m_currentColumn < 0 || m_currentColumn >= m_columnCount)
    return;
  if (IsRowCollapsed(m_currentRow)) {
    OnHideRule();
    return;
  }
  CRect cell = GetCellRect(m_currentRow, m_currentColumn);
  CPoint scroll = GetScrollPosition();
  CRect client = GetRowsArea();
  CPoint corner(cell.right - scroll.x, cell.bottom - scroll.y);
  CPoint point = client.PtInRect(corner) ? corner : CPoint(cell.left - scroll.x, cell.top - scroll.y);
  // The item picked is the one under the cell's centre.
  CPoint inCell(cell.Width() / 2, cell.Height() / 2);
  CRuleColumn *column = m_columns[m_currentColumn];
  if (menu)
    column->OnRButtonDown(0, point, m_currentRow, inCell);
  else
    column->OnLButtonDblClk(0, point, m_currentRow, inCell);
}

void CNxRulesView::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  BOOL control = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
  switch (key) {
  case VK_TAB:
    if (control) {
      if (CEditorHost *host = RwGetEditorHost())
        host->StepTab((GetKeyState(VK_SHIFT) & 0x8000) != 0);
      return;
    }
    break;
  case VK_PRIOR: MoveBy(0, 0, 0, m_currentColumn); return;
  case VK_NEXT: MoveBy(0, 0, -2, m_currentColumn); return;
  // Home and End stay in the row: sideways moves, which scroll sideways.
  case VK_HOME: MoveBy(0, 0, -1, 0); return;
  case VK_END: MoveBy(0, 0, -1, -2); return;
  case VK_LEFT: MoveBy(0, -1, -1, -1); return;
  case VK_RIGHT: MoveBy(0, 1, -1, -1); return;
  case VK_UP: MoveBy(-1, 0, -1, -1); return;
  case VK_DOWN: MoveBy(1, 0, -1, -1); return;
  case VK_RETURN:
  case VK_APPS: CellAction(TRUE); return;
  case VK_SPACE: CellAction(FALSE); return;
  case VK_DELETE:
    // Del is Cut's key as much as Delete Rule's: with an object of the
    // current cell selected it takes that object out of the cell, as Ctrl+X
    // does; otherwise it deletes the rule, as the Edit menu shows.
    // Shift+Del is Cut's accelerator.
    if (!control && !(GetKeyState(VK_SHIFT) & 0x8000)) {
      if (SelectedObjectColumn()) {
        if (OffersCommand(ID_RULE_CUT))
          OnCutRule();
      } else if (OffersCommand(ID_RULE_DELETE)) {
        OnDeleteRule();
      }
      return;
    }
    break;
  default: break;
  }
  CScrollView::OnKeyDown(key, repeat, flags);
}

// ---------------------------------------------------------------- new rules

void CNxRulesView::MakeNewRowCurrent(int row, int markFrom)
{
  if (row < 0)
    return;
  if (CNxRuleGeneral *rule = GetRule(row))
    rule->CreateRowLayout();
  m_currentRow = row;
  if (m_currentColumn < 0)
    m_currentColumn = 0;
  if (CDocument *doc = GetDocument())
    doc->UpdateAllViews(nullptr, 1);
  else if (m_hWnd)
    Invalidate(TRUE);
  int count = GetRuleCount();
  for (int r = markFrom; r >= 0 && r < count; ++r)
    GetRuleLayout(r)->entry[RuleRowLayout::kNumberChanged] = 1;
  // A new rule out of sight (at the bottom of a long rule base) is brought
  // into view: the person sees the row that was added.
  if (!m_hWnd || !IsLoaded() || RwGridMode() == RW_MODE_VLAN)
    return;
  CDC dc;
  if (dc.CreateCompatibleDC(nullptr))
    LayOut(&dc);
  CRect cell = GetCellRect(row, m_currentColumn);
  // A row not painted yet has no height: it takes its neighbour's.
  if (cell.Height() <= 0) {
    CRect next = GetCellRect(row > 0 ? row - 1 : row + 1, m_currentColumn);
    cell.bottom = cell.top + std::max(20, int(next.Height()));
    // The scroll range holds the row before the paint measures it.
    SetExtent(m_contentWidth, std::max(m_contentHeight, int(cell.bottom) + 4));
  }
  CPoint scroll = GetScrollPosition();
  CRect client;
  GetClientRect(&client);
  int y = scroll.y;
  if (cell.bottom > scroll.y + client.Height())
    y = cell.bottom - client.Height();
  // Above the rows seen is under the headings.
  if (cell.top - GetHeadingBand() < y)
    y = cell.top - GetHeadingBand();
  if (y != scroll.y) {
    ScrollToPosition(CPoint(scroll.x, std::max(0, y)));
    Invalidate(TRUE);
  }
}

void CNxRulesView::InsertRuleAt(int position)
{
  if (!m_ruleBase)
    return;
  SetKindModified();
  int row = m_ruleBase->InsertNewRule(position, GetActiveRuleTab());
  MakeNewRowCurrent(row, row);
}

void CNxRulesView::InsertRuleAfter() { InsertRuleAt(m_currentRow + 1); }

void CNxRulesView::InsertRuleBefore() { InsertRuleAt(m_currentRow); }

void CNxRulesView::AddRuleAtBottom()
{
  if (!m_ruleBase)
    return;
  SetKindModified();
  int row = m_ruleBase->AddNewRuleAtBottom(GetActiveRuleTab());
  MakeNewRowCurrent(row, NxGetRuleModelHost()->IsGlobalPolicyMode() ? -1 : row);
}

void CNxRulesView::AddRuleAtTop()
{
  if (!m_ruleBase)
    return;
  SetKindModified();
  int row = m_ruleBase->AddNewRuleAtTop(GetActiveRuleTab());
  MakeNewRowCurrent(row, 0);
}

// ----------------------------------------------------------- comment editor

void CNxRulesView::EditRuleComment()
{
  CNxRuleGeneral *rule = GetRule(m_currentRow);
  if (!rule)
    return;
  CString text;
  if (!RwEditRuleComment(rule->GetComment(), this, text))
    return;
  rule->SetComment(text);
  SetKindModified();
  if (m_currentColumn >= 0)
    InvalidateCell(m_currentRow, m_currentColumn, TRUE);
  else
    InvalidateRuleRow(m_currentRow, TRUE);
}
