// One level of the bandwidth rule tree: the root level of a rule base or the
// sub-rules of one rule. The grid shows one level at a time; the where-used
// scan, the object removal, the interface-target checks and the save always
// start from the root level, whichever level they are asked of.
#pragma once

#include "platform/core/cstring.h"
#include "rules/model/ruletab.h"

class CQDRule;
class CQDRuleBase;

class CQDRuleTab : public CRuleBaseTab {
public:
  // ruleBase may be null (a level of a copy kept apart from any rule base).
  CQDRuleTab(CQDRuleBase *ruleBase, CQDRule *parent);
  ~CQDRuleTab() override;

  int HoldsInterfaceTarget(CInterfaceTargetObj *target) override;
  int GetRuleCount() override;
  CNxRuleGeneral *GetRule(int row) override;
  void AppendNewRule() override;
  // Lands before the level's Default rule; an empty level gains one.
  int InsertNewRule(int position) override;
  void DeleteRule(int row) override;
  int FindRuleByWizardNumber(int n) override;
  int InsertRuleCopy(int position, CNxRuleGeneral *rule) override;
  void CopyRule(int row, CNxRuleGeneral *&slot) override;
  // Reads the rule base's set into this (the root) level: the defaults of
  // the first rule base read, then the rule tree. Always 1.
  int LoadFromSet(NxSet *set, int quiet) override;
  void SaveToSet(NxSet *set, int withImplied) override;
  // One "rule" entry per rule using the object, anywhere in the tree, its
  // serial number the rule's path ("\Office\Mail").
  int FindObjectUse(CNxObject *object, NxSet *result) override;
  int FindCompoundServiceUse(CNxObject *object, NxSet *result) override;
  int GetEditRestriction(int operation, int row) override;
  int RemoveObject(CNxObject *object) override;
  // In every rule of the tree.
  int RetargetReferences(const char *oldName, const char *newName) override;
  int UpdateInterfaceTargets(CNxObject *gateway) override;

  // Whether a rule of level or of any level under it has exactly name.
  static int NameExists(const char *name, CQDRuleTab *level);

  CQDRule *GetQDRule(int row) const;
  CQDRule *GetParentRule() const { return m_parent; }
  CQDRuleBase *GetRuleBase() const { return m_ruleBase; }
  void SetRuleBase(CQDRuleBase *ruleBase) { m_ruleBase = ruleBase; }
  // Appends rule (the level takes it) without any other change.
  void AppendRule(CQDRule *rule);
  // Appends a new Default rule with its defaults and a row layout.
  CQDRule *AppendDefaultRule();
  // The level the tree-wide operations start from.
  CQDRuleTab *Root();

private:
  // Reads the "rule" entries of set's "rnode" into this level; depth counts
  // the levels above.
  void LoadLevel(NxSet *set, int depth);
  void WriteLevel(NxSet *set) const;

  CQDRule *m_parent;
  CQDRuleBase *m_ruleBase;
};
