/*
 * Derives classful masks from an address's top bits, expands %NAME% references and forwards TCP/IP
 * parameter lookups to an installed callback. nx_expand_env fetches values through nx_copy_env and
 * takes their length from the end position it returns. The expansion buffer and the reader pointer
 * are shared statics without a lock, so the reader belongs in place before other threads look
 * anything up, and an expanded text must be copied if it is to outlive the next call.
 */
#include "nxu/netmask.h"

#include "nxu/error.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr size_t kEnvValueMax = 511;
constexpr size_t kExpandSize = 4096;
NxTcpipParameterReader tcpip_reader = nullptr;

} // namespace

uint32_t nx_natural_netmask(uint32_t address)
{
    if ((address & 0x80000000u) == 0)
        return 0xff000000u;
    if ((address & 0xc0000000u) == 0x80000000u)
        return 0xffff0000u;
    if ((address & 0xe0000000u) == 0xc0000000u)
        return 0xffffff00u;
    return address;
}

char *nx_copy_env(const char *name, char *out)
{
    const char *value = name ? getenv(name) : nullptr;
    size_t n = value ? strnlen(value, kEnvValueMax) : 0;
    if (n)
        memcpy(out, value, n);
    out[n] = '\0';
    return out + n;
}

const char *nx_expand_env(const char *text, int *unclosed)
{
    static char result[kExpandSize];
    char *w = result;
    // Keeps one byte back for the terminator, however the loops end.
    char *const end = result + kExpandSize - 1;
    if (unclosed)
        *unclosed = 0;
    const char *p = text ? text : "";
    while (*p && w < end) {
        if (*p != '%') {
            *w++ = *p++;
            continue;
        }
        const char *close = strchr(p + 1, '%');
        if (!close) {
            if (unclosed)
                *unclosed = 1;
            while (*p && w < end)
                *w++ = *p++;
            break;
        }
        // The whole name is looked up, however long: a cut name would name
        // another variable.
        std::string name(p + 1, static_cast<size_t>(close - p - 1));
        char value[kEnvValueMax + 1];
        char *vend = name.empty() ? value : nx_copy_env(name.c_str(), value);
        size_t vlen = static_cast<size_t>(vend - value);
        // With 10 bytes left, a value of 30 characters is cut to 10; w then equals end and the
        // outer loop stops.
        if (vlen > static_cast<size_t>(end - w))
            vlen = static_cast<size_t>(end - w);
        memcpy(w, value, vlen);
        w += vlen;
        p = close + 1;
    }
    *w = '\0';
    return result;
}

void nx_set_tcpip_parameter_reader(NxTcpipParameterReader reader)
{
    tcpip_reader = reader;
}

int nx_tcpip_parameter(const char *name, char *buffer, int *size)
{
    if (!name || !buffer || !size || *size <= 0) {
        error_debug_hook(0, 0, "nx_tcpip_parameter: bad arguments");
        return -1;
    }
    if (!tcpip_reader || tcpip_reader(name, buffer, size) != 0) {
        error_debug_hook(0, 0, "nx_tcpip_parameter: cannot read %s", name);
        return -1;
    }
    return 0;
}
