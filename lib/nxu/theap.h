// Timer heap: a binary min-heap of opaque data pointers ordered by a due time
// (milliseconds for the event loop), with a position table (a hash table keyed
// by the data) that finds any entry by its data in constant expected time. The
// table's hash and compare functions define when two data pointers stand for
// the same entry; its free function releases data that the heap drops.
#pragma once

#include "nxu/hash.h"

struct nxd_env;
struct timer_heap;

extern "C" {

// Null hash and compare functions key entries by the pointer itself; a null
// free function leaves dropped data to the caller. Returns null when out of memory.
timer_heap *heap_create(nxd_env *environment, hash_func hash, hash_cmp_func compare, hash_free_func release);
// Releases every data still in the heap through the free function, then the heap.
void heap_destroy(timer_heap *heap);

// Inserts data due at the given time. An entry whose data has the same key is
// removed first and its data released (unless it is this very pointer, which
// is only moved). Entries with equal due times come out in insertion order.
// 0, or -1 when out of memory (the heap is then unchanged).
int heap_insert(nxd_env *environment, timer_heap *heap, double due, void *data);
// Removes the entry keyed like data and releases its data: 1, or 0 when absent.
int heap_delete(nxd_env *environment, timer_heap *heap, const void *data);
// The earliest entry's data (and due time when asked), or null when empty.
void *heap_peek(const timer_heap *heap, double *due);
// The same, removed from the heap; the data is handed to the caller, not released.
void *heap_pop(timer_heap *heap, double *due);
int heap_count(const timer_heap *heap);

// Walks the entries in array order (not by due time). Valid while the heap is
// not changed.
struct heap_iter {
    const timer_heap *heap;
    int position;
};
heap_iter heap_iter_new(const timer_heap *heap);
// The next entry's data (and due time), or null past the last entry.
void *heap_iter_next(heap_iter *iterator, double *due);
}
