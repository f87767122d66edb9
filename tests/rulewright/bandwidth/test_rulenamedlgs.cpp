// The Rule Name and Matching Method dialogs of bandwidth rules, driven as the
// user drives them; the name check asks the document's views that know the
// rules' names, here a view standing in for the bandwidth rule tree.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "bandwidth/matchingmethoddlg.h"
#include "bandwidth/rulenamedlg.h"
#include "platform/qt/document.h"
#include "platform/qt/qtqueue.h"
#include "platform/qt/view.h"
#include "platform/test/dialogscript.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

// A view of the document that knows some rule names, as the rule tree does.
class NamesView : public CView, public CRuleNameSource {
public:
  std::set<std::string> names;
  std::vector<std::string> asked;
  void OnDraw(CDC *) override {}
  BOOL RuleNameExists(const char *name) override
  {
    asked.push_back(name);
    return names.count(name) ? TRUE : FALSE;
  }
};

// A view that knows nothing of rule names.
class PlainView : public CView {
public:
  void OnDraw(CDC *) override {}
};

class RuleNameDlgTest : public ::testing::Test {
protected:
  NxTestMessageBoxes boxes;
  CDocument doc;
  PlainView plain;
  NamesView tree;
  void SetUp() override
  {
    NxQtEnsureApplication();
    doc.AddView(&plain);
    doc.AddView(&tree);
    tree.names = {"web-traffic"};
  }
  void TearDown() override
  {
    doc.RemoveView(&plain);
    doc.RemoveView(&tree);
  }
};

TEST_F(RuleNameDlgTest, StartsUntitledAndCutsTheNameAtThirtyCharacters)
{
  CRuleNameDlg dlg(nullptr, &doc);
  NxDialogScript script;
  script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) {
    EXPECT_STREQ(d.Text(IDC_RULE_NAME), "Untitled");
    d.Type(IDC_RULE_NAME, "abcdefghijklmnopqrstuvwxyz01234");  // 31
    EXPECT_STREQ(d.Text(IDC_RULE_NAME), "abcdefghijklmnopqrstuvwxyz0123");
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  EXPECT_STREQ(dlg.m_name, "abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_EQ(boxes.Shown().size(), 0u);
  EXPECT_EQ(tree.asked, (std::vector<std::string>{"abcdefghijklmnopqrstuvwxyz0123"}));
}

TEST_F(RuleNameDlgTest, AnEmptyOrTakenNameKeepsTheDialogOpen)
{
  CRuleNameDlg dlg(nullptr, &doc);
  boxes.Answer(IDOK).Answer(IDOK);
  NxDialogScript script;
  script.Expect(IDD_RULE_NAME, [this](NxDialogDriver &d) {
    d.Type(IDC_RULE_NAME, "");
    d.Click(IDOK);
    ASSERT_TRUE(d.IsOpen());
    EXPECT_TRUE(tree.asked.empty()) << "an empty name is not looked up";
    d.Type(IDC_RULE_NAME, "web-traffic");
    d.Click(IDOK);
    ASSERT_TRUE(d.IsOpen());
    d.Type(IDC_RULE_NAME, "mail-traffic");
    d.Click(IDOK);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Invalid Rule Name");
  EXPECT_EQ(boxes.Shown()[1].text, "Rule name already exists");
  EXPECT_STREQ(dlg.m_name, "mail-traffic");
}

// After either refusal the person types on: the name field has the keys
// again, the refused name selected, so what is typed replaces it and Enter
// tries the new one.
TEST_F(RuleNameDlgTest, ARefusedNameLeavesTheKeysInTheNameField)
{
  CRuleNameDlg dlg(nullptr, &doc);
  boxes.Answer(IDOK).Answer(IDOK);
  NxDialogScript script;
  script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.KeyIn(IDC_RULE_NAME, 'A', MK_CONTROL);
    ui.Type("web-traffic");
    ui.Click(IDOK);
    ASSERT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), IDC_RULE_NAME);
    ui.Key(VK_DELETE);
    EXPECT_STREQ(d.Text(IDC_RULE_NAME), "") << "the refused name was selected";
    ui.Click(IDOK);
    ASSERT_TRUE(d.IsOpen());
    EXPECT_EQ(d.FocusId(), IDC_RULE_NAME);
    ui.Type("mail-traffic");
    ui.Key(VK_RETURN);
  });
  ASSERT_EQ(dlg.DoModal(), IDOK);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Rule name already exists");
  EXPECT_EQ(boxes.Shown()[1].text, "Invalid Rule Name");
  EXPECT_STREQ(dlg.m_name, "mail-traffic");
}

