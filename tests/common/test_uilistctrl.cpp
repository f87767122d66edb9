// The owner-drawn list and the drag manager, on real list views offscreen.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "common/nxlist.h"
#include "common/uidrag.h"
#include "common/uilistctrl.h"
#include "platform/qt/dialog.h"
#include "platform/test/dialogscript.h"
#include "platform/test/windowshot.h"

namespace {

enum : UINT { IDD_UILIST = 9301 };
const NxDlgItem kItems[] = {{IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 380, 280, 50, 14}};
const NxDlgTemplate kTemplates[] = {{IDD_UILIST, "Lists", WS_CAPTION, 0, 0, 450, 300, nullptr, 8, kItems, 1}};

// Records the hooks it is called with.
class RecordingList : public CUIListCtrl {
public:
  // A null rectangle is accepted too; tests that do not depend on positions pass one.
  RecordingList(CWnd *parent, const RECT *rect) : CUIListCtrl(parent, rect, true, false, false) {}
  std::vector<std::string> calls;
  bool allowEdit = true, deleteAnswer = false;
  int dropKindAllowed = -1;  // -1: every kind
  // A value that is no drop kind, such as 9, refuses every drop.
  bool CanDrop(CUIListItem *, int kind, const CUIItemList &) override
  {
    return dropKindAllowed < 0 || kind == dropKindAllowed;
  }
  void OnDrop(CUIListItem *item, int kind, const CUIItemList &items) override
  {
    // Kind, target text and number of dragged items, as in "drop 1 b 0"; a drop on no item records
    // "-".
    calls.push_back("drop " + std::to_string(kind) + " " + (item ? item->text : "-") + " " +
                    std::to_string(items.size()));
  }
  bool CanEditLabel(CUIListItem *) override { return allowEdit; }
  void OnLabelEdited(CUIListItem *item, const char *text) override
  {
    calls.push_back(std::string("edited ") + text);
    // The base class stores the new text in the item; without this call the label would keep the
    // old one.
    CUIListCtrl::OnLabelEdited(item, text);
  }
  // The answer says whether the key was handled. False makes the list beep; true does not remove
  // anything by itself.
  bool OnDeleteKey() override
  {
    calls.push_back("delete");
    return deleteAnswer;
  }
  void OnItemRemoved(CUIListItem *item) override { calls.push_back(std::string("removed ") + item->text); }
  void OnItemsMoved(const CUIItemList &items) override { calls.push_back("moved " + std::to_string(items.size())); }
  CString GetSubItemText(CUIListItem *item, const char *title) override
  {
    // Sizes chosen for the sort test: none for "beta", "10" for "alpha" and "9" for the others.
    if (std::string(title) == "Size")
      return CString(item->text[0] == 'b' ? "" : item->text[0] == 'a' ? "10" : "9");
    return CString();
  }
};

class UIListTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxAddDialogTemplates(kTemplates, 1);
    ASSERT_TRUE(host.Create(IDD_UILIST));
    host.ShowWindow(SW_SHOW);
  }
  void Fill(CUIListCtrl &list, std::initializer_list<const char *> texts)
  {
    // The fixture owns the items and the list gets plain pointers. Growing the vector moves the
    // unique_ptrs, not the items, so those pointers stay valid, and a list local to a test is gone
    // before its items.
    for (const char *t : texts) {
      items.push_back(std::make_unique<CUIListItem>(t));
      list.AppendItem(items.back().get());
    }
  }
  // Walks the list item by item, so it gives the order after sorting, not the order of insertion.
  std::vector<std::string> Order(CUIListCtrl &list)
  {
    std::vector<std::string> out;
    for (CUIListItem *i = list.GetFirstItem(); i; i = list.GetNextItem(i))
      out.push_back(i->text);
    return out;
  }
  // Declared first, so the manager is built before the host window and destroyed after it.
  CUIDragManager manager{nullptr};
  CDialog host{IDD_UILIST};
  std::vector<std::unique_ptr<CUIListItem>> items;
};

