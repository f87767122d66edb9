// The list view's program side: CListCtrl's calls over the widget of
// listview.h, which keeps the rows, paints them and takes the user's input.
#include "platform/qt/listctrl.h"

#include "platform/qt/listview.h"

using namespace nxlistview;

// Looks up the ListView behind the window handle, changes its rows, columns and states directly,
// then brings scroll bars and painting up to date. A virtual list stores only a count and the
// states of marked rows, so calls that would store row contents refuse it or skip that part.
// Notices to the owner can run code that destroys the view or removes rows, so a QPointer is
// tested after them. Rectangles and hit tests convert between the control's coordinates and the
// viewport's. The label edit functions at the end choose between list and tree by the window's
// kind.
QWidget *NxCreateListViewWidget(QWidget *host, DWORD style, QWidget **input)
{
  auto *view = new ListView(host, style);
  *input = view->viewport();
  return view;
}

// Declares v in the calling function and returns from it when there is no view. It expands to two
// statements, so it must stand in a block of its own scope and never as the body of an unbraced
// if.
#define LV_OR(failure)                                                                                                 \
  ListView *v = View(m_hWnd);                                                                                          \
  if (!v)                                                                                                              \
    return failure;

BOOL CListCtrl::Create(DWORD style, const RECT &rect, CWnd *parent, UINT id)
{
  HWND h = NxCreateControl(parent, NX_CTL_LISTVIEW, id, "", NxChildStyle(style), rect);
  // The object is attached only when creation gave a handle; otherwise the result is FALSE.
  return h && SubclassWindow(h);
}

int CListCtrl::InsertColumn(int column, const char *heading, int format, int width, int)
{
  LV_OR(-1);
  return v->InsertColumn(column, heading, format, width);
}

int CListCtrl::InsertColumn(int column, const LVCOLUMN *info)
{
  if (!info)
    return -1;
  // Fields the mask leaves out are not read: the heading becomes empty, the alignment left and the
  // width -1.
  return InsertColumn(column, (info->mask & LVCF_TEXT) ? info->pszText : "",
                      (info->mask & LVCF_FMT) ? info->fmt : LVCFMT_LEFT, (info->mask & LVCF_WIDTH) ? info->cx : -1);
}

BOOL CListCtrl::DeleteColumn(int column)
{
  LV_OR(FALSE);
  return v->DeleteColumn(column);
}

int CListCtrl::GetColumnCount() const
{
  LV_OR(0);
  return v->ColumnCount();
}

BOOL CListCtrl::SetColumnWidth(int column, int width)
{
  LV_OR(FALSE);
  if (column < 0 || column >= v->ColumnCount())
    return FALSE;
  if (width == LVSCW_AUTOSIZE || width == LVSCW_AUTOSIZE_USEHEADER) {
    // The widest text of the column (a virtual list measures the rows in sight only).
    QFontMetrics fm(v->font());
    // With the header variant the heading's width is the least the column gets; otherwise the
    // measure starts at 0, and a column of empty texts ends 12 wide.
    int widest = width == LVSCW_AUTOSIZE_USEHEADER
                     ? fm.horizontalAdvance(NxQStr(v->m_columns[size_t(column)].title.c_str()))
                     : 0;
    // With row 100 on top and 20 rows to a page, rows 100 to 120 are measured, or fewer if the
    // list ends sooner.
    int first = v->Virtual() ? v->Top() : 0;
    int last = v->Virtual() ? std::min(v->Count(), first + v->PerPage() + 1) : v->Count();
    for (int i = first; i < last; ++i)
      widest = std::max(widest, fm.horizontalAdvance(NxQStr(v->Text(i, column))));
    width = widest + 12;
  }
  // The width is held in the column record and in the header section, so both have to change
  // together. A negative width becomes 0.
  v->m_columns[size_t(column)].width = std::max(0, width);
  v->m_header->resizeSection(column, std::max(0, width));
  return TRUE;
}

int CListCtrl::GetColumnWidth(int column) const
{
  LV_OR(0);
  return column >= 0 && column < v->ColumnCount() ? v->ColumnWidth(column) : 0;
}

BOOL CListCtrl::GetColumnOrderArray(int *order, int count) const
{
  LV_OR(FALSE);
  int n = v->ColumnCount();
  // A negative count stands for all the columns; any other must match their number exactly.
  if (count < 0)
    count = n;
  if (!order || count != n)
    return FALSE;
  // Entry i is the column shown at position i from the left.
  for (int i = 0; i < n; ++i)
    order[i] = v->m_header->logicalIndex(i);
  return TRUE;
}

