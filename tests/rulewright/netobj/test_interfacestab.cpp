// The Interfaces tab offline: its rows and columns, the anti-spoofing and
// bandwidth checks on leaving it, adding, editing and removing entries, and
// the interface whose editor opens with the sheet.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/nxnetobj.h"
#include "common/registry.h"
#include "common/registryfuncs.h"
#include "netobj/interfacestab.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "platform/qt/listctrl.h"
#include "shell/rulewright.h"
#include "platform/core/msgqueue.h"
#include "tests/support/regtestdir.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// The hook lambda that SetUp installs captures nothing, so it reaches the fixture's store through
// this pointer. SetUp must fill it before the hook is used.
CNxObjectStore *g_ifStore = nullptr;
// Has to match the key the tab writes its widths under. With a wrong path the check after Cancel
// would still pass, and only the one after OK would fail.
const char kWidths[] = "Software\\Norvane\\Policy Editor\\4.1\\Window Position and Sizes\\Interfaces Tab";

// Tests describe gw with Gateway, then drive its sheet through OnInterfaces, whose step runs while
// the sheet is open on the Interfaces tab. Whatever a step queues in boxes or in the script must
// be there before the click that needs it.
class InterfacesTab : public NetObjSheetFixture {
protected:
  // Declared before app, so it is built first and destroyed last and spans the whole life of the
  // application object.
  ScopedRegistryDir reg;
  std::unique_ptr<CRulewrightApp> app;

  void SetUp() override {
    NetObjSheetFixture::SetUp();
    app = std::make_unique<CRulewrightApp>();
    g_ifStore = &store;
    NxSetAppHooks({[] { return g_ifStore; }, nullptr, nullptr, nullptr});
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
    // All three policy flags are on for each test, so what differs between tests is only the
    // modules that the gateway's own text marks as installed.
    g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  }
  void TearDown() override {
    // The application goes before the base fixture is torn down, the reverse of the order in
    // SetUp.
    app.reset();
    NetObjSheetFixture::TearDown();
  }
  // A firewalled internal gateway with interfaces of the given netaccess
  // texts ("-": no netaccess).
  void Gateway(std::vector<std::string> access, const char *extra = "") {
    std::string text = "(gw :type (gateway) :firewall (installed) :location (internal) :ipaddr (10.0.0.254) :nxver (4.1) ";
    text += extra;
    for (size_t i = 0; i < access.size(); ++i) {
      text += " :if-" + std::to_string(i) + " (:officialname (eth" + std::to_string(i) + ") :ipaddr (10.0." +
              std::to_string(i) + ".1) :netmask (255.255.255.0) :uid (u" + std::to_string(i) + ")";
      // The quotes keep a text with blanks, such as " + lan", together as one value.
      if (access[i] != "-") text += " :netaccess (\"" + access[i] + "\")";
      text += ")";
    }
    Replace("gw", text + ")");
  }
  // Opens gw's sheet on the Interfaces tab and runs step there.
  int OnInterfaces(std::function<void(NxDialogDriver &)> step,
                   std::function<void(NxDialogScript &)> more = nullptr) {
    return EditObject(
        Net("gw"), "Workstation Properties",
        [&](NxDialogDriver &d) {
          Row tabs = Tabs(d);
          // The tab is found by its caption because its position depends on which pages the sheet
          // shows. A failed ASSERT leaves only this lambda, so step is then skipped.
          auto at = std::find(tabs.begin(), tabs.end(), "Interfaces");
          ASSERT_NE(at, tabs.end());
          d.SelectTab(int(at - tabs.begin()));
          step(d);
        },
        more);
  }
  // Gives null when the item is missing or is no list control. Column then returns an empty
  // vector, which fails the comparison instead of crashing.
  static CListCtrl *List(NxDialogDriver &d) { return dynamic_cast<CListCtrl *>(d.Item(IDC_IFTAB_LIST)); }
  static std::vector<std::string> Column(NxDialogDriver &d, int column) {
    std::vector<std::string> out;
    CListCtrl *list = List(d);
    for (int i = 0; list && i < list->GetItemCount(); ++i) out.push_back(list->GetItemText(i, column).GetString());
    return out;
  }
};

