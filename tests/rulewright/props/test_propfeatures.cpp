// The LDAP, High Availability, IP Pool NAT and Desktop Security pages: the
// LDAP time-out within the TCP session's, the features that may not be
// switched off while objects use them, and the desktop policies of the setup
// with their codes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "props/propfeatures.h"
#include "props/res/rwpropsres.h"
#include "tests/rulewright/props/propsfixture.h"

namespace {

// Drives the four feature pages through a real sheet and checks three things: the message boxes
// raised, the state of the controls, and the properties stored afterwards. A test first prepares
// properties, gateway marks or setup sets, and queues an answer for a box it expects. It then runs
// the sheet and copies control states into locals, because the controls can be read only while the
// sheet is open. The stored values are compared after it closes. The fixture's boxes and app are
// shared by the runs within a test, so leftovers from one run would reach the next.
class FeaturePages : public PropsTest {
protected:
  // This runs once per test, so a test that drops the app midway has to repeat StartLocal and
  // WithoutClusters itself.
  void SetUp() override
  {
    PropsTest::SetUp();
    ASSERT_TRUE(StartLocal());
    WithoutClusters();
  }
  // Marks the bundled gateway.
  void MarkGateway(const char *key)
  {
    CNxObject *gateway = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw");
    // A failed ASSERT here leaves only this helper; the calling test carries on with the gateway
    // unmarked.
    ASSERT_NE(gateway, nullptr);
    SetAttrString(gateway->GetSet(), NxAtom(key), "true");
  }
  // Reading also empties the record, so a second call returns only the boxes raised since the
  // first. The loops below rely on this to keep one case's messages out of the next.
  std::vector<std::string> Texts()
  {
    std::vector<std::string> out;
    for (auto &b : boxes.Shown())
      out.push_back(b.text);
    boxes.Clear();
    return out;
  }
};

TEST_F(FeaturePages, LdapFillsItsDefaultsAndGreysThemWhileOff)
{
  ClearProps();
  std::vector<std::string> shown;
  // Starts at the failing value, so the test cannot pass if the callback never gets as far as the
  // loop.
  bool anyEnabled = true;
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_LDAP);
    anyEnabled = false;
    for (int i = 0; i < kRwLdapBindings.count; ++i) {
      const RwPropBinding &row = kRwLdapBindings.rows[i];
      shown.push_back(Shown(d, row));
      // Row 0 is left out of the check because it may stay enabled while the feature is off; the
      // rows after it must all be grey.
      anyEnabled = anyEnabled || (i > 0 && d.Enabled(row.control));
    }
    d.Click(IDOK);
  });
  // The expected texts come from the same table the page exchanges, so a changed default needs no
  // edit here. Each row must have an absentShows text, since a null cannot become a std::string.
  std::vector<std::string> expected;
  for (int i = 0; i < kRwLdapBindings.count; ++i)
    expected.push_back(kRwLdapBindings.rows[i].absentShows);
  EXPECT_EQ(shown, expected);
  EXPECT_FALSE(anyEnabled);
  for (int i = 0; i < kRwLdapBindings.count; ++i) {
    const RwPropBinding &row = kRwLdapBindings.rows[i];
    // A null absentSaves means that pressing OK must leave the key unwritten, which Prop reports
    // as "<absent>".
    EXPECT_EQ(Prop(row.key), row.absentSaves ? row.absentSaves : "<absent>") << row.key;
  }
}

TEST_F(FeaturePages, LdapTimeoutMayNotExceedTheTcpSession)
{
  // The request time-out typed is 4000 in each case. Against 3600 it is refused; against 4000 it
  // passes, because equal is allowed. With an absent or empty session time-out there is nothing to
  // compare with, and it passes too.
  struct Case {
    const char *tcp;  // null: absent
    bool refused;
  } cases[] = {{"3600", true}, {"4000", false}, {nullptr, false}, {"", false}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.tcp ? c.tcp : "absent");
    Props()->Remove(NxAtom("tcptimeout"));
    if (c.tcp)
      SetProp("tcptimeout", c.tcp);
    // Stored as off, so that the click below switches LDAP on and opens the time-out field.
    SetProp("nxldap_UseLDAP", "false");
    if (c.refused)
      boxes.Answer(IDOK);
    int focus = 0;
    bool expiryEnabled = true;
    RunSheet([&](NxDialogDriver &d) {
      SelectPage(d, IDD_PROP_LDAP);
      d.Click(IDC_LDAP_USE);
      expiryEnabled = d.Enabled(IDC_LDAP_EXPIRATION);
      d.Type(IDC_LDAP_REQUEST_TIMEOUT, "4000");
      // Trying to leave the page is what runs the comparison. The focus is read straight after,
      // while a refused page is still in front, and Cancel then drops the edits before the next
      // case.
      d.SelectTab(0);
      focus = d.FocusId();
      d.Click(IDCANCEL);
    });
    EXPECT_FALSE(expiryEnabled) << "the expiry waits for its own box";
    std::vector<std::string> texts = Texts();
    if (c.refused) {
      EXPECT_EQ(texts, std::vector<std::string>{"LDAP Timeout can't be greater than TCP session timeout."});
      EXPECT_EQ(focus, IDC_LDAP_REQUEST_TIMEOUT);
    } else {
      EXPECT_EQ(texts, std::vector<std::string>{});
    }
  }
}

