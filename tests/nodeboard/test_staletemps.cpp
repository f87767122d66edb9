// A status viewer killed while it wrote its settings file left the
// temporary beside it: the next start clears it, and leaves alone the
// temporary of another instance that started after it.
#include "appfixture.h"

#include <utime.h>

#include <fstream>

namespace {

TEST_F(AppTest, TheStartClearsWhatAKilledViewerLeft)
{
  const time_t now = time(nullptr);
  const std::string killed = dbDir + "/monitor.nxs.k1LLed", another = dbDir + "/monitor.nxs.n0wOne";
  for (const auto &[path, when] : {std::pair{killed, now - 3600}, std::pair{another, now + 3600}}) {
    std::ofstream(path) << "(\n\t: (dont-show";
    struct utimbuf t = {when, when};
    ASSERT_EQ(0, utime(path.c_str(), &t));
  }
  ASSERT_TRUE(app->InitInstance());
  settle();
  EXPECT_FALSE(std::filesystem::exists(killed)) << "a killed viewer's temporary was left";
  EXPECT_TRUE(std::filesystem::exists(another));
}

}  // namespace
