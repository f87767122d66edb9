#include "auditra/logexport.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <functional>
#include <sys/stat.h>

#include "auditra/auditraapp.h"
#include "auditra/auditraview.h"
#include "auditra/closewatch.h"
#include "common/res/serveropres.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/takebackbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/filedlg.h"

namespace {

const char *Leaf(NxSet *set, const char *key)
{
  NxSet *v = set ? set->Find(NxAtom(key)) : nullptr;
  return v ? v->Name().Text() : nullptr;
}

bool IsTrue(const char *text) { return text && !strcmp(text, "true"); }

// A record number as the server writes it: decimal, not negative.
bool ParseNum(const char *text, int64_t &out)
{
  if (!text || !*text)
    return false;
  errno = 0;
  char *end = nullptr;
  long long v = strtoll(text, &end, 10);
  if (errno || *end || v < 0 || v == LLONG_MAX)
    return false;
  out = v;
  return true;
}

}  // namespace

BOOL CExportProgressDlg::OnInitDialog()
{
  CServerOperationDlg::OnInitDialog();
  // The first chunk was asked for before the window was there.
  if (m_waiting && m_hWnd)
    SetTimer(kSlowTimer, m_slowMs);
  return TRUE;
}

void CExportProgressDlg::ChunkAsked()
{
  m_waiting = true;
  if (m_hWnd)
    SetTimer(kSlowTimer, m_slowMs);
}

void CExportProgressDlg::ChunkAnswered()
{
  m_waiting = false;
  if (m_hWnd)
    KillTimer(kSlowTimer);
  TakeBackQuestion();
}

void CExportProgressDlg::OnTimer(UINT_PTR id)
{
  if (id != kSlowTimer) {
    CServerOperationDlg::OnTimer(id);
    return;
  }
  KillTimer(kSlowTimer);
  if (!m_waiting || m_asking || !m_hWnd)
    return;
  // The export's end (its last chunk, Abort, Exit, the close of the
  // connection) takes the question back while it stands.
  int answer = 0;
  if (!NxAskTakeBack(m_question, m_asking, 175, MB_YESNO | MB_ICONQUESTION, &answer))
    return;
  if (answer == IDYES && m_waiting && m_hWnd)
    EndDialog(IDCANCEL);
}

void CExportProgressDlg::TakeBackQuestion()
{
  NxTakeBackStanding(m_question, m_asking);
}

void CExportProgressDlg::Ended()
{
  m_waiting = false;
  TakeBackQuestion();
}

