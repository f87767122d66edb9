// The owner-drawn tree and the drag manager's trees and windows, on real
// tree and list views offscreen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/uidrag.h"
#include "common/uilistctrl.h"
#include "common/uitreectrl.h"
#include "platform/qt/dialog.h"
#include "platform/qt/winutil.h"
#include "platform/test/dialogscript.h"
#include "platform/test/windowshot.h"

namespace {

// This id ties the template table to the fixture's CDialog, so both must use the same value.
enum : UINT { IDD_UITREE = 9302 };
// The button is the dialog's default one, which lets the Enter test notice a key the tree failed
// to take. The static control 1001 is the plain window that the last test drops list items on.
const NxDlgItem kItemsTree[] = {{IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 380, 280, 50, 14},
                            {1001, NX_CTL_STATIC, "Drop here", 0, 380, 200, 60, 40}};
// The last number is the length of kItemsTree, so adding a control there means raising it here.
const NxDlgTemplate kTemplatesTree[] = {{IDD_UITREE, "Trees", WS_CAPTION, 0, 0, 450, 300, nullptr, 8, kItemsTree, 2}};

// One square icon of a colour, for the state column.
HICON SquareIcon(COLORREF colour)
{
  // Half the system icon width is also the size the state icon tests measure with, so a change
  // here must be matched there.
  int cx = GetSystemMetrics(SM_CXICON) / 2;
  CImageList source;
  source.Create(cx, cx, ILC_MASK | ILC_COLOR24, 0, 0);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap picture;
  picture.CreateBitmap(cx, cx, 1, 24, nullptr);
  CBitmap *old = mem.SelectObject(&picture);
  mem.FillSolidRect(0, 0, cx, cx, colour);
  // The bitmap has to leave the DC before the image list takes it, because GDI does not let a
  // bitmap be used elsewhere while it is selected.
  mem.SelectObject(old);
  source.Add(&picture, CLR_NONE);
  // The extracted icon outlives the local image list. It belongs to the caller, who must destroy
  // it.
  return source.ExtractIcon(0);
}

// A manager with state icons (0 green, 1 blue) that records drops on windows.
class Manager : public CUIDragManager {
public:
  Manager() : CUIDragManager(nullptr) {}
  ~Manager() override
  {
    // The handles given out by GetStateImage stay owned here. They are destroyed before the base
    // class destructor runs.
    for (HICON i : icons)
      DestroyIcon(i);
  }
  HICON GetStateImage(int index) override
  {
    // There is no range check, so index must be 0 to 2. The state icon test expects the manager's
    // image list to hold exactly these three pictures.
    static const COLORREF colours[] = {RGB(0, 160, 0), RGB(0, 0, 255), RGB(255, 255, 0)};
    // Each call makes a fresh icon and remembers it. Without the vector the handle would leak.
    icons.push_back(SquareIcon(colours[index]));
    return icons.back();
  }
  bool CanDropOnWindow(CWnd *window, CPoint, const std::vector<CUIListItem *> &) override
  {
    // Every question is logged, whatever the answer, so a test can tell "asked and refused" from
    // "not asked".
    asked.push_back(window->GetDlgCtrlID());
    return allowWindow;
  }
  void DropOnWindow(CWnd *window, CPoint point, const std::vector<CUIListItem *> &items) override
  {
    // The entry is the control id and the number of items: two items dropped on control 1001 give
    // "1001 2".
    drops.push_back(std::to_string(window->GetDlgCtrlID()) + " " + std::to_string(items.size()));
    dropPoint = point;
  }
  std::vector<HICON> icons;
  // Refusing is the default, so a test has to opt in before a window accepts a drop.
  bool allowWindow = false;
  std::vector<int> asked;
  std::vector<std::string> drops;
  // This keeps the point of the latest drop, which the test compares with client coordinates of
  // the target window, not screen coordinates.
  CPoint dropPoint;
};

// Records the hooks it is called with.
class RecordingTree : public CUITreeCtrl {
public:
  RecordingTree(CWnd *parent, bool stateIcons, const RECT *rect) : CUITreeCtrl(parent, stateIcons, rect, true) {}
  // Entries are kept in call order, so comparing the whole vector checks the sequence of the hooks
  // as well as their arguments.
  std::vector<std::string> calls;
  // These are the answers of the permission hooks. Tests flip them in mid-run to compare the
  // allowed and the refused outcome on the same tree.
  bool allowToggle = true, allowCollapse = true, allowDrop = true;
  // A null item is written as "-". In a tree with state icons the text includes the leading
  // blanks, so expected entries must have them too.
  static std::string Name(CUIListItem *item) { return item ? std::string(item->text) : "-"; }
  // The question is not logged. The drag test relies on that when it expects no calls after
  // several moves over the tree.
  bool CanDrop(CUIListItem *, const CUIItemList &) override { return allowDrop; }
  void OnDrop(CUIListItem *item, const CUIItemList &items) override
  {
    calls.push_back("drop " + Name(item) + " " + std::to_string(items.size()));
  }
  void OnSelectionChanged(CUIListItem *item) override { calls.push_back("selected " + Name(item)); }
  void OnItemRemoved(CUIListItem *item) override { calls.push_back("removed " + Name(item)); }
  bool CanToggleState(CUIListItem *item) override
  {
    // The state is logged as it stands during the call, which is already the new one: a click on
    // an item in state 0 logs 1. Returning false makes the tree go back to the old value.
    calls.push_back("toggle " + Name(item) + " " + std::to_string(item->state));
    return allowToggle;
  }
  bool CanCollapse(CUIListItem *) override { return allowCollapse; }
  void OnExpanded(CUIListItem *item) override { calls.push_back("expanded " + Name(item)); }
  void OnCollapsed(CUIListItem *item) override { calls.push_back("collapsed " + Name(item)); }
  bool OnDeleteKey() override
  {
    calls.push_back("delete");
    return true;
  }
  void OnContextMenu(CUIListItem *item) override
  {
    // The highlight is read inside the hook because it lasts only as long as the menu. Once the
    // click is over GetDropHilightItem returns null again.
    calls.push_back("menu " + Name(item) + (GetDropHilightItem() ? " highlighted" : ""));
  }
};

// The list side of the drags. It accepts every drop, so what the tests see depends on the manager
// alone.
class RecordingListTree : public CUIListCtrl {
public:
  RecordingListTree(CWnd *parent, const RECT *rect) : CUIListCtrl(parent, rect, true, false, false) {}
  std::vector<std::string> calls;
  bool CanDrop(CUIListItem *, int, const CUIItemList &) override { return true; }
  void OnDrop(CUIListItem *item, int kind, const CUIItemList &items) override
  {
    // The entry holds the kind, the target's text and the text of the first dragged item only:
    // "drop 1 row a" is item a dropped with kind 1 on the row named "row".
    calls.push_back("drop " + std::to_string(kind) + " " + (item ? item->text : "-") + " " +
                    (items.empty() ? "" : items[0]->text));
  }
};

// Trees and lists are locals of the tests, so they are destroyed before the fixture's members. The
// items they point to therefore outlive them.
class UITreeTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    // The template must be registered before Create looks it up by id. If Create fails, the ASSERT
    // keeps the test body from running on a dialog without a window.
    NxAddDialogTemplates(kTemplatesTree, 1);
    ASSERT_TRUE(host.Create(IDD_UITREE));
    host.ShowWindow(SW_SHOW);
  }
  CUIListItem *Item(const char *text)
  {
    // The vector may move its unique_ptrs when it grows, but the items themselves stay put, so the
    // raw pointers handed out remain valid for the whole test.
    items.push_back(std::make_unique<CUIListItem>(text));
    return items.back().get();
  }
  CUIListItem *Add(CUITreeCtrl &tree, const char *text, CUIListItem *relative, intptr_t how)
  {
    CUIListItem *item = Item(text);
    // A failed insertion is reported with the item's text but does not stop the test, and the item
    // is returned either way. The argument how is a UITREE_ constant or a native tree handle cast
    // to an integer.
    EXPECT_NE(tree.InsertItem(item, relative, how), nullptr) << text;
    return item;
  }
  static std::vector<std::string> Walk(CUITreeCtrl &tree, bool forward)
  {
    std::vector<std::string> out;
    CUIListItem *i = forward ? tree.GetRootItem() : tree.GetLastItemInOrder();
    // The limit of 50 ends the walk if the navigation ever runs in a circle, so such an error
    // shows as a failed comparison and not as a hang.
    for (; i && out.size() < 50; i = forward ? tree.GetNextItemInOrder(i) : tree.GetPrevItemInOrder(i))
      out.push_back(i->text);
    return out;
  }
  // No test passes the manager to a control, yet the tests expect it to know the focused tree or
  // list. It is the first member, so it exists before any control and goes away after the dialog.
  Manager manager;
  CDialog host{IDD_UITREE};
  std::vector<std::unique_ptr<CUIListItem>> items;
};

