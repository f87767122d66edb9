/*
 * Hands out small records from 4096-byte blocks, each cut into slots of one size class. A block is
 * divided at 256-byte boundaries into pages that begin with a pointer to the block, which lets
 * nxfree_env find the owner from the slot address alone. Each environment lists, per class, its
 * blocks with free slots; full blocks leave the list and are only counted, and a block goes back
 * to malloc once its last used slot is freed. One lock covers the pools of all environments.
 */
#include "nxu/nxmalloc.h"

#include "nxu/error.h"
#include "nxu/nxd_env.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>

struct nxmalloc_block {
    unsigned slot_words;   // slot size in 4-byte words (the size class)
    unsigned slot_bytes;   // actual slot stride: a multiple of the pointer size
    nxmalloc_block *next;  // class list of blocks with free slots
    nxmalloc_block *prev;
    int nfree;
    int ntotal;
    void *free_head;       // free slots, threaded through their first word
    nxd_env *env;          // the environment whose class lists hold the block
};

namespace {

constexpr size_t kBlockBytes = 4096;
constexpr uintptr_t kPageBytes = 256;
constexpr size_t kMaxSize = 4 * NXMALLOC_CLASSES;

// A function-local static is built on first use, so allocations made during static initialisation
// find a ready mutex.
std::mutex &pool_lock()
{
    static std::mutex lock;
    return lock;
}

nxmalloc_block *block_of(void *slot)
{
    // Slot 0x5010a8 masks down to 0x501000, where new_block stored the block pointer. Only pool
    // addresses may come here, since other memory has no such pointer at its page start.
    auto page = reinterpret_cast<uintptr_t>(slot) & ~(kPageBytes - 1);
    return *reinterpret_cast<nxmalloc_block **>(page);
}

nxmalloc_block *new_block(nxd_env *env, unsigned words)
{
    auto *b = static_cast<nxmalloc_block *>(malloc(kBlockBytes));
    if (!b)
        return nullptr;
    b->slot_words = words;
    unsigned bytes = words * 4;
    // A free slot holds a pointer, so it must be aligned for one. With 8-byte pointers, class 5
    // (20 bytes) gets a stride of 24, and a full page fits (256 - 8) / 24 = 10 slots.
    bytes = (bytes + sizeof(void *) - 1) / sizeof(void *) * sizeof(void *);
    b->slot_bytes = bytes;
    b->next = b->prev = nullptr;
    b->nfree = b->ntotal = 0;
    b->free_head = nullptr;
    b->env = env;
    uintptr_t start = reinterpret_cast<uintptr_t>(b);
    uintptr_t end = start + kBlockBytes;
    // malloc does not promise 256-byte alignment, so the first page starts at the next boundary
    // past the header and the bytes between stay unused.
    uintptr_t page = (start + sizeof(nxmalloc_block) + kPageBytes - 1) & ~(kPageBytes - 1);
    for (; page + sizeof(void *) + bytes <= end; page += kPageBytes) {
        *reinterpret_cast<nxmalloc_block **>(page) = b;
        uintptr_t page_end = page + kPageBytes < end ? page + kPageBytes : end;
        // Pushing in address order leaves the last slot at the head of the list.
        for (uintptr_t s = page + sizeof(void *); s + bytes <= page_end; s += bytes) {
            *reinterpret_cast<void **>(s) = b->free_head;
            b->free_head = reinterpret_cast<void *>(s);
            b->ntotal++;
        }
    }
    b->nfree = b->ntotal;
    return b;
}

void unlink_block(nxd_env *env, nxmalloc_block *b)
{
    auto &cls = env->pool[b->slot_words];
    if (b->prev)
        b->prev->next = b->next;
    else
        cls.first = b->next;
    if (b->next)
        b->next->prev = b->prev;
    else
        cls.last = b->prev;
    b->next = b->prev = nullptr;
}

} // namespace

void nxmalloc_watch_hit(void *address)
{
    // Intentionally empty: a place for a breakpoint.
    asm volatile("" : : "r"(address) : "memory");
}

void *nxmalloc_env(nxd_env *env, size_t size)
{
    // Resolved before the lock is taken: making the default environment runs T_env_new, which may
    // itself allocate from the pool and would then block on the same mutex.
    env = nxd_env_get(env);
    if (!env)
        return nullptr;
    if (size > kMaxSize) {
        error_debug_hook(0, 0, "nxmalloc: size %zu is above the pool's largest class", size);
        return nullptr;
    }
    // 13 bytes give class (13 + 3) / 4 = 4 and 96 bytes give the last class, 24; class 0 is never
    // used.
    unsigned words = size == 0 ? 1 : static_cast<unsigned>((size + 3) / 4);
    std::lock_guard<std::mutex> guard(pool_lock());
    auto &cls = env->pool[words];
    nxmalloc_block *b = cls.first;
    if (!b) {
        b = new_block(env, words);
        if (!b)
            return nullptr;
        b->next = cls.first;
        if (cls.first)
            cls.first->prev = b;
        else
            cls.last = b;
        cls.first = b;
    }
    // A listed block has at least one free slot, so the head is not null here. The record is not
    // cleared: its first word still holds the free-list link.
    void *slot = b->free_head;
    b->free_head = *static_cast<void **>(slot);
    if (--b->nfree == 0) {
        unlink_block(env, b);
        cls.nfull++;
    }
    if (slot == env->watch)
        nxmalloc_watch_hit(slot);
    return slot;
}

