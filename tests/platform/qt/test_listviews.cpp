// The list view's icon views and free positions, label editing in lists and
// trees, painting over a control's own drawing, icons and window look-ups.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt/dialog.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/treectrl.h"
#include "platform/qt/wininternal.h"
#include "platform/test/dialogscript.h"
#include "platform/test/windowshot.h"

namespace {

// IDC_VIEW and IDC_TREEV name no template entry: each test creates its own control under the host
// with one of them, and the dialog driver later finds the list by IDC_VIEW.
enum : UINT { IDD_VIEWS = 9201, IDC_VIEW = 1201, IDC_TREEV = 1202 };

const NxDlgItem kItemsListViews[] = {
    {IDOK, NX_CTL_BUTTON, "OK", BS_DEFPUSHBUTTON, 300, 180, 50, 14},
};
// The last number is the length of kItemsListViews and must change with it. The single button
// leaves the lists and trees to the tests.
const NxDlgTemplate kTemplatesListViews[] = {
    {IDD_VIEWS, "Views", WS_CAPTION, 0, 0, 420, 200, nullptr, 8, kItemsListViews, 1},
};

// One label notification as it arrived. hasText keeps a null text, which means cancelled, apart
// from an empty one, since both leave text as "".
struct Edit {
  UINT code;
  bool hasText;
  std::string text;
};

// Records label edits; refuses them while refuse is set.
class Host : public CDialog {
public:
  Host() : CDialog(IDD_VIEWS) {}
  std::vector<Edit> edits;
  bool refuse = false;
  // The list and the tree carry the text in different structures, so the code decides which cast
  // is right before pszText is read. Other notifications return FALSE unrecorded, so the size of
  // edits counts label edits alone.
  BOOL OnNotify(WPARAM, LPARAM lParam, LRESULT *result) override
  {
    auto *hdr = reinterpret_cast<NMHDR *>(lParam);
    const char *text = nullptr;
    if (hdr->code == LVN_BEGINLABELEDIT || hdr->code == LVN_ENDLABELEDIT)
      text = reinterpret_cast<NMLVDISPINFO *>(lParam)->item.pszText;
    else if (hdr->code == TVN_BEGINLABELEDIT || hdr->code == TVN_ENDLABELEDIT)
      text = reinterpret_cast<NMTVDISPINFO *>(lParam)->item.pszText;
    else
      return FALSE;
    // The text is copied into the record, so a test can read it after the notification has
    // returned. The refusal below applies to the two begin codes; an end code gets result 0 even
    // while refuse is set.
    edits.push_back(Edit{hdr->code, text != nullptr, text ? text : ""});
    *result = refuse && (hdr->code == LVN_BEGINLABELEDIT || hdr->code == TVN_BEGINLABELEDIT);
    // TRUE says the notification was handled, so that the value in result counts as the answer.
    return TRUE;
  }
};

// Draws a red square over the list's own picture.
class MarkedList : public CListCtrl {
public:
  // False leaves out the list's own drawing, which gives the painting test its counter-example.
  bool callDefault = true;
  // Default() has to come before the paint DC: the list draws its picture first and the square
  // then lands on top. In the other order the list's drawing could cover the square.
  void OnPaint() override
  {
    if (callDefault)
      Default();
    CPaintDC dc(this);
    dc.FillSolidRect(0, 0, 6, 6, RGB(255, 0, 0));
  }
};

class ListViewsTest : public ::testing::Test {
protected:
  // The template is registered before Create, which finds it by its id. Each test gets a fresh
  // host, so edits starts empty and refuse is off.
  void SetUp() override
  {
    NxAddDialogTemplates(kTemplatesListViews, 1);
    ASSERT_TRUE(host.Create(IDD_VIEWS));
  }
  // Appends at the current count, so the rows are 0 alpha, 1 beta and 2 gamma; the tests rely on
  // these indexes. The client area is at most 300 by 200 pixels, which bounds the points used for
  // hit tests.
  void MakeList(CListCtrl &list, DWORD style)
  {
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | style, CRect(5, 5, 305, 205), &host, IDC_VIEW));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    for (const char *t : {"alpha", "beta", "gamma"})
      list.InsertItem(list.GetItemCount(), t);
  }
  // A key typed into the label's edit.
  void SendKey(CWnd *control, int key)
  {
    // Edits left hidden by an earlier label are skipped. isHidden looks at the widget's own state,
    // whereas isVisible would also require its parents to be on screen, and the label tests do not
    // show the host themselves.
    QWidget *focus = nullptr;
    for (QLineEdit *w : control->m_hWnd->widget->findChildren<QLineEdit *>())
      if (!w->isHidden())
        focus = w;
    ASSERT_NE(focus, nullptr);
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so the event may live on the stack. The events
    // processed afterwards let queued work finish, so the caller can check host.edits at once.
    QApplication::sendEvent(focus, &press);
    QCoreApplication::processEvents();
  }
  Host host;
};

