// The log viewer's settings, the registry's login profile its session
// wrote (the server and the user it logged in as), as the program leaves
// them on every way it ends, idle and while Go To Bottom's records are held
// by the server (the table of tests/support/endrows.h). The viewer's loop
// runs on while its records are out, so a person's Exit and close during
// that request are rows of their own.
#include "auditrafixture.h"

#include "auditra/auditraapp.h"
#include "auditra/res/auditrares.h"
#include "common/viewerdlgs.h"
#include "tests/support/endrows.h"

namespace {

// The viewer as its main runs it, for the row the parent named.
class AuditraEndChild : public AuditraFixture {
protected:
  const EndRow *row = EndRowOfThisChild();
  void SetUp() override
  {
    WatchEndSignalsForRow(row, NxEndViewerWithoutAsking);
    AuditraFixture::SetUp();
  }
};

TEST_F(AuditraEndChild, EndsAsTheRowSays)
{
  if (!row)
    GTEST_SKIP() << "run by AuditraEndSettings in a process of its own";
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  // The registry's key file of the profile, named as the registry names its files.
  SayToParent("file " + reg.dir() + "/user/software%5cnorvane%5clog viewer%5c4.1%5clogin.key");
  SayToParent("folders " + reg.dir());
  EndAfter(*row, server, clock, Frame(), [&] { ASSERT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM)); });
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST(AuditraEndSettings, EveryWayToEndKeepsTheSessionsProfile)
{
  RunEndRows("AuditraEndChild.EndsAsTheRowSays", [](const std::string &text) {
    EXPECT_NE(std::string::npos, text.find("\nsz\tserver\t127.0.0.1\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nsz\tuser\talice\n")) << text;
  }, true);
}

}  // namespace
