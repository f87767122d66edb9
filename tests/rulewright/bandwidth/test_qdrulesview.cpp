// The bandwidth rule grid over the fixture policy (Office with its sub-rule
// Mail, each level ending in Default): its columns, how the Action and Name
// cells are drawn, and its rule commands driven as the user drives them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "common/nxobjeditors.h"
#include "common/nxsrvobj.h"
#include "bandwidth/matchingmethoddlg.h"
#include "bandwidth/model/qdmodelstrings.h"
#include "bandwidth/qdactiondlg.h"
#include "bandwidth/qdcolumns.h"
#include "bandwidth/qdrulesview.h"
#include "platform/qt/document.h"
#include "platform/qt/frame.h"
#include "platform/qt/qtqueue.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/test/recordingdc.h"
#include "platform/test/windowshot.h"
#include "rules/editormode.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/bandwidth/model/qdfixture.h"
#include "tests/rulewright/support/addobjlist.h"

namespace {

// An editor mode made of exactly the bits passed in. The grid is given its address, so an instance
// must stay alive until another mode has been set.
class TestMode : public CEditorMode {
public:
  explicit TestMode(unsigned mode) { m_mode = mode; }
};

// SetUp prepares the frame, the mode and the rule base but no view. A test first sets what the
// grid should start with, such as permissions, units or mode, and then calls Open.
class QDRulesViewTest : public BandwidthStoreTest {
protected:
  CFrameWnd frame;
  CDocument doc;
  CQDRulesView *view = nullptr;
  std::unique_ptr<CQDRuleBase> base;
  TestMode standard{RW_MODE_STANDARD};
  // The mode in force before the test. It is shared by the whole process, so TearDown puts it
  // back.
  CEditorMode *before = nullptr;

