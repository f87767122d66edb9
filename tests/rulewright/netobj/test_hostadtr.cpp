// The NAT tab: the automatic-translation settings it writes, the address
// it requires, its label per method and the IP-pool block of gateways.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "common/nxnetobj.h"
#include "netobj/hostadtr.h"
#include "netobj/res/rwhostres.h"
#include "shell/rulewright.h"
#include "tests/rulewright/support/sheetfixture.h"

namespace {

// Opens an object's property sheet on its NAT tab, changes the controls as a user would and
// compares the attributes written to the object's set. OnNatTab finds the tab by its caption and
// runs the test's step there, SetPolicyProperty changes the policy the sheet reads, and Make adds
// an object of a chosen class. Message boxes are answered from a queue filled before the sheet
// opens, so their number and order show which OK clicks were refused. The store sits in a global
// because the hook that returns it is a lambda without captures.
CNxObjectStore *g_natStore = nullptr;

class NatTab : public NetObjSheetFixture {
protected:
  std::unique_ptr<CRulewrightApp> app;

  void SetUp() override {
    NetObjSheetFixture::SetUp();
    app = std::make_unique<CRulewrightApp>();
    g_natStore = &store;
    NxSetAppHooks({[] { return g_natStore; }, nullptr, nullptr, nullptr});
    app->GetAppConf().SetMode(RW_MODE_STANDARD);
    g_bSecurityPolicy = 1;
  }
  void TearDown() override {
    app.reset();
    NetObjSheetFixture::TearDown();
  }
  // Set this before opening the sheet, since the tests expect the pool block to follow the policy
  // from the moment the tab appears.
  void SetPolicyProperty(const char *key, const char *value) {
    SetAttrString(store.GetObjectsSet()->Find(NxAtom("props")), NxAtom(key), value);
  }
  // The class is given at run time because the sheet that opens depends on the object's class, as
  // with the router further down.
  CNxObject *Make(const CRuntimeClass *cls, const std::string &text) {
    CNxObject *object = static_cast<CNxObject *>(cls->CreateObject());
    object->AttachSet(ParseSet(text));
    EXPECT_TRUE(store.GetCategory(NXCAT_NETOBJ)->Add(object, nullptr)) << text;
    return object;
  }
  // Opens the object's sheet on its NAT tab and runs step there.
  int OnNatTab(CNxObject *object, const char *caption, std::function<void(NxDialogDriver &)> step) {
    return EditObject(object, caption, [&](NxDialogDriver &d) {
      Row tabs = Tabs(d);
      // The tab's position differs between kinds of object, so it is found by caption and turned
      // into an index.
      auto at = std::find(tabs.begin(), tabs.end(), "NAT");
      ASSERT_NE(at, tabs.end());
      d.SelectTab(int(at - tabs.begin()));
      step(d);
    });
  }
  static const char *Attr(CNxObject *object, const char *key) { return GetAttrString(object->GetSet(), NxAtom(key)); }
};

TEST_F(NatTab, AnAddressIsRequiredAndTheLabelFollowsTheMethod) {
  CNxObject *web = Net("web");
  boxes.Answer(IDOK);
  int result = OnNatTab(web, "Workstation Properties", [](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_NAT_ADDRESS));
    EXPECT_FALSE(d.Visible(IDC_NAT_USE_POOL)) << "the policy does not enable IP pools";
    d.Click(IDC_NAT_ADD_RULE);
    EXPECT_TRUE(d.Enabled(IDC_NAT_ADDRESS));
    EXPECT_EQ("Valid IP Address:", std::string(d.Text(IDC_NAT_ADDRESS_LABEL)));
    // Entry 1 is the hiding method, which the label shows at once and which is stored as
    // adtr_hide.
    d.Select(IDC_NAT_METHOD, 1);
    EXPECT_EQ("Hiding IP Address:", std::string(d.Text(IDC_NAT_ADDRESS_LABEL)));
    d.Click(IDOK);  // no address: 145, the sheet stays
    // The spaces around the address are deliberate: the stored value below has none.
    d.Type(IDC_NAT_ADDRESS, " 203.0.113.7 ");
    d.Click(IDOK);
  });
  EXPECT_EQ(RW_EDIT_SHOWN_AND_ADTR, result);
  // One box for two OK clicks: the first was refused for want of an address and the second was
  // accepted.
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("When 'Add Rule' is enabled, a value in the IP Address field is required.", boxes.Shown()[0].text);
  EXPECT_STREQ("true", Attr(web, "add_adtr_rule"));
  EXPECT_STREQ("adtr_hide", Attr(web, "netobj_adtr_method"));
  EXPECT_STREQ("203.0.113.7", Attr(web, "valid_ipaddr"));
}

