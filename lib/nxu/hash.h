// Chained hash table with pluggable hash, compare and free functions. Keys and
// values are pointer-sized values (pointers or integers). The bucket count is
// a power of two fixed at creation; chains grow at their end.
#pragma once

#include <cstdint>

struct nxd_env;

typedef uint32_t (*hash_func)(uintptr_t key, void *arg);
// 0 when the keys are equal.
typedef int (*hash_cmp_func)(uintptr_t a, uintptr_t b, void *arg);
typedef void (*hash_free_func)(void *p);

struct hash_node {
    uintptr_t key;
    uintptr_t value;
    hash_node *next;
    uint32_t hash;  // the key's full hash, checked before the compare function
};

struct hash_table {
    hash_node **buckets;
    int count;
    uint32_t mask;          // bucket count - 1
    int autofree;           // replace and delete pass old keys/values to the free functions
    hash_func hash;         // null: pointer mode
    hash_cmp_func compare;  // null: pointer mode (equality)
    hash_free_func value_free;
    hash_free_func key_free;
    void *arg;              // passed to hash and compare
};

struct hash_iter {
    hash_table *table;
    uint32_t bucket;
    hash_node *next;
};

// Bucket count: the smallest power of two not below size (1024 for 0).
// hash_int / hash_intcmp (or null) select pointer mode.
hash_table *hash_new(int size, hash_func hash, hash_cmp_func compare, void *arg);
hash_table *hash_new_free(int size, hash_func hash, hash_cmp_func compare, hash_free_func value_free,
                          hash_free_func key_free, void *arg);
void hash_set_free_functions(hash_table *t, hash_free_func value_free, hash_free_func key_free);
void hash_set_autofree(hash_table *t);
void hash_clear_autofree(hash_table *t);

// Inserts or replaces. Replacing returns 1 (the old key and value go to the
// free functions only with auto-free); a new entry returns the new count.
// -1 when the node cannot be allocated.
int hash_insert(nxd_env *env, hash_table *t, uintptr_t key, uintptr_t value);
int hash_set(hash_table *t, uintptr_t key, uintptr_t value);

// The link where the key's node is, or where a new node would be appended.
hash_node **hash_slot(hash_table *t, uintptr_t key);
// Stores at a link from hash_slot (no second search): same results as hash_insert.
int hash_insert_at(nxd_env *env, hash_table *t, hash_node **slot, uintptr_t key, uintptr_t value);

// The value, or 0 when absent (a stored 0 looks the same).
uintptr_t hash_find(hash_table *t, uintptr_t key);
// Address of the stored value, or null.
uintptr_t *hash_find_ref(hash_table *t, uintptr_t key);
// The stored key, or 0.
uintptr_t hash_find_key(hash_table *t, uintptr_t key);

// Removes the key's entry and returns its value (0 when absent); the key and
// value go to the free functions only with auto-free.
uintptr_t hash_delete_env(nxd_env *env, hash_table *t, uintptr_t key);
uintptr_t hash_delete(hash_table *t, uintptr_t key);

// Frees the table; every key and value goes to the free functions when set.
void hash_destroy_env(nxd_env *env, hash_table *t);
void hash_destroy(hash_table *t);

int hash_count(hash_table *t);

// Rehashes into the smallest power of two not below size buckets, keeping
// every chain's order. Tables do not grow by themselves; an owner whose table
// has no useful bound (the atom table) calls this as it fills. 0, or -1 when
// the new buckets cannot be allocated (the table is unchanged).
int hash_grow(hash_table *t, int size);

// Iteration in bucket and chain order; each call advances. 0 at the end.
hash_iter *hash_iter_new(hash_table *t);
uintptr_t hash_iter_next(hash_iter *it);
uintptr_t hash_iter_next_key(hash_iter *it);
void hash_iter_free(hash_iter *it);
