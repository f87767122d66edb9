// A gateway's interfaces edited as a person edits them on the bundled
// policy: each Spoof Tracking choice is kept and shown again, and removing an
// interface that a compression rule is installed on asks first and shows the
// rule's target as invalid at once.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "bandwidth/cmrulesview.h"
#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "netobj/res/rwhostres.h"
#include "netobj/res/rwnetobjres.h"
#include "nxset/nxset.h"
#include "platform/qt/controls.h"
#include "platform/qt/listctrl.h"
#include "platform/qt/tabctrl.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/uidriver.h"
#include "rules/addobjdlg.h"
#include "rules/rulecolumns.h"
#include "rules/rulesview.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/managerpick.h"
#include "tests/rulewright/support/interfacerow.h"

namespace {

class InterfaceEditsTest : public AppFixture {
protected:
  void StartEditing()
  {
    ASSERT_TRUE(StartLocal());
    app->GetStore()->SetPermissions(0x7fffffff);
  }
  void Restart()
  {
    app.reset();
    NxResetQueue();
    StartEditing();
  }
  // Network Objects manager: the gateway picked and edited; its sheet runs
  // step, and more adds the windows that step opens.
  void EditGateway(const char *name, std::function<void(NxDialogDriver &)> step,
                   std::function<void(NxDialogScript &)> more)
  {
    NxFrameDriver driver(app->GetMainFrame());
    ASSERT_TRUE(::EditThroughManager(driver, ID_MANAGE_NETOBJ, name, "Workstation Properties", step, more));
  }
  // The main window on screen with the compression tab picked; its grid.
  CNxRulesView *ShowCompressionTab()
  {
    app->GetMainFrame()->ShowWindow(SW_SHOW);
    NxUiDriver::Settle();
    CMainTabView *tabs = GetMainTabView();
    for (int tab = 0; tabs && tab < tabs->GetTabCount(); ++tab)
      if (auto *grid = dynamic_cast<CCMRulesView *>(tabs->GetViewAt(tab))) {
        NxUiDriver(tabs).ClickTab(1, tab);
        NxUiDriver::Settle();
        return grid;
      }
    return nullptr;
  }
  NxSet *Interface(const char *owner, const char *key)
  {
    CNxObject *object = app->GetStore()->GetCategory(NXCAT_NETOBJ)->Lookup(owner);
    return object && object->GetSet() ? object->GetSet()->Find(NxAtom(key)) : nullptr;
  }
  // The stored Spoof Tracking of an interface; "(none)" when it has none.
  std::string StoredLog(const char *owner, const char *key)
  {
    NxSet *face = Interface(owner, key);
    NxSet *log = face ? face->Find(NxAtom("netaccesslog")) : nullptr;
    return log ? log->Name().Text() : "(none)";
  }
};

const int kLogRadios[] = {IDC_IFSEC_LOG_NONE, IDC_IFSEC_LOG, IDC_IFSEC_ALERT};

int CheckedLog(NxDialogDriver &d)
{
  for (int id : kLogRadios)
    if (d.Check(id) == BST_CHECKED)
      return id;
  return 0;
}

// branch-gw's eth0 limited to Others + corp-lan with Alert, then each
// Spoof Tracking choice in turn: every one is stored as chosen, the next
// opening shows it, and the last is there after a save and a new start.
TEST_F(InterfaceEditsTest, EverySpoofTrackingChoiceIsKeptAndShownAgain)
{
  StartEditing();
  struct Step {
    int radio;
    const char *stored;
  } steps[] = {{IDC_IFSEC_ALERT, "spoofalert"}, {IDC_IFSEC_LOG, "spoof"},        {IDC_IFSEC_ALERT, "spoofalert"},
               {IDC_IFSEC_LOG_NONE, ""},        {IDC_IFSEC_LOG, "spoof"},        {IDC_IFSEC_LOG_NONE, ""},
               {IDC_IFSEC_ALERT, "spoofalert"}};
  int shown = -1, previous = 0;
  bool first = true;
  for (const Step &step : steps) {
    SCOPED_TRACE(step.stored);
    EditGateway("branch-gw", [&](NxDialogDriver &d) {
      PickSheetTab(d, "Interfaces");
      d.ClickListItem(IDC_IFTAB_LIST, InterfaceRow(d, "eth0"));
      d.Click(IDC_IFTAB_EDIT);
      d.Click(IDOK);
      EXPECT_FALSE(d.IsOpen());
    }, [&](NxDialogScript &script) {
      script.Expect("Interface Properties", [&](NxDialogDriver &d) {
        PickSheetTab(d, "Security");
        shown = CheckedLog(d);
        if (first) {
          d.Click(IDC_IFSEC_OTHERS_PLUS);
          auto *combo = dynamic_cast<CComboBox *>(d.Item(IDC_IFSEC_OTHERS_COMBO));
          int at = -1;
          for (int i = 0; combo && i < combo->GetCount() && at < 0; ++i)
            if (auto *object = static_cast<CNxObject *>(combo->GetItemDataPtr(i)))
              if (!strcmp(object->GetName(), "corp-lan"))
                at = i;
          ASSERT_GE(at, 0);
          d.Select(IDC_IFSEC_OTHERS_COMBO, at);
          first = false;
        }
        d.Click(step.radio);
        d.Click(IDOK);
        EXPECT_FALSE(d.IsOpen());
      });
    });
    EXPECT_EQ(shown, previous) << "the opening shows the choice made before";
    EXPECT_EQ(StoredLog("branch-gw", "if-0"), step.stored);
    previous = step.radio;
  }
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE);
  Restart();
  EXPECT_EQ(StoredLog("branch-gw", "if-0"), "spoofalert");
  NxSet *access = Interface("branch-gw", "if-0")->Find(NxAtom("netaccess"));
  ASSERT_NE(access, nullptr);
  EXPECT_STREQ(access->Name().Text(), " + corp-lan");
}

