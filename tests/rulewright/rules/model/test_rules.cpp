// Rules and cells read from and written to sets: the round trip of a whole
// rule base, the forms of single cells, unresolved names and the Encrypt check.
#include "tests/rulewright/support/rulefixture.h"

namespace {

// A rule base with both tabs and everything a set may carry.
const char *kFullBase =
    "(policy"
    " :number_of_before_rules (0)"
    " :rule (:src (: (web) : (lan) :op (\"not in\")) :dst (: (servers)) :services (: (http) : (smtp))"
    "   :action (: (drop)) :track (: (Long)) :install (: (Gateways)) :time (: (hours))"
    "   :comments (\"first rule\") :rule_block_number (3) :id (7) :disabled (true))"
    " :rule (:src (: (ghost-host)) :dst (: (Any :color (Blue))) :services (: (Any))"
    "   :action (: (accept)) :track (: (Short)) :install (: (All)) :time (: (Any)) :id (2))"
    " :rule (:src (: (gw)) :dst (: (mail)) :services (: (http)) :action (: (accept)) :track (: (Short))"
    "   :install (: (gw)) :time (: (Any)) :level (1) :global_before (true))"
    " :masks (:m1 (: (7) : (2)) :m2 (: (2)))"
    " :queries (:q1 (:text (\"src = 'web'\")))"
    " :rule_adtr (:src_adtr (: (lan)) :dst_adtr (: (Any)) :services_adtr (: (http))"
    "   :src_adtr_translated (: (hide-pool) :adtr_method (adtr_method_hide))"
    "   :dst_adtr_translated (: (Any) :adtr_method (adtr_method_static))"
    "   :services_adtr_translated (: (nat-port) :adtr_method (adtr_method_static))"
    "   :install (: (Gateways)) :comments (nat) :rule_block_number (0) :id (1))"
    " :masks_adtr (:hidden (: (1)))"
    " :queries_adtr (:qa (:text (x)))"
    ")";

// Loads the text, saves it, loads the saved text and saves again. The detailed checks below run on
// the second base, so each value they see has been through one write and two reads.
TEST_F(RuleStoreTest, RuleBaseRoundTripKeepsEveryPart) {
  int ok = 0;
  auto first = Load(kFullBase, 1, &ok);
  ASSERT_EQ(1, ok);
  std::string written = Save(*first);
  auto second = Load(written, 1, &ok);
  ASSERT_EQ(1, ok);
  // The two saves are compared with each other and not with kFullBase, because saving brings the
  // text into a standard form: number_of_before_rules, for one, is in the input but not among the
  // keys checked further down.
  EXPECT_EQ(written, Save(*second));

  CNxRuleTab *tab = second->GetSecurityTab();
  ASSERT_EQ(3, tab->GetRuleCount());
  CNxRuleGeneral *r0 = tab->GetRule(0);
  // The cell's :op entry becomes the negate flag and does not count as an element, so the list
  // holds the two objects in their written order.
  EXPECT_EQ((std::vector<std::string>{"web", "lan"}), CellNames(r0->GetCell(NXRULE_SRC)));
  EXPECT_TRUE(r0->GetCell(NXRULE_SRC)->IsNegate());
  EXPECT_EQ("first rule", std::string(r0->GetComment()));
  EXPECT_EQ(3, r0->GetBlockNumber());
  EXPECT_EQ(7, r0->GetRuleId());
  EXPECT_TRUE(r0->IsDisabled());
  EXPECT_EQ((std::vector<std::string>{"drop"}), CellNames(r0->GetCell(NXRULE_ACTION)));
  EXPECT_EQ((std::vector<std::string>{"hours"}), CellNames(r0->GetCell(NXRULE_TIME)));
  // The unknown host is still there; "Any" and "All" stay empty cells.
  CNxRuleGeneral *r1 = tab->GetRule(1);
  EXPECT_EQ((std::vector<std::string>{"ghost-host"}), CellNames(r1->GetCell(NXRULE_SRC)));
  EXPECT_TRUE(r1->GetCell(NXRULE_SRC)->IsMissingAt(0));
  // Here Any carries a :color attribute, the form in which an empty cell is written, and it must
  // still be read as no elements at all.
  EXPECT_EQ(0, r1->GetCell(NXRULE_DST)->GetCount());
  EXPECT_EQ(0, r1->GetCell(NXRULE_INSTALL)->GetCount());
  // Install On falls back to the network objects.
  EXPECT_EQ(Net("gw"), tab->GetRule(2)->GetCell(NXRULE_INSTALL)->GetAt(0));
  // The marked rule is the third of the tab, so the count of 1 below follows the rule's own mark
  // and not its position.
  EXPECT_TRUE(tab->GetRule(2)->IsGlobalRule());
  EXPECT_TRUE(tab->GetRule(2)->IsGlobalBefore());
  EXPECT_TRUE(tab->HasGlobalRules());
  EXPECT_EQ(1, tab->GetGlobalBeforeCount());

  CNxRuleAdTrTab *adtr = second->GetAdTrTab();
  ASSERT_EQ(1, adtr->GetRuleCount());
  CNxRuleGeneral *a = adtr->GetRule(0);
  // The method is stored inside the translated cell under :adtr_method. Like :op, it is taken out
  // as a property of the cell, so the name lists below hold the objects alone.
  EXPECT_EQ(NX_ADTR_HIDE, a->GetCell(NXADTR_SRC_TRANSLATED)->GetMethod());
  EXPECT_EQ(NX_ADTR_STATIC, a->GetCell(NXADTR_SERVICES_TRANSLATED)->GetMethod());
  EXPECT_EQ((std::vector<std::string>{"hide-pool"}), CellNames(a->GetCell(NXADTR_SRC_TRANSLATED)));
  EXPECT_EQ((std::vector<std::string>{"nat-port"}), CellNames(a->GetCell(NXADTR_SERVICES_TRANSLATED)));
  // Block 0 is a real value and differs from the default of 1, so it has to be written and read
  // back. If 0 were treated as "not set", the rule would come back in block 1.
  EXPECT_EQ(0, a->GetBlockNumber());

  // The saved set itself is examined here, since the order of its keys matters as well as the
  // values. The reference is given back with Release at the end.
  NxSet *set = Saved(*second);
  // A set may hold the same key several times, and each rule is an entry of its own under "rule".
  // The security tab's rules, masks and queries come first, then those of address translation.
  EXPECT_EQ((std::vector<std::string>{"rule", "rule", "rule", "masks", "queries", "rule_adtr", "masks_adtr",
                                      "queries_adtr"}),
            Keys(set));
  // Masks list rule ids and not rows: 7 and 2 are the ids of the first two rules, kept in the
  // order of the input.
  EXPECT_EQ((std::vector<std::string>{"7", "2"}), Elements(set->Find(NxAtom("masks"))->Find(NxAtom("m1"))));
  EXPECT_STREQ("src = 'web'", GetAttrString(set->Find(NxAtom("queries"))->Find(NxAtom("q1")), "text"));
  // Rule keys in their written order; the default block number is not written.
  EXPECT_EQ((std::vector<std::string>{"src", "dst", "services", "action", "track", "install", "time", "comments",
                                      "rule_block_number", "id", "disabled"}),
            Keys(Nth(set, "rule", 0)));
  // This rule has no comment, no block number of its own and is enabled, so none of those keys
  // appears. Attributes at their default leave no entry.
  EXPECT_EQ((std::vector<std::string>{"src", "dst", "services", "action", "track", "install", "time", "id"}),
            Keys(Nth(set, "rule", 1)));
  // The third rule was given no id, so no "id" key is written. The level and the global mark close
  // the list.
  EXPECT_EQ((std::vector<std::string>{"src", "dst", "services", "action", "track", "install", "time", "level",
                                      "global_before"}),
            Keys(Nth(set, "rule", 2)));
  Release(set);
}

// The input has no level or global marks. In global-policy mode the save derives them from the
// place holder's row: row 0 lies above it and becomes global_before, row 2 lies below it and
// becomes global_after.
TEST_F(RuleStoreTest, GlobalPolicyModeWritesPlaceHolderAndMarksAroundIt) {
  // The mode is set before the first load and stays on for the second one, because the last check
  // is about how loading treats level 1 in this mode.
  host.m_globalMode = 1;
  std::string text = "(policy :rule " + RuleText() + " :rule " + RuleText("(: (lan))", " :type (place_holder)") +
                     " :rule " + RuleText("(: (gw))") + ")";
  int ok = 0;
  auto base = Load(text, 1, &ok);
  ASSERT_EQ(1, ok);
  CNxRuleTab *tab = base->GetSecurityTab();
  EXPECT_EQ(1, tab->FindPlaceHolder());
  // The whole flag word is compared, so the place holder must carry this flag and no other.
  EXPECT_EQ(NXRULE_UNNUMBERED, tab->GetRule(1)->GetFlags());
  // The place holder shows -1 and uses up no number, so the rule after it is 2 and not 3.
  EXPECT_EQ((std::vector<int>{1, -1, 2}),
            (std::vector<int>{tab->GetRule(0)->GetDisplayNumber(), tab->GetRule(1)->GetDisplayNumber(),
                              tab->GetRule(2)->GetDisplayNumber()}));
  NxSet *set = Saved(*base);
  EXPECT_STREQ("1", GetAttrString(Nth(set, "rule", 0), "level"));
  EXPECT_STREQ("true", GetAttrString(Nth(set, "rule", 0), "global_before"));
  EXPECT_FALSE(HasAttr(Nth(set, "rule", 0), "global_after"));
  EXPECT_STREQ("place_holder", GetAttrString(Nth(set, "rule", 1), "type"));
  // The place holder only separates the two groups and gets no level itself. It is recognised on
  // reading by its type.
  EXPECT_FALSE(HasAttr(Nth(set, "rule", 1), "level"));
  EXPECT_STREQ("true", GetAttrString(Nth(set, "rule", 2), "global_after"));
  std::string written = SetText(set);
  Release(set);
  auto again = Load(written, 1, &ok);
  ASSERT_EQ(1, ok);
  EXPECT_EQ(written, Save(*again));
  // The text read back now has level (1) on rows 0 and 2, which outside this mode would make the
  // host note loaded global rules.
  EXPECT_EQ(0, host.m_globalRulesLoaded) << "global mode does not read level 1 as loaded global rules";
}

// One rule read from a text; the tab's first rule.
struct CellCase {
  const char *name;
  std::string rule;
  // A plain function pointer, so the lambdas of the table cannot capture anything and get all they
  // need as arguments. readSet is the set the rule was loaded from, which loading may have added
  // to; written is the result of the first save.
  void (*check)(RuleStoreTest *t, CNxRuleGeneral *rule, NxSet *readSet, NxSet *written);
};

// Each case loads one rule from its text, saves it and lets the case's check look at the rule and
// both sets. The loop then reads the saved set into a second rule and expects the same text again,
// so a new case gets the round-trip check without extra code.
TEST_F(RuleStoreTest, CellForms) {
  const CellCase cases[] = {
      {"empty cell writes Any in Blue", "(:src () :dst (: (Any)) :services (: (http)) :action (: (accept))"
       " :track (: (Short)) :install (: (Gateways)) :time (: (Any)))",
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *, NxSet *written) {
         // Reading Any leaves no element in the cell. The Any entry found in the written set is
         // therefore produced by the save, under an empty key like any object of a cell.
         EXPECT_EQ(0, rule->GetCell(NXRULE_DST)->GetCount());
         NxSet *dst = written->Find(NxAtom("dst"));
         ASSERT_EQ(1, dst->Count());
         EXPECT_STREQ("", dst->KeyAt(0).Text());
         EXPECT_STREQ("Any", dst->ValueAt(0)->Name().Text());
         EXPECT_STREQ("Blue", GetAttrString(dst->ValueAt(0), "color"));
       }},
      {"empty install writes the All target", RuleText("(: (web))"),
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *, NxSet *written) {
         // The cell is emptied after the loop has saved the rule, so the set passed in no longer
         // matches and the rule must be saved once more.
         rule->GetCell(NXRULE_INSTALL)->RemoveAll();
         NxSet *again = nxset_addref(rule->SaveToSet());
         NxSet *install = again->Find(NxAtom("install"));
         ASSERT_EQ(1, install->Count());
         EXPECT_STREQ("All", install->ValueAt(0)->Name().Text());
         // The addresses are compared: the written entry is the store's own set for the All target
         // and not a new one with the same name.
         EXPECT_EQ(GetObjectStore()->GetAllTarget()->GetSet(), install->ValueAt(0));
         nxset_release(again);
         (void)written;
       }},
      {"negation after the objects", "(:src (: (web)) :dst (:op (\"not in\") : (mail) : (lan)) :services (: (http))"
       " :action (: (accept)) :track (: (Short)) :install (: (Gateways)) :time (: (Any)))",
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *, NxSet *written) {
         EXPECT_TRUE(rule->GetCell(NXRULE_DST)->IsNegate());
         // Objects are entries with an empty key. The input has :op in front of them, the output
         // behind them, so the position of :op must not matter to the reader.
         EXPECT_EQ((std::vector<std::string>{"", "", "op"}), Keys(written->Find(NxAtom("dst"))));
         EXPECT_STREQ("not in", GetAttrString(written->Find(NxAtom("dst")), "op"));
       }},
      {"missing time added to the read set", "(:src (: (web)) :dst (: (mail)) :services (: (http))"
       " :action (: (accept)) :track (: (Short)) :install (: (Gateways)))",
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *readSet, NxSet *) {
         // Loading changes the set it is given: a missing time entry is added to it with the
         // store's Any set, while the rule's own cell stays empty. Code that shares a rule set
         // with the loader has to expect this.
         NxSet *time = readSet->Find(NxAtom("time"));
         ASSERT_NE(time, nullptr);
         EXPECT_EQ(GetObjectStore()->GetAnyObject()->GetSet(), time->ValueAt(0));
         EXPECT_EQ(0, rule->GetCell(NXRULE_TIME)->GetCount());
       }},
      {"hexadecimal id", RuleText("(: (web))", " :id (0x10)"),
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *, NxSet *written) {
         // The 0x prefix is honoured on reading, so 0x10 is 16. The save writes decimal, and the
         // original notation is lost.
         EXPECT_EQ(16, rule->GetRuleId());
         EXPECT_STREQ("16", GetAttrString(written, "id"));
       }},
      {"octal id and disabled in capitals", RuleText("(: (web))", " :id (020) :disabled (TRUE)"),
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *, NxSet *) {
         // A leading zero means octal: 020 is 2 * 8 = 16 and not 20. The value of :disabled is
         // compared without regard to case.
         EXPECT_EQ(16, rule->GetRuleId());
         EXPECT_TRUE(rule->IsDisabled());
       }},
      {"unresolved name kept in place", "(:src (: (web) : (ghost) : (lan)) :dst (: (mail)) :services (: (http))"
       " :action (: (accept)) :track (: (Short)) :install (: (Gateways)) :time (: (Any)))",
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *, NxSet *written) {
         // The unknown name stays between its neighbours. Dropping it or moving it to the end
         // would change the rule on the next save.
         EXPECT_EQ((std::vector<std::string>{"web", "ghost", "lan"}), CellNames(rule->GetCell(NXRULE_SRC)));
         EXPECT_EQ((std::vector<std::string>{"web", "ghost", "lan"}), Elements(written->Find(NxAtom("src"))));
       }},
      {"empty entry takes nothing when the category has no default", "(:src () :dst () :services ()"
       " :action () :track () :install () :time ())",
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *, NxSet *) {
         // The loop runs over all seven cells of the text. Entries that are present but empty are
         // accepted and the load succeeds, unlike a cell whose key is missing altogether, as with
         // :dst in MissingCellFailsTheRuleAndStopsTheSecurityTab.
         for (int i = 0; i < 7; ++i) EXPECT_EQ(0, rule->GetCell(i)->GetCount()) << i;
       }},
      {"wizard number read, never written", RuleText("(: (web))", " :rule_wiznum (12)"),
       [](RuleStoreTest *, CNxRuleGeneral *rule, NxSet *, NxSet *written) {
         EXPECT_EQ(12, rule->GetWizardNumber());
         // The number is therefore lost by a save and a reload. It is good only for the rule base
         // in memory.
         EXPECT_FALSE(HasAttr(written, "rule_wiznum"));
       }},
  };
  for (const CellCase &c : cases) {
    SCOPED_TRACE(c.name);
    // The test holds its own reference so that the set is still there for the check after loading,
    // when entries may have been added to it.
    NxSet *ruleSet = nxset_addref(ParseSet(c.rule));
    ASSERT_NE(ruleSet, nullptr);
    CNxRule rule;
    ASSERT_EQ(1, rule.LoadFromSet(0, ruleSet, 1));
    NxSet *written = nxset_addref(rule.SaveToSet());
    c.check(this, &rule, ruleSet, written);
    // Whatever was written reads back to the same text.
    CNxRule again;
    // The second rule is loaded from the saved set and not from the case's text, since the first
    // save may rightly differ from the input, as with 0x10 and 16.
    ASSERT_EQ(1, again.LoadFromSet(0, written, 1));
    NxSet *rewritten = nxset_addref(again.SaveToSet());
    EXPECT_EQ(SetText(written), SetText(rewritten));
    nxset_release(rewritten);
    nxset_release(written);
    nxset_release(ruleSet);
  }
}

