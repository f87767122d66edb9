// The account unit's sheet offline: what the usage boxes do to the sheet and
// the saved usage, the branch dialog's path checks through Add and Edit, the
// strength range, and the Users Preferences checks and combos.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "nxobj/nxobj.h"
#include "objdlg/ldapbranch.h"
#include "objdlg/res/rwldapres.h"
#include "tests/rulewright/objdlg/svrfixture.h"
#include "tests/rulewright/support/addobjlist.h"

namespace {

using Row = std::vector<std::string>;

const char kCaption[] = "LDAP Account Unit Properties";
// A host and one branch. Without them OK raises boxes of its own, about the missing host or about
// a unit with no branches, and these would upset the box counts of tests on other subjects.
const char kNeeds[] = ":server (:type (refobj) :refname (\"#_web\")) :branches (: (\"o=acme\"))";

// Opens the account unit's sheet with no server session. LDAP account management is switched on
// for each test, and a test that wants it off calls UseLdap(false) before it opens the sheet.
class LdapPageTest : public ServerSheetFixture {
protected:
  void SetUp() override
  {
    ServerSheetFixture::SetUp();
    UseLdap(true);
  }
  // Replaces the props object in the store's objects set with one that holds just this switch.
  void UseLdap(bool on)
  {
    store.GetObjectsSet()->Set(NxAtom("props"),
                               ParseSet(std::string("(props :nxldap_UseLDAP (") + (on ? "true" : "false") + "))"));
  }
  // The body goes into the set text as it is, so it must be balanced. Each unit is called corp-au,
  // which is why the table tests call Drop at the end of every pass.
  CNxObject *Unit(const std::string &body) { return Server("(corp-au :type (ldap_au) :color (blue) " + body + ")"); }
  // Takes the unit out of the category before freeing it, so that the store keeps no pointer to a
  // dead object.
  void Drop(CNxObject *unit)
  {
    store.GetCategory(NXCAT_SERVERS)->Remove(unit, nullptr);
    delete unit;
  }
  // Names of the values under key, in stored order. A null set or a missing key gives an empty
  // row, so a missing list and an empty one compare equal.
  static Row List(NxSet *set, const char *key)
  {
    Row out;
    NxSet *list = set ? set->Find(NxAtom(key)) : nullptr;
    for (int i = 0; list && i < list->Count(); ++i)
      out.push_back(list->ValueAt(i)->Name().Text());
    return out;
  }
  static Row Listed(NxDialogDriver &d, int id) { return ListBoxTexts(d, id); }
  std::vector<std::string> Texts()
  {
    std::vector<std::string> out;
    for (const auto &box : boxes.Shown())
      out.push_back(box.text);
    return out;
  }
};

// With the switch off the user box is disabled and CRL is checked, whatever the unit had stored.
// OK then writes that state back: a usage list of user alone becomes crl alone, and user_usage
// becomes false.
TEST_F(LdapPageTest, WithoutLdapAccountManagementAUnitServesRevocationListsOnly)
{
  UseLdap(false);
  struct Case {
    const char *what, *usage;
    bool question;  // both boxes would read off: 32954, CRL checked again
  } cases[] = {
      {"user and crl", ":user_usage (true) :ldap_usage (: (user) : (crl))", false},
      {"user only", ":user_usage (true) :ldap_usage (: (user))", true},
      {"no usage yet", "", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxObject *unit = Unit(std::string(c.usage) + " " + kNeeds);
    boxes.Clear();
    if (c.question)
      boxes.Answer(IDOK);
    // The start values are the opposite of what is expected, so a dialog step that never ran fails
    // the test.
    bool userEnabled = true, crlChecked = false;
    Row tabs;
    int result = EditObject(unit, kCaption, [&](NxDialogDriver &d) {
      userEnabled = d.Enabled(IDC_LDAP_USER_MANAGEMENT);
      crlChecked = d.Check(IDC_LDAP_CRL) != 0;
      tabs = Tabs(d);
      d.Click(IDOK);
    });
    // Only a cancelled sheet is ruled out here; the cases do not insist on one particular result
    // of OK.
    EXPECT_NE(result, 2);
    EXPECT_FALSE(userEnabled);
    EXPECT_TRUE(crlChecked);
    EXPECT_EQ(tabs, (Row{"General", "Encryption"}));
    EXPECT_EQ(List(unit->GetSet(), "ldap_usage"), (Row{"crl"}));
    EXPECT_EQ(Attr(unit, "user_usage"), "false");
    ASSERT_EQ(boxes.Shown().size(), c.question ? 1u : 0u);
    if (c.question) {
      EXPECT_EQ(boxes.Shown()[0].text, "Must specify Account Unit Usage.");
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONINFORMATION));
    }
    Drop(unit);
  }
}

