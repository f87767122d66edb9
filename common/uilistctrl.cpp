/*
 * Puts item objects into a list control, one pointer per row, and turns the control's messages
 * into virtual hooks that derived lists override. Rows hold no text of their own: the control asks
 * for it through LVN_GETDISPINFO and OnChildNotify answers from the item. The list does not free
 * items; removing one only calls OnItemRemoved. Drags are handed to the drag manager, which calls
 * back DragOver on each move and Drop at the end. In stacked mode the list places the rows itself,
 * so whatever changes their number or order must call Restack.
 */
#include "common/uilistctrl.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "common/nxlist.h"
#include "common/nxlistutil.h"
#include "common/showntext.h"
#include "common/uidrag.h"
#include "platform/qt/winutil.h"

namespace {

// Never returns null: a null text becomes an empty string. The copy is made with new[] and must be
// freed with delete[].
char *Dup(const char *text)
{
  size_t n = text ? strlen(text) : 0;
  char *copy = new char[n + 1];
  if (n)
    memcpy(copy, text, n);
  copy[n] = 0;
  return copy;
}

CUIListCtrl *g_sorting = nullptr;  // the list whose sort runs now

HICON SmallIcon(int index)
{
  CUIDragManager *m = CUIDragManager::Get();
  return m && index >= 0 ? m->GetSmallImageList()->ExtractIcon(index) : nullptr;
}

// Without a manager, or for a null icon, the answer is -1, which the items take as no icon.
int IconIndex(HICON icon)
{
  CUIDragManager *m = CUIDragManager::Get();
  return m && icon ? m->GetIconIndex(icon) : -1;
}

}  // namespace

// Items

CUIListItem::CUIListItem(const char *t) : text(Dup(t)) {}

// Copies both texts, as each item frees its own. A null sort text stays null.
CUIListItem::CUIListItem(const CUIListItem &o)
    : state(o.state), sortText(o.sortText ? Dup(o.sortText) : nullptr), text(Dup(o.text)), icon(o.icon),
      selectedIcon(o.selectedIcon), stateIcon(o.stateIcon), color(o.color), level(o.level), bold(o.bold)
{
}

CUIListItem::~CUIListItem()
{
  delete[] text;
  delete[] sortText;
}

void CUIListItem::SetText(const char *t)
{
  // The copy is made before the old text is freed, so the item's own text, or a part of it, may be
  // passed in.
  char *copy = Dup(t);
  delete[] text;
  text = copy;
}

void CUIListItem::SetIcon(HICON h)
{
  icon = IconIndex(h);
  // The first icon set serves for both states; after that each setter changes only its own. With
  // SetIcon giving 3 and later 5, icon is 5 and selectedIcon stays 3.
  if (selectedIcon == -1)
    selectedIcon = icon;
}

void CUIListItem::SetSelectedIcon(HICON h)
{
  selectedIcon = IconIndex(h);
  if (icon == -1)
    icon = selectedIcon;
}

void CUIListItem::SetStateIcon(HICON h) { stateIcon = IconIndex(h); }

void CUIListItem::SetSortText(const char *t)
{
  char *copy = t ? Dup(t) : nullptr;
  delete[] sortText;
  sortText = copy;
}

HICON CUIListItem::GetIcon() const { return SmallIcon(icon); }
HICON CUIListItem::GetSelectedIcon() const { return SmallIcon(selectedIcon); }
HICON CUIListItem::GetStateIcon() const { return SmallIcon(stateIcon); }

// The list

CUIListCtrl::CUIListCtrl(CWnd *parent, const RECT *rect, bool border, bool autoArrange, bool ownImageLists)
    : m_ownImageLists(ownImageLists), m_insertMark(LIST_NO_ID, LIST_NO_ID)
{
  CRect r(0, 0, 10, 10);
  if (rect)
    r = *rect;
  else if (parent)
    parent->GetClientRect(&r);
  // LVS_SHAREIMAGELISTS keeps the control from destroying the image lists when it goes, as they
  // belong to the manager and serve the other lists too.
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_LIST | LVS_SHOWSELALWAYS | LVS_SHAREIMAGELISTS |
                LVS_EDITLABELS | (border ? WS_BORDER : 0u) | (autoArrange ? LVS_AUTOARRANGE : 0u);
  if (parent)
    Create(style, r, parent, 0);
  // Comes after Create, because registering sets the shared image lists on the window.
  if (CUIDragManager *m = CUIDragManager::Get())
    m->RegisterListCtrl(this, ownImageLists);
}

CUIListCtrl::~CUIListCtrl()
{
  // The manager may be gone before the list, hence the test.
  if (CUIDragManager *m = CUIDragManager::Get())
    m->UnregisterListCtrl(this);
  if (g_sorting == this)
    g_sorting = nullptr;
}

// The row stores the pointer, so the item must live as long as its row. Since the text is a
// callback, a later SetText needs no change to the row, only a repaint.
int CUIListCtrl::AppendItem(CUIListItem *item)
{
  if (!item)
    return -1;
  int at = CListCtrl::InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, CListCtrl::GetItemCount(), LPSTR_TEXTCALLBACK,
                                 0, 0, item->icon, LPARAM(item));
  if (m_stacked)
    Restack(at);
  return at;
}

