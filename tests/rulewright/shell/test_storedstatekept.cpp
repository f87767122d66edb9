// What an object was stored with is what its windows show and what an
// untouched OK writes back, byte for byte: a bandwidth target on an
// interface with no active direction (invalid from the load on, never
// dropped), a URI resource's UFP server beside wild cards, an Encrypt action
// without diagnostics, a saved query clause that names a removed object.
// And a refused rename names the use that refuses it.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bandwidth/ifinstallcolumn.h"
#include "bandwidth/qdrulesview.h"
#include "bandwidth/qdview.h"
#include "netobj/res/rwnetobjres.h"
#include "objdlg/res/rwresres.h"
#include "platform/qt/controls.h"
#include "platform/test/dialogscript.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/querydlgs.h"
#include "rules/removeobjdlg.h"
#include "rules/rulesview.h"
#include "shell/mainfrm.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/everyreffixture.h"
#include "tests/rulewright/support/storededgehost.h"
#include "tests/support/filetext.h"
#include "tests/rulewright/support/installoncolumn.h"
#include "vpn/res/rwactres.h"

namespace storedstate {

// A machine with the bandwidth module whose one interface has neither
// direction under bandwidth control, as the sheets write it.
constexpr const char *kEdgeHost = kStoredEdgeHost;
constexpr const char *kClusterFirst = kStoredClusterFirst;
// Office's one target, and edge-host's eth0 as a target.
constexpr const char *kOfficeTarget = "\t\t\t\t\t: (\n\t\t\t\t\t\t:target (corp-gw)\n\t\t\t\t\t\t:interface (eth0)\n"
                                      "\t\t\t\t\t\t:direction (outbound)\n\t\t\t\t\t)\n";
constexpr const char *kEdgeTarget = "\t\t\t\t\t: (\n\t\t\t\t\t\t:target (edge-host)\n\t\t\t\t\t\t:interface (eth0)\n"
                                    "\t\t\t\t\t\t:direction (outbound)\n\t\t\t\t\t)\n";

class StoredStateTest : public EveryRefFixture<int> {
protected:
  std::string File(const char *name) { return nxtest::FileText(policy + "/" + name); }
  // The main window's tab of the view kind (0 security, 2 bandwidth) clicked.
  CView *ShowKind(int kind)
  {
    auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
    EXPECT_NE(tabs, nullptr);
    for (int i = 0; tabs && i < tabs->GetTabCount(); ++i)
      if (tabs->KindOfView(tabs->GetViewAt(i)) == kind) {
        NxUiDriver(app->GetMainFrame()).ClickTab(tabs->GetTabCtrl().GetDlgCtrlID(), i);
        NxUiDriver::Settle();
        return tabs->GetViewAt(i);
      }
    return nullptr;
  }
  // What each row's Install On cell of the bandwidth grid draws, row by row.
  std::vector<std::vector<std::string>> InstallOnTexts()
  {
    std::vector<std::vector<std::string>> rows;
    auto *qd = dynamic_cast<CQDView *>(ShowKind(2));
    CNxRulesView *grid = qd ? qd->GetRulesView() : nullptr;
    for (int c = 0; grid && c < grid->GetColumnCount(); ++c)
      if (auto *column = dynamic_cast<CInterfaceInstallOnColumn *>(grid->GetColumn(c)))
        for (int row = 0; row < grid->GetRuleCount(); ++row) {
          CRecordingDC dc(400, 200);
          CSize size = column->GetCellSize(&dc, row);
          column->DrawCell(&dc, row, CRect(0, 0, size.cx, size.cy));
          rows.emplace_back();
          for (const NxDcOp &op : dc.Texts())
            rows.back().push_back(op.text.GetString());
        }
    return rows;
  }
  // The manager (menu) lists name: picked, Edit; step answers its window.
  void EditInManager(UINT menu, const char *name, const std::string &caption, std::function<void(NxDialogDriver &)> step)
  {
    NxDialogScript script;
    PickInManager(name, IDC_ADDOBJ_EDIT, script);
    script.Expect(caption, step);
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(menu));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  static void TypeOver(NxDialogDriver &d, int id, const char *text)
  {
    NxUiDriver ui(d.Window());
    ui.KeyIn(id, 'A', MK_CONTROL);
    ui.Type(text);
  }
};

// The bundled policy with edge-host beside corp-gw in Office's Install On:
// the target shows "(invalid)" from the load on, an untouched OK of
// edge-host's sheet keeps it there, and Save writes the files as they were.
TEST_F(StoredStateTest, ATargetWithoutAnActiveDirectionIsInvalidFromTheLoadAndStays)
{
  // The bundled policy, not the fixture's.
  std::filesystem::copy(NX_SOURCE_DIR "/policy", policy,
                        std::filesystem::copy_options::overwrite_existing | std::filesystem::copy_options::recursive);
  Edit("objects.nxs", kClusterFirst, std::string(kEdgeHost) + kClusterFirst);
  Edit("qdrules.nxs", kOfficeTarget, std::string(kOfficeTarget) + kEdgeTarget);
  ASSERT_NO_FATAL_FAILURE(StartOnTheFiles());
  ShowMainFrame();
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string qdBefore = File("qdrules.nxs"), objectsBefore = File("objects.nxs");
  ASSERT_NE(qdBefore.find(":target (edge-host)"), std::string::npos);
  using Rows = std::vector<std::vector<std::string>>;
  const Rows expected = {{"corp-gw eth0", "edge-host eth0 (invalid)"}, {"All"}};
  EXPECT_EQ(InstallOnTexts(), expected) << "as loaded";

  EditInManager(ID_MANAGE_NETOBJ, "edge-host", "Workstation Properties", [](NxDialogDriver &d) {
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  EXPECT_TRUE(boxes.Shown().empty());
  EXPECT_EQ(InstallOnTexts(), expected) << "after the OK";
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string qdAfter = File("qdrules.nxs"), objectsAfter = File("objects.nxs");
  EXPECT_TRUE(qdAfter == qdBefore) << nxtest::FirstDifference(qdBefore, qdAfter);
  EXPECT_TRUE(objectsAfter == objectsBefore) << nxtest::FirstDifference(objectsBefore, objectsAfter);
}

// The same target alone in Office's cell (the policy with every reference):
// "(invalid)" from the load on; its gateway's sheet opened from the cell and
// OKed untouched leaves the cell and the file as they were.
TEST_F(StoredStateTest, ATargetAloneInItsCellIsInvalidFromTheLoadAndStays)
{
  ASSERT_NO_FATAL_FAILURE(StartOnTheFiles());
  ShowMainFrame();
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string before = File("qdrules.nxs");
  ASSERT_FALSE(InstallOnTexts().empty());
  EXPECT_EQ(InstallOnTexts()[0], std::vector<std::string>{"edge-host eth0 (invalid)"}) << "as loaded";

  auto *qd = dynamic_cast<CQDView *>(ShowKind(2));
  ASSERT_NE(qd, nullptr);
  CNxRulesView *grid = qd->GetRulesView();
  const int install = InstallOnColumnOf(grid);
  ASSERT_GE(install, 0);
  CRect cell = grid->GetCellRect(0, install);
  NxDialogScript script;
  script.Expect(std::string("Workstation Properties"), [](NxDialogDriver &d) {
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  NxUiDriver(app->GetMainFrame()).DoubleClick(grid, CPoint(cell.left + 30, cell.top + 6));
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(InstallOnTexts()[0], std::vector<std::string>{"edge-host eth0 (invalid)"}) << "after the OK";
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string after = File("qdrules.nxs");
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);
}

// intranet-uri matches by wild cards and keeps a UFP server: an untouched OK
// writes it as stored, and a rename only renames it.
TEST_F(StoredStateTest, AUriResourceKeepsItsUfpServerBesideWildCards)
{
  ASSERT_NO_FATAL_FAILURE(StartOnTheFiles());
  ShowMainFrame();
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string before = File("objects.nxs");
  ASSERT_NE(before.find(":refname (\"#_url-filter\")"), std::string::npos);

  EditInManager(ID_MANAGE_RESOURCES, "intranet-uri", "URI Definition", [](NxDialogDriver &d) {
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_NO_FATAL_FAILURE(Save());
  std::string after = File("objects.nxs");
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);

  EditInManager(ID_MANAGE_RESOURCES, "intranet-uri", "URI Definition", [](NxDialogDriver &d) {
    TypeOver(d, IDC_URI_NAME, "intranet-urls");
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  ASSERT_NO_FATAL_FAILURE(Save());
  after = File("objects.nxs");
  std::string renamed = before;
  const std::string opening = "\t\t: (intranet-uri\n";
  renamed.replace(renamed.find(opening), opening.size(), "\t\t: (intranet-urls\n");
  EXPECT_TRUE(after == renamed) << nxtest::FirstDifference(renamed, after);
}

// Rule 4's Encrypt action double-clicked and OKed untouched: the rules file
// is written as stored, with no diagnostics added.
TEST_F(StoredStateTest, AnEncryptActionsUntouchedOkWritesTheRuleAsStored)
{
  ASSERT_NO_FATAL_FAILURE(StartOnTheFiles());
  ShowMainFrame();
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string before = File("rules.nxs");
  auto *grid = dynamic_cast<CNxRulesView *>(ShowKind(0));
  ASSERT_NE(grid, nullptr);
  NxDialogScript script;
  script.Expect("Encryption Properties", [](NxDialogDriver &d) {
    EXPECT_EQ(d.Check(IDC_ENC_DIAG_NONE), BST_CHECKED);
    NxUiDriver(d.Window()).Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  });
  const int peerRule = 2, actionColumn = 4;  // "Traffic to the peer is encrypted"
  NxUiDriver(app->GetMainFrame()).DoubleClick(grid, grid->GetCellRect(peerRule, actionColumn).CenterPoint());
  NxUiDriver::Settle();
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string after = File("rules.nxs");
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);
}

// A saved query whose clause looks for web-srv2, an object since removed:
// its clause shows the name in "In List" and OK stands, the rules file is
// written as it was; taken out, the name is offered nowhere and OK greys.
TEST_F(StoredStateTest, AQueryClauseShowsTheRemovedObjectItNames)
{
  Edit("rules.nxs", "\t\t\t:agents (", "\t\t\t:\"to web\" (");
  Edit("rules.nxs", ":column (src)", ":column (dst)");
  Edit("rules.nxs", "\t\t\t\t\t\t: agent-host\n", "\t\t\t\t\t\t: (web-srv2)\n");
  ASSERT_NO_FATAL_FAILURE(StartOnTheFiles());
  ShowMainFrame();
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string before = File("rules.nxs");
  ASSERT_NE(before.find(": (web-srv2)"), std::string::npos);
  ShowKind(0);

  std::vector<std::string> clauses, inList, outListed;
  bool okEnabled = false, okAfterRemove = true;
  auto open = [&](bool remove) {
    NxDialogScript script;
    script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
      ClickListBoxName(d, IDC_QUERIES_LIST, "to web");
      NxUiDriver ui(d.Window());
      ui.Click(IDC_QUERIES_EDIT);
      ui.Click(IDOK);
    });
    script.Expect(IDD_RULE_QUERY, [&](NxDialogDriver &d) {
      clauses = ListBoxTexts(d, IDC_QUERY_CLAUSES);
      NxUiDriver ui(d.Window());
      ui.ClickRow(IDC_QUERY_CLAUSES, 0);
      ui.Click(IDC_QUERY_EDIT);
      ui.Click(remove ? IDCANCEL : IDOK);
    });
    script.Expect(IDD_RULE_QUERY_CLAUSE, [&](NxDialogDriver &d) {
      NxUiDriver ui(d.Window());
      inList = ListBoxTexts(d, IDC_CLAUSE_IN);
      okEnabled = d.Enabled(IDOK);
      if (!remove) {
        ui.Click(IDOK);
        EXPECT_FALSE(d.IsOpen());
        return;
      }
      ui.ClickRow(IDC_CLAUSE_IN, 0);
      ui.Click(IDC_CLAUSE_REMOVE);
      EXPECT_TRUE(ListBoxTexts(d, IDC_CLAUSE_IN).empty());
      outListed = ListBoxTexts(d, IDC_CLAUSE_OUT);
      okAfterRemove = d.Enabled(IDOK);
      ui.Click(IDCANCEL);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_RULE_QUERIES));
    EXPECT_EQ(script.Remaining(), 0u);
  };
  ASSERT_NO_FATAL_FAILURE(open(false));
  EXPECT_EQ(clauses, std::vector<std::string>{"dst is {web-srv2}"});
  EXPECT_EQ(inList, std::vector<std::string>{"web-srv2"});
  EXPECT_TRUE(okEnabled);
  ASSERT_NO_FATAL_FAILURE(Save());
  const std::string after = File("rules.nxs");
  EXPECT_TRUE(after == before) << nxtest::FirstDifference(before, after);

  ASSERT_NO_FATAL_FAILURE(open(true));
  EXPECT_FALSE(okAfterRemove);
  EXPECT_FALSE(outListed.empty());
  for (const std::string &name : outListed)
    EXPECT_NE(name, "web-srv2");
}

// A rename refused by what names the object says what names it: pool-net is
// partner-gw's IP pool for Farlink clients, dmz-servers the servers of
// logical server web-farm.
TEST_F(StoredStateTest, ARefusedRenameNamesTheUseFound)
{
  ASSERT_NO_FATAL_FAILURE(StartOnTheFiles());
  ShowMainFrame();
  struct Case {
    const char *name, *newName;
    UINT dialog;  // the group's dialog; 0: the network's sheet
    int nameId;
    const char *message;
  } cases[] = {
      {"pool-net", "pool-net2", 0, IDC_NETWORK_NAME,
       "Can not change network name while it is in use in partner-gw's IP pool for Farlink clients. All "
       "modifications will be aborted."},
      {"dmz-servers", "dmz-group", IDD_GROUP_PROPERTIES, IDC_GROUP_NAME,
       "Can not change group name while it is in use in logical server web-farm. All modifications will be "
       "aborted."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string shown;
    NxDialogScript script;
    PickInManager(c.name, IDC_ADDOBJ_EDIT, script);
    auto rename = [&](NxDialogDriver &d) {
      TypeOver(d, c.nameId, c.newName);
      NxUiDriver(d.Window()).Click(IDOK);
    };
    if (c.dialog)
      script.Expect(c.dialog, rename);
    else
      script.Expect(std::string("Network Properties"), rename);
    script.Expect(IDD_REMOVE_OBJECT, [&](NxDialogDriver &d) {
      shown = d.Text(IDC_REMOVE_MESSAGE);
      NxUiDriver(d.Window()).Click(IDC_REMOVE_CLOSE);
    });
    ASSERT_TRUE(NxUiDriver(app->GetMainFrame()).PickMenu(ID_MANAGE_NETOBJ));
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(shown, c.message);
    EXPECT_NE(app->GetStore()->FindObject(c.name), nullptr) << "not renamed";
  }
}

}  // namespace storedstate
