#include "common/nxsetfilebatch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>

#include "common/nxsetsource.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/core/endsignals.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"

namespace {

CNxSetFileBatch *g_current = nullptr;
std::function<bool(int)> g_renameHook;

// When this program started, to the file system's own precision:
// temporaries changed since may belong to a save that is still running
// (this one's), never to a killed one.
const struct timespec g_programStart = nxfile_clock_now();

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

// Lets go of the files that renames replaced, one after the other, on a
// thread of its own that lives as long as the program: the file system frees
// such a file when its last descriptor closes, and that is slow enough to
// keep out of a save.
class Releaser {
public:
  static Releaser &Get()
  {
    // Never destroyed: the thread may still be closing as the program ends,
    // and the end closes whatever is left.
    static Releaser *releaser = new Releaser;
    return *releaser;
  }
  void Close(int fd)
  {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_started) {
      try {
        std::thread([this] { Run(); }).detach();
      } catch (const std::system_error &) {
        close(fd);  // no thread to be had: let go here
        return;
      }
      m_started = true;
    }
    m_fds.push_back(fd);
    m_wake.notify_one();
  }
  void WaitIdle()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_idle.wait(lock, [this] { return m_fds.empty() && !m_closing; });
  }

private:
  void Run()
  {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
      m_wake.wait(lock, [this] { return !m_fds.empty(); });
      int fd = m_fds.front();
      m_fds.pop_front();
      m_closing = true;
      lock.unlock();
      close(fd);
      lock.lock();
      m_closing = false;
      if (m_fds.empty())
        m_idle.notify_all();
    }
  }
  std::mutex m_mutex;
  std::condition_variable m_wake, m_idle;
  std::deque<int> m_fds;
  bool m_started = false, m_closing = false;
};

// A hold on the file at path while a rename takes its last name: a
// descriptor that only names it (no reading, no blocking on a FIFO), or -1
// when there is nothing to hold (no such file, or another name keeps it).
int HoldReplaced(const char *path)
{
  int fd = open(path, O_PATH | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0)
    return -1;
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
    close(fd);
    return -1;
  }
  return fd;
}

void LetGo(int held)
{
  if (held >= 0)
    Releaser::Get().Close(held);
}

}  // namespace

// The temporaries' syncs, each on a thread of its own from the moment it is
// handed: syncs that run at once share the file system's journal commits, so
// the last small files of a save cost one wait, not one each.
class CNxSetFileBatch::Syncer {
public:
  Syncer() = default;
  ~Syncer()
  {
    for (std::thread &t : m_threads)
      if (t.joinable())
        t.join();
  }
  Syncer(const Syncer &) = delete;
  Syncer &operator=(const Syncer &) = delete;

  // The job's number.
  int Queue(int fd)
  {
    int *error = &m_results.emplace_back(0);
    auto sync = [fd, error] { *error = fsync(fd) == 0 ? 0 : errno; };
    std::thread thread;
    try {
      thread = std::thread(sync);
    } catch (const std::system_error &) {
      sync();  // no thread to be had: synced here
    }
    m_threads.push_back(std::move(thread));
    return int(m_threads.size()) - 1;
  }
  // 0 when the job's file reached the disk, else why not (an errno).
  int Wait(int job)
  {
    std::thread &t = m_threads[size_t(job)];
    if (t.joinable())
      t.join();
    return m_results[size_t(job)];
  }

private:
  std::deque<int> m_results;  // stays where it is as jobs are added
  std::vector<std::thread> m_threads;
};

CNxSetFileBatch::CNxSetFileBatch() : m_outer(g_current)
{
  if (!m_outer)
    g_current = this;
}

CNxSetFileBatch::CNxSetFileBatch(OwnBatch) : m_resumes(g_current) { g_current = this; }

CNxSetFileBatch::~CNxSetFileBatch()
{
  if (m_outer)
    return;
  if (g_current == this)
    g_current = m_resumes;
  CloseAll();
  m_syncer.reset();
  if (!m_done)
    for (const Entry &e : m_entries)
      unlink(e.temp);
}

void CNxSetFileBatch::CloseAll()
{
  for (Entry &e : m_entries)
    if (e.syncFd >= 0) {
      // Never closed under a sync that still runs on it.
      if (e.syncJob >= 0)
        m_syncer->Wait(e.syncJob);
      close(e.syncFd);
      e.syncFd = -1;
    }
}

