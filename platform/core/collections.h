// The collections of the MFC-shaped API: lists, arrays and maps of pointers,
// strings and words, with POSITION-style iteration.
//
// Iteration order is fixed, because program code shows a category's "map
// order" to the user and writes it to files:
// - lists: head to tail, in the order the program placed the elements;
// - arrays: by index;
// - maps: in insertion order of the keys. SetAt on a key that is present
//   replaces the value and keeps its place; a key removed and set again goes
//   to the end. RemoveAll empties the order. The order does not depend on the
//   hash table size or on rehashing.
//
// Maps are hash tables (constant-time look-up, insertion and removal) whose
// associations are also chained in insertion order; lists are doubly linked
// (constant-time insertion and removal at a position). A POSITION stays valid
// until its own element is removed, so a loop may remove the element that
// GetNext or GetNextAssoc just returned.
//
// The allocation block sizes and hash table sizes that callers pass are
// accepted; they tune nothing here.
#pragma once

#include <cstring>
#include <utility>
#include <vector>

#include "platform/core/basetypes.h"
#include "platform/core/cstring.h"
#include "platform/core/object.h"

typedef intptr_t INT_PTR;
struct __POSITION {};
typedef __POSITION *POSITION;

// Hashes of the keys the maps use (FNV-1a over the bytes; a mix for words and pointers).
UINT NxHashKey(const char *key);
UINT NxHashKey(uintptr_t key);

// ---------------------------------------------------------------- lists

template <class T> class NxListOf {
  struct Node {
    Node *next;
    Node *prev;
    T data;
  };

public:
  explicit NxListOf(INT_PTR blockSize = 10) { (void)blockSize; }
  NxListOf(const NxListOf &) = delete;
  NxListOf &operator=(const NxListOf &) = delete;
  ~NxListOf() { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }

  T &GetHead() { return m_head->data; }
  const T &GetHead() const { return m_head->data; }
  T &GetTail() { return m_tail->data; }
  const T &GetTail() const { return m_tail->data; }

  T RemoveHead()
  {
    Node *n = m_head;
    T v = std::move(n->data);
    Unlink(n);
    return v;
  }
  T RemoveTail()
  {
    Node *n = m_tail;
    T v = std::move(n->data);
    Unlink(n);
    return v;
  }

  POSITION AddHead(const T &v) { return InsertBefore(GetHeadPosition(), v); }
  POSITION AddTail(const T &v) { return InsertAfter(GetTailPosition(), v); }
  // Appends (prepends) copies of another list's elements, in its order.
  void AddTail(const NxListOf *other)
  {
    for (Node *n = other->m_head; n; n = n->next)
      AddTail(n->data);
  }
  void AddHead(const NxListOf *other)
  {
    for (Node *n = other->m_tail; n; n = n->prev)
      AddHead(n->data);
  }

  void RemoveAll()
  {
    Node *n = m_head;
    while (n) {
      Node *next = n->next;
      delete n;
      n = next;
    }
    m_head = m_tail = nullptr;
    m_count = 0;
  }

  POSITION GetHeadPosition() const { return Pos(m_head); }
  POSITION GetTailPosition() const { return Pos(m_tail); }
  // The element at pos; pos moves to the next (previous) one, null after the end.
  T &GetNext(POSITION &pos)
  {
    Node *n = NodeOf(pos);
    pos = Pos(n->next);
    return n->data;
  }
  const T &GetNext(POSITION &pos) const
  {
    Node *n = NodeOf(pos);
    pos = Pos(n->next);
    return n->data;
  }
  T &GetPrev(POSITION &pos)
  {
    Node *n = NodeOf(pos);
    pos = Pos(n->prev);
    return n->data;
  }
  const T &GetPrev(POSITION &pos) const
  {
    Node *n = NodeOf(pos);
    pos = Pos(n->prev);
    return n->data;
  }
  T &GetAt(POSITION pos) { return NodeOf(pos)->data; }
  const T &GetAt(POSITION pos) const { return NodeOf(pos)->data; }
  void SetAt(POSITION pos, const T &v) { NodeOf(pos)->data = v; }
  void RemoveAt(POSITION pos) { Unlink(NodeOf(pos)); }

  // A null position inserts at the head (InsertBefore) or the tail (InsertAfter).
  POSITION InsertBefore(POSITION pos, const T &v)
  {
    Node *at = NodeOf(pos);
    Node *n = new Node{at, at ? at->prev : m_tail, v};
    if (!at) {
      // before "nothing": at the head of the list
      n->next = m_head;
      n->prev = nullptr;
    }
    Link(n);
    return Pos(n);
  }
  POSITION InsertAfter(POSITION pos, const T &v)
  {
    Node *at = NodeOf(pos);
    Node *n = new Node{at ? at->next : nullptr, at, v};
    if (!at) {
      n->prev = m_tail;
      n->next = nullptr;
    }
    Link(n);
    return Pos(n);
  }

  // The first element equal to v after startAfter (from the head when null).
  POSITION Find(const T &v, POSITION startAfter = nullptr) const
  {
    Node *n = startAfter ? NodeOf(startAfter)->next : m_head;
    for (; n; n = n->next)
      if (n->data == v)
        return Pos(n);
    return nullptr;
  }
  // The index-th element from the head (0-based), null when out of range.
  POSITION FindIndex(INT_PTR index) const
  {
    if (index < 0 || index >= m_count)
      return nullptr;
    Node *n = m_head;
    while (index-- > 0)
      n = n->next;
    return Pos(n);
  }

private:
  static POSITION Pos(Node *n) { return reinterpret_cast<POSITION>(n); }
  static Node *NodeOf(POSITION p) { return reinterpret_cast<Node *>(p); }
  void Link(Node *n)
  {
    if (n->prev)
      n->prev->next = n;
    else
      m_head = n;
    if (n->next)
      n->next->prev = n;
    else
      m_tail = n;
    ++m_count;
  }
  void Unlink(Node *n)
  {
    if (n->prev)
      n->prev->next = n->next;
    else
      m_head = n->next;
    if (n->next)
      n->next->prev = n->prev;
    else
      m_tail = n->prev;
    --m_count;
    delete n;
  }

  Node *m_head = nullptr;
  Node *m_tail = nullptr;
  INT_PTR m_count = 0;
};

