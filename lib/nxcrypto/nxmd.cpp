/*
 * Computes MD4, MD5 and SHA-1 digests of whole buffers and looks up named keyed-digest methods in
 * a table. Plain digests run through bit_digest, which feeds the bit-count contexts, or through
 * the SHA-1 context. A keyed digest takes the method number from a key record, finds the check key
 * behind the cipher key and calls the function in that table row. Method numbers are one above the
 * table index, which leaves 0 free to mean no method.
 */
#include "nxcrypto/nxmd.h"

#include <strings.h>

#include <cstdio>
#include <cstring>

#include "nxcrypto/nxmd5.h"
#include "nxcrypto/nxsha1.h"
#include "nxcrypto/nxskip_md5.h"
#include "nxcrypto/nxwipe.h"

namespace {

using MethodDigest = int (*)(const unsigned char *, int, const unsigned char *, int,
                             const unsigned char *, int, unsigned char *);

// Hashes prefix, key and data in that order as one stream with nothing between them. An empty part
// is skipped, so prefix and data may be null.
int md5_method_digest(const unsigned char *prefix, int prefixLength, const unsigned char *key,
                      int keyLength, const unsigned char *data, int dataLength,
                      unsigned char *out) {
    NxMd5Ctx ctx;
    nxskip_md5_init(&ctx);
    if (prefix && prefixLength > 0)
        nxskip_md5_update(&ctx, prefix, static_cast<unsigned>(prefixLength));
    if (keyLength > 0)
        nxskip_md5_update(&ctx, key, static_cast<unsigned>(keyLength));
    if (data && dataLength > 0)
        nxskip_md5_update(&ctx, data, static_cast<unsigned>(dataLength));
    nxskip_md5_final(out, &ctx);
    return 16;
}

struct Method {
    const char *name;
    int keylen;
    int digestlen;
    MethodDigest digest;
};

// A row's position gives its method number, which key records carry in k_mdmethod, so new rows
// belong at the end.
const Method methods[] = {{"MD5", 32, 16, md5_method_digest}};
const int nmethods = sizeof methods / sizeof methods[0];

bool valid(int n) {
    return n >= 1 && n <= nmethods;
}

void bit_digest(const void *data, int length, int md4, unsigned char out[16]) {
    NxMdBitCtx ctx;
    auto beginfn = md4 ? nxmd4_begin : nxmd5_begin;
    auto updatefn = md4 ? nxmd4_update : nxmd5_update;
    beginfn(&ctx);
    const unsigned char *p = static_cast<const unsigned char *>(data);
    // Null data counts as empty: the loop is skipped and the last update gets 0 bits.
    int n = length > 0 && p ? length : 0;
    // 150 bytes give two updates of 512 bits and a last one of 22 * 8 = 176 bits; 128 bytes end
    // with an update of 0 bits, which still adds the padding block.
    while (n >= 64) {
        updatefn(&ctx, p, 512);
        p += 64;
        n -= 64;
    }
    // A short last piece (0 bytes too) finishes the digest.
    updatefn(&ctx, p, static_cast<unsigned>(n) * 8);
    nxmd_bit_digest(&ctx, out);
}

}  // namespace

extern "C" {

unsigned char *nxmd_buffer_digest(const void *data, int length, int md4) {
    static unsigned char out[16];
    bit_digest(data, length, md4, out);
    return out;
}

int nxmd_digest(const void *data, int length, unsigned char *output, int outputSize, int kind) {
    if (!data || !output || outputSize <= 0 || kind < 0 || length < 0)
        return -1;
    switch (kind) {
    case NXMD_KIND_MD4:
    case NXMD_KIND_MD5:
        if (outputSize < 16)
            return -1;
        bit_digest(data, length, kind == NXMD_KIND_MD4, output);
        return 16;
    case NXMD_KIND_SHA1: {
        if (outputSize < 20)
            return -1;
        NxSha1Ctx ctx;
        nxsha1_init(&ctx);
        nxsha1_update_ctx(&ctx, data, length);
        nxsha1_final_ctx(output, &ctx);
        return 20;
    }
    default:
        return -1;
    }
}

void nxmd_print(const unsigned char *digest) {
    if (!digest)
        return;
    for (int i = 0; i < 16; ++i)
        std::printf("%02x", digest[i]);
}

int nxmd_method_by_name(const char *name) {
    if (!name)
        return -1;
    if (!*name)
        return 0;
    for (int i = 0; i < nmethods; ++i)
        if (strcasecmp(name, methods[i].name) == 0)
            return i + 1;
    return -1;
}

const char *nxmd_method_name(int number) {
    if (number == 0)
        return "";
    return valid(number) ? methods[number - 1].name : nullptr;
}

int nxmd_method_key_length(int number) {
    if (number == 0)
        return 0;
    return valid(number) ? methods[number - 1].keylen : -1;
}

int nxmd_method_digest_length(int number) {
    return valid(number) ? methods[number - 1].digestlen : -1;
}

int nxmd_method_valid(int number) {
    return valid(number) ? 1 : 0;
}

int nxmd_method_digest(const NxKeyRecord *key, const unsigned char *prefix, int prefixLength,
                       const unsigned char *data, int dataLength, unsigned char *output) {
    if (!key || !output || !valid(key->k_mdmethod))
        return -1;
    // With a klen of 5 the check key starts at (5 + 3) & ~3 = 8, which leaves 196 - 8 = 188 bytes
    // for it.
    int off = nxkey_md_offset(key->klen);
    int len = key->k_mdlen;
    // The check key must lie inside the record, whatever its length fields say.
    if (off > NXKEY_BYTES || len > NXKEY_BYTES - off)
        return -1;
    return methods[key->k_mdmethod - 1].digest(prefix, prefixLength, key->k_key + off, len, data,
                                               dataLength, output);
}
}
