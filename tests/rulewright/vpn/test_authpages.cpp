// The authentication actions' sheets: Client Auth (General and Limits), User
// Auth and Session Auth, opened through the action's Edit as the Action cell
// does, and what OK, Cancel and a refused check do to the action's set.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "tests/rulewright/vpn/actionfixture.h"

namespace {

// Opens each authentication action's property sheet through Run(), acts on it inside a callback,
// and then compares the action's set with what the sheet should have stored. Run() gives 1 after
// OK and 2 after Cancel. Message boxes are answered from a queue, so an answer has to be queued
// before the click that raises its box. The choices on a page also depend on the setup set and the
// objects in the store, which tests change before opening the sheet.
class AuthPagesTest : public ActionSheetFixture {
protected:
  // The attributes are spliced into the set's text as they are, so the caller writes them in set
  // syntax. With none given, the sheet has to show its own defaults.
  std::unique_ptr<CNxObject> ClientAuth(const std::string &attrs = "")
  {
    return Make(RUNTIME_CLASS(CNxClientAuthMenuObj), "(\"Client Auth\" :type (auth_client) " + attrs + ")");
  }
  std::unique_ptr<CNxObject> SessionAuth(const std::string &attrs = "")
  {
    return Make(RUNTIME_CLASS(CNxSessionAuthMenuObj), "(\"Session Auth\" :type (auth_session) " + attrs + ")");
  }
  // The value stays in the store's setup set for the rest of the test, so later cases of a table
  // see it as well.
  void SetupAttr(const char *key, const char *value) { SetAttrString(store.GetSetupSet(), NxAtom(key), value); }
};

TEST_F(AuthPagesTest, ClientAuthDefaultsToManualAndStoresIt)
{
  // The action carries no sign-on attributes, so everything stored after OK comes from the page's
  // defaults.
  auto action = ClientAuth();
  std::vector<std::string> tabs;
  EXPECT_EQ(Run(action.get(), "Client Authentication Action Properties",
                [&](NxDialogDriver &d) {
                  tabs = Tabs(d);
                  EXPECT_EQ(d.Check(IDC_AUTH_MANUAL), BST_CHECKED);
                  EXPECT_EQ(d.Check(IDC_AUTH_STANDARD), BST_CHECKED);
                  EXPECT_EQ(Shown(d, IDC_AUTH_SOURCE), "Intersect with User Database");
                  d.Click(IDOK);
                }),
            1);
  EXPECT_EQ(tabs, (std::vector<std::string>{"General", "Limits"}));
  EXPECT_EQ(Attr(action.get(), "signon_method"), "manual sign-on");
  EXPECT_EQ(Attr(action.get(), "ruletype"), "standard sign on");
  EXPECT_EQ(Attr(action.get(), "src_options"), "intersect with user database");
  // Loaded standard, the destination combo is greyed with what it showed.
  EXPECT_EQ(Attr(action.get(), "dst_options"), "intersect with user database");
}

TEST_F(AuthPagesTest, SingleSignOnIsOfferedOnlyWhenTheSetupHasIt)
{
  // The order matters: SetupAttr() leaves has_sso behind, so the absent case can only be tested
  // first.
  struct Case {
    const char *hasSso;  // null: absent
    bool shown;
    int checked;
  } cases[] = {{nullptr, false, IDC_AUTH_MANUAL}, {"false", false, IDC_AUTH_MANUAL}, {"true", true, IDC_AUTH_SSO}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.hasSso ? c.hasSso : "absent");
    if (c.hasSso)
      SetupAttr("has_sso", c.hasSso);
    // The action asks for single sign-on in every case. What varies is whether the setup lets the
    // page show it.
    auto action = ClientAuth(":signon_method (\"sso based sign-on\")");
    Run(action.get(), "Client Authentication Action Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(d.Visible(IDC_AUTH_SSO), c.shown);
      EXPECT_EQ(d.Check(c.checked), BST_CHECKED);
      d.Click(IDOK);
    });
    // Where single sign-on is not offered, OK overwrites the stored method with the manual one the
    // page fell back to.
    EXPECT_EQ(Attr(action.get(), "signon_method"), c.shown ? "sso based sign-on" : "manual sign-on");
  }
}