TEST_F(InterfacesTab, AntiSpoofingOfTheRowsOnLeaving) {
  // "Others" beside an interface open to "Any", or with no netaccess at all, draws the first
  // message. Two interfaces of the Others kinds draw the "for all" one. "Others" beside "This Net"
  // passes, and so does a pair without "Others".
  struct Case {
    std::vector<std::string> access;
    std::string message;  // empty: none
  } cases[] = {
      {{"Others", "Any"}, "You have defined spoofing protection of type 'Others' or 'Others+'\nfor one interface"},
      {{"Others", "-"}, "You have defined spoofing protection of type 'Others' or 'Others+'\nfor one interface"},
      {{"Others", " + lan"}, "You have defined spoofing protection of type 'Others' or 'Others+' for all"},
      {{"Others", "This Net"}, ""},
      {{"Any", "Open !!!"}, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.access[0] + "/" + c.access[1]);
    Gateway(c.access);
    boxes.Clear();
    // The answer is queued ahead because the box opens and closes inside the click on OK.
    if (!c.message.empty()) boxes.Answer(IDOK);
    int result = OnInterfaces([&](NxDialogDriver &d) {
      d.Click(IDOK);
      if (!c.message.empty()) d.Click(IDCANCEL);  // the sheet stayed open
    });
    if (c.message.empty()) {
      EXPECT_TRUE(boxes.Shown().empty());
      EXPECT_NE(RW_EDIT_CANCEL, result);
    } else {
      ASSERT_EQ(1u, boxes.Shown().size());
      // rfind from position 0 is a prefix test, so the rest of the message is free to vary.
      EXPECT_EQ(0u, boxes.Shown()[0].text.rfind(c.message, 0)) << boxes.Shown()[0].text;
      EXPECT_EQ(RW_EDIT_CANCEL, result);
    }
  }
}

TEST_F(InterfacesTab, RowsAndColumnsOfAFirewalledGatewayWithBandwidth) {
  Gateway({"Others", " + lan", "Open !!!", "-"},
          ":quaydam (installed)");
  // Set after Gateway, which replaces the whole object. "spoof" shows as Log, "spoofalert" as
  // Alert, and the two interfaces without the attribute as None.
  SetAttrString(Net("gw")->GetSet()->Find(NxAtom("if-0")), NxAtom("netaccesslog"), "spoof");
  SetAttrString(Net("gw")->GetSet()->Find(NxAtom("if-1")), NxAtom("netaccesslog"), "spoofalert");
  SetAttrString(Net("gw")->GetSet()->Find(NxAtom("if-0")), NxAtom("qd_inbound_active"), "true");
  SetAttrString(Net("gw")->GetSet()->Find(NxAtom("if-0")), NxAtom("qd_inbound_rate"), "8000");
  OnInterfaces([&](NxDialogDriver &d) {
    CListCtrl *list = List(d);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(7, list->GetColumnCount());
    EXPECT_EQ(95, list->GetColumnWidth(1));
    EXPECT_EQ(95, list->GetColumnWidth(2));
    CRect client;
    list->GetClientRect(&client);
    // Columns 1 and 2 take 95 each and column 0 the rest of the client width: 500 would leave 310.
    // At 190 or less it falls back to 200.
    EXPECT_EQ(client.Width() > 190 ? client.Width() - 190 : 200, list->GetColumnWidth(0));
    EXPECT_EQ((std::vector<std::string>{"eth0", "eth1", "eth2", "eth3"}), Column(d, 0));
    EXPECT_EQ((std::vector<std::string>{"Others", "Others + lan", "No Security Policy", "Any"}), Column(d, 3));
    EXPECT_EQ((std::vector<std::string>{"Log", "Alert", "None", "None"}), Column(d, 4));
    EXPECT_EQ("8000 Bps", Column(d, 5)[0]);
    EXPECT_EQ("Inactive", Column(d, 6)[0]);
    // The user may reorder the columns; each keeps its texts.
    d.DragHeader(IDC_IFTAB_LIST, 3, 0);
    // The array lists column indexes by display position, so the dragged column 3 is now at
    // position 0. Item texts are still read by column index.
    int order[7] = {};
    ASSERT_TRUE(list->GetColumnOrderArray(order, 7));
    EXPECT_EQ(3, order[0]);
    EXPECT_EQ("Others", Column(d, 3)[0]);
    // Changes a width so that there is something Cancel must not save.
    list->SetColumnWidth(1, 120);
    d.Click(IDCANCEL);
  });
  // Cancel keeps no widths; OK does.
  DWORD width = 0;
  EXPECT_FALSE(RegReadDwordHKCU(kWidths, "Address Column", &width));
}