  void SetUp() override
  {
    BandwidthStoreTest::SetUp();
    // An assertion that failed in the base SetUp does not stop this one by itself.
    if (HasFatalFailure())
      return;
    // Qt needs its application object before a window is made, so this comes ahead of
    // frame.Create.
    NxQtEnsureApplication();
    RwInstallResources();
    NxQDModelEnsureStrings();
    // Starts with all permission bits on; the read-only tests take 0x400 away again.
    store.SetPermissions(0xFFFFFFFF);
    before = RwGridAppConf();
    RwGridSetAppConf(&standard);
    ASSERT_TRUE(frame.Create(nullptr, "Grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 400)));
    base = LoadFixture("##Standard");
  }
  void TearDown() override
  {
    // The view is null when Open was not reached. Otherwise it leaves the document first, then
    // loses its window, then is deleted, while the rule base it points to still exists.
    if (view) {
      doc.RemoveView(view);
      if (view->m_hWnd)
        view->DestroyWindow();
      delete view;
      view = nullptr;
    }
    frame.DestroyWindow();
    // Freed after the view, which was given this base as a plain pointer.
    base.reset();
    RwGridSetAppConf(before);
    BandwidthStoreTest::TearDown();
  }
  void Open()
  {
    view = new CQDRulesView;
    // The view gets its rules before its window exists, and OnInitialUpdate runs once both the
    // window and the document are in place.
    view->SetRuleBase(base.get());
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame,
                             AFX_IDW_PANE_FIRST));
    doc.AddView(view);
    view->OnInitialUpdate();
    // Commands sent to the frame reach the grid through its active view. With cell (0, 0) current,
    // they act on Office until a test moves the row.
    frame.SetActiveView(view);
    view->SetCurrentCell(0, 0);
  }
  void UseUnits(const char *name)
  {
    // SelectUnit takes no argument and works from the name, so the name must be set first.
    host.GetRateUnits().m_unitName = name;
    host.GetRateUnits().SelectUnit();
  }
  CQDRuleTab *Root() { return base->GetRootLevel(); }
  CQDRule *Office() { return Root()->GetQDRule(0); }
  // Lists the level the grid is showing, which is not the root once a sub-level has been opened.
  std::vector<std::string> Shown()
  {
    std::vector<std::string> names;
    for (int i = 0; i < view->GetRuleCount(); ++i)
      names.push_back(view->GetQDRule(i)->GetName().GetString());
    return names;
  }
  // A right click in the cell of row and column.
  void RightClick(int row, int column)
  {
    // The cell is made current first. The click then lands three pixels in from its top left
    // corner, clear of the border.
    view->SetCurrentCell(row, column);
    CRect cell = view->GetCellRect(row, column);
    NxFrameDriver(&frame).RightClick(view, CPoint(cell.left + 3, cell.top + 3));
  }
  static std::vector<std::string> Texts(const std::vector<NxMenuItemInfo> &items, bool greyed)
  {
    std::vector<std::string> texts;
    // Entries with id 0, such as separators, are left out; the rest are split by whether they are
    // greyed, so two calls cover the whole menu.
    for (const NxMenuItemInfo &item : items)
      if (item.id != 0 && bool(item.flags & MF_GRAYED) == greyed)
        texts.push_back(item.text.GetString());
    return texts;
  }
  // As the user picks a menu item: FALSE when its update handler disables it.
  bool Command(UINT id) { return NxFrameDriver(&frame).Command(id); }
  bool Enabled(UINT id) { return NxFrameDriver(&frame).UpdateState(id).enabled; }
  // Runs the Rule Name dialog: types each name in turn and presses OK (an
  // empty list: Cancel); the message boxes shown meanwhile are answered.
  void NameDialog(std::vector<std::string> names, NxDialogScript &script)
  {
    // The names are captured by copy because the handler runs later, when the command opens the
    // dialog and this function has long returned.
    script.Expect(IDD_RULE_NAME, [names](NxDialogDriver &d) {
      if (names.empty()) {
        d.Click(IDCANCEL);
        return;
      }
      for (const std::string &name : names) {
        d.Type(IDC_RULE_NAME, name.c_str());
        d.Click(IDOK);
        // An accepted name closes the dialog and a refused one leaves it open for the next. With
        // {"Mail", "Office Hours"}, Mail is refused and Office Hours goes through.
        if (!d.IsOpen())
          return;
      }
      // When no name was accepted, the failure is recorded and the dialog cancelled, as a modal
      // dialog left open would hold up the test.
      ADD_FAILURE() << "the dialog stayed open";
      d.Click(IDCANCEL);
    });
  }
};

// Without the time bit the grid has eight columns. With it there are nine: Time comes in at index
// 7 and Comment moves from 7 to 8.
TEST_F(QDRulesViewTest, NineColumnsOrTenWithTheTimeFeature)
{
  TestMode noTime(RW_MODE_STANDARD & ~RW_FEATURE_TIME_COLUMN);
  RwGridSetAppConf(&noTime);
  Open();
  std::vector<std::string> headers;
  for (int i = 0; i < view->GetColumnCount(); ++i)
    headers.push_back(view->GetColumn(i)->m_header.GetString());
  EXPECT_EQ(headers, (std::vector<std::string>{"Name", "Source", "Destination", "Service", "Action", "Track",
                                               "Install On", "Comment"}))
      << "the name column leads";
  // Set back before noTime goes out of scope. The mode alone doesn't alter an open grid, so
  // CreateColumns builds the columns again; the count of 9 shows that the old ones were replaced,
  // not added to.
  RwGridSetAppConf(&standard);
  view->CreateColumns();
  ASSERT_EQ(view->GetColumnCount(), 9);
  EXPECT_STREQ(view->GetColumn(7)->m_header, "Time");
  EXPECT_EQ(view->GetColumn(6)->m_helpContext, 0x4006u);
  EXPECT_EQ(view->GetColumn(8)->GetColumnIndex(), 8);
}

// The name leads the row in a box of its own, as the rule number leads a
// security row: the other cells of a row that is not current lie on the
// grid's plain grey.
TEST_F(QDRulesViewTest, TheNameIsARowsLeadingBox)
{
  Open();
  view->SetCurrentCell(0, 0);
  // Forces the pending paint, so the pixels read below are those of the drawn grid.
  view->UpdateWindow();
  // Row 1 is Default, while row 0 is current. The sample point is two pixels in from the bottom
  // right corner, where cell text is unlikely to reach.
  for (int column : {1, 3, 5, 6}) {
    CRect cell = view->GetCellRect(1, column);
    EXPECT_EQ(NxWindowPixel(view, cell.right - 2, cell.bottom - 2), COLORREF(RWGRID_PLAIN)) << column;
  }
}

// A value of zero gives no line, and the others come in a fixed order, whatever order they were
// set in.
TEST_F(QDRulesViewTest, TheActionCellShowsALinePerValueSet)
{
  UseUnits("Kbps");
  Open();
  CQDRule *office = Office();
  office->m_weight = 40;
  // Rates are stored in a finer unit than shown: with Kbps selected 128 reads as 1, so 12800 gives
  // 100 Kbps and 256 gives 2 Kbps.
  office->m_limit = 12800;
  office->m_guarantee = 0;
  office->m_connectionLimit = 0;
  office->m_connectionGuarantee = 128;
  office->m_guaranteeAllotment = 256;
  office->m_admission = 1;
  std::vector<std::string> lines;
  for (const CQDActionColumn::Line &line : CQDActionColumn::LinesOf(office))
    lines.push_back(std::string(line.label.GetString()) + "=" + line.value.GetString());
  EXPECT_EQ(lines, (std::vector<std::string>{"Weight=40", "PC Guarantee=1 Kbps", "Guarantee Budget=2 Kbps",
                                             "Admission Policy=Admit", "Limit=100 Kbps"}));
  office->m_admission = 0;
  // Now the other half of the values is set. The 64 shows that a part of a unit is kept, as 0.5
  // Kbps, and 1280 gives 10 Kbps. With admission at 0, its line is gone too.
  office->m_connectionGuarantee = office->m_guaranteeAllotment = office->m_limit = 0;
  office->m_connectionLimit = 64;
  office->m_guarantee = 1280;
  lines.clear();
  for (const CQDActionColumn::Line &line : CQDActionColumn::LinesOf(office))
    lines.push_back(std::string(line.label.GetString()) + "=" + line.value.GetString());
  EXPECT_EQ(lines, (std::vector<std::string>{"Weight=40", "PC Limit=0.5 Kbps", "Guarantee=10 Kbps"}));

  CRuleColumn *action = view->GetColumn(4);
  CRecordingDC dc(300, 100);
  CSize size = action->GetCellSize(&dc, 0);
  // Three lines are shown, so each takes 20 of the 60 pixels.
  EXPECT_EQ(size.cy, 60);
  action->DrawCell(&dc, 0, CRect(0, 0, size.cx, size.cy));
  std::vector<std::string> texts;
  for (const NxDcOp &op : dc.Texts())
    texts.push_back(op.text.GetString());
  // Label and value are drawn as separate texts, line by line, in the order LinesOf gives.
  EXPECT_EQ(texts, (std::vector<std::string>{"Weight", "40", "PC Limit", "0.5 Kbps", "Guarantee", "10 Kbps"}));
  std::vector<std::string> pictures;
  for (const CString &name : dc.PictureNames())
    pictures.push_back(name.GetString());
  EXPECT_EQ(pictures, (std::vector<std::string>{"454", "458", "455"}));
}

TEST_F(QDRulesViewTest, ADisabledRuleIsCrossedAndATerminalRuleNamedInRed)
{
  Open();
  CRuleColumn *name = view->GetColumn(0);
  CQDRule *office = Office();
  // Each block below draws into a new recording context, so nothing from an earlier drawing is
  // counted.
  auto draw = [&](CRecordingDC &dc) { name->DrawCell(&dc, 0, CRect(0, 0, 100, 20)); };
  {
    CRecordingDC dc(100, 20);
    draw(dc);
    ASSERT_EQ(dc.Texts().size(), 1u);
    EXPECT_STREQ(dc.Texts()[0].text, "Office");
    EXPECT_NE(dc.Texts()[0].textColour, RGB(255, 0, 0));
    EXPECT_TRUE(dc.OpsOf(NxDcOp::kLine).empty());
  }
  office->m_terminal = 1;
  {
    CRecordingDC dc(100, 20);
    draw(dc);
    ASSERT_EQ(dc.Texts().size(), 1u);
    EXPECT_EQ(dc.Texts()[0].textColour, RGB(255, 0, 0));
  }
  // Cleared again so that the red seen next comes from the disabled state alone.
  office->m_terminal = 0;
  office->SetDisabled(1);
  {
    CRecordingDC dc(100, 20);
    draw(dc);
    ASSERT_EQ(dc.Texts().size(), 1u);
    std::vector<NxDcOp> lines = dc.OpsOf(NxDcOp::kLine);
    // The cross is two red lines over the cell, and the name is still drawn as a single text.
    ASSERT_EQ(lines.size(), 2u);
    for (const NxDcOp &line : lines)
      EXPECT_EQ(line.colour, RGB(255, 0, 0));
  }
}

TEST_F(QDRulesViewTest, RenamingKeepsItsOwnNameAndRefusesAnothers)
{
  Open();
  ASSERT_EQ(Shown(), (std::vector<std::string>{"Office", "Default"}));
  {
    // The rule's own name has to be exempt from the check for duplicates, or OK without a change
    // would be refused.
    NxDialogScript script;
    NameDialog({"Office"}, script);
    EXPECT_TRUE(Command(ID_QD_RENAME));
  }
  EXPECT_STREQ(Office()->GetName(), "Office");
  EXPECT_FALSE(doc.IsModified()) << "the same name changes nothing";
  {
    // The answer is queued before the command runs, because the message box comes up inside it,
    // while the name dialog is open.
    boxes.Answer(IDOK);
    NxDialogScript script;
    NameDialog({"Mail", "Office Hours"}, script);
    EXPECT_TRUE(Command(ID_QD_RENAME));
  }
  // A single box means that Mail was refused and Office Hours was not. The check looks through the
  // sub-levels too, though the grid shows the root.
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Rule name already exists") << "Mail is a sub-rule of Office";
  EXPECT_STREQ(Office()->GetName(), "Office Hours");
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(QDRulesViewTest, ASecondUntitledRuleIsRefused)
{
  Open();
  {
    NxDialogScript script;
    NameDialog({"Untitled"}, script);
    EXPECT_TRUE(Command(ID_RULE_INSERT_AFTER));
  }
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Office", "Untitled", "Default"}));
  // The new rule went in after row 0, and the grid has moved its current row onto it.
  EXPECT_EQ(view->GetCurrentRow(), 1);
  {
    boxes.Answer(IDOK);
    NxDialogScript script;
    // The first name collides with the rule just added and the second is accepted. Add at top puts
    // Video at row 0 although row 1 was current.
    NameDialog({"Untitled", "Video"}, script);
    EXPECT_TRUE(Command(ID_RULE_ADD_TOP));
  }
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Rule name already exists");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Video", "Office", "Untitled", "Default"}));
  // With four rules in the level, row 3 is Default, which has to stay last.
  view->SetCurrentCell(3, 0);
  EXPECT_FALSE(Enabled(ID_RULE_INSERT_AFTER)) << "nothing goes after Default";
  EXPECT_FALSE(Enabled(ID_QD_ADD_SUBRULE));
}

