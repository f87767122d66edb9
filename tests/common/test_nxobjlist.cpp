#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxobjlist.h"
#include "common/res/nxbitmaps.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/qt/bitmaps.h"
#include "platform/qt/dialog.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"
#include "res/testdialogs.h"

namespace {

// An object that notes how it was asked to draw itself (then draws as every
// object does), with a symbol of the test's choice, and counts its deletions.
class CProbeObj : public CNxObject {
public:
  struct Call {
    DWORD flags;
    CRect rect;
  };
  explicit CProbeObj(const char *name, const char *symbol = nullptr)
  {
    // A new set belongs to nobody: attaching gives the object the only reference.
    AttachSet(nxset_from_string((std::string("(") + name + ")").c_str()));
    if (symbol)
      m_symbol.LoadBitmap(symbol);
  }
  ~CProbeObj() override { ++deleted; }
  CBitmap *GetBitmap(int) override { return m_symbol.m_hObject ? &m_symbol : nullptr; }
  void Draw(CDC *dc, const RECT *rect, DWORD flags, int ignored) override
  {
    calls.push_back({flags, CRect(*rect)});
    CNxObject::Draw(dc, rect, flags, ignored);
  }
  std::vector<Call> calls;
  static inline int deleted = 0;

private:
  CBitmap m_symbol;
};

// The dialog holding the boxes; it counts the select list boxes' messages.
class CBoxesDialog : public CDialog {
public:
  CBoxesDialog() : CDialog(IDD_OBJECT_BOXES) {}
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
  {
    if (message == NX_WM_OBJLIST_CHECK_CLICKED) {
      ++checkClicks;
      // The box's own handling has run by now: the selection has moved.
      selectionAtMessage = static_cast<CListBox *>(GetDlgItem(IDC_SELECT1))->GetCurSel();
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
  int checkClicks = 0;
  int selectionAtMessage = -2;
};

class ObjectBoxTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    AddTestDialogs();
    NxAddCommonBitmaps();
    CProbeObj::deleted = 0;
    ASSERT_TRUE(dlg.Create(IDD_OBJECT_BOXES));
  }
  // Delivers what the boxes posted.
  void Pump()
  {
    while (NxPumpMessage(NX_MSG_COMMAND)) {
    }
  }
  CBoxesDialog dlg;
  NxDialogDriver user{&dlg};
};

CObject *g_clicked = nullptr;
int g_callbacks = 0;
void OnClick(CNxObject *object)
{
  g_clicked = object;
  ++g_callbacks;
}

// ---------------------------------------------------------------- drawing

TEST_F(ObjectBoxTest, ItemsAreDrawnByTheirObjectWithTheBoxFlags)
{
  CNxObjListbox list;
  CNxObjCheckListbox checks;
  CNxObjSelectListbox select;
  CNxObjCombobox combo;
  ASSERT_TRUE(list.SubclassDlgItem(IDC_OBJLIST, &dlg));
  ASSERT_TRUE(checks.SubclassDlgItem(IDC_OBJCHECKLIST, &dlg));
  ASSERT_TRUE(select.SubclassDlgItem(IDC_SELECT1, &dlg));
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_OBJCOMBO, &dlg));
  CProbeObj gw("gw");
  list.AddObject(&gw);
  checks.SetItemDataPtr(checks.AddString("gw"), &gw);
  select.SetItemDataPtr(select.AddString(""), &gw);
  combo.SetItemDataPtr(combo.AddString("gw"), &gw);

  struct Case {
    CWnd *box;
    UINT type;
    UINT state;
    DWORD flags;
    int left;  // where the object's rectangle starts
  } cases[] = {
      {&list, ODT_LISTBOX, 0, 0x3024, 0},
      {&list, ODT_LISTBOX, ODS_SELECTED, 0x4003074, 0},
      {&list, ODT_LISTBOX, ODS_DISABLED, 0x3024, 0},  // the combo box and the check list grey
      {&checks, ODT_LISTBOX, ODS_SELECTED, 0x4003074, 17},
      {&checks, ODT_LISTBOX, ODS_DISABLED, 0x80003024, 17},
      {&select, ODT_LISTBOX, 0, 0x3024, 13 + 4},  // after the state bitmap
      {&select, ODT_LISTBOX, ODS_SELECTED | ODS_FOCUS, 0x4003074, 13 + 4},
      {&combo, ODT_COMBOBOX, 0, 0x3024, 0},
      {&combo, ODT_COMBOBOX, ODS_DISABLED, 0x80003024, 0},
      {&combo, ODT_COMBOBOX, ODS_SELECTED | ODS_DISABLED, 0x84003074, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.box->GetDlgCtrlID() << " state " << c.state);
    gw.calls.clear();
    CRecordingDC dc(200, 20);
    // The check list box hands its items the row after its check column.
    int left = c.box == &checks ? CCheckListBox::kCheckWidth : 0;
    DRAWITEMSTRUCT dis{c.type, UINT(c.box->GetDlgCtrlID()), 0, ODA_DRAWENTIRE, c.state, c.box->m_hWnd, dc.m_hDC,
                       RECT{left, 0, 200, 20}, uintptr_t(&gw)};
    c.box->DrawItem(&dis);
    ASSERT_EQ(gw.calls.size(), 1u);
    EXPECT_EQ(gw.calls[0].flags, c.flags);
    EXPECT_EQ(gw.calls[0].rect, CRect(c.left, 0, 200, 20));
    auto texts = dc.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0].text, "gw");
    EXPECT_GE(texts[0].rect.left, c.left + 3) << "indented 3 pixels into the object's rectangle";
  }
  list.UnsubclassWindow();
  checks.UnsubclassWindow();
  select.UnsubclassWindow();
  combo.UnsubclassWindow();
}

