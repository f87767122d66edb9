// The folder the monitor runs in for a test: the server serves the flowatch
// fixture database, and the program runs in a work folder under the test's
// registry folder (it keeps its setup file in the current folder); and the
// setup file the tests seed it with.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/server/src/serverproc.h"
#include "tests/support/regtestdir.h"

// A setup file of one session on gw1's eth0 charting three services.
inline constexpr char kThreeServices[] =
    "(\n\t:module (gw1)\n\t:interface (eth0)\n\t:session-id (5)\n\t:interval (2)\n\t:y-value (bytes-per-second)\n"
    "\t:direction (eitherbound)\n\t:connection-mode (false)\n\t:data-group-criteria (by-service)\n"
    "\t:data-group-entities (\n\t\t: (http)\n\t\t: (smtp)\n\t\t: (ftp)\n\t)\n)\n";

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
