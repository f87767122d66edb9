// Every dialog, page and sheet template the monitor installs reads at its
// designed size, and every string id its code shows is in its tables.
#include <gtest/gtest.h>

#include "flowatch/res/fwres.h"
#include "tests/support/viewerchecks.h"

namespace {

TEST(FlowatchTemplateLayout, EveryTemplateOfTheProgramReadsAsDesigned)
{
  NxExpectTemplatesReadAsDesigned("flowatch", FlowatchInstallResources);
}

TEST(FlowatchStringIds, EveryIdTheCodeShowsIsInTheProgramsTables)
{
  NxExpectViewerStringIdsInstalled(NX_SOURCE_DIR, "flowatch", FlowatchInstallResources);
}

}  // namespace