TEST_F(ObjectBoxTest, ItemsWithoutAnObjectOrAnIdDrawNothingExceptTheComboText)
{
  CNxObjListbox list;
  CNxObjSelectListbox select;
  CNxObjCombobox combo;
  ASSERT_TRUE(list.SubclassDlgItem(IDC_OBJLIST, &dlg));
  ASSERT_TRUE(select.SubclassDlgItem(IDC_SELECT1, &dlg));
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_OBJCOMBO, &dlg));
  CProbeObj gw("gw");
  list.AddString("none");
  select.AddString("");
  combo.AddString("none");
  combo.SetItemDataPtr(combo.AddString("gw"), &gw);

  struct Case {
    CWnd *box;
    UINT type;
    UINT item;
    uintptr_t data;
    const char *text;  // drawn at (5, 3), or null for nothing at all
  } cases[] = {
      {&list, ODT_LISTBOX, 0, 0, nullptr},
      {&select, ODT_LISTBOX, 0, 0, nullptr},  // not even the state bitmap
      {&list, ODT_LISTBOX, UINT(-1), uintptr_t(&gw), nullptr},
      {&combo, ODT_COMBOBOX, 0, 0, "No object matches"},
      {&combo, ODT_COMBOBOX, UINT(-1), uintptr_t(&gw), nullptr},
      {&combo, ODT_COMBOBOX, 2, uintptr_t(&gw), nullptr},  // past the items
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.box->GetDlgCtrlID() << " item " << int(c.item));
    CRecordingDC dc(200, 20);
    DRAWITEMSTRUCT dis{c.type, 0, c.item, ODA_DRAWENTIRE, 0, c.box->m_hWnd, dc.m_hDC, RECT{0, 0, 200, 20}, c.data};
    c.box->DrawItem(&dis);
    EXPECT_TRUE(gw.calls.empty());
    if (!c.text) {
      EXPECT_TRUE(dc.Texts().empty());
      EXPECT_TRUE(dc.Pictures().empty());
      continue;
    }
    auto texts = dc.Texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_STREQ(texts[0].text, c.text);
    EXPECT_EQ(texts[0].rect.TopLeft(), CPoint(5, 3));
  }
  list.UnsubclassWindow();
  select.UnsubclassWindow();
  combo.UnsubclassWindow();
}