// The insertions are deliberately out of display order. Under a, a2 comes first, a1 goes before it
// and a3 behind; the sorted a15 lands between a1 and a2, and a11 goes straight after a1 by its
// handle. That gives a1, a11, a15, a2, a3.
TEST_F(UITreeTest, EachInsertionKindGivesItsPlaceAndLevel)
{
  CRect r(5, 5, 300, 250);
  RecordingTree tree(&host, false, &r);
  CUIListItem *a = Add(tree, "a", nullptr, UITREE_SIBLING_AFTER);
  CUIListItem *b = Add(tree, "b", a, UITREE_SIBLING_AFTER);
  CUIListItem *a2 = Add(tree, "a2", a, UITREE_LAST_CHILD);
  CUIListItem *a1 = Add(tree, "a1", a, UITREE_FIRST_CHILD);
  CUIListItem *a3 = Add(tree, "a3", a, UITREE_LAST_CHILD);
  Add(tree, "a15", a, UITREE_SORTED_CHILD);
  // A native insert-after handle under the relative item.
  CUIListItem *a11 = Add(tree, "a11", a, intptr_t(tree.GetItemTreeHandle(a1)));
  CUIListItem *deep = Add(tree, "deep", a2, UITREE_LAST_CHILD);
  CUIListItem *deepSibling = Add(tree, "deep sibling", deep, UITREE_SIBLING_AFTER);
  CUIListItem *deeper = Add(tree, "deeper", deep, UITREE_FIRST_CHILD);
  // Roots have level 0 and a null parent, and each step down adds one. The sorted item a15 is not
  // in this table; only the walk below checks its place.
  struct Case {
    CUIListItem *item;
    int level;
    CUIListItem *parent;
  } cases[] = {{a, 0, nullptr}, {b, 0, nullptr}, {a1, 1, a}, {a2, 1, a}, {a3, 1, a}, {a11, 1, a},
               {deep, 2, a2},   {deepSibling, 2, a2}, {deeper, 3, deep}};
  for (const Case &c : cases) {
    EXPECT_EQ(c.item->level, c.level) << c.item->text;
    EXPECT_EQ(tree.GetParentItem(c.item), c.parent) << c.item->text;
    // The native handle must lead back to the same item, as mouse and drag code starts from
    // handles.
    EXPECT_EQ(tree.GetItemFromHandle(c.item->treeItem), c.item) << c.item->text;
  }
  EXPECT_EQ(Walk(tree, true), (std::vector<std::string>{"a", "a1", "a11", "a15", "a2", "deep", "deeper",
                                                        "deep sibling", "a3", "b"}));
  // The tree shows the item's own text and follows it.
  EXPECT_EQ(tree.GetItemText(a1->treeItem), CString("a1"));
  a1->SetText("renamed");
  EXPECT_EQ(tree.GetItemText(a1->treeItem), CString("renamed"));
  // An item whose relative is not in the tree goes nowhere.
  CUIListItem stray("stray");
  EXPECT_EQ(tree.InsertItem(Item("lost"), &stray, UITREE_LAST_CHILD), nullptr);
}

