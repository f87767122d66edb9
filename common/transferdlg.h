// The progress window of a file transfer: "Copying" over a progress bar and
// an Abort button. The transfer sizes the bar when it starts; the handlers of
// the server's notifications step it on each block, and at the end show
// "Copy Done" and turn Abort into Close. Abort does not stop anything at once:
// it tells the handler that paces the transfer to stop at the next block and
// gives the server 30 seconds to go along.
#pragma once

#include "common/nxfiletransfer.h"
#include "platform/qt/dialog.h"

// What the Abort button tells: the handler that takes the transfer's next step.
class CNxTransferAbortLink {
public:
  virtual ~CNxTransferAbortLink() = default;
  virtual void SetAbort() = 0;
};

constexpr UINT IDD_TRANSFER_PROGRESS = 320;
constexpr int IDC_TRANSFER_TEXT = 1106;
constexpr int IDC_TRANSFER_BAR = 1318;
constexpr int IDC_TRANSFER_BUTTON = 1319;

class CTransferProgressDlg : public CDialog, public CNxTransferProgress {
  DECLARE_DYNAMIC(CTransferProgressDlg)
public:
  enum { STATE_RUNNING = 0, STATE_DONE = 1 };

  explicit CTransferProgressDlg(CWnd *parent = nullptr);

  // The handler (not owned) whose abort flag the Abort button sets; set
  // before the window runs.
  void SetContinueHandler(CNxTransferAbortLink *handler) { m_continueHandler = handler; }

  BOOL OnInitDialog() override;
  void SetSizes(int total, int blockSize) override;
  // One more block went (final: all of it).
  void Step(int final);
  void SetTextId(UINT id);
  // The transfer is over: Abort becomes Close and the done state is kept for
  // the caller, who reads it once the window has ended.
  void SetDone();
  // Stops the abort time-out and ends the window.
  void Close();
  // A refused block ends the transfer: the window goes as at its end.
  void Refused() override { Close(); }
  int IsDone() const { return m_state == STATE_DONE; }
  // How long the window waits for the server to take each block, from its
  // start and from each step (the session's reply time-out; 0: no end).
  // When none comes in time, the window ends by itself, not done.
  void SetBlockTimeout(UINT ms) { m_blockTimeoutMs = ms; }
  bool IsUnanswered() const { return m_unanswered; }
  // The bytes the server had taken when the window ended, of the total.
  int CopiedBytes() const { return m_position; }
  int TotalBytes() const { return m_totalSize; }

  void OnAbort();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

  int m_state = STATE_RUNNING;
  CNxTransferAbortLink *m_continueHandler = nullptr;
  int m_blockCount = 0;
  int m_totalSize = 0;
  int m_blockSize = CNxFileTransfer::BLOCK_SIZE;
  UINT_PTR m_abortTimer = 0;
  static constexpr UINT kAbortTimeoutMs = 30000;

private:
  int m_position = 0;  // bytes shown, kept for the window made later
  UINT m_blockTimeoutMs = 0;
  UINT_PTR m_blockTimer = 0;
  bool m_unanswered = false;
  void waitForBlock();
  void stopBlockWait();
  CString m_text;
  bool m_closePending = false;

  void showPosition();
};
