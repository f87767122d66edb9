// The plain pages of the Properties sheet, read through the binding tables
// they exchange: what an absent key shows and saves, the number ranges, the
// track choices that only the setup's lists can store, and the rules that
// grey controls while their feature is off.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "props/proppages.h"
#include "props/res/rwpropsres.h"
#include "tests/rulewright/props/propsfixture.h"

namespace {

struct PageTable {
  UINT page;
  const RwPropTable *table;
};
const PageTable kPlainPages[] = {
    {IDD_PROP_SECURITY, &kRwSecurityPolicyBindings}, {IDD_PROP_SERVICES, &kRwServicesBindings},
    {IDD_PROP_LOGGING, &kRwLoggingBindings},         {IDD_PROP_SECSERVERS, &kRwSecServersBindings},
    {IDD_PROP_AUTHFILES, &kRwAuthFilesBindings},     {IDD_PROP_OPENSHIELD, &kRwOpenshieldBindings},
    {IDD_PROP_LDAP, &kRwLdapBindings},               {IDD_PROP_LOADSTEER, &kRwLoadsteerBindings},
    {IDD_PROP_HA, &kRwHighAvailabilityBindings},     {IDD_PROP_IPPOOL, &kRwIpPoolNatBindings},
    {IDD_PROP_ROUTERS, &kRwRoutersBindings},         {IDD_PROP_DESKTOP, &kRwDesktopSecurityBindings},
};

class PropertyPages : public PropsTest {
protected:
  void SetUp() override
  {
    PropsTest::SetUp();
    ASSERT_TRUE(StartLocal());
    WithoutClusters();
  }
  // Leaves the page for the first one (or the second, from the first): 1
  // when the page let go.
  static bool LeavePage(NxDialogDriver &d)
  {
    int from = d.Sheet()->GetActiveIndex();
    d.SelectTab(from == 0 ? 1 : 0);
    return d.Sheet()->GetActiveIndex() != from;
  }
};

// Every page with no properties at all: each control shows the table's
// absent state, and visiting every page and pressing OK writes the table's
// saved texts (a track without a choice writes nothing).
TEST_F(PropertyPages, AbsentKeysShowAndSaveAsTheTablesSay)
{
  ClearProps();
  std::vector<std::string> wrong;
  RunSheet([&](NxDialogDriver &d) {
    for (const PageTable &p : kPlainPages) {
      SelectPage(d, p.page);
      for (int i = 0; i < p.table->count; ++i) {
        const RwPropBinding &row = p.table->rows[i];
        if (row.absentShows && Shown(d, row) != row.absentShows)
          wrong.push_back(std::string(row.key) + " shows " + Shown(d, row));
        // The agents' port must read as an integer to leave the page.
        if (row.integerFirst)
          d.Type(row.control, "0");
      }
    }
    d.Click(IDOK);
  });
  EXPECT_EQ(wrong, std::vector<std::string>{});
  for (const PageTable &p : kPlainPages)
    for (int i = 0; i < p.table->count; ++i) {
      const RwPropBinding &row = p.table->rows[i];
      if (!row.absentShows)
        continue;  // the setup decides
      std::string expected = row.integerFirst ? "0" : row.absentSaves ? row.absentSaves : "<absent>";
      EXPECT_EQ(Prop(row.key), expected) << row.key;
    }
  EXPECT_EQ(Prop("nxsynatk_warning"), "0") << "the warning flag is 1/0, never true/false";
}

// The bundled properties come back as they were when every page is visited
// and left untouched.
TEST_F(PropertyPages, StoredValuesShowAndComeBackUnchanged)
{
  std::vector<std::pair<std::string, std::string>> before;
  for (const PageTable &p : kPlainPages)
    for (int i = 0; i < p.table->count; ++i)
      before.emplace_back(p.table->rows[i].key, Prop(p.table->rows[i].key));
  std::string rip, icmpPosition, gatewayDirection;
  int ipOptions = -1, authTrack = -1;
  RunSheet([&](NxDialogDriver &d) {
    rip = std::to_string(d.Check(IDC_SEC_RIP));
    icmpPosition = d.Text(IDC_SEC_ICMP_P).GetString();
    gatewayDirection = d.Text(IDC_SEC_DIRECTION).GetString();
    for (const PageTable &p : kPlainPages)
      SelectPage(d, p.page);
    SelectPage(d, IDD_PROP_LOGGING);
    ipOptions = d.Check(IDC_LOG_IPOPTS_LOG);
    SelectPage(d, IDD_PROP_AUTHFILES);
    authTrack = d.Check(IDC_AUTH_TRACK_LOG);
    d.Click(IDOK);
  });
  EXPECT_EQ(rip, "0");
  EXPECT_EQ(icmpPosition, "Before Last");
  EXPECT_EQ(gatewayDirection, "Inbound");
  EXPECT_EQ(ipOptions, 1) << "a reference to IP Options selects Log";
  EXPECT_EQ(authTrack, 1);
  for (auto &[key, value] : before) {
    if (value == "<absent>")
      continue;
    EXPECT_EQ(Prop(key.c_str()), value) << key;
  }
  NxSet *track = Props()->Find(NxAtom("ipoptslog"));
  ASSERT_NE(track, nullptr);
  EXPECT_STREQ(GetAttrString(track, NxAtom("refname")), "#_IP Options") << "still a reference";
}

// Every ranged number of the plain pages: one below and one above are
// refused (the page stays, the value is not written), the bounds pass.
TEST_F(PropertyPages, NumbersKeepTheirRanges)
{
  struct Probe {
    std::string key, typed;
    bool accepted;
  };
  std::vector<Probe> probes;
  for (const PageTable &p : kPlainPages)
    for (int i = 0; i < p.table->count; ++i) {
      const RwPropBinding &row = p.table->rows[i];
      if (row.kind != RWP_NUMBER || row.low > row.high)
        continue;
      if (row.low > 0)
        probes.push_back({row.key, std::to_string(row.low - 1), false});
      probes.push_back({row.key, std::to_string(row.low), true});
      probes.push_back({row.key, std::to_string(row.high), true});
      probes.push_back({row.key, std::to_string(row.high + 1), false});
    }
  ASSERT_GE(probes.size(), 30u);
  for (const Probe &probe : probes) {
    SCOPED_TRACE(probe.key + " = " + probe.typed);
    const RwPropBinding *row = nullptr;
    UINT page = 0;
    for (const PageTable &p : kPlainPages)
      if (const RwPropBinding *r = RwFindBinding(*p.table, probe.key.c_str())) {
        row = r;
        page = p.page;
      }
    ASSERT_NE(row, nullptr);
    // The SYN limits are open only with a method chosen, the desktop's
    // expiry only when it expires.
    SetProp("nxsynatk_method", "2");
    SetProp("desktop_to_expire_passwords", "true");
    if (!probe.accepted)
      boxes.Answer(IDOK);
    bool left = false;
    int focus = 0;
    RunSheet([&](NxDialogDriver &d) {
      SelectPage(d, page);
      d.Type(row->control, probe.typed.c_str());
      left = LeavePage(d);
      focus = d.FocusId();
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(left, probe.accepted);
    if (!probe.accepted) {
      EXPECT_EQ(focus, row->control);
      ASSERT_EQ(boxes.Shown().size(), 1u);
      std::string text = boxes.Shown()[0].text;
      // The refusal names the range the field takes (and the field, where
      // a label stands beside it).
      const std::string named = "Value is not valid!";
      const std::string range =
          "\nEnter a number from " + std::to_string(row->low) + " to " + std::to_string(row->high) + ".";
      const bool integerBox =
          row->integerFirst && text == "Please enter an integer between 0 and " + std::to_string(row->high) + ".";
      if (!integerBox) {
        EXPECT_EQ(text.compare(0, named.size(), named), 0) << probe.key << ": " << text;
        EXPECT_GE(text.size(), named.size() + range.size()) << probe.key << ": " << text;
        EXPECT_EQ(text.substr(text.size() - std::min(text.size(), range.size())), range) << probe.key << ": " << text;
      }
    }
    boxes.Clear();
  }
}

// The log viewer's page timeout takes a value its spin never reaches.
TEST_F(PropertyPages, PageTimeoutTakes3600PastItsSpin)
{
  RunSheet([](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_LOGGING);
    d.SpinUp(IDC_LOG_PAGETIMEOUT_SPIN, 200);
    EXPECT_EQ(d.Text(IDC_LOG_PAGETIMEOUT), "100") << "the spin stops at 100";
    d.Type(IDC_LOG_PAGETIMEOUT, "3600");
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("pagetimeout"), "3600");
}

// The TCP session spin covers its whole range, past the 16-bit bounds.
TEST_F(PropertyPages, TheTcpTimeoutSpinReachesItsTop)
{
  SetProp("tcptimeout", "86390");
  RunSheet([](NxDialogDriver &d) {
    d.SpinUp(IDC_SEC_TCP_SPIN, 20);
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("tcptimeout"), "86400");
}

// The outgoing rule's position is offered only while that rule is on.
TEST_F(PropertyPages, OutgoingPositionFollowsItsBox)
{
  SetProp("outgoing", "false");
  RunSheet([](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_SEC_OUTGOING_P));
    EXPECT_TRUE(d.Enabled(IDC_SEC_RIP_P));
    EXPECT_FALSE(d.Enabled(IDC_SEC_NX1ENABLE_P));
    d.Click(IDC_SEC_OUTGOING);
    EXPECT_TRUE(d.Enabled(IDC_SEC_OUTGOING_P));
    d.Select(IDC_SEC_OUTGOING_P, 1);
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("outgoing"), "true");
  EXPECT_EQ(Prop("outgoing_p"), "last");
}

// "None" greys the SYN limits without clearing them; they are still saved.
TEST_F(PropertyPages, SynNoneGreysTheLimitsAndKeepsThem)
{
  SetProp("nxsynatk_method", "2");
  SetProp("nxsynatk_timeout", "30");
  SetProp("nxsynatk_max", "6000");
  RunSheet([](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_OPENSHIELD);
    EXPECT_EQ(d.Check(IDC_SYN_GATEWAY), 1);
    EXPECT_TRUE(d.Enabled(IDC_SYN_TIMEOUT));
    EXPECT_TRUE(d.Enabled(IDC_SYN_WARNING));
    d.Click(IDC_SYN_NONE);
    for (int id : {IDC_SYN_TIMEOUT_LABEL, IDC_SYN_TIMEOUT, IDC_SYN_TIMEOUT_SPIN, IDC_SYN_TIMEOUT_UNIT,
                   IDC_SYN_MAX_LABEL, IDC_SYN_MAX, IDC_SYN_MAX_SPIN, IDC_SYN_WARNING})
      EXPECT_FALSE(d.Enabled(id)) << id;
    EXPECT_EQ(d.Text(IDC_SYN_TIMEOUT), "30");
    d.Click(IDC_SYN_PASSIVE);
    EXPECT_TRUE(d.Enabled(IDC_SYN_MAX));
    d.Click(IDC_SYN_NONE);
    d.Click(IDOK);
  });
  EXPECT_EQ(Prop("nxsynatk_method"), "0");
  EXPECT_EQ(Prop("nxsynatk_timeout"), "30");
  EXPECT_EQ(Prop("nxsynatk_max"), "6000");
}

// A track choice stores the setup list's entry (a reference); a choice the
// list lacks is greyed, since it could never be stored.
TEST_F(PropertyPages, TrackChoicesStoreTheSetupsReferences)
{
  NxSet *menu = app->GetStore()->GetSetupSet()->Find(NxAtom("AU_alertmenu"));
  ASSERT_NE(menu, nullptr);
  // AuthAlert leaves the list.
  for (int i = 0; i < menu->Count(); ++i)
    if (!strcmp(menu->ValueAt(i)->Name().Text(), "AuthAlert"))
      menu->RemoveAt(i--);
  struct Seen {
    int alertEnabled = -1, logEnabled = -1, alertChecked = -1;
  } seen;
  SetProp("default_track", "AuthAlert");
  RunSheet([&](NxDialogDriver &d) {
    SelectPage(d, IDD_PROP_AUTHFILES);
    seen.alertChecked = d.Check(IDC_AUTH_TRACK_ALERT);
    seen.alertEnabled = d.Enabled(IDC_AUTH_TRACK_ALERT);
    seen.logEnabled = d.Enabled(IDC_AUTH_TRACK_LOG);
    d.Click(IDC_AUTH_TRACK_LOG);
    SelectPage(d, IDD_PROP_LOGGING);
    d.Click(IDC_LOG_IPOPTS_ALERT);
    d.Click(IDOK);
  });
  EXPECT_EQ(seen.alertChecked, 1) << "a plain text value selects its button";
  EXPECT_EQ(seen.alertEnabled, 0);
  EXPECT_EQ(seen.logEnabled, 1);
  NxSet *auth = Props()->Find(NxAtom("default_track"));
  ASSERT_NE(auth, nullptr);
  EXPECT_STREQ(auth->Name().Text(), "Auth");
  EXPECT_STREQ(GetAttrString(auth, NxAtom("refname")), "#_Auth");
  EXPECT_EQ(Prop("ipoptslog"), "IP Options Alert");
}

}  // namespace
