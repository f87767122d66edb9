/*
 * Maps pointer-sized keys to values through an array of singly linked chains. Lookup, insertion
 * and deletion share hash_slot, which returns the link that points to the matching node, or the
 * null link at the chain's end, so its callers can read, replace, append or unlink without a
 * second walk. Nodes come from the nxmalloc pool while the table, its buckets and the iterators
 * come from the C heap, and each must go back where it came from. There is no locking here, so
 * threads sharing a table must serialise their calls.
 */
#include "nxu/hash.h"

#include "nxu/hash_str.h"
#include "nxu/nxmalloc.h"

#include <cstdlib>

namespace {

// Keys and values up to this number are never passed to a free function, so null and small
// integers can sit beside heap pointers in the same table.
constexpr uintptr_t kSmallValue = 16;

inline uint32_t pointer_hash(uintptr_t key)
{
    // Mixes the upper bits into the lower ones, because bucket_of keeps only the low bits. Key
    // 0x12345678 gives 0x12345678 + 0x1234 = 0x123468ac, which is bucket 0xac of 1024.
    auto k = static_cast<uint32_t>(key ^ (static_cast<uint64_t>(key) >> 32));
    return k + static_cast<uint32_t>(static_cast<int32_t>(k) >> 16);
}

inline uint32_t bucket_of(const hash_table *t, uintptr_t key)
{
    uint32_t h = t->hash ? t->hash(key, t->arg) : pointer_hash(key);
    return h & t->mask;
}

inline bool same_key(const hash_table *t, uintptr_t a, uintptr_t b)
{
    return t->compare ? t->compare(a, b, t->arg) == 0 : a == b;
}

inline void free_pair(const hash_table *t, uintptr_t key, uintptr_t value)
{
    if (t->value_free && value > kSmallValue)
        t->value_free(reinterpret_cast<void *>(value));
    if (t->key_free && key > kSmallValue)
        t->key_free(reinterpret_cast<void *>(key));
}

} // namespace

hash_table *hash_new_free(int size, hash_func hash, hash_cmp_func compare, hash_free_func value_free,
                          hash_free_func key_free, void *arg)
{
    uint32_t n = 1024;
    if (size > 0) {
        if (size > (1 << 26))
            size = 1 << 26;
        // Size 100 gives 128 buckets and mask 127, so bucket_of can use & instead of a division.
        n = 1;
        while (n < static_cast<uint32_t>(size))
            n <<= 1;
    }
    auto *t = static_cast<hash_table *>(calloc(1, sizeof(hash_table)));
    if (!t)
        return nullptr;
    t->buckets = static_cast<hash_node **>(calloc(n, sizeof(hash_node *)));
    if (!t->buckets) {
        free(t);
        return nullptr;
    }
    t->mask = n - 1;
    t->hash = hash == static_cast<hash_func>(hash_int) ? nullptr : hash;
    t->compare = compare == static_cast<hash_cmp_func>(hash_intcmp) ? nullptr : compare;
    t->value_free = value_free;
    t->key_free = key_free;
    t->arg = arg;
    return t;
}

hash_table *hash_new(int size, hash_func hash, hash_cmp_func compare, void *arg)
{
    return hash_new_free(size, hash, compare, nullptr, nullptr, arg);
}

void hash_set_free_functions(hash_table *t, hash_free_func value_free, hash_free_func key_free)
{
    t->value_free = value_free;
    t->key_free = key_free;
}

void hash_set_autofree(hash_table *t)
{
    t->autofree = 1;
}

void hash_clear_autofree(hash_table *t)
{
    t->autofree = 0;
}

hash_node **hash_slot(hash_table *t, uintptr_t key)
{
    if (!t->hash || !t->compare) {
        hash_node **link = &t->buckets[bucket_of(t, key)];
        while (*link && !same_key(t, (*link)->key, key))
            link = &(*link)->next;
        return link;
    }
    // Comparing the stored hashes first keeps most mismatches from touching
    // the other keys' memory.
    uint32_t h = t->hash(key, t->arg);
    hash_node **link = &t->buckets[h & t->mask];
    while (*link && ((*link)->hash != h || t->compare((*link)->key, key, t->arg) != 0))
        link = &(*link)->next;
    return link;
}

// The slot must come from hash_slot for this same key, with no insert, delete or grow in between.
// The first entry of an empty table also returns 1, so that result alone does not prove a
// replacement.
int hash_insert_at(nxd_env *env, hash_table *t, hash_node **slot, uintptr_t key, uintptr_t value)
{
    if (hash_node *n = *slot) {
        // The old pair is freed before the new one is stored, so with auto-free on the caller must
        // not pass in pointers that this node already owns.
        if (t->autofree)
            free_pair(t, n->key, n->value);
        n->key = key;
        n->value = value;
        return 1;
    }
    auto *n = static_cast<hash_node *>(nxmalloc_env(env, sizeof(hash_node)));
    if (!n)
        return -1;
    n->key = key;
    n->value = value;
    n->next = nullptr;
    n->hash = t->hash ? t->hash(key, t->arg) : 0;
    *slot = n;
    return ++t->count;
}

