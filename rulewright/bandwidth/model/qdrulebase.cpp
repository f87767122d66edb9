#include "bandwidth/model/qdrulebase.h"

#include <string>
#include <unordered_set>

#include "bandwidth/model/ifinstallon.h"
#include "bandwidth/model/qddefaults.h"
#include "bandwidth/model/qdmodelstrings.h"
#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdruletab.h"
#include "rules/model/rulebasekinds.h"
#include "rules/model/rulecell.h"
#include "rules/model/rulemodelhost.h"

IMPLEMENT_DYNAMIC(CQDRuleBase, CRuleBase)

namespace {

CQDRule *g_clipboard[CRuleBase::kMaxTabs] = {};

int ActiveTabIndex() {
  int tab = NxGetRuleModelHost()->GetActiveRuleTab();
  return (tab >= 0 && tab < CRuleBase::kMaxTabs) ? tab : -1;
}

using NameSet = std::unordered_set<std::string>;

void CollectNames(CQDRuleTab *level, NameSet &names) {
  for (int i = 0; level && i < level->GetRuleCount(); ++i) {
    CQDRule *rule = level->GetQDRule(i);
    names.insert(rule->GetName().GetString());
    CollectNames(rule->GetSubRules(), names);
  }
}

std::string Suffixed(const CString &name, int n) { return std::string(name.GetString()) + "(" + std::to_string(n) + ")"; }

// The first n from start on whose suffixed name the rule base does not use.
int FreeSuffix(const NameSet &names, const CString &name, int start) {
  int n = start < 1 ? 1 : start;
  while (names.count(Suffixed(name, n))) ++n;
  return n;
}

// Every sub-rule but the level's last (its Default rule) under rule whose
// name the rule base already uses, with the names they had before a paste
// renamed them. A name nothing else holds is kept: a rule pasted into
// another policy, or back after a cut, keeps the names it was given. Each
// name the copy takes joins names, so that two of its rules never meet.
void SuffixLevel(CQDRule *rule, int number, NameSet &names, std::vector<std::pair<CQDRule *, CString>> *saved) {
  CQDRuleTab *level = rule->GetSubRules();
  int count = level ? level->GetRuleCount() : 0;
  for (int i = 0; i + 1 < count; ++i) {
    CQDRule *sub = level->GetQDRule(i);
    saved->emplace_back(sub, sub->GetName());
    if (names.count(sub->GetName().GetString())) {
      int m = FreeSuffix(names, sub->GetName(), number);
      sub->SetName(Suffixed(sub->GetName(), m).c_str());
    }
    names.insert(sub->GetName().GetString());
    SuffixLevel(sub, number, names, saved);
  }
}

// The names AddPasteSuffix replaced, kept until RemovePasteSuffix puts them
// back: a name may itself end in a parenthesis, so none is cut off.
std::vector<std::pair<CQDRule *, CString>> g_savedNames;

}  // namespace

CQDRuleBase::CQDRuleBase() { CreateRoot(); }
CQDRuleBase::CQDRuleBase(const char *name) : CRuleBase(name) { CreateRoot(); }

void CQDRuleBase::CreateRoot() {
  NxQDModelEnsureStrings();
  NxUseRateUnitsForTargetLabels();
  m_root = new CQDRuleTab(this, nullptr);
  AddTab(m_root, 277);
}

CQDRuleBase::~CQDRuleBase() {
  // The base deletes its tabs: tab 0 must be the root again, the levels
  // under it go with their rules.
  if (m_tabCount > 0) m_tabs[0] = m_root;
}

CQDRuleTab *CQDRuleBase::GetCurrentLevel() const { return static_cast<CQDRuleTab *>(m_tabs[0]); }

void CQDRuleBase::SetCurrentLevel(CQDRuleTab *level) { m_tabs[0] = level ? level : m_root; }

CQDRule *CQDRuleBase::GetClipboardRule(int tab) { return (tab >= 0 && tab < kMaxTabs) ? g_clipboard[tab] : nullptr; }

void CQDRuleBase::ClearClipboards() {
  for (CQDRule *&rule : g_clipboard) {
    delete rule;
    rule = nullptr;
  }
}

