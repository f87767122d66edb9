// The strip over the module list that labels the column groups ("General"
// and each product, with its icon), following the list's column widths and
// horizontal scrolling. It has no input of its own.
#pragma once

#include <vector>

#include "common/printstrips.h"
#include "nodeboard/ssmodtable.h"
#include "platform/qt/window.h"

class CSsStatusListCtrl;

class CSsGroupHeader : public CWnd {
public:
  static constexpr int kHeight = 20;
  void SetList(CSsStatusListCtrl *list) { m_list = list; }
  void SetTable(CSsModuleTable *table) { m_table = table; }
  // Takes the groups from the table again and repaints.
  void Rebuild();
  int GroupCount() const { return int(m_groups.size()); }
  const std::vector<CSsGroupDescriptor> &Groups() const { return m_groups; }
  // Paints the strip into dc (the paint handler's work).
  void Draw(CDC *dc);
  // Paints the strip into client of dc, the list's first column at origin
  // (a printed page's strip, unscrolled).
  void Draw(CDC *dc, const CRect &client, int origin);
  // The part of the strip over a printed strip's columns, into client.
  void Draw(CDC *dc, const CRect &client, const NxPrintStrip &printed);
  void OnPaint() override;

private:
  void draw(CDC *dc, const CRect &client, int origin, const NxPrintStrip *printed);
  void drawGroup(CDC *dc, const CSsGroupDescriptor &g, const CRect &r);

  std::vector<CSsGroupDescriptor> m_groups;
  CSsModuleTable *m_table = nullptr;
  CSsStatusListCtrl *m_list = nullptr;
};
