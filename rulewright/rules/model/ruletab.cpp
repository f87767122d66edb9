/*
 * Keeps the rules of a rule base in display order and carries out what is done to them as a list:
 * insert, delete, number, hide, search, rename, load and save. The base class holds the array, the
 * masks and the queries; the security tab adds implied rules and global rules, the
 * address-translation tab automatic rules built from the objects. A load makes the rules from a
 * set's entries, then reads masks and queries, resets the row layouts and numbers the rows. A save
 * writes the same entries and leaves out automatic rules, and implied ones unless asked for them.
 * LoadAsSaved reaches a loaded tab straight from another tab. Masks know rules by id, so a rule
 * leaves the array through Detach.
 */
#include "rules/model/ruletab.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "common/nxrefwalk.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/model/adtrrules.h"
#include "rules/model/cellnames.h"
#include "rules/model/rulemodelhost.h"

namespace {

// The cast is unchecked, so this may be asked only about rules of the address-translation tab. A
// null rule gives false before anything is called on it.
bool IsAutomatic(CNxRuleGeneral *rule) {
  CNxRuleAdTr *adtr = static_cast<CNxRuleAdTr *>(rule);
  return rule && adtr->IsAutomatic();
}

// The rule tabs keep their rules in one array; both kinds share these.
using RuleArray = std::vector<CNxRuleGeneral *>;

// Gives null for a row outside the array, so callers may pass -1 or the count.
CNxRuleGeneral *RuleAt(const RuleArray &rules, int row) {
  return (row >= 0 && row < int(rules.size())) ? rules[size_t(row)] : nullptr;
}

// The first match wins; -1 when no rule has the number.
int FindWizardRule(const RuleArray &rules, int n) {
  for (size_t i = 0; i < rules.size(); ++i)
    if (rules[i]->GetWizardNumber() == n) return int(i);
  return -1;
}

// Puts rule in at position, held to 0..count; the row it went to.
int InsertAt(RuleArray &rules, CNxRuleGeneral *rule, int position) {
  // With three rules, position -1 becomes 0 and position 9 becomes 3, which appends.
  if (position < 0) position = 0;
  if (position > int(rules.size())) position = int(rules.size());
  rules.insert(rules.begin() + position, rule);
  return position;
}

// Replaces the slot's rule by a copy (of the tab's own rule kind) of the rule at row.
template <class Rule>
void CopyInto(const RuleArray &rules, int row, CNxRuleGeneral *&slot) {
  // A row outside the array leaves the slot with what it held.
  if (row < 0 || row >= int(rules.size())) return;
  // The slot must hold null or a rule the caller owns, because it is deleted here; it must never
  // point at a rule of the array.
  delete slot;
  Rule *copy = new Rule;
  copy->CopyFrom(rules[size_t(row)]);
  slot = copy;
}

// Adds one "rule" entry naming the rule at row (counted from one) to a use search's result; the
// action column attribute is left out when inAction is null. emptied: what the cells the object
// alone fills read once it goes (CNxRuleGeneral::EmptiedCellValues); a cell that reads other than
// "Any" is named in `last_in_cell_values`.
void AddRuleEntry(NxSet *result, int row, const char *lastInCell, const char *inAction, int emptied = 0) {
  // The entry is handed to result and not released here. Row 0 is written with serial_number "1".
  NxSet *entry = new NxSet(NxAtom(""));
  char number[16];
  snprintf(number, sizeof number, "%u", unsigned(row + 1));
  SetAttrString(entry, "serial_number", number);
  SetAttrString(entry, "object_is_last_in_cell", lastInCell);
  if (inAction) SetAttrString(entry, "object_is_in_action_column", inAction);
  // With both flags the value is "Any Original", with the original flag alone "Original". When
  // only "Any" would be left the attribute is not written.
  if (emptied & CNxRuleGeneral::NXRULE_EMPTIED_ORIGINAL)
    SetAttrString(entry, "last_in_cell_values",
                  (emptied & CNxRuleGeneral::NXRULE_EMPTIED_ANY) ? "Any Original" : "Original");
  result->Add(NxAtom("rule"), entry);
}
}  // namespace

// ------------------------------------------------------------ CRuleBaseTab

CRuleBaseTab::~CRuleBaseTab() {
  // The tab owns its rules and one reference to the queries; both are given back here.
  DeleteAllRules();
  nxset_release(m_queries);
}

// Only the rules go: masks, queries and the counts of global rules stay as they were.
void CRuleBaseTab::DeleteAllRules() {
  for (CNxRuleGeneral *rule : m_rules) delete rule;
  m_rules.clear();
}

int CRuleBaseTab::GetInsertEnd() { return GetRuleCount(); }
int CRuleBaseTab::GetInsertBegin() { return 0; }
int CRuleBaseTab::GetTabStatus() { return 0; }
// A count of 0 keeps the row loops below from running on a plain base tab, so they never call its
// GetRule.
int CRuleBaseTab::GetRuleCount() { return 0; }
void CRuleBaseTab::AppendNewRule() {}

// The derived tabs answer differently: they give a pointer into their own array, which the caller
// must not delete, or null for a row outside it.
CNxRuleGeneral *CRuleBaseTab::GetRule(int) {
  // The base has no rules of its own; callers own what they get.
  return new CNxRule;
}

