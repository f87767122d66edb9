// Rule-base queries on a real grid, offline: applying results to the mask,
// the Queries, Query and Query Clause dialogs driven as a user would.
#include "common/nxbaseobj.h"
#include "common/nxobjcategory.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "rules/editorhost.h"
#include "rules/model/ruletab.h"
#include "rules/querydlgs.h"
#include "rules/rulesview.h"
#include "tests/rulewright/support/gridfixture.h"

namespace {

// Checks rule queries on a grid without a server: evaluating them, combining a result with the
// rows already hidden, and editing queries and clauses through their dialogs. Direct tests load a
// policy through Open, take a result from RwEvaluateQuery or build one with Result, pass it to
// RwApplyQueryResult and compare the hidden rows as text. Dialog tests send the Queries command
// with scripted steps, then read the queries and the modify count back. Sets are reference
// counted, so a test that takes a reference also has to release it.
std::string Hidden(CRuleBaseTab *tab)
{
  std::string out;
  for (int row = 0; row < tab->GetRuleCount(); ++row)
    if (tab->IsRuleHidden(row))
      out += (out.empty() ? "" : " ") + std::to_string(row + 1);
  return out;
}

// Clears the mask first, so the text gives the whole state and not an addition to it. Every digit
// from 1 to 9 is a row of its own: "2 4" hides row indexes 1 and 3, and "12" would hide the first
// two rows, not the twelfth.
void HideRows(CRuleBaseTab *tab, const std::string &rows)
{
  tab->ClearMask();
  for (size_t at = 0; at < rows.size(); ++at)
    if (rows[at] >= '1' && rows[at] <= '9')
      tab->SetRuleHidden(rows[at] - '1', 1);
}

// Builds a query result by hand, one named value for each word of the text. Words are kept as
// written, so "02" stays distinct from "2". The set comes back with one reference, which the
// caller has to release.
NxSet *Result(const char *numbers)
{
  NxSet *list = nxset_addref(new NxSet(NxAtom("")));
  std::string n;
  // The loop has no end condition because the terminator must still store the last word. For "2 4"
  // the space adds "2", and the terminator adds "4" before the break.
  for (const char *p = numbers;; ++p) {
    if (*p && *p != ' ') {
      n += *p;
      continue;
    }
    // Repeated spaces or an empty text leave n empty and add nothing, so "" gives a result that
    // selects no rule.
    if (!n.empty())
      list->Add(NxAtom(""), new NxSet(NxAtom(n.c_str())));
    n.clear();
    if (!*p)
      break;
  }
  return list;
}

class QueryTest : public RuleGridFixture<CNxRulesRBView> {
protected:
  // The view class can be swapped for another grid or an overriding subclass. The new view is only
  // returned: a test that does not keep it in the fixture's view destroys and deletes it itself.
  template <class View = CNxRulesRBView>
  View *Open(const std::string &text)
  {
    base = Load(text);
    auto *v = new View;
    v->SetRuleBase(base.get());
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function that returns
    // void.
    EXPECT_TRUE(
        v->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 900, 400), &frame, AFX_IDW_PANE_FIRST));
    frame.SetActiveView(v);
    return v;
  }
  // Rules whose destinations are given (one word each, "|" between rules).
  static std::string Policy(std::vector<const char *> destinations, const char *extra = "")
  {
    std::string text = "(policy";
    int id = 0;
    // Only the destination and the id differ between rules, so a query on the destination picks
    // rows that can be read off the list. {"mail", "web"} gives id 1 for mail and id 2 for web.
    for (const char *dst : destinations)
      text += std::string(" :rule (:src (: (web)) :dst (: (") + dst +
              ")) :services (: (http)) :action (: (accept)) :track (: (Short)) :install (: (Gateways))"
              " :time (: (Any)) :id (" + std::to_string(++id) + "))";
    // The extra text goes in before the closing parenthesis, so it must be complete entries with a
    // leading space.
    return text + extra + ")";
  }
};

