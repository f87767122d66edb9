// The General page of routers, switches and integrated firewalls with the
// vendor pages it shows, the vendor Setup pages, the password prompts and the
// integrated firewall's own pages, opened through the objects' Edit.
#include <memory>
#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "netobj/blackboxpages.h"
#include "netobj/hosttabs.h"
#include "netobj/res/rwdeviceres.h"
#include "netobj/routerpages.h"
#include "netobj/routerprompts.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Opens the property sheets of routers, switches and integrated firewalls, and the Cisco and 3Com
// password prompts, through scripted steps. The tests build objects or bare sets from text, check
// tabs, control states and texts while a dialog is open, then check the attributes left behind.
// The application hooks find the fixture's store through the pointer below, so SetUp fills it and
// installs the hooks before a test opens a dialog. Replies to message boxes are queued ahead of
// the action that shows the box.
CNxObjectStore *g_deviceStore = nullptr;

class DevicePagesTest : public NetObjSheetFixture {
protected:
  std::unique_ptr<CRulewrightApp> app;

  void SetUp() override
  {
    NetObjSheetFixture::SetUp();
    app = std::make_unique<CRulewrightApp>();
    g_deviceStore = &store;
    // The lambda captures nothing and so cannot name the fixture's store member; it reads the
    // file-level pointer each time it is called.
    NxSetAppHooks({[] { return g_deviceStore; }, nullptr, nullptr, nullptr});
    // Set again before each test, because the table test switches to router mode for some of its
    // rows.
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
    g_bSecurityPolicy = 1;
  }
  void TearDown() override
  {
    app.reset();
    // Puts back hooks that supply only the store, since a test may have installed its own, as the
    // old server test does with its version hook. The application is destroyed before the base
    // fixture is torn down, the reverse of SetUp.
    NxSetAppHooks({[] { return g_deviceStore; }, nullptr, nullptr, nullptr});
    NetObjSheetFixture::TearDown();
  }
  // Takes the class as a run-time value, so a table row can name it as data. It does not call
  // InitDefaults; a test that needs the defaults builds its object by hand, as the PIX setup test
  // does.
  CNxObject *Make(const CRuntimeClass *cls, const std::string &text)
  {
    CNxObject *object = static_cast<CNxObject *>(cls->CreateObject());
    NxSet *set = ParseSet(text);
    EXPECT_NE(set, nullptr) << text;
    object->AttachSet(set);
    EXPECT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(object, nullptr)) << text;
    return object;
  }
  // The object leaves the category before it is deleted, so the category is not left with a
  // pointer to freed memory. The table test needs this because its rows use the names r and b
  // again and again.
  void Drop(CNxObject *object)
  {
    store.GetCategory(NXCAT_NETOBJ)->Remove(object, nullptr);
    delete object;
  }
  // Starting at -1 searches the list from its top, and the entire text must match, though not its
  // letter case. The result is -1 both when the text is absent and when the control is not a combo
  // box.
  static int ComboIndex(NxDialogDriver &d, int id, const char *text)
  {
    CComboBox *combo = dynamic_cast<CComboBox *>(d.Item(id));
    return combo ? combo->FindStringExact(-1, text) : -1;
  }
  // Gives null when the last page is of another type, so one null check tests the position and the
  // type together. A class derived from T would pass as well.
  template <class T>
  static T *LastPage(NxDialogDriver &d)
  {
    return dynamic_cast<T *>(d.Sheet()->GetPage(d.Sheet()->GetPageCount() - 1));
  }
  // Returns the exact run-time class, which the table compares by address; a derived class would
  // not match here, unlike in LastPage.
  static const CRuntimeClass *LastPageClass(NxDialogDriver &d)
  {
    return d.Sheet()->GetPage(d.Sheet()->GetPageCount() - 1)->GetRuntimeClass();
  }
};

