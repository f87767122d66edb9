// The Add Object dialog's list as the user reads it, for tests that drive
// the dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/test/dialogscript.h"
#include "rules/addobjdlg.h"

// The names the list shows, top to bottom.
inline std::vector<std::string> AddObjectListed(NxDialogDriver &d)
{
  auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
  std::vector<std::string> names;
  for (int i = 0; i < list->GetCount(); ++i) {
    CString text;
    list->GetText(i, text);
    names.push_back(text.GetString());
  }
  return names;
}