TEST_F(UITreeTest, DeletingTheParentOfTheSelectionSelectsTheGrandparent)
{
  CRect r(5, 5, 300, 250);
  RecordingTree tree(&host, false, &r);
  CUIListItem *top = Add(tree, "top", nullptr, 0);
  CUIListItem *mid = Add(tree, "mid", top, UITREE_LAST_CHILD);
  CUIListItem *leaf = Add(tree, "leaf", mid, UITREE_LAST_CHILD);
  Add(tree, "leaf2", mid, UITREE_LAST_CHILD);
  CUIListItem *other = Add(tree, "other", top, UITREE_LAST_CHILD);
  // Selecting twice gives the tree a previous selection, other, that lies outside the branch about
  // to be deleted.
  tree.SelectItem(other);
  tree.SelectItem(leaf);
  EXPECT_EQ(tree.GetPreviousSelection(), other);
  tree.calls.clear();
  // The selected leaf lies inside mid's branch, so the selection has to move to mid's parent, top,
  // and not to a neighbour or the previous selection.
  tree.DeleteItem(mid);
  EXPECT_EQ(tree.GetSelectedItem(), top);
  // The selection moves before anything goes; children go first, depth first.
  EXPECT_EQ(tree.calls, (std::vector<std::string>{"selected top", "removed leaf", "removed leaf2", "removed mid"}));
  EXPECT_FALSE(tree.IsInTree(mid));
  EXPECT_FALSE(tree.IsInTree(leaf));
  // DeleteItem takes items out of the tree without freeing them, since the fixture owns them. The
  // handle is reset so that the item does not keep one to a node that is gone.
  EXPECT_EQ(mid->treeItem, nullptr);
  EXPECT_EQ(tree.GetChildItem(top), other);
  // The previous selection was the deleted leaf... and is forgotten with it.
  tree.SelectItem(other);
  tree.calls.clear();
  tree.DeleteItem(other);
  EXPECT_EQ(tree.GetSelectedItem(), top);
  // Moving from other to top would make other the previous selection. As other has just been
  // removed, null is expected in its place.
  EXPECT_EQ(tree.GetPreviousSelection(), nullptr);
  // A selection outside the deleted branch stays where it is.
  CUIListItem *second = Add(tree, "second", top, UITREE_SIBLING_AFTER);
  Add(tree, "child", second, UITREE_LAST_CHILD);
  tree.SelectItem(top);
  tree.calls.clear();
  tree.DeleteItem(second);
  EXPECT_EQ(tree.GetSelectedItem(), top);
  // No "selected" entry appears, so the hook stays silent when the deletion leaves the selection
  // alone.
  EXPECT_EQ(tree.calls, (std::vector<std::string>{"removed child", "removed second"}));
  // Deleting a selected root leaves no selection; everything goes through the hook.
  tree.DeleteItem(top);
  EXPECT_EQ(tree.GetSelectedItem(), nullptr);
  EXPECT_EQ(tree.GetCount(), 0u);
}

