/*
 * Draws, measures and extends the Install On cells, whose entries are interface targets. Measuring
 * and drawing share ItemText, the same extents and the same gap, so they have to be changed
 * together. OnAdd runs the dialog from NewAddDialog, then empties the cell, replaces an entry or
 * fits the new target in among the others, and marks the rules modified. The helpers that remove
 * entries also drop a selection whose index would no longer fit.
 */
#include "bandwidth/ifinstallcolumn.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "bandwidth/addifdlg.h"
#include "bandwidth/model/ifinstallon.h"
#include "common/nxdraw.h"
#include "common/nxiftarget.h"
#include "common/nxobjcategory.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/qt/cdc.h"
#include "rules/model/rulecell.h"
#include "rules/rulesview.h"

CInterfaceInstallOnColumn::CInterfaceInstallOnColumn(CNxRulesView *view, UINT headerId, int popupIndex, int width,
                                                     int columnIndex, int cellIndex, const char *filter, DWORD flags)
    : CObjectListColumn(view, headerId, popupIndex, width, columnIndex, cellIndex, -1, -1, -1, flags),
      m_filter(filter ? filter : "")
{
  m_emptyTextId = 61655;
}

CString CInterfaceInstallOnColumn::ItemText(CNxObject *object)
{
  // A target whose interface is gone stays in the cell (the rule must not
  // widen to every gateway), but it says it no longer stands.
  static const char kInvalid[] = " (invalid)";
  // For example, an object named "gw1" whose set holds the interface "eth0" reads "gw1 eth0
  // (invalid)"; an empty interface or "Any" adds no name.
  if (object->IsKindOf(RUNTIME_CLASS(CMissingInterfaceTargetObj))) {
    CString text(object->GetName());
    NxSet *face = object->GetSet() ? object->GetSet()->Find(NxAtom("interface")) : nullptr;
    if (face && *face->Name().Text() && strcmp(face->Name().Text(), "Any") != 0)
      text += CString(" ") + face->Name().Text();
    return text + kInvalid;
  }
  auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, object);
  // Objects that are not interface targets show their plain name.
  if (!target)
    return CString(object->GetName());
  CString text(target->GetGateway() ? target->GetGateway()->GetName() : "");
  if (!target->GetInterfaceName().IsEmpty())
    text += " " + target->GetInterfaceName();
  if (target->IsInvalid())
    text += kInvalid;
  return text;
}

CSize CInterfaceInstallOnColumn::GetCellSize(CDC *dc, int row)
{
  CRuleCell *cell = GetCell(row);
  // An empty cell is measured as its picture and text, just as DrawCell paints it.
  if (!cell || cell->GetCount() == 0)
    return NxDrawMeasureItemRes(dc, m_bitmap, m_emptyTextId, 0x3000, 8, nullptr, nullptr, nullptr);
  int width = 0, height = 0;
  for (int i = 0; i < cell->GetCount(); ++i) {
    CNxObject *object = cell->GetAt(i);
    CSize extent = object->GetItemExtent(dc, 0x3000, ItemText(object), 0);
    width = std::max(width, int(extent.cx));
    // Each entry adds its height and a gap of 2. Two entries 16 high, 50 and 70 wide, give a cell
    // 73 wide and 36 high.
    height += extent.cy + 2;
  }
  return CSize(width + 3, height);
}

void CInterfaceInstallOnColumn::DrawCell(CDC *dc, int row, const CRect &rect)
{
  CRuleCell *cell = GetCell(row);
  if (!cell || cell->GetCount() == 0) {
    NxDrawItemRes(dc, &rect, RGB(255, 255, 255), m_bitmap, m_emptyTextId, 0x3000, nullptr, 8, RGB(0, 0, 255));
    return;
  }
  CRect r = rect;
  // Stops at the first entry that would begin below the cell. The test uses rect, because r.bottom
  // is moved for each entry.
  for (int i = 0; i < cell->GetCount() && r.top < rect.bottom; ++i) {
    CNxObject *object = cell->GetAt(i);
    CString text = ItemText(object);
    CSize extent = object->GetItemExtent(dc, 0x3000, text, 0);
    r.bottom = r.top + extent.cy;
    object->DrawListItem(dc, &r, IsItemSelected(i, row) ? 0x4003010 : 0x3000, text, 0);
    r.top = r.bottom + 2;
  }
}

