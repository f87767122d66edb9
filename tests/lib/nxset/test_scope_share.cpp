// A table of definitions shared by several writes: each write gives the text
// it gives without the share, however the definitions changed in between.
#include "text_form_util.h"

#include "nxset/NxScope.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace {

const NxAtom kElement("");

std::string text_with(NxSet *set, NxSet *defs)
{
    const char *t = nxset_to_string_defs(nullptr, 0, set, defs);
    return t ? t : "<write failed>";
}

// Definitions shaped like the store's: {table: (list of named objects)}.
struct Defs {
    SetPtr defs{new NxSet()};
    NxSet *netobj = new NxSet();
    NxSet *servobj = new NxSet();
    NxSet *h1 = Object("h1", "1.1.1.1");
    NxSet *h2 = Object("h2", "2.2.2.2");
    NxSet *http = Object("http", "80");

    Defs()
    {
        netobj->Add(kElement, h1);
        netobj->Add(kElement, h2);
        servobj->Add(kElement, http);
        defs->Add(NxAtom("netobj"), netobj);
        defs->Add(NxAtom("servobj"), servobj);
    }
    static NxSet *Object(const char *name, const char *value)
    {
        NxSet *object = new NxSet(NxAtom(name));
        object->Add(NxAtom("value"), new NxSet(NxAtom(value)));
        return object;
    }
};

// A rule naming objects as a rule base's cells do: the same sets, held once
// more, so the writer meets them as shared.
NxSet *Rule(std::initializer_list<NxSet *> objects)
{
    NxSet *rule = new NxSet();
    NxSet *src = new NxSet();
    for (NxSet *object : objects)
        src->Add(kElement, object);
    rule->Add(NxAtom("src"), src);
    return rule;
}

TEST(ScopeShare, WritesAsWithoutTheShare)
{
    Defs d;
    NxSet *loose = Defs::Object("loose", "9.9.9.9");
    // A named set defined deeper, then met again after its level closed.
    NxSet *inner = Defs::Object("h1", "7.7.7.7");
    SetPtr deeper(new NxSet());
    NxSet *block = new NxSet();
    block->Add(NxAtom("a"), inner);
    block->Add(NxAtom("b"), inner);
    deeper->Add(NxAtom("block"), block);
    deeper->Add(NxAtom("after"), d.h1);
    NxSet *cases[] = {Rule({d.h1}), Rule({d.h1, d.h2, d.http}), Rule({loose, d.h2}), deeper.get()};
    SetPtr held[] = {SetPtr(cases[0]), SetPtr(cases[1]), SetPtr(cases[2])};
    for (NxSet *set : cases) {
        const std::string alone = text_with(set, d.defs.get());
        NxScopeShare share(d.defs.get());
        EXPECT_EQ(text_with(set, d.defs.get()), alone);
        EXPECT_EQ(text_with(set, d.defs.get()), alone);  // the second from the table built by the first
        EXPECT_EQ(share.Builds(), 1);
    }
    // The definitions are written by name, not whole.
    NxScopeShare share(d.defs.get());
    const std::string text = text_with(cases[1], d.defs.get());
    EXPECT_EQ(text.find("1.1.1.1"), std::string::npos) << text;
    EXPECT_NE(text.find("h1"), std::string::npos) << text;
}

// The same write on a thread of its own, where no share is open.
std::string text_unshared(NxSet *set, NxSet *defs)
{
    std::string text;
    std::thread([&] { text = text_with(set, defs); }).join();
    return text;
}

