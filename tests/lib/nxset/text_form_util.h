// Helpers shared by the text-form tests.
#pragma once

#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

#include <string>
#include <vector>

// Owns one set for the length of a test.
struct SetPtr {
    NxSet *p = nullptr;
    SetPtr() = default;
    explicit SetPtr(NxSet *s) : p(s) { nxset_addref(p); }
    ~SetPtr()
    {
        if (p)
            nxset_release(p);
    }
    SetPtr(const SetPtr &) = delete;
    SetPtr &operator=(const SetPtr &) = delete;
    NxSet *operator->() const { return p; }
    NxSet *get() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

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
