// A compression policy: a rule base of one tab of compression rules, and the
// program-wide compression clipboard (one rule, apart from the security and
// bandwidth clipboards).
#pragma once

#include "rules/model/rulebase.h"

class CCMRule;
class CCMRuleTab;

class CCMRuleBase : public CRuleBase {
  DECLARE_DYNCREATE(CCMRuleBase)
public:
  CCMRuleBase();
  explicit CCMRuleBase(const char *name);

  void RemoveObjectFromClipboard(CNxObject *object) override;
  int IsClipboardEmpty() override;
  // A copy of the clipboard rule at position: the row, -1 when the clipboard
  // is empty.
  int PasteRule(int position) override;
  // The clipboard := a copy of the rule at row.
  void CopyRule(int row) override;
  // A rule whose Install On cell holds object's targets alone.
  int IsOnlyInstallTarget(CNxObject *object) override;

  CCMRuleTab *GetCMTab() const;

  static CCMRule *GetClipboardRule();
  static void ClearClipboard();

private:
  void CreateTab();
};

// Makes the compression rule bases the rules document's kind 2; the rules
// made after it are numbered from 0, as in a program just started.
void NxInstallCompressionRuleBases();