TEST_F(UIListTest, HeaderClicksSortAscendingThenDescendingWithEmptyTextsLast)
{
  CRect r(5, 5, 400, 200);
  RecordingList list(&host, &r);
  list.SetViewStyle(1);
  list.AddColumn("Name", 100, 0);
  list.AddColumn("Size", 60, 2);
  Fill(list, {"beta", "alpha", "Gamma", "delta"});
  EXPECT_EQ(list.GetItemColumnText(list.GetItem(1), 1), CString("10"));
  NxDialogDriver user(&host);
  int id = list.GetDlgCtrlID();
  user.ClickHeader(id, 0);
  // Letter case is ignored: a plain byte comparison would put "Gamma" before the lower-case names.
  EXPECT_EQ(Order(list), (std::vector<std::string>{"alpha", "beta", "delta", "Gamma"}));
  EXPECT_TRUE(list.IsSortAscending());
  user.ClickHeader(id, 0);
  EXPECT_EQ(Order(list), (std::vector<std::string>{"Gamma", "delta", "beta", "alpha"}));
  EXPECT_FALSE(list.IsSortAscending());
  // Another column: ascending again; "beta" has no size and goes last.
  user.ClickHeader(id, 1);
  EXPECT_TRUE(list.IsSortAscending());
  EXPECT_STREQ(list.GetSortColumnTitle(), "Size");
  EXPECT_EQ(Order(list).back(), "beta");
  EXPECT_EQ(Order(list).front(), "alpha");  // "10" before "9" as text
  user.ClickHeader(id, 1);
  // The descending order is the reverse one, so the row without a size now comes first.
  EXPECT_EQ(Order(list).front(), "beta");
  // The rows still show their own texts.
  EXPECT_EQ(list.GetItemText(0, 0), CString("beta"));
}

TEST_F(UIListTest, LabelEditIsNormalisedAndAnEmptyOneCallsNoHook)
{
  RecordingList list(&host, nullptr);
  Fill(list, {"one", "two"});
  list.EditLabel(list.GetItem(1));
  EXPECT_EQ(list.GetEditedItem(), list.GetItem(1));
  // Leading blanks go and inner runs shrink to one blank. The control character with the blanks
  // around it also ends as a single blank, which stays at the end: "new name ".
  ASSERT_TRUE(NxEndLabelEdit(&list, "  new   name\x01  "));
  EXPECT_EQ(list.GetEditedItem(), nullptr);
  ASSERT_EQ(list.calls.size(), 1u);
  EXPECT_EQ(list.calls[0], "edited new name ");
  EXPECT_STREQ(list.GetItem(1)->text, "new name ");
  // A null text stands for a cancelled edit. In all three cases the item keeps its text and the
  // hook is not called.
  for (const char *empty : {"", "   ", static_cast<const char *>(nullptr)}) {
    list.calls.clear();
    list.EditLabel(list.GetItem(0));
    NxEndLabelEdit(&list, empty);
    EXPECT_TRUE(list.calls.empty()) << (empty ? empty : "(cancelled)");
    EXPECT_STREQ(list.GetItem(0)->text, "one");
  }
  // A refused edit beeps and does not start.
  list.allowEdit = false;
  // The counter runs on across tests, so only the difference is compared.
  int beeps = NxBeepCount();
  list.EditLabel(list.GetItem(0));
  EXPECT_FALSE(NxLabelEditText(&list, nullptr));
  EXPECT_EQ(NxBeepCount(), beeps + 1);
}

TEST_F(UIListTest, DropZonesByQuarterOfTheRow)
{
  CRect r(5, 5, 400, 200);
  RecordingList list(&host, &r);
  list.SetViewStyle(1);
  list.AddColumn("Name", 100, 0);
  Fill(list, {"a", "b", "c"});
  // The middle row is used, so that there are neighbours above and below it.
  CRect row;
  list.GetItemRect(1, &row, LVIR_BOUNDS);
  int h = row.Height();
  struct Case {
    int dy;
    // Kinds are 2 before, 1 onto and 3 after the row. With a row 16 high, offsets 0 to 4 give 2, 5
    // to 11 give 1 and 12 to 15 give 3: the first quarter includes its boundary, and the last
    // begins at exactly three quarters.
    int kind;
  } cases[] = {{0, 2}, {h / 4, 2}, {h / 4 + 1, 1}, {h / 2, 1}, {h * 3 / 4 - 1, 1}, {h * 3 / 4, 3}, {h - 1, 3}};
  for (const Case &c : cases) {
    int at = -1;
    EXPECT_EQ(list.GetDropKind(CPoint(row.left + 10, row.top + c.dy), &at), c.kind) << "dy " << c.dy << " h " << h;
    EXPECT_EQ(at, 1);
  }
  CRect last;
  list.GetItemRect(2, &last, LVIR_BOUNDS);
  // Below the last row this list offers no drop at all. The index pointer may be null.
  EXPECT_EQ(list.GetDropKind(CPoint(20, last.bottom + 20), nullptr), 0);

  // An empty stacked list takes a drop before its (absent) first row.
  RecordingList stacked(&host, &r);
  stacked.SetStacked(false, true);
  EXPECT_EQ(stacked.GetDropKind(CPoint(20, 20), nullptr), 2);

  // Feedback: onto a row highlights it, before or after shows the mark.
  CUIItemList none;
  EXPECT_TRUE(list.DragOver(CPoint(row.left + 10, row.top + h / 2), none));
  EXPECT_EQ(list.GetDropHighlight(), 1);
  EXPECT_EQ(list.GetItemState(1, LVIS_DROPHILITED), LVIS_DROPHILITED);
  // Changing from onto to before has to take the highlight away as well as show the mark; only one
  // of the two is visible at a time.
  EXPECT_TRUE(list.DragOver(CPoint(row.left + 10, row.top), none));
  EXPECT_EQ(list.GetDropHighlight(), -1);
  EXPECT_EQ(list.GetInsertionMark(), CPoint(row.left - 1, row.top));
  // Only onto is allowed now, so the bottom edge, kind 3, is refused and the earlier mark must
  // disappear.
  list.dropKindAllowed = 1;
  EXPECT_FALSE(list.DragOver(CPoint(row.left + 10, row.bottom - 1), none));
  EXPECT_EQ(list.GetInsertionMark(), CPoint(LIST_NO_ID, LIST_NO_ID));
  list.Drop(CPoint(row.left + 10, row.top + h / 2), none);
  // The DragOver calls above only gave feedback; the drop hook ran once, for Drop itself.
  ASSERT_EQ(list.calls.size(), 1u);
  EXPECT_EQ(list.calls[0], "drop 1 b 0");
}

