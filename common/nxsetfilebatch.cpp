#include "common/nxsetfilebatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "common/nxsetsource.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"

namespace {

CNxSetFileBatch *g_current = nullptr;
std::function<bool(int)> g_renameHook;

// When this program started: temporaries changed since may belong to a save
// that is still running (this one's), never to a killed one.
const time_t g_programStart = time(nullptr);

void ShowSaveError(const char *path)
{
  CString text;
  AfxFormatString1(text, UINT(GetAppMessageId(12)), path ? path : "");
  AfxMessageBox(text, MB_OK | MB_ICONERROR);
}

// "<stem>.nxs.XXXXXX" or "<stem>.old.XXXXXX" with a non-empty stem and six
// letters or digits at the end.
bool IsSetTemporaryName(const char *name)
{
  size_t n = strlen(name);
  if (n < 1 + 4 + 7)
    return false;
  const char *tail = name + n - 7;
  if (tail[0] != '.')
    return false;
  for (int i = 1; i < 7; ++i)
    if (!isalnum(static_cast<unsigned char>(tail[i])))
      return false;
  const char *ext = tail - 4;
  return !strncmp(ext, ".nxs", 4) || !strncmp(ext, ".old", 4);
}

}  // namespace

CNxSetFileBatch::CNxSetFileBatch() : m_outer(g_current)
{
  if (!m_outer)
    g_current = this;
}

CNxSetFileBatch::~CNxSetFileBatch()
{
  if (m_outer)
    return;
  g_current = nullptr;
  CloseAll();
  if (!m_done)
    for (const Entry &e : m_entries)
      unlink(e.temp);
}

void CNxSetFileBatch::CloseAll()
{
  for (Entry &e : m_entries)
    if (e.syncFd >= 0) {
      close(e.syncFd);
      e.syncFd = -1;
    }
}

CNxSetFileBatch *CNxSetFileBatch::Current() { return g_current; }

void CNxSetFileBatch::Add(const CString &temp, const CString &target, int keepBackup, int syncFd)
{
  m_entries.push_back(Entry{temp, target, keepBackup, syncFd});
}

void CNxSetFileBatch::SetRenameHook(std::function<bool(int)> hook) { g_renameHook = std::move(hook); }

int CNxSetFileBatch::Commit()
{
  if (m_outer)
    return 1;
  // From here on the writes go straight to their files again.
  g_current = nullptr;
  m_done = true;
  // Every temporary is whole on the disk before the first rename.
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Entry &e = m_entries[i];
    if (e.syncFd < 0)
      continue;
    bool synced = fsync(e.syncFd) == 0;
    synced = close(e.syncFd) == 0 && synced;
    e.syncFd = -1;
    if (!synced) {
      CloseAll();
      for (const Entry &left : m_entries)
        unlink(left.temp);
      ShowSaveError(e.target);
      return 0;
    }
  }
  for (size_t i = 0; i < m_entries.size(); ++i) {
    if (i > 0 && g_renameHook && !g_renameHook(int(i)))
      return 0;
    const Entry &e = m_entries[i];
    if (!NxReplaceSetFile(e.temp, e.target, e.keepBackup)) {
      for (size_t k = i; k < m_entries.size(); ++k)
        unlink(m_entries[k].temp);
      ShowSaveError(e.target);
      return 0;
    }
  }
  return 1;
}

int NxReplaceSetFile(const char *temp, const char *target, int keepBackup)
{
  if (keepBackup && CNxSetFileSource::Exists(target)) {
    CString backup = CNxSetFileSource::BackupPath(target);
    std::string link = (backup + ".XXXXXX").GetString();
    int fd = mkstemp(link.data());
    if (fd < 0)
      return 0;
    close(fd);
    unlink(link.c_str());
    if (::link(target, link.c_str()) != 0 || rename(link.c_str(), backup) != 0) {
      unlink(link.c_str());
      return 0;
    }
  }
  return rename(temp, target) == 0 ? 1 : 0;
}

int NxRemoveStaleSetTemporaries(const char *folder)
{
  std::string dir = folder && *folder ? folder : ".";
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0)
    return 0;
  DIR *d = fdopendir(fd);
  if (!d) {
    close(fd);
    return 0;
  }
  int removed = 0;
  uid_t me = geteuid();
  while (dirent *entry = readdir(d)) {
    if (!IsSetTemporaryName(entry->d_name))
      continue;
    struct stat st;
    if (fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != me ||
        st.st_mtime >= g_programStart)
      continue;
    if (unlinkat(fd, entry->d_name, 0) == 0)
      ++removed;
  }
  closedir(d);
  return removed;
}
