/*
 * Shows a tree of CUIListItem records in which the row's item data points to the item and the
 * item's treeItem points back to the row; methods trust the pair only while both ends agree. Row
 * text is fetched from the item on demand, so a changed item needs UpdateItem, not a new label.
 * Painting lets the tree draw itself and then lays state images, coloured text and small icons on
 * top. Mouse, key and notification handlers turn user actions into virtual hooks, some of which
 * can refuse. Removal goes child first through DeleteItem, which clears the remembered pointers
 * before the hook may free the item.
 */
#include "common/uitreectrl.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <strings.h>

#include "common/nxlistutil.h"
#include "common/showntext.h"
#include "common/uidrag.h"
#include "platform/qt/winutil.h"

namespace {

// Both the blank indent in front of labels and the clickable width of the state image come from
// this value, so the two stay in step.
int HalfIcon() { return GetSystemMetrics(SM_CXICON) / 2; }

// Edges that only touch do not count: a row with bottom 20 does not meet an update area with top
// 20.
bool Meets(const CRect &r, const RECT &update)
{
  return r.right > update.left && r.left < update.right && r.bottom > update.top && r.top < update.bottom;
}

}  // namespace

// An explicit rect wins over the parent's client area. Without a parent no window is created here,
// and InsertItem refuses items as long as there is none.
CUITreeCtrl::CUITreeCtrl(CWnd *parent, bool stateIcons, const RECT *rect, bool border) : m_stateIcons(stateIcons)
{
  CRect r(0, 0, 10, 10);
  if (rect)
    r = *rect;
  else if (parent)
    parent->GetClientRect(&r);
  DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP | TVS_SHOWSELALWAYS | TVS_EDITLABELS | TVS_HASLINES |
                TVS_HASBUTTONS | (border ? WS_BORDER : 0u);
  if (parent)
    Create(style, r, parent, 0);
  CUIDragManager *m = CUIDragManager::Get();
  // Paired with the unregistering in the destructor.
  if (m)
    m->RegisterTreeCtrl(this);
  if (m_stateIcons) {
    if (m)
      m->CreateStateImageList();
    // Enough blanks, in the tree's font, to hold half an icon and a gap.
    int want = HalfIcon() + 2, blank = 0;
    if (m_hWnd) {
      CClientDC dc(this);
      CFont *old = dc.SelectObject(GetFont());
      blank = dc.GetTextExtent(" ", 1).cx;
      dc.SelectObject(old);
    }
    // Rounds up to whole blanks: with a 32-pixel icon want is 18, and a blank 4 pixels wide gives
    // (18 + 3) / 4 = 5 blanks, 20 pixels. If nothing could be measured, one blank is used.
    m_stateIndent = blank > 0 ? std::max(1, (want + blank - 1) / blank) : 1;
  }
}

// The manager is asked for again, not remembered from the constructor, so its absence at this
// point is simply skipped.
CUITreeCtrl::~CUITreeCtrl()
{
  if (CUIDragManager *m = CUIDragManager::Get())
    m->UnregisterTreeCtrl(this);
}

// Conversions and queries

CUIListItem *CUITreeCtrl::GetItemFromHandle(HTREEITEM handle) const
{
  return handle ? reinterpret_cast<CUIListItem *>(GetItemData(handle)) : nullptr;
}

// Gives null for a null item, for one that was never inserted, and for one whose row now carries
// another item.
HTREEITEM CUITreeCtrl::GetItemTreeHandle(const CUIListItem *item) const
{
  // The handle counts only while it still names this item in this tree.
  if (!item || !item->treeItem || GetItemData(item->treeItem) != DWORD_PTR(item))
    return nullptr;
  return item->treeItem;
}

bool CUITreeCtrl::IsInTree(const CUIListItem *item) const { return GetItemTreeHandle(item) != nullptr; }

// Climbs from item to the root looking for ancestor, so an item counts as its own ancestor. If
// either one is not in this tree the answer is false.
bool CUITreeCtrl::IsAncestorOrSelf(const CUIListItem *ancestor, const CUIListItem *item) const
{
  HTREEITEM a = GetItemTreeHandle(ancestor);
  if (!a)
    return false;
  for (HTREEITEM h = GetItemTreeHandle(item); h; h = CTreeCtrl::GetParentItem(h))
    if (h == a)
      return true;
  return false;
}

