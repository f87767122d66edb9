#include "wizards/wizactions.h"

#include <cstdio>

#include "common/nxdraw.h"
#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxgroupobj.h"
#include "common/nxkeyobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "rules/editobject.h"
#include "rules/objectchange.h"
#include "rules/rulesdoc.h"
#include "wizards/rbtemplate.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "wizards/res/rwwizres.h"
#include "wizards/wizantispoof.h"
#include "wizards/wizgwenc.h"
#include "wizards/wizmachine.h"
#include "wizards/wiznet.h"
#include "wizards/wizserver.h"
#include "wizards/wizsgroup.h"
#include "wizards/wiztime.h"

IMPLEMENT_DYNCREATE(CNxWizActNetworkObj, CNxWizardActionGen)
IMPLEMENT_DYNCREATE(CNxWizActServersObj, CNxWizardActionGen)
IMPLEMENT_DYNCREATE(CNxWizActTimeObj, CNxWizardActionGen)
IMPLEMENT_DYNCREATE(CNxWizActResourcesObj, CNxWizardActionGen)

namespace {

// The last object wizard's saves met no answer while its run waited.
bool g_savesUnanswered = false;

bool RwWizardConnectionStands()
{
  CNxSession *session = GetSession();
  return session && !session->IsClosed();
}

}  // namespace

int RwRunObjectWizard(CNxObject *object, const char *finishText, const char *kind, int *back,
                      CNxAutoRuleBases *ruleBases, int withHomePage, int mode)
{
  CString oldName = object ? object->GetName() : "";
  // Its two saves are one change, with one outcome for the person.
  NxSetWizardObjectSaver(RwSaveWizardObject);
  const int startBack = back ? *back : 0;
  int result;
  for (;;) {
    CRwWizardSavesAwaited awaited(object);
    result = RunObjectWizard(object, finishText, kind, back, nullptr, ruleBases, withHomePage, mode);
    // Saved, the run goes on past it only once the server has answered:
    // refused then, its wizard opens again over what was typed, as after
    // a refusal in time.
    if (result == 2 || (back && *back) || !object || !(object->GetFlags() & NXOBJ_WIZARD_SAVED))
      break;
    if (!awaited.Wait(object)) {
      g_savesUnanswered = RwWizardConnectionStands();
      break;
    }
    if (!awaited.Refused())
      break;
    if (back)
      *back = startBack;
  }
  if (result != 2 && object && oldName != object->GetName())
    RwFollowKeptEdit(object, object->GetCategory(), oldName);
  return result;
}

bool RwWizardSavesUnanswered()
{
  const bool unanswered = g_savesUnanswered;
  g_savesUnanswered = false;
  return unanswered;
}

CNxWizActTimeObj::CNxWizActTimeObj()
{
  m_nameMaxLength = CNxTimeObj::kMaxNameLength;
  m_nameTooLong = IDS_WIZ_TIME_NAME_TOO_LONG;
}

