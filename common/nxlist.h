// NxList: the editor's own container of pointers, a doubly linked list with a
// movable current position (the cursor) and an optional name. Its operations
// are virtual so that derived lists can keep more per entry (the ID list here,
// the named list in nxnamedlist.h). Entries hold plain pointers or integers
// (pointer-sized data); a list never owns what its entries point to.
//
// Cursor rules shared by every operation: an operation given data first puts
// the cursor on that data (and finds nothing when it is absent, leaving the
// cursor null); operations that need a cursor do nothing without one.
#pragma once

#include <cstdint>
#include <string>

// The "no ID" value of the ID list, also the "not found" answer of the named
// list and the list control's "no insertion mark".
inline constexpr int LIST_NO_ID = -31749;

class NxListEntry {
public:
  explicit NxListEntry(uintptr_t d = 0) : data(d) {}
  virtual ~NxListEntry() = default;
  NxListEntry(const NxListEntry &) = delete;
  NxListEntry &operator=(const NxListEntry &) = delete;

  NxListEntry *next = nullptr;
  NxListEntry *prev = nullptr;
  uintptr_t data;
};

class NxIdListEntry : public NxListEntry {
public:
  explicit NxIdListEntry(uintptr_t d = 0, int i = LIST_NO_ID) : NxListEntry(d), id(i) {}
  int id;
};

// The sort comparison: two pointers to entry pointers, as the standard quick
// sort hands them over; <0, 0, >0.
typedef int (*NxEntryCompare)(NxListEntry *const *a, NxListEntry *const *b);

// Ascending by ID; entries without an ID after all others, two such equal.
int CompareEntryIds(NxListEntry *const *a, NxListEntry *const *b);

// Where MoveItems puts the moved entries: before the anchor (any kind but
// 3 and 0) or after it (3); 0 moves nothing. The list controls' drop zones
// use these numbers.
enum : int { NX_MOVE_NOWHERE = 0, NX_MOVE_BEFORE = 2, NX_MOVE_AFTER = 3 };

class NxList {
public:
  NxList() = default;
  virtual ~NxList();
  NxList(const NxList &) = delete;
  NxList &operator=(const NxList &) = delete;

  // A new list of the same kind with a copy of the name and the same data in
  // the same order. The caller deletes it.
  virtual NxList *Clone() const;
  virtual uintptr_t First();
  virtual uintptr_t Last();
  // With data: the cursor first goes to it. Then one step; the new cursor's data, or 0.
  virtual uintptr_t Next(uintptr_t data = 0);
  virtual uintptr_t Prev(uintptr_t data = 0);
  virtual uintptr_t Current();
  // Replaces the cursor entry's data (the cursor first goes to at when given).
  // Returns 1 when replaced.
  virtual int SetData(uintptr_t newData, uintptr_t at = 0);
  // Leaves an ordered list (and its cursor) untouched; else relinks the
  // entries in the comparison's order and clears the cursor.
  virtual void Sort(NxEntryCompare compare);
  // Unlinks and deletes the cursor entry (the one holding data when given);
  // the cursor moves to the entry that followed, whose data it returns (or 0).
  virtual uintptr_t Remove(uintptr_t data = 0);
  // The cursor entry is tested first, then the list from the front. Found:
  // cursor on it, data returned; not found: cursor null, 0.
  virtual uintptr_t Find(uintptr_t data);
  // New entries; the cursor moves to them. 1 when added, 0 when not.
  virtual int Append(uintptr_t data);
  virtual int Prepend(uintptr_t data);
  // Moves the entry holding data to just before (after) the cursor entry and
  // puts the cursor on it. Nothing without a cursor, for data 0, the cursor's
  // own data, an entry already in place, or data the list does not hold.
  // 1 when moved.
  virtual int MoveBefore(uintptr_t data);
  virtual int MoveAfter(uintptr_t data);
  // A new entry next to the cursor entry; the cursor moves to it. 0 without a cursor.
  virtual int InsertBefore(uintptr_t data);
  virtual int InsertAfter(uintptr_t data);
  // Moves the entries whose data other holds so that they sit, in other's
  // order, before (where 2) or after (where 3) the anchor entry, or at the
  // front (before) or the end (after) without an anchor. The entries move
  // with everything they carry (IDs, names). 0 and the list unchanged when
  // other is missing or empty, where is 0, the anchor or any of other's data
  // is not in this list, or the anchor is moved itself and no unmoved entry
  // follows it (before) or precedes it (after). 1 when moved.
  virtual int MoveItems(const NxList *other, uintptr_t anchor, int where);

