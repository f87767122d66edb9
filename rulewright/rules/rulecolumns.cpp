// The rule grid's columns: measuring, painting and the mouse in their cells.
#include "rules/rulecolumns.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedwizard.h"
#include "common/nxdraw.h"
#include "common/nxedgroups.h"
#include "common/nxgroupobj.h"
#include "common/nxmenuobj.h"
#include "common/nxnetobj.h"
#include "common/nxobjcategory.h"
#include "common/nxobjmenu.h"
#include "common/nxobjstore.h"
#include "common/nxquery.h"
#include "common/showntext.h"
#include "nxset/nxset.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/cdc.h"
#include "platform/qt/menu.h"
#include "rules/awaitedchanges.h"
#include "rules/rulesview.h"
#include "rules/model/adtrrules.h"
#include "rules/editobject.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/selecttargetdlg.h"

namespace {

// UINT(-1) stands for "no text" and gives an empty string. Constructors rely on this:
// CInstallOnColumn passes -1 as its replace text, which arrives here cast to UINT.
CString LoadText(UINT id)
{
  CString s;
  if (id != UINT(-1))
    AfxLoadString(id, s);
  return s;
}

// Without a store no permission bit is set, so the tests for 0x40000 below take the branch of a
// user who lacks it.
DWORD Permissions()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->GetPermissions() : 0;
}

// 0 when the version cannot be had. Callers then behave as for an old server: the resource item is
// grayed (<= 2) and the encryption items are left out (>= 3).
int ServerMajor()
{
  int major = 0, minor = 0;
  if (!GetServerVersion(&major, &minor))
    return 0;
  return major;
}

// The screen point of a client point of the view.
CPoint ToScreen(CWnd *wnd, CPoint p)
{
  if (wnd && wnd->m_hWnd)
    wnd->ClientToScreen(&p);
  return p;
}

// Grays the menu's items from position first on.
void GrayFrom(CMenu *menu, int first)
{
  for (int i = first; i < menu->GetMenuItemCount(); ++i)
    menu->EnableMenuItem(UINT(i), MF_BYPOSITION | MF_GRAYED);
}

}  // namespace

// ------------------------------------------------------------------ CRuleColumn

CRuleColumn::CRuleColumn(CNxRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags, int cellIndex)
    : m_width(width), m_minWidth(width), m_header(LoadText(headerId)), m_view(view), m_flags(flags),
      m_columnIndex(columnIndex), m_cellIndex(cellIndex)
{
}

CRuleColumn::~CRuleColumn() = default;

// The size of a column that does not measure its own cells; neither the DC nor the row counts.
CSize CRuleColumn::GetCellSize(CDC *, int) { return CSize(100, 30); }

void CRuleColumn::DrawCell(CDC *, int, const CRect &) {}

// Nonzero means the mouse action must stop at once. The handlers here pass 0 for a click, 1 for a
// double click that edits, 2 for the comment, 3 for the install-on double click and 4 for the
// right button.
int CRuleColumn::Refused(int operation, int row) { return m_view->Refused(operation, row); }

CNxRuleGeneral *CRuleColumn::GetRule(int row) { return m_view->GetRule(row); }

// Null when the row has no rule, so callers test the result before using it.
CRuleCell *CRuleColumn::GetCell(int row)
{
  CNxRuleGeneral *rule = GetRule(row);
  return rule ? rule->GetCell(m_cellIndex) : nullptr;
}

// Works on the view's current row, not on a row handed in: a caller that changed another row has
// to invalidate that one itself.
void CRuleColumn::InvalidateCurrentCell(BOOL erase)
{
  m_view->InvalidateCell(m_view->GetCurrentRow(), m_columnIndex, erase);
}

// ------------------------------------------------------------ CObjectListColumn

CObjectListColumn::CObjectListColumn(CNxRulesView *view, UINT headerId, int popupIndex, int width, int columnIndex,
                                     int cellIndex, int candidateCategory, int newSubmenu, int replaceTextId,
                                     DWORD flags)
    : CRuleColumn(view, headerId, width, columnIndex, flags, cellIndex),
      m_emptyTextId((flags & RWCOL_TRANSLATED) ? 107 : 552), m_popupIndex(popupIndex),
      m_negateAllowed(!(flags & RWCOL_NO_NEGATE)), m_replaceMode((flags & RWCOL_REPLACE) ? 1 : 0),
      m_replaceText(LoadText(UINT(replaceTextId))), m_candidateCategory(candidateCategory), m_newSubmenu(newSubmenu)
{
  // The column owns this bitmap and deletes it in its destructor. When loading fails the pointer
  // goes back to null, and the empty cell is measured and drawn with that null.
  m_bitmap = new CBitmap;
  if (!m_bitmap->LoadBitmap((flags & RWCOL_TRANSLATED) ? "295" : "139")) {
    delete m_bitmap;
    m_bitmap = nullptr;
  }
}

CObjectListColumn::~CObjectListColumn() { delete m_bitmap; }

// Picks the text for object i in a fixed order: the cell's display text, then the valid address of
// the cell's first object, then the object's own name. The first two belong to the cell as a
// whole, whatever i is, so callers use this only for a cell of one object.
const char *CObjectListColumn::ShownName(CRuleCell *cell, int i)
{
  if (!cell->GetDisplayText().IsEmpty())
    return cell->GetDisplayText();
  if (cell->IsShowValidAddress() && cell->GetCount() > 0 && cell->GetAt(0)->GetSet()) {
    // Held in a member because the caller gets a bare pointer to the characters; the next call
    // that comes this way overwrites them.
    m_shownText = ValidAddrText(cell->GetAt(0)->GetSet());
    if (!m_shownText.IsEmpty())
      return m_shownText;
  }
  return cell->GetAt(i)->GetName();
}

// m_selected is one index for the whole column, so it means something only in the view's current
// row and only while this is the current column. Without these tests the same index would light up
// in every row.
int CObjectListColumn::IsItemSelected(int item, int row)
{
  return row == m_view->GetCurrentRow() && m_view->GetColumn(m_view->GetCurrentColumn()) == this &&
         item == m_selected;
}

// Turns a point inside the cell into m_selected. A single object is taken wherever the point lies;
// among several the stacked heights decide, and a point below the last one leaves -1, nothing
// selected.
void CObjectListColumn::SelectItemAt(int row, CPoint point)
{
  int before = m_selected;
  m_selected = -1;
  CRuleCell *cell = GetCell(row);
  if (cell && cell->GetCount() == 1) {
    m_selected = 0;
  } else if (cell && cell->GetCount() > 1) {
    CClientDC dc(m_view);
    int top = 0;
    for (int i = 0; i < cell->GetCount(); ++i) {
      CSize extent = cell->GetAt(i)->GetItemExtent(&dc, 0x3000, cell->GetAt(i)->GetName(), 0);
      // The 2 units of spacing belong to the object above. With two objects 16 high, the first
      // takes y 0 to 17 and the second 18 to 35, so y = 20 selects item 1. DrawCell and
      // GetCellSize use the same step and the same 0x3000 measure; change all three together.
      int bottom = top + extent.cy + 2;
      if (point.y >= top && point.y < bottom && point.x >= 0 && point.x < m_width) {
        m_selected = i;
        break;
      }
      top = bottom;
    }
  }
  if (m_selected != before)
    m_view->InvalidateCell(row, m_columnIndex, FALSE);
}