TEST_F(InterfacesTab, NoActiveInterfaceOnABandwidthGatewayAsks) {
  Gateway({"This Net"}, ":quaydam (installed)");
  // The answers are used in order: No for the first OK, which keeps the sheet open, and Yes for
  // the second, which closes it.
  boxes.Answer(IDNO).Answer(IDYES);
  int result = OnInterfaces([&](NxDialogDriver &d) {
    d.Click(IDOK);  // No: the sheet stays
    d.Click(IDOK);
  });
  ASSERT_EQ(2u, boxes.Shown().size());
  EXPECT_EQ(0u, boxes.Shown()[0].text.rfind("No interface is activated for this host", 0));
  EXPECT_NE(RW_EDIT_CANCEL, result);
  DWORD width = 0;
  EXPECT_TRUE(RegReadDwordHKCU(kWidths, "Address Column", &width));
  EXPECT_EQ(95u, width);
}

TEST_F(InterfacesTab, AddEditAndRemoveKeepTheSetupMenusAndTheOrder) {
  Gateway({"This Net", "This Net", "This Net"}, ":compression (installed)");
  // A nameless entry, as a device may report one, is kept through the edits.
  SetAttrString(Net("gw")->GetSet()->Find(NxAtom("if-2")), NxAtom("officialname"), "");
  NxSet *setup = store.GetSetupSet();
  // The include and menu keys stand both at the top and inside the Any entry, so the test can tell
  // a stripped copy from the shared original.
  NxSet *menu = ParseSet("(:include (x) :menu (y) : (Any :include (x) :menu (y)) : (\"Others + ...\"))");
  NxSet *logs = ParseSet("(: (\"\") : (spoof) : (spoofalert))");
  ASSERT_NE(menu, nullptr);
  ASSERT_NE(logs, nullptr);
  setup->Set(NxAtom("ifmenu"), menu);
  setup->Set(NxAtom("iflogmenu"), logs);
  // Both setup menus as text before the edits. The same text afterwards shows that adding an
  // interface worked on copies.
  std::string menus = SetText(setup->Find(NxAtom("ifmenu"))) + SetText(setup->Find(NxAtom("iflogmenu")));
  OnInterfaces(
      [&](NxDialogDriver &d) {
        EXPECT_EQ((std::vector<std::string>{"eth0", "eth1", ""}), Column(d, 0));
        // The click returns only after the first scripted "Interface Properties" step has run. The
        // Edit click further down takes the second, so the script order must follow the click
        // order.
        d.Click(IDC_IFTAB_ADD);  // the interface sheet: OK
        EXPECT_EQ(4, List(d)->GetItemCount());
        d.ClickListItem(IDC_IFTAB_LIST, 0);
        d.Click(IDC_IFTAB_EDIT);  // renamed in its editor
        EXPECT_EQ("lan0", Column(d, 0)[0]);
        d.ClickListItem(IDC_IFTAB_LIST, 1);
        d.Click(IDC_IFTAB_REMOVE);
        EXPECT_FALSE(d.Enabled(IDC_IFTAB_EDIT));
        d.Click(IDOK);
      },
      [&](NxDialogScript &script) {
        script.Expect("Interface Properties", [&](NxDialogDriver &d) {
          d.Type(IDC_IFGEN_NAME, "wan9");
          d.Type(IDC_IFGEN_ADDRESS, "192.0.2.1");
          d.Type(IDC_IFGEN_NETMASK, "255.255.255.0");
          d.Click(IDOK);
        });
        script.Expect("Interface Properties", [&](NxDialogDriver &d) {
          d.Type(IDC_IFGEN_NAME, "lan0");
          d.Click(IDOK);
        });
      });
  EXPECT_EQ(menus, SetText(setup->Find(NxAtom("ifmenu"))) + SetText(setup->Find(NxAtom("iflogmenu"))));
  // Entries are renumbered without gaps: lan0 stays if-0, eth1 is gone, the nameless u2 moves from
  // if-2 to if-1, and wan9 becomes if-2.
  NxSet *gw = Net("gw")->GetSet();
  NxSet *first = gw->Find(NxAtom("if-0"));
  NxSet *nameless = gw->Find(NxAtom("if-1"));
  NxSet *added = gw->Find(NxAtom("if-2"));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(nameless, nullptr);
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(nullptr, gw->Find(NxAtom("if-3")));
  EXPECT_STREQ("lan0", GetAttrString(first, NxAtom("officialname")));
  EXPECT_STREQ("", GetAttrString(nameless, NxAtom("officialname")));
  EXPECT_STREQ("u2", GetAttrString(nameless, NxAtom("uid")));
  EXPECT_STREQ("wan9", GetAttrString(added, NxAtom("officialname")));
  EXPECT_STREQ("192.0.2.1", GetAttrString(added, NxAtom("ipaddr")));
  const char *uid = GetAttrString(added, NxAtom("uid"));
  // The length of a GUID in braces: 32 hex digits, 4 hyphens and 2 braces.
  EXPECT_EQ(38u, strlen(uid)) << uid;
  EXPECT_EQ('{', uid[0]);
  // The script typed only a name, an address and a netmask, so these values come from the defaults
  // of a new interface.
  EXPECT_STREQ("192000", GetAttrString(added, NxAtom("qd_inbound_rate")));
  EXPECT_STREQ("false", GetAttrString(added, NxAtom("qd_outbound_active")));
  EXPECT_STREQ("true", GetAttrString(added, NxAtom("slc_inbound_active")));
  EXPECT_EQ("(Any)\n", SetText(added->Find(NxAtom("netaccess")))) << "a copy without include and menu";
  EXPECT_EQ("()\n", SetText(added->Find(NxAtom("netaccesslog"))));
}

