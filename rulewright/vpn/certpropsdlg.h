// The certificate properties dialog of a host's certificate: its nickname,
// the CA server that issues it, and the PKI operations the management server
// runs for it (generating keys and a certificate or a request, viewing the
// certificate, importing the issued one from a file). It edits a copy of the
// certificate's entry; OK hands the copy back.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/core/cstring.h"
#include "platform/qt/dialog.h"

class CNxObjectCategory;
class CNxObject;
class NxSet;

class CCertificatePropertiesDlg : public CDialog {
public:
  CCertificatePropertiesDlg(NxSet *certificate, NxSet *host, CNxObjectCategory *certificates,
                            CNxObjectCategory *cas, CNxObjectCategory *tabCertificates, CWnd *parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  void OnCaChanged();
  // Kind 2: this certificate replaces another signed one of a CA of the same
  // name (61834). False when the administrator refuses.
  bool ResolveSignedConflict();
  void OnGenerate();
  void OnView();
  void OnGet();

  // The kinds of CA: -1 none yet, 0 Tunvara CM, 1 Dorazor, 2 Zentra PKI.
  int GetKind() const { return m_kind; }

  NxSet *m_certificate;
  NxSet *m_host;

private:
  CNxObject *SelectedCa();
  void EnableViewAndGet(bool on);
  void Show(int id, bool on);

  CNxObjectCategory *m_certificates;
  CNxObjectCategory *m_cas;
  CNxObjectCategory *m_tabCertificates;
  CNxObjCombobox m_caCombo;
  CWritePermissionPolicy m_policy;
  CString m_loadedName;
  int m_kind = -1;
  int m_caIndex = -1;  // the CA chosen before the current change
  bool m_generating = false;
  bool m_filled = false;

  DECLARE_MESSAGE_MAP()
};

// The certificate editor (CNxCertificates::EditCertificate): the dialog on a
// copy of the certificate; registered at start-up.
void RwRegisterCertificateEditor();
