// The sheets of the network classes besides workstations and networks, and
// the editors of interface, VLAN and certificate entries: which sheet opens
// with which tabs, what the copy holds, what OK writes back and the result
// codes the callers act on.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "common/nxobjeditors.h"
#include "netobj/hostadtr.h"
#include "netobj/hostgeneral.h"
#include "netobj/netobjeditors.h"
#include "netobj/netobjpages.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "shell/res/rwres.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// The store hook is a lambda that captures nothing, so it cannot reach the fixture's member and
// returns this pointer instead. SetUp aims it at the running test's store before it installs the
// hook; without that step the hook would hand out null or the store of an earlier test.
CNxObjectStore *g_sheetStore = nullptr;

// Pairs a live application, used for its mode, with the fixture's own store for the objects. The
// tests mostly file an object with Make, open its sheet through EditObject or a scripted call, act
// on the open sheet inside a callback, and afterwards compare the returned code and the stored
// set.
class NetObjSheetTest : public NetObjSheetFixture {
protected:
  std::unique_ptr<CRulewrightApp> app;

  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    // The application gives the mode; the objects stay the test's.
    app = std::make_unique<CRulewrightApp>();
    // Pointer and hooks are set after the application is built, so this registration comes last
    // and lookups through the hook reach the test's store.
    g_sheetStore = &store;
    NxSetAppHooks({[] { return g_sheetStore; }, nullptr, nullptr, nullptr});
    // The expected tab lists depend on the mode. Standard is the starting point, and
    // TheModesDecideTheTabs overrides it row by row.
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
  }
  void TearDown() override
  {
    // The application is destroyed while the fixture's store still exists. The hooks are then
    // registered again, so the base teardown still runs with a hook that returns the store.
    app.reset();
    NxSetAppHooks({[] { return g_sheetStore; }, nullptr, nullptr, nullptr});
    NetObjSheetFixture::TearDown();
  }
  // A new object of the class filed in the network objects.
  CNxObject *Make(const CRuntimeClass *cls, const std::string &text)
  {
    // The cast is unchecked, so the class passed in must derive from CNxObject.
    CNxObject *object = static_cast<CNxObject *>(cls->CreateObject());
    NxSet *set = ParseSet(text);
    EXPECT_NE(set, nullptr) << text;
    // The parsed set goes to the object, and Make releases nothing afterwards. A text that fails
    // to parse is reported with its content, but the expectation does not stop the test.
    object->AttachSet(set);
    EXPECT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(object, nullptr)) << text;
    return object;
  }
};

// One row per class, with the result expected after each kind of change. From the cluster to the
// address range the codes follow one pattern: 0 for a new colour, 1 for an OK that changes
// nothing, 3 for colour plus translation and 4 for translation alone. The logical server and the
// domain have a single page and answer 1 and 0 to any OK.
struct ClassCase {
  const char *what;
  const CRuntimeClass *cls;
  const char *set;
  const char *caption;
  std::vector<std::string> tabs;
  // Results of: colour, nothing, colour and translation, translation only,
  // the firewall module (cancel is 2 for every class).
  int colour, nothing, colourAndAdtr, adtrOnly, firewall;
};

