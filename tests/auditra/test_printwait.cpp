// A print or a preview whose page the server holds back: the person's
// Cancel, Close and Exit act while the page is awaited (the job ends, no
// file is left, the screen's page stays), and the preview names the sheet
// it shows while it asks whether another follows. A move made in the log
// window while a preview is open stays when the preview closes.
#include "auditrafixture.h"

#include "nxu/safefile.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "auditra/res/auditrares.h"
#include "platform/qt/afxids.h"
#include "platform/qt/preview.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/qt/printjournal.h"
#include "platform/test/framedriver.h"
#include "platform/test/heldwaitscript.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"

namespace {

const char *const kUnanswered =
    "The server has not answered the request to stop getting data.\n"
    "The request is given up: Reload gets the records again.";

class PrintWaitTest : public AuditraFixture {
protected:
  void SetUp() override
  {
    AuditraFixture::SetUp();
    out = reg.dir() + "/printed";
    std::filesystem::create_directories(out);
  }
  std::vector<std::string> Nums()
  {
    std::vector<std::string> nums;
    for (int slot = 0; slot < Client().FilledCount(); ++slot)
      nums.push_back(Num(slot));
    return nums;
  }
  std::vector<std::string> SubjectsFrom(size_t from)
  {
    std::vector<std::string> all = Subjects();
    return std::vector<std::string>(all.begin() + long(std::min(from, all.size())), all.end());
  }
  // A step for a wait that should not come: the server lets its answers go,
  // so that a wait the person could not end ends all the same.
  std::function<void()> NoFurtherWait(const char *what)
  {
    return [this, what] {
      ADD_FAILURE() << what;
      server.Command("logfault");
      server.Command("release");
    };
  }
  // A step for a wait that should not come, for a job that would run on for
  // good: the person gives the job up (as Cancel does).
  static std::function<void()> GiveUp(const char *what)
  {
    return [what] {
      ADD_FAILURE() << what;
      if (NxInputHold *hold = NxInputHold::Current())
        hold->End();
    };
  }
  // The server answers again, and what it held goes.
  void LetTheServerAnswer()
  {
    ASSERT_EQ("ok", server.Command("logfault"));
    ASSERT_EQ("ok", server.Command("release"));
  }
  // File > Print Preview, then Next Page onto the first sheet whose
  // following sheet holds records not yet fetched (last is that following
  // sheet's number).
  void PreviewOntoLastFetchedSheet(CPreviewView *&preview, int &last)
  {
    NxUiDriver ui(Frame());
    ASSERT_TRUE(ui.PickMenu(ID_FILE_PRINT_PREVIEW));
    preview = CPreviewView::NxActive(View());
    ASSERT_NE(nullptr, preview);
    NxUiDriver sheets(preview);
    last = std::max(2, int(PrintedStripCount()));
    for (int page = 2; page < last; ++page)
      sheets.Click(NX_ID_PREVIEW_NEXT);
  }
  // The record numbers the log window draws now, as on the screen.
  std::set<std::string> DrawnNums()
  {
    CRect client;
    View()->GetClientRect(&client);
    CRecordingDC dc(client.Width(), client.Height());
    View()->NxDrawInto(&dc);
    std::set<std::string> texts;
    for (const NxDcOp &op : dc.Texts())
      texts.insert(std::string(op.text));
    return texts;
  }
  std::string Pane() { return std::string(NxFrameDriver(Frame()).PaneText(0)); }
  static std::string FileBytes(const std::string &path)
  {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string out;  // where the job's PDF goes, alone in its folder
  std::string PdfPath() const { return out + "/log.pdf"; }
  // The print dialog that File > Print opens, answered with the PDF file.
  void ExpectPrintToPdf(NxDialogScript &dialogs) const
  {
    dialogs.Expect(NX_IDD_PRINT, [pdf = PdfPath()](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  }
  // The files the print jobs' notes name, as the next start reads them.
  static std::vector<std::string> NotedPrintFiles()
  {
    std::vector<std::string> files;
    std::error_code error;
    for (const auto &e : std::filesystem::directory_iterator(NxPrintJobNoteFolder(), error))
      files.push_back(FileBytes(e.path().string()));
    return files;
  }
};

// File > Print while the server holds the first page's answer: the
// Printing window's Cancel ends the job at once. No file is written, the
// temporary beside it is gone, the screen's page is as it was, and the
// answer that comes later changes nothing.
TEST_F(PrintWaitTest, CancelEndsAPrintWhosePageTheServerHolds)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  std::vector<std::string> shown = Nums();
  ASSERT_FALSE(shown.empty());
  const std::string pdf = PdfPath();
  NxDialogScript dialogs;
  ExpectPrintToPdf(dialogs);
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  size_t sent = server.Requests().size();
  NxHeldWaitScript person;
  bool printingShown = false;
  std::vector<std::string> noted;
  person.Then([&] {
    server.WaitRequests(sent + 1);
    CWnd *printing = NxPrintingWindow();
    ASSERT_NE(nullptr, printing);
    printingShown = true;
    // While it runs, the job has noted its temporary beside the file, for
    // a start after a kill.
    noted = NotedPrintFiles();
    NxUiDriver(printing).Click(IDCANCEL);
  });
  person.Then(NoFurtherWait("the print still waits for the server after Cancel"));
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(ID_FILE_PRINT));
  EXPECT_TRUE(printingShown);
  EXPECT_EQ(1u, person.DropRemaining());
  ASSERT_EQ(std::vector<std::string>{"move-and-get-records"}, SubjectsFrom(sent));
  EXPECT_NE(MoveBodies().back().find("sync_page_forward"), std::string::npos);
  EXPECT_EQ(nullptr, NxPrintingWindow());
  EXPECT_FALSE(View()->IsPrinting());
  EXPECT_TRUE(std::filesystem::is_empty(out)) << "a file of the cancelled job was left";
  ASSERT_EQ(1u, noted.size());
  EXPECT_EQ(out, std::filesystem::path(noted[0]).parent_path().string());
  EXPECT_TRUE(nxfile_is_temporary_of(std::filesystem::path(noted[0]).filename().c_str(), "log.pdf")) << noted[0];
  EXPECT_TRUE(NotedPrintFiles().empty()) << "the ended job's note was left";
  EXPECT_EQ(shown, Nums());
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(MainWindowOpen());

  // The held answer arrives now: nobody prints it, the page stays, and the
  // viewer moves again.
  LetTheServerAnswer();
  PumpUntil([&] { return !Client().IsBusy() && Client().DeferredCount() == 0; });
  EXPECT_EQ(shown, Nums());
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(std::filesystem::is_empty(out));
  ASSERT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
  Settle();
  EXPECT_NE(shown, Nums());
  EXPECT_EQ(Client().Capacity(), Client().FilledCount());
}

// The server answers nothing while a page is printed: "Slow response"
// answered Yes, then the viewer says the request is given up. From then on
// nothing waits for it: the job ends with nothing printed and no file
// left, and once the server answers again the viewer moves and reloads.
TEST_F(PrintWaitTest, APrintOnASilentServerEndsOnceThePersonIsTold)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  NxDialogScript dialogs;
  ExpectPrintToPdf(dialogs);
  ASSERT_EQ("ok", server.Command("logfault mode=none"));
  size_t sent = server.Requests().size();
  NxUiDriver ui(Frame());
  NxHeldWaitScript person;
  person.Then([&] {
    server.WaitRequests(sent + 1);
    boxes.Answer(IDYES);
    clock.Advance(120000);
  });
  person.Then([&] {
    EXPECT_EQ("abort-log", SubjectsFrom(sent).back());
    boxes.Answer(IDOK);
    boxes.Answer(IDOK);  // the job's word that it stopped and printed nothing
    // The server answers again from here on; the stopped page stays unanswered.
    EXPECT_EQ("ok", server.Command("logfault"));
    clock.Advance(CAuditraRecordClient::kAbortAnswerMs);
  });
  person.Then(NoFurtherWait("the print still waits for the server after the person was told"));
  ASSERT_TRUE(ui.PickMenu(ID_FILE_PRINT));
  EXPECT_EQ(1u, person.DropRemaining());
  ASSERT_EQ(3u, boxes.Shown().size());
  EXPECT_EQ("Slow response from server. Abort?", boxes.Shown()[0].text);
  EXPECT_EQ(kUnanswered, boxes.Shown()[1].text);
  EXPECT_EQ("The printout stopped at page 1, which did not come. Nothing was printed.", boxes.Shown()[2].text);
  EXPECT_FALSE(View()->IsPrinting());
  EXPECT_EQ(nullptr, NxPrintingWindow());
  EXPECT_TRUE(std::filesystem::is_empty(out)) << "a file of the ended job was left";
  // The screen's page comes back from the server, and Reload goes out.
  Settle();
  EXPECT_EQ(Client().Capacity(), Client().FilledCount());
  sent = server.Requests().size();
  ASSERT_TRUE(ui.PressToolButton(ID_RELOAD));
  Settle();
  EXPECT_GT(server.Requests().size(), sent) << "Reload sent nothing";
  EXPECT_EQ(Client().Capacity(), Client().FilledCount());
  EXPECT_TRUE(MainWindowOpen());
}

// File > Print while the server holds the page: the log window goes on
// showing its records behind the Printing window, its tool bar shows
// greyed (its clicks are dropped, as the menus' commands are), and File >
// Exit ends the job and the program at once, with no file left and the
// request stopped at the server.
TEST_F(PrintWaitTest, WhileAPrintWaitsTheBarIsGreyTheGridStaysAndExitEndsTheProgram)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  std::vector<std::string> shown = Nums();
  ASSERT_GT(shown.size(), 2u);
  NxDialogScript dialogs;
  ExpectPrintToPdf(dialogs);
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  size_t sent = server.Requests().size();
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.ToolButtonEnabled(ID_GOTO_TOP));
  ASSERT_TRUE(ui.Enabled(IDC_MODE_COMBO));
  NxHeldWaitScript person;
  std::set<std::string> drawn;
  bool top = true, reload = true, combo = true;
  person.Then([&] {
    server.WaitRequests(sent + 1);
    ASSERT_NE(nullptr, NxPrintingWindow());
    top = ui.ToolButtonEnabled(ID_GOTO_TOP);
    reload = ui.ToolButtonEnabled(ID_RELOAD);
    combo = ui.Enabled(IDC_MODE_COMBO);
    drawn = DrawnNums();
    EXPECT_TRUE(ui.PickMenu(ID_APP_EXIT));
  });
  person.Then(NoFurtherWait("the print still waits for the server after Exit"));
  ASSERT_TRUE(ui.PickMenu(ID_FILE_PRINT));
  EXPECT_EQ(1u, person.DropRemaining());
  EXPECT_FALSE(top) << "Go To Top looked enabled while its click was dropped";
  EXPECT_FALSE(reload) << "Reload looked enabled while its click was dropped";
  EXPECT_FALSE(combo) << "the mode box looked enabled while its clicks were dropped";
  EXPECT_TRUE(drawn.count(shown.front()) && drawn.count(shown.back()))
      << "the log window did not show its records while the page was printed";
  ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); })) << "Exit did not end the program";
  EXPECT_TRUE(std::filesystem::is_empty(out)) << "a file of the ended job was left";
  EXPECT_EQ("abort-log", SubjectsFrom(sent).back());
  EXPECT_TRUE(boxes.Shown().empty());
}

