// The rule-base wizard's walk over a question tree with a scripted runner
// answering each page and object wizard: default answers of page-less
// questions, Back into a sub-list, loop rounds and their discarding, a
// condition on an option's variable, and object wizards going backward.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/rbquestion.h"
#include "wizards/rbrun.h"

namespace {

// Answers the pages and wizards in order; records what was shown.
class ScriptedRunner : public CRuleWizardRunner {
public:
  struct Step {
    int result;
    int answer = -1;  // the button or loop answer chosen (-1: as preset)
  };
  std::deque<Step> steps;
  std::vector<std::string> shown;
  std::vector<bool> chained;
  std::function<void(CWizardFlowControlPage *)> onOptions;
  // What a wizard that ran to its end did to its object.
  std::function<void(CNxObject *)> onFinish;

  int ShowPage(CNxWizardPage *page, const int &, const char *, bool, bool chain, NxSet *) override
  {
    chained.push_back(chain);
    if (auto *options = dynamic_cast<CWizardFlowControlPage *>(page)) {
      shown.push_back("options:" + std::string(options->m_question));
      if (onOptions)
        onOptions(options);
      return Next();
    }
    auto *q = dynamic_cast<CWizardQueryReportPage *>(page);
    shown.push_back(std::string(q->m_question) + std::string(q->m_message));
    if (steps.empty()) {
      ADD_FAILURE() << "unscripted page " << shown.back();
      return RBWIZ_CANCEL;
    }
    Step s = steps.front();
    steps.pop_front();
    if (s.answer >= 0)
      q->m_answer = s.answer;
    if (s.result == RBWIZ_BACK)
      q->m_back = 1;
    return s.result;
  }
  int ObjectWizard(CNxObject *object, const char *, const char *kind, int *back, CNxAutoRuleBases *, int,
                   int mode) override
  {
    shown.push_back(std::string("wizard:") + object->GetName() + ":" + kind + (mode ? "+" : "-"));
    chained.push_back(back != nullptr);
    if (steps.empty()) {
      ADD_FAILURE() << "unscripted wizard " << shown.back();
      return 2;
    }
    Step s = steps.front();
    steps.pop_front();
    if (s.result == RBWIZ_CANCEL)
      return 2;
    if (back)
      *back = s.result == RBWIZ_BACK ? 1 : 0;
    if (s.result == RBWIZ_NEXT && onFinish)
      onFinish(object);
    return 0;
  }
  int Next() { return RBWIZ_NEXT; }
};

constexpr int N = RBWIZ_NEXT, B = RBWIZ_BACK, C = RBWIZ_CANCEL;

class RuleWizardWalk : public WizardFixture {
protected:
  void TearDown() override
  {
    FreeQuestionTree(tree);
    nxset_release(list);
    nxset_release(vars);
    WizardFixture::TearDown();
  }
  int Run(const std::string &text, std::deque<ScriptedRunner::Step> steps)
  {
    list = nxset_addref(ParseSet(text));
    EXPECT_NE(list, nullptr) << text;
    tree = BuildQuestionTree(list);
    MarkFirstPage(tree);
    runner.steps = std::move(steps);
    CRuleWizardRun run(runner, vars, nullptr);
    int r = run.Walk(tree, RBWIZ_NEXT);
    EXPECT_TRUE(runner.steps.empty()) << runner.steps.size() << " steps left";
    return r;
  }
  std::vector<int> States()
  {
    std::vector<int> v;
    for (CRuleWizardNode *n = tree; n; n = n->m_next)
      v.push_back(n->m_loopState);
    return v;
  }
  using Shown = std::vector<std::string>;
  ScriptedRunner runner;
  NxSet *list = nullptr;
  NxSet *vars = nxset_addref(new NxSet(NxAtom("globalset")));
  CRuleWizardNode *tree = nullptr;
};

TEST_F(RuleWizardWalk, APagelessFirstQuestionTakesItsDefault)
{
  EXPECT_EQ(N, Run("(l : (a :default_val (no) :yesvalue (y : (ya :question (YA) :final (true)))"
                   "      :novalue (n : (na :question (NA) :final (true)))))",
                   {{N}}));
  EXPECT_EQ(runner.shown, (Shown{"NA"}));
  EXPECT_EQ(runner.chained, (std::vector<bool>{false}));  // the first page offers no Back
  EXPECT_EQ(tree->m_answer, 1);
}

TEST_F(RuleWizardWalk, BackFromTheFirstPageEndsTheWalkBackward)
{
  EXPECT_EQ(B, Run("(l : (a :yesvalue (y : (ya :question (YA) :final (true)))) : (b :question (B) :final (true)))",
                   {{B}}));
  EXPECT_EQ(runner.shown, (Shown{"YA"}));
}

TEST_F(RuleWizardWalk, BackIntoASubListStartsAtItsLastQuestion)
{
  EXPECT_EQ(N, Run("(l : (q1 :question (Q1) :yesvalue (y : (s1 :question (S1) :final (true)) : (s2 :question (S2))))"
                   "   : (q2 :question (Q2) :final (true)))",
                   {{N, 0}, {N}, {N}, {B}, {B}, {N}, {N}, {N}}));
  EXPECT_EQ(runner.shown, (Shown{"Q1", "S1", "S2", "Q2", "S2", "S1", "S2", "Q2"}));
  EXPECT_EQ(tree->m_answer, 0);
}

TEST_F(RuleWizardWalk, LoopRoundsAndAStopThatDiscardsTheLast)
{
  // G and "More?" three times (Yes, Yes, No), then A; Back from A to the
  // third round's loop question (Back), its question (Back), the second
  // round's loop question answered No.
  EXPECT_EQ(N, Run("(l : (g :loop_gen (true) :loop_query (More?) :question (G) :final (true))"
                   "   : (a :question (A) :final (true)))",
                   {{N}, {N, 0}, {N}, {N, 0}, {N}, {N, 1}, {B}, {B}, {B}, {N, 1}, {N}}));
  EXPECT_EQ(runner.shown, (Shown{"G", "More?", "G", "More?", "G", "More?", "A", "More?", "G", "More?", "A"}));
  EXPECT_EQ(States(), (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(runner.chained[0], false);  // the first round takes over the first page
  EXPECT_EQ(runner.chained[1], true);   // loop questions always offer Back
}

// A round answered No that brings nothing ends the loop without asking for
// another round, going forward and coming back alike; the loop question of a
// fresh round starts at No, so taking the presets ends the loop.
TEST_F(RuleWizardWalk, ANoThatBringsNothingEndsTheLoopUnasked)
{
  // G: Yes, More? as preset; A: Back; More? again: Back; G: No; A.
  EXPECT_EQ(N, Run("(l : (g :loop_gen (true) :loop_query (More?) :question (G) :final (true))"
                   "   : (a :question (A) :final (true)))",
                   {{N, 0}, {N}, {B}, {B}, {N, 1}, {N}}));
  EXPECT_EQ(runner.shown, (Shown{"G", "More?", "A", "More?", "G", "A"}));
  EXPECT_EQ(States(), (std::vector<int>{1, 3, 0}));
  EXPECT_EQ(tree->m_next->m_loopAnswer, 1);
  FreeQuestionTree(tree);
  tree = nullptr;
  nxset_release(list);
  // Back from A to a round answered No goes straight to its question.
  runner.shown.clear();
  EXPECT_EQ(N, Run("(l : (g :loop_gen (true) :loop_query (More?) :question (G) :final (true) :default_val (no))"
                   "   : (a :question (A) :final (true)))",
                   {{N}, {B}, {N, 0}, {N}, {N}}));
  EXPECT_EQ(runner.shown, (Shown{"G", "A", "G", "More?", "A"}));
  EXPECT_EQ(States(), (std::vector<int>{1, 3, 0}));
}

TEST_F(RuleWizardWalk, ConditionOnAnOptionSkipsTheQuestionAndDropsItsYesRules)
{
  runner.onOptions = [](CWizardFlowControlPage *page) {
    SetAttrString(page->m_variables, NxAtom("mail"), "false");
  };
  EXPECT_EQ(N, Run("(l : (o :final (true) :flow_type (checkbox) :question (Services) :flow_vals (v : (mail)))"
                   "   : (q :question (Q) :final (true) :condition (c :type (query) :query (\"mail = 'true'\"))"
                   "        :yesvalue (y :rules (r : (x :rule_type (rule) :rule_wiznum (7))))"
                   "        :novalue (n :rules (r : (x :rule_type (rule) :rule_wiznum (8)))))"
                   "   : (z :question (Z) :final (true)))",
                   {{N}}));
  EXPECT_EQ(runner.shown, (Shown{"options:Services", "Z"}));
  std::vector<NxSet *> gone = RulesNotGiven(tree, vars);
  ASSERT_EQ(gone.size(), 1u);
  EXPECT_STREQ(GetAttrString(gone[0], NxAtom("rule_wiznum")), "7");
  EXPECT_EQ(tree->m_next->m_answer, 1);
}

TEST_F(RuleWizardWalk, ObjectWizardsBackwardStartAtTheLast)
{
  WizardObject("(gw-x :type (gateway) :ipaddr (10.0.0.1))");
  WizardObject("(net-y :type (network) :ipaddr (10.0.0.0) :netmask (255.0.0.0))");
  EXPECT_EQ(C, Run("(l : (q :question (Q) :final (true)"
                   "      :yesvalue (y :objects (o : (e :object (gw-x) :wizard (gateway_wizard))"
                   "                               : (e :object (net-y) :wizard (network_wizard)))))"
                   "   : (a :question (A) :final (true)))",
                   {{N, 0}, {N}, {N}, {B}, {B}, {B}, {C}}));
  EXPECT_EQ(runner.shown, (Shown{"Q", "wizard:gw-x:gateway_wizard+", "wizard:net-y:network_wizard+", "A",
                                 "wizard:net-y:network_wizard-", "wizard:gw-x:gateway_wizard-", "Q"}));
  EXPECT_EQ(runner.chained[1], true);
}

TEST_F(RuleWizardWalk, AnObjectWizardAsTheFirstPageOffersNoBack)
{
  WizardObject("(gw-x :type (gateway) :ipaddr (10.0.0.1))");
  EXPECT_EQ(N, Run("(l : (q :final (true) :yesvalue (y :objects (o : (e :object (gw-x) :wizard (gateway_wizard))))))",
                   {{N}}));
  EXPECT_EQ(runner.chained, (std::vector<bool>{false}));
  EXPECT_TRUE(store.FindObject("gw-x")->GetFlags() & NXOBJ_WIZARD);
}

TEST_F(RuleWizardWalk, UsersOfTheChosenAnswersOnly)
{
  Run("(l : (q :question (Q) :final (true) :yesvalue (y :users (u :group (Wizard-Admins)))"
      "      :novalue (n :users (u :group (Wizard-Guests)))))",
      {{N, 0}});
  CreateAnswerUsers(tree);
  EXPECT_NE(store.FindObject("Wizard-Admins"), nullptr);
  EXPECT_EQ(store.FindObject("Wizard-Guests"), nullptr);
}

// A stored object that the answers name (as remembered answers may) is
// handed to its wizard; when the run ends its set and flags come back unless
// its wizard went to its end and the run was not cancelled.
TEST_F(RuleWizardWalk, AStoredObjectKeepsAWizardsChangeOnlyWhenItsWizardFinished)
{
  struct Case {
    const char *name;
    std::deque<ScriptedRunner::Step> steps;
    int result;
    const char *address;
  } cases[] = {
      {"finished, the run went on", {{N, 0}, {N}, {N}}, N, "10.9.9.9"},
      {"finished, then the run was cancelled", {{N, 0}, {N}, {C}}, C, "10.0.0.254"},
      {"finished, then stepped back over and answered No", {{N, 0}, {N}, {B}, {B}, {N, 1}, {N}}, N, "10.0.0.254"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.name);
    NxSet *none = nxset_addref(ParseSet("(t)"));
    ASSERT_EQ(1, store.ImportWizardObjects(none, 0));
    nxset_release(none);
    CNxObject *gw = store.FindObject("gw");
    ASSERT_NE(gw, nullptr);
    // The wizard changes the address and saves the object, unmarked.
    runner = ScriptedRunner();
    runner.onFinish = [](CNxObject *object) {
      object->UnmarkWizard();
      SetAttrString(object->GetSet(), NxAtom("ipaddr"), "10.9.9.9");
      object->AddFlags(NXOBJ_WIZARD_SAVED);
    };
    FreeQuestionTree(tree);
    nxset_release(list);
    EXPECT_EQ(c.result, Run("(l : (q :question (Q) :final (true)"
                            "      :yesvalue (y :objects (o : (e :object (gw) :wizard (gateway_wizard)))))"
                            "   : (a :question (A) :final (true)))",
                            c.steps));
    // As the run and its caller leave it.
    if (c.result == C)
      store.DiscardWizardObjects(1, nullptr);
    store.DiscardWizardObjects(0, nullptr);
    EXPECT_EQ(store.FindObject("gw"), gw);
    EXPECT_STREQ(GetAttrString(gw->GetSet(), NxAtom("ipaddr")), c.address);
    EXPECT_STREQ(GetAttrString(gw->GetSet(), NxAtom("type")), "gateway");
    EXPECT_EQ(gw->GetFlags() & (NXOBJ_WIZARD | NXOBJ_WIZARD_SAVED), 0u);
    // What the category's table holds is what a save writes.
    NxSet *listed = FindAttrValue(store.GetCategory(NXCAT_NETOBJ)->GetTable(), "", "gw");
    ASSERT_NE(listed, nullptr);
    EXPECT_STREQ(GetAttrString(listed, NxAtom("ipaddr")), c.address);
    SetAttrString(gw->GetSet(), NxAtom("ipaddr"), "10.0.0.254");
  }
}

// A stored group the run hands back gets the members of its own set again.
TEST_F(RuleWizardWalk, AStoredGroupGivenBackHasItsOwnMembers)
{
  NxSet *none = nxset_addref(ParseSet("(t)"));
  ASSERT_EQ(1, store.ImportWizardObjects(none, 0));
  nxset_release(none);
  auto *servers = dynamic_cast<CNxGroupObj *>(store.FindObject("servers"));
  ASSERT_NE(servers, nullptr);
  auto members = [&] {
    std::vector<std::string> out;
    for (POSITION pos = servers->GetMembers().GetHeadPosition(); pos;)
      out.push_back(static_cast<CNxObject *>(servers->GetMembers().GetNext(pos))->GetName());
    return out;
  };
  const std::vector<std::string> before = members();
  ASSERT_FALSE(before.empty());
  // Its wizard adds the network lan, then the run is cancelled.
  runner.onFinish = [&](CNxObject *object) {
    object->UnmarkWizard();
    object->GetSet()->Add(NxAtom(""), new NxSet(NxAtom("lan")));
    servers->GetMembers().AddTail(store.FindObject("lan"));
    object->AddFlags(NXOBJ_WIZARD_SAVED);
  };
  EXPECT_EQ(C, Run("(l : (q :question (Q) :final (true)"
                   "      :yesvalue (y :objects (o : (e :object (servers) :wizard (network_group_wizard)))))"
                   "   : (a :question (A) :final (true)))",
                   {{N, 0}, {N}, {C}}));
  store.DiscardWizardObjects(1, nullptr);
  EXPECT_EQ(members(), before);
  EXPECT_EQ(FindAttrValue(servers->GetSet(), "", "lan"), nullptr);
}

}  // namespace
