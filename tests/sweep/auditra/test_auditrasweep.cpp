// The log viewer's command and dialog sweep: every menu item and tool
// button, logged in to the test server and in local mode, one start each.
#include "tests/auditra/auditrafixture.h"
#include "tests/sweep/harness/sweep.h"
#include "platform/test/uidriver.h"
#include "tests/support/childproc.h"
#include "tests/sweep/knownfaults.h"
#include "tests/sweep/harness/closedperson.h"
#include "tests/sweep/harness/sweepdriver.h"

#include <filesystem>

#include "auditra/logfiledlg.h"
#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/preview.h"

#include "auditra/res/auditrares.h"

namespace {

class AuditraSweep : public AuditraFixture {
protected:
  // The program's own sibling bus, away from the other tests' programs: a
  // question to a sibling that never answers would wait on the test's clock.
  ScopedRuntimeDir runtime;
  sweep::Program Describe(const char *state)
  {
    sweep::Program p;
    p.name = "auditra";
    p.state = state;
    p.frame = [this]() -> CFrameWnd * { return app ? app->m_pFrame : nullptr; };
    p.settle = [this] {
      if (app && app->m_pView)
        Settle();
    };
    p.requests = [this] { return server.Requests().size(); };
    p.folders = {work};
    return p;
  }
  // The closed state's helpers.
  bool MainWindowOpen() { return app && app->m_pMainWnd && app->m_pMainWnd->m_hWnd; }
  static bool SessionClosed()
  {
    CNxSession *session = ::GetSession();
    return !session || session->IsClosed();
  }
  bool ClientIdle()
  {
    return !app || !app->m_pView || (!Client().IsBusy() && Client().DeferredCount() == 0 && Client().QueueLength() == 0);
  }
  void Quit()
  {
    if (!app)
      return;
    if (MainWindowOpen())
      app->m_pMainWnd->DestroyWindow();
    // The program's end takes its other windows with it (a preview).
    for (CWnd *left : NxUiDriver::OpenWindows())
      if (left->m_hWnd)
        left->DestroyWindow();
    NxResetQueue();
    app->ExitInstance();
    app.reset();
    NxResetQueue();
  }
  void Ends(sweep::Sweep &s)
  {
    // Exit ends the program: picked last, its effect is the window going.
    s.Ending(ID_APP_EXIT);
    // A new log file and another selection replace what the rest of the sweep looks at.
    s.Late(ID_LOGFILE_NEW);
    s.Late(ID_SELECTION_NEW);
    s.Late(ID_SELECTION_OPEN);
    // Unhide All and Default All have something to undo: a hidden column,
    // a column made wider, each through its own menu item.
    s.Before(ID_UNHIDE_ALL, [&s] { EXPECT_TRUE(s.PickPath("View > Hide / Unhide > Number")); });
    s.Before(ID_WIDTH_DEFAULT_ALL, [&s] {
      NxDialogScript script;
      script.Expect(IDD_COLUMN_WIDTH, [](NxDialogDriver &d) {
        d.Type(IDC_WIDTH_EDIT, "217");
        d.Click(IDOK);
      });
      EXPECT_TRUE(s.PickPath("View > Width > Number"));
    });
    // The width dialog's Default has a typed width to replace.
    s.BeforeButton(IDD_COLUMN_WIDTH, IDC_WIDTH_DEFAULT, [](CWnd *dialog) {
      NxUiDriver hands(dialog);
      hands.KeyIn(IDC_WIDTH_EDIT, VK_END);
      hands.Type("7");
    });
  }
};

TEST_F(AuditraSweep, LoggedIn)
{
  ASSERT_TRUE(StartAlice());
  Settle();
  sweep::Sweep s(Describe("logged in"));
  Ends(s);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}

TEST_F(AuditraSweep, LocalMode)
{
  ASSERT_TRUE(Start({"connect", "*local", "alice", "pw"}));
  Settle();
  sweep::Sweep s(Describe("local mode"));
  Ends(s);
  s.Run();
  for (const std::string &line : s.Log())
    std::cout << line << "\n";
  s.Expect(sweep::kKnownFaults);
}

// The closed state: the server closes the connection at the k-th request of
// one command, for every k of it and every command that talks to the
// server, one start each; the questions that follow are answered Yes first,
// and again No first when there was one. Each time the person is told once
// that the server is gone, no wait holds the program on the dead connection
// (the program ends, as for any lost connection), nothing asks about the
// server's answers after it, and no temporary file is left.
struct ClosedCommand {
  const char *name;
  // The person's steps: the command picked through the program's windows,
  // with the dialogs it opens answered.
  std::function<void(sweep::ClosedPerson &, NxUiDriver &)> pick;
};

TEST_F(AuditraSweep, ClosedAtEachRequestOfEachCommand)
{
  const std::string out = reg.dir() + "/out";  // where prints and exports go
  std::filesystem::create_directories(out);
  // A log a print and an export go through in a few requests each, another
  // log for File > Open to open, and the accounting log.
  ASSERT_EQ("ok", server.Command("log nx.log=120"));
  ASSERT_EQ("ok", server.Command("log old.log=30"));
  ASSERT_EQ("ok", server.Command("log nx.alog=30"));
  const std::string pdf = out + "/log.pdf", exported = out + "/export.txt";
  const ClosedCommand commands[] = {
      {"Go To Bottom", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PressToolButton(ID_GOTO_BOTTOM));
       }},
      {"Find", [](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(150, [](NxDialogDriver &d) {
           d.Type(1023, "accept");
           d.Click(IDOK);
         });
         EXPECT_TRUE(ui.PickMenu(ID_FIND_ALL));
       }},
      {"Find number", [this](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(164, [](NxDialogDriver &d) {
           d.Type(1048, "90");
           d.Click(IDOK);
         });
         EXPECT_TRUE(ui.PickMenu(ID_FIND_FIRST + UINT(View()->Layout()->FindColumn("num"))));
       }},
      {"Print", [&pdf](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(NX_IDD_PRINT, [&pdf](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
         EXPECT_TRUE(ui.PickMenu(ID_FILE_PRINT));
       }},
      {"Print Preview", [this](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickMenu(ID_FILE_PRINT_PREVIEW));
         // Every sheet, then Close, while the connection lasts.
         for (int sheet = 0; sheet < 8 && !SessionClosed(); ++sheet)
           if (CPreviewView *preview = CPreviewView::NxActive(View()))
             NxUiDriver(preview).Click(NX_ID_PREVIEW_NEXT);
         if (CPreviewView *preview = app && app->m_pView ? CPreviewView::NxActive(View()) : nullptr)
           if (!SessionClosed())
             NxUiDriver(preview).Click(NX_ID_PREVIEW_CLOSE);
       }},
      {"Export", [&exported](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(NX_IDD_FILESAVE, [&exported](NxDialogDriver &d) { d.ChooseFile(exported.c_str()); });
         EXPECT_TRUE(ui.PickMenu(ID_EXPORT));
       }},
      {"File > Open", [](sweep::ClosedPerson &person, NxUiDriver &ui) {
         person.Answer(CLogFileDlg::IDD_OPEN, [](NxDialogDriver &d) {
           // A log other than the one shown.
           auto *list = static_cast<CListBox *>(d.Item(CLogFileDlg::IDC_FILE_LIST));
           for (int i = 0; list && i < list->GetCount(); ++i) {
             CString name;
             list->GetText(i, name);
             if (name != "nx.log") {
               d.Select(CLogFileDlg::IDC_FILE_LIST, i);
               break;
             }
           }
           d.Click(IDOK);
         });
         EXPECT_TRUE(ui.PickMenu(ID_LOGFILE_OPEN));
       }},
      {"Account mode", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 1));
       }},
      {"Active mode", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickComboItem(IDC_MODE_COMBO, 2));
       }},
      {"Purge", [](sweep::ClosedPerson &, NxUiDriver &ui) {
         EXPECT_TRUE(ui.PickMenu(ID_LOGFILE_PURGE));
       }},
  };
  const std::string disconnected = "Server is disconnected !";
  size_t starts = 0;
  for (const ClosedCommand &command : commands) {
    int requests = -1;  // the command's, once a k beyond them was reached
    for (int k = 1; k <= 12 && requests < 0; ++k) {
      for (sweep::FirstAnswer first : {sweep::FirstAnswer::Yes, sweep::FirstAnswer::No}) {
        const bool yes = first == sweep::FirstAnswer::Yes;
        SCOPED_TRACE(std::string(command.name) + ", closed at its request " + std::to_string(k) + ", " +
                     (yes ? "Yes first" : "No first"));
        ASSERT_TRUE(StartAlice());
        ++starts;
        Settle();
        int questions = 0;
        {
          sweep::ClosedPerson person(clock, first, [] { return SessionClosed(); });
          NxUiDriver ui(Frame());
          const size_t from = server.Requests().size();
          ASSERT_EQ("ok", server.Command("rule subject=* skip=" + std::to_string(k - 1) + " mode=close"));
          command.pick(person, ui);
          NxUiDriver::SettleUntil([&] { return SessionClosed() || ClientIdle(); });
          const size_t sent = server.Requests().size() - from;
          if (sent < size_t(k)) {
            // The command was done before its k-th request (or, answered
            // No first, the person declined it before it sent as much).
            if (yes)
              requests = int(sent);
            EXPECT_FALSE(SessionClosed());
            EXPECT_TRUE(MainWindowOpen());
          } else {
            EXPECT_TRUE(person.WaitUntil([&] { return !MainWindowOpen(); }))
                << "the program went on with its connection closed";
            const auto &said = person.Boxes();
            size_t told = 0, at = said.size();
            for (size_t i = 0; i < said.size(); ++i)
              if (said[i].rfind(disconnected + "\t", 0) == 0 && told++ == 0)
                at = i;
            EXPECT_EQ(1u, told) << "the person was told of the lost connection " << told << " times";
            for (size_t i = at + 1; i < said.size(); ++i)
              EXPECT_EQ(std::string::npos, said[i].find("Slow response")) << "asked about a closed connection: " << said[i];
          }
          for (const std::string &fault : person.Faults())
            ADD_FAILURE() << fault;
          for (const std::string &folder : {out, work})
            for (const std::string &left : sweep::TemporariesUnder(folder))
              ADD_FAILURE() << "left behind: " << left;
          std::error_code ec;
          std::filesystem::remove(pdf, ec);
          std::filesystem::remove(exported, ec);
          for (const std::string &line : person.Boxes())
            std::cout << command.name << " k=" << k << (yes ? " yes-first" : " no-first") << ": " << line << "\n";
          questions = person.Questions();
        }
        Quit();
        ASSERT_EQ("ok", server.Command("clear-rules"));
        // Without a question the order of the answers changes nothing.
        if (questions == 0)
          break;
      }
    }
    EXPECT_GE(requests, 1) << command.name << " sent nothing, or more than the sweep closes";
    std::cout << command.name << ": each of its " << requests << " requests closed the connection once\n";
  }
  std::cout << starts << " starts\n";
}

}  // namespace
