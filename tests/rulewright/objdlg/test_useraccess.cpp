// User Access: a rule's user-access entries, read from a rule base as the
// rules document reads them, edited through the entry's Edit: the group and
// location chosen, refused pairs, the Edit buttons and what they save.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/nxgroupobj.h"
#include "common/nxusrobj.h"
#include "netobj/res/rwnetobjres.h"
#include "objdlg/useraccess.h"
#include "rules/model/rulebase.h"
#include "tests/rulewright/objdlg/userfixture.h"

namespace {

// Loads a rule base with one rule whose source cell holds two entries: 0 is sales without a
// location, 1 is ops at lan. The tests open an entry's own Edit, act in the dialog through the
// script, and compare the entry, the store objects and the saved rule text.
class UserAccessTest : public UserSheetFixture {
protected:
  void SetUp() override
  {
    UserSheetFixture::SetUp();
    // Objects a user may not connect from.
    Make(RUNTIME_CLASS(CNxObject), "(corp.example :type (domain))", NXCAT_NETOBJ);
    Make(RUNTIME_CLASS(CNxObject), "(web-farm :type (logical))", NXCAT_NETOBJ);
    // An entry's name is group@location. Any after the sign stands for no restriction, so entry 0
    // has a null location, while entry 1 binds to the store's lan object.
    base = Load(
        "(policy :rule (:src (: (\"sales@Any\" :type (usrgroup) :at (Any) :color (black))"
        "                     : (\"ops@lan\" :type (usrgroup) :at (lan) :color (black)))"
        "   :dst (: (Any)) :services (: (Any)) :action (: (accept)) :track (: (Short))"
        "   :install (: (All)) :time (: (Any))))");
    // Borrowed from the rule base, so it is valid only until base is reset.
    cell = base->GetSecurityTab()->GetRule(0)->GetCell(NXRULE_SRC);
    // The tests index entries 0 and 1 without checking. A fatal failure in SetUp makes gtest skip
    // the test body.
    ASSERT_EQ(cell->GetCount(), 2);
  }
  void TearDown() override
  {
    // The entries point at groups and network objects of the store, so the rule base goes before
    // the base fixture is torn down.
    base.reset();
    UserSheetFixture::TearDown();
  }
  // Null if the entry at this index is of another class.
  CNxUserSourceObj *Entry(int i) { return DYNAMIC_DOWNCAST(CNxUserSourceObj, cell->GetAt(i)); }
  CNxUserGroupObj *UserGroup(const char *name)
  {
    return DYNAMIC_DOWNCAST(CNxUserGroupObj, store.GetCategory(NXCAT_USERS)->Lookup(name));
  }
  // Runs the entry's Edit as the rule grid does.
  int EditAccess(CNxObject *entry, std::function<void(NxDialogDriver &)> step,
                 std::function<void(NxDialogScript &)> more = nullptr)
  {
    // The script lives until Edit returns, since the steps run inside that call. Dialogs opened
    // from User Access need their own expectation, which the caller adds through more. In these
    // tests 0 reports a change and 2 a cancel that changed nothing.
    NxDialogScript script;
    script.Expect("User Access", step);
    if (more)
      more(script);
    return entry->Edit();
  }
  // Rows are found by name because positions shift with the content: "All Users" is last in one
  // test and first in another. A missing name records a failure and returns -1, as a fatal
  // assertion cannot be used in a function that returns a value.
  static int IndexOf(NxDialogDriver &d, int id, const std::string &name)
  {
    Row names = Names(d, id);
    for (size_t i = 0; i < names.size(); ++i)
      if (names[i] == name)
        return int(i);
    ADD_FAILURE() << "no " << name;
    return -1;
  }
  std::unique_ptr<CNxRuleBase> base;
  CRuleCell *cell = nullptr;
};

TEST_F(UserAccessTest, TheCellsEntriesKnowTheirCellAndCopiesTheirNewOne)
{
  // The owner cell is what lets the editor look for the same pair in the other entries.
  EXPECT_EQ(Entry(0)->GetOwnerCell(), cell);
  EXPECT_EQ(Entry(1)->GetOwnerCell(), cell);
  EXPECT_EQ(Entry(1)->GetGroup(), UserGroup("ops"));
  EXPECT_EQ(Entry(1)->GetLocation(), Net("lan"));
  CRuleCell copy;
  // Copying makes new entry objects and binds them to the new cell. Were they still bound to the
  // old one, the owner check below would fail.
  copy.CopyFrom(*cell);
  ASSERT_EQ(copy.GetCount(), 2);
  auto *copied = DYNAMIC_DOWNCAST(CNxUserSourceObj, copy.GetAt(0));
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(copied, Entry(0));
  EXPECT_EQ(copied->GetOwnerCell(), &copy);
  // The copy's editor compares it with the copy's cell, not the first one.
  copied->SetGroup(UserGroup("ops"));
  // The copied entry is now ops at lan, the pair that the copy's second entry already holds, so OK
  // must be refused.
  copied->SetLocation(Net("lan"));
  boxes.Answer(IDOK);
  EXPECT_EQ(EditAccess(copied, [&](NxDialogDriver &d) {
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  }), 2);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Selected item is already used!");
}

TEST_F(UserAccessTest, OkWritesTheChosenGroupAndLocationIntoTheRule)
{
  Row groups, locations;
  EXPECT_EQ(EditAccess(Entry(0), [&](NxDialogDriver &d) {
    groups = Names(d, IDC_USRACC_GROUPS);
    locations = Names(d, IDC_USRACC_LOCATIONS);
    // Entry 0 has no location, so the dialog opens unrestricted with the location list disabled.
    // Restrict has to be clicked before a location can be picked.
    EXPECT_EQ(d.Check(IDC_USRACC_NO_RESTRICTION), 1);
    EXPECT_FALSE(d.Enabled(IDC_USRACC_LOCATIONS));
    d.Select(IDC_USRACC_GROUPS, IndexOf(d, IDC_USRACC_GROUPS, "ops"));
    d.Click(IDC_USRACC_RESTRICT);
    EXPECT_TRUE(d.Enabled(IDC_USRACC_LOCATIONS));
    d.Select(IDC_USRACC_LOCATIONS, IndexOf(d, IDC_USRACC_LOCATIONS, "mail"));
    d.Click(IDOK);
  }), 0);
  // Groups only (no template), "All Users" last; neither domains nor logical servers.
  EXPECT_EQ(groups, (Row{"ops", "sales", "All Users"}));
  EXPECT_EQ(locations, (Row{"gw", "lan", "mail", "servers", "web"}));
  // The text is copied out before the saved set is released.
  NxSet *saved = Saved(*base);
  std::string text = SetText(saved);
  Release(saved);
  // The opening bracket ties the match to the start of a set's name. The second search shows that
  // the old pair was replaced and not kept beside the new one.
  EXPECT_NE(text.find("(ops@mail"), std::string::npos) << text;
  EXPECT_EQ(text.find("sales@Any"), std::string::npos) << text;
}

// A users list that names "All Users" itself (as the server's does) offers it
// once: the entry binds to that group.
TEST_F(UserAccessTest, AListedAllUsersGroupIsOfferedOnce)
{
  // As a real member of the users category the group is sorted with the others, so it comes first
  // here instead of being added at the end.
  CNxObject *listed = Make(RUNTIME_CLASS(CNxUserGroupObj), "(\"All Users\" :type (usrgroup))", NXCAT_USERS);
  CNxObject *chosen = nullptr;
  Row groups;
  EXPECT_EQ(EditAccess(Entry(0), [&](NxDialogDriver &d) {
    groups = Names(d, IDC_USRACC_GROUPS);
    int at = IndexOf(d, IDC_USRACC_GROUPS, "All Users");
    d.Select(IDC_USRACC_GROUPS, at);
    // The row's item data is the object itself. Comparing it with the one made above shows which
    // object the list offers, which the name alone could not tell.
    chosen = static_cast<CNxObject *>(dynamic_cast<CListBox *>(d.Item(IDC_USRACC_GROUPS))->GetItemDataPtr(at));
    // Being a listed object does not make this group editable; the button stays off.
    EXPECT_FALSE(d.Enabled(IDC_USRACC_EDIT_GROUP));
    d.Click(IDOK);
  }), 0);
  EXPECT_EQ(groups, (Row{"All Users", "ops", "sales"}));
  EXPECT_EQ(chosen, listed);
  EXPECT_EQ(Entry(0)->GetGroup(), listed);
}

TEST_F(UserAccessTest, RestrictingWithoutALocationIsRefused)
{
  boxes.Answer(IDOK);
  EXPECT_EQ(EditAccess(Entry(0), [&](NxDialogDriver &d) {
    d.Click(IDC_USRACC_RESTRICT);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Click(IDCANCEL);
  }), 2);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Value is required!");
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONEXCLAMATION));
  // Neither the refused OK nor the cancel touched the entry. A null location is how an
  // unrestricted entry is held.
  EXPECT_EQ(Entry(0)->GetGroup(), UserGroup("sales"));
  EXPECT_EQ(Entry(0)->GetLocation(), nullptr);
}