TEST_F(NatTab, UncheckingRemovesTheAddress) {
  Replace("lan", "(lan :type (network) :ipaddr (10.0.0.0) :netmask (255.255.255.0) :add_adtr_rule (true) "
                 ":netobj_adtr_method (adtr_static) :valid_ipaddr (198.51.100.0))");
  CNxObject *lan = Net("lan");
  OnNatTab(lan, "Network Properties", [](NxDialogDriver &d) {
    EXPECT_EQ(1, d.Check(IDC_NAT_ADD_RULE));
    // A network with the static method asks for the first address, where the host above was asked
    // for a single valid one.
    EXPECT_EQ("First Valid IP Address:", std::string(d.Text(IDC_NAT_ADDRESS_LABEL)));
    EXPECT_EQ("198.51.100.0", std::string(d.Text(IDC_NAT_ADDRESS)));
    // Clearing the box empties the address field immediately. OK then removes the address
    // attribute altogether, while the rule's flag stays in the set as "false".
    d.Click(IDC_NAT_ADD_RULE);
    EXPECT_EQ("", std::string(d.Text(IDC_NAT_ADDRESS)));
    d.Click(IDOK);
  });
  EXPECT_STREQ("false", Attr(lan, "add_adtr_rule"));
  EXPECT_FALSE(HasAttr(lan->GetSet(), NxAtom("valid_ipaddr")));
}

TEST_F(NatTab, PoolBlockByTypeLocationAndPolicy) {
  // Written in capitals here and in small letters in the next test; the pool block appears for
  // both.
  SetPolicyProperty("enable_ip_pool", "TRUE");
  // The router is internal and the policy allows pools, so it is the router's type that hides the
  // block.
  CNxObject *router = Make(RUNTIME_CLASS(CNxRouterNetObj), "(rt :type (router) :vendor (cisco) :location (internal) :ipaddr (10.6.0.1))");
  OnNatTab(router, "Router Properties", [](NxDialogDriver &d) {
    EXPECT_FALSE(d.Visible(IDC_NAT_USE_POOL));
    d.Click(IDCANCEL);
  });
  // The block is visible this time because the object is a gateway, but its location keeps the box
  // disabled.
  Replace("gw", "(gw :type (gateway) :ipaddr (10.0.0.254) :location (external))");
  OnNatTab(Net("gw"), "Workstation Properties", [](NxDialogDriver &d) {
    EXPECT_TRUE(d.Visible(IDC_NAT_USE_POOL));
    EXPECT_FALSE(d.Enabled(IDC_NAT_USE_POOL)) << "an external gateway";
    d.Click(IDCANCEL);
  });
  // An internal gateway with a firewall could use a pool, so the policy property alone hides the
  // block.
  SetPolicyProperty("enable_ip_pool", "false");
  Replace("gw", "(gw :type (gateway) :firewall (installed) :ipaddr (10.0.0.254) :location (internal))");
  OnNatTab(Net("gw"), "Workstation Properties", [](NxDialogDriver &d) {
    EXPECT_FALSE(d.Visible(IDC_NAT_USE_POOL));
    d.Click(IDCANCEL);
  });
}

