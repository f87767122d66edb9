/*
 * Tests the small-block allocator, the environment that owns its pools, and the growing pointer
 * array ExtArray. The fixture gives a test a private environment, so block counts start at zero
 * and show exactly when blocks are made and given back. Slots come from nxmalloc_env and go back
 * through nxfree or nxfree_env, while the thread test shares the default environment through
 * nxmalloc.
 */
#include "nxu/ExtArray.h"
#include "nxu/nxd_env.h"
#include "nxu/nxmalloc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>

#include <cstdint>
#include <set>
#include <thread>
#include <vector>

namespace {

// Each test gets its own environment so that the default one's traffic
// (atoms, hash nodes) cannot disturb the block counts.
class Pool : public ::testing::Test {
protected:
    void SetUp() override { env_ = nxd_env_init(); ASSERT_NE(env_, nullptr); }
    // A fresh environment has a use count of 1, and nxd_env_destroy leaves such an environment
    // alone, so the teardown calls the routine that does not wait for the count.
    void TearDown() override { do_nxd_env_destroy(env_); }
    nxd_env *env_ = nullptr;
};

TEST_F(Pool, FreshEnvironmentHasClosedDescriptorsAndOneUser)
{
    EXPECT_EQ(env_->sockpair[0], -1);
    EXPECT_EQ(env_->sockpair[1], -1);
    EXPECT_EQ(env_->fd, -1);
    EXPECT_EQ(env_->alloced, 1);
    EXPECT_EQ(env_->use_count, 1);
    EXPECT_EQ(nxd_env_get(env_), env_);
    // Null selects the default environment, which must be the same object on both calls and
    // separate from the private one.
    nxd_env *def = nxd_env_get(nullptr);
    ASSERT_NE(def, nullptr);
    EXPECT_NE(def, env_);
    EXPECT_EQ(nxd_env_get(nullptr), def);
}

// The callback receives just the table pointer, so the count of its calls has to live outside the
// test.
int crypto_frees = 0;
void FreeCrypto(void *table)
{
    crypto_frees++;
    free(table);
}

TEST(Environment, DestroyRunsOnlyWithoutUsersAndReleasesWhatItHolds)
{
    nxd_env *env = nxd_env_init();
    ASSERT_NE(env, nullptr);
    env->crypto = malloc(64);
    env->crypto_free = FreeCrypto;
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    env->sockpair[0] = fds[0];
    env->sockpair[1] = fds[1];
    crypto_frees = 0;
    // Still in use: nothing is freed (the sanitizer build would see a use after free below).
    nxd_env_destroy(env);
    EXPECT_EQ(env->use_count, 1);
    EXPECT_EQ(crypto_frees, 0);
    // Dropping the count to zero is what lets the next call really destroy the environment. After
    // it env is dangling, so the checks below use the saved fds and the counter.
    env->use_count = 0;
    nxd_env_destroy(env);
    EXPECT_EQ(crypto_frees, 1);
    // F_GETFD fails on a closed descriptor, which proves that the environment closed both ends of
    // the pair.
    EXPECT_EQ(fcntl(fds[0], F_GETFD), -1);
    EXPECT_EQ(fcntl(fds[1], F_GETFD), -1);
    do_nxd_env_destroy(nullptr);
}

TEST_F(Pool, SlotsAreDistinctAlignedAndComeFromTheHighEndFirst)
{
    std::vector<char *> slots;
    for (int i = 0; i < 50; ++i) {
        auto *p = static_cast<char *>(nxmalloc_env(env_, 24));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % alignof(void *), 0u);
        // Slots never sit in word 0 of their 256-byte page.
        EXPECT_NE(reinterpret_cast<uintptr_t>(p) % 256, 0u);
        slots.push_back(p);
    }
    EXPECT_GT(slots[0], slots[1]);  // handed out from the highest address down
    std::set<char *> unique(slots.begin(), slots.end());
    EXPECT_EQ(unique.size(), slots.size());
    for (char *p : slots)
        for (int b = 0; b < 24; ++b)
            p[b] = static_cast<char>(b);
    // Starts at least 24 bytes apart mean that no two slots overlap, whichever page or block they
    // came from.
    for (size_t i = 0; i < slots.size(); ++i)
        for (size_t j = i + 1; j < slots.size(); ++j)
            EXPECT_GE(std::abs(slots[i] - slots[j]), 24);
    for (char *p : slots)
        nxfree_env(env_, p);
}

