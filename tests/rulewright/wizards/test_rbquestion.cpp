// The rule-base wizard's question tree as a template's `wizardorder` list
// builds it: marks and labels, the objects an answer names, the copy made
// for a loop round, conditions and the answers' variable assignments, and
// the loop operations.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/nxobjstore.h"
#include "nxu/error.h"
#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/rbquestion.h"

namespace {

// Parses a wizardorder list, builds the question tree from it and checks the nodes. Nodes can
// point at sets inside the list, so the list has to outlive the tree; TearDown therefore frees the
// tree first. Tests that need no tree or no variables leave those pointers null, and the cleanup
// is called with null then.
class QuestionTree : public WizardFixture {
protected:
  void TearDown() override
  {
    FreeQuestionTree(tree);
    nxset_release(list);
    nxset_release(vars);
    WizardFixture::TearDown();
  }
  CRuleWizardNode *Build(const std::string &text)
  {
    // Each call overwrites list and tree, so a test that builds several times must free the tree
    // and release the list in between.
    list = nxset_addref(ParseSet(text));
    EXPECT_NE(list, nullptr) << text;
    tree = BuildQuestionTree(list);
    return tree;
  }
  static std::vector<CRuleWizardNode *> Nodes(CRuleWizardNode *first)
  {
    std::vector<CRuleWizardNode *> v;
    // Follows sibling links only; questions inside an answer's sub-list are not collected.
    for (CRuleWizardNode *n = first; n; n = n->m_next)
      v.push_back(n);
    return v;
  }
  NxSet *list = nullptr;
  NxSet *vars = nullptr;
  CRuleWizardNode *tree = nullptr;
};

// Only the last sibling can carry the mark, and only when it is not final. In the first case a is
// final and b is not, giving {0, 1}; in the second b is final, and "TRUE" counts as well as
// "true", giving {0, 0}.
TEST_F(QuestionTree, ListEndMarkOnlyOnANonFinalLastQuestion)
{
  struct Case {
    const char *text;
    std::vector<int> listEnd;
  } cases[] = {
      {"(l : (a :question (A) :final (true)) : (b :question (B)))", {0, 1}},
      {"(l : (a :question (A)) : (b :question (B) :final (TRUE)))", {0, 0}},
      {"(l : (a :question (A)))", {1}},
  };
  for (const Case &c : cases) {
    Build(c.text);
    std::vector<int> got;
    for (CRuleWizardNode *n : Nodes(tree))
      got.push_back(n->m_listEnd);
    EXPECT_EQ(got, c.listEnd) << c.text;
    FreeQuestionTree(tree);
    // Cleared so that neither the next round nor TearDown frees the same tree again.
    tree = nullptr;
    nxset_release(list);
    list = nullptr;
  }
  EXPECT_EQ(BuildQuestionTree(nullptr), nullptr);
}

TEST_F(QuestionTree, FinishLabelFromTheFirstFinalControlOn)
{
  // The presence of final_control is enough, even with an empty value. It stands on q3, so q1 and
  // q2 keep 0, and q3 passes the label on to q4 and q5, which have none of their own.
  Build("(l : (q1 :final (true)) : (q2 :final (true)) : (q3 :final (true) :final_control ())"
        " : (q4 :final (true)) : (q5 :final (true)))");
  std::vector<int> got;
  for (CRuleWizardNode *n : Nodes(tree))
    got.push_back(n->m_finishLabel);
  EXPECT_EQ(got, (std::vector<int>{0, 0, 1, 1, 1}));
}

TEST_F(QuestionTree, FinalAnswersNameStoreObjectsWithTheirHomePageFlags)
{
  // The objects must be in the store before the tree is built, because building looks the names up
  // there.
  WizardObject("(gw-t :type (gateway) :ipaddr (10.0.0.1))");
  WizardObject("(net-t :type (network) :ipaddr (10.0.0.0) :netmask (255.0.0.0))");
  Build("(l : (q :question (Q) :final (true) :default_val (No)"
        " :yesvalue (y :objects (o : (e1 :object (gw-t) :wizard (gateway_wizard) :general_page (FALSE))"
        "                           : (e2 :object (missing-obj) :wizard (x))"
        "                           : (e3 :object (net-t) :wizard (network_wizard) :general_page (no)))"
        "            :rules (r : (x :rule_type (rule) :rule_wiznum (3))))"
        " :novalue (n :objects (o : (e :object (net-t) :wizard (network_wizard)))"
        "           :users (u :group (Admins)))))");
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->DefaultAnswer(), 1);
  // The default answer No does not count as given: m_answer stays -1 until something answers the
  // question.
  EXPECT_EQ(tree->m_answer, -1);
  ASSERT_EQ(tree->m_yes.objects.size(), 2u);  // the unknown name is skipped
  EXPECT_STREQ(tree->m_yes.objects[0]->GetName(), "gw-t");
  EXPECT_STREQ(tree->m_yes.wizards[0], "gateway_wizard");
  // Objects, wizards and homePage are parallel, so index 1 is e3 in each of them once e2 has been
  // dropped. "FALSE" clears the flag whatever its case, but "no" does not, and a missing
  // general_page leaves it at 1.
  EXPECT_EQ(tree->m_yes.homePage, (std::vector<int>{0, 1}));
  EXPECT_STREQ(tree->m_yes.wizards[1], "network_wizard");
  ASSERT_EQ(tree->m_no.objects.size(), 1u);
  EXPECT_EQ(tree->m_no.homePage, (std::vector<int>{1}));
  ASSERT_NE(tree->m_yes.rules, nullptr);
  EXPECT_EQ(tree->m_yes.rules->Count(), 1);
  EXPECT_EQ(tree->m_yes.users, nullptr);
  ASSERT_NE(tree->m_no.users, nullptr);
}