bool CUITreeCtrl::IsItemVisible(const CUIListItem *item) const
{
  HTREEITEM h = GetItemTreeHandle(item);
  CRect row, client;
  if (!h || !GetItemRect(h, &row, FALSE))
    return false;
  // Rows under a collapsed item have no place.
  for (HTREEITEM p = CTreeCtrl::GetParentItem(h); p; p = CTreeCtrl::GetParentItem(p))
    if (!(GetItemState(p, TVIS_EXPANDED) & TVIS_EXPANDED))
      return false;
  GetClientRect(&client);
  // A row that is partly in view counts as visible.
  return row.bottom > client.top && row.top < client.bottom;
}

CUIListItem *CUITreeCtrl::GetSelectedItem() const { return GetItemFromHandle(CTreeCtrl::GetSelectedItem()); }
CUIListItem *CUITreeCtrl::GetRootItem() const { return GetItemFromHandle(CTreeCtrl::GetRootItem()); }

CUIListItem *CUITreeCtrl::GetParentItem(const CUIListItem *item) const
{
  HTREEITEM h = GetItemTreeHandle(item);
  return h ? GetItemFromHandle(CTreeCtrl::GetParentItem(h)) : nullptr;
}

CUIListItem *CUITreeCtrl::GetChildItem(const CUIListItem *item) const
{
  HTREEITEM h = GetItemTreeHandle(item);
  return h ? GetItemFromHandle(CTreeCtrl::GetChildItem(h)) : nullptr;
}

CUIListItem *CUITreeCtrl::GetNextSiblingItem(const CUIListItem *item) const
{
  HTREEITEM h = GetItemTreeHandle(item);
  return h ? GetItemFromHandle(CTreeCtrl::GetNextSiblingItem(h)) : nullptr;
}

CUIListItem *CUITreeCtrl::GetPrevSiblingItem(const CUIListItem *item) const
{
  HTREEITEM h = GetItemTreeHandle(item);
  return h ? GetItemFromHandle(CTreeCtrl::GetPrevSiblingItem(h)) : nullptr;
}

CUIListItem *CUITreeCtrl::GetFirstVisibleItem() const { return GetItemFromHandle(CTreeCtrl::GetFirstVisibleItem()); }

CUIListItem *CUITreeCtrl::GetNextVisibleItem(const CUIListItem *item) const
{
  HTREEITEM h = GetItemTreeHandle(item);
  return h ? GetItemFromHandle(CTreeCtrl::GetNextVisibleItem(h)) : nullptr;
}

CUIListItem *CUITreeCtrl::GetLastVisibleItem() const
{
  return GetItemFromHandle(GetNextItem(nullptr, TVGN_LASTVISIBLE));
}

// Pre-order step: first child, else next sibling, else the next sibling of the nearest ancestor
// that has one. Collapsed branches are walked too. Null follows the last item.
CUIListItem *CUITreeCtrl::GetNextItemInOrder(const CUIListItem *item) const
{
  HTREEITEM h = GetItemTreeHandle(item);
  if (!h)
    return nullptr;
  if (HTREEITEM child = CTreeCtrl::GetChildItem(h))
    return GetItemFromHandle(child);
  // Starts at the item itself, so its own sibling is tried before those of its ancestors.
  for (; h; h = CTreeCtrl::GetParentItem(h))
    if (HTREEITEM next = CTreeCtrl::GetNextSiblingItem(h))
      return GetItemFromHandle(next);
  return nullptr;
}

// The reverse of GetNextItemInOrder: without a previous sibling the parent comes before the item,
// and for the first root, which has neither, the result is null.
CUIListItem *CUITreeCtrl::GetPrevItemInOrder(const CUIListItem *item) const
{
  HTREEITEM h = GetItemTreeHandle(item);
  if (!h)
    return nullptr;
  HTREEITEM prev = CTreeCtrl::GetPrevSiblingItem(h);
  if (!prev)
    return GetItemFromHandle(CTreeCtrl::GetParentItem(h));
  // The last item in pre-order below the previous sibling.
  for (;;) {
    HTREEITEM child = CTreeCtrl::GetChildItem(prev);
    if (!child)
      return GetItemFromHandle(prev);
    // Goes to the last child at each level; the outer loop then descends until a row has no
    // children.
    while (HTREEITEM next = CTreeCtrl::GetNextSiblingItem(child))
      child = next;
    prev = child;
  }
}

