// The bounded formatter behind every message builder of the libraries.
#pragma once

#include <cstdarg>
#include <cstddef>

// Formats into at most `size` bytes and always leaves the text terminated: when
// the text does not fit with its terminator, the last byte of the buffer becomes
// NUL and the result is -1. Otherwise the result is the length written.
int nx_vsnprintf(char *buffer, size_t size, const char *format, va_list args)
    __attribute__((format(printf, 3, 0)));

// The same with a variable argument list.
int nx_snprintf(char *buffer, size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