// Print Preview's Close while the server holds the page a Next Page asked
// for: the preview goes at once, printing ends, and the screen's page is
// the one shown before, also once the held answer arrives.
TEST_F(PrintWaitTest, CloseEndsAPreviewWhosePageTheServerHolds)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  std::vector<std::string> shown = Nums();
  CPreviewView *preview = nullptr;
  int last = 0;
  ASSERT_NO_FATAL_FAILURE(PreviewOntoLastFetchedSheet(preview, last));
  NxUiDriver sheets(preview);
  ASSERT_TRUE(sheets.Enabled(NX_ID_PREVIEW_NEXT));
  ASSERT_TRUE(sheets.Enabled(NX_ID_PREVIEW_ZOOMIN));
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  size_t sent = server.Requests().size();
  NxHeldWaitScript person;
  // While the page is awaited only Close acts, and the other buttons show so.
  std::vector<bool> buttons;
  person.Then([&] {
    server.WaitRequests(sent + 1);
    for (UINT id : {NX_ID_PREVIEW_NEXT, NX_ID_PREVIEW_PREV, NX_ID_PREVIEW_ZOOMIN, NX_ID_PREVIEW_ZOOMOUT,
                    NX_ID_PREVIEW_PRINT, NX_ID_PREVIEW_CLOSE})
      buttons.push_back(sheets.Enabled(int(id)));
    sheets.Click(NX_ID_PREVIEW_CLOSE);
  });
  person.Then(NoFurtherWait("the preview still waits for the server after Close"));
  sheets.Click(NX_ID_PREVIEW_NEXT);
  EXPECT_EQ(1u, person.DropRemaining());
  EXPECT_EQ(1, person.Ran()) << "the preview never waited for the server";
  EXPECT_EQ((std::vector<bool>{false, false, false, false, false, true}), buttons)
      << "Next, Prev, Zoom In, Zoom Out, Print, Close while the page was awaited";
  EXPECT_EQ(nullptr, CPreviewView::NxActive(View()));
  EXPECT_FALSE(View()->IsPrinting());
  EXPECT_EQ(shown, Nums());
  // The page's request is still out: a menu opened and closed meanwhile
  // leaves the status bar saying so.
  NxUiDriver ui(Frame());
  ASSERT_TRUE(Client().IsBusy());
  // The tool bar the wait greyed shows its commands again.
  EXPECT_TRUE(ui.ToolButtonEnabled(ID_SELECTION_CURRENT)) << "a button stayed grey after the wait";
  EXPECT_TRUE(ui.ToolButtonEnabled(ID_STOP));
  EXPECT_EQ("Getting data from server...", Pane());
  EXPECT_TRUE(ui.MenuShows(ID_FILE_PRINT).found);
  EXPECT_EQ("Getting data from server...", Pane()) << "the menu took the busy text away";
  // Stop aborts that request: its answer is discarded, and the screen's
  // page stays, as it never was the page asked for.
  ASSERT_TRUE(ui.PressToolButton(ID_STOP));
  PumpUntil([&] { return Subjects().back() == "abort-log"; });
  LetTheServerAnswer();
  PumpUntil([&] { return !Client().IsBusy() && Client().DeferredCount() == 0; });
  EXPECT_EQ(shown, Nums()) << "the abort of a closed preview's page emptied the log window";
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_TRUE(MainWindowOpen());
}

