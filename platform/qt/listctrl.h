// CListCtrl: the list view in report form, with columns under a header.
// Rows hold texts per column, an image, a state (selected, focused, drop
// target, check mark) and the program's item data. Sorting goes through the
// program's comparison. With LVS_OWNERDATA the list is virtual: it holds
// only a count, asks its parent (LVN_GETDISPINFO) for the rows it shows and
// keeps selection and focus itself. LVS_OWNERDRAWFIXED rows are painted by
// the control's DrawItem.
//
// Notifications go to the parent as WM_NOTIFY (notifyhdr.h), after the
// control's own OnChildNotify, at the moments the notification table lists.
#pragma once

#include "platform/core/collections.h"
#include "platform/qt/controls.h"
#include "platform/qt/imagelist.h"

typedef intptr_t DWORD_PTR;

// Styles.
inline constexpr DWORD LVS_ICON = 0x0000;
inline constexpr DWORD LVS_REPORT = 0x0001;
inline constexpr DWORD LVS_SMALLICON = 0x0002;
inline constexpr DWORD LVS_LIST = 0x0003;
inline constexpr DWORD LVS_TYPEMASK = 0x0003;
inline constexpr DWORD LVS_SINGLESEL = 0x0004;
inline constexpr DWORD LVS_SHOWSELALWAYS = 0x0008;
inline constexpr DWORD LVS_SORTASCENDING = 0x0010;
inline constexpr DWORD LVS_SORTDESCENDING = 0x0020;
inline constexpr DWORD LVS_SHAREIMAGELISTS = 0x0040;
inline constexpr DWORD LVS_NOLABELWRAP = 0x0080;
inline constexpr DWORD LVS_AUTOARRANGE = 0x0100;
inline constexpr DWORD LVS_EDITLABELS = 0x0200;
inline constexpr DWORD LVS_OWNERDRAWFIXED = 0x0400;
inline constexpr DWORD LVS_OWNERDATA = 0x1000;
inline constexpr DWORD LVS_NOSCROLL = 0x2000;
inline constexpr DWORD LVS_NOCOLUMNHEADER = 0x4000;
inline constexpr DWORD LVS_NOSORTHEADER = 0x8000;
// Extended styles.
inline constexpr DWORD LVS_EX_GRIDLINES = 0x0001;
inline constexpr DWORD LVS_EX_CHECKBOXES = 0x0004;
// The user reorders the columns by dragging their headers.
inline constexpr DWORD LVS_EX_HEADERDRAGDROP = 0x0010;
inline constexpr DWORD LVS_EX_FULLROWSELECT = 0x0020;

// Item fields and states.
inline constexpr UINT LVIF_TEXT = 0x0001;
inline constexpr UINT LVIF_IMAGE = 0x0002;
inline constexpr UINT LVIF_PARAM = 0x0004;
inline constexpr UINT LVIF_STATE = 0x0008;
inline constexpr UINT LVIS_FOCUSED = 0x0001;
inline constexpr UINT LVIS_SELECTED = 0x0002;
inline constexpr UINT LVIS_CUT = 0x0004;
inline constexpr UINT LVIS_DROPHILITED = 0x0008;
inline constexpr UINT LVIS_STATEIMAGEMASK = 0xF000;
inline constexpr UINT INDEXTOSTATEIMAGEMASK(UINT i) { return i << 12; }
// GetNextItem.
inline constexpr int LVNI_ALL = 0x0000;
inline constexpr int LVNI_FOCUSED = 0x0001;
inline constexpr int LVNI_SELECTED = 0x0002;
inline constexpr int LVNI_DROPHILITED = 0x0008;
inline constexpr int LVNI_ABOVE = 0x0100;
inline constexpr int LVNI_BELOW = 0x0200;
// Columns.
inline constexpr UINT LVCF_FMT = 0x0001;
inline constexpr UINT LVCF_WIDTH = 0x0002;
inline constexpr UINT LVCF_TEXT = 0x0004;
inline constexpr UINT LVCF_SUBITEM = 0x0008;
inline constexpr int LVCFMT_LEFT = 0;
inline constexpr int LVCFMT_RIGHT = 1;
inline constexpr int LVCFMT_CENTER = 2;
inline constexpr int LVSCW_AUTOSIZE = -1;
inline constexpr int LVSCW_AUTOSIZE_USEHEADER = -2;
// Image lists of SetImageList.
inline constexpr int LVSIL_NORMAL = 0;
inline constexpr int LVSIL_SMALL = 1;
inline constexpr int LVSIL_STATE = 2;
// GetItemRect.
inline constexpr int LVIR_BOUNDS = 0;
inline constexpr int LVIR_ICON = 1;
inline constexpr int LVIR_LABEL = 2;
// Hit tests.
inline constexpr UINT LVHT_NOWHERE = 0x0001;
inline constexpr UINT LVHT_ONITEMICON = 0x0002;
inline constexpr UINT LVHT_ONITEMLABEL = 0x0004;
inline constexpr UINT LVHT_ONITEMSTATEICON = 0x0008;
inline constexpr UINT LVHT_ONITEM = 0x000E;
inline constexpr UINT LVHT_ABOVE = 0x0008;
inline constexpr UINT LVHT_BELOW = 0x0010;
// FindItem.
inline constexpr UINT LVFI_PARAM = 0x0001;
inline constexpr UINT LVFI_STRING = 0x0002;
// Texts and images the parent gives on request (LVN_GETDISPINFO).
#define LPSTR_TEXTCALLBACK ((char *)(intptr_t)-1)
inline constexpr int I_IMAGECALLBACK = -1;
// SetItemCount of a virtual list.
inline constexpr DWORD LVSICF_NOINVALIDATEALL = 0x1;
inline constexpr DWORD LVSICF_NOSCROLL = 0x2;
// The owner-draw type of list view rows.
enum : UINT { ODT_LISTVIEW = 102 };

