/*
 * Packs values of up to 32 bits into a byte buffer and keeps the reader supplied with bits. Put
 * gathers bits in a 32-bit word and stores it once full, and Flush stores what is left, so it must
 * follow the last Put. On the reading side, the inline methods call Refill when fewer bits are
 * ready than they need.
 */
#include "nxu/BitStream.h"

void BitStream::Init(unsigned char *out)
{
    out_ = start_ = out;
    wacc_ = 0;
    free_ = 32;
    bits_ = 0;
}

void BitStream::Put(uint32_t value, int n)
{
    if (n <= 0)
        return;
    if (n < 32)
        value &= (1u << n) - 1;
    int used = 32 - free_;
    wacc_ |= used < 32 ? value << used : 0;
    free_ -= n;
    bits_ += static_cast<uint64_t>(n);
    if (free_ > 0)
        return;
    out_[0] = static_cast<unsigned char>(wacc_);
    out_[1] = static_cast<unsigned char>(wacc_ >> 8);
    out_[2] = static_cast<unsigned char>(wacc_ >> 16);
    out_[3] = static_cast<unsigned char>(wacc_ >> 24);
    out_ += 4;
    // Keep the bits of the value that did not fit (none when it fitted exactly).
    int fitted = n + free_;
    // With 20 bits used and n = 16, free_ is now -4 and fitted is 12, so the top 4 bits of value
    // start the next word.
    wacc_ = fitted < 32 ? value >> fitted : 0;
    free_ += 32;
}

void BitStream::Flush()
{
    int used = 32 - free_;
    for (int i = 0; i < (used + 7) / 8; ++i)
        *out_++ = static_cast<unsigned char>(wacc_ >> (8 * i));
    wacc_ = 0;
    free_ = 32;
}

void BitStream::InitRead(const unsigned char *data, size_t length)
{
    next_ = data;
    end_ = data ? data + length : data;
    racc_ = 0;
    avail_ = 0;
    padding_ = 0;
}

void BitStream::Refill()
{
    if (end_ - next_ >= 8) {
        // As many whole bytes as fit above the unread bits, in one load.
        uint64_t w = 0;
        for (int i = 0; i < 8; ++i)
            w |= static_cast<uint64_t>(next_[i]) << (8 * i);
        int take = (56 - avail_) >> 3;
        // Peek refills only below 32 ready bits, so take is 3 to 7; with avail_ = 5 it is 6, and
        // avail_ becomes 53.
        w &= (uint64_t{1} << (8 * take)) - 1;
        racc_ |= w << (8 + avail_);
        next_ += take;
        avail_ += 8 * take;
        return;
    }
    while (avail_ <= 48) {
        uint64_t byte = 0;
        if (next_ != end_)
            byte = *next_++;
        else
            padding_ += 8;
        racc_ |= byte << (8 + avail_);
        avail_ += 8;
    }
}
