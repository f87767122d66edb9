// The rule-base wizard's answer files: the exact text written for answers
// and loops, reading it back into a fresh tree, damaged and hostile files,
// names that must stay in the current folder, and the commit at close.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "rules/model/rulemodelhost.h"
#include "rules/rulesdoc.h"
#include "tests/rulewright/wizards/wizfixture.h"
#include "wizards/rborderfile.h"
#include "wizards/rbquestion.h"

namespace {

// Checks how a question tree's answers travel to disk and back. Build parses a template into a
// list and a tree; a write walks the tree into <name>.order.sav and notes <name>.order in
// `pending`; a read fills a tree from <name>.order or, without one, from the .sav;
// CommitOrderFiles turns the .sav into the .order. File names are relative to the current folder,
// so each test runs inside its own temporary one. In m_answer 0 is Yes, 1 is No and -1 is
// unanswered.
class AnswerFile : public WizardFixture {
protected:
  std::filesystem::path dir;
  char cwd[4096] = {};

  void SetUp() override
  {
    WizardFixture::SetUp();
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    // mkdtemp writes the unique name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/rborderXXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    ASSERT_EQ(0, chdir(pattern));
  }
  void TearDown() override
  {
    // Trees go before the lists they were built from, and both before the base fixture takes down
    // its own state.
    for (CRuleWizardNode *t : trees)
      FreeQuestionTree(t);
    for (NxSet *s : lists)
      nxset_release(s);
    // Leave the folder before it is removed; cwd is absolute, so this works from wherever a test
    // stopped.
    EXPECT_EQ(0, chdir(cwd));
    std::filesystem::remove_all(dir);
    WizardFixture::TearDown();
  }
  // Keeps a reference to the parsed list and the tree itself until TearDown, so tests free
  // neither. The null check is an EXPECT because gtest's ASSERT macros need a function that
  // returns void.
  CRuleWizardNode *Build(const std::string &text)
  {
    NxSet *list = nxset_addref(ParseSet(text));
    EXPECT_NE(list, nullptr) << text;
    lists.push_back(list);
    trees.push_back(BuildQuestionTree(list));
    return trees.back();
  }
  // The list of the latest Build. After a second Build it belongs to the fresh tree, so anything
  // meant for the first list has to come before that.
  NxSet *List() { return lists.back(); }
  // A file that can't be opened reads as an empty string, so a missing file shows up as a text
  // mismatch.
  static std::string Read(const std::string &path)
  {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  static void Write(const std::string &path, const std::string &text) { std::ofstream(path) << text; }
  std::vector<NxSet *> lists;
  std::vector<CRuleWizardNode *> trees;
  // Collects the final names (without .sav) of the files written, one entry per write.
  CWizardOrderFiles pending;
};

// A non-final question, then a final one whose Yes answer has two objects.
const char kTwoQuestions[] =
    "(l :orderfile (fw)"
    " : (q1 :question (Q1) :yesvalue (y : (s1 :question (S1) :final (true)))"
    "                      :novalue (n : (s2 :question (S2) :final (true))))"
    " : (q2 :question (Q2) :final (true)"
    "      :yesvalue (y :objects (o : (e :object (gw-t) :wizard (gateway_wizard))"
    "                               : (e :object (net-t) :wizard (network_wizard))))))";

// A loop whose generator branches.
const char kLoop[] =
    "(l :orderfile (lp)"
    " : (g :loop_gen (true) :loop_query (More?) :question (G)"
    "      :yesvalue (y : (a :question (A) :final (true)))"
    "      :novalue (n : (b :question (B) :final (true)"
    "                     :novalue (nn :objects (o : (e :object (h-t) :wizard (machine_wizard))))))))";

// A plain question writes its answer, then the number of objects under that answer, then their
// names; the chosen branch follows its question and comes before the next one. Here "1 0" is Q1
// (No, no objects), "0 0" is S2, and "0 2 gw-t net-t" is Q2. S1, on the branch not taken, writes
// nothing.
TEST_F(AnswerFile, AnswersAndObjectNamesAsText)
{
  WizardObject("(gw-t :type (gateway) :ipaddr (10.0.0.1))");
  WizardObject("(net-t :type (network) :ipaddr (10.0.0.0) :netmask (255.0.0.0))");
  CRuleWizardNode *t = Build(kTwoQuestions);
  t->m_answer = 1;
  t->m_next->m_answer = 0;
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending));
  // The unanswered S2 writes its default answer and its (empty) object list.
  EXPECT_EQ(Read("fw.order.sav"), "1\n0\n0\n0\n2\ngw-t\nnet-t\n");
  EXPECT_FALSE(std::filesystem::exists("fw.order"));
  ASSERT_EQ(pending.GetCount(), 1);
  EXPECT_EQ(pending.GetAt(0), "fw.order");
}

