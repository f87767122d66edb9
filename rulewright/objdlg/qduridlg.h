// The property dialog of a URI resource for traffic control: its name,
// URI path, comment and colour, edited straight in the set it is given
// (the editor hands it a deep copy and keeps it only after OK).
#pragma once

#include "common/nxcolor.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class NxSet;

class CQDUriDlg : public CDialog {
public:
  CQDUriDlg(NxSet *set, CWnd *parent);

  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  CWritePermissionPolicy m_policy;
  CNxColorCombobox m_colorCombo;
  NxSet *m_set;  // not owned
};
