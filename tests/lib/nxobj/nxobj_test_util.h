// Helpers shared by the object-helper tests.
#pragma once

#include "nxobj/nxobj.h"
#include "tests/support/setholder.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

#include <gtest/gtest.h>

#include <string>

// Owns one reference to a set for the length of a test.
using Obj = SetHolder;

// Reads a set from its text form; the test fails loudly on a typo.
inline NxSet *parse(const char *text)
{
    NxSet *s = nxset_from_string(text);
    if (!s) {
        char **e = nxset_io_errors();
        ADD_FAILURE() << "bad fixture: " << text << " " << (e ? e[0] : "");
    }
    return s;
}

inline std::string text_of(NxSet *s)
{
    const char *t = nxset_to_string(nullptr, 0, s);
    return t ? t : "<write failed>";
}

// Names of a NULL-terminated set array, joined with blanks; frees the array.
inline std::string names_of(NxSet **values, bool free_it = true)
{
    std::string out;
    for (NxSet **v = values; v && *v; ++v)
        out += (out.empty() ? "" : " ") + std::string((*v)->Name().Text());
    if (free_it)
        free(values);
    return out;
}
