/*
 * Keeps pointer-sized values in a doubly linked list with one movable cursor, and extends it with
 * an integer ID per entry. Lookups, steps and insertions share that cursor, so what a call without
 * data does depends on the call before it. Entries come from the virtual NewEntry, which lets the
 * inherited insertions build the ID list's larger entries. LinkBefore and Unlink keep the ends and
 * the count right but leave the cursor to their caller; Sort rewrites the links itself. The list
 * deletes its entries, not what their data points to.
 */
#include "common/nxlist.h"

#include <algorithm>
#include <cstdio>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

// One sort buffer for the process: grown to the largest list ever sorted,
// never shrunk, so sorting allocates only when a list is the largest yet.
std::vector<NxListEntry *> &SortBuffer()
{
  static std::vector<NxListEntry *> buffer;
  return buffer;
}

}  // namespace

int CompareEntryIds(NxListEntry *const *a, NxListEntry *const *b)
{
  int x = static_cast<const NxIdListEntry *>(*a)->id, y = static_cast<const NxIdListEntry *>(*b)->id;
  // LIST_NO_ID is a negative number, so a plain comparison would put entries without an ID ahead
  // of ID 0. This sends them to the back: IDs 5, none, 2 sort as 2, 5, none.
  if (x == LIST_NO_ID || y == LIST_NO_ID)
    return (x == LIST_NO_ID) - (y == LIST_NO_ID);
  // Comparing instead of subtracting cannot overflow when the two IDs lie far apart.
  return x < y ? -1 : x > y;
}

// ---------------------------------------------------------------------------
// NxList

NxList::~NxList()
{
  for (NxListEntry *e = m_first; e;) {
    // The successor is read first, because the entry is gone after the delete.
    NxListEntry *n = e->next;
    delete e;
    e = n;
  }
  m_first = m_last = m_current = nullptr;
  m_count = 0;
}

NxListEntry *NxList::NewEntry(uintptr_t data) { return new (std::nothrow) NxListEntry(data); }

NxListEntry *NxList::EntryOf(uintptr_t data) const
{
  for (NxListEntry *e = m_first; e; e = e->next)
    if (e->data == data)
      return e;
  return nullptr;
}

NxListEntry *NxList::Seek(uintptr_t data)
{
  // Testing the cursor first lets a walk get past repeated data. With 7, 7, 9 and the cursor on
  // the second 7, Next(7) gives 9; a search from the front would land on the first 7 again and
  // never reach 9.
  if (m_current && m_current->data == data)
    return m_current;
  m_current = EntryOf(data);
  return m_current;
}

void NxList::LinkBefore(NxListEntry *e, NxListEntry *at)
{
  // The entry must be in no list here: its old links are overwritten, and former neighbours would
  // still point to it.
  if (!at) {
    e->prev = m_last;
    e->next = nullptr;
    if (m_last)
      m_last->next = e;
    else
      m_first = e;
    m_last = e;
  } else {
    e->next = at;
    e->prev = at->prev;
    if (at->prev)
      at->prev->next = e;
    else
      m_first = e;
    at->prev = e;
  }
  ++m_count;
}

void NxList::LinkAfter(NxListEntry *e, NxListEntry *at)
{
  // After an entry is before its successor; "after nothing" is the head.
  LinkBefore(e, at ? at->next : m_first);
}

void NxList::Unlink(NxListEntry *e)
{
  if (e->prev)
    e->prev->next = e->next;
  else
    m_first = e->next;
  if (e->next)
    e->next->prev = e->prev;
  else
    m_last = e->prev;
  // The links are cleared, so a caller that needs the successor must read it before unlinking, as
  // Remove does.
  e->next = e->prev = nullptr;
  --m_count;
}

int NxList::PlaceNew(NxListEntry *e, NxListEntry *at, bool after)
{
  if (!e)
    return 0;
  if (after)
    LinkAfter(e, at);
  else
    LinkBefore(e, at);
  m_current = e;
  return 1;
}

int NxList::MoveNextTo(NxListEntry *moving, NxListEntry *target, bool after)
{
  // Judged before anything is unlinked, so a refused move leaves the order and the cursor as they
  // were.
  if (!moving || !target || target == moving || (after ? target->next : target->prev) == moving)
    return 0;
  Unlink(moving);
  if (after)
    LinkAfter(moving, target);
  else
    LinkBefore(moving, target);
  m_current = moving;
  return 1;
}

