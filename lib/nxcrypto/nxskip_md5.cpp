/*
 * Computes MD5 incrementally, with nxmd5_transform doing the block step. The context counts bits,
 * and update derives the fill of the 64-byte buffer from that count. Final wipes the context it is
 * given, so a new init must come before further use; the static functions share one context and so
 * carry one computation at a time.
 */
#include "nxcrypto/nxskip_md5.h"

#include <cstring>

#include "nxcrypto/nxmd5.h"
#include "nxcrypto/nxwipe.h"

namespace {

NxMd5Ctx g_ctx;

void padding(NxMd5Ctx *ctx) {
    // Low byte first, and read before the padding updates change the count.
    unsigned char bits[8];
    for (int i = 0; i < 4; ++i) {
        bits[i] = static_cast<unsigned char>(ctx->count[0] >> (8 * i));
        bits[4 + i] = static_cast<unsigned char>(ctx->count[1] >> (8 * i));
    }
    static const unsigned char pad[64] = {0x80};
    unsigned int index = (ctx->count[0] >> 3) & 0x3f;
    unsigned int padlen = index < 56 ? 56 - index : 120 - index;
    nxskip_md5_update(ctx, pad, padlen);
    nxskip_md5_update(ctx, bits, 8);
}

}  // namespace

extern "C" {

void nxskip_md5_init(NxMd5Ctx *ctx) {
    std::memset(ctx, 0, sizeof *ctx);
    ctx->state[0] = 0x67452301u;
    ctx->state[1] = 0xefcdab89u;
    ctx->state[2] = 0x98badcfeu;
    ctx->state[3] = 0x10325476u;
}

void nxskip_md5_update(NxMd5Ctx *ctx, const unsigned char *data, unsigned int length) {
    if (!data || length == 0)
        return;
    unsigned int index = (ctx->count[0] >> 3) & 0x3f;
    uint32_t add = length << 3;
    if ((ctx->count[0] += add) < add)
        ++ctx->count[1];
    // The shift by 3 above drops the top three bits of length; they belong in the high word, so
    // 0x20000000 bytes add 1 here.
    ctx->count[1] += length >> 29;
    unsigned int part = 64 - index;
    unsigned int i = 0;
    // With 60 bytes held and 100 new, part is 4, one more block runs from offset 4, and the last
    // 32 bytes go to the buffer's start.
    if (length >= part) {
        std::memcpy(ctx->buffer + index, data, part);
        nxmd5_transform(ctx->state, ctx->buffer);
        for (i = part; i + 63 < length; i += 64)
            nxmd5_transform(ctx->state, data + i);
        index = 0;
    }
    std::memcpy(ctx->buffer + index, data + i, length - i);
}

void nxskip_md5_final(unsigned char out[16], NxMd5Ctx *ctx) {
    padding(ctx);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<unsigned char>(ctx->state[i] >> (8 * j));
    nxwipe(ctx, sizeof *ctx);
}

void nxskip_md5_final_keep(unsigned char out[16], const NxMd5Ctx *ctx) {
    NxMd5Ctx copy = *ctx;
    nxskip_md5_final(out, &copy);
}

void nxskip_md5_pad(NxMd5Ctx *ctx) {
    padding(ctx);
}

void *nxskip_md5_static_init(const unsigned char *) {
    nxskip_md5_init(&g_ctx);
    return &g_ctx;
}

void nxskip_md5_static_update(void *ctx, const unsigned char *data, int length) {
    // Keeps a negative length from turning into a huge unsigned one.
    if (length > 0)
        nxskip_md5_update(static_cast<NxMd5Ctx *>(ctx), data, static_cast<unsigned int>(length));
}

void nxskip_md5_static_final(unsigned char *out, void *ctx) {
    nxskip_md5_final(out, static_cast<NxMd5Ctx *>(ctx));
}

void nxskip_md5_static_pad(void *ctx) {
    padding(static_cast<NxMd5Ctx *>(ctx));
}
}
