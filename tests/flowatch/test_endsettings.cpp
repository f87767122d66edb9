// The monitor's setup file as the session left it, on every way the
// program ends, idle and while a request waits for a server that holds
// every answer (the table of tests/support/endrows.h): the session switched
// the chart to packets per second, and the file says so once the server
// took the switch; while its request still waits, the file keeps what the
// server charts until then.
#include "programfixture.h"

#include "tests/support/endrows.h"

namespace {

// The monitor as its main runs it, for the row the parent named.
class MonitorEndChild : public ProgramTest {
protected:
  const EndRow *row = EndRowOfThisChild();
  void SetUp() override
  {
    WatchEndSignalsForRow(row, FlowatchEndOnSignal);
    ProgramTest::SetUp();
  }
};

TEST_F(MonitorEndChild, EndsAsTheRowSays)
{
  if (!row)
    GTEST_SKIP() << "run by MonitorEndSettings in a process of its own";
  seed(kThreeServices);
  ASSERT_TRUE(start());
  NxUiDriver ui(frame());
  SayToParent("file " + setupFile().string());
  SayToParent("folders " + reg.dir());
  // The change is a request of its own: in the rows of a wait, that
  // request is the one the server holds.
  EndAfter(*row, server, clock, frame(), [&] { ASSERT_TRUE(ui.PickMenu(ID_PACKETS_PER_SECOND)); });
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST(MonitorEndSettings, EveryWayToEndWritesTheSessionsSetup)
{
  RunEndRows("MonitorEndChild.EndsAsTheRowSays", kEndRows, true, [](const EndRow &row, const std::string &text) {
    NxSet *top = nxset_from_string(text.c_str());
    ASSERT_NE(nullptr, top) << text;
    NxSet *quantity = top->Find(NxAtom("y-value"));
    EXPECT_STREQ(row.inWait ? "bytes-per-second" : "packets-per-second", quantity ? quantity->Name().Text() : "")
        << text;
    NxSet *module = top->Find(NxAtom("module"));
    EXPECT_STREQ("gw1", module ? module->Name().Text() : "") << text;
    nxset_release(top);
  });
}

}  // namespace
