// Rule-base queries and named masks in the editor connected to the test
// management server: the server's selection hides the same rules as the
// editor's own offline one, a refused query changes nothing, and named masks
// travel with the rule base through "store-rules" and a reload.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/nxbaseobj.h"
#include "common/nxedserver.h"
#include "common/nxobjstore.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "platform/test/dialogscript.h"
#include "platform/test/framedriver.h"
#include "platform/qt/waitcursor.h"
#include "rules/maskdlg.h"
#include "rules/model/rulebase.h"
#include "rules/model/ruletab.h"
#include "rules/querydlgs.h"
#include "rules/rulesdoc.h"
#include "rules/rulesview.h"
#include "shell/maintabview.h"
#include "tests/rulewright/support/appfixture.h"
#include "tests/rulewright/support/rulefixture.h"
#include "tests/rulewright/support/serverfixture.h"

namespace {

// Two more security rules (4 and 5) and three address-translation rules
// behind the bundled policy's three.
const char kMoreRules[] = R"(
    :rule ("" :src ("" : (dmz-net)) :dst ("" : (web-srv)) :services ("" : (ssh)) :action ("" : (accept))
        :track ("" : (Short)) :install ("" : (corp-gw)) :time ("" : (Any)) :id (4))
    :rule ("" :src ("" : (web-srv)) :dst ("" : (corp-lan)) :services ("" : (smtp)) :action ("" : (drop))
        :track ("" : (Short)) :install ("" : (Gateways)) :time ("" : (Any)) :id (5))
    :rule_adtr ("" :src_adtr ("" : (corp-lan)) :dst_adtr ("" : (Any)) :services_adtr ("" : (Any))
        :src_adtr_translated ("" : (corp-gw)) :dst_adtr_translated ("" : (Any))
        :services_adtr_translated ("" : (Any)) :install ("" : (Gateways)))
    :rule_adtr ("" :src_adtr ("" : (Any)) :dst_adtr ("" : (web-srv)) :services_adtr ("" : (http))
        :src_adtr_translated ("" : (Any)) :dst_adtr_translated ("" : (mail-srv))
        :services_adtr_translated ("" : (Any)) :install ("" : (corp-gw)))
    :rule_adtr ("" :src_adtr ("" : (dmz-net)) :dst_adtr ("" : (Any)) :services_adtr ("" : (smtp))
        :src_adtr_translated ("" : (mail-srv)) :dst_adtr_translated ("" : (Any))
        :services_adtr_translated ("" : (Any)) :install ("" : (Gateways)))
)";

std::string HiddenServer(CRuleBaseTab *tab)
{
  std::string out;
  for (int row = 0; row < tab->GetRuleCount(); ++row)
    if (tab->IsRuleHidden(row))
      out += (out.empty() ? "" : " ") + std::to_string(row + 1);
  return out;
}

class QueryServerTest : public EditorServerFixture<AppFixture> {
protected:
  void SetUp() override
  {
    EditorServerFixture::SetUp();
    Edit("rules.nxs", "\t\t\t:id (3)\n\t\t)\n", std::string("\t\t\t:id (3)\n\t\t)\n") + kMoreRules);
  }
  CRuleBaseTab *Tab(int tab)
  {
    CNxRulesDoc *doc = app ? app->GetRulesDoc() : nullptr;
    CNxRuleBase *base = doc ? doc->GetSelectedRuleBase(0) : nullptr;
    return base ? base->GetTab(tab) : nullptr;
  }
  // A query as the Query dialogs write it: each object of a clause is the
  // store's own set of that name (the names in "contain" are looked up), so
  // that it goes out by name and a group offline carries its members.
  NxSet *Query(const char *text)
  {
    NxSet *query = nxset_addref(ParseSet(text));
    EXPECT_NE(query, nullptr) << text;
    for (int i = 0; query && i < query->Count(); ++i) {
      NxSet *clause = query->ValueAt(i);
      NxSet *names = clause->Find(NxAtom("contain"));
      if (!names)
        continue;
      NxSet *objects = new NxSet(NxAtom(""));
      for (int k = 0; k < names->Count(); ++k) {
        // "Any" is no object of the store: it stays a name.
        NxSet *name = names->ValueAt(k);
        CNxObject *object = app->GetStore()->FindObject(name->Name().Text());
        objects->Add(NxAtom(""), object ? object->GetSet() : name);
      }
      clause->Set(NxAtom("contain"), objects);
    }
    return query;
  }
  // The rows a query leaves shown on the tab, evaluated by the editor as it
  // stands (connected or not).
  std::string Apply(CRuleBaseTab *tab, NxSet *query)
  {
    tab->ClearMask();
    int noReply = 0;
    NxSet *result = RwEvaluateQuery(tab, query, &noReply);
    EXPECT_EQ(noReply, 0);
    if (!result)
      return "<failed>";
    RwApplyQueryResult(tab, result, RW_QUERY_APPLY);
    nxset_release(result);
    std::string hidden = HiddenServer(tab);
    tab->ClearMask();
    return hidden;
  }
};