TEST_F(DevicePagesTest, VendorAndFirewallModuleDecideTheDevicePages)
{
  struct Case {
    const char *what;
    const CRuntimeClass *cls;
    unsigned mode;
    const char *set;
    const char *caption;
    Row tabs;
    const CRuntimeClass *last;  // the last page's class
    // The module box is enabled in the rows for Bay Networks, Xylan, RAMP and CES, and hidden in
    // the two router mode rows. Where it is checked, the last page is the embedded one, whatever
    // page the vendor has without the module.
    int firewallChecked, firewallEnabled, firewallVisible;
    const char *version;  // the version combo's text
    // Version can be chosen only where a router or switch has the module. The Nokia row has the
    // module too, yet its version is fixed at 4.1. The text need not equal the stored value: nxver
    // 3.0 shows as 3.x, while 4.1 shows unchanged.
    int versionEnabled;
  } cases[] = {
      {"CISCO router", RUNTIME_CLASS(CNxRouterNetObj), RW_MODE_STANDARD, "(r :type (router) :vendor (cisco))",
       "Router Properties", {"General", "Interfaces", "NAT", "Setup"}, RUNTIME_CLASS(CRouterNetObjDlgCISCOtab), 0, 0,
       1, "4.0", 0},
      {"BayRS router", RUNTIME_CLASS(CNxRouterNetObj), RW_MODE_STANDARD, "(r :type (router) :vendor (\"bay networks\"))",
       "Router Properties", {"General", "Interfaces", "NAT", "Setup"}, RUNTIME_CLASS(CRouterNetObjDlgWellfleetTab), 0,
       1, 1, "4.0", 0},
      {"BayRS router with the module", RUNTIME_CLASS(CNxRouterNetObj), RW_MODE_STANDARD,
       "(r :type (router) :vendor (\"bay networks\") :firewall (installed) :nxver (4.1))", "Router Properties",
       {"General", "Interfaces", "NAT", "Setup"}, RUNTIME_CLASS(CHostNetObjDlgEmbeddedTab), 1, 1, 1, "4.1", 1},
      {"3Com router", RUNTIME_CLASS(CNxRouterNetObj), RW_MODE_STANDARD, "(r :type (router) :vendor (3Com))",
       "Router Properties", {"General", "Interfaces", "NAT", "Setup"}, RUNTIME_CLASS(CRouterNetObjDlg3COMtab), 0, 0, 1,
       "4.0", 0},
      {"Steelhead router", RUNTIME_CLASS(CNxRouterNetObj), RW_MODE_STANDARD, "(r :type (router) :vendor (steelhead))",
       "Router Properties", {"General", "Interfaces", "NAT", "Setup"}, RUNTIME_CLASS(CRouterNetObjDlgSHtab), 0, 0, 1,
       "4.0", 0},
      // A vendor outside the firewall list loses the module.
      {"other router", RUNTIME_CLASS(CNxRouterNetObj), RW_MODE_STANDARD,
       "(r :type (router) :vendor (other) :firewall (installed))", "Router Properties", {"General", "Interfaces", "NAT"},
       nullptr, 0, 0, 1, "4.0", 0},
      {"router in router mode", RUNTIME_CLASS(CNxRouterNetObj), RW_MODE_ROUTERS, "(r :type (router) :vendor (cisco))",
       "Router Properties", {"General", "Interfaces", "NAT", "Setup"}, RUNTIME_CLASS(CRouterNetObjDlgCISCOtab), 0, 0,
       0, "4.0", 0},
      {"Xylan switch with the module", RUNTIME_CLASS(CNxSwitchNetObj), RW_MODE_STANDARD,
       "(s :type (switch) :vendor (xylan) :firewall (installed) :nxver (3.0))", "Switch Properties",
       {"General", "Interfaces", "NAT", "VLANs", "Setup"}, RUNTIME_CLASS(CHostNetObjDlgEmbeddedTab), 1, 1, 1, "3.x", 1},
      {"Nokia firewall", RUNTIME_CLASS(CNxBlackboxNetObj), RW_MODE_STANDARD,
       "(b :type (blackbox) :vendor (RAMP) :firewall (installed))", "Integrated FireWall Properties",
       {"General", "Interfaces", "NAT", "Setup"}, RUNTIME_CLASS(CHostNetObjDlgEmbeddedTab), 1, 1, 1, "4.1", 0},
      {"CES firewall", RUNTIME_CLASS(CNxBlackboxNetObj), RW_MODE_STANDARD, "(b :type (blackbox) :vendor (CES))",
       "Integrated FireWall Properties", {"General", "Interfaces", "NAT"}, nullptr, 0, 1, 1, "4.0", 0},
      {"PIX", RUNTIME_CLASS(CNxBlackboxNetObj), RW_MODE_STANDARD, "(b :type (blackbox) :vendor (cisco))",
       "Integrated FireWall Properties", {"General", "Interfaces", "NAT", "Setup-A", "Setup-B"},
       RUNTIME_CLASS(CHostBlackboxPixSetup2), 0, 0, 1, "4.0", 0},
      {"PIX in router mode", RUNTIME_CLASS(CNxBlackboxNetObj), RW_MODE_ROUTERS, "(b :type (blackbox) :vendor (cisco))",
       "Integrated FireWall Properties", {"General", "Interfaces", "Setup-A", "Setup-B"},
       RUNTIME_CLASS(CHostBlackboxPixSetup2), 0, 0, 0, "4.0", 0},
      {"other firewall", RUNTIME_CLASS(CNxBlackboxNetObj), RW_MODE_STANDARD, "(b :type (blackbox) :vendor (other))",
       "Integrated FireWall Properties", {"General"}, nullptr, 0, 0, 1, "4.0", 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The mode is set before the sheet opens, because the set of pages depends on it: the PIX has
    // a NAT tab in standard mode and none in router mode.
    app->GetAppConf().SetMode(c.mode);
    CNxObject *object = Make(c.cls, c.set);
    EditObject(object, c.caption, [&](NxDialogDriver &d) {
      EXPECT_EQ(Tabs(d), c.tabs);
      // Rows without a Setup page leave the class null; their tab list already shows that the page
      // is missing.
      if (c.last) {
        EXPECT_EQ(LastPageClass(d), c.last);
      }
      EXPECT_EQ(d.Check(IDC_DEV_FIREWALL), c.firewallChecked ? BST_CHECKED : BST_UNCHECKED);
      EXPECT_EQ(d.Enabled(IDC_DEV_FIREWALL), bool(c.firewallEnabled));
      EXPECT_EQ(d.Visible(IDC_DEV_FIREWALL), bool(c.firewallVisible));
      EXPECT_EQ(std::string(d.Text(IDC_DEV_VERSION)), c.version);
      EXPECT_EQ(d.Enabled(IDC_DEV_VERSION), bool(c.versionEnabled));
      // Cancel ends the edit, as a row checks only what the sheet shows on opening.
      d.Click(IDCANCEL);
    });
    Drop(object);
  }
}

TEST_F(DevicePagesTest, ChangingTheTypeOrTheModuleSwapsTheSetupPage)
{
  CNxObject *router =
      Make(RUNTIME_CLASS(CNxRouterNetObj), "(r :type (router) :vendor (\"bay networks\") :ipaddr (10.4.0.1) :color (blue))");
  EditObject(router, "Router Properties", [&](NxDialogDriver &d) {
    EXPECT_NE(LastPage<CRouterNetObjDlgWellfleetTab>(d), nullptr);
    d.Click(IDC_DEV_FIREWALL);
    // The titles are the same before and after the click, because both pages are called Setup.
    // Only the class of the last page, checked next, shows that they were swapped.
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "Setup"}));
    EXPECT_NE(LastPage<CHostNetObjDlgEmbeddedTab>(d), nullptr);
    EXPECT_TRUE(d.Enabled(IDC_DEV_VERSION));
    // A second click clears the module again, and the vendor's own page must return.
    d.Click(IDC_DEV_FIREWALL);
    EXPECT_NE(LastPage<CRouterNetObjDlgWellfleetTab>(d), nullptr);
    d.Select(IDC_DEV_VENDOR, ComboIndex(d, IDC_DEV_VENDOR, "Steelhead"));
    EXPECT_NE(LastPage<CRouterNetObjDlgSHtab>(d), nullptr);
    EXPECT_FALSE(d.Enabled(IDC_DEV_FIREWALL));
    d.Select(IDC_DEV_VENDOR, ComboIndex(d, IDC_DEV_VENDOR, "Other"));
    // "Other" has no vendor page, so the sheet shrinks from four tabs to three while it is open.
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT"}));
    d.Click(IDOK);
  });
  // The combo shows "Other" but the set stores the lower-case word.
  EXPECT_STREQ(GetAttrString(router->GetSet(), NxAtom("vendor")), "other");

  // An integrated firewall's version follows its type.
  CNxObject *firewall = Make(RUNTIME_CLASS(CNxBlackboxNetObj), "(b :type (blackbox) :vendor (other) :ipaddr (10.4.0.2))");
  EditObject(firewall, "Integrated FireWall Properties", [&](NxDialogDriver &d) {
    d.Select(IDC_DEV_VENDOR, ComboIndex(d, IDC_DEV_VENDOR, "CES"));
    EXPECT_EQ(std::string(d.Text(IDC_DEV_VERSION)), "4.0");
    EXPECT_FALSE(d.Enabled(IDC_DEV_VERSION));
    d.Select(IDC_DEV_VENDOR, ComboIndex(d, IDC_DEV_VENDOR, "Nokia IP5x"));
    EXPECT_EQ(std::string(d.Text(IDC_DEV_VERSION)), "4.1");
    EXPECT_FALSE(d.Enabled(IDC_DEV_VERSION));
    // This firewall starts without the module, and choosing a type adds no Setup page by itself in
    // the table's CES row either; here the page is expected once the module is on.
    d.Click(IDC_DEV_FIREWALL);
    EXPECT_EQ(Tabs(d), (Row{"General", "Interfaces", "NAT", "Setup"}));
    d.Click(IDCANCEL);
  });
}