TEST_F(QueryTest, ResultsMeetTheShownRulesByKind)
{
  view = Open(Policy({"mail", "web", "mail", "web", "mail"}));
  CRuleBaseTab *tab = view->GetTab();
  // Both hidden columns list hidden rows, while selected lists the rows the query picked. With 1
  // and 2 hidden and 2 and 3 selected, And finds only row 3 both shown and selected, so 1 2 4 5
  // end up hidden. With 1 2 3 hidden and 2 5 selected, Or brings back row 2, row 5 was shown
  // already, and 1 3 stay hidden. Apply ignores what was hidden before.
  const struct {
    const char *hiddenBefore, *selected;
    int kind;
    const char *hiddenAfter;
  } cases[] = {
      {"", "2 4", RW_QUERY_APPLY, "1 3 5"},
      {"2 4", "2 4", RW_QUERY_APPLY, "1 3 5"},
      {"1", "", RW_QUERY_APPLY, "1 2 3 4 5"},
      // And keeps visible only the visible rules that are selected.
      {"1 2", "2 3", RW_QUERY_AND, "1 2 4 5"},
      {"1 3 5", "2 4", RW_QUERY_AND, "1 3 5"},
      // Or shows the selected rules in addition.
      {"1 2 3", "2 5", RW_QUERY_OR, "1 3"},
      {"1 3", "", RW_QUERY_OR, "1 3"},
      // Names that are no rule number of this tab select nothing.
      {"", "0 6 02 x", RW_QUERY_APPLY, "1 2 3 4 5"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(std::string(c.hiddenBefore) + " / " + c.selected + " / " + std::to_string(c.kind));
    HideRows(tab, c.hiddenBefore);
    NxSet *result = Result(c.selected);
    RwApplyQueryResult(tab, result, c.kind);
    nxset_release(result);
    EXPECT_EQ(Hidden(tab), c.hiddenAfter);
  }
}

TEST_F(QueryTest, ImpliedRulesShownAreCountedLikeTheRequestCountsThem)
{
  view = Open(Policy({"mail", "web", "mail"}));
  auto *tab = static_cast<CNxRuleTab *>(view->GetTab());
  tab->GetRule(0)->SetFlags(NXRULE_GLOBAL_BEFORE);
  boxes.AllowUnscriptedOk(true);
  ASSERT_EQ(1, tab->ShowImpliedRules(1));
  // Without extra rows, row numbers and written rules would coincide and the test would prove
  // nothing about the counting.
  ASSERT_GT(tab->GetRuleCount(), 3);
  // The offline selection numbers the rows as the request holds them.
  NxSet *query = nxset_addref(ParseSet("(: (:column (dst) :explicit (true) :contain (: (web))))"));
  // Starts at 1 so that the 0 checked below must have been written by RwEvaluateQuery.
  int noReply = 1;
  NxSet *result = RwEvaluateQuery(tab, query, &noReply);
  nxset_release(query);
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(noReply, 0);
  RwApplyQueryResult(tab, result, RW_QUERY_APPLY);
  nxset_release(result);
  for (int row = 0; row < tab->GetRuleCount(); ++row) {
    CNxRuleGeneral *rule = tab->GetRule(row);
    // The web rule is recognised by its id, since implied rows may shift its position. Every other
    // row, implied ones included, is expected to be hidden.
    bool web = !rule->IsImplied() && rule->GetRuleId() == 2;
    EXPECT_EQ(tab->IsRuleHidden(row) != 0, !web) << row;
  }
}

TEST_F(QueryTest, AutomaticTranslationRowsAreNotCountedAndStayAsTheyAre)
{
  // The source is the one open slot; all other columns are alike, so the query below can tell
  // rules apart by source alone.
  const char *rule = " :rule_adtr (:src_adtr (: (%s)) :dst_adtr (: (Any)) :services_adtr (: (http))"
                     " :src_adtr_translated (: (hide-pool)) :dst_adtr_translated (: (Any))"
                     " :services_adtr_translated (: (Any)) :install (: (Gateways)))";
  std::string text = "(policy";
  for (const char *src : {"lan", "Any", "lan", "Any"}) {
    char buffer[512];
    snprintf(buffer, sizeof buffer, rule, src);
    text += buffer;
  }
  auto *adtr = Open<CNxRulesAdTrView>(text + ")");
  CRuleBaseTab *tab = adtr->GetTab();
  // The numbers below rely on one grid row for each rule written.
  ASSERT_EQ(tab->GetRuleCount(), 4);
  // Row 2 stands for a rule the objects ask for: never written, never counted.
  static_cast<CNxRuleAdTr *>(tab->GetRule(1))->SetAutomatic(1);
  NxSet *query = nxset_addref(ParseSet("(: (:column (src_adtr) :explicit (true) :contain (: (lan))))"));
  NxSet *result = RwEvaluateQuery(tab, query, nullptr);
  nxset_release(query);
  ASSERT_NE(result, nullptr);
  // The two lan rules are the first and second rules written.
  ASSERT_EQ(result->Count(), 2) << SetText(result);
  // The second lan rule sits in row 3 but is number 2, because the automatic row before it is
  // skipped; counting that row would give "3".
  EXPECT_STREQ(result->ValueAt(1)->Name().Text(), "2");
  RwApplyQueryResult(tab, result, RW_QUERY_APPLY);
  nxset_release(result);
  // Rows 2 and 4 are both unselected, yet only row 4 gets hidden: applying a result leaves the
  // automatic row alone.
  EXPECT_EQ(Hidden(tab), "4");
  adtr->DestroyWindow();
  delete adtr;
}

TEST_F(QueryTest, TheClauseLine)
{
  // The cases cover both joining words, the negated and the explicit form. The last has neither
  // flag and no object list, which reads as a plain "is" with empty braces.
  const struct {
    const char *clause, *line;
  } cases[] = {
      {"(:column (src) :operation (or) :negate (true) :explicit (false) :contain (: (net1) : (net2)))",
       "src isn't {net1 or net2}"},
      {"(:column (dst) :operation (and) :negate (false) :explicit (true) :contain (: (a) : (b)))",
       "dst is explicitly {a and b}"},
      {"(:column (action) :operation (or) :contain (none))", "action is {}"},
  };
  for (const auto &c : cases) {
    NxSet *clause = nxset_addref(ParseSet(c.clause));
    EXPECT_STREQ(RwQueryClauseLine(clause), c.line);
    nxset_release(clause);
  }
}

// The whole path of a new query: Ctrl+Q, New, a clause on the destination,
// Apply; Escape gives the opening view back, Close keeps the applied one.
TEST_F(QueryTest, ANewQueryAppliedThenEscapeOrClose)
{
  view = Open(Policy({"mail", "web", "mail"}));
  CRuleBaseTab *tab = view->GetTab();
  // Gives the opening view a hidden row of its own, so that restoring it can be told apart from
  // showing everything.
  tab->SetRuleHidden(0, 1);
  // Makes the step for the Query dialog; the name is captured by value because the returned step
  // runs after this call has ended.
  auto newQuery = [](const char *name) {
    return [name](NxDialogDriver &d) {
      EXPECT_FALSE(d.Enabled(IDOK)) << "no clause yet";
      d.Type(IDC_QUERY_NAME, name);
      // The clause dialog opens and closes inside this click, so the clause is already there when
      // the next line runs.
      d.Click(IDC_QUERY_NEW);
      EXPECT_EQ(d.Text(IDC_QUERY_CLAUSES), "");
      EXPECT_TRUE(d.Enabled(IDOK));
      // Joining with And or Or needs at least two clauses to mean anything.
      EXPECT_FALSE(d.Enabled(IDC_QUERY_AND)) << "one clause";
      d.Click(IDOK);
    };
  };
  auto webClause = [](NxDialogDriver &d) {
    EXPECT_EQ(d.CurSel(IDC_CLAUSE_COLUMN), 0);
    EXPECT_FALSE(d.Enabled(IDOK));
    // Position 1 is the destination, as the clause line checked at the end confirms.
    d.Select(IDC_CLAUSE_COLUMN, 1);
    auto *out = static_cast<CListBox *>(d.Item(IDC_CLAUSE_OUT));
    // The object is looked up by its text, so the step does not depend on its place in the list;
    // -1 means it is not offered.
    int web = -1;
    for (int i = 0; i < out->GetCount(); ++i) {
      CString text;
      out->GetText(i, text);
      if (text == "web")
        web = i;
    }
    ASSERT_GE(web, 0);
    d.Select(IDC_CLAUSE_OUT, web);
    d.Click(IDC_CLAUSE_ADD);
    EXPECT_TRUE(d.Enabled(IDOK));
    EXPECT_FALSE(d.Enabled(IDC_CLAUSE_ANY)) << "one object";
    // Switches the explicit flag on; the stored clause later reads "is explicitly".
    d.Click(IDC_CLAUSE_EXPLICIT);
    d.Click(IDOK);
  };
  {
    NxDialogScript script;
    script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
      EXPECT_FALSE(d.Enabled(IDC_QUERIES_APPLY)) << "no query yet";
      d.Click(IDC_QUERIES_NEW);
      EXPECT_TRUE(d.Enabled(IDC_QUERIES_APPLY));
      // Applying hides rows 1 and 3, which the Escape below has to turn back into row 1 alone.
      d.Click(IDC_QUERIES_APPLY);
      d.Key(IDC_QUERIES_LIST, VK_ESCAPE);
    });
    // Steps are queued in the order the dialogs open: Queries, then Query, then Query Clause.
    script.Expect(IDD_RULE_QUERY, newQuery("  web servers "));
    script.Expect(IDD_RULE_QUERY_CLAUSE, webClause);
    NxFrameDriver driver(&frame);
    ASSERT_TRUE(driver.UpdateState(ID_RULE_QUERIES).enabled);
    driver.Command(ID_RULE_QUERIES);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(Hidden(tab), "1") << "Escape gives the opening view back";
  NxSet *queries = tab->GetQueries();
  ASSERT_NE(queries, nullptr);
  // The name was typed with blanks around it and is found without them.
  NxSet *query = queries->Find(NxAtom("web servers"));
  ASSERT_NE(query, nullptr) << SetText(queries);
  // Only creating the query counts as a change. Escape undoes the view but keeps the query.
  EXPECT_EQ(view->GetModifyCount(), 1);
  NxSet *clause = query->Find(NxAtom(""));
  EXPECT_STREQ(RwQueryClauseLine(clause), "dst is explicitly {web}");

  // Clear All then Close: every rule shows and stays shown; Apply then Close keeps the query's view.
  NxDialogScript script;
  script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
    d.Click(IDC_QUERIES_CLEAR_ALL);
    d.Click(IDOK);
  });
  // The script holds one step for each of the two commands sent below, used in this order.
  script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
    // A double click on a query applies it, just as the Apply button does.
    d.DoubleClick(IDC_QUERIES_LIST, 0);
    d.Click(IDOK);
  });
  NxFrameDriver driver(&frame);
  driver.Command(ID_RULE_QUERIES);
  EXPECT_EQ(Hidden(tab), "");
  driver.Command(ID_RULE_QUERIES);
  EXPECT_EQ(Hidden(tab), "1 3");
}

