// The log viewer's settings, the registry's login profile its session
// wrote (the server and the user it logged in as), as the program leaves
// them on every way it ends, idle and while Go To Bottom's records are held
// by the server (the table of tests/support/endrows.h). The viewer's loop
// runs on while its records are out, so a person's Exit and close during
// that request are rows of their own; so are they during a print's and a
// preview's wait for a page and File > Open's for the list of logs.
#include "auditrafixture.h"

#include "auditra/auditraapp.h"
#include "auditra/res/auditrares.h"
#include "common/viewerdlgs.h"
#include "tests/support/endrows.h"
#include "common/serveroperationdlg.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>

#include "platform/core/endsignals.h"
#include "platform/qt/filedlg.h"

namespace {

// The viewer as its main runs it, for the row the parent named out of the
// table rows (none when this process is not such a child).
class AuditraEndRowChild : public AuditraFixture {
protected:
  explicit AuditraEndRowChild(const EndRow *ofThisChild) : row(ofThisChild) {}
  const EndRow *row;
  void SetUp() override
  {
    WatchEndSignalsForRow(row, AuditraEndWithoutAsking);
    AuditraFixture::SetUp();
  }
  // Alice's session started and shown, and the parent told where the
  // profile's file is and which folder it removes.
  void StartShownAndTellParent()
  {
    boxes.AllowUnscriptedOk(true);
    ASSERT_TRUE(StartAlice());
    Settle();
    Frame()->ShowWindow(SW_SHOW);
    TellParentTheFiles();
  }
  void TellParentTheFiles()
  {
    // The registry's key file of the profile, named as the registry names its files.
    SayToParent("file " + reg.dir() + "/user/software%5cnorvane%5clog viewer%5c4.1%5clogin.key");
    SayToParent("folders " + reg.dir());
  }
};

class AuditraEndChild : public AuditraEndRowChild {
protected:
  AuditraEndChild() : AuditraEndRowChild(EndRowOfThisChild()) {}
};

TEST_F(AuditraEndChild, EndsAsTheRowSays)
{
  if (!row)
    GTEST_SKIP() << "run by AuditraEndSettings in a process of its own";
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartAlice());
  Settle();
  NxUiDriver ui(Frame());
  TellParentTheFiles();
  EndAfter(*row, server, clock, Frame(), [&] { ASSERT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM)); });
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

