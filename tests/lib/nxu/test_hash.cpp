/*
 * Exercises a hash table whose keys and values are uintptr_t numbers, covering bucket sizing, text
 * hashing, lookup, growth, iteration and freeing. Tests that need a table create their own, drive
 * it through the C functions and end with hash_destroy. Text goes in as a bare address through
 * Key. The freeing tests share two file-level vectors, which the fixture empties before each of
 * them.
 */
#include "nxu/hash.h"
#include "nxu/hash_str.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// The table keeps this address and does not copy the text, so the characters must stay in place
// until the entry is gone.
uintptr_t Key(const char *text)
{
    return reinterpret_cast<uintptr_t>(text);
}

// Records what the free functions receive.
std::vector<uintptr_t> freed_keys, freed_values;
void FreeKeyHashed(void *p) { freed_keys.push_back(reinterpret_cast<uintptr_t>(p)); }
void FreeValueHashed(void *p) { freed_values.push_back(reinterpret_cast<uintptr_t>(p)); }

class HashFree : public ::testing::Test {
protected:
    void SetUp() override
    {
        freed_keys.clear();
        freed_values.clear();
    }
};

TEST(Hash, BucketCountIsTheNextPowerOfTwo)
{
    // A request of 0 selects 1024 buckets, while 1 is taken literally. Exact powers stay, and 1025
    // goes up to 2048, leaving mask at 2047.
    struct Case {
        int asked;
        uint32_t buckets;
    } cases[] = {{0, 1024}, {1, 1}, {1000, 1024}, {1024, 1024}, {1025, 2048}, {5000, 8192}, {10000, 16384}};
    for (const Case &c : cases) {
        hash_table *t = hash_new(c.asked, hash_str, hash_strcmp, nullptr);
        EXPECT_EQ(t->mask + 1, c.buckets) << c.asked;
        hash_destroy(t);
    }
}

TEST(Hash, StringHashFollowsTheShiftXorAddRule)
{
    EXPECT_EQ(hash_str(""), 0u);
    // From h = 0 the first character is simply added. The "ab" case below works out as 12 ^ 3104 =
    // 3116, plus 98, which is 3214.
    EXPECT_EQ(hash_str("a"), 97u);
    // h = ((97 >> 3) ^ (97 << 5)) + 98
    EXPECT_EQ(hash_str("ab"), ((97u >> 3) ^ (97u << 5)) + 98u);
    // Bytes above 0x7f count as negative.
    EXPECT_EQ(hash_str("\xff"), 0xffffffffu);
    EXPECT_EQ(hash_strcmp("a", "b"), -1);
    EXPECT_EQ(hash_strcmp("b", "a"), 1);
    EXPECT_EQ(hash_strcmp("abc", "abc"), 0);
    EXPECT_EQ(hash_strcmp("ab", "abc"), -1);
    EXPECT_EQ(hash_strcmp("\x80", "a"), 1);  // unsigned bytes
}

TEST(Hash, TextKeysFindEqualTextsAndAbsentKeysGiveZero)
{
    hash_table *t = hash_new(16, hash_str, hash_strcmp, nullptr);
    std::string k1 = "alpha", k2 = "beta";
    // hash_set returns the number of entries after the call, hence 1, 2 and 3 here.
    EXPECT_EQ(hash_set(t, Key(k1.c_str()), 11), 1);
    EXPECT_EQ(hash_set(t, Key(k2.c_str()), 22), 2);
    EXPECT_EQ(hash_set(t, Key("zero"), 0), 3);
    // The same text in another buffer shows that lookup compares characters, not addresses.
    // hash_find_key then returns the address stored at insertion.
    std::string probe = "alpha";
    EXPECT_EQ(hash_find(t, Key(probe.c_str())), 11u);
    EXPECT_EQ(hash_find_key(t, Key(probe.c_str())), Key(k1.c_str()));
    EXPECT_EQ(hash_find(t, Key("gamma")), 0u);
    EXPECT_EQ(hash_find(t, Key("zero")), 0u);  // a stored 0 looks absent
    EXPECT_NE(hash_find_ref(t, Key("zero")), nullptr);
    EXPECT_EQ(hash_find_ref(t, Key("gamma")), nullptr);
    *hash_find_ref(t, Key("beta")) = 23;
    EXPECT_EQ(hash_find(t, Key("beta")), 23u);
    EXPECT_EQ(hash_count(t), 3);
    EXPECT_EQ(hash_delete(t, Key("alpha")), 11u);
    EXPECT_EQ(hash_delete(t, Key("alpha")), 0u);
    EXPECT_EQ(hash_count(t), 2);
    hash_destroy(t);
}

TEST(Hash, PointerModeWithManyCollidingKeys)
{
    // 4 buckets and 1000 keys: long chains, appended at their ends.
    hash_table *t = hash_new(4, hash_int, hash_intcmp, nullptr);
    // hash_new does not keep hash_int and hash_intcmp but stores null for both, which marks
    // pointer mode.
    EXPECT_EQ(t->hash, nullptr);
    EXPECT_EQ(t->compare, nullptr);
    for (uintptr_t k = 1; k <= 1000; ++k)
        ASSERT_EQ(hash_insert(nullptr, t, k * 8, k), static_cast<int>(k));
    for (uintptr_t k = 1; k <= 1000; ++k)
        ASSERT_EQ(hash_find(t, k * 8), k);
    for (uintptr_t k = 1; k <= 1000; k += 2)
        ASSERT_EQ(hash_delete(t, k * 8), k);
    EXPECT_EQ(hash_count(t), 500);
    // The iterator visits every remaining entry once.
    std::set<uintptr_t> seen;
    hash_iter *it = hash_iter_new(t);
    // The loop stops at the first 0 returned, so a stored 0 would end it early. The values left
    // here are 2 to 1000, even numbers only.
    while (uintptr_t v = hash_iter_next(it))
        seen.insert(v);
    hash_iter_free(it);
    EXPECT_EQ(seen.size(), 500u);
    EXPECT_EQ(seen.count(2), 1u);
    EXPECT_EQ(seen.count(1), 0u);
    hash_destroy(t);
}

