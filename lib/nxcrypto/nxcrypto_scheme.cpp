/*
 * Looks up cipher schemes by index or name in a constant table and runs a key record's cipher over
 * a buffer in place. A record's k_method is the table index, so it selects both the key step and
 * the cipher function. nxcrypto_crypt_key is the whole path: nxcrypto_process_key builds a
 * length-checked working copy, nxcrypto_crypt dispatches on it, and the copy is wiped.
 * nxcrypto_newkey makes records of the same layout, with the cipher key first and the check key at
 * nxkey_md_offset.
 */
#include "nxcrypto/nxcrypto_scheme.h"

#include <strings.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "nxcrypto/nxmd.h"
#include "nxcrypto/nxwipe.h"
#include "nxcrypto/nxz1.h"
#include "nxu/error.h"

namespace {

using CipherFn = int (*)(int, int, const unsigned char *, int, const unsigned char *, int,
                         unsigned char *, int);
using KeyFn = int (*)(const unsigned char *, int, unsigned char *);

// Ignores its arguments and reports success, so the data stay as they were.
int clear_crypt(int, int, const unsigned char *, int, const unsigned char *, int, unsigned char *,
                int) {
    return 0;
}

// Both schemes use the key bytes as they are.
int copy_key(const unsigned char *in, int length, unsigned char *out) {
    // The result becomes the record's klen, so a key step must return the number of bytes it
    // produced.
    if (length > 0 && in != out)
        std::memmove(out, in, static_cast<size_t>(length));
    return length;
}

struct Scheme {
    const char *name;
    int keylen;
    int ivlen;
    CipherFn crypt;
    KeyFn process;
};

// A row's position is the number stored as k_method in key records, so reordering rows changes
// what existing records mean.
const Scheme schemes[NXCRYPTO_NSCHEMES] = {
    {"NXZ1", 6, 6, nxz1_crypt, copy_key},
    {"CLEAR", 6, 6, clear_crypt, copy_key},
};

bool valid(int index) {
    return index >= 0 && index < NXCRYPTO_NSCHEMES;
}

}  // namespace

