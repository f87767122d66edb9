// The security grid's Time cell in the running editor: Add picks a time
// object (or a new time object or group made from the picker), Edit and a
// double click open its sheet, Delete gives the cell back to Any; Save and a
// restart keep it, on the local policy files and on the test server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxgroupobj.h"
#include "common/nxkeyobj.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "nxset/nxsetfile.h"
#include "objdlg/res/rwtimeres.h"
#include "platform/test/framedriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulebase.h"
#include "rules/model/rulecell.h"
#include "rules/model/ruletab.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/storedcells.h"
#include "tests/support/filetext.h"

namespace {

enum : UINT { kReload = 32877, kNewTime = 32883, kNewTimeGroup = 32884 };
const int kTimeColumn = 7;
const char *const kTimeSheet = "Time object Properties";

using Names = std::vector<std::string>;

// The form a security rule's Time cell holding one object is written in.
std::string TimeCellOf(const char *name) { return std::string(":time (\n\t\t\t\t: ") + name + "\n\t\t\t)"; }

template <class Base>
class TimeCellBase : public Base {
protected:
  CNxRulesView *View() { return dynamic_cast<CNxRulesView *>(this->app->m_securityRuleView); }
  CRuleCell *Cell(int row)
  {
    CRuleBase *base = this->app->GetRulesDoc()->GetSelected(0);
    CNxRuleGeneral *rule = base ? base->GetTab(0)->GetRule(row) : nullptr;
    return rule ? rule->GetCell(View()->GetColumn(kTimeColumn)->GetCellIndex()) : nullptr;
  }
  Names InCell(int row)
  {
    Names out;
    CRuleCell *cell = Cell(row);
    for (int i = 0; cell && i < cell->GetCount(); ++i)
      out.push_back(cell->GetAt(i)->GetName());
    return out;
  }
  CPoint CellPoint(int row) { return View()->GetCellRect(row, kTimeColumn).CenterPoint(); }
  // Right-click on the Time cell of row, then each pick in turn (the cell
  // menu's command, then a New menu's); the cell menu's items are kept.
  std::vector<NxMenuItemInfo> PickInTimeCell(int row, std::vector<UINT> picks)
  {
    std::vector<NxMenuItemInfo> items;
    NxPopupMenuScript menus;
    for (size_t i = 0; i < picks.size(); ++i)
      menus.Pick(picks[i], i ? NxPopupMenuScript::Check() : [&](const std::vector<NxMenuItemInfo> &shown) {
        items = shown;
      });
    NxFrameDriver(this->app->GetMainFrame()).RightClick(View(), CellPoint(row));
    EXPECT_EQ(menus.Remaining(), 0u) << "a menu did not open";
    return items;
  }
  static bool Greyed(const std::vector<NxMenuItemInfo> &items, UINT id)
  {
    for (const NxMenuItemInfo &item : items)
      if (item.id == id)
        return (item.flags & MF_GRAYED) != 0;
    ADD_FAILURE() << "no item " << id;
    return true;
  }
  // Add... in the Time cell of row, the named object picked in the picker
  // and OK; what the picker showed comes back.
  struct Picker {
    CString caption, label;
    Names listed;
  };
  Picker AddToTimeCell(int row, const char *name)
  {
    Picker seen;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      d.Window()->GetWindowText(seen.caption);
      seen.label = d.Text(IDC_ADDOBJ_GROUP);
      seen.listed = AddObjectListed(d);
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list->FindStringExact(-1, name);
      EXPECT_GE(at, 0) << name << " is not offered";
      d.Select(IDC_ADDOBJ_LIST, at);
      d.Click(IDOK);
    });
    PickInTimeCell(row, {ID_CELL_ADD});
    EXPECT_EQ(script.Remaining(), 0u) << "the time picker did not open";
    return seen;
  }
};

using TimeCellTest = TimeCellBase<AppFixture>;

