// The cluster's own pages and the Authentication and Account Units tabs,
// opened through the cluster's Edit as the rule cells open it.
#include <memory>
#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "netobj/clusterpages.h"
#include "netobj/hosttabs.h"
#include "netobj/res/rwdeviceres.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Opens the gateway cluster's property sheet in the test store and checks its pages against the
// attributes they read and write. Clusters, member gateways and account units are built from set
// text, and a handler then works on the open sheet, sometimes changing the sheet's set directly to
// reach a state the controls do not offer. After OK the tests read the cluster's own set; where
// the sheet is cancelled they rely on what the handler saw and on the recorded message boxes. Tabs
// come and go with the attributes, so pages are found by caption.
CNxObjectStore *g_clusterStore = nullptr;

class ClusterPagesTest : public NetObjSheetFixture {
protected:
  std::unique_ptr<CRulewrightApp> app;

  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    app = std::make_unique<CRulewrightApp>();
    g_clusterStore = &store;
    // Installed after the application is constructed, and read through the file-level pointer
    // because the lambda has no captures.
    NxSetAppHooks({[] { return g_clusterStore; }, nullptr, nullptr, nullptr});
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
    g_bSecurityPolicy = g_bBandwidthPolicy = 1;
  }
  void TearDown() override
  {
    // The application goes first, then the hook is set again so that the base class can still
    // reach the store during its own teardown.
    app.reset();
    NxSetAppHooks({[] { return g_clusterStore; }, nullptr, nullptr, nullptr});
    NetObjSheetFixture::TearDown();
  }
  // The category is a parameter because account units belong in the servers category while
  // gateways and clusters are network objects. Failed checks print the set text, which shows the
  // object concerned.
  CNxObject *Make(const CRuntimeClass *cls, int category, const std::string &text)
  {
    CNxObject *object = static_cast<CNxObject *>(cls->CreateObject());
    NxSet *set = ParseSet(text);
    EXPECT_NE(set, nullptr) << text;
    object->AttachSet(set);
    EXPECT_TRUE(store.GetCategory(category)->Add(object, nullptr)) << text;
    return object;
  }
  // The name is in capitals on purpose, since one member refers to it in small letters. No version
  // is given, so a test that needs one passes it in the extra text, which must be complete
  // attributes.
  CNxObject *Cluster(const std::string &more)
  {
    return Make(RUNTIME_CLASS(CNxGatewayClusterNetObj), NXCAT_NETOBJ,
                "(CL :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :color (blue)" + more + ")");
  }
  // Look the index up at the moment of use: a change of location adds or removes a tab, and an
  // index kept from before may then be out of date. A caption that is not there gives -1.
  static int TabIndex(NxDialogDriver &d, const char *caption)
  {
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      if (d.Sheet()->GetPage(i)->GetCaption() == caption)
        return i;
    return -1;
  }
  // Null means either that the tab is missing or that its page is of another class, so callers
  // must check before using it.
  template <class T>
  static T *Page(NxDialogDriver &d, const char *caption)
  {
    int at = TabIndex(d, caption);
    return at < 0 ? nullptr : dynamic_cast<T *>(d.Sheet()->GetPage(at));
  }
  // Keeps the rows in display order, which the account unit checks depend on. A control that is
  // not a list box gives an empty result.
  static std::vector<std::string> ListNames(NxDialogDriver &d, int id)
  {
    std::vector<std::string> names;
    CListBox *list = dynamic_cast<CListBox *>(d.Item(id));
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      names.push_back(text.GetString());
    }
    return names;
  }
  // A missing list and an empty one both give an empty result, so comparing with this cannot tell
  // the two apart. Each entry keeps the line break that the set text ends with.
  static std::vector<std::string> Elements(NxSet *list)
  {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->Count(); ++i)
      out.push_back(SetText(list->ValueAt(i)));
    return out;
  }
};

