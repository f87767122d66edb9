/*
 * Exercises a timer queue that orders entries by due time and finds them by key. The fixture gives
 * each test a fresh heap whose callbacks hash and compare by key alone, and its release callback
 * records the tag before freeing, so a test can tell entries the heap dropped from those it handed
 * back. The heap owns an item from insertion until a pop returns it; drain() pops and frees what
 * is left. The records are globals shared with the callbacks, so they must be reset before a test
 * reads them.
 */
#include "nxu/theap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <vector>

namespace {

// Test data: entries with the same key stand for the same timer.
struct Item {
    int key;
    // Tells entries with equal keys apart; hashing and comparing ignore it, so a replacement shows
    // by its tag.
    int tag;
};

int released = 0;
std::vector<int> released_tags;

uint32_t item_hash(uintptr_t p, void *)
{
    // The product is unsigned and wraps modulo 2^32 instead of overflowing; equal keys hash alike,
    // as item_compare needs.
    return static_cast<uint32_t>(reinterpret_cast<const Item *>(p)->key) * 2654435761u;
}

int item_compare(uintptr_t a, uintptr_t b, void *)
{
    // Zero means equal, and 1 says only that the keys differ: this gives no ordering, which comes
    // from the due times.
    return reinterpret_cast<const Item *>(a)->key != reinterpret_cast<const Item *>(b)->key;
}

void item_release(void *p)
{
    ++released;
    // The tag must be read before the delete below.
    released_tags.push_back(static_cast<Item *>(p)->tag);
    delete static_cast<Item *>(p);
}

class TimerHeap : public ::testing::Test {
protected:
    void SetUp() override
    {
        released = 0;
        released_tags.clear();
        heap = heap_create(nullptr, item_hash, item_compare, item_release);
        ASSERT_NE(heap, nullptr);
    }
    // Entries a test leaves behind are freed here through item_release.
    void TearDown() override { heap_destroy(heap); }

    // The returned pointer is borrowed: it dangles once the heap releases the item, for instance
    // when the same key is added again.
    Item *add(int key, double due, int tag = 0)
    {
        Item *it = new Item{key, tag};
        EXPECT_EQ(heap_insert(nullptr, heap, due, it), 0);
        return it;
    }

    // Pops everything, returning the tags in pop order and freeing the items.
    std::vector<int> drain()
    {
        std::vector<int> tags;
        // Lower than any due time used here, so the first pop passes the order check.
        double last = -1e300;
        double due;
        while (Item *it = static_cast<Item *>(heap_pop(heap, &due))) {
            EXPECT_GE(due, last);
            last = due;
            tags.push_back(it->tag);
            delete it;
        }
        return tags;
    }

    timer_heap *heap = nullptr;
};

TEST_F(TimerHeap, PopsByDueTimeAndTiesInInsertionOrder)
{
    // Due 1 is held by tags 1, 3 and 6, then 2 by tag 5, 3 by tag 2, and 5 by tags 0, 4 and 7,
    // which gives the drain order expected below.
    const double dues[] = {5, 1, 3, 1, 5, 2, 1, 5};
    for (int i = 0; i < 8; ++i)
        add(i, dues[i], i);
    EXPECT_EQ(heap_count(heap), 8);
    double due = 0;
    Item *first = static_cast<Item *>(heap_peek(heap, &due));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->tag, 1);
    EXPECT_EQ(due, 1);
    EXPECT_EQ(drain(), (std::vector<int>{1, 3, 6, 5, 2, 0, 4, 7}));
    EXPECT_EQ(released, 0) << "pop hands the data over without releasing it";
    EXPECT_EQ(heap_peek(heap, nullptr), nullptr);
    EXPECT_EQ(heap_pop(heap, nullptr), nullptr);
}

TEST_F(TimerHeap, SameKeyReplacesAndReleasesTheEarlierEntry)
{
    add(7, 10, 100);
    add(8, 20, 200);
    add(7, 30, 101);
    EXPECT_EQ(heap_count(heap), 2);
    EXPECT_EQ(released_tags, std::vector<int>{100});

    // Re-inserting the very pointer that is in the heap moves it, never frees it.
    Item *kept = static_cast<Item *>(heap_peek(heap, nullptr));
    ASSERT_EQ(kept->tag, 200);
    // Moves tag 200 from due 20 to 40, behind tag 101 at 30; the single release counted is still
    // that of tag 100.
    ASSERT_EQ(heap_insert(nullptr, heap, 40, kept), 0);
    EXPECT_EQ(heap_count(heap), 2);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(drain(), (std::vector<int>{101, 200}));
}

