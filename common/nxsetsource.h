// Set sources: every read and write of the store's object tables goes through
// one of these. The store makes one per operation and deletes it afterwards:
// the server (a request whose reply carries the sets), the main store of an
// installation target's store, or a local set file in the text form.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "platform/core/cstring.h"
#include "platform/core/object.h"

class NxSet;
class CNxSession;
class CNxObjectStore;
class NxTemporaryNote;

class CNxSetSource : public CObject {
public:
  ~CNxSetSource() override {}
  // One reference for the caller, or null.
  virtual NxSet *Read(NxSet *definitions) = 0;
  virtual int IsOpen() = 0;
  // 1 when written.
  virtual int Write(NxSet *set, NxSet *definitions) = 0;
  // Whether the last Read was answered with a refusal, and the reason given
  // with it (may be empty). A source that shows its own failures says no.
  virtual int WasRefused() const { return 0; }
  virtual const char *GetRefusalText() const { return ""; }
};

// A request to the server: the reply's body.objects is what is read; a write
// sends the set as the body's objects. The given definitions are the
// session's for the length of the call.
class CNxServerSetSource : public CNxSetSource {
public:
  // body: may be null; the source takes a reference of its own.
  CNxServerSetSource(CNxSession *session, const char *subject, NxSet *body);
  ~CNxServerSetSource() override;
  NxSet *Read(NxSet *definitions) override;
  int IsOpen() override;
  int Write(NxSet *set, NxSet *definitions) override;
  // A read's refusal is not shown here: the reader decides whether and how.
  // An answer of status ok without the objects counts as a refusal too,
  // with a reason that says so.
  int WasRefused() const override { return m_refused; }
  const char *GetRefusalText() const override { return m_refusalText; }
  // The refusal's error code (0: none given, or not refused).
  int GetRefusalCode() const { return m_refusalCode; }

private:
  CNxSession *m_session;
  const char *m_subject;
  NxSet *m_body;
  int m_refused = 0;
  int m_refusalCode = 0;
  CString m_refusalText;
};

// The sets of an installation target's store: its objects from the server,
// its setup and encryption methods copied from the main store.
class CNxTargetSetSource : public CNxSetSource {
public:
  CNxTargetSetSource(const char *subject, CNxObjectStore *mainStore, const char *target, CNxSession *session);
  NxSet *Read(NxSet *definitions) override;
  int IsOpen() override { return 1; }
  int Write(NxSet *, NxSet *) override { return 0; }

private:
  const char *m_subject;
  CNxObjectStore *m_mainStore;
  CString m_target;
  CNxSession *m_session;
};

// A local set file in the text form. Opened by the constructor; a failed open
// is shown ("Unable to open file: %1") and leaves the source closed.
//
// Writing never touches the file in place: the set goes to a new file beside
// it, which is synced to disk, then the previous file is kept under the
// ".old" name and the new one renamed over it. Any failure leaves both the
// file and its ".old" as they were and is shown ("Error while saving set
// file: %1"). A new file is made owner-only (set files hold scrambled
// secrets and keys); a replaced one keeps its mode. While a CNxSetFileBatch
// is open the renames wait for the batch's Commit (common/nxsetfilebatch.h).
class CNxSetFileSource : public CNxSetSource {
public:
  // keepBackup: whether writing keeps the previous file under ".old";
  // quiet: a failed open shows nothing; ownerOnly: the written file is
  // owner-only even when the one it replaces was not (it holds keys in clear),
  // and so is the one it replaces when that is kept as the backup.
  CNxSetFileSource(const char *path, int forWriting, int keepBackup = 1, int quiet = 0, int ownerOnly = 0);
  ~CNxSetFileSource() override;
  NxSet *Read(NxSet *definitions) override;
  int IsOpen() override { return m_file != nullptr; }
  int Write(NxSet *set, NxSet *definitions) override;

  // The backup name: the file name's last extension replaced by ".old", or
  // ".old" added (a dot in a folder name is no extension).
  static CString BackupPath(const char *path);
  // Whether the file exists (a missing file is not an error for some readers).
  static int Exists(const char *path);
  // Why the file could not be opened or read, as the box said it but
  // without the file's name (for instance "line 12: ..." or "Permission
  // denied"); empty while nothing failed.
  const CString &GetFailure() const { return m_failure; }

private:
  CString m_path;
  CString m_failure;
  CString m_tempPath;  // the new file while writing
  std::unique_ptr<NxTemporaryNote> m_tempNote;  // the journal's note of it
  FILE *m_file = nullptr;
  int m_forWriting;
  int m_keepBackup;
  void ShowSaveError();
};

// The last local set file that could not be written (opened for writing,
// written, put on the disk or renamed into place): "PATH: reason", for a
// caller that tells the failure in its own words, with why; empty when
// none failed since NxClearSetFileWriteFailure. The boxes the writes show
// stay as they are.
void NxClearSetFileWriteFailure();
const std::string &NxSetFileWriteFailure();
void NxNoteSetFileWriteFailure(const char *path, int error);
