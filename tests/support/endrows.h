// Every way a program ends, as rows of one table: File > Exit, the window's
// close, SIGTERM, SIGINT, SIGHUP and an end the bounds force, while idle and
// while a request waits for a server that holds every answer. Each row runs
// the program in a process of its own (the test program started again with
// a filter and the row's number, watching the end signals as the program's
// main does); the parent sends the signals and reads the file the program
// left once it is gone.
//
// Besides: two signals in a row (the end the first began is not cut), and
// a signal while the program waits in its read for the rest of an answer
// that came in part.
//
// What the child says on its standard output, one line each: "file PATH"
// (the settings file it writes), "folders A B ..." (what the parent removes
// afterwards), "ready" (send the signal now), "taken" (the held-up row took
// the first signal).
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/nxsession.h"
#include "platform/core/apphooks.h"
#include "platform/core/clock.h"
#include "platform/core/endsignals.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/afxids.h"
#include "platform/qt/asyncsocket.h"
#include "platform/qt/filedlg.h"
#include "platform/qt/heldwait.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "platform/test/waitbound.h"
#include "tests/server/src/serverproc.h"
#include "tests/support/childproc.h"

enum class EndWay { Exit, Close, Term, Int, Hup, Forced };

// The work a program holds when it is ended: none, edits not yet saved (a
// rule; an object; also where no folder can take a copy of them), or a
// save whose outcome is not known (its answer never came).
// UnsavedNoRoom: the folders are made but no file in them can grow (a
// file-size limit, which fails each write as a full disk does).
// UnsavedMenuUp: edits not yet saved, and a pop-up menu (a cell's) up when
// the signal comes.
enum class EndWork { None, Unsaved, UnsavedObject, UnsavedNoFolder, UnsavedNoRoom, UnsavedMenuUp, SaveNotKnown };

struct EndRow {
  EndWay way;
  bool inWait;
  const char *what;
  // A person's Exit or close while the request waits reaches the program's
  // end only once the wait lets them through: those rows are run with that
  // change.
  bool needsWaitClose = false;
  EndWork work = EndWork::None;
  // A second signal sent right after the first (0: none), as a shell line
  // "kill -TERM PID; kill -HUP PID" does: the end the first one began is not
  // cut (the same signal twice may reach the program as one).
  int second = 0;
  // In the wait: the server sent the answer's header and a part of its body
  // and holds the rest, and the signal comes while the program waits in its
  // read for the rest.
  bool partial = false;
};

inline const EndRow kEndRows[] = {
    {EndWay::Exit, false, "File > Exit"},
    {EndWay::Close, false, "the window's close"},
    {EndWay::Term, false, "SIGTERM"},
    {EndWay::Int, false, "SIGINT"},
    {EndWay::Hup, false, "SIGHUP"},
    {EndWay::Forced, false, "a second signal while the end is held up"},
    {EndWay::Exit, true, "File > Exit during the wait", true},
    {EndWay::Close, true, "the window's close during the wait", true},
    {EndWay::Term, true, "SIGTERM during the wait"},
    {EndWay::Int, true, "SIGINT during the wait"},
    {EndWay::Hup, true, "SIGHUP during the wait"},
    {EndWay::Forced, true, "a second signal during the wait while the end is held up"},
    {EndWay::Term, false, "SIGTERM and SIGTERM again at once", false, EndWork::None, SIGTERM},
    {EndWay::Term, false, "SIGTERM and SIGHUP at once", false, EndWork::None, SIGHUP},
    {EndWay::Hup, false, "SIGHUP and SIGHUP again at once", false, EndWork::None, SIGHUP},
    {EndWay::Term, true, "SIGTERM while the answer is half received", false, EndWork::None, 0, true},
};
inline constexpr size_t kEndRowCount = sizeof kEndRows / sizeof kEndRows[0];

