// List boxes and check list boxes.
#include <QListWidget>
#include <QSignalBlocker>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "platform/qt/ctlinternal.h"
#include "platform/qt/notify.h"

namespace {

// Backs the list box calls with a QListWidget that is looked up again from the window handle on
// each call; without one the calls return an error or a neutral value. Item data lives under
// Qt::UserRole and the check state under the role after it. Calls that insert, delete or select
// hold a ProgramChange while they work, and the selection and double-click handlers ask UserInput
// before they notify the parent. Sorted adding relies on the items already standing in
// case-insensitive order.
int InsertSorted(QListWidget *l, const QString &text)
{
  // The answer stays between lo and hi, and an equal text pushes lo past it. Adding "b" to a, B, c
  // tries B (lo becomes 2), then c (hi becomes 2), and gives 2, after its equal. An empty list
  // gives 0.
  int lo = 0, hi = l->count();
  while (lo < hi) {
    int mid = (lo + hi) / 2;
    if (QString::compare(l->item(mid)->text(), text, Qt::CaseInsensitive) <= 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

QStringList Texts(QListWidget *l)
{
  // A null list yields no texts, so the searches need no test of their own.
  QStringList out;
  for (int i = 0; l && i < l->count(); ++i)
    out << l->item(i)->text();
  return out;
}

}  // namespace

// The cast gives null for a widget of another class, so one null test in the callers covers both a
// missing window and a wrong kind.
QListWidget *NxListWidget(HWND h) { return h ? qobject_cast<QListWidget *>(h->widget) : nullptr; }

// Mouse events of a Qt item view arrive at its viewport, so that is what input receives, apart
// from the list returned.
QWidget *NxCreateListBoxWidget(QWidget *host, DWORD style, QWidget **input)
{
  auto *list = new QListWidget(host);
  // The extended style is tested first and wins when both bits are set.
  list->setSelectionMode((style & LBS_EXTENDEDSEL)   ? QAbstractItemView::ExtendedSelection
                         : (style & LBS_MULTIPLESEL) ? QAbstractItemView::MultiSelection
                                                     : QAbstractItemView::SingleSelection);
  if (style & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) {
    list->setItemDelegate(NxMakeOwnerDrawDelegate(list));
    // With uniform sizes Qt measures one item and uses its size for all, which holds only for the
    // fixed style.
    list->setUniformItemSizes(style & LBS_OWNERDRAWFIXED);
  }
  // What the list's views are told, counted for the tests that hold a
  // list's fill to one insertion however many items it takes.
  QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, list, [list] {
    // A property not yet set reads as 0, so the count needs no start value.
    list->setProperty("nxInsertions", list->property("nxInsertions").toLongLong() + 1);
  });
  QObject::connect(list->model(), &QAbstractItemModel::dataChanged, list, [list] {
    list->setProperty("nxItemChanges", list->property("nxItemChanges").toLongLong() + 1);
  });
  // The list is also the context object, so the connection ends with it. The handle is looked up
  // when the signal arrives, not captured at creation.
  QObject::connect(list, &QListWidget::itemSelectionChanged, list, [list] {
    HWND h = NxRecOf(list);
    if (UserInput(h))
      NxNotifyParent(h, NX_TRIG_USER_SELECT);
  });
  QObject::connect(list, &QListWidget::itemDoubleClicked, list, [list] {
    HWND h = NxRecOf(list);
    if (UserInput(h))
      NxNotifyParent(h, NX_TRIG_USER_DBLCLICK);
  });
  *input = list->viewport();
  return list;
}

int CListBox::GetHorizontalExtent() const
{
  QListWidget *l = NxListWidget(m_hWnd);
  // An extent that was never set reads as 0.
  return l ? l->property("nxHorizontalExtent").toInt() : 0;
}

void CListBox::SetHorizontalExtent(int extent)
{
  QListWidget *l = NxListWidget(m_hWnd);
  // An extent outside 0 to 32767 leaves the former one in force.
  if (!l || extent < 0 || extent > 32767)
    return;
  l->setProperty("nxHorizontalExtent", extent);
  // Whole texts, and a scroll bar across when one is wider than the list.
  l->setTextElideMode(extent ? Qt::ElideNone : Qt::ElideRight);
  l->setHorizontalScrollBarPolicy(extent ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

int CListBox::GetCount() const { return NxListWidget(m_hWnd) ? NxListWidget(m_hWnd)->count() : 0; }

int CListBox::AddString(const char *text)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l)
    return LB_ERR;
  // The window handle needs no test here, since the list was found through it.
  int at = (m_hWnd->style & LBS_SORT) ? InsertSorted(l, NxQStr(text)) : l->count();
  return InsertString(at, text);
}

// Returns the number of items afterwards, not an index. Null entries or a count of zero or less
// add nothing and still return the current number.
int CListBox::AddStrings(const Entry *entries, int count)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l)
    return LB_ERR;
  if (!entries || count <= 0)
    return l->count();
  bool sorted = m_hWnd->style & LBS_SORT;
  if (sorted && l->count() > 0) {
    // Merging into items already there follows each one's own search.
    for (int i = 0; i < count; ++i) {
      // The data must be set before the next entry is added, because a later insertion may shift
      // this index. A failure stops the loop and leaves the earlier entries in the list.
      int at = AddString(entries[i].text);
      if (at < 0)
        return at;
      SetItemData(at, entries[i].data);
    }
    return l->count();
  }
  QStringList texts;
  texts.reserve(count);
  for (int i = 0; i < count; ++i)
    texts << NxQStr(entries[i].text);
  // Each AddString goes after the equal texts already listed, so the items
  // of a sorted box end in a stable sort of the entries.
  std::vector<int> order(static_cast<size_t>(count));
  // The sort moves entry numbers, not texts, so that texts and data can be placed by the same
  // order afterwards.
  std::iota(order.begin(), order.end(), 0);
  if (sorted) {
    // Two ASCII texts compare as Qt compares them ignoring case once their
    // capitals are lowered; any other pair is left to Qt.
    std::vector<std::string> lowered(static_cast<size_t>(count));
    std::vector<char> ascii(static_cast<size_t>(count), 1);
    for (size_t i = 0; i < lowered.size(); ++i) {
      const char *text = entries[i].text ? entries[i].text : "";
      std::string &low = lowered[i];
      // The copy stops at the first byte of 0x80 or more. Such a text has only a partial lowered
      // form, which the sort never looks at because its ascii mark is 0.
      for (const char *c = text; *c && ascii[i]; ++c) {
        unsigned char ch = static_cast<unsigned char>(*c);
        ascii[i] = ch < 0x80;
        low.push_back(ch >= 'A' && ch <= 'Z' ? char(ch + ('a' - 'A')) : char(ch));
      }
    }
    // Entries b, A, B give the order 1, 0, 2: A comes first, and b stays before B because equal
    // texts keep their sequence.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
      if (ascii[size_t(a)] && ascii[size_t(b)])
        return lowered[size_t(a)] < lowered[size_t(b)];
      return QString::compare(texts[a], texts[b], Qt::CaseInsensitive) < 0;
    });
  }
  QStringList inOrder;
  inOrder.reserve(count);
  for (int i : order)
    inOrder << texts[i];
  int first = l->count();
  {
    ProgramChange change(m_hWnd);
    // A single call makes a single rowsInserted signal for all the entries. The blocker below must
    // come after it, or the views would not learn of the new rows.
    l->insertItems(first, inOrder);
    // The data is no concern of the views (the insertion repaints): the
    // model keeps its per-item change signals to itself meanwhile.
    QSignalBlocker quiet(l->model());
    // Row first + i shows entry order[i], so its data must be taken through order as well. With
    // the order 1, 0, 2 the first new row gets the data of entry 1.
    for (int i = 0; i < count; ++i)
      l->item(first + i)->setData(Qt::UserRole, QVariant::fromValue(quintptr(entries[order[size_t(i)]].data)));
  }
  return l->count();
}