int CRuleBaseTab::InsertNewRule(int) { return 0; }
void CRuleBaseTab::DeleteRule(int) {}
int CRuleBaseTab::FindRuleByWizardNumber(int) { return -1; }
int CRuleBaseTab::InsertRuleCopy(int, CNxRuleGeneral *) { return 0; }
void CRuleBaseTab::CopyRule(int, CNxRuleGeneral *&) {}
int CRuleBaseTab::LoadFromSet(NxSet *, int) { return 1; }
void CRuleBaseTab::SaveToSet(NxSet *, int) {}

// Adds one entry to result for each rule that holds the object and gives 1 when there is one.
// Without a result it is a plain yes/no question and stops at the first hit. A null object is
// passed on to Contains.
int CRuleBaseTab::FindObjectUse(CNxObject *object, NxSet *result) {
  int found = 0;
  bool actionObject = false;
  if (object) {
    // The two classes are looked up by name at run time; one that is not registered gives null and
    // is passed over. An object of either kind is reported as in the action column for every rule
    // found.
    const CRuntimeClass *lms = CRuntimeClass::FromName("CNxLmsObj");
    const CRuntimeClass *spi = CRuntimeClass::FromName("CNxSpiKeyObj");
    actionObject = (lms && object->IsKindOf(lms)) || (spi && object->IsKindOf(spi));
  }
  int count = GetRuleCount();
  for (int row = 0; row < count; ++row) {
    int only = 0;
    if (!GetRule(row)->Contains(object, &only)) continue;
    found = 1;
    if (!result) return 1;
    // Contains has set only, which decides both the "last in cell" answer and whether the emptied
    // cells are asked for at all. In the next argument || binds tighter than ?:, so either
    // condition gives "yes".
    AddRuleEntry(result, row, only ? "yes" : "no",
                 actionObject || GetRule(row)->NamedInAction(object) ? "yes" : "no",
                 only ? GetRule(row)->EmptiedCellValues(object) : 0);
  }
  return found;
}

// Works like FindObjectUse, but the two answers are fixed: the object is named by the action, not
// held as an element, so it is never reported as last in its cell.
int CRuleBaseTab::FindActionNeeding(const char *name, const char *need, NxSet *result) {
  int found = 0;
  int count = GetRuleCount();
  for (int row = 0; row < count; ++row) {
    if (!GetRule(row)->ActionNeeds(name, need)) continue;
    found = 1;
    if (!result) return 1;
    AddRuleEntry(result, row, "no", "yes");
  }
  return found;
}

// Renames in every cell of every rule and then in the queries. The result adds up the changes in
// all of them, so 0 means that the old name was not found.
int CRuleBaseTab::RetargetReferences(const char *oldName, const char *newName) {
  int changed = 0;
  int count = GetRuleCount();
  for (int row = 0; row < count; ++row)
    if (CNxRuleGeneral *rule = GetRule(row))
      for (int c = 0; c < rule->GetCellCount(); ++c) changed += rule->GetCell(c)->RetargetReferences(oldName, newName);
  return changed + RetargetQueries(oldName, newName);
}

// The queries hold their own copies of objects, so renaming in the cells does not reach them.
int CRuleBaseTab::RetargetQueries(const char *oldName, const char *newName) {
  return m_queries ? NxRetargetReferences(m_queries, oldName, newName) : 0;
}

// found is set before the rules that also hold the object itself are passed over. The call can
// therefore give 1 and add no entry, when the object's own scan lists all of these rules.
int CRuleBaseTab::FindCompoundServiceUse(CNxObject *object, NxSet *result) {
  int found = 0;
  int count = GetRuleCount();
  for (int row = 0; row < count; ++row) {
    if (!GetRule(row)->ContainsCompoundService(object)) continue;
    found = 1;
    if (!result) return 1;
    // A rule whose cells hold the object is listed by the object's own scan,
    // with whether it is last in its cell: once.
    if (GetRule(row)->Contains(object, nullptr)) continue;
    AddRuleEntry(result, row, "no", nullptr);
  }
  return found;
}

void CRuleBaseTab::ResetRuleLayouts() {
  for (CNxRuleGeneral *rule : m_rules) rule->CreateRowLayout();
}

void CRuleBaseTab::UpdateAutomaticRules() {}
// 0 means that the edit is allowed; any other value is the id of the message that says why not.
int CRuleBaseTab::GetEditRestriction(int, int) { return 0; }
int CRuleBaseTab::CanShowImpliedRules(int mode) { return mode == 0; }
int CRuleBaseTab::ShowImpliedRules(int) { return 0; }

// Counts the rules that changed, not the cells. A rule stays in the tab even when a cell of it was
// emptied.
int CRuleBaseTab::RemoveObject(CNxObject *object) {
  int changed = 0;
  for (CNxRuleGeneral *rule : m_rules) changed += rule->RemoveObject(object) ? 1 : 0;
  return changed;
}

// Every rule is updated; the loop must not stop at the first that reports a change.
int CRuleBaseTab::UpdateInterfaceTargets(CNxObject *object) {
  int any = 0;
  for (CNxRuleGeneral *rule : m_rules) any |= rule->UpdateInterfaceTargets(object) ? 1 : 0;
  return any;
}

int CRuleBaseTab::HoldsInterfaceTarget(CInterfaceTargetObj *target) {
  for (CNxRuleGeneral *rule : m_rules)
    if (rule->HoldsInterfaceTarget(target)) return 1;
  return 0;
}

// An unnumbered rule gets -1 and uses up no number: with the second of three rules unnumbered, the
// rows read 1, -1, 2.
void CRuleBaseTab::NumberRulesFromOne() {
  int n = 1;
  for (CNxRuleGeneral *rule : m_rules) rule->SetDisplayNumber(rule->IsUnnumbered() ? -1 : n++);
}

