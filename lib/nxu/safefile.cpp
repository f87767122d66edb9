#include "nxu/safefile.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string DirOf(const std::string &path)
{
  size_t slash = path.rfind('/');
  if (slash == std::string::npos)
    return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string BaseOf(const std::string &path)
{
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool TemporaryChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

}  // namespace

int nxfile_open_read_fd(const char *path, int *error)
{
  int dummy;
  int &err = error ? *error : dummy;
  err = 0;
  if (!path || !*path) {
    err = ENOENT;
    return -1;
  }
  // O_NONBLOCK: opening a FIFO for reading waits for a writer otherwise.
  int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    err = errno;
    return -1;
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    err = errno;
    close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    err = S_ISDIR(st.st_mode) ? EISDIR : NXFILE_NOT_REGULAR;
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    err = errno;
    close(fd);
    return -1;
  }
  return fd;
}

FILE *nxfile_open_read(const char *path, int *error)
{
  int fd = nxfile_open_read_fd(path, error);
  if (fd < 0)
    return nullptr;
  FILE *f = fdopen(fd, "r");
  if (!f) {
    if (error)
      *error = errno;
    close(fd);
  }
  return f;
}

std::string nxfile_reason(int error)
{
  if (error == NXFILE_NOT_REGULAR)
    return "not a regular file";
  if (error == 0)
    return "no error";
  return strerror(error);
}

int nxfile_keep_aside(const char *path)
{
  std::string bad = std::string(path) + ".bad";
  return rename(path, bad.c_str()) == 0 ? 0 : errno;
}

bool nxfile_is_temporary_of(const char *fileName, const char *targetName)
{
  size_t n = strlen(targetName);
  if (strncmp(fileName, targetName, n) != 0 || fileName[n] != '.' || strlen(fileName + n + 1) != 6)
    return false;
  for (const char *p = fileName + n + 1; *p; ++p)
    if (!TemporaryChar(*p))
      return false;
  return true;
}

DIR *nxfile_open_folder(const char *path)
{
  int dfd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0)
    return nullptr;
  DIR *d = fdopendir(dfd);
  if (!d)
    close(dfd);
  return d;
}

int nxfile_open_left_behind(int dfd, const char *name, time_t olderThan)
{
  struct stat st;
  if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      st.st_mtime >= olderThan)
    return -1;
  // A file that a running program still writes (another instance's long
  // print, a save whose files wait for their renames) is locked by it; only
  // one nobody holds was left by a killed program.
  int fd = openat(dfd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0)
    return -1;
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

int nxfile_remove_stale_temporaries(const char *path, time_t olderThan)
{
  if (!path || !*path)
    return 0;
  const std::string dir = DirOf(path), target = BaseOf(path);
  DIR *d = nxfile_open_folder(dir.c_str());
  if (!d)
    return 0;
  const int dfd = dirfd(d);
  int removed = 0;
  while (dirent *e = readdir(d)) {
    if (!nxfile_is_temporary_of(e->d_name, target.c_str()))
      continue;
    int fd = nxfile_open_left_behind(dfd, e->d_name, olderThan);
    if (fd < 0)
      continue;
    if (unlinkat(dfd, e->d_name, 0) == 0)
      ++removed;
    close(fd);
  }
  closedir(d);
  return removed;
}

NxFileReplace::~NxFileReplace()
{
  if (m_file)
    fclose(m_file);
  if (!m_temp.empty())
    unlink(m_temp.c_str());
  releaseLock();
}

int NxFileReplace::Open(const char *path, unsigned newMode)
{
  if (m_file || !m_temp.empty())
    return EBUSY;
  m_path = path;
  std::string temp = m_path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0)
    return errno;
  m_temp = temp;
  // Held until the temporary is renamed or removed, so that the clean-up of
  // killed programs' temporaries (nxfile_remove_stale_temporaries) passes it
  // by: a copy of the descriptor keeps the lock after the file is closed.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0)
    m_lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  struct stat st;
  mode_t mode = stat(path, &st) == 0 && S_ISREG(st.st_mode) ? (st.st_mode & 07777) : mode_t(newMode);
  if (fchmod(fd, mode) != 0 || !(m_file = fdopen(fd, "w"))) {
    int err = errno;
    close(fd);
    unlink(m_temp.c_str());
    m_temp.clear();
    releaseLock();
    return err;
  }
  return 0;
}

int NxFileReplace::Finish()
{
  if (m_finished)
    return 0;
  if (!m_file)
    return EBADF;
  FILE *f = m_file;
  m_file = nullptr;
  int err = 0;
  errno = 0;
  if (fflush(f) != 0 || ferror(f))
    err = errno ? errno : EIO;
  if (!err && fsync(fileno(f)) != 0)
    err = errno;
  if (fclose(f) != 0 && !err)
    err = errno;
  if (err) {
    unlink(m_temp.c_str());
    m_temp.clear();
    releaseLock();
    return err;
  }
  m_finished = true;
  return 0;
}

int NxFileReplace::Commit()
{
  if (int err = Finish())
    return err;
  if (m_temp.empty())
    return EBADF;
  if (rename(m_temp.c_str(), m_path.c_str()) != 0) {
    int err = errno;
    unlink(m_temp.c_str());
    m_temp.clear();
    releaseLock();
    return err;
  }
  m_temp.clear();
  releaseLock();
  return 0;
}

void NxFileReplace::releaseLock()
{
  if (m_lock >= 0)
    close(m_lock);
  m_lock = -1;
}
