// Fixed-size records for set nodes. Each thread keeps a cache of free records
// and trades them with a shared reserve in batches, so allocating and freeing
// take no lock and records freed by another thread than the one that made
// them are reused rather than piling up. The memory is kept for reuse and
// never given back. Under AddressSanitizer the general heap is used instead,
// so that use after free is still caught.
#pragma once

#include <cstddef>

// A record of `size` bytes (at most nxset_pool_record); aborts when memory is exhausted.
void *nxset_pool_alloc(size_t size);
void nxset_pool_free(void *p);

constexpr size_t nxset_pool_record = 32;