TEST_F(QuestionTree, ObjectsPastTheSixteenthAreIgnored)
{
  WizardObject("(h-t :type (host) :ipaddr (10.0.0.9))");
  // The seventeenth entry gets a name of its own, so the log and the object list can show which
  // one was left out.
  WizardObject("(h-17 :type (host) :ipaddr (10.0.0.17))");
  std::string entries;
  for (int i = 0; i < 16; ++i)
    entries += " : (e :object (h-t) :wizard (machine_wizard))";
  entries += " : (e :object (h-17) :wizard (machine_wizard))";
  // The debug log tells the template's author what was left out.
  std::filesystem::path log = std::filesystem::temp_directory_path() / ("rbq-" + std::to_string(getpid()) + ".log");
  std::ofstream(log) << "";
  // The log has to be open before the tree is built, as the message is written during building,
  // and closed before the file is read back. The process id in the name keeps parallel test runs
  // apart.
  ASSERT_EQ(1, error_log_open_path(log.c_str()));
  Build("(l : (q :final (true) :yesvalue (y :objects (o" + entries + "))))");
  error_log_close();
  std::ifstream in(log);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(log);
  EXPECT_NE(text.find("ignored (h-17)"), std::string::npos) << text;
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->m_yes.objects.size(), 16u);
  EXPECT_EQ(tree->m_yes.homePage.size(), 16u);
  for (CNxObject *object : tree->m_yes.objects)
    EXPECT_STREQ(object->GetName(), "h-t");
}

