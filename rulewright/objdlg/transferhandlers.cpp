#include "objdlg/transferhandlers.h"

#include "common/nxfiletransfer.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "rules/requestoutcomes.h"
#include "rules/res/rwanswerres.h"
#include "rules/awaitedchanges.h"

#include <string>

namespace {
constexpr unsigned kCopyDone = 269;
}  // namespace

CTransferContinueHandler::CTransferContinueHandler(CNxSession *session, CTransferProgressDlg *dialog,
                                                   CNxFileTransfer *transfer)
    : CNxNotifyHandler(session, "operation-cont"), m_dialog(dialog), m_transfer(transfer)
{
}

CTransferContinueHandler::~CTransferContinueHandler() = default;

void CTransferContinueHandler::OnNotification(NxSet *notification)
{
  if (m_abort) {
    // The block this notice carries is not written, and the bar stays.
    if (m_dialog)
      m_dialog->Close();
    if (m_transfer)
      m_transfer->Abort();
    return;
  }
  if (m_dialog)
    m_dialog->Step(0);
  if (m_transfer)
    m_transfer->OnContinue(notification);
}

CTransferDoneHandler::CTransferDoneHandler(CNxSession *session, CTransferProgressDlg *dialog,
                                           CNxFileTransfer *transfer)
    : CNxNotifyHandler(session, "operation-done"), m_dialog(dialog), m_transfer(transfer)
{
}

CTransferDoneHandler::~CTransferDoneHandler() = default;

void CTransferDoneHandler::OnNotification(NxSet *notification)
{
  if (!m_transfer || !m_transfer->IsOpen())
    return;
  // A failure the server reports ends the window without its done state:
  // the caller then keeps nothing of the transfer.
  if (!m_transfer->OnDone(notification)) {
    if (m_dialog)
      m_dialog->Close();
    return;
  }
  if (!m_dialog)
    return;
  m_dialog->Step(1);
  m_dialog->SetTextId(kCopyDone);
  m_dialog->SetDone();
}

int RwRunFileTransfer(CWnd *parent, const char *fileType, const char *localPath, int direction, NxSet *info)
{
  CNxSession *session = GetSession();
  if (!session)
    return 0;
  auto *dialog = new CTransferProgressDlg(parent);
  auto *transfer = new CNxFileTransfer(fileType, localPath, direction, dialog, info);
  auto *done = new CTransferDoneHandler(session, dialog, transfer);
  auto *next = new CTransferContinueHandler(session, dialog, transfer);
  dialog->SetContinueHandler(next);
  // A block the server does not take is waited for as long as an answer.
  dialog->SetBlockTimeout(UINT(session->GetReplyTimeout()) * 1000u);
  int completed = 0;
  if (transfer->Start()) {
    dialog->DoModal();
    completed = dialog->IsDone();
    // The window gave up waiting after an Abort, or on a block never
    // taken: the server is told.
    if (transfer->IsOpen())
      transfer->Abort();
    if (!completed && dialog->IsUnanswered()) {
      const char *subject = direction == CNxFileTransfer::SEND ? "send-file-block" : "rcv-file-block";
      UINT word = RwOutcomeWord(subject, kSaysNotKnown,
                                direction == CNxFileTransfer::SEND ? IDS_FILE_SENT_NOT_KNOWN
                                                                   : IDS_FILE_FETCHED_NOT_KNOWN);
      if (word) {
        const std::string path = localPath ? localPath : "";
        const size_t slash = path.rfind('/');
        const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
        const std::string bytes = std::to_string(dialog->CopiedBytes()) + " of " + std::to_string(dialog->TotalBytes());
        RwTellNotKnown(RwAnswerText(word, file.c_str(), bytes.c_str()), MB_OK | MB_ICONWARNING);
      }
    }
  }
  delete next;
  delete done;
  delete transfer;
  delete dialog;
  return completed;
}
