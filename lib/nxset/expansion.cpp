#include "nxset/expansion.h"

#include "nxset/nxset.h"

namespace nxset {

// The expansion of a set of the caller's definitions, counted once per set
// and remembered; over the limit (or met again while still being counted, or
// nested absurdly deep) counts as kMaxExpansion + 1.
uint64_t definition_expansion(NxSet *set, std::unordered_map<NxSet *, uint64_t> &memo, int depth)
{
    auto [it, fresh] = memo.try_emplace(set, kMaxExpansion + 1);
    if (!fresh)
        return it->second;
    if (depth > 1000)
        return kMaxExpansion + 1;
    uint64_t total = 1;
    int n = set->Count();
    for (int i = 0; i < n && total <= kMaxExpansion; ++i) {
        if (NxSet *v = set->ValueAt(i))
            total = add_expansion(total, definition_expansion(v, memo, depth + 1));
    }
    memo[set] = total;
    return total;
}

} // namespace nxset
