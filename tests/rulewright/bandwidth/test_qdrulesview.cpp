// The bandwidth rule grid over the fixture policy (Office with its sub-rule
// Mail, each level ending in Default): its columns, how the Action and Name
// cells are drawn, and its rule commands driven as the user drives them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
#include "rules/editormode.h"
#include "shell/res/rwres.h"
#include "tests/rulewright/bandwidth/model/qdfixture.h"

namespace {

class TestMode : public CEditorMode {
public:
  explicit TestMode(unsigned mode) { m_mode = mode; }
};

class QDRulesViewTest : public BandwidthStoreTest {
protected:
  CFrameWnd frame;
  CDocument doc;
  CQDRulesView *view = nullptr;
  std::unique_ptr<CQDRuleBase> base;
  TestMode standard{RW_MODE_STANDARD};
  CEditorMode *before = nullptr;

  void SetUp() override
  {
    BandwidthStoreTest::SetUp();
    if (HasFatalFailure())
      return;
    NxQtEnsureApplication();
    RwInstallResources();
    NxQDModelEnsureStrings();
    store.SetPermissions(0xFFFFFFFF);
    before = RwGridAppConf();
    RwGridSetAppConf(&standard);
    ASSERT_TRUE(frame.Create(nullptr, "Grid", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 900, 400)));
    base = LoadFixture("##Standard");
  }
  void TearDown() override
  {
    if (view) {
      doc.RemoveView(view);
      if (view->m_hWnd)
        view->DestroyWindow();
      delete view;
      view = nullptr;
    }
    frame.DestroyWindow();
    base.reset();
    RwGridSetAppConf(before);
    BandwidthStoreTest::TearDown();
  }
  void Open()
  {
    view = new CQDRulesView;
    view->SetRuleBase(base.get());
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame,
                             AFX_IDW_PANE_FIRST));
    doc.AddView(view);
    view->OnInitialUpdate();
    frame.SetActiveView(view);
    view->SetCurrentCell(0, 0);
  }
  void UseUnits(const char *name)
  {
    host.GetRateUnits().m_unitName = name;
    host.GetRateUnits().SelectUnit();
  }
  CQDRuleTab *Root() { return base->GetRootLevel(); }
  CQDRule *Office() { return Root()->GetQDRule(0); }
  std::vector<std::string> Shown()
  {
    std::vector<std::string> names;
    for (int i = 0; i < view->GetRuleCount(); ++i)
      names.push_back(view->GetQDRule(i)->GetName().GetString());
    return names;
  }
  // As the user picks a menu item: FALSE when its update handler disables it.
  bool Command(UINT id) { return NxFrameDriver(&frame).Command(id); }
  bool Enabled(UINT id) { return NxFrameDriver(&frame).UpdateState(id).enabled; }
  // Runs the Rule Name dialog: types each name in turn and presses OK (an
  // empty list: Cancel); the message boxes shown meanwhile are answered.
  void NameDialog(std::vector<std::string> names, NxDialogScript &script)
  {
    script.Expect(IDD_RULE_NAME, [names](NxDialogDriver &d) {
      if (names.empty()) {
        d.Click(IDCANCEL);
        return;
      }
      for (const std::string &name : names) {
        d.Type(IDC_RULE_NAME, name.c_str());
        d.Click(IDOK);
        if (!d.IsOpen())
          return;
      }
      ADD_FAILURE() << "the dialog stayed open";
      d.Click(IDCANCEL);
    });
  }
};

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
  RwGridSetAppConf(&standard);
  view->CreateColumns();
  ASSERT_EQ(view->GetColumnCount(), 9);
  EXPECT_STREQ(view->GetColumn(7)->m_header, "Time");
  EXPECT_EQ(view->GetColumn(6)->m_helpContext, 0x4006u);
  EXPECT_EQ(view->GetColumn(8)->GetColumnIndex(), 8);
}

