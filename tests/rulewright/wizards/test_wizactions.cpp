// The wizard actions: which wizard an object's type and kind name, and a run
// on the real sheet: what it hands back to the object by how it ended.
#include <gtest/gtest.h>

#include <string>

#include "rules/editobject.h"
#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/wiznet.h"

namespace {

using WizardActions = WizardFixture;

TEST_F(WizardActions, FoundByTypeAndKindInTheNameTable)
{
  struct Case {
    const char *type, *kind;
    const CRuntimeClass *found;  // null: no wizard
    const char *symbol;
  } cases[] = {
      {"host", nullptr, RUNTIME_CLASS(CNxWizActMachine), "machine_wizard"},
      {"host", "hide", RUNTIME_CLASS(CNxWizActAdtrHide), "adtr_hide_wizard"},
      {"group", nullptr, RUNTIME_CLASS(CNxWizActServiceGroup), "group_wizard"},  // named in capitals
      {"group", "networks", RUNTIME_CLASS(CNxWizActNetworkGroup), "network_group_wizard"},
      {"group", "old", nullptr, nullptr},    // "group_wizard" is no wizard's name
      {"router", nullptr, nullptr, nullptr},  // an entry without the kind
      {"domain", nullptr, nullptr, nullptr},  // no entry
      {"time", "days", RUNTIME_CLASS(CNxWizActTimeWeekdaysObj), "time_weekdays_wizard"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(std::string(k.type) + "/" + (k.kind ? k.kind : "default"));
    CNxObject target;
    target.AttachSet(ParseSet(std::string("(obj :type (") + k.type + "))"));
    std::unique_ptr<CNxWizardActionGen> action(CreateWizardAction(target.GetSet(), &target, k.kind));
    ASSERT_EQ(k.found != nullptr, action != nullptr);
    if (!action) continue;
    EXPECT_EQ(k.found, action->GetRuntimeClass());
    EXPECT_STREQ(k.symbol, action->GetSymbolInfo()->GetTypeName());
    EXPECT_EQ(target.GetSet(), action->GetSet());
  }
}

// A group's type does not say what it groups: without a kind, a group
// among the network objects gets the wizard that ticks networks, one among
// the services the service-group wizard; a kind named by the starter wins.
TEST_F(WizardActions, AGroupsWizardFollowsWhatItGroups)
{
  struct Case {
    int category;
    const char *kind;
    const CRuntimeClass *found;
  } cases[] = {
      {NXCAT_NETOBJ, nullptr, RUNTIME_CLASS(CNxWizActNetworkGroup)},
      {NXCAT_SERVOBJ, nullptr, RUNTIME_CLASS(CNxWizActServiceGroup)},
      {NXCAT_NETOBJ, "default", RUNTIME_CLASS(CNxWizActServiceGroup)},
  };
  int n = 0;
  for (const Case &k : cases) {
    std::string name = "grp" + std::to_string(n++);
    SCOPED_TRACE(name);
    CNxObject *group = WizardObject("(" + name + " :type (group))", k.category);
    auto action = Action(group, k.kind);
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(k.found, action->GetRuntimeClass());
  }
}

// The network wizard on a network with its home page, run as the object
// manager runs it.
class NetworkWizardRun : public WizardActions {
protected:
  CNxObject *net = nullptr;
  void SetUp() override
  {
    WizardActions::SetUp();
    net = WizardObject("(branch :type (network) :color (blue) :ipaddr (10.9.0.0) :netmask (255.255.0.0))");
  }
};

TEST_F(NetworkWizardRun, ResultByHowTheSheetEnded)
{
  struct Case {
    const char *what;
    const char *name;   // typed on the home page
    int end;            // how the sheet ends
    bool chained;
    int result, back;   // back: -1 not given
    const char *nameAfter, *addressAfter;
  } cases[] = {
      {"renamed", "branch2", ID_WIZFINISH, false, 0, -1, "branch2", "10.8.0.0"},
      {"unchanged name", "branch", ID_WIZFINISH, false, 1, -1, "branch", "10.8.0.0"},
      {"cancelled", "branch2", IDCANCEL, false, 2, -1, "branch", "10.9.0.0"},
      {"back out of a chained run", "branch2", ID_WIZBACK, true, 0, 1, "branch2", "10.8.0.0"},
      {"finished in a chain", "branch", ID_WIZFINISH, true, 1, 0, "branch", "10.8.0.0"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.what);
    net->AssignSet(nxset_addref(ParseSet(
        "(branch :type (wizard_network) :color (blue) :ipaddr (10.9.0.0) :netmask (255.255.0.0))")));
    auto action = Action(net);
    ASSERT_NE(action, nullptr);
    NxDialogScript script;
    script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
      EXPECT_EQ(0, d.Sheet()->GetActiveIndex());
      d.Type(IDC_WIZ_NAME, k.name);
      d.Next();
      d.Type(IDC_WIZ_NET_ADDRESS, "10.8.0.0");
      if (k.end == ID_WIZFINISH) {
        d.Finish();
      } else if (k.end == ID_WIZBACK) {
        d.Back();
        d.Back();
      } else {
        d.Next();  // saved into the run's copy, which Cancel drops
        d.Click(IDCANCEL);
      }
    });
    int back = 0;
    EXPECT_EQ(k.result, action->RunWizard(k.chained ? &back : nullptr, 1));
    EXPECT_EQ(0u, script.Remaining());
    if (k.back >= 0) {
      EXPECT_EQ(k.back, back);
    }
    EXPECT_STREQ(k.nameAfter, net->GetName());
    // Back hands over what had been saved when the page was left forward.
    EXPECT_STREQ(k.end == ID_WIZBACK ? "10.9.0.0" : k.addressAfter, Attr(net->GetSet(), "ipaddr"));
  }
}

