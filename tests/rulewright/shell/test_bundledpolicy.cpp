// The bundled policy as a person first meets it through scripts/run: every
// column's Add of every tab offers its objects, Policy Properties matches the
// objects, and a new rule is a safe one.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "bandwidth/cmrulesview.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "common/nxbaseobj.h"
#include "nxset/nxset.h"
#include "platform/qt/cdc.h"
#include "platform/qt/controls.h"
#include "platform/qt/tabctrl.h"
#include "platform/qt/window.h"
#include "rules/addobjdlg.h"
#include "rules/model/nxrule.h"
#include "rules/model/rulecell.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "props/propsheet.h"
#include "props/res/rwpropsres.h"
#include "netobj/res/rwhostres.h"
#include "shell/maintabview.h"
#include "shell/policylock.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

// Every modal window that opens: the Add Object picker is looked at and
// cancelled, any other picker is cancelled.
class AnyModal : public NxModalHook {
public:
  struct Seen {
    UINT templateId;
    int shows = 0;      // entries of the picker's Show box
    int selected = -1;  // the Show box's selection
    int listed = 0;     // objects listed
    bool open = false;  // still open when it came to the hook
  };
  std::vector<Seen> seen;
  AnyModal() : m_prev(NxGetModalHook()) { NxSetModalHook(this); }
  ~AnyModal() override { NxSetModalHook(m_prev); }
  void RunModal(CWnd *wnd, UINT templateId) override
  {
    NxDialogDriver d(wnd);
    Seen s{templateId};
    s.open = d.IsOpen();
    if (templateId == 130) {
      if (auto *show = dynamic_cast<CComboBox *>(d.Item(IDC_ADDOBJ_SHOW))) {
        s.shows = show->GetCount();
        s.selected = show->GetCurSel();
      }
      if (auto *list = dynamic_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST)))
        s.listed = list->GetCount();
    }
    seen.push_back(s);
    if (d.IsOpen())
      d.Click(IDCANCEL);
  }

private:
  NxModalHook *m_prev;
};

class BundledPolicy : public AppFixture {
protected:
  CMainTabView *Tabs() { return GetMainTabView(); }
  // The rule grid a tab shows (the bandwidth tab's beside its tree).
  CNxRulesView *GridOf(int tab)
  {
    CView *view = Tabs()->GetViewAt(tab);
    if (auto *bandwidth = dynamic_cast<CQDView *>(view))
      return dynamic_cast<CNxRulesView *>(bandwidth->GetRulesView());
    return dynamic_cast<CNxRulesView *>(view);
  }
  std::string Read(const std::string &file)
  {
    std::ifstream in(policy + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
};

TEST_F(BundledPolicy, EveryColumnsAddOfEveryTabOffersItsObjects)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  static const std::set<UINT> kAdds = {ID_CELL_ADD, ID_CELL_ADD_HIDE, ID_CELL_ADD_USERS, ID_CELL_ADD_RESOURCE,
                                       ID_CELL_ADD_RESOURCE_ETM};
  int pickers = 0;
  for (int tab = 0; tab < Tabs()->GetTabCount(); ++tab) {
    Tabs()->GetTabCtrl().NxClickTab(tab);
    CNxRulesView *grid = GridOf(tab);
    if (!grid)
      continue;  // a tab without a rule grid
    // An empty rule base gets its first rule as a person adds it.
    if (grid->GetRuleCount() == 0) {
      ASSERT_TRUE(driver.Command(ID_RULE_ADD_BOTTOM)) << "tab " << tab;
    }
    ASSERT_GT(grid->GetRuleCount(), 0) << "tab " << tab;
    CDC dc;  // the first paint lays the rows out
    ASSERT_TRUE(NxCreateImageDC(dc, 1200, 600, RGB(255, 255, 255)));
    grid->NxDrawInto(&dc);
    for (int column = 0; column < grid->GetColumnCount(); ++column) {
      std::vector<UINT> offered;
      {
        NxPopupMenuScript menus;
        menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
          for (const NxMenuItemInfo &item : items)
            if (kAdds.count(item.id) && !(item.flags & MF_GRAYED))
              offered.push_back(item.id);
        });
        driver.RightClick(grid, grid->GetCellRect(0, column).CenterPoint());
        if (menus.Remaining())
          menus.Pick(0);  // no menu on this column: nothing to pick
      }
      for (UINT add : offered) {
        SCOPED_TRACE("tab " + std::to_string(tab) + " column " + std::to_string(column) + " command " +
                     std::to_string(add));
        AnyModal modals;
        boxes.Clear();
        NxPopupMenuScript menus;
        menus.Pick(add);
        driver.RightClick(grid, grid->GetCellRect(0, column).CenterPoint());
        EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
        ASSERT_EQ(modals.seen.size(), 1u);
        if (modals.seen[0].templateId == 130) {
          ++pickers;
          EXPECT_GT(modals.seen[0].shows, 0);
          EXPECT_GE(modals.seen[0].selected, 0);
          EXPECT_GT(modals.seen[0].listed, 0);
        }
      }
    }
  }
  // Source, Destination, Services of the security tab, the six cells of
  // the translation tab, the bandwidth and compression grids: far more
  // than a handful.
  EXPECT_GE(pickers, 10);
}