// Next Page draws a sheet, then asks whether one follows, which waits for
// the server: meanwhile the label names the sheet shown, the one it names
// once the answer is in.
TEST_F(PrintWaitTest, ThePreviewNamesTheSheetItShowsWhileItWaits)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  int rows = RowsPerPrintedPage();
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(6 * rows)));
  CPreviewView *preview = nullptr;
  int last = 0;
  ASSERT_NO_FATAL_FAILURE(PreviewOntoLastFetchedSheet(preview, last));
  NxUiDriver sheets(preview);
  ASSERT_EQ(UINT(last - 1), preview->NxCurrentPage());
  std::string before = reg.dir() + "/before.png", waiting = reg.dir() + "/waiting.png", after = reg.dir() + "/after.png";
  ASSERT_TRUE(preview->NxSavePagePng(before.c_str()));
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  size_t sent = server.Requests().size();
  NxHeldWaitScript person;
  std::string label;
  person.Then([&] {
    server.WaitRequests(sent + 1);
    label = std::string(sheets.Text(NX_ID_PREVIEW_PAGE));
    EXPECT_TRUE(preview->NxSavePagePng(waiting.c_str()));
    LetTheServerAnswer();
  });
  sheets.Click(NX_ID_PREVIEW_NEXT);
  EXPECT_EQ(1, person.Ran()) << "the preview never waited for the server";
  ASSERT_EQ(UINT(last), preview->NxCurrentPage());
  std::string named = "Page " + std::to_string(last);
  EXPECT_EQ(named, label.substr(0, named.size())) << label;
  EXPECT_TRUE(label.size() == named.size() || label[named.size()] == ' ') << label;
  EXPECT_EQ(named, std::string(sheets.Text(NX_ID_PREVIEW_PAGE)).substr(0, named.size()));
  ASSERT_TRUE(preview->NxSavePagePng(after.c_str()));
  EXPECT_NE(FileBytes(before), FileBytes(after)) << "the two sheets look alike";
  EXPECT_EQ(FileBytes(after), FileBytes(waiting)) << "the sheet shown while waiting is not the one named";
  sheets.Click(NX_ID_PREVIEW_CLOSE);
  EXPECT_EQ(nullptr, CPreviewView::NxActive(View()));
}

