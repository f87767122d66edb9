// The system's entropy on Linux: the kernel's generator through getrandom as
// the strong source, and snapshots of /proc in place of performance counters
// and process lists. Only the strong source is required; a snapshot that
// cannot be read just adds less.
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nxcrypto/prng.h"
#include "nxcrypto/prng_fdread.h"

namespace {

int strong_getrandom(void *, unsigned char *buf, int n) {
    int got = 0;
    while (got < n) {
        ssize_t r = getrandom(buf + got, static_cast<size_t>(n - got), 0);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        got += static_cast<int>(r);
    }
    return got;
}

// Appends what fits of a file; returns the new fill.
int append_file(const char *path, unsigned char *buf, int fill, int cap) {
    int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return fill;
    fill = prng_read_fd(fd, buf, fill, cap);
    close(fd);
    return fill;
}

int append_bytes(const void *p, int n, unsigned char *buf, int fill, int cap) {
    if (fill + n > cap)
        return fill;
    std::memcpy(buf + fill, p, static_cast<size_t>(n));
    return fill + n;
}

int append_clocks(unsigned char *buf, int fill, int cap) {
    static const clockid_t clocks[] = {CLOCK_REALTIME, CLOCK_MONOTONIC, CLOCK_PROCESS_CPUTIME_ID,
                                       CLOCK_THREAD_CPUTIME_ID, CLOCK_BOOTTIME};
    for (clockid_t c : clocks) {
        struct timespec ts;
        if (clock_gettime(c, &ts) == 0)
            fill = append_bytes(&ts, sizeof ts, buf, fill, cap);
    }
    return fill;
}

// System-wide counters: CPU, memory, interrupts, disks, network.
int system_state(void *, unsigned char *buf, int cap) {
    static const char *files[] = {"/proc/stat",    "/proc/meminfo",   "/proc/vmstat",
                                  "/proc/interrupts", "/proc/diskstats", "/proc/net/dev",
                                  "/proc/loadavg", "/proc/uptime",    "/proc/self/stat",
                                  "/proc/self/io"};
    int fill = append_clocks(buf, 0, cap);
    for (const char *f : files)
        fill = append_file(f, buf, fill, cap);
    return fill;
}

// Every process's status line, until the buffer is full.
int processes(void *, unsigned char *buf, int cap) {
    int fill = 0;
    DIR *d = opendir("/proc");
    if (!d)
        return 0;
    char path[64];
    while (struct dirent *e = readdir(d)) {
        if (e->d_name[0] < '1' || e->d_name[0] > '9')
            continue;
        std::snprintf(path, sizeof path, "/proc/%.20s/stat", e->d_name);
        fill = append_file(path, buf, fill, cap);
        if (fill >= cap)
            break;
    }
    closedir(d);
    return append_clocks(buf, fill, cap);
}

int64_t now_seconds(void *) {
    return static_cast<int64_t>(time(nullptr));
}

const NxRandSystem kLinux = {strong_getrandom, system_state, processes, now_seconds, nullptr};

}  // namespace

extern "C" const NxRandSystem *nxrand_default_system() {
    return &kLinux;
}
