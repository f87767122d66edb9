/*
 * Runs one drag at a time from a registered list or tree to wherever the pointer lets go. A Begin
 * call collects the items and the drag image, and StartDrag captures the mouse for the source
 * control. Each move then asks the control or window under the pointer whether it takes the items,
 * and keeps the answer for the drop, which acts on it without asking again. A non-null m_dragImage
 * is what marks a drag as on; every way out deletes it and goes through EndDragState. Controls
 * must unregister before they die, since the manager holds plain pointers to them.
 */
#include "common/uidrag.h"

#include <algorithm>

#include "common/uilistctrl.h"
#include "common/uitreectrl.h"
#include "platform/qt/dialog.h"
#include "platform/qt/winutil.h"

namespace {

CUIDragManager *g_manager = nullptr;

}  // namespace

CUIDragManager::CUIDragManager(CWinApp *app, HICON insertionIcon, HICON multiCursor)
    : m_app(app), m_insertionIcon(insertionIcon), m_multiCursor(multiCursor)
{
  g_manager = this;
  int cx = GetSystemMetrics(SM_CXCURSOR), cy = GetSystemMetrics(SM_CYCURSOR);
  // The order of the Adds below fixes the indexes UpdateDragCursor uses: the red square becomes 0,
  // the black one 1, the several-items cursor 2.
  m_cursors.Create(cx, cy, ILC_MASK | ILC_COLOR24, 0, 1);
  // The cursors' pictures (our own): no entry, the arrow, then several items.
  for (COLORREF c : {RGB(192, 0, 0), RGB(0, 0, 0)}) {
    CDC mem;
    mem.CreateCompatibleDC(nullptr);
    CBitmap picture;
    picture.CreateBitmap(cx, cy, 1, 24, nullptr);
    CBitmap *old = mem.SelectObject(&picture);
    mem.FillSolidRect(0, 0, cx, cy, RGB(192, 192, 192));
    mem.FillSolidRect(2, 2, cx / 2, cy / 2, c);
    // The bitmap has to leave the device context before the image list can read it. The grey that
    // fills its background is passed as the mask colour and so turns transparent.
    mem.SelectObject(old);
    m_cursors.Add(&picture, RGB(192, 192, 192));
  }
  if (m_multiCursor)
    m_cursors.Add(m_multiCursor);
  else if (HICON arrow = m_cursors.ExtractIcon(1)) {
    // With no cursor given for several items, index 2 gets a copy of picture 1. The list keeps its
    // own copy, so the extracted icon is destroyed here.
    m_cursors.Add(arrow);
    DestroyIcon(arrow);
  }
}

CUIDragManager::~CUIDragManager()
{
  if (m_dragImage) {
    CImageList::EndDrag();
    delete m_dragImage;
  }
  // A manager built later has taken over the global pointer; only the current one may clear it.
  if (g_manager == this)
    g_manager = nullptr;
}

CUIDragManager *CUIDragManager::Get() { return g_manager; }

bool CUIDragManager::DragOn() { return g_manager && g_manager->IsDragging(); }

bool CUIDragManager::MoveDragFrom(CWnd *wnd, CPoint point)
{
  if (!DragOn())
    return false;
  wnd->ClientToScreen(&point);
  g_manager->DragMove(point);
  return true;
}

bool CUIDragManager::DropDragFrom(CWnd *wnd, CPoint point)
{
  if (!DragOn())
    return false;
  wnd->ClientToScreen(&point);
  g_manager->DragDrop(point);
  return true;
}

// By default other windows refuse every drop, so a derived manager has to override this one for
// DropOnWindow to be reached.
bool CUIDragManager::CanDropOnWindow(CWnd *, CPoint, const std::vector<CUIListItem *> &) { return false; }
void CUIDragManager::DropOnWindow(CWnd *, CPoint, const std::vector<CUIListItem *> &) {}
HICON CUIDragManager::GetStateImage(int) { return nullptr; }

// The first call decides the sizes, as lists that exist are left alone. Registering a control or
// asking for an icon index calls this with no sizes, so a caller wanting its own small size must
// come before that. With 32-pixel system icons the defaults are 16 for the small list and 32 for
// the large.
void CUIDragManager::CreateImageLists(int cx, int cy)
{
  int icon = GetSystemMetrics(SM_CXICON);
  if (!m_small.IsCreated())
    m_small.Create(cx > 0 ? cx : icon / 2, cy > 0 ? cy : icon / 2, ILC_MASK | ILC_COLOR24, 0, 0);
  if (!m_large.IsCreated())
    m_large.Create(icon, GetSystemMetrics(SM_CYICON), ILC_MASK | ILC_COLOR24, 0, 0);
}