void CObjectListColumn::OnLButtonDown(UINT, CPoint, int row, CPoint inCell)
{
  if (Refused(0, row))
    return;
  SelectItemAt(row, inCell);
}

// The selection is set before Edit so that the object under the mouse is the selected one by then.
void CObjectListColumn::OnLButtonDblClk(UINT, CPoint, int row, CPoint inCell)
{
  if (Refused(1, row))
    return;
  SelectItemAt(row, inCell);
  Edit();
}

// Builds the cell's menu from a sub-menu of resource 135, then adapts it in layers: the
// selection's state, the derived columns' hooks, and last the paste and write permission limits,
// which have the final word over what the hooks enabled.
void CObjectListColumn::OnRButtonDown(UINT, CPoint point, int row, CPoint inCell)
{
  if (Refused(4, row))
    return;
  CMenu menu;
  if (!menu.LoadMenu(135))
    return;
  CMenu *popup = menu.GetSubMenu(m_popupIndex);
  if (!popup)
    return;
  SelectItemAt(row, inCell);
  CRuleCell *cell = GetCell(row);
  int empty = !cell || cell->GetCount() == 0;
  // These items act on the selected object or on the filled cell, so they are grayed when the cell
  // is empty or the click hit none of its objects.
  if (empty || m_selected < 0) {
    for (UINT id : {ID_CELL_EDIT, ID_CELL_DELETE, ID_CELL_CUT, ID_CELL_COPY})
      popup->EnableMenuItem(id, MF_GRAYED);
    if (m_negateAllowed)
      popup->EnableMenuItem(ID_CELL_NEGATE, MF_GRAYED);
  } else if (m_negateAllowed && IsCellNegated(row)) {
    popup->CheckMenuItem(ID_CELL_NEGATE, MF_CHECKED);
  }
  // In replace mode a filled cell gets its new object in place of the old one, so Add shows the
  // replace text. An empty cell keeps the plain wording.
  if (m_replaceMode && !empty && !m_replaceText.IsEmpty())
    popup->ModifyMenu(ID_CELL_ADD, MF_BYCOMMAND | MF_STRING, ID_CELL_ADD, m_replaceText);
  // The bandwidth grid's resource pairs are its own columns' to offer: they
  // enable the item in their CustomizeCellMenu.
  popup->EnableMenuItem(ID_CELL_ADD_RESOURCE_ETM, MF_GRAYED);
  AdjustCellMenu(popup, row);
  CustomizeCellMenu(popup, row);
  // Asked after the hooks. In replace mode a filled cell takes no paste either, since Paste adds
  // to the cell and would leave it with two objects.
  if (!CanPaste(row) || (m_replaceMode && !empty))
    popup->EnableMenuItem(ID_CELL_PASTE, MF_GRAYED);
  // Has to follow the hooks, or an item they enabled would stay open to a user without write
  // permission. ID_CELL_EDIT is not in the list: such a user can still open the object.
  if (!m_view->HasWritePermission()) {
    for (UINT id : {ID_CELL_ADD, ID_CELL_ADD_HIDE, ID_CELL_ADD_RESOURCE, ID_CELL_ADD_RESOURCE_ETM, ID_CELL_ADD_USERS,
                    ID_CELL_DELETE, ID_CELL_CUT, ID_CELL_COPY, ID_CELL_PASTE, ID_CELL_NEGATE})
      popup->EnableMenuItem(id, MF_GRAYED);
  }
  DWORD permissions = Permissions();
  if (!(permissions & 0x40000)) {
    UINT state = popup->GetMenuState(ID_CELL_EDIT, MF_BYCOMMAND);
    // UINT(-1) means the popup has no such item. A grayed item is left as it is, because
    // ModifyMenu with plain MF_STRING flags would set its state anew and enable it.
    if (state != UINT(-1) && !(state & MF_GRAYED))
      popup->ModifyMenu(ID_CELL_EDIT, MF_BYCOMMAND | MF_STRING, ID_CELL_EDIT, LoadText(684));
  } else if (IsSelectedWizardObject()) {
    popup->AppendMenu(MF_SEPARATOR);
    popup->AppendMenu(MF_STRING, ID_CELL_WIZARD, LoadText(61727));
  }
  // Set before the menu is tracked, so that the view knows which column the chosen command is
  // meant for.
  m_view->SetMenuColumn(this);
  CPoint screen = ToScreen(m_view, point);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, m_view);
}

// Adds up the heights of the stacked objects and takes the widest. Two objects of 80 x 16 and 120
// x 16 give a width of 120 + 3 and a height of 2 * (16 + 2), so 123 x 36.
CSize CObjectListColumn::GetCellSize(CDC *dc, int row)
{
  // A pass over many rows measures each object (and the empty cell) once.
  CItemExtentMemo *memo = m_view->GetExtentMemo();
  CRuleCell *cell = GetCell(row);
  if (!cell || cell->GetCount() == 0) {
    // The memo's key for the empty cell is the column itself, as all its empty cells show the same
    // bitmap and text; the key for a filled cell's part is the object.
    CSize empty;
    if (memo && memo->Find(this, &empty))
      return empty;
    empty = NxDrawMeasureItemRes(dc, m_bitmap, m_emptyTextId, 0x3000, 8, nullptr, nullptr, nullptr);
    if (memo)
      memo->Put(this, empty);
    return empty;
  }
  // The objects of a cell of several, and the one of a cell that shows no
  // other text, stand by their own names: alike in every cell.
  int count = cell->GetCount();
  bool ownNames = count > 1 || (cell->GetDisplayText().IsEmpty() && !cell->IsShowValidAddress());
  // A display text or a valid address belongs to this cell alone. Stored under the object, its
  // size would be read back for other rows where the object shows its own name.
  if (!ownNames)
    memo = nullptr;
  int width = 0, height = 0;
  for (int i = 0; i < count; ++i) {
    CNxObject *object = cell->GetAt(i);
    CSize extent;
    if (!memo || !memo->Find(object, &extent)) {
      const char *name = ownNames ? object->GetName() : ShownName(cell, i);
      extent = object->GetItemExtent(dc, 0x3000, name, 0);
      if (memo)
        memo->Put(object, extent);
    }
    width = std::max(width, int(extent.cx));
    height += extent.cy + 2;
  }
  return CSize(width + 3, height);
}