TEST_F(QuestionTree, OptionKindAndValues)
{
  // Flow types are matched without regard to case: check boxes give kind 1, radio buttons 2, and a
  // question with no flow type 0. Question b has no flow_vals, so its options p and q are read
  // from the question itself.
  Build("(l : (a :final (true) :flow_type (CheckBox) :flow_vals (v : (x) : (y) :default (5)))"
        " : (b :final (true) :flow_type (radiobutton) : (p) : (q))"
        " : (c :question (C)))");
  std::vector<CRuleWizardNode *> n = Nodes(tree);
  ASSERT_EQ(n.size(), 3u);
  EXPECT_EQ(n[0]->m_flowKind, 1);
  EXPECT_STREQ(GetAttrString(n[0]->m_optionValues, NxAtom("default")), "5");
  EXPECT_EQ(n[1]->m_flowKind, 2);
  EXPECT_EQ(n[1]->m_optionValues, list->ValueAt(1));  // the question's own set
  EXPECT_EQ(n[2]->m_flowKind, 0);
}

TEST_F(QuestionTree, SubListsAndTheFirstPageMark)
{
  struct Case {
    const char *text;
    const char *marked;  // the question text of the marked node, "" for none
  } cases[] = {
      // A page-less first question leads into its default (No) list.
      {"(l : (a :default_val (no) :yesvalue (y : (ya :question (YA))) :novalue (n : (na :question (NA))))"
       " : (b :question (B)))",
       "NA"},
      // Nothing in the default list: the next sibling.
      {"(l : (a :yesvalue (y : (ya :final (true)))) : (b :message (B)))", "B"},
      // A loop generator shows the first page.
      {"(l : (a :loop_gen (True) :loop_query (More?) :final (true)) : (b :question (B)))", "More?"},
      // A final answer with objects runs its object wizard first: the page-less
      // question is marked so that wizard offers no Back.
      {"(l : (a :final (true) :yesvalue (y :objects (o : (e :object (gw-t) :wizard (gateway_wizard)))))"
       " : (b :question (B)))",
       ""},
  };
  // The last case needs this object in the store, since an answer drops names that the store does
  // not know.
  WizardObject("(gw-t :type (gateway) :ipaddr (10.0.0.1))");
  for (const Case &c : cases) {
    Build(c.text);
    ASSERT_NE(tree, nullptr) << c.text;
    MarkFirstPage(tree);
    // A marked question with neither text nor loop query yields "", so "none" keeps the absence of
    // a mark distinct from the last case.
    std::string marked = "none";
    int count = 0;
    // Each stack entry is the head of a sibling list. Empty sub-lists are pushed as null and end
    // the inner loop at once.
    std::vector<CRuleWizardNode *> stack{tree};
    while (!stack.empty()) {
      CRuleWizardNode *n = stack.back();
      stack.pop_back();
      for (; n; n = n->m_next) {
        if (n->m_firstPage) {
          ++count;
          marked = n->HasText() ? n->m_question + n->m_message : n->m_loopQuery;
        }
        stack.push_back(n->m_yesList);
        stack.push_back(n->m_noList);
      }
    }
    EXPECT_EQ(marked, c.marked) << c.text;
    // The mark must be unique in the whole tree, sub-lists included.
    EXPECT_EQ(count, 1) << c.text;
    if (tree->m_yesList) {
      EXPECT_EQ(tree->m_yesList->m_parent, tree);
    }
    FreeQuestionTree(tree);
    tree = nullptr;
    nxset_release(list);
    list = nullptr;
  }
}