TEST_F(QDRulesViewTest, AddSubRuleShowsTheNewLevelAndCancelLeavesNone)
{
  Open();
  // Default has no sub-rules: Add Sub-Rule on a new rule.
  {
    NxDialogScript script;
    NameDialog({"Video"}, script);
    EXPECT_TRUE(Command(ID_RULE_INSERT_AFTER));
  }
  CQDRule *video = Root()->GetQDRule(1);
  ASSERT_STREQ(video->GetName(), "Video");
  {
    NxDialogScript script;
    // An empty list makes the dialog cancel. The command still returns TRUE, which says that its
    // menu item was enabled, not that a rule was made.
    NameDialog({}, script);
    EXPECT_TRUE(Command(ID_QD_ADD_SUBRULE));
  }
  EXPECT_EQ(video->GetSubRules(), nullptr) << "the level made for the sub-rule went again";
  // The grid must also be back at the root, since the level it would have moved to no longer
  // exists.
  EXPECT_EQ(base->GetCurrentLevel(), Root());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Office", "Video", "Default"}));
  {
    NxDialogScript script;
    NameDialog({"Streams"}, script);
    EXPECT_TRUE(Command(ID_QD_ADD_SUBRULE));
  }
  ASSERT_NE(video->GetSubRules(), nullptr);
  // This time the dialog was accepted, so the grid moves down into the new level, which has its
  // own Default after the new rule.
  EXPECT_EQ(base->GetCurrentLevel(), video->GetSubRules());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Streams", "Default"}));
  EXPECT_EQ(view->GetCurrentRow(), 0);
}