void NxList::CopyInto(NxList *into) const
{
  into->SetName(GetName());
  // Append runs on the receiving list, so the entries are of its kind and its cursor ends on the
  // last one copied.
  for (NxListEntry *e = m_first; e; e = e->next)
    into->Append(e->data);
}

NxList *NxList::Clone() const
{
  auto *l = new (std::nothrow) NxList;
  if (l)
    CopyInto(l);
  return l;
}

uintptr_t NxList::First()
{
  m_current = m_first;
  return m_current ? m_current->data : 0;
}

uintptr_t NxList::Last()
{
  m_current = m_last;
  return m_current ? m_current->data : 0;
}

uintptr_t NxList::Next(uintptr_t data)
{
  if (data)
    Seek(data);
  if (m_current)
    m_current = m_current->next;
  // A stored value of 0 looks the same as the end of the list to a caller that stops at 0.
  return m_current ? m_current->data : 0;
}

uintptr_t NxList::Prev(uintptr_t data)
{
  if (data)
    Seek(data);
  if (m_current)
    m_current = m_current->prev;
  return m_current ? m_current->data : 0;
}

uintptr_t NxList::Current() { return m_current ? m_current->data : 0; }

int NxList::SetData(uintptr_t newData, uintptr_t at)
{
  if (at)
    Seek(at);
  if (!m_current)
    return 0;
  m_current->data = newData;
  return 1;
}

void NxList::Sort(NxEntryCompare compare)
{
  if (m_count < 2 || !compare)
    return;
  NxListEntry *e = m_first;
  // Equal neighbours count as ordered.
  while (e->next && compare(&e, &e->next) <= 0)
    e = e->next;
  if (!e->next)
    return;  // already in order: links and cursor stay as they are
  // A bottom-up merge sort over the shared buffer (twice the count): it
  // stays within bounds whatever the comparison answers, also for
  // comparisons that are no order (unnamed entries equal to all).
  std::vector<NxListEntry *> &all = SortBuffer();
  // The comparison must not sort another list: that would overwrite, and perhaps reallocate, the
  // buffer in use here.
  size_t n = size_t(m_count);
  if (all.size() < 2 * n)
    all.resize(2 * n, nullptr);
  NxListEntry **buf = all.data(), **tmp = all.data() + n;
  size_t k = 0;
  for (e = m_first; e; e = e->next)
    buf[k++] = e;
  // Sorted runs double in length each pass: five entries take widths 1, 2 and 4. A run without a
  // partner has mid equal to hi and is just copied across.
  for (size_t width = 1; width < n; width *= 2) {
    for (size_t lo = 0; lo < n; lo += 2 * width) {
      size_t mid = std::min(lo + width, n), hi = std::min(lo + 2 * width, n);
      size_t i = lo, j = mid, o = lo;
      // The right run's entry goes first only when strictly smaller, so entries that compare equal
      // keep their order.
      while (i < mid && j < hi)
        tmp[o++] = compare(&buf[j], &buf[i]) < 0 ? buf[j++] : buf[i++];
      while (i < mid)
        tmp[o++] = buf[i++];
      while (j < hi)
        tmp[o++] = buf[j++];
    }
    std::swap(buf, tmp);
  }
  // After the last swap buf is the half that holds the merged result, whichever half that is.
  m_first = buf[0];
  m_last = buf[n - 1];
  for (size_t i = 0; i < n; ++i) {
    buf[i]->prev = i ? buf[i - 1] : nullptr;
    buf[i]->next = i + 1 < n ? buf[i + 1] : nullptr;
  }
  m_current = nullptr;
}

uintptr_t NxList::Remove(uintptr_t data)
{
  if (data)
    Seek(data);
  NxListEntry *e = m_current;
  if (!e)
    return 0;
  // The cursor moves on before the entry is deleted, so it never points to freed memory; removing
  // the last entry leaves it null.
  m_current = e->next;
  Unlink(e);
  delete e;
  return m_current ? m_current->data : 0;
}

uintptr_t NxList::Find(uintptr_t data)
{
  NxListEntry *e = Seek(data);
  return e ? e->data : 0;
}

int NxList::Append(uintptr_t data) { return PlaceNew(NewEntry(data), nullptr, false); }

int NxList::Prepend(uintptr_t data) { return PlaceNew(NewEntry(data), nullptr, true); }

int NxList::MoveBefore(uintptr_t data)
{
  // The cursor entry is the target here, so the moving entry is looked up with EntryOf; Seek would
  // shift the cursor onto it.
  NxListEntry *at = m_current;
  if (!at || !data || at->data == data)
    return 0;
  return MoveNextTo(EntryOf(data), at, false);
}