TEST_F(DevicePagesTest, SwitchingToCiscoAsksAboutTheInterfacesAndWorksOnItsOwnMenu)
{
  NxSet *setup = store.GetSetupSet();
  setup->Set(NxAtom("ifmenu"),
             ParseSet("(ifmenu :include (x) : (Others) : (\"This Net\") : (\"Others + ...\" :menu (true)))"));
  // Kept as text so that later comparisons catch a change anywhere inside the menu, which belongs
  // to the store's setup and not to this router.
  std::string menuBefore = SetText(setup->Find(NxAtom("ifmenu")));
  // The four interfaces cover different starting points: if-0 and if-3 have no netaccess, if-1 has
  // a value that is not in the menu, and if-2 already has "This Net".
  CNxObject *router = Make(RUNTIME_CLASS(CNxRouterNetObj),
                           "(r :type (router) :vendor (3Com) :ipaddr (10.4.0.3) :color (blue) :firewall (not-installed)"
                           " :if-0 (:officialname (e0)) :if-1 (:officialname (e1) :netaccess (\"O+net\"))"
                           " :if-2 (:officialname (e2) :netaccess (\"This Net\")) :if-3 (:officialname (e3)))");
  // The replies are used in order: No answers the first OK, Yes the second.
  boxes.Answer(IDNO);
  boxes.Answer(IDYES);
  int result = EditObject(router, "Router Properties", [&](NxDialogDriver &d) {
    d.Select(IDC_DEV_VENDOR, ComboIndex(d, IDC_DEV_VENDOR, "CISCO"));
    d.Click(IDOK);
    // No: the old type is back, its page too, and the sheet stays.
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(std::string(d.Text(IDC_DEV_VENDOR)), "3Com");
    EXPECT_NE(LastPage<CRouterNetObjDlg3COMtab>(d), nullptr);
    // The sheet's own set must go back too, not just the combo, or a later OK could store the
    // refused vendor.
    EXPECT_STREQ(GetAttrString(SheetSet(d), NxAtom("vendor")), "3Com");
    EXPECT_EQ(SetText(setup->Find(NxAtom("ifmenu"))), menuBefore);
    d.Select(IDC_DEV_VENDOR, ComboIndex(d, IDC_DEV_VENDOR, "CISCO"));
    d.Click(IDOK);
  });
  EXPECT_EQ(result, RW_EDIT_OK);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  // Searching backwards from position 0 can match only at the start, so this is a prefix test and
  // the rest of the message is left open.
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Changing the router type to Cisco", 0), 0u);
  NxSet *set = router->GetSet();
  EXPECT_STREQ(GetAttrString(set, NxAtom("vendor")), "cisco");
  std::vector<std::string> access;
  std::vector<NxSet *> entries;
  for (int i = 0; i < 4; ++i) {
    CString key;
    key.Format("if-%d", i);
    NxSet *face = set->Find(NxAtom(key));
    ASSERT_NE(face, nullptr);
    NxSet *value = face->Find(NxAtom("netaccess"));
    ASSERT_NE(value, nullptr);
    access.push_back(value->Name().Text());
    // In the menu, "Others + ..." carries a menu attribute; no value stored on an interface may
    // have it.
    EXPECT_FALSE(HasAttr(value, NxAtom("menu")));
    entries.push_back(value);
  }
  // Sorting drops the link between value and interface, so the test fixes how many of each there
  // are, one "Others" and three "This Net", but not which interface has which.
  std::sort(access.begin(), access.end());
  EXPECT_EQ(access, (std::vector<std::string>{"Others", "This Net", "This Net", "This Net"}));
  // Compares each pair once, six pairs for four interfaces. Two interfaces sharing one node would
  // both change when either was edited.
  for (size_t i = 0; i < entries.size(); ++i)
    for (size_t j = i + 1; j < entries.size(); ++j)
      EXPECT_NE(entries[i], entries[j]) << "each interface has its own entry";
  EXPECT_EQ(SetText(setup->Find(NxAtom("ifmenu"))), menuBefore);
}

