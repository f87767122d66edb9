#include "common/nxsetsource.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "common/nxbaseobj.h"
#include "common/nxobjstore.h"
#include "common/nxsession.h"
#include "common/nxsetfilebatch.h"
#include "nxset/nxset.h"
#include "nxset/nxsetfile.h"
#include "nxset/nxsetio.h"
#include "nxu/safefile.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"

namespace {

std::string g_writeFailure;

enum { kMsgUnknownError = 9, kMsgCannotOpen = 10, kMsgReadError = 11, kMsgSaveError = 12 };

void ShowMessage(int index, const char *arg, UINT type) {
  CString text;
  AfxFormatString1(text, UINT(GetAppMessageId(index)), arg ? arg : "");
  AfxMessageBox(text, type);
}

// body.objects of a reply, one reference for the caller; the reply is released.
NxSet *TakeReplyObjects(NxSet *reply) {
  NxSet *body = reply ? reply->Find(NxAtom("body")) : nullptr;
  NxSet *objects = body ? body->Find(NxAtom("objects")) : nullptr;
  nxset_addref(objects);
  nxset_release(reply);
  return objects;
}

// Makes definitions the session's for the length of one request.
class ScopedDefinitions {
public:
  ScopedDefinitions(CNxSession *session, NxSet *definitions) : m_session(session) {
    m_previous = session->GetDefinitions();
    session->SetDefinitions(definitions);
  }
  ~ScopedDefinitions() { m_session->SetDefinitions(m_previous); }

private:
  CNxSession *m_session;
  NxSet *m_previous;
};

}  // namespace

// ------------------------------------------------------------ server

CNxServerSetSource::CNxServerSetSource(CNxSession *session, const char *subject, NxSet *body)
    : m_session(session), m_subject(subject), m_body(nxset_addref(body)) {}

CNxServerSetSource::~CNxServerSetSource() { nxset_release(m_body); }

NxSet *CNxServerSetSource::Read(NxSet *definitions) {
  if (!m_session) return nullptr;
  NxSet *reply = nullptr;
  int result;
  {
    ScopedDefinitions scope(m_session, definitions);
    result = m_session->SendCommand(m_subject, m_body, &reply, 0, 1, 0, 1);
  }
  m_refused = 0;
  m_refusalCode = 0;
  m_refusalText.Empty();
  if (result != 0) {
    // A reply came and said no (no reply at all was told by the session).
    if (reply) {
      m_refused = 1;
      if (result != NX_RESULT_UNKNOWN_ERROR && result != NX_RESULT_MISMATCH) m_refusalCode = result;
      NxSet *text = reply->Find(NxAtom("error-text"));
      if (text) m_refusalText = text->Name().Text();
    }
    nxset_release(reply);
    return nullptr;
  }
  NxSet *objects = TakeReplyObjects(reply);
  if (!objects) {
    // "ok" with nothing in it is no answer the caller can work with: a
    // server that does not serve this is said to, not taken for a success.
    m_refused = 1;
    m_refusalText = "its answer held no objects.";
  }
  return objects;
}

int CNxServerSetSource::IsOpen() { return m_session && m_session->m_hSocket != INVALID_SOCKET ? 1 : 0; }

int CNxServerSetSource::Write(NxSet *set, NxSet *definitions) {
  if (!m_session) return 0;
  if (!m_body) m_body = nxset_addref(new NxSet(NxAtom("body")));
  if (set) m_body->Set(NxAtom("objects"), set);
  ScopedDefinitions scope(m_session, definitions);
  return m_session->SendCommand(m_subject, m_body, nullptr, 1, 1, 0, 1) == 0 ? 1 : 0;
}

// ------------------------------------------------------------ target

CNxTargetSetSource::CNxTargetSetSource(const char *subject, CNxObjectStore *mainStore, const char *target,
                                       CNxSession *session)
    : m_subject(subject), m_mainStore(mainStore), m_target(target), m_session(session) {}

NxSet *CNxTargetSetSource::Read(NxSet *) {
  if (!m_subject) return nullptr;
  if (!strcmp(m_subject, "load-target-objects")) {
    if (!m_session) return nullptr;
    NxSet *body = nxset_addref(new NxSet(NxAtom("")));
    SetAttrString(body, "target", m_target);
    NxSet *reply = nullptr;
    int result = m_session->SendCommand(m_subject, body, &reply, 1, 1, 0, 1);
    nxset_release(body);
    if (result != 0) {
      nxset_release(reply);
      return nullptr;
    }
    return TakeReplyObjects(reply);
  }
  NxSet *source = nullptr;
  if (!strcmp(m_subject, "load-setup-objects")) source = m_mainStore ? m_mainStore->GetSetupSet() : nullptr;
  else if (!strcmp(m_subject, "load-encryption-methods"))
    source = m_mainStore ? m_mainStore->GetEncryptionMethods() : nullptr;
  return source ? nxset_addref(nxset_copy(source, -1)) : nullptr;
}

// ------------------------------------------------------------ file

CString CNxSetFileSource::BackupPath(const char *path) {
  CString p(path);
  int slash = p.ReverseFind('/');
  int dot = p.ReverseFind('.');
  if (dot > slash) return p.Left(dot) + ".old";
  return p + ".old";
}

int CNxSetFileSource::Exists(const char *path) {
  struct stat st;
  return path && stat(path, &st) == 0 ? 1 : 0;
}

