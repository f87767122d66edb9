// The IKE page of a host's IKE sheet: the phase-1 encryption and hash
// methods, the authentication methods (pre-shared secrets, public-key
// signatures, hybrid mode), aggressive mode and subnet key exchange.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxprop.h"
#include "common/nxwriteperm.h"

class CObList;
class CNxObjectCategory;

class CNxEncHostISAKMPDlg : public CNxPropertyPage {
  DECLARE_DYNCREATE(CNxEncHostISAKMPDlg)
public:
  CNxEncHostISAKMPDlg();
  // pending: the IKE scheme's queued secret changes; certificates: the
  // host's Certificates tab category.
  CNxEncHostISAKMPDlg(CObList *pending, CNxObjectCategory *certificates);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // The sheet's Cancel: the secret changes queued since the page opened go.
  void OnReset() override;

  void UpdateButtons();
  void OnPreSharedClicked();
  void OnSignaturesClicked();
  void OnEditSecrets();
  // The matching criteria: an internal gateway's presented certificate, an
  // external one's CA and fields.
  void OnConfigure();

private:
  bool Checked(int id) const;
  bool HasSignedCertificate() const;

  CObList *m_pending = nullptr;
  CNxObjectCategory *m_certificates = nullptr;
  CNxObjSelectListbox m_methods{1};
  CWritePermissionPolicy m_policy;
  int m_pendingAtStart = 0;
  bool m_ready = false;

  DECLARE_MESSAGE_MAP()
};
