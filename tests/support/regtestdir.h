// A temporary registry for one test: NX_REGISTRY_DIR points at a fresh folder
// for the test's lifetime, so tests never touch the user's real settings.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

class ScopedRegistryDir {
public:
  ScopedRegistryDir() {
    char tmpl[] = "/tmp/nxregXXXXXX";
    const char *d = mkdtemp(tmpl);
    dir_ = d ? d : "";
    setenv("NX_REGISTRY_DIR", dir_.c_str(), 1);
  }
  ~ScopedRegistryDir() {
    unsetenv("NX_REGISTRY_DIR");
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  const std::string &dir() const { return dir_; }

private:
  std::string dir_;
};
