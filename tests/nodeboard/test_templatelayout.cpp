// Every dialog, page and sheet template the status viewer installs reads at its
// designed size, and every string id its code shows is in its tables.
#include <gtest/gtest.h>

#include "nodeboard/res/nbres.h"
#include "tests/support/viewerchecks.h"

namespace {

TEST(NodeboardTemplateLayout, EveryTemplateOfTheProgramReadsAsDesigned)
{
  NxExpectTemplatesReadAsDesigned("nodeboard", NbInstallResources);
}

TEST(NodeboardStringIds, EveryIdTheCodeShowsIsInTheProgramsTables)
{
  NxExpectViewerStringIdsInstalled(NX_SOURCE_DIR, "nodeboard", NbInstallResources);
}

}  // namespace
