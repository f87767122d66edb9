/*
 * Runs the grid that shows one level of a bandwidth rule tree and carries out the commands on its
 * rows. Command ids reach the handlers through the message map; a handler typically takes the rule
 * at m_currentRow, asks through a dialog where needed, changes the rule, marks the document
 * modified and has the row measured and painted again. Row numbers count within the rule base's
 * current level, so a change of level must also reset the current row. SetCurrentCell passes a
 * selection on to the tree and ShowRow takes one from it, with m_lastRow keeping the two from
 * echoing each other.
 */
#include "bandwidth/qdrulesview.h"

#include <string>
#include <vector>

#include "bandwidth/matchingmethoddlg.h"
#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdmodelstrings.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdactiondlg.h"
#include "bandwidth/qdcolumns.h"
#include "bandwidth/qdtreeview.h"
#include "common/nxcolor.h"
#include "common/nxobjcategory.h"
#include "common/nxobjeditors.h"
#include "common/nxobjstore.h"
#include "common/nxsrvobj.h"
#include "common/showntext.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "rules/editormode.h"
#include "rules/rulesdoc.h"

namespace {

// The tree control tests the same bit through a constant of its own, so the two values have to
// stay equal.
constexpr DWORD kBandwidthWrite = 0x400;

// A missing store counts as no permission, which leaves the grid read-only.
BOOL StoreAllowsBandwidthWrite()
{
  CNxObjectStore *store = GetObjectStore();
  return store && (store->GetPermissions() & kBandwidthWrite) ? TRUE : FALSE;
}

// Whether a rule of level or under it, other than skip, is named name.
bool NameInLevel(CQDRuleTab *level, const char *name, const CQDRule *skip)
{
  // A null level ends the loop at once, so the recursion stops by itself at rules that have no
  // sub-rules.
  for (int i = 0; level && i < level->GetRuleCount(); ++i) {
    CQDRule *rule = level->GetQDRule(i);
    if (!rule)
      continue;
    // Just the skipped rule itself is left out. Its sub-rules are still searched, so a parent
    // cannot take the name of a rule below it.
    if (rule != skip && rule->GetName() == name)
      return true;
    if (NameInLevel(rule->GetSubRules(), name, skip))
      return true;
  }
  return false;
}

// Writes one state into the rules under level at every depth, Default rules included. Earlier
// states are lost: a sub-rule that was disabled on its own is enabled again when its parent is
// disabled and then enabled.
void SetDisabledBelow(CQDRuleTab *level, int disabled)
{
  for (int i = 0; level && i < level->GetRuleCount(); ++i)
    if (CQDRule *rule = level->GetQDRule(i)) {
      rule->SetDisabled(disabled);
      SetDisabledBelow(rule->GetSubRules(), disabled);
    }
}

}  // namespace

// The framework creates the view from its runtime class, which is why the constructor takes no
// arguments.
IMPLEMENT_DYNCREATE(CQDRulesView, CNxRulesView)

BEGIN_MESSAGE_MAP(CQDRulesView, CNxRulesView)
  ON_COMMAND(ID_QD_RENAME, OnRename)
  ON_COMMAND(ID_QD_ADD_SUBRULE, OnAddSubRule)
  ON_COMMAND(ID_RULE_INSERT_AFTER, OnInsertAfterNamed)
  ON_COMMAND(ID_RULE_INSERT_BEFORE, OnInsertBeforeNamed)
  ON_COMMAND(ID_RULE_ADD_BOTTOM, OnAddBottomNamed)
  ON_COMMAND(ID_RULE_ADD_TOP, OnAddTopNamed)
  ON_COMMAND(ID_QD_MATCHING_METHOD, OnMatchingMethod)
  ON_COMMAND(ID_QD_EDIT_PROPERTIES, OnEditPropertiesCmd)
  ON_COMMAND(ID_QD_RESET_DEFAULT, OnResetToDefault)
  ON_COMMAND(ID_RULE_DISABLE, OnToggleDisabled)
  ON_UPDATE_COMMAND_UI(ID_QD_ADD_SUBRULE, OnUpdateAddSubRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_INSERT_AFTER, OnUpdateAddSubRule)
  ON_UPDATE_COMMAND_UI(ID_QD_RENAME, OnUpdateRuleCommand)
  ON_UPDATE_COMMAND_UI(ID_QD_MATCHING_METHOD, OnUpdateRuleCommand)
  ON_UPDATE_COMMAND_UI(ID_QD_EDIT_PROPERTIES, OnUpdateCurrentRow)
  ON_UPDATE_COMMAND_UI(ID_QD_RESET_DEFAULT, OnUpdateResetToDefault)
  ON_UPDATE_COMMAND_UI(ID_RULE_DISABLE, OnUpdateToggleDisabled)
  ON_UPDATE_COMMAND_UI(ID_RULE_DELETE, OnUpdateMovableRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_CUT, OnUpdateMovableRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_COPY, OnUpdateMovableRule)
  ON_UPDATE_COMMAND_UI(ID_RULE_PASTE_AFTER, OnUpdatePasteAfter)
  ON_UPDATE_COMMAND_UI(ID_CELL_ADD_RESOURCE_ETM, OnUpdateAddWithResource)
  ON_COMMAND(ID_CELL_ADD_RESOURCE_ETM, OnCellAddWithResourceEtm)
