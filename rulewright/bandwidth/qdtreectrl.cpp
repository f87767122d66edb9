/*
 * Shows a bandwidth rule base as a tree, with an item for each rule, its sub-rules below it, and a
 * root that stands for the rule base. FillTree builds the items from the rule levels, and an item
 * keeps plain pointers to its rule and level, so it must not be used once these are gone.
 * Selecting an item moves the rule base to the item's level and then has the grid show the row;
 * editing a label renames the rule. While m_quiet is above zero, OnSelectionChanged ignores
 * selections made by the code itself.
 */
#include "bandwidth/qdtreectrl.h"

#include "platform/qt/waitcursor.h"

#include <map>

#include "bandwidth/model/qdrule.h"
#include "bandwidth/model/qdrulebase.h"
#include "bandwidth/model/qdruletab.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdtreeview.h"
#include "common/nxobjstore.h"
#include "platform/core/apphooks.h"
#include "platform/core/msgbox.h"
#include "platform/qt/imagelist.h"
#include "platform/qt/winutil.h"

namespace {

constexpr DWORD kBandwidthWrite = 0x400;
constexpr COLORREF kTerminal = RGB(255, 0, 0);

bool MayWrite()
{
  CNxObjectStore *store = GetObjectStore();
  return store && (store->GetPermissions() & kBandwidthWrite);
}

CQDTreeItem *AsItem(CUIListItem *item) { return dynamic_cast<CQDTreeItem *>(item); }

}  // namespace

HICON QDTreeIcon(UINT id)
{
  // One handle per picture for the life of the program: the shared image
  // lists keep one image per handle. They are given back at its end.
  struct IconCache : std::map<UINT, HICON> {
    ~IconCache()
    {
      for (auto &entry : *this)
        DestroyIcon(entry.second);
    }
  };
  static IconCache icons;
  auto it = icons.find(id);
  if (it != icons.end())
    return it->second;
  // The pictures have to be registered before the image list looks one up by name.
  RwAddQDTreeResources();
  char name[16];
  // The picture is looked up by its id in decimal digits. A 32-bit id has at most 10 of them, so
  // 16 bytes also hold the end mark.
  snprintf(name, sizeof name, "%u", id);
  CImageList list;
  HICON icon = nullptr;
  // The pictures are 16 pixels wide and magenta is their transparent colour.
  if (list.Create(name, 16, 0, RGB(255, 0, 255)))
    icon = list.ExtractIcon(0);
  // A failed load is stored too, as null, so a picture that cannot be loaded is tried once and not
  // at every item.
  icons[id] = icon;
  return icon;
}

// An item with neither rule nor level is the root; the handlers below tell it by its null m_rule.
CQDTreeItem::CQDTreeItem(CQDRuleTab *level, CQDRule *rule) : m_rule(rule), m_level(level) {}

CQDTreeCtrl::CQDTreeCtrl(CQDTreeView *parent, CQDRuleTab *root)
    : CUITreeCtrl(parent, false, nullptr, false), m_view(parent), m_root(root)
{
}

CQDTreeCtrl::~CQDTreeCtrl()
{
  // The window goes while this is still a CQDTreeCtrl. Once the base destructor runs, overrides
  // such as OnItemRemoved are no longer reached.
  if (m_hWnd)
    DestroyWindow();
}

void CQDTreeCtrl::Dress(CQDTreeItem *item)
{
  CQDRule *rule = item ? item->m_rule : nullptr;
  if (!rule)
    return;
  item->SetText(rule->GetName());
  const bool isDefault = rule->IsDefault();
  item->icon = -1;
  item->selectedIcon = -1;
  item->SetIcon(QDTreeIcon(isDefault ? IDI_QD_DEFAULT : IDI_QD_RULE));
  item->SetSelectedIcon(QDTreeIcon(isDefault ? IDI_QD_DEFAULT_SELECTED : IDI_QD_RULE_SELECTED));
  item->bold = isDefault && !rule->IsDisabled() ? 1 : 0;
  // Disabled comes before terminal: a disabled rule with m_terminal set is grey, not red.
  if (rule->IsDisabled())
    item->color = GetSysColor(COLOR_GRAYTEXT);
  else if (rule->m_terminal)
    item->color = kTerminal;
  else
    item->color = 0;
}

