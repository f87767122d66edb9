// The keystream shared by the two scramblers that hide secrets stored in
// object sets (nxhide for hidden attributes, passwd for password children).
// This is obfuscation against casual reading, not encryption: the constants
// below are part of the stored format. Files already written and the
// management server read values scrambled with exactly these numbers, so they
// must never change.
#pragma once

#include <cstdint>

namespace nxscramble {

// Hidden attributes (nxhide_buffer).
constexpr uint32_t kHideSeed = 0x6A09E667u;
constexpr uint32_t kHideMask = 0x8C3B5A1Du;

// Password children (passwd_hide / passwd_unhide).
constexpr uint32_t kPasswdSeed = 0x3C6EF372u;
constexpr uint32_t kPasswdMask = 0xA54FF53Au;

// A 32-bit feedback register: each step shifts in the parity of
// (register XOR mask); a keystream byte is the last bit of each of eight runs
// of 17 steps, least significant bit first.
class Keystream {
public:
    Keystream(uint32_t seed, uint32_t mask) : reg_(seed), mask_(mask) {}

    unsigned char next()
    {
        unsigned byte = 0;
        for (int bit = 0; bit < 8; ++bit) {
            unsigned out = 0;
            for (int step = 0; step < 17; ++step) {
                out = static_cast<unsigned>(__builtin_parity(reg_ ^ mask_));
                reg_ = (reg_ << 1) | out;
            }
            byte |= out << bit;
        }
        return static_cast<unsigned char>(byte);
    }

private:
    uint32_t reg_;
    uint32_t mask_;
};

} // namespace nxscramble