END_MESSAGE_MAP()

CQDRulesView::CQDRulesView()
{
  RwAddQDViewResources();
  m_palette = new CPalette;
  // A palette that could not be filled is deleted, so a null m_palette means there is none.
  if (!CreateOfferedColorPalette(m_palette)) {
    delete m_palette;
    m_palette = nullptr;
  }
}

CQDRulesView::~CQDRulesView()
{
  // The view owns its columns. The base class destructor runs after this one, and a count of zero
  // tells it that no column is left to use.
  for (int i = 0; i < m_columnCount; ++i)
    delete m_columns[i];
  m_columnCount = 0;
}

void CQDRulesView::OnInitialUpdate()
{
  CNxRulesView::OnInitialUpdate();
  SetScrollSizes(MM_TEXT, CSize(100, 100));
}

void CQDRulesView::SetCurrentCell(int row, int column)
{
  CNxRulesView::SetCurrentCell(row, column);
  // The tree selects the rule of the new current row (once the row is set:
  // it reads the current row).
  if (row != m_lastRow) {
    // Recorded before the tree is told, so a call that comes back here for the same row goes no
    // further. Moving between the columns of one row does not reach the tree either.
    m_lastRow = row;
    if (CQDTreeView *tree = QDFindTreeView(GetDocument()))
      tree->OnRuleBaseSelected(GetActiveRuleBaseIndex());
  }
}

void CQDRulesView::ShowRow(int row)
{
  // With 3 rules, rows 0 to 2 are kept, while 3 or -1 gives -1, no current row. The tree sets the
  // rule base's level before it calls here, as the row is checked against the rules now shown.
  m_currentRow = row >= 0 && row < GetRuleCount() ? row : -1;
  if (m_currentRow >= 0 && m_currentColumn < 0)
    m_currentColumn = 0;
  // The tree made this choice, so the row counts as already reported: a later SetCurrentCell on it
  // will not send it back to the tree.
  m_lastRow = m_currentRow;
  MarkAllRowsChanged();
  if (m_hWnd)
    Invalidate(TRUE);
}

BOOL CQDRulesView::HasWritePermission() { return StoreAllowsBandwidthWrite(); }

