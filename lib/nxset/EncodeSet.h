// The binary form of a set, as sent over the management connection: the set
// flattened into tokens, a Huffman code built from this message's token
// counts, and a payload of dictionary, 32-bit little-endian stream length and
// bit stream. A set of the definitions, or one already sent in full in the
// same scope, travels by its name alone.
#pragma once

#include <cstddef>

class NxSet;

// The whole payload in a buffer from the general heap (the caller frees it),
// its size in *outLength; null on failure (nesting deeper than 63 sets, a set
// too large to count). debug: print token and length statistics to stdout.
// defs: {any key: (list of named sets)} shared with the peer, or null.
unsigned char *EncodeNxSet(NxSet *set, size_t *outLength, int debug, NxSet *defs);

// A new set (count 0) from a payload, or null for anything malformed; a failed
// decode frees all it built. Names that are neither defined in the payload nor
// in defs become leaves of that name.
NxSet *DecodeNxSet(const unsigned char *buffer, size_t length, NxSet *defs);
// The same for definitions that change only by having their lists (or the
// whole set) replaced, as a viewer's objects do: the names of defs are kept
// from one message to the next (nxscope_new_stable), so that reading a
// message costs what the message holds, not what the definitions hold.
NxSet *DecodeNxSetStable(const unsigned char *buffer, size_t length, NxSet *defs);
