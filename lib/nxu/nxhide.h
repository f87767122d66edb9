// The scrambler of hidden attributes: XOR with a fixed keystream that restarts
// at every call, so applying it twice gives the input back. Not encryption.
#pragma once

extern "C" {

// Writes input XOR keystream to output; output and input may be the same buffer.
void nxhide_buffer(unsigned char *output, const unsigned char *input, int length);

// The same operation under the name readers use.
void nxunhide_buffer(unsigned char *output, const unsigned char *input, int length);
}
