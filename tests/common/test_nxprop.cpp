#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxprop.h"
#include "common/nxx.h"
#include "nxobj/nxobj.h"
#include "nxset/nxset.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/uidriver.h"
#include "common/storeaccess.h"
#include "platform/core/strtable.h"
#include "platform/test/dialogscript.h"
#include "res/testdialogs.h"

namespace {

unsigned g_granted = 0;
unsigned Granted() { return g_granted; }

class PermissionTest : public ::testing::Test {
protected:
  void SetUp() override
  {
    NxClearDialogTemplates();
    AddTestDialogs();
    NxStoreAccess access{};
    access.permissions = Granted;
    NxSetStoreAccess(access);
    g_granted = 0;
  }
  void TearDown() override
  {
    NxResetStoreAccess();
    NxClearStringTables();
  }
};

// A dialog with a child pane: the pane's controls are the dialog's descendants.
struct DialogWithPane {
  CDialog dlg{IDD_NXX_FIELDS};
  CDialog pane{IDD_NXX_PAGE};
  DialogWithPane()
  {
    EXPECT_TRUE(dlg.Create(IDD_NXX_FIELDS));
    EXPECT_TRUE(pane.Create(IDD_NXX_PAGE, &dlg));
  }
  bool Enabled(int id) { return dlg.GetDlgItem(id)->IsWindowEnabled(); }
  HWND H(int id) { return dlg.GetDlgItem(id)->m_hWnd; }
};

const int kAll[] = {IDC_FIELD, IDC_FIELD2, IDC_FIELD3, IDC_CHECK1, IDC_CHECK2, IDC_RADIO1,
                    IDC_PAGE_EDIT, IDOK, IDCANCEL, IDC_AFTER};

TEST_F(PermissionTest, ListedControlsStayUsableWithoutThePermission)
{
  DialogWithPane w;
  w.dlg.GetDlgItem(IDC_FIELD3)->EnableWindow(FALSE);
  CWritePermissionPolicy policy(0x80, 0);
  policy.dialog = &w.dlg;
  policy.controls = {w.H(IDCANCEL), w.H(IDC_AFTER), w.H(IDC_FIELD3)};
  g_granted = 0x40000 | 0x400;  // other bits do not help
  policy.Apply();
  for (int id : kAll) {
    bool listed = id == IDCANCEL || id == IDC_AFTER;
    EXPECT_EQ(w.Enabled(id), listed) << id;  // IDC_FIELD3 was disabled and stays so
  }
  EXPECT_TRUE(policy.IsKindOf(RUNTIME_CLASS(CWritePermissionPolicy)));
}

TEST_F(PermissionTest, InvertedDisablesOnlyTheListedAndRelabels)
{
  const NxStringResource strings[] = {{684, "&View"}};
  NxAddStringTable(strings, 1);
  DialogWithPane w;
  w.dlg.GetDlgItem(IDC_CHECK1)->SetWindowText("&Edit...");
  CWritePermissionPolicy policy(0x80, 1);
  policy.dialog = &w.dlg;
  policy.controls = {w.H(IDC_CHECK2), w.H(IDC_CHECK3)};
  policy.relabels[w.H(IDC_CHECK1)] = 684;
  policy.relabels[w.H(IDC_AFTER)] = 999;  // no such string: the text stays

  // With every required bit nothing happens, relabels included.
  g_granted = 0x80 | 0x1;
  policy.Apply();
  CString text;
  w.dlg.GetDlgItem(IDC_CHECK1)->GetWindowText(text);
  EXPECT_EQ(text, "&Edit...");
  EXPECT_TRUE(w.Enabled(IDC_CHECK2));

  g_granted = 0;
  policy.Apply();
  policy.Apply();  // again after a reload: the same result
  for (int id : kAll)
    EXPECT_EQ(w.Enabled(id), id != IDC_CHECK2) << id;
  EXPECT_FALSE(w.Enabled(IDC_CHECK3));
  w.dlg.GetDlgItem(IDC_CHECK1)->GetWindowText(text);
  EXPECT_EQ(text, "&View");
  w.dlg.GetDlgItem(IDC_AFTER)->GetWindowText(text);
  EXPECT_EQ(text, "After");
}

TEST_F(PermissionTest, NothingRequiredChangesNothing)
{
  DialogWithPane w;
  CWritePermissionPolicy policy(0, 0);
  policy.dialog = &w.dlg;
  g_granted = 0;
  policy.Apply();
  for (int id : kAll)
    EXPECT_TRUE(w.Enabled(id)) << id;
  CWritePermissionPolicy noDialog(0x80, 0);
  noDialog.Apply();  // no window yet: nothing to do
}

// Which controls stay enabled, by the bits required and granted, the mode and
// the list. The pane's edit is a grandchild of the dialog: listed like any
// other control, but a pane that is disabled takes its controls with it, as
// the user sees them. A control disabled before stays disabled.
TEST_F(PermissionTest, EnabledControlsByRequiredGrantedInvertedAndListed)
{
  const int kPane = -1;  // stands for the pane window in a list
  struct Case {
    unsigned required, granted;
    int inverted;
    std::vector<int> listed;
  } cases[] = {
      {0x80, 0x80, 0, {IDOK}},                            // granted: nothing changes
      {0x80, 0xff, 1, {IDOK}},                            // more than required
      {0x180, 0x80, 0, {IDCANCEL, IDC_PAGE_EDIT}},        // a bit missing; the pane is off, so is its edit
      {0x180, 0x100, 0, {IDCANCEL, kPane, IDC_PAGE_EDIT}},  // pane and edit listed: the edit is usable
      {0x80, 0x40000, 1, {IDC_PAGE_EDIT, IDC_CHECK1}},    // inverted: only the listed
      {0x80, 0x40000, 1, {kPane}},                        // inverted: the pane, and its edit with it
      {0x80, 0, 0, {}},                                   // nothing listed: everything off
      {0x80, 0, 1, {}},                                   // inverted, nothing listed: all stay
  };
  struct Want {
    int row, id;
    bool enabled;
  } spotChecks[] = {{2, IDC_PAGE_EDIT, false}, {2, IDCANCEL, true}, {3, IDC_PAGE_EDIT, true},
                    {4, IDC_PAGE_EDIT, false}, {4, IDC_CHECK2, true}, {5, IDC_PAGE_EDIT, false},
                    {5, IDC_FIELD, true},      {6, IDCANCEL, false},  {7, IDOK, true}};
  int row = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(::testing::Message() << "row " << row << ": required " << c.required << " granted " << c.granted
                                      << " inverted " << c.inverted);
    DialogWithPane w;
    w.dlg.GetDlgItem(IDC_RADIO1)->EnableWindow(FALSE);
    CWritePermissionPolicy policy(c.required, c.inverted);
    policy.dialog = &w.dlg;
    auto has = [&](int id) { return std::find(c.listed.begin(), c.listed.end(), id) != c.listed.end(); };
    for (int id : c.listed)
      policy.controls.push_back(id == kPane ? w.pane.m_hWnd : w.H(id));
    g_granted = c.granted;
    policy.Apply();
    bool lacking = (c.granted & c.required) != c.required;
    auto off = [&](int id) { return lacking && has(id) == (c.inverted != 0); };
    for (int id : kAll) {
      bool disabled = id == IDC_RADIO1 || off(id) || (id == IDC_PAGE_EDIT && off(kPane));
      EXPECT_EQ(w.Enabled(id), !disabled) << id;
    }
    for (const Want &want : spotChecks) {
      if (want.row == row) {
        EXPECT_EQ(w.Enabled(want.id), want.enabled) << want.id;
      }
    }
    ++row;
  }
}