// A single object gets the whole cell rectangle and the text of ShownName. Several are stacked
// from the top, each in a strip of its own height and under its own name.
void CObjectListColumn::DrawCell(CDC *dc, int row, const CRect &rect)
{
  CRuleCell *cell = GetCell(row);
  if (!cell || cell->GetCount() == 0) {
    NxDrawItemRes(dc, &rect, RGB(255, 255, 255), m_bitmap, m_emptyTextId, 0x3000, nullptr, 8, RGB(0, 0, 255));
    return;
  }
  DWORD extra = cell->IsNegate() ? 0x8000000 : 0;
  if (cell->GetCount() == 1) {
    // The selected value contains the 0x3000 of the unselected one, so selecting an object keeps
    // the bits it was measured with.
    DWORD flags = (IsItemSelected(0, row) ? 0x4003010 : 0x3000) | extra;
    if (cell->GetMethod() == NX_ADTR_HIDE)
      flags |= 0x1;
    else if (cell->GetMethod() == NX_ADTR_STATIC)
      flags |= 0x2;
    cell->GetAt(0)->DrawListItem(dc, &rect, flags, ShownName(cell, 0), 0);
    return;
  }
  // With several objects only the hide method is flagged; the static method gets its flag only in
  // a cell of one object, above.
  if (cell->GetMethod() == NX_ADTR_HIDE)
    extra |= 0x1;
  CRect r = rect;
  // Stops at the first object that would start at or below the cell's bottom. One that starts
  // above it is still drawn, even when it reaches past.
  for (int i = 0; i < cell->GetCount() && r.top < rect.bottom; ++i) {
    CNxObject *object = cell->GetAt(i);
    CSize extent = object->GetItemExtent(dc, 0x3000, object->GetName(), 0);
    r.bottom = r.top + extent.cy;
    object->DrawListItem(dc, &r, (IsItemSelected(i, row) ? 0x4003010 : 0x3000) | extra, object->GetName(), 0);
    r.top = r.bottom + 2;
  }
}

// The cell of the current row, but only if m_selected is a valid index in it. The index may date
// from another row or from before the cell shrank, so code that takes the selected object goes
// through this test first.
CRuleCell *CObjectListColumn::SelectedCell()
{
  CRuleCell *cell = GetCell(m_view->GetCurrentRow());
  return cell && m_selected >= 0 && m_selected < cell->GetCount() ? cell : nullptr;
}

// Edits the selected object and carries the outcome through save, repaint and follow-up. A nonzero
// mode lets an object made by a wizard open in its wizard. The outcome 2 means nothing was kept; 0
// and 3 repaint all rows, 3 and 4 also update the automatic rules.
void CObjectListColumn::EditSelectedObject(int mode)
{
  CRuleCell *cell = SelectedCell();
  if (!cell)
    return;
  CNxObject *object = EditedObject(cell->GetAt(m_selected));
  // Both tests come before anything is touched, so leaving here needs no undoing.
  if (!object || !object->Fetch())
    return;
  CNxObjectCategory *category = object->GetCategory();
  const CString oldName = object->GetName();
  // The object stays out of its category while its name can change and is added again further
  // down. A return put anywhere between would leave it missing from the category.
  if (category)
    category->Remove(object, nullptr);
  // Remembered now because the flag is cleared just below. It later decides about the old-name
  // marker, the mapping of the result and whether the wizard mark comes back.
  int wasWizard = (object->GetFlags() & NXOBJ_WIZARD) ? 1 : 0;
  // Its own type again ("wizard_host" is "host"): the wizard is found by it.
  object->UnmarkWizard();
  object->ClearFlags(NXOBJ_WIZARD);
  if (!wasWizard) {
    NxSet *ref = MakeRefToObject(object);
    if (ref) {
      // Any earlier marker goes first, so that the object carries one old name only, the one it
      // has before this edit.
      RemoveAttr(object->GetSet(), NxAtom("#oldname"));
      object->GetSet()->Add(NxAtom("#oldname"), ref);
    }
  }
  // Created before the wizard or the editor runs, because PutBack and Before further down need the
  // object's state from ahead of the edit.
  CRefusableEdit edit(object);
  // Starts as 2, so an editor that reports nothing counts as a cancelled edit.
  int result = 2;
  // The wizard is tried only if the mode asks for it and the object was a wizard's. A negative
  // return means it did not run, and the plain editor opens instead.
  const bool wizardRan = mode != 0 && wasWizard && (result = RunWizardOfObject(object, 0)) >= 0;
  if (!wizardRan)
    EditObject(object, m_view, &result);
  // Sent before anything is marked: a refusal leaves the object and the
  // policy as they were, and the edit open, as in the object's manager.
  result = edit.Save(m_view, result, !wizardRan);
  if (result != 2) {
    object->MarkModified();
    // A wizard's outcome is reduced to two cases: 4 becomes 3, which both repaints the rows and
    // updates the automatic rules, and anything else becomes 0, which only repaints. The object
    // stays without its wizard mark from here on.
    if (wasWizard)
      result = result == 4 ? 3 : 0;
    m_view->SetKindModified();
  } else {
    // A cancelled edit needs no putting back; only one that the save refused has changes to take
    // out of the object.
    if (edit.WasRefused())
      edit.PutBack();
    // The mark was taken off above to find the wizard, so an edit that was not kept has to restore
    // it.
    if (wasWizard)
      object->MarkAsWizard();
  }
  if (result == 0 || result == 3 || (result == 2 && edit.WasRefused())) {
    // A new name or colour shows wherever the object is: the rows' cached
    // pictures are stale.
    m_view->MarkAllRowsChanged();
    m_view->Invalidate(TRUE);
  }
  // The marker served the save above; kept, it would go on naming the old
  // name in the object tables and in a later save of the object.
  if (!wasWizard)
    RemoveAttr(object->GetSet(), NxAtom("#oldname"));
  if (category)
    category->Add(object, nullptr);
  // As after an edit in its manager: what named the old name, and a user's
  // or group's other side of the membership, follow.
  if (result != 2 && !RwFollowKeptEdit(object, category, oldName, edit.Before())) {
    // Taken back: its former name shows again.
    m_view->MarkAllRowsChanged();
    m_view->Invalidate(TRUE);
  }
  // Comes after RwFollowKeptEdit, which still reads the state from edit.Before().
  edit.End();
  if (result == 3 || result == 4) {
    if (CRuleBase *base = m_view->GetRuleBase())
      base->UpdateAutomaticRules();
    m_view->Invalidate(TRUE);
  }
  m_view->InvalidateAllViews();
}