TEST_F(QueryServerTest, TheSameQueriesHideTheSameRulesOnlineAndOffline)
{
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  ASSERT_NE(Tab(0), nullptr);
  ASSERT_NE(Tab(1), nullptr);
  ASSERT_EQ(Tab(0)->GetRuleCount(), 5);
  ASSERT_EQ(Tab(1)->GetRuleCount(), 3);
  struct Case {
    int tab;
    const char *query;
    const char *hidden;
  } cases[] = {
      {0, "(q : (c :column (dst) :explicit (true) :contain (: (dmz-servers))))", "1 3 4 5"},
      {0, "(q : (c :column (dst) :explicit (true) :negate (true) :contain (: (dmz-servers))))", "2"},
      // Not explicit: Any holds everything, and a group its members.
      {0, "(q : (c :column (dst) :contain (: (web-srv))))", "5"},
      // A group asked for matches a rule holding one of its members.
      {0, "(q : (c :column (src) :contain (: (dmz-servers))))", "1 4"},
      {0, "(q : (c :column (anynet) :explicit (true) :contain (: (corp-gw))))", "1 2 3 5"},
      {0,
       "(q :operation (and) : (c :column (dst) :explicit (true) :contain (: (Any)))"
       " : (c :column (services) :explicit (true) :contain (: (Any))))",
       "1 2 4 5"},
      {0,
       "(q :operation (or) : (c :column (src) :explicit (true) :contain (: (dmz-net)))"
       " : (c :column (dst) :explicit (true) :contain (: (corp-lan))))",
       "1 2 3"},
      {0, "(q :negate (true) : (c :column (dst) :explicit (true) :contain (: (Any))))", "1 3"},
      {1, "(q : (c :column (src_adtr) :explicit (true) :contain (: (corp-lan))))", "2 3"},
      {1, "(q : (c :column (dst_adtr_translated) :explicit (true) :contain (: (mail-srv))))", "1 3"},
      {1, "(q : (c :column (services_adtr) :explicit (true) :contain (: (smtp))))", "1 2"},
      {1, "(q : (c :column (anynet) :explicit (true) :contain (: (corp-gw))))", "3"},
  };
  CNxObjectStore *store = app->GetStore();
  CNxSession *session = store->GetSessionPtr();
  ASSERT_NE(session, nullptr);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.query);
    NxSet *query = Query(c.query);
    EXPECT_EQ(Apply(Tab(c.tab), query), c.hidden) << "online";
    store->SetSession(nullptr);
    EXPECT_EQ(Apply(Tab(c.tab), query), c.hidden) << "offline";
    store->SetSession(session);
    nxset_release(query);
  }
  EXPECT_EQ(RequestCount("apply-rules-selection"), sizeof cases / sizeof cases[0]) << "offline sends nothing";
  // The translation rules go out as such.
  std::vector<NxSet *> sent = Requests("apply-rules-selection");
  ASSERT_FALSE(sent.empty());
  NxSet *rules = sent.back()->Find(NxAtom("body"))->Find(NxAtom("rules"));
  ASSERT_NE(rules, nullptr);
  EXPECT_NE(rules->Find(NxAtom("rule_adtr")), nullptr);
  EXPECT_EQ(rules->Find(NxAtom("rule")), nullptr);
  for (NxSet *s : sent)
    nxset_release(s);
  EXPECT_EQ(boxes.Shown().size(), 0u);
}

