// A straightforward model of the NXZ1 generator for the tests: the register as
// one 96-bit number and the feedback table computed bit by bit, written apart
// from the library's table-driven code so that both can be checked against
// each other.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "nxcrypto/nxz1.h"

namespace nxz1ref {

using u128 = unsigned __int128;
// A left shift can set bit 96 of the wider u128; the mask removes it, so that values keep the
// register's width.
const u128 kMask96 = (u128(1) << 96) - 1;

inline uint32_t bswap(uint32_t v) {
    return __builtin_bswap32(v);
}

// An entry as the 96-bit number the doubling works on.
inline u128 as_number(const uint32_t w[3]) {
    // The last word supplies the top 32 bits and each word is byte-swapped as well, so from_number
    // must undo both reversals.
    return (u128(bswap(w[2])) << 64) | (u128(bswap(w[1])) << 32) | bswap(w[0]);
}

inline void from_number(u128 n, uint32_t w[3]) {
    w[0] = bswap(uint32_t(n));
    w[1] = bswap(uint32_t(n >> 32));
    w[2] = bswap(uint32_t(n >> 64));
}

// Each set bit i of x XORs in the feedback value doubled i times: x = 5 gives fb ^ (fb doubled
// twice), and x = 0 gives zero.
inline void entry(int x, uint32_t out[3]) {
    u128 fb = as_number(nxz1_feedback);
    u128 power = fb, acc = 0;
    for (int bit = 0; bit < 8; ++bit) {
        if (x & (1 << bit))
            acc ^= power;
        // The top bit is read before the shift, because the mask drops it and the reduction by fb
        // depends on it.
        bool carry = (power >> 95) & 1;
        power = (power << 1) & kMask96;
        if (carry)
            power ^= fb;
    }
    from_number(acc, out);
}

struct Gen {
    u128 R;  // A:B:C, A most significant
    unsigned char S[16];

    uint32_t word(int i) const { return uint32_t(R >> (64 - 32 * i)); }

    void step() {
        uint32_t t[3];
        // The low byte has to pick its entry before the shift below discards it.
        entry(int(R & 0xff), t);
        R = (R >> 8) ^ ((u128(t[0]) << 64) | (u128(t[1]) << 32) | t[2]);
    }

    static uint32_t be(const unsigned char *p) { return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3]; }
    static void put(unsigned char *p, uint32_t v) {
        p[0] = v >> 24; p[1] = v >> 16; p[2] = v >> 8; p[3] = v;
    }

    Gen(const unsigned char *K, const unsigned char *V) {
        unsigned char b[12];
        // Only the first six bytes of K and V are used, and the sums wrap modulo 256: 0xff + 2
        // gives 1.
        for (int i = 0; i < 6; ++i)
            b[i] = uint8_t(K[i] + V[i]);
        b[6] = V[0]; b[7] = V[1];
        std::memcpy(b + 8, V + 2, 4);
        uint32_t c = be(b + 8);
        if (c == 0)
            c = nxz1_c_substitute;
        R = (u128(be(b)) << 64) | (u128(be(b + 4)) << 32) | c;
        uint32_t acc[4] = {0, 0, 0, 0};
        for (int i = 0; i < 10; ++i) {
            step();
            acc[0] += word(0); acc[1] += word(1); acc[2] += word(2);
            acc[3] += word(0) ^ word(1) ^ word(2);
        }
        for (int i = 0; i < 4; ++i)
            put(S + 4 * i, acc[i]);
    }

    // The twelve bytes come from R and S as they stand; both advance only afterwards, so stepping
    // first would change the whole block.
    void block(unsigned char out[12]) {
        for (int j = 0; j < 12; ++j) {
            unsigned x = unsigned(R >> (88 - 8 * j)) & 0xff;
            unsigned c = S[x % 16];
            out[j] = uint8_t(S[c % 16] ^ x ^ c);
        }
        step();
        uint32_t add[4] = {word(0), word(1), word(2), word(0) ^ word(1) ^ word(2)};
        for (int i = 0; i < 4; ++i)
            put(S + 4 * i, be(S + 4 * i) + add[i]);
    }

    // Whole blocks are drawn and the surplus is dropped: n = 20 takes two blocks and discards 4
    // bytes, so a second call does not continue at byte 20.
    std::vector<unsigned char> keystream(size_t n) {
        std::vector<unsigned char> ks;
        unsigned char b[12];
        while (ks.size() < n) {
            block(b);
            ks.insert(ks.end(), b, b + 12);
        }
        ks.resize(n);
        return ks;
    }
};

}  // namespace nxz1ref