// Follows one row from its grid slot to a free position and back, then changes the view. grid2 is
// remembered at the start because both ways of arranging must return row 2 to exactly that point.
TEST_F(ListViewsTest, SmallIconViewPlacesRowsWhereToldAndHitTestsThem)
{
  CListCtrl list;
  MakeList(list, LVS_SMALLICON | LVS_NOSCROLL);
  CPoint grid0, grid2;
  ASSERT_TRUE(list.GetItemPosition(0, &grid0));
  ASSERT_TRUE(list.GetItemPosition(2, &grid2));
  EXPECT_NE(grid0, grid2);  // unplaced rows sit on distinct grid slots

  ASSERT_TRUE(list.SetItemPosition(2, POINT{10, 120}));
  CPoint at;
  ASSERT_TRUE(list.GetItemPosition(2, &at));
  EXPECT_EQ(at, CPoint(10, 120));
  CRect bounds, label;
  ASSERT_TRUE(list.GetItemRect(2, &bounds, LVIR_BOUNDS));
  ASSERT_TRUE(list.GetItemRect(2, &label, LVIR_LABEL));
  EXPECT_EQ(bounds.TopLeft(), CPoint(10, 120));  // the origin is at 0,0
  // With the 1 taken off, a label exactly as wide as its text also passes.
  EXPECT_GT(label.Width(), list.GetStringWidth("gamma") - 1);
  EXPECT_EQ(list.HitTest(CPoint(label.left + 2, label.top + 2)), 2);
  CRect first;
  // Row 0 was not placed by hand, so this checks that rows still on their grid slots are hit as
  // well as the moved one.
  list.GetItemRect(0, &first, LVIR_LABEL);
  EXPECT_EQ(list.HitTest(CPoint(first.left + 1, first.CenterPoint().y)), 0);
  // An empty spot inside the list: row 2 starts at 10,120 and the others sit on their slots, so no
  // row is reported.
  EXPECT_EQ(list.HitTest(CPoint(250, 180)), -1);

  // Arranging puts the row back on its slot; so does switching auto-arrange on.
  ASSERT_TRUE(list.Arrange(LVA_DEFAULT));
  list.GetItemPosition(2, &at);
  EXPECT_EQ(at, grid2);
  // The row is moved away again first; otherwise it would already be on its slot and the style
  // change would prove nothing.
  list.SetItemPosition(2, POINT{40, 150});
  list.ModifyStyle(0, LVS_AUTOARRANGE);
  list.GetItemPosition(2, &at);
  EXPECT_EQ(at, grid2);

  // Back in the report view rows follow each other under the header.
  list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
  CRect r0, r1;
  list.GetItemRect(0, &r0, LVIR_BOUNDS);
  list.GetItemRect(1, &r1, LVIR_BOUNDS);
  // Equal edges mean that rows touch with neither gap nor overlap.
  EXPECT_EQ(r1.top, r0.bottom);
  EXPECT_EQ(list.HitTest(CPoint(r1.left + 20, r1.top + 1)), 1);
}

