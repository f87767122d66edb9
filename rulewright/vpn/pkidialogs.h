// The PKI requests of a host's certificate: the certificate's element in
// every request, the two generation dialogs (keys and a certificate from a
// Dorazor or Tunvara CM authority; keys and a certificate request for a
// Zentra PKI one) and what their results write into the certificate.
//
// The authorization code of the Dorazor dialog is a secret: it goes into the
// request body only, never into a set, a message or the log.
#pragma once

#include "platform/core/cstring.h"
#include "platform/qt/dialog.h"

class NxSet;

// The certificate as requests carry it: a whole-tree copy of the entry,
// unnamed, with `#name` referring to the host and `certname` its nickname.
// One reference for the caller.
NxSet *RwPkiObjectElement(NxSet *certificate, NxSet *host);
// A body {object: the element} (one reference).
NxSet *RwPkiRequestBody(NxSet *certificate, NxSet *host);

// What a successful "dorazor-pki-gen-key" writes into the certificate (and
// the host's `isakmp.dn` when the host matches its peers by this certificate).
void RwApplyDorazorResult(NxSet *certificate, NxSet *host, NxSet *result);
// What a successful "gen-pki-cert-req" writes into the certificate.
void RwApplyCertRequestResult(NxSet *certificate, NxSet *result);

class CDorazorKeyGenDlg : public CDialog {
public:
  CDorazorKeyGenDlg(NxSet *certificate, NxSet *host, CWnd *parent);
  ~CDorazorKeyGenDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // Shows the reference number and the code unless Refresh is checked.
  void UpdateMode();
  void RunGeneration(NxSet *body);

  NxSet *m_certificate;
  NxSet *m_host;

protected:
  DECLARE_MESSAGE_MAP()
};

class CCertRequestDlg : public CDialog {
public:
  CCertRequestDlg(NxSet *certificate, NxSet *host, CWnd *parent);
  void DoDataExchange(CDataExchange *dx) override;
  void RunGeneration(NxSet *body);

  NxSet *m_certificate;
  NxSet *m_host;
};
