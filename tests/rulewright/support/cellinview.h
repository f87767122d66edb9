// A cell of a rule grid scrolled into view as a person scrolls to it, so
// that a click at its middle lands on the cell.
#pragma once

#include "platform/test/uidriver.h"
#include "rules/rulesview.h"

// The grid scrolled to put row's cell of column near its top left; cell
// is then where that cell stands in the grid's window. False when the grid
// draws no such cell (nothing scrolled).
inline bool ScrollCellIntoView(CNxRulesView *grid, int row, int column, CRect &cell)
{
  cell = grid->GetCellRect(row, column);
  if (cell.IsRectEmpty())
    return false;
  grid->ScrollToPosition(CPoint(cell.left > 20 ? cell.left - 20 : 0, cell.top > 20 ? cell.top - 20 : 0));
  NxUiDriver::Settle();
  const CPoint scrolled = grid->GetScrollPosition();
  cell.OffsetRect(-scrolled.x, -scrolled.y);
  return true;
}
