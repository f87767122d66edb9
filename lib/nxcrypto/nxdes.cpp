/*
 * Implements DES on 8-byte blocks and builds CBC, a weak-key check and padding helpers on it. A
 * key first goes through des_set_key, whose schedule the block functions then use: des_ip splits
 * the block into halves, des_rounds mixes them with the subkeys, and des_fp joins them again. The
 * CBC functions call the block functions for each block and keep the chaining value themselves.
 * The lookup tables are the only shared state; they are built on first use and are read-only
 * afterwards.
 */
#include "nxcrypto/nxdes.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "nxcrypto/nxsha1.h"
#include "nxcrypto/nxwipe.h"

namespace {

// The published tables, bit positions counted from 1 at the most significant bit.
const unsigned char kIP[64] = {58, 50, 42, 34, 26, 18, 10, 2, 60, 52, 44, 36, 28, 20, 12, 4,
                               62, 54, 46, 38, 30, 22, 14, 6, 64, 56, 48, 40, 32, 24, 16, 8,
                               57, 49, 41, 33, 25, 17, 9,  1, 59, 51, 43, 35, 27, 19, 11, 3,
                               61, 53, 45, 37, 29, 21, 13, 5, 63, 55, 47, 39, 31, 23, 15, 7};
// The inverse of kIP: input bit 58 goes to position 1 in kIP, and entry 58 here is 1.
const unsigned char kFP[64] = {40, 8, 48, 16, 56, 24, 64, 32, 39, 7, 47, 15, 55, 23, 63, 31,
                               38, 6, 46, 14, 54, 22, 62, 30, 37, 5, 45, 13, 53, 21, 61, 29,
                               36, 4, 44, 12, 52, 20, 60, 28, 35, 3, 43, 11, 51, 19, 59, 27,
                               34, 2, 42, 10, 50, 18, 58, 26, 33, 1, 41, 9,  49, 17, 57, 25};
const unsigned char kP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
                              2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25};
const unsigned char kPC1[56] = {57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18,
                                10, 2,  59, 51, 43, 35, 27, 19, 11, 3,  60, 52, 44, 36,
                                63, 55, 47, 39, 31, 23, 15, 7,  62, 54, 46, 38, 30, 22,
                                14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};
const unsigned char kPC2[48] = {14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10,
                                23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
                                41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48,
                                44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};
