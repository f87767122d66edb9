// Every dialog, page and sheet template the monitor installs reads at its
// designed size, and every string id its code shows is in its tables.
#include <gtest/gtest.h>

#include "flowatch/res/fwres.h"
#include "tests/support/viewerchecks.h"

namespace {

TEST(TemplateLayout, EveryTemplateOfTheProgramReadsAsDesigned)
{
  NxExpectTemplatesReadAsDesigned("flowatch", FlowatchInstallResources);
}

TEST(StringIds, EveryIdTheCodeShowsIsInTheProgramsTables)
{
  NxExpectViewerStringIdsInstalled(NX_SOURCE_DIR, "flowatch", FlowatchInstallResources);
}

}  // namespace