TEST_F(AuthPagesTest, StandardSignOnForcesTheDestinationOption)
{
  // Loaded standard: the combo is greyed.
  auto standard = ClientAuth(":ruletype (\"standard sign on\") :dst_options (\"intersect with user database\")");
  // Cancel is used here because only the greyed state of a freshly loaded sheet matters.
  Run(standard.get(), "Client Authentication Action Properties", [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_AUTH_DESTINATION));
    d.Click(IDCANCEL);
  });
  // Clicked: the second row is chosen and greyed; Specific frees it again.
  auto specific = ClientAuth(":ruletype (\"specific sign on\") :dst_options (\"intersect with user database\")");
  EXPECT_EQ(Run(specific.get(), "Client Authentication Action Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_TRUE(d.Enabled(IDC_AUTH_DESTINATION));
                  // Clicking the choice that is already set must leave the destination combo
                  // enabled.
                  d.Click(IDC_AUTH_SPECIFIC);
                  EXPECT_TRUE(d.Enabled(IDC_AUTH_DESTINATION));
                  d.Click(IDC_AUTH_STANDARD);
                  EXPECT_FALSE(d.Enabled(IDC_AUTH_DESTINATION));
                  // The action was loaded with the "intersect" option, so this text shows that the
                  // click on Standard changed the row and did not merely grey the combo.
                  EXPECT_EQ(Shown(d, IDC_AUTH_DESTINATION), "Ignore User Database");
                  d.Click(IDOK);
                }),
            1);
  EXPECT_EQ(Attr(specific.get(), "ruletype"), "standard sign on");
  EXPECT_EQ(Attr(specific.get(), "dst_options"), "ignore user database");
}

TEST_F(AuthPagesTest, TheTrackingMatchesTheSetupsAlertMenu)
{
  // The setup's entry is stored (its own set), not the page's text.
  NxSet *menu = ParseSet("(\"\" : (Auth :text (Log)) : (AuthAlert :text (Alert)))");
  store.GetSetupSet()->Set(NxAtom("AU_alertmenu"), menu);
  // Index 1 is the second entry, AuthAlert. The pointer is kept to recognise that same set after
  // OK.
  NxSet *entry = menu->ValueAt(1);
  auto action = ClientAuth();
  Run(action.get(), "Client Authentication Action Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Check(IDC_CLAUTH_TRACK_NONE), BST_UNCHECKED);
    d.Click(IDC_CLAUTH_TRACK_ALERT);
    d.Click(IDOK);
  });
  // Compares addresses, not text: the action must hold the menu's own entry, and a copy with equal
  // contents would fail.
  EXPECT_EQ(action->GetSet()->Find(NxAtom("accept_track")), entry);
}