// A negative index appends, as does one equal to the count; a larger one fails. The style is not
// consulted, so a text put in by position can break the order that InsertSorted needs in a sorted
// box.
int CListBox::InsertString(int index, const char *text)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index > l->count())
    return LB_ERR;
  if (index < 0)
    index = l->count();
  ProgramChange change(m_hWnd);
  auto *item = new QListWidgetItem(NxQStr(text));
  // Set while the item belongs to no list, so it causes no change signal.
  item->setData(Qt::UserRole, QVariant::fromValue(quintptr(0)));
  l->insertItem(index, item);
  return index;
}

int CListBox::DeleteString(int index)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  ProgramChange change(m_hWnd);
  // takeItem hands the item over to the caller, so it has to be deleted here.
  delete l->takeItem(index);
  return l->count();
}

void CListBox::ResetContent()
{
  if (QListWidget *l = NxListWidget(m_hWnd)) {
    ProgramChange change(m_hWnd);
    l->clear();
  }
}

int CListBox::GetCurSel() const
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l)
    return LB_ERR;
  // Single selection reports the selected item, because Qt can have a current row with nothing
  // selected. The other modes report the current row, selected or not, and -1 when there is none.
  if (l->selectionMode() == QAbstractItemView::SingleSelection) {
    auto items = l->selectedItems();
    return items.isEmpty() ? LB_ERR : l->row(items.first());
  }
  return l->currentRow();
}