// Left rotations of each key half per round. They add up to 28, the length of a half, so after
// round 16 both halves are back where they started.
const unsigned char kShifts[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};
// Each box is stored as four rows of 16 values, one row after another.
const unsigned char kS[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0, 6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0,  5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4,  13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6,  3,  15, 5,  1, 13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5,  14, 12, 11, 15, 1, 13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1,  10, 13, 0,  6,  9, 8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1, 2,  8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6,  8, 5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9,  8,  6, 4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7,  1,  14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8,  0, 13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3,  8, 9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9,  5, 15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6, 1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4, 10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8,  4,  6,  15, 11, 1,  10, 9, 3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5,  6,  11, 0,  14, 9,  2, 7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8,  2,  1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Tables built once per process: the eight S-boxes each combined with the P
// permutation, and the two block permutations as one lookup per input byte.
struct DesTables {
    uint32_t sp[8][64];
    uint64_t ip[8][256];
    uint64_t fp[8][256];
    unsigned char weak[DES_NWEAK][8];

    // Turns a bit permutation into per-byte lookups: t[byte][v] holds the output bits set by value
    // v in that input byte. For kIP the first entry is 58, so input bit 57 from zero lies in byte
    // 7 under mask 0x40, and each v with that bit set gets output bit 63.
    static void build_perm(const unsigned char *perm, uint64_t t[8][256]) {
        // t is a pointer here, so sizeof t would not give the size of the array.
        std::memset(t, 0, sizeof(uint64_t) * 8 * 256);
        for (int out = 0; out < 64; ++out) {
            int in = perm[out] - 1;
            int byte = in / 8, bit = 7 - in % 8;
            for (int v = 0; v < 256; ++v)
                if (v & (1 << bit))
                    t[byte][v] |= uint64_t(1) << (63 - out);
        }
    }

    DesTables() {
        for (int i = 0; i < 8; ++i)
            for (int v = 0; v < 64; ++v) {
                // The outer two of the six bits choose the row and the inner four the column. For
                // v = 27 (011011) that is row 1, column 13, which in the first box holds 5.
                int row = ((v >> 4) & 2) | (v & 1), col = (v >> 1) & 15;
                // Puts the 4-bit result in its own nibble, box 0 at the top, before P spreads it
                // over the word.
                uint32_t s = uint32_t(kS[i][row * 16 + col]) << (28 - 4 * i);
                uint32_t p = 0;
                for (int j = 0; j < 32; ++j)
                    if (s & (1u << (32 - kP[j])))
                        p |= 1u << (31 - j);
                sp[i][v] = p;
            }
        build_perm(kIP, ip);
        build_perm(kFP, fp);
        build_weak();
    }

    // Weak keys are those whose key halves C and D (after PC-1) are invariant
    // under the rotations up to a short period: both halves constant (weak, 4),
    // both of period at most 2 (semi-weak, 12 more), both of period at most 4
    // (possibly weak, 48 more). Each such C, D is turned back into key bytes
    // through the inverse of PC-1, parity bits left clear.
    void build_weak() {
        // Half patterns: 0..1 constant, 2..3 of period 2, 4..7 of period 4.
        static const unsigned char pattern[8] = {0x0, 0xf, 0x5, 0xa, 0x3, 0x6, 0xc, 0x9};
        int n = 0;
        for (int limit : {2, 4, 8})
            for (int c = 0; c < limit; ++c)
                for (int d = 0; d < limit; ++d) {
                    // A larger limit also runs through the pairs of the smaller one. Skipping them
                    // leaves 4, then 16 - 4 = 12, then 64 - 16 = 48 keys, which fills the 64
                    // entries exactly.
                    if (limit > 2 && c < limit / 2 && d < limit / 2)
                        continue;  // already listed in a shorter period
                    uint64_t cd = 0;
                    for (int b = 0; b < 28; ++b) {
                        // Repeats the 4-bit pattern seven times over the 28 bits, C in the upper
                        // half of cd and D in the lower.
                        cd |= uint64_t((pattern[c] >> (3 - b % 4)) & 1) << (55 - b);
                        cd |= uint64_t((pattern[d] >> (3 - b % 4)) & 1) << (27 - b);
                    }
                    unsigned char key[8] = {};
                    for (int j = 0; j < 56; ++j)
                        if ((cd >> (55 - j)) & 1) {
                            // kPC1 names no bit position divisible by 8, so the lowest bit of each
                            // key byte stays clear.
                            int in = kPC1[j] - 1;
                            key[in / 8] |= static_cast<unsigned char>(0x80 >> (in % 8));
                        }
                    std::memcpy(weak[n++], key, 8);
                }
    }
};

// A function-local static is constructed once, on the first call, even when several threads arrive
// together.
const DesTables &tables() {
    static const DesTables t;
    return t;
}

inline uint64_t load64(const unsigned char *p) {
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | p[i];
    return v;
}

// Looks up each 6-bit window of R, XORed with its subkey group, in the combined tables. The
// results can be ORed because P sends each box's four bits to places no other box uses.
inline uint32_t feistel(uint32_t r, const uint32_t k[2], const DesTables &t) {
    // The E expansion as eight overlapping 6-bit windows of R, bit 32 wrapped
    // in front and bit 1 behind.
    uint64_t x = (uint64_t(r & 1) << 33) | (uint64_t(r) << 1) | (r >> 31);
    uint32_t f = 0;
    for (int i = 0; i < 8; ++i) {
        unsigned g = unsigned(x >> (28 - 4 * i)) & 0x3f;
        // Group i sits in word i / 4, first group in the highest byte, as des_set_key stores it:
        // group 5 is in word 1 at shift 16.
        unsigned kg = (k[i >> 2] >> (24 - 8 * (i & 3))) & 0x3f;
        f |= t.sp[i][g ^ kg];
    }
    return f;
}

void xor8(unsigned char *d, const unsigned char *s) {
    for (int i = 0; i < 8; ++i)
        d[i] ^= s[i];
}

// A six-byte IV leaves the last two bytes zero, and a null IV gives an all-zero chaining value.
void load_iv(unsigned char out[8], const unsigned char *iv, int format) {
    std::memset(out, 0, 8);
    if (iv)
        std::memcpy(out, iv, format == DES_IV8 ? 8 : 6);
}

}  // namespace

