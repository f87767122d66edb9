// How many sets a full walk of a shared structure visits, for the readers.
//
// A few nested sets, each naming the one before twice, make a small message or
// file whose full expansion is astronomically large: anything that walks the
// result (a deep copy, the text writer, a comparison, a digest) would never
// finish. The readers count each set's expansion (every set reached, shared
// ones each time they are reached) and refuse input above this many, far
// beyond any real message or database.
#pragma once

#include <cstdint>
#include <unordered_map>

class NxSet;

namespace nxset {

constexpr uint64_t kMaxExpansion = uint64_t{1} << 24;
static_assert(kMaxExpansion < UINT32_MAX, "the scope keeps expansions in 32 bits");

inline uint64_t add_expansion(uint64_t a, uint64_t b)
{
    uint64_t s = a + b;
    return s > kMaxExpansion ? kMaxExpansion + 1 : s;
}

// The expansion of a set the caller predefined, counted once per set and
// remembered in `memo`; over the limit (or met again while still being
// counted, or nested absurdly deep) counts as kMaxExpansion + 1.
uint64_t definition_expansion(NxSet *set, std::unordered_map<NxSet *, uint64_t> &memo, int depth = 0);

} // namespace nxset
