// The anti-spoofing wizard: one page per interface, the answer in the
// interface's `netaccess`, and the group of the networks behind an
// interface made (or reused) through the nested network-group wizard.
#include <gtest/gtest.h>

#include <string>

#include "platform/test/uidriver.h"
#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/res/rwwizres.h"

namespace {

// Starts from a gateway with two interfaces, walks the anti-spoofing wizard over it through a
// dialog script, and reads the answers back from the store. A test queues one step per dialog it
// expects, in the order the dialogs open, and then calls Run, which also checks that no step is
// left over. Choosing Specific and moving on opens a second wizard inside the first, so the nested
// step runs while the outer one is still inside its Next or Finish. The results show in the
// interface sets and in the network objects category.
class AntispoofWizard : public WizardFixture {
protected:
  CNxObject *gw = nullptr;
  std::string menuBefore;
  void SetUp() override
  {
    WizardFixture::SetUp();
    NxSet *setup = store.GetSetupSet();
    setup->Set(NxAtom("ifmenu"), ParseSet("(ifmenu :menu (true) : (Others) : (\"This Net\") : (__Specific__ "
                                          ":include (x)) : (\"Others + ...\" :menu (true)))"));
    setup->Set(NxAtom("iflogmenu"), ParseSet("(iflogmenu : (none) : (spoof :type (alert)))"));
    setup->Find(NxAtom("wizard_data"))->Find(NxAtom("group"))->Set(NxAtom("networks"),
                                                                   ParseSet("(network_group_wizard)"));
    // Taken after the menus above are put in place, so that TearDown compares against this
    // fixture's own menu and catches a run that writes to it.
    menuBefore = SetText(setup->Find(NxAtom("ifmenu")));
    gw = WizardObject("(edge :type (gateway) :color (red) :as_include_group (true)"
                      " :if-0 (\"\" :officialname (eth0) :ipaddr (192.0.2.1))"
                      " :if-1 (\"\" :officialname (eth1) :ipaddr (10.0.0.1)))");
  }
  void TearDown() override
  {
    EXPECT_EQ(menuBefore, SetText(store.GetSetupSet()->Find(NxAtom("ifmenu")))) << "the setup is not edited";
    WizardFixture::TearDown();
  }
  // The script must be filled before the call, since the dialogs open and close inside RunWizard.
  // In these tests the result is 1 for a finished run, 2 for a cancelled one, and -1 when there is
  // no action to run.
  int Run(NxDialogScript &script, int *back = nullptr, int home = 0)
  {
    auto action = Action(gw, "antispoof");
    EXPECT_NE(action, nullptr);
    if (!action) return -1;
    action->m_withHomePage = home;
    int result = action->RunWizard(back, 1);
    EXPECT_EQ(0u, script.Remaining());
    return result;
  }
  // Looked up anew on each call, so it follows the gateway's current set; any index but 0 gives
  // if-1.
  NxSet *Face(int i) { return gw->GetSet()->Find(NxAtom(i ? "if-1" : "if-0")); }
  CNxObject *Group(const char *name = "NetsBehind10.0.0.1") { return store.GetCategory(NXCAT_NETOBJ)->Lookup(name); }
  // The nested group wizard: its home page, then lan ticked (or Cancel).
  static NxDialogScript::Step Nested(bool finish)
  {
    // The flag is captured by value because the step runs long after Nested has returned.
    return [finish](NxDialogDriver &d) {
      if (!finish) {
        d.Click(IDCANCEL);
        return;
      }
      d.Next();
      EXPECT_EQ(CString("To Gateway"), d.Text(ID_WIZFINISH));
      auto *list = dynamic_cast<CCheckListBox *>(d.Item(IDC_WIZ_NETGROUP_LIST));
      ASSERT_NE(list, nullptr);
      ASSERT_EQ(1, list->GetCount()) << "networks only";
      list->SetCheck(0, 1);
      d.Finish();
    };
  }
};

TEST_F(AntispoofWizard, AnswersGoIntoTheInterfacesAndANewGroupIsMade)
{
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    EXPECT_EQ(2, d.Sheet()->GetPageCount());
    EXPECT_EQ(CString("192.0.2.1 (eth0)"), d.Text(IDC_WIZ_AS_INTERFACE));
    EXPECT_EQ(1, d.Check(IDC_WIZ_AS_THISNET)) << "no answer yet";
    d.Click(IDC_WIZ_AS_OTHERS);
    d.Next();
    EXPECT_EQ(CString("10.0.0.1 (eth1)"), d.Text(IDC_WIZ_AS_INTERFACE));
    d.Click(IDC_WIZ_AS_SPECIFIC);
    d.Finish();
  });
  // Queued second, yet it runs inside the Finish of the step above, which opens the group wizard
  // for eth1.
  script.Expect("Machine Wizard", Nested(true));
  EXPECT_EQ(1, Run(script));
  EXPECT_STREQ("Others", Face(0)->Find(NxAtom("netaccess"))->Name().Text());
  // No step touches the log choice, so spoof is what the page stores by itself.
  EXPECT_STREQ("spoof", Face(0)->Find(NxAtom("netaccesslog"))->Name().Text());
  EXPECT_STREQ("NetsBehind10.0.0.1", GetRefName(Face(1), NxAtom("netaccess")));
  CNxObject *group = Group();
  ASSERT_NE(group, nullptr);
  EXPECT_FALSE(group->GetFlags() & NXOBJ_WIZARD);
  EXPECT_STREQ("group", Attr(group->GetSet(), "type"));
  EXPECT_STREQ("red", Attr(group->GetSet(), "color"));
  EXPECT_EQ((std::vector<std::string>{"lan"}), Elements(group->GetSet()));
}