TEST_F(ObjectBoxTest, TheStateBitmapFollowsCheckModeAndEditability)
{
  CProbeObj gw("gw");
  struct Case {
    bool radio;
    bool enabled;
    bool editable;
    bool checked;
    const char *bitmap;
  } cases[] = {
      {false, true, true, true, "BITMAP_CHECKBOX_SET"},
      {false, true, true, false, "BITMAP_CHECKBOX_CLEAR"},
      {false, true, false, true, "BITMAP_CHECKBOX_SET_DISABLED"},
      {false, false, true, false, "BITMAP_CHECKBOX_CLEAR_DISABLED"},
      {true, true, true, true, "BITMAP_RADIOBUTTON_SET"},
      {true, true, true, false, "BITMAP_RADIOBUTTON_CLEAR"},
      {true, false, true, true, "BITMAP_RADIOBUTTON_SET_DISABLED"},
      {true, true, false, false, "BITMAP_RADIOBUTTON_CLEAR_DISABLED"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.bitmap);
    CNxObjSelectListbox select;
    ASSERT_TRUE(select.SubclassDlgItem(IDC_SELECT1, &dlg));
    if (c.radio) {
      EXPECT_EQ(select.UseRadioButtons(), 1);
    }
    select.EnableWindow(c.enabled);
    select.SetChecksEditable(c.editable);
    gw.SetFlags(c.checked ? DWORD(NXOBJ_CHECKED) : 0u);
    CRecordingDC dc(200, 21, RGB(0, 255, 0));
    DRAWITEMSTRUCT dis{ODT_LISTBOX, IDC_SELECT1, 0, ODA_DRAWENTIRE, 0, select.m_hWnd, dc.m_hDC,
                       RECT{0, 0, 200, 21}, uintptr_t(&gw)};
    select.DrawItem(&dis);
    auto pictures = dc.Pictures();
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_STREQ(pictures[0].bitmap, c.bitmap);
    // Two pixels in from the left, centred: (21 - 13) / 2.
    EXPECT_EQ(pictures[0].rect, CRect(2, 4, 15, 17));
    if (c.radio) {
      // The radio button's corners are pure red in the bitmap: the item's
      // background shows through; its outline (black, grey when disabled) is drawn.
      EXPECT_EQ(dc.GetPixel(2, 4), RGB(0, 255, 0));
      bool live = c.enabled && c.editable;
      EXPECT_EQ(dc.GetPixel(2 + 6, 4), live ? RGB(0, 0, 0) : RGB(128, 128, 128));
    }
    select.EnableWindow(TRUE);
    select.UnsubclassWindow();
  }
}

// ---------------------------------------------------------------- checks

struct ThreeObjects {
  CProbeObj a{"a"}, b{"b"}, c{"c"};
  CNxObject *at(int i) { return i == 0 ? static_cast<CNxObject *>(&a) : i == 1 ? &b : &c; }
  int Checks() { return int(a.GetFlags() & 1) | int(b.GetFlags() & 1) << 1 | int(c.GetFlags() & 1) << 2; }
};

void Fill(CNxObjSelectListbox &box, ThreeObjects &objects)
{
  for (int i = 0; i < 3; ++i)
    box.SetItemDataPtr(box.AddString(""), objects.at(i));
}

