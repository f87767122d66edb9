// The one tab of a compression policy: its rules in display order, with the
// hidden-rule mask, the named masks and the named queries.
#pragma once

#include "rules/model/ruletab.h"

class CCMRule;

class CCMRuleTab : public CRuleBaseTab {
public:
  CCMRuleTab() = default;
  ~CCMRuleTab() override;

  int HoldsInterfaceTarget(CInterfaceTargetObj *target) override;
  int GetRuleCount() override;
  void AppendNewRule() override;
  CNxRuleGeneral *GetRule(int row) override;
  int InsertNewRule(int position) override;
  void DeleteRule(int row) override;
  int FindRuleByWizardNumber(int n) override;
  int InsertRuleCopy(int position, CNxRuleGeneral *rule) override;
  void CopyRule(int row, CNxRuleGeneral *&slot) override;
  // The defaults of the first rule base read, the rules of "rnode" (none
  // when it is absent or empty: an empty policy), the named masks and
  // queries. Always 1.
  int LoadFromSet(NxSet *set, int quiet) override;
  // The defaults, then "rnode" with the rules, the named masks ("masks")
  // and the named queries ("queries"); "rnode" also for an empty tab.
  void SaveToSet(NxSet *set, int withImplied) override;
  int GetEditRestriction(int operation, int row) override;

  CCMRule *GetCMRule(int row) const;
};
