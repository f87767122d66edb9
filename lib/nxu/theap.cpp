/*
 * Keeps pending entries in a 1-based array heap while a hash table maps each data pointer to its
 * array slot. An insert looks up the key in the table, removes an entry already there, then
 * appends the new one and sifts it up; deletes find their slot through the same table, and pops
 * take slot 1. Each move goes through place(), which updates both structures together, so a slot
 * number read from the table is current. The table's auto-free switch decides whether removed data
 * is released or handed back.
 */
#include "nxu/theap.h"

#include <cstdint>
#include <cstdlib>

namespace {

// The cell address is kept across later inserts and deletes, so the table must leave a value cell
// where it is for as long as its key stays in.
struct Entry {
    double due;
    // Breaks ties between equal due times: lower numbers were inserted first.
    uint64_t order;
    void *data;
    // The data's value cell in the position table; every move writes through it.
    uintptr_t *cell;
};

constexpr int kPositionBuckets = 128;
constexpr int kGrowthSpare = 1024;

} // namespace

struct timer_heap {
    nxd_env *environment;
    Entry *entries; // 1-based; entries[0] is unused
    int count;
    int capacity;
    uint64_t next_order;
    hash_table *positions; // data -> 1-based position; releases data with auto-free on
};

namespace {

bool before(const Entry &a, const Entry &b)
{
    return a.due < b.due || (a.due == b.due && a.order < b.order);
}

void place(timer_heap *h, int position, const Entry &e)
{
    h->entries[position] = e;
    *e.cell = static_cast<uintptr_t>(position);
}

// The entry at position is held aside while later parents slide down, and is written once at the
// end. With dues 10, 20, 30 and a new 5 in slot 4, 20 moves to slot 4, 10 to slot 2, and 5 lands
// in slot 1.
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
        // The earlier of the two children must rise, or it would end up below its later sibling.
        if (child + 1 <= h->count && before(h->entries[child + 1], h->entries[child]))
            ++child;
        if (!before(h->entries[child], moving))
            break;
        place(h, position, h->entries[child]);
        position = child;
    }
    place(h, position, moving);
}

// Takes the entry at position out of the heap and the table; the data is
// released only when `release` is set.
void *remove_at(nxd_env *environment, timer_heap *h, int position, bool release)
{
    void *data = h->entries[position].data;
    // Auto-free is off only around this one delete, so that the table forgets the key without
    // releasing data the caller still wants.
    if (!release)
        hash_clear_autofree(h->positions);
    hash_delete_env(environment, h->positions, reinterpret_cast<uintptr_t>(data));
    if (!release)
        hash_set_autofree(h->positions);
    int last = h->count--;
    if (position != last) {
        // The last entry may come from another branch, so it can belong above or below the gap. In
        // the heap 1, 10, 2, 11, 12, 3, removing slot 4 (11) puts 3 under 10, and it has to go up.
        place(h, position, h->entries[last]);
        if (position > 1 && before(h->entries[position], h->entries[position / 2]))
            sift_up(h, position);
        else
            sift_down(h, position);
    }
    return release ? nullptr : data;
}

} // namespace

extern "C" timer_heap *heap_create(nxd_env *environment, hash_func hash, hash_cmp_func compare,
                                   hash_free_func release)
{
    auto *h = static_cast<timer_heap *>(calloc(1, sizeof(timer_heap)));
    if (!h)
        return nullptr;
    // calloc left entries null and capacity 0, so the first insert's realloc makes the array.
    h->positions = hash_new_free(kPositionBuckets, hash, compare, nullptr, release, nullptr);
    if (!h->positions) {
        free(h);
        return nullptr;
    }
    hash_set_autofree(h->positions);
    h->environment = environment;
    return h;
}

extern "C" void heap_destroy(timer_heap *heap)
{
    if (!heap)
        return;
    // The table hands every data still in the heap to the free function.
    hash_destroy_env(heap->environment, heap->positions);
    free(heap->entries);
    free(heap);
}

extern "C" int heap_insert(nxd_env *environment, timer_heap *heap, double due, void *data)
{
    if (!heap || !data)
        return -1;
    const uintptr_t key = reinterpret_cast<uintptr_t>(data);
    if (uintptr_t *at = hash_find_ref(heap->positions, key)) {
        // Rescheduling the entry itself only moves it: live data is never released.
        bool same = hash_find_key(heap->positions, key) == key;
        // The slot is passed by value because the delete inside takes the cell away. A moved entry
        // gets a new order number below, so it queues behind others with the same due time.
        remove_at(environment, heap, static_cast<int>(*at), !same);
    }
    if (heap->capacity < heap->count + 1) {
        // The first insert gives a capacity of 0 + 1 + 1024 = 1025, and the array gets one element
        // more for the unused slot 0.
        int capacity = heap->count + 1 + kGrowthSpare;
        auto *grown =
            static_cast<Entry *>(realloc(heap->entries, (static_cast<size_t>(capacity) + 1) * sizeof(Entry)));
        if (!grown)
            return -1;
        heap->entries = grown;
        heap->capacity = capacity;
    }
    int position = heap->count + 1;
    if (hash_insert(environment, heap->positions, key, static_cast<uintptr_t>(position)) < 0)
        return -1;
    uintptr_t *cell = hash_find_ref(heap->positions, key);
    // The count rises only once the table has the key, so a failed hash_insert leaves no array
    // entry without a cell.
    heap->count = position;
    heap->entries[position] = Entry{due, heap->next_order++, data, cell};
    sift_up(heap, position);
    return 0;
}

extern "C" int heap_delete(nxd_env *environment, timer_heap *heap, const void *data)
{
    if (!heap || !data)
        return 0;
    uintptr_t *at = hash_find_ref(heap->positions, reinterpret_cast<uintptr_t>(data));
    if (!at)
        return 0;
    remove_at(environment, heap, static_cast<int>(*at), true);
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
    // The due time is read first, since the removal overwrites slot 1.
    if (due)
        *due = heap->entries[1].due;
    return remove_at(heap->environment, heap, 1, false);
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
