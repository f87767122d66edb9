/*
 * Exercises a small filter language over the attributes of an NxSet, from single tokens through
 * parsing to the truth value. Plain truth checks go through QueryTruth, which makes a new CNxQuery
 * for each text so that no parsed tree carries over. The tokenizer, syntax error and tree reuse
 * tests drive the query object directly, because they check what it reports or keeps between
 * calls.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/nxquery.h"
#include "nxset/nxset.h"

namespace {

// A set with the given (key, value name) attributes; released by the holder.
using Attrs = std::vector<std::pair<const char *, const char *>>;

// Owns one reference to the set for its own life, so tests hand on the raw pointer and keep the
// holder in scope while they use it.
struct TestSet {
  NxSet *set;
  explicit TestSet(const Attrs &attrs)
  {
    set = new NxSet(NxAtom("obj"));
    nxset_addref(set);
    // Each attribute is a child set whose name is the value. Add is used so that a repeated key,
    // such as "member" below, gives several entries.
    for (auto &a : attrs)
      set->Add(NxAtom(a.first), new NxSet(NxAtom(a.second)));
  }
  ~TestSet() { nxset_release(set); }
};

// -1: does not parse; else the truth against the set.
int QueryTruth(const char *text, NxSet *set)
{
  CNxQuery q(text);
  int truth = -1;
  // The return value alone tells a failed parse from a false result; truth is meaningful only when
  // it is nonzero.
  if (!q.Evaluate(set, truth))
    return -1;
  return truth;
}

TEST(NxQuery, ComparisonsAgainstOneSet)
{
  // A key the set lacks compares as false rather than failing, so !(cluster_member = 'true') is
  // true here.
  TestSet host(Attrs{{"type", "host"}, {"member", "a"}, {"member", "b"}, {"keymanager", ""},
                {"name", "it's"}});
  struct Case {
    const char *text;
    int want;
  } cases[] = {
      {"", 1},
      {"   ", 1},
      {"type = 'host'", 1},
      {"type = 'HOST'", 1},         // values ignore case
      {"Type = 'host'", 0},         // keys do not
      {"type='host'", 1},
      {"type = \"host\"", 1},
      {"x = 'y'", 0},
      {"!(x = 'y')", 1},
      {"!x = 'y'", 1},
      {"member = 'b'", 1},          // a repeated key: any entry may match
      {"member = 'c'", 0},
      {"keymanager = ''", 1},
      {"type = ''", 0},
      {"name = \"it's\"", 1},       // the other quote stands for itself
      {"type = 'host' xyz", 1},     // text after a complete expression is ignored
      {"type = 'host')", 1},
      {"type = 'ho", 0},            // unclosed value: the rest of the text, "ho"
      {"type = 'hos", 0},
      {"!type = 'domain' & !(type = 'gateway_cluster') & !(cluster_member = 'true')", 1},
      {"( type = 'gateway_cluster' | type = 'gateway' | type = 'host' ) & keymanager = ''", 1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(QueryTruth(c.text, host.set), c.want) << c.text;
}

// The positive side of the unclosed rows above: "ho" is a real value to compare with, not a
// comparison that is false whatever the set holds.
TEST(NxQuery, UnclosedValueKeepsTheRestOfTheText)
{
  TestSet s(Attrs{{"type", "ho"}});
  EXPECT_EQ(QueryTruth("type = 'ho", s.set), 1);
  EXPECT_EQ(QueryTruth("type = \"ho", s.set), 1);
}

// The first row tells the groupings apart: with only a = x, a | (b & c) is 1 | (0 & 0) = 1, while
// (a | b) & c would give 0.
TEST(NxQuery, PrecedenceAndAssociativity)
{
  // a | b & c is a | (b & c); ! binds one primary only.
  struct Case {
    std::vector<std::pair<const char *, const char *>> attrs;
    const char *text;
    int want;
  } cases[] = {
      {{{"a", "x"}}, "a = 'x' | b = 'y' & c = 'z'", 1},
      {{{"b", "y"}}, "a = 'x' | b = 'y' & c = 'z'", 0},
      {{{"b", "y"}, {"c", "z"}}, "a = 'x' | b = 'y' & c = 'z'", 1},
      {{{"c", "z"}}, "(a = 'x' | b = 'y') & c = 'z'", 0},
      {{{"x", "y"}}, "!type = 'domain' & x = 'y'", 1},
      {{{"type", "domain"}, {"x", "y"}}, "!type = 'domain' & x = 'y'", 0},
      {{{"type", "domain"}}, "!(type = 'domain' & x = 'y')", 1},
      {{{"a", "1"}}, "a = '0' | a = '2' | a = '1'", 1},
      {{{"a", "1"}}, "a = '1' & a = '1' & a = '2'", 0},
  };
  for (const Case &c : cases) {
    TestSet s(c.attrs);
    EXPECT_EQ(QueryTruth(c.text, s.set), c.want) << c.text;
  }
}

TEST(NxQuery, SyntaxErrorsDoNotParse)
{
  const char *bad[] = {
      "type != 'host'", "!!(type = 'host')", "type = host", "'type' = 'host'",
      "(type = 'host'", "type = 'host' |", "type = 'host' &", "type\t= 'host'",
      "'abc", "\"abc", "type", "type =", "= 'x'", "()", "!", "type == 'x'",
      "1abc = 'x'", "& type = 'x'",
  };
  TestSet s(Attrs{{"type", "host"}});
  for (const char *text : bad) {
    CNxQuery q(text);
    EXPECT_EQ(q.Parse(), 0) << text;
    EXPECT_FALSE(q.HasTree()) << text;
    // 7 is neither a truth value nor the -1 used elsewhere, so any write by the failed evaluation
    // shows.
    int truth = 7;
    EXPECT_EQ(q.Evaluate(s.set, truth), 0) << text;
    EXPECT_EQ(truth, 7) << "a failed evaluation must leave the result alone: " << text;
  }
}

// Kind 0 is a single character, 1 a quoted value, 2 a bare word and 3 the end of the text, which
// still returns 1. Spaces are skipped but a tab comes out as a character, which is why "type\t=
// 'host'" above is refused.
TEST(NxQuery, TokenizerKinds)
{
  CNxQuery q("  ab_c-1 ('x y' \"q\"\t!9");
  CNxQueryToken t;
  struct Want {
    int kind;
    const char *text;
    char c;
  } wants[] = {{2, "ab_c-1", 0}, {0, "", '('}, {1, "x y", 0}, {1, "q", 0},
               {0, "", '\t'}, {0, "", '!'}, {0, "", '9'}, {3, "", 0}};
  for (const Want &w : wants) {
    ASSERT_EQ(q.NextToken(t), 1);
    EXPECT_EQ(t.kind, w.kind);
    EXPECT_STREQ(t.text, w.text);
    EXPECT_EQ(t.character, w.c);
  }
  // An unclosed quote returns 0 yet still fills in the token with the rest of the text.
  CNxQuery open("'abc");
  EXPECT_EQ(open.NextToken(t), 0);
  EXPECT_EQ(t.kind, 1);
  EXPECT_STREQ(t.text, "abc");
}

TEST(NxQuery, ParsedTreeServesManySetsAndStays)
{
  CNxQuery q("type = 'host' | type = 'gateway'");
  ASSERT_EQ(q.Parse(), 1);
  TestSet a(Attrs{{"type", "gateway"}}), b(Attrs{{"type", "router"}});
  int truth = -1;
  ASSERT_EQ(q.Evaluate(a.set, truth), 1);
  EXPECT_EQ(truth, 1);
  // The same variable goes from 1 to 0, so the kept tree is judged afresh against the second set.
  ASSERT_EQ(q.Evaluate(b.set, truth), 1);
  EXPECT_EQ(truth, 0);
  EXPECT_TRUE(q.HasTree());

  // Without Parse the tree is built for one evaluation only.
  CNxQuery once("type = 'router'");
  ASSERT_EQ(once.Evaluate(b.set, truth), 1);
  EXPECT_EQ(truth, 1);
  EXPECT_FALSE(once.HasTree());
  // A null set makes the comparison false; it is not reported as a failed evaluation, which would
  // give -1.
  EXPECT_EQ(QueryTruth("type = 'x'", nullptr), 0);
}

TEST(NxQuery, HostileTextIsBoundedNotCrashing)
{
  TestSet s(Attrs{{"a", "x"}});
  // Nesting beyond the limit is refused; at the limit it still works.
  std::string deep(CNxQuery::kMaxDepth + 5, '(');
  deep += "a = 'x'";
  deep += std::string(CNxQuery::kMaxDepth + 5, ')');
  EXPECT_EQ(QueryTruth(deep.c_str(), s.set), -1);
  std::string ok(CNxQuery::kMaxDepth, '(');
  ok += "a = 'x'";
  ok += std::string(CNxQuery::kMaxDepth, ')');
  EXPECT_EQ(QueryTruth(ok.c_str(), s.set), 1);
  std::string nots;
  for (int i = 0; i < 100000; ++i)
    nots += "!(";
  EXPECT_EQ(QueryTruth(nots.c_str(), s.set), -1);

  // A very long chain parses and evaluates without deep recursion.
  std::string chain = "a = 'n'";
  // Even steps add & and odd ones |, giving 100000 false pairs and one false comparison, so the
  // result rests on the last term alone.
  for (int i = 0; i < 200000; ++i)
    chain += i % 2 ? " | a = 'n'" : " & a = 'n'";
  chain += " | a = 'x'";
  EXPECT_EQ(QueryTruth(chain.c_str(), s.set), 1);
}

}  // namespace
