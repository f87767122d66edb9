/*
 * Keeps the tree pane in step with the selected rule base and with the row the grid shows.
 * CreateTree makes the control once, and while m_tree is null the update handlers leave without
 * acting. After that, broadcasts lead either to Reload, which starts over at the root level, or to
 * Resync, which refills the tree but keeps collapsed items and the grid's row. A rule is located
 * from two sources: the rule base holds the current level, the grid holds the row. Quiet
 * selections follow the grid, while the other kind lets the tree drive it.
 */
#include "bandwidth/qdtreeview.h"

#include <set>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreectrl.h"
#include "bandwidth/qdview.h"
#include "platform/qt/frame.h"
#include "platform/qt/splitter.h"

namespace {

// Whether a rule of level or of any level under it, other than skip, is
// named name.
bool NameBelow(CQDRuleTab *level, const char *name, const CQDRule *skip)
{
  // The test of level ends the recursion: a rule without sub-rules hands down null and the answer
  // there is false.
  for (int i = 0; level && i < level->GetRuleCount(); ++i) {
    CQDRule *rule = level->GetQDRule(i);
    if (!rule)
      continue;
    // Only the skipped rule's own name is passed over. Its sub-rules are still searched below, so
    // a rule cannot take the name of one of its own descendants.
    if (rule != skip && rule->GetName() == name)
      return true;
    if (NameBelow(rule->GetSubRules(), name, skip))
      return true;
  }
  return false;
}

// Counts the rules of level and of the levels under it. Two rules, the first with three sub-rules,
// give 2 + 3 = 5; a null level gives 0.
int CountRules(CQDRuleTab *level)
{
  int n = 0;
  for (int i = 0; level && i < level->GetRuleCount(); ++i) {
    ++n;
    if (CQDRule *rule = level->GetQDRule(i))
      n += CountRules(rule->GetSubRules());
  }
  return n;
}

}  // namespace

// Gives the class the runtime information that RUNTIME_CLASS needs, so that a splitter can make
// the pane without calling the constructor by name.
IMPLEMENT_DYNCREATE(CQDTreeView, CView)

void QDSetRulesAdded(CDocument *doc, int flag)
{
  // A null document leaves pos null and the loop is skipped. GetNextView moves pos on, which ends
  // the loop after the last view.
  void *pos = doc ? doc->GetFirstViewPosition() : nullptr;
  while (pos)
    if (auto *tree = dynamic_cast<CQDTreeView *>(doc->GetNextView(pos)))
      tree->SetRulesAdded(flag);
}

CQDTreeView *QDFindTreeView(CDocument *doc)
{
  void *pos = doc ? doc->GetFirstViewPosition() : nullptr;
  while (pos)
    if (auto *tree = dynamic_cast<CQDTreeView *>(doc->GetNextView(pos)))
      return tree;
  return nullptr;
}

// The pictures are registered here, ahead of CreateTree, because the tree's items need them as
// soon as they are filled in.
CQDTreeView::CQDTreeView() { RwAddQDTreeResources(); }

// m_tree is still null when CreateTree was not reached, and delete accepts that.
CQDTreeView::~CQDTreeView() { delete m_tree; }

BOOL CQDTreeView::PreCreateWindow(CREATESTRUCT &cs)
{
  // Keeps this view's own painting out of the area the tree control covers.
  cs.style |= WS_CLIPCHILDREN;
  return CView::PreCreateWindow(cs);
}

CQDRulesView *CQDTreeView::GetRulesView() const
{
  // The grid of the same tab first: the splitter's parent is the tab's view.
  if (CWnd *splitter = GetParent())
    if (auto *tab = dynamic_cast<CQDView *>(splitter->GetParent()))
      if (tab->GetRulesView())
        return tab->GetRulesView();
  CDocument *doc = GetDocument();
  void *pos = doc ? doc->GetFirstViewPosition() : nullptr;
  while (pos)
    if (auto *grid = dynamic_cast<CQDRulesView *>(doc->GetNextView(pos)))
      return grid;
  return nullptr;
}

CQDRuleBase *CQDTreeView::GetSelectedRuleBase() const
{
  // The cast gives null when nothing is selected or the selection is of another class, so callers
  // test the result.
  if (auto *doc = dynamic_cast<CNxRulesDoc *>(GetDocument()))
    return dynamic_cast<CQDRuleBase *>(doc->GetSelected(1));
  // A tree outside the rules document shows its grid's rule base.
  CQDRulesView *grid = GetRulesView();
  return grid ? grid->GetQDRuleBase() : nullptr;
}

