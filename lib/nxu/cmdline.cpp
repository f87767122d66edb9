/*
 * Splits a line in one pass with an index that only moves forward. Each turn of the outer loop
 * skips blanks and then collects one argument, with a flag that tells whether blanks currently
 * belong to it.
 */
#include "nxu/cmdline.h"

namespace {

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::vector<std::string> nx_split_command_line(std::string_view line)
{
    std::vector<std::string> args;
    size_t i = 0;
    const size_t n = line.size();
    for (;;) {
        while (i < n && is_blank(line[i]))
            ++i;
        if (i >= n)
            break;
        std::string arg;
        bool quoted = false;
        while (i < n && (quoted || !is_blank(line[i]))) {
            char c = line[i];
            if (c == '\\') {
                size_t run = 0;
                while (i < n && line[i] == '\\') {
                    ++run;
                    ++i;
                }
                if (i < n && line[i] == '"') {
                    // Three backslashes and a quote give one backslash and a literal quote.
                    arg.append(run / 2, '\\');
                    if (run % 2 == 1) {
                        arg.push_back('"');
                        ++i;
                    }
                    // an even run leaves the quote to toggle below
                } else {
                    arg.append(run, '\\');
                }
            } else if (c == '"') {
                quoted = !quoted;
                ++i;
            } else {
                arg.push_back(c);
                ++i;
            }
        }
        // The argument is added even when empty, which is how "" yields one.
        args.push_back(std::move(arg));
    }
    return args;
}
