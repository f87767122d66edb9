// The tree of the bandwidth rules: one item per rule of every level under a
// root item named after the rule base. Selecting an item makes its level the
// grid's level and its rule the grid's current row; labels rename rules; the
// right button opens the rule popup of the grid.
#pragma once

#include "common/uitreectrl.h"

class CQDRule;
class CQDRuleTab;
class CQDTreeView;

// An item of the tree: a rule and the level that holds it (both null for the
// root item). The tree control owns its items.
class CQDTreeItem : public CUIListItem {
public:
  CQDTreeItem(CQDRuleTab *level, CQDRule *rule);
  CQDRule *m_rule;
  CQDRuleTab *m_level;
};

// The icons of the tree's items (bitmap resources by number).
enum : UINT {
  IDI_QD_RULE = 461, IDI_QD_RULE_SELECTED = 462, IDI_QD_DEFAULT = 463, IDI_QD_DEFAULT_SELECTED = 464,
  IDI_QD_ROOT = 481,
};

class CQDTreeCtrl : public CUITreeCtrl {
public:
  // The tree window over parent's client area, showing the rules from root
  // (the root level of a rule base) down.
  CQDTreeCtrl(CQDTreeView *parent, CQDRuleTab *root);
  ~CQDTreeCtrl() override;

  // Adds the items of level's rules, each followed by its sub-rules, as the
  // last children of parent. Without a level: the whole tree again, under a
  // new root item.
  void FillTree(CUIListItem *parent, CQDRuleTab *level);
  // Gives item the text, icons, boldness and colour of its rule.
  static void Dress(CQDTreeItem *item);

  CQDRuleTab *GetRootLevel() const { return m_root; }
  void SetRootLevel(CQDRuleTab *root) { m_root = root; }
  CQDTreeItem *GetRoot() const;
  CQDTreeItem *GetSelected() const;
  // The item of rule; null when it has none.
  CQDTreeItem *FindItem(const CQDRule *rule) const;
  // Every item in order, root first.
  int GetItemCount() const;
  // Selects item without moving the grid (it already shows the item).
  void SelectQuietly(CUIListItem *item);

  // The hooks.
  void OnSelectionChanged(CUIListItem *item) override;
  bool CanEditLabel(CUIListItem *item) override;
  void OnLabelEdited(CUIListItem *item, const char *text) override;
  bool CanCollapse(CUIListItem *item) override;
  void OnItemRemoved(CUIListItem *item) override;
  void OnContextMenu(CUIListItem *item) override;
  int CompareItems(CUIListItem *, CUIListItem *) override { return 0; }
  bool OnKey(UINT) override { return false; }

private:
  void FillLevel(CUIListItem *parent, CQDRuleTab *level);

  CQDTreeView *m_view;
  CQDRuleTab *m_root;
  // While set, a selection change only selects.
  int m_quiet = 0;
};

// An icon handle of the tree (one per id for the life of the program).
HICON QDTreeIcon(UINT id);
// The pictures of the tree.
void RwAddQDTreeResources();
