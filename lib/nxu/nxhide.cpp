/*
 * Hides a buffer by XOR, which is its own inverse, so both names run the same loop; a length of 0
 * or less writes nothing.
 */
#include "nxu/nxhide.h"

#include "nxu/scramble.h"

extern "C" {

void nxhide_buffer(unsigned char *output, const unsigned char *input, int length)
{
    if (output == nullptr || input == nullptr)
        return;
    // A fresh keystream per call ties each byte to its offset, so unhiding must start at the same
    // first byte.
    nxscramble::Keystream ks(nxscramble::kHideSeed, nxscramble::kHideMask);
    for (int i = 0; i < length; ++i)
        output[i] = static_cast<unsigned char>(input[i] ^ ks.next());
}

void nxunhide_buffer(unsigned char *output, const unsigned char *input, int length)
{
    nxhide_buffer(output, input, length);
}
}
