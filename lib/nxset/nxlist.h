// The small singly linked list that holds a set's attributes and callbacks.
// Nodes and heads are pool records. It lives in namespace nxset because the
// editor's toolkit has a different list class of the same name.
#pragma once

#include <cstddef>

namespace nxset {

struct NxListNode {
    NxListNode *next;
    void *elem;
};

class NxList;

// Where an iteration stands: the node to visit next, the list, the node last
// stepped onto and the one before it.
struct NxListCursor {
    NxListNode *next;
    NxList *list;
    NxListNode *current;
    NxListNode *prev;
};

class NxList {
public:
    typedef void (*Deleter)(void *elem);
    // True when the element matches the key.
    typedef bool (*Compare)(const void *elem, const void *key);

    // Null deleter: elements are freed with the general heap.
    static NxList *New(Deleter deleter);
    // Clears the list, then returns the head to the pool.
    static void Delete(NxList *list);

    int Append(void *elem);
    // n = 0: new head; n >= 1: after the n-th node. -1 when n passes the tail.
    int InsertAt(void *elem, int n);
    // Element of node n (from 0), null past the end. Walking forward from the
    // last node asked for is constant time, so ascending loops stay linear.
    void *Nth(int n);
    void *Find(const void *key, Compare cmp) const;
    int Contains(const void *key, Compare cmp) const { return Find(key, cmp) ? 1 : 0; }
    // Unlinks the first match and frees it. 0, or -1 when empty or not found.
    int Remove(const void *key, Compare cmp);
    // Unlinks node n and frees it. -1 when empty; past the end removes nothing, 0.
    int RemoveAt(int n);
    // Unlinks the cursor's current node and frees it; the cursor then stands on
    // the node before, so stepping on continues with the node after. Returns the
    // next element, or null.
    void *RemoveCurrent(NxListCursor *cursor);
    void Clear();

    int Count() const { return count_; }
    NxListNode *Head() const { return head_; }
    NxListNode *Tail() const { return tail_; }
    // Unlinks node `node` whose predecessor is `prev` (null for the head) and
    // frees element and node.
    void Unlink(NxListNode *prev, NxListNode *node);

    static void *operator new(size_t size);
    static void operator delete(void *p);

private:
    explicit NxList(Deleter deleter) : deleter_(deleter) {}
    ~NxList() { Clear(); }
    void FreeElem(void *elem);
    void ForgetPosition() { pos_node_ = nullptr; }

    NxListNode *head_ = nullptr;
    NxListNode *tail_ = nullptr;
    int count_ = 0;
    Deleter deleter_;
    int pos_index_ = 0;
    NxListNode *pos_node_ = nullptr;
};

} // namespace nxset
