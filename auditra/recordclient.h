// The log record client: turns each navigation of the log view into one
// "move-and-get-records" request, keeps at most one request out and queues
// the rest, places the records of the answers into its one page of slots,
// aborts slow requests and polls online. In local mode it shows the records
// of a local file and sends nothing.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "platform/core/cstring.h"

class NxSet;
class NxTakeBackBox;
class CNxSession;
class CNxNotifyHandler;
class CWnd;

// One page slot: a record set shared by reference count (null: empty).
class CAuditraLogRecord {
public:
  CAuditraLogRecord() = default;
  ~CAuditraLogRecord();
  CAuditraLogRecord(const CAuditraLogRecord &) = delete;
  CAuditraLogRecord &operator=(const CAuditraLogRecord &) = delete;

  NxSet *Set() const { return m_set; }
  // Takes one reference on set (null empties the slot).
  void Assign(NxSet *set);
  void Clear() { Assign(nullptr); }
  bool IsEmpty() const { return !m_set; }
  // The text of the attribute named by name in lower case; null when absent.
  const char *GetField(const char *name) const;
  void Select();
  void Deselect();
  bool IsSelected() const;
  // The row colour's name from the colours set ("" for none).
  CString GetColor(NxSet *colors) const;
  // A whole-depth copy of other's set.
  void CopyDeep(const CAuditraLogRecord &other);
  void Swap(CAuditraLogRecord &other) { std::swap(m_set, other.m_set); }

private:
  NxSet *m_set = nullptr;
};

// What the client needs of its view.
class IAuditraRecordView {
public:
  virtual ~IAuditraRecordView() = default;
  virtual int RowsPerPage() = 0;          // -1 for an empty client area
  virtual NxSet *GetOptions() = 0;
  virtual NxSet *GetSelections() = 0;
  virtual bool IsActiveMode() = 0;        // the active-connections file is shown
  virtual void SetActiveMode(bool on) = 0;
  virtual bool IsOnline() = 0;
  virtual CString GetCurrentLogFile() = 0;
  virtual CString GetActiveLogFile() = 0;
  virtual void SetLogFiles(const char *current, const char *active) = 0;  // null leaves one alone
  // 0 busy, 1 idle, 2 opening the active-connections log, 3 the abort unanswered.
  virtual void ShowProgress(int state) = 0;
  virtual void UpdateVerticalScroll(int64_t size, int64_t first, int64_t last, bool atEnd) = 0;
  virtual void ScrollUpOneRow(int row) = 0;
  virtual void ScrollDownOneRow(int row) = 0;
  virtual void InvalidateFromRow(int row) = 0;
  virtual void Repaint() = 0;
  virtual void SetRecordsShown() = 0;
  virtual void StartTimer(int id, unsigned ms) = 0;
  virtual void StopTimer(int id) = 0;
  virtual void Quit() = 0;                // the program ends
  virtual void CloseMainWindow() = 0;     // the connection is lost
  virtual CWnd *Window() = 0;             // where update notices post their command
  virtual void ForgetClickedRecord() = 0;
  // The intruder's record of a "get_intruder" answer (the Block Intruder dialog's start).
  virtual void OnIntruderFound(NxSet *record) = 0;
  // A block request succeeded: online mode goes on.
  virtual void SwitchOnline() = 0;
  // The server refused to open a log file: the log shown stays.
  virtual void OnOpenRefused() = 0;
};

class CAuditraRecordClient {
public:
  static constexpr int kSlots = 300;

  explicit CAuditraRecordClient(IAuditraRecordView *view);
  ~CAuditraRecordClient();

  // Opens the log (or, without a session, loads the local record file).
  void Start(CNxSession *session);
  // Local mode: the local record file's records fill the page again (no
  // server fetches them), with the time-outs of the selection in hand.
  void ShowLocalRecords();

