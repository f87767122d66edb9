// The columns of the compression rule grid: source, destination, service,
// the action (Compress or Don't Compress), the interfaces it is enforced on
// and the time.
#pragma once

#include "bandwidth/ifinstallcolumn.h"
#include "platform/core/cstring.h"
#include "rules/rulecolumns.h"

class CBitmap;
class CCMRulesView;

// Source and destination: Add picks a host, network, domain or gateway.
class CCMNetObjColumn : public CObjectListColumn {
public:
  using CObjectListColumn::CObjectListColumn;
  int OnAdd() override;
};

class CCMServiceColumn : public CServiceClipColumn {
public:
  using CServiceClipColumn::CServiceClipColumn;
};

// The compress flag as a picture and its text. A right click offers
// Compress, Don't Compress and Edit Properties; a double click edits the
// properties.
class CCMActionColumn : public CRuleColumn {
public:
  CCMActionColumn(CCMRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags, int cellIndex);
  ~CCMActionColumn() override;
  void OnLButtonDblClk(UINT flags, CPoint point, int row, CPoint inCell) override;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  CSize GetCellSize(CDC *dc, int row) override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;

private:
  CCMRulesView *m_cmView;
  CBitmap *m_compress = nullptr;
  CBitmap *m_dontCompress = nullptr;
};

class CCMInstallOnColumn : public CInterfaceInstallOnColumn {
public:
  using CInterfaceInstallOnColumn::CInterfaceInstallOnColumn;
};

class CCMTimeColumn : public CTimeColumn {
public:
  using CTimeColumn::CTimeColumn;
};

// The gateways whose interfaces the Install On column offers.
extern const char *const kCMInstallOnFilter;
// The objects Source and Destination take.
extern const char *const kCMNetObjFilter;
