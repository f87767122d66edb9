// The Time cells of the bandwidth and compression grids in the running
// editor: Add picks a time object, Edit and a double click open its sheet,
// Delete gives the cell back to Any; Save and a restart keep it, on the local
// policy files and on the test server.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bandwidth/cmrulesview.h"
#include "bandwidth/model/cmrule.h"
#include "bandwidth/model/qdrule.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "nxset/nxset.h"
#include "nxset/nxsetfile.h"
#include "objdlg/res/rwtimeres.h"
#include "platform/test/framedriver.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/model/rulecell.h"
#include "rules/rulecolumns.h"
#include "rules/rulesdoc.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/serverfixture.h"
#include "tests/rulewright/support/storedcells.h"
#include "tests/support/filetext.h"

namespace {

using TimeNames = std::vector<std::string>;
const int kQDTimeColumn = 7;
const int kCMTimeColumn = 6;
const char *const kTimeObjectSheet = "Time object Properties";

template <class Base>
class TrafficTimeCells : public Base {
protected:
  // The grid of the first tab that shows a View; with show its tab is
  // clicked, as a person brings it forward before working in it.
  template <class View>
  View *Grid(bool show)
  {
    CMainTabView *tabs = GetMainTabView();
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i) {
      View *view = dynamic_cast<View *>(tabs->GetViewAt(i));
      if (auto *qd = dynamic_cast<CQDView *>(tabs->GetViewAt(i)))
        view = dynamic_cast<View *>(qd->GetRulesView());
      if (!view)
        continue;
      if (show) {
        NxUiDriver(this->app->GetMainFrame()).ClickTab(tabs->GetTabCtrl().GetDlgCtrlID(), i);
        NxUiDriver::Settle();
      }
      return view;
    }
    return nullptr;
  }
  CQDRulesView *Bandwidth() { return Grid<CQDRulesView>(true); }
  CCMRulesView *Compression() { return Grid<CCMRulesView>(true); }
  static TimeNames Names(CRuleCell *cell)
  {
    TimeNames out;
    for (int i = 0; cell && i < cell->GetCount(); ++i)
      out.push_back(cell->GetAt(i)->GetName());
    return out;
  }
  TimeNames BandwidthTime(int row) { return Names(Grid<CQDRulesView>(false)->GetQDRule(row)->GetCell(QDRULE_TIME)); }
  TimeNames CompressionTime(int row) { return Names(Grid<CCMRulesView>(false)->GetCMRule(row)->GetCell(CMRULE_TIME)); }
  // Right-click on the cell and each pick in turn; the cell menu's items
  // come back.
  std::vector<NxMenuItemInfo> PickInCell(CNxRulesView *view, int row, int column, UINT pick)
  {
    std::vector<NxMenuItemInfo> items;
    NxPopupMenuScript menus;
    menus.Pick(pick, [&](const std::vector<NxMenuItemInfo> &shown) { items = shown; });
    NxFrameDriver(this->app->GetMainFrame()).RightClick(view, view->GetCellRect(row, column).CenterPoint());
    EXPECT_EQ(menus.Remaining(), 0u) << "no menu opened";
    return items;
  }
  static bool IsGreyed(const std::vector<NxMenuItemInfo> &items, UINT id)
  {
    for (const NxMenuItemInfo &item : items)
      if (item.id == id)
        return (item.flags & MF_GRAYED) != 0;
    ADD_FAILURE() << "no item " << id;
    return true;
  }
  // Add... in the cell, the named time object picked; the names the picker
  // listed come back.
  TimeNames PickTimeObject(CNxRulesView *view, int row, int column, const char *name)
  {
    TimeNames listed;
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      listed = AddObjectListed(d);
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      int at = list->FindStringExact(-1, name);
      EXPECT_GE(at, 0) << name;
      d.Select(IDC_ADDOBJ_LIST, at);
      d.Click(IDOK);
    });
    std::vector<NxMenuItemInfo> items = PickInCell(view, row, column, ID_CELL_ADD);
    EXPECT_FALSE(IsGreyed(items, ID_CELL_ADD));
    EXPECT_EQ(script.Remaining(), 0u) << "the time picker did not open";
    return listed;
  }
  // Edit... and a double click in the cell each open the time object's
  // sheet on the named object; both are cancelled.
  void ExpectSheetFromCell(CNxRulesView *view, int row, int column, const char *name)
  {
    CString fromMenu, fromDoubleClick;
    {
      NxDialogScript script;
      script.Expect(kTimeObjectSheet, [&](NxDialogDriver &d) {
        fromMenu = d.Text(IDC_TIME_NAME);
        d.Click(IDCANCEL);
      });
      std::vector<NxMenuItemInfo> items = PickInCell(view, row, column, ID_CELL_EDIT);
      EXPECT_FALSE(IsGreyed(items, ID_CELL_DELETE));
      EXPECT_EQ(script.Remaining(), 0u) << "Edit opened no sheet";
    }
    {
      NxDialogScript script;
      script.Expect(kTimeObjectSheet, [&](NxDialogDriver &d) {
        fromDoubleClick = d.Text(IDC_TIME_NAME);
        d.Click(IDCANCEL);
      });
      NxFrameDriver(this->app->GetMainFrame()).DoubleClick(view, view->GetCellRect(row, column).CenterPoint());
      EXPECT_EQ(script.Remaining(), 0u) << "the double click opened no sheet";
    }
    EXPECT_STREQ(fromMenu, name);
    EXPECT_STREQ(fromDoubleClick, name);
  }
};