// Covers which unresolved names raise a message box. The second argument of Load is the quiet
// switch: 0 reports unknown names in the object cells, 1 suppresses them, and action or track
// names are reported either way.
TEST_F(RuleStoreTest, UnresolvedNameWarnsOnceWithRowAndNameUnlessQuietOrAny) {
  NxRuleModelEnsureStrings();
  std::string text = "(policy :rule " + RuleText() + " :rule " + RuleText("(: (ghost) : (Any) : (All))") + ")";
  // The answer must be queued before the load, because the box comes up while the rules are being
  // read.
  boxes.Answer(IDOK);
  int ok = 0;
  auto base = Load(text, 0, &ok);
  // An unknown name is reported but is no failure, so the load still succeeds.
  EXPECT_EQ(1, ok);
  ASSERT_EQ(1u, boxes.Shown().size());
  // The second rule, numbered as the grid shows it.
  EXPECT_EQ("Inconsistent information found.\nVerify that your database is intact.\n\nRule 2, cannot locate object "
            "ghost.",
            boxes.Shown()[0].text);
  EXPECT_EQ(unsigned(MB_ICONEXCLAMATION), boxes.Shown()[0].icon());
  // Any and All are not kept as elements when they stand next to a real name, and they gave no
  // message either: of three names only ghost remains.
  EXPECT_EQ((std::vector<std::string>{"ghost"}), CellNames(base->GetSecurityTab()->GetRule(1)->GetCell(NXRULE_SRC)));

  boxes.Clear();
  Load(text, 1, &ok);
  EXPECT_EQ(1, ok);
  EXPECT_TRUE(boxes.Shown().empty()) << "a quiet load says nothing about the first cells";

  // The menu cells are never read quietly.
  boxes.Answer(IDOK);
  // The quiet switch is on, yet the unknown track of the second rule still brings up a box.
  Load("(policy :rule " + RuleText("(: (web))") + " :rule " +
           "(:src (: (web)) :dst (: (mail)) :services (: (http)) :action (: (accept)) :track (: (Gone))"
           " :install (: (Gateways)) :time (: (Any))))",
       1, &ok);
  EXPECT_EQ(1, ok);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("cannot locate object Gone"));
}

