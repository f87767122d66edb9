// The owner-drawn tree: a tree view showing CUIListItem records, with text
// colours painted over the tree's own drawing, icons from the drag manager's
// shared image list, a column of state icons that a click toggles, label
// editing with trimming, drops from any registered list or tree, and a row
// of hooks through which a derived class answers every user action. Nothing
// here touches the program's data.
#pragma once

#include <cstdint>

#include "common/uilistctrl.h"

// Where InsertItem puts an item, relative to another one. Any other value is
// a tree item handle after which the item goes under the relative item.
enum : intptr_t {
  UITREE_SIBLING_AFTER = 0,
  UITREE_FIRST_CHILD = 1,
  UITREE_LAST_CHILD = 2,
  UITREE_SORTED_CHILD = 3,
};

class CUITreeCtrl : public CTreeCtrl {
public:
  // Creates the tree view in parent (rect null: the parent's client area).
  // With stateIcons, every row shows the state image of its item's state at
  // the left of its label, in room made of leading blanks.
  CUITreeCtrl(CWnd *parent, bool stateIcons, const RECT *rect, bool border);
  ~CUITreeCtrl() override;

  // Inserts item relative to another (null: the root); returns its handle,
  // null on failure. The item's level follows its parent's.
  HTREEITEM InsertItem(CUIListItem *item, CUIListItem *relative, intptr_t how);
  // Deletes the item and, depth first, its children; unless all is set, a
  // selection inside what goes moves to the item's parent first.
  void DeleteItem(CUIListItem *item, bool all = false);
  void DeleteChildren(CUIListItem *item);
  void DeleteAllItems();
  void SelectItem(CUIListItem *item);
  void SelectNone();
  void Expand(CUIListItem *item, bool expand);
  void SortChildren(CUIListItem *item);
  void EnsureVisible(CUIListItem *item);
  void EditLabel(CUIListItem *item);  // null: the selected item
  void InvalidateItem(CUIListItem *item);
  // Shows the item's text, bold flag and padding as they are now.
  void UpdateItem(CUIListItem *item);
  void SetItemIcons(CUIListItem *item, HICON icon, HICON selectedIcon);
  void ScrollToOrigin();

  // Navigation; null when there is none.
  CUIListItem *GetSelectedItem() const;
  CUIListItem *GetRootItem() const;
  CUIListItem *GetParentItem(const CUIListItem *item) const;
  CUIListItem *GetChildItem(const CUIListItem *item) const;
  CUIListItem *GetNextSiblingItem(const CUIListItem *item) const;
  CUIListItem *GetPrevSiblingItem(const CUIListItem *item) const;
  CUIListItem *GetFirstVisibleItem() const;
  CUIListItem *GetNextVisibleItem(const CUIListItem *item) const;
  CUIListItem *GetLastVisibleItem() const;
  // Pre-order: children before the next sibling.
  CUIListItem *GetNextItemInOrder(const CUIListItem *item) const;
  CUIListItem *GetPrevItemInOrder(const CUIListItem *item) const;
  CUIListItem *GetLastItemInOrder() const;
  // The topmost ancestor of item; for null the first root item.
  CUIListItem *GetTopAncestor(const CUIListItem *item) const;
  bool IsInTree(const CUIListItem *item) const;
  bool IsAncestorOrSelf(const CUIListItem *ancestor, const CUIListItem *item) const;
  bool IsItemVisible(const CUIListItem *item) const;
  CUIListItem *GetItemFromHandle(HTREEITEM handle) const;
  HTREEITEM GetItemTreeHandle(const CUIListItem *item) const;
  CUIListItem *GetEditedItem() const { return m_edited; }

  bool HasStateIcons() const { return m_stateIcons; }
  // Blanks in front of a label that leave room for the state icon.
  int GetStateIndent() const { return m_stateIndent; }
  void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }
  bool IsDragEnabled() const { return m_dragEnabled; }
  void SetRightClickHighlight(bool on) { m_rightHighlight = on; }
  CUIListItem *GetPreviousSelection() const { return m_previous; }

  // Drops (the drag manager calls these with client points).
  bool DragOver(CPoint point, const CUIItemList &items);
  void ClearDropFeedback();
  void Drop(CPoint point, const CUIItemList &items);

  // The hooks, in this order.
  virtual bool CanDrop(CUIListItem *item, const CUIItemList &items);
  virtual void OnDrop(CUIListItem *item, const CUIItemList &items);
  virtual void OnDestroying();
  virtual void OnResized(int cx, int cy);
  virtual void OnSelectionChanged(CUIListItem *item);
  virtual void OnItemDoubleClicked(CUIListItem *item);
  virtual bool CanEditLabel(CUIListItem *item);
  virtual void OnLabelEdited(CUIListItem *item, const char *text);
  virtual bool OnDeleteKey();
  virtual bool CanExpand(CUIListItem *item);
  virtual bool CanCollapse(CUIListItem *item);
  virtual void OnExpanded(CUIListItem *item);
  virtual void OnCollapsed(CUIListItem *item);
  virtual void OnItemRemoved(CUIListItem *item);
  virtual void OnContextMenu(CUIListItem *item);
  virtual int CompareItems(CUIListItem *item1, CUIListItem *item2);
  virtual bool CanToggleState(CUIListItem *item);
  virtual bool OnKey(UINT key);

  // Window messages.
  using CWnd::OnContextMenu;
  void OnPaint() override;
  void OnDestroy() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonDown(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnSize(UINT type, int cx, int cy) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override;

private:
  void PadText(CUIListItem *item);
  void PaintColourText(CDC &dc, HTREEITEM h, CUIListItem *item, bool focused);
  static int SortCallback(LPARAM a, LPARAM b, LPARAM tree);

  CUIListItem *m_edited = nullptr;
  HTREEITEM m_rightHighlighted = nullptr;
  CUIListItem *m_previous = nullptr;
  HTREEITEM m_dropTarget = nullptr;
  int m_stateIndent = 0;
  bool m_dragEnabled = false;
  bool m_stateIcons;
  bool m_rightHighlight = true;
};
