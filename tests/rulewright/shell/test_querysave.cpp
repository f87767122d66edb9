// A stored query names its objects in the rules file as the rule cells do,
// so that it follows the object when the object changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <strings.h>
#include <vector>
#include <iterator>
#include <string>

#include "common/nxbaseobj.h"
#include "nxset/nxset.h"
#include "platform/qt/controls.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/querydlgs.h"
#include "rules/rulesview.h"
#include "platform/test/uidriver.h"
#include "tests/rulewright/support/appfixture.h"

namespace {

class QuerySave : public AppFixture {
protected:
  std::string Read(const std::string &file)
  {
    std::ifstream in(policy + "/" + file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // The security tab's query of that name after a start.
  NxSet *Query(const char *name)
  {
    CRuleBase *base = app->GetRulesDoc()->GetSelected(0);
    CRuleBaseTab *tab = base ? base->GetTab(0) : nullptr;
    NxSet *queries = tab ? tab->GetQueries() : nullptr;
    return queries ? queries->Find(NxAtom(name)) : nullptr;
  }
};

// The Queries dialog: a new query "to web" whose clause holds web-srv in
// the Destination column, then Close.
void NewWebQuery(NxDialogScript &script)
{
  script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
    d.Click(IDC_QUERIES_NEW);
    d.Click(IDOK);
  });
  script.Expect(IDD_RULE_QUERY, [](NxDialogDriver &d) {
    d.Type(IDC_QUERY_NAME, "to web");
    EXPECT_FALSE(d.Enabled(IDC_QUERY_REMOVE)) << "no clause to remove";
    d.Click(IDC_QUERY_NEW);
    EXPECT_TRUE(d.Enabled(IDC_QUERY_REMOVE)) << "the new clause is chosen";
    d.Click(IDOK);
  });
  script.Expect(IDD_RULE_QUERY_CLAUSE, [](NxDialogDriver &d) {
    d.Select(IDC_CLAUSE_COLUMN, 1);
    auto *out = static_cast<CListBox *>(d.Item(IDC_CLAUSE_OUT));
    int at = -1;
    for (int i = 0; i < out->GetCount(); ++i) {
      CString text;
      out->GetText(i, text);
      if (text == "web-srv")
        at = i;
    }
    ASSERT_GE(at, 0);
    d.Select(IDC_CLAUSE_OUT, at);
    d.Click(IDC_CLAUSE_ADD);
    d.Click(IDOK);
  });
}

// The clause dialog's "Not in List" is in name order for every column, and an
// object taken back out of "In List" goes back to its place.
TEST_F(QuerySave, TheObjectsNotInTheListAreSortedByName)
{
  ASSERT_TRUE(StartLocal());
  auto texts = [](CListBox *list) {
    std::vector<std::string> out;
    for (int i = 0; list && i < list->GetCount(); ++i) {
      CString text;
      list->GetText(i, text);
      out.push_back(text.GetString());
    }
    return out;
  };
  auto sorted = [](std::vector<std::string> v) {
    std::stable_sort(v.begin(), v.end(), [](const std::string &a, const std::string &b) {
      return strcasecmp(a.c_str(), b.c_str()) < 0;
    });
    return v;
  };
  NxDialogScript script;
  script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
    NxUiDriver(d.Window()).Click(IDC_QUERIES_NEW);
    d.Click(IDOK);  // Close
  });
  script.Expect(IDD_RULE_QUERY, [](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    ui.Click(IDC_QUERY_NEW);
    d.Click(IDCANCEL);
  });
  script.Expect(IDD_RULE_QUERY_CLAUSE, [&](NxDialogDriver &d) {
    NxUiDriver ui(d.Window());
    auto *out = static_cast<CListBox *>(d.Item(IDC_CLAUSE_OUT));
    auto *combo = static_cast<CComboBox *>(d.Item(IDC_CLAUSE_COLUMN));
    ASSERT_TRUE(out && combo);
    for (int column = 0; column < combo->GetCount(); ++column) {
      ui.PickComboItem(IDC_CLAUSE_COLUMN, column);
      std::vector<std::string> shown = texts(out);
      EXPECT_GT(shown.size(), 1u) << column;
      EXPECT_EQ(shown, sorted(shown)) << "column " << column;
    }
    ui.PickComboItem(IDC_CLAUSE_COLUMN, 1);
    std::vector<std::string> before = texts(out);
    ASSERT_GT(before.size(), 2u);
    ui.ClickRow(IDC_CLAUSE_OUT, 1);
    ui.Click(IDC_CLAUSE_ADD);
    auto *in = static_cast<CListBox *>(d.Item(IDC_CLAUSE_IN));
    ASSERT_EQ(in->GetCount(), 1);
    ui.ClickRow(IDC_CLAUSE_IN, 0);
    ui.Click(IDC_CLAUSE_REMOVE);
    EXPECT_EQ(texts(out), before);
    d.Click(IDCANCEL);
  });
  NxUiDriver ui(app->GetMainFrame());
  ASSERT_TRUE(ui.PickMenu(ID_RULE_QUERIES));
  EXPECT_EQ(script.Remaining(), 0u);
}

TEST_F(QuerySave, AStoredQueryNamesItsObjectsAndFollowsThem)
{
  ASSERT_TRUE(StartLocal());
  NxFrameDriver driver(app->GetMainFrame());
  {
    NxDialogScript script;
    NewWebQuery(script);
    ASSERT_TRUE(driver.Command(ID_RULE_QUERIES));
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_NE(Query("to web"), nullptr);
  // The object changes after the query was made.
  CNxObject *web = app->GetStore()->FindObject("web-srv");
  ASSERT_NE(web, nullptr);
  SetAttrString(web->GetSet(), NxAtom("ipaddr"), "198.51.100.11");
  web->MarkModified();
  app->GetStore()->SetObjectsModified(1);
  boxes.Clear();
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));
  EXPECT_TRUE(boxes.Shown().empty()) << boxes.Shown()[0].text;
  std::string rules = Read("rules.nxs");
  ASSERT_NE(rules.find("to web"), std::string::npos);
  // The rules file names the object; its one definition is in the objects file.
  EXPECT_EQ(rules.find(":ipaddr ("), std::string::npos) << rules;
  EXPECT_EQ(rules.find(":type (host)"), std::string::npos);
  // A new start: the query holds web-srv as it now is.
  app.reset();
  NxResetQueue();
  ASSERT_TRUE(StartLocal());
  NxSet *query = Query("to web");
  ASSERT_NE(query, nullptr);
  NxSet *clause = query->Find(NxAtom(""));
  ASSERT_NE(clause, nullptr);
  EXPECT_STREQ(RwQueryClauseLine(clause), "dst is {web-srv}");
  NxSet *contain = clause->Find(NxAtom("contain"));
  ASSERT_NE(contain, nullptr);
  NxSet *held = contain->Find(NxAtom(""));
  ASSERT_NE(held, nullptr);
  EXPECT_STREQ(held->Name().Text(), "web-srv");
  EXPECT_STREQ(GetAttrString(app->GetStore()->FindObject("web-srv")->GetSet(), NxAtom("ipaddr")), "198.51.100.11");
}

}  // namespace
