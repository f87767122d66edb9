/*
 * Checks group handling on small parsed tables: finding the holder of an object, listing and
 * flattening members, deep predicates, and collecting or removing entries by kind. gtest builds a
 * new Groups fixture for each test, so a test may change the sets without affecting the next one.
 * Results are compared by pointer where identity matters, and as a string of names where order and
 * repeats matter. Doubling builds groups that share their members at each level, to show that
 * walks stay bounded when the number of paths explodes. The last tests run NxObjCollector over
 * several tables, counting repeated names and folding names into a digest.
 */
#include "nxobj_test_util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// A table where groups hold the table's own objects (shared, as the store
// keeps them): inner = {a, b}, outer = {c, inner}, users = {u1}.
struct Groups : ::testing::Test {
    Obj table{parse("(t"
                    " : (a :type (host) :color (red))"
                    " : (b :type (host) :color (RED))"
                    " : (c :type (network) :color (blue))"
                    " : (inner :type (group) : a : b)"
                    " : (outer :type (group) : c : inner)"
                    " : (u1 :type (user))"
                    " : (users :type (usrgroup) : u1)"
                    ")")};
    // The pointer belongs to the table and is used without a release, unlike copies and new sets,
    // which the tests wrap in Obj.
    NxSet *get(const char *name) { return nxobj_list_find(table, name); }
};

TEST_F(Groups, HoldingSearchesByIdentityInnermostFirst)
{
    NxSet *outer = get("outer"), *inner = get("inner");
    // A group asked about itself is its own answer. For a, the result is inner, the direct holder,
    // although outer reaches a as well.
    EXPECT_EQ(nxobj_group_holding(outer, outer), outer);
    EXPECT_EQ(nxobj_group_holding(outer, get("a")), inner);
    EXPECT_EQ(nxobj_group_holding(outer, get("c")), outer);
    // The search goes down from the given group: c sits in outer, which inner cannot see.
    EXPECT_EQ(nxobj_group_holding(inner, get("c")), nullptr);
    // an equal copy is not the object
    Obj copy(nxobj_copy_deep(get("a")));
    EXPECT_EQ(nxobj_group_holding(outer, copy), nullptr);
    EXPECT_EQ(nxobj_group_holding(get("users"), get("u1")), get("users"));  // user groups count as groups

    // Here the search starts from the whole table. b is also a plain entry of that table, but the
    // answer is the group that holds it.
    EXPECT_EQ(nxobj_member_group_holding(table, get("b")), inner);
    EXPECT_EQ(nxobj_member_group_holding(table, get("u1")), get("users"));
    // This lookup goes by name and stays below the given set, so u1 is not found from outer
    // although the table has it.
    EXPECT_EQ(nxobj_list_find_deep(outer, "b"), get("b"));
    EXPECT_EQ(nxobj_list_find_deep(outer, "u1"), nullptr);
}

TEST_F(Groups, MembersCollectedDepthFirstWithSkipList)
{
    // A group's members come before the group: c, then a and b from inner, then inner. The
    // starting group itself is not listed.
    EXPECT_EQ(names_of(nxobj_group_members(get("outer"), nullptr), false), "c a b inner");
    Obj skip(parse("(s : (A))"));
    EXPECT_EQ(names_of(nxobj_group_members(get("outer"), skip), false), "c b inner");  // case ignored
    // only type "group" is expanded
    EXPECT_EQ(names_of(nxobj_group_members(table, nullptr), false), "a b c a b inner c a b inner outer u1 users");
    EXPECT_EQ(names_of(nxobj_group_members(nullptr, nullptr), false), "");

    // a big group never overruns the result
    Obj big(nxobj_new("big"));
    nxobj_set(big, "type", "group");
    // The same object is appended 5000 times. Repeats are kept, so the result needs one slot per
    // holding plus the closing null that the count below relies on.
    for (int i = 0; i < 5000; ++i)
        nxobj_append(big, get("a"));
    NxSet **m = nxobj_group_members(big, nullptr);
    int n = 0;
    while (m[n])
        ++n;
    EXPECT_EQ(n, 5000);
}