TEST_F(DevicePagesTest, CiscoSetupOffersTheLoginChoicesAndAVersion)
{
  CNxObject *router = Make(RUNTIME_CLASS(CNxRouterNetObj), "(r :type (router) :vendor (cisco) :ipaddr (10.4.0.4) :color (blue))");
  EditObject(router, "Router Properties", [&](NxDialogDriver &d) {
    // Setup is the last tab, and its controls are read only after the tab has been selected.
    d.SelectTab(d.Sheet()->GetPageCount() - 1);
    // A new CISCO router runs 11.x.
    EXPECT_EQ(std::string(d.Text(IDC_CISCO_VERSION)), "11.x");
    EXPECT_FALSE(d.Enabled(IDC_CISCO_PASSWORD));
    d.Select(IDC_CISCO_PASSWORD_CHOICE, 1);  // Known
    EXPECT_TRUE(d.Enabled(IDC_CISCO_PASSWORD));
    d.Type(IDC_CISCO_PASSWORD, "r0uter");
    // The version changes after the password is typed, so the test also shows that the entry is
    // still stored on OK.
    d.Select(IDC_CISCO_VERSION, 0);  // 9.x has no directions
    EXPECT_FALSE(d.Enabled(IDC_CISCO_RULES_DIR));
    EXPECT_FALSE(d.Enabled(IDC_CISCO_SPOOF_LABEL));
    d.Click(IDOK);
  });
  NxSet *set = router->GetSet();
  EXPECT_STREQ(GetAttrString(set, NxAtom("version")), "9.x");
  EXPECT_STREQ(GetAttrString(set, NxAtom("password_choice")), "known");
  EXPECT_STREQ(GetAttrString(set, NxAtom("username_choice")), "none");
  // The password is kept hidden, never as typed.
  ASSERT_TRUE(HasAttr(set, NxAtom("password")));
  // Searches the text of the whole set, so the typed word is caught under any attribute, not just
  // under password.
  EXPECT_EQ(SetText(set).find("r0uter"), std::string::npos);
}