BOOL CListCtrl::SetColumnOrderArray(int count, const int *order)
{
  LV_OR(FALSE);
  int n = v->ColumnCount();
  if (!order || count != n)
    return FALSE;
  // The whole array is checked before any section moves, so a bad one changes nothing. As there
  // are n entries, all in range and none repeated, each column occurs once; 0, 2, 2 is refused at
  // its third entry.
  std::vector<bool> seen(size_t(n), false);
  for (int i = 0; i < n; ++i) {
    if (order[i] < 0 || order[i] >= n || seen[size_t(order[i])])
      return FALSE;
    seen[size_t(order[i])] = true;
  }
  // Positions are filled from the left, so a later move never disturbs one already settled. From
  // 0, 1, 2 to the order 2, 0, 1 the first step brings column 2 to the front and the other two
  // then stand right.
  for (int i = 0; i < n; ++i)
    v->m_header->moveSection(v->m_header->visualIndex(order[i]), i);
  v->viewport()->update();
  return TRUE;
}

BOOL CListCtrl::GetColumn(int column, LVCOLUMN *info) const
{
  LV_OR(FALSE);
  if (!info || column < 0 || column >= v->ColumnCount())
    return FALSE;
  const auto &c = v->m_columns[size_t(column)];
  if (info->mask & LVCF_FMT)
    info->fmt = c.fmt;
  if (info->mask & LVCF_WIDTH)
    info->cx = v->ColumnWidth(column);
  if ((info->mask & LVCF_TEXT) && info->pszText && info->cchTextMax > 0) {
    // Cut to leave room for the closing zero: a buffer of 4 gets "Nam" from "Name".
    size_t n = std::min(c.title.size(), size_t(info->cchTextMax - 1));
    memcpy(info->pszText, c.title.data(), n);
    info->pszText[n] = 0;
  }
  if (info->mask & LVCF_SUBITEM)
    info->iSubItem = column;
  return TRUE;
}

int CListCtrl::GetItemCount() const
{
  LV_OR(0);
  return v->Count();
}

BOOL CListCtrl::SetItemCount(int count) { return SetItemCountEx(count, LVSICF_NOINVALIDATEALL); }

BOOL CListCtrl::SetItemCountEx(int count, DWORD flags)
{
  LV_OR(FALSE);
  // Only a virtual list takes its count from outside; the others count their rows.
  if (!v->Virtual() || count < 0)
    return FALSE;
  // Read before the count changes, because updating the scroll bars can move it.
  int top = v->Top();
  v->m_virtualCount = count;
  // States of rows that are gone go with them.
  v->m_virtualStates.erase(v->m_virtualStates.lower_bound(count), v->m_virtualStates.end());
  // With a new count of 5 a focus on row 5 is dropped and one on row 4 stays.
  if (v->m_focus >= count)
    v->m_focus = -1;
  v->UpdateScrollBars();
  // The old position is restored only as far as the shorter range allows.
  if (flags & LVSICF_NOSCROLL)
    v->verticalScrollBar()->setValue(std::min(top, v->verticalScrollBar()->maximum()));
  v->viewport()->update();
  return TRUE;
}

int CListCtrl::InsertItem(int item, const char *text) { return InsertItem(LVIF_TEXT, item, text, 0, 0, 0, 0); }

int CListCtrl::InsertItem(int item, const char *text, int image)
{
  return InsertItem(LVIF_TEXT | LVIF_IMAGE, item, text, 0, 0, image, 0);
}

int CListCtrl::InsertItem(const LVITEM *item)
{
  if (!item)
    return -1;
  return InsertItem(item->mask, item->iItem, item->pszText, item->state, item->stateMask, item->iImage, item->lParam);
}

