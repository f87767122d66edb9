#include "nxset/SetPool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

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
constexpr int kSlabRecords = 1024;
constexpr int kBatch = 256;
constexpr int kCacheLimit = 4 * kBatch;

struct FreeRecord {
    FreeRecord *next;
    // In the first record of a batch in the reserve: the next batch and the batch's length.
    FreeRecord *next_batch;
    int length;
};
static_assert(sizeof(FreeRecord) <= kRecord, "a free record must fit in a slot");

// Slabs are chained through their first slot so that they stay reachable.
struct Slab {
    Slab *next;
};

struct Reserve {
    std::mutex lock;
    FreeRecord *batches = nullptr;
    Slab *slabs = nullptr;
};

Reserve &reserve()
{
    static Reserve *r = new Reserve;  // never destroyed: threads may free records during exit
    return *r;
}

struct Cache {
    FreeRecord *head = nullptr;
    int count = 0;

    ~Cache()
    {
        if (head)
            Give(head, count);
        // Records freed later in this thread's exit are simply kept.
        head = nullptr;
        count = 0;
    }

    static void Give(FreeRecord *batch, int length)
    {
        Reserve &r = reserve();
        std::lock_guard<std::mutex> guard(r.lock);
        batch->length = length;
        batch->next_batch = r.batches;
        r.batches = batch;
    }

    void Refill()
    {
        Reserve &r = reserve();
        std::lock_guard<std::mutex> guard(r.lock);
        if (FreeRecord *b = r.batches) {
            r.batches = b->next_batch;
            head = b;
            count = b->length;
            return;
        }
        auto *slab = static_cast<char *>(malloc(kRecord * (kSlabRecords + 1)));
        if (!slab)
            abort();  // the libraries treat exhausted memory as fatal
        reinterpret_cast<Slab *>(slab)->next = r.slabs;
        r.slabs = reinterpret_cast<Slab *>(slab);
        // Threaded so that records are handed out in address order.
        FreeRecord *list = nullptr;
        for (int i = kSlabRecords; i >= 1; --i) {
            auto *f = reinterpret_cast<FreeRecord *>(slab + kRecord * i);
            f->next = list;
            list = f;
        }
        head = list;
        count = kSlabRecords;
    }

    // Hands one batch of the cache back to the reserve.
    void Spill()
    {
        FreeRecord *last = head;
        for (int i = 1; i < kBatch; ++i)
            last = last->next;
        FreeRecord *rest = last->next;
        last->next = nullptr;
        FreeRecord *keep = head;
        head = rest;
        count -= kBatch;
        Give(keep, kBatch);
    }
};

thread_local Cache cache;

} // namespace

void *nxset_pool_alloc(size_t size)
{
    if (size > kRecord)
        abort();
    Cache &c = cache;
    if (!c.head)
        c.Refill();
    FreeRecord *f = c.head;
    c.head = f->next;
    --c.count;
    return f;
}

void nxset_pool_free(void *p)
{
    if (!p)
        return;
    Cache &c = cache;
    auto *f = static_cast<FreeRecord *>(p);
    f->next = c.head;
    c.head = f;
    if (++c.count > kCacheLimit)
        c.Spill();
}

#endif