BOOL CExportProgressDlg::OnCommand(WPARAM wParam, LPARAM lParam)
{
  UINT id = LOWORD(wParam);
  if (id == IDC_OPERATION_BUTTON || id == IDCANCEL) {
    TakeBackQuestion();
    EndDialog(IDCANCEL);
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

CExportNotifyHandler::CExportNotifyHandler(CNxSession *session, CAuditraView *view, CExportProgressDlg *dialog)
    : CNxNotifyHandler(session, "auditra-export"), m_view(view), m_dialog(dialog)
{
}

CExportNotifyHandler::~CExportNotifyHandler() { Drop(); }

void CExportNotifyHandler::fileFailed(int error)
{
  m_fileFailed = true;
  if (!m_fileError)
    m_fileError = error;
}

bool CExportNotifyHandler::OpenFile()
{
  struct stat st;
  m_existed = stat(m_path.c_str(), &st) == 0;
  // A folder (or a device) at the name is no file the export could replace.
  if (m_existed && !S_ISREG(st.st_mode)) {
    m_fileError = NXFILE_NOT_REGULAR;
    return false;
  }
  // A new file gets the mode any file the person makes gets.
  const mode_t mask = umask(0);
  umask(mask);
  m_replace = std::make_unique<NxFileReplace>();
  if (int error = m_replace->Open(m_path.c_str(), 0666 & ~mask)) {
    m_fileError = error;
    m_replace.reset();
    return false;
  }
  m_file = m_replace->File();
  m_made = true;
  return true;
}

bool CExportNotifyHandler::Complete()
{
  if (!m_replace)
    return true;  // nothing came to write: nothing changes
  m_file = nullptr;
  const int error = m_replace->Commit();
  m_replace.reset();
  if (error)
    fileFailed(error);
  return error == 0;
}

void CExportNotifyHandler::CutShort(bool &kept)
{
  kept = false;
  if (!m_replace)
    return;
  if (m_existed) {
    Drop();
    return;
  }
  kept = Complete();
}

void CExportNotifyHandler::Drop()
{
  // Unrenamed, the temporary goes with its writer.
  m_file = nullptr;
  m_replace.reset();
}

void CExportNotifyHandler::End()
{
  m_done = true;
  errno = 0;
  if (m_file && fflush(m_file) != 0)
    fileFailed(errno ? errno : EIO);
  m_dialog->Ended();
  m_dialog->EndOperation();
}

void CExportNotifyHandler::Request(int64_t val)
{
  CNxSession *session = GetSession();
  if (!session) {
    m_failed = true;
    End();
    return;
  }
  NxSet *body = new NxSet(NxAtom("body"));
  nxset_addref(body);
  NxSet *go = new NxSet(NxAtom("goto"));
  go->Add(NxAtom("goto_type"), new NxSet(NxAtom("By-Records")));
  go->Add(NxAtom("val"), new NxSet(NxAtom(std::to_string(val).c_str())));
  body->Add(NxAtom("goto"), go);
  body->Add(NxAtom("number_of_records"), new NxSet(NxAtom(std::to_string(kChunk).c_str())));
  body->Add(NxAtom("send_the_goto_record"), new NxSet(NxAtom("true")));
  body->Add(NxAtom("reply_per_record"), new NxSet(NxAtom("false")));
  body->Add(NxAtom("order_of_records"), new NxSet(NxAtom("forward")));
  session->SendCommand("auditra-export", body, nullptr, 0, 0, 0, 1);
  nxset_release(body);
  m_dialog->ChunkAsked();
}

void CExportNotifyHandler::OnNotification(NxSet *set)
{
  if (m_done)
    return;  // a late answer of an export that has ended
  m_dialog->ChunkAnswered();
  if (!set) {
    // The connection ended: what was written is all there is.
    m_failed = true;
    CString text;
    AfxLoadString(259, text);
    m_errorText = text.GetString();
    End();
    return;
  }
  const char *status = Leaf(set, "status");
  if (status && !strcmp(status, "error")) {
    m_failed = true;
    const char *text = Leaf(set, "error-text");
    m_errorText = text ? text : "";
    End();
    return;
  }
  if (m_first) {
    m_first = false;
    if (!OpenFile()) {
      fileFailed(m_fileError);
      End();
      return;
    }
  }
  NxSet *body = set->Find(NxAtom("body"));
  int64_t results = 0;
  ParseNum(Leaf(body, "number_of_results"), results);
  bool eof = IsTrue(Leaf(body, "end-of-file"));
  bool wrote = false;
  errno = 0;
  if (body && !(results == 0 && eof)) {
    for (int i = 0; i < body->Count(); ++i) {
      NxSet *record = body->ValueAt(i);
      if (*body->KeyAt(i).Text() || !record || record->Count() == 0)
        continue;
      m_view->WriteRowText(m_file, record);
      const char *num = Leaf(record, "num");
      m_lastNum = num ? num : "";
      wrote = true;
    }
  }
  if (ferror(m_file)) {
    fileFailed(errno ? errno : EIO);
    End();
    return;
  }
  if (eof) {
    End();
    return;
  }
  // Without a record to go on from, the next request would ask for the same
  // chunk again for ever.
  int64_t last = 0;
  if (!wrote || !ParseNum(m_lastNum.c_str(), last)) {
    m_failed = true;
    End();
    return;
  }
  CString text;
  text.Format("Export: Record %lld ...", static_cast<long long>(last + 1));
  m_dialog->SetText(text);
  Request(last + 1);
}

void CLogExporter::Run()
{
  CNxSession *session = GetSession();
  if (!session || !m_view)
    return;
  // A chunk waits as long as a page of the log window does before the person is asked.
  CExportProgressDlg dialog(m_view, std::clamp(m_view->GetSendTimeout(), 1000u, 24u * 3600u * 1000u));
  CExportNotifyHandler handler(session, m_view, &dialog);
  CFileDialog files(FALSE, "txt", nullptr, OFN_OVERWRITEPROMPT | OFN_HIDEREADONLY | OFN_PATHMUSTEXIST,
                    "Text Files(*.txt)|*.txt||", m_view);
  files.m_ofn.lpstrTitle = "Export";
  bool closed = false;
  CAuditraCloseWatch closeWatch(session, m_view, [&] {
    closed = true;
    if (files.NxIsShowing())
      files.NxCancel();
    dialog.Ended();
  });
  if (files.DoModal() != IDOK || closed)
    return;
  CString path = files.GetPathName();
  handler.SetPath(path);
  handler.Request(0);
  dialog.SetText("Export: Start of Log File...");
  // The person may end the program while the export waits on the server;
  // the status bar says that it waits meanwhile.
  dialog.NxLetTheProgramEnd();
  m_view->SetExporting(true);
  dialog.DoModal();
  // A lost connection closes the main window, and the view with it, maybe
  // before the dialog's loop has unwound.
  if (AuditraApp() && AuditraApp()->m_pView == m_view)
    m_view->SetExporting(false);
  handler.Unregister();
  if (dialog.NxEndedForTheProgram() || NxMessageBoxesEnded()) {
    // Ended with the program (Exit, the close, an end signal): an export
    // cut short where the person left it is no file to keep, and a file it
    // was to replace stays as it was.
    handler.Drop();
    return;
  }
  // The file named, with why the system would not make or write it (a
  // folder at its name, a full disk): a file made is said not written, and
  // one whose folder refused its replacement beside it not replaced (it
  // could be opened well enough).
  auto unableToWrite = [&] {
    CString message;
    if (handler.FileMade())
      message = "Unable to write file: " + path;
    else if (handler.FileError() == NXFILE_FOLDER_NOT_WRITABLE)
      message = "Unable to replace file: " + path;
    else
      AfxFormatString1(message, 256, path);
    if (handler.FileError())
      message += ("\n" + nxfile_reason(handler.FileError())).c_str();
    AfxMessageBox(message, MB_OK | MB_ICONWARNING);
  };
  if (handler.OpenFailed()) {
    handler.Drop();
    unableToWrite();
    return;
  }
  if (handler.IsComplete()) {
    if (!handler.Complete())
      unableToWrite();
    return;
  }
  // Abort, or the server's error: an export cut short.
  bool kept = false;
  handler.CutShort(kept);
  if (handler.Failed()) {
    std::string message = kept ? "The export is incomplete: the file holds only the records written before the error."
                               : "The export is incomplete: the server stopped it with an error. " +
                                     std::string(path.GetString()) + " was left as it was.";
    if (!handler.ErrorText().empty())
      message += "\n" + handler.ErrorText();
    AfxMessageBox(message.c_str(), MB_OK | MB_ICONWARNING);
  }
}

void AuditraInstallExportResources() { NxAddServerOperationResources(); }