void CQDRulesView::CreateColumns()
{
  // The method may run again on a grid that already has columns, so the old ones are released
  // first.
  for (int i = 0; i < m_columnCount; ++i)
    delete m_columns[i];
  m_columnCount = 0;
  int n = 0;
  // n is both the next free slot and the running count. m_columnCount takes it over only when the
  // last column is in place.
  auto add = [&](CRuleColumn *column, UINT help) {
    column->m_helpContext = help;
    m_columns[n++] = column;
  };
  // The boxes of the rows: the name on its own (as the rule number leads the
  // security rows), Source to Track, Install On, Time and Comment.
  add(new CQDNameColumn(this, 5541, 100, 0, RWCOL_END_BOX), 0x4001);
  add(new CQDNetObjColumn(this, 547, 6, 100, 1, QDRULE_SRC, NXCAT_SEC_COLUMN_NET_RULES, 32, -1, 0), 0x4002);
  add(new CQDNetObjColumn(this, 548, 6, 100, 2, QDRULE_DST, NXCAT_SEC_COLUMN_NET_RULES, 32, -1, 0), 0x4003);
  add(new CQDServiceColumn(this, 549, 6, 100, 3, QDRULE_SERVICES, NXCAT_SERVICE_COLUMN_RULES, 34, -1, 0), 0x4004);
  add(new CQDActionColumn(this, 550, 100, 4, 0, QDRULE_ACTION), 0x4005);
  add(new CQDTrackColumn(this, 551, 100, 5, RWCOL_END_BOX, QDRULE_TRACK), 0x1000);
  add(new CQDInstallOnColumn(this, 611, 36, 100, 6, QDRULE_INSTALL, kQDInstallOnFilter, RWCOL_END_BOX), 0x4006);
  if (RwGridHasFeature(RW_FEATURE_TIME_COLUMN))
    add(new CQDTimeColumn(this, 125, 24, 100, 7, QDRULE_TIME, -1, 23, -1, 0), 0x2007);
  // The position is n and not a fixed number because the time column is optional: Comment is
  // column 8 when it is there and 7 when it is not.
  add(new CCommentColumn(this, 686, 100, n, RWCOL_END_BOX, -1), 0x4008);
  m_columnCount = n;
  // Nothing may go on referring to the columns deleted above: m_menuColumn would dangle, and the
  // current cell may not exist in the new set. The new columns have not been laid out either.
  m_currentRow = -1;
  m_currentColumn = -1;
  m_lastRow = -1;
  m_menuColumn = nullptr;
  m_laidOut = FALSE;
}

// The cast gives null both for no rule base and for one of another kind, so callers need a single
// test.
CQDRuleBase *CQDRulesView::GetQDRuleBase() const { return dynamic_cast<CQDRuleBase *>(m_ruleBase); }

CString CQDRulesView::GetPrintTitle()
{
  CQDRuleBase *base = GetQDRuleBase();
  if (!base)
    return CString();
  // The model's strings have to be in place before LoadString looks one up.
  NxQDModelEnsureStrings();
  CString title;
  title.LoadString(277);
  if (!base->GetName().IsEmpty())
    title += " - " + base->GetName();
  // The path from the top level down to the rule whose sub-rules are shown;
  // a line shows a bounded part of names read from a file.
  std::vector<const CQDRule *> rules;
  CQDRuleTab *level = base->GetCurrentLevel();
  // Climbs from the shown level to its parent rule, then to the level that rule is in, and so on.
  // The top level has no parent rule and ends the walk; the limit of 1000 ends it on a chain that
  // never reaches the top.
  for (CQDRule *parent = level ? level->GetParentRule() : nullptr; parent && rules.size() < 1000;) {
    rules.push_back(parent);
    CQDRuleTab *above = parent->GetLevel();
    parent = above ? above->GetParentRule() : nullptr;
  }
  if (rules.empty())
    return NxShownLine(title.GetString());
  std::string path;
  // The rules were gathered from the innermost outwards, so they are read backwards: Mail, Office
  // becomes \Office\Mail. No further name is added once the path is longer than a shown line can
  // be.
  for (auto it = rules.rbegin(); it != rules.rend() && path.size() <= size_t(kNxShownLineBytes); ++it)
    path += "\\" + std::string(NxShownLine((*it)->GetName().GetString()).GetString());
  CString format, text;
  format.LoadString(IDS_QD_PRINT_SUBRULES);
  text.Format(format, NxShownLine(title.GetString()).GetString(), path.c_str());
  return NxShownLine(text.GetString());
}

CQDRule *CQDRulesView::GetQDRule(int row) { return dynamic_cast<CQDRule *>(GetRule(row)); }

BOOL CQDRulesView::IsDefaultRow(int row)
{
  CQDRule *rule = GetQDRule(row);
  return rule && rule->IsDefault() ? TRUE : FALSE;
}

BOOL CQDRulesView::RuleNameExists(const char *name)
{
  CQDRuleBase *base = GetQDRuleBase();
  // The search starts at the root level and not at the one shown, because a name has to be unique
  // in the whole rule base. Outside RenameRule m_renaming is null and no rule is left out. A null
  // name is looked up as an empty one.
  return base && NameInLevel(base->GetRootLevel(), name ? name : "", m_renaming) ? TRUE : FALSE;
}

