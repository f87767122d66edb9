// The Install On column of the bandwidth and compression rules: its cells
// hold interface targets (a gateway, one of its interfaces, a direction);
// an empty cell means All. Add opens the Add Interface dialog; a new target
// takes the place of the entries it covers and joins the opposite direction
// of its interface into one entry for both.
#pragma once

#include "platform/core/cstring.h"
#include "rules/rulecolumns.h"

class CAddInterfaceDlg;
class CInterfaceTargetObj;

class CInterfaceInstallOnColumn : public CObjectListColumn {
public:
  // filter: the query a network object passes to have its interfaces offered.
  CInterfaceInstallOnColumn(CNxRulesView *view, UINT headerId, int popupIndex, int width, int columnIndex,
                            int cellIndex, const char *filter, DWORD flags);

  CSize GetCellSize(CDC *dc, int row) override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;
  int OnAdd() override;
  // A target's Edit is its gateway's, as the store holds it: the gateway is
  // the object edited, so that its rename is followed as a rename made in
  // its manager is. None for the All target and a gateway the store lacks.
  CNxObject *EditedObject(CNxObject *item) override;

  // Removes (and deletes) every entry of the current cell that lies within target.
  void RemoveCovered(CInterfaceTargetObj *target);
  // A direction target whose opposite direction is in the current cell:
  // that entry goes and target becomes eitherbound.
  void MergeDirections(CInterfaceTargetObj *target);

  const CString &GetFilter() const { return m_filter; }

protected:
  // The dialog this column's view offers targets with: the compression
  // view's own form, the bandwidth form otherwise. New, for the caller.
  virtual CAddInterfaceDlg *NewAddDialog(CRuleCell *cell);

private:
  // How an entry is shown: the gateway's name and the interface's.
  static CString ItemText(CNxObject *object);

  CString m_filter;
};
