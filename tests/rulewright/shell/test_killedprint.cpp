// An editor killed while it printed left its print's temporary beside the
// file the person picked, and its note of where: the next start of the
// editor clears that temporary and the note, and nothing else of the folder.
#include "tests/rulewright/support/appfixture.h"

#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>

#include "nxu/safefile.h"
#include "platform/qt/printjournal.h"

namespace {

class KilledPrintTest : public AppFixture {};

TEST_F(KilledPrintTest, TheStartClearsWhatAKilledPrintLeft)
{
  const std::string out = reg.dir() + "/out", target = out + "/rules.pdf";
  std::filesystem::create_directories(out);
  std::ofstream(target) << "%PDF-1.4 the person's earlier print";
  // The person's settings folder, which a program that ran before has made.
  std::filesystem::create_directories(std::filesystem::path(NxPrintJobNoteFolder()).parent_path());
  // The print as a job starts it (its temporary beside the file, noted in
  // the journal of temporaries), in a process that dies in the middle of
  // its pages.
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    NxFileReplace file;
    if (file.Open(target.c_str(), 0644) != 0)
      _exit(1);
    fputs("%PDF-1.4 half a page", file.File());
    fflush(file.File());
    _exit(0);  // killed: nothing of the job's end runs
  }
  int status = 0;
  ASSERT_EQ(child, waitpid(child, &status, 0));
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // What it left, an hour before this start.
  std::vector<std::string> left;
  for (const std::string &folder : {out, NxPrintJobNoteFolder()})
    for (const auto &entry : std::filesystem::directory_iterator(folder))
      if (entry.path() != target)
        left.push_back(entry.path().string());
  ASSERT_EQ(2u, left.size()) << "the killed job left its temporary and its note";
  const time_t before = time(nullptr) - 3600;
  for (const std::string &path : left) {
    struct utimbuf t = {before, before};
    ASSERT_EQ(0, utime(path.c_str(), &t));
  }
  ASSERT_TRUE(StartLocal());
  for (const std::string &path : left)
    EXPECT_FALSE(std::filesystem::exists(path)) << path << " was left";
  EXPECT_TRUE(std::filesystem::exists(target)) << "the person's own file went";
}

}  // namespace
