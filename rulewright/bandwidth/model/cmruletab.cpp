/*
 * Holds the compression rules of a policy as an owned list in display order and converts that list
 * to and from its set. Edits change the list and then renumber it, so display numbers stay in step
 * with the rows. Loading settles the shared defaults first, then reads the rules and their ids,
 * then the masks and queries, which refer to those ids. Saving writes copies of the defaults and a
 * fresh "rnode".
 */
#include "bandwidth/model/cmruletab.h"

#include <cerrno>
#include <cstdlib>
#include <unordered_set>

#include "bandwidth/model/cmdefaults.h"
#include "bandwidth/model/cmrule.h"
#include "common/nxbaseobj.h"
#include "nxset/nxset.h"

namespace {

const NxAtom &RnodeKey() {
  static const NxAtom key("rnode");
  return key;
}
const NxAtom &RuleKey() {
  static const NxAtom key("rule");
  return key;
}

// The "objid" a rule was saved with, 0 when there is no whole number from 1
// to 65535.
WORD StoredId(NxSet *ruleSet) {
  NxSet *props = ruleSet ? ruleSet->Find(NxAtom("props")) : nullptr;
  const char *text = GetAttrString(props, "objid");
  // strtoul itself accepts leading blanks and a sign, so the first character has to be a digit.
  // "12" gives 12, while "-1", "12a" and "65536" give 0.
  if (*text < '0' || *text > '9') return 0;
  errno = 0;
  char *end = nullptr;
  unsigned long value = strtoul(text, &end, 10);
  return !errno && !*end && value <= 0xFFFF ? WORD(value) : 0;
}

}  // namespace

CCMRuleTab::~CCMRuleTab() = default;

CCMRule *CCMRuleTab::GetCMRule(int row) const {
  // The cast holds because InsertNewRule and LoadFromSet put only CCMRule objects into the list.
  return (row >= 0 && row < int(m_rules.size())) ? static_cast<CCMRule *>(m_rules[size_t(row)]) : nullptr;
}

int CCMRuleTab::HoldsInterfaceTarget(CInterfaceTargetObj *target) {
  for (CNxRuleGeneral *rule : m_rules)
    if (rule->HoldsInterfaceTarget(target)) return 1;
  return 0;
}

int CCMRuleTab::GetRuleCount() { return int(m_rules.size()); }
void CCMRuleTab::AppendNewRule() {}
CNxRuleGeneral *CCMRuleTab::GetRule(int row) { return GetCMRule(row); }

int CCMRuleTab::InsertNewRule(int position) {
  CCMRule *rule = new CCMRule;
  rule->SetDefaults();
  int count = int(m_rules.size());
  // Positions outside the list are clamped: with 3 rules, -1 inserts at row 0 and 9 at row 3. The
  // row really used is returned.
  if (position < 0) position = 0;
  if (position > count) position = count;
  m_rules.insert(m_rules.begin() + position, rule);
  NumberRulesFromOne();
  return position;
}

void CCMRuleTab::DeleteRule(int row) {
  if (row < 0 || row >= int(m_rules.size())) return;
  delete Detach(row);
  NumberRulesFromOne();
}

int CCMRuleTab::FindRuleByWizardNumber(int) { return -1; }

int CCMRuleTab::InsertRuleCopy(int position, CNxRuleGeneral *rule) {
  auto *source = dynamic_cast<CCMRule *>(rule);
  if (!source) return -1;
  int row = InsertNewRule(position);
  // The new rule already has its own id and the default settings; CopyFrom then lays the source's
  // content over them.
  GetCMRule(row)->CopyFrom(source);
  return row;
}

void CCMRuleTab::CopyRule(int row, CNxRuleGeneral *&slot) {
  CCMRule *source = GetCMRule(row);
  // An invalid row leaves slot alone. Otherwise the copy is finished before the old rule is
  // deleted, and slot owns the new one.
  if (!source) return;
  CCMRule *copy = new CCMRule;
  copy->CopyFrom(source);
  delete slot;
  slot = copy;
}

int CCMRuleTab::LoadFromSet(NxSet *set, int) {
  // Defaults already in place win over the "preferences" of this set; a copy is taken so that the
  // two do not share a set.
  if (!GetCompressionDefaults()) {
    NxSet *preferences = set ? set->Find(NxAtom("preferences")) : nullptr;
    if (preferences) ReplaceCompressionDefaults(nxset_copy(preferences, -1));
  }
  SyncCompressionDefaults();

  NxSet *rnode = set ? set->Find(RnodeKey()) : nullptr;
  int index = 0;
  std::unordered_set<WORD> used;
  WORD highest = 0;
  for (int i = 0; rnode && i < rnode->Count(); ++i) {
    if (!(rnode->KeyAt(i) == RuleKey())) continue;
    CCMRule *rule = new CCMRule;
    m_rules.push_back(rule);
    NxSet *ruleSet = rnode->ValueAt(i);
    // index counts rules only, so other entries of "rnode", such as the masks, do not shift the
    // row passed on.
    rule->LoadFromSet(index++, ruleSet, 1);
    // The named masks name rules by these ids: a rule keeps the one it was
    // saved with, unless another rule of the tab took it first.
    WORD id = StoredId(ruleSet);
    // Stored ids 5, 5 and 7 give the first and third rule 5 and 7; the second keeps the id it
    // already had, and highest ends at 7.
    if (id && used.insert(id).second) {
      rule->SetRuleId(id);
      if (id > highest) highest = id;
    } else {
      used.insert(rule->GetRuleId());
    }
  }
  // Rules made from now on take ids none of these rules has.
  CCMRule::MoveNextRuleIdPast(highest);

  // The masks and queries as this editor writes them, inside "rnode"; a
  // set written in the older form has them beside it.
  static const NxAtom masksKey("masks"), queriesKey("queries"), oldMasksKey("masks_adtr"),
      oldQueriesKey("queries_adtr");
  NxSet *masks = rnode ? rnode->Find(masksKey) : nullptr;
  if (!masks && set) masks = set->Find(oldMasksKey);
  NxSet *queries = rnode ? rnode->Find(queriesKey) : nullptr;
  if (!queries && set) queries = set->Find(oldQueriesKey);
  m_mask.Clear();
  m_namedMasks.SetMasks(masks);
  SetQueries(queries ? nxset_copy(queries, -1) : nullptr);

  ResetRuleLayouts();
  NumberRulesFromOne();
  return 1;
}

void CCMRuleTab::SaveToSet(NxSet *set, int) {
  if (!set) return;
  if (NxSet *defaults = GetCompressionDefaults()) {
    // Synchronised before the copy is made, so that the saved "preferences" agree with the current
    // settings.
    SyncCompressionDefaults();
    set->Set(NxAtom("preferences"), nxset_copy(defaults, -1));
  }
  NxSet *rnode = new NxSet(NxAtom(""));
  set->Add(RnodeKey(), rnode);
  // All rules go under the same key, so their order within "rnode" is what preserves the row
  // order.
  for (CNxRuleGeneral *rule : m_rules) rnode->Add(RuleKey(), rule->SaveToSet());
  WriteMasksAndQueries(rnode, "masks", "queries");
}

int CCMRuleTab::GetEditRestriction(int, int) { return 0; }
