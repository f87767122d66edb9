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

bool cpu_has_ssse3() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

#endif

// Whether whole blocks take the vector path: the CPU must have it, and
// NX_NXZ1_PORTABLE (set and not "0") or nxz1_force_portable keep the portable
// one, so that tests can run both.
std::atomic<int> &portable_forced() {
    static std::atomic<int> forced([] {
        const char *e = std::getenv("NX_NXZ1_PORTABLE");
        return e && *e && std::strcmp(e, "0") != 0 ? 1 : 0;
    }());
    return forced;
}

bool vector_usable() {
#ifdef NXZ1_HAVE_VECTOR
    static const bool has = cpu_has_ssse3();
    return has;
#else
    return false;
#endif
}

void run_whole_blocks(Nxz1Registers *r, unsigned char *S, unsigned char *d, int blocks, const Nxz1Table &t) {
#ifdef NXZ1_HAVE_VECTOR
    if (vector_usable() && !portable_forced().load(std::memory_order_relaxed)) {
        run_blocks_ssse3(r, S, d, blocks, t);
        return;
    }
#endif
    run_blocks(r, S, d, blocks, t);
}

void keystream_block(Nxz1Registers *r, unsigned char *S, unsigned char block[12]) {
    std::memset(block, 0, 12);
    run_blocks(r, S, block, 1, table());
}

}  // namespace

extern "C" {

int nxz1_vector_available(void) {
    return vector_usable() ? 1 : 0;
}

int nxz1_force_portable(int on) {
    return portable_forced().exchange(on ? 1 : 0);
}

int nxz1_vector_in_use(void) {
    return vector_usable() && !portable_forced().load(std::memory_order_relaxed) ? 1 : 0;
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
