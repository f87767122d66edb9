/*
 * Decides where a person's files are written, comparing folders by real path so that links and
 * relative names do not mislead it. The start folder is kept in one process-wide string, which
 * NxRememberStartFolder must fill before the current folder changes. NxPersonFolder picks between
 * that folder and HOME, and NxPersonFilePath applies the choice to one path.
 */
#include "common/startfolder.h"

#include <climits>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/registry.h"

namespace {

std::string g_startFolder;

bool isFolder(const std::string &path)
{
  struct stat st {};
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string currentFolder()
{
  char buf[PATH_MAX];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string();
}

// The folder's real path; empty when it does not resolve.
std::string realFolder(const std::string &dir)
{
  char buf[PATH_MAX];
  return !dir.empty() && realpath(dir.c_str(), buf) ? std::string(buf) : std::string();
}

// A path's folder and file name; the folder is empty for a bare name.
void splitPath(const std::string &path, std::string &folder, std::string &file)
{
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    folder.clear();
    file = path;
    return;
  }
  folder = path.substr(0, slash == 0 ? 1 : slash);
  file = path.substr(slash + 1);
}

}  // namespace

CString NxProgramFolder()
{
  char buf[PATH_MAX];
  // readlink adds no terminating NUL, so the string is built from the returned length.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0)
    return CString();
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  // The root keeps its slash: "/nx.exe" gives "/", while "/opt/bin/nx.exe" gives "/opt/bin".
  return slash == std::string::npos ? CString() : CString(path.substr(0, slash == 0 ? 1 : slash));
}

void NxRememberStartFolder() { g_startFolder = currentFolder(); }

CString NxStartFolder()
{
  // Checked at each call, because the folder may have been removed since it was remembered.
  if (isFolder(g_startFolder))
    return CString(g_startFolder);
  return CString(currentFolder());
}

bool NxIsProgramFolder(const char *dir)
{
  std::string real = realFolder(dir ? dir : "");
  // Without this test an unresolvable folder would equal an unknown program folder, as both come
  // back empty.
  if (real.empty())
    return false;
  if (real == realFolder(NxProgramFolder().str()))
    return true;
  for (const char *executable : {"Rulewright41.EXE", "nx.exe"}) {
    CString installed = RegGetAppPath(executable);
    if (!installed.IsEmpty() && real == realFolder(installed.str()))
      return true;
  }
  return false;
}

CString NxPersonFolder()
{
  CString start = NxStartFolder();
  if (!start.IsEmpty() && !NxIsProgramFolder(start))
    return start;
  const char *home = getenv("HOME");
  if (home && isFolder(home) && !NxIsProgramFolder(home))
    return CString(home);
  return CString();
}

CString NxPersonFilePath(const char *path)
{
  std::string given = path ? path : "";
  if (given.empty())
    return CString();
  std::string folder, file;
  splitPath(given, folder, file);
  if (!folder.empty() && !NxIsProgramFolder(folder.c_str()))
    return CString(given);
  CString person = NxPersonFolder();
  if (person.IsEmpty() || file.empty())
    return CString();
  // With the person's folder /home/u, "a.txt" stays "a.txt" when that is the current folder, else
  // it becomes "/home/u/a.txt".
  if (realFolder(person.str()) == realFolder(currentFolder()))
    return CString(file);
  std::string placed = person.str();
  // The person's folder is not empty here, so back() is valid; a root folder gets no second slash.
  if (placed.back() != '/')
    placed += '/';
  return CString(placed + file);
}
