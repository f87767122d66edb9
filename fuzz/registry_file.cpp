// Key files of the registry are read from folders a user (or an
// administrator) can edit by hand: every read of a damaged file must stay
// bounded and safe. The input becomes the file of one machine key, which is
// then read through every value and enumerated.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "platform/core/registry.h"

namespace {

const std::string &registryDir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/nxregfuzzXXXXXX";
    const char *d = mkdtemp(tmpl);
    std::string s = d ? d : "/tmp";
    setenv("NX_REGISTRY_DIR", s.c_str(), 1);
    mkdir((s + "/machine").c_str(), 0700);
    return s;
  }();
  return dir;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  std::string file = registryDir() + "/machine/fuzz.key";
  FILE *f = fopen(file.c_str(), "wb");
  if (!f) return 0;
  // The first line names the key, so that the file is taken as the key's own.
  fputs("NXREG 1\nkey\tfuzz\n", f);
  if (size) fwrite(data, 1, size, f);
  fclose(f);
  HKEY key = nullptr;
  if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, "fuzz", 0, KEY_READ, &key) != ERROR_SUCCESS) return 0;
  for (DWORD i = 0;; ++i) {
    char name[2048];
    DWORD nameSize = sizeof name, type = 0, dataSize = 0;
    LONG rc = RegEnumValue(key, i, name, &nameSize, nullptr, &type, nullptr, &dataSize);
    if (rc != ERROR_SUCCESS) break;
    std::vector<BYTE> value(dataSize + 1);
    DWORD got = dataSize;
    RegQueryValueEx(key, name, nullptr, &type, value.data(), &got);
  }
  RegCloseKey(key);
  return 0;
}