// The waits during which the person may end the viewer besides the
// records': a print's and a preview's wait for a page, and File > Open's
// for the list of logs. The job's file is not left.
class AuditraEndInWaitChild : public AuditraEndChild {
protected:
  void EndsDuring(const std::function<void(NxUiDriver &ui)> &send)
  {
    if (!row)
      GTEST_SKIP() << "run by AuditraEndSettings in a process of its own";
    ASSERT_NO_FATAL_FAILURE(StartShownAndTellParent());
    NxUiDriver ui(Frame());
    EndAfter(*row, server, clock, Frame(), [&] { send(ui); });
    const int code = app->Run();
    app.reset();
    EXPECT_FALSE(std::filesystem::exists(reg.dir() + "/log.pdf")) << "the ended job's file was left";
    EndRowChildExit(code);
  }
  void Print(NxUiDriver &ui)
  {
    const std::string pdf = reg.dir() + "/log.pdf";
    NxDialogScript dialogs;
    dialogs.Expect(NX_IDD_PRINT, [pdf](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
    ui.PickMenu(ID_FILE_PRINT);
  }
};

TEST_F(AuditraEndInWaitChild, Print) { EndsDuring([&](NxUiDriver &ui) { Print(ui); }); }
TEST_F(AuditraEndInWaitChild, Preview)
{
  EndsDuring([](NxUiDriver &ui) { ui.PickMenu(ID_FILE_PRINT_PREVIEW); });
}
TEST_F(AuditraEndInWaitChild, ListOfLogs)
{
  EndsDuring([](NxUiDriver &ui) {
    NxDialogScript none;  // the dialog does not open once the person ended the program
    ui.PickMenu(ID_LOGFILE_OPEN);
  });
}

// A signal while Export's file dialog, or the selection's Save As, is up:
// the dialog goes and the viewer ends its own way.
class AuditraFileDialogEndChild : public AuditraEndRowChild {
protected:
  AuditraFileDialogEndChild() : AuditraEndRowChild(EndRowOfThisChild(kFileDialogEndRows)) {}
};

TEST_F(AuditraFileDialogEndChild, EndsWhileTheDialogIsUp)
{
  if (!row)
    GTEST_SKIP() << "run by AuditraEndSettings in a process of its own";
  ASSERT_NO_FATAL_FAILURE(StartShownAndTellParent());
  NxUiDriver ui(Frame());
  EndInFileDialog([&] { ui.PickMenu(ID_EXPORT); });
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

// A signal during an export to a new file, once its first records are
// written and the next ones are awaited.
const EndRow kExportEndRows[] = {
    {EndWay::Term, false, "SIGTERM during an export to a new file"},
};

class AuditraExportEndChild : public AuditraEndRowChild {
protected:
  AuditraExportEndChild() : AuditraEndRowChild(EndRowOfThisChild(kExportEndRows)) {}
};

TEST_F(AuditraExportEndChild, EndsDuringTheExport)
{
  if (!row)
    GTEST_SKIP() << "run by AuditraEndSettings in a process of its own";
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartAlice());
  Settle();
  Frame()->ShowWindow(SW_SHOW);
  const std::string path = work + "/export.txt";
  SayToParent("file " + path);
  SayToParent("folders " + reg.dir());
  // The first twenty records come; the next twenty are held.
  ASSERT_TRUE(server.Rule("subject=auditra-export skip=1 mode=hold"));
  const size_t recorded = server.Requests().size();
  NxDialogScript script;
  script.Expect(NX_IDD_FILESAVE, [&](NxDialogDriver &d) { d.ChooseFile(path.c_str()); })
      .Expect(IDD_SERVER_OPERATION, [&](NxDialogDriver &d) {
        ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return server.Requests().size() >= recorded + 2; }));
        NxUiDriver::Settle();
        EXPECT_EQ("Export: Record 20 ...", std::string(d.Text(IDC_OPERATION_TEXT).GetString()));
        ActToEnd(*row, Frame());
        // The dialog's loop runs until the end takes it down.
        EXPECT_TRUE(NxPumpUntil([&] { return d.Dialog()->IsEnded(); }, kNxWaitBoundMs)) << "the export outlived the signal";
      });
  NxUiDriver ui(Frame());
  EXPECT_TRUE(ui.PickMenu(ID_EXPORT));
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST(AuditraEndSettings, AnExportEndedWithTheViewerLeavesNoFile)
{
  RunEndRows("AuditraExportEndChild.EndsDuringTheExport", kExportEndRows, false,
             [](const EndRow &, const std::string &text) {
               EXPECT_EQ("<none>", text.substr(0, 200)) << "a cut export was left under the chosen name";
             });
}

// A signal after the selection was changed (a column hidden from View >
// Hide / Unhide), which Exit would have offered to save, or the end of the
// connection (the server's close, a garbled packet, a header cut by the
// close), whose box ends the viewer without a question: the viewer names
// the selection on its standard error, as not saved, and says why, once:
// a signal on top of the close says it no second time. The rows of the
// connection's end are the program's own end (the parent sends no signal;
// the last row's child signals itself once the close has ended the
// viewer), each ended the way of its row of kConnectionEndRows.
const EndRow kSelectionEndRows[] = {
    {EndWay::Hup, false, "SIGHUP after the selection was changed"},
    {EndWay::Exit, false, "the server's close after the selection was changed"},
    {EndWay::Exit, false, "a garbled packet after the selection was changed"},
    {EndWay::Exit, false, "a header cut by the server's close after the selection was changed"},
    {EndWay::Exit, false, "the server's close, then SIGHUP, after the selection was changed"},
};
constexpr size_t kFirstSelectionLostRow = 1;
const EndRow &kSelectionLostThenSignalRow = kSelectionEndRows[4];

// The way the connection ends in a row of kSelectionEndRows, or null.
const ConnectionEndRow *ConnectionEndOf(const EndRow &row)
{
  if (&row == &kSelectionLostThenSignalRow)
    return &kConnectionEndRows[0];
  const size_t at = size_t(&row - kSelectionEndRows);
  return at >= kFirstSelectionLostRow ? &kConnectionEndRows[at - kFirstSelectionLostRow] : nullptr;
}

class AuditraSelectionEndChild : public AuditraEndRowChild {
protected:
  AuditraSelectionEndChild() : AuditraEndRowChild(EndRowOfThisChild(kSelectionEndRows)) {}
};