// Gives the lowest id from 1 to the number of rules that no rule has, or 0 when all are taken.
// With ids 1, 0 and 3 it gives 2. The caller's rule has no id yet, so the others cannot fill the
// range, short of the limit below.
WORD CRuleBaseTab::NewRuleId() {
  size_t count = m_rules.size();
  // An id is a 16-bit WORD, so none above 65535 can be given.
  if (count > 0xFFFF) count = 0xFFFF;
  std::vector<bool> used(count + 1, false);
  // Ids above the count are ignored, since they are not candidates. Id 0 marks a slot that the
  // search never looks at.
  for (CNxRuleGeneral *rule : m_rules)
    if (rule->GetRuleId() <= count) used[rule->GetRuleId()] = true;
  for (size_t id = 1; id <= count; ++id)
    if (!used[id]) return WORD(id);
  return 0;
}

// Id 0 means that the rule was given no id yet; such a rule is in no mask and shows.
int CRuleBaseTab::IsRuleHidden(int row) {
  if (row < 0 || row >= int(m_rules.size())) return 0;
  WORD id = m_rules[size_t(row)]->GetRuleId();
  return id && m_mask.IsHidden(id);
}

// A rule gets its id at the first call, even when that call shows it. If no id is left, the mask
// stays as it is.
void CRuleBaseTab::SetRuleHidden(int row, int hide) {
  if (row < 0 || row >= int(m_rules.size())) return;
  CNxRuleGeneral *rule = m_rules[size_t(row)];
  if (!rule->GetRuleId()) rule->SetRuleId(NewRuleId());
  if (rule->GetRuleId()) m_mask.SetHidden(rule->GetRuleId(), hide);
}

// An unknown name gives 0 and leaves the current mask alone.
int CRuleBaseTab::FetchNamedMask(const char *name) {
  NxSet *mask = m_namedMasks.FindMask(name);
  if (!mask) return 0;
  m_mask.LoadFromSet(mask);
  return 1;
}

void CRuleBaseTab::StoreNamedMask(const char *name) { m_namedMasks.StoreMask(name, m_mask.SaveToSet()); }

// The new set is referenced before the old one is released, so that setting the same set again
// cannot free it in between.
void CRuleBaseTab::SetQueries(NxSet *queries) {
  nxset_addref(queries);
  nxset_release(m_queries);
  m_queries = queries;
}

// The id is taken out of the stored masks as well as the current one. This has to happen while the
// rule still exists, since its id is read from it.
void CRuleBaseTab::PurgeRuleId(CNxRuleGeneral *rule) {
  WORD id = rule->GetRuleId();
  if (!id) return;
  m_namedMasks.RemoveRuleId(id);
  m_mask.SetHidden(id, 0);
}

// The row is not checked, so callers must pass one inside the array. The rule now belongs to the
// caller, who deletes it and numbers the rows again; leaving that out here lets several rules go
// before one renumbering.
CNxRuleGeneral *CRuleBaseTab::Detach(int row) {
  CNxRuleGeneral *rule = m_rules[size_t(row)];
  PurgeRuleId(rule);
  m_rules.erase(m_rules.begin() + row);
  return rule;
}

namespace {

// A copy of the tab's queries whose clauses name their objects as the rule
// cells do: by the object's own set, or by name where the store has none.
// The queries hold copies made when they were edited; written as they are,
// they would keep an object's old definition after it changed.
NxSet *QueriesForWriting(NxSet *queries) {
  static const NxAtom containKey("contain"), element("");
  // The rewriting is done on a copy, so a save leaves the tab's own queries as they are.
  NxSet *copy = nxset_copy(queries, -1);
  CNxObjectStore *store = GetObjectStore();
  for (int q = 0; q < copy->Count(); ++q) {
    NxSet *query = copy->ValueAt(q);
    for (int c = 0; query && c < query->Count(); ++c) {
      // Only clauses with a "contain" set are rewritten; everything else stays as copied.
      NxSet *contain = query->KeyAt(c) == element ? query->ValueAt(c)->Find(containKey) : nullptr;
      if (!contain) continue;
      NxSet *named = new NxSet(contain->Name());
      for (int e = 0; e < contain->Count(); ++e) {
        NxSet *held = contain->ValueAt(e);
        // Entries under other keys are carried over unchanged and in their place, so the order of
        // the set is kept.
        if (!(contain->KeyAt(e) == element)) {
          named->Add(contain->KeyAt(e), held);
          continue;
        }
        CNxObject *object = store ? store->FindObject(held->Name().Text()) : nullptr;
        NxSet *current = object ? object->GetSet() : nullptr;
        const CRuleCellNames *names = CRuleCellNames::Current();
        // The object's own set is written only when it still carries the held name and, if a table
        // of cell names is in force, that table defines it. Otherwise a bare set with just the
        // name is written.
        if (current && current->Name() == held->Name() && (!names || names->Defines(current)))
          named->Add(element, current);
        else
          named->Add(element, new NxSet(held->Name()));
      }
      // The replacement waits until the loop is over, because the loop still reads from contain.
      query->ValueAt(c)->Set(containKey, named);
    }
  }
  return copy;
}

}  // namespace

// The current mask is not stored, so a load starts with nothing hidden. The queries are copied so
// that the tab does not share them with the loaded set; without an entry, earlier queries are
// dropped.
void CRuleBaseTab::ReadMasksAndQueries(NxSet *set, const char *masksKey, const char *queriesKey) {
  m_mask.Clear();
  m_namedMasks.SetMasks(set->Find(NxAtom(masksKey)));
  NxSet *queries = set->Find(NxAtom(queriesKey));
  SetQueries(queries ? nxset_copy(queries, -1) : nullptr);
}

