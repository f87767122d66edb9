/*
 * Implements MD4 and MD5 over one shared context: begin sets the starting state, update counts the
 * bits, pads the last piece and passes blocks to a transform, and nxmd_bit_digest writes out the
 * state words. The two digests differ only in the transform, so one context must get updates of
 * the same kind from start to end. Until the short last update has run, the state words are only
 * an intermediate value and not a digest.
 */
#include "nxcrypto/nxmd5.h"

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// n must stay within 1 to 31, because a shift by 32 bits is undefined; the shift tables here hold
// 3 to 23.
inline uint32_t rotl(uint32_t x, int n) {
    return (x << n) | (x >> (32 - n));
}

// Building the word byte by byte gives the same value on any host byte order and needs no
// alignment of p.
inline uint32_t load_le(const unsigned char *p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Per-round shift amounts and the sine-derived constants of MD5.
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};

// Runs three rounds of 16 steps. Each step computes one new word and then shifts the roles of a to
// d along by one. The tables o2 and o3 give the order in which rounds two and three read the
// message words; round two starts with words 0, 4, 8 and 12.
void md4_transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t X[16];
    for (int i = 0; i < 16; ++i)
        X[i] = load_le(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    static const int s1[4] = {3, 7, 11, 19}, s2[4] = {3, 5, 9, 13}, s3[4] = {3, 9, 11, 15};
    static const int o2[16] = {0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15};
    static const int o3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        uint32_t t = rotl(a + ((b & c) | (~b & d)) + X[i], s1[i & 3]);
        a = d; d = c; c = b; b = t;
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t t = rotl(a + ((b & c) | (b & d) | (c & d)) + X[o2[i]] + 0x5a827999u, s2[i & 3]);
        a = d; d = c; c = b; b = t;
    }
    for (int i = 0; i < 16; ++i) {
        uint32_t t = rotl(a + (b ^ c ^ d) + X[o3[i]] + 0x6ed9eba1u, s3[i & 3]);
        a = d; d = c; c = b; b = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

using Transform = void (*)(uint32_t[4], const unsigned char[64]);

void begin(NxMdBitCtx *ctx) {
    ctx->buffer[0] = 0x67452301u;
    ctx->buffer[1] = 0xefcdab89u;
    ctx->buffer[2] = 0x98badcfeu;
    ctx->buffer[3] = 0x10325476u;
    std::memset(ctx->count, 0, sizeof ctx->count);
    ctx->done = 0;
}

// The last update pads the 0..511 given bits with a 1 bit and zeros and puts the
// 64-bit bit count in the last 8 bytes, spilling into a second block when the
// bits reach into those 8 bytes.
bool update(NxMdBitCtx *ctx, const unsigned char *X, unsigned int count, Transform transform) {
    // An empty update after the end is accepted silently. A non-empty one prints its own message
    // and leaves the state alone, and it returns true so that the caller does not also report an
    // illegal count.
    if (count == 0 && ctx->done)
        return true;
    if (ctx->done) {
        std::printf("\nError: MDupdate MD already done.");
        return true;
    }
    if (count > 512)
        return false;
    // Adds count to the little-endian byte counter, with carry holding what is left for the higher
    // bytes. Adding 512 to a zero counter stores 0 in byte 0, carries 2 and stores 2 in byte 1.
    unsigned int carry = count;
    for (int i = 0; i < 8 && carry; ++i) {
        carry += ctx->count[i];
        ctx->count[i] = static_cast<unsigned char>(carry);
        carry >>= 8;
    }
    if (count == 512) {
        transform(ctx->buffer, X);
        return true;
    }
    unsigned char XX[64];
    std::memset(XX, 0, sizeof XX);
    unsigned int byte = count >> 3, bit = count & 7;
    if (count)
        std::memcpy(XX, X, byte + (bit ? 1 : 0));
    // Bits count from the top of a byte. For a count of 11, byte is 1, bit is 3 and mask is 0x10:
    // the top three bits stay, the next is set and the lower four are cleared.
    unsigned char mask = static_cast<unsigned char>(1u << (7 - bit));
    XX[byte] = static_cast<unsigned char>((XX[byte] | mask) & ~(mask - 1));
    // At 440 bits the 1 bit lands in byte 55 and the length still fits behind it; at 448 bits it
    // would land in byte 56, where the length begins, so a second block carries the length.
    if (byte <= 55) {
        std::memcpy(XX + 56, ctx->count, 8);
        transform(ctx->buffer, XX);
    } else {
        transform(ctx->buffer, XX);
        std::memset(XX, 0, 56);
        std::memcpy(XX + 56, ctx->count, 8);
        transform(ctx->buffer, XX);
    }
    ctx->done = 1;
    return true;
}

void swap_words(unsigned char block[64]) {
    for (int i = 0; i < 64; i += 4) {
        std::swap(block[i], block[i + 3]);
        std::swap(block[i + 1], block[i + 2]);
    }
}

}  // namespace

extern "C" {

void nxmd5_transform(uint32_t state[4], const unsigned char block[64]) {
    uint32_t X[16];
    for (int i = 0; i < 16; ++i)
        X[i] = load_le(block + 4 * i);
    uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    // Each group of 16 steps has its own mixing function and its own walk through the message
    // words; step 17, for example, reads word (5 * 17 + 1) & 15 = 6.
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (b & c) | (~b & d);
            g = i;
        } else if (i < 32) {
            f = (d & b) | (~d & c);
            g = (5 * i + 1) & 15;
        } else if (i < 48) {
            f = b ^ c ^ d;
            g = (3 * i + 5) & 15;
        } else {
            f = c ^ (b | ~d);
            g = (7 * i) & 15;
        }
        uint32_t t = d;
        d = c;
        c = b;
        b = b + rotl(a + f + kSine[i] + X[g], kShift[i]);
        a = t;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
}

void nxmd5_begin(NxMdBitCtx *ctx) {
    begin(ctx);
}

void nxmd5_update(NxMdBitCtx *ctx, const unsigned char *block, unsigned int count) {
    if (!update(ctx, block, count, nxmd5_transform))
        std::printf("\nError: MDupdate called with illegal count value %d.", static_cast<int>(count));
}

void nxmd4_begin(NxMdBitCtx *ctx) {
    begin(ctx);
}

void nxmd4_update(NxMdBitCtx *ctx, const unsigned char *block, unsigned int count) {
    if (!update(ctx, block, count, md4_transform))
        std::printf("\nError: MDupdate called with illegal count value %ld.", static_cast<long>(count));
}

void nxmd_bit_digest(const NxMdBitCtx *ctx, unsigned char out[16]) {
    // Shifting by 8 * j puts the low byte first whatever the host order: 0x67452301 comes out as
    // 01 23 45 67.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            out[4 * i + j] = static_cast<unsigned char>(ctx->buffer[i] >> (8 * j));
}

void nxmd5_swap(unsigned char block[64]) {
    swap_words(block);
}

void nxmd4_swap(unsigned char block[64]) {
    swap_words(block);
}
}