#define NX_WIZARD_SYMBOL(cls, base, wizardName)                   \
  IMPLEMENT_DYNCREATE(cls, base)                                  \
  static CNxSymbolInfo g_symbol##cls(wizardName);                 \
  CNxSymbolInfo *cls::GetSymbolInfo() { return &g_symbol##cls; }

NX_WIZARD_SYMBOL(CNxWizActMachine, CNxWizActNetworkObj, "machine_wizard")
NX_WIZARD_SYMBOL(CNxWizActGateway, CNxWizActNetworkObj, "gateway_wizard")
NX_WIZARD_SYMBOL(CNxWizActAntispoofGateway, CNxWizActNetworkObj, "gateway_antispoof_wizard")
NX_WIZARD_SYMBOL(CNxWizActEncGateway, CNxWizActNetworkObj, "gateway_enc_wizard")
NX_WIZARD_SYMBOL(CNxWizActAdtrNet, CNxWizActNetworkObj, "adtr_wizard")
NX_WIZARD_SYMBOL(CNxWizActAdtrHide, CNxWizActNetworkObj, "adtr_hide_wizard")
NX_WIZARD_SYMBOL(CNxWizActNetwork, CNxWizActNetworkObj, "network_wizard")
NX_WIZARD_SYMBOL(CNxWizActNetworkGroup, CNxWizActGroupObj, "network_group_wizard")
// The service-group wizard's record carries the group's word; the lookup
// goes by the table's names only.
NX_WIZARD_SYMBOL(CNxWizActServiceGroup, CNxWizActGroupObj, "group_wizard")
NX_WIZARD_SYMBOL(CNxWizActTimeHoursObj, CNxWizActTimeObj, "time_hours_wizard")
NX_WIZARD_SYMBOL(CNxWizActTimeWeekdaysObj, CNxWizActTimeObj, "time_weekdays_wizard")
NX_WIZARD_SYMBOL(CNxWizActRadiusServObj, CNxWizActServersObj, "radius_wizard")
NX_WIZARD_SYMBOL(CNxWizActCvpServObj, CNxWizActServersObj, "cvp_wizard")
NX_WIZARD_SYMBOL(CNxWizActUfpServObj, CNxWizActServersObj, "ufp_wizard")
NX_WIZARD_SYMBOL(CNxWizActTacacsServObj, CNxWizActServersObj, "tacacs_wizard")
NX_WIZARD_SYMBOL(CNxWizActResourceFtp, CNxWizActResourcesObj, "ftp_wizard")
NX_WIZARD_SYMBOL(CNxWizActResourceSmtp, CNxWizActResourcesObj, "smtp_wizard")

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

// One page per interface entry "if-0", "if-1", ... up to the first missing
// number. A sheet holds 15 of them: the administrator is told that the
// interfaces past them keep their settings.
CPropertyPage *CNxWizActAntispoofGateway::CreatePage(int index, NxSet *working)
{
  char key[24];
  std::snprintf(key, sizeof key, "if-%d", index);
  NxSet *face = working ? working->Find(NxAtom(key)) : nullptr;
  if (!face)
    return nullptr;
  if (index == 0) {
    std::snprintf(key, sizeof key, "if-%d", int(NX_WIZARD_MAX_PAGES));
    if (working->Find(NxAtom(key)))
      AfxMessageBox(61770, MB_OK | MB_ICONINFORMATION);
  }
  return new CWizGatewayAntispoofTab(GetAttrString(face, NxAtom("ipaddr")),
                                     GetAttrString(face, NxAtom("officialname")));
}

// Only where an encryption method is the default is there anything to create.
CPropertyPage *CNxWizActEncGateway::CreatePage(int index, NxSet *)
{
  CNxObjectStore *store = GetObjectStore();
  NxSet *methods = store ? store->GetEncryptionMethods() : nullptr;
  if (index != 0 || !methods || !HasAttr(methods, NxAtom("default_method")))
    return nullptr;
  return new CWizGatewayEncTab;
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

// The server wizards: is the host defined, then the host. The TACACS
// wizard asks for its host as the CVP wizard does.
CPropertyPage *CNxWizActRadiusServObj::CreatePage(int index, NxSet *)
{
  if (index == 0)
    return new CWizGenServerTab(0);
  return index == 1 ? new CWizRadiusServerTab : nullptr;
}

CPropertyPage *CNxWizActCvpServObj::CreatePage(int index, NxSet *)
{
  if (index == 0)
    return new CWizGenServerTab(1);
  return index == 1 ? new CWizCvpServerTab : nullptr;
}

CPropertyPage *CNxWizActUfpServObj::CreatePage(int index, NxSet *)
{
  if (index == 0)
    return new CWizGenServerTab(0);
  return index == 1 ? new CWizUfpServerTab : nullptr;
}

CPropertyPage *CNxWizActTacacsServObj::CreatePage(int index, NxSet *)
{
  if (index == 0)
    return new CWizGenServerTab(1);
  return index == 1 ? new CWizCvpServerTab : nullptr;
}

CPropertyPage *CNxWizActResourceFtp::CreatePage(int index, NxSet *)
{
  if (index == 0)
    return new CWizGenAntiVirusTab;
  return index == 1 ? new CWizFtpAVTab : nullptr;
}

CPropertyPage *CNxWizActResourceSmtp::CreatePage(int index, NxSet *)
{
  if (index == 0)
    return new CWizGenAntiVirusTab;
  return index == 1 ? new CWizSmtpAVTab : nullptr;
}

void RwRegisterWizards()
{
  RwAddWizardResources();
  NxSetWizardStateReset(&CWizServiceGroupTab::ResetSharedState);
  RwRuleBaseTemplates templates;
  templates.createFromTemplate = &CreateRuleBaseFromTemplate;
  templates.runTemplateWizard = &RunTemplateWizard;
  RwSetRuleBaseTemplates(templates);
  // The actions are made by class name: they live in this file, so the
  // program that calls this has their records.
}
