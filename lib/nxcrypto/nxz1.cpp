#include "nxcrypto/nxz1.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "nxcrypto/nxwipe.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define NXZ1_HAVE_VECTOR 1
#endif

// The generator's two fixed values. The cipher works with any of them as long as
// both ends agree, so they are taken from the hexadecimal expansion of pi (its
// first four fraction words): "nothing up the sleeve" constants that nobody can
// suspect of having been picked to weaken the cipher. The feedback value has
// bits set in all three words, so every table entry is non-zero and the register
// never falls into the all-zero state by shifting alone; the substitute for C is
// used only when the IV would otherwise leave that register word all zero.
// Changing either value changes every keystream: the frozen vectors in the tests
// exist to catch exactly that.
const uint32_t nxz1_feedback[3] = {0x243F6A88u, 0x85A308D3u, 0x13198A2Eu};
const uint32_t nxz1_c_substitute = 0x03707344u;

namespace {

uint32_t bswap32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0xff00u) | ((v << 8) & 0xff0000u) | (v << 24);
}

uint32_t load_be(const unsigned char *p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

void store_be(unsigned char *p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

struct Nxz1Table {
    uint32_t e[256][3];

    Nxz1Table() {
        std::memset(e, 0, sizeof e);
        for (int w = 0; w < 3; ++w)
            e[1][w] = nxz1_feedback[w];
        for (int i = 1; i <= 7; ++i) {
            int p = 1 << i;
            // Doubling works on the entry as one 96-bit number, w2 most significant,
            // each stored word byte-reversed; XOR commutes with the reversal, so the
            // feedback can be folded in on the stored form.
            uint32_t hi = bswap32(e[p / 2][2]), mid = bswap32(e[p / 2][1]), lo = bswap32(e[p / 2][0]);
            uint32_t carry = hi >> 31;
            hi = (hi << 1) | (mid >> 31);
            mid = (mid << 1) | (lo >> 31);
            lo <<= 1;
            e[p][0] = bswap32(lo);
            e[p][1] = bswap32(mid);
            e[p][2] = bswap32(hi);
            if (carry)
                for (int w = 0; w < 3; ++w)
                    e[p][w] ^= nxz1_feedback[w];
            for (int k = 1; k < p; ++k)
                for (int w = 0; w < 3; ++w)
                    e[p + k][w] = e[p][w] ^ e[k][w];
        }
    }
};

const Nxz1Table &table() {
    static const Nxz1Table t;
    return t;
}

// Word loads from the jump table below, whose 64-bit halves of A and B sit at
// offsets that are not 8-byte aligned.
inline uint32_t load32(const unsigned char *p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

inline uint64_t load64(const unsigned char *p) {
    uint64_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Shifts the 96-bit register A:B:C right by one byte, adding in the table entry
// of the byte shifted out.
inline void step(Nxz1Registers *r, const Nxz1Table &t) {
    const uint32_t *T = t.e[r->C & 0xff];
    uint32_t a = (r->A >> 8) ^ T[0];
    uint32_t b = ((r->A << 24) | (r->B >> 8)) ^ T[1];
    uint32_t c = ((r->B << 24) | (r->C >> 8)) ^ T[2];
    r->A = a;
    r->B = b;
    r->C = c;
}

// The register is stepped by a linear map: the table is additive (entry x ^ y
// is entry x ^ entry y), so n steps of a register are its shift by n bytes plus,
// for each of its n lowest bytes, what that byte alone turns into after the
// steps left once it has reached the bottom. With the n-step images of every
// byte in a table, four steps cost four independent lookups instead of four
// lookups each waiting on the last, and the three registers in between come
// from the same lookups. Entry [x][k] is the register that x alone becomes
// after k + 1 steps, as 16 bytes: the words C, B, A (each in the machine's
// byte order) and C ^ B ^ A, the sum S takes from the register for its last
// word. The vector code loads entries up to three rows before x's own, masked
// to the rows it needs; the padding keeps even those addresses inside.
struct Nxz1Jumps {
    alignas(64) uint32_t pad[16];
    uint32_t e[256][4][4];

    explicit Nxz1Jumps(const Nxz1Table &t) {
        std::memset(pad, 0, sizeof pad);
        for (int x = 0; x < 256; ++x) {
            Nxz1Registers r{0, 0, uint32_t(x)};
            for (int k = 0; k < 4; ++k) {
                step(&r, t);
                e[x][k][0] = r.C;
                e[x][k][1] = r.B;
                e[x][k][2] = r.A;
                e[x][k][3] = r.C ^ r.B ^ r.A;
            }
        }
    }
};

const Nxz1Jumps &jumps() {
    static const Nxz1Jumps j(table());
    return j;
}

// Runs the generator over whole 12-byte blocks, with the registers and S in
// locals that are written back once. S lives in registers as two 64-bit
// numbers holding its bytes 0..7 and 8..15, lowest byte first, so that a
// lookup is a shift; kept in memory it would be stored and read back every
// block, and data, a byte array that may alias anything, would make the
// compiler reload it after every byte it stores.
void run_blocks(Nxz1Registers *r, unsigned char *S, unsigned char *d, int blocks, const Nxz1Table &t) {
    Nxz1Registers g = *r;
    uint32_t w0 = load_be(S), w1 = load_be(S + 4), w2 = load_be(S + 8), w3 = load_be(S + 12);
    auto packed = [](uint32_t first, uint32_t second) {
        return uint64_t(bswap32(first)) | (uint64_t(bswap32(second)) << 32);
    };
    uint64_t lo = packed(w0, w1), hi = packed(w2, w3);
    auto sbyte = [&lo, &hi](unsigned i) {
        return unsigned(((i & 8) ? hi : lo) >> ((i & 7) * 8)) & 0xff;
    };
    // The register bytes from A's most significant to C's least, each turned
    // into a keystream byte through S.
    auto out = [&sbyte](uint32_t word, int shift) {
        unsigned x = (word >> shift) & 0xff;
        unsigned c = sbyte(x & 15);
        return static_cast<unsigned char>(sbyte(c & 15) ^ x ^ c);
    };
    for (int b = 0; b < blocks; ++b, d += 12) {
        unsigned char ks[12] = {out(g.A, 24), out(g.A, 16), out(g.A, 8), out(g.A, 0),
                                out(g.B, 24), out(g.B, 16), out(g.B, 8), out(g.B, 0),
                                out(g.C, 24), out(g.C, 16), out(g.C, 8), out(g.C, 0)};
        for (int j = 0; j < 12; ++j)
            d[j] ^= ks[j];
        step(&g, t);
        w0 += g.A;
        w1 += g.B;
        w2 += g.C;
        w3 += g.A ^ g.B ^ g.C;
        lo = packed(w0, w1);
        hi = packed(w2, w3);
    }
    *r = g;
    store_be(S, w0);
    store_be(S + 4, w1);
    store_be(S + 8, w2);
    store_be(S + 12, w3);
}

#ifdef NXZ1_HAVE_VECTOR

// The same generator with the output function done sixteen bytes at a time by
// byte shuffles: S is one vector, the register bytes another, and both S
// lookups of a block are one shuffle each. The register step stays scalar (it
// is one table lookup that every later block waits on); S is kept as four
// 32-bit lanes that the new register words are added to, and turned into its
// byte order with a shuffle when it is used. Four blocks are combined into
// three 16-byte stores so that no store overlaps the next block's load.
struct VectorState {
    Nxz1Registers g;
    __m128i sw;    // S as four words, w0 in lane 0
    __m128i regs;  // A, B, C, A ^ B ^ C
};

// One block's keystream in bytes 0..11 (12..15 zero), then the step.
__attribute__((target("ssse3"), always_inline)) inline __m128i vector_block(VectorState &v, const Nxz1Table &t) {
    const __m128i bswap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    const __m128i low = _mm_set1_epi8(15);
    const __m128i first12 = _mm_setr_epi32(-1, -1, -1, 0);
    __m128i x = _mm_shuffle_epi8(v.regs, bswap);
    __m128i sb = _mm_shuffle_epi8(v.sw, bswap);
    __m128i c = _mm_shuffle_epi8(sb, _mm_and_si128(x, low));
    __m128i c2 = _mm_shuffle_epi8(sb, _mm_and_si128(c, low));
    __m128i ks = _mm_and_si128(_mm_xor_si128(_mm_xor_si128(c2, x), c), first12);
    step(&v.g, t);
    v.regs = _mm_setr_epi32(int(v.g.A), int(v.g.B), int(v.g.C), int(v.g.A ^ v.g.B ^ v.g.C));
    v.sw = _mm_add_epi32(v.sw, v.regs);
    return ks;
}

__attribute__((target("ssse3"))) void run_blocks_ssse3(Nxz1Registers *r, unsigned char *S, unsigned char *d,
                                                       int blocks, const Nxz1Table &t) {
    const __m128i bswap = _mm_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12);
    VectorState v;
    v.g = *r;
    v.sw = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i *>(S)), bswap);
    v.regs = _mm_setr_epi32(int(v.g.A), int(v.g.B), int(v.g.C), int(v.g.A ^ v.g.B ^ v.g.C));
    for (; blocks >= 4; blocks -= 4, d += 48) {
        __m128i k0 = vector_block(v, t);
        __m128i k1 = vector_block(v, t);
        __m128i k2 = vector_block(v, t);
        __m128i k3 = vector_block(v, t);
        auto *p = reinterpret_cast<__m128i *>(d);
        __m128i o0 = _mm_or_si128(k0, _mm_slli_si128(k1, 12));
        __m128i o1 = _mm_or_si128(_mm_srli_si128(k1, 4), _mm_slli_si128(k2, 8));
        __m128i o2 = _mm_or_si128(_mm_srli_si128(k2, 8), _mm_slli_si128(k3, 4));
        _mm_storeu_si128(p, _mm_xor_si128(_mm_loadu_si128(p), o0));
        _mm_storeu_si128(p + 1, _mm_xor_si128(_mm_loadu_si128(p + 1), o1));
        _mm_storeu_si128(p + 2, _mm_xor_si128(_mm_loadu_si128(p + 2), o2));
    }
    for (; blocks > 0; --blocks, d += 12) {
        alignas(16) unsigned char ks[16];
        _mm_store_si128(reinterpret_cast<__m128i *>(ks), vector_block(v, t));
        for (int j = 0; j < 12; ++j)
            d[j] ^= ks[j];
        nxwipe(ks, sizeof ks);
    }
    *r = v.g;
    _mm_storeu_si128(reinterpret_cast<__m128i *>(S), _mm_shuffle_epi8(v.sw, bswap));
}

// Byte patterns of the four-block paths, one 16-byte row per block of a round
// (the 256-bit path takes rows 0, 1 and 2, 3 as two halves): row j of a
// shuffle works on its own copy of the round's first register.
struct VectorPatterns {
    // The register shifted down by j bytes, with its word C again in bytes
    // 12..15 (shift_c), and its words B and A alone in bytes 12..15 (shift_b,
    // shift_a): the three XORed give the shifted register with C ^ B ^ A on top.
    alignas(64) unsigned char shift_c[64];
    alignas(64) unsigned char shift_b[64];
    alignas(64) unsigned char shift_a[64];
    // S's bytes in their order from its words held as C, B, A, last (w2, w1, w0, w3).
    alignas(64) unsigned char s_bytes[64];
    // Register order (C's lowest byte first) to keystream order (A's highest first).
    alignas(64) unsigned char reverse[64];

    VectorPatterns() {
        const unsigned char none = 0x80;  // a shuffle index that gives zero
        for (int j = 0; j < 4; ++j) {
            for (int m = 0; m < 16; ++m) {
                int i = 16 * j + m;
                if (m < 12) {
                    shift_c[i] = m + j <= 11 ? static_cast<unsigned char>(m + j) : none;
                    shift_b[i] = none;
                    shift_a[i] = none;
                    reverse[i] = static_cast<unsigned char>(11 - m);
                } else {
                    int q = m - 12;
                    shift_c[i] = static_cast<unsigned char>(q + j);
                    shift_b[i] = static_cast<unsigned char>(4 + q + j);
                    shift_a[i] = 8 + q + j <= 11 ? static_cast<unsigned char>(8 + q + j) : none;
                    reverse[i] = none;
                }
                static const int word_at[4] = {2, 1, 0, 3};
                s_bytes[i] = static_cast<unsigned char>(word_at[m / 4] * 4 + 3 - m % 4);
            }
        }
    }
};

const VectorPatterns &vector_patterns() {
    static const VectorPatterns p;
    return p;
}

// Four blocks at a time, one per 128-bit row of a 512-bit vector. The
// register runs four steps a round on scalar words through the jump table (the
// one chain every round waits on: one lookup deep instead of four); the four
// registers of the round are the first one shifted by 0..3 bytes per row, with
// the table's images of its low bytes masked into the rows that have stepped
// past them. S for each row is a running sum across the rows, the output
// function is done by byte shuffles as on the 128-bit path, and the four
// 12-byte keystreams are packed into 48 bytes by one word permutation. A last
// round of one to three blocks is worked out whole and only its first rows
// are used. The masked forms with every lane set (broadcast, shuffle,
// extract) are the plain operations; GCC 12's headers warn on the plain ones.
#define NXZ1_AVX512 __attribute__((target("avx512f,avx512bw,avx512vl,sse4.1")))

struct Avx512Round {
    __m512i regs;  // the round's registers, one per row, as C, B, A, C ^ B ^ A
    __m512i s;     // S of each row, as words w2, w1, w0, w3
    __m512i ks;    // the keystream, packed in bytes 0..47
};

struct Avx512Consts {
    __m512i shift_c, shift_b, shift_a, s_bytes, reverse, pack, low;
};

NXZ1_AVX512 inline Avx512Round avx512_round(uint32_t c, uint64_t hi, __m512i sum, const unsigned char *base,
                                            const Avx512Consts &k) {
    const unsigned char *e0 = base + 64 * (c & 0xff);
    const unsigned char *e1 = base + 64 * ((c >> 8) & 0xff);
    const unsigned char *e2 = base + 64 * ((c >> 16) & 0xff);
    __m128i first = _mm_insert_epi32(_mm_cvtsi64_si128(int64_t(uint64_t(c) | (hi << 32))), int(hi >> 32), 2);
    __m512i bc = _mm512_mask_broadcast_i32x4(k.low, 0xffff, first);
    Avx512Round r;
    r.regs = _mm512_ternarylogic_epi32(_mm512_shuffle_epi8(bc, k.shift_c), _mm512_shuffle_epi8(bc, k.shift_b),
                                       _mm512_shuffle_epi8(bc, k.shift_a), 0x96);
    // Row j takes byte 0's image after j steps, byte 1's after j - 1, byte 2's after j - 2.
    r.regs = _mm512_xor_si512(r.regs, _mm512_maskz_loadu_epi32(0xfff0, e0 - 16));
    r.regs = _mm512_xor_si512(r.regs, _mm512_maskz_loadu_epi32(0xff00, e1 - 32));
    r.regs = _mm512_xor_si512(r.regs, _mm512_maskz_loadu_epi32(0xf000, e2 - 48));
    // S of each row: the previous round's last S plus the addends of the rows up to it.
    __m512i s = _mm512_add_epi32(r.regs, _mm512_maskz_alignr_epi32(0xfff0, r.regs, r.regs, 12));
    s = _mm512_add_epi32(s, _mm512_maskz_alignr_epi32(0xff00, s, s, 8));
    r.s = _mm512_add_epi32(s, sum);
    __m512i sb = _mm512_shuffle_epi8(r.s, k.s_bytes);
    __m512i x1 = _mm512_shuffle_epi8(sb, _mm512_and_si512(r.regs, k.low));
    __m512i x2 = _mm512_shuffle_epi8(sb, _mm512_and_si512(x1, k.low));
    __m512i ks = _mm512_ternarylogic_epi32(x2, x1, r.regs, 0x96);
    r.ks = _mm512_maskz_permutexvar_epi32(0x0fff, k.pack, _mm512_shuffle_epi8(ks, k.reverse));
    return r;
}

// Row `row` of v in the lowest 128 bits.
NXZ1_AVX512 inline __m128i avx512_row(__m512i v, int row) {
    __m512i idx = _mm512_add_epi32(_mm512_set1_epi32(4 * row), _mm512_setr_epi32(0, 1, 2, 3, 0, 0, 0, 0, 0, 0, 0,
                                                                                 0, 0, 0, 0, 0));
    return _mm512_maskz_extracti32x4_epi32(0xf, _mm512_maskz_permutexvar_epi32(0xf, idx, v), 0);
}

NXZ1_AVX512 void run_blocks_avx512(Nxz1Registers *r, unsigned char *S, unsigned char *d, int blocks,
                                   const Nxz1Jumps &jt, const VectorPatterns &pat) {
    const unsigned char *base = reinterpret_cast<const unsigned char *>(jt.e);
    Avx512Consts k;
    k.shift_c = _mm512_load_si512(pat.shift_c);
    k.shift_b = _mm512_load_si512(pat.shift_b);
    k.shift_a = _mm512_load_si512(pat.shift_a);
    k.s_bytes = _mm512_load_si512(pat.s_bytes);
    k.reverse = _mm512_load_si512(pat.reverse);
    k.pack = _mm512_setr_epi32(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 0, 0, 0, 0);
    k.low = _mm512_set1_epi8(15);

    // S's bytes and the words w2, w1, w0, w3 turn into each other by the same shuffle.
    const __m128i s_order = _mm512_maskz_extracti32x4_epi32(0xf, k.s_bytes, 0);
    uint32_t c = r->C;
    uint64_t hi = r->B | (uint64_t(r->A) << 32);
    // The running sum starts one addend early: the first row adds the first
    // register's addend back.
    __m128i first = _mm_setr_epi32(int(r->C), int(r->B), int(r->A), int(r->C ^ r->B ^ r->A));
    __m128i sw = _mm_sub_epi32(_mm_shuffle_epi8(_mm_set_epi64x(int64_t(load64(S + 8)), int64_t(load64(S))), s_order),
                               first);
    __m512i sum = _mm512_mask_broadcast_i32x4(k.low, 0xffff, sw);
    for (int groups = blocks / 4; groups > 0; --groups, d += 48) {
        Avx512Round round = avx512_round(c, hi, sum, base, k);
        // The register four steps on: the words B, A moved down one word, and
        // the images of C's bytes after 4, 3, 2 and 1 steps.
        const unsigned char *e0 = base + 64 * (c & 0xff);
        const unsigned char *e1 = base + 64 * ((c >> 8) & 0xff);
        const unsigned char *e2 = base + 64 * ((c >> 16) & 0xff);
        const unsigned char *e3 = base + 64 * (c >> 24);
        c = uint32_t(hi) ^ load32(e0 + 48) ^ load32(e1 + 32) ^ load32(e2 + 16) ^ load32(e3);
        hi = (hi >> 32) ^ load64(e0 + 52) ^ load64(e1 + 36) ^ load64(e2 + 20) ^ load64(e3 + 4);
        sum = _mm512_maskz_shuffle_i32x4(0xffff, round.s, round.s, 0xff);
        // 32 + 16 bytes: a masked 64-byte store would hold up the next
        // round's load of the bytes just past it until the store is done.
        __m256i *p = reinterpret_cast<__m256i *>(d);
        __m128i *q = reinterpret_cast<__m128i *>(d + 32);
        _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), _mm512_maskz_extracti64x4_epi64(0xf, round.ks, 0)));
        _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), _mm512_maskz_extracti32x4_epi32(0xf, round.ks, 2)));
    }
    __m128i regs;
    int rest = blocks % 4;
    if (rest > 0) {
        // The register and S after the used rows are those of the next row.
        Avx512Round round = avx512_round(c, hi, sum, base, k);
        __mmask16 used = __mmask16((1u << (3 * rest)) - 1);
        _mm512_mask_storeu_epi32(d, used, _mm512_xor_si512(_mm512_maskz_loadu_epi32(used, d), round.ks));
        regs = avx512_row(round.regs, rest);
        sw = avx512_row(round.s, rest);
    } else {
        // The last S taken plus the addend of the register now reached.
        uint32_t a = uint32_t(hi >> 32), b = uint32_t(hi);
        regs = _mm_setr_epi32(int(c), int(b), int(a), int(c ^ b ^ a));
        sw = _mm_add_epi32(_mm512_maskz_extracti32x4_epi32(0xf, sum, 0), regs);
    }
    r->C = uint32_t(_mm_cvtsi128_si32(regs));
    r->B = uint32_t(_mm_extract_epi32(regs, 1));
    r->A = uint32_t(_mm_extract_epi32(regs, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(S), _mm_shuffle_epi8(sw, s_order));
}