// A program that holds work of the person's (the editor): each end signal
// with that work unsaved and with a save not known, once with nothing
// unsaved and once where no folder takes the work. The program ends its
// own way, idle.
inline const EndRow kWorkEndRows[] = {
    {EndWay::Term, false, "SIGTERM with nothing unsaved"},
    {EndWay::Term, false, "SIGTERM with unsaved work", false, EndWork::Unsaved},
    {EndWay::Int, false, "SIGINT with unsaved work", false, EndWork::Unsaved},
    {EndWay::Hup, false, "SIGHUP with unsaved work", false, EndWork::Unsaved},
    {EndWay::Term, false, "SIGTERM with an object edited and not saved", false, EndWork::UnsavedObject},
    {EndWay::Term, false, "SIGTERM with unsaved work that no folder takes", false, EndWork::UnsavedNoFolder},
    {EndWay::Term, false, "SIGTERM after a save not known", false, EndWork::SaveNotKnown},
    {EndWay::Int, false, "SIGINT after a save not known", false, EndWork::SaveNotKnown},
    {EndWay::Hup, false, "SIGHUP after a save not known", false, EndWork::SaveNotKnown},
    {EndWay::Term, false, "SIGTERM and SIGTERM again at once with unsaved work", false, EndWork::Unsaved, SIGTERM},
    {EndWay::Term, false, "SIGTERM and SIGHUP at once with unsaved work", false, EndWork::Unsaved, SIGHUP},
    {EndWay::Hup, false, "SIGHUP and SIGHUP again at once with unsaved work", false, EndWork::Unsaved, SIGHUP},
    {EndWay::Term, false, "SIGTERM with unsaved work where no file can grow", false, EndWork::UnsavedNoRoom},
    {EndWay::Term, false, "SIGTERM with unsaved work while a cell's pop-up menu is up", false, EndWork::UnsavedMenuUp},
    {EndWay::Term, true, "SIGTERM while the save's answer is half received", false, EndWork::Unsaved, 0, true},
};

// A signal while a file or folder dialog a person opened is up (the child
// opens its program's dialog of the row's number: Open, Save As, Export).
// The dialog goes with the boxes and the program ends its own way.
inline const EndRow kFileDialogEndRows[] = {
    {EndWay::Term, false, "SIGTERM while the first file dialog is up"},
    {EndWay::Hup, false, "SIGHUP while the second file dialog is up"},
};

// Every way the server's side ends a connection, as lines of the test
// server's control: its close; a garbled packet (a header no packet has);
// a header and a set's body cut by its close. Each is the one way out a
// close takes; words, when given, is what the program says first (why it
// ended a connection the server did not close).
struct ConnectionEndRow {
  const char *what;
  const char *controls[2];
  const char *words;
};

inline const ConnectionEndRow kConnectionEndRows[] = {
    {"the server's close", {"close"}, nullptr},
    {"a garbled packet", {"raw 00000009000000000000000900000000"}, "Error: Bad packet header."},
    {"a header cut by the server's close", {"raw 000000", "close"}, nullptr},
    {"a set's body cut by the server's close", {"raw 000000010000006401020304", "close"}, nullptr},
};

// Ends the connection the row's way; false when the server did not take a line.
inline bool EndTheConnection(nxtest::ServerProcess &server, const ConnectionEndRow &row)
{
  for (const char *control : row.controls)
    if (control && server.Command(control).rfind("ok", 0) != 0)
      return false;
  return true;
}

inline constexpr char kEndRowVariable[] = "NX_END_ROW";

// The row of rows this process runs as a child, or null in the parent.
inline const EndRow *EndRowOfThisChild(std::span<const EndRow> rows = kEndRows)
{
  const char *text = std::getenv(kEndRowVariable);
  if (!text)
    return nullptr;
  const size_t i = size_t(std::atoi(text));
  return i < rows.size() ? &rows[i] : nullptr;
}

inline void SayToParent(const std::string &line)
{
  std::printf("\n%s\n", line.c_str());
  std::fflush(stdout);
}

// The child's first step, before any thread exists, as in the program's
// main: the end signals end it through onEnd. The take bound is far off, so
// that a busy machine does not turn the program's own end into a forced
// one. In the held-up rows the UI thread stays held after it took the first
// signal (as in a long layout), and the second signal ends the process
// where it stands.
inline void WatchEndSignalsForRow(const EndRow *row, void (*onEnd)())
{
  if (!row)
    return;
  NxSetEndSignalBounds(60000, 60000);
  const bool heldUp = row->way == EndWay::Forced;
  NxWatchEndSignals([heldUp, onEnd] {
    onEnd();
    if (!heldUp)
      return;
    // Held on past the end's first part, which a second signal waits for.
    NxEndSignalFirstPartDone();
    SayToParent("taken");
    for (;;)
      pause();
  });
}

// The person's way to end for the row (Exit picked from the menu, the
// title bar's close), or the word that the parent sends the signal now.
inline void ActToEnd(const EndRow &row, CWnd *frame)
{
  if (row.way == EndWay::Exit)
    NxUiDriver(frame).PickMenu(ID_APP_EXIT);
  else if (row.way == EndWay::Close)
    NxUiDriver(frame).CloseWindow();
  else
    SayToParent("ready");
}