// The question whether a sheet follows the one Next Page shows waits on the
// server, and "Slow response" is answered Yes: once the late answer is
// dropped, the preview does not say the log ends at the sheet shown. Its
// count stays unknown and Next Page stays, and shows the sheet that
// follows, as Print prints it.
TEST_F(PrintWaitTest, AStoppedRequestLeavesThePreviewsCountUnknown)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  CPreviewView *preview = nullptr;
  int last = 0;
  ASSERT_NO_FATAL_FAILURE(PreviewOntoLastFetchedSheet(preview, last));
  NxUiDriver sheets(preview);
  ASSERT_EQ("ok", server.Command("logfault mode=hold"));
  size_t sent = server.Requests().size();
  NxHeldWaitScript person;
  person.Then([&] {
    server.WaitRequests(sent + 1);
    boxes.Answer(IDYES);
    clock.Advance(120000);
  });
  person.Then([&] {
    server.WaitRequests(sent + 2);
    EXPECT_EQ("abort-log", SubjectsFrom(sent).back());
    LetTheServerAnswer();
  });
  sheets.Click(NX_ID_PREVIEW_NEXT);
  EXPECT_EQ(2, person.Ran()) << "the preview never waited for the server";
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Slow response from server. Abort?", boxes.Shown()[0].text);
  PumpUntil([&] { return !Client().IsBusy() && Client().DeferredCount() == 0; });
  ASSERT_EQ(UINT(last), preview->NxCurrentPage());
  EXPECT_EQ("Page " + std::to_string(last), std::string(sheets.Text(NX_ID_PREVIEW_PAGE)))
      << "the preview says the log ends at the sheet shown";
  EXPECT_TRUE(sheets.Enabled(NX_ID_PREVIEW_NEXT)) << "Next Page greyed as if the log ended";

  sheets.Click(NX_ID_PREVIEW_NEXT);
  EXPECT_EQ(UINT(last + 1), preview->NxCurrentPage()) << "no sheet followed";
  EXPECT_GT(preview->NxInkCount(), 0);
  sheets.Click(NX_ID_PREVIEW_CLOSE);
  EXPECT_EQ(nullptr, CPreviewView::NxActive(View()));
  EXPECT_EQ(1u, boxes.Shown().size());
}

