// Small helpers for the dialogs' plain report-style list views: a column sized
// to its title, a row filled column by column, the selected row and a row
// found by its text.
#pragma once

#include <cstddef>

#include "platform/qt/listctrl.h"

// Inserts a column at column, as wide as title in the list's font plus 15
// pixels. subItem -1 means the column's own index; it is applied only when
// mask holds LVCF_SUBITEM. The title and width are always set. Returns the
// control's answer (the new column's index, or -1).
int ListCtrlInsertColumn(CListCtrl *list, const char *title, int column, int subItem, UINT mask, int format);

// Column 0 inserts a new row at row with text (and the image unless it is -1)
// and returns the row's real index; another column sets that column's text
// (and image) of the existing row and returns the control's answer.
int ListCtrlSetItemText(CListCtrl *list, int row, int column, const char *text, int image = -1);

// Copies the first selected row's column-0 text into buffer (cut to size - 1
// bytes and always terminated): TRUE. Without a selected row, FALSE and the
// buffer holds the last row's text (untouched when the list is empty).
BOOL ListCtrlGetSelectedText(CListCtrl *list, char *buffer, size_t size);

// The first selected row, -1 when none.
int ListCtrlGetSelectedIndex(CListCtrl *list);

// Gives row the selected and focused states; the control's answer.
BOOL ListCtrlSelectItem(CListCtrl *list, int row);

// The first row whose text equals text (the control's string search from the
// top), -1 when none.
int ListCtrlFindText(CListCtrl *list, const char *text);
