// Distinguished names arrive from certificates and directory servers as well
// as from the keyboard: parse, validate and normalise arbitrary bytes.
#include "nxu/dn.h"

#include <cstdint>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 4096)
        return 0;
    std::string text(reinterpret_cast<const char *>(data), size);
    text = text.substr(0, text.find('\0'));

    dn_is_valid(text.c_str());
    dn_parent(text.c_str());

    std::string work = text;
    char *types[5], *values[5];
    for (char *p = work.data(); p != nullptr && *p != '\0';) {
        int count = 5;
        char *next = dn_explode_prefix(p, types, values, &count);
        for (int i = 0; next != nullptr && i < count; ++i) {
            (void)std::strlen(types[i]);
            (void)std::strlen(values[i]);
        }
        p = next;
    }

    std::string norm = text;
    dn_normalize(norm.data());
    if (std::strlen(norm.c_str()) > text.size())
        __builtin_trap();   // normalising never lengthens a name
    std::string base = text.substr(0, size / 2), name = text;
    dn_is_within(base.data(), name.data());
    return 0;
}
