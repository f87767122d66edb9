// Creating and running the wizard of a wizard object (one made from a
// template and not yet described).
#pragma once

class NxSet;
class CNxObject;
class CNxWizardActionGen;

// The rule bases whose automatic address-translation rules a finished wizard
// may have changed.
class CNxAutoRuleBases {
public:
  virtual ~CNxAutoRuleBases() = default;
  // Rebuilds the automatic rules of each of the rule bases.
  virtual void UpdateAutomaticRules() = 0;
};

// The action of the wizard that the setup's `wizard_data` names for the set's
// type under kind ("default" when null): the entry is the attribute keyed by
// the type, else the list element named like it. The action shares set (one
// reference) and targets object. Null when any step finds nothing. New,
// owned by the caller.
CNxWizardActionGen *CreateWizardAction(NxSet *set, CNxObject *object, const char *kind);

// Runs the wizard of a wizard object; the result is the wizard's (0 and 3
// after a finished run, 3 asking the caller to rebuild the automatic rules;
// 2 cancelled). An object without the wizard mark gives 1 at once; one whose
// details cannot be fetched gives mode back unchanged. A finished run saves
// the object (twice when it gains `#oldname`) and marks it saved by a wizard;
// a run ended by Back or cancelled keeps the object unsaved. back, when
// given, chains the run into a longer sequence and receives whether it ended
// by Back. unused is not read.
//
// A cancelled run on an object never saved by a wizard discards the object:
// it leaves its category, and its element leaves the category's server
// table, but it is not deleted. The caller owns it from then on and must
// delete it (the result is 2 and the object's category has no entry of its
// name). In every other case the object is back in its category.
int RunObjectWizard(CNxObject *object, const char *finishText, const char *kind, int *back, void *unused,
                    CNxAutoRuleBases *ruleBases, int withHomePage, int mode);