TEST_F(ObjectBoxTest, RadioClicksAndTheSpaceBarMoveTheOneCheck)
{
  ThreeObjects o;
  o.a.SetFlags(NXOBJ_CHECKED);
  CNxObjSelectListbox select;
  ASSERT_TRUE(select.SubclassDlgItem(IDC_SELECT1, &dlg));
  ASSERT_EQ(select.UseRadioButtons(), 1);
  select.SetClickCallback(OnClick);
  Fill(select, o);
  g_clicked = nullptr;
  g_callbacks = 0;

  user.ClickItem(IDC_SELECT1, 1, 5);
  EXPECT_EQ(o.Checks(), 0b010) << "the second checked, the first cleared";
  EXPECT_EQ(g_clicked, &o.b);
  EXPECT_EQ(select.GetCurSel(), 1) << "the list box's own handling ran";
  EXPECT_EQ(dlg.checkClicks, 0) << "the parent hears after the click's handling";
  Pump();
  EXPECT_EQ(dlg.checkClicks, 1);
  EXPECT_EQ(dlg.selectionAtMessage, 1);

  user.Select(IDC_SELECT1, 2);
  user.Key(IDC_SELECT1, VK_SPACE);
  Pump();
  EXPECT_EQ(o.Checks(), 0b100) << "space checks the third and clears the second";
  // The keyboard's check is told as the mouse's is: the callback runs and
  // the parent hears, so that both ways are saved alike.
  EXPECT_EQ(g_clicked, &o.c);
  EXPECT_EQ(g_callbacks, 2);
  EXPECT_EQ(dlg.checkClicks, 2);
  EXPECT_EQ(dlg.selectionAtMessage, 2);

  // Clicking the checked one again keeps it checked.
  user.ClickItem(IDC_SELECT1, 2, 5);
  Pump();
  EXPECT_EQ(o.Checks(), 0b100);
  EXPECT_EQ(dlg.checkClicks, 3);
  select.UnsubclassWindow();
}

TEST_F(ObjectBoxTest, ClicksOnTheTextOrWithChecksLockedOnlySelect)
{
  ThreeObjects o;
  CNxObjSelectListbox select;
  ASSERT_TRUE(select.SubclassDlgItem(IDC_SELECT1, &dlg));
  select.SetClickCallback(OnClick);
  Fill(select, o);
  g_callbacks = 0;

  // Check mode: the check column toggles.
  user.ClickItem(IDC_SELECT1, 0, 5);
  user.ClickItem(IDC_SELECT1, 2, 5);
  EXPECT_EQ(o.Checks(), 0b101) << "several checks";
  user.ClickItem(IDC_SELECT1, 0, 5);
  EXPECT_EQ(o.Checks(), 0b100) << "a second click clears";
  Pump();
  EXPECT_EQ(dlg.checkClicks, 3);
  EXPECT_EQ(g_callbacks, 3);

  // The text part: the selection moves, nothing else.
  user.ClickItem(IDC_SELECT1, 1, 13 + 4);
  Pump();
  EXPECT_EQ(select.GetCurSel(), 1);
  EXPECT_EQ(o.Checks(), 0b100);
  EXPECT_EQ(dlg.checkClicks, 3);
  EXPECT_EQ(g_callbacks, 3);

  // Checks locked: neither the column nor the space bar changes anything.
  select.SetChecksEditable(0);
  user.ClickItem(IDC_SELECT1, 0, 5);
  user.Char(IDC_SELECT1, ' ');
  Pump();
  EXPECT_EQ(select.GetCurSel(), 0);
  EXPECT_EQ(o.Checks(), 0b100);
  EXPECT_EQ(dlg.checkClicks, 3);
  EXPECT_EQ(g_callbacks, 3);
  select.UnsubclassWindow();
}

TEST_F(ObjectBoxTest, TheCheckBelongsToTheObjectSoBoxesShareIt)
{
  ThreeObjects o;
  CNxObjSelectListbox first, second;
  ASSERT_TRUE(first.SubclassDlgItem(IDC_SELECT1, &dlg));
  ASSERT_TRUE(second.SubclassDlgItem(IDC_SELECT2, &dlg));
  Fill(first, o);
  second.SetItemDataPtr(second.AddString(""), &o.c);
  second.SetItemDataPtr(second.AddString(""), &o.b);

  user.ClickItem(IDC_SELECT1, 1, 5);
  EXPECT_EQ(second.GetCheck(1), 1) << "b checked in the first box shows in the second";
  second.SetCheck(0, 1);
  EXPECT_EQ(first.GetCheck(2), 1);
  second.SetAllChecks(0);
  EXPECT_EQ(o.Checks(), 0) << "clearing the second box's objects";
  first.SetAllChecks(1);
  EXPECT_EQ(o.Checks(), 0b111);

  // In radio mode setting one clears the box's others (and only the box's).
  CProbeObj elsewhere("elsewhere");
  elsewhere.SetFlags(NXOBJ_CHECKED);
  second.UseRadioButtons();
  second.SetCheck(1, 1);
  EXPECT_EQ(o.Checks(), 0b011) << "c, listed in the second box, cleared; a is not listed there";
  EXPECT_EQ(elsewhere.GetFlags() & NXOBJ_CHECKED, DWORD(NXOBJ_CHECKED));
  second.SetCheck(1, 0);
  EXPECT_EQ(o.Checks(), 0b001);
  EXPECT_EQ(first.GetCheck(5), 0) << "no such item";
  first.UnsubclassWindow();
  second.UnsubclassWindow();
}

