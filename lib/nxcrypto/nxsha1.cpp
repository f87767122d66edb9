/*
 * Computes SHA-1 over data that arrives in pieces. Init sets the chaining state, update runs whole
 * 64-byte blocks through transform and keeps the remainder in the context, and final pads, writes
 * the state big-endian and wipes the context. The void-pointer functions serve one file-wide
 * context, which nxsha1_buffer_digest restarts as well, so only one computation can be open there
 * and each needs its own init.
 */
#include "nxcrypto/nxsha1.h"

#include <cstring>

#include "nxcrypto/nxwipe.h"

namespace {

// n must stay within 1 to 31, since a shift by 32 is undefined; the callers use 1, 5 and 30.
inline uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

void transform(uint32_t st[5], const unsigned char *p) {
    uint32_t W[80];
    for (int i = 0; i < 16; ++i)
        W[i] = (uint32_t(p[4 * i]) << 24) | (uint32_t(p[4 * i + 1]) << 16) |
               (uint32_t(p[4 * i + 2]) << 8) | p[4 * i + 3];
    for (int i = 16; i < 80; ++i)
        W[i] = rotl(W[i - 3] ^ W[i - 8] ^ W[i - 14] ^ W[i - 16], 1);
    uint32_t a = st[0], b = st[1], c = st[2], d = st[3], e = st[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5a827999u;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ed9eba1u;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8f1bbcdcu;
        } else {
            f = b ^ c ^ d;
            k = 0xca62c1d6u;
        }
        uint32_t t = rotl(a, 5) + f + e + k + W[i];
        e = d;
        d = c;
        c = rotl(b, 30);
        b = a;
        a = t;
    }
    st[0] += a;
    st[1] += b;
    st[2] += c;
    st[3] += d;
    st[4] += e;
}

NxSha1Ctx g_ctx;

}  // namespace

extern "C" {

void nxsha1_init(NxSha1Ctx *ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xefcdab89u;
    ctx->state[2] = 0x98badcfeu;
    ctx->state[3] = 0x10325476u;
    ctx->state[4] = 0xc3d2e1f0u;
}

void nxsha1_update_ctx(NxSha1Ctx *ctx, const void *data, int length) {
    if (!data || length <= 0)
        return;
    const unsigned char *p = static_cast<const unsigned char *>(data);
    size_t n = static_cast<size_t>(length);
    size_t have = ctx->count_lo & 63;
    uint32_t lo = ctx->count_lo + static_cast<uint32_t>(n);
    if (lo < ctx->count_lo)
        ++ctx->count_hi;
    ctx->count_lo = lo;
    if (have) {
        size_t take = 64 - have;
        // An exact fill does not return early: with 60 bytes held and 4 new ones, take equals n,
        // so the block is transformed and nothing stays buffered.
        if (take > n) {
            std::memcpy(ctx->block + have, p, n);
            return;
        }
        std::memcpy(ctx->block + have, p, take);
        transform(ctx->state, ctx->block);
        p += take;
        n -= take;
    }
    while (n >= 64) {
        transform(ctx->state, p);
        p += 64;
        n -= 64;
    }
    if (n)
        std::memcpy(ctx->block, p, n);
}

static void padding(NxSha1Ctx *ctx) {
    // The length goes out in bits and must be taken before the padding, because the updates below
    // advance the counter. A count of 0x20000000 bytes gives hi 1 and lo 0.
    uint32_t hi = (ctx->count_hi << 3) | (ctx->count_lo >> 29);
    uint32_t lo = ctx->count_lo << 3;
    unsigned char len[8];
    for (int i = 0; i < 4; ++i) {
        len[i] = static_cast<unsigned char>(hi >> (24 - 8 * i));
        len[4 + i] = static_cast<unsigned char>(lo >> (24 - 8 * i));
    }
    static const unsigned char pad[64] = {0x80};
    size_t have = ctx->count_lo & 63;
    // Pads up to byte 56 of a block, leaving 8 for the length. With 60 bytes held there is no
    // room, so 60 padding bytes run to 120 and the length ends at 128.
    size_t padlen = have < 56 ? 56 - have : 120 - have;
    nxsha1_update_ctx(ctx, pad, static_cast<int>(padlen));
    nxsha1_update_ctx(ctx, len, 8);
}

void nxsha1_pad_ctx(NxSha1Ctx *ctx) {
    padding(ctx);
}

void nxsha1_final_ctx(unsigned char out[20], NxSha1Ctx *ctx) {
    padding(ctx);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<unsigned char>(ctx->state[i] >> (24 - 8 * j));
    nxwipe(ctx, sizeof *ctx);
}

void *nxsha1_static_init(const unsigned char *) {
    nxsha1_init(&g_ctx);
    return &g_ctx;
}

void nxsha1_update(void *ctx, const unsigned char *data, int length) {
    nxsha1_update_ctx(static_cast<NxSha1Ctx *>(ctx), data, length);
}

void nxsha1_final(unsigned char *out, void *ctx) {
    nxsha1_final_ctx(out, static_cast<NxSha1Ctx *>(ctx));
}

void nxsha1_pad(void *ctx) {
    padding(static_cast<NxSha1Ctx *>(ctx));
}

void nxsha1_buffer_digest(const void *data, int length, unsigned char out[20]) {
    void *ctx = nxsha1_static_init(nullptr);
    nxsha1_update_ctx(static_cast<NxSha1Ctx *>(ctx), data, length);
    nxsha1_final(out, ctx);
}
}
