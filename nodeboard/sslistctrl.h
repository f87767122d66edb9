// The module list of the details mode: an owner-drawn report list whose
// cells are texts or icons of the module table's icon table ("#<index>"), and
// "$" separator columns. It tells its parent after drawing rows to repaint
// the group header strip or to lay the controls out again, and reports
// double-clicks and Enter as an item to open. Of each of the first two
// messages at most one waits in the queue: a repaint of many rows asks once.
#pragma once

#include <vector>

#include "common/printstrips.h"
#include "nodeboard/sshandlers.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/listctrl.h"

// The list, the header strip and the view talk with these messages.
enum : UINT {
  WM_REDRAW_UP_HEADER = WM_USER + 0x310,
  WM_RESIZE_CONTROLS = WM_USER + 0x311,
  WM_ITEM_DBLCLICKED = WM_USER + 0x312,
};

class CSsStatusListCtrl : public CListCtrl {
public:
  CSsStatusListCtrl() = default;

  void SetColumnCount(int n) { m_columnCount = n; }
  int ColumnCount() const { return m_columnCount; }
  void SetIconTable(CSsIconTable *table) { m_icons = table; }
  int SelectedRow() const { return m_selectedRow; }
  // Whether rows are painted (the program is connected); the view sets it.
  void SetConnected(bool connected) { m_connected = connected; }
  // The horizontal offset of the columns (0 or negative when scrolled).
  int HorizontalOrigin() const;
  // The parent took WM_REDRAW_UP_HEADER or WM_RESIZE_CONTROLS: the next
  // drawn row may ask again.
  void MessageTaken(UINT message);

  void DrawItem(LPDRAWITEMSTRUCT dis) override;
  // One row into rowRect of dc (its first column at rowRect's left): the
  // owner drawing's work, and a printed page's. With a printed strip, only
  // the columns it shows, the first column repeated at its left.
  void DrawRow(CDC *dc, int row, const CRect &rowRect, bool selected, const NxPrintStrip *printed = nullptr);
  // The column titles across strip, from its left (a printed page's header).
  void DrawHeading(CDC *dc, const CRect &strip, const NxPrintStrip *printed = nullptr);
  // The columns' widths, in order.
  std::vector<int> ColumnWidths();
  void OnHScroll(UINT code, UINT pos, CWnd *scrollBar) override;
  void OnLButtonDblClk(UINT flags, CPoint point) override;
  void OnKeyDown(UINT key, UINT repeat, UINT flags) override;

private:
  // A column drawn and where its left edge goes, in the order drawn: every
  // column from origin, or a printed strip's columns and then its repeated
  // first column, over whatever a cut column left under it.
  struct Placed {
    int column;
    int left;
    bool repeated;
  };
  std::vector<Placed> placedColumns(int count, int origin, const NxPrintStrip *printed);
  void drawCell(CDC *dc, int row, int column, const RECT &rowRect, int left);
  // Draws the row's state image at the start of cell; the width it takes (0: none).
  int drawRowImage(CDC *dc, int row, const CRect &cell);
  void postOnce(UINT message);
  int m_columnCount = 0;
  int m_selectedRow = -1;
  CSsIconTable *m_icons = nullptr;
  bool m_connected = true;
  bool m_headerPosted = false, m_layoutPosted = false;
};