// The same rounds on 256-bit vectors, for CPUs without the 512-bit ones: each
// vector holds two rows, the first the rows 0 and 1, the second 2 and 3. The
// table rows a vector does not take are blended out after an unmasked load
// (the padding keeps the load inside the table).
#define NXZ1_AVX2 __attribute__((target("avx2,sse4.1")))

NXZ1_AVX2 inline __m256i load(const unsigned char *p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i *>(p));
}

struct Avx2Consts {
    __m256i shift_c[2], shift_b[2], shift_a[2];
    __m256i s_bytes, reverse, low, pack;
};

struct Avx2Round {
    __m256i regs[2];
    __m256i s[2];
    __m256i lo, hi;  // keystream bytes 0..31, and 32..47 in the lower half
};

NXZ1_AVX2 inline Avx2Round avx2_round(uint32_t c, uint64_t hi, __m256i sum, const unsigned char *base,
                                      const Avx2Consts &k) {
    const unsigned char *e0 = base + 64 * (c & 0xff);
    const unsigned char *e1 = base + 64 * ((c >> 8) & 0xff);
    const unsigned char *e2 = base + 64 * ((c >> 16) & 0xff);
    const __m256i zero = _mm256_setzero_si256();
    __m128i first = _mm_insert_epi32(_mm_cvtsi64_si128(int64_t(uint64_t(c) | (hi << 32))), int(hi >> 32), 2);
    __m256i bc = _mm256_broadcastsi128_si256(first);
    Avx2Round r;
    for (int h = 0; h < 2; ++h)
        r.regs[h] = _mm256_xor_si256(_mm256_xor_si256(_mm256_shuffle_epi8(bc, k.shift_c[h]),
                                                      _mm256_shuffle_epi8(bc, k.shift_b[h])),
                                     _mm256_shuffle_epi8(bc, k.shift_a[h]));
    // Row 1 takes byte 0's image after one step; rows 2 and 3 byte 0's after
    // two and three, byte 1's after one and two, and row 3 byte 2's after one.
    r.regs[0] = _mm256_xor_si256(r.regs[0], _mm256_blend_epi32(load(e0 - 16), zero, 0x0f));
    r.regs[1] = _mm256_xor_si256(r.regs[1], _mm256_xor_si256(load(e0 + 16), load(e1)));
    r.regs[1] = _mm256_xor_si256(r.regs[1], _mm256_blend_epi32(load(e2 - 16), zero, 0x0f));
    // Running sums within each vector, then the first vector's total added to the second.
    __m256i p0 = _mm256_add_epi32(r.regs[0], _mm256_permute2x128_si256(r.regs[0], r.regs[0], 0x08));
    __m256i p1 = _mm256_add_epi32(r.regs[1], _mm256_permute2x128_si256(r.regs[1], r.regs[1], 0x08));
    p1 = _mm256_add_epi32(p1, _mm256_permute2x128_si256(p0, p0, 0x11));
    r.s[0] = _mm256_add_epi32(p0, sum);
    r.s[1] = _mm256_add_epi32(p1, sum);
    __m256i ks[2];
    for (int h = 0; h < 2; ++h) {
        __m256i sb = _mm256_shuffle_epi8(r.s[h], k.s_bytes);
        __m256i x1 = _mm256_shuffle_epi8(sb, _mm256_and_si256(r.regs[h], k.low));
        __m256i x2 = _mm256_shuffle_epi8(sb, _mm256_and_si256(x1, k.low));
        ks[h] = _mm256_shuffle_epi8(_mm256_xor_si256(_mm256_xor_si256(x2, x1), r.regs[h]), k.reverse);
    }
    // Rows 0, 1 into words 0..5 and row 2's first two words after them; the
    // rest of rows 2 and 3 into the second half's lower 16 bytes.
    __m256i second = _mm256_permutevar8x32_epi32(ks[1], _mm256_setr_epi32(2, 4, 5, 6, 0, 0, 0, 1));
    r.lo = _mm256_blend_epi32(_mm256_permutevar8x32_epi32(ks[0], k.pack), second, 0xc0);
    r.hi = second;
    return r;
}