// Through the dialogs as a user: Ctrl+Q, a new query "destination explicitly
// contains dmz-servers", Apply, Close: one request, rule 2 alone shown. A
// refused request says "Query failed" and leaves the view as it was.
TEST_F(QueryServerTest, ANewQueryAppliedOnlineAndARefusedOne)
{
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  CRuleBaseTab *tab = Tab(0);
  ASSERT_NE(tab, nullptr);
  NxFrameDriver driver(app->GetMainFrame());
  ASSERT_TRUE(driver.UpdateState(ID_RULE_QUERIES).enabled);
  {
    NxDialogScript script;
    script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
      d.Click(IDC_QUERIES_NEW);
      d.Click(IDC_QUERIES_APPLY);
      d.Click(IDOK);
    });
    script.Expect(IDD_RULE_QUERY, [](NxDialogDriver &d) {
      d.Type(IDC_QUERY_NAME, "dmz");
      d.Click(IDC_QUERY_NEW);
      d.Click(IDOK);
    });
    script.Expect(IDD_RULE_QUERY_CLAUSE, [](NxDialogDriver &d) {
      d.Select(IDC_CLAUSE_COLUMN, 1);
      auto *out = static_cast<CListBox *>(d.Item(IDC_CLAUSE_OUT));
      int dmz = -1;
      for (int i = 0; i < out->GetCount(); ++i) {
        CString text;
        out->GetText(i, text);
        if (text == "dmz-servers")
          dmz = i;
      }
      ASSERT_GE(dmz, 0);
      d.Select(IDC_CLAUSE_OUT, dmz);
      d.Click(IDC_CLAUSE_ADD);
      d.Click(IDC_CLAUSE_EXPLICIT);
      d.Click(IDOK);
    });
    driver.Command(ID_RULE_QUERIES);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(HiddenServer(tab), "1 3 4 5");
  EXPECT_EQ(RequestCount("apply-rules-selection"), 1u);

  ASSERT_EQ("ok", server->Command("rule subject=apply-rules-selection status=error code=7"));
  tab->SetRuleHidden(0, 0);
  boxes.Answer(IDOK);
  {
    NxDialogScript script;
    script.Expect(IDD_RULE_QUERIES, [tab](NxDialogDriver &d) {
      d.Click(IDC_QUERIES_APPLY);
      EXPECT_EQ(HiddenServer(tab), "3 4 5") << "no change";
      d.Click(IDOK);
    });
    driver.Command(ID_RULE_QUERIES);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  ASSERT_EQ(boxes.Shown().size(), 1u);
  EXPECT_EQ(boxes.Shown()[0].text, "Query failed");
  EXPECT_EQ(HiddenServer(tab), "3 4 5");
  EXPECT_EQ(RequestCount("apply-rules-selection"), 2u);
}

// Applying a query online shows the wait cursor while the server works, and
// takes it away again: the same Apply offline, where nothing waits, shows
// one wait cursor less.
TEST_F(QueryServerTest, TheWaitCursorShowsWhileTheServerAppliesAQuery)
{
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  ASSERT_NE(Tab(0), nullptr);
  NxFrameDriver driver(app->GetMainFrame());
  {
    NxDialogScript script;
    script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
      d.Click(IDC_QUERIES_NEW);
      d.Click(IDOK);
    });
    script.Expect(IDD_RULE_QUERY, [](NxDialogDriver &d) {
      d.Type(IDC_QUERY_NAME, "dmz");
      d.Click(IDC_QUERY_NEW);
      d.Click(IDOK);
    });
    script.Expect(IDD_RULE_QUERY_CLAUSE, [](NxDialogDriver &d) {
      d.Select(IDC_CLAUSE_COLUMN, 1);
      d.Select(IDC_CLAUSE_OUT, 0);
      d.Click(IDC_CLAUSE_ADD);
      d.Click(IDOK);
    });
    driver.Command(ID_RULE_QUERIES);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  // Ctrl+Q, Apply, Close: the wait cursors it showed, none left open.
  auto applyShows = [&] {
    long before = NxWaitCursorsShown();
    NxDialogScript script;
    script.Expect(IDD_RULE_QUERIES, [](NxDialogDriver &d) {
      d.Click(IDC_QUERIES_APPLY);
      d.Click(IDOK);
    });
    driver.Command(ID_RULE_QUERIES);
    EXPECT_EQ(script.Remaining(), 0u);
    EXPECT_EQ(NxWaitCursorDepth(), 0);
    return NxWaitCursorsShown() - before;
  };
  long online = applyShows();
  EXPECT_EQ(RequestCount("apply-rules-selection"), 1u);
  CNxSession *session = app->GetStore()->GetSessionPtr();
  app->GetStore()->SetSession(nullptr);
  long offline = applyShows();
  app->GetStore()->SetSession(session);
  EXPECT_EQ(RequestCount("apply-rules-selection"), 1u) << "offline sends nothing";
  EXPECT_EQ(online - offline, 1) << "the request is waited for under the wait cursor";
}

