// The static splitter: panes placed in a grid with bars between them that
// the user drags.
#include "platform/qt/splitter.h"

#include <algorithm>

#include "platform/qt/document.h"

IMPLEMENT_DYNAMIC(CSplitterWnd, CWnd)

BOOL CSplitterWnd::CreateStatic(CWnd *parent, int rows, int cols, DWORD style, UINT id)
{
  // Sixteen columns is the most the pane ids can tell apart: in a wider grid, pane (0, 16) would
  // get the same id as pane (1, 0), the first id plus 16.
  if (m_hWnd || rows < 1 || cols < 1 || rows > 16 || cols > 16)
    return FALSE;
  // The grid is set up before the window is made, so a layout run during Create already finds its
  // rows and columns.
  m_rows.assign(size_t(rows), Line{});
  m_cols.assign(size_t(cols), Line{});
  CRect client(0, 0, 0, 0);
  if (parent && parent->m_hWnd)
    parent->GetClientRect(&client);
  return Create(nullptr, nullptr, style | WS_CHILD, client, parent, id, nullptr);
}

BOOL CSplitterWnd::CreateView(int row, int col, const CRuntimeClass *viewClass, SIZE initialSize,
                              CCreateContext *context)
{
  if (!m_hWnd || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount() || !viewClass ||
      GetPane(row, col))
    return FALSE;
  CWnd *view = DYNAMIC_DOWNCAST(CWnd, viewClass->CreateObject());
  if (!view)
    return FALSE;
  CCreateContext paneContext;
  if (context)
    paneContext = *context;
  paneContext.m_pNewViewClass = viewClass;
  if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, UINT(IdFromRowCol(row, col)),
                    &paneContext)) {
    // The flag that ties the object to its window is not set yet, so a view whose window could not
    // be made is deleted by hand.
    delete view;
    return FALSE;
  }
  view->m_bNxAutoDelete = TRUE;  // it goes with its window
  if (initialSize.cx > 0)
    m_cols[size_t(col)].ideal = initialSize.cx;
  if (initialSize.cy > 0)
    m_rows[size_t(row)].ideal = initialSize.cy;
  RecalcLayout();
  return TRUE;
}

CWnd *CSplitterWnd::GetPane(int row, int col) const
{
  if (!m_hWnd || row < 0 || col < 0 || row >= GetRowCount() || col >= GetColumnCount())
    return nullptr;
  // A pane is a child of the splitter itself, never a window inside a pane.
  CWnd *child = GetDlgItem(IdFromRowCol(row, col));
  return child && child->GetParent() == this ? child : nullptr;
}

void CSplitterWnd::SetRowInfo(int row, int ideal, int minimum)
{
  // The current size is carried over: GetRowInfo goes on reporting what is on screen until the
  // next layout. Negative sizes become 0.
  if (row >= 0 && row < GetRowCount())
    m_rows[size_t(row)] = Line{std::max(0, ideal), std::max(0, minimum), m_rows[size_t(row)].current};
}

void CSplitterWnd::SetColumnInfo(int col, int ideal, int minimum)
{
  if (col >= 0 && col < GetColumnCount())
    m_cols[size_t(col)] = Line{std::max(0, ideal), std::max(0, minimum), m_cols[size_t(col)].current};
}

void CSplitterWnd::GetRowInfo(int row, int &current, int &minimum) const
{
  bool ok = row >= 0 && row < GetRowCount();
  current = ok ? m_rows[size_t(row)].current : 0;
  minimum = ok ? m_rows[size_t(row)].minimum : 0;
}

void CSplitterWnd::GetColumnInfo(int col, int &current, int &minimum) const
{
  bool ok = col >= 0 && col < GetColumnCount();
  current = ok ? m_cols[size_t(col)].current : 0;
  minimum = ok ? m_cols[size_t(col)].minimum : 0;
}

// Shares length among the lines in order; the last one ignores its ideal and takes the rest. With
// length 300 and a first ideal of 100, the first gets 100 and the last 300 - 100 - 6 = 194. A line
// that would fall below its minimum gets 0, and its space goes to the lines after it, but its bar
// keeps its place.
void CSplitterWnd::Place(std::vector<Line> &lines, int length)
{
  int left = length;
  for (size_t i = 0; i < lines.size(); ++i) {
    Line &line = lines[i];
    bool last = i + 1 == lines.size();
    int size = last ? left : std::min(line.ideal, left);
    line.current = size < line.minimum ? 0 : std::max(0, size);
    left = std::max(0, left - line.current - (last ? 0 : kBar));
  }
}

