// Reading only regular files without blocking, replacing files whole, and
// finding the temporaries a killed save left.
#include "nxu/safefile.h"

#include <gtest/gtest.h>

#include "tests/support/leftbehind.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utime.h>

namespace fs = std::filesystem;

namespace {

// The journal of temporaries, where a program's platform puts it.
std::string g_journal;
std::string TestJournal() { return g_journal; }

class SafeFile : public ::testing::Test {
protected:
  fs::path dir, journal;
  void SetUp() override
  {
    char tmpl[] = "/tmp/nxsafefile-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(tmpl));
    dir = tmpl;
    char notes[] = "/tmp/nxjournal-XXXXXX";
    ASSERT_NE(nullptr, mkdtemp(notes));
    journal = notes;
    g_journal = journal.string() + "/temporaries";
    nxfile_set_journal_hook(&TestJournal);
  }
  void TearDown() override
  {
    nxfile_set_journal_hook(nullptr);
    fs::remove_all(dir);
    fs::remove_all(journal);
  }
  static std::string read(const fs::path &p)
  {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  static void age(const fs::path &p, time_t when)
  {
    struct utimbuf t = {when, when};
    ASSERT_EQ(0, utime(p.c_str(), &t));
  }
};

TEST_F(SafeFile, OnlyRegularFilesAreOpenedAndNothingBlocks)
{
  std::ofstream(dir / "plain") << "text";
  ASSERT_EQ(0, mkfifo((dir / "fifo").c_str(), 0600));
  fs::create_directory(dir / "folder");
  struct Case {
    const char *name;
    int error;
    const char *reason;
  } cases[] = {
      {"plain", 0, "no error"},
      {"fifo", NXFILE_NOT_REGULAR, "not a regular file"},  // would wait for a writer for ever
      {"folder", EISDIR, "Is a directory"},
      {"missing", ENOENT, "No such file or directory"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    int error = 12345;
    FILE *f = nxfile_open_read((dir / c.name).c_str(), &error);
    EXPECT_EQ(c.error, error);
    EXPECT_EQ(c.reason, nxfile_reason(error));
    EXPECT_EQ(c.error == 0, f != nullptr);
    if (f) {
      char buf[8] = {};
      EXPECT_EQ(4u, fread(buf, 1, sizeof buf, f));
      EXPECT_STREQ("text", buf);
      fclose(f);
    }
  }
}

TEST_F(SafeFile, AReplacementIsAllOrNothingAndKeepsTheMode)
{
  fs::path target = dir / "setup.nxs";
  {
    NxFileReplace r;
    ASSERT_EQ(0, r.Open(target.c_str(), 0600));
    fputs("first", r.File());
    EXPECT_FALSE(fs::exists(target)) << "nothing is written in place";
    EXPECT_TRUE(nxfile_is_temporary_of(fs::path(r.TemporaryPath()).filename().c_str(), "setup.nxs"));
    ASSERT_EQ(0, r.Commit());
  }
  EXPECT_EQ("first", read(target));
  EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write, fs::status(target).permissions());
  chmod(target.c_str(), 0640);
  {
    NxFileReplace abandoned;
    ASSERT_EQ(0, abandoned.Open(target.c_str()));
    fputs("never", abandoned.File());
  }
  EXPECT_EQ("first", read(target));
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir), fs::directory_iterator())) << "the temporary is gone";
  {
    NxFileReplace r;
    ASSERT_EQ(0, r.Open(target.c_str()));
    fputs("second", r.File());
    ASSERT_EQ(0, r.Finish());
    EXPECT_EQ("first", read(target)) << "finished, not yet renamed";
    ASSERT_EQ(0, r.Commit());
  }
  EXPECT_EQ("second", read(target));
  EXPECT_EQ(fs::perms(0640), fs::status(target).permissions());
}

