// MD5 in the usual init / update / final shape, with a pad step for the keyed
// (envelope) MAC.
#pragma once

#include <cstdint>

extern "C" {

struct NxMd5Ctx {
    uint32_t state[4];
    uint32_t count[2];  // bits so far, low word first
    unsigned char buffer[64];
};

void nxskip_md5_init(NxMd5Ctx *ctx);
void nxskip_md5_update(NxMd5Ctx *ctx, const unsigned char *data, unsigned int length);
// Writes the digest, then zeroes the context.
void nxskip_md5_final(unsigned char out[16], NxMd5Ctx *ctx);
// Writes the digest and leaves the context as it was.
void nxskip_md5_final_keep(unsigned char out[16], const NxMd5Ctx *ctx);
// Appends MD5's end padding and length as data: the next byte starts a block.
void nxskip_md5_pad(NxMd5Ctx *ctx);

// The MAC table's functions on one static context.
void *nxskip_md5_static_init(const unsigned char *key);
void nxskip_md5_static_update(void *ctx, const unsigned char *data, int length);
void nxskip_md5_static_final(unsigned char *out, void *ctx);
void nxskip_md5_static_pad(void *ctx);
}