// Runs six changes against each class and checks the tabs, the result code and what is left in the
// object. The changes are written straight into the sheet's copy, so the codes are tested without
// depending on the controls of a particular page.
TEST_F(NetObjSheetTest, EachClassOpensItsSheetAndAnswersByWhatChanged)
{
  const ClassCase cases[] = {
      {"cluster", RUNTIME_CLASS(CNxGatewayClusterNetObj), "(cl :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :color (blue))",
       "Gateway Cluster Properties", {"General", "Cluster Members", "Authentication", "VPN", "Certificates"}, 0, 1,
       3, 4, 1},
      {"router", RUNTIME_CLASS(CNxRouterNetObj), "(rt :type (router) :vendor (cisco) :color (blue) :ipaddr (10.5.0.1) :firewall (not-installed))",
       "Router Properties", {"General", "Interfaces", "NAT", "Setup"}, 0, 1, 3, 4, 0},
      {"switch", RUNTIME_CLASS(CNxSwitchNetObj), "(sw :type (switch) :vendor (other) :color (blue) :ipaddr (10.5.0.1) :firewall (not-installed))",
       "Switch Properties", {"General", "Interfaces", "NAT"}, 0, 1, 3, 4, 0},
      {"integrated firewall", RUNTIME_CLASS(CNxBlackboxNetObj), "(bb :type (blackbox) :vendor (CES) :color (blue) :ipaddr (10.5.0.1) :firewall (not-installed))",
       "Integrated FireWall Properties", {"General", "Interfaces", "NAT"}, 0, 1, 3, 4, 0},
      {"address range", RUNTIME_CLASS(CNxMachinesRangeNetObj),
       "(rg :type (machines_range) :ipaddr_first (10.9.0.1) :ipaddr_last (10.9.0.9) :color (blue))",
       "Address Range Properties", {"General", "NAT"}, 0, 1, 3, 4, 1},
      // Its one page saves its own colour box over the copy's colour.
      {"logical server", RUNTIME_CLASS(CNxLogicalServerObj),
       "(ls :type (logical) :ipaddr (10.8.0.1) :color (blue) :servers (:type (refobj) :refname (\"#_web\")))",
       "Logical Server Properties", {"General"}, 1, 1, 1, 1, 0},
      {"domain", RUNTIME_CLASS(CNxDomainNetObj), "(.example.com :type (domain) :color (blue))", "Domain Properties",
       {"General"}, 0, 0, 0, 0, 0},
  };
  for (const ClassCase &c : cases) {
    SCOPED_TRACE(c.what);
    // One object per class serves all six changes; its set is replaced before each of them.
    CNxObject *object = Make(c.cls, c.set);
    // A change edits the sheet's copy, then closes the sheet with OK or Cancel. The expected code
    // comes from the class row, except for the cancelled colour, where it is 2 throughout.
    struct Change {
      const char *what;
      std::function<void(NxSet *)> apply;
      bool ok;
      int expected;
    } changes[] = {
        {"colour", [](NxSet *s) { SetAttrString(s, NxAtom("color"), "red"); }, true, c.colour},
        {"nothing", [](NxSet *) {}, true, c.nothing},
        {"cancelled colour", [](NxSet *s) { SetAttrString(s, NxAtom("color"), "red"); }, false, 2},
        {"colour and translation",
         [](NxSet *s) {
           // Colour and translation are changed together here to get the combined code. In the
           // router row, for instance, colour alone gives 0 and translation alone 4, while both at
           // once give 3.
           SetAttrString(s, NxAtom("color"), "red");
           SetAttrString(s, NxAtom("add_adtr_rule"), "true");
           SetAttrString(s, NxAtom("valid_ipaddr"), "192.0.2.1");
         },
         true, c.colourAndAdtr},
        {"translation",
         [](NxSet *s) {
           // Without a colour change the same two translation attributes must give the translation
           // code, which shows that 3 and 4 differ by the colour alone.
           SetAttrString(s, NxAtom("add_adtr_rule"), "true");
           SetAttrString(s, NxAtom("valid_ipaddr"), "192.0.2.1");
         },
         true, c.adtrOnly},
        {"firewall module", [](NxSet *s) { SetAttrString(s, NxAtom("firewall"), "installed"); }, true, c.firewall},
    };
    // The firewall change depends on the starting text: the cluster is already installed, so
    // setting it again changes nothing and gives 1, whereas the router goes from not-installed to
    // installed and gives 0.
    for (const Change &change : changes) {
      SCOPED_TRACE(change.what);
      // Parsing the row's text again undoes what the previous change left behind. Otherwise a red
      // colour kept by the first change would make the next one, which changes nothing, start from
      // red.
      NxSet *fresh = ParseSet(c.set);
      object->AssignSet(nxset_addref(fresh));
      // The text of the whole set is kept, so that a cancelled edit can be checked for any
      // difference and not just for the colour.
      std::string before = SetText(object->GetSet());
      // The callback runs while the sheet is open; EditObject returns the sheet's result code once
      // it has closed.
      int result = EditObject(object, c.caption, [&](NxDialogDriver &d) {
        EXPECT_EQ(Tabs(d), c.tabs);
        // A later tab's edit of the copy, made while the last tab is active.
        d.SelectTab(d.Sheet()->GetPageCount() - 1);
        // SheetSet gives the set the sheet is working on, not the object's own, which is why the
        // cancelled change can be dropped.
        change.apply(SheetSet(d));
        // The NAT tab writes what its controls show: it shows the edit.
        if (CHostAdtr *nat = dynamic_cast<CHostAdtr *>(d.Sheet()->GetActivePage()))
          nat->UpdateData(FALSE);
        d.Click(change.ok ? IDOK : IDCANCEL);
      });
      EXPECT_EQ(result, change.expected);
      if (!change.ok) {
        // The change did reach the copy before Cancel, so equal texts prove that copy and object
        // are separate.
        EXPECT_EQ(SetText(object->GetSet()), before);
      } else if (c.cls != RUNTIME_CLASS(CNxDomainNetObj) && c.cls != RUNTIME_CLASS(CNxLogicalServerObj)) {
        // (their one page saves its own colour box on OK)
        EXPECT_EQ(GetAttrString(object->GetSet(), NxAtom("color")), std::string(change.what[0] == 'c' ? "red" : "blue"));
      }
    }
  }
}

