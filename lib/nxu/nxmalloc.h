// Pool allocator for small fixed-size records (sets' entries, list nodes, hash
// nodes). Records of 1..96 bytes come from 4 KiB blocks cut into 256-byte
// pages; a slot's block is found from its address alone, so there is no
// per-slot header. Allocation and release are safe from any thread.
#pragma once

#include <cstddef>

struct nxd_env;

// A slot for a record of `size` bytes (1..96; 0 counts as 1), aligned for
// pointers. Larger sizes are refused: null and a message to the error hook.
void *nxmalloc_env(nxd_env *env, size_t size);
void *nxmalloc(size_t size);

// Returns a slot; null is ignored. The environment is the one the slot came
// from (the block remembers it), so either form may be used.
void nxfree_env(nxd_env *env, void *p);
void nxfree(void *p);

// Allocating or freeing exactly this address calls nxmalloc_watch_hit, an
// empty function to put a debugger breakpoint on.
void nxmalloc_set_watch_env(nxd_env *env, void *address);
void nxmalloc_set_watch(void *address);
void nxmalloc_watch_hit(void *address);

// Prints the blocks of every size class to the standard output.
void nxmalloc_dump_env(nxd_env *env);
void nxmalloc_dump();
struct nxmalloc_block;
// Prints every slot of one block that is in use.
void nxmalloc_dump_block(nxmalloc_block *block);

// Number of blocks a size class holds in the environment (those with free
// slots plus the full ones): for diagnostics and tests.
int nxmalloc_block_count_env(nxd_env *env, size_t size);
