/*
 * Exercises a linked list of untyped pointers: inserting, indexing, searching, removing and
 * cursor-based removal. Small integers are cast to pointers by E and cast back by Contents and
 * Record, so no element is ever dereferenced or owns memory. The fixture gives each test a fresh
 * list whose deleter is Record, and the tests compare the resulting log to learn which elements
 * were dropped and in what order.
 */
#include "nxset/nxlist.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using nxset::NxList;
using nxset::NxListCursor;

std::vector<int> deleted;
void Record(void *elem)
{
    deleted.push_back(static_cast<int>(reinterpret_cast<intptr_t>(elem)));
}

void *E(int v)
{
    return reinterpret_cast<void *>(static_cast<intptr_t>(v));
}

std::vector<int> Contents(NxList *l)
{
    std::vector<int> out;
    for (auto *n = l->Head(); n; n = n->next)
        out.push_back(static_cast<int>(reinterpret_cast<intptr_t>(n->elem)));
    return out;
}

bool Equal(const void *elem, const void *key)
{
    return elem == key;
}

class ListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is a global that outlives each test, so entries from an earlier one must go
        // before the new list can record.
        deleted.clear();
        list_ = NxList::New(Record);
    }
    void TearDown() override { NxList::Delete(list_); }
    NxList *list_;
};

TEST_F(ListTest, InsertAtPositions)
{
    EXPECT_EQ(list_->InsertAt(E(1), 1), -1);  // empty list, n > 0
    EXPECT_EQ(list_->InsertAt(E(2), 0), 0);
    EXPECT_EQ(list_->InsertAt(E(1), 0), 0);
    EXPECT_EQ(list_->InsertAt(E(4), 2), 0);  // after the tail
    EXPECT_EQ(list_->InsertAt(E(3), 2), 0);
    EXPECT_EQ(list_->InsertAt(E(9), 5), -1);  // past the tail
    EXPECT_EQ(Contents(list_), (std::vector<int>{1, 2, 3, 4}));
    // The tail moved with the insert after it.
    list_->Append(E(5));
    EXPECT_EQ(Contents(list_), (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(list_->Count(), 5);
}

TEST_F(ListTest, NthStaysRightAcrossChanges)
{
    for (int i = 0; i < 10; ++i)
        list_->Append(E(i + 1));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(list_->Nth(i), E(i + 1));
    EXPECT_EQ(list_->Nth(10), nullptr);
    EXPECT_EQ(list_->Nth(-1), nullptr);
    EXPECT_EQ(list_->Nth(7), E(8));
    EXPECT_EQ(list_->Nth(3), E(4));  // backwards restarts from the head
    EXPECT_EQ(list_->RemoveAt(2), 0);
    // Removing position 2 leaves 1, 2, 4, 5, so position 3 must now give 5; a position remembered
    // from the earlier lookups would be stale.
    EXPECT_EQ(list_->Nth(3), E(5));
    EXPECT_EQ(list_->InsertAt(E(42), 0), 0);
    EXPECT_EQ(list_->Nth(3), E(4));
    EXPECT_EQ(deleted, std::vector<int>{3});
}

TEST_F(ListTest, FindRemoveAndClearUseTheDeleter)
{
    EXPECT_EQ(list_->Remove(E(1), nullptr), -1);
    EXPECT_EQ(list_->RemoveAt(0), -1);
    for (int v : {1, 2, 3, 2})
        list_->Append(E(v));
    EXPECT_EQ(list_->Find(E(2), Equal), E(2));
    EXPECT_EQ(list_->Contains(E(7), nullptr), 0);
    EXPECT_EQ(list_->Contains(E(3), nullptr), 1);
    EXPECT_EQ(list_->Remove(E(2), Equal), 0);  // the first match only
    EXPECT_EQ(Contents(list_), (std::vector<int>{1, 3, 2}));
    // On a non-empty list a position past the end returns 0 and removes nothing, hence the count
    // check; the empty list above gave -1.
    EXPECT_EQ(list_->RemoveAt(7), 0);
    EXPECT_EQ(list_->Count(), 3);
    EXPECT_EQ(list_->RemoveAt(2), 0);  // the tail
    list_->Append(E(8));
    EXPECT_EQ(Contents(list_), (std::vector<int>{1, 3, 8}));
    list_->Clear();
    EXPECT_EQ(list_->Count(), 0);
    EXPECT_EQ(list_->Head(), nullptr);
    EXPECT_EQ(list_->Tail(), nullptr);
    // The two 2s come from Remove and RemoveAt; Clear then adds 1, 3, 8 from head to tail.
    EXPECT_EQ(deleted, (std::vector<int>{2, 2, 1, 3, 8}));
}

TEST_F(ListTest, RemoveCurrentKeepsHeadTailAndCount)
{
    for (int v : {1, 2, 3})
        list_->Append(E(v));
    // The first field is the next node, so the cursor starts before the head with no current node.
    // Each step must shift prev, current and next in that order, as each assignment reads a value
    // the following one overwrites.
    NxListCursor c = {list_->Head(), list_, nullptr, nullptr};
    // Step onto 1 and remove it: the next element is 2.
    c.prev = c.current;
    c.current = c.next;
    c.next = c.current->next;
    EXPECT_EQ(list_->RemoveCurrent(&c), E(2));
    EXPECT_EQ(list_->Head()->elem, E(2));
    // Step onto 2, then 3, remove 3 (the tail).
    for (int i = 0; i < 2; ++i) {
        c.prev = c.current;
        c.current = c.next;
        c.next = c.current->next;
    }
    EXPECT_EQ(list_->RemoveCurrent(&c), nullptr);
    EXPECT_EQ(list_->Tail()->elem, E(2));
    EXPECT_EQ(list_->Count(), 1);
    // A second removal in a row finds the node before again.
    EXPECT_EQ(list_->RemoveCurrent(&c), nullptr);
    EXPECT_EQ(list_->Count(), 0);
    EXPECT_EQ(list_->Tail(), nullptr);
    EXPECT_EQ(deleted, (std::vector<int>{1, 3, 2}));
}

} // namespace