void *nxmalloc(size_t size)
{
    return nxmalloc_env(nullptr, size);
}

// The environment argument is ignored because the block records its own. That environment must
// still exist, since its list and counters are updated here.
void nxfree_env(nxd_env *, void *p)
{
    if (!p)
        return;
    std::lock_guard<std::mutex> guard(pool_lock());
    nxmalloc_block *b = block_of(p);
    nxd_env *env = b->env;
    auto &cls = env->pool[b->slot_words];
    if (p == env->watch)
        nxmalloc_watch_hit(p);
    b->nfree++;
    // One free slot after the increment means the block was full, so it is in no list and must not
    // be unlinked.
    bool was_full = b->nfree == 1;
    if (b->nfree == b->ntotal) {
        if (was_full)
            cls.nfull--;
        else
            unlink_block(env, b);
        free(b);
        return;
    }
    *static_cast<void **>(p) = b->free_head;
    b->free_head = p;
    if (was_full) {
        cls.nfull--;
        // Joins at the tail, so nxmalloc_env goes on using up the block at the head first.
        b->prev = cls.last;
        b->next = nullptr;
        if (cls.last)
            cls.last->next = b;
        else
            cls.first = b;
        cls.last = b;
    }
}

void nxfree(void *p)
{
    nxfree_env(nullptr, p);
}

void nxmalloc_set_watch_env(nxd_env *env, void *address)
{
    env = nxd_env_get(env);
    if (env)
        env->watch = address;
}

void nxmalloc_set_watch(void *address)
{
    nxmalloc_set_watch_env(nullptr, address);
}

// Walks the pages and slots with the same arithmetic as new_block, so a change of layout must be
// made in both. It takes no lock, so no other thread may use the block's pool meanwhile.
void nxmalloc_dump_block(nxmalloc_block *b)
{
    if (!b)
        return;
    // A slot is in use when it is not on the free list.
    uintptr_t start = reinterpret_cast<uintptr_t>(b);
    uintptr_t end = start + kBlockBytes;
    uintptr_t page = (start + sizeof(nxmalloc_block) + kPageBytes - 1) & ~(kPageBytes - 1);
    for (; page + sizeof(void *) + b->slot_bytes <= end; page += kPageBytes) {
        uintptr_t page_end = page + kPageBytes < end ? page + kPageBytes : end;
        for (uintptr_t s = page + sizeof(void *); s + b->slot_bytes <= page_end; s += b->slot_bytes) {
            bool is_free = false;
            for (void *f = b->free_head; f; f = *static_cast<void **>(f))
                if (reinterpret_cast<uintptr_t>(f) == s) {
                    is_free = true;
                    break;
                }
            if (!is_free)
                printf("used element at %lx\n", static_cast<unsigned long>(s));
        }
    }
}

void nxmalloc_dump_env(nxd_env *env)
{
    env = nxd_env_get(env);
    if (!env)
        return;
    std::lock_guard<std::mutex> guard(pool_lock());
    for (int c = 1; c <= NXMALLOC_CLASSES; ++c) {
        auto &cls = env->pool[c];
        if (!cls.first && cls.nfull == 0)
            continue;
        printf("blocksize %d nfull is %d\n", c, cls.nfull);
        for (nxmalloc_block *b = cls.first; b; b = b->next)
            printf(" block %lx free %d used %d\n",
                   static_cast<unsigned long>(reinterpret_cast<uintptr_t>(b)), b->nfree,
                   b->ntotal - b->nfree);
    }
}

void nxmalloc_dump()
{
    nxmalloc_dump_env(nullptr);
}

int nxmalloc_block_count_env(nxd_env *env, size_t size)
{
    env = nxd_env_get(env);
    if (!env || size > kMaxSize)
        return 0;
    unsigned words = size == 0 ? 1 : static_cast<unsigned>((size + 3) / 4);
    std::lock_guard<std::mutex> guard(pool_lock());
    // Full blocks are in no list, so they are counted from nfull and the listed ones added to
    // them.
    int n = env->pool[words].nfull;
    for (nxmalloc_block *b = env->pool[words].first; b; b = b->next)
        n++;
    return n;
}
