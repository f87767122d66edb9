// The columns of the bandwidth rule grid: the rule's name, its objects, its
// action values (one line per value set), track, interface targets, time.
#pragma once

#include <vector>

#include "bandwidth/ifinstallcolumn.h"
#include "platform/core/cstring.h"
#include "rules/rulecolumns.h"

class CQDRule;
class CQDRulesView;

// The name; a disabled rule is crossed out in red, a rule that ends the
// matching (terminal) is named in red. A double click renames.
class CQDNameColumn : public CRuleColumn {
public:
  CQDNameColumn(CQDRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags);
  CSize GetCellSize(CDC *dc, int row) override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;
  void OnLButtonDblClk(UINT flags, CPoint point, int row, CPoint inCell) override;
  // The rule popup, with the bandwidth write bit only.
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;

private:
  CQDRulesView *m_qdView;
};

// The object columns: the Default rule's cells show their popup with every
// item greyed (its cells are fixed).
bool QDShowDefaultRulePopup(CNxRulesView *view, int row, int submenu, CPoint point);

// Source and Destination: hosts, networks, domains and gateways.
class CQDNetObjColumn : public CNetObjClipColumn {
public:
  using CNetObjClipColumn::CNetObjClipColumn;
  int OnAdd() override;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
};

// Service: the services the store's "All" service query passes; the popup
// offers Add With Resource.
class CQDServiceColumn : public CServiceClipColumn {
public:
  using CServiceClipColumn::CServiceClipColumn;
  int OnAdd() override;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  void CustomizeCellMenu(CMenu *menu, int row) override;
  // A traffic-control service with its URI resource, made in the
  // service-with-resource dialog.
  void OnAddWithResource() override { AddServiceWithResource(1); }
  // The "query" text of the store's service query named "All" ("" without one).
  static CString AllServicesQuery();
};

// The action values: weight always, then each guarantee, limit and the
// admission setting that is set. A double click edits them.
class CQDActionColumn : public CRuleColumn {
public:
  CQDActionColumn(CQDRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags, int cellIndex);
  ~CQDActionColumn() override;
  CSize GetCellSize(CDC *dc, int row) override;
  void DrawCell(CDC *dc, int row, const CRect &rect) override;
  void OnLButtonDblClk(UINT flags, CPoint point, int row, CPoint inCell) override;
  // The action popup.
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;

  // One line of a rule's cell: its picture, label and value.
  struct Line {
    int bitmap;  // index into the column's pictures
    CString label;
    CString value;
  };
  // The lines rule's cell shows, in order.
  static std::vector<Line> LinesOf(const CQDRule *rule);
  static constexpr int kLineHeight = 20;

private:
  CQDRulesView *m_qdView;
  // weight, per-connection guarantee, budget, admission, limit,
  // per-connection limit, guarantee.
  CBitmap *m_bitmaps[7] = {};
};

// Offers the store's tracks but the empty one and Account, as the store
// holds them when the column is laid out or its menu opens (a reload makes
// the tracks anew).
class CQDTrackColumn : public CTrackColumn {
public:
  CQDTrackColumn(CNxRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags, int cellIndex);
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
  CSize GetCellSize(CDC *dc, int row) override;

private:
  void TakeOfferedTracks();
  CObList m_offered{10};
};

class CQDInstallOnColumn : public CInterfaceInstallOnColumn {
public:
  using CInterfaceInstallOnColumn::CInterfaceInstallOnColumn;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
};

class CQDTimeColumn : public CTimeColumn {
public:
  using CTimeColumn::CTimeColumn;
  void OnRButtonDown(UINT flags, CPoint point, int row, CPoint inCell) override;
};

// The network objects Source and Destination offer.
extern const char *const kQDNetObjFilter;

// The gateways whose interfaces the Install On column offers.
extern const char *const kQDInstallOnFilter;