// A replacement at a symbolic link writes through it: the file the link
// names (through a chain of links, relative or absolute, in another folder)
// gets the content and keeps its mode, the links stay links, and the
// temporary is made beside that file. A link that names no file yet makes it.
TEST_F(SafeFile, AReplacementAtASymbolicLinkWritesTheFileItNames)
{
  fs::create_directory(dir / "real");
  const fs::path target = dir / "real" / "setup.nxs";
  std::ofstream(target) << "old";
  chmod(target.c_str(), 0640);
  fs::create_symlink("real/setup.nxs", dir / "near");
  fs::create_symlink(dir / "near", dir / "far");
  for (const char *name : {"near", "far"}) {
    SCOPED_TRACE(name);
    NxFileReplace r;
    ASSERT_EQ(0, r.Open((dir / name).c_str()));
    EXPECT_EQ((dir / "real").string(), fs::path(r.TemporaryPath()).parent_path().string());
    fputs(name, r.File());
    ASSERT_EQ(0, r.Commit());
    EXPECT_TRUE(fs::is_symlink(dir / "near"));
    EXPECT_TRUE(fs::is_symlink(dir / "far"));
    EXPECT_EQ(name, read(target));
    EXPECT_EQ(fs::perms(0640), fs::status(target).permissions());
  }
  fs::create_symlink("real/new.nxs", dir / "dangling");
  {
    NxFileReplace r;
    ASSERT_EQ(0, r.Open((dir / "dangling").c_str(), 0600));
    fputs("made", r.File());
    ASSERT_EQ(0, r.Commit());
  }
  EXPECT_TRUE(fs::is_symlink(dir / "dangling"));
  EXPECT_EQ("made", read(dir / "real" / "new.nxs"));
}

// Only what a killed program's note in the journal names goes: a file of
// the person's named like a temporary ("objects.nxs.backup") stays however
// old, as does one of another program's save in progress, another file's
// (for the clean-up of one file), and anything no note names.
TEST_F(SafeFile, OnlyOurOwnOldTemporariesAreRemoved)
{
  const time_t start = time(nullptr) + 100;
  struct Case {
    const char *name;
    bool old;
    bool noted;  // left by a killed program, its note in the journal
    bool removed;
  } cases[] = {
      {"objects.nxs.a1B2c3", true, true, true},
      {"objects.nxs.Zz9yY8", false, false, false},  // another program's save in progress
      {"objects.nxs.backup", true, false, false},  // the person's, named like one
      {"objects.nxs.k1LLed", true, false, false},  // no note names it
      {"objects.nxs.bad", true, false, false},     // kept aside on purpose
      {"rules.nxs.a1B2c3", true, true, false},     // another file's
      {"objects.nxs", true, false, false},
  };
  for (const Case &c : cases) {
    std::ofstream(dir / c.name) << "x";
    age(dir / c.name, c.old ? start - 10 : start + 10);
    if (c.noted) {
      ASSERT_TRUE(NxLeftByAKilledProgram((dir / c.name).string(), start - 10)) << c.name;
    }
  }
  fs::create_directory(dir / "objects.nxs.dir123");
  age(dir / "objects.nxs.dir123", start - 10);
  ASSERT_TRUE(NxLeftByAKilledProgram((dir / "objects.nxs.dir123").string(), start - 10));
  EXPECT_EQ(1, nxfile_remove_stale_temporaries((dir / "objects.nxs").c_str(), timespec{start, 0}));
  for (const Case &c : cases)
    EXPECT_EQ(!c.removed, fs::exists(dir / c.name)) << c.name;
  EXPECT_TRUE(fs::exists(dir / "objects.nxs.dir123"));
  // The clean-up of every killed program's temporaries takes the other
  // file's too, and no more; the notes of what went, or was no file, go.
  EXPECT_EQ(1, nxfile_clear_killed_temporaries(timespec{start, 0}));
  EXPECT_FALSE(fs::exists(dir / "rules.nxs.a1B2c3"));
  for (const char *stays : {"objects.nxs.backup", "objects.nxs.k1LLed", "objects.nxs.Zz9yY8", "objects.nxs.dir123"})
    EXPECT_TRUE(fs::exists(dir / stays)) << stays;
  EXPECT_TRUE(NxJournalNotes().empty()) << "a killed program's note was left";
}