  void LinesForward() { Send("lines_forward"); }
  void LineBackward() { Send("line_backward"); }
  void PageForward() { Send("page_forward"); }
  void PageBackward() { Send("page_backward"); }
  void GotoTop() { Send("goto_top"); }
  void GotoBottom() { Send("goto_bottom"); }
  void GotoBottomOnline() { Send("goto_bottom_online"); }
  void ThumbPosition(int64_t position);
  void Size();
  void Refresh() { Send("refresh"); }
  // Finds find (its name is the find's kind) from the selected record on.
  void Search(NxSet *find);
  void GetIntruder(const char *connectionId);
  // Refused (string 136) while a block request runs.
  void BlockIntruder(NxSet *block);
  // Asks first (string 140); refused while a block request runs.
  void ClearBlockIntruder();
  void NewLogFile() { SendFileEvent("file_records_new"); }
  // Empties the log named (the one shown); the request names it.
  void PurgeLogFile(const char *name) { SendFileEvent("file_records_purge", name && *name ? name : nullptr); }
  void OpenLogFile(const char *name);
  void SaveLogFileAs(const char *name);
  // Reloads the object store now, or after the outstanding request.
  void TriggerReload();
  // A block request is out, or waits in the queue, and was not stopped.
  bool IsBlocking() const;
  // Whether "Slow response from server. Abort?" stands.
  bool IsAsking() const { return m_asking; }
  void SetSelection(bool withRecords);
  void SetOptions(bool withRecords);
  void Abort();
  void OnTimer(int id);
  void SetOnline(bool on);
  void ProcessDeferred();
  // Takes in the deferred answers from the program's loop, once no window
  // stands (common/latework.h).
  void TakeInLater();
  // Printing: fetches the page of rows records that starts at record
  // firstRecord (first page) or after the page printed last, waiting for it;
  // the screen's page is kept aside until EndPrint puts it back, or a move
  // in the log window does. False when the person gave the print up while
  // it waited, or stopped the page's request (its answer was discarded):
  // no page was fetched.
  bool PrintPage(bool firstPage, int64_t firstRecord, int rows);
  void EndPrint();
  // Whether the page holds a printed page (not the screen's).
  bool IsPrintedPageHeld() const { return m_printHeld; }
  // The screen's page back in the page, the printed one let go (a print
  // that needs it again fetches it again).
  void ReleasePrintedPage()
  {
    if (m_printHeld)
      PutScreenPageBack();
  }
  // One notification of the record or log-init subjects.
  void OnNotification(NxSet *notification);

  // The selection criteria the server applies: those of the last selection
  // it took (one it refused, in time or late, leaves the one before); null
  // until it took one. What the view draws as applied.
  NxSet *AppliedSelection() const { return m_appliedSelection; }

  const CAuditraLogRecord &GetRecord(int slot) const { return m_page[slot]; }
  // The record the log window shows in row slot: the screen's page, also
  // while a printed page is held in its place.
  const CAuditraLogRecord &GetShownRecord(int slot) const { return m_printHeld ? m_backup[slot] : m_page[slot]; }
  int FilledCount() const;
  int Capacity() const { return m_capacity; }
  bool IsBusy() const { return !m_outstanding.IsEmpty(); }
  bool IsEndOfFile() const { return m_endOfFile; }
  bool IsInterrupted() const { return m_setupPending || m_aborting; }
  // Whether the server left the abort of the outstanding request unanswered.
  bool IsAbortUnanswered() const { return m_abortUnanswered; }
  // The program ends: the server is asked to stop the outstanding request
  // ("abort-log"), and its answer, late or never, finds nobody; nothing
  // queued is sent and no time-out runs any more.
  void EndForExit();
  // How long an "abort-log" may go unanswered before the person is told
  // and the request is counted lost.
  static constexpr unsigned kAbortAnswerMs = 10000;
  // The view timers the client runs: the send time-out, the online poll
  // and the wait for the abort's answer.
  enum { kSendTimer = 1, kOnlineTimer = 2, kAbortTimer = 3 };
  int64_t FileSize() const { return m_fileSize; }
  size_t QueueLength() const { return m_queue.size(); }
  size_t DeferredCount() const { return m_deferred.size(); }
  bool IsInitialised() const { return m_initialised; }
  bool IsOnlineTimerRunning() const { return m_onlineTimer; }
  void ClearPage();
  void SelectSlot(int slot);
  // Clears the selected mark of the page row holding the record numbered num.
  void DeselectRecordNum(const char *num);
  // Sets how many rows the page holds without asking for records (printing
  // sets its printed page's rows so); at most kSlots, rows beyond it emptied.
  void SetPageCapacity(int rows);

  // The local record file's name, read from the current directory.
  static constexpr const char *kLocalFile = "auditra_recs.nxs";

private:
  struct Event {
    CString name;
    CString subEvent;
    NxSet *parameter = nullptr;  // one reference held
  };