// Sizes both directions first, then walks the grid. A collapsed row or column hides its panes, and
// a cell without a view is skipped.
void CSplitterWnd::RecalcLayout()
{
  if (!m_hWnd)
    return;
  CRect client;
  GetClientRect(&client);
  Place(m_cols, client.Width());
  Place(m_rows, client.Height());
  int y = 0;
  for (int r = 0; r < GetRowCount(); ++r) {
    int x = 0;
    int height = m_rows[size_t(r)].current;
    for (int c = 0; c < GetColumnCount(); ++c) {
      int width = m_cols[size_t(c)].current;
      if (CWnd *pane = GetPane(r, c)) {
        pane->MoveWindow(x, y, width, height);
        pane->ShowWindow(width > 0 && height > 0 ? SW_SHOW : SW_HIDE);
      }
      // The bar's width is added after a collapsed column too, as Place and HitBar count it;
      // otherwise the bars drawn and the bars hit would part.
      x += width + kBar;
    }
    y += height + kBar;
  }
  Invalidate(TRUE);
}

void CSplitterWnd::OnSize(UINT, int, int) { RecalcLayout(); }

void CSplitterWnd::OnPaint()
{
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  // What the panes leave uncovered: the bars.
  dc.FillSolidRect(&client, GetSysColor(COLOR_BTNFACE));
}

// Walks the same offsets as the layout: a first column of 100 puts its bar at x 100 to 105.
// Columns are tried first, so where two bars cross, the column's is taken. With no hit, vertical
// is left as it was.
int CSplitterWnd::HitBar(CPoint point, bool &vertical) const
{
  int x = 0;
  for (int c = 0; c + 1 < GetColumnCount(); ++c) {
    x += m_cols[size_t(c)].current;
    if (point.x >= x && point.x < x + kBar) {
      vertical = true;
      return c;
    }
    x += kBar;
  }
  int y = 0;
  for (int r = 0; r + 1 < GetRowCount(); ++r) {
    y += m_rows[size_t(r)].current;
    if (point.y >= y && point.y < y + kBar) {
      vertical = false;
      return r;
    }
    y += kBar;
  }
  return -1;
}

void CSplitterWnd::OnLButtonDown(UINT, CPoint point)
{
  bool vertical = false;
  int bar = HitBar(point, vertical);
  if (bar < 0)
    return;
  m_dragBar = bar;
  m_dragVertical = vertical;
  // Where in the bar it was taken, so that it does not jump under the mouse.
  int start = 0;
  const std::vector<Line> &lines = vertical ? m_cols : m_rows;
  for (int i = 0; i < bar; ++i)
    start += lines[size_t(i)].current + kBar;
  m_dragOffset = (vertical ? point.x : point.y) - (start + lines[size_t(bar)].current);
  SetCapture(this);
}

void CSplitterWnd::OnMouseMove(UINT, CPoint point)
{
  if (m_dragBar < 0 || GetCapture() != this)
    return;
  std::vector<Line> &lines = m_dragVertical ? m_cols : m_rows;
  int start = 0;
  for (int i = 0; i < m_dragBar; ++i)
    start += lines[size_t(i)].current + kBar;
  // Resizes the line before the bar: taken at x 103 with a column of 100, the offset is 3, and a
  // move to x 153 makes the ideal 150. Place limits it to the space there is and collapses the
  // line below its minimum; dragging back opens it again.
  lines[size_t(m_dragBar)].ideal = std::max(0, (m_dragVertical ? point.x : point.y) - m_dragOffset - start);
  RecalcLayout();
}

void CSplitterWnd::OnLButtonUp(UINT flags, CPoint point)
{
  if (m_dragBar < 0)
    return;
  // The final position is applied while m_dragBar is still set, since OnMouseMove ignores moves
  // without a drag. If another window has taken the capture, that move is dropped and its capture
  // is left alone.
  OnMouseMove(flags, point);
  m_dragBar = -1;
  if (GetCapture() == this)
    ReleaseCapture();
}