// A time-out typed with a leading zero passed the Security Policy page as
// the decimal number it is; the LDAP page compares it as that number too,
// before the save and after a restart.
TEST_F(FeaturePages, LdapReadsATypedTcpTimeoutAsDecimal)
{
  SetProp("nxldap_UseLDAP", "false");
  RunSheet([&](NxDialogDriver &d) {
    // No page is selected first, because the sheet opens on the Security Policy page.
    d.Type(IDC_SEC_TCP_TIMEOUT, "0600");
    SelectPage(d, IDD_PROP_LDAP);
    d.Click(IDC_LDAP_USE);
    // 500 tells the two readings apart: "0600" is 600 in decimal but 384 in octal, and an octal
    // reading would refuse it.
    d.Type(IDC_LDAP_REQUEST_TIMEOUT, "500");
    d.Click(IDOK);
  });
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_EQ(Prop("tcptimeout"), "0600");
  EXPECT_EQ(Prop("nxldap_RequestTimeout"), "500");
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  app.reset();
  ASSERT_TRUE(StartLocal());
  // The restarted app has loaded its objects afresh, so the fixture's preparation is repeated.
  WithoutClusters();
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_LDAP);
    // LDAP is not clicked this time: the first sheet saved it as on, and a click would switch it
    // off. 599 is the largest value below the 600 limit.
    d.Type(IDC_LDAP_REQUEST_TIMEOUT, "599");
    d.Click(IDOK);
  });
  EXPECT_EQ(Texts(), std::vector<std::string>{});
  EXPECT_EQ(Prop("tcptimeout"), "0600");
  EXPECT_EQ(Prop("nxldap_RequestTimeout"), "599");
  // Above the 600 seconds it is still refused.
  boxes.Answer(IDOK);
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_LDAP);
    d.Type(IDC_LDAP_REQUEST_TIMEOUT, "601");
    // The refused OK leaves the sheet open, so Cancel is needed to end the run; the stored 599
    // must survive both.
    d.Click(IDOK);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(Texts(), std::vector<std::string>{"LDAP Timeout can't be greater than TCP session timeout."});
  EXPECT_EQ(Prop("nxldap_RequestTimeout"), "599");
}

TEST_F(FeaturePages, ClustersAndBackupGatewaysStayOnWhileObjectsUseThem)
{
  struct Case {
    const char *mark;  // on the gateway; null: none
    int box;
    const char *message;
  } cases[] = {
      {"cluster_member", IDC_HA_CLUSTERS,
       "Before you disable this option you have to remove all Gateway          \nClusters and Gateway Cluster member "
       "Workstations."},
      {"backup_gw", IDC_HA_BACKUP, "Before you disable this option you have to disable all Backup Gateways."},
      {nullptr, IDC_HA_CLUSTERS, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message ? c.message : "no objects");
    if (c.mark)
      MarkGateway(c.mark);
    // Both features start on, so the click is an attempt to switch one off.
    SetProp("enable_sep_configuration", "true");
    SetProp("enable_mep_configuration", "true");
    if (c.message)
      boxes.Answer(IDOK);
    int checked = -1;
    bool installOn = true;
    RunSheet([&](NxDialogDriver &d) {
      SelectPage(d, IDD_PROP_HA);
      d.Click(c.box);
      // Read right after the click: a refused click must already have put the check mark back,
      // without waiting for the page to be left.
      checked = d.Check(c.box);
      installOn = d.Enabled(IDC_HA_INSTALL_ALL) && d.Enabled(IDC_HA_INSTALL_NOTE);
      d.Click(IDOK);
    });
    if (c.message) {
      EXPECT_EQ(Texts(), std::vector<std::string>{c.message});
      EXPECT_EQ(checked, 1);
      EXPECT_TRUE(installOn);
    } else {
      EXPECT_EQ(Texts(), std::vector<std::string>{});
      EXPECT_EQ(checked, 0);
      // The backup feature is still on in this case, so it alone does not keep both install
      // controls enabled once clusters are off.
      EXPECT_FALSE(installOn);
      EXPECT_EQ(Prop("enable_sep_configuration"), "false");
    }
    // The mark is taken off again so the next case sees only its own; the last case needs a
    // gateway with none.
    if (c.mark)
      app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup("corp-gw")->GetSet()->Remove(NxAtom(c.mark));
  }
}