int CListBox::SetCurSel(int index)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l)
    return LB_ERR;
  ProgramChange change(m_hWnd);
  // An index out of range clears the selection, so clearing it on purpose with -1 returns LB_ERR
  // too.
  if (index < 0 || index >= l->count()) {
    l->clearSelection();
    // The current row goes as well, or the multiple modes would still report it from GetCurSel.
    l->setCurrentRow(-1, QItemSelectionModel::NoUpdate);
    return LB_ERR;
  }
  // Leaves this item as the only one selected, even in a list that allows several.
  l->setCurrentRow(index, QItemSelectionModel::ClearAndSelect);
  l->scrollToItem(l->item(index));
  return index;
}

int CListBox::GetSel(int index) const
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  return l->item(index)->isSelected() ? 1 : 0;
}

int CListBox::SetSel(int index, BOOL select)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index >= l->count())
    return LB_ERR;
  ProgramChange change(m_hWnd);
  // A negative index means all items, which is why only the upper bound was tested above.
  if (index < 0) {
    for (int i = 0; i < l->count(); ++i)
      l->item(i)->setSelected(select);
    return 0;
  }
  l->item(index)->setSelected(select);
  return 0;
}

int CListBox::GetSelCount() const
{
  QListWidget *l = NxListWidget(m_hWnd);
  return l ? int(l->selectedItems().size()) : LB_ERR;
}

int CListBox::GetSelItems(int max, int *items) const
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || !items)
    return LB_ERR;
  int n = 0;
  // Writes at most max indices in ascending order, so the result can be smaller than GetSelCount.
  for (int i = 0; i < l->count() && n < max; ++i)
    if (l->item(i)->isSelected())
      items[n++] = i;
  return n;
}

int CListBox::GetText(int index, CString &text) const
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index < 0 || index >= l->count()) {
    text.Empty();
    return LB_ERR;
  }
  text = NxStdStr(l->item(index)->text());
  // Measured on the converted text, so GetTextLen agrees with what GetText delivers, not with the
  // length of the QString.
  return text.GetLength();
}

int CListBox::GetTextLen(int index) const
{
  CString s;
  return GetText(index, s);
}

int CListBox::FindString(int startAfter, const char *prefix) const
{
  // Each search copies all the texts first, so its cost grows with the list even when the match is
  // near the start.
  return NxFindText(Texts(NxListWidget(m_hWnd)), startAfter, prefix, false);
}

int CListBox::FindStringExact(int startAfter, const char *text) const
{
  return NxFindText(Texts(NxListWidget(m_hWnd)), startAfter, text, true);
}

int CListBox::SelectString(int startAfter, const char *prefix)
{
  int i = FindString(startAfter, prefix);
  if (i < 0)
    return LB_ERR;
  // Goes through SetCurSel, so a match also drops other selections and scrolls into view, while a
  // miss leaves everything as it was.
  SetCurSel(i);
  return i;
}

int CListBox::SetItemData(int index, uintptr_t data)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  // Unlike the filling in AddStrings, this lets the model signal the change.
  l->item(index)->setData(Qt::UserRole, QVariant::fromValue(quintptr(data)));
  return 0;
}

uintptr_t CListBox::GetItemData(int index) const
{
  QListWidget *l = NxListWidget(m_hWnd);
  // An item whose data equals this value cannot be told from a failure.
  if (!l || index < 0 || index >= l->count())
    return uintptr_t(LB_ERR);
  return uintptr_t(l->item(index)->data(Qt::UserRole).value<quintptr>());
}

int CListBox::GetTopIndex() const
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || l->count() == 0)
    return 0;
  // The item under the viewport's corner counts as the top one; if none lies there the answer is
  // 0.
  QListWidgetItem *top = l->itemAt(QPoint(1, 1));
  return top ? l->row(top) : 0;
}

int CListBox::SetTopIndex(int index)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  l->scrollToItem(l->item(index), QAbstractItemView::PositionAtTop);
  return 0;
}

// The index is ignored: the one height, 1 to 255, applies to the whole list and is what
// GetItemHeight then reports first.
int CListBox::SetItemHeight(int, UINT height)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || height == 0 || height > 255)
    return LB_ERR;
  m_hWnd->itemHeight = int(height);
  l->doItemsLayout();
  return 0;
}

