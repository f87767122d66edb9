// Fixed-capacity least-recently-used cache with optional expiry. The cache
// owns what it stores: keys and values (those above 16) go to its free
// functions when they are evicted, removed, replaced or the cache is deleted.
#pragma once

#include "nxu/hash.h"

#include <cstdint>

struct nxd_env;

class Cache {
public:
    // capacity: 1..65535 (larger is cut to 65535). lifetime: default seconds an
    // entry lives, 0 for no expiry.
    Cache(int capacity, hash_func hash, hash_cmp_func compare, hash_free_func key_free,
          hash_free_func value_free, int lifetime = 0, nxd_env *env = nullptr);
    ~Cache();
    Cache(const Cache &) = delete;
    Cache &operator=(const Cache &) = delete;

    // Stores key -> value as the most recent entry, evicting the least recent
    // one when full. A key already present gets the new key object and value;
    // the old ones are freed unless they are the very objects passed again.
    // lifetime 0 uses the default. 0, or -1 when nothing can be stored.
    int Insert(uintptr_t key, uintptr_t value, int lifetime = 0);
    // The value (and the entry becomes the most recent), or 0 when absent or
    // expired (an expired entry is removed). remaining: seconds left, -1
    // without expiry.
    uintptr_t Lookup(uintptr_t key, int *remaining = nullptr);
    // 0, or -1 when the key is absent.
    int Remove(uintptr_t key);
    // Removes the entry of slot (slot + 1, as the key table maps it). 0 or -1.
    int RemoveSlot(int slotPlusOne);
    // The keys one by one (bucket order); 0 at the end, which also ends the iteration.
    uintptr_t NextKey();
    void EndIteration();

    int Count() const { return count_; }
    int Capacity() const { return capacity_; }
    // Replaces the clock (seconds); tests drive expiry with it.
    void SetClock(long long (*now)()) { now_ = now; }

private:
    static constexpr uint16_t kNone = 0xffff;
    struct Slot {
        uint16_t older;
        uint16_t newer;
        uintptr_t key;
        uintptr_t value;
    };
    void Unlink(uint16_t s);
    void LinkHead(uint16_t s);
    void FreeEntry(uintptr_t key, uintptr_t value);
    long long Now() const;

    hash_table *keys_;
    hash_iter *iter_ = nullptr;
    Slot *slots_;
    long long *expiry_ = nullptr;  // only when a default lifetime was given
    uint16_t head_ = kNone;
    uint16_t tail_ = kNone;
    uint16_t free_ = kNone;
    int count_ = 0;
    int capacity_;
    hash_free_func key_free_;
    hash_free_func value_free_;
    nxd_env *env_;
    int lifetime_;
    long long (*now_)() = nullptr;
};

Cache *cache_new(int capacity, hash_func hash, hash_cmp_func compare, hash_free_func key_free,
                 hash_free_func value_free);
Cache *cache_new_lifetime(int capacity, hash_func hash, hash_cmp_func compare, hash_free_func key_free,
                          hash_free_func value_free, int lifetime);
void cache_delete(Cache *c);
int cache_insert(Cache *c, uintptr_t key, uintptr_t value);
uintptr_t cache_lookup(Cache *c, uintptr_t key);
int cache_remove(Cache *c, uintptr_t key);
uintptr_t cache_next_key(Cache *c);
void cache_end_iteration(Cache *c);
