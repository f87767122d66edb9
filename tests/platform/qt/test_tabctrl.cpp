/*
 * Runs the tab control inside real frame windows and checks both of its sides: the calls a program
 * makes and the clicks a user makes. Program calls go through CTabCtrl, while clicks are sent as
 * Qt mouse events to the QTabBar found inside the control's widget. A click comes back to the
 * parent as notifications, which TabHost writes down in order and may refuse. The remaining tests
 * look at a handler that runs the normal handling first, the layout of the tab row and the cutting
 * of very long texts.
 */
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QTabBar>
#include <QApplication>

#include <string>
#include <vector>

#include "platform/qt/frame.h"
#include "platform/qt/tabctrl.h"
#include "platform/qt/wininternal.h"

namespace {

enum : UINT { IDC_TABS = 1400 };

// A parent that notes each selection message together with the selection at that moment. The old
// tab is still current during TCN_SELCHANGING and the new one during TCN_SELCHANGE, so the notes
// prove the order as well as the arrival.
class TabHost : public CFrameWnd {
public:
  CTabCtrl tabs;
  std::vector<std::string> notes;
  // Handed back as the result of TCN_SELCHANGING, where a nonzero value keeps the old tab and no
  // TCN_SELCHANGE follows.
  bool refuse = false;

protected:
  afx_msg void OnChanging(NMHDR *, LRESULT *result)
  {
    notes.push_back("changing from " + std::to_string(tabs.GetCurSel()));
    *result = refuse;
  }
  afx_msg void OnChange(NMHDR *, LRESULT *) { notes.push_back("change to " + std::to_string(tabs.GetCurSel())); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(TabHost, CFrameWnd)
  ON_NOTIFY(TCN_SELCHANGING, IDC_TABS, OnChanging)
  ON_NOTIFY(TCN_SELCHANGE, IDC_TABS, OnChange)
END_MESSAGE_MAP()

TEST(TabCtrl, TabsAreInsertedRenamedAndPickedWithNotifications)
{
  TabHost host;
  ASSERT_TRUE(host.Create(nullptr, "Tabs", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)));
  ASSERT_TRUE(host.tabs.Create(WS_CHILD | WS_VISIBLE | TCS_MULTILINE, CRect(0, 0, 400, 200), &host, IDC_TABS));
  EXPECT_EQ(host.tabs.GetCurSel(), -1);
  EXPECT_EQ(host.tabs.InsertItem(0, "Security Policy - Standard", 0), 0);
  EXPECT_EQ(host.tabs.InsertItem(5, "Bandwidth Policy - Standard", 2), 1) << "beyond the end: appended";
  // Pushes the Bandwidth tab from index 1 to 2, where it is read back below.
  EXPECT_EQ(host.tabs.InsertItem(1, "Address Translation - Standard", 1), 1);
  ASSERT_EQ(host.tabs.GetItemCount(), 3);
  // The first tab put into an empty control becomes the selected one, and the later inserts, all
  // behind it, leave it selected.
  EXPECT_EQ(host.tabs.GetCurSel(), 0);
  EXPECT_TRUE(host.notes.empty()) << "the program's own changes notify nothing";

  TCITEM item;
  char text[64];
  // The mask says which fields are asked for, and cchTextMax bounds what is written to the buffer.
  item.mask = TCIF_TEXT | TCIF_IMAGE;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(host.tabs.GetItem(2, &item));
  EXPECT_STREQ(text, "Bandwidth Policy - Standard");
  EXPECT_EQ(item.iImage, 2);
  TCITEM rename;
  // With only TCIF_TEXT set, iImage is ignored and the tab's image stays as it was.
  rename.mask = TCIF_TEXT;
  rename.pszText = const_cast<char *>("Bandwidth Policy - Night");
  ASSERT_TRUE(host.tabs.SetItem(2, &rename));
  ASSERT_TRUE(host.tabs.GetItem(2, &item));
  EXPECT_STREQ(text, "Bandwidth Policy - Night");
  EXPECT_EQ(item.iImage, 2) << "renaming keeps the image";

  // The display area lies below the tabs.
  CRect display(0, 0, 400, 200), tab;
  host.tabs.AdjustRect(FALSE, &display);
  ASSERT_TRUE(host.tabs.GetItemRect(0, &tab));
  EXPECT_GE(display.top, tab.bottom);
  CRect back = display;
  // TRUE goes the other way, from display area to window, so it must give back the rectangle that
  // FALSE began with.
  host.tabs.AdjustRect(TRUE, &back);
  EXPECT_EQ(back, CRect(0, 0, 400, 200));

  // A user's click on a tab.
  QTabBar *bar = host.tabs.m_hWnd->widget->findChild<QTabBar *>();
  ASSERT_NE(bar, nullptr);
  // A whole click: the press carries the left button as held, the release does not. The rectangle
  // is asked for on each click, since a tab's place can change with the selection.
  auto click = [&](int index) {
    QRect r = bar->tabRect(index);
    QMouseEvent press(QEvent::MouseButtonPress, r.center(), bar->mapToGlobal(r.center()), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, r.center(), bar->mapToGlobal(r.center()), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(bar, &release);
  };
  click(2);
  EXPECT_EQ(host.tabs.GetCurSel(), 2);
  EXPECT_EQ(host.notes, (std::vector<std::string>{"changing from 0", "change to 2"}));
  host.refuse = true;
  host.notes.clear();
  click(1);
  EXPECT_EQ(host.tabs.GetCurSel(), 2) << "the parent kept the old tab";
  EXPECT_EQ(host.notes, (std::vector<std::string>{"changing from 2"}));

  EXPECT_EQ(host.tabs.SetCurSel(7), -1);
  // SetCurSel returns the selection it replaces, here 2. The call before it was out of range,
  // returned -1 and left the selection alone.
  EXPECT_EQ(host.tabs.SetCurSel(0), 2);
  ASSERT_TRUE(host.tabs.DeleteItem(0));
  EXPECT_EQ(host.tabs.GetCurSel(), -1) << "no tab is selected after the selected one goes";
  // Two tabs are left after the deletion, so index 2 is now past the end.
  EXPECT_FALSE(host.tabs.DeleteItem(2));
  ASSERT_TRUE(host.tabs.DeleteAllItems());
  EXPECT_EQ(host.tabs.GetItemCount(), 0);
  host.DestroyWindow();
}

// The tabbed view's tab control: the normal handling first, then a look at the selection.
class ActivatingTabs : public CTabCtrl {
public:
  // The selection found after each press; exactly one entry is expected for one press.
  std::vector<int> seen;
  void OnLButtonDown(UINT flags, CPoint point) override
  {
    // The base call has to come first: read before it, the selection would still be the old tab, 0
    // instead of 1 in the test below.
    CTabCtrl::OnLButtonDown(flags, point);  // Default(): the tab is picked now
    seen.push_back(GetCurSel());
  }
};

TEST(TabCtrl, AHandlerSeesTheEffectOfTheNormalHandlingItAskedFor)
{
  CFrameWnd host;
  ASSERT_TRUE(host.Create(nullptr, "Tabs", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)));
  ActivatingTabs tabs;
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &host, IDC_TABS));
  tabs.InsertItem(0, "One");
  tabs.InsertItem(1, "Two");
  QTabBar *bar = tabs.m_hWnd->widget->findChild<QTabBar *>();
  ASSERT_NE(bar, nullptr);
  QRect r = bar->tabRect(1);
  QMouseEvent press(QEvent::MouseButtonPress, r.center(), bar->mapToGlobal(r.center()), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  // No release is sent, so the tab must be picked by the press alone.
  QApplication::sendEvent(bar, &press);
  EXPECT_EQ(tabs.seen, std::vector<int>{1});
  EXPECT_EQ(tabs.GetCurSel(), 1);
  // Closes the windows while both objects are alive. The tabs are declared after the host and
  // would otherwise be destroyed before it.
  host.DestroyWindow();
}

TEST(TabCtrl, TheTabRowShowsItsTabsFromTheFirstOneOn)
{
  CFrameWnd host;
  ASSERT_TRUE(host.Create(nullptr, "Tabs", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)));
  CTabCtrl tabs;
  // Made empty, as the editor makes the strip under its tool bar, and filled afterwards.
  ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 30), &host, IDC_TABS));
  tabs.InsertItem(0, "Security");
  tabs.InsertItem(1, "R&&D && Sales");
  QTabBar *bar = tabs.m_hWnd->widget->findChild<QTabBar *>();
  ASSERT_NE(bar, nullptr);
  // No event loop runs and nothing resizes the control between the inserts and this check, so
  // inserting alone must give the row its height.
  EXPECT_GE(bar->height(), bar->sizeHint().height()) << "the row is as high as its tabs without a resize";
  EXPECT_TRUE(bar->rect().contains(bar->tabRect(1))) << "every tab lies in the row";
  EXPECT_EQ(bar->tabText(1), "R&&D && Sales") << "Qt shows \"&&\" as one '&'";
  host.DestroyWindow();
}

}  // namespace