// Notification codes (negative numbers, as the system's).
enum : UINT {
  NM_CLICK = 0u - 2u,
  NM_DBLCLK = 0u - 3u,
  NM_RETURN = 0u - 4u,
  NM_RCLICK = 0u - 5u,
  NM_SETFOCUS = 0u - 7u,
  NM_KILLFOCUS = 0u - 8u,
  LVN_ITEMCHANGING = 0u - 100u,
  LVN_ITEMCHANGED = 0u - 101u,
  LVN_INSERTITEM = 0u - 102u,
  LVN_DELETEITEM = 0u - 103u,
  LVN_DELETEALLITEMS = 0u - 104u,
  LVN_COLUMNCLICK = 0u - 108u,
  LVN_BEGINDRAG = 0u - 109u,
  LVN_BEGINRDRAG = 0u - 111u,
  LVN_GETDISPINFO = 0u - 150u,
  LVN_KEYDOWN = 0u - 155u,
  LVN_BEGINLABELEDIT = 0u - 105u,
  LVN_ENDLABELEDIT = 0u - 106u,
};
// Arrange.
inline constexpr UINT LVA_DEFAULT = 0x0000;
inline constexpr UINT LVA_ALIGNLEFT = 0x0001;
inline constexpr UINT LVA_ALIGNTOP = 0x0002;
inline constexpr UINT LVA_SNAPTOGRID = 0x0005;

struct LVITEM {
  UINT mask;
  int iItem;
  int iSubItem;
  UINT state;
  UINT stateMask;
  char *pszText;
  int cchTextMax;
  int iImage;
  LPARAM lParam;
  int iIndent;
};
typedef LVITEM *LPLVITEM;

struct LVCOLUMN {
  UINT mask;
  int fmt;
  int cx;
  char *pszText;
  int cchTextMax;
  int iSubItem;
};

struct LVFINDINFO {
  UINT flags;
  const char *psz;
  LPARAM lParam;
};

struct LVHITTESTINFO {
  POINT pt;
  UINT flags;
  int iItem;
  int iSubItem;
};

// LVN_ITEMCHANGED, LVN_COLUMNCLICK (iSubItem), LVN_BEGINDRAG (ptAction),
// LVN_INSERTITEM, LVN_DELETEITEM.
struct NMLISTVIEW {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
};
typedef NMLISTVIEW *LPNMLISTVIEW;

// NM_CLICK, NM_DBLCLK, NM_RCLICK of a list.
struct NMITEMACTIVATE {
  NMHDR hdr;
  int iItem;
  int iSubItem;
  UINT uNewState;
  UINT uOldState;
  UINT uChanged;
  POINT ptAction;
  LPARAM lParam;
  UINT uKeyFlags;
};

// LVN_GETDISPINFO: the parent fills item (pszText has cchTextMax bytes).
// LVN_BEGINLABELEDIT (a non-zero answer refuses the edit) and
// LVN_ENDLABELEDIT (pszText the new text, null when the edit was cancelled).
struct NMLVDISPINFO {
  NMHDR hdr;
  LVITEM item;
};

struct NMLVKEYDOWN {
  NMHDR hdr;
  WORD wVKey;
  UINT flags;
};

typedef int (*PFNLVCOMPARE)(LPARAM item1, LPARAM item2, LPARAM data);

class CListCtrl : public CWnd {
public:
  // Makes the control as a child of parent; this object handles it.
  BOOL Create(DWORD style, const RECT &rect, CWnd *parent, UINT id);

