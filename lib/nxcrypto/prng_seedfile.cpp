// A seed store over one file: what tests use, and what a program without a
// registry can use. The seed is secret: the file is created owner-only,
// replaced atomically through a temporary file, and synced before the rename.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "nxcrypto/prng.h"
#include "nxcrypto/prng_fdread.h"

namespace {

int file_read(void *user, unsigned char *buf, int cap) {
    auto *f = static_cast<NxRandSeedFile *>(user);
    int fd = open(f->path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    int fill = prng_read_fd(fd, buf, 0, cap);
    close(fd);
    return fill > 0 ? fill : -1;
}

int file_write(void *user, const unsigned char *buf, int length) {
    auto *f = static_cast<NxRandSeedFile *>(user);
    char tmp[sizeof f->path + 8];
    if (std::snprintf(tmp, sizeof tmp, "%s.new", f->path) >= int(sizeof tmp))
        return -1;
    unlink(tmp);
    int fd = open(tmp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    int done = 0;
    while (done < length) {
        ssize_t w = write(fd, buf + done, static_cast<size_t>(length - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w <= 0)
            break;
        done += static_cast<int>(w);
    }
    bool ok = done == length && fchmod(fd, 0600) == 0 && fsync(fd) == 0;
    ok = close(fd) == 0 && ok;
    if (!ok || rename(tmp, f->path) != 0) {
        unlink(tmp);
        return -1;
    }
    return 0;
}

}  // namespace

extern "C" int nxrand_seed_file(NxRandSeedFile *file, const char *path, NxRandSeedStore *store) {
    if (!file || !path || !store || std::strlen(path) >= sizeof file->path)
        return -1;
    std::strcpy(file->path, path);
    store->read = file_read;
    store->write = file_write;
    store->user = file;
    return 0;
}