int CUIListCtrl::InsertItemNear(CUIListItem *item, CUIListItem *other, bool after)
{
  if (!item)
    return -1;
  int index = FindItem(other);
  // If other is null or not in the list, the item goes to the top. With other in row 4 it goes to
  // 5 when after is set, else to 4.
  int at = index < 0 ? 0 : after ? index + 1 : index;
  at = CListCtrl::InsertItem(LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM, at, LPSTR_TEXTCALLBACK, 0, 0, item->icon,
                             LPARAM(item));
  // All rows are placed again, since those below the new one have moved down.
  if (m_stacked)
    Restack();
  return at;
}

void CUIListCtrl::RemoveItem(CUIListItem *item)
{
  int index = FindItem(item);
  if (index < 0)
    return;
  if (m_editedIndex == index)
    m_editedIndex = -1;
  // The row goes before the hook runs, so OnItemRemoved may delete the item.
  DeleteItem(index);
  OnItemRemoved(item);
  if (m_stacked)
    Restack();
}

void CUIListCtrl::RemoveSelectedItems()
{
  int last = -1;
  // Deleting row i moves the next one into its place, so the search resumes at i itself by
  // starting after i - 1. With rows 2, 3 and 5 selected, the deletions happen at 2, 2 and 3.
  for (int i = CListCtrl::GetNextItem(-1, LVNI_SELECTED); i >= 0; i = CListCtrl::GetNextItem(i - 1, LVNI_SELECTED)) {
    OnItemRemoved(GetItem(i));
    DeleteItem(i);
    last = i;
  }
  if (m_stacked) {
    Restack();
    // Brings the row just above the last deletion into view; after a last deletion at 3, that is
    // row 2.
    if (last > 0)
      CListCtrl::EnsureVisible(std::min(last - 1, CListCtrl::GetItemCount() - 1), FALSE);
  }
}

int CUIListCtrl::FindItem(const CUIListItem *item) const
{
  // Without this test a null item would match a row that carries no item.
  if (!item)
    return -1;
  LVFINDINFO find{LVFI_PARAM, nullptr, LPARAM(item)};
  return CListCtrl::FindItem(&find);
}

// An index out of range gives null, so callers can pass on the -1 of a failed hit test or search
// unchecked.
CUIListItem *CUIListCtrl::GetItem(int index) const
{
  if (index < 0 || index >= CListCtrl::GetItemCount())
    return nullptr;
  return reinterpret_cast<CUIListItem *>(GetItemData(index));
}

CUIListItem *CUIListCtrl::GetNextItem(const CUIListItem *item) const
{
  int i = FindItem(item);
  return i < 0 ? nullptr : GetItem(i + 1);
}

CUIListItem *CUIListCtrl::GetPrevItem(const CUIListItem *item) const
{
  int i = FindItem(item);
  return i <= 0 ? nullptr : GetItem(i - 1);
}

CUIListItem *CUIListCtrl::GetFirstSelectedItem() const { return GetItem(CListCtrl::GetNextItem(-1, LVNI_SELECTED)); }

// Looks the item up again on every call, so a loop ends early if its current item has been removed
// meanwhile.
CUIListItem *CUIListCtrl::GetNextSelectedItem(const CUIListItem *item) const
{
  int i = FindItem(item);
  return i < 0 ? nullptr : GetItem(CListCtrl::GetNextItem(i, LVNI_SELECTED));
}

bool CUIListCtrl::IsSelected(const CUIListItem *item) const
{
  int i = FindItem(item);
  return i >= 0 && (GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED);
}

// Falls back to the first selected item when no row has the focus.
CUIListItem *CUIListCtrl::GetFocusedItem() const
{
  int i = CListCtrl::GetNextItem(-1, LVNI_FOCUSED);
  return i >= 0 ? GetItem(i) : GetFirstSelectedItem();
}

