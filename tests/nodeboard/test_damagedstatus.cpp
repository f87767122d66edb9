// A server whose status answers all come back refused ("operation-ok" not
// "true"), as a person meets it: F5 pressed on the real frame, the box of
// the refusals standing open on the screen while the automatic update runs.
#include "appfixture.h"
#include "standingboxes.h"

#include <fstream>

#include "platform/test/uidriver.h"

namespace {

constexpr UINT kF5 = VK_F1 + 4;

class DamagedStatusTest : public AppTest {
protected:
  // Automatic update every minute, as the user's settings file says.
  void autoUpdateEveryMinute()
  {
    std::ofstream out(dbDir + "/monitor.nxs");
    out << "(\n\t: (automatic-update\n\t\t:timer-value (1)\n\t\t:enable (true)\n\t)\n)\n";
  }
  long fetches()
  {
    auto s = subjects();
    return long(std::count(s.begin(), s.end(), "fetch-product-statuses"));
  }
  // Time passes in steps while everything due is dispatched.
  void passTime(int64_t ms)
  {
    for (int64_t t = 0; t < ms; t += 5000) {
      clock.Advance(5000);
      while (NxPumpMessage(NX_MSG_ALL)) {
      }
    }
  }
  static std::string damagedText(int modules)
  {
    return "Data Received from server damaged: the statuses of " + std::to_string(modules) +
           " modules could not be read.";
  }
};

// One refresh of every module, every answer refused: one box that says how
// many, and the automatic update's refusals meanwhile stack none on it.
TEST_F(DamagedStatusTest, OneRefreshGivesOneBoxAndTheAutomaticUpdateStacksNone)
{
  autoUpdateEveryMinute();
  ASSERT_TRUE(app->InitInstance());
  settle();
  ASSERT_TRUE(app->m_doc->m_autoEnabled);
  const int modules = int(app->m_doc->Modules().size());
  ASSERT_EQ(24, modules);
  ASSERT_EQ("ok", server.Command("status ok=false"));

  StandingBoxes screen;
  long fetchesWhileOpen = 0;
  screen.whileOpen = [&](const std::string &text) {
    EXPECT_EQ(damagedText(modules), text);
    // The fetch has ended behind the box: the window is the person's again.
    EXPECT_EQ(0, app->m_doc->OutstandingFetches());
    const long before = fetches();
    passTime(3 * 60000);
    fetchesWhileOpen = fetches() - before;
  };
  NxUiDriver ui(frame());
  ui.Key(kF5);
  pumpUntil([&] { return !screen.shown.empty() && app->m_doc->OutstandingFetches() == 0; });
  while (NxPumpMessage(NX_MSG_ALL)) {
  }
  EXPECT_GE(fetchesWhileOpen, 2) << "the automatic update stood still behind the box";
  EXPECT_TRUE(screen.stacked.empty()) << screen.stacked.size() << " boxes stacked, the first: " << screen.stacked[0];
  EXPECT_EQ(std::vector<std::string>{damagedText(modules)}, screen.shown);

  // The box closed: the next refresh is told again, once.
  screen.shown.clear();
  ui.Key(kF5);
  pumpUntil([&] { return app->m_doc->OutstandingFetches() == 0; });
  settle();
  EXPECT_EQ(std::vector<std::string>{damagedText(modules)}, screen.shown);
  for (int r = 0; r < app->m_doc->Table().DisplayCount(); ++r)
    EXPECT_NE(SS_ICON_WAITING, app->m_doc->Table().DisplayRecord(r)->state) << r;
}

}  // namespace
