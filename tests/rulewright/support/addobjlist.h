// The Add Object dialog's list, and any dialog's list box, as the user reads
// them, for tests that drive the dialog.
#pragma once

#include <string>
#include <vector>

#include "platform/test/dialogscript.h"
#include "rules/addobjdlg.h"

// The texts a dialog's list box shows, top to bottom (none when the dialog
// has no list box of that id).
inline std::vector<std::string> ListBoxTexts(NxDialogDriver &d, int id)
{
  std::vector<std::string> texts;
  auto *list = dynamic_cast<CListBox *>(d.Item(id));
  for (int i = 0; list && i < list->GetCount(); ++i) {
    CString text;
    list->GetText(i, text);
    texts.push_back(text.GetString());
  }
  return texts;
}

// The names the list shows, top to bottom.
inline std::vector<std::string> AddObjectListed(NxDialogDriver &d) { return ListBoxTexts(d, IDC_ADDOBJ_LIST); }
