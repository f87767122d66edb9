/*
 * Checks the list, array and map classes by driving each through a run of edits and comparing its
 * whole contents with what is expected. The two helpers copy a container into a plain vector, so
 * one comparison covers both order and values. Walks share one pattern: a POSITION is taken from
 * the container, each GetNext-style call moves it on, and null ends the loop. Each test builds its
 * own containers, so the tests can run in any order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/collections.h"

namespace {

// GetNextAssoc moves pos itself, so the for statement has no step of its own. An empty map starts
// at null and gives an empty vector.
std::vector<std::string> Keys(const CMapStringToPtr &map) {
  std::vector<std::string> keys;
  CString key;
  void *value;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    keys.push_back(key.GetString());
  }
  return keys;
}

std::vector<int> Values(const NxListOf<int> &list) {
  std::vector<int> out;
  for (POSITION pos = list.GetHeadPosition(); pos;) out.push_back(list.GetNext(pos));
  return out;
}

}  // namespace

TEST(Lists, PositionsInsertAndRemoveInPlace) {
  NxListOf<int> list;
  POSITION two = list.AddTail(2);
  list.AddHead(1);
  list.AddTail(4);
  list.InsertAfter(two, 3);
  list.InsertBefore(list.GetHeadPosition(), 0);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(list.GetCount(), 5);
  // The position from the first AddTail still names the element 2 although neighbours were added
  // on both sides since.
  list.RemoveAt(two);
  EXPECT_EQ(Values(list), (std::vector<int>{0, 1, 3, 4}));
  EXPECT_EQ(list.RemoveHead(), 0);
  EXPECT_EQ(list.RemoveTail(), 4);
  EXPECT_EQ(list.GetHead(), 1);
  EXPECT_EQ(list.GetTail(), 3);
  // null positions insert at the ends
  list.InsertBefore(nullptr, -1);
  list.InsertAfter(nullptr, 9);
  EXPECT_EQ(Values(list), (std::vector<int>{-1, 1, 3, 9}));
  // backwards
  std::vector<int> back;
  for (POSITION pos = list.GetTailPosition(); pos;) back.push_back(list.GetPrev(pos));
  EXPECT_EQ(back, (std::vector<int>{9, 3, 1, -1}));
}

TEST(Lists, FindAndIndexAndRemovalWhileWalking) {
  NxListOf<int> list;
  for (int v : {5, 7, 5, 8}) list.AddTail(v);
  POSITION first = list.Find(5);
  ASSERT_NE(first, nullptr);
  // The search starts after the given position, not at it. In 5 7 5 8 it therefore finds the third
  // element; starting at first would return first again.
  POSITION second = list.Find(5, first);
  ASSERT_NE(second, nullptr);
  EXPECT_NE(first, second);
  EXPECT_EQ(list.Find(5, second), nullptr);
  EXPECT_EQ(list.Find(6), nullptr);
  EXPECT_EQ(list.FindIndex(1), list.Find(7));
  // Four elements have indexes 0 to 3, so 4 is the first one out of range and gives null, as a
  // negative index does.
  EXPECT_EQ(list.FindIndex(4), nullptr);
  EXPECT_EQ(list.FindIndex(-1), nullptr);
  // removing the element just returned by GetNext keeps the walk going
  for (POSITION pos = list.GetHeadPosition(); pos;) {
    // GetNext changes pos, so the position of the element it returns must be saved beforehand to
    // be removable.
    POSITION at = pos;
    if (list.GetNext(pos) == 5) list.RemoveAt(at);
  }
  EXPECT_EQ(Values(list), (std::vector<int>{7, 8}));
  list.RemoveAll();
  EXPECT_TRUE(list.IsEmpty());
  EXPECT_EQ(list.GetHeadPosition(), nullptr);
}

TEST(Lists, StringListFindsByValueAndCopiesOtherLists) {
  CStringList a, b;
  a.AddTail("x");
  a.AddTail("y");
  b.AddTail("w");
  // The other list goes in as a block that keeps its order: x y ends up before w, not y x.
  b.AddHead(&a);
  b.AddTail(&a);
  std::vector<std::string> got;
  for (POSITION pos = b.GetHeadPosition(); pos;) got.push_back(b.GetNext(pos).GetString());
  EXPECT_EQ(got, (std::vector<std::string>{"x", "y", "w", "x", "y"}));
  EXPECT_EQ(b.Find(CString("w")), b.FindIndex(2));
}

TEST(Arrays, GrowInsertAndRemove) {
  CDWordArray a;
  a.SetSize(3);
  EXPECT_EQ(a.GetSize(), 3);
  EXPECT_EQ(a[2], 0u);
  a.SetAt(1, 11);
  a.Add(33);
  // The arguments are index, value and count. The array held 0 11 0 33 before this.
  a.InsertAt(0, 7, 2);
  // 7 7 0 11 0 33
  a.RemoveAt(2);
  ASSERT_EQ(a.GetSize(), 5);
  DWORD expected[] = {7, 7, 11, 0, 33};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(a[i], expected[i]) << i;
  // Writing at index 7 of five elements grows the array to eight, with the gap at 5 and 6 filled
  // with zeros.
  a.SetAtGrow(7, 99);
  EXPECT_EQ(a.GetUpperBound(), 7);
  EXPECT_EQ(a[6], 0u);
  EXPECT_EQ(a[7], 99u);
  // The eight old elements land at 1 to 8, so a[8] is the old last one, 99, and a[9] is the old
  // a[1] pushed up by eight.
  a.InsertAt(1, &a);  // inserting itself copies first
  EXPECT_EQ(a.GetSize(), 16);
  EXPECT_EQ(a[1], 7u);
  EXPECT_EQ(a[8], 99u);
  EXPECT_EQ(a[9], 7u);
  a.SetSize(0);
  EXPECT_TRUE(a.IsEmpty());
}

TEST(Maps, IterateInInsertionOrderWhateverTheHashing) {
  CMapStringToPtr map;
  map.InitHashTable(3);
  std::vector<std::string> inserted;
  // enough keys to rehash several times
  for (int i = 0; i < 200; ++i) {
    // 37 and 200 share no factor, so the 200 keys are all different but come in scattered order:
    // k0, k37, k74 and so on.
    std::string k = "k" + std::to_string((i * 37) % 200);
    map.SetAt(k.c_str(), reinterpret_cast<void *>(uintptr_t(i + 1)));
    inserted.push_back(k);
  }
  EXPECT_EQ(map.GetCount(), 200);
  EXPECT_EQ(Keys(map), inserted);
  // replacing a value keeps the place; removing and setting again moves to the end
  map.SetAt("k0", nullptr);
  EXPECT_EQ(Keys(map).front(), "k0");
  EXPECT_TRUE(map.RemoveKey("k0"));
  EXPECT_FALSE(map.RemoveKey("k0"));
  map["k0"] = &map;
  EXPECT_EQ(Keys(map).back(), "k0");
  EXPECT_EQ(Keys(map).front(), "k37");
  void *v = nullptr;
  ASSERT_TRUE(map.Lookup("k0", v));
  EXPECT_EQ(v, &map);
  ASSERT_TRUE(map.Lookup("k74", v));
  // k74 was inserted at i = 2, since 2 * 37 = 74, and its value is i + 1.
  EXPECT_EQ(v, reinterpret_cast<void *>(uintptr_t(3)));
}

TEST(Maps, StringKeysCompareExactly) {
  CMapStringToOb map;
  CObList a, b;
  map.SetAt("Host", &a);
  map.SetAt("host", &b);
  map.SetAt("", &b);
  CObject *found = nullptr;
  EXPECT_TRUE(map.Lookup("Host", found));
  EXPECT_EQ(found, &a);
  EXPECT_TRUE(map.Lookup("host", found));
  EXPECT_EQ(found, &b);
  // Neither a different case nor a mere prefix of a stored key matches, while the empty string is
  // a key like the others.
  EXPECT_FALSE(map.Lookup("HOST", found));
  EXPECT_FALSE(map.Lookup("Hos", found));
  EXPECT_TRUE(map.Lookup("", found));
  EXPECT_EQ(map.GetCount(), 3);
}

TEST(Maps, RemovingTheReturnedAssociationWhileWalking) {
  CMapStringToString map;
  for (const char *k : {"a", "b", "c", "d"}) map.SetAt(k, CString(k) + "!");
  CString key, value;
  std::string seen;
  for (POSITION pos = map.GetStartPosition(); pos;) {
    map.GetNextAssoc(pos, key, value);
    seen += value.GetString();
    // By now pos already stands on the following association, so this one can go. Removing two
    // neighbours, b and then c, checks that the moved position survives each removal.
    if (key == "b" || key == "c") map.RemoveKey(key);
  }
  EXPECT_EQ(seen, "a!b!c!d!");
  EXPECT_EQ(map.GetCount(), 2);
  map.RemoveAll();
  EXPECT_EQ(map.GetStartPosition(), nullptr);
  EXPECT_FALSE(map.Lookup("a", value));
}

TEST(Maps, ScalarKeys) {
  CMapWordToPtr words;
  CMapPtrToWord ptrs;
  int objects[50];
  for (WORD i = 0; i < 50; ++i) {
    words.SetAt(WORD(i * 1000), &objects[i]);
    ptrs[&objects[i]] = WORD(i);
  }
  void *p = nullptr;
  WORD w = 0;
  ASSERT_TRUE(words.Lookup(WORD(7000), p));
  EXPECT_EQ(p, &objects[7]);
  EXPECT_FALSE(words.Lookup(WORD(7001), p));
  ASSERT_TRUE(ptrs.Lookup(&objects[49], w));
  EXPECT_EQ(w, 49);
  // Key 0 was inserted first, so once it is gone the walk has to begin at 1000.
  EXPECT_TRUE(words.RemoveKey(0));
  WORD key;
  POSITION pos = words.GetStartPosition();
  words.GetNextAssoc(pos, key, p);
  EXPECT_EQ(key, 1000);
}