// Edit on these classes returns 2, the same code as a cancelled sheet, so callers treat both as no
// change. Half of the classes explain themselves in a message box and the others stay silent.
TEST_F(NetObjSheetTest, ClassesWithoutAnEditor)
{
  struct Case {
    const CRuntimeClass *cls;
    bool says;  // "Cannot edit this type of object"
  } cases[] = {
      {RUNTIME_CLASS(CNxNetObj), true},
      {RUNTIME_CLASS(CNxGatewayNetObj), true},
      {RUNTIME_CLASS(CNxCatagoryObj), true},
      {RUNTIME_CLASS(CNxNetworkWithoutIpNetObj), false},
      {RUNTIME_CLASS(CNxInternetCloudNetObj), false},
      {RUNTIME_CLASS(CNxNetworkCloudObj), false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.cls->m_lpszClassName);
    // The count of boxes is compared for each row, so boxes shown for the previous class have to
    // be forgotten first.
    boxes.Clear();
    if (c.says)
      boxes.Answer(IDOK);
    // This object is never filed in the store, so the test owns and deletes it.
    std::unique_ptr<CNxObject> object(static_cast<CNxObject *>(c.cls->CreateObject()));
    object->AttachSet(ParseSet("(x :color (blue))"));
    NxDialogScript script;  // no window may open
    EXPECT_EQ(object->Edit(), 2);
    // This must be an ASSERT: the text check below reads the first box, which has to exist.
    ASSERT_EQ(boxes.Shown().size(), c.says ? 1u : 0u);
    if (c.says) {
      EXPECT_EQ(boxes.Shown()[0].text, "Cannot edit this type of object");
    }
  }
}

// Shows how mode, directory use and vendor combine. The switch of vendor xylan has NAT and VLANs
// in standard mode, loses NAT in VLAN mode and loses VLANs in router mode. The cluster shrinks to
// two tabs in both special modes and gains Account Units when LDAP is on.
TEST_F(NetObjSheetTest, TheModesDecideTheTabs)
{
  struct Case {
    unsigned mode;
    // Null stands for LDAP switched off; the loop then writes "false" into the properties.
    const char *ldap;
    const CRuntimeClass *cls;
    const char *set;
    const char *caption;
    std::vector<std::string> tabs;
  } cases[] = {
      {RW_MODE_VLAN, nullptr, RUNTIME_CLASS(CNxGatewayClusterNetObj), "(cl :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :color (blue))",
       "Gateway Cluster Properties", {"General", "Cluster Members"}},
      {RW_MODE_ROUTERS, nullptr, RUNTIME_CLASS(CNxGatewayClusterNetObj), "(cl :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :color (blue))",
       "Gateway Cluster Properties", {"General", "Cluster Members"}},
      {RW_MODE_STANDARD, "TRUE", RUNTIME_CLASS(CNxGatewayClusterNetObj), "(cl :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :color (blue))",
       "Gateway Cluster Properties",
       {"General", "Cluster Members", "Authentication", "VPN", "Certificates", "Account Units"}},
      {RW_MODE_ROUTERS, nullptr, RUNTIME_CLASS(CNxMachinesRangeNetObj), "(rg :type (machines_range) :ipaddr_first (10.1.0.1) :ipaddr_last (10.1.0.2) :color (blue))",
       "Address Range Properties", {"General"}},
      {RW_MODE_VLAN, nullptr, RUNTIME_CLASS(CNxMachinesRangeNetObj), "(rg :type (machines_range) :ipaddr_first (10.1.0.1) :ipaddr_last (10.1.0.2) :color (blue))",
       "Address Range Properties", {"General"}},
      {RW_MODE_VLAN, nullptr, RUNTIME_CLASS(CNxSwitchNetObj), "(sw :type (switch) :vendor (xylan) :color (blue) :ipaddr (10.5.0.1) :firewall (not-installed))",
       "Switch Properties", {"General", "Interfaces", "VLANs"}},
      {RW_MODE_STANDARD, nullptr, RUNTIME_CLASS(CNxSwitchNetObj), "(sw :type (switch) :vendor (xylan) :color (blue) :ipaddr (10.5.0.1) :firewall (not-installed))",
       "Switch Properties", {"General", "Interfaces", "NAT", "VLANs"}},
      {RW_MODE_ROUTERS, nullptr, RUNTIME_CLASS(CNxSwitchNetObj), "(sw :type (switch) :vendor (xylan) :color (blue) :ipaddr (10.5.0.1) :firewall (not-installed))",
       "Switch Properties", {"General", "Interfaces", "NAT"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.caption) + " in mode " + std::to_string(c.mode));
    // The mode has to be set before the sheet opens, since the tabs are compared as soon as it
    // does.
    app->GetAppConf().SetMode(c.mode);
    // The properties are replaced in each round, so the "TRUE" of one row does not carry over to
    // the next.
    store.GetObjectsSet()->Set(NxAtom("props"),
                               ParseSet(std::string("(props :nxldap_UseLDAP (") + (c.ldap ? c.ldap : "false") + "))"));
    CNxObject *object = Make(c.cls, c.set);
    // The rows already hold a colour, and the sheet is closed by OK without an edit, so 1 is
    // expected whatever tabs were shown.
    EXPECT_EQ(EditObject(object, c.caption, [&](NxDialogDriver &d) {
                EXPECT_EQ(Tabs(d), c.tabs);
                d.Click(IDOK);
              }),
              1);
    // Several rows file an object under the same name, such as cl or sw. Each one is therefore
    // taken out of the category and deleted before the next is made.
    store.GetCategory(NXCAT_NETOBJ)->Remove(object, nullptr);
    delete object;
  }
}

