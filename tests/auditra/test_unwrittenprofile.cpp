// The person's settings folder of the registry cannot be written (a file
// stands at its place, as a read-only or full folder refuses it): the login
// profile the session writes is lost, and File > Exit tells the person on
// the screen rather than on standard error alone.
#include "auditrafixture.h"

#include <fstream>

#include "platform/core/registry.h"

namespace {

TEST_F(AuditraFixture, FileExitSaysTheProfileCouldNotBeWritten)
{
  const std::string user = NxRegistryFolder(2);
  std::error_code ec;
  std::filesystem::remove_all(user, ec);
  std::ofstream(user) << "not a folder";
  ASSERT_TRUE(StartAlice());
  Settle();
  EXPECT_TRUE(boxes.Shown().empty()) << "told before the end: " << boxes.Shown().front().text;
  boxes.Answer(IDOK);
  NxUiDriver ui(Frame());
  ASSERT_NO_FATAL_FAILURE(ExitByMenu(ui));
  ASSERT_EQ(1u, boxes.Shown().size()) << "the lost profile was not told";
  EXPECT_EQ("The settings of this session could not be written to " + user +
                ".\n\nThe next start will not have them.",
            boxes.Shown()[0].text);
  std::filesystem::remove(user, ec);
}

}  // namespace