// Takes the last sibling and then its children, level by level, until a last sibling has none. An
// empty tree gives null.
CUIListItem *CUITreeCtrl::GetLastItemInOrder() const
{
  HTREEITEM h = CTreeCtrl::GetRootItem();
  if (!h)
    return nullptr;
  for (;;) {
    while (HTREEITEM next = CTreeCtrl::GetNextSiblingItem(h))
      h = next;
    HTREEITEM child = CTreeCtrl::GetChildItem(h);
    if (!child)
      return GetItemFromHandle(h);
    h = child;
  }
}

// A null item gives the first root, whereas an item outside this tree gives null.
CUIListItem *CUITreeCtrl::GetTopAncestor(const CUIListItem *item) const
{
  if (!item)
    return GetRootItem();
  HTREEITEM h = GetItemTreeHandle(item);
  if (!h)
    return nullptr;
  while (HTREEITEM p = CTreeCtrl::GetParentItem(h))
    h = p;
  return GetItemFromHandle(h);
}

// Changes

void CUITreeCtrl::PadText(CUIListItem *item)
{
  // The state image is drawn over the left end of the label, so the text must begin with enough
  // blanks to make room. The blanks go into the item's own text, where other readers of it see
  // them too.
  if (!m_stateIcons || !item)
    return;
  // Adds only what is missing, so repeated calls change nothing more: with an indent of 5, a text
  // that starts with 2 blanks gets 3.
  size_t n = size_t(m_stateIndent), have = strspn(item->text, " ");
  if (have >= n)
    return;
  std::string padded(n - have, ' ');
  padded += item->text;
  item->SetText(padded.c_str());
}

// A null relative means the root level, but a relative that is not in this tree makes the call
// fail. The item is only pointed to, so it must live as long as its row.
HTREEITEM CUITreeCtrl::InsertItem(CUIListItem *item, CUIListItem *relative, intptr_t how)
{
  if (!item || !m_hWnd)
    return nullptr;
  HTREEITEM rel = GetItemTreeHandle(relative);
  if (relative && !rel)
    return nullptr;
  PadText(item);
  HTREEITEM parent = TVI_ROOT, after = TVI_LAST;
  switch (how) {
  // Without a relative this falls back to the defaults above, the last place at the root level.
  case UITREE_SIBLING_AFTER:
    if (rel) {
      HTREEITEM p = CTreeCtrl::GetParentItem(rel);
      parent = p ? p : TVI_ROOT;
      after = rel;
    }
    break;
  case UITREE_FIRST_CHILD: parent = rel ? rel : TVI_ROOT; after = TVI_FIRST; break;
  case UITREE_LAST_CHILD: parent = rel ? rel : TVI_ROOT; after = TVI_LAST; break;
  case UITREE_SORTED_CHILD: parent = rel ? rel : TVI_ROOT; after = TVI_SORT; break;
  // Any other value of how is itself taken as the handle of the row to insert after, under
  // relative.
  default: parent = rel ? rel : TVI_ROOT; after = reinterpret_cast<HTREEITEM>(how); break;
  }
  // The callback text makes the tree ask for the label through TVN_GETDISPINFO, and LPARAM(item)
  // is what GetItemFromHandle later reads back.
  HTREEITEM h = CTreeCtrl::InsertItem(TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM, LPSTR_TEXTCALLBACK,
                                      item->icon, item->selectedIcon, 0, 0, LPARAM(item), parent, after);
  if (!h)
    return nullptr;
  item->treeItem = h;
  if (item->bold)
    SetItemState(h, TVIS_BOLD, TVIS_BOLD);
  CUIListItem *up = GetItemFromHandle(CTreeCtrl::GetParentItem(h));
  // Derived from the parent's level at insertion: 0 for a root, 1 for its children, so a parent
  // has to be inserted before its children.
  item->level = up ? uint16_t(up->level + 1) : 0;
  return h;
}

