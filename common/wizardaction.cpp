/*
 * Runs an object wizard on a working copy, which the target takes over when the run ends by finish
 * or back without direct editing. Both RunWizard versions lead to RunWith, which collects the
 * pages through MakePage, shows them through RunSheet and then applies or drops the copy. Group
 * wizards differ in where their pages come from and how the opening page is chosen. Separately, a
 * replaceable table maps wizard names to action classes, and an installed function clears state
 * kept between runs.
 */
#include "common/wizardaction.h"

#include <strings.h>

#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxwiz.h"
#include "nxset/nxset.h"
#include "platform/qt/propsheet.h"

IMPLEMENT_DYNCREATE(CNxWizardActionGen, CNxObject)
IMPLEMENT_DYNCREATE(CNxWizActGroupObj, CNxWizardActionGen)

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
void (*g_stateReset)() = nullptr;

}  // namespace

const NxWizardActionName *GetWizardActionNames() { return g_names; }
// Only the pointer is kept, so the table must outlive its use and end with a null wizardName,
// where FindWizardActionClass stops.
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

void NxSetWizardStateReset(void (*reset)()) { g_stateReset = reset; }

void NxResetWizardSharedState()
{
  if (g_stateReset)
    g_stateReset();
}

CPropertyPage *CNxWizardActionGen::CreatePage(int, NxSet *) { return nullptr; }
CPropertyPage *CNxWizardActionGen::MakePage(int index, NxSet *working) { return CreatePage(index, working); }

int CNxWizardActionGen::RunSheet(NxSet *working, CPropertyPage *const *pages, int count, int openOnLast,
                                 int chained, int *directEdit)
{
  CNxWizardGenSheet sheet(IDS_WIZARD_CAPTION, nullptr, 0);
  sheet.m_working = working;
  sheet.m_finishText = m_finishText;
  sheet.m_openOnLastPage = openOnLast;
  sheet.m_offerDirectEditing = m_offerDirectEditing;
  sheet.m_withHomePage = m_withHomePage;
  sheet.m_nameEditable = m_nameEditable;
  sheet.m_nameMaxLength = m_nameMaxLength;
  sheet.m_nameTooLong = m_nameTooLong;
  CWizGeneralTab home;
  auto join = [&](CPropertyPage *page) {
    if (auto *wizardPage = dynamic_cast<CNxWizardPage *>(page)) {
      wizardPage->m_chained = chained;
      wizardPage->m_working = working;
      wizardPage->m_wizSheet = &sheet;
    }
    sheet.AddPage(page);
  };
  if (m_withHomePage)
    join(&home);
  for (int i = 0; i < count; ++i)
    join(pages[i]);
  int end = int(sheet.DoModal());
  *directEdit = m_withHomePage ? home.m_directEdit : 0;
  // The pages outlive the sheet: they leave it before it goes.
  for (int i = 0; i < count; ++i)
    sheet.RemovePage(pages[i]);
  sheet.RemovePage(&home);
  return end;
}

// back works both ways: a non-zero value coming in opens the sheet on its last page, and a run
// that applies its copy overwrites it with 1 for back or 0 for finish.
int CNxWizardActionGen::RunWizard(int *back, int) { return RunWith(back, back ? *back : 0); }

int CNxWizardActionGen::RunWith(int *back, int openOnLast)
{
  if (!m_target)
    return 2;
  NxSet *working = nxset_addref(nxset_copy(m_set, -1));
  std::vector<CPropertyPage *> pages;
  // The index asked for is the number of pages made so far, starting at 0. The first null ends the
  // list, and once 15 pages exist index 15 is not requested.
  while (int(pages.size()) < NX_WIZARD_MAX_PAGES) {
    CPropertyPage *page = MakePage(int(pages.size()), working);
    if (!page)
      break;
    pages.push_back(page);
  }
  int result;
  if (pages.empty() && !m_withHomePage) {
    result = 1;
  } else {
    int directEdit = 0;
    int end = RunSheet(working, pages.data(), int(pages.size()), openOnLast, back != nullptr, &directEdit);
    if (end != NX_WIZARD_FINISH && end != NX_WIZARD_BACK) {
      result = 2;
    } else if (m_withHomePage && directEdit) {
      // The target is edited directly instead, so the working copy is dropped and *back keeps its
      // incoming value.
      result = m_target->Edit();
    } else {
      // Compared before the hand-over, since afterwards the target holds the working set itself
      // and no difference could be found.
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

// The mode, not *back, decides the opening page here: mode 0 passes 1 for openOnLast, any other
// mode 0. *back still receives how an applied run ended.
int CNxWizActGroupObj::RunWizard(int *back, int mode) { return RunWith(back, mode == 0 ? 1 : 0); }

CPropertyPage *CNxWizActGroupObj::CreateGroupPage(int, CNxGroupObj *, NxSet *) { return nullptr; }

CPropertyPage *CNxWizActGroupObj::MakePage(int index, NxSet *working)
{
  // CreatePage is bypassed for groups. A target that is not a CNxGroupObj reaches CreateGroupPage
  // as null.
  return CreateGroupPage(index, dynamic_cast<CNxGroupObj *>(m_target), working);
}
