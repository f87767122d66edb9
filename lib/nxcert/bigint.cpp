/*
 * Holds an unsigned integer either as a 32-bit number or, when longer, as big-endian bytes. The
 * byte constructor chooses the form after dropping leading zeros, and long hex text goes through
 * it too, so one value has one form and equality can compare forms directly. Arithmetic and
 * ordering report a long operand on stderr and give 0 or false.
 */
#include "nxcert/bigint.h"
#include "nxu/atox.h"

#include <cstdlib>
#include <cstring>
#include <vector>

Bigint::Bigint(const unsigned char *bytes, int length)
{
    if (!bytes || length <= 0)
        return;
    int i = 0;
    while (i < length && bytes[i] == 0)
        ++i;
    int n = length - i;
    // 00 00 01 02 leaves two bytes and the small value 258; nothing but zeros leaves none and the
    // value 0. Five significant bytes are the shortest long form.
    if (n <= 4) {
        for (; i < length; ++i)
            value_ = value_ << 8 | bytes[i];
        return;
    }
    kind_ = 1;
    bytes_ = Bstream(n, bytes + i);
}

Bigint::Bigint(const char *hex)
{
    if (!hex)
        return;
    size_t n = strlen(hex);
    // Seven digits at most always fit in 32 bits. Longer text takes the byte path even if its
    // value is small, as "00000005" is.
    if (n < 8) {
        value_ = static_cast<uint32_t>(strtoul(hex, nullptr, 16));
        return;
    }
    // The closing NUL ends this loop, so text of zeros only leaves no digits and gives 0.
    while (*hex == '0')
        ++hex, --n;
    auto digit = [](char c) -> int {
        int d = atox_hex_digit(c);
        return d < 0 ? 0 : d;
    };
    std::vector<unsigned char> bytes;
    bytes.reserve(n / 2 + 1);
    size_t i = 0;
    // With an odd count the first digit makes a byte alone: "123456789" becomes 01 23 45 67 89.
    if (n % 2) {
        bytes.push_back(static_cast<unsigned char>(digit(hex[0])));
        i = 1;
    }
    for (; i < n; i += 2)
        bytes.push_back(static_cast<unsigned char>(digit(hex[i]) << 4 | digit(hex[i + 1])));
    // Kept canonical so that equality with a value from DER holds.
    *this = Bigint(bytes.data(), static_cast<int>(bytes.size()));
}

bool Bigint::operator==(const Bigint &other) const
{
    if (kind_ == 0 && other.kind_ == 0)
        return value_ == other.value_;
    // Different forms mean different values, since neither constructor keeps a short magnitude as
    // bytes.
    return kind_ == other.kind_ && bytes_ == other.bytes_;
}

bool Bigint::operator<(const Bigint &other) const
{
    if (kind_ || other.kind_) {
        fprintf(stderr, "Cannot check for < for this Bigint\n");
        // The answer is false in both directions, so long values must not be sorted or used as
        // ordered keys.
        return false;
    }
    return value_ < other.value_;
}

Bigint Bigint::operator+(const Bigint &other) const
{
    if (kind_ || other.kind_) {
        fprintf(stderr, "Bigint: Cannot add larger than double values\n");
        return Bigint();
    }
    // Unsigned arithmetic wraps at 2^32, here and in the two operators below: 4294967295 + 1 gives
    // 0.
    return Bigint(value_ + other.value_);
}

Bigint Bigint::operator-(const Bigint &other) const
{
    if (kind_ || other.kind_) {
        fprintf(stderr, "Bigint: Cannot subtract larger than double values\n");
        return Bigint();
    }
    return Bigint(value_ - other.value_);
}

Bigint Bigint::operator*(const Bigint &other) const
{
    if (kind_ || other.kind_) {
        fprintf(stderr, "Bigint: Cannot multiply larger than double values\n");
        return Bigint();
    }
    return Bigint(value_ * other.value_);
}

Bstream Bigint::ToBytes() const
{
    if (kind_)
        return bytes_;
    unsigned char b[4];
    int n = 0;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned char byte = static_cast<unsigned char>(value_ >> shift);
        // Zero bytes are dropped only before the first nonzero one: 0x00010002 gives 01 00 02.
        if (n || byte)
            b[n++] = byte;
    }
    return Bstream(n, b);
}

String Bigint::ToHexString() const
{
    if (kind_)
        return bytes_.ToHexString();
    char text[16];
    int n = snprintf(text, sizeof text, "%x", value_);
    // An even number of digits matches the byte pairs of the long form: 0xabc shows as "0abc" and
    // 0 as "00".
    if (n % 2) {
        snprintf(text, sizeof text, "0%x", value_);
        ++n;
    }
    return String(text, n);
}

String Bigint::ToDecString() const
{
    if (kind_)
        return bytes_.ToHexString();
    char text[16];
    // Unsigned, so that components above 2^31 do not show as negative numbers.
    int n = snprintf(text, sizeof text, "%u", value_);
    return String(text, n);
}

void Bigint::PrintHex() const
{
    if (kind_)
        bytes_.PrintHex();
    else
        printf("%x", value_);
}

void Bigint::PrintDec() const
{
    if (kind_)
        bytes_.PrintHex();
    else
        printf("%u", value_);
}

int Bigint::Bits() const
{
    // Counts whole bytes, not significant bits: 1 gives 8, 256 gives 16 and 0 gives 0.
    return 8 * ToBytes().Length();
}

int Bigint::Export(int size, unsigned char *buffer) const
{
    Bstream b = ToBytes();
    if (!buffer || size < b.Length())
        return -1;
    memset(buffer, 0, static_cast<size_t>(size));
    // The value 258 in a buffer of four becomes 00 00 01 02 and returns 2; 0 leaves only zeros and
    // returns 0.
    if (b.Length())
        memcpy(buffer + size - b.Length(), b.Data(), static_cast<size_t>(b.Length()));
    return b.Length();
}
