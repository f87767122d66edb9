// Add Interface: the interface targets an Install On cell of interface
// targets can take: All, each gateway the column's filter accepts, its
// interfaces under active bandwidth control and their active directions.
// Targets the cell already holds are not offered again.
#pragma once

#include <vector>

#include "common/nxwriteperm.h"
#include "platform/core/cstring.h"
#include "platform/qt/dialog.h"
#include "platform/qt/listctrl.h"

class CNxObject;
class CRuleCell;
class CInterfaceTargetObj;

// The dialog's list: owner-drawn rows indented by the kind of target.
class CInterfaceTargetList : public CListCtrl {
public:
  void DrawItem(LPDRAWITEMSTRUCT dis) override;
};

class CAddInterfaceDlg : public CDialog {
public:
  CAddInterfaceDlg(CRuleCell *cell, const char *filter, int offerAll, CWnd *parent);
  ~CAddInterfaceDlg() override;

  BOOL OnInitDialog() override;
  void OnOK() override;

  // Lists gateway's targets; how many of its interfaces were listed.
  virtual int AddObjectInterfaces(CNxObject *gateway);
  // Whether the cell holds a target equal to target.
  int IsInCell(CInterfaceTargetObj *target);
  // After OK: a copy of the chosen target for the caller, or null.
  CInterfaceTargetObj *TakeChosen();

  // The text of the one row a list without targets shows.
  static const char *const kNoInterfaceText;

  // The form of the dialog the compression view uses; the compression
  // rule base installs it at start-up (null: the bandwidth form).
  using Factory = CAddInterfaceDlg *(*)(CRuleCell *cell, const char *filter, int offerAll, CWnd *parent);
  static void SetCompressionForm(Factory factory);
  static Factory GetCompressionForm();

protected:
  // The row builder over the interface settings whose prefix says which
  // directions are active ("qd" bandwidth, "slc" compression); the labels
  // show the bandwidth rates either way.
  int AddInterfacesActiveBy(CNxObject *gateway, const char *prefix);
  // Lists target with text at row (appended when row is past the end); the
  // dialog owns the target from now on.
  void AddRow(int row, const char *text, CInterfaceTargetObj *target);

  CInterfaceTargetList m_list;

private:
  void DeleteTargets();

  CRuleCell *m_cell;
  CString m_filter;
  int m_offerAll;
  std::vector<CInterfaceTargetObj *> m_targets;
  CInterfaceTargetObj *m_chosen = nullptr;
  CWritePermissionPolicy m_policy{0x400, 0};
};