void CQDTreeView::OnSetFocus(CWnd *old)
{
  CView::OnSetFocus(old);
  // The grid stays the view the commands go to.
  CQDRulesView *grid = GetRulesView();
  if (CFrameWnd *frame = GetParentFrame(); frame && grid)
    frame->SetActiveView(grid);
}

void CQDTreeView::OnSize(UINT type, int cx, int cy)
{
  CView::OnSize(type, cx, cy);
  CRect client;
  GetClientRect(&client);
  // A size message can come before the tree exists. The comparison with m_lastClient, which
  // CreateTree also sets, saves moving the control to the place it already has.
  if (m_tree && m_tree->m_hWnd && client != m_lastClient) {
    m_lastClient = client;
    m_tree->MoveWindow(&client);
  }
}

void CQDTreeView::OnDestroy()
{
  if (m_tree) {
    // The rule base is left showing its root level.
    if (CQDTreeItem *root = m_tree->GetRoot())
      if (CUIListItem *first = m_tree->GetChildItem(root))
        m_tree->SelectItem(first);
    // The items go before CView::OnDestroy, while the control still has its window, and after the
    // selection above, which needs them.
    m_tree->DeleteAllItems();
  }
  // The control's window goes with this one's; the object with this view.
  CView::OnDestroy();
}

void CQDTreeView::CreateTree()
{
  // A second call finds m_tree set and changes nothing; without a window there is no client area
  // to fill.
  if (m_tree || !m_hWnd)
    return;
  CQDRuleBase *base = GetSelectedRuleBase();
  // The rule base shows its root level until the tree selects another.
  CQDRuleTab *level = base ? base->GetRootLevel() : nullptr;
  if (base)
    base->SetCurrentLevel(level);
  m_tree = new CQDTreeCtrl(this, level);
  GetClientRect(&m_lastClient);
  m_tree->FillTree(nullptr, nullptr);
  if (CQDTreeItem *root = m_tree->GetRoot())
    m_tree->EnsureVisible(root);
  if (level && level->GetRuleCount() > 0)
    if (CQDTreeItem *first = m_tree->FindItem(level->GetQDRule(0)))
      m_tree->SelectItem(first);
}

void CQDTreeView::Reload()
{
  // The order matters below: the new root is set before FillTree reads it, and the level is set
  // before ShowRow, whose row number counts within that level. An empty or missing root level
  // shows row -1 and selects nothing.
  if (!m_tree)
    return;
  CQDRuleBase *base = GetSelectedRuleBase();
  CQDRuleTab *root = base ? base->GetRootLevel() : nullptr;
  m_tree->SetRootLevel(root);
  m_tree->FillTree(nullptr, nullptr);
  if (base)
    base->SetCurrentLevel(root);
  CQDRulesView *grid = GetRulesView();
  if (grid)
    grid->ShowRow(root && root->GetRuleCount() > 0 ? 0 : -1);
  if (root && root->GetRuleCount() > 0)
    if (CQDTreeItem *first = m_tree->FindItem(root->GetQDRule(0)))
      m_tree->SelectItem(first);
}

bool CQDTreeView::SelectCurrentRule(bool quietly)
{
  CQDRuleBase *base = GetSelectedRuleBase();
  CQDRulesView *grid = GetRulesView();
  CQDRuleTab *level = base ? base->GetCurrentLevel() : nullptr;
  if (!m_tree || !grid || !level)
    return false;
  int row = grid->GetCurrentRow();
  // The row is checked against the level because the two come from different objects. With three
  // rules, rows 0 to 2 pass, while -1 and 3 return false.
  if (row < 0 || row >= level->GetRuleCount())
    return false;
  CQDTreeItem *item = m_tree->FindItem(level->GetQDRule(row));
  if (!item)
    return false;
  if (quietly)
    m_tree->SelectQuietly(item);
  else
    m_tree->SelectItem(item);
  return true;
}