int CListCtrl::InsertItem(UINT mask, int item, const char *text, UINT state, UINT stateMask, int image, LPARAM lParam)
{
  LV_OR(-1);
  if (v->Virtual() || item < 0)
    return -1;
  // An index past the end appends: item 99 in a list of 3 rows becomes row 3.
  int at = std::min(item, v->Count());
  Row r;
  // There is at least one slot even without columns, so the item's own text has a place. The
  // callback flags must keep the same length as the texts.
  r.texts.resize(size_t(std::max(1, v->ColumnCount())));
  r.callback.resize(r.texts.size());
  if (mask & LVIF_TEXT) {
    // The callback marker is a special pointer value, not a string, so it must be recognised
    // before the text is read.
    if (text == LPSTR_TEXTCALLBACK)
      r.callback[0] = true;
    else
      r.texts[0] = text ? text : "";
  }
  r.image = (mask & LVIF_IMAGE) ? image : 0;
  r.param = (mask & LVIF_PARAM) ? lParam : 0;
  v->m_rows.insert(v->m_rows.begin() + at, std::move(r));
  v->AfterChange();
  // Focus and anchor are row numbers, so they move down with their rows: after an insertion at 2,
  // a focus on 2 becomes 3.
  if (v->m_focus >= at)
    ++v->m_focus;
  if (v->m_anchor >= at)
    ++v->m_anchor;
  v->UpdateScrollBars();
  v->viewport()->update();
  NMLISTVIEW nm{};
  nm.iItem = at;
  nm.lParam = v->Param(at);
  // The notice goes out when the row is already in place, and its handler may destroy the view,
  // hence the test before the state is set.
  QPointer<ListView> self(v);
  NxNotifyOwner(m_hWnd, NX_TRIG_INSERT_ITEM, &nm.hdr);
  // The state is not stored with the new row but applied last through ChangeState, as for any
  // later change of state.
  if (self && (mask & LVIF_STATE) && stateMask)
    v->ChangeState(at, state, stateMask);
  return at;
}

BOOL CListCtrl::DeleteItem(int item)
{
  LV_OR(FALSE);
  if (v->Virtual() || !v->Valid(item))
    return FALSE;
  NMLISTVIEW nm{};
  nm.iItem = item;
  nm.lParam = v->Param(item);
  QPointer<ListView> self(v);
  // The owner is told while the row still exists and can still be read. Its handler may delete
  // rows itself, so the index is checked again before the erase.
  NxNotifyOwner(m_hWnd, NX_TRIG_DELETE_ITEM, &nm.hdr);
  if (!self || !v->Valid(item))
    return FALSE;
  v->m_rows.erase(v->m_rows.begin() + item);
  // An edit on the deleted row is cancelled; one on a later row keeps going under the row's new
  // number.
  if (v->m_editRow == item)
    v->EndEdit(false);
  else if (v->m_editRow > item)
    --v->m_editRow;
  v->AfterChange();
  // After row 2 is deleted a focus on 2 is gone and a focus on 5 becomes 4. The anchor follows the
  // same rule.
  if (v->m_focus == item)
    v->m_focus = -1;
  else if (v->m_focus > item)
    --v->m_focus;
  if (v->m_anchor >= item)
    v->m_anchor = v->m_anchor == item ? -1 : v->m_anchor - 1;
  v->UpdateScrollBars();
  v->viewport()->update();
  return TRUE;
}

BOOL CListCtrl::DeleteAllItems()
{
  LV_OR(FALSE);
  NMLISTVIEW nm{};
  nm.iItem = -1;
  QPointer<ListView> self(v);
  // A non-zero answer spares the notice per item.
  LRESULT quiet = NxNotifyOwner(m_hWnd, NX_TRIG_DELETE_ALL, &nm.hdr);
  if (!self)
    return FALSE;
  // All rows are still present during these notices. The count is read again on each turn and the
  // view tested, since a handler may change either.
  if (!quiet && !v->Virtual())
    for (int i = 0; i < v->Count() && self; ++i) {
      NMLISTVIEW one{};
      one.iItem = i;
      one.lParam = v->Param(i);
      NxNotifyOwner(m_hWnd, NX_TRIG_DELETE_ITEM, &one.hdr);
    }
  if (!self)
    return FALSE;
  // The edit ends before the rows are cleared, while its row number still has a row.
  v->EndEdit(false);
  v->m_rows.clear();
  v->m_virtualCount = 0;
  v->m_virtualStates.clear();
  v->m_focus = v->m_anchor = -1;
  v->UpdateScrollBars();
  v->viewport()->update();
  return TRUE;
}