NXZ1_AVX2 void run_blocks_avx2(Nxz1Registers *r, unsigned char *S, unsigned char *d, int blocks, const Nxz1Jumps &jt,
                               const VectorPatterns &pat) {
    const unsigned char *base = reinterpret_cast<const unsigned char *>(jt.e);
    Avx2Consts k;
    for (int h = 0; h < 2; ++h) {
        k.shift_c[h] = load(pat.shift_c + 32 * h);
        k.shift_b[h] = load(pat.shift_b + 32 * h);
        k.shift_a[h] = load(pat.shift_a + 32 * h);
    }
    k.s_bytes = load(pat.s_bytes);
    k.reverse = load(pat.reverse);
    k.low = _mm256_set1_epi8(15);
    k.pack = _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 0, 0);
    const __m128i s_order = _mm256_castsi256_si128(k.s_bytes);

    uint32_t c = r->C;
    uint64_t hi = r->B | (uint64_t(r->A) << 32);
    __m128i first = _mm_setr_epi32(int(r->C), int(r->B), int(r->A), int(r->C ^ r->B ^ r->A));
    __m128i sw = _mm_sub_epi32(_mm_shuffle_epi8(_mm_set_epi64x(int64_t(load64(S + 8)), int64_t(load64(S))), s_order),
                               first);
    __m256i sum = _mm256_broadcastsi128_si256(sw);
    for (int groups = blocks / 4; groups > 0; --groups, d += 48) {
        Avx2Round round = avx2_round(c, hi, sum, base, k);
        const unsigned char *e0 = base + 64 * (c & 0xff);
        const unsigned char *e1 = base + 64 * ((c >> 8) & 0xff);
        const unsigned char *e2 = base + 64 * ((c >> 16) & 0xff);
        const unsigned char *e3 = base + 64 * (c >> 24);
        c = uint32_t(hi) ^ load32(e0 + 48) ^ load32(e1 + 32) ^ load32(e2 + 16) ^ load32(e3);
        hi = (hi >> 32) ^ load64(e0 + 52) ^ load64(e1 + 36) ^ load64(e2 + 20) ^ load64(e3 + 4);
        sum = _mm256_permute2x128_si256(round.s[1], round.s[1], 0x11);
        __m256i *p = reinterpret_cast<__m256i *>(d);
        __m128i *q = reinterpret_cast<__m128i *>(d + 32);
        _mm256_storeu_si256(p, _mm256_xor_si256(_mm256_loadu_si256(p), round.lo));
        _mm_storeu_si128(q, _mm_xor_si128(_mm_loadu_si128(q), _mm256_castsi256_si128(round.hi)));
    }
    __m128i regs;
    int rest = blocks % 4;
    if (rest > 0) {
        // The register and S after the used rows are those of the next row.
        Avx2Round round = avx2_round(c, hi, sum, base, k);
        alignas(32) unsigned char ks[64];
        _mm256_store_si256(reinterpret_cast<__m256i *>(ks), round.lo);
        _mm256_store_si256(reinterpret_cast<__m256i *>(ks + 32), round.hi);
        for (int i = 0; i < 12 * rest; ++i)
            d[i] ^= ks[i];
        nxwipe(ks, sizeof ks);
        int h = rest / 2;
        if (rest % 2) {
            regs = _mm256_extracti128_si256(round.regs[h], 1);
            sw = _mm256_extracti128_si256(round.s[h], 1);
        } else {
            regs = _mm256_castsi256_si128(round.regs[h]);
            sw = _mm256_castsi256_si128(round.s[h]);
        }
    } else {
        uint32_t a = uint32_t(hi >> 32), b = uint32_t(hi);
        regs = _mm_setr_epi32(int(c), int(b), int(a), int(c ^ b ^ a));
        sw = _mm_add_epi32(_mm256_castsi256_si128(sum), regs);
    }
    r->C = uint32_t(_mm_cvtsi128_si32(regs));
    r->B = uint32_t(_mm_extract_epi32(regs, 1));
    r->A = uint32_t(_mm_extract_epi32(regs, 2));
    _mm_storeu_si128(reinterpret_cast<__m128i *>(S), _mm_shuffle_epi8(sw, s_order));
}

