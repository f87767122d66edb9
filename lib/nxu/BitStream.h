// Bit packing for the binary set form: bits go least significant first, so the
// first bit of a stream is bit 0 of byte 0. The writer fills 32-bit words and
// stores them little-endian; the reader can push back the bits it last read.
#pragma once

#include <cstddef>
#include <cstdint>

class BitStream {
public:
    // Writer: `out` must have room for ByteLength() bytes rounded up to 4.
    void Init(unsigned char *out);
    // The low n bits of value (n = 1..32), least significant first.
    void Put(uint32_t value, int n);
    // Writes the used bytes of the partly filled word.
    void Flush();
    uint64_t BitLength() const { return bits_; }
    uint64_t ByteLength() const { return (bits_ + 7) / 8; }

    // Reader over length bytes.
    void InitRead(const unsigned char *data, size_t length);
    // The next n bits (n = 1..8), first bit lowest; -1 when fewer remain.
    int Get(int n)
    {
        while (avail_ < n) {
            if (next_ == end_)
                return -1;
            racc_ |= static_cast<uint64_t>(*next_++) << (8 + avail_);
            avail_ += 8;
        }
        int v = static_cast<int>((racc_ >> 8) & ((1u << n) - 1));
        racc_ >>= n;
        avail_ -= n;
        return v;
    }
    // Pushes back the last n bits read (n no more than the last Get took).
    void Unget(int n)
    {
        racc_ <<= n;
        avail_ += n;
    }

private:
    // writer
    unsigned char *out_ = nullptr;
    unsigned char *start_ = nullptr;
    uint32_t wacc_ = 0;
    int free_ = 32;
    uint64_t bits_ = 0;
    // reader: unread bits sit from bit 8 up; the last bits read stay below bit 8
    const unsigned char *next_ = nullptr;
    const unsigned char *end_ = nullptr;
    uint64_t racc_ = 0;
    int avail_ = 0;
};