TEST_F(AuditraSelectionEndChild, EndsWithTheSelectionChanged)
{
  if (!row)
    GTEST_SKIP() << "run by AuditraEndSettings in a process of its own";
  // What the viewer says on its standard error goes to a file the parent reads.
  const std::string said = reg.dir() + "/stderr.txt";
  std::fflush(stderr);
  ASSERT_TRUE(StderrToFile(said));
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartAlice());
  Settle();
  Frame()->ShowWindow(SW_SHOW);
  SayToParent("file " + said);
  SayToParent("folders " + reg.dir());
  const int time = View()->Layout()->FindColumn("time");
  ASSERT_GE(time, 0);
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(ID_VISIBLE_FIRST + UINT(time)));
  ASSERT_TRUE(app->m_pDoc->IsModified());
  if (const ConnectionEndRow *end = ConnectionEndOf(*row))
    ASSERT_TRUE(EndTheConnection(server, *end));  // "Server is disconnected !", answered OK, ends it
  else
    ActToEnd(*row, Frame());
  if (row == &kSelectionLostThenSignalRow) {
    // Once the close has ended the viewer, a signal comes before the loop
    // unwinds, and is taken there.
    ASSERT_TRUE(NxPumpUntil([&] {
      return !boxes.Shown().empty() && boxes.Shown().back().text == "Server is disconnected !";
    })) << "the close was not told";
    ASSERT_EQ(0, kill(getpid(), SIGHUP));
    pollfd waiting = {NxEndSignalWaitingFd(), POLLIN, 0};
    ASSERT_EQ(1, poll(&waiting, 1, kNxWaitBoundMs)) << "the signal never waited to be taken";
    ASSERT_TRUE(NxTakeWaitingEndSignal());
  }
  const int code = app->Run();
  app.reset();
  EndRowChildExit(code);
}

TEST(AuditraEndSettings, ASignalOrTheConnectionsEndAfterAChangedSelectionNamesItAsNotSaved)
{
  RunEndRows("AuditraSelectionEndChild.EndsWithTheSelectionChanged", kSelectionEndRows, false,
             [](const EndRow &row, const std::string &text) {
               const size_t said = text.find("the changes to the selection ");
               EXPECT_NE(std::string::npos, said) << text;
               EXPECT_EQ(std::string::npos, text.find("the changes to the selection ", said + 1))
                   << "the selection was said twice:\n" << text;
               EXPECT_NE(std::string::npos, text.find("logview.nx were not saved")) << text;
               const char *why = ConnectionEndOf(row) ? "the connection to the server was lost"
                                                      : "the viewer was ended by a signal";
               EXPECT_NE(std::string::npos, text.find(why)) << text;
             });
}

TEST(AuditraEndSettings, ASignalWhileExportsFileDialogIsUpKeepsTheSessionsProfile)
{
  // Export's dialog, once for each signal of the table.
  RunEndRows("AuditraFileDialogEndChild.EndsWhileTheDialogIsUp", kFileDialogEndRows, false,
             [](const EndRow &, const std::string &text) {
               EXPECT_NE(std::string::npos, text.find("\nsz\tserver\t127.0.0.1\n")) << text;
               EXPECT_NE(std::string::npos, text.find("\nsz\tuser\talice\n")) << text;
             });
}

TEST(AuditraEndSettings, EveryWayToEndDuringAPagesOrTheListsWaitKeepsTheSessionsProfile)
{
  for (const char *wait : {"Print", "Preview", "ListOfLogs"}) {
    SCOPED_TRACE(wait);
    RunEndRows(std::string("AuditraEndInWaitChild.") + wait, [](const std::string &text) {
      EXPECT_NE(std::string::npos, text.find("\nsz\tserver\t127.0.0.1\n")) << text;
      EXPECT_NE(std::string::npos, text.find("\nsz\tuser\talice\n")) << text;
    }, true, true);
  }
}

TEST(AuditraEndSettings, EveryWayToEndKeepsTheSessionsProfile)
{
  RunEndRows("AuditraEndChild.EndsAsTheRowSays", [](const std::string &text) {
    EXPECT_NE(std::string::npos, text.find("\nsz\tserver\t127.0.0.1\n")) << text;
    EXPECT_NE(std::string::npos, text.find("\nsz\tuser\talice\n")) << text;
  }, true);
}

}  // namespace