// The nested wizard's home page offers the group a name; the person types
// another over it: the interface names the group by the name it was made
// under, never by the name the page offered.
TEST_F(AntispoofWizard, TheInterfaceNamesTheGroupByTheNameTypedForIt)
{
  NxDialogScript script;
  script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
    // The first interface keeps the answer its page opened with; only the second asks for a group.
    d.Next();
    NxUiDriver(d.Window()).Click(IDC_WIZ_AS_SPECIFIC);
    d.Finish();
  });
  script.Expect("Machine Wizard", [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    EXPECT_EQ(CString("NetsBehind10.0.0.1"), d.Text(IDC_WIZ_NAME)) << "the name the page offers";
    // Ctrl+A selects the offered name, so that the typing replaces it and is not added to it.
    ui.KeyIn(IDC_WIZ_NAME, 'A', MK_CONTROL);
    ui.Type("branch-lans");
    EXPECT_EQ(CString("branch-lans"), d.Text(IDC_WIZ_NAME));
    d.Next();
    auto *list = dynamic_cast<CCheckListBox *>(d.Item(IDC_WIZ_NETGROUP_LIST));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(1, list->GetCount());
    d.ClickItem(IDC_WIZ_NETGROUP_LIST, 0, 4);  // its check column
    EXPECT_EQ(1, list->GetCheck(0));
    d.Finish();
  });
  EXPECT_EQ(1, Run(script));
  EXPECT_EQ(nullptr, Group()) << "nothing holds the name the page offered";
  CNxObject *group = Group("branch-lans");
  ASSERT_NE(group, nullptr);
  EXPECT_EQ((std::vector<std::string>{"lan"}), Elements(group->GetSet()));
  EXPECT_STREQ("branch-lans", GetRefName(Face(1), NxAtom("netaccess")));
}

TEST_F(AntispoofWizard, AStoredGroupOutlivesCancelAndBackAMadeOneGoesOnBack)
{
  // The first case has the group in the store before the run, the second lets the wizard make it;
  // only the made one may be gone after Back.
  struct Case {
    bool stored;
    bool groupAfter;
  } cases[] = {{true, true}, {false, false}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.stored ? "stored group" : "new group");
    if (k.stored) WizardObject("(NetsBehind192.0.2.1 :type (group) :querywizard (\"type = 'network'\") : (lan))",
                               NXCAT_NETOBJ, false);
    NxDialogScript script;
    script.Expect("Machine Wizard", [&](NxDialogDriver &d) {
      d.Click(IDC_WIZ_AS_SPECIFIC);
      d.Next();  // the nested wizard cancelled: the page stays
      EXPECT_EQ(0, d.Sheet()->GetActiveIndex());
      // Cancelling the nested wizard must neither leave a new group behind nor remove a stored
      // one.
      EXPECT_EQ(k.stored, Group("NetsBehind192.0.2.1") != nullptr);
      d.Next();  // now finished: on to the next interface
      EXPECT_EQ(1, d.Sheet()->GetActiveIndex());
      EXPECT_NE(nullptr, Group("NetsBehind192.0.2.1"));
      // The first Back goes from page 1 to page 0, the second leaves the wizard, which sets `back`
      // to 1.
      d.Back();
      d.Back();  // chained: the run ends by Back, 320 still chosen
    });
    // The outer step calls Next twice on the first page: the first call meets this Cancel, the
    // second the finished wizard below.
    script.Expect("Machine Wizard", Nested(false));
    script.Expect("Machine Wizard", Nested(true));
    int back = 0;
    Run(script, &back);
    EXPECT_EQ(1, back);
    EXPECT_EQ(k.groupAfter, Group("NetsBehind192.0.2.1") != nullptr);
    if (CNxObject *group = Group("NetsBehind192.0.2.1")) {
      EXPECT_FALSE(group->GetFlags() & NXOBJ_WIZARD) << "a group of the administrator's is never marked";
      // Without this the stored group would still be there for the second case, which must start
      // with none.
      store.GetCategory(NXCAT_NETOBJ)->Remove(group, nullptr);
      delete group;
    }
  }
}

TEST_F(AntispoofWizard, WithoutInterfacesOnlyTheHomePageAndPastFifteenANote)
{
  gw->AssignSet(nxset_addref(ParseSet("(edge :type (wizard_gateway))")));
  {
    // An empty script: without a home page and without interfaces the run ends with 1 and opens no
    // dialog.
    NxDialogScript script;
    EXPECT_EQ(1, Run(script)) << "nothing to show";
  }
  {
    NxDialogScript script;
    script.Expect("Machine Wizard", [](NxDialogDriver &d) {
      EXPECT_EQ(1, d.Sheet()->GetPageCount());
      d.Finish();
    });
    gw->MarkAsWizard();
    EXPECT_EQ(1, Run(script, nullptr, 1));
  }
  std::string text = "(edge :type (wizard_gateway)";
  for (int i = 0; i < 17; ++i)
    text += " :if-" + std::to_string(i) + " (\"\" :officialname (e" + std::to_string(i) + ") :ipaddr (10.9.0." +
            std::to_string(i + 1) + "))";
  gw->AssignSet(nxset_addref(ParseSet(text + ")")));
  // Queued ahead because the note comes up during the run.
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect("Machine Wizard", [](NxDialogDriver &d) {
    EXPECT_EQ(NX_WIZARD_MAX_PAGES, d.Sheet()->GetPageCount());
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(2, Run(script));
  ASSERT_EQ(1u, boxes.Shown().size());
  // With a start position of 0, rfind can match only at the very beginning, so 0 means the text
  // starts with these words.
  EXPECT_EQ(0u, boxes.Shown()[0].text.rfind("Only the first 15 interfaces", 0));
}

}  // namespace
