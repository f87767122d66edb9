// The IKE shared secrets of a gateway with its peers. The secrets live on the
// management server only: the dialog asks it for each pair's secret and
// queues what the administrator sets or removes as copies of the peers in
// the gateway's IKE scheme's pending list, sent when the gateway's sheet is
// accepted. A secret is typed into a password field, never shown, and goes
// into no message and no log; the rows' texts are wiped when the dialog goes.
#pragma once

#include <vector>

#include "common/nxwriteperm.h"
#include "nxset/NxAtom.h"
#include "platform/qt/dialog.h"

class CObList;
class CListCtrl;
class NxSet;

class CSharedSecretDlg : public CDialog {
public:
  CSharedSecretDlg(NxSet *gateway, CWnd *parent, CObList *pending);
  ~CSharedSecretDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;
  // Cancel also drops what was queued since the dialog opened.
  void OnCancel() override;

  void OnEdit();
  void OnSet();
  void OnRemove();
  void OnItemChanged(NMHDR *header, LRESULT *result);
  void OnDoubleClick(NMHDR *header, LRESULT *result);

private:
  CListCtrl *List();
  void ShowEditor(bool show);
  void Wipe();

  NxSet *m_gateway;
  CObList *m_pending;
  // Per row: the secret as the server or this session gave it (an atom held,
  // never a copy of its text), the empty atom for none.
  std::vector<NxAtom> m_secrets;
  int m_selected = -1;
  bool m_editPending = false;
  CWritePermissionPolicy m_policy;
  // As the dialog found them, for Cancel.
  int m_pendingAtStart = 0;
  NxSet *m_sharedAtStart = nullptr;
  NxSet *m_secretsAtStart = nullptr;

  DECLARE_MESSAGE_MAP()
};
