// External user groups: the account unit, its branches and the scope of the
// group in the directory.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxsrvrobj.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/objdlg/userfixture.h"

namespace {

// Each test here opens the LDAP sheet of one external user group, drives it through a script and
// then reads the group's stored attributes. The account units made in SetUp are the ones the
// groups refer to by name.
class LdapGroupTest : public UserSheetFixture {
protected:
  void SetUp() override
  {
    UserSheetFixture::SetUp();
    // The order of the branches matters: o=corp,c=us is the one stored when no branch is picked,
    // and o=lab,c=us is item 1 of the branch combo.
    Make(RUNTIME_CLASS(CNxLdapAuObj),
         "(corp-ldap :type (ldap_au) :user_usage (true) :branches (: (\"o=corp,c=us\") : (\"o=lab,c=us\")))",
         NXCAT_SERVERS);
    Make(RUNTIME_CLASS(CNxLdapAuObj), "(bare-ldap :type (ldap_au) :user_usage (true))", NXCAT_SERVERS);
    // With user_usage false this unit must not show up among the units offered to a group.
    Make(RUNTIME_CLASS(CNxLdapAuObj), "(admins-ldap :type (ldap_au) :user_usage (false))", NXCAT_SERVERS);
  }
  // Puts attrs into the set text just before the closing parenthesis, so it must be a balanced
  // fragment or empty. The name is fixed, so a test that needs several groups removes one before
  // it makes the next.
  CNxObject *Group(const std::string &attrs)
  {
    return Make(RUNTIME_CLASS(CNxExternalUserGroupObj), "(field-sales :type (extusrgroup) :color (black) " + attrs + ")",
                NXCAT_USERS);
  }
  // Returns 1 when the sheet was closed with OK and 2 when it was cancelled.
  int EditGroup(CNxObject *group, std::function<void(NxDialogDriver &)> step)
  {
    return EditObject(group, "External User Group (LDAP)", step);
  }
};

TEST_F(LdapGroupTest, TheScopeOfAGroupInABranchIsStored)
{
  CNxObject *sales = Group(":au (:type (refobj) :refname (\"#_corp-ldap\")) :Group_Scope (All_Branches)");
  Row units;
  std::string suffix;
  EXPECT_EQ(EditGroup(sales, [&](NxDialogDriver &d) {
    units = Names(d, IDC_LDAPGRP_UNIT);
    EXPECT_EQ(d.Check(IDC_LDAPGRP_ALL), 1);
    EXPECT_FALSE(d.Enabled(IDC_LDAPGRP_BRANCH));
    EXPECT_FALSE(d.Enabled(IDC_LDAPGRP_PREFIX));
    d.Click(IDC_LDAPGRP_SUBTREE);
    EXPECT_TRUE(d.Enabled(IDC_LDAPGRP_BRANCH));
    EXPECT_TRUE(d.Enabled(IDC_LDAPGRP_PREFIX));
    EXPECT_FALSE(d.Enabled(IDC_LDAPGRP_NAME_IN_BRANCH));
    // The blanks around the prefix are dropped before the suffix line is built: " ou=sales " over
    // the branch o=corp,c=us gives ",ou=sales,o=corp,c=us".
    d.Type(IDC_LDAPGRP_PREFIX, " ou=sales ");
    suffix = d.Text(IDC_LDAPGRP_SUFFIX).GetString();
    d.Click(IDOK);
  }), 1);
  EXPECT_EQ(std::count(units.begin(), units.end(), "admins-ldap"), 0);
  EXPECT_EQ(suffix, ",ou=sales,o=corp,c=us");
  EXPECT_EQ(Attr(sales, "Group_Scope"), "Whole_Branch");
  EXPECT_EQ(Attr(sales, "branch"), "o=corp,c=us");
  // OK writes old-name even when the name did not change, which lets the refusal test take a
  // missing old-name as proof that nothing was saved.
  EXPECT_EQ(Attr(sales, "old-name"), "field-sales");
  EXPECT_EQ(Attr(sales, "name"), "field-sales");
}

// The scope line follows the prefix as it is typed, key by key, over the
// stored one, and the branch picked; OK stores what it showed.
TEST_F(LdapGroupTest, TheScopeLineFollowsThePrefixAsItIsTyped)
{
  CNxObject *sales = Group(":au (:type (refobj) :refname (\"#_corp-ldap\")) :Group_Scope (Whole_Branch)"
                           " :branch (\"o=corp,c=us\") :subtree_prefix (\"ou=old\")");
  std::vector<std::string> shown;
  EXPECT_EQ(EditGroup(sales, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    shown.push_back(d.Text(IDC_LDAPGRP_SUFFIX).GetString());
    // Ctrl+A selects the stored ou=old, so the keys that follow replace it instead of adding to
    // it.
    ui.KeyIn(IDC_LDAPGRP_PREFIX, 'A', MK_CONTROL);
    ui.Type("ou=sales");
    shown.push_back(d.Text(IDC_LDAPGRP_SUFFIX).GetString());
    ui.PickComboItem(IDC_LDAPGRP_BRANCH, 1);
    shown.push_back(d.Text(IDC_LDAPGRP_SUFFIX).GetString());
    ui.Click(IDC_LDAPGRP_GROUP);
    ui.KeyIn(IDC_LDAPGRP_NAME_IN_BRANCH, 'A', MK_CONTROL);
    ui.Type("cn=reps");
    // End puts the caret behind ou=sales, so typing ",ou=west" makes the prefix ou=sales,ou=west.
    ui.KeyIn(IDC_LDAPGRP_PREFIX, VK_END);
    ui.Type(",ou=west");
    shown.push_back(d.Text(IDC_LDAPGRP_SUFFIX).GetString());
    ui.Click(IDOK);
  }), 1);
  // One entry per reading: the stored prefix, the typed one, the other branch, the longer prefix.
  // The group name cn=reps is not part of the line.
  EXPECT_EQ(shown, (std::vector<std::string>{",ou=old,o=corp,c=us", ",ou=sales,o=corp,c=us", ",ou=sales,o=lab,c=us",
                                             ",ou=sales,ou=west,o=lab,c=us"}));
  EXPECT_EQ(Attr(sales, "subtree_prefix"), "ou=sales,ou=west");
  EXPECT_EQ(Attr(sales, "branch"), "o=lab,c=us");
  EXPECT_EQ(Attr(sales, "ldap_groupname"), "cn=reps");
}