TEST_F(DevicePagesTest, AnOldServerKeepsCiscoPasswordsWithoutChoices)
{
  // Replaces the hooks from SetUp with ones that report server version 2.0. Either output pointer
  // may be null, so each is tested before it is written, and the major number is also the return
  // value.
  NxSetAppHooks({[] { return g_deviceStore; }, nullptr,
                 [](int *major, int *minor) {
                   if (major)
                     *major = 2;
                   if (minor)
                     *minor = 0;
                   return 2;
                 },
                 nullptr});
  CNxObject *router = Make(RUNTIME_CLASS(CNxRouterNetObj),
                           "(r :type (router) :vendor (cisco) :ipaddr (10.4.0.6) :color (blue) :password_choice (prompt))");
  EditObject(router, "Router Properties", [&](NxDialogDriver &d) {
    d.SelectTab(d.Sheet()->GetPageCount() - 1);
    for (int id : {int(IDC_CISCO_USER_CHOICE), int(IDC_CISCO_PASSWORD_CHOICE), int(IDC_CISCO_ENUSER_CHOICE),
                   int(IDC_CISCO_ENPASSWORD_CHOICE), int(IDC_CISCO_USER), int(IDC_CISCO_ENUSER)})
      EXPECT_FALSE(d.Enabled(id)) << id;
    // Both password fields are open although the stored choice is "prompt": with this server the
    // choices do not control them.
    EXPECT_TRUE(d.Enabled(IDC_CISCO_PASSWORD));
    EXPECT_TRUE(d.Enabled(IDC_CISCO_ENPASSWORD));
    d.Type(IDC_CISCO_PASSWORD, "old-pw");
    d.Type(IDC_CISCO_ENPASSWORD, "old-en");
    d.Click(IDOK);
  });
  NxSet *set = router->GetSet();
  // The old server's passwords go under passwd and enpasswd, and the names used with choices,
  // password and enable_password, must stay absent.
  EXPECT_TRUE(HasAttr(set, NxAtom("passwd")));
  EXPECT_TRUE(HasAttr(set, NxAtom("enpasswd")));
  EXPECT_FALSE(HasAttr(set, NxAtom("password")));
  EXPECT_FALSE(HasAttr(set, NxAtom("enable_password")));
  EXPECT_EQ(SetText(set).find("old-pw"), std::string::npos);
}