// The unit must keep at least one usage. The clicks lead from user and crl to crl, to both, to
// user, to none (refused, user comes back), to both, to crl, to none (refused, crl comes back),
// and OK saves crl.
TEST_F(LdapPageTest, UserManagementBringsUsersPreferencesAndThePriority)
{
  CNxObject *unit = Unit(std::string(":user_usage (true) :ldap_usage (: (user) : (crl)) ") + kNeeds);
  const int priority[] = {IDC_LDAP_PRIORITY, IDC_LDAP_PRIORITY_LABEL, IDC_LDAP_PRIORITY_NOTE, IDC_LDAP_PRIORITY_SPIN};
  // Counts how many of the four priority controls can be seen. They must come and go together, so
  // anything between 0 and 4 would be a failure.
  auto shown = [&](NxDialogDriver &d) {
    int n = 0;
    for (int id : priority)
      n += d.Visible(id) ? 1 : 0;
    return n;
  };
  // One answer for each of the two clicks that would leave both boxes off.
  boxes.Answer(IDOK).Answer(IDOK);
  int result = EditObject(unit, kCaption, [&](NxDialogDriver &d) {
    EXPECT_EQ(Tabs(d), (Row{"General", "Encryption", "Users Preferences"}));
    EXPECT_EQ(shown(d), 4);
    d.Click(IDC_LDAP_USER_MANAGEMENT);  // off, CRL stays
    EXPECT_EQ(Tabs(d), (Row{"General", "Encryption"}));
    EXPECT_EQ(shown(d), 0);
    d.Click(IDC_LDAP_USER_MANAGEMENT);  // on again
    EXPECT_EQ(Tabs(d), (Row{"General", "Encryption", "Users Preferences"}));
    EXPECT_EQ(shown(d), 4);
    d.Click(IDC_LDAP_CRL);  // off: users only
    d.Click(IDC_LDAP_USER_MANAGEMENT);  // both off: refused, checked again
    EXPECT_EQ(d.Check(IDC_LDAP_USER_MANAGEMENT), 1);
    EXPECT_EQ(Tabs(d), (Row{"General", "Encryption", "Users Preferences"}));
    d.Click(IDC_LDAP_CRL);  // on
    d.Click(IDC_LDAP_USER_MANAGEMENT);  // off: CRL only
    d.Click(IDC_LDAP_CRL);  // both off: refused, CRL checked again
    EXPECT_EQ(d.Check(IDC_LDAP_CRL), 1);
    EXPECT_EQ(Tabs(d), (Row{"General", "Encryption"}));
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(Texts(), (Row{"Must specify Account Unit Usage.", "Must specify Account Unit Usage."}));
  EXPECT_EQ(List(unit->GetSet(), "ldap_usage"), (Row{"crl"}));
  EXPECT_EQ(Attr(unit, "user_usage"), "false");
  Drop(unit);
}

// OK checks the login DN before the host, and each failure leaves the sheet open. The unit starts
// without a server, so the second OK gets past the corrected DN and stops at the host.
TEST_F(LdapPageTest, TheLoginDnMustParseAndAHostBeChosen)
{
  CNxObject *unit = Unit(":login_dn (\"cn=admin,o=acme\") :branches (: (\"o=acme\"))");
  boxes.Answer(IDOK).Answer(IDOK);
  std::string shown;
  int result = EditObject(unit, kCaption, [&](NxDialogDriver &d) {
    shown = d.Text(IDC_LDAP_LOGIN_DN).GetString();
    // No session: neither fetch can run.
    EXPECT_FALSE(d.Enabled(IDC_LDAP_FETCH_BRANCHES));
    d.Type(IDC_LDAP_LOGIN_DN, "admin");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // The refusal puts the focus back on the field at fault.
    EXPECT_EQ(d.FocusId(), IDC_LDAP_LOGIN_DN);
    // Only the outer blanks are cut: the saved value is "cn=root , o=acme", with the blanks around
    // the comma kept.
    d.Type(IDC_LDAP_LOGIN_DN, "  cn=root , o=acme ");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Select(IDC_LDAP_HOST, 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shown, "cn=admin,o=acme");
  EXPECT_EQ(Texts(), (Row{"Login DN: Bad syntax", "Host Field is Missing"}));
  EXPECT_EQ(Attr(unit, "login_dn"), "cn=root , o=acme");
  EXPECT_NE(Attr(unit, "server"), "<absent>");
  Drop(unit);
}

// Without the right the name and the Add button are disabled, but the list and the Edit button,
// now labelled as View, still work and open the branch dialog with its path disabled.
TEST_F(LdapPageTest, WithoutTheServerRightTheBranchesCanStillBeLookedAt)
{
  store.SetPermissions(0xFFFFFFFF & ~DWORD(0x40000));
  CNxObject *unit = Unit(kNeeds);
  std::string edit, path;
  // Each flag starts as the opposite of its expected value, so a script step that did not run
  // cannot pass unnoticed.
  bool listEnabled = false, nameEnabled = true, addEnabled = true, pathEnabled = true, cancelEnabled = false;
  EditObject(unit, kCaption, [&](NxDialogDriver &d) {
    edit = d.Text(IDC_LDAP_BRANCH_EDIT).GetString();
    listEnabled = d.Enabled(IDC_LDAP_BRANCHES) && d.Enabled(IDC_LDAP_BRANCH_EDIT);
    nameEnabled = d.Enabled(IDC_LDAP_NAME);
    addEnabled = d.Enabled(IDC_LDAP_BRANCH_ADD);
    d.Select(IDC_LDAP_BRANCHES, 0);
    d.Click(IDC_LDAP_BRANCH_EDIT);
    d.Click(IDCANCEL);
  }, [&](NxDialogScript &script) {
    // This step runs while the click on the Edit button above is still in progress; the click
    // returns once the branch dialog has closed.
    script.Expect("LDAP Branch Definition", [&](NxDialogDriver &d) {
      path = d.Text(IDC_LDAP_BRANCH_PATH).GetString();
      pathEnabled = d.Enabled(IDC_LDAP_BRANCH_PATH);
      cancelEnabled = d.Enabled(IDCANCEL);
      d.Click(IDCANCEL);
    });
  });
  EXPECT_EQ(edit, "&View");
  EXPECT_TRUE(listEnabled);
  EXPECT_FALSE(nameEnabled);
  EXPECT_FALSE(addEnabled);
  EXPECT_EQ(path, "o=acme");
  EXPECT_FALSE(pathEnabled);
  EXPECT_TRUE(cancelEnabled);
  Drop(unit);
}

// Names are compared part by part, without regard to letter case or to blanks around the
// separators. So O=ACME equals o=acme, but o=xacme is no child of it, and in cn=a\,o=acme the
// escaped comma belongs to the value, which makes the whole path a single name.
TEST_F(LdapPageTest, BranchesMayNeitherHoldNorLieInOneAnother)
{
  struct Case {
    const char *what;
    Row list;
    // Null stands for the long path built below, which cannot be written as a literal in the
    // table.
    const char *path;
    const char *refusal;  // null: accepted
  } cases[] = {
      {"child", {"o=acme"}, "ou=sales,o=acme", "Branch should not be a parent or a child of another branch"},
      {"parent", {"ou=sales,o=acme"}, "o=acme", "Branch should not be a parent or a child of another branch"},
      {"equal in other case", {"o=acme"}, "O=ACME", "Branch should not be a parent or a child of another branch"},
      {"blanks", {"o=acme"}, " ou = x , o = acme ", "Branch should not be a parent or a child of another branch"},
      {"a mere text suffix", {"o=acme"}, "o=xacme", nullptr},
      {"an escaped comma", {"o=acme"}, "cn=a\\,o=acme", nullptr},
      // A valid name, but the objects file would keep apostrophes for its quotes.
      {"a quoted comma", {"o=acme"}, "cn=\"a,o=acme\"",
       "Branch path cannot hold double quotes (\"): the policy files have no way to store them.\n"
       "Please use apostrophes (') instead."},
      {"empty", {}, "", "Bad LDAP DN syntax"},
      {"no name", {}, "bad", "Bad LDAP DN syntax"},
      {"2048 characters", {}, nullptr, "Bad LDAP DN syntax"},
  };
  // Two characters for "o=" and 2046 letters make 2048, a length that is refused although the
  // syntax is good.
  std::string longPath = "o=" + std::string(2046, 'a');
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Builds the stored list, for example :branches ( : ("o=acme")), or an empty list when the
    // case has no branches.
    std::string branches = ":branches (";
    for (const std::string &b : c.list)
      branches += " : (\"" + b + "\")";
    branches += ")";
    CNxObject *unit = Unit(":server (:type (refobj) :refname (\"#_web\")) " + branches);
    const char *path = c.path ? c.path : longPath.c_str();
    boxes.Clear();
    if (c.refusal)
      boxes.Answer(IDOK);
    // Saved without any branch, the unit says it cannot manage users.
    if (c.refusal && c.list.empty())
      boxes.Answer(IDOK);
    bool stayed = false;
    Row listed;
    EditObject(unit, kCaption, [&](NxDialogDriver &d) {
      d.Click(IDC_LDAP_BRANCH_ADD);
      listed = Listed(d, IDC_LDAP_BRANCHES);
      d.Click(IDOK);
    }, [&](NxDialogScript &script) {
      script.Expect("LDAP Branch Definition", [&](NxDialogDriver &d) {
        d.Type(IDC_LDAP_BRANCH_PATH, path);
        d.Click(IDOK);
        // Read before Cancel, because afterwards the dialog is closed in either case and a refusal
        // could no longer be told from an acceptance.
        stayed = d.IsOpen();
        if (stayed)
          d.Click(IDCANCEL);
      });
    });
    Row expected = c.list;
    // Runs for accepted paths only. These are not empty, so the search for the first character
    // that is not a blank finds one.
    if (!c.refusal)
      expected.push_back(std::string(path).substr(std::string(path).find_first_not_of(' ')));
    EXPECT_EQ(stayed, c.refusal != nullptr);
    EXPECT_EQ(listed, expected);
    EXPECT_EQ(List(unit->GetSet(), "branches"), expected);
    if (c.refusal) {
      // The first box comes from the branch dialog. The second appears in the cases that start
      // with no branch, when OK on the sheet saves the unit still without one.
      ASSERT_EQ(boxes.Shown().size(), c.list.empty() ? 2u : 1u);
      EXPECT_EQ(boxes.Shown()[0].text, c.refusal);
      EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
    }
    Drop(unit);
  }
}

// O=Acme equals the stored o=acme, so the edit would be refused if the branch were compared with
// itself as well. Moving it to ou=x,o=zeta is refused because of the other entry in the list.
TEST_F(LdapPageTest, AnEditedBranchIsComparedWithTheOthersOnly)
{
  CNxObject *unit = Unit(":server (:type (refobj) :refname (\"#_web\")) :branches (: (\"o=acme\") : (\"o=zeta\"))");
  boxes.Answer(IDOK);
  Row listed;
  std::string shownPath;
  EditObject(unit, kCaption, [&](NxDialogDriver &d) {
    d.Select(IDC_LDAP_BRANCHES, 0);
    d.Click(IDC_LDAP_BRANCH_EDIT);  // into o=zeta: refused
    d.Select(IDC_LDAP_BRANCHES, 0);
    d.Click(IDC_LDAP_BRANCH_EDIT);  // itself in other letters: accepted
    listed = Listed(d, IDC_LDAP_BRANCHES);
    d.Click(IDOK);
  }, [&](NxDialogScript &script) {
    // The two steps have the same title and are used in order, the first by the first Edit and the
    // second by the second.
    script.Expect("LDAP Branch Definition", [&](NxDialogDriver &d) {
      shownPath = d.Text(IDC_LDAP_BRANCH_PATH).GetString();
      d.Type(IDC_LDAP_BRANCH_PATH, "ou=x,o=zeta");
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen());
      d.Click(IDCANCEL);
    });
    script.Expect("LDAP Branch Definition", [&](NxDialogDriver &d) {
      d.Type(IDC_LDAP_BRANCH_PATH, "O=Acme");
      d.Click(IDOK);
    });
  });
  EXPECT_EQ(shownPath, "o=acme");
  // The edited branch keeps its row and the letters as typed.
  EXPECT_EQ(listed, (Row{"O=Acme", "o=zeta"}));
  EXPECT_EQ(List(unit->GetSet(), "branches"), (Row{"O=Acme", "o=zeta"}));
  EXPECT_EQ(Texts(), (Row{"Branch should not be a parent or a child of another branch"}));
  Drop(unit);
}

// Calls the comparison directly. It is true for equal names and when one name ends in all the
// parts of the other; an empty or unparsable name overlaps with nothing.
TEST_F(LdapPageTest, OverlapIsDecidedByWholeRelativeNames)
{
  struct Case {
    const char *a, *b;
    bool overlap;
  } cases[] = {
      {"o=acme", "o=acme", true},
      {"ou=sales,o=acme", "o=acme", true},
      {"o=acme", "ou=sales , O=Acme", true},
      {"cn=a+sn=b,o=acme", "SN=B+CN=A,o=acme", false},  // order of assertions kept
      {"o=xacme", "o=acme", false},
      {"cn=a\\,o=acme", "o=acme", false},
      {"ou=a,o=acme", "ou=b,o=acme", false},
      {"o=acme", "", false},
      {"o=acme", "bad", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.a) + " | " + c.b);
    EXPECT_EQ(LdapBranchesOverlap(c.a, c.b), c.overlap);
    // The relation has to be symmetric, since either branch may be the parent.
    EXPECT_EQ(LdapBranchesOverlap(c.b, c.a), c.overlap);
  }
}

// The stored range is upside down, strong as the minimum and export as the maximum. With SSL the
// first OK is refused and the maximum has to be raised; without SSL the controls are disabled and
// the pair is saved as it stands.
TEST_F(LdapPageTest, TheStrengthRangeIsCheckedOnlyWithSsl)
{
  for (bool ssl : {true, false}) {
    SCOPED_TRACE(ssl ? "SSL" : "no SSL");
    CNxObject *unit = Unit(std::string(":ldap_use_ssl (") + (ssl ? "true" : "false") +
                           ") :ldap_ssl_strength_min (strong) :ldap_ssl_strength_max (export) " + kNeeds);
    boxes.Clear();
    if (ssl)
      boxes.Answer(IDOK);
    bool radiosEnabled = !ssl, stayed = false;
    std::string port;
    int result = EditObject(unit, kCaption, [&](NxDialogDriver &d) {
      d.SelectTab(1);
      // All three must be enabled for true, and radiosEnabled starts as the opposite of what the
      // pass expects.
      radiosEnabled = d.Enabled(IDC_LDAP_MIN_AUTH) && d.Enabled(IDC_LDAP_MAX_STRONG) && d.Enabled(IDC_LDAP_SSL_PORT);
      EXPECT_FALSE(d.Enabled(IDC_LDAP_FETCH_FINGERPRINTS)) << "no session";
      port = d.Text(IDC_LDAP_SSL_PORT).GetString();
      EXPECT_EQ(d.Check(IDC_LDAP_MIN_STRONG), 1);
      EXPECT_EQ(d.Check(IDC_LDAP_MAX_EXPORT), 1);
      d.Click(IDOK);
      stayed = d.IsOpen();
      if (stayed) {
        // Minimum and maximum are now both strong; equal ends make a valid range.
        d.Click(IDC_LDAP_MAX_STRONG);
        d.Click(IDOK);
      }
    });
    EXPECT_EQ(radiosEnabled, ssl);
    // The unit stores no SSL port. The sheet shows 636 of its own accord, even with SSL off, and
    // OK saves it.
    EXPECT_EQ(port, "636");
    EXPECT_EQ(stayed, ssl);
    EXPECT_EQ(result, 1);
    if (ssl)
      EXPECT_EQ(Texts(), (Row{"Minimum value can't be greater than maximum value"}));
    else
      EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(Attr(unit, "ldap_ssl_strength_min"), "strong");
    EXPECT_EQ(Attr(unit, "ldap_ssl_strength_max"), ssl ? "strong" : "export");
    EXPECT_EQ(Attr(unit, "ldap_ssl_port"), "636");
    Drop(unit);
  }
}

// OK first asks for at least one allowed scheme, then that the default is among them, then that
// RADIUS or TACACS has a server. With every scheme off the default is not allowed either, yet only
// the first message appears.
TEST_F(LdapPageTest, UsersPreferencesNeedAnAllowedSchemeAndItsServer)
{
  File(NXCAT_USERS, g_nxUserClasses, "(Default :type (template))");
  // Gives the TACACS combo one server to pick. No RADIUS server is made.
  Server("(tac1 :type (tacacs) :server (:type (refobj) :refname (\"#_web\")))");
  // Each scheme has to be switched off by name, because one the unit does not mention counts as
  // allowed: the TACACS case with an empty list is accepted.
  const std::string none = ":SKey (false) :SecurID (false) :\"OS Password\" (false) :\"Nexora Password\" (false) "
                           ":RADIUS (false) :Defender (false) :TACACS (false)";
  struct Case {
    const char *what;
    std::string schemes;
    int defaultRow;        // of SecurID, OS Password, Nexora Password, Axent Pathways, RADIUS, TACACS
    bool chooseTacacs;     // a TACACS server picked
    const char *refusal;   // null: accepted
  } cases[] = {
      {"no scheme", none, 2, false, "At least one Authentication scheme should be allowed"},
      {"default not allowed", ":SecurID (false)", 0, false,
       "Default authentication scheme is not allowed.\nEither enable this scheme, or select a default scheme that is "
       "allowed."},
      {"Axent Pathways through Defender", ":Defender (true)", 3, false, nullptr},
      {"TACACS without its server", "", 5, false,
       "Can't select this default authentication method. No default server."},
      {"RADIUS without its server", "", 4, false,
       "Can't select this default authentication method. No default server."},
      {"TACACS with its server", "", 5, true, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxObject *unit = Unit(":user_usage (true) :ldap_usage (: (user)) " + c.schemes + " " + kNeeds);
    boxes.Clear();
    if (c.refusal)
      boxes.Answer(IDOK);
    bool serverShown = false;
    int result = EditObject(unit, kCaption, [&](NxDialogDriver &d) {
      d.SelectTab(2);
      d.Select(IDC_LDAP_DEFAULT_AUTH, c.defaultRow);
      // Rows 4 and 5, RADIUS and TACACS, are the ones that bring up a server combo.
      serverShown = d.Visible(IDC_LDAP_TACACS_SERVER) || d.Visible(IDC_LDAP_RADIUS_SERVER);
      if (c.chooseTacacs)
        d.Select(IDC_LDAP_TACACS_SERVER, 0);
      d.Click(IDOK);
      if (d.IsOpen())
        d.Click(IDCANCEL);
    });
    EXPECT_EQ(serverShown, c.defaultRow >= 4);
    EXPECT_EQ(result, c.refusal ? 2 : 1);
    if (c.refusal) {
      EXPECT_EQ(Texts(), (Row{c.refusal}));
    } else {
      EXPECT_TRUE(boxes.Shown().empty());
      // A unit saved without a template of its own choice ends up referring to the one named
      // Default.
      EXPECT_EQ(GetRefTargetName(unit->GetSet(), "default_template"), std::string("Default"));
    }
    Drop(unit);
  }
}

// While the template is not in use the disabled combo shows Standard User, although the unit
// refers to Alpha. Checking the box enables the combo and disables the default scheme, as a unit
// takes one or the other.
TEST_F(LdapPageTest, TheTemplateComboIdlesOnTheDefaultTemplate)
{
  File(NXCAT_USERS, g_nxUserClasses, "(Alpha :type (template))");
  File(NXCAT_USERS, g_nxUserClasses, "(\"Standard User\" :type (template))");
  CNxObject *unit = Unit(std::string(":user_usage (true) :ldap_usage (: (user)) :use_default_template (false) ") +
                         ":default_template (:type (refobj) :refname (\"#_Alpha\")) " + kNeeds);
  CString idle, chosen;
  bool idleEnabled = true, usedEnabled = false, schemeEnabled = true;
  int result = EditObject(unit, kCaption, [&](NxDialogDriver &d) {
    d.SelectTab(2);
    idle = d.Text(IDC_LDAP_TEMPLATE);
    idleEnabled = d.Enabled(IDC_LDAP_TEMPLATE);
    d.Click(IDC_LDAP_USE_TEMPLATE);
    usedEnabled = d.Enabled(IDC_LDAP_TEMPLATE);
    schemeEnabled = d.Enabled(IDC_LDAP_DEFAULT_AUTH);
    EXPECT_EQ(d.Check(IDC_LDAP_USE_DEFAULT_AUTH), 0);
    // Row 0 is read back instead of being assumed, so the test does not depend on how the combo
    // orders its templates.
    d.Select(IDC_LDAP_TEMPLATE, 0);
    chosen = d.Text(IDC_LDAP_TEMPLATE);
    d.Click(IDOK);
  });
  EXPECT_EQ(result, 1);
  EXPECT_EQ(std::string(idle.GetString()), "Standard User");
  EXPECT_FALSE(idleEnabled);
  EXPECT_TRUE(usedEnabled);
  EXPECT_FALSE(schemeEnabled);
  EXPECT_EQ(Attr(unit, "use_default_template"), "true");
  EXPECT_EQ(Attr(unit, "use_default_auth"), "false");
  EXPECT_EQ(GetRefTargetName(unit->GetSet(), "default_template"), std::string(chosen.GetString()));
  Drop(unit);
}

}  // namespace
