// The left pane of the bandwidth tab: the tree of the selected bandwidth
// rule base's rules. It follows the document: a rule-base selection builds
// it again, the grid's broadcasts (rules added, renamed, disabled, matching
// method, deleted) bring it in step, and the grid's current row selects its
// item.
#pragma once

#include "bandwidth/rulenamedlg.h"
#include "platform/qt/view.h"
#include "rules/rulesdoc.h"

class CQDTreeCtrl;
class CQDRuleBase;
class CQDRuleTab;
class CQDRulesView;

// The hint that builds the tree again from the rule base's root level.
enum : LPARAM { QD_HINT_RELOAD = 3 };

class CQDTreeView : public CView, public CNxRuleViewSink, public CRuleNameSource {
  DECLARE_DYNCREATE(CQDTreeView)
public:
  CQDTreeView();
  ~CQDTreeView() override;

  BOOL PreCreateWindow(CREATESTRUCT &cs) override;
  void OnDraw(CDC *) override {}
  void OnSetFocus(CWnd *old) override;
  void OnSize(UINT type, int cx, int cy) override;
  void OnDestroy() override;
  void OnUpdate(CView *sender, LPARAM hint, CObject *hintObject) override;

  // Once, when the bandwidth tab is made: the tree over the selected
  // bandwidth rule base, its first rule selected.
  void CreateTree();
  // The document selected a rule base (kind 1) or the grid moved its
  // current row: the item of the grid's current rule is selected.
  void OnRuleBaseSelected(int kind) override;
  // The grid deleted the rule at index of its level.
  void OnRuleDeleted(int index) override;
  // The tree of the selected bandwidth rule base, from its root level, with
  // its first rule selected.
  void Reload() override;
  // Whether a rule of the tree (but the one being renamed) has name.
  BOOL RuleNameExists(const char *name) override;
  void SetRulesAdded(int flag) { m_rulesAdded = flag; }
  int GetRulesAdded() const { return m_rulesAdded; }

  // The other broadcasts of the document do nothing here.
  void InvalidateRuleRow(int, int) override {}
  void InvalidateCell(int, int, int) override {}
  void SetCurrentRow(int) override {}
  void SetLayoutChanged() override {}

  CQDTreeCtrl *GetTreeCtrl() const { return m_tree; }
  // The bandwidth grid beside the tree (else the document's).
  CQDRulesView *GetRulesView() const;
  // The document's selected bandwidth rule base.
  CQDRuleBase *GetSelectedRuleBase() const;
  // The grid's level and row shown in the tree: the tree is built again
  // from the rule base (what is collapsed stays collapsed) and the grid's
  // current rule selected.
  void Resync();
  // Selects the item of the rule at the grid's current row of the current
  // level; whether there was one.
  bool SelectCurrentRule(bool quietly);

private:
  int m_rulesAdded = 0;
  CQDTreeCtrl *m_tree = nullptr;
  CRect m_lastClient;
};

// Sets the rules-added flag of every bandwidth tree of doc.
void QDSetRulesAdded(CDocument *doc, int flag);
// The bandwidth tree of doc; null when none.
CQDTreeView *QDFindTreeView(CDocument *doc);
