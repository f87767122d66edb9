// The bandwidth rule grid: the rules of the selected bandwidth rule base's
// current level, with the commands that name rules, add sub-rules, set the
// matching method and the action values, reset and disable rules.
#pragma once

#include "bandwidth/rulenamedlg.h"
#include "rules/rulesview.h"

class CQDRule;
class CQDRuleBase;
class CQDRuleTab;

// Command ids of the bandwidth grid.
enum : UINT {
  ID_QD_ADD_SUBRULE = 32943,
  ID_QD_RENAME = 32944,
  ID_QD_EDIT_PROPERTIES = 32945,
  ID_QD_RESET_DEFAULT = 32946,
  ID_QD_MATCHING_METHOD = 32948,
  // The cell menus and the submenus of the bandwidth grid.
  IDR_QD_CELL_MENUS = 135,
  QD_MENU_RULE = 35,
  QD_MENU_INTERFACE_TARGET = 36,
  QD_MENU_ACTION = 37,
  // "&View Properties": the action popup's first item without the write bit.
  IDS_QD_VIEW_PROPERTIES = 5590,
  // A printout of a level below the top: the rule base's title, the path of
  // the rule whose sub-rules it shows.
  IDS_QD_PRINT_SUBRULES = 62960,
};

// Hints the grid broadcasts besides the framework's.
enum : LPARAM {
  QD_HINT_RULES_ADDED = 0,
  QD_HINT_RENAMED = 1,
};

class CQDRulesView : public CNxRulesView, public CRuleNameSource {
  DECLARE_DYNCREATE(CQDRulesView)
public:
  CQDRulesView();
  ~CQDRulesView() override;

  int GetActiveRuleBaseIndex() override { return 1; }
  void OnInitialUpdate() override;
  void SetCurrentCell(int row, int column) override;
  // The grid shows one level of the rule tree: a printout names it, as the
  // tab names the rule base ("Bandwidth Policy - name"), followed for a
  // level of sub-rules by the path of their rule ("\Office\Mail").
  CString GetPrintTitle() override;
  // The bandwidth write bit of the store's permissions.
  BOOL HasWritePermission() override;
  void CreateColumns() override;
  // Whether any rule of the rule base (every level) but the one being
  // renamed has the name.
  BOOL RuleNameExists(const char *name) override;

  CQDRuleBase *GetQDRuleBase() const;
  CQDRule *GetQDRule(int row);
  // Whether row holds its level's Default rule.
  BOOL IsDefaultRow(int row);

  // Asks for a name and renames row's rule; broadcast: tell the other views.
  void RenameRule(int row, BOOL broadcast);
  // A new named rule: after or before the current row, at the top or the
  // bottom of the current level. Whether one was inserted.
  enum InsertMode { INSERT_AFTER, INSERT_BEFORE, INSERT_TOP, INSERT_BOTTOM };
  BOOL InsertRuleWithName(InsertMode mode);
  void EditProperties();
  // Row becomes the current row as the tree chose it (-1: none); the tree
  // is not told.
  void ShowRow(int row);
  // The rule popup of row at a screen point (the Name cell's and the
  // tree's); the action popup of the Action cell.
  void TrackRulePopup(int row, CPoint screen);
  void TrackActionPopup(int row, CPoint screen);
  // The rule the Rule Name dialog is renaming now (null: none).
  const CQDRule *GetRenaming() const { return m_renaming; }
  // The bandwidth kind of the document (or the document) is modified.
  void MarkModified();
  // The row is measured and painted again.
  void MarkRowChanged(int row);

  // Commands.
  void OnRename();
  void OnAddSubRule();
  void OnInsertAfterNamed();
  void OnInsertBeforeNamed();
  void OnAddBottomNamed();
  void OnAddTopNamed();
  void OnMatchingMethod();
  void OnEditPropertiesCmd();
  void OnResetToDefault();
  void OnToggleDisabled();
  void OnUpdateAddSubRule(CCmdUI *ui);
  void OnUpdateRuleCommand(CCmdUI *ui);
  void OnUpdateCurrentRow(CCmdUI *ui);
  void OnUpdateResetToDefault(CCmdUI *ui);
  void OnUpdateToggleDisabled(CCmdUI *ui);
  void OnUpdateMovableRule(CCmdUI *ui);
  void OnUpdatePasteAfter(CCmdUI *ui);

  void OnUpdateAddWithResource(CCmdUI *ui);
  void OnCellAddWithResourceEtm();

private:
  int m_lastRow = -1;
  // The rule whose name the Rule Name dialog is asking for.
  CQDRule *m_renaming = nullptr;

  DECLARE_MESSAGE_MAP()
};

// Strings and pictures of the bandwidth grid.
void RwAddQDViewResources();
