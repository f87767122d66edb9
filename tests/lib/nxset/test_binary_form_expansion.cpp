#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// Sets c0..c<depth>, each but the first naming the one before twice: a DAG of
// depth+1 sets that expands to 2^(depth+1)-1 sets when walked in full.
NxSet *Doubling(int depth, const char *prefix = "c")
{
    NxSet *s = new NxSet(NxAtom((std::string(prefix) + "0").c_str()));
    for (int i = 1; i <= depth; ++i) {
        NxSet *next = new NxSet(NxAtom((prefix + std::to_string(i)).c_str()));
        next->Add("l", s);
        next->Add("r", s);
        s = next;
    }
    return s;
}

Bytes EncodeExpanded(NxSet *set, NxSet *defs = nullptr)
{
    size_t n = 0;
    unsigned char *p = EncodeNxSet(set, &n, 0, defs);
    Bytes b;
    if (p)
        b.assign(p, p + n);
    free(p);
    return b;
}

TEST(BinaryFormExpansion, ModerateSharingDecodesAndStaysShared)
{
    // 2^21 sets when walked: within the bound, and arrives as the same DAG.
    NxSet *s = Doubling(20);
    Bytes payload = EncodeExpanded(s);
    ASSERT_FALSE(payload.empty());
    NxSet *back = DecodeNxSet(payload.data(), payload.size(), nullptr);
    ASSERT_NE(back, nullptr);
    EXPECT_STREQ(back->Name().Text(), "c20");
    EXPECT_EQ(back->Find("l"), back->Find("r"));
    EXPECT_STREQ(back->Find("l")->Name().Text(), "c19");
    nxset_release(back);
    nxset_release(s);
}

TEST(BinaryFormExpansion, SharingThatExpandsBeyondTheBoundIsRefused)
{
    // A few hundred bytes that would expand to 2^61 sets.
    NxSet *s = Doubling(60);
    Bytes payload = EncodeExpanded(s);
    ASSERT_FALSE(payload.empty());
    EXPECT_LT(payload.size(), 1000u);
    EXPECT_EQ(DecodeNxSet(payload.data(), payload.size(), nullptr), nullptr);
    // Just over the bound: 2^25-1 sets.
    NxSet *t = Doubling(24);
    payload = EncodeExpanded(t);
    EXPECT_EQ(DecodeNxSet(payload.data(), payload.size(), nullptr), nullptr);
    nxset_release(s);
    nxset_release(t);
}

TEST(BinaryFormExpansion, DefinitionsCountWithTheirOwnExpansion)
{
    // defs: {objects: (big, bomb)}; big expands to 2^23-1 sets, bomb to 2^51-1.
    NxSet *big = Doubling(22, "b");
    NxSet *bomb = Doubling(50, "x");
    NxSet *defs = new NxSet(NxAtom("defs"));
    NxSet *list = new NxSet(NxAtom("objects"));
    list->Add(NxAtom(""), big);
    list->Add(NxAtom(""), bomb);
    defs->Add("objects", list);
    int bigRefs = big->RefCount(), bombRefs = bomb->RefCount();

    struct Case {
        std::vector<NxSet *> refs;
        bool accepted;
    };
    const Case cases[] = {
        {{big}, true},
        {{big, big}, true},            // 2^24-1 sets in all
        {{big, big, big}, false},      // each reference counts in full
        {{bomb}, false},
    };
    for (const Case &c : cases) {
        NxSet *msg = new NxSet(NxAtom("msg"));
        for (size_t i = 0; i < c.refs.size(); ++i)
            msg->Add(NxAtom(("k" + std::to_string(i)).c_str()), c.refs[i]);
        Bytes payload = EncodeExpanded(msg, defs);
        ASSERT_FALSE(payload.empty());
        EXPECT_LT(payload.size(), 100u);  // sent by name
        NxSet *back = DecodeNxSet(payload.data(), payload.size(), defs);
        EXPECT_EQ(back != nullptr, c.accepted) << c.refs.size() << " references";
        if (back) {
            EXPECT_EQ(back->Find("k0"), c.refs[0]);
            nxset_release(back);
        }
        nxset_release(msg);
        // A refused message gives back every reference it took.
        EXPECT_EQ(big->RefCount(), bigRefs);
        EXPECT_EQ(bomb->RefCount(), bombRefs);
    }
    nxset_release(defs);
}

} // namespace
