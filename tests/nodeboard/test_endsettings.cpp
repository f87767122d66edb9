// The status viewer's settings file as the session left it, on every way
// the program ends, idle and while F5 waits for a server that holds every
// answer (the table of tests/support/endrows.h): the session turned
// Automatic Update on, every 7 minutes, and the file says so.
#include "appfixture.h"

#include "tests/support/endrows.h"

namespace {

constexpr UINT kEndF5 = 0x74;

// The viewer as its main runs it, for the row the parent named.
class NodeboardEndChild : public AppTest {
protected:
  const EndRow *row = EndRowOfThisChild();
  void SetUp() override
  {
    WatchEndSignalsForRow(row, NbEndOnSignal);
    AppTest::SetUp();
  }
};

TEST_F(NodeboardEndChild, EndsAsTheRowSays)
{
  if (!row)
    GTEST_SKIP() << "run by NodeboardEndSettings in a process of its own";
  ASSERT_TRUE(app->InitInstance());
  settle();
  NxUiDriver ui(frame());
  {
    NxDialogScript script;
    script.Expect(IDD_NB_AUTO_UPDATE, [&](NxDialogDriver &d) {
      d.Click(IDC_SEL_ENABLED);
      d.Type(IDC_SEL_INTERVAL, "7");
      d.Click(IDOK);
    });
    ASSERT_TRUE(ui.PickMenu(ID_NB_AUTO_UPDATE));
  }
  settle();
  ASSERT_EQ(1, app->m_doc->m_autoEnabled);
  SayToParent("file " + std::string(app->SettingsFile()));
  SayToParent("folders " + dbDir + " " + reg.dir());
  EndAfter(*row, server, clock, frame(), [&] { ui.Key(kEndF5); });
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST(NodeboardEndSettings, EveryWayToEndWritesTheSessionsSettings)
{
  RunEndRows("NodeboardEndChild.EndsAsTheRowSays", [](const std::string &text) {
    NxSet *top = nxset_from_string(text.c_str());
    ASSERT_NE(nullptr, top) << text;
    NxSet *automatic = nullptr;
    for (int k = 0; k < top->Count(); ++k)
      if (!strcmp(top->ValueAt(k)->Name().Text(), "automatic-update"))
        automatic = top->ValueAt(k);
    NxSet *enable = automatic ? automatic->Find(NxAtom("enable")) : nullptr;
    NxSet *minutes = automatic ? automatic->Find(NxAtom("timer-value")) : nullptr;
    EXPECT_STREQ("true", enable ? enable->Name().Text() : "") << text;
    EXPECT_STREQ("7", minutes ? minutes->Name().Text() : "") << text;
    nxset_release(top);
  });
}

}  // namespace
