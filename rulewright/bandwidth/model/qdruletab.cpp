/*
 * Keeps one level's rules in order and answers the tree-wide questions by recursing from the root
 * level through each rule's sub-rules. The scans pass a small lambda to one shared walker, which
 * also builds the path reported for a hit. Loading and saving recurse in the same way, nesting one
 * "rnode" set per level, with the bandwidth defaults beside the root's under "preferences".
 * Inserting and loading keep the Default rule last and renumber the level. Deleting first moves
 * the rule base's current level out of the doomed subtree, since the two share it.
 */
#include "bandwidth/model/qdruletab.h"

#include <algorithm>
#include <cstring>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"
#include "bandwidth/model/qddefaults.h"
#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"

namespace {

// Deeper levels than this are not read: the set reader's own depth bound
// never lets a file get near it.
constexpr int kMaxLevelDepth = 64;

// A function-local static is built on the first call, so the atom does not depend on the order in
// which globals are initialised.
const NxAtom &RnodeKey() {
  static const NxAtom key("rnode");
  return key;
}
const NxAtom &RuleKey() {
  static const NxAtom key("rule");
  return key;
}

// Every rule of level and the levels under it, each followed by its
// sub-rules; f(rule, path) with the path "\Top\...\Name".
template <class F> void Walk(const CQDRuleTab *level, const CString &above, F &f) {
  // Ends the recursion: a rule without sub-rules passes null here.
  if (!level) return;
  CQDRuleTab *walked = const_cast<CQDRuleTab *>(level);
  // The count is read once, so f may change a rule but must not add or remove rules of the level
  // being walked.
  int count = walked->GetRuleCount();
  for (int i = 0; i < count; ++i) {
    CQDRule *rule = walked->GetQDRule(i);
    CString path = above + "\\" + rule->GetName();
    f(rule, path);
    Walk(rule->GetSubRules(), path, f);
  }
}

void AddUse(NxSet *result, const CString &path, int last) {
  NxSet *entry = new NxSet(NxAtom(""));
  SetAttrString(entry, "serial_number", path);
  SetAttrString(entry, "object_is_last_in_cell", last ? "yes" : "no");
  // Fixed at "no" because the matches reported here come from the other cells: Contains looks at
  // cells 0, 1, 2, 5 and 6, and Action is cell 3.
  SetAttrString(entry, "object_is_in_action_column", "no");
  result->Add(RuleKey(), entry);
}

}  // namespace

CQDRuleTab::CQDRuleTab(CQDRuleBase *ruleBase, CQDRule *parent) : m_parent(parent), m_ruleBase(ruleBase) {}

CQDRuleTab::~CQDRuleTab() = default;

// A level with no rule base, as in a detached copy, is its own root; tree-wide operations then
// cover that level and the ones below it.
CQDRuleTab *CQDRuleTab::Root() {
  CQDRuleTab *root = m_ruleBase ? m_ruleBase->GetRootLevel() : nullptr;
  return root ? root : this;
}

CQDRule *CQDRuleTab::GetQDRule(int row) const {
  return (row >= 0 && row < int(m_rules.size())) ? static_cast<CQDRule *>(m_rules[size_t(row)]) : nullptr;
}

int CQDRuleTab::GetRuleCount() { return int(m_rules.size()); }
CNxRuleGeneral *CQDRuleTab::GetRule(int row) { return GetQDRule(row); }
void CQDRuleTab::AppendNewRule() {}

// Neither moves the Default rule to the end nor renumbers, so a caller building a level must
// append in the final order.
void CQDRuleTab::AppendRule(CQDRule *rule) {
  if (!rule) return;
  rule->SetLevel(this);
  m_rules.push_back(rule);
}

CQDRule *CQDRuleTab::AppendDefaultRule() {
  CQDRule *rule = new CQDRule(this, 1);
  rule->SetDefaults();
  rule->CreateRowLayout();
  m_rules.push_back(rule);
  return rule;
}

int CQDRuleTab::InsertNewRule(int position) {
  CQDRule *rule = new CQDRule(this, 0);
  rule->SetDefaults();
  int count = int(m_rules.size());
  if (position < 0) position = 0;
  if (position > count) position = count;
  // With two ordinary rules and a Default the count is 3: position 7 is clamped to 3, then lowered
  // to 2, just before the Default.
  if (count > 0 && position == count) position = count - 1;
  m_rules.insert(m_rules.begin() + position, rule);
  // A size of 1 means the level was empty before this insertion, so it still lacks its Default
  // rule.
  if (m_rules.size() == 1) AppendDefaultRule();
  NumberRulesFromOne();
  return position;
}

