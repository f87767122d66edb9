/*
 * Drives list view, tree view and image list classes through a real dialog and checks the
 * notifications, state and geometry they report. The dialog's OnNotify turns incoming notices into
 * a log that the tests read, and its flags let a test refuse a change or answer a question its own
 * way. A fixture builds the dialog anew for each test, and a second fixture on top of it adds a
 * small tree. User input comes from a driver object, so clicks, keys and drags can be compared
 * with direct calls on the controls. Since the log keeps growing, tests clear it after their
 * preparations and just before the action they examine.
 */
#include <gtest/gtest.h>

#include <QWidget>

#include <cstdio>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "platform/qt/bitmaps.h"
#include "platform/qt/dialog.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/notify.h"
#include "platform/qt/treectrl.h"
#include "platform/test/dialogscript.h"

namespace {

// These numbers tie three places together: the template below, the lookups through GetDlgItem, and
// the id stored in each Note. A control added to the template needs its own number, or its notices
// would be counted as another control's.
enum : UINT {
  IDD_LISTS = 9101,
  IDC_REPORT = 1101,
  IDC_VIRTUAL = 1102,
  IDC_DRAWN = 1103,
  IDC_TREE = 1104,
};

// The three lists differ in who supplies and paints the rows: the control itself, the parent on
// request (LVS_OWNERDATA), or the control's DrawItem (LVS_OWNERDRAWFIXED). The OK button also
// gives the tests somewhere to put the focus outside the lists and the tree.
const NxDlgItem kListItems[] = {
    {IDC_REPORT, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_SHOWSELALWAYS, 5, 5, 200, 100},
    {IDC_VIRTUAL, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_OWNERDATA, 210, 5, 200, 100},
    {IDC_DRAWN, NX_CTL_LISTVIEW, "", LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_SINGLESEL, 5, 110, 200, 60},
    {IDC_TREE, NX_CTL_TREEVIEW, "", TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 210, 110, 200, 60},
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 300, 180, 50, 14},
};

// The item count is computed from the array, so a control added above is picked up by itself. The
// number of templates is not: SetUp passes 1 for it.
const NxDlgTemplate kTemplates[] = {
    {IDD_LISTS, "Lists", WS_CAPTION, 0, 0, 420, 200, nullptr, 8, kListItems, sizeof kListItems / sizeof kListItems[0]},
};

// One logged notification. A row or column of -1 and null tree handles mean that the notice
// carried none or that OnNotify did not read any. The members with defaults come last, so OnNotify
// can list just the first six when it builds one.
struct Note {
  UINT id;
  UINT code;
  int item;
  int subItem;
  UINT newState;
  UINT oldState;
  HTREEITEM treeOld = nullptr;
  HTREEITEM treeNew = nullptr;
  UINT action = 0;
};

// A dialog that records every WM_NOTIFY and answers a virtual list's
// questions with "row N, column C".
class ListsDialog : public CDialog {
public:
  ListsDialog() : CDialog(IDD_LISTS) {}
  std::vector<Note> notes;
  std::vector<int> askedRows;
  std::function<bool(NMHDR *)> onNotify;  // a test's own handling first; true: handled
  std::vector<UINT> drawnRows;
  std::vector<RECT> drawnRects;
  // Makes OnNotify answer TRUE to LVN_ITEMCHANGING and TVN_SELCHANGING, which vetoes the change.
  // The question is still logged, so a test can see that it was asked and that no "changed" notice
  // followed.
  bool refuseChanges = false;
  bool refuseExpand = false;
  LRESULT deleteAllAnswer = 0;

  // Logs a notice after giving the test's own handler the first chance. A notice that handler
  // takes is not logged, and neither is a list's LVN_GETDISPINFO. The return value says the notice
  // was handled, while the answer to a question goes into *result, which is written only for a
  // refusal or for LVN_DELETEALLITEMS.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT *result) override
  {
    auto *hdr = reinterpret_cast<NMHDR *>(lParam);
    Note n{UINT(hdr->idFrom), hdr->code, -1, -1, 0, 0};
    if (onNotify && onNotify(hdr))
      return TRUE;
    switch (hdr->code) {
    case LVN_GETDISPINFO: {
      auto *di = reinterpret_cast<NMLVDISPINFO *>(lParam);
      // Kept apart from the notes so that tests can bound which rows were asked for. A row appears
      // once per question, so the same number can occur several times.
      askedRows.push_back(di->item.iItem);
      // The mask says which fields the control wants, so only those are filled. The text goes into
      // the buffer that came with the request; snprintf cuts it at cchTextMax and still terminates
      // it.
      if (di->item.mask & LVIF_TEXT)
        snprintf(di->item.pszText, size_t(di->item.cchTextMax), "row %d, column %d", di->item.iItem, di->item.iSubItem);
      if (di->item.mask & LVIF_IMAGE)
        di->item.iImage = di->item.iItem % 2;
      return TRUE;  // not recorded: painting asks many times
    }
    case LVN_ITEMCHANGING:
    case LVN_ITEMCHANGED:
    case LVN_COLUMNCLICK:
    case LVN_BEGINDRAG:
    case LVN_INSERTITEM:
    case LVN_DELETEITEM:
    case LVN_DELETEALLITEMS: {
      // All the codes of this group arrive with the same NMLISTVIEW structure, so one cast serves
      // them. A code with another structure must not be added here.
      auto *nm = reinterpret_cast<NMLISTVIEW *>(lParam);
      n.item = nm->iItem;
      n.subItem = nm->iSubItem;
      n.newState = nm->uNewState;
      n.oldState = nm->uOldState;
      if (hdr->code == LVN_ITEMCHANGING && refuseChanges)
        *result = TRUE;
      if (hdr->code == LVN_DELETEALLITEMS)
        *result = deleteAllAnswer;
      break;
    }
    case TVN_SELCHANGING:
    case TVN_SELCHANGED:
    case TVN_ITEMEXPANDING:
    case TVN_ITEMEXPANDED:
    case TVN_BEGINDRAG:
    case TVN_DELETEITEM: {
      // The tree codes above share NMTREEVIEW. Both handles are kept because the meaning depends
      // on the code: a deletion names its item in itemOld, while a selection change uses both.
      auto *nm = reinterpret_cast<NMTREEVIEW *>(lParam);
      n.treeOld = nm->itemOld.hItem;
      n.treeNew = nm->itemNew.hItem;
      n.action = nm->action;
      if ((hdr->code == TVN_SELCHANGING && refuseChanges) || (hdr->code == TVN_ITEMEXPANDING && refuseExpand))
        *result = TRUE;
      break;
    }
    case TVN_GETDISPINFO: {
      // Builds the text from the item's data, so data 7 reads "item 7". Unlike the list's question
      // this one is logged, because TreeNotificationsFollowTheTable compares the logged code with
      // the table.
      auto *di = reinterpret_cast<NMTVDISPINFO *>(lParam);
      snprintf(di->item.pszText, size_t(di->item.cchTextMax), "item %ld", long(di->item.lParam));
      break;
    }
    case NM_CLICK:
    case NM_DBLCLK:
    case NM_RCLICK: {
      // A tree sends these codes with a bare NMHDR. Reading it as NMITEMACTIVATE would go past its
      // end, so for the tree the item stays -1.
      if (hdr->idFrom == IDC_TREE)
        break;
      auto *nm = reinterpret_cast<NMITEMACTIVATE *>(lParam);
      n.item = nm->iItem;
      n.subItem = nm->iSubItem;
      break;
    }
    default: break;
    }
    notes.push_back(n);
    return TRUE;
  }