// With all set, the selection is not handed on; DeleteAllItems uses this after clearing it.
void CUITreeCtrl::DeleteItem(CUIListItem *item, bool all)
{
  HTREEITEM h = GetItemTreeHandle(item);
  if (!h)
    return;
  if (!all) {
    // The selection must not vanish with the item: it goes to the parent.
    HTREEITEM selected = CTreeCtrl::GetSelectedItem();
    // Climbing from the selected row finds out whether it is the item or lies anywhere below it.
    for (HTREEITEM s = selected; s; s = CTreeCtrl::GetParentItem(s))
      if (s == h) {
        // For a root the parent is null, which leaves nothing selected.
        CTreeCtrl::SelectItem(CTreeCtrl::GetParentItem(h));
        break;
      }
  }
  // The first child is fetched anew each time, because the previous one is gone by then.
  while (HTREEITEM child = CTreeCtrl::GetChildItem(h)) {
    // A row whose item no longer names it is deleted directly, without the hook. DeleteItem could
    // return without removing it, and this loop would then never end.
    if (CUIListItem *c = GetItemFromHandle(child); c && c->treeItem == child)
      DeleteItem(c, all);
    else
      CTreeCtrl::DeleteItem(child);
  }
  // These members must forget the item and its row before the hook runs, since later painting and
  // mouse handling read them.
  if (m_previous == item)
    m_previous = nullptr;
  if (m_edited == item)
    m_edited = nullptr;
  if (m_dropTarget == h)
    m_dropTarget = nullptr;
  if (m_rightHighlighted == h)
    m_rightHighlighted = nullptr;
  // The item leaves the tree now: the hook may free it, so it is not
  // touched afterwards.
  item->treeItem = nullptr;
  // The row still exists while the hook runs, but the item is already out of the tree for
  // IsInTree. The row is then deleted by the local handle, without the item.
  OnItemRemoved(item);
  CTreeCtrl::DeleteItem(h);
}

// The item itself stays. A selection below it moves up as each child goes, ending on the item.
void CUITreeCtrl::DeleteChildren(CUIListItem *item)
{
  HTREEITEM h = GetItemTreeHandle(item);
  // The handle does not change in the loop; the test only skips an item that is not in the tree.
  while (h) {
    HTREEITEM child = CTreeCtrl::GetChildItem(h);
    if (!child)
      break;
    if (CUIListItem *c = GetItemFromHandle(child); c && c->treeItem == child)
      DeleteItem(c, false);
    else
      CTreeCtrl::DeleteItem(child);
  }
}

void CUITreeCtrl::DeleteAllItems()
{
  // Cleared first so that the selection does not wander from row to row during the deletion. A
  // change to no item does not reach OnSelectionChanged.
  CTreeCtrl::SelectItem(nullptr);
  while (HTREEITEM root = CTreeCtrl::GetRootItem()) {
    if (CUIListItem *item = GetItemFromHandle(root); item && item->treeItem == root)
      DeleteItem(item, true);
    else
      CTreeCtrl::DeleteItem(root);
  }
}

void CUITreeCtrl::SelectItem(CUIListItem *item)
{
  HTREEITEM h = GetItemTreeHandle(item);
  // Choosing the row that is already selected does nothing.
  if (h && CTreeCtrl::GetSelectedItem() != h)
    CTreeCtrl::SelectItem(h);
}

void CUITreeCtrl::SelectNone() { CTreeCtrl::SelectItem(nullptr); }

void CUITreeCtrl::Expand(CUIListItem *item, bool expand)
{
  if (HTREEITEM h = GetItemTreeHandle(item))
    CTreeCtrl::Expand(h, expand ? TVE_EXPAND : TVE_COLLAPSE);
}

// The row data are the item pointers stored by InsertItem, and the third value is the tree given
// by SortChildren, so the order is up to the virtual CompareItems.
int CUITreeCtrl::SortCallback(LPARAM a, LPARAM b, LPARAM tree)
{
  return reinterpret_cast<CUITreeCtrl *>(tree)->CompareItems(reinterpret_cast<CUIListItem *>(a),
                                                             reinterpret_cast<CUIListItem *>(b));
}

void CUITreeCtrl::SortChildren(CUIListItem *item)
{
  HTREEITEM h = GetItemTreeHandle(item);
  // A null item sorts the roots; an item that is not in the tree must not be mistaken for that
  // case.
  if (item && !h)
    return;
  TVSORTCB sort{h ? h : TVI_ROOT, &SortCallback, LPARAM(this)};
  SortChildrenCB(&sort);
}