int CListBox::GetItemHeight(int index) const
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l)
    return LB_ERR;
  if (m_hWnd->itemHeight > 0)
    return m_hWnd->itemHeight;
  // The index is clamped, so asking for item 25 of 10 measures the last one. Only an empty list
  // falls through to the owner's measure.
  if (l->count() > 0)
    return l->visualItemRect(l->item(std::clamp(index, 0, l->count() - 1))).height();
  return NxMeasureOwnerItem(m_hWnd, 0, l->width());
}

int CListBox::GetItemRect(int index, LPRECT rect) const
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || !rect || index < 0 || index >= l->count())
    return LB_ERR;
  QRect r = l->visualItemRect(l->item(index));
  // Qt gives the rectangle relative to the viewport; the shift makes it relative to the list.
  // Right and bottom are then built from width and height, because QRect::right() lies one pixel
  // short of the exclusive edge a RECT has.
  r.translate(l->viewport()->pos());
  *rect = RECT{r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
  return 0;
}

UINT CListBox::ItemFromPoint(CPoint point, BOOL &outside) const
{
  QListWidget *l = NxListWidget(m_hWnd);
  outside = TRUE;
  if (!l)
    return 0;
  // The reverse of the shift in GetItemRect.
  QPoint p = QPoint(point.x, point.y) - l->viewport()->pos();
  QListWidgetItem *item = l->itemAt(p);
  if (item) {
    outside = FALSE;
    return UINT(l->row(item));
  }
  // A miss gives the last index, or 0 for an empty list, so the result means a hit only when
  // outside is FALSE.
  return UINT(std::max(0, l->count() - 1));
}

void CListBox::InvalidateItem(int index)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (l && index >= 0 && index < l->count())
    l->viewport()->update(l->visualItemRect(l->item(index)));
}

// ---------------------------------------------------------------------------
// Check list boxes

int CCheckListBox::GetCheck(int index) const
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return LB_ERR;
  // An item whose state was never set reads as 0.
  return l->item(index)->data(Qt::UserRole + 1).toInt();
}

void CCheckListBox::SetChecks(int first, const int *states, int count)
{
  QListWidget *l = NxListWidget(m_hWnd);
  // Compared by subtraction because first + count could overflow. In a list of 10, three states
  // may start at 7 but not at 8.
  if (!l || !states || first < 0 || count <= 0 || first > l->count() - count)
    return;
  {
    // One repaint for them all: an item's rectangle asked after each change
    // would lay the whole list out again each time.
    QSignalBlocker quiet(l->model());
    for (int i = 0; i < count; ++i)
      l->item(first + i)->setData(Qt::UserRole + 1, states[i]);
  }
  // The blocked model told the views nothing, so the repaint has to be asked for here.
  l->viewport()->update();
  // One notice goes out for the whole range.
  NxNotifyParent(m_hWnd, NX_TRIG_SET_CHECK);
}

void CCheckListBox::SetCheck(int index, int state)
{
  QListWidget *l = NxListWidget(m_hWnd);
  if (!l || index < 0 || index >= l->count())
    return;
  l->item(index)->setData(Qt::UserRole + 1, state);
  InvalidateItem(index);
  NxNotifyParent(m_hWnd, NX_TRIG_SET_CHECK);
}

void CCheckListBox::OnLButtonDown(UINT flags, CPoint point)
{
  BOOL outside = TRUE;
  UINT item = ItemFromPoint(point, outside);
  // Only a press on an item within the left kCheckWidth pixels toggles its check.
  if (!outside && point.x < kCheckWidth) {
    QListWidget *l = NxListWidget(m_hWnd);
    // Any non-zero state turns to 0, so a state of 2 goes to 0 and then to 1.
    l->item(int(item))->setData(Qt::UserRole + 1, GetCheck(int(item)) ? 0 : 1);
    InvalidateItem(int(item));
    NxNotifyParent(m_hWnd, NX_TRIG_USER_CHECK);
  }
  // The press is passed on after a toggle too, so the base class still gets its click.
  CListBox::OnLButtonDown(flags, point);
}

void CCheckListBox::OnChar(UINT ch, UINT repeat, UINT flags)
{
  int current = GetCurSel();
  // A space on a current item is used up by the toggle; other characters go to the base class. An
  // index of 0 or more also proves that the list exists.
  if (ch == ' ' && current >= 0) {
    NxListWidget(m_hWnd)->item(current)->setData(Qt::UserRole + 1, GetCheck(current) ? 0 : 1);
    InvalidateItem(current);
    NxNotifyParent(m_hWnd, NX_TRIG_USER_CHECK);
    return;
  }
  CListBox::OnChar(ch, repeat, flags);
}
