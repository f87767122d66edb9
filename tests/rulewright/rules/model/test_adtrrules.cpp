// Automatic address-translation rules built from the objects that ask for
// them, and the small tests on such objects.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxnetobj.h"
#include "tests/rulewright/support/rulefixture.h"
#include "rules/model/adtrrules.h"
#include "rules/model/ruletab.h"

namespace {

// Builds automatic address-translation rules from marked objects of a test store and compares the
// resulting table as rows of text. A test marks objects with Translate, runs BuildAutomaticRules
// or the tab's own UpdateAutomaticRules, and flattens the tab with Rows. Objects are picked by
// attributes they carry when the store is scanned, so marks must be set before the build; a live
// CAutoAdtrScanScope makes later builds reuse the first scan. The remaining tests call the helpers
// for attributes, address names and install targets on single sets or objects, with no table.
class AdtrRulesTest : public RuleStoreTest {
protected:
  // Asks for translation on an object of the store.
  void Translate(const char *name, const char *method, const char *gateway = nullptr) {
    // The ASSERT below leaves only this helper on an unknown name; the calling test runs on with
    // the failure recorded.
    CNxObject *object = Net(name);
    ASSERT_NE(object, nullptr) << name;
    // The value has to be lower-case "true": HasAddAdtrRule compares the exact case, so "True"
    // would leave the object out of the build.
    SetAttrString(object->GetSet(), NxAtom("add_adtr_rule"), "true");
    SetAttrString(object->GetSet(), NxAtom("netobj_adtr_method"), method);
    if (gateway) {
      // The gateway is stored as a reference and comes back as the install cell of the object's
      // rules; without it that cell stays empty.
      NxSet *ref = MakeRefToObject(Net(gateway));
      object->GetSet()->Set(NxAtom("the_firewalling_obj"), ref);
    }
  }
  // Turns a name and a type into set text such as "(h0001 :type (host))" and files the object
  // under the network objects, where Translate then finds it by name.
  CNxObject *AddNet(const std::string &name, const char *type) {
    NxSet *set = ParseSet("(" + name + " :type (" + type + "))");
    return store.CreateObjectFromSet(set, store.GetCategory(NXCAT_NETOBJ), nullptr, RUNTIME_CLASS(CNxNetObj), 0, 0,
                                     0);
  }
  // One line per rule: the names in source, destination, translated source
  // (with its method), translated destination (with its method), install.
  static std::vector<std::string> Rows(CNxRuleAdTrTab *tab) {
    std::vector<std::string> rows;
    for (int r = 0; r < tab->GetRuleCount(); ++r) {
      CNxRuleGeneral *rule = tab->GetRule(r);
      // Names are joined without a separator, so two objects in one cell would run together; the
      // rows expected here hold at most one name per cell.
      auto cell = [&](int i) {
        std::string text;
        for (const std::string &n : CellNames(rule->GetCell(i))) text += n;
        return text;
      };
      std::string row = cell(NXADTR_SRC) + "|" + cell(NXADTR_DST) + "|" + cell(NXADTR_SRC_TRANSLATED);
      // The method number is printed only for a cell that holds something. A hidden "web" thus
      // gives "web||web/2||", while an empty translated cell leaves nothing between the bars
      // instead of a stray "/0".
      if (rule->GetCell(NXADTR_SRC_TRANSLATED)->GetCount())
        row += "/" + std::to_string(rule->GetCell(NXADTR_SRC_TRANSLATED)->GetMethod());
      row += "|" + cell(NXADTR_DST_TRANSLATED);
      if (rule->GetCell(NXADTR_DST_TRANSLATED)->GetCount())
        row += "/" + std::to_string(rule->GetCell(NXADTR_DST_TRANSLATED)->GetMethod());
      row += "|" + cell(NXADTR_INSTALL);
      rows.push_back(row);
    }
    return rows;
  }
};

// A hidden host gives one rule and a static network with a gateway gives three: traffic inside the
// network left untranslated, then its source, then its destination. The hide rule comes first
// although "lan" was marked before "web".
TEST_F(AdtrRulesTest, NetworkStaticAndHostHideGiveTheirRulesInOrder) {
  Translate("lan", "adtr_static", "gw");
  Translate("web", "adtr_hide");
  CNxRuleBase base("b");
  CNxRuleAdTrTab *tab = base.GetAdTrTab();
  tab->InsertNewRule(0);  // a rule of the user's, above the automatic block
  // Block 0 keeps this rule apart from the automatic ones, which the loop below finds in block 1.
  tab->GetRule(0)->SetBlockNumber(0);
  EXPECT_EQ(0, BuildAutomaticRules(tab));
  std::vector<std::string> expected = {
      "||||Gateways",  // the user's rule
      "web||web/2||",
      "lan|lan|||gw",
      "lan||lan/1||gw",
      "|lan||lan/1|gw",
  };
  EXPECT_EQ(expected, Rows(tab));
  // Starts at 1 because row 0 is the user's rule, which is not automatic.
  for (int r = 1; r < tab->GetRuleCount(); ++r) {
    CNxRuleAdTr *rule = static_cast<CNxRuleAdTr *>(tab->GetRule(r));
    EXPECT_TRUE(rule->IsAutomatic());
    EXPECT_EQ(1, rule->GetBlockNumber());
    EXPECT_STREQ("Automatic rule (see the network object data).", rule->GetComment());
    ASSERT_NE(rule->GetRowLayout(), nullptr);
  }
  // The translated source and the original destination show the valid address.
  EXPECT_TRUE(tab->GetRule(3)->GetCell(NXADTR_SRC_TRANSLATED)->IsShowValidAddress());
  EXPECT_TRUE(tab->GetRule(4)->GetCell(NXADTR_DST)->IsShowValidAddress());
  // Row 2 is the untranslated lan-to-lan rule, so its source keeps showing the object's own
  // address.
  EXPECT_FALSE(tab->GetRule(2)->GetCell(NXADTR_SRC)->IsShowValidAddress());

  // A second build replaces the block instead of adding to it; none is written.
  BuildAutomaticRules(tab);
  EXPECT_EQ(expected, Rows(tab));
  NxSet *saved = Saved(base);
  int written = 0;
  // Each comparison adds 0 or 1, so this counts the rule entries among all keys of the saved set:
  // five rules are in the tab, one is expected in the set.
  for (int i = 0; i < saved->Count(); ++i) written += saved->KeyAt(i) == NxAtom("rule_adtr");
  EXPECT_EQ(1, written) << "only the user's rule";
  Release(saved);
}

// The objects are marked in the order web, mail, gw, so the expected order can only come from
// sorting. Each static object without a gateway gives two adjacent rules, source first, then
// destination.
TEST_F(AdtrRulesTest, ObjectsOfOneMethodListInAscendingNameOrder) {
  Translate("web", "adtr_static");
  Translate("mail", "adtr_static");
  Translate("gw", "adtr_static");
  CNxRuleBase base("b");
  BuildAutomaticRules(base.GetAdTrTab());
  std::vector<std::string> expected = {"gw||gw/1||", "|gw||gw/1|", "mail||mail/1||", "|mail||mail/1|",
                                       "web||web/1||", "|web||web/1|"};
  EXPECT_EQ(expected, Rows(base.GetAdTrTab()));
}

TEST_F(AdtrRulesTest, AGroupQualifiesOnlyWhenAllMembersSatisfyTheAllQuery) {
  Translate("servers", "adtr_hide");
  CNxRuleBase base("b");
  CNxRuleAdTrTab *tab = base.GetAdTrTab();
  // The mark alone is not enough for a group: with no All query to test its members against, it is
  // refused.
  EXPECT_FALSE(IsAutoAdtrCandidate(Net("servers"))) << "no All query";
  BuildAutomaticRules(tab);
  EXPECT_EQ(0, tab->GetRuleCount());

  CNxObject *all = new CNxObject;
  // The query belongs to an object named All in its own category, and matching hosts lets the
  // group "servers" in.
  all->AttachSet(ParseSet("(All :query (\"type = 'host'\"))"));
  ASSERT_TRUE(store.GetCategory(NXCAT_ADTR_ORG_RULES)->Add(all, nullptr));
  EXPECT_TRUE(IsAutoAdtrCandidate(Net("servers")));
  BuildAutomaticRules(tab);
  EXPECT_EQ(std::vector<std::string>{"servers||servers/2||"}, Rows(tab));

  // Editing the query in place takes effect on the next call, with no rebuild or reload between.
  SetAttrString(all->GetSet(), NxAtom("query"), "ipaddr = '10.0.0.1'");
  EXPECT_FALSE(IsAutoAdtrCandidate(Net("servers"))) << "mail is not 10.0.0.1";
  SetAttrString(all->GetSet(), NxAtom("query"), "type = (");
  EXPECT_FALSE(IsAutoAdtrCandidate(Net("servers"))) << "a query that does not compile";
  // A single host is not measured against the All query, so even the broken one leaves "web" a
  // candidate.
  EXPECT_TRUE(IsAutoAdtrCandidate(Net("web")));
}

TEST_F(AdtrRulesTest, MoreThan1024CandidatesAreCutAndReported) {
  std::vector<CNxObject *> hosts;
  // 1025 is one object over the limit, the smallest number that causes a cut.
  for (int i = 0; i < 1025; ++i) {
    char name[16];
    // Four padded digits make five characters, well inside the buffer, and keep the names
    // distinct.
    snprintf(name, sizeof name, "h%04d", i);
    CNxObject *h = AddNet(name, "host");
    ASSERT_NE(h, nullptr);
    Translate(name, "adtr_hide");
    hosts.push_back(h);
  }
  CNxRuleBase base("b");
  CNxRuleAdTrTab *tab = base.GetAdTrTab();
  // The answer is queued before the update, because the message box appears during that call.
  boxes.Answer(IDOK);
  tab->UpdateAutomaticRules();
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("more than 1024 objects"));
  EXPECT_EQ(1024, tab->GetRuleCount());
  EXPECT_EQ(1, GetAutoAdtrOverflow());