extern "C" {

// Each input byte sets its own share of the output bits, so ORing eight lookups gives the full
// permutation. The input is read completely before des_fp writes, which lets the block functions
// work in place.
void des_ip(const unsigned char in[8], uint32_t *l, uint32_t *r) {
    const DesTables &t = tables();
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= t.ip[i][in[i]];
    *l = uint32_t(v >> 32);
    *r = uint32_t(v);
}

void des_fp(uint32_t l, uint32_t r, unsigned char out[8]) {
    const DesTables &t = tables();
    unsigned char b[8];
    uint64_t in = (uint64_t(l) << 32) | r;
    for (int i = 0; i < 8; ++i)
        b[i] = static_cast<unsigned char>(in >> (56 - 8 * i));
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v |= t.fp[i][b[i]];
    for (int i = 0; i < 8; ++i)
        out[i] = static_cast<unsigned char>(v >> (56 - 8 * i));
}

// 16 rounds; the halves come out already swapped back (R16, L16), ready for
// the final permutation or the next stage of triple DES.
void des_rounds(uint32_t *l, uint32_t *r, const DesSchedule *ks, int decrypt) {
    const DesTables &t = tables();
    uint32_t L = *l, R = *r;
    for (int i = 0; i < 16; ++i) {
        // Decryption is the same network with the subkeys taken in reverse order.
        const uint32_t *k = ks->k[decrypt ? 15 - i : i];
        uint32_t n = L ^ feistel(R, k, t);
        L = R;
        R = n;
    }
    *l = R;
    *r = L;
}

// PC-1 picks 56 key bits into two 28-bit halves. Each round rotates both halves and PC-2 picks 48
// bits from them, so a round's subkey depends on all the rotations before it.
int des_set_key(const unsigned char key[8], DesSchedule *ks) {
    uint64_t k = load64(key), cd = 0;
    for (int j = 0; j < 56; ++j)
        cd |= ((k >> (64 - kPC1[j])) & 1) << (55 - j);
    uint32_t c = uint32_t(cd >> 28) & 0x0fffffff, d = uint32_t(cd) & 0x0fffffff;
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < kShifts[round]; ++s) {
            // The mask drops the bit shifted out at the top, which c >> 27 has already brought
            // back at the bottom.
            c = ((c << 1) | (c >> 27)) & 0x0fffffff;
            d = ((d << 1) | (d >> 27)) & 0x0fffffff;
        }
        uint64_t both = (uint64_t(c) << 28) | d, sub = 0;
        for (int j = 0; j < 48; ++j)
            sub |= ((both >> (56 - kPC2[j])) & 1) << (47 - j);
        uint32_t w[2] = {0, 0};
        // Spreads the 48 bits as eight 6-bit groups, one per byte, so that feistel can extract
        // them by shift and mask.
        for (int g = 0; g < 8; ++g)
            w[g >> 2] |= uint32_t((sub >> (42 - 6 * g)) & 0x3f) << (24 - 8 * (g & 3));
        ks->k[round][0] = w[0];
        ks->k[round][1] = w[1];
    }
    return int(sizeof(DesSchedule));
}

void des_encrypt_block(const unsigned char in[8], const DesSchedule *ks, unsigned char out[8]) {
    uint32_t l, r;
    des_ip(in, &l, &r);
    des_rounds(&l, &r, ks, 0);
    des_fp(l, r, out);
}

void des_decrypt_block(const unsigned char in[8], const DesSchedule *ks, unsigned char out[8]) {
    uint32_t l, r;
    des_ip(in, &l, &r);
    des_rounds(&l, &r, ks, 1);
    des_fp(l, r, out);
}

void des_cbc_encrypt(unsigned char *data, int length, const DesSchedule *ks,
                     const unsigned char *iv, int ivFormat) {
    if (!data || length <= 0)
        return;
    unsigned char chain[8];
    load_iv(chain, iv, ivFormat);
    // Rounds down to whole blocks: a length of 20 gives 16, and the last 4 bytes go through the
    // partial-block step.
    int whole = length & ~7;
    for (int i = 0; i < whole; i += 8) {
        xor8(data + i, chain);
        des_encrypt_block(data + i, ks, data + i);
        std::memcpy(chain, data + i, 8);
    }
    // chain is now the last ciphertext block, or the IV when the length is below 8. Its encryption
    // serves as a keystream for the remaining bytes.
    if (length > whole) {
        des_encrypt_block(chain, ks, chain);
        for (int i = whole; i < length; ++i)
            data[i] ^= chain[i - whole];
    }
    nxwipe(chain, sizeof chain);
}

