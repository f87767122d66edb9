// Bandwidth rules: what a rule reads and writes, copies, and its Install On
// cell of interface targets.
#include <optional>

#include "qdfixture.h"
#include "bandwidth/model/ifinstallon.h"
#include "rules/model/rateunits.h"

namespace {

// The value text at a path of keys ("props/rule_name"), none when a key is missing.
std::optional<std::string> AtQd(NxSet *set, const std::string &path) {
  // For "props/rule_name" the first pass finds the slash at 5, looks up "props" and sets start to
  // 6; the second finds no slash, looks up "rule_name" and returns its text.
  size_t start = 0;
  while (set) {
    size_t slash = path.find('/', start);
    std::string key = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
    set = set->Find(NxAtom(key.c_str()));
    if (!set) return std::nullopt;
    // A value is the name of the set found under the key. A key that is present with empty text
    // therefore gives "", which the checks tell apart from none.
    if (slash == std::string::npos) return std::string(set->Name().Text());
    start = slash + 1;
  }
  // Reached when the caller passes a null set; a key that is missing on the way returns inside the
  // loop.
  return std::nullopt;
}

// Reads rules from text through the fixture, then checks the objects, their saved sets, or both.
// Row numbers refer to the loaded order, in which the Default rule comes last, and not to the
// order in the text.
class QDRuleTest : public BandwidthStoreTest {
protected:
  // Looks at the root level whatever level is current; sub-rules are reached through GetSubRules()
  // of the rule returned.
  CQDRule *Rule(CQDRuleBase &base, int row) { return base.GetRootLevel()->GetQDRule(row); }
  // The first rule entry that a save of base writes.
  static NxSet *FirstRule(NxSet *saved) { return Nth(Nth(saved, "rnode"), "rule"); }
};

TEST_F(QDRuleTest, RoundTrips) {
  const std::optional<std::string> none;
  struct Check {
    const char *path;
    std::optional<std::string> value;
  };
  // props goes inside the rule's "props" set and extra beside it. The paths in checks start at the
  // saved rule, so keys from props need the "props/" prefix and those from extra do not.
  struct Case {
    const char *what;
    std::string props, extra;
    std::vector<Check> checks;
  } cases[] = {
      {"others names the Default rule whatever rule_name says",
       ":rule_name (Web) :others (no)",
       "",
       {{"props/others", "true"}, {"props/rule_name", none}}},
      {"rates 0 write the weight only, a weight below 1 is the default",
       ":rule_name (A) :rate_weight (0) :rate_limit (0) :rate_guarantee (0)",
       "",
       {{"props/rate_weight", "10"}, {"props/rate_limit", none}, {"props/rate_guarantee", none}}},
      {"a missing weight is the default weight; numbers read with their base",
       ":rule_name (A) :rate_limit (0x10) :per_connection_rate_guarantee (010) :guarantee_allotment (7)",
       "",
       {{"props/rate_weight", "10"},
        {"props/rate_limit", "16"},
        {"props/per_connection_rate_guarantee", "8"},
        {"props/guarantee_allotment", "7"},
        {"props/per_connection_rate_limit", none}}},
      {"end2end without a peer is Any and writes the minimum only",
       ":rule_name (A) :end2end (:minimum (5000))",
       "",
       {{"props/end2end/minimum", "5000"}, {"props/end2end/peer_gateway", none}}},
      {"end2end with a peer",
       ":rule_name (A) :end2end (:peer_gateway (branch-gw) :minimum (64))",
       "",
       {{"props/end2end/minimum", "64"}, {"props/end2end/peer_gateway", "branch-gw"}}},
      {"missing installon, track and time are made",
       ":rule_name (A)",
       "",
       {{"installon", ""}, {"track", ""}, {"time", ""}}},
      {"disabled in capitals", ":rule_name (A)", " :disabled (TRUE)", {{"disabled", "true"}}},
      {"disabled yes is not disabled", ":rule_name (A)", " :disabled (yes)", {{"disabled", none}}},
      {"admission and terminal by presence",
       ":rule_name (A) :admission_policy (none) :terminal (false)",
       "",
       {{"props/admission_policy", "admin"}, {"props/terminal", "true"}}},
      {"neither when absent", ":rule_name (A)", "", {{"props/admission_policy", none}, {"props/terminal", none}}},
      {"comment and block number", ":rule_name (A)", " :comments (\"Keep it\") :rule_block_number (3)",
       {{"comments", "Keep it"}, {"rule_block_number", "3"}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // The text holds a single rule. Loading adds a Default rule after it, so the first saved rule
    // is still the one under check; in the "others" case that rule is itself the Default.
    auto base = Load(QDBaseText({QDRuleText(c.props, c.extra)}));
    NxSet *saved = Saved(*base);
    NxSet *rule = FirstRule(saved);
    ASSERT_NE(nullptr, rule);
    EXPECT_TRUE(AtQd(rule, "props/objid").has_value());
    for (const Check &check : c.checks) EXPECT_EQ(check.value, AtQd(rule, check.path)) << check.path;
    // Written in the table's order.
    std::vector<std::string> keys = Keys(rule);
    // Must stop the case here, because begin() + 5 below would run past the end of a shorter list.
    // Optional keys such as "disabled" and "comments" come after these five.
    ASSERT_GE(keys.size(), 5u);
    EXPECT_EQ((std::vector<std::string>{"profile", "props", "installon", "track", "time"}),
              std::vector<std::string>(keys.begin(), keys.begin() + 5));
    // What was written reads back to the same text.
    StripIds(saved);
    // Taken after the ids are stripped, so the comparison with the second save does not depend on
    // objid values.
    std::string first = SetText(saved);
    nxset_release(saved);
    auto again = Load(first);
    EXPECT_EQ(first, Save(*again));
  }
}

TEST_F(QDRuleTest, LoadedValues) {
  // The Default rule is written first on purpose: it is recognised by the presence of "others",
  // and both its position and its name Web give way to that.
  auto base = Load(QDBaseText({QDRuleText(":rule_name (Web) :others (1)"),
                               QDRuleText(":rule_name (A) :end2end (:minimum (9))", " :disabled (TRUE)")}));
  CQDRule *def = Rule(*base, 1);  // moved last
  CQDRule *a = Rule(*base, 0);
  EXPECT_EQ("Default", std::string(def->GetName()));
  EXPECT_TRUE(def->IsDefault());
  EXPECT_EQ(10, def->m_weight);
  // A missing peer is filled in as Any in memory, though a save leaves peer_gateway out. The
  // minimum is held as text, not as a number.
  EXPECT_EQ("Any", std::string(a->m_peerGateway));
  EXPECT_EQ("9", std::string(a->m_minimum));
  EXPECT_TRUE(a->IsDisabled());
  EXPECT_EQ((std::vector<std::string>{"corp-lan"}), CellNames(a->GetCell(QDRULE_SRC)));
  EXPECT_EQ((std::vector<std::string>{"http"}), CellNames(a->GetCell(QDRULE_SERVICES)));
  EXPECT_EQ(0, a->GetCell(QDRULE_ACTION)->GetCount());  // loaded rules show their rates instead
}

TEST_F(QDRuleTest, NewRulesTakeTheDefaults) {
  CQDRuleBase base("policy");
  CQDRuleTab *root = base.GetRootLevel();
  // Slot 1 is the default weight. It is changed before the insertion to show that a new rule reads
  // the setting at that moment.
  host.GetRateUnits().m_defaults[1] = 33;
  root->InsertNewRule(0);
  CQDRule *rule = root->GetQDRule(0);
  EXPECT_EQ("Untitled", std::string(rule->GetName()));
  EXPECT_EQ(33, rule->m_weight);
  EXPECT_EQ((std::vector<std::string>{"accept"}), CellNames(rule->GetCell(QDRULE_ACTION)));
  EXPECT_EQ((std::vector<std::string>{"Short"}), CellNames(rule->GetCell(QDRULE_TRACK)));
  // Reset to Default leaves the matching method and the end-to-end guarantee.
  rule->m_limit = 5;
  rule->m_admission = 1;
  rule->m_terminal = 1;
  rule->m_peerGateway = "branch-gw";
  // A third value tells a fresh read of the setting from a return to the 33 the rule was created
  // with.
  host.GetRateUnits().m_defaults[1] = 7;
  rule->ResetRates();
  EXPECT_EQ(7, rule->m_weight);
  EXPECT_EQ(0, rule->m_limit);
  EXPECT_EQ(0, rule->m_admission);
  EXPECT_EQ(1, rule->m_terminal);
  EXPECT_EQ("branch-gw", std::string(rule->m_peerGateway));

  // A sub-rule of a disabled rule starts disabled.
  rule->SetDisabled(1);
  // The new level starts empty, so the first insertion also creates its Default rule. Both rules
  // have to take over the disabled state of the parent.
  CQDRuleTab *sub = rule->MakeSubRules();
  sub->InsertNewRule(0);
  EXPECT_EQ((std::vector<std::string>{"Untitled", "Default"}), Names(sub));
  EXPECT_TRUE(sub->GetQDRule(0)->IsDisabled());
  EXPECT_TRUE(sub->GetQDRule(1)->IsDisabled());
}

TEST_F(QDRuleTest, CopyKeepsEverythingAndIsIndependent) {
  auto base = LoadFixture();
  CQDRule *office = Rule(*base, 0);
  office->m_peerGateway = "branch-gw";
  office->m_minimum = "1200";
  office->SetComment("Office hours");
  // The copy is constructed for the root level but not inserted into it, so the rows of the level
  // stay as they were.
  CQDRule copy(base->GetRootLevel(), 0);
  copy.CopyFrom(office);
  EXPECT_EQ("Office", std::string(copy.GetName()));
  EXPECT_EQ("branch-gw", std::string(copy.m_peerGateway));
  EXPECT_EQ("1200", std::string(copy.m_minimum));
  EXPECT_EQ(40, copy.m_weight);
  EXPECT_EQ(100000, copy.m_limit);
  EXPECT_EQ("Office hours", std::string(copy.GetComment()));
  ASSERT_NE(nullptr, copy.GetSubRules());
  EXPECT_EQ((std::vector<std::string>{"Mail", "Default"}), Names(copy.GetSubRules()));
  CQDRule *mail = copy.GetSubRules()->GetQDRule(0);
  // The copied sub-level must point to the copy as its parent; a link left to office would tie the
  // two trees together.
  EXPECT_EQ(&copy, copy.GetSubRules()->GetParentRule());
  EXPECT_EQ(1, mail->m_terminal);
  EXPECT_EQ((std::vector<std::string>{"mail-srv"}), CellNames(mail->GetCell(QDRULE_DST)));
  EXPECT_EQ("Mail keeps a floor", std::string(mail->GetComment()));

  // The copy's end2end survives its save; changing it leaves the source.
  NxSet *written = nxset_addref(copy.SaveToSet());
  EXPECT_EQ("1200", AtQd(written, "props/end2end/minimum").value_or("-"));
  nxset_release(written);
  // Changes one object in the copy's Install On cell and the name of one of its sub-rules. Had the
  // copy shared either with office, the checks on the original below would see the change.
  auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, copy.GetCell(QDRULE_INSTALL)->GetAt(0));
  ASSERT_NE(nullptr, target);
  target->SetDirection(NXIF_OUTBOUND);
  mail->SetName("Post");
  auto *original = DYNAMIC_DOWNCAST(CInterfaceTargetObj, office->GetCell(QDRULE_INSTALL)->GetAt(0));
  EXPECT_EQ(NXIF_INBOUND, original->GetDirection());
  // A target keeps its direction in two places, the object and its set. Both are checked, since a
  // copy with its own object but a shared set would still alter the source when saved.
  EXPECT_EQ("inbound", std::string(GetAttrString(original->GetSet(), "direction")));
  EXPECT_EQ("Mail", std::string(office->GetSubRules()->GetQDRule(0)->GetName()));
}

TEST_F(QDRuleTest, InstallOnReadsInterfaceTargets) {
  auto base = LoadFixture();  // its preferences choose KBps
  CRuleCell *office = Rule(*base, 0)->GetCell(QDRULE_INSTALL);
  ASSERT_EQ(1, office->GetCount());
  auto *in = DYNAMIC_DOWNCAST(CInterfaceTargetObj, office->GetAt(0));
  ASSERT_NE(nullptr, in);
  EXPECT_EQ(Net("corp-gw"), in->GetGateway());
  EXPECT_EQ("eth0", std::string(in->GetInterfaceName()));
  EXPECT_EQ("{7A1C0E52-0001}", std::string(in->GetUid()));
  EXPECT_EQ(NXIF_INBOUND, in->GetDirection());
  // The label divides by the 1024 of KBps: 8000 / 1024 = 7.8125. The Out rule below gives 3000 /
  // 1024 = 2.9296875, shown with six decimals as 2.929688.
  EXPECT_EQ("In 7.8125 KBps", std::string(in->GetLabel()));  // 8000 bytes per second

  // Rows 0 to 4 cover an outbound target, a whole gateway with an unknown direction, Any, an
  // unknown gateway beside a good target, and a known gateway with an unknown interface.
  std::string rules = QDBaseText({
      QDRuleText(":rule_name (Out)", " :installon (: (:target (corp-gw) :interface (eth0) :direction (outbound)))"),
      QDRuleText(":rule_name (Whole)", " :installon (: (:target (branch-gw) :interface (Any) :direction (x)))"),
      QDRuleText(":rule_name (All)", " :installon (: (:target (Any) :interface (Any) :direction (eitherbound)))"),
      QDRuleText(":rule_name (Gone)", " :installon (: (:target (old-gw) :interface (eth0) :direction (inbound))"
                                      " : (:target (corp-gw) :interface (eth1) :direction (inbound)))"),
      QDRuleText(":rule_name (NoSuchIf)", " :installon (: (:target (corp-gw) :interface (eth9) :direction (inbound)))"),
  });
  auto loaded = Load(rules);
  CRuleCell *out = Rule(*loaded, 0)->GetCell(QDRULE_INSTALL);
  auto *outTarget = DYNAMIC_DOWNCAST(CInterfaceTargetObj, out->GetAt(0));
  ASSERT_NE(nullptr, outTarget);
  EXPECT_EQ("Out 2.929688 KBps", std::string(outTarget->GetLabel()));  // 3000 bytes per second
  CRuleCell *whole = Rule(*loaded, 1)->GetCell(QDRULE_INSTALL);
  auto *wholeTarget = DYNAMIC_DOWNCAST(CInterfaceTargetObj, whole->GetAt(0));
  ASSERT_NE(nullptr, wholeTarget);
  EXPECT_TRUE(wholeTarget->IsWholeGateway());
  // The direction text "x" matches no known direction and ends up as eitherbound.
  EXPECT_EQ(NXIF_EITHERBOUND, wholeTarget->GetDirection());
  EXPECT_EQ(0, Rule(*loaded, 2)->GetCell(QDRULE_INSTALL)->GetCount());  // Any: every gateway

  // Entries this editor cannot resolve stay as read, so the rule does not
  // widen to every gateway; they write back unchanged.
  CRuleCell *gone = Rule(*loaded, 3)->GetCell(QDRULE_INSTALL);
  // Both entries keep their places, and the mark belongs to the single entry: the unknown gateway
  // does not affect the good target after it.
  ASSERT_EQ(2, gone->GetCount());
  EXPECT_TRUE(gone->IsMissingAt(0));
  EXPECT_EQ("old-gw", std::string(gone->GetAt(0)->GetName()));
  EXPECT_FALSE(gone->IsMissingAt(1));
  CRuleCell *noSuchIf = Rule(*loaded, 4)->GetCell(QDRULE_INSTALL);
  ASSERT_EQ(1, noSuchIf->GetCount());
  // Knowing the gateway is not enough; an interface it does not have makes the entry missing too.
  EXPECT_TRUE(noSuchIf->IsMissingAt(0));
  NxSet *saved = Saved(*loaded);
  NxSet *goneSet = Nth(Nth(saved, "rnode"), "rule", 3);
  // The null check lets a missing rule end in the assertion below instead of a crash.
  NxSet *entries = goneSet ? goneSet->Find(NxAtom("installon")) : nullptr;
  ASSERT_NE(nullptr, entries);
  ASSERT_EQ(2, entries->Count());
  EXPECT_EQ("old-gw", AtQd(entries->ValueAt(0), "target").value_or("-"));
  EXPECT_EQ("eth0", AtQd(entries->ValueAt(0), "interface").value_or("-"));
  EXPECT_EQ("inbound", AtQd(entries->ValueAt(0), "direction").value_or("-"));
  // An empty cell writes the Any entry.
  NxSet *all = Nth(Nth(Nth(saved, "rnode"), "rule", 2), "installon");
  ASSERT_NE(nullptr, all);
  EXPECT_EQ("Any", AtQd(all->ValueAt(0), "target").value_or("-"));
  // The Any entry names a direction as well, so it reads back as the same empty cell.
  EXPECT_EQ("eitherbound", AtQd(all->ValueAt(0), "direction").value_or("-"));
  nxset_release(saved);

  // A copied rule keeps its unresolved entries.
  CQDRule copy(loaded->GetRootLevel(), 0);
  copy.CopyFrom(Rule(*loaded, 3));
  EXPECT_TRUE(copy.GetCell(QDRULE_INSTALL)->IsMissingAt(0));
  // The copy has its own object for the unresolved entry rather than a pointer to the one in the
  // source rule.
  EXPECT_NE(gone->GetAt(0), copy.GetCell(QDRULE_INSTALL)->GetAt(0));
}

TEST_F(QDRuleTest, GatewayEditRevalidatesTargets) {
  auto base = Load(QDBaseText({
      QDRuleText(":rule_name (Two)", " :installon (: (:target (corp-gw) :interface (eth1) :direction (eitherbound))"
                                     " : (:target (corp-gw) :interface (eth0) :direction (inbound)))"),
      QDRuleText(":rule_name (One)", " :installon (: (:target (corp-gw) :interface (eth1) :direction (inbound)))"),
      QDRuleText(":rule_name (Other)", " :installon (: (:target (branch-gw) :interface (wan0) :direction (inbound)))"),
  }));
  // The edits go straight into the gateway's own set. Targets read earlier learn of them when
  // UpdateInterfaceTargets() runs, so the edits must come first.
  NxSet *gw = Net("corp-gw")->GetSet();
  NxSet *eth0 = gw->Find(NxAtom("if-0"));
  NxSet *eth1 = gw->Find(NxAtom("if-1"));
  SetAttrString(eth0, "officialname", "lan0");  // renamed: the uid still finds it
  SetAttrString(eth1, "qd_inbound_active", "false");  // eth1 has no active direction left

  // Two rules hold targets on this gateway and the result is still 1, so it is a flag and not a
  // count of rules.
  EXPECT_EQ(1, base->UpdateInterfaceTargets(Net("corp-gw")));
  // A target that no longer stands stays, marked, beside the others too:
  // none leaves a rule unseen.
  CRuleCell *two = Rule(*base, 0)->GetCell(QDRULE_INSTALL);
  ASSERT_EQ(2, two->GetCount());
  auto *off = DYNAMIC_DOWNCAST(CInterfaceTargetObj, two->GetAt(0));
  EXPECT_TRUE(off->IsInvalid());
  // Marking a target invalid leaves the chosen direction in place, so what the user picked is
  // still there to be shown and saved.
  EXPECT_EQ("eitherbound", std::string(GetAttrString(off->GetSet(), "direction")));
  auto *kept = DYNAMIC_DOWNCAST(CInterfaceTargetObj, two->GetAt(1));
  // The name is refreshed from the gateway, so a rename alone does not make a target invalid.
  EXPECT_EQ("lan0", std::string(kept->GetInterfaceName()));
  EXPECT_FALSE(kept->IsInvalid());
  // The last target of a cell stays, marked: an empty cell would mean every gateway.
  CRuleCell *one = Rule(*base, 1)->GetCell(QDRULE_INSTALL);
  ASSERT_EQ(1, one->GetCount());
  auto *last = DYNAMIC_DOWNCAST(CInterfaceTargetObj, one->GetAt(0));
  EXPECT_TRUE(last->IsInvalid());
  EXPECT_EQ("inbound", std::string(GetAttrString(last->GetSet(), "direction")));

  NxSet *saved = Saved(*base);
  NxSet *twoSet = Nth(Nth(saved, "rnode"), "rule", 0);
  NxSet *entries = twoSet->Find(NxAtom("installon"));
  ASSERT_EQ(2, entries->Count());
  // The save writes the invalid target under its old interface and the valid one under its new
  // name, both in their original order.
  EXPECT_EQ("eth1", AtQd(entries->ValueAt(0), "interface").value_or("-"));
  EXPECT_EQ("lan0", AtQd(entries->ValueAt(1), "interface").value_or("-"));
  nxset_release(saved);

  // A host that no target names gives 0. A gateway in use gives 1 even though nothing in it was
  // edited, and its target stays.
  EXPECT_EQ(0, base->UpdateInterfaceTargets(Net("web-srv")));
  EXPECT_EQ(1, base->UpdateInterfaceTargets(Net("branch-gw")));
  EXPECT_EQ(1, Rule(*base, 2)->GetCell(QDRULE_INSTALL)->GetCount());
}

TEST_F(QDRuleTest, HoldsInterfaceTargetAnywhereInTheTree) {
  auto base = LoadFixture();
  // These targets are built here and belong to no cell, so they can be found just by comparing
  // gateway, interface and direction, not by pointer.
  CInterfaceTargetObj eth1(Net("corp-gw"), "eth1", "", NXIF_EITHERBOUND, "");
  CInterfaceTargetObj eth0Out(Net("corp-gw"), "eth0", "", NXIF_OUTBOUND, "");
  CInterfaceTargetObj whole(Net("corp-gw"), "", "", NXIF_EITHERBOUND, "");
  CInterfaceTargetObj branch(Net("branch-gw"), "", "", NXIF_EITHERBOUND, "");
  // Asked of the current level, answered for the whole tree (Mail is a sub-rule).
  CQDRuleTab *mailLevel = Rule(*base, 0)->GetSubRules();
  base->SetCurrentLevel(mailLevel);
  CRuleBaseTab *tab = base->GetTab(0);
  EXPECT_EQ(mailLevel, tab);
  EXPECT_TRUE(tab->HoldsInterfaceTarget(&eth1));
  // A target without an interface name is found as well, so the question about a whole gateway
  // does not need one interface to be named.
  EXPECT_TRUE(tab->HoldsInterfaceTarget(&whole));
  // Office holds eth0 inbound; asking for the same interface outbound must fail, so the direction
  // counts in the match.
  EXPECT_FALSE(tab->HoldsInterfaceTarget(&eth0Out));
  EXPECT_FALSE(tab->HoldsInterfaceTarget(&branch));
}

TEST_F(QDRuleTest, RemovingObjectsLeavesTheAction) {
  auto base = LoadFixture();
  CQDRule *office = Rule(*base, 0);
  // Puts the object into a second cell. A loaded rule has an empty Action cell, so the count of 1
  // below is this object alone.
  office->GetCell(QDRULE_ACTION)->Add(Net("corp-lan"));
  EXPECT_EQ(1, office->RemoveObject(Net("corp-lan")));
  EXPECT_EQ(0, office->GetCell(QDRULE_SRC)->GetCount());
  EXPECT_EQ(1, office->GetCell(QDRULE_ACTION)->GetCount());
  // The object is still in the Action cell, yet the result is 0: that cell is neither emptied nor
  // counted.
  EXPECT_EQ(0, office->RemoveObject(Net("corp-lan")));
  // The gateway takes its targets with it.
  EXPECT_EQ(1, office->RemoveObject(Net("corp-gw")));
  EXPECT_EQ(0, office->GetCell(QDRULE_INSTALL)->GetCount());
}

}  // namespace