// Follows one cluster through a cancelled and a kept edit. Opening the sheet already alters the
// copy by dropping markers and filling in defaults, and OK then tidies the interface and
// certificate entries.
TEST_F(NetObjSheetTest, ClusterEntriesAndMarkersLikeAWorkstation)
{
  // The text leaves a gap between if-0 and if-2, and puts markers both at the top level and inside
  // a certificate, because the two places are treated differently.
  CNxObject *cluster = Make(RUNTIME_CLASS(CNxGatewayClusterNetObj),
                            "(cl :type (gateway_cluster) :ipaddr (10.7.0.1) :firewall (installed) :#cert-gen (x) :#isakmp-gen (y)"
                            " :IPSec_cluster_nat (false)"
                            " :if-0 (:officialname (eth0) :uid (u0)) :if-2 (:officialname (eth2) :uid (u2))"
                            " :certificates (: (c1 :#certreq-pki-gen (z) :temp_cert (t))))");
  std::string before = SetText(cluster->GetSet());
  EXPECT_EQ(EditObject(cluster, "Gateway Cluster Properties",
                       [&](NxDialogDriver &d) {
                         NxSet *copy = SheetSet(d);
                         // The two top-level markers are gone from the copy as soon as the sheet
                         // is open, before anything is clicked.
                         EXPECT_FALSE(HasAttr(copy, NxAtom("#cert-gen")));
                         EXPECT_FALSE(HasAttr(copy, NxAtom("#isakmp-gen")));
                         // The stored text has no such attribute, so this value is a default that
                         // opening the sheet puts into the copy.
                         EXPECT_STREQ(GetAttrString(copy, NxAtom("host_schemes_val")), "115");
                         // A cluster's certificate markers stay; its translation default too.
                         EXPECT_TRUE(HasAttr(copy->Find(NxAtom("certificates"))->ValueAt(0),
                                             NxAtom("#certreq-pki-gen")));
                         EXPECT_STREQ(GetAttrString(copy, NxAtom("IPSec_cluster_nat")), "false");
                         d.Click(IDCANCEL);
                       }),
            2);
  // Markers removed from the copy and defaults added to it must not reach the object after Cancel.
  EXPECT_EQ(SetText(cluster->GetSet()), before);

  // A member naming the cluster: the rename stays, without a word from the
  // sheet (what follows a kept edit names it anew).
  Make(RUNTIME_CLASS(CNxHostNetObj), "(member :type (gateway) :gateway_cluster (cl))");
  // Renaming gives 0 like a colour change, which tells the caller that something shown elsewhere
  // is different.
  EXPECT_EQ(EditObject(cluster, "Gateway Cluster Properties",
                       [&](NxDialogDriver &d) {
                         d.Type(1029, "cl2");
                         d.Click(IDOK);
                       }),
            0);
  EXPECT_TRUE(boxes.Shown().empty());
  NxSet *set = cluster->GetSet();
  EXPECT_STREQ(set->Name().Text(), "cl2");
  // OK closes gaps in the numbering: the entries if-0 and if-2 become if-0 and if-1, so uid u2 is
  // now found under if-1 with ifindex 1, and the old name if-2 no longer exists.
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("if-1")), NxAtom("uid")), "u2");
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("if-1")), NxAtom("ifindex")), "1");
  EXPECT_EQ(set->Find(NxAtom("if-2")), nullptr);
  NxSet *certs = set->Find(NxAtom("certificates"));
  ASSERT_NE(certs, nullptr);
  // The temporary certificate value is in the stored text but does not survive OK.
  EXPECT_FALSE(HasAttr(certs->ValueAt(0), NxAtom("temp_cert")));
}

