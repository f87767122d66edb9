/*
 * Combines a hash table with an array of slots: the table maps a key to its slot number plus one,
 * and the slot holds the key, the value and its links. Used slots form a list from most recent
 * (head_) to least recent (tail_), and unused ones form a free list through the same older links.
 * Insert and a successful Lookup move an entry to the head, and a full cache gives up its tail.
 * Expiry is checked only when an entry is looked up, so a stale one keeps its slot until then or
 * until it is evicted.
 */
#include "nxu/Cache.h"

#include "nxu/error.h"

#include <cstdlib>
#include <ctime>

namespace {
// Keys and values up to this bound are taken as plain numbers and never reach a free function;
// from 17 up they are treated as pointers.
constexpr uintptr_t kSmallValue = 16;
const char kBugMessage[] = "Bug in cache: probably in hash comparison function \n";
} // namespace

// Slot numbers are 16 bits wide with 0xffff as the end mark, so the largest capacity, 65535, uses
// 0 to 65534 and never meets the mark. If an allocation fails, capacity_ becomes 0, which makes
// Insert, Lookup and Remove return early.
Cache::Cache(int capacity, hash_func hash, hash_cmp_func compare, hash_free_func key_free,
             hash_free_func value_free, int lifetime, nxd_env *env)
    : capacity_(capacity < 0 ? 0 : capacity > 65535 ? 65535 : capacity), key_free_(key_free),
      value_free_(value_free), env_(env), lifetime_(lifetime > 0 ? lifetime : 0)
{
    keys_ = hash_new(capacity_, hash, compare, nullptr);
    slots_ = static_cast<Slot *>(calloc(capacity_ ? capacity_ : 1, sizeof(Slot)));
    if (lifetime_)
        expiry_ = static_cast<long long *>(calloc(capacity_ ? capacity_ : 1, sizeof(long long)));
    if (!keys_ || !slots_ || (lifetime_ && !expiry_)) {
        capacity_ = 0;
        return;
    }
    // Every slot starts on the free list, threaded through the older links.
    for (int i = 0; i < capacity_; ++i)
        slots_[i].older = static_cast<uint16_t>(i + 1 < capacity_ ? i + 1 : kNone);
    free_ = capacity_ ? 0 : kNone;
}

Cache::~Cache()
{
    if (iter_)
        hash_iter_free(iter_);
    // The table goes before the entries, so that it never refers to keys already freed.
    hash_destroy_env(env_, keys_);
    for (uint16_t s = head_; s != kNone; s = slots_[s].older)
        FreeEntry(slots_[s].key, slots_[s].value);
    free(slots_);
    free(expiry_);
}

long long Cache::Now() const
{
    return now_ ? now_() : static_cast<long long>(time(nullptr));
}

void Cache::FreeEntry(uintptr_t key, uintptr_t value)
{
    if (value_free_ && value > kSmallValue)
        value_free_(reinterpret_cast<void *>(value));
    if (key_free_ && key > kSmallValue)
        key_free_(reinterpret_cast<void *>(key));
}

// Leaves the slot's own links stale, so the caller must next pass it to LinkHead or put it on the
// free list.
void Cache::Unlink(uint16_t s)
{
    Slot &e = slots_[s];
    if (e.newer != kNone)
        slots_[e.newer].older = e.older;
    else
        head_ = e.older;
    if (e.older != kNone)
        slots_[e.older].newer = e.newer;
    else
        tail_ = e.newer;
}

void Cache::LinkHead(uint16_t s)
{
    Slot &e = slots_[s];
    e.newer = kNone;
    e.older = head_;
    if (head_ != kNone)
        slots_[head_].newer = s;
    else
        tail_ = s;
    head_ = s;
}

