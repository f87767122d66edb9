// The two notification handlers that pace one file transfer against its
// progress window while the window runs: "operation-cont" moves the bar and
// lets the transfer take its next step (or, once the user pressed Abort,
// ends the window and aborts the transfer), "operation-done" finishes the
// transfer and leaves the window in its done state. Neither owns the window
// or the transfer; all four live for one transfer.
#pragma once

#include "common/nxsession.h"
#include "common/transferdlg.h"

class CNxFileTransfer;
class CWnd;

class CTransferContinueHandler : public CNxNotifyHandler, public CNxTransferAbortLink {
public:
  CTransferContinueHandler(CNxSession *session, CTransferProgressDlg *dialog, CNxFileTransfer *transfer);
  ~CTransferContinueHandler() override;

  void OnNotification(NxSet *notification) override;
  // The progress window's Abort: the next block aborts instead of going on.
  void SetAbort() override { m_abort = 1; }
  int IsAborting() const { return m_abort; }

private:
  CTransferProgressDlg *m_dialog;
  CNxFileTransfer *m_transfer;
  int m_abort = 0;
};

class CTransferDoneHandler : public CNxNotifyHandler {
public:
  CTransferDoneHandler(CNxSession *session, CTransferProgressDlg *dialog, CNxFileTransfer *transfer);
  ~CTransferDoneHandler() override;

  void OnNotification(NxSet *notification) override;

private:
  CTransferProgressDlg *m_dialog;
  CNxFileTransfer *m_transfer;
};

// One transfer of a local file to (direction 1) or from (2) the server, as
// the URI resource's file page runs it: the window, the transfer and the two
// handlers, the window run while the transfer goes. info (not owned, may be
// null) goes with the init request. A transfer the window left unfinished
// (the abort's time-out) is aborted, so the server hears of it. 1 when the
// transfer completed (the window reached its done state), else 0.
int RwRunFileTransfer(CWnd *parent, const char *fileType, const char *localPath, int direction, NxSet *info);