void CRuleBaseTab::WriteMasksAndQueries(NxSet *set, const char *masksKey, const char *queriesKey) {
  // The copy of the masks either goes into the set or is released. An empty one is not written, so
  // the key is then missing.
  if (NxSet *masks = m_namedMasks.GetMasksCopy()) {
    if (masks->Count() > 0)
      set->Add(NxAtom(masksKey), masks);
    else
      nxset_release(masks);
  }
  if (m_queries) set->Add(NxAtom(queriesKey), QueriesForWriting(m_queries));
}

void CRuleBaseTab::TakeSavedMasksAndQueries(const CRuleBaseTab &source) {
  m_mask.Clear();
  // A reference is held across SetMasks so that the copy can be given back in either case. An
  // empty copy counts as no masks, which is how a written set would read back.
  NxSet *masks = nxset_addref(source.m_namedMasks.GetMasksCopy());
  m_namedMasks.SetMasks(masks && masks->Count() > 0 ? masks : nullptr);
  nxset_release(masks);
  SetQueries(source.m_queries ? nxset_copy(source.m_queries, -1) : nullptr);
}

// Makes one rule for each rule of source that skip lets through. security chooses how a failure is
// treated, to match each tab's LoadFromSet: the security tab stops at once with 0, the other drops
// the failed rule, goes on and gives 0 at the end.
template <class Rule>
int CRuleBaseTab::LoadRulesAsSaved(CRuleBaseTab &source, int quiet, bool security,
                                   bool (*skip)(CNxRuleGeneral *)) {
  int result = 1;
  int index = 0;
  for (CNxRuleGeneral *from : source.m_rules) {
    if (skip(from)) continue;
    Rule *rule = new Rule;
    // The security tab takes the rule before it is loaded, so a rule that fails still has an owner
    // when the load stops.
    if (security) m_rules.push_back(rule);
    // Rows count only the rules let through, as a written set would number them: after one implied
    // rule, the next two are rows 0 and 1.
    int row = index++;
    int loaded = rule->LoadAsSaved(row, *from, quiet);
    if (loaded < 0) {
      // Not a rule of the tab's own kind: through its set, as saved.
      NxSet *set = nxset_addref(from->SaveToSet());
      loaded = rule->LoadFromSet(row, set, quiet);
      nxset_release(set);
    }
    if (!loaded) {
      if (security) return 0;
      delete rule;
      result = 0;
      continue;
    }
    if (security)
      CountGlobalRule(rule);
    else
      m_rules.push_back(rule);
  }
  return result;
}

// In global mode nothing is counted, so global rules there do not narrow the insert range.
// Elsewhere the two counts mark how many rules at the top and the bottom are closed to editing.
void CRuleBaseTab::CountGlobalRule(CNxRuleGeneral *rule) {
  if (!rule->IsGlobalRule() || NxGetRuleModelHost()->IsGlobalPolicyMode()) return;
  m_hasGlobalRules = 1;
  if (rule->IsGlobalBefore()) ++m_globalBefore;
  if (rule->IsGlobalAfter()) ++m_globalAfter;
}

// ------------------------------------------------------------ CNxRuleTab

int CNxRuleTab::GetInsertEnd() { return GetRuleCount() - m_globalAfter; }
// With ten rules, two global ones before and three after, new rules may go in at positions 2 to 7;
// position 7 is just above the first rule of the lower group.
int CNxRuleTab::GetInsertBegin() { return m_globalBefore; }
int CNxRuleTab::GetRuleCount() { return int(m_rules.size()); }

// Adds the place holder that divides a global policy into rules before and after it. It gets no
// default cells, and the rows are not numbered again here.
void CNxRuleTab::AppendNewRule() {
  CNxRule *rule = new CNxRule;
  rule->SetPlaceHolder(1);
  m_rules.push_back(rule);
}

CNxRuleGeneral *CNxRuleTab::GetRule(int row) { return RuleAt(m_rules, row); }

// The row returned can differ from the one asked for, so callers must go on with the result. All
// rows are numbered again because those below have moved.
int CNxRuleTab::InsertNewRule(int position) {
  CNxRule *rule = new CNxRule;
  rule->SetDefaults();
  position = InsertAt(m_rules, rule, position);
  NumberRules();
  return position;
}

void CNxRuleTab::DeleteRule(int row) {
  if (row < 0 || row >= int(m_rules.size())) return;
  delete Detach(row);
  NumberRules();
}

int CNxRuleTab::FindRuleByWizardNumber(int n) { return FindWizardRule(m_rules, n); }

// The row from InsertNewRule is used, not position, which may lie outside the array.
int CNxRuleTab::InsertRuleCopy(int position, CNxRuleGeneral *rule) {
  if (!rule) return -1;
  int row = InsertNewRule(position);
  m_rules[size_t(row)]->CopyFrom(rule);
  return row;
}

void CNxRuleTab::CopyRule(int row, CNxRuleGeneral *&slot) { CopyInto<CNxRule>(m_rules, row, slot); }

int CNxRuleTab::FindPlaceHolder() {
  for (size_t i = 0; i < m_rules.size(); ++i)
    if (m_rules[i]->IsPlaceHolder()) return int(i);
  return -1;
}