TEST_F(Groups, AddWithMembersAndExpand)
{
    Obj list(nxobj_new_unnamed());
    nxobj_add_with_members(list, get("outer"));
    // Here a group comes before its members, and members are taken from last to first: outer, then
    // inner with b and a, then c.
    EXPECT_EQ(names_of(nxobj_values(list, "")), "outer inner b a c");
    Obj same_name(parse("(OUTER :type (group) : (new))"));
    nxobj_add_with_members(list, same_name);  // a name already there, case ignored
    // Still five entries: neither OUTER nor its member new was added, so a name already in the
    // list also stops the descent.
    EXPECT_EQ(nxobj_list_count(list), 5);

    Obj flat(nxobj_new_unnamed());
    nxobj_append(flat, get("b"));
    // Depth 1 opens inner, one level below outer. Its b is dropped because flat already has it,
    // and inner itself is not added.
    nxobj_expand_into(flat, get("outer"), 1);
    EXPECT_EQ(names_of(nxobj_values(flat, "")), "b c a");
    Obj shallow(nxobj_new_unnamed());
    // Depth 0 takes the direct members as they are, so inner stays a group in the result.
    nxobj_expand_into(shallow, get("outer"), 0);
    EXPECT_EQ(names_of(nxobj_values(shallow, "")), "c inner");
}

TEST_F(Groups, RedundantHolders)
{
    Obj g(parse("(g :type (group) : (x) : (sub :type (group) : (a)) : (other :type (group) : (y)))"));
    NxSet *x = nxobj_list_find(g, "x");
    // With the holding from the parsed text, g now holds x three times, and the result names g
    // twice.
    nxobj_append(g, x);
    nxobj_append(g, x);
    // This a is a separate set that merely shares its name with the one in sub, so the match below
    // cannot be by pointer.
    Obj a(nxobj_new("a"));
    EXPECT_EQ(names_of(nxobj_redundant_holders(g, x)), "g g");
    EXPECT_EQ(names_of(nxobj_redundant_holders(g, a)), "sub");
    // With nothing to report the result is null, not an empty set.
    EXPECT_EQ(nxobj_redundant_holders(g, g), nullptr);
    Obj lone(nxobj_new("lone"));
    EXPECT_EQ(nxobj_redundant_holders(g, lone), nullptr);
}

TEST_F(Groups, DeepPredicatesOverMembers)
{
    EXPECT_EQ(nxobj_attr_is_deep(get("inner"), "color", "red"), 1);  // case ignored
    // One member that differs is enough: c is blue, so the answer is 0 although a and b match.
    EXPECT_EQ(nxobj_attr_is_deep(get("outer"), "color", "red"), 0);
    EXPECT_EQ(nxobj_attr_is_deep(get("c"), "color", "Blue"), 1);
    Obj empty(parse("(e :type (group))"));
    // A group with no members passes, since nothing contradicts the value.
    EXPECT_EQ(nxobj_attr_is_deep(empty, "color", "red"), 1);
    // Neither outer nor inner has a color, so the answer comes from the members they lead to.
    EXPECT_EQ(nxobj_has_child_deep(get("outer"), "color"), 1);
    EXPECT_EQ(nxobj_has_child_deep(get("outer"), "ipaddr"), 0);
    auto is_host = [](NxSet *s) { return nxobj_is_kind(s, "host", nullptr, nullptr); };
    EXPECT_EQ(nxobj_all_members(get("inner"), is_host), 1);
    EXPECT_EQ(nxobj_all_members(get("outer"), is_host), 0);

    // a group that holds itself ends the walk instead of the stack
    Obj loop(parse("(l :type (group) : (m :type (host) :color (red)))"));
    nxobj_append(loop, loop);
    // The answer is 0 although m is red: meeting the group again inside itself counts as a failure
    // here.
    EXPECT_EQ(nxobj_attr_is_deep(loop, "color", "red"), 0);
    EXPECT_EQ(nxobj_group_holding(loop, get("a")), nullptr);
    // Takes out the self-reference before Obj lets go of the set, so that it no longer holds
    // itself at that point.
    nxobj_remove_value(loop, loop);
}