CNxSetFileBatch *CNxSetFileBatch::Current() { return g_current; }

void CNxSetFileBatch::Add(const CString &temp, const CString &target, int keepBackup, int syncFd,
                          std::unique_ptr<NxTemporaryNote> note)
{
  // A file written again in the same batch: the later content is the one
  // that goes, and the file kept as ".old" is the one from before the batch.
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Entry &e = m_entries[i];
    if (e.target != target)
      continue;
    if (e.syncFd >= 0) {
      if (e.syncJob >= 0)
        m_syncer->Wait(e.syncJob);
      close(e.syncFd);
    }
    unlink(e.temp);
    keepBackup = keepBackup || e.keepBackup;
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(i));
    break;
  }
  int job = -1;
  if (syncFd >= 0) {
    if (!m_syncer)
      m_syncer = std::make_unique<Syncer>();
    job = m_syncer->Queue(syncFd);
  }
  m_entries.push_back(Entry{temp, target, keepBackup, syncFd, job, std::move(note)});
}

void CNxSetFileBatch::WaitForReleasedFiles() { Releaser::Get().WaitIdle(); }

void CNxSetFileBatch::SetRenameHook(std::function<bool(int)> hook) { g_renameHook = std::move(hook); }

int CNxSetFileBatch::Commit()
{
  if (m_outer)
    return 1;
  // From here on the writes go straight to their files again (or to the
  // batch this one of its own interrupted).
  if (g_current == this)
    g_current = m_resumes;
  m_done = true;
  // Every temporary is whole on the disk before the first rename.
  for (size_t i = 0; i < m_entries.size(); ++i) {
    Entry &e = m_entries[i];
    if (e.syncFd < 0)
      continue;
    int error = e.syncJob >= 0 ? m_syncer->Wait(e.syncJob) : fsync(e.syncFd) == 0 ? 0 : errno;
    if (close(e.syncFd) != 0 && !error)
      error = errno;
    e.syncFd = -1;
    if (error) {
      CloseAll();
      for (const Entry &left : m_entries)
        unlink(left.temp);
      NxNoteSetFileWriteFailure(e.target, error);
      ShowSaveError(e.target);
      return 0;
    }
  }
  CString failed;
  {
    // A signal's forced end waits for the renames (they take moments): the
    // files come out all new, never some new and some old.
    NxEndSignalHold hold;
    for (size_t i = 0; i < m_entries.size(); ++i) {
      if (i > 0 && g_renameHook && !g_renameHook(int(i))) {
        // Stopped as a kill stops it: the temporaries left stay noted for
        // the next start's clean-up.
        for (Entry &left : m_entries)
          if (left.note)
            left.note->LeaveAsKilled();
        return 0;
      }
      const Entry &e = m_entries[i];
      if (!NxReplaceSetFile(e.temp, e.target, e.keepBackup)) {
        NxNoteSetFileWriteFailure(e.target, errno);
        for (size_t k = i; k < m_entries.size(); ++k)
          unlink(m_entries[k].temp);
        failed = e.target;
        break;
      }
    }
  }
  if (!failed.IsEmpty()) {
    ShowSaveError(failed);
    return 0;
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
    // The link is a temporary as well while it exists: a kill before its
    // rename leaves it for the next start's clean-up to find in the journal.
    NxTemporaryNote note(link);
    unlink(link.c_str());
    int held = HoldReplaced(backup);
    if (::link(target, link.c_str()) != 0 || rename(link.c_str(), backup) != 0) {
      const int error = errno;  // why, for the caller
      unlink(link.c_str());
      LetGo(held);
      errno = error;
      return 0;
    }
    LetGo(held);
    return rename(temp, target) == 0 ? 1 : 0;
  }
  // Without a backup the target's last name goes (a target kept as ".old"
  // above keeps that name).
  int held = HoldReplaced(target);
  int renamed = rename(temp, target) == 0 ? 1 : 0;
  const int error = errno;
  LetGo(held);
  errno = error;
  return renamed;
}

struct timespec NxSetFileProgramStart() { return g_programStart; }

int NxRemoveStaleSetTemporaries(const char *folder)
{
  return nxfile_clear_killed_temporaries_in(folder && *folder ? folder : ".", IsSetTemporaryName, g_programStart);
}
