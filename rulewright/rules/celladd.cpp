// Adding objects to a rule cell: each object column opens the picker of its
// kind over the current cell, asks the column whether the chosen object may
// go there, and appends it.
#include "common/nxbaseobj.h"
#include "common/nxedgroups.h"
#include "common/nxgroupobj.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxsrvobj.h"
#include "common/nxusrobj.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/menu.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulecell.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"

namespace {

// The picker asks the column before it accepts the chosen object.
class CColumnChecker : public CAddObjChecker {
public:
  explicit CColumnChecker(CObjectListColumn *column) : m_column(column) {}
  int CheckObject(CNxObject *object) override { return m_column->AcceptsObject(object); }

private:
  CObjectListColumn *m_column;
};

// An index outside 0 to NXCAT_COUNT - 1 gives null, as does a null store. Callers rely on this:
// they pass -1 as the additional category to mean none.
CNxObjectCategory *StoreCategory(CNxObjectStore *store, int index)
{
  return store && index >= 0 && index < NXCAT_COUNT ? store->GetCategory(index) : nullptr;
}

// A group whose members all pass the named query of the query category; any
// other object passes.
int GroupAllowed(CNxObject *object, CNxObjectCategory *queries)
{
  auto *group = dynamic_cast<CNxGroupObj *>(object);
  // The set's type attribute has to say "group" as well: a CNxGroupObj of another type passes here
  // untested, like a plain object.
  if (!group || !IsAttrValue(object->GetSet(), NxAtom("type"), "group"))
    return 1;
  int outside = 0;
  // Without a query category a group cannot be tested and is refused. Otherwise it must both match
  // the "All" query and leave outside at 0; a match with outside at 1 is still refused below.
  if (!queries || !GroupMatchesNamedQuery(group, queries, "All", 1, &outside))
    return 0;
  return !outside;
}

// The document repaints the cell in every view; a view without the rules
// document repaints its own.
void RepaintCell(CNxRulesView *view, int row, int column)
{
  if (auto *doc = dynamic_cast<CNxRulesDoc *>(view->GetDocument()))
    doc->InvalidateCell(row, column, FALSE);
  else
    view->InvalidateCell(row, column, FALSE);
}

}  // namespace

int CObjectListColumn::AddFromPicker(int services, int additional, int newSubmenu, int queries, const char *filter,
                                     UINT label, UINT caption)
{
  CNxObjectStore *store = GetObjectStore();
  // The row is fixed before the picker opens, so the chosen object goes to the row the person
  // started from even if the current row moves meanwhile.
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  if (!store || !cell)
    return 0;
  CColumnChecker checker(this);
  // services selects both the category listed and the dialog class; the remaining arguments are
  // the same in both branches.
  CNxObjectCategory *category = store->GetCategory(services ? NXCAT_SERVOBJ : NXCAT_NETOBJ);
  CNxObject *chosen = nullptr;
  if (services) {
    CAddSrvObjDialog dialog(m_view, cell, category, StoreCategory(store, queries), nullptr, newSubmenu, label,
                            caption, &checker, StoreCategory(store, additional), 0, m_view, 0, filter);
    if (dialog.DoModal() == IDOK)
      chosen = dialog.GetChosenObject();
  } else {
    CAddNetObjDialog dialog(m_view, cell, category, StoreCategory(store, queries), nullptr, newSubmenu, label,
                            caption, &checker, StoreCategory(store, additional), 0, m_view, 0, filter);
    if (dialog.DoModal() == IDOK)
      chosen = dialog.GetChosenObject();
  }
  // A cancelled picker leaves chosen null, which JoinCell turns into 0 with the cell unchanged and
  // nothing marked modified.
  return JoinCell(row, chosen);
}

int CObjectListColumn::JoinCell(int row, CNxObject *chosen)
{
  // The cell is looked up by row again, not handed over by the caller, because a modal dialog has
  // run since the caller last fetched it.
  CRuleCell *cell = GetCell(row);
  if (!chosen || !cell)
    return 0;
  if (m_replaceMode) {
    // The cell holds one object at most: with none selected, the one there
    // is the one replaced.
    if (m_selected < 0 && cell->GetCount() > 0)
      m_selected = 0;
    DeleteSelected();
    // The pointer fetched before the deletion is not trusted after it, so the cell is looked up
    // once more before the new object is added.
    cell = GetCell(row);
    if (!cell)
      return 0;
  }
  cell->Add(chosen);
  m_view->Invalidate(TRUE);
  m_view->InvalidateCell(row, m_columnIndex, FALSE);
  m_view->SetKindModified();
  return 1;
}

// The first argument 0 lists network objects and 1 services; -1 means no additional category.
int CNetObjClipColumn::OnAdd() { return AddFromPicker(0, -1, m_newSubmenu, m_candidateCategory); }

int CServiceClipColumn::OnAdd() { return AddFromPicker(1, -1, m_newSubmenu, m_candidateCategory); }

int CAdtrOriginalColumn::OnAdd() { return AddFromPicker(0, NXCAT_NETOBJ_ADTR, m_newSubmenu, m_candidateCategory); }