TEST_F(UITreeTest, PreOrderNavigationBothWays)
{
  CRect r(5, 5, 300, 250);
  RecordingTree tree(&host, false, &r);
  // An empty tree answers null here, and the next line shows the same for a null item. Once there
  // are items, a null item is answered with the first root, a, as checked further down.
  EXPECT_EQ(tree.GetLastItemInOrder(), nullptr);
  EXPECT_EQ(tree.GetTopAncestor(nullptr), nullptr);
  CUIListItem *a = Add(tree, "a", nullptr, 0);
  CUIListItem *a1 = Add(tree, "a1", a, UITREE_LAST_CHILD);
  CUIListItem *a1x = Add(tree, "a1x", a1, UITREE_LAST_CHILD);
  Add(tree, "a1y", a1x, UITREE_SIBLING_AFTER);
  CUIListItem *a2 = Add(tree, "a2", a, UITREE_LAST_CHILD);
  CUIListItem *b = Add(tree, "b", a, UITREE_SIBLING_AFTER);
  CUIListItem *b1 = Add(tree, "b1", b, UITREE_LAST_CHILD);
  CUIListItem *b1x = Add(tree, "b1x", b1, UITREE_LAST_CHILD);
  std::vector<std::string> order{"a", "a1", "a1x", "a1y", "a2", "b", "b1", "b1x"};
  EXPECT_EQ(Walk(tree, true), order);
  // Going back has to be the exact mirror of going forward. From b the step back is to a2, the
  // last item of a's branch, and not to the sibling a.
  EXPECT_EQ(Walk(tree, false), std::vector<std::string>(order.rbegin(), order.rend()));
  EXPECT_EQ(tree.GetLastItemInOrder(), b1x);
  EXPECT_EQ(tree.GetTopAncestor(b1x), b);
  EXPECT_EQ(tree.GetTopAncestor(a2), a);
  EXPECT_EQ(tree.GetTopAncestor(nullptr), a);
  // The first argument is the supposed ancestor and the second the item. An item counts as its own
  // ancestor, and swapping the two gives false.
  EXPECT_TRUE(tree.IsAncestorOrSelf(a, a1x));
  EXPECT_TRUE(tree.IsAncestorOrSelf(a1x, a1x));
  EXPECT_FALSE(tree.IsAncestorOrSelf(b, a1x));
  EXPECT_FALSE(tree.IsAncestorOrSelf(a1x, a));
  // Collapsed branches hide their rows.
  EXPECT_FALSE(tree.IsItemVisible(b1x));
  // b1x is two levels down under collapsed parents, so making it visible has to expand both b1 and
  // b.
  tree.EnsureVisible(b1x);
  EXPECT_TRUE(tree.IsItemVisible(b1x));
  EXPECT_EQ(tree.GetLastVisibleItem(), b1x);
}