void CQDTreeCtrl::FillLevel(CUIListItem *parent, CQDRuleTab *level)
{
  for (int i = 0; level && i < level->GetRuleCount(); ++i) {
    CQDRule *rule = level->GetQDRule(i);
    if (!rule)
      continue;
    auto *item = new CQDTreeItem(level, rule);
    Dress(item);
    // An item that could not be inserted still belongs to this method and is deleted, and its
    // sub-rules are left out as they would have no parent. Once inserted, an item belongs to the
    // tree.
    if (!InsertItem(item, parent, UITREE_LAST_CHILD)) {
      delete item;
      continue;
    }
    FillLevel(item, rule->GetSubRules());
  }
  // Every level is shown open.
  if (parent && GetChildItem(parent))
    Expand(parent, true);
}

void CQDTreeCtrl::FillTree(CUIListItem *parent, CQDRuleTab *level)
{
  // A deep tree of sub-rules takes a while to lay out.
  CWaitCursor wait;
  // Removing and adding items can change the selection, which must not move the grid. A counter,
  // unlike a flag, lets quiet stretches nest, but each way out has to lower it or the tree stops
  // reacting to clicks.
  ++m_quiet;
  // Without a level the whole tree is built anew from m_root. With one, its rules are added under
  // parent and nothing is removed.
  if (!level) {
    DeleteAllItems();
    auto *root = new CQDTreeItem(nullptr, nullptr);
    CQDRuleBase *base = m_root ? m_root->GetRuleBase() : nullptr;
    root->SetText(base ? base->GetName().GetString() : "");
    root->SetIcon(QDTreeIcon(IDI_QD_ROOT));
    if (!InsertItem(root, nullptr, UITREE_FIRST_CHILD)) {
      delete root;
      --m_quiet;
      return;
    }
    parent = root;
    level = m_root;
  }
  FillLevel(parent, level);
  --m_quiet;
}

CQDTreeItem *CQDTreeCtrl::GetRoot() const { return AsItem(GetRootItem()); }

CQDTreeItem *CQDTreeCtrl::GetSelected() const { return AsItem(GetSelectedItem()); }

CQDTreeItem *CQDTreeCtrl::FindItem(const CQDRule *rule) const
{
  // The root's m_rule is null, so without this test a null rule would find the root.
  if (!rule)
    return nullptr;
  for (CUIListItem *item = GetRootItem(); item; item = GetNextItemInOrder(item))
    if (CQDTreeItem *qd = AsItem(item); qd && qd->m_rule == rule)
      return qd;
  return nullptr;
}

// The root is counted as well: a rule base with 3 rules gives 4.
int CQDTreeCtrl::GetItemCount() const
{
  int n = 0;
  for (CUIListItem *item = GetRootItem(); item; item = GetNextItemInOrder(item))
    ++n;
  return n;
}

void CQDTreeCtrl::SelectQuietly(CUIListItem *item)
{
  ++m_quiet;
  SelectItem(item);
  --m_quiet;
}