  int InsertColumn(int column, const char *heading, int format = LVCFMT_LEFT, int width = -1, int subItem = -1);
  int InsertColumn(int column, const LVCOLUMN *info);
  BOOL DeleteColumn(int column);
  int GetColumnCount() const;
  BOOL SetColumnWidth(int column, int width);
  int GetColumnWidth(int column) const;
  BOOL GetColumn(int column, LVCOLUMN *info) const;
  // The columns' order on screen: order[i] is the column shown i-th from
  // the left (count columns; -1 all of them).
  BOOL GetColumnOrderArray(int *order, int count = -1) const;
  BOOL SetColumnOrderArray(int count, const int *order);

  int GetItemCount() const;
  // A virtual list's row count (the other lists ignore it).
  BOOL SetItemCount(int count);
  BOOL SetItemCountEx(int count, DWORD flags = LVSICF_NOINVALIDATEALL);
  int InsertItem(int item, const char *text);
  int InsertItem(int item, const char *text, int image);
  int InsertItem(const LVITEM *item);
  int InsertItem(UINT mask, int item, const char *text, UINT state, UINT stateMask, int image, LPARAM lParam);
  BOOL DeleteItem(int item);
  BOOL DeleteAllItems();

  BOOL SetItem(const LVITEM *item);
  BOOL GetItem(LVITEM *item) const;
  BOOL SetItemText(int item, int subItem, const char *text);
  CString GetItemText(int item, int subItem) const;
  BOOL SetItemData(int item, DWORD_PTR data);
  DWORD_PTR GetItemData(int item) const;
  BOOL SetItemState(int item, UINT state, UINT mask);
  UINT GetItemState(int item, UINT mask) const;
  BOOL SetCheck(int item, BOOL check = TRUE);
  BOOL GetCheck(int item) const;
  DWORD SetExtendedStyle(DWORD exStyle);
  DWORD GetExtendedStyle() const;

  // The next row after start (-1: from the top) with the flags' state, or -1.
  int GetNextItem(int start, int flags) const;
  UINT GetSelectedCount() const;
  POSITION GetFirstSelectedItemPosition() const;
  int GetNextSelectedItem(POSITION &pos) const;
  int FindItem(const LVFINDINFO *info, int start = -1) const;

  BOOL EnsureVisible(int item, BOOL partialOk);
  int GetTopIndex() const;
  int GetCountPerPage() const;
  BOOL Scroll(CSize size);
  BOOL GetItemRect(int item, LPRECT rect, UINT code) const;
  BOOL GetSubItemRect(int item, int subItem, int code, CRect &rect) const;
  int HitTest(LVHITTESTINFO *info) const;
  int HitTest(CPoint point, UINT *flags = nullptr) const;
  int SubItemHitTest(LVHITTESTINFO *info) const;
  BOOL RedrawItems(int first, int last);
  BOOL Update(int item);

  // Sorts the rows (not of a virtual list) by compare on their item data.
  BOOL SortItems(PFNLVCOMPARE compare, DWORD_PTR data);

  CImageList *SetImageList(CImageList *list, int which);
  CImageList *GetImageList(int which) const;
  // A drag image of the row (its icon and label); the caller deletes it.
  CImageList *CreateDragImage(int item, LPPOINT topLeft);
  // The string width the list's font gives text.
  int GetStringWidth(const char *text) const;

  // The icon views (LVS_ICON, LVS_SMALLICON): an item's place is its bounds'
  // top left in view coordinates (the client's top left is the origin);
  // items never placed sit on the grid in row order, and LVS_AUTOARRANGE
  // puts them back there after each change. LVS_LIST flows rows down columns.
  BOOL SetItemPosition(int item, POINT point);
  BOOL GetItemPosition(int item, LPPOINT point) const;
  BOOL GetOrigin(LPPOINT point) const;
  BOOL Arrange(UINT code);

  // Starts editing row item's label in place (LVS_EDITLABELS or not):
  // LVN_BEGINLABELEDIT, then an edit over the label; Enter or leaving the
  // edit ends it with the text, Escape cancels (LVN_ENDLABELEDIT). FALSE
  // when refused or the row is absent. The system's call returns the edit
  // control; nothing here needs it.
  BOOL EditLabel(int item);
};

// Tests and drivers: ends the label edit running in a list or tree as the
// user would (text typed and Enter; null: Escape). FALSE when none runs.
BOOL NxEndLabelEdit(CWnd *control, const char *text);
// Whether a label edit runs in the control, and its text.
BOOL NxLabelEditText(CWnd *control, CString *text);
