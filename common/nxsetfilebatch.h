// A save of several local set files as one, and the clean-up of the
// temporaries that a save killed midway leaves behind.
//
// A set file is written into a temporary beside it (<file>.XXXXXX, see
// CNxSetFileSource) that is renamed over it once complete. Saved one by one,
// a kill between two files leaves some new and some old with no order. While
// a CNxSetFileBatch is open, each write stops after its temporary is written;
// a thread of the batch's own syncs that temporary to the disk at once, while
// the editor makes the next file. Commit waits until every temporary is on
// the disk and only then renames them into place one after the other, so a
// kill leaves either every file old (temporaries still being written) or a
// run of renamed files followed by the old ones (during the renames).
//
// A rename that replaces the last name of a file (the previous ".old", or a
// file kept without one) makes the file system free the old file, which can
// take milliseconds a file. The replaced file is held open across the rename
// and let go on a thread of its own, so that the freeing happens beside the
// editor instead of inside the save; nothing on the disk waits on it.
#pragma once

#include <ctime>
#include <functional>
#include <memory>
#include <vector>

#include "nxu/safefile.h"
#include "platform/core/cstring.h"

class CNxSetFileBatch {
public:
  // Opens the batch; one opened inside another joins it (the outer one commits).
  CNxSetFileBatch();
  // Opens a batch of its own whatever batch is open: its files reach their
  // place at its own Commit, never with (or never for want of) the open
  // one's, which takes the writes again once this one is done. For files
  // that must not share the fate of a save that is under way (the edits
  // kept aside when the connection goes in the middle of it).
  enum OwnBatch { Own };
  explicit CNxSetFileBatch(OwnBatch);
  // Without a Commit the batch's temporaries are removed: no file changed.
  ~CNxSetFileBatch();
  CNxSetFileBatch(const CNxSetFileBatch &) = delete;
  CNxSetFileBatch &operator=(const CNxSetFileBatch &) = delete;

  // Keeps each previous file as its ".old" where asked and renames every
  // temporary over its file, in the order they were written. 1 when all
  // went; a failure shows "Error while saving set file: %1" for its file,
  // leaves the files renamed so far and removes the other temporaries.
  int Commit();

  // The batch open now, or null. Set-file writes hand their temporaries to it.
  static CNxSetFileBatch *Current();
  // A target already in the batch is replaced by the later write (its
  // earlier temporary goes; ".old" keeps the file from before the batch).
  // syncFd: a descriptor of temp, synced from now on beside the caller;
  // Commit waits for that before any rename and closes it (the batch owns it
  // from here). -1 when temp is synced already. note: the journal's note of
  // temp, kept as long as temp is.
  void Add(const CString &temp, const CString &target, int keepBackup, int syncFd = -1,
           std::unique_ptr<NxTemporaryNote> note = nullptr);

  // Waits until the files that saves replaced have been let go (see above).
  // For tests that count descriptors.
  static void WaitForReleasedFiles();

  // For tests: called before each rename after the first with the number of
  // files renamed so far; false stops the commit there as a kill would
  // (nothing more renamed, nothing cleaned up).
  static void SetRenameHook(std::function<bool(int renamed)> hook);

private:
  struct Entry {
    CString temp, target;
    int keepBackup;
    int syncFd;
    int syncJob;  // the syncer's number for syncFd, or -1
    std::unique_ptr<NxTemporaryNote> note;
  };
  // Syncs the handed temporaries in order on a thread of its own.
  class Syncer;
  // Waits for the syncs still running and closes the descriptors not yet closed.
  void CloseAll();
  std::vector<Entry> m_entries;
  std::unique_ptr<Syncer> m_syncer;
  CNxSetFileBatch *m_outer = nullptr;
  // The batch that was open when this one of its own began: open again after it.
  CNxSetFileBatch *m_resumes = nullptr;
  bool m_done = false;
};

// Renames temp over target, first keeping target as its ".old" when asked
// (linked under a name of its own, then renamed into place, so a failure
// leaves the old ".old" whole). 1 on success; temp is left for the caller.
// A file the renames take the last name of is freed beside the caller.
int NxReplaceSetFile(const char *temp, const char *target, int keepBackup);

// Removes from folder the temporaries of set-file saves that a kill left, as
// the journal of temporaries names them (nxu/safefile.h): files named
// <name>.nxs.XXXXXX or <name>.old.XXXXXX that a save noted, that no running
// program holds, last changed before this program started. A file of the
// person's with such a name is never one of them. Returns how many went.
int NxRemoveStaleSetTemporaries(const char *folder);
// When this program started, as that clean-up compares a temporary's time
// with it (to the nanosecond: a temporary is stale when changed before).
struct timespec NxSetFileProgramStart();
