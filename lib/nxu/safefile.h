// Files the programs read and replace: policy, record and setup files.
//
// Reading opens only regular files and never blocks: a FIFO, a device or a
// folder at a file's place is refused with a reason instead of holding the
// program for ever. Replacing never writes a file in place: the new content
// goes to a temporary beside it ("NAME.XXXXXX"), is synced, and is renamed
// over the file, so a kill or a full disk leaves the old file or the new one,
// whole. Temporaries that a killed program left are found by that naming.
#pragma once

#include <dirent.h>

#include <cstdio>
#include <ctime>
#include <string>

// The reason given for a path that exists but is no regular file.
inline constexpr int NXFILE_NOT_REGULAR = -1;

// Opens path for reading when it is a regular file, without blocking on the
// way (O_NONBLOCK, then fstat). Null with *error set to the errno value or
// NXFILE_NOT_REGULAR.
FILE *nxfile_open_read(const char *path, int *error);
// The same as a descriptor (-1 on failure), opened with O_RDONLY | O_CLOEXEC.
int nxfile_open_read_fd(const char *path, int *error);
// A reason for a user: strerror's text, or "not a regular file".
std::string nxfile_reason(int error);

// Renames a damaged file aside to "PATH.bad" (replacing an older one), so that
// the next save does not destroy what the user may still want. 0, or errno.
int nxfile_keep_aside(const char *path);

// Whether name is path's file name followed by '.' and six characters of
// mkstemp's alphabet: a temporary made for path by NxFileReplace.
bool nxfile_is_temporary_of(const char *fileName, const char *targetName);
// Opens the folder at path to read its entries, its descriptor (dirfd)
// close-on-exec; null when it cannot be opened.
DIR *nxfile_open_folder(const char *path);
// Opens name in the folder dfd when a killed program left it there: a regular
// file of the user's, last changed before `olderThan` and locked by no running
// program. The descriptor comes back holding that lock (the caller closes
// it); -1 when the file is not such a one.
int nxfile_open_left_behind(int dfd, const char *name, time_t olderThan);
// Removes the temporaries of path in its folder that a killed program left:
// our naming only, regular files of the user's, last changed before
// `olderThan` (the running program's start, so that another program's save
// in progress is left alone) and locked by no NxFileReplace of a running
// program (another instance's long print or pending save). Returns how many
// were removed.
int nxfile_remove_stale_temporaries(const char *path, time_t olderThan);

// One replacement of a file. Open() makes the temporary; write to File();
// Commit() syncs and closes it and renames it over the target. Anything not
// committed is removed by the destructor.
class NxFileReplace {
public:
  NxFileReplace() = default;
  ~NxFileReplace();
  NxFileReplace(const NxFileReplace &) = delete;
  NxFileReplace &operator=(const NxFileReplace &) = delete;

  // newMode: the mode of a file that does not exist yet; a replaced file
  // keeps its own. 0, or errno.
  int Open(const char *path, unsigned newMode = 0600);
  FILE *File() const { return m_file; }
  // Writes the temporary out (fflush, fsync, fclose) without renaming it: a
  // save of several files writes all before it renames any. 0, or errno.
  int Finish();
  // Finishes when not yet done and renames the temporary over the target. 0, or errno.
  int Commit();
  const std::string &TemporaryPath() const { return m_temp; }

private:
  std::string m_path, m_temp;
  FILE *m_file = nullptr;
  bool m_finished = false;
  int m_lock = -1;  // holds the temporary's lock while it exists
  void releaseLock();
};