TEST_F(QDRulesViewTest, DisableCascadesAndEnableEnablesAll)
{
  Open();
  CQDRuleTab *subs = Office()->GetSubRules();
  ASSERT_NE(subs, nullptr);
  // Disabled beforehand to show that enabling Office later does not bring back a sub-rule's
  // earlier state: Mail ends up enabled as well.
  subs->GetQDRule(0)->SetDisabled(1);  // Mail, disabled on its own
  EXPECT_TRUE(Command(ID_RULE_DISABLE));
  EXPECT_TRUE(Office()->IsDisabled());
  for (int i = 0; i < subs->GetRuleCount(); ++i)
    EXPECT_TRUE(subs->GetQDRule(i)->IsDisabled()) << i;
  EXPECT_EQ(NxFrameDriver(&frame).UpdateState(ID_RULE_DISABLE).check, 1);
  // The same command switches back, because the current rule is now disabled.
  EXPECT_TRUE(Command(ID_RULE_DISABLE));
  EXPECT_FALSE(Office()->IsDisabled());
  for (int i = 0; i < subs->GetRuleCount(); ++i)
    EXPECT_FALSE(subs->GetQDRule(i)->IsDisabled()) << i;
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(QDRulesViewTest, ResetLeavesOnlyTheWeightAndIsAChange)
{
  Open();
  CQDRule *office = Office();
  // Written straight into the rule, which does not mark the document, so the change checked at the
  // end comes from the command.
  office->m_limit = 1000;
  office->m_guarantee = 500;
  office->m_admission = 1;
  EXPECT_TRUE(Command(ID_QD_RESET_DEFAULT));
  std::vector<CQDActionColumn::Line> lines = CQDActionColumn::LinesOf(office);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_STREQ(lines[0].label, "Weight");
  // The weight goes to the configured default, not to zero, so its line is the one that remains.
  EXPECT_EQ(office->m_weight, host.GetRateUnits().m_defaults[1]);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(QDRulesViewTest, EditPropertiesWritesTheRuleAndMarksTheChange)
{
  Open();
  NxDialogScript script;
  script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
    d.Type(IDC_QDA_WEIGHT, "7");
    d.Click(IDOK);
  });
  EXPECT_TRUE(Command(ID_QD_EDIT_PROPERTIES));
  EXPECT_EQ(Office()->m_weight, 7);
  EXPECT_TRUE(doc.IsModified());
}

