// The certificate dialogs of the encryption area (vpn/), for the areas that
// may not include it: the area installs them at start-up
// (RwRegisterCertificateDialogs); without them nothing is shown.
#pragma once

#include "platform/core/basetypes.h"

class CWnd;
class NxSet;

struct RwCertificateDialogs {
  // A certificate or text shown read-only (caption: the window title when
  // not empty). viewOnly clear: asks whether to accept it; IDOK accepts.
  int (*showText)(NxSet *owner, const char *text, int viewOnly, const char *caption, CWnd *parent);
  // A CA certificate to accept or reject; IDOK accepts.
  int (*acceptCaCertificate)(const char *text, CWnd *parent);
};

// The caller keeps the table (null: none).
void RwSetCertificateDialogs(const RwCertificateDialogs *dialogs);
// IDCANCEL when none are installed.
int RwShowCertificateText(NxSet *owner, const char *text, int viewOnly, const char *caption, CWnd *parent);
int RwAcceptCaCertificate(const char *text, CWnd *parent);