// A program killed while it wrote a temporary, started again within the
// same second: the temporary was last written after its note, a moment
// before this start. The clean-up compares to the nanosecond, and one it
// cannot yet call left behind (written after this start began, by the
// file system's clock) keeps its note, so that a later start clears it:
// never a temporary whose note went while it stayed.
TEST_F(SafeFile, AKillInTheSecondOfTheStartIsClearedThenOrLater)
{
  const time_t second = time(nullptr) + 100;
  const struct timespec start = {second, 500000000};
  auto written = [](const fs::path &p, const struct timespec &when) {
    const struct timespec times[2] = {when, when};
    ASSERT_EQ(0, utimensat(AT_FDCWD, p.c_str(), times, 0));
  };
  for (long at : {100000000L, 900000000L}) {
    SCOPED_TRACE(at);
    const fs::path temp = dir / "export.txt.k1LLed";
    std::ofstream(temp) << "cut short";
    ASSERT_TRUE(NxLeftByAKilledProgram(temp.string(), second - 1));
    written(temp, timespec{second, at});
    const bool before = at < start.tv_nsec;
    EXPECT_EQ(before ? 1 : 0, nxfile_clear_killed_temporaries(start));
    EXPECT_EQ(!before, fs::exists(temp)) << "a temporary killed before the start was left";
    EXPECT_EQ(before ? 0u : 1u, NxJournalNotes().size()) << "the note of a temporary still there went";
    // The next start clears what this one could not.
    EXPECT_EQ(before ? 0 : 1, nxfile_clear_killed_temporaries(timespec{second + 1, 0}));
    EXPECT_FALSE(fs::exists(temp)) << "the temporary stays for good";
    EXPECT_TRUE(NxJournalNotes().empty());
  }
}

// Two instances of a program: the one that starts second clears what a
// killed one left, never the temporary the first still writes, however long
// ago it last wrote to it (a long print held by its server), nor one whose
// writing ended and that waits for its rename.
TEST_F(SafeFile, ATemporaryARunningProgramHoldsIsNotStale)
{
  const std::string target = (dir / "monitor.nxs").string();
  const time_t start = time(nullptr) + 100;
  for (bool finished : {false, true}) {
    SCOPED_TRACE(finished);
    std::ofstream(dir / "monitor.nxs.k1LLed") << "left by a kill";
    age(dir / "monitor.nxs.k1LLed", start - 50);
    ASSERT_TRUE(NxLeftByAKilledProgram((dir / "monitor.nxs.k1LLed").string(), start - 50));
    NxFileReplace writing;
    ASSERT_EQ(0, writing.Open(target.c_str()));
    fputs("settings", writing.File());
    if (finished) {
      ASSERT_EQ(0, writing.Finish());
    }
    age(writing.TemporaryPath(), start - 50);
    for (const std::string &note : NxJournalNotes())
      age(note, start - 50);
    EXPECT_EQ(1, nxfile_remove_stale_temporaries(target.c_str(), timespec{start, 0}));
    EXPECT_FALSE(fs::exists(dir / "monitor.nxs.k1LLed"));
    ASSERT_TRUE(fs::exists(writing.TemporaryPath())) << "the running program's temporary was removed";
    ASSERT_EQ(0, writing.Commit());
    EXPECT_EQ("settings", read(target));
    EXPECT_TRUE(NxJournalNotes().empty()) << "the renamed temporary's note was left";
  }
}

TEST_F(SafeFile, ADamagedFileIsKeptAside)
{
  std::ofstream(dir / "setup.nxs") << "(damaged";
  std::ofstream(dir / "setup.nxs.bad") << "older";
  EXPECT_EQ(0, nxfile_keep_aside((dir / "setup.nxs").c_str()));
  EXPECT_FALSE(fs::exists(dir / "setup.nxs"));
  EXPECT_EQ("(damaged", read(dir / "setup.nxs.bad"));
  EXPECT_EQ(ENOENT, nxfile_keep_aside((dir / "setup.nxs").c_str()));
}

}  // namespace