bool cpu_has_avx2() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("sse4.1");
}

bool cpu_has_ssse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

bool cpu_has_avx512() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("sse4.1");
}

#endif

// The fastest path the CPU can run; each one's CPU has the ones below it.
int best_path() {
#ifdef NXZ1_HAVE_VECTOR
    static const int best = cpu_has_avx512() ? NXZ1_PATH_AVX512
                            : cpu_has_avx2() ? NXZ1_PATH_AVX2
                            : cpu_has_ssse3() ? NXZ1_PATH_SSSE3
                                              : NXZ1_PATH_PORTABLE;
    return best;
#else
    return NXZ1_PATH_PORTABLE;
#endif
}

// The highest path whole blocks may take: NX_NXZ1_PATH ("portable", "ssse3",
// "avx2", "avx512") or NX_NXZ1_PORTABLE (set and not "0") at first use, later
// nxz1_limit_path, so that tests can run every path.
std::atomic<int> &path_limit() {
    static std::atomic<int> limit([] {
        const char *p = std::getenv("NX_NXZ1_PORTABLE");
        if (p && *p && std::strcmp(p, "0") != 0)
            return int(NXZ1_PATH_PORTABLE);
        const char *e = std::getenv("NX_NXZ1_PATH");
        if (e && std::strcmp(e, "portable") == 0)
            return int(NXZ1_PATH_PORTABLE);
        if (e && std::strcmp(e, "ssse3") == 0)
            return int(NXZ1_PATH_SSSE3);
        if (e && std::strcmp(e, "avx2") == 0)
            return int(NXZ1_PATH_AVX2);
        return int(NXZ1_PATH_AVX512);
    }());
    return limit;
}

