/*
 * Derives shared keys from pairs of key sets and keeps the latest results, so that repeated
 * requests skip the modular exponentiation. get_shared_key hashes both public values, settles the
 * size, and looks up the combination of hashes, scheme and size. On a miss it builds two DhKey
 * objects, lets DhKey_genkey fill a zeroed value and hands that to the cache. shared_key_cached
 * makes the same lookup but never computes. Both return pointers into cache memory, which is wiped
 * when an entry is freed.
 */
#include "nxcrypto/keycache.h"

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nxcrypto/dhkey.h"
#include "nxcrypto/nxcrypto_scheme.h"
#include "nxcrypto/nxkeyrec.h"
#include "nxcrypto/nxwipe.h"
#include "nxset/nxset.h"
#include "nxobj/nxobj.h"
#include "nxu/Cache.h"
#include "nxu/hash_str.h"

int nxkey_debug_switch = 0;

namespace {

constexpr int kSharedCacheSize = 2;

// A stored id owns its scheme text; an id built on the stack for a lookup borrows the caller's and
// must never reach free_id.
struct SharedKeyId {
    char h1[13];
    char h2[13];
    char *scheme;
    int size;
};

// The results are key material: wiped before they go back to the heap.
struct SharedValue {
    size_t length;
    // The bytes continue past the struct in the same allocation. They are aligned so that a key
    // record can be laid over them.
    alignas(NxKeyRecord) unsigned char bytes[1];
};

// Scheme and size are not hashed, and XOR gives a swapped pair the same hash; id_compare separates
// these entries.
uint32_t id_hash(uintptr_t key, void *)
{
    auto *k = reinterpret_cast<const SharedKeyId *>(key);
    return hash_str(k->h1) ^ hash_str(k->h2);
}

int id_compare(uintptr_t a, uintptr_t b, void *)
{
    auto *x = reinterpret_cast<const SharedKeyId *>(a);
    auto *y = reinterpret_cast<const SharedKeyId *>(b);
    // Zero means equal; other results carry no order. The pair is ordered too, so swapped keys
    // make a separate entry.
    return strcmp(x->h1, y->h1) || strcmp(x->h2, y->h2) || strcmp(x->scheme, y->scheme) || x->size != y->size;
}

void free_id(void *p)
{
    auto *k = static_cast<SharedKeyId *>(p);
    if (k)
        free(k->scheme);
    free(k);
}

void free_value(void *p)
{
    auto *v = static_cast<SharedValue *>(p);
    if (!v)
        return;
    nxwipe(v->bytes, v->length);
    free(v);
}

SharedValue *new_value(size_t length)
{
    auto *v = static_cast<SharedValue *>(calloc(1, offsetof(SharedValue, bytes) + length));
    if (v)
        v->length = length;
    return v;
}

Cache *g_cache = nullptr;

void say(const char *text, int a = 0, int b = 0)
{
    if (nxkey_debug_switch)
        printf(text, a, b);
}

// The key length in bits named after the first "p" of a parameter id, in bytes.
int skip_length(NxSet *key)
{
    const char *id = nxobj_get(key, "dhparams_id");
    const char *p = strchr(id, 'p');
    // An id such as "skip1024" gives 1024 / 8 = 128 bytes; no "p" or no number after it gives 0.
    return p ? atoi(p + 1) / 8 : 0;
}

} // namespace