// Groups g0 .. g<levels-1>, each holding the next one twice; the last holds
// one red host. A stored file can share sets like this: 2^levels paths lead
// to the host.
struct Doubling {
    NxSet *top = nullptr;
    explicit Doubling(int levels)
    {
        NxSet *next = nxobj_new("h");
        nxobj_set(next, "type", "host");
        nxobj_set(next, "color", "red");
        // Runs from the innermost group outwards, because each group needs its member to exist
        // already.
        for (int i = levels - 1; i >= 0; --i) {
            NxSet *g = nxobj_new(("g" + std::to_string(i)).c_str());
            nxobj_set(g, "type", "group");
            nxobj_append(g, next);
            // The innermost group holds the host once and the others hold their member twice, so
            // three levels give 2 * 2 = 4 paths to h.
            if (i < levels - 1)
                nxobj_append(g, next);
            next = g;
        }
        // The reference taken here is given back in the destructor; the sets below are reached
        // through top.
        top = nxset_addref(next);
    }
    ~Doubling() { nxset_release(top); }
};

TEST(GroupSharing, MembersReachedTwiceAreListedTwice)
{
    Doubling d(3);  // g0 = {g1, g1}, g1 = {g2, g2}, g2 = {h}
    EXPECT_EQ(names_of(nxobj_group_members(d.top, nullptr), false), "h g2 h g2 g1 h g2 h g2 g1");
    // Skipping a group also skips what is below it: h disappears with g2, and the two holdings of
    // g1 remain.
    Obj skip(parse("(s : (G2))"));
    EXPECT_EQ(names_of(nxobj_group_members(d.top, skip), false), "g1 g1");
    // a long skip list is looked up the same way, case ignored
    std::string long_skip = "(s";
    for (int i = 0; i < 40; ++i)
        long_skip += " : (x" + std::to_string(i) + ")";
    Obj many(parse((long_skip + " : (G2) : (H))").c_str()));
    EXPECT_EQ(names_of(nxobj_group_members(d.top, many), false), "g1 g1");
    // Skipping just the host leaves the groups around it listed, even though g2 then contributes
    // no members.
    Obj one_left(parse((long_skip + " : (h))").c_str()));
    EXPECT_EQ(names_of(nxobj_group_members(d.top, one_left), false), "g2 g2 g1 g2 g2 g1");
}

TEST(GroupSharing, ManyPathsToTheSameGroupsStayBounded)
{
    Doubling d(48);
    // The listing names a member once per path: it is cut, never 2^48 long.
    NxSet **m = nxobj_group_members(d.top, nullptr);
    // The cut listing must still end in null, or this loop would run past it. The upper limit is
    // 2^22 = 4194304 entries.
    size_t n = 0;
    while (m[n])
        ++n;
    EXPECT_GT(n, 0u);
    EXPECT_LE(n, size_t(1) << 22);

    Obj flat(nxobj_new_unnamed());
    // Depth 100 is more than the 48 levels, so the walk gets down to h, which is kept once.
    // Following each path separately would mean 2^47 visits.
    nxobj_expand_into(flat, d.top, 100);
    EXPECT_EQ(names_of(nxobj_values(flat, "")), "h");
    Obj two_levels(nxobj_new_unnamed());
    // Depth 1 opens g1, and g2, found twice, is added once.
    nxobj_expand_into(two_levels, d.top, 1);
    EXPECT_EQ(names_of(nxobj_values(two_levels, "")), "g2");

    // A match on red cannot be decided early, so the walk has to cover the shared groups without
    // repeating them for each path.
    EXPECT_EQ(nxobj_attr_is_deep(d.top, "color", "red"), 1);
    EXPECT_EQ(nxobj_attr_is_deep(d.top, "color", "blue"), 0);
    EXPECT_EQ(nxobj_has_child_deep(d.top, "color"), 1);
    EXPECT_EQ(nxobj_all_members(d.top, [](NxSet *s) { return nxobj_is_kind(s, "host", nullptr, nullptr); }), 1);

    // includes that name the next set twice over
    NxSet *next = nxobj_new("last");
    for (int i = 0; i < 48; ++i) {
        NxSet *s = nxobj_new("inc");
        nxobj_add(s, "include", next);
        nxobj_add(s, "include", next);
        next = s;
    }
    Obj chain(next);
    // The predicate rejects each set, which forces the search to exhaust the chain instead of
    // stopping at a hit.
    EXPECT_EQ(nxobj_find_included(chain, [](NxSet *) { return 0; }), nullptr);
}

