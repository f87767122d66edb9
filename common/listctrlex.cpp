/*
 * Wraps single list-view calls behind a null check on the list, filling the control's structures
 * from plain arguments. A row is built by setting column 0 first, which creates it, and then the
 * other columns at the index that call returned.
 */
#include "common/listctrlex.h"

#include <algorithm>
#include <cstring>

namespace {

// Room around a column title in its header.
constexpr int kColumnMargin = 15;

}  // namespace

int ListCtrlInsertColumn(CListCtrl *list, const char *title, int column, int subItem, UINT mask, int format)
{
  if (!list)
    return -1;
  if (!title)
    title = "";
  LVCOLUMN info{};
  info.mask = mask | LVCF_TEXT | LVCF_WIDTH;
  info.fmt = format;
  info.cx = list->GetStringWidth(title) + kColumnMargin;
  // The control's structure wants a writable pointer even though an insertion only reads the text.
  info.pszText = const_cast<char *>(title);
  if (mask & LVCF_SUBITEM)
    info.iSubItem = subItem == -1 ? column : subItem;
  return list->InsertColumn(column, &info);
}

int ListCtrlSetItemText(CListCtrl *list, int row, int column, const char *text, int image)
{
  if (!list)
    return -1;
  LVITEM item{};
  item.mask = LVIF_TEXT | (image != -1 ? LVIF_IMAGE : 0u);
  item.iItem = row;
  item.iSubItem = column;
  item.pszText = const_cast<char *>(text ? text : "");
  item.iImage = image;
  // The returned index, not row, must be used for the further columns, as a sorting list may place
  // the new item elsewhere.
  if (column == 0)
    return list->InsertItem(&item);
  return list->SetItem(&item);
}

BOOL ListCtrlGetSelectedText(CListCtrl *list, char *buffer, size_t size)
{
  if (!list)
    return FALSE;
  int count = list->GetItemCount();
  int selected = list->GetNextItem(-1, LVNI_SELECTED);
  // The rows before the selected one would only have passed through the
  // buffer: read the one that stays.
  int row = selected >= 0 ? selected : count - 1;
  // The size test also keeps size - 1 below from wrapping round at 0. With size 4, "hello" is cut
  // to "hel" and its terminator.
  if (row >= 0 && buffer && size > 0) {
    CString text = list->GetItemText(row, 0);
    size_t n = std::min(size - 1, size_t(text.GetLength()));
    std::memcpy(buffer, static_cast<const char *>(text), n);
    buffer[n] = '\0';
  }
  return selected >= 0 ? TRUE : FALSE;
}

int ListCtrlGetSelectedIndex(CListCtrl *list) { return list ? list->GetNextItem(-1, LVNI_SELECTED) : -1; }

BOOL ListCtrlSelectItem(CListCtrl *list, int row)
{
  if (!list)
    return FALSE;
  return list->SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

int ListCtrlFindText(CListCtrl *list, const char *text)
{
  if (!list)
    return -1;
  LVFINDINFO find{};
  find.flags = LVFI_STRING;
  find.psz = text ? text : "";
  return list->FindItem(&find, -1);
}