// Removes the selected object from the current row's cell. It marks the rules modified but leaves
// the object itself alone.
void CObjectListColumn::DeleteSelected()
{
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  if (!cell || m_selected < 0 || m_selected >= cell->GetCount())
    return;
  cell->RemoveAt(m_selected);
  // Left as it was, the index would now point at the object that moved up into the gap, and a
  // second delete would take that one.
  m_selected = -1;
  cell->ResetMarksIfEmpty();
  m_view->Invalidate(TRUE);
  m_view->InvalidateCurrentRow();
  m_view->SetKindModified();
}

// Whether the clipboard object may go into this row's cell. It may not if it contains an object
// already there, and it must match the "All" query of the column's candidate category. A column
// with a negative category, such as install on, takes whatever passes the first test.
int CObjectListColumn::CanPaste(int row)
{
  CNxObject *clip = GetClipboardObject();
  if (!clip)
    return 0;
  CRuleCell *cell = GetCell(row);
  for (int i = 0; cell && i < cell->GetCount(); ++i)
    if (clip->Contains(cell->GetAt(i)))
      return 0;
  CNxObjectStore *store = GetObjectStore();
  if (!store || m_candidateCategory < 0)
    return 1;
  return ObjectMatchesNamedQuery(clip->GetSet(), store->GetCategory(m_candidateCategory), "All") ? 1 : 0;
}

// Gives user groups a second chance: what the base test turns down is still accepted if it matches
// the "Groups" query of the user category.
int CSourceColumn::CanPaste(int row)
{
  if (CObjectListColumn::CanPaste(row))
    return 1;
  CNxObject *clip = GetClipboardObject();
  if (!clip)
    return 0;
  CRuleCell *cell = GetCell(row);
  // Repeated here because a 0 from the base test does not tell whether the object was already
  // covered by the cell or only failed the query.
  for (int i = 0; cell && i < cell->GetCount(); ++i)
    if (clip->Contains(cell->GetAt(i)))
      return 0;
  CNxObjectStore *store = GetObjectStore();
  return store && ObjectMatchesNamedQuery(clip->GetSet(), store->GetCategory(NXCAT_USER_RULES), "Groups") ? 1 : 0;
}

int CObjectListColumn::IsSelectedWizardObject()
{
  CRuleCell *cell = SelectedCell();
  if (!cell)
    return 0;
  return (cell->GetAt(m_selected)->GetFlags() & NXOBJ_WIZARD) ? 1 : 0;
}

// Returns the index copied, or -1 when nothing is selected; Cut relies on this.
int CObjectListColumn::Copy()
{
  CRuleCell *cell = SelectedCell();
  if (!cell)
    return -1;
  SetClipboardObject(cell->GetAt(m_selected));
  return m_selected;
}

// Deletes only after a copy was made, so a cut without a selection changes nothing.
void CObjectListColumn::Cut()
{
  if (Copy() >= 0)
    DeleteSelected();
}

void CObjectListColumn::Paste()
{
  CNxObject *clip = GetClipboardObject();
  CRuleCell *cell = GetCell(m_view->GetCurrentRow());
  if (!clip || !cell)
    return;
  // The cell is given the result of Clone, not the clipboard's pointer, and a clone that fails
  // leaves the cell as it was.
  CNxObject *copy = clip->Clone(1, 0);
  if (!copy)
    return;
  cell->Add(copy);
  m_view->InvalidateCurrentRow();
  m_view->SetKindModified();
}

int CObjectListColumn::IsCellNegated(int row)
{
  CRuleCell *cell = GetCell(row);
  return cell ? cell->IsNegate() : 0;
}

// Changes the cell only. Repainting and marking the rules modified are the caller's part, and a
// row without a cell is passed over; the same holds for SetCellMethod and SetCellShowValid.
void CObjectListColumn::SetCellNegated(int row, int on)
{
  if (CRuleCell *cell = GetCell(row))
    cell->SetNegate(on);
}

// A row without a cell reads as method 0.
int CObjectListColumn::GetCellMethod(int row)
{
  CRuleCell *cell = GetCell(row);
  return cell ? cell->GetMethod() : 0;
}

void CObjectListColumn::SetCellMethod(int row, int method)
{
  if (CRuleCell *cell = GetCell(row))
    cell->SetMethod(method);
}

int CObjectListColumn::GetCellShowValid(int row)
{
  CRuleCell *cell = GetCell(row);
  return cell ? cell->IsShowValidAddress() : 0;
}

void CObjectListColumn::SetCellShowValid(int row, int on)
{
  if (CRuleCell *cell = GetCell(row))
    cell->SetShowValidAddress(on);
}

// ---------------------------------------------------------------- clipboards

CNxObject *CNetObjClipColumn::GetClipboardObject()
{
  // The clipboard sits in the object store, so the columns of this class share one. Service
  // columns use m_copyBufferB instead, which keeps a copied service out of the network object
  // cells and the other way round.
  CNxObjectStore *store = GetObjectStore();
  return store ? store->m_copyBufferA : nullptr;
}

void CNetObjClipColumn::SetClipboardObject(CNxObject *object)
{
  if (CNxObjectStore *store = GetObjectStore())
    store->SetCopyBufferA(object);
}

CNxObject *CServiceClipColumn::GetClipboardObject()
{
  CNxObjectStore *store = GetObjectStore();
  return store ? store->m_copyBufferB : nullptr;
}

void CServiceClipColumn::SetClipboardObject(CNxObject *object)
{
  if (CNxObjectStore *store = GetObjectStore())
    store->SetCopyBufferB(object);
}

void CServiceClipColumn::CustomizeCellMenu(CMenu *menu, int)
{
  // An unknown server version reads as 0, so it grays the item too.
  if (ServerMajor() <= 2)
    menu->EnableMenuItem(ID_CELL_ADD_RESOURCE, MF_GRAYED);
}

// A filled cell has already settled how it translates, so the way that does not fit is grayed:
// hide in a static cell, the plain Add in a hide cell. An empty cell keeps both.
void CAdtrTranslatedSourceColumn::CustomizeCellMenu(CMenu *menu, int row)
{
  CRuleCell *cell = GetCell(row);
  if (!cell || cell->GetCount() == 0)
    return;
  menu->ModifyMenu(ID_CELL_ADD_HIDE, MF_BYCOMMAND | MF_STRING, ID_CELL_ADD_HIDE, LoadText(114));
  if (cell->GetMethod() == NX_ADTR_STATIC)
    menu->EnableMenuItem(ID_CELL_ADD_HIDE, MF_GRAYED);
  if (cell->GetMethod() == NX_ADTR_HIDE)
    menu->EnableMenuItem(ID_CELL_ADD, MF_GRAYED);
}

// ------------------------------------------------------------ rule number