int path_in_use() {
    int limit = path_limit().load(std::memory_order_relaxed);
    int best = best_path();
    return limit < best ? limit : best;
}

void run_whole_blocks(Nxz1Registers *r, unsigned char *S, unsigned char *d, int blocks, const Nxz1Table &t) {
    switch (path_in_use()) {
#ifdef NXZ1_HAVE_VECTOR
    case NXZ1_PATH_AVX512:
        run_blocks_avx512(r, S, d, blocks, jumps(), vector_patterns());
        return;
    case NXZ1_PATH_AVX2:
        run_blocks_avx2(r, S, d, blocks, jumps(), vector_patterns());
        return;
    case NXZ1_PATH_SSSE3:
        run_blocks_ssse3(r, S, d, blocks, t);
        return;
#endif
    default:
        run_blocks(r, S, d, blocks, t);
    }
}

void keystream_block(Nxz1Registers *r, unsigned char *S, unsigned char block[12]) {
    std::memset(block, 0, 12);
    run_blocks(r, S, block, 1, table());
}

}  // namespace

extern "C" {

int nxz1_path_best(void) {
    return best_path();
}

int nxz1_path_in_use(void) {
    return path_in_use();
}

int nxz1_limit_path(int highest) {
    if (highest < NXZ1_PATH_PORTABLE)
        highest = NXZ1_PATH_PORTABLE;
    if (highest > NXZ1_PATH_AVX512)
        highest = NXZ1_PATH_AVX512;
    return path_limit().exchange(highest);
}

const uint32_t *nxz1_table_entry(int i) {
    return table().e[i & 0xff];
}

void nxz1_setup(const unsigned char K[6], const unsigned char V[6], Nxz1Registers *r,
                unsigned char S[16]) {
    const Nxz1Table &t = table();
    unsigned char a[4], b[4];
    for (int i = 0; i < 4; ++i)
        a[i] = static_cast<unsigned char>(K[i] + V[i]);
    b[0] = static_cast<unsigned char>(K[4] + V[4]);
    b[1] = static_cast<unsigned char>(K[5] + V[5]);
    b[2] = V[0];
    b[3] = V[1];
    r->A = load_be(a);
    r->B = load_be(b);
    r->C = load_be(V + 2);
    if (r->C == 0)
        r->C = nxz1_c_substitute;
    uint32_t g = 0, h = 0, l = 0, m = 0;
    for (int i = 0; i < 10; ++i) {
        step(r, t);
        g += r->A;
        h += r->B;
        l += r->C;
        m += r->A ^ r->B ^ r->C;
    }
    store_be(S, g);
    store_be(S + 4, h);
    store_be(S + 8, l);
    store_be(S + 12, m);
}

int nxz1_run(Nxz1Registers *r, unsigned char S[16], unsigned char *data, int length) {
    if (length < 12)
        return length < 0 ? 0 : length;
    const Nxz1Table &t = table();
    run_whole_blocks(r, S, data, length / 12, t);
    return length % 12;
}

int nxz1_crypt(int, int, const unsigned char *key, int keyLength, const unsigned char *iv,
               int ivLength, unsigned char *data, int length) {
    if (!key || !iv || keyLength < 6 || ivLength < 6)
        return -2;
    if (!data || length <= 0)
        return 0;
    Nxz1Registers r;
    unsigned char S[16], block[12];
    nxz1_setup(key, iv, &r, S);
    int tail = nxz1_run(&r, S, data, length);
    if (tail > 0) {
        keystream_block(&r, S, block);
        unsigned char *p = data + (length - tail);
        for (int i = 0; i < tail; ++i)
            p[i] ^= block[i];
    }
    // The generator state is key material.
    nxwipe(S, sizeof S);
    nxwipe(block, sizeof block);
    nxwipe(&r, sizeof r);
    return 0;
}

void nxz1_state_init(Nxz1State *st, const unsigned char key[16]) {
    nxz1_setup(key, key + 6, &st->r, st->S);
    for (int i = 12; i < 16; ++i)
        st->S[i] ^= key[i];
    std::memset(st->block, 0, sizeof st->block);
    st->used = 0;
}

void nxz1_state_run(Nxz1State *st, unsigned char *data, int length) {
    if (!data || length <= 0)
        return;
    if (st->used > 0 && st->used < 12) {
        int take = 12 - static_cast<int>(st->used);
        if (take > length)
            take = length;
        for (int i = 0; i < take; ++i)
            data[i] ^= st->block[st->used + i];
        st->used += take;
        data += take;
        length -= take;
        if (length == 0)
            return;
    }
    int tail = nxz1_run(&st->r, st->S, data, length);
    if (tail > 0) {
        keystream_block(&st->r, st->S, st->block);
        unsigned char *p = data + (length - tail);
        for (int i = 0; i < tail; ++i)
            p[i] ^= st->block[i];
        st->used = tail;
    } else {
        st->used = 0;
    }
}

void nxz1_pair_init(Nxz1Pair *pair, const unsigned char key[16], int side) {
    int s = side ? 1 : 0;
    unsigned char k[16];
    std::memcpy(k, key, 16);
    nxz1_state_init(&pair->state[s], k);
    nxz1_state_run(&pair->state[s], k, 16);
    nxz1_state_init(&pair->state[1 - s], k);
    nxwipe(k, sizeof k);
}
}
