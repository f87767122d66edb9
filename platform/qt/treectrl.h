// CTreeCtrl: the tree view. Items carry a text (or ask their parent for it,
// LPSTR_TEXTCALLBACK), an image and a selected image, a state (selected,
// expanded, bold, drop target) and the program's item data. The user
// expands and collapses items with their buttons, the keys or a double
// click, selects with the mouse or the arrows and drags items away
// (TVN_BEGINDRAG). The rows in sight are the only ones painted.
#pragma once

#include "platform/qt/imagelist.h"
#include "platform/qt/listctrl.h"

struct NxTreeNode;
typedef NxTreeNode *HTREEITEM;

// Where an item goes (InsertItem's parent and insert-after).
#define TVI_ROOT ((HTREEITEM)(intptr_t)-0x10000)
#define TVI_FIRST ((HTREEITEM)(intptr_t)-0x0FFFF)
#define TVI_LAST ((HTREEITEM)(intptr_t)-0x0FFFE)
#define TVI_SORT ((HTREEITEM)(intptr_t)-0x0FFFD)

// Styles.
inline constexpr DWORD TVS_HASBUTTONS = 0x0001;
inline constexpr DWORD TVS_HASLINES = 0x0002;
inline constexpr DWORD TVS_LINESATROOT = 0x0004;
inline constexpr DWORD TVS_EDITLABELS = 0x0008;
inline constexpr DWORD TVS_DISABLEDRAGDROP = 0x0010;
inline constexpr DWORD TVS_SHOWSELALWAYS = 0x0020;
inline constexpr DWORD TVS_CHECKBOXES = 0x0100;
// Item fields and states.
inline constexpr UINT TVIF_TEXT = 0x0001;
inline constexpr UINT TVIF_IMAGE = 0x0002;
inline constexpr UINT TVIF_PARAM = 0x0004;
inline constexpr UINT TVIF_STATE = 0x0008;
inline constexpr UINT TVIF_HANDLE = 0x0010;
inline constexpr UINT TVIF_SELECTEDIMAGE = 0x0020;
inline constexpr UINT TVIF_CHILDREN = 0x0040;
inline constexpr UINT TVIS_SELECTED = 0x0002;
inline constexpr UINT TVIS_CUT = 0x0004;
inline constexpr UINT TVIS_DROPHILITED = 0x0008;
inline constexpr UINT TVIS_BOLD = 0x0010;
inline constexpr UINT TVIS_EXPANDED = 0x0020;
inline constexpr UINT TVIS_STATEIMAGEMASK = 0xF000;
// Expand.
inline constexpr UINT TVE_COLLAPSE = 0x0001;
inline constexpr UINT TVE_EXPAND = 0x0002;
inline constexpr UINT TVE_TOGGLE = 0x0003;
// GetNextItem.
inline constexpr UINT TVGN_ROOT = 0x0000;
inline constexpr UINT TVGN_NEXT = 0x0001;
inline constexpr UINT TVGN_PREVIOUS = 0x0002;
inline constexpr UINT TVGN_PARENT = 0x0003;
inline constexpr UINT TVGN_CHILD = 0x0004;
inline constexpr UINT TVGN_FIRSTVISIBLE = 0x0005;
inline constexpr UINT TVGN_NEXTVISIBLE = 0x0006;
inline constexpr UINT TVGN_PREVIOUSVISIBLE = 0x0007;
inline constexpr UINT TVGN_DROPHILITE = 0x0008;
inline constexpr UINT TVGN_CARET = 0x0009;
inline constexpr UINT TVGN_LASTVISIBLE = 0x000A;
// Image lists.
inline constexpr int TVSIL_NORMAL = 0;
inline constexpr int TVSIL_STATE = 2;
// Hit tests.
inline constexpr UINT TVHT_NOWHERE = 0x0001;
inline constexpr UINT TVHT_ONITEMICON = 0x0002;
inline constexpr UINT TVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT TVHT_ONITEMINDENT = 0x0008;
inline constexpr UINT TVHT_ONITEMBUTTON = 0x0010;
inline constexpr UINT TVHT_ONITEMRIGHT = 0x0020;
inline constexpr UINT TVHT_ONITEMSTATEICON = 0x0040;
inline constexpr UINT TVHT_ONITEM = TVHT_ONITEMICON | TVHT_ONITEMLABEL | TVHT_ONITEMSTATEICON;
inline constexpr UINT TVHT_BELOW = 0x0200;
// Why the selection changed (NMTREEVIEW::action of TVN_SELCHANG...).
inline constexpr UINT TVC_UNKNOWN = 0x0000;
inline constexpr UINT TVC_BYMOUSE = 0x0001;
inline constexpr UINT TVC_BYKEYBOARD = 0x0002;

enum : UINT {
  TVN_SELCHANGING = 0u - 401u,
  TVN_SELCHANGED = 0u - 402u,
  TVN_GETDISPINFO = 0u - 403u,
  TVN_ITEMEXPANDING = 0u - 405u,
  TVN_ITEMEXPANDED = 0u - 406u,
  TVN_BEGINDRAG = 0u - 407u,
  TVN_BEGINRDRAG = 0u - 408u,
  TVN_DELETEITEM = 0u - 409u,
  TVN_KEYDOWN = 0u - 412u,
  TVN_BEGINLABELEDIT = 0u - 410u,
  TVN_ENDLABELEDIT = 0u - 411u,
};