// Goes through the ways an edit can end: by the test helper, by Escape, by Enter, and by a refusal
// before it starts. The record is cleared between them so that each size counts one edit's
// notifications.
TEST_F(ListViewsTest, ListLabelEditEndsWithTextOrNullAndMayBeRefused)
{
  CListCtrl list;
  MakeList(list, LVS_REPORT | LVS_EDITLABELS);
  ASSERT_TRUE(list.EditLabel(1));
  CString shown;
  ASSERT_TRUE(NxLabelEditText(&list, &shown));
  EXPECT_EQ(shown, CString("beta"));
  ASSERT_TRUE(NxEndLabelEdit(&list, "  new name "));
  ASSERT_EQ(host.edits.size(), 2u);
  EXPECT_EQ(host.edits[0].code, LVN_BEGINLABELEDIT);
  EXPECT_EQ(host.edits[0].text, "beta");
  EXPECT_EQ(host.edits[1].code, LVN_ENDLABELEDIT);
  EXPECT_TRUE(host.edits[1].hasText);
  EXPECT_EQ(host.edits[1].text, "  new name ");  // the list passes it on as typed
  // With a null target the call just asks whether a label is being edited, and here the edit is
  // over.
  EXPECT_FALSE(NxLabelEditText(&list, nullptr));

  // Escape typed into the edit cancels: the text is null.
  host.edits.clear();
  ASSERT_TRUE(list.EditLabel(0));
  SendKey(&list, Qt::Key_Escape);
  ASSERT_EQ(host.edits.size(), 2u);
  EXPECT_EQ(host.edits[1].code, LVN_ENDLABELEDIT);
  EXPECT_FALSE(host.edits[1].hasText);

  // Enter ends it with the text.
  host.edits.clear();
  ASSERT_TRUE(list.EditLabel(2));
  SendKey(&list, Qt::Key_Return);
  ASSERT_EQ(host.edits.size(), 2u);
  EXPECT_TRUE(host.edits[1].hasText);
  // An unchanged label still arrives as text; null is kept for cancelling.
  EXPECT_EQ(host.edits[1].text, "gamma");

  host.edits.clear();
  host.refuse = true;
  EXPECT_FALSE(list.EditLabel(0));
  EXPECT_FALSE(NxLabelEditText(&list, nullptr));
  // A refused edit leaves the begin notification alone: no edit opened, so no end follows.
  EXPECT_EQ(host.edits.size(), 1u);
  EXPECT_FALSE(list.EditLabel(7));
}

TEST_F(ListViewsTest, TreeLabelEditEndsWithTextOrNull)
{
  CTreeCtrl tree;
  ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_EDITLABELS, CRect(5, 5, 205, 205), &host, IDC_TREEV));
  HTREEITEM root = tree.InsertItem("root");
  HTREEITEM child = tree.InsertItem("child", root);
  ASSERT_TRUE(tree.EditLabel(child));  // shows the item first
  // The child sat under a collapsed root, so starting its edit had to expand the root.
  EXPECT_TRUE(tree.GetItemState(root, TVIS_EXPANDED) & TVIS_EXPANDED);
  ASSERT_TRUE(NxEndLabelEdit(&tree, "leaf"));
  ASSERT_EQ(host.edits.size(), 2u);
  EXPECT_EQ(host.edits[0].code, TVN_BEGINLABELEDIT);
  EXPECT_EQ(host.edits[1].code, TVN_ENDLABELEDIT);
  EXPECT_EQ(host.edits[1].text, "leaf");
  host.edits.clear();
  ASSERT_TRUE(tree.EditLabel(root));
  // Ending with null stands for cancelling, as Escape does in the list.
  ASSERT_TRUE(NxEndLabelEdit(&tree, nullptr));
  ASSERT_EQ(host.edits.size(), 2u);
  EXPECT_FALSE(host.edits[1].hasText);
  // Deleting the item ends its edit without a word.
  host.edits.clear();
  ASSERT_TRUE(tree.EditLabel(child));
  tree.DeleteItem(child);
  EXPECT_FALSE(NxLabelEditText(&tree, nullptr));
  // The one record is the begin; had the deletion ended the edit in the usual way, there would be
  // two.
  EXPECT_EQ(host.edits.size(), 1u);
}

