// Every dialog, page and sheet template the editor installs reads at its
// designed size: controls inside their window, none on top of another, every
// text fitting its control.
#include <gtest/gtest.h>

#include "bandwidth/model/qdmodelstrings.h"
#include "bandwidth/cmdialogs.h"
#include "bandwidth/propqdpage.h"
#include "bandwidth/qdactiondlg.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/res/rwaddifres.h"
#include "bandwidth/rulenamedlg.h"

#include "common/nxedaccount.h"
#include "common/nxedserver.h"
#include "common/res/nxwizres.h"
#include "common/policywarning.h"
#include "common/res/serveropres.h"
#include "platform/core/strtable.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/test/layoutcheck.h"
#include "objdlg/res/rwsrvwithres.h"
#include "objdlg/res/rwtimeres.h"
#include "objdlg/res/rwurimatch.h"
#include "objdlg/res/rwldapres.h"
#include "objdlg/res/rwresres.h"
#include "objdlg/res/rwsvrres.h"
#include "props/res/rwpropsres.h"
#include "rules/res/rwaclres.h"
#include "rules/maskdlg.h"
#include "rules/querydlgs.h"
#include "rules/res/rwaddobjres.h"
#include "rulewright/rules/model/rulemodelhost.h"
#include "shell/res/rwinstallres.h"
#include "shell/res/rwopenpolicyres.h"
#include "shell/res/rwpolicyres.h"
#include "shell/res/rwres.h"
#include "shell/verifyview.h"
#include "vpn/res/rwactres.h"
#include "vpn/res/rwcertres.h"
#include "vpn/res/rwencobjres.h"
#include "vpn/res/rwsecretres.h"
#include "wizards/res/rwwizres.h"
#include "tests/support/stringids.h"
#include "vpn/keyviewers.h"
#include "vpn/res/rwvpnres.h"

namespace {

// Start-up's tables and every table the editor adds when a window first needs it.
void InstallEverything()
{
  RwInstallResources();
  RwAddActionResources();
  RwAddEncryptionObjectResources();
  RwAddCertificateResources();
  RwAddSharedSecretResources();
  RwAddObjectManagerResources();
  RwAddInstallResources();
  RwAddPolicyResources();
  RwAddOpenPolicyResources();
  RwAddAccessListResources();
  RwAddMaskResources();
  RwAddQueryResources();
  RwAddRuleNameResources();
  RwAddKeyViewerResources();
  RwAddVerifyViewResources();
  NxAddEditorHelperResources();
  NxAddPolicyWarningResources();
  NxAddServerOperationResources();
  NxRuleModelEnsureStrings();
  NxQDModelEnsureStrings();
  NxAddWizardResources();
  RwAddWizardResources();
  RwAddInterfaceTargetResources();
  RwAddQDActionResources();
  RwAddCMResources();
  RwAddQDViewResources();
  RwAddQDTreeResources();
  RwAddServerResources();
  RwAddLdapResources();
  RwAddVpnResources();
  NxAddAccountManagementResources();
  RwAddPropertiesResources();
  RwAddServiceWithResourceResources();
  RwAddTimeObjectResources();
  RwAddUriMatchResources();
  RwAddResourceEditorResources();
  RwAddTrafficControlResources();
}

TEST(TemplateLayout, EveryTemplateOfTheEditorReadsAsDesigned)
{
  NxClearDialogTemplates();
  InstallEverything();
  ASSERT_GT(NxInstalledDialogTemplates().size(), 20u);
  for (const std::string &fault : NxCheckInstalledDialogLayouts("rulewright"))
    ADD_FAILURE() << fault;
}

// Every fixed string id the program's code (and the shared code it runs)
// shows through a message box, LoadString or a status handler is in a table
// the program installs.
TEST(StringIds, EveryIdTheCodeShowsIsInTheProgramsTables)
{
  NxClearStringTables();
  InstallEverything();
  std::vector<NxStringIdUse> uses = NxFindStringIdUses({NX_SOURCE_DIR "/rulewright", NX_SOURCE_DIR "/common"});
  ASSERT_GT(uses.size(), 5u) << "the sources are where they were";
  for (const NxStringIdUse &use : uses)
    EXPECT_NE(NxFindString(use.id), nullptr) << "string " << use.id << " used at " << use.where;
}

}  // namespace