TEST_F(UITreeTest, StateIconClickTogglesUnlessTheHookRefuses)
{
  CRect r(5, 5, 300, 250);
  RecordingTree tree(&host, true, &r);
  // The number of blanks is used as a string length below, so going on with zero or less would
  // make no sense.
  ASSERT_GE(tree.GetStateIndent(), 1);
  // The blanks hold half an icon and a gap, and one blank less would not.
  CClientDC dc(&tree);
  // Blanks must be measured in the tree's own font, because a new DC starts with the system font
  // and its blank may have another width.
  CFont *old = dc.SelectObject(tree.GetFont());
  int blank = dc.GetTextExtent(" ", 1).cx;
  dc.SelectObject(old);
  // Half an icon plus a gap of 2. With a 32 pixel icon that is 18, and with blanks of 4 pixels the
  // indent must be 5: 5 * 4 = 20 is enough and 4 * 4 = 16 is not.
  int want = GetSystemMetrics(SM_CXICON) / 2 + 2;
  EXPECT_GE(tree.GetStateIndent() * blank, want);
  EXPECT_LT((tree.GetStateIndent() - 1) * blank, want);
  EXPECT_EQ(manager.GetStateImageList()->GetImageCount(), 3);

  CUIListItem *item = Add(tree, "rule", nullptr, 0);
  // The blanks are written into the item's own text, not just drawn, so code that compares or
  // shows item->text sees them.
  std::string pad(size_t(tree.GetStateIndent()), ' ');
  EXPECT_EQ(std::string(item->text), pad + "rule");
  tree.UpdateItem(item);  // already padded: no more blanks
  EXPECT_EQ(std::string(item->text), pad + "rule");

  // The item is selected before the log is cleared, so the clicks below add only "toggle" entries.
  tree.SelectItem(item);
  tree.calls.clear();
  NxDialogDriver user(&host);
  int id = tree.GetDlgCtrlID();
  // Two pixels into the label is on the state icon, which covers the first half icon width.
  user.ClickTreeItem(id, item->treeItem, 2);
  EXPECT_EQ(item->state, 1u);
  user.ClickTreeItem(id, item->treeItem, 2);
  EXPECT_EQ(item->state, 0u);
  EXPECT_EQ(tree.calls, (std::vector<std::string>{"toggle " + pad + "rule 1", "toggle " + pad + "rule 0"}));
  tree.allowToggle = false;
  user.ClickTreeItem(id, item->treeItem, 2);
  EXPECT_EQ(item->state, 0u);
  // The third entry shows that the hook was asked, although the state did not change.
  EXPECT_EQ(tree.calls.size(), 3u);
  // A click on the label's text is no click on the state icon.
  tree.calls.clear();
  // Half an icon plus 4 lies beyond the icon and its gap of 2, so this click lands on the text.
  user.ClickTreeItem(id, item->treeItem, GetSystemMetrics(SM_CXICON) / 2 + 4);
  EXPECT_TRUE(tree.calls.empty());
  EXPECT_EQ(tree.GetSelectedItem(), item);
}

