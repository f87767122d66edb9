#include "nxu/safefile.h"

#include "nxu/folders.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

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

// The file a replacement is for: a symbolic link at path is followed (to
// the link it names, and so on), so that the new content goes to the file
// the link names and the link stays a link. A link that names nothing yet
// gives the name it would make. Loops end after as many links as the system
// follows.
std::string WrittenThrough(const std::string &path)
{
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
      return at;
    std::vector<char> target(size_t(st.st_size > 0 ? st.st_size : 255) + 1);
    const ssize_t n = readlink(at.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) >= target.size())
      return at;
    std::string next(target.data(), size_t(n));
    at = next[0] == '/' ? next : DirOf(at) + "/" + next;
  }
  return at;
}

bool TemporaryChar(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

std::string (*g_journal)() = nullptr;

// A note holds one absolute path; a longer one is no note of ours.
constexpr size_t kNoteMax = 4096;
constexpr char kNotePrefix[] = "job.";

bool IsNoteName(const char *name)
{
  return strncmp(name, kNotePrefix, sizeof kNotePrefix - 1) == 0 && name[sizeof kNotePrefix - 1];
}

// The file a note names, or "" when the note is not one the journal wrote:
// an absolute path, no NUL, no line end, within the bound.
std::string ReadNote(int fd)
{
  std::string text(kNoteMax + 1, '\0');
  size_t got = 0;
  while (got < text.size()) {
    ssize_t n = read(fd, text.data() + got, text.size() - got);
    if (n < 0)
      return std::string();
    if (n == 0)
      break;
    got += size_t(n);
  }
  if (got == 0 || got > kNoteMax)
    return std::string();
  text.resize(got);
  if (text[0] != '/' || text.find_first_of(std::string("\n\r\0", 3)) != std::string::npos)
    return std::string();
  return text;
}

std::string Absolute(const std::string &path)
{
  if (!path.empty() && path[0] == '/')
    return path;
  char here[4096];
  if (!getcwd(here, sizeof here))
    return std::string();
  return std::string(here) + "/" + path;
}

bool ChangedBefore(const struct stat &st, const struct timespec &before)
{
  return st.st_mtim.tv_sec < before.tv_sec ||
         (st.st_mtim.tv_sec == before.tv_sec && st.st_mtim.tv_nsec < before.tv_nsec);
}

// nxfile_open_left_behind to the nanosecond.
int OpenLeftBehind(int dfd, const char *name, const struct timespec &before)
{
  struct stat st;
  if (fstatat(dfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() ||
      !ChangedBefore(st, before))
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

// Clears what the journal's notes name; accept says which named files are
// in question (a note naming another is left for another clean-up).
template <class Accept> int ClearNoted(const struct timespec &before, Accept accept)
{
  const std::string folder = nxfile_journal_folder();
  if (folder.empty())
    return 0;
  DIR *d = nxfile_open_folder(folder.c_str());
  if (!d)
    return 0;
  const int dfd = dirfd(d);
  std::vector<std::string> names;
  while (dirent *e = readdir(d))
    if (IsNoteName(e->d_name))
      names.push_back(e->d_name);
  int removed = 0;
  for (const std::string &name : names) {
    // A running program holds its note: its temporary is no one's to clear.
    int fd = OpenLeftBehind(dfd, name.c_str(), before);
    if (fd < 0)
      continue;
    const std::string noted = ReadNote(fd);
    if (!noted.empty() && !accept(noted)) {
      close(fd);
      continue;
    }
    // The temporary may have been written after its note, up to the kill:
    // one there but not (yet) known as left behind keeps its note, so that
    // a later start still finds it.
    bool kept = false;
    if (!noted.empty()) {
      const std::string dir = DirOf(noted), base = BaseOf(noted);
      if (DIR *td = nxfile_open_folder(dir.c_str())) {
        int tfd = OpenLeftBehind(dirfd(td), base.c_str(), before);
        struct stat st;
        if (tfd >= 0) {
          if (unlinkat(dirfd(td), base.c_str(), 0) == 0)
            ++removed;
          close(tfd);
        } else if (fstatat(dirfd(td), base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
                   st.st_uid == geteuid()) {
          kept = true;
        }
        closedir(td);
      }
    }
    if (kept) {
      close(fd);
      continue;
    }
    unlinkat(dfd, name.c_str(), 0);
    close(fd);
  }
  closedir(d);
  return removed;
}

struct timespec Seconds(time_t t) { return timespec{t, 0}; }

}  // namespace

void nxfile_set_journal_hook(std::string (*folder)()) { g_journal = folder; }

std::string nxfile_journal_folder() { return g_journal ? g_journal() : std::string(); }

NxTemporaryNote::NxTemporaryNote(const std::string &temporary)
{
  const std::string folder = nxfile_journal_folder(), noted = Absolute(temporary);
  if (folder.empty() || noted.empty() || noted.size() > kNoteMax)
    return;
  if (!nx_make_folders(folder).empty())
    return;
  std::string name = folder + "/" + kNotePrefix + "XXXXXX";
  int fd = mkstemp(name.data());
  if (fd < 0)
    return;  // no note: the temporary is written all the same
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (flock(fd, LOCK_EX | LOCK_NB) != 0 || write(fd, noted.data(), noted.size()) != ssize_t(noted.size())) {
    unlink(name.c_str());
    close(fd);
    return;
  }
  m_path = name;
  m_fd = fd;
}

NxTemporaryNote::~NxTemporaryNote()
{
  if (m_fd < 0)
    return;
  unlink(m_path.c_str());
  close(m_fd);
}

void NxTemporaryNote::LeaveAsKilled()
{
  if (m_fd >= 0)
    close(m_fd);
  m_fd = -1;
}

struct timespec nxfile_clock_now()
{
  struct timespec now {};
  if (clock_gettime(CLOCK_REALTIME_COARSE, &now) != 0)
    clock_gettime(CLOCK_REALTIME, &now);
  return now;
}

int nxfile_clear_killed_temporaries(const struct timespec &before)
{
  return ClearNoted(before, [](const std::string &) { return true; });
}

int nxfile_clear_killed_temporaries_in(const char *folder, bool (*isTemporary)(const char *name),
                                       const struct timespec &before)
{
  // The folder by its identity: a note names it by the absolute path the
  // writer had, which need not be spelled as the caller spells it.
  struct stat want;
  if (!folder || !*folder || !isTemporary || stat(folder, &want) != 0 || !S_ISDIR(want.st_mode))
    return 0;
  return ClearNoted(before, [&](const std::string &noted) {
    struct stat dir;
    return isTemporary(BaseOf(noted).c_str()) && stat(DirOf(noted).c_str(), &dir) == 0 &&
           dir.st_dev == want.st_dev && dir.st_ino == want.st_ino;
  });
}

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
  if (error == NXFILE_FOLDER_NOT_WRITABLE)
    return "its folder cannot be written: the new file is written beside the old one and then put in its place, "
           "so that a write cut short leaves the old one whole";
  if (error == 0)
    return "no error";
  return strerror(error);
}

int nxfile_temporary_error(const char *path, int error)
{
  struct stat st;
  if ((error == EACCES || error == EPERM) && path && stat(path, &st) == 0 && S_ISREG(st.st_mode) &&
      access(path, W_OK) == 0)
    return NXFILE_FOLDER_NOT_WRITABLE;
  return error;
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
  return OpenLeftBehind(dfd, name, Seconds(olderThan));
}

int nxfile_remove_stale_temporaries(const char *path, const struct timespec &before)
{
  if (!path || !*path)
    return 0;
  const std::string target = Absolute(path);
  if (target.empty())
    return 0;
  const std::string dir = DirOf(target), name = BaseOf(target);
  return ClearNoted(before, [&](const std::string &noted) {
    return DirOf(noted) == dir && nxfile_is_temporary_of(BaseOf(noted).c_str(), name.c_str());
  });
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
  m_path = WrittenThrough(path);
  path = m_path.c_str();
  std::string temp = m_path + ".XXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0)
    return nxfile_temporary_error(path, errno);
  m_temp = temp;
  // Held until the temporary is renamed or removed, so that the clean-up of
  // killed programs' temporaries (nxfile_remove_stale_temporaries) passes it
  // by: a copy of the descriptor keeps the lock after the file is closed.
  if (flock(fd, LOCK_EX | LOCK_NB) == 0)
    m_lock = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  // Noted while it exists, so that a start after a kill finds it.
  m_note = std::make_unique<NxTemporaryNote>(m_temp);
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
  m_note.reset();
}
