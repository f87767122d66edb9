// The Add Object dialog's list, and any dialog's list box, as the user reads
// them, for tests that drive the dialog.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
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

// Clicks the row of a dialog's list box that shows name, as a person picks
// it; the test fails when no row shows it.
inline void ClickListBoxName(NxDialogDriver &d, int id, const char *name)
{
  auto *list = dynamic_cast<CListBox *>(d.Item(id));
  int at = list ? list->FindStringExact(-1, name) : -1;
  ASSERT_GE(at, 0) << name;
  NxUiDriver(d.Window()).ClickRow(id, at);
}

// In a manager (the Add Object dialog a Manage command opens): name picked
// in its list and one of its buttons pressed; the manager is closed after
// whatever that opens.
inline void PickInManager(const char *name, UINT press, NxDialogScript &script)
{
  script.Expect(IDD_ADD_OBJECT, [name, press](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ClickListBoxName(d, IDC_ADDOBJ_LIST, name);
    ui.Click(press);
    ui.Click(IDOK);
  });
}

// The names the list shows, top to bottom.
inline std::vector<std::string> AddObjectListed(NxDialogDriver &d) { return ListBoxTexts(d, IDC_ADDOBJ_LIST); }