// Between the markers each round writes the generator's answer without an object count, then its
// branch: "0" and "0 0" for round one (Yes, then A), "1" and "1 1 h-t2" for round two (No, then B
// answered No with one object). The template generator itself, still at -1, adds no words.
TEST_F(AnswerFile, LoopBlockAsTextAndReadBack)
{
  WizardObject("(h-t :type (host) :ipaddr (10.0.0.9))");
  CRuleWizardNode *t = Build(kLoop);
  CRuleWizardNode *one = ExpandLoop(t);
  CRuleWizardNode *two = ExpandLoop(one);
  one->m_answer = 0;
  two->m_answer = 1;
  two->m_noList->m_answer = 1;
  two->m_loopAnswer = 1;
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending));
  EXPECT_EQ(Read("lp.order.sav"), "**_loop_**\n0\n0\n0\n1\n1\n1\nh-t2\n**_pool_**\n");

  // A fresh tree of the same template reads the same rounds and answers.
  CRuleWizardNode *fresh = Build(kLoop);
  // Nothing has been committed yet; the .sav alone is enough.
  ASSERT_TRUE(HasOrderFile(List()));
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), fresh, RWORDER_READ, nullptr));
  std::vector<int> states, answers;
  for (CRuleWizardNode *n = fresh; n; n = n->m_next) {
    states.push_back(n->m_loopState);
    answers.push_back(n->m_answer);
  }
  EXPECT_EQ(states, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(answers, (std::vector<int>{-1, 0, 1}));
  // The text has no word for the loop answer. It follows from position: a round with another after
  // it reads back as 0, the last one as 1.
  EXPECT_EQ(fresh->m_next->m_next->m_loopAnswer, 1);
  EXPECT_EQ(fresh->m_next->m_loopAnswer, 0);
  CRuleWizardNode *b2 = fresh->m_next->m_next->m_noList;
  ASSERT_NE(b2, nullptr);
  EXPECT_EQ(b2->m_answer, 1);
  ASSERT_EQ(b2->m_no.objects.size(), 1u);
  EXPECT_STREQ(b2->m_no.objects[0]->GetName(), "h-t2");
}

TEST_F(AnswerFile, WrittenAnswersReadBackIntoAFreshTree)
{
  WizardObject("(gw-t :type (gateway) :ipaddr (10.0.0.1))");
  WizardObject("(net-t :type (network) :ipaddr (10.0.0.0) :netmask (255.0.0.0))");
  WizardObject("(gw-mine :type (gateway) :ipaddr (10.0.0.2))");
  CRuleWizardNode *t = Build(kTwoQuestions);
  t->m_answer = 1;
  t->m_noList->m_answer = 1;
  t->m_next->m_answer = 0;
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending));
  // The administrator's own gateway stood in for the template's last time.
  std::string text = Read("fw.order.sav");
  // Only the first match is replaced, which is the first object of Q2; the count of 2 before it
  // still holds.
  text.replace(text.find("gw-t"), 4, "gw-mine");
  Write("fw.order.sav", text);
  CRuleWizardNode *fresh = Build(kTwoQuestions);
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), fresh, RWORDER_READ, nullptr));
  EXPECT_EQ(fresh->m_answer, 1);
  EXPECT_EQ(fresh->m_noList->m_answer, 1);
  // The branch not taken is not in the file, so its question stays unanswered.
  EXPECT_EQ(fresh->m_yesList->m_answer, -1);
  EXPECT_EQ(fresh->m_next->m_answer, 0);
  ASSERT_EQ(fresh->m_next->m_yes.objects.size(), 2u);
  EXPECT_STREQ(fresh->m_next->m_yes.objects[0]->GetName(), "gw-mine");
  EXPECT_STREQ(fresh->m_next->m_yes.objects[1]->GetName(), "net-t");
}

