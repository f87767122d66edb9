// A log viewer killed while it printed the log left the print's temporary in
// the person's documents folder: the next start clears it, and leaves alone
// one that another viewer started since then.
#include "auditrafixture.h"

#include <utime.h>

#include <fstream>

#include "platform/qt/print.h"

namespace {

class StalePrintTest : public AuditraFixture {
protected:
  std::string savedHome;
  bool hadHome = false;
  void SetUp() override
  {
    AuditraFixture::SetUp();
    if (const char *h = getenv("HOME")) {
      hadHome = true;
      savedHome = h;
    }
    std::filesystem::create_directories(reg.dir() + "/home");
    setenv("HOME", (reg.dir() + "/home").c_str(), 1);
  }
  void TearDown() override
  {
    AuditraFixture::TearDown();
    if (hadHome)
      setenv("HOME", savedHome.c_str(), 1);
    else
      unsetenv("HOME");
  }
};

TEST_F(StalePrintTest, TheStartClearsWhatAKilledPrintLeft)
{
  const std::string folder = NxUserDocumentsFolder();
  const time_t now = time(nullptr);
  const std::string killed = folder + "/nx.log.pdf.k1LLed", another = folder + "/nx.log.pdf.n0wOne";
  for (const auto &[path, when] : {std::pair{killed, now - 3600}, std::pair{another, now + 3600}}) {
    std::ofstream(path) << "%PDF-1.4";
    struct utimbuf t = {when, when};
    ASSERT_EQ(0, utime(path.c_str(), &t));
  }
  ASSERT_TRUE(StartAlice());
  Settle();
  EXPECT_FALSE(std::filesystem::exists(killed)) << "a killed print's temporary was left";
  EXPECT_TRUE(std::filesystem::exists(another));
}

}  // namespace
