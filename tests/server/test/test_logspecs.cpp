// The logs the server program serves for its --log options: the viewer's
// account and active-connections logs come with the standard one.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/server/src/logservice.h"

namespace {

TEST(LogSpecs, TheModeLogsComeWithTheStandardLogUnlessNamed)
{
  using V = std::vector<std::string>;
  struct Case {
    V given, served;
  } cases[] = {
      {{}, {}},  // no logs: the viewer's requests are not answered at all
      {{"nx.log=1000000"}, {"nx.log=1000000", "nx.alog=2000:7", "nx.vlog=500:11"}},
      {{"nx.log=10", "nx.vlog=7:3"}, {"nx.log=10", "nx.vlog=7:3", "nx.alog=2000:7"}},
      {{"nx.log=10", "nx.alog=1", "nx.vlog=2"}, {"nx.log=10", "nx.alog=1", "nx.vlog=2"}},
      // A name that only starts like a mode log's is another log.
      {{"nx.alogs=5"}, {"nx.alogs=5", "nx.alog=2000:7", "nx.vlog=500:11"}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(nxtest::LogSpecsWithModeLogs(c.given), c.served) << (c.given.empty() ? "" : c.given.front());
  // Each one served is a log the server takes.
  nxtest::LogService logs;
  std::string error;
  for (const std::string &spec : nxtest::LogSpecsWithModeLogs({"nx.log=10"}))
    EXPECT_TRUE(logs.AddLog(spec, error)) << spec << ": " << error;
}

}  // namespace
