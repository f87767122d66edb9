// The titles of the editor's main tabs, as the tab control shows them.
#pragma once

#include <string>
#include <vector>

#include "platform/qt/controls.h"
#include "shell/maintabview.h"

inline std::vector<std::string> MainTabTitles()
{
  std::vector<std::string> titles;
  CTabCtrl &tabs = GetMainTabView()->GetTabCtrl();
  for (int i = 0; i < tabs.GetItemCount(); ++i) {
    char text[128] = "";
    TCITEM item{};
    item.mask = TCIF_TEXT;
    item.pszText = text;
    item.cchTextMax = sizeof text;
    if (!tabs.GetItem(i, &item))
      text[0] = '\0';
    titles.push_back(text);
  }
  return titles;
}

// The place of the main tab that shows the given kind of view, or -1.
inline int MainTabOfKind(int kind)
{
  auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
  for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
    if (tabs->KindOfView(tabs->GetViewAt(i)) == kind)
      return i;
  return -1;
}
