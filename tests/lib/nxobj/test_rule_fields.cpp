#include "nxobj/rule_select.h"
#include "nxobj_test_util.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Five rules over shared objects: groups hold the same sets the rules list.
//   1: src X,            dst Y,    action accept, install gw1, services http
//   2: src Outer{Inner{X}}, dst B, action drop,   install gw2
//   3: src Y,            dst G{A,B}, action accept, install X
//   4: src U@loc (at X), dst A,    action reject, install gw1
//   5: src Any,          dst B A,  action Accept, install gw1
const char kRuleBase[] =
    "(rules"
    " :obj (X :type (host)) :obj (Y :type (host)) :obj (A :type (host)) :obj (B :type (host))"
    " :obj (G :type (group) : A : B)"
    " :obj (Inner :type (group) : X) :obj (Outer :type (group) : Inner)"
    " :obj (Any :type (any))"
    " :rule (\"\" :src (\"\" : X) :dst (\"\" : Y) :services (\"\" : (http)) :action (\"\" : (accept)) :install (\"\" : (gw1)))"
    " :rule (\"\" :src (\"\" : Outer) :dst (\"\" : B) :action (\"\" : (drop)) :install (\"\" : (gw2)))"
    " :rule (\"\" :src (\"\" : Y) :dst (\"\" : G) :action (\"\" : (accept)) :install (\"\" : X))"
    " :rule (\"\" :src (\"\" : (U@loc :type (usrgroup) :at X)) :dst (\"\" : A) :action (\"\" : (reject)) :install (\"\" : (gw1)))"
    " :rule (\"\" :src (\"\" : Any) :dst (\"\" : B : A) :action (\"\" : (Accept)) :install (\"\" : (gw1)))"
    ")";

std::string select(NxSet *rules, const char *query_text)
{
    Obj query(parse(query_text));
    Obj result(rule_select(rules, query));
    if (result.p == nullptr)
        return "(null)";
    EXPECT_STREQ(result->Name().Text(), "");
    return names_of(nxobj_values(result, ""));
}

TEST(RuleSelect, FixtureSharesObjects)
{
    // The cases below rely on the groups holding the very sets the rules list.
    Obj rules(parse(kRuleBase));
    NxSet **r = nxobj_values(rules, "rule");
    ASSERT_NE(r, nullptr);
    NxSet *rule2_src = nxobj_list_nth(nxobj_child(r[1], "src", 0), 0);
    EXPECT_STREQ(rule2_src->Name().Text(), "Outer");
    EXPECT_EQ(nxobj_list_find_deep(rule2_src, "X"), nxobj_list_nth(nxobj_child(r[0], "src", 0), 0));
    free(r);
}