// Filling the page never complains, even with a feature off that objects
// use; leaving it does, and stores the feature on.
TEST_F(FeaturePages, FillingIsSilentAndLeavingPutsTheFeatureBack)
{
  MarkGateway("cluster_member");
  MarkGateway("ip_pool_farlink");
  SetProp("enable_sep_configuration", "false");
  SetProp("enable_ip_pool", "false");
  // One answer for each of the two pages that will complain when left.
  boxes.Answer(IDOK).Answer(IDOK);
  // 9 is a count the run never expects, so a step that was not reached shows up as a failure.
  size_t onHa = 9, onPool = 9, afterPool = 9;
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_HA);
    onHa = boxes.Shown().size();
    SelectPage(d, IDD_PROP_IPPOOL);
    onPool = boxes.Shown().size();
    SelectPage(d, IDD_PROP_SECURITY);
    afterPool = boxes.Shown().size();
    d.Click(IDOK);
  });
  EXPECT_EQ(onHa, 0u);
  EXPECT_EQ(onPool, 1u) << "leaving High Availability";
  EXPECT_EQ(afterPool, 2u);
  boxes.Clear();
  EXPECT_EQ(Prop("enable_sep_configuration"), "true");
  EXPECT_EQ(Prop("enable_ip_pool"), "true");
}

TEST_F(FeaturePages, IpPoolNatOffGreysItsTracksAndKeepsThem)
{
  SetProp("enable_ip_pool", "true");
  SetProp("ip_pool_log", "IP Exhaustion Alert");
  std::vector<int> enabled;
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_IPPOOL);
    d.Click(IDC_POOL_ENABLE);
    // Collecting the ids rather than a single flag lets a failure name the controls that stayed
    // open.
    for (int id : {IDC_POOL_ALLOC_LABEL, IDC_POOL_EXHAUST_LABEL, IDC_POOL_EXHAUST_NONE, IDC_POOL_EXHAUST_LOG,
                   IDC_POOL_EXHAUST_ALERT, IDC_POOL_TRACK_LABEL, IDC_POOL_ALLOC_NONE, IDC_POOL_ALLOC_LOG})
      if (d.Enabled(id))
        enabled.push_back(id);
    d.Click(IDOK);
  });
  EXPECT_EQ(enabled, std::vector<int>{});
  EXPECT_EQ(Prop("enable_ip_pool"), "false");
  // Greyed tracks are still exchanged, so the stored choice survives switching the feature off.
  EXPECT_EQ(Prop("ip_pool_log"), "IP Exhaustion Alert");

  MarkGateway("ip_pool_farlink");
  // The first run stored "false", so the feature is switched on again before the refused click is
  // tried.
  SetProp("enable_ip_pool", "true");
  boxes.Answer(IDOK);
  int checked = -1;
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_IPPOOL);
    d.Click(IDC_POOL_ENABLE);
    checked = d.Check(IDC_POOL_ENABLE);
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(checked, 1);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Before you disable the IP Pool NAT you have to remove all\n IP Pool NAT "
                                              "from all Gateways and Gateway Cluster members."});
}

TEST_F(FeaturePages, DesktopSecurityStoresThePolicysCode)
{
  ClearProps();
  std::vector<std::string> shown;
  bool expiryEnabled = true;
  std::string policy;
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_DESKTOP);
    // Rows without an absentShows text are skipped, as the table gives no fixed default to
    // compare; the policy's own default is read from its list below.
    for (int i = 0; i < kRwDesktopSecurityBindings.count; ++i)
      if (kRwDesktopSecurityBindings.rows[i].absentShows)
        shown.push_back(Shown(d, kRwDesktopSecurityBindings.rows[i]));
    policy = d.Text(IDC_DT_POLICY).GetString();
    expiryEnabled = d.Enabled(IDC_DT_EXPIRY);
    d.Select(IDC_DT_POLICY, 2);
    d.Click(IDOK);
  });
  EXPECT_EQ(shown, (std::vector<std::string>{"1", "1", "1", "1", "1", "0", "0", "0", "15"}));
  EXPECT_EQ(policy, "Allow All");
  EXPECT_FALSE(expiryEnabled);
  EXPECT_EQ(Prop("desktop_security_policy"), "Allow Encrypted Only");
  // The code is looked up by the policy's name and is not its place in the list: the entry at
  // index 2 has code 3.
  EXPECT_EQ(Prop("desktop_security_policy_code"), "3");
  // The expiry field is grey, yet its default of 15 is still written.
  EXPECT_EQ(Prop("desktop_password_expiry"), "15");
  EXPECT_EQ(Prop("desktop_to_expire_passwords"), "false");
}