struct TVITEM {
  UINT mask;
  HTREEITEM hItem;
  UINT state;
  UINT stateMask;
  char *pszText;
  int cchTextMax;
  int iImage;
  int iSelectedImage;
  int cChildren;
  LPARAM lParam;
};

struct TVINSERTSTRUCT {
  HTREEITEM hParent;
  HTREEITEM hInsertAfter;
  TVITEM item;
};

// TVN_SELCHANGING/ED (itemOld, itemNew, action), TVN_ITEMEXPANDING/ED
// (itemNew, action TVE_EXPAND or TVE_COLLAPSE), TVN_BEGINDRAG (itemNew,
// ptDrag), TVN_DELETEITEM (itemOld).
struct NMTREEVIEW {
  NMHDR hdr;
  UINT action;
  TVITEM itemOld;
  TVITEM itemNew;
  POINT ptDrag;
};
typedef NMTREEVIEW *LPNMTREEVIEW;

struct NMTVDISPINFO {
  NMHDR hdr;
  TVITEM item;
};

struct NMTVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

struct TVHITTESTINFO {
  POINT pt;
  UINT flags;
  HTREEITEM hItem;
};

typedef int (*PFNTVCOMPARE)(LPARAM item1, LPARAM item2, LPARAM data);
struct TVSORTCB {
  HTREEITEM hParent;
  PFNTVCOMPARE lpfnCompare;
  LPARAM lParam;
};

class CTreeCtrl : public CWnd {
public:
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);

  HTREEITEM InsertItem(const TVINSERTSTRUCT *insert);
  HTREEITEM InsertItem(UINT mask, const char *text, int image, int selectedImage, UINT state, UINT stateMask,
                       LPARAM lParam, HTREEITEM parent, HTREEITEM after);
  HTREEITEM InsertItem(const char *text, HTREEITEM parent = TVI_ROOT, HTREEITEM after = TVI_LAST);
  HTREEITEM InsertItem(const char *text, int image, int selectedImage, HTREEITEM parent = TVI_ROOT,
                       HTREEITEM after = TVI_LAST);
  // Deletes the item and everything below it (TVN_DELETEITEM for each, children first).
  BOOL DeleteItem(HTREEITEM item);
  BOOL DeleteAllItems();

  BOOL SetItem(TVITEM *item);
  BOOL GetItem(TVITEM *item) const;
  BOOL SetItemText(HTREEITEM item, const char *text);
  CString GetItemText(HTREEITEM item) const;
  BOOL SetItemData(HTREEITEM item, DWORD_PTR data);
  DWORD_PTR GetItemData(HTREEITEM item) const;
  BOOL SetItemImage(HTREEITEM item, int image, int selectedImage);
  BOOL GetItemImage(HTREEITEM item, int &image, int &selectedImage) const;
  BOOL SetItemState(HTREEITEM item, UINT state, UINT mask);
  UINT GetItemState(HTREEITEM item, UINT mask) const;
  BOOL ItemHasChildren(HTREEITEM item) const;
  UINT GetCount() const;
  UINT GetVisibleCount() const;

  // The program's Expand does not notify (as the system's does not).
  BOOL Expand(HTREEITEM item, UINT code);
  // Selects item (null: none) as the caret; TVN_SELCHANGING (non-zero
  // refuses) then TVN_SELCHANGED, whoever selects.
  BOOL SelectItem(HTREEITEM item);
  HTREEITEM GetSelectedItem() const;
  // The drop target's highlight (null: none); silent.
  BOOL SelectDropTarget(HTREEITEM item);
  HTREEITEM GetDropHilightItem() const;

  HTREEITEM GetNextItem(HTREEITEM item, UINT code) const;
  HTREEITEM GetRootItem() const;
  HTREEITEM GetChildItem(HTREEITEM item) const;
  HTREEITEM GetNextSiblingItem(HTREEITEM item) const;
  HTREEITEM GetPrevSiblingItem(HTREEITEM item) const;
  HTREEITEM GetParentItem(HTREEITEM item) const;
  HTREEITEM GetFirstVisibleItem() const;
  HTREEITEM GetNextVisibleItem(HTREEITEM item) const;
  HTREEITEM GetPrevVisibleItem(HTREEITEM item) const;

  // Expands the item's ancestors and scrolls it into view.
  BOOL EnsureVisible(HTREEITEM item);
  BOOL GetItemRect(HTREEITEM item, LPRECT rect, BOOL textOnly) const;
  HTREEITEM HitTest(CPoint point, UINT *flags = nullptr) const;
  HTREEITEM HitTest(TVHITTESTINFO *info) const;

  CImageList *SetImageList(CImageList *list, int which);
  CImageList *GetImageList(int which) const;
  CImageList *CreateDragImage(HTREEITEM item);
  UINT GetIndent() const;
  void SetIndent(UINT indent);

  // Sorts the children of item (null: the roots) by text, ignoring case /
  // by the program's comparison of their item data.
  BOOL SortChildren(HTREEITEM item);
  BOOL SortChildrenCB(const TVSORTCB *sort);

  // Starts editing item's label in place: TVN_BEGINLABELEDIT (non-zero
  // refuses), then an edit over the label; Enter or leaving it ends the edit
  // with the text, Escape cancels (TVN_ENDLABELEDIT, pszText null when
  // cancelled). NxEndLabelEdit (listctrl.h) ends it as the user would. With
  // TVS_EDITLABELS the user starts it with F2 on the selected item.
  BOOL EditLabel(HTREEITEM item);
};