void CQDTreeCtrl::OnSelectionChanged(CUIListItem *selected)
{
  if (m_quiet)
    return;
  CQDTreeItem *item = AsItem(selected);
  if (!item)
    return;
  if (!item->m_rule) {
    // The root stands for no rule: the rule selected before stays so.
    CUIListItem *previous = GetPreviousSelection();
    // The item selected before may have been removed since, so it is selected again only while it
    // is in the tree.
    if (previous && previous != selected && IsInTree(previous))
      SelectQuietly(previous);
    return;
  }
  CQDRuleBase *base = m_view ? m_view->GetSelectedRuleBase() : nullptr;
  CQDRulesView *grid = m_view ? m_view->GetRulesView() : nullptr;
  if (!base || !grid)
    return;
  // The level has to change before ShowRow, which checks the row against the level shown.
  if (item->m_level != base->GetCurrentLevel()) {
    base->SetCurrentLevel(item->m_level);
    grid->InvalidateAllViews();
  }
  for (int row = 0; row < item->m_level->GetRuleCount(); ++row)
    if (item->m_level->GetQDRule(row) == item->m_rule) {
      grid->ShowRow(row);
      break;
    }
}

bool CQDTreeCtrl::CanEditLabel(CUIListItem *selected)
{
  CQDTreeItem *item = AsItem(selected);
  return item && item->m_rule && !item->m_rule->IsDefault() && MayWrite();
}

void CQDTreeCtrl::OnLabelEdited(CUIListItem *edited, const char *text)
{
  CQDTreeItem *item = AsItem(edited);
  if (!item || !item->m_rule || !text)
    return;
  // The rule's own name is no clash: nothing changes.
  if (item->m_rule->GetName() == text)
    return;
  // The search covers every level from the root down and would find this rule too, which is why
  // its own name has to return before this point.
  if (CQDRuleTab::NameExists(text, m_root)) {
    AfxMessageBox(61823);
    return;
  }
  item->m_rule->SetName(text);
  item->SetText(text);
  UpdateItem(item);
  CQDRulesView *grid = m_view ? m_view->GetRulesView() : nullptr;
  if (!grid)
    return;
  grid->MarkModified();
  for (int row = 0; row < item->m_level->GetRuleCount(); ++row)
    if (item->m_level->GetQDRule(row) == item->m_rule) {
      // The row number is valid only within the item's own level. If the grid shows another level,
      // the same number would mark a different rule's row.
      if (grid->GetQDRuleBase() && grid->GetQDRuleBase()->GetCurrentLevel() == item->m_level) {
        grid->MarkRowChanged(row);
        if (CNxRulesDoc *doc = grid->GetRulesDoc())
          doc->InvalidateRuleRow(row, 1);
        else
          grid->InvalidateRuleRow(row, TRUE);
      }
      break;
    }
}

bool CQDTreeCtrl::CanCollapse(CUIListItem *item)
{
  CQDTreeItem *qd = AsItem(item);
  // The root cannot be closed, as that would hide all the rules at once.
  return qd && qd->m_rule;
}

// Items are made with new while the tree is filled and belong to the tree from their insertion on;
// they are freed here.
void CQDTreeCtrl::OnItemRemoved(CUIListItem *item) { delete item; }

void CQDTreeCtrl::OnContextMenu(CUIListItem *clicked)
{
  CQDTreeItem *item = AsItem(clicked);
  if (!item || !item->m_rule || !MayWrite())
    return;
  // Makes the clicked rule the grid's current row, on which the popup's commands act. The
  // selection also updates the grid, so the item is looked for in the tree again before it is used
  // further.
  SelectItem(item);
  CQDRulesView *grid = m_view ? m_view->GetRulesView() : nullptr;
  if (!grid || !IsInTree(item))
    return;
  int index = -1;
  for (int row = 0; row < item->m_level->GetRuleCount(); ++row)
    if (item->m_level->GetQDRule(row) == item->m_rule)
      index = row;
  if (index < 0 || grid->Refused(NXEDIT_CONTEXT_MENU, index))
    return;
  CRect label;
  CPoint at(0, 0);
  // The popup opens at the lower right corner of the label, or at the control's own corner (0, 0)
  // if the label has no rectangle.
  if (GetItemRect(GetItemTreeHandle(item), &label, TRUE))
    at = CPoint(label.right, label.bottom);
  ClientToScreen(&at);
  grid->TrackRulePopup(index, at);
}