TEST(ScopeShare, FollowsChangedDefinitions)
{
    SetPtr h3(Defs::Object("h3", "3.3.3.3"));
    const struct {
        const char *what;
        void (*change)(Defs &, NxSet *h3);
    } changes[] = {
        {"an element added", [](Defs &d, NxSet *h3) { d.netobj->Add(kElement, h3); }},
        {"an element removed", [](Defs &d, NxSet *) { d.netobj->Remove(kElement); }},
        {"a table added",
         [](Defs &d, NxSet *h3) {
             NxSet *list = new NxSet();
             list->Add(kElement, h3);
             d.defs->Add(NxAtom("extra"), list);
         }},
        {"a table removed", [](Defs &d, NxSet *) { d.defs->Remove(NxAtom("servobj")); }},
        {"an element replaced",
         [](Defs &d, NxSet *h3) {
             d.netobj->Remove(kElement);
             d.netobj->Add(kElement, h3);
         }},
    };
    for (const auto &c : changes) {
        Defs d;
        SetPtr rule(Rule({d.h1, d.h2, d.http, h3.get()}));
        NxScopeShare share(d.defs.get());
        const std::string before = text_with(rule.get(), d.defs.get());
        EXPECT_EQ(before, text_unshared(rule.get(), d.defs.get())) << c.what;
        c.change(d, h3.get());
        const std::string after = text_with(rule.get(), d.defs.get());
        EXPECT_EQ(after, text_unshared(rule.get(), d.defs.get())) << c.what;
        EXPECT_NE(after, before) << c.what;
        EXPECT_EQ(share.Builds(), 2) << c.what;
        // Unchanged since: the table is kept.
        EXPECT_EQ(text_with(rule.get(), d.defs.get()), after) << c.what;
        EXPECT_EQ(share.Builds(), 2) << c.what;
    }
}

TEST(ScopeShare, NestedShares)
{
    Defs a, b;
    SetPtr rule(Rule({a.h1, b.h1}));
    NxScopeShare outer(a.defs.get());
    const std::string withA = text_with(rule.get(), a.defs.get());
    {
        NxScopeShare other(b.defs.get());
        NxScopeShare same(a.defs.get());  // joins the outer one
        EXPECT_EQ(text_with(rule.get(), a.defs.get()), withA);
        text_with(rule.get(), b.defs.get());
        EXPECT_EQ(same.Builds(), 1);
        EXPECT_EQ(other.Builds(), 1);
    }
    EXPECT_EQ(text_with(rule.get(), a.defs.get()), withA);
    EXPECT_EQ(outer.Builds(), 1);
}

TEST(ScopeShare, ScopeLookups)
{
    Defs d;
    NxScopeShare share(d.defs.get());
    NxScope scope(d.defs.get());
    nxscope_new(&scope, d.defs.get(), 1);
    EXPECT_EQ(scope.Lookup(d.h1), d.h1);
    EXPECT_EQ(scope.Lookup(d.http), d.http);
    NxSet *stranger = Defs::Object("h1", "0.0.0.0");
    SetPtr held(stranger);
    EXPECT_EQ(scope.Lookup(stranger), nullptr);
    // A deeper definition of the same key shadows the shared one until its
    // level closes.
    NxSet *other = d.h2;
    scope.Push(nullptr);
    scope.Define(d.h1, other);
    EXPECT_EQ(scope.Lookup(d.h1), other);
    scope.Pop();
    EXPECT_EQ(scope.Lookup(d.h1), d.h1);
    // The caller's note is the scope's own and stays with the definition.
    uint32_t *weight = nullptr;
    EXPECT_EQ(scope.Lookup(d.h2, &weight), d.h2);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(*weight, 0u);
    *weight = 42;
    weight = nullptr;
    EXPECT_EQ(scope.Lookup(d.h2, &weight), d.h2);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(*weight, 42u);
    NxScope again(d.defs.get());
    nxscope_new(&again, d.defs.get(), 1);
    weight = nullptr;
    EXPECT_EQ(again.Lookup(d.h2, &weight), d.h2);
    ASSERT_NE(weight, nullptr);
    EXPECT_EQ(*weight, 0u);
    // A reader's scope keys by name and does not take the share.
    NxScope *reader = nxscope_new(nullptr, d.defs.get(), 0);
    EXPECT_EQ(nxscope_lookup(reader, "h2"), d.h2);
    nxscope_delete(reader);
    EXPECT_EQ(share.Builds(), 1);
}

} // namespace