TEST_F(Groups, CollectAndRemoveKinds)
{
    Obj hosts(nxobj_new_unnamed());
    nxobj_collect_kind(hosts, "HOST", nullptr, nullptr, table);
    EXPECT_EQ(names_of(nxobj_values(hosts, "")), "a b");
    const char *reds[] = {"red", nullptr};
    Obj red(nxobj_new_unnamed());
    // The kind matches as a prefix, "hos" for host, and the accepted values are a null-terminated
    // array. b is included with RED, so case is ignored.
    nxobj_collect_kind(red, "hos", "color", reds, table);
    EXPECT_EQ(names_of(nxobj_values(red, "")), "a b");
    nxobj_collect_kind(red, "gro", nullptr, nullptr, red);  // into itself: ends
    EXPECT_EQ(nxobj_list_count(red), 2);

    Obj copy(nxobj_copy_shallow(table));
    // "gr" removes inner and outer but leaves users: usrgroup contains those letters but does not
    // begin with them.
    EXPECT_EQ(nxobj_remove_kind(copy, "gr", nullptr, nullptr), 2);
    EXPECT_EQ(names_of(nxobj_values(copy, "")), "a b c u1 users");
}

// A digest stand-in: each name's bytes spread over 16 positions.
const unsigned char *fake_digest(const char *text, int length, int flag)
{
    // The buffer is shared by all calls, so a result holds until the next call, and it must be
    // cleared first because bytes are XORed into it.
    static unsigned char out[16];
    memset(out, 0, sizeof out);
    for (int i = 0; i < length; ++i)
        out[i % 16] ^= static_cast<unsigned char>(text[i] + flag);
    return out;
}

TEST(NxObjCollectorTest, CountsDuplicateNamesAcrossTables)
{
    Obj tables(parse("(tables"
                     " :network_objects (n : (web :type (host)) : (db :type (host)) : (Web :type (host)))"
                     " :services (s : (web :type (tcp) :port (80)) : (ssh :type (tcp) :port (22)) : (dns :type (udp))))"));
    // Each spec names a table by kind and the attribute an entry must have there.
    Obj both(parse("(specs : (\n:kind (network_objects) :keyword (type)) : (\n:kind (services) :keyword (port)))"));
    Obj ports(parse("(specs : (\n:kind (services) :keyword (port)) : (\n:kind (nothing) :keyword (type)))"));
    NxObjCollector c;
    EXPECT_EQ(c.CountDuplicates(tables, both), 1);  // web twice; Web differs in case
    // With services alone, web occurs once, and the unknown kind adds nothing.
    EXPECT_EQ(c.CountDuplicates(tables, ports), 0);
    EXPECT_EQ(c.CountDuplicates(nullptr, both), -2);
    EXPECT_EQ(c.CountDuplicates(tables, nullptr), -2);
    EXPECT_EQ(nxobj_count_duplicates(tables, both), 1);
}

TEST(NxObjCollectorTest, DigestXorsNamesAndHasNoZeroByte)
{
    // ef has no port, so the spec leaves it out of the digest.
    Obj tables(parse("(tables :services (s : (ab :port (1)) : (cd :port (2)) : (ef)))"));
    Obj specs(parse("(specs : (\n:kind (services) :keyword (port)))"));
    Obj none(parse("(specs : (\n:kind (services) :keyword (nothing)))"));
    NxObjCollector c;
    EXPECT_EQ(c.Digest(tables, specs), nullptr);  // no digest function set
    c.SetDigest(fake_digest);
    const unsigned char *d = c.Digest(tables, specs);
    ASSERT_NE(d, nullptr);
    // Sixteen digest bytes and a closing zero. Position 0 is 98 ^ 100 = 6 and position 1 is 99 ^
    // 101 = 6; the other fourteen are zero and become 1, so the result can be read as a C string.
    unsigned char expect[17] = {};
    expect[0] = static_cast<unsigned char>(('a' + 1) ^ ('c' + 1));
    expect[1] = static_cast<unsigned char>(('b' + 1) ^ ('d' + 1));
    for (int i = 0; i < 16; ++i)
        if (expect[i] == 0)
            expect[i] = 1;
    EXPECT_EQ(0, memcmp(d, expect, 17));
    EXPECT_EQ(strlen(reinterpret_cast<const char *>(d)), 16u);

    // No entry has the attribute, so nothing is XORed in and each zero byte is replaced by 1.
    const unsigned char *empty = c.Digest(tables, none);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(empty[i], 1);
    EXPECT_EQ(empty[16], 0);
    EXPECT_EQ(c.Digest(nullptr, specs), nullptr);
    EXPECT_EQ(nxobj_collect_digest(tables, specs), nullptr);  // the process collector has no digest
}

} // namespace