// Named masks of both tabs are stored with the rule base and come back in a
// new editor: Store as, Save, restart, Fetch.
TEST_F(QueryServerTest, NamedMasksTravelThroughStoreRulesAndAReload)
{
  ASSERT_NO_FATAL_FAILURE(ServePolicyAndConnect());
  NxFrameDriver driver(app->GetMainFrame());
  auto storeAs = [&](const char *name) {
    NxDialogScript script;
    script.Expect(IDD_MASKS, [](NxDialogDriver &d) { d.Click(IDC_MASK_STORE_AS); });
    script.Expect(IDD_INPUT_BOX, [name](NxDialogDriver &d) {
      d.Type(IDC_INPUT_VALUE, name);
      d.Click(IDOK);
    });
    ASSERT_TRUE(driver.UpdateState(ID_RULE_MANAGE_MASKS).enabled);
    driver.Command(ID_RULE_MANAGE_MASKS);
    EXPECT_EQ(script.Remaining(), 0u);
  };
  auto *tabs = dynamic_cast<CNorvaneMainTabView *>(GetMainTabView());
  ASSERT_NE(tabs, nullptr);
  ASSERT_NE(Tab(0), nullptr);
  Tab(0)->SetRuleHidden(0, 1);
  Tab(0)->SetRuleHidden(2, 1);
  storeAs("dmz");
  tabs->GetTabCtrl().NxClickTab(1);
  Tab(1)->SetRuleHidden(1, 1);
  storeAs("nat");
  EXPECT_TRUE(app->GetRulesDoc()->IsModified()) << "Store as marks the rule base for saving";
  tabs->GetTabCtrl().NxClickTab(0);
  ASSERT_TRUE(driver.Command(ID_FILE_SAVE));

  std::vector<NxSet *> stored = Requests("store-rules");
  ASSERT_EQ(stored.size(), 1u);
  std::string text = nxset_to_string(nullptr, 0, stored[0]);
  for (NxSet *s : stored)
    nxset_release(s);
  EXPECT_NE(text.find(":masks"), std::string::npos) << text;
  EXPECT_NE(text.find(":dmz"), std::string::npos);
  EXPECT_NE(text.find(":masks_adtr"), std::string::npos);
  EXPECT_NE(text.find(":nat"), std::string::npos);

  // A new editor reads the stored rule base; fetching shows the saved view.
  app.reset();
  boxes.AllowUnscriptedOk(true);
  ASSERT_TRUE(StartConnected());
  boxes.AllowUnscriptedOk(false);
  boxes.Clear();
  g_bSecurityPolicy = g_bBandwidthPolicy = g_bCompressionPolicy = 1;
  NxFrameDriver again(app->GetMainFrame());
  ASSERT_NE(Tab(0), nullptr);
  EXPECT_EQ(HiddenServer(Tab(0)), "");
  boxes.Answer(IDYES);
  {
    NxDialogScript script;
    script.Expect(IDD_MASKS, [](NxDialogDriver &d) {
      EXPECT_EQ(d.CurSel(IDC_MASK_LIST), 0);
      d.Click(IDOK);
    });
    again.Command(ID_RULE_MANAGE_MASKS);
    EXPECT_EQ(script.Remaining(), 0u);
  }
  EXPECT_EQ(HiddenServer(Tab(0)), "1 3");
  ASSERT_EQ(1, Tab(1)->FetchNamedMask("nat"));
  EXPECT_EQ(HiddenServer(Tab(1)), "2");
}

}  // namespace
