/*
 * Checks menus from their row tables to the Qt menus a user picks from. The fixture registers
 * three resources before each test and clears them afterwards; most tests load the valid one and
 * work on its sub-menus. From there the tests change items, let a menu measure and draw its own,
 * and send picks to a frame window. Pop-ups are answered by a script queued beforehand, while the
 * menu bar is driven through Qt's own signals and actions. Frames grey items without a handler
 * before a menu opens, so the message maps here decide what can be picked.
 */
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QWidgetAction>

#include "platform/qt/frame.h"
#include "platform/qt/menu.h"
#include "platform/qt/cdcinternal.h"
#include "platform/qt/menuinternal.h"
#include "platform/qt/wininternal.h"
#include "platform/test/framedriver.h"

namespace {

// The commands run on from ID_A, 600 to 604, and the range handler in Owner depends on ID_A and
// ID_B being neighbours. ID_C + 100, or 702, serves as an id that no row uses.
enum : UINT { IDR_TEST_MENU = 501, IDR_BROKEN = 502, IDR_DEEP = 503, ID_A = 600, ID_B, ID_C, ID_D, ID_E };

// A flat table of a nested menu: an MF_POPUP row opens a level and NX_MENU_END closes the latest
// one, so the two must balance. The indentation is for the reader alone. These rows give two
// top-level sub-menus, One with four items and Two with one.
const NxMenuRow kMenu[] = {
    {MF_POPUP, 0, "&One"},
      {0, ID_A, "&A"},
      {MF_SEPARATOR, 0, nullptr},
      {MF_CHECKED, ID_B, "&B"},
      {MF_POPUP, 0, "&More"},
        {MF_GRAYED, ID_C, "&C"},
      {NX_MENU_END, 0, nullptr},
    {NX_MENU_END, 0, nullptr},
    {MF_POPUP, 0, "&Two"},
      {0, ID_D, "&D"},
    {NX_MENU_END, 0, nullptr},
};
// A sub-menu that never ends.
const NxMenuRow kBroken[] = {{MF_POPUP, 0, "&One"}, {0, ID_A, "&A"}};

// Gives a menu's shape as one list to compare: a separator shows as 0 and a sub-menu as UINT(-1).
std::vector<UINT> Ids(CMenu *menu)
{
  std::vector<UINT> ids;
  for (int i = 0; i < menu->GetMenuItemCount(); ++i)
    ids.push_back(menu->GetMenuItemID(i));
  return ids;
}

class MenuTest : public ::testing::Test {
protected:
  // The tables are static because the registered resources point into them. deep is filled once
  // and then left alone, since growing it later could move its rows away from under the pointer in
  // menus.
  void SetUp() override
  {
    static std::vector<NxMenuRow> deep;
    if (deep.empty()) {
      // 40 openings and 40 ends balance, so the depth alone is left as a reason to refuse this
      // menu.
      for (int i = 0; i < 40; ++i)
        deep.push_back({MF_POPUP, 0, "deeper"});
      for (int i = 0; i < 40; ++i)
        deep.push_back({NX_MENU_END, 0, nullptr});
    }
    static const NxMenuResource menus[] = {
        {IDR_TEST_MENU, kMenu, int(sizeof kMenu / sizeof kMenu[0])},
        {IDR_BROKEN, kBroken, 2},
        {IDR_DEEP, deep.data(), int(deep.size())},
    };
    NxAddMenuResources(menus, 3);
  }
  // Takes the resources out again, so that each SetUp registers them once and a later test does
  // not find them.
  void TearDown() override { NxClearMenuResources(); }
};

TEST_F(MenuTest, ResourcesLoadAsTheirRowsSay)
{
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_TEST_MENU));
  ASSERT_EQ(menu.GetMenuItemCount(), 2);
  EXPECT_EQ(menu.GetMenuItemID(0), UINT(-1)) << "a sub-menu";
  CMenu *one = menu.GetSubMenu(0);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(Ids(one), (std::vector<UINT>{ID_A, 0, ID_B, UINT(-1)}));
  EXPECT_EQ(one->GetMenuState(ID_B, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
  EXPECT_EQ(one->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  // ID_C sits in More, two levels below the menu that is asked.
  EXPECT_EQ(menu.GetMenuState(ID_C, MF_BYCOMMAND) & MF_GRAYED, MF_GRAYED) << "by command reaches sub-menus";
  CString text;
  menu.GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_EQ(text, "&Two");
  // An index past the two items gives null, as does a command item in the next check.
  EXPECT_EQ(menu.GetSubMenu(5), nullptr);
  EXPECT_EQ(menu.GetSubMenu(1)->GetSubMenu(0), nullptr) << "a command item has no sub-menu";

  CMenu broken, deep, missing;
  EXPECT_FALSE(broken.LoadMenu(IDR_BROKEN)) << "a sub-menu without its end";
  EXPECT_FALSE(deep.LoadMenu(IDR_DEEP)) << "nesting beyond any menu a person could use";
  EXPECT_FALSE(missing.LoadMenu(4711));
  // A failed load leaves the object without a menu, not with the part read before the error.
  EXPECT_EQ(broken.GetSafeHmenu(), nullptr);
}

TEST_F(MenuTest, ItemsAreInsertedChangedAndRemoved)
{
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_TEST_MENU));
  CMenu *one = menu.GetSubMenu(0);
  // The steps share one menu and run in order, so each list of ids is the result of all the calls
  // so far. Moving or removing a step changes what the later ones must expect.
  struct Step {
    const char *what;
    std::function<BOOL()> call;
    std::vector<UINT> ids;  // of sub-menu One afterwards
  } steps[] = {
      {"append", [&] { return one->AppendMenu(MF_STRING, ID_E, "&E"); }, {ID_A, 0, ID_B, UINT(-1), ID_E}},
      {"insert before a command", [&] { return one->InsertMenu(ID_B, MF_BYCOMMAND, ID_D, "&D"); },
       {ID_A, 0, ID_D, ID_B, UINT(-1), ID_E}},
      {"insert by position", [&] { return one->InsertMenu(0, MF_BYPOSITION | MF_SEPARATOR); },
       {0, ID_A, 0, ID_D, ID_B, UINT(-1), ID_E}},
      {"modify", [&] { return one->ModifyMenu(ID_D, MF_BYCOMMAND, ID_C + 100, "&Renamed"); },
       {0, ID_A, 0, ID_C + 100, ID_B, UINT(-1), ID_E}},
      {"delete by command", [&] { return one->DeleteMenu(ID_A, MF_BYCOMMAND); },
       {0, 0, ID_C + 100, ID_B, UINT(-1), ID_E}},
      {"delete a sub-menu", [&] { return one->DeleteMenu(4, MF_BYPOSITION); }, {0, 0, ID_C + 100, ID_B, ID_E}},
      {"delete a missing one", [&] { return !one->DeleteMenu(ID_A, MF_BYCOMMAND); }, {0, 0, ID_C + 100, ID_B, ID_E}},
  };
  for (auto &s : steps) {
    EXPECT_TRUE(s.call()) << s.what;
    EXPECT_EQ(Ids(one), s.ids) << s.what;
  }
  // These calls return the state before the change: enabled first, then the grey just set. ID_B
  // came checked from its row, so unchecking it returns MF_CHECKED. An unknown id returns -1.
  EXPECT_EQ(one->EnableMenuItem(ID_B, MF_GRAYED), MF_ENABLED);
  EXPECT_EQ(one->EnableMenuItem(ID_B, MF_ENABLED), MF_GRAYED);
  EXPECT_EQ(one->CheckMenuItem(ID_B, MF_UNCHECKED), MF_CHECKED);
  EXPECT_EQ(one->EnableMenuItem(4711, MF_GRAYED), UINT(-1));
  // Checks ID_E with a radio mark and leaves the rest of the range unchecked.
  EXPECT_TRUE(one->CheckMenuRadioItem(ID_B, ID_E, ID_E, MF_BYCOMMAND));
  EXPECT_EQ(one->GetMenuState(ID_E, MF_BYCOMMAND) & (MF_CHECKED | MF_RADIOCHECK), MF_CHECKED | MF_RADIOCHECK);
  EXPECT_EQ(one->GetMenuState(ID_B, MF_BYCOMMAND) & MF_CHECKED, 0u);

  // A sub-menu made by the program and handed over, then taken back out.
  CMenu popup;
  ASSERT_TRUE(popup.CreatePopupMenu());
  popup.AppendMenu(MF_STRING, ID_A, "&Again");
  // Detach gives up the handle, so popup's destructor will not destroy a menu that now belongs to
  // another.
  HMENU handle = popup.Detach();
  ASSERT_TRUE(menu.AppendMenu(MF_POPUP, UINT_PTR(handle), "&Three"));
  EXPECT_FALSE(menu.AppendMenu(MF_POPUP, UINT_PTR(handle), "&Twice")) << "a sub-menu has one place";
  EXPECT_EQ(menu.GetSubMenu(2)->GetMenuItemID(0), UINT(ID_A));
  // RemoveMenu takes the item out but keeps its sub-menu alive, unlike DeleteMenu; the handle
  // stays valid and back takes it over.
  ASSERT_TRUE(menu.RemoveMenu(2, MF_BYPOSITION));
  CMenu back;
  ASSERT_TRUE(back.Attach(handle)) << "a removed sub-menu lives on";
  EXPECT_EQ(back.GetMenuItemCount(), 1);
}

