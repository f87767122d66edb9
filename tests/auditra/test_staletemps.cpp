// A log viewer killed while it printed the log left the print's temporary in
// the person's documents folder, noted in the journal of temporaries: the
// next start clears it, and leaves alone one that another viewer started
// since then, and the person's own files named like one.
#include "auditrafixture.h"

#include <sys/file.h>
#include <fcntl.h>
#include <unistd.h>
#include <utime.h>

#include <fstream>

#include "platform/qt/print.h"
#include "platform/qt/printjournal.h"
#include "tests/support/leftbehind.h"

namespace {

class StalePrintTest : public AuditraFixture {
protected:
  void SetUp() override
  {
    AuditraFixture::SetUp();
    std::filesystem::create_directories(reg.dir() + "/home");
    SetHome(reg.dir() + "/home");
  }
};

TEST_F(StalePrintTest, TheStartClearsWhatAKilledPrintLeft)
{
  const std::string folder = NxUserDocumentsFolder();
  const time_t now = time(nullptr);
  const std::string killed = folder + "/nx.log.pdf.k1LLed", another = folder + "/nx.log.pdf.n0wOne";
  // The person's: a signed copy of an earlier print, and a backup.
  const std::string signedCopy = folder + "/nx.log.pdf.signed", backup = folder + "/nx.log.pdf.backup";
  for (const auto &[path, when] : {std::pair{killed, now - 3600}, std::pair{another, now + 3600},
                                   std::pair{signedCopy, now - 3600}, std::pair{backup, now - 3600}}) {
    std::ofstream(path) << "%PDF-1.4";
    struct utimbuf t = {when, when};
    ASSERT_EQ(0, utime(path.c_str(), &t));
  }
  ASSERT_TRUE(NxLeftByAKilledProgram(killed, now - 3600));
  ASSERT_TRUE(StartAlice());
  Settle();
  EXPECT_FALSE(std::filesystem::exists(killed)) << "a killed print's temporary was left";
  EXPECT_TRUE(std::filesystem::exists(another));
  EXPECT_TRUE(std::filesystem::exists(signedCopy)) << "the person's file was taken for a temporary";
  EXPECT_TRUE(std::filesystem::exists(backup)) << "the person's file was taken for a temporary";
}

// An export killed a moment ago left its temporary, written up to the kill
// after the journal's note of it: the viewer started again at once, within
// the same second, clears it (and its note) as a start a second later does.
TEST_F(StalePrintTest, TheStartInTheSecondOfTheKillClearsAKilledExport)
{
  const std::string temp = reg.dir() + "/records.txt.k1LLed";
  std::ofstream(temp) << "cut short";
  ASSERT_TRUE(NxLeftByAKilledProgram(temp, time(nullptr) - 1));
  // Last written just before this start, in its second.
  struct timespec now = nxfile_clock_now();
  const struct timespec killed = now.tv_nsec > 0 ? timespec{now.tv_sec, now.tv_nsec - 1} : now;
  const struct timespec times[2] = {killed, killed};
  ASSERT_EQ(0, utimensat(AT_FDCWD, temp.c_str(), times, 0));
  ASSERT_TRUE(StartAlice());
  Settle();
  EXPECT_FALSE(std::filesystem::exists(temp)) << "a killed export's temporary was left";
  EXPECT_TRUE(NxJournalNotes().empty()) << "the killed export's note was left";
}

// A print to a folder the person picked, cut short by a kill, left its
// temporary beside the file it was to become, and the journal's note of it.
// The next start clears that temporary and the note; a job another viewer
// runs now (its note held) keeps its own, and nothing else in the folder is
// touched: not the person's files named like a temporary either.
TEST_F(StalePrintTest, TheStartClearsAKilledPrintInAFolderThePersonPicked)
{
  const std::string picked = reg.dir() + "/reports", notes = NxPrintJobNoteFolder();
  std::filesystem::create_directories(picked);
  std::filesystem::create_directories(notes);
  const time_t before = time(nullptr) - 3600;
  auto write = [before](const std::string &path, const std::string &text) {
    std::ofstream(path) << text;
    struct utimbuf t = {before, before};
    ASSERT_EQ(0, utime(path.c_str(), &t));
  };
  const std::string killed = picked + "/march.pdf.k1LLed", done = picked + "/march.pdf";
  const std::string running = picked + "/april.pdf.RuNn1n", ownFile = picked + "/march.pdf.notes";
  write(killed, "%PDF-1.4");
  write(done, "%PDF-1.4 whole");
  write(running, "%PDF-1.4");
  write(ownFile, "the person's own");
  const std::string signedCopy = picked + "/march.pdf.signed";
  write(signedCopy, "%PDF-1.4 signed");
  write(notes + "/job.aB3dE6", killed);
  write(notes + "/job.xY7zW2", running);
  // Notes this program never writes name nothing to clear: a relative path,
  // one with a NUL inside, one past any path's length. They are dropped, and the
  // temporaries they would name stay.
  const std::string notOurs = picked + "/may.pdf.n0tOur";
  write(notOurs, "%PDF-1.4");
  write(notes + "/job.rELat1", "reports/may.pdf.n0tOur");
  write(notes + "/job.tw0Lns", notOurs + std::string(1, '\0') + "/june.pdf");
  write(notes + "/job.l0nGer", picked + std::string(5000, '/') + "may.pdf.n0tOur");
  // The other viewer's job holds its note while it prints.
  int held = open((notes + "/job.xY7zW2").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(0, flock(held, LOCK_EX | LOCK_NB));
  ASSERT_TRUE(StartAlice());
  Settle();
  EXPECT_FALSE(std::filesystem::exists(killed)) << "a killed print's temporary was left";
  EXPECT_FALSE(std::filesystem::exists(notes + "/job.aB3dE6")) << "the killed job's note was left";
  EXPECT_TRUE(std::filesystem::exists(done));
  EXPECT_TRUE(std::filesystem::exists(ownFile));
  EXPECT_TRUE(std::filesystem::exists(signedCopy)) << "the person's file was taken for a temporary";
  EXPECT_TRUE(std::filesystem::exists(running)) << "a running job's temporary was removed";
  EXPECT_TRUE(std::filesystem::exists(notes + "/job.xY7zW2"));
  EXPECT_TRUE(std::filesystem::exists(notOurs)) << "a note not of this program's form cleared a file";
  for (const char *dropped : {"/job.rELat1", "/job.tw0Lns", "/job.l0nGer"})
    EXPECT_FALSE(std::filesystem::exists(notes + dropped)) << dropped;
  close(held);
}

}  // namespace