int NxList::MoveAfter(uintptr_t data)
{
  NxListEntry *at = m_current;
  if (!at || !data || at->data == data)
    return 0;
  return MoveNextTo(EntryOf(data), at, true);
}

int NxList::InsertBefore(uintptr_t data)
{
  if (!m_current)
    return 0;
  return PlaceNew(NewEntry(data), m_current, false);
}

int NxList::InsertAfter(uintptr_t data)
{
  if (!m_current)
    return 0;
  return PlaceNew(NewEntry(data), m_current, true);
}

int NxList::MoveItems(const NxList *other, uintptr_t anchor, int where)
{
  if (!other || other->m_count == 0 || where == NX_MOVE_NOWHERE)
    return 0;
  bool after = where == NX_MOVE_AFTER;
  // The first entry of each data, found once: the moves stay linear in the
  // length of both lists.
  std::unordered_map<uintptr_t, NxListEntry *> entryOf;
  entryOf.reserve(size_t(m_count));
  for (NxListEntry *e = m_first; e; e = e->next)
    entryOf.emplace(e->data, e);
  NxListEntry *at = nullptr;
  if (anchor) {
    auto it = entryOf.find(anchor);
    if (it == entryOf.end())
      return 0;
    at = it->second;
  }
  std::vector<NxListEntry *> moved;
  std::unordered_set<NxListEntry *> movedSet;
  moved.reserve(size_t(other->m_count));
  // Every value is looked up before the first unlink, so one that is absent ends the call with
  // nothing changed.
  for (NxListEntry *o = other->m_first; o; o = o->next) {
    auto it = entryOf.find(o->data);
    if (it == entryOf.end())
      return 0;
    if (movedSet.insert(it->second).second)  // data named twice moves once
      moved.push_back(it->second);
  }
  if (at && movedSet.count(at)) {
    // Dropping a selection onto one of its own entries: take the nearest
    // unmoved neighbour in the search direction; with none, nothing changes.
    NxListEntry *e = at;
    // In A B C D, moving B and C before B makes D the anchor; moving them after C makes it A.
    while (e && movedSet.count(e))
      e = after ? e->prev : e->next;
    if (!e)
      return 0;
    at = e;
  }
  // All are taken out first, so the ends used below are entries that stay, or null when every
  // entry moves.
  for (NxListEntry *e : moved)
    Unlink(e);
  NxListEntry *prev = nullptr;
  // Only the first entry is placed by the anchor; the others chain behind it. In A B C D, moving
  // D, A after B gives B D A C.
  for (NxListEntry *e : moved) {
    if (prev)
      LinkAfter(e, prev);
    else if (after)
      LinkAfter(e, at ? at : m_last);
    else
      LinkBefore(e, at ? at : m_first);
    prev = e;
  }
  m_current = prev;
  return 1;
}

void NxList::SetName(const char *name)
{
  // The flag keeps an empty name apart from no name, which GetName reports as null.
  m_hasName = name != nullptr;
  m_name = name ? name : "";
}

int NxList::IndexOf(uintptr_t data)
{
  // The count must start at the front, so with repeated data the cursor goes to the first match
  // even if it stood on a later one.
  int i = 1;
  for (NxListEntry *e = m_first; e; e = e->next, ++i)
    if (e->data == data) {
      m_current = e;
      return i;
    }
  m_current = nullptr;
  return -1;
}

// ---------------------------------------------------------------------------
// NxIdList

NxListEntry *NxIdList::NewEntry(uintptr_t data) { return new (std::nothrow) NxIdListEntry(data); }

NxIdListEntry *NxIdList::NewIdEntry(int id, uintptr_t data) { return new (std::nothrow) NxIdListEntry(data, id); }

NxList *NxIdList::Clone() const
{
  auto *l = new (std::nothrow) NxIdList;
  if (!l)
    return nullptr;
  l->SetName(GetName());
  // CopyInto would lose the IDs, since Append makes entries without one.
  for (NxListEntry *e = m_first; e; e = e->next)
    l->AppendWithId(static_cast<NxIdListEntry *>(e)->id, e->data);
  return l;
}

int NxIdList::Append(uintptr_t data) { return NxList::Append(data); }
int NxIdList::Prepend(uintptr_t data) { return NxList::Prepend(data); }
int NxIdList::InsertAfter(uintptr_t data) { return NxList::InsertAfter(data); }

int NxIdList::InsertEntryBefore(NxIdListEntry *entry)
{
  if (!m_current || !entry)
    return 0;
  // From here the list owns the entry and will delete it.
  LinkBefore(entry, m_current);
  m_current = entry;
  return 1;
}