void CUITreeCtrl::EnsureVisible(CUIListItem *item)
{
  if (HTREEITEM h = GetItemTreeHandle(item))
    CTreeCtrl::EnsureVisible(h);
}

// A null item means the selected row. CanEditLabel still has its say, through the notification
// that begins the edit.
void CUITreeCtrl::EditLabel(CUIListItem *item)
{
  HTREEITEM h = item ? GetItemTreeHandle(item) : CTreeCtrl::GetSelectedItem();
  if (!h)
    return;
  // A tree view needs the focus before it will start a label edit.
  SetFocus();
  CTreeCtrl::EditLabel(h);
}

void CUITreeCtrl::InvalidateItem(CUIListItem *item)
{
  HTREEITEM h = GetItemTreeHandle(item);
  CRect r;
  if (!h || !GetItemRect(h, &r, TRUE))
    return;
  // The small icon is painted at the left edge of the window, outside the label's rectangle, so
  // the area has to reach that far.
  if (item->stateIcon >= 0)
    r.left = 0;
  InvalidateRect(&r);
}

void CUITreeCtrl::UpdateItem(CUIListItem *item)
{
  HTREEITEM h = GetItemTreeHandle(item);
  if (!h)
    return;
  // The text may have been replaced since insertion, so the room for the state image is made
  // again.
  PadText(item);
  SetItemState(h, item->bold ? TVIS_BOLD : 0, TVIS_BOLD);
  // Setting the callback again, not the text, keeps the item as the only source of the label.
  SetItemText(h, LPSTR_TEXTCALLBACK);
}

// Also works for an item outside the tree: the icons are kept in the item and used when it is
// inserted. A null selectedIcon repeats icon.
void CUITreeCtrl::SetItemIcons(CUIListItem *item, HICON icon, HICON selectedIcon)
{
  if (!item)
    return;
  item->SetIcon(icon);
  item->SetSelectedIcon(selectedIcon ? selectedIcon : icon);
  if (HTREEITEM h = GetItemTreeHandle(item))
    SetItemImage(h, item->icon, item->selectedIcon);
}

void CUITreeCtrl::ScrollToOrigin()
{
  // Only the vertical position scrolls here; the first row at the top is the origin.
  if (HTREEITEM root = CTreeCtrl::GetRootItem())
    CTreeCtrl::EnsureVisible(root);
}

// Drops

bool CUITreeCtrl::DragOver(CPoint point, const CUIItemList &items)
{
  HTREEITEM h = HitTest(point);
  CUIListItem *item = GetItemFromHandle(h);
  bool allowed = item && CanDrop(item, items);
  HTREEITEM target = allowed ? h : nullptr;
  // The highlight is touched only when the target row changes, though CanDrop is asked on each
  // call over an item. Over a refused row the target becomes null, which removes the old
  // highlight.
  if (target != m_dropTarget) {
    CUIDragManager *m = CUIDragManager::Get();
    if (m)
      m->DragLeave();
    SelectDropTarget(target);
    m_dropTarget = target;
    // Repaints at once, so that the change of highlight is finished between DragLeave and
    // DragEnter.
    UpdateWindow();
    if (m)
      m->DragEnter();
  }
  return allowed;
}

void CUITreeCtrl::ClearDropFeedback()
{
  if (!m_dropTarget)
    return;
  CUIDragManager *m = CUIDragManager::Get();
  if (m)
    m->DragLeave();
  SelectDropTarget(nullptr);
  m_dropTarget = nullptr;
  UpdateWindow();
  if (m)
    m->DragEnter();
}

void CUITreeCtrl::Drop(CPoint point, const CUIItemList &items)
{
  // Done before OnDrop, which may rearrange the tree and so delete the highlighted row.
  ClearDropFeedback();
  if (CUIListItem *item = GetItemFromHandle(HitTest(point))) {
    OnDrop(item, items);
    // OnDrop may have destroyed the window.
    if (m_hWnd)
      SetFocus();
  }
}

// Hooks

