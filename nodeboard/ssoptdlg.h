// The Options dialog: for each of the six state transitions of a module's
// firewall, the action the management server runs, shown by its label.
#pragma once

#include "platform/qt/dialog.h"
#include "platform/qt/gdi.h"

// A combo box of the action choice table bound to an action setting: the
// stored value shows as its label, a value no row knows as itself.
void DDX_ActionCombo(CDataExchange *dx, int comboId, CString &setting);

class CSsOptionsDlg : public CDialog {
public:
  explicit CSsOptionsDlg(CWnd *parent = nullptr);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;

  // In the order: disconnected to installed, disconnected to not installed,
  // installed to disconnected, installed to not installed, not installed to
  // disconnected, not installed to installed.
  CString m_actions[6];
  static const int kCombos[6];

private:
  CBitmap m_arrow;
};