TEST_F(LdapGroupTest, AUnitWithoutBranchesOffersOnlyAllItsUsers)
{
  // The stored scope needs a branch that this unit does not have, so the sheet falls back to all
  // users and OK overwrites Ldap_Group with All_Branches.
  CNxObject *sales = Group(":au (:type (refobj) :refname (\"#_bare-ldap\")) :Group_Scope (Ldap_Group)");
  EXPECT_EQ(EditGroup(sales, [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Check(IDC_LDAPGRP_ALL), 1);
    EXPECT_EQ(d.Check(IDC_LDAPGRP_GROUP), 0);
    EXPECT_FALSE(d.Enabled(IDC_LDAPGRP_SUBTREE));
    EXPECT_FALSE(d.Enabled(IDC_LDAPGRP_GROUP));
    d.Click(IDOK);
  }), 1);
  EXPECT_EQ(Attr(sales, "Group_Scope"), "All_Branches");
}

TEST_F(LdapGroupTest, BadNamesAndAMissingUnitAreRefused)
{
  struct Case {
    const char *name;
    const char *attrs;
    int scope;
    const char *prefix, *group;
    // Null when OK is accepted, otherwise the beginning of the expected box text.
    const char *message;
  } cases[] = {
      {"no unit", "", IDC_LDAPGRP_ALL, "", "", "Missing LDAP Account Unit"},
      {"bad prefix", ":au (:type (refobj) :refname (\"#_corp-ldap\"))", IDC_LDAPGRP_SUBTREE, "ou", "",
       "Bad LDAP DN syntax"},
      {"empty prefix", ":au (:type (refobj) :refname (\"#_corp-ldap\"))", IDC_LDAPGRP_SUBTREE, "", "", nullptr},
      {"group without a name", ":au (:type (refobj) :refname (\"#_corp-ldap\"))", IDC_LDAPGRP_GROUP, "", "",
       "Value is required!"},
      {"bad group name", ":au (:type (refobj) :refname (\"#_corp-ldap\"))", IDC_LDAPGRP_GROUP, "", "cn",
       "Bad LDAP DN syntax"},
      {"group", ":au (:type (refobj) :refname (\"#_corp-ldap\"))", IDC_LDAPGRP_GROUP, "", "cn=sales", nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNxObject *sales = Group(c.attrs);
    boxes.Clear();
    if (c.message)
      boxes.Answer(IDOK);
    int result = EditGroup(sales, [&](NxDialogDriver &d) {
      d.Click(c.scope);
      d.Type(IDC_LDAPGRP_PREFIX, c.prefix);
      d.Type(IDC_LDAPGRP_NAME_IN_BRANCH, c.group);
      d.Click(IDOK);
      if (c.message) {
        // A refused OK leaves the sheet open, and it has to be cancelled for EditGroup to return.
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    if (c.message) {
      EXPECT_EQ(result, 2);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text.rfind(c.message, 0), 0u) << boxes.Shown()[0].text;
      EXPECT_FALSE(HasAttr(sales->GetSet(), NxAtom("old-name")));
    } else {
      EXPECT_EQ(result, 1);
      EXPECT_TRUE(boxes.Shown().empty());
    }
    // Remove only takes the group out of its category; the delete frees it. In this order the
    // category never holds a dead pointer, and the name is free for the next case.
    store.GetCategory(NXCAT_USERS)->Remove(sales, nullptr);
    delete sales;
  }
}

}  // namespace
