// Comparing two texts already known to be of the same length, shared by the
// atom table and the readers' token cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

// Equal texts of `len` bytes. Nearly every text interned is a few to a few
// tens of bytes whose hash and length already matched: compared a word at a
// time here, without a call, reading nothing outside either text.
inline bool nxset_same_text(const char *a, const char *b, size_t len)
{
    if (len >= 8) {
        uint64_t x, y, diff = 0;
        size_t k = 0;
        for (; k + 8 < len; k += 8) {
            memcpy(&x, a + k, 8);
            memcpy(&y, b + k, 8);
            diff |= x ^ y;
        }
        memcpy(&x, a + len - 8, 8);
        memcpy(&y, b + len - 8, 8);
        return (diff | (x ^ y)) == 0;
    }
    if (len >= 4) {
        uint32_t p, q, r, t;
        memcpy(&p, a, 4);
        memcpy(&q, b, 4);
        memcpy(&r, a + len - 4, 4);
        memcpy(&t, b + len - 4, 4);
        return ((p ^ q) | (r ^ t)) == 0;
    }
    for (size_t k = 0; k < len; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}
