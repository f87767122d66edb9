/*
 * Copies a text file to or from the server as a set with one empty-key entry per line. Upload
 * reads the file into such a set and sends it in one request, whose result code decides the
 * outcome. Download sends its request, waits in the operation dialog for the result, and writes
 * the entries to a temporary file that then replaces the local one. Both return 1 on success and 0
 * on failure, and some failures show no message.
 */
#include "common/serversetfile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "common/nxsession.h"
#include "common/serveroperationdlg.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "nxu/safefile.h"

namespace {

void addLeaf(NxSet *set, const char *key, const char *value) {
  set->Add(NxAtom(key), new NxSet(NxAtom(value)));
}

// The body both requests share: file_name, an empty set named with the
// server file's name, and the format flag.
NxSet *requestBody(const CString *serverName, const char *formatKey, int setFormat) {
  NxSet *body = new NxSet(NxAtom("body"));
  body->Add(NxAtom("file_name"), new NxSet(NxAtom(serverName ? serverName->GetString() : "")));
  addLeaf(body, formatKey, setFormat ? "true" : "false");
  return body;
}

}  // namespace

CServerSetFile::CServerSetFile(const CString *localPath, const CString *serverName)
    : m_localPath(localPath), m_serverName(serverName) {}

int CServerSetFile::Upload(int saveInSetFormat) {
  FILE *f = m_localPath ? nxfile_open_read(m_localPath->GetString(), nullptr) : nullptr;
  if (!f) {
    AfxMessageBox(115, MB_ICONWARNING);
    return 0;
  }
  NxSet *lines = new NxSet();
  char *line = nullptr;
  size_t capacity = 0;
  bool text = true;
  for (ssize_t n; (n = getline(&line, &capacity, f)) >= 0;) {
    size_t length = size_t(n);
    if (memchr(line, 0, length)) {
      text = false;  // a line would travel cut at its NUL
      break;
    }
    // Takes off one line feed, then one carriage return: "ab\r\n" shrinks from 4 to 2 characters,
    // and a last line without a line feed stays whole.
    if (length && line[length - 1] == '\n')
      --length;
    if (length && line[length - 1] == '\r')
      --length;
    line[length] = '\0';
    lines->Add(NxAtom(""), new NxSet(NxAtom(line)));
  }
  free(line);
  fclose(f);
  // An empty file fails silently, while one with a NUL also gets the warning; a file of one blank
  // line counts as one entry.
  if (!text || lines->Count() == 0) {
    nxset_release(lines);
    if (!text)
      AfxMessageBox(115, MB_ICONWARNING);
    return 0;
  }
  CNxSession *session = GetSession();
  NxSet *body = requestBody(m_serverName, "save_in_set_format", saveInSetFormat);
  // From here lines belongs to body, and releasing body covers both.
  body->Add(NxAtom(""), lines);
  int rc = session ? session->SendCommand("store-set-in-file", body, nullptr, 1, 1, 0, 1) : NX_RESULT_NO_REPLY;
  nxset_release(body);
  return rc == 0 ? 1 : 0;
}

int CServerSetFile::Download(int readFromSetFormat) {
  CNxSession *session = GetSession();
  if (!session || !m_localPath)
    return 0;
  CServerOperationDlg dialog(5583, nullptr, "abort-command");
  // Both handlers are declared after the dialog and so destroyed before it, which keeps their
  // pointers to it valid.
  COperationResultHandler done(session, &dialog,
                               COperationResultHandler::END_ON_SUCCESS | COperationResultHandler::KEEP_RESULT);
  COperationAbortHandler aborted(session, &dialog);
  NxSet *body = requestBody(m_serverName, "read_from_set_format", readFromSetFormat);
  int rc = session->SendCommand("load-set-from-file", body, nullptr, 1, 1, 0, 1);
  nxset_release(body);
  // Even a missing reply ends here, without the wait that RunServerOperation would still run.
  if (rc != 0)
    return 0;
  dialog.DoModal();
  NxSet *result = done.TakeResult();
  int elements = 0;
  for (int i = 0; result && i < result->Count(); ++i)
    elements += result->KeyAt(i).IsEmpty() ? 1 : 0;
  if (dialog.m_state != CServerOperationDlg::STATE_DONE || done.m_error || elements == 0) {
    if (result)
      nxset_release(result);
    return 0;
  }
  // Made beside the target, so that rename stays within one file system and swaps the file in one
  // step.
  std::string temp = std::string(m_localPath->GetString()) + ".XXXXXX";
  int fd = mkstemp(temp.data());
  // An existing file keeps its mode; a new one is the owner's alone, as
  // mkstemp made it.
  struct stat st;
  if (fd >= 0 && stat(m_localPath->GetString(), &st) == 0 && fchmod(fd, st.st_mode & 07777) != 0) {
    close(fd);
    unlink(temp.c_str());
    fd = -1;
  }
  FILE *f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  bool ok = f != nullptr;
  bool first = true;
  for (int i = 0; ok && i < result->Count(); ++i) {
    if (!result->KeyAt(i).IsEmpty())
      continue;
    // Line feeds go between entries, not after the last: "a" and "b" give "a\nb".
    if (!first)
      ok = fputc('\n', f) != EOF;
    first = false;
    const char *name = result->ValueAt(i)->Name().Text();
    ok = ok && fputs(name, f) != EOF;
  }
  nxset_release(result);
  // fclose runs even after a failed write, and its own result counts, since buffered data may fail
  // only then.
  if (f)
    ok = fclose(f) == 0 && ok;
  else if (fd >= 0)
    close(fd);
  if (ok)
    ok = rename(temp.c_str(), m_localPath->GetString()) == 0;
  // fd is closed by now, but its value still tells whether a temporary file was made and must be
  // removed.
  if (!ok) {
    if (fd >= 0)
      unlink(temp.c_str());
    AfxMessageBox(115, MB_ICONWARNING);
    return 0;
  }
  return 1;
}
