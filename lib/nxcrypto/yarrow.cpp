/*
 * Produces random bytes by encrypting a counter with Triple DES, under a key drawn from a SHA-1
 * pool of samples. Callers enter through nxrand_bytes or nxrand_add_entropy; the first such call
 * runs start, which feeds in the stored seed and a system poll before it forces a reseed. Later
 * samples raise a per-source estimate, and reseed_check turns the pool into a new key once the
 * estimates and the output count allow it. Each reseed also draws fresh bytes and passes them to
 * the seed hook, so the stored seed moves on with the generator. All of this works on one
 * process-wide state and one optional store and system interface.
 */
#include <cstring>

#include "nxcrypto/nxwipe.h"
#include "nxcrypto/prng.h"
#include "nxu/error.h"

namespace {

// Estimates in thousandths of a bit per byte, and the cap of one addition.
constexpr unsigned kSeedPerByte = 500;
// At 20 a snapshot of 1000 bytes counts as 20000, that is 20 bits.
constexpr unsigned kSystemPerByte = 20;
constexpr unsigned kCallerPerByte = 100;
constexpr unsigned kStrongPerByte = 500;
// No sample counts for more than 4 bits per byte, whatever its caller claims.
constexpr unsigned kMaxPerByte = 4000;
// One poll's strong bytes are credited with 500 * 100 = 50000, or 50 bits, well under the 160 that
// reseed_check asks for.
constexpr int kStrongBytes = 100;
// In the units of the system's now callback: nxrand_bytes polls again when the last poll is older
// than this.
constexpr int64_t kPollInterval = 3600;

// XORed over the stored seed as it is read back. It hides nothing from anyone
// who can read this code; it only keeps the stored bytes from being the very
// bytes the generator was fed. The fraction bits of the square roots of 2, 3,
// 5 and 7, cut to 25 bytes: fixed for good, since a changed mask would turn
// every stored seed into different (though still harmless) input.
const unsigned char kSeedMask[25] = {0x6a, 0x09, 0xe6, 0x67, 0xf3, 0xbc, 0xc9, 0x08, 0xbb,
                                     0x67, 0xae, 0x85, 0x84, 0xca, 0xa7, 0x3b, 0x3c, 0x6e,
                                     0xf3, 0x72, 0xfe, 0x94, 0xf8, 0x2b, 0xa5};

NxYarrow g_state;
NxRandSeedStore g_store;
bool g_have_store = false;
NxRandSystem g_system;
bool g_have_system = false;

// Looked up at each use, so a system interface set or cleared between calls takes effect at the
// next one.
const NxRandSystem &sys() {
    return g_have_system ? g_system : *nxrand_default_system();
}

// A number as a count of significant bytes and those bytes, lowest first.
void hash_number(NxSha1Ctx *ctx, uint32_t v) {
    // One count byte and at most four value bytes. 300 becomes 02 2c 01 and zero becomes the
    // single byte 00; the count in front keeps neighbouring numbers from running into each other
    // in the hash.
    unsigned char b[5];
    int n = 0;
    while (v) {
        b[1 + n++] = static_cast<unsigned char>(v);
        v >>= 8;
    }
    b[0] = static_cast<unsigned char>(n);
    nxsha1_update_ctx(ctx, b, n + 1);
}

void increment(unsigned char counter[8]) {
    // Lowest byte first: the loop goes on only while a byte wraps to zero, so ff 00 becomes 00 01.
    for (int i = 0; i < 8 && ++counter[i] == 0; ++i) {
    }
}

void next_block(NxYarrow *s, unsigned char out[8]) {
    // Stepping before encrypting gives each block its own counter value under the current key.
    increment(s->counter);
    std::memcpy(out, s->counter, 8);
    des3_ecb_encrypt(out, 8, &s->ks);
}

// Declared ahead because the calls form a ring: reseed draws bytes through next_byte and
// make_block, which can reach reseed_check and so reseed.
void reseed(NxYarrow *s, int forced);

void reseed_check(NxYarrow *s) {
    int count = 0;
    // 64 bits wide, so adding up the 32-bit estimates cannot overflow.
    uint64_t sum = 0;
    uint32_t largest = 0;
    for (uint32_t e : s->estimate) {
        if (e) {
            ++count;
            sum += e;
            if (e > largest)
                largest = e;
        }
    }
    --count;  // the largest source does not count
    if (count <= 0)
        return;
    // The mean of the other sources must reach 160000, or 160 bits. Estimates of 200000, 170000
    // and 50000 leave (170000 + 50000) / 2 = 110000, so nothing happens; a single source never
    // suffices, however large. Besides this, either the last reseed was the forced one at start or
    // more than 65535 blocks have gone out since.
    if ((sum - largest) / uint64_t(count) > 159999 &&
        (s->forced || s->outputs_since_reseed_overflows || s->outputs_since_reseed > 65535))
        reseed(s, 0);
}

void make_block(NxYarrow *s) {
    // The check comes before the gate below: a reseed here zeroes outputs_since_gate, so the new
    // key is not replaced again at once.
    if (s->outputs_since_check >= 256) {
        reseed_check(s);
        s->outputs_since_check = 0;
    }
    // After 256 blocks, or 2048 bytes, the generator takes its next 24 bytes as its own new key.
    // The old key is overwritten, so a later look at the state does not give back the earlier
    // output. The counter runs on.
    if (s->outputs_since_gate >= 256) {
        unsigned char k[24];
        for (int i = 0; i < 3; ++i)
            next_block(s, k + 8 * i);
        std::memcpy(s->key, k, 24);
        des3_set_key(s->key, &s->ks);
        nxwipe(k, sizeof k);
        s->outputs_since_gate = 0;
    }
    ++s->outputs_since_check;
    ++s->outputs_since_gate;
    // A wrap to zero is counted apart, so reseed_check still sees that the limit was passed when
    // the counter is small again.
    if (++s->outputs_since_reseed == 0)
        ++s->outputs_since_reseed_overflows;
    next_block(s, s->block);
}

unsigned char next_byte(NxYarrow *s) {
    // Position 0 means that no unread byte is left; it comes back to 0 after the eighth byte.
    if (s->pos == 0)
        make_block(s);
    unsigned char b = s->block[s->pos];
    s->pos = (s->pos + 1) % 8;
    return b;
}

void reseed(NxYarrow *s, int forced) {
    unsigned char h0[20], h[20], h2[20];
    // This closes the pool's hash: no sample may be added until the pool is initialised again
    // below.
    nxsha1_final_ctx(h0, &s->pool);
    std::memcpy(h, h0, 20);
    NxSha1Ctx ctx;
    // Each round hashes the running digest, the pool digest and the round number, which makes
    // every guess at the pool's content cost 8192 hashes.
    for (uint32_t i = 0; i < 8192; ++i) {
        nxsha1_init(&ctx);
        nxsha1_update_ctx(&ctx, h, 20);
        nxsha1_update_ctx(&ctx, h0, 20);
        hash_number(&ctx, i);
        nxsha1_final_ctx(h, &ctx);
    }
    nxsha1_init(&ctx);
    nxsha1_update_ctx(&ctx, h, 20);
    // The old key goes into the new one, so a pool that holds little does not throw away what the
    // generator already had.
    nxsha1_update_ctx(&ctx, s->key, 24);
    nxsha1_final_ctx(h, &ctx);
    nxsha1_init(&ctx);
    nxsha1_update_ctx(&ctx, h, 20);
    // A digest has 20 bytes and the key needs 24: the last four come from a hash of the digest.
    nxsha1_final_ctx(h2, &ctx);
    std::memcpy(s->key, h, 20);
    std::memcpy(s->key + 20, h2, 4);
    des3_set_key(s->key, &s->ks);

    // The counter's start is the encryption of zeros under the new key, so it is as hard to
    // predict as the key.
    std::memset(s->counter, 0, 8);
    des3_ecb_encrypt(s->counter, 8, &s->ks);

    // The pool, estimates and counters must be reset before the fresh bytes are drawn below: with
    // them at zero, the make_block behind next_byte starts without a check or a gate.
    nxsha1_init(&s->pool);
    std::memset(s->estimate, 0, sizeof s->estimate);
    s->outputs_since_reseed = s->outputs_since_reseed_overflows = 0;
    s->outputs_since_check = s->outputs_since_gate = s->samples_since_check = 0;
    // What was left of the old block is dropped, so the next byte comes from the new key.
    std::memset(s->block, 0, 8);
    s->pos = 0;
    if (++s->reseeds == 0)
        ++s->reseeds_overflows;
    // After a forced reseed the next one need not wait for 65536 blocks; an ordinary reseed clears
    // this again.
    s->forced = forced;
    nxwipe(h0, sizeof h0);
    nxwipe(h, sizeof h);
    nxwipe(h2, sizeof h2);

    // These bytes are for the seed store alone and are wiped here; the hook may change them in
    // place.
    unsigned char fresh[NXRAND_SEED_LENGTH];
    for (unsigned char &b : fresh)
        b = next_byte(s);
    if (s->seed_hook)
        s->seed_hook(fresh, NXRAND_SEED_LENGTH, 1);
    nxwipe(fresh, sizeof fresh);
}

int read_seed(unsigned char *buf, int cap) {
    if (!g_have_store || !g_store.read)
        return -1;
    int n = g_store.read(g_store.user, buf, cap);
    // A store that reports more than the buffer holds is cut to the buffer's size, since callers
    // use the count as a loop bound.
    return n > cap ? cap : n;
}

int write_seed(const unsigned char *buf, int n) {
    if (!g_have_store || !g_store.write)
        return -1;
    return g_store.write(g_store.user, buf, n);
}

// Builds the state from nothing. A missing seed is no obstacle, but a failed poll is: the state is
// wiped and the next call tries again from the beginning.
int start(NxYarrow *s) {
    nxwipe(s, sizeof *s);
    nxsha1_init(&s->pool);
    // Set before the reseed below, so that starting already replaces the stored seed.
    s->seed_hook = nxrand_write_seed;

    unsigned char seed[NXRAND_SEED_MAX];
    int n = read_seed(seed, sizeof seed);
    if (n > 0) {
        for (int i = 0; i < n && i < int(sizeof kSeedMask); ++i)
            seed[i] ^= kSeedMask[i];
        nxyarrow_add_sample(s, NXRAND_SRC_SEED, seed, n, kSeedPerByte * unsigned(n));
        // The seed is hashed and written back straight after use, so that a process which stops
        // before the reseed does not leave the same seed for the next start. A failed write is
        // logged and the start goes on.
        nxrand_seed_mix(seed, n);
        if (write_seed(seed, n) != 0)
            error_log_print(0, 0, "%s: Failed to write seed", "nxrand_start");
    }
    nxwipe(seed, sizeof seed);

    if (prng_slow_poll(s) != 0) {
        // Without the kernel's entropy the output would rest on guessable state.
        nxwipe(s, sizeof *s);
        return -1;
    }
    // Forced: the estimates are not consulted, as one poll does not reach the threshold of
    // reseed_check by its strong bytes.
    reseed(s, 1);
    // Set last, since ensure_started takes it as proof that the key and the counter are ready.
    s->initialised = 1;
    return 0;
}

int ensure_started(NxYarrow *s) {
    return s->initialised ? 0 : start(s);
}

}  // namespace