void CQDRuleTab::DeleteRule(int row) {
  if (row < 0 || row >= int(m_rules.size())) return;
  // The current level must never go with the rule that owns it.
  if (m_ruleBase) {
    CQDRule *deleted = GetQDRule(row);
    // Climbs from the current level through the owning rules to the root, whose parent is null, so
    // a current level several steps below the deleted rule is found too.
    for (CQDRuleTab *level = m_ruleBase->GetCurrentLevel(); level && level->m_parent;
         level = level->m_parent->GetLevel())
      if (level->m_parent == deleted) {
        m_ruleBase->SetCurrentLevel(this);
        break;
      }
  }
  delete Detach(row);
  NumberRulesFromOne();
}

int CQDRuleTab::FindRuleByWizardNumber(int n) {
  for (size_t i = 0; i < m_rules.size(); ++i)
    if (m_rules[i]->GetWizardNumber() == n) return int(i);
  return -1;
}

// Inserting a blank rule first settles the row and the Default rule; the contents are copied in
// afterwards. The source stays the caller's. Null or another kind of rule gives -1 and inserts
// nothing.
int CQDRuleTab::InsertRuleCopy(int position, CNxRuleGeneral *rule) {
  auto *source = dynamic_cast<CQDRule *>(rule);
  if (!source) return -1;
  int row = InsertNewRule(position);
  GetQDRule(row)->CopyFrom(source);
  return row;
}

// An invalid row leaves slot and its rule untouched. Otherwise the old rule is deleted and slot
// owns the copy.
void CQDRuleTab::CopyRule(int row, CNxRuleGeneral *&slot) {
  CQDRule *source = GetQDRule(row);
  if (!source) return;
  CQDRule *copy = new CQDRule(this, 0);
  copy->CopyFrom(source);
  delete slot;
  slot = copy;
}

void CQDRuleTab::LoadLevel(NxSet *set, int depth) {
  NxSet *rnode = set ? set->Find(RnodeKey()) : nullptr;
  // A missing or empty "rnode" leaves the level with no rules at all, not even a Default.
  if (!rnode || rnode->Count() == 0) return;
  int index = 0;
  for (int i = 0; i < rnode->Count(); ++i) {
    if (!(rnode->KeyAt(i) == RuleKey())) continue;
    NxSet *ruleSet = rnode->ValueAt(i);
    CQDRule *rule = new CQDRule(this, 0);
    // The index counts "rule" entries alone: for rule, other, rule the two rules get 0 and 1.
    rule->LoadFromSet(index++, ruleSet, 1);
    m_rules.push_back(rule);
    // The root is depth 0, so a rule at depth 62 may still open level 63, while one at 63 may not:
    // at most 64 levels are read.
    if (depth + 1 < kMaxLevelDepth && ruleSet && ruleSet->Find(RnodeKey()))
      rule->MakeSubRules()->LoadLevel(ruleSet, depth + 1);
  }
  // The Default rule closes its level: every insertion lands before the
  // last rule, so a Default read elsewhere moves to the end.
  std::stable_partition(m_rules.begin(), m_rules.end(),
                        [](CNxRuleGeneral *rule) { return !static_cast<CQDRule *>(rule)->IsDefault(); });
  if (!m_rules.empty() && !static_cast<CQDRule *>(m_rules.back())->IsDefault()) AppendDefaultRule();
  ResetRuleLayouts();
  NumberRulesFromOne();
}

int CQDRuleTab::LoadFromSet(NxSet *set, int) {
  // Defaults already in place win, so a rule base read later does not replace them with its own
  // preferences.
  if (!GetBandwidthDefaults()) {
    NxSet *preferences = set ? set->Find(NxAtom("preferences")) : nullptr;
    if (preferences) ReplaceBandwidthDefaults(nxset_copy(preferences, -1));
  }
  // Comes before the rules are read, because their missing entries take defaults and the default
  // weight comes from the rate-unit settings.
  SyncBandwidthDefaults();
  LoadLevel(set, 0);
  NumberRulesFromOne();
  return 1;
}

