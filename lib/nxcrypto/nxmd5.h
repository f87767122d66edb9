// MD5 and MD4 with the bit-count update interface: whole 64-byte blocks go in
// with a count of 512 bits, and the first shorter update (down to 0 bits) is the
// last one and finishes the digest. The digest is the four state words, each
// least significant byte first.
#pragma once

#include <cstdint>

extern "C" {

struct NxMdBitCtx {
    uint32_t buffer[4];
    unsigned char count[8];  // bits so far, little-endian
    unsigned int done;
};

void nxmd5_begin(NxMdBitCtx *ctx);
void nxmd5_update(NxMdBitCtx *ctx, const unsigned char *block, unsigned int count);
void nxmd4_begin(NxMdBitCtx *ctx);
void nxmd4_update(NxMdBitCtx *ctx, const unsigned char *block, unsigned int count);

// Writes the 16 digest bytes of a finished context.
void nxmd_bit_digest(const NxMdBitCtx *ctx, unsigned char out[16]);

// Reverse the byte order of each of the 16 words of a 64-byte block.
void nxmd5_swap(unsigned char block[64]);
void nxmd4_swap(unsigned char block[64]);

// The MD5 compression function on one 64-byte block (shared with the
// RFC-style MD5).
void nxmd5_transform(uint32_t state[4], const unsigned char block[64]);
}
