// Two small certificate dialogs: CCertificateTextDlg shows any certificate or
// text read-only and, unless it is view-only, asks whether to accept it;
// CCACertificateViewDlg shows a CA certificate whose acceptance means trusting
// everything the CA issues, and asks.
#pragma once

#include "platform/core/cstring.h"
#include "platform/qt/dialog.h"
#include "platform/qt/gdi.h"

class NxSet;

class CCertificateTextDlg : public CDialog {
public:
  // owner: a set the dialog keeps a reference on while it lives (may be null).
  CCertificateTextDlg(NxSet *owner, const char *text, int viewOnly, CWnd *parent);
  ~CCertificateTextDlg() override;
  void SetCaption(const char *text) { m_caption = text ? text : ""; }
  BOOL OnInitDialog() override;

  NxSet *m_owner;
  CString m_text;
  int m_viewOnly;
  CString m_caption;
  CFont m_boldFont;
};

class CCACertificateViewDlg : public CDialog {
public:
  CCACertificateViewDlg(const char *text, CWnd *parent);
  BOOL OnInitDialog() override;

  CString m_text;
  CFont m_boldFont;
};

// Installs the dialogs for the other areas (rules/certdialogs.h) and adds
// their templates; start-up.
void RwRegisterCertificateDialogs();
