#include "nxu/error.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

int error_log_verbose = 0;

namespace {

FILE *log_file = nullptr;
char trace_buffer[8192];
constexpr size_t kLineLimit = 420;
constexpr int kHexBytesPerLine = 20;
constexpr int kHexMaxBytes = 400;

} // namespace

extern "C" void error_debug_hook(int, int, const char *, ...)
{
}

extern "C" void error_log_print(int, int, const char *format, ...)
{
    if (!log_file)
        return;
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(trace_buffer, sizeof trace_buffer, format, ap);
    va_end(ap);
    if (n < 0)
        return;
    trace_buffer[kLineLimit] = '\0';
    size_t len = strlen(trace_buffer);
    // A failed write ends logging for the rest of the run; the stream is left as is.
    if (fwrite(trace_buffer, 1, len, log_file) != len || fwrite("\r\n", 1, 2, log_file) != 2 ||
        fflush(log_file) != 0)
        log_file = nullptr;
}

extern "C" void error_log_hexdump(const unsigned char *data, int length)
{
    if (!error_log_verbose || !data)
        return;
    char line[84];
    size_t used = 0;
    line[0] = '\0';
    int i = 0;
    for (; i < length && i < kHexMaxBytes; ++i) {
        if (i > 0 && i % kHexBytesPerLine == 0) {
            error_log_print(0, 0, "%s", line);
            used = 0;
            line[0] = '\0';
        }
        used += static_cast<size_t>(snprintf(line + used, sizeof line - used, "%02x ", data[i]));
    }
    if (i > 0)
        error_log_print(0, 0, "%s", line);
}

const char *error_log_default_path()
{
    static std::string path;
    const char *state = getenv("XDG_STATE_HOME");
    if (state && *state == '/') {
        path = std::string(state) + "/nexora/rulewright.log";
    } else {
        const char *home = getenv("HOME");
        if (!home || *home != '/')
            return "";
        path = std::string(home) + "/.local/state/nexora/rulewright.log";
    }
    return path.c_str();
}

int error_log_open_path(const char *path)
{
    if (!path || !*path)
        return 0;
    error_log_close();
    // O_NOFOLLOW: a link planted at the log's place must not redirect the
    // writes; O_NONBLOCK: a FIFO there must not hold the program at start.
    // Only a plain file of the user's with a single name is truncated, so a
    // hard link to someone's file is not emptied through it.
    int fd = open(path, O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return 0;
    struct stat st;
    int flags = fcntl(fd, F_GETFL);
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid() || st.st_nlink != 1 || flags < 0 ||
        fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0 || ftruncate(fd, 0) != 0) {
        close(fd);
        return 0;
    }
    FILE *f = fdopen(fd, "w");
    if (!f) {
        close(fd);
        return 0;
    }
    log_file = f;
    error_log_verbose = 1;
    return 1;
}

int error_log_open_from_env()
{
    if (!getenv("DEBUG_RULEWRIGHT"))
        return 0;
    return error_log_open_path(error_log_default_path());
}

void error_log_close()
{
    if (log_file) {
        fclose(log_file);
        log_file = nullptr;
    }
    error_log_verbose = 0;
}