TEST_F(QueryTest, QueryNamesAreTrimmedAndMustBeNewUnlessTheirOwn)
{
  // Two queries are needed so that the first can be renamed to a name already taken.
  view = Open(Policy({"mail", "web"}, " :queries (:first (:operation (and) : (:column (dst) :operation (or)"
                                      " :explicit (false) :negate (false) :contain (: (web)))) :second (:operation (and)"
                                      " : (:column (src) :operation (or) :explicit (false) :negate (false)"
                                      " :contain (: (web)))))"));
  CRuleBaseTab *tab = view->GetTab();
  NxDialogScript script;
  script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
    EXPECT_EQ(d.CurSel(IDC_QUERIES_LIST), 0);
    d.Click(IDC_QUERIES_EDIT);
    d.Click(IDOK);
  });
  script.Expect(IDD_RULE_QUERY, [](NxDialogDriver &d) {
    EXPECT_EQ(d.Text(IDC_QUERY_NAME), "first");
    // Blanks alone are trimmed to nothing, so this counts as an empty name and the dialog stays
    // open.
    d.Type(IDC_QUERY_NAME, "   ");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // Trimmed, this equals the other query's name and is refused; comparing the raw text would
    // have let it through.
    d.Type(IDC_QUERY_NAME, " second");
    d.Click(IDOK);
    EXPECT_TRUE(d.IsOpen());
    // Its own name is its to keep.
    d.Type(IDC_QUERY_NAME, "first ");
    // Leaves a real change behind, so the test can see that the accepted OK was stored.
    d.Click(IDC_QUERY_NEGATE);
    d.Click(IDOK);
  });
  // One answer for each refused name; the third OK must raise no box.
  boxes.Answer(IDOK).Answer(IDOK);
  NxFrameDriver driver(&frame);
  driver.Command(ID_RULE_QUERIES);
  EXPECT_EQ(script.Remaining(), 0u);
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text, "Name may not be empty!");
  EXPECT_EQ(boxes.Shown()[1].text, "Name already used!");
  NxSet *queries = tab->GetQueries();
  EXPECT_STREQ(queries->KeyAt(0).Text(), "first") << "kept in its place";
  // The flag is looked up on the query itself, not on the clause inside it.
  EXPECT_STREQ(queries->ValueAt(0)->Find(NxAtom("negate"))->Name().Text(), "true");
  EXPECT_EQ(view->GetModifyCount(), 1);
}

