#include "common/nxfiletransfer.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "common/nxsession.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "nxu/safefile.h"

namespace {

const char *attrText(NxSet *set, const char *key) {
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

void addLeaf(NxSet *set, const char *key, const char *value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value)));
}

// Whether the rest of the file holds a NUL byte; the file is read back to
// where it was.
bool holdsNul(FILE *f) {
  char buf[8192];
  bool found = false;
  for (size_t n; !found && (n = fread(buf, 1, sizeof buf, f)) > 0;)
    found = memchr(buf, 0, n) != nullptr;
  rewind(f);
  return found;
}

long fileLength(FILE *f) {
  if (fseek(f, 0, SEEK_END) != 0)
    return 0;
  long n = ftell(f);
  rewind(f);
  return n < 0 ? 0 : n;
}

}  // namespace

int CNxFileTransfer::sendBlock(const char *subject, NxSet *body) {
  CNxSession *session = GetSession();
  if (!session)
    return NX_RESULT_NO_REPLY;
  // A block wants no answer; the server answers one it refuses, and the
  // window must not stand on a "Copying" that never goes on.
  session->FollowLateReply(this, [this](NxSet *reply) { onBlockAnswer(reply); });
  return session->SendCommand(subject, body, nullptr, 0, 0, 0, 1);
}

void CNxFileTransfer::onBlockAnswer(NxSet *reply) {
  CNxSession *session = GetSession();
  if (!m_open || !session || !reply || session->CheckReplyStatus(reply, 0) == 0)
    return;
  // Nothing of the file is kept, the server is told the transfer is over,
  // and its reason is the one said.
  const char *subject = attrText(reply, "subject");
  const char *reason = attrText(reply, "error-text");
  std::string said = subject ? subject : "";
  std::string why = reason ? reason : "";
  m_refused = 1;
  Abort();
  session->TellRefusal(said.c_str(), why.c_str());
  if (m_progress)
    m_progress->Refused();
}

CNxFileTransfer::CNxFileTransfer(const char *fileType, const char *localPath, int direction,
                                 CNxTransferProgress *progress, NxSet *info)
    : m_fileType(fileType ? fileType : ""), m_localPath(localPath ? localPath : ""), m_direction(direction),
      m_info(info), m_progress(progress) {
  m_block[0] = '\0';
}

CNxFileTransfer::~CNxFileTransfer() {
  closeFile(false);
  if (CNxSession *session = GetSession())
    session->ForgetLateReplies(this);
}

void CNxFileTransfer::closeFile(bool keepReceived) {
  if (m_file) {
    bool written = fclose(m_file) == 0;
    m_file = nullptr;
    if (m_direction == RECEIVE && !m_tempPath.empty()) {
      if (!keepReceived || !written || rename(m_tempPath.c_str(), m_localPath.c_str()) != 0)
        unlink(m_tempPath.c_str());
    }
  }
  m_tempPath.clear();
  m_open = 0;
}