TEST_F(TimerHeap, DeleteByKeyReleasesAndAbsentChangesNothing)
{
    // Due times fall as keys rise: key 5 is due at 1 and key 0 at 6, so the survivors drain as 4,
    // 3, 1, 0.
    for (int i = 0; i < 6; ++i)
        add(i, 6 - i, i);
    // Lives on the stack, so the heap must never pass it to item_release, which would delete it.
    Item probe{42, -1};
    EXPECT_EQ(heap_delete(nullptr, heap, &probe), 0);
    EXPECT_EQ(heap_count(heap), 6);
    EXPECT_EQ(released, 0);

    // A lookup object with the same key finds the stored entry; the stored one is released.
    probe.key = 5;
    EXPECT_EQ(heap_delete(nullptr, heap, &probe), 1);
    EXPECT_EQ(released_tags, std::vector<int>{5});
    probe.key = 2;
    EXPECT_EQ(heap_delete(nullptr, heap, &probe), 1);
    EXPECT_EQ(heap_delete(nullptr, heap, &probe), 0);
    EXPECT_EQ(drain(), (std::vector<int>{4, 3, 1, 0}));
}

TEST_F(TimerHeap, OneEntryAndIterationInArrayOrder)
{
    add(1, 9, 11);
    heap_iter it = heap_iter_new(heap);
    double due = 0;
    Item *only = static_cast<Item *>(heap_iter_next(&it, &due));
    ASSERT_NE(only, nullptr);
    EXPECT_EQ(only->tag, 11);
    EXPECT_EQ(due, 9);
    EXPECT_EQ(heap_iter_next(&it, &due), nullptr);

    add(2, 3, 12);
    add(3, 1, 13);
    // A set, because iteration follows the array and promises no due order.
    std::set<int> seen;
    it = heap_iter_new(heap);
    while (Item *x = static_cast<Item *>(heap_iter_next(&it, nullptr)))
        seen.insert(x->tag);
    EXPECT_EQ(seen, (std::set<int>{11, 12, 13}));
}

TEST_F(TimerHeap, GrowsPastManyEntriesKeepingOrderThroughDeletes)
{
    std::mt19937 rng(12345);
    // 5000 entries share 1000 possible due times, so ties are certain, even among the 3333 left
    // after the deletes.
    std::uniform_int_distribution<int> time(0, 999);
    const int n = 5000;
    std::vector<std::pair<double, int>> expected;
    for (int i = 0; i < n; ++i) {
        double due = time(rng);
        add(i, due, i);
        expected.emplace_back(due, i);
    }
    // Deleting from the middle must keep the heap ordered around the moved entry.
    std::vector<std::pair<double, int>> kept;
    for (auto &[due, key] : expected) {
        if (key % 3 == 0) {
            Item probe{key, 0};
            ASSERT_EQ(heap_delete(nullptr, heap, &probe), 1);
        } else {
            kept.emplace_back(due, key);
        }
    }
    EXPECT_EQ(heap_count(heap), static_cast<int>(kept.size()));
    // Stability keeps equal due times in insertion order, the heap's own rule for ties; a plain
    // sort could fail a correct heap.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const auto &a, const auto &b) { return a.first < b.first; });
    std::vector<int> order;
    for (auto &k : kept)
        order.push_back(k.second);
    EXPECT_EQ(drain(), order);
}

TEST(TimerHeapPlain, PointerKeysAndDestroyReleasesTheRest)
{
    released = 0;
    released_tags.clear();
    timer_heap *h = heap_create(nullptr, nullptr, nullptr, item_release);
    ASSERT_NE(h, nullptr);
    // Without hash and compare functions two items with equal contents are distinct.
    Item *a = new Item{1, 1};
    Item *b = new Item{1, 2};
    ASSERT_EQ(heap_insert(nullptr, h, 1, a), 0);
    ASSERT_EQ(heap_insert(nullptr, h, 2, b), 0);
    EXPECT_EQ(heap_count(h), 2);
    EXPECT_EQ(released, 0);
    // Nothing was popped, so both items go through item_release and a and b dangle from here on.
    heap_destroy(h);
    EXPECT_EQ(released, 2);
}

} // namespace
