/*
 * Keeps the named queries of a rule tab, lets the user edit their clauses, and runs a query to
 * decide which rules the tab shows. The list dialog works on the tab's own query set, while the
 * query dialog it opens, and the clause dialog below that, each edit a copy that the caller takes
 * over only after OK. Running a query changes the tab's mask, and Repaint then refreshes the
 * buttons and the views. Cancel in the list dialog puts back the mask it opened with, but leaves
 * the queries as they were edited.
 */
#include "rules/querydlgs.h"

#include <strings.h>

#include <cstring>

#include "common/nxx.h"
#include "nxset/nxset.h"
#include "platform/core/msgbox.h"
#include "platform/core/strtable.h"
#include "rules/model/ruletab.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "rules/storedname.h"

namespace {

void EnableItem(CWnd *dialog, int id, bool on)
{
  if (CWnd *w = dialog->GetDlgItem(id))
    w->EnableWindow(on ? TRUE : FALSE);
}

// Names are compared exactly, so "web" and "Web" are two queries. A null set holds none.
bool HasQuery(NxSet *queries, const char *name)
{
  for (int i = 0; queries && i < queries->Count(); ++i)
    if (strcmp(queries->KeyAt(i).Text(), name) == 0)
      return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------------ queries

BEGIN_MESSAGE_MAP(CRuleQueriesDlg, CDialog)
  ON_BN_CLICKED(IDC_QUERIES_NEW, OnNew)
  ON_BN_CLICKED(IDC_QUERIES_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_QUERIES_REMOVE, OnRemove)
  ON_BN_CLICKED(IDC_QUERIES_APPLY, OnApply)
  ON_BN_CLICKED(IDC_QUERIES_AND, OnAnd)
  ON_BN_CLICKED(IDC_QUERIES_OR, OnOr)
  ON_BN_CLICKED(IDC_QUERIES_CLEAR_ALL, OnClearAll)
  ON_LBN_DBLCLK(IDC_QUERIES_LIST, OnApply)
END_MESSAGE_MAP()

CRuleQueriesDlg::CRuleQueriesDlg(CNxRulesView *view, CWnd *parent)
    : CDialog(IDD_RULE_QUERIES, parent), m_view(view), m_tab(view ? view->GetTab() : nullptr),
      m_openingMask(m_tab ? nxset_addref(m_tab->GetMaskSet()) : nullptr)
{
  RwAddQueryResources();
}

// Gives back the reference the constructor took on the opening mask, which OnCancel may need until
// the end.
CRuleQueriesDlg::~CRuleQueriesDlg() { nxset_release(m_openingMask); }

BOOL CRuleQueriesDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  FillList(nullptr);
  // No help is built for the editor.
  EnableItem(this, 57670, false);
  return TRUE;
}

void CRuleQueriesDlg::DoDataExchange(CDataExchange *dx) { DDX_Control(dx, IDC_QUERIES_LIST, m_list); }

// Null without a tab, and also while the tab has no query set yet; OnNew creates that set on first
// use.
NxSet *CRuleQueriesDlg::Queries() { return m_tab ? m_tab->GetQueries() : nullptr; }

// Selects the query named select, or the first row when select is null or not found. An entry with
// an empty name gets no row.
void CRuleQueriesDlg::FillList(const char *select)
{
  m_list.ResetContent();
  NxSet *queries = Queries();
  for (int i = 0; queries && i < queries->Count(); ++i)
    if (*queries->KeyAt(i).Text())
      m_list.AddString(queries->KeyAt(i).Text());
  int index = select ? m_list.FindStringExact(-1, select) : -1;
  if (m_list.GetCount() > 0)
    m_list.SetCurSel(index >= 0 ? index : 0);
  UpdateButtons();
}

// Called from Repaint as well as after a refill, since Clear All depends on the tab's mask and not
// on the list.
void CRuleQueriesDlg::UpdateButtons()
{
  bool selected = m_list.GetCurSel() >= 0;
  for (int id : {IDC_QUERIES_EDIT, IDC_QUERIES_REMOVE, IDC_QUERIES_APPLY, IDC_QUERIES_AND, IDC_QUERIES_OR,
                 IDC_QUERIES_AND_TEXT, IDC_QUERIES_OR_TEXT})
    EnableItem(this, id, selected);
  // Clear All shows every rule again: with none hidden it has nothing to do.
  EnableItem(this, IDC_QUERIES_CLEAR_ALL, m_tab && !m_tab->GetMask().IsEmpty());
}

bool CRuleQueriesDlg::SelectedName(CString &name)
{
  int sel = m_list.GetCurSel();
  if (sel < 0) {
    AfxMessageBox(512);
    return false;
  }
  m_list.GetText(sel, name);
  return true;
}

// Without write permission the edited queries stay in the tab, but the rule base is not marked as
// having unsaved work.
void CRuleQueriesDlg::MarkModified()
{
  if (m_view && m_view->HasWritePermission())
    m_view->SetKindModified();
}

void CRuleQueriesDlg::Repaint()
{
  UpdateButtons();
  if (!m_view)
    return;
  // The document marks the rules for all; without one, only this view's rows can be marked.
  if (CNxRulesDoc *doc = m_view->GetRulesDoc())
    doc->MarkAllRulesChanged();
  else
    m_view->MarkAllRowsChanged();
  m_view->InvalidateAllViews();
}

void CRuleQueriesDlg::ApplyQuery(int kind)
{
  CString name;
  if (!SelectedName(name))
    return;
  NxSet *query = Queries() ? Queries()->Find(NxAtom(name)) : nullptr;
  // The dialog takes no input while the server works.
  EnableWindow(FALSE);
  int noReply = 0;
  // There are three outcomes: no reply leaves the mask and the views alone, a result is applied
  // and its reference released here, and a null result with a reply only brings a message. The
  // window is enabled again before any of them, so that no early return leaves it locked.
  NxSet *result = RwEvaluateQuery(m_tab, query, &noReply);
  EnableWindow(TRUE);
  if (noReply)
    return;
  if (result) {
    RwApplyQueryResult(m_tab, result, kind);
    nxset_release(result);
  } else {
    AfxMessageBox(61723);
  }
  Repaint();
}

void CRuleQueriesDlg::OnClearAll()
{
  if (!m_tab)
    return;
  m_tab->ClearMask();
  Repaint();
}

void CRuleQueriesDlg::OnOK() { EndDialog(IDOK); }

// Only the mask is taken back. Queries added, edited or removed meanwhile stay so, with their
// unsaved mark.
void CRuleQueriesDlg::OnCancel()
{
  if (m_tab && m_openingMask) {
    m_tab->SetMaskFromSet(m_openingMask);
    Repaint();
  }
  EndDialog(IDCANCEL);
}

void CRuleQueriesDlg::OnNew()
{
  if (!m_tab)
    return;
  // The name check and the Add below need a set to work on. It stays with the tab, empty, when the
  // new query is cancelled.
  if (!Queries()) {
    NxSet *queries = new NxSet(NxAtom(""));
    m_tab->SetQueries(queries);
  }
  CRuleQueryDlg dialog(nullptr, nullptr, Queries(), m_view ? m_view->GetActiveRuleTab() : 0, this);
  if (dialog.DoModal() != IDOK)
    return;
  // The dialog releases its own query when it goes, so the tab gets a copy. The dialog has already
  // refused a name that is taken.
  Queries()->Add(NxAtom(dialog.m_name), nxset_copy(dialog.GetQuery(), -1));
  FillList(dialog.m_name);
  MarkModified();
}

void CRuleQueriesDlg::OnEdit()
{
  CString name;
  if (!SelectedName(name) || !Queries())
    return;
  NxSet *query = Queries()->Find(NxAtom(name));
  if (!query)
    return;
  // The query keeps its place (and its name is free to keep) while it is
  // edited; only OK changes the stored one.
  CRuleQueryDlg dialog(query, name, Queries(), m_view ? m_view->GetActiveRuleTab() : 0, this);
  if (dialog.DoModal() != IDOK)
    return;
  NxSet *edited = nxset_copy(dialog.GetQuery(), -1);
  // A changed name cannot be stored with Set, which would leave the old entry beside the new one.
  // A change of case alone, "web" to "Web", counts as a new name too. The pointer query must not
  // be used from here on, as its entry is replaced or removed.
  if (dialog.m_name == name) {
    Queries()->Set(NxAtom(name), edited);
  } else {
    Queries()->Remove(NxAtom(name));
    Queries()->Add(NxAtom(dialog.m_name), edited);
  }
  FillList(dialog.m_name);
  MarkModified();
}

void CRuleQueriesDlg::OnRemove()
{
  CString name;
  if (!SelectedName(name) || !Queries())
    return;
  if (AfxMessageBox(61715, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The mask is not touched: rules hidden by this query stay hidden until Clear All, another query
  // or Cancel.
  Queries()->Remove(NxAtom(name));
  FillList(nullptr);
  MarkModified();
}

// -------------------------------------------------------------------- query

BEGIN_MESSAGE_MAP(CRuleQueryDlg, CDialog)
  ON_BN_CLICKED(IDC_QUERY_NEW, OnNew)
  ON_BN_CLICKED(IDC_QUERY_EDIT, OnEdit)
  ON_BN_CLICKED(IDC_QUERY_REMOVE, OnRemove)
  ON_LBN_DBLCLK(IDC_QUERY_CLAUSES, OnEdit)
  ON_LBN_SELCHANGE(IDC_QUERY_CLAUSES, OnClauseSelChange)
END_MESSAGE_MAP()

CRuleQueryDlg::CRuleQueryDlg(NxSet *query, const char *ownName, NxSet *queries, int translationTab, CWnd *parent)
    : CDialog(IDD_RULE_QUERY, parent), m_name(ownName ? ownName : ""), m_queries(queries),
      m_ownName(ownName ? ownName : ""), m_translationTab(translationTab)
{
  RwAddQueryResources();
  if (query) {
    // Edits go to a copy, so cancelling leaves the stored query alone. A new query starts with
    // "and", so its operation is set before a second clause makes the choice available.
    m_query = nxset_addref(nxset_copy(query, -1));
  } else {
    m_query = nxset_addref(new NxSet(NxAtom("")));
    m_query->Add(NxAtom("operation"), new NxSet(NxAtom("and")));
  }
}

CRuleQueryDlg::~CRuleQueryDlg() { nxset_release(m_query); }

BOOL CRuleQueryDlg::OnInitDialog()
{
  CDialog::OnInitDialog();
  FillClauses(nullptr);
  return TRUE;
}

void CRuleQueryDlg::DoDataExchange(CDataExchange *dx)
{
  DDX_Control(dx, IDC_QUERY_CLAUSES, m_clauses);
  DDX_Text(dx, IDC_QUERY_NAME, m_name);
  if (dx->m_bSaveAndValidate) {
    // Trimming comes first so that a name of blanks alone is refused as empty. PrepareEditCtrl
    // names the field that gets the focus when a check fails, and Fail() throws, so nothing after
    // a failed check is stored.
    m_name.Trim();
    dx->PrepareEditCtrl(IDC_QUERY_NAME);
    if (m_name.IsEmpty()) {
      AfxMessageBox(565);
      dx->Fail();
    }
    // The rules file would keep an apostrophe for a double quote, and the
    // query would come back under another name; its own stored name passes.
    CNxDataExchange(dx, m_query, this)
        .RefuseDoubleQuote(m_name, m_ownName.IsEmpty() ? nullptr : m_ownName.GetString());
    if (!RwStoredNameAllowed(m_name))
      dx->Fail();
    // The query's own name stays free for it.
    if (m_name != m_ownName && HasQuery(m_queries, m_name)) {
      AfxMessageBox(566);
      dx->Fail();
    }
  }
  CNxDataExchange x(dx, m_query, this);
  x.DDX_CheckBool(IDC_QUERY_NEGATE, "negate", "true", "false");
  static const char *const kOperations[] = {"and", "or"};
  x.DDX_RadioChoice(IDC_QUERY_AND, "operation", kOperations, 2, nullptr, 0);
}

// The clauses are the entries with an empty key; "operation" and "negate" have keys and are passed
// over. Each row holds a bare pointer into m_query, so the list must be filled again after any
// change to the clauses.
void CRuleQueryDlg::FillClauses(NxSet *select)
{
  m_clauses.ResetContent();
  int selectIndex = 0;
  for (int i = 0; i < m_query->Count(); ++i) {
    if (*m_query->KeyAt(i).Text())
      continue;
    NxSet *clause = m_query->ValueAt(i);
    int index = m_clauses.AddString(RwQueryClauseLine(clause));
    if (index < 0)
      continue;
    m_clauses.SetItemDataPtr(index, clause);
    if (clause == select)
      selectIndex = index;
  }
  if (m_clauses.GetCount() > 0)
    m_clauses.SetCurSel(selectIndex);
  UpdateButtons();
}

// And/Or needs two clauses to combine, and OK needs at least one, so a query without clauses
// cannot be accepted.
void CRuleQueryDlg::UpdateButtons()
{
  int count = m_clauses.GetCount();
  EnableItem(this, IDC_QUERY_EDIT, m_clauses.GetCurSel() >= 0);
  // Nothing to remove without a clause chosen.
  EnableItem(this, IDC_QUERY_REMOVE, m_clauses.GetCurSel() >= 0);
  EnableItem(this, IDOK, count > 0);
  EnableItem(this, IDC_QUERY_AND, count > 1);
  EnableItem(this, IDC_QUERY_OR, count > 1);
}

// The pointer belongs to m_query and is good only until that clause is removed.
NxSet *CRuleQueryDlg::SelectedClause()
{
  int sel = m_clauses.GetCurSel();
  return sel >= 0 ? static_cast<NxSet *>(m_clauses.GetItemDataPtr(sel)) : nullptr;
}

void CRuleQueryDlg::OnNew()
{
  CRuleQueryClauseDlg dialog(nullptr, m_translationTab, this);
  if (dialog.DoModal() != IDOK)
    return;
  // The copy outlives the dialog, and its pointer lets FillClauses find and select the new row.
  NxSet *clause = nxset_copy(dialog.GetClause(), -1);
  m_query->Add(NxAtom(""), clause);
  FillClauses(clause);
}

void CRuleQueryDlg::OnEdit()
{
  NxSet *clause = SelectedClause();
  if (!clause)
    return;
  CRuleQueryClauseDlg dialog(clause, m_translationTab, this);
  if (dialog.DoModal() != IDOK)
    return;
  // The clause is emptied and filled in place instead of being replaced: it keeps its position in
  // the query, and its pointer still serves to select the row. The values are copied because the
  // edited set belongs to the dialog.
  while (clause->Count() > 0)
    clause->RemoveAt(0);
  NxSet *edited = dialog.GetClause();
  for (int i = 0; i < edited->Count(); ++i)
    clause->Add(edited->KeyAt(i), nxset_copy(edited->ValueAt(i), -1));
  FillClauses(clause);
}

void CRuleQueryDlg::OnRemove()
{
  NxSet *clause = SelectedClause();
  if (!clause) {
    AfxMessageBox(512);
    return;
  }
  if (AfxMessageBox(61714, MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // The clause is found by its pointer, so of two clauses with the same content the chosen one
  // goes. The loop ends at once, as the removal shifts the indexes and the pointer may no longer
  // be valid.
  for (int i = 0; i < m_query->Count(); ++i)
    if (m_query->ValueAt(i) == clause) {
      m_query->RemoveAt(i);
      break;
    }
  FillClauses(nullptr);
}