// Rule 1's Time cell on the local policy: Add, Edit, a double click, Delete
// and Add again; the save and a restart keep what the cell holds, written as
// the editor writes a time cell.
TEST_F(TimeCellTest, ATimeObjectGoesIntoTheCellAndIsKeptBySaveAndRestart)
{
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(View(), nullptr);
  ASSERT_EQ(InCell(0), Names{});

  // On Any only Add has something to do.
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
    std::vector<NxMenuItemInfo> items = PickInTimeCell(0, {ID_CELL_ADD});
    EXPECT_FALSE(Greyed(items, ID_CELL_ADD));
    EXPECT_TRUE(Greyed(items, ID_CELL_EDIT));
    EXPECT_TRUE(Greyed(items, ID_CELL_DELETE));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(InCell(0), Names{});
  EXPECT_FALSE(app->GetRulesDoc()->IsModified()) << "Cancel changes nothing";

  Picker seen = AddToTimeCell(0, "work-hours");
  EXPECT_STREQ(seen.caption, "Add Object");
  EXPECT_STREQ(seen.label, "Existing Objects: ");
  EXPECT_EQ(seen.listed, Names{"work-hours"});
  EXPECT_EQ(InCell(0), Names{"work-hours"});
  EXPECT_TRUE(app->GetRulesDoc()->IsModified());

  // The same object a second time is refused in the picker.
  {
    boxes.Answer(IDOK);
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
      d.Select(IDC_ADDOBJ_LIST, 0);
      d.Click(IDOK);
      d.Click(IDCANCEL);
    });
    PickInTimeCell(0, {ID_CELL_ADD});
    ASSERT_EQ(boxes.Shown().size(), 1u);
    boxes.Clear();
  }
  EXPECT_EQ(InCell(0), Names{"work-hours"});

  // Edit... opens the time object's sheet on the object in the cell.
  CNxObject *workHours = app->GetStore()->GetCategory(NXCAT_TIMEOBJ)->Lookup("work-hours");
  ASSERT_NE(workHours, nullptr);
  {
    NxDialogScript script;
    CString name;
    script.Expect(kTimeSheet, [&](NxDialogDriver &d) {
      name = d.Text(IDC_TIME_NAME);
      d.Type(IDC_TIME_COMMENT, "Office hours");
      d.Click(IDOK);
    });
    std::vector<NxMenuItemInfo> items = PickInTimeCell(0, {ID_CELL_EDIT});
    EXPECT_FALSE(Greyed(items, ID_CELL_EDIT));
    EXPECT_FALSE(Greyed(items, ID_CELL_DELETE));
    EXPECT_EQ(script.Remaining(), 0u) << "Edit opened no sheet";
    EXPECT_STREQ(name, "work-hours");
  }
  EXPECT_STREQ(GetAttrString(workHours->GetSet(), NxAtom("comments")), "Office hours");

  // A double click on the object opens the same sheet.
  {
    NxDialogScript script;
    CString comment;
    script.Expect(kTimeSheet, [&](NxDialogDriver &d) {
      comment = d.Text(IDC_TIME_COMMENT);
      d.Click(IDCANCEL);
    });
    NxFrameDriver(app->GetMainFrame()).DoubleClick(View(), CellPoint(0));
    EXPECT_EQ(script.Remaining(), 0u) << "the double click opened no sheet";
    EXPECT_STREQ(comment, "Office hours");
  }

  // Delete gives the cell back to Any; the rule is written so.
  PickInTimeCell(0, {ID_CELL_DELETE});
  EXPECT_EQ(InCell(0), Names{});
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_NE(NthRuleText(nxtest::FileText(policy + "/rules.nxs"), 0).find(":time (\n\t\t\t\t: (Any)\n\t\t\t)"),
            std::string::npos);

  AddToTimeCell(0, "work-hours");
  ASSERT_EQ(InCell(0), Names{"work-hours"});
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  std::string rule = NthRuleText(nxtest::FileText(policy + "/rules.nxs"), 0);
  EXPECT_NE(rule.find(TimeCellOf("work-hours")), std::string::npos) << rule;

  app.reset();
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(InCell(0), Names{"work-hours"});
  EXPECT_EQ(InCell(1), Names{}) << "the other rules keep Any";
  workHours = app->GetStore()->GetCategory(NXCAT_TIMEOBJ)->Lookup("work-hours");
  ASSERT_NE(workHours, nullptr);
  EXPECT_STREQ(GetAttrString(workHours->GetSet(), NxAtom("comments")), "Office hours");
}

// New Time... in the picker makes a time object through its sheet; it is
// the one chosen, and the save keeps it in the time objects and in the cell.
TEST_F(TimeCellTest, ATimeObjectMadeInThePickerGoesIntoTheCell)
{
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(View(), nullptr);
  std::vector<UINT> offered;
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  script.Expect(kTimeSheet, [](NxDialogDriver &d) {
    d.Type(IDC_TIME_NAME, "night");
    d.Type(IDC_TIME_FROM1, "22:00");
    d.Type(IDC_TIME_TO1, "23:59");
    d.Click(IDOK);
  });
  NxPopupMenuScript menus;
  menus.Pick(ID_CELL_ADD);
  menus.Pick(kNewTime, [&](const std::vector<NxMenuItemInfo> &items) {
    for (const NxMenuItemInfo &item : items)
      offered.push_back(item.id);
  });
  NxFrameDriver driver(app->GetMainFrame());
  driver.RightClick(View(), CellPoint(1));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(offered, (std::vector<UINT>{kNewTime, kNewTimeGroup}));
  EXPECT_EQ(InCell(1), Names{"night"});
  CNxObject *night = app->GetStore()->GetCategory(NXCAT_TIMEOBJ)->Lookup("night");
  ASSERT_NE(night, nullptr);
  EXPECT_NE(dynamic_cast<CNxTimeObj *>(night), nullptr);

  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  std::string rule = NthRuleText(nxtest::FileText(policy + "/rules.nxs"), 1);
  EXPECT_NE(rule.find(TimeCellOf("night")), std::string::npos) << rule;
  app.reset();
  ASSERT_TRUE(StartLocal());
  EXPECT_EQ(InCell(1), Names{"night"});
  night = app->GetStore()->GetCategory(NXCAT_TIMEOBJ)->Lookup("night");
  ASSERT_NE(night, nullptr);
  EXPECT_STREQ(GetAttrString(night->GetSet(), NxAtom("from_hour1")), "22");
}