TEST_F(ListViewsTest, HandlerPaintsOverTheListsOwnDrawing)
{
  // The second pass is the control: without Default() the highlight must be missing, which shows
  // that the first pass really saw the list's drawing.
  for (bool callDefault : {true, false}) {
    Host parent;
    ASSERT_TRUE(parent.Create(IDD_VIEWS));
    MarkedList list;
    list.callDefault = callDefault;
    // LVS_SHOWSELALWAYS keeps the selection drawn without focus, which the highlight check needs.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_SHOWSELALWAYS | LVS_NOCOLUMNHEADER, CRect(5, 5, 305, 205), &parent,
                            IDC_VIEW));
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 120);
    list.InsertItem(0, "alpha");
    list.SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    CRect label;
    list.GetItemRect(0, &label, LVIR_LABEL);
    // 2,2 lies inside the 6 by 6 square; the next sample is taken near the label's right end, well
    // clear of it.
    EXPECT_EQ(NxWindowPixel(&list, 2, 2), RGB(255, 0, 0));
    // The selected row's highlight is the list's own drawing.
    COLORREF row = NxWindowPixel(&list, label.right - 3, label.CenterPoint().y);
    if (callDefault)
      EXPECT_EQ(row, GetSysColor(COLOR_HIGHLIGHT));
    else
      EXPECT_NE(row, GetSysColor(COLOR_HIGHLIGHT));
  }
}

TEST_F(ListViewsTest, IconsMoveBetweenListsAndDraw)
{
  CDC screen;
  screen.CreateCompatibleDC(nullptr);
  CDC mem;
  mem.CreateCompatibleDC(nullptr);
  CBitmap bitmap;
  CClientDC client(&host);
  // 32 by 16 pixels hold two 16 by 16 images side by side, blue then green.
  ASSERT_TRUE(bitmap.CreateCompatibleBitmap(&client, 32, 16));
  CBitmap *old = mem.SelectObject(&bitmap);
  mem.FillSolidRect(0, 0, 16, 16, RGB(0, 0, 255));
  mem.FillSolidRect(16, 0, 16, 16, RGB(0, 255, 0));
  mem.FillSolidRect(4, 4, 2, 2, RGB(192, 192, 192));  // transparent
  // The bitmap leaves the DC before the image list reads it; in GDI a bitmap belongs to one DC at
  // a time.
  mem.SelectObject(old);
  CImageList small, large;
  ASSERT_TRUE(small.Create(16, 16, ILC_MASK | ILC_COLOR24, 0, 0));
  ASSERT_TRUE(large.Create(32, 32, ILC_MASK | ILC_COLOR24, 0, 0));
  // Add returns the index of the first new image. The strip gives two images, 0 and 1, so
  // extracting number 2 below yields null.
  ASSERT_EQ(small.Add(&bitmap, RGB(192, 192, 192)), 0);
  HICON blue = small.ExtractIcon(0), green = small.ExtractIcon(1);
  ASSERT_NE(blue, nullptr);
  EXPECT_EQ(small.ExtractIcon(2), nullptr);
  EXPECT_EQ(large.Add(blue), 0);
  int cx = 0, cy = 0;
  NxGetIconSize(blue, &cx, &cy);
  EXPECT_EQ(cx, 16);
  // 30,30 is outside a 16 by 16 picture, so blue here means the icon was enlarged.
  EXPECT_EQ(large.GetPixel(0, 30, 30), RGB(0, 0, 255));  // scaled to the list's size
  EXPECT_EQ(small.GetPixel(0, 4, 4), CLR_NONE);
  // Image 0 turns green, yet the blue icon taken from it earlier still draws blue below: an
  // extracted icon is independent of its list.
  EXPECT_EQ(small.Replace(0, green), 0);
  EXPECT_EQ(small.GetPixel(0, 10, 10), RGB(0, 255, 0));
  EXPECT_EQ(small.Replace(5, green), -1);

  CDC target;
  target.CreateCompatibleDC(nullptr);
  CBitmap canvas;
  ASSERT_TRUE(canvas.CreateCompatibleBitmap(&client, 40, 40));
  target.SelectObject(&canvas);
  target.FillSolidRect(0, 0, 40, 40, RGB(255, 255, 255));
  // The icon covers 10 to 25 both ways. 12,12 is its pixel 2,2, 14,14 its transparent pixel 4,4,
  // and 30,30 lies beyond it.
  ASSERT_TRUE(DrawIcon(&target, 10, 10, blue));
  EXPECT_EQ(target.GetPixel(12, 12), RGB(0, 0, 255));
  EXPECT_EQ(target.GetPixel(14, 14), RGB(255, 255, 255));  // the icon's transparent part
  EXPECT_EQ(target.GetPixel(30, 30), RGB(255, 255, 255));
  // Extracted icons belong to the caller, who has to destroy them.
  DestroyIcon(blue);
  DestroyIcon(green);
}