bool CUITreeCtrl::CanDrop(CUIListItem *, const CUIItemList &) { return false; }
void CUITreeCtrl::OnDrop(CUIListItem *, const CUIItemList &) {}
void CUITreeCtrl::OnDestroying() {}
void CUITreeCtrl::OnResized(int, int) {}
void CUITreeCtrl::OnSelectionChanged(CUIListItem *) {}
void CUITreeCtrl::OnItemDoubleClicked(CUIListItem *) {}
// Labels are read-only unless a derived class allows editing, even though the window style permits
// it.
bool CUITreeCtrl::CanEditLabel(CUIListItem *) { return false; }
// Only the item is changed here; the caller, the end of a label edit, updates the row afterwards.
void CUITreeCtrl::OnLabelEdited(CUIListItem *item, const char *text)
{
  if (item)
    item->SetText(text);
}
// False means not handled and makes OnKeyDown beep.
bool CUITreeCtrl::OnDeleteKey() { return false; }
bool CUITreeCtrl::CanExpand(CUIListItem *) { return true; }
bool CUITreeCtrl::CanCollapse(CUIListItem *) { return true; }
void CUITreeCtrl::OnExpanded(CUIListItem *) {}
void CUITreeCtrl::OnCollapsed(CUIListItem *) {}
void CUITreeCtrl::OnItemRemoved(CUIListItem *) {}
void CUITreeCtrl::OnContextMenu(CUIListItem *) {}
// Ignores case; a missing item compares equal to anything.
int CUITreeCtrl::CompareItems(CUIListItem *a, CUIListItem *b)
{
  if (!a || !b)
    return 0;
  return strcasecmp(a->text, b->text);
}
// Asked after the state has been flipped, so the item already holds the new value; false puts the
// old one back.
bool CUITreeCtrl::CanToggleState(CUIListItem *) { return true; }
// False hands the key on to the tree's own handling.
bool CUITreeCtrl::OnKey(UINT) { return false; }

// Window messages

void CUITreeCtrl::PaintColourText(CDC &dc, HTREEITEM h, CUIListItem *item, bool focused)
{
  CRect label;
  if (!GetItemRect(h, &label, TRUE))
    return;
  bool selected = CTreeCtrl::GetSelectedItem() == h;
  if (!focused && selected) {
    // DrawFocusRect works by inverting pixels, so a frame in the window colour gives it an even
    // ground first.
    CBrush background(GetSysColor(COLOR_WINDOW));
    dc.FrameRect(&label, &background);
    dc.DrawFocusRect(&label);
  }
  // Without a colour, under a drop highlight or as the focused selection, the label keeps the
  // tree's own drawing.
  if (!item->color || (GetItemState(h, TVIS_DROPHILITED) & TVIS_DROPHILITED) || (focused && selected))
    return;
  dc.SetTextColor(item->color);
  dc.SetBkMode(TRANSPARENT);
  dc.DrawText(NxShownLine(item->text), -1, &label, DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_NOPREFIX);
}

void CUITreeCtrl::OnPaint()
{
  // The tree must draw first, as everything below is painted over its result.
  Default();
  CPaintDC dc(this);
  const RECT &update = dc.m_ps.rcPaint;
  bool focused = CWnd::GetFocus() == this;
  CUIDragManager *m = CUIDragManager::Get();
  CImageList *states = m && m_stateIcons ? m->GetStateImageList() : nullptr;
  CImageList *small = m ? m->GetSmallImageList() : nullptr;
  CRect client;
  GetClientRect(&client);
  CFont *oldFont = dc.SelectObject(GetFont());
  // The rows in sight only, whatever the size of the tree.
  for (HTREEITEM h = CTreeCtrl::GetFirstVisibleItem(); h; h = CTreeCtrl::GetNextVisibleItem(h)) {
    CRect row;
    // Rows come from top to bottom, so the first one below the client area ends the walk.
    if (!GetItemRect(h, &row, FALSE) || row.top >= client.bottom)
      break;
    CUIListItem *item = GetItemFromHandle(h);
    if (!item || !Meets(row, update))
      continue;
    CRect label;
    GetItemRect(h, &label, TRUE);
    // The state is used directly as the image index; one beyond the list draws nothing.
    if (states && states->IsCreated() && int(item->state) < states->GetImageCount())
      states->Draw(&dc, int(item->state), POINT{label.left, label.top}, ILD_TRANSPARENT);
    // The label being edited is left out so that its text is not painted over the edit box. A
    // selected row is passed even without a colour, for its frame when the tree has no focus.
    if (item != m_edited && (item->color || CTreeCtrl::GetSelectedItem() == h))
      PaintColourText(dc, h, item, focused);
    if (item->stateIcon >= 0 && small && small->IsCreated())
      small->Draw(&dc, item->stateIcon, POINT{0, row.top}, ILD_TRANSPARENT);
  }
  dc.SelectObject(oldFont);
}