// The two tabs react differently to a rule with missing cells. The security tab keeps the broken
// rule and stops reading; the address-translation tab drops it and continues. Both report failure.
TEST_F(RuleStoreTest, MissingCellFailsTheRuleAndStopsTheSecurityTab) {
  std::string text = "(policy :rule " + RuleText() + " :rule (:src (: (web)) :services (: (http)))" +
                     " :rule " + RuleText() + " :masks (:m (: (1))))";
  // Starts as 1, so the 0 expected below can come only from the load.
  int ok = 1;
  auto base = Load(text, 1, &ok);
  EXPECT_EQ(0, ok);
  CNxRuleTab *tab = base->GetSecurityTab();
  EXPECT_EQ(2, tab->GetRuleCount()) << "the failed rule stays, the rest is not read";
  // BeginMaskNames has to come first, as it starts the listing. NextMaskName then returns null
  // when there are no more names, here at once.
  tab->BeginMaskNames();
  EXPECT_EQ(nullptr, tab->NextMaskName()) << "the masks after a failed rule are not read";

  // The address-translation tab drops the failed rule and goes on.
  auto adtr = Load("(policy :rule_adtr (:src_adtr (: (lan))) :rule_adtr (:src_adtr (: (web)) :dst_adtr (: (Any))"
                   " :services_adtr (: (Any)) :src_adtr_translated (: (Any)) :dst_adtr_translated (: (Any))"
                   " :services_adtr_translated (: (Any)) :install (: (Gateways))))",
                   1, &ok);
  EXPECT_EQ(0, ok);
  ASSERT_EQ(1, adtr->GetAdTrTab()->GetRuleCount());
  // Numbers are given to the rules that remain, so the dropped rule leaves no gap and the second
  // rule of the text is number 1.
  EXPECT_EQ(1, adtr->GetAdTrTab()->GetRule(0)->GetDisplayNumber());
}

