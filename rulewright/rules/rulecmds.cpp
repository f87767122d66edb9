// The rule grid's commands: rule editing, hiding, the cell menus' commands
// routed to the current column, and Print Preview.
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/core/cmdstate.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "platform/qt/afxids.h"
#include "platform/qt/menu.h"
#include "platform/qt/print.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulemodelhost.h"
#include "rules/model/ruletab.h"
#include "rules/editorhost.h"
#include "rules/maskdlg.h"
#include "rules/querydlgs.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"

// Several cell commands, ID_CELL_ADD among them, have no update entry, and MFC leaves such
// commands enabled. Their handlers therefore check for a suitable column themselves and do nothing
// without one.
BEGIN_MESSAGE_MAP(CNxRulesView, CScrollView)
  ON_COMMAND(ID_RULE_INSERT_AFTER, OnInsertAfter)
  ON_COMMAND(ID_RULE_INSERT_BEFORE, OnInsertBefore)
  ON_COMMAND(ID_RULE_ADD_BOTTOM, OnAddBottom)
  ON_COMMAND(ID_RULE_ADD_TOP, OnAddTop)
  ON_UPDATE_COMMAND_UI(ID_RULE_INSERT_AFTER, OnUpdateInsert)
  ON_UPDATE_COMMAND_UI(ID_RULE_INSERT_BEFORE, OnUpdateInsert)
  ON_UPDATE_COMMAND_UI(ID_RULE_ADD_BOTTOM, OnUpdateAddEnd)
  ON_UPDATE_COMMAND_UI(ID_RULE_ADD_TOP, OnUpdateAddEnd)
  ON_COMMAND(ID_RULE_DELETE, OnDeleteRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_DELETE, OnUpdateDeleteRule)
  ON_COMMAND(ID_RULE_COPY, OnCopyRule)
  ON_COMMAND(ID_RULE_CUT, OnCutRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_COPY, OnUpdateCopyRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_CUT, OnUpdateCopyRule)
  ON_COMMAND(ID_RULE_PASTE_AFTER, OnPasteAfter)
  ON_COMMAND(ID_RULE_PASTE_BEFORE, OnPasteBefore)
  ON_COMMAND(ID_RULE_PASTE_BOTTOM, OnPasteBottom)
  ON_COMMAND(ID_RULE_PASTE_TOP, OnPasteTop)
  ON_UPDATE_COMMAND_UI(ID_RULE_PASTE_AFTER, OnUpdatePasteRow)
  ON_UPDATE_COMMAND_UI(ID_RULE_PASTE_BEFORE, OnUpdatePasteRow)
  ON_UPDATE_COMMAND_UI(ID_RULE_PASTE_BOTTOM, OnUpdatePasteEnd)
  ON_UPDATE_COMMAND_UI(ID_RULE_PASTE_TOP, OnUpdatePasteEnd)
  ON_COMMAND(ID_RULE_HIDE, OnHideRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_HIDE, OnUpdateHideRule)
  ON_COMMAND(ID_RULE_DISABLE, OnDisableRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_DISABLE, OnUpdateDisableRule)
  ON_COMMAND(ID_RULE_CLEAR_MASK, OnClearMask)
  ON_UPDATE_COMMAND_UI(ID_RULE_CLEAR_MASK, OnUpdateClearMask)
  ON_COMMAND(ID_RULE_MANAGE_MASKS, OnManageMasks)
  ON_UPDATE_COMMAND_UI(ID_RULE_MANAGE_MASKS, OnUpdateManageMasks)
  ON_COMMAND(ID_RULE_QUERIES, OnRuleQueries)
  ON_UPDATE_COMMAND_UI(ID_RULE_QUERIES, OnUpdateRuleQueries)
  ON_COMMAND(ID_RULE_SHOW_HIDDEN, OnShowHidden)
  ON_UPDATE_COMMAND_UI(ID_RULE_SHOW_HIDDEN, OnUpdateShowHidden)
  ON_COMMAND(ID_CELL_ADD, OnCellAdd)
  ON_COMMAND(ID_CELL_ADD_USERS, OnCellAddSpecial)
  ON_COMMAND(ID_CELL_EDIT, OnCellEdit)
  ON_COMMAND(ID_CELL_WIZARD, OnCellWizard)
  ON_COMMAND(ID_CELL_DELETE, OnCellDelete)
  ON_COMMAND(ID_CELL_COPY, OnCellCopy)
  ON_COMMAND(ID_CELL_CUT, OnCellCut)
  ON_COMMAND(ID_CELL_PASTE, OnCellPaste)
  ON_COMMAND(ID_CELL_ADD_RESOURCE, OnCellAddWithResource)
  ON_COMMAND(ID_CELL_NEGATE, OnCellNegate)
  ON_COMMAND_RANGE(ID_OBJMENU_FIRST, ID_OBJMENU_LAST, OnObjectMenu)
  ON_COMMAND(ID_CELL_PROPERTIES, OnEditProperties)
  ON_COMMAND(ID_CELL_EDIT_ENCRYPTION, OnEditEncryption)
  ON_UPDATE_COMMAND_UI(ID_CELL_EDIT_ENCRYPTION, OnUpdateEditEncryption)
  ON_UPDATE_COMMAND_UI(ID_CELL_WIZARD, OnUpdateCellWizard)
  ON_COMMAND(ID_CELL_TOGGLE_ENCRYPTION, OnToggleEncryption)
  ON_COMMAND(ID_EDIT_COMMENT, OnEditComment)
  ON_COMMAND(ID_RULE_PRINT_PREVIEW, OnPrintPreviewCmd)
  ON_COMMAND(ID_FILE_PRINT, OnFilePrint)
  ON_UPDATE_COMMAND_UI(57637, OnUpdateWritePermission)
  ON_UPDATE_COMMAND_UI(32836, OnUpdateWritePermission)
  ON_UPDATE_COMMAND_UI(32837, OnUpdateWritePermission)
  // The object managers (objmanagers.cpp).
  ON_COMMAND(ID_MANAGE_NETOBJ, OnManageNetObjects)
  ON_COMMAND(ID_MANAGE_SERVICES, OnManageServices)
  ON_COMMAND(ID_MANAGE_RESOURCES, OnManageResources)
  ON_UPDATE_COMMAND_UI(ID_MANAGE_RESOURCES, OnUpdateManageResources)
  ON_COMMAND(ID_MANAGE_SERVERS, OnManageServers)
  ON_COMMAND(ID_MANAGE_TIME, OnManageTime)
  ON_COMMAND(ID_MANAGE_KEYS, OnManageKeys)
  ON_UPDATE_COMMAND_UI(ID_MANAGE_KEYS, OnUpdateManageKeys)
  ON_COMMAND(ID_MANAGE_AU_USERS, OnManageAccountUnitUsers)
  ON_UPDATE_COMMAND_UI(ID_MANAGE_AU_USERS, OnUpdateManageAccountUnitUsers)