// End pressed in the log window while a preview is open moves the log
// window, and the move stays when the preview closes.
TEST_F(PrintWaitTest, AMoveMadeWhileAPreviewIsOpenStaysWhenItCloses)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  const int records = 5000;
  ASSERT_EQ("ok", server.Command("log nx.log=" + std::to_string(records)));
  NxUiDriver ui(Frame());
  ASSERT_TRUE(ui.PickMenu(ID_FILE_PRINT_PREVIEW));
  CPreviewView *preview = CPreviewView::NxActive(View());
  ASSERT_NE(nullptr, preview);
  ui.KeyIn(AFX_IDW_PANE_FIRST, VK_END);
  Settle();
  NxUiDriver(preview).Click(NX_ID_PREVIEW_NEXT);
  Settle();
  NxUiDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
  Settle();
  ASSERT_EQ(nullptr, CPreviewView::NxActive(View()));
  ASSERT_GT(Client().FilledCount(), 0);
  EXPECT_EQ(std::to_string(records - 1), Num(Client().FilledCount() - 1)) << "the End made meanwhile was lost";
  EXPECT_EQ(Client().Capacity(), Client().FilledCount());
  EXPECT_EQ(View()->RowsPerPage(), Client().Capacity());
}


// The server closes the connection instead of sending a printed page: the
// person is told once, and the print ends there, whatever the person then
// answers: no "Slow response" question on a dead connection, no file, and
// the program ends as it does for any lost connection. A person who waits
// meanwhile (the clock past the page's time-out) changes nothing.
TEST_F(PrintWaitTest, AConnectionClosedWhileAPageIsAwaitedEndsThePrintAndTheProgram)
{
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "print");
    ASSERT_TRUE(StartAlice());
    Settle();
    NxDialogScript dialogs;
    if (!preview)
      ExpectPrintToPdf(dialogs);
    ASSERT_EQ("ok", server.Command("rule subject=move-and-get-records mode=close"));
    boxes.Clear();
    boxes.Answer(IDOK).Answer(IDYES);
    boxes.AllowUnscriptedOk(true);
    NxHeldWaitScript person;
    // A person who waits on once the close is in: the page's time-out
    // comes, and goes again.
    for (int i = 0; i < 3; ++i)
      person.Then([&] {
        EXPECT_TRUE(NxUiDriver::SettleUntil([] {
          CNxSession *session = ::GetSession();
          return !session || session->IsClosed();
        }));
        clock.Advance(View()->GetSendTimeout() + CAuditraRecordClient::kAbortAnswerMs);
      });
    person.Then(GiveUp("the job still waits on a closed connection"));
    NxUiDriver ui(Frame());
    ASSERT_TRUE(ui.PickMenu(preview ? ID_FILE_PRINT_PREVIEW : ID_FILE_PRINT));
    person.DropRemaining();
    ASSERT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); })) << "the lost connection left the program";
    ASSERT_GE(boxes.Shown().size(), 1u);
    EXPECT_EQ("Server is disconnected !", boxes.Shown()[0].text);
    EXPECT_EQ(1u, boxes.Shown().size()) << boxes.Shown().back().text;
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "a file of the ended job was left";
    ASSERT_EQ("ok", server.Command("clear-rules"));
    EndViewer();
  }
}