// A setup whose column has no query the picker can start on: the message
// names the file the setup is read from, and no empty picker is left open.
TEST_F(BundledPolicy, AColumnWithoutItsQueryNamesTheSetupFileAndOpensNoPicker)
{
  Edit("setup.nxs", "\t\t:netobj_sec_col (\n\t\t\t: (All", "\t\t:netobj_sec_col (\n\t\t\t: (Everything");
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  CNxRulesView *grid = GridOf(0);
  ASSERT_NE(grid, nullptr);
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 1200, 600, RGB(255, 255, 255)));
  grid->NxDrawInto(&dc);
  AnyModal modals;
  NxPopupMenuScript menus;
  menus.Pick(ID_CELL_ADD);
  boxes.Answer(IDOK);
  driver.RightClick(grid, grid->GetCellRect(0, 1).CenterPoint());
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Fatal error:\n Your setup.nxs file is wrong. Some Queries are missing.");
  for (const AnyModal::Seen &seen : modals.seen)
    EXPECT_FALSE(seen.open) << "template " << seen.templateId;
}

// The bundled policy has a gateway cluster: its properties say clusters are
// on, and a person who looks at the page and moves on is not warned.
TEST_F(BundledPolicy, HighAvailabilityShowsTheClusterSettingTheObjectsUse)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  std::vector<UINT> pages = RwPolicyPropertiesPages();
  auto at = std::find(pages.begin(), pages.end(), UINT(IDD_PROP_HA));
  ASSERT_NE(at, pages.end());
  int haTab = int(at - pages.begin());
  int ticked = -1;
  bool left = false;
  NxDialogScript script;
  script.Expect("Properties Setup", [&](NxDialogDriver &d) {
    d.SelectTab(haTab);
    ASSERT_EQ(d.Sheet()->GetActiveIndex(), haTab);
    ticked = d.Check(IDC_HA_CLUSTERS);
    d.SelectTab(0);
    left = d.Sheet()->GetActiveIndex() == 0;
    d.Click(IDCANCEL);
  });
  boxes.Clear();
  ASSERT_TRUE(driver.Command(32819));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(ticked, 1) << "Enable Gateway Clusters";
  EXPECT_TRUE(left);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

// A rule the person adds drops and logs nothing until they say otherwise;
// saved and read again it is the same rule.
TEST_F(BundledPolicy, ANewRuleDropsAndDoesNotTrack)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  CNxRulesView *grid = GridOf(0);
  ASSERT_NE(grid, nullptr);
  int before = grid->GetRuleCount();
  ASSERT_TRUE(driver.Command(ID_RULE_ADD_BOTTOM));
  ASSERT_EQ(grid->GetRuleCount(), before + 1);
  auto cellNames = [&](int row, int cell) {
    std::vector<std::string> names;
    CRuleCell *c = grid->GetRule(row)->GetCell(cell);
    for (int i = 0; i < c->GetCount(); ++i)
      names.push_back(c->GetAt(i)->GetName());
    return names;
  };
  EXPECT_EQ(cellNames(before, NXRULE_ACTION), (std::vector<std::string>{"drop"}));
  CRuleCell *track = grid->GetRule(before)->GetCell(NXRULE_TRACK);
  ASSERT_EQ(track->GetCount(), 1);
  EXPECT_STREQ(track->GetAt(0)->GetSet()->Name().Text(), "") << "the empty track: no log";
  boxes.Clear();
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  // The rule files name the objects, "Any" and user groups too.
  std::string rules = Read("rules.nxs");
  EXPECT_EQ(rules.find(":type ("), std::string::npos) << rules;
  EXPECT_EQ(rules.find(":color ("), std::string::npos) << rules;
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  grid = GridOf(0);
  ASSERT_EQ(grid->GetRuleCount(), before + 1);
  EXPECT_EQ(cellNames(before, NXRULE_ACTION), (std::vector<std::string>{"drop"}));
  track = grid->GetRule(before)->GetCell(NXRULE_TRACK);
  ASSERT_EQ(track->GetCount(), 1);
  EXPECT_STREQ(track->GetAt(0)->GetSet()->Name().Text(), "");
}