void CQDRulesView::MarkModified()
{
  ++m_modifyCount;
  // In a rules document just the bandwidth rule base is flagged, by its index 1; any other
  // document is flagged as a whole.
  if (CNxRulesDoc *doc = GetRulesDoc())
    doc->SetModifiedFlag(GetActiveRuleBaseIndex(), 1);
  else if (CDocument *other = GetDocument())
    other->SetModifiedFlag(TRUE);
}

void CQDRulesView::MarkRowChanged(int row)
{
  if (RuleRowLayout *layout = GetRuleLayout(row))
    layout->MarkChanged();
  // A new height of this row moves the rows below it, so the row tops have to be worked out again.
  m_topsDirty = TRUE;
}

// ------------------------------------------------------------ names

void CQDRulesView::RenameRule(int row, BOOL broadcast)
{
  CQDRule *rule = GetQDRule(row);
  if (!rule)
    return;
  CRuleNameDlg dlg(this, GetDocument());
  dlg.m_name = rule->GetName();
  // The rule's own name is no clash: OK with it unchanged changes nothing.
  m_renaming = rule;
  // RuleNameExists reads m_renaming while the dialog is open, so it is set just around DoModal and
  // cleared before the return below. If it stayed set, the check for the next new rule would
  // overlook this rule's name.
  INT_PTR result = dlg.DoModal();
  m_renaming = nullptr;
  if (result != IDOK || dlg.m_name == rule->GetName())
    return;
  rule->SetName(dlg.m_name);
  MarkModified();
  MarkRowChanged(row);
  // Column 0 holds the name. Without broadcast the current column's cell is repainted instead and
  // the other views hear nothing.
  if (broadcast) {
    InvalidateCell(row, 0, TRUE);
    if (CDocument *doc = GetDocument())
      doc->UpdateAllViews(this, QD_HINT_RENAMED);
  } else {
    InvalidateCell(row, m_currentColumn >= 0 ? m_currentColumn : 0, TRUE);
  }
}

void CQDRulesView::OnRename()
{
  if (!HasWritePermission() || !IsCurrentRowValid())
    return;
  RenameRule(m_currentRow, TRUE);
}

// The rule is made only after the name is accepted, so a cancelled dialog leaves the rule base as
// it was. OnAddSubRule relies on the FALSE of a refusal or a cancel to undo the level it opened.
BOOL CQDRulesView::InsertRuleWithName(InsertMode mode)
{
  CQDRuleBase *base = GetQDRuleBase();
  if (!base)
    return FALSE;
  // Indexed by InsertMode, so the order must follow that enum: INSERT_AFTER is 0 and gives
  // NXEDIT_PASTE_BELOW, INSERT_BOTTOM is 3 and gives NXEDIT_PASTE_BOTTOM.
  static const int kOperations[] = {NXEDIT_PASTE_BELOW, NXEDIT_PASTE_ABOVE, NXEDIT_PASTE_TOP, NXEDIT_PASTE_BOTTOM};
  if (Refused(kOperations[mode], m_currentRow))
    return FALSE;
  CRuleNameDlg dlg(this, GetDocument());
  if (dlg.DoModal() != IDOK)
    return FALSE;
  MarkModified();
  int row = -1;
  switch (mode) {
  // With no current row (-1) this inserts at -1 + 1 = 0, and the next case raises -1 to 0, so both
  // put the rule first.
  case INSERT_AFTER: row = base->InsertNewRule(m_currentRow + 1, 0); break;
  case INSERT_BEFORE: row = base->InsertNewRule(m_currentRow < 0 ? 0 : m_currentRow, 0); break;
  case INSERT_TOP: row = base->AddNewRuleAtTop(0); break;
  case INSERT_BOTTOM: row = base->AddNewRuleAtBottom(0); break;
  }
  CQDRule *rule = GetQDRule(row);
  if (!rule)
    return FALSE;
  rule->CreateRowLayout();
  // A rule added under a disabled parent starts disabled, in keeping with OnToggleDisabled, which
  // carries a parent's state down. On the top level there is no parent rule and the new rule keeps
  // its own state.
  if (CQDRuleTab *level = rule->GetLevel())
    if (CQDRule *parent = level->GetParentRule())
      rule->SetDisabled(parent->IsDisabled());
  rule->SetName(dlg.m_name);
  // Rows below moved: all are measured again.
  MarkAllRowsChanged();
  m_currentRow = row;
  if (m_currentColumn < 0)
    m_currentColumn = 0;
  // The row was set without SetCurrentCell, so m_lastRow has to be brought into line here.
  m_lastRow = row;
  // Set ahead of the broadcast, so the count is there when the views react; the hint itself
  // carries none.
  QDSetRulesAdded(GetDocument(), 1);
  if (CDocument *doc = GetDocument())
    doc->UpdateAllViews(nullptr, QD_HINT_RULES_ADDED);
  InvalidateRuleRow(row, TRUE);
  if (m_hWnd)
    Invalidate(TRUE);
  return TRUE;
}

