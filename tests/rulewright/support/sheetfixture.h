// The fixture store with the editor's resources and the network-object
// editors installed and every permission granted, for tests that open the
// object sheets through an object's Edit.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/nxprop.h"
#include "netobj/netobjeditors.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/support/rulefixture.h"

class NetObjSheetFixture : public RuleStoreTest {
protected:
  using Row = std::vector<std::string>;

  void SetUp() override
  {
    RuleStoreTest::SetUp();
    NxQtEnsureApplication();
    RwInstallResources();
    RwRegisterNetObjEditors();
    store.SetPermissions(0xFFFFFFFF);
  }
  // Gives a stored object the attributes of a set text in place of its own.
  void Replace(const char *name, const std::string &text)
  {
    NxSet *set = ParseSet(text);
    ASSERT_NE(set, nullptr) << text;
    Net(name)->AssignSet(nxset_addref(set));
  }
  // Edits as the rule cells do: the object leaves its category meanwhile.
  // `step` answers the sheet of that caption, `more` scripts what it opens.
  int EditObject(CNxObject *object, const std::string &caption, std::function<void(NxDialogDriver &)> step,
                 std::function<void(NxDialogScript &)> more = nullptr)
  {
    NxDialogScript script;
    script.Expect(caption, step);
    if (more)
      more(script);
    CNxObjectCategory *category = object->GetCategory();
    if (category)
      category->Remove(object, nullptr);
    int result = object->Edit();
    if (category)
      category->Add(object, nullptr);
    return result;
  }
  static NxSet *SheetSet(NxDialogDriver &d) { return static_cast<CNxPropertySheet *>(d.Sheet())->set; }
  static Row Tabs(NxDialogDriver &d)
  {
    Row tabs;
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      tabs.push_back(d.Sheet()->GetPage(i)->GetCaption().GetString());
    return tabs;
  }
};