void CRuleNumberColumn::OnRButtonDown(UINT, CPoint point, int row, CPoint)
{
  if (!m_view->HasWritePermission())
    return;
  if (Refused(4, row))
    return;
  CMenu menu;
  if (!menu.LoadMenu(135))
    return;
  CMenu *popup = menu.GetSubMenu(3);
  if (!popup)
    return;
  CRuleBaseTab *tab = m_view->GetTab();
  CNxRuleGeneral *rule = GetRule(row);
  if (tab && tab->IsRuleHidden(row))
    popup->CheckMenuItem(ID_RULE_HIDE, MF_CHECKED);
  if (rule && rule->IsDisabled())
    popup->CheckMenuItem(ID_RULE_DISABLE, MF_CHECKED);
  // In the rule base of index 2 a rule cannot be disabled from here; the check mark set above
  // still shows its state.
  if (m_view->GetActiveRuleBaseIndex() == 2)
    popup->EnableMenuItem(ID_RULE_DISABLE, MF_GRAYED);
  // Must come before the graying below: that one goes by position 5, counted in the finished
  // popup. Adding or moving an item ahead of it changes which one is grayed.
  AddRuleMenuItems(popup, row);
  CRuleBase *base = m_view->GetRuleBase();
  if (!base || base->IsClipboardEmpty())
    popup->EnableMenuItem(5, MF_BYPOSITION | MF_GRAYED);
  CPoint screen = ToScreen(m_view, point);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, m_view);
}

CSize CRuleNumberColumn::GetCellSize(CDC *dc, int row)
{
  CNxRuleGeneral *rule = GetRule(row);
  int n = rule ? rule->GetDisplayNumber() : 0;
  // The width goes by digits, not by the drawn text: number 42 with a widest character of 12 gives
  // 2 * 12 + 10 = 34. A missing rule and the number -1 count as one digit, and numbers from 1000
  // up as four.
  int digits = n < 10 ? 1 : n < 100 ? 2 : n < 1000 ? 3 : 4;
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  return CSize(digits * int(tm.tmMaxCharWidth) + 10, 30);
}

void CRuleNumberColumn::DrawCell(CDC *dc, int row, const CRect &rect)
{
  CNxRuleGeneral *rule = GetRule(row);
  if (!rule)
    return;
  char text[16];
  // -1 marks a rule that has no number to show, so a dash stands in its place.
  if (rule->GetDisplayNumber() == -1)
    snprintf(text, sizeof text, "-");
  else
    snprintf(text, sizeof text, "%d", rule->GetDisplayNumber());
  COLORREF old = dc->SetTextColor(RGB(255, 255, 255));
  int oldMode = dc->SetBkMode(TRANSPARENT);
  CRect r = rect;
  dc->DrawText(text, int(strlen(text)), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  dc->SetBkMode(oldMode);
  dc->SetTextColor(old);
  // A disabled rule is crossed out from corner to corner, over its number. The old pen is selected
  // back before the local one is destroyed, as GDI requires of a pen still in use by a DC.
  if (rule->IsDisabled()) {
    CPen pen(0, 3, RGB(255, 0, 0));
    CPen *oldPen = dc->SelectObject(&pen);
    dc->MoveTo(rect.left, rect.top);
    dc->LineTo(rect.right, rect.bottom);
    dc->MoveTo(rect.right, rect.top);
    dc->LineTo(rect.left, rect.bottom);
    dc->SelectObject(oldPen);
  }
}

// ------------------------------------------------------------------ comment

namespace {

// The lines of a comment as a cell shows them: a stored comment keeps its
// line breaks as ";".
std::vector<CString> CommentParts(const CString &comment)
{
  return NxShownLines(std::string_view(comment.GetString(), size_t(comment.GetLength())), ';', CCommentColumn::kShownLines);
}

// On paper a comment's parts are wrapped at blanks to about forty characters
// a line: a long comment kept on one line would make the grid so wide that
// the whole page shrinks to fit it. The DC has the comment's font.
std::vector<std::string> PrintedCommentLines(CDC *dc, const CString &comment)
{
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  // With an average character width of 7 the limit is 280. The lower bound of 1 keeps it above
  // zero when the font's metrics read 0.
  int limit = std::max(1, int(tm.tmAveCharWidth)) * 40;
  std::vector<std::string> lines;
  for (const CString &shown : CommentParts(comment)) {
    std::string part = shown.GetString();
    std::string line;
    // Takes the words one by one and leaves at the last, which no blank follows. An empty part
    // runs through once and yields one empty line, so blank lines of the comment survive.
    for (size_t i = 0;;) {
      size_t blank = part.find(' ', i);
      std::string word = part.substr(i, blank == std::string::npos ? std::string::npos : blank - i);
      std::string longer = line.empty() ? word : line + " " + word;
      // The line is tested for being empty first: a single word wider than the limit then stands
      // on a line of its own instead of pushing an empty one ahead of it.
      if (!line.empty() && dc->GetTextExtent(longer.c_str(), int(longer.size())).cx > limit) {
        lines.push_back(line);
        line = word;
      } else {
        line = longer;
      }
      if (blank == std::string::npos)
        break;
      i = blank + 1;
    }
    lines.push_back(line);
    // Wrapped, the lines of a page's cell are bounded as on screen.
    if (int(lines.size()) >= CCommentColumn::kShownLines) {
      // One place is kept free for the dots, so the result has exactly kShownLines entries.
      lines.resize(size_t(CCommentColumn::kShownLines - 1));
      lines.push_back("...");
      break;
    }
  }
  return lines;
}

}  // namespace

void CCommentColumn::OnLButtonDblClk(UINT, CPoint, int row, CPoint)
{
  if (!m_view->HasWritePermission())
    return;
  if (Refused(2, row))
    return;
  m_view->EditRuleComment();
}

void CCommentColumn::OnRButtonDown(UINT, CPoint point, int, CPoint)
{
  CMenu menu;
  menu.CreatePopupMenu();
  menu.AppendMenu(MF_STRING | (m_view->HasWritePermission() ? 0 : MF_GRAYED), ID_EDIT_COMMENT, LoadText(61781));
  CPoint screen = ToScreen(m_view, point);
  menu.TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, m_view);
}