// The same switch is edited twice, first with a vendor that gets no VLANs tab and then with one
// that does. VLAN entries may be renumbered only in the second case.
TEST_F(NetObjSheetTest, SwitchVlansAreKeptOnlyWhereTheyAreShown)
{
  // The entry vlan-0 carries the group value 2 and counts as hidden, vlan-3 is a shown one, and
  // vlanfoo merely resembles a VLAN entry.
  const char *text = "(sw :type (switch) :vendor (other) :color (blue) :ipaddr (10.5.0.1) :firewall (not-installed) :if-0 (:officialname (p1) :uid (a))"
                     " :vlan-0 (:vLanDescription (hidden) :vLanAuthGroup (2) :uid (h))"
                     " :vlan-3 (:vLanDescription (sales) :uid (s)) :vlanfoo (keep))";
  CNxObject *sw = Make(RUNTIME_CLASS(CNxSwitchNetObj), text);
  // Another vendor: the VLAN entries stay exactly as stored.
  EXPECT_EQ(EditObject(sw, "Switch Properties",
                       [&](NxDialogDriver &d) {
                         EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT"}));
                         d.Click(IDOK);
                       }),
            1);
  NxSet *set = sw->GetSet();
  // Without the VLANs tab, both entries keep their numbers, gap included, although the same OK
  // gave the interface its ifindex.
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("vlan-3")), NxAtom("uid")), "s");
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("vlan-0")), NxAtom("uid")), "h");
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("if-0")), NxAtom("ifindex")), "0");

  // The VLAN vendor: shown ones first, renumbered; the hidden group after them.
  SetAttrString(sw->GetSet(), NxAtom("vendor"), "xylan");
  EXPECT_EQ(EditObject(sw, "Switch Properties",
                       [&](NxDialogDriver &d) {
                         EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "VLANs"}));
                         d.Click(IDOK);
                       }),
            1);
  set = sw->GetSet();
  // The shown entry moves from vlan-3 to vlan-0 and pushes the hidden one from vlan-0 to vlan-1.
  // Checking the uid instead of the name tells a real move from an entry that was overwritten.
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("vlan-0")), NxAtom("uid")), "s");
  EXPECT_STREQ(GetAttrString(set->Find(NxAtom("vlan-1")), NxAtom("uid")), "h");
  EXPECT_EQ(set->Find(NxAtom("vlan-3")), nullptr);
  // Renumbering must leave alone an attribute that only starts with the same letters.
  EXPECT_STREQ(GetAttrString(set, NxAtom("vlanfoo")), "keep");
}

// The sheet starts on the Interfaces tab, index 1, when an existing interface is named and the
// mode is 0. With no name, or with mode -1, it starts on General, index 0.
TEST_F(NetObjSheetTest, RoutersAndSwitchesOpenAtAnInterface)
{
  CNxObject *router = Make(RUNTIME_CLASS(CNxRouterNetObj), "(rt :type (router) :ipaddr (10.5.0.2) :if-0 (:officialname (e0)))");
  CNxObject *sw = Make(RUNTIME_CLASS(CNxSwitchNetObj), "(sw :type (switch) :ipaddr (10.5.0.3) :if-0 (:officialname (p0)))");
  struct Case {
    CNxObject *object;
    const char *caption;
    int mode;
    const char *name;
    int active;
  } cases[] = {
      {router, "Router Properties", 0, "e0", 1},
      {router, "Router Properties", 0, nullptr, 0},
      {router, "Router Properties", -1, "e0", 0},
      {sw, "Switch Properties", 0, "p0", 1},
      {sw, "Switch Properties", 0, "", 0},
  };
  for (const Case &c : cases) {
    // A null name needs its own text here, as a null pointer may not be appended to a std::string.
    SCOPED_TRACE(std::string(c.caption) + " " + std::to_string(c.mode) + " " + (c.name ? c.name : "none"));
    NxDialogScript script;
    // No row expects -1, so a sheet that never opened fails the comparison below.
    int active = -1;
    script.Expect(c.caption, [&](NxDialogDriver &d) {
      active = d.Sheet()->GetActiveIndex();
      d.Click(IDCANCEL);
    });
    bool isRouter = c.object == router;
    // These functions are called directly because the object's own Edit takes no mode or interface
    // name.
    int result = isRouter ? RwEditRouter(c.object, c.mode, c.name) : RwEditSwitch(c.object, c.mode, c.name);
    EXPECT_EQ(result, 2);
    EXPECT_EQ(active, c.active);
  }
}

