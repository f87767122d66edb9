#include "common/wizardaction.h"

#include <strings.h>

#include <vector>

#include "nxset/nxset.h"
#include "platform/qt/propsheet.h"

IMPLEMENT_DYNCREATE(CNxWizardActionGen, CNxObject)

namespace {

const NxWizardActionName kNames[] = {
    {"machine_wizard", "CNxWizActMachine"},
    {"gateway_wizard", "CNxWizActGateway"},
    {"gateway_antispoof_wizard", "CNxWizActAntispoofGateway"},
    {"gateway_enc_wizard", "CNxWizActEncGateway"},
    {"adtr_wizard", "CNxWizActAdtrNet"},
    {"adtr_hide_wizard", "CNxWizActAdtrHide"},
    {"network_wizard", "CNxWizActNetwork"},
    {"network_group_wizard", "CNxWizActNetworkGroup"},
    {"service_group_wizard", "CNxWizActServiceGroup"},
    {"radius_wizard", "CNxWizActRadiusServObj"},
    {"cvp_wizard", "CNxWizActCvpServObj"},
    {"ufp_wizard", "CNxWizActUfpServObj"},
    {"tacacs_wizard", "CNxWizActTacacsServObj"},
    {"time_hours_wizard", "CNxWizActTimeHoursObj"},
    {"time_weekdays_wizard", "CNxWizActTimeWeekdaysObj"},
    {"ftp_wizard", "CNxWizActResourceFtp"},
    {"smtp_wizard", "CNxWizActResourceSmtp"},
    {nullptr, nullptr},
};

const NxWizardActionName *g_names = kNames;

}  // namespace

const NxWizardActionName *GetWizardActionNames() { return g_names; }
void SetWizardActionNames(const NxWizardActionName *table) { g_names = table ? table : kNames; }

const char *FindWizardActionClass(const char *wizardName)
{
  if (!wizardName)
    return nullptr;
  for (const NxWizardActionName *row = g_names; row->wizardName; ++row)
    if (strcasecmp(row->wizardName, wizardName) == 0)
      return row->className;
  return nullptr;
}

CPropertyPage *CNxWizardActionGen::CreatePage(int, NxSet *) { return nullptr; }

int CNxWizardActionGen::RunSheet(NxSet *, CPropertyPage *const *, int, int, int, int *directEdit)
{
  *directEdit = 0;
  return IDCANCEL;
}

int CNxWizardActionGen::RunWizard(int *back, int)
{
  if (!m_target)
    return 2;
  NxSet *working = nxset_addref(nxset_copy(m_set, -1));
  std::vector<CPropertyPage *> pages;
  while (int(pages.size()) < NX_WIZARD_MAX_PAGES) {
    CPropertyPage *page = CreatePage(int(pages.size()), working);
    if (!page)
      break;
    pages.push_back(page);
  }
  int result;
  if (pages.empty() && !m_withHomePage) {
    result = 1;
  } else {
    int directEdit = 0;
    int end = RunSheet(working, pages.data(), int(pages.size()), back ? *back : 0, back != nullptr, &directEdit);
    if (end != NX_WIZARD_FINISH && end != NX_WIZARD_BACK) {
      result = 2;
    } else if (m_withHomePage && directEdit) {
      result = m_target->Edit();
    } else {
      result = m_target->DiffersFrom(working) ? 0 : 1;
      // AssignSet takes a reference over: hand it the one held here.
      m_target->AssignSet(working);
      working = nullptr;
      if (back)
        *back = end == NX_WIZARD_BACK ? 1 : 0;
    }
  }
  nxset_release(working);
  for (CPropertyPage *page : pages)
    delete page;
  return result;
}
