// The Install On cell of the bandwidth and compression rules: a list of
// interface targets, each kept with the entry set it was read from, so that
// a save writes back what was read.
#pragma once

#include "rules/model/rulecell.h"

class NxSet;

// An Install On entry that this editor cannot resolve (a gateway the store
// lacks, or an interface its gateway lacks): kept as read and written back
// unchanged, so that the rule never widens to every gateway. Named after
// the gateway it names.
class CMissingInterfaceTargetObj : public CNxMissingObj {
  DECLARE_DYNCREATE(CMissingInterfaceTargetObj)
public:
  const char *GetName() override;
};

// {target Any, interface Any, direction eitherbound}: what an empty cell (All)
// is written as. New, for the caller.
NxSet *NxMakeDefaultInstallOnEntry();

// Reads ruleSet's "installon" list into cell; a rule set without one first
// gains one holding the default entry. Entries naming "Any" (or "All") leave
// the cell empty. prefix names the interface settings that say which
// directions are active and give the targets' rates ("qd" bandwidth);
// activePrefix, when given, names the active settings instead ("slc"). The
// labels show the interface's own rates, "qd", for either kind. A target none
// of whose directions is active is read marked invalid, as a gateway's OK
// would mark it.
void NxLoadInterfaceInstallOn(CRuleCell *cell, NxSet *ruleSet, const char *prefix,
                              const char *activePrefix = nullptr);
// Sets ruleSet's "installon" to the cell's entry sets, or to the cell's
// empty value when it holds none.
void NxSaveInterfaceInstallOn(CRuleCell *cell, NxSet *ruleSet);

// "In" or "Out", the rate in the current rate unit without trailing zeros,
// and the unit name.
CString NxInterfaceDirectionLabel(int direction, int bytesPerSecond);
// Installs the rate units' form for the labels of interface targets.
void NxUseRateUnitsForTargetLabels();
// Checks again the targets in cell that name gateway's interfaces: one whose
// interface or active direction is gone stays in the cell marked invalid,
// as the load shows it, so that no target leaves a rule unseen and the rule
// never widens to every gateway. Whether any target
// named gateway. prefix names the interface settings that say which
// directions are active ("qd" bandwidth, "slc" compression).
int NxRevalidateInterfaceTargets(CRuleCell *cell, CNxObject *gateway, const char *prefix);
