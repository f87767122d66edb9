/*
 * Looks up MAC methods in a fixed table and runs two keyed constructions over the chosen row. Both
 * work through NxMacCtx: an init keys the row's digest, nxmac_update_buffered gathers data into
 * whole blocks, and the matching final flushes the rest, writes the MAC and wipes the context.
 * nxmd_keyed_digest does the whole sequence by method name. The contexts are static and both
 * constructions use the same row context, so computations on one row must not overlap.
 */
#include "nxcrypto/nxskipmac.h"

#include <strings.h>

#include <cstring>

#include "nxcrypto/nxcbcdesmac.h"
#include "nxcrypto/nxsha1.h"
#include "nxcrypto/nxskip_md5.h"
#include "nxcrypto/nxwipe.h"

namespace {

// One method of the table. Sizes are in bytes, and a number1 or number2 of -1 means there is none.
// The function pointers have one shape, so the constructions rarely need to ask which digest they
// drive.
struct MacRow {
    const char *name;
    int digest;
    int longest;
    int block;
    int shortlen;
    int id;
    int number1;
    int number2;
    int code;
    void (*update)(void *, const unsigned char *, int);
    void *(*init)(const unsigned char *);
    void (*final)(unsigned char *, void *);
    void (*pad)(void *);
};

void cbcdes_update(void *ctx, const unsigned char *data, int length) {
    nxcbcdesmac_update(ctx, data, length);
}

// Rows must stay in the order of the NXMAC_ index constants, which the code compares with the row
// index.
const MacRow rows[NXMAC_NMETHODS] = {
    {"MD5", 16, 16, 64, 12, 1, 1, 1, 0x102, nxskip_md5_static_update, nxskip_md5_static_init,
     nxskip_md5_static_final, nxskip_md5_static_pad},
    {"SHA1", 20, 20, 64, 12, 3, 2, 2, 0x103, nxsha1_update, nxsha1_static_init, nxsha1_final,
     nxsha1_pad},
    {"CBC-DES", 8, 8, 8, 8, 2, -1, -1, 0x101, cbcdes_update, nxcbcdesmac_init, nxcbcdesmac_final,
     nxcbcdesmac_noop},
};

bool valid(int i) {
    return i >= 0 && i < NXMAC_NMETHODS;
}

NxMacCtx g_envelope;
NxMacCtx g_hmac;

// The CBC-DES row takes an 8-byte key: shorter keys are zero-filled.
void *init_row(int index, const unsigned char *key, int keyLength) {
    if (index != NXMAC_CBCDES || !key)
        return rows[index].init(key);
    unsigned char k[8] = {};
    // Clamps the copy to 0 to 8 bytes, so only the first eight bytes of a longer key count.
    std::memcpy(k, key, static_cast<size_t>(keyLength < 8 ? (keyLength > 0 ? keyLength : 0) : 8));
    void *ctx = rows[index].init(k);
    nxwipe(k, sizeof k);
    return ctx;
}

void start(NxMacCtx *ctx, int index) {
    nxwipe(ctx, sizeof *ctx);
    ctx->index = index;
}

// Passes the buffered bytes on, zero-filled to a whole block for CBC-DES,
// whose update takes whole blocks only.
void flush(NxMacCtx *ctx) {
    const MacRow &row = rows[ctx->index];
    // An empty buffer adds nothing, so a CBC-DES message that ends on a block boundary gets no
    // extra zero block.
    if (ctx->count == 0)
        return;
    int n = ctx->count;
    if (ctx->index == NXMAC_CBCDES) {
        std::memset(ctx->block + n, 0, static_cast<size_t>(row.block - n));
        n = row.block;
    }
    row.update(ctx->digest, ctx->block, n);
    ctx->count = 0;
}

// The whole digest of a byte string with the row's functions (HMAC's long keys).
void digest_of(int index, const unsigned char *data, int length, unsigned char *out) {
    // Only the buffering context is local: the digest runs on the row's static context, so callers
    // must be done here before they start their own.
    NxMacCtx tmp;
    start(&tmp, index);
    tmp.digest = rows[index].init(nullptr);
    nxmac_update_buffered(&tmp, data, length);
    flush(&tmp);
    rows[index].final(out, tmp.digest);
    nxwipe(&tmp, sizeof tmp);
}

}  // namespace