// A half-received answer: the program reads the rest where it stands,
// running no loop. Once it waits there, the parent is told to send the
// signal; once the take set the good-bye bound, the clock is moved past it,
// as no loop of the program can. Runs on a thread of the test's own.
inline void EndInTheRead(NxScopedManualClock &clock, std::atomic<int64_t> *boundPassed, std::atomic<bool> *failed)
{
  auto until = [](const std::function<bool()> &pred) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::milliseconds(kNxWaitBoundMs);
    while (!pred() && std::chrono::steady_clock::now() < bound)
      std::this_thread::yield();
    return pred();
  };
  if (!until([] { return NxSocketWaitsNow() > 0; })) {
    if (failed)
      *failed = true;
    SayToParent("never held in the read");
    return;
  }
  SayToParent("ready");
  if (!until([] { return NxEndSignalReplyDeadline() >= 0; })) {
    if (failed)
      *failed = true;
    return;
  }
  clock.Advance(NxEndSignalReplyDeadline() - NxNowMs() + 1);
  if (boundPassed)
    *boundPassed = NxNowMs();
}

// Runs the row's end after send (a person's command that sends a request):
// against a server that holds every answer, inside the request's wait once
// the server has it (or, for a request the program does not wait for, once
// send is done and the server has it); otherwise once send is done. A wait
// that took the signal holds on until the good-bye bound has passed on the
// manual clock, and no longer. A child whose steps failed ends at once.
inline void EndAfterSteps(const EndRow &row, nxtest::ServerProcess &server, NxScopedManualClock &clock, CWnd *frame,
                          const std::function<void()> &send)
{
  if (!row.inWait) {
    send();
    ActToEnd(row, frame);
    return;
  }
  if (row.partial)
    ASSERT_TRUE(server.Rule("subject=* count=-1 mode=partial:10"));
  else
    ASSERT_EQ("ok", server.Command("holdall on"));
  const size_t recorded = server.Requests().size();
  CNxSession *session = ::GetSession();
  ASSERT_NE(nullptr, session);
  const int sent = session->GetSequence();
  bool acted = false;
  // What the test's thread of a half-received answer shares, which may
  // outlive this call (an answer the program reads in its loop, later).
  struct ReadShare {
    std::atomic<int64_t> boundPassed{-1};  // when the clock was moved to the good-bye bound
    std::atomic<bool> failed{false};
  };
  auto share = std::make_shared<ReadShare>();
  std::atomic<int64_t> &boundPassed = share->boundPassed;
  // A print job's wait for its page runs no idle work: the person acts from
  // the wait itself once it has the request out.
  struct ActInJob : NxHeldWaitHook {
    std::function<void()> act;
    NxHeldWaitHook *prev = NxGetHeldWaitHook();
    ActInJob() { NxSetHeldWaitHook(this); }
    ~ActInJob() override { NxSetHeldWaitHook(prev); }
    void Waiting() override { act(); }
  } inJob;
  inJob.act = [&] {
    if (!acted && session->GetSequence() > sent) {
      acted = true;
      server.WaitRequests(recorded + 1);
      ActToEnd(row, frame);
    }
  };
  // Half received: the program may read the rest before it runs idle work,
  // so the test's thread watches for the read from the start. No read waits
  // before the request's answer comes, which is all the server sends.
  std::thread reader;
  if (row.partial)
    reader = NxThreadWithoutSignals(
        [&clock, share] { EndInTheRead(clock, &share->boundPassed, &share->failed); });
  NxSetIdleHandler([&](LONG) {
    if (!acted && session->GetSequence() > sent) {
      acted = true;
      server.WaitRequests(recorded + 1);
      if (!row.partial)
        ActToEnd(row, frame);
    } else if (acted && NxEndSignalReplyDeadline() >= 0) {
      // Still waiting after the take: up to the bound, then one step past it.
      EXPECT_EQ(boundPassed < 0, NxNowMs() < NxEndSignalReplyDeadline()) << "the wait outlived the good-bye bound";
      clock.Advance(boundPassed < 0 ? NxEndSignalReplyDeadline() - NxNowMs() : 1);
      boundPassed = NxNowMs();
      // At the bound: called again before the wait blocks, to step past it.
      return NxNowMs() <= NxEndSignalReplyDeadline() ? TRUE : FALSE;
    }
    return FALSE;
  });
  send();
  NxSetIdleHandler(nullptr);
  if (row.partial) {
    // An answer the program does not wait for is read in its loop, later.
    if (acted)
      reader.join();
    else
      reader.detach();
    EXPECT_FALSE(share->failed) << "the program was never held in the read, or never took the signal there";
    return;
  }
  if (!acted) {
    server.WaitRequests(recorded + 1);
    ActToEnd(row, frame);
  }
}

