/*
 * Tests a frame window with its status bar, a frame's opening size, and owner-drawn list boxes.
 * The list tests subclass a template's list box with a C++ object, change its content, then grab
 * the widget into an image; painting it calls the object's DrawItem, which keeps a record. The
 * checks compare that record, the pixels of the image and the state the list reports. String
 * tables and dialog templates are global to the process, so tests install their own before
 * creating windows.
 */
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <vector>

#include "platform/core/strtable.h"
#include "platform/qt/dialog.h"
#include "platform/qt/frame.h"
#include "platform/qt/wininternal.h"
#include "platform/test/dialogscript.h"

namespace {

TEST(Frame, StatusBarPanesAndMainWindow)
{
  static const NxStringResource strings[] = {{59142, "999.999.999.999.999"}, {59143, "TEN_CHARS_"}};
  NxAddStringTable(strings, 2);
  {
    // The inner scope ends the frame and both bars before the string table they took their texts
    // from is cleared.
    CFrameWnd frame;
    ASSERT_TRUE(frame.Create(nullptr, "Policy Editor", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 410, 320)));
    EXPECT_EQ(AfxGetMainWnd(), &frame) << "the first frame is the main window";
    CStatusBar bar;
    ASSERT_TRUE(bar.Create(&frame));
    const UINT indicators[] = {ID_SEPARATOR, 59142, 59143, ID_INDICATOR_CAPS, ID_INDICATOR_NUM, ID_INDICATOR_SCRL};
    ASSERT_TRUE(bar.SetIndicators(indicators, 6));
    EXPECT_EQ(bar.GetPaneText(3), "CAP");
    // A pane's text and what it shows are separate: pane 3 already reads "CAP" above, yet nothing
    // is shown for it here.
    for (int i = 0; i < 6; ++i)
      EXPECT_EQ(bar.NxShownText(i), "") << "pane " << i << " shows nothing until it is given a text";
    bar.SetPaneText(1, "10.0.0.1");
    EXPECT_EQ(bar.NxShownText(1), "10.0.0.1");
    bar.SetPaneText(1, "999.999.999.999.999");
    // No string was added for 4711, so SetIndicators has no text to give that pane and must fail.
    const UINT unknown[] = {ID_SEPARATOR, 4711};
    CStatusBar other;
    ASSERT_TRUE(other.Create(&frame, WS_CHILD, 4712));
    EXPECT_FALSE(other.SetIndicators(unknown, 2)) << "a pane without a text";
    // The second bar is a child of the same frame but has the id 4712, and it must not take the
    // first one's place as message bar.
    EXPECT_EQ(frame.GetMessageBar(), &bar);
    // The message goes to pane 0, the separator; pane 1 must keep the text set before.
    frame.SetMessageText("Loading objects...");
    EXPECT_EQ(bar.GetPaneText(0), "Loading objects...");
    EXPECT_EQ(bar.GetPaneText(1), "999.999.999.999.999");
    // The index is the position in the indicators array: 59143 stands third, so 2. An id that has
    // no pane gives -1.
    EXPECT_EQ(bar.CommandToIndex(59143), 2);
    EXPECT_EQ(bar.CommandToIndex(4711), -1);
    CRect frameRect, barRect;
    frame.GetWindowRect(&frameRect);
    bar.GetWindowRect(&barRect);
    EXPECT_EQ(barRect.bottom, frameRect.bottom) << "the bar sits along the bottom";
    EXPECT_EQ(barRect.Width(), frameRect.Width());
    CClientDC measure(&frame);
    EXPECT_GT(measure.GetTextExtent("Loading").cx, measure.GetTextExtent("Lo").cx) << "a window DC measures text";
    frame.DestroyWindow();
    EXPECT_EQ(AfxGetMainWnd(), nullptr);
  }
  NxClearStringTables();
}

TEST(Frame, AMainWindowOpensAtASizeThatFitsTheScreen)
{
  CFrameWnd frame;
  ASSERT_TRUE(frame.Create(nullptr, "Policy Editor"));
  CRect r;
  frame.GetWindowRect(&r);
  QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_TRUE(screen.contains(QRect(r.left, r.top, r.Width(), r.Height()))) << "on the screen";
  // A lower bound only, in whole pixels: on a screen with 1000 available, the frame must be at
  // least 750 wide.
  EXPECT_GE(r.Width(), screen.width() * 3 / 4);
  EXPECT_GE(r.Height(), screen.height() * 3 / 4);
  frame.DestroyWindow();
}

enum : UINT { IDD_LISTS = 9201, IDC_DRAWN = 1201 };
const NxDlgItem kListItems[] = {
    {IDC_DRAWN, NX_CTL_LISTBOX, "", LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY, 0, 0, 120, 80}};
const NxDlgTemplate kListTemplate[] = {{IDD_LISTS, "Lists", WS_CAPTION, 0, 0, 130, 90, nullptr, 8, kListItems, 1}};

