/*
 * Draws the module list's rows and headings itself, on screen and for printed strips, and tells
 * the parent about scrolling, layout and opened rows. Screen and print share placedColumns, which
 * decides where each column goes, and drawCell, which reads the cell text as an icon, a fill or
 * plain text. Messages to the parent are posted, not sent, so they are handled after the current
 * drawing or input. The header and layout messages are held to one pending each until the parent
 * calls MessageTaken.
 */
#include "nodeboard/sslistctrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/qt/cdc.h"
#include "platform/qt/gdi.h"

int CSsStatusListCtrl::HorizontalOrigin() const
{
  // The rows span every column from the scrolled origin.
  CRect r;
  // A list scrolled right by 40 gives -40. With no rows there is nothing to measure, and the
  // origin is taken as 0.
  if (GetItemCount() > 0 && GetItemRect(GetTopIndex(), &r, LVIR_BOUNDS))
    return r.left;
  return 0;
}

void CSsStatusListCtrl::DrawItem(LPDRAWITEMSTRUCT dis)
{
  if (!m_connected)
    return;
  CDC *dc = CDC::FromHandle(dis->hDC);
  int row = int(dis->itemID);
  CRect rowRect(dis->rcItem);
  bool selected = (dis->itemState & ODS_SELECTED) != 0;
  // Painting is what records the selected row here; OnKeyDown uses it for Return.
  if (selected)
    m_selectedRow = row;
  DrawRow(dc, row, rowRect, selected);
  CRect client;
  GetClientRect(&client);
  // A row as wide as the client area only needs the header redrawn. Any other width, such as a row
  // of 640 in a client of 600, asks the parent to lay out its controls.
  postOnce(client.Width() == rowRect.Width() ? WM_REDRAW_UP_HEADER : WM_RESIZE_CONTROLS);
}

std::vector<int> CSsStatusListCtrl::ColumnWidths()
{
  std::vector<int> widths;
  for (int c = 0, n = GetColumnCount(); c < n; ++c)
    widths.push_back(GetColumnWidth(c));
  return widths;
}

std::vector<CSsStatusListCtrl::Placed> CSsStatusListCtrl::placedColumns(int count, int origin,
                                                                        const NxPrintStrip *printed)
{
  std::vector<Placed> placed;
  // x is the column's unscrolled offset and also advances past columns a strip doesn't show.
  // Widths 50, 80, 60 with an origin of -30 place the columns at -30, 20 and 100.
  int x = 0;
  for (int c = 0; c < count; ++c) {
    int width = GetColumnWidth(c);
    if (!printed)
      placed.push_back({c, origin + x, false});
    else if (printed->Shows(x, x + width))
      placed.push_back({c, origin + printed->ToStrip(x), false});
    x += width;
  }
  // The repeated first column comes last so that it is painted over any column reaching into its
  // space.
  if (printed && printed->key > 0 && count > 0)
    placed.push_back({0, origin, true});
  return placed;
}