namespace {

// A tab given a text megabytes long (a name read from a damaged file) shows
// its start and keeps a bounded copy: the bar stays quick to lay out.
TEST(TabCtrl, AHugeTextIsShownByItsStart)
{
  TabHost host;
  ASSERT_TRUE(host.Create(nullptr, "Tabs", WS_OVERLAPPEDWINDOW, CRect(0, 0, 500, 300)));
  ASSERT_TRUE(host.tabs.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 200), &host, IDC_TABS));
  // 18 characters of name and 1,048,576 of filler, far beyond the limits checked below.
  const std::string huge = "Security Policy - " + std::string(1u << 20, 'x');
  EXPECT_EQ(host.tabs.InsertItem(0, huge.c_str()), 0);
  EXPECT_EQ(host.tabs.InsertItem(1, "Standard"), 1);
  auto *bar = host.tabs.m_hWnd->widget->findChild<QTabBar *>();
  ASSERT_NE(bar, nullptr);
  QString shown = bar->tabText(0);
  // The limit covers the closing dots too. The tool tip may be longer than the label but is
  // bounded as well, at 1024.
  EXPECT_LE(shown.size(), 300);
  EXPECT_TRUE(shown.startsWith("Security Policy - xxx"));
  EXPECT_TRUE(shown.endsWith("..."));
  EXPECT_LE(bar->tabToolTip(0).size(), 1024);
  EXPECT_EQ(bar->tabText(1), "Standard");
  // Renamed to another huge text, the same holds.
  TCITEM rename;
  rename.mask = TCIF_TEXT;
  std::string other = std::string(1u << 20, 'y');
  // The text is only pointed to, so the string has to live until SetItem returns.
  rename.pszText = other.data();
  ASSERT_TRUE(host.tabs.SetItem(0, &rename));
  EXPECT_LE(bar->tabText(0).size(), 300);
  EXPECT_TRUE(bar->tabText(0).startsWith("yyy"));
  char text[64] = {};
  TCITEM item;
  item.mask = TCIF_TEXT;
  item.pszText = text;
  item.cchTextMax = sizeof text;
  ASSERT_TRUE(host.tabs.GetItem(0, &item));
  // Of the 64 bytes in the buffer the last goes to the terminating zero, so 63 characters arrive.
  // The copy the control keeps must be at least that long.
  EXPECT_EQ(std::string(text), std::string(63, 'y'));
  host.DestroyWindow();
}

}  // namespace