END_MESSAGE_MAP()

// ------------------------------------------------------------ rule editing

BOOL CNxRulesView::OffersCommand(UINT id)
{
  return NxCommandEnabled(this, id);
}

// An insertion is placed relative to the current row, so it needs a valid one. Adding at either
// end, below, needs only the write permission.
void CNxRulesView::OnUpdateInsert(CCmdUI *ui) { ui->Enable(IsCurrentRowValid() && HasWritePermission()); }

void CNxRulesView::OnUpdateAddEnd(CCmdUI *ui) { ui->Enable(HasWritePermission()); }

// Like the other editing handlers, asks Refused first and changes nothing when it returns true.
// The row passed is the one the edit is relative to; the commands for the top and bottom pass -1
// because no row is involved.
void CNxRulesView::OnInsertAfter()
{
  if (!Refused(NXEDIT_PASTE_BELOW, m_currentRow))
    InsertRuleAfter();
}

void CNxRulesView::OnInsertBefore()
{
  if (!Refused(NXEDIT_PASTE_ABOVE, m_currentRow))
    InsertRuleBefore();
}

void CNxRulesView::OnAddBottom()
{
  if (!Refused(NXEDIT_PASTE_BOTTOM, -1))
    AddRuleAtBottom();
}

void CNxRulesView::OnAddTop()
{
  if (!Refused(NXEDIT_PASTE_TOP, -1))
    AddRuleAtTop();
}

void CNxRulesView::OnUpdateDeleteRule(CCmdUI *ui)
{
  ui->Enable(HasWritePermission() && IsLoaded() && GetRuleCount() > 0 && IsCurrentRowValid());
}

