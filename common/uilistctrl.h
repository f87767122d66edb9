// The owner-drawn list: a list view showing CUIListItem records, with text
// colours painted over the list's own drawing, icons from the drag
// manager's shared image lists, columns addressed by title with click-to-
// sort, a stacked one-column layout, label editing with trimming, drops with
// zones and feedback, and a row of hooks through which a derived class
// answers every user action. Nothing here touches the program's data.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/qt/listctrl.h"
#include "platform/qt/treectrl.h"

// One shown item. It belongs to whoever inserted it; the controls only point
// to it through the row's item data.
class CUIListItem {
public:
  explicit CUIListItem(const char *text = "");
  // Copies everything but the tree handle.
  CUIListItem(const CUIListItem &other);
  CUIListItem &operator=(const CUIListItem &) = delete;
  virtual ~CUIListItem();

  void SetText(const char *text);  // null gives ""
  const char *GetText() const { return text; }
  // Icons by handle, kept as their index in the shared image lists (-1 for
  // null); setting one sets the other of icon and selected icon while unset.
  void SetIcon(HICON icon);
  void SetSelectedIcon(HICON icon);
  void SetStateIcon(HICON icon);
  void SetSortText(const char *text);
  // New icon handles from the shared small list (the caller destroys them); null for none.
  HICON GetIcon() const;
  HICON GetSelectedIcon() const;
  HICON GetStateIcon() const;

  HTREEITEM treeItem = nullptr;
  uint32_t state = 0;
  char *sortText = nullptr;
  char *text = nullptr;
  int icon = -1;
  int selectedIcon = -1;
  int stateIcon = -1;
  COLORREF color = 0;  // 0: the control's own drawing
  uint16_t level = 0;
  uint8_t bold = 0;
};

typedef std::vector<CUIListItem *> CUIItemList;

class CUIListCtrl : public CListCtrl {
public:
  // Creates the list view in parent (rect null: the parent's client area).
  CUIListCtrl(CWnd *parent, const RECT *rect, bool border, bool autoArrange, bool ownImageLists);
  ~CUIListCtrl() override;

  // Items (addressed by pointer, found by their item data).
  int AppendItem(CUIListItem *item);
  int InsertItemNear(CUIListItem *item, CUIListItem *other, bool after);
  void RemoveItem(CUIListItem *item);
  void RemoveSelectedItems();
  int FindItem(const CUIListItem *item) const;
  CUIListItem *GetItem(int index) const;
  bool Contains(const CUIListItem *item) const { return FindItem(item) >= 0; }
  CUIListItem *GetFirstItem() const { return GetItem(0); }
  CUIListItem *GetLastItem() const { return GetItem(GetItemCount() - 1); }
  CUIListItem *GetNextItem(const CUIListItem *item) const;
  CUIListItem *GetPrevItem(const CUIListItem *item) const;
  CUIListItem *GetFirstSelectedItem() const;
  CUIListItem *GetNextSelectedItem(const CUIListItem *item) const;
  bool IsSelected(const CUIListItem *item) const;
  CUIListItem *GetFocusedItem() const;
  void SelectItem(CUIListItem *item, bool add);
  void SelectAll();
  void InvertSelection();
  void DeselectItem(CUIListItem *item);
  void DeselectAll();

  // Columns by title.
  void AddColumn(const char *title, int width, int alignment);
  void RemoveColumn(const char *title);
  void RemoveAllColumns();
  bool HasColumn(const char *title) const { return ColumnIndex(title) >= 0; }
  const char *GetFirstColumnTitle();
  const char *GetNextColumnTitle();
  const char *GetColumnTitle(int index) const;
  int GetColumnCount() const { return int(m_columns.size()); }
  void AutoSizeColumn(const char *title);
  CString GetItemColumnText(CUIListItem *item, int column);
  // The column under a client point (-1 none); *row the row under it.
  int ColumnFromPoint(int x, int y, int *row) const;

  void SortByColumn(int column, bool toggle);
  void SortByColumnTitle(const char *title, bool toggle);
  void ResetSort();
  const char *GetSortColumnTitle() const { return m_sortColumn.c_str(); }
  bool IsSortAscending() const { return m_ascending; }