  // Returns one control's codes in order of arrival. Filtering by id keeps notices from the other
  // controls, which share the log, out of the comparison.
  std::vector<UINT> Codes(UINT id) const
  {
    std::vector<UINT> codes;
    for (const Note &n : notes)
      if (n.id == id)
        codes.push_back(n.code);
    return codes;
  }
  // The cast is not checked at run time, so the id must be that of a list view in the template.
  // For an id the dialog does not have, the caller sees whatever null GetDlgItem gave, which is
  // why SetUp asserts on it.
  CListCtrl *List(UINT id) { return static_cast<CListCtrl *>(GetDlgItem(int(id))); }
};

// Owner-drawn rows come to the control: a list that records what it drew.
class DrawnList : public CListCtrl {
public:
  // Must be set before the list is first painted, since DrawItem writes through it without a null
  // check.
  ListsDialog *dialog = nullptr;
  void DrawItem(LPDRAWITEMSTRUCT dis) override
  {
    // Row and rectangle are pushed together, so index k means the same drawing in both vectors.
    // The test of owner-drawn rows relies on this when it compares them with GetItemRect.
    dialog->drawnRows.push_back(dis->itemID);
    dialog->drawnRects.push_back(dis->rcItem);
    CDC *dc = CDC::FromHandle(dis->hDC);
    dc->TextOut(dis->rcItem.left + 2, dis->rcItem.top, GetItemText(int(dis->itemID), 0));
  }
};

// The first two arguments are the item data of two rows, which Fill sets to the address of the
// row's name. The third is the value handed to SortItems: "alpha" against "bravo" is negative with
// 0 and positive with 1, which reverses the order.
int CompareText(LPARAM a, LPARAM b, LPARAM descending)
{
  int c = strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b));
  return descending ? -c : c;
}

class CommCtrlTest : public ::testing::Test {
protected:
  // Old templates are dropped first, so IDD_LISTS can only mean the one registered here. The
  // column widths of 80 and 90 are used again as plain numbers in RowsHitTestAndScrollIntoView and
  // in the header drag test, so they must change together.
  void SetUp() override
  {
    NxClearDialogTemplates();
    NxAddDialogTemplates(kTemplates, 1);
    ASSERT_TRUE(dlg.Create(IDD_LISTS));
    report = dlg.List(IDC_REPORT);
    ASSERT_NE(report, nullptr);
    report->InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    report->InsertColumn(1, "Address", LVCFMT_RIGHT, 90);
  }
  // Appends the names as rows 0, 1, 2 and so on; it expects an empty list, as the index starts at
  // 0. The log is cleared at the end, so a test does not see the notices from filling.
  void Fill(std::initializer_list<const char *> names)
  {
    int i = 0;
    for (const char *name : names) {
      report->InsertItem(i, name);
      report->SetItemText(i, 1, (std::string(name) + "-addr").c_str());
      // Stores the pointer, not a copy, for CompareText to read later. This works because the
      // callers pass string literals, which live as long as the program; the buffer of a temporary
      // string would be gone by the time of the sort.
      report->SetItemData(i, DWORD_PTR(name));
      ++i;
    }
    dlg.notes.clear();
  }
  std::vector<std::string> Names()
  {
    std::vector<std::string> out;
    for (int i = 0; i < report->GetItemCount(); ++i)
      out.push_back(report->GetItemText(i, 0).GetString());
    return out;
  }
  ListsDialog dlg;
  CListCtrl *report = nullptr;
};

