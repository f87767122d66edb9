#include "common/transferdlg.h"

#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/progressctrl.h"

IMPLEMENT_DYNAMIC(CTransferProgressDlg, CDialog)

CTransferProgressDlg::CTransferProgressDlg(CWnd *parent) : CDialog(IDD_TRANSFER_PROGRESS, parent) {}

BOOL CTransferProgressDlg::OnInitDialog() {
  CDialog::OnInitDialog();
  if (!m_text.IsEmpty())
    SetDlgItemText(IDC_TRANSFER_TEXT, m_text);
  showPosition();
  if (m_state == STATE_DONE)
    SetDone();
  // The transfer ended (or was stopped) before the window appeared.
  if (m_closePending)
    EndDialog(IDOK);
  else if (m_state == STATE_RUNNING)
    waitForBlock();
  return TRUE;
}

namespace {
constexpr UINT_PTR kAbortTimerId = 1;
constexpr UINT_PTR kBlockTimerId = 2;
}  // namespace

void CTransferProgressDlg::waitForBlock() {
  stopBlockWait();
  if (m_blockTimeoutMs && m_hWnd && !m_abortTimer)
    m_blockTimer = SetTimer(kBlockTimerId, m_blockTimeoutMs);
}

void CTransferProgressDlg::stopBlockWait() {
  if (m_blockTimer && m_hWnd)
    KillTimer(m_blockTimer);
  m_blockTimer = 0;
}

void CTransferProgressDlg::SetSizes(int total, int blockSize) {
  m_totalSize = total > 0 ? total : 0;
  m_blockSize = blockSize > 0 ? blockSize : CNxFileTransfer::BLOCK_SIZE;
  m_blockCount = 0;
  m_position = 0;
  showPosition();
}

void CTransferProgressDlg::Step(int final) {
  if (final) {
    m_position = m_totalSize;
  } else {
    ++m_blockCount;
    // A file larger than the server announced must not run the bar past its end.
    long long bytes = (long long)m_blockSize * m_blockCount;
    m_position = bytes < m_totalSize ? int(bytes) : m_totalSize;
    // The server took a block: the next one's wait begins.
    if (m_state == STATE_RUNNING)
      waitForBlock();
  }
  showPosition();
}

void CTransferProgressDlg::showPosition() {
  if (!m_hWnd)
    return;
  CWnd *bar = GetDlgItem(IDC_TRANSFER_BAR);
  if (!bar)
    return;
  // The bar counts in 16 bits: large files are shown in thousandths.
  int scale = m_totalSize > 10000 ? m_totalSize / 1000 : 1;
  bar->SendMessage(PBM_SETRANGE, 0, MAKELPARAM(0, WORD(m_totalSize / scale)));
  bar->SendMessage(PBM_SETPOS, WPARAM(m_position / scale), 0);
}

void CTransferProgressDlg::SetTextId(UINT id) {
  AfxLoadString(id, m_text);
  if (m_hWnd)
    SetDlgItemText(IDC_TRANSFER_TEXT, m_text);
}

void CTransferProgressDlg::SetDone() {
  m_state = STATE_DONE;
  stopBlockWait();
  // The server did answer: an abort's time-out has nothing left to report.
  if (m_abortTimer && m_hWnd) {
    KillTimer(m_abortTimer);
    m_abortTimer = 0;
  }
  if (!m_hWnd)
    return;
  CString close;
  AfxLoadString(501, close);
  if (CWnd *button = GetDlgItem(IDC_TRANSFER_BUTTON)) {
    button->SetWindowText(close);
    button->EnableWindow(TRUE);
  }
}

void CTransferProgressDlg::Close() {
  stopBlockWait();
  if (m_abortTimer) {
    KillTimer(m_abortTimer);
    m_abortTimer = 0;
  }
  if (!m_hWnd) {
    m_closePending = true;
    return;
  }
  EndDialog(IDOK);
}

void CTransferProgressDlg::OnAbort() {
  if (m_state == STATE_DONE) {
    EndDialog(IDOK);
    return;
  }
  if (m_state != STATE_RUNNING || m_abortTimer)
    return;
  if (CWnd *button = GetDlgItem(IDC_TRANSFER_BUTTON))
    button->EnableWindow(FALSE);
  // The abort's own wait takes over.
  stopBlockWait();
  m_abortTimer = SetTimer(kAbortTimerId, kAbortTimeoutMs);
  if (m_continueHandler)
    m_continueHandler->SetAbort();
}

BOOL CTransferProgressDlg::OnCommand(WPARAM wParam, LPARAM lParam) {
  if (LOWORD(wParam) == IDC_TRANSFER_BUTTON) {
    OnAbort();
    return TRUE;
  }
  return CDialog::OnCommand(wParam, lParam);
}

void CTransferProgressDlg::OnTimer(UINT_PTR id) {
  if (id == kBlockTimerId) {
    // The server took no block in time: the transfer stops here, and its
    // caller says what was copied.
    stopBlockWait();
    if (m_state != STATE_RUNNING || m_abortTimer)
      return;
    m_unanswered = true;
    EndDialog(IDCANCEL);
    return;
  }
  // The server never answered after the abort request.
  KillTimer(m_abortTimer);
  m_abortTimer = 0;
  AfxMessageBox(259, MB_OK | MB_ICONEXCLAMATION);
  EndDialog(IDOK);
}