// A menu whose items are colour swatches it measures and draws itself.
class SwatchMenu : public CMenu {
public:
  int measured = 0, drawn = 0;
  void MeasureItem(LPMEASUREITEMSTRUCT mis) override
  {
    ++measured;
    // Two different widths let the test see that the narrow item, 40, is drawn as wide as the wide
    // one, 64, requires.
    mis->itemWidth = mis->itemID == ID_A ? 40 : 64;
    mis->itemHeight = 12;
  }
  void DrawItem(LPDRAWITEMSTRUCT dis) override
  {
    ++drawn;
    CDC *dc = CDC::FromHandle(dis->hDC);
    // The item data is the colour itself, passed as the third argument of AppendMenu where a text
    // item has its string.
    dc->FillSolidRect(&dis->rcItem, COLORREF(dis->itemData));
  }
};

TEST_F(MenuTest, OwnerDrawnItemsAreMeasuredAndDrawnByTheirMenu)
{
  NxEnsureGuiApp();
  SwatchMenu menu;
  ASSERT_TRUE(menu.CreatePopupMenu());
  ASSERT_TRUE(menu.AppendMenu(MF_OWNERDRAW, ID_A, reinterpret_cast<const char *>(uintptr_t(RGB(200, 0, 0)))));
  ASSERT_TRUE(menu.AppendMenu(MF_OWNERDRAW | MF_GRAYED, ID_B, reinterpret_cast<const char *>(uintptr_t(RGB(0, 0, 200)))));
  EXPECT_EQ(NxMenuItems(menu.m_hMenu)[1].data, uintptr_t(RGB(0, 0, 200))) << "the item data is kept";
  QMenu shown;
  UINT picked = 0;
  // Filling the Qt menu measures and draws the items straight away, without showing it: both
  // counts are 2 right after this call. The callback receives the id of a triggered item.
  NxFillQMenu(&shown, menu.m_hMenu, nullptr, [&](UINT id) { picked = id; });
  ASSERT_EQ(shown.actions().size(), 2);
  EXPECT_EQ(menu.measured, 2);
  EXPECT_EQ(menu.drawn, 2);
  auto *first = qobject_cast<QWidgetAction *>(shown.actions()[0]);
  ASSERT_NE(first, nullptr);
  auto *label = qobject_cast<QLabel *>(first->defaultWidget());
  ASSERT_NE(label, nullptr);
  QImage picture = label->pixmap().toImage();
  // Every item is drawn across the menu's width: the widest item's and room for a check mark.
  EXPECT_GT(picture.width(), 64);
  EXPECT_EQ(picture.height(), 12);
  // Column 62 is beyond the 40 pixels this item asked for, so red there shows it was drawn to the
  // menu's width.
  EXPECT_EQ(picture.pixelColor(62, 6), QColor(200, 0, 0)) << "the narrow item's picture spans the menu";
  auto *second = qobject_cast<QWidgetAction *>(shown.actions()[1]);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(qobject_cast<QLabel *>(second->defaultWidget())->pixmap().width(), picture.width());
  EXPECT_FALSE(shown.actions()[1]->isEnabled()) << "a grayed item cannot be picked";
  shown.actions()[0]->trigger();
  EXPECT_EQ(picked, UINT(ID_A));
}

