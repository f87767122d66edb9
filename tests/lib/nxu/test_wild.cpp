/*
 * Checks the conversion of wildcards to regular expressions, the unescaping of patterns, the
 * collapsing of paths, matching against a list at an offset, and lowercasing in place. String
 * results pass through take(), which copies and frees them and turns null into text, so a table
 * can expect a null like any other value. Converted patterns are compared as text and also
 * compiled and run.
 */
#include "nxu/regexp.h"
#include "nxu/wild.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

// Takes ownership of a heap result; "(null)" for null.
std::string take(char *s)
{
    // A std::string cannot be built from null.
    if (s == nullptr)
        return "(null)";
    std::string r(s);
    std::free(s);
    return r;
}

TEST(Wild, WildcardToRegexp)
{
    // In the first case "*" becomes ".*", the literal dot is escaped, and the braces become a
    // group with "|" for the comma.
    const struct {
        const char *pattern, *regexp;
    } cases[] = {
        {"ab*.{c,d}", "^ab.*\\.(c|d)$"},
        {"", "^$"},
        {"a+b", "^a.b$"},
        {"a,b", "^a,b$"},                 // a comma outside braces is kept
        {"{a,{b,c}},d", "^(a|(b|c)),d$"},  // nested braces keep their alternatives
        {"a\\*b", "^a\\*b$"},             // an escape passes through untouched
        {"a\\", "^a\\\\$"},               // a trailing backslash stands for itself
        {"*.example.com/*", "^.*\\.example\\.com/.*$"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.pattern);
        EXPECT_EQ(take(wildcard_to_regexp(c.pattern)), c.regexp);
    }
    EXPECT_EQ(wildcard_to_regexp(nullptr), nullptr);
}

TEST(Wild, ConvertedPatternsCompileAndMatch)
{
    const struct {
        const char *pattern, *text;
        int match;
    } cases[] = {
        {"ab*.{c,d}", "abxyz.d", 1},
        {"ab*.{c,d}", "abxyz.e", 0},
        {"ab*.{c,d}", "xab.c", 0},       // anchored at the start
        {"www.+.com", "www.x.com", 1},   // "+" is exactly one character
        {"www.+.com", "www.xy.com", 0},
        {"www.+.com", "wwwxxx.com", 0},
        {"a\\", "a\\", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.text);
        std::string re = take(wildcard_to_regexp(c.pattern));
        nx_regexp *r = nx_regcomp(re.c_str());
        ASSERT_NE(r, nullptr) << nx_regerror_last();
        EXPECT_EQ(nx_regexec(r, c.text), c.match);
        // The compiled expression is released with a single free.
        std::free(r);
    }
}

TEST(Wild, UnescapePattern)
{
    // Runs of slashes shrink to one, %2F and %41 decode to "/" and "A", and the malformed "%zz"
    // and cut-off "%4" stay as they are.
    EXPECT_EQ(take(unescape_pattern("http:///a//b%2Fc%41%zz%4", 0)), "http:/a/b/cA%zz%4");
    // Lowercasing covers decoded characters too: %4A gives "J", then "j".
    EXPECT_EQ(take(unescape_pattern("/Dir/%4A%4b", 1)), "/dir/jk");
    EXPECT_EQ(take(unescape_pattern("", 1)), "");
    EXPECT_EQ(unescape_pattern(nullptr, 0), nullptr);
}

TEST(Wild, CollapsePath)
{
    const char *const schemes[] = {"http:", "ftp:", nullptr};
    const struct {
        const char *path;
        // Nonzero leaves repeated slashes alone; with 0 they collapse, except the pair after a
        // listed scheme.
        int keep;
        const char *expect;
    } cases[] = {
        {"/a/./b", 0, "/a/b"},
        {"/a/b/../c", 0, "/a/c"},
        {"/a/b/../../c", 0, "/c"},
        {"/../c", 0, "(null)"},           // would climb above the start
        {"/a//b///c", 0, "/a/b/c"},
        {"/a//b", 1, "/a//b"},
        {"http://h//x", 0, "http://h/x"},
        {"ftp://h/x", 0, "ftp://h/x"},
        {"/cgi?u=http://x//y", 0, "/cgi?u=http://x//y"},   // no change after "?"
        {"", 0, "(null)"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(take(collapse_path(c.path, schemes, c.keep)), c.expect);
    }
    EXPECT_EQ(collapse_path(nullptr, schemes, 0), nullptr);
}

TEST(Wild, MatchAtAndLower)
{
    // The offset is where an entry must end: "http:" in "xhttp:" starts at 1 and ends at 6.
    const char *const list[] = {"http:", "s:", nullptr};
    EXPECT_EQ(wild_match_at("xhttp:", 6, list), 1);
    EXPECT_EQ(wild_match_at("xhttp:", 5, list), 0);
    // Only the first occurrence counts.
    EXPECT_EQ(wild_match_at("s:s:", 4, list), 0);
    EXPECT_EQ(wild_match_at("s:s:", 2, list), 1);
    EXPECT_EQ(wild_match_at(nullptr, 0, list), 0);

    // An array, since wild_lower writes into the text it is given.
    char text[] = "MiXeD/Case";
    wild_lower(text);
    EXPECT_STREQ(text, "mixed/case");
}

} // namespace