TEST(RuleSelect, Queries)
{
    Obj rules(parse(kRuleBase));
    const struct {
        const char *query, *selected;
    } cases[] = {
        // No clauses: all-of selects every rule, any-of none; negate swaps.
        {"(q :operation (and))", "1 2 3 4 5"},
        {"(q)", ""},
        {"(q :operation (or))", ""},
        {"(q :operation (and) :negate (true))", ""},
        {"(q :negate (true))", "1 2 3 4 5"},
        // Source X: itself, inside nested groups, at a location, or Any first.
        {"(q : (\"\" :column (src) :contain (\"\" : (X))))", "1 2 4 5"},
        {"(q : (\"\" :column (SRC) :explicit (true) :contain (\"\" : (X))))", "1 4"},
        // Exact names: "x" is not X.
        {"(q : (\"\" :column (src) :explicit (true) :contain (\"\" : (x))))", ""},
        {"(q : (\"\" :column (install) :contain (\"\" : (X))))", "3"},
        {"(q : (\"\" :column (dst) :contain (\"\" : (X))))", ""},
        {"(q : (\"\" :column (anynet) :contain (\"\" : (X))))", "1 2 3 4 5"},
        {"(q : (\"\" :column (anynet) :contain (\"\" : (gw2))))", "2 5"},
        {"(q : (\"\" :column (services) :contain (\"\" : (http))))", "1"},
        // Actions compare names directly: case counts, groups are not opened.
        {"(q : (\"\" :column (action) :contain (\"\" : (accept))))", "1 3"},
        {"(q : (\"\" :column (action) :contain (\"\" : (ag :type (group) : (accept)))))", ""},
        {"(q : (\"\" :column (dst) :contain (\"\" : (ag :type (group) : (Y)))))", "1"},
        // A group asked for: any member under any-of; every member, or the
        // group itself, under all-of.
        {"(q : (\"\" :column (dst) :contain (\"\" : (G :type (group) : (A) : (B)))))", "2 3 4 5"},
        {"(q : (\"\" :column (dst) :operation (and) :contain (\"\" : (G :type (group) : (A) : (B)))))", "3 5"},
        {"(q : (\"\" :column (dst) :operation (and) :contain (\"\" : (E :type (group)))))", "1 2 3 4 5"},
        {"(q : (\"\" :column (dst) :contain (\"\" : (E :type (group)))))", ""},
        // Several objects in one clause.
        // (a member of G in rule 3's destination counts)
        {"(q : (\"\" :column (dst) :contain (\"\" : (Y) : (A))))", "1 3 4 5"},
        {"(q : (\"\" :column (dst) :operation (and) :contain (\"\" : (B) : (A))))", "3 5"},
        {"(q : (\"\" :column (dst) :operation (and) :contain (\"\" : (Y) : (A))))", ""},
        // Negated clause.
        {"(q : (\"\" :column (src) :negate (true) :contain (\"\" : (X))))", "3"},
        {"(q : (\"\" :column (src) :negate (t) :operation (and) :contain (\"\" : (X) : (Y))))", "1 2 3 4"},
        // Several clauses under all-of and any-of.
        {"(q :operation (and) : (\"\" :column (src) :contain (\"\" : (X)))"
         " : (\"\" :column (action) :contain (\"\" : (accept))))", "1"},
        {"(q : (\"\" :column (src) :contain (\"\" : (X))) : (\"\" :column (action) :contain (\"\" : (accept))))",
         "1 2 3 4 5"},
        {"(q :negate (true) : (\"\" :column (src) :contain (\"\" : (X))))", "3"},
        // Unknown column: an empty cell that never matches an object.
        {"(q : (\"\" :column (foo) :contain (\"\" : (X))))", ""},
        {"(q : (\"\" :column (foo) :negate (true) :contain (\"\" : (X))))", "1 2 3 4 5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(select(rules, c.query), c.selected);
    }
}

// Three address-translation rules, as the translation tab writes them.
//   1: web -> (any) hidden behind gw1, installed on gw1
//   2: lan translated to pool, services http, installed on gw2
//   3: Any to dmz (a group holding web), installed on Any
const char kTranslationBase[] =
    "(rules"
    " :obj (web :type (host)) :obj (dmz :type (group) : web) :obj (Any :type (any))"
    " :rule_adtr (\"\" :src_adtr (\"\" : web) :dst_adtr (\"\" : (Any)) :services_adtr (\"\" : (Any))"
    "   :src_adtr_translated (\"\" : (gw1)) :dst_adtr_translated (\"\" : (Original))"
    "   :services_adtr_translated (\"\" : (Original)) :install (\"\" : (gw1)))"
    " :rule_adtr (\"\" :src_adtr (\"\" : (lan)) :dst_adtr (\"\" : (Any)) :services_adtr (\"\" : (http))"
    "   :src_adtr_translated (\"\" : (pool)) :dst_adtr_translated (\"\" : (Original))"
    "   :services_adtr_translated (\"\" : (Original)) :install (\"\" : (gw2)))"
    " :rule_adtr (\"\" :src_adtr (\"\" : (Any)) :dst_adtr (\"\" : dmz) :services_adtr (\"\" : (Any))"
    "   :src_adtr_translated (\"\" : (Original)) :dst_adtr_translated (\"\" : (Original))"
    "   :services_adtr_translated (\"\" : (Original)) :install (\"\" : Any))"
    " :masks_adtr (\"\"))";

TEST(RuleSelect, AddressTranslationRuleBase)
{
    Obj rules(parse(kTranslationBase));
    const struct {
        const char *query, *selected;
    } cases[] = {
        {"(q :operation (and))", "1 2 3"},
        {"(q : (\"\" :column (src_adtr) :contain (\"\" : (web))))", "1 3"},
        {"(q : (\"\" :column (src_adtr) :explicit (true) :contain (\"\" : (web))))", "1"},
        {"(q : (\"\" :column (SRC_ADTR) :explicit (true) :contain (\"\" : (lan))))", "2"},
        {"(q : (\"\" :column (dst_adtr) :explicit (true) :contain (\"\" : (web))))", ""},
        // A member of a group in the cell counts unless names must match exactly.
        {"(q : (\"\" :column (dst_adtr) :contain (\"\" : (web))))", "1 2 3"},
        {"(q : (\"\" :column (src_adtr_translated) :explicit (true) :contain (\"\" : (pool))))", "2"},
        {"(q : (\"\" :column (dst_adtr_translated) :explicit (true) :contain (\"\" : (pool))))", ""},
        {"(q : (\"\" :column (services_adtr) :explicit (true) :contain (\"\" : (http))))", "2"},
        {"(q : (\"\" :column (install) :explicit (true) :contain (\"\" : (gw2))))", "2"},
        // Anywhere: the four address columns and the install column, not services.
        {"(q : (\"\" :column (anynet) :explicit (true) :contain (\"\" : (pool))))", "2"},
        {"(q : (\"\" :column (anynet) :explicit (true) :contain (\"\" : (gw1))))", "1"},
        {"(q : (\"\" :column (anynet) :explicit (true) :contain (\"\" : (http))))", ""},
        {"(q : (\"\" :column (anynet) :explicit (true) :negate (true) :contain (\"\" : (gw1))))", "2 3"},
        // Security columns do not exist here.
        {"(q : (\"\" :column (src) :contain (\"\" : (web))))", ""},
        {"(q : (\"\" :column (action) :contain (\"\" : (web))))", ""},
        {"(q :operation (and) : (\"\" :column (src_adtr) :contain (\"\" : (web)))"
         " : (\"\" :column (install) :explicit (true) :contain (\"\" : (gw1))))", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(select(rules, c.query), c.selected);
    }
    // Security rules present: translation entries are not counted.
    Obj mixed(parse("(rules :rule (\"\" :src (\"\" : (web))) :rule_adtr (\"\" :src_adtr (\"\" : (web))))"));
    EXPECT_EQ(select(mixed, "(q :operation (and))"), "1");
    EXPECT_EQ(select(mixed, "(q : (\"\" :column (src_adtr) :contain (\"\" : (web))))"), "");
    // A column name longer than any field is no column.
    std::string long_column(200, 'a');
    EXPECT_EQ(select(rules, ("(q : (\"\" :column (" + long_column + ") :negate (true)))").c_str()), "1 2 3");
}

TEST(RuleSelect, ClauseWithoutContainAndNullArguments)
{
    Obj rules(parse(kRuleBase));
    // The clause's own mode decides: with nothing to test, all-of matches.
    Obj query(parse("(q : (c :column (src) :operation (and)))"));
    Obj all(rule_select(rules, query));
    EXPECT_EQ(names_of(nxobj_values(all, "")), "1 2 3 4 5");
    NxSet *clause = nxobj_list_nth(query, 0);
    ASSERT_NE(nxobj_child(clause, "contain", 0), nullptr);    // the empty child stays
    EXPECT_EQ(nxobj_list_count(nxobj_child(clause, "contain", 0)), 0);

    Obj anyq(parse("(q : (c :column (src)))"));
    Obj none(rule_select(rules, anyq));
    EXPECT_EQ(names_of(nxobj_values(none, "")), "");

    Obj empty_base(parse("(rb)"));
    Obj q(parse("(q :operation (and))"));
    Obj r(rule_select(empty_base, q));
    EXPECT_EQ(nxobj_count(r), 0);
    EXPECT_EQ(rule_select(nullptr, q), nullptr);
    EXPECT_EQ(rule_select(rules, nullptr), nullptr);
}

TEST(RuleSelect, GroupsSharedManyTimesOverAreSearchedOnce)
{
    // Groups that each hold the next one twice: forty levels name 2^40 paths
    // to the same few sets. (Built here: the text reader refuses such a file,
    // but a program or a peer can still build one.)
    constexpr int kLevels = 40;
    Obj rules(parse("(rules"
                    " :rule (\"\" :src (\"\") :dst (\"\" : (Y)))"
                    " :rule (\"\" :src (\"\" : (Z)) :dst (\"\" : (leaf))))"));
    NxSet *inner = parse("(leaf :type (host))");
    for (int i = kLevels; i >= 1; --i) {
        NxSet *g = new NxSet(NxAtom(("G" + std::to_string(i)).c_str()));
        g->Add(NxAtom("type"), new NxSet(NxAtom("group")));
        g->Add(NxAtom(""), inner);
        if (i != kLevels)
            g->Add(NxAtom(""), inner);
        rules->Add(NxAtom("obj"), g);
        inner = g;
    }
    nxobj_child(rules->Find(NxAtom("rule")), "src", 0)->Add(NxAtom(""), inner);
    NxSet **r = nxobj_values(rules, "rule");
    ASSERT_NE(r, nullptr);
    NxSet *g1 = nxobj_list_nth(nxobj_child(r[0], "src", 0), 0);
    free(r);
    ASSERT_STREQ(g1->Name().Text(), "G1");

    // Searching the rule's groups for a name that none of them holds.
    EXPECT_EQ(select(rules, "(q : (\"\" :column (src) :contain (\"\" : (nothere))))"), "");
    EXPECT_EQ(select(rules, "(q : (\"\" :column (src) :contain (\"\" : (leaf))))"), "1");

    // Asking for the deep group itself: its members are tried one by one.
    for (const char *operation : {"or", "and"}) {
        SCOPED_TRACE(operation);
        Obj query(parse("(q : (\"\" :column (dst) :contain (\"\")))"));
        NxSet *clause = nxobj_list_nth(query, 0);
        nxobj_set(clause, "operation", operation);
        nxobj_append(nxobj_child(clause, "contain", 0), g1);
        Obj result(rule_select(rules, query));
        EXPECT_EQ(names_of(nxobj_values(result, "")), "2");
        nxobj_set(clause, "column", "src");
        Obj none(rule_select(rules, query));
        EXPECT_EQ(names_of(nxobj_values(none, "")), "1");
    }
}

TEST(RuleFields, PortRanges)
{
    const struct {
        const char *text;
        int low, high;
    } cases[] = {
        {"80", 80, 80},
        {" >1023", 1024, 65535},
        {">=1024", 1024, 65535},
        {"<1", 0, 0},
        {"<=1023", 0, 1023},
        {"<1024", 0, 1023},
        {"6000-6063", 6000, 6063},
        {"6000-", 6000, 65535},
        {"0-0", 0, 0},
        {"", 0, 65535},
        {">", 0, 65535},
        {"<", 0, 65535},
        {"<=", 0, 65535},
        // A zero upper end is the stored form of an open range.
        {"80-0", 80, 65535},
        // Written backwards: the same ports, in order.
        {"6063-6000", 6000, 6063},
        // Nothing lies below 0: an empty range (low above high).
        {"<0", 1, 0},
        // Stored junk never overflows.
        {">99999999999999999999", (1 << 30) + 1, 65535},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        int low = -7, high = -7;
        parse_port_range(c.text, &low, &high);
        EXPECT_EQ(low, c.low);
        EXPECT_EQ(high, c.high);
    }
    int low = -7, high = -7;
    parse_port_range(nullptr, &low, &high);
    EXPECT_EQ(low, 0);
    EXPECT_EQ(high, 65535);
}

TEST(RuleFields, ServicePortRanges)
{
    Obj svc(parse("(ftp :type (tcp) :src_port_from (1024) :port (<=21))"));
    int sl = -1, sh = -1, lo = -1, hi = -1;
    service_port_ranges(svc, &sl, &sh, &lo, &hi);
    EXPECT_EQ(sl, 1024);
    EXPECT_EQ(sh, 65535);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 21);

    Obj bare(parse("(x :src_port_to (2000))"));
    service_port_ranges(bare, &sl, &sh, &lo, &hi);
    EXPECT_EQ(sl, 0);
    EXPECT_EQ(sh, 2000);
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 65535);
}