  // Views: 0 icon, 1 report, 2 small icon, 3 list.
  void SetViewStyle(int view);
  int GetViewStyle() const;
  void SetStacked(bool toggleNoScroll, bool placeNow);
  bool IsStacked() const { return m_stacked; }
  void ModifySingleSelection(bool toggle);
  bool HasAutoArrange() const { return (GetStyle() & LVS_AUTOARRANGE) != 0; }
  void ToggleAutoArrange();
  bool IsFreePositioning() const;
  void SetItemPosition(CUIListItem *item, int x, int y);
  const CPoint &GetItemPosition(CUIListItem *item) const;
  const CSize &GetContentExtent() const;
  void ScrollToOrigin();
  void SetItemIcon(CUIListItem *item, HICON icon);
  void EditLabel(CUIListItem *item);
  void InvalidateItem(CUIListItem *item, bool toRightEdge);
  void UpdateItem(CUIListItem *item);
  void EnsureVisible(CUIListItem *item);
  CUIListItem *GetEditedItem() const { return GetItem(m_editedIndex); }
  void SetDragEnabled(bool enabled) { m_dragEnabled = enabled; }
  bool IsDragEnabled() const { return m_dragEnabled; }

  // Drops (the drag manager calls these with client points).
  // The row under point and the drop kind: 0 nowhere, 1 onto the row, 2 before it, 3 after it.
  int GetDropKind(CPoint point, int *row) const;
  bool DragOver(CPoint point, const CUIItemList &items);
  void ClearDropFeedback();
  void Drop(CPoint point, const CUIItemList &items);
  int GetDropHighlight() const { return m_dropIndex; }
  const CPoint &GetInsertionMark() const { return m_insertMark; }

  // The hooks, in this order.
  virtual bool CanDrop(CUIListItem *item, int kind, const CUIItemList &items);
  virtual void OnDrop(CUIListItem *item, int kind, const CUIItemList &items);
  virtual void OnDestroying();
  virtual void OnResized(int cx, int cy);
  virtual void OnItemDoubleClicked(CUIListItem *item);
  virtual void OnBackgroundDoubleClicked(int x, int y);
  virtual int CompareItems(CUIListItem *item1, CUIListItem *item2, int column);
  virtual bool CanEditLabel(CUIListItem *item);
  virtual void OnLabelEdited(CUIListItem *item, const char *text);
  virtual bool OnDeleteKey();
  virtual void OnItemRemoved(CUIListItem *item);
  virtual void OnContextMenu(CUIListItem *item);
  virtual void OnPaintOver(CDC *dc, const RECT *update);
  virtual void OnItemsMoved(const CUIItemList &items);
  virtual void OnBeginScroll();
  virtual void OnEndScroll();
  virtual void OnItemSelected(CUIListItem *item);
  virtual void OnItemDeselected(CUIListItem *item);
  virtual void OnSubItemClicked(CUIListItem *item, const char *title);
  virtual void OnSubItemDoubleClicked(CUIListItem *item, const char *title);
  virtual bool OnKey(UINT key);
  virtual CString GetSubItemText(CUIListItem *item, const char *title);
  virtual const char *GetTooltipText(UINT_PTR tool);

  // Window messages.
  using CWnd::OnContextMenu;
  void OnPaint() override;
  void OnDestroy() override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;
  void OnMouseMove(UINT flags, CPoint point) override;
  void OnLButtonUp(UINT flags, CPoint point) override;
  void OnRButtonDown(UINT flags, CPoint point) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnHScroll(UINT code, UINT pos, CWnd *bar) override;
  void OnVScroll(UINT code, UINT pos, CWnd *bar) override;
  BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT *result) override;

private:
  int ColumnIndex(const char *title) const;
  void Restack(int only = -1);
  void ShowFeedback(int row, int kind);
  static int SortCallback(LPARAM a, LPARAM b, LPARAM list);

  std::vector<std::string> m_columns;
  size_t m_columnCursor = 0;
  std::string m_sortColumn;
  bool m_ascending = true;
  int m_editedIndex = -1;
  bool m_stacked = false;
  bool m_ownImageLists;
  int m_dropIndex = -1;
  CPoint m_insertMark;
  bool m_dragEnabled = false;
  std::string m_textBuffer;
};
