// The export of the current log, as the server selects it, into a local
// text file: one line per record, asked for in chunks while a progress
// dialog with an Abort button runs.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "nxu/safefile.h"

#include "common/nxsession.h"
#include "common/serveroperationdlg.h"

class CAuditraView;
class NxTakeBackBox;

// The progress dialog: Abort ends it at once and asks the server for nothing.
// A chunk the server leaves unanswered for the send time-out asks "Slow
// response from server. Abort?", as a page of the log window does: Yes ends
// the export as Abort does, No waits on without asking again for the chunk.
class CExportProgressDlg : public CServerOperationDlg {
public:
  static constexpr UINT_PTR kSlowTimer = 2;
  CExportProgressDlg(CWnd *parent, unsigned slowMs)
      : CServerOperationDlg("Export", parent, ""), m_slowMs(slowMs)
  {
  }
  BOOL OnInitDialog() override;
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;
  // A chunk was asked for: its time-out starts.
  void ChunkAsked();
  // The chunk's answer came: the question about it, when it stands, goes.
  void ChunkAnswered();
  // The export ended: no chunk waits, and the question about one, when it
  // stands, is answered by that.
  void Ended();

private:
  void TakeBackQuestion();
  unsigned m_slowMs;
  NxTakeBackBox *m_question = nullptr;  // the standing question, on its asker's stack
  bool m_waiting = false;  // a chunk is asked for and not answered
  bool m_asking = false;   // the question is open
};

class CExportNotifyHandler : public CNxNotifyHandler {
public:
  static constexpr int kChunk = 20;

  CExportNotifyHandler(CNxSession *session, CAuditraView *view, CExportProgressDlg *dialog);
  ~CExportNotifyHandler() override;
  void OnNotification(NxSet *set) override;

  // Sends the request for the records from val on.
  void Request(int64_t val);
  void SetPath(const char *path) { m_path = path; }
  // How the export ended: the file failed (could not be made, or a write to
  // it failed), and whether it had been made.
  bool OpenFailed() const { return m_fileFailed; }
  bool FileMade() const { return m_made; }
  // Why the file could not be written (errno, or NXFILE_NOT_REGULAR); 0 when unknown.
  int FileError() const { return m_fileError; }
  bool Failed() const { return m_failed; }
  const std::string &ErrorText() const { return m_errorText; }
  // The export is written beside the chosen file and takes its place only
  // when whole. Complete: the export takes the file's place (false when it
  // could not). Cut short: the records written so far become the file when
  // there was none, else the person's file stays as it was and they go;
  // kept says which. Dropped: nothing of the export stays.
  bool Complete();
  void CutShort(bool &kept);
  void Drop();
  bool IsComplete() const { return m_done && !m_failed && !m_fileFailed; }

private:
  void End();
  // The file the records go to, beside the chosen one; false when it
  // cannot be made.
  bool OpenFile();
  void fileFailed(int error);

  CAuditraView *m_view;
  CExportProgressDlg *m_dialog;
  std::string m_path;
  std::unique_ptr<NxFileReplace> m_replace;
  bool m_existed = false;  // the chosen file was there before the export
  bool m_made = false;     // the temporary the records go to was made
  FILE *m_file = nullptr;
  bool m_first = true;
  bool m_done = false;
  std::string m_lastNum;  // the num of the last record written
  bool m_fileFailed = false;
  int m_fileError = 0;
  bool m_failed = false;
  std::string m_errorText;
};

class CLogExporter {
public:
  explicit CLogExporter(CAuditraView *view) : m_view(view) {}
  // The Export command: asks for the file, exports, and reports a file that
  // could not be written or an export the server cut short.
  void Run();

private:
  CAuditraView *m_view;
};

// Template 224 for the progress dialog.
void AuditraInstallExportResources();
