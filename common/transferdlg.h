// The progress window of a file transfer: "Copying" over a progress bar and
// an Abort button. The transfer drives it: it sizes the bar when it starts,
// steps it on each block, and at the end shows "Copy Done" and turns Abort
// into Close. Abort does not stop anything at once: it asks the transfer to
// stop at its next block and gives the server 30 seconds to go along.
#pragma once

#include "common/nxfiletransfer.h"
#include "platform/qt/dialog.h"

constexpr UINT IDD_TRANSFER_PROGRESS = 320;
constexpr int IDC_TRANSFER_TEXT = 1106;
constexpr int IDC_TRANSFER_BAR = 1318;
constexpr int IDC_TRANSFER_BUTTON = 1319;

class CTransferProgressDlg : public CDialog, public CNxTransferProgress {
  DECLARE_DYNAMIC(CTransferProgressDlg)
public:
  enum { STATE_RUNNING = 0, STATE_DONE = 1 };

  // transfer (not owned) is the one whose abort request the Abort button sets.
  explicit CTransferProgressDlg(CNxFileTransfer *transfer, CWnd *parent = nullptr);

  BOOL OnInitDialog() override;
  void SetSizes(int total, int blockSize) override;
  void Step(int final) override;
  void SetTextId(UINT id) override;
  void SetDone() override;
  void Close() override;

  void OnAbort();
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void OnTimer(UINT_PTR id) override;

  int m_state = STATE_RUNNING;
  CNxFileTransfer *m_transfer;
  int m_blockCount = 0;
  int m_totalSize = 0;
  int m_blockSize = CNxFileTransfer::BLOCK_SIZE;
  UINT_PTR m_abortTimer = 0;
  static constexpr UINT kAbortTimeoutMs = 30000;

private:
  int m_position = 0;  // bytes shown, kept for the window made later
  CString m_text;
  bool m_closePending = false;

  void showPosition();
};