  // Two ways to drop out, a "false" value and a missing attribute, take the candidates from 1025
  // to 1023.
  SetAttrString(hosts[3]->GetSet(), NxAtom("add_adtr_rule"), "false");
  RemoveAttr(hosts[700]->GetSet(), NxAtom("add_adtr_rule"));
  tab->UpdateAutomaticRules();
  // The box list is not cleared, so a count still at 1 means the second update showed nothing.
  EXPECT_EQ(1u, boxes.Shown().size()) << "no message once 1024 or fewer remain";
  EXPECT_EQ(1023, tab->GetRuleCount());
  EXPECT_EQ(0, GetAutoAdtrOverflow());
}

// Under a scan scope the builds after the first take its candidates: the
// same rules and the same cut as a build of their own, and no scan of
// their own (a change made meanwhile shows only once the scope ended).
TEST_F(AdtrRulesTest, BuildsUnderAScanScopeTakeTheFirstBuildsCandidates) {
  Translate("web", "adtr_static");
  Translate("lan", "adtr_static", "gw");
  Translate("mail", "adtr_hide");
  CNxRuleBase alone("alone");
  BuildAutomaticRules(alone.GetAdTrTab());
  std::vector<std::string> expected = Rows(alone.GetAdTrTab());
  // Two rules for the static host, three for the network with its gateway and one for the hidden
  // host make six.
  ASSERT_EQ(expected.size(), 6u);
  {
    CAutoAdtrScanScope scope;
    // Destroyed before the outer scope, as locals go in reverse order.
    CAutoAdtrScanScope inner;  // does nothing while the outer lives
    CNxRuleBase first("first"), second("second");
    EXPECT_EQ(0, BuildAutomaticRules(first.GetAdTrTab()));
    EXPECT_EQ(expected, Rows(first.GetAdTrTab()));
    // A fresh scan would now give a seventh row, so unchanged rows below prove that the first
    // candidates were reused.
    Translate("gw", "adtr_hide");
    EXPECT_EQ(0, BuildAutomaticRules(second.GetAdTrTab()));
    EXPECT_EQ(expected, Rows(second.GetAdTrTab())) << "the first build's candidates";
    EXPECT_EQ(0, BuildAutomaticRules(second.GetAdTrTab()));
    EXPECT_EQ(expected, Rows(second.GetAdTrTab())) << "built again, not added to";
  }
  CNxRuleBase after("after");
  BuildAutomaticRules(after.GetAdTrTab());
  EXPECT_EQ(Rows(after.GetAdTrTab()).size(), 7u) << "gw scanned once the scope ended";

  // A cut build's cut is the later builds' too.
  for (int i = 0; i < kMaxAutoAdtrObjects; ++i) {
    char name[16];
    snprintf(name, sizeof name, "h%04d", i);
    ASSERT_NE(AddNet(name, "host"), nullptr);
    Translate(name, "adtr_hide");
  }
  CNxRuleBase cutAlone("cut");
  EXPECT_EQ(1, BuildAutomaticRules(cutAlone.GetAdTrTab()));
  // Opened only after cutAlone was built, so "first" does the scan for this scope and cutAlone
  // remains an independent result to compare with.
  CAutoAdtrScanScope scope;
  CNxRuleBase first("first"), second("second");
  EXPECT_EQ(1, BuildAutomaticRules(first.GetAdTrTab()));
  // Rebuilding a different tab must not lose the recorded cut: the next build still has to return
  // 1.
  BuildAutomaticRules(alone.GetAdTrTab());  // another build between
  EXPECT_EQ(1, BuildAutomaticRules(second.GetAdTrTab()));
  EXPECT_EQ(1, GetAutoAdtrOverflow());
  EXPECT_EQ(Rows(second.GetAdTrTab()), Rows(cutAlone.GetAdTrTab()));
  EXPECT_EQ(Rows(first.GetAdTrTab()), Rows(cutAlone.GetAdTrTab()));
}

