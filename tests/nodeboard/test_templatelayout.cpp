// Every dialog, page and sheet template the status viewer installs reads at its
// designed size: controls inside their window, none on top of another, every
// text fitting its control.
#include <gtest/gtest.h>

#include <algorithm>

#include "nodeboard/res/nbres.h"
#include "platform/core/strtable.h"
#include "platform/qt/dlgtemplate.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/layoutcheck.h"
#include "tests/support/stringids.h"

namespace {

TEST(TemplateLayout, EveryTemplateOfTheProgramReadsAsDesigned)
{
  NxQtEnsureApplication();
  NxClearDialogTemplates();
  NbInstallResources();
  ASSERT_FALSE(NxInstalledDialogTemplates().empty());
  for (const std::string &fault : NxCheckInstalledDialogLayouts("nodeboard"))
    ADD_FAILURE() << fault;
}

// Every fixed string id the program's code (and the shared code it runs)
// shows through a message box, LoadString or a status handler is in a table
// the program installs.
TEST(StringIds, EveryIdTheCodeShowsIsInTheProgramsTables)
{
  NxQtEnsureApplication();
  NxClearStringTables();
  NbInstallResources();
  std::vector<NxStringIdUse> uses = NxFindStringIdUses({NX_SOURCE_DIR "/nodeboard", NX_SOURCE_DIR "/common"});
  // The editor's own helpers in the shared folder never run in a viewer.
  auto editorOnly = [](const NxStringIdUse &use) {
    return use.where.find("/common/nxed") != std::string::npos ||
           use.where.find("/common/policywarning") != std::string::npos;
  };
  uses.erase(std::remove_if(uses.begin(), uses.end(), editorOnly), uses.end());
  ASSERT_GT(uses.size(), 5u) << "the sources are where they were";
  for (const NxStringIdUse &use : uses)
    EXPECT_NE(NxFindString(use.id), nullptr) << "string " << use.id << " used at " << use.where;
}

}  // namespace
