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
        if (Left() < static_cast<uint64_t>(n))
            return -1;
        int v = static_cast<int>(Peek(n));
        Skip(n);
        return v;
    }
    // Pushes back the last n bits read (n no more than the last Get took).
    void Unget(int n)
    {
        racc_ <<= n;
        avail_ += n;
    }
    // The next n bits (n = 1..32) without taking them. Past the end of the
    // data the stream reads as zero bits, so a table decoder can look a whole
    // table's width ahead at any point and check Left() only for the bits it
    // actually needed.
    uint32_t Peek(int n)
    {
        if (avail_ < n)
            Refill();
        return static_cast<uint32_t>((racc_ >> 8) & ((uint64_t{1} << n) - 1));
    }
    // Takes n bits (n = 1..32, no more than the last Peek looked at).
    void Skip(int n)
    {
        racc_ >>= n;
        avail_ -= n;
    }
    // Bits of the data not yet taken; 0 once a Skip has gone into the zero
    // bits past the end.
    uint64_t Left() const
    {
        uint64_t have = 8 * static_cast<uint64_t>(end_ - next_) + static_cast<uint64_t>(avail_);
        return have > padding_ ? have - padding_ : 0;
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
    int avail_ = 0;             // at most 56
    uint64_t padding_ = 0;      // zero bits added past the end
    void Refill();
};
