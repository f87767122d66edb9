// Linked into every test program. The programs under test find each other
// over a bus in the user's runtime folder, and CTest runs several test
// programs at once: in one shared folder a question one test's program asks
// could be answered by another test's program. Each test program gets a
// runtime folder of its own, which the programs and servers it starts
// inherit; a test that needs a fresh one sets it itself (ScopedRuntimeDir).
// The person's settings, data and state folders, and the registry
// NX_REGISTRY_DIR names, are no test's either: a test
// that prints keeps the journal of its temporaries in the settings folder, a
// program that keeps work writes its recovery copy in the data folder. The
// test program's folders of these kinds are in the runtime folder and go
// with it; a test that needs one of its own sets it itself.
// It also names the build folder (NX_TEST_BINARY_DIR), where the tests find
// the test server and leave the pictures they save, unless the caller named
// another: set here rather than as a CTest property, so that the program
// finds it however it is started.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

#include "tests/support/testfolder.h"

namespace {

struct PrivateRuntimeFolder {
  std::string dir;
  pid_t owner = getpid();
  PrivateRuntimeFolder()
  {
    setenv("NX_TEST_BINARY_DIR", NX_BINARY_DIR, 0);
    // A test program started again by a test (a row that ends its process
    // by a signal, say) makes its folder inside its parent's: a child that
    // ends without running its destructors leaves it to the parent's
    // clean-up rather than to the temporary folder for good.
    const char *parent = getenv("NX_TEST_RUNTIME_PARENT");
    const bool startedByATest = parent && *parent;
    dir = NxMakeTestFolder(startedByATest ? "run-" : "nx-test-run-");
    if (dir.empty())
      return;  // the shared folder then, as before
    setenv("NX_TEST_RUNTIME_PARENT", dir.c_str(), 1);
    setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
    setenv("XDG_STATE_HOME", (dir + "/state").c_str(), 1);
    // The registry NX_REGISTRY_DIR names when CTest or a person starts the
    // program is the person's (or a CI's) too: the keys tests write (App
    // Paths, the journal of temporaries) go into the program's own. One
    // started by a test keeps the registry that test gave it.
    if (!startedByATest)
      setenv("NX_REGISTRY_DIR", (dir + "/registry").c_str(), 1);
  }
  ~PrivateRuntimeFolder()
  {
    // A forked child that ends through exit() leaves it to its parent.
    if (dir.empty() || getpid() != owner)
      return;
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
} g_privateRuntimeFolder;

}  // namespace