TEST_F(UIListTest, ColouredItemsArePaintedOverTheListsDrawing)
{
  CRect r(5, 5, 400, 200);
  RecordingList list(&host, &r);
  list.SetViewStyle(1);
  list.AddColumn("Name", 200, 0);
  Fill(list, {"WWWWWWWW", "WWWWWWWW"});
  list.GetItem(0)->color = RGB(255, 0, 0);
  CRect red, plain;
  list.GetItemRect(0, &red, LVIR_LABEL);
  list.GetItemRect(1, &plain, LVIR_LABEL);
  // Counts matching pixels in the first 30 columns of a label. For red a range is accepted: red
  // above 150, with green and blue below 100.
  auto count = [&](const CRect &rect, COLORREF colour) {
    int n = 0;
    for (int y = rect.top; y < rect.bottom; ++y)
      for (int x = rect.left; x < rect.left + 30; ++x) {
        COLORREF c = NxWindowPixel(&list, x, y);
        // Reddish: text edges are blended.
        n += colour == RGB(255, 0, 0) ? (GetRValue(c) > 150 && GetGValue(c) < 100 && GetBValue(c) < 100) : c == colour;
      }
    return n;
  };
  EXPECT_GT(count(red, RGB(255, 0, 0)), 5);
  EXPECT_EQ(count(plain, RGB(255, 0, 0)), 0);
  // A selected row of a focused list keeps the list's own highlight.
  list.SetFocus();
  list.SelectItem(list.GetItem(0), false);
  EXPECT_EQ(count(red, RGB(255, 0, 0)), 0);
  NxSaveWindowPng(&list, "uilist.png");
}

TEST_F(UIListTest, DeleteAsksTheHookAndCtrlASelectsAll)
{
  RecordingList list(&host, nullptr);
  Fill(list, {"a", "b", "c"});
  NxDialogDriver user(&host);
  int beeps = NxBeepCount();
  user.Key(list.GetDlgCtrlID(), VK_DELETE);  // nothing selected: no question
  EXPECT_TRUE(list.calls.empty());
  list.SelectItem(list.GetItem(1), false);
  user.Key(list.GetDlgCtrlID(), VK_DELETE);
  EXPECT_EQ(list.calls, std::vector<std::string>{"delete"});
  EXPECT_EQ(NxBeepCount(), beeps + 1);
  list.deleteAnswer = true;
  user.Key(list.GetDlgCtrlID(), VK_DELETE);
  EXPECT_EQ(NxBeepCount(), beeps + 1);
  // The hook is told of the removal while the item still has its text; the object itself remains
  // with the fixture.
  list.RemoveSelectedItems();
  EXPECT_EQ(list.calls.back(), "removed b");
  EXPECT_EQ(list.GetItemCount(), 2);
  list.calls.clear();
  list.SetFocus();
  // Two rows are left after the removal, and both become selected.
  user.Key(list.GetDlgCtrlID(), 'A', MK_CONTROL);
  EXPECT_EQ(list.GetSelectedCount(), 2u);
}

