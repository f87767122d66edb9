// The user and template sheet: which pages it shows in which mode, what its
// OK and Cancel leave in the object, and the General page's checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/rulewright/objdlg/userfixture.h"

namespace {

// Opens the user sheet on users and templates built from set text and checks its pages, its
// caption, its result and the object left behind. The result is 0 when OK changed the name or
// colour, 1 when OK changed neither and 2 for Cancel, also when a refused OK is followed by
// Cancel. Table tests remove and delete their user after each case where the case may alter it. A
// refusal needs its message box answered beforehand, and boxes is cleared before each such case so
// that Shown counts one case alone.
class UserSheetTest : public UserSheetFixture {};

// Ends in the set's closing parenthesis; tests that need another attribute insert it just before
// that last character.
constexpr const char *kAlice =
    "(alice :type (user) :color (black) :auth_method (\"Internal Password\") :internal_password (abQ9vUH4m2y6.)"
    " :days (3) :fromhour (8:00) :tohour (18:00) :groups (: (ops :type (usrgroup))))";

TEST_F(UserSheetTest, PagesFollowTheModeAndTheServersMethods)
{
  const std::string methods = BundledMethods();
  std::string vlanMethods = methods;
  // Inserted before the last parenthesis, so :vlan becomes an attribute of the outermost set.
  vlanMethods.insert(vlanMethods.rfind(')'), " :vlan (yes)");
  // VLAN mode shows the same four pages with or without methods. In the other modes Encryption
  // needs the server's methods, and VLANs appears in standard mode when they say vlan yes, but not
  // in routers mode.
  struct Case {
    const char *name;
    unsigned mode;
    std::string methods;
    Row tabs;
  } cases[] = {
      {"no mode", 0, methods, {"General", "Groups", "Authentication", "Location", "Time", "Encryption"}},
      {"standard", RW_MODE_STANDARD, methods,
       {"General", "Groups", "Authentication", "Location", "Time", "Encryption"}},
      {"VLAN mode", RW_MODE_VLAN, methods, {"General", "Authentication", "Time", "VLANs"}},
      {"VLAN mode, no methods", RW_MODE_VLAN, "", {"General", "Authentication", "Time", "VLANs"}},
      {"standard, vlan yes", RW_MODE_STANDARD, vlanMethods,
       {"General", "Groups", "Authentication", "Location", "Time", "Encryption", "VLANs"}},
      {"routers, vlan yes", RW_MODE_ROUTERS, vlanMethods,
       {"General", "Groups", "Authentication", "Location", "Time", "Encryption"}},
      {"no methods", RW_MODE_STANDARD, "", {"General", "Groups", "Authentication", "Location", "Time"}},
      {"routers, no methods", RW_MODE_ROUTERS, "", {"General", "Groups", "Authentication", "Location", "Time"}},
  };
  // One alice serves all cases because each sheet is cancelled.
  CNxObject *alice = User(kAlice);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    conf.SetMode(c.mode);
    Methods(c.methods);
    Row tabs;
    EXPECT_EQ(EditUser(alice, [&](NxDialogDriver &d) {
      tabs = Tabs(d);
      d.Click(IDCANCEL);
    }), 2);
    EXPECT_EQ(tabs, c.tabs);
  }
}

TEST_F(UserSheetTest, UsersAndTemplatesHaveTheirOwnCaptions)
{
  EXPECT_EQ(static_cast<CNxUserTemplateObj *>(User(kAlice))->GetSheetCaptionId(), 606u);
  CNxObject *tmpl = store.GetCategory(NXCAT_USERS)->Lookup("Default");
  EXPECT_EQ(static_cast<CNxUserTemplateObj *>(tmpl)->GetSheetCaptionId(), 605u);
  std::string caption;
  NxDialogScript script;
  script.Expect("User Definition Template", [&](NxDialogDriver &d) {
    CString text;
    d.Window()->GetWindowText(text);
    caption = text.GetString();
    d.Click(IDCANCEL);
  });
  // Fetched while the template is still in its category, since the same category takes it back
  // after the edit.
  CNxObjectCategory *users = tmpl->GetCategory();
  users->Remove(tmpl, nullptr);
  EXPECT_EQ(tmpl->Edit(), 2);
  users->Add(tmpl, nullptr);
  EXPECT_EQ(caption, "User Definition Template");
}

