/*
 * Checks how a rule's actions become bits, name and type arrays, and lookup results. rule_with
 * builds the fixture: action sets go under the rule's action child and an optional one under its
 * track child, and the functions under test read them back. Each test owns its rule through an
 * Obj, so a set found inside it is used only while that rule lives.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "nxobj/actionobj.h"
#include "nxobj_test_util.h"

namespace {

// A rule with the named actions (type "t_<name>") and an optional first track element.
NxSet *rule_with(std::initializer_list<const char *> actions, const char *track = nullptr)
{
    NxSet *rule = nxobj_new("r1");
    // The 1 creates a missing child, so a rule given no actions still has an empty action child.
    NxSet *action = nxobj_child(rule, "action", 1);
    for (const char *a : actions) {
        NxSet *e = nxobj_new(a);
        nxobj_set(e, "type", (std::string("t_") + a).c_str());
        nxobj_append(action, e);
    }
    if (track) {
        NxSet *t = nxobj_child(rule, "track", 1);
        nxobj_append(t, nxobj_new(track));
    }
    return rule;
}

TEST(RuleActions, BitsFromNamesAndTrack)
{
    // Bits add up within a row: drop gives 0x2 and an account track adds 0x100, making 0x102,
    // while a Log track or an unknown action adds nothing. The failure message dereferences the
    // first name, so a row needs at least one.
    struct Case {
        std::initializer_list<const char *> names;
        const char *track;
        int bits;
    } cases[] = {
        {{"accept", "User Auth"}, nullptr, 0x9},
        {{"Client Encrypt"}, nullptr, 0x80},
        {{"userc", "AUTH_SESSION"}, nullptr, 0xa0},
        {{"drop"}, "account", 0x102},
        {{"drop"}, "Log", 0x2},
        {{"accept", "no-such-action"}, nullptr, 0x1},
    };
    for (const Case &c : cases) {
        Obj rule(rule_with(c.names, c.track));
        EXPECT_EQ(rule_action_bits(rule), c.bits) << *c.names.begin();
    }
}

TEST(RuleActions, RuleWithoutActionsOrTranslated)
{
    Obj empty(rule_with({}, "Account"));
    EXPECT_EQ(make_action_array(empty), nullptr);
    EXPECT_EQ(rule_action_bits(empty), 0);  // the track is not looked at
    EXPECT_STREQ(rule_first_action_name(empty), "");

    Obj nat(rule_with({"accept"}));
    // The accept action is still stored, but with src_adtr set both the array and the lookup come
    // back null.
    nxobj_set(nat, "src_adtr", "x");
    EXPECT_EQ(make_action_array(nat), nullptr);
    EXPECT_EQ(rule_find_action(nat, nullptr, 0), nullptr);
    EXPECT_EQ(make_action_array(nullptr), nullptr);
}

TEST(RuleActions, FieldsAndLookup)
{
    Obj rule(rule_with({"accept", "encrypt"}));
    // A null entry ends the array, and free releases the array alone, not the strings it points
    // to.
    const char **names = rule_action_names(rule);
    ASSERT_NE(names, nullptr);
    EXPECT_STREQ(names[0], "accept");
    EXPECT_STREQ(names[1], "encrypt");
    EXPECT_EQ(names[2], nullptr);
    EXPECT_EQ(action_names_contain(names, "ENCRYPT"), 1);
    EXPECT_EQ(action_names_contain(names, "drop"), 0);
    EXPECT_EQ(action_names_contain(nullptr, "drop"), 0);
    free(names);
    const char **types = rule_action_types(rule);
    ASSERT_NE(types, nullptr);
    EXPECT_STREQ(types[1], "t_encrypt");
    free(types);

    // The last argument picks what is compared: 0 the action's name, 1 its type. Both ignore case.
    NxSet *byName = rule_find_action(rule, "Encrypt", 0);
    ASSERT_NE(byName, nullptr);
    EXPECT_STREQ(nxobj_name(byName), "encrypt");
    // By type the names do not match; the types do.
    EXPECT_EQ(rule_find_action(rule, "Encrypt", 1), nullptr);
    EXPECT_EQ(rule_find_action(rule, "T_ENCRYPT", 1), byName);
    EXPECT_STREQ(rule_first_action_name(rule), "accept");

    rule_clear_actions(rule);
    EXPECT_EQ(rule_action_bits(rule), 0);
}

TEST(RuleActions, TypeLookupSkipsUntypedActions)
{
    Obj rule(rule_with({}));
    NxSet *action = nxobj_child(rule, "action", 0);
    nxobj_append(action, nxobj_new("t_x"));  // no type: its name must not match
    NxSet *typed = nxobj_new("other");
    nxobj_set(typed, "type", "t_x");
    nxobj_append(action, typed);
    EXPECT_EQ(rule_find_action(rule, "t_x", 1), typed);
}

TEST(RuleActions, LetThrough)
{
    EXPECT_EQ(action_bits_let_through(0x2), 0);
    EXPECT_EQ(action_bits_let_through(0x4), 0);
    // 0x8002 still contains the 0x2 that gives 0 alone, so 0x8000 turns the answer to 1.
    EXPECT_EQ(action_bits_let_through(0x1), 1);
    EXPECT_EQ(action_bits_let_through(0x8002), 1);
}

} // namespace
