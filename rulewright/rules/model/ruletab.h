// Tabs of a rule base: the ordered rules of one kind with their masks,
// queries and global-rule counts. The security tab also shows the implied
// pseudo-rules of the policy properties; the address-translation tab keeps
// the automatic rules in their block.
#pragma once

#include <vector>

#include "platform/core/basetypes.h"
#include "rules/model/nxrule.h"
#include "rules/model/nxrulemask.h"

class NxSet;
class CNxObject;
class CInterfaceTargetObj;

// Operations asked about before an edit.
enum {
  NXEDIT_CLICK = 0, NXEDIT_DOUBLE_CLICK = 1, NXEDIT_COMMENT = 2, NXEDIT_INSTALL_TARGET = 3,
  NXEDIT_CONTEXT_MENU = 4, NXEDIT_HIDE = 5, NXEDIT_PASTE_BELOW = 6, NXEDIT_PASTE_ABOVE = 7,
  NXEDIT_PASTE_TOP = 8, NXEDIT_PASTE_BOTTOM = 9, NXEDIT_DELETE = 10, NXEDIT_COPY = 11, NXEDIT_DISABLE = 12,
};

class CRuleBaseTab {
public:
  CRuleBaseTab() = default;
  virtual ~CRuleBaseTab();
  CRuleBaseTab(const CRuleBaseTab &) = delete;
  CRuleBaseTab &operator=(const CRuleBaseTab &) = delete;

  virtual int GetInsertEnd();
  virtual int GetInsertBegin();
  virtual int GetTabStatus();
  virtual int GetRuleCount();
  virtual void AppendNewRule();
  // The rule at row, null outside 0..count-1.
  virtual CNxRuleGeneral *GetRule(int row);
  virtual int InsertNewRule(int position);
  virtual void DeleteRule(int row);
  virtual int FindRuleByWizardNumber(int n);
  // A copy of rule inserted at position: its row, -1 for a null rule.
  virtual int InsertRuleCopy(int position, CNxRuleGeneral *rule);
  // Replaces the slot's rule by a copy of the rule at row.
  virtual void CopyRule(int row, CNxRuleGeneral *&slot);
  virtual int LoadFromSet(NxSet *set, int quiet);
  virtual void SaveToSet(NxSet *set, int withImplied);
  // What SaveToSet(set, 0) does to the tab and its rules, writing nothing.
  virtual void PrepareSave() {}
  // A fresh tab becomes what LoadFromSet(set, quiet) gives for the set
  // source's SaveToSet(set, 0) wrote, source prepared: LoadFromSet's
  // answer, or -1 when this kind of tab cannot (the caller goes through
  // the set).
  virtual int LoadAsSaved(CRuleBaseTab &, int) { return -1; }
  // Whether a rule holds object; with result, one "rule" entry per rule.
  virtual int FindObjectUse(CNxObject *object, NxSet *result);
  virtual int FindCompoundServiceUse(CNxObject *object, NxSet *result);
  // Whether a rule's action names the object called name where the use
  // needs the object to hold need (CNxRuleGeneral::ActionNeeds); with
  // result, one "rule" entry per rule, as FindObjectUse gives.
  int FindActionNeeding(const char *name, const char *need, NxSet *result);
  virtual void ResetRuleLayouts();
  // ResetRuleLayouts called right after LoadFromSet or LoadAsSaved, with
  // nothing in between that could change the store's objects: a tab may
  // keep what its load made then instead of making it again.
  virtual void ResetRuleLayoutsAfterLoad() { ResetRuleLayouts(); }
  virtual void UpdateAutomaticRules();
  // 0 allows the edit; else the string id of the refusal.
  virtual int GetEditRestriction(int operation, int row);
  virtual int CanShowImpliedRules(int mode);
  virtual int ShowImpliedRules(int mode);
  virtual int RemoveObject(CNxObject *object);
  // The references to oldName that the elements the rules' cells own hold
  // name newName instead (CRuleCell::RetargetReferences), in every rule of
  // the tab, and so do its saved queries. Gives how many changed.
  virtual int RetargetReferences(const char *oldName, const char *newName);
  // The objects the tab's saved queries look for, named oldName, are named
  // newName: a query goes on finding what it found. Gives how many changed.
  int RetargetQueries(const char *oldName, const char *newName);
  virtual int UpdateInterfaceTargets(CNxObject *object);
  virtual int HasGlobalRules() { return m_hasGlobalRules; }
  virtual int GetGlobalBeforeCount() { return m_globalBefore; }
  virtual int GetGlobalAfterCount() { return m_globalAfter; }
  // Whether a rule of the tab holds the interface target in its Install On cell.
  virtual int HoldsInterfaceTarget(CInterfaceTargetObj *target);

