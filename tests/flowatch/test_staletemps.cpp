// A monitor killed while it wrote its setup file left the temporary beside
// it: the next start clears it, and leaves alone the temporary of another
// instance that started after it, and any other file's.
#include "programfixture.h"

#include "tests/support/leftbehind.h"

#include <utime.h>

namespace {

void AgedTo(const fs::path &p, time_t when)
{
  std::ofstream(p) << "(";
  struct utimbuf t = {when, when};
  ASSERT_EQ(0, utime(p.c_str(), &t));
}

TEST_F(ProgramTest, TheStartClearsWhatAKilledMonitorLeft)
{
  const time_t now = time(nullptr);
  const fs::path killed = folder / "alice_127.0.0.1_rtm_setup.C.k1LLed";
  const fs::path another = folder / "alice_127.0.0.1_rtm_setup.C.n0wOne";
  const fs::path notOurs = folder / "bob_127.0.0.1_rtm_setup.C.k1LLed";
  ASSERT_NO_FATAL_FAILURE(AgedTo(killed, now - 3600));
  ASSERT_NO_FATAL_FAILURE(AgedTo(another, now + 3600));
  ASSERT_NO_FATAL_FAILURE(AgedTo(notOurs, now - 3600));
  // Both left by killed monitors, each noted in the journal.
  ASSERT_TRUE(NxLeftByAKilledProgram(killed.string(), now - 3600));
  ASSERT_TRUE(NxLeftByAKilledProgram(notOurs.string(), now - 3600));
  seed(kThreeServices);
  ASSERT_TRUE(start());
  EXPECT_FALSE(fs::exists(killed)) << "a killed monitor's temporary was left";
  EXPECT_TRUE(fs::exists(another));
  EXPECT_TRUE(fs::exists(notOurs));
}

}  // namespace