// A policy without a code drops the code of the one before; a setup without
// codes is reported and the page saves the rest.
TEST_F(FeaturePages, DesktopCodesComeFromTheSetup)
{
  NxSet *setup = app->GetStore()->GetSetupSet();
  NxSet *codes = setup->Find(NxAtom("desktop_policies_codes"));
  // Only this policy's entry goes, so the set of codes is still there. That case must stay silent:
  // no answer is queued, and a box raised here would also turn up in the Texts() comparison
  // further down.
  codes->Remove(NxAtom("Disallow All"));
  RunSheet([](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_DESKTOP);
    d.Select(IDC_DT_POLICY, 3);
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("desktop_security_policy"), "Disallow All");
  EXPECT_EQ(Prop("desktop_security_policy_code"), "<absent>");

  setup->Remove(NxAtom("desktop_policies_codes"));
  boxes.Answer(IDOK);
  RunSheet([](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_DESKTOP);
    d.Select(IDC_DT_POLICY, 0);
    d.Click(IDOK);
  });
  EXPECT_EQ(Texts(), std::vector<std::string>{"Fatal error:\n Your setup.C file is wrong.\n Desktop Security policies "
                                              "data is missing."});
  // The missing codes do not stop the save: the policy's name is still stored.
  EXPECT_EQ(Prop("desktop_security_policy"), "Allow All");
}

// The expiry choice goes into the working copy at once and sets the field.
TEST_F(FeaturePages, DesktopExpiryFollowsItsChoice)
{
  bool enabled = false, disabledAgain = true;
  boxes.Answer(IDOK);
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_DESKTOP);
    d.Click(IDC_DT_EXPIRES);
    enabled = d.Enabled(IDC_DT_EXPIRY);
    // The page's own set is inspected before OK, which shows that the click alone wrote the
    // choice.
    auto *page = dynamic_cast<CNxPropertyPage *>(d.Sheet()->GetActivePage());
    EXPECT_STREQ(GetAttrString(page->set, NxAtom("desktop_to_expire_passwords")), "true");
    // One above the top of the range 15 to 10080, so OK is refused and the sheet stays open for
    // the next steps.
    d.Type(IDC_DT_EXPIRY, "10081");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Type(IDC_DT_EXPIRY, "10080");
    // Choosing no expiry greys the field but keeps its text, so the 10080 just typed is still
    // saved.
    d.Click(IDC_DT_NO_EXPIRY);
    disabledAgain = !d.Enabled(IDC_DT_EXPIRY);
    d.Click(IDOK);
  });
  EXPECT_TRUE(enabled);
  EXPECT_TRUE(disabledAgain);
  EXPECT_EQ(Texts(), std::vector<std::string>{"Value is not valid!\nEnter a number from 15 to 10080."});
  EXPECT_EQ(Prop("desktop_to_expire_passwords"), "false");
  EXPECT_EQ(Prop("desktop_password_expiry"), "10080");
}

}  // namespace

// The list takes every policy the setup names, however many and however long:
// a name is stored whole and finds its own code.
TEST_F(FeaturePages, DesktopPolicyNamesAreNeitherCountedNorCut)
{
  NxSet *setup = app->GetStore()->GetSetupSet();
  NxSet *policies = setup->Find(NxAtom("desktop_policies"));
  NxSet *codes = setup->Find(NxAtom("desktop_policies_codes"));
  // With 300 extra names, the entry selected below has an index of at least 300, well past 255.
  for (int i = 0; i < 300; ++i) {
    const std::string name = "Policy " + std::to_string(i);
    policies->Add(NxAtom(""), new NxSet(NxAtom(name.c_str())));
  }
  const std::string longName = "Long " + std::string(295, 'x');
  // A decoy: the long name has 300 characters, and this is its first 255 with a code of its own.
  // If the name were cut anywhere on the way, the lookup would find 66 instead of 77.
  const std::string cutName = longName.substr(0, 255);
  policies->Add(NxAtom(""), new NxSet(NxAtom(longName.c_str())));
  codes->Add(NxAtom(longName.c_str()), new NxSet(NxAtom("77")));
  codes->Add(NxAtom(cutName.c_str()), new NxSet(NxAtom("66")));
  // The list keeps the order of the setup's set, so the name added last is found at the last
  // index.
  const int last = policies->Count() - 1;
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_DESKTOP);
    d.Select(IDC_DT_POLICY, last);
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("desktop_security_policy"), longName);
  EXPECT_EQ(Prop("desktop_security_policy_code"), "77");
}