TEST_F(DevicePagesTest, PromptsAskOnlyWhatTheServerDoesNotKnow)
{
  // Cisco: only "Prompt" credentials are asked, and asked afresh.
  NxSet *cisco = ParseSet("(edge :vendor (cisco) :username_choice (known) :username (admin)"
                          " :password_choice (prompt) :enable_username_choice (none) :enable_password_choice (prompt))");
  // The test holds a reference of its own, so the set outlives the dialog and can still be read
  // after it. The release below gives that reference back.
  nxset_addref(cisco);
  {
    // The script must exist before DoModal runs, since it supplies the steps for the dialog with
    // this title. The inner block ends both script and dialog before the 3Com part sets up its
    // own.
    NxDialogScript script;
    script.Expect("Cisco Passwords", [](NxDialogDriver &d) {
      EXPECT_EQ(std::string(d.Text(IDC_CISCO_ROUTER_NAME)), "edge");
      EXPECT_FALSE(d.Enabled(IDC_CISCO_PASSWORD_CHOICE));
      EXPECT_FALSE(d.Enabled(IDC_CISCO_USER));
      EXPECT_EQ(std::string(d.Text(IDC_CISCO_USER)), "admin");
      EXPECT_TRUE(d.Enabled(IDC_CISCO_PASSWORD));
      EXPECT_FALSE(d.Enabled(IDC_CISCO_ENUSER));
      // The enable password is open but left empty; the test types only the login password.
      EXPECT_TRUE(d.Enabled(IDC_CISCO_ENPASSWORD));
      d.Type(IDC_CISCO_PASSWORD, "typed-1");
      d.Click(IDOK);
    });
    CCiscoPasswordsDlg dialog(cisco, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDOK);
  }
  EXPECT_TRUE(HasAttr(cisco, NxAtom("password")));
  EXPECT_EQ(SetText(cisco).find("typed-1"), std::string::npos);
  nxset_release(cisco);

  // 3Com: what is not "Known" is asked, "None" too.
  NxSet *threeCom = ParseSet("(sw3 :vendor (3Com) :username_choice (none) :password_choice (KNOWN)"
                             " :enable_password_choice (prompt))");
  nxset_addref(threeCom);
  {
    NxDialogScript script;
    script.Expect("3Com Passwords", [](NxDialogDriver &d) {
      EXPECT_EQ(std::string(d.Text(IDC_3CP_ROUTER_NAME)), "sw3");
      EXPECT_FALSE(d.Enabled(IDC_3CP_USER_CHOICE));
      EXPECT_TRUE(d.Enabled(IDC_3CP_USER));
      // The stored choice is KNOWN in capitals, so the field is disabled only if letter case is
      // ignored.
      EXPECT_FALSE(d.Enabled(IDC_3CP_PASSWORD));
      EXPECT_TRUE(d.Enabled(IDC_3CP_ENPASSWORD));
      d.Click(IDCANCEL);
    });
    C3ComPasswordsDlg dialog(threeCom, nullptr);
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
  }
  nxset_release(threeCom);
}