TEST_F(QDRulesViewTest, WithoutTheBandwidthWriteBitNothingChanges)
{
  // Every bit but 0x400, the bandwidth write bit, stays on, so what is greyed below depends on
  // that bit alone.
  store.SetPermissions(0xFFFFFFFF & ~0x400u);
  Open();
  for (UINT id : {UINT(ID_QD_RENAME), UINT(ID_QD_ADD_SUBRULE), UINT(ID_QD_RESET_DEFAULT), UINT(ID_QD_MATCHING_METHOD),
                  UINT(ID_RULE_INSERT_AFTER), UINT(ID_RULE_DISABLE)})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(ID_QD_EDIT_PROPERTIES)) << "the values can still be viewed";
  // A double click on the name opens no dialog (an unscripted one would fail).
  view->GetColumn(0)->OnLButtonDblClk(0, CPoint(), 0, CPoint());
  NxDialogScript script;
  // A double click on the Action cell still opens its dialog, with the weight field disabled;
  // Cancel leaves the document unmodified.
  script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_QDA_WEIGHT));
    d.Click(IDCANCEL);
  });
  view->GetColumn(4)->OnLButtonDblClk(0, CPoint(), 0, CPoint());
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_FALSE(doc.IsModified());
}

TEST_F(QDRulesViewTest, TheNameCellOpensTheRulePopup)
{
  Open();
  // The Default rule: nothing that would put a rule after it or change it.
  {
    NxPopupMenuScript menus;
    // Pick(0) chooses nothing; the handler just looks at the items. Row 1 is Default, and no rule
    // has been copied yet.
    menus.Pick(0, [](const std::vector<NxMenuItemInfo> &items) {
      EXPECT_EQ(Texts(items, true), (std::vector<std::string>{"&Add rule below", "&Add Su&b-Rule", "&Delete rule",
                                                               "&Copy rule", "C&ut rule", "&Paste rule",
                                                               "Di&sable rule", "&Rename Rule", "&Matching Method"}));
      EXPECT_EQ(Texts(items, false), (std::vector<std::string>{"&Insert rule above", "&Hide rule"}));
    });
    RightClick(1, 0);
  }
  // An ordinary rule, disabled, with a rule on the clipboard.
  base->CopyRule(0);
  Office()->SetDisabled(1);
  {
    NxPopupMenuScript menus;
    menus.Pick(ID_QD_MATCHING_METHOD, [](const std::vector<NxMenuItemInfo> &items) {
      // On a rule that is disabled already, the popup's item is greyed and checked. Paste is no
      // longer among the greyed ones, now that Office has been copied.
      EXPECT_EQ(Texts(items, true), (std::vector<std::string>{"Di&sable rule"}));
      for (const NxMenuItemInfo &item : items) {
        if (item.id == ID_RULE_DISABLE) {
          EXPECT_TRUE(item.flags & MF_CHECKED);
        }
      }
    });
    // Both scripts must be in place before the right click, since the popup, the chosen command
    // and its dialog all run within that one call.
    NxDialogScript script;
    script.Expect(IDD_MATCHING_METHOD, [](NxDialogDriver &d) {
      d.Click(IDC_MATCH_THIS_ONLY);
      d.Click(IDOK);
    });
    RightClick(0, 0);
  }
  EXPECT_EQ(Office()->m_terminal, 1) << "the popup's command is the grid's";
  // Without the bandwidth write bit no popup opens (an unscripted one fails).
  store.SetPermissions(0xFFFFFFFF & ~0x400u);
  RightClick(0, 0);
}