using TrafficTimeCellTest = TrafficTimeCells<AppFixture>;

// The bandwidth grid's first rule: Add, Edit, a double click, Delete and
// Add again; Save writes the cell as a time cell is written and a restart
// shows it.
TEST_F(TrafficTimeCellTest, TheBandwidthTimeCellTakesATimeObject)
{
  ASSERT_TRUE(StartLocal());
  CQDRulesView *view = Bandwidth();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(BandwidthTime(0), TimeNames{});

  EXPECT_EQ(PickTimeObject(view, 0, kQDTimeColumn, "work-hours"), TimeNames{"work-hours"});
  EXPECT_EQ(BandwidthTime(0), TimeNames{"work-hours"});
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(1));
  ExpectSheetFromCell(view, 0, kQDTimeColumn, "work-hours");
  PickInCell(view, 0, kQDTimeColumn, ID_CELL_DELETE);
  EXPECT_EQ(BandwidthTime(0), TimeNames{});

  PickTimeObject(view, 0, kQDTimeColumn, "work-hours");
  ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
  std::string text = nxtest::FileText(policy + "/qdrules.nxs");
  // The first rule's own cell: its sub-rules follow it in the file.
  EXPECT_NE(NthRuleText(text, 0).find("\t\t\t\t:time (\n\t\t\t\t\t: work-hours\n\t\t\t\t)"), std::string::npos)
      << text;
  app.reset();
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(Bandwidth(), nullptr);
  EXPECT_EQ(BandwidthTime(0), TimeNames{"work-hours"});
  EXPECT_EQ(BandwidthTime(1), TimeNames{}) << "the Default rule keeps Any";
}

// The compression grid: the second rule's work-hours is edited and deleted
// from its cell, the first rule takes it; Save and a restart keep both.
TEST_F(TrafficTimeCellTest, TheCompressionTimeCellTakesATimeObject)
{
  ASSERT_TRUE(StartLocal());
  CCMRulesView *view = Compression();
  ASSERT_NE(view, nullptr);
  ASSERT_EQ(CompressionTime(0), TimeNames{});
  ASSERT_EQ(CompressionTime(1), TimeNames{"work-hours"});

  ExpectSheetFromCell(view, 1, kCMTimeColumn, "work-hours");
  PickInCell(view, 1, kCMTimeColumn, ID_CELL_DELETE);
  EXPECT_EQ(CompressionTime(1), TimeNames{});
  EXPECT_TRUE(app->GetRulesDoc()->GetModifiedFlag(2));
  EXPECT_EQ(PickTimeObject(view, 0, kCMTimeColumn, "work-hours"), TimeNames{"work-hours"});
  EXPECT_EQ(CompressionTime(0), TimeNames{"work-hours"});

  ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
  std::string text = nxtest::FileText(policy + "/cmprules.nxs");
  const std::string workHours = "\t\t\t\t:time (\n\t\t\t\t\t: work-hours\n\t\t\t\t)";
  const std::string any = "\t\t\t\t:time (\n\t\t\t\t\t: (Any)\n\t\t\t\t)";
  EXPECT_NE(NthRuleText(text, 0).find(workHours), std::string::npos) << text;
  EXPECT_NE(NthRuleText(text, 1).find(any), std::string::npos) << text;
  app.reset();
  ASSERT_TRUE(StartLocal());
  ASSERT_NE(Compression(), nullptr);
  EXPECT_EQ(CompressionTime(0), TimeNames{"work-hours"});
  EXPECT_EQ(CompressionTime(1), TimeNames{});
}

using TrafficTimeCellServerTest = TrafficTimeCells<EditorServerFixture<AppFixture>>;

// Against the test server: the bandwidth and compression rule files the
// server keeps name the time object, and a new session shows it.
TEST_F(TrafficTimeCellServerTest, TheServersRuleFilesHoldTheTimeObject)
{
  std::string served;
  ASSERT_NO_FATAL_FAILURE(ConnectToServedCopy(served));
  g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  ASSERT_NE(Bandwidth(), nullptr);
  ASSERT_NE(Compression(), nullptr);
  PickTimeObject(Bandwidth(), 0, kQDTimeColumn, "work-hours");
  PickTimeObject(Compression(), 0, kCMTimeColumn, "work-hours");
  ASSERT_EQ(BandwidthTime(0), TimeNames{"work-hours"});
  ASSERT_EQ(CompressionTime(0), TimeNames{"work-hours"});
  ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));

  struct {
    const char *file, *base;
  } files[] = {{"qdrules.nxs", "qd-rule-base"}, {"cmprules.nxs", "cmp-rule-base"}};
  for (auto &f : files) {
    SCOPED_TRACE(f.file);
    std::string reason;
    NxSet *stored = nxset_read_file((served + "/" + f.file).c_str(), nullptr, &reason);
    ASSERT_NE(stored, nullptr) << reason;
    EXPECT_EQ(StoredCellNames(stored, {f.base, "rnode"}, 0, "time"), TimeNames{"work-hours"});
    nxset_release(stored);
  }

  app.reset();
  ASSERT_TRUE(StartConnected());
  boxes.AllowUnscriptedOk(false);
  ASSERT_NE(Bandwidth(), nullptr);
  ASSERT_NE(Compression(), nullptr);
  EXPECT_EQ(BandwidthTime(0), TimeNames{"work-hours"});
  EXPECT_EQ(CompressionTime(0), TimeNames{"work-hours"});
}

}  // namespace