TEST_F(AuthPagesTest, LimitsRefuseValuesOutOfRangeAndAcceptEmptyOnes)
{
  struct Case {
    const char *what;
    int edit;
    const char *typed;
    bool refused;
    const char *attr;
  } cases[] = {
      {"hours 25", IDC_AUTH_HOURS, "25", true, "clauth_to_hours"},
      {"hours 24", IDC_AUTH_HOURS, "24", false, "clauth_to_hours"},
      {"minutes 60", IDC_AUTH_MINUTES, "60", true, "clauth_to_minutes"},
      {"minutes 59", IDC_AUTH_MINUTES, "59", false, "clauth_to_minutes"},
      {"sessions 101", IDC_AUTH_SESSIONS, "101", true, "sessions"},
      {"sessions 100", IDC_AUTH_SESSIONS, "100", false, "sessions"},
      {"hours empty", IDC_AUTH_HOURS, "", false, "clauth_to_hours"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Both infinite flags are false so that the edits are enabled, and the starting values 1, 2
    // and 3 differ from everything typed, so an unchanged field cannot pass for a stored one.
    auto action = ClientAuth(":clauth_to_infinite (false) :sessions_infinite (false) :clauth_to_hours (1)"
                             " :clauth_to_minutes (2) :sessions (3)");
    // Queued only for the refused cases, since the answer must be ready before OK raises the box.
    if (c.refused)
      boxes.Answer(IDOK);
    int result = Run(action.get(), "Client Authentication Action Properties", [&](NxDialogDriver &d) {
      // Page 1 is Limits, the second tab.
      d.SelectTab(1);
      d.Type(c.edit, c.typed);
      d.Click(IDOK);
      if (c.refused) {
        EXPECT_TRUE(d.IsOpen());
        // After a refusal the focus has to be on the field at fault, and the sheet stays open
        // until Cancel ends it with 2.
        EXPECT_EQ(d.FocusId(), c.edit);
        d.Click(IDCANCEL);
      }
    });
    EXPECT_EQ(result, c.refused ? 2 : 1);
    // A refusal names the range the field takes.
    std::vector<std::string> shown = TakeBoxes();
    ASSERT_EQ(shown.size(), c.refused ? 1u : 0u);
    if (c.refused) {
      EXPECT_EQ(shown[0].rfind("Value is not valid!\nEnter a number from ", 0), 0u) << shown[0];
    }
    // An empty field is stored as an empty value: the "hours empty" case compares the attribute
    // with "".
    if (!c.refused) {
      EXPECT_EQ(Attr(action.get(), c.attr), c.typed);
    }
  }
}

TEST_F(AuthPagesTest, IndefiniteAndInfiniteGreyTheirFields)
{
  auto action = ClientAuth(":clauth_to_infinite (true) :sessions_infinite (false) :clauth_refreshable (true)");
  Run(action.get(), "Client Authentication Action Properties", [&](NxDialogDriver &d) {
    d.SelectTab(1);
    EXPECT_FALSE(d.Enabled(IDC_AUTH_HOURS));
    // Indefinite greys the refreshable box but keeps the check it was loaded with.
    EXPECT_FALSE(d.Enabled(IDC_AUTH_REFRESHABLE));
    EXPECT_EQ(d.Check(IDC_AUTH_REFRESHABLE), BST_CHECKED);
    EXPECT_TRUE(d.Enabled(IDC_AUTH_SESSIONS));
    // Choosing the timed option brings the hour and minute fields back, and OK then stores
    // clauth_to_infinite as false.
    d.Click(IDC_AUTH_HOURS_RADIO);
    EXPECT_TRUE(d.Enabled(IDC_AUTH_MINUTES));
    d.Click(IDC_AUTH_SESSIONS_INFINITE);
    EXPECT_FALSE(d.Enabled(IDC_AUTH_SESSIONS));
    EXPECT_TRUE(d.Enabled(IDC_AUTH_SESSIONS_SPIN));
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(action.get(), "clauth_to_infinite"), "false");
  EXPECT_EQ(Attr(action.get(), "sessions_infinite"), "true");
}

TEST_F(AuthPagesTest, UserAuthAddsItsOptionsAndDefaultsToPredefinedServers)
{
  auto action = Make(RUNTIME_CLASS(CNxUserAuthMenuObj), "(\"User Auth\" :type (auth_user))");
  EXPECT_EQ(Run(action.get(), "User Authentication Action Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_EQ(d.Check(IDC_AUTH_HTTP_PREDEFINED), BST_CHECKED);
                  d.Click(IDOK);
                }),
            1);
  // The HTTP choice sits one level down, in a nested "options" set that the action did not have
  // before OK.
  EXPECT_EQ(Attr(action->GetSet()->Find(NxAtom("options")), "rule_auth_http_allow"),
            "Allow Predefined Servers Only");
}

TEST_F(AuthPagesTest, SessionAgentIsTheRedDstObjectOrAHostByName)
{
  auto dst = SessionAuth(":snauth.agent (Dst)");
  Run(dst.get(), "Session Authentication Action Properties", [&](NxDialogDriver &d) {
    // Each row's item data points to its object, which gives access to the class and the set
    // behind the shown name.
    CComboBox *agents = Combo(d, IDC_AUTH_AGENT_COMBO);
    auto *chosen = reinterpret_cast<CNxObject *>(agents->GetItemData(agents->GetCurSel()));
    ASSERT_NE(chosen, nullptr);
    EXPECT_TRUE(chosen->IsKindOf(RUNTIME_CLASS(CNxDstObj)));
    EXPECT_STREQ(chosen->GetName(), "Dst");
    EXPECT_STREQ(GetAttrString(chosen->GetSet(), NxAtom("color")), "red");
    // Hosts and gateways, then Dst and Src; the network and the group are not agents.
    std::vector<std::string> listed;
    for (int i = 0; i < agents->GetCount(); ++i)
      listed.push_back(reinterpret_cast<CNxObject *>(agents->GetItemData(i))->GetName());
    // Five rows are three hosts and gateways at 0 to 2, then Dst at 3 and Src at 4.
    EXPECT_EQ(listed.size(), 5u);
    EXPECT_EQ(listed[3], "Dst");
    EXPECT_EQ(listed[4], "Src");
    EXPECT_EQ(std::count(listed.begin(), listed.end(), "lan"), 0);
    // This box depends on policy server verification, which this action does not use. The
    // verification test further down clicks it while verification is on.
    EXPECT_FALSE(d.Enabled(IDC_AUTH_ENCRYPTED_ONLY));
    ChooseObject(d, IDC_AUTH_AGENT_COMBO, "gw");
    d.Click(IDOK);
  });
  EXPECT_EQ(Attr(dst.get(), "snauth.agent"), "gw");
  // Stored without it and left unchecked, the action stays stored so.
  EXPECT_EQ(Attr(dst.get(), "accept_iff_encrypted"), "<absent>");
}

TEST_F(AuthPagesTest, ADeletedAgentIsNotChosenAndOkWaitsForOne)
{
  auto action = SessionAuth(":snauth.agent (old-gw)");
  // The one answer is for the first OK, which must be refused because no agent is chosen. The
  // second OK raises no box.
  boxes.Answer(IDOK);
  EXPECT_EQ(Run(action.get(), "Session Authentication Action Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_EQ(Chosen(d, IDC_AUTH_AGENT_COMBO), "<none>");
                  d.Click(IDOK);
                  EXPECT_TRUE(d.IsOpen());
                  ChooseObject(d, IDC_AUTH_AGENT_COMBO, "Src");
                  d.Click(IDOK);
                }),
            1);
  // Read from the box list directly, because TakeBoxes() keeps only the texts and the icon is
  // checked as well.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Agent not specified.");
  EXPECT_EQ(boxes.Shown()[0].icon(), UINT(MB_ICONWARNING));
  EXPECT_EQ(Attr(action.get(), "snauth.agent"), "Src");
}

