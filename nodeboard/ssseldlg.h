// The module-selection dialogs: which modules the view shows (Show/Hide
// Objects) and which take part in the automatic update, alone (dialog 163)
// or with the update's switch and interval (dialog 221).
#pragma once

#include "common/nxobjlist.h"
#include "platform/qt/dialog.h"

class CSsDoc;

class CSsSelectModulesDlg : public CDialog {
public:
  // mode 1: Show/Hide Objects, every module, checked when shown; mode 0:
  // Automatic Update, the shown modules, checked when updated.
  CSsSelectModulesDlg(CSsDoc *doc, int mode, CWnd *parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  // Fills the list again from the document's module list.
  void Refill();
  int Mode() const { return m_mode; }

  CNxObjCheckListbox m_list;

protected:
  CSsSelectModulesDlg(CSsDoc *doc, int mode, UINT templateId, CWnd *parent);
  void ApplyChecks();
  afx_msg void OnClear();
  afx_msg void OnAll();
  DECLARE_MESSAGE_MAP()

  CSsDoc *m_doc;
  int m_mode;
};

class CSsAutoUpdateDlg : public CSsSelectModulesDlg {
public:
  explicit CSsAutoUpdateDlg(CSsDoc *doc, CWnd *parent = nullptr);
  BOOL OnInitDialog() override;
  void OnOK() override;
  void DoDataExchange(CDataExchange *dx) override;

  int m_interval = 1;
  int m_enabled = 0;

protected:
  afx_msg void OnEnabledClicked();
  void EnableControls(int enabled);
  DECLARE_MESSAGE_MAP()
};