// A frame owner runs the update handlers before its pop-up opens: its
// commands need handlers for their items to be offered.
class Owner : public CFrameWnd {
public:
  std::vector<UINT> commands;

protected:
  // Records the ids in order, so the test can tell a command sent from a pick that was returned or
  // dismissed.
  afx_msg void OnAny(UINT id) { commands.push_back(id); }
  DECLARE_MESSAGE_MAP()
};

// The range covers ID_A and ID_B but not ID_D, which is why the item in Two is greyed for this
// owner.
BEGIN_MESSAGE_MAP(Owner, CFrameWnd)
  ON_COMMAND_RANGE(ID_A, ID_B, OnAny)
END_MESSAGE_MAP()

TEST_F(MenuTest, PopupMenusDeliverThePickToTheirOwnerOrReturnIt)
{
  Owner owner;
  ASSERT_TRUE(owner.Create(nullptr, "Owner", WS_OVERLAPPEDWINDOW));
  CMenu menu;
  ASSERT_TRUE(menu.LoadMenu(IDR_TEST_MENU));
  CMenu *one = menu.GetSubMenu(0);
  NxPopupMenuScript popups;
  // The answers are queued and used one for each TrackPopupMenu call. Pick(0) dismisses the menu,
  // and its callback sees the items as they would be shown: A, the separator, B and More.
  popups.Pick(ID_B).Pick(ID_A).Pick(0, [](const std::vector<NxMenuItemInfo> &items) {
    ASSERT_EQ(items.size(), 4u);
    EXPECT_FALSE(items[0].flags & MF_GRAYED);
    EXPECT_TRUE(items[3].flags & MF_POPUP);
  });
  EXPECT_TRUE(one->TrackPopupMenu(TPM_RIGHTBUTTON, 10, 20, &owner));
  EXPECT_EQ(owner.commands, std::vector<UINT>{ID_B}) << "sent before TrackPopupMenu returns";
  EXPECT_EQ(one->TrackPopupMenu(TPM_RETURNCMD, 10, 20, &owner), BOOL(ID_A));
  EXPECT_EQ(owner.commands.size(), 1u) << "with TPM_RETURNCMD the pick is returned instead";
  // Without TPM_RETURNCMD the result says that the menu was shown, so it is true even though
  // nothing was picked.
  EXPECT_TRUE(one->TrackPopupMenu(0, 30, 40, &owner));
  EXPECT_EQ(owner.commands.size(), 1u) << "dismissed";
  EXPECT_EQ(popups.Points().back(), CPoint(30, 40));
  // Items nobody handles are greyed before the menu opens, and cannot be picked.
  CMenu *two = menu.GetSubMenu(1);
  popups.Pick(ID_D);
  // The script reports a pick of a disabled item as a test failure; this macro expects that
  // failure, with "disabled" in its message, and turns it into a pass.
  EXPECT_NONFATAL_FAILURE(two->TrackPopupMenu(TPM_RIGHTBUTTON, 0, 0, &owner), "disabled");
  EXPECT_EQ(owner.commands.size(), 1u);
  owner.DestroyWindow();
}