BOOL CListCtrl::SetItem(const LVITEM *item)
{
  LV_OR(FALSE);
  if (!item || !v->Valid(item->iItem))
    return FALSE;
  // A virtual list has no stored row, so its text, image and parameter are passed over and only
  // the state below takes effect.
  if (!v->Virtual()) {
    Row &r = v->m_rows[size_t(item->iItem)];
    if (item->mask & LVIF_TEXT) {
      // Sub-item 0 is accepted even in a list without columns, matching the one slot InsertItem
      // makes.
      if (item->iSubItem < 0 || item->iSubItem >= std::max(1, v->ColumnCount()))
        return FALSE;
      // A row can hold fewer texts than the list has columns; it grows when a later column is
      // first written.
      if (r.texts.size() <= size_t(item->iSubItem)) {
        r.texts.resize(size_t(item->iSubItem) + 1);
        r.callback.resize(r.texts.size());
      }
      // Marker and text exclude each other: the marker empties the stored text, and an ordinary
      // text clears the flag.
      r.callback[size_t(item->iSubItem)] = item->pszText == LPSTR_TEXTCALLBACK;
      r.texts[size_t(item->iSubItem)] = item->pszText && item->pszText != LPSTR_TEXTCALLBACK ? item->pszText : "";
    }
    // A row has a single image, so one given for another sub-item is ignored.
    if ((item->mask & LVIF_IMAGE) && item->iSubItem == 0)
      r.image = item->iImage;
    if (item->mask & LVIF_PARAM)
      r.param = item->lParam;
    v->UpdateRow(item->iItem);
  }
  // When a state is given, the answer is that of the state change, even if text or image were
  // stored before.
  if (item->mask & LVIF_STATE)
    return v->ChangeState(item->iItem, item->state, item->stateMask);
  return TRUE;
}

BOOL CListCtrl::GetItem(LVITEM *item) const
{
  LV_OR(FALSE);
  if (!item || !v->Valid(item->iItem))
    return FALSE;
  if ((item->mask & LVIF_TEXT) && item->pszText && item->cchTextMax > 0) {
    CString text = v->Text(item->iItem, item->iSubItem);
    // The text is cut to fit with its closing zero, as in GetColumn.
    size_t n = std::min(size_t(text.GetLength()), size_t(item->cchTextMax - 1));
    memcpy(item->pszText, text.GetString(), n);
    item->pszText[n] = 0;
  }
  if (item->mask & LVIF_IMAGE)
    item->iImage = v->Image(item->iItem);
  if (item->mask & LVIF_PARAM)
    item->lParam = v->Param(item->iItem);
  // Only the bits asked for in stateMask are returned, so a mask of 0 gives 0.
  if (item->mask & LVIF_STATE)
    item->state = v->State(item->iItem) & item->stateMask;
  return TRUE;
}

BOOL CListCtrl::SetItemText(int item, int subItem, const char *text)
{
  LVITEM it{};
  it.mask = LVIF_TEXT;
  it.iItem = item;
  it.iSubItem = subItem;
  it.pszText = const_cast<char *>(text);
  // Virtual lists are turned away here because SetItem would answer TRUE for them without storing
  // the text. The cast above only suits the field's type, as SetItem does not write through it.
  return View(m_hWnd) && !View(m_hWnd)->Virtual() && SetItem(&it);
}

CString CListCtrl::GetItemText(int item, int subItem) const
{
  ListView *v = View(m_hWnd);
  return v ? v->Text(item, subItem) : CString();
}

BOOL CListCtrl::SetItemData(int item, DWORD_PTR data)
{
  LVITEM it{};
  it.mask = LVIF_PARAM;
  it.iItem = item;
  it.lParam = LPARAM(data);
  // Tested here for the same reason as in SetItemText.
  return View(m_hWnd) && !View(m_hWnd)->Virtual() && SetItem(&it);
}

DWORD_PTR CListCtrl::GetItemData(int item) const
{
  LV_OR(0);
  return DWORD_PTR(v->Param(item));
}

BOOL CListCtrl::SetItemState(int item, UINT state, UINT mask)
{
  LV_OR(FALSE);
  if (item == -1) {
    // Every row: a virtual list can only clear (it keeps states of marked rows only).
    if (v->Virtual()) {
      if (state & mask)
        return FALSE;
      // The rows are collected first because ChangeState can alter the map, which must not happen
      // while it is being walked.
      std::vector<int> marked;
      for (auto &[i, s] : v->m_virtualStates)
        if (s & mask)
          marked.push_back(i);
      for (int i : marked)
        v->ChangeState(i, 0, mask);
      return TRUE;
    }
    // The view is tested and its count read on each turn, in case a state change leads to code
    // that destroys it or removes rows.
    QPointer<ListView> self(v);
    for (int i = 0; self && i < v->Count(); ++i)
      v->ChangeState(i, state, mask);
    return TRUE;
  }
  return v->ChangeState(item, state, mask);
}

