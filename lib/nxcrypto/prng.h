// The process-wide random generator, Yarrow-160 style: entropy from numbered
// sources is hashed into a SHA-1 pool with a per-source estimate; a reseed turns
// the pool into a triple-DES key through 8192 rounds of SHA-1; output is the
// triple-DES encryption of an incrementing counter, with a periodic rekey from
// the generator's own output. A seed is kept between runs through a store the
// program supplies, and the system is polled for entropy at start and hourly.
#pragma once

#include <cstdint>

#include "nxcrypto/nx3des.h"
#include "nxcrypto/nxsha1.h"

extern "C" {

// Entropy sources.
enum {
    NXRAND_SRC_SEED = 0,
    NXRAND_SRC_COMMAND = 1,
    NXRAND_SRC_TIME = 2,
    NXRAND_SRC_SYSTEM = 4,
    NXRAND_SRC_CALLER = 6,
    NXRAND_SRC_STRONG = 7,
    NXRAND_NSOURCES = 8
};

struct NxYarrow {
    NxSha1Ctx pool;
    uint32_t estimate[NXRAND_NSOURCES];  // thousandths of a bit
    unsigned char key[24];
    Des3Schedule ks;
    unsigned char counter[8];  // little-endian
    unsigned char block[8];
    int pos;  // next byte of block to hand out
    uint32_t outputs_since_reseed, outputs_since_reseed_overflows;
    uint32_t outputs_since_check;
    uint32_t outputs_since_gate;
    uint32_t samples_since_check;
    int forced;
    uint32_t reseeds, reseeds_overflows;
    void (*seed_hook)(unsigned char *fresh, int count, int report);
    int initialised;
    int64_t last_poll;
};

// Where the seed is kept between runs: the program supplies it (over its
// registry), so that this library stays free of the platform. read returns the
// bytes read (at most cap) or -1 when there is no seed of binary type; write
// replaces the seed, flushed to storage, readable only by its owner: 0 or -1.
struct NxRandSeedStore {
    int (*read)(void *user, unsigned char *buf, int cap);
    int (*write)(void *user, const unsigned char *buf, int length);
    void *user;
};

// The system's entropy and clock. strong fills n bytes from the kernel's
// generator (n, or -1 on failure); system_state and processes collect
// snapshots of the system into buf (bytes collected, 0 when none); now gives
// seconds. The defaults are getrandom, /proc and the real-time clock.
struct NxRandSystem {
    int (*strong)(void *user, unsigned char *buf, int n);
    int (*system_state)(void *user, unsigned char *buf, int cap);
    int (*processes)(void *user, unsigned char *buf, int cap);
    int64_t (*now)(void *user);
    void *user;
};

// Installs the seed store (copied; null: none). Set before the first request.
void nxrand_set_seed_store(const NxRandSeedStore *store);
// Installs the system sources (copied; null: the Linux defaults).
void nxrand_set_system(const NxRandSystem *system);
const NxRandSystem *nxrand_default_system();

// Fills out with random bytes, starting the generator first when needed and
// polling the system when the last poll is over an hour old. 0, or -1 when the
// system's strong source failed (out is then zeroed).
int nxrand_bytes(unsigned char *out, int length);
// Adds a caller's bytes as entropy (100 thousandths of a bit per byte).
// 0, or -1 when the generator cannot start.
int nxrand_add_entropy(const unsigned char *data, int length);

// Hashes a sample into the pool. 0, or -1 for a source outside 0..7.
int nxyarrow_add_sample(NxYarrow *state, int source, const void *data, int length,
                        unsigned estimate);
// Polls the system sources. 0, or -1 when the strong source failed.
int prng_slow_poll(NxYarrow *state);
// The seed hook: mixes the stored seed into count fresh bytes and stores them.
void nxrand_write_seed(unsigned char *fresh, int count, int report);

// Cuts buf into 20-byte pieces and replaces each by its SHA-1 digest (the
// last, shorter piece by the first bytes of its digest).
void nxrand_seed_mix(unsigned char *buf, int length);

// The process's generator state (for tests and diagnostics), and a reset that
// wipes it so that the next request starts afresh.
NxYarrow *nxrand_state();
void nxrand_reset();

// A seed store over one file, written with owner-only permissions and flushed
// on every write. The path is copied.
struct NxRandSeedFile {
    char path[4096];
};
// Fills store with the file store's functions; -1 when path is too long.
int nxrand_seed_file(NxRandSeedFile *file, const char *path, NxRandSeedStore *store);

enum { NXRAND_SEED_MAX = 1024, NXRAND_SEED_LENGTH = 48, NXRAND_SNAPSHOT_MAX = 65536 };
}