TEST_F(QDRulesViewTest, TheActionCellShowsALinePerValueSet)
{
  UseUnits("Kbps");
  Open();
  CQDRule *office = Office();
  office->m_weight = 40;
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
  EXPECT_EQ(size.cy, 60);
  action->DrawCell(&dc, 0, CRect(0, 0, size.cx, size.cy));
  std::vector<std::string> texts;
  for (const NxDcOp &op : dc.Texts())
    texts.push_back(op.text.GetString());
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
  office->m_terminal = 0;
  office->SetDisabled(1);
  {
    CRecordingDC dc(100, 20);
    draw(dc);
    ASSERT_EQ(dc.Texts().size(), 1u);
    std::vector<NxDcOp> lines = dc.OpsOf(NxDcOp::kLine);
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
    NxDialogScript script;
    NameDialog({"Office"}, script);
    EXPECT_TRUE(Command(ID_QD_RENAME));
  }
  EXPECT_STREQ(Office()->GetName(), "Office");
  EXPECT_FALSE(doc.IsModified()) << "the same name changes nothing";
  {
    boxes.Answer(IDOK);
    NxDialogScript script;
    NameDialog({"Mail", "Office Hours"}, script);
    EXPECT_TRUE(Command(ID_QD_RENAME));
  }
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Rule name alreay exist") << "Mail is a sub-rule of Office";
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
  EXPECT_EQ(view->GetCurrentRow(), 1);
  {
    boxes.Answer(IDOK);
    NxDialogScript script;
    NameDialog({"Untitled", "Video"}, script);
    EXPECT_TRUE(Command(ID_RULE_ADD_TOP));
  }
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Rule name alreay exist");
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Video", "Office", "Untitled", "Default"}));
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
    NameDialog({}, script);
    EXPECT_TRUE(Command(ID_QD_ADD_SUBRULE));
  }
  EXPECT_EQ(video->GetSubRules(), nullptr) << "the level made for the sub-rule went again";
  EXPECT_EQ(base->GetCurrentLevel(), Root());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Office", "Video", "Default"}));
  {
    NxDialogScript script;
    NameDialog({"Streams"}, script);
    EXPECT_TRUE(Command(ID_QD_ADD_SUBRULE));
  }
  ASSERT_NE(video->GetSubRules(), nullptr);
  EXPECT_EQ(base->GetCurrentLevel(), video->GetSubRules());
  EXPECT_EQ(Shown(), (std::vector<std::string>{"Streams", "Default"}));
  EXPECT_EQ(view->GetCurrentRow(), 0);
}

TEST_F(QDRulesViewTest, DisableCascadesAndEnableEnablesAll)
{
  Open();
  CQDRuleTab *subs = Office()->GetSubRules();
  ASSERT_NE(subs, nullptr);
  subs->GetQDRule(0)->SetDisabled(1);  // Mail, disabled on its own
  EXPECT_TRUE(Command(ID_RULE_DISABLE));
  EXPECT_TRUE(Office()->IsDisabled());
  for (int i = 0; i < subs->GetRuleCount(); ++i)
    EXPECT_TRUE(subs->GetQDRule(i)->IsDisabled()) << i;
  EXPECT_EQ(NxFrameDriver(&frame).UpdateState(ID_RULE_DISABLE).check, 1);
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
  office->m_limit = 1000;
  office->m_guarantee = 500;
  office->m_admission = 1;
  EXPECT_TRUE(Command(ID_QD_RESET_DEFAULT));
  std::vector<CQDActionColumn::Line> lines = CQDActionColumn::LinesOf(office);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_STREQ(lines[0].label, "Weight");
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
  store.SetPermissions(0xFFFFFFFF & ~0x400u);
  Open();
  for (UINT id : {UINT(ID_QD_RENAME), UINT(ID_QD_ADD_SUBRULE), UINT(ID_QD_RESET_DEFAULT), UINT(ID_QD_MATCHING_METHOD),
                  UINT(ID_RULE_INSERT_AFTER), UINT(ID_RULE_DISABLE)})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(ID_QD_EDIT_PROPERTIES)) << "the values can still be viewed";
  // A double click on the name opens no dialog (an unscripted one would fail).
  view->GetColumn(0)->OnLButtonDblClk(0, CPoint(), 0, CPoint());
  NxDialogScript script;
  script.Expect(IDD_QD_ACTION, [](NxDialogDriver &d) {
    EXPECT_FALSE(d.Enabled(IDC_QDA_WEIGHT));
    d.Click(IDCANCEL);
  });
  view->GetColumn(4)->OnLButtonDblClk(0, CPoint(), 0, CPoint());
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_FALSE(doc.IsModified());
}

}  // namespace
