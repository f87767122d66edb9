// Several set files saved as one: each temporary synced beside the writer,
// every one waited for before the first rename, a failed sync stopping the
// save before anything is replaced, and the files the renames replace let go
// without a descriptor left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "common/nxsetfilebatch.h"
#include "common/nxsetsource.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "tests/common/storefixture.h"

using namespace storetest;

namespace {

int OpenDescriptors() {
  int n = 0;
  for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++n;
  }
  return n;
}

ino_t Inode(const std::string &path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool WriteSet(const std::string &path, const char *text, int keepBackup) {
  CNxSetFileSource source(path.c_str(), 1, keepBackup);
  NxSet *set = nxset_addref(nxset_from_string(text));
  bool ok = source.IsOpen() && set && source.Write(set, nullptr);
  nxset_release(set);
  return ok;
}

// The names in the folder that look like a save's temporaries.
int Temporaries(const TempFolder &folder) {
  int n = 0;
  for (const auto &entry : std::filesystem::directory_iterator(folder.dir())) {
    std::string name = entry.path().filename().string();
    if (name.find(".nxs.") != std::string::npos || name.find(".old.") != std::string::npos) ++n;
  }
  return n;
}

class SetFileBatchTest : public LocalStoreFixture {};

// Files kept with and without a backup, the previous backup replaced: the
// targets change only at the commit, each to its new text, the backup holds
// what the target held, and once the replaced files are let go no
// descriptor of the save is left.
TEST_F(SetFileBatchTest, TheCommitReplacesEveryFileAndLetsTheOldGo) {
  folder.write("a.nxs", "(a :v (1))\n");
  folder.write("a.old", "(a :v (0))\n");
  folder.write("b.nxs", "(b :v (1))\n");
  ino_t olderBackup = Inode(folder.path("a.old"));
  int before = OpenDescriptors();
  {
    CNxSetFileBatch batch;
    ASSERT_TRUE(WriteSet(folder.path("a.nxs"), "(a :v (2))", 1));
    ASSERT_TRUE(WriteSet(folder.path("b.nxs"), "(b :v (2))", 0));
    ASSERT_TRUE(WriteSet(folder.path("c.nxs"), "(c :v (2))", 1));
    EXPECT_EQ("(a :v (1))\n", folder.read("a.nxs")) << "nothing replaced before the commit";
    EXPECT_EQ("(b :v (1))\n", folder.read("b.nxs"));
    EXPECT_FALSE(folder.exists("c.nxs"));
    EXPECT_EQ(3, Temporaries(folder));
    EXPECT_EQ(1, batch.Commit());
  }
  EXPECT_EQ("(a\n\t:v (2)\n)\n", folder.read("a.nxs"));
  EXPECT_EQ("(a :v (1))\n", folder.read("a.old"));
  EXPECT_NE(olderBackup, Inode(folder.path("a.old")));
  EXPECT_EQ("(b\n\t:v (2)\n)\n", folder.read("b.nxs"));
  EXPECT_FALSE(folder.exists("b.old")) << "kept without a backup";
  EXPECT_EQ("(c\n\t:v (2)\n)\n", folder.read("c.nxs"));
  EXPECT_FALSE(folder.exists("c.old")) << "nothing to keep";
  EXPECT_EQ(0, Temporaries(folder));
  CNxSetFileBatch::WaitForReleasedFiles();
  EXPECT_EQ(before, OpenDescriptors());
}

// A batch of its own opened while another is open: its file reaches its
// place at its own commit, and stays when the open one is given up; the
// writes after it go to the open batch again, and go with it.
TEST_F(SetFileBatchTest, ABatchOfItsOwnCommitsWhateverTheOpenOneDoes) {
  {
    CNxSetFileBatch save;
    ASSERT_TRUE(WriteSet(folder.path("a.nxs"), "(a :v (1))", 0));
    {
      CNxSetFileBatch aside(CNxSetFileBatch::Own);
      EXPECT_EQ(&aside, CNxSetFileBatch::Current());
      ASSERT_TRUE(WriteSet(folder.path("kept.nxs"), "(kept :v (1))", 0));
      EXPECT_FALSE(folder.exists("kept.nxs"));
      EXPECT_EQ(1, aside.Commit());
      EXPECT_EQ("(kept\n\t:v (1)\n)\n", folder.read("kept.nxs")) << "there at its own commit";
      EXPECT_EQ(&save, CNxSetFileBatch::Current());
    }
    ASSERT_TRUE(WriteSet(folder.path("b.nxs"), "(b :v (1))", 0));
    EXPECT_FALSE(folder.exists("b.nxs")) << "the open batch takes the writes again";
    EXPECT_EQ(2, Temporaries(folder));
  }
  EXPECT_EQ(nullptr, CNxSetFileBatch::Current());
  EXPECT_FALSE(folder.exists("a.nxs")) << "given up: none of its files";
  EXPECT_FALSE(folder.exists("b.nxs"));
  EXPECT_TRUE(folder.exists("kept.nxs"));
  EXPECT_EQ(0, Temporaries(folder));
  {
    CNxSetFileBatch save;
    {
      CNxSetFileBatch aside(CNxSetFileBatch::Own);
      ASSERT_TRUE(WriteSet(folder.path("dropped.nxs"), "(dropped)", 0));
    }
    EXPECT_EQ(&save, CNxSetFileBatch::Current()) << "given up, it hands the writes back too";
    EXPECT_EQ(0, Temporaries(folder));
  }
  EXPECT_FALSE(folder.exists("dropped.nxs"));
}

// A temporary whose sync fails (here a descriptor that cannot be synced):
// the commit says so for its file and stops before any rename; every
// temporary goes, the files stay as they were, and the batch closes what it
// was handed.
TEST_F(SetFileBatchTest, AFailedSyncReplacesNothing) {
  folder.write("a.nxs", "(a :v (1))\n");
  folder.write("b.nxs", "(b :v (1))\n");
  int before = OpenDescriptors();
  int pipeFds[2];
  ASSERT_EQ(0, pipe2(pipeFds, O_CLOEXEC));
  boxes.Answer(IDOK);
  {
    CNxSetFileBatch batch;
    ASSERT_TRUE(WriteSet(folder.path("a.nxs"), "(a :v (2))", 1));
    folder.write("b.nxs.Zz99Yy", "(b :v (2))\n");
    batch.Add(folder.path("b.nxs.Zz99Yy").c_str(), folder.path("b.nxs").c_str(), 1, pipeFds[0]);
    EXPECT_EQ(0, batch.Commit());
  }
  close(pipeFds[1]);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_EQ("Error while saving set file: " + folder.path("b.nxs"), boxes.Shown()[0].text);
  EXPECT_EQ("(a :v (1))\n", folder.read("a.nxs")) << "the file before it not replaced either";
  EXPECT_EQ("(b :v (1))\n", folder.read("b.nxs"));
  EXPECT_FALSE(folder.exists("a.old"));
  EXPECT_EQ(0, Temporaries(folder));
  EXPECT_EQ(before, OpenDescriptors());
}

// Each way a set file's write can fail leaves the file and the reason for a
// caller that tells them in its own words (the boxes stay as they were):
// the open of a folder that is not there, a sync that fails at the commit
// (a descriptor that cannot be synced) and a rename over a folder.
TEST_F(SetFileBatchTest, AFailedWriteLeavesTheFileAndWhy) {
  folder.write("b.nxs", "(b :v (1))\n");
  std::filesystem::create_directory(folder.path("dir.nxs"));
  boxes.AllowUnscriptedOk(true);
  NxClearSetFileWriteFailure();
  EXPECT_FALSE(WriteSet(folder.path("none/a.nxs"), "(a)", 0));
  EXPECT_EQ(folder.path("none/a.nxs") + ": No such file or directory", NxSetFileWriteFailure());
  int pipeFds[2];
  ASSERT_EQ(0, pipe2(pipeFds, O_CLOEXEC));
  {
    CNxSetFileBatch batch;
    folder.write("b.nxs.Zz99Yy", "(b :v (2))\n");
    batch.Add(folder.path("b.nxs.Zz99Yy").c_str(), folder.path("b.nxs").c_str(), 0, pipeFds[0]);
    EXPECT_EQ(0, batch.Commit());
  }
  close(pipeFds[1]);
  EXPECT_EQ(folder.path("b.nxs") + ": Invalid argument", NxSetFileWriteFailure());
  NxClearSetFileWriteFailure();
  EXPECT_EQ("", NxSetFileWriteFailure());
  EXPECT_FALSE(WriteSet(folder.path("dir.nxs"), "(d)", 0));
  EXPECT_EQ(folder.path("dir.nxs") + ": Is a directory", NxSetFileWriteFailure());
  {
    CNxSetFileBatch batch;
    ASSERT_TRUE(WriteSet(folder.path("dir.nxs"), "(d)", 0));
    EXPECT_EQ(0, batch.Commit());
  }
  EXPECT_EQ(folder.path("dir.nxs") + ": Is a directory", NxSetFileWriteFailure());
  EXPECT_EQ(0, Temporaries(folder));
}

// A batch given up while its syncs may still run: it waits for them, closes
// their descriptors and removes the temporaries.
TEST_F(SetFileBatchTest, ABatchGivenUpWaitsForItsSyncs) {
  folder.write("a.nxs", "(a :v (1))\n");
  int before = OpenDescriptors();
  {
    CNxSetFileBatch batch;
    for (const char *name : {"a.nxs", "b.nxs", "c.nxs"})
      ASSERT_TRUE(WriteSet(folder.path(name), "(x :v (2))", 1));
  }
  EXPECT_EQ("(a :v (1))\n", folder.read("a.nxs"));
  EXPECT_FALSE(folder.exists("b.nxs"));
  EXPECT_EQ(0, Temporaries(folder));
  EXPECT_EQ(before, OpenDescriptors());
}

// The file a rename replaces is held only while it is a regular file with
// no other name: a folder in the backup's place still fails the rename as
// before, and leaves the target and the folder whole.
TEST_F(SetFileBatchTest, AReplacementThatCannotHappenLeavesEverythingWhole) {
  folder.write("a.nxs", "(a :v (1))\n");
  std::filesystem::create_directory(folder.path("a.old"));
  folder.write("a.old/keep", "x");
  folder.write("a.nxs.Qq11Ww", "(a :v (2))\n");
  int before = OpenDescriptors();
  EXPECT_EQ(0, NxReplaceSetFile(folder.path("a.nxs.Qq11Ww").c_str(), folder.path("a.nxs").c_str(), 1));
  EXPECT_EQ("(a :v (1))\n", folder.read("a.nxs"));
  EXPECT_EQ("x", folder.read("a.old/keep"));
  // A second name keeps the replaced file: nothing to hold, nothing let go.
  ASSERT_EQ(0, link(folder.path("a.nxs").c_str(), folder.path("other-name").c_str()));
  EXPECT_EQ(1, NxReplaceSetFile(folder.path("a.nxs.Qq11Ww").c_str(), folder.path("a.nxs").c_str(), 0));
  EXPECT_EQ("(a :v (2))\n", folder.read("a.nxs"));
  EXPECT_EQ("(a :v (1))\n", folder.read("other-name"));
  CNxSetFileBatch::WaitForReleasedFiles();
  EXPECT_EQ(before, OpenDescriptors());
}

}  // namespace
