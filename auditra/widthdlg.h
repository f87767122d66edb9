// The column width dialog: the width of one column as a number of pixels
// (0 to 5000), with a button that puts the default width back.
#pragma once

#include "platform/qt/dialog.h"

class CColumnWidthDlg : public CDialog {
public:
  CColumnWidthDlg(CWnd *parent = nullptr);

  CString m_width;         // in and out, decimal
  CString m_defaultWidth;  // decimal
  CString m_title;         // the column's long title

  static constexpr int kMaxWidth = 5000;

protected:
  BOOL OnInitDialog() override;
  void OnOK() override;
  afx_msg void OnDefault();
  DECLARE_MESSAGE_MAP()
};