// An Encrypt action is accepted only if the store's actions include one of that name. Without it
// the load fails and shows a box even though it was asked to be quiet.
TEST_F(RuleStoreTest, EncryptActionWithoutEncryptionSupportFailsTheRule) {
  NxRuleModelEnsureStrings();
  std::string encrypt =
      "(:src (: (web)) :dst (: (mail)) :services (: (http)) :action (: (Encrypt :type (encrypt)))"
      " :track (: (Short)) :install (: (Gateways)) :time (: (Any)))";
  boxes.Answer(IDOK);
  int ok = 1;
  auto base = Load("(policy :rule " + RuleText() + " :rule " + encrypt + ")", 1, &ok);
  EXPECT_EQ(0, ok);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Wrong configuration: Your configuration does not support encryption, while the rule base includes a "
            "rule with encryption action. ",
            boxes.Shown()[0].text);

  // With an action of that name in the store (any letter case) it loads.
  NxSet *action = nxset_addref(new NxSet(NxAtom("ENCRYPT")));
  // The object is added to the store's actions for this test alone. The test's own reference to
  // the set can be released once the object has it attached.
  CNxObject *menu = new CNxObject;
  menu->AttachSet(action);
  nxset_release(action);
  store.GetActions().AddTail(menu);
  // The box of the first load is dropped, so the count below refers to the second load only.
  boxes.Clear();
  boxes.Answer(IDOK);
  auto loaded = Load("(policy :rule " + encrypt + ")", 1, &ok);
  EXPECT_EQ(1, ok);
  // The cell itself looks names up exactly, so it reports the element it
  // keeps as unresolved; the encryption check is passed.
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("cannot locate object Encrypt"));
  EXPECT_EQ((std::vector<std::string>{"Encrypt"}),
            CellNames(loaded->GetSecurityTab()->GetRule(0)->GetCell(NXRULE_ACTION)));
  // The list must let go of the object before it is deleted, or the store would be left with a
  // dangling pointer. The loaded rule does not depend on it, since its cell keeps an element of
  // its own for the unresolved name.
  store.GetActions().RemoveTail();
  delete menu;
}