TEST_F(QDRulesViewTest, TheActionPopupEditsOrOnlyShows)
{
  Open();
  {
    NxPopupMenuScript menus;
    menus.Pick(ID_QD_RESET_DEFAULT, [](const std::vector<NxMenuItemInfo> &items) {
      EXPECT_EQ(Texts(items, false), (std::vector<std::string>{"&Edit Properties...", "&Reset to Default"}));
    });
    // Gives the reset something to clear, so the 0 checked after the popup is a real change.
    Office()->m_limit = 500;
    RightClick(0, 4);
  }
  EXPECT_EQ(Office()->m_limit, 0);
  store.SetPermissions(0xFFFFFFFF & ~0x400u);
  NxPopupMenuScript menus;
  // The command id is the same as for editing; without the write bit the item is worded as a view,
  // and the dialog opens with its weight field disabled.
  menus.Pick(ID_QD_EDIT_PROPERTIES, [](const std::vector<NxMenuItemInfo> &items) {
    EXPECT_EQ(Texts(items, false), (std::vector<std::string>{"&View Properties"}));
    EXPECT_EQ(Texts(items, true), (std::vector<std::string>{"&Reset to Default"}));
  });
  NxDialogScript script;
  script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_QDA_WEIGHT));
    d.Click(IDCANCEL);
  });
  RightClick(0, 4);
}