[[noreturn]] inline void EndRowChildExit(int code);

// A row of kFileDialogEndRows: open (a person's command) shows a file or
// folder dialog, which is left up: the parent is told, and the dialog waits
// as its own loop does, every message running, until something answers it.
// The end must: a dialog it leaves up fails the row.
inline void EndInFileDialog(const std::function<void()> &open)
{
  struct LeftUp : NxModalHook {
    NxModalHook *prev = NxGetModalHook();
    bool shown = false;
    LeftUp() { NxSetModalHook(this); }
    ~LeftUp() override { NxSetModalHook(prev); }
    void RunModal(CWnd *wnd, UINT templateId) override
    {
      auto *dialog = dynamic_cast<CFileDialog *>(wnd);
      if (!dialog) {
        ADD_FAILURE() << "a modal window of template " << templateId << " where a file dialog was to come";
        return;
      }
      shown = true;
      SayToParent("ready");
      if (!NxPumpUntil([dialog] { return dialog->NxAnswered(); }, kNxWaitBoundMs)) {
        ADD_FAILURE() << "the file dialog stayed up after the end signal";
        EndRowChildExit(0);
      }
    }
  } hook;
  open();
  if (!hook.shown) {
    ADD_FAILURE() << "no file dialog came";
    EndRowChildExit(0);
  }
}

// A box the end finds up: the first box whose text begins with `text` is
// left unanswered (the parent told "ready") and waits as its own loop does,
// every message running, until the end closes the boxes. Other boxes are
// answered by the service below. A box still up a bound after fails the row.
class BoxLeftUpForTheEnd : public NxMessageBoxService {
public:
  explicit BoxLeftUpForTheEnd(std::string text) : m_text(std::move(text)), m_prev(NxGetMessageBoxService())
  {
    NxSetMessageBoxService(this);
  }
  ~BoxLeftUpForTheEnd() override { NxSetMessageBoxService(m_prev); }
  int Show(const char *text, const char *caption, UINT type) override
  {
    const std::string shown = text ? text : "";
    if (reached || shown.rfind(m_text, 0) != 0)
      return m_prev ? m_prev->Show(text, caption, type) : NxDismissButton(type);
    reached = true;
    SayToParent("ready");
    if (!NxPumpUntil([this] { return m_closed; }, kNxWaitBoundMs)) {
      ADD_FAILURE() << "\"" << shown << "\" stayed up after the end signal";
      EndRowChildExit(0);
    }
    // As a box's loop that was told to end: what the end posted meanwhile
    // is delivered before the loop returns.
    while (NxPumpMessage(NX_MSG_ALL)) {
    }
    return NxDismissButton(type);
  }
  void CloseOpenBoxes() override
  {
    m_closed = true;
    if (m_prev)
      m_prev->CloseOpenBoxes();
  }
  bool reached = false;

private:
  std::string m_text;
  NxMessageBoxService *m_prev;
  bool m_closed = false;
};

inline void EndAfter(const EndRow &row, nxtest::ServerProcess &server, NxScopedManualClock &clock, CWnd *frame,
                     const std::function<void()> &send)
{
  EndAfterSteps(row, server, clock, frame, send);
  if (::testing::Test::HasFailure())
    EndRowChildExit(0);
}

// The child's end: the program's loop runs on to its end as NxWinMain runs
// it, the application goes as main returns (run by the caller's own
// close), and the process exits with the program's code, its files left for
// the parent; a check that failed in the child makes it 90.
[[noreturn]] inline void EndRowChildExit(int code)
{
  std::fflush(stdout);
  std::_Exit(::testing::Test::HasFailure() ? 90 : code);
}

// The child's next line that starts with prefix, or its end ("<eof>", or
// "<silent>" when it says nothing within the bound); every line read is
// added to said, for the messages of the checks that fail.
inline std::string NextChildLine(ChildProcess &child, const std::string &prefix, std::string &said)
{
  std::string line;
  do {
    line = child.ReadLine();
    said += line + "\n";
  } while (line.rfind(prefix, 0) != 0 && line != "<eof>" && line != "<silent>");
  return line;
}

