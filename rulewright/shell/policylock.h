// The lock an editor takes on a local policy folder, so that two editors do
// not both save it and the last one silently win: an advisory flock on a
// file in the folder, held while the editor runs and let go by the kernel
// when it ends in any way. The file tells who holds it; an editor that ends
// in order removes it.
#pragma once

#include "platform/core/cstring.h"

class CPolicyFolderLock {
public:
  static constexpr const char *kFileName = ".rulewright.lock";

  CPolicyFolderLock() = default;
  ~CPolicyFolderLock();
  CPolicyFolderLock(const CPolicyFolderLock &) = delete;
  CPolicyFolderLock &operator=(const CPolicyFolderLock &) = delete;

  enum Result { TAKEN, HELD_BY_ANOTHER, NOT_POSSIBLE };
  // Takes the folder's lock and writes who holds it (user, host, process).
  // HELD_BY_ANOTHER: holder says who has it; NOT_POSSIBLE: the lock file
  // cannot be made (a folder that cannot be written cannot be saved either).
  Result Take(const char *folder, CString *holder);
  // Lets go of the lock. With removeFile (an editor ending in order) the
  // file goes first, while the lock is still held: an editor that opened it
  // meanwhile finds its lock on a file no longer there and takes a new one.
  void Release(bool removeFile = false);
  bool Held() const { return m_fd >= 0; }

private:
  int m_fd = -1;
  CString m_path;
};
