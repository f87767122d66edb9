// The private runtime folder every test program makes for itself: a test
// program a test starts again (a row that ends it by a signal, say) makes
// its folder inside its parent's, so that what it leaves when it ends
// without its clean-up goes with the parent's, not into the temporary folder
// for good.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace privateruntime {

namespace fs = std::filesystem;

// Started again by the test below: notes its runtime folder where the
// parent says, then ends as a kill ends it, running no destructor.
TEST(PrivateRuntimeChild, NotesItsFolderAndIsKilled)
{
  const char *note = getenv("NX_TEST_RUNTIME_NOTE");
  const char *dir = getenv("XDG_RUNTIME_DIR");
  if (!note || !dir)
    GTEST_SKIP();
  std::ofstream(note) << dir;
  raise(SIGKILL);
}

TEST(PrivateRuntime, AKilledChildsFolderLiesInItsParentsAndGoesWithIt)
{
  const std::string mine = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
  ASSERT_EQ(0u, mine.find("/tmp/nx-test-run-")) << mine;
  const std::string note = mine + "/child-folder";
  const std::string cmd = "NX_TEST_RUNTIME_NOTE='" + note + "' '" + fs::read_symlink("/proc/self/exe").string() +
                          "' --gtest_filter=PrivateRuntimeChild.NotesItsFolderAndIsKilled >/dev/null 2>&1";
  const int status = std::system(cmd.c_str());
  // The shell reports its child's kill as a status of 128 + the signal.
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGKILL) << status;
  std::ifstream in(note);
  std::stringstream text;
  text << in.rdbuf();
  const std::string childs = text.str();
  ASSERT_FALSE(childs.empty()) << "the child noted no folder";
  EXPECT_NE(mine, childs) << "the child shared its parent's folder";
  EXPECT_EQ(0u, childs.find(mine + "/")) << childs << " is not inside " << mine;
  EXPECT_TRUE(fs::is_directory(childs)) << childs;
}

}  // namespace privateruntime
