// The transfer progress window: its bar follows the blocks in thousandths of
// large files, Abort tells the pacing handler to stop and waits for the
// server, and the end turns Abort into Close.
#include <gtest/gtest.h>

#include <string>

#include "common/nxfiletransfer.h"
#include "common/res/serveropres.h"
#include "common/transferdlg.h"
#include "platform/core/clock.h"
#include "platform/core/msgbox.h"
#include "platform/core/msgqueue.h"
#include "platform/core/strtable.h"
#include "platform/qt/progressctrl.h"
#include "platform/qt/qtqueue.h"
#include "pumpingmodal.h"

namespace {

class TransferWindow : public ::testing::Test {
protected:
  NxScopedManualClock clock;
  NxScriptedMessageBoxes boxes;
  // What the window tells on Abort.
  struct Link : CNxTransferAbortLink {
    int abort = 0;
    void SetAbort() override { ++abort; }
  } link;

  void SetUp() override {
    static const NxStringResource strings[] = {{259, "No response from server!"}};
    NxAddStringTable(strings, 1);
    NxAddServerOperationResources();
    boxes.onUnscripted = [](const std::string &problem) { ADD_FAILURE() << problem; };
    NxQtEnsureApplication();
    NxResetQueue();
  }
  void TearDown() override { NxResetQueue(); }

  static CProgressCtrl *Bar(CWnd *w) { return dynamic_cast<CProgressCtrl *>(w->GetDlgItem(IDC_TRANSFER_BAR)); }
  static std::string Text(CWnd *w, int id) {
    CString t;
    w->GetDlgItemText(id, t);
    return t.GetString();
  }
};

TEST_F(TransferWindow, TheBarCountsBlocksAndLargeFilesInThousandths) {
  struct Case {
    int total, steps, upper, pos, finalPos;
  } cases[] = {
      {3000, 2, 3000, 2048, 3000},       // small: bytes as they are
      {10000, 3, 10000, 3072, 10000},    // the largest total shown unscaled
      {10001, 3, 1000, 307, 1000},       // the smallest scaled one: scale 10
      {50000, 2, 1000, 40, 1000},        // scale 50: 2048 / 50
      {1500, 3, 1500, 1500, 1500},       // a longer file than announced stays at the end
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.total);
    CTransferProgressDlg dlg;
    dlg.SetContinueHandler(&link);
    dlg.SetSizes(c.total, 1024);  // before the window exists, as the transfer does
    int lower = -1, upper = -1, pos = -1, finalPos = -1;
    PumpingModal modal;
    modal.onShow = [&](CWnd *w) {
      for (int i = 0; i < c.steps; ++i) dlg.Step(0);
      Bar(w)->GetRange(lower, upper);
      pos = Bar(w)->GetPos();
      dlg.Step(1);
      finalPos = Bar(w)->GetPos();
      dlg.Close();
    };
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(0, lower);
    EXPECT_EQ(c.upper, upper);
    EXPECT_EQ(c.pos, pos);
    EXPECT_EQ(c.finalPos, finalPos);
  }
}

TEST_F(TransferWindow, AbortTellsThePacingHandlerAndGivesTheServerThirtySeconds) {
  CTransferProgressDlg dlg;
  dlg.SetContinueHandler(&link);
  dlg.SetSizes(5000, 1024);
  bool enabled = true;
  PumpingModal modal;
  modal.onShow = [&](CWnd *w) {
    EXPECT_EQ("&Abort", Text(w, IDC_TRANSFER_BUTTON));
    EXPECT_EQ("Copying", Text(w, IDC_TRANSFER_TEXT));
    dlg.OnAbort();
    enabled = w->GetDlgItem(IDC_TRANSFER_BUTTON)->IsWindowEnabled();
    dlg.OnAbort();  // a second press while waiting changes nothing
    clock.Advance(29999);
    while (NxPumpMessage(NX_MSG_ALL)) {}
    EXPECT_FALSE(dlg.IsEnded());
    clock.Advance(1);
  };
  boxes.Answer(IDOK);
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ(1, link.abort);
  EXPECT_FALSE(enabled);
  ASSERT_EQ(1u, boxes.Shown().size());
  EXPECT_NE(std::string::npos, boxes.Shown()[0].text.find("No response from server!"));
  EXPECT_EQ(0u, dlg.m_abortTimer);
}

TEST_F(TransferWindow, DoneTurnsAbortIntoCloseAndAnEarlyEndClosesAtOnce) {
  CTransferProgressDlg dlg;
  dlg.SetContinueHandler(&link);
  std::string text, button;
  PumpingModal modal;
  modal.onShow = [&](CWnd *w) {
    dlg.SetTextId(269);
    dlg.SetDone();
    text = Text(w, IDC_TRANSFER_TEXT);
    button = Text(w, IDC_TRANSFER_BUTTON);
    dlg.OnAbort();  // now Close
  };
  EXPECT_EQ(IDOK, dlg.DoModal());
  EXPECT_EQ("Copy Done", text);
  EXPECT_EQ("&Close", button);
  EXPECT_EQ(0, link.abort);

  // The end arriving after an Abort: the server did answer, so its time-out
  // reports nothing and the window waits for Close.
  CTransferProgressDlg late;
  late.SetContinueHandler(&link);
  bool endedByTimeOut = true;
  PumpingModal lateModal;
  lateModal.onShow = [&](CWnd *) {
    late.OnAbort();
    late.SetDone();
    clock.Advance(30000);
    while (NxPumpMessage(NX_MSG_ALL)) {}
    endedByTimeOut = late.IsEnded();
    late.OnAbort();
  };
  EXPECT_EQ(IDOK, late.DoModal());
  EXPECT_FALSE(endedByTimeOut);
  EXPECT_TRUE(late.IsDone());
  EXPECT_EQ(1, link.abort);

  // The transfer was stopped before the window could show: it ends as it starts.
  CTransferProgressDlg early;
  early.Close();
  PumpingModal plain;
  EXPECT_EQ(IDOK, early.DoModal());
}

}  // namespace