// The round number is appended to an object's name. In round 2, X becomes "X2", which the store
// already has and which is reused as it is; Y becomes "Y2", which is missing and so is created as
// a copy of Y.
TEST_F(QuestionTree, CloneForARoundReusesNumberedObjectsAndCopiesTheRest)
{
  CNxObject *x = WizardObject("(X :type (host) :ipaddr (10.0.0.1))");
  CNxObject *x2 = WizardObject("(X2 :type (host) :ipaddr (10.0.0.2))");
  CNxObject *y = WizardObject("(Y :type (host) :ipaddr (10.0.0.3))");
  // The test rests on Y2 not existing yet; otherwise it would be reused instead of copied.
  ASSERT_EQ(store.FindObject("Y2"), nullptr);
  Build("(l : (q :question (Q) :final (true) :globalset (g :yesvalue (v :a (true)))"
        " :yesvalue (y :objects (o : (e :object (X) :wizard (machine_wizard) :general_page (false))"
        "                          : (e :object (Y) :wizard (machine_wizard)))"
        "           :rules (r : (x :rule_type (rule) :rule_wiznum (1)))"
        "           :users (u :group (G)))))");
  ASSERT_EQ(tree->m_yes.objects.size(), 2u);
  EXPECT_EQ(tree->m_yes.objects[0], x);
  // Both fields are set to show the difference: the copy keeps the answer but not the first-page
  // mark.
  tree->m_firstPage = 1;
  tree->m_answer = 0;
  CRuleWizardNode *copy = CloneQuestionList(tree, 2);
  ASSERT_NE(copy, nullptr);
  ASSERT_EQ(copy->m_yes.objects.size(), 2u);
  EXPECT_EQ(copy->m_yes.objects[0], x2);
  CNxObject *y2 = store.FindObject("Y2");
  ASSERT_NE(y2, nullptr);
  EXPECT_NE(y2, y);
  EXPECT_EQ(copy->m_yes.objects[1], y2);
  // The address is Y's own, which shows that the new object was filled from Y.
  EXPECT_STREQ(GetAttrString(y2->GetSet(), NxAtom("ipaddr")), "10.0.0.3");
  EXPECT_EQ(copy->m_yes.homePage, (std::vector<int>{0, 1}));
  // Rules and assignments are shared with the original by pointer, not duplicated.
  EXPECT_EQ(copy->m_yes.rules, tree->m_yes.rules);
  EXPECT_EQ(copy->m_yes.users, nullptr);  // a round creates no users
  EXPECT_EQ(copy->m_assignments, tree->m_assignments);
  EXPECT_EQ(copy->m_firstPage, 0);
  EXPECT_EQ(copy->m_answer, 0);
  EXPECT_EQ(copy->m_question, "Q");
  FreeQuestionTree(copy);
  // The template's sets outlive the copy.
  EXPECT_EQ(tree->m_yes.rules->Count(), 1);
}

TEST_F(QuestionTree, ConditionOverTheVariableSet)
{
  vars = nxset_addref(new NxSet(NxAtom("globalset")));
  NxSet *cond = nxset_addref(ParseSet("(c :type (query) :query (\"opt = 'true'\"))"));
  NxSet *other = nxset_addref(ParseSet("(c :type (other) :query (\"opt = 'true'\"))"));
  NxSet *empty = nxset_addref(ParseSet("(c :type (query))"));
  // A query on a variable that is not set is false, not an error.
  EXPECT_FALSE(EvaluateCondition(vars, cond));
  SetAttrString(vars, NxAtom("opt"), "false");
  EXPECT_FALSE(EvaluateCondition(vars, cond));
  SetAttrString(vars, NxAtom("opt"), "true");
  EXPECT_TRUE(EvaluateCondition(vars, cond));
  // With opt gone the query itself would fail, so the three true results below come from the
  // condition's form: no condition, a type other than query, or no query text.
  RemoveAttr(vars, NxAtom("opt"));
  EXPECT_TRUE(EvaluateCondition(vars, nullptr));
  EXPECT_TRUE(EvaluateCondition(vars, other));
  EXPECT_TRUE(EvaluateCondition(vars, empty));
  nxset_release(cond);
  nxset_release(other);
  nxset_release(empty);
}