UINT CListCtrl::GetItemState(int item, UINT mask) const
{
  LV_OR(0);
  return v->State(item) & mask;
}

BOOL CListCtrl::SetCheck(int item, BOOL check)
{
  // The check is kept as a state image number, 2 for checked and 1 for not, in the bits from 12
  // up. Checked is therefore 0x2000, which GetCheck shifts back to 2.
  return SetItemState(item, INDEXTOSTATEIMAGEMASK(check ? 2 : 1), LVIS_STATEIMAGEMASK);
}

BOOL CListCtrl::GetCheck(int item) const
{
  // A row with no state image has number 0 and reads as unchecked.
  return ((GetItemState(item, LVIS_STATEIMAGEMASK) >> 12) == 2) ? TRUE : FALSE;
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle)
{
  LV_OR(0);
  DWORD old = v->m_exStyle;
  v->m_exStyle = exStyle;
  v->m_header->setSectionsMovable((exStyle & LVS_EX_HEADERDRAGDROP) != 0);
  // Only when the boxes are switched on do rows without a state image get the unchecked one. Rows
  // that have one keep it, so checks survive turning the style off and on.
  if ((exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES) && !v->Virtual())
    for (Row &r : v->m_rows)
      if (!(r.state & LVIS_STATEIMAGEMASK))
        r.state |= INDEXTOSTATEIMAGEMASK(1);
  v->viewport()->update();
  return old;
}

DWORD CListCtrl::GetExtendedStyle() const
{
  LV_OR(0);
  return v->m_exStyle;
}

int CListCtrl::GetNextItem(int start, int flags) const
{
  LV_OR(-1);
  int n = v->Count();
  // Above and below are answered from the row number alone, before any state flag is looked at.
  // Above row 0 there is nothing, and below -1 comes row 0.
  if (flags & LVNI_ABOVE)
    return start > 0 && start < n ? start - 1 : -1;
  if (flags & LVNI_BELOW)
    return start >= -1 && start + 1 < n ? start + 1 : -1;
  UINT bits = ((flags & LVNI_SELECTED) ? LVIS_SELECTED : 0u) | ((flags & LVNI_FOCUSED) ? LVIS_FOCUSED : 0u) |
              ((flags & LVNI_DROPHILITED) ? LVIS_DROPHILITED : 0u);
  if (!bits)
    return start + 1 < n ? start + 1 : -1;
  // The focus is held as one row number, so no search is needed; it counts only if it lies after
  // start.
  if (bits == LVIS_FOCUSED)
    return v->m_focus > start ? v->m_focus : -1;
  // Each row found is tested again for all the bits, so asking for selected and focused together
  // accepts only a row that is both.
  for (int i = v->NextWith(start, bits); i >= 0; i = v->NextWith(i, bits))
    if ((v->State(i) & bits) == bits)
      return i;
  return -1;
}

UINT CListCtrl::GetSelectedCount() const
{
  LV_OR(0);
  UINT count = 0;
  // Counted afresh on each call, so keep it out of loops over large selections.
  for (int i = v->NextWith(-1, LVIS_SELECTED); i >= 0; i = v->NextWith(i, LVIS_SELECTED))
    ++count;
  return count;
}

// A position is the row index + 1 (null: no more).
POSITION CListCtrl::GetFirstSelectedItemPosition() const
{
  int i = GetNextItem(-1, LVNI_SELECTED);
  return i < 0 ? nullptr : reinterpret_cast<POSITION>(intptr_t(i) + 1);
}

int CListCtrl::GetNextSelectedItem(POSITION &pos) const
{
  // Returns the row that pos stands for and moves pos on to the next selected one. That one is
  // found beforehand, so the caller may deselect the returned row; deleting it shifts the later
  // rows and makes pos point one too far. A null pos gives -1 and stays null.
  int i = int(reinterpret_cast<intptr_t>(pos)) - 1;
  int next = i >= 0 ? GetNextItem(i, LVNI_SELECTED) : -1;
  pos = next < 0 ? nullptr : reinterpret_cast<POSITION>(intptr_t(next) + 1);
  return i;
}