TEST_F(AnswerFile, NameOfAnotherCategoryOrOfNoObjectKeepsTheTemplateObject)
{
  WizardObject("(gw-t :type (gateway) :ipaddr (10.0.0.1))");
  WizardObject("(net-t :type (network) :ipaddr (10.0.0.0) :netmask (255.0.0.0))");
  CNxObject *time = WizardObject("(t-mine :type (time))", NXCAT_TIMEOBJ, false);
  ASSERT_NE(time, nullptr);
  CRuleWizardNode *t = Build(kTwoQuestions);
  // The count of 2 limits the names read: "extra" is left over, and it neither fails the read nor
  // brings up a third box.
  Write("fw.order", "1\n0\n0\n0\n2\nt-mine\ngone-obj\nextra\n");
  boxes.Answer(IDOK).Answer(IDOK);
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_READ, nullptr));
  EXPECT_STREQ(t->m_next->m_yes.objects[0]->GetName(), "gw-t");
  EXPECT_STREQ(t->m_next->m_yes.objects[1]->GetName(), "net-t");
  ASSERT_EQ(boxes.Shown().size(), 2u);
  EXPECT_EQ(boxes.Shown()[0].text,
            "The object t-mine was defined by you during the last run of the wizard, and was deleated since.");
  EXPECT_EQ(boxes.Shown()[1].text,
            "The object gone-obj was defined by you during the last run of the wizard, and was deleated since.");
}

// A damaged file makes the read return 0, but what was read before the damage stays in the tree.
// In "a count too large" the round's 1 is kept, B takes the 0, and 99 stops the reading. In "an
// answer out of range" the 7 comes first, so no round is added and only the template generator is
// left.
TEST_F(AnswerFile, DamagedFilesStopTheReading)
{
  WizardObject("(h-t :type (host) :ipaddr (10.0.0.9))");
  struct Case {
    const char *name;
    std::string text;
    std::vector<int> answers;  // of the top list after reading
  } cases[] = {
      {"a long word", "**_loop_**\n0\n" + std::string(5000, 'x') + "\n", {-1, 0}},
      {"no end marker", "**_loop_**\n1\n0\n0\n1\n1\n", {-1, 1, 1}},
      {"cut in a count", "**_loop_**\n1\n1\n", {-1, 1}},
      {"a count too large", "**_loop_**\n1\n0\n99\n", {-1, 1}},
      {"an answer out of range", "**_loop_**\n7\n", {-1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Write("lp.order", c.text);
    // A fresh tree for each case, since a failed read leaves its rounds behind.
    CRuleWizardNode *t = Build(kLoop);
    EXPECT_EQ(0, LoadOrSaveOrderFile(List(), t, RWORDER_READ, nullptr));
    std::vector<int> answers;
    for (CRuleWizardNode *n = t; n; n = n->m_next)
      answers.push_back(n->m_answer);
    EXPECT_EQ(answers, c.answers);
  }
}

TEST_F(AnswerFile, CommittedFileFirstThenPending)
{
  CRuleWizardNode *t = Build("(l :orderfile (p) : (q :question (Q)  :final (true)))");
  EXPECT_FALSE(HasOrderFile(List()));
  Write("p.order.sav", "1\n0\n");
  EXPECT_TRUE(HasOrderFile(List()));
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_READ, nullptr));
  EXPECT_EQ(t->m_answer, 1);
  // The .sav still says 1, so a 0 read back proves that the committed file wins.
  Write("p.order", "0\n0\n");
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_READ, nullptr));
  EXPECT_EQ(t->m_answer, 0);
}