int CNxFileTransfer::Start() {
  if (m_open)
    return 0;
  if (m_direction == SEND) {
    m_file = nxfile_open_read(m_localPath.c_str(), nullptr);
    if (!m_file) {
      AfxMessageBox(115, MB_ICONWARNING);
      return 0;
    }
    if (holdsNul(m_file)) {
      // Blocks travel as text: such a file would arrive cut short.
      fclose(m_file);
      m_file = nullptr;
      AfxMessageBox(("The file " + m_localPath + " is not a text file: it holds a NUL byte.").c_str(),
                    MB_ICONWARNING);
      return 0;
    }
  } else {
    std::string temp = m_localPath + ".XXXXXX";
    int fd = mkstemp(temp.data());
    // The received file takes the place of the target: it keeps an existing
    // target's mode; a new one is the owner's alone, as mkstemp made it.
    struct stat st;
    if (fd >= 0 && stat(m_localPath.c_str(), &st) == 0 && fchmod(fd, st.st_mode & 07777) != 0) {
      close(fd);
      unlink(temp.c_str());
      fd = -1;
    }
    m_file = fd >= 0 ? fdopen(fd, "wb") : nullptr;
    if (!m_file) {
      if (fd >= 0) {
        close(fd);
        unlink(temp.c_str());
      }
      AfxMessageBox(267, MB_ICONWARNING);
      return 0;
    }
    m_tempPath = temp;
  }
  m_open = 1;
  CNxSession *session = GetSession();
  NxSet *body = new NxSet(NxAtom("body"));
  addLeaf(body, "file_type", m_fileType.c_str());
  if (m_info)
    body->Add(NxAtom("info"), nxset_copy(m_info, 0));
  NxSet *reply = nullptr;
  int rc = session ? session->SendCommand(m_direction == SEND ? "send-file-init" : "rcv-file-init", body, &reply, 1,
                                          1, 0, 1)
                   : NX_RESULT_NO_REPLY;
  nxset_release(body);
  if (rc != 0) {
    if (reply)
      nxset_release(reply);
    closeFile(false);
    return 0;
  }
  long total = 0;
  if (m_direction == SEND) {
    total = fileLength(m_file);
  } else {
    const char *size = attrText(reply ? reply->Find(NxAtom("body")) : nullptr, "file_size");
    // Only for the progress: a size that does not read as a count shows none.
    char *end = nullptr;
    long n = size ? strtol(size, &end, 10) : 0;
    total = size && end != size && n > 0 && n <= 0x7fffffffL ? n : 0;
  }
  if (m_progress)
    m_progress->SetSizes(int(total), BLOCK_SIZE);
  if (reply)
    nxset_release(reply);
  if (m_direction == SEND)
    SendNextBlock();
  else
    WriteBlock(1, nullptr, 1);
  return 1;
}

int CNxFileTransfer::SendNextBlock() {
  size_t n = m_file ? fread(m_block, 1, BLOCK_SIZE, m_file) : 0;
  m_block[n] = '\0';
  NxSet *body = new NxSet(NxAtom("body"));
  addLeaf(body, "last_block", n < size_t(BLOCK_SIZE) ? "yes" : "no");
  addLeaf(body, "the_block", m_block);
  int rc = sendBlock("send-file-block", body);
  nxset_release(body);
  return rc;
}

void CNxFileTransfer::WriteBlock(int skipWrite, const char *text, int requestNext) {
  if (!skipWrite && m_file && text)
    fwrite(text, 1, strlen(text), m_file);
  if (requestNext) {
    NxSet *body = new NxSet(NxAtom("body"));
    addLeaf(body, "last_block", "no");
    sendBlock("rcv-file-block", body);
    nxset_release(body);
  }
}

void CNxFileTransfer::OnContinue(NxSet *notification) {
  if (!m_open)
    return;
  if (m_direction == SEND)
    SendNextBlock();
  else
    WriteBlock(0, attrText(notification ? notification->Find(NxAtom("body")) : nullptr, "the_block"), 1);
}

int CNxFileTransfer::OnDone(NxSet *notification) {
  if (!m_open)
    return 0;
  NxSet *body = notification ? notification->Find(NxAtom("body")) : nullptr;
  const char *ok = attrText(body, "operation-ok");
  if (ok && strcmp(ok, "true") != 0) {
    // The server did not take the file, or could not give it: nothing of it is kept.
    closeFile(false);
    const char *error = attrText(body, "error");
    AfxMessageBox(error && *error ? error : "The file transfer failed.", MB_OK | MB_ICONERROR);
    return 0;
  }
  if (m_direction == RECEIVE)
    WriteBlock(0, attrText(body, "the_block"), 0);
  closeFile(true);
  return 1;
}

void CNxFileTransfer::Abort() {
  closeFile(false);
  if (CNxSession *session = GetSession()) {
    // What a block's answer would say no longer matters.
    session->ForgetLateReplies(this);
    session->SendCommand("abort-file", nullptr, nullptr, 0, 0, 0, 1);
  }
}