TEST_F(Pool, FreeingTheLastLiveSlotReturnsTheBlock)
{
    void *a = nxmalloc_env(env_, 16);
    void *b = nxmalloc_env(env_, 16);
    EXPECT_EQ(nxmalloc_block_count_env(env_, 16), 1);
    // 13..16 bytes share the class; 12 is another one.
    EXPECT_EQ(nxmalloc_block_count_env(env_, 12), 0);
    // No environment is passed, yet the count of env_ changes below: nxfree finds the owner from
    // the slot itself.
    nxfree(a);
    EXPECT_EQ(nxmalloc_block_count_env(env_, 16), 1);
    nxfree(b);
    EXPECT_EQ(nxmalloc_block_count_env(env_, 16), 0);
    // A request for 13 bytes lands in the same class as 16, so the block shows up in the count for
    // 16.
    void *c = nxmalloc_env(env_, 13);
    EXPECT_EQ(nxmalloc_block_count_env(env_, 16), 1);
    nxfree_env(env_, c);
    EXPECT_EQ(nxmalloc_block_count_env(env_, 16), 0);
}

TEST_F(Pool, FullBlocksReturnToTheClassListWhenASlotIsFreed)
{
    // Fill more than one block of the largest class, then free everything.
    std::vector<void *> slots;
    for (int i = 0; i < 200; ++i)
        slots.push_back(nxmalloc_env(env_, 96));
    int blocks = nxmalloc_block_count_env(env_, 96);
    EXPECT_GE(blocks, 2);
    // Classes are 4 bytes wide, so 96 bytes belong to index 96 / 4 = 24. With two or more blocks
    // in use, at least one must have been filled.
    EXPECT_GE(env_->pool[24].nfull, 1);
    // The first slot lies in the first block, which was full before a second one was made. Freeing
    // it must bring that block back into use, or the next request could not reuse the room.
    nxfree(slots[0]);
    slots.erase(slots.begin());
    // A freed slot in a full block is handed out again before a new block is made.
    void *again = nxmalloc_env(env_, 96);
    slots.push_back(again);
    EXPECT_EQ(nxmalloc_block_count_env(env_, 96), blocks);
    for (void *p : slots)
        nxfree(p);
    EXPECT_EQ(nxmalloc_block_count_env(env_, 96), 0);
    EXPECT_EQ(env_->pool[24].nfull, 0);
}

TEST_F(Pool, OversizedRequestsAreRefusedAndNullIsIgnored)
{
    // 96 bytes is the largest class, so 97 gets null and not a block from elsewhere. A request for
    // 0 bytes still yields a slot that must be freed.
    EXPECT_EQ(nxmalloc_env(env_, 97), nullptr);
    nxfree(nullptr);
    void *p = nxmalloc_env(env_, 0);
    ASSERT_NE(p, nullptr);
    nxfree(p);
}

TEST(PoolThreads, ConcurrentAllocationAndReleaseStayConsistent)
{
    // Three threads run this on the shared default pool, 200 rounds of 50 slots apiece. A slot
    // stores its own address, so a write from a neighbouring slot or from the pool's bookkeeping
    // shows up before the slots are freed.
    auto work = [] {
        std::vector<void *> mine;
        for (int round = 0; round < 200; ++round) {
            for (int i = 0; i < 50; ++i) {
                auto *p = static_cast<uintptr_t *>(nxmalloc(32));
                *p = reinterpret_cast<uintptr_t>(p);
                mine.push_back(p);
            }
            for (void *p : mine)
                ASSERT_EQ(*static_cast<uintptr_t *>(p), reinterpret_cast<uintptr_t>(p));
            for (void *p : mine)
                nxfree(p);
            mine.clear();
        }
    };
    std::thread t1(work), t2(work), t3(work);
    t1.join();
    t2.join();
    t3.join();
}

TEST(ExtArrayTest, GrowsPastCapacityKeepingElementsAndZeroingTheRest)
{
    ExtArray a(2);
    int x = 0, y = 0;
    *a.At(0) = &x;
    *a.At(1) = &y;
    // Index 5 is past the capacity of 2, so the array grows to 10. The two old pointers must
    // survive and the new entries 2 to 9 must read as null.
    void **slot = a.At(5);
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(a.Capacity(), 10);
    EXPECT_EQ(*a.At(0), &x);
    EXPECT_EQ(*a.At(1), &y);
    for (int i = 2; i < 10; ++i)
        EXPECT_EQ(*a.At(i), nullptr);
    EXPECT_EQ(a.At(-1), nullptr);

    // Growing from nothing, and index 0 of an empty array.
    ExtArray empty(0);
    ASSERT_NE(empty.At(0), nullptr);
    EXPECT_GE(empty.Capacity(), 1);

    ExtArray *w = extarray_new(1);
    EXPECT_EQ(extarray_set(w, 300, &x), 0);
    EXPECT_EQ(extarray_get(w, 300), &x);
    EXPECT_EQ(extarray_get(w, 299), nullptr);
    // Reading past the end gives null, the same answer as an entry that was never set, such as
    // 299.
    EXPECT_EQ(extarray_get(w, 100000), nullptr);
    extarray_delete(w);
}

} // namespace