// The status bar's word after a save holds until the next edit: a rule
// added after it is not "saved".
TEST_F(BundledPolicy, TheSavedMessageGoesWithTheNextEdit)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_RULE_ADD_BOTTOM));
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_EQ(driver.PaneText(0), "Save completed successfully!");
  ASSERT_TRUE(driver.Command(ID_RULE_ADD_BOTTOM));
  EXPECT_EQ(driver.PaneText(0), "Ready");
}

// Del, which the Edit menu shows beside Delete Rule, deletes the current
// rule after asking; No keeps it.
TEST_F(BundledPolicy, TheDeleteKeyDeletesTheCurrentRuleAfterAsking)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  CNxRulesView *grid = GridOf(0);
  ASSERT_NE(grid, nullptr);
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 1200, 600, RGB(255, 255, 255)));
  grid->NxDrawInto(&dc);
  int before = grid->GetRuleCount();
  ASSERT_GE(before, 2);
  driver.Click(grid, grid->GetCellRect(1, 0).CenterPoint());
  ASSERT_EQ(grid->GetCurrentRow(), 1);
  boxes.Answer(IDNO);
  driver.Key(grid, VK_DELETE);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Are you sure you want to delete rule number 2?");
  EXPECT_EQ(grid->GetRuleCount(), before);
  CString second = grid->GetRule(1)->GetComment();
  boxes.Clear();
  boxes.Answer(IDYES);
  driver.Key(grid, VK_DELETE);
  EXPECT_EQ(boxes.Shown().size(), 1u);
  ASSERT_EQ(grid->GetRuleCount(), before - 1);
  EXPECT_NE(grid->GetRule(1)->GetComment(), second);
}

// Disable Rule is not offered for compression rules, so nothing could bring a
// disabled one back: every bundled compression rule is in force, each row
// clicked in turn finds the command greyed.
TEST_F(BundledPolicy, EveryCompressionRuleIsInForce)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  CNxRulesView *grid = nullptr;
  for (int tab = 0; tab < Tabs()->GetTabCount() && !grid; ++tab)
    if (dynamic_cast<CCMRulesView *>(Tabs()->GetViewAt(tab))) {
      Tabs()->GetTabCtrl().NxClickTab(tab);
      grid = GridOf(tab);
    }
  ASSERT_NE(grid, nullptr);
  CDC dc;
  ASSERT_TRUE(NxCreateImageDC(dc, 1200, 600, RGB(255, 255, 255)));
  grid->NxDrawInto(&dc);
  ASSERT_EQ(grid->GetRuleCount(), 3);
  for (int row = 0; row < grid->GetRuleCount(); ++row) {
    SCOPED_TRACE(row);
    driver.Click(grid, grid->GetCellRect(row, 0).CenterPoint());
    ASSERT_EQ(grid->GetCurrentRow(), row);
    EXPECT_FALSE(driver.UpdateState(ID_RULE_DISABLE).enabled);
    EXPECT_FALSE(grid->GetRule(row)->IsDisabled());
  }
}