// Counts from m_firstNumber instead of 1: with a start of 4 and the second rule unnumbered, the
// rows read 4, -1, 5.
void CNxRuleTab::NumberRules() {
  int n = m_firstNumber;
  for (CNxRuleGeneral *rule : m_rules) rule->SetDisplayNumber(rule->IsUnnumbered() ? -1 : n++);
}

int CNxRuleTab::LoadFromSet(NxSet *set, int quiet) {
  if (!set) return 0;
  static const NxAtom ruleKey("rule");
  // The value is added to the start: from 1, an entry of "3" makes the first rule number 4.
  if (HasAttr(set, "number_of_before_rules")) m_firstNumber += atoi(GetAttrString(set, "number_of_before_rules"));
  int index = 0;
  for (int i = 0; i < set->Count(); ++i) {
    if (!(set->KeyAt(i) == ruleKey)) continue;
    CNxRule *rule = new CNxRule;
    // The tab owns the rule before it is read. A failure ends the load at once, before masks,
    // queries, layouts and numbers are done.
    m_rules.push_back(rule);
    if (!rule->LoadFromSet(index++, set->ValueAt(i), quiet)) return 0;
    CountGlobalRule(rule);
  }
  ReadMasksAndQueries(set, "masks", "queries");
  ResetRuleLayouts();
  NumberRules();
  return 1;
}

void CNxRuleTab::SaveToSet(NxSet *set, int withImplied) {
  if (!set) return;
  if (NxGetRuleModelHost()->IsGlobalPolicyMode()) {
    // The place holder decides the global marks: with it at row 2 of five, rows 0 and 1 are marked
    // before, rows 3 and 4 after. Without one the position is -1, and every rule is marked after.
    int holder = FindPlaceHolder();
    for (int row = 0; row < int(m_rules.size()); ++row)
      if (row != holder) m_rules[size_t(row)]->SetMarkedGlobal(row < holder, row > holder);
  }
  static const NxAtom ruleKey("rule");
  for (CNxRuleGeneral *rule : m_rules) {
    if (rule->IsImplied() && !withImplied) continue;
    set->Add(ruleKey, rule->SaveToSet());
  }
  WriteMasksAndQueries(set, "masks", "queries");
}

// Makes the changes that SaveToSet without implied rules makes to the rules themselves, global
// marks included, but writes nothing. It is meant to run on the source before another tab's
// LoadAsSaved.
void CNxRuleTab::PrepareSave() {
  if (NxGetRuleModelHost()->IsGlobalPolicyMode()) {
    int holder = FindPlaceHolder();
    for (int row = 0; row < int(m_rules.size()); ++row)
      if (row != holder) m_rules[size_t(row)]->SetMarkedGlobal(row < holder, row > holder);
  }
  for (CNxRuleGeneral *rule : m_rules)
    if (!rule->IsImplied()) rule->PrepareSave();
}

// Gives -1 when source is not a security tab, before anything is changed, 0 when a rule fails to
// load and 1 on success.
int CNxRuleTab::LoadAsSaved(CRuleBaseTab &source, int quiet) {
  if (!dynamic_cast<CNxRuleTab *>(&source)) return -1;
  // "number_of_before_rules" is not written: the numbering start stays.
  auto implied = [](CNxRuleGeneral *rule) { return rule->IsImplied() != 0; };
  if (!LoadRulesAsSaved<CNxRule>(source, quiet, true, implied)) return 0;
  TakeSavedMasksAndQueries(source);
  ResetRuleLayouts();
  NumberRules();
  return 1;
}

// The rules move over with their ownership. The other array must be emptied, or both tabs would
// delete the same rules. Masks and queries of the other tab are not taken.
void CNxRuleTab::AppendRulesFrom(CNxRuleTab &other) {
  for (CNxRuleGeneral *rule : other.m_rules) m_rules.push_back(rule);
  other.m_rules.clear();
  m_globalBefore += other.m_globalBefore;
  m_globalAfter += other.m_globalAfter;
  m_hasGlobalRules |= other.m_hasGlobalRules;
  ResetRuleLayouts();
  NumberRules();
}

// The tests run from the strictest to the most particular: place holder, global rule, then the
// flags of implied rules. The first that applies gives the message id.
int CNxRuleTab::GetEditRestriction(int operation, int row) {
  int count = int(m_rules.size());
  if (!count || operation == NXEDIT_CLICK) return 0;
  // A paste at the top or bottom has no row, so only the first or last rule is asked.
  if (operation == NXEDIT_PASTE_TOP) return (m_rules.front()->GetFlags() & NXRULE_BEFORE) ? 61656 : 0;
  if (operation == NXEDIT_PASTE_BOTTOM) return (m_rules.back()->GetFlags() & NXRULE_AFTER) ? 61657 : 0;
  CNxRuleGeneral *rule = GetRule(row);
  if (!rule) return 0;
  if (rule->IsPlaceHolder()) return 61835;
  if (rule->IsGlobalRule() && !NxGetRuleModelHost()->IsGlobalPolicyMode()) {
    // The two edges of the global groups stay open for pasting. With ten rules, two before and
    // three after, that is below row 1 and above row 7.
    if (operation == NXEDIT_PASTE_BELOW && row == m_globalBefore - 1 && rule->IsGlobalBefore()) return 0;
    if (operation == NXEDIT_PASTE_ABOVE && row == count - m_globalAfter && rule->IsGlobalAfter()) return 0;
    return 6183;
  }
  DWORD flags = rule->GetFlags();
  switch (operation) {
    case NXEDIT_DOUBLE_CLICK:
    case NXEDIT_COMMENT:
    case NXEDIT_INSTALL_TARGET:
    case NXEDIT_CONTEXT_MENU:
      return (flags & NXRULE_NOT_MODIFIABLE) ? 61658 : 0;
    case NXEDIT_PASTE_BELOW:
      if (flags & NXRULE_AFTER) return 61663;
      // The pasted rule would land between two rows, so the neighbour on the other side has a say
      // as well.
      if (row + 1 < count && (m_rules[size_t(row + 1)]->GetFlags() & NXRULE_BEFORE)) return 61662;
      return 0;
    case NXEDIT_PASTE_ABOVE:
      if (flags & NXRULE_BEFORE) return 61662;
      if (row > 0 && (m_rules[size_t(row - 1)]->GetFlags() & NXRULE_AFTER)) return 61663;
      return 0;
    case NXEDIT_DELETE:
      // A rule that is pseudo but not implied is one of the user's own at the end of the list,
      // marked by ShowImpliedRules; it gets its own message.
      if (flags & NXRULE_PSEUDO) return (flags & NXRULE_IMPLIED) ? 61659 : 61660;
      return 0;
    case NXEDIT_COPY:
      return (flags & NXRULE_NOT_COPYABLE) ? 61661 : 0;
    case NXEDIT_DISABLE:
      return (flags & NXRULE_AFTER_BEFORE_LAST) ? 61860 : 0;
    default:
      return 0;
  }
}