// New Group... makes a group of time objects in the group dialog, which
// offers the time objects; the group goes into the cell and is kept.
TEST_F(TimeCellTest, AGroupOfTimeObjectsMadeInThePickerGoesIntoTheCell)
{
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(View(), nullptr);
  Names outside;
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [](NxDialogDriver &d) {
    d.Click(IDC_ADDOBJ_NEW);
    d.Click(IDOK);
  });
  script.Expect(IDD_GROUP_PROPERTIES, [&](NxDialogDriver &d) {
    d.Type(IDC_GROUP_NAME, "office");
    outside = ListBoxTexts(d, IDC_GROUP_OUT);
    d.Select(IDC_GROUP_OUT, 0);
    d.Click(IDC_GROUP_ADD);
    d.Click(IDOK);
  });
  NxPopupMenuScript menus;
  menus.Pick(ID_CELL_ADD);
  menus.Pick(kNewTimeGroup);
  NxFrameDriver driver(app->GetMainFrame());
  driver.RightClick(View(), CellPoint(2));
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(outside, Names{"work-hours"});
  EXPECT_EQ(InCell(2), Names{"office"});

  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  std::string rule = NthRuleText(nxtest::FileText(policy + "/rules.nxs"), 2);
  EXPECT_NE(rule.find(TimeCellOf("office")), std::string::npos) << rule;
  app.reset();
  ASSERT_TRUE(StartLocal());
  ASSERT_EQ(InCell(2), Names{"office"});
  auto *group = dynamic_cast<CNxGroupObj *>(Cell(2)->GetAt(0));
  ASSERT_NE(group, nullptr);
  ASSERT_EQ(group->GetMembers().GetCount(), 1);
  EXPECT_STREQ(static_cast<CNxObject *>(group->GetMembers().GetHead())->GetName(), "work-hours");
}

// Without the right to edit objects the picker's New and Remove are greyed
// and Edit reads View; what is already there can still be chosen.
TEST_F(TimeCellTest, WithoutTheObjectWriteBitThePickerOnlyPicks)
{
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(View(), nullptr);
  app->GetStore()->SetPermissions(0xFFFFFFFF & ~0x40000u);
  bool newEnabled = true, removeEnabled = true;
  CString edit;
  NxDialogScript script;
  script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
    d.Select(IDC_ADDOBJ_LIST, 0);
    newEnabled = d.Enabled(IDC_ADDOBJ_NEW);
    removeEnabled = d.Enabled(IDC_ADDOBJ_REMOVE);
    edit = d.Text(IDC_ADDOBJ_EDIT);
    d.Click(IDOK);
  });
  PickInTimeCell(0, {ID_CELL_ADD});
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_FALSE(newEnabled);
  EXPECT_FALSE(removeEnabled);
  EXPECT_STREQ(edit, "&View");
  EXPECT_EQ(InCell(0), Names{"work-hours"});
}

using TimeCellServerTest = TimeCellBase<EditorServerFixture<AppFixture>>;

// Against the test server: the saved rule base the server keeps holds the
// time object in rule 1's Time cell, and a new session shows it there.
TEST_F(TimeCellServerTest, TheServersRulesFileHoldsTheTimeObject)
{
  std::string served;
  ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
  ASSERT_NE(View(), nullptr);
  ASSERT_EQ(InCell(0), Names{});
  AddToTimeCell(0, "work-hours");
  ASSERT_EQ(InCell(0), Names{"work-hours"});
  ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
  EXPECT_FALSE(app->GetRulesDoc()->IsModified());

  std::string reason;
  NxSet *stored = nxset_read_file((served + "/rules.nxs").c_str(), nullptr, &reason);
  ASSERT_NE(stored, nullptr) << reason;
  EXPECT_EQ(StoredCellNames(stored, {"rule-base"}, 0, "time"), Names{"work-hours"});
  EXPECT_EQ(StoredCellNames(stored, {"rule-base"}, 1, "time"), Names{"Any"});
  nxset_release(stored);

  app.reset();
  ASSERT_TRUE(StartConnected());
  boxes.AllowUnscriptedOk(false);
  ASSERT_NE(View(), nullptr);
  EXPECT_EQ(InCell(0), Names{"work-hours"});
}

}  // namespace
