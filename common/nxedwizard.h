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
// type under kind (when null: "networks" for a group of the network objects
// where the entry has it, else "default"): the entry is the attribute keyed by
// the type, else the list element named like it. The action shares set (one
// reference) and targets object. Null when any step finds nothing. New,
// owned by the caller.
CNxWizardActionGen *CreateWizardAction(NxSet *set, CNxObject *object, const char *kind);

// Runs the wizard of a wizard object; the result is the wizard's (0 and 3
// after a finished run, 3 asking the caller to rebuild the automatic rules;
// 2 cancelled). An object without the wizard mark gives 1 at once; one whose
// details cannot be fetched gives mode back unchanged. A finished run saves
// the object (twice when it gains `#oldname`, through the program's saver,
// NxSetWizardObjectSaver) and marks it saved by a wizard; a save the server
// refused opens the run again over what was typed, to be given again or
// cancelled (the object then as the run found it);
// a run ended by Back or cancelled keeps the object unsaved and gives it its
// wizard mark back (unless a wizard saved it before). back, when given,
// chains the run into a longer sequence and receives whether it ended by
// Back. unused is not read. The object is back in its category in every
// case: a caller that made the object for the run removes it itself. The
// object keeps the texts its template gave the pages, for a sequence that
// steps back into its wizard: the caller removes them when it is done.
int RunObjectWizard(CNxObject *object, const char *finishText, const char *kind, int *back, void *unused,
                    CNxAutoRuleBases *ruleBases, int withHomePage, int mode);

// How the object of a finished run goes to the server (saved, then saved
// again under a reference to itself): the program's own way of sending a
// change of several requests, when it sets one. before: the object as the
// run found it (null for one the run made, which the server does not hold
// yet). False when the server refused it: the run then opens again over
// what was typed. Without one, both saves go and their answers are not read.
using NxWizardObjectSaver = bool (*)(CNxObject *object, NxSet *before);
void NxSetWizardObjectSaver(NxWizardObjectSaver saver);

// Runs the wizard of a wizard object as the editor's starters do (the
// object managers' Edit, the rule cells' Activate Wizard, the editing
// routine's wizard mode): direct editing offered, the home page as asked,
// the name editable; then the shared state of the wizard pages is reset,
// and an object not cancelled loses the texts its template gave the pages.
// The caller has taken the object out of its category and cleared its mark.
// Returns the run's result, or -1 when the object's type has no wizard.
int RunWizardOfObject(CNxObject *object, int withHomePage);
