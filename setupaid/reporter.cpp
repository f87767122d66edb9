/*
 * Builds the whole message line first, then writes it to standard error, repeating after
 * interruptions.
 */
#include "setupaid/reporter.h"

#include <cerrno>
#include <unistd.h>

namespace setupaid {

void StderrReporter::show(const std::string &caption, const std::string &text)
{
    std::string line;
    line.reserve(caption.size() + text.size() + 3);
    line.append(caption).append(": ").append(text).push_back('\n');
    const char *p = line.data();
    size_t left = line.size();
    while (left > 0) {
        ssize_t n = ::write(STDERR_FILENO, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return; // nowhere else to report to
        }
        // A write may take only part of the line; the next round continues with the bytes that
        // remain.
        p += n;
        left -= static_cast<size_t>(n);
    }
}

} // namespace setupaid