TEST_F(UITreeTest, EnterTogglesTheSelectedItemsExpansion)
{
  CRect r(5, 5, 300, 250);
  RecordingTree tree(&host, false, &r);
  CUIListItem *top = Add(tree, "top", nullptr, 0);
  // Without a child, top would have nothing to expand and Enter no effect to see.
  Add(tree, "child", top, UITREE_LAST_CHILD);
  CUIListItem *leaf = Add(tree, "leaf", top, UITREE_SIBLING_AFTER);
  tree.SelectItem(top);
  tree.SetFocus();
  tree.calls.clear();
  NxDialogDriver user(&host);
  int id = tree.GetDlgCtrlID();
  auto expanded = [&] { return (tree.GetItemState(top->treeItem, TVIS_EXPANDED) & TVIS_EXPANDED) != 0; };
  user.Key(id, VK_RETURN);
  EXPECT_TRUE(expanded());
  user.Key(id, VK_RETURN);
  EXPECT_FALSE(expanded());
  EXPECT_EQ(tree.calls, (std::vector<std::string>{"expanded top", "collapsed top"}));
  // The dialog's default button stays unpressed: the tree took the key.
  EXPECT_TRUE(host.IsWindowVisible());
  user.Key(id, VK_RETURN);
  // The third Enter has opened top again. The hook now forbids collapsing, so the fourth Enter
  // must leave it open.
  tree.allowCollapse = false;
  user.Key(id, VK_RETURN);
  EXPECT_TRUE(expanded());
  // Delete asks its hook.
  tree.calls.clear();
  user.Key(id, VK_DELETE);
  EXPECT_EQ(tree.calls, std::vector<std::string>{"delete"});
  // The focused tree's selection is the manager's focused item.
  tree.SelectItem(leaf);
  tree.SetFocus();
  EXPECT_EQ(manager.GetFocusedTreeCtrl(), &tree);
  EXPECT_EQ(manager.GetFocusedItem(), leaf);
}

TEST_F(UITreeTest, RightClickHighlightsTheItemForItsMenuOnly)
{
  CRect r(5, 5, 300, 250);
  RecordingTree tree(&host, false, &r);
  CUIListItem *a = Add(tree, "a", nullptr, 0);
  CUIListItem *b = Add(tree, "b", nullptr, 0);
  tree.SelectItem(a);
  tree.calls.clear();
  NxDialogDriver user(&host);
  user.RightClickTreeItem(tree.GetDlgCtrlID(), b->treeItem);
  user.RightClickTreeItem(tree.GetDlgCtrlID(), a->treeItem);
  tree.SetRightClickHighlight(false);
  user.RightClickTreeItem(tree.GetDlgCtrlID(), b->treeItem);
  // Only b gets the highlight, as it is not the selected item. The selected a goes without, and so
  // does b once the highlight is switched off. There is no "selected" entry, so right clicks do
  // not move the selection.
  EXPECT_EQ(tree.calls, (std::vector<std::string>{"menu b highlighted", "menu a", "menu b"}));
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
  EXPECT_EQ(tree.GetSelectedItem(), a);
}

