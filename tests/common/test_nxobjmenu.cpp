// The object pop-up menu: command ids and their objects, grayed inactive
// values that cannot be picked, uniform and per-item sizes measured on the
// owner's DC, items drawn by their objects, and an empty menu.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxobjmenu.h"
#include "familiesfixture.h"
#include "platform/qt/frame.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"

namespace {

// An object of a given extent that remembers how it was asked to draw.
class ProbeObj : public CNxObject {
public:
  explicit ProbeObj(const char *name, int cx, int cy) : m_size(cx, cy) {
    AttachSet(nxset_from_string((std::string("(") + name + ")").c_str()));
  }
  CSize CalcExtent(CDC *dc, DWORD flags) override {
    measuredOn.push_back(dc ? dc->GetSafeHdc() : nullptr);
    EXPECT_EQ(flags, 0u);
    return m_size;
  }
  void Draw(CDC *dc, const RECT *rect, DWORD flags, int) override {
    drawFlags.push_back(flags);
    drawnIn = *rect;
    dc->TextOut(rect->left, rect->top, m_set->Name().Text());
  }
  CSize m_size;
  std::vector<HDC> measuredOn;
  std::vector<DWORD> drawFlags;
  CRect drawnIn;
};

// A child window of a frame, as a rule view is, that records the commands it
// receives.
class OwnerWnd : public CWnd {
public:
  OwnerWnd() {
    EXPECT_TRUE(frame.Create(nullptr, "Rules", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(10, 20, 410, 320)));
    EXPECT_TRUE(Create(nullptr, "", WS_CHILD | WS_VISIBLE, CRect(0, 0, 400, 300), &frame, 1));
  }
  ~OwnerWnd() override { DestroyWindow(); }  // before its frame goes
  BOOL OnCommand(WPARAM wParam, LPARAM) override {
    commands.push_back(LOWORD(wParam));
    return TRUE;
  }
  CFrameWnd frame;
  std::vector<UINT> commands;
};

// Answers a pop-up menu with a fixed id, as a careless hand would, even a grayed one.
class ForcedPick : public NxPopupMenuHook {
public:
  explicit ForcedPick(UINT id) : m_id(id), m_prev(NxGetPopupMenuHook()) { NxSetPopupMenuHook(this); }
  ~ForcedPick() override { NxSetPopupMenuHook(m_prev); }
  UINT TrackPopup(CMenu *, UINT flags, int, int, CWnd *) override {
    flags_ = flags;
    return m_id;
  }
  UINT flags_ = 0;

private:
  UINT m_id;
  NxPopupMenuHook *m_prev;
};

MEASUREITEMSTRUCT MeasureOf(CNxObjMenu &menu, const NxMenuItemInfo &item) {
  MEASUREITEMSTRUCT mis{ODT_MENU, 0, item.id, 0, 0, item.data};
  menu.MeasureItem(&mis);
  return mis;
}

}  // namespace

TEST(ObjMenuTest, IdsMapToTheirObjectsFromTheFirstId) {
  ProbeObj a("a", 10, 10), b("b", 10, 10), c("c", 10, 10), d("d", 10, 10);
  CObList list;
  list.AddTail(&a);
  list.AddTail(&b);
  list.AddTail(&c);
  CNxObjMenu menu(10000, &list, TRUE);
  EXPECT_EQ(menu.GetNextId(), 10003);
  EXPECT_EQ(menu.AddObject(&d), 10003);
  EXPECT_EQ(menu.GetNextId(), 10004);

  CNxObject *expected[] = {&a, &b, &c, &d};
  std::vector<NxMenuItemInfo> items = NxMenuItems(menu.GetSafeHmenu());
  ASSERT_EQ(items.size(), 4u);
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(items[i].id, UINT(10000 + i));
    EXPECT_EQ(items[i].flags & (MF_OWNERDRAW | MF_GRAYED), UINT(MF_OWNERDRAW)) << i;
    EXPECT_EQ(items[i].data, uintptr_t(expected[i])) << i;
    EXPECT_EQ(menu.GetObject(10000 + i), expected[i]) << i;
  }
  // Just outside on either side.
  EXPECT_EQ(menu.GetObject(9999), nullptr);
  EXPECT_EQ(menu.GetObject(menu.GetNextId()), nullptr);
  EXPECT_EQ(menu.GetObject(-1), nullptr);
}