void CUIDragManager::CreateStateImageList()
{
  if (m_state.IsCreated())
    return;
  int half = GetSystemMetrics(SM_CXICON) / 2;
  m_state.Create(half, half, ILC_MASK | ILC_COLOR24, 0, 3);
  for (int i = 0; i < 3; ++i)
    if (HICON icon = GetStateImage(i))
      m_state.Add(icon);
}

// The index is the count of icons so far, which is right only while both image lists grow together
// and nothing else adds to them: the third distinct handle gets 2 in each. The key is the handle,
// so two handles with the same picture take two places.
int CUIDragManager::GetIconIndex(HICON icon)
{
  if (!icon)
    return -1;
  auto it = m_iconIndex.find(icon);
  if (it != m_iconIndex.end())
    return it->second;
  CreateImageLists();
  int index = int(m_icons.size());
  m_small.Add(icon);
  m_large.Add(icon);
  m_icons.push_back(icon);
  m_iconIndex.emplace(icon, index);
  return index;
}

// The map is left as it is, so the replacement's own handle is not known by this index; passing it
// to GetIconIndex later would add a new entry.
void CUIDragManager::ReplaceIcon(HICON old, HICON replacement)
{
  auto it = m_iconIndex.find(old);
  if (it == m_iconIndex.end() || !replacement)
    return;
  m_small.Replace(it->second, replacement);
  m_large.Replace(it->second, replacement);
  // Rows store only the index, so any registered control may be showing the old picture and all of
  // them are redrawn.
  for (CUIListCtrl *list : m_lists)
    list->Invalidate();
  for (CUITreeCtrl *tree : m_trees)
    tree->Invalidate();
}

// A list with its own image lists is still registered, because hit tests, drops and focus lookups
// go through m_lists. A null or repeated list is ignored.
void CUIDragManager::RegisterListCtrl(CUIListCtrl *list, bool ownImageLists)
{
  if (!list || IsRegistered(list))
    return;
  m_lists.push_back(list);
  if (!ownImageLists) {
    CreateImageLists();
    list->SetImageList(&m_small, LVSIL_SMALL);
    list->SetImageList(&m_large, LVSIL_NORMAL);
  }
}

// Ends a drag without a drop. When DragDrop has already let go of the image, a control
// unregistered from inside its drop hook only gets the state cleared here.
void CUIDragManager::CancelDrag()
{
  if (m_dragImage) {
    CImageList::EndDrag();
    delete m_dragImage;
    m_dragImage = nullptr;
    ReleaseCapture();
  }
  EndDragState();
}

// Called from the list's destructor. A drag that starts from or hovers over this list must end
// now, or the next mouse move would use a dead pointer.
void CUIDragManager::UnregisterListCtrl(CUIListCtrl *list)
{
  std::erase(m_lists, list);
  if (m_sourceList == list || m_overList == list)
    CancelDrag();
}

void CUIDragManager::RegisterTreeCtrl(CUITreeCtrl *tree)
{
  if (!tree || IsRegistered(tree))
    return;
  m_trees.push_back(tree);
  CreateImageLists();
  // A tree without a window is registered all the same, but gets no image list here.
  if (tree->m_hWnd)
    tree->SetImageList(&m_small, TVSIL_NORMAL);
}

void CUIDragManager::UnregisterTreeCtrl(CUITreeCtrl *tree)
{
  std::erase(m_trees, tree);
  if (m_sourceTree == tree || m_overTree == tree)
    CancelDrag();
}

bool CUIDragManager::IsRegistered(const CUITreeCtrl *tree) const
{
  return std::find(m_trees.begin(), m_trees.end(), tree) != m_trees.end();
}

CUITreeCtrl *CUIDragManager::GetFocusedTreeCtrl() const
{
  CWnd *focus = CWnd::GetFocus();
  for (CUITreeCtrl *tree : m_trees)
    if (tree == focus)
      return tree;
  return nullptr;
}

// Only the tree's own window counts, while ListCtrlFromPoint also accepts a child window of the
// list, such as its header.
CUITreeCtrl *CUIDragManager::TreeCtrlFromPoint(CPoint screen) const
{
  HWND h = ::WindowFromPoint(screen);
  CWnd *under = h ? CWnd::FromHandle(h) : nullptr;
  for (CUITreeCtrl *tree : m_trees)
    if (under && tree == under)
      return tree;
  return nullptr;
}

bool CUIDragManager::IsRegistered(const CUIListCtrl *list) const
{
  return std::find(m_lists.begin(), m_lists.end(), list) != m_lists.end();
}

CUIListCtrl *CUIDragManager::GetFocusedListCtrl() const
{
  CWnd *focus = CWnd::GetFocus();
  for (CUIListCtrl *list : m_lists)
    if (list == focus)
      return list;
  return nullptr;
}

