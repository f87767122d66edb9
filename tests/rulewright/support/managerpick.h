// Opens an object's editor the way a person does from the Manage menu: the
// manager's dialog, the object picked in its list, Edit, and after the
// editor closes, Close.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"

enum : UINT { kManageNetworkObjects = 32816, kManageServices = 32817, kManageResources = 32840 };

// step answers the editor of that caption (a sheet or a dialog); more
// scripts the windows the editor opens in turn. False when the manager did
// not run or lacked the object.
inline bool EditThroughManager(NxFrameDriver &frame, UINT manager, const char *name, const std::string &caption,
                               std::function<void(NxDialogDriver &)> step,
                               std::function<void(NxDialogScript &)> more = nullptr)
{
  bool listed = false;
  NxDialogScript script;
  script.Expect(130, [&](NxDialogDriver &d) {
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
    int at = list ? list->FindStringExact(-1, name) : -1;
    listed = at >= 0;
    if (listed) {
      d.Select(IDC_ADDOBJ_LIST, at);
      d.Click(IDC_ADDOBJ_EDIT);
    }
    d.Click(IDOK);
  });
  script.Expect(caption, step);
  if (more)
    more(script);
  bool ran = frame.Command(manager);
  EXPECT_TRUE(listed) << name;
  EXPECT_EQ(script.Remaining(), 0u) << "the editor did not open";
  return ran && listed;
}

// In an object's editor: its name field (id) typed over with name, as a
// person selects all and types, the field then reading it; OK.
inline void TypeNameOverAndOk(NxDialogDriver &d, int id, const char *name)
{
  NxUiDriver ui(d.Window());
  ui.KeyIn(id, 'A', MK_CONTROL);
  ui.Type(name);
  EXPECT_EQ(d.Text(id), name);
  ui.Click(IDOK);
}

// Picks the tab of a sheet by its caption, as a person clicks it.
inline void PickSheetTab(NxDialogDriver &d, const char *tab)
{
  CPropertySheet *sheet = d.Sheet();
  ASSERT_NE(sheet, nullptr);
  for (int i = 0; i < sheet->GetPageCount(); ++i)
    if (sheet->GetPage(i)->GetCaption() == tab) {
      d.SelectTab(i);
      return;
    }
  FAIL() << "no tab " << tab;
}