// Two refused attempts and one valid one happen within a single opening of the sheet, then a
// rename checks that a range is not compared with itself.
TEST_F(NetObjSheetTest, AddressRangePage)
{
  Make(RUNTIME_CLASS(CNxMachinesRangeNetObj),
       "(dmz :type (machines_range) :ipaddr_first (10.5.0.1) :ipaddr_last (10.5.0.20))");
  CNxObject *range = Make(RUNTIME_CLASS(CNxMachinesRangeNetObj),
                          "(lab :type (machines_range) :ipaddr_first (10.6.0.1) :ipaddr_last (10.6.0.9) :color (blue))");
  // One answer for each of the two refusals, in the order in which they appear.
  boxes.Answer(IDOK).Answer(IDOK);
  int result = EditObject(range, "Address Range Properties", [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_RANGE_NAME), "lab");
    EXPECT_EQ(d.Text(IDC_RANGE_FIRST), "10.6.0.1");
    d.Type(IDC_RANGE_FIRST, "10.6.0.10");  // after the last
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Type(IDC_RANGE_FIRST, "10.5.0.1");  // exactly the other range
    d.Type(IDC_RANGE_LAST, "10.5.0.20");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // The same address at both ends is the smallest range the page accepts.
    d.Type(IDC_RANGE_FIRST, "10.6.0.7");  // one address: valid
    d.Type(IDC_RANGE_LAST, "10.6.0.7");
    d.Type(IDC_RANGE_COMMENT, "one printer");
    d.Click(IDOK);
  });
  // New addresses and a new comment still give 1; the rename further down gives 0.
  EXPECT_EQ(result, 1);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Invalid address range!");
  // The message names the range that already holds these addresses, so the user can find it.
  EXPECT_EQ(boxes.Shown()[1].text, "The defined address range is already defined in dmz.\n  Please change \"First "
                                   "IP address\" or \"Last IP address\" in General tab.");
  NxSet *set = range->GetSet();
  EXPECT_STREQ(GetAttrString(set, NxAtom("ipaddr_first")), "10.6.0.7");
  EXPECT_STREQ(GetAttrString(set, NxAtom("ipaddr_last")), "10.6.0.7");
  EXPECT_STREQ(GetAttrString(set, NxAtom("comments")), "one printer");

  // Its own stored addresses are no duplicate.
  store.GetCategory(NXCAT_NETOBJ)->Add(range, nullptr);
  boxes.Clear();
  NxDialogScript script;
  script.Expect("Address Range Properties", [&](NxDialogDriver &d) {
    d.Type(IDC_RANGE_NAME, "lab2");
    d.Click(IDOK);
  });
  EXPECT_EQ(range->Edit(), 0);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_STREQ(range->GetName(), "lab2");
}

// A name typed without its dot gets one on OK: "corp.example" is stored as ".corp.example".
TEST_F(NetObjSheetTest, DomainPageNamesWithALeadingDot)
{
  CNxObject *domain = Make(RUNTIME_CLASS(CNxDomainNetObj), "(.example.com :type (domain) :color (blue))");
  EXPECT_EQ(EditObject(domain, "Domain Properties",
                       [&](NxDialogDriver &d) {
                         EXPECT_EQ(d.Text(IDC_DOMAIN_NAME), ".example.com");
                         d.Type(IDC_DOMAIN_NAME, "corp.example");
                         d.Type(IDC_DOMAIN_COMMENT, "head office");
                         d.Click(IDOK);
                       }),
            0);
  EXPECT_STREQ(domain->GetName(), ".corp.example");
  EXPECT_STREQ(GetAttrString(domain->GetSet(), NxAtom("comments")), "head office");

  // The page's controls by the numbers the template gives them: name 1013,
  // comment 1036, colour 1265. An empty name stays on the page.
  boxes.Answer(IDOK);
  // Values read inside the callback are kept in locals and compared after the sheet has closed.
  std::string comment;
  bool colourBox = false;
  EXPECT_EQ(EditObject(domain, "Domain Properties",
                       [&](NxDialogDriver &d) {
                         comment = d.Text(1036).GetString();
                         colourBox = dynamic_cast<CComboBox *>(d.Item(1265)) != nullptr;
                         // Two blanks count as an empty name, so the page trims the text before it
                         // checks it.
                         d.Type(1013, "  ");
                         d.Click(IDOK);
                         // The refused OK left the sheet open; Cancel is needed to close it, and
                         // it accounts for the result 2.
                         d.Click(IDCANCEL);
                       }),
            2);
  EXPECT_EQ(comment, "head office");
  EXPECT_TRUE(colourBox);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Name may not be empty!");
  EXPECT_STREQ(domain->GetName(), ".corp.example");
}