TEST_F(ObjectBoxTest, SelectNthCheckedCountsCheckedItemsFromOne)
{
  ThreeObjects o;
  CNxObjSelectListbox select;
  ASSERT_TRUE(select.SubclassDlgItem(IDC_SELECT1, &dlg));
  Fill(select, o);
  o.b.SetFlags(NXOBJ_CHECKED);
  select.SetCurSel(0);
  select.SelectNthChecked(2);
  EXPECT_EQ(select.GetCurSel(), LB_ERR) << "one checked item: no selection";
  select.SelectNthChecked(1);
  EXPECT_EQ(select.GetCurSel(), 1);
  o.c.SetFlags(NXOBJ_CHECKED);
  select.SelectNthChecked(2);
  EXPECT_EQ(select.GetCurSel(), 2);
  select.SelectNthChecked(0);
  EXPECT_EQ(select.GetCurSel(), LB_ERR);
  select.UnsubclassWindow();
}

// ---------------------------------------------------------------- own objects

TEST_F(ObjectBoxTest, TheOwnContainerHoldsTheObjectsAndDeletesThemWithTheBox)
{
  auto *select = new CNxObjSelectListbox(1);
  ASSERT_TRUE(select->SubclassDlgItem(IDC_SELECT1, &dlg));
  EXPECT_EQ(select->HasOwnObjects(), nullptr);
  auto *des = new CProbeObj("DES", "symbol_cloud_small");
  auto *aes = new CProbeObj("AES");
  auto *again = new CProbeObj("DES");  // a name the container holds already
  aes->SetFlags(NXOBJ_CHECKED);
  EXPECT_EQ(select->AddObject(des), 1);
  EXPECT_EQ(select->GetCurSel(), LB_ERR) << "nothing checked: no selection";
  EXPECT_EQ(select->GetItemHeight(0), 19 + 4) << "from the first object's symbol";
  EXPECT_EQ(select->AddObject(aes), 1);
  EXPECT_EQ(select->GetCurSel(), 1) << "the first checked item";
  EXPECT_EQ(select->AddObject(again), 1);
  EXPECT_EQ(select->GetCount(), 3) << "the item is added all the same";
  CString text;
  select->GetText(1, text);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(des->GetCategory(), aes->GetCategory());
  EXPECT_NE(des->GetCategory(), nullptr);

  std::vector<CNxObject *> own;
  for (POSITION pos = select->HasOwnObjects(); pos;) {
    CNxObject *object = nullptr;
    select->GetNextOwnObject(pos, object);
    own.push_back(object);
  }
  EXPECT_EQ(own, (std::vector<CNxObject *>{des, aes}));

  select->UnsubclassWindow();
  EXPECT_EQ(CProbeObj::deleted, 0);
  delete select;
  EXPECT_EQ(CProbeObj::deleted, 3) << "every object given to the box, the one left out of the container too";
}

TEST_F(ObjectBoxTest, ABoxWithoutItsOwnContainerOwnsNothing)
{
  CProbeObj a("a");
  {
    CNxObjSelectListbox select;
    ASSERT_TRUE(select.SubclassDlgItem(IDC_SELECT1, &dlg));
    EXPECT_EQ(select.AddObject(&a), 1);
    EXPECT_EQ(select.HasOwnObjects(), nullptr);
    EXPECT_EQ(a.GetCategory(), nullptr);
    select.UnsubclassWindow();
  }
  EXPECT_EQ(CProbeObj::deleted, 0);
}

// ---------------------------------------------------------------- heights, look-ups, widths

