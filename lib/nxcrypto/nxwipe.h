// Clearing key material so that the compiler cannot drop the stores as dead.
#pragma once

#include <cstddef>

inline void nxwipe(void *p, size_t n) {
    volatile unsigned char *v = static_cast<volatile unsigned char *>(p);
    while (n--)
        *v++ = 0;
}
