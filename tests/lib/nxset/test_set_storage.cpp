// The attribute array's growth and its hole, the set node pool across
// threads, and the atom table's removals: every mix of appends and removals
// must read back in order, with each value released exactly once.
#include "nxset/SetPool.h"
#include "nxset/nxcallback.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"
#include "nxset/textscan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

// Every value's name is its number; the model is the list of numbers.
void ExpectSame(NxSet *s, const std::vector<int> &model)
{
    ASSERT_EQ(s->Count(), static_cast<int>(model.size()));
    std::vector<int> got;
    NxSetIter it(s);
    while (NxSet *v = it.Next())
        got.push_back(std::stoi(v->Name().Text()));
    EXPECT_EQ(got, model);
    for (size_t i = 0; i < model.size(); ++i)
        EXPECT_EQ(std::stoi(s->ValueAt(static_cast<int>(i))->Name().Text()), model[i]) << "at " << i;
}

NxSet *Numbered(int n)
{
    return new NxSet(NxAtom(std::to_string(n).c_str()));
}

TEST(SetStorage, AppendsAndRemovalsAnywhereKeepOrder)
{
    struct Step {
        char op;  // 'a': append n values, 'f': remove n from the front,
                  // 'i': remove every n-th while walking, 'r': RemoveAt(n), 'k': Remove key of n
        int n;
    };
    const std::vector<std::vector<Step>> cases = {
        {{'a', 100}, {'f', 30}, {'a', 50}},
        {{'a', 64}, {'i', 2}, {'a', 40}, {'i', 3}},
        {{'a', 20}, {'r', 5}, {'r', 15}, {'r', 0}, {'a', 3}, {'r', 16}},
        {{'a', 33}, {'k', 7}, {'k', 0}, {'k', 30}, {'a', 100}, {'f', 120}, {'a', 1}},
        {{'a', 8}, {'i', 1}, {'a', 8}},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        SCOPED_TRACE("case " + std::to_string(c));
        NxSet *s = new NxSet();
        NxSet *probe = nxset_addref(Numbered(-1));  // one value held across everything
        s->Add(NxAtom("probe"), probe);
        s->RemoveAt(0);
        EXPECT_EQ(probe->RefCount(), 2);
        std::vector<int> model;
        int next = 0;
        for (const Step &st : cases[c]) {
            switch (st.op) {
            case 'a':
                for (int i = 0; i < st.n; ++i) {
                    s->Add(NxAtom(std::to_string(next).c_str()), Numbered(next));
                    model.push_back(next++);
                }
                break;
            case 'f':
                for (int i = 0; i < st.n; ++i) {
                    EXPECT_EQ(s->RemoveAt(0), 0);
                    model.erase(model.begin());
                }
                break;
            case 'i': {
                NxSetIter it(s);
                std::vector<int> kept;
                int pos = 0;
                NxSet *v = it.Next();
                while (v) {
                    if (pos++ % st.n == 0) {
                        v = it.RemoveAndNext();
                    } else {
                        kept.push_back(std::stoi(v->Name().Text()));
                        v = it.Next();
                    }
                }
                model = kept;
                break;
            }
            case 'r':
                EXPECT_EQ(s->RemoveAt(st.n), 0);
                model.erase(model.begin() + st.n);
                break;
            case 'k': {
                int n = model[static_cast<size_t>(st.n)];
                EXPECT_EQ(s->Remove(NxAtom(std::to_string(n).c_str())), 0);
                model.erase(model.begin() + st.n);
                break;
            }
            }
            ExpectSame(s, model);
        }
        // Keys stay paired with their values through every move.
        for (int i = 0; i < s->Count(); ++i)
            EXPECT_STREQ(s->KeyAt(i).Text(), s->ValueAt(i)->Name().Text());
        nxset_release(s);
        nxset_release(probe);
    }
}

TEST(SetStorage, SharedValueSurvivesRemovalsAroundIt)
{
    NxSet *s = new NxSet();
    NxSet *shared = Numbered(7);
    for (int i = 0; i < 10; ++i)
        s->Add(NxAtom("x"), i % 3 == 0 ? shared : Numbered(i));
    EXPECT_EQ(shared->RefCount(), 8);
    NxSetIter it(s, NxAtom("x"));
    NxSet *v = it.Next();
    while (v)
        v = v == shared ? it.Next() : it.RemoveAndNext();
    EXPECT_EQ(s->Count(), 4);
    EXPECT_EQ(shared->RefCount(), 8);
    NxSet *copy = nxset_copy(s, 0);
    EXPECT_EQ(shared->RefCount(), 16);
    nxset_release(s);
    EXPECT_EQ(shared->RefCount(), 8);
    nxset_release(copy);
}

