// Decodes arbitrary bytes as a binary set payload, with and without shared
// definitions, and built in an arena; whatever decodes must encode and decode
// again.
#include "nxset/EncodeSet.h"
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

#include <cstdint>
#include <initializer_list>
#include <cstdlib>
#include <string>

namespace {

NxSet *Definitions()
{
    static NxSet *defs = [] {
        NxSet *d = nxset_addref(new NxSet(NxAtom("defs")));
        NxSet *table = new NxSet(NxAtom("objects"));
        for (const char *name : {"gw", "dmz", "host"}) {
            NxSet *obj = new NxSet(NxAtom(name));
            obj->Add("type", new NxSet(NxAtom("network")));
            table->Add(NxAtom(""), obj);
        }
        d->Add("objects", table);
        return d;
    }();
    return defs;
}

void RoundTrip(NxSet *set, NxSet *defs)
{
    size_t n = 0;
    unsigned char *payload = EncodeNxSet(set, &n, 0, defs);
    if (!payload)
        return;  // names of the structural bytes cannot be sent back
    NxSet *again = DecodeNxSet(payload, n, defs);
    if (!again)
        abort();
    nxset_release(again);
    free(payload);
}

std::string Text(NxSet *set)
{
    const char *t = nxset_to_string(nullptr, 0, set);
    return t ? t : "";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    NxSet *plain = DecodeNxSet(data, size, nullptr);
    // Built wholly in an arena, the same input must give the same sets.
    unsigned after = nxset_io_arena_after(0);
    NxSet *inArena = DecodeNxSet(data, size, nullptr);
    nxset_io_arena_after(after);
    if (!plain != !inArena || (plain && Text(plain) != Text(inArena)))
        abort();
    nxset_release(inArena);
    if (plain) {
        RoundTrip(plain, nullptr);
        nxset_release(plain);
    }
    NxSet *withDefs = DecodeNxSet(data, size, Definitions());
    if (withDefs) {
        RoundTrip(withDefs, Definitions());
        nxset_release(withDefs);
    }
    return 0;
}