TEST_F(UIListTest, IconCacheGivesOneIndexPerHandle)
{
  CImageList source;
  source.Create(16, 16, ILC_MASK | ILC_COLOR24, 0, 0);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  // A bitmap 32 wide holds two images of 16, which gives two separate icon handles.
  bitmap.CreateBitmap(32, 16, 1, 24, nullptr);
  source.Add(&bitmap, CLR_NONE);
  HICON a = source.ExtractIcon(0), b = source.ExtractIcon(1);
  EXPECT_EQ(manager.GetIconIndex(a), 0);
  EXPECT_EQ(manager.GetIconIndex(b), 1);
  // Asking again for a known handle returns its old index and adds no image, so the count stays at
  // two.
  EXPECT_EQ(manager.GetIconIndex(a), 0);
  EXPECT_EQ(manager.GetIconCount(), 2);
  EXPECT_EQ(manager.GetSmallImageList()->GetImageCount(), 2);
  EXPECT_EQ(manager.GetLargeImageList()->GetImageCount(), 2);
  EXPECT_EQ(manager.GetIconIndex(nullptr), -1);
  CUIListItem item("x");
  // The first icon set serves for both states: with no normal icon yet, the selected one is used
  // for it too. Setting the normal icon later leaves the selected one alone.
  item.SetSelectedIcon(b);
  EXPECT_EQ(item.icon, 1);
  EXPECT_EQ(item.selectedIcon, 1);
  item.SetIcon(a);
  EXPECT_EQ(item.icon, 0);
  EXPECT_EQ(item.selectedIcon, 1);
  // ExtractIcon hands its icons over to the caller, so the test destroys them.
  DestroyIcon(a);
  DestroyIcon(b);
}

// Drags three selected rows of a list onto another and back onto itself.
TEST_F(UIListTest, DragCursorAndMovesInsideAFreePositioningList)
{
  CRect left(5, 5, 200, 250), right(210, 5, 420, 250);
  RecordingList source(&host, &left), target(&host, &right);
  source.SetViewStyle(2);
  source.SetDragEnabled(true);
  Fill(source, {"a", "b", "c", "d"});
  Fill(target, {"x"});
  for (int i = 0; i < 3; ++i)
    source.SelectItem(source.GetItem(i), true);
  // Positions are noted before the drag, to measure the shift afterwards.
  CPoint p0 = source.GetItemPosition(source.GetItem(0));
  CPoint p1 = source.GetItemPosition(source.GetItem(1));
  CRect row;
  source.GetItemRect(0, &row, LVIR_LABEL);
  CPoint start(row.left + 3, row.top + 3);
  // The drag starts on one row but takes along all three selected ones.
  ASSERT_TRUE(manager.BeginListDrag(&source, 0, start));
  EXPECT_EQ(manager.GetDraggedItems().size(), 3u);
  // Over the other list, which takes drops: several items.
  CRect x;
  target.GetItemRect(0, &x, LVIR_LABEL);
  CPoint over(x.left + 3, x.top + x.Height() / 2);
  // The manager works in screen coordinates, while item rectangles are relative to their list.
  target.ClientToScreen(&over);
  manager.DragMove(over);
  EXPECT_TRUE(manager.IsDropAllowed());
  EXPECT_EQ(manager.GetDragCursorIndex(), 2);
  // The pointer is at mid-row, which is kind 1, so allowing only kind 3 turns the cursor to index
  // 0, refused.
  target.dropKindAllowed = 3;  // refuses onto
  manager.DragMove(over);
  EXPECT_EQ(manager.GetDragCursorIndex(), 0);
  // Back over the source, which refuses: a move inside it.
  source.dropKindAllowed = 9;
  // 40 right and 30 down from the point where the drag began; each moved item must shift by the
  // same amount.
  CPoint drop(start.x + 40, start.y + 30);
  source.ClientToScreen(&drop);
  manager.DragMove(drop);
  EXPECT_FALSE(manager.IsDropAllowed());
  EXPECT_EQ(manager.GetDragCursorIndex(), 2);  // the move inside counts as allowed
  manager.DragDrop(drop);
  EXPECT_FALSE(manager.IsDragging());
  // The move inside the list ends in the moved hook with all three items, not in the drop hook.
  EXPECT_EQ(source.calls.back(), "moved 3");
  EXPECT_EQ(source.GetItemPosition(source.GetItem(0)), CPoint(p0.x + 40, p0.y + 30));
  EXPECT_EQ(source.GetItemPosition(source.GetItem(1)), CPoint(p1.x + 40, p1.y + 30));
  EXPECT_TRUE(target.calls.empty());
}

}  // namespace
