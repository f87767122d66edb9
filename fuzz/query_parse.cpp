// Query texts come from the server (query objects, groups defined by a query,
// the setup's column rules): parse and evaluate arbitrary text against a set.
#include "common/nxquery.h"
#include "nxset/nxset.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));

    static NxSet *set = [] {
        NxSet *s = new NxSet(NxAtom("obj"));
        nxset_addref(s);
        s->Add(NxAtom("type"), new NxSet(NxAtom("host")));
        s->Add(NxAtom("member"), new NxSet(NxAtom("a")));
        s->Add(NxAtom("member"), new NxSet(NxAtom("")));
        return s;
    }();

    CNxQuery once(text.c_str());
    int truth = -1;
    once.Evaluate(set, truth);

    CNxQuery parsed(text.c_str());
    if (parsed.Parse()) {
        int a = -1, b = -1;
        if (!parsed.Evaluate(set, a) || !parsed.Evaluate(set, b) || a != b || a != truth)
            __builtin_trap();  // a parsed query evaluates, and always the same way
    }
    return 0;
}
