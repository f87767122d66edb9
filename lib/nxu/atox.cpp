/*
 * Converts between hex text and bytes or numbers. The byte functions work in opposite directions
 * and both reverse the order, so text written by atox_from_bytes reads back to the same bytes with
 * the same count; the digit parser is shared by all the reading code.
 */
#include "nxu/atox.h"

#include <cstdio>
#include <cstdlib>

namespace {

const char kDigits[] = "0123456789abcdef";

} // namespace

int atox_hex_digit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

int atox_to_bytes(const char *text, unsigned char *out, int count)
{
    if (!out || count <= 0)
        return 0;
    int present = 0;
    const char *p = text ? text : "";
    for (int i = 0; i < count; ++i) {
        unsigned value = 0;
        if (*p) {
            ++present;
            // A pair is exactly two characters wide, even when the first one
            // is not a digit, so that later pairs stay aligned.
            int hi = atox_hex_digit(p[0]);
            if (hi >= 0) {
                value = static_cast<unsigned>(hi);
                if (p[1]) {
                    int lo = atox_hex_digit(p[1]);
                    if (lo >= 0)
                        value = value * 16 + static_cast<unsigned>(lo);
                }
            }
            // A lone last character counts as a pair, so "abc" gives 0xab, then 0x0c.
            p += p[1] ? 2 : 1;
        }
        // "0102" with a count of 3 stores 1 in out[2], 2 in out[1] and 0 in out[0], and returns 2.
        out[count - 1 - i] = static_cast<unsigned char>(value);
    }
    return present;
}

void atox_from_bytes(const unsigned char *bytes, char *out, int count)
{
    if (!out)
        return;
    char *w = out;
    for (int i = count - 1; bytes && i >= 0; --i) {
        *w++ = kDigits[bytes[i] >> 4];
        *w++ = kDigits[bytes[i] & 15];
    }
    *w = '\0';
}

unsigned atox_hex_value(const char *text)
{
    if (!text)
        return 0;
    while (*text == ' ' || *text == '\t')
        ++text;
    // The tests run left to right and stop at a NUL, so text[2] is read only after an x.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X') && atox_hex_digit(text[2]) >= 0)
        text += 2;
    unsigned value = 0;
    for (int d; (d = atox_hex_digit(*text)) >= 0; ++text)
        value = value * 16 + static_cast<unsigned>(d);
    return value;
}

char *atox_hex_text(unsigned value)
{
    char buf[16];
    snprintf(buf, sizeof buf, "%x", value);
    size_t n = 0;
    while (buf[n])
        ++n;
    // The result is null when the allocation fails.
    char *copy = static_cast<char *>(malloc(n + 1));
    if (copy)
        for (size_t i = 0; i <= n; ++i)
            copy[i] = buf[i];
    return copy;
}

const char *atox_decimal_text(int value)
{
    static char buf[16];
    snprintf(buf, sizeof buf, "%d", value);
    return buf;
}