extern "C" {

int nxcrypto_available(int index) {
    return valid(index) ? 1 : 0;
}

int nxcrypto_scheme_index(const char *name) {
    if (!name)
        return -1;
    for (int i = 0; i < NXCRYPTO_NSCHEMES; ++i)
        if (strcasecmp(name, schemes[i].name) == 0)
            return i;
    return -1;
}

const char *nxcrypto_scheme_name(int index) {
    return valid(index) ? schemes[index].name : nullptr;
}

int nxcrypto_keylen(int index) {
    return valid(index) ? schemes[index].keylen : -1;
}

int nxcrypto_ivlen(int index) {
    return valid(index) ? schemes[index].ivlen : -1;
}

int nxcrypto_longest_key_index() {
    int best = 0;
    // The strict comparison keeps the lowest index on a tie; with both lengths 6 the result is 0.
    for (int i = 1; i < NXCRYPTO_NSCHEMES; ++i)
        if (schemes[i].keylen > schemes[best].keylen)
            best = i;
    return best;
}

int nxcrypto_process_key(const NxKeyRecord *in, NxKeyRecord *out) {
    if (!in || !out)
        return -1;
    // The result is built in a local record and copied out last, so in and out may be the same
    // record, and out is left untouched on failure.
    NxKeyRecord w;
    std::memset(&w, 0, sizeof w);
    if (in->k_scheme == 4 || in->k_scheme == 5) {
        error_debug_hook(0, 0, "nxcrypto_process_key: ikey->k_scheme == %d", in->k_scheme);
        w.k_scheme = in->k_scheme;
    }
    w.k_method = in->k_method;
    w.k_mdmethod = in->k_mdmethod;
    w.k_value = in->k_value;
    int klen = in->klen;
    int mdlen = in->k_mdlen;
    int mdoff = nxkey_md_offset(klen);
    // A record read from elsewhere must not make us read or write past the key area.
    if (klen > NXKEY_BYTES || mdlen > NXKEY_BYTES - mdoff)
        return -1;
    int n = valid(in->k_method) ? schemes[in->k_method].process(in->k_key, klen, w.k_key)
                                : copy_key(in->k_key, klen, w.k_key);
    w.klen = static_cast<uint16_t>(n);
    w.k_mdlen = static_cast<uint16_t>(mdlen);
    // The check key is placed by the processed length n, which a key step could change; with
    // copy_key n equals klen and both offsets agree.
    int woff = nxkey_md_offset(n);
    if (mdlen > 0)
        std::memcpy(w.k_key + woff, in->k_key + mdoff, static_cast<size_t>(mdlen));
    std::memcpy(out, &w, sizeof w);
    nxwipe(&w, sizeof w);
    return 0;
}

int nxcrypto_crypt(NxKeyRecord *key, int decipher, const unsigned char *iv, int ivLength,
                   unsigned char *data, int length) {
    if (!key || !nxcrypto_available(key->k_method))
        return -1;
    // Limits the length to the key area for records that did not pass through
    // nxcrypto_process_key.
    int klen = key->klen > NXKEY_BYTES ? NXKEY_BYTES : key->klen;
    return schemes[key->k_method].crypt(key->k_method, decipher, key->k_key, klen, iv, ivLength,
                                        data, length);
}

int nxcrypto_crypt_key(NxKeyRecord *key, int decipher, const unsigned char *iv, int ivLength,
                       unsigned char *data, int length) {
    NxKeyRecord w;
    if (nxcrypto_process_key(key, &w) != 0)
        return -1;
    int rc = nxcrypto_crypt(&w, decipher, iv, ivLength, data, length);
    nxwipe(&w, sizeof w);
    return rc;
}

NxKeyRecord *nxcrypto_newkey(int value, int cipher, int mdMethod, const unsigned char *bytes) {
    // Without bytes the record is a zero-filled one of IV length rather than key length.
    int klen = bytes ? nxcrypto_keylen(cipher) : nxcrypto_ivlen(cipher);
    if (klen < 0) {
        error_debug_hook(0, 0, "nxcrypto_newkey: no keylen for method %d", cipher);
        return nullptr;
    }
    int mdlen = nxmd_method_key_length(mdMethod);
    if (mdlen < 0)
        mdlen = 0;
    auto *k = static_cast<NxKeyRecord *>(std::calloc(1, sizeof(NxKeyRecord)));
    if (!k)
        return nullptr;
    k->k_method = static_cast<uint8_t>(cipher);
    // The digest method is kept only when it has a check key; otherwise method and k_mdlen are
    // both 0.
    k->k_mdmethod = static_cast<uint8_t>(mdMethod > 0 && mdlen > 0 ? mdMethod : 0);
    k->k_value = static_cast<uint32_t>(value);
    k->klen = static_cast<uint16_t>(klen);
    k->k_mdlen = static_cast<uint16_t>(k->k_mdmethod ? mdlen : 0);
    if (bytes) {
        std::memcpy(k->k_key, bytes, static_cast<size_t>(klen));
        // The source is packed, so bytes must hold klen + k_mdlen bytes, while the record stores
        // the check key at its own offset.
        if (k->k_mdlen)
            std::memcpy(k->k_key + nxkey_md_offset(klen), bytes + klen, k->k_mdlen);
    }
    return k;
}

char *nxcrypto_key_to_hex(const NxKeyRecord *key, char *out, int size) {
    if (!out || size <= 0)
        return out;
    out[0] = 0;
    if (!key)
        return out;
    int n = key->klen > NXKEY_BYTES ? NXKEY_BYTES : key->klen;
    int pos = 0;
    // Each pair needs room for its NUL too: size 5 gives two key bytes, size 4 only one.
    for (int i = 0; i < n && pos + 2 < size; ++i, pos += 2)
        std::snprintf(out + pos, 3, "%02x", key->k_key[i]);
    out[pos] = 0;
    return out;
}

int nxcrypto_clear_init() {
    return 1;
}
int nxcrypto_clear_valid() {
    return 1;
}
int nxcrypto_clear_final() {
    return 0;
}
}