TEST_F(UserAccessTest, APairAnotherEntryHoldsIsRefusedAndTheEntryRestored)
{
  CNxUserSourceObj *ops = Entry(1);
  boxes.Answer(IDOK);
  // Choosing sales without restriction turns ops at lan into the pair of entry 0, so the first OK
  // is refused.
  EXPECT_EQ(EditAccess(ops, [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Check(IDC_USRACC_RESTRICT), 1);
    d.Select(IDC_USRACC_GROUPS, IndexOf(d, IDC_USRACC_GROUPS, "sales"));
    d.Click(IDC_USRACC_NO_RESTRICTION);
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // Checked while the dialog is still open: the refusal itself puts the old pair back, without
    // waiting for Cancel.
    EXPECT_EQ(ops->GetGroup(), UserGroup("ops"));
    EXPECT_EQ(ops->GetLocation(), Net("lan"));
    // sales at lan is no one else's.
    d.Click(IDC_USRACC_RESTRICT);
    // No location is picked again. The list kept lan while it was disabled, so this OK stores
    // sales at lan.
    d.Click(IDOK);
  }), 0);
  // Exactly one box, so the second OK passed without a message.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Selected item is already used!");
  EXPECT_EQ(ops->GetGroup(), UserGroup("sales"));
  EXPECT_EQ(ops->GetLocation(), Net("lan"));
}