void CQDRulesView::OnInsertAfterNamed() { InsertRuleWithName(INSERT_AFTER); }
void CQDRulesView::OnInsertBeforeNamed() { InsertRuleWithName(INSERT_BEFORE); }
void CQDRulesView::OnAddBottomNamed() { InsertRuleWithName(INSERT_BOTTOM); }
void CQDRulesView::OnAddTopNamed() { InsertRuleWithName(INSERT_TOP); }

void CQDRulesView::OnAddSubRule()
{
  CQDRuleBase *base = GetQDRuleBase();
  CQDRule *rule = IsCurrentRowValid() ? GetQDRule(m_currentRow) : nullptr;
  if (!base || !rule || rule->IsDefault() || !HasWritePermission())
    return;
  // Noted before MakeSubRules is called, as only a level made by this command may be dropped on a
  // cancel. A level that was there before may hold rules.
  const bool created = rule->GetSubRules() == nullptr;
  CQDRuleTab *previous = base->GetCurrentLevel();
  const int previousRow = m_currentRow;
  // InsertRuleWithName works on the current level, so the grid moves into the sub-rules first. The
  // old row number belongs to the level above and is cleared with it.
  base->SetCurrentLevel(rule->MakeSubRules());
  m_currentRow = -1;
  MarkAllRowsChanged();
  InvalidateAllViews();
  if (InsertRuleWithName(INSERT_BOTTOM))
    return;
  // The insert was refused or cancelled. The former level comes back before the new one is
  // dropped, so the rule base is never left on a dropped level.
  base->SetCurrentLevel(previous);
  if (created)
    rule->DropSubRules();
  m_currentRow = previousRow;
  MarkAllRowsChanged();
  InvalidateAllViews();
}

// ------------------------------------------------------------ action values

void CQDRulesView::EditProperties()
{
  CQDRule *rule = IsCurrentRowValid() ? GetQDRule(m_currentRow) : nullptr;
  if (!rule)
    return;
  CQDActionDlg dlg(rule, this);
  if (dlg.DoModal() != IDOK)
    return;
  MarkModified();
  MarkRowChanged(m_currentRow);
  rule->m_peerGateway = dlg.m_peerGateway;
  InvalidateCell(m_currentRow, m_currentColumn >= 0 ? m_currentColumn : 0, TRUE);
  if (m_hWnd)
    Invalidate(TRUE);
}

void CQDRulesView::OnEditPropertiesCmd() { EditProperties(); }

void CQDRulesView::OnResetToDefault()
{
  // A Default rule can be reset as well: unlike the matching method, this asks just for a rule in
  // the current row and the write bit.
  CQDRule *rule = IsCurrentRowValid() ? GetQDRule(m_currentRow) : nullptr;
  if (!rule || !HasWritePermission())
    return;
  // Both arrays list the same seven values in the same order, as they are compared by position. A
  // value that ResetRates changes but that is not listed here would be reset without marking the
  // document modified.
  const int before[] = {rule->m_weight, rule->m_limit, rule->m_guarantee, rule->m_connectionLimit,
                        rule->m_connectionGuarantee, rule->m_guaranteeAllotment, rule->m_admission};
  rule->ResetRates();
  const int after[] = {rule->m_weight, rule->m_limit, rule->m_guarantee, rule->m_connectionLimit,
                       rule->m_connectionGuarantee, rule->m_guaranteeAllotment, rule->m_admission};
  // A reset that changed a value is a change to save like any other.
  for (size_t i = 0; i < sizeof before / sizeof before[0]; ++i)
    if (before[i] != after[i]) {
      MarkModified();
      break;
    }
  MarkRowChanged(m_currentRow);
  InvalidateRuleRow(m_currentRow, TRUE);
  if (m_hWnd)
    Invalidate(TRUE);
}