int CListCtrl::FindItem(const LVFINDINFO *info, int start) const
{
  LV_OR(-1);
  if (!info || v->Virtual())
    return -1;
  // The search begins after start, so -1 covers the list from row 0. It does not wrap round.
  for (int i = std::max(0, start + 1); i < v->Count(); ++i) {
    // With both flags set, a match of either the parameter or the text is enough. The text is
    // compared whole and without regard to case.
    if ((info->flags & LVFI_PARAM) && v->Param(i) == info->lParam)
      return i;
    if ((info->flags & LVFI_STRING) && info->psz && v->Text(i, 0).CompareNoCase(info->psz) == 0)
      return i;
  }
  return -1;
}

BOOL CListCtrl::EnsureVisible(int item, BOOL)
{
  LV_OR(FALSE);
  if (!v->Valid(item))
    return FALSE;
  v->EnsureVisible(item);
  return TRUE;
}

int CListCtrl::GetTopIndex() const
{
  LV_OR(0);
  return v->Top();
}

int CListCtrl::GetCountPerPage() const
{
  LV_OR(0);
  return v->PerPage();
}

BOOL CListCtrl::Scroll(CSize size)
{
  LV_OR(FALSE);
  if (!v->Report()) {
    v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + size.cx);
    v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + size.cy);
    return TRUE;
  }
  v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + size.cx);
  // The size is in pixels, but the vertical bar of a report counts rows. At a row height of 17 a
  // cy of 40 scrolls 2 rows and a cy of 16 none.
  v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + size.cy / std::max(1, v->m_rowHeight));
  return TRUE;
}

BOOL CListCtrl::GetItemRect(int item, LPRECT rect, UINT code) const
{
  LV_OR(FALSE);
  if (!rect || !v->Valid(item))
    return FALSE;
  // QRect's right and bottom are the last pixels inside, while a RECT ends one past them, hence
  // the added 1.
  QRect r = v->Report() ? v->ReportItemRect(item, code) : v->ClientItemRect(item, int(code));
  *rect = RECT{r.left(), r.top(), r.right() + 1, r.bottom() + 1};
  return TRUE;
}

BOOL CListCtrl::GetSubItemRect(int item, int subItem, int code, CRect &rect) const
{
  LV_OR(FALSE);
  // Column 0 goes through the item's own rectangle, where code has a meaning. For the others code
  // is ignored and the whole cell is returned.
  if (subItem <= 0)
    return GetItemRect(item, &rect, UINT(code));
  if (!v->Valid(item) || subItem >= v->ColumnCount())
    return FALSE;
  QRect r = v->RowRect(item);
  // Column positions count from the viewport's left edge, so its offset is added to reach the
  // control's coordinates.
  int left = v->ColumnLeft(subItem) + v->viewport()->x();
  rect = CRect(left, r.top(), left + v->ColumnWidth(subItem), r.bottom() + 1);
  return TRUE;
}

int CListCtrl::SubItemHitTest(LVHITTESTINFO *info) const
{
  LV_OR(-1);
  if (!info)
    return -1;
  // Set before any test, so that each miss below leaves the caller with -1 and not with old
  // values.
  info->iItem = -1;
  info->iSubItem = -1;
  info->flags = LVHT_NOWHERE;
  // From the control's coordinates to the viewport's. A point above the rows gives a negative vy
  // and is a miss.
  int vx = info->pt.x - v->viewport()->x(), vy = info->pt.y - v->ViewTop();
  if (vy < 0 || vx < 0 || vx >= v->viewport()->width())
    return -1;
  if (!v->Report()) {
    int row = v->RowAt(QPoint(vx, vy));
    if (row < 0)
      return -1;
    info->iItem = row;
    info->iSubItem = 0;
    QPoint at(info->pt.x, info->pt.y);
    info->flags = v->ClientItemRect(row, LVIR_ICON).contains(at) ? LVHT_ONITEMICON : LVHT_ONITEMLABEL;
    return row;
  }
  // With row 10 on top, a row height of 17 and vy 40, the row is 10 + 2 = 12. It may lie past the
  // end, which the Valid test below catches.
  int row = v->Top() + vy / std::max(1, v->m_rowHeight);
  int column = v->ColumnAt(vx);
  if (!v->Valid(row)) {
    info->flags = LVHT_NOWHERE | (row >= v->Count() ? LVHT_BELOW : 0u);
    return -1;
  }
  // A point beside the columns is a miss even at the height of a valid row, and iItem stays -1.
  if (column < 0)
    return -1;
  info->iItem = row;
  info->iSubItem = column;
  RECT icon, label;
  GetItemRect(row, &icon, LVIR_ICON);
  GetItemRect(row, &label, LVIR_LABEL);
  int x = info->pt.x;
  // Only column 0 has parts. From left to right they are the check box up to the icon's edge, the
  // icon up to the label's edge, and the label.
  if (column > 0)
    info->flags = LVHT_ONITEMLABEL;
  else if ((v->m_exStyle & LVS_EX_CHECKBOXES) && x < icon.left)
    info->flags = LVHT_ONITEMSTATEICON;
  else if (x < label.left)
    info->flags = LVHT_ONITEMICON;
  else
    info->flags = LVHT_ONITEMLABEL;
  return row;
}