// Measures with the same font and the same splitting into lines as DrawCell; if one changes, the
// other has to follow or the text no longer fits its cell. Three lines of height 14 make a cell 42
// high.
CSize CCommentColumn::GetCellSize(CDC *dc, int row)
{
  CNxRuleGeneral *rule = GetRule(row);
  if (!rule)
    return CSize(0, 0);
  std::vector<CString> parts = CommentParts(rule->GetComment());
  CFont *font = nullptr;
  CFont *old = nullptr;
  if (NxDrawGetFont(dc, 8, &font) && font)
    old = dc->SelectObject(font);
  // "Ag" reaches both above and below the base line, so the height suits any text and also holds
  // for empty lines.
  int width = 0, lineHeight = dc->GetTextExtent("Ag", 2).cy;
  int lines = int(parts.size());
  if (dc->IsPrinting()) {
    // On paper long parts wrap, so the page need not shrink to fit them.
    std::vector<std::string> printed = PrintedCommentLines(dc, rule->GetComment());
    for (const std::string &line : printed)
      width = std::max(width, int(dc->GetTextExtent(line.c_str(), int(line.size())).cx));
    lines = int(printed.size());
  } else {
    // As wide as the widest line, as high as all of them.
    for (const CString &part : parts)
      if (!part.IsEmpty())
        width = std::max(width, int(dc->GetTextExtent(part, part.GetLength()).cx));
  }
  if (old)
    dc->SelectObject(old);
  return CSize(width, lineHeight * lines);
}

void CCommentColumn::DrawCell(CDC *dc, int row, const CRect &rect)
{
  CNxRuleGeneral *rule = GetRule(row);
  if (!rule || rule->GetComment().IsEmpty())
    return;
  CFont *font = nullptr;
  CFont *old = nullptr;
  if (NxDrawGetFont(dc, 8, &font) && font)
    old = dc->SelectObject(font);
  int mode = dc->SetBkMode(TRANSPARENT);
  // Readable on the row's colour: a hidden rule's blue too.
  COLORREF colour = dc->SetTextColor(NxReadableTextColour(dc->GetTextColor(), dc->GetBkColor()));
  int lineHeight = dc->GetTextExtent("Ag", 2).cy;
  if (dc->IsPrinting()) {
    // Drawn line by line from the top, with the same wrapping that GetCellSize counted for paper.
    int y = rect.top;
    for (const std::string &printed : PrintedCommentLines(dc, rule->GetComment())) {
      dc->TextOut(rect.left, y, printed.c_str(), int(printed.size()));
      y += lineHeight;
    }
  }
  CRect line = rect;
  // One line for each part, each drawn on its own.
  for (const CString &part : dc->IsPrinting() ? std::vector<CString>() : CommentParts(rule->GetComment())) {
    // The lines past a laid-out cell's bottom are left out.
    if (rect.Height() > 0 && line.top >= rect.bottom)
      break;
    line.bottom = line.top + lineHeight;
    // An empty part draws nothing but still moves down one line, which keeps the gaps that
    // GetCellSize counted.
    if (!part.IsEmpty())
      dc->DrawText(part, part.GetLength(), &line, DT_LEFT | DT_NOPREFIX | DT_SINGLELINE);
    line.top += lineHeight;
  }
  dc->SetTextColor(colour);
  dc->SetBkMode(mode);
  if (old)
    dc->SelectObject(old);
}

// ----------------------------------------------------------- menu objects

CMenuObjColumn::CMenuObjColumn(CNxRulesView *view, UINT headerId, int width, int columnIndex, DWORD flags,
                               int cellIndex, CObList *objects)
    : CRuleColumn(view, headerId, width, columnIndex, flags, cellIndex), m_objects(objects)
{
}

// One size for all rows: the largest width and height among the objects on offer, so another
// choice in a cell does not alter the layout. It is worked out at the first call and reused while
// m_itemSize is not zero.
CSize CMenuObjColumn::GetCellSize(CDC *dc, int)
{
  if (m_itemSize.cx == 0 && m_itemSize.cy == 0 && m_objects) {
    for (POSITION pos = m_objects->GetHeadPosition(); pos;) {
      CNxObject *object = static_cast<CNxObject *>(m_objects->GetNext(pos));
      if (!object)
        continue;
      CSize extent = object->CalcExtent(dc, 0);
      m_itemSize.cx = std::max(m_itemSize.cx, extent.cx);
      m_itemSize.cy = std::max(m_itemSize.cy, extent.cy);
    }
  }
  return m_itemSize;
}

// The first object is the cell's choice. An action cell can hold an encryption object besides it,
// which EncryptionObjectOf looks up.
CNxObject *CMenuObjColumn::GetCellObject(int row)
{
  CRuleCell *cell = GetCell(row);
  return cell && cell->GetCount() > 0 ? cell->GetAt(0) : nullptr;
}

// Replaces all that the cell holds; a null object just empties it. Marking the rules modified is
// left to the caller.
void CMenuObjColumn::SetCellObject(int row, CNxObject *object)
{
  CRuleCell *cell = GetCell(row);
  if (!cell)
    return;
  cell->RemoveAll();
  if (object)
    cell->Add(object);
}

void CMenuObjColumn::DrawCell(CDC *dc, int row, const CRect &rect)
{
  if (CNxObject *object = GetCellObject(row))
    object->Draw(dc, &rect, NxDrawIsPrinting(dc) ? 4 : 0x40000004, 0);
}

void CMenuObjColumn::OnMenuCommand(UINT id)
{
  if (!m_objects || id < ID_OBJMENU_FIRST)
    return;
  // The command id is an offset into the list on offer: ID_OBJMENU_FIRST + 2 means its third
  // object. An id past the end finds no position and is ignored.
  POSITION pos = m_objects->FindIndex(INT_PTR(id - ID_OBJMENU_FIRST));
  if (!pos)
    return;
  CNxObject *offered = static_cast<CNxObject *>(m_objects->GetAt(pos));
  CNxObject *copy = offered ? offered->Clone(1, 0) : nullptr;
  if (!copy)
    return;
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  if (!cell) {
    // The clone was meant for the cell and has no place to go. It is deleted only if it belongs to
    // no category.
    if (!copy->GetCategory())
      delete copy;
    return;
  }
  // The whole cell is cleared, so an encryption object that stood beside the old choice goes too.
  cell->RemoveAll();
  cell->Add(copy);
  InvalidateCurrentCell(TRUE);
  m_view->SetKindModified();
}

void CMenuObjColumn::EditProperties()
{
  CNxObject *object = GetCellObject(m_view->GetCurrentRow());
  if (!object || !(object->GetFlags() & NXOBJ_HAS_PROPERTIES))
    return;
  // As in EditSelectedObject, 2 means that nothing was kept, so the rules stay unmarked.
  if (object->Edit() != 2)
    m_view->SetKindModified();
}

void CActionColumn::OnLButtonDblClk(UINT, CPoint, int row, CPoint)
{
  // In this grid mode the menu has no properties item either, so both ways to the properties are
  // closed together.
  if (RwGridMode() == 259)
    return;
  if (Refused(1, row))
    return;
  EditProperties();
}