TEST(RuleFields, NegationBlankAndNetworkObjects)
{
    const struct {
        const char *text;
        int negated;
    } ops[] = {
        {"(r :op (\"not in\"))", 1}, {"(r :op (Not))", 1}, {"(r :op (in))", 0},
        {"(r :op (NOT))", 0},        {"(r)", 0},
    };
    for (const auto &o : ops) {
        Obj s(parse(o.text));
        EXPECT_EQ(rule_op_is_negated(s), o.negated) << o.text;
        EXPECT_EQ(rule_is_negated(s), o.negated) << o.text;
    }
    EXPECT_EQ(rule_op_is_negated(nullptr), 0);

    Obj blank(parse("()")), named(parse("(a)")), with_attr(parse("(\"\" :x (y))"));
    EXPECT_EQ(nxobj_is_blank(blank), 1);
    EXPECT_EQ(nxobj_is_blank(named), 0);
    EXPECT_EQ(nxobj_is_blank(with_attr), 0);

    Obj host(parse("(h :type (Host))")), svc(parse("(s :type (tcp))")), none(parse("(n)"));
    EXPECT_EQ(is_not_network_object(host), 0);
    EXPECT_EQ(is_not_network_object(svc), 1);
    EXPECT_EQ(is_not_network_object(none), 1);
}