int CListCtrl::HitTest(LVHITTESTINFO *info) const
{
  // Uses the same test, so a hit in any column of a report counts for the row; the column is then
  // reset to 0.
  int row = SubItemHitTest(info);
  if (info)
    info->iSubItem = 0;
  return row;
}

int CListCtrl::HitTest(CPoint point, UINT *flags) const
{
  LVHITTESTINFO info{};
  info.pt = point;
  int row = HitTest(&info);
  if (flags)
    *flags = info.flags;
  return row;
}

BOOL CListCtrl::RedrawItems(int first, int last)
{
  LV_OR(FALSE);
  // Outside a report the rows are not one strip from top to bottom, so the whole viewport is
  // repainted.
  if (!v->Report()) {
    v->viewport()->update();
    return TRUE;
  }
  // Only rows in sight are updated, with one more for a row cut off at the bottom. With 10 on top
  // and 20 to a page, a call for 0 to 99 updates 10 to 30.
  int top = std::max(first, v->Top()), bottom = std::min(last, v->Top() + v->PerPage());
  for (int i = top; i <= bottom; ++i)
    v->UpdateRow(i);
  return TRUE;
}

BOOL CListCtrl::Update(int item) { return RedrawItems(item, item); }

BOOL CListCtrl::SortItems(PFNLVCOMPARE compare, DWORD_PTR data)
{
  LV_OR(FALSE);
  if (!compare || v->Virtual())
    return FALSE;
  // The edit is tied to a row number, which would belong to another row after the sort.
  v->EndEdit(false);
  MergeSort(v->m_rows, compare, LPARAM(data));
  v->AfterChange();
  // The focus bit travels with its row, so the new row number is found from it. The anchor has no
  // such mark and is dropped.
  v->m_focus = v->NextWith(-1, LVIS_FOCUSED);
  v->m_anchor = -1;
  v->viewport()->update();
  return TRUE;
}

CImageList *CListCtrl::SetImageList(CImageList *list, int which)
{
  LV_OR(nullptr);
  // There are three slots, 0 to 2. The view keeps only the pointer and the former list is
  // returned, not deleted.
  if (which < 0 || which > 2)
    return nullptr;
  CImageList *old = v->m_images[which];
  v->m_images[which] = list;
  if (which == LVSIL_SMALL && list) {
    int cx = 0, cy = 0;
    list->GetIconSize(cx, cy);
    // The row must hold both text and icon: a font height of 14 and an icon of 16 give max(17, 17)
    // = 17. Setting a null list leaves the height unchanged.
    v->m_rowHeight = std::max(QFontMetrics(v->font()).height() + 3, cy + 1);
    v->UpdateScrollBars();
  }
  v->viewport()->update();
  return old;
}

CImageList *CListCtrl::GetImageList(int which) const
{
  LV_OR(nullptr);
  return which >= 0 && which <= 2 ? v->m_images[which] : nullptr;
}

