// The column of a bandwidth or compression grid that shows the interface
// targets a rule installs on: the one a person double-clicks to reach a
// target's machine.
#pragma once

#include "bandwidth/ifinstallcolumn.h"
#include "rules/rulesview.h"

// Its index, or -1 when the grid has none.
inline int InstallOnColumnOf(CNxRulesView *grid)
{
  for (int c = 0; grid && c < grid->GetColumnCount(); ++c)
    if (dynamic_cast<CInterfaceInstallOnColumn *>(grid->GetColumn(c)))
      return c;
  return -1;
}
