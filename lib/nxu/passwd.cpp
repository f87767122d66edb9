#include "nxu/passwd.h"

#include "nxu/scramble.h"

#include <cstring>

namespace {

// Stored digits: a decimal digit counts its code minus '0', anything else its
// code minus 55 ('A' is 10). Other characters decode to what that gives, as
// they always have for stored values.
unsigned nibble(unsigned char c)
{
    return c >= '0' && c <= '9' ? c - 48u : c - 55u;
}

} // namespace

extern "C" {

int passwd_hide(char *output, const char *password, int max_bytes)
{
    static const char kDigits[] = "0123456789ABCDEF";
    if (output == nullptr)
        return -1;
    int written = 0;
    if (password != nullptr && max_bytes > 0) {
        // Bytes are written as they are scrambled: no intermediate buffer, so
        // no length of password can overrun anything.
        nxscramble::Keystream ks(nxscramble::kPasswdSeed, nxscramble::kPasswdMask);
        for (const unsigned char *p = reinterpret_cast<const unsigned char *>(password);
             *p != '\0' && written < max_bytes; ++p, ++written) {
            unsigned char b = static_cast<unsigned char>(*p ^ ks.next());
            output[2 * written] = kDigits[b & 0x0F];
            output[2 * written + 1] = kDigits[b >> 4];
        }
    }
    output[2 * written] = '\0';
    return written;
}

int passwd_unhide(char *output, const char *stored, const char *version, int max_length)
{
    if (output == nullptr)
        return -1;
    if (max_length < 0)
        max_length = 0;
    int written = 0;
    if (stored == nullptr) {
        // nothing stored: the empty text
    } else if (version == nullptr || std::strcmp(version, "1") != 0) {
        size_t len = std::strlen(stored);
        if (len > static_cast<size_t>(max_length))
            len = static_cast<size_t>(max_length);
        std::memcpy(output, stored, len);
        written = static_cast<int>(len);
    } else {
        nxscramble::Keystream ks(nxscramble::kPasswdSeed, nxscramble::kPasswdMask);
        const unsigned char *p = reinterpret_cast<const unsigned char *>(stored);
        for (; p[0] != '\0' && p[1] != '\0' && written < max_length; p += 2) {
            unsigned b = (nibble(p[0]) | (nibble(p[1]) << 4)) & 0xFFu;
            output[written++] = static_cast<char>(b ^ ks.next());
        }
    }
    output[written] = '\0';
    return written;
}
}
