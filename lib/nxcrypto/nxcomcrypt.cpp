/*
 * Keeps per-connection state under an integer id: a cipher pair, a peer pointer, a protocol
 * version and a copied connection record. The table hangs off the process environment and is
 * created by the first function that needs a record. Once nxcomm_setcrypto has installed a pair,
 * outgoing data runs through its state 1 and incoming data through state 0; without a pair, data
 * passes unchanged. nxcomm_remove drops one id and nxcomm_cleanup the whole table.
 */
#include "nxcrypto/nxcomcrypt.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <unordered_map>

#include "nxcrypto/nxwipe.h"
#include "nxcrypto/nxz1.h"
#include "nxu/error.h"
#include "nxu/nxd_env.h"

namespace {

// The record owns all three pointers but has no destructor, so erasing an entry without release
// would leak them.
struct CommRecord {
    Nxz1Pair *pair = nullptr;
    void *peer = nullptr;
    uint32_t version = 0;
    unsigned char *aconn = nullptr;
};

struct CommTable {
    std::unordered_map<int, CommRecord> records;
    CommTable() { records.reserve(32); }
};

// Debug lines name addresses, never key bytes.
unsigned long addr(const void *p) {
    return static_cast<unsigned long>(reinterpret_cast<uintptr_t>(p));
}

void release(CommRecord &r);

// Stored in the environment beside the table, which is held there as a plain pointer and needs its
// type restored here.
void free_table(void *table) {
    auto *t = static_cast<CommTable *>(table);
    for (auto &kv : t->records)
        release(kv.second);
    delete t;
}

// The table lives in the process environment, made on first use.
CommTable *table_of(nxd_env *env, bool create) {
    nxd_env *e = nxd_env_get(env);
    if (!e)
        return nullptr;
    // Without create, a missing table stays missing, so a query or removal allocates nothing.
    if (!e->crypto && create) {
        e->crypto = new (std::nothrow) CommTable;
        e->crypto_free = free_table;
    }
    return static_cast<CommTable *>(e->crypto);
}

CommRecord *record(nxd_env *env, int id) {
    CommTable *t = table_of(env, true);
    if (!t)
        return nullptr;
    try {
        // Adds an empty record for a new id. The pointer survives later insertions, since
        // unordered_map does not move its elements, and ends when the id is removed.
        return &t->records[id];
    } catch (...) {
        // A failed allocation becomes null here, so the exception does not leave through the C
        // functions.
        return nullptr;
    }
}

void free_pair(Nxz1Pair *pair) {
    if (pair) {
        // The pair holds cipher state made from the key, so it is wiped before it returns to the
        // heap.
        nxwipe(pair, sizeof *pair);
        std::free(pair);
    }
}

void release(CommRecord &r) {
    free_pair(r.pair);
    std::free(r.peer);
    std::free(r.aconn);
    // Resetting the fields makes a second release harmless and leaves a usable empty record.
    r = CommRecord{};
}

}  // namespace