// The bundled sample objects pass their own checks: each opened from its
// manager and OK'd unchanged closes without a word and stays as it was.
TEST_F(BundledPolicy, SampleObjectsOkUnchangedWithoutAComplaint)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  struct Case {
    UINT manager;
    const char *name;
  } cases[] = {{32840, "intranet-uri"}, {32893, "radius-main"}, {32893, "virus-scan"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    CNxObject *object = app->GetStore()->FindObject(c.name);
    ASSERT_NE(object, nullptr);
    bool sheetClosed = false;
    NxDialogScript script;
    script.Expect(130, [&](NxDialogDriver &d) {
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list->FindStringExact(-1, c.name);
      ASSERT_GE(at, 0);
      d.Select(IDC_ADDOBJ_LIST, at);
      d.Click(IDC_ADDOBJ_EDIT);
      d.Click(IDOK);
    });
    script.Expect(0, [&](NxDialogDriver &d) {
      d.Click(IDOK);
      sheetClosed = !d.IsOpen();
      if (!sheetClosed)
        d.Click(IDCANCEL);
    });
    boxes.Clear();
    ASSERT_TRUE(driver.Command(c.manager));
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_TRUE(sheetClosed);
    EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  }
}

// Del and Ctrl+X on the security grid with an object of a cell selected take
// that object out of the cell, never the rule; the only target of an Install
// On cell stays (the program beeps).
class CellDeleteKeys : public AppFixture {
protected:
  CNxRulesView *grid = nullptr;
  CMainTabView *tabs = nullptr;

  std::vector<std::string> CellNames(int row, int cellIndex)
  {
    std::vector<std::string> names;
    CRuleCell *cell = grid->GetRule(row)->GetCell(cellIndex);
    for (int i = 0; cell && i < cell->GetCount(); ++i)
      names.push_back(cell->GetAt(i)->GetName());
    return names;
  }
  // Clicks the first object of a cell, as a person picks it.
  void PickFirstObject(NxUiDriver &ui, int row, int column)
  {
    CRect rect = grid->GetCellRect(row, column);
    ui.Click(grid, CPoint(rect.left + 12, rect.top + 4));
    NxUiDriver::Settle();
    ASSERT_EQ(grid->GetCurrentRow(), row);
    ASSERT_EQ(grid->GetCurrentColumn(), column);
    ASSERT_EQ(grid->GetColumn(column)->GetSelectedItem(), 0) << "the object is selected";
  }
};

struct KeyCase {
  const char *what;
  UINT key;
  UINT held;
};

const KeyCase kKeys[] = {{"Del", VK_DELETE, 0}, {"Ctrl+X", 'X', MK_CONTROL}};

// Rule 2 serves http, https and smtp: each key takes the picked one out.
TEST_F(CellDeleteKeys, TheKeysTakeTheSelectedObjectOutOfItsCell)
{
  ASSERT_TRUE(StartLocal());
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  NxUiDriver ui(app->GetMainFrame());
  const int rules = grid->GetRuleCount();
  ASSERT_EQ(CellNames(1, NXRULE_SERVICES), (std::vector<std::string>{"http", "https", "smtp"}));
  std::vector<std::string> left = {"http", "https", "smtp"};
  for (const KeyCase &k : kKeys) {
    SCOPED_TRACE(k.what);
    boxes.Clear();
    ASSERT_NO_FATAL_FAILURE(PickFirstObject(ui, 1, 3));
    ui.Key(k.key, k.held);
    NxUiDriver::Settle();
    // An unscripted box (the rule's deletion question) fails the test.
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(grid->GetRuleCount(), rules) << "no rule went";
    left.erase(left.begin());
    EXPECT_EQ(CellNames(1, NXRULE_SERVICES), left);
  }
  // Saved, the rule keeps only what is left.
  ASSERT_TRUE(ui.PickMenu(ID_FILE_SAVE));
  NxUiDriver::Settle();
  std::ifstream in(policy + "/rules.nxs");
  std::string saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  size_t rule2 = saved.find("Public services in the DMZ");
  ASSERT_NE(rule2, std::string::npos);
  size_t services = saved.rfind(":services", rule2);
  ASSERT_NE(services, std::string::npos);
  std::string cell = saved.substr(services, saved.find(')', services) - services);
  EXPECT_EQ(cell.find("http"), std::string::npos) << cell;
  EXPECT_NE(cell.find("smtp"), std::string::npos) << cell;
}