CAddInterfaceDlg *CInterfaceInstallOnColumn::NewAddDialog(CRuleCell *cell)
{
  CAddInterfaceDlg::Factory compression = CAddInterfaceDlg::GetCompressionForm();
  // The compression form is used only in the view with rule base 2. If no factory is set or it
  // returns null, the general form below serves instead.
  if (compression && m_view->GetActiveRuleBaseIndex() == 2)
    if (CAddInterfaceDlg *dialog = compression(cell, m_filter, 1, m_view))
      return dialog;
  return new CAddInterfaceDlg(cell, m_filter, 1, m_view);
}

// Returns 1 when the cell was changed and 0 when the dialog was cancelled, nothing was chosen or
// there is no cell.
int CInterfaceInstallOnColumn::OnAdd()
{
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  if (!cell)
    return 0;
  std::unique_ptr<CAddInterfaceDlg> dialog(NewAddDialog(cell));
  if (dialog->DoModal() != IDOK)
    return 0;
  // The chosen target now belongs to this method, so each path must either delete it or add it to
  // the cell.
  CInterfaceTargetObj *chosen = dialog->TakeChosen();
  if (!chosen)
    return 0;
  if (chosen->IsAll()) {
    // An empty cell is All.
    delete chosen;
    cell->RemoveAll();
    m_selected = -1;
  } else {
    if (m_replaceMode) {
      // Replacing without a selection replaces the first entry.
      if (m_selected < 0 && cell->GetCount() > 0)
        m_selected = 0;
      DeleteSelected();
      // The cell is fetched again after the deletion, and the result is tested for null before the
      // target is added.
      cell = GetCell(row);
    } else {
      // Covered entries go first, then an opposite direction is merged: with "eth0" inbound in the
      // cell, adding "eth0" outbound leaves one entry for both. Both steps work on the current row
      // and must come before Add, or the new target would be compared with itself.
      RemoveCovered(chosen);
      MergeDirections(chosen);
    }
    if (!cell) {
      delete chosen;
      return 0;
    }
    cell->Add(chosen);
  }
  m_view->Invalidate(TRUE);
  m_view->InvalidateCell(row, m_columnIndex, FALSE);
  m_view->SetKindModified();
  return 1;
}

void CInterfaceInstallOnColumn::RemoveCovered(CInterfaceTargetObj *target)
{
  CRuleCell *cell = GetCell(m_view->GetCurrentRow());
  // Goes backwards so that a removal does not shift entries still to be visited. A null target or
  // cell ends the loop before it starts.
  for (int i = cell ? cell->GetCount() - 1 : -1; target && i >= 0; --i) {
    auto *entry = DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(i));
    if (entry && entry->IsWithin(target)) {
      cell->RemoveAt(i);
      // An index at or after the removed entry would now point at another one or past the end.
      if (m_selected >= i)
        m_selected = -1;
    }
  }
}

void CInterfaceInstallOnColumn::MergeDirections(CInterfaceTargetObj *target)
{
  // Only a single direction of a single interface has an opposite to join.
  if (!target || target->IsAll() || target->IsWholeGateway() || target->GetDirection() == NXIF_EITHERBOUND)
    return;
  CRuleCell *cell = GetCell(m_view->GetCurrentRow());
  if (!cell)
    return;
  // A clone with the direction turned round lets Equals find the counterpart by comparing whole
  // targets; it is deleted on return.
  std::unique_ptr<CInterfaceTargetObj> opposite(static_cast<CInterfaceTargetObj *>(target->Clone(1, 0)));
  opposite->SetDirection(target->GetDirection() == NXIF_INBOUND ? NXIF_OUTBOUND : NXIF_INBOUND);
  for (int i = 0; i < cell->GetCount(); ++i) {
    auto *entry = DYNAMIC_DOWNCAST(CInterfaceTargetObj, cell->GetAt(i));
    if (!entry || !opposite->Equals(entry))
      continue;
    cell->RemoveAt(i);
    if (m_selected >= i)
      m_selected = -1;
    target->SetDirection(NXIF_EITHERBOUND);
    target->SetLabel("");
    // One counterpart is enough, and the indexes have changed after the removal.
    return;
  }
}

CNxObject *CInterfaceInstallOnColumn::EditedObject(CNxObject *item)
{
  auto *target = DYNAMIC_DOWNCAST(CInterfaceTargetObj, item);
  if (!target)
    return item;
  CNxObjectStore *store = GetObjectStore();
  CNxObject *gateway = target->GetGateway();
  if (!store || !gateway || target->IsAll())
    return nullptr;
  // Looks the gateway up by name, so the object edited is the store's own and not the one the
  // target refers to.
  return store->GetCategory(NXCAT_NETOBJ)->Lookup(gateway->GetName());
}