// Result 0 means the name or colour changed, 1 that neither did. Both old-name and name are
// written in all three cases, with equal values when there was no rename.
TEST_F(UserSheetTest, OkTellsWhetherTheNameOrColourChangedAndNamesBothNames)
{
  struct Case {
    const char *name;
    int edit;  // 0 nothing, 1 rename, 2 colour
    int result;
    const char *oldName, *newName;
  } cases[] = {
      {"rename", 1, 0, "alice", "alicia"},
      {"colour", 2, 0, "alice", "alice"},
      {"untouched", 0, 1, "alice", "alice"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNxObject *alice = User(kAlice);
    int result = EditUser(alice, [&](NxDialogDriver &d) {
      if (c.edit == 1)
        d.Type(IDC_USRGEN_NAME, "alicia");
      if (c.edit == 2)
        d.Select(IDC_USRGEN_COLOR, 5);
      d.Click(IDOK);
    });
    EXPECT_EQ(result, c.result);
    EXPECT_EQ(alice->GetName(), std::string(c.newName));
    EXPECT_EQ(Attr(alice, "old-name"), c.oldName);
    EXPECT_EQ(Attr(alice, "name"), c.newName);
    // Removed before the delete so that the category does not keep a dead pointer, and so that the
    // next case can create alice again.
    store.GetCategory(NXCAT_USERS)->Remove(alice, nullptr);
    delete alice;
  }
}

TEST_F(UserSheetTest, CancelAfterEditingEveryPageLeavesTheObjectAsItWas)
{
  CNxObject *alice = User(std::string(kAlice).insert(std::string(kAlice).size() - 1, " :sources (: (web))"));
  std::string before = SetText(alice->GetSet());
  // Kept to check later that the object still holds this very set, not merely one with equal text.
  NxSet *sources = alice->GetSet()->Find(NxAtom("sources"));
  int result = EditUser(alice, [&](NxDialogDriver &d) {
    d.Type(IDC_USRGEN_NAME, "alicia");
    d.Type(IDC_USRGEN_COMMENT, "gone");
    Tab(d, "Groups");
    Pick(d, IDC_USRGRP_AVAILABLE, {"sales"});
    d.Click(IDC_USRGRP_ADD);
    Tab(d, "Location");
    Pick(d, IDC_USRLOC_OBJECTS, {"mail"});
    d.Click(IDC_USRLOC_SRC_ADD);
    Pick(d, IDC_USRLOC_OBJECTS, {"lan"});
    d.Click(IDC_USRLOC_DST_ADD);
    Tab(d, "Time");
    d.Click(IDC_USRTIME_FRIDAY);
    d.Type(IDC_USRTIME_FROM, "9:00");
    Tab(d, "General");
    // The sheet's own set already has web and mail here. Without this check an unchanged object
    // after Cancel could also mean that the edits never arrived.
    EXPECT_EQ(Elements(SheetSet(d)->Find(NxAtom("sources"))), (Row{"web", "mail"}));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(result, 2);
  EXPECT_EQ(SetText(alice->GetSet()), before);
  EXPECT_EQ(alice->GetSet()->Find(NxAtom("sources")), sources);
  // Editing the sheet's list must not reach the object's list through a shared set.
  EXPECT_EQ(Elements(sources), Row{"web"});
}

TEST_F(UserSheetTest, OkGivesTheObjectTheEditedLocationsAsTheNetworkObjectsSets)
{
  CNxObject *alice = User(std::string(kAlice).insert(std::string(kAlice).size() - 1, " :sources (: (web))"));
  EXPECT_EQ(EditUser(alice, [&](NxDialogDriver &d) {
    Tab(d, "Location");
    Pick(d, IDC_USRLOC_OBJECTS, {"mail"});
    d.Click(IDC_USRLOC_SRC_ADD);
    d.Click(IDOK);
  }), 1);
  EXPECT_EQ(List(alice, "sources"), (Row{"web", "mail"}));
  NxSet *sources = alice->GetSet()->Find(NxAtom("sources"));
  // Compares pointers: mail was picked in the sheet, while web was parsed from text as a bare
  // name. After OK both elements are the sets of the network objects themselves.
  EXPECT_EQ(sources->ValueAt(1), Net("mail")->GetSet());
  EXPECT_EQ(sources->ValueAt(0), Net("web")->GetSet());
}

TEST_F(UserSheetTest, NamesAndExpirationDatesAreChecked)
{
  // Makes corp a name taken by a global object, for the fifth case.
  store.SetGlobalNames(ParseSet("(names :corp (x))"));
  // A name must be free among user groups (ops) and network objects (web) alike. The dates cover a
  // leap day, which exists in 2024 but not in 2023, the missing 31st of April and an unknown
  // month; an empty date is accepted.
  struct Case {
    int field;  // 0 name, 1 date
    const char *typed;
    const char *message;  // null: accepted
  } cases[] = {
      {0, "", "Name may not be empty!"},
      {0, "ops", "Name already used!"},
      {0, "web", "Name already used!"},
      {0, "al\"ice", "Value is not valid! : Name"},
      {0, "corp", "Name is already used by a Global Object."},
      {0, "bob", nullptr},
      {1, "29-Feb-2024", nullptr},
      {1, "", nullptr},
      {1, "29-Feb-2023", "Value is not valid! : Expiration Date (dd-mmm-yyyy)"},
      {1, "31-Apr-2024", "Value is not valid! : Expiration Date (dd-mmm-yyyy)"},
      {1, "12-Foo-2024", "Value is not valid! : Expiration Date (dd-mmm-yyyy)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.typed);
    CNxObject *alice = User(kAlice);
    boxes.Clear();
    if (c.message)
      boxes.Answer(IDOK);
    int id = c.field ? IDC_USRGEN_EXPIRATION : IDC_USRGEN_NAME;
    int result = EditUser(alice, [&](NxDialogDriver &d) {
      d.Type(id, c.typed);
      d.Click(IDOK);
      if (c.message) {
        // A refused OK leaves the sheet open with the focus on the field at fault, so Cancel is
        // needed to end it.
        EXPECT_TRUE(d.IsOpen());
        EXPECT_EQ(d.FocusId(), id);
        d.Click(IDCANCEL);
      }
    });
    if (c.message) {
      EXPECT_EQ(result, 2);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.message);
      EXPECT_EQ(alice->GetName(), std::string("alice"));
    } else {
      // Not one fixed value: renaming to bob gives 0, a date alone gives 1.
      EXPECT_NE(result, 2);
      EXPECT_TRUE(boxes.Shown().empty());
      if (c.field)
        EXPECT_EQ(Attr(alice, "expiration_date"), c.typed);
      else
        EXPECT_EQ(alice->GetName(), std::string(c.typed));
    }
    store.GetCategory(NXCAT_USERS)->Remove(alice, nullptr);
    delete alice;
  }
}

TEST_F(UserSheetTest, NxzNeedsAnAuthenticationMethodWhileTheServerOffersIt)
{
  const std::string withNxz = BundledMethods();
  std::string withoutNxz = withNxz;
  // 24 is the length of the text searched for. If the text were not found, replace would throw
  // instead of leaving NXZ on offer.
  withoutNxz.replace(withoutNxz.find(":default_method (ISAKMP)"), 24, "");
  // A missing auth_method is refused just like Undefined, but only while the server offers NXZ;
  // S/Key passes.
  struct Case {
    const char *name;
    std::string methods;
    const char *auth;
    bool refused;
  } cases[] = {
      {"NXZ offered, Undefined", withNxz, ":auth_method (Undefined)", true},
      {"NXZ offered, no method", withNxz, "", true},
      {"NXZ offered, S/Key", withNxz, ":auth_method (s/key) :SKEY_gateway (gw)", false},
      {"NXZ not offered", withoutNxz, ":auth_method (Undefined)", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Methods(c.methods);
    // bob has the same :userc in each case, so only his authentication method and the server's
    // methods decide.
    CNxObject *bob = User(std::string("(bob :type (user) :color (black) ") + c.auth + " :userc (:keym (DES)))");
    boxes.Clear();
    if (c.refused)
      boxes.Answer(IDOK);
    int result = EditUser(bob, [&](NxDialogDriver &d) {
      // OK is pressed on a page that holds neither setting, so the check cannot depend on which
      // page is showing.
      Tab(d, "Time");
      d.Click(IDOK);
      if (c.refused) {
        EXPECT_TRUE(d.IsOpen());
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.refused ? 2 : 1);
    if (c.refused) {
      ASSERT_EQ(boxes.Shown().size(), 1u);
      EXPECT_EQ(boxes.Shown()[0].text,
                "Error: Authentication method can not be undefined if NXZ encryption is selected.");
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
    }
    store.GetCategory(NXCAT_USERS)->Remove(bob, nullptr);
    delete bob;
  }
}

}  // namespace