namespace {
int RemoveFromTree(CQDRule *rule, CNxObject *object) {
  int changed = rule->RemoveObject(object) ? 1 : 0;
  CQDRuleTab *level = rule->GetSubRules();
  for (int i = 0; level && i < level->GetRuleCount(); ++i) changed += RemoveFromTree(level->GetQDRule(i), object);
  return changed;
}
}  // namespace

void CQDRuleBase::RemoveObjectFromClipboard(CNxObject *object) {
  for (CQDRule *rule : g_clipboard)
    if (rule) RemoveFromTree(rule, object);
}

namespace {

// Whether the Install On cell of a rule of level or under it holds only
// entries that removing object takes out (a target of it is the same object).
int OnlyTargetIn(CQDRuleTab *level, CNxObject *object) {
  for (int row = 0; level && row < level->GetRuleCount(); ++row) {
    CQDRule *rule = level->GetQDRule(row);
    if (!rule) continue;
    CRuleCell *cell = rule->GetCell(QDRULE_INSTALL);
    int count = cell ? cell->GetCount() : 0;
    int all = count > 0;
    for (int i = 0; all && i < count; ++i) {
      CNxObject *held = cell->GetAt(i);
      all = held && held->IsSameObject(object);
    }
    if (all || OnlyTargetIn(rule->GetSubRules(), object)) return 1;
  }
  return 0;
}

}  // namespace

int CQDRuleBase::IsOnlyInstallTarget(CNxObject *object) { return object ? OnlyTargetIn(m_root, object) : 0; }

int CQDRuleBase::IsClipboardEmpty() {
  int tab = ActiveTabIndex();
  return tab < 0 || !g_clipboard[tab];
}

void CQDRuleBase::CopyRule(int row) {
  int tab = ActiveTabIndex();
  CQDRuleTab *level = GetCurrentLevel();
  if (tab < 0 || !level || !level->GetQDRule(row)) return;
  CNxRuleGeneral *slot = g_clipboard[tab];
  level->CopyRule(row, slot);
  g_clipboard[tab] = static_cast<CQDRule *>(slot);
  // The copy outlives the level and the rule base it came from.
  g_clipboard[tab]->Detach();
}

void CQDRuleBase::AddPasteSuffix(CQDRule *rule, int number) {
  if (!rule) return;
  NameSet names;
  CollectNames(m_root, names);
  names.insert(rule->GetName().GetString());
  SuffixLevel(rule, number, names, &g_savedNames);
}

void CQDRuleBase::RemovePasteSuffix(CQDRule *) {
  for (auto it = g_savedNames.rbegin(); it != g_savedNames.rend(); ++it) it->first->SetName(it->second);
  g_savedNames.clear();
}

int CQDRuleBase::PasteRule(int position) {
  int tab = ActiveTabIndex();
  CQDRule *clip = tab >= 0 ? g_clipboard[tab] : nullptr;
  CQDRuleTab *level = GetCurrentLevel();
  if (!clip || !level) return -1;
  CString name = clip->GetName();
  NameSet names;
  CollectNames(m_root, names);
  // Only a name this rule base already uses is numbered apart.
  int n = 1;
  if (names.count(name.GetString())) {
    n = FreeSuffix(names, name, 1);
    clip->SetName(Suffixed(name, n).c_str());
  }
  if (clip->GetSubRules()) AddPasteSuffix(clip, n);
  int row = level->InsertRuleCopy(position, clip);
  clip->SetName(name);
  if (clip->GetSubRules()) RemovePasteSuffix(clip);
  return row;
}

void NxInstallBandwidthRuleBases() {
  // A program numbers its bandwidth rules from its own start: the numbers
  // are written with the rules, so the same policy saves as the same file
  // whatever ran in this process before.
  CQDRule::SetNextRuleId(0);
  NxRuleBaseKind kind;
  kind.ruleBaseClass = RUNTIME_CLASS(CQDRuleBase);
  kind.make = [](const char *name) -> CRuleBase * { return new CQDRuleBase(name); };
  // The clipboard and the defaults belong to the policy being edited.
  kind.clearShared = [] {
    CQDRuleBase::ClearClipboards();
    ClearBandwidthDefaults();
  };
  NxSetRuleBaseKind(1, kind);
}