void CUITreeCtrl::OnDestroy()
{
  // Must happen here and not in the destructor, where OnItemRemoved would no longer reach a
  // derived class. OnDestroying then finds the tree empty.
  DeleteAllItems();
  OnDestroying();
}

// Delete and Enter end here whatever the hooks answer; other keys go to the tree if OnKey declines
// them.
void CUITreeCtrl::OnKeyDown(UINT key, UINT, UINT)
{
  if (key == VK_DELETE) {
    if (!OnDeleteKey())
      MessageBeep(0);
    return;
  }
  if (key == VK_RETURN) {
    // As a click on the item's button: the hooks may refuse, and hear of it.
    HTREEITEM h = CTreeCtrl::GetSelectedItem();
    CUIListItem *item = GetItemFromHandle(h);
    if (h && item && ItemHasChildren(h)) {
      // Decided before the hooks run and used for all of them, so the question, the action and the
      // report agree.
      bool expand = !(GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED);
      if (expand ? CanExpand(item) : CanCollapse(item)) {
        CTreeCtrl::Expand(h, expand ? TVE_EXPAND : TVE_COLLAPSE);
        if (expand)
          OnExpanded(item);
        else
          OnCollapsed(item);
      }
    }
    return;
  }
  if (!OnKey(key))
    Default();
}

void CUITreeCtrl::OnMouseMove(UINT, CPoint point)
{
  // The tree sees the move only when the drag manager has no use for it.
  if (!CUIDragManager::MoveDragFrom(this, point))
    Default();
}

void CUITreeCtrl::OnLButtonDown(UINT, CPoint point)
{
  if (m_stateIcons) {
    HTREEITEM h = HitTest(point);
    CUIListItem *item = GetItemFromHandle(h);
    CRect label;
    // The hit zone is the left end of the label: with a 32-pixel icon, 16 pixels from label.left,
    // both ends included.
    if (item && GetItemRect(h, &label, TRUE) && point.x >= label.left && point.x <= label.left + HalfIcon()) {
      uint32_t old = item->state;
      // Any state other than 0 becomes 0, and 0 becomes 1: a state of 3 goes to 0, not to 2.
      item->state = old ? 0 : 1;
      if (CanToggleState(item))
        InvalidateItem(item);
      else
        item->state = old;
    }
  }
  // The tree gets the click in any case, so toggling does not prevent selecting.
  Default();
}

void CUITreeCtrl::OnLButtonUp(UINT, CPoint point)
{
  if (!CUIDragManager::DropDragFrom(this, point))
    Default();
}

void CUITreeCtrl::OnRButtonDown(UINT, CPoint point)
{
  // A right press during a drag is ignored altogether.
  if (CUIDragManager::DragOn())
    return;
  SetFocus();
  HTREEITEM h = HitTest(point);
  CUIListItem *item = GetItemFromHandle(h);
  // A row that is already selected needs no extra mark to show what the menu is for.
  bool highlight = h && h != CTreeCtrl::GetSelectedItem() && m_rightHighlight;
  if (highlight) {
    m_rightHighlighted = h;
    SelectDropTarget(h);
  }
  // The menu lets the program's messages run, and under it the tree may
  // go (the editor's end): its object stays until this handler returns,
  // and with no window left it has no drop target to give back.
  OnContextMenu(item);
  // DeleteItem clears m_rightHighlighted if the menu's command removed this row, so the comparison
  // tells whether the mark is still there to take away.
  if (highlight && m_hWnd && m_rightHighlighted == h)
    SelectDropTarget(nullptr);
  m_rightHighlighted = nullptr;
}

void CUITreeCtrl::OnSize(UINT type, int cx, int cy)
{
  CTreeCtrl::OnSize(type, cx, cy);
  OnResized(cx, cy);
}

