// The status viewer's settings file as the session left it, on every way
// the program ends, idle and while F5 waits for a server that holds every
// answer (the table of tests/support/endrows.h): the session turned
// Automatic Update on, every 7 minutes, and the file says so.
#include "appfixture.h"

#include "tests/support/endrows.h"

namespace {

constexpr UINT kEndF5 = 0x74;

// The viewer as its main runs it, for the row the parent named out of the
// table rows (none when this process is not such a child).
class NodeboardEndRowChild : public AppTest {
protected:
  explicit NodeboardEndRowChild(const EndRow *ofThisChild) : row(ofThisChild) {}
  const EndRow *row;
  void SetUp() override
  {
    WatchEndSignalsForRow(row, NbEndOnSignal);
    AppTest::SetUp();
  }
  // Starts the viewer and turns Automatic Update on, every 7 minutes, as a
  // person does in its dialog.
  void StartWithAutomaticUpdate()
  {
    ASSERT_TRUE(app->InitInstance());
    settle();
    NxDialogScript script;
    script.Expect(IDD_NB_AUTO_UPDATE, [&](NxDialogDriver &d) {
      d.Click(IDC_SEL_ENABLED);
      d.Type(IDC_SEL_INTERVAL, "7");
      d.Click(IDOK);
    });
    ASSERT_TRUE(NxUiDriver(frame()).PickMenu(ID_NB_AUTO_UPDATE));
  }
  // Where the parent finds the settings file, and the folders it removes.
  void TellParentTheFiles()
  {
    SayToParent("file " + std::string(app->SettingsFile()));
    SayToParent("folders " + dbDir + " " + reg.dir());
  }
};

class NodeboardEndChild : public NodeboardEndRowChild {
protected:
  NodeboardEndChild() : NodeboardEndRowChild(EndRowOfThisChild()) {}
};

TEST_F(NodeboardEndChild, EndsAsTheRowSays)
{
  if (!row)
    GTEST_SKIP() << "run by NodeboardEndSettings in a process of its own";
  ASSERT_NO_FATAL_FAILURE(StartWithAutomaticUpdate());
  settle();
  ASSERT_EQ(1, app->m_doc->m_autoEnabled);
  TellParentTheFiles();
  NxUiDriver ui(frame());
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
  }, true);
}

// A signal while Ctrl+O's (Open) or Ctrl+S's (Save As) file dialog is up: the
// dialog goes and the viewer ends its own way, its settings written.
class NodeboardFileDialogEndChild : public NodeboardEndRowChild {
protected:
  NodeboardFileDialogEndChild() : NodeboardEndRowChild(EndRowOfThisChild(kFileDialogEndRows)) {}
};