// The source is given a value other than the default for everything a rule can carry, so each
// check shows clearly whether that part was copied or left as in a new rule.
TEST_F(RuleStoreTest, CopyFromTakesCellsCommentAndBlockButNotIdentity) {
  auto base = Load("(policy :rule " +
                   RuleText("(: (web) : (ghost) :op (\"not in\"))", " :id (5) :disabled (true) :comments (c)"
                                                                     " :rule_block_number (4) :rule_wiznum (3)") +
                   ")");
  CNxRuleGeneral *source = base->GetSecurityTab()->GetRule(0);
  // These flags are set so that the 0 expected of the copy means "not copied" and not merely
  // "never set".
  source->SetFlags(NXRULE_GLOBAL_BEFORE | NXRULE_PSEUDO);
  CNxRule copy;
  copy.CopyFrom(source);
  EXPECT_EQ((std::vector<std::string>{"web", "ghost"}), CellNames(copy.GetCell(NXRULE_SRC)));
  EXPECT_NE(source->GetCell(NXRULE_SRC)->GetAt(1), copy.GetCell(NXRULE_SRC)->GetAt(1))
      << "an owned element is copied, not shared";
  EXPECT_EQ(Net("web"), copy.GetCell(NXRULE_SRC)->GetAt(0)) << "a store object is shared";
  EXPECT_TRUE(copy.GetCell(NXRULE_SRC)->IsNegate());
  EXPECT_EQ("c", std::string(copy.GetComment()));
  EXPECT_EQ(4, copy.GetBlockNumber());
  // From here on the copy has the values of a new rule: no id, no flags, enabled, and -1 for no
  // wizard number. Sharing the id would make a mask that hides one rule hide the other too.
  EXPECT_EQ(0, copy.GetRuleId());
  EXPECT_EQ(0u, copy.GetFlags());
  EXPECT_FALSE(copy.IsDisabled());
  EXPECT_EQ(-1, copy.GetWizardNumber());
  base.reset();  // the copy's elements outlive the source
  NxSet *written = nxset_addref(copy.SaveToSet());
  // Saving reads the name of the ghost element. It would touch freed memory if the copy had only
  // taken over the source's pointer.
  EXPECT_EQ((std::vector<std::string>{"web", "ghost"}), Elements(written->Find(NxAtom("src"))));
  nxset_release(written);
}

