// The private runtime folder every test program makes for itself: a test
// program a test starts again (a row that ends it by a signal, say) makes
// its folder inside its parent's, and so does a test's own fresh runtime
// folder (ScopedRuntimeDir), so that what a process leaves when it ends
// without its clean-up goes with the parent's, not into the temporary folder
// for good. The first of them goes into the temporary folder the person set
// (TMPDIR).
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/childproc.h"
#include "tests/support/testfolder.h"

namespace privateruntime {

namespace fs = std::filesystem;

// Started again by the test below: notes its runtime folder and a fresh
// one of a test's own where the parent says, then ends as a kill ends it,
// running no destructor.
TEST(PrivateRuntimeChild, NotesItsFolderAndIsKilled)
{
  const char *note = getenv("NX_TEST_RUNTIME_NOTE");
  const char *dir = getenv("XDG_RUNTIME_DIR");
  if (!note || !dir)
    GTEST_SKIP();
  const std::string own = dir;
  ScopedRuntimeDir fresh;
  std::ofstream(note) << own << "\n" << fresh.dir() << "\n" << (getenv("NX_REGISTRY_DIR") ? getenv("NX_REGISTRY_DIR") : "") << "\n";
  raise(SIGKILL);
}

struct ChildsFolders {
  std::string runtime, fresh, registry;
};

// The folders a killed child noted: its runtime folder, a fresh one of its
// own and its registry's; env goes before the child's command.
ChildsFolders KilledChildsFolders(const std::string &env, const std::string &note)
{
  const std::string cmd = env + " NX_TEST_RUNTIME_NOTE='" + note + "' '" + fs::read_symlink("/proc/self/exe").string() +
                          "' --gtest_filter=PrivateRuntimeChild.NotesItsFolderAndIsKilled >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  // The shell reports its child's kill as a status of 128 + the signal.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) << status;
  std::ifstream in(note);
  ChildsFolders f;
  std::getline(in, f.runtime);
  std::getline(in, f.fresh);
  std::getline(in, f.registry);
  return f;
}

TEST(PrivateRuntime, AKilledChildsFoldersLieInItsParentsAndGoWithIt)
{
  const std::string mine = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  ASSERT_EQ(0u, mine.find(NxTestTemporaryFolder() + "/nx-test-run-")) << mine;
  const auto [childs, fresh, registry] = KilledChildsFolders("", mine + "/child-folder");
  ASSERT_FALSE(childs.empty()) << "the child noted no folder";
  EXPECT_NE(mine, childs) << "the child shared its parent's folder";
  EXPECT_EQ(0u, childs.find(mine + "/")) << childs << " is not inside " << mine;
  EXPECT_TRUE(fs::is_directory(childs)) << childs;
  // The child's fresh runtime folder, which its kill left, lies in its own.
  EXPECT_EQ(0u, fresh.find(childs + "/nxrun")) << fresh << " is not inside " << childs;
  EXPECT_TRUE(fs::is_directory(fresh)) << fresh;
}

// A test program started on its own (by CTest) makes its folder in the
// temporary folder the person set, not in /tmp regardless.
TEST(PrivateRuntime, AProgramStartedOnItsOwnMakesItsFolderInTMPDIR)
{
  const std::string mine = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  const std::string tmpdir = mine + "/tmp";
  ASSERT_TRUE(fs::create_directory(tmpdir));
  const auto [childs, fresh, registry] =
      KilledChildsFolders("env -u NX_TEST_RUNTIME_PARENT TMPDIR='" + tmpdir + "'", mine + "/alone-folder");
  EXPECT_EQ(0u, childs.find(tmpdir + "/nx-test-run-")) << childs << " is not in TMPDIR " << tmpdir;
  EXPECT_EQ(0u, fresh.find(childs + "/nxrun")) << fresh << " is not inside " << childs;
}

// A registry the caller names (the person's, a CI's) is not the tests': the
// keys they write (App Paths, the journal of temporaries) go into the test
// program's own, which goes with its runtime folder. (A program a test
// starts keeps the registry that test gave it.)
TEST(PrivateRuntime, TheCallersRegistryIsNotTheTests)
{
  const std::string mine = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  const std::string person = mine + "/person", tmpdir = mine + "/tmp-of-the-person";
  ASSERT_TRUE(fs::create_directory(person));
  ASSERT_TRUE(fs::create_directory(tmpdir));
  // Started as CTest starts it; its folder, which its kill leaves, in ours.
  const auto [childs, fresh, registry] = KilledChildsFolders(
      "env -u NX_TEST_RUNTIME_PARENT TMPDIR='" + tmpdir + "' NX_REGISTRY_DIR='" + person + "'", mine + "/registry-folder");
  ASSERT_FALSE(childs.empty()) << "the child noted no folder";
  EXPECT_EQ(childs + "/registry", registry) << "the test program used the caller's registry";
  EXPECT_TRUE(fs::is_empty(person));
}

}  // namespace privateruntime