// Security needs its kind switched on, a real interface, an owner that is not a host, and either
// the firewall module or device kind 1. Traffic Control needs bandwidth or compression installed
// together with the matching kind.
TEST_F(NetObjSheetTest, InterfaceSheetTabsByOwnerAndKinds)
{
  struct Case {
    const char *what;
    int deviceKind, firewall, ownerIsHost, bandwidth, compression;
    const char *isVirtual;
    int security, bandwidthKind, compressionKind;
    std::vector<std::string> tabs;
  } cases[] = {
      {"gateway with the module", 0, 1, 0, 0, 0, "false", 1, 1, 1, {"General", "Security"}},
      {"host with the module", 0, 1, 1, 0, 0, "false", 1, 1, 1, {"General"}},
      {"gateway without the module", 0, 0, 0, 0, 0, "false", 1, 1, 1, {"General"}},
      {"virtual interface", 0, 1, 0, 0, 0, "true", 1, 1, 1, {"General"}},
      {"no security kind", 0, 1, 0, 1, 0, "false", 0, 1, 1, {"General", "Traffic Control"}},
      {"router", 1, 0, 0, 0, 0, "false", 1, 1, 1, {"General", "Security"}},
      {"router of another vendor", 0x11, 0, 0, 0, 0, "false", 1, 1, 1, {"General"}},
      {"bandwidth kind missing", 0, 0, 0, 1, 0, "false", 1, 0, 1, {"General"}},
      {"compression", 0, 0, 0, 0, 1, "false", 1, 0, 1, {"General", "Traffic Control"}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // These three switches are globals that outlive the test. They are set before each sheet opens
    // and put back to 1 after the loop.
    g_bSecurityPolicy = c.security;
    g_bBandwidthPolicy = c.bandwidthKind;
    g_bCompressionPolicy = c.compressionKind;
    // The interface belongs to no object; the members set below stand in for what its owner would
    // supply.
    CNxInterface face;
    face.AttachSet(ParseSet(std::string("(eth0 :virtual (") + c.isVirtual + "))"));
    // The value 0x11 must not pass for 1, so a router of that kind gets no Security tab.
    face.m_deviceKind = c.deviceKind;
    face.m_firewallInstalled = c.firewall;
    face.m_ownerIsHost = c.ownerIsHost;
    face.m_bandwidthInstalled = c.bandwidth;
    face.m_compressionInstalled = c.compression;
    NxDialogScript script;
    script.Expect("Interface Properties", [&](NxDialogDriver &d) {
      EXPECT_EQ(Tabs(d), c.tabs);
      // The address goes into the copy only. After Cancel the interface must still have none.
      SetAttrString(SheetSet(d), NxAtom("ipaddr"), "10.0.0.1");
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(face.Edit(), 2);
    EXPECT_FALSE(HasAttr(face.GetSet(), NxAtom("ipaddr")));
  }
  // Later tests would otherwise inherit the switches of the last row, where the bandwidth kind is
  // 0.
  g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  CNxInterface face;
  face.AttachSet(ParseSet("(eth0)"));
  NxDialogScript script;
  // This is the kept counterpart of the cancelled rows: values typed on the page reach the
  // interface's set on OK.
  script.Expect("Interface Properties", [&](NxDialogDriver &d) {
    d.Type(IDC_IFGEN_NAME, "eth0");
    d.Type(IDC_IFGEN_ADDRESS, "10.0.0.1");
    d.Type(IDC_IFGEN_NETMASK, "255.255.255.0");
    d.Click(IDOK);
  });
  EXPECT_EQ(face.Edit(), 1);
  EXPECT_STREQ(GetAttrString(face.GetSet(), NxAtom("ipaddr")), "10.0.0.1");
}

// The typed number ends up in two places, as the name of the entry's set and as vLanNumber, and
// the two must agree.
TEST_F(NetObjSheetTest, VlanDialogNamesTheEntryByItsNumber)
{
  CNxVlan vlan;
  vlan.AttachSet(ParseSet("(\"\" :vLanDescription (sales) :vLanAuthGroupProtocol (ip))"));
  // Two refusals are expected, one for the missing number and one for "1x", which begins with a
  // digit but is not a number.
  boxes.Answer(IDOK).Answer(IDOK);
  NxDialogScript script;
  // The dialog is matched by its template id here, whereas the sheets are matched by caption.
  script.Expect(IDD_VLAN_PROPERTIES, [&](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_VLAN_NAME), "sales");
    d.Click(IDOK);  // no number
    EXPECT_TRUE(d.IsOpen());
    d.Type(IDC_VLAN_NUMBER, "1x");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    d.Type(IDC_VLAN_NUMBER, "12");
    d.Click(IDOK);
  });
  EXPECT_EQ(vlan.Edit(), 1);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_NE(boxes.Shown()[0].text.find("Number"), std::string::npos) << boxes.Shown()[0].text;
  EXPECT_STREQ(vlan.GetSet()->Name().Text(), "12");
  EXPECT_STREQ(GetAttrString(vlan.GetSet(), NxAtom("vLanNumber")), "12");

  // The same script takes a further expectation for the second opening. The description typed
  // there must be lost on Cancel.
  script.Expect(IDD_VLAN_PROPERTIES, [&](NxDialogDriver &d) {
    d.Type(IDC_VLAN_NAME, "other");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(vlan.Edit(), 2);
  EXPECT_STREQ(GetAttrString(vlan.GetSet(), NxAtom("vLanDescription")), "sales");
}

// A VLAN's name is unique among the VLANs of its tab: a typed duplicate is
// refused and the dialog stays; its own name and a new one pass.
TEST_F(NetObjSheetTest, VlanDialogRefusesANameAnotherVlanHas)
{
  // A category of the test's own plays the part of the tab, so the VLANs can find each other
  // without a sheet around them.
  CNxObjectCategory vlans;
  auto *sales = new CNxVlan;
  sales->AttachSet(ParseSet("(\"10\" :vLanDescription (sales) :vLanAuthGroupProtocol (ip) :vLanNumber (10))"));
  auto *ops = new CNxVlan;
  ops->AttachSet(ParseSet("(\"20\" :vLanDescription (ops) :vLanAuthGroupProtocol (ip) :vLanNumber (20))"));
  ASSERT_TRUE(vlans.Add(sales, "sales"));
  ASSERT_TRUE(vlans.Add(ops, "ops"));
  boxes.Answer(IDOK);
  bool stayed = false;
  int focus = 0;
  NxDialogScript script;
  script.Expect(IDD_VLAN_PROPERTIES, [&](NxDialogDriver &d) {
    d.Type(IDC_VLAN_NAME, "sales");
    d.Click(IDOK);
    stayed = d.IsOpen();
    // If the duplicate was accepted, the dialog is gone and must not be driven any further; the
    // failure is reported after Edit returns.
    if (!stayed)
      return;
    // After the refusal the focus is on the name, ready for another try.
    focus = d.FocusId();
    d.Type(IDC_VLAN_NAME, "ops");  // its own name
    d.Click(IDOK);
  });
  EXPECT_EQ(ops->Edit(), 1);
  EXPECT_TRUE(stayed);
  EXPECT_EQ(focus, IDC_VLAN_NAME);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Interface name must be unique");
  EXPECT_STREQ(GetAttrString(ops->GetSet(), NxAtom("vLanDescription")), "ops");
  boxes.Clear();
  script.Expect(IDD_VLAN_PROPERTIES, [&](NxDialogDriver &d) {
    d.Type(IDC_VLAN_NAME, "lab");
    d.Click(IDOK);
  });
  // An unused name passes at once, and no box may appear.
  EXPECT_EQ(ops->Edit(), 1);
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_STREQ(GetAttrString(ops->GetSet(), NxAtom("vLanDescription")), "lab");
  vlans.RemoveAll();  // deletes them
}

// InitDefaults must flag both the category and the store when it changes a filed object, and
// neither when it has nothing to change, as with the router.
TEST_F(NetObjSheetTest, DefaultsOfAFiledObjectMarkTheStoreModified)
{
  struct Case {
    const CRuntimeClass *cls;
    const char *set;
    const char *expected;
  } cases[] = {
      {RUNTIME_CLASS(CNxSwitchNetObj), "(sw :vendor (other))", "(sw :vendor (xylan))"},
      {RUNTIME_CLASS(CNxBlackboxNetObj), "(bb :conn_timeout (5))",
       "(bb :conn_timeout (600) :key_age (10) :xlate_timeout (600))"},
      {RUNTIME_CLASS(CNxRouterNetObj), "(rt)", "(rt)"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.set);
    // The flags are cleared before Make, so the router row also proves that filing an object sets
    // neither of them.
    store.GetCategory(NXCAT_NETOBJ)->SetModified(0);
    store.SetObjectsModified(0);
    CNxObject *object = Make(c.cls, c.set);
    // Defaults overwrite values that are present: the integrated firewall's conn_timeout goes from
    // 5 to 600, and the switch's vendor from other to xylan.
    object->InitDefaults();
    // The expected text is parsed and written out again, so that differences in layout between the
    // two texts do not matter.
    NxSet *expected = ParseSet(c.expected);
    EXPECT_EQ(SetText(object->GetSet()), SetText(expected));
    nxset_release(expected);
    // Whether a change is expected follows from the row itself: equal texts mean that both flags
    // must stay clear.
    bool changed = std::string(c.set) != c.expected;
    EXPECT_EQ(store.GetCategory(NXCAT_NETOBJ)->IsModified() != 0, changed);
    EXPECT_EQ(store.IsObjectsModified() != 0, changed);
  }
}

}  // namespace