// The main window's close (its title bar, Alt+F4) while a print or a
// preview waits for a page the server holds: the program ends at once, as
// Exit ends it, the job's file dropped; meanwhile the status bar says that
// the viewer waits for its server.
TEST_F(PrintWaitTest, TheMainWindowsCloseEndsTheProgramWhileAPrintOrAPreviewWaits)
{
  for (bool preview : {false, true}) {
    SCOPED_TRACE(preview ? "preview" : "print");
    ASSERT_TRUE(StartAlice());
    Settle();
    NxDialogScript dialogs;
    if (!preview)
      ExpectPrintToPdf(dialogs);
    ASSERT_EQ("ok", server.Command("logfault mode=hold"));
    size_t sent = server.Requests().size();
    NxUiDriver ui(Frame());
    NxHeldWaitScript person;
    std::string pane;
    person.Then([&] {
      server.WaitRequests(sent + 1);
      pane = Pane();
      ui.CloseWindow();
    });
    person.Then(GiveUp("the job still waits for the server after the main window's close"));
    ASSERT_TRUE(ui.PickMenu(preview ? ID_FILE_PRINT_PREVIEW : ID_FILE_PRINT));
    EXPECT_EQ(1u, person.DropRemaining());
    EXPECT_EQ("Getting data from server...", pane);
    EXPECT_TRUE(NxUiDriver::SettleUntil([&] { return !MainWindowOpen(); })) << "the close did not end the program";
    EXPECT_EQ(nullptr, NxPrintingWindow());
    EXPECT_TRUE(std::filesystem::is_empty(out)) << "a file of the ended job was left";
    EXPECT_TRUE(boxes.Shown().empty());
    LetTheServerAnswer();
    EndViewer();
  }
}

}  // namespace