void CQDRuleTab::WriteLevel(NxSet *set) const {
  // An empty level writes no "rnode", so loading the result makes no sub-level for that rule.
  if (m_rules.empty()) return;
  NxSet *rnode = new NxSet(NxAtom(""));
  for (CNxRuleGeneral *general : m_rules) {
    CQDRule *rule = static_cast<CQDRule *>(general);
    NxSet *ruleSet = rule->SaveToSet();
    if (CQDRuleTab *sub = rule->GetSubRules()) sub->WriteLevel(ruleSet);
    rnode->Add(RuleKey(), ruleSet);
  }
  set->Add(RnodeKey(), rnode);
}

void CQDRuleTab::SaveToSet(NxSet *set, int) {
  if (!set) return;
  if (GetBandwidthDefaults()) {
    SyncBandwidthDefaults();
    set->Add(NxAtom("preferences"), nxset_copy(GetBandwidthDefaults(), -1));
  }
  Root()->WriteLevel(set);
}

// Counts rules, not occurrences: an object in three cells of one rule counts once. A null result
// asks for the count alone.
int CQDRuleTab::FindObjectUse(CNxObject *object, NxSet *result) {
  int count = 0;
  auto visit = [&](CQDRule *rule, const CString &path) {
    int last = 0;
    if (!rule->Contains(object, &last)) return;
    ++count;
    if (result) AddUse(result, path, last);
  };
  Walk(Root(), CString(), visit);
  return count;
}

// The count includes rules that result leaves out, so it can exceed the entries added: two
// matching rules, one of which also holds the object directly, return 2 but add one entry.
int CQDRuleTab::FindCompoundServiceUse(CNxObject *object, NxSet *result) {
  int count = 0;
  auto visit = [&](CQDRule *rule, const CString &path) {
    if (!rule->ContainsCompoundService(object)) return;
    ++count;
    // Listed by the object's own scan when its cells hold it: once.
    if (result && !rule->Contains(object, nullptr)) AddUse(result, path, 0);
  };
  Walk(Root(), CString(), visit);
  return count;
}

// 0 means no restriction. The others apply to the Default rule and also to a row out of range, for
// which GetQDRule gives null.
int CQDRuleTab::GetEditRestriction(int operation, int row) {
  if (m_rules.empty()) return 0;
  CQDRule *rule = GetQDRule(row);
  if (rule && !rule->IsDefault()) return 0;
  switch (operation) {
    case NXEDIT_DOUBLE_CLICK:
    case NXEDIT_INSTALL_TARGET:
      return 61658;
    case NXEDIT_PASTE_BELOW:
      return 61662;
    case NXEDIT_DELETE:
      return 61660;
    case NXEDIT_COPY:
      return 61661;
    default:
      return 0;
  }
}

int CQDRuleTab::RemoveObject(CNxObject *object) {
  int changed = 0;
  auto visit = [&](CQDRule *rule, const CString &) { changed += rule->RemoveObject(object) ? 1 : 0; };
  Walk(Root(), CString(), visit);
  return changed;
}

int CQDRuleTab::RetargetReferences(const char *oldName, const char *newName) {
  int changed = 0;
  auto visit = [&](CQDRule *rule, const CString &) {
    for (int c = 0; c < rule->GetCellCount(); ++c) changed += rule->GetCell(c)->RetargetReferences(oldName, newName);
  };
  Walk(Root(), CString(), visit);
  // The queries lie outside the walk and are retargeted once, on the level that was asked.
  return changed + RetargetQueries(oldName, newName);
}

int CQDRuleTab::UpdateInterfaceTargets(CNxObject *gateway) {
  int any = 0;
  // The call stands on its own side of |=, which does not short-circuit, so the remaining rules
  // are still revalidated after one has matched.
  auto visit = [&](CQDRule *rule, const CString &) { any |= rule->UpdateInterfaceTargets(gateway) ? 1 : 0; };
  Walk(Root(), CString(), visit);
  return any;
}

int CQDRuleTab::HoldsInterfaceTarget(CInterfaceTargetObj *target) {
  int held = 0;
  auto visit = [&](CQDRule *rule, const CString &) { held |= rule->HoldsInterfaceTarget(target) ? 1 : 0; };
  Walk(Root(), CString(), visit);
  return held;
}

// A null name or a null level finds nothing. The comparison covers Default rules as well.
int CQDRuleTab::NameExists(const char *name, CQDRuleTab *level) {
  if (!name) return 0;
  int found = 0;
  auto visit = [&](CQDRule *rule, const CString &) { found |= rule->GetName() == name ? 1 : 0; };
  Walk(level, CString(), visit);
  return found;
}
