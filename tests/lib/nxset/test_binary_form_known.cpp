// The bytes of the binary form for generated object databases, as this
// encoder has always written them: the encoder may get faster, but the same
// set must keep going out as the same bytes, and those bytes must keep
// reading back as the same set.
#include "bench/objects_db.h"
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

uint64_t Fnv1a(const unsigned char *p, size_t n)
{
    uint64_t h = 0xcbf29ce484222325ULL;
    for (size_t i = 0; i < n; ++i) {
        h ^= p[i];
        h *= 0x100000001b3ULL;
    }
    return h;
}

std::vector<unsigned char> EncodeKnown(NxSet *set)
{
    size_t n = 0;
    unsigned char *p = EncodeNxSet(set, &n, 0, nullptr);
    std::vector<unsigned char> out;
    if (p)
        out.assign(p, p + n);
    free(p);
    return out;
}

std::string TextKnown(NxSet *set)
{
    const char *t = nxset_to_string(nullptr, 0, set);
    return t ? t : "";
}

TEST(BinaryFormKnownAnswers, GeneratedDatabasesEncodeToTheirKnownBytesAndBack)
{
    struct Case {
        uint64_t seed;
        int objects;
        size_t size;
        uint64_t digest;
    } cases[] = {
        {1, 300, 36661, 0x80b7a5b51fd8a5eeULL},
        {2, 300, 37151, 0x4d2e98ff8ce4e728ULL},
        {1, 2000, 224759, 0xd4cf3a938d0d5dc3ULL},
        {2, 2000, 222659, 0x553266c17d0fc1b6ULL},
        {1, 20000, 2224437, 0x4087a46a8df363c5ULL},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("seed " + std::to_string(c.seed) + ", " + std::to_string(c.objects) + " objects");
        NxSet *db = bench::objects_db_build(c.seed, c.objects);
        std::vector<unsigned char> payload = EncodeKnown(db);
        ASSERT_EQ(payload.size(), c.size);
        EXPECT_EQ(Fnv1a(payload.data(), payload.size()), c.digest);

        NxSet *back = DecodeNxSet(payload.data(), payload.size(), nullptr);
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->RefCount(), 0);
        EXPECT_EQ(TextKnown(back), TextKnown(db));
        // What was read goes out as the very same bytes again.
        EXPECT_EQ(EncodeKnown(back), payload);
        nxset_release(back);
        // Built wholly in an arena, or wholly the ordinary way, it is the same.
        for (unsigned after : {0u, ~0u}) {
            unsigned old = nxset_io_arena_after(after);
            NxSet *again = DecodeNxSet(payload.data(), payload.size(), nullptr);
            nxset_io_arena_after(old);
            ASSERT_NE(again, nullptr) << after;
            EXPECT_EQ(TextKnown(again), TextKnown(db)) << after;
            EXPECT_EQ(EncodeKnown(again), payload) << after;
            nxset_release(again);
        }
        nxset_release(db);
    }
}

} // namespace