void CQDTreeView::Resync()
{
  if (!m_tree)
    return;
  if (CQDRuleBase *base = GetSelectedRuleBase(); base && base->GetRootLevel() != m_tree->GetRootLevel())
    m_tree->SetRootLevel(base->GetRootLevel());
  // What the user closed stays closed.
  std::set<const CQDRule *> collapsed;
  // Collapsed branches are remembered by rule, not by item, because FillTree replaces the items
  // while the rules stay.
  for (CUIListItem *item = m_tree->GetRootItem(); item; item = m_tree->GetNextItemInOrder(item)) {
    HTREEITEM h = m_tree->GetItemTreeHandle(item);
    auto *qd = dynamic_cast<CQDTreeItem *>(item);
    // An item without children is not expanded either, so the child test keeps leaves out of the
    // set. The root item has no rule and is left out too.
    if (qd && qd->m_rule && m_tree->GetChildItem(item) && !(m_tree->GetItemState(h, TVIS_EXPANDED) & TVIS_EXPANDED))
      collapsed.insert(qd->m_rule);
  }
  m_tree->FillTree(nullptr, nullptr);
  if (!collapsed.empty())
    for (CUIListItem *item = m_tree->GetRootItem(); item; item = m_tree->GetNextItemInOrder(item))
      if (auto *qd = dynamic_cast<CQDTreeItem *>(item); qd && collapsed.count(qd->m_rule))
        m_tree->Expand(item, false);
  // Quietly, since the grid is already on this row and must not be moved by a refresh.
  SelectCurrentRule(true);
}

void CQDTreeView::OnUpdate(CView *, LPARAM hint, CObject *)
{
  if (!m_tree)
    return;
  CQDRuleBase *base = GetSelectedRuleBase();
  if (hint == QD_HINT_RELOAD) {
    m_rulesAdded = 0;
    Reload();
    return;
  }
  CQDTreeItem *root = m_tree->GetRoot();
  const bool renamedBase = root && base && base->GetName() != root->GetText();
  // The item count includes the root item, hence the -1. A tree of 6 items shows 5 rules, so a
  // rule base that now counts 6 means one was added. The rules are counted only while the flag is
  // set.
  const bool added = m_rulesAdded && m_tree->GetItemCount() - 1 < CountRules(m_tree->GetRootLevel());
  // The tree is built again from the rule base whenever what it shows may
  // have changed: rules added, renamed, disabled, re-matched, the current
  // row moved or the rule base renamed.
  if (renamedBase || added || hint == QD_HINT_RULES_ADDED || hint == QD_HINT_RENAMED || hint == 2 ||
      hint == ID_RULE_DISABLE || hint == ID_QD_MATCHING_METHOD)
    Resync();
  // The flag lasts for one update, whether or not that update found added rules.
  m_rulesAdded = 0;
}

void CQDTreeView::OnRuleBaseSelected(int kind)
{
  if (kind != 1 || !m_tree)
    return;
  CQDRuleBase *base = GetSelectedRuleBase();
  // A rule base with another root level is not what the tree shows, so its rows would not match
  // the items here.
  if (!base || base->GetRootLevel() != m_tree->GetRootLevel())
    return;
  SelectCurrentRule(true);
  // Makes the next OnUpdate compare the number of items with the number of rules.
  QDSetRulesAdded(GetDocument(), 1);
}

void CQDTreeView::OnRuleDeleted(int index)
{
  if (!m_tree)
    return;
  CQDRuleBase *base = GetSelectedRuleBase();
  CQDRulesView *grid = GetRulesView();
  CQDRuleTab *level = base ? base->GetCurrentLevel() : nullptr;
  if (!level || !grid)
    return;
  // A level left with its Default rule alone goes empty: its rule has no
  // ordinary sub-rule any more, and the parent's level is shown.
  CQDRule *parent = level->GetParentRule();
  if (parent && level != base->GetRootLevel() && level->GetRuleCount() == 1) {
    level->DeleteRule(0);
    m_tree->FillTree(nullptr, nullptr);
    // The item is looked up after the refill, since the old items are gone. This selection is not
    // quiet, so the grid leaves the emptied level for the parent's.
    if (CQDTreeItem *item = m_tree->FindItem(parent))
      m_tree->SelectItem(item);
    return;
  }
  Resync();
  // The count is already the one after the deletion. Deleting row 4 of five rules leaves rows 0 to
  // 3, so index becomes 3; an empty level gives -1.
  if (index >= level->GetRuleCount())
    index = level->GetRuleCount() - 1;
  grid->ShowRow(index);
  // Resync selected by the grid's row as it was before ShowRow, so the selection is made again for
  // the new row.
  SelectCurrentRule(true);
}

BOOL CQDTreeView::RuleNameExists(const char *name)
{
  if (!m_tree || !m_tree->GetRootLevel())
    return FALSE;
  CQDRulesView *grid = GetRulesView();
  const CQDRule *renaming = grid ? grid->GetRenaming() : nullptr;
  // A null name is looked up as the empty string.
  return NameBelow(m_tree->GetRootLevel(), name ? name : "", renaming) ? TRUE : FALSE;
}