TEST_F(ClusterPagesTest, LocationDecidesTheCertificatesTabAndOkKeepsTheOldVersion)
{
  CNxObject *cluster = Cluster(" :location (external)");
  int result = EditObject(cluster, "Gateway Cluster Properties", [&](NxDialogDriver &d) {
    // An external cluster has no Certificates tab; it appears as soon as the location is switched
    // to internal.
    EXPECT_EQ(Tabs(d), (Row{"General", "Cluster Members", "Authentication", "VPN"}));
    // A cluster stored before versions were kept shows "3.0" as its own row.
    EXPECT_EQ(d.Text(IDC_CLG_VERSION), "3.0");
    d.Click(IDC_CLG_INTERNAL);
    EXPECT_EQ(Tabs(d), (Row{"General", "Cluster Members", "Authentication", "VPN", "Certificates"}));

    // Puts certificate data in the sheet's set, so that going back to external has something to
    // lose and must ask first.
    SetAttrString(SheetSet(d), NxAtom("certificates"), "x");
    SetAttrString(SheetSet(d), NxAtom("isakmp.dn"), "cn=CL");
    boxes.Answer(IDNO);
    d.Click(IDC_CLG_EXTERNAL);
    // Answering No undoes the click completely: the internal button is checked again, and both the
    // data and the tab stay.
    EXPECT_EQ(d.Check(IDC_CLG_INTERNAL), BST_CHECKED);
    EXPECT_EQ(d.Check(IDC_CLG_EXTERNAL), BST_UNCHECKED);
    EXPECT_TRUE(HasAttr(SheetSet(d), NxAtom("certificates")));
    EXPECT_EQ(Tabs(d).back(), "Certificates");

    boxes.Answer(IDYES);
    d.Click(IDC_CLG_EXTERNAL);
    // Answering Yes removes both attributes together with the tab, so no certificate data is left
    // on an external cluster.
    EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom("certificates")));
    EXPECT_FALSE(HasAttr(SheetSet(d), NxAtom("isakmp.dn")));
    EXPECT_EQ(Tabs(d), (Row{"General", "Cluster Members", "Authentication", "VPN"}));
    // Changed behind the page's back just before OK; the last check of this test shows that OK
    // writes "installed" again.
    SetAttrString(SheetSet(d), NxAtom("firewall"), "not-installed");
    d.Click(IDOK);
  });
  EXPECT_EQ(result, RW_EDIT_OK);
  // Three location clicks give only two questions, because going from external to internal loses
  // nothing.
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Shown()[0].text.find("Certificates and the IKE matching criteria"), std::string::npos);
  NxSet *set = cluster->GetSet();
  EXPECT_STREQ(GetAttrString(set, NxAtom("location")), "external");
  // The cluster had no version attribute; OK stores the "3.0" that was displayed, so an old
  // cluster is not raised to a newer version.
  EXPECT_STREQ(GetAttrString(set, NxAtom("nxver")), "3.0");
  EXPECT_STREQ(GetAttrString(set, NxAtom("firewall")), "installed");
}