// Hiding can always be asked for; showing needs at least one enabled rule, since the implied rules
// are placed around the last of those.
int CNxRuleTab::CanShowImpliedRules(int mode) {
  if (mode == 0) return 1;
  if (mode != 1) return 0;
  for (CNxRuleGeneral *rule : m_rules)
    if (!rule->IsDisabled()) return 1;
  return 0;
}

namespace {
// Showing and hiding own only the implied bits; a place holder keeps its
// "unnumbered" and every rule its global marks.
void SetImpliedBits(CNxRuleGeneral *rule, DWORD bits) {
  DWORD keep = rule->GetFlags() & ~DWORD(NXRULE_IMPLIED_BITS);
  if (rule->IsPlaceHolder()) bits |= NXRULE_UNNUMBERED;
  rule->SetFlags(keep | bits);
}
}  // namespace

// Turns one definition from the setup into a rule to show. The caller puts it into the array,
// which then owns it.
CNxRule *CNxRuleTab::MakePseudoRule(NxSet *definition, DWORD flags) {
  CNxObjectStore *store = GetObjectStore();
  CNxRule *rule = new CNxRule;
  rule->SetFlags(flags);
  // The layout has to exist before the help context is written into it.
  rule->CreateRowLayout();
  const char *help = GetAttrString(definition, "helpid");
  // The help id is hexadecimal text: "1A" gives 26.
  rule->GetRowLayout()->entry[RuleRowLayout::kHelpContext] =
      HasAttr(definition, "helpid") ? int(strtoul(help, nullptr, 16)) : 0x9900;
  rule->SetComment(HasAttr(definition, "text") ? GetAttrString(definition, "text") : "???");
  // One shared object fills the cells that have only a wording; the cell's display text says what
  // to show for it.
  CNxObject *pseudo = store ? reinterpret_cast<CNxObject *>(store->GetPseudoObject()) : nullptr;
  static const struct {
    const char *key;
    int cell;
  } kShown[] = {{"source", NXRULE_SRC}, {"destination", NXRULE_DST}};
  for (const auto &shown : kShown) {
    if (!HasAttr(definition, shown.key)) continue;
    CRuleCell *cell = rule->GetCell(shown.cell);
    cell->Add(pseudo);
    cell->SetDisplayText(GetAttrString(definition, shown.key));
  }
  if (HasAttr(definition, "service")) {
    const char *service = GetAttrString(definition, "service");
    CRuleCell *cell = rule->GetCell(NXRULE_SERVICES);
    // A service the store knows is added as itself, any other name only as text.
    CNxObject *found = store ? store->GetCategory(NXCAT_SERVOBJ)->Lookup(service) : nullptr;
    if (found) {
      cell->Add(found);
    } else {
      cell->Add(pseudo);
      cell->SetDisplayText(service);
    }
  }
  // Action, track and install target are clones, so the cells own them. A default that the store
  // lacks leaves its cell empty.
  if (store) {
    if (CNxObject *accept = store->GetCategory(NXCAT_ACTIONS)->Lookup("accept"))
      rule->GetCell(NXRULE_ACTION)->Add(accept->Clone(1, 0));
    if (CNxObject *track = store->GetDefaultSetupObject("trackobj", store->GetCategory(NXCAT_TRACKS)))
      rule->GetCell(NXRULE_TRACK)->Add(track->Clone(1, 0));
    if (CNxObject *target =
            store->GetDefaultSetupObject("targobj", store->GetCategory(NXCAT_INSTALL_TARGETS)))
      rule->GetCell(NXRULE_INSTALL)->Add(target->Clone(1, 0));
  }
  return rule;
}

