// SHA-1. The random generator keeps its own contexts; the MAC table and the
// 40-bit DES key work on one static context.
#pragma once

#include <cstdint>

extern "C" {

struct NxSha1Ctx {
    unsigned char block[64];
    uint32_t state[5];
    uint32_t count_hi, count_lo;  // bytes hashed so far
};

void nxsha1_init(NxSha1Ctx *ctx);
void nxsha1_update_ctx(NxSha1Ctx *ctx, const void *data, int length);
// Writes the 20-byte digest and zeroes the whole context.
void nxsha1_final_ctx(unsigned char out[20], NxSha1Ctx *ctx);
// Appends SHA-1's own end padding and length as data, so that the next byte
// starts a new block.
void nxsha1_pad_ctx(NxSha1Ctx *ctx);

// The same on the static context (MAC table functions).
void *nxsha1_static_init(const unsigned char *key);
void nxsha1_update(void *ctx, const unsigned char *data, int length);
void nxsha1_final(unsigned char *out, void *ctx);
void nxsha1_pad(void *ctx);

// SHA-1 of a buffer into out[20].
void nxsha1_buffer_digest(const void *data, int length, unsigned char out[20]);
}