int CAdtrOriginalColumn::AcceptsObject(CNxObject *object)
{
  // This test always uses NXCAT_ADTR_ORG_RULES, whereas the service column below tests against
  // m_candidateCategory, the same category its picker takes its queries from.
  if (GroupAllowed(object, StoreCategory(GetObjectStore(), NXCAT_ADTR_ORG_RULES)))
    return 1;
  AfxMessageBox(105, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

int CAdtrOriginalServiceColumn::OnAdd()
{
  return AddFromPicker(1, NXCAT_SERVOBJ_ADTR, m_newSubmenu, m_candidateCategory);
}

int CAdtrOriginalServiceColumn::AcceptsObject(CNxObject *object)
{
  if (GroupAllowed(object, StoreCategory(GetObjectStore(), m_candidateCategory)))
    return 1;
  AfxMessageBox(108, MB_OK | MB_ICONEXCLAMATION);
  return 0;
}

int CAdtrTranslatedDestinationColumn::OnAdd()
{
  return AddFromPicker(0, NXCAT_NETOBJ_ADTR, m_newSubmenu, m_candidateCategory);
}

int CAdtrTranslatedServiceColumn::OnAdd()
{
  return AddFromPicker(1, NXCAT_SERVOBJ_ADTR, m_newSubmenu, m_candidateCategory);
}

int CAdtrTranslatedSourceColumn::OnAdd()
{
  int row = m_view->GetCurrentRow();
  int method = GetCellMethod(row);
  if (method == NX_ADTR_HIDE) {
    // The requested method is set before any picker opens, because the picker calls back into this
    // column's AcceptsObject while it stands.
    m_requestedMethod = NX_ADTR_HIDE;
    OnAddHide();
    return 0;
  }
  m_requestedMethod = NX_ADTR_STATIC;
  // The method changes only after an object was really added, so cancelling leaves the cell as it
  // was.
  if (!AddFromPicker(0, NXCAT_NETOBJ_ADTR, m_newSubmenu, m_candidateCategory))
    return 0;
  // JoinCell has already repainted and marked the rule base for the added object; a cell that was
  // static before needs nothing more, while any other method is switched here and repainted.
  if (method != NX_ADTR_STATIC) {
    SetCellMethod(row, NX_ADTR_STATIC);
    RepaintCell(m_view, row, m_columnIndex);
    m_view->SetKindModified();
  }
  return 1;
}

void CAdtrTranslatedSourceColumn::OnAddHide()
{
  m_requestedMethod = NX_ADTR_HIDE;
  int row = m_view->GetCurrentRow();
  // Hiding brings its own submenu and query category instead of the column's members, since it can
  // be asked for on a cell whose method is not yet hide.
  if (!AddFromPicker(0, NXCAT_NETOBJ_ADTR, 18, NXCAT_ADTR_HIDE_RULES))
    return;
  SetCellMethod(row, NX_ADTR_HIDE);
  RepaintCell(m_view, row, m_columnIndex);
  m_view->SetKindModified();
}

int CTimeColumn::OnAdd()
{
  CNxObjectStore *store = GetObjectStore();
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  if (!store || !cell)
    return 0;
  CColumnChecker checker(this);
  // Time objects have no named queries: the store's "All" is the one entry.
  CAddTimeObjDialog dialog(m_view, cell, store->GetCategory(NXCAT_TIMEOBJ), nullptr, nullptr, m_newSubmenu, 567, 696,
                           &checker, nullptr, 0, m_view, 1);
  if (dialog.DoModal() != IDOK)
    return 0;
  return JoinCell(row, dialog.GetChosenObject());
}

// ------------------------------------------------------------ compound values

int CObjectListColumn::AddCompound(CNxObject *compound)
{
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  // This method owns compound from the call on: each path that returns 0 deletes it, so a caller
  // must not touch it afterwards. A null or an object of another class fails the cast and ends
  // here.
  auto *value = dynamic_cast<CNxCompoundObject *>(compound);
  if (!cell || !value) {
    delete compound;
    return 0;
  }
  // The new value needs its set, flags and owner cell in place before Edit opens on it.
  value->AttachSet(new NxSet(NxAtom("")));
  value->SetFlags(NXOBJ_COPY_ON_CLONE);
  value->SetOwnerCell(cell);
  // A result of 2 drops the value before anything is sent to the server or put in the cell.
  if (value->Edit() == 2) {
    delete value;
    return 0;
  }
  value->SaveToServer();
  // The editor may have run for long: the row is looked up again.
  cell = GetCell(row);
  if (!cell) {
    delete value;
    return 0;
  }
  // The value is appended directly, not through JoinCell, so replace mode removes nothing here.
  cell->Add(value);
  RepaintCell(m_view, row, m_columnIndex);
  m_view->SetKindModified();
  return 1;
}

int CObjectListColumn::AddServiceWithResource(int trafficControl)
{
  auto *compound = new CNxCompoundSrvObj;
  // Set before AddCompound, which runs the editor on the value.
  compound->SetTrafficControl(trafficControl);
  return AddCompound(compound);
}

void CSourceColumn::OnAddSpecial()
{
  CNxObjectStore *store = GetObjectStore();
  // Without a registered editor class nothing is created; CustomizeCellMenu greys the menu entry
  // on the same test, so the two must stay in step.
  if (!store || !NxFindClassEditor(RUNTIME_CLASS(CNxUserSourceObj)))
    return;
  auto *access = new CNxUserSourceObj;
  // The editor starts from all users with no location set.
  access->SetGroup(store->GetAllUsers());
  access->SetLocation(nullptr);
  AddCompound(access);
}

void CSourceColumn::CustomizeCellMenu(CMenu *menu, int)
{
  if (!NxFindClassEditor(RUNTIME_CLASS(CNxUserSourceObj)))
    menu->EnableMenuItem(ID_CELL_ADD_USERS, MF_GRAYED);
}
