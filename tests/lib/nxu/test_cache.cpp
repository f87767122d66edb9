/*
 * Checks a cache's eviction, replacement, expiry, removal and iteration with keys and values that
 * are counted as they are made and freed. NewKey and NewValue raise the live counts, and the cache
 * lowers them through FreeKey and FreeValue, which it is given when built. TearDown expects both
 * counts at zero, so a test must delete its cache before it ends. Caches built by Make read the
 * time from fake_now, so their entries age only when a test moves it.
 */
#include "nxu/Cache.h"
#include "nxu/error.h"
#include "nxu/hash_str.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

namespace {

long long fake_now = 1000;
long long FakeClock() { return fake_now; }

int live_keys = 0, live_values = 0;
// The text comes from strdup and must go back through free, as FreeKey does; values are made with
// new and need FreeValue's delete.
char *NewKey(const char *text)
{
    live_keys++;
    return strdup(text);
}
void FreeKey(void *p)
{
    live_keys--;
    free(p);
}
uintptr_t NewValue(int n)
{
    live_values++;
    return reinterpret_cast<uintptr_t>(new int(n));
}
void FreeValue(void *p)
{
    live_values--;
    delete static_cast<int *>(p);
}
// Maps the 0 of a failed lookup to -1, so a missing entry shows as a failed comparison instead of
// a null dereference.
int ValueOf(uintptr_t v)
{
    return v ? *reinterpret_cast<int *>(v) : -1;
}
// Casts the pointer without copying. A literal or a temporary is enough for a lookup, since keys
// are compared by their text, but a key to insert must come from NewKey because the cache frees
// it.
uintptr_t K(const char *text)
{
    return reinterpret_cast<uintptr_t>(text);
}

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Starts the counts afresh so that a failed test does not spoil the next one.
        live_keys = live_values = 0;
        fake_now = 1000;
    }
    void TearDown() override
    {
        // Whatever the cache held was freed exactly once.
        EXPECT_EQ(live_keys, 0);
        EXPECT_EQ(live_values, 0);
    }
    Cache *Make(int capacity, int lifetime = 0)
    {
        auto *c = new Cache(capacity, hash_str, hash_strcmp, FreeKey, FreeValue, lifetime);
        c->SetClock(FakeClock);
        return c;
    }
};

TEST_F(CacheTest, ThirdKeyEvictsTheLeastRecentlyUsed)
{
    Cache *c = Make(2);
    EXPECT_EQ(c->Insert(K(NewKey("a")), NewValue(1)), 0);
    EXPECT_EQ(c->Insert(K(NewKey("b")), NewValue(2)), 0);
    EXPECT_EQ(ValueOf(c->Lookup(K("a"))), 1);  // a becomes the most recent
    EXPECT_EQ(c->Insert(K(NewKey("c")), NewValue(3)), 0);
    EXPECT_EQ(c->Count(), 2);
    EXPECT_EQ(c->Lookup(K("b")), 0u);
    EXPECT_EQ(ValueOf(c->Lookup(K("a"))), 1);
    EXPECT_EQ(ValueOf(c->Lookup(K("c"))), 3);
    EXPECT_EQ(live_keys, 2);
    EXPECT_EQ(live_values, 2);
    // Now a is older than c.
    c->Lookup(K("c"));
    // The lookups left c more recent than a, so a is the one that d pushes out.
    c->Insert(K(NewKey("d")), NewValue(4));
    EXPECT_EQ(c->Lookup(K("a")), 0u);
    cache_delete(c);
}

TEST_F(CacheTest, LongRunOfInsertsKeepsOnlyTheNewest)
{
    Cache *c = Make(3);
    for (int i = 0; i < 100; ++i)
        c->Insert(K(NewKey(std::to_string(i).c_str())), NewValue(i));
    EXPECT_EQ(c->Count(), 3);
    for (int i = 97; i < 100; ++i)
        EXPECT_EQ(ValueOf(c->Lookup(K(std::to_string(i).c_str()))), i);
    EXPECT_EQ(c->Lookup(K("96")), 0u);
    // The other 97 keys must have been freed as they were evicted.
    EXPECT_EQ(live_keys, 3);
    delete c;
}

