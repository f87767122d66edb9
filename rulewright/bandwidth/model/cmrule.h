// A compression rule: which traffic (source, destination, service, time and
// the gateway interfaces it is enforced on) is compressed or passed
// uncompressed, with which peer gateway and which dictionary settings. The
// rules of a compression policy form a flat list: no names, no sub-rules,
// no Default rule, no track.
#pragma once

#include "platform/core/cstring.h"
#include "rules/model/nxrule.h"

class CInterfaceTargetObj;

// The cells of a compression rule.
enum { CMRULE_SRC, CMRULE_DST, CMRULE_SERVICES, CMRULE_ACTION, CMRULE_INSTALL, CMRULE_TIME, CMRULE_CELLS };

class CCMRule : public CNxRuleGeneral {
  DECLARE_DYNCREATE(CCMRule)
public:
  CCMRule();
  ~CCMRule() override;

  RuleCellRole CellRole(int cell) const override;
  // Cells 0, 1, 2, 4 and 5; *onlyObject as the cell's.
  int FindObject(CNxObject *object, int *onlyObject);
  int Contains(CNxObject *object, int *onlyObject) override { return FindObject(object, onlyObject); }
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
  // A compound service of the Service cell that is object itself.
  int UsesCompoundService(CNxObject *object);
  int ContainsCompoundService(CNxObject *object) override { return UsesCompoundService(object); }
  // A target of the Install On cell lies within target.
  int HoldsInterfaceTarget(CInterfaceTargetObj *target) override;

  // The Install On cell's own entry for an empty cell (every gateway, every
  // interface, both directions), made afresh.
  void MakeDefaultInstallOnSet();
  // Reads ruleSet's "installon" into the Install On cell.
  void LoadInstallOn(NxSet *ruleSet);
  // The cells, the comment, the action and the dictionary settings of
  // source; not its disabled flag nor its block number.
  void CopyFrom(CCMRule *source);

  int m_compress = 1;
  unsigned m_dictionaryUpdate = 0;
  unsigned m_dictionarySize = 0;
  unsigned m_intDictionarySize = 0;
  // The allowed peer gateway; "Any" or empty: any gateway.
  CString m_peerName;

  // The program-wide id counter of compression rules: the next rule made
  // takes id. A rule read keeps the id it was saved with (see the tab).
  static void SetNextRuleId(WORD id);
  // The counter moves to id + 1 when it is not past id already.
  static void MoveNextRuleIdPast(WORD id);
};