TEST_F(AdtrRulesTest, SmallTestsOnTranslatedObjects) {
  NxSet *set = ParseSet("(x :add_adtr_rule (True) :netobj_adtr_method (adtr_hide) :valid_ipaddr ())");
  EXPECT_FALSE(HasAddAdtrRule(set)) << "exact case";
  SetAttrString(set, NxAtom("add_adtr_rule"), "true");
  EXPECT_TRUE(HasAddAdtrRule(set));
  EXPECT_EQ(2, GetAdtrMethod(set));
  // The attribute is present but empty, which counts as having no address.
  EXPECT_FALSE(HasValidIpAddr(set));
  SetAttrString(set, NxAtom("valid_ipaddr"), "1.2.3.4");
  EXPECT_TRUE(HasValidIpAddr(set));
  // Method names are matched by exact case too; an unknown one gives 0, against 1 for static and 2
  // for hide.
  SetAttrString(set, NxAtom("netobj_adtr_method"), "adtr_Static");
  EXPECT_EQ(0, GetAdtrMethod(set));
  nxset_release(nxset_addref(set));
}

// Static translation gives the singular text for a host or gateway and the plural for networks and
// ranges. Hiding gives one text whatever the type, and a missing method reads as hiding.
TEST_F(AdtrRulesTest, ValidAddressNameByTypeAndMethod) {
  struct Case {
    const char *type, *method, *shown;
  } cases[] = {
      {"host", "adtr_static", "o (Valid Address)"},      {"gateway", "adtr_static", "o (Valid Address)"},
      {"network", "adtr_static", "o (Valid Addresses)"}, {"net", "adtr_static", "o (Valid Addresses)"},
      {"machines_range", "adtr_static", "o (Valid Addresses)"},
      {"host", "adtr_hide", "o (Hiding Address)"},       {"network", "adtr_hide", "o (Hiding Address)"},
      {"host", "", "o (Hiding Address)"},
  };
  for (const Case &c : cases) {
    NxSet *set = nxset_addref(ParseSet(std::string("(o :type (") + c.type + ") :valid_addr_name (old))"));
    // For the empty method the attribute is left out altogether, not stored as empty text.
    if (*c.method) SetAttrString(set, NxAtom("netobj_adtr_method"), c.method);
    EXPECT_STREQ(c.shown, ValidAddrName(set)) << c.type << " " << c.method;
    EXPECT_STREQ(c.shown, GetAttrString(set, NxAtom("valid_addr_name"))) << "stored, replacing the old text";
    nxset_release(set);
  }
}

// A target needs an internal location and either an installed firewall or the blackbox type.
// Cluster members and the two listed type and vendor pairs are refused even when they meet that.
TEST_F(AdtrRulesTest, InstallTargetFilter) {
  struct Case {
    const char *attrs;
    bool target;
  } cases[] = {
      {":firewall (installed) :location (internal)", true},
      {":type (blackbox) :location (internal)", true},
      {":firewall (installed) :location (external)", false},
      {":firewall (installed) :location (internal) :cluster_member (true)", false},
      {":type (router) :vendor (wellfleet) :firewall (installed) :location (internal)", false},
      {":type (switch) :vendor (xylan) :firewall (installed) :location (internal)", false},
      {":type (host) :location (internal)", false},
  };
  for (const Case &c : cases) {
    CNxObject object;
    object.AttachSet(ParseSet(std::string("(g ") + c.attrs + ")"));
    EXPECT_EQ(c.target, IsAdtrInstallTarget(&object)) << c.attrs;
  }
  // strstr gives null when the text is absent, so this checks that the filter carries the location
  // condition.
  EXPECT_NE(nullptr, strstr(GetAdtrInstallOnFilter(), "location = 'internal'"));
}

}  // namespace
