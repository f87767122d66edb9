// Scanning the set text form in memory, shared by its readers.
//
// Tokens and the blanks between them are a few bytes to a few tens of bytes
// long; a loop over bytes pays a mispredicted branch at the end of each. Where
// SSE2 is there, sixteen bytes are classified at once. A load never crosses
// into the next page, so nothing past the text's terminator can fault; the
// address sanitizer would still see the bytes past it read, so its builds
// keep the byte loops.
#pragma once

#include "nxset/NxAtom.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define NXSET_SCAN_CHECKED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define NXSET_SCAN_CHECKED 1
#endif
#endif
#if defined(__SSE2__) && !defined(NXSET_SCAN_CHECKED)
#define NXSET_SCAN_WIDE 1
#endif

namespace nxset::textscan {

#ifdef NXSET_SCAN_WIDE
constexpr uintptr_t kPageBytes = 4096;

// Whether 16 bytes at p lie in p's page.
inline bool wide_ok(const unsigned char *p)
{
    return (reinterpret_cast<uintptr_t>(p) & (kPageBytes - 1)) <= kPageBytes - 16;
}

inline __m128i wide_load(const unsigned char *p)
{
    return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p));
}

// Bits of the bytes that end a bare token or may (a CR): space, tab, LF,
// ")", NUL and CR.
inline unsigned bare_stops(__m128i v)
{
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\n')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(')')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_setzero_si128()));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('\r')));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}

#if defined(__x86_64__)
#define NXSET_SHORT_WIDE 1
// The first `len` (at most 16) bytes at p and zeros after them; p's 16 bytes
// must lie in its page.
inline __m128i short_text(const unsigned char *p, size_t len)
{
    const __m128i index = _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    __m128i keep = _mm_cmpgt_epi8(_mm_set1_epi8(static_cast<char>(len)), index);
    return _mm_and_si128(wide_load(p), keep);
}
#endif

// Bits of the bytes skipped between tokens on a line: space, tab and 0xFF.
inline unsigned skip_bytes(__m128i v)
{
    __m128i m = _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(v, _mm_set1_epi8('\t')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(static_cast<char>(0xFF))));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}

// Bits of the bytes in the look ahead's gaps between tokens: blanks
// (space, tab, LF, CR, FF, VT), "(", ")" and ":".
inline unsigned gap_bytes(__m128i v)
{
    // Tab, LF, VT, FF and CR are 9..13: one unsigned range test.
    __m128i ctl = _mm_cmpeq_epi8(_mm_min_epu8(_mm_sub_epi8(v, _mm_set1_epi8(9)), _mm_set1_epi8(4)),
                                 _mm_sub_epi8(v, _mm_set1_epi8(9)));
    __m128i m = _mm_or_si128(ctl, _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8('(')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(')')));
    m = _mm_or_si128(m, _mm_cmpeq_epi8(v, _mm_set1_epi8(':')));
    return static_cast<unsigned>(_mm_movemask_epi8(m));
}
#endif

// NxAtom::Hash of a token standing in the text. Where the wide scans are
// used, a token of up to sixteen bytes (nearly all of them) is read as one
// block when the block lies in the token's page, as the scans read, and
// hashed without a loop or a branch on its length.
inline uint32_t token_hash(const unsigned char *text, size_t len)
{
#ifdef NXSET_SHORT_WIDE
    if (len <= 16 && wide_ok(text)) {
        __m128i v = short_text(text, len);
        uint64_t lo = static_cast<uint64_t>(_mm_cvtsi128_si64(v));
        uint64_t hi = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_srli_si128(v, 8)));
        return NxAtom::HashFold(NxAtom::HashPiece(NxAtom::kHashSeed ^ len, lo, hi));
    }
#endif
    return NxAtom::Hash(reinterpret_cast<const char *>(text), len);
}

} // namespace nxset::textscan