TEST(SetStorage, NodesMadeInOneThreadAndFreedInAnother)
{
    // A producer thread builds trees and the main thread frees them, in
    // rounds, so that nodes travel between the threads' caches both ways.
    for (int round = 0; round < 4; ++round) {
        std::vector<NxSet *> trees;
        std::thread producer([&] {
            for (int t = 0; t < 20; ++t) {
                NxSet *root = new NxSet(NxAtom("root"));
                for (int i = 0; i < 300; ++i)
                    root->Add(NxAtom("k"), Numbered(i));
                trees.push_back(root);
            }
        });
        producer.join();
        for (NxSet *t : trees) {
            ASSERT_EQ(t->Count(), 300);
            EXPECT_STREQ(t->ValueAt(299)->Name().Text(), "299");
            nxset_release(t);
        }
        // And the other way round: built here, freed by a thread.
        NxSet *local = new NxSet();
        for (int i = 0; i < 3000; ++i)
            local->Add(NxAtom(""), Numbered(i));
        std::thread consumer([local] { nxset_release(local); });
        consumer.join();
    }
}

TEST(SetStorage, AdoptAllTakesOverReferencesAndTellsWatchers)
{
    NxSet *s = new NxSet(NxAtom("s"));
    s->Add(NxAtom("first"), Numbered(0));
    int calls = 0;
    s->AddCallback(new NxCallback([](void *p) { ++*static_cast<int *>(p); }, &calls));
    NxSet *a = nxset_addref(Numbered(1));  // the caller's references pass to the set
    NxSet *b = nxset_addref(Numbered(2));
    NxAtom keys[] = {NxAtom("k"), NxAtom("gone"), NxAtom("_local")};
    NxSet *values[] = {a, nullptr, b};
    s->AdoptAll(keys, values, 3);
    ExpectSame(s, {0, 1, 2});
    EXPECT_STREQ(s->KeyAt(1).Text(), "k");
    EXPECT_STREQ(s->KeyAt(2).Text(), "_local");
    for (const NxAtom &k : keys)
        EXPECT_TRUE(k.IsNull());
    EXPECT_EQ(a->RefCount() & ~1, 2);
    EXPECT_EQ(b->RefCount() & ~1, 2);
    // The watched set watches what it adopted; the local key stays quiet.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(a->CallbackCount(), 1);
    a->Add(NxAtom("x"), Numbered(3));
    EXPECT_EQ(calls, 2);
    nxset_release(s);
}

TEST(SetStorage, AdoptAttrsTakesOverLaidOutAttributesInOrder)
{
    // As a reader lays them out: keys and values counted once, for the set.
    for (bool in_arena : {false, true}) {
        SCOPED_TRACE(in_arena ? "arena" : "pool");
        int atoms = nxatom_count();
        NxSetArena arena;
        NxSet *shared = nxset_addref(Numbered(7));  // also held here
        NxSet *s = new NxSet(NxAtom("adopter"));
        std::vector<NxSet::Attr> laid(5);
        for (int i = 0; i < 5; ++i) {
            NxSet *v = i == 3 ? shared : Numbered(i);
            new (&laid[i].key) NxAtom(i == 1 ? "" : ("key" + std::to_string(i)).c_str());
            laid[i].value = nxset_addref(v);
            laid[i].callback_id = -1;
        }
        s->AdoptAttrs(laid.data(), 5, in_arena ? &arena : nullptr);
        // The bytes are the set's now: the vector's copies are forgotten, not destroyed.
        for (NxSet::Attr &a : laid)
            new (&a.key) NxAtom();
        ExpectSame(s, {0, 1, 2, 7, 4});
        EXPECT_STREQ(s->KeyAt(0).Text(), "key0");
        EXPECT_TRUE(s->KeyAt(1) == NxAtom(""));
        EXPECT_EQ(s->KeyAt(2).RefCount(), 1);
        EXPECT_EQ(shared->RefCount(), 4);
        EXPECT_EQ(s->ValueAt(0)->RefCount(), 2);
        // The array then changes as any other: it grows, loses and watches.
        s->Add(NxAtom("key5"), Numbered(5));
        EXPECT_EQ(s->Remove(NxAtom("key2")), 0);
        ExpectSame(s, {0, 1, 7, 4, 5});
        int calls = 0;
        s->AddCallback(new NxCallback([](void *p) { ++*static_cast<int *>(p); }, &calls));
        s->ValueAt(0)->Add(NxAtom("x"), Numbered(9));
        EXPECT_EQ(calls, 1);
        nxset_release(s);
        EXPECT_EQ(shared->RefCount() & ~1, 2);  // watched once, it stays marked
        nxset_release(shared);
        EXPECT_EQ(nxatom_count(), atoms);
    }
}