TEST_F(RuleStoreTest, RemoveObjectLeavesActionAndTrackAlone) {
  auto base = Load("(policy :rule " + RuleText("(: (web) : (web) : (lan))") + ")");
  CNxRuleGeneral *rule = base->GetSecurityTab()->GetRule(0);
  CNxObject *accept = store.GetCategory(NXCAT_ACTIONS)->Lookup("accept");
  CNxObject *shortTrack = store.GetCategory(NXCAT_TRACKS)->Lookup("Short");
  // Each call must return 0. Menu objects are not taken out of the rules, so the action and track
  // cells keep their single element.
  EXPECT_EQ(0, base->RemoveObject(accept) + base->RemoveObject(shortTrack));
  EXPECT_EQ(1, rule->GetCell(NXRULE_ACTION)->GetCount());
  EXPECT_EQ(1, rule->GetCell(NXRULE_TRACK)->GetCount());
  // The result is 1 although the cell held web twice, so it is no count of the elements removed.
  // Both are gone afterwards.
  EXPECT_EQ(1, base->RemoveObject(Net("web")));
  EXPECT_EQ((std::vector<std::string>{"lan"}), CellNames(rule->GetCell(NXRULE_SRC)));
}

// Removal looks only at objects named directly in a cell. web is a member of servers, and the
// group stays when its member is removed. FindObjectUse is different: it does find web through the
// group.
TEST_F(RuleStoreTest, RemovingAGroupMemberKeepsTheGroupInTheCell) {
  auto base = Load("(policy :rule " + RuleText("(: (servers) : (lan))") + ")");
  CNxRuleGeneral *rule = base->GetSecurityTab()->GetRule(0);
  ASSERT_EQ((std::vector<std::string>{"servers", "lan"}), CellNames(rule->GetCell(NXRULE_SRC)));
  EXPECT_EQ(0, base->RemoveObject(Net("web")));
  EXPECT_EQ((std::vector<std::string>{"servers", "lan"}), CellNames(rule->GetCell(NXRULE_SRC)));
  EXPECT_EQ(1, base->RemoveObject(Net("servers")));
  EXPECT_EQ((std::vector<std::string>{"lan"}), CellNames(rule->GetCell(NXRULE_SRC)));
}

}  // namespace