CUIListItem *CUIDragManager::GetFocusedItem() const
{
  if (CUIListCtrl *list = GetFocusedListCtrl())
    return list->GetFocusedItem();
  if (CUITreeCtrl *tree = GetFocusedTreeCtrl())
    return tree->GetSelectedItem();
  return nullptr;
}

CUIListCtrl *CUIDragManager::ListCtrlFromPoint(CPoint screen) const
{
  HWND h = ::WindowFromPoint(screen);
  if (!h)
    return nullptr;
  CWnd *under = CWnd::FromHandle(h);
  CWnd *parent = under ? under->GetParent() : nullptr;
  for (CUIListCtrl *list : m_lists)
    if (list == under || (parent && list == parent))
      return list;
  return nullptr;
}

// Takes the whole selection along, in row order; row only serves to make the image. Nothing is
// changed until the image exists, so a refusal leaves the manager as it was.
bool CUIDragManager::BeginListDrag(CUIListCtrl *list, int row, CPoint clientPoint)
{
  if (!list || m_dragImage)
    return false;
  CPoint origin;
  CImageList *image = list->CreateDragImage(row, &origin);
  if (!image)
    return false;
  m_sourceList = list;
  m_sourceTree = nullptr;
  CPoint screen = clientPoint;
  list->ClientToScreen(&screen);
  // Where the pointer sits within the image: a press at (50, 30) on an image whose corner is at
  // (40, 24) gives (10, 6).
  m_hotspot = CPoint(clientPoint.x - origin.x, clientPoint.y - origin.y);
  m_dragged.clear();
  for (CUIListItem *item = list->GetFirstSelectedItem(); item; item = list->GetNextSelectedItem(item))
    m_dragged.push_back(item);
  StartDrag(list, image, screen);
  return true;
}

bool CUIDragManager::BeginTreeDrag(CUITreeCtrl *tree, HTREEITEM item, CPoint clientPoint)
{
  if (!tree || m_dragImage)
    return false;
  CUIListItem *dragged = tree->GetItemFromHandle(item);
  if (!dragged)
    return false;
  CImageList *image = tree->CreateDragImage(item);
  if (!image)
    return false;
  // Shows which item goes, in case the pointer left it already.
  tree->SelectDropTarget(item);
  tree->SelectDropTarget(nullptr);
  CRect row;
  tree->GetItemRect(item, &row, FALSE);
  m_sourceTree = tree;
  m_sourceList = nullptr;
  // The image starts at the item's indentation, so that is taken off as well. At x 70, with an
  // indent of 19, level 2 and a row starting at 0, the hotspot's x is 70 - 38 = 32.
  m_hotspot = CPoint(clientPoint.x - int(tree->GetIndent()) * dragged->level - row.left, clientPoint.y - row.top);
  CPoint screen = clientPoint;
  tree->ClientToScreen(&screen);
  m_dragged.assign(1, dragged);
  StartDrag(tree, image, screen);
  return true;
}

// Takes ownership of image. The capture sends later mouse messages to the source, whose handlers
// pass them on to DragMove and DragDrop. No target has been asked yet, so the first cursor is no
// entry.
void CUIDragManager::StartDrag(CWnd *source, CImageList *image, CPoint screen)
{
  m_dragImage = image;
  m_start = screen;
  m_dragImage->BeginDrag(0, m_hotspot);
  CImageList::DragEnter(nullptr, screen);
  SetCapture(source);
  m_dropAllowed = false;
  UpdateDragCursor();
}

void CUIDragManager::UpdateDragCursor()
{
  // Over its own source list with free positions a drag counts as allowed even if no row takes it,
  // because DragDrop then moves the icons. Three items there show cursor 2, one item cursor 1.
  bool allowed = m_dropAllowed || (m_overList && m_overList == m_sourceList && m_sourceList->IsFreePositioning());
  m_cursorIndex = !allowed ? 0 : m_dragged.size() > 1 ? 2 : 1;
  m_cursors.SetDragCursorImage(m_cursorIndex, POINT{m_hotspot.x, m_hotspot.y});
}

void CUIDragManager::DragMove(CPoint screen)
{
  if (!m_dragImage)
    return;
  CImageList::DragMove(screen);
  // The answer is worked out afresh on each move, from a list first, then a tree, then any other
  // window.
  m_dropAllowed = false;
  m_allowedWindow = nullptr;
  CUIListCtrl *list = ListCtrlFromPoint(screen);
  CUITreeCtrl *tree = list ? nullptr : TreeCtrlFromPoint(screen);
  if (list) {
    CPoint client = screen;
    list->ScreenToClient(&client);
    m_dropAllowed = list->DragOver(client, m_dragged);
  } else if (tree) {
    CPoint client = screen;
    tree->ScreenToClient(&client);
    m_dropAllowed = tree->DragOver(client, m_dragged);
  } else if (HWND h = ::WindowFromPoint(screen)) {
    CWnd *window = CWnd::FromHandle(h);
    CPoint client = screen;
    window->ScreenToClient(&client);
    m_dropAllowed = CanDropOnWindow(window, client, m_dragged);
    m_allowedWindow = m_dropAllowed ? h : nullptr;
  }
  // The control just left must drop its highlight or mark. The registration check comes first
  // because the hooks called above may have destroyed it.
  if (m_overList && m_overList != list && IsRegistered(m_overList))
    m_overList->ClearDropFeedback();
  if (m_overTree && m_overTree != tree && IsRegistered(m_overTree))
    m_overTree->ClearDropFeedback();
  m_overList = list;
  m_overTree = tree;
  UpdateDragCursor();
}