void CQDRulesView::OnMatchingMethod()
{
  CQDRule *rule = IsCurrentRowValid() ? GetQDRule(m_currentRow) : nullptr;
  if (!rule || rule->IsDefault() || !HasWritePermission())
    return;
  CMatchingMethodDlg dlg(rule->m_terminal ? RW_MATCH_THIS_ONLY : RW_MATCH_ALL);
  // Choosing the method the rule already has is no change, so nothing is marked modified. The
  // dialog's value is compared with m_terminal and stored in it as it is, so both must use the
  // same numbers.
  if (dlg.DoModal() != IDOK || dlg.m_method == rule->m_terminal)
    return;
  rule->m_terminal = dlg.m_method;
  MarkModified();
  MarkRowChanged(m_currentRow);
  InvalidateCell(m_currentRow, 0, TRUE);
  // UpdateAllViews leaves out the view it is given as the sender; this one has already marked its
  // own cell for painting.
  if (CDocument *doc = GetDocument())
    doc->UpdateAllViews(this, ID_QD_MATCHING_METHOD);
}

void CQDRulesView::OnToggleDisabled()
{
  CQDRule *rule = IsCurrentRowValid() ? GetQDRule(m_currentRow) : nullptr;
  // A Default rule follows its parent rule: it is never disabled on its own.
  if (!rule || rule->IsDefault())
    return;
  // The other commands return silently without the write bit; this one shows a message.
  if (!HasWritePermission()) {
    AfxMessageBox(61705, MB_OK);
    return;
  }
  // The new state is worked out once and given to the whole branch. Toggling each sub-rule by its
  // own state would leave some enabled under a disabled parent.
  int disabled = rule->IsDisabled() ? 0 : 1;
  rule->SetDisabled(disabled);
  SetDisabledBelow(rule->GetSubRules(), disabled);
  if (CDocument *doc = GetDocument())
    doc->UpdateAllViews(nullptr, ID_RULE_DISABLE);
  MarkModified();
  MarkRowChanged(m_currentRow);
  InvalidateRuleRow(m_currentRow, TRUE);
  if (m_hWnd)
    Invalidate(TRUE);
}

// ------------------------------------------------------------ command update

void CQDRulesView::OnUpdateAddSubRule(CCmdUI *ui)
{
  // The message map also uses this for ID_RULE_INSERT_AFTER: on a Default row neither a sub-rule
  // nor a rule after it is offered.
  ui->Enable(HasWritePermission() && IsLoaded() && IsCurrentRowValid() && !IsDefaultRow(m_currentRow));
}

void CQDRulesView::OnUpdateRuleCommand(CCmdUI *ui)
{
  ui->Enable(HasWritePermission() && IsLoaded() && IsCurrentRowValid() && !IsDefaultRow(m_currentRow));
}

// The write bit is not asked for, as the properties can also be opened just to view them.
void CQDRulesView::OnUpdateCurrentRow(CCmdUI *ui) { ui->Enable(IsLoaded() && IsCurrentRowValid()); }

void CQDRulesView::OnUpdateResetToDefault(CCmdUI *ui)
{
  ui->Enable(HasWritePermission() && IsLoaded() && IsCurrentRowValid());
}

void CQDRulesView::OnUpdateToggleDisabled(CCmdUI *ui)
{
  CQDRule *rule = IsCurrentRowValid() ? GetQDRule(m_currentRow) : nullptr;
  ui->Enable(HasWritePermission() && IsLoaded() && rule != nullptr && !rule->IsDefault());
  // The check mark shows the state even where the command is grey, as on a Default row whose
  // parent was disabled.
  ui->SetCheck(rule && rule->IsDisabled() ? 1 : 0);
}

// The Edit menu, the tool bar and the keys offer on a Default rule's row
// what the row's own menu offers: it is not deleted, cut, copied or pasted
// after, as it takes the traffic no other rule of its level matched.
void CQDRulesView::OnUpdateMovableRule(CCmdUI *ui)
{
  ui->Enable(HasWritePermission() && IsLoaded() && IsCurrentRowValid() && !IsDefaultRow(m_currentRow));
}