void CUIListCtrl::SelectItem(CUIListItem *item, bool add)
{
  int i = FindItem(item);
  if (i < 0)
    return;
  // Without add the item becomes the only selected one and takes the focus; with add the focus
  // stays where it is. An item not in the list leaves the selection untouched, as the return comes
  // first.
  if (!add) {
    DeselectAll();
    SetItemState(i, LVIS_FOCUSED, LVIS_FOCUSED);
  }
  SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

void CUIListCtrl::SelectAll()
{
  for (int i = 0; i < CListCtrl::GetItemCount(); ++i)
    SetItemState(i, LVIS_SELECTED, LVIS_SELECTED);
}

void CUIListCtrl::InvertSelection()
{
  for (int i = 0; i < CListCtrl::GetItemCount(); ++i)
    SetItemState(i, (GetItemState(i, LVIS_SELECTED) & LVIS_SELECTED) ? 0 : LVIS_SELECTED, LVIS_SELECTED);
}

void CUIListCtrl::DeselectItem(CUIListItem *item)
{
  int i = FindItem(item);
  if (i >= 0)
    SetItemState(i, 0, LVIS_SELECTED);
}

void CUIListCtrl::DeselectAll()
{
  for (int i = CListCtrl::GetNextItem(-1, LVNI_SELECTED); i >= 0; i = CListCtrl::GetNextItem(i, LVNI_SELECTED))
    SetItemState(i, 0, LVIS_SELECTED);
}

// Columns

int CUIListCtrl::ColumnIndex(const char *title) const
{
  // Titles must match exactly, case included. Of two columns with the same title the first is
  // found, and a null title gives -1.
  for (size_t i = 0; title && i < m_columns.size(); ++i)
    if (m_columns[i] == title)
      return int(i);
  return -1;
}

void CUIListCtrl::AddColumn(const char *title, int width, int alignment)
{
  int fmt = alignment == 1 ? LVCFMT_CENTER : alignment == 2 ? LVCFMT_RIGHT : LVCFMT_LEFT;
  // m_columns mirrors the control's columns index for index, so the two must change together.
  m_columns.emplace_back(title ? title : "");
  InsertColumn(int(m_columns.size()) - 1, title, fmt, width);
}

void CUIListCtrl::RemoveColumn(const char *title)
{
  int i = ColumnIndex(title);
  if (i < 0)
    return;
  m_columns.erase(m_columns.begin() + i);
  DeleteColumn(i);
}

void CUIListCtrl::RemoveAllColumns()
{
  while (!m_columns.empty()) {
    DeleteColumn(int(m_columns.size()) - 1);
    m_columns.pop_back();
  }
}

// Starts a walk over the titles that GetNextColumnTitle continues until it returns null. The
// position is kept in the list, so only one walk can run at a time. The pointers returned last
// only until the columns change.
const char *CUIListCtrl::GetFirstColumnTitle()
{
  m_columnCursor = 0;
  return GetColumnTitle(0);
}

const char *CUIListCtrl::GetNextColumnTitle()
{
  if (m_columnCursor < m_columns.size())
    ++m_columnCursor;
  return GetColumnTitle(int(m_columnCursor));
}

const char *CUIListCtrl::GetColumnTitle(int index) const
{
  return index >= 0 && size_t(index) < m_columns.size() ? m_columns[size_t(index)].c_str() : nullptr;
}

void CUIListCtrl::AutoSizeColumn(const char *title)
{
  int column = ColumnIndex(title);
  if (column < 0)
    return;
  int widest = 0;
  for (int i = 0; i < CListCtrl::GetItemCount(); ++i)
    widest = std::max(widest, GetStringWidth(NxShownLine(GetItemColumnText(GetItem(i), column))));
  // The header's title is not measured. A widest text of 80 pixels gives a column of 92.
  SetColumnWidth(column, widest + 12);
}

// Column 0 is the item's own text. The others come from the GetSubItemText hook, which is given
// the column's title, not its index.
CString CUIListCtrl::GetItemColumnText(CUIListItem *item, int column)
{
  if (!item)
    return CString();
  if (column == 0)
    return CString(item->text);
  const char *title = GetColumnTitle(column);
  return title ? GetSubItemText(item, title) : CString();
}

int CUIListCtrl::ColumnFromPoint(int x, int y, int *row) const
{
  // Tests near the left edge, so that y alone picks the row wherever x lies. The row is reported
  // even if no column is found.
  int r = HitTest(CPoint(5, y));
  if (row)
    *row = r;
  if (r < 0)
    return -1;
  int left = 0;
  CPoint origin;
  GetOrigin(&origin);
  // Column edges are moved left by the scrolled distance. Scrolled by 30, with widths of 100 and
  // 50, column 0 covers -30 to 70 and column 1 covers 70 to 120; x = 70 counts as column 0, the
  // first match.
  left = -origin.x;
  for (size_t c = 0; c < m_columns.size(); ++c) {
    int right = left + GetColumnWidth(int(c));
    if (x >= left && x <= right)
      return int(c);
    left = right;
  }
  return -1;
}

// Sorting

int CUIListCtrl::SortCallback(LPARAM a, LPARAM b, LPARAM column)
{
  // The control passes only the two items and the column, so the list is found through g_sorting.
  // Descending order negates the result, which also brings the empty texts to the front.
  CUIListCtrl *list = g_sorting;
  if (!list)
    return 0;
  int r = list->CompareItems(reinterpret_cast<CUIListItem *>(a), reinterpret_cast<CUIListItem *>(b), int(column));
  return list->m_ascending ? r : -r;
}

void CUIListCtrl::SortByColumn(int column, bool toggle)
{
  g_sorting = this;
  // Every item's text is fetched once, before the sort, so that comparisons do not call the text
  // hook again and again.
  for (int i = 0; i < CListCtrl::GetItemCount(); ++i)
    if (CUIListItem *item = GetItem(i))
      item->SetSortText(GetItemColumnText(item, column));
  const char *title = GetColumnTitle(column);
  std::string name = title ? title : "";
  // A toggling sort of the same column reverses the direction, and one of another column starts
  // ascending. Without toggle the direction stays: after two header clicks on one column it is
  // descending, and a plain re-sort keeps it so.
  if (!m_sortColumn.empty() && name == m_sortColumn) {
    if (toggle)
      m_ascending = !m_ascending;
  } else {
    if (toggle)
      m_ascending = true;
    m_sortColumn = name;
  }
  SortItems(&SortCallback, DWORD_PTR(column));
  // Stacked rows are placed by index, so a new order needs new positions.
  if (m_stacked)
    Restack();
}

void CUIListCtrl::SortByColumnTitle(const char *title, bool toggle)
{
  int column = ColumnIndex(title);
  if (column >= 0)
    SortByColumn(column, toggle);
}

// Moves no rows; it only makes the next toggling sort start ascending.
void CUIListCtrl::ResetSort()
{
  m_sortColumn.clear();
  m_ascending = true;
}

// Views

void CUIListCtrl::SetViewStyle(int view)
{
  static const DWORD kViews[] = {LVS_ICON, LVS_REPORT, LVS_SMALLICON, LVS_LIST};
  if (view < 0 || view > 3)
    return;
  // Choosing a view always ends stacked mode, even if the view stays the same.
  m_stacked = false;
  DWORD old = GetStyle() & LVS_TYPEMASK;
  if (old != kViews[view])
    ModifyStyle(LVS_TYPEMASK, kViews[view]);
  // Report and list views do not use icon positions, so on leaving them the icons are arranged
  // once. With auto-arrange on, the control does that itself.
  bool wasFlat = old == LVS_REPORT || old == LVS_LIST;
  bool nowIcons = kViews[view] == LVS_ICON || kViews[view] == LVS_SMALLICON;
  if (!HasAutoArrange() && wasFlat && nowIcons)
    Arrange(LVA_DEFAULT);
}

int CUIListCtrl::GetViewStyle() const
{
  switch (GetStyle() & LVS_TYPEMASK) {
  case LVS_ICON: return 0;
  case LVS_REPORT: return 1;
  case LVS_SMALLICON: return 2;
  default: return 3;
  }
}

// Stacked mode is the small-icon view with the rows set in one column by Restack. With placeNow
// false they stay where they are until the next Restack.
void CUIListCtrl::SetStacked(bool toggleNoScroll, bool placeNow)
{
  if ((GetStyle() & LVS_TYPEMASK) != LVS_SMALLICON)
    ModifyStyle(LVS_TYPEMASK, LVS_SMALLICON);
  // Flips LVS_NOSCROLL on each call, so a second call with toggleNoScroll brings scrolling back.
  if (toggleNoScroll)
    ModifyStyle((GetStyle() & LVS_NOSCROLL) ? LVS_NOSCROLL : 0, (GetStyle() & LVS_NOSCROLL) ? 0 : LVS_NOSCROLL);
  m_stacked = true;
  if (placeNow)
    Restack();
}

void CUIListCtrl::Restack(int only)
{
  if (!m_stacked || CListCtrl::GetItemCount() == 0)
    return;
  CRect first;
  CListCtrl::GetItemRect(0, &first, LVIR_BOUNDS);
  // The first row's height serves for all. With its own image lists the step is at least half the
  // system icon height plus one, 17 for 32-pixel icons.
  int height = first.Height();
  if (m_ownImageLists)
    height = std::max(height, GetSystemMetrics(SM_CYICON) / 2 + 1);
  CPoint origin;
  GetOrigin(&origin);
  // Item rectangles are in client coordinates while positions are in view coordinates, so the
  // scroll origin is added. At a height of 17, row 3 is placed at y = 51.
  int x = first.left + origin.x;
  if (only >= 0) {
    CListCtrl::SetItemPosition(only, POINT{x, only * height});
    return;
  }
  for (int i = 0; i < CListCtrl::GetItemCount(); ++i)
    CListCtrl::SetItemPosition(i, POINT{x, i * height});
}

// Only with toggle can this return to multiple selection; without it, single selection is always
// turned on.
void CUIListCtrl::ModifySingleSelection(bool toggle)
{
  if (toggle && (GetStyle() & LVS_SINGLESEL))
    ModifyStyle(LVS_SINGLESEL, 0);
  else
    ModifyStyle(0, LVS_SINGLESEL);
}

void CUIListCtrl::ToggleAutoArrange()
{
  if (HasAutoArrange())
    ModifyStyle(LVS_AUTOARRANGE, 0);
  else
    ModifyStyle(0, LVS_AUTOARRANGE);
}

// The two icon views let items lie anywhere. Stacked mode is one of them by style but is left out,
// as its rows belong at fixed steps.
bool CUIListCtrl::IsFreePositioning() const
{
  int view = GetViewStyle();
  return !m_stacked && (view == 0 || view == 2);
}

void CUIListCtrl::SetItemPosition(CUIListItem *item, int x, int y)
{
  int i = FindItem(item);
  if (i >= 0)
    CListCtrl::SetItemPosition(i, POINT{x, y});
}

const CPoint &CUIListCtrl::GetItemPosition(CUIListItem *item) const
{
  // One point shared by all lists: copy the result before the next call. An item not in the list
  // gives (0, 0).
  static CPoint shared;
  shared = CPoint(0, 0);
  int i = FindItem(item);
  if (i >= 0)
    CListCtrl::GetItemPosition(i, &shared);
  return shared;
}

// Returns one size shared by all lists, so it must be copied before the next call. It spans all
// row rectangles, with room for one more row in list view, or one more item's width with
// auto-arranged icons. In list view a single 100 by 17 row gives 102 by 36: 17 + 17 high, plus 2
// each way.
const CSize &CUIListCtrl::GetContentExtent() const
{
  static CSize shared;
  int n = CListCtrl::GetItemCount();
  int left = 0, top = 0, right = 0, bottom = 0, tallest = 0, widest = 0;
  for (int i = 0; i < n; ++i) {
    CRect r;
    CListCtrl::GetItemRect(i, &r, LVIR_BOUNDS);
    if (i == 0 || r.left < left)
      left = r.left;
    if (i == 0 || r.top < top)
      top = r.top;
    right = std::max(right, int(r.right));
    bottom = std::max(bottom, int(r.bottom));
    tallest = std::max(tallest, int(r.Height()));
    widest = std::max(widest, int(r.Width()));
  }
  int cx = std::max(0, right - left), cy = std::max(0, bottom - top);
  if (GetViewStyle() == 3)
    cy += tallest;
  else if (IsFreePositioning() && HasAutoArrange())
    cx += widest;
  // Keeps an empty list from shrinking to nothing: with 32-pixel icons it still measures 18 by 18.
  int half = GetSystemMetrics(SM_CXICON) / 2;
  shared = CSize(std::max(cx, half) + 2, std::max(cy, half) + 2);
  return shared;
}

void CUIListCtrl::ScrollToOrigin()
{
  CPoint origin;
  // GetOrigin fails in report view. There the scroll up is a thousand for each row above the top
  // one, more than the rows measure, and the control stops at the first row.
  if (GetOrigin(&origin))
    Scroll(CSize(-origin.x, -origin.y));
  else
    Scroll(CSize(-origin.x, -GetTopIndex() * 1000));
}

void CUIListCtrl::SetItemIcon(CUIListItem *item, HICON icon)
{
  if (!item)
    return;
  // The item keeps the icon even when it is not in the list; the row is updated only if there is
  // one.
  item->SetIcon(icon);
  int i = FindItem(item);
  if (i < 0)
    return;
  LVITEM lv{};
  lv.mask = LVIF_IMAGE;
  lv.iItem = i;
  lv.iImage = item->icon;
  SetItem(&lv);
}

void CUIListCtrl::EditLabel(CUIListItem *item)
{
  // A null item means the focused row. The control must have the focus before a label can be
  // edited, and the CanEditLabel hook can still refuse.
  int i = item ? FindItem(item) : CListCtrl::GetNextItem(-1, LVNI_FOCUSED);
  if (i < 0)
    return;
  SetFocus();
  CListCtrl::EditLabel(i);
}

void CUIListCtrl::InvalidateItem(CUIListItem *item, bool toRightEdge)
{
  int i = FindItem(item);
  if (i < 0)
    return;
  CRect r;
  CListCtrl::GetItemRect(i, &r, LVIR_BOUNDS);
  if (toRightEdge) {
    CRect client;
    GetClientRect(&client);
    r.right = client.right;
  }
  InvalidateRect(&r);
}

void CUIListCtrl::UpdateItem(CUIListItem *item)
{
  int i = FindItem(item);
  if (i >= 0)
    Update(i);
}

void CUIListCtrl::EnsureVisible(CUIListItem *item)
{
  int i = FindItem(item);
  if (i >= 0)
    CListCtrl::EnsureVisible(i, FALSE);
}

// Drops

int CUIListCtrl::GetDropKind(CPoint point, int *rowOut) const
{
  // Returns 0 for no place, 1 for onto the row, 2 for before it and 3 for after it. A stacked list
  // also accepts a point beside the label, by testing again near the left edge.
  int row = HitTest(point);
  if (row < 0 && m_stacked)
    row = HitTest(CPoint(1, point.y));
  if (rowOut)
    *rowOut = row;
  // An empty stacked list answers 2 with row -1, so that a first item can be dropped into it.
  if (row < 0)
    return m_stacked && CListCtrl::GetItemCount() == 0 ? 2 : 0;
  CRect r;
  CListCtrl::GetItemRect(row, &r, LVIR_BOUNDS);
  // The row's last pixel is bottom - 1 here; its height counts both ends.
  int h = r.bottom - 1 - r.top + 1;
  // The middle half of a row means onto it, the quarters mean before and after. For a row from 100
  // to 120, y up to 105 gives 2, 106 to 114 gives 1, and 115 or more gives 3.
  if (point.y >= r.top + int(0.75 * h))
    return 3;
  if (point.y > r.top + int(0.25 * h))
    return 1;
  return 2;
}

bool CUIListCtrl::DragOver(CPoint point, const CUIItemList &items)
{
  int row = -1;
  int kind = GetDropKind(point, &row);
  // Off every row CanDrop gets a null item, so overrides must expect one.
  if (CanDrop(GetItem(row), kind, items)) {
    ShowFeedback(row, kind);
    return true;
  }
  ClearDropFeedback();
  return false;
}

void CUIListCtrl::ShowFeedback(int row, int kind)
{
  int highlight = -1;
  CPoint mark(LIST_NO_ID, LIST_NO_ID);
  if (kind == 1 && row >= 0) {
    highlight = row;
  } else if (kind == 2 || kind == 3) {
    if (row >= 0) {
      CRect r;
      CListCtrl::GetItemRect(row, &r, LVIR_BOUNDS);
      // The mark lies on the edge where the item would go: for a row with left 4, top 40 and
      // bottom 57 it is (3, 40) before and (3, 57) after.
      mark = CPoint(r.left - 1, kind == 2 ? r.top : r.bottom);
    } else {
      mark = CPoint(0, 0);
    }
  }
  // Mouse moves that change nothing stop here, which saves a repaint, and flicker, on each one.
  if (highlight == m_dropIndex && mark == m_insertMark)
    return;
  // The drag image is hidden, the list painted at once by UpdateWindow, and the image shown again.
  // Were the painting left for later, it would run with the image back on the screen.
  CUIDragManager *m = CUIDragManager::Get();
  if (m)
    m->DragLeave();
  if (m_dropIndex != highlight) {
    if (m_dropIndex >= 0)
      SetItemState(m_dropIndex, 0, LVIS_DROPHILITED);
    if (highlight >= 0)
      SetItemState(highlight, LVIS_DROPHILITED, LVIS_DROPHILITED);
    m_dropIndex = highlight;
  }
  m_insertMark = mark;
  Invalidate();
  UpdateWindow();
  if (m)
    m->DragEnter();
}

// Row -1 with kind 0 means neither highlight nor mark; if none is shown, this does nothing.
void CUIListCtrl::ClearDropFeedback() { ShowFeedback(-1, 0); }

// Works out row and kind anew from the point but does not ask CanDrop again; that was settled by
// the last DragOver.
void CUIListCtrl::Drop(CPoint point, const CUIItemList &items)
{
  ClearDropFeedback();
  int row = -1;
  int kind = GetDropKind(point, &row);
  OnDrop(GetItem(row), kind, items);
  // OnDrop may have destroyed the window, so the focus is set only if it is still there.
  if (m_hWnd)
    SetFocus();
}

// Hooks

bool CUIListCtrl::CanDrop(CUIListItem *, int, const CUIItemList &) { return false; }
// A list that takes drops must override CanDrop as well, whose default refuses them all.
void CUIListCtrl::OnDrop(CUIListItem *, int, const CUIItemList &) {}
void CUIListCtrl::OnDestroying() {}
void CUIListCtrl::OnResized(int, int) {}
void CUIListCtrl::OnItemDoubleClicked(CUIListItem *) {}
void CUIListCtrl::OnBackgroundDoubleClicked(int, int) {}

// Compares the sort texts stored by SortByColumn, ignoring case and as text, so "item10" comes
// before "item9". Lists that need numeric order override this. A null item or an unknown column
// counts as equal.
int CUIListCtrl::CompareItems(CUIListItem *a, CUIListItem *b, int column)
{
  if (!a || !b || column < 0 || column >= GetColumnCount())
    return 0;
  const char *x = a->sortText ? a->sortText : "";
  const char *y = b->sortText ? b->sortText : "";
  // Empty texts after every other one.
  if (!*x || !*y)
    return (!*x && !*y) ? 0 : !*x ? 1 : -1;
  return strcasecmp(x, y);
}

// Refuses by default: although the control has LVS_EDITLABELS, labels can be edited only where
// this is overridden.
bool CUIListCtrl::CanEditLabel(CUIListItem *) { return false; }
void CUIListCtrl::OnLabelEdited(CUIListItem *item, const char *text)
{
  if (item)
    item->SetText(text);
}
bool CUIListCtrl::OnDeleteKey() { return false; }
void CUIListCtrl::OnItemRemoved(CUIListItem *) {}
void CUIListCtrl::OnContextMenu(CUIListItem *) {}
void CUIListCtrl::OnPaintOver(CDC *, const RECT *) {}
void CUIListCtrl::OnItemsMoved(const CUIItemList &) {}
void CUIListCtrl::OnBeginScroll() {}
void CUIListCtrl::OnEndScroll() {}
void CUIListCtrl::OnItemSelected(CUIListItem *) {}
void CUIListCtrl::OnItemDeselected(CUIListItem *) {}
void CUIListCtrl::OnSubItemClicked(CUIListItem *, const char *) {}
void CUIListCtrl::OnSubItemDoubleClicked(CUIListItem *, const char *) {}
bool CUIListCtrl::OnKey(UINT) { return false; }
CString CUIListCtrl::GetSubItemText(CUIListItem *, const char *) { return CString(); }
const char *CUIListCtrl::GetTooltipText(UINT_PTR) { return nullptr; }

// Window messages

void CUIListCtrl::OnPaint()
{
  // The control draws everything first; the loop then paints over the labels of items with a
  // colour of their own.
  Default();
  CPaintDC dc(this);
  const RECT &update = dc.m_ps.rcPaint;
  bool focused = CWnd::GetFocus() == this;
  bool icons = GetViewStyle() == 0;
  // The report view paints the rows in sight only, whatever the row count.
  int first = 0, end = CListCtrl::GetItemCount();
  if (GetViewStyle() == 1) {
    first = GetTopIndex();
    // One row more than fits in full, for the one cut off at the bottom.
    end = std::min(end, first + GetCountPerPage() + 1);
  }
  for (int i = first; i < end; ++i) {
    CUIListItem *item = GetItem(i);
    // Colour 0 means none, so such items keep the control's drawing. The edited row is skipped
    // because the edit box covers its label.
    if (!item || !item->color || i == m_editedIndex)
      continue;
    CRect label;
    CListCtrl::GetItemRect(i, &label, LVIR_LABEL);
    if (label.right <= update.left || label.left >= update.right || label.bottom <= update.top ||
        label.top >= update.bottom)
      continue;
    // Drop targets, and selected rows while the list has the focus, keep the control's highlight
    // colours. Without the focus a selected row is painted in its item's colour.
    UINT state = GetItemState(i, LVIS_SELECTED | LVIS_DROPHILITED);
    if ((state & LVIS_DROPHILITED) || (focused && (state & LVIS_SELECTED)))
      continue;
    CRect inner = label;
    // The filled area is one pixel smaller on each side, which leaves the label's border as the
    // control drew it.
    inner.DeflateRect(1, 1);
    dc.FillSolidRect(&inner, GetSysColor(COLOR_WINDOW));
    dc.SetTextColor(item->color);
    dc.SetBkMode(TRANSPARENT);
    UINT format = DT_NOPREFIX;
    CRect textRect = label;
    if (icons) {
      format |= DT_CENTER;  // one line: the layer's DrawText does not wrap
    } else {
      format |= DT_SINGLELINE | DT_VCENTER;
      textRect.left += 2;
      if (!m_stacked)
        format |= DT_END_ELLIPSIS;
    }
    dc.DrawText(NxShownLine(item->text), -1, &textRect, format);
  }
  // The insertion mark: the drag manager's icon, its right edge 2 pixels
  // right of the point, centred on it.
  CUIDragManager *m = CUIDragManager::Get();
  if (m && m->GetInsertionIcon() && m_insertMark.x != LIST_NO_ID) {
    int cx = 0, cy = 0;
    NxGetIconSize(m->GetInsertionIcon(), &cx, &cy);
    // For a 16 by 16 icon and a mark at (3, 40) the icon is drawn at (-11, 32), so its right edge
    // is at 5.
    DrawIcon(&dc, m_insertMark.x + 2 - cx, m_insertMark.y - cy / 2, m->GetInsertionIcon());
  }
  OnPaintOver(&dc, &update);
}

void CUIListCtrl::OnDestroy()
{
  while (CListCtrl::GetItemCount() > 0) {
    CUIListItem *item = GetItem(CListCtrl::GetItemCount() - 1);
    // A row without an item is deleted directly: RemoveItem would not find it, and the loop would
    // never end.
    if (!item) {
      DeleteItem(CListCtrl::GetItemCount() - 1);
      continue;
    }
    RemoveItem(item);
  }
  // Runs after the last OnItemRemoved, when the list is already empty.
  OnDestroying();
}

void CUIListCtrl::OnKeyDown(UINT key, UINT, UINT)
{
  // OnDeleteKey returns whether it dealt with the key; the beep tells the user that nothing was
  // done. The key then still goes to OnKey, as does Ctrl+A after selecting everything.
  if (key == VK_DELETE && GetSelectedCount() > 0 && !OnDeleteKey())
    MessageBeep(0);
  if (key == 'A' && (GetKeyState(VK_CONTROL) & 0x8000))
    SelectAll();
  if (!OnKey(key))
    Default();
}

void CUIListCtrl::OnMouseMove(UINT, CPoint point)
{
  if (!CUIDragManager::MoveDragFrom(this, point))
    Default();
}

void CUIListCtrl::OnLButtonUp(UINT, CPoint point)
{
  if (!CUIDragManager::DropDragFrom(this, point))
    Default();
}

void CUIListCtrl::OnRButtonDown(UINT, CPoint point)
{
  if (CUIDragManager::DragOn())
    return;
  // The control handles the click first, so its selection is up to date when the hook runs. A
  // click off every row passes a null item.
  Default();
  OnContextMenu(GetItem(HitTest(point)));
}

void CUIListCtrl::OnSize(UINT type, int cx, int cy)
{
  CListCtrl::OnSize(type, cx, cy);
  OnResized(cx, cy);
}

void CUIListCtrl::OnHScroll(UINT code, UINT pos, CWnd *bar)
{
  OnBeginScroll();
  CListCtrl::OnHScroll(code, pos, bar);
  OnEndScroll();
}

void CUIListCtrl::OnVScroll(UINT code, UINT pos, CWnd *bar)
{
  OnBeginScroll();
  CListCtrl::OnVScroll(code, pos, bar);
  OnEndScroll();
}

// Receives the notifications the parent window reflects back. TRUE means dealt with here; FALSE
// lets the parent see them too.
BOOL CUIListCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  if (message != WM_NOTIFY)
    return CListCtrl::OnChildNotify(message, wParam, lParam, result);
  auto *hdr = reinterpret_cast<NMHDR *>(lParam);
  LRESULT ignored = 0;
  if (!result)
    result = &ignored;
  switch (hdr->code) {
  case LVN_BEGINLABELEDIT: {
    auto *di = reinterpret_cast<NMLVDISPINFO *>(lParam);
    // A result of 1 refuses the edit and 0 allows it. The remembered row keeps OnPaint from
    // drawing over the edit box.
    if (CanEditLabel(GetItem(di->item.iItem))) {
      m_editedIndex = di->item.iItem;
      *result = 0;
    } else {
      MessageBeep(0);
      *result = 1;
    }
    return TRUE;
  }
  case LVN_ENDLABELEDIT: {
    auto *di = reinterpret_cast<NMLVDISPINFO *>(lParam);
    CUIListItem *item = GetItem(di->item.iItem);
    m_editedIndex = -1;
    // The text is null when the user cancels; an empty one is ignored too, so the old label stays.
    if (item && di->item.pszText && *di->item.pszText) {
      std::string clean = NormaliseText(di->item.pszText, 0);
      // A label of blanks alone is as empty as none.
      if (!clean.empty() && clean != " ")
        OnLabelEdited(item, clean.c_str());
    }
    *result = 0;
    return TRUE;
  }
  case LVN_GETDISPINFO: {
    auto *di = reinterpret_cast<NMLVDISPINFO *>(lParam);
    CUIListItem *item = GetItem(di->item.iItem);
    if (item && (di->item.mask & LVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
      CString text = GetItemColumnText(item, di->item.iSubItem);
      // Longer text is cut to the control's buffer, with one byte kept for the ending zero: a
      // buffer of 260 takes 259 bytes.
      size_t n = std::min(size_t(text.GetLength()), size_t(di->item.cchTextMax - 1));
      memcpy(di->item.pszText, text.GetString(), n);
      di->item.pszText[n] = 0;
    }
    if (item && (di->item.mask & LVIF_IMAGE))
      di->item.iImage = item->icon;
    return TRUE;
  }
  case LVN_BEGINDRAG: {
    auto *nm = reinterpret_cast<NMLISTVIEW *>(lParam);
    CUIDragManager *m = CUIDragManager::Get();
    if (m_dragEnabled && m)
      m->BeginListDrag(this, nm->iItem, CPoint(nm->ptAction.x, nm->ptAction.y));
    return TRUE;
  }
  case LVN_COLUMNCLICK:
    SortByColumn(reinterpret_cast<NMLISTVIEW *>(lParam)->iSubItem, true);
    return TRUE;
  case LVN_ITEMCHANGED: {
    auto *nm = reinterpret_cast<NMLISTVIEW *>(lParam);
    if (CUIListItem *item = GetItem(nm->iItem)) {
      // Only the new state is looked at, not the old one, so either hook can come for an item that
      // was already in that state.
      if (nm->uNewState & LVIS_SELECTED)
        OnItemSelected(item);
      else
        OnItemDeselected(item);
    }
    return FALSE;
  }
  case NM_DBLCLK: {
    auto *nm = reinterpret_cast<NMITEMACTIVATE *>(lParam);
    CPoint at(nm->ptAction.x, nm->ptAction.y);
    LVHITTESTINFO hit{};
    hit.pt = at;
    int row = SubItemHitTest(&hit);
    // A hit in the first column is a double click on the item. Otherwise the column is found from
    // the point: one above 0 goes to the subitem hook, and anything else counts as background.
    if (row >= 0 && hit.iSubItem <= 0) {
      OnItemDoubleClicked(GetItem(row));
      return FALSE;
    }
    int column = ColumnFromPoint(at.x, at.y, &row);
    if (column <= 0)
      OnBackgroundDoubleClicked(at.x, at.y);
    else
      OnSubItemDoubleClicked(GetItem(row), GetColumnTitle(column));
    return FALSE;
  }
  case NM_CLICK: {
    auto *nm = reinterpret_cast<NMITEMACTIVATE *>(lParam);
    int row = -1;
    int column = ColumnFromPoint(nm->ptAction.x, nm->ptAction.y, &row);
    // Column 0 has no hook here; selecting the item is the control's own work.
    if (column > 0 && row >= 0)
      OnSubItemClicked(GetItem(row), GetColumnTitle(column));
    return FALSE;
  }
  default: return CListCtrl::OnChildNotify(message, wParam, lParam, result);
  }
}
