// Tabs: edit restrictions, implied pseudo-rules, numbering, masks, where-used
// scans and the clipboards.
#include "tests/rulewright/support/rulefixture.h"

namespace {

// Builds the text of a policy with n equal rules whose source is web. The extra keys go into each
// of them, so an :id given here would be the same in all rules.
std::string Rules(int n, const char *extra = "") {
  std::string text = "(policy";
  for (int i = 0; i < n; ++i) text += " :rule " + RuleText("(: (web))", extra);
  return text + ")";
}

// Collects the flag words in row order, so that one comparison checks both the number of rules and
// the marks on each row.
std::vector<DWORD> FlagWords(CRuleBaseTab *tab) {
  std::vector<DWORD> words;
  for (int i = 0; i < tab->GetRuleCount(); ++i) words.push_back(tab->GetRule(i)->GetFlags());
  return words;
}

// GetEditRestriction returns 0 if an operation is allowed on a row and otherwise a number that
// tells why not. The table pins that number for a flag word and an operation; the checks after it
// cover rows refused because of a neighbour.
TEST_F(RuleStoreTest, EditRestrictionsOfTheSecurityTab) {
  struct Case {
    DWORD flags;
    int operation;
    int expected;
  };
  // Row 1 of three rules carries the flag word; its neighbours have none.
  const Case cases[] = {
      {0x2, NXEDIT_CLICK, 0},           {0x2, NXEDIT_DOUBLE_CLICK, 61658}, {0x2, NXEDIT_COMMENT, 61658},
      {0x2, NXEDIT_INSTALL_TARGET, 61658}, {0x2, NXEDIT_CONTEXT_MENU, 61658}, {0x2, NXEDIT_HIDE, 0},
      {0x0, NXEDIT_DOUBLE_CLICK, 0},    {0x20, NXEDIT_PASTE_BELOW, 61663}, {0x10, NXEDIT_PASTE_ABOVE, 61662},
      {0x10, NXEDIT_PASTE_BELOW, 0},    {0x20, NXEDIT_PASTE_ABOVE, 0},     {0x5, NXEDIT_DELETE, 61659},
      {0x4, NXEDIT_DELETE, 61660},      {0x1, NXEDIT_DELETE, 0},           {0x8, NXEDIT_COPY, 61661},
      {0x0, NXEDIT_COPY, 0},            {0x400, NXEDIT_DISABLE, 61860},    {0x424, NXEDIT_DELETE, 61660},
      {0x6f, NXEDIT_HIDE, 0},           {0x6f, NXEDIT_DISABLE, 0},
  };
  // A new base for each case, so that no flag word set earlier can influence the next answer.
  for (const Case &c : cases) {
    auto base = Load(Rules(3));
    CNxRuleTab *tab = base->GetSecurityTab();
    tab->GetRule(1)->SetFlags(c.flags);
    // Bits act together. Deleting is refused with 61660 for 0x4 but with 61659 for 0x5, while 0x1
    // alone allows it; 0x424 gives the same answer as 0x4. Hiding is allowed even with 0x6f.
    EXPECT_EQ(c.expected, tab->GetEditRestriction(c.operation, 1)) << std::hex << c.flags << " op " << c.operation;
  }
  // Neighbours: pasting below a rule whose lower neighbour is "before", and
  // above one whose upper neighbour is "after".
  auto base = Load(Rules(3));
  CNxRuleTab *tab = base->GetSecurityTab();
  tab->GetRule(1)->SetFlags(NXRULE_BEFORE);
  // Row 0 itself has no flags. The refusal comes from row 1, in front of which the pasted rule
  // would land.
  EXPECT_EQ(61662, tab->GetEditRestriction(NXEDIT_PASTE_BELOW, 0));
  tab->GetRule(1)->SetFlags(NXRULE_AFTER);
  // Row 1 now has only the "after" flag, since SetFlags replaces the whole word. Pasting above row
  // 2 would put a rule behind row 1.
  EXPECT_EQ(61663, tab->GetEditRestriction(NXEDIT_PASTE_ABOVE, 2));
  // Top and bottom look at the first and last rule only.
  tab->GetRule(0)->SetFlags(NXRULE_BEFORE);
  tab->GetRule(2)->SetFlags(NXRULE_AFTER);
  // Row 99 does not exist in a tab of three. The operation must find its own row and ignore the
  // one passed in.
  EXPECT_EQ(61656, tab->GetEditRestriction(NXEDIT_PASTE_TOP, 99));
  EXPECT_EQ(61657, tab->GetEditRestriction(NXEDIT_PASTE_BOTTOM, 99));
  tab->GetRule(0)->SetFlags(0);
  // The last rule still has its flag, so pasting at the top depends on the first rule alone.
  EXPECT_EQ(0, tab->GetEditRestriction(NXEDIT_PASTE_TOP, 99));
  // An empty tab allows everything.
  CNxRuleBase empty("e");
  // There is no row 0 here, so the answer has to be given before any rule is looked up.
  EXPECT_EQ(0, empty.GetSecurityTab()->GetEditRestriction(NXEDIT_DELETE, 0));
}

// The text gives rows 0 and 1 as global before, row 2 as the policy's own and row 3 as global
// after. Only the own rules may be edited, and new ones may go only between the two global groups.
TEST_F(RuleStoreTest, GlobalRulesAndPlaceHolderRefuseEditsWithTheirExceptions) {
  std::string text = "(policy :rule " + RuleText("(: (gw))", " :level (1) :global_before (true)") + " :rule " +
                     RuleText("(: (gw))", " :level (1) :global_before (true)") + " :rule " + RuleText() +
                     " :rule " + RuleText("(: (gw))", " :level (1) :global_after (true)") + ")";
  auto base = Load(text);
  CNxRuleTab *tab = base->GetSecurityTab();
  // Three rules have level 1, but the value is 1: it records that global rules were loaded and
  // does not count them.
  EXPECT_EQ(1, host.m_globalRulesLoaded);
  EXPECT_FALSE(CanRunRuleBaseWizard());
  // The rows open for inserting start at 2, behind the last global-before rule, and end at 3, the
  // row of the first global-after rule. A rule may be inserted at either position.
  EXPECT_EQ(2, tab->GetInsertBegin());
  EXPECT_EQ(3, tab->GetInsertEnd());
  EXPECT_EQ(6183, tab->GetEditRestriction(NXEDIT_DOUBLE_CLICK, 0));
  EXPECT_EQ(6183, tab->GetEditRestriction(NXEDIT_PASTE_BELOW, 0));
  // Pasting below row 1 inserts at row 2, the start of the open range, so this global rule allows
  // it. Below row 0 the new rule would land inside the global group.
  EXPECT_EQ(0, tab->GetEditRestriction(NXEDIT_PASTE_BELOW, 1)) << "below the last global-before rule";
  EXPECT_EQ(6183, tab->GetEditRestriction(NXEDIT_PASTE_ABOVE, 1));
  EXPECT_EQ(0, tab->GetEditRestriction(NXEDIT_PASTE_ABOVE, 3)) << "above the first global-after rule";
  EXPECT_EQ(6183, tab->GetEditRestriction(NXEDIT_DELETE, 3));
  EXPECT_EQ(0, tab->GetEditRestriction(NXEDIT_DELETE, 2));
  // Top and bottom mean the ends of the open range and not of the tab. The first call inserts at
  // row 2, which moves the global-after rule to row 4, and the second call inserts there.
  EXPECT_EQ(2, base->AddNewRuleAtTop(0));
  EXPECT_EQ(4, base->AddNewRuleAtBottom(0));

  // In global-policy mode those rules are the policy's own.
  host.m_globalMode = 1;
  EXPECT_EQ(0, tab->GetEditRestriction(NXEDIT_DOUBLE_CLICK, 0));
  // Row 2 is now the rule added at the top above. As place holder it allows a click, while the
  // operation with the next number is refused.
  tab->GetRule(2)->SetPlaceHolder(1);
  EXPECT_EQ(61835, tab->GetEditRestriction(NXEDIT_CLICK + 1, 2));
  EXPECT_EQ(0, tab->GetEditRestriction(NXEDIT_CLICK, 2));
}

TEST_F(RuleStoreTest, EditRestrictionsOfAutomaticAddressTranslationRules) {
  CNxRuleBase base("b");
  CNxRuleAdTrTab *tab = base.GetAdTrTab();
  // Inserting at the row equal to the current count appends, so this gives rows 0 to 3.
  for (int i = 0; i < 4; ++i) tab->InsertNewRule(i);
  // SetAutomatic is reached through CNxRuleAdTr, while GetRule returns the general type. The cast
  // relies on this tab holding rules of that type only. Rows 1 and 2 form an automatic block with
  // a manual rule on each side.
  static_cast<CNxRuleAdTr *>(tab->GetRule(1))->SetAutomatic(1);
  static_cast<CNxRuleAdTr *>(tab->GetRule(2))->SetAutomatic(1);
  // Indexed by operation number, for row 1, which has a manual rule above it and an automatic one
  // below. Renumbering the operations means reordering this table.
  const int expected[13] = {0, 0, 140, 140, 140, 200, 141, 0, 0, 0, 140, 140, 0};
  for (int op = 0; op <= 12; ++op) EXPECT_EQ(expected[op], tab->GetEditRestriction(op, 1)) << "op " << op;
  // A paste is refused only where it would split the automatic block. Below row 2 comes the manual
  // row 3, so it is allowed; above row 2 lies automatic row 1, so the next check expects 141.
  EXPECT_EQ(0, tab->GetEditRestriction(NXEDIT_PASTE_BELOW, 2)) << "the next rule is not automatic";
  EXPECT_EQ(141, tab->GetEditRestriction(NXEDIT_PASTE_ABOVE, 2));
  EXPECT_EQ(0, tab->GetEditRestriction(NXEDIT_DELETE, 0));
}

// Block numbers tell on which side of the automatic rules a manual rule belongs: 0 above, 1 below.
// An inserted rule must get the one that fits its row.
TEST_F(RuleStoreTest, AddressTranslationBlockNumbersAroundAutomaticRules) {
  CNxRuleBase base("b");
  CNxRuleAdTrTab *tab = base.GetAdTrTab();
  tab->InsertNewRule(0);
  tab->InsertNewRule(1);
  // Both rules are put into block 1 by hand, with the automatic one first, so that the start does
  // not depend on what InsertNewRule chose.
  tab->GetRule(0)->SetBlockNumber(1);
  static_cast<CNxRuleAdTr *>(tab->GetRule(0))->SetAutomatic(1);
  tab->GetRule(1)->SetBlockNumber(1);
  // Above the automatic rule: block 0; below all of them: block 1.
  EXPECT_EQ(0, tab->InsertNewRule(0));
  EXPECT_EQ(0, tab->GetRule(0)->GetBlockNumber());
  EXPECT_EQ(3, tab->InsertNewRule(3));
  EXPECT_EQ(1, tab->GetRule(3)->GetBlockNumber());
  // The rule inserted at row 0 has pushed the automatic rule to row 1, and the insert point has
  // moved with it.
  EXPECT_EQ(1, tab->GetAutomaticInsertPoint());
  // New translated cells are static; the display numbers run from 1.
  EXPECT_EQ(NX_ADTR_STATIC, tab->GetRule(3)->GetCell(NXADTR_DST_TRANSLATED)->GetMethod());
  // Row 3 shows 4, so the automatic rule takes up a number like the others, unlike a rule flagged
  // as unnumbered.
  EXPECT_EQ(4, tab->GetRule(3)->GetDisplayNumber());
  // Automatic rules are never written.
  NxSet *set = Saved(base);
  int written = 0;
  // Adds 1 for each entry whose key is rule_adtr, so other entries of the set do not matter. Three
  // of the tab's four rules must be found.
  for (int i = 0; i < set->Count(); ++i) written += set->KeyAt(i) == NxAtom("rule_adtr");
  EXPECT_EQ(3, written);
  Release(set);
}

TEST_F(RuleStoreTest, NumberingCountsBeforeRulesAndSkipsUnnumbered) {
  // The count of 3 stands for rules numbered ahead of this tab, so its first numbered rule is 4.
  std::string text = "(policy :number_of_before_rules (3) :rule " + RuleText() + " :rule " + RuleText() +
                     " :rule " + RuleText() + ")";
  auto base = Load(text);
  CNxRuleTab *tab = base->GetSecurityTab();
  tab->GetRule(0)->SetFlags(NXRULE_UNNUMBERED);
  // The flag was changed directly on the rule, so the numbers are worked out again before they are
  // checked. Row 0 gets -1 and uses up no number, which leaves 4 and 5 for the others.
  tab->NumberRules();
  EXPECT_EQ(-1, tab->GetRule(0)->GetDisplayNumber());
  EXPECT_EQ(4, tab->GetRule(1)->GetDisplayNumber());
  EXPECT_EQ(5, tab->GetRule(2)->GetDisplayNumber());
  // Shows that the save does write the rules, without which the missing key in the next check
  // would prove nothing.
  EXPECT_NE(std::string::npos, Save(*base).find("rule")) ;
  EXPECT_EQ(std::string::npos, Save(*base).find("number_of_before_rules")) << "never written";
  // New rules get the setup's defaults and a fresh number.
  EXPECT_EQ(1, tab->InsertNewRule(1));
  CNxRuleGeneral *added = tab->GetRule(1);
  EXPECT_EQ((std::vector<std::string>{"accept"}), CellNames(added->GetCell(NXRULE_ACTION)));
  EXPECT_EQ((std::vector<std::string>{"Short"}), CellNames(added->GetCell(NXRULE_TRACK)));
  EXPECT_EQ((std::vector<std::string>{"Gateways"}), CellNames(added->GetCell(NXRULE_INSTALL)));
  EXPECT_EQ(4, added->GetDisplayNumber());
  EXPECT_EQ(6, tab->GetRule(3)->GetDisplayNumber());
  // A negative row is brought up to 0 and not refused.
  EXPECT_EQ(0, tab->InsertNewRule(-5));
}

// The three rules have the ids 1, 3 and none, so 2 is the first gap. The search covers 1 up to the
// number of rules, and 0 means that nothing is free in that range.
TEST_F(RuleStoreTest, NewRuleIdTakesTheSmallestFreeId) {
  auto base = Load("(policy :rule " + RuleText("(: (web))", " :id (1)") + " :rule " +
                   RuleText("(: (web))", " :id (3)") + " :rule " + RuleText() + ")");
  CNxRuleTab *tab = base->GetSecurityTab();
  EXPECT_EQ(2, tab->NewRuleId());
  // Masks store ids, so hiding a rule that has none must give it one first. The third rule gets
  // the free 2.
  tab->SetRuleHidden(2, 1);
  EXPECT_EQ(2, tab->GetRule(2)->GetRuleId());
  EXPECT_TRUE(tab->IsRuleHidden(2));
  EXPECT_EQ(0, tab->NewRuleId()) << "every id of 1..count is taken";
}

// Showing the implied rules inserts pseudo-rules from the setup around the user's rules and marks
// some of those; hiding must undo both. The global marks and the disabled last rule check that the
// user's own state comes through.
TEST_F(RuleStoreTest, ImpliedRulesShowAndHide) {
  auto base = Load(Rules(3));
  CNxRuleTab *tab = base->GetSecurityTab();
  tab->GetRule(0)->SetFlags(NXRULE_GLOBAL_BEFORE);
  tab->GetRule(2)->SetDisabled(1);
  tab->GetRule(2)->SetFlags(NXRULE_GLOBAL_AFTER);
  // Showing the rules raises one box, about an entry in the setup whose order is not known. That
  // entry is passed over and the rest is still shown.
  boxes.Answer(IDOK);
  EXPECT_EQ(1, tab->ShowImpliedRules(1));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Unknown property order.", boxes.Shown()[0].text);
  // first: fw1enable, nameservers; before last: rip above the last enabled
  // rule (row 1 of the three); last: dns.
  ASSERT_EQ(7, tab->GetRuleCount());
  // Rows 2, 4 and 5 are the user's rules. Row 2 keeps its 0x100. Row 4, the last enabled rule,
  // gains 0x424, and row 5 below it gains the same on top of its 0x200, which makes 0x624. The
  // other four rows are pseudo-rules.
  EXPECT_EQ((std::vector<DWORD>{0x5f, 0x5f, 0x100, 0x6f, 0x424, 0x624, 0x6f}), FlagWords(tab));
  EXPECT_EQ(2, tab->GetFirstImpliedCount());
  EXPECT_EQ(1, tab->GetBeforeLastImpliedCount());
  EXPECT_EQ(1, tab->GetLastImpliedCount());
  CNxRuleGeneral *fw = tab->GetRule(0);
  EXPECT_EQ("Enable FW control", std::string(fw->GetComment()));
  // The help number travels in the row layout, so a pseudo-rule must have a layout as soon as it
  // is inserted.
  EXPECT_EQ(0x9a01, fw->GetRowLayout()->entry[RuleRowLayout::kHelpContext]);
  EXPECT_EQ("FW Host", std::string(fw->GetCell(NXRULE_SRC)->GetDisplayText()));
  // The cell holds the store's pseudo object, which is compared by address only. What the user
  // sees comes from the display text checked above.
  EXPECT_EQ(reinterpret_cast<CNxObject *>(store.GetPseudoObject()), fw->GetCell(NXRULE_SRC)->GetAt(0));
  EXPECT_EQ(Service("http"), fw->GetCell(NXRULE_SERVICES)->GetAt(0));
  EXPECT_EQ((std::vector<std::string>{"accept"}), CellNames(fw->GetCell(NXRULE_ACTION)));
  EXPECT_EQ((std::vector<std::string>{"Gateways"}), CellNames(fw->GetCell(NXRULE_INSTALL)));
  EXPECT_EQ(0, fw->GetCell(NXRULE_TIME)->GetCount());
  CNxRuleGeneral *rip = tab->GetRule(3);
  EXPECT_EQ("RIP", std::string(rip->GetComment()));
  EXPECT_EQ("rip", std::string(rip->GetCell(NXRULE_SERVICES)->GetDisplayText())) << "unknown service shown by text";
  EXPECT_EQ("???", std::string(tab->GetRule(1)->GetComment()));
  EXPECT_EQ(0x9900, tab->GetRule(1)->GetRowLayout()->entry[RuleRowLayout::kHelpContext]);
  // Pseudo-rules are unnumbered; the others keep their sequence.
  EXPECT_EQ(-1, tab->GetRule(0)->GetDisplayNumber());
  EXPECT_EQ(1, tab->GetRule(2)->GetDisplayNumber());
  EXPECT_EQ(2, tab->GetRule(4)->GetDisplayNumber());

  // The pseudo-rule's 0x5f contains both 0x1 and 0x4 and so gives the same refusal as 0x5 in the
  // table of EditRestrictionsOfTheSecurityTab.
  EXPECT_EQ(61659, tab->GetEditRestriction(NXEDIT_DELETE, 0));
  EXPECT_EQ(61660, tab->GetEditRestriction(NXEDIT_DELETE, 4)) << "the last enabled rule";
  EXPECT_EQ(61663, tab->GetEditRestriction(NXEDIT_PASTE_BELOW, 3)) << "below a before-last rule";
  EXPECT_EQ(61860, tab->GetEditRestriction(NXEDIT_DISABLE, 5));

  // Saved without the implied rules; the query body has them.
  NxSet *plain = nxset_addref(new NxSet(NxAtom("p")));
  // The second argument decides whether the pseudo-rules are written: 0 gives the user's three
  // rules, 1 gives all seven.
  tab->SaveToSet(plain, 0);
  NxSet *withImplied = nxset_addref(new NxSet(NxAtom("p")));
  tab->SaveToSet(withImplied, 1);
  EXPECT_EQ(3, plain->Count());
  EXPECT_EQ(7, withImplied->Count());
  Release(plain);
  Release(withImplied);

  boxes.Clear();
  EXPECT_EQ(0, tab->ShowImpliedRules(1)) << "a second show changes nothing";
  EXPECT_EQ(7, tab->GetRuleCount());
  // A mode other than 0 or 1 is answered with 42, which sets it apart from "nothing changed" and
  // "done".
  EXPECT_EQ(42, tab->ShowImpliedRules(2));

  EXPECT_EQ(1, tab->ShowImpliedRules(0));
  // Hiding removes the four pseudo-rules and takes the 0x424 back: row 1 returns to 0, and 0x624
  // on the last row becomes 0x200 again.
  EXPECT_EQ((std::vector<DWORD>{0x100, 0, 0x200}), FlagWords(tab)) << "hiding keeps the global marks";
  EXPECT_EQ(0, tab->GetFirstImpliedCount());
  EXPECT_EQ((std::vector<int>{1, 2, 3}),
            (std::vector<int>{tab->GetRule(0)->GetDisplayNumber(), tab->GetRule(1)->GetDisplayNumber(),
                              tab->GetRule(2)->GetDisplayNumber()}));
}

TEST_F(RuleStoreTest, ImpliedRulesNeedPropToPseudoAndRules) {
  CNxRuleBase empty("e");
  EXPECT_EQ(0, empty.GetSecurityTab()->ShowImpliedRules(1)) << "no rules";
  auto base = Load(Rules(2));
  CNxRuleTab *tab = base->GetSecurityTab();
  EXPECT_TRUE(tab->CanShowImpliedRules(1));
  // With both rules disabled there is no enabled rule left, and showing is no longer offered,
  // whatever the mode.
  tab->GetRule(0)->SetDisabled(1);
  tab->GetRule(1)->SetDisabled(1);
  EXPECT_FALSE(tab->CanShowImpliedRules(1));
  EXPECT_FALSE(tab->CanShowImpliedRules(2));
  store.GetSetupSet()->Remove(NxAtom("prop2pseudo"));
  boxes.Answer(IDOK);
  EXPECT_EQ(0, tab->ShowImpliedRules(1));
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Can't find 'prop2pseudo' definitions in setup. Probably an old version.", boxes.Shown()[0].text);
  // A show that fails must leave nothing behind: no marks on the rules, and the mode still says
  // that the implied rules are hidden.
  EXPECT_EQ((std::vector<DWORD>{0, 0}), FlagWords(tab));
  EXPECT_EQ(0, tab->GetImpliedMode());
}

// Named masks refer to rules by id, and ids are used again. An id left in a mask after its rule is
// deleted would later hide an unrelated new rule.
TEST_F(RuleStoreTest, DeletingAHiddenRulePurgesItsIdFromEveryMask) {
  std::string text = "(policy :rule " + RuleText("(: (web))", " :id (1)") + " :rule " +
                     RuleText("(: (web))", " :id (2)") + " :masks (:a (: (1) : (2)) :b (: (2)))" +
                     " :rule_adtr (:src_adtr (: (lan)) :dst_adtr (: (Any)) :services_adtr (: (Any))"
                     " :src_adtr_translated (: (Any)) :dst_adtr_translated (: (Any))"
                     " :services_adtr_translated (: (Any)) :install (: (Gateways)) :id (1))"
                     " :masks_adtr (:c (: (1))))";
  auto base = Load(text);
  // A copy of the set shares the mask sets: the purge must not reach it.
  NxSet *before = Saved(*base);
  // Kept as text, because the set itself would change too if the purge altered a shared mask set.
  std::string beforeText = SetText(before);
  CNxRuleTab *tab = base->GetSecurityTab();
  // Makes the stored mask b the current one. It lists id 2, which is row 1. An unknown name gives
  // 0.
  ASSERT_EQ(1, tab->FetchNamedMask("b"));
  EXPECT_TRUE(tab->IsRuleHidden(1));
  EXPECT_EQ(0, tab->FetchNamedMask("nothing"));
  tab->DeleteRule(1);
  // The current mask loses the id as well, along with the stored ones.
  EXPECT_EQ(0, tab->GetMask().GetCount());
  NxSet *after = Saved(*base);
  NxSet *masks = after->Find(NxAtom("masks"));
  EXPECT_EQ((std::vector<std::string>{"1"}), Elements(masks->Find(NxAtom("a"))));
  // Mask b is now empty but still listed under its name. The purge takes out ids and does not
  // remove masks.
  EXPECT_EQ((std::vector<std::string>{}), Elements(masks->Find(NxAtom("b"))));
  EXPECT_EQ(beforeText, SetText(before));
  // The address-translation tab purges too: ids are given again.
  CNxRuleAdTrTab *adtr = base->GetAdTrTab();
  adtr->DeleteRule(0);
  NxSet *third = Saved(*base);
  EXPECT_EQ((std::vector<std::string>{}), Elements(third->Find(NxAtom("masks_adtr"))->Find(NxAtom("c"))));
  adtr->InsertNewRule(0);
  // The call is made for its side effect: the new rule has no id yet, and SetRuleHidden gives it
  // one even when the rule is to be shown. The id is 1 again, the one of the deleted rule.
  adtr->SetRuleHidden(0, 0);
  EXPECT_EQ(1, adtr->GetRule(0)->GetRuleId());
  ASSERT_EQ(1, adtr->FetchNamedMask("c"));
  EXPECT_FALSE(adtr->IsRuleHidden(0)) << "a new rule with a reused id is not hidden";
  Release(third);
  Release(after);
  Release(before);
}

// Covers when mask entries are written at all, how named masks are stored and removed, and which
// ids are accepted from a set.
TEST_F(RuleStoreTest, MasksAbsentWriteNothingAndStoredMasksList) {
  auto base = Load(Rules(2));
  NxSet *set = Saved(*base);
  EXPECT_EQ((std::vector<std::string>{"rule", "rule"}), Keys(set));
  Release(set);
  CNxRuleTab *tab = base->GetSecurityTab();
  tab->SetRuleHidden(0, 1);
  tab->StoreNamedMask("one");
  tab->ClearMask();
  // The current mask has just been cleared, so this stores an empty mask. It is a valid entry and
  // is listed like any other.
  tab->StoreNamedMask("none");
  tab->StoreNamedMask("one");  // replaced, not doubled
  tab->BeginMaskNames();
  std::vector<std::string> names;
  while (const char *n = tab->NextMaskName()) names.push_back(n);
  // "one" was stored twice but is listed once.
  EXPECT_EQ((std::vector<std::string>{"none", "one"}), names);
  tab->RemoveNamedMask("none");
  tab->RemoveNamedMask("one");
  set = Saved(*base);
  EXPECT_EQ((std::vector<std::string>{"rule", "rule"}), Keys(set)) << "an emptied collection writes nothing";
  Release(set);
  // Mask sets ignore ids whose low 16 bits are 0 and junk names.
  CNxRuleMask mask;
  NxSet *ids = nxset_addref(ParseSet("(:a (: (65536) : (65537) : (x) : (0) : (12)))"));
  mask.LoadFromSet(ids->Find(NxAtom("a")));
  // Ids are cut to 16 bits: 65536 becomes 0 and is ignored like the plain 0, 65537 becomes 1, and
  // x is no number. This leaves 1 and 12.
  EXPECT_EQ(2, mask.GetCount());
  EXPECT_TRUE(mask.IsHidden(1));
  EXPECT_TRUE(mask.IsHidden(12));
  Release(ids);
}

// The result is nested: an entry for the rule base, in it one for each tab with a match, and in
// that one for each rule found. Rules 1 to 3 use web alone, through the group servers and next to
// lan; rule 4 does not use it.
TEST_F(RuleStoreTest, WhereUsedResultShape) {
  std::string text = "(policy :rule " + RuleText("(: (web))") + " :rule " + RuleText("(: (servers))") +
                     " :rule " + RuleText("(: (lan) : (web))") + " :rule " + RuleText("(: (lan))") +
                     " :rule_adtr (:src_adtr (: (web)) :dst_adtr (: (Any)) :services_adtr (: (Any))"
                     " :src_adtr_translated (: (Any)) :dst_adtr_translated (: (Any))"
                     " :services_adtr_translated (: (Any)) :install (: (Gateways))))";
  auto base = Load(text);
  NxSet *result = nxset_addref(new NxSet(NxAtom("result")));
  EXPECT_TRUE(base->FindObjectUse(Net("web"), result));
  ASSERT_EQ((std::vector<std::string>{"rulebase"}), Keys(result));
  NxSet *rb = result->ValueAt(0);
  EXPECT_STREQ("policy", rb->Name().Text());
  ASSERT_EQ((std::vector<std::string>{"tab", "tab"}), Keys(rb));
  NxSet *security = rb->ValueAt(0);
  EXPECT_STREQ("Security Policy", security->Name().Text());
  EXPECT_STREQ("Address Translation", rb->ValueAt(1)->Name().Text());
  ASSERT_EQ(3, security->Count());
  struct Row {
    // The last column says whether the cell would become empty without the object. Only in rule 1
    // is web alone in its cell. In rule 2 the cell holds the group, and in rule 3 lan would
    // remain.
    const char *serial, *last;
  } rows[] = {{"1", "yes"}, {"2", "no"}, {"3", "no"}};
  for (int i = 0; i < 3; ++i) {
    NxSet *r = security->ValueAt(i);
    EXPECT_STREQ("rule", security->KeyAt(i).Text());
    EXPECT_STREQ(rows[i].serial, GetAttrString(r, "serial_number"));
    EXPECT_STREQ(rows[i].last, GetAttrString(r, "object_is_last_in_cell")) << "row " << rows[i].serial;
    EXPECT_STREQ("no", GetAttrString(r, "object_is_in_action_column"));
  }
  Release(result);
  // Only the tabs with a match; none at all without a match.
  result = nxset_addref(new NxSet(NxAtom("result")));
  EXPECT_TRUE(base->FindObjectUse(Net("lan"), result));
  // lan is used in the security tab only, so the tab without a match gets no entry.
  EXPECT_EQ(1, result->ValueAt(0)->Count());
  Release(result);
  result = nxset_addref(new NxSet(NxAtom("result")));
  EXPECT_FALSE(base->FindObjectUse(Net("gw"), result));
  // With no match anywhere the result is left untouched, without even an empty entry for the rule
  // base.
  EXPECT_EQ(0, result->Count());
  Release(result);
  // The result set is optional. With null the call only answers whether the object is used.
  EXPECT_TRUE(base->FindObjectUse(Net("mail"), nullptr));
  // Track cells are never searched.
  EXPECT_FALSE(base->FindObjectUse(store.GetCategory(NXCAT_TRACKS)->Lookup("Short"), nullptr));
  // Action cells are searched although RemoveObject leaves them alone, so a search can find uses
  // that a removal will not clear.
  EXPECT_TRUE(base->FindObjectUse(store.GetCategory(NXCAT_ACTIONS)->Lookup("accept"), nullptr));
}

// The clipboard belongs to the class and not to one rule base, with a slot for each tab. The
// host's active tab decides which slot is used.
TEST_F(RuleStoreTest, ClipboardCopiesAndPastesPerTab) {
  auto base = Load("(policy :rule " + RuleText("(: (web))", " :id (4) :disabled (true) :comments (x)") + ")");
  CNxRuleTab *tab = base->GetSecurityTab();
  tab->SetRuleHidden(0, 1);
  EXPECT_TRUE(base->IsClipboardEmpty());
  base->CopyRule(0);
  EXPECT_FALSE(base->IsClipboardEmpty());
  host.m_activeTab = 1;
  EXPECT_TRUE(base->IsClipboardEmpty()) << "each tab has its own slot";
  host.m_activeTab = 0;
  // The clipboard outlives the rule base it was copied from.
  base.reset();
  auto other = Load(Rules(1));
  // Returns the row of the pasted rule, here the one below row 0.
  EXPECT_EQ(1, other->PasteRuleAfter(0));
  CNxRuleGeneral *pasted = other->GetSecurityTab()->GetRule(1);
  EXPECT_EQ("x", std::string(pasted->GetComment()));
  EXPECT_FALSE(pasted->IsDisabled());
  // The original had id 4, was disabled and was hidden. The pasted rule has none of this, so it
  // cannot share a mask entry with its source.
  EXPECT_EQ(0, pasted->GetRuleId());
  EXPECT_FALSE(other->GetSecurityTab()->IsRuleHidden(1));
  // Pasting does not use up the clipboard: the same rule goes in a second time, now at row 0.
  EXPECT_EQ(0, other->PasteRuleAtTop());
  EXPECT_EQ(3, other->GetSecurityTab()->GetRuleCount());
  // Removing an object reaches the clipboard rule.
  other->RemoveObjectFromClipboard(Net("web"));
  // The clipboard rule points to store objects, so a removed object has to be taken out of it as
  // well, or a later paste would bring it back.
  EXPECT_EQ(0, CNxRuleBase::GetClipboardRule(0)->GetCell(NXRULE_SRC)->GetCount());
  host.m_activeTab = 1;
  // The slot of the second tab was never filled. The answer is -1, since 0 is a valid row.
  EXPECT_EQ(-1, other->PasteRule(0)) << "nothing to paste";
}

// A wizard rule is found by type and number together. The first request has the right number but
// another type and must remove nothing.
TEST_F(RuleStoreTest, RemoveWizardRuleByTypeAndNumber) {
  auto base = Load("(policy :rule " + RuleText("(: (web))", " :rule_wiznum (5)") + " :rule " + RuleText() + ")");
  NxSet *wrong = nxset_addref(ParseSet("(:rule_type (other) :rule_wiznum (5))"));
  EXPECT_EQ(0, base->RemoveWizardRule(wrong));
  NxSet *right = nxset_addref(ParseSet("(:rule_type (rule) :rule_wiznum (5))"));
  EXPECT_EQ(1, base->RemoveWizardRule(right));
  EXPECT_EQ(1, base->GetSecurityTab()->GetRuleCount());
  // The remaining rule has no wizard number, which shows that the matching rule was the one
  // removed.
  EXPECT_EQ(-1, base->GetSecurityTab()->GetRule(0)->GetWizardNumber());
  Release(wrong);
  Release(right);
}

}  // namespace