void CSsStatusListCtrl::DrawRow(CDC *dc, int row, const CRect &rowRect, bool selected, const NxPrintStrip *printed)
{
  if (selected) {
    dc->FillSolidRect(&rowRect, GetSysColor(COLOR_HIGHLIGHT));
    dc->SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    dc->FillSolidRect(&rowRect, GetSysColor(COLOR_WINDOW));
    dc->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
  }
  for (const Placed &p : placedColumns(m_columnCount, rowRect.left, printed)) {
    // A column cut at the strip's edge may already have drawn here, so the background is filled
    // again before the repeated cell.
    if (p.repeated)
      dc->FillSolidRect(p.left, rowRect.top, GetColumnWidth(p.column), rowRect.Height(),
                        GetSysColor(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    drawCell(dc, row, p.column, rowRect, p.left);
  }
  CPen pen(PS_SOLID, 1, RGB(192, 192, 192));
  CPen *old = dc->SelectObject(&pen);
  dc->MoveTo(rowRect.left, rowRect.bottom - 1);
  dc->LineTo(rowRect.right, rowRect.bottom - 1);
  dc->SelectObject(old);
}

void CSsStatusListCtrl::DrawHeading(CDC *dc, const CRect &strip, const NxPrintStrip *printed)
{
  // The column titles as the list's header shows them: centred, each in
  // its column's box, cut with "..." where the column is narrower.
  CPen line(PS_SOLID, 1, RGB(128, 128, 128));
  CPen *old = dc->SelectObject(&line);
  int oldMode = dc->SetBkMode(TRANSPARENT);
  dc->SetTextColor(GetSysColor(COLOR_BTNTEXT));
  std::vector<Placed> placed = placedColumns(GetColumnCount(), strip.left, printed);
  int right = strip.left;
  for (const Placed &p : placed) {
    const int c = p.column, left = p.left, width = GetColumnWidth(c);
    if (p.repeated)
      dc->FillSolidRect(left, strip.top, width, strip.Height(), GetSysColor(COLOR_WINDOW));
    // Titles are read into this buffer, so longer ones are cut to fit it.
    char title[256] = "";
    LVCOLUMN column{};
    column.mask = LVCF_TEXT;
    column.pszText = title;
    column.cchTextMax = int(sizeof title);
    GetColumn(c, &column);
    CRect box(left, strip.top, left + width, strip.bottom);
    // A column cut at a printed strip's edge has its title over the part shown.
    CRect shown = box;
    if (printed && !p.repeated) {
      // With the strip at 0, key 50 and a column from 20 to 120, the shown part is 50 to 120 and
      // the title gets 53 to 117. The column's own edge line still uses the full box.
      shown.left = std::max(shown.left, LONG(strip.left + printed->key));
      shown.right = std::min(shown.right, LONG(strip.left + printed->Width()));
    }
    CRect text(shown.left + 3, box.top, shown.right - 3, box.bottom);
    // A shown part of 6 pixels or less leaves no room between the margins, and its title is
    // skipped.
    if (text.right > text.left && title[0])
      dc->DrawText(title, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS | DT_NOPREFIX);
    dc->MoveTo(box.right - 1, box.top);
    dc->LineTo(box.right - 1, box.bottom);
    right = std::max(right, int(box.right));
  }
  // The last column may run past the strip, but the line under the headings must end with it.
  if (printed)
    right = std::min(right, int(strip.left) + printed->Width());
  dc->MoveTo(strip.left, strip.bottom - 1);
  dc->LineTo(right, strip.bottom - 1);
  dc->SetBkMode(oldMode);
  dc->SelectObject(old);
}

// Every repainted row asks for a message, so one already waiting is enough. The flag is set only
// when posting worked; after a failure the next call tries again.
void CSsStatusListCtrl::postOnce(UINT message)
{
  bool &posted = message == WM_REDRAW_UP_HEADER ? m_headerPosted : m_layoutPosted;
  if (posted)
    return;
  CWnd *parent = GetParent();
  if (parent && parent->PostMessage(message, 0, 0))
    posted = true;
}

// The parent has to call this when it handles either message, or postOnce stays silent for that
// kind.
void CSsStatusListCtrl::MessageTaken(UINT message)
{
  if (message == WM_REDRAW_UP_HEADER)
    m_headerPosted = false;
  else if (message == WM_RESIZE_CONTROLS)
    m_layoutPosted = false;
}

void CSsStatusListCtrl::drawCell(CDC *dc, int row, int column, const RECT &rowRect, int left)
{
  CString text = GetItemText(row, column);
  if (text.GetLength() > 128)
    text = text.Left(128);
  int icon = -1;
  // "#12" means icon 12 with no text. A "#" without digits reads as icon 0, since atoi returns 0.
  if (text.GetLength() > 0 && text[0] == '#') {
    icon = atoi(text.GetString() + 1);
    text.Empty();
  }
  int width = GetColumnWidth(column);
  CRect cell(left, rowRect.top, left + width, rowRect.bottom);
  if (icon >= 0 && m_icons) {
    int iconWidth = 16;
    if (CImageList *small = GetImageList(LVSIL_SMALL)) {
      int cx = 16, cy = 16;
      if (small->GetIconSize(cx, cy))
        iconWidth = cx;
    }
    // Centred across the cell: 16 pixels in a width of 40 start 12 from the left.
    m_icons->Images().Draw(dc, icon, CPoint(cell.left + (width - iconWidth) / 2, cell.top), ILD_TRANSPARENT);
  }
  CRect textRect = cell;
  textRect.left += 2;
  // Column 0 also carries the row's state image, and its text moves right by the width that took.
  if (column == 0)
    textRect.left += drawRowImage(dc, row, cell);
  if (text == "$") {
    // A lone "$" stands for a blank cell in the button colour. The fill comes after the images, so
    // it covers them.
    dc->FillSolidRect(&cell, GetSysColor(COLOR_BTNFACE));
  } else if (!text.IsEmpty()) {
    int oldMode = dc->SetBkMode(TRANSPARENT);
    dc->DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    dc->SetBkMode(oldMode);
  }
  CPen pen(PS_SOLID, 1, RGB(128, 128, 128));
  CPen *old = dc->SelectObject(&pen);
  dc->MoveTo(cell.right - 1, cell.top);
  dc->LineTo(cell.right - 1, cell.bottom);
  dc->SelectObject(old);
}

int CSsStatusListCtrl::drawRowImage(CDC *dc, int row, const CRect &cell)
{
  // The row's image is its module's state (waiting, read, problem): owner
  // drawing gets no picture from the control, so the row draws it before
  // the name.
  CImageList *small = GetImageList(LVSIL_SMALL);
  LVITEM item{};
  item.mask = LVIF_IMAGE;
  item.iItem = row;
  // Returns 0 when there is no valid image, so the name then starts at the cell's normal margin.
  if (!small || !GetItem(&item) || item.iImage < 0 || item.iImage >= small->GetImageCount())
    return 0;
  int cx = 16, cy = 16;
  small->GetIconSize(cx, cy);
  small->Draw(dc, item.iImage, CPoint(cell.left + 2, cell.top + (cell.Height() - cy) / 2), ILD_TRANSPARENT);
  // A 16 pixel image takes 18, which puts the name 20 from the cell's left edge.
  return cx + 2;
}

void CSsStatusListCtrl::OnHScroll(UINT code, UINT pos, CWnd *scrollBar)
{
  CListCtrl::OnHScroll(code, pos, scrollBar);
  // Scrolling moves the origin the group header is drawn from, so it has to be repainted too.
  postOnce(WM_REDRAW_UP_HEADER);
}

void CSsStatusListCtrl::OnLButtonDblClk(UINT flags, CPoint point)
{
  // The parent's handler of the double-click runs first, and may close the
  // list: with its window gone the list hits no row and has no parent.
  CListCtrl::OnLButtonDblClk(flags, point);
  // A double-click below the rows gives -1, which is posted as it is; the parent has to expect it.
  int row = HitTest(point);
  if (CWnd *parent = GetParent())
    parent->PostMessage(WM_ITEM_DBLCLICKED, WPARAM(row), 0);
}

void CSsStatusListCtrl::OnKeyDown(UINT key, UINT repeat, UINT flags)
{
  if (key == VK_RETURN) {
    // Rows may have been removed since the selection was painted, so a row past the end is
    // forgotten instead of opened.
    if (m_selectedRow >= GetItemCount())
      m_selectedRow = -1;
    if (m_selectedRow != -1)
      if (CWnd *parent = GetParent())
        parent->PostMessage(WM_ITEM_DBLCLICKED, WPARAM(m_selectedRow), 0);
  }
  CListCtrl::OnKeyDown(key, repeat, flags);
}
