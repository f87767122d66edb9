/*
 * Checks the linked lists NxList and NxIdList through their public calls. Most tests fill a list
 * from a vector, run one or more operations and compare the return value, the cursor and the
 * contents with what a table row or the test itself names. Contents does the comparing walk and
 * checks the links and the count on the way, so a test that calls it also tests the structure. The
 * cursor is state inside the list that many calls both read and move, so the order of calls within
 * a test matters. Data 0 stands for "nothing found" or "no cursor", which is why the entries hold
 * nonzero data.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/nxlist.h"

namespace {

using Data = std::vector<uintptr_t>;

// The data in link order, walked forward and checked backward, so a broken
// prev link or a wrong count shows up in every test.
Data Contents(const NxList &l)
{
  Data forward;
  for (NxListEntry *e = l.FirstEntry(); e; e = e->next)
    forward.push_back(e->data);
  Data backward;
  for (NxListEntry *e = l.LastEntry(); e; e = e->prev)
    backward.insert(backward.begin(), e->data);
  // EXPECT is used because the fatal ASSERT macros contain a bare return and do not compile in a
  // function that returns a value. The walk goes on after a mismatch and the caller still gets the
  // forward order.
  EXPECT_EQ(forward, backward) << "prev links disagree with next links";
  EXPECT_EQ(int(forward.size()), l.GetCount());
  // An empty list has no end entries, so reading their links would go through a null pointer.
  if (!forward.empty()) {
    EXPECT_EQ(l.FirstEntry()->prev, nullptr);
    EXPECT_EQ(l.LastEntry()->next, nullptr);
  }
  return forward;
}

// ASSERT_EQ leaves only this helper when an Append fails. The calling test runs on with a shorter
// list, and its later comparisons report that too.
void Fill(NxList &l, const Data &d)
{
  for (uintptr_t v : d)
    ASSERT_EQ(l.Append(v), 1);
}

struct CursorCase {
  const char *name;
  std::function<uintptr_t(NxList &)> run;  // returns what the last call returned
  uintptr_t result;
  uintptr_t current;  // Current() afterwards (0: no cursor)
  Data after;
};

TEST(NxListTest, CursorRules)
{
  const Data base{10, 20, 30, 40};
  // Each row starts from 10, 20, 30, 40. Find(99) serves as the way to clear the cursor, since a
  // failed Find leaves none. The data argument of MoveBefore and MoveAfter names the entry that
  // travels, and the cursor entry is its target: with the cursor on 20, MoveBefore(40) gives 10,
  // 40, 20, 30 and leaves the cursor on 40. A refused move returns 0 and leaves the cursor where
  // it was.
  const CursorCase cases[] = {
      {"Find of absent data, then Next", [](NxList &l) { l.Find(99); return l.Next(); }, 0, 0, base},
      {"Find of absent data clears the cursor", [](NxList &l) { l.First(); return l.Find(99); }, 0, 0, base},
      {"Next from a given data", [](NxList &l) { return l.Next(20); }, 30, 30, base},
      {"Prev from a given data", [](NxList &l) { return l.Prev(20); }, 10, 10, base},
      {"Next past the end", [](NxList &l) { l.Last(); return l.Next(); }, 0, 0, base},
      {"Find tests the cursor first, then from the front", [](NxList &l) { l.Last(); return l.Find(20); }, 20, 20,
       base},
      {"Remove of the last entry", [](NxList &l) { return l.Remove(40); }, 0, 0, Data{10, 20, 30}},
      {"Remove moves to the follower", [](NxList &l) { return l.Remove(20); }, 30, 30, Data{10, 30, 40}},
      {"Remove of absent data", [](NxList &l) { return l.Remove(99); }, 0, 0, base},
      {"Remove without cursor", [](NxList &l) { l.Find(99); return l.Remove(); }, 0, 0, base},
      {"SetData at data", [](NxList &l) { return uintptr_t(l.SetData(25, 20)); }, 1, 25, Data{10, 25, 30, 40}},
      {"SetData without cursor", [](NxList &l) { l.Find(99); return uintptr_t(l.SetData(5)); }, 0, 0, base},
      {"Prepend moves the cursor", [](NxList &l) { return uintptr_t(l.Prepend(5)); }, 1, 5, Data{5, 10, 20, 30, 40}},
      {"InsertBefore becomes the cursor",
       [](NxList &l) { l.Find(30); return uintptr_t(l.InsertBefore(25)); }, 1, 25, Data{10, 20, 25, 30, 40}},
      {"InsertAfter becomes the cursor",
       [](NxList &l) { l.Find(40); return uintptr_t(l.InsertAfter(45)); }, 1, 45, Data{10, 20, 30, 40, 45}},
      {"InsertBefore without cursor", [](NxList &l) { l.Find(99); return uintptr_t(l.InsertBefore(1)); }, 0, 0,
       base},
      {"IndexOf counts from 1", [](NxList &l) { return uintptr_t(l.IndexOf(10)); }, 1, 10, base},
      {"IndexOf of the third", [](NxList &l) { return uintptr_t(l.IndexOf(30)); }, 3, 30, base},
      {"IndexOf of absent data", [](NxList &l) { return uintptr_t(l.IndexOf(99)); }, uintptr_t(-1), 0, base},
      {"MoveBefore moves and takes the cursor",
       [](NxList &l) { l.Find(20); return uintptr_t(l.MoveBefore(40)); }, 1, 40, Data{10, 40, 20, 30}},
      {"MoveAfter moves and takes the cursor",
       [](NxList &l) { l.Find(20); return uintptr_t(l.MoveAfter(10)); }, 1, 10, Data{20, 10, 30, 40}},
      {"MoveBefore without cursor", [](NxList &l) { l.Find(99); return uintptr_t(l.MoveBefore(10)); }, 0, 0, base},
      {"MoveBefore of data 0", [](NxList &l) { l.Find(20); return uintptr_t(l.MoveBefore(0)); }, 0, 20, base},
      {"MoveBefore of the cursor's own data", [](NxList &l) { l.Find(20); return uintptr_t(l.MoveBefore(20)); }, 0,
       20, base},
      {"MoveBefore of the entry already before", [](NxList &l) { l.Find(20); return uintptr_t(l.MoveBefore(10)); },
       0, 20, base},
      {"MoveAfter of the entry already after", [](NxList &l) { l.Find(20); return uintptr_t(l.MoveAfter(30)); }, 0,
       20, base},
      {"MoveAfter of absent data", [](NxList &l) { l.Find(20); return uintptr_t(l.MoveAfter(99)); }, 0, 20, base},
  };
  for (const CursorCase &c : cases) {
    SCOPED_TRACE(c.name);
    for (int kind = 0; kind < 2; ++kind) {  // the ID list keeps the base list's rules
      // A fresh list for each kind keeps one run's cursor and changes out of the next. Both are
      // driven through the base pointer, so the ID list has to give the same results by way of the
      // base interface.
      std::unique_ptr<NxList> l(kind ? new NxIdList : new NxList);
      Fill(*l, base);
      EXPECT_EQ(c.run(*l), c.result);
      // The cursor is read after run has returned, so it shows where the operation itself left it.
      // Contents takes the list as const and follows the entry links without using the cursor.
      EXPECT_EQ(l->Current(), c.current);
      EXPECT_EQ(Contents(*l), c.after);
    }
  }
}

// The comparator gets pointers to entry pointers, as with qsort over an array of entries. It
// compares instead of subtracting because the data are unsigned and may be wider than int: 3
// against 7 gives -1, 7 against 3 gives 1, and equal data give 0.
int Ascending(NxListEntry *const *a, NxListEntry *const *b)
{
  return (*a)->data < (*b)->data ? -1 : (*a)->data > (*b)->data;
}

TEST(NxListTest, SortLeavesAnOrderedListAlone)
{
  NxList l;
  Fill(l, {1, 2, 2, 5});
  // Entry addresses are compared rather than data. Exchanging the two entries that both hold 2
  // would leave the data looking the same, but would show here.
  std::vector<NxListEntry *> before;
  for (NxListEntry *e = l.FirstEntry(); e; e = e->next)
    before.push_back(e);
  l.Find(2);
  NxListEntry *cursor = l.CurrentEntry();
  l.Sort(Ascending);
  EXPECT_EQ(l.CurrentEntry(), cursor);  // an ordered list keeps its cursor
  std::vector<NxListEntry *> after;
  for (NxListEntry *e = l.FirstEntry(); e; e = e->next)
    after.push_back(e);
  EXPECT_EQ(after, before);
}

TEST(NxListTest, SortRelinksAndClearsTheCursor)
{
  NxList l;
  Fill(l, {7, 3, 9, 1, 3});
  l.Find(9);
  l.Sort(Ascending);
  EXPECT_EQ(Contents(l), (Data{1, 3, 3, 7, 9}));
  EXPECT_EQ(l.CurrentEntry(), nullptr);
  // A larger list after a smaller one, and a smaller one after it: the
  // shared buffer serves both.
  NxList big, small;
  Data want;
  // Appending 500 down to 1 gives the sort a fully reversed list, while inserting at the front of
  // want builds the ascending answer. The loop stops before 0, so data 0 never enters the list.
  for (uintptr_t v = 500; v > 0; --v) {
    big.Append(v);
    want.insert(want.begin(), v);
  }
  big.Sort(Ascending);
  EXPECT_EQ(Contents(big), want);
  Fill(small, {2, 1});
  small.Sort(Ascending);
  EXPECT_EQ(Contents(small), (Data{1, 2}));
}

// The moved data go into a second list that names the entries to move, in the order they should
// end up. An anchor of 0 means none, and a result of 0 goes with an unchanged list.
struct MoveCase {
  const char *name;
  Data moved;
  uintptr_t anchor;
  int where;
  int result;
  Data after;
};

TEST(NxListTest, MoveItems)
{
  const Data base{1, 2, 3, 4, 5, 6};
  // When the anchor is itself moved, a neighbour that stays put takes its place. Moving 3 and 5
  // before 3 uses 4, the next entry that stays, and gives 1, 2, 3, 5, 4, 6. Moving 5 and 6 before
  // 5 finds no such entry and is refused. A refusal is complete: with 2 and 9 named, 2 stays in
  // place because 9 is absent.
  const MoveCase cases[] = {
      {"before an anchor", {2, 4}, 6, NX_MOVE_BEFORE, 1, {1, 3, 5, 2, 4, 6}},
      {"after an anchor", {2, 4}, 1, NX_MOVE_AFTER, 1, {1, 2, 4, 3, 5, 6}},
      {"in the other list's order", {4, 2}, 6, NX_MOVE_BEFORE, 1, {1, 3, 5, 4, 2, 6}},
      {"to the front without anchor", {2, 4}, 0, NX_MOVE_BEFORE, 1, {2, 4, 1, 3, 5, 6}},
      {"to the end without anchor", {2, 4}, 0, NX_MOVE_AFTER, 1, {1, 3, 5, 6, 2, 4}},
      {"any kind but 3 is before", {6}, 1, 1, 1, {6, 1, 2, 3, 4, 5}},
      {"anchor moved, before: the next unmoved entry", {3, 5}, 3, NX_MOVE_BEFORE, 1, {1, 2, 3, 5, 4, 6}},
      {"anchor moved, after: the previous unmoved entry", {3, 5}, 5, NX_MOVE_AFTER, 1, {1, 2, 4, 3, 5, 6}},
      {"anchor moved, before, nothing unmoved after it", {5, 6}, 5, NX_MOVE_BEFORE, 0, base},
      {"anchor moved, after, nothing unmoved before it", {1, 2}, 2, NX_MOVE_AFTER, 0, base},
      {"kind 0 moves nothing", {2}, 5, NX_MOVE_NOWHERE, 0, base},
      {"empty other list", {}, 5, NX_MOVE_BEFORE, 0, base},
      {"anchor not in the list", {2}, 9, NX_MOVE_BEFORE, 0, base},
      {"moved data not in the list", {2, 9}, 5, NX_MOVE_BEFORE, 0, base},
      {"data named twice moves once", {2, 2}, 5, NX_MOVE_BEFORE, 1, {1, 3, 4, 2, 5, 6}},
      {"all entries", {6, 5, 4, 3, 2, 1}, 0, NX_MOVE_BEFORE, 1, {6, 5, 4, 3, 2, 1}},
  };
  for (const MoveCase &c : cases) {
    SCOPED_TRACE(c.name);
    NxList l, other;
    Fill(l, base);
    Fill(other, c.moved);
    EXPECT_EQ(l.MoveItems(&other, c.anchor, c.where), c.result);
    EXPECT_EQ(Contents(l), c.after);
  }
  NxList l;
  Fill(l, base);
  EXPECT_EQ(l.MoveItems(nullptr, 1, NX_MOVE_BEFORE), 0);
  EXPECT_EQ(Contents(l), base);
}

TEST(NxListTest, MovedEntriesKeepTheirIds)
{
  NxIdList l;
  for (int i = 1; i <= 4; ++i)
    l.AppendWithId(100 + i, uintptr_t(i));
  // The second list is a plain one without IDs, so entries are matched by data alone. ID 104 can
  // survive the move only if the list's own entry, or its ID, travels with data 4.
  NxList other;
  other.Append(4);
  ASSERT_EQ(l.MoveItems(&other, 1, NX_MOVE_BEFORE), 1);
  EXPECT_EQ(Contents(l), (Data{4, 1, 2, 3}));
  EXPECT_EQ(l.GetId(4), 104);
  EXPECT_EQ(l.GetId(1), 101);
}

TEST(NxListTest, CloneCopiesNameDataAndIds)
{
  NxIdList l;
  l.SetName("rules");
  l.AppendWithId(7, 1);
  l.Append(2);
  std::unique_ptr<NxList> c(l.Clone());
  // The clone is made through Clone's base-class result, so the cast checks that it really is an
  // ID list and not a plain copy that lost the IDs.
  auto *ids = dynamic_cast<NxIdList *>(c.get());
  ASSERT_NE(ids, nullptr);
  EXPECT_STREQ(c->GetName(), "rules");
  EXPECT_EQ(Contents(*c), (Data{1, 2}));
  EXPECT_EQ(ids->GetId(1), 7);
  EXPECT_EQ(ids->GetId(2), LIST_NO_ID);
  l.SetName(nullptr);
  EXPECT_EQ(l.GetName(), nullptr);
  // The temporary list is gone at the end of this statement, so the checks below read a clone that
  // has to stand on its own.
  std::unique_ptr<NxList> plain(NxList().Clone());
  EXPECT_EQ(plain->GetName(), nullptr);
  EXPECT_EQ(plain->GetCount(), 0);
}

// Data 1, 2, ... with the given IDs.
void FillIds(NxIdList &l, const std::vector<int> &ids)
{
  // Data count up from 1 in step with the IDs, so an entry's data is also its position, and 0
  // stays free to mean "not found".
  uintptr_t d = 1;
  for (int id : ids)
    l.AppendWithId(id, d++);
}

TEST(NxIdListTest, DuplicatesAndMinimums)
{
  constexpr int N = LIST_NO_ID;
  // The duplicate reported is the ID of the earliest entry that has a later twin, not the first
  // repeat met in a scan: 3, 1, 1, 3 gives 3, although the two 1s are complete sooner. Without
  // duplicates the answer is LIST_NO_ID. An empty list passes both minimum checks.
  struct Case {
    std::vector<int> ids;
    int duplicate;
    bool allHaveIds;
    bool allAtLeast5;
  } cases[] = {
      {{1, 2, 1}, 1, true, false},
      {{1, 2, 3}, N, true, false},
      {{N, N}, N, false, false},  // "no ID" is a number below any real minimum
      {{3, 1, 1, 3}, 3, true, false},
      {{9, 5, 7, 5}, 5, true, true},
      {{6, N, 8}, N, false, false},
      {{6, 8}, N, true, true},
      {{}, N, true, true},
  };
  for (auto &c : cases) {
    NxIdList l;
    FillIds(l, c.ids);
    SCOPED_TRACE(testing::PrintToString(c.ids));
    EXPECT_EQ(l.FindDuplicateId(), c.duplicate);
    // Given LIST_NO_ID as the minimum, the call asks whether every entry has an ID. An entry
    // without one fails it, though its number equals the minimum: 6, none, 8 gives false.
    EXPECT_EQ(l.AllIdsAtLeast(LIST_NO_ID), c.allHaveIds);
    EXPECT_EQ(l.AllIdsAtLeast(5), c.allAtLeast5);
  }
}

TEST(NxIdListTest, LookUpAndSortById)
{
  NxIdList l;
    FillIds(l, {30, LIST_NO_ID, 10, 20, 10});
  EXPECT_EQ(l.IndexOfId(10), 3);
  EXPECT_EQ(l.Current(), 3u);
  EXPECT_EQ(l.IndexOfId(99), LIST_NO_ID);
  EXPECT_EQ(l.FindById(10), 3u);  // the cursor entry matches
  // ID 10 belongs to data 3 and data 5. With the cursor on the last entry the same search now
  // answers 5 instead of 3.
  l.Last();
  EXPECT_EQ(l.FindById(10), 5u);  // the cursor entry matches before the front
  EXPECT_EQ(l.FindById(20), 4u);
  EXPECT_EQ(l.FindById(99), 0u);
  EXPECT_EQ(l.Current(), 0u);
  EXPECT_TRUE(l.Contains(2));
  EXPECT_FALSE(l.Contains(9));
  // The ID comes first and the data second. The call also leaves the cursor on the entry with data
  // 2, which is the one GetId without an argument reads next.
  EXPECT_EQ(l.SetId(15, 2), 1);
  EXPECT_EQ(l.GetId(), 15);
  EXPECT_EQ(l.SetId(1, 99), 0);
  // The second entry loses its ID again so that the sort has one without. It must end up last,
  // where a plain comparison of the numbers would put it first.
  l.SetId(LIST_NO_ID, 2);
  l.SortById();
  std::vector<int> ids;
  for (NxListEntry *e = l.FirstEntry(); e; e = e->next)
    ids.push_back(static_cast<NxIdListEntry *>(e)->id);
  EXPECT_EQ(ids, (std::vector<int>{10, 10, 20, 30, LIST_NO_ID}));
  // Called only for the link and count checks it makes, here on the chain the sort has rebuilt.
  Contents(l);
}

TEST(NxIdListTest, EveryNewEntryCarriesAnId)
{
  // Entries made by the base operations are ID entries too: reading their ID
  // gives "no ID", not whatever lies behind a plain entry.
  NxIdList l;
  // Each new entry becomes the cursor, so these calls build on one another: 1, then 2 1, then 3 2
  // 1, then 3 4 2 1.
  l.Append(1);
  l.Prepend(2);
  l.InsertBefore(3);
  l.InsertAfter(4);
  for (uintptr_t d : {1, 2, 3, 4})
    EXPECT_EQ(l.GetId(d), LIST_NO_ID) << d;
  l.Find(1);
  EXPECT_EQ(l.InsertBeforeWithId(8, 5), 1);
  EXPECT_EQ(l.InsertAfterWithId(9, 6), 1);
  EXPECT_EQ(l.PrependWithId(7, 7), 1);
  EXPECT_EQ(Contents(l), (Data{7, 3, 4, 2, 5, 6, 1}));
  EXPECT_EQ(l.GetId(5), 8);
  EXPECT_EQ(l.GetId(6), 9);
  // The list takes over an entry it accepts, so the test does not delete this one. The cursor has
  // to go back to data 1 first, because the last prepend left it on 7.
  auto *prepared = new NxIdListEntry(10, 11);
  l.Find(1);
  EXPECT_EQ(l.InsertEntryBefore(prepared), 1);
  EXPECT_EQ(l.Current(), 10u);
  EXPECT_EQ(l.GetId(), 11);
  l.Find(99);
  EXPECT_EQ(l.InsertBeforeWithId(1, 1), 0);
  EXPECT_EQ(l.InsertAfterWithId(1, 1), 0);
  // A refused entry stays with the caller. This one lives on the stack and is destroyed at the end
  // of the test, so the list must neither link nor delete it.
  NxIdListEntry kept(12);
  EXPECT_EQ(l.InsertEntryBefore(&kept), 0);
  EXPECT_EQ(l.GetCount(), 8);
}

// Here the cursor entry is the one that travels and the ID names the target, the reverse of
// MoveBefore and MoveAfter by data. With the cursor on 4, moving it after ID 10 gives 1, 4, 2, 3.
TEST(NxIdListTest, MoveTheCursorEntryNextToAnId)
{
  struct Case {
    const char *name;
    uintptr_t cursor;  // 0: none
    bool before;
    int id;
    int result;
    Data after;
  } cases[] = {
      {"before a later entry", 1, true, 40, 1, {2, 3, 1, 4}},
      {"after an earlier entry", 4, false, 10, 1, {1, 4, 2, 3}},
      {"already right before", 1, true, 20, 0, {1, 2, 3, 4}},
      {"already right after", 2, false, 10, 0, {1, 2, 3, 4}},
      {"next to itself", 3, true, 30, 0, {1, 2, 3, 4}},
      {"unknown ID", 3, false, 99, 0, {1, 2, 3, 4}},
      {"no cursor", 0, true, 40, 0, {1, 2, 3, 4}},
  };
  for (auto &c : cases) {
    SCOPED_TRACE(c.name);
    NxIdList l;
    FillIds(l, {10, 20, 30, 40});
    l.Find(c.cursor ? c.cursor : 99);
    EXPECT_EQ(c.before ? l.MoveBeforeId(c.id) : l.MoveAfterId(c.id), c.result);
    EXPECT_EQ(Contents(l), c.after);
    EXPECT_EQ(l.Current(), c.cursor);  // the cursor stays on its entry
  }
}

TEST(NxIdListTest, Dump)
{
  NxIdList l;
    FillIds(l, {5, LIST_NO_ID, 123456});
  testing::internal::CaptureStdout();
  // Dump prints to standard output and returns the number of entries. Positions are padded to
  // three places and IDs to five, so 123456 comes out whole and one column wider.
  int n = l.Dump();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(n, 3);
  EXPECT_EQ(out, "\t  1:      5\n\t  2:  No ID found\n\t  3:  123456\n");
}

}  // namespace
