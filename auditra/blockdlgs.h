// The block-intruder dialogs of Active mode. The Block Intruder dialog edits
// a connection record of the active-connections log (scope, timeout, hours,
// module) and asks the server to block it, or, when another connection ID
// was typed, asks for that connection's record instead. The By Connection ID
// dialog only asks for a record. The last confirmed blocking choices are
// remembered for the rest of the run and preset the next dialog.
#pragma once

#include "platform/qt/dialog.h"

class CAuditraRecordClient;
class NxSet;

class CBlockIntruderDlg : public CDialog {
public:
  // record: the working record, edited in place (not owned).
  CBlockIntruderDlg(NxSet *record, CAuditraRecordClient *client, CWnd *parent = nullptr);

  int m_connectionId = 0;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;
  afx_msg void OnChoiceClicked();
  DECLARE_MESSAGE_MAP()

private:
  // Edit 1066 only while "For" is selected; it takes the focus then.
  void UpdateHoursEdit();

  NxSet *m_record;
  CAuditraRecordClient *m_client;
};

class CBlockByConnectionIdDlg : public CDialog {
public:
  explicit CBlockByConnectionIdDlg(CAuditraRecordClient *client, CWnd *parent = nullptr);

  int m_connectionId = 0;

protected:
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnOK() override;

private:
  CAuditraRecordClient *m_client;
};

// The remembered blocking choices (scope, timeout, num_hours, force); null
// before the first Block Intruder dialog of the run.
NxSet *AuditraBlockSettings();
// Forgets them (at program end).
void AuditraReleaseBlockSettings();
// The dialogs' templates.
void AuditraInstallBlockResources();