TEST(RuleFields, AddressTranslation)
{
    Obj host(parse("(web :type (host) :add_adtr_rule (true) :netobj_adtr_method (adtr_static))"));
    Obj net(parse("(lan :type (network) :add_adtr_rule (true) :netobj_adtr_method (adtr_static))"));
    Obj hide(parse("(h2 :type (host) :add_adtr_rule (true) :netobj_adtr_method (adtr_hide))"));
    Obj caps(parse("(h3 :type (host) :add_adtr_rule (True) :netobj_adtr_method (adtr_static))"));

    EXPECT_EQ(adtr_is_static(host), 1);
    EXPECT_EQ(adtr_is_static(hide), 0);
    EXPECT_EQ(adtr_is_static(caps), 0);   // exact texts only
    EXPECT_STREQ(adtr_valid_addr_name(host), "web (Valid Address)");
    EXPECT_STREQ(nxobj_get(host, "valid_addr_name"), "web (Valid Address)");
    EXPECT_STREQ(adtr_valid_addr_name(net), "lan (Valid Addresses)");
    EXPECT_STREQ(adtr_valid_addr_name(hide), "");
    EXPECT_EQ(nxobj_child(hide, "valid_addr_name", 0), nullptr);

    adtr_disable(host);
    EXPECT_STREQ(nxobj_get(host, "add_adtr_rule"), "false");
    EXPECT_EQ(adtr_is_static(host), 0);
}

} // namespace