TEST_F(QuestionTree, AssignmentsAndTheirUndoOnBack)
{
  vars = nxset_addref(new NxSet(NxAtom("globalset")));
  Build("(l : (q :question (Q) :globalset (g :yesvalue (y :mail (true) :mode (strict)) :novalue (n :mail (false)))))");
  SetAttrString(vars, NxAtom("keep"), "1");
  // Answer 0 applies the yesvalue list and answer 1 the novalue list.
  tree->m_answer = 0;
  ApplyAssignments(tree, vars, false);
  EXPECT_STREQ(GetAttrString(vars, NxAtom("mail")), "true");
  EXPECT_STREQ(GetAttrString(vars, NxAtom("mode")), "strict");
  tree->m_answer = 1;
  ApplyAssignments(tree, vars, false);
  EXPECT_STREQ(GetAttrString(vars, NxAtom("mail")), "false");
  EXPECT_EQ(vars->Find(NxAtom("mail")) != nullptr, true);
  // The last argument asks for the undo: mail is removed altogether and not put back to an earlier
  // value. The variable keep survives because no assignment names it.
  ApplyAssignments(tree, vars, true);  // left by Back: undone, nothing set
  EXPECT_EQ(vars->Find(NxAtom("mail")), nullptr);
  EXPECT_STREQ(GetAttrString(vars, NxAtom("keep")), "1");
}

// Loop states: 1 is the generator, 2 a round with another after it, 3 the last round, 4 a round
// dropped by StopLoop, and 0 an ordinary question.
TEST_F(QuestionTree, LoopExpandAndStop)
{
  CNxObject *h = WizardObject("(H :type (host) :ipaddr (10.0.0.1))");
  Build("(l : (g :loop_gen (true) :loop_query (More?) :final (true)"
        "      :yesvalue (y :objects (o : (e :object (H) :wizard (machine_wizard)))))"
        " : (after :question (A)))");
  CRuleWizardNode *gen = tree;
  gen->m_firstPage = 1;
  // The first round is inserted right after the generator. Further rounds grow from the latest
  // round, and expanding a node that already has a following round returns null.
  CRuleWizardNode *one = ExpandLoop(gen);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(ExpandLoop(gen), nullptr);  // the rounds already exist
  CRuleWizardNode *two = ExpandLoop(one);
  CRuleWizardNode *three = ExpandLoop(two);
  ASSERT_NE(three, nullptr);
  // The first-page mark passes from the generator to round one and goes no further.
  EXPECT_EQ(one->m_firstPage, 1);
  EXPECT_EQ(two->m_firstPage, 0);
  std::vector<int> states;
  for (CRuleWizardNode *n : Nodes(tree))
    states.push_back(n->m_loopState);
  EXPECT_EQ(states, (std::vector<int>{1, 2, 2, 3, 0}));
  // Each round works on its own numbered object, H1 to H3, and not on the template's H.
  EXPECT_STREQ(one->m_yes.objects[0]->GetName(), "H1");
  EXPECT_STREQ(three->m_yes.objects[0]->GetName(), "H3");
  EXPECT_NE(one->m_yes.objects[0], h);
  EXPECT_EQ(three->m_next->m_question, "A");
  // New rounds are spliced in before the question that follows the loop, so its back link has to
  // move to the last round.
  EXPECT_EQ(three->m_next->m_prev, three);
  // Stopping at round two makes it the last one (3). Round three stays in the list but is marked
  // as dropped (4).
  StopLoop(two);
  states.clear();
  for (CRuleWizardNode *n : Nodes(tree))
    states.push_back(n->m_loopState);
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3, 4, 0}));
  EXPECT_EQ(ExpandLoop(one), nullptr);
}

TEST_F(QuestionTree, BackwardStartsAtTheListEndMark)
{
  // Both questions are final, so building sets no list-end mark and going backward starts at the
  // last sibling. Once the mark is set by hand on the first question, the start moves there
  // although b still follows.
  Build("(l : (a :question (A) :final (true)) : (b :question (B) :final (true)))");
  EXPECT_EQ(BackwardStart(tree), tree->m_next);
  tree->m_listEnd = 1;
  EXPECT_EQ(BackwardStart(tree), tree);
  EXPECT_EQ(BackwardStart(nullptr), nullptr);
}

}  // namespace
