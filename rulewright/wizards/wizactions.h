// The object wizards' actions: one class per wizard, found by the wizard
// name that the setup's `wizard_data` gives for an object's type (the table
// in common/wizardaction), each making the pages of its wizard in order.
// RwRegisterWizards links them into the program and installs what the
// shared code reaches of the wizards.
#pragma once

#include "common/wizardaction.h"

class CNxWizActNetworkObj : public CNxWizardActionGen {
  DECLARE_DYNCREATE(CNxWizActNetworkObj)
};
class CNxWizActServersObj : public CNxWizardActionGen {
  DECLARE_DYNCREATE(CNxWizActServersObj)
};
// The time wizards take no name longer than the time object's sheet does.
class CNxWizActTimeObj : public CNxWizardActionGen {
  DECLARE_DYNCREATE(CNxWizActTimeObj)
public:
  CNxWizActTimeObj();
};
class CNxWizActResourcesObj : public CNxWizardActionGen {
  DECLARE_DYNCREATE(CNxWizActResourcesObj)
};

// A concrete wizard: its pages and its symbol record (whose type name is
// the wizard's name).
#define NX_WIZARD_ACTION(cls, base)                                     \
  class cls : public base {                                             \
    DECLARE_DYNCREATE(cls)                                              \
  public:                                                               \
    CPropertyPage *CreatePage(int index, NxSet *working) override;      \
    CNxSymbolInfo *GetSymbolInfo() override;                            \
  };
#define NX_WIZARD_GROUP_ACTION(cls)                                                         \
  class cls : public CNxWizActGroupObj {                                                    \
    DECLARE_DYNCREATE(cls)                                                                  \
  public:                                                                                   \
    CPropertyPage *CreateGroupPage(int index, CNxGroupObj *group, NxSet *working) override; \
    CNxSymbolInfo *GetSymbolInfo() override;                                                \
  };

NX_WIZARD_ACTION(CNxWizActMachine, CNxWizActNetworkObj)
NX_WIZARD_ACTION(CNxWizActGateway, CNxWizActNetworkObj)
NX_WIZARD_ACTION(CNxWizActAntispoofGateway, CNxWizActNetworkObj)
NX_WIZARD_ACTION(CNxWizActEncGateway, CNxWizActNetworkObj)
NX_WIZARD_ACTION(CNxWizActAdtrNet, CNxWizActNetworkObj)
NX_WIZARD_ACTION(CNxWizActAdtrHide, CNxWizActNetworkObj)
NX_WIZARD_ACTION(CNxWizActNetwork, CNxWizActNetworkObj)
NX_WIZARD_GROUP_ACTION(CNxWizActNetworkGroup)
NX_WIZARD_GROUP_ACTION(CNxWizActServiceGroup)
NX_WIZARD_ACTION(CNxWizActTimeHoursObj, CNxWizActTimeObj)
NX_WIZARD_ACTION(CNxWizActTimeWeekdaysObj, CNxWizActTimeObj)
NX_WIZARD_ACTION(CNxWizActRadiusServObj, CNxWizActServersObj)
NX_WIZARD_ACTION(CNxWizActCvpServObj, CNxWizActServersObj)
NX_WIZARD_ACTION(CNxWizActUfpServObj, CNxWizActServersObj)
NX_WIZARD_ACTION(CNxWizActTacacsServObj, CNxWizActServersObj)
NX_WIZARD_ACTION(CNxWizActResourceFtp, CNxWizActResourcesObj)
NX_WIZARD_ACTION(CNxWizActResourceSmtp, CNxWizActResourcesObj)

class CNxAutoRuleBases;
class CNxObject;

// RunObjectWizard as the wizards' own steps run it (the rule-base wizard's
// object steps, a server's host and a resource's CVP server defined first,
// the networks behind a gateway's interface): a name the run gave the object
// is then followed wherever the object was named, as after an edit in its
// manager. A run left by Back keeps its set, and so its name, too.
// The run goes on past the object only once the server has answered its
// saves: it waits for answers that did not come in time, and a late
// refusal opens the object's wizard again.
int RwRunObjectWizard(CNxObject *object, const char *finishText, const char *kind, int *back,
                      CNxAutoRuleBases *ruleBases, int withHomePage, int mode);
// Whether the last object wizard's saves met no answer while its run
// waited for them (asked once: the answer is cleared).
bool RwWizardSavesUnanswered();

// Installs the wizards: their resources, the reset of the pages' shared
// state, and the run-time class records of the actions. At start-up.
void RwRegisterWizards();
