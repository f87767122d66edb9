// The person's settings folder of the registry cannot be written (a file
// stands at its place, as a read-only or full folder refuses it): the login
// profile the editor writes is lost, and File > Exit tells the person on the
// screen rather than on standard error alone.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/core/registry.h"
#include "platform/qt/afxids.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

TEST_F(AppFixture, FileExitSaysTheProfileCouldNotBeWritten)
{
  const std::string user = NxRegistryFolder(2);
  std::error_code ec;
  std::filesystem::remove_all(user, ec);
  std::ofstream(user) << "not a folder";
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartLocal());
  NxUiDriver ui(ShowMainFrame());
  boxes.Clear();
  ASSERT_TRUE(ui.PickMenu(ID_APP_EXIT));
  NxUiDriver::Settle();
  EXPECT_EQ(app->GetMainFrame(), nullptr) << "the editor did not end";
  app->ExitInstance();
  app.reset();
  NxResetQueue();
  std::vector<std::string> said;
  for (const auto &box : boxes.Shown())
    said.push_back(box.text);
  EXPECT_EQ(said, std::vector<std::string>{"The settings of this session could not be written to " + user +
                                           ".\n\nThe next start will not have them."});
  std::filesystem::remove(user, ec);
}

}  // namespace
