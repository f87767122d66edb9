/*
 * Keeps untyped elements in a singly linked chain with a head, a tail and a count, so appending
 * needs no walk. Removing a single node ends in Unlink, which repairs the links before the element
 * is released; Clear likewise empties the list before it releases anything. Nth remembers the node
 * it last returned, and inserting by position or removing drops that memory, since the node may be
 * gone or its index shifted.
 */
#include "nxset/nxlist.h"

#include "nxu/nxmalloc.h"

#include <cstdlib>
#include <new>

namespace nxset {

namespace {

NxListNode *new_node(void *elem)
{
    auto *n = static_cast<NxListNode *>(nxmalloc(sizeof(NxListNode)));
    if (!n)
        abort();
    n->next = nullptr;
    n->elem = elem;
    return n;
}

} // namespace

void *NxList::operator new(size_t size)
{
    void *p = nxmalloc(size);
    if (!p)
        abort();
    return p;
}

void NxList::operator delete(void *p)
{
    nxfree(p);
}

NxList *NxList::New(Deleter deleter)
{
    return new NxList(deleter);
}

void NxList::Delete(NxList *list)
{
    delete list;
}

void NxList::FreeElem(void *elem)
{
    if (deleter_)
        deleter_(elem);
    else
        free(elem);
}

int NxList::Append(void *elem)
{
    NxListNode *n = new_node(elem);
    if (tail_)
        tail_->next = n;
    else
        head_ = n;
    tail_ = n;
    // The position remembered by Nth stays valid here, since appending shifts no index.
    count_++;
    return 0;
}

int NxList::InsertAt(void *elem, int n)
{
    if (n < 0)
        return -1;
    if (n == 0) {
        NxListNode *node = new_node(elem);
        node->next = head_;
        head_ = node;
        if (!tail_)
            tail_ = node;
        count_++;
        ForgetPosition();
        return 0;
    }
    if (n > count_)
        return -1;
    NxListNode *after = head_;
    // Stops on the n-th node counted from 1: for n = 2 it steps once, and the new node gets index
    // 2.
    for (int i = 1; i < n; ++i)
        after = after->next;
    NxListNode *node = new_node(elem);
    node->next = after->next;
    after->next = node;
    if (tail_ == after)
        tail_ = node;
    count_++;
    ForgetPosition();
    return 0;
}

void *NxList::Nth(int n)
{
    if (n < 0 || n >= count_)
        return nullptr;
    NxListNode *node;
    int i;
    // The remembered node helps only when it is not past n: after Nth(5), Nth(7) takes two steps,
    // but Nth(4) restarts at the head and takes four.
    if (pos_node_ && pos_index_ <= n) {
        node = pos_node_;
        i = pos_index_;
    } else {
        node = head_;
        i = 0;
    }
    for (; i < n; ++i)
        node = node->next;
    pos_node_ = node;
    pos_index_ = n;
    return node->elem;
}

void *NxList::Find(const void *key, Compare cmp) const
{
    for (NxListNode *n = head_; n; n = n->next)
        if (cmp ? cmp(n->elem, key) : n->elem == key)
            return n->elem;
    return nullptr;
}

void NxList::Unlink(NxListNode *prev, NxListNode *node)
{
    if (prev)
        prev->next = node->next;
    else
        head_ = node->next;
    if (tail_ == node)
        tail_ = prev;
    count_--;
    ForgetPosition();
    // Read before the node is freed and released last, so a deleter that looks into the list no
    // longer finds this node.
    void *elem = node->elem;
    nxfree(node);
    FreeElem(elem);
}

int NxList::Remove(const void *key, Compare cmp)
{
    NxListNode *prev = nullptr;
    for (NxListNode *n = head_; n; prev = n, n = n->next)
        if (cmp ? cmp(n->elem, key) : n->elem == key) {
            Unlink(prev, n);
            // Returns at once, because n is freed and the loop's step would read it.
            return 0;
        }
    return -1;
}

int NxList::RemoveAt(int n)
{
    if (count_ == 0)
        return -1;
    if (n < 0 || n >= count_)
        return 0;
    NxListNode *prev = nullptr;
    NxListNode *node = head_;
    for (int i = 0; i < n; ++i) {
        prev = node;
        node = node->next;
    }
    Unlink(prev, node);
    return 0;
}

void *NxList::RemoveCurrent(NxListCursor *c)
{
    if (!c || !c->current)
        return c && c->next ? c->next->elem : nullptr;
    NxListNode *node = c->current;
    NxListNode *before = c->prev;
    if (!before || before->next != node) {
        // Only one step back is remembered; after a removal find it again.
        before = nullptr;
        for (NxListNode *n = head_; n && n != node; n = n->next)
            before = n;
    }
    c->next = node->next;
    c->current = before;
    // The new current node's own predecessor is not known, so null makes a second removal in a row
    // search from the head.
    c->prev = nullptr;
    Unlink(before, node);
    return c->next ? c->next->elem : nullptr;
}

void NxList::Clear()
{
    // Unlinked first so that a deleter that reaches back into the list sees it empty.
    NxListNode *n = head_;
    head_ = tail_ = nullptr;
    count_ = 0;
    ForgetPosition();
    while (n) {
        NxListNode *next = n->next;
        void *elem = n->elem;
        nxfree(n);
        FreeElem(elem);
        n = next;
    }
}

} // namespace nxset
