#include "nxu/vsnprintf.h"

#include <cstdio>

int nx_vsnprintf(char *buffer, size_t size, const char *format, va_list args)
{
    if (!buffer || size == 0)
        return -1;
    int n = vsnprintf(buffer, size, format, args);
    if (n < 0) {
        buffer[0] = '\0';
        return -1;
    }
    // A text that exactly fills the buffer has lost its last character to the
    // terminator, so it counts as cut, like any longer one.
    if (static_cast<size_t>(n) >= size) {
        buffer[size - 1] = '\0';
        return -1;
    }
    return n;
}

int nx_snprintf(char *buffer, size_t size, const char *format, ...)
{
    va_list ap;
    va_start(ap, format);
    int n = nx_vsnprintf(buffer, size, format, ap);
    va_end(ap);
    return n;
}