// Gives 1 when the list changed, 0 when there was nothing to do or showing was not possible, and
// 42 for an unknown mode. m_impliedMode changes only on success, so a failed call can be tried
// again.
int CNxRuleTab::ShowImpliedRules(int mode) {
  if (mode == m_impliedMode) return 0;
  if (mode != 0 && mode != 1) return 42;
  if (mode == 0) {
    // Runs backwards because each removal moves the rows after it.
    for (int row = int(m_rules.size()) - 1; row >= 0; --row)
      if (m_rules[size_t(row)]->GetFlags() & NXRULE_IMPLIED) delete Detach(row);
    // Takes back the marks that showing put on the last enabled rule and the disabled ones below
    // it.
    for (int row = int(m_rules.size()) - 1; row >= 0; --row) {
      CNxRuleGeneral *rule = m_rules[size_t(row)];
      SetImpliedBits(rule, 0);
      if (!rule->IsDisabled()) break;
    }
    m_firstImplied = m_beforeLastImplied = m_lastImplied = 0;
    m_impliedMode = 0;
    NumberRules();
    return 1;
  }
  if (m_rules.empty()) return 0;
  CNxObjectStore *store = GetObjectStore();
  NxSet *setup = store ? store->GetSetupSet() : nullptr;
  NxSet *prop2pseudo = setup ? setup->Find(NxAtom("prop2pseudo")) : nullptr;
  if (!prop2pseudo) {
    AfxMessageBox("Can't find 'prop2pseudo' definitions in setup. Probably an old version.", MB_OK);
    return 0;
  }
  // The policy properties travel with the objects: that is where they are
  // read, saved and sent.
  NxSet *objects = store->GetObjectsSet();
  NxSet *props = objects ? objects->Find(NxAtom("props")) : nullptr;

  // Finds the last enabled rule, the one "before last" refers to, and marks it and the disabled
  // rules below it. With A, B and a disabled C, both C and B are marked and lastRule is 1. If all
  // are disabled, it stays the last row.
  int lastRule = int(m_rules.size()) - 1;
  for (int row = int(m_rules.size()) - 1; row >= 0; --row) {
    CNxRuleGeneral *rule = m_rules[size_t(row)];
    SetImpliedBits(rule, NXRULE_PSEUDO | NXRULE_AFTER | NXRULE_AFTER_BEFORE_LAST);
    if (!rule->IsDisabled()) {
      lastRule = row;
      break;
    }
  }
  int first = 0, beforeLast = 0, last = 0;
  for (int i = 0; i < prop2pseudo->Count(); ++i) {
    const char *property = prop2pseudo->KeyAt(i).Text();
    NxSet *definition = prop2pseudo->ValueAt(i);
    // A property that is missing or "false" adds no rule; any other value does.
    if (!props || !HasAttr(props, property) || AttrEquals(props, property, "false")) continue;
    // The definition's "order" is not the order itself but the name of the property that holds it.
    // Without either, the rule goes first.
    const char *order = "first";
    if (HasAttr(definition, "order")) {
      const char *orderKey = GetAttrString(definition, "order");
      if (HasAttr(props, orderKey)) order = GetAttrString(props, orderKey);
    }
    if (!strcmp(order, "first")) {
      // Inserting at the running count keeps the rules in the order of the definitions. Everything
      // below moves down one, so lastRule moves too.
      m_rules.insert(m_rules.begin() + first, MakePseudoRule(definition, 0x5f));
      ++first;
      ++lastRule;
    } else if (!strcmp(order, "before last")) {
      // The rule takes the place of the last enabled one, which moves down. With lastRule 1 the
      // first goes to row 1 and the next to row 2, still above that rule.
      m_rules.insert(m_rules.begin() + lastRule, MakePseudoRule(definition, 0x6f));
      ++beforeLast;
      ++lastRule;
    } else if (!strcmp(order, "last")) {
      // Goes below everything, disabled rules included, so lastRule stays right.
      m_rules.push_back(MakePseudoRule(definition, 0x6f));
      ++last;
    } else {
      AfxMessageBox("Unknown property order.", MB_OK);
    }
  }
  m_firstImplied = first;
  m_beforeLastImplied = beforeLast;
  m_lastImplied = last;
  m_impliedMode = 1;
  NumberRules();
  return 1;
}

// ------------------------------------------------------------ CNxRuleAdTrTab

int CNxRuleAdTrTab::GetRuleCount() { return int(m_rules.size()); }

CNxRuleGeneral *CNxRuleAdTrTab::GetRule(int row) { return RuleAt(m_rules, row); }

// Gives 0 when an automatic rule or one of block 0 lies below row, else 1. So a rule put above the
// automatic ones gets 0, and one at the very end gets 1.
int CNxRuleAdTrTab::GetNewRuleBlock(int row) {
  for (size_t i = size_t(row < 0 ? 0 : row + 1); i < m_rules.size(); ++i)
    if (IsAutomatic(m_rules[i]) || m_rules[i]->GetBlockNumber() == 0) return 0;
  return 1;
}

// Automatic rules go in after the leading rules of block 0; when there are no others, that is the
// end.
int CNxRuleAdTrTab::GetAutomaticInsertPoint() {
  for (size_t i = 0; i < m_rules.size(); ++i)
    if (m_rules[i]->GetBlockNumber() != 0) return int(i);
  return int(m_rules.size());
}

int CNxRuleAdTrTab::InsertNewRule(int position) {
  CNxRuleAdTr *rule = new CNxRuleAdTr;
  rule->SetDefaults();
  position = InsertAt(m_rules, rule, position);
  // Asked only after the insertion, since the block depends on the rows below the new rule.
  rule->SetBlockNumber(GetNewRuleBlock(position));
  NumberRulesFromOne();
  return position;
}

void CNxRuleAdTrTab::DeleteRule(int row) {
  if (row < 0 || row >= int(m_rules.size())) return;
  // Ids are given again to new rules: a stale id in a mask would hide them.
  delete Detach(row);
  NumberRulesFromOne();
}

int CNxRuleAdTrTab::FindRuleByWizardNumber(int n) { return FindWizardRule(m_rules, n); }