void CUIDragManager::DragDrop(CPoint screen)
{
  if (!m_dragImage)
    return;
  // The drag image and the capture go before any drop hook runs, so the hook can paint or open a
  // dialog and IsDragging is already false.
  CImageList::DragLeave(nullptr);
  CImageList::EndDrag();
  delete m_dragImage;
  m_dragImage = nullptr;
  ReleaseCapture();
  CUIListCtrl *list = ListCtrlFromPoint(screen);
  CUITreeCtrl *tree = list ? nullptr : TreeCtrlFromPoint(screen);
  if (m_overTree && m_overTree != tree && IsRegistered(m_overTree))
    m_overTree->ClearDropFeedback();
  if (m_dropAllowed) {
    if (list) {
      CPoint client = screen;
      list->ScreenToClient(&client);
      list->Drop(client, m_dragged);
    } else if (tree) {
      CPoint client = screen;
      tree->ScreenToClient(&client);
      tree->Drop(client, m_dragged);
    } else if (HWND h = ::WindowFromPoint(screen); h && h == m_allowedWindow) {
      // Only the window that said yes to this drag takes it.
      CWnd *window = CWnd::FromHandle(h);
      CPoint client = screen;
      window->ScreenToClient(&client);
      DropOnWindow(window, client, m_dragged);
    }
  } else if (list && list == m_sourceList && list->IsFreePositioning()) {
    // No row took the drop, but the icons stay in their own list, so they move by the pointer's
    // travel instead.
    if (m_overList)
      m_overList->ClearDropFeedback();
    MoveDraggedItems(screen);
    list->OnItemsMoved(m_dragged);
  } else {
    if (m_overList && IsRegistered(m_overList))
      m_overList->ClearDropFeedback();
    if (tree && IsRegistered(tree))
      tree->ClearDropFeedback();
  }
  EndDragState();
}

// Each item moves by the same distance, which keeps their arrangement: from (100, 100) to (130,
// 80), an icon at (10, 50) goes to (40, 30). Auto-arrange is off meanwhile, or the list would
// rearrange the icons after each step.
void CUIDragManager::MoveDraggedItems(CPoint drop)
{
  CUIListCtrl *list = m_sourceList;
  bool arrange = list->HasAutoArrange();
  if (arrange)
    list->ModifyStyle(LVS_AUTOARRANGE, 0);
  CSize travel(drop.x - m_start.x, drop.y - m_start.y);
  for (CUIListItem *item : m_dragged) {
    CPoint at = list->GetItemPosition(item);
    list->SetItemPosition(item, at.x + travel.cx, at.y + travel.cy);
  }
  if (arrange)
    list->ModifyStyle(0, LVS_AUTOARRANGE);
}

// Leaves m_dragImage alone: callers must have deleted and cleared it before.
void CUIDragManager::EndDragState()
{
  m_dragged.clear();
  m_dropAllowed = false;
  m_allowedWindow = nullptr;
  m_overList = nullptr;
  m_overTree = nullptr;
  m_sourceList = nullptr;
  m_sourceTree = nullptr;
  m_cursorIndex = 0;
}

// Shows the image again after DragLeave hid it. A list calls the pair around its repainting, so
// that the image does not spoil what is drawn beneath it.
void CUIDragManager::DragEnter()
{
  if (m_dragImage)
    CImageList::DragShowNolock(TRUE);
}

void CUIDragManager::DragLeave()
{
  if (m_dragImage)
    CImageList::DragShowNolock(FALSE);
}

bool CUIDragManager::RunModalDialog(CDialog *dlg)
{
  if (!dlg)
    return false;
  CWnd *focus = CWnd::GetFocus();
  // The handle is kept rather than the CWnd, since the dialog may lead to that window being
  // destroyed; a handle can be tested afterwards.
  HWND focusHandle = focus ? focus->m_hWnd : nullptr;
  m_modal = true;
  INT_PTR result = dlg->DoModal();
  m_modal = false;
  if (focusHandle && ::IsWindow(focusHandle)) {
    CWnd *again = CWnd::FromHandle(focusHandle);
    if (again && again->IsWindowVisible())
      again->SetFocus();
  }
  return result == IDOK;
}