TEST_F(NodeboardFileDialogEndChild, EndsWhileTheDialogIsUp)
{
  if (!row)
    GTEST_SKIP() << "run by NodeboardEndSettings in a process of its own";
  ASSERT_NO_FATAL_FAILURE(StartWithAutomaticUpdate());
  settle();
  TellParentTheFiles();
  NxUiDriver ui(frame());
  // Ctrl+O opens a settings file, Ctrl+S saves one, at first under a name chosen.
  const UINT key = row == &kFileDialogEndRows[0] ? 'O' : 'S';
  EndInFileDialog([&] { ui.Key(key, MK_CONTROL); });
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST(NodeboardEndSettings, ASignalWhileAFileDialogIsUpWritesTheSessionsSettings)
{
  RunEndRows("NodeboardFileDialogEndChild.EndsWhileTheDialogIsUp", kFileDialogEndRows, false,
             [](const EndRow &, const std::string &text) {
               EXPECT_NE(std::string::npos, text.find("automatic-update")) << text;
               EXPECT_NE(std::string::npos, text.find(":timer-value (7)")) << text;
             });
}

// The person hides a module in Show/Hide Objects; then the server closes
// the connection ("Server is disconnected !" answered, the rows gone while
// the viewer logs in again), and the person ends the viewer. The settings
// file keeps the module hidden, as the session left it before the close.
// One hidden while the connection is out is not kept (the file is not
// written over while it is out): Exit's box says so. A garbled packet, or
// a header cut by the close, ends the connection as the close does.
const EndRow kAfterCloseEndRows[] = {
    {EndWay::Exit, false, "File > Exit after the server closed the connection"},
    {EndWay::Term, false, "SIGTERM after the server closed the connection"},
    {EndWay::Exit, false, "File > Exit after a garbled packet"},
    {EndWay::Exit, false, "File > Exit after a header cut by the server's close"},
    {EndWay::Exit, false, "File > Exit after a module was hidden since the close"},
    {EndWay::Term, false, "SIGTERM after a module was hidden since the close"},
};

// How the connection ends in a row of kAfterCloseEndRows.
const ConnectionEndRow &ConnectionEndOf(const EndRow *row)
{
  const size_t at = size_t(row - kAfterCloseEndRows);
  return at == 2 || at == 3 ? kConnectionEndRows[at - 1] : kConnectionEndRows[0];
}

class NodeboardAfterCloseEndChild : public NodeboardEndRowChild {
protected:
  NodeboardAfterCloseEndChild() : NodeboardEndRowChild(EndRowOfThisChild(kAfterCloseEndRows)) {}
};

TEST_F(NodeboardAfterCloseEndChild, EndsAfterTheClose)
{
  if (!row)
    GTEST_SKIP() << "run by NodeboardEndSettings in a process of its own";
  const bool changedSince = row >= &kAfterCloseEndRows[4];
  const ConnectionEndRow &end = ConnectionEndOf(row);
  ASSERT_TRUE(app->InitInstance());
  settle();
  TellParentTheFiles();
  NxUiDriver ui(frame());
  // Show/Hide Objects, the module of that row unticked, OK.
  auto hide = [&](int module) {
    NxDialogScript script;
    script.Expect(IDD_NB_SELECT_MODULES, [&](NxDialogDriver &d) {
      d.ClickItem(IDC_SEL_LIST, module, 4);  // in the check column
      d.Click(IDOK);
    });
    ASSERT_TRUE(ui.PickMenu(ID_NB_SHOW_HIDE));
    ASSERT_EQ(0u, script.Remaining());
    ASSERT_EQ(0, app->m_doc->Modules()[size_t(module)]->shown);
  };
  ASSERT_NO_FATAL_FAILURE(hide(1));
  const size_t first = end.words ? 1 : 0;
  for (size_t k = 0; k <= first; ++k)
    boxes.Answer(IDOK);
  ASSERT_TRUE(EndTheConnection(server, end));
  ASSERT_TRUE(NxPumpUntil([&] { return boxes.Shown().size() > first && !app->m_connected; }))
      << "the close was not told";
  if (end.words) {
    ASSERT_EQ(end.words, boxes.Shown()[0].text);
  }
  ASSERT_EQ("Server is disconnected !", boxes.Shown()[first].text);
  settle();
  if (changedSince) {
    // Show/Hide Objects does not open while the connection is out; the
    // tile's menu still hides a module.
    EXPECT_FALSE(ui.MenuShows(ID_NB_SHOW_HIDE).enabled);
    ASSERT_TRUE(ui.PickMenu(ID_NB_ICONS_VIEW));
    const CString module = app->m_doc->Modules()[3]->name;
    NxPopupMenuPicks menu;
    menu.Pick(ID_NB_MODULE_HIDE);
    ui.RightClick(app->m_view, tileOf(module));
    ASSERT_EQ(0, app->m_doc->Modules()[3]->shown);
    if (row->way == EndWay::Exit)
      boxes.Answer(IDOK);  // what Exit says of it
  }
  ActToEnd(*row, frame());
  const int code = app->Run();
  if (changedSince && row->way == EndWay::Exit) {
    EXPECT_EQ(2u, boxes.Shown().size());
    EXPECT_EQ(0u, boxes.Shown().back().text.find(
                      "The settings changed since the connection to the server was lost were not written to "))
        << boxes.Shown().back().text;
  }
  app.reset();
  EndRowChildExit(code);
}

TEST(NodeboardEndSettings, AnEndAfterTheServersCloseKeepsTheModuleHidden)
{
  RunEndRows("NodeboardAfterCloseEndChild.EndsAfterTheClose", kAfterCloseEndRows, false,
             [](const EndRow &, const std::string &text) {
               NxSet *top = nxset_from_string(text.c_str());
               ASSERT_NE(nullptr, top) << "no settings were written: " << text;
               nxset_addref(top);
               NxSet *hidden = nullptr;
               for (int k = 0; k < top->Count(); ++k)
                 if (!strcmp(top->ValueAt(k)->Name().Text(), "dont-show"))
                   hidden = top->ValueAt(k);
               ASSERT_NE(nullptr, hidden) << text;
               EXPECT_EQ(1, hidden->Count()) << text;
               nxset_release(top);
             });
}

// A signal while the start waits for the module list: the program ends
// without knowing its modules, and the person's settings file stays as it
// was (the modules it hides are not written over with none).
constexpr const char kStartCutVariable[] = "NX_NB_START_CUT";
constexpr const char kHiddenModule[] =
    "(\n\t: (dont-show\n\t\t: (gw00002)\n\t)\n\t: (dont-update)\n\t: (automatic-update\n\t\t:timer-value (3)\n"
    "\t\t:enable (true)\n\t)\n)\n";

class NodeboardStartCutChild : public AppTest {
protected:
  const bool child = std::getenv(kStartCutVariable) != nullptr;
  void SetUp() override
  {
    if (child) {
      NxSetEndSignalBounds(60000, 60000);
      NxWatchEndSignals(NbEndOnSignal);
    }
    AppTest::SetUp();
  }
};

TEST_F(NodeboardStartCutChild, StartsUntilTheParentSignals)
{
  if (!child)
    GTEST_SKIP() << "run by NodeboardEndSettings.ASignalDuringTheModuleListKeepsTheFile in a process of its own";
  // In the person's folder, the fixture's temporary folder.
  const std::string file = dbDir + "/monitor.nxs";
  std::ofstream(file) << kHiddenModule;
  SayToParent("file " + file);
  SayToParent("folders " + dbDir + " " + reg.dir());
  ASSERT_TRUE(server.Rule("subject=get-candidates mode=hold"));
  const size_t recorded = server.Requests().size();
  bool told = false;
  NxSetIdleHandler([&](LONG) {
    CNxSession *session = ::GetSession();
    if (!told && session && session->GetSequence() > 0 && subjects().size() > recorded &&
        subjects().back() == "get-candidates") {
      told = true;
      SayToParent("ready");
    } else if (told && NxEndSignalReplyDeadline() >= 0) {
      clock.Advance(NX_END_SIGNAL_GOODBYE_MS + 1);  // the good-bye bound passes
    }
    return FALSE;
  });
  app->InitInstance();
  NxSetIdleHandler(nullptr);
  EXPECT_TRUE(told) << "the module list was never asked for";
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST(NodeboardEndSettings, ASignalDuringTheModuleListKeepsTheFile)
{
  setenv(kStartCutVariable, "1", 1);
  ChildProcess child;
  const bool started = child.Start({std::filesystem::read_symlink("/proc/self/exe").string(),
                                    "--gtest_filter=NodeboardStartCutChild.StartsUntilTheParentSignals"});
  unsetenv(kStartCutVariable);
  ASSERT_TRUE(started);
  std::string said;
  auto next = [&](const std::string &prefix) { return NextChildLine(child, prefix, said); };
  const std::string file = next("file ").substr(5);
  std::istringstream folders(next("folders ").substr(8));
  ASSERT_EQ("ready", next("ready")) << said;
  kill(child.Pid(), SIGTERM);
  next("<eof>");
  const int status = EndRowChildStatus(child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << "\n" << said;
  std::ifstream in(file);
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_EQ(kHiddenModule, text.str()) << said;
  std::error_code ec;
  for (std::string folder; folders >> folder;)
    std::filesystem::remove_all(folder, ec);
}

}  // namespace