TEST_F(UserAccessTest, TheEditButtonsFollowTheChoice)
{
  EXPECT_EQ(EditAccess(Entry(0), [&](NxDialogDriver &d) {
    auto *list = dynamic_cast<CListBox *>(d.Item(IDC_USRACC_GROUPS));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetCurSel(), IndexOf(d, IDC_USRACC_GROUPS, "sales"));
    EXPECT_TRUE(d.Enabled(IDC_USRACC_EDIT_GROUP));
    EXPECT_FALSE(d.Enabled(IDC_USRACC_EDIT_LOCATION));
    d.Select(IDC_USRACC_GROUPS, IndexOf(d, IDC_USRACC_GROUPS, "All Users"));
    EXPECT_FALSE(d.Enabled(IDC_USRACC_EDIT_GROUP));
    d.Click(IDC_USRACC_RESTRICT);
    // Restricting alone is not enough, as no location is selected yet. The button needs both the
    // restriction and a selected row, and the steps below add and remove one condition at a time.
    EXPECT_FALSE(d.Enabled(IDC_USRACC_EDIT_LOCATION));
    d.Select(IDC_USRACC_LOCATIONS, IndexOf(d, IDC_USRACC_LOCATIONS, "web"));
    EXPECT_TRUE(d.Enabled(IDC_USRACC_EDIT_LOCATION));
    d.Click(IDC_USRACC_NO_RESTRICTION);
    EXPECT_FALSE(d.Enabled(IDC_USRACC_EDIT_LOCATION));
    d.Click(IDCANCEL);
  }), 2);
  EXPECT_EQ(Entry(0)->GetGroup(), UserGroup("sales"));
}

TEST_F(UserAccessTest, TheEditButtonsReadViewWithoutTheirRights)
{
  // The rows clear 0x10, 0x40000, and both (0x40010). The group button reads Edit while either bit
  // is left and View only when both are gone; the location button depends on 0x40000 alone.
  struct Case {
    DWORD permissions;
    const char *group, *location;
  } cases[] = {
      {0xFFFFFFFF, "&Edit", "&Edit"},
      {0xFFFFFFFF & ~0x10u, "&Edit", "&Edit"},
      {0xFFFFFFFF & ~0x40000u, "&Edit", "&View"},
      {0xFFFFFFFF & ~0x40010u, "&View", "&View"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.permissions);
    store.SetPermissions(c.permissions);
    // Entry 1 has both a group and a location, so both buttons are enabled and only their texts
    // vary.
    EditAccess(Entry(1), [&](NxDialogDriver &d) {
      EXPECT_EQ(std::string(d.Text(IDC_USRACC_EDIT_GROUP)), c.group);
      EXPECT_EQ(std::string(d.Text(IDC_USRACC_EDIT_LOCATION)), c.location);
      // Nothing is disabled by the rights: the choice stays the user's.
      EXPECT_TRUE(d.Enabled(IDC_USRACC_EDIT_GROUP));
      EXPECT_TRUE(d.Enabled(IDC_USRACC_EDIT_LOCATION));
      EXPECT_TRUE(d.Enabled(IDC_USRACC_GROUPS));
      EXPECT_TRUE(d.Enabled(IDOK));
      d.Click(IDCANCEL);
    });
  }
}