TEST(ObjMenuTest, OnlyAnExactTrueMakesAnInactiveItemThatCannotBePicked) {
  struct Case {
    const char *set;
    bool grayed;
  } cases[] = {
      {"(short :menu_inactive (true))", true},
      {"(long :menu_inactive (True))", false},
      {"(mail :menu_inactive (false))", false},
      {"(alert :menu_inactive (1))", false},
      {"(account)", false},
  };
  std::vector<std::unique_ptr<CNxObject>> objects;
  CNxObjMenu menu(200, nullptr, FALSE);
  for (const Case &c : cases) {
    objects.push_back(std::make_unique<CNxObject>());
    objects.back()->AttachSet(nxset_from_string(c.set));
    menu.AddObject(objects.back().get());
  }
  for (size_t i = 0; i < std::size(cases); ++i)
    EXPECT_EQ((menu.GetMenuState(UINT(200 + i), MF_BYCOMMAND) & MF_GRAYED) != 0, cases[i].grayed) << cases[i].set;

  OwnerWnd owner;
  {
    // Picked by force, the grayed item never reaches the owner.
    ForcedPick pick(200);
    EXPECT_TRUE(menu.Track(&owner, 50, 60));
    EXPECT_EQ(pick.flags_ & TPM_RIGHTBUTTON, UINT(TPM_RIGHTBUTTON));
  }
  EXPECT_TRUE(owner.commands.empty());
  {
    NxPopupMenuScript script;
    script.Pick(201, [](const std::vector<NxMenuItemInfo> &items) {
      ASSERT_EQ(items.size(), 5u);
      EXPECT_TRUE(items[0].flags & MF_GRAYED);
    });
    EXPECT_TRUE(menu.Track(&owner, 50, 60));
    ASSERT_EQ(script.Points().size(), 1u);
    EXPECT_EQ(script.Points()[0], CPoint(50, 60));
  }
  ASSERT_EQ(owner.commands.size(), 1u);
  EXPECT_EQ(menu.GetObject(int(owner.commands[0])), objects[1].get());
}

TEST(ObjMenuTest, UniformItemsTakeTheLargestWidthAndHeightOfAll) {
  // The widest and the tallest are different objects.
  ProbeObj wide("wide", 120, 16), tall("tall", 40, 32), small("small", 20, 10);
  CObList list;
  list.AddTail(&wide);
  list.AddTail(&tall);
  list.AddTail(&small);
  OwnerWnd owner;
  CNxObjMenu uniform(10000, &list, TRUE);
  uniform.MeasureAll(&owner);
  // Measured on a DC of the owner's, not on nothing.
  for (ProbeObj *o : {&wide, &tall, &small}) {
    ASSERT_EQ(o->measuredOn.size(), 1u);
    EXPECT_NE(o->measuredOn[0], nullptr);
  }
  for (const NxMenuItemInfo &item : NxMenuItems(uniform.GetSafeHmenu())) {
    MEASUREITEMSTRUCT mis = MeasureOf(uniform, item);
    EXPECT_EQ(mis.itemWidth, 120u);
    EXPECT_EQ(mis.itemHeight, 32u + 6u);
  }

  CNxObjMenu each(300, &list, FALSE);
  each.MeasureAll(&owner);
  EXPECT_EQ(small.measuredOn.size(), 1u);  // nothing measured up front
  std::vector<NxMenuItemInfo> items = NxMenuItems(each.GetSafeHmenu());
  ASSERT_EQ(items.size(), 3u);
  struct Want {
    UINT w, h;
  } want[] = {{120, 22}, {40, 38}, {20, 16}};
  for (int i = 0; i < 3; ++i) {
    MEASUREITEMSTRUCT mis = MeasureOf(each, items[i]);
    EXPECT_EQ(mis.itemWidth, want[i].w) << i;
    EXPECT_EQ(mis.itemHeight, want[i].h) << i;
  }
}

