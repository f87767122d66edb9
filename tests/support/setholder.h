// Holds one reference to a set for a scope: the tests' and the test server's
// way of not leaking what they build or receive.
#pragma once

#include "nxset/nxset.h"

struct SetHolder {
    NxSet *p = nullptr;

    SetHolder() = default;
    explicit SetHolder(NxSet *s) : p(nxset_addref(s)) {}
    ~SetHolder() { nxset_release(p); }  // a null set is ignored
    SetHolder(const SetHolder &) = delete;
    SetHolder &operator=(const SetHolder &) = delete;

    void reset(NxSet *s)
    {
        nxset_addref(s);
        nxset_release(p);
        p = s;
    }
    NxSet *get() const { return p; }
    NxSet *operator->() const { return p; }
    operator NxSet *() const { return p; }
};