TEST_F(RuleNameDlgTest, CancelKeepsTheNameItWasGiven)
{
  CRuleNameDlg dlg(nullptr, &doc);
  dlg.m_name = "old-name";
  NxDialogScript script;
  script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) {
    EXPECT_STREQ(d.Text(IDC_RULE_NAME), "old-name");
    d.Type(IDC_RULE_NAME, "web-traffic");
    d.Click(IDCANCEL);
  });
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_STREQ(dlg.m_name, "old-name");
  EXPECT_EQ(boxes.Shown().size(), 0u);
}

// In the editor the names are those of the rules document it shows; with no
// view there that knows rule names, every name is free.
class RuleNameInEditorTest : public AppFixture {};

TEST_F(RuleNameInEditorTest, TheEditorsDocumentIsAskedAndWithoutATreeNoNameIsTaken)
{
  ASSERT_TRUE(StartLocal());
  CNxRulesDoc *doc = app->GetRulesDoc();
  ASSERT_NE(doc, nullptr);
  {
    CRuleNameDlg dlg;
    NxDialogScript script;
    script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) {
      d.Type(IDC_RULE_NAME, "web-traffic");
      d.Click(IDOK);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
  }
  NamesView tree;
  tree.names = {"web-traffic"};
  doc->AddView(&tree);
  {
    CRuleNameDlg dlg;
    boxes.Answer(IDOK);
    NxDialogScript script;
    script.Expect(IDD_RULE_NAME, [](NxDialogDriver &d) {
      d.Type(IDC_RULE_NAME, "web-traffic");
      d.Click(IDOK);
      EXPECT_TRUE(d.IsOpen());
      d.Click(IDCANCEL);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  }
  doc->RemoveView(&tree);
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Rule name already exists");
}

TEST(MatchingMethodDlg, TheRadiosShowAndTakeTheMethod)
{
  NxQtEnsureApplication();
  struct Case {
    int given;
    int click;  // 0: none
    int button;
    int result;
  };
  const Case cases[] = {
      {RW_MATCH_ALL, IDC_MATCH_THIS_ONLY, IDOK, RW_MATCH_THIS_ONLY},
      {RW_MATCH_THIS_ONLY, IDC_MATCH_ALL, IDOK, RW_MATCH_ALL},
      {RW_MATCH_THIS_ONLY, 0, IDOK, RW_MATCH_THIS_ONLY},
      {RW_MATCH_ALL, IDC_MATCH_THIS_ONLY, IDCANCEL, RW_MATCH_ALL},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.given) + " " + std::to_string(c.click) + " " + std::to_string(c.button));
    CMatchingMethodDlg dlg(c.given);
    NxDialogScript script;
    script.Expect(IDD_MATCHING_METHOD, [&c](NxDialogDriver &d) {
      EXPECT_EQ(d.Check(IDC_MATCH_ALL), c.given == RW_MATCH_ALL ? 1 : 0);
      EXPECT_EQ(d.Check(IDC_MATCH_THIS_ONLY), c.given == RW_MATCH_THIS_ONLY ? 1 : 0);
      if (c.click)
        d.Click(c.click);
      d.Click(c.button);
    });
    EXPECT_EQ(dlg.DoModal(), c.button);
    EXPECT_EQ(dlg.m_method, c.result);
  }
}

}  // namespace