TEST_F(UserAccessTest, RenamingTheLocationThroughEditCountsEvenAfterCancel)
{
  CNxObject *lan = Net("lan");
  // Building the fixture's objects may have set these flags. Clearing them first ties the checks
  // at the end to the rename.
  store.SetObjectsModified(0);
  store.GetCategory(NXCAT_NETOBJ)->SetModified(0);
  bool hadOldName = false;
  // Expects 0 although the dialog is cancelled, because the rename has already changed the name
  // under which the rule refers to the location.
  EXPECT_EQ(EditAccess(Entry(1), [&](NxDialogDriver &d) {
    d.Click(IDC_USRACC_EDIT_LOCATION);
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &s) {
    s.Expect("Network Properties", [&](NxDialogDriver &n) {
      // The old name is present in the set while the properties sheet is open and must be gone
      // from the object afterwards.
      hadOldName = HasAttr(SheetSet(n), NxAtom("#oldname"));
      n.Type(IDC_NETWORK_NAME, "lan-east");
      n.Click(IDOK);
    });
  }), 0);
  EXPECT_TRUE(hadOldName);
  EXPECT_STREQ(lan->GetName(), "lan-east");
  EXPECT_FALSE(HasAttr(lan->GetSet(), NxAtom("#oldname")));
  // The category finds the same object under its new name and nothing under the old one, so the
  // lookup followed the rename.
  EXPECT_EQ(store.GetCategory(NXCAT_NETOBJ)->Lookup("lan-east"), lan);
  EXPECT_EQ(store.GetCategory(NXCAT_NETOBJ)->Lookup("lan"), nullptr);
  EXPECT_TRUE(store.IsObjectsModified());
  EXPECT_TRUE(store.GetCategory(NXCAT_NETOBJ)->IsModified());
  // The entry still points at it and is written under its new name.
  EXPECT_EQ(Entry(1)->GetLocation(), lan);
  NxSet *saved = Saved(*base);
  std::string text = SetText(saved);
  Release(saved);
  EXPECT_NE(text.find("ops@lan-east"), std::string::npos) << text;
}

TEST_F(UserAccessTest, EditingTheGroupMarksItChangedOnOkOnly)
{
  // Both cases work on this one group, so the cancelled case must come first: the accepted one
  // renames it for good.
  CNxUserGroupObj *sales = UserGroup("sales");
  struct Case {
    const char *name;
    int ok;
    int result;
  } cases[] = {{"cancelled", 0, 2}, {"accepted", 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // User Access itself is cancelled in both cases. The result therefore depends only on how the
    // nested group sheet was closed: 2 after its Cancel, 0 after its OK.
    int result = EditAccess(Entry(0), [&](NxDialogDriver &d) {
      d.Click(IDC_USRACC_EDIT_GROUP);
      d.Click(IDCANCEL);
    }, [&](NxDialogScript &s) {
      s.Expect("Group Properties", [&](NxDialogDriver &g) {
        if (c.ok) {
          g.Type(IDC_GROUP_NAME, "field-sales");
          g.Click(IDOK);
        } else {
          g.Click(IDCANCEL);
        }
      });
    });
    EXPECT_EQ(result, c.result);
    // Here ok serves as the expected flag as well, so it has to stay exactly 0 or 1.
    EXPECT_EQ(sales->IsChanged(), c.ok);
    EXPECT_STREQ(sales->GetName(), c.ok ? "field-sales" : "sales");
    EXPECT_FALSE(HasAttr(sales->GetSet(), NxAtom("#oldname")));
    EXPECT_EQ(store.GetCategory(NXCAT_USERS)->Lookup(c.ok ? "field-sales" : "sales"), sales);
  }
}

}  // namespace