TEST_F(AuthPagesTest, VerificationNeedsAPolicyServer)
{
  // The action names lms before any such server is in the store, so the first run has nothing to
  // choose and OK is refused.
  auto action = SessionAuth(":netso_check (true) :snauth.agent (Dst) :snauth.verifier_ps (lms)");
  boxes.Answer(IDOK);
  EXPECT_EQ(Run(action.get(), "Session Authentication Action Properties",
                [&](NxDialogDriver &d) {
                  // With netso_check on, the agent combo gives way to the policy server combo;
                  // switching it off in the last run reverses that.
                  EXPECT_FALSE(d.Enabled(IDC_AUTH_AGENT_COMBO));
                  EXPECT_TRUE(d.Enabled(IDC_AUTH_POLICY_SERVER));
                  d.Click(IDOK);
                  EXPECT_TRUE(d.IsOpen());
                  d.Click(IDCANCEL);
                }),
            2);
  EXPECT_EQ(TakeBoxes(), std::vector<std::string>{"Policy Server not specified."});
  // With the server in the store it is chosen; unchecking goes back to the agent.
  File(NXCAT_SERVERS, RUNTIME_CLASS(CNxObject), "(lms :type (lms_server))");
  // A server of another type, filed so that the count of 1 below proves the combo filters by type.
  File(NXCAT_SERVERS, RUNTIME_CLASS(CNxObject), "(radius1 :type (radius))");
  EXPECT_EQ(Run(action.get(), "Session Authentication Action Properties",
                [&](NxDialogDriver &d) {
                  EXPECT_EQ(Chosen(d, IDC_AUTH_POLICY_SERVER), "lms");
                  EXPECT_EQ(Combo(d, IDC_AUTH_POLICY_SERVER)->GetCount(), 1);
                  d.Click(IDC_AUTH_ENCRYPTED_ONLY);
                  d.Click(IDOK);
                }),
            1);
  EXPECT_EQ(Attr(action.get(), "accept_iff_encrypted"), "true");
  EXPECT_EQ(Run(action.get(), "Session Authentication Action Properties",
                [&](NxDialogDriver &d) {
                  // Unchecking verification enables the agent combo with the stored Dst chosen,
                  // greys the server combo and clears the encrypted-only box that the previous run
                  // had stored as true.
                  d.Click(IDC_AUTH_VERIFY);
                  EXPECT_EQ(Chosen(d, IDC_AUTH_AGENT_COMBO), "Dst");
                  EXPECT_TRUE(d.Enabled(IDC_AUTH_AGENT_COMBO));
                  EXPECT_FALSE(d.Enabled(IDC_AUTH_POLICY_SERVER));
                  EXPECT_EQ(d.Check(IDC_AUTH_ENCRYPTED_ONLY), BST_UNCHECKED);
                  d.Click(IDOK);
                }),
            1);
  EXPECT_EQ(Attr(action.get(), "netso_check"), "false");
  // The policy server's name stays stored although verification is off, so turning verification on
  // again can find it.
  EXPECT_EQ(Attr(action.get(), "snauth.verifier_ps"), "lms");
}