TEST_F(UITreeTest, PictureOfAListAndATree)
{
  CRect left(5, 5, 180, 250), right(190, 5, 370, 250);
  RecordingListTree list(&host, &left);
  list.SetViewStyle(1);
  list.AddColumn("Name", 150, 0);
  RecordingTree tree(&host, true, &right);
  for (const char *t : {"WWWW plain", "WWWW red"}) {
    CUIListItem *item = Item(t);
    list.AppendItem(item);
  }
  list.GetItem(1)->color = RGB(255, 0, 0);
  CUIListItem *top = Add(tree, "WWWW plain", nullptr, 0);
  CUIListItem *red = Add(tree, "WWWW red", top, UITREE_LAST_CHILD);
  red->color = RGB(255, 0, 0);
  red->state = 1;
  // The red item is a child, so its row has no rectangle until the parent is expanded.
  tree.Expand(top, true);
  // Pending painting is finished here, before pixels are read from the window.
  tree.UpdateWindow();
  CRect label;
  ASSERT_TRUE(tree.GetItemRect(red->treeItem, &label, TRUE));
  // The rectangle is in the window's own coordinates. The match functions capture nothing, which
  // is why they convert to a plain function pointer.
  auto count = [&](CWnd *w, const CRect &rect, bool (*match)(COLORREF)) {
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.right; ++x)
        n += match(NxWindowPixel(w, x, y));
    return n;
  };
  // Text edges may be blended with the background, so red is matched by range. The icons are flat
  // squares and can be matched exactly.
  auto reddish = [](COLORREF c) { return GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100; };
  auto blue = [](COLORREF c) { return c == RGB(0, 0, 255); };
  auto green = [](COLORREF c) { return c == RGB(0, 160, 0); };
  EXPECT_GT(count(&tree, label, reddish), 5);
  // The state icon of state 1 sits at the label's left.
  int half = GetSystemMetrics(SM_CXICON) / 2;
  // More than half matches means more than a single row of the square. With a 32 pixel icon the
  // square has 16 * 16 = 256 pixels and the limit is 16.
  EXPECT_GT(count(&tree, CRect(label.left, label.top, label.left + half, label.bottom), blue), half);
  CRect plain;
  ASSERT_TRUE(tree.GetItemRect(top->treeItem, &plain, TRUE));
  // The colour belongs to one item, so the row above must not show any of it.
  EXPECT_EQ(count(&tree, plain, reddish), 0);
  EXPECT_GT(count(&tree, CRect(plain.left, plain.top, plain.left + half, plain.bottom), green), half);
  CString path = NxSaveWindowPng(&host, "uilist_and_tree.png");
  EXPECT_FALSE(path.IsEmpty());
}

TEST_F(UITreeTest, TreeDragsNeedAListItemAndDropOnListsAndTrees)
{
  CRect left(5, 5, 180, 250), right(190, 5, 370, 250);
  RecordingTree tree(&host, false, &left);
  RecordingListTree list(&host, &right);
  list.SetViewStyle(1);
  list.AddColumn("Name", 150, 0);
  list.AppendItem(Item("row"));
  CUIListItem *a = Add(tree, "a", nullptr, 0);
  CUIListItem *b = Add(tree, "b", nullptr, 0);
  // A node put there without a CUIListItem cannot be dragged.
  HTREEITEM bare = tree.CTreeCtrl::InsertItem("bare");
  CRect row;
  tree.GetItemRect(bare, &row, TRUE);
  EXPECT_FALSE(manager.BeginTreeDrag(&tree, bare, CPoint(row.left + 2, row.top + 2)));
  EXPECT_FALSE(manager.IsDragging());
  NxDialogDriver user(&host);
  int id = tree.GetDlgCtrlID();  // the tree is the first control of its id
  tree.SetDragEnabled(true);
  user.DragTreeItem(id, bare, id, user.TreeItemPoint(id, b->treeItem));
  EXPECT_FALSE(manager.IsDragging());
  EXPECT_TRUE(tree.calls.empty());

  // A real item goes onto another item, through the user's drag.
  user.DragTreeItem(id, a->treeItem, id, user.TreeItemPoint(id, b->treeItem));
  EXPECT_FALSE(manager.IsDragging());
  // Only the last entry is compared, so selection changes caused by pressing the mouse do not
  // matter.
  EXPECT_EQ(tree.calls.back(), "drop b 1");
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
  // Onto the list's row; over the tree the target is highlighted while allowed.
  tree.calls.clear();
  // The x comes from the bare row, which is a root like a and starts at the same place. The y of 2
  // falls in the first row, which is a's.
  ASSERT_TRUE(manager.BeginTreeDrag(&tree, a->treeItem, CPoint(row.left + 2, 2)));
  EXPECT_EQ(manager.GetDraggedItems(), CUIItemList{a});
  CPoint over = user.TreeItemPoint(id, b->treeItem);
  tree.ClientToScreen(&over);
  // DragMove takes screen coordinates, hence the conversion before it.
  manager.DragMove(over);
  EXPECT_TRUE(manager.IsDropAllowed());
  EXPECT_EQ(manager.GetDragCursorIndex(), 1);
  EXPECT_EQ(tree.GetDropHilightItem(), b->treeItem);
  tree.allowDrop = false;
  // The point has not changed, but the tree is asked again on every move, so a changed answer
  // takes effect at once: highlight gone, cursor index back to 0.
  manager.DragMove(over);
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);
  EXPECT_EQ(manager.GetDragCursorIndex(), 0);
  tree.allowDrop = true;
  // This brings the highlight back, so the move onto the list has something to clear.
  manager.DragMove(over);
  CRect r0;
  list.GetItemRect(0, &r0, LVIR_BOUNDS);
  CPoint onRow(20, r0.top + r0.Height() / 2);
  list.ClientToScreen(&onRow);
  manager.DragMove(onRow);
  EXPECT_EQ(tree.GetDropHilightItem(), nullptr);  // left behind
  manager.DragDrop(onRow);
  EXPECT_EQ(list.calls, std::vector<std::string>{"drop 1 row a"});
  EXPECT_TRUE(tree.calls.empty());
  EXPECT_EQ(manager.GetFocusedListCtrl(), &list);
}