TEST_F(AnswerFile, NamesOutsideTheCurrentFolderAreMissing)
{
  std::filesystem::create_directory("sub");
  Write("x.order", "1\n");
  for (const char *name : {"../x", "sub/x", "..", ""}) {
    SCOPED_TRACE(name);
    std::string text = std::string("(l :orderfile (\"") + name + "\") : (q :question (Q) :final (true)))";
    CRuleWizardNode *t = Build(text);
    // From inside sub, "../x" would reach the x.order written above.
    chdir("sub");
    EXPECT_FALSE(HasOrderFile(List()));
    t->m_answer = 0;
    // A refused name counts as success with nothing done: both calls return 1, and the answer set
    // just before is kept.
    EXPECT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending));
    EXPECT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_READ, nullptr));
    EXPECT_EQ(t->m_answer, 0);
    // Back to the test's folder, which the next round and the checks below take their relative
    // paths from.
    chdir("..");
  }
  EXPECT_FALSE(std::filesystem::exists("x.order.sav"));
  EXPECT_TRUE(std::filesystem::is_empty("sub"));
  EXPECT_EQ(pending.GetCount(), 0);
  // Without `orderfile` nothing is read, written or offered.
  CRuleWizardNode *t = Build("(l : (q :question (Q) :final (true)))");
  EXPECT_FALSE(HasOrderFile(List()));
  EXPECT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending));
  EXPECT_EQ(pending.GetCount(), 0);
}

// An option node writes a single word and no object count: its `default` value, or 0 when the
// template gives none, hence "0" for a and "2" for b.
TEST_F(AnswerFile, OptionNodeWritesItsMaskAndReadsItBack)
{
  CRuleWizardNode *t = Build("(l :orderfile (op)"
                             " : (a :final (true) :flow_type (checkbox) :flow_vals (v : (x) : (y) : (z)))"
                             " : (b :final (true) :flow_type (radiobutton) :flow_vals (v : (x) : (y) :default (2))))");
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending));
  EXPECT_EQ(Read("op.order.sav"), "0\n2\n");
  // 5 is 1 + 4, the first and third of the three checkboxes. The value read lands in the node's
  // `default` attribute as text.
  Write("op.order", "5\n1\n");
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_READ, nullptr));
  EXPECT_STREQ(GetAttrString(t->m_optionValues, NxAtom("default")), "5");
  EXPECT_STREQ(GetAttrString(t->m_next->m_optionValues, NxAtom("default")), "1");
}

// Both writes go to the same .sav, yet each adds its name to the list. The commit renames the file
// at the first entry, finds no .sav left at the second, and still has to keep the .order and empty
// the list.
TEST_F(AnswerFile, TwoRunsThenCommitRenamesOnce)
{
  CRuleWizardNode *t = Build("(l :orderfile (twice) : (q :question (Q) :final (true)))");
  t->m_answer = 1;
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending));
  ASSERT_EQ(1, LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending));
  ASSERT_EQ(pending.GetCount(), 2);
  CNxRulesDoc doc;
  for (INT_PTR i = 0; i < pending.GetCount(); ++i)
    doc.GetOrderFiles().Add(pending.GetAt(i));
  doc.CommitOrderFiles(1);
  EXPECT_EQ(Read("twice.order"), "1\n0\n");
  EXPECT_FALSE(std::filesystem::exists("twice.order.sav"));
  EXPECT_EQ(doc.GetOrderFiles().GetCount(), 0);
  // The list holds no more than its room.
  for (int i = 0; i < kMaxPendingOrderFiles + 3; ++i)
    LoadOrSaveOrderFile(List(), t, RWORDER_WRITE, &pending);
  // `pending` still held two names before the loop, so the writes went past the limit; the surplus
  // names are not added.
  EXPECT_EQ(pending.GetCount(), kMaxPendingOrderFiles);
}

}  // namespace
