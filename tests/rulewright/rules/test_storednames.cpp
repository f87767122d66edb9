// The names a person gives to named masks and rule-base queries: a name the
// policy files and the server cannot carry is refused as it is typed, and
// what is stored comes back after a save and a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxedserver.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "rules/maskdlg.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/querydlgs.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/addobjlist.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

const char kRefused[] = "A name may not begin with \"_\": the policy would not keep it.";

class StoredNames : public AppFixture {
protected:
  void SetUp() override
  {
    AppFixture::SetUp();
    if (HasFatalFailure())
      return;
    ASSERT_TRUE(StartLocal());
  }
  CRuleBaseTab *Tab(int tab)
  {
    CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
    CNxRuleBase *base = doc ? doc->GetSelectedRuleBase(0) : nullptr;
    return base ? base->GetTab(tab) : nullptr;
  }
  std::vector<std::string> Texts()
  {
    std::vector<std::string> out;
    for (auto &b : boxes.Shown())
      out.push_back(b.text);
    boxes.Clear();
    return out;
  }
  static std::vector<std::string> Listed(NxDialogDriver &d, int id) { return ListBoxTexts(d, id); }
  // The names a dialog of the Rules menu lists, closed again (Cancel; the
  // queries have only Close).
  std::vector<std::string> NamesIn(UINT command, UINT dialog, int list)
  {
    const int close = dialog == IDD_RULE_QUERIES ? IDOK : IDCANCEL;
    std::vector<std::string> names;
    NxDialogScript script;
    script.Expect(dialog, [&](NxDialogDriver &d) {
      names = Listed(d, list);
      d.Click(close);
    });
    NxFrameDriver(app->GetMainFrame()).Command(command);
    EXPECT_EQ(script.Remaining(), 0u);
    return names;
  }
  void SaveAndRestart()
  {
    ASSERT_TRUE(NxFrameDriver(app->GetMainFrame()).Command(ID_FILE_SAVE));
    app.reset();
    ASSERT_TRUE(StartLocal());
  }
};

// Store as with "_dmz": refused with a word, the box comes back with the
// name to mend; "dmz" is stored and is there after a restart.
TEST_F(StoredNames, AMaskNameBeginningWithAnUnderscoreIsRefused)
{
  ASSERT_NE(Tab(0), nullptr);
  std::vector<std::string> before = NamesIn(ID_RULE_MANAGE_MASKS, IDD_MASKS, IDC_MASK_LIST);
  Tab(0)->SetRuleHidden(0, 1);
  std::string offeredAgain;
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect(IDD_MASKS, [](NxDialogDriver &d) { d.Click(IDC_MASK_STORE_AS); });
  script.Expect(IDD_INPUT_BOX, [](NxDialogDriver &d) {
    d.Type(IDC_INPUT_VALUE, "_dmz");
    d.Click(IDOK);
  });
  script.Expect(IDD_INPUT_BOX, [&](NxDialogDriver &d) {
    offeredAgain = d.Text(IDC_INPUT_VALUE).GetString();
    d.Type(IDC_INPUT_VALUE, "dmz");
    d.Click(IDOK);
  });
  NxFrameDriver(app->GetMainFrame()).Command(ID_RULE_MANAGE_MASKS);
  EXPECT_EQ(script.Remaining(), 0u) << "the refused name was taken";
  EXPECT_EQ(Texts(), std::vector<std::string>{kRefused});
  EXPECT_EQ(offeredAgain, "_dmz");
  std::vector<std::string> expected = before;
  expected.push_back("dmz");
  EXPECT_EQ(NamesIn(ID_RULE_MANAGE_MASKS, IDD_MASKS, IDC_MASK_LIST), expected);

  ASSERT_NO_FATAL_FAILURE(SaveAndRestart());
  EXPECT_EQ(NamesIn(ID_RULE_MANAGE_MASKS, IDD_MASKS, IDC_MASK_LIST), expected);
  ASSERT_EQ(Tab(0)->FetchNamedMask("dmz"), 1);
  EXPECT_EQ(Tab(0)->IsRuleHidden(0), 1);
}

// Cancel after the refusal stores nothing.
TEST_F(StoredNames, CancelAfterARefusedMaskNameStoresNothing)
{
  std::vector<std::string> before = NamesIn(ID_RULE_MANAGE_MASKS, IDD_MASKS, IDC_MASK_LIST);
  Tab(0)->SetRuleHidden(1, 1);
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect(IDD_MASKS, [](NxDialogDriver &d) {
    d.Click(IDC_MASK_STORE_AS);
    if (d.IsOpen())  // nothing stored: the masks are still there to close
      d.Click(IDCANCEL);
  });
  script.Expect(IDD_INPUT_BOX, [](NxDialogDriver &d) {
    d.Type(IDC_INPUT_VALUE, "_x");
    d.Click(IDOK);
  });
  script.Expect(IDD_INPUT_BOX, [](NxDialogDriver &d) { d.Click(IDCANCEL); });
  NxFrameDriver(app->GetMainFrame()).Command(ID_RULE_MANAGE_MASKS);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(Texts(), std::vector<std::string>{kRefused});
  EXPECT_EQ(NamesIn(ID_RULE_MANAGE_MASKS, IDD_MASKS, IDC_MASK_LIST), before);
}

// A new query named "_web" is refused at OK and the dialog stays open; named
// "web" it is stored, and it is there after a restart.
TEST_F(StoredNames, AQueryNameBeginningWithAnUnderscoreIsRefused)
{
  std::vector<std::string> before = NamesIn(ID_RULE_QUERIES, IDD_RULE_QUERIES, IDC_QUERIES_LIST);
  bool stayedOpen = false;
  boxes.Answer(IDOK);
  NxDialogScript script;
  script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
    d.Click(IDC_QUERIES_NEW);
    d.Click(IDOK);
  });
  script.Expect(IDD_RULE_QUERY, [&](NxDialogDriver &d) {
    d.Type(IDC_QUERY_NAME, "_web");
    d.Click(IDC_QUERY_NEW);
    d.Click(IDOK);
    stayedOpen = d.IsOpen();
    if (!stayedOpen)
      return;
    d.Type(IDC_QUERY_NAME, "web");
    d.Click(IDOK);
  });
  script.Expect(IDD_RULE_QUERY_CLAUSE, [](NxDialogDriver &d) {
    d.Select(IDC_CLAUSE_COLUMN, 1);
    d.Select(IDC_CLAUSE_OUT, 0);
    d.Click(IDC_CLAUSE_ADD);
    d.Click(IDOK);
  });
  NxFrameDriver(app->GetMainFrame()).Command(ID_RULE_QUERIES);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_TRUE(stayedOpen);
  EXPECT_EQ(Texts(), std::vector<std::string>{kRefused});
  std::vector<std::string> expected = before;
  expected.push_back("web");
  EXPECT_EQ(NamesIn(ID_RULE_QUERIES, IDD_RULE_QUERIES, IDC_QUERIES_LIST), expected);

  ASSERT_NO_FATAL_FAILURE(SaveAndRestart());
  EXPECT_EQ(NamesIn(ID_RULE_QUERIES, IDD_RULE_QUERIES, IDC_QUERIES_LIST), expected);
}

}  // namespace
