#include "nxset/SetPool.h"

#include <cstdint>
#include <cstdio>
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

// ---- arenas -------------------------------------------------------------------

std::atomic<uintptr_t> nxset_arena_base{0};
std::atomic<uintptr_t> nxset_arena_span{0};

namespace {

constexpr size_t kRun = nxset_arena_run;
// Pieces start one cache line into the run, after its header.
constexpr size_t kRunHead = 64;
// The reserved address range: only what is touched takes memory.
constexpr size_t kArenaSpan = size_t{16} << 30;
// A run's count while an arena cuts from it: far above any number of pieces,
// so that frees before the arena moves on cannot bring it to zero.
constexpr int64_t kHold = int64_t{1} << 40;

struct RunHead {
    std::atomic<int64_t> live;  // pieces not yet freed, plus kHold while being cut
    uintptr_t next_free;        // the free list's link (under the lock)
};
static_assert(sizeof(RunHead) <= kRunHead, "the run header must fit before the first piece");

struct Runs {
    std::mutex lock;
    uintptr_t fresh = 0;  // the first run never handed out
    uintptr_t end = 0;
    uintptr_t free_list = 0;

    // Reserves the range; called once, with the lock held. False when the system gives none.
    bool Reserve()
    {
#if defined(__linux__) && UINTPTR_MAX > 0xffffffffu
        void *p = mmap(nullptr, kArenaSpan + kRun, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                       -1, 0);
        if (p == MAP_FAILED)
            return false;
        uintptr_t base = (reinterpret_cast<uintptr_t>(p) + kRun - 1) & ~(uintptr_t{kRun} - 1);
#ifdef MADV_HUGEPAGE
        madvise(reinterpret_cast<void *>(base), kArenaSpan, MADV_HUGEPAGE);  // a hint: failure changes nothing
#endif
        fresh = base;
        end = base + kArenaSpan;
        nxset_arena_base.store(base, std::memory_order_relaxed);
        nxset_arena_span.store(kArenaSpan, std::memory_order_release);
        return true;
#else
        return false;
#endif
    }
};

Runs &runs()
{
    static Runs *r = new Runs;  // never destroyed: sets may be freed during exit
    return *r;
}

RunHead *head_of(uintptr_t run)
{
    return reinterpret_cast<RunHead *>(run);
}

// A run for an arena to cut, its count at kHold; 0 when there is none.
uintptr_t take_run()
{
    Runs &r = runs();
    std::lock_guard<std::mutex> guard(r.lock);
    uintptr_t run = r.free_list;
    if (run) {
        r.free_list = head_of(run)->next_free;
    } else {
        if (!r.end && !r.Reserve()) {
            r.end = 1;  // tried: no range
            return 0;
        }
        if (r.fresh + kRun > r.end)
            return 0;
        run = r.fresh;
        r.fresh += kRun;
#ifdef NXSET_ARENA_POISON
        ASAN_POISON_MEMORY_REGION(reinterpret_cast<void *>(run + kRunHead), kRun - kRunHead);
#endif
    }
#ifdef NXSET_ARENA_POISON
    ASAN_UNPOISON_MEMORY_REGION(reinterpret_cast<void *>(run), kRunHead);
#endif
    new (head_of(run)) RunHead{};
    head_of(run)->live.store(kHold, std::memory_order_relaxed);
    return run;
}

// Takes `n` from the run's count; the one that brings it to zero puts the run back.
void drop_pieces(uintptr_t run, int64_t n)
{
    RunHead *h = head_of(run);
    if (h->live.fetch_sub(n, std::memory_order_acq_rel) != n)
        return;
#ifdef NXSET_ARENA_POISON
    ASAN_POISON_MEMORY_REGION(reinterpret_cast<void *>(run + kRunHead), kRun - kRunHead);
#endif
    Runs &r = runs();
    std::lock_guard<std::mutex> guard(r.lock);
    h->next_free = r.free_list;
    r.free_list = run;
}

inline uintptr_t run_of(const void *p)
{
    return reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{kRun} - 1);
}

// Marks a freed piece; under AddressSanitizer a piece freed twice is reported.
inline void poison_piece(void *p, size_t bytes)
{
#ifdef NXSET_ARENA_POISON
    bytes = (bytes + 15) & ~size_t{15};
    if (__asan_address_is_poisoned(p)) {
        fprintf(stderr, "nxset: arena piece %p freed twice\n", p);
        abort();
    }
    ASAN_POISON_MEMORY_REGION(p, bytes);
#else
    (void)p;
    (void)bytes;
#endif
}

} // namespace

size_t nxset_arena_runs_made()
{
    Runs &r = runs();
    std::lock_guard<std::mutex> guard(r.lock);
    uintptr_t base = nxset_arena_base.load(std::memory_order_relaxed);
    return base && r.fresh > base ? (r.fresh - base) / kRun : 0;
}

void nxset_arena_free(void *p, size_t bytes)
{
    poison_piece(p, bytes);
    drop_pieces(run_of(p), 1);
}

#ifdef NXSET_ARENA_POISON
void NxArenaFrees::Poison(void *p, size_t bytes)
{
    poison_piece(p, bytes);
}
#endif

void NxArenaFrees::Flush()
{
    if (count_)
        drop_pieces(run_, count_);
    run_ = 0;
    count_ = 0;
}

NxSetArena::~NxSetArena()
{
    Retire();
}

void NxSetArena::Retire()
{
    if (!run_)
        return;
    uintptr_t run = run_;
    int64_t cut = cut_;
    run_ = 0;
    cut_ = 0;
    next_ = end_ = nullptr;
    drop_pieces(run, kHold - cut);
}

void *NxSetArena::AllocSlow(size_t bytes)
{
    if (bytes > nxset_arena_piece || exhausted_)
        return nullptr;
    Retire();
    uintptr_t run = take_run();
    if (!run) {
        exhausted_ = true;
        return nullptr;
    }
    run_ = run;
    next_ = reinterpret_cast<char *>(run + kRunHead);
    end_ = reinterpret_cast<char *>(run + kRun);
    return Alloc(bytes);
}
