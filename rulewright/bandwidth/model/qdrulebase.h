// A bandwidth policy: a rule base of one tab whose rules form a tree. Tab 0
// is the current level, the one the grid shows and every "the tab" operation
// works on; the root level belongs to the rule base for its whole life. Also
// the program-wide bandwidth clipboard, one rule per tab index.
#pragma once

#include "rules/model/rulebase.h"

class CQDRule;
class CQDRuleTab;

class CQDRuleBase : public CRuleBase {
  DECLARE_DYNAMIC(CQDRuleBase)
public:
  CQDRuleBase();
  explicit CQDRuleBase(const char *name);
  ~CQDRuleBase() override;

  // Takes the object out of the clipboard rules and their sub-rules.
  void RemoveObjectFromClipboard(CNxObject *object) override;
  int IsClipboardEmpty() override;
  // A rule of any level whose Install On cell holds object's targets alone.
  int IsOnlyInstallTarget(CNxObject *object) override;
  // A copy of the clipboard rule at position of the current level: the row.
  // A name (the rule's or a sub-rule's) that another rule of this rule base
  // holds is numbered apart, "(n)" with the first free n; any other is kept.
  int PasteRule(int position) override;
  // The clipboard of the active tab := a copy of the current level's rule at row.
  void CopyRule(int row) override;
  // Restores the names AddPasteSuffix gave rule's sub-rules (at any depth).
  virtual void RemovePasteSuffix(CQDRule *rule);
  // Names each sub-rule of rule (at any depth; not the Default rules) whose
  // name the rule base uses with the first free "(m)" suffix from number on.
  virtual void AddPasteSuffix(CQDRule *rule, int number);

  CQDRuleTab *GetRootLevel() const { return m_root; }
  CQDRuleTab *GetCurrentLevel() const;
  // Makes level (the root or a level of this rule base) the current one.
  void SetCurrentLevel(CQDRuleTab *level);

  static CQDRule *GetClipboardRule(int tab);
  static void ClearClipboards();

private:
  void CreateRoot();
  CQDRuleTab *m_root = nullptr;
};

// Makes the bandwidth rule bases the rules document's kind 1; the rules
// made after it are numbered from 0, as in a program just started.
void NxInstallBandwidthRuleBases();
