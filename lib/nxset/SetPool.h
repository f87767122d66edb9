// Fixed-size records for set nodes. Each thread keeps a cache of free records
// and trades them with a shared reserve in batches, so allocating and freeing
// take no lock and records freed by another thread than the one that made
// them are reused rather than piling up. The memory is kept for reuse and
// never given back. Under AddressSanitizer the general heap is used instead,
// so that use after free is still caught.
//
// Readers of large documents take their set nodes and attribute arrays from
// an arena instead (NxSetArena below).
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__)
#define NXSET_ARENA_POISON 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NXSET_ARENA_POISON 1
#endif
#endif
#ifdef NXSET_ARENA_POISON
#include <sanitizer/asan_interface.h>
#endif

// A record of `size` bytes (at most nxset_pool_record); aborts when memory is exhausted.
void *nxset_pool_alloc(size_t size);
void nxset_pool_free(void *p);

constexpr size_t nxset_pool_record = 32;

// ---- arenas -----------------------------------------------------------------
// An arena hands out pieces of 64 KiB runs in address order, so that a tree a
// reader builds lies in memory in the order it is read, and in the order it
// is walked when it is freed: both then stream through memory instead of
// waiting on nodes scattered over the pool. Pieces are freed one at a time,
// like any node, by whoever holds them when they go (a set read may outlive
// the read, be edited or be handed to another owner, on another thread); a
// run is reused once the arena has moved past it and every piece cut from it
// has been freed. The runs come from one address range reserved up front, so
// whether memory is an arena's takes no look at the memory. Runs are kept for
// reuse and never given back, as the pool's records are.

constexpr size_t nxset_arena_run = size_t{64} << 10;
// The largest piece an arena hands out; larger requests get null.
constexpr size_t nxset_arena_piece = size_t{4} << 10;

// The reserved range (both 0 until the first arena asks for a run, and when
// the system gave none).
extern std::atomic<uintptr_t> nxset_arena_base;
extern std::atomic<uintptr_t> nxset_arena_span;

// Whether p was cut from an arena run.
inline bool nxset_arena_owns(const void *p)
{
    return reinterpret_cast<uintptr_t>(p) - nxset_arena_base.load(std::memory_order_relaxed) <
           nxset_arena_span.load(std::memory_order_relaxed);
}

// Runs handed out so far that were never handed out before: how far the
// arenas reach into their range (runs freed and taken again do not count).
size_t nxset_arena_runs_made();

// Frees one piece of `bytes` (as it was asked for) cut from an arena run.
void nxset_arena_free(void *p, size_t bytes);

// Frees pieces a batch at a time: successive pieces of one run cost one
// update of the run's count. Everything is settled by Flush or on destruction.
class NxArenaFrees {
public:
    NxArenaFrees() = default;
    ~NxArenaFrees() { Flush(); }
    NxArenaFrees(const NxArenaFrees &) = delete;
    NxArenaFrees &operator=(const NxArenaFrees &) = delete;

    // p: a piece for which nxset_arena_owns holds.
    void Free(void *p, size_t bytes)
    {
#ifdef NXSET_ARENA_POISON
        Poison(p, bytes);
#else
        (void)bytes;
#endif
        uintptr_t run = reinterpret_cast<uintptr_t>(p) & ~(uintptr_t{nxset_arena_run} - 1);
        if (run != run_) {
            Flush();
            run_ = run;
        }
        ++count_;
    }
    void Flush();

private:
#ifdef NXSET_ARENA_POISON
    static void Poison(void *p, size_t bytes);
#endif
    uintptr_t run_ = 0;
    int64_t count_ = 0;
};

class NxSetArena {
public:
    NxSetArena() = default;
    // Stops cutting from the current run; the pieces cut stay valid.
    ~NxSetArena();
    NxSetArena(const NxSetArena &) = delete;
    NxSetArena &operator=(const NxSetArena &) = delete;

    // `bytes` (rounded up to a multiple of 16) of new memory, or null when
    // the request is larger than nxset_arena_piece or no run can be had:
    // the caller then allocates as it otherwise would.
    void *Alloc(size_t bytes)
    {
        bytes = (bytes + 15) & ~size_t{15};
        if (static_cast<size_t>(end_ - next_) >= bytes) {
            char *p = next_;
            next_ += bytes;
            ++cut_;
            Unpoison(p, bytes);
            return p;
        }
        return AllocSlow(bytes);
    }

private:
    void *AllocSlow(size_t bytes);
    void Retire();
    // Under AddressSanitizer freed pieces and unused runs are poisoned, so
    // that a set used after it was freed is still caught.
    static void Unpoison(void *p, size_t bytes)
    {
#ifdef NXSET_ARENA_POISON
        ASAN_UNPOISON_MEMORY_REGION(p, bytes);
#else
        (void)p;
        (void)bytes;
#endif
    }

    char *next_ = nullptr;
    char *end_ = nullptr;
    uintptr_t run_ = 0;  // the run being cut, 0 for none
    int64_t cut_ = 0;    // pieces cut from it
    bool exhausted_ = false;  // no run could be had: stop asking
};