TEST_F(NatTab, AGatewayPoolNeedsItsObjectAndAnInterval) {
  SetPolicyProperty("enable_ip_pool", "true");
  Replace("gw", "(gw :type (gateway) :firewall (installed) :ipaddr (10.0.0.254) :location (internal) "
                ":if-0 (:officialname (eth0) :ipaddr (10.0.0.254) :netmask (255.255.255.0)))");
  CNxObject *gw = Net("gw");
  // There are four OK clicks and three answers: a missing pool object, the interval 4321 and a
  // missing address are refused in turn, and the fourth click closes the sheet.
  boxes.Answer(IDOK).Answer(IDOK).Answer(IDOK);
  OnNatTab(gw, "Workstation Properties", [](NxDialogDriver &d) {
    EXPECT_TRUE(d.Enabled(IDC_NAT_USE_POOL));
    EXPECT_FALSE(d.Enabled(IDC_NAT_POOL));
    d.Click(IDC_NAT_USE_POOL);
    EXPECT_TRUE(d.Enabled(IDC_NAT_POOL));
    EXPECT_EQ("60", std::string(d.Text(IDC_NAT_RETURN)));
    d.Click(IDOK);  // 778: no pool object
    // The first pool entry is lan, as the stored reference at the end confirms.
    d.Select(IDC_NAT_POOL, 0);
    d.Type(IDC_NAT_RETURN, "4321");
    d.Click(IDOK);  // out of range
    d.Type(IDC_NAT_RETURN, "");
    d.Click(IDC_NAT_ADD_RULE);
    d.Click(IDOK);  // an empty interval is refilled, yet the address is still required
    // The empty interval was refilled even though the same OK was refused for the address, so the
    // refill does not wait for a successful save.
    EXPECT_EQ("60", std::string(d.Text(IDC_NAT_RETURN)));
    d.Type(IDC_NAT_ADDRESS, "203.0.113.1");
    d.Click(IDOK);
  });
  ASSERT_EQ(3u, boxes.Shown().size());
  EXPECT_EQ("Value is required: IP Pool addresses allocation name.          ", boxes.Shown()[0].text);
  EXPECT_NE(std::string::npos, boxes.Shown()[1].text.find("Value is not valid!"));
  EXPECT_EQ("When 'Add Rule' is enabled, a value in the IP Address field is required.", boxes.Shown()[2].text);
  EXPECT_STREQ("true", Attr(gw, "ip_pool_farlink"));
  EXPECT_STREQ("60", Attr(gw, "ip_pool_unused_return_interval"));
  // The pool object is stored as a reference, so its name is read through the reference and not as
  // a plain string.
  EXPECT_STREQ("lan", GetRefTargetName(gw->GetSet(), "ip_pool_farlink_allocation_name"));

  // Unchecking the pool drops its object and interval.
  OnNatTab(gw, "Workstation Properties", [](NxDialogDriver &d) {
    // The address rule saved above is still on and has its address, so this OK meets no refusal.
    EXPECT_EQ(1, d.Check(IDC_NAT_USE_POOL));
    d.Click(IDC_NAT_USE_POOL);
    d.Click(IDOK);
  });
  EXPECT_STREQ("false", Attr(gw, "ip_pool_farlink"));
  EXPECT_FALSE(HasAttr(gw->GetSet(), NxAtom("ip_pool_unused_return_interval")));
  EXPECT_FALSE(HasAttr(gw->GetSet(), NxAtom("ip_pool_farlink_allocation_name")));
}

TEST_F(NatTab, InstallOnOffersTranslationGatewaysAndAll) {
  Replace("gw", "(gw :type (gateway) :firewall (installed) :ipaddr (10.0.0.254) :location (internal))");
  CNxObject *web = Net("web");
  OnNatTab(web, "Workstation Properties", [](NxDialogDriver &d) {
    CComboBox *combo = dynamic_cast<CComboBox *>(d.Item(IDC_NAT_INSTALL_ON));
    ASSERT_NE(combo, nullptr);
    // The other objects in the store, web itself included, are not offered, since gw is the one
    // with a firewall installed.
    EXPECT_EQ(2, combo->GetCount()) << "gw and All";
    d.Click(IDC_NAT_ADD_RULE);
    d.Type(IDC_NAT_ADDRESS, "203.0.113.9");
    // The entry is found by its text, because the order of gw and All is not fixed by this test.
    for (int i = 0; i < combo->GetCount(); ++i) {
      CString text;
      combo->GetLBText(i, text);
      if (text == "gw") d.Select(IDC_NAT_INSTALL_ON, i);
    }
    d.Click(IDOK);
  });
  EXPECT_STREQ("gw", GetRefTargetName(web->GetSet(), "the_firewalling_obj"));
}

}  // namespace
