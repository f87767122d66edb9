/*
 * Wraps C library and POSIX calls behind a C interface; many functions forward a single call after
 * a small argument check. State outlives a call in a few places: the time-zone cache, the option
 * value, the password buffer, errno and the log's verbose flag. Processes are linked through the
 * environment: nx_mark_spawner stores this process's id there, and a started process turns it into
 * a pollable descriptor with GetParentHandle. That function and nx_take_env_int both parse numbers
 * through env_number.
 */
#include "nxu/nxos.h"

#include "nxu/error.h"
#include "nxu/netmask.h"

#include <arpa/inet.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <strings.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

namespace {

// Process-wide state that nothing synchronises, as its callers expect.
int tz_cache = 0;
// Kept apart from the value because 0 is a genuine offset, as in UTC.
int tz_cached = 0;
int global_option = 0;
// Room for 127 characters and the NUL. Each nx_getpass call overwrites the text that an earlier
// call returned.
char pass_buffer[128];

// Environment numbers are read from at most this many characters.
constexpr size_t kEnvNumberLimit = 83;

// Parses the variable's number from its first 83 characters; 0 when absent.
int env_number(const char *name, int *out)
{
    const char *v = name ? getenv(name) : nullptr;
    if (!v)
        return 0;
    char copy[kEnvNumberLimit + 1];
    // strnlen stops at the limit, so the terminator fits in the last element of copy; a longer
    // value is cut at 83 characters.
    size_t n = strnlen(v, kEnvNumberLimit);
    memcpy(copy, v, n);
    copy[n] = '\0';
    *out = atoi(copy);
    // Tells only that the variable exists: text without a leading number also returns 1, with 0 in
    // *out.
    return 1;
}

} // namespace

extern "C" int nx_bzero(void *buffer, size_t n)
{
    // memset may not be given a null pointer even for zero bytes, so an empty request skips the
    // call.
    if (n)
        memset(buffer, 0, n);
    return 0;
}

extern "C" int nx_bcmp(const void *a, const void *b, size_t n)
{
    if (!n)
        return 0;
    // memcmp promises only the sign of its result, so the next line reduces it to -1, 0 or 1.
    int r = memcmp(a, b, n);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

extern "C" void nx_bcopy(const void *source, void *destination, size_t n)
{
    // memmove, unlike memcpy, copes with overlapping areas.
    if (n)
        memmove(destination, source, n);
}

extern "C" int nx_strcasecmp(const char *a, const char *b)
{
    return strcasecmp(a, b);
}

extern "C" int nx_strncasecmp(const char *a, const char *b, size_t n)
{
    return strncasecmp(a, b, n);
}

extern "C" int nx_gettimeofday(struct timeval *tv)
{
    if (!tv)
        return -1;
    return gettimeofday(tv, nullptr);
}

extern "C" int nx_tz_offset(int force)
{
    if (tz_cached && !force)
        return tz_cache;
    time_t now = time(nullptr);
    struct tm local;
    // On failure the cache and its flag stay as they were: 0 before the first success, otherwise
    // the last good offset.
    if (!localtime_r(&now, &local))
        return tz_cache;
    // tm_gmtoff already holds the zone's offset with daylight-saving time applied.
    tz_cache = static_cast<int>(local.tm_gmtoff);
    tz_cached = 1;
    return tz_cache;
}

extern "C" void nx_srand(unsigned seed)
{
    srand(seed);
}

extern "C" long nx_random(void)
{
    long low = rand() & 0x7fff;
    long high = rand() & 0x7fff;
    // The halves fill bits 0 to 14 and 16 to 30, so the result is not negative and bit 15 is
    // clear. Values 1 and 2 give 1 | 131072 = 131073.
    return low | (high << 16);
}

extern "C" int nx_sleep(unsigned seconds)
{
    struct timespec ts = {static_cast<time_t>(seconds), 0};
    // When a signal interrupts the sleep, nanosleep stores the remaining time in ts, so the loop
    // sleeps only for the rest.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
    return 0;
}

extern "C" void nx_convert_path(char *path)
{
    if (!path)
        return;
    if (error_log_verbose)
        error_log_print(0, 0, "nx_convert_path: %s", path);
    for (char *p = path; *p; ++p)
        if (*p == '/')
            *p = '\\';
}

extern "C" void nx_set_global_option(int value)
{
    global_option = value;
}

extern "C" unsigned nx_netnum_of(const char *dotted)
{
    uint32_t address = ntohl(inet_addr(dotted ? dotted : ""));
    return address & nx_natural_netmask(address);
}

extern "C" int nx_get_domain(char *buffer, int size)
{
    if (!buffer || size <= 0)
        return -1;
    // One byte is held back for the NUL. With size 1 nothing is left for the text, so the call
    // fails with an empty buffer.
    int length = size - 1;
    if (length <= 0 || nx_tcpip_parameter("Domain", buffer, &length) != 0) {
        buffer[0] = '\0';
        return -1;
    }
    // The reader may change length, so it is capped at size - 1 before it is used as an index.
    buffer[length < size ? length : size - 1] = '\0';
    return 0;
}

extern "C" FILE *nx_popen(const char *command, const char *mode)
{
    return popen(command, mode);
}

extern "C" int nx_pclose(FILE *stream)
{
    return pclose(stream);
}

extern "C" FILE *nx_std_handle(int which)
{
    switch (which) {
    case 0:
        return stdin;
    case 1:
        return stdout;
    case 2:
        return stderr;
    default:
        return nullptr;
    }
}

extern "C" char *nx_getpass(const char *prompt)
{
    fputs(prompt ? prompt : "passwd: ", stdout);
    // The prompt has no line feed, so without the flush it could stay in the stream's buffer while
    // the read waits.
    fflush(stdout);
    struct termios saved;
    int restore = 0;
    if (isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0) {
        struct termios quiet = saved;
        quiet.c_lflag &= static_cast<tcflag_t>(~(ECHO | ECHONL));
        // Set only when the echo was really changed, so saved is not applied unless it was filled
        // in.
        restore = tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet) == 0;
    }
    // Byte by byte from the descriptor: nothing past the line is taken from the input.
    size_t n = 0;
    const size_t limit = sizeof pass_buffer - 1;
    while (n < limit) {
        char c;
        ssize_t r = read(STDIN_FILENO, &c, 1);
        if (r < 0 && errno == EINTR)
            continue;
        // End of input or a read error ends the line as well; the caller gets what was read so
        // far, possibly an empty text, never null.
        if (r <= 0)
            break;
        pass_buffer[n++] = c;
        if (c == '\n')
            break;
    }
    pass_buffer[n] = '\0';
    // For "ab", CR, LF the text ends at the CR, and the search for LF then finds nothing.
    if (char *cr = strchr(pass_buffer, '\r'))
        *cr = '\0';
    if (char *lf = strchr(pass_buffer, '\n'))
        *lf = '\0';
    fputc('\n', stdout);
    fflush(stdout);
    if (restore)
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
    return pass_buffer;
}