int CNxRuleAdTrTab::InsertRuleCopy(int position, CNxRuleGeneral *rule) {
  if (!rule) return -1;
  int row = InsertNewRule(position);
  m_rules[size_t(row)]->CopyFrom(rule);
  // Set once more after the copy, so that the block follows the new position and not the copied
  // rule's.
  m_rules[size_t(row)]->SetBlockNumber(GetNewRuleBlock(row));
  return row;
}

void CNxRuleAdTrTab::CopyRule(int row, CNxRuleGeneral *&slot) { CopyInto<CNxRuleAdTr>(m_rules, row, slot); }

int CNxRuleAdTrTab::LoadFromSet(NxSet *set, int quiet) {
  if (!set) return 0;
  static const NxAtom ruleKey("rule_adtr");
  int result = 1;
  int index = 0;
  for (int i = 0; i < set->Count(); ++i) {
    if (!(set->KeyAt(i) == ruleKey)) continue;
    CNxRuleAdTr *rule = new CNxRuleAdTr;
    // A rule that fails is dropped and the load goes on, unlike in the security tab. Its row still
    // counts, so warnings about later rules keep their row numbers.
    if (!rule->LoadFromSet(index++, set->ValueAt(i), quiet)) {
      delete rule;
      result = 0;
      continue;
    }
    m_rules.push_back(rule);
  }
  ReadMasksAndQueries(set, "masks_adtr", "queries_adtr");
  ResetRuleLayouts();
  // Must come after ResetRuleLayouts, which builds the automatic rules and clears this flag. The
  // numbering follows, so that it covers the built rules.
  m_builtByLoad = true;
  NumberRulesFromOne();
  return result;
}

// Automatic rules are built again from the objects at each load, so they are not written.
void CNxRuleAdTrTab::SaveToSet(NxSet *set, int) {
  if (!set) return;
  static const NxAtom ruleKey("rule_adtr");
  for (CNxRuleGeneral *rule : m_rules)
    if (!IsAutomatic(rule)) set->Add(ruleKey, rule->SaveToSet());
  WriteMasksAndQueries(set, "masks_adtr", "queries_adtr");
}

void CNxRuleAdTrTab::PrepareSave() {
  for (CNxRuleGeneral *rule : m_rules)
    if (!IsAutomatic(rule)) rule->PrepareSave();
}

int CNxRuleAdTrTab::LoadAsSaved(CRuleBaseTab &source, int quiet) {
  if (!dynamic_cast<CNxRuleAdTrTab *>(&source)) return -1;
  int result = LoadRulesAsSaved<CNxRuleAdTr>(source, quiet, false, [](CNxRuleGeneral *rule) { return IsAutomatic(rule); });
  TakeSavedMasksAndQueries(source);
  ResetRuleLayouts();
  m_builtByLoad = true;
  NumberRulesFromOne();
  return result;
}

// The box tells of the cut noted by the build before this one; what this build finds is kept for
// the next call. The build comes before the base's layouts so that the new rules get theirs.
void CNxRuleAdTrTab::ResetRuleLayouts() {
  m_builtByLoad = false;
  if (m_buildCut) {
    NxRuleModelEnsureStrings();
    AfxMessageBox(763, MB_OK);
  }
  m_buildCut = BuildAutomaticRules(this);
  CRuleBaseTab::ResetRuleLayouts();
}

// Saves one build after a load. The flag is used up here, so a further call builds again.
void CNxRuleAdTrTab::ResetRuleLayoutsAfterLoad() {
  if (!m_builtByLoad) {
    ResetRuleLayouts();
    return;
  }
  // The objects are as the load's build found them: building again would
  // give the same rules and the same cut, so only the note of the cut is
  // shown again, as a second build shows it.
  m_builtByLoad = false;
  if (m_buildCut) {
    NxRuleModelEnsureStrings();
    AfxMessageBox(763, MB_OK);
  }
  CRuleBaseTab::ResetRuleLayouts();
}

// Builds again after objects have changed and tells of this build's own cut at once. Layouts and
// numbers are left to the caller.
void CNxRuleAdTrTab::UpdateAutomaticRules() {
  m_builtByLoad = false;
  m_buildCut = BuildAutomaticRules(this);
  if (m_buildCut) {
    NxRuleModelEnsureStrings();
    AfxMessageBox(763, MB_OK);
  }
}

// Only automatic rules are restricted here; any edit of a user's own rule is allowed.
int CNxRuleAdTrTab::GetEditRestriction(int operation, int row) {
  int count = int(m_rules.size());
  if (!count || operation == NXEDIT_PASTE_TOP || operation == NXEDIT_PASTE_BOTTOM) return 0;
  CNxRuleGeneral *rule = GetRule(row);
  if (!rule || !IsAutomatic(rule)) return 0;
  switch (operation) {
    case NXEDIT_COMMENT:
    case NXEDIT_INSTALL_TARGET:
    case NXEDIT_CONTEXT_MENU:
    case NXEDIT_DELETE:
    case NXEDIT_COPY:
      return 140;
    case NXEDIT_HIDE:
      return 200;
    case NXEDIT_PASTE_BELOW:
      // Pasting is refused only between two automatic rules. With rows 3 to 5 automatic, below 5
      // and above 3 are allowed, below 4 is not.
      return (row + 1 < count && IsAutomatic(m_rules[size_t(row + 1)])) ? 141 : 0;
    case NXEDIT_PASTE_ABOVE:
      return (row > 0 && IsAutomatic(m_rules[size_t(row - 1)])) ? 141 : 0;
    default:
      return 0;
  }
}