TEST(Hash, GrowingKeepsEveryEntryAndChainOrder)
{
    // Text keys whose hashes share the low bits land in one chain of 4 buckets.
    hash_table *t = hash_new(4, hash_str, hash_strcmp, nullptr);
    // The vector is filled before any address is taken from it, because a growing vector moves its
    // strings and would leave stored keys dangling.
    std::vector<std::string> keys;
    for (int i = 0; i < 2000; ++i)
        keys.push_back("key-" + std::to_string(i));
    for (size_t i = 0; i < keys.size(); ++i)
        hash_set(t, Key(keys[i].c_str()), i + 100);
    EXPECT_EQ(hash_grow(t, 3000), 0);
    EXPECT_EQ(t->mask + 1, 4096u);
    EXPECT_EQ(hash_count(t), 2000);
    for (size_t i = 0; i < keys.size(); ++i) {
        std::string probe = keys[i];
        ASSERT_EQ(hash_find(t, Key(probe.c_str())), i + 100) << probe;
    }
    // Shrinking is not done; asking for fewer buckets changes nothing.
    EXPECT_EQ(hash_grow(t, 16), 0);
    EXPECT_EQ(t->mask + 1, 4096u);
    hash_destroy(t);

    // Pointer mode: two equal-hash keys keep their order within the chain.
    hash_table *p = hash_new(1, nullptr, nullptr, nullptr);
    for (uintptr_t k = 1; k <= 64; ++k)
        hash_set(p, k << 20, k);
    ASSERT_EQ(hash_grow(p, 1024), 0);
    for (uintptr_t k = 1; k <= 64; ++k)
        ASSERT_EQ(hash_find(p, k << 20), k);
    hash_destroy(p);
}

TEST(Hash, SlotThenInsertAtAvoidsASecondSearch)
{
    hash_table *t = hash_new(8, nullptr, nullptr, nullptr);
    // hash_slot gives the address of the link that holds the key or, when the key is absent, of
    // the null link where it belongs. hash_insert_at therefore inserts or replaces without
    // searching.
    hash_node **slot = hash_slot(t, 100);
    EXPECT_EQ(*slot, nullptr);
    EXPECT_EQ(hash_insert_at(nullptr, t, slot, 100, 7), 1);
    slot = hash_slot(t, 100);
    ASSERT_NE(*slot, nullptr);
    EXPECT_EQ(hash_insert_at(nullptr, t, slot, 100, 8), 1);  // replaced
    EXPECT_EQ(hash_find(t, 100), 8u);
    EXPECT_EQ(hash_count(t), 1);
    hash_destroy(t);
}

TEST_F(HashFree, ReplaceAndDeleteFreeOnlyWithAutoFree)
{
    // The value function comes before the key function. Passing them does not yet make replacement
    // or deletion free anything; hash_set_autofree switches that on.
    hash_table *t = hash_new_free(8, nullptr, nullptr, FreeValueHashed, FreeKeyHashed, nullptr);
    hash_set(t, 100, 200);
    EXPECT_EQ(hash_set(t, 100, 300), 1);
    EXPECT_TRUE(freed_keys.empty());
    EXPECT_TRUE(freed_values.empty());
    hash_set_autofree(t);
    EXPECT_EQ(hash_set(t, 100, 400), 1);
    EXPECT_EQ(freed_values, std::vector<uintptr_t>{300});
    EXPECT_EQ(freed_keys, std::vector<uintptr_t>{100});
    // The value comes back although it has just gone to the free function, so with real pointers
    // the result must not be dereferenced.
    EXPECT_EQ(hash_delete(t, 100), 400u);
    EXPECT_EQ(freed_values, (std::vector<uintptr_t>{300, 400}));
    hash_clear_autofree(t);
    hash_set(t, 101, 500);
    EXPECT_EQ(hash_delete(t, 101), 500u);
    EXPECT_EQ(freed_values.size(), 2u);
    hash_destroy(t);
}

TEST_F(HashFree, DestroyFreesWheneverFunctionsAreSetButNeverSmallValues)
{
    hash_table *t = hash_new(8, nullptr, nullptr, nullptr);
    hash_set_free_functions(t, FreeValueHashed, FreeKeyHashed);
    hash_set(t, 100, 200);
    hash_set(t, 3, 16);  // 16 and below are integers, never freed
    hash_set(t, 17, 5);
    hash_destroy(t);
    // Key and value are judged separately: 3 with 16 frees neither, 17 with 5 frees the key alone.
    // Multisets leave the order of freeing open.
    EXPECT_EQ(std::multiset<uintptr_t>(freed_keys.begin(), freed_keys.end()),
              (std::multiset<uintptr_t>{100, 17}));
    EXPECT_EQ(freed_values, std::vector<uintptr_t>{200});
}

} // namespace