// What a key takes out of a cell is cut, not lost: it is on the clipboard,
// and the cell menu of another rule's Service cell offers Paste and puts it
// there.
TEST_F(CellDeleteKeys, TheKeysCutTheObjectSoThatPasteTakesItElsewhere)
{
  ASSERT_TRUE(StartLocal());
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  NxUiDriver ui(app->GetMainFrame());
  ASSERT_EQ(CellNames(0, NXRULE_SERVICES), (std::vector<std::string>{"web"}));
  std::vector<std::string> pasted = {"web"};
  for (const KeyCase &k : kKeys) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(PickFirstObject(ui, 1, 3));
    const std::string cut = CellNames(1, NXRULE_SERVICES).front();
    ui.Key(k.key, k.held);
    NxUiDriver::Settle();
    std::vector<std::string> left = CellNames(1, NXRULE_SERVICES);
    ASSERT_EQ(std::find(left.begin(), left.end(), cut), left.end()) << "taken out";
    bool pasteOffered = false;
    {
      NxPopupMenuPicks popups;
      popups.Pick(ID_CELL_PASTE, [&](const std::vector<NxMenuItemInfo> &items) {
        for (const NxMenuItemInfo &item : items)
          if (item.id == ID_CELL_PASTE)
            pasteOffered = !(item.flags & MF_GRAYED);
      });
      CRect rect = grid->GetCellRect(0, 3);
      ui.RightClick(grid, CPoint(rect.right - 6, rect.bottom - 4));
      NxUiDriver::Settle();
    }
    EXPECT_TRUE(pasteOffered);
    pasted.push_back(cut);
    EXPECT_EQ(CellNames(0, NXRULE_SERVICES), pasted);
  }
}

// The only target of an Install On cell: each key only beeps.
TEST_F(CellDeleteKeys, TheOnlyInstallTargetStaysAndTheKeysBeep)
{
  ASSERT_TRUE(StartLocal());
  ASSERT_NO_FATAL_FAILURE(ShowSecurityGrid(tabs, grid));
  NxUiDriver ui(app->GetMainFrame());
  const int rules = grid->GetRuleCount();
  ASSERT_EQ(CellNames(1, NXRULE_INSTALL), (std::vector<std::string>{"Gateways"}));
  for (const KeyCase &k : kKeys) {
    SCOPED_TRACE(k.what);
    ASSERT_NO_FATAL_FAILURE(PickFirstObject(ui, 1, 6));
    const int beeps = NxBeepCount();
    ui.Key(k.key, k.held);
    NxUiDriver::Settle();
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(NxBeepCount(), beeps + 1);
    EXPECT_EQ(grid->GetRuleCount(), rules);
    EXPECT_EQ(CellNames(1, NXRULE_INSTALL), (std::vector<std::string>{"Gateways"}));
  }
}

// A second editor on a folder another one holds opens read-only; there, a
// gateway whose location is internal and that has IKE matching criteria
// opens from the manager as stored (internal, its Certificates tab shown),
// and nothing is asked.
TEST_F(BundledPolicy, AReadOnlyEditorShowsAnInternalGatewayAsStored)
{
  Edit("objects.nxs", "\t\t\t:location (internal)\n",
       "\t\t\t:location (internal)\n\t\t\t:isakmp.allowed_ca (corp-ca)\n\t\t\t:isakmp.dn (o=corp)\n");
  CPolicyFolderLock first;
  CString holder;
  ASSERT_EQ(CPolicyFolderLock::TAKEN, first.Take(policy.c_str(), &holder));
  boxes.Answer(IDOK);  // who holds the folder
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(app->GetStore()->GetPermissions(), DWORD(RW_PERM_READ_ONLY_SET));
  boxes.Clear();
  NxFrameDriver frame(app->GetMainFrame());
  bool shown = false;
  EditThroughManager(frame, kManageNetworkObjects, "corp-gw", "Workstation Properties", [&](NxDialogDriver &d) {
    shown = true;
    EXPECT_TRUE(d.Check(IDC_HOST_INTERNAL));
    EXPECT_FALSE(d.Check(IDC_HOST_EXTERNAL));
    EXPECT_FALSE(d.Enabled(IDC_HOST_INTERNAL)) << "nothing changes on a read-only sheet";
    bool certificates = false;
    for (int i = 0; i < d.Sheet()->GetPageCount(); ++i)
      certificates = certificates || d.Sheet()->GetPage(i)->GetCaption() == "Certificates";
    EXPECT_TRUE(certificates);
    d.Click(IDCANCEL);
  });
  EXPECT_TRUE(shown);
  // An unscripted box fails the test as it comes; none came.
  EXPECT_TRUE(boxes.Shown().empty());
  app->ExitInstance();
  app.reset();
  first.Release();
}

}  // namespace