TEST_F(ClusterPagesTest, MembersAreListedAndTheBandwidthModuleIsCheckedOnThem)
{
  CNxObject *cluster = Cluster(" :location (internal) :nxver (4.1)");
  // Stops in the middle of the reference name, and each gateway below adds the cluster's name and
  // the closing brackets: with "cl" the name becomes "#_cl".
  const char *ref = " :cluster_member (true) :gateway_cluster (:type (refobj) :refname (\"#_";
  // The four gateways cover the cases: gw-a lacks the module, gw-b has it, gw-c does not mention
  // it, and gw-d lacks it but belongs to another cluster. Only gw-a may be named in the message.
  Make(RUNTIME_CLASS(CNxHostNetObj), NXCAT_NETOBJ, std::string("(gw-a :type (gateway)") + ref + "cl\")) :quaydam (not-installed))");
  Make(RUNTIME_CLASS(CNxHostNetObj), NXCAT_NETOBJ, std::string("(gw-b :type (gateway)") + ref + "CL\")) :quaydam (installed))");
  Make(RUNTIME_CLASS(CNxHostNetObj), NXCAT_NETOBJ, std::string("(gw-c :type (gateway)") + ref + "CL\")))");
  Make(RUNTIME_CLASS(CNxHostNetObj), NXCAT_NETOBJ, std::string("(gw-d :type (gateway)") + ref + "other\")) :quaydam (not-installed))");
  boxes.Answer(IDOK);
  EditObject(cluster, "Gateway Cluster Properties", [&](NxDialogDriver &d) {
    d.Click(IDC_CLG_BANDWIDTH);
    // The refused click leaves the box unchecked, and the version field that goes with it stays
    // disabled.
    EXPECT_EQ(d.Check(IDC_CLG_BANDWIDTH), BST_UNCHECKED);
    EXPECT_FALSE(d.Enabled(IDC_CLG_QDVER));
    d.SelectTab(TabIndex(d, "Cluster Members"));
    // The reference's letter case does not matter; the other cluster's member is not listed.
    std::vector<std::string> members = ListNames(d, IDC_CLM_LIST);
    // Sorted because only membership matters here, not the order in which the page lists the
    // gateways.
    std::sort(members.begin(), members.end());
    EXPECT_EQ(members, (std::vector<std::string>{"gw-a", "gw-b", "gw-c"}));
    d.Click(IDCANCEL);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  const std::string &text = boxes.Shown()[0].text;
  EXPECT_EQ(text.rfind("One or more of the member gateways does not have Quaydam installed.", 0), 0u);
  // The text directly before and after gw-a is part of the match, so it also proves that no other
  // name is in the list. A gateway without the attribute, such as gw-c, is not reported.
  EXPECT_NE(text.find(":\n\ngw-a\n\nProceed as follows"), std::string::npos) << text;
  for (const char *other : {"gw-b", "gw-c", "gw-d"})
    EXPECT_EQ(text.find(other), std::string::npos) << other;
}

// The value is a sum of one bit per scheme: the OS password alone gives 4, and TACACS with S/Key
// gives 64 + 1 = 65. The names follow the page's own order, so S/Key comes first although the row
// lists TACACS first. With no scheme at all, "0" is still written.
TEST_F(ClusterPagesTest, AuthenticationSchemesAreStoredAsBitsAndNames)
{
  struct Case {
    const char *what;
    std::vector<int> checked;
    const char *value;
    std::vector<std::string> names;
  } cases[] = {
      {"none", {}, "0", {}},
      {"OS password only", {IDC_AUTH_OS}, "4", {"(\"Unix Password\")\n"}},
      {"two", {IDC_AUTH_TACACS, IDC_AUTH_SKEY}, "65", {"(\"S/Key\")\n", "(TACACS)\n"}},
  };
  // Lists the boxes to be compared, so that schemes checked by default are switched off when a row
  // does not want them.
  const int boxIds[] = {IDC_AUTH_SKEY,   IDC_AUTH_SECURID,  IDC_AUTH_OS,    IDC_AUTH_INTERNAL,
                        IDC_AUTH_RADIUS, IDC_AUTH_DEFENDER, IDC_AUTH_TACACS};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    CNxObject *cluster = Cluster(" :location (internal) :nxver (4.1)");
    EditObject(cluster, "Gateway Cluster Properties", [&](NxDialogDriver &d) {
      d.SelectTab(TabIndex(d, "Authentication"));
      // The default schemes the opener gives a cluster without any.
      EXPECT_EQ(d.Check(IDC_AUTH_SECURID), BST_CHECKED);
      EXPECT_FALSE(d.Visible(IDC_AUTH_NOTE));
      for (int id : boxIds) {
        bool want = std::find(c.checked.begin(), c.checked.end(), id) != c.checked.end();
        // A click toggles the box, so only boxes in the wrong state are clicked. SecurID starts
        // checked and is therefore cleared in all three rows.
        if ((d.Check(id) == BST_CHECKED) != want)
          d.Click(id);
      }
      d.Click(IDOK);
    });
    EXPECT_STREQ(GetAttrString(cluster->GetSet(), NxAtom("host_schemes_val")), c.value);
    EXPECT_EQ(Elements(cluster->GetSet()->Find(NxAtom("host_schemes_names"))), c.names);
    // Each row creates a cluster with the same name, so the previous one is taken out and freed
    // first.
    store.GetCategory(NXCAT_NETOBJ)->Remove(cluster, nullptr);
    delete cluster;
  }
}

TEST_F(ClusterPagesTest, AuthenticationShowsANoteWhereSchemesCannotBeSet)
{
  // The second row is internal, so the location cannot be the cause of its note and the type alone
  // has to produce it.
  struct Case {
    const char *type, *location;
    const char *note;
  } cases[] = {
      {"gateway_cluster", "external", "Can be set only if machine is internal!"},
      {"embedded", "internal", "Not supported for Embedded Machines"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.type);
    CNxObject *cluster = Cluster(std::string(" :location (") + c.location + ")");
    EditObject(cluster, "Gateway Cluster Properties", [&](NxDialogDriver &d) {
      // The object is always created as a cluster, so the other type is put into the sheet's set.
      // This must happen before the tab is selected, because the page decides what to show from
      // that set.
      SetAttrString(SheetSet(d), NxAtom("type"), c.type);
      d.SelectTab(TabIndex(d, "Authentication"));
      EXPECT_TRUE(d.Visible(IDC_AUTH_NOTE));
      EXPECT_EQ(d.Text(IDC_AUTH_NOTE), c.note);
      EXPECT_FALSE(d.Visible(IDC_AUTH_GROUP));
      EXPECT_FALSE(d.Visible(IDC_AUTH_OS));
      d.Click(IDCANCEL);
    });
    store.GetCategory(NXCAT_NETOBJ)->Remove(cluster, nullptr);
    delete cluster;
  }
}

TEST_F(ClusterPagesTest, AccountUnitsKeepTheirOrderAndUnknownUnits)
{
  // Turned on before the sheet is opened; both tests that use the Account Units tab do this first.
  store.GetObjectsSet()->Set(NxAtom("props"), ParseSet("(props :nxldap_UseLDAP (true))"));
  for (const char *name : {"au1", "au2", "au3", "au4"})
    Make(RUNTIME_CLASS(CNxObject), NXCAT_SERVERS, std::string("(") + name + " :type (ldap_au))");
  // Builds one unnamed list entry that refers to a unit by name. No unit called "ghost" is
  // created, so its entry points to nothing.
  auto unitRef = [](const char *name) {
    return std::string(" : (:type (refobj) :refname (\"#_") + name + "\"))";
  };
  CNxObject *cluster = Cluster(" :location (internal) :nxver (4.1) :use_custom_au_list (true) :custom_au_list (" +
                               unitRef("au1") + unitRef("ghost") + unitRef("au2") + unitRef("au3") + ")");
  // The whole entry is kept as text before the edit, to show later that a reference to an unknown
  // unit comes through unaltered.
  std::string ghost = SetText(cluster->GetSet()->Find(NxAtom("custom_au_list"))->ValueAt(1));
  int result = EditObject(cluster, "Gateway Cluster Properties", [&](NxDialogDriver &d) {
    ASSERT_EQ(Tabs(d).back(), "Account Units");
    d.SelectTab(TabIndex(d, "Account Units"));
    auto *page = Page<CHostNetObjDlgLdapAuTab>(d, "Account Units");
    ASSERT_NE(page, nullptr);
    // Only au4 is outside the cluster's list. The unknown unit is still displayed among the chosen
    // ones, in its stored place.
    EXPECT_EQ(ListNames(d, IDC_AU_OUT), (std::vector<std::string>{"au4"}));
    EXPECT_EQ(ListNames(d, IDC_AU_IN), (std::vector<std::string>{"au1", "ghost", "au2", "au3"}));

    // Up on the top item does nothing.
    page->m_inList.SetSel(0, TRUE);
    d.Click(IDC_AU_UP);
    EXPECT_EQ(ListNames(d, IDC_AU_IN), (std::vector<std::string>{"au1", "ghost", "au2", "au3"}));
    // A block of two moves down one place and stays selected.
    page->m_inList.SetSel(0, FALSE);
    // Row 0 was deselected first, as the list allows several selections. With rows 1 and 2
    // selected, moving down lifts au3 over both: au1, ghost, au2, au3 becomes au1, au3, ghost,
    // au2.
    page->m_inList.SetSel(1, TRUE);
    page->m_inList.SetSel(2, TRUE);
    d.Click(IDC_AU_DOWN);
    EXPECT_EQ(ListNames(d, IDC_AU_IN), (std::vector<std::string>{"au1", "au3", "ghost", "au2"}));
    EXPECT_EQ(page->m_inList.GetSel(0), 0);
    EXPECT_EQ(page->m_inList.GetSel(1), 0);
    // The selection follows the units to rows 2 and 3, so a user can click Down repeatedly without
    // selecting them again.
    EXPECT_NE(page->m_inList.GetSel(2), 0);
    EXPECT_NE(page->m_inList.GetSel(3), 0);
    // Down again: the last one is already at the bottom.
    d.Click(IDC_AU_DOWN);
    // The block stays whole at the bottom: ghost does not change places with au2, which would
    // reverse the order of the selected units.
    EXPECT_EQ(ListNames(d, IDC_AU_IN), (std::vector<std::string>{"au1", "au3", "ghost", "au2"}));

    // All hides the lists and keeps the chosen ones.
    d.Click(IDC_AU_ALL);
    EXPECT_FALSE(d.Visible(IDC_AU_IN));
    EXPECT_FALSE(d.Visible(IDC_AU_UP));
    d.Click(IDOK);
  });
  EXPECT_EQ(result, RW_EDIT_OK);
  NxSet *set = cluster->GetSet();
  // Choosing All only switches the flag off. The custom list is stored as well, with its new
  // order, so it is there if the user goes back to it.
  EXPECT_STREQ(GetAttrString(set, NxAtom("use_custom_au_list")), "false");
  NxSet *list = set->Find(NxAtom("custom_au_list"));
  ASSERT_NE(list, nullptr);
  // The loop below reads exactly four entries, so a different count has to stop the test here.
  ASSERT_EQ(list->Count(), 4);
  std::vector<std::string> names;
  for (int i = 0; i < 4; ++i)
    names.push_back(GetAttrString(list->ValueAt(i), NxAtom("refname")));
  EXPECT_EQ(names, (std::vector<std::string>{"#_au1", "#_au3", "#_ghost", "#_au2"}));
  // After the two moves ghost is at index 2, and its entry must match the saved text exactly.
  EXPECT_EQ(SetText(list->ValueAt(2)), ghost);
}

TEST_F(ClusterPagesTest, AccountUnitsAreHiddenWithoutTheFirewallModule)
{
  store.GetObjectsSet()->Set(NxAtom("props"), ParseSet("(props :nxldap_UseLDAP (true))"));
  CNxObject *cluster = Cluster(" :location (internal) :nxver (4.1) :use_custom_au_list (true)");
  EditObject(cluster, "Gateway Cluster Properties", [&](NxDialogDriver &d) {
    d.SelectTab(TabIndex(d, "Account Units"));
    // Confirms that the lists are visible while the module is there, so the hidden state checked
    // below comes from removing it.
    EXPECT_TRUE(d.Visible(IDC_AU_IN));
    // Every exchange puts the visibility right.
    RemoveAttr(SheetSet(d), NxAtom("firewall"));
    // Taking the attribute out of the set changes nothing on screen by itself; this click makes
    // the page exchange its data, and the note then replaces the controls.
    d.Click(IDC_AU_LIST_MODE);
    EXPECT_TRUE(d.Visible(IDC_AU_NOTE));
    EXPECT_FALSE(d.Visible(IDC_AU_ALL));
    EXPECT_FALSE(d.Visible(IDC_AU_IN));
    d.Click(IDCANCEL);
  });
}

}  // namespace
