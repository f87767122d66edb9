// A print job to a PDF cut by SIGTERM, SIGINT or SIGHUP, in a program of its own (this
// test program started again, which watches the end signals as the programs'
// mains do): the file of the chosen name stays as it was before the job, and
// the job's temporary beside it is gone, whether the program ends its own
// way or is ended because it never comes back to its messages; so is the
// note of it in the journal of temporaries, in the registry folder the
// test gives the program.
#include <gtest/gtest.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/endsignals.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/qt/frame.h"
#include "platform/qt/print.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/view.h"
#include "platform/test/dialogscript.h"
#include "tests/support/childproc.h"
#include "tests/support/regtestdir.h"

namespace {

namespace fs = std::filesystem;

constexpr const char kCutVariable[] = "NX_PRINTCUT_CHILD";  // "pump|busy:<pdf>"

// Three pages; on page 2 the job says so on standard output and then either
// waits for messages until the program is ending ("pump") or never comes
// back to them ("busy").
class CutPagesView : public CView {
public:
  bool busy = false;
  void OnDraw(CDC *) override {}
  BOOL OnPreparePrinting(CPrintInfo *info) override
  {
    info->SetMaxPage(3);
    return DoPreparePrinting(info);
  }
  void OnPrint(CDC *dc, CPrintInfo *info) override
  {
    dc->FillSolidRect(CRect(0, 0, 300, 100), RGB(0, 0, 0));
    if (info->m_nCurPage != 2)
      return;
    std::printf("\ncut\n");
    std::fflush(stdout);
    if (busy) {
      volatile unsigned long n = 0;
      for (;;)
        n = n + 1;
    }
    while (!NxQuitPosted())
      if (!NxPumpMessage(NX_MSG_ALL))
        NxWaitMessage(NX_MSG_ALL, -1);
  }
};

// The child: runs only when the parent test starts it with the variable set.
TEST(PrintCutChild, PrintsUntilTheParentSignals)
{
  const char *what = std::getenv(kCutVariable);
  if (!what)
    GTEST_SKIP() << "run by PrintCut tests in a process of their own";
  std::string mode(what), pdf;
  pdf = mode.substr(mode.find(':') + 1);
  mode = mode.substr(0, mode.find(':'));
  // The busy job never takes the signal: the take bound ends it, kept
  // short as its thread spins until then. The job that waits for messages
  // takes it and ends its own way; its bounds are wide enough for a loaded
  // machine, so that only a job that does not end its own way meets them.
  if (mode == "busy")
    NxSetEndSignalBounds(300, 5000);
  else
    NxSetEndSignalBounds(10000, 10000);
  NxWatchEndSignals(nullptr);
  NxQtEnsureApplication();
  CFrameWnd frame;
  CutPagesView view;
  view.busy = mode == "busy";
  ASSERT_TRUE(frame.Create(nullptr, "Pages", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 400, 300)));
  ASSERT_TRUE(view.Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &frame, AFX_IDW_PANE_FIRST));
  NxDialogScript script;
  NxScriptedMessageBoxes boxes;
  boxes.Answer(IDYES);  // the earlier printout is to be replaced
  script.Expect(NX_IDD_PRINT, [&](NxDialogDriver &d) { d.PrintTo(pdf.c_str()); });
  view.OnFilePrint();
  std::printf("\nreturned\n");
  std::fflush(stdout);
}

std::string ReadAll(const fs::path &path)
{
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> FilesIn(const fs::path &folder)
{
  std::vector<std::string> names;
  for (const auto &entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  return names;
}

TEST(PrintCut, ASignalLeavesTheEarlierFileAndNoTemporary)
{
  struct Case {
    const char *mode;
    int signal;
    int exitCode;  // the program's own end, or the one the bounds force
  } cases[] = {
      {"pump", SIGTERM, 0},
      {"pump", SIGINT, 0},
      {"pump", SIGHUP, 0},
      {"busy", SIGTERM, 128 + SIGTERM},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + std::to_string(c.signal));
    char pattern[] = "/tmp/nx-printcut-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(pattern));
    const fs::path folder = pattern;
    const fs::path pdf = folder / "nx.log.pdf";
    const std::string earlier = "%PDF-1.4 the printout of an earlier day\n";
    std::ofstream(pdf, std::ios::binary) << earlier;
    // The program's settings, and so its journal, in a folder of the test's.
    ScopedRegistryDir registry;
    const fs::path journal = fs::path(registry.dir()) / "user" / "temporaries";

    setenv(kCutVariable, (std::string(c.mode) + ":" + pdf.string()).c_str(), 1);
    ChildProcess child;
    const bool started = child.Start({fs::read_symlink("/proc/self/exe").string(),
                                      "--gtest_filter=PrintCutChild.PrintsUntilTheParentSignals"});
    unsetenv(kCutVariable);
    ASSERT_TRUE(started);
    std::string line;
    do
      line = child.ReadLine();
    while (line != "cut" && line != "<eof>" && line != "<silent>");
    ASSERT_EQ("cut", line) << "the job never reached its second page";
    // The job is under way: its pages go to a file of their own beside the
    // chosen one, which is still the earlier printout.
    EXPECT_EQ(2u, FilesIn(folder).size()) << "no temporary beside the chosen file";
    EXPECT_EQ(earlier, ReadAll(pdf));
    ASSERT_TRUE(fs::is_directory(journal)) << "the job noted its temporary elsewhere";
    EXPECT_EQ(1u, FilesIn(journal).size()) << "the job's temporary is not noted";

    kill(child.Pid(), c.signal);
    const int status = child.Wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(c.exitCode, WEXITSTATUS(status));
    EXPECT_EQ(earlier, ReadAll(pdf)) << "the earlier file was replaced or cut";
    EXPECT_EQ(std::vector<std::string>{"nx.log.pdf"}, FilesIn(folder)) << "a temporary was left behind";
    EXPECT_TRUE(FilesIn(journal).empty()) << "a note of the removed temporary was left in the journal";
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
}

}  // namespace