void *get_shared_key(NxSet *key1, NxSet *key2, const char *scheme, int *size)
{
    if (!scheme || !size)
        return nullptr;
    if (!g_cache)
        g_cache = new Cache(kSharedCacheSize, id_hash, id_compare, free_id, free_value);
    SharedKeyId id = {};
    const char *h = DhKeySetHash(key1);
    if (!h)
        return nullptr;
    // DhKeySetHash returns one static buffer, so the first hash must be copied before the second
    // key is hashed.
    memcpy(id.h1, h, sizeof id.h1);
    h = DhKeySetHash(key2);
    if (!h)
        return nullptr;
    memcpy(id.h2, h, sizeof id.h2);
    if (strncmp(scheme, "skip", 4) == 0) {
        int l1 = skip_length(key1), l2 = skip_length(key2);
        if (!l1 || !l2 || l1 != l2) {
            say("get_shared_key: incompatible key lengths\n");
            return nullptr;
        }
        // The size is settled before the lookup because it is part of the cache id. The caller's
        // variable keeps the length even if a later step fails.
        if (*size == 0) {
            *size = l1;
        } else if (*size != l1) {
            say("get_shared_key: wrong keylen specified\n");
            return nullptr;
        }
    }
    if (*size < 0)
        return nullptr;
    id.scheme = const_cast<char *>(scheme);
    id.size = *size;
    if (uintptr_t hit = g_cache->Lookup(reinterpret_cast<uintptr_t>(&id)))
        return reinterpret_cast<SharedValue *>(hit)->bytes;

    DhKey k1(key1), k2(key2);
    if (k1.IsEmpty()) {
        say("get_shared_key: empty key1\n");
        return nullptr;
    }
    if (k2.IsEmpty()) {
        say("get_shared_key: empty key2\n");
        return nullptr;
    }
    SharedValue *value = nullptr;
    int keylen = 0;
    int nout = -1;
    if (strcmp(scheme, "nx") == 0) {
        keylen = nxcrypto_keylen(*size);
        if (keylen <= 0) {
            say("get_shared_key: no keylen\n");
            return nullptr;
        }
        // A whole record, so that any reader of the record stays inside it.
        value = new_value(sizeof(NxKeyRecord));
        if (!value)
            return nullptr;
        auto *rec = reinterpret_cast<NxKeyRecord *>(value->bytes);
        // For this scheme the size is a cipher method, and the key length follows from it.
        rec->k_method = static_cast<uint8_t>(*size);
        rec->klen = static_cast<uint16_t>(keylen);
        nout = DhKey_genkey(&k1, &k2, rec->k_key, keylen);
    } else {
        keylen = *size;
        // The spare byte stays zero behind the key.
        value = new_value(static_cast<size_t>(keylen) + 1);
        if (!value)
            return nullptr;
        nout = DhKey_genkey(&k1, &k2, value->bytes, keylen);
    }
    // DhKey_genkey writes at most the modulus length: a request for 100 bytes with a 64-byte
    // modulus returns 64 and is refused, as is -1.
    if (nout < keylen) {
        say("get_shared_key: nout=%d < keylen=%d\n", nout, keylen);
        free_value(value);
        return nullptr;
    }
    auto *key = static_cast<SharedKeyId *>(calloc(1, sizeof(SharedKeyId)));
    if (key) {
        *key = id;
        // Replaces the borrowed pointer before anything can fail, so free_id never frees the
        // caller's string.
        key->scheme = strdup(scheme);
    }
    if (!key || !key->scheme ||
        g_cache->Insert(reinterpret_cast<uintptr_t>(key), reinterpret_cast<uintptr_t>(value)) < 0) {
        free_id(key);
        free_value(value);
        return nullptr;
    }
    return value->bytes;
}

void *shared_key_cached(NxSet *key1, NxSet *key2, const char *scheme, int size)
{
    SharedKeyId id = {};
    const char *h = DhKeySetHash(key1);
    if (!g_cache || !scheme || !h)
        return nullptr;
    memcpy(id.h1, h, sizeof id.h1);
    if (!(h = DhKeySetHash(key2)))
        return nullptr;
    memcpy(id.h2, h, sizeof id.h2);
    // For skip schemes pass the settled size: entries are never stored under 0.
    id.scheme = const_cast<char *>(scheme);
    id.size = size;
    uintptr_t hit = g_cache->Lookup(reinterpret_cast<uintptr_t>(&id));
    return hit ? reinterpret_cast<SharedValue *>(hit)->bytes : nullptr;
}

void shared_key_cache_cleanup()
{
    delete g_cache;
    g_cache = nullptr;
}