extern "C" int NxWinsockInit(void)
{
    // The socket layer needs no start-up here; a peer that closes must give a
    // send error rather than end the process, which nx_send ensures per call.
    return 0;
}

extern "C" int nx_stream_socketpair(nx_socket sockets[2])
{
    int sv[2];
    // Close-on-exec keeps both ends out of programs started later. On failure the caller's array
    // is left untouched.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return -1;
    sockets[0] = sv[0];
    sockets[1] = sv[1];
    return 0;
}

extern "C" long nx_send(nx_socket s, const void *bytes, size_t n)
{
    if (s == 0)
        return -1;
    // May accept fewer than n bytes; the caller must send the rest.
    return send(s, bytes, n, MSG_NOSIGNAL);
}

extern "C" long nx_recv(nx_socket s, void *buffer, size_t size)
{
    if (s == 0)
        return -1;
    return recv(s, buffer, size, 0);
}

extern "C" int nx_closesocket(nx_socket s)
{
    return close(s);
}

extern "C" int nx_sock_errno(void)
{
    return errno;
}

extern "C" void nx_set_sock_errno(int code)
{
    errno = code;
}

static int set_nonblock_flag(nx_socket s, int on)
{
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and only
    // O_NONBLOCK is changed.
    int flags = fcntl(s, F_GETFL);
    if (flags < 0)
        return 0;
    flags = on ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(s, F_SETFL, flags) == 0 ? 1 : 0;
}

extern "C" int nx_set_nonblocking(nx_socket s)
{
    return set_nonblock_flag(s, 1);
}

extern "C" int nx_set_blocking(nx_socket s)
{
    return set_nonblock_flag(s, 0);
}

extern "C" long nx_bytes_readable(nx_socket s)
{
    int n = 0;
    if (ioctl(s, FIONREAD, &n) != 0)
        return -1;
    return n;
}

extern "C" int nx_is_c_signal(int number)
{
    return number == SIGINT || number == SIGFPE || number == SIGABRT;
}

extern "C" nx_handle GetParentHandle(int *parent)
{
    int id = -1;
    if (!env_number("SPAWNED_PARENT_PID", &id)) {
        if (error_log_verbose)
            error_log_print(0, 0, "GetParentHandle: process is not a spawned process");
        if (parent)
            *parent = -1;
        return NX_NO_HANDLE;
    }
    if (parent)
        *parent = id;
    // Zero or a negative number names no single process. *parent still receives it, but no
    // descriptor is opened.
    if (id <= 0)
        return NX_NO_HANDLE;
#ifdef SYS_pidfd_open
    // A process descriptor polls readable once the process has ended.
    long fd = syscall(SYS_pidfd_open, static_cast<pid_t>(id), 0);
    if (fd >= 0) {
        fcntl(static_cast<int>(fd), F_SETFD, FD_CLOEXEC);
        return static_cast<nx_handle>(fd);
    }
#endif
    return NX_NO_HANDLE;
}

extern "C" void nx_mark_spawner(void)
{
    char text[24];
    snprintf(text, sizeof text, "%d", static_cast<int>(getpid()));
    // The last argument replaces an inherited value, so children see their direct parent. A
    // process that was itself spawned must call GetParentHandle before this, as afterwards the
    // variable holds its own id.
    setenv("SPAWNED_PARENT_PID", text, 1);
}

extern "C" int nx_take_env_int(const char *name)
{
    int value = -1;
    if (!env_number(name, &value))
        return -1;
    // Removing the variable makes the number single-use: a second call returns -1, and processes
    // started later do not inherit it.
    unsetenv(name);
    return value;
}

extern "C" int nx_debug_from_env(const char *name)
{
    // Only the variable's presence counts, not its value, so "0" turns the flag on too.
    if (!name || !getenv(name))
        return 0;
    error_log_verbose = 1;
    return 1;
}