// This child's standard error written to the file at path from its start,
// for the parent to read what the program said there. False when the file
// could not be made or put in place.
inline bool StderrToFile(const std::string &path)
{
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0)
    return false;
  const bool moved = dup2(fd, 2) == 2;
  close(fd);
  return moved;
}

// This test program started again as a child that runs the tests filter
// names, with variable set to value for the child alone (which row to run).
// False when the child could not be started.
inline bool StartEndRowChild(ChildProcess &child, const char *variable, const std::string &value,
                             const std::string &filter)
{
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  setenv(variable, value.c_str(), 1);
  const bool started = child.Start({self, "--gtest_filter=" + filter});
  unsetenv(variable);
  return started;
}

// The child's exit status once it ended; one still running half a minute
// after it closed its output is killed (and its status says so).
inline int EndRowChildStatus(ChildProcess &child)
{
  int fd = int(syscall(SYS_pidfd_open, child.Pid(), 0));
  if (fd >= 0) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 30000) != 1)
      kill(child.Pid(), SIGKILL);
    close(fd);
  }
  return child.Wait();
}

// The parent: runs each row in a child started with childFilter; the
// program ends with 0, or with 128 + the second signal in the held-up rows,
// and check judges the text of the file it left ("<none>" when there is
// none). A program whose requests leave its loop running takes the
// person's Exit and close during them: exitDuringRequests runs those rows.
// rows is the table the child reads too (kWorkEndRows for a program that
// holds the person's work); check is told the row. onlyInWait runs the rows
// of the wait alone (a further wait of a program whose idle rows another
// table runs).
inline void RunEndRows(const std::string &childFilter, std::span<const EndRow> rows, bool exitDuringRequests,
                       const std::function<void(const EndRow &row, const std::string &text)> &check,
                       bool onlyInWait = false)
{
  for (size_t i = 0; i < rows.size(); ++i) {
    const EndRow &row = rows[i];
    SCOPED_TRACE(row.what);
    if ((row.needsWaitClose && !exitDuringRequests) || (onlyInWait && (!row.inWait || row.partial)))
      continue;
    ChildProcess child;
    ASSERT_TRUE(StartEndRowChild(child, kEndRowVariable, std::to_string(i), childFilter));
    std::string said;
    auto next = [&](const std::string &prefix) { return NextChildLine(child, prefix, said); };
    const std::string file = next("file ");
    ASSERT_EQ(0u, file.rfind("file ", 0)) << said;
    std::istringstream folders(next("folders "));
    int endedBy = 0;
    if (row.way != EndWay::Exit && row.way != EndWay::Close) {
      ASSERT_EQ("ready", next("ready")) << said;
      const int first = row.way == EndWay::Int ? SIGINT : row.way == EndWay::Hup ? SIGHUP : SIGTERM;
      kill(child.Pid(), first);
      if (row.second)
        kill(child.Pid(), row.second);
      if (row.way == EndWay::Forced) {
        ASSERT_EQ("taken", next("taken")) << said;
        kill(child.Pid(), SIGINT);
        endedBy = SIGINT;
      }
    }
    next("<eof>");
    const int status = EndRowChildStatus(child);
    EXPECT_TRUE(WIFEXITED(status)) << status << "\n" << said;
    if (row.second) {
      // The end the first began ran whole; the second ended it then, or
      // came as one with the first.
      const int code = WEXITSTATUS(status);
      EXPECT_TRUE(code == 0 || code == 128 + row.second || (code == 128 + SIGTERM && row.way == EndWay::Term) ||
                  (code == 128 + SIGHUP && row.way == EndWay::Hup))
          << code << "\n" << said;
    } else {
      EXPECT_EQ(endedBy ? 128 + endedBy : 0, WEXITSTATUS(status)) << said;
    }
    std::ifstream in(file.substr(5));
    std::stringstream text;
    if (in)
      text << in.rdbuf();
    check(row, in ? text.str() : "<none>");
    std::error_code ec;
    std::string folder;
    folders >> folder;  // the word "folders"
    while (folders >> folder)
      std::filesystem::remove_all(folder, ec);
  }
}

inline void RunEndRows(const std::string &childFilter, const std::function<void(const std::string &text)> &check,
                       bool exitDuringRequests = false, bool onlyInWait = false)
{
  RunEndRows(
      childFilter, kEndRows, exitDuringRequests, [&](const EndRow &, const std::string &text) { check(text); },
      onlyInWait);
}