TEST_F(QDRulesViewTest, TheDefaultRulesObjectCellsOfferNothing)
{
  Open();
  // The columns that hold objects, with the text their popup must begin with. Install On, column
  // 6, has no dots after Add.
  struct {
    int column;
    const char *first;
  } cases[] = {{1, "&Add..."}, {2, "&Add..."}, {3, "&Add..."}, {6, "&Add"}, {7, "&Add..."}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.column);
    NxPopupMenuScript menus;
    menus.Pick(0, [&c](const std::vector<NxMenuItemInfo> &items) {
      ASSERT_FALSE(items.empty());
      EXPECT_STREQ(items[0].text, c.first);
      // The popup still opens with its usual items, but each one that has an id is greyed.
      EXPECT_TRUE(Texts(items, false).empty());
    });
    RightClick(1, c.column);
  }
}

// Add With Resource sits before Edit in the Service popup; it is offered
// while the service-with-resource dialog is there to run, greyed without it.
TEST_F(QDRulesViewTest, TheServicePopupOffersAddWithResourceWhileItsDialogIsThere)
{
  Open();
  // The table of editors is shared by the process, so the entry found here is kept and put back
  // after the loop.
  const NxObjectEditor *registered = NxFindClassEditor(RUNTIME_CLASS(CNxCompoundSrvObj));
  // Used when no editor is registered. Its presence is what enables the item; as Pick(0) chooses
  // nothing, its function is not called.
  const NxObjectEditor stand = {[](CNxObject *, int, int) { return 2; }, nullptr};
  for (bool editor : {false, true}) {
    SCOPED_TRACE(editor ? "with the dialog" : "without");
    // Registering null takes the editor away, which makes the first pass the one without the
    // dialog.
    NxRegisterObjectEditor(RUNTIME_CLASS(CNxCompoundSrvObj), editor ? (registered ? registered : &stand) : nullptr);
    NxPopupMenuScript menus;
    bool greyed = !editor;
    menus.Pick(0, [&](const std::vector<NxMenuItemInfo> &items) {
      std::vector<std::string> texts;
      for (const NxMenuItemInfo &item : items)
        if (item.id)
          texts.push_back(item.text.GetString());
      ASSERT_GE(texts.size(), 3u);
      // Greyed or not, the item keeps its place at index 1, between Add and Edit.
      EXPECT_EQ(texts[1], "Add With &Resource...");
      EXPECT_EQ(texts[2], "&Edit...");
      EXPECT_EQ(Texts(items, false)[0], "&Add...");
      for (const NxMenuItemInfo &item : items)
        if (item.id == ID_CELL_ADD_RESOURCE_ETM)
          greyed = (item.flags & MF_GRAYED) != 0;
    });
    RightClick(0, 3);
    EXPECT_EQ(greyed, !editor);
    // The frame's own update state must agree with what the popup shows.
    EXPECT_EQ(Enabled(ID_CELL_ADD_RESOURCE_ETM), editor);
  }
  // Must come before the test returns, because stand is a local and the table may hold its
  // address. With nothing registered before, this clears the entry again.
  NxRegisterObjectEditor(RUNTIME_CLASS(CNxCompoundSrvObj), registered);
  // Without the bandwidth write bit Service and Time open nothing; Source
  // still shows its cell.
  store.SetPermissions(0xFFFFFFFF & ~0x400u);
  RightClick(0, 3);
  RightClick(0, 7);
  NxPopupMenuScript menus;
  // Without this script the popup that Source opens would fail the test.
  menus.Pick(0);
  RightClick(0, 1);
}

