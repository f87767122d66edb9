/*
 * Works out two things from a session's settings: the name of a login's setup file, and the top
 * value for a measure from the configured rates.
 */
#include "flowatch/model/sessionsetup.h"

#include <cstring>

namespace {

void AppendSafe(std::string &out, const char *text)
{
    if (!text)
        return;
    for (const char *p = text; *p; ++p) {
        const unsigned char c = static_cast<unsigned char>(*p);
        // Other characters, path separators among them, become '_', and so does a dot at the start
        // of a part: ".a/b" gives "_a_b".
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                          c == '-' || c == '_' || (c == '.' && p != text);
        out += safe ? char(c) : '_';
    }
}

}  // namespace

std::string FlowatchSetupFileName(const char *user, const char *server)
{
    std::string name;
    AppendSafe(name, user);
    name += '_';
    AppendSafe(name, server);
    name += "_rtm_setup.C";
    return name;
}

int FlowatchComputeYMax(int inboundRate, int outboundRate, const char *yValue, const char *direction)
{
    if (!yValue)
        return 0;
    if (!strcmp(yValue, "compression-rate"))
        return 100;
    // 64 bits wide because the sum of both rates can exceed an int. An unknown or null direction
    // leaves it 0.
    long long rate = 0;
    if (direction && !strcmp(direction, "inbound"))
        rate = inboundRate;
    else if (direction && !strcmp(direction, "outbound"))
        rate = outboundRate;
    else if (direction && !strcmp(direction, "eitherbound"))
        rate = (long long)inboundRate + outboundRate;
    if (!strcmp(yValue, "packets-per-second"))
        rate /= 40;
    else if (strcmp(yValue, "bytes-per-second"))
        return 0;
    // The cap comes after the division: two rates of 2000000000 give 100000000 packets uncapped,
    // but 2147483647 as bytes.
    if (rate > 0x7fffffff)
        rate = 0x7fffffff;
    return int(rate);
}
