// Hash and compare callbacks for hash tables keyed by text, and the integer
// callbacks that select a table's pointer mode.
#pragma once

#include <cstdint>

// h = ((h >> 3) ^ (h << 5)) + c over the bytes, c taken as signed.
uint32_t hash_str(const char *text, void *arg = nullptr);
uint32_t hash_str(uintptr_t key, void *arg);

// -1, 0 or 1 by unsigned bytes.
int hash_strcmp(const char *a, const char *b);
int hash_strcmp(uintptr_t a, uintptr_t b, void *arg);

// The identity hash and the difference compare. Given to hash_new they select
// pointer mode (keys hashed and compared as plain values) without being called.
uint32_t hash_int(uintptr_t key, void *arg);
int hash_intcmp(uintptr_t a, uintptr_t b, void *arg);