namespace {

// Whether the cell holds an encryption action.
CNxObject *EncryptionObjectOf(CRuleCell *cell)
{
  // Gives the object itself, not just a yes, as EditEncryption opens it. The loop's test covers a
  // null cell, which yields null.
  for (int i = 0; cell && i < cell->GetCount(); ++i)
    if (cell->GetAt(i)->IsKindOf(RUNTIME_CLASS(CNxEncryptMenuObj)))
      return cell->GetAt(i);
  return nullptr;
}

}  // namespace

// The menu starts out as the list of actions on offer; the cell's own items are then inserted
// above them, unless the grid is in mode 259.
void CActionColumn::OnRButtonDown(UINT, CPoint point, int row, CPoint)
{
  CNxObjMenu menu(ID_OBJMENU_FIRST, m_objects, TRUE);
  if (Refused(4, row))
    return;
  m_view->SetMenuColumn(this);
  BOOL write = m_view->HasWritePermission();
  int top = 0;
  if (RwGridMode() != 259) {
    CNxObject *object = GetCellObject(row);
    DWORD flags = object ? object->GetFlags() : 0;
    CNxObject *encryption = EncryptionObjectOf(GetCell(row));
    DWORD permissions = Permissions();
    int pos = 0;
    menu.InsertMenu(pos++, MF_BYPOSITION | MF_STRING | ((flags & NXOBJ_HAS_PROPERTIES) ? 0 : MF_GRAYED),
                    ID_CELL_PROPERTIES, LoadText((permissions & 0x40000) ? 545 : 671));
    if (ServerMajor() >= 3) {
      // Adding or removing encryption needs an action that allows it and write permission. Editing
      // it, below, needs encryption to be present but no write permission, so it can still be
      // looked at.
      menu.InsertMenu(pos++, MF_BYPOSITION | MF_STRING | ((flags & NXOBJ_ENCRYPTABLE) && write ? 0 : MF_GRAYED),
                      ID_CELL_TOGGLE_ENCRYPTION, LoadText(encryption ? 689 : 688));
      menu.InsertMenu(pos++,
                      MF_BYPOSITION | MF_STRING | ((flags & NXOBJ_ENCRYPTABLE) && encryption ? 0 : MF_GRAYED),
                      ID_CELL_EDIT_ENCRYPTION, LoadText((permissions & 0x40000) ? 687 : 690));
    }
    menu.InsertMenu(pos++, MF_BYPOSITION | MF_SEPARATOR);
    // The first position after the inserted items: 4 with the two encryption items, 2 without.
    // Without write permission only the actions from there on are grayed, and the properties stay
    // within reach.
    top = pos;
    if (!write)
      GrayFrom(&menu, top);
  }
  CPoint screen = ToScreen(m_view, point);
  menu.Track(m_view, screen.x, screen.y);
}

// Takes the encryption object out of the current cell if there is one to take, otherwise adds a
// clone of the first one on offer.
void CActionColumn::ToggleEncryption()
{
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  if (!cell)
    return;
  if (RuleRowLayout *layout = m_view->GetRuleLayout(row))
    layout->entry[RuleRowLayout::kNeedsLayout] = 1;
  m_view->SetKindModified();
  for (int i = 0; i < cell->GetCount(); ++i) {
    CNxObject *object = cell->GetAt(i);
    // Only an encryption object outside any category is removed. One that has a category stays,
    // and since the cell then still holds encryption, nothing is added below either.
    if (object->IsKindOf(RUNTIME_CLASS(CNxEncryptMenuObj)) && !object->GetCategory()) {
      cell->RemoveAt(i);
      InvalidateCurrentCell(TRUE);
      return;
    }
  }
  if (EncryptionObjectOf(cell) == nullptr && m_objects) {
    for (POSITION pos = m_objects->GetHeadPosition(); pos;) {
      CNxObject *object = static_cast<CNxObject *>(m_objects->GetNext(pos));
      if (object && object->IsKindOf(RUNTIME_CLASS(CNxEncryptMenuObj))) {
        if (CNxObject *copy = object->Clone(1, 0))
          cell->Add(copy);
        break;
      }
    }
  }
  InvalidateCurrentCell(TRUE);
}

int CActionColumn::CanEditEncryption()
{
  CNxObject *object = GetCellObject(m_view->GetCurrentRow());
  return object && (object->GetFlags() & NXOBJ_ENCRYPTABLE) && EncryptionObjectOf(GetCell(m_view->GetCurrentRow()));
}

void CActionColumn::EditEncryption()
{
  if (!CanEditEncryption())
    return;
  // Cannot be null here: CanEditEncryption has just found it in the same cell.
  CNxObject *encryption = EncryptionObjectOf(GetCell(m_view->GetCurrentRow()));
  if (encryption->Edit() != 2)
    m_view->SetKindModified();
}

// Only the first object is drawn. The encryption object beside it shows through an extra flag on
// that one, not as a picture of its own.
void CActionColumn::DrawCell(CDC *dc, int row, const CRect &rect)
{
  CNxObject *object = GetCellObject(row);
  if (!object)
    return;
  DWORD flags = NxDrawIsPrinting(dc) ? 4 : 0x40000004;
  if (EncryptionObjectOf(GetCell(row)))
    flags |= 0x10000000;
  object->Draw(dc, &rect, flags, 0);
}

void CTrackColumn::OnRButtonDown(UINT, CPoint point, int row, CPoint)
{
  CNxObjMenu menu(ID_OBJMENU_FIRST, m_objects, TRUE);
  if (Refused(4, row))
    return;
  m_view->SetMenuColumn(this);
  BOOL write = m_view->HasWritePermission();
  // Done before the properties item is inserted, so that item stays usable without write
  // permission.
  if (!write)
    GrayFrom(&menu, 0);
  CNxObject *object = GetCellObject(row);
  if (object && (object->GetFlags() & NXOBJ_HAS_PROPERTIES)) {
    // Both insertions are at position 0, so the separator goes in first and ends up below the
    // properties item.
    menu.InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR);
    menu.InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_CELL_PROPERTIES, LoadText(write ? 545 : 671));
  }
  CPoint screen = ToScreen(m_view, point);
  menu.Track(m_view, screen.x, screen.y);
}

// ------------------------------------------------------------- install on

int RwObjectMatchesQuery(CNxObject *object, const char *query)
{
  // A query that does not parse or cannot be evaluated matches nothing.
  CNxQuery q(query);
  if (!q.Parse())
    return 0;
  int truth = 0;
  return q.Evaluate(object->GetSet(), truth) && truth;
}

CInstallOnColumn::CInstallOnColumn(CNxRulesView *view, UINT headerId, int width, int columnIndex, int cellIndex,
                                   DWORD flags, const char *query, UINT help)
    : CObjectListColumn(view, headerId, 5, width, columnIndex, cellIndex, -1, -1, -1, flags), m_query(query)
{
  // Replaces the text id that the base constructor chose from the flags.
  m_emptyTextId = 61655;
  m_helpContext = help;
}