TEST_F(ObjectBoxTest, ItemHeightsComeFromTheFirstObjectsSymbol)
{
  CNxObjListbox list;
  CNxObjCheckListbox checks;
  CNxObjCombobox combo;
  ASSERT_TRUE(list.SubclassDlgItem(IDC_OBJLIST, &dlg));
  ASSERT_TRUE(checks.SubclassDlgItem(IDC_OBJCHECKLIST, &dlg));
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_OBJCOMBO, &dlg));
  CProbeObj sixteen("host", "symbol_any"), cloud("cloud", "symbol_cloud_small"), bare("bare");

  // What the control asks before any height is set.
  MEASUREITEMSTRUCT mis{ODT_LISTBOX, IDC_OBJLIST, 0, 100, 16, 0};
  list.MeasureItem(&mis);
  EXPECT_EQ(mis.itemHeight, 20u);
  mis.itemHeight = 16;
  checks.MeasureItem(&mis);
  EXPECT_EQ(mis.itemHeight, 20u);

  struct Case {
    CProbeObj *first;  // null: the box is empty
    int given;
    int height;
  } cases[] = {
      {nullptr, 20, 20},
      {nullptr, 0x10000 + 24, 24},  // the low 16 bits
      {&sixteen, 20, 20},           // 16 + 4
      {&sixteen, 30, 20},
      {&cloud, 20, 19 + 4},
      {&bare, 22, 22},  // no symbol: the given height
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << (c.first ? c.first->GetName() : "empty") << " " << c.given);
    list.ResetContent();
    checks.ResetContent();
    combo.ResetContent();
    if (c.first) {
      list.AddObject(c.first);
      list.AddObject(&bare);
      checks.SetItemDataPtr(checks.AddString("x"), c.first);
      combo.SetItemDataPtr(combo.AddString("x"), c.first);
    }
    list.SetItemHeightFromObjects(c.given);
    checks.SetItemHeightFromObjects(c.given);
    combo.SetItemHeightFromObjects(c.given);
    EXPECT_EQ(list.GetItemHeight(0), c.height);
    EXPECT_EQ(checks.GetItemHeight(0), c.height);
    EXPECT_EQ(combo.GetItemHeight(0), c.height);
  }
  list.UnsubclassWindow();
  checks.UnsubclassWindow();
  combo.UnsubclassWindow();
}

TEST_F(ObjectBoxTest, FindObjectAndAddObject)
{
  CNxObjListbox list;
  CNxObjCheckListbox checks;
  CNxObjCombobox combo;
  ASSERT_TRUE(list.SubclassDlgItem(IDC_OBJLIST, &dlg));
  ASSERT_TRUE(checks.SubclassDlgItem(IDC_OBJCHECKLIST, &dlg));
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_OBJCOMBO, &dlg));
  ThreeObjects o;
  CProbeObj absent("absent");
  EXPECT_EQ(list.FindObject(&o.a), -1) << "empty";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.AddObject(o.at(i)), 0);
    checks.SetItemDataPtr(checks.AddString("x"), o.at(i));
    combo.SetItemDataPtr(combo.AddString("x"), o.at(i));
  }
  list.AddObject(&o.b);  // listed twice: the first is found
  CString text;
  list.GetText(2, text);
  EXPECT_STREQ(text, "c") << "the item's text is the object's name";
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(list.FindObject(o.at(i)), i);
    EXPECT_EQ(checks.FindObject(o.at(i)), i);
    EXPECT_EQ(combo.FindObject(o.at(i)), i);
  }
  EXPECT_EQ(list.FindObject(&absent), -1);
  EXPECT_EQ(checks.FindObject(&absent), -1);
  EXPECT_EQ(combo.FindObject(&absent), -1);
  list.UnsubclassWindow();
  checks.UnsubclassWindow();
  combo.UnsubclassWindow();
}