// Lists of object pointers (not owned), untyped pointers and strings.
class CObList : public CObject, public NxListOf<CObject *> {
public:
  explicit CObList(INT_PTR blockSize = 10) : NxListOf<CObject *>(blockSize) {}
};
class CPtrList : public CObject, public NxListOf<void *> {
public:
  explicit CPtrList(INT_PTR blockSize = 10) : NxListOf<void *>(blockSize) {}
};
class CStringList : public CObject, public NxListOf<CString> {
public:
  explicit CStringList(INT_PTR blockSize = 10) : NxListOf<CString>(blockSize) {}
  POSITION AddHead(const char *s) { return NxListOf<CString>::AddHead(CString(s)); }
  POSITION AddTail(const char *s) { return NxListOf<CString>::AddTail(CString(s)); }
  using NxListOf<CString>::AddHead;
  using NxListOf<CString>::AddTail;
};

// ---------------------------------------------------------------- arrays

template <class T> class NxArrayOf {
public:
  NxArrayOf() = default;
  NxArrayOf(const NxArrayOf &) = delete;
  NxArrayOf &operator=(const NxArrayOf &) = delete;

  INT_PTR GetSize() const { return INT_PTR(m_v.size()); }
  INT_PTR GetCount() const { return INT_PTR(m_v.size()); }
  INT_PTR GetUpperBound() const { return INT_PTR(m_v.size()) - 1; }
  BOOL IsEmpty() const { return m_v.empty(); }
  // New elements are value-initialised (null pointers, zeros, empty strings).
  void SetSize(INT_PTR size, INT_PTR growBy = -1)
  {
    (void)growBy;
    m_v.resize(size > 0 ? size_t(size) : 0);
  }
  void FreeExtra() { m_v.shrink_to_fit(); }
  void RemoveAll() { m_v.clear(); }

  const T &GetAt(INT_PTR i) const { return m_v[size_t(i)]; }
  T &ElementAt(INT_PTR i) { return m_v[size_t(i)]; }
  void SetAt(INT_PTR i, const T &v) { m_v[size_t(i)] = v; }
  T &operator[](INT_PTR i) { return m_v[size_t(i)]; }
  const T &operator[](INT_PTR i) const { return m_v[size_t(i)]; }
  T *GetData() { return m_v.data(); }
  const T *GetData() const { return m_v.data(); }

  // Sets element i, growing the array when i is past its end.
  void SetAtGrow(INT_PTR i, const T &v)
  {
    if (size_t(i) >= m_v.size())
      m_v.resize(size_t(i) + 1);
    m_v[size_t(i)] = v;
  }
  INT_PTR Add(const T &v)
  {
    m_v.push_back(v);
    return INT_PTR(m_v.size()) - 1;
  }
  INT_PTR Append(const NxArrayOf &other)
  {
    INT_PTR first = GetSize();
    m_v.insert(m_v.end(), other.m_v.begin(), other.m_v.end());
    return first;
  }
  void Copy(const NxArrayOf &other)
  {
    if (&other != this)
      m_v = other.m_v;
  }
  // Inserts count copies of v at i (i past the end grows the array first).
  void InsertAt(INT_PTR i, const T &v, INT_PTR count = 1)
  {
    if (count <= 0)
      return;
    if (size_t(i) > m_v.size())
      m_v.resize(size_t(i));
    m_v.insert(m_v.begin() + i, size_t(count), v);
  }
  void InsertAt(INT_PTR i, const NxArrayOf *other)
  {
    if (size_t(i) > m_v.size())
      m_v.resize(size_t(i));
    std::vector<T> copy = other->m_v;  // other may be this array
    m_v.insert(m_v.begin() + i, copy.begin(), copy.end());
  }
  void RemoveAt(INT_PTR i, INT_PTR count = 1) { m_v.erase(m_v.begin() + i, m_v.begin() + i + count); }

private:
  std::vector<T> m_v;
};

