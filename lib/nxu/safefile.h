// Files the programs read and replace: policy, record and setup files.
//
// Reading opens only regular files and never blocks: a FIFO, a device or a
// folder at a file's place is refused with a reason instead of holding the
// program for ever. Replacing never writes a file in place: the new content
// goes to a temporary beside it ("NAME.XXXXXX"), is synced, and is renamed
// over the file, so a kill or a full disk leaves the old file or the new one,
// whole. Temporaries that a killed program left are found by the journal
// below, never by the shape of a name: a file the person named like one
// ("monitor.nxs.backup") is theirs.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <ctime>
#include <memory>
#include <string>

// The reason given for a path that exists but is no regular file.
inline constexpr int NXFILE_NOT_REGULAR = -1;
// The reason given when a file the person may write is not replaced because
// its folder refuses the new file made beside it: "Permission denied" would
// say the file cannot be written, which it can.
inline constexpr int NXFILE_FOLDER_NOT_WRITABLE = -2;

// Opens path for reading when it is a regular file, without blocking on the
// way (O_NONBLOCK, then fstat). Null with *error set to the errno value or
// NXFILE_NOT_REGULAR.
FILE *nxfile_open_read(const char *path, int *error);
// The same as a descriptor (-1 on failure), opened with O_RDONLY | O_CLOEXEC.
int nxfile_open_read_fd(const char *path, int *error);
// A reason for a user: strerror's text, or "not a regular file", or why a
// writable file in a folder that cannot be written is not replaced.
std::string nxfile_reason(int error);
// The reason for a temporary beside path that could not be made (error the
// errno of its creation): NXFILE_FOLDER_NOT_WRITABLE when the folder refused
// it and path is a regular file this process may write, else error.
int nxfile_temporary_error(const char *path, int error);

// Renames a damaged file aside to "PATH.bad" (replacing an older one), so that
// the next save does not destroy what the user may still want. 0, or errno.
int nxfile_keep_aside(const char *path);

// Whether name is path's file name followed by '.' and six characters of
// mkstemp's alphabet: named as a temporary made for path by NxFileReplace
// would be (a file of the person's may be named so too).
bool nxfile_is_temporary_of(const char *fileName, const char *targetName);

// The journal of temporaries. While a temporary of the programs exists, a
// note in a folder of the person's names it, held (locked) by the program
// that writes it; the note goes once the temporary is renamed into place or
// removed. A note nobody holds names a temporary that a killed program
// left, and that is all the start-up clean-up removes. The folder comes
// from a hook the program's platform sets at start (the person's settings
// folder); without one nothing is noted, and nothing cleared.
void nxfile_set_journal_hook(std::string (*folder)());
// The journal's folder now ("" without a hook).
std::string nxfile_journal_folder();

// One note of the journal, for the temporary at path (made absolute): written
// and locked when made, removed when destroyed. Notes nothing when the
// journal has no folder or the note cannot be written (the temporary is
// then only not cleared after a kill).
class NxTemporaryNote {
public:
  explicit NxTemporaryNote(const std::string &temporary);
  ~NxTemporaryNote();
  // Lets go of the note without removing it, as a kill would leave it (a
  // save stopped midway that keeps its temporaries for the next start).
  void LeaveAsKilled();
  // The note's own file ("" when nothing is noted).
  const std::string &Path() const { return m_path; }
  NxTemporaryNote(const NxTemporaryNote &) = delete;
  NxTemporaryNote &operator=(const NxTemporaryNote &) = delete;

private:
  std::string m_path;
  int m_fd = -1;
};

// The file system's clock now, to its own precision (its times come from the
// coarse clock): a program's start so taken is before every file a killed
// run left, also one it wrote in the second this run began.
struct timespec nxfile_clock_now();

// Removes what killed programs left, as the journal names it: for each note
// that no running program holds and that was written before `before`, the
// file it names when that is a regular file of the user's, last changed
// before `before` and locked by no running program; then the note (a note
// not of the journal's form names nothing and goes; one whose file is there
// but not yet known as left behind stays, for a later start to clear it).
// Returns how many temporaries were removed.
int nxfile_clear_killed_temporaries(const struct timespec &before);
// The same for the temporaries in folder whose file names isTemporary
// accepts, with `before` to the nanosecond (a file system's times are finer
// than seconds: a kill in the second a program started is still before it).
int nxfile_clear_killed_temporaries_in(const char *folder, bool (*isTemporary)(const char *name),
                                       const struct timespec &before);
// Opens the folder at path to read its entries, its descriptor (dirfd)
// close-on-exec; null when it cannot be opened.
DIR *nxfile_open_folder(const char *path);
// Opens name in the folder dfd when a killed program left it there: a regular
// file of the user's, last changed before `olderThan` and locked by no running
// program. The descriptor comes back holding that lock (the caller closes
// it); -1 when the file is not such a one.
int nxfile_open_left_behind(int dfd, const char *name, time_t olderThan);
// Removes the temporaries of path that a killed program left, as the
// journal names them (nxfile_clear_killed_temporaries, for path's own
// temporaries only): last changed before `before` (the running program's
// start, so that another program's save in progress is left alone) and
// locked by no NxFileReplace of a running program (another instance's long
// print or pending save). Returns how many were removed.
int nxfile_remove_stale_temporaries(const char *path, const struct timespec &before);

// One replacement of a file. Open() makes the temporary; write to File();
// Commit() syncs and closes it and renames it over the target. Anything not
// committed is removed by the destructor. A symbolic link at the path is
// written through: the file it names is replaced, the link stays.
class NxFileReplace {
public:
  NxFileReplace() = default;
  ~NxFileReplace();
  NxFileReplace(const NxFileReplace &) = delete;
  NxFileReplace &operator=(const NxFileReplace &) = delete;

  // newMode: the mode of a file that does not exist yet; a replaced file
  // keeps its own. 0, or errno (NXFILE_FOLDER_NOT_WRITABLE: the file may be
  // written, its folder may not; the file is not written in place).
  int Open(const char *path, unsigned newMode = 0600);
  FILE *File() const { return m_file; }
  // Writes the temporary out (fflush, fsync, fclose) without renaming it: a
  // save of several files writes all before it renames any. 0, or errno.
  int Finish();
  // Finishes when not yet done and renames the temporary over the target. 0, or errno.
  int Commit();
  const std::string &TemporaryPath() const { return m_temp; }
  // The journal's note of the temporary ("" when none was written).
  std::string NotePath() const { return m_note ? m_note->Path() : std::string(); }

private:
  std::string m_path, m_temp;
  FILE *m_file = nullptr;
  bool m_finished = false;
  int m_lock = -1;  // holds the temporary's lock while it exists
  std::unique_ptr<NxTemporaryNote> m_note;  // the journal's note of it, as long
  void releaseLock();
};