namespace {

int CellHolds(CRuleCell *cell, CNxObject *object)
{
  // Compared by name as well as by pointer, so another object of the same name also counts as
  // already there.
  for (int i = 0; cell && i < cell->GetCount(); ++i)
    if (cell->GetAt(i) == object || strcmp(cell->GetAt(i)->GetName(), object->GetName()) == 0)
      return 1;
  return 0;
}

}  // namespace

// Fills the menu with the targets that the cell does not hold yet and notes each item's id in
// m_targets for OnMenuCommand. Returns 1 when there is nothing to choose, also without a store.
// With gatewayListsOnly just the three lists named below are offered.
int CInstallOnColumn::FillTargetMenuOf(CNxObjMenu *menu, int row, bool gatewayListsOnly)
{
  int nothing = 1;
  // Cleared before any return, so ids from an earlier menu cannot lead to an object later.
  m_targets.clear();
  CNxObjectStore *store = GetObjectStore();
  if (!store)
    return 1;
  CRuleCell *cell = GetCell(row);
  CObList &targets = store->GetInstallTargets();
  // No target whose removal waits for its answer: the cell would lose it
  // then, and read All if it was the only one.
  const CRwOfferedObjects offered;
  for (POSITION pos = targets.GetHeadPosition(); pos;) {
    CNxObject *object = static_cast<CNxObject *>(targets.GetNext(pos));
    if (!object || !offered.Offers(object))
      continue;
    const char *name = object->GetName();
    if (gatewayListsOnly && strcmp(name, "Targets") && strcmp(name, "Gateways") && strcmp(name, "Integrated FireWalls"))
      continue;
    if (CellHolds(cell, object))
      continue;
    m_targets[UINT(menu->AddObject(object))] = object;
    // "Targets" opens a dialog and is no target itself. If it is the only entry, the scan below
    // decides whether that dialog would have something to offer.
    if (strcmp(name, "Targets") != 0)
      nothing = 0;
  }
  if (nothing) {
    CNxQuery query(m_query);
    if (query.Parse()) {
      CNxObjectCategory *netobj = store->GetCategory(NXCAT_NETOBJ);
      CNxObject *object = nullptr;
      // Stops at the first network object that matches the query. With gatewayListsOnly, one that
      // the cell already holds does not count.
      for (POSITION pos = netobj->GetStartPosition(); pos && nothing;) {
        netobj->GetNextObject(pos, object);
        int truth = 0;
        if ((!gatewayListsOnly || !CellHolds(cell, object)) && offered.Offers(object) &&
            query.Evaluate(object->GetSet(), truth) && truth)
          nothing = 0;
      }
    }
  }
  return nothing;
}

int CInstallOnColumn::FillTargetMenu(CNxObjMenu *menu, int row) { return FillTargetMenuOf(menu, row, false); }

int CAdtrInstallOnColumn::FillTargetMenu(CNxObjMenu *menu, int row) { return FillTargetMenuOf(menu, row, true); }

void CInstallOnColumn::OnRButtonDown(UINT, CPoint point, int row, CPoint inCell)
{
  if (Refused(4, row))
    return;
  CMenu menu;
  if (!menu.LoadMenu(135))
    return;
  CMenu *popup = menu.GetSubMenu(5);
  if (!popup)
    return;
  CNxObjMenu *targets = new CNxObjMenu(ID_OBJMENU_FIRST, nullptr, TRUE);
  m_view->SetMenuColumn(this);
  SelectItemAt(row, inCell);
  int nothing = FillTargetMenu(targets, row);
  BOOL write = m_view->HasWritePermission();
  if (!write)
    GrayFrom(targets, 0);
  // The "&Add" item becomes the pop-up of targets (the menu takes it over;
  // the object keeps its owner-drawing for as long as the menu is shown).
  HMENU sub = targets->GetSafeHmenu();
  popup->ModifyMenu(ID_CELL_ADD_TARGET, MF_BYCOMMAND | MF_POPUP | (nothing ? MF_GRAYED : 0), UINT_PTR(sub), "Add");
  CRuleCell *cell = GetCell(row);
  // The last target cannot be deleted here: an empty cell stands for all targets, so removing it
  // would widen the rule.
  if (!cell || cell->GetCount() < 2 || !write)
    popup->EnableMenuItem(ID_CELL_DELETE, MF_GRAYED);
  targets->MeasureAll(m_view);
  CPoint screen = ToScreen(m_view, point);
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, m_view);
  // The pop-up belongs to the loaded menu now; the object lets go of it.
  targets->Detach();
  // The command is resolved through m_targets, which outlives this object, so it still finds its
  // target once the menu is gone.
  delete targets;
}

void CInstallOnColumn::OnLButtonDblClk(UINT, CPoint point, int row, CPoint inCell)
{
  if (Refused(3, row))
    return;
  SelectItemAt(row, inCell);
  CNxObjMenu menu(ID_OBJMENU_FIRST, nullptr, TRUE);
  // Nonzero means no target is left to choose, so a message takes the place of the menu.
  if (FillTargetMenu(&menu, row)) {
    AfxMessageBox(617, MB_OK | MB_ICONEXCLAMATION);
    return;
  }
  m_view->SetMenuColumn(this);
  if (!m_view->HasWritePermission())
    GrayFrom(&menu, 0);
  CPoint screen = ToScreen(m_view, point);
  menu.Track(m_view, screen.x, screen.y);
}

void CInstallOnColumn::OnMenuCommand(UINT id)
{
  // Only ids handed out by the last FillTargetMenuOf are known; others are ignored.
  auto it = m_targets.find(id);
  if (it == m_targets.end())
    return;
  CNxObject *object = it->second;
  int row = m_view->GetCurrentRow();
  CRuleCell *cell = GetCell(row);
  if (!cell)
    return;
  CNxObjectStore *store = GetObjectStore();
  if (strcmp(object->GetName(), "Targets") == 0) {
    // The dialog's choice takes the place of the "Targets" entry from here on; a cancelled dialog
    // leaves the cell untouched.
    CSelectTargetDlg dialog(cell, m_query, cell->GetCount() > 0, m_view);
    if (dialog.DoModal() != IDOK || !dialog.GetResult())
      return;
    object = dialog.GetResult();
  }
  if (store && object == static_cast<CNxObject *>(store->GetAllTarget())) {
    // "All": the cell empties (and shows "All"); the rule base changed.
    cell->RemoveAll();
  } else {
    // The target itself is added, not a clone as in CMenuObjColumn.
    cell->Add(object);
  }
  // The cell's contents have changed, so the old index no longer stands for what was selected.
  m_selected = -1;
  m_view->SetKindModified();
  m_view->Invalidate(TRUE);
  InvalidateCurrentCell(FALSE);
}