extern "C" {

int nxmac_by_name(const char *name) {
    if (!name || !*name)
        return -1;
    for (int i = 0; i < NXMAC_NMETHODS; ++i)
        if (std::strcmp(name, rows[i].name) == 0)
            return i;
    return -1;
}

const char *nxmac_name(int i) {
    return valid(i) ? rows[i].name : nullptr;
}
int nxmac_valid(int i) {
    return valid(i) ? 1 : 0;
}
int nxmac_digest_length(int i) {
    return valid(i) ? rows[i].digest : -1;
}
int nxmac_block_size(int i) {
    return valid(i) ? rows[i].block : -1;
}
int nxmac_short_length(int i) {
    return valid(i) ? rows[i].shortlen : -1;
}
int nxmac_max_length(int i) {
    return valid(i) ? rows[i].longest : -1;
}
int nxmac_code(int i) {
    if (i < 0)
        return i;
    return valid(i) ? rows[i].code : -1;
}
int nxmac_id(int i) {
    return valid(i) ? rows[i].id : 0xff;
}
int nxmac_has_number(int i) {
    return valid(i) && rows[i].number1 > 0 ? 1 : 0;
}
int nxmac_number(int i, int selector) {
    if (!valid(i))
        return -1;
    return selector == 1 ? rows[i].number1 : rows[i].number2;
}
int nxmac_by_number(int number, int selector) {
    // The test for a positive number keeps a search for -1 from matching CBC-DES, which holds -1
    // in both fields.
    for (int i = 0; i < NXMAC_NMETHODS; ++i)
        if (nxmac_number(i, selector) == number && number > 0)
            return i;
    return -1;
}
int nxmac_by_id(int id) {
    for (int i = 0; i < NXMAC_NMETHODS; ++i)
        if (rows[i].id == id)
            return i;
    return -1;
}
int nxmac_strongest() {
    int best = 0;
    // The strict comparison keeps the earlier row on a tie; with lengths 16, 20 and 8 the result
    // is index 1.
    for (int i = 1; i < NXMAC_NMETHODS; ++i)
        if (rows[i].longest > rows[best].longest)
            best = i;
    return best;
}

void *nxmac_init(int i, const unsigned char *key) {
    return valid(i) ? rows[i].init(key) : nullptr;
}
void nxmac_update(int i, void *ctx, const unsigned char *data, int length) {
    if (valid(i))
        rows[i].update(ctx, data, length);
}
void nxmac_final(int i, unsigned char *out, void *ctx) {
    if (valid(i))
        rows[i].final(out, ctx);
}

void nxmac_update_buffered(NxMacCtx *ctx, const unsigned char *data, int length) {
    if (!ctx || !data || length <= 0)
        return;
    const MacRow &row = rows[ctx->index];
    int bs = row.block;
    // For MD5 with 10 bytes held and 150 new, 54 complete the block, 64 of the remaining 96 go
    // straight to the digest, and 32 are buffered. On return count is below the block size, which
    // flush relies on.
    if (ctx->count) {
        int take = bs - ctx->count;
        if (take > length)
            take = length;
        std::memcpy(ctx->block + ctx->count, data, static_cast<size_t>(take));
        ctx->count = static_cast<uint16_t>(ctx->count + take);
        data += take;
        length -= take;
        if (ctx->count < bs)
            return;
        row.update(ctx->digest, ctx->block, bs);
        ctx->count = 0;
    }
    int whole = length - length % bs;
    if (whole)
        row.update(ctx->digest, data, whole);
    std::memcpy(ctx->block, data + whole, static_cast<size_t>(length - whole));
    ctx->count = static_cast<uint16_t>(length - whole);
}

NxMacCtx *nxmac_keyed_init(int index, const unsigned char *key, int keyLength) {
    if (!valid(index) || keyLength < 0 || (keyLength > 0 && !key))
        return nullptr;
    NxMacCtx *ctx = &g_envelope;
    start(ctx, index);
    ctx->key = key;
    ctx->keyLength = keyLength;
    ctx->digest = init_row(index, key, keyLength);
    if (index != NXMAC_CBCDES) {
        // The key, then the digest's own padding, so that the data starts a block.
        if (keyLength > 0)
            rows[index].update(ctx->digest, key, keyLength);
        // A 16-byte MD5 key gets 40 padding bytes and 8 length bytes, which makes exactly one
        // block.
        rows[index].pad(ctx->digest);
    }
    return ctx;
}

int nxmac_keyed_final(NxMacCtx *ctx, unsigned char *out) {
    if (!ctx || !out)
        return -1;
    const MacRow &row = rows[ctx->index];
    // The second copy of the key goes through the buffer because the data may have ended inside a
    // block. CBC-DES took its key at init and adds none here.
    if (ctx->index != NXMAC_CBCDES)
        nxmac_update_buffered(ctx, ctx->key, ctx->keyLength);
    flush(ctx);
    row.final(out, ctx->digest);
    nxwipe(ctx, sizeof *ctx);
    return row.digest;
}

NxMacCtx *nxmac_hmac_init(int index, const unsigned char *key, int keyLength) {
    if (!valid(index) || keyLength < 0 || (keyLength > 0 && !key))
        return nullptr;
    const MacRow &row = rows[index];
    unsigned char k[NXMAC_MAX_BLOCK] = {};
    // Must come before row.init below, since digest_of uses and finalises the same static context.
    // For MD5 an 80-byte key becomes its 16-byte digest followed by zeros, while a 64-byte key is
    // used as it is.
    if (keyLength > row.block)
        digest_of(index, key, keyLength, k);
    else if (keyLength > 0)
        std::memcpy(k, key, static_cast<size_t>(keyLength));
    NxMacCtx *ctx = &g_hmac;
    start(ctx, index);
    unsigned char ipad[NXMAC_MAX_BLOCK];
    for (int i = 0; i < row.block; ++i) {
        ipad[i] = k[i] ^ 0x36;
        // The outer pad is made now and kept in the context, so the caller's key is not needed
        // after this call.
        ctx->pad[i] = k[i] ^ 0x5c;
    }
    ctx->digest = row.init(nullptr);
    row.update(ctx->digest, ipad, row.block);
    nxwipe(k, sizeof k);
    nxwipe(ipad, sizeof ipad);
    return ctx;
}

int nxmac_hmac_final(NxMacCtx *ctx, unsigned char *out) {
    if (!ctx || !out)
        return -1;
    const MacRow &row = rows[ctx->index];
    unsigned char inner[NXMAC_MAX_DIGEST];
    flush(ctx);
    row.final(inner, ctx->digest);
    // The inner digest must already be in its local array, because this init restarts the static
    // context that produced it.
    void *outer = row.init(nullptr);
    row.update(outer, ctx->pad, row.block);
    row.update(outer, inner, row.digest);  // for CBC-DES 8 bytes: one whole block
    row.final(out, outer);
    nxwipe(inner, sizeof inner);
    nxwipe(ctx, sizeof *ctx);
    return row.digest;
}

unsigned char *nxmd_keyed_digest(const unsigned char *data, int length, const unsigned char *key,
                                 int keyLength, const char *name, int *outLength) {
    static unsigned char out[NXMAC_MAX_DIGEST];
    if (!name)
        return nullptr;
    // Only the prefix ignores case: "hmac-MD5" selects row 0, but "HMAC-md5" finds no row.
    bool hmac = strncasecmp(name, "HMAC-", 5) == 0;
    int index = nxmac_by_name(hmac ? name + 5 : name);
    if (index < 0)
        return nullptr;
    NxMacCtx *ctx = hmac ? nxmac_hmac_init(index, key, keyLength)
                         : nxmac_keyed_init(index, key, keyLength);
    if (!ctx)
        return nullptr;
    // Null data or a length of zero or less adds nothing, so the result is then the MAC of an
    // empty message.
    nxmac_update_buffered(ctx, data, length);
    int n = hmac ? nxmac_hmac_final(ctx, out) : nxmac_keyed_final(ctx, out);
    if (outLength)
        *outLength = n;
    return out;
}
}
