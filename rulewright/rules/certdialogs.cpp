/*
 * Forwards each certificate request to the table installed last, and answers IDCANCEL when there
 * is no table or its entry is null, so that callers take a missing dialog as not accepted.
 */
#include "rules/certdialogs.h"

#include "platform/core/msgbox.h"

namespace {
const RwCertificateDialogs *g_dialogs = nullptr;
}

void RwSetCertificateDialogs(const RwCertificateDialogs *dialogs) { g_dialogs = dialogs; }

int RwShowCertificateText(NxSet *owner, const char *text, int viewOnly, const char *caption, CWnd *parent)
{
  return g_dialogs && g_dialogs->showText ? g_dialogs->showText(owner, text, viewOnly, caption, parent)
                                          : IDCANCEL;
}

int RwAcceptCaCertificate(const char *text, CWnd *parent)
{
  return g_dialogs && g_dialogs->acceptCaCertificate ? g_dialogs->acceptCaCertificate(text, parent)
                                                     : IDCANCEL;
}