// Pages and sheets.
class NamePage : public CNxPropertyPage {
public:
  NamePage() : CNxPropertyPage(IDD_NXX_PAGE) {}
  int okSeen = 0;  // saving exchanges that saw okPressed
  void DoDataExchange(CDataExchange *dx) override
  {
    if (dx->m_bSaveAndValidate && okPressed) {
      ++okSeen;
      okPressed = 0;
    }
  }
};

class VetoSheet : public CNxPropertySheet {
public:
  using CNxPropertySheet::CNxPropertySheet;
  int veto = 0, asked = 0;
  int VetoOK() override
  {
    ++asked;
    return veto;
  }
};

class SheetTest : public PermissionTest {
protected:
  NamePage page;
};

TEST_F(SheetTest, CloseBoxIsCancelAndOkAsksTheVeto)
{
  VetoSheet sheet("Host", nullptr, 0, 0);
  sheet.AddPage(&page);
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) { d.CloseBox(); });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(sheet.closedBySysMenu, 1);
  EXPECT_EQ(sheet.asked, 0);

  VetoSheet vetoing("Host", nullptr, 0, 0);
  vetoing.AddPage(&page);
  vetoing.veto = 1;
  script.Expect(0, [&](NxDialogDriver &d) {
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // Set for the OK and cleared whatever ended it: a later page switch
    // takes no OK mark for its own.
    EXPECT_EQ(page.okPressed, 0) << "a vetoed OK leaves no mark";
    EXPECT_EQ(page.okSeen, 0) << "a vetoed OK validates nothing";
    vetoing.veto = 0;
    d.Click(IDOK);
  });
  EXPECT_EQ(vetoing.DoModal(), IDOK);
  EXPECT_EQ(vetoing.asked, 2);
  EXPECT_EQ(page.okSeen, 1);
  EXPECT_EQ(page.okPressed, 0);
  EXPECT_EQ(vetoing.closedBySysMenu, 0);
}

