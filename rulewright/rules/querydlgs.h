// Rule-base queries: named selections of the rules whose cells hold given
// objects, kept with the tab. The Queries dialog applies one to the grid's
// tab by hiding the rules it does not select; the Query dialog edits a
// query's name, negation and clauses; the Query Clause dialog one clause.
#pragma once

#include <vector>

#include "common/nxobjlist.h"
#include "platform/qt/controls.h"
#include "platform/qt/dialog.h"

class NxSet;
class CNxObject;
class CNxRulesView;
class CRuleBaseTab;
class CNxObjectCategory;

enum : UINT {
  IDD_RULE_QUERY = 418,
  IDD_RULE_QUERIES = 422,
  IDD_RULE_QUERY_CLAUSE = 423,
  // Queries.
  IDC_QUERIES_LIST = 239,
  IDC_QUERIES_NEW = 237,
  IDC_QUERIES_EDIT = 238,
  IDC_QUERIES_REMOVE = 249,
  IDC_QUERIES_APPLY = 240,
  IDC_QUERIES_AND = 241,
  IDC_QUERIES_OR = 242,
  IDC_QUERIES_CLEAR_ALL = 5,
  IDC_QUERIES_AND_TEXT = 61780,
  IDC_QUERIES_OR_TEXT = 61782,
  // Query.
  IDC_QUERY_NAME = 240,
  IDC_QUERY_NEGATE = 1191,
  IDC_QUERY_AND = 1417,
  IDC_QUERY_OR = 1418,
  IDC_QUERY_CLAUSES = 241,
  IDC_QUERY_NEW = 3,
  IDC_QUERY_REMOVE = 4,
  IDC_QUERY_EDIT = 5,
  // Query clause.
  IDC_CLAUSE_COLUMN = 244,
  IDC_CLAUSE_ANY = 1417,
  IDC_CLAUSE_ALL = 1418,
  IDC_CLAUSE_OUT = 245,
  IDC_CLAUSE_IN = 246,
  IDC_CLAUSE_ADD = 247,
  IDC_CLAUSE_REMOVE = 248,
  IDC_CLAUSE_NEGATE = 1191,
  IDC_CLAUSE_EXPLICIT = 1192,
};

// How a query's result meets the rules shown.
enum { RW_QUERY_APPLY = 0, RW_QUERY_AND = 1, RW_QUERY_OR = 2 };

// Applies a result list (leaves named by rule numbers counted from 1 over
// the rules the request held) to the tab's hidden-rule mask. Automatic
// address-translation rows are never written into a request: they are not
// counted and stay as they are.
void RwApplyQueryResult(CRuleBaseTab *tab, NxSet *result, int kind);

// The rules a query selects from the tab: the server's answer when connected,
// the local selection offline. Null when nothing came back; *noReply is set
// when the server gave no reply at all.
NxSet *RwEvaluateQuery(CRuleBaseTab *tab, NxSet *query, int *noReply);

// The line a clause shows in the Query dialog.
CString RwQueryClauseLine(NxSet *clause);

class CRuleQueriesDlg : public CDialog {
public:
  explicit CRuleQueriesDlg(CNxRulesView *view, CWnd *parent = nullptr);
  ~CRuleQueriesDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  // Close keeps the view as the queries left it.
  void OnOK() override;
  // Escape and the close box give back the view the dialog opened on.
  void OnCancel() override;
  void ApplyQuery(int kind);
  void OnApply() { ApplyQuery(RW_QUERY_APPLY); }
  void OnAnd() { ApplyQuery(RW_QUERY_AND); }
  void OnOr() { ApplyQuery(RW_QUERY_OR); }
  void OnClearAll();
  void OnNew();
  void OnEdit();
  void OnRemove();

private:
  void FillList(const char *select);
  void UpdateButtons();
  bool SelectedName(CString &name);
  NxSet *Queries();
  void MarkModified();
  void Repaint();

  CNxRulesView *m_view;
  CRuleBaseTab *m_tab;
  NxSet *m_openingMask;
  CListBox m_list;

  DECLARE_MESSAGE_MAP()
};

class CRuleQueryDlg : public CDialog {
public:
  // query: the one edited (copied; null for a new one); queries: the tab's,
  // for the name test; ownName: the name the query has there now.
  CRuleQueryDlg(NxSet *query, const char *ownName, NxSet *queries, int translationTab, CWnd *parent = nullptr);
  ~CRuleQueryDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnNew();
  void OnEdit();
  void OnRemove();
  void OnClauseSelChange() { UpdateButtons(); }

  // The edited query (the dialog's own) and its name, after OK.
  NxSet *GetQuery() const { return m_query; }
  CString m_name;

private:
  void FillClauses(NxSet *select);
  void UpdateButtons();
  NxSet *SelectedClause();

  NxSet *m_query;
  NxSet *m_queries;
  CString m_ownName;
  int m_translationTab;
  CListBox m_clauses;

  DECLARE_MESSAGE_MAP()
};

class CRuleQueryClauseDlg : public CDialog {
public:
  // clause: copied (null: a new clause).
  CRuleQueryClauseDlg(NxSet *clause, int translationTab, CWnd *parent = nullptr);
  ~CRuleQueryClauseDlg() override;
  BOOL OnInitDialog() override;
  void DoDataExchange(CDataExchange *dx) override;
  void OnColumnChange();
  void OnAdd();
  void OnRemove();
  void OnListChange() { UpdateButtons(); }

  // The edited clause (the dialog's own).
  NxSet *GetClause() const { return m_clause; }

private:
  // The category whose objects the clause's column offers.
  CNxObjectCategory *Candidates() const;
  // "contain" is emptied when its first object is not a candidate (after a
  // change of column).
  void DropForeignObjects();
  // "In List" shows the clause's objects in their stored order; a name no
  // candidate has (a removed object) is shown as stored, as a rule cell
  // shows it, so that the person sees what the clause looks for, may take
  // it out, and an OK keeps it.
  void FillInList(CNxObjectCategory *category);
  bool IsNetworkColumn() const;
  void UpdateButtons();

  NxSet *m_clause;
  int m_translationTab;
  CNxObjListbox m_out;
  CNxObjListbox m_in;
  // The stand-ins of the names no candidate has, for the dialog's lifetime.
  std::vector<CNxObject *> m_unresolved;

  DECLARE_MESSAGE_MAP()
};

// Templates 418, 422 and 423 and their texts.
void RwAddQueryResources();