extern "C" {

void nxrand_set_seed_store(const NxRandSeedStore *store) {
    // The structure is copied, so the caller's own may go away; null takes the store out of use,
    // and reads and writes then return -1.
    g_have_store = store != nullptr;
    if (store)
        g_store = *store;
}

void nxrand_set_system(const NxRandSystem *system) {
    g_have_system = system != nullptr;
    if (system)
        g_system = *system;
}

NxYarrow *nxrand_state() {
    return &g_state;
}

void nxrand_reset() {
    // This also clears initialised, so the next request for bytes starts the generator anew.
    nxwipe(&g_state, sizeof g_state);
}

void nxrand_seed_mix(unsigned char *buf, int length) {
    unsigned char d[20];
    // Each run of 20 bytes is replaced by its own SHA-1 digest, cut to the run's length: 45 bytes
    // are handled as 20, 20 and 5. The length stays the same and the old bytes cannot be computed
    // back.
    for (int off = 0; off < length; off += 20) {
        int n = length - off < 20 ? length - off : 20;
        NxSha1Ctx ctx;
        nxsha1_init(&ctx);
        nxsha1_update_ctx(&ctx, buf + off, n);
        nxsha1_final_ctx(d, &ctx);
        std::memcpy(buf + off, d, static_cast<size_t>(n));
    }
    nxwipe(d, sizeof d);
}

int nxyarrow_add_sample(NxYarrow *s, int source, const void *data, int length, unsigned estimate) {
    if (source < 0 || source >= NXRAND_NSOURCES) {
        error_debug_hook(0, 0, "%s: unknown source %d", "nxyarrow_add_sample", source);
        return -1;
    }
    if (length < 0 || (length > 0 && !data))
        return -1;
    // Ten bytes with a claimed estimate of 100000 are credited with 4000 * 10 = 40000; an empty
    // sample gets nothing.
    uint64_t cap = uint64_t(kMaxPerByte) * uint64_t(length);
    s->estimate[source] += static_cast<uint32_t>(estimate < cap ? estimate : cap);
    // Source and length go in ahead of the data, so the same bytes split differently or sent by
    // another source give a different pool.
    hash_number(&s->pool, uint32_t(source));
    hash_number(&s->pool, uint32_t(length));
    nxsha1_update_ctx(&s->pool, data, length);
    // Every 1024th sample looks for a reseed, so the pool can be used even while nobody asks for
    // output.
    if (++s->samples_since_check > 1023) {
        reseed_check(s);
        s->samples_since_check = 0;
    }
    return 0;
}

// Adds whatever snapshots the system offers and then the strong bytes, which it must have. It
// returns -1 without them, though snapshots added before that stay in the pool.
int prng_slow_poll(NxYarrow *s) {
    const NxRandSystem &sy = sys();
    // External commands: none are configured, so they add nothing.
    static unsigned char snap[NXRAND_SNAPSHOT_MAX];
    if (sy.system_state) {
        int n = sy.system_state(sy.user, snap, sizeof snap);
        if (n > 0)
            nxyarrow_add_sample(s, NXRAND_SRC_SYSTEM, snap, n, kSystemPerByte * unsigned(n));
    }
    if (sy.processes) {
        int n = sy.processes(sy.user, snap, sizeof snap);
        if (n > 0)
            nxyarrow_add_sample(s, NXRAND_SRC_SYSTEM, snap, n, kSystemPerByte * unsigned(n));
    }
    nxwipe(snap, sizeof snap);
    unsigned char strong[kStrongBytes];
    // A short read counts as a failure: all 100 bytes must arrive.
    if (!sy.strong || sy.strong(sy.user, strong, kStrongBytes) != kStrongBytes) {
        error_log_print(0, 0, "prng_slow_poll: the system's random source failed");
        return -1;
    }
    nxyarrow_add_sample(s, NXRAND_SRC_STRONG, strong, kStrongBytes, kStrongPerByte * kStrongBytes);
    nxwipe(strong, sizeof strong);
    // Without a clock this stays 0, and nxrand_bytes, which then also takes the time as 0, does
    // not poll again.
    s->last_poll = sy.now ? sy.now(sy.user) : 0;
    return 0;
}

// Stores the fresh bytes after XORing in the hashed old seed, so the new seed depends on both.
// Without an old seed the fresh bytes are written as they are, and the report flag only decides
// whether that is logged. The caller's buffer is changed.
void nxrand_write_seed(unsigned char *fresh, int count, int report) {
    unsigned char cur[NXRAND_SEED_MAX];
    int m = read_seed(cur, sizeof cur);
    if (m > 0) {
        nxrand_seed_mix(cur, m);
        for (int i = 0; i < count && i < m; ++i)
            fresh[i] ^= cur[i];
    } else if (report) {
        error_log_print(0, 0, "%s: Failed to read seed", "nxrand_write_seed");
    }
    nxwipe(cur, sizeof cur);
    if (write_seed(fresh, count) != 0)
        error_log_print(0, 0, "%s: Failed to write seed", "nxrand_write_seed");
}

int nxrand_bytes(unsigned char *out, int length) {
    if (length < 0 || (length > 0 && !out))
        return -1;
    NxYarrow *s = &g_state;
    const NxRandSystem &sy = sys();
    // Starting comes first because it sets last_poll, which the age test then reads.
    if (ensure_started(s) != 0 ||
        ((sy.now ? sy.now(sy.user) : 0) - s->last_poll > kPollInterval && prng_slow_poll(s) != 0)) {
        // On failure the buffer holds zeros rather than whatever was there before, and only the
        // return value tells the caller.
        if (length > 0)
            std::memset(out, 0, static_cast<size_t>(length));
        return -1;
    }
    for (int i = 0; i < length; ++i)
        out[i] = next_byte(s);
    return 0;
}

int nxrand_add_entropy(const unsigned char *data, int length) {
    NxYarrow *s = &g_state;
    if (ensure_started(s) != 0)
        return -1;
    // A negative length is estimated as 0, since its conversion to unsigned would be huge;
    // nxyarrow_add_sample then rejects it.
    return nxyarrow_add_sample(s, NXRAND_SRC_CALLER, data, length,
                               kCallerPerByte * unsigned(length > 0 ? length : 0));
}
}
