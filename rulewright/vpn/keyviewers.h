// The two key viewers of the encryption pages: the certificate authority's
// public key, asked of the management server once and then kept on the
// object, and an object's Diffie-Hellman public value. Both show nothing
// without a connection.
#pragma once

#include "platform/qt/dialog.h"

class NxSet;

enum : UINT {
  IDD_CERT_AUTHORITY_KEY = 256,
  IDC_CA_KEY_ID = 1203,
  IDC_CA_KEY_DATE = 1204,
  IDC_CA_KEY_EXPONENT = 1205,
  IDC_CA_KEY_MODULUS = 1206,

  IDD_DH_PUBLIC_KEY = 257,
  IDC_DH_KEY_ID = 1208,
  IDC_DH_KEY_NAME = 1209,
  IDC_DH_KEY_PUBLIC = 1210,
};

// The attribute that keeps the certificate authority's key on its object. A
// local attribute: the set writers leave keys beginning with '_' out, so it
// never reaches the objects file or the server.
extern const char kRwCertAuthorityKeyAttr[];

class CCertAuthorityKeyDlg : public CDialog {
public:
  // object: the certificate authority's set, kept by the caller; the key
  // fetched is kept on it.
  CCertAuthorityKeyDlg(NxSet *object, CWnd *parent = nullptr);
  void DoDataExchange(CDataExchange *dx) override;

private:
  // The key kept on the object, else the server's answer (then kept);
  // null when there is none.
  NxSet *Key();

  NxSet *m_object;
};

class CDhPublicKeyDlg : public CDialog {
public:
  // object: a copy of the object's set, released by the caller afterwards.
  CDhPublicKeyDlg(NxSet *object, CWnd *parent = nullptr);
  void DoDataExchange(CDataExchange *dx) override;

private:
  NxSet *m_object;
};

// Templates 256 and 257.
void RwAddKeyViewerResources();
