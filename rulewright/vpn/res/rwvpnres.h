// The resources of the encryption area's dialogs: the certificate text
// dialog and the CA certificate view.
#pragma once

enum : unsigned {
  IDD_CERTIFICATE_TEXT = 1470,
  IDD_CA_CERTIFICATE_VIEW = 1490,
  IDC_CERTIFICATE_TEXT = 337,
  IDC_CERTIFICATE_QUESTION = 397,
};

// Adds them unless a table already has them.
void RwAddVpnResources();