  void Send(const char *event, const char *subEvent = nullptr, NxSet *parameter = nullptr);
  void SendFileEvent(const char *event, const char *name = nullptr);
  // A find whose first hit is already on the page selects it there.
  bool OnSearchOnPage(NxSet *body);
  void SendNow(const Event &event);
  NxSet *BuildBody(const Event &event);
  void ReplayQueue();
  void DropQueue();
  // What a stopped or given-up request takes with it: the moves queued
  // behind it. A reload after another administrator's change stays, to run
  // once the wait has ended.
  void DropQueuedMoves();
  void SetState(int state);
  void StartOnlineTimerIfDue();
  void StopOnlineTimer();
  void ReadTimeouts();
  void LoadLocalFile();
  void OnFileReply(NxSet *n, NxSet *body, const CString &status);
  void OnRecordsReply(NxSet *n, NxSet *body, const CString &status);
  void OnEmptyReply(const CString &event);
  // The page starts again from the beginning of the log file (a new file,
  // or the same one emptied under the page).
  void StartFileAnew();
  // The log ends before the records the page shows (or remembers): someone
  // purged it, or saved it and started it anew, since they were read.
  bool PageBeyondFileEnd() const;
  // The abort's answer did not come in time: the person is told, and the
  // request is counted lost.
  void OnAbortUnanswered();
  // The outstanding request is given up: no answer is waited for, and one
  // that comes later is dropped.
  void LoseOutstanding();
  // Whether n answers a request counted lost.
  bool IsLostAnswer(NxSet *n);
  bool QueueHoldsOpen() const;
  // The window goes back to the log it shows, and the server opens it again.
  void ShowLogAgain();
  // The view's scroll bar from the page's first and last records.
  void UpdateScrollFromPage();
  void SizeNow(bool fromQueue);
  // Runs the queue's socket and timer messages (and the deferred answers)
  // until no request is outstanding; false when the person gave it up.
  bool WaitIdle();
  // The screen's page back from aside: the printed one is let go.
  void PutScreenPageBack();
  // "Slow response from server. Abort?" asked about the outstanding request.
  void AskAboutSlowResponse();
  // What the standing question asks about has ended (its answer came, it
  // was stopped, the connection closed, the client goes): the box closes
  // unanswered.
  void TakeBackQuestion();
  // The outstanding request's answer has come whole: a selection it
  // carried is the one the server applies from now on, unless refused.
  void NoteSelectionAnswered(bool refused);
  // The user event of the outstanding request ("" for none).
  CString OutstandingEvent() const;

  // Page operations.
  void RememberSlot0();
  // Clears the page as given up with its request, keeping its last record.
  void GiveUpPage();
  void ShiftUp(int count);
  void ShiftDown(int count);
  bool Append(NxSet *record);
  void PutAt(int slot, NxSet *record);
  const char *LastNum() const;

  IAuditraRecordView *m_view;
  CNxSession *m_session = nullptr;
  CAuditraLogRecord m_page[kSlots];
  int m_capacity = kSlots;
  CAuditraLogRecord m_before;
  // The last record of a page given up with its request (stopped, or its
  // stop left unanswered), while the page stays empty: Page Down goes on
  // from it.
  CString m_givenUpLast;
  int64_t m_fileSize = -1;
  bool m_endOfFile = false;
  CString m_outstanding;
  NxSet *m_lastBody = nullptr;
  NxSet *m_appliedSelection = nullptr;  // one reference held
  int m_notificationCount = 0;
  std::deque<Event> m_queue;
  // The sequence numbers of the requests counted lost whose last answer
  // has not come (the newest few).
  std::vector<CString> m_lost;
  static constexpr size_t kLostKept = 16;
  std::deque<NxSet *> m_deferred;
  bool m_initialised = false;
  bool m_setupPending = true;
  bool m_aborting = false;
  bool m_abortUnanswered = false;
  bool m_asking = false;
  // The standing question's box, on the stack of the code that asked it.
  NxTakeBackBox *m_question = nullptr;
  // False once the client is gone: code that ran a box (whose loop may
  // close the window, and the client with it) looks before it goes on.
  std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
  int m_state = 1;
  bool m_onlineTimer = false;
  unsigned m_sendTimeout = 120000;
  unsigned m_onlineTimeout = 5000;
  int m_filledBefore = 0;
  // The screen's page while printing.
  bool m_printSync = false;
  bool m_printHeld = false;  // the page is a printed one, the screen's aside
  bool m_printDiscarded = false;  // the printed page's answer came after an abort
  CAuditraLogRecord m_backup[kSlots];
  CAuditraLogRecord m_backupBefore;
  CString m_backupGivenUpLast;
  int m_backupCapacity = 0;
  bool m_backupEndOfFile = false;
  std::unique_ptr<CNxNotifyHandler> m_handlers[4];
};
