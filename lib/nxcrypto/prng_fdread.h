// Reading a whole small file for the random generator's sources and seed store.
#pragma once

#include <unistd.h>

#include <cerrno>

// Reads from fd into buf[fill..cap) until end of file, an error or a full
// buffer; returns the new fill. Interrupted reads are retried.
inline int prng_read_fd(int fd, unsigned char *buf, int fill, int cap)
{
    while (fill < cap) {
        ssize_t r = read(fd, buf + fill, static_cast<size_t>(cap - fill));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        fill += static_cast<int>(r);
    }
    return fill;
}
