// Every dialog, page and sheet template the log viewer installs reads at its
// designed size, and every string id its code shows is in its tables.
#include <gtest/gtest.h>

#include "auditra/res/auditrares.h"
#include "tests/support/viewerchecks.h"

namespace {

TEST(AuditraTemplateLayout, EveryTemplateOfTheProgramReadsAsDesigned)
{
  NxExpectTemplatesReadAsDesigned("auditra", AuditraInstallResources);
}

TEST(AuditraStringIds, EveryIdTheCodeShowsIsInTheProgramsTables)
{
  NxExpectViewerStringIdsInstalled(NX_SOURCE_DIR, "auditra", AuditraInstallResources);
}

}  // namespace