BOOL CUITreeCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result)
{
  if (message != WM_NOTIFY)
    return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
  auto *hdr = reinterpret_cast<NMHDR *>(lParam);
  LRESULT ignored = 0;
  // Lets the cases below write an answer without testing for null each time.
  if (!result)
    result = &ignored;
  switch (hdr->code) {
  case TVN_BEGINLABELEDIT: {
    auto *di = reinterpret_cast<NMTVDISPINFO *>(lParam);
    CUIListItem *item = GetItemFromHandle(di->item.hItem);
    bool allowed = item && CanEditLabel(item);
    // Remembered so that OnPaint leaves this label alone; a refused edit leaves none.
    m_edited = allowed ? item : nullptr;
    *result = allowed ? 0 : 1;
    return TRUE;
  }
  // The answer is 0 even for an accepted text, because the tree keeps no label of its own:
  // OnLabelEdited stores it and UpdateItem shows it.
  case TVN_ENDLABELEDIT: {
    auto *di = reinterpret_cast<NMTVDISPINFO *>(lParam);
    CUIListItem *item = GetItemFromHandle(di->item.hItem);
    m_edited = nullptr;
    // A null text means the edit was cancelled; an empty one is dropped in the same way.
    if (item && di->item.pszText && *di->item.pszText) {
      std::string clean = NormaliseText(di->item.pszText, 0);
      // A label of blanks alone is as empty as none.
      if (!clean.empty() && clean != " ") {
        OnLabelEdited(item, clean.c_str());
        // The new text needs its room for the state icon again.
        UpdateItem(item);
      }
    }
    *result = 0;
    return TRUE;
  }
  case TVN_GETDISPINFO: {
    auto *di = reinterpret_cast<NMTVDISPINFO *>(lParam);
    CUIListItem *item = reinterpret_cast<CUIListItem *>(di->item.lParam);
    if (item && (di->item.mask & TVIF_TEXT) && di->item.pszText && di->item.cchTextMax > 0) {
      // Cuts the text to the tree's buffer and keeps one place for the ending zero: a size of 260
      // takes at most 259 characters.
      size_t n = std::min(strlen(item->text), size_t(di->item.cchTextMax - 1));
      memcpy(di->item.pszText, item->text, n);
      di->item.pszText[n] = 0;
    }
    return TRUE;
  }
  case TVN_BEGINDRAG: {
    auto *nm = reinterpret_cast<NMTREEVIEW *>(lParam);
    CUIDragManager *m = CUIDragManager::Get();
    if (m_dragEnabled && m)
      m->BeginTreeDrag(this, nm->itemNew.hItem, CPoint(nm->ptDrag.x, nm->ptDrag.y));
    return TRUE;
  }
  case TVN_ITEMEXPANDING: {
    auto *nm = reinterpret_cast<NMTREEVIEW *>(lParam);
    CUIListItem *item = GetItemFromHandle(nm->itemNew.hItem);
    // A row without an item has nobody to ask and may open and close freely.
    bool allowed = !item || (nm->action == TVE_EXPAND ? CanExpand(item) : CanCollapse(item));
    *result = allowed ? 0 : 1;
    return TRUE;
  }
  case TVN_ITEMEXPANDED: {
    auto *nm = reinterpret_cast<NMTREEVIEW *>(lParam);
    if (CUIListItem *item = GetItemFromHandle(nm->itemNew.hItem)) {
      if (nm->action == TVE_EXPAND)
        OnExpanded(item);
      else
        OnCollapsed(item);
    }
    return FALSE;
  }
  case TVN_SELCHANGED: {
    auto *nm = reinterpret_cast<NMTREEVIEW *>(lParam);
    // Set before the hook, which can thus still learn what was selected before. DeleteItem clears
    // it when that item goes.
    m_previous = reinterpret_cast<CUIListItem *>(nm->itemOld.lParam);
    if (CUIListItem *item = GetItemFromHandle(nm->itemNew.hItem))
      OnSelectionChanged(item);
    return FALSE;
  }
  case NM_DBLCLK: {
    // This notification carries no position, so the cursor's is used, turned into client
    // coordinates for HitTest.
    CPoint at;
    GetCursorPos(&at);
    ScreenToClient(&at);
    UINT flags = 0;
    HTREEITEM h = HitTest(at, &flags);
    // Double clicks on the button, the indent or the space beside the label are not reported.
    if (h && (flags & TVHT_ONITEM))
      OnItemDoubleClicked(GetItemFromHandle(h));
    return FALSE;
  }
  default: return CTreeCtrl::OnChildNotify(message, wParam, lParam, result);
  }
}
