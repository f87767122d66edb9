#include "nxu/theap.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

// A position-table node: which data sits where in the heap array.
struct PosNode {
    void *data;
    unsigned long hash;
    int position;
    PosNode *next;
};

struct Entry {
    double due;
    // Breaks ties between equal due times: lower numbers were inserted first.
    uint64_t order;
    void *data;
    PosNode *cell;
};

constexpr size_t kInitialBuckets = 128;
constexpr int kGrowthSpare = 1024;

} // namespace

struct timer_heap {
    nxd_env *environment;
    Entry *entries; // 1-based; entries[0] is unused
    int count;
    int capacity;
    uint64_t next_order;
    heap_hash_fn hash;
    heap_compare_fn compare;
    heap_free_fn release;
    PosNode **buckets;
    size_t bucket_mask;
    size_t nodes;
};

namespace {

unsigned long key_hash(const timer_heap *h, const void *data)
{
    if (h->hash)
        return h->hash(data);
    uintptr_t v = reinterpret_cast<uintptr_t>(data);
    return static_cast<unsigned long>(v ^ (v >> 16));
}

bool same_key(const timer_heap *h, const void *a, const void *b)
{
    return h->compare ? h->compare(a, b) == 0 : a == b;
}

// The link that holds the node keyed like data, or the chain's end.
PosNode **find_link(timer_heap *h, const void *data, unsigned long hv)
{
    PosNode **link = &h->buckets[hv & h->bucket_mask];
    while (*link && !((*link)->hash == hv && same_key(h, (*link)->data, data)))
        link = &(*link)->next;
    return link;
}

// Keeps chains short as the heap grows: the table doubles past one node per bucket.
bool grow_table(timer_heap *h)
{
    size_t size = (h->bucket_mask + 1) * 2;
    auto *fresh = static_cast<PosNode **>(calloc(size, sizeof(PosNode *)));
    if (!fresh)
        return false;
    for (size_t b = 0; b <= h->bucket_mask; ++b) {
        PosNode *n = h->buckets[b];
        while (n) {
            PosNode *next = n->next;
            PosNode **slot = &fresh[n->hash & (size - 1)];
            n->next = *slot;
            *slot = n;
            n = next;
        }
    }
    free(h->buckets);
    h->buckets = fresh;
    h->bucket_mask = size - 1;
    return true;
}

bool before(const Entry &a, const Entry &b)
{
    return a.due < b.due || (a.due == b.due && a.order < b.order);
}

void place(timer_heap *h, int position, const Entry &e)
{
    h->entries[position] = e;
    e.cell->position = position;
}

void sift_up(timer_heap *h, int position)
{
    Entry moving = h->entries[position];
    while (position > 1 && before(moving, h->entries[position / 2])) {
        place(h, position, h->entries[position / 2]);
        position /= 2;
    }
    place(h, position, moving);
}

void sift_down(timer_heap *h, int position)
{
    Entry moving = h->entries[position];
    for (;;) {
        int child = position * 2;
        if (child > h->count)
            break;
        if (child + 1 <= h->count && before(h->entries[child + 1], h->entries[child]))
            ++child;
        if (!before(h->entries[child], moving))
            break;
        place(h, position, h->entries[child]);
        position = child;
    }
    place(h, position, moving);
}

// Takes the entry at position out of the heap and its node out of the table;
// returns the data without releasing it.
void *remove_at(timer_heap *h, int position)
{
    Entry gone = h->entries[position];
    PosNode **link = find_link(h, gone.data, gone.cell->hash);
    *link = gone.cell->next;
    free(gone.cell);
    --h->nodes;
    int last = h->count--;
    if (position != last) {
        place(h, position, h->entries[last]);
        if (position > 1 && before(h->entries[position], h->entries[position / 2]))
            sift_up(h, position);
        else
            sift_down(h, position);
    }
    return gone.data;
}

} // namespace

extern "C" timer_heap *heap_create(nxd_env *environment, heap_hash_fn hash, heap_compare_fn compare,
                                   heap_free_fn release)
{
    auto *h = static_cast<timer_heap *>(calloc(1, sizeof(timer_heap)));
    if (!h)
        return nullptr;
    h->buckets = static_cast<PosNode **>(calloc(kInitialBuckets, sizeof(PosNode *)));
    if (!h->buckets) {
        free(h);
        return nullptr;
    }
    h->environment = environment;
    h->bucket_mask = kInitialBuckets - 1;
    h->hash = hash;
    h->compare = compare;
    h->release = release;
    return h;
}

extern "C" void heap_destroy(timer_heap *heap)
{
    if (!heap)
        return;
    for (int i = 1; i <= heap->count; ++i) {
        free(heap->entries[i].cell);
        if (heap->release)
            heap->release(heap->entries[i].data);
    }
    free(heap->entries);
    free(heap->buckets);
    free(heap);
}

extern "C" int heap_insert(nxd_env *, timer_heap *heap, double due, void *data)
{
    if (!heap || !data)
        return -1;
    unsigned long hv = key_hash(heap, data);
    PosNode **link = find_link(heap, data, hv);
    if (*link) {
        if ((*link)->data == data) {
            // Rescheduling the entry itself: move it, never release live data.
            remove_at(heap, (*link)->position);
            return heap_insert(nullptr, heap, due, data);
        }
        void *old = remove_at(heap, (*link)->position);
        if (heap->release)
            heap->release(old);
        link = find_link(heap, data, hv);
    }
    if (heap->capacity < heap->count + 1) {
        int capacity = heap->count + 1 + kGrowthSpare;
        auto *grown =
            static_cast<Entry *>(realloc(heap->entries, (static_cast<size_t>(capacity) + 1) * sizeof(Entry)));
        if (!grown)
            return -1;
        heap->entries = grown;
        heap->capacity = capacity;
    }
    if (heap->nodes >= heap->bucket_mask + 1) {
        if (grow_table(heap))
            link = find_link(heap, data, hv);
    }
    auto *node = static_cast<PosNode *>(malloc(sizeof(PosNode)));
    if (!node)
        return -1;
    *node = PosNode{data, hv, 0, nullptr};
    *link = node;
    ++heap->nodes;
    int position = ++heap->count;
    heap->entries[position] = Entry{due, heap->next_order++, data, node};
    sift_up(heap, position);
    return 0;
}

extern "C" int heap_delete(nxd_env *, timer_heap *heap, const void *data)
{
    if (!heap || !data)
        return 0;
    PosNode *node = *find_link(heap, data, key_hash(heap, data));
    if (!node)
        return 0;
    void *old = remove_at(heap, node->position);
    if (heap->release)
        heap->release(old);
    return 1;
}

extern "C" void *heap_peek(const timer_heap *heap, double *due)
{
    if (!heap || heap->count == 0)
        return nullptr;
    if (due)
        *due = heap->entries[1].due;
    return heap->entries[1].data;
}

extern "C" void *heap_pop(timer_heap *heap, double *due)
{
    if (!heap || heap->count == 0)
        return nullptr;
    if (due)
        *due = heap->entries[1].due;
    return remove_at(heap, 1);
}

extern "C" int heap_count(const timer_heap *heap)
{
    return heap ? heap->count : 0;
}

extern "C" heap_iter heap_iter_new(const timer_heap *heap)
{
    return heap_iter{heap, 1};
}

extern "C" void *heap_iter_next(heap_iter *iterator, double *due)
{
    if (!iterator || !iterator->heap || iterator->position > iterator->heap->count)
        return nullptr;
    const Entry &e = iterator->heap->entries[iterator->position++];
    if (due)
        *due = e.due;
    return e.data;
}
