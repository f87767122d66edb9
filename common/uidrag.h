// The drag manager: the one object behind the owner-drawn lists (and trees)
// of the editor. It owns the image lists they share, turns icon handles into
// image-list indexes once, knows every live list, and runs drags of items
// between them and onto other windows.
#pragma once

#include <unordered_map>
#include <vector>

#include "platform/qt/imagelist.h"
#include "platform/qt/treectrl.h"
#include "platform/qt/window.h"

class CWinApp;
class CDialog;
class CUIListCtrl;
class CUIListItem;
class CUITreeCtrl;

class CUIDragManager {
public:
  // Stores itself as the process's manager. insertionIcon marks where a drop
  // lands in a list (null: no mark); multiCursor is the cursor of a drag of
  // several items (null: the arrow).
  CUIDragManager(CWinApp *app, HICON insertionIcon = nullptr, HICON multiCursor = nullptr);
  virtual ~CUIDragManager();
  CUIDragManager(const CUIDragManager &) = delete;
  CUIDragManager &operator=(const CUIDragManager &) = delete;

  // Windows other than the registered controls take drops through these.
  virtual bool CanDropOnWindow(CWnd *window, CPoint clientPoint, const std::vector<CUIListItem *> &items);
  virtual void DropOnWindow(CWnd *window, CPoint clientPoint, const std::vector<CUIListItem *> &items);
  // The state icons 0..2 of the trees' state column (null: none).
  virtual HICON GetStateImage(int index);

  // The manager of this process, or null.
  static CUIDragManager *Get();
  // True while the process's manager has a drag on.
  static bool DragOn();
  // The mouse handlers of the lists and trees: while a drag is on, the
  // mouse at point (client coordinates of wnd) moves or drops it, and the
  // answer is true (the control does nothing else with the message).
  static bool MoveDragFrom(CWnd *wnd, CPoint point);
  static bool DropDragFrom(CWnd *wnd, CPoint point);

  // Creates the shared lists that do not exist yet (cx, cy 0: half the icon size).
  void CreateImageLists(int cx = 0, int cy = 0);
  CImageList *GetSmallImageList() { return &m_small; }
  CImageList *GetLargeImageList() { return &m_large; }
  CImageList *GetCursorImageList() { return &m_cursors; }
  CImageList *GetStateImageList() { return &m_state; }
  void CreateStateImageList();

  // The index of icon in the shared lists: one index per handle for the
  // life of the process, the icon added to both lists the first time. -1 for null.
  int GetIconIndex(HICON icon);
  int GetIconCount() const { return int(m_icons.size()); }
  // Replaces the picture at old's index by replacement's (old keeps the index).
  void ReplaceIcon(HICON old, HICON replacement);
  HICON GetInsertionIcon() const { return m_insertionIcon; }

  void RegisterListCtrl(CUIListCtrl *list, bool ownImageLists);
  void UnregisterListCtrl(CUIListCtrl *list);
  bool IsRegistered(const CUIListCtrl *list) const;
  CUIListCtrl *GetFocusedListCtrl() const;
  // The registered tree takes the shared small list as its normal image list.
  void RegisterTreeCtrl(CUITreeCtrl *tree);
  void UnregisterTreeCtrl(CUITreeCtrl *tree);
  bool IsRegistered(const CUITreeCtrl *tree) const;
  CUITreeCtrl *GetFocusedTreeCtrl() const;
  // The focused list's focused (else first selected) item, else the focused
  // tree's selected item, else null.
  CUIListItem *GetFocusedItem() const;
  // The registered list that is the window under a screen point or its parent.
  CUIListCtrl *ListCtrlFromPoint(CPoint screen) const;
  // The registered tree that is the window under a screen point.
  CUITreeCtrl *TreeCtrlFromPoint(CPoint screen) const;

  // Drags: begun by a list or a tree, moved and dropped by its mouse
  // handlers while IsDragging().
  bool BeginListDrag(CUIListCtrl *list, int row, CPoint clientPoint);
  // Only an item that carries a CUIListItem can be dragged.
  bool BeginTreeDrag(CUITreeCtrl *tree, HTREEITEM item, CPoint clientPoint);
  bool IsDragging() const { return m_dragImage != nullptr; }
  void DragMove(CPoint screen);
  void DragDrop(CPoint screen);
  void DragEnter();
  void DragLeave();
  const std::vector<CUIListItem *> &GetDraggedItems() const { return m_dragged; }
  // The drag cursor's index in the cursor list: 0 no entry, 1 one item, 2 several.
  int GetDragCursorIndex() const { return m_cursorIndex; }
  bool IsDropAllowed() const { return m_dropAllowed; }

  // Runs dlg modally; the focus goes back where it was. True for OK.
  bool RunModalDialog(CDialog *dlg);
  bool IsModal() const { return m_modal; }

private:
  void UpdateDragCursor();
  void MoveDraggedItems(CPoint drop);
  void EndDragState();
  void StartDrag(CWnd *source, CImageList *image, CPoint screen);
  void CancelDrag();

  CWinApp *m_app;
  CImageList m_small, m_large, m_cursors, m_state;
  std::vector<HICON> m_icons;                    // by index
  std::unordered_map<HICON, int> m_iconIndex;    // handle -> index
  std::vector<CUIListCtrl *> m_lists;
  std::vector<CUITreeCtrl *> m_trees;
  std::vector<CUIListItem *> m_dragged;
  CImageList *m_dragImage = nullptr;
  CUIListCtrl *m_sourceList = nullptr;
  CUITreeCtrl *m_sourceTree = nullptr;
  CPoint m_start;    // the drag's start, screen coordinates
  CPoint m_hotspot;  // the point within the drag image
  CUIListCtrl *m_overList = nullptr;
  CUITreeCtrl *m_overTree = nullptr;
  bool m_dropAllowed = false;
  HWND m_allowedWindow = nullptr;  // the other window that took the last move's drop
  int m_cursorIndex = 0;
  HICON m_insertionIcon;
  HICON m_multiCursor;
  bool m_modal = false;
};