TEST_F(CommCtrlTest, ListNotificationsFollowTheTable)
{
  // Every list view rule of the table, carried out on a real list: the
  // codes the parent sees for the trigger are the table's, in its order.
  int checked = 0;
  // The table ends with an entry whose kind is zero. Every rule gets a dialog of its own, so
  // selection, focus and rows left by one trigger cannot change what the next one reports.
  for (const NxNotifyRule *rule = NxNotifyRules(); rule->kind; ++rule) {
    if (rule->kind != NX_CTL_LISTVIEW)
      continue;
    ListsDialog d;
    ASSERT_TRUE(d.Create(IDD_LISTS));
    CListCtrl *list = d.List(IDC_REPORT);
    list->InsertColumn(0, "Name", LVCFMT_LEFT, 80);
    list->InsertColumn(1, "Kind", LVCFMT_LEFT, 80);
    list->InsertItem(0, "a");
    list->InsertItem(1, "b");
    // Moves the focus out of the list before the log is cleared. Otherwise SetFocus in the
    // NX_TRIG_FOCUS_IN case might change nothing and so report nothing.
    d.GetDlgItem(IDOK)->SetFocus();
    d.notes.clear();
    NxDialogDriver user(&d);
    bool dispinfo = false;
    switch (rule->trigger) {
    case NX_TRIG_STATE_ASK:
    case NX_TRIG_STATE_CHANGED: list->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED); break;
    case NX_TRIG_USER_CLICK:
      list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      d.notes.clear();
      user.ClickListItem(IDC_REPORT, 1);  // already picked: only the click
      break;
    case NX_TRIG_USER_DBLCLICK:
      // A first click picks the row. The double click then finds it selected and focused, so no
      // state notices mix with the code under test.
      user.ClickListItem(IDC_REPORT, 1);
      d.notes.clear();
      user.DoubleClickListItem(IDC_REPORT, 1);
      // The second click of a double click is a click of its own.
      std::erase_if(d.notes, [](const Note &n) { return n.code == NM_CLICK; });
      break;
    case NX_TRIG_USER_RCLICK:
      list->SetItemState(1, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      d.notes.clear();
      user.RightClickListItem(IDC_REPORT, 1);
      break;
    case NX_TRIG_COLUMN_CLICK: user.ClickHeader(IDC_REPORT, 1); break;
    case NX_TRIG_BEGIN_DRAG: {
      list->SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      d.notes.clear();
      RECT r;
      // The label rectangle gives a point that is on the row. The target lies 40 to the right and
      // 30 below its corner, far enough from the row for the movement to count as a drag.
      list->GetItemRect(0, &r, LVIR_LABEL);
      user.DragListItem(IDC_REPORT, 0, IDC_REPORT, CPoint(r.left + 40, r.top + 30));
      std::erase_if(d.notes, [](const Note &n) { return n.code != LVN_BEGINDRAG; });
      break;
    }
    case NX_TRIG_GET_DISPINFO: {
      // LPSTR_TEXTCALLBACK stores no text but marks the cell as one the parent answers for.
      // Reading it back therefore has to go through LVN_GETDISPINFO, and the text returned is the
      // one OnNotify composes.
      list->SetItemText(0, 1, LPSTR_TEXTCALLBACK);
      d.askedRows.clear();
      EXPECT_EQ(list->GetItemText(0, 1), CString("row 0, column 1"));
      dispinfo = true;
      break;
    }
    case NX_TRIG_INSERT_ITEM: list->InsertItem(2, "c"); break;
    case NX_TRIG_DELETE_ITEM: list->DeleteItem(0); break;
    case NX_TRIG_DELETE_ALL:
      d.deleteAllAnswer = TRUE;  // no notice per row
      list->DeleteAllItems();
      break;
    case NX_TRIG_USER_KEY:
      // Home also moves the focus and the selection, which sends state notices of its own, so
      // everything but the key notice is removed.
      user.Key(IDC_REPORT, VK_HOME);
      std::erase_if(d.notes, [](const Note &n) { return n.code != LVN_KEYDOWN; });
      break;
    case NX_TRIG_FOCUS_IN: list->SetFocus(); break;
    case NX_TRIG_FOCUS_OUT:
      // The focus can only leave a list that has it. It is put there first, and the notice of its
      // arrival is cleared away.
      list->SetFocus();
      d.notes.clear();
      d.GetDlgItem(IDOK)->SetFocus();
      break;
    case NX_TRIG_SET_WINDOW_TEXT: list->SetWindowText("x"); break;
    case NX_TRIG_BEGIN_LABEL_EDIT: EXPECT_TRUE(list->EditLabel(1)); break;
    case NX_TRIG_END_LABEL_EDIT:
      EXPECT_TRUE(list->EditLabel(1));
      d.notes.clear();
      EXPECT_TRUE(NxEndLabelEdit(list, "renamed"));
      break;
    // FAIL ends the test at once, so a trigger added to the table for lists must be given a case
    // here before this test passes again.
    default: FAIL() << "a trigger the test does not know: " << rule->trigger;
    }
    // Collects every code the table gives for this trigger, in table order. A trigger that has
    // only NX_NO_NOTIFY entries leaves the vector empty, and the comparison below then demands
    // that the list stays silent.
    std::vector<UINT> want;
    for (const NxNotifyRule *r = NxNotifyRules(); r->kind; ++r)
      if (r->kind == NX_CTL_LISTVIEW && r->trigger == rule->trigger && r->code != NX_NO_NOTIFY)
        want.push_back(r->code);
    // Two kinds of trigger cannot be compared with the collected codes directly. Text questions
    // are never logged, so the asked rows are checked instead. One SetItemState call fires both
    // the asking and the changed trigger, so the log holds a pair of codes while the table lists
    // them under separate triggers.
    if (dispinfo) {
      EXPECT_EQ(d.askedRows, std::vector<int>{0});
    } else if (rule->trigger == NX_TRIG_STATE_ASK || rule->trigger == NX_TRIG_STATE_CHANGED) {
      // The question, then the news.
      EXPECT_EQ(d.Codes(IDC_REPORT), (std::vector<UINT>{LVN_ITEMCHANGING, LVN_ITEMCHANGED}));
      EXPECT_NE(std::find(want.begin(), want.end(), rule->code), want.end());
    } else {
      EXPECT_EQ(d.Codes(IDC_REPORT), want) << "trigger " << rule->trigger;
    }
    ++checked;
  }
  // Guards against a loop that passes because it hardly ran: with an empty table, or one without
  // list view rules, no comparison above would be made.
  EXPECT_GE(checked, 15);
}