CNxSetFileSource::CNxSetFileSource(const char *path, int forWriting, int keepBackup, int quiet, int ownerOnly)
    : m_path(path), m_forWriting(forWriting), m_keepBackup(keepBackup) {
  int openError = 0;
  int writeError = 0;  // why the temporary could not be made
  if (!forWriting) {
    // Regular files only, opened without blocking: a FIFO in a policy folder
    // must not hold the editor.
    m_file = nxfile_open_read(m_path, &openError);
  } else {
    // A save killed midway left its temporaries: this save of the folder
    // takes them away.
    int slash = m_path.ReverseFind('/');
    NxRemoveStaleSetTemporaries(slash < 0 ? CString(".") : slash == 0 ? CString("/") : m_path.Left(slash));
    // The new content goes to a file of its own beside the target, so that
    // the target stays whole until the new one is complete.
    CString pattern = m_path + ".XXXXXX";
    std::string buffer(pattern.GetString());
    int fd = mkstemp(buffer.data());
    if (fd < 0) writeError = nxfile_temporary_error(m_path, errno);
    if (fd >= 0) {
      struct stat st;
      // The previous file becomes the backup: holding the same secrets, it is
      // made the owner's alone as well.
      if (ownerOnly && keepBackup && stat(m_path, &st) == 0 && (st.st_mode & 077))
        chmod(m_path, st.st_mode & 07700);
      mode_t mode = !ownerOnly && stat(m_path, &st) == 0 ? (st.st_mode & 07777) : 0600;
      if (fchmod(fd, mode) != 0 || !(m_file = fdopen(fd, "w"))) {
        writeError = errno;
        close(fd);
        unlink(buffer.c_str());
      } else {
        m_tempPath = buffer.c_str();
        // Noted while it exists, so that a start after a kill finds it.
        m_tempNote = std::make_unique<NxTemporaryNote>(buffer);
      }
    }
  }
  if (!m_file) m_failure = openError ? nxfile_reason(openError).c_str() : "cannot be opened";
  if (!m_file && forWriting) NxNoteSetFileWriteFailure(m_path, writeError);
  if (!m_file && !quiet) {
    // A missing file is named alone; any other failure says why.
    CString what = m_path;
    if (openError && openError != ENOENT) what += CString(": ") + m_failure;
    ShowMessage(kMsgCannotOpen, what, MB_OK | MB_ICONWARNING);
  }
}

CNxSetFileSource::~CNxSetFileSource() {
  if (m_file) fclose(m_file);
  // A write that never happened leaves no stray file behind.
  if (!m_tempPath.IsEmpty()) unlink(m_tempPath);
}

NxSet *CNxSetFileSource::Read(NxSet *definitions) {
  if (!m_file || m_forWriting) return nullptr;
  std::string why;
  NxSet *set = nxset_read_stream(m_file, m_path, definitions, &why);
  if (!set) {
    // The reader's own message names the file and the line; the others
    // (empty, blanks only, a read error) get the file's name before them.
    CString reason = why.c_str();
    if (why.empty()) AfxLoadString(UINT(GetAppMessageId(kMsgUnknownError)), reason);
    if (why.rfind("\"", 0) != 0) {
      m_failure = reason;
      reason = m_path + ": " + reason;
    } else {
      // The reader's message starts with the quoted name and a comma.
      const std::string named = "\"" + std::string(m_path.GetString()) + "\", ";
      m_failure = why.rfind(named, 0) == 0 ? CString(why.c_str() + named.size()) : reason;
    }
    ShowMessage(kMsgReadError, reason, MB_OK | MB_ICONERROR);
    return nullptr;
  }
  return nxset_addref(set);
}

void CNxSetFileSource::ShowSaveError() { ShowMessage(kMsgSaveError, m_path, MB_OK | MB_ICONERROR); }

int CNxSetFileSource::Write(NxSet *set, NxSet *definitions) {
  if (!m_file || !m_forWriting) return 0;
  FILE *f = m_file;
  m_file = nullptr;
  // The first step's error says why (a full disk, most often).
  int error = 0;
  auto step = [&error](bool done) {
    if (!done && !error) error = errno ? errno : EIO;
    return done;
  };
  errno = 0;
  bool ok = step(nxset_write(f, set, definitions) >= 0);
  ok = step(fflush(f) == 0) && ok;
  CNxSetFileBatch *batch = CNxSetFileBatch::Current();
  // In a batch the disk writes the file while the next is made; the batch
  // waits for it before any rename. Alone, the file is synced here.
  int syncFd = ok && batch ? fcntl(fileno(f), F_DUPFD_CLOEXEC, 0) : -1;
  if (syncFd < 0) ok = ok && step(fsync(fileno(f)) == 0);
  ok = step(fclose(f) == 0) && ok;
  CString temp = m_tempPath;
  m_tempPath.Empty();
  if (ok && batch) {
    // Renamed with the batch's other files, once all are written.
    batch->Add(temp, m_path, m_keepBackup, syncFd, std::move(m_tempNote));
    return 1;
  }
  if (syncFd >= 0) close(syncFd);
  ok = ok && step(NxReplaceSetFile(temp, m_path, m_keepBackup));
  if (!ok) {
    NxNoteSetFileWriteFailure(m_path, error);
    unlink(temp);
    ShowSaveError();
    return 0;
  }
  return 1;
}

void NxClearSetFileWriteFailure() { g_writeFailure.clear(); }

const std::string &NxSetFileWriteFailure() { return g_writeFailure; }

void NxNoteSetFileWriteFailure(const char *path, int error)
{
  g_writeFailure = std::string(path ? path : "") + ": " + (error ? nxfile_reason(error) : "cannot be written");
}
