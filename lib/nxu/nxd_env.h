// The process environment: one block that holds the state the low-level
// libraries share (the pool allocator's size classes, the event loop, the
// session cipher's connection table, a local socket pair). The process has one
// default environment, made on first use; every operation that takes an
// environment uses the default one when given null.
#pragma once

struct nxmalloc_block;

// Number of pool size classes: class n holds records of up to 4 * n bytes.
constexpr int NXMALLOC_CLASSES = 24;

struct nxd_env {
    // Pool allocator: the watch address and, per size class 1..24, the blocks
    // that still have free slots (first, last) and the number of full blocks.
    void *watch;
    struct {
        nxmalloc_block *first;
        nxmalloc_block *last;
        int nfull;
    } pool[NXMALLOC_CLASSES + 1];

    // Event loop state. Opaque here: the event loop makes it in T_env_new and
    // frees it in T_env_free; null while no event loop is linked in.
    void *events;

    // Per-connection crypto table of the session cipher. Opaque here: the
    // cipher code makes it on first use and sets crypto_free, which the
    // environment calls with the table when it is destroyed.
    void *crypto;
    void (*crypto_free)(void *table);

    // Local socket pair (both -1 until made) and one further descriptor (-1).
    int sockpair[2];
    int fd;

    // 1 when made by nxd_env_init; the number of users (1 after nxd_env_init).
    int alloced;
    int use_count;
};

// Hooks of the event loop. They are weak: when the event loop is linked in,
// T_env_new runs as each environment is made (0 or -1) and T_env_free when it
// is destroyed; otherwise neither runs and `events` stays null.
int T_env_new(nxd_env *env) __attribute__((weak));
void T_env_free(nxd_env *env) __attribute__((weak));

// Makes a new environment (zero-filled; descriptors -1; flag and use count 1).
// Null on allocation failure or when the event loop's initialiser fails.
nxd_env *nxd_env_init();

// The given environment, or the default one (made on first use) for null.
// Null only when the default one cannot be made.
nxd_env *nxd_env_get(nxd_env *env);

// Drops the environment: runs the event loop's clean-up and destroys the block
// when it was made by nxd_env_init and no user is left (use_count <= 0).
void nxd_env_destroy(nxd_env *env);

// Frees everything the environment holds and the block itself; null is ignored.
void do_nxd_env_destroy(nxd_env *env);