// A frame whose menu bar opens with its update handlers run.
class BarFrame : public CFrameWnd {
public:
  // Read by the update handler on each opening, so the test can change the item's state between
  // two openings.
  bool dEnabled = false;

protected:
  // Empty on purpose: having a handler is enough to keep the item enabled.
  afx_msg void OnA() {}
  afx_msg void OnD() {}
  afx_msg void OnUpdateD(CCmdUI *ui) { ui->Enable(dEnabled); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(BarFrame, CFrameWnd)
  ON_COMMAND(ID_A, OnA)
  ON_COMMAND(ID_D, OnD)
  ON_UPDATE_COMMAND_UI(ID_D, OnUpdateD)
END_MESSAGE_MAP()

TEST_F(MenuTest, TheMenuBarRunsUpdateHandlersWhenASubMenuOpens)
{
  BarFrame frame;
  ASSERT_TRUE(frame.Create(nullptr, "Bar", WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault, nullptr,
                           MAKEINTRESOURCE(IDR_TEST_MENU)));
  auto *bar = frame.m_hWnd->widget->findChild<QMenuBar *>();
  ASSERT_NE(bar, nullptr);
  ASSERT_EQ(bar->actions().size(), 2);
  EXPECT_EQ(bar->actions()[1]->text(), "&Two");
  QMenu *two = bar->actions()[1]->menu();
  ASSERT_NE(two, nullptr);
  // Emitting the signal runs the update handlers as an opening would, without a menu on screen.
  emit two->aboutToShow();
  ASSERT_EQ(two->actions().size(), 1);
  EXPECT_FALSE(two->actions()[0]->isEnabled());
  frame.dEnabled = true;
  // A second opening asks the handlers again, so the item follows dEnabled instead of keeping its
  // first state.
  emit two->aboutToShow();
  EXPECT_TRUE(two->actions()[0]->isEnabled());
  QMenu *one = bar->actions()[0]->menu();
  emit one->aboutToShow();
  // A, separator, B (no handler anywhere: disabled), More.
  ASSERT_EQ(one->actions().size(), 4);
  EXPECT_TRUE(one->actions()[0]->isEnabled());
  EXPECT_FALSE(one->actions()[2]->isEnabled());
  // The check mark from the resource survives the greying.
  EXPECT_TRUE(one->actions()[2]->isChecked());
  // A pick from the bar is posted to the frame.
  two->actions()[0]->trigger();
  // The pick waits in the queue as a posted message and has not run yet.
  EXPECT_TRUE(NxHasMessage(NX_MSG_COMMAND));
  frame.DestroyWindow();
  // Drops the command still waiting for the destroyed frame, so that it does not reach the next
  // test.
  NxResetQueue();
}

}  // namespace
