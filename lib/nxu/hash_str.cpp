/*
 * Reads bytes up to the terminator, so keys must be non-null, terminated strings; the uintptr_t
 * overloads cast and forward, which makes them fit hash_func and hash_cmp_func.
 */
#include "nxu/hash_str.h"

uint32_t hash_str(const char *text, void *)
{
    uint32_t h = 0;
    // "ab" gives 97, then ((97 >> 3) ^ (97 << 5)) + 98 = 3116 + 98 = 3214.
    for (const char *p = text; *p; ++p)
        h = ((h >> 3) ^ (h << 5)) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    return h;
}

uint32_t hash_str(uintptr_t key, void *arg)
{
    return hash_str(reinterpret_cast<const char *>(key), arg);
}

int hash_strcmp(const char *a, const char *b)
{
    const auto *x = reinterpret_cast<const unsigned char *>(a);
    const auto *y = reinterpret_cast<const unsigned char *>(b);
    while (*x && *x == *y) {
        ++x;
        ++y;
    }
    // A prefix sorts first: "ab" against "abc" compares 0 with 'c' and gives -1.
    return *x < *y ? -1 : *x > *y ? 1 : 0;
}

int hash_strcmp(uintptr_t a, uintptr_t b, void *)
{
    return hash_strcmp(reinterpret_cast<const char *>(a), reinterpret_cast<const char *>(b));
}

uint32_t hash_int(uintptr_t key, void *)
{
    return static_cast<uint32_t>(key);
}

int hash_intcmp(uintptr_t a, uintptr_t b, void *)
{
    return static_cast<int>(a - b);
}
