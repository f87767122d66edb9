#include "nxset/SetPool.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define NXSET_POOL_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NXSET_POOL_HEAP 1
#endif
#endif

#ifdef NXSET_POOL_HEAP

void *nxset_pool_alloc(size_t size)
{
    return ::operator new(size);
}

void nxset_pool_free(void *p)
{
    ::operator delete(p);
}

#else

namespace {

constexpr size_t kRecord = nxset_pool_record;
constexpr int kSlabRecords = 512;
constexpr int kBatch = 256;
// How many records ahead an allocation asks for the record it will hand out.
constexpr int kAllocAhead = 4;

// A batch of free records in the reserve. The caches and batches keep
// pointers in arrays rather than threading a list through the free records:
// taking a record then reads no cold memory, so building a large tree does
// not wait on one cache miss per node.
struct Batch {
    Batch *next;
    int count;
    void *items[kBatch];
};

// Regions are chained through their first slot so that they stay reachable.
struct Slab {
    Slab *next;
};

// Slabs are cut from 2 MiB regions that the system is asked to back with huge
// pages: walking a large tree otherwise misses the address translation cache
// on nearly every node.
constexpr size_t kRegionBytes = size_t{2} << 20;
constexpr size_t kSlabBytes = kRecord * kSlabRecords;

struct Reserve {
    std::mutex lock;
    Batch *full = nullptr;
    Batch *empty = nullptr;  // spare batch records
    Slab *regions = nullptr;
    char *next = nullptr;  // the unused part of the newest region
    char *end = nullptr;

    // A new slab; called with the lock held.
    char *TakeSlab()
    {
        if (static_cast<size_t>(end - next) < kSlabBytes) {
            auto *region = static_cast<char *>(aligned_alloc(kRegionBytes, kRegionBytes));
            if (!region)
                abort();  // the libraries treat exhausted memory as fatal
#ifdef MADV_HUGEPAGE
            madvise(region, kRegionBytes, MADV_HUGEPAGE);  // a hint: failure changes nothing
#endif
            reinterpret_cast<Slab *>(region)->next = regions;
            regions = reinterpret_cast<Slab *>(region);
            next = region + kRecord;
            end = region + kRegionBytes;
        }
        char *slab = next;
        next += kSlabBytes;
        return slab;
    }
};

Reserve &reserve()
{
    static Reserve *r = new Reserve;  // never destroyed: threads may free records during exit
    return *r;
}

struct Cache {
    int count = 0;
    void *items[2 * kBatch];

    ~Cache()
    {
        while (count > 0)
            Give(count < kBatch ? count : kBatch);
    }

    // Hands the oldest `n` records back to the reserve.
    void Give(int n)
    {
        Reserve &r = reserve();
        Batch *b;
        {
            std::lock_guard<std::mutex> guard(r.lock);
            b = r.empty;
            if (b)
                r.empty = b->next;
        }
        if (!b) {
            b = static_cast<Batch *>(malloc(sizeof(Batch)));
            if (!b)
                abort();  // the libraries treat exhausted memory as fatal
        }
        b->count = n;
        memcpy(b->items, items, static_cast<size_t>(n) * sizeof(void *));
        count -= n;
        memmove(items, items + n, static_cast<size_t>(count) * sizeof(void *));
        std::lock_guard<std::mutex> guard(r.lock);
        b->next = r.full;
        r.full = b;
    }

    void Refill()
    {
        Reserve &r = reserve();
        {
            std::lock_guard<std::mutex> guard(r.lock);
            if (Batch *b = r.full) {
                r.full = b->next;
                memcpy(items, b->items, static_cast<size_t>(b->count) * sizeof(void *));
                count = b->count;
                b->next = r.empty;
                r.empty = b;
                return;
            }
        }
        char *slab;
        {
            std::lock_guard<std::mutex> guard(r.lock);
            slab = r.TakeSlab();
        }
        // Stacked so that records are handed out in address order.
        for (int i = 0; i < kSlabRecords; ++i)
            items[i] = slab + kRecord * static_cast<size_t>(kSlabRecords - 1 - i);
        count = kSlabRecords;
    }
};
static_assert(kSlabRecords <= 2 * kBatch, "a new slab must fit in a cache");

thread_local Cache cache;

} // namespace

void *nxset_pool_alloc(size_t size)
{
    if (size > kRecord)
        abort();
    Cache &c = cache;
    if (c.count == 0)
        c.Refill();
    // Records come back from freed trees in no useful order: the next ones
    // handed out are asked for now, so that building a large tree does not
    // wait on each new node in turn.
    if (c.count > kAllocAhead)
        __builtin_prefetch(c.items[c.count - 1 - kAllocAhead], 1);
    return c.items[--c.count];
}

void nxset_pool_free(void *p)
{
    if (!p)
        return;
    Cache &c = cache;
    if (c.count == 2 * kBatch)
        c.Give(kBatch);
    c.items[c.count++] = p;
}

#endif