TEST_F(CommCtrlTest, UserPicksNotifyEachChangedRowThenTheClick)
{
  Fill({"alpha", "beta", "gamma"});
  NxDialogDriver user(&dlg);
  user.ClickListItem(IDC_REPORT, 0);
  dlg.notes.clear();
  user.ClickListItem(IDC_REPORT, 2);
  // Row 0 loses selection and focus, row 2 gains both, then the click.
  std::vector<std::pair<UINT, int>> seen;
  for (const Note &n : dlg.notes)
    seen.emplace_back(n.code, n.item);
  EXPECT_EQ(seen, (std::vector<std::pair<UINT, int>>{{LVN_ITEMCHANGING, 0}, {LVN_ITEMCHANGED, 0},
                                                     {LVN_ITEMCHANGING, 2}, {LVN_ITEMCHANGED, 2},
                                                     {NM_CLICK, 2}}));
  // Index 3 is the LVN_ITEMCHANGED of row 2. Selection and focus arrive in this one notice, not in
  // two.
  EXPECT_EQ(dlg.notes[3].newState & (LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
  EXPECT_EQ(report->GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(report->GetNextItem(-1, LVNI_FOCUSED), 2);

  // Control adds to the selection; the positions walk it in order.
  user.ClickListItem(IDC_REPORT, 0, MK_CONTROL);
  EXPECT_EQ(report->GetSelectedCount(), 2u);
  // GetNextSelectedItem returns the row at pos and moves pos on to the next selected one. It
  // becomes null after the last row, which ends the loop.
  POSITION pos = report->GetFirstSelectedItemPosition();
  std::vector<int> picked;
  while (pos)
    picked.push_back(report->GetNextSelectedItem(pos));
  EXPECT_EQ(picked, (std::vector<int>{0, 2}));

  // A refused change keeps the old state.
  dlg.refuseChanges = true;
  dlg.notes.clear();
  EXPECT_FALSE(report->SetItemState(1, LVIS_SELECTED, LVIS_SELECTED));
  EXPECT_EQ(report->GetItemState(1, LVIS_SELECTED), 0u);
  // Only the question is in the log. An LVN_ITEMCHANGED here would tell the program of a state the
  // row never took.
  EXPECT_EQ(dlg.Codes(IDC_REPORT), std::vector<UINT>{LVN_ITEMCHANGING});
}

TEST_F(CommCtrlTest, HeaderClicksSortThroughTheProgramsComparison)
{
  Fill({"delta", "alpha", "charlie", "bravo"});
  report->SetItemState(2, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  // The click merely reports the column; the rows stay where they are until the program calls
  // SortItems.
  NxDialogDriver(&dlg).ClickHeader(IDC_REPORT, 1);
  ASSERT_FALSE(dlg.notes.empty());
  EXPECT_EQ(dlg.notes.back().code, LVN_COLUMNCLICK);
  EXPECT_EQ(dlg.notes.back().subItem, 1);

  ASSERT_TRUE(report->SortItems(CompareText, 0));
  EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "bravo", "charlie", "delta"}));
  // Texts of other columns, data and states travel with their rows.
  EXPECT_EQ(report->GetItemText(3, 1), CString("delta-addr"));
  EXPECT_STREQ(reinterpret_cast<const char *>(report->GetItemData(0)), "alpha");
  EXPECT_EQ(report->GetNextItem(-1, LVNI_SELECTED), 2);
  EXPECT_EQ(report->GetItemText(2, 0), CString("charlie"));
  EXPECT_EQ(report->GetNextItem(-1, LVNI_FOCUSED), 2);

  ASSERT_TRUE(report->SortItems(CompareText, 1));
  EXPECT_EQ(Names(), (std::vector<std::string>{"delta", "charlie", "bravo", "alpha"}));
  // A comparison that contradicts itself gives some order, never a fault.
  EXPECT_TRUE(report->SortItems([](LPARAM, LPARAM, LPARAM) { return rand() % 3 - 1; }, 0));
  EXPECT_EQ(report->GetItemCount(), 4);
}

TEST_F(CommCtrlTest, HeadersMoveByDragOnlyWithHeaderDragDrop)
{
  report->InsertColumn(2, "Mask", LVCFMT_LEFT, 70);
  Fill({"alpha", "bravo"});
  // Reads the columns in the order they are shown, left to right. The -1 entries are not valid
  // column numbers, so a slot the control failed to write cannot match an expected order.
  auto order = [&] {
    std::vector<int> o(3, -1);
    EXPECT_TRUE(report->GetColumnOrderArray(o.data(), 3));
    return o;
  };
  NxDialogDriver d(&dlg);
  d.DragHeader(IDC_REPORT, 1, 0);
  EXPECT_EQ(order(), (std::vector<int>{0, 1, 2})) << "headers stay without the style";

  report->SetExtendedStyle(report->GetExtendedStyle() | LVS_EX_HEADERDRAGDROP | LVS_EX_FULLROWSELECT);
  dlg.notes.clear();
  // Drags header 1 to position 0, which gives {1, 0, 2}: Address is now shown first, yet it is
  // still column 1 in every call that takes a column number.
  d.DragHeader(IDC_REPORT, 1, 0);
  EXPECT_EQ(order(), (std::vector<int>{1, 0, 2}));
  for (const Note &n : dlg.notes)
    EXPECT_NE(n.code, LVN_COLUMNCLICK) << "a drag is no click";
  // The cells follow their headers; texts and widths stay with their columns.
  CRect name, address;
  ASSERT_TRUE(report->GetItemRect(0, &name, LVIR_LABEL));
  ASSERT_TRUE(report->GetSubItemRect(0, 1, LVIR_BOUNDS, address));
  EXPECT_LT(address.left, name.left);
  EXPECT_EQ(report->GetColumnWidth(1), 90);
  EXPECT_EQ(report->GetItemText(1, 1), CString("bravo-addr"));
  report->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
  NxPaintWindowNow(report);

  const int back[] = {2, 0, 1};
  ASSERT_TRUE(report->SetColumnOrderArray(3, back));
  EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
  // Names column 0 twice and column 2 not at all, so it is no permutation. The next call has valid
  // numbers but a count of 2 for three columns. Both must be refused as a whole, leaving the
  // earlier order untouched.
  const int twice[] = {0, 0, 1};
  EXPECT_FALSE(report->SetColumnOrderArray(3, twice));
  EXPECT_FALSE(report->SetColumnOrderArray(2, back));
  EXPECT_EQ(order(), (std::vector<int>{2, 0, 1}));
}

TEST_F(CommCtrlTest, RowsHitTestAndScrollIntoView)
{
  for (int i = 0; i < 200; ++i)
    report->InsertItem(i, ("host" + std::to_string(i)).c_str());
  int per = report->GetCountPerPage();
  // The scroll positions below are worked out from the page size. They only make sense if a page
  // holds more than one row and the 200 rows do not all fit.
  ASSERT_GT(per, 1);
  ASSERT_LT(per, 200);
  EXPECT_EQ(report->GetTopIndex(), 0);
  ASSERT_TRUE(report->EnsureVisible(150, FALSE));
  // Scrolling down goes no further than needed, so row 150 ends up last on the page: with 10 rows
  // per page the top row is 141. Scrolling up to row 10 below puts that row at the top.
  EXPECT_EQ(report->GetTopIndex(), 150 - per + 1);
  ASSERT_TRUE(report->EnsureVisible(10, FALSE));
  EXPECT_EQ(report->GetTopIndex(), 10);

  // The rectangle of a row hit-tests back to it; the second column too.
  RECT r;
  ASSERT_TRUE(report->GetItemRect(12, &r, LVIR_LABEL));
  UINT flags = 0;
  EXPECT_EQ(report->HitTest(CPoint(r.left + 3, r.top + 1), &flags), 12);
  EXPECT_EQ(flags, LVHT_ONITEMLABEL);
  LVHITTESTINFO info{};
  // The first column is 80 wide, so 85 from the left edge lies 5 pixels inside the second. The
  // bottom edge is outside the rectangle, so bottom - 1 is the row's last line of pixels.
  info.pt = POINT{r.left + 80 + 5, r.bottom - 1};
  EXPECT_EQ(report->SubItemHitTest(&info), 12);
  EXPECT_EQ(info.iSubItem, 1);
  // Above the rows (the header) and right of the columns: nothing.
  EXPECT_EQ(report->HitTest(CPoint(r.left + 3, 1)), -1);
  // 80 + 90 + 5 is 175, just past the right edge of both columns.
  EXPECT_EQ(report->HitTest(CPoint(r.left + 80 + 90 + 5, r.top + 1)), -1);

  // Keys move the focus and keep it in view.
  NxDialogDriver user(&dlg);
  user.ClickListItem(IDC_REPORT, 12);
  user.Key(IDC_REPORT, VK_END);
  EXPECT_EQ(report->GetNextItem(-1, LVNI_FOCUSED), 199);
  EXPECT_EQ(report->GetNextItem(-1, LVNI_SELECTED), 199);
  // With the last row at the bottom of the page, the first one shown is 200 less the page size.
  EXPECT_EQ(report->GetTopIndex(), 200 - per);
}

TEST_F(CommCtrlTest, VirtualListAsksOnlyForTheRowsItShows)
{
  CListCtrl *list = dlg.List(IDC_VIRTUAL);
  list->InsertColumn(0, "Name", LVCFMT_LEFT, 90);
  list->InsertColumn(1, "Kind", LVCFMT_LEFT, 90);
  ASSERT_EQ(list->InsertItem(0, "kept by the program"), -1);  // rows are the parent's
  ASSERT_TRUE(list->SetItemCount(1000000));
  EXPECT_EQ(list->GetItemCount(), 1000000);
  int per = list->GetCountPerPage();

  dlg.askedRows.clear();
  ASSERT_TRUE(NxPaintWindowNow(list));
  ASSERT_FALSE(dlg.askedRows.empty());
  // The bound is the page plus one partly visible row, times two columns, times two questions per
  // cell. With 8 rows per page that is 36, however many rows the list claims to have.
  EXPECT_LE(dlg.askedRows.size(), size_t(2 * (per + 1) * 2));  // text and image per cell at most
  for (int row : dlg.askedRows)
    EXPECT_LE(row, per);

  list->EnsureVisible(999999, FALSE);
  dlg.askedRows.clear();
  ASSERT_TRUE(NxPaintWindowNow(list));
  ASSERT_FALSE(dlg.askedRows.empty());
  for (int row : dlg.askedRows)
    EXPECT_GE(row, 999999 - per);
  // This row is far out of view, so its text can only come from asking the parent at this moment.
  EXPECT_EQ(list->GetItemText(123456, 1), CString("row 123456, column 1"));

  // The list keeps selection itself; a smaller count drops what is gone.
  list->SetItemState(999998, LVIS_SELECTED, LVIS_SELECTED);
  list->SetItemState(5, LVIS_SELECTED, LVIS_SELECTED);
  EXPECT_EQ(list->GetSelectedCount(), 2u);
  // The search starts after the row given, so from row 5 it finds 999998 and not row 5 itself.
  EXPECT_EQ(list->GetNextItem(5, LVNI_SELECTED), 999998);
  list->SetItemCount(1000);
  EXPECT_EQ(list->GetSelectedCount(), 1u);
  EXPECT_EQ(list->GetNextItem(-1, LVNI_SELECTED), 5);
  // The list holds no rows that it could reorder; their order is the parent's affair, so the call
  // is refused.
  EXPECT_FALSE(list->SortItems(CompareText, 0));
}

TEST_F(CommCtrlTest, OwnerDrawnRowsAreDrawnByTheControlWhereGetItemRectSays)
{
  DrawnList drawn;
  drawn.dialog = &dlg;
  // Ties the C++ object to the control that the template created, so that drawing requests reach
  // DrawnList::DrawItem.
  ASSERT_TRUE(drawn.SubclassDlgItem(IDC_DRAWN, &dlg));
  drawn.InsertColumn(0, "Rule", LVCFMT_LEFT, 120);
  for (int i = 0; i < 50; ++i)
    drawn.InsertItem(i, ("rule " + std::to_string(i)).c_str());
  drawn.EnsureVisible(30, FALSE);
  dlg.drawnRows.clear();
  ASSERT_TRUE(NxPaintWindowNow(&drawn));
  ASSERT_FALSE(dlg.drawnRows.empty());
  EXPECT_EQ(dlg.drawnRows.front(), UINT(drawn.GetTopIndex()));
  EXPECT_NE(std::find(dlg.drawnRows.begin(), dlg.drawnRows.end(), 30u), dlg.drawnRows.end());
  // One more than a full page is allowed, for a row that is cut off at the bottom.
  EXPECT_LE(dlg.drawnRows.size(), size_t(drawn.GetCountPerPage() + 1));
  for (size_t k = 0; k < dlg.drawnRows.size(); ++k) {
    RECT r;
    ASSERT_TRUE(drawn.GetItemRect(int(dlg.drawnRows[k]), &r, LVIR_BOUNDS));
    EXPECT_EQ(r.top, dlg.drawnRects[k].top);
    EXPECT_EQ(r.bottom, dlg.drawnRects[k].bottom);
  }
  // The object is local to this test, while the dialog belongs to the fixture and lives longer.
  // Letting go here keeps the control from calling an object that has been destroyed.
  drawn.UnsubclassWindow();
}

TEST_F(CommCtrlTest, CheckBoxesToggleByClickAndSpace)
{
  Fill({"one", "two"});
  report->SetExtendedStyle(LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
  EXPECT_FALSE(report->GetCheck(0));
  NxDialogDriver user(&dlg);
  user.ToggleListCheck(IDC_REPORT, 1);
  EXPECT_TRUE(report->GetCheck(1));
  EXPECT_FALSE(report->GetCheck(0));
  ASSERT_FALSE(dlg.notes.empty());
  // Index 0 is the LVN_ITEMCHANGING question, so index 1 is the change itself.
  const Note &changed = dlg.notes[1];
  EXPECT_EQ(changed.code, LVN_ITEMCHANGED);
  // A check box is kept as a state image number in the item's state bits: 1 is unchecked, 2 is
  // checked. INDEXTOSTATEIMAGEMASK shifts the number into place, so the notice shows 0x2000 as new
  // and 0x1000 as old.
  EXPECT_EQ(changed.newState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
  EXPECT_EQ(changed.oldState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(1));
  user.ToggleListCheck(IDC_REPORT, 1);
  EXPECT_FALSE(report->GetCheck(1));
  report->SetCheck(0, TRUE);
  EXPECT_TRUE(report->GetCheck(0));
}

// A 4-bit bitmap with two 3 x 2 images; 'd' (fuchsia) is the transparent colour.
const NxBitmapResource kIcons[] = {
    {"IMAGES_TEST", 6, 2, 4, "9dd" "c22" "d9d" "ddd", nullptr},
};

TEST(ImageListTest, BitmapResourceIsCutIntoImagesWithTheMaskColourTransparent)
{
  NxClearBitmapTables();
  NxAddBitmapTable(kIcons, 1);
  CImageList images;
  // Each image is 3 wide, so the bitmap's width of 6 gives two images, and their height is the
  // bitmap's own 2. Pixels in the last argument's colour become transparent.
  ASSERT_TRUE(images.Create("IMAGES_TEST", 3, 0, RGB(255, 0, 255)));
  EXPECT_EQ(images.GetImageCount(), 2);
  int cx = 0, cy = 0;
  ASSERT_TRUE(images.GetIconSize(cx, cy));
  EXPECT_EQ(cx, 3);
  EXPECT_EQ(cy, 2);
  // Coordinates count from the corner of the single image, not of the whole bitmap. CLR_NONE is
  // expected for transparent pixels and also outside the image, as in the last entry, where x is 3
  // in an image with columns 0 to 2.
  struct {
    int image, x, y;
    COLORREF want;
  } pixels[] = {
      {0, 0, 0, RGB(255, 0, 0)}, {0, 1, 0, CLR_NONE},       {0, 0, 1, CLR_NONE},       {0, 1, 1, RGB(255, 0, 0)},
      {1, 0, 0, RGB(0, 0, 255)}, {1, 1, 0, RGB(0, 128, 0)}, {1, 0, 1, CLR_NONE},       {1, 3, 0, CLR_NONE},
  };
  for (auto &p : pixels)
    EXPECT_EQ(images.GetPixel(p.image, p.x, p.y), p.want) << p.image << ": " << p.x << "," << p.y;
  EXPECT_FALSE(images.Create("NO_SUCH_BITMAP", 3, 0, CLR_NONE));

  // Drawn over a white DC, the transparent pixels keep the white.
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 4, 4, RGB(255, 255, 255)));
  // Drawing at (1, 1) shifts everything by one, so DC pixel (2, 2) shows image pixel (1, 1), which
  // is red, and DC pixel (2, 1) shows the transparent image pixel (1, 0).
  ASSERT_TRUE(images.Draw(&dc, 0, POINT{1, 1}, ILD_TRANSPARENT));
  EXPECT_EQ(dc.GetPixel(1, 1), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(2, 1), RGB(255, 255, 255));
  EXPECT_EQ(dc.GetPixel(2, 2), RGB(255, 0, 0));
  EXPECT_EQ(dc.GetPixel(1, 2), RGB(255, 255, 255));
  EXPECT_FALSE(images.Draw(&dc, 5, POINT{0, 0}, ILD_NORMAL));
  NxClearBitmapTables();
}

// Adds two top-level items to the base fixture's dialog, with two children under the first. The
// log is cleared last, so the insertions do not show up in it.
class TreeTest : public CommCtrlTest {
protected:
  void SetUp() override
  {
    CommCtrlTest::SetUp();
    tree = static_cast<CTreeCtrl *>(dlg.GetDlgItem(IDC_TREE));
    ASSERT_NE(tree, nullptr);
    gateways = tree->InsertItem("Gateways");
    hosts = tree->InsertItem("Hosts");
    gw1 = tree->InsertItem("gw-east", gateways);
    gw2 = tree->InsertItem("gw-west", gateways);
    dlg.notes.clear();
  }
  // Pairs each tree notice with the item it is about: the old handle for a deletion, the new one
  // otherwise. Mouse notices carry no item and come out with null.
  std::vector<std::pair<UINT, HTREEITEM>> Seen()
  {
    std::vector<std::pair<UINT, HTREEITEM>> out;
    for (const Note &n : dlg.notes)
      if (n.id == IDC_TREE)
        out.emplace_back(n.code, n.code == TVN_DELETEITEM ? n.treeOld : n.treeNew);
    return out;
  }
  CTreeCtrl *tree = nullptr;
  HTREEITEM gateways = nullptr, hosts = nullptr, gw1 = nullptr, gw2 = nullptr;
};

TEST_F(TreeTest, TreeNotificationsFollowTheTable)
{
  int checked = 0;
  NxDialogDriver user(&dlg);
  for (const NxNotifyRule *rule = NxNotifyRules(); rule->kind; ++rule) {
    if (rule->kind != NX_CTL_TREEVIEW)
      continue;
    // The rules share one dialog, so the tree is rebuilt for each. This leaves Gateways collapsed
    // and Hosts selected: the button then has something to expand, SelectItem(gateways) is a real
    // change, and a click on Hosts changes no selection.
    tree->DeleteAllItems();
    gateways = tree->InsertItem("Gateways");
    gw1 = tree->InsertItem("gw-east", gateways);
    hosts = tree->InsertItem("Hosts");
    tree->SelectItem(hosts);
    dlg.GetDlgItem(IDOK)->SetFocus();
    dlg.notes.clear();
    switch (rule->trigger) {
    case NX_TRIG_SELECT_ASK:
    case NX_TRIG_SELECT_CHANGED: tree->SelectItem(gateways); break;
    case NX_TRIG_EXPAND_ASK:
    case NX_TRIG_EXPANDED:
      user.ClickTreeButton(IDC_TREE, gateways);
      std::erase_if(dlg.notes, [](const Note &n) { return n.code == NM_CLICK; });
      break;
    case NX_TRIG_USER_CLICK: user.ClickTreeItem(IDC_TREE, hosts); break;  // already selected
    case NX_TRIG_USER_DBLCLICK:
      user.DoubleClickTreeItem(IDC_TREE, hosts);  // no children: nothing expands
      std::erase_if(dlg.notes, [](const Note &n) { return n.code == NM_CLICK; });
      break;
    case NX_TRIG_USER_RCLICK: user.RightClickTreeItem(IDC_TREE, hosts); break;
    case NX_TRIG_BEGIN_DRAG: {
      CPoint from = user.TreeItemPoint(IDC_TREE, hosts);
      user.DragTreeItem(IDC_TREE, hosts, IDC_TREE, CPoint(from.x + 30, from.y + 20));
      std::erase_if(dlg.notes, [](const Note &n) { return n.code != TVN_BEGINDRAG; });
      break;
    }
    case NX_TRIG_DELETE_ITEM: tree->DeleteItem(hosts); break;
    case NX_TRIG_GET_DISPINFO:
      // The text is left to the parent, which derives it from the item data set on the next line.
      // Both must be in place before the text is read.
      tree->SetItemText(hosts, LPSTR_TEXTCALLBACK);
      tree->SetItemData(hosts, 7);
      EXPECT_EQ(tree->GetItemText(hosts), CString("item 7"));
      break;
    case NX_TRIG_USER_KEY:
      user.Key(IDC_TREE, VK_HOME);
      std::erase_if(dlg.notes, [](const Note &n) { return n.code != TVN_KEYDOWN; });
      break;
    case NX_TRIG_FOCUS_IN: tree->SetFocus(); break;
    case NX_TRIG_FOCUS_OUT:
      tree->SetFocus();
      dlg.notes.clear();
      dlg.GetDlgItem(IDOK)->SetFocus();
      break;
    case NX_TRIG_INSERT_ITEM: tree->InsertItem("new", hosts); break;
    case NX_TRIG_BEGIN_LABEL_EDIT: EXPECT_TRUE(tree->EditLabel(hosts)); break;
    case NX_TRIG_END_LABEL_EDIT:
      EXPECT_TRUE(tree->EditLabel(hosts));
      dlg.notes.clear();
      // Ends the edit with null in place of a new text; the tree must send its end notice in this
      // case too.
      EXPECT_TRUE(NxEndLabelEdit(tree, nullptr));
      break;
    default: FAIL() << "a trigger the test does not know: " << rule->trigger;
    }
    std::vector<UINT> want;
    for (const NxNotifyRule *r = NxNotifyRules(); r->kind; ++r)
      if (r->kind == NX_CTL_TREEVIEW && r->trigger == rule->trigger && r->code != NX_NO_NOTIFY)
        want.push_back(r->code);
    // Selecting and expanding each fire two triggers in one action, a question and then the news.
    // The table lists them separately, so the collected half is replaced by the full pair.
    if (rule->trigger == NX_TRIG_SELECT_ASK || rule->trigger == NX_TRIG_SELECT_CHANGED)
      want = {TVN_SELCHANGING, TVN_SELCHANGED};
    if (rule->trigger == NX_TRIG_EXPAND_ASK || rule->trigger == NX_TRIG_EXPANDED)
      want = {TVN_ITEMEXPANDING, TVN_ITEMEXPANDED};
    EXPECT_EQ(dlg.Codes(IDC_TREE), want) << "trigger " << rule->trigger;
    ++checked;
  }
  EXPECT_GE(checked, 14);
}

TEST_F(TreeTest, ExpandSelectAndNavigate)
{
  NxDialogDriver user(&dlg);
  // Collapsed: the children are not shown rows.
  EXPECT_EQ(tree->GetNextVisibleItem(gateways), hosts);
  RECT r;
  // Items below a collapsed parent have no place on the screen, so asking for their rectangle
  // fails.
  EXPECT_FALSE(tree->GetItemRect(gw1, &r, TRUE));
  user.ClickTreeButton(IDC_TREE, gateways);
  // A click on the button is a click as well (NM_CLICK carries no item).
  EXPECT_EQ(Seen(), (std::vector<std::pair<UINT, HTREEITEM>>{
                        {TVN_ITEMEXPANDING, gateways}, {TVN_ITEMEXPANDED, gateways}, {NM_CLICK, nullptr}}));
  EXPECT_EQ(dlg.notes[0].action, TVE_EXPAND);
  EXPECT_EQ(tree->GetNextVisibleItem(gateways), gw1);
  EXPECT_TRUE(tree->GetItemState(gateways, TVIS_EXPANDED));

  // The user picks an item: asked, then told, with the old and the new one.
  user.ClickTreeItem(IDC_TREE, gw2);
  dlg.notes.clear();
  user.ClickTreeItem(IDC_TREE, hosts);
  // The question comes first and the change second, so index 1 is the change. The click notice may
  // follow, which is why only a minimum size is demanded.
  ASSERT_GE(dlg.notes.size(), 2u);
  EXPECT_EQ(dlg.notes[1].code, TVN_SELCHANGED);
  EXPECT_EQ(dlg.notes[1].treeOld, gw2);
  EXPECT_EQ(dlg.notes[1].treeNew, hosts);
  EXPECT_EQ(dlg.notes[1].action, TVC_BYMOUSE);
  EXPECT_EQ(tree->GetSelectedItem(), hosts);

  // Keys walk the shown rows; Left goes to the parent.
  user.Key(IDC_TREE, VK_UP);
  // The row above Hosts is gw-west, the last child of the expanded Gateways, not Gateways itself.
  // From a child, Left goes to the parent; pressed again on the expanded parent, it collapses it.
  EXPECT_EQ(tree->GetSelectedItem(), gw2);
  user.Key(IDC_TREE, VK_LEFT);
  EXPECT_EQ(tree->GetSelectedItem(), gateways);
  // A refused selection change keeps the old one; a refused expansion keeps it collapsed.
  dlg.refuseChanges = true;
  EXPECT_FALSE(tree->SelectItem(hosts));
  EXPECT_EQ(tree->GetSelectedItem(), gateways);
  dlg.refuseChanges = false;
  user.Key(IDC_TREE, VK_LEFT);  // collapses
  EXPECT_FALSE(tree->GetItemState(gateways, TVIS_EXPANDED));
  dlg.refuseExpand = true;
  // A double click on a collapsed item with children asks to expand it; with the refusal set, the
  // item has to stay as it is.
  user.DoubleClickTreeItem(IDC_TREE, gateways);
  EXPECT_FALSE(tree->GetItemState(gateways, TVIS_EXPANDED));

  // Hit tests find what GetItemRect says.
  ASSERT_TRUE(tree->GetItemRect(hosts, &r, TRUE));
  UINT flags = 0;
  EXPECT_EQ(tree->HitTest(CPoint(r.left + 2, r.top + 2), &flags), hosts);
  EXPECT_EQ(flags, TVHT_ONITEMLABEL);
  EXPECT_EQ(tree->HitTest(CPoint(r.left + 2, r.bottom + 200), &flags), nullptr);
}

TEST_F(TreeTest, DeletingTellsChildrenFirstAndMovesTheSelection)
{
  tree->SelectItem(gw2);
  dlg.notes.clear();
  ASSERT_TRUE(tree->DeleteItem(gateways));
  std::vector<std::pair<UINT, HTREEITEM>> seen = Seen();
  // Three notices for three items: the two children and Gateways, which comes last, so a program
  // can still use the parent while it releases data belonging to the children.
  ASSERT_EQ(seen.size(), 3u);
  EXPECT_EQ(seen.back(), (std::pair<UINT, HTREEITEM>{TVN_DELETEITEM, gateways}));
  // The selected item was inside the deleted branch. The selection ends up empty even though Hosts
  // is still there.
  EXPECT_EQ(tree->GetSelectedItem(), nullptr);
  EXPECT_EQ(tree->GetCount(), 1u);
  EXPECT_EQ(tree->GetRootItem(), hosts);
  // A handle that is gone is refused, not followed.
  EXPECT_FALSE(tree->SetItemText(gw1, "x"));
  EXPECT_EQ(tree->GetItemText(gw1), CString());
  EXPECT_EQ(tree->GetNextSiblingItem(gw1), nullptr);
}

TEST_F(TreeTest, SortingChildrenByTextAndByTheProgramsComparison)
{
  HTREEITEM c = tree->InsertItem("gw-central", gateways);
  tree->SetItemData(gw1, 3);
  tree->SetItemData(gw2, 1);
  tree->SetItemData(c, 2);
  // By text the order is gw-central, gw-east, gw-west.
  ASSERT_TRUE(tree->SortChildren(gateways));
  EXPECT_EQ(tree->GetChildItem(gateways), c);
  EXPECT_EQ(tree->GetNextSiblingItem(c), gw1);
  // Compares the items' data, set above to 3 for gw-east, 1 for gw-west and 2 for gw-central, so
  // the order becomes gw-west, gw-central, gw-east. The difference is cut to int, which is
  // harmless for numbers this small.
  TVSORTCB byData{gateways, [](LPARAM a, LPARAM b, LPARAM) { return int(a - b); }, 0};
  ASSERT_TRUE(tree->SortChildrenCB(&byData));
  EXPECT_EQ(tree->GetChildItem(gateways), gw2);
  EXPECT_EQ(tree->GetNextSiblingItem(gw2), c);
  EXPECT_EQ(tree->GetNextSiblingItem(c), gw1);
  // Inserted sorted, and after a given sibling.
  HTREEITEM b = tree->InsertItem("gw-b", gateways, TVI_FIRST);
  EXPECT_EQ(tree->GetChildItem(gateways), b);
  // Passing an item as the third argument places the new one directly behind it, whatever the
  // order of the texts.
  HTREEITEM after = tree->InsertItem("gw-after", gateways, gw2);
  EXPECT_EQ(tree->GetNextSiblingItem(gw2), after);
}

// The drag of a list row onto a tree item, as a program does it: on
// LVN_BEGINDRAG it takes a drag image and the capture; the moves highlight
// the tree item under the pointer; the release drops there.
TEST_F(TreeTest, ListRowDraggedOntoATreeItem)
{
  Fill({"alpha", "beta"});
  tree->Expand(gateways, TVE_EXPAND);
  std::unique_ptr<CImageList> image;
  std::vector<HTREEITEM> highlighted;
  int draggedRow = -1;
  HTREEITEM droppedOn = nullptr;

  class DragDialog : public ListsDialog {
  public:
    // Must be set before the dialog gets a mouse message: calling an empty std::function throws.
    std::function<void(UINT, CPoint)> mouse;
    void OnMouseMove(UINT flags, CPoint p) override { mouse(WM_MOUSEMOVE, p), (void)flags; }
    void OnLButtonUp(UINT, CPoint p) override { mouse(WM_LBUTTONUP, p); }
  };
  // The fixture's dialog cannot take mouse handlers: the drag runs in one of its own.
  DragDialog d;
  ASSERT_TRUE(d.Create(IDD_LISTS));
  CListCtrl *list = d.List(IDC_REPORT);
  auto *t = static_cast<CTreeCtrl *>(d.GetDlgItem(IDC_TREE));
  list->InsertColumn(0, "Name", LVCFMT_LEFT, 80);
  list->InsertItem(0, "alpha");
  list->InsertItem(1, "beta");
  HTREEITEM east = t->InsertItem("gw-east");
  HTREEITEM west = t->InsertItem("gw-west");
  // Takes over only the start of a drag and returns false for other codes, which then go the usual
  // way into the log.
  d.onNotify = [&](NMHDR *hdr) {
    if (hdr->code != LVN_BEGINDRAG)
      return false;
    auto *nm = reinterpret_cast<NMLISTVIEW *>(hdr);
    draggedRow = nm->iItem;
    POINT topLeft;
    image.reset(list->CreateDragImage(nm->iItem, &topLeft));
    // The hotspot is the pointer's position inside the drag image: the point where the drag began
    // less the image's top left corner. With it the image stays under the pointer as it was picked
    // up.
    EXPECT_TRUE(image && image->BeginDrag(0, CPoint(nm->ptAction.x - topLeft.x, nm->ptAction.y - topLeft.y)));
    CImageList::DragEnter(list, CPoint(nm->ptAction));
    // From here on the mouse messages go to the dialog rather than the list, so d.mouse sees the
    // moves and the release. The last part of the test shows that without this step nothing is
    // dropped.
    SetCapture(&d);
    return true;
  };
  d.mouse = [&](UINT message, CPoint p) {
    // The point arrives in the dialog's own coordinates. It is turned into screen coordinates for
    // the drag image, and a copy is then turned into the tree's coordinates for the hit test.
    d.ClientToScreen(&p);
    CImageList::DragMove(p);
    CPoint inTree = p;
    t->ScreenToClient(&inTree);
    HTREEITEM target = t->HitTest(inTree);
    if (message == WM_MOUSEMOVE) {
      t->SelectDropTarget(target);
      // Logs a target only when it differs from the one before, since many moves can pass over the
      // same item. Moves over no item clear the highlight but are not logged.
      if (target && (highlighted.empty() || highlighted.back() != target))
        highlighted.push_back(target);
      return;
    }
    // The release notes the target, then takes down all that the drag set up: the highlight, the
    // image, the drag itself and the capture. The checks after the drag look for leftovers of
    // these.
    droppedOn = target;
    t->SelectDropTarget(nullptr);
    CImageList::DragLeave(nullptr);
    CImageList::EndDrag();
    ReleaseCapture();
  };
  NxDialogDriver user(&d);
  user.DragListItem(IDC_REPORT, 1, IDC_TREE, user.TreeItemPoint(IDC_TREE, west));
  EXPECT_EQ(draggedRow, 1);
  EXPECT_EQ(droppedOn, west);
  ASSERT_FALSE(highlighted.empty());
  EXPECT_EQ(highlighted.back(), west);
  EXPECT_EQ(t->GetDropHilightItem(), nullptr);
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_FALSE(CImageList::NxDragImageShown(nullptr));
  (void)east;
  // Without a capture taken, the moves stay with the list: nothing is dropped.
  d.onNotify = nullptr;
  droppedOn = nullptr;
  user.DragListItem(IDC_REPORT, 0, IDC_TREE, user.TreeItemPoint(IDC_TREE, east));
  EXPECT_EQ(droppedOn, nullptr);
}

TEST(DragImageTest, FollowsThePointerFromItsHotspot)
{
  CImageList images;
  ASSERT_TRUE(images.Create(8, 8, ILC_COLOR24, 1, 0));
  CBitmap bitmap;
  ASSERT_TRUE(bitmap.CreateBitmap(8, 8, 1, 32, nullptr));
  ASSERT_EQ(images.Add(&bitmap, CLR_NONE), 0);
  // The list holds one image, so index 3 is refused and no drag begins.
  EXPECT_FALSE(images.BeginDrag(3, CPoint(0, 0)));
  ASSERT_TRUE(images.BeginDrag(0, CPoint(2, 3)));
  EXPECT_FALSE(CImageList::NxDragImageShown(nullptr));  // begun, not yet shown
  ASSERT_TRUE(CImageList::DragEnter(nullptr, CPoint(100, 50)));
  CPoint at;
  ASSERT_TRUE(CImageList::NxDragImageShown(&at));
  // The image's corner is the pointer less the hotspot (2, 3): 100 - 2 is 98 and 50 - 3 is 47.
  // After the move to x 110 it is 108.
  EXPECT_EQ(at.x, 98);
  EXPECT_EQ(at.y, 47);
  CImageList::DragMove(CPoint(110, 60));
  ASSERT_TRUE(CImageList::NxDragImageShown(&at));
  EXPECT_EQ(at.x, 108);
  // Hides the image without ending the drag; EndDrag is still needed, and only after it is
  // DragMove expected to fail.
  CImageList::DragShowNolock(FALSE);
  EXPECT_FALSE(CImageList::NxDragImageShown(nullptr));
  CImageList::EndDrag();
  EXPECT_FALSE(CImageList::DragMove(CPoint(0, 0)));
}

}  // namespace