CImageList *CListCtrl::CreateDragImage(int item, LPPOINT topLeft)
{
  LV_OR(nullptr);
  if (!v->Valid(item))
    return nullptr;
  RECT icon, label;
  GetItemRect(item, &icon, LVIR_ICON);
  GetItemRect(item, &label, LVIR_LABEL);
  QFontMetrics fm(v->font());
  QString text = NxQStr(v->Text(item, 0));
  // Reaches from the icon's left edge to the end of the text. With the icon at 2, the label at 20
  // and a text 50 wide this is 18 + 50 + 4 = 72.
  int width = std::max(1, int(label.left - icon.left) + fm.horizontalAdvance(text) + 4);
  int height = std::max(1, v->m_rowHeight);
  // Nothing here keeps the new list, so it belongs to the caller.
  auto *list = new CImageList;
  list->Create(width, height, ILC_MASK | ILC_COLOR24, 1, 0);
  QImage picture(width, height, QImage::Format_ARGB32);
  picture.fill(Qt::transparent);
  {
    // The block ends the painter before the picture is handed on, since an image should not be
    // used while it is still being painted.
    QPainter p(&picture);
    // An item without an image gets a picture of its text alone.
    if (const QImage *img = NxImageListImage(v->m_images[LVSIL_SMALL], v->Image(item)))
      p.drawImage(QPoint(1, (height - img->height()) / 2), *img);
    p.setPen(QColor(Rgb(GetSysColor(COLOR_WINDOWTEXT))));
    p.drawText(QRect(int(label.left - icon.left) + 2, 0, width, height), int(Qt::AlignLeft | Qt::AlignVCenter), text);
  }
  NxImageListAppend(list, picture);
  // The corner is in the control's coordinates, like the rectangles it comes from.
  if (topLeft)
    *topLeft = POINT{icon.left, icon.top};
  return list;
}

int CListCtrl::GetStringWidth(const char *text) const
{
  LV_OR(0);
  return v->StringWidth(text);
}

BOOL CListCtrl::SetItemPosition(int item, POINT point)
{
  LV_OR(FALSE);
  if (v->Virtual() || !v->Valid(item))
    return FALSE;
  Row &r = v->m_rows[size_t(item)];
  r.pos = QPoint(point.x, point.y);
  // Marks the position as given by the program, so both fields must be set together.
  r.placed = true;
  v->AfterChange();
  v->UpdateScrollBars();
  v->viewport()->update();
  return TRUE;
}

BOOL CListCtrl::GetItemPosition(int item, LPPOINT point) const
{
  LV_OR(FALSE);
  if (!point || !v->Valid(item))
    return FALSE;
  // ReportItemRect is relative to the control, so the viewport's offset is taken off to give a
  // position within the viewport.
  QPoint p = v->Report() ? v->ReportItemRect(item, LVIR_BOUNDS).topLeft() - v->viewport()->pos() : v->Pos(item);
  *point = POINT{p.x(), p.y()};
  return TRUE;
}

BOOL CListCtrl::GetOrigin(LPPOINT point) const
{
  LV_OR(FALSE);
  if (!point)
    return FALSE;
  // In a report the point still receives the horizontal scroll position, although the result is
  // FALSE.
  QPoint o = v->Report() ? QPoint(v->horizontalScrollBar()->value(), 0) : v->Origin();
  *point = POINT{o.x(), o.y()};
  return v->Report() ? FALSE : TRUE;
}

BOOL CListCtrl::Arrange(UINT)
{
  LV_OR(FALSE);
  // Only the icon views can be arranged; the kind of arrangement asked for is ignored.
  if (!v->IconViews())
    return FALSE;
  v->Unplace();
  v->UpdateScrollBars();
  v->viewport()->update();
  return TRUE;
}

BOOL CListCtrl::EditLabel(int item)
{
  LV_OR(FALSE);
  return v->BeginEdit(item) ? TRUE : FALSE;
}

void NxListStyleChanged(HWND h, DWORD before)
{
  if (ListView *v = View(h))
    v->StyleChanged(before);
}

BOOL NxListEndLabelEdit(HWND h, const char *text)
{
  ListView *v = View(h);
  // A null text cancels the edit; any other, even an empty one, accepts it with that text.
  return v && v->EndEdit(text != nullptr, text) ? TRUE : FALSE;
}

BOOL NxListLabelEditText(HWND h, CString *text)
{
  ListView *v = View(h);
  // With a null text pointer the call only tells whether an edit is open.
  if (!v || !v->m_editor)
    return FALSE;
  if (text)
    *text = NxStdStr(v->m_editor->text());
  return TRUE;
}

BOOL NxEndLabelEdit(CWnd *control, const char *text)
{
  HWND h = control ? control->m_hWnd : nullptr;
  if (!h)
    return FALSE;
  // Every kind other than a tree view takes the list's path.
  return h->kind == NX_CTL_TREEVIEW ? NxTreeEndLabelEdit(h, text) : NxListEndLabelEdit(h, text);
}

BOOL NxLabelEditText(CWnd *control, CString *text)
{
  HWND h = control ? control->m_hWnd : nullptr;
  if (!h)
    return FALSE;
  return h->kind == NX_CTL_TREEVIEW ? NxTreeLabelEditText(h, text) : NxListLabelEditText(h, text);
}
