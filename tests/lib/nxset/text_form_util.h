// Helpers shared by the text-form tests.
#pragma once

#include "nxset/nxset.h"
#include "tests/support/setholder.h"
#include "nxset/nxsetio.h"

#include <string>
#include <vector>

// Owns one set for the length of a test.
using SetPtr = SetHolder;

inline NxSet *leaf(const char *text)
{
    return new NxSet(NxAtom(text));
}

inline std::string text_of(NxSet *s)
{
    const char *t = nxset_to_string(nullptr, 0, s);
    return t ? t : "<write failed>";
}

inline std::vector<std::string> io_errors()
{
    std::vector<std::string> out;
    if (char **e = nxset_io_errors())
        for (; *e; ++e)
            out.emplace_back(*e);
    return out;
}
