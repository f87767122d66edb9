// The monitor's setup file as the session left it, on every way the
// program ends, idle and while a request waits for a server that holds
// every answer (the table of tests/support/endrows.h): the session switched
// the chart to packets per second, and the file says so once the server
// took the switch; while its request still waits, the file keeps what the
// server charts until then.
#include "programfixture.h"

#include "tests/support/endrows.h"
#include "tests/support/fulldisk.h"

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

// A disk that takes no more: File > Exit cannot write the setup and says
// so ("Failed to save session setup"); an end signal while that box stands
// ends the program its own way, the box closed, the session's document
// closed once (the signal's exit reached the close that stood under the box).
const EndRow kFullDiskEndRows[] = {
    {EndWay::Term, false, "SIGTERM under Exit's box of a setup not written"},
    {EndWay::Int, false, "SIGINT under Exit's box of a setup not written"},
    {EndWay::Hup, false, "SIGHUP under Exit's box of a setup not written"},
};

class MonitorFullDiskEndChild : public ProgramTest {
protected:
  const EndRow *row = EndRowOfThisChild(kFullDiskEndRows);
  void SetUp() override
  {
    WatchEndSignalsForRow(row, FlowatchEndOnSignal);
    ProgramTest::SetUp();
  }
};

TEST_F(MonitorFullDiskEndChild, EndsUnderTheBoxOfExit)
{
  if (!row)
    GTEST_SKIP() << "run by MonitorEndSettings in a process of its own";
  seed(kThreeServices);
  ASSERT_TRUE(start());
  SayToParent("file " + setupFile().string());
  SayToParent("folders " + reg.dir());
  ScopedFullDisk full;
  ASSERT_TRUE(full.Set());
  BoxLeftUpForTheEnd box("Failed to save session setup");
  ASSERT_TRUE(NxUiDriver(frame()).PickMenu(ID_APP_EXIT));
  const int code = app->Run();
  EXPECT_TRUE(box.reached) << "Exit wrote the setup on a full disk";
  app.reset();
  EndRowChildExit(code);
}

TEST(MonitorEndSettings, ASignalUnderTheBoxOfASetupNotWrittenEndsTheMonitor)
{
  RunEndRows("MonitorFullDiskEndChild.EndsUnderTheBoxOfExit", kFullDiskEndRows, false,
             [](const EndRow &, const std::string &text) {
               // The setup the start read stays as it was.
               EXPECT_NE(std::string::npos, text.find("module")) << text;
             });
}

}  // namespace
