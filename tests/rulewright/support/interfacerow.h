// The Interfaces tab of a gateway's or host's sheet, as the tests read it.
#pragma once

#include "netobj/res/rwhostres.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/propsheet.h"
#include "platform/test/dialogscript.h"

// The row of the active page's Interfaces list that shows name, -1 when none.
inline int InterfaceRow(NxDialogDriver &d, const char *name)
{
  auto *list = dynamic_cast<CListCtrl *>(d.Sheet()->GetActivePage()->GetDlgItem(IDC_IFTAB_LIST));
  for (int row = 0; list && row < list->GetItemCount(); ++row)
    if (list->GetItemText(row, 0) == name)
      return row;
  return -1;
}
