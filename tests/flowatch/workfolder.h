// The folder the monitor runs in for a test: the server serves the flowatch
// fixture database, and the program runs in a work folder under the test's
// registry folder (it keeps its setup file in the current folder).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"

// folder is the work folder, saved the folder the test ran in (for the
// caller to go back to).
inline void EnterMonitorFolder(nxtest::ServerProcess &server, const ScopedRegistryDir &reg,
                               std::filesystem::path &folder, std::filesystem::path &saved)
{
  ASSERT_EQ(0u, server.Command("database " + std::string(NX_FIXTURES) + "/flowatch").find("ok "));
  folder = std::filesystem::path(reg.dir()) / "work";
  std::filesystem::create_directories(folder);
  saved = std::filesystem::current_path();
  // Pictures stay in the build folder, not in the temp folder. The variable
  // names the build's root: the test server is found under it too, so it
  // must not be the folder the tests run from.
  setenv("NX_TEST_BINARY_DIR", NX_BINARY_DIR, 0);
  std::filesystem::current_path(folder);  // the setup file lives in the current folder
}