TEST_F(CacheTest, ReinsertReplacesValueAndFreesOnlyObjectsNoLongerUsed)
{
    Cache *c = Make(4);
    char *key = NewKey("k");
    uintptr_t v1 = NewValue(1);
    c->Insert(K(key), v1);
    // The same key object again: it must survive; the old value goes.
    c->Insert(K(key), NewValue(2));
    EXPECT_EQ(live_keys, 1);
    EXPECT_EQ(live_values, 1);
    EXPECT_STREQ(key, "k");
    EXPECT_EQ(ValueOf(c->Lookup(K("k"))), 2);
    // The same value again: nothing is freed.
    uintptr_t v2 = c->Lookup(K("k"));
    // Here the old and the new value are one object, so freeing the old one would destroy what was
    // just stored.
    c->Insert(K(key), v2);
    EXPECT_EQ(live_values, 1);
    EXPECT_EQ(ValueOf(c->Lookup(K("k"))), 2);
    // A fresh key object with an equal text: the old one is freed, the new one kept.
    char *fresh = NewKey("k");
    c->Insert(K(fresh), NewValue(3));
    EXPECT_EQ(live_keys, 1);
    EXPECT_EQ(c->Count(), 1);
    // Compares pointers, not texts: the stored key must be the fresh object. The 0 that follows
    // marks the end of the iteration.
    EXPECT_EQ(c->NextKey(), K(fresh));
    EXPECT_EQ(c->NextKey(), 0u);
    EXPECT_EQ(ValueOf(c->Lookup(K("k"))), 3);
    delete c;
}

TEST_F(CacheTest, ExpiredEntryIsRemovedOnLookup)
{
    Cache *c = Make(4, 60);
    // The lifetime of 10 overrides the cache's default of 60. Stored at 1000, the entry is still
    // found at 1010 with 0 left and is gone at 1011.
    c->Insert(K(NewKey("short")), NewValue(1), 10);
    c->Insert(K(NewKey("default")), NewValue(2));
    int remaining = 0;
    EXPECT_EQ(ValueOf(c->Lookup(K("short"), &remaining)), 1);
    EXPECT_EQ(remaining, 10);
    fake_now += 10;
    EXPECT_EQ(ValueOf(c->Lookup(K("short"), &remaining)), 1);  // not before now yet
    EXPECT_EQ(remaining, 0);
    fake_now += 1;
    EXPECT_EQ(c->Lookup(K("short")), 0u);
    EXPECT_EQ(c->Count(), 1);
    EXPECT_EQ(live_keys, 1);
    EXPECT_EQ(ValueOf(c->Lookup(K("default"), &remaining)), 2);
    // Stored at 1000 for 60, with the time now 1011: 1060 - 1011 = 49.
    EXPECT_EQ(remaining, 49);
    // Re-inserting restarts the lifetime.
    c->Insert(K(NewKey("default")), NewValue(3));
    // Time is now 1070. The first lifetime ended at 1060, but the one restarted at 1011 runs to
    // 1071.
    fake_now += 59;
    EXPECT_EQ(ValueOf(c->Lookup(K("default"))), 3);
    delete c;
}

TEST_F(CacheTest, WithoutLifetimeRemainingIsMinusOne)
{
    Cache *c = Make(2);
    c->Insert(K(NewKey("k")), NewValue(1));
    int remaining = 0;
    fake_now += 1000000;
    EXPECT_EQ(ValueOf(c->Lookup(K("k"), &remaining)), 1);
    EXPECT_EQ(remaining, -1);
    delete c;
}

TEST_F(CacheTest, RemoveIterateAndReuseFreedSlots)
{
    Cache *c = cache_new(3, hash_str, hash_strcmp, FreeKey, FreeValue);
    cache_insert(c, K(NewKey("a")), NewValue(1));
    cache_insert(c, K(NewKey("b")), NewValue(2));
    cache_insert(c, K(NewKey("c")), NewValue(3));
    EXPECT_EQ(cache_remove(c, K("b")), 0);
    EXPECT_EQ(cache_remove(c, K("b")), -1);
    EXPECT_EQ(live_keys, 2);
    std::set<std::string> keys;
    while (uintptr_t k = cache_next_key(c))
        keys.insert(reinterpret_cast<const char *>(k));
    EXPECT_EQ(keys, (std::set<std::string>{"a", "c"}));
    // The freed slot is used before anything is evicted.
    cache_insert(c, K(NewKey("d")), NewValue(4));
    EXPECT_EQ(ValueOf(cache_lookup(c, K("a"))), 1);
    EXPECT_EQ(ValueOf(cache_lookup(c, K("c"))), 3);
    EXPECT_EQ(ValueOf(cache_lookup(c, K("d"))), 4);
    // Ending an iteration early frees its cursor (checked by the leak checker).
    EXPECT_NE(cache_next_key(c), 0u);
    cache_end_iteration(c);
    cache_delete(c);
}

TEST_F(CacheTest, ZeroCapacityStoresNothing)
{
    Cache *c = Make(0);
    char *key = NewKey("k");
    uintptr_t v = NewValue(1);
    EXPECT_EQ(c->Insert(K(key), v), -1);
    EXPECT_EQ(c->Lookup(K("k")), 0u);
    // The insert was refused, so the key and the value still belong to the caller, who frees them.
    FreeKey(key);
    FreeValue(reinterpret_cast<void *>(v));
    delete c;
}

} // namespace
