#include "wizards/wizactions.h"

#include "common/nxdraw.h"
#include "common/nxgroupobj.h"
#include "wizards/res/rwwizres.h"
#include "wizards/wizmachine.h"
#include "wizards/wiznet.h"
#include "wizards/wizsgroup.h"
#include "wizards/wiztime.h"

IMPLEMENT_DYNCREATE(CNxWizActNetworkObj, CNxWizardActionGen)
IMPLEMENT_DYNCREATE(CNxWizActServersObj, CNxWizardActionGen)
IMPLEMENT_DYNCREATE(CNxWizActTimeObj, CNxWizardActionGen)
IMPLEMENT_DYNCREATE(CNxWizActResourcesObj, CNxWizardActionGen)

#define NX_WIZARD_SYMBOL(cls, base, wizardName)                   \
  IMPLEMENT_DYNCREATE(cls, base)                                  \
  static CNxSymbolInfo g_symbol##cls(wizardName);                 \
  CNxSymbolInfo *cls::GetSymbolInfo() { return &g_symbol##cls; }

NX_WIZARD_SYMBOL(CNxWizActMachine, CNxWizActNetworkObj, "machine_wizard")
NX_WIZARD_SYMBOL(CNxWizActGateway, CNxWizActNetworkObj, "gateway_wizard")
NX_WIZARD_SYMBOL(CNxWizActAdtrNet, CNxWizActNetworkObj, "adtr_wizard")
NX_WIZARD_SYMBOL(CNxWizActAdtrHide, CNxWizActNetworkObj, "adtr_hide_wizard")
NX_WIZARD_SYMBOL(CNxWizActNetwork, CNxWizActNetworkObj, "network_wizard")
NX_WIZARD_SYMBOL(CNxWizActNetworkGroup, CNxWizActGroupObj, "network_group_wizard")
// The service-group wizard's record carries the group's word; the lookup
// goes by the table's names only.
NX_WIZARD_SYMBOL(CNxWizActServiceGroup, CNxWizActGroupObj, "group_wizard")
NX_WIZARD_SYMBOL(CNxWizActTimeHoursObj, CNxWizActTimeObj, "time_hours_wizard")
NX_WIZARD_SYMBOL(CNxWizActTimeWeekdaysObj, CNxWizActTimeObj, "time_weekdays_wizard")

CPropertyPage *CNxWizActMachine::CreatePage(int index, NxSet *)
{
  return index == 0 ? new CWizMachineGenTab : nullptr;
}

CPropertyPage *CNxWizActGateway::CreatePage(int index, NxSet *)
{
  if (index == 0)
    return new CWizMachineGenTab;
  return index == 1 ? new CWizGatewayGenTab : nullptr;
}

CPropertyPage *CNxWizActAdtrNet::CreatePage(int index, NxSet *) { return index == 0 ? new CWizAdtrTab : nullptr; }

CPropertyPage *CNxWizActAdtrHide::CreatePage(int index, NxSet *)
{
  return index == 0 ? new CWizAdtrHideTab : nullptr;
}

CPropertyPage *CNxWizActNetwork::CreatePage(int index, NxSet *) { return index == 0 ? new CWizNetTab : nullptr; }

CPropertyPage *CNxWizActNetworkGroup::CreateGroupPage(int index, CNxGroupObj *group, NxSet *)
{
  return index == 0 ? new CWizNetObjGroupTab(group) : nullptr;
}

CPropertyPage *CNxWizActServiceGroup::CreateGroupPage(int index, CNxGroupObj *group, NxSet *)
{
  return index == 0 ? new CWizServiceGroupTab(group) : nullptr;
}

CPropertyPage *CNxWizActTimeHoursObj::CreatePage(int index, NxSet *)
{
  return index == 0 ? new CWizTimeHoursTab : nullptr;
}

CPropertyPage *CNxWizActTimeWeekdaysObj::CreatePage(int index, NxSet *)
{
  return index == 0 ? new CWizTimeWeekdaysTab : nullptr;
}

void RwRegisterWizards()
{
  RwAddWizardResources();
  NxSetWizardStateReset(&CWizServiceGroupTab::ResetSharedState);
  // The actions are made by class name: they live in this file, so the
  // program that calls this has their records.
}