TEST(AtomTable, ReadsHoldNoAtomsOnceDone)
{
    // The reader's token cache outlives a read; the atoms it used must not.
    int before = nxatom_count();
    const char *text = "(cache-probe-root :cache-probe-key (cache-probe-value) :k2 cache-probe-value)";
    for (int round = 0; round < 3; ++round) {
        NxSet *s = nxset_from_string(text);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->ValueAt(0), s->ValueAt(1));
        EXPECT_EQ(s->KeyAt(0).RefCount(), 1);  // held by the set alone
        EXPECT_EQ(s->ValueAt(0)->Name().RefCount(), 1);
        nxset_release(s);
        EXPECT_EQ(nxatom_count(), before) << "round " << round;
    }
    // A failed read lets go of what it took as well.
    EXPECT_EQ(nxset_from_string("(cache-probe-root :cache-probe-key (cache-probe-value"), nullptr);
    EXPECT_EQ(nxatom_count(), before);
}

TEST(AtomTable, ReleasingATreeGivesBackEveryNameByTheTimeItReturns)
{
    // Far more distinct names than a release keeps in flight, at several
    // depths, one name on many leaves, and a branch held from outside that
    // must keep its own names.
    int before = nxatom_count();
    std::vector<NxAtom> names;
    for (int i = 0; i < 300; ++i)
        names.emplace_back(("release-name-" + std::to_string(i)).c_str());
    NxAtom common("release-common-name");
    NxAtom key("release-key");
    NxSet *root = new NxSet(names[0]);
    NxSet *kept = nullptr;
    int next = 1;
    for (int b = 0; b < 6; ++b) {
        NxSet *branch = new NxSet(names[static_cast<size_t>(next++)]);
        for (int m = 0; m < 8; ++m) {
            NxSet *mid = new NxSet(names[static_cast<size_t>(next++)]);
            for (int l = 0; l < 5; ++l)
                mid->Add(key, new NxSet(names[static_cast<size_t>(next++)]));
            mid->Add(key, new NxSet(common));
            branch->Add(key, mid);
        }
        root->Add(key, branch);
        if (b == 3)
            kept = nxset_addref(branch);
    }
    root->Watch();  // a watched tree has callbacks on every value to let go of too
    ASSERT_LT(next, 300);
    EXPECT_EQ(common.RefCount(), 1 + 48);
    nxset_release(root);
    for (int i = 0; i < next; ++i) {
        // Each branch names 49 sets: itself, 8 mids and their 5 leaves each.
        bool inKept = i >= 1 + 3 * 49 && i < 1 + 4 * 49;
        EXPECT_EQ(names[static_cast<size_t>(i)].RefCount(), inKept ? 2 : 1) << "name " << i;
    }
    EXPECT_EQ(common.RefCount(), 1 + 8);
    EXPECT_EQ(key.RefCount(), 1 + 8 + 8 * 6);
    EXPECT_EQ(kept->Count(), 8);
    EXPECT_EQ(kept->CallbackCount(), 0);  // its watching parent is gone
    nxset_release(kept);
    for (int i = 0; i < next; ++i)
        EXPECT_EQ(names[static_cast<size_t>(i)].RefCount(), 1) << "name " << i;
    EXPECT_EQ(common.RefCount(), 1);
    EXPECT_EQ(key.RefCount(), 1);
    names.clear();
    common = NxAtom();
    key = NxAtom();
    EXPECT_EQ(nxatom_count(), before);
}