// A setup whose log list lacks a choice (one written by an older editor):
// the choice is still stored as the page offers it and shown again, never
// left at the earlier one.
TEST_F(InterfaceEditsTest, AChoiceTheSetupListLacksIsStoredAsChosen)
{
  Edit("setup.nxs", "\t\t: (spoofalert)\n", "");
  Edit("setup.nxs", "\t\t: (\"\")\n\t\t: (spoof)\n", "\t\t: (spoof)\n");
  StartEditing();
  struct Step {
    int radio;
    const char *stored;
  } steps[] = {{IDC_IFSEC_LOG, "spoof"}, {IDC_IFSEC_ALERT, "spoofalert"}, {IDC_IFSEC_LOG_NONE, ""}};
  int shown = -1, previous = 0;
  for (const Step &step : steps) {
    SCOPED_TRACE(step.stored);
    EditGateway("corp-gw", [&](NxDialogDriver &d) {
      PickSheetTab(d, "Interfaces");
      d.ClickListItem(IDC_IFTAB_LIST, InterfaceRow(d, "eth0"));
      d.Click(IDC_IFTAB_EDIT);
      d.Click(IDOK);
    }, [&](NxDialogScript &script) {
      script.Expect("Interface Properties", [&](NxDialogDriver &d) {
        PickSheetTab(d, "Security");
        shown = CheckedLog(d);
        d.Click(step.radio);
        d.Click(IDOK);
      });
    });
    EXPECT_EQ(shown, previous);
    EXPECT_EQ(StoredLog("corp-gw", "if-0"), step.stored);
    previous = step.radio;
  }
}

// The texts of every Install On cell of the compression grid, as the
// column draws them now.
std::vector<std::string> DrawnTexts(CNxRulesView *grid)
{
  std::vector<std::string> texts;
  CRuleColumn *installOn = grid->GetColumn(5);
  for (int row = 0; installOn && row < grid->GetRuleCount(); ++row) {
    CRecordingDC dc(400, 200);
    CSize size = installOn->GetCellSize(&dc, row);
    installOn->DrawCell(&dc, row, CRect(0, 0, size.cx, size.cy));
    for (const NxDcOp &op : dc.Texts())
      texts.push_back(op.text.GetString());
  }
  return texts;
}

bool Has(const std::vector<std::string> &texts, const std::string &text)
{
  for (const std::string &t : texts)
    if (t == text)
      return true;
  return false;
}

// corp-gw > Interfaces > eth1 > Remove: the bundled compression rule 2 is
// installed on eth1 alone. The person is asked first; No keeps the
// interface, Yes removes it, and after OK the rule's Install On cell shows
// the target as invalid at once (it is not widened to All), and so it stays
// after a save and a new start.
TEST_F(InterfaceEditsTest, RemovingAnInterfaceARuleIsInstalledOnAsksAndShowsTheTargetInvalid)
{
  StartEditing();
  CNxRulesView *grid = ShowCompressionTab();
  ASSERT_NE(grid, nullptr);
  ASSERT_TRUE(Has(DrawnTexts(grid), "corp-gw eth1"));

  std::vector<bool> listedAfter;
  EditGateway("corp-gw", [&](NxDialogDriver &d) {
    PickSheetTab(d, "Interfaces");
    int row = InterfaceRow(d, "eth1");
    ASSERT_GE(row, 0);
    boxes.Answer(IDNO);
    d.ClickListItem(IDC_IFTAB_LIST, row);
    d.Click(IDC_IFTAB_REMOVE);
    listedAfter.push_back(InterfaceRow(d, "eth1") >= 0);
    boxes.Answer(IDYES);
    d.Click(IDC_IFTAB_REMOVE);
    listedAfter.push_back(InterfaceRow(d, "eth1") >= 0);
    d.Click(IDOK);
    EXPECT_FALSE(d.IsOpen());
  }, nullptr);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  for (const auto &box : boxes.Shown()) {
    EXPECT_NE(box.text.find("INSTALL ON"), std::string::npos) << box.text;
    EXPECT_EQ(box.buttons(), UINT(MB_YESNO));
  }
  EXPECT_EQ(listedAfter, (std::vector<bool>{true, false}));
  EXPECT_EQ(Interface("corp-gw", "if-1"), nullptr);

  EXPECT_TRUE(NxUiDriver::ShowsLatest(grid)) << "the grid is drawn again at once";
  std::vector<std::string> texts = DrawnTexts(grid);
  EXPECT_TRUE(Has(texts, "corp-gw eth1 (invalid)"));
  EXPECT_FALSE(Has(texts, "corp-gw eth1"));
  EXPECT_TRUE(Has(texts, "corp-gw eth0")) << "the other rule's target stands";

  NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE);
  Restart();
  grid = ShowCompressionTab();
  ASSERT_NE(grid, nullptr);
  EXPECT_TRUE(Has(DrawnTexts(grid), "corp-gw eth1 (invalid)"));
}

// Removing an interface no rule is installed on asks nothing.
TEST_F(InterfaceEditsTest, RemovingAnInterfaceNoRuleIsInstalledOnAsksNothing)
{
  StartEditing();
  EditGateway("branch-gw", [&](NxDialogDriver &d) {
    PickSheetTab(d, "Interfaces");
    d.ClickListItem(IDC_IFTAB_LIST, InterfaceRow(d, "eth0"));
    d.Click(IDC_IFTAB_REMOVE);
    EXPECT_EQ(InterfaceRow(d, "eth0"), -1);
    d.Click(IDCANCEL);
  }, nullptr);
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
}

}  // namespace