class CPtrArray : public CObject, public NxArrayOf<void *> {};
class CObArray : public CObject, public NxArrayOf<CObject *> {};
class CStringArray : public CObject, public NxArrayOf<CString> {
public:
  INT_PTR Add(const char *s) { return NxArrayOf<CString>::Add(CString(s)); }
  using NxArrayOf<CString>::Add;
};
class CDWordArray : public CObject, public NxArrayOf<DWORD> {};
class CUIntArray : public CObject, public NxArrayOf<UINT> {};
class CWordArray : public CObject, public NxArrayOf<WORD> {};
class CByteArray : public CObject, public NxArrayOf<BYTE> {};

// ---------------------------------------------------------------- maps

// K is the stored key type; the maps below pass keys by their argument type.
template <class K, class V> class NxMapOf {
  struct Assoc {
    Assoc *nextInBucket;
    Assoc *prev;  // insertion order
    Assoc *next;
    UINT hash;
    K key;
    V value;
  };

public:
  explicit NxMapOf(INT_PTR blockSize = 10) { (void)blockSize; }
  NxMapOf(const NxMapOf &) = delete;
  NxMapOf &operator=(const NxMapOf &) = delete;
  ~NxMapOf() { RemoveAll(); }

  INT_PTR GetCount() const { return m_count; }
  INT_PTR GetSize() const { return m_count; }
  BOOL IsEmpty() const { return m_count == 0; }
  // Hash table size: a hint for the first allocation; the table grows with the map.
  void InitHashTable(UINT size, BOOL allocNow = TRUE)
  {
    (void)allocNow;
    if (m_count == 0 && size > 0)
      m_buckets.assign(size, nullptr);
  }
  UINT GetHashTableSize() const { return UINT(m_buckets.size()); }

  void RemoveAll()
  {
    Assoc *a = m_first;
    while (a) {
      Assoc *next = a->next;
      delete a;
      a = next;
    }
    m_first = m_last = nullptr;
    m_count = 0;
    m_buckets.clear();
  }

  POSITION GetStartPosition() const { return reinterpret_cast<POSITION>(m_first); }

protected:
  // Keys are compared as KeyRef (a string view for strings: no copy per look-up).
  template <class KeyRef> Assoc *Find(const KeyRef &key, UINT hash) const
  {
    if (m_buckets.empty())
      return nullptr;
    for (Assoc *a = m_buckets[hash % m_buckets.size()]; a; a = a->nextInBucket)
      if (a->hash == hash && KeyRef(a->key) == key)
        return a;
    return nullptr;
  }
  template <class KeyRef> V &Slot(const KeyRef &key, UINT hash)
  {
    if (Assoc *a = Find(key, hash))
      return a->value;
    if (size_t(m_count) >= m_buckets.size())
      Grow();
    Assoc *a = new Assoc{nullptr, m_last, nullptr, hash, K(key), V()};
    size_t b = hash % m_buckets.size();
    a->nextInBucket = m_buckets[b];
    m_buckets[b] = a;
    if (m_last)
      m_last->next = a;
    else
      m_first = a;
    m_last = a;
    ++m_count;
    return a->value;
  }
  template <class KeyRef> BOOL Remove(const KeyRef &key, UINT hash)
  {
    if (m_buckets.empty())
      return FALSE;
    Assoc **link = &m_buckets[hash % m_buckets.size()];
    for (; *link; link = &(*link)->nextInBucket) {
      Assoc *a = *link;
      if (a->hash != hash || !(KeyRef(a->key) == key))
        continue;
      *link = a->nextInBucket;
      if (a->prev)
        a->prev->next = a->next;
      else
        m_first = a->next;
      if (a->next)
        a->next->prev = a->prev;
      else
        m_last = a->prev;
      --m_count;
      delete a;
      return TRUE;
    }
    return FALSE;
  }
  static Assoc *Step(POSITION &pos)
  {
    Assoc *a = reinterpret_cast<Assoc *>(pos);
    pos = reinterpret_cast<POSITION>(a->next);
    return a;
  }

private:
  void Grow()
  {
    size_t size = m_buckets.empty() ? 17 : m_buckets.size() * 2 + 1;
    std::vector<Assoc *> buckets(size, nullptr);
    for (Assoc *a = m_first; a; a = a->next) {
      size_t b = a->hash % size;
      a->nextInBucket = buckets[b];
      buckets[b] = a;
    }
    m_buckets.swap(buckets);
  }

  std::vector<Assoc *> m_buckets;
  Assoc *m_first = nullptr;
  Assoc *m_last = nullptr;
  INT_PTR m_count = 0;
};