TEST(AtomTable, DroppingAtomsKeepsTheOthersFindable)
{
    // Drop every third atom of many (so that removals land inside probe
    // chains); each survivor must still be the same record.
    int before = nxatom_count();
    std::vector<NxAtom> held;
    for (int i = 0; i < 40000; ++i)
        held.emplace_back(("drop-" + std::to_string(i)).c_str());
    for (int i = 0; i < 40000; i += 3)
        held[static_cast<size_t>(i)] = NxAtom();
    EXPECT_EQ(nxatom_count(), before + 40000 - 13334);
    for (int i = 0; i < 40000; ++i) {
        std::string text = "drop-" + std::to_string(i);
        NxAtom again(text.c_str());
        if (i % 3 == 0) {
            EXPECT_EQ(again.RefCount(), 1) << text;  // a fresh record
        } else {
            ASSERT_TRUE(again == held[static_cast<size_t>(i)]) << text;
            EXPECT_EQ(again.RefCount(), 2);
        }
    }
    held.clear();
    EXPECT_EQ(nxatom_count(), before);
}

TEST(AtomTable, CountedTextInternsLikeTheTerminatedOne)
{
    const char buffer[] = "host-17:rest";  // "host-17" not terminated where it ends
    NxAtom whole("host-17");
    NxAtom counted(buffer, 7, NxAtom::Hash(buffer, 7));
    EXPECT_TRUE(counted == whole);
    EXPECT_STREQ(counted.Text(), "host-17");
    EXPECT_EQ(whole.RefCount(), 2);
    NxAtom prefix(buffer, 4, NxAtom::Hash(buffer, 4));
    EXPECT_STREQ(prefix.Text(), "host");
    EXPECT_FALSE(prefix == whole);
    EXPECT_TRUE(NxAtom(buffer, 0, NxAtom::Hash(buffer, 0)) == NxAtom(""));
    EXPECT_TRUE(NxAtom(nullptr, 0, 0).IsNull());
    // Long texts hash in words: a difference in any byte makes another atom.
    std::string a(40, 'x'), b = a;
    b[37] = 'y';
    EXPECT_FALSE(NxAtom(a.c_str()) == NxAtom(b.c_str()));
    EXPECT_TRUE(NxAtom(a.data(), a.size(), NxAtom::Hash(a.data(), a.size())) == NxAtom(a.c_str()));
}

TEST(AtomTable, ReadersHashTokensAsTheTableDoes)
{
    // The readers hash a token where it stands in the text, reading whole
    // blocks where they can: every length, ending anywhere before the end of
    // a page, followed by bytes that must not count.
    constexpr size_t kPage = 4096;
    auto *page = static_cast<unsigned char *>(aligned_alloc(kPage, 2 * kPage));
    ASSERT_NE(page, nullptr);
    for (size_t i = 0; i < 2 * kPage; ++i)
        page[i] = static_cast<unsigned char>('a' + (i * 7) % 26);
    for (size_t len = 0; len <= 48; ++len) {
        for (size_t gap = 0; gap <= 20; ++gap) {
            const unsigned char *t = page + kPage - len - gap;
            EXPECT_EQ(nxset::textscan::token_hash(t, len), NxAtom::Hash(reinterpret_cast<const char *>(t), len))
                << "length " << len << ", " << gap << " bytes before the page ends";
            const unsigned char *u = page + 100 + len;  // inside the page, any alignment
            EXPECT_EQ(nxset::textscan::token_hash(u, len), NxAtom::Hash(reinterpret_cast<const char *>(u), len))
                << "length " << len;
        }
    }
    free(page);
}

TEST(AtomTable, HashSpreadsTextsThatDifferInFewBytes)
{
    // Addresses and numbered names differ in a byte or two: the slots they
    // land in (the low bits) must still spread, or the table's probes grow.
    std::vector<int> slots(1 << 16, 0);
    char text[32];
    int most = 0;
    for (int i = 0; i < (1 << 16); ++i) {
        int n = snprintf(text, sizeof text, i % 2 ? "10.%d.%d.1" : "host-%05d", i >> 8, i & 255);
        if (i % 2 == 0)
            n = snprintf(text, sizeof text, "host-%05d", i);
        int &c = slots[NxAtom::Hash(text, static_cast<size_t>(n)) & 0xffff];
        most = std::max(most, ++c);
    }
    // Random slots would put at most about 9 texts in one.
    EXPECT_LE(most, 16);
}

} // namespace