void CQDRulesView::OnUpdatePasteAfter(CCmdUI *ui)
{
  CQDRuleBase *base = GetQDRuleBase();
  // The order of the tests matters: base must be known to be non-null before its clipboard is
  // asked.
  ui->Enable(IsLoaded() && IsCurrentRowValid() && base && !base->IsClipboardEmpty() && !IsDefaultRow(m_currentRow));
}

void CQDRulesView::OnUpdateAddWithResource(CCmdUI *ui)
{
  // The command also depends on an editor being registered for CNxCompoundSrvObj; without one it
  // stays grey.
  ui->Enable(IsCurrentRowValid() && HasWritePermission() &&
             NxFindClassEditor(RUNTIME_CLASS(CNxCompoundSrvObj)) != nullptr);
}

void CQDRulesView::OnCellAddWithResourceEtm()
{
  // The work is done by the column of the current cell. Where there is no object column the
  // command does nothing.
  if (CObjectListColumn *column = CurrentObjectColumn())
    column->OnAddWithResource();
}

// ------------------------------------------------------------ popups

void CQDRulesView::TrackRulePopup(int row, CPoint screen)
{
  // Loaded anew for each popup, so the check marks and grey items set below do not carry over to
  // the next row.
  CMenu menu;
  if (!menu.LoadMenu(IDR_QD_CELL_MENUS))
    return;
  // QD_MENU_RULE is the position of a submenu in the resource, not a command id, so moving the
  // submenus changes what is found here.
  CMenu *popup = menu.GetSubMenu(QD_MENU_RULE);
  CQDRule *rule = GetQDRule(row);
  if (!popup || !rule)
    return;
  CRuleBaseTab *tab = GetTab();
  if (tab && tab->IsRuleHidden(row))
    popup->CheckMenuItem(ID_RULE_HIDE, MF_CHECKED);
  if (rule->IsDisabled())
    popup->CheckMenuItem(ID_RULE_DISABLE, MF_CHECKED);
  // Disabling goes through the Edit menu, where the sub-rules follow.
  popup->EnableMenuItem(ID_RULE_DISABLE, MF_GRAYED);
  CQDRuleBase *base = GetQDRuleBase();
  // This item is addressed by its position, so the 6 has to follow if items are added or moved
  // above it.
  if (!base || base->IsClipboardEmpty())
    popup->EnableMenuItem(6, MF_BYPOSITION | MF_GRAYED);
  // These are the commands that the update handlers above grey on a Default row; the two places
  // have to change together.
  if (rule->IsDefault())
    for (UINT id : {UINT(ID_RULE_INSERT_AFTER), UINT(ID_RULE_DELETE), UINT(ID_RULE_COPY), UINT(ID_RULE_CUT),
                    UINT(ID_RULE_PASTE_AFTER), UINT(ID_QD_ADD_SUBRULE), UINT(ID_QD_RENAME),
                    UINT(ID_QD_MATCHING_METHOD)})
      popup->EnableMenuItem(id, MF_GRAYED);
  // The chosen command comes back to this view through the message map and acts on m_currentRow,
  // not on row. The caller therefore has to make row current first, as the tree does by selecting
  // the item.
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}

void CQDRulesView::TrackActionPopup(int row, CPoint screen)
{
  CMenu menu;
  if (!menu.LoadMenu(IDR_QD_CELL_MENUS))
    return;
  CMenu *popup = menu.GetSubMenu(QD_MENU_ACTION);
  if (!popup || !GetQDRule(row))
    return;
  // The item keeps its id and gets just another text, so the choice still runs
  // OnEditPropertiesCmd.
  if (!HasWritePermission()) {
    CString view;
    view.LoadString(IDS_QD_VIEW_PROPERTIES);
    popup->ModifyMenu(ID_QD_EDIT_PROPERTIES, MF_BYCOMMAND | MF_STRING, ID_QD_EDIT_PROPERTIES, view);
    popup->EnableMenuItem(ID_QD_RESET_DEFAULT, MF_GRAYED);
  }
  popup->TrackPopupMenu(TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
}
