// The public-key matching criteria of an IKE gateway: which of its own signed
// certificates an internal gateway presents, or by which CA and fields an
// external gateway's certificate is matched.
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class CNxObjectCategory;
class NxSet;

class CPublicKeyMatchDlg : public CDialog {
public:
  CPublicKeyMatchDlg(NxSet *set, CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

private:
  NxSet *m_set;
  CNxObjCombobox m_cas;
  CWritePermissionPolicy m_policy;
};

class CCertificateMatchDlg : public CDialog {
public:
  CCertificateMatchDlg(NxSet *set, CNxObjectCategory *certificates, CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

private:
  NxSet *m_set;
  CNxObjectCategory *m_certificates;
  CWritePermissionPolicy m_policy;
};