  // Stores a copy of the name (null: none).
  void SetName(const char *name);
  const char *GetName() const { return m_hasName ? m_name.c_str() : nullptr; }
  // 1-based position of data with the cursor on it, or -1 (cursor null).
  int IndexOf(uintptr_t data);
  int GetCount() const { return m_count; }

  // For derived lists and the controls: the entries themselves.
  NxListEntry *FirstEntry() const { return m_first; }
  NxListEntry *LastEntry() const { return m_last; }
  NxListEntry *CurrentEntry() const { return m_current; }

protected:
  // A new entry of the list's kind (null when memory ran out).
  virtual NxListEntry *NewEntry(uintptr_t data);
  // The first entry holding data, without touching the cursor.
  NxListEntry *EntryOf(uintptr_t data) const;
  // Finds data as Find does and returns the entry (cursor set or cleared).
  NxListEntry *Seek(uintptr_t data);
  void LinkBefore(NxListEntry *e, NxListEntry *at);  // at null: at the end
  void LinkAfter(NxListEntry *e, NxListEntry *at);   // at null: at the front
  void Unlink(NxListEntry *e);
  // Links a new entry before or after at (see LinkBefore/LinkAfter for a
  // null at) and makes it the cursor; 0 when the entry could not be made.
  int PlaceNew(NxListEntry *e, NxListEntry *at, bool after);
  // Moves an entry next to target and makes it the cursor; 0 when either is
  // missing or the entry stands there already.
  int MoveNextTo(NxListEntry *moving, NxListEntry *target, bool after);
  // Copies the name and each entry's data into into (for Clone).
  void CopyInto(NxList *into) const;

  NxListEntry *m_first = nullptr;
  NxListEntry *m_last = nullptr;
  NxListEntry *m_current = nullptr;
  int m_count = 0;
  std::string m_name;
  bool m_hasName = false;
};

class NxIdList : public NxList {
public:
  NxList *Clone() const override;
  int Append(uintptr_t data) override;
  int Prepend(uintptr_t data) override;

  // Links a prepared entry before the cursor entry; the cursor moves to it.
  // 0 without a cursor (the caller keeps the entry then).
  virtual int InsertEntryBefore(NxIdListEntry *entry);
  int InsertAfter(uintptr_t data) override;
  // The cursor entry's ID (the cursor first goes to data when given), or LIST_NO_ID.
  virtual int GetId(uintptr_t data = 0);
  // The cursor entry when its ID matches, else the first with the ID from
  // the front; cursor on it, its data returned. Not found: cursor null, 0.
  virtual uintptr_t FindById(int id);
  // minimum LIST_NO_ID: whether every entry has an ID; else whether no
  // entry's ID is below minimum.
  virtual bool AllIdsAtLeast(int minimum) const;
  // The first ID (scanning from the front) that a later entry repeats;
  // LIST_NO_ID when none.
  virtual int FindDuplicateId() const;
  virtual void SortById();
  // 1-based position of the first entry with the ID (cursor on it); LIST_NO_ID when absent.
  virtual int IndexOfId(int id);
  virtual bool Contains(uintptr_t data);
  virtual int AppendWithId(int id, uintptr_t data);
  virtual int PrependWithId(int id, uintptr_t data);
  // Move the cursor entry to just before (after) the entry with the ID; the
  // cursor stays on the moved entry. Nothing (0) without a cursor, when no
  // entry has the ID, when that entry is the cursor entry itself or the
  // cursor entry already sits right before (after) it.
  virtual int MoveBeforeId(int id);
  virtual int MoveAfterId(int id);
  // 0 without a cursor.
  virtual int InsertBeforeWithId(int id, uintptr_t data);
  virtual int InsertAfterWithId(int id, uintptr_t data);
  // One line per entry on the standard output; returns the count.
  virtual int Dump();
  // Sets the cursor entry's ID (the cursor first goes to data when given). 1 when set.
  virtual int SetId(int id, uintptr_t data = 0);

protected:
  NxListEntry *NewEntry(uintptr_t data) override;
  NxIdListEntry *NewIdEntry(int id, uintptr_t data);
  NxListEntry *EntryOfId(int id) const;  // the first entry with the ID
};