TEST(ObjMenuTest, ItemsAreDrawnByTheirObjectsWithTheItemFlags) {
  ProbeObj probe("probe", 50, 14);
  CNxObjMenu menu(10, nullptr, TRUE);
  menu.AddObject(&probe);
  struct Case {
    UINT state;
    DWORD flags;
  } cases[] = {
      {0, 0x40003024},
      {ODS_SELECTED, 0x40003074},
      {ODS_DISABLED | ODS_GRAYED, 0xC0003024},
      {ODS_SELECTED | ODS_DISABLED, 0xC0003074},
  };
  for (const Case &c : cases) {
    CRecordingDC dc(200, 30);
    DRAWITEMSTRUCT dis{ODT_MENU, 0, 10, ODA_DRAWENTIRE, c.state, nullptr, dc.GetSafeHdc(), RECT{2, 3, 150, 25},
                       uintptr_t(&probe)};
    menu.DrawItem(&dis);
    ASSERT_FALSE(probe.drawFlags.empty());
    EXPECT_EQ(probe.drawFlags.back(), c.flags) << c.state;
    EXPECT_EQ(probe.drawnIn, CRect(2, 3, 150, 25));
    // The drawing went onto the item's DC, which is still usable afterwards.
    ASSERT_EQ(dc.Texts().size(), 1u);
    EXPECT_EQ(dc.Texts()[0].text, "probe");
    dc.TextOut(0, 0, "after");
    EXPECT_EQ(dc.Texts().size(), 2u);
  }
  EXPECT_EQ(probe.drawFlags.size(), std::size(cases));
}

TEST(ObjMenuTest, RealObjectsDrawTheirNamesAndGrayWhenDisabled) {
  FamiliesStore loaded;
  CNxObject *ftp = loaded.Get(NXCAT_SERVOBJ, "ftp");
  ASSERT_NE(ftp, nullptr);
  CNxObjMenu menu(10000, nullptr, TRUE);
  menu.AddObject(ftp);
  for (UINT state : {0u, UINT(ODS_DISABLED)}) {
    CRecordingDC dc(300, 30);
    DRAWITEMSTRUCT dis{ODT_MENU, 0, 10000, ODA_DRAWENTIRE, state, nullptr, dc.GetSafeHdc(), RECT{0, 0, 300, 30},
                       uintptr_t(ftp)};
    menu.DrawItem(&dis);
    bool named = false;
    for (const NxDcOp &op : dc.Texts()) {
      if (op.text != "ftp") continue;
      named = true;
      EXPECT_EQ(op.textColour == GetSysColor(COLOR_GRAYTEXT), state != 0) << state;
    }
    EXPECT_TRUE(named) << state;
    EXPECT_FALSE(dc.PictureNames().empty()) << "the service symbol";
  }
}

TEST(ObjMenuTest, AnEmptyMenuTracks) {
  OwnerWnd owner;
  CNxObjMenu menu(10000, nullptr, FALSE);
  EXPECT_EQ(menu.GetNextId(), 10000);
  EXPECT_EQ(menu.GetObject(10000), nullptr);
  NxPopupMenuScript script;
  script.Pick(0, [](const std::vector<NxMenuItemInfo> &items) { EXPECT_TRUE(items.empty()); });
  EXPECT_TRUE(menu.Track(&owner, 5, 5));
  EXPECT_TRUE(owner.commands.empty());
}