extern "C" {

int nxcomm_setcrypto(int id, const unsigned char *key, int side) {
    CommRecord *r = record(nullptr, id);
    if (!r)
        return -1;
    // A null key removes only the cipher; peer, version and connection record stay.
    if (!key) {
        error_log_print(0, 0, "nxcomm_setcrypto: deleting cpair %lx for fd %d", addr(r->pair), id);
        free_pair(r->pair);
        r->pair = nullptr;
        return 0;
    }
    // A new key for the same id reuses the allocated pair and starts its state afresh.
    if (!r->pair) {
        r->pair = static_cast<Nxz1Pair *>(std::calloc(1, sizeof(Nxz1Pair)));
        if (!r->pair)
            return -1;
    }
    nxz1_pair_init(r->pair, key, side);
    error_log_print(0, 0, "nxcomm_setcrypto: created cpair %lx for fd %d", addr(r->pair), id);
    return 0;
}

void nxcomm_encrypt_inplace(int id, unsigned char *data, int length) {
    CommRecord *r = record(nullptr, id);
    error_log_print(0, 0, "nxcomm_encrypt_inplace: fd = %d, buf = %lx, len = %d, key = %lx", id,
                    addr(data), length, addr(r ? r->pair : nullptr));
    if (r && r->pair)
        nxz1_state_run(&r->pair->state[1], data, length);
}

int comm_decrypt_buf(int id, unsigned char *data, int *length) {
    CommRecord *r = record(nullptr, id);
    int n = length ? *length : 0;
    error_log_print(0, 0, "comm_decrypt_buf: fd = %d, buf = %lx, len = %d, key = %lx", id,
                    addr(data), n, addr(r ? r->pair : nullptr));
    // Data is changed in place. The result is 1 with or without a cipher, so it does not tell
    // whether anything was decrypted.
    if (r && r->pair)
        nxz1_state_run(&r->pair->state[0], data, n);
    return 1;
}

unsigned char *nxcomm_encrypt_buf(int id, const unsigned char *data, int *length) {
    // One buffer serves all connections: the result must be used before the next call and never
    // freed.
    static unsigned char *buf = nullptr;
    static int bufsize = 0;
    CommRecord *r = record(nullptr, id);
    int n = length ? *length : 0;
    error_log_print(0, 0, "nxcomm_encrypt_buf: fd = %d, buf = %lx, len = %d, key = %lx", id,
                    addr(data), n, addr(r ? r->pair : nullptr));
    // With nothing to encrypt the caller's own pointer comes back, so the result may or may not be
    // the static buffer.
    if (!r || !r->pair || n <= 0 || !data)
        return const_cast<unsigned char *>(data);
    if (n > bufsize) {
        auto *nb = static_cast<unsigned char *>(std::realloc(buf, static_cast<size_t>(n)));
        // Null here means no memory. The old buffer and its size remain valid for later calls.
        if (!nb)
            return nullptr;
        buf = nb;
        bufsize = n;
    }
    std::memcpy(buf, data, static_cast<size_t>(n));
    nxz1_state_run(&r->pair->state[1], buf, n);
    return buf;
}

unsigned char *nxcomm_make_key(const NxKeyRecord *key) {
    static unsigned char out[16];
    if (!key || key->klen == 0)
        return nullptr;
    int klen = key->klen > NXKEY_BYTES ? NXKEY_BYTES : key->klen;
    // A shorter key is repeated to fill 16 bytes: with 5 key bytes, out[5], out[10] and out[15]
    // all equal k_key[0].
    for (int i = 0; i < 16; ++i)
        out[i] = key->k_key[i % klen];
    return out;
}

int nxcomm_has_crypto(int id) {
    CommTable *t = table_of(nullptr, false);
    if (!t)
        return 0;
    // find is used instead of record so that asking about an unknown id does not create an entry.
    auto it = t->records.find(id);
    return it != t->records.end() && it->second.pair ? 1 : 0;
}

int nxcomm_setpeer_env(nxd_env *env, int id, void *peer) {
    CommRecord *r = record(env, id);
    if (!r) {
        error_log_print(0, 0, "nxcomm_setpeer: conn is null");
        return -1;
    }
    error_log_print(0, 0, "nxcomm_setpeer: fd = %d, peer = %lx", id, addr(peer));
    // The record takes ownership and releases the old peer with free, so peers must come from
    // malloc. Setting the same pointer again must not free it.
    if (r->peer != peer)
        std::free(r->peer);
    r->peer = peer;
    return 0;
}

int nxcomm_setpeer(int id, void *peer) {
    return nxcomm_setpeer_env(nullptr, id, peer);
}

void *nxcomm_getpeer(int id) {
    CommRecord *r = record(nullptr, id);
    // The pointer stays owned by the record; the caller must not free it.
    return r ? r->peer : nullptr;
}

int nxcomm_setversion_env(nxd_env *env, int id, uint32_t version) {
    CommRecord *r = record(env, id);
    if (!r) {
        error_log_print(0, 0, "nxcomm_setversion: conn is null");
        return -1;
    }
    error_log_print(0, 0, "nxcomm_setversion: fd = %d, version = %x", id, version);
    r->version = version;
    return 0;
}

int nxcomm_setversion(int id, uint32_t version) {
    return nxcomm_setversion_env(nullptr, id, version);
}

uint32_t nxcomm_getversion(int id) {
    CommRecord *r = record(nullptr, id);
    // Zero stands for "not set", so storing version 0 brings back the default.
    return r && r->version ? r->version : NXCOMM_DEFAULT_VERSION;
}

int nxcomm_set_aconn(int id, const void *rec) {
    CommRecord *r = record(nullptr, id);
    if (!r)
        return -1;
    if (!rec) {
        std::free(r->aconn);
        r->aconn = nullptr;
        return 0;
    }
    // The buffer is allocated once and overwritten by later calls.
    if (!r->aconn) {
        r->aconn = static_cast<unsigned char *>(std::malloc(NXCOMM_ACONN_SIZE));
        if (!r->aconn) {
            error_log_print(0, 0, "nxcomm_set_aconn: malloc failed for %d bytes\n",
                            NXCOMM_ACONN_SIZE);
            return -1;
        }
    }
    // Copies a fixed size, so rec must point to at least NXCOMM_ACONN_SIZE bytes.
    std::memcpy(r->aconn, rec, NXCOMM_ACONN_SIZE);
    return 0;
}

const void *nxcomm_get_aconn(int id) {
    CommRecord *r = record(nullptr, id);
    return r ? r->aconn : nullptr;
}

void nxcomm_remove(int id) {
    CommTable *t = table_of(nullptr, false);
    if (!t)
        return;
    auto it = t->records.find(id);
    if (it == t->records.end())
        return;
    // The owned memory goes first, because erase destroys only the bare pointers.
    release(it->second);
    t->records.erase(it);
}

void nxcomm_cleanup() {
    nxd_env *e = nxd_env_get(nullptr);
    if (!e || !e->crypto)
        return;
    free_table(e->crypto);
    // With the pointer cleared, the next call that needs a record makes a new table.
    e->crypto = nullptr;
}
}