TEST(RuleRowLayouts, ANewLayoutIsFreshWhetherTheRuleHadOneOrNot) {
  // A rule that was laid out and painted gets the layout a rule without one
  // gets: every entry cleared, then marked changed.
  CNxRule fresh, used;
  fresh.CreateRowLayout();
  used.CreateRowLayout();
  RuleRowLayout *layout = used.GetRowLayout();
  ASSERT_NE(layout, nullptr);
  // Distinct values that are not zero, such as 103 in entry 3, make any entry that survives the
  // second CreateRowLayout show up with its index.
  for (int i = 0; i < RuleRowLayout::kCount; ++i) layout->entry[i] = 100 + i;
  used.CreateRowLayout();
  // The layout is fetched again, since the second call may have replaced the one that the older
  // pointer refers to.
  ASSERT_NE(used.GetRowLayout(), nullptr);
  for (int i = 0; i < RuleRowLayout::kCount; ++i)
    EXPECT_EQ(used.GetRowLayout()->entry[i], fresh.GetRowLayout()->entry[i]) << "entry " << i;
  EXPECT_EQ(used.GetRowLayout()->entry[RuleRowLayout::kNeedsLayout], 1);
  EXPECT_EQ(used.GetRowLayout()->entry[RuleRowLayout::kMeasured], 0);
}