// An owner-drawn list that paints item i in a colour of its own and records the calls.
class SwatchList : public CListBox {
public:
  // The fields are copied out of the draw structure, so they can be checked after the paint that
  // supplied it has ended.
  struct Call {
    UINT item;
    UINT state;
    uintptr_t data;
  };
  std::vector<Call> calls;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 20; }
  void DrawItem(LPDRAWITEMSTRUCT dis) override
  {
    calls.push_back({dis->itemID, dis->itemState, dis->itemData});
    // The CDC only borrows the caller's handle. Detach has to come before dc leaves scope, because
    // a CDC's destructor deletes the handle it still holds.
    CDC dc;
    dc.Attach(dis->hDC);
    CRect r(dis->rcItem);
    dc.FillSolidRect(&r, (dis->itemState & ODS_SELECTED) ? RGB(0, 0, 255) : RGB(0, 200, 0));
    dc.Detach();
  }
};

TEST(OwnerDraw, ListItemsAreDrawnByTheSubclassingObject)
{
  NxClearDialogTemplates();
  NxAddDialogTemplates(kListTemplate, 1);
  CDialog dlg(IDD_LISTS);
  ASSERT_TRUE(dlg.Create(IDD_LISTS));
  SwatchList list;
  ASSERT_TRUE(list.SubclassDlgItem(IDC_DRAWN, &dlg));
  EXPECT_EQ(dlg.GetDlgItem(IDC_DRAWN), &list);
  list.AddString("one");
  list.AddString("two");
  // The list has no LBS_SORT, so "two" stays at index 1, and 77 must come back as itemData when
  // that row is drawn.
  list.SetItemData(1, 77);
  list.SetCurSel(1);
  EXPECT_EQ(list.GetItemHeight(0), 20);

  // Grabbing renders the widget, which makes the DrawItem calls; the record can be checked only
  // after this.
  QImage shot = list.m_hWnd->widget->grab().toImage();
  ASSERT_GE(list.calls.size(), 2u);
  // An item may be drawn more than once, so one call for item 1 with the selected state is enough,
  // while its data must be right in every call.
  bool sawSelected = false;
  for (auto &c : list.calls)
    if (c.item == 1) {
      EXPECT_EQ(c.data, 77u);
      sawSelected |= (c.state & ODS_SELECTED) != 0;
    }
  EXPECT_TRUE(sawSelected);
  // The item pictures reached the screen: green for item 0, blue for the selected one.
  CRect r0, r1;
  list.GetItemRect(0, &r0);
  list.GetItemRect(1, &r1);
  EXPECT_EQ(shot.pixelColor(r0.left + 5, r0.top + 5), QColor(0, 200, 0));
  EXPECT_EQ(shot.pixelColor(r1.left + 5, r1.top + 5), QColor(0, 0, 255));

  // When the subclassing object goes, the layer's own wrapper takes over again.
  HWND h = list.m_hWnd;
  // The handle was saved first because the object lets go of it here. The two strings belong to
  // the window, so the count is still 2 through the other wrapper.
  list.UnsubclassWindow();
  EXPECT_NE(CWnd::FromHandle(h), &list);
  EXPECT_EQ(static_cast<CListBox *>(dlg.GetDlgItem(IDC_DRAWN))->GetCount(), 2);
}

// A check list box whose items record where DrawItem was asked to draw.
class CheckedList : public CCheckListBox {
public:
  std::vector<RECT> rects;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override { mis->itemHeight = 18; }
  void DrawItem(LPDRAWITEMSTRUCT dis) override { rects.push_back(dis->rcItem); }
};

TEST(OwnerDraw, CheckListBoxTogglesByCheckColumnAndSpace)
{
  NxClearDialogTemplates();
  NxAddDialogTemplates(kListTemplate, 1);
  CDialog dlg(IDD_LISTS);
  ASSERT_TRUE(dlg.Create(IDD_LISTS));
  CheckedList list;
  ASSERT_TRUE(list.SubclassDlgItem(IDC_DRAWN, &dlg));
  list.AddString("a");
  list.AddString("b");
  list.AddString("c");
  // Item 2 is checked by the program and never clicked, so its check at the end shows that
  // toggling the others left it alone.
  list.SetCheck(2, 1);
  NxDialogDriver user(&dlg);
  // The last argument is the horizontal position within the row: 5 falls in the check column, 60
  // beyond it on the text.
  user.ClickItem(IDC_DRAWN, 0, 5);
  EXPECT_EQ(list.GetCheck(0), 1) << "a click in the check column toggles";
  EXPECT_EQ(list.GetCurSel(), 0) << "and moves the selection as usual";
  user.ClickItem(IDC_DRAWN, 1, 60);
  EXPECT_EQ(list.GetCheck(1), 0) << "a click on the text only selects";
  EXPECT_EQ(list.GetCurSel(), 1);
  // Space acts on item 1 because the click on its text has just selected it.
  user.Char(IDC_DRAWN, ' ');
  EXPECT_EQ(list.GetCheck(1), 1) << "space toggles the selected item";
  EXPECT_EQ(list.GetCheck(2), 1);

  QImage shot = list.m_hWnd->widget->grab().toImage();
  ASSERT_FALSE(list.rects.empty());
  for (const RECT &r : list.rects)
    EXPECT_EQ(r.left, CCheckListBox::kCheckWidth) << "the item is drawn after the check column";
  CRect item;
  list.GetItemRect(0, &item);
  EXPECT_EQ(shot.pixelColor(item.left + 2, item.top + 2), QColor(0, 0, 0)) << "the check box frame";
}

}  // namespace
