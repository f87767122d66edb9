// Compiles arbitrary bytes as a pattern and, when they compile, runs the
// program over a few short texts. The pattern is the part a user types.
#include "nxu/regexp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 40000)
        return 0;
    // The first NUL, if any, splits the input into a pattern and a text.
    std::string input(reinterpret_cast<const char *>(data), size);
    size_t nul = input.find('\0');
    std::string pattern = input.substr(0, nul);
    std::string text = nul == std::string::npos ? std::string("a b_c xyz")
                                                : input.substr(nul + 1, 64);
    nx_regexp *r = nx_regcomp(pattern.c_str());
    if (r == nullptr)
        return 0;
    nx_regexec(r, text.c_str());
    nx_regexec(r, "");
    free(r);
    return 0;
}
