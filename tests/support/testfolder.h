// Where the test programs make their folders: a fresh owner-only folder
// inside the test program's own runtime folder when there is one, so that
// what a process ended by a signal leaves (it runs no clean-up) goes with
// that folder; else in the temporary folder (TMPDIR, as the person set it).
#pragma once

#include <cstdlib>
#include <string>
#include <sys/stat.h>

// The temporary folder: TMPDIR when it names a folder, else /tmp. A TMPDIR
// so long that the local bus's socket paths below it would pass the
// system's bound (108 bytes, with the folders the tests nest in it) is
// passed over for /tmp.
inline std::string NxTestTemporaryFolder()
{
  const char *tmp = getenv("TMPDIR");
  struct stat st;
  if (tmp && *tmp == '/' && std::string(tmp).size() <= 40 && stat(tmp, &st) == 0 && S_ISDIR(st.st_mode))
    return std::string(tmp).substr(0, std::string(tmp).find_last_not_of('/') + 1);
  return "/tmp";
}

// Makes a fresh owner-only folder named prefix and six characters: inside
// the test program's runtime folder (NX_TEST_RUNTIME_PARENT) when it has
// one, else in the temporary folder. "" when none could be made.
inline std::string NxMakeTestFolder(const std::string &prefix)
{
  const char *parent = getenv("NX_TEST_RUNTIME_PARENT");
  struct stat st;
  const bool inParent = parent && *parent && stat(parent, &st) == 0 && S_ISDIR(st.st_mode);
  std::string tmpl = (inParent ? std::string(parent) : NxTestTemporaryFolder()) + "/" + prefix + "XXXXXX";
  if (!mkdtemp(tmpl.data()))
    return std::string();
  chmod(tmpl.c_str(), 0700);
  return tmpl;
}