TEST_F(ObjectBoxTest, ObjectComboDropDownFitsNameSymbolAndAnAverageCharacter)
{
  CNxObjCombobox combo;
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_OBJCOMBO, &dlg));
  CProbeObj shortName("gw", "symbol_any");
  CProbeObj longName("a-rather-long-gateway-name-for-the-box", "symbol_cloud_small");
  combo.SetItemDataPtr(combo.AddString(""), &shortName);
  combo.SetItemDataPtr(combo.AddString(""), &longName);
  combo.AddString("");  // no object: not measured
  CDC *dc = combo.GetDC();
  TEXTMETRIC tm{};
  dc->GetTextMetrics(&tm);
  int expected = int(dc->GetTextExtent(CString(longName.GetName())).cx) + 32 + int(tm.tmAveCharWidth);
  combo.ReleaseDC(dc);
  ASSERT_GT(expected, combo.GetDroppedWidth());
  combo.FitDroppedWidth();
  EXPECT_EQ(combo.GetDroppedWidth(), expected);
  combo.SetDroppedWidth(UINT(expected + 40));
  combo.FitDroppedWidth();
  EXPECT_EQ(combo.GetDroppedWidth(), expected + 40) << "never narrowed";
  combo.UnsubclassWindow();
}

TEST(ObjectBoxClasses, EachHasARecordForTypeChecks)
{
  struct Case {
    const char *name;
    const CRuntimeClass *base;
  } cases[] = {
      {"CNxObjListbox", RUNTIME_CLASS(CWnd)},
      {"CNxObjCheckListbox", RUNTIME_CLASS(CWnd)},
      {"CNxObjSelectListbox", RUNTIME_CLASS(CNxObjListbox)},
      {"CNxObjCombobox", RUNTIME_CLASS(CWnd)},
      {"CNxCombobox", RUNTIME_CLASS(CWnd)},
  };
  for (const Case &c : cases) {
    const CRuntimeClass *cls = CRuntimeClass::FromName(c.name);
    ASSERT_NE(cls, nullptr) << c.name;
    EXPECT_EQ(cls->m_pBaseClass, c.base) << c.name;
    EXPECT_EQ(cls->CreateObject(), nullptr) << c.name << " is not made by name";
  }
  CNxObjSelectListbox select;
  CNxObjCombobox combo;
  CWnd *boxes[] = {&select, &combo};
  EXPECT_EQ(DYNAMIC_DOWNCAST(CNxObjListbox, boxes[0]), &select);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CNxObjListbox, boxes[1]), nullptr);
  EXPECT_EQ(boxes[1]->GetRuntimeClass(), RUNTIME_CLASS(CNxObjCombobox));
}

TEST(ComboWidth, DropDownWidensToTheLongestTextAndNeverNarrows)
{
  NxClearDialogTemplates();
  AddTestDialogs();
  CDialog dlg(IDD_NXX_FIELDS);
  ASSERT_TRUE(dlg.Create(IDD_NXX_FIELDS));
  CNxCombobox combo;
  ASSERT_TRUE(combo.SubclassDlgItem(IDC_COMBO, &dlg));
  const char *longest = "a much longer item text than the box is wide";
  combo.AddString("short");
  combo.AddString(longest);
  combo.AddString("middle sized");
  int before = combo.GetDroppedWidth();
  CDC *dc = combo.GetDC();
  int expected = dc->GetTextExtent(CString(longest)).cx;
  combo.ReleaseDC(dc);
  ASSERT_GT(expected, before) << "the fixture needs an item wider than the box";

  combo.FitDroppedWidth();
  EXPECT_EQ(combo.GetDroppedWidth(), expected);

  // Already wider than every item: kept.
  combo.SetDroppedWidth(UINT(expected + 50));
  combo.FitDroppedWidth();
  EXPECT_EQ(combo.GetDroppedWidth(), expected + 50);

  // The free form works on an ordinary combo box too.
  auto *plain = static_cast<CComboBox *>(dlg.GetDlgItem(IDC_COMBO));
  plain->ResetContent();
  plain->AddString(longest);
  plain->AddString("and an even longer one that is longer than the longest");
  NxFitDroppedWidth(plain);
  EXPECT_GT(plain->GetDroppedWidth(), expected + 50);
  combo.UnsubclassWindow();
}

}  // namespace