int NxIdList::GetId(uintptr_t data)
{
  if (data)
    Seek(data);
  // LIST_NO_ID can mean that there is no cursor entry or that the entry has no ID.
  return m_current ? static_cast<NxIdListEntry *>(m_current)->id : LIST_NO_ID;
}

uintptr_t NxIdList::FindById(int id)
{
  if (m_current && static_cast<NxIdListEntry *>(m_current)->id == id)
    return m_current->data;
  m_current = EntryOfId(id);
  return m_current ? m_current->data : 0;
}

bool NxIdList::AllIdsAtLeast(int minimum) const
{
  for (NxListEntry *e = m_first; e; e = e->next) {
    int id = static_cast<NxIdListEntry *>(e)->id;
    // With a minimum of 1, an entry without an ID fails too, as LIST_NO_ID is below 1. An empty
    // list passes.
    if (minimum == LIST_NO_ID ? id == LIST_NO_ID : id < minimum)
      return false;
  }
  return true;
}

int NxIdList::FindDuplicateId() const
{
  // The first entry from the front whose ID a later one repeats is the
  // first entry whose ID occurs at least twice.
  std::unordered_map<int, int> seen;
  seen.reserve(size_t(m_count));
  // Counting first keeps this linear. For IDs 4, 9, 9, 4 the second pass returns 4, though 9 is
  // the first to be repeated.
  for (NxListEntry *e = m_first; e; e = e->next)
    ++seen[static_cast<NxIdListEntry *>(e)->id];
  for (NxListEntry *e = m_first; e; e = e->next) {
    int id = static_cast<NxIdListEntry *>(e)->id;
    if (id != LIST_NO_ID && seen[id] > 1)
      return id;
  }
  return LIST_NO_ID;
}

void NxIdList::SortById() { Sort(CompareEntryIds); }

int NxIdList::IndexOfId(int id)
{
  int i = 1;
  for (NxListEntry *e = m_first; e; e = e->next, ++i)
    if (static_cast<NxIdListEntry *>(e)->id == id) {
      m_current = e;
      return i;
    }
  // The cursor stays where it was, whereas IndexOf clears it on a miss.
  return LIST_NO_ID;
}

NxListEntry *NxIdList::EntryOfId(int id) const
{
  for (NxListEntry *e = m_first; e; e = e->next)
    if (static_cast<NxIdListEntry *>(e)->id == id)
      return e;
  return nullptr;
}

bool NxIdList::Contains(uintptr_t data) { return Seek(data) != nullptr; }

int NxIdList::AppendWithId(int id, uintptr_t data) { return PlaceNew(NewIdEntry(id, data), nullptr, false); }

int NxIdList::PrependWithId(int id, uintptr_t data) { return PlaceNew(NewIdEntry(id, data), nullptr, true); }

int NxIdList::MoveBeforeId(int id)
{
  if (!m_current)
    return 0;
  // The roles are the reverse of MoveBefore: the cursor entry moves and the entry found is the
  // target.
  return MoveNextTo(m_current, EntryOfId(id), false);
}

int NxIdList::MoveAfterId(int id)
{
  if (!m_current)
    return 0;
  return MoveNextTo(m_current, EntryOfId(id), true);
}

int NxIdList::InsertBeforeWithId(int id, uintptr_t data)
{
  if (!m_current)
    return 0;
  return PlaceNew(NewIdEntry(id, data), m_current, false);
}

int NxIdList::InsertAfterWithId(int id, uintptr_t data)
{
  if (!m_current)
    return 0;
  return PlaceNew(NewIdEntry(id, data), m_current, true);
}

int NxIdList::Dump()
{
  int lines = 0;
  for (NxListEntry *e = m_first; e; e = e->next) {
    int id = static_cast<NxIdListEntry *>(e)->id;
    ++lines;
    if (id != LIST_NO_ID)
      printf("\t%3d:  %5ld\n", lines, long(id));
    else
      printf("\t%3d:  %s\n", lines, "No ID found");
  }
  // Walking the links checks the stored count against the entries really reachable.
  if (lines != m_count)
    printf("\tList Error: num %d != %d\n", m_count, lines);
  fflush(stdout);
  return m_count;
}

int NxIdList::SetId(int id, uintptr_t data)
{
  if (data)
    Seek(data);
  if (!m_current)
    return 0;
  // Neither uniqueness nor order is looked after: a list sorted by ID may need SortById again.
  static_cast<NxIdListEntry *>(m_current)->id = id;
  return 1;
}