TEST_F(QueryTest, ACancelledQueryStaysAsItWasWhereItWasAndMarksNothing)
{
  view = Open(Policy({"mail", "web"}, " :queries (:first (:operation (and) : (:column (dst) :operation (or)"
                                      " :explicit (false) :negate (false) :contain (: (web)))) :second (:operation (and)))"));
  CRuleBaseTab *tab = view->GetTab();
  // The text form captures names, order and content in one string, so any trace of the cancelled
  // edit would show.
  std::string before = SetText(tab->GetQueries());
  NxDialogScript script;
  script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
    d.Click(IDC_QUERIES_EDIT);
    d.Click(IDOK);
  });
  script.Expect(IDD_RULE_QUERY, [](NxDialogDriver &d) {
    // New runs the clause dialog through to OK, and Remove then deletes a clause, so Cancel has
    // both an addition and a removal to undo.
    d.Click(IDC_QUERY_NEW);
    d.Click(IDC_QUERY_REMOVE);
    d.Click(IDCANCEL);
  });
  script.Expect(IDD_RULE_QUERY_CLAUSE, [](NxDialogDriver &d) {
    // Any object will do here; the clause only needs one before its OK works.
    d.Select(IDC_CLAUSE_OUT, 0);
    d.Click(IDC_CLAUSE_ADD);
    d.Click(IDOK);
  });
  // Confirms the removal of the clause; cancelling the dialog afterwards asks nothing that needs
  // an answer.
  boxes.Answer(IDYES);
  NxFrameDriver driver(&frame);
  driver.Command(ID_RULE_QUERIES);
  EXPECT_EQ(script.Remaining(), 0u);
  EXPECT_EQ(boxes.Shown().back().text, "Are you sure you want to delete this clause?");
  EXPECT_EQ(SetText(tab->GetQueries()), before);
  EXPECT_EQ(view->GetModifyCount(), 0);
}

