// Select Target: a network object for an Install On cell that the column's
// query accepts (directly or through a member of a group), or "All".
#pragma once

#include "common/nxobjlist.h"
#include "common/nxwriteperm.h"
#include "platform/qt/dialog.h"

class CRuleCell;
class CNxObject;

enum : UINT { IDD_SELECT_TARGET = 243, IDC_SELECT_TARGET_LIST = 1163 };

class CSelectTargetDlg : public CDialog {
public:
  CSelectTargetDlg(CRuleCell *cell, const char *query, int offerAll, CWnd *parent);
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // The chosen object after OK (null without a selection).
  CNxObject *GetResult() const { return m_result; }
  void OnListDoubleClick();

private:
  CRuleCell *m_cell;
  CString m_query;
  int m_offerAll;
  CNxObject *m_result = nullptr;
  CNxObjListbox m_list;
  CWritePermissionPolicy m_policy{128, 0};

  DECLARE_MESSAGE_MAP()
};