void des_cbc_decrypt(unsigned char *data, int length, const DesSchedule *ks,
                     const unsigned char *iv, int ivFormat) {
    if (!data || length <= 0)
        return;
    unsigned char chain[8], saved[8];
    load_iv(chain, iv, ivFormat);
    int whole = length & ~7;
    for (int i = 0; i < whole; i += 8) {
        // Decryption overwrites the ciphertext block, which is still needed as the next chaining
        // value, so it is saved first.
        std::memcpy(saved, data + i, 8);
        des_decrypt_block(data + i, ks, data + i);
        xor8(data + i, chain);
        std::memcpy(chain, saved, 8);
    }
    if (length > whole) {
        // Encrypts here as well: the tail was XORed with the encrypted chaining value, and only
        // the same keystream removes it. Using des_decrypt_block would break the last bytes.
        des_encrypt_block(chain, ks, chain);
        for (int i = whole; i < length; ++i)
            data[i] ^= chain[i - whole];
    }
    nxwipe(chain, sizeof chain);
    nxwipe(saved, sizeof saved);
}

int des_scheme_crypt(int, int decipher, const DesSchedule *ks, int, const unsigned char *iv,
                     int ivLength, unsigned char *data, int length) {
    // Checked before any data is touched. An IV longer than 6 bytes is accepted, but only its
    // first 6 are used.
    if (!iv || ivLength < 6 || !ks)
        return -2;
    if (decipher)
        des_cbc_decrypt(data, length, ks, iv, DES_IV6);
    else
        des_cbc_encrypt(data, length, ks, iv, DES_IV6);
    return 0;
}

int nxskip_des(int decipher, const DesSchedule *ks, unsigned char iv[8], unsigned char *data,
               int length) {
    // A length of 0 passes this test, changes neither data nor iv, and returns 1.
    if (length < 0 || length % 8 != 0) {
        std::printf("nxskip_des: error in nxskip_des; len is %d\n", length);
        return -1;
    }
    unsigned char saved[8];
    for (int i = 0; i < length; i += 8) {
        if (decipher) {
            std::memcpy(saved, data + i, 8);
            des_decrypt_block(data + i, ks, data + i);
            xor8(data + i, iv);
            // iv ends up as the last ciphertext block in both directions, so a long buffer may be
            // split at block boundaries over several calls.
            std::memcpy(iv, saved, 8);
        } else {
            xor8(data + i, iv);
            des_encrypt_block(data + i, ks, data + i);
            std::memcpy(iv, data + i, 8);
        }
    }
    return 1;
}

void des_set_key_40(const unsigned char key[5], DesSchedule *ks) {
    unsigned char h[20];
    NxSha1Ctx ctx;
    nxsha1_init(&ctx);
    nxsha1_update_ctx(&ctx, key, 5);
    nxsha1_final_ctx(h, &ctx);
    // des_set_key reads only the first 8 of the 20 digest bytes.
    des_set_key(h, ks);
    nxwipe(h, sizeof h);
}

int des_is_weak_key(const unsigned char key[8]) {
    const DesTables &t = tables();
    for (int i = 0; i < DES_NWEAK; ++i) {
        int j = 0;
        // The mask removes the parity bit, so keys that differ only in parity compare equal.
        while (j < 8 && (key[j] & 0xfe) == (t.weak[i][j] & 0xfe))
            ++j;
        if (j == 8)
            return 1;
    }
    return 0;
}

// The pointer refers to the shared table and must not be freed. Indexes 0 to 3 are the weak keys,
// 4 to 15 the semi-weak and 16 to 63 the possibly weak; another index gives null.
const unsigned char *des_weak_key(int index) {
    return index >= 0 && index < DES_NWEAK ? tables().weak[index] : nullptr;
}

int pad_length(int length) {
    int r = length % 8;
    // With r = 5 one padding byte gives 5 + 1 + 2 = 8. With r = 7 the two trailer bytes no longer
    // fit in the block, so 7 bytes fill up to 16.
    return r == 7 ? 7 : 6 - r;
}

// Writes padLength + 2 bytes, so the buffer needs that much room beyond the data.
void write_pad_trailer(unsigned char *at, int padLength, int tag) {
    std::memset(at, 0, static_cast<size_t>(padLength));
    at[padLength] = static_cast<unsigned char>(padLength);
    at[padLength + 1] = static_cast<unsigned char>(tag);
}

// trailer points at the last two bytes of the padded data. The pad length is returned as stored,
// anywhere from 0 to 255, and tag may be null.
int read_pad_trailer(const unsigned char trailer[2], unsigned char *tag) {
    if (tag)
        *tag = trailer[1];
    return trailer[0];
}
}
