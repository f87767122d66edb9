// Integers of the certificate library: values up to 32 bits are held as a
// number, longer ones as their big-endian magnitude. Arithmetic and ordering
// work on small values only.
#pragma once

#include <cstdint>

#include "nxcert/bstream.h"

class Bigint {
public:
    Bigint() = default;
    Bigint(unsigned value) : value_(value) {}
    // Canonical: leading zero bytes dropped, up to four bytes give a small value.
    Bigint(const unsigned char *bytes, int length);
    // Hex digits; longer texts give their bytes (an odd count starts with one digit).
    explicit Bigint(const char *hex);

    bool operator==(const Bigint &other) const;
    bool operator!=(const Bigint &other) const { return !(*this == other); }
    bool operator<(const Bigint &other) const;
    Bigint operator+(const Bigint &other) const;
    Bigint operator-(const Bigint &other) const;
    Bigint operator*(const Bigint &other) const;

    // Minimal big-endian magnitude; empty for 0.
    Bstream ToBytes() const;
    String ToHexString() const;
    // Small values in decimal; large ones (as the rest of the library shows them) in hex.
    String ToDecString() const;
    void PrintHex() const;
    void PrintDec() const;

    bool IsBig() const { return kind_ == 1; }
    unsigned Value() const { return value_; }
    Bstream RawBytes() const { return bytes_; }
    int Bits() const;
    // Zeroes the buffer and writes the magnitude right-aligned; the number of
    // magnitude bytes, or -1 (buffer untouched) when it does not fit.
    int Export(int size, unsigned char *buffer) const;

private:
    int32_t kind_ = 0;
    uint32_t value_ = 0;
    Bstream bytes_;
};
