// Reader of the set text form on arbitrary bytes: files and text packets are
// read before anything about their sender is known. Every set read is written
// back in both forms and read again, which must give the same text. The input
// is also read with the whole document built in an arena, which must give
// the same result and the same errors, and by the general reader alone,
// which must too.
#include "nxset/nxset.h"
#include "nxset/nxsetio.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    std::string text(reinterpret_cast<const char *>(data), size);  // NUL-terminated copy

    // Predefined names are part of the input surface too.
    NxSet *defs = nxset_addref(new NxSet());
    NxSet *list = new NxSet();
    NxSet *any = new NxSet(NxAtom("Any"));
    any->Add(NxAtom("type"), new NxSet(NxAtom("any")));
    list->Add(NxAtom(""), any);
    defs->Add(NxAtom("objects"), list);

    auto written_of = [defs](NxSet *s) {
        const char *t = s ? nxset_to_string_defs(nullptr, 0, s, defs) : "";
        return std::string(t ? t : "<not written>");
    };
    const bool lenient = size > 0 && data[0] == '!';
    nxset_io_lenient(lenient ? 1 : 0);
    unsigned after = nxset_io_arena_after(0);
    NxSet *in_arena = nxset_from_string_defs(text.c_str() + lenient, defs);
    std::string arena_text = written_of(in_arena);
    std::string arena_errors;
    if (char **e = nxset_io_errors())
        for (int i = 0; e[i]; ++i)
            arena_errors += e[i];
    nxset_release(in_arena);
    nxset_io_arena_after(after);
    nxset_io_lenient(lenient ? 1 : 0);
    NxSet *set = nxset_from_string_defs(text.c_str() + lenient, defs);
    nxset_io_lenient(0);
    std::string errors;
    if (char **e = nxset_io_errors())
        for (int i = 0; e[i]; ++i)
            errors += e[i];
    if (!set != !in_arena || errors != arena_errors)
        abort();  // where the sets come from changes nothing read
    if (arena_text != written_of(set))
        abort();
    // The general reader alone (an in-memory text otherwise goes to the
    // one-pass reader first): the same set, the same messages.
    int direct = nxset_io_direct(0);
    nxset_io_lenient(lenient ? 1 : 0);
    NxSet *general = nxset_from_string_defs(text.c_str() + lenient, defs);
    nxset_io_lenient(0);
    nxset_io_direct(direct);
    std::string general_errors;
    if (char **e = nxset_io_errors())
        for (int i = 0; e[i]; ++i)
            general_errors += e[i];
    if (!general != !set || general_errors != errors || written_of(general) != written_of(set))
        abort();
    nxset_release(general);
    if (set) {
        nxset_addref(set);
        const char *written = nxset_to_string_defs(nullptr, 0, set, defs);
        if (!written)
            abort();  // anything read must be writable
        std::string first(written);
        NxSet *again = nxset_from_string_defs(first.c_str(), defs);
        if (!again)
            abort();
        const char *second = nxset_to_string_defs(nullptr, 0, again, defs);
        if (!second || first != second)
            abort();
        nxset_release(again);
        char small[64];
        nxset_to_string_by_name(small, sizeof small, set);  // may not fit: must not overrun
        nxset_release(set);
    } else {
        // Failure always leaves a terminated list (or none).
        if (char **e = nxset_io_errors())
            for (int i = 0; e[i]; ++i)
                if (i > 31 || strlen(e[i]) > 2048)
                    abort();
    }
    nxset_release(defs);
    return 0;
}