// Expects a valid current row, which both callers check before they get here. Any answer but Yes
// leaves the rule base untouched.
void CNxRulesView::DeleteCurrentRule()
{
  CString number;
  // Rows count from 0 but the user sees numbers from 1, so row 4 is asked about as rule 5.
  number.Format("%d", m_currentRow + 1);
  CString text;
  AfxFormatString1(text, 5559, number);
  if (AfxMessageBox(text, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Kept apart from m_currentRow, which may be moved below while the documents's views still have
  // to be told the old index.
  const int deleted = m_currentRow;
  m_ruleBase->DeleteRule(deleted);
  SetKindModified();
  m_layoutChanged = TRUE;
  int count = GetRuleCount();
  // The rules after the deleted one move up and get new numbers. Deleting row 2 of five leaves a
  // count of 4, so rows 2 and 3 are marked.
  for (int row = deleted; row < count; ++row)
    GetRuleLayout(row)->entry[RuleRowLayout::kNumberChanged] = 1;
  // Keeps the current row inside the rule base. Deleting row 4 of five leaves 3 as current;
  // deleting the only rule leaves -1, which means no current row.
  if (m_currentRow >= count)
    m_currentRow = count - 1;
  // The other views (a tree of the rules among them) learn of it.
  if (CNxRulesDoc *doc = GetRulesDoc())
    doc->RuleDeleted(deleted);
  if (m_hWnd)
    Invalidate(TRUE);
}

void CNxRulesView::OnDeleteRule()
{
  if (!IsCurrentRowValid() || Refused(NXEDIT_DELETE, m_currentRow))
    return;
  DeleteCurrentRule();
}

void CNxRulesView::OnUpdateCopyRule(CCmdUI *ui) { ui->Enable(HasWritePermission() && IsLoaded() && IsCurrentRowValid()); }

void CNxRulesView::OnCopyRule()
{
  if (!IsCurrentRowValid() || Refused(NXEDIT_COPY, m_currentRow))
    return;
  m_ruleBase->CopyRule(m_currentRow);
}

// The cast gives null when the column is of another kind, and the cell commands rely on that to do
// nothing there.
CObjectListColumn *CNxRulesView::CurrentObjectColumn()
{
  return dynamic_cast<CObjectListColumn *>(GetColumn(m_currentColumn));
}

// The current column, but only when an object in the current row's cell is selected. The column's
// selected index is asked for without a row, so it is checked against this cell: index 2 in a cell
// of two objects gives null.
CObjectListColumn *CNxRulesView::SelectedObjectColumn()
{
  CObjectListColumn *column = CurrentObjectColumn();
  if (!column || !IsCurrentRowValid())
    return nullptr;
  CRuleCell *cell = column->GetCellObjects(m_currentRow);
  int item = column->GetSelectedItem();
  return cell && item >= 0 && item < cell->GetCount() ? column : nullptr;
}

// Cuts the selected object if there is one, otherwise the whole rule. It asks Refused about a
// deletion rather than a copy, since either way something is removed.
void CNxRulesView::OnCutRule()
{
  if (!IsCurrentRowValid() || Refused(NXEDIT_DELETE, m_currentRow))
    return;
  if (CObjectListColumn *column = SelectedObjectColumn()) {
    // The only target of an Install On cell stays: an empty cell would
    // mean "All" and widen the rule.
    CRuleCell *cell = column->GetCellObjects(m_currentRow);
    if (dynamic_cast<CInstallOnColumn *>(column) && cell->GetCount() == 1) {
      MessageBeep(0);
      return;
    }
    // As the cell menu's Cut: the object goes to its clipboard first, so
    // that Paste can put it in another cell.
    column->Cut();
    return;
  }
  // The copy is made before the question in DeleteCurrentRule, so after a No the rule stays where
  // it is and the clipboard still holds its copy.
  m_ruleBase->CopyRule(m_currentRow);
  DeleteCurrentRule();
}

void CNxRulesView::OnUpdatePasteRow(CCmdUI *ui)
{
  // IsLoaded is tested first because the last test goes through m_ruleBase.
  ui->Enable(IsLoaded() && IsCurrentRowValid() && !m_ruleBase->IsClipboardEmpty());
}

void CNxRulesView::OnUpdatePasteEnd(CCmdUI *ui) { ui->Enable(IsLoaded() && !m_ruleBase->IsClipboardEmpty()); }

void CNxRulesView::OnPasteAfter()
{
  if (!IsCurrentRowValid() || Refused(NXEDIT_PASTE_BELOW, m_currentRow))
    return;
  SetKindModified();
  // Pasting after row 3 asks for index 4. The index PasteRule returns, not the one asked for,
  // becomes the current row.
  int row = m_ruleBase->PasteRule(m_currentRow + 1);
  MakeNewRowCurrent(row, row);
}

void CNxRulesView::OnPasteBefore()
{
  if (!IsCurrentRowValid() || Refused(NXEDIT_PASTE_ABOVE, m_currentRow))
    return;
  SetKindModified();
  // Takes the current row's own index, so the rule that was there ends up below the pasted one.
  int row = m_ruleBase->PasteRule(m_currentRow);
  MakeNewRowCurrent(row, row);
}

// Needs a loaded rule base but no current row, so it also works when nothing is selected, for
// instance just after a rule was hidden.
void CNxRulesView::OnPasteBottom()
{
  if (!IsLoaded() || Refused(NXEDIT_PASTE_BOTTOM, -1))
    return;
  SetKindModified();
  int row = m_ruleBase->PasteRuleAtBottom();
  MakeNewRowCurrent(row, -1);
}

void CNxRulesView::OnPasteTop()
{
  if (!IsLoaded() || Refused(NXEDIT_PASTE_TOP, -1))
    return;
  SetKindModified();
  int row = m_ruleBase->PasteRuleAtTop();
  MakeNewRowCurrent(row, 0);
}

// ------------------------------------------------------------------ hiding

void CNxRulesView::OnUpdateHideRule(CCmdUI *ui)
{
  CNxObjectStore *store = GetObjectStore();
  // Any one of the three permission bits is enough. The result is the masked bits, not 1, so it
  // should be tested only for being nonzero.
  BOOL write = store && (store->GetPermissions() & (0x80 | 0x400 | 0x2000));
  CNxRuleGeneral *rule = IsCurrentRowValid() ? GetRule(m_currentRow) : nullptr;
  ui->Enable(write && IsLoaded() && rule && !rule->IsImplied());
  // The check mark does not depend on the permission: a hidden rule shows as hidden even to
  // someone who may not change that.
  ui->SetCheck(rule && GetTab()->IsRuleHidden(m_currentRow) ? 1 : 0);
}

// Toggles the hidden state, which is kept by the tab and not by the rule. Showing a rule again
// leaves it current, while hiding it does not.
void CNxRulesView::OnHideRule()
{
  if (!IsCurrentRowValid() || Refused(NXEDIT_HIDE, m_currentRow))
    return;
  CRuleBaseTab *tab = GetTab();
  if (tab->IsRuleHidden(m_currentRow)) {
    tab->SetRuleHidden(m_currentRow, 0);
  } else {
    CNxRuleGeneral *rule = GetRule(m_currentRow);
    // An id of 0 means the rule has none yet. It gets one from the tab before it is hidden; a rule
    // that already has an id keeps it.
    if (rule->GetRuleId() == 0)
      rule->SetRuleId(tab->NewRuleId());
    tab->SetRuleHidden(m_currentRow, 1);
    // The row just hidden must not stay the target of row commands, so none is current until
    // another is chosen.
    m_currentRow = -1;
  }
  MarkAllRowsChanged();
  InvalidateAllViews();
}

void CNxRulesView::OnUpdateDisableRule(CCmdUI *ui)
{
  CNxRuleGeneral *rule = IsCurrentRowValid() ? GetRule(m_currentRow) : nullptr;
  // Index 0 is the security rule base; rules of the other kinds cannot be disabled from here.
  BOOL security = GetActiveRuleBaseIndex() == 0;
  ui->Enable(security && HasWritePermission() && IsLoaded() && rule && !rule->IsImplied());
  ui->SetCheck(rule && rule->IsDisabled() ? 1 : 0);
}

void CNxRulesView::OnDisableRule()
{
  if (!IsCurrentRowValid() || Refused(NXEDIT_DISABLE, m_currentRow))
    return;
  // Tested in addition to Refused, with a message, so that a command arriving without the menu's
  // greying does not change the rule.
  if (!HasWritePermission()) {
    AfxMessageBox(61705, MB_OK);
    return;
  }
  CNxRuleGeneral *rule = GetRule(m_currentRow);
  rule->SetDisabled(!rule->IsDisabled());
  SetKindModified();
  // Disabling neither moves nor renumbers rules, so redrawing this row suffices.
  InvalidateRuleRow(m_currentRow, TRUE);
}

void CNxRulesView::OnUpdateClearMask(CCmdUI *ui)
{
  CRuleBaseTab *tab = GetTab();
  ui->Enable(IsLoaded() && tab && !tab->GetMask().IsEmpty());
}

void CNxRulesView::OnClearMask()
{
  CRuleBaseTab *tab = GetTab();
  // No and Cancel have the same effect: the mask stays.
  if (!tab || AfxMessageBox(61704, MB_YESNOCANCEL | MB_ICONQUESTION) != IDYES)
    return;
  tab->ClearMask();
  MarkAllRowsChanged();
  InvalidateAllViews();
}

void CNxRulesView::OnUpdateManageMasks(CCmdUI *ui) { ui->Enable(IsLoaded() && GetTab() != nullptr); }

void CNxRulesView::OnManageMasks()
{
  // Repeats the conditions of the update handler, since a handler can be called without the menu
  // having been updated first.
  if (!IsLoaded() || !GetTab())
    return;
  CMaskDlg dialog(this, this);
  dialog.DoModal();
}

// Queries select security and address-translation rules only.
BOOL CNxRulesView::QueriesApply()
{
  // Both this view and the editor host must be on index 0. Without a host, the view's own index
  // decides.
  if (GetActiveRuleBaseIndex() != 0)
    return FALSE;
  CEditorHost *host = RwGetEditorHost();
  return !host || host->GetActiveRuleBaseIndex() == 0;
}

void CNxRulesView::OnUpdateRuleQueries(CCmdUI *ui) { ui->Enable(IsLoaded() && GetTab() && QueriesApply()); }

void CNxRulesView::OnRuleQueries()
{
  if (!IsLoaded() || !GetTab() || !QueriesApply())
    return;
  CRuleQueriesDlg dialog(this, this);
  dialog.DoModal();
}

void CNxRulesView::OnUpdateShowHidden(CCmdUI *ui) { ui->SetCheck(m_showHidden ? 1 : 0); }

void CNxRulesView::OnShowHidden()
{
  // Changes which rows are shown, not the rules, so the rule base is not marked as modified; the
  // rows are marked for a new layout instead.
  m_showHidden = !m_showHidden;
  MarkAllRowsChanged();
  InvalidateAllViews();
}

// --------------------------------------------------------- cell commands

void CNxRulesView::OnCellAdd()
{
  // This and the similar cell handlers below act on the column of m_currentColumn and leave the
  // edit itself to that column.
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->OnAdd();
}

void CNxRulesView::OnCellAddSpecial()
{
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->OnAddSpecial();
}

void CNxRulesView::OnCellEdit()
{
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->Edit();
}

void CNxRulesView::OnCellWizard()
{
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->ActivateWizard();
}

void CNxRulesView::OnUpdateCellWizard(CCmdUI *ui)
{
  CObjectListColumn *column = CurrentObjectColumn();
  ui->Enable(column && column->IsSelectedWizardObject() ? TRUE : FALSE);
}

void CNxRulesView::OnCellDelete()
{
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->DeleteSelected();
}

void CNxRulesView::OnCellCopy()
{
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->Copy();
}

void CNxRulesView::OnCellCut()
{
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->Cut();
}

void CNxRulesView::OnCellPaste()
{
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->Paste();
}

void CNxRulesView::OnCellAddWithResource()
{
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->OnAddWithResource();
}

void CNxRulesView::OnCellNegate()
{
  CObjectListColumn *column = CurrentObjectColumn();
  if (!column || !IsCurrentRowValid())
    return;
  // Reads the present state and sets its opposite, so choosing the command twice restores the
  // cell. The redraw and the modified mark are done here rather than left to the column.
  column->SetCellNegated(m_currentRow, !column->IsCellNegated(m_currentRow));
  InvalidateCell(m_currentRow, m_currentColumn, TRUE);
  SetKindModified();
}

void CNxRulesView::OnObjectMenu(UINT id)
{
  // Goes to m_menuColumn, not to the current column as the cell commands above do. One handler
  // serves the whole id range, and the id is passed on so that the column can tell the entries
  // apart.
  if (m_menuColumn)
    m_menuColumn->OnMenuCommand(id);
}

void CNxRulesView::OnEditProperties()
{
  if (m_menuColumn)
    m_menuColumn->EditProperties();
}

// Edit Encryption has something to edit only in an action menu whose action
// carries an encryption.
void CNxRulesView::OnUpdateEditEncryption(CCmdUI *ui)
{
  ui->Enable(m_menuColumn && m_menuColumn->CanEditEncryption());
}

void CNxRulesView::OnEditEncryption()
{
  // Checks only that there is a menu column; whether its action has an encryption to edit is
  // tested by the update handler above.
  if (m_menuColumn)
    m_menuColumn->EditEncryption();
}

void CNxRulesView::OnToggleEncryption()
{
  if (m_menuColumn)
    m_menuColumn->ToggleEncryption();
}

void CNxRulesView::OnEditComment() { EditRuleComment(); }

void CNxRulesView::OnPrintPreviewCmd()
{
  // With no rules there is nothing to preview, so a message takes the place of the preview.
  if (GetRuleCount() == 0) {
    AfxMessageBox(61580, MB_OK);
    return;
  }
  OnFilePrintPreview();
}

// Shared by the three numeric ids in the message map, which need nothing beyond the write
// permission to be enabled.
void CNxRulesView::OnUpdateWritePermission(CCmdUI *ui) { ui->Enable(HasWritePermission()); }