TEST_F(SheetTest, OkIsDisabledWithoutThePermission)
{
  for (unsigned granted : {0u, 0x40000u | 0x80u}) {
    g_granted = granted;
    CNxPropertySheet sheet("Policy", nullptr, 0, 0x40000);
    sheet.AddPage(&page);
    NxDialogScript script;
    script.Expect(0, [&](NxDialogDriver &d) {
      EXPECT_EQ(d.Enabled(IDOK), granted != 0) << granted;
      EXPECT_TRUE(d.Enabled(IDCANCEL));
      EXPECT_FALSE(d.Enabled(IDHELP)) << "no help files ship";
      EXPECT_TRUE(d.Enabled(IDC_PAGE_EDIT)) << "pages guard themselves";
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  }
}

TEST_F(SheetTest, ButtonsAreCentredWithoutApply)
{
  struct Place {
    CRect ok, cancel, help;
    bool apply;
    int width;
  };
  auto run = [&](CPropertySheet &sheet) {
    Place p{};
    sheet.AddPage(&page);
    NxDialogScript script;
    script.Expect(0, [&](NxDialogDriver &d) {
      auto place = [&](int id) {
        CRect r;
        d.Item(id)->GetWindowRect(&r);
        sheet.ScreenToClient(&r);
        return r;
      };
      p.ok = place(IDOK);
      p.cancel = place(IDCANCEL);
      p.help = place(IDHELP);
      p.apply = sheet.GetDlgItem(ID_APPLY_NOW) != nullptr;
      CRect c;
      sheet.GetClientRect(&c);
      p.width = c.Width();
      d.Click(IDCANCEL);
    });
    sheet.DoModal();
    return p;
  };

  CNxPropertySheet nx("Host", nullptr, 0, 0);
  Place p = run(nx);
  EXPECT_FALSE(p.apply);
  EXPECT_EQ(p.cancel.left - p.ok.right, 8);
  EXPECT_EQ(p.help.left - p.cancel.right, 8);
  int total = p.help.right - p.ok.left;
  EXPECT_EQ(p.ok.left, (p.width - total) / 2);
  EXPECT_EQ(p.ok.top, p.cancel.top);

  // The same on the other base.
  CModifiedNxPropertySheet modified("Host", nullptr, 0, 0);
  Place m = run(modified);
  EXPECT_EQ(m.ok.left, p.ok.left);
  EXPECT_EQ(m.help.left, p.help.left);

  // A sheet made without Apply stays as the framework placed it.
  CNxPropertySheet noApply("Host", nullptr, 0, 0);
  noApply.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  CPropertySheet plain("Host", nullptr, 0);
  plain.m_psh.dwFlags |= PSH_NOAPPLYNOW;
  Place a = run(noApply), b = run(plain);
  EXPECT_EQ(a.ok, b.ok);
  EXPECT_EQ(a.help, b.help);
  EXPECT_NE(a.ok.left, p.ok.left) << "the framework places them differently from centred";
}

TEST_F(SheetTest, ModifiedSheetBehavesTheSame)
{
  struct Veto : CModifiedNxPropertySheet {
    using CModifiedNxPropertySheet::CModifiedNxPropertySheet;
    int veto = 1;
    int VetoOK() override { return veto--; }
  } sheet("Host", nullptr, 0, 0x80);
  g_granted = 0x80;
  sheet.AddPage(&page);
  NxDialogScript script;
  script.Expect(0, [&](NxDialogDriver &d) {
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    EXPECT_EQ(page.okPressed, 0) << "a vetoed OK leaves no mark";
    d.CloseBox();
  });
  EXPECT_EQ(sheet.DoModal(), IDCANCEL);
  EXPECT_EQ(sheet.closedBySysMenu, 1);

  g_granted = 0;
  CModifiedNxPropertySheet locked("Host", nullptr, 0, 0x80);
  locked.AddPage(&page);
  script.Expect(0, [&](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDOK));
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(locked.DoModal(), IDCANCEL);
}

}  // namespace

namespace {

TEST(SheetClasses, EachHasARecordUnderItsOwnNameAndNoneIsMadeByName)
{
  struct Case {
    const char *name;
    const CRuntimeClass *base;   // it derives from this
    const CRuntimeClass *other;  // and not from this
  } cases[] = {
      {"CNxPropertyPage", RUNTIME_CLASS(CPropertyPage), RUNTIME_CLASS(CPropertySheet)},
      {"CNxPropertySheet", RUNTIME_CLASS(CPropertySheet), RUNTIME_CLASS(CWUPropertySheet)},
      {"CWUPropertySheet", RUNTIME_CLASS(CPropertySheet), RUNTIME_CLASS(CNxPropertySheet)},
      {"CModifiedNxPropertySheet", RUNTIME_CLASS(CWUPropertySheet), RUNTIME_CLASS(CNxPropertySheet)},
  };
  for (const Case &c : cases) {
    const CRuntimeClass *cls = CRuntimeClass::FromName(c.name);
    ASSERT_NE(cls, nullptr) << c.name;
    EXPECT_STREQ(cls->m_lpszClassName, c.name);
    EXPECT_TRUE(cls->IsDerivedFrom(c.base)) << c.name;
    EXPECT_TRUE(cls->IsDerivedFrom(RUNTIME_CLASS(CWnd))) << c.name;
    EXPECT_FALSE(cls->IsDerivedFrom(c.other)) << c.name;
    EXPECT_EQ(cls->CreateObject(), nullptr) << c.name;
  }
  CModifiedNxPropertySheet sheet("Sheet", nullptr, 0, 0x80);
  CWnd *wnd = &sheet;
  EXPECT_EQ(wnd->GetRuntimeClass(), RUNTIME_CLASS(CModifiedNxPropertySheet));
  EXPECT_EQ(DYNAMIC_DOWNCAST(CWUPropertySheet, wnd), &sheet);
  EXPECT_EQ(DYNAMIC_DOWNCAST(CNxPropertySheet, wnd), nullptr);
  CNxPropertyPage page(IDD_NXX_PAGE);
  EXPECT_TRUE(page.IsKindOf(RUNTIME_CLASS(CPropertyPage)));
}

}  // namespace

// Pages left alone in a sheet where another page was typed in: each page
// shows one key of the sheet's set in its field; the first sets up a
// default of the second's key for it (as a page that writes what another
// shows), and its save takes the key "extra" out when its field reads
// "drop". The person types in the first page's field, looks at the second
// and goes back, and presses OK.
namespace untouchedpages {

class KeyPage : public CNxPropertyPage {
public:
  KeyPage(const char *key, KeyPage *other = nullptr) : CNxPropertyPage(IDD_NXX_PAGE), m_key(key), m_other(other) {}
  BOOL OnInitDialog() override
  {
    if (m_other)
      m_other->SetUp([this] {
        if (!set->Find(NxAtom(m_other->m_key)))
          nxobj_set(set, m_other->m_key, "389");
      });
    return CNxPropertyPage::OnInitDialog();
  }
  void DoDataExchange(CDataExchange *dx) override
  {
    CNxDataExchange x(dx, set, this);
    x.DDX_Text(IDC_PAGE_EDIT, m_key, 0);
    if (dx->m_bSaveAndValidate && !strcmp(GetAttrString(set, NxAtom(m_key)), "drop"))
      set->Remove(NxAtom("extra"));
  }

private:
  const char *m_key;
  KeyPage *m_other;
};

struct Case {
  const char *stored;  // the set as stored
  const char *typed;   // into the first page's field
  const char *after;   // the set after OK
};
const Case kCases[] = {
    // The typed comment stays; the default set up for the second page, left
    // alone, is taken back.
    {"(unit\n\t:comments (old)\n)\n", "new", "(unit\n\t:comments (new)\n)\n"},
    // What the first page took out stays out.
    {"(unit\n\t:comments (old)\n\t:extra (x)\n)\n", "drop", "(unit\n\t:comments (drop)\n)\n"},
    // The second page's own key, stored, is kept as stored.
    {"(unit\n\t:comments (old)\n\t:port (636)\n)\n", "new", "(unit\n\t:comments (new)\n\t:port (636)\n)\n"},
};

TEST(UntouchedPages, APageLeftAloneKeepsWhatAnotherPageOfTheSheetChanged)
{
  NxQtEnsureApplication();
  AddTestDialogs();
  for (const Case &c : kCases) {
    SCOPED_TRACE(c.stored);
    NxSet *set = nxset_addref(nxset_from_string(c.stored));
    ASSERT_NE(set, nullptr);
    KeyPage second("port"), first("comments", &second);
    CNxPropertySheet sheet("Unit", nullptr, 0, 0);
    for (KeyPage *page : {&first, &second}) {
      page->set = set;
      page->keepsStored = 1;
      sheet.AddPage(page);
    }
    sheet.set = set;
    NxDialogScript script;
    script.Expect(0, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      ui.KeyIn(IDC_PAGE_EDIT, 'A', MK_CONTROL);
      ui.Type(c.typed);
      ui.ClickTab(0, 1);
      ui.ClickTab(0, 0);
      ui.ClickTab(0, 1);
      ui.Click(IDOK);
    });
    EXPECT_EQ(sheet.DoModal(), IDOK);
    const char *text = nxset_to_string(nullptr, 0, set);
    EXPECT_EQ(std::string(text ? text : ""), c.after);
    nxset_release(set);
  }
}

}  // namespace untouchedpages
