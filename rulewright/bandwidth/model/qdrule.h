// A bandwidth rule: which traffic (source, destination, service, time and
// the gateway interfaces it is enforced on) gets which share of bandwidth, a
// weight, guarantees and limits for the rule and per connection. Every rule
// may own a level of sub-rules; every non-empty level ends with its rule
// named "Default".
#pragma once

#include "platform/core/cstring.h"
#include "rules/model/nxrule.h"

class CQDRuleTab;
class CInterfaceTargetObj;

// The cells of a bandwidth rule.
enum { QDRULE_SRC, QDRULE_DST, QDRULE_SERVICES, QDRULE_ACTION, QDRULE_TRACK, QDRULE_INSTALL, QDRULE_TIME,
       QDRULE_CELLS };

class CQDRule : public CNxRuleGeneral {
  DECLARE_DYNAMIC(CQDRule)
public:
  // A rule of level (null: a rule of no level, such as the clipboard's).
  CQDRule(CQDRuleTab *level, int isDefault);
  ~CQDRule() override;

  // The cells keep the security rule's order.
  RuleCellRole CellRole(int cell) const override { return RwSecurityCellRole(cell); }
  CRuleBaseTab *SubRuleLevel() const override;
  CString RuleName() const override { return m_name; }
  // Cells 0, 1, 2, 5 and 6; *onlyObject as the cell's.
  int Contains(CNxObject *object, int *onlyObject) override;
  // Every cell but Action, as often as the object is found.
  int RemoveObject(CNxObject *object) override;
  // Revalidates the Install On targets of gateway; whether any named it. A
  // target that no longer stands leaves the cell while another remains; the
  // last one stays, marked invalid, so that the rule never widens to every
  // gateway.
  int UpdateInterfaceTargets(CNxObject *gateway) override;
  // Always 1: missing entries take their defaults.
  int LoadFromSet(int row, NxSet *set, int quiet) override;
  NxSet *SaveToSet() override;
  void SetDefaults() override;
  // A compound service of the Service cell that is or holds object.
  int ContainsCompoundService(CNxObject *object) override;
  // A target of the Install On cell lies within target.
  int HoldsInterfaceTarget(CInterfaceTargetObj *target) override;

  // The weight of the rate-unit settings; the limits, guarantees and the
  // admission flag 0.
  void ResetRates();
  // The weight of the rate-unit settings.
  void ResetWeight();
  // An independent copy of source with copies of its sub-rules.
  void CopyFrom(CQDRule *source);

  const CString &GetName() const { return m_name; }
  void SetName(const char *name) { m_name = name ? name : ""; }
  int IsDefault() const { return m_default; }
  CQDRuleTab *GetLevel() const { return m_level; }
  void SetLevel(CQDRuleTab *level) { m_level = level; }
  // The sub-rule level, null while the rule has none.
  CQDRuleTab *GetSubRules() const { return m_subRules; }
  // Makes the sub-rule level when there is none; the level.
  CQDRuleTab *MakeSubRules();
  // Deletes the sub-rule level and every rule in it.
  void DropSubRules();
  // The rule's level and the rule base of its sub-levels become none: for a
  // copy kept apart from any rule base.
  void Detach();

  int m_weight = 0;
  int m_limit = 0;
  int m_guarantee = 0;
  int m_connectionLimit = 0;
  int m_connectionGuarantee = 0;
  int m_guaranteeAllotment = 0;
  int m_admission = 0;
  int m_terminal = 0;
  CString m_peerGateway;
  CString m_minimum;

  // The program-wide id counter: the next rule made takes id.
  static void SetNextRuleId(WORD id);

private:
  CQDRuleTab *m_level = nullptr;
  CQDRuleTab *m_subRules = nullptr;
  CString m_name;
  int m_default = 0;
};
