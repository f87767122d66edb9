// A temporary registry for one test: NX_REGISTRY_DIR points at a fresh folder
// for the test's lifetime (inside the test program's own runtime folder, so
// that one a process ended by a signal leaves goes with that), and back at
// the test program's own registry after it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "tests/support/testfolder.h"

class ScopedRegistryDir {
public:
  ScopedRegistryDir() {
    if (const char *old = getenv("NX_REGISTRY_DIR")) {
      had_ = true;
      old_ = old;
    }
    dir_ = NxMakeTestFolder("nxreg");
    setenv("NX_REGISTRY_DIR", dir_.c_str(), 1);
  }
  ~ScopedRegistryDir() {
    if (had_) setenv("NX_REGISTRY_DIR", old_.c_str(), 1);
    else unsetenv("NX_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string &dir() const { return dir_; }

private:
  std::string dir_, old_;
  bool had_ = false;
};