int hash_insert(nxd_env *env, hash_table *t, uintptr_t key, uintptr_t value)
{
    return hash_insert_at(env, t, hash_slot(t, key), key, value);
}

int hash_set(hash_table *t, uintptr_t key, uintptr_t value)
{
    return hash_insert(nullptr, t, key, value);
}

uintptr_t hash_find(hash_table *t, uintptr_t key)
{
    hash_node *n = *hash_slot(t, key);
    return n ? n->value : 0;
}

uintptr_t *hash_find_ref(hash_table *t, uintptr_t key)
{
    hash_node *n = *hash_slot(t, key);
    return n ? &n->value : nullptr;
}

uintptr_t hash_find_key(hash_table *t, uintptr_t key)
{
    hash_node *n = *hash_slot(t, key);
    return n ? n->key : 0;
}

uintptr_t hash_delete_env(nxd_env *env, hash_table *t, uintptr_t key)
{
    hash_node **link = hash_slot(t, key);
    hash_node *n = *link;
    if (!n)
        return 0;
    *link = n->next;
    t->count--;
    // Copied out before the node goes. When auto-free has passed the value to value_free, the
    // returned pointer only shows that the key was present and must not be followed.
    uintptr_t value = n->value;
    if (t->autofree)
        free_pair(t, n->key, n->value);
    nxfree_env(env, n);
    return value;
}

uintptr_t hash_delete(hash_table *t, uintptr_t key)
{
    return hash_delete_env(nullptr, t, key);
}

void hash_destroy_env(nxd_env *env, hash_table *t)
{
    if (!t)
        return;
    for (uint32_t b = 0; b <= t->mask; ++b) {
        hash_node *n = t->buckets[b];
        while (n) {
            hash_node *next = n->next;
            // Runs whatever autofree says: that flag governs only replace and delete.
            free_pair(t, n->key, n->value);
            nxfree_env(env, n);
            n = next;
        }
    }
    free(t->buckets);
    free(t);
}

void hash_destroy(hash_table *t)
{
    hash_destroy_env(nullptr, t);
}

int hash_grow(hash_table *t, int size)
{
    if (size > (1 << 26))
        size = 1 << 26;
    uint32_t n = 1;
    while (n < static_cast<uint32_t>(size))
        n <<= 1;
    // The table never shrinks: with 1024 buckets, a size of 1500 leads to 2048, while 500 changes
    // nothing.
    if (n <= t->mask + 1)
        return 0;
    auto *buckets = static_cast<hash_node **>(calloc(n, sizeof(hash_node *)));
    if (!buckets)
        return -1;
    // Tails per new bucket, so that chains keep their order.
    auto **tails = static_cast<hash_node ***>(malloc(n * sizeof(hash_node **)));
    if (!tails) {
        free(buckets);
        return -1;
    }
    for (uint32_t b = 0; b < n; ++b)
        tails[b] = &buckets[b];
    uint32_t old_count = t->mask + 1;
    // Both allocations have succeeded, so relinking can no longer fail halfway. bucket_of reads
    // t->mask, so the new mask must be in place before the first node is moved. Nodes keep their
    // addresses, so pointers from hash_find_ref stay valid, but links from hash_slot may not.
    t->mask = n - 1;
    for (uint32_t b = 0; b < old_count; ++b) {
        hash_node *node = t->buckets[b];
        while (node) {
            hash_node *next = node->next;
            uint32_t nb = t->hash ? node->hash & t->mask : bucket_of(t, node->key);
            node->next = nullptr;
            *tails[nb] = node;
            tails[nb] = &node->next;
            node = next;
        }
    }
    free(tails);
    free(t->buckets);
    t->buckets = buckets;
    return 0;
}

int hash_count(hash_table *t)
{
    return t ? t->count : 0;
}

hash_iter *hash_iter_new(hash_table *t)
{
    auto *it = static_cast<hash_iter *>(calloc(1, sizeof(hash_iter)));
    if (!it)
        return nullptr;
    it->table = t;
    it->bucket = 0;
    it->next = t ? t->buckets[0] : nullptr;
    return it;
}

namespace {

// The iterator holds the node to return next, not the last one returned, so a caller may delete
// the entry it just got. Deleting the following entry would leave it->next dangling, and growing
// the table during a walk can skip or repeat entries.
hash_node *iter_step(hash_iter *it)
{
    if (!it || !it->table)
        return nullptr;
    while (!it->next) {
        if (it->bucket >= it->table->mask)
            return nullptr;
        it->next = it->table->buckets[++it->bucket];
    }
    hash_node *n = it->next;
    it->next = n->next;
    return n;
}

} // namespace

uintptr_t hash_iter_next(hash_iter *it)
{
    hash_node *n = iter_step(it);
    return n ? n->value : 0;
}

uintptr_t hash_iter_next_key(hash_iter *it)
{
    hash_node *n = iter_step(it);
    return n ? n->key : 0;
}

void hash_iter_free(hash_iter *it)
{
    free(it);
}