int Cache::Insert(uintptr_t key, uintptr_t value, int lifetime)
{
    if (capacity_ == 0)
        return -1;
    long long now = Now();
    if (lifetime <= 0)
        lifetime = lifetime_;
    // The returned link is either the node of an equal key or the empty place where a new node
    // belongs, which saves a second search when inserting.
    hash_node **link = hash_slot(keys_, key);
    if (*link) {
        auto s = static_cast<uint16_t>((*link)->value - 1);
        Slot &e = slots_[s];
        // The table now refers to the new key object, so the old one can go,
        // unless the caller handed us the very object we already own.
        (*link)->key = key;
        if (e.value != value && value_free_ && e.value > kSmallValue)
            value_free_(reinterpret_cast<void *>(e.value));
        if (e.key != key && key_free_ && e.key > kSmallValue)
            key_free_(reinterpret_cast<void *>(e.key));
        e.key = key;
        e.value = value;
        if (expiry_)
            expiry_[s] = now + lifetime;
        Unlink(s);
        LinkHead(s);
        return 0;
    }
    uint16_t s;
    if (count_ >= capacity_) {
        s = tail_;
        Slot &old = slots_[s];
        // The key is still needed to find its table entry, so the entry is deleted first and the
        // key freed afterwards.
        if (hash_find_ref(keys_, old.key)) {
            hash_delete_env(env_, keys_, old.key);
            FreeEntry(old.key, old.value);
        } else {
            error_debug_hook(0, 0, kBugMessage);
        }
        Unlink(s);
        count_--;
        // The delete may have changed the chain that link points into, so the place for the new
        // key is looked up again.
        link = hash_slot(keys_, key);
    } else {
        s = free_;
        free_ = slots_[s].older;
    }
    // The table stores the slot number plus one because hash_find gives 0 for an absent key; slot
    // 0 is stored as 1.
    if (hash_insert_at(env_, keys_, link, key, static_cast<uintptr_t>(s) + 1) < 0) {
        // The slot returns to the free list, but an entry evicted to make room stays gone. The new
        // key and value are not freed here, so they remain the caller's.
        slots_[s].older = free_;
        free_ = s;
        return -1;
    }
    Slot &e = slots_[s];
    e.key = key;
    e.value = value;
    if (expiry_)
        expiry_[s] = now + lifetime;
    LinkHead(s);
    count_++;
    return 0;
}

uintptr_t Cache::Lookup(uintptr_t key, int *remaining)
{
    if (capacity_ == 0)
        return 0;
    uintptr_t ref = hash_find(keys_, key);
    if (ref == 0 || ref > static_cast<uintptr_t>(capacity_))
        return 0;
    auto s = static_cast<uint16_t>(ref - 1);
    long long now = expiry_ ? Now() : 0;
    // An entry is still valid in the second it expires: stored at 100 with lifetime 10, it is
    // found at 110 with 0 seconds remaining and removed at 111.
    if (expiry_ && expiry_[s] < now) {
        RemoveSlot(s + 1);
        return 0;
    }
    if (remaining)
        *remaining = expiry_ ? static_cast<int>(expiry_[s] - now) : -1;
    Unlink(s);
    LinkHead(s);
    return slots_[s].value;
}

int Cache::Remove(uintptr_t key)
{
    if (capacity_ == 0)
        return -1;
    uintptr_t ref = hash_find(keys_, key);
    if (ref == 0)
        return -1;
    return RemoveSlot(static_cast<int>(ref));
}

int Cache::RemoveSlot(int slotPlusOne)
{
    if (slotPlusOne < 1 || slotPlusOne > capacity_)
        return -1;
    auto s = static_cast<uint16_t>(slotPlusOne - 1);
    Slot &e = slots_[s];
    // The table must map the slot's key back to this very slot before anything is freed; otherwise
    // the mismatch is reported and the entry left alone.
    uintptr_t *ref = hash_find_ref(keys_, e.key);
    if (!ref || *ref != static_cast<uintptr_t>(slotPlusOne)) {
        error_debug_hook(0, 0, kBugMessage);
        return -1;
    }
    hash_delete_env(env_, keys_, e.key);
    FreeEntry(e.key, e.value);
    e.key = e.value = 0;
    Unlink(s);
    e.older = free_;
    free_ = s;
    count_--;
    return 0;
}

// The iterator is created on the first call and kept between calls, so a caller that stops early
// must call EndIteration, or the next call carries on from the same point.
uintptr_t Cache::NextKey()
{
    if (!iter_) {
        iter_ = hash_iter_new(keys_);
        if (!iter_)
            return 0;
    }
    uintptr_t key = hash_iter_next_key(iter_);
    if (!key)
        EndIteration();
    return key;
}

void Cache::EndIteration()
{
    if (iter_)
        hash_iter_free(iter_);
    iter_ = nullptr;
}

Cache *cache_new(int capacity, hash_func hash, hash_cmp_func compare, hash_free_func key_free,
                 hash_free_func value_free)
{
    return new Cache(capacity, hash, compare, key_free, value_free);
}

Cache *cache_new_lifetime(int capacity, hash_func hash, hash_cmp_func compare, hash_free_func key_free,
                          hash_free_func value_free, int lifetime)
{
    return new Cache(capacity, hash, compare, key_free, value_free, lifetime);
}

void cache_delete(Cache *c)
{
    delete c;
}

// A null cache acts like one without capacity: inserting and removing give -1, a lookup 0. Entries
// stored this way get the default lifetime.
int cache_insert(Cache *c, uintptr_t key, uintptr_t value)
{
    return c ? c->Insert(key, value) : -1;
}

uintptr_t cache_lookup(Cache *c, uintptr_t key)
{
    return c ? c->Lookup(key) : 0;
}

int cache_remove(Cache *c, uintptr_t key)
{
    return c ? c->Remove(key) : -1;
}

uintptr_t cache_next_key(Cache *c)
{
    return c ? c->NextKey() : 0;
}

void cache_end_iteration(Cache *c)
{
    if (c)
        c->EndIteration();
}