// Keys compare exactly (case-sensitive, byte for byte).
template <class V> class NxMapStringTo : public NxMapOf<CString, V> {
  using Base = NxMapOf<CString, V>;
  static std::string_view Ref(const char *key) { return key ? std::string_view(key) : std::string_view(); }

public:
  explicit NxMapStringTo(INT_PTR blockSize = 10) : Base(blockSize) {}
  BOOL Lookup(const char *key, V &value) const
  {
    auto *a = Base::Find(Ref(key), NxHashKey(key));
    if (!a)
      return FALSE;
    value = a->value;
    return TRUE;
  }
  // The value of key, inserted (null, zero or empty) when absent.
  V &operator[](const char *key) { return Base::Slot(Ref(key), NxHashKey(key)); }
  void SetAt(const char *key, const V &value) { (*this)[key] = value; }
  BOOL RemoveKey(const char *key) { return Base::Remove(Ref(key), NxHashKey(key)); }
  void GetNextAssoc(POSITION &pos, CString &key, V &value) const
  {
    auto *a = Base::Step(pos);
    key = a->key;
    value = a->value;
  }
};

template <class K, class V> class NxMapScalarTo : public NxMapOf<K, V> {
  using Base = NxMapOf<K, V>;

public:
  explicit NxMapScalarTo(INT_PTR blockSize = 10) : Base(blockSize) {}
  BOOL Lookup(K key, V &value) const
  {
    auto *a = Base::Find(key, NxHashKey(uintptr_t(key)));
    if (!a)
      return FALSE;
    value = a->value;
    return TRUE;
  }
  V &operator[](K key) { return Base::Slot(key, NxHashKey(uintptr_t(key))); }
  void SetAt(K key, const V &value) { (*this)[key] = value; }
  BOOL RemoveKey(K key) { return Base::Remove(key, NxHashKey(uintptr_t(key))); }
  void GetNextAssoc(POSITION &pos, K &key, V &value) const
  {
    auto *a = Base::Step(pos);
    key = a->key;
    value = a->value;
  }
};

class CMapStringToOb : public CObject, public NxMapStringTo<CObject *> {
public:
  explicit CMapStringToOb(INT_PTR blockSize = 10) : NxMapStringTo<CObject *>(blockSize) {}
};
class CMapStringToPtr : public CObject, public NxMapStringTo<void *> {
public:
  explicit CMapStringToPtr(INT_PTR blockSize = 10) : NxMapStringTo<void *>(blockSize) {}
};
class CMapStringToString : public CObject, public NxMapStringTo<CString> {
public:
  explicit CMapStringToString(INT_PTR blockSize = 10) : NxMapStringTo<CString>(blockSize) {}
  void SetAt(const char *key, const char *value) { (*this)[key] = CString(value); }
  using NxMapStringTo<CString>::SetAt;
};
class CMapPtrToPtr : public CObject, public NxMapScalarTo<void *, void *> {
public:
  explicit CMapPtrToPtr(INT_PTR blockSize = 10) : NxMapScalarTo<void *, void *>(blockSize) {}
};
class CMapPtrToWord : public CObject, public NxMapScalarTo<void *, WORD> {
public:
  explicit CMapPtrToWord(INT_PTR blockSize = 10) : NxMapScalarTo<void *, WORD>(blockSize) {}
};
class CMapWordToPtr : public CObject, public NxMapScalarTo<WORD, void *> {
public:
  explicit CMapWordToPtr(INT_PTR blockSize = 10) : NxMapScalarTo<WORD, void *>(blockSize) {}
};
class CMapWordToOb : public CObject, public NxMapScalarTo<WORD, CObject *> {
public:
  explicit CMapWordToOb(INT_PTR blockSize = 10) : NxMapScalarTo<WORD, CObject *>(blockSize) {}
};
