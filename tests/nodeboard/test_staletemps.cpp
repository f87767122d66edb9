// A status viewer killed while it wrote its settings file, or printed, left
// the temporary beside the file, noted in the journal of temporaries: the
// next start clears it, and leaves alone the temporary of another instance
// that started after it, and the person's copy named like a temporary.
#include "appfixture.h"

#include <utime.h>

#include <fstream>

#include "platform/qt/print.h"
#include "tests/support/leftbehind.h"

namespace {

TEST_F(AppTest, TheStartClearsWhatAKilledViewerLeft)
{
  const time_t now = time(nullptr);
  const std::string killed = dbDir + "/monitor.nxs.k1LLed", another = dbDir + "/monitor.nxs.n0wOne";
  // The print's file as the print dialog proposes it for the viewer's window.
  const std::string printed = NxUserDocumentsFolder() + "/127.0.0.1.pdf.k1LLed";
  const std::string backup = dbDir + "/monitor.nxs.backup";  // the person's
  for (const auto &[path, when] : {std::pair{killed, now - 3600}, std::pair{another, now + 3600},
                                   std::pair{printed, now - 3600}, std::pair{backup, now - 3600}}) {
    std::ofstream(path) << "(\n\t: (dont-show";
    struct utimbuf t = {when, when};
    ASSERT_EQ(0, utime(path.c_str(), &t));
  }
  ASSERT_TRUE(NxLeftByAKilledProgram(killed, now - 3600));
  ASSERT_TRUE(NxLeftByAKilledProgram(printed, now - 3600));
  ASSERT_TRUE(app->InitInstance());
  settle();
  EXPECT_FALSE(std::filesystem::exists(killed)) << "a killed viewer's temporary was left";
  EXPECT_TRUE(std::filesystem::exists(another));
  EXPECT_FALSE(std::filesystem::exists(printed)) << "a killed print's temporary was left";
  EXPECT_TRUE(std::filesystem::exists(backup)) << "the person's copy was taken for a temporary";
}

}  // namespace