TEST_F(AuthPagesTest, WithoutTheRuleBaseWriteBitEverythingIsGreyButTheDestinationLabel)
{
  // Clears one bit and leaves all others set, giving 0xFFFFFF7F, so anything greyed is greyed by
  // this bit alone.
  store.SetPermissions(0xFFFFFFFF & ~0x80u);
  auto action = ClientAuth();
  NxSet *before = nxset_copy(action->GetSet(), -1);
  std::string text = SetText(before);
  Run(action.get(), "Client Authentication Action Properties", [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDOK));
    EXPECT_TRUE(d.Enabled(IDC_AUTH_DESTINATION_LABEL));
    // The casts give the braced list a single element type, which the loop needs in order to
    // deduce it.
    for (int id : {int(IDC_AUTH_SOURCE), int(IDC_AUTH_DESTINATION), int(IDC_AUTH_SPECIFIC), int(IDC_AUTH_MANUAL),
                   int(IDC_CLAUTH_TRACK_LOG)})
      EXPECT_FALSE(d.Enabled(id)) << id;
    d.SelectTab(1);
    EXPECT_FALSE(d.Enabled(IDC_AUTH_SESSIONS_INFINITE));
    d.Click(IDCANCEL);
  });
  // Opening the sheet and cancelling it must leave the action's text exactly as it was.
  EXPECT_EQ(SetText(action->GetSet()), text);
  nxset_release(before);
}

}  // namespace