TEST_F(InterfacesTab, TheInitialInterfaceOpensOnce) {
  Gateway({"This Net", "This Net"});
  int opened = 0;
  NxDialogScript script;
  script.Expect("Workstation Properties", [&](NxDialogDriver &d) {
    // The tab is shown first and its editor opens for eth1.
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(1, opened);
    Row tabs = Tabs(d);
    // Leaves the tab and comes back, which would open the editor again if the request were still
    // pending.
    d.SelectTab(0);
    d.SelectTab(int(std::find(tabs.begin(), tabs.end(), "Interfaces") - tabs.begin()));
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    EXPECT_EQ(1, opened) << "once";
    d.Click(IDCANCEL);
  });
  script.Expect("Interface Properties", [&](NxDialogDriver &d) {
    ++opened;
    EXPECT_STREQ("eth1", GetAttrString(SheetSet(d), NxAtom("officialname")));
    d.Click(IDCANCEL);
  });
  CNxObject *gw = Net("gw");
  // The object is out of its category while it is edited and is put back afterwards, so the store
  // ends as it began.
  store.GetCategory(NXCAT_NETOBJ)->Remove(gw, nullptr);
  RwEditHost(gw, 0, "eth1");
  store.GetCategory(NXCAT_NETOBJ)->Add(gw, nullptr);
  EXPECT_EQ(1, opened);
}

}  // namespace