TEST_F(QDRulesViewTest, ThePickersListWhatTheColumnsTake)
{
  // The store's service query "All": the web port only; and a router,
  // which no bandwidth rule matches on.
  auto add = [&](const char *text, int category) {
    NxSet *set = nxset_addref(ParseSet(text));
    ASSERT_NE(set, nullptr);
    // The object keeps its own hold on the set, so the reference taken above is given back after
    // AttachSet.
    auto *object = new CNxObject;
    object->AttachSet(set);
    nxset_release(set);
    ASSERT_TRUE(store.GetCategory(category)->Add(object, nullptr));
  };
  // http runs on port 80 and passes this query; smtp runs on port 25 and drops out.
  add("(All :query (\"port = '80'\"))", NXCAT_SERVICE_COLUMN_RULES);
  add("(All :query (\"\"))", NXCAT_SEC_COLUMN_NET_RULES);
  // Stored among the network objects like the gateways and hosts, so it is the Destination picker
  // that has to leave it out.
  add("(edge-rtr :type (router) :ipaddr (192.0.2.254))", NXCAT_NETOBJ);
  Open();
  std::vector<std::string> listed;
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      // The names are copied while the dialog is open, as its list is gone once OK closes it.
      listed = AddObjectListed(d);
      auto *list = static_cast<CListBox *>(d.Item(IDC_ADDOBJ_LIST));
      // Starting at -1 searches the whole list, and the match must be the full name.
      d.Select(IDC_ADDOBJ_LIST, list->FindStringExact(-1, "web-srv"));
      d.Click(IDOK);
    });
    NxPopupMenuScript menus;
    menus.Pick(ID_CELL_ADD);
    RightClick(0, 2);
  }
  for (const char *name : {"corp-gw", "web-srv", "corp-lan"})
    EXPECT_NE(std::find(listed.begin(), listed.end(), name), listed.end()) << name;
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "edge-rtr"), listed.end()) << "a router is no destination";
  CRuleCell *destination = Office()->GetCell(QDRULE_DST);
  ASSERT_GT(destination->GetCount(), 0);
  // A picked object is added at the end of the cell, so it is looked for at the last index.
  EXPECT_STREQ(destination->GetAt(destination->GetCount() - 1)->GetName(), "web-srv");
  EXPECT_TRUE(doc.IsModified());
  {
    NxDialogScript script;
    script.Expect(IDD_ADD_OBJECT, [&](NxDialogDriver &d) {
      listed = AddObjectListed(d);
      EXPECT_STREQ(d.Text(IDC_ADDOBJ_GROUP), "Services: ");
      // Listing is all this pass needs; Cancel leaves the Service cell as it was.
      d.Click(IDCANCEL);
    });
    NxPopupMenuScript menus;
    menus.Pick(ID_CELL_ADD);
    RightClick(0, 3);
  }
  EXPECT_NE(std::find(listed.begin(), listed.end(), "http"), listed.end());
  EXPECT_EQ(std::find(listed.begin(), listed.end(), "smtp"), listed.end()) << "the All query leaves it out";
}

}  // namespace