struct EditedNetwork : CNxObject {
  int edits = 0;
  int Edit() override { return ++edits, 4; }
};

TEST_F(NetworkWizardRun, DirectEditingOpensTheObjectsOwnSheet)
{
  EditedNetwork object;
  object.AttachSet(ParseSet("(branch :type (network) :ipaddr (10.9.0.0) :netmask (255.255.0.0))"));
  std::unique_ptr<CNxWizardActionGen> action(CreateWizardAction(object.GetSet(), &object, nullptr));
  ASSERT_NE(action, nullptr);
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    d.Type(IDC_WIZ_NAME, "typed");
    d.Click(IDC_WIZ_DIRECT_EDIT);
    d.Finish();
  });
  EXPECT_EQ(4, action->RunWizard(nullptr, 1));
  EXPECT_EQ(1, object.edits);
  EXPECT_STREQ("branch", object.GetName()) << "the wizard's copy is dropped";
}

TEST_F(NetworkWizardRun, EditingRoutineInWizardModeRunsWithoutHomePage)
{
  net->UnmarkWizard();
  net->ClearFlags(NXOBJ_WIZARD);
  store.GetCategory(NXCAT_NETOBJ)->Remove(net, nullptr);
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    EXPECT_EQ(1, d.Sheet()->GetPageCount());
    EXPECT_TRUE(d.Enabled(IDC_WIZ_NAME)) << "no home page: the name is typed here";
    d.Type(IDC_WIZ_NET_ADDRESS, "10.7.0.0");
    d.Finish();
  });
  int result = -1;
  EditObject(net, nullptr, &result, 1);
  EXPECT_EQ(1, result);
  EXPECT_STREQ("10.7.0.0", Attr(net->GetSet(), "ipaddr"));
  store.GetCategory(NXCAT_NETOBJ)->Add(net, nullptr);
}

TEST_F(NetworkWizardRun, RunObjectWizardCancelPutsTheObjectBack)
{
  NxSet *table = store.GetCategory(NXCAT_NETOBJ)->GetTable();
  ASSERT_NE(table, nullptr);
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    EXPECT_EQ(CString("&Next>"), d.Text(ID_WIZFINISH));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(2, RunObjectWizard(net, "&Next>", nullptr, nullptr, nullptr, nullptr, 0, 1));
  // As it was: filed, in its table, still to be described.
  EXPECT_EQ(net, store.GetCategory(NXCAT_NETOBJ)->Lookup("branch"));
  EXPECT_GE(FindAttrIndex(table, "", "branch"), 0);
  EXPECT_TRUE(net->GetFlags() & NXOBJ_WIZARD);
  EXPECT_STREQ("wizard_network", Attr(net->GetSet(), "type"));
}

}  // namespace