TEST_F(UITreeTest, DropOnWindowOnlyAfterCanDropOnWindowAllowedIt)
{
  CRect left(5, 5, 180, 250);
  RecordingListTree list(&host, &left);
  list.SetViewStyle(1);
  list.AddColumn("Name", 150, 0);
  list.AppendItem(Item("one"));
  list.AppendItem(Item("two"));
  // The second call adds to the selection. Dragging row 0 then carries both rows, which is the 2
  // in "1001 2".
  list.SelectItem(list.GetItem(0), false);
  list.SelectItem(list.GetItem(1), true);
  CWnd *target = host.GetDlgItem(1001);
  ASSERT_NE(target, nullptr);
  CRect rect;
  target->GetClientRect(&rect);
  CPoint inside(rect.Width() / 2, rect.Height() / 2);
  // Two versions of one point are needed: the moves and the drop take screen coordinates, while
  // DropOnWindow is expected to get client ones.
  CPoint screen = inside;
  target->ClientToScreen(&screen);
  CRect r0;
  list.GetItemRect(0, &r0, LVIR_LABEL);
  CPoint start(r0.left + 2, r0.top + 2);
  CPoint onList = start;
  list.ClientToScreen(&onList);
  struct Case {
    bool allowOverWindow;  // the answer at the move over the window
    bool lastMoveElsewhere;  // one more move, back over the list, before the drop
    bool dropped;
  } cases[] = {{false, false, false}, {true, false, true}, {true, true, false}};
  for (const Case &c : cases) {
    manager.asked.clear();
    manager.drops.clear();
    manager.allowWindow = c.allowOverWindow;
    // Each case starts a new drag, which works only if the one before it has ended, including the
    // refused ones.
    ASSERT_TRUE(manager.BeginListDrag(&list, 0, start));
    manager.DragMove(screen);
    EXPECT_EQ(manager.asked, std::vector<int>{1001});
    // Index 2 stands for an allowed drop on a window, unlike the 1 seen over a tree, and 0 for a
    // refusal.
    EXPECT_EQ(manager.GetDragCursorIndex(), c.allowOverWindow ? 2 : 0);
    if (c.lastMoveElsewhere)
      manager.DragMove(onList);
    // The drop point is over the target in every case, even when the last move was over the list.
    // What counts is the permission from the latest move, so the third case drops nothing on the
    // window.
    manager.DragDrop(screen);
    EXPECT_EQ(manager.drops, c.dropped ? std::vector<std::string>{"1001 2"} : std::vector<std::string>{})
        << c.allowOverWindow << c.lastMoveElsewhere;
    if (c.dropped) {
      EXPECT_EQ(manager.dropPoint, inside);
    }
    EXPECT_FALSE(manager.IsDragging());
  }
}

}  // namespace