TEST_F(ListViewsTest, WindowFromPointFindsTheControlAndTheCursorFollowsClicks)
{
  CListCtrl list;
  MakeList(list, LVS_REPORT);
  // A look-up by point passes over hidden windows, so the host has to be shown first.
  host.ShowWindow(SW_SHOW);
  CRect r;
  list.GetWindowRect(&r);
  CPoint centre = r.CenterPoint();
  // The global function returns the window handle, the CWnd one the C++ object attached to it.
  EXPECT_EQ(WindowFromPoint(centre), list.m_hWnd);
  EXPECT_EQ(CWnd::WindowFromPoint(centre), &list);
  NxDialogDriver user(&host);
  user.ClickListItem(IDC_VIEW, 1);
  CRect row;
  list.GetItemRect(1, &row, LVIR_LABEL);
  CPoint cursor;
  ASSERT_TRUE(GetCursorPos(&cursor));
  // The cursor is in screen coordinates and the row's rectangle in the list's own, so one has to
  // be converted.
  list.ScreenToClient(&cursor);
  EXPECT_TRUE(row.PtInRect(cursor));
}

}  // namespace

// A list keeps the widths it measured: each must be what the font gives the
// text, also once the font changed and past the number it keeps.
TEST_F(ListViewsTest, StringWidthsAreTheFontsAcrossFontChangesAndManyTexts)
{
  CListCtrl list;
  MakeList(list, LVS_REPORT);
  QWidget *widget = list.m_hWnd->widget;
  // Reads the widget's font on each call, so the expected widths follow the font change below.
  auto fontWidth = [widget](const std::string &text) {
    return QFontMetrics(widget->font()).horizontalAdvance(QString::fromUtf8(text.c_str()));
  };
  const std::vector<std::string> texts = {"",          "W",          "Installed", "10.40.0.1", "12Mar2005 10:00:01",
                                          "iiii",      "WWWW",       "#12",       "$",         "gr\xc3\xbc\xc3\x9f"};
  // Counts wrong widths instead of stopping at the first, and leaves the list's kept widths as a
  // side effect, which the repeated calls rely on.
  auto mismatches = [&](const std::vector<std::string> &all) {
    int wrong = 0;
    for (const std::string &t : all)
      wrong += list.GetStringWidth(t.c_str()) != fontWidth(t);
    return wrong;
  };
  EXPECT_EQ(mismatches(texts), 0);  // measured
  EXPECT_EQ(mismatches(texts), 0);  // and found again
  EXPECT_EQ(list.GetStringWidth(nullptr), 0);
  EXPECT_LT(list.GetStringWidth("iiii"), list.GetStringWidth("WWWW"));

  int narrow = list.GetStringWidth("WWWW");
  QFont big = widget->font();
  // Tripling the measured height gives a clearly larger font, for example 15 to 45 pixels. max
  // keeps the size above zero, which setPixelSize requires.
  big.setPixelSize(std::max(1, QFontMetrics(big).height()) * 3);
  widget->setFont(big);
  // A width kept from the old font would equal narrow and fail here.
  EXPECT_GT(list.GetStringWidth("WWWW"), narrow);
  EXPECT_EQ(mismatches(texts), 0);

  // More distinct texts than the list keeps, then the first ones again.
  std::vector<std::string> many;
  // The multiplier spreads the numbers, 0, 7919, 15838 and so on, so the texts differ from one
  // another and vary in length.
  for (int i = 0; i < 10000; ++i)
    many.push_back("module " + std::to_string(i * 7919));
  EXPECT_EQ(mismatches(many), 0);
  EXPECT_EQ(mismatches(texts), 0);
  EXPECT_EQ(mismatches(many), 0);
}
