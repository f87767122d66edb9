/*
 * Turns URL wildcard patterns into regular expression text and tidies URL paths, working on plain
 * C strings without shared state. unescape_pattern and wildcard_to_regexp each make one pass over
 * a pattern and write into a buffer sized beforehand for the longest result. collapse_path builds
 * its result in a std::string, because a ".." has to cut back what was already written, and asks
 * wild_match_at whether a double slash follows a scheme. Results are allocated with malloc so that
 * callers can free() them.
 */
#include "nxu/wild.h"
#include "nxu/atox.h"

#include "nxu/error.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

int hex_value(int c)
{
    return atox_hex_digit(static_cast<char>(c));
}

// How much of the path before a "//" is searched for a prefix such as "http:".
constexpr size_t kPrefixWindow = 33;

} // namespace

extern "C" {

char *unescape_pattern(const char *pattern, int lower)
{
    if (pattern == nullptr)
        return nullptr;
    // The result is never longer than the pattern.
    char *out = static_cast<char *>(std::malloc(std::strlen(pattern) + 1));
    if (out == nullptr)
        return nullptr;
    char *w = out;
    // Each input byte is read once and decoded output is not looked at again: "%2541" gives "%41",
    // not "A".
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(pattern); *p != '\0';) {
        if (*p == '/') {
            *w++ = '/';
            while (*p == '/')
                ++p;
            continue;
        }
        if (*p == '%') {
            int hi = hex_value(p[1]);
            // The second digit is read only when the first is valid, so a "%" at the end of the
            // pattern does not lead past its NUL.
            int lo = hi < 0 ? -1 : hex_value(p[2]);
            if (hi >= 0 && lo >= 0) {
                *w++ = static_cast<char>(hi * 16 + lo);
                p += 3;
                continue;
            }
        }
        *w++ = static_cast<char>(*p++);
    }
    *w = '\0';
    if (lower)
        wild_lower(out);
    return out;
}

// For example, "*.{gif,jpg}" becomes "^.*\.(gif|jpg)$".
char *wildcard_to_regexp(const char *pattern)
{
    if (pattern == nullptr)
        return nullptr;
    // Every pattern character gives at most two: the anchors and NUL add three.
    size_t len = std::strlen(pattern);
    char *out = static_cast<char *>(std::malloc(2 * len + 3));
    if (out == nullptr)
        return nullptr;
    char *w = out;
    *w++ = '^';
    int depth = 0;   // braces open; a comma inside them separates alternatives
    for (const char *p = pattern; *p != '\0'; ++p) {
        switch (*p) {
        case '*':
            *w++ = '.';
            *w++ = '*';
            break;
        case '+':
            *w++ = '.';
            break;
        case '.':
            *w++ = '\\';
            *w++ = '.';
            break;
        case '{':
            ++depth;
            *w++ = '(';
            break;
        case '}':
            // Depth stops at zero, or a stray "}" would make the commas in the next pair of braces
            // count as outside.
            if (depth > 0)
                --depth;
            *w++ = ')';
            break;
        case ',':
            *w++ = depth > 0 ? '|' : ',';
            break;
        case '\\':
            *w++ = '\\';
            // The escaped character is consumed here, so "\*" stays as it is and "\{" does not
            // change the depth.
            if (p[1] != '\0')
                *w++ = *++p;
            else
                *w++ = '\\';
            break;
        default:
            *w++ = *p;
            break;
        }
    }
    *w++ = '$';
    *w = '\0';
    return out;
}

int wild_match_at(const char *text, int position, const char *const *prefixes)
{
    if (text == nullptr || prefixes == nullptr)
        return 0;
    for (const char *const *pp = prefixes; *pp != nullptr; ++pp) {
        // strstr finds an empty prefix at offset 0, which would count as a match at position 0.
        if (**pp == '\0')
            continue;
        // For "http:" in the text "http:", 0 + 5 equals position 5 and matches. A later "http:" in
        // the same text is not considered.
        const char *first = std::strstr(text, *pp);
        if (first != nullptr &&
            static_cast<long>(first - text) + static_cast<long>(std::strlen(*pp)) == position)
            return 1;
    }
    return 0;
}

char *collapse_path(const char *path, const char *const *prefixes, int keep)
{
    if (path == nullptr || *path == '\0')
        return nullptr;
    std::string out;
    out.reserve(std::strlen(path));
    bool query = false;
    for (const char *p = path; *p != '\0';) {
        if (p[0] == '/' && p[1] == '.' && p[2] == '/') {
            // Leaving the second slash unread lets it begin the next segment check: "/a/./../b"
            // drops "/.", then "/a/..", and gives "/b".
            p += 2;   // the second slash is read next
            continue;
        }
        if (p[0] == '/' && p[1] == '.' && p[2] == '.' && p[3] == '/') {
            if (out.empty())
                return nullptr;   // would climb above the start
            // Cuts the last segment together with its slash: "/a/b" becomes "/a", and a result
            // with no slash becomes empty.
            size_t slash = out.rfind('/');
            out.resize(slash == std::string::npos ? 0 : slash);
            p += 3;
            continue;
        }
        if (p[0] == '/' && p[1] == '/' && !keep && !query) {
            size_t from = out.size() > kPrefixWindow ? out.size() - kPrefixWindow : 0;
            std::string before = out.substr(from);
            if (!wild_match_at(before.c_str(), static_cast<int>(before.size()), prefixes)) {
                ++p;   // drop this slash; runs shrink to one
                continue;
            }
            // A scheme such as "http://": keep both slashes as they are.
            out += "//";
            p += 2;
            continue;
        }
        if (*p == '?')
            query = true;
        out += *p++;
    }
    // The extra byte takes the NUL that c_str() supplies.
    char *copy = static_cast<char *>(std::malloc(out.size() + 1));
    if (copy == nullptr) {
        error_debug_hook(0, 0, "collapse_path: Can't allocate memory!");
        return nullptr;
    }
    std::memcpy(copy, out.c_str(), out.size() + 1);
    return copy;
}

void wild_lower(char *text)
{
    if (text == nullptr)
        return;
    // The cast matters for bytes above 127: tolower is undefined for negative values other than
    // EOF.
    for (; *text != '\0'; ++text)
        *text = static_cast<char>(std::tolower(static_cast<unsigned char>(*text)));
}
}