TEST_F(QueryTest, RemovingAQueryAsksFirst)
{
  view = Open(Policy({"mail"}, " :queries (:first (:operation (and)) :second (:operation (and)))"));
  // The first click on Remove gets No and keeps the query, the second gets Yes. Hence one query is
  // left and the modify count is 1, not 2.
  boxes.Answer(IDNO).Answer(IDYES);
  NxDialogScript script;
  script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
    d.Click(IDC_QUERIES_REMOVE);
    d.Click(IDC_QUERIES_REMOVE);
    EXPECT_EQ(static_cast<CListBox *>(d.Item(IDC_QUERIES_LIST))->GetCount(), 1);
    d.Click(IDOK);
  });
  NxFrameDriver driver(&frame);
  driver.Command(ID_RULE_QUERIES);
  EXPECT_EQ(boxes.Shown()[0].text, "Are you sure you want to delete this query?");
  EXPECT_EQ(view->GetTab()->GetQueries()->Count(), 1);
  // Remove acted on the initial selection, the first query.
  EXPECT_STREQ(view->GetTab()->GetQueries()->KeyAt(0).Text(), "second");
  EXPECT_EQ(view->GetModifyCount(), 1);
}

// Column changes keep the objects while the new column offers the first of them.
TEST_F(QueryTest, ColumnChangesKeepObjectsTheNewColumnOffers)
{
  // newColumn is a position in the column list, and kept says whether the clause's object survives
  // the move. web moves from src to column 1 but is dropped at column 4, while http moves from
  // services to column 4.
  const struct {
    const char *clause;
    int newColumn;
    bool kept;
  } cases[] = {
      {"(:column (src) :operation (or) :explicit (false) :negate (false) :contain (: (web)))", 1, true},
      {"(:column (src) :operation (or) :explicit (false) :negate (false) :contain (: (web)))", 4, false},
      {"(:column (install) :operation (or) :explicit (false) :negate (false) :contain (: (Gateways)))", 5, false},
      {"(:column (services) :operation (or) :explicit (false) :negate (false) :contain (: (http)))", 4, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.clause);
    NxSet *clause = nxset_addref(ParseSet(c.clause));
    CRuleQueryClauseDlg dialog(clause, 0);
    // The test gives up its reference before DoModal, so the dialog has to work from what it kept
    // when constructed.
    nxset_release(clause);
    NxDialogScript script;
    script.Expect(IDD_RULE_QUERY_CLAUSE, [&c](NxDialogDriver &d) {
      d.Select(IDC_CLAUSE_COLUMN, c.newColumn);
      // The explicit flag can be set for column positions 0 to 3 only.
      EXPECT_EQ(d.Enabled(IDC_CLAUSE_EXPLICIT), c.newColumn < 4);
      EXPECT_EQ(static_cast<CListBox *>(d.Item(IDC_CLAUSE_IN))->GetCount(), c.kept ? 1 : 0);
      // A clause whose object was dropped is empty, and an empty clause cannot be accepted.
      EXPECT_EQ(d.Enabled(IDOK), c.kept);
      d.Click(IDCANCEL);
    });
    dialog.DoModal();
  }
}

TEST_F(QueryTest, QueriesAreGreyedOnTheBandwidthPage)
{
  // Overriding the active index is enough to make the grid act as the bandwidth page; policy and
  // window are like those of the other tests.
  struct BandwidthView : CNxRulesRBView {
    int GetActiveRuleBaseIndex() override { return 1; }
  };
  view = Open<BandwidthView>(Policy({"mail"}));
  NxFrameDriver driver(&frame);
  EXPECT_FALSE(driver.UpdateState(ID_RULE_QUERIES).enabled);
  // Named masks do not depend on the page, so this command stays available where queries are not.
  EXPECT_TRUE(driver.UpdateState(ID_RULE_MANAGE_MASKS).enabled);
  // The same grid on the security page offers them.
  CNxRulesRBView *security = Open(Policy({"mail"}));
  // Open made the new grid the frame's active view, so the same driver now gets its answer from
  // that one.
  EXPECT_TRUE(driver.UpdateState(ID_RULE_QUERIES).enabled);
  // This view is held only by the local pointer, so the test takes down its window and then
  // deletes it.
  security->DestroyWindow();
  delete security;
}

}  // namespace