TEST_F(DevicePagesTest, IntegratedFirewallDefaultsAndPixSetup)
{
  // Built without Make so that InitDefaults can run after the set is attached and before the
  // object joins the store. The expected 600, 600 and 10 are not in the text given here.
  CNxObject *pix = static_cast<CNxObject *>(RUNTIME_CLASS(CNxBlackboxNetObj)->CreateObject());
  pix->AttachSet(ParseSet("(pix :type (blackbox) :vendor (cisco) :ipaddr (10.4.0.5) :color (blue))"));
  pix->InitDefaults();
  ASSERT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(pix, nullptr));
  Make(RUNTIME_CLASS(CNxNetworkNetObj), "(inner-net :type (network) :ipaddr (10.9.0.0) :netmask (255.255.0.0))");
  EditObject(pix, "Integrated FireWall Properties", [&](NxDialogDriver &d) {
    d.SelectTab(d.Sheet()->GetPageCount() - 2);  // Setup-A
    EXPECT_EQ(std::string(d.Text(IDC_PIXA_XLATE)), "600");
    EXPECT_EQ(std::string(d.Text(IDC_PIXA_CONN)), "600");
    auto *setupA = dynamic_cast<CHostBlackboxPixSetup1 *>(d.Sheet()->GetPage(d.Sheet()->GetPageCount() - 2));
    ASSERT_NE(setupA, nullptr);
    // Only networks are offered; at least one must be checked.
    std::vector<std::string> offered;
    for (int i = 0; i < setupA->m_inside.GetCount(); ++i)
      offered.push_back(static_cast<CNxObject *>(setupA->m_inside.GetItemDataPtr(i))->GetName());
    EXPECT_NE(std::find(offered.begin(), offered.end(), "inner-net"), offered.end());
    // Each offered name is looked up in the store again and must have a netmask, the attribute
    // that inner-net has and the firewall's own text lacks.
    for (const std::string &name : offered)
      EXPECT_EQ(store.GetCategory(NXCAT_NETOBJ)->Lookup(name.c_str())->GetSet()->Find(NxAtom("netmask")) != nullptr,
                true)
          << name;
    // Queued just before the tab change, which is the step that shows the box.
    boxes.Answer(IDOK);
    d.SelectTab(d.Sheet()->GetPageCount() - 1);  // leaving with no inside address
    // The page refuses to be left, so the active tab is still Setup-A, the last but one.
    EXPECT_EQ(d.Sheet()->GetActiveIndex(), d.Sheet()->GetPageCount() - 2);
    // The names were collected in row order, so the same index serves for the name and for the
    // list row.
    for (int i = 0; i < setupA->m_inside.GetCount(); ++i)
      if (offered[size_t(i)] == "inner-net")
        setupA->m_inside.SetCheck(i, 1);
    d.SelectTab(d.Sheet()->GetPageCount() - 1);
    EXPECT_EQ(std::string(d.Text(IDC_PIXB_KEY_AGE)), "10");
    d.Click(IDOK);
  });
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text.rfind("Value is required!", 0), 0u);
  NxSet *set = pix->GetSet();
  EXPECT_STREQ(GetAttrString(set, NxAtom("key_age")), "10");
  // The checked network is stored as a reference, not by its address; the first one gets the key
  // internal_if-0 inside internal_if.
  EXPECT_STREQ(GetRefName(set->Find(NxAtom("internal_if")), NxAtom("internal_if-0")), "inner-net");
}

TEST_F(DevicePagesTest, CancelLeavesNoInsideAddressChecked)
{
  // The network is created before the firewall whose text refers to it by name.
  CNxObject *network = Make(RUNTIME_CLASS(CNxNetworkNetObj), "(inner-net :type (network) :ipaddr (10.9.0.0))");
  CNxObject *pix = Make(RUNTIME_CLASS(CNxBlackboxNetObj),
                        "(pix :type (blackbox) :vendor (cisco) :ipaddr (10.4.0.7) :color (blue)"
                        " :internal_if (:internal_if-0 (:type (refobj) :refname (\"#_inner-net\"))))");
  EditObject(pix, "Integrated FireWall Properties", [&](NxDialogDriver &d) {
    d.SelectTab(d.Sheet()->GetPageCount() - 2);  // Setup-A shows the stored inside address checked
    // The check is a flag on the network object itself and not just a state of the list, so it
    // would outlast the sheet if closing did not clear it.
    EXPECT_TRUE(network->GetFlags() & NXOBJ_CHECKED);
    d.Click(IDCANCEL);
  });
  // Another list of the same objects starts with nothing checked.
  EXPECT_FALSE(network->GetFlags() & NXOBJ_CHECKED);
}

}  // namespace