  void NumberRulesFromOne();
  // The smallest id in 1..rule count that no rule carries, 0 when all are taken.
  WORD NewRuleId();
  int IsRuleHidden(int row);
  void SetRuleHidden(int row, int hide);
  void ClearMask() { m_mask.Clear(); }
  NxSet *GetMaskSet() const { return m_mask.SaveToSet(); }
  void SetMaskFromSet(NxSet *set) { m_mask.LoadFromSet(set); }
  int FetchNamedMask(const char *name);
  void StoreNamedMask(const char *name);
  void RemoveNamedMask(const char *name) { m_namedMasks.RemoveMask(name); }
  void BeginMaskNames() { m_namedMasks.BeginNames(); }
  const char *NextMaskName() { return m_namedMasks.NextName(); }
  CNxRuleMask &GetMask() { return m_mask; }
  CNxRuleMaskCollection &GetNamedMasks() { return m_namedMasks; }
  NxSet *GetQueries() const { return m_queries; }
  // Takes a reference on the set (null: none).
  void SetQueries(NxSet *queries);
  int GetImpliedMode() const { return m_impliedMode; }

protected:
  // Takes the rule out of the array (no delete) after purging its id from
  // the masks.
  CNxRuleGeneral *Detach(int row);
  void PurgeRuleId(CNxRuleGeneral *rule);
  // Masks and queries of a set: the hidden mask emptied, the named masks and
  // queries replaced by those under the keys (none when absent).
  void ReadMasksAndQueries(NxSet *set, const char *masksKey, const char *queriesKey);
  void WriteMasksAndQueries(NxSet *set, const char *masksKey, const char *queriesKey);
  // What ReadMasksAndQueries takes from what source's WriteMasksAndQueries wrote.
  void TakeSavedMasksAndQueries(const CRuleBaseTab &source);
  // Each rule source's SaveToSet writes (not skip) made a fresh Rule by
  // LoadAsSaved, in order. security: a rule that fails ends the load (kept
  // in the tab) and the global rules are counted; else a failed rule is
  // left out. 1, or 0 when one failed.
  template <class Rule>
  int LoadRulesAsSaved(CRuleBaseTab &source, int quiet, bool security, bool (*skip)(CNxRuleGeneral *));
  void CountGlobalRule(CNxRuleGeneral *rule);
  void DeleteAllRules();

  int m_globalBefore = 0;
  int m_globalAfter = 0;
  int m_hasGlobalRules = 0;
  int m_impliedMode = 0;
  CNxRuleMask m_mask;
  CNxRuleMaskCollection m_namedMasks;
  NxSet *m_queries = nullptr;
  std::vector<CNxRuleGeneral *> m_rules;

  friend class CNxRuleBase;
};

class CNxRuleTab : public CRuleBaseTab {
public:
  CNxRuleTab() = default;
  ~CNxRuleTab() override = default;

  int GetInsertEnd() override;
  int GetInsertBegin() override;
  int GetRuleCount() override;
  void AppendNewRule() override;
  CNxRuleGeneral *GetRule(int row) override;
  int InsertNewRule(int position) override;
  void DeleteRule(int row) override;
  int FindRuleByWizardNumber(int n) override;
  int InsertRuleCopy(int position, CNxRuleGeneral *rule) override;
  void CopyRule(int row, CNxRuleGeneral *&slot) override;
  int LoadFromSet(NxSet *set, int quiet) override;
  void SaveToSet(NxSet *set, int withImplied) override;
  void PrepareSave() override;
  int LoadAsSaved(CRuleBaseTab &source, int quiet) override;
  int GetEditRestriction(int operation, int row) override;
  int CanShowImpliedRules(int mode) override;
  int ShowImpliedRules(int mode) override;
  virtual int FindPlaceHolder();
  virtual void NumberRules();

  int GetFirstImpliedCount() const { return m_firstImplied; }
  int GetBeforeLastImpliedCount() const { return m_beforeLastImplied; }
  int GetLastImpliedCount() const { return m_lastImplied; }
  int GetFirstDisplayNumber() const { return m_firstNumber; }
  // Appends the rules of a tab that loaded completely (global rules), with
  // its global counts; other is left empty.
  void AppendRulesFrom(CNxRuleTab &other);

private:
  CNxRule *MakePseudoRule(NxSet *definition, DWORD flags);

  int m_firstImplied = 0;
  int m_beforeLastImplied = 0;
  int m_lastImplied = 0;
  int m_firstNumber = 1;
};

class CNxRuleAdTrTab : public CRuleBaseTab {
public:
  CNxRuleAdTrTab() = default;
  ~CNxRuleAdTrTab() override = default;

  int GetRuleCount() override;
  CNxRuleGeneral *GetRule(int row) override;
  int InsertNewRule(int position) override;
  void DeleteRule(int row) override;
  int FindRuleByWizardNumber(int n) override;
  int InsertRuleCopy(int position, CNxRuleGeneral *rule) override;
  void CopyRule(int row, CNxRuleGeneral *&slot) override;
  int LoadFromSet(NxSet *set, int quiet) override;
  void SaveToSet(NxSet *set, int withImplied) override;
  void PrepareSave() override;
  int LoadAsSaved(CRuleBaseTab &source, int quiet) override;
  void ResetRuleLayouts() override;
  void ResetRuleLayoutsAfterLoad() override;
  void UpdateAutomaticRules() override;
  int GetEditRestriction(int operation, int row) override;
  // 1 when no rule after row is automatic or of block 0, else 0.
  virtual int GetNewRuleBlock(int row);
  virtual int GetAutomaticInsertPoint();

private:
  // Whether the last build of the automatic rules was cut at its limit.
  int m_buildCut = 0;
  // Set by a load's build of the automatic rules, taken by the first reset
  // after it: a reset right after the load would build the same rules.
  bool m_builtByLoad = false;
};