namespace {

// The numbers a rule writes (its block number and its id) read as "%d"
// prints them, at the ends of their ranges too, and read back the same.
TEST_F(RuleStoreTest, BlockNumbersAndIdsAreWrittenAsDecimals) {
  // The block number is an int and the id a 16-bit WORD, so the cases include the ends of both
  // ranges. The smallest int is written as -2147483647 - 1 because 2147483648 does not fit an int.
  const struct {
    int block;
    WORD id;
  } cases[] = {{0, 1}, {-1, 9}, {10, 10}, {-2147483647 - 1, 65535}, {2147483647, 4096}, {7, 0}, {1, 100}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.block);
    CNxRule rule;
    rule.SetBlockNumber(c.block);
    rule.SetRuleId(c.id);
    NxSet *set = nxset_addref(rule.SaveToSet());
    // Sixteen characters are enough: the longest text, -2147483648, needs eleven and the closing
    // zero.
    char block[16], id[16];
    snprintf(block, sizeof block, "%d", c.block);
    // A WORD is widened to int when passed here, so 65535 prints as 65535 and not as -1.
    snprintf(id, sizeof id, "%d", c.id);
    if (c.block == 1)
      EXPECT_FALSE(HasAttr(set, "rule_block_number")) << "the default is not written";
    else
      EXPECT_STREQ(block, GetAttrString(set, "rule_block_number"));
    if (c.id == 0)
      EXPECT_FALSE(HasAttr(set, "id"));
    else
      EXPECT_STREQ(id, GetAttrString(set, "id"));
    CNxRule read;
    ASSERT_EQ(1, read.LoadFromSet(0, set, 1));
    // For a block of 1 or an id of 0 there is no entry to read, so these checks also show that the
    // reader falls back to the very values the writer leaves out.
    EXPECT_EQ(c.block, read.GetBlockNumber());
    EXPECT_EQ(c.id, read.GetRuleId());
    nxset_release(set);
  }
}

}  // namespace
